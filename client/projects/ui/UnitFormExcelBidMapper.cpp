/*
 * Ties the lots and items of an event to worksheet cells, either typed into two editors or picked
 * in a workbook shown below the list. FMap holds the links; the list repeats them and is brought
 * up to date row by row with RefreshRow. The editors belong to the row in FShownRow, and their
 * text is checked and stored on Enter, on Link Cell or when another row is selected. Links taken
 * from the grid go straight into FMap, after which ShowRow must reload the editors, or their old
 * text would be stored over the new link. ExecuteExcelBidMapper hands the results back only after
 * Finish.
 */
#include "client/projects/ui/UnitFormExcelBidMapper.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTabBar>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/projects/UnitQVEventExcelBidFields.h"
#include "client/projects/UnitQuarnelExcelUtilities.h"
#include "client/projects/ui/UnitFinishButtonRow.h"
#include "client/projects/ui/UnitFormQVExcelBidFields.h"
#include "client/projects/ui/UnitFrameExcelFile.h"
#include "client/shell/ui/UnitImportWizardPages.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitPickers.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Subitem positions, counted without the caption, so 0 is the list's second column. Only the first
// two have a column heading; the ids are carried along without one. FillList must add as many
// subitems as there are values here.
enum { ColWorksheet = 0, ColCell = 1, ColLotID = 2, ColItemID = 3 };

// Enter in the cell edit confirms the editors.
class TEnterFilter : public QObject {
public:
  TEnterFilter(QObject* parent, std::function<void()> onEnter) : QObject(parent), FOnEnter(std::move(onEnter)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // CheckEntry raises on a bad entry, and an exception must not travel through Qt's event
        // dispatch, so the callback runs inside SafeCall.
        SafeCall(watched, FOnEnter);
        // Swallows the key; passed on, it could reach the form and press its default button.
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> FOnEnter;
};

}  // namespace

TFormExcelBidMapper::TFormExcelBidMapper(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormExcelBidMapper");
  SetCaption("Map Excel Cells to Bids");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  resize(760, 600);
  auto* layout = new QVBoxLayout(this);
  AddImportPageHeader(this, layout, "PanelHeader", "Map Lots and Items to Excel Cells",
                      "With this tool, your bidders can upload an Excel document containing their bids, and the bids "
                      "will be stored.  Specify the cell for each lot or item that is to be bid.");

  // Comes before the first AddAction because ActionList is not created anywhere else in this
  // constructor. The toolbar and splitter are then put in front of the button row by their insert
  // positions 1 and 2.
  CreateFinishButtonRow(*this, layout, ExcelBidMapperHelpContext);
  ActionOpenExcelFile =
      ActionList->AddAction("ActionOpenExcelFile", "&Open Excel File...", [this](TAction*) { ActionOpenExcelFileExecute(); });
  ActionOpenExcelFile->setToolTip("Open the Excel file to see the cells to be mapped");
  ActionLinkCell = ActionList->AddAction("ActionLinkCell", "&Link Cell", [this](TAction*) { ActionLinkCellExecute(); },
                                         [this](TAction*) { ActionLinkCellUpdate(); });
  ActionLinkHorizontally =
      ActionList->AddAction("ActionLinkHorizontally", "Link &Horizontally",
                            [this](TAction*) { ActionLinkHorizontallyExecute(); }, [this](TAction*) { ActionLinkRangeUpdate(); });
  ActionLinkVertically =
      ActionList->AddAction("ActionLinkVertically", "Link &Vertically", [this](TAction*) { ActionLinkVerticallyExecute(); },
                            [this](TAction*) { ActionLinkRangeUpdate(); });
  ActionRemoveLink = ActionList->AddAction("ActionRemoveLink", "&Remove Link", [this](TAction*) { ActionRemoveLinkExecute(); },
                                           [this](TAction*) { ActionRemoveLinkUpdate(); });
  ActionAdditionalFields = ActionList->AddAction("ActionAdditionalFields", "&Additional Fields...",
                                                 [this](TAction*) { ActionAdditionalFieldsExecute(); });
  ToolBar = new TToolBar(this, "ToolBar");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (QAction* action : {ActionOpenExcelFile, ActionLinkCell, ActionLinkHorizontally, ActionLinkVertically,
                          ActionRemoveLink})
    ToolBar->addAction(action);
  ToolBar->addSeparator();
  ToolBar->addAction(ActionAdditionalFields);
  layout->insertWidget(1, ToolBar);

  auto* top = new QWidget(this);
  auto* topLayout = new QVBoxLayout(top);
  topLayout->setContentsMargins(0, 0, 0, 0);
  ListView = new TListView(top, "ListView");
  ListView->SetViewStyle(TViewStyle::vsReport);
  ListView->SetSmallImages(CreateExcelBidMapperImages(this));
  ListView->SetReadOnly(true);
  ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView->AddColumn("Lot / Item", 280);
  ListView->AddColumn("Worksheet", 160);
  ListView->AddColumn("Cell", 70);
  topLayout->addWidget(ListView, 1);
  auto* editors = new QGridLayout();
  LabelName = new QLabel(top);
  LabelName->setObjectName("LabelName");
  auto* worksheetLabel = new QLabel("&Worksheet:", top);
  ComboBoxWorksheet = new TLookupComboBox(top, "ComboBoxWorksheet");
  ComboBoxWorksheet->setMinimumWidth(180);
  worksheetLabel->setBuddy(ComboBoxWorksheet);
  auto* cellLabel = new QLabel("&Cell:", top);
  EditCell = new QLineEdit(top);
  EditCell->setObjectName("EditCell");
  EditCell->setMaximumWidth(90);
  cellLabel->setBuddy(EditCell);
  editors->addWidget(LabelName, 0, 0, 1, 5);
  editors->addWidget(worksheetLabel, 1, 0);
  editors->addWidget(ComboBoxWorksheet, 1, 1);
  editors->addWidget(cellLabel, 1, 2);
  editors->addWidget(EditCell, 1, 3);
  editors->setColumnStretch(4, 1);
  topLayout->addLayout(editors);

  FrameExcelFile = new TFrameExcelFile(this);
  Splitter = new QSplitter(Qt::Vertical, this);
  Splitter->setObjectName("Splitter");
  Splitter->setChildrenCollapsible(false);
  Splitter->addWidget(top);
  Splitter->addWidget(FrameExcelFile);
  // Hidden until a first workbook is opened; WorkbookVisible and the range actions depend on this.
  FrameExcelFile->hide();
  layout->insertWidget(2, Splitter, 1);

  ListView->OnSelectItem = [this](TListView*, TListItem*, bool) { SelectionChanged(); };
  // Upper case only, as references are written.
  connect(EditCell, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (text != text.toUpper()) {
      // setText moves the cursor to the end, so its place is kept: typing "b" before "12" leaves
      // it after the "B". textEdited does not fire for setText, so this handler does not call
      // itself.
      const int cursor = EditCell->cursorPosition();
      EditCell->setText(text.toUpper());
      EditCell->setCursorPosition(cursor);
    }
  });
  ComboBoxWorksheet->OnEnter = [this](TLookupComboBox*) { EditorEnter(); };
  EditCell->installEventFilter(new TEnterFilter(this, [this] { EditorEnter(); }));
  FrameExcelFile->Grid->OnDblClick = [this](TStringGrid*) { GridDblClick(); };
  EnableEditors(false);
}

// Qt deletes the child widgets after this body, when FMap is already destroyed, so a late
// selection event must not reach SelectionChanged.
TFormExcelBidMapper::~TFormExcelBidMapper() {
  // Nothing happens while the list is being emptied.
  FChangingSelection = true;
  ListView->OnSelectItem = nullptr;
}

void TFormExcelBidMapper::Load(const std::string& eventXml, const std::string& excelBidCellsXml) {
  FLastFileName.clear();
  FMap.Load(eventXml, excelBidCellsXml);
  FillList();
  for (const std::string& name : FMap.Worksheets()) ComboBoxWorksheet->AddName(name);
  if (ListView->ItemCount() > 0) ListView->SetItemIndex(0);
  // Called by hand because an empty list gives no selection event, and the editors must be
  // disabled then too. If the event did come, the row is already shown and is not loaded again.
  SelectionChanged();
}

bool TFormExcelBidMapper::Execute(const std::string& eventXml, const std::string& excelBidCellsXml) {
  Load(eventXml, excelBidCellsXml);
  return ShowModal() == mrOk;
}

void TFormExcelBidMapper::FillList() {
  FChangingSelection = true;
  // The editors' text belongs to a row of the old list; with -1 it cannot be stored into the new
  // one.
  FShownRow = -1;
  ListView->BeginUpdate();
  ListView->ClearItems();
  for (const TExcelBidMapperRow& row : FMap.Rows()) {
    TListItem* item = ListView->AddItem(row.Caption);
    item->SetImageIndex(row.IsItem ? 1 : 0);
    // Placeholders, so that RefreshRow can set each value by its index.
    for (int i = 0; i < 4; ++i) item->AddSubItem({});
  }
  ListView->EndUpdate();
  for (int i = 0; i < FMap.RowCount(); ++i) RefreshRow(i);
  FChangingSelection = false;
}

// List and FMap.Rows have the same order, so one index serves both.
void TFormExcelBidMapper::RefreshRow(int row) {
  TListItem* item = ListView->Items(row);
  if (!item) return;
  const TExcelBidMapperRow& data = FMap.Rows()[static_cast<size_t>(row)];
  item->SetSubItem(ColWorksheet, FMap.Worksheet(row));
  item->SetSubItem(ColCell, FMap.Cell(row));
  item->SetSubItem(ColLotID, data.InternalLotID);
  item->SetSubItem(ColItemID, data.InternalItemID);
}

// Gives -1 for no selection and for several selected rows alike, so the callers act on exactly one
// row or not at all.
int TFormExcelBidMapper::SelectedRow() const {
  return ListView->SelectedCount() == 1 ? ListView->ItemIndex() : -1;
}

// Disabling also empties the editors, which is why SelectionChanged calls this before ShowRow
// fills them.
void TFormExcelBidMapper::EnableEditors(bool enabled) {
  ComboBoxWorksheet->setEnabled(enabled);
  EditCell->setEnabled(enabled);
  if (!enabled) {
    ComboBoxWorksheet->SetText({});
    EditCell->clear();
    LabelName->clear();
  }
}

void TFormExcelBidMapper::SelectionChanged() {
  if (FChangingSelection) return;
  const int selected = SelectedRow();
  // The selection has already moved, but the editors still hold the old row's text. Going from row
  // 2 to row 3, left is 2 and is stored before ShowRow overwrites the editors.
  if (FShownRow >= 0 && FShownRow != selected) {
    const int left = FShownRow;
    // Reset before the check, since a refusal moves the focus and shows a message; a nested call
    // in that time must not store the same row again.
    FShownRow = -1;
    // A refused entry is shown and not stored; the newly selected row is shown all the same.
    SafeCall(this, [this, left] {
      if (CheckEntry(false, true)) StoreEntry(left);
    });
  }
  EnableEditors(selected >= 0);
  // A row that is already shown is not reloaded, which would throw away text being typed.
  if (selected >= 0 && selected != FShownRow) ShowRow(selected);
  ActionList->UpdateActions();
}

void TFormExcelBidMapper::ShowRow(int row) {
  FShownRow = row;
  LabelName->setText(QString::fromStdString(FMap.Rows()[static_cast<size_t>(row)].Caption));
  const std::string worksheet = FMap.Worksheet(row);
  if (!worksheet.empty()) {
    // AddName returns the name's index, so a worksheet known only from the map can be selected
    // before any workbook is open.
    ComboBoxWorksheet->SetItemIndex(ComboBoxWorksheet->AddName(worksheet));
    ComboBoxWorksheet->SetText(worksheet);
  } else {
    ComboBoxWorksheet->SetItemIndex(-1);
    ComboBoxWorksheet->SetText({});
  }
  EditCell->setText(QString::fromStdString(FMap.Cell(row)));
  ShowCellInGrid(worksheet, FMap.Cell(row));
}

void TFormExcelBidMapper::ShowCellInGrid(const std::string& sheetName, const std::string& reference) {
  FrameExcelFile->ShowCell(sheetName, reference, true);
}

// With silent set, the result is just returned. Otherwise the method returns true or puts the
// focus in the faulty editor and raises, so callers need no branch for a refusal.
bool TFormExcelBidMapper::CheckEntry(bool silent, bool allowEmpty) {
  const std::string cell = EditCell->text().toStdString();
  const TMapperCheck check = CheckMapperEntry(Trim(ComboBoxWorksheet->Text()), cell, silent, allowEmpty);
  if (check.Ok || silent) return check.Ok;
  (check.Focus == TMapperEditor::meCell ? static_cast<QWidget*>(EditCell) : ComboBoxWorksheet)->setFocus();
  throw EQuarnelError(Format(TranslatedText(check.Message), {cell}));
}

// Does no checking itself: callers run CheckEntry first, or have emptied both editors as
// ActionRemoveLinkExecute does.
void TFormExcelBidMapper::StoreEntry(int row) {
  const std::string worksheet = Trim(ComboBoxWorksheet->Text());
  FMap.StoreEntry(row, worksheet, EditCell->text().toStdString());
  if (!worksheet.empty()) ComboBoxWorksheet->AddName(worksheet);
  RefreshRow(row);
}

// Asks whether the frame would be visible if the form were, so the answer does not depend on the
// form being on screen.
bool TFormExcelBidMapper::WorkbookVisible() const { return FrameExcelFile->isVisibleTo(this); }

void TFormExcelBidMapper::EditorEnter() {
  const int row = SelectedRow();
  if (row < 0 || !CheckEntry(false, true)) return;
  StoreEntry(row);
  ShowCellInGrid(Trim(ComboBoxWorksheet->Text()), EditCell->text().toStdString());
}

void TFormExcelBidMapper::ActionLinkCellExecute() {
  const int row = SelectedRow();
  if (row < 0) return;
  // The focus decides the source: the grid's current cell if the grid has it, otherwise what
  // stands in the editors.
  if (FrameExcelFile->Grid->hasFocus()) {
    FMap.LinkRowToCell(row, FrameExcelFile->TabCaption(FrameExcelFile->ActiveTab()), FrameExcelFile->Grid->Col(),
                       FrameExcelFile->Grid->Row());
    RefreshRow(row);
    ShowRow(row);
  } else if (CheckEntry(false, true)) {
    StoreEntry(row);
    ShowCellInGrid(Trim(ComboBoxWorksheet->Text()), EditCell->text().toStdString());
  }
}

void TFormExcelBidMapper::ActionLinkCellUpdate() {
  const bool one = SelectedRow() >= 0;
  bool enabled = one && WorkbookVisible() && FrameExcelFile->Grid->hasFocus();
  // Silent, because an update must neither raise nor move the focus. Empty editors do not enable
  // the action through this test, although ActionLinkCellExecute accepts them.
  if (!enabled && one && (ComboBoxWorksheet->hasFocus() || EditCell->hasFocus())) enabled = CheckEntry(true, false);
  ActionLinkCell->SetEnabled(enabled);
}

// Links the cell and moves on, so a series of double-clicks maps consecutive rows: with row 2
// selected, row 2 gets the cell and row 3 is selected next. On the last row the selection stays.
void TFormExcelBidMapper::GridDblClick() {
  const int row = SelectedRow();
  if (row < 0) return;
  FMap.LinkRowToCell(row, FrameExcelFile->TabCaption(FrameExcelFile->ActiveTab()), FrameExcelFile->Grid->Col(),
                     FrameExcelFile->Grid->Row());
  RefreshRow(row);
  ShowRow(row);
  if (row + 1 < ListView->ItemCount()) {
    FShownRow = -1;  // the editors show the stored entry; nothing to store on leaving
    ListView->SetItemIndex(row + 1);
    ListView->scrollTo(ListView->model()->index(row + 1, 0));
    SelectionChanged();
  }
}

void TFormExcelBidMapper::LinkRange(bool vertically) {
  const int row = SelectedRow();
  if (row < 0) return;
  const TGridRect selection = FrameExcelFile->GetSelection();
  // The result is the number of rows linked, starting at the selected one. With row 4 and a result
  // of 3, rows 4, 5 and 6 are refreshed.
  const int linked = FMap.LinkRange(row, FrameExcelFile->TabCaption(FrameExcelFile->ActiveTab()), selection.Left,
                                    selection.Top, selection.Right, selection.Bottom, vertically);
  for (int i = row; i < row + linked; ++i) RefreshRow(i);
  ShowRow(row);
}

void TFormExcelBidMapper::ActionLinkVerticallyExecute() { LinkRange(true); }
void TFormExcelBidMapper::ActionLinkHorizontallyExecute() { LinkRange(false); }

void TFormExcelBidMapper::ActionLinkRangeUpdate() {
  const bool ready = SelectedRow() >= 0 && WorkbookVisible();
  const TGridRect selection = FrameExcelFile->GetSelection();
  // A direction needs at least two cells. A selection with Top 2, Bottom 6 and Left and Right both
  // 3 enables only the vertical action.
  ActionLinkVertically->SetEnabled(ready && selection.Bottom > selection.Top);
  ActionLinkHorizontally->SetEnabled(ready && selection.Right > selection.Left);
}

// An empty worksheet and cell stand for "no link", so removing one is storing two empty editors.
void TFormExcelBidMapper::ActionRemoveLinkExecute() {
  const int row = SelectedRow();
  if (row < 0) return;
  ComboBoxWorksheet->SetItemIndex(-1);
  ComboBoxWorksheet->SetText({});
  EditCell->clear();
  StoreEntry(row);
}

void TFormExcelBidMapper::ActionRemoveLinkUpdate() {
  const int row = SelectedRow();
  ActionRemoveLink->SetEnabled(row >= 0 && !ListView->Items(row)->SubItem(ColWorksheet).empty());
}

void TFormExcelBidMapper::OpenExcelFile(const std::string& fileName) {
  // Loaded first, so that if this raises, the remembered file name and the worksheet list stay as
  // they were.
  FrameExcelFile->LoadFromFile(fileName);
  FLastFileName = fileName;
  for (int i = 0; i < FrameExcelFile->TabCount(); ++i) ComboBoxWorksheet->AddName(FrameExcelFile->TabCaption(i));
  // The pane is sized only on the first opening; later workbooks keep the splitter where the user
  // left it.
  if (!FOpened) {
    FOpened = true;
    FrameExcelFile->show();
    const int listHeight = Splitter->widget(0)->height();
    // The grid gets half the list's height but at least 120: a height of 300 gives 150, a height
    // of 200 gives 120 rather than 100. Qt scales both to the space there is.
    Splitter->setSizes({listHeight, std::max(120, listHeight / 2)});
  }
  const int row = SelectedRow();
  if (row >= 0) ShowCellInGrid(FMap.Worksheet(row), FMap.Cell(row));
}

void TFormExcelBidMapper::ActionOpenExcelFileExecute() {
  TFileDialogRequest request;
  request.Filter = SExcelFilesFilter;
  request.FileName = FLastFileName;
  request.FileMustExist = true;
  if (QuarnelPrompt().PromptForFileName(request)) OpenExcelFile(request.FileName);
}

void TFormExcelBidMapper::ActionAdditionalFieldsExecute() {
  const TXMLNode event = FMap.EventNode();
  int eventId = -1;
  // An id that is missing or not a number becomes -1, which also rules out the request below.
  if (!TryStrToInt(GetAttribute(event, "internaleventid"), eventId)) eventId = -1;
  const auto fields = TQVEventExcelBidFields::Create();
  fields->GetInternalEventID().SetAsString(std::to_string(eventId));
  // Fields already held by the map win, so earlier edits are not replaced by a fresh request. With
  // neither stored fields nor an id, the dialog starts from the newly created object.
  const std::string stored = FMap.GetEventExcelBidFieldsXML();
  if (!stored.empty())
    fields->SetXML(stored);
  else if (eventId >= 0)
    RequestDataObject(GlobalSession(), *fields);
  TFormQVExcelBidFields dialog(this);
  if (dialog.Execute(fields.get(), FLastFileName)) FMap.SetEventExcelBidFieldsXML(dialog.Fields()->GetXML());
  // Runs whatever the dialog returned, so a workbook opened there is shown here even when its
  // fields were not accepted. The comparison avoids loading the same file twice.
  if (!dialog.LastFileName().empty() && dialog.LastFileName() != FLastFileName) OpenExcelFile(dialog.LastFileName());
}

void TFormExcelBidMapper::ActionFinishExecute() { SetModalResult(mrOk); }

void TFormExcelBidMapper::ActionHelpExecute() { ShowFormHelp(ExcelBidMapperHelpContext); }

bool ExecuteExcelBidMapper(TXMLNode& eventNode, std::string& excelBidCellsXml) {
  TFormExcelBidMapper mapper;
  // The mapper works on the event's XML text, so leaving without Finish changes neither argument.
  if (!mapper.Execute(eventNode.Xml(), excelBidCellsXml)) return false;
  excelBidCellsXml = mapper.GetExcelBidCellsXML();
  const std::string fields = mapper.GetEventExcelBidFieldsXML();
  // Empty text means there are no fields to write, and an existing fields node is then left in
  // place.
  if (!fields.empty()) {
    EnsureQnSelection(eventNode);
    const TXMLNode old = eventNode.SelectSingleNode("qn:eventexcelbidfields");
    // Removed before the new node is appended, so that the fields node is replaced and not
    // doubled.
    if (!old.IsEmpty()) eventNode.RemoveChild(old);
    // The parsed fields belong to a document of their own, and the DOM requires a node to be
    // imported before it is appended elsewhere; true copies its whole subtree.
    eventNode.AppendChild(eventNode.OwnerDocument().ImportNode(LoadXML(fields), true));
  }
  return true;
}
