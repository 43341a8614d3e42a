/*
 * Lets the user edit one SQL text, run it and look at the rows, and hands the text back when it is
 * saved. Each edit in the memo goes straight to the session, which is then asked to run the text,
 * whether it has been executed and whether closing needs a question. RunQuery stands behind both
 * executing and saving, and only its success leads to ShowResult. The text has to be loaded before
 * the window is shown, as ExecuteOn does.
 */
#include "reportlib/ui/UnitQueryBuilderWindow.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/ui/UnitQtText.h"
#include "reportlib/ui/UnitTabularyErrorBox.h"

namespace {
}  // namespace

// Anything but Yes counts as a refusal, closing the box with Esc included.
bool TQueryWindowPrompts::Confirm(QWidget* parent, const std::string& message) {
  return QMessageBox::question(parent, QStringLiteral("Confirm"), Q(message),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TQueryWindowPrompts::Inform(QWidget* parent, const std::string& message) {
  QMessageBox::information(parent, QStringLiteral("Information"), Q(message));
}

void TQueryWindowPrompts::ShowError(QWidget*, const std::string& message) { ShowTabularyError(message); }

TFormFlexcelSQLiteQueryBuilder::TFormFlexcelSQLiteQueryBuilder(TSQLiteConnection& queries,
                                                               TQueryWindowPrompts& prompts,
                                                               QWidget* parent)
    : QDialog(parent), FSession(queries), FPrompts(prompts) {
  setWindowTitle(SQueryBuilderCaption);
  resize(870, 640);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* toolbar = new QToolBar(this);
  toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  QAction* execute = toolbar->addAction(QStringLiteral("&Execute SQL"));
  execute->setToolTip(QStringLiteral("Executes the specified SQL for display at the bottom of the window"));
  QAction* save = toolbar->addAction(QStringLiteral("&Save and Close"));
  save->setToolTip(QStringLiteral("save the specified SQL and close this window"));
  QAction* cancel = toolbar->addAction(QStringLiteral("&Cancel and Close"));
  cancel->setToolTip(QStringLiteral("cancel changes to the SQL and close the window"));
  connect(execute, &QAction::triggered, this, [this] { ExecuteSQLCommand(); });
  connect(save, &QAction::triggered, this, [this] { SaveAndCloseCommand(); });
  connect(cancel, &QAction::triggered, this, [this] { CancelAndCloseCommand(); });
  layout->addWidget(toolbar);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  FMemo = new QPlainTextEdit(splitter);
  FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  FMemo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Typed, pasted and inserted text all reach the session this way, so RunQuery never has to read
  // the memo.
  connect(FMemo, &QPlainTextEdit::textChanged, this,
          [this] { FSession.SetSQL(FMemo->toPlainText().toStdString()); });

  FTables = new QTreeWidget(splitter);
  FTables->setHeaderLabel(QStringLiteral("Tables and fields (double-click to insert)"));
  connect(FTables, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item, int) { InsertName(item); });

  auto* results = new QWidget(splitter);
  auto* resultsLayout = new QVBoxLayout(results);
  resultsLayout->setContentsMargins(0, 0, 0, 0);
  FGrid = new QTableWidget(results);
  FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  resultsLayout->addWidget(FGrid);
  auto* navigator = new QToolBar(results);
  // The deltas -2 and 2 stand for first and last; the others move by one row. The clamp stops at
  // the ends: with 5 rows, Next on row 4 gives clamp(5, 0, 4) = 4. Without a current row (-1) the
  // move counts from row 0. An empty grid returns early, since the upper bound would be -1.
  auto step = [this](int delta) {
    const int rows = FGrid->rowCount();
    if (rows == 0) return;
    const int current = std::max(FGrid->currentRow(), 0);
    MoveTo(delta == -2 ? 0 : delta == 2 ? rows - 1 : std::clamp(current + delta, 0, rows - 1));
  };
  connect(navigator->addAction(QStringLiteral("First")), &QAction::triggered, this, [step] { step(-2); });
  connect(navigator->addAction(QStringLiteral("Prior")), &QAction::triggered, this, [step] { step(-1); });
  connect(navigator->addAction(QStringLiteral("Next")), &QAction::triggered, this, [step] { step(1); });
  connect(navigator->addAction(QStringLiteral("Last")), &QAction::triggered, this, [step] { step(2); });
  resultsLayout->addWidget(navigator);
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 2);
  splitter->setStretchFactor(2, 3);
  layout->addWidget(splitter, 1);

  auto* status = new QStatusBar(this);
  FStatus = new QLabel(status);
  status->addWidget(FStatus, 1);
  layout->addWidget(status);
}

TFormFlexcelSQLiteQueryBuilder::~TFormFlexcelSQLiteQueryBuilder() = default;

void TFormFlexcelSQLiteQueryBuilder::LoadSQL(const std::string& sql) {
  FTables->clear();
  // A failure to read the names is shown but does not stop the load: the tree keeps what it has so
  // far and the text can still be edited.
  try {
    for (const std::string& table : FSession.TableNames()) {
      auto* item = new QTreeWidgetItem(FTables, {Q(table)});
      for (const std::string& field : FSession.FieldNames(table)) new QTreeWidgetItem(item, {Q(field)});
    }
  } catch (const std::exception& e) {
    FPrompts.ShowError(this, e.what());
  }
  {
    // Without the blocker, setPlainText would call SetSQL through textChanged and the text would
    // reach the session as an edit before Load. The inner scope ends the blocking, so later typing
    // is noticed.
    const QSignalBlocker blocker(FMemo);
    FMemo->setPlainText(Q(sql));
  }
  FSession.Load(sql);
  FStatus->clear();
}

bool TFormFlexcelSQLiteQueryBuilder::ExecuteOn(const std::string& sql) {
  LoadSQL(sql);
  FClosingWithOK = false;
  return exec() == QDialog::Accepted;
}

std::string TFormFlexcelSQLiteQueryBuilder::SQL() const { return FSession.SQL(); }

// showMessage chooses the session call: Execute for the command, PrepareSave for a save, which
// reports nothing unless it fails. After an exception the grid and the record count keep the
// previous result.
bool TFormFlexcelSQLiteQueryBuilder::RunQuery(bool showMessage) {
  try {
    if (showMessage) {
      FSession.Execute();
    } else {
      FSession.PrepareSave();
    }
  } catch (const std::exception& e) {
    FPrompts.ShowError(this, e.what());
    return false;
  }
  ShowResult();
  if (showMessage) FPrompts.Inform(this, SQueryExecuted);
  return true;
}

void TFormFlexcelSQLiteQueryBuilder::ExecuteSQLCommand() { RunQuery(true); }

void TFormFlexcelSQLiteQueryBuilder::SaveAndCloseCommand() {
  // A text the session reports as executed closes at once. Otherwise PrepareSave must succeed
  // first, and a failure leaves the window open with the text intact.
  if (!FSession.Executed() && !RunQuery(false)) return;
  // Set before accept, so that closeEvent does not ask about changes that were just saved.
  FClosingWithOK = true;
  accept();
}

void TFormFlexcelSQLiteQueryBuilder::CancelAndCloseCommand() { reject(); }

// Esc in a dialog also ends here, so it gets the same question as the Cancel button.
void TFormFlexcelSQLiteQueryBuilder::reject() {
  if (FSession.CloseAsks() && !FPrompts.Confirm(this, SQueryCancelChanges)) return;
  QDialog::reject();
}

void TFormFlexcelSQLiteQueryBuilder::closeEvent(QCloseEvent* event) {
  if (!FClosingWithOK && FSession.CloseAsks() && !FPrompts.Confirm(this, SQueryCancelChanges)) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TFormFlexcelSQLiteQueryBuilder::ShowResult() {
  const TQueryResult& result = FSession.Result();
  // clear drops the items and headings but keeps the old size, so both counts are set from the new
  // result before the cells are filled.
  FGrid->clear();
  FGrid->setColumnCount(static_cast<int>(result.Fields.size()));
  FGrid->setRowCount(static_cast<int>(result.Rows.size()));
  QStringList headers;
  for (const std::string& field : result.Fields) headers << Q(field);
  FGrid->setHorizontalHeaderLabels(headers);
  // Each row must hold at least as many values as there are fields. The grid takes ownership of
  // the items.
  for (int r = 0; r < static_cast<int>(result.Rows.size()); ++r)
    for (int c = 0; c < static_cast<int>(result.Fields.size()); ++c)
      FGrid->setItem(r, c, new QTableWidgetItem(Q(result.Rows[static_cast<size_t>(r)][static_cast<size_t>(c)].AsString())));
  FStatus->setText(QStringLiteral("%1 record(s)").arg(result.Rows.size()));
  if (!result.Rows.empty()) MoveTo(0);
}

void TFormFlexcelSQLiteQueryBuilder::MoveTo(int row) {
  // Keeps the current column; a grid without a current cell reports -1, which would not be a valid
  // cell.
  FGrid->setCurrentCell(row, std::max(FGrid->currentColumn(), 0));
}

void TFormFlexcelSQLiteQueryBuilder::InsertName(QTreeWidgetItem* item) {
  if (item == nullptr) return;
  // Names go in as quoted identifiers, so any table or field name reads back exactly.
  FMemo->insertPlainText(Q(QuoteIdentifier(item->text(0).toStdString())));
  FMemo->setFocus();
}

// sql is both input and output and changes only when the window was closed by saving. The prompts
// are declared first because the window keeps a reference to them.
bool EditSQLInQueryBuilder(TSQLiteDataModule&, TSQLiteConnection& queries, std::string& sql) {
  TQueryWindowPrompts prompts;
  TFormFlexcelSQLiteQueryBuilder window(queries, prompts);
  if (!window.ExecuteOn(sql)) return false;
  sql = window.SQL();
  return true;
}
