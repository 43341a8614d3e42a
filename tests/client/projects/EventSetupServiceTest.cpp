// The project wizard's document against the stand-in service: a new project from the template,
// saved and read back; an edit with deletions; the revision check; a failed save keeps the edits.

#include <gtest/gtest.h>

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelUserLocks.h"
#include "client/projects/UnitEventSetupDocument.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/documents/DocumentsPromptScript.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using projects_test::ErrorOf;
using projects_test::Qn;

// Drives TEventSetupDocument through template, edit, save and reload against the signed-in world.
// Tests change EventXML() directly, send it, and then load the same id into a second document, so
// that the checks see what the service stored and not what the first document still holds in
// memory. gtest builds a new fixture, and with it a new World, for each test.
class EventSetupService : public ::testing::Test {
protected:
  TQuarnelServer& Session() { return *GQuarnelServer; }
  // A new project saved through the creation flow's requests; its id.
  std::string CreateProject(const std::string& name) {
    // Sends a document that came from the template and not from LoadProjectForEdit, so the service
    // has to assign the ids. The name and one lot are the data the other tests later look for.
    TEventSetupDocument document;
    document.LoadNewEventTemplate();
    document.EventXML().SetAttribute("name", name);
    const TXMLNode lots = AppendElement(document.EventXML(), "qn:lotgroups");
    const TXMLNode group = AppendElement(lots, "qn:lotgroup");
    const TXMLNode lot = AppendElement(group, "qn:lot");
    // This id is in braces and no integer, so a reload can tell whether the save replaced it with
    // one of the service's own.
    lot.SetAttribute("internallotid", "{5A1F0000-0000-0000-0000-000000000001}");
    lot.SetAttribute("name", "Copper");
    document.SendFinishedDocument();
    // Read only after the send: the callers load by this id and parse it as an integer, so the
    // save must have written it back into the document.
    return GetAttribute(document.EventXML(), "internaleventid");
  }
  void LoadForEdit(TEventSetupDocument& document, const std::string& id) {
    // Only a stub with the id and the name "x" is passed in. A reload that shows "Copper tender"
    // therefore proves that the project's data came from the service and not from this element.
    document.LoadProjectForEdit(LoadXML("<qn:event " + Qn + " internaleventid=\"" + id + "\" name=\"x\"/>"));
  }
  permission_test::TSignedInWorld World;
};

TEST_F(EventSetupService, TemplateHoldsTheCreatorsAttendee) {
  TEventSetupDocument document;
  document.LoadNewEventTemplate();
  EXPECT_TRUE(document.IsNewProject());
  EXPECT_TRUE(document.EventXML().SelectSingleNode("qn:attendees/qn:attendee[@userid='42']"));
  EXPECT_TRUE(document.IsRevisionCurrent()) << "a new project asks nothing";
  // No revision request may have been recorded, which shows that the true above was decided
  // without the service.
  EXPECT_TRUE(World.RequestsOf("eventrevision").empty());

  // Another user's template has no attendee for the creator: the no-role message, not a failure.
  Session().SetUserId("999");
  EXPECT_EQ(ErrorOf([&] { document.GrantCreatorRole(); }),
            "You do not have permission to be granted any role in a new project.  Please contact your system "
            "administrator.");
}

TEST_F(EventSetupService, CreatedProjectIsStoredAndReadBack) {
  const std::string id = CreateProject("Copper tender");
  // Stops the test here on an empty id, because std::stoi further down would throw on it.
  ASSERT_FALSE(id.empty());
  TEventSetupDocument document;
  LoadForEdit(document, id);
  EXPECT_FALSE(document.IsNewProject());
  EXPECT_EQ(GetAttribute(document.EventXML(), "name"), "Copper tender");
  // The first save counts as revision 1; the test with deletions builds on this and expects 2
  // after one more save.
  EXPECT_EQ(GetAttribute(document.EventXML(), "revision"), "1");
  EXPECT_FALSE(GetAttribute(document.EventXML(), "servertime").empty()) << "the answer's td";
  EXPECT_FALSE(GetAttributeNode(document.EventXML(), "updatedexchangerates")) << "working marks are not stored";
  const TXMLNode lot = document.EventXML().SelectSingleNode("qn:lotgroups/qn:lotgroup/qn:lot");
  ASSERT_TRUE(lot);
  int lotId = 0;
  EXPECT_TRUE(TryStrToInt(GetAttribute(lot, "internallotid"), lotId)) << "the temporary id became an integer";
  EXPECT_TRUE(document.IsRevisionCurrent());
  // The lock is bound to the project's own id, so it covers this project and no other.
  EXPECT_EQ(document.EditLock().ApplicationID(), std::stoi(id));
}

TEST_F(EventSetupService, EditWithDeletionsRaisesTheRevision) {
  const std::string id = CreateProject("Zinc tender");
  TEventSetupDocument document;
  LoadForEdit(document, id);
  document.EventXML().SetAttribute("description", "Second round");
  // The path names the group and not the lot, so the lot leaves the event together with its
  // parent. The reload below checks both that it is gone and that the list of deletions was not
  // stored with the project.
  document.MoveNodesToDeletions("qn:lotgroups/qn:lotgroup");
  document.SendFinishedDocument();

  TEventSetupDocument reloaded;
  LoadForEdit(reloaded, id);
  EXPECT_EQ(GetAttribute(reloaded.EventXML(), "description"), "Second round");
  EXPECT_EQ(GetAttribute(reloaded.EventXML(), "revision"), "2");
  EXPECT_FALSE(reloaded.EventXML().SelectSingleNode("qn:lotgroups/qn:lotgroup/qn:lot")) << "the lot is deleted";
  EXPECT_FALSE(reloaded.EventXML().SelectSingleNode("qn:deletions"));
}

TEST_F(EventSetupService, AnotherSaveMakesFinishAskBeforeOverwriting) {
  const std::string id = CreateProject("Tin tender");
  // Both documents must be loaded before either is saved. Each then holds revision 1; the save of
  // the second raises the stored one to 2, and the first is out of date.
  TEventSetupDocument mine;
  LoadForEdit(mine, id);
  TEventSetupDocument theirs;
  LoadForEdit(theirs, id);
  theirs.SendFinishedDocument();

  EXPECT_FALSE(mine.IsRevisionCurrent());
  TScriptedDocumentsPrompt prompt;
  prompt.ExpectMessageDlg("This project has been modified since the time you entered this wizard", mrCancel);
  // Cancel at the question makes ConfirmRevision return false, which tells the caller not to save.
  EXPECT_FALSE(mine.ConfirmRevision());
  EXPECT_TRUE(prompt.Done());

  TEventSetupDocument gone;
  // LoadEventXML takes the XML as it is, so the document can hold an id that the service does not
  // know. The revision check then raises an error and does not merely answer false, since there is
  // no project left to overwrite.
  gone.LoadEventXML("<qn:event " + Qn + " internaleventid=\"987654\" revision=\"1\"/>");
  EXPECT_EQ(ErrorOf([&] { gone.IsRevisionCurrent(); }),
            "This project no longer exists.  It must have been deleted by another user.");
}

TEST_F(EventSetupService, FailedSaveKeepsTheEditsForAnotherTry) {
  const std::string id = CreateProject("Lead tender");
  TEventSetupDocument document;
  LoadForEdit(document, id);
  document.EventXML().SetAttribute("name", "Lead tender, revised");
  // Queued after the load, so that the error meets the send and not the requests that opened the
  // project. It is used up by that one attempt, and the second send needs no cleaning up.
  World.Service->PushStatusHead(TLocalService::ErrorHead("The database is busy."));
  // Searches for the service's text and does not compare the whole message, which may carry more
  // words around it.
  EXPECT_NE(ErrorOf([&] { document.SendFinishedDocument(); }).find("The database is busy."), std::string::npos);
  EXPECT_EQ(GetAttribute(document.EventXML(), "name"), "Lead tender, revised");

  document.SendFinishedDocument();  // the second try goes through
  TEventSetupDocument reloaded;
  LoadForEdit(reloaded, id);
  EXPECT_EQ(GetAttribute(reloaded.EventXML(), "name"), "Lead tender, revised");
}

}  // namespace

namespace {

// A new project the service answers without storing (no project, or one without its id) is a
// failed save, not a silent success; the document stays new for another try.
TEST_F(EventSetupService, ANewProjectTheServiceDoesNotConfirmIsAFailedSave) {
  // Both answers say status ok, so the status alone must not count as success. The first holds no
  // project at all, the second a project with a name but no id.
  for (const std::string answer : {std::string("<qn:update ") + Qn + " status=\"ok\"/>",
                                   std::string("<qn:update ") + Qn + " status=\"ok\"><qn:event name=\"Copper\"/></qn:update>"}) {
    SCOPED_TRACE(answer);
    TEventSetupDocument document;
    document.LoadNewEventTemplate();
    document.EventXML().SetAttribute("name", "Copper");
    World.Service->SetAnswer("update", answer);
    EXPECT_EQ(ErrorOf([&] { document.SendFinishedDocument(); }),
              "The service did not confirm that the project was saved.");
    // Had the failed send cleared this flag, the next try would go out as an edit of a project
    // that was never stored.
    EXPECT_TRUE(document.IsNewProject());
    World.Service->Reset();
  }
}

}  // namespace
