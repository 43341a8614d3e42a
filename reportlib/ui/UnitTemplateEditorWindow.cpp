/*
 * Edits a spreadsheet report template, with its cells, named ranges and queries, and runs it into
 * an output file. FWorkbook holds the template; the grids and trees are views filled from it and
 * from FDataSets, and CellEdited and the range and query commands write changes back at once. Such
 * a change sets FModified, which AskToClose checks. The tool bar commands run inside Guarded,
 * which turns exceptions into messages. After a load the data sets come first, since the field
 * tree is built from them.
 */
#include "reportlib/ui/UnitTemplateEditorWindow.h"

#include <QApplication>
#include <QThread>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>

#include <stdlib.h>

#include "platform/rtl/RunFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "reportlib/UnitSpreadsheetTemplate.h"
#include "reportlib/ui/UnitQueryBuilderWindow.h"
#include "reportlib/ui/UnitTabularyErrorBox.h"

namespace {

// The text a grid cell shows: formulas with "=", numbers with ".".
std::string CellShown(const TSheetWorksheet& sheet, int col, int row) {
  // The leading "=" is also what CellEdited looks for, so a formula that is shown and typed again
  // stays a formula.
  const TSheetCell* cell = sheet.Cell(col, row);
  if (cell == nullptr || cell->Type == sctEmpty) return {};
  if (cell->Type == sctFormula) return "=" + cell->Formula;
  return sheet.RawText(col, row);
}

// "Database Fields": a drag carries the node's field tag as text.
class TFieldTreeWidget : public QTreeWidget {
public:
  using QTreeWidget::QTreeWidget;
  // Set by the editor, which knows how to turn a node into a tag. While it is empty no drag
  // starts, and an empty text refuses the drag of that one node.
  std::function<std::string(const QTreeWidgetItem*, bool alt)> DragText;

protected:
  QStringList mimeTypes() const override { return {QStringLiteral("text/plain")}; }
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override {
    // A null result keeps the view from starting a drag at all, so the grid never sees a drop
    // without a tag. A tag belongs to one node, hence the check for exactly one item.
    if (items.size() != 1 || !DragText) return nullptr;
    // Alt is read when the drag begins; pressing or releasing it on the way to the cell changes
    // nothing.
    const std::string text = DragText(items.front(), QGuiApplication::keyboardModifiers() & Qt::AltModifier);
    if (text.empty()) return nullptr;
    auto* data = new QMimeData();
    data->setText(Q(text));
    return data;
  }
};

// A sheet's grid that takes dropped field tags into the cell under the pointer.
class TTemplateGrid : public QTableWidget {
public:
  TTemplateGrid(int rows, int cols, QWidget* parent) : QTableWidget(rows, cols, parent) {
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
  }
  std::function<void(int row, int col, const std::string& text)> OnFieldDrop;

protected:
  // Entering needs only text, as the pointer may still be over an empty part of the grid. The cell
  // itself is checked on each move and again on the drop.
  void dragEnterEvent(QDragEnterEvent* event) override { Accept(event); }
  void dragMoveEvent(QDragMoveEvent* event) override {
    if (event->mimeData()->hasText() && indexAt(event->position().toPoint()).isValid())
      event->acceptProposedAction();
    else
      event->ignore();
  }
  // The base class is not called: the text goes to OnFieldDrop, which may have to spread it over
  // two cells.
  void dropEvent(QDropEvent* event) override {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!event->mimeData()->hasText() || !index.isValid() || !OnFieldDrop) {
      event->ignore();
      return;
    }
    OnFieldDrop(index.row(), index.column(), event->mimeData()->text().toStdString());
    event->acceptProposedAction();
  }

private:
  static void Accept(QDragEnterEvent* event) {
    if (event->mimeData()->hasText())
      event->acceptProposedAction();
    else
      event->ignore();
  }
};

}  // namespace

// ---- prompts ---------------------------------------------------------------------------------

bool TTemplateEditorPrompts::InputText(const std::string& caption, const std::string& prompt,
                                       std::string& value) {
  bool ok = false;
  const QString text = QInputDialog::getText(QApplication::activeWindow(), Q(caption), Q(prompt),
                                             QLineEdit::Normal, Q(value), &ok);
  // Cancel leaves the caller's value as it was; OK with an empty text does set it to empty.
  if (ok) value = text.toStdString();
  return ok;
}

void TTemplateEditorPrompts::ShowError(const std::string& message) { ShowTabularyError(message); }

bool TTemplateEditorPrompts::Confirm(const std::string& message) {
  return QMessageBox::question(QApplication::activeWindow(), QStringLiteral("Confirm"), Q(message),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool TTemplateEditorPrompts::ConfirmOKCancel(const std::string& message) {
  return QMessageBox::question(QApplication::activeWindow(), QStringLiteral("Confirm"), Q(message),
                               QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

TTemplateEditorPrompts::TAnswer TTemplateEditorPrompts::AskYesNoCancel(const std::string& message) {
  switch (QMessageBox::question(QApplication::activeWindow(), QStringLiteral("Confirm"), Q(message),
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes: return aYes;
    case QMessageBox::No: return aNo;
    // Closing the box with Esc also comes back as Cancel, so an unanswered question never saves or
    // discards anything.
    default: return aCancel;
  }
}

std::string TTemplateEditorPrompts::SaveFileName(const std::string& title) {
  QFileDialog dialog(QApplication::activeWindow(), Q(title), QString(), QStringLiteral("Excel Files (*.xls)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without an extension gets this one: "Sales" becomes "Sales.xls". An empty result
  // tells the callers that the user cancelled.
  dialog.setDefaultSuffix(QStringLiteral("xls"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first().toStdString();
}

bool TTemplateEditorPrompts::EditRange(const TSQLiteDataModule* module, std::string& name,
                                       std::string& reference) {
  // The dialog gets these prompts too, so its input errors are shown the same way as those of the
  // editor.
  TFormFlexcelRangeSelect dialog(*this, QApplication::activeWindow());
  return dialog.Execute(module, name, reference);
}

void TTemplateEditorPrompts::OpenDocument(const std::string& fileName) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(Q(fileName)));
}

// ---- range dialog ----------------------------------------------------------------------------

TFormFlexcelRangeSelect::TFormFlexcelRangeSelect(TTemplatePrompts& prompts, QWidget* parent)
    : QDialog(parent), FPrompts(prompts) {
  setWindowTitle(QStringLiteral("Named Range Properties"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  FName = new QComboBox(this);
  FName->setEditable(true);
  FName->setMinimumWidth(260);
  FReference = new QLineEdit(this);
  form->addRow(QStringLiteral("&Name:"), FName);
  form->addRow(QStringLiteral("&Refers to:"), FReference);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &TFormFlexcelRangeSelect::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// name and reference are both input and output, and stay untouched when the dialog is cancelled.
bool TFormFlexcelRangeSelect::Execute(const TSQLiteDataModule* module, std::string& name,
                                      std::string& reference) {
  FReference->setText(Q(reference));
  FName->clear();
  for (const std::string& suggestion : RangeNameSuggestions(module)) FName->addItem(Q(suggestion));
  // Must follow the suggestions: the first item added to an empty combo box becomes the current
  // one and would replace the text.
  FName->setEditText(Q(name));
  if (exec() != QDialog::Accepted) return false;
  name = FName->currentText().toStdString();
  reference = FReference->text().toStdString();
  return true;
}

// Replaces the plain accept of the OK button. CheckRangeDialog gives an empty message for valid
// input; with any other the dialog stays open and the user can correct what was typed.
void TFormFlexcelRangeSelect::accept() {
  const std::string message =
      CheckRangeDialog(FName->currentText().toStdString(), FReference->text().toStdString());
  if (!message.empty()) {
    FPrompts.ShowError(message);
    return;
  }
  QDialog::accept();
}

// ---- editor ----------------------------------------------------------------------------------

TFormFlexcelTemplateEditor::TFormFlexcelTemplateEditor(TSQLiteDataModule* module,
                                                       TTemplateEditorPrompts& prompts,
                                                       QWidget* parent)
    : QDialog(parent), FModule(module), FPrompts(prompts) {
  setWindowTitle(STemplateEditorCaption);
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  resize(1000, 680);
  // Without a database file there is no adapter. FDataSets is still made, with a null adapter,
  // because the field tree and the query actions are asked of it in any case.
  if (module != nullptr && !module->DatabaseFile().empty())
    FAdapter = std::make_unique<TFlexcelSQLiteDatabaseAdapter>(*module, &EditSQLInQueryBuilder);
  FDataSets = std::make_unique<TTemplateDataSets>(module, FAdapter.get(), prompts);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* menu = new QMenuBar(this);
  QMenu* file = menu->addMenu(QStringLiteral("File"));
  layout->setMenuBar(menu);

  // The caption also becomes the object name by which Action finds the command, so a changed
  // caption must be changed in UpdateRangeActions and UpdateQueryActions as well. The type of slot
  // is left open because some commands return bool and others void. Guarded keeps exceptions out
  // of the Qt event loop.
  auto add = [this](QToolBar* bar, const char* caption, auto slot) {
    QAction* action = bar->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromUtf8(caption));
    connect(action, &QAction::triggered, this, [this, slot] { Guarded([this, slot] { (this->*slot)(); }); });
    return action;
  };
  auto* toolbar = new QToolBar(this);
  toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  QAction* save = add(toolbar, "Save", &TFormFlexcelTemplateEditor::Save);
  save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  QAction* saveAs = add(toolbar, "Save As...", &TFormFlexcelTemplateEditor::SaveAs);
  add(toolbar, "&Run Report", &TFormFlexcelTemplateEditor::RunReportCommand);
  toolbar->addSeparator();
  add(toolbar, "New Range...", &TFormFlexcelTemplateEditor::NewRange);
  add(toolbar, "Edit Range...", &TFormFlexcelTemplateEditor::EditRange);
  add(toolbar, "Delete Range", &TFormFlexcelTemplateEditor::DeleteRanges);
  toolbar->addSeparator();
  add(toolbar, "Ne&w Query...", &TFormFlexcelTemplateEditor::NewQuery);
  add(toolbar, "Edit &Query...", &TFormFlexcelTemplateEditor::EditQuery);
  add(toolbar, "Delete Q&uery...", &TFormFlexcelTemplateEditor::DeleteQuery);
  toolbar->addSeparator();
  add(toolbar, "Refresh Ranges", &TFormFlexcelTemplateEditor::RefreshRanges);
  // In the File menu only: the tool bar is full at the window's first size.
  QAction* openInProgram =
      add(toolbar, "Open in Spreadsheet Program", &TFormFlexcelTemplateEditor::OpenInSpreadsheetProgram);
  // removeAction only takes the command off the bar. The action lives on as the bar's child, so
  // the File menu can show it.
  toolbar->removeAction(openInProgram);
  layout->addWidget(toolbar);
  file->addAction(save);
  file->addAction(saveAs);
  file->addAction(openInProgram);
  file->addSeparator();
  QAction* exitAction = file->addAction(QStringLiteral("Exit"));
  exitAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
  // Goes through close and so through closeEvent, which asks about unsaved changes.
  connect(exitAction, &QAction::triggered, this, &QDialog::close);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  auto* left = new QSplitter(Qt::Vertical, splitter);
  auto* rangesBox = new QGroupBox(QStringLiteral("Named Ranges"), left);
  auto* rangesLayout = new QVBoxLayout(rangesBox);
  FRanges = new QTreeWidget(rangesBox);
  FRanges->setColumnCount(2);
  FRanges->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Refers to")});
  FRanges->setRootIsDecorated(false);
  FRanges->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The list is sorted by name, so a row number says nothing about the position in DefinedNames.
  // The range commands therefore look entries up by their text.
  FRanges->setSortingEnabled(true);
  FRanges->sortByColumn(0, Qt::AscendingOrder);
  rangesLayout->addWidget(FRanges);
  connect(FRanges, &QTreeWidget::itemSelectionChanged, this, [this] {
    UpdateRangeActions();
    SelectRangeCells();
  });
  auto* fieldsBox = new QGroupBox(QStringLiteral("Database Fields"), left);
  auto* fieldsLayout = new QVBoxLayout(fieldsBox);
  auto* fields = new TFieldTreeWidget(fieldsBox);
  fields->DragText = [this](const QTreeWidgetItem* item, bool alt) { return FieldDragText(item, alt); };
  fields->setDragEnabled(true);
  fields->setDragDropMode(QAbstractItemView::DragOnly);
  FFields = fields;
  FFields->setHeaderHidden(true);
  FFields->setMouseTracking(true);
  fieldsLayout->addWidget(FFields);
  connect(FFields, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateQueryActions(); });
  connect(FFields, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) {
    InsertSelectedField(QGuiApplication::keyboardModifiers() & Qt::AltModifier);
  });
  FSheets = new QTabWidget(splitter);
  FSheets->setTabPosition(QTabWidget::South);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 3);
  splitter->setSizes({300, 700});
  layout->addWidget(splitter, 1);
  // Sets the first state of the commands while nothing is selected. Both calls need the actions,
  // the trees and FDataSets to exist already.
  UpdateRangeActions();
  UpdateQueryActions();
}

TFormFlexcelTemplateEditor::~TFormFlexcelTemplateEditor() {
  // The template data sets leave the database module before the adapter's connection goes.
  FDataSets.reset();
  if (!FExternalFolder.empty()) {
    // The error code form is used because a destructor must not throw; a folder that cannot be
    // removed is left behind.
    std::error_code ignored;
    std::filesystem::remove_all(FExternalFolder, ignored);
  }
}

// Finds only actions made by the constructor's add, by their exact caption with its ampersands.
// Callers use the result directly, so the caption has to match.
QAction* TFormFlexcelTemplateEditor::Action(const QString& caption) const {
  return findChild<QAction*>(caption);
}

// Only exceptions derived from std::exception become a message; the command stops at the point of
// the throw and the window stays usable.
void TFormFlexcelTemplateEditor::Guarded(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    FPrompts.ShowError(e.what());
  }
}

void TFormFlexcelTemplateEditor::LoadTemplate(const std::string& fileName) {
  // An empty name starts a new template, and the first Save then asks for a file.
  FTemplateFile = fileName;
  if (!fileName.empty()) {
    FWorkbook.LoadFromFile(fileName);
  } else {
    FWorkbook.Clear();
  }
  FDataSets->Load(FWorkbook, true);
  // Has to happen before ShowSheets, which makes no tab for a very hidden sheet; otherwise the
  // stored queries would show up as a page to edit.
  TTemplateDataSets::SQLSheet(FWorkbook).SetVeryHidden(true);
  BuildFieldTree();
  ShowSheets();
  RefreshRanges();
  // Cleared last, so that nothing done while loading counts as a change by the user.
  FModified = false;
}

// False means that the user cancelled the choice of a file. A throw from SaveToFile passes through
// to the caller and leaves FModified set, as it is cleared only after the write.
bool TFormFlexcelTemplateEditor::Save() {
  if (FTemplateFile.empty()) return SaveAs();
  FWorkbook.SaveToFile(FTemplateFile);
  FModified = false;
  return true;
}

bool TFormFlexcelTemplateEditor::SaveAs() {
  const std::string file = FPrompts.SaveFileName("Save As...");
  if (file.empty()) return false;
  FWorkbook.SaveToFile(file);
  // Taken over only after the write, so a failed attempt leaves the editor tied to its former
  // file.
  FTemplateFile = file;
  FModified = false;
  return true;
}

void TFormFlexcelTemplateEditor::RunReportCommand() {
  // The run reads the template from its file, not from the workbook in memory. Cancel here skips
  // the saving, not the run, which then uses the file as last saved; OK with a cancelled file
  // choice ends the command.
  if (FPrompts.ConfirmOKCancel(STemplateSaveBeforeRun) && !Save()) return;
  // A template that was never saved has no file to run.
  if (FTemplateFile.empty()) return;
  const std::string output = FPrompts.SaveFileName("Save Report Output As...");
  if (output.empty()) return;
  RunReport(output);
  FPrompts.OpenDocument(output);
}

void TFormFlexcelTemplateEditor::RunReport(const std::string& outputFile) {
  if (FModule == nullptr) throw ETemplateError("There is no report database to run the template on.");
  // The run works on the same FDataSets object, so its queries are loaded again from the workbook
  // when this scope ends, after success and after an exception alike.
  struct TReload {
    TFormFlexcelTemplateEditor* Editor;
    // The run reads the queries of the saved file; the editor goes on with its own.
    ~TReload() {
      // The destructor may run while an exception from the report is on its way; a second one
      // leaving it would end the program.
      try {
        Editor->FDataSets->Load(Editor->FWorkbook, true);
      } catch (...) {
      }
      Editor->BuildFieldTree();
    }
  } reload{this};
  RunSpreadsheetTemplate(FTemplateFile, outputFile, *FModule, *FDataSets);
}

// Rebuilding the list also drops its selection, so the actions are updated afterwards.
void TFormFlexcelTemplateEditor::RefreshRanges() {
  FRanges->clear();
  for (const TSheetDefinedName& name : FWorkbook.DefinedNames())
    new QTreeWidgetItem(FRanges, {Q(name.Name), Q(RangeReference(FWorkbook, name))});
  UpdateRangeActions();
}

void TFormFlexcelTemplateEditor::UpdateRangeActions() {
  const int selected = static_cast<int>(FRanges->selectedItems().size());
  Action(QStringLiteral("Edit Range..."))->setEnabled(selected == 1);
  Action(QStringLiteral("Delete Range"))->setEnabled(selected >= 1);
}

// Gives the workbook's sheet index, which can differ from the tab index. Without a page the result
// is null and sheetIndex keeps the caller's value.
QTableWidget* TFormFlexcelTemplateEditor::CurrentGrid(int* sheetIndex) const {
  auto* grid = qobject_cast<QTableWidget*>(FSheets->currentWidget());
  if (grid != nullptr && sheetIndex != nullptr) *sheetIndex = grid->property("sheet").toInt();
  return grid;
}

void TFormFlexcelTemplateEditor::SelectRangeCells() {
  const auto items = FRanges->selectedItems();
  if (items.size() != 1) return;
  // The first entry with the name wins, and the search ends there. When its sheet is very hidden
  // there is no page for it and the selection in the grids stays as it is.
  for (const TSheetDefinedName& name : FWorkbook.DefinedNames()) {
    if (Q(name.Name) != items[0]->text(0)) continue;
    for (int i = 0; i < FSheets->count(); ++i) {
      auto* grid = qobject_cast<QTableWidget*>(FSheets->widget(i));
      if (grid == nullptr || grid->property("sheet").toInt() != name.Sheet) continue;
      FSheets->setCurrentIndex(i);
      grid->clearSelection();
      grid->setRangeSelected(QTableWidgetSelectionRange(name.Range.FirstRow, name.Range.FirstCol,
                                                        name.Range.LastRow, name.Range.LastCol), true);
    }
    return;
  }
}

void TFormFlexcelTemplateEditor::NewRange() {
  std::string reference;
  int sheet = 0;
  // The selection of the visible grid becomes the proposed reference. Of several selected blocks
  // only the first is used, and without a selection the field starts empty.
  if (QTableWidget* grid = CurrentGrid(&sheet); grid != nullptr && !grid->selectedRanges().isEmpty()) {
    const QTableWidgetSelectionRange r = grid->selectedRanges().first();
    // The range takes columns before rows: columns 1 to 2 and rows 2 to 4, counted from 0, give
    // {1, 2, 2, 4}. QTableWidgetSelectionRange in SelectRangeCells wants the row first.
    const TSheetDefinedName selection{"", sheet, {r.leftColumn(), r.topRow(), r.rightColumn(), r.bottomRow()}};
    reference = RangeReference(FWorkbook, selection);
  }
  std::string name;
  if (!FPrompts.EditRange(FModule, name, reference)) return;
  TSheetDefinedName defined{name, 0, {}};
  // The sheet 0 and the empty range above are only placeholders for the parser to fill. The throw
  // comes before the workbook is touched, so a bad reference adds nothing.
  if (!ParseRangeReference(FWorkbook, reference, defined))
    throw ETemplateError("\"" + reference + "\" is not a range of this workbook.");
  FWorkbook.DefinedNames().push_back(defined);
  FModified = true;
  RefreshRanges();
}

void TFormFlexcelTemplateEditor::EditRange() {
  const auto items = FRanges->selectedItems();
  if (items.size() != 1) return;
  auto& names = FWorkbook.DefinedNames();
  // Found by the text of the row, as the sorted list does not follow the order of the workbook.
  auto it = std::find_if(names.begin(), names.end(),
                         [&](const TSheetDefinedName& n) { return Q(n.Name) == items[0]->text(0); });
  if (it == names.end()) return;
  std::string name = it->Name, reference = RangeReference(FWorkbook, *it);
  if (!FPrompts.EditRange(FModule, name, reference)) return;
  TSheetDefinedName defined{name, 0, {}};
  if (!ParseRangeReference(FWorkbook, reference, defined))
    throw ETemplateError("\"" + reference + "\" is not a range of this workbook.");
  *it = defined;
  // Changing the texts in place, instead of calling RefreshRanges, keeps the row selected. The
  // item pointer stays valid even if the new name sorts it elsewhere.
  items[0]->setText(0, Q(name));
  items[0]->setText(1, Q(RangeReference(FWorkbook, defined)));
  FModified = true;
}

void TFormFlexcelTemplateEditor::DeleteRanges() {
  // From the top of the list as shown.
  QList<QTreeWidgetItem*> items;
  // The selected rows are collected first because deleting one shifts the indexes of those below
  // it.
  for (int i = 0; i < FRanges->topLevelItemCount(); ++i)
    if (FRanges->topLevelItem(i)->isSelected()) items << FRanges->topLevelItem(i);
  for (QTreeWidgetItem* item : items) {
    const std::string name = item->text(0).toStdString();
    // Each range is asked about separately. Cancel stops the whole command, but ranges confirmed
    // before it stay deleted: with three selected, OK then Cancel removes one.
    if (!FPrompts.ConfirmOKCancel(Format(STemplateDeleteRange, {name}))) return;
    auto& names = FWorkbook.DefinedNames();
    // Removes every entry with this name, not just the first.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const TSheetDefinedName& n) { return n.Name == name; }),
                names.end());
    // Deleting the item also takes it out of the tree; the other collected pointers remain valid.
    delete item;
    FModified = true;
  }
  UpdateRangeActions();
}

void TFormFlexcelTemplateEditor::NewQuery() {
  std::string name, sql;
  // name and sql start empty and are filled by the call; false means that there is nothing to take
  // over. The name that comes back is the one to select in the rebuilt tree.
  if (!FDataSets->EditQuery(FWorkbook, name, sql)) return;
  FModified = true;
  BuildFieldTree();
  SelectDataSetNode(name);
}

void TFormFlexcelTemplateEditor::EditQuery() {
  QTreeWidgetItem* item = FFields->currentItem();
  if (item == nullptr) return;
  // Copied out of the item, because BuildFieldTree deletes all items before the name is needed
  // again.
  std::string name = item->text(0).toStdString();
  TSQLiteDataSet* dataSet = FDataSets->Find(name);
  // A node whose text names no data set, such as a heading, has no query to edit.
  if (dataSet == nullptr) return;
  std::string sql = FDataSets->Adapter().GetDataSetSQL(*dataSet);
  if (!FDataSets->EditQuery(FWorkbook, name, sql)) return;
  FModified = true;
  BuildFieldTree();
  SelectDataSetNode(name);
}

void TFormFlexcelTemplateEditor::DeleteQuery() {
  QTreeWidgetItem* item = FFields->currentItem();
  if (item == nullptr) return;
  if (!FDataSets->DeleteQuery(FWorkbook, item->text(0).toStdString())) return;
  FModified = true;
  BuildFieldTree();
}

// Builds up to three levels and stores the kind of each node under Qt::UserRole.
// UpdateQueryActions, SelectDataSetNode and FieldDragText depend on that number, since the text
// alone does not tell a data set from a field. Item pointers kept from before are invalid
// afterwards.
void TFormFlexcelTemplateEditor::BuildFieldTree() {
  FFields->clear();
  for (const TFieldTreeNode& root : FDataSets->BuildFieldTree()) {
    auto* rootItem = new QTreeWidgetItem(FFields, {Q(root.Text)});
    rootItem->setData(0, Qt::UserRole, root.Kind);
    for (const TFieldTreeNode& node : root.Children) {
      auto* item = new QTreeWidgetItem(rootItem, {Q(node.Text)});
      item->setData(0, Qt::UserRole, node.Kind);
      for (const TFieldTreeNode& field : node.Children) {
        auto* fieldItem = new QTreeWidgetItem(item, {Q(field.Text)});
        fieldItem->setData(0, Qt::UserRole, field.Kind);
      }
    }
    rootItem->setExpanded(true);
  }
  UpdateQueryActions();
}

void TFormFlexcelTemplateEditor::SelectDataSetNode(const std::string& name) {
  // Qt::MatchFixedString ignores case and the search covers all levels, so a field with the same
  // text can be found too. The kind check passes over it.
  const auto found = FFields->findItems(Q(name), Qt::MatchFixedString | Qt::MatchRecursive);
  for (QTreeWidgetItem* item : found) {
    if (item->data(0, Qt::UserRole).toInt() != TFieldTreeNode::fkDataSet) continue;
    FFields->setCurrentItem(item);
    return;
  }
}

void TFormFlexcelTemplateEditor::UpdateQueryActions() {
  QTreeWidgetItem* item = FFields->currentItem();
  // Kind -1 with an empty text stands for no current node, so the data sets decide on that case as
  // well.
  const TQueryActions actions =
      FDataSets->QueryActions(item != nullptr ? item->data(0, Qt::UserRole).toInt() : -1,
                              item != nullptr ? item->text(0).toStdString() : std::string());
  // The captions are lookup keys and must equal those given to add in the constructor.
  const std::pair<const char*, bool> states[] = {{"Ne&w Query...", actions.NewEnabled},
                                                 {"Edit &Query...", actions.EditEnabled},
                                                 {"Delete Q&uery...", actions.DeleteEnabled}};
  for (const auto& [caption, enabled] : states) {
    QAction* action = Action(QString::fromUtf8(caption));
    action->setVisible(actions.Visible);
    action->setEnabled(enabled);
  }
}

std::string TFormFlexcelTemplateEditor::FieldDragText(const QTreeWidgetItem* item, bool alt) const {
  if (item == nullptr) return {};
  TFieldTreeNode node{static_cast<TFieldTreeNode::TKind>(item->data(0, Qt::UserRole).toInt()),
                      item->text(0).toStdString(), {}};
  // For a field the parent's text is the name of its data set. A top node has no parent and passes
  // an empty one.
  const std::string dataSet = item->parent() != nullptr ? item->parent()->text(0).toStdString() : "";
  return TTemplateDataSets::DragText(node, dataSet, alt);
}

void TFormFlexcelTemplateEditor::DropFieldText(QTableWidget* grid, int row, int col, const std::string& text) {
  if (grid == nullptr || text.empty() || row < 0 || col < 0) return;
  // With alt the caption goes into the cell and the tag into the one below it.
  const size_t split = text.find("\r\n");
  // The text is cut around the two characters of the line break: "City\r\nTag" has split = 4, so
  // substr(0, 4) gives "City" and substr(6) gives "Tag". setItem makes the grid emit itemChanged,
  // through which CellEdited writes the value to the workbook.
  if (split == std::string::npos) {
    grid->setItem(row, col, new QTableWidgetItem(Q(text)));
  } else {
    grid->setItem(row, col, new QTableWidgetItem(Q(text.substr(0, split))));
    // In the last row of the grid there is no cell below, and only the caption is placed.
    if (row + 1 < grid->rowCount()) grid->setItem(row + 1, col, new QTableWidgetItem(Q(text.substr(split + 2))));
  }
}

void TFormFlexcelTemplateEditor::InsertSelectedField(bool alt) {
  int sheet = 0;
  QTableWidget* grid = CurrentGrid(&sheet);
  // Without a current cell there is no place to insert, so the double click does nothing.
  if (grid == nullptr || grid->currentRow() < 0) return;
  DropFieldText(grid, grid->currentRow(), std::max(grid->currentColumn(), 0), FieldDragText(FFields->currentItem(), alt));
}

void TFormFlexcelTemplateEditor::ShowSheets() {
  // Filling the cells emits itemChanged as typing does. The flag keeps those signals from being
  // written back to the workbook and marking it as modified.
  FFilling = true;
  while (FSheets->count() > 0) {
    QWidget* page = FSheets->widget(0);
    FSheets->removeTab(0);
    // removeTab only takes the page out of the tab widget and does not delete it.
    delete page;
  }
  for (int i = 0; i < FWorkbook.SheetCount(); ++i) {
    const TSheetWorksheet& sheet = FWorkbook.Sheet(i);
    if (sheet.VeryHidden()) continue;
    // Leaves blank room after the used cells: a last row of 19 gives 20 + 50 = 70 rows, a last
    // column of 4 gives 5 + 10 = 15 columns. The columns stop at MaxSheetColumns.
    const int rows = std::max(sheet.LastRow() + 1, 0) + 50;
    const int cols = std::min(std::max(sheet.LastCol() + 1, 0) + 10, MaxSheetColumns);
    auto* grid = new TTemplateGrid(rows, cols, FSheets);
    // Very hidden sheets get no tab, so the two indexes drift apart: if sheet 1 of three is very
    // hidden, the second tab shows sheet 2. The property keeps the workbook's index.
    grid->setProperty("sheet", i);
    // Called from a Qt event handler, hence Guarded. The captured grid owns the function, so the
    // pointer cannot outlive it.
    grid->OnFieldDrop = [this, grid](int row, int col, const std::string& text) {
      Guarded([&] { DropFieldText(grid, row, col, text); });
    };
    QStringList headers;
    for (int c = 0; c < cols; ++c) headers << Q(SheetColumnName(c));
    grid->setHorizontalHeaderLabels(headers);
    // The key is row first, then column, while CellShown takes the column first.
    for (const auto& [position, cell] : sheet.Cells()) {
      const std::string text = CellShown(sheet, position.second, position.first);
      if (!text.empty()) grid->setItem(position.first, position.second, new QTableWidgetItem(Q(text)));
    }
    // Turns the stored width into pixels with a minimum of 24: 2560 gives 2560 * 7 / 256 = 70,
    // while 512 gives 14 and is raised to 24. Widths of columns beyond the grid are skipped.
    for (const auto& [col, width] : sheet.ColumnWidths())
      if (col < cols) grid->setColumnWidth(col, std::max(24, width * 7 / 256));
    connect(grid, &QTableWidget::itemChanged, this, [this, i](QTableWidgetItem* item) {
      if (!FFilling) CellEdited(i, item->row(), item->column(), item->text());
    });
    FSheets->addTab(grid, Q(sheet.Name()));
  }
  FFilling = false;
}

void TFormFlexcelTemplateEditor::CellEdited(int sheetIndex, int row, int col, const QString& text) {
  TSheetWorksheet& sheet = FWorkbook.Sheet(sheetIndex);
  // The style is read before the value is written and put back at the end, so a new value keeps
  // the cell's formatting. A cell that does not exist yet gets style 0.
  const int style = sheet.CellExists(col, row) ? sheet.Cell(col, row)->Style : 0;
  const std::string value = text.toStdString();
  double number = 0;
  // The order of the tests matters: a leading "=" makes a formula whatever follows, then a text
  // that reads as a number is stored as one, and the rest stays text.
  if (!value.empty() && value[0] == '=') {
    sheet.SetFormula(col, row, value);
  } else if (SheetTextIsNumber(value, number)) {
    sheet.SetNumber(col, row, number);
  } else {
    sheet.SetText(col, row, value);
  }
  sheet.CellForWrite(col, row).Style = style;
  FModified = true;
}

void TFormFlexcelTemplateEditor::OpenInSpreadsheetProgram() {
  if (FExternalFolder.empty()) {
    // A folder of its own: no one else can put a file there for the reload to read.
    std::string pattern = (std::filesystem::temp_directory_path() / "tabulary-XXXXXX").string();
    // mkdtemp replaces the X characters in the string itself, so pattern afterwards holds the real
    // path. The folder is made once, used again by later calls and removed by the destructor.
    if (mkdtemp(pattern.data()) == nullptr) throw ETemplateError("The temporary folder for the template cannot be made.");
    FExternalFolder = pattern;
  }
  // The copy keeps the template's file name, which is what the user sees in the other program.
  const std::string name =
      FTemplateFile.empty() ? std::string("Template.xls") : std::filesystem::path(FTemplateFile).filename().string();
  FExternalCopy = (std::filesystem::path(FExternalFolder) / name).string();
  // Writes the workbook as it is in memory, including edits not yet saved to the template file.
  FWorkbook.SaveToFile(FExternalCopy);
  RecordWrittenFile(FExternalCopy);
  // Read after the write, so that a different time later means that someone else saved the copy.
  FExternalStamp = std::filesystem::last_write_time(FExternalCopy);
  FPrompts.OpenDocument(FExternalCopy);
}

void TFormFlexcelTemplateEditor::ReturnedFromSpreadsheetProgram() {
  // Closing the question activates the editor again, which leads back here. FAskingReload stops a
  // second question from opening over the first.
  if (FExternalCopy.empty() || FAskingReload) return;
  std::error_code error;
  const auto stamp = std::filesystem::last_write_time(FExternalCopy, error);
  // An unreadable time, for instance while the other program replaces the file, is passed over
  // quietly; the next activation tries again.
  if (error || stamp == FExternalStamp) return;
  // Remembered before asking, so a refusal holds until the copy is saved once more.
  FExternalStamp = stamp;
  FAskingReload = true;
  const bool reload = FPrompts.Confirm(STemplateReloadFromProgram);
  FAskingReload = false;
  if (!reload) return;
  // Read once on the side, so that a copy that cannot be read leaves the template unchanged.
  TSheetWorkbook check;
  check.LoadFromFile(FExternalCopy);
  FWorkbook.LoadFromFile(FExternalCopy);
  // Same order as in LoadTemplate: data sets, hidden SQL sheet, field tree, sheets, ranges. The
  // old grids show the former workbook until ShowSheets replaces them.
  FDataSets->Load(FWorkbook, true);
  TTemplateDataSets::SQLSheet(FWorkbook).SetVeryHidden(true);
  BuildFieldTree();
  ShowSheets();
  RefreshRanges();
  // The template file itself has not been written yet.
  FModified = true;
}

void TFormFlexcelTemplateEditor::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // This event also arrives when the window loses the focus, so only the change to active starts
  // the check.
  if (event->type() == QEvent::ActivationChange && isActiveWindow())
    Guarded([this] { ReturnedFromSpreadsheetProgram(); });
}

// True means that the window may close. After Yes that depends on the save: a cancelled file
// choice or an error shown by Guarded leaves saved false and the window open.
bool TFormFlexcelTemplateEditor::AskToClose() {
  if (!FModified) return true;
  switch (FPrompts.AskYesNoCancel(STemplateSaveChanges)) {
    case TTemplateEditorPrompts::aYes: {
      bool saved = false;
      Guarded([&] { saved = Save(); });
      return saved;
    }
    case TTemplateEditorPrompts::aNo: return true;
    default: return false;
  }
}

void TFormFlexcelTemplateEditor::closeEvent(QCloseEvent* event) {
  if (!AskToClose()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TFormFlexcelTemplateEditor::reject() {
  // Esc calls reject without a close event, so the question has to be asked here as well.
  if (AskToClose()) QDialog::reject();
}

std::shared_ptr<void> TemplateBusyCursor() {
  // A cursor needs a GUI application: a host without one (or another thread) runs without.
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (application == nullptr || QThread::currentThread() != application->thread()) return nullptr;
  // The hourglass object lives until the last copy of the pointer is gone. shared_ptr<void> hides
  // its type from callers and still runs the right destructor.
  return std::make_shared<THourglass>();
}

void ShowTemplateEditor(const std::string& templateFile, TSQLiteDataModule* module) {
  // The entry's hourglass stays for the rest of its call, but not over the modal window.
  struct TNormalCursor {
    // Override cursors form a stack: the arrow lies on top while the window is open, and restoring
    // it brings back the cursor set before.
    TNormalCursor() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~TNormalCursor() { QApplication::restoreOverrideCursor(); }
  };
  TTemplateEditorPrompts prompts;
  TFormFlexcelTemplateEditor editor(module, prompts);
  editor.LoadTemplate(templateFile);
  // Centres the window by its own middle: an available area of 1920 x 1040 at the origin has its
  // centre at (959, 519), a window of 1000 x 680 at (499, 339), so the corner goes to (460, 180).
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    editor.move(screen->availableGeometry().center() - editor.rect().center());
  // Created only now, so that loading the template still shows the caller's cursor.
  const TNormalCursor normal;
  editor.exec();
}
