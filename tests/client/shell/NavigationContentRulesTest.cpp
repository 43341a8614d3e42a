// What a user sees under a project: lots, attendees, documents, attachments, surveys and company
// profiles by the user's attendee and its role, with the roles and object permissions answered
// by the stand-in service.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/shell/UnitQuarnelNavigation.h"
#include "client/shell/UnitQuarnelNavigationRules.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace {

using namespace permission_test;

// Roles of the sample subdomain, each with only the rights its name says.
enum TTestRole : int {
  rlBuyer = 1,        // 602, 604, 609, 702
  rlPlainBuyer = 2,   // user type 0, no rights
  rlBidder = 3,       // 1203
  rlSpectator = 4,    // 1203, 1204
  // The four survey roles hold at most one right each, in group 8: bits 1, 4 and 7 are rights 902,
  // 905 and 908, and rlSurveyNone has none.
  rlSurvey902 = 5,
  rlSurvey905 = 6,
  rlSurvey908 = 7,
  rlSurveyNone = 8,
  rlBidderOnly = 9,   // user type 1, no rights
};

// Each row gives the role's number, an object type, the user type (0 for a buyer, 1 for a bidder)
// and its right bits by group. Bit b of group g is right (g + 1) * 100 + b + 1, so bit 8 of group
// 5 is 609 and bit 2 of group 11 is 1203. A role added to the enum needs a row here as well.
std::vector<TRole> TestRoles() {
  return {
      {rlBuyer, 1, 0, {{5, Bits({1, 3, 8})}, {6, Bits({1})}}},
      {rlPlainBuyer, 1, 0, {}},
      {rlBidder, 1, 1, {{11, Bits({2})}}},
      {rlSpectator, 1, 1, {{11, Bits({2, 3})}}},
      {rlSurvey902, 2, 1, {{8, Bits({1})}}},
      {rlSurvey905, 2, 1, {{8, Bits({4})}}},
      {rlSurvey908, 2, 1, {{8, Bits({7})}}},
      {rlSurveyNone, 2, 1, {}},
      {rlBidderOnly, 1, 1, {}},
  };
}

// The object id 101 is the internaleventid that Project gives its event, so the role counts for
// that same project.
std::string Permissions(int role) { return PermissionsXml(101, pmoProject, role, 0, {}, false, false); }

// Role 0 leaves the permissions element out altogether. The text in extra goes straight after the
// last attribute, so it has to begin with a space; children follow the permissions, which is where
// the lot exclusions go.
std::string Attendee(const std::string& id, const std::string& userId, int role, const std::string& extra = "",
                     const std::string& children = "") {
  return "<qn:attendee eventattendeeid=\"" + id + "\" userid=\"" + userId + "\" isenabled=\"1\"" + extra + ">" +
         (role ? Permissions(role) : std::string()) + children + "</qn:attendee>";
}

// A project with three lots; the attendees are the caller's.
TXMLNode Project(const std::string& attendees, const std::string& projectAttributes = " havelotspublished=\"1\"") {
  // As with Attendee's extra text, projectAttributes must start with a space. The three lots sit
  // in one group, and none has a treenode mark, so each is a candidate until a test marks it.
  return QnElement("<qn:event internaleventid=\"101\"" + projectAttributes +
                   "><qn:lotgroups><qn:lotgroup>"
                   "<qn:lot internallotid=\"1\" name=\"L1\"/><qn:lot internallotid=\"2\" name=\"L2\"/>"
                   "<qn:lot internallotid=\"3\" name=\"L3\"/></qn:lotgroup></qn:lotgroups>"
                   "<qn:attendees>" + attendees + "</qn:attendees></qn:event>");
}

// Joins the values in the order of the nodes, so the tests check order as well as content. No
// nodes give an empty string, which is how the tables below write "nothing shown".
std::string Names(const std::vector<TXMLNode>& nodes, const char* attribute = "name") {
  std::string names;
  for (const TXMLNode& node : nodes) names += (names.empty() ? "" : ",") + node.GetAttribute(attribute);
  return names;
}

class NavigationContentRules : public ::testing::Test {
protected:
  // The signed-in user is 42, the same id that Children passes to the rules; an attendee counts as
  // the user's own only when its userid is 42. The roles must be in place before a rule first
  // looks one up.
  void SetUp() override {
    World = std::make_unique<TSignedInWorld>("42");
    World->Service->SetAnswer("permissionroles", RolesXml(TestRoles()));
  }
  void TearDown() override { World.reset(); }

  // Calls the rules directly, without a tree. Nothing therefore sets the treenode mark by itself,
  // and the tests set it by hand where they need a lot, attendee or survey to count as already
  // shown.
  std::vector<TXMLNode> Children(int kind, const TXMLNode& parent, const TXMLNode& project, bool child = false) {
    return SelectNavigationChildren(kind, parent, TNavigationRuleContext{project, child, "42"});
  }

  std::unique_ptr<TSignedInWorld> World;
};

TEST_F(NavigationContentRules, LotsFollowTheAttendeesRightsSpectatorsAndExclusions) {
  // The user's own exclusion of lot 1 and the watched bidder's exclusion of lot 2; a view state
  // other than 0 excludes nothing.
  const std::string ownExclude =
      "<qn:exclude internallotid=\"1\" attendeeviewstate=\"0\"/><qn:exclude internallotid=\"3\" attendeeviewstate=\"1\"/>";
  // Attendee 501 belongs to user 43. Its exclusion of lot 2 should matter only when the user is a
  // spectator with 501 as the watched attendee, so most rows include it to show that it has no
  // effect there.
  const std::string watched = Attendee("501", "43", rlBidder, "", "<qn:exclude internallotid=\"2\" attendeeviewstate=\"0\"/>");
  struct {
    const char* Label;
    std::string Attendees;
    std::string ProjectAttributes;
    // True asks for the view of a child subdomain, which passes over rights, publication and
    // exclusions alike: the last row gets L1 although the user's own attendee excludes it.
    bool Child;
    std::string Lots;
  } cases[] = {
      {"609 shows the lots", Attendee("500", "42", rlBuyer, "", ownExclude) + watched, " havelotspublished=\"0\"",
       false, "L2,L3"},
      {"1203 needs published lots", Attendee("500", "42", rlBidder) + watched, " havelotspublished=\"1\"", false,
       "L1,L2,L3"},
      {"1203 without published lots", Attendee("500", "42", rlBidder) + watched, " havelotspublished=\"0\"", false, ""},
      {"no lot right", Attendee("500", "42", rlPlainBuyer) + watched, " havelotspublished=\"1\"", false, ""},
      {"a spectator sees the watched bidder's lots",
       Attendee("500", "42", rlSpectator, " spectatorattendeeid=\"501\"", ownExclude) + watched,
       " havelotspublished=\"1\"", false, "L1,L3"},
      {"a spectator of nobody", Attendee("500", "42", rlSpectator, " spectatorattendeeid=\"999\"") + watched,
       " havelotspublished=\"1\"", false, ""},
      {"a spectator without a watched id keeps its own view",
       Attendee("500", "42", rlSpectator, "", ownExclude) + watched, " havelotspublished=\"1\"", false, "L2,L3"},
      {"no attendee of the user", watched, " havelotspublished=\"1\"", false, ""},
      {"a child-subdomain view shows every lot", Attendee("500", "42", rlPlainBuyer, "", ownExclude),
       " havelotspublished=\"0\"", true, "L1,L2,L3"},
  };
  for (const auto& c : cases) {
    const TXMLNode project = Project(c.Attendees, c.ProjectAttributes);
    // In the spectator row the watched attendee's exclusions replace the user's own: lot 2 goes
    // and lot 1 stays, giving L1,L3. An id that matches no attendee, 999, gives no lots rather
    // than falling back to the user's view; only a missing id does that.
    EXPECT_EQ(Names(Children(nkLot, project.SelectSingleNode("qn:lotgroups"), project, c.Child)), c.Lots) << c.Label;
  }
  // Lots that already have nodes are not offered again.
  const TXMLNode project = Project(Attendee("500", "42", rlBuyer));
  // The path finds the first lot, L1. The node is a handle on the shared document, so the mark is
  // seen by the next call even though project is const.
  project.SelectSingleNode("qn:lotgroups/qn:lotgroup/qn:lot").SetAttribute("treenode", "true");
  EXPECT_EQ(Names(Children(nkLot, project.SelectSingleNode("qn:lotgroups"), project)), "L2,L3");
}

TEST_F(NavigationContentRules, TheAttendeesFolderNeedsObjectPermission604AndListsEnabledBidders) {
  const TXMLNode project = Project(
      Attendee("500", "42", rlBuyer) +
      "<qn:attendee eventattendeeid=\"501\" userid=\"43\" isenabled=\"1\" name=\"bidder\">" + Permissions(rlBidder) +
      "</qn:attendee><qn:attendee eventattendeeid=\"502\" userid=\"44\" isenabled=\"0\" name=\"disabled\">" +
      Permissions(rlBidder) + "</qn:attendee><qn:attendee eventattendeeid=\"503\" userid=\"45\" isenabled=\"1\" "
      "name=\"spectator\">" + Permissions(rlSpectator) + "</qn:attendee><qn:attendee eventattendeeid=\"504\" "
      "userid=\"46\" isenabled=\"1\" name=\"buyer\">" + Permissions(rlPlainBuyer) + "</qn:attendee>"
      "<qn:attendee eventattendeeid=\"505\" userid=\"47\" isenabled=\"1\" name=\"second\">" + Permissions(rlBidderOnly) +
      "</qn:attendee>");

  // Object permission 604 on the project, as the service answers it for the user.
  World->Service->SetAnswer("permissions", PermissionsXml(101, pmoProject, rlPlainBuyer, 42));
  // The user's attendee in the document has the buyer role, which includes 604, yet the folder is
  // refused. The service's answer for the project decides here, not the role on the attendee.
  EXPECT_TRUE(Children(nkAttendees, project, project).empty());
  const auto asked = World->RequestsOf("permissions");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("objectid=\"101\""), std::string::npos) << asked[0];
  EXPECT_EQ(Children(nkAttendees, project, project, true).size(), 1u) << "a child-subdomain view needs no right";

  // The first answer for project 101 is kept, so it has to be dropped before the service is given
  // the new one; otherwise the next call would still go by the plain buyer role.
  GQuarnelPermissions->GetConnectionPermissions().Root().ForgetObjectPermissions(pmoProject, 101);
  World->Service->SetAnswer("permissions", PermissionsXml(101, pmoProject, rlBuyer, 42));
  EXPECT_EQ(Children(nkAttendees, project, project).size(), 1u);

  const TXMLNode attendees = project.SelectSingleNode("qn:attendees");
  // User type and the enabled flag decide. The two buyers are user type 0, 502 is disabled, and
  // 503 is left out by the spectator right 1204. 505 is listed without any right, so 1203 is not
  // needed to count as a bidder.
  EXPECT_EQ(Names(Children(nkAttendee, attendees, project)), "bidder,second");
  attendees.SelectSingleNode("qn:attendee[@eventattendeeid = '501']").SetAttribute("treenode", "true");
  EXPECT_EQ(Names(Children(nkAttendee, attendees, project)), "second");
}

TEST_F(NavigationContentRules, DocumentThresholdsAndAttachmentsByRightAndUserType) {
  // Document "none" has no publish type and appears in no row, not even with 602 or in a
  // child-subdomain view. The private attachment is likewise left out everywhere, although it is
  // published.
  const std::string package =
      "<qn:eventpackage><qn:documents>"
      "<qn:document eventdocumentid=\"1\" name=\"d0\" publishtypeid=\"0\"/>"
      "<qn:document eventdocumentid=\"2\" name=\"d1\" publishtypeid=\"1\"/>"
      "<qn:document eventdocumentid=\"3\" name=\"d2\" publishtypeid=\"2\"/>"
      "<qn:document eventdocumentid=\"4\" name=\"none\"/>"
      "</qn:documents><qn:attachments>"
      "<qn:attachment attachmentid=\"1\" name=\"published\" isprivate=\"0\" ispublished=\"1\"/>"
      "<qn:attachment attachmentid=\"2\" name=\"draft\" isprivate=\"0\" ispublished=\"0\"/>"
      "<qn:attachment attachmentid=\"3\" name=\"private\" isprivate=\"1\" ispublished=\"1\"/>"
      "</qn:attachments></qn:eventpackage>";
  struct {
    const char* Label;
    int Role;  // 0: the user has no attendee
    bool Child;
    const char* Documents;
    const char* Attachments;
  } cases[] = {
      {"602 sees every publish type", rlBuyer, false, "d0,d1,d2", "published,draft"},
      {"a buyer without 602 from 1 up", rlPlainBuyer, false, "d1,d2", "published,draft"},
      {"a bidder from 2 up, published only", rlBidder, false, "d2", "published"},
      {"no attendee: as a bidder", 0, false, "d2", "published"},
      {"a child-subdomain view", rlBidder, true, "d0,d1,d2", "published,draft"},
  };
  for (const auto& c : cases) {
    // Without an attendee of the user the project still holds one of user 43, so the lookup has to
    // go by userid and not take the first attendee it finds.
    const std::string attendee = c.Role ? Attendee("500", "42", c.Role) : Attendee("501", "43", rlBidder);
    const TXMLNode project = QnElement("<qn:event internaleventid=\"101\"><qn:attendees>" + attendee +
                                       "</qn:attendees>" + package + "</qn:event>");
    // Both folders are offered to every role, and without an attendee too; the rights only narrow
    // what is listed inside them.
    ASSERT_EQ(Children(nkDocuments, project, project).size(), 1u);
    ASSERT_EQ(Children(nkAttachments, project, project).size(), 1u);
    EXPECT_EQ(Names(Children(nkDocument, project.SelectSingleNode("qn:eventpackage/qn:documents"), project, c.Child)),
              c.Documents)
        << c.Label;
    EXPECT_EQ(
        Names(Children(nkAttachment, project.SelectSingleNode("qn:eventpackage/qn:attachments"), project, c.Child)),
        c.Attachments)
        << c.Label;
  }
}

TEST_F(NavigationContentRules, SurveysByAssignmentRightsAndPublishType) {
  // The assignment ties a survey to an attendee and carries the role that attendee has for this
  // survey, so one user can have different rights from survey to survey.
  auto assignment = [](const std::string& id, int role, const std::string& attendee = "500") {
    return "<qn:questionnaireattendee eventattendeeid=\"" + attendee + "\" eventquestionnaireattendeeid=\"" + id +
           "\">" + PermissionsXml(7, pmoQuestionnaire, role, 0, {}, false, false) + "</qn:questionnaireattendee>";
  };
  auto survey = [](const std::string& name, const std::string& publishType, const std::string& children) {
    return "<qn:questionnaire eventquestionnaireid=\"" + name + "\" name=\"" + name + "\"" +
           (publishType.empty() ? std::string() : " publishtypeid=\"" + publishType + "\"") + ">" + children +
           "</qn:questionnaire>";
  };
  // With 905 a survey needs publish type 1 or more, so "by905" is shown and "905unpublished", type
  // 0, is not; "x" does not pass as a number of 1 or more. With 902 even type 0 is shown. Type 2
  // needs no right, but it does need an assignment to the user's attendee, which "unassigned"
  // lacks.
  const std::string surveys =
      survey("unassigned", "2", assignment("90", rlSurvey902, "501")) +  // assigned to someone else only
      survey("by902", "0", assignment("91", rlSurvey902)) + survey("by905", "1", assignment("92", rlSurvey905)) +
      survey("905unpublished", "0", assignment("93", rlSurvey905)) + survey("by908", "1", assignment("94", rlSurvey908)) +
      survey("public", "2", assignment("95", rlSurveyNone)) + survey("oddtype", "x", assignment("96", rlSurvey905));
  // The document is built again for each role, because the bidder pass writes assignment ids and a
  // treenode mark into its own copy.
  for (int role : {int(rlBidder), int(rlBuyer)}) {
    const TXMLNode project =
        QnElement("<qn:event internaleventid=\"101\"><qn:attendees>" + Attendee("500", "42", role) +
                  "</qn:attendees><qn:eventpackage><qn:questionnaires>" + surveys +
                  "</qn:questionnaires></qn:eventpackage></qn:event>");
    const TXMLNode questionnaires = project.SelectSingleNode("qn:eventpackage/qn:questionnaires");
    const auto shown = Children(nkQuestionnaire, questionnaires, project);
    if (role == rlBuyer) {
      // 702 shows every survey, assigned or not.
      EXPECT_EQ(Names(shown), "unassigned,by902,by905,905unpublished,by908,public,oddtype");
      continue;
    }
    EXPECT_EQ(Names(shown), "by902,by905,by908,public");
    // The assignment's id is kept on every assigned survey, shown or not.
    EXPECT_EQ(questionnaires.SelectSingleNode("qn:questionnaire[@name = '905unpublished']")
                  .GetAttribute("eventquestionnaireattendeeid"),
              "93");
    EXPECT_FALSE(questionnaires.SelectSingleNode("qn:questionnaire[@name = 'unassigned']")
                     .HasAttribute("eventquestionnaireattendeeid"));
    // A survey with a node already is not offered again.
    shown.front().SetAttribute("treenode", "true");
    // The mark went on "by902", the first one shown, so the other three remain.
    EXPECT_EQ(Names(Children(nkQuestionnaire, questionnaires, project)), "by905,by908,public");
  }
  // Without an attendee of the user nothing is shown; a child-subdomain view shows them all.
  const TXMLNode other = QnElement("<qn:event internaleventid=\"101\"><qn:eventpackage><qn:questionnaires>" + surveys +
                                   "</qn:questionnaires></qn:eventpackage></qn:event>");
  const TXMLNode questionnaires = other.SelectSingleNode("qn:eventpackage/qn:questionnaires");
  // The assignments still name attendee 500, but with no attendee element for user 42 there is
  // nothing to match them to. Lots behave the same way, while documents fall back to the bidder's
  // view.
  EXPECT_TRUE(Children(nkQuestionnaire, questionnaires, other).empty());
  EXPECT_EQ(Children(nkQuestionnaire, questionnaires, other, true).size(), 7u);
}

TEST_F(NavigationContentRules, CompanyProfilesNotUpToDateOrWithALiveSchema) {
  const TXMLNode connection = QnElement(
      "<qn:connection><qn:companyprofiles>"
      "<qn:companyprofile companyprofileid=\"1\" name=\"new\"><qn:schema name=\"A\" isdeleted=\"1\"/></qn:companyprofile>"
      "<qn:companyprofile companyprofileid=\"2\" name=\"current\" uptodate=\"1\"><qn:schema name=\"B\" isdeleted=\"0\"/>"
      "</qn:companyprofile>"
      "<qn:companyprofile companyprofileid=\"3\" name=\"retired\" uptodate=\"1\"><qn:schema name=\"C\" isdeleted=\"1\"/>"
      "</qn:companyprofile>"
      "<qn:companyprofile companyprofileid=\"4\" name=\"shown\" treenode=\"true\"/>"
      "</qn:companyprofiles></qn:connection>");
  ASSERT_EQ(Children(nkCompanyProfiles, connection, {}).size(), 1u);
  // Either condition is enough. "new" is not up to date, though its only schema is deleted;
  // "current" is up to date but has a live schema. "retired" meets neither, and "shown" is held
  // back only by its treenode mark. No project is involved, so the context gets an empty node.
  EXPECT_EQ(Names(Children(nkCompanyProfile, connection.SelectSingleNode("qn:companyprofiles"), {})), "new,current");
}

}  // namespace
