/*
 * Edits a contract on a row of tab pages driven by a tree and by Back, Next and Finish. Prepare
 * copies the contract, and the tabs load from and save to that shared copy, so the source stays
 * untouched while the user edits. Leaving a page saves it, and moving forward also validates it;
 * the fields page is reloaded when General is left, because it depends on the contract type.
 * Finish saves and validates every page before the dialog closes with OK. The collections and the
 * source contract are held as plain pointers and must outlive the dialog.
 */
#include "client/contracts/ui/UnitFormQVContractPropertiesWizard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <exception>

#include "client/contracts/UnitContractPropertiesRules.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/contracts/ui/UnitContractDocumentsEntryPoints.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesAttachments.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesAttendees.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesGeneral.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesLocked.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesNotes.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesTriggers.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/shell/ui/UnitFramePageControlTreeView.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"

namespace {

constexpr const char* NsWizard = "TFormQVContractPropertiesWizard";

// Help contexts of the tab sheets, in page order.
constexpr int PageHelpContexts[ContractPropertiesPageCount] = {3021, 3023, 3022, 3015, 3030, 3024, 3025};

// The Document tab of a program without the contract document windows: it says so and keeps
// nothing.
class TContractDocumentsUnavailableTab : public QLabel, public IContractPropertiesTab {
public:
  TContractDocumentsUnavailableTab() : QLabel(QString::fromStdString(::Translate(NsWizard, SErrorNoDocumentRevisionClass))) {
    setObjectName("LabelDocumentsUnavailable");
    setAlignment(Qt::AlignCenter);
  }
  void LoadContract(const TContractPropertiesTabLoad&) override {}
  void SaveToContract() override {}
  // With nothing to edit here, the page must not keep Next or Finish from going on.
  bool ValidateTab(bool) override { return true; }
  QWidget* TabWidget() override { return this; }
};

// Falling back to a label keeps the Document page in place, so the indexes and help contexts of
// the pages after it do not shift.
IContractPropertiesTab* CreateDocumentsTab() {
  const TContractDocumentsEntryPoints& entry = GetContractDocumentsEntryPoints();
  if (entry.CreateDocumentsTab) return entry.CreateDocumentsTab();
  return new TContractDocumentsUnavailableTab;
}

}  // namespace

// ---- Triggers under the tab protocol -----------------------------------------------------------

TFrameQVContractPropertiesTriggersTab::TFrameQVContractPropertiesTriggersTab(QWidget* parent, TFrameBrowserFactory browserFactory)
    : TQuarnelFrame(parent) {
  setObjectName("FrameQVContractPropertiesTriggersTab");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FrameLocked = new TFrameQVContractPropertiesLocked(this);
  layout->addWidget(FrameLocked);
  FrameTriggers = new TFrameQVContractPropertiesTriggers(this);
  FrameTriggers->BrowserFactory = std::move(browserFactory);
  layout->addWidget(FrameTriggers, 1);
  // A change in the lock bar first reaches the triggers frame and is then passed on to the dialog,
  // which records it in FLocked for later loads of the other tabs.
  FrameLocked->OnLockChanged = [this](TFrameQVContractPropertiesLocked*, bool locked) {
    FrameTriggers->SetLocked(locked);
    if (OnLockChanged) OnLockChanged(this, locked);
  };
}

// The lock state goes to both the bar and the triggers frame directly, so the two agree after a
// load even if the bar reports no change.
void TFrameQVContractPropertiesTriggersTab::LoadContract(const TContractPropertiesTabLoad& load) {
  FrameLocked->SetLocked(load.Locked);
  FrameTriggers->Load(*load.Contract, load.FieldDefinitions, load.Locked, load.IsActivePage, load.ContractTypes);
  FrameLocked->Bind(*load.Contract, ContractAreaTriggers);
}

void TFrameQVContractPropertiesTriggersTab::SaveToContract() { FrameTriggers->Save(); }

bool TFrameQVContractPropertiesTriggersTab::ValidateTab(bool raiseErrors) { return FrameTriggers->Validate(raiseErrors); }

// ---- The dialog --------------------------------------------------------------------------------

TFormQVContractPropertiesWizard::TFormQVContractPropertiesWizard(QWidget* owner, TFrameBrowserFactory browserFactory)
    : TQuarnelForm(owner), FBrowserFactory(std::move(browserFactory)) {
  SetName("FormQVContractPropertiesWizard");
  SetCaption(::Translate(NsWizard, SCaptionContractProperties));
  SetPosition(TPosition::poScreenCenter);
  resize(1000, 680);
  auto* layout = new QVBoxLayout(this);
  auto* body = new QHBoxLayout();
  layout->addLayout(body, 1);
  FrameTreeView = new TFramePageControlTreeView(this);
  FrameTreeView->setObjectName("FrameTreeView");
  FrameTreeView->setFixedWidth(200);
  body->addWidget(FrameTreeView);
  PageControl = new TPageControl(this, "PageControl");
  body->addWidget(PageControl, 1);

  // The AddTab calls must follow the order of the cpp constants: FTabs and FSheets are filled by
  // constant but are also read with the page control's own page index. The frames start without a
  // parent because AddTab moves each into its sheet.
  FrameGeneral = new TFrameQVContractPropertiesGeneral(nullptr);
  AddTab(cppGeneral, "TabSheetGeneral", "General Information *", FrameGeneral);
  FrameAttendees = new TFrameQVContractPropertiesAttendees(nullptr);
  AddTab(cppAttendees, "TabSheetAttendees", "Parties and Attendees *", FrameAttendees);
  FrameFields = new TFrameQVContractPropertiesFields(nullptr);
  AddTab(cppFields, "TabSheetFields", "Contract Fields *", FrameFields);
  FrameTriggers = new TFrameQVContractPropertiesTriggersTab(nullptr, FBrowserFactory);
  AddTab(cppTriggers, "TabSheetTriggers", "Triggers", FrameTriggers);
  FrameDocuments = CreateDocumentsTab();
  AddTab(cppDocuments, "TabSheetDocuments", "Document", FrameDocuments);
  auto* attachments = new TFrameQVContractPropertiesAttachments(nullptr);
  attachments->BrowserFactory = FBrowserFactory;
  FrameAttachments = attachments;
  AddTab(cppAttachments, "TabSheetAttachments", "Attachments", FrameAttachments);
  FrameNotes = new TFrameQVContractPropertiesNotes(nullptr, FBrowserFactory);
  AddTab(cppNotes, "TabSheetNotes", "Notes", FrameNotes);
  FrameGeneral->OnContractTypeChanged = [this](TFrameQVContractPropertiesGeneral*, TQVContractType* type) {
    ContractTypeChanged(type);
  };

  ActionList = new TActionList(this, "ActionList");
  ActionBack = ActionList->AddAction("ActionBack", ::Translate(NsWizard, "< Back"),
                                     [this](TAction*) { SafeCall(this, [this] { ActionBackExecute(); }); });
  ActionNext = ActionList->AddAction("ActionNext", ::Translate(NsWizard, "Next >"),
                                     [this](TAction*) { SafeCall(this, [this] { ActionNextExecute(); }); });
  ActionFinish = ActionList->AddAction("ActionFinish", ::Translate(NsWizard, "Finish"),
                                       [this](TAction*) { SafeCall(this, [this] { ActionFinishExecute(); }); });
  ActionCancel = ActionList->AddAction("ActionCancel", ::Translate(NsWizard, "Cancel"), [this](TAction*) { SetModalResult(mrCancel); });
  ActionHelp = ActionList->AddAction("ActionHelp", ::Translate(NsWizard, "Help"),
                                     [this](TAction*) { SafeCall(this, [this] { ActionHelpExecute(); }); });
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  for (TAction* action : {ActionBack, ActionNext, ActionFinish, ActionCancel, ActionHelp}) {
    // Drops the six letters of "Action", so ActionBack gives the button name ButtonBack. An action
    // added to this list needs the same prefix.
    auto* button = new TButton(this, "Button" + action->Name().substr(6), action->Caption());
    BindButton(button, action);
    button->setEnabled(action->isEnabled());
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);

  // During Prepare some tabs have no contract yet, so pages are reported incomplete without asking
  // them. Afterwards only the pages from General to Triggers show a real state; Document,
  // Attachments and Notes show the default one.
  FrameTreeView->OnGetPageState = [this](TTabSheet* sheet) {
    const int index = PageControl->IndexOfPage(sheet);
    if (FLoading) return TFramePageControlTreeView::psIncomplete;
    if (index < cppGeneral || index > cppTriggers) return TFramePageControlTreeView::psDefault;
    return PageComplete(index) ? TFramePageControlTreeView::psComplete : TFramePageControlTreeView::psIncomplete;
  };
  FrameTreeView->OnIsPageRequired = [this](TTabSheet* sheet) { return PageRequired(PageControl->IndexOfPage(sheet)); };
  // The tree's own handler is wrapped, not replaced. FTreeTarget is set around it so that a page
  // change started from inside it can tell PageChanging which page the user is heading for;
  // outside a tree click it is null.
  auto original = FrameTreeView->TreeView->OnChanging;
  FrameTreeView->TreeView->OnChanging = [this, original](TTreeView* sender, TTreeNode* node, bool& allowChange) {
    FTreeTarget = node;
    if (original) original(sender, node, allowChange);
    FTreeTarget = nullptr;
  };
  PageControl->OnChanging = [this](QObject*, bool& allowChange) { PageChanging(allowChange); };
  PageControl->OnChange = [this](QObject*) { SafeCall(this, [this] { PageChanged(); }); };
}

// The handlers are detached first, because deleting the sheets can change the active page and
// would otherwise call back into a dialog that is being destroyed.
TFormQVContractPropertiesWizard::~TFormQVContractPropertiesWizard() {
  PageControl->OnChanging = nullptr;
  PageControl->OnChange = nullptr;
  FrameTreeView->OnGetPageState = nullptr;
  FrameTreeView->OnIsPageRequired = nullptr;
  // The tabs point into the working copy: they go before it.
  for (TTabSheet*& sheet : FSheets) {
    delete sheet;
    sheet = nullptr;
  }
}

// The sheet's own tab is hidden since the tree takes over its role. A lock change in any tab only
// updates FLocked, while a prepared contract also reloads the fields page, which may now have
// different content to show.
void TFormQVContractPropertiesWizard::AddTab(int index, const char* sheetName, const char* caption, IContractPropertiesTab* tab) {
  auto* sheet = new TTabSheet(PageControl, sheetName, ::Translate(NsWizard, caption));
  sheet->SetTabVisible(false);
  auto* sheetLayout = new QVBoxLayout(sheet);
  sheetLayout->setContentsMargins(0, 0, 0, 0);
  tab->TabWidget()->setParent(sheet);
  sheetLayout->addWidget(tab->TabWidget());
  FSheets[index] = sheet;
  FTabs[index] = tab;
  tab->OnLockChanged = [this](IContractPropertiesTab*, bool locked) { FLocked = locked; };
  tab->OnContractPrepared = [this](IContractPropertiesTab*) { ReloadFields(FLocked); };
}

int TFormQVContractPropertiesWizard::ActivePageIndex() const { return PageControl->ActivePageIndex(); }

// Collects the state at the moment of the call. The pointers stay owned by the dialog or its
// caller, and IsActivePage is true for the page on display only.
TContractPropertiesTabLoad TFormQVContractPropertiesWizard::LoadArguments(int index) const {
  TContractPropertiesTabLoad load;
  load.Contract = FContract.get();
  load.ContractTypes = FContractTypes;
  load.FieldDefinitions = FFieldDefinitions;
  load.Locked = FLocked;
  load.IsActivePage = index == ActivePageIndex();
  return load;
}

void TFormQVContractPropertiesWizard::LoadTab(int index) {
  // Ignores a page index of -1 and calls made before Prepare, when there is no contract to load.
  if (index < 0 || index >= ContractPropertiesPageCount || !FContract) return;
  FTabs[index]->LoadContract(LoadArguments(index));
}

// The lock is a parameter because ContractTypeChanged needs a state other than FLocked. The tree
// node is refreshed as well, since a reload can change whether the page is complete.
void TFormQVContractPropertiesWizard::ReloadFields(bool locked) {
  TContractPropertiesTabLoad load = LoadArguments(cppFields);
  load.Locked = locked;
  FTabs[cppFields]->LoadContract(load);
  FrameTreeView->RefreshPage(FSheets[cppFields]);
}

// Without a contract the dialog edits a new one. Each run starts locked, whatever the last one
// ended with.
void TFormQVContractPropertiesWizard::Prepare(TQVContract* contract, TQVContractTypes& contractTypes,
                                              TQVSchemaFieldDefinitions& fieldDefinitions) {
  FSource = contract;
  FContract = contract ? TQVContract::CreateCopy(*contract) : TQVContract::Create();
  FContractTypes = &contractTypes;
  FFieldDefinitions = &fieldDefinitions;
  FLocked = true;
  FLoading = true;
  try {
    // General is made active before the loop, so that it is the one page loaded with IsActivePage
    // set.
    PageControl->SetActivePageIndex(0);
    for (int i = 0; i < ContractPropertiesPageCount; ++i) LoadTab(i);
    FrameTreeView->SetPageControl(PageControl);
  } catch (...) {
    // Without this reset a failed load would leave the tree reporting every page as incomplete for
    // good.
    FLoading = false;
    throw;
  }
  FLoading = false;
  UpdateNavigation();
  // Nodes built while FLoading was set were given the incomplete state, so they are all asked
  // again now that the tabs are loaded.
  FrameTreeView->RefreshAllNodes();
}

bool TFormQVContractPropertiesWizard::Execute(TQVContract* contract, TQVContractTypes& contractTypes,
                                              TQVSchemaFieldDefinitions& fieldDefinitions) {
  Prepare(contract, contractTypes, fieldDefinitions);
  return ShowModal() == mrOk;
}

// Finish does not call this: files chosen on these two tabs wait until the caller asks for the
// upload.
void TFormQVContractPropertiesWizard::UploadPendingFiles() {
  FTabs[cppDocuments]->UploadPendingFiles();
  FTabs[cppAttachments]->UploadPendingFiles();
}

// Used for the tree's display, so an exception from a tab counts as incomplete and is not shown to
// the user.
bool TFormQVContractPropertiesWizard::PageComplete(int index) {
  if (!FContract) return false;
  try {
    return FTabs[index]->ValidateTab(false);
  } catch (const std::exception&) {
    return false;
  }
}

void TFormQVContractPropertiesWizard::SetActive(int index) {
  PageControl->SetActivePageIndex(index);
  FrameTreeView->SelectActivePage();
  UpdateNavigation();
}

// With seven pages, Back is off at index 0 and Next at index 6. Finish stays available everywhere,
// which is why ActionFinishExecute has to check all pages itself.
void TFormQVContractPropertiesWizard::UpdateNavigation() {
  const int active = ActivePageIndex();
  ActionBack->SetEnabled(active > 0);
  ActionNext->SetEnabled(active >= 0 && active < ContractPropertiesPageCount - 1);
  ActionFinish->SetEnabled(true);
}

void TFormQVContractPropertiesWizard::ActionNextExecute() {
  const int active = ActivePageIndex();
  if (active < 0 || active >= ContractPropertiesPageCount - 1) return;
  // Saving comes before validating, and an invalid page raises here, before the page is switched.
  FTabs[active]->SaveToContract();
  FTabs[active]->ValidateTab(true);
  // A changed type or name takes effect on the fields.
  if (active == cppGeneral) ReloadFields(FLocked);
  PageControl->SetActivePageIndex(active + 1);
  // Loaded again on entry, so the page shows what earlier pages have just written to the contract.
  LoadTab(active + 1);
  FrameTreeView->SelectActivePage();
  UpdateNavigation();
}

// Going back does not validate here, so a half-filled page can be left to correct an earlier one.
void TFormQVContractPropertiesWizard::ActionBackExecute() {
  const int active = ActivePageIndex();
  if (active <= 0) return;
  // Contract Fields is rebuilt whenever General is left: its edits would be lost otherwise.
  if (active == cppFields) FTabs[cppFields]->SaveToContract();
  SetActive(active - 1);
}

// A page without a node in the tree leaves the selection as it is.
void TFormQVContractPropertiesWizard::SelectPageInTree(int index) {
  if (TTreeNode* node = FrameTreeView->NodeOfPage(FSheets[index])) FrameTreeView->TreeView->SetSelected(node);
}

void TFormQVContractPropertiesWizard::PageChanging(bool& allowChange) {
  const int active = ActivePageIndex();
  // The target is known only for a tree click; otherwise it is -1 and never counts as forward.
  // Clicking from page 1 to page 4 saves and validates page 1, while going from 4 to 1 only saves
  // page 4.
  const int target = FTreeTarget ? PageControl->IndexOfPage(TFramePageControlTreeView::PageOfNode(FTreeTarget)) : -1;
  try {
    FTabs[active]->SaveToContract();
    if (target > active) FTabs[active]->ValidateTab(true);
    if (active == cppGeneral) ReloadFields(FLocked);
  } catch (const std::exception& error) {
    // The error is shown here and turned into a refusal through allowChange, so the user stays on
    // the page that failed.
    MessageDlg(error.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    allowChange = false;
  }
}

void TFormQVContractPropertiesWizard::PageChanged() {
  LoadTab(ActivePageIndex());
  UpdateNavigation();
}

// The new type is written to the copy at once, since the fields page reads it from there. That
// reload is locked whatever FLocked says; leaving General reloads the page with the actual lock
// state.
void TFormQVContractPropertiesWizard::ContractTypeChanged(TQVContractType* type) {
  if (type)
    FContract->GetContractTypeID().SetAsString(type->GetContractTypeID().GetAsString());
  else
    FContract->GetContractTypeID().Clear();
  ReloadFields(true);
}

void TFormQVContractPropertiesWizard::ActionFinishExecute() {
  const int active = ActivePageIndex();
  // The active page is checked before the loop so that its error comes first: on page 5 with
  // General also incomplete, the user hears about the page in view, not about one out of sight.
  FTabs[active]->SaveToContract();
  FTabs[active]->ValidateTab(true);
  for (int i = 0; i < ContractPropertiesPageCount; ++i) {
    FTabs[i]->SaveToContract();
    FTabs[i]->ValidateTab(true);
  }
  // A contract that fails as a whole keeps the dialog open, before any trigger is rescheduled or
  // the contract is marked as modified.
  if (!FContract->Validate()) return;
  RescheduleTriggers();
  FContract->SetModified(true);
  SetModalResult(mrOk);
}

void TFormQVContractPropertiesWizard::RescheduleTriggers() {
  // Rescheduling compares the copy with the stored contract, so a new contract, or none, has
  // nothing to compare with.
  if (!FSource || FSource->IsNew()) return;
  RescheduleExecutedTriggers(*FSource, *FContract, FContractTypes, FFieldDefinitions, GQuarnelServer.get(), [this] {
    const TModalResult answer = MessageDlg(::Translate(NsWizard, SPromptDuplicateTriggers), TMsgDlgType::mtConfirmation,
                                           {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel});
    // Only Yes agrees to the duplicates; No and Cancel both decline, and neither stops Finish
    // here.
    return answer == mrYes;
  });
}

void TFormQVContractPropertiesWizard::ActionHelpExecute() {
  const int active = ActivePageIndex();
  // Context 0 is used when no page is active, which also keeps -1 from indexing the table.
  ShowContextHelp(active >= 0 ? PageHelpContexts[active] : 0);
}
