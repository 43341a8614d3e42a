/*
 * Drives a wizard that reads a file into Lines, has the list view split and map them, and imports
 * on the last page. Next first runs ValidatePage, which loads the file when the general page is
 * left, then GoToPage, which asks the owner for the fields and refills the list whenever the
 * records page is shown. Owners take part through callbacks and can stop a step by clearing
 * proceed. FResult is set before OnClose is called, so the owner can read there how the wizard
 * ended.
 */
#include "client/shell/ui/UnitFrameQVImport.h"

#include <algorithm>

#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/shell/UnitImportFiles.h"
#include "client/shell/ui/UnitFrameQVImportListView.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitPageControl.h"

namespace {

// The host must have either no layout or a QVBoxLayout, as the cast is unchecked. A null panel
// leaves the host untouched, which lets InsertPage make an empty page.
void FillWith(QWidget* host, QWidget* panel) {
  if (!panel) return;
  auto* layout = static_cast<QVBoxLayout*>(host->layout());
  if (!layout) {
    layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  panel->setParent(host);
  layout->addWidget(panel);
  panel->show();
}

}  // namespace

TFrameQVImport::TFrameQVImport(QWidget* parent) : TImportWizardFrame(parent, "FrameQVImport") {
  QVBoxLayout* general = AddFilePage(TabSheetGeneral, "TabSheetGeneral", "PanelHeaderGeneral",
                                     "Specify the File to Import and Other Options",
                                     "This tool can import from an Excel file or delimited text file.  Select the "
                                     "file to import and the other available options.");
  PanelOptions = new TPanel(TabSheetGeneral, "PanelOptions");
  general->addWidget(PanelOptions, 1);
  QVBoxLayout* records = AddParamsPage(TabSheetRecords, "TabSheetRecords", "PanelHeaderRecords",
                                       "Specify the Parameters for the Importation",
                                       "Specify the delimiter and other parameters.  Select each column's fields by "
                                       "clicking on each column header.  The required fields are marked with an "
                                       "asterisk.");
  FrameListView = CreateFrame<TFrameQVImportListView>(TabSheetRecords);
  FrameListView->SetName("FrameListView");
  records->addWidget(FrameListView, 1);
  FinishWizard(FrameQVImportHelpContext, [this] { RefreshRecords(); }, [this] { EditStartImportChange(); });
  Reset();
}

void TFrameQVImport::Reset() {
  // While this is set RefreshRecords and EditStartImportChange return at once, so the list is not
  // refilled from parameters that are only partly reset.
  FResetting = true;
  Lines.clear();
  Params.ComboBoxTextQualifier->SetItemIndex(0);
  SetDelimiterItemIndex(Params, 0);
  Params.EditDelimiter->setEnabled(false);
  {
    const QSignalBlocker blocker(Params.EditStartImport);
    Params.EditStartImport->setValue(1);
  }
  FResetting = false;
  FResult = 0;
  EditFileNameChange();
  GoToPage(0);
}

void TFrameQVImport::SetOptionsPanel(QWidget* panel) { FillWith(PanelOptions, panel); }

TTabSheet* TFrameQVImport::InsertPage(int pageIndex, QWidget* panel) {
  auto* page = new TTabSheet(PageControl, "TabSheetInserted" + std::to_string(PageControl->PageCount()));
  page->SetTabVisible(false);
  page->SetPageIndex(pageIndex);
  FillWith(page, panel);
  UpdateWizardButtons();
  return page;
}

void TFrameQVImport::RemovePage(TTabSheet* page) {
  if (!page || page->PageControl() != PageControl) return;
  // Both indexes are read before the page is detached, because detaching shifts them. With page 2
  // active, removing page 1 makes the active index 1, the same page as before; removing page 2
  // shows page 1; removing page 3 changes nothing. The page is detached here, not deleted.
  int active = PageControl->ActivePageIndex();
  const int removed = page->PageIndex();
  if (removed <= active && active > 0) --active;
  page->SetPageControl(nullptr);
  PageControl->SetActivePageIndex(active);
  UpdateWizardButtons();
}

TFrameQVImportFieldList& TFrameQVImport::GetFieldList() { return FrameListView->FieldList(); }

void TFrameQVImport::SetOnBeginImport(std::function<void(TFrameQVImportListView*)> handler) {
  FrameListView->OnBeginImport = std::move(handler);
}

void TFrameQVImport::SetOnImportRecord(
    std::function<void(TFrameQVImportListView*, TFrameQVImportRecord&, bool&)> handler) {
  FrameListView->OnImportRecord = std::move(handler);
}

void TFrameQVImport::SetOnEndImport(std::function<void(TFrameQVImportListView*)> handler) {
  FrameListView->OnEndImport = std::move(handler);
}

std::string TFrameQVImport::Delimiter() const {
  return ImportDelimiterOfChoice(DelimiterItemIndex(Params), Params.EditDelimiter->text().toStdString());
}

std::string TFrameQVImport::Qualifier() const {
  return ImportQualifierOfChoice(Params.ComboBoxTextQualifier->ItemIndex());
}

void TFrameQVImport::LoadFile() {
  Lines.clear();
  TStringList lines;
  // No chosen worksheet gives an index of -1, which is raised to 0, the first sheet.
  LoadImportLines(EditFileName->text().toStdString(), std::max(0, ComboBoxWorksheet->ItemIndex()), lines);
  for (int i = 0; i < lines.Count(); ++i) Lines.push_back(lines[i]);
}

void TFrameQVImport::GoToPage(int index) {
  ShowPage(index);
  // Tested by page and not by index, since inserted pages can shift the records page.
  if (PageControl->ActivePage() == TabSheetRecords) {
    // The fields are asked for on each visit, so they can depend on choices made on earlier pages.
    // They must be in place before RefreshRecords, which rebuilds the column menu from them.
    GetFieldList().ClearFields();
    if (OnGetFields) OnGetFields(this, GetFieldList());
    RefreshRecords();
  }
}

void TFrameQVImport::ValidatePage(TTabSheet* page, bool& proceed) {
  if (page == TabSheetGeneral) {
    const std::string fileName = EditFileName->text().toStdString();
    // The exception leaves ActionNextExecute before it moves on, so the wizard stays on this page.
    if (fileName.empty() || !FileExists(fileName)) throw EQuarnelError(TranslatedText(SErrorFileDoesNotExist));
    // Loaded before OnFileLoaded, so the owner can look at Lines and refuse the file.
    LoadFile();
    if (OnFileLoaded) OnFileLoaded(this, proceed);
  } else if (page == TabSheetRecords) {
    FrameListView->ValidateMapping();
  } else if (OnValidatePage) {
    OnValidatePage(this, page, proceed);
  }
}

void TFrameQVImport::ActionNextExecute() {
  bool proceed = true;
  ValidatePage(PageControl->ActivePage(), proceed);
  if (!proceed) return;
  const int index = PageControl->ActivePageIndex();
  // Import starts from whichever page is last, which may be one the owner inserted. With three
  // pages, indexes 0 and 1 move on and index 2 imports.
  if (index < PageControl->PageCount() - 1) {
    GoToPage(index + 1);
    return;
  }
  if (OnConfirmImport) OnConfirmImport(this, proceed);
  if (!proceed) return;
  // A false result leaves the wizard open with FResult unchanged, so the user can correct the
  // mapping and press Finish again.
  if (FrameListView->Import()) {
    FResult = 1;
    if (OnClose) OnClose(this);
  }
}

void TFrameQVImport::ActionHelpExecute() { ShowHelpTopic(FrameQVImportHelpContext); }

void TFrameQVImport::ButtonCancelClick() {
  FResult = 2;
  if (OnClose) OnClose(this);
}

void TFrameQVImport::RefreshRecords() {
  if (FResetting) return;
  // The user counts rows from 1 and the model from 0, so a start row of 1 becomes index 0.
  FrameListView->SetRecords(Lines, Params.EditStartImport->value() - 1, Delimiter(), Qualifier());
}

void TFrameQVImport::EditStartImportChange() {
  if (FResetting) return;
  const int lineCount = static_cast<int>(FrameListView->Model().Lines().size());
  // The upper bound is the line count itself, not the last index: with 10 lines, a start row of 15
  // becomes 10, which is past the last line.
  FrameListView->SetStartIndex(std::clamp(Params.EditStartImport->value() - 1, 0, lineCount));
}
