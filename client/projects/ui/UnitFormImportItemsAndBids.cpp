/*
 * Guides the import of lots with bids through a file page and a parameter page, with FImport
 * holding the event, the parsed rows and the column tags. Execute loads the event first, since the
 * column menu and the start row are taken from it. Next then loads the file, and the final step
 * checks the parameters and imports. The preview list stores no rows but asks FImport for them, so
 * SyncPreview must follow whatever changes the rows or columns. FResetting mutes ParamsChange
 * while the code itself sets the controls.
 */
#include "client/projects/ui/UnitFormImportItemsAndBids.h"

#include <QActionGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/shell/UnitImportFiles.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

TFormImportItemsAndBids::TFormImportItemsAndBids(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormImportItemsAndBids");
  SetCaption("Import Items");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  PageControl = new TPageControl(this, "PageControl");
  layout->addWidget(PageControl, 1);

  TabSheetFile = new TTabSheet(PageControl, "TabSheetFile");
  auto* file = new QVBoxLayout(TabSheetFile);
  AddImportPageHeader(TabSheetFile, file, "PanelHeaderFile", "Specify the File to Import and Other Options",
                      "This tool imports lots and items, and the bids of the project's bidders, from an Excel file "
                      "or a delimited text file.  Each row becomes one lot with one item; the lots replace those "
                      "of the project's first lot group.");
  auto* fileRow = new QHBoxLayout();
  EditFileName = new QLineEdit(TabSheetFile);
  EditFileName->setObjectName("EditFileName");
  EditFileName->setMinimumWidth(420);
  auto* fileLabel = new QLabel("&File Name:", TabSheetFile);
  fileLabel->setObjectName("LabelFileName");
  fileLabel->setBuddy(EditFileName);
  ButtonFileName = new TButton(TabSheetFile, "ButtonFileName", "...");
  ButtonFileName->setFixedWidth(ButtonFileName->fontMetrics().horizontalAdvance("....") + 16);
  fileRow->addWidget(fileLabel);
  fileRow->addWidget(EditFileName, 1);
  fileRow->addWidget(ButtonFileName);
  file->addLayout(fileRow);
  file->addStretch();

  TabSheetParams = new TTabSheet(PageControl, "TabSheetParams");
  auto* params = new QVBoxLayout(TabSheetParams);
  AddImportPageHeader(TabSheetParams, params, "PanelHeaderParams", "Specify the Parameters for the Importation",
                      "Specify the delimiter and other parameters.  Select each column's fields by clicking on "
                      "each column header.  The Item Name field is required.");
  ListViewPreview = new TListView(TabSheetParams, "ListViewPreview");
  ListViewPreview->SetViewStyle(TViewStyle::vsReport);
  ListViewPreview->SetReadOnly(true);
  // With owner data the list keeps only a count and fetches each row through the callback below,
  // so large files need no copy in the list.
  ListViewPreview->SetOwnerData(true);
  ListViewPreview->setMinimumHeight(200);
  ListViewPreview->SetOnData([this](TVirtualListRow& row) {
    const auto& rows = FImport.Rows();
    // The list may ask for an index that the model no longer has, for instance when the rows have
    // just shrunk. Such a request leaves the row blank.
    if (row.Index < 0 || row.Index >= static_cast<int>(rows.size())) return;
    const std::vector<std::string>& values = rows[static_cast<size_t>(row.Index)];
    if (values.empty()) return;
    // The first value is the caption and the rest are sub-items: a row of "Bolt", "10", "kg" gives
    // the caption "Bolt" and the sub-items "10" and "kg". The test for an empty row above keeps
    // front() and begin() + 1 valid.
    row.Caption = values.front();
    row.SubItems.assign(values.begin() + 1, values.end());
  });
  ListViewPreview->OnColumnClick = [this](TListView*, int column) { ListViewPreviewColumnClick(column); };
  params->addWidget(ListViewPreview, 1);
  Params = AddImportParamsSection(TabSheetParams, params);
  GroupBoxWorksheetName = new QGroupBox("Worksheet Name:", TabSheetParams);
  GroupBoxWorksheetName->setObjectName("GroupBoxWorksheetName");
  auto* sheetRow = new QHBoxLayout(GroupBoxWorksheetName);
  ComboBoxWorksheetName = new TComboBox(GroupBoxWorksheetName, "ComboBoxWorksheetName");
  ComboBoxWorksheetName->SetStyle(TComboBoxStyle::csDropDownList);
  auto* sheetLabel = new QLabel("&Worksheet:", GroupBoxWorksheetName);
  sheetLabel->setObjectName("LabelWorksheetName");
  sheetLabel->setBuddy(ComboBoxWorksheetName);
  sheetRow->addWidget(sheetLabel);
  sheetRow->addWidget(ComboBoxWorksheetName, 1);
  // Beside the additional parameters, in the place of the delimiters it stands for.
  if (auto* paramsRow = qobject_cast<QBoxLayout*>(params->itemAt(params->count() - 1)->layout()))
    paramsRow->addWidget(GroupBoxWorksheetName, 1);
  else
    params->addWidget(GroupBoxWorksheetName);
  // Hidden until LoadSource finds that the file is a workbook.
  GroupBoxWorksheetName->setVisible(false);
  ComboBoxWorksheetName->OnChange = [this](TComboBox*) { ComboBoxWorksheetNameChange(); };

  // Without visible tabs the pages change only through GoToPage, so the parameter page can't be
  // opened before a file is loaded.
  for (int i = 0; i < PageControl->PageCount(); ++i) PageControl->Pages(i)->SetTabVisible(false);
  const TWizardButtonRow row = CreateWizardButtonRow(
      this, layout, ImportItemsAndBidsHelpContext,
      {[this] { ActionBackExecute(); }, [this] { ActionBack->SetEnabled(PageControl->ActivePageIndex() > 0); },
       [this] { ActionNextExecute(); }, [this] { ActionNextUpdate(); },
       [] { ShowFormHelp(ImportItemsAndBidsHelpContext); }});
  ActionList = row.ActionList;
  ActionBack = row.ActionBack;
  ActionNext = row.ActionNext;
  ActionHelp = row.ActionHelp;
  ButtonBack = row.ButtonBack;
  ButtonNext = row.ButtonNext;
  ButtonCancel = row.ButtonCancel;
  ButtonHelp = row.ButtonHelp;
  // A new file name only refreshes the buttons, as the file isn't read before Next. The other two
  // callbacks parse again with the changed parameters.
  ConnectImportPages(this, {nullptr, EditFileName, ButtonFileName, nullptr}, Params,
                     {[this] { ActionList->UpdateActions(); }, [this] { ParamsChange(); }, [this] { ParamsChange(); }});

  PopupMenuListViewParamColumns = new TPopupMenu(this, "PopupMenuListViewParamColumns");
  FMenuGroup = new QActionGroup(this);
  FMenuGroup->setExclusive(true);
  BuildHeaderMenu();
  // Has to come after the button row is built, since it uses ActionNext and ActionList.
  GoToPage(0);
}

TFormImportItemsAndBids::~TFormImportItemsAndBids() {
  // The preview asks for rows while it goes; the model is gone by then.
  ListViewPreview->SetOnData(nullptr);
}

// Empties the menu and fills it from the import's current entries, so it can be run again after
// each event is loaded. The entries are checkable and share an exclusive group, which shows one
// field as chosen.
void TFormImportItemsAndBids::BuildHeaderMenu() {
  // actions() returns a copy of the list, so removing entries inside the loop doesn't disturb it.
  for (QAction* action : PopupMenuListViewParamColumns->actions()) {
    PopupMenuListViewParamColumns->removeAction(action);
    FMenuGroup->removeAction(action);
    action->deleteLater();
  }
  for (const TImportMenuItem& entry : FImport.MenuItems()) {
    if (entry.IsSeparator()) {
      PopupMenuListViewParamColumns->AddSeparator();
      continue;
    }
    auto* item = new TMenuItem(PopupMenuListViewParamColumns, "MenuItemKind" + std::to_string(entry.Tag), entry.Caption);
    item->setCheckable(true);
    item->SetTag(entry.Tag);
    // The tag is fixed for each entry, but FClickedColumn is read when the entry is clicked, so
    // one menu serves all columns.
    item->OnClick = [this, tag = entry.Tag](TMenuItem*) { SetColumnTag(FClickedColumn, tag); };
    FMenuGroup->addAction(item);
    PopupMenuListViewParamColumns->Add(item);
  }
}

// Puts the controls back to their first choices and takes the start row from the import. Without
// the flag, a change handler run by the first assignments could write the old spin box value into
// FImport.StartRow before it is read here.
void TFormImportItemsAndBids::ResetParams() {
  FResetting = true;
  Params.ComboBoxTextQualifier->SetItemIndex(0);
  SetDelimiterItemIndex(Params, 0);
  Params.EditDelimiter->setEnabled(false);
  Params.EditStartImport->setValue(FImport.StartRow);
  FResetting = false;
}

// The event must be loaded before the menu, the parameters and the preview, which all read from
// FImport. True is returned only for mrOk, set after a successful import.
bool TFormImportItemsAndBids::Execute(const std::string& eventXml) {
  FImport.LoadEvent(eventXml);
  BuildHeaderMenu();
  ResetParams();
  SyncPreview();
  GoToPage(0);
  return ShowModal() == mrOk;
}

// The last page turns Next into Finish: with two pages, index 1 equals 2 - 1. Change pages through
// here, or the caption and the button states fall behind.
void TFormImportItemsAndBids::GoToPage(int index) {
  PageControl->SetActivePageIndex(index);
  const bool last = index == PageControl->PageCount() - 1;
  ActionNext->SetCaption(TranslatedText(last ? SCaptionFinish : SCaptionNext));
  ActionList->UpdateActions();
}

// Asks only for a name that isn't empty; whether the file can be read shows in LoadSource.
void TFormImportItemsAndBids::ActionNextUpdate() {
  ActionNext->SetEnabled(PageControl->ActivePage() != TabSheetFile || !EditFileName->text().isEmpty());
}

void TFormImportItemsAndBids::ActionBackExecute() {
  const int index = PageControl->ActivePageIndex();
  if (index > 0) GoToPage(index - 1);
}

// If loading throws, GoToPage isn't reached and the file page stays. On the second page the
// parameters are checked before the import starts, and the dialog closes only when Import returns
// true.
void TFormImportItemsAndBids::ActionNextExecute() {
  if (PageControl->ActivePage() == TabSheetFile) {
    LoadSource();
    GoToPage(1);
    return;
  }
  FImport.CheckParameters();
  if (FImport.Import(*this)) SetModalResult(mrOk);
}

// Hands the parameters to the import before the file is read, then fits the second page to the
// kind of file: a workbook shows the worksheet list, a text file the delimiters.
void TFormImportItemsAndBids::LoadSource() {
  ParamsChange();
  FImport.LoadFile(EditFileName->text().toStdString());
  const bool workbook = FImport.IsWorkbook();
  GroupBoxWorksheetName->setVisible(workbook);
  Params.RadioGroupDelimiter->setVisible(!workbook);
  Params.ComboBoxTextQualifier->setEnabled(!workbook);
  ComboBoxWorksheetName->clear();
  if (workbook) {
    // A workbook has no use for delimiter and qualifier, so their controls go back to the first
    // choice without starting a new parse for each step.
    FResetting = true;
    Params.ComboBoxTextQualifier->SetItemIndex(0);
    SetDelimiterItemIndex(Params, 0);
    Params.EditDelimiter->setEnabled(false);
    FResetting = false;
    ComboBoxWorksheetName->SetItems(FImport.WorksheetNames());
    // No worksheet is preselected; the user's pick runs ComboBoxWorksheetNameChange, which tells
    // the import which one to take.
    ComboBoxWorksheetName->SetItemIndex(-1);
  }
  SyncPreview();
}

// The hourglass object lives to the end of the method and so covers both reading the sheet and
// filling the preview.
void TFormImportItemsAndBids::ComboBoxWorksheetNameChange() {
  const THourglass hourglass;
  FImport.ChooseWorksheet(ComboBoxWorksheetName->ItemIndex());
  SyncPreview();
}

// Copies all the parameters at once, so the import never parses with a mix of old and new values,
// and then shows the result.
void TFormImportItemsAndBids::ParamsChange() {
  if (FResetting) return;
  FImport.StartRow = Params.EditStartImport->value();
  FImport.Delimiter =
      ImportDelimiterOfChoice(DelimiterItemIndex(Params), Params.EditDelimiter->text().toStdString());
  FImport.Qualifier = ImportQualifierOfChoice(Params.ComboBoxTextQualifier->ItemIndex());
  FImport.RefreshPreview();
  SyncPreview();
}

void TFormImportItemsAndBids::SyncPreview() {
  // The count drops to zero first, so the list has no rows to ask for while its columns are
  // replaced. It is set again only when the new columns are in place.
  ListViewPreview->SetItemsCount(0);
  while (ListViewPreview->ColumnCount() > 0) ListViewPreview->DeleteColumn(ListViewPreview->ColumnCount() - 1);
  for (int column = 0; column < FImport.ColumnCount(); ++column)
    ListViewPreview->AddColumn(FImport.CaptionOfTag(FImport.ColumnTag(column)), 100);
  ListViewPreview->SetItemsCount(static_cast<int>(FImport.Rows().size()));
}

// Remembers the column for the menu entries and moves the check mark to its present field before
// the menu opens. Clicks outside the import's columns are ignored.
void TFormImportItemsAndBids::ListViewPreviewColumnClick(int column) {
  if (column < 0 || column >= FImport.ColumnCount()) return;
  FClickedColumn = column;
  const int current = FImport.ColumnTag(column);
  for (QAction* action : PopupMenuListViewParamColumns->actions())
    if (auto* item = qobject_cast<TMenuItem*>(action)) item->setChecked(item->Tag() == current);
  const QPoint position = HeaderMenuPosition(ListViewPreview, column);
  PopupMenuListViewParamColumns->Popup(position.x(), position.y());
}

// The caption is taken from the tag the import now holds, not from the one passed in, so the
// header shows what was really stored. The bounds test covers a column the list doesn't have.
void TFormImportItemsAndBids::SetColumnTag(int column, int tag) {
  FImport.SetColumnTag(column, tag);
  if (column >= 0 && column < ListViewPreview->ColumnCount())
    ListViewPreview->SetColumnCaption(column, FImport.CaptionOfTag(FImport.ColumnTag(column)));
}

// Import asks this question while it runs; anything but OK, including closing the box, counts as a
// refusal.
bool TFormImportItemsAndBids::ConfirmWarning(const std::string& text) {
  return MessageDlg(text, TMsgDlgType::mtWarning, mbOKCancel) == mrOk;
}
