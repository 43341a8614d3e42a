/*
 * Runs an import wizard whose data lives in FModel: the lines of the file, the parameters, the
 * fields and the mapping of columns to fields. A parameter change goes through RefreshPreview,
 * which reads the controls into the model, rebuilds the rows and then fits the list to them. Next
 * loads the file on the first page, checks the mapping on the parameters page and builds the
 * result at the end. An owner calls Initialize, adds its fields and then calls ResetColumnMapping,
 * which brings the column menu up to date.
 */
#include "client/shell/ui/UnitFrameImport.h"

#include <QActionGroup>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/shell/UnitFrameQVImportData.h"
#include "client/shell/UnitImportFiles.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitPageControl.h"

TFrameImport::TFrameImport(QWidget* parent) : TImportWizardFrame(parent, "FrameImport") {
  QVBoxLayout* file = AddFilePage(TabSheetFile, "TabSheetFile", "PanelHeaderFile",
                                  "Specify the File to Import and Other Options",
                                  "This tool can import lots and items from an Excel file or delimited text file.  "
                                  "Select the file to import and the other available options.");
  PanelLotStructure = new TPanel(TabSheetFile, "PanelLotStructure");
  PanelLotType = new TPanel(TabSheetFile, "PanelLotType");
  file->addWidget(PanelLotStructure);
  file->addWidget(PanelLotType);
  file->addStretch();
  QVBoxLayout* params = AddParamsPage(TabSheetParams, "TabSheetParams", "PanelHeaderParams",
                                      "Specify the Parameters for the Importation",
                                      "Specify the delimiter and other parameters.  Select each column's fields by "
                                      "clicking on each column header.  The Item Name field is required.");
  ListViewPreview = new TListView(TabSheetParams, "ListViewPreview");
  ListViewPreview->SetViewStyle(TViewStyle::vsReport);
  ListViewPreview->SetReadOnly(true);
  // The list holds only a row count and asks the callback below for the text of a row, so the
  // values stay in the model alone.
  ListViewPreview->SetOwnerData(true);
  ListViewPreview->SetOnData([this](TVirtualListRow& row) {
    // The list may still ask for a row that a rebuilt model no longer has; such a request is left
    // unanswered.
    if (row.Index < 0 || row.Index >= FModel.RowCount()) return;
    const std::vector<std::string>& values = FModel.Row(row.Index);
    // An empty row has no front element to read. Otherwise the first value is the caption and the
    // rest are sub-items: A, B, C gives caption A with B and C.
    if (values.empty()) return;
    row.Caption = values.front();
    row.SubItems.assign(values.begin() + 1, values.end());
  });
  ListViewPreview->OnColumnClick = [this](TListView*, int column) { ListViewPreviewColumnClick(column); };
  params->addWidget(ListViewPreview, 1);

  PopupMenuColumns = new TPopupMenu(this, "PopupMenuColumns");
  FMenuGroup = new QActionGroup(this);
  FMenuGroup->setExclusive(true);
  FinishWizard(FrameImportHelpContext, [this] { RefreshPreview(); }, [this] { RefreshPreview(); });
  // Comes last because it sets the parameter controls, builds the menu and shows a page, all of
  // which must exist by then.
  Initialize("<import/>", "row");
}

TFrameImport::~TFrameImport() {
  // The preview asks for rows while it goes; the model is gone by then.
  ListViewPreview->SetOnData(nullptr);
}

void TFrameImport::Initialize(const std::string& resultXml, const std::string& rowElementName) {
  FModel.Initialize(resultXml, rowElementName);
  // Setting the controls below can fire their change handlers. The flag makes RefreshPreview
  // return at once, so the model never reads a half-reset set of parameters.
  FResetting = true;
  Params.ComboBoxTextQualifier->SetItemIndex(0);
  SetDelimiterItemIndex(Params, 0);
  Params.EditDelimiter->setEnabled(false);
  Params.EditStartImport->setValue(1);
  FResetting = false;
  RebuildColumnMenu();
  GoToPage(0);
}

// Changes the model only. The column menu doesn't list the new field until ResetColumnMapping
// rebuilds it, so call that after the last field.
TFrameImportField* TFrameImport::AddField(const std::string& caption, const std::string& attributeName,
                                          int maxLength, bool required, bool numeric,
                                          const std::string& defaultValue) {
  return FModel.AddField(caption, attributeName, maxLength, required, numeric, defaultValue);
}

void TFrameImport::ClearFields() { FModel.ClearFields(); }

void TFrameImport::ResetColumnMapping() {
  RebuildColumnMenu();
  FModel.ResetColumnMapping();
  SyncPreview();
}

void TFrameImport::RebuildColumnMenu() {
  for (QAction* action : PopupMenuColumns->actions()) {
    PopupMenuColumns->removeAction(action);
    FMenuGroup->removeAction(action);
    // Deletion waits for the event loop, so an item whose click handler is still running is not
    // destroyed under it.
    action->deleteLater();
  }
  // Starts at -1 for the Ignore entry. With two fields the items get the tags -1, 0 and 1 and the
  // names MenuItemField0 to MenuItemField2.
  for (int index = -1; index < FModel.FieldCount(); ++index) {
    const std::string caption = index < 0 ? TranslatedText(SCaptionIgnore) : FModel.Field(index)->Caption;
    auto* item = new TMenuItem(PopupMenuColumns, "MenuItemField" + std::to_string(index + 1), caption);
    item->setCheckable(true);
    item->SetTag(index);
    // index is fixed when the item is made, while FClickedColumn is read at the click, so one menu
    // serves all columns.
    item->OnClick = [this, index](TMenuItem*) {
      FModel.SetColumnFieldIndex(FClickedColumn, index);
      SyncPreview();
    };
    FMenuGroup->addAction(item);
    PopupMenuColumns->Add(item);
  }
}

// Adds or removes columns at the right end until the number matches: with 5 shown and 3 in the
// model, columns 4 and 3 go. Captions are then all set again, as a changed mapping alters them
// without changing the number.
void TFrameImport::SyncPreview() {
  while (ListViewPreview->ColumnCount() > FModel.ColumnCount())
    ListViewPreview->DeleteColumn(ListViewPreview->ColumnCount() - 1);
  while (ListViewPreview->ColumnCount() < FModel.ColumnCount()) ListViewPreview->AddColumn({}, 100);
  for (int column = 0; column < FModel.ColumnCount(); ++column)
    ListViewPreview->SetColumnCaption(column, FModel.ColumnCaption(column));
  ListViewPreview->SetItemsCount(FModel.RowCount());
}

void TFrameImport::ReadParams() {
  FModel.StartRow = Params.EditStartImport->value();
  FModel.Delimiter = ImportDelimiterOfChoice(DelimiterItemIndex(Params), Params.EditDelimiter->text().toStdString());
  FModel.Qualifier = ImportQualifierOfChoice(Params.ComboBoxTextQualifier->ItemIndex());
}

// The order is fixed: the rows are split by the parameters just read, and the list takes its
// columns and row count from the finished rows.
void TFrameImport::RefreshPreview() {
  if (FResetting) return;
  ReadParams();
  FModel.RebuildPreview();
  SyncPreview();
}

void TFrameImport::LoadFile() {
  FModel.FileName = EditFileName->text().toStdString();
  TStringList lines;
  // With no worksheet chosen the index is -1, which is raised to 0.
  LoadImportLines(FModel.FileName, std::max(0, ComboBoxWorksheet->ItemIndex()), lines);
  FModel.Lines.clear();
  for (int i = 0; i < lines.Count(); ++i) FModel.Lines.push_back(lines[i]);
  // Runs once the new lines are in place and before the preview is rebuilt, so the rebuild starts
  // from the reset state.
  FModel.ResetForNewFile();
  RefreshPreview();
}

// The column is remembered for the menu handler, which runs later and doesn't check it, so a click
// outside the model's columns must stop here.
void TFrameImport::ListViewPreviewColumnClick(int column) {
  if (column < 0 || column >= FModel.ColumnCount()) return;
  FClickedColumn = column;
  const int current = FModel.ColumnFieldIndex(column);
  // Item tags and the model's field indexes share one numbering, so a column set to -1 ticks the
  // Ignore entry.
  for (QAction* action : PopupMenuColumns->actions())
    if (auto* item = qobject_cast<TMenuItem*>(action)) item->setChecked(item->Tag() == current);
  const QPoint position = HeaderMenuPosition(ListViewPreview, column);
  PopupMenuColumns->Popup(position.x(), position.y());
}

void TFrameImport::GoToPage(int index) {
  ShowPage(index);
  PageChanged();
}

void TFrameImport::PageChanged() {
  // The constructor already comes through here by way of Initialize, before an owner can have set
  // the handler, hence the test.
  if (OnPageChange) OnPageChange(this);
}

// A missing file or a failed mapping check throws before the page changes, so the user stays on
// the page to correct it. With two pages, index 0 moves on to 1, while index 1 falls through to
// the result.
void TFrameImport::ActionNextExecute() {
  const int index = PageControl->ActivePageIndex();
  if (PageControl->ActivePage() == TabSheetFile) {
    const std::string fileName = EditFileName->text().toStdString();
    if (fileName.empty() || !FileExists(fileName)) throw EQuarnelError(TranslatedText(SErrorFileDoesNotExist));
    LoadFile();
  } else if (PageControl->ActivePage() == TabSheetParams) {
    FModel.ValidateMapping();
  }
  if (index < PageControl->PageCount() - 1) {
    GoToPage(index + 1);
    return;
  }
  // The result is built before OnFinish, so the handler can already read it.
  FModel.BuildResult();
  if (OnFinish) OnFinish(this);
}

void TFrameImport::ActionHelpExecute() { ShowHelpContents(); }

void TFrameImport::ButtonCancelClick() {
  if (OnCancel) OnCancel(this);
}

