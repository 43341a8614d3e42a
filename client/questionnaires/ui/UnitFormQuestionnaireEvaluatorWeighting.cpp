/*
 * Shows a modal grid in which each section's weight is divided among the evaluators in
 * percentages, with a total per row. Load opens the model from the two XML texts and builds the
 * grid. From then on the model holds the values and the cells are painted from it. Typing reaches
 * the model through StoreTyped, leaving a cell through StoreCell and the auto action through
 * AutoWeightExecute, and RefreshRow then repaints the row and sets Finish. Grid column 0 is the
 * row header, so evaluator n stands in column n + 1, and the total comes last. FFilling tells the
 * grid's own repainting apart from the user's edits.
 */
#include "client/questionnaires/ui/UnitFormQuestionnaireEvaluatorWeighting.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/shell/ui/UnitImportWizardPages.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Passed to Translate along with the texts that are looked up at run time.
constexpr const char* WeightingClassName = "TFormQuestionnaireEvaluatorWeighting";
constexpr int HelpContextEvaluatorWeighting = 5301;

// The in-place editor opens on the stored value and lets through only what a number is typed with.
class TWeightDelegate : public QStyledItemDelegate {
public:
  // The form is the delegate's QObject parent and deletes it; the grid does not own its delegate.
  TWeightDelegate(TFormQuestionnaireEvaluatorWeighting* form) : QStyledItemDelegate(form), Form(form) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Sends the editor's key presses through the form's eventFilter, which drops characters that a
    // number cannot contain.
    editor->installEventFilter(Form);
    // The cell is stored as the user types.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      // Row and column are copied out because a QModelIndex must not be kept beyond the call.
      const int row = index.row();
      const int column = index.column();
      // textEdited fires for the user's typing but not for setText, so filling the editor in
      // setEditorData stores nothing.
      QObject::connect(line, &QLineEdit::textEdited, Form,
                       [form = Form, row, column](const QString& text) { form->StoreTyped(row, column, text.toStdString()); });
    }
    return editor;
  }
  // Reads the model instead of the cell, whose painted text may carry a "%" or the wording of an
  // automatic cell. Column 1 maps to evaluator 0.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* line = qobject_cast<QLineEdit*>(editor))
      line->setText(Q(Form->Model().StoredValue(index.row(), index.column() - 1)));
  }
  TFormQuestionnaireEvaluatorWeighting* Form;
};

}  // namespace

// Without a server the model works on the global session.
TFormQuestionnaireEvaluatorWeighting::TFormQuestionnaireEvaluatorWeighting(QWidget* owner, TQuarnelServer* server)
    : TQuarnelForm(owner),
      FModel(std::make_unique<TQuestionnaireEvaluatorWeightingModel>(server ? *server : GlobalSession())) {
  SetName("FormQuestionnaireEvaluatorWeighting");
  SetCaption(SCaptionEvaluatorWeighting);
  SetPosition(TPosition::poScreenCenter);
  resize(860, 520);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  AddImportPageHeader(this, layout, "PanelHeader", "Evaluator Weights",
                      "Each survey evaluator has different skills and perceptions that you may want to have more or "
                      "less of a factor in evaluation.  Give each evaluator a percentage of each section's total "
                      "weight.");
  ActionAutoWeight = new QAction("AutoWeight", this);
  ActionAutoWeight->setObjectName("ActionAutoWeight");
  ActionAutoWeight->setToolTip("Set the current cell's value to auto");
  ActionAutoWeight->setShortcut(QKeySequence("Ctrl+Del"));
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  ToolBar->addAction(ActionAutoWeight);
  layout->addWidget(ToolBar);
  StringGrid = new QTableWidget(this);
  StringGrid->setObjectName("StringGrid");
  StringGrid->verticalHeader()->hide();
  StringGrid->setItemDelegate(new TWeightDelegate(this));
  StringGrid->setTabKeyNavigation(true);
  // A cell opens for editing as soon as it becomes current, so typing can start without a double
  // click.
  StringGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
  StringGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  layout->addWidget(StringGrid, 1);
  auto* buttons = new QHBoxLayout();
  buttons->setContentsMargins(8, 8, 8, 8);
  buttons->addStretch();
  ButtonBack = new TButton(this, "ButtonBack", "< Back");
  ButtonBack->setEnabled(false);
  ButtonFinish = new TButton(this, "ButtonFinish", "Finish");
  ButtonFinish->setDefault(true);
  ButtonCancel = new TButton(this, "ButtonCancel", "Cancel");
  ButtonHelp = new TButton(this, "ButtonHelp", "Help");
  for (TButton* b : {ButtonBack, ButtonFinish, ButtonCancel, ButtonHelp}) buttons->addWidget(b);
  layout->addLayout(buttons);
  connect(ButtonFinish, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(ButtonHelp, &QPushButton::clicked, this, [] { ShowFormHelp(HelpContextEvaluatorWeighting); });
  connect(ActionAutoWeight, &QAction::triggered, this, [this] { AutoWeightExecute(); });
  // itemChanged also fires when the code itself sets text or colour. Without the FFilling test,
  // painting a cell would store its painted text and start another RefreshRow.
  connect(StringGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (!FFilling) StoreCell(item->row(), item->column());
  });
  // With three evaluators the action is enabled in columns 1 to 3, and disabled in the header
  // column 0 and the total column 4.
  connect(StringGrid, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
    ActionAutoWeight->setEnabled(row >= 0 && column >= 1 && column <= FModel->EvaluatorCount());
  });
}

TFormQuestionnaireEvaluatorWeighting::~TFormQuestionnaireEvaluatorWeighting() = default;

void TFormQuestionnaireEvaluatorWeighting::Load(const std::string& questionnaireXml, const std::string& attendeesXml) {
  FModel->Open(questionnaireXml, attendeesXml);
  FillGrid();
}

bool TFormQuestionnaireEvaluatorWeighting::Execute(const std::string& questionnaireXml,
                                                   const std::string& attendeesXml) {
  Load(questionnaireXml, attendeesXml);
  return ShowModal() == mrOk;
}

void TFormQuestionnaireEvaluatorWeighting::FillGrid() {
  FFilling = true;
  const int evaluators = FModel->EvaluatorCount();
  StringGrid->clear();
  StringGrid->setRowCount(FModel->RowCount());
  StringGrid->setColumnCount(evaluators + 2);
  QStringList headers{""};
  for (const TWeightingEvaluator& evaluator : FModel->Evaluators) headers << Q(evaluator.Header);
  headers << Q(::Translate(WeightingClassName, STitleTotalCell));
  StringGrid->setHorizontalHeaderLabels(headers);
  for (int row = 0; row < FModel->RowCount(); ++row) {
    for (int column = 0; column < evaluators + 2; ++column) {
      auto* item = new QTableWidgetItem();
      // The header and total cells never open an editor, so the delegate's column - 1 is always a
      // valid evaluator index.
      if (column == 0 || column == evaluators + 1) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      StringGrid->setItem(row, column, item);
    }
    StringGrid->item(row, 0)->setText(Q(FModel->RowHeader(row)));
    StringGrid->item(row, 0)->setBackground(palette().button());
  }
  // All items must exist by now, because RefreshRow writes to them without a null check. It raises
  // the flag itself while it paints.
  FFilling = false;
  for (int row = 0; row < FModel->RowCount(); ++row) RefreshRow(row);
  StringGrid->setColumnWidth(0, 220);
  // Wide enough for an automatic cell's text.
  for (int column = 1; column <= evaluators + 1; ++column) StringGrid->setColumnWidth(column, 150);
  ActionAutoWeight->setEnabled(false);
}

void TFormQuestionnaireEvaluatorWeighting::PaintCell(int row, int column) {
  QTableWidgetItem* item = StringGrid->item(row, column);
  const int evaluator = column - 1;
  const bool automatic = FModel->IsAutomatic(row, evaluator);
  std::string text = FModel->CellText(row, evaluator);
  // A stored "25" is shown as "25%", while a text already ending in "%" and an automatic cell's
  // text stay as they are.
  if (!automatic && (text.empty() || text.back() != '%')) text += "%";
  item->setText(Q(text));
  item->setBackground(automatic ? QColor(255, 255, 204) : QColor(Qt::white));
}

// Repaints the whole row, since a change to one cell can alter the automatic cells and the total
// beside it.
void TFormQuestionnaireEvaluatorWeighting::RefreshRow(int row) {
  // The previous value is put back at the end, so a call made during a fill does not end the
  // fill's protection.
  const bool filling = FFilling;
  FFilling = true;
  for (int column = 1; column <= FModel->EvaluatorCount(); ++column) PaintCell(row, column);
  QTableWidgetItem* total = StringGrid->item(row, FModel->EvaluatorCount() + 1);
  std::string text;
  // A value that does not convert leaves "?" as the total, which also gets the red background
  // below.
  try {
    text = FModel->TotalText(row);
  } catch (const EConvertError& error) {
    text = "?";
  }
  total->setText(Q(text));
  // The comparison is on the text, so exactly "100" turns green and "99" or "?" turns red.
  total->setBackground(text == "100" ? QColor(204, 255, 204) : QColor(255, 204, 204));
  FFilling = filling;
  // Finish depends on the model as a whole, not just this row, and is disabled when a value cannot
  // be converted.
  bool finish = true;
  try {
    finish = FModel->FinishEnabled();
  } catch (const EConvertError&) {
    finish = false;
  }
  ButtonFinish->setEnabled(finish);
}

// Runs when an edited cell is committed. One trailing "%" is cut, so "25%" is stored as "25", and
// "%" alone becomes the empty text that AutoWeightExecute also stores. After an error the refresh
// paints the model's value over the rejected text.
void TFormQuestionnaireEvaluatorWeighting::StoreCell(int row, int column) {
  if (row < 0 || column < 1 || column > FModel->EvaluatorCount()) return;
  std::string text = StringGrid->item(row, column)->text().toStdString();
  if (!text.empty() && text.back() == '%') text.pop_back();
  try {
    FModel->StoreCell(row, column - 1, text);
  } catch (const EQuarnelError& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
  RefreshRow(row);
}

// On a conversion error the row keeps its last painted state and no message interrupts the typing.
void TFormQuestionnaireEvaluatorWeighting::StoreTyped(int row, int column, const std::string& text) {
  if (row < 0 || column < 1 || column > FModel->EvaluatorCount()) return;
  // A text not yet a number (a lone separator) is reported when the cell is left.
  try {
    FModel->StoreCell(row, column - 1, text);
  } catch (const EQuarnelError&) {
    return;
  }
  RefreshRow(row);
}

void TFormQuestionnaireEvaluatorWeighting::AutoWeightExecute() {
  const int row = StringGrid->currentRow();
  const int column = StringGrid->currentColumn();
  if (row < 0 || column < 1 || column > FModel->EvaluatorCount()) return;
  // An empty text makes the cell automatic.
  FModel->StoreCell(row, column - 1, {});
  RefreshRow(row);
}

// Returning true swallows the key before the editor sees it. A character outside Latin-1 is tested
// as 0, because toLatin1 has no equivalent for it.
bool TFormQuestionnaireEvaluatorWeighting::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Keys without text (arrows, Tab, Return, Delete) keep their work.
    if (text.size() == 1 && text[0].isPrint() && !TQuestionnaireEvaluatorWeightingModel::KeyAllowed(text[0].toLatin1()))
      return true;
  }
  return TQuarnelForm::eventFilter(watched, event);
}

// Asks only when there are changes and Finish was not pressed, so Cancel with changes also brings
// up the question. Yes sets mrOk, which makes Execute return true just as Finish does; answering
// Cancel keeps the window open.
void TFormQuestionnaireEvaluatorWeighting::FormCloseQuery(bool& canClose) {
  if (!FModel->Modified() || ModalResult() == mrOk) return;
  const TModalResult answer =
      MessageDlg(::Translate(WeightingClassName, SPromptSaveWeighting), TMsgDlgType::mtConfirmation,
                 TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel});
  if (answer == mrYes)
    SetModalResult(mrOk);
  else if (answer == mrNo)
    SetModalResult(mrCancel);
  else
    canClose = false;
}
