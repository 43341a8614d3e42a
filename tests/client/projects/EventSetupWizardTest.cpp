// The project wizard's frame as model code against the stand-in: the start of Execute, Next and
// Back with page hooks, the finish sequence with its questions, a read-only lock that cannot
// finish, and the close prompt.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelUserLocks.h"
#include "client/projects/UnitEventSetupWizard.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/documents/DocumentsPromptScript.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using projects_test::ErrorOf;
using projects_test::Qn;

// Only Open is marked as published, so a change from status 1 to status 2 is a publication and
// brings up the e-mail question at the finish.
const std::string SubdomainInfoXml = "<qn:subdomaininfo " + Qn +
                                     "><qn:eventstatuses><qn:eventstatus eventstatusid=\"1\" name=\"Draft\"/>"
                                     "<qn:eventstatus eventstatusid=\"2\" name=\"Open\" ispublished=\"1\"/>"
                                     "</qn:eventstatuses></qn:subdomaininfo>";

// Steps the wizard through Start, Next, Back and ConfirmClose with hooks in place of pages. Next
// returns true only when the finish went through; it returns false for a refusal and also for a
// plain page turn, so tests look at ActivePage() or Entered to tell these apart. Wizard works on
// the fixture's Document, which a test has to load before it calls Start.
class EventSetupWizard : public ::testing::Test {
protected:
  void SetUp() override {
    Document.SetSubdomainInfo(LoadXML(SubdomainInfoXml));
    Wizard.Hooks.Enter = [this](int page) {
      Entered.push_back(page);
      Wizard.SetChanged();  // filling a page must not count as an edit
    };
  }
  // An existing project of the stand-in, saved once so that it has a revision.
  std::string SavedProject(const std::string& attributes) {
    TEventSetupDocument document;
    document.LoadNewEventTemplate();
    document.EventXML().SetAttribute("name", "Wizard project");
    // Wrapping the text in a dummy element lets the parser split it into attributes, which are
    // then copied over those of the template. Empty text simply copies nothing.
    const TXMLNode parsed = LoadXML("<x " + attributes + "/>");
    for (const TXMLNode& attribute : parsed.Attributes())
      document.EventXML().SetAttribute(attribute.NodeName(), attribute.NodeValue());
    document.SendFinishedDocument();
    return GetAttribute(document.EventXML(), "internaleventid");
  }
  void LoadForEdit(const std::string& id) {
    Document.LoadProjectForEdit(LoadXML("<qn:event " + Qn + " internaleventid=\"" + id + "\"/>"));
  }
  permission_test::TSignedInWorld World;
  TEventSetupDocument Document;
  TEventSetupWizard Wizard{Document};
  std::vector<int> Entered;
};

TEST_F(EventSetupWizard, EditWalksThePagesAndFinishesAfterTheQuestions) {
  // Each attribute prepares a question: the published bids and the edit on the other site are
  // asked about at the finish, the latter also at the start, and status 1 is the unpublished state
  // to leave.
  LoadForEdit(SavedProject("eventstatusid=\"1\" havebidspublished=\"1\" editedinkza=\"1\""));
  TScriptedDocumentsPrompt prompt;
  prompt.ExpectMessageDlg("edited within the Corrano", mrOk);
  ASSERT_TRUE(Wizard.Start(1, false));
  EXPECT_TRUE(Document.EditLock().Locked());
  Wizard.PageChanged();
  EXPECT_EQ(Wizard.Caption(), "Project Properties --  Step 1");
  // The Enter hook has called SetChanged by now, so the wizard must clear the mark after filling a
  // page, or closing an untouched wizard would ask.
  EXPECT_FALSE(Wizard.Changed()) << "entering a page is no edit";

  int chosenType = EventTypeSealedReverse;
  Wizard.Hooks.ChosenEventType = [&] { return chosenType; };
  Document.SetSetupEventType(Document.EventType());
  while (Wizard.ActivePage() != PageTimeline) {
    ASSERT_FALSE(Wizard.Next());
    // Ends the loop if Next keeps turning pages without ever reaching the timeline.
    ASSERT_LT(Entered.size(), 10u);
  }
  // Pages 2 and 6 are left out of this walk. The caption counts the pages entered and not their
  // numbers, so page 8 is Step 6.
  EXPECT_EQ(Entered, (std::vector<int>{1, 3, 4, 5, 7, 8}));
  EXPECT_EQ(Document.EventType(), EventTypeSealedReverse);
  EXPECT_EQ(Wizard.Caption(), "Project Properties --  Step 6");

  Document.ChangeStatus("2", "2026-06-01T12:00:00");
  // Unpublish bids, the other site, then publishing: each refusal keeps the wizard open.
  prompt.ExpectMessageDlg("unpublish the bids", mrCancel);
  EXPECT_FALSE(Wizard.Next());
  // Answers are not remembered between attempts: every new Next asks from the first question
  // again, so the script has to repeat the earlier ones.
  prompt.ExpectMessageDlg("unpublish the bids", mrOk).ExpectMessageDlg("edited in Corrano", mrCancel);
  EXPECT_FALSE(Wizard.Next());
  prompt.ExpectMessageDlg("unpublish the bids", mrOk)
      .ExpectMessageDlg("edited in Corrano", mrOk)
      .ExpectMessageDlg("Would you like to send an e-mail", mrYes);
  EXPECT_TRUE(Wizard.Next());
  // The Yes is kept in the document as a request.
  EXPECT_TRUE(Document.PublishEmailRequested());
  EXPECT_TRUE(prompt.Done());
}

TEST_F(EventSetupWizard, ReadOnlyLockCannotFinish) {
  const std::string id = SavedProject("");
  LoadForEdit(id);
  TScriptedQuarnelUserLockUI lockUI;
  SetQuarnelUserLockUI(&lockUI);
  lockUI.Answers = {lcReadOnly};
  // The service refuses the lock and names user 43, and the scripted lock dialog chooses to go on
  // read-only. Start still succeeds, because a read-only wizard may be looked through.
  World.Service->SetAnswer("userlock", permission_test::LockAnswer(false, "43"));
  // The 4 is not a page number: it opens the wizard straight on PageTimeline, with a caption of
  // its own and no steps.
  ASSERT_TRUE(Wizard.Start(4, false));
  EXPECT_TRUE(Wizard.ReadOnly());
  EXPECT_EQ(Wizard.Caption(), "Project Timeline Setup");
  EXPECT_EQ(Wizard.ActivePage(), PageTimeline);
  EXPECT_FALSE(Wizard.Next()) << "the lock check refuses the save";
  EXPECT_FALSE(Document.EditLock().Locked());
  // The global pointer refers to a local object, so it is taken out before that object goes out of
  // scope.
  SetQuarnelUserLockUI(nullptr);
}

TEST_F(EventSetupWizard, ChangedRevisionAsksBeforeOverwriting) {
  const std::string id = SavedProject("");
  LoadForEdit(id);
  // In this mode the first Next already leads to the finish, so the revision question comes
  // without any page turns.
  ASSERT_TRUE(Wizard.Start(2, false));
  {
    // Saves the same project from a second document after the fixture's document was loaded, which
    // leaves the latter one revision behind.
    TEventSetupDocument theirs;
    theirs.LoadProjectForEdit(LoadXML("<qn:event " + Qn + " internaleventid=\"" + id + "\"/>"));
    theirs.SendFinishedDocument();
  }
  TScriptedDocumentsPrompt prompt;
  prompt.ExpectMessageDlg("has been modified since the time you entered", mrCancel);
  EXPECT_FALSE(Wizard.Next());
  // OK means overwrite: the save goes through although the revision is still out of date.
  prompt.ExpectMessageDlg("has been modified since the time you entered", mrOk);
  EXPECT_TRUE(Wizard.Next());
}

TEST_F(EventSetupWizard, CreatingGrantsNoRoleWithoutTheCreatorsAttendee) {
  Document.LoadNewEventTemplate();
  GQuarnelServer->SetUserId("999");
  EXPECT_EQ(ErrorOf([&] { Wizard.Start(0, false); }),
            "You do not have permission to be granted any role in a new project.  Please contact your system "
            "administrator.");
  // Uses a fresh wizard, because the first one's Start was broken off by the error. The document
  // is the same and still has no attendee for user 999, so only the administrator flag makes the
  // difference.
  TEventSetupWizard admin(Document);
  EXPECT_TRUE(admin.Start(0, true)) << "the administrator view grants nothing";
  EXPECT_EQ(admin.ActivePage(), PageStart);
}

TEST_F(EventSetupWizard, CancelAsksOnlyAfterAnEdit) {
  Document.LoadEventXML("<qn:event " + Qn + "/>");
  ASSERT_TRUE(Wizard.Start(0, true));
  // No prompt is scripted yet, since an unedited wizard has to close without a question.
  EXPECT_TRUE(Wizard.ConfirmClose());
  Wizard.SetChanged();
  TScriptedDocumentsPrompt prompt;
  prompt.ExpectMessageDlg("Closing this wizard without pressing \"Finish\"", mrCancel);
  EXPECT_FALSE(Wizard.ConfirmClose());
  prompt.ExpectMessageDlg("Closing this wizard without pressing \"Finish\"", mrOk);
  EXPECT_TRUE(Wizard.ConfirmClose());
}

TEST_F(EventSetupWizard, AValidationRefusalKeepsThePage) {
  Document.LoadEventXML("<qn:event " + Qn + "/>");
  ASSERT_TRUE(Wizard.Start(0, true));
  bool accept = false;
  // Captures accept by reference, so the test can switch the hook's answer between calls.
  Wizard.Hooks.Validate = [&](int, bool) { return accept; };
  EXPECT_FALSE(Wizard.Next());
  EXPECT_EQ(Wizard.ActivePage(), PageStart);
  accept = true;
  // The page does turn here; the false only says that the wizard is not finished.
  EXPECT_FALSE(Wizard.Next());
  EXPECT_EQ(Wizard.ActivePage(), PageEventSetup);
  accept = false;
  // Back asks the same hook as Next, so a page that refuses cannot be left in either direction.
  Wizard.Back();
  EXPECT_EQ(Wizard.ActivePage(), PageEventSetup);
  accept = true;
  Wizard.Back();
  EXPECT_EQ(Wizard.ActivePage(), PageStart);
}

}  // namespace
