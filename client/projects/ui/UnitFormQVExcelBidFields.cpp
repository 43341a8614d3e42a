/*
 * Builds and runs the dialogs that edit the extra spreadsheet fields: a list form over a
 * collection of fields and two property forms over one field each. Data travels as XML: Load
 * copies the caller's object into a private one, the controls work on that copy, and after Execute
 * returns true the caller fetches the result from the form. The list form is itself such a caller
 * when it runs a property form. Its rows point at the field objects of its own collection, so rows
 * must go before their objects do. The sample workbook's name is handed from the list form to the
 * property form and back.
 */
#include "client/projects/ui/UnitFormQVExcelBidFields.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/projects/UnitQuarnelExcelUtilities.h"
#include "client/projects/ui/UnitFinishButtonRow.h"
#include "client/projects/ui/UnitFrameExcelFile.h"
#include "client/shell/ui/UnitImportWizardPages.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// In Qt the & letter of a label's caption works only through its buddy: Alt plus that letter then
// moves the focus to the edit beside it.
QLineEdit* AddEdit(QWidget* parent, QGridLayout* grid, int row, const char* name, const char* caption) {
  auto* label = new QLabel(caption, parent);
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  label->setBuddy(edit);
  grid->addWidget(label, row, 0);
  grid->addWidget(edit, row, 1);
  return edit;
}

// An empty edit clears the property instead of storing an empty string. The text is not trimmed,
// so a single space counts as a value.
void SetText(TQVStringProperty& property, const QLineEdit* edit) {
  const std::string text = edit->text().toStdString();
  if (text.empty())
    property.Clear();
  else
    property.SetAsString(text);
}

void ShowText(QLineEdit* edit, TQVStringProperty& property) {
  edit->setText(QString::fromStdString(property.GetAsString()));
}

// A null pointer in the list stands for a separator.
TToolBar* MakeToolBar(QWidget* owner, std::initializer_list<QAction*> actions) {
  auto* toolBar = new TToolBar(owner, "ToolBar");
  toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (QAction* action : actions) {
    if (action)
      toolBar->addAction(action);
    else
      toolBar->addSeparator();
  }
  return toolBar;
}

}  // namespace

namespace {

// A 3 x 3 cell grid; the cells whose bit (row * 3 + col) is set in filled are filled.
QIcon CellGridIcon(unsigned filled, const QColor& fill) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(QPen(QColor(110, 110, 110), 1));
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      // Example: 0x092 has bits 1, 4 and 7 set, which are column 1 in rows 0, 1 and 2, so the
      // middle column takes the fill color and the other six cells stay white.
      painter.setBrush((filled >> (row * 3 + col)) & 1u ? fill : QColor(Qt::white));
      // With the one-pixel pen a 4 x 4 rectangle covers 5 pixels each way, so the cells take
      // pixels 1-5, 6-10 and 11-15 and just fit the 16-pixel icon.
      painter.drawRect(QRect(1 + col * 5, 1 + row * 5, 4, 4));
    }
  return QIcon(pixmap);
}

}  // namespace

// The images are added in the order of TExcelBidFieldShape, because the list rows use the shape's
// number directly as the image index. A new shape needs its icon at the same position here.
TImageList* CreateExcelBidFieldImages(QObject* owner) {
  auto* images = new TImageList(owner);
  const QColor fill(70, 130, 180);
  images->Add(CellGridIcon(0x1FF, fill));  // table: every cell
  images->Add(CellGridIcon(0x010, fill));  // single cell: the middle one
  images->Add(CellGridIcon(0x092, fill));  // column: the middle column
  images->Add(CellGridIcon(0x038, fill));  // row: the middle row
  return images;
}

TImageList* CreateExcelBidMapperImages(QObject* owner) {
  auto* images = new TImageList(owner);
  images->Add(CellGridIcon(0x007, QColor(200, 140, 40)));  // a lot: the heading row
  images->Add(CellGridIcon(0x048, QColor(90, 160, 90)));   // an item: indented under it
  return images;
}

// The selection type decides about a table before the range is looked at. Otherwise the range
// does: B2 alone is a single cell, B2:B9 a column and B2:F2 a row. A range that spans both rows
// and columns, such as B2:C9, also counts as a column, because only the top and bottom are
// compared at the end.
TExcelBidFieldShape ExcelBidFieldShape(TQVEventExcelBidField& field) {
  if (field.GetSelectionTypeID().GetAsInteger() == ebstTable) return efsTable;
  const TExcelCellRange range = field.GetValueRange();
  if (range.Left == range.Right && range.Top == range.Bottom) return efsSingleCell;
  return range.Top != range.Bottom ? efsColumn : efsRow;
}

// ---- The property dialogs -----------------------------------------------------------------------

TFormQVExcelBidFieldBase::TFormQVExcelBidFieldBase(QWidget* owner, int helpContext)
    : TQuarnelForm(owner), FHelpContext(helpContext) {
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  resize(820, 620);
  FrameExcelFile = new TFrameExcelFile(this);
}

// A derived constructor calls this after adding its header and before PlaceBody, which puts
// ActionOpenExcelFile on the tool bar. The button row has to be made first, since the next
// statement already uses ActionList and nothing else in these constructors assigns it.
void TFormQVExcelBidFieldBase::CreateButtons(QVBoxLayout* layout) {
  CreateFinishButtonRow(*this, layout, FHelpContext);
  ActionOpenExcelFile =
      ActionList->AddAction("ActionOpenExcelFile", "&Open Excel File...", [this](TAction*) { ActionOpenExcelFileExecute(); });
  ActionOpenExcelFile->SetShortCut("Ctrl+O");
}

void TFormQVExcelBidFieldBase::PlaceBody(QVBoxLayout* layout, QWidget* fields, std::initializer_list<QAction*> rangeActions,
                                         int fieldsWidth) {
  // The null entry leaves a separator between the open action and the range actions added next.
  ToolBar = MakeToolBar(this, {ActionOpenExcelFile, nullptr});
  for (QAction* action : rangeActions) ToolBar->addAction(action);
  auto* body = new QWidget(this);
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  bodyLayout->addWidget(ToolBar);
  bodyLayout->addWidget(FrameExcelFile, 1);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->addWidget(fields);
  splitter->addWidget(body);
  // Only the workbook side has a stretch factor, so it takes the extra width when the dialog
  // grows.
  splitter->setStretchFactor(1, 1);
  // The two widths share 800: a fieldsWidth of 260 leaves 540 for the workbook. QSplitter scales
  // them to the width it really has.
  splitter->setSizes({fieldsWidth, 800 - fieldsWidth});
  // Between the header and the buttons.
  layout->insertWidget(1, splitter, 1);
}

// The controls are filled before the workbook is opened, because AfterOpen may read the range from
// the edits to select it in the sheet. Without a field the new object's own values are shown.
void TFormQVExcelBidFieldBase::Load(TQVEventExcelBidField* field, const std::string& fileName) {
  FLastFileName = fileName;
  FField = TQVEventExcelBidField::Create();
  if (field) FField->SetXML(field->GetXML());
  LoadControls();
  if (!fileName.empty()) {
    try {
      OpenExcelFile(fileName);
    } catch (...) {
      // The workbook is only a sample to pick cells from; the field stays editable without it.
      FLastFileName.clear();
      // Clearing the name also disables the range actions in the UpdateActions call below. It is
      // what LastFileName returns as well, so the list form does not offer the same unreadable
      // file to the next property dialog.
      HandleException(this, std::current_exception());
    }
  }
  UpdateActions();
}

// The caller's field is not written even when this returns true. The caller has to take the result
// from Field() while the dialog still exists.
bool TFormQVExcelBidFieldBase::Execute(TQVEventExcelBidField* field, const std::string& fileName) {
  Load(field, fileName);
  return ShowModal() == mrOk;
}

// The name is remembered only after the frame has loaded the file, so a failed open from the
// action leaves the previous name in place. AfterOpen follows the load because it may select cells
// in the new workbook.
void TFormQVExcelBidFieldBase::OpenExcelFile(const std::string& fileName) {
  FrameExcelFile->LoadFromFile(fileName);
  FLastFileName = fileName;
  AfterOpen();
  UpdateActions();
}

// The request carries the name both ways: the last file goes in as the proposal and the chosen one
// comes back in the same member. An exception from opening is not caught here, unlike in Load.
void TFormQVExcelBidFieldBase::ActionOpenExcelFileExecute() {
  TFileDialogRequest request;
  request.Filter = SExcelFilesFilter;
  request.FileName = FLastFileName;
  request.FileMustExist = true;
  if (QuarnelPrompt().PromptForFileName(request)) OpenExcelFile(request.FileName);
}

// Selecting B3 to B10 gives the start cell B3 and the end cell B10. Selecting only C5 gives C5 and
// empties the end cell, replacing whatever was typed there. Only the edits change; the field
// receives them on Finish.
void TFormQVExcelBidFieldBase::SetRangeFromSelection(QLineEdit* worksheet, QLineEdit* startCell, QLineEdit* endCell) {
  const TGridRect selection = FrameExcelFile->GetSelection();
  worksheet->setText(QString::fromStdString(FrameExcelFile->ActiveSheetName()));
  startCell->setText(QString::fromStdString(MakeCellReference(selection.Left, selection.Top)));
  const bool single = selection.Left == selection.Right && selection.Top == selection.Bottom;
  endCell->setText(single ? QString() : QString::fromStdString(MakeCellReference(selection.Right, selection.Bottom)));
}

// Validate looks at the copy and not at the edits, so the controls have to be stored first. A
// refusal leaves by exception before the modal result is set.
void TFormQVExcelBidFieldBase::ActionFinishExecute() {
  StoreControls();
  // A refused field keeps the dialog open with the entries as typed.
  FField->Validate();
  SetModalResult(mrOk);
}

void TFormQVExcelBidFieldBase::ActionHelpExecute() { ShowFormHelp(FHelpContext); }

TFormQVExcelBidFieldProperties::TFormQVExcelBidFieldProperties(QWidget* owner)
    : TFormQVExcelBidFieldBase(owner, ExcelBidFieldPropertiesHelpContext) {
  SetName("FormQVExcelBidFieldProperties");
  SetCaption("Excel Bid Field Properties");
  auto* layout = new QVBoxLayout(this);
  AddImportPageHeader(this, layout, "PanelHeader", "Excel Bid Field Properites",
                      "Specifiy the name of the field and map it to one or more cells.  If you map multiple cells, "
                      "you must also map a range of identifiers, such as cells containing lot numbers.");
  auto* fields = new QWidget(this);
  auto* grid = new QGridLayout(fields);
  grid->setContentsMargins(0, 0, 0, 0);
  EditFieldName = AddEdit(fields, grid, 0, "EditFieldName", "Field &Name:");
  auto* typeLabel = new QLabel("Field &Type:", fields);
  ComboBoxFieldType = new TComboBox(fields, "ComboBoxFieldType");
  ComboBoxFieldType->SetStyle(TComboBoxStyle::csDropDownList);
  // The position in this list is the number stored as the field type: Date, for instance, is
  // stored as 2. Reordering the items or inserting one in the middle would change the meaning of
  // stored fields.
  ComboBoxFieldType->SetItems({"Default", "Number", "Date", "Date / Time"});
  typeLabel->setBuddy(ComboBoxFieldType);
  grid->addWidget(typeLabel, 1, 0);
  grid->addWidget(ComboBoxFieldType, 1, 1);
  auto* identifiers = new QGroupBox("Identifiers", fields);
  auto* identifierGrid = new QGridLayout(identifiers);
  EditIdentifierWorksheet = AddEdit(identifiers, identifierGrid, 0, "EditIdentifierWorksheet", "&Worksheet:");
  EditIdentifierStartCell = AddEdit(identifiers, identifierGrid, 1, "EditIdentifierStartCell", "&Start Cell:");
  EditIdentifierEndCell = AddEdit(identifiers, identifierGrid, 2, "EditIdentifierEndCell", "&End Cell:");
  auto* values = new QGroupBox("Values", fields);
  auto* valueGrid = new QGridLayout(values);
  // These captions use other shortcut letters than the Identifiers group (O, A and D against W, S
  // and E), so that each of the six edits can be reached by its own key.
  EditValueWorksheet = AddEdit(values, valueGrid, 0, "EditValueWorksheet", "W&orksheet:");
  EditValueStartCell = AddEdit(values, valueGrid, 1, "EditValueStartCell", "St&art Cell:");
  EditValueEndCell = AddEdit(values, valueGrid, 2, "EditValueEndCell", "En&d Cell:");
  grid->addWidget(identifiers, 2, 0, 1, 2);
  grid->addWidget(values, 3, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  // The empty row below the groups takes the spare height, which keeps the fields together at the
  // top.
  grid->setRowStretch(4, 1);

  CreateButtons(layout);
  ActionSetIdentifierRange = ActionList->AddAction("ActionSetIdentifierRange", "Set &Identifier Range",
                                                   [this](TAction*) { ActionSetIdentifierRangeExecute(); });
  ActionSetValueRange = ActionList->AddAction("ActionSetValueRange", "Set &Value Range",
                                              [this](TAction*) { ActionSetValueRangeExecute(); });
  PlaceBody(layout, fields, {ActionSetIdentifierRange, ActionSetValueRange}, 260);
  // UpdateActions uses the range actions without a null check, so it can run only once they have
  // been created.
  UpdateActions();
}

void TFormQVExcelBidFieldProperties::LoadControls() {
  TQVEventExcelBidField& field = *FField;
  ShowText(EditFieldName, field.GetFieldName());
  ComboBoxFieldType->SetItemIndex(field.GetFieldTypeID().GetAsInteger());
  ShowText(EditIdentifierWorksheet, field.GetIdentifierWorksheet());
  ShowText(EditIdentifierStartCell, field.GetIdentifierStartCell());
  ShowText(EditIdentifierEndCell, field.GetIdentifierEndCell());
  ShowText(EditValueWorksheet, field.GetValueWorksheet());
  ShowText(EditValueStartCell, field.GetValueStartCell());
  ShowText(EditValueEndCell, field.GetValueEndCell());
}

void TFormQVExcelBidFieldProperties::StoreControls() {
  TQVEventExcelBidField& field = *FField;
  SetText(field.GetFieldName(), EditFieldName);
  // With nothing selected the combo box index is below zero; it is then stored as 0, the Default
  // type.
  field.GetFieldTypeID().SetAsInteger(std::max(0, ComboBoxFieldType->ItemIndex()));
  SetText(field.GetIdentifierWorksheet(), EditIdentifierWorksheet);
  SetText(field.GetIdentifierStartCell(), EditIdentifierStartCell);
  SetText(field.GetIdentifierEndCell(), EditIdentifierEndCell);
  SetText(field.GetValueWorksheet(), EditValueWorksheet);
  SetText(field.GetValueStartCell(), EditValueStartCell);
  SetText(field.GetValueEndCell(), EditValueEndCell);
}

// A range can be picked only from an opened workbook, and a non-empty file name is the sign that
// there is one.
void TFormQVExcelBidFieldProperties::UpdateActions() {
  ActionOpenExcelFile->SetEnabled(true);
  ActionSetIdentifierRange->SetEnabled(!FLastFileName.empty());
  ActionSetValueRange->SetEnabled(!FLastFileName.empty());
}

void TFormQVExcelBidFieldProperties::ActionSetIdentifierRangeExecute() {
  SetRangeFromSelection(EditIdentifierWorksheet, EditIdentifierStartCell, EditIdentifierEndCell);
}

void TFormQVExcelBidFieldProperties::ActionSetValueRangeExecute() {
  SetRangeFromSelection(EditValueWorksheet, EditValueStartCell, EditValueEndCell);
}

TFormQVExcelBidTableFieldProperties::TFormQVExcelBidTableFieldProperties(QWidget* owner)
    : TFormQVExcelBidFieldBase(owner, ExcelBidTableFieldPropertiesHelpContext) {
  SetName("FormQVExcelBidTableFieldProperties");
  SetCaption("Excel Bid Table Field Properties");
  auto* layout = new QVBoxLayout(this);
  AddImportPageHeader(this, layout, "PanelHeader", "Excel Bid Table Field Properites",
                      "Specify the table range.  The range must contain a column header and a row header.");
  auto* fields = new QWidget(this);
  auto* grid = new QGridLayout(fields);
  grid->setContentsMargins(0, 0, 0, 0);
  EditValueWorksheet = AddEdit(fields, grid, 0, "EditValueWorksheet", "&Worksheet:");
  EditValueStartCell = AddEdit(fields, grid, 1, "EditValueStartCell", "&Start Cell:");
  EditValueEndCell = AddEdit(fields, grid, 2, "EditValueEndCell", "&End Cell:");
  auto* formatLabel = new QLabel("&Format:", fields);
  ComboBoxFormat = new TComboBox(fields, "ComboBoxFormat");
  ComboBoxFormat->SetStyle(TComboBoxStyle::csDropDownList);
  // The second item is the inverted layout: LoadControls and StoreControls tie index 1 to
  // IsInverted being true, so the order matters.
  ComboBoxFormat->SetItems({"Columns are fields, rows are identifiers", "Rows are fields, columns are identifiers"});
  formatLabel->setBuddy(ComboBoxFormat);
  grid->addWidget(formatLabel, 3, 0);
  grid->addWidget(ComboBoxFormat, 3, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(4, 1);

  CreateButtons(layout);
  ActionSetRange = ActionList->AddAction("ActionSetRange", "Set &Range", [this](TAction*) { ActionSetRangeExecute(); });
  PlaceBody(layout, fields, {ActionSetRange}, 300);
  UpdateActions();
}

void TFormQVExcelBidTableFieldProperties::LoadControls() {
  TQVEventExcelBidField& field = *FField;
  ShowText(EditValueWorksheet, field.GetValueWorksheet());
  ShowText(EditValueStartCell, field.GetValueStartCell());
  ShowText(EditValueEndCell, field.GetValueEndCell());
  ComboBoxFormat->SetItemIndex(field.GetIsInverted().GetAsBoolean() ? 1 : 0);
}

void TFormQVExcelBidTableFieldProperties::StoreControls() {
  TQVEventExcelBidField& field = *FField;
  SetText(field.GetValueWorksheet(), EditValueWorksheet);
  SetText(field.GetValueStartCell(), EditValueStartCell);
  SetText(field.GetValueEndCell(), EditValueEndCell);
  // Index 0 and no selection both store false.
  field.GetIsInverted().SetAsBoolean(ComboBoxFormat->ItemIndex() == 1);
}

// Shows the field's range in a workbook that has just been opened, whether by Load or by the user.
// It reads the edits and not the field, so a range typed but not yet stored is used. If any of the
// three edits is empty, the selection is left alone.
void TFormQVExcelBidTableFieldProperties::AfterOpen() {
  if (!EditValueWorksheet->text().isEmpty() && !EditValueStartCell->text().isEmpty() &&
      !EditValueEndCell->text().isEmpty())
    FrameExcelFile->SelectRange(EditValueWorksheet->text().toStdString(), EditValueStartCell->text().toStdString(),
                                EditValueEndCell->text().toStdString());
}

void TFormQVExcelBidTableFieldProperties::UpdateActions() {
  ActionOpenExcelFile->SetEnabled(true);
  ActionSetRange->SetEnabled(!FLastFileName.empty());
}

void TFormQVExcelBidTableFieldProperties::ActionSetRangeExecute() {
  SetRangeFromSelection(EditValueWorksheet, EditValueStartCell, EditValueEndCell);
}

// ---- The list -----------------------------------------------------------------------------------

void TListViewHelperExcelBidFields::Populate(TQVEventExcelBidFields* fields) {
  // Only the pointer is kept, so the collection has to outlive its use here or be replaced by
  // another call, as the form's Load does.
  FFields = fields;
  Populate();
}

// Rebuilds the rows from the collection; without one the list ends up empty. Fields marked as
// deleted stay in the collection but get no row. Rows are added in collection order, and Resort
// then arranges them through CompareItems.
void TListViewHelperExcelBidFields::Populate() {
  TListView* list = ListView();
  list->BeginUpdate();
  list->ClearItems();
  if (FFields) {
    TQVEventExcelBidFieldList& fields = FFields->GetList();
    for (int i = 0; i < fields.Count(); ++i)
      if (!fields.GetItem(i).GetIsDeleted().GetAsBoolean())
        AddItem(&fields.GetItem(i), ListItemHelperClassOf<TListItemHelperExcelBidField>());
  }
  list->EndUpdate();
  Resort();
}

// A negative result puts the first row ahead: sort orders 2 and 5 give -3. A row without a field
// compares as equal to any other.
int TListViewHelperExcelBidFields::CompareItems(TListItem* item1, TListItem* item2) {
  TQVEventExcelBidField* field1 = FieldOfItem(item1);
  TQVEventExcelBidField* field2 = FieldOfItem(item2);
  if (!field1 || !field2) return 0;
  return field1->GetSortOrder().GetAsInteger() - field2->GetSortOrder().GetAsInteger();
}

// Gives null when the row's data object is not a field, so callers test the result before using
// it.
TQVEventExcelBidField* TListViewHelperExcelBidFields::FieldOfItem(const TListItem* item) {
  return dynamic_cast<TQVEventExcelBidField*>(ItemDataObject(item));
}

// Rewrites the whole row from its field, so it serves a new row as well as one whose field was
// edited. A table has no name of its own in the list and shows a fixed translated text.
void TListItemHelperExcelBidField::Refresh() {
  auto* field = dynamic_cast<TQVEventExcelBidField*>(DataObject());
  if (!field || !Item()) return;
  const bool table = field->GetSelectionTypeID().GetAsInteger() == ebstTable;
  Item()->SetCaption(table ? field->Translate(SFieldNameTable) : field->GetFieldName().GetAsString());
  // Without this, a second refresh would add four more sub-items behind the old ones. The order in
  // which they are added has to match the columns made in the form's constructor.
  Item()->ClearSubItems();
  Item()->AddSubItem(field->GetIdentifierWorksheet().GetAsString());
  Item()->AddSubItem(field->GetIdentifierRangeText());
  Item()->AddSubItem(field->GetValueWorksheet().GetAsString());
  Item()->AddSubItem(field->GetValueRangeText());
  Item()->SetImageIndex(ExcelBidFieldShape(*field));
  TListItemHelper::Refresh();
}

TFormQVExcelBidFields::TFormQVExcelBidFields(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVExcelBidFields");
  SetCaption("Excel Bid Fields");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  resize(760, 440);
  auto* layout = new QVBoxLayout(this);
  AddImportPageHeader(this, layout, "PanelHeader", "Collect Other Fields from Excel Fields",
                      "Excel Bidding can capture more than bids.  Specify fields and map their locations in the Excel "
                      "file to gather a rich set of information from each bidder.");
  ListView = new TListView(this, "ListView");
  ListView->SetViewStyle(TViewStyle::vsReport);
  ListView->SetSmallImages(CreateExcelBidFieldImages(this));
  ListView->SetReadOnly(true);
  ListView->SetMultiSelect(true);
  ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView->AddColumn("Field Name", 180);
  ListView->AddColumn("Identifier Worksheet", 130);
  ListView->AddColumn("Identifier Range", 110);
  ListView->AddColumn("Value Worksheet", 130);
  ListView->AddColumn("Value Range", 110);
  // The helper works on the list view and is handed it here, so the view has to exist first.
  FHelper = std::make_unique<TListViewHelperExcelBidFields>(ListView);

  CreateFinishButtonRow(*this, layout, ExcelBidFieldsHelpContext);
  // This action has no handler: it only carries the menu with the two kinds of new field.
  ActionNewField = ActionList->AddAction("ActionNewField", "&New Field");
  ActionNewTableField =
      ActionList->AddAction("ActionNewTableField", "&Table...", [this](TAction*) { ActionNewTableFieldExecute(); });
  ActionNewRowColumnField = ActionList->AddAction("ActionNewRowColumnField", "&Single Row or Column...",
                                                  [this](TAction*) { ActionNewRowColumnFieldExecute(); });
  ActionEditField =
      ActionList->AddAction("ActionEditField", "&Edit Field...", [this](TAction*) { ActionEditFieldExecute(); });
  ActionEditField->SetShortCut("Ctrl+Enter");
  ActionDelete = ActionList->AddAction("ActionDelete", "&Delete", [this](TAction*) { ActionDeleteExecute(); });
  ActionDuplicate =
      ActionList->AddAction("ActionDuplicate", "Duplicate...", [this](TAction*) { ActionDuplicateExecute(); });
  ActionDuplicate->SetShortCut("Ctrl+C");
  ActionMoveUp = ActionList->AddAction("ActionMoveUp", "Move &Up", [this](TAction*) { ActionMoveUpExecute(); });
  ActionMoveDown = ActionList->AddAction("ActionMoveDown", "&Move Down", [this](TAction*) { ActionMoveDownExecute(); });
  auto* newMenu = new QMenu(this);
  newMenu->addAction(ActionNewTableField);
  newMenu->addAction(ActionNewRowColumnField);
  ActionNewField->setMenu(newMenu);
  ToolBar = MakeToolBar(this, {ActionNewField, ActionEditField, ActionDelete, ActionDuplicate, nullptr, ActionMoveUp,
                               ActionMoveDown});
  // InstantPopup opens the menu on a plain click of the button, which is needed because the action
  // itself does nothing.
  if (auto* button = qobject_cast<QToolButton*>(ToolBar->widgetForAction(ActionNewField)))
    button->setPopupMode(QToolButton::InstantPopup);
  // The header holds position 0, so the tool bar and the list go in at 1 and 2 and push the button
  // row down.
  layout->insertWidget(1, ToolBar);
  layout->insertWidget(2, ListView, 1);
  ListView->setContextMenuPolicy(Qt::ActionsContextMenu);
  ListView->addActions({ActionNewTableField, ActionNewRowColumnField, ActionEditField, ActionDelete, ActionDuplicate,
                        ActionMoveUp, ActionMoveDown});
  ListView->OnSelectItem = [this](TListView*, TListItem*, bool) { UpdateActions(); };
  ListView->OnDblClick = [this](TListView*) {
    // A double click does not pass through the action's enabled state by itself, so it is tested
    // here; editing needs exactly one selected row.
    if (ActionEditField->Enabled()) ActionEditField->Execute();
  };
  UpdateActions();
}

// FFields is freed as soon as this body ends, while the list view, a child widget, lives on until
// the base class destructor. The rows are therefore removed here, while their fields still exist.
TFormQVExcelBidFields::~TFormQVExcelBidFields() {
  // The rows point into the collection.
  ListView->ClearItems();
}

void TFormQVExcelBidFields::Load(TQVEventExcelBidFields* fields, const std::string& fileName) {
  FLastFileName = fileName;
  // The rows go first, because the assignment below frees the old collection they point to.
  ListView->ClearItems();
  FFields = TQVEventExcelBidFields::Create();
  if (fields) FFields->SetXML(fields->GetXML());
  FHelper->Populate(FFields.get());
  UpdateActions();
}

bool TFormQVExcelBidFields::Execute(TQVEventExcelBidFields* fields, const std::string& fileName) {
  Load(fields, fileName);
  return ShowModal() == mrOk;
}

// Null unless exactly one row is selected, and also when that row carries no field.
TQVEventExcelBidField* TFormQVExcelBidFields::SelectedField() const {
  return ListView->SelectedCount() == 1 ? TListViewHelperExcelBidFields::FieldOfItem(ListView->Selected()) : nullptr;
}

// Editing, duplicating and moving need exactly one selected row, deleting at least one. In a list
// of three rows, row 0 can only move down, row 2 only up and row 1 both ways.
void TFormQVExcelBidFields::UpdateActions() {
  const int selected = ListView->SelectedCount();
  const int index = selected == 1 ? ListView->ItemIndex() : -1;
  ActionNewField->SetEnabled(true);
  ActionNewTableField->SetEnabled(true);
  ActionNewRowColumnField->SetEnabled(true);
  ActionEditField->SetEnabled(selected == 1);
  ActionDuplicate->SetEnabled(selected == 1);
  ActionDelete->SetEnabled(selected >= 1);
  ActionMoveUp->SetEnabled(selected == 1 && index > 0);
  ActionMoveDown->SetEnabled(selected == 1 && index >= 0 && index < ListView->ItemCount() - 1);
}

// The dialog itself is returned, so that the caller can still read the edited copy from it. The
// field passed in is only read here; applying the result is up to the caller, and only when
// finished is true.
std::unique_ptr<TFormQVExcelBidFieldBase> TFormQVExcelBidFields::RunPropertyDialog(TQVEventExcelBidField& field,
                                                                                   bool& finished) {
  std::unique_ptr<TFormQVExcelBidFieldBase> dialog;
  if (field.GetSelectionTypeID().GetAsInteger() == ebstTable)
    dialog = std::make_unique<TFormQVExcelBidTableFieldProperties>(this);
  else
    dialog = std::make_unique<TFormQVExcelBidFieldProperties>(this);
  finished = dialog->Execute(&field, FLastFileName);
  // Taken over even after Cancel, so a workbook opened in one property dialog is loaded again in
  // the next.
  FLastFileName = dialog->LastFileName();
  return dialog;
}

// The list allows several selected rows, so the others are deselected one by one before the new
// row is selected. Renumber then sets the sort orders from the rows as they stand: a field that
// ends up as the fourth row gets 4, whatever it held before.
void TFormQVExcelBidFields::AppendAndSelect(TQVEventExcelBidField& field) {
  TListItem* item = FHelper->AddItem(&field, ListItemHelperClassOf<TListItemHelperExcelBidField>());
  for (int i = 0; i < ListView->ItemCount(); ++i) ListView->Items(i)->SetSelected(false);
  item->SetSelected(true);
  ListView->SetItemIndex(item->Index());
  Renumber();
}

// The field joins the collection before the dialog runs and has no row until the dialog is
// finished. Each way out other than Finish therefore has to remove it again.
void TFormQVExcelBidFields::NewField(int selectionType) {
  TQVEventExcelBidField& field = FFields->AddField();
  // Has to be set before the dialog is run, since RunPropertyDialog picks the dialog class by it.
  field.GetSelectionTypeID().SetAsInteger(selectionType);
  bool finished = false;
  std::unique_ptr<TFormQVExcelBidFieldBase> dialog;
  try {
    dialog = RunPropertyDialog(field, finished);
  } catch (...) {
    // Without this an exception would leave a blank field in the collection that no row shows.
    FFields->GetList().Remove(field);
    throw;
  }
  if (!finished) {
    FFields->GetList().Remove(field);
  } else {
    // The entries are copied back before the row is made, so that the row is built from the
    // finished field.
    field.SetXML(dialog->Field()->GetXML());
    AppendAndSelect(field);
  }
  UpdateActions();
}

void TFormQVExcelBidFields::ActionNewRowColumnFieldExecute() { NewField(ebstRowOrColumn); }
void TFormQVExcelBidFields::ActionNewTableFieldExecute() { NewField(ebstTable); }

void TFormQVExcelBidFields::ActionEditFieldExecute() {
  TQVEventExcelBidField* field = SelectedField();
  if (!field) return;
  bool finished = false;
  std::unique_ptr<TFormQVExcelBidFieldBase> dialog = RunPropertyDialog(*field, finished);
  if (finished) {
    // The result goes into the same object, so the row's pointer stays valid and only its texts
    // and icon need a refresh.
    field->SetXML(dialog->Field()->GetXML());
    if (TListItemHelper* helper = TListViewHelper::ItemHelper(ListView->Selected())) helper->Refresh();
  }
  UpdateActions();
}

void TFormQVExcelBidFields::ActionDeleteExecute() {
  if (ListView->SelectedCount() == 0) return;
  if (MessageDlg(TranslatedText(SPromptDeleteFields), TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk) return;
  const std::vector<int> selected = ListView->SelectedIndexes();
  // Runs from the last index to the first: with rows 1 and 3 selected, deleting row 1 first would
  // turn row 3 into row 2. This relies on the indexes being in ascending order.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    // The field is fetched while the row still exists, and the row is deleted before the field may
    // be, so no row is left pointing at a freed object.
    TQVEventExcelBidField* field = TListViewHelperExcelBidFields::FieldOfItem(ListView->Items(*it));
    ListView->DeleteItem(*it);
    if (!field) continue;
    // A new field is simply dropped. Any other stays in the collection with its deleted mark, so
    // the mark is part of what the caller gets back, while Populate leaves the field out of the
    // list.
    if (field->IsNew())
      FFields->GetList().Remove(*field);
    else
      field->GetIsDeleted().SetAsBoolean(true);
  }
  // Sort orders are not closed up here: after deleting the second of 1, 2 and 3, the rows keep 1
  // and 3 until the next Renumber.
  UpdateActions();
}

// The dialog opens on a copy of the original, and the new field is added only on Finish, so Cancel
// has nothing to undo and the original never changes.
void TFormQVExcelBidFields::ActionDuplicateExecute() {
  TQVEventExcelBidField* field = SelectedField();
  if (!field) return;
  bool finished = false;
  std::unique_ptr<TFormQVExcelBidFieldBase> dialog = RunPropertyDialog(*field, finished);
  if (finished) {
    TQVEventExcelBidField& copy = FFields->AddField();
    copy.SetXML(dialog->Field()->GetXML());
    // The XML brings the original's identifier along; it is cleared so that the duplicate does not
    // pass for the same field.
    copy.GetEventExcelBidFieldID().Clear();
    AppendAndSelect(copy);
  }
  UpdateActions();
}

// Swaps the sort orders of the selected row and its neighbor and lets Resort move the rows: orders
// 2 and 3 become 3 and 2. The fields' places in the collection do not change.
void TFormQVExcelBidFields::MoveSelected(int delta) {
  const int index = ListView->SelectedCount() == 1 ? ListView->ItemIndex() : -1;
  const int other = index + delta;
  // The index is tested separately because no single selection gives -1, and -1 with a delta of 1
  // would make row 0 look like a valid neighbor.
  if (index < 0 || other < 0 || other >= ListView->ItemCount()) return;
  TQVEventExcelBidField* field = TListViewHelperExcelBidFields::FieldOfItem(ListView->Items(index));
  TQVEventExcelBidField* neighbour = TListViewHelperExcelBidFields::FieldOfItem(ListView->Items(other));
  if (!field || !neighbour) return;
  const int order = field->GetSortOrder().GetAsInteger();
  field->GetSortOrder().SetAsInteger(neighbour->GetSortOrder().GetAsInteger());
  neighbour->GetSortOrder().SetAsInteger(order);
  FHelper->Resort();
  UpdateActions();
}

void TFormQVExcelBidFields::ActionMoveUpExecute() { MoveSelected(-1); }
void TFormQVExcelBidFields::ActionMoveDownExecute() { MoveSelected(1); }

// Numbers the fields from 1 in the order shown. Fields marked as deleted have no row and keep
// their old number.
void TFormQVExcelBidFields::Renumber() {
  for (int i = 0; i < ListView->ItemCount(); ++i)
    if (TQVEventExcelBidField* field = TListViewHelperExcelBidFields::FieldOfItem(ListView->Items(i)))
      field->GetSortOrder().SetAsInteger(i + 1);
}

// Renumbering here closes the gaps left by deletions before the caller reads the collection. The
// collection is marked as modified on every Finish, even when nothing was changed.
void TFormQVExcelBidFields::ActionFinishExecute() {
  Renumber();
  FFields->SetModified(true);
  SetModalResult(mrOk);
}

void TFormQVExcelBidFields::ActionHelpExecute() { ShowFormHelp(ExcelBidFieldsHelpContext); }
