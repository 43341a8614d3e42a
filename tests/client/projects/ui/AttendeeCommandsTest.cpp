// The main window's attendee command as the program installs it, with the real attendee dialog
// against the stand-in: the project asked for anew, the edit sent and the project node reloaded
// with it; a missing attendee and a cancelled dialog. And the attendee export through the
// program's save dialog.

#include <gtest/gtest.h>

#include <QCheckBox>

#include <cstdio>
#include <fstream>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/projects/UnitAttendeeServices.h"
#include "client/projects/UnitEventSetupDocument.h"
#include "client/projects/ui/UnitFormAttendeeProperties.h"
#include "client/projects/ui/UnitProjectEntryPoints.h"
#include "client/shell/UnitProjectCommandEntryPoints.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tests/client/projects/ui/EventSetupWizardTestSupport.h"
#include "tests/client/shell/NavigationTestSupport.h"
#include "tests/TestFolders.h"
#include "tests/TestPaths.h"

namespace {

using projects_test::ErrorOf;
using projects_test::Qn;

class AttendeeCommands : public ::testing::Test {
protected:
  void SetUp() override {
    FSavedAdmin = GAdministratorView;
    GAdministratorView = true;
    // The tree's project node reads the program's own permission constants.
    event_setup_test::UseProgramPermissionTable();
    InstallProjectCommandEntryPoints();
    // A stored project whose only attendee is the signed-in user.
    TEventSetupDocument created;
    created.LoadNewEventTemplate();
    created.EventXML().SetAttribute("name", "Attendee command tender");
    created.SendFinishedDocument();
    // The id is known only after the project was sent. The assertions in SetUp keep a test from
    // running on a project that was not stored.
    ProjectId = GetAttribute(created.EventXML(), "internaleventid");
    ASSERT_FALSE(ProjectId.empty());
    // The project's element inside its folder's, as the tree holds it.
    Folder = permission_test::QnElement("<qn:currentevents " + Qn + "><qn:event internaleventid=\"" + ProjectId +
                     "\" name=\"Attendee command tender\"/></qn:currentevents>");
    Project.Data().SetXmlNode(Folder.FirstChild());
    const TXMLNode stored = StoredProject();
    AttendeeId = GetAttribute(stored.SelectSingleNode("qn:attendees/qn:attendee"), "eventattendeeid");
    ASSERT_FALSE(AttendeeId.empty());
    // The node carries nothing but the id, so the rest of what the dialog edits has to come from
    // the project asked for anew.
    Attendee.Data().SetXmlNode(LoadXML("<qn:attendee " + Qn + " eventattendeeid=\"" + AttendeeId + "\"/>"));
    // Drops the requests made by this set-up, so that the tests count only their own.
    World.Service->ClearRequests();
  }
  void TearDown() override {
    SetProjectCommandEntryPoints({});
    GAdministratorView = FSavedAdmin;
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
  }
  // Sends an "event" request of its own. A test that counts such requests must clear them after
  // calling this and count before calling it again.
  TXMLNode StoredProject() const {
    const TXMLNode project = GQuarnelServer->ParseReply(
        GQuarnelServer->SendRequest("<qn:event " + Qn + " internaleventid=\"" + ProjectId + "\"/>"));
    EnsureQnSelection(project);
    return project;
  }
  void Run() { GetProjectCommandEntryPoints().EditSelectedAttendee(Tree, Project, Attendee); }

  permission_test::TSignedInWorld World;
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
  TFakeNavigationTreeHost Host;
  TQuarnelNavigationTree Tree{Host};
  TNavigationNode Project{nullptr, nkEvent};
  // Takes the address of Project, which therefore has to be declared before it, as Host before
  // Tree.
  TNavigationNode Attendee{&Project, nkAttendee};
  TXMLNode Folder;
  std::string ProjectId;
  std::string AttendeeId;

private:
  bool FSavedAdmin = false;
};

TEST_F(AttendeeCommands, TheDialogsEditIsSentAndSeenInTheReloadedProject) {
  ASSERT_TRUE(GetProjectCommandEntryPoints().EditSelectedAttendee);
  Prompt.ExpectModal("TFormAttendeeProperties", [](IModalForm& modal) {
    auto& form = dynamic_cast<TFormAttendeeProperties&>(modal);
    // Checked first because click() on a disabled box does nothing, and the test would then fail
    // later with a less telling message.
    EXPECT_TRUE(form.CheckBoxMessageManager->isEnabled());
    form.CheckBoxMessageManager->click();
    form.ActionFinish->Execute();
    return mrNone;
  });
  // The starting value is read, not assumed; the expected one is its opposite, and a missing
  // attribute counts as off.
  const std::string before = GetAttribute(StoredProject().SelectSingleNode("qn:attendees/qn:attendee"),
                                          "ismessagemanager");
  World.Service->ClearRequests();
  Run();
  EXPECT_EQ(World.RequestsOf("event").size(), 2u) << "asked anew before the dialog and reloaded after the update";
  ASSERT_EQ(World.RequestsOf("update").size(), 1u);
  const std::string after = before == "1" ? "0" : "1";
  EXPECT_EQ(GetAttribute(StoredProject().SelectSingleNode("qn:attendees/qn:attendee"), "ismessagemanager"), after);
  // The reload gives the node another element, so the "qn:" prefix must be set up again for it.
  EnsureQnSelection(Project.Element());
  EXPECT_EQ(GetAttribute(Project.Element().SelectSingleNode("qn:attendees/qn:attendee"), "ismessagemanager"), after)
      << "the project node shows the stored change";
}

TEST_F(AttendeeCommands, AMissingAttendeeIsReportedAndACancelledDialogSendsNothing) {
  Prompt.ExpectModal("TFormAttendeeProperties", [](IModalForm&) { return mrCancel; });
  Run();
  EXPECT_TRUE(World.RequestsOf("update").empty());

  // Changes the id on the tree's element only, so the project that comes back has no such
  // attendee. No second dialog is scripted: the error has to come before one opens.
  Attendee.Element().SetAttribute("eventattendeeid", "424242");
  EXPECT_EQ(ErrorOf([&] { Run(); }), "The specified attendee does not exist.  Please try again.");
  EXPECT_TRUE(World.RequestsOf("update").empty());
}

TEST_F(AttendeeCommands, TheExportAsksWhereWithTheProgramsSaveDialog) {
  const std::string savedXsl = GXslRootFolder;
  // The export takes its stylesheet from this global folder, here the source tree's; the last line
  // of the test puts the saved value back.
  GXslRootFolder = SourceDir() + "/xslroot/en/";
  const TXMLNode project = StoredProject();
  const TScratchFolder folder("attendee-export");
  const std::string file = folder.File("attendees-" + ProjectId + ".csv");
  Prompt.ExpectFileName(file);
  ExportAttendeesToCSV(project, {project.SelectSingleNode("qn:attendees/qn:attendee")});
  std::ifstream in(file);
  std::string header;
  std::getline(in, header);
  // The first three quoted headings with their commas take 7 + 10 + 9 = 26 characters; later
  // columns are left open.
  EXPECT_EQ(header.substr(0, 26), "\"Name\",\"Company\",\"E-mail\",");
  GXslRootFolder = savedXsl;
}

}  // namespace
