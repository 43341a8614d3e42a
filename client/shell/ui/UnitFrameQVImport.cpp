#include "client/shell/ui/UnitFrameQVImport.h"

#include <algorithm>

#include <QButtonGroup>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/shell/UnitImportFiles.h"
#include "client/shell/ui/UnitFrameQVImportListView.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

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

TFrameQVImport::TFrameQVImport(QWidget* parent) : TQuarnelFrame(parent) {
  SetName("FrameQVImport");
  auto* layout = new QVBoxLayout(this);
  PageControl = new TPageControl(this, "PageControl");
  layout->addWidget(PageControl, 1);

  TabSheetGeneral = new TTabSheet(PageControl, "TabSheetGeneral");
  auto* general = new QVBoxLayout(TabSheetGeneral);
  AddImportPageHeader(TabSheetGeneral, general, "PanelHeaderGeneral", "Specify the File to Import and Other Options",
                      "This tool can import from an Excel file or delimited text file.  Select the file to import "
                      "and the other available options.");
  const TImportFileSection file = AddImportFileSection(TabSheetGeneral, general);
  EditFileName = file.EditFileName;
  ButtonBrowse = file.ButtonBrowse;
  ComboBoxWorksheet = file.ComboBoxWorksheet;
  PanelOptions = new TPanel(TabSheetGeneral, "PanelOptions");
  general->addWidget(PanelOptions, 1);

  TabSheetRecords = new TTabSheet(PageControl, "TabSheetRecords");
  auto* records = new QVBoxLayout(TabSheetRecords);
  AddImportPageHeader(TabSheetRecords, records, "PanelHeaderRecords", "Specify the Parameters for the Importation",
                      "Specify the delimiter and other parameters.  Select each column's fields by clicking on each "
                      "column header.  The required fields are marked with an asterisk.");
  Params = AddImportParamsSection(TabSheetRecords, records);
  FrameListView = CreateFrame<TFrameQVImportListView>(TabSheetRecords);
  FrameListView->SetName("FrameListView");
  records->addWidget(FrameListView, 1);

  for (TTabSheet* sheet : {TabSheetGeneral, TabSheetRecords}) sheet->SetTabVisible(false);

  const TWizardButtonRow row =
      CreateWizardButtonRow(this, layout, FrameQVImportHelpContext,
                            {[this] { ActionBackExecute(); }, [] {}, [this] { ActionNextExecute(); }, [] {},
                             [this] { ActionHelpExecute(); }});
  ActionList = row.ActionList;
  ActionBack = row.ActionBack;
  ActionNext = row.ActionNext;
  ActionHelp = row.ActionHelp;
  ButtonBack = row.ButtonBack;
  ButtonNext = row.ButtonNext;
  ButtonCancel = row.ButtonCancel;
  ButtonHelp = row.ButtonHelp;
  ButtonCancel->OnClick = [this](TButton*) { ButtonCancelClick(); };

  ConnectImportPages(this, file, Params,
                     {[this] { EditFileNameChange(); }, [this] { RefreshRecords(); }, [this] { EditStartImportChange(); }});
  Reset();
}

void TFrameQVImport::Reset() {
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
  UpdateButtons();
  return page;
}

void TFrameQVImport::RemovePage(TTabSheet* page) {
  if (!page || page->PageControl() != PageControl) return;
  int active = PageControl->ActivePageIndex();
  const int removed = page->PageIndex();
  if (removed <= active && active > 0) --active;
  page->SetPageControl(nullptr);
  PageControl->SetActivePageIndex(active);
  UpdateButtons();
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

void TFrameQVImport::EditFileNameChange() {
  ApplyImportFileChoice(EditFileName->text().toStdString(), ComboBoxWorksheet, ActionNext,
                        TranslatedText(SErrorInvalidExcelFile));
}

void TFrameQVImport::LoadFile() {
  Lines.clear();
  TStringList lines;
  LoadImportLines(EditFileName->text().toStdString(), std::max(0, ComboBoxWorksheet->ItemIndex()), lines);
  for (int i = 0; i < lines.Count(); ++i) Lines.push_back(lines[i]);
}

void TFrameQVImport::UpdateButtons() {
  const int index = PageControl->ActivePageIndex();
  const bool last = index == PageControl->PageCount() - 1;
  ActionNext->SetCaption(TranslatedText(last ? SCaptionFinish : SCaptionNext));
  ActionBack->SetEnabled(index > 0);
}

void TFrameQVImport::GoToPage(int index) {
  PageControl->SetActivePageIndex(index);
  UpdateButtons();
  if (index == 0) {
    EditFileNameChange();
  } else {
    ActionNext->SetEnabled(true);
  }
  if (PageControl->ActivePage() == TabSheetRecords) {
    GetFieldList().ClearFields();
    if (OnGetFields) OnGetFields(this, GetFieldList());
    RefreshRecords();
  }
}

void TFrameQVImport::ValidatePage(TTabSheet* page, bool& proceed) {
  if (page == TabSheetGeneral) {
    const std::string fileName = EditFileName->text().toStdString();
    if (fileName.empty() || !FileExists(fileName)) throw EQuarnelError(TranslatedText(SErrorFileDoesNotExist));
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
  if (index < PageControl->PageCount() - 1) {
    GoToPage(index + 1);
    return;
  }
  if (FrameListView->Import()) {
    FResult = 1;
    if (OnClose) OnClose(this);
  }
}

void TFrameQVImport::ActionBackExecute() {
  const int index = PageControl->ActivePageIndex();
  if (index > 0) GoToPage(index - 1);
}

void TFrameQVImport::ActionHelpExecute() { ShowHelpTopic(FrameQVImportHelpContext); }

void TFrameQVImport::ButtonCancelClick() {
  FResult = 2;
  if (OnClose) OnClose(this);
}

void TFrameQVImport::RefreshRecords() {
  if (FResetting) return;
  FrameListView->SetRecords(Lines, Params.EditStartImport->value() - 1, Delimiter(), Qualifier());
}

void TFrameQVImport::EditStartImportChange() {
  if (FResetting) return;
  const int lineCount = static_cast<int>(FrameListView->Model().Lines().size());
  FrameListView->SetStartIndex(std::clamp(Params.EditStartImport->value() - 1, 0, lineCount));
}
