/*
 * Edits one company in a dialog of up to five pages, working directly on the caller's object.
 * Prepare takes the user lock, removes the pages that do not apply and fills the rest; Execute
 * then shows the dialog. FPages, FSheets and the page control's tabs run in parallel, so one index
 * must mean the same page in all three. Leaving a page stores and, where required, validates it,
 * and arriving fills it again from the company. The overview page is the exception: it is rendered
 * when visited, from the company and data requested from the server.
 */
#include "client/suppliers/ui/UnitFormQVCompanyManagement.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/UnitQuarnelUserLocks.h"
#include "client/core/UnitSMUtilities.h"
#include "client/schemas/UnitQVQuickSchemaInstance.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/shell/UnitQVDataObjectWebBrowserTransformer.h"
#include "client/shell/ui/UnitFramePageControlTreeView.h"
#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "client/suppliers/ui/UnitFrameQVCompanyAttachments.h"
#include "client/suppliers/ui/UnitFrameQVCompanyPropertiesTriggers.h"
#include "client/suppliers/ui/UnitFrameQVProfiles.h"
#include "client/suppliers/ui/UnitSupplierDialogParts.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"

namespace {

// A permission check that throws counts as a refusal, so the page that depends on it is left out
// instead of the dialog failing to open.
bool HasPermission(int permission) {
  try {
    return HasSubdomainPermission(permission);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

// ---- Information ----------------------------------------------------------------------------

TFrameQVCompanyInformation::TFrameQVCompanyInformation(QWidget* parent) : TQuarnelFrame(parent) {
  setObjectName("FrameQVCompanyInformation");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(CreateSupplierPageHeader(this, "Company Information", "Enter the general information about the Company."));
  auto* form = new QFormLayout();
  EditName = new QLineEdit(this);
  EditName->setObjectName("EditName");
  ComboBoxType = new QComboBox(this);
  ComboBoxType->setObjectName("ComboBoxType");
  // The position is what SetCompany and Store exchange as TypeIndex: Sponsor is 0 and Bidder is 1.
  // Changing the order here would change what is stored.
  ComboBoxType->addItems({"Sponsor", "Bidder"});
  EditKeywords = new QLineEdit(this);
  EditKeywords->setObjectName("EditKeywords");
  ComboBoxActive = new QComboBox(this);
  ComboBoxActive->setObjectName("ComboBoxActive");
  // The position travels as ActiveIndex, with Yes as 0 and No as 1.
  ComboBoxActive->addItems({"Yes", "No"});
  form->addRow("Company &Name:", EditName);
  form->addRow("Company &Type:", ComboBoxType);
  form->addRow("&Keywords:", EditKeywords);
  form->addRow("Active:", ComboBoxActive);
  layout->addLayout(form);
  layout->addStretch(1);
}

// Keeps a pointer to the company, which must outlive the use of this frame. The dialog calls this
// again on each visit to the page, and the controls are then overwritten from the company, so
// edits have to go through Store first.
void TFrameQVCompanyInformation::SetCompany(TQVCompany& company, bool readOnly) {
  FCompany = &company;
  const TCompanyInformation info = ReadCompanyInformation(company);
  EditName->setText(QString::fromStdString(info.Name));
  ComboBoxType->setCurrentIndex(info.TypeIndex);
  EditKeywords->setText(QString::fromStdString(info.Keywords));
  ComboBoxActive->setCurrentIndex(info.ActiveIndex);
  for (QWidget* control : {static_cast<QWidget*>(EditName), static_cast<QWidget*>(ComboBoxType),
                           static_cast<QWidget*>(EditKeywords), static_cast<QWidget*>(ComboBoxActive)})
    EnableEditControl(control, !readOnly);
}

// Writes all four controls back to the company at once. Before SetCompany has run there is nothing
// to write to and the call does nothing.
void TFrameQVCompanyInformation::Store() {
  if (!FCompany) return;
  TCompanyInformation info;
  info.Name = EditName->text().toStdString();
  info.TypeIndex = ComboBoxType->currentIndex();
  info.Keywords = EditKeywords->text().toStdString();
  info.ActiveIndex = ComboBoxActive->currentIndex();
  StoreCompanyInformation(*FCompany, info);
}

// Checks the company object and not the controls, so Store must run first for the current input to
// be covered.
void TFrameQVCompanyInformation::Validate() {
  if (FCompany) FCompany->Validate();
}

// ---- Overview -------------------------------------------------------------------------------

TFrameQVCompanyOverview::TFrameQVCompanyOverview(QWidget* parent, TFrameBrowserFactory browserFactory)
    : TQuarnelFrame(parent), FBrowserFactory(std::move(browserFactory)) {
  setObjectName("FrameQVCompanyOverview");
  // Starts out empty; SetCompany requests its content for a company that is not new.
  FOverview = TQVCompanyOverview::Create();
  ActionList = new TActionList(this, "ActionList");
  // Turns a browser function into an action handler. The browser is looked up at the moment of the
  // click, because it does not exist until the first SetCompany. PrintBrowser takes a second
  // argument and does not fit this signature, so its handler is written out below.
  const auto run = [this](void (*action)(IWebBrowser&)) {
    return [this, action](TAction*) {
      SafeCall(this, [this, action] {
        if (WebBrowser) action(*WebBrowser);
      });
    };
  };
  ActionPrint = ActionList->AddAction("ActionPrint", "&Print...");
  ActionPrint->SetShortCut("Ctrl+P");
  ActionPrint->OnExecute = [this](TAction*) {
    SafeCall(this, [this] {
      if (WebBrowser) PrintBrowser(*WebBrowser, true);
    });
  };
  ActionPrintPreview = ActionList->AddAction("ActionPrintPreview", "Print Previe&w...");
  ActionPrintPreview->OnExecute = run(PrintPreviewBrowser);
  ActionExport = ActionList->AddAction("ActionExport", "&Export");
  ActionExportToWord = ActionList->AddAction("ActionExportToWord", "Export to &Word...");
  ActionExportToWord->OnExecute = run(ExportBrowserToWord);
  ActionExportToExcel = ActionList->AddAction("ActionExportToExcel", "Export to &Excel...");
  ActionExportToExcel->OnExecute = run(ExportBrowserToExcel);
  // Must follow the last AddAction, since it gives the update handler to the actions that are in
  // the list at this point.
  for (TAction* a : ActionList->AllActions()) a->OnUpdate = [this](TAction*) { UpdateActions(); };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* toolbar = new QToolBar(this);
  toolbar->setObjectName("ToolBarOverview");
  toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  toolbar->addAction(ActionPrint);
  toolbar->addAction(ActionPrintPreview);
  auto* exportMenu = new QMenu(this);
  exportMenu->addAction(ActionExportToWord);
  exportMenu->addAction(ActionExportToExcel);
  ActionExport->setMenu(exportMenu);
  toolbar->addAction(ActionExport);
  // The toolbar has a button for the action only once the action was added. ActionExport has no
  // handler of its own, so a click anywhere on the button opens the menu.
  if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(ActionExport)))
    button->setPopupMode(QToolButton::InstantPopup);
  layout->addWidget(toolbar);
  PanelBrowser = new QWidget(this);
  PanelBrowser->setObjectName("PanelBrowser");
  layout->addWidget(PanelBrowser, 1);
}

TFrameQVCompanyOverview::~TFrameQVCompanyOverview() = default;

// Can be called repeatedly: the browser, the overview and the transformer are kept from the first
// call, while the page itself is rendered anew each time so that it shows the company as it is
// now.
void TFrameQVCompanyOverview::SetCompany(TQVCompany& company, TQVSchemaFieldDefinitions* definitions) {
  // The browser is created on the first call, not in the constructor, so a dialog whose overview
  // is never visited does not embed one here.
  if (!WebBrowser) {
    WebBrowser = EmbedFrameBrowser(PanelBrowser, FBrowserFactory, FOwnedBrowser);
    // Marks each context menu request as handled, leaving the toolbar as the way to print and
    // export.
    WebBrowser->OnContextMenu = [](int, int, bool& handled) { handled = true; };
  }
  // An overview already received is not requested again, and a new company or a missing server
  // means no request. Rendering goes on with what FOverview holds.
  if (!FOverview->GetReceived().GetAsBoolean() && !company.IsNew() && GQuarnelServer) {
    FOverview->GetCompanyID().SetAsString(company.GetCompanyID().GetAsString());
    RequestDataObject(*GQuarnelServer, *FOverview);
  }
  // Repeated on each call so that the quick instance follows the schema instance before rendering.
  // Without definitions it stays as it is.
  if (definitions) company.GetQuickSchemaInstance().Assign(company.GetSchemaInstance(), *definitions);
  TQVCompanySchemas& schemas = FOverview->GetSchemas();
  TQVCompanyProfileList& profiles = company.GetProfiles().GetList();
  for (int i = 0; i < profiles.Count(); ++i) {
    TQVCompanyProfile& profile = profiles.GetItem(i);
    if (profile.GetIsDeleted().GetAsBoolean()) continue;
    const std::string schemaId = profile.GetSchemaID().GetAsString();
    // Profiles without a type, and types already in the list, are passed over. With three profiles
    // of types A, B and A, the first two are requested and the third finds A already there.
    if (schemaId.empty() || schemas.GetList().FindByKey(schemaId)) continue;
    TQVSchema& schema = schemas.AddSchema();
    schema.GetSchemaID().SetAsString(schemaId);
    if (GQuarnelServer) RequestDataObject(*GQuarnelServer, schema);
    // Comes after the id is set and the type requested, and before the next profile searches the
    // list by key.
    schemas.GetList().Refresh();
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Restores the cursor in a destructor, so the wait cursor also goes away when the transformation
  // throws. Qt stacks override cursors, so each set needs exactly one restore.
  struct TRestore {
    ~TRestore() { QApplication::restoreOverrideCursor(); }
  } restore;
  if (!FTransformer) FTransformer = std::make_unique<TQVDataObjectWebBrowserTransformer>(SCompanyOverviewStyleSheet);
  // The transformer is reused between calls, so its parameters are handed over again before each
  // rendering. The locale and the field definitions are passed only when they exist.
  FTransformer->AddObjectParameter("GOverview", *FOverview);
  FTransformer->AddObjectParameter("GUsers", company.GetUsers());
  if (GLocaleDefinitions) FTransformer->AddParameter("GLocale", TXSLValue(GLocaleDefinitions));
  if (definitions) FTransformer->AddObjectParameter("GSchemaFieldDefinitions", *definitions);
  FTransformer->AddStringParameter("GNow", LocalDateTimeToISOUTC(Now()));
  // The returned text is kept for ViewHtml and decides in UpdateActions whether export is
  // possible, hence the update right after it.
  FHtml = FTransformer->Display(&company, *WebBrowser);
  UpdateActions();
}

void TFrameQVCompanyOverview::SetPageActive(bool active) {
  FActive = active;
  UpdateActions();
}

// Printing asks the browser itself, while export needs a non-empty rendered text. The test of
// shown must stay first in each condition, because it guards the use of WebBrowser while that is
// still null.
void TFrameQVCompanyOverview::UpdateActions() {
  const bool shown = FActive && WebBrowser;
  ActionPrint->SetEnabled(shown && CanPrintBrowser(*WebBrowser));
  ActionPrintPreview->SetEnabled(shown && CanPrintPreviewBrowser(*WebBrowser));
  const bool document = shown && !FHtml.empty();
  for (TAction* a : {ActionExport, ActionExportToWord, ActionExportToExcel}) a->SetEnabled(document);
}

// ---- The dialog -----------------------------------------------------------------------------

TFormQVCompanyManagement::TFormQVCompanyManagement(QWidget* owner, TFrameBrowserFactory browserFactory)
    : TQuarnelForm(owner) {
  SetName("FormQVCompanyManagement");
  SetCaption("Company Management");
  SetPosition(TPosition::poScreenCenter);
  resize(1000, 640);
  auto* layout = new QVBoxLayout(this);
  auto* body = new QHBoxLayout();
  layout->addLayout(body, 1);
  FrameTreeView = new TFramePageControlTreeView(this);
  FrameTreeView->setObjectName("FrameTreeView");
  FrameTreeView->setFixedWidth(180);
  body->addWidget(FrameTreeView);
  PageControl = new TPageControl(this, "PageControl");
  body->addWidget(PageControl, 1);
  // Adds a page with its tab hidden, since the user moves by the tree and the buttons. Each call
  // also appends to FSheets, so the order of the calls below fixes the page indexes.
  const auto page = [this](const char* name, const char* caption) {
    auto* sheet = new TTabSheet(PageControl, name, caption);
    sheet->SetTabVisible(false);
    auto* sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    FSheets.push_back(sheet);
    return sheet;
  };
  TTabSheet* sheet = page("TabSheetInformation", "Information");
  FrameInformation = new TFrameQVCompanyInformation(sheet);
  sheet->layout()->addWidget(FrameInformation);
  sheet = page("TabSheetOverview", "Overview");
  FrameOverview = new TFrameQVCompanyOverview(sheet, browserFactory);
  sheet->layout()->addWidget(FrameOverview);
  sheet = page("TabSheetProfiles", "Profiles");
  FrameProfiles = new TFrameQVProfiles(sheet);
  FrameProfiles->BrowserFactory = browserFactory;
  sheet->layout()->addWidget(FrameProfiles);
  sheet = page("TabSheetTriggers", "Triggers");
  FrameTriggers = new TFrameQVCompanyPropertiesTriggers(sheet);
  FrameTriggers->BrowserFactory = browserFactory;
  sheet->layout()->addWidget(FrameTriggers);
  sheet = page("TabSheetAttachments", "Attachments");
  FrameAttachments = new TFrameQVCompanyAttachments(sheet);
  sheet->layout()->addWidget(FrameAttachments);
  // Must list the kinds in the same order as the page calls above. Prepare later removes entries
  // from this list and FSheets together.
  FPages = {TCompanyPage::cpInformation, TCompanyPage::cpOverview, TCompanyPage::cpProfiles, TCompanyPage::cpTriggers,
            TCompanyPage::cpAttachments};

  ActionList = new TActionList(this, "ActionList");
  // Back and Next are enabled by position. With five pages, Back works on indexes 1 to 4 and Next
  // on 0 to 3; with one page neither does.
  ActionBack = ActionList->AddAction(
      "ActionBack", "< Back", [this](TAction*) { SafeCall(this, [this] { GoToPage(ActivePageIndex() - 1); }); },
      [this](TAction* a) { a->SetEnabled(ActivePageIndex() > 0); });
  ActionNext = ActionList->AddAction(
      "ActionNext", "Next >", [this](TAction*) { SafeCall(this, [this] { GoToPage(ActivePageIndex() + 1); }); },
      [this](TAction* a) { a->SetEnabled(ActivePageIndex() < PageCount() - 1); });
  ActionFinish =
      ActionList->AddAction("ActionFinish", "Finish", [this](TAction*) { SafeCall(this, [this] { ActionFinishExecute(); }); });
  ActionCancel = ActionList->AddAction("ActionCancel", "Cancel", [this](TAction*) { SetModalResult(mrCancel); });
  ActionHelp = ActionList->AddAction("ActionHelp", "Help", [](TAction*) { ShowContextHelp(0); });
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  for (TAction* action : {ActionBack, ActionNext, ActionFinish, ActionCancel, ActionHelp}) {
    // Drops the six letters of "Action", so "ActionBack" gives a button named "ButtonBack". An
    // action added to this row needs a name with that prefix.
    auto* button = new TButton(this, "Button" + action->Name().substr(6), action->Caption());
    BindButton(button, action);
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);

  // Wraps the tree's own handler instead of replacing it. FTreeTarget is set while that handler
  // runs, so a page change it causes can be recognised in PageChanging as coming from the tree,
  // together with the node aimed at.
  auto original = FrameTreeView->TreeView->OnChanging;
  FrameTreeView->TreeView->OnChanging = [this, original](TTreeView* sender, TTreeNode* node, bool& allowChange) {
    FTreeTarget = node;
    if (original) original(sender, node, allowChange);
    FTreeTarget = nullptr;
  };
  PageControl->OnChanging = [this](QObject*, bool& allowChange) { PageChanging(allowChange); };
  // Runs after the page has changed: the new page is filled from the company, the frames learn
  // which of them is active, and the caption picks up a name that was just stored.
  PageControl->OnChange = [this](QObject*) {
    SafeCall(this, [this] {
      FillPage(ActivePageIndex());
      TellActive();
      SetCaptionFromCompany();
    });
  };
}

// The page control is a child widget and is destroyed by the base class, after this class's
// members are gone. Its handlers capture this object, so they are detached first.
TFormQVCompanyManagement::~TFormQVCompanyManagement() {
  PageControl->OnChanging = nullptr;
  PageControl->OnChange = nullptr;
}

int TFormQVCompanyManagement::PageCount() const { return PageControl->PageCount(); }
int TFormQVCompanyManagement::ActivePageIndex() const { return PageControl->ActivePageIndex(); }

// Searches because indexes shift when Prepare removes pages: without Overview, Profiles moves from
// 2 to 1.
int TFormQVCompanyManagement::PageIndexOf(TCompanyPage page) const {
  for (size_t i = 0; i < FPages.size(); ++i)
    if (FPages[i] == page) return static_cast<int>(i);
  return -1;
}

// The order matters: the lock decides FReadOnly, which the pages need when they are filled, and
// the surplus pages must be gone before the tree is attached. The company and the definitions are
// kept as pointers and must outlive the dialog's use of them. Removed pages are not created again,
// so a dialog serves one company.
bool TFormQVCompanyManagement::Prepare(TQVCompany& company, TQVSchemaFieldDefinitions* definitions) {
  FCompany = &company;
  FDefinitions = definitions;
  FLock = std::make_unique<TQuarnelUserLock>(CompanyUserLockType, NoLockApplicationID);
  // Both ids have to be in place before Lock is called. The session id is new for each Prepare,
  // and the application id replaces the placeholder given to the constructor.
  FLock->SetSessionID(NewGuidString());
  FLock->SetApplicationID(CompanyLockApplicationID(company));
  // The lock result becomes one of three ways on: edit, view only, or give up before a page is
  // filled. FLock is a member, so the lock object lives on while the dialog is open.
  switch (CompanyLockOutcome(FLock->Lock())) {
    case TCompanyLockOutcome::Edit: FReadOnly = false; break;
    case TCompanyLockOutcome::ReadOnly: FReadOnly = true; break;
    case TCompanyLockOutcome::Cancel: return false;
  }
  // The pages this company and user get; the others go with their frames.
  const std::vector<TCompanyPage> kept = CompanyManagementPages(company.IsNew(), HasPermission(PermissionCompanyProfiles));
  // Goes from the last page to the first, so that erasing an entry does not move those still to be
  // visited.
  for (int i = static_cast<int>(FPages.size()) - 1; i >= 0; --i) {
    if (std::find(kept.begin(), kept.end(), FPages[i]) != kept.end()) continue;
    TTabSheet* sheet = FSheets[i];
    // Deleting the sheet below also deletes the frame inside it, so the member is cleared to avoid
    // a dangling pointer.
    if (FPages[i] == TCompanyPage::cpOverview) FrameOverview = nullptr;
    if (FPages[i] == TCompanyPage::cpProfiles) FrameProfiles = nullptr;
    if (FPages[i] == TCompanyPage::cpTriggers) FrameTriggers = nullptr;
    if (FPages[i] == TCompanyPage::cpAttachments) FrameAttachments = nullptr;
    FSheets.erase(FSheets.begin() + i);
    FPages.erase(FPages.begin() + i);
    delete sheet;
  }
  PageControl->SetActivePageIndex(0);
  FrameTreeView->SetPageControl(PageControl);
  for (int i = 0; i < PageCount(); ++i) {
    // The overview waits until it is visited, as filling it embeds a browser and can send several
    // requests. The other pages are filled now.
    if (FPages[i] != TCompanyPage::cpOverview) FillPage(i);
    FrameTreeView->RefreshNodeAt(i);
  }
  SetCaptionFromCompany();
  PageControl->SetActivePageIndex(0);
  TellActive();
  FrameTreeView->RefreshAllNodes();
  return true;
}

// False can mean a cancelled lock as well as a dialog closed without OK; the caller is not told
// which.
bool TFormQVCompanyManagement::Execute(TQVCompany& company, TQVSchemaFieldDefinitions* definitions) {
  if (!Prepare(company, definitions)) return false;
  return ShowModal() == mrOk;
}

// Ignores an index outside the pages and calls made before Prepare has set the company, so page
// events during construction do no harm.
void TFormQVCompanyManagement::FillPage(int index) {
  if (index < 0 || index >= PageCount() || !FCompany) return;
  switch (FPages[index]) {
    case TCompanyPage::cpInformation: FrameInformation->SetCompany(*FCompany, FReadOnly); break;
    case TCompanyPage::cpOverview: FrameOverview->SetCompany(*FCompany, FDefinitions); break;
    case TCompanyPage::cpProfiles: FrameProfiles->SetCompany(*FCompany, FReadOnly); break;
    case TCompanyPage::cpTriggers: FrameTriggers->Initialize(*FCompany, FDefinitions, FReadOnly); break;
    case TCompanyPage::cpAttachments: FrameAttachments->SetCompany(*FCompany, FDefinitions, FReadOnly); break;
  }
}

// Only the information page is copied back by the dialog. The other frames were given the company
// itself in FillPage, and nothing is collected from them here.
void TFormQVCompanyManagement::StorePage(int index) {
  if (index >= 0 && index < PageCount() && FPages[index] == TCompanyPage::cpInformation) FrameInformation->Store();
}

void TFormQVCompanyManagement::ValidatePage(int index) {
  if (index >= 0 && index < PageCount() && FPages[index] == TCompanyPage::cpInformation) FrameInformation->Validate();
}

// Tells the remaining frames whether they are the visible one. Walking FPages keeps this clear of
// the frame members that Prepare set to null. The action update at the end refreshes Back and Next
// for the new position.
void TFormQVCompanyManagement::TellActive() {
  const int active = ActivePageIndex();
  for (int i = 0; i < PageCount(); ++i) {
    const bool on = i == active;
    switch (FPages[i]) {
      case TCompanyPage::cpInformation: break;
      case TCompanyPage::cpOverview: FrameOverview->SetPageActive(on); break;
      case TCompanyPage::cpProfiles: FrameProfiles->SetPageActive(on); break;
      case TCompanyPage::cpTriggers: FrameTriggers->SetActive(on); break;
      case TCompanyPage::cpAttachments: FrameAttachments->SetPageActive(on); break;
    }
  }
  ActionList->UpdateActions();
}

void TFormQVCompanyManagement::SetCaptionFromCompany() {
  SetCaption(CompanyManagementCaption(FCompany && FCompany->GetName().HasValue() ? FCompany->GetName().GetText() : "",
                                      FReadOnly));
}

// Stores and validates before the page changes, so an exception from either leaves the user on the
// current page with the input intact. An index out of range is ignored, which covers Back on the
// first page and Next on the last.
void TFormQVCompanyManagement::GoToPage(int index) {
  if (index < 0 || index >= PageCount()) return;
  const int active = ActivePageIndex();
  StorePage(active);
  ValidatePage(active);
  PageControl->SetActivePageIndex(index);
  FillPage(index);
  TellActive();
  FrameTreeView->SelectActivePage();
  SetCaptionFromCompany();
}

// Last chance to refuse a page change. The page being left is always stored, but TreeMoveValidates
// decides from the two indexes whether it is validated too. An error is shown here and turned into
// a refusal instead of leaving the event handler as an exception.
void TFormQVCompanyManagement::PageChanging(bool& allowChange) {
  // The target is known only for a move started in the tree; for other changes it is -1.
  const int target = FTreeTarget ? PageControl->IndexOfPage(TFramePageControlTreeView::PageOfNode(FTreeTarget)) : -1;
  const int active = ActivePageIndex();
  try {
    StorePage(active);
    if (TreeMoveValidates(active, target)) ValidatePage(active);
  } catch (const std::exception& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    allowChange = false;
  }
}

void TFormQVCompanyManagement::ActionFinishExecute() {
  // A read-only dialog never hands back a company to send.
  if (FReadOnly) {
    SetModalResult(mrCancel);
    return;
  }
  // The active page goes first, so that an error in what the user is looking at is reported before
  // the loop visits the pages from index 0. An exception ends the method and the dialog stays
  // open.
  StorePage(ActivePageIndex());
  ValidatePage(ActivePageIndex());
  for (int i = 0; i < PageCount(); ++i) {
    StorePage(i);
    ValidatePage(i);
  }
  // The dialog closes with OK only if the company as a whole validates; otherwise it stays open.
  if (FCompany->Validate()) SetModalResult(mrOk);
}
