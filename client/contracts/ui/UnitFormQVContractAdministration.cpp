/*
 * Runs the administration window over private copies of three collections. Open copies the
 * caller's collections, refreshes the copies from the service, and adds the tabs the user's
 * permissions allow; PageControlChange then hands the copies to a page when it is first shown. The
 * pages share the same copies, so a field definition edited on one is the object another works
 * with. Save sends the copies together and writes the result to the caller's collections, which
 * stay as they were until then. Open must come before Save, because it sets the copies and the
 * caller pointers that Save uses without a check.
 */
#include "client/contracts/ui/UnitFormQVContractAdministration.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "client/contracts/ui/UnitFrameQVContractAdministrationApprovals.h"
#include "client/contracts/ui/UnitFrameQVContractAdministrationContractTypes.h"
#include "client/contracts/ui/UnitFrameQVContractAdministrationFields.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

TQuarnelServer& Server() {
  if (!GQuarnelServer) throw EQuarnelError("No server session");
  return *GQuarnelServer;
}

TContractClauseLibraryPage& LibraryPage() {
  // A static inside the function is constructed on first use, so a page can be installed during
  // program start-up whatever the order in which other globals are set up.
  static TContractClauseLibraryPage page;
  return page;
}

bool CachedPermission(int permission) { return GQVPermissionsCache && GQVPermissionsCache->HasPermission(permission, 0); }

// A copy of the collection brought up to the service's state.
template <class T>
std::unique_ptr<T> WorkingCopy(T& source) {
  // The request fills the copy and not the source, so cancelling the window leaves the caller's
  // collection as it was, even where the service had newer data.
  std::unique_ptr<T> copy = T::CreateCopy(source);
  RequestDataObject(Server(), *copy);
  return copy;
}

}  // namespace

void SetContractClauseLibraryPage(TContractClauseLibraryPage page) { LibraryPage() = std::move(page); }

const TContractClauseLibraryPage& GetContractClauseLibraryPage() { return LibraryPage(); }

TFormQVContractAdministration::TFormQVContractAdministration(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVContractAdministration");
  SetCaption("Contract Administration");
  // Open asks this function for the permissions, so a replacement has to be set between
  // construction and Open.
  HasPermission = CachedPermission;
  auto* layout = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  // The sheets are made here without a tab. Open adds the tabs, because the permissions and the
  // installed library page are looked up there.
  const auto page = [this](const char* name) {
    auto* sheet = new QWidget(PageControl);
    sheet->setObjectName(name);
    auto* pageLayout = new QVBoxLayout(sheet);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    return sheet;
  };
  TabSheetFields = page("TabSheetFields");
  FrameFields = new TFrameQVContractAdministrationFields(TabSheetFields);
  TabSheetFields->layout()->addWidget(FrameFields);
  TabSheetContractTypes = page("TabSheetContractTypes");
  FrameContractTypes = new TFrameQVContractAdministrationContractTypes(TabSheetContractTypes);
  TabSheetContractTypes->layout()->addWidget(FrameContractTypes);
  TabSheetApprovals = page("TabSheetApprovals");
  FrameApprovals = new TFrameQVContractAdministrationApprovals(TabSheetApprovals);
  TabSheetApprovals->layout()->addWidget(FrameApprovals);
  TabSheetClauseLibrary = page("TabSheetClauseLibrary");
  // A change on the Approvals page may have saved new field definitions: the fields page fills
  // again from the same collection when next shown.
  FrameApprovals->OnFieldDefinitionsSaved = [this](TFrameQVContractAdministrationApprovals*) { FFieldsLoaded = false; };
  layout->addWidget(PageControl, 1);

  auto* buttons = new QHBoxLayout();
  ButtonBack = new QPushButton("< Back", this);
  ButtonBack->setObjectName("ButtonBack");
  ButtonBack->setEnabled(false);
  ButtonFinish = new QPushButton("Finish", this);
  ButtonFinish->setObjectName("ButtonFinish");
  ButtonFinish->setDefault(true);
  ButtonCancel = new QPushButton("Cancel", this);
  ButtonCancel->setObjectName("ButtonCancel");
  ButtonHelp = new QPushButton("Help", this);
  ButtonHelp->setObjectName("ButtonHelp");
  buttons->addStretch(1);
  for (QPushButton* button : {ButtonBack, ButtonFinish, ButtonCancel, ButtonHelp}) buttons->addWidget(button);
  layout->addLayout(buttons);
  connect(ButtonFinish, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ActionFinishExecute(); }); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { ActionCancelExecute(); });
  connect(ButtonHelp, &QPushButton::clicked, this, [this] {
    QWidget* active = PageControl->currentWidget();
    if (active == TabSheetClauseLibrary) {
      const TContractClauseLibraryPage& library = GetContractClauseLibraryPage();
      // Topic 0 is passed when there is no library frame or when the installed page has no
      // HelpContext function.
      ShowHelpTopic(FrameClauseLibrary && library.HelpContext ? library.HelpContext(FrameClauseLibrary) : 0);
      return;
    }
    ShowHelpTopic(active == TabSheetFields          ? ContractFieldsHelpContext
                  : active == TabSheetContractTypes ? ContractTypesHelpContext
                                                    : ContractApprovalsHelpContext);
  });
  connect(PageControl, &QTabWidget::currentChanged, this, [this] { SafeCall(this, [this] { PageControlChange(); }); });
  resize(1000, 640);
}

TFormQVContractAdministration::~TFormQVContractAdministration() = default;

void TFormQVContractAdministration::Open(TQVSchemaFieldDefinitions& definitions, TQVContractTypes& contractTypes,
                                         TQVContractApprovalRules& rules) {
  // Save writes through these pointers, so the caller's collections must outlive the window's use.
  FCallerFieldDefinitions = &definitions;
  FCallerContractTypes = &contractTypes;
  FCallerApprovalRules = &rules;
  FFieldDefinitions = WorkingCopy(definitions);
  FContractTypes = WorkingCopy(contractTypes);
  FApprovalRules = WorkingCopy(rules);
  // The copies have just been replaced, so pages filled by an earlier Open must be filled again
  // from the new ones.
  FFieldsLoaded = false;
  FContractTypesLoaded = false;
  FApprovalsLoaded = false;
  FClauseLibraryLoaded = false;
  // Removing and adding tabs changes the current page and would emit currentChanged, filling pages
  // while the set of tabs is incomplete. The signals stay blocked until the first tab is selected,
  // and PageControlChange is then called once by hand.
  PageControl->blockSignals(true);
  while (PageControl->count() > 0) PageControl->removeTab(0);
  // One permission decides on both the fields and the types page. With 306 but not 311, for
  // example, the window shows Fields and Types and no Approvals.
  const bool types = HasPermission(PermissionContractAdministrationTypes);
  if (types) PageControl->addTab(TabSheetFields, "Contract &Fields");
  if (types) PageControl->addTab(TabSheetContractTypes, "Contract &Types");
  if (HasPermission(PermissionContractApprovalRules)) PageControl->addTab(TabSheetApprovals, "&Approvals");
  const TContractClauseLibraryPage& library = GetContractClauseLibraryPage();
  // The frame is made anew on each Open, since the installed page and the permission may differ
  // from last time. Deleting it also takes it out of the sheet's layout.
  delete FrameClauseLibrary;
  FrameClauseLibrary = nullptr;
  if (library.Create) {
    // A missing permission does not drop this tab as it does the others; it is passed to Create,
    // which chooses the frame. The tab is left out when nothing is installed or Create returns
    // null.
    FrameClauseLibrary = library.Create(TabSheetClauseLibrary, HasPermission(PermissionContractClauseLibraryPage));
    if (FrameClauseLibrary) {
      TabSheetClauseLibrary->layout()->addWidget(FrameClauseLibrary);
      PageControl->addTab(TabSheetClauseLibrary, "Clause &Library");
    }
  }
  // removeTab does not delete a sheet, and a sheet without a tab still has a parent inside the
  // window, so it is hidden explicitly to keep it from showing outside the tabs.
  for (QWidget* sheet : {TabSheetFields, TabSheetContractTypes, TabSheetApprovals, TabSheetClauseLibrary})
    sheet->setVisible(PageControl->indexOf(sheet) >= 0);
  if (PageControl->count() > 0) PageControl->setCurrentIndex(0);
  PageControl->blockSignals(false);
  PageControlChange();
}

void TFormQVContractAdministration::Execute(TQVSchemaFieldDefinitions& definitions, TQVContractTypes& contractTypes,
                                            TQVContractApprovalRules& rules) {
  Open(definitions, contractTypes, rules);
  ShowModal();
}

void TFormQVContractAdministration::PageControlChange() {
  QWidget* active = PageControl->currentWidget();
  // There is no current page when the user holds none of the permissions and no library page is
  // installed.
  if (!active) return;
  if (active == TabSheetFields) {
    if (FFieldsLoaded) return;
    FrameFields->SetDefinitions(FFieldDefinitions.get());
    // The flag is set after the fill, so a fill that throws is tried again the next time the page
    // is shown. The other pages follow the same order.
    FFieldsLoaded = true;
  } else if (active == TabSheetContractTypes) {
    if (FContractTypesLoaded) return;
    FrameContractTypes->SetContractTypes(FContractTypes.get(), FFieldDefinitions.get());
    FContractTypesLoaded = true;
  } else if (active == TabSheetApprovals) {
    if (FApprovalsLoaded) return;
    // The rules go in together with the types and definitions of the other pages, so this page
    // works on their unsaved edits too.
    FrameApprovals->Initialize(*FApprovalRules, FContractTypes.get(), FFieldDefinitions.get());
    FApprovalsLoaded = true;
  } else if (active == TabSheetClauseLibrary) {
    if (FClauseLibraryLoaded) return;
    const TContractClauseLibraryPage& library = GetContractClauseLibraryPage();
    if (FrameClauseLibrary && library.Fill) library.Fill(FrameClauseLibrary, FContractTypes.get(), FFieldDefinitions.get());
    FClauseLibraryLoaded = true;
  } else {
    throw EQuarnelError(SInvalidTabsheet);
  }
}

void TFormQVContractAdministration::Save() {
  std::unique_ptr<TQVContractAdministration> administration = TQVContractAdministration::Create();
  // The collections travel as XML into one new object, so a single request carries them and the
  // working copies are untouched if it fails.
  administration->GetFieldDefinitions().SetXML(FFieldDefinitions->GetXML());
  administration->GetContractTypes().SetXML(FContractTypes->GetXML());
  administration->GetApprovalRules().SetXML(FApprovalRules->GetXML());
  UpdateDataObject(Server(), *administration);
  // The definitions and types are taken from the object after the update, so the working copies
  // hold what the service answered. The caller's collections come last: an exception from the
  // update leaves them unchanged.
  FFieldDefinitions->SetXML(administration->GetFieldDefinitions().GetXML());
  FContractTypes->SetXML(administration->GetContractTypes().GetXML());
  FCallerFieldDefinitions->SetXML(FFieldDefinitions->GetXML());
  FCallerContractTypes->SetXML(FContractTypes->GetXML());
  // The rules as edited: the answer's rules are not read back.
  FCallerApprovalRules->SetXML(FApprovalRules->GetXML());
}

void TFormQVContractAdministration::ActionFinishExecute() {
  // If Save throws, the modal result is not set and the window stays open with the edits.
  Save();
  SetModalResult(mrOk);
}

void TFormQVContractAdministration::ActionCancelExecute() { SetModalResult(mrCancel); }

bool TFormQVContractAdministration::Modified() const {
  return FrameFields->Modified() || FrameContractTypes->Modified() || FrameApprovals->Modified();
}

void TFormQVContractAdministration::FormCloseQuery(bool& canClose) {
  // After Finish the result is mrOk and the data is already saved, so nothing is asked. After
  // Cancel with edits the result is mrCancel and the question appears: Yes saves and turns the
  // result into mrOk, No closes and drops the edits, and Cancel keeps the window open.
  if (ModalResult() == mrOk || !Modified()) return;
  switch (QuarnelPrompt().MessageDlg(TranslatedText(SPromptSaveChanges), TMsgDlgType::mtConfirmation, mbYesNoCancel)) {
    case mrYes:
      try {
        Save();
      } catch (const std::exception& error) {
        // A failed save must not close the window, or the edits would be lost with the working
        // copies.
        canClose = false;
        ShowMessage(error.what());
        return;
      }
      SetModalResult(mrOk);
      break;
    case mrNo: break;
    default: canClose = false; break;
  }
}

void ExecuteContractAdministration(TQVSchemaFieldDefinitions& definitions, TQVContractTypes& contractTypes,
                                   TQVContractApprovalRules& rules) {
  TFormQVContractAdministration form;
  form.Execute(definitions, contractTypes, rules);
}
