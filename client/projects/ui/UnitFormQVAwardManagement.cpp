/*
 * Runs a four-page wizard over a project that is rebuilt from XML, so the caller's object stays as
 * it was. Entering a page hands it the form's project or award, and leaving it saves and,
 * depending on the way out, validates it. Next and Back go through GoToPage, while a click in the
 * tree reaches the page control's changing handler, which can refuse the move. Validation reports
 * failure by throwing, so the order of the calls decides what is left undone. After Finish the
 * caller takes the result from GetProject.
 */
#include "client/projects/ui/UnitFormQVAwardManagement.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelConnections.h"
#include "client/projects/ui/UnitFrameQVAwardAttachments.h"
#include "client/projects/ui/UnitFrameQVAwardDetails.h"
#include "client/projects/ui/UnitFrameQVAwardSummary.h"
#include "client/shell/ui/UnitFramePageControlTreeView.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"

namespace {

// Builds a page with one frame filling it and returns the frame, while the sheet comes back
// through the reference. The tab is hidden because pages are reached through the tree and the
// buttons.
template <class TFrameClass>
TFrameClass* AddPage(TPageControl* control, const char* name, const char* caption, TTabSheet*& sheet) {
  sheet = new TTabSheet(control, name, caption);
  sheet->SetTabVisible(false);
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* frame = new TFrameClass(sheet);
  layout->addWidget(frame);
  return frame;
}

}  // namespace

TFormQVAwardManagement::TFormQVAwardManagement(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVAwardManagement");
  SetCaption("Award Management");
  SetPosition(TPosition::poScreenCenter);
  resize(900, 560);
  auto* layout = new QVBoxLayout(this);
  auto* body = new QHBoxLayout();
  layout->addLayout(body, 1);
  FrameTreeView = new TFramePageControlTreeView(this);
  FrameTreeView->setObjectName("FrameTreeView");
  FrameTreeView->setFixedWidth(196);
  body->addWidget(FrameTreeView);
  PageControl = new TPageControl(this);
  PageControl->setObjectName("PageControl");
  body->addWidget(PageControl, 1);
  // The order of these four calls fixes the page indexes 0 to 3, which LoadActivePage,
  // SaveActivePage, ValidateActivePage and HelpContexts rely on.
  FrameAwardDetails = AddPage<TFrameQVAwardDetails>(PageControl, "TabSheetDetails", "Details", TabSheetDetails);
  FrameAwardSummary = AddPage<TFrameQVAwardSummary>(PageControl, "TabSheetSummary", "Summary", TabSheetSummary);
  FrameAwardAttachments =
      AddPage<TFrameQVAwardAttachments>(PageControl, "TabSheetAttachments", "Attachments", TabSheetAttachments);
  FrameAwardNotes = AddPage<TFrameQVAwardNotes>(PageControl, "TabSheetNotes", "Notes", TabSheetNotes);

  ActionList = new TActionList(this, "ActionList");
  ActionCancel = ActionList->AddAction("ActionCancel", "Cancel", [this](TAction*) { SetModalResult(mrCancel); });
  ActionHelp = ActionList->AddAction("ActionHelp", "Help", [this](TAction*) { ActionHelpExecute(); });
  ActionFinish = ActionList->AddAction("ActionFinish", "Finish", [this](TAction*) { ActionFinishExecute(); });
  ActionBack = ActionList->AddAction(
      "ActionBack", "< Back", [this](TAction*) { GoToPage(PageControl->ActivePageIndex() - 1); },
      [this](TAction* a) { a->SetEnabled(PageControl->ActivePageIndex() > 0); });
  // With four pages the last index is 3, so Next is enabled on pages 0 to 2 and Back on pages 1 to
  // 3.
  ActionNext = ActionList->AddAction(
      "ActionNext", "Next >", [this](TAction*) { GoToPage(PageControl->ActivePageIndex() + 1); },
      [this](TAction* a) { a->SetEnabled(PageControl->ActivePageIndex() < PageControl->PageCount() - 1); });
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  for (TAction* action : {ActionCancel, ActionHelp, ActionFinish, ActionBack, ActionNext}) {
    // Drops the six letters of the word Action, so ActionCancel gives a button named ButtonCancel.
    // An action added here needs a name with that prefix.
    auto* button = new TButton(this, "Button" + action->Name().substr(6), action->Caption());
    BindButton(button, action);
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);

  // The tree tells the page control's changing handler nothing about the target: remember it.
  auto original = FrameTreeView->TreeView->OnChanging;
  FrameTreeView->TreeView->OnChanging = [this, original](TTreeView* sender, TTreeNode* node, bool& allowChange) {
    // Set only while the tree's own handler runs, so a page change started there can see the
    // clicked node. It is cleared afterwards so that a move by button is not taken for a click in
    // the tree.
    FTreeTarget = node;
    if (original) original(sender, node, allowChange);
    FTreeTarget = nullptr;
  };
  PageControl->OnChanging = [this](QObject* sender, bool& allowChange) { PageChanging(sender, allowChange); };
  PageControl->OnChange = [this](QObject*) {
    LoadActivePage();
    EnableActionLists();
  };
}

TFormQVAwardManagement::~TFormQVAwardManagement() {
  // The handlers use this form's members, and the page control outlives those members because the
  // base class deletes it later. Clearing them keeps a late page change from reaching a form that
  // is half destroyed.
  PageControl->OnChanging = nullptr;
  PageControl->OnChange = nullptr;
}

bool TFormQVAwardManagement::Execute(TQVProject* project) {
  // Going through XML gives an independent copy, so Cancel needs no undo. A null project becomes
  // an empty event element.
  const std::string xml = project ? project->GetXML()
                                  : std::string("<qn:event xmlns:qn=\"") + QuarnelNodeNamespace + "\"/>";
  FProject = TQVDataObjectFactory::CreateObjectFromXML<TQVProject>(xml, true);
  ShowFirstPage();
  return ShowModal() == mrOk;
}

void TFormQVAwardManagement::ShowFirstPage() {
  // Needed when the form is shown without Execute, since LoadActivePage dereferences the project
  // for the award pages.
  if (!FProject)
    FProject = TQVDataObjectFactory::CreateObjectFromXML<TQVProject>(
        std::string("<qn:event xmlns:qn=\"") + QuarnelNodeNamespace + "\"/>", true);
  PageControl->SetActivePageIndex(0);
  FrameTreeView->SetPageControl(PageControl);
  // Called outright, so the first page is filled whether or not setting the index set off the
  // change handler.
  LoadActivePage();
  EnableActionLists();
  FrameTreeView->RefreshAllNodes();
}

void TFormQVAwardManagement::UploadAttachmentFiles() { FrameAwardAttachments->UploadFiles(); }

// The pages borrow pointers into FProject, which stays the owner. Loading on every entry lets a
// page show what others have saved; with no known page active, nothing is loaded or refreshed.
void TFormQVAwardManagement::LoadActivePage() {
  const int index = PageControl->ActivePageIndex();
  switch (index) {
    case 0: FrameAwardDetails->SetProject(FProject.get()); break;
    case 1: FrameAwardSummary->SetProject(FProject.get()); break;
    case 2: FrameAwardAttachments->SetAward(&FProject->GetAward()); break;
    case 3: FrameAwardNotes->SetAward(&FProject->GetAward()); break;
    default: return;
  }
  FrameTreeView->RefreshNodeAt(index);
}

void TFormQVAwardManagement::SaveActivePage() {
  const int index = PageControl->ActivePageIndex();
  if (index == 0) FrameAwardDetails->Save();
  else if (index == 1) FrameAwardSummary->Save();
  else return;
  FrameTreeView->RefreshNodeAt(index);
}

void TFormQVAwardManagement::ValidateActivePage() {
  const int index = PageControl->ActivePageIndex();
  if (index == 0) FrameAwardDetails->Validate();
  else if (index == 1) FrameAwardSummary->Validate();
}

// The first pass switches page actions on or off by page alone. The update calls must come after
// it, so that each action's own condition can narrow what the pass enabled.
void TFormQVAwardManagement::EnableActionLists() {
  const int active = PageControl->ActivePageIndex();
  for (int i = 0; i < PageControl->PageCount(); ++i)
    for (TActionList* list : PageControl->Pages(i)->findChildren<TActionList*>())
      for (TAction* action : list->AllActions()) action->SetEnabled(i == active);
  for (TActionList* list : PageControl->Pages(active)->findChildren<TActionList*>()) list->UpdateActions();
  ActionList->UpdateActions();
}

// An index out of range is ignored, so -1 from page 0 does nothing. Nothing is caught here: if
// saving or validating throws, the page stays active because the index is set only afterwards.
// Saving comes first, so the entries are kept even when only validation fails.
void TFormQVAwardManagement::GoToPage(int index) {
  if (index < 0 || index >= PageControl->PageCount()) return;
  SaveActivePage();
  ValidateActivePage();
  PageControl->SetActivePageIndex(index);
  LoadActivePage();
  EnableActionLists();
  FrameTreeView->SelectActivePage();
}

void TFormQVAwardManagement::PageChanging(QObject*, bool& allowChange) {
  // Without a click in the tree the target is -1, which is never above the active page, so this
  // handler then validates nothing; GoToPage has already done so itself.
  const int target = FTreeTarget ? PageControl->IndexOfPage(TFramePageControlTreeView::PageOfNode(FTreeTarget)) : -1;
  try {
    SaveActivePage();
    // Only a move forward must pass validation. From page 0 to 2 the page is validated, while from
    // 2 to 0 it is only saved.
    if (target > PageControl->ActivePageIndex()) ValidateActivePage();
  } catch (const std::exception& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    // Refusing the change keeps the user on the page with the entries that caused the error.
    allowChange = false;
  }
}

// Checks the active page and then the award as a whole. An exception from any step skips the modal
// result and so leaves the dialog open.
void TFormQVAwardManagement::ActionFinishExecute() {
  SaveActivePage();
  ValidateActivePage();
  FProject->GetAward().Validate();
  SetModalResult(mrOk);
}

void TFormQVAwardManagement::ActionHelpExecute() {
  const int index = PageControl->ActivePageIndex();
  // The table goes by page index and not by ascending number: Details is 4103 and Summary 4102.
  if (index >= 0 && index < 4) ShowContextHelp(HelpContexts[index]);
}
