/*
 * Runs a three-page modal wizard that edits a profile type. Start loads the type's XML into
 * FWizard and fills the controls, the schema frame and the trigger frame from it. The Next button
 * then validates and moves forward, and on the last page it sends the schema to the service and
 * closes the form with mrOk. The existing types must be set before Start, which passes them to
 * FWizard, and GetTypeXml belongs after a finished run, because finishing can change the schema id
 * it writes. FModified records edits to the first page only; the two frames track their own.
 */
#include "client/suppliers/ui/UnitFormContractTypeWizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/schemas/ui/UnitFrameSchemas.h"
#include "client/shell/ui/UnitSMFormUtilities.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "client/suppliers/ui/UnitFrameQVCompanyPropertiesTriggers.h"
#include "client/suppliers/ui/UnitSupplierDialogParts.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

std::string TypeWizardText(const char* literal) { return Translate(ProfileTypeWizardTextNamespace, literal); }

// Indexed by page number. An added page without an entry here still compiles and gets 0 as its
// help context.
constexpr int HelpContexts[TFormContractTypeWizard::PageCount] = {4652, 4652, 10471};

// Looks the connection up on each call, so a missing one surfaces as an exception when a request
// is made, not when the form is constructed.
TQuarnelServer& WizardServer() {
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to the service.");
  return *GQuarnelServer;
}

}  // namespace

// The order of the addWidget calls on PageControl fixes the page numbers 0, 1 and 2. Page(),
// HelpContexts and the last-page tests on PageCount rely on it.
TFormContractTypeWizard::TFormContractTypeWizard(QWidget* owner, TFrameBrowserFactory browserFactory)
    : TQuarnelForm(owner) {
  SetName("FormContractTypeWizard");
  SetPosition(TPosition::poScreenCenter);
  setMinimumSize(600, 500);
  resize(860, 620);

  auto* layout = new QVBoxLayout(this);
  PageControl = new QStackedWidget(this);
  PageControl->setObjectName("PageControl");
  layout->addWidget(PageControl, 1);

  // Page 0: the type's name, description and flags.
  auto* page0 = new QWidget(PageControl);
  page0->setObjectName("TabSheetType");
  auto* page0Layout = new QVBoxLayout(page0);
  const std::string title = TypeWizardText(SProfileTypeTitleCaption), description = TypeWizardText(SProfileTypeDescriptionCaption);
  page0Layout->addWidget(CreateSupplierPageHeader(page0, title.c_str(), description.c_str()));
  auto* section = new QGroupBox(Q(TypeWizardText(SProfileTypeInformationCaption)), page0);
  auto* form = new QFormLayout(section);
  EditName = new QLineEdit(section);
  EditName->setObjectName("EditName");
  // QLineEdit also applies the limit to text set from code, so PageFields returns at most 255
  // characters, even for a longer loaded name.
  EditName->setMaxLength(255);
  MemoDescription = new QPlainTextEdit(section);
  MemoDescription->setObjectName("MemoDescription");
  MemoDescription->setTabChangesFocus(true);
  MemoDescription->setMaximumHeight(140);
  ComboBoxIdentifiers = new QComboBox(section);
  ComboBoxIdentifiers->setObjectName("ComboBoxIdentifiers");
  // The order matters: Start and PageFields treat index 0 as automatic numbering and index 1 as
  // naming by hand.
  ComboBoxIdentifiers->addItems({"AutoNumber", "Name"});
  CheckBoxRequired = new QCheckBox("Required", section);
  CheckBoxRequired->setObjectName("CheckBoxRequired");
  CheckBoxRequired->setToolTip("Users cannot access projects without submitting");
  CheckBoxLock = new QCheckBox("Lock profile upon submission ", section);
  CheckBoxLock->setObjectName("CheckBoxLock");
  form->addRow("&Name*:", EditName);
  form->addRow("&Description:", MemoDescription);
  form->addRow("Identifiers:", ComboBoxIdentifiers);
  form->addRow("", CheckBoxRequired);
  form->addRow("", CheckBoxLock);
  page0Layout->addWidget(section);
  page0Layout->addStretch(1);
  PageControl->addWidget(page0);

  // Page 1: the schema's pages and fields.
  FrameSchemas = new TFrameSchemas(PageControl, browserFactory);
  PageControl->addWidget(FrameSchemas);

  // Page 2: the profile-level triggers.
  auto* page2 = new QWidget(PageControl);
  page2->setObjectName("TabSheetTriggers");
  auto* page2Layout = new QVBoxLayout(page2);
  page2Layout->addWidget(CreateSupplierPageHeader(page2, SProfileTypeTriggersTitle, SProfileTypeTriggersDescription));
  FrameTriggers = new TFrameQVCompanyPropertiesTriggers(page2);
  FrameTriggers->BrowserFactory = browserFactory;
  page2Layout->addWidget(FrameTriggers, 1);
  PageControl->addWidget(page2);

  // These handlers use ActionBack and ActionFinish, which are assigned only after
  // CreateWizardButtonRow returns, so none of them may run before that.
  TWizardButtonHandlers handlers;
  handlers.BackExecute = [this] { SafeCall(this, [this] { ActionBackExecute(); }); };
  handlers.BackUpdate = [this] { ActionBack->SetEnabled(Page() >= 1); };
  handlers.NextExecute = [this] { SafeCall(this, [this] { ActionFinishExecute(); }); };
  handlers.NextUpdate = [this] { UpdateButtons(); };
  handlers.HelpExecute = [this] { ActionHelpExecute(); };
  const TWizardButtonRow row = CreateWizardButtonRow(this, layout, HelpContexts[0], handlers);
  ActionList = row.ActionList;
  ActionBack = row.ActionBack;
  // One action serves as both Next and Finish: UpdateButtons switches its caption, and
  // ActionFinishExecute decides by the current page.
  ActionFinish = row.ActionNext;
  ActionFinish->setObjectName("ActionFinish");
  ActionHelp = row.ActionHelp;
  ButtonBack = row.ButtonBack;
  ButtonFinish = row.ButtonNext;
  ButtonFinish->setObjectName("ButtonFinish");
  ButtonCancel = row.ButtonCancel;
  ButtonHelp = row.ButtonHelp;

  // Connected only after ActionList is set, since the lambda uses it. FFilling separates the
  // user's edits from values written by Start.
  const auto changed = [this] {
    if (!FFilling) FModified = true;
    ActionList->UpdateActions();
  };
  connect(EditName, &QLineEdit::textChanged, this, changed);
  connect(MemoDescription, &QPlainTextEdit::textChanged, this, changed);
  connect(ComboBoxIdentifiers, &QComboBox::currentIndexChanged, this, changed);
  connect(CheckBoxRequired, &QCheckBox::toggled, this, changed);
  connect(CheckBoxLock, &QCheckBox::toggled, this, changed);
}

TFormContractTypeWizard::~TFormContractTypeWizard() = default;

int TFormContractTypeWizard::Page() const { return PageControl->currentIndex(); }

void TFormContractTypeWizard::Start(const std::string& typeXml) {
  FWizard.Load(typeXml, FExistingTypes);
  GoToPage(0);
  FModified = false;
  // The setters below emit the same signals as typing does; the flag keeps them from counting as
  // edits.
  FFilling = true;
  const TProfileTypeFields fields = FWizard.Fields();
  EditName->setText(Q(fields.Name));
  MemoDescription->setPlainText(Q(fields.Description));
  CheckBoxLock->setChecked(fields.LockUponSubmission);
  ComboBoxIdentifiers->setCurrentIndex(fields.AutoNumber ? 0 : 1);
  CheckBoxRequired->setChecked(fields.Required);
  FFilling = false;
  FrameSchemas->Load();
  GoToPage(0);
  // Comes before Initialize, which is handed the company and definitions held by FWizard. Data
  // objects it asks for are requested from the service through the callback.
  FWizard.SetupTriggers([](TQVDataObject& object) { RequestDataObject(WizardServer(), object); });
  // Set before Initialize, so FWizard can adjust each new trigger, passed by reference, from the
  // start.
  FrameTriggers->OnTriggerCreated = [this](TFrameQVCompanyPropertiesTriggers*, TQVCompanyTrigger& trigger) {
    FWizard.TriggerCreated(trigger);
  };
  FrameTriggers->Initialize(FWizard.Company(), &FWizard.Definitions(), false);
  FModified = false;
  UpdateButtons();
}

// The placement is saved after Cancel as well as Finish, but not if Start throws, as the form is
// then never shown.
bool TFormContractTypeWizard::Execute(const std::string& typeXml) {
  SaveRestoreFormPlacement(this, "r");
  Start(typeXml);
  const bool finished = ShowModal() == mrOk;
  SaveRestoreFormPlacement(this, "w");
  return finished;
}

void TFormContractTypeWizard::FormShow() { EditName->setFocus(); }

// Reads the controls directly, which works from any page because hidden pages keep their values.
// It mirrors the filling in Start, so a new field needs a line in both.
TProfileTypeFields TFormContractTypeWizard::PageFields() const {
  TProfileTypeFields fields;
  fields.Name = EditName->text().toStdString();
  fields.Description = MemoDescription->toPlainText().toStdString();
  fields.LockUponSubmission = CheckBoxLock->isChecked();
  fields.AutoNumber = ComboBoxIdentifiers->currentIndex() == 0;
  fields.Required = CheckBoxRequired->isChecked();
  return fields;
}

// The page must lie between 0 and PageCount - 1, as it indexes HelpContexts unchecked. The Back
// and Next handlers stay within that range.
void TFormContractTypeWizard::GoToPage(int page) {
  PageControl->setCurrentIndex(page);
  FrameTriggers->SetActive(page == PageCount - 1);
  // The trigger view is drawn once its page shows.
  if (page == PageCount - 1 && !FFilling) FrameTriggers->RefreshView();
  ActionHelp->SetHelpContext(HelpContexts[page]);
  SetCaption(TProfileTypeWizard::Caption(page, PageCount));
  UpdateButtons();
}

void TFormContractTypeWizard::UpdateButtons() {
  const bool last = Page() == PageCount - 1;
  ActionBack->SetEnabled(Page() >= 1);
  ActionFinish->SetCaption(TypeWizardText(last ? SProfileTypeCaptionFinish : SProfileTypeCaptionNext));
  // On pages 0 and 1 the button is always enabled and FinishEnabled is not called. On page 2 it
  // depends on whether the schema has fields and whether the first page, the schema or the
  // triggers changed.
  ActionFinish->SetEnabled(
      !last || TProfileTypeWizard::FinishEnabled(FrameSchemas->HasFields(),
                                                 FModified || FrameSchemas->Modified() || FrameTriggers->Modified()));
}

void TFormContractTypeWizard::ActionFinishExecute() {
  try {
    // A name error can be raised from a later page, so the user is taken back to the name field
    // before the exception goes on to SafeCall. Other exceptions leave the page as it is.
    FWizard.Validate(Page(), EditName->text().toStdString());
  } catch (const EProfileTypeNameError&) {
    GoToPage(0);
    EditName->setFocus();
    throw;
  }
  if (Page() == PageCount - 1) {
    // Must precede SetModalResult: if sending throws, the wizard stays open with the user's input
    // intact.
    SaveSchema();
    SetModalResult(mrOk);
    return;
  }
  GoToPage(Page() + 1);
}

void TFormContractTypeWizard::ActionBackExecute() {
  if (Page() > 0) GoToPage(Page() - 1);
}

void TFormContractTypeWizard::ActionHelpExecute() { ShowContextHelp(HelpContexts[Page()]); }

void TFormContractTypeWizard::SaveSchema() {
  const std::string schemaXml = FrameSchemas->GetSchemaXml();
  // With no schema XML nothing is sent, and the frame keeps its ids.
  if (schemaXml.empty()) return;
  const std::string fragment = TProfileTypeWizard::SchemaToSend(schemaXml, FrameSchemas->SchemaID(),
                                                                FrameSchemas->SubdomainID(), PageFields(), FModified);
  const TXMLNode answer = WizardServer().SendUpdateForItem(fragment);
  if (!answer) return;
  // Stores ids given by the service back in the frame, where GetTypeXml picks up the schema id. An
  // id absent from the answer stays unchanged.
  if (answer.HasAttribute("schemaid")) FrameSchemas->SetSchemaID(answer.GetAttribute("schemaid"));
  if (answer.HasAttribute("subdomainid")) FrameSchemas->SetSubdomainID(answer.GetAttribute("subdomainid"));
}

// Builds the type from the current controls. Expired triggers only cause a message; the XML is
// returned either way.
std::string TFormContractTypeWizard::GetTypeXml() {
  bool expired = false;
  const std::string xml = FWizard.TypeXml(PageFields(), FrameSchemas->SchemaID(), expired);
  if (expired) MessageDlg(TypeWizardText(SProfileTypeWarningExpiredTriggers), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
  return xml;
}
