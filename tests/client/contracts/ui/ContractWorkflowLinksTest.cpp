// The contract view's workflow links, the search panel and the module's commands on selected
// contracts, over the stand-in's sample contracts: notes, transitions, the override and assign
// dialogs as the user answers them, refusals of the client and of the service shown as their
// messages with nothing sent, linking, and saving the panel's condition as a saved search.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <QLineEdit>
#include <QSpinBox>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "client/contractdocs/UnitContractDocumentRevisionRows.h"
#include "client/contractdocs/UnitQVContractDocumentCreation.h"
#include "client/contracts/ui/UnitContractDocumentsEntryPoints.h"
#include "client/contracts/UnitContractGridModel.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractSearch.h"
#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/contracts/ui/UnitContractManagementCommands.h"
#include "client/contracts/ui/UnitFormQVContractImport.h"
#include "client/contracts/ui/UnitFormQVContractImportFiles.h"
#include "client/contracts/ui/UnitFormQVContractWorkflowDialogs.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesNotes.h"
#include "client/shell/ui/UnitFrameQVImport.h"
#include "client/shell/ui/UnitImportWizardPages.h"
#include "client/shell/ui/UnitMultipleMessagesDialog.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitPageControl.h"
#include "client/contracts/UnitQVContracts.h"
#include "client/core/UnitQVUsers.h"
#include "client/contracts/ui/UnitFrameContractManagement.h"
#include "client/contracts/ui/UnitFrameQVContractManagementSearch.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelServer.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/TestPaths.h"
#include "tests/client/shell/ui/SearchGridClickSupport.h"
#include "tests/client/suppliers/ui/SuppliersUiTestSupport.h"

namespace {

namespace wf = contract_workflow;

// Finds a direct child by its exact text. A null node gives null, so the result of Root can be
// passed in unchecked. The node is expanded before its children are counted, so that children made
// on opening are found as well.
TTreeNode* OpenLinkChild(TTreeNode* node, const std::string& text) {
  if (node) node->Expand(false);
  for (int i = 0; node && i < node->Count(); ++i)
    if (node->Item(i)->Text() == text) return node->Item(i);
  return nullptr;
}

// Under ROAD_SCREENSHOTS the dialog as the user sees it is saved there.
void LinkShot(QWidget& window, const std::string& name) {
  const char* folder = std::getenv("ROAD_SCREENSHOTS");
  if (!folder) return;
  // The rounds of event handling let pending layout and painting finish. The window is neither
  // shown nor hidden here, so the caller must have it in the state the picture should show.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

// Gives the scripted answers typed access to the form that was opened. It throws where a test
// would use ASSERT, because the lambdas calling it return a TModalResult. The message names the
// form that came up instead.
template <class T>
T& LinkFormOf(IModalForm& form) {
  auto* typed = dynamic_cast<T*>(&form);
  if (!typed) throw std::runtime_error("another form: " + form.FormClassName());
  return *typed;
}

// Fixture around one contract management frame on its dashboard. The tests run the page's links
// through ExecuteLinkAction, answer the dialogs through Prompt and then compare two views: the
// contract object the frame holds, and a fresh copy read by Stored.
class ContractWorkflowLinks : public TSuppliersServiceTest {
protected:
  void SetUp() override {
    TSuppliersServiceTest::SetUp();
    RegisterSearchDataObjects();
    RegisterContractSearchDataObjects();
    InitializeQVPermissionsCache();
    // Both globals belong to the whole process, so their old values are kept here and put back in
    // TearDown.
    FXslRoot = GXslRootFolder;
    FDebugXml = GDebugXml;
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    GDebugXml = true;
    // The factory is static and the frame is created on the next line, so it has to be set first.
    // Otherwise the frame would be built without the headless browser.
    TFrameContractManagement::SetBrowserFactory([](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
    Frame = std::make_unique<TFrameContractManagement>();
    // Denied is read at the time of each question, so a test can take away or give back a right
    // while the frame is open. The lambda refers to the fixture, which is one reason why TearDown
    // ends the frame itself.
    Frame->HasPermission = [this](int permission) { return Denied.count(permission) == 0; };
    Frame->ShowDashboard();
  }
  void TearDown() override {
    // The frame goes first, while the browser factory, the style sheet folder and the permissions
    // cache it was built with are still in place.
    Frame.reset();
    // An empty factory takes the headless one out again, as the static setting would otherwise
    // stay for later tests in this process.
    TFrameContractManagement::SetBrowserFactory({});
    GXslRootFolder = FXslRoot;
    GDebugXml = FDebugXml;
    FinalizeQVPermissionsCache();
    TSuppliersServiceTest::TearDown();
  }

  TTreeView& Tree() { return *Frame->FrameTreeView->TreeView; }
  TTreeNode* Root(const std::string& text) {
    for (int i = 0; i < Tree().TopLevelCount(); ++i)
      if (Tree().TopLevelNode(i)->Text() == text) return Tree().TopLevelNode(i);
    return nullptr;
  }
  // The contract found by its id and picked in the grid, as the main window's contract link does.
  TQVContract& Pick(const std::string& id) {
    // The search has to come first, because SelectContract can only pick a contract that the grid
    // lists. If it is not listed, an exception with the id ends the test here and not at a later
    // check that is harder to read.
    Frame->FrameSearch->SearchByInternalID(id);
    if (!Frame->FrameContractGrid->SelectContract(id, false)) throw std::runtime_error("contract " + id + " not listed");
    TQVContract* contract = Frame->FrameContractGrid->Model().SelectedContract();
    if (!contract) throw std::runtime_error("no single contract selected");
    // This is the object in the grid's model and not a copy. Tests keep the reference to see what
    // a link action, or its refusal, did to the contract on the page.
    return *contract;
  }
  // Starts from an object that carries nothing but the id and lets the service fill it. The result
  // shares nothing with the frame's contract, so it tells what was stored and not what the page
  // believes. The caller owns it.
  std::unique_ptr<TQVContract> Stored(const std::string& id) {
    auto contract = TQVDataObjectFactory::CreateObjectFromXML<TQVContract>("<qn:contract " + std::string(Qn) +
                                                                           " contractid=\"" + id + "\"/>", true);
    RequestDataObject(*GQuarnelServer, *contract);
    return contract;
  }
  std::string Page() const { return Frame->PageHTML(TFrameContractManagement::pgContractList); }
  // The memo prompt answered with the text (OK) or cancelled.
  void ExpectMemo(const std::string& caption, const char* text) {
    // The caption and the text are captured by value, because the lambda runs after ExpectMemo has
    // returned. The text is a bare pointer and must still be valid by then, as the null passed by
    // the caller here is.
    Prompt.ExpectModal("TFormInputQueryMemo", [caption, text](IModalForm& form) -> TModalResult {
      auto& memo = LinkFormOf<TFormInputQueryMemo>(form);
      EXPECT_EQ(memo.Caption(), caption);
      if (!text) return mrCancel;
      memo.Memo->setPlainText(QString::fromStdString(text));
      memo.ButtonOK->click();
      // The click on OK has already set the form's own result. mrNone leaves that result alone.
      return mrNone;
    });
  }
  // Counts the update requests sent so far, which includes those a test sends itself. Tests
  // therefore take the value right before a step and compare the difference.
  int Updates() const { return Requests("updatedataobject"); }

  // Permission numbers answered with no. While the set is empty, every right is granted.
  std::set<int> Denied;
  std::string FXslRoot;
  bool FDebugXml = false;
  std::unique_ptr<TFrameContractManagement> Frame;
};

TEST_F(ContractWorkflowLinks, NotesAndTransitionsFromThePageAreStoredAndShown) {
  TQVContract& contract = Pick("7001");  // Drafting, assigned to the signed-in user
  // The link's value is the number of the transition. 1 is Submit, and the same text is executed
  // further down.
  EXPECT_NE(Page().find("runAction('ActionWebBrowserPerformTransition', 'value=1')"), std::string::npos) << "Submit is a link";
  EXPECT_NE(Page().find("ActionWebBrowserAddNote"), std::string::npos);

  // "Add Note" opens "Contract Note"; cancelled, nothing is sent.
  int sentBefore = Updates();
  Prompt.ExpectModal("TFormQVContractNoteEditor", [](IModalForm&) { return mrCancel; });
  ASSERT_TRUE(Frame->ExecuteLinkAction("ActionWebBrowserAddNote", ""));
  EXPECT_EQ(Updates(), sentBefore);
  // Two lines travel as one with <br />, the page shows the note at once.
  Prompt.ExpectModal("TFormQVContractNoteEditor", [](IModalForm& form) -> TModalResult {
    auto& editor = LinkFormOf<TFormQVContractNoteEditor>(form);
    EXPECT_EQ(editor.Caption(), "Contract Note");
    editor.MemoNotes->setPlainText("Prices checked.\nVolumes agreed.");
    // The editor's own finish action closes it, so the lambda returns mrNone.
    editor.ActionFinish->Execute();
    return mrNone;
  });
  ASSERT_TRUE(Frame->ExecuteLinkAction("ActionWebBrowserAddNote", ""));
  // One request for the one note. The cancelled editor before it added none.
  EXPECT_EQ(Updates(), sentBefore + 1);
  EXPECT_NE(Page().find("Prices checked."), std::string::npos) << "the page shows the new note";
  // Cancelling a contract asks for the reason; cancelling that prompt sends nothing.
  const int before = Updates();
  ExpectMemo("Cancel Contract", nullptr);
  // 9 is the transition that cancels a contract. Its reason prompt comes before anything is sent,
  // so leaving the prompt must keep the count where it was.
  ASSERT_TRUE(Frame->ExecuteLinkAction("ActionWebBrowserPerformTransition", "value=9"));
  EXPECT_EQ(Updates(), before);
  // Submitting needs no prompt.
  ASSERT_TRUE(Frame->ExecuteLinkAction("ActionWebBrowserPerformTransition", "value=1"));
  EXPECT_EQ(contract.GetContractStateID().GetState(), wf::csApproval) << "the contract is requested again";
  EXPECT_NE(Page().find("Approval"), std::string::npos);

  // The checks above looked at the frame's own contract. From here on a separate copy from the
  // service shows that the state and the note were really stored.
  auto stored = Stored("7001");
  EXPECT_EQ(stored->GetContractStateID().GetState(), wf::csApproval);
  TQVContractNoteList& notes = stored->GetNotes().GetList();
  // An ASSERT, because the next line indexes the last note with Count() - 1.
  ASSERT_GT(notes.Count(), 0);
  // The line break typed in the editor is stored as <br />. The note is still the last one, so the
  // submission after it added no note of its own.
  EXPECT_EQ(notes.GetItem(notes.Count() - 1).GetNotes().GetAsString(), "Prices checked.<br />Volumes agreed.");
}

TEST_F(ContractWorkflowLinks, ARejectCarriesTheChosenRevisionFileAsTheNextMinorRevision) {
  RegisterContractDocumentDataObjects();  // as the program's start-up does
  // The revision is contract documents' business, reached as the program's start-up installs it.
  TContractDocumentsEntryPoints entryPoints;
  entryPoints.AttachRevisionFile = TContractDocumentRevisionRules::AttachTransitionRevision;
  SetContractDocumentsEntryPoints(entryPoints);
  // Takes the entry points out again however the test ends. A failed ASSERT returns early, and a
  // plain call at the end would then be skipped and leave them installed for later tests.
  struct TUninstall {
    ~TUninstall() { SetContractDocumentsEntryPoints({}); }
  } uninstall;
  TQVContract& contract = Pick("7001");  // Drafting, with two document revisions
  ASSERT_TRUE(Frame->ExecuteLinkAction("ActionWebBrowserPerformTransition", "value=1"));
  ASSERT_EQ(contract.GetContractStateID().GetState(), wf::csApproval);
  // The revisions are counted on a copy read from the service before the rejection. Both the
  // reference taken from it and the copy itself live until the end of the test.
  auto before = Stored("7001");
  TQVContractDocumentRevisions& old = TContractDocumentRevisionRules::RevisionsOf(*before);
  ASSERT_NE(old.GetCurrentRevision(), nullptr);
  const int major = old.GetCurrentRevision()->GetMajorVersionNumber().GetAsInteger();
  const int count = old.GetList().Count();

  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "contract-reject-revision";
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "cartons-redlined.docx").string();
  // The stream is a temporary and is closed at the end of this statement, so the file is complete
  // before the dialog hands it on.
  std::ofstream(file) << "redlined terms";
  Prompt.ExpectModal("TFormQVContractRejectPrompt", [&](IModalForm& form) -> TModalResult {
    auto& prompt = LinkFormOf<TFormQVContractRejectPrompt>(form);
    prompt.EditNotes->setPlainText("Prices above the frame.");
    prompt.EditNewRevision->setText(QString::fromStdString(file));
    prompt.ButtonOK->click();
    return mrNone;
  });
  // 3 is the rejection. It is possible here because the submission above brought the contract to
  // Approval.
  ASSERT_TRUE(Frame->ExecuteLinkAction("ActionWebBrowserPerformTransition", "value=3"));
  ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
  EXPECT_EQ(contract.GetContractStateID().GetState(), wf::csRejected);

  auto after = Stored("7001");
  TQVContractDocumentRevisionList& list = TContractDocumentRevisionRules::RevisionsOf(*after).GetList();
  ASSERT_EQ(list.Count(), count + 1) << "the revision is kept with the contract";
  TQVContractDocumentRevision* added = nullptr;
  // The new document carries the file's name without its extension, so "cartons-redlined.docx" is
  // looked for as "cartons-redlined".
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i).GetLibraryDocument().GetName().GetAsString() == "cartons-redlined") added = &list.GetItem(i);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->GetMajorVersionNumber().GetAsInteger(), major);
  // The new revision keeps the major number and must have a higher minor number than every other
  // revision with that major. Next to 1.0 and 1.1, for example, it would have to be at least 1.2.
  // Revisions with another major number are left out of the comparison.
  for (int i = 0; i < list.Count(); ++i)
    if (&list.GetItem(i) != added && list.GetItem(i).GetMajorVersionNumber().GetAsInteger() == major) {
      EXPECT_GT(added->GetMinorVersionNumber().GetAsInteger(), list.GetItem(i).GetMinorVersionNumber().GetAsInteger());
    }
  std::filesystem::remove_all(folder);
}

TEST_F(ContractWorkflowLinks, RefusalsShowTheirMessageAndSendNothing) {
  // Another user's contract without the right to act for others: refused before any prompt.
  Denied = {PermissionActOnOthersContracts};
  Pick("7002");  // Approval, assigned to Hal Harbor
  int before = Updates();
  Prompt.ExpectMessageDlg("You are not authorized to perform this transition.", mrOk);
  Frame->ExecuteLinkAction("ActionWebBrowserPerformTransition", "value=2");
  EXPECT_EQ(Updates(), before);
  // With the right the user confirms first; Cancel ends it.
  Denied.clear();
  Prompt.ExpectMessageDlg("You are not currently assigned to this contract", mrCancel);
  // The same link as before. With the right granted, the flat refusal becomes a question, and
  // cancelling it also ends before a request is sent.
  Frame->ExecuteLinkAction("ActionWebBrowserPerformTransition", "value=2");
  EXPECT_EQ(Updates(), before);

  // The page was made from Drafting, but meanwhile the contract was cancelled: the service
  // refuses the submission and says why.
  Pick("7012");
  // A second copy of the contract plays the other user. Its cancellation goes straight to the
  // service, so the contract in the frame still stands at Drafting and its page still offers
  // Submit.
  auto elsewhere = Stored("7012");
  UpdateDataObject(*GQuarnelServer, elsewhere->GetStateTransitions().AddTransition(wf::caCancel));
  // Taken again after the cancellation, because that was an update request too and would otherwise
  // be counted with the submission.
  before = Updates();
  Prompt.ExpectMessageDlg("The specified transition is invalid.", mrOk);
  Frame->ExecuteLinkAction("ActionWebBrowserPerformTransition", "value=1");
  // One request more, unlike in the cases above: by its own outdated state the client sees nothing
  // wrong, so the submission goes out and the service turns it down.
  EXPECT_EQ(Updates(), before + 1);
  EXPECT_EQ(Stored("7012")->GetContractStateID().GetState(), wf::csCanceled);

  // A link value that is no number.
  Prompt.ExpectMessageDlg("'x' is not a valid integer value", mrOk);
  Frame->ExecuteLinkAction("ActionWebBrowserPerformTransition", "value=x");
}

// A record the service refuses does not stay in the contract's lists: the next link starts from
// the state the page shows.
TEST_F(ContractWorkflowLinks, ARefusedTransitionOverrideOrAssignmentIsTakenBack) {
  TQVContract& contract = Pick("7001");  // Drafting, assigned to the signed-in user
  // A reference into the frame's contract. The counts below therefore show directly whether a
  // refused record was left behind in its list.
  TQVContractStateTransitionList& transitions = contract.GetStateTransitions().GetList();
  const int transitionCount = transitions.Count();
  // This is the state worked out from the list of transitions, which a leftover record would
  // change. The contract's own state field is checked separately on the next line.
  const TContractState shown = contract.GetStateTransitions().GetCurrentState();
  ASSERT_EQ(contract.GetContractStateID().GetState(), wf::csDrafting);

  // The error is queued and answers a coming request, so it has to be pushed before the link runs.
  Service->PushStatusHead(TLocalService::ErrorHead("The contract is being edited elsewhere."));
  Prompt.ExpectMessageDlg("The contract is being edited elsewhere.", mrOk);
  Frame->ExecuteLinkAction("ActionWebBrowserPerformTransition", "value=1");
  ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
  EXPECT_EQ(transitions.Count(), transitionCount) << "the refused Submit is taken back";
  EXPECT_EQ(contract.GetStateTransitions().GetCurrentState(), shown);

  // The override dialog, answered with Revising; the service refuses the override too.
  const auto overrideTo = [&](bool refuse) {
    // The flag is captured by value, because this lambda runs when the dialog opens and by then
    // the parameter of overrideTo is gone. The other names are locals of the test and can be
    // captured by reference.
    Prompt.ExpectModal("TFormQVContractOverrideState", [&, refuse](IModalForm& form) -> TModalResult {
      auto& dialog = LinkFormOf<TFormQVContractOverrideState>(form);
      // The states are numbered from 1 and the lines of the box from 0, so a state stands at its
      // number minus one.
      dialog.ComboBoxNewStatus->setCurrentIndex(wf::csRevising - 1);
      // Pushed right before the click on OK. Pushed any earlier, the error could be used up by a
      // request made while the dialog is being opened.
      if (refuse) Service->PushStatusHead(TLocalService::ErrorHead("The override could not be stored."));
      dialog.ButtonOK->click();
      return mrNone;
    });
  };
  overrideTo(true);
  Prompt.ExpectMessageDlg("The override could not be stored.", mrOk);
  Frame->ExecuteLinkAction("ActionWebBrowserOverrideState", "");
  ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
  EXPECT_EQ(transitions.Count(), transitionCount);
  // Sent again from Drafting, the override is no invalid transition and is stored.
  overrideTo(false);
  ASSERT_TRUE(Frame->ExecuteLinkAction("ActionWebBrowserOverrideState", ""));
  ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
  // Read from the service, since the second override has to be stored and not just shown.
  EXPECT_EQ(Stored("7001")->GetContractStateID().GetState(), wf::csRevising);

  // An assignment the service refuses leaves the assign history as it was.
  TQVContract& unassigned = Pick("7012");
  TQVContractAssignedActionList& history = unassigned.GetAssignHistory().GetList();
  const int historyCount = history.Count();
  // Stays false when the dialog never opened or had no candidate. The ASSERT below then tells that
  // case apart from a failure to take the assignment back.
  bool offered = false;
  Prompt.ExpectModal("TFormQVContractAssign", [&](IModalForm& form) -> TModalResult {
    auto& dialog = LinkFormOf<TFormQVContractAssign>(form);
    // The first line is "(unassigned)" and the last one "Other...", so a real candidate needs at
    // least three lines. The first candidate is then at index 1.
    if (dialog.ComboBoxAssignee->count() < 3) return mrCancel;
    offered = true;
    dialog.ComboBoxAssignee->setCurrentIndex(1);
    Service->PushStatusHead(TLocalService::ErrorHead("The assignment could not be stored."));
    dialog.ButtonOK->click();
    return mrNone;
  });
  Prompt.ExpectMessageDlg("The assignment could not be stored.", mrOk);
  Frame->ExecuteLinkAction("ActionWebBrowserAssignContract", "");
  ASSERT_TRUE(offered) << "the contract's parties offer a candidate";
  ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
  EXPECT_EQ(history.Count(), historyCount);
  // A contract counts as unassigned both when the assignee has no value and when the value is
  // empty, so the two are tested together.
  EXPECT_FALSE(Stored("7012")->GetAssigneeID().HasValue() && !Stored("7012")->GetAssigneeID().GetAsString().empty());
}

TEST_F(ContractWorkflowLinks, TheOverrideDialogKeepsItsRulesAndNeedsTheRight) {
  Denied = {PermissionOverrideContractState};
  Pick("7014");  // Rejected
  Prompt.ExpectMessageDlg("You do not have permission to override the contract status.", mrOk);
  Frame->ExecuteLinkAction("ActionWebBrowserOverrideState", "");
  Denied.clear();

  Prompt.ExpectModal("TFormQVContractOverrideState", [&](IModalForm& form) -> TModalResult {
    auto& dialog = LinkFormOf<TFormQVContractOverrideState>(form);
    EXPECT_EQ(dialog.LabelOldStatusValue->text().toStdString(), "Rejected");
    EXPECT_EQ(dialog.ComboBoxNewStatus->count(), 11);
    EXPECT_EQ(dialog.NewState(), wf::csRejected) << "the contract's own state is chosen first";
    dialog.ButtonOK->click();
    // mrNone after a click on OK means that the dialog refused and stayed open. The next attempts
    // can therefore go on in the same dialog.
    EXPECT_EQ(dialog.ModalResult(), mrNone) << "its own state is no new state";
    dialog.ComboBoxNewStatus->setCurrentIndex(wf::csApproval - 1);
    dialog.ButtonOK->click();
    EXPECT_EQ(dialog.ModalResult(), mrNone);
    // The third choice is a valid one, so this time the click on OK closes the dialog and lets the
    // override be sent.
    dialog.ComboBoxNewStatus->setCurrentIndex(wf::csRevising - 1);
    dialog.EditNotes->setPlainText("Supplier sent\nnew prices.");
    LinkShot(dialog, "contract-override-state");
    dialog.ButtonOK->click();
    return mrNone;
  });
  // Both messages are raised from inside the dialog's handler above, in the order of its clicks.
  // They are scripted here, before the link runs, because the handler is only called then.
  Prompt.ExpectMessageDlg("Please select a new state.", mrOk);
  Prompt.ExpectMessageDlg("You cannot directly override into the approval status.", mrOk);
  ASSERT_TRUE(Frame->ExecuteLinkAction("ActionWebBrowserOverrideState", ""));
  auto stored = Stored("7014");
  EXPECT_EQ(stored->GetContractStateID().GetState(), wf::csRevising);
  TQVContractStateTransition* last = stored->GetStateTransitions().GetLastTransition();
  ASSERT_NE(last, nullptr);
  // The note belongs to the transition the override added, and its line break is stored as <br />,
  // as in a note of the contract.
  EXPECT_EQ(last->GetNote().GetNotes().GetAsString(), "Supplier sent<br />new prices.");
}

TEST_F(ContractWorkflowLinks, TheAssignDialogRefusesNoChangeAndStoresTheChosenUser) {
  Pick("7012");  // unassigned
  // Filled in by the dialog's handler. If it is still empty afterwards, no candidate was offered
  // and there is nothing to compare.
  std::string chosen;
  Prompt.ExpectModal("TFormQVContractAssign", [&](IModalForm& form) -> TModalResult {
    auto& dialog = LinkFormOf<TFormQVContractAssign>(form);
    EXPECT_EQ(dialog.LabelCurrentAssigneeValue->text().toStdString(), "(unassigned)");
    const int count = dialog.ComboBoxAssignee->count();
    EXPECT_GE(count, 2);
    EXPECT_EQ(dialog.ComboBoxAssignee->itemText(0).toStdString(), "(unassigned)");
    EXPECT_EQ(dialog.ComboBoxAssignee->itemText(count - 1).toStdString(), "Other...");
    dialog.ButtonOK->click();
    // Choosing what is already set is refused with the message scripted below, and the dialog
    // stays open for the real choice.
    EXPECT_EQ(dialog.ModalResult(), mrNone) << "(unassigned) for an unassigned contract";
    if (count < 3) return mrCancel;
    dialog.ComboBoxAssignee->setCurrentIndex(1);
    // The user is read from the dialog and not written into the test, since the candidates depend
    // on the parties of the contract.
    chosen = dialog.SelectedUserID();
    dialog.EditNotes->setPlainText("Please check the terms.");
    LinkShot(dialog, "contract-assign");
    dialog.ButtonOK->click();
    return mrNone;
  });
  Prompt.ExpectMessageDlg("The assignee you selected is the current assignee.", mrOk);
  ASSERT_TRUE(Frame->ExecuteLinkAction("ActionWebBrowserAssignContract", ""));
  ASSERT_FALSE(chosen.empty()) << "the contract's parties offer a candidate";
  EXPECT_EQ(Stored("7012")->GetAssigneeID().GetAsString(), chosen);
}

TEST_F(ContractWorkflowLinks, LinkingThreeContractsSendsThreePairsAndTheViewListsThem) {
  Frame->FrameSearch->ShowSearch(*TQVContractSearch::Create());
  Frame->FrameSearch->ExecuteSearch();
  TContractGridModel& grid = Frame->FrameContractGrid->Model();
  // Three rows are needed, because the loop below selects rows 0 to 2 without looking further.
  ASSERT_GE(grid.RowCount(), 3);
  for (int row = 0; row < 3; ++row) grid.SetRowSelected(row, true);
  ASSERT_EQ(grid.SelectedContracts().size(), 3u);
  std::vector<std::string> ids;
  // The ids are copied as text. The selection changes later in the test, and the ids are what the
  // same three contracts are found by again.
  for (TQVContract* contract : grid.SelectedContracts()) ids.push_back(contract->GetContractID().GetAsString());
  const std::string first = ids.front();
  // The state of the link action is brought up to date for the new selection before it is read and
  // executed.
  Frame->UpdateActions();
  ASSERT_TRUE(Frame->ActionLinkContracts->Enabled());
  Prompt.ExpectMessageDlg("The selected contracts have been successfully linked.", mrOk);
  ASSERT_TRUE(Frame->ActionLinkContracts->Execute());
  // Three pairs: each contract is linked to the two others.
  const auto linksOf = [&](const std::string& id) {
    const std::string xml = Stored(id)->GetXML();
    size_t count = 0;
    for (size_t at = xml.find("linkedcontractid"); at != std::string::npos; at = xml.find("linkedcontractid", at + 1)) ++count;
    return count;
  };
  for (const std::string& id : ids) EXPECT_EQ(linksOf(id), 2u) << id;
  Frame->FrameContractGrid->SelectContract(first, false);
  EXPECT_NE(Page().find("Linked Contracts"), std::string::npos);

  // Unlinking takes them away again.
  Prompt.ExpectMessageDlg("The selected contracts have been successfully unlinked.", mrOk);
  // Showing the first contract has left a single row selected. The three are selected again by id,
  // and every other row is expressly cleared so that no further contract is unlinked.
  for (int row = 0; row < grid.RowCount(); ++row)
    grid.SetRowSelected(row, std::find(ids.begin(), ids.end(), grid.RowContract(row).GetContractID().GetAsString()) != ids.end());
  Frame->UpdateActions();
  ASSERT_TRUE(Frame->ActionUnlinkContracts->Execute());
  for (const std::string& id : ids) EXPECT_EQ(linksOf(id), 0u) << id;
}

TEST_F(ContractWorkflowLinks, TheSearchPanelSavesTheConditionOfASavedSearchUnderANewName) {
  // Opens the search panel, which the next line expects to be no longer hidden.
  Frame->ActionSearch->Execute();
  EXPECT_FALSE(Frame->PanelSearch->isHidden());
  Tree().SetSelected(OpenLinkChild(Root("Saved Searches"), "Master services agreements"));
  ASSERT_NE(Frame->FrameSearch->SourceSavedSearch(), nullptr) << "the panel edits the picked saved search";
  EXPECT_TRUE(Frame->FrameSearch->ActionSave->Enabled());
  // Publishing a saved search of one's own asks first; Cancel sends nothing.
  const int before = Updates();
  // Publishing is tried only where the action is offered. Where it is hidden, the question would
  // not come and the scripted answer would be left over.
  if (Frame->FrameSearch->ActionPublish->isVisible()) {
    Prompt.ExpectMessageDlg("Are you sure you want to publish this search", mrCancel);
    Frame->FrameSearch->ActionPublish->Execute();
    EXPECT_EQ(Updates(), before);
  }
  Prompt.ExpectInputQuery("Enter the name of the saved search:", true, "Services, second look");
  Frame->FrameSearch->ActionCreateSavedSearch->Execute();
  // The tree is opened and searched again, because the new entry was added after the first look.
  ASSERT_NE(OpenLinkChild(Root("Saved Searches"), "Services, second look"), nullptr);
  EXPECT_EQ(Tree().Selected()->Text(), "Services, second look");
  TContractGridModel& grid = Frame->FrameContractGrid->Model();
  // With no rows the loop below would check nothing and the test would pass without having seen a
  // result.
  ASSERT_GT(grid.RowCount(), 0);
  for (int row = 0; row < grid.RowCount(); ++row)
    EXPECT_EQ(grid.Cell(grid.ColumnByTag(cgcType), row), "Master services agreement") << row;
  // Nothing is the source now: Save has nothing to save.
  Frame->FrameSearch->ClearSource();
  EXPECT_FALSE(Frame->FrameSearch->ActionSave->Enabled());
}

TEST_F(ContractWorkflowLinks, TheSearchPanelsOperatorCellOpensOnAClickAndTakesTheClickedLine) {
  Frame->ActionSearch->Execute();
  // The cells are clicked with the mouse, so the frame must have a size and be shown. Otherwise
  // the grid has no real positions to hit.
  Frame->resize(1200, 800);
  Frame->show();
  TFrameSearchGrid& search = *Frame->FrameSearch->FrameSearchGrid;
  // The second row is the one used, so two have to exist.
  ASSERT_GE(search.Grid->RowCount(), 2);
  const int row = 1;
  ASSERT_NE(search.RowClause(row), nullptr);
  bool chosen = false;
  const std::vector<std::string> fields = ChooseInSearchGridCell(search, TFrameSearchGrid::ColumnFieldName, row, "", chosen);
  ASSERT_FALSE(fields.empty()) << "the field cell's list did not open";
  ASSERT_TRUE(chosen);
  // The choice must reach the clause behind the row, which is expected to hold the first field the
  // list offered.
  EXPECT_EQ(search.RowClause(row)->FieldName(), fields.front());
  // The operator comes second, when the clause already has its field.
  const std::vector<std::string> operators =
      ChooseInSearchGridCell(search, TFrameSearchGrid::ColumnOperator, row, "contains", chosen);
  ASSERT_FALSE(operators.empty()) << "the operator cell's list did not open";
  EXPECT_TRUE(chosen) << "no \"contains\" among the operators";
  EXPECT_EQ(search.Grid->Cell(TFrameSearchGrid::ColumnOperator, row), "contains");
  EXPECT_EQ(search.RowClause(row)->OperatorCaption(), "contains");
  // Choosing a line also ends the editing of the cell, so the grid is left ready for the next
  // click.
  EXPECT_FALSE(search.Grid->IsEditing());
}

TEST_F(ContractWorkflowLinks, TwentyFiveRowsWithOneBadRowAreImportedInThreeBatches) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "contract-import-window";
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "contracts.csv").string();
  const std::string terms = (folder / "frame-terms.pdf").string();
  // This file is never written. Its name goes into one row so that the import meets a path that
  // leads nowhere.
  const std::string missing = (folder / "missing.pdf").string();
  std::ofstream(terms) << "%PDF-1.4\n% frame terms\n";
  {
    // The braces around this part close the stream before the wizard opens the file, so all of the
    // rows are on disk by then.
    std::ofstream out(file);
    out << "Contract Name,Contract Description,Attachment File Path\n";
    // Row 5 names the existing file and row 13 the missing one. The other 23 rows have an empty
    // third column.
    for (int i = 1; i <= 25; ++i)
      out << "Frame agreement " << i << ",Call-offs " << i << "," << (i == 13 ? missing : i == 5 ? terms : "") << "\n";
  }
  TFormQVContractImport form;
  // Both answers about the owner are given by the test, so the import form does not have to work
  // out the user's role or rights.
  form.OwnerRole = [](TQVUser&) { return std::string("31"); };
  form.MayOwnContracts = [] { return false; };
  form.SetUp(Frame->ContractTypes(), Frame->FieldDefinitions());
  // No type is chosen at the start. That makes the missing type the first thing the page complains
  // about.
  EXPECT_EQ(form.ComboBoxContractType->currentIndex(), -1);
  TFrameQVImport& wizard = *form.FrameImport;
  wizard.EditFileName->setText(QString::fromStdString(file));
  // The first page's checks, in order; the wizard stays there.
  const auto next = [&] {
    // Turns a refusal into its text and gives an empty string when the step went through. This
    // lets the checks below compare the messages one after the other.
    try {
      wizard.ActionNextExecute();
    } catch (const std::exception& error) {
      return std::string(error.what());
    }
    return std::string();
  };
  EXPECT_EQ(next(), "Please specify a contract type.");
  form.ComboBoxContractType->setCurrentIndex(form.ComboBoxContractType->findText("Framework purchase agreement"));
  // With the type chosen, the same step gets one check further and now asks for the owner.
  EXPECT_EQ(next(), "Please specify a contract owner.");
  EXPECT_NE(wizard.PageControl->ActivePage(), wizard.TabSheetRecords);
  // A user object with nothing but an id is filled by the service, so that the form has a display
  // name to show.
  auto owner = TQVUser::Create();
  owner->GetUserID().SetAsString("42");
  RequestDataObject(*GQuarnelServer, *owner);
  form.SetOwner(*owner);
  EXPECT_EQ(form.EditContractOwner->text().toStdString(), owner->GetDisplayNameWithCompany());
  ASSERT_EQ(next(), "");
  ASSERT_EQ(wizard.PageControl->ActivePage(), wizard.TabSheetRecords);
  wizard.Params.EditStartImport->setValue(2);
  LinkShot(form, "contract-import-records");

  // Finish lists the files the rows name; Cancel there imports nothing and allows nothing.
  std::vector<std::string> listed;
  const auto listFiles = [&](IModalForm& modal) {
    TListView& list = *LinkFormOf<TFormQVContractImportFiles>(modal).ListViewFiles;
    // The helper is used by both openings of the window, and the second list must not be appended
    // to the first.
    listed.clear();
    for (int i = 0; i < list.ItemCount(); ++i)
      listed.push_back(list.Items(i)->Caption() + " #" + list.Items(i)->SubItem(0) + " " + list.Items(i)->SubItem(1));
  };
  Prompt.ExpectModal("TFormQVContractImportFiles", [&](IModalForm& modal) -> TModalResult {
    listFiles(modal);
    return mrCancel;
  });
  ASSERT_EQ(next(), "");
  // The two files come in the order of their rows, each with its record number and whether the
  // file exists. Rows without a path are not listed.
  EXPECT_EQ(listed, (std::vector<std::string>{terms + " #5 Yes", missing + " #13 No"}));
  EXPECT_EQ(wizard.Result(), 0);
  EXPECT_EQ(wizard.PageControl->ActivePage(), wizard.TabSheetRecords);
  EXPECT_EQ(form.Batch().GetList().Count(), 0) << "no row was imported";
  EXPECT_TRUE(form.ConfirmedFiles().empty());
  // Cancelling must not leave the listed file allowed for uploading.
  EXPECT_FALSE(IsUploadFileAllowed(terms));

  Prompt.ExpectModal("TFormQVContractImportFiles", [&](IModalForm& modal) -> TModalResult {
    listFiles(modal);
    LinkShot(dynamic_cast<QWidget&>(modal), "contract-import-files");
    return mrOk;
  });
  // This second window comes after the list of files was accepted. It reports the row that could
  // not be imported, while the others go through.
  Prompt.ExpectModal("TFormMultipleMessagesDialog", [&](IModalForm& modal) -> TModalResult {
    auto& dialog = LinkFormOf<TFormMultipleMessagesDialog>(modal);
    EXPECT_NE(dialog.MemoMessages->toPlainText().toStdString().find("Record #13: The file \"" + missing + "\" does not exist."),
              std::string::npos)
        << dialog.MemoMessages->toPlainText().toStdString();
    return mrOk;
  });
  ASSERT_EQ(next(), "");
  ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
  EXPECT_EQ(wizard.Result(), 1);
  TQVUpdateContracts& batch = form.Batch();
  // 25 rows less record 13 leave 24 contracts in the batch.
  ASSERT_EQ(batch.GetList().Count(), 24) << "the row naming a missing file is left out";
  EXPECT_EQ(form.ConfirmedFiles(), std::vector<std::string>{terms}) << "the missing file is no confirmed one";
  EXPECT_FALSE(IsUploadFileAllowed(terms)) << "allowed only while the import uploads";

  // Without the confirmation the file is refused before any contract is sent.
  const int updatesBefore = Updates();
  std::string refusal;
  try {
    // Called without the confirmed files. The batch still names the attachment of row 5, so the
    // upload is refused as a whole and not just for that contract.
    Frame->Commands().UploadImportedContracts(batch);
  } catch (const std::exception& error) {
    refusal = error.what();
  }
  EXPECT_NE(refusal.find("neither chosen by you nor written by this program"), std::string::npos) << refusal;
  EXPECT_EQ(Updates(), updatesBefore);
  // The refusal leaves by an exception, and the wait form must be closed on that way out too.
  EXPECT_FALSE(Prompt.WaitVisible) << "the wait form is closed";

  // Clears the entries of the refused attempt, so the steps collected below belong to the second
  // upload alone.
  Prompt.WaitLog.clear();
  Frame->Commands().UploadImportedContracts(batch, form.ConfirmedFiles());
  EXPECT_FALSE(IsUploadFileAllowed(terms)) << "the confirmation held for this import only";
  // One step of the wait form's bar per batch of ten: 10, 20 and 24 of 24.
  std::vector<std::string> steps;
  bool contracts = false;
  for (const std::string& entry : Prompt.WaitLog) {
    // Progress entries count only after the line about uploading contracts, and a reset to 0 is no
    // step. That leaves out the progress of whatever ran before it.
    if (entry.find("Uploading Contracts") != std::string::npos) contracts = true;
    if (contracts && entry.rfind("SetWaitProgressPosition ", 0) == 0 && entry != "SetWaitProgressPosition 0")
      steps.push_back(entry.substr(24));
  }
  // The positions are rounded percentages: 10 of 24 is 41.7 and gives 42, 20 of 24 is 83.3 and
  // gives 83, and 24 of 24 gives 100.
  EXPECT_EQ(steps, (std::vector<std::string>{"42", "83", "100"}));
  EXPECT_FALSE(Prompt.WaitVisible) << "the wait form is closed";
  // Index 23 is the last of the 24 contracts. With row 13 left out, the later rows have moved up
  // by one, so this is row 25 and not row 24.
  const std::string last = batch.GetList().GetItem(23).GetContractID().GetAsString();
  auto stored = Stored(last);
  EXPECT_EQ(stored->GetName().GetAsString(), "Frame agreement 25");
  // The owner chosen in the wizard, user 42, has to be stored among the contract's attendees.
  EXPECT_NE(stored->FindAttendeeByUser("42", false), nullptr);
  // Index 4 is row 5, since it lies before the row that was left out. It is the row with the
  // existing file, so exactly one document is expected.
  auto attached = Stored(batch.GetList().GetItem(4).GetContractID().GetAsString());
  EXPECT_EQ(attached->GetName().GetAsString(), "Frame agreement 5");
  EXPECT_EQ(attached->GetDocuments().GetList().Count(), 1);
  std::filesystem::remove_all(folder);
}

}  // namespace
