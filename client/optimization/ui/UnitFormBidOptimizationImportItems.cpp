/*
 * Runs two modal import dialogs around a shared import frame, one for items with or without their
 * groups and one for groups alone. Execute calls Prepare, which drops the last result, gives the
 * frame its target fields and initializes it, and then shows the window. The frame's finish
 * callback leads to Finish, which loads the frame's XML, has the rows checked and stores the text
 * that GetXml returns. The window closes with mrOk when Finish returns true; a refusal or an
 * EQuarnelError leaves it open for another try.
 */
#include "client/optimization/ui/UnitFormBidOptimizationImportItems.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/optimization/UnitBidOptimizationImports.h"
#include "client/shell/ui/UnitFrameImport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Handed to CheckImportedRows as its way to ask the user; any answer but OK counts as a no.
bool ConfirmInvalidRows(const std::string& prompt) {
  return MessageDlg(prompt, TMsgDlgType::mtConfirmation, TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) == mrOk;
}

// The callbacks keep the bare form pointer, so the form must outlive them. An EQuarnelError from
// finish is shown and leaves done false, so the window stays open; other exceptions pass on to
// whoever called OnFinish.
void HookFinish(TQuarnelForm* form, TFrameImport* frame, const std::function<bool()>& finish) {
  frame->OnFinish = [form, finish](TFrameImport*) {
    bool done = false;
    try {
      done = finish();
    } catch (const EQuarnelError& error) {
      MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    }
    if (done) form->SetModalResult(mrOk);
  };
  frame->OnCancel = [form](TFrameImport*) { form->SetModalResult(mrCancel); };
}

// Clearing first keeps a second Prepare or a mode switch from piling new fields on the old ones.
// The mapping is reset last, once the frame has its new fields.
void AddFields(TFrameImport* frame, const std::vector<TFrameImportField>& fields) {
  frame->ClearFields();
  for (const TFrameImportField& field : fields)
    frame->AddField(field.Caption, field.AttributeName, field.MaxLength, field.Required, field.Numeric, field.DefaultValue);
  frame->ResetColumnMapping();
}

}  // namespace

TFormBidOptimizationImportItems::TFormBidOptimizationImportItems(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormBidOptimizationImportItems");
  SetCaption("Import Items");
  SetPosition(TPosition::poScreenCenter);
  resize(720, 560);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FrameImport = CreateFrame<TFrameImport>(this);
  layout->addWidget(FrameImport);
  if (auto* text = FrameImport->findChild<QLabel*>("PanelHeaderFileText"))
    text->setText("This tool can import items, and optionally item groups with their quantities, from an Excel file or "
                  "delimited text file.  Select the file to import and the other available options.");
  PanelAdditionalOptions = new QGroupBox("Additional Options", FrameImport->TabSheetFile);
  PanelAdditionalOptions->setObjectName("PanelAdditionalOptions");
  auto* options = new QVBoxLayout(PanelAdditionalOptions);
  RadioButtonImportItems = new QRadioButton("Import items only", PanelAdditionalOptions);
  RadioButtonImportItems->setObjectName("RadioButtonImportItems");
  RadioButtonImportItems->setChecked(true);
  RadioButtonImportItemGroups =
      new QRadioButton("Import item groups and items as specified in the spreadsheet", PanelAdditionalOptions);
  RadioButtonImportItemGroups->setObjectName("RadioButtonImportItemGroups");
  options->addWidget(RadioButtonImportItems);
  options->addWidget(RadioButtonImportItemGroups);
  // Index count() - 1 puts the box before the layout's last entry: with three entries it goes in
  // at index 2 and the old last one moves to 3.
  if (auto* fileLayout = qobject_cast<QVBoxLayout*>(FrameImport->TabSheetFile->layout()))
    fileLayout->insertWidget(fileLayout->count() - 1, PanelAdditionalOptions);
  HookFinish(this, FrameImport, [this] { return Finish(); });
  // The radio buttons have no handler of their own; a changed choice takes effect at the next page
  // change.
  FrameImport->OnPageChange = [this](TFrameImport*) { DefineFields(false); };
}

void TFormBidOptimizationImportItems::DefineFields(bool force) {
  const bool groups = RadioButtonImportItemGroups->isChecked();
  // Fields are rebuilt just when needed, because AddFields discards the column mapping. With
  // FGroupMode false and the groups button checked they are replaced; turning further pages with
  // the same choice keeps the user's mapping.
  if (force || !FDefined || groups != FGroupMode) {
    FGroupMode = groups;
    FDefined = true;
    AddFields(FrameImport, ImportItemFields(groups));
  }
  PanelAdditionalOptions->setVisible(FrameImport->PageControl->ActivePage() == FrameImport->TabSheetFile);
}

void TFormBidOptimizationImportItems::Prepare() {
  // Without this, a cancelled second run would still return the first run's XML.
  FResult.clear();
  DefineFields(true);
  FrameImport->Initialize(ImportItemsResultXml, "op:item");
}

bool TFormBidOptimizationImportItems::Execute() {
  Prepare();
  return ShowModal() == mrOk;
}

bool TFormBidOptimizationImportItems::Finish() {
  const std::string xml = FrameImport->GetResultXml();
  const TXMLNode rows = xml.empty() ? TXMLNode() : LoadXML(xml);
  // Uses FGroupMode, the mode the frame's fields were last built for, so the check and the built
  // XML fit the columns that were mapped.
  if (!CheckImportedRows(rows, FGroupMode ? TImportRowsKind::irItemsWithGroups : TImportRowsKind::irItems,
                         ConfirmInvalidRows))
    return false;
  FResult = BuildItemImportXml(rows, FGroupMode);
  return true;
}

TFormBidOptimizationImportItemGroups::TFormBidOptimizationImportItemGroups(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormBidOptimizationImportItemGroups");
  SetCaption("Import Item Groups");
  SetPosition(TPosition::poScreenCenter);
  resize(720, 520);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FrameImport = CreateFrame<TFrameImport>(this);
  layout->addWidget(FrameImport);
  if (auto* text = FrameImport->findChild<QLabel*>("PanelHeaderFileText"))
    text->setText("This tool can import item groups from an Excel file or delimited text file.  Select the file to "
                  "import.");
  if (auto* text = FrameImport->findChild<QLabel*>("PanelHeaderParamsText"))
    text->setText("Specify the delimiter and other parameters.  Select each column's fields by clicking on each column "
                  "header.  The Item Group Name field is required.");
  HookFinish(this, FrameImport, [this] { return Finish(); });
}

void TFormBidOptimizationImportItemGroups::Prepare() {
  FResult.clear();
  AddFields(FrameImport, ImportItemGroupFields());
  FrameImport->Initialize(ImportItemGroupsResultXml, "op:itemgroup");
}

bool TFormBidOptimizationImportItemGroups::Execute() {
  Prepare();
  return ShowModal() == mrOk;
}

bool TFormBidOptimizationImportItemGroups::Finish() {
  const std::string xml = FrameImport->GetResultXml();
  const TXMLNode rows = xml.empty() ? TXMLNode() : LoadXML(xml);
  if (!CheckImportedRows(rows, TImportRowsKind::irItemGroups, ConfirmInvalidRows)) return false;
  // Here the checked rows themselves are the result, with no building step as in the items dialog.
  FResult = rows.Xml();
  return true;
}
