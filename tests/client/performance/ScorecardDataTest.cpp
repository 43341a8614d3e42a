// The scorecard and what hangs under it without a service: validation of its input metrics,
// the attendee and subject look-ups, the schema's identifiers, the header for e-mails, the
// self-assessor rule, deletion and sort order, weight keys, report and evaluation addresses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/performance/UnitScorecardPermissions.h"
#include "client/performance/UnitScorecardRequests.h"
#include "tests/client/performance/PerformanceTestSupport.h"

using namespace performance_test;

namespace {

using ScorecardData = TScorecardTest;

// Goes through DefaultTextOfLiteral so that the expectation follows the literal's text and no
// second copy of the wording has to be kept in step here.
std::string NoMetrics() { return DefaultTextOfLiteral(SErrorInvalidScorecardNoMetrics); }

// Writes both flags in full, as 1 or 0, so no case depends on what a missing attribute means. The
// id goes in unescaped and must be plain text.
std::string Field(const std::string& id, bool visible, bool deleted) {
  return "<qn:schemafield schemafieldid=\"" + id + "\" isvisible=\"" + (visible ? "1" : "0") + "\" isdeleted=\"" +
         (deleted ? "1" : "0") + "\"/>";
}

// The page id is fixed at 5, so two pages in one schema carry the same id, as in the last
// validation case. The fields are inserted as raw XML, which lets a caller join several Field
// results or pass an empty string for a page without metrics.
std::string Page(bool visible, bool deleted, const std::string& fields) {
  return std::string("<qn:schemapage schemapageid=\"5\" isvisible=\"") + (visible ? "1" : "0") + "\" isdeleted=\"" +
         (deleted ? "1" : "0") + "\">" + fields + "</qn:schemapage>";
}

// A metric counts when it is visible and not deleted and its page is too; one such metric in the
// schema is enough. The exception is a stored scorecard whose schema is not marked as received: it
// passes without any page, whereas the same scorecard with received set to 1 and an empty page is
// refused. The new scorecards carry no ids and are judged by their pages alone.
TEST_F(ScorecardData, ValidationNeedsAVisibleInputMetricOnAVisiblePage) {
  struct TCase {
    const char* Name;
    std::string ScorecardAttributes;
    std::string SchemaAttributes;
    std::string Pages;
    bool Valid;
  } cases[] = {
      {"stored, schema never loaded", "scorecardid=\"8001\" schemaid=\"8001\"", "schemaid=\"8001\"", "", true},
      {"stored, loaded, no fields", "scorecardid=\"8001\" schemaid=\"8001\"", "schemaid=\"8001\" received=\"1\"",
       Page(true, false, ""), false},
      {"new with a visible field", "", "", Page(true, false, Field("1", true, false)), true},
      {"new, only an invisible field", "", "", Page(true, false, Field("1", false, false)), false},
      {"new, only a deleted field", "", "", Page(true, false, Field("1", true, true)), false},
      {"new, field on an invisible page", "", "", Page(false, false, Field("1", true, false)), false},
      {"new, field on a deleted page", "", "", Page(true, true, Field("1", true, false)), false},
      {"second page has it", "", "", Page(false, false, Field("1", true, false)) + Page(true, false, Field("2", true, false)),
       true},
  };
  for (const TCase& c : cases) {
    auto scorecard = Load<TQVScorecard>("<qn:scorecard " + c.ScorecardAttributes + "><qn:schema " + c.SchemaAttributes +
                                        ">" + c.Pages + "</qn:schema></qn:scorecard>");
    // MessageOf gives an empty string when nothing is raised, so one comparison covers both
    // outcomes. An exception with a different message fails the case as well, including in rows
    // that expect a refusal.
    const std::string message = MessageOf([&] { scorecard->Validate(); });
    EXPECT_EQ(message, c.Valid ? "" : NoMetrics()) << c.Name;
  }
}

// Covers both directions: a new scorecard without a schema element gets a schema with a temporary
// id and reports that same id as its own, and a stored one hands its id to a schema element that
// has none.
TEST_F(ScorecardData, TheSchemaAndTheScorecardShareOneIdentifier) {
  auto fresh = Load<TQVScorecard>("<qn:scorecard/>");
  TQVScorecardSchema& schema = fresh->GetSchema();
  EXPECT_TRUE(schema.GetSchemaID().IsTemporaryID());
  EXPECT_EQ(fresh->GetSchemaID().GetAsString(), schema.GetSchemaID().GetAsString());
  EXPECT_EQ(schema.GetSchemaTypeID().GetAsInteger(), ScorecardSchemaType);

  // The schema element is empty, so its 8001 must come from the scorecard. Both ids on the
  // scorecard are 8001, so this check does not tell which of the two is passed on.
  auto stored = Load<TQVScorecard>("<qn:scorecard scorecardid=\"8001\" schemaid=\"8001\"><qn:schema/></qn:scorecard>");
  EXPECT_EQ(stored->GetSchema().GetSchemaID().GetAsString(), "8001");
  EXPECT_EQ(stored->GetAttendees().GetScorecardID().GetAsString(), "8001") << "lists take the scorecard's id";
  // A session added through the list gets the scorecard's id at once, without the caller setting
  // it.
  EXPECT_EQ(stored->GetSessions().AddSession().GetScorecardID().GetAsString(), "8001");
}

// Both lists hold a deleted entry ahead of a live one for the same user or company, so the result
// shows whether a look-up skips deleted entries. The attendee look-up takes no flag and returns
// the first match; the subject look-up lets its caller choose.
TEST_F(ScorecardData, AttendeesAndSubjectsAreFoundAsTheirListsSay) {
  auto scorecard = Load<TQVScorecard>(
      "<qn:scorecard scorecardid=\"8001\"><qn:scorecardattendees>"
      "<qn:scorecardattendee scorecardattendeeid=\"1\" userid=\"601\" isdeleted=\"1\"/>"
      "<qn:scorecardattendee scorecardattendeeid=\"2\" userid=\"601\"/></qn:scorecardattendees>"
      "<qn:scorecardsubjects><qn:scorecardsubject scorecardsubjectid=\"11\" companyid=\"9201\" isdeleted=\"1\"/>"
      "<qn:scorecardsubject scorecardsubjectid=\"12\" companyid=\"9201\"/></qn:scorecardsubjects></qn:scorecard>");
  TQVScorecardAttendee* attendee = scorecard->GetAttendees().FindByUserID("601");
  ASSERT_NE(attendee, nullptr);
  EXPECT_EQ(attendee->GetScorecardAttendeeID().GetAsString(), "1") << "a deleted attendee is found first";
  EXPECT_TRUE(scorecard->HasAttendeeUser("601"));
  // 60 is the beginning of 601: ids must match as a whole.
  EXPECT_FALSE(scorecard->HasAttendeeUser("60"));
  // The second argument says whether deleted subjects count. With false the search passes over 11
  // and reaches 12; with true it stops at 11, the first in list order.
  EXPECT_EQ(scorecard->GetSubjects().FindByCompanyID("9201", false)->GetScorecardSubjectID().GetAsString(), "12");
  EXPECT_EQ(scorecard->GetSubjects().FindByCompanyID("9201", true)->GetScorecardSubjectID().GetAsString(), "11");
  EXPECT_EQ(scorecard->GetSubjects().FindByCompanyID("9202", true), nullptr);
  EXPECT_EQ(scorecard->GetSubjects().FindByID("12")->GetCompanyID().GetAsString(), "9201");
  // The added subject has no company id, and that is what its validation refuses. It stays in the
  // list afterwards, so checks that count subjects belong before this line.
  EXPECT_EQ(MessageOf([&] { scorecard->GetSubjects().AddSubject().Validate(); }), DefaultTextOfLiteral(SErrorNoCompany));
}

// AssignUser fills the attendee's names, company name and e-mail from the user. The display name
// puts the company first and the full name in brackets.
TEST_F(ScorecardData, AUsersDetailsAndTheAttendeesNames) {
  auto user = Load<TQVUser>("<qn:user userid=\"601\" companyid=\"9201\" firstname=\"Jonas\" lastname=\"Keller\" "
                            "companyname=\"Nordwerk\" email=\"j@n.example\"/>");
  auto scorecard = Load<TQVScorecard>("<qn:scorecard scorecardid=\"8001\"/>");
  // The attendee is created through the scorecard's list because AssignUser receives just the
  // user; the scorecard id 8001 checked below comes from the list.
  TQVScorecardAttendee& attendee = scorecard->GetAttendees().AddAttendee();
  attendee.AssignUser(*user);
  EXPECT_EQ(attendee.GetScorecardID().GetAsString(), "8001");
  EXPECT_EQ(attendee.GetFullName(), "Jonas Keller");
  EXPECT_EQ(attendee.GetDisplayName(), "Nordwerk (Jonas Keller)");
  EXPECT_EQ(attendee.GetEmail().GetAsString(), "j@n.example");
  EXPECT_FALSE(attendee.GetCompanyID().HasValue()) << "the company id is not copied";
  // The permissions object takes its identity from the attendee: the user id is the one just
  // assigned, and the object id is the scorecard's, not the attendee's own id. Both must be in
  // place for the expectations to hold.
  TQVPermissions& permissions = attendee.GetPermissions();
  EXPECT_EQ(permissions.GetPermissionModuleID().GetAsInteger(), ScorecardPermissionModule);
  EXPECT_EQ(permissions.GetUserID().GetAsString(), "601");
  EXPECT_EQ(permissions.GetObjectID().GetAsString(), "8001");
}

// Without a session the header carries the scorecard's name alone; with one it adds the session's
// name and the limits of its two periods.
TEST_F(ScorecardData, TheHeaderNamesTheSessionOnlyWhenOneIsGiven) {
  auto scorecard = Load<TQVScorecard>(
      "<qn:scorecard scorecardid=\"8001\" name=\"Steel &amp; coil\"><qn:scorecardsessions><qn:scorecardsession "
      "scorecardsessionid=\"8101\" name=\"Q1\" assessmentstarttime=\"2026-01-01T00:00:00\" "
      "assessmentendtime=\"2026-03-31T00:00:00\" evaluationstarttime=\"2026-04-01T07:00:00\" "
      "evaluationendtime=\"2026-04-15T16:00:00\"/></qn:scorecardsessions></qn:scorecard>");
  // The header is parsed again rather than compared as text, so the ampersand in the name is
  // checked after unescaping and the order of attributes does not matter.
  const TXMLNode plain = LoadXML(scorecard->GetHeaderXML());
  EXPECT_EQ(plain.NodeName(), "Scorecard");
  EXPECT_EQ(plain.GetAttribute("scorecardname"), "Steel & coil");
  // Counting the attributes shows that the session's are left out, not written empty.
  EXPECT_EQ(plain.Attributes().Length(), 1);
  TQVScorecardSession& session = scorecard->GetSessions().GetItems().GetItem(0);
  const TXMLNode full = LoadXML(scorecard->GetHeaderXML(&session));
  EXPECT_EQ(full.GetAttribute("sessionname"), "Q1");
  // The expected text comes from the property's own display format, so the check does not depend
  // on how dates are written out.
  EXPECT_EQ(full.GetAttribute("performanceperiodstart"), session.GetAssessmentStartTime().GetDisplayText());
  EXPECT_EQ(full.GetAttribute("evaluationperiodend"), session.GetEvaluationEndTime().GetDisplayText());
  EXPECT_FALSE(full.GetAttribute("performanceperiodend").empty());
}

// IsSelfAssessor looks at the attendee's role; IsSelfAssessorFor also needs the subject's company
// to equal the attendee's. Attendee 2 of company 9201 therefore passes for subject 11 and fails
// for subject 12 of company 9202.
TEST_F(ScorecardData, ASelfAssessorRatesOnlyItsOwnCompany) {
  using permission_test::Bits;
  // 1806 is bit 5 of sub-module 17; 1902 bit 1 of sub-module 18.
  auto roles = Load<TQVPermissionRoles>(permission_test::RolesXml(
      {{12, 4, 0, {{17, Bits({0, 3})}}}, {13, 4, 0, {{17, Bits({5})}}}, {14, 4, 1, {{18, Bits({1})}}}}, 4));
  auto scorecard = Load<TQVScorecard>(
      "<qn:scorecard scorecardid=\"8001\"><qn:scorecardattendees>"
      "<qn:scorecardattendee scorecardattendeeid=\"1\" userid=\"42\" companyid=\"420\"><qn:permissions "
      "permissionmoduleid=\"4\" permissionroleid=\"12\"/></qn:scorecardattendee>"
      "<qn:scorecardattendee scorecardattendeeid=\"2\" userid=\"44\" companyid=\"9201\"><qn:permissions "
      "permissionmoduleid=\"4\" permissionroleid=\"13\"/></qn:scorecardattendee>"
      "<qn:scorecardattendee scorecardattendeeid=\"3\" userid=\"601\" companyid=\"9201\"><qn:permissions "
      "permissionmoduleid=\"4\" permissionroleid=\"14\"/></qn:scorecardattendee>"
      "<qn:scorecardattendee scorecardattendeeid=\"4\" userid=\"602\" companyid=\"9201\"/>"
      "</qn:scorecardattendees><qn:scorecardsubjects>"
      "<qn:scorecardsubject scorecardsubjectid=\"11\" companyid=\"9201\"/>"
      "<qn:scorecardsubject scorecardsubjectid=\"12\" companyid=\"9202\"/></qn:scorecardsubjects></qn:scorecard>");
  TQVScorecardAttendeeList& attendees = scorecard->GetAttendees().GetItems();
  TQVScorecardSubject& own = scorecard->GetSubjects().GetItems().GetItem(0);
  TQVScorecardSubject& other = scorecard->GetSubjects().GetItems().GetItem(1);
  // Role 12 holds bits 0 and 3 of sub-module 17 but not bit 5, so a role in the right sub-module
  // is not enough.
  EXPECT_FALSE(attendees.GetItem(0).IsSelfAssessor(*roles)) << "an evaluator";
  EXPECT_TRUE(attendees.GetItem(1).IsSelfAssessorFor(own, *roles)) << "1806";
  EXPECT_FALSE(attendees.GetItem(1).IsSelfAssessorFor(other, *roles));
  EXPECT_TRUE(attendees.GetItem(2).IsSelfAssessorFor(own, *roles)) << "1902";
  // Attendee 4 has no permissions element. The question then raises instead of answering false, so
  // a caller looping over attendees must be ready for an exception.
  EXPECT_FALSE(MessageOf([&] { attendees.GetItem(3).IsSelfAssessor(*roles); }).empty())
      << "an attendee without a role raises the permission object's message";
  // These roles are built with module 0, while the attendee's permissions name module 4. A
  // mismatch is reported by exception and not taken as a missing permission.
  auto otherModule = Load<TQVPermissionRoles>(permission_test::RolesXml({{1, 0, 0, {}}}, 0));
  EXPECT_EQ(MessageOf([&] { attendees.GetItem(1).IsSelfAssessor(*otherModule); }), SIncorrectPermissionRoles);
}

// Every scorecard-level constant is granted by its own bit and by no other.
TEST_F(ScorecardData, EachScorecardPermissionIsItsOwnBit) {
  const int constants[] = {PermissionScorecardViewReports,        PermissionScorecardEdit,
                           PermissionScorecardManageEvaluations,  PermissionScorecardEvaluateInternal,
                           PermissionScorecardDelete,             PermissionScorecardSelfAssessInternal,
                           PermissionScorecardEvaluateBidder,     PermissionScorecardSelfAssessBidder};
  for (int granted : constants) {
    // A constant packs sub-module and bit, both counted from one: 1806 gives 1806 / 100 - 1 = 17
    // and 1806 % 100 - 1 = 5, and 1902 gives 18 and 1. Bits and RolesXml take the zero-based
    // values.
    const int subModule = granted / 100 - 1;
    const int bit = granted % 100 - 1;
    // The role holds the single bit under test. Its id 20 must match the attendee's
    // permissionroleid below, and its third number is 1 for sub-module 18 and 0 otherwise, the
    // same pairing as in the self-assessor test.
    auto roles = Load<TQVPermissionRoles>(
        permission_test::RolesXml({{20, 4, subModule == 18 ? 1 : 0, {{subModule, permission_test::Bits({bit})}}}}, 4));
    auto attendee = Load<TQVScorecardAttendee>(
        "<qn:scorecardattendee scorecardattendeeid=\"1\" scorecardid=\"8001\" userid=\"42\"><qn:permissions "
        "permissionmoduleid=\"4\" permissionroleid=\"20\"/></qn:scorecardattendee>");
    // Asking for the other constants as well exposes two constants that share a bit or a decoding
    // that is off by one, which a check of the granted constant alone would miss.
    for (int asked : constants)
      EXPECT_EQ(HasScorecardAttendeePermission(*attendee, asked, *roles), asked == granted) << granted << " asked " << asked;
  }
}

// Deleting: a known object is flagged and stays; a new one leaves its list.
TEST_F(ScorecardData, DeletingFlagsKnownObjectsAndDropsNewOnes) {
  // The ids in the XML make these objects known; the subject added below has none from the service
  // and counts as new.
  auto scorecard = Load<TQVScorecard>(
      "<qn:scorecard scorecardid=\"8001\"><qn:scorecardsubjects><qn:scorecardsubject scorecardsubjectid=\"11\" "
      "companyid=\"9201\"/></qn:scorecardsubjects><qn:scorecardsessions><qn:scorecardsession scorecardsessionid=\"8101\"/>"
      "</qn:scorecardsessions></qn:scorecard>");
  TQVScorecardSubjects& subjects = scorecard->GetSubjects();
  TQVScorecardSubject& added = subjects.AddSubject();
  added.GetCompanyID().SetAsString("9202");
  // The rows depend on their order, because the first two work on the same list. It starts with
  // two subjects: flagging the stored one leaves 2, then dropping the new one leaves 1. The item
  // pointers are taken here, before anything is deleted.
  struct TCase {
    const char* Name;
    TQVDataObjectList& List;
    TQVDataObject* Item;
    int CountAfter;
    bool Flagged;
  } cases[] = {
      {"stored subject", subjects.GetItems(), &subjects.GetItems().GetItem(0), 2, true},
      {"new subject", subjects.GetItems(), &added, 1, false},
      {"stored session", scorecard->GetSessions().GetItems(), &scorecard->GetSessions().GetItems().GetItem(0), 1, true},
  };
  for (const TCase& c : cases) {
    TQVDataObject& item = *c.Item;
    // Read before the deletion, since a new object leaves its list and must not be touched through
    // this reference afterwards. The flag is therefore checked for known objects alone.
    const bool known = !item.IsNew();
    DeleteScorecardObject(c.List, item);
    EXPECT_EQ(c.List.Count(), c.CountAfter) << c.Name;
    if (known) {
      EXPECT_EQ(item.GetPropertyNoDefault<TQVBooleanProperty>("isdeleted").GetAsBoolean(), c.Flagged) << c.Name;
    }
  }
  // The search includes deleted subjects, so finding nothing shows that the new subject has left
  // the list and was not merely flagged.
  EXPECT_EQ(scorecard->GetSubjects().FindByCompanyID("9202", true), nullptr);
  EXPECT_EQ(scorecard->GetSubjects().FindByCompanyID("9201", false), nullptr) << "the flagged one is skipped";
  // The flag must reach the written XML; a deletion kept just in memory would be lost when the
  // scorecard is sent.
  EXPECT_NE(scorecard->GetXML().find("isdeleted=\"1\""), std::string::npos);
}

// A key is the attendee id, a bar, then the field or subject id, whatever the order of the
// attributes in the XML. A weight without an attendee keeps the bar, as in "|8225", and is found
// by passing an empty attendee id.
TEST_F(ScorecardData, WeightsAreKeyedByAttendeeAndFieldOrSubject) {
  auto scorecard = Load<TQVScorecard>(
      "<qn:scorecard scorecardid=\"8001\"><qn:scorecardfieldweights>"
      "<qn:scorecardfieldweight schemafieldid=\"8223\" scorecardattendeeid=\"8021\" weight=\"2\"/>"
      "<qn:scorecardfieldweight schemafieldid=\"8224\" scorecardattendeeid=\"8021\" weight=\"3\"/>"
      "<qn:scorecardfieldweight schemafieldid=\"8225\" weight=\"4\"/></qn:scorecardfieldweights>"
      "<qn:scorecardsubjectweights><qn:scorecardsubjectweight scorecardattendeeid=\"8021\" scorecardsubjectid=\"8012\" "
      "weight=\"1.5\"/></qn:scorecardsubjectweights></qn:scorecard>");
  TQVScorecardFieldWeightList& fields = scorecard->GetFieldWeights().GetItems();
  EXPECT_EQ(fields.GetKey(0), "8021|8223");
  EXPECT_EQ(fields.GetKey(2), "|8225") << "no attendee";
  EXPECT_DOUBLE_EQ(fields.FindWeight("8021", "8224")->GetWeight().GetAsFloat(), 3);
  EXPECT_DOUBLE_EQ(fields.FindWeight("", "8225")->GetWeight().GetAsFloat(), 4);
  // The same two ids in swapped order find nothing: the key is built by position.
  EXPECT_EQ(fields.FindWeight("8224", "8021"), nullptr);
  TQVScorecardSubjectWeightList& subjects = scorecard->GetSubjectWeights().GetItems();
  EXPECT_DOUBLE_EQ(subjects.FindWeight("8021", "8012")->GetWeight().GetAsFloat(), 1.5);
  TQVScorecardFieldWeight& added = scorecard->GetFieldWeights().AddWeight();
  EXPECT_FALSE(added.GetScorecardAttendeeID().HasValue()) << "the caller sets every attribute";
  // The scorecard element states no default weights, so the 1 comes from the properties
  // themselves.
  EXPECT_DOUBLE_EQ(scorecard->GetDefaultFieldWeight().GetAsFloat(), 1);
  EXPECT_DOUBLE_EQ(scorecard->GetDefaultSubjectWeight().GetAsFloat(), 1);
}

// Each metric leads to its formula through the definition id, and the variable is looked for
// between percent signs without regard to case: "quality" matches %Quality% in definition 8201.
TEST_F(ScorecardData, MetricUseCountsLiveMetricsWithAKnownDefinition) {
  auto definitions = Load<TQVScorecardMetricDefinitions>(
      "<qn:scorecardmetricdefinitions><qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"8201\" "
      "formula=\"%Quality% * 2\"/><qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"8202\" "
      "formula=\"%Delivery%\"/></qn:scorecardmetricdefinitions>");
  // The three metrics are one live use, one deleted use of the sole definition with %Delivery%,
  // and one whose definition 8299 is absent. The absent definition is passed over without an
  // exception, even though the search for Price has to get past it.
  auto scorecard = Load<TQVScorecard>(
      "<qn:scorecard scorecardid=\"8001\"><qn:scorecardmetrics>"
      "<qn:scorecardmetric scorecardmetricdefinitionid=\"8201\"/>"
      "<qn:scorecardmetric scorecardmetricdefinitionid=\"8202\" isdeleted=\"1\"/>"
      "<qn:scorecardmetric scorecardmetricdefinitionid=\"8299\"/></qn:scorecardmetrics></qn:scorecard>");
  TQVScorecardMetrics& metrics = scorecard->GetMetrics();
  EXPECT_TRUE(metrics.UsesVariable("quality", *definitions));
  EXPECT_FALSE(metrics.UsesVariable("Delivery", *definitions)) << "deleted use";
  EXPECT_FALSE(metrics.UsesVariable("Price", *definitions)) << "definition not in the collection";
  EXPECT_EQ(metrics.AddMetric().GetScorecardID().GetAsString(), "8001");
}

// The flags decide which values fill the pattern's %s places, in order. The subject flag supplies
// the first argument, the metric flag the second and third, and both flags supply all three.
// Without a flag the address is not treated as a pattern, so "100%25" stays as it is.
TEST_F(ScorecardData, ReportAddressesFollowTheirFlags) {
  struct TCase {
    const char* Flags;
    const char* Url;
    const char* Expected;
  } cases[] = {
      {"", "summary.asp?x=100%25", "https://r.example/summary.asp?x=100%25"},
      {"isforspecificsubject=\"1\"", "subject.asp?s=%s", "https://r.example/subject.asp?s=8011"},
      {"isforspecificmetric=\"1\"", "metric.asp?f=%s&amp;m=%s", "https://r.example/metric.asp?f=&m=8201"},
      {"isforspecificsubject=\"1\" isforspecificmetric=\"1\"", "sm.asp?s=%s&amp;f=%s&amp;m=%s",
       "https://r.example/sm.asp?s=8011&f=&m=8201"},
      {"isforspecificsubject=\"1\"", "odd.asp?a=%x&amp;b=%s&amp;c=%s&amp;d=%%", "https://r.example/odd.asp?a=%x&b=8011&c=&d=%"},
  };
  for (const TCase& c : cases) {
    // The patterns write an ampersand as an entity because they sit in an XML attribute; loading
    // turns it back, so the expected addresses have a plain one. The base address is put in front
    // of the result.
    auto report = Load<TQVScorecardReport>(std::string("<qn:scorecardreport scorecardreportid=\"1\" baseurl=\"https://r.example/\" url=\"") +
                                           c.Url + "\" " + c.Flags + "/>");
    // The empty second argument still uses up its place: in the metric row f stays empty and m
    // gets 8201. In the odd row the subject is the sole value, so the second %s becomes empty, %x
    // stays as text and %% becomes one percent sign.
    EXPECT_EQ(report->BuildURL("8011", "", "8201"), c.Expected) << c.Url;
  }
  // The name constant has no translation, so the display name falls back to the plain name
  // attribute.
  auto named = Load<TQVScorecardReport>("<qn:scorecardreport nameconst=\"_CReportNoSuchKey\" name=\"Scorecard summary\"/>");
  EXPECT_EQ(named->GetDisplayName(), "Scorecard summary");
}

// The session and attendee ids fill the %s places and the two numbers the %d places, in that
// order. A pattern may use fewer: the view address has no %d, and the numbers are dropped without
// an error.
TEST_F(ScorecardData, EvaluationAddressesTakeSessionAttendeeAndTwoNumbers) {
  auto urls = Load<TQVScorecardURLs>(
      "<qn:scorecardurls loginurl=\"https://s.example/login.asp\" editevaluationurl=\"https://s.example/e?s=%s&amp;a=%s&amp;x=%d&amp;y=%d\" "
      "viewevaluationurl=\"https://s.example/v?s=%s&amp;a=%s&amp;n=%n\"/>");
  EXPECT_EQ(urls->GetLoginURL(), "https://s.example/login.asp");
  EXPECT_EQ(urls->FormatEditEvaluationURL("8101", "8021", 0, 0), "https://s.example/e?s=8101&a=8021&x=0&y=0");
  EXPECT_EQ(urls->FormatViewEvaluationURL("8101", "8021", 0, 0), "https://s.example/v?s=8101&a=8021&n=%n")
      << "a conversion the pattern may not use stays text";
  // The first %s takes the one argument, the next two become empty, and the lone percent sign at
  // the end has no conversion letter and is kept, which gives "a%".
  EXPECT_EQ(FormatServicePattern("%s%s%s%", {"a"}), "a%") << "missing arguments give nothing";
}

}  // namespace
