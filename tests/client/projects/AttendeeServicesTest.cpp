// The attendee services signed in to the stand-in: who gets the e-mail and the invitation (the
// composer faked through its entry point), who may send it, the CSV export written and read
// back, the deletion flags, and one attendee of a stored project edited and sent as an update.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitEmailEntryPoints.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/projects/UnitAttendeeServices.h"
#include "client/projects/UnitEventSetupDocument.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tests/TestPaths.h"

namespace {

using permission_test::Bits;
using permission_test::TRole;
using projects_test::ErrorOf;
using projects_test::Qn;

constexpr uint32_t All = 0xFFFFFFFFu;

// Project roles: 40 sponsor who may e-mail attendees (606), 41 sponsor who may not, 20 invited
// bidder (1205), 21 spectator (1204); subdomain roles 1 (every right, 108 among them) and 3 (none).
std::vector<TRole> Roles() {
  return {
      {40, 1, 0, {{5, Bits({5})}}},
      {41, 1, 0, {{5, Bits({0})}}},
      {20, 1, 1, {{11, Bits({4})}}, true},
      {21, 1, 1, {{11, Bits({3})}}},
      {1, 0, 0, {{0, All}}},
      {3, 0, 0, {{0, 0}}},
  };
}

std::string Attendee(const std::string& id, const std::string& userId, int role, const std::string& email,
                     bool enabled = true) {
  return "<qn:attendee eventattendeeid=\"" + id + "\" userid=\"" + userId + "\" firstname=\"F" + id +
         "\" lastname=\"L" + id + "\" email=\"" + email + "\" isenabled=\"" + (enabled ? "1" : "0") + "\">" +
         permission_test::PermissionsXml(0, 1, role, 0, {}, false, false) + "</qn:attendee>";
}

class AttendeeServices : public ::testing::Test {
protected:
  void SetUp() override {
    SignIn(3);
    SetEmailEntryPoints({[this](const TXMLNode& context, const TXMLNode& email, int type) {
      ++ComposerCalls;
      Context = context;
      Email = email.CloneNode(true);
      ComposerType = type;
      return ComposerSends;
    }});
  }
  // A fresh session (and permission cache) whose user holds the subdomain role.
  void SignIn(int subdomainRole) {
    World.reset();
    World = std::make_unique<permission_test::TSignedInWorld>();
    World->Service->SetAnswer("permissionroles", permission_test::RolesXml(Roles()));
    World->Service->SetAnswer("permissions", permission_test::PermissionsXml(7, pmoSubdomain, subdomainRole, 42));
  }
  void TearDown() override {
    SetEmailEntryPoints({});
    GAdministratorView = false;
  }

  // The signed-in user 42 with the role, an enabled invited bidder, a disabled one, a spectator
  // and a sponsor.
  static TXMLNode Project(const std::string& ownRole = "40", bool withInvitedBidder = true) {
    std::string attendees;
    if (!ownRole.empty()) attendees += Attendee("a0", "42", std::stoi(ownRole), "me@buyer.test");
    if (withInvitedBidder) attendees += Attendee("b1", "901", 20, "bid1@supplier.test");
    attendees += Attendee("b2", "902", 20, "bid2@supplier.test", false) +
                 Attendee("b3", "903", 21, "watch@supplier.test") + Attendee("s1", "904", 41, "s1@buyer.test");
    return permission_test::QnElement("<qn:event " + Qn + " internaleventid=\"77\" eventid=\"P-77\"><qn:attendees>" +
                                      attendees + "</qn:attendees></qn:event>");
  }

  // (eventattendeeid, address, type) of each recipient of the composed mail.
  std::vector<std::string> Recipients() const {
    std::vector<std::string> found;
    if (!Email) return found;
    EnsureQnSelection(Email);
    for (const TXMLNode& recipient : Email.SelectNodes(".//qn:recipient"))
      found.push_back(recipient.GetAttribute("eventattendeeid") + " " + recipient.GetAttribute("address") + " " +
                      recipient.GetAttribute("type"));
    return found;
  }

  std::unique_ptr<permission_test::TSignedInWorld> World;
  int ComposerCalls = 0;
  int ComposerType = -1;
  bool ComposerSends = true;
  TXMLNode Context;
  TXMLNode Email;
};

TEST_F(AttendeeServices, TheInvitationGoesToTheEnabledInvitedBiddersOnly) {
  const TXMLNode project = Project();
  EXPECT_TRUE(EmailProjectInvitation(project));
  ASSERT_EQ(ComposerCalls, 1);
  EXPECT_TRUE(Context.IsSameNode(project));
  EXPECT_EQ(ComposerType, EmailTemplateAttendees);
  EXPECT_EQ(GetAttribute(Email, "emailtemplatetypeid"), "2");
  EXPECT_EQ(Recipients(), std::vector<std::string>{"b1 bid1@supplier.test bcc"});

  // Without an invited bidder the composer still opens, with nobody to write to; its answer is
  // the result.
  ComposerSends = false;
  EXPECT_FALSE(EmailProjectInvitation(Project("40", false)));
  EXPECT_EQ(ComposerCalls, 2);
  EXPECT_TRUE(Recipients().empty());
}

TEST_F(AttendeeServices, EmailingTheGivenAttendeesNeedsTheRightToEmail) {
  struct TCase {
    const char* Name;
    bool AdministratorView;
    const char* OwnRole;  // the signed-in user's role in the project; empty: not an attendee
    int SubdomainRole;
    bool Allowed;
  };
  const TCase cases[] = {
      {"attendee who may e-mail", false, "40", 3, true},
      {"attendee who may not", false, "41", 1, false},
      {"not an attendee", false, "", 1, false},
      {"administrator with 108", true, "", 1, true},
      {"administrator without 108", true, "40", 3, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SignIn(c.SubdomainRole);
    GAdministratorView = c.AdministratorView;
    ComposerCalls = 0;
    const TXMLNode project = Project(c.OwnRole);
    EnsureQnSelection(project);
    const std::vector<TXMLNode> chosen = {project.SelectSingleNode("qn:attendees/qn:attendee[@eventattendeeid='b3']"),
                                          project.SelectSingleNode("qn:attendees/qn:attendee[@eventattendeeid='s1']")};
    const std::string error = ErrorOf([&] { EmailAttendees(project, EmailTemplateAttendees, chosen); });
    if (c.Allowed) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(GetAttribute(Email, "emailtemplatetypeid"), "10");
      EXPECT_EQ(Recipients(),
                (std::vector<std::string>{"b3 watch@supplier.test bcc", "s1 s1@buyer.test bcc"}));
    } else {
      EXPECT_EQ(error, "You do not have permission to e-mail the attendees of this project.");
      EXPECT_EQ(ComposerCalls, 0);
    }
  }
}

// ---- CSV export ------------------------------------------------------------------------------------

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

TEST_F(AttendeeServices, TheCSVExportHoldsEachAttendeeWithItsRoleQuotedAsASpreadsheetReadsIt) {
  const std::string savedXsl = GXslRootFolder;
  GXslRootFolder = SourceDir() + "/xslroot/en/";
  char pattern[] = "/tmp/quarnel-attendeecsv-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  const std::string file = folder + "/attendees.csv";

  const TXMLNode project = permission_test::QnElement(
      "<qn:event " + Qn + " internaleventid=\"77\" eventid=\"P-77\"><qn:attendees>"
      "<qn:attendee eventattendeeid=\"1\" firstname=\"Zoë\" lastname=\"O'Brien, Jr.\" companyname=\"Acme &quot;Big&quot; Ltd\" "
      "email=\"zoe@acme.test\" isenabled=\"1\" isowner=\"1\">" +
      permission_test::PermissionsXml(0, 1, 40, 0, {}, false, false) +
      "</qn:attendee><qn:attendee eventattendeeid=\"2\" firstname=\"Jürgen\" lastname=\"Groß\" "
      "companyname=\"Stahl, Draht &amp; Co\" email=\"jg@stahl.test\" isenabled=\"0\" isowner=\"0\">" +
      permission_test::PermissionsXml(0, 1, 20, 0, {}, false, false) +
      "</qn:attendee><qn:attendee eventattendeeid=\"3\" firstname=\"Not\" lastname=\"Chosen\"/>"
      "</qn:attendees></qn:event>");
  EnsureQnSelection(project);
  const std::vector<TXMLNode> chosen = {project.SelectSingleNode("qn:attendees/qn:attendee[@eventattendeeid='1']"),
                                        project.SelectSingleNode("qn:attendees/qn:attendee[@eventattendeeid='2']")};

  const TXMLNode exported = AttendeeExportXML(project, chosen);
  EXPECT_EQ(exported.NodeName(), "qn:attendees");
  EXPECT_EQ(GetAttribute(exported, "eventid"), "P-77");
  EXPECT_EQ(exported.ChildNodes().Length(), 2);

  std::vector<TFileDialogRequest> asked;
  const auto choose = [&](const std::string& answer) {
    return [&asked, answer](TFileDialogRequest& request) {
      asked.push_back(request);
      request.FileName = answer;
      return !answer.empty();
    };
  };
  EXPECT_TRUE(WriteAttendeesCSV(project, chosen, choose(file)));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].Save);
  EXPECT_EQ(asked[0].Filter, "CSV Files (*.csv)|*.csv|All Files (*.*)|*.*");
  EXPECT_EQ(asked[0].DefaultExt, "csv");
  EXPECT_EQ(ReadLines(file), (std::vector<std::string>{
                                 "\"Name\",\"Company\",\"E-mail\",\"Role\",\"Enabled\",\"Owner\"",
                                 "\"O'Brien, Jr., Zoë\",\"Acme \"\"Big\"\" Ltd\",\"zoe@acme.test\",\"Role 40\",\"Yes\",\"Yes\"",
                                 "\"Groß, Jürgen\",\"Stahl, Draht & Co\",\"jg@stahl.test\",\"Role 20\",\"No\",\"No\"",
                             }));
  EXPECT_TRUE(IsClientWrittenFile(file)) << "the export may be attached to a mail afterwards";

  // Cancelling the file dialog writes nothing.
  std::remove(file.c_str());
  EXPECT_FALSE(WriteAttendeesCSV(project, chosen, choose("")));
  EXPECT_FALSE(std::ifstream(file).good());

  GXslRootFolder = savedXsl;
  std::remove(folder.c_str());
}

// ---- Deletions -------------------------------------------------------------------------------------

TEST(AttendeeDeletions, EachKindOfNodeCarriesTheKeyOfWhatItBelongsTo) {
  const TXMLNode project = permission_test::QnElement(
      "<qn:event " + Qn + " internaleventid=\"77\">"
      "<qn:attendees><qn:attendee eventattendeeid=\"5\"><qn:exclude internallotid=\"L1\" deleted=\"true\"/>"
      "<qn:exclude internallotid=\"L2\"/></qn:attendee>"
      "<qn:attendee eventattendeeid=\"6\"><qn:exclude internallotid=\"L3\" deleted=\"true\"/></qn:attendee></qn:attendees>"
      "<qn:lotgroups><qn:lotgroup><qn:lot internallotid=\"P1\"><qn:metalots><qn:metalot internallotid=\"M1\"/>"
      "</qn:metalots></qn:lot></qn:lotgroup></qn:lotgroups>"
      "<qn:eventwexels><qn:eventwexel eventwexelid=\"9\" deleted=\"true\"/><qn:eventwexel eventwexelid=\"8\">"
      "<qn:attendeewexel eventattendeeid=\"5\" deleted=\"true\"/></qn:eventwexel></qn:eventwexels>"
      "<qn:deletions><qn:lot internallotid=\"old\" deleted=\"true\"/></qn:deletions></qn:event>");
  EnsureQnSelection(project);
  FlagDeleted(project.SelectSingleNode(".//qn:metalot"));
  EXPECT_EQ(GetAttribute(project.SelectSingleNode(".//qn:metalot"), "internallotpackageid"), "P1");
  EXPECT_EQ(GetAttribute(project.SelectSingleNode(".//qn:metalot"), "deleted"), "true");

  for (const char* xpath : {"qn:attendees/qn:attendee/qn:exclude[@deleted]", "qn:eventwexels/qn:eventwexel[@deleted]",
                            "qn:eventwexels/qn:eventwexel/qn:attendeewexel[@deleted]"})
    CollectDeletions(project, xpath);
  std::vector<std::string> moved;
  for (const TXMLNode& node : project.SelectNodes("qn:deletions/*"))
    moved.push_back(node.NodeName() + " " + node.GetAttribute("internallotid") + node.GetAttribute("eventwexelid") +
                    "/" + node.GetAttribute("eventattendeeid") + " " + node.GetAttribute("deleted"));
  EXPECT_EQ(moved, (std::vector<std::string>{"qn:lot old/ true", "qn:exclude L1/5 true", "qn:exclude L3/6 true",
                                             "qn:eventwexel 9/ true", "qn:attendeewexel 8/5 true"}));
  EXPECT_EQ(project.SelectNodes("qn:deletions").Length(), 1) << "the existing deletions take them";
  EXPECT_EQ(project.SelectNodes(".//qn:attendee/qn:exclude").Length(), 1) << "the kept exclusion stays";
}

// ---- One attendee of a stored project ------------------------------------------------------------

class StoredAttendeeEdit : public AttendeeServices {
protected:
  // A stored project with one lot, from which the signed-in user's attendee is excluded.
  void SetUp() override {
    AttendeeServices::SetUp();
    TEventSetupDocument created;
    created.LoadNewEventTemplate();
    created.EventXML().SetAttribute("name", "Exclusion tender");
    const TXMLNode group = AppendElement(AppendElement(created.EventXML(), "qn:lotgroups"), "qn:lotgroup");
    const TXMLNode lot = AppendElement(group, "qn:lot");
    lot.SetAttribute("internallotid", "{5A1F0000-0000-0000-0000-00000000000C}");
    lot.SetAttribute("lotid", "1");
    lot.SetAttribute("name", "Copper");
    const TXMLNode attendee = created.EventXML().SelectSingleNode("qn:attendees/qn:attendee");
    const TXMLNode exclude = AppendElement(attendee, "qn:exclude");
    exclude.SetAttribute("internallotid", "{5A1F0000-0000-0000-0000-00000000000C}");
    exclude.SetAttribute("attendeeviewstate", "1");
    created.SendFinishedDocument();
    ProjectId = GetAttribute(created.EventXML(), "internaleventid");
    ASSERT_FALSE(ProjectId.empty());
  }
  TXMLNode FreshProject() const {
    const TXMLNode project = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(
        "<qn:event " + Qn + " internaleventid=\"" + ProjectId + "\" name=\"x\"/>"));
    EnsureQnSelection(project);
    return project;
  }
  std::string ProjectId;
};

TEST_F(StoredAttendeeEdit, ARemovedExclusionTravelsInTheDeletionsAndTheEditIsStored) {
  const TXMLNode project = FreshProject();
  const TXMLNode attendee = project.SelectSingleNode("qn:attendees/qn:attendee");
  ASSERT_TRUE(attendee);
  const std::string id = attendee.GetAttribute("eventattendeeid");
  ASSERT_EQ(project.SelectNodes("qn:attendees/qn:attendee/qn:exclude").Length(), 1);
  World->Service->ClearRequests();

  std::string shownAttendee;
  const bool sent = EditProjectAttendee(
      *GQuarnelServer, project, id,
      [&](const std::string& attendeeXml, const std::string& projectXml, TAttendeeDialogResult& result) {
        shownAttendee = attendeeXml;
        // The dialog gives the lot back to the attendee and makes it message manager.
        const TXMLNode edited = permission_test::QnElement(attendeeXml);
        edited.SelectSingleNode("qn:exclude").SetAttribute("deleted", "true");
        edited.SetAttribute("ismessagemanager", "1");
        edited.SetAttribute("modified", "true");
        result.AttendeeXml = edited.Xml();
        result.ProjectXml = projectXml;
        return true;
      });
  EXPECT_TRUE(sent);
  EXPECT_NE(shownAttendee.find("<qn:user"), std::string::npos) << "the user record is fetched for the dialog";
  EXPECT_EQ(World->RequestsOf("user").size(), 1u);

  const std::vector<std::string> updates = World->RequestsOf("update");
  ASSERT_EQ(updates.size(), 1u);
  const TXMLNode update = permission_test::QnElement(updates[0]);
  const TXMLNode sentProject = update.SelectSingleNode("qn:event");
  ASSERT_TRUE(sentProject);
  EXPECT_EQ(GetAttribute(sentProject, "incrementalmodifications"), "true");
  const TXMLNode removed = sentProject.SelectSingleNode("qn:deletions/qn:exclude");
  ASSERT_TRUE(removed);
  EXPECT_EQ(GetAttribute(removed, "deleted"), "true");
  EXPECT_EQ(GetAttribute(removed, "eventattendeeid"), id);
  EXPECT_FALSE(sentProject.SelectSingleNode("qn:attendees/qn:attendee/qn:exclude"));

  const TXMLNode reloaded = FreshProject();
  const TXMLNode stored = reloaded.SelectSingleNode("qn:attendees/qn:attendee[@eventattendeeid = '" + id + "']");
  ASSERT_TRUE(stored);
  EXPECT_EQ(GetAttribute(stored, "ismessagemanager"), "1");
  EXPECT_FALSE(stored.SelectSingleNode("qn:exclude")) << "the lot is the attendee's again";
}

TEST_F(StoredAttendeeEdit, AnAttendeeNoLongerInTheProjectIsReportedAndACancelSendsNothing) {
  const TXMLNode project = FreshProject();
  World->Service->ClearRequests();
  bool shown = false;
  const auto dialog = [&](const std::string&, const std::string&, TAttendeeDialogResult&) {
    shown = true;
    return false;
  };
  // An id that would widen the query if it were pasted in.
  for (const char* id : {"999", "\"] | //qn:attendee | x[\""})
    EXPECT_EQ(ErrorOf([&] { EditProjectAttendee(*GQuarnelServer, project, id, dialog); }),
              "The specified attendee does not exist.  Please try again.");
  EXPECT_FALSE(shown);

  const std::string id = GetAttribute(project.SelectSingleNode("qn:attendees/qn:attendee"), "eventattendeeid");
  EXPECT_FALSE(EditProjectAttendee(*GQuarnelServer, project, id, dialog));
  EXPECT_TRUE(shown);
  EXPECT_TRUE(World->RequestsOf("update").empty());
}

}  // namespace
