// Scorecard results on a small scorecard built for its edge cases: weighted evaluator scores,
// plain self-assessment means, answers that do not count, opt-outs, the locale of stored numbers,
// calculated metrics with missing inputs and rules, and deleted sessions and subjects.

#include <gtest/gtest.h>

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/performance/UnitQVScorecardResults.h"
#include "client/performance/UnitScorecardReports.h"
#include "tests/client/performance/PerformanceTestSupport.h"

using namespace performance_test;

namespace {

using ScorecardResults = TScorecardTest;

// Makes one attendee whose user id equals the attendee id. The company decides whether the
// attendee can be a self-assessor of a subject, and the role id refers to the roles TResultsWorld
// loads: 12 for evaluators, 13 for self-assessors. The arguments go into the XML as they are, so
// they must already be valid attribute text.
std::string Attendee(const char* id, const char* company, const char* role) {
  return std::string("<qn:scorecardattendee scorecardattendeeid=\"") + id + "\" userid=\"" + id + "\" companyid=\"" + company +
         "\"><qn:permissions permissionmoduleid=\"4\" permissionroleid=\"" + role + "\"/></qn:scorecardattendee>";
}

// One evaluation with the value of A (field type 6, decimal) and optionally of B.
std::string Evaluation(const char* attendee, const char* subject, const char* a, const std::string& extra = "",
                       bool complete = true, const char* b = nullptr) {
  // Without a value for A the element is still written, only without decimalvalue: an answer that
  // exists but has no score. The extra text lands inside the same element, so it must start with a
  // space and hold whole attributes, as in " optout=\"1\"".
  std::string values = std::string("<qn:schemainstancevalue schemafielddefinitionid=\"501\" schemafieldtypeid=\"6\"") +
                       (a ? std::string(" decimalvalue=\"") + a + "\"" : "") + extra + "/>";
  // B is left out entirely when it is null, which is different from A's empty answer: the
  // evaluation then has no value for that field at all.
  if (b) values += std::string("<qn:schemainstancevalue schemafielddefinitionid=\"502\" schemafieldtypeid=\"6\" decimalvalue=\"") + b + "\"/>";
  // Attendee and subject joined, so attendee 1 on subject 11 gives "111". Two sessions with the
  // same pair get the same id; a test that needs distinct ids has to replace them.
  const std::string id = std::string(attendee) + subject;
  return "<qn:scorecardevaluation scorecardevaluationid=\"" + id + "\" scorecardattendeeid=\"" + attendee +
         "\" scorecardsubjectid=\"" + subject + "\" schemainstanceid=\"" + id + "\" iscomplete=\"" + (complete ? "1" : "0") +
         "\"><qn:schemainstance schemainstanceid=\"" + id + "\">" + values + "</qn:schemainstance></qn:scorecardevaluation>";
}

// Places an attendee in a session and says whether the evaluation was submitted. An evaluation of
// an attendee who has not submitted does not count, even if it is complete.
std::string SessionAttendee(const char* attendee, bool submitted, const char* session = "21") {
  return std::string("<qn:scorecardsessionattendee scorecardsessionid=\"") + session + "\" scorecardattendeeid=\"" + attendee +
         "\" isevaluationsubmitted=\"" +
         (submitted ? "1" : "0") + "\"/>";
}

// Holds the scorecard the tests start from, with the roles, fields and metrics it needs, computed
// and ready to be asked. Value and Count read from one results document that is made on first use
// and then kept. A test that changes the results afterwards must therefore write and load its own
// document, as the tests on changed lists do.
class TResultsWorld {
public:
  TResultsWorld() {
    using permission_test::Bits;
    // 12 evaluates as an internal user; 13 assesses its own company as a bidder user (1902).
    Roles = Load<TQVPermissionRoles>(
        permission_test::RolesXml({{12, 4, 0, {{17, Bits({0, 3})}}}, {13, 4, 1, {{18, Bits({1})}}}}, 4));
    // A and B can be scored; Note has type 10, a statement, and must not appear among the metrics.
    Fields = Load<TQVSchemaFieldDefinitions>(
        "<qn:schemafielddefinitions schematypeid=\"2\">"
        "<qn:schemafielddefinition schemafielddefinitionid=\"501\" schemafieldtypeid=\"6\" fieldname=\"A\" maximum=\"5\"/>"
        "<qn:schemafielddefinition schemafielddefinitionid=\"502\" schemafieldtypeid=\"6\" fieldname=\"B\" maximum=\"5\"/>"
        "<qn:schemafielddefinition schemafielddefinitionid=\"503\" schemafieldtypeid=\"10\" fieldname=\"Note\"/>"
        "</qn:schemafielddefinitions>");
    // The metrics depend on each other. Sum needs both A and B. Ruled adds the same two under
    // lower-case names, and its rule puts 0 for B when the self-assessors gave none. Twice reads
    // Ruled, so it can only be computed after it, and Loop reads itself. For subject 11 the scores
    // are Sum 3.5 + 2.5 = 6, Ruled 6 and Twice 12; the self scores are Ruled 4 + 0 = 4 and Twice
    // 8.
    Metrics = Load<TQVScorecardMetricDefinitions>(
        "<qn:scorecardmetricdefinitions>"
        "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"1\" fieldname=\"Sum\" formulatypeid=\"0\" formula=\"%A% + %B%\"/>"
        "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"2\" fieldname=\"Ruled\" formulatypeid=\"0\" "
        "formula=\"%a% + %b%\"><qn:scorecardmetricdefinitionrules scorecardmetricdefinitionid=\"2\">"
        "<qn:scorecardmetricdefinitionrule sortorder=\"1\" conditionformula=\"%B%\" conditionoperator=\"6\" "
        "resultvariable=\"%B%\" resultformula=\"0\"/></qn:scorecardmetricdefinitionrules></qn:scorecardmetricdefinition>"
        "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"3\" fieldname=\"Twice\" formulatypeid=\"0\" formula=\"%Ruled% * 2\"/>"
        "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"4\" fieldname=\"Loop\" formulatypeid=\"0\" formula=\"%Loop% + 1\"/>"
        "</qn:scorecardmetricdefinitions>");
    // Attendees 3 and 4 belong to company 9201, the company of subject 11, so their answers for it
    // are self-assessments. The weight of 3 applies to attendee 1 on field 81 only; other pairs
    // use the default of 1. The weight of 0 takes attendee 1 out of the score of subject 13.
    // Metric 9 is deleted and has no definition, and session 22 is deleted although it has a
    // complete evaluation.
    const std::string scorecard =
        "<qn:scorecard scorecardid=\"7\" schemaid=\"70\" defaultfieldweight=\"1\" defaultsubjectweight=\"1\">"
        "<qn:scorecardattendees>" +
        Attendee("1", "420", "12") + Attendee("2", "420", "12") + Attendee("3", "9201", "13") + Attendee("4", "9201", "13") +
        Attendee("5", "420", "12") + Attendee("6", "420", "12") + Attendee("7", "420", "12") +
        "</qn:scorecardattendees><qn:scorecardsubjects>"
        "<qn:scorecardsubject scorecardsubjectid=\"11\" companyid=\"9201\"/>"
        "<qn:scorecardsubject scorecardsubjectid=\"12\" companyid=\"9202\" isdeleted=\"1\"/>"
        "<qn:scorecardsubject scorecardsubjectid=\"13\" companyid=\"9203\"/>"
        "</qn:scorecardsubjects><qn:scorecardmetrics>"
        "<qn:scorecardmetric scorecardmetricdefinitionid=\"1\"/><qn:scorecardmetric scorecardmetricdefinitionid=\"2\"/>"
        "<qn:scorecardmetric scorecardmetricdefinitionid=\"3\"/><qn:scorecardmetric scorecardmetricdefinitionid=\"4\"/>"
        "<qn:scorecardmetric scorecardmetricdefinitionid=\"9\" isdeleted=\"1\"/>"
        "</qn:scorecardmetrics>"
        "<qn:schema schemaid=\"70\" schematypeid=\"2\" received=\"1\"><qn:schemapage schemapageid=\"71\">"
        "<qn:schemafield schemafieldid=\"81\" schemafielddefinitionid=\"501\"/>"
        "<qn:schemafield schemafieldid=\"82\" schemafielddefinitionid=\"502\"/>"
        "<qn:schemafield schemafieldid=\"83\" schemafielddefinitionid=\"503\"/>"
        "</qn:schemapage></qn:schema>"
        "<qn:scorecardfieldweights><qn:scorecardfieldweight schemafieldid=\"81\" scorecardattendeeid=\"1\" weight=\"3\"/>"
        "</qn:scorecardfieldweights><qn:scorecardsubjectweights>"
        "<qn:scorecardsubjectweight scorecardattendeeid=\"1\" scorecardsubjectid=\"13\" weight=\"0\"/>"
        "</qn:scorecardsubjectweights><qn:scorecardsessions>"
        "<qn:scorecardsession scorecardsessionid=\"21\"><qn:scorecardsessionattendees scorecardsessionid=\"21\">" +
        SessionAttendee("1", true) + SessionAttendee("2", true) + SessionAttendee("3", true) + SessionAttendee("4", true) +
        SessionAttendee("5", true) + SessionAttendee("6", false) + SessionAttendee("7", true) +
        "</qn:scorecardsessionattendees><qn:scorecardevaluations>" +
        // Subject 11: evaluators 4 (weight 3) and 2 (weight 1); self-assessments 3 and 5.
        Evaluation("1", "11", "4", "", true, "2.5") + Evaluation("2", "11", "2") + Evaluation("3", "11", "3") +
        Evaluation("4", "11", "5") +
        // Not complete, not submitted, opted out: none of them counts.
        Evaluation("5", "11", "1", " comment=\"draft\"", false) + Evaluation("6", "11", "1", " comment=\"unsent\"") +
        Evaluation("7", "11", "1", " optout=\"1\" comment=\"skipped\"") +
        // Subject 13: the only scored answer weighs 0; a comment alone is still listed.
        Evaluation("1", "13", "4") + Evaluation("2", "13", nullptr, " comment=\"no score &amp; a remark\"") +
        "</qn:scorecardevaluations></qn:scorecardsession>"
        "<qn:scorecardsession scorecardsessionid=\"22\" isdeleted=\"1\"><qn:scorecardsessionattendees scorecardsessionid=\"22\">" +
        SessionAttendee("1", true, "22") + "</qn:scorecardsessionattendees><qn:scorecardevaluations>" + Evaluation("1", "11", "4") +
        "</qn:scorecardevaluations></qn:scorecardsession></qn:scorecardsessions></qn:scorecard>";
    Results = Load<TQVScorecardResults>("<qn:scorecardresults scorecardid=\"7\"/>");
    // Definitions and roles go in before the scorecard, and Prepare comes last, when there is
    // something to resolve against them. The pointers stay owned by this class.
    Results->SetFieldDefinitions(Fields.get());
    Results->SetMetricDefinitions(Metrics.get());
    Results->SetPermissionRoles(Roles.get());
    Results->GetScorecard().SetXML(permission_test::WithQn(scorecard));
    Results->Prepare();
  }

  // Returns the text of the first node that matches, or "(none)" when there is none, so that a
  // missing attribute can be expected in the same table as a value. Paths start at the root
  // element of the results document.
  std::string Value(const std::string& xpath) {
    if (!Page) {
      std::string text;
      Results->GetResultsXML(text);
      Page = LoadXML(text);
      // XPath knows a prefix only after it is bound for the document; without this the "qn:" in
      // the paths could not be resolved.
      SetDocumentSelectionNamespaces(Page.OwnerDocument(), "xmlns:qn=\"quarnel-node-2.2\"");
    }
    const TXMLNode node = Page.SelectSingleNode(xpath);
    return node ? node.NodeValue() : std::string("(none)");
  }
  int Count(const std::string& xpath) {
    // Called only so that Page is loaded; its value is not used.
    Value(".");
    return Page.SelectNodes(xpath).Count();
  }

  // Results is declared after the roles and definitions it was given pointers to, so it is
  // destroyed before them.
  std::unique_ptr<TQVPermissionRoles> Roles;
  std::unique_ptr<TQVSchemaFieldDefinitions> Fields;
  std::unique_ptr<TQVScorecardMetricDefinitions> Metrics;
  std::unique_ptr<TQVScorecardResults> Results;
  // Empty until Value first fills it, and not refreshed after that.
  TXMLNode Page;
};

// Checks the scores of subject 11 in full and the near-empty subject 13, all written to one
// results document.
TEST_F(ScorecardResults, ScoresOverEvaluatorsAndSelfAssessments) {
  // Stored numbers carry "." whatever the locale; a comma locale changes nothing.
  TFormatSettings comma = MachineFormatSettings();
  comma.DecimalSeparator = ',';
  // The scope is set before the world is built, so reading the stored numbers, computing and
  // writing all run with the comma as decimal separator.
  TFormatSettingsScope scope(comma);
  TResultsWorld world;
  const std::string own = "qn:scorecardsubjectsessionresults[@scorecardsubjectid='11']/";
  const std::string a = own + "qn:inputmetricresult[@schemafielddefinitionid='501']/";
  const std::string other = "qn:scorecardsubjectsessionresults[@scorecardsubjectid='13']/";
  // For A the evaluators give (3 * 4 + 1 * 2) / 4 = 3.5 and the self-assessors the plain mean (3 +
  // 5) / 2 = 4. B has one evaluator and no self answer, so it has a score of 2.5 and no self
  // score. Sum lacks a self score for that reason, while the rule lets Ruled have one.
  struct TCase {
    std::string XPath;
    std::string Value;
  } cases[] = {
      {a + "@score", "3.5"},
      {a + "@selfevaluationscore", "4"},
      {a + "qn:inputmetricscore[@scorecardattendeeid='3']/@isselfevaluation", "1"},
      {a + "qn:inputmetricscore[@scorecardattendeeid='1']/@isselfevaluation", "0"},
      {own + "qn:inputmetricresult[@schemafielddefinitionid='502']/@score", "2.5"},
      {own + "qn:inputmetricresult[@schemafielddefinitionid='502']/@selfevaluationscore", "(none)"},
      {own + "qn:calculatedmetricresult[@scorecardmetricdefinitionid='1']/@score", "6"},
      {own + "qn:calculatedmetricresult[@scorecardmetricdefinitionid='1']/@selfevaluationscore", "(none)"},
      {own + "qn:calculatedmetricresult[@scorecardmetricdefinitionid='2']/@selfevaluationscore", "4"},
      {own + "qn:calculatedmetricresult[@scorecardmetricdefinitionid='3']/@score", "12"},
      {own + "qn:calculatedmetricresult[@scorecardmetricdefinitionid='3']/@selfevaluationscore", "8"},
      {other + "qn:inputmetricresult/@score", "(none)"},
      {other + "qn:inputmetricscore/@comment", "(none)"},
  };
  for (const TCase& c : cases) EXPECT_EQ(world.Value(c.XPath), c.Value) << c.XPath;
  // Three separate reasons keep these out: 5 is not complete, 6 is not submitted and 7 opted out.
  // Each of them answered 1, so counting just one would also pull the 3.5 down.
  for (const char* attendee : {"5", "6", "7"})
    EXPECT_EQ(world.Count(a + "qn:inputmetricscore[@scorecardattendeeid='" + attendee + "']"), 0) << attendee;
  // The element for subject 13 is there, as the count of 2 below confirms, but it has no children;
  // the remark of attendee 2 is not written either.
  EXPECT_EQ(world.Count(other + "*"), 0) << "a score weighing 0 and no self score: no element at all";
  EXPECT_EQ(world.Count(own + "qn:calculatedmetricresult[@scorecardmetricdefinitionid='4']"), 0)
      << "a metric that uses itself has no score, and the computation ends";
  // One live session times the two live subjects, 11 and 13.
  EXPECT_EQ(world.Count("qn:scorecardsubjectsessionresults"), 2) << "no deleted session, no deleted subject";
  EXPECT_EQ(world.Count("//qn:inputmetricresult[@schemafielddefinitionid='503']"), 0) << "a statement is no metric";

  // The document for a single subject has the same elements but only for that subject: one live
  // session gives one element.
  std::string subject;
  world.Results->GetSubjectResultsXML(*world.Results->GetScorecard().GetSubjects().FindByID("13"), subject);
  const TXMLNode listed = LoadXML(subject);
  SetDocumentSelectionNamespaces(listed.OwnerDocument(), "xmlns:qn=\"quarnel-node-2.2\"");
  EXPECT_EQ(listed.SelectNodes("qn:scorecardsubjectsessionresults").Count(), 1);
}

// Looks at the result objects instead of the XML: an answer without a score still has an entry
// with its comment, and a field that is not on the scorecard is refused.
TEST_F(ScorecardResults, AnswersWithoutScoreAndMetricsNotPlaced) {
  TResultsWorld world;
  TQVScorecardSession& session = world.Results->GetSessions().GetItems().GetItem(0);
  TQVScorecardSubject& subject = *world.Results->GetScorecard().GetSubjects().FindByID("13");
  // The lookup goes from the field definition to the field as placed on the scorecard, since
  // results are kept for the placed field, session and subject.
  TScorecardInputMetricResults& results =
      world.Results->GetInputMetricResults(session, subject, world.Results->FindSchemaField(*world.Fields->FindByID("501")));
  EXPECT_FALSE(results.HasScore()) << "the only score weighs 0";
  // Whether there is an entry and whether it has a score are separate questions. Attendee 2 gave
  // only a remark, so the entry exists, and the "&amp;" of the XML is read back as "&".
  ASSERT_NE(results.FindResult("2"), nullptr);
  EXPECT_EQ(results.FindResult("2")->Comment(), "no score & a remark");
  EXPECT_FALSE(results.FindResult("2")->HasScore());

  // A definition of its own, with an id that no field on the scorecard's page refers to.
  // FindSchemaField throws for it rather than returning nothing, so callers may use its reference
  // without a check.
  auto stray = Load<TQVSchemaFieldDefinitions>(
      "<qn:schemafielddefinitions schematypeid=\"2\"><qn:schemafielddefinition schemafielddefinitionid=\"599\" "
      "schemafieldtypeid=\"6\" fieldname=\"Z\"/></qn:schemafielddefinitions>");
  EXPECT_EQ(MessageOf([&] { world.Results->FindSchemaField(stray->GetDefinitions().GetItem(0)); }),
            DefaultTextOfLiteral(SErrorInputMetricNotInScorecard));
}

// Adds and removes a session after the scores were computed once. The results must follow the list
// as it is now, not as it was at the first computation.
TEST_F(ScorecardResults, ListsChangedAfterComputingAreReadAgain) {
  TResultsWorld world;
  std::string first, text;
  world.Results->GetResultsXML(first);
  // A second session with the first one's evaluations, as the report filter adds one back.
  TQVScorecardSessionList& sessions = world.Results->GetSessions().GetItems();
  std::string copy = sessions.FindByKey("21")->GetXML();
  // The search includes the quotation marks, so an evaluation id such as "211" is left alone. The
  // replacement is as long as the original and does not match again, so the loop ends.
  for (size_t at = copy.find("\"21\""); at != std::string::npos; at = copy.find("\"21\"", at)) copy.replace(at, 4, "\"23\"");
  world.Results->GetSessions().AddSession().SetXML(copy);
  world.Results->GetResultsXML(text);
  const TXMLNode both = LoadXML(text);
  SetDocumentSelectionNamespaces(both.OwnerDocument(), "xmlns:qn=\"quarnel-node-2.2\"");
  // Two sessions times two live subjects.
  EXPECT_EQ(both.SelectNodes("qn:scorecardsubjectsessionresults").Count(), 4);
  const std::string a = "qn:scorecardsubjectsessionresults[@scorecardsessionid='23'][@scorecardsubjectid='11']/"
                        "qn:inputmetricresult[@schemafielddefinitionid='501']/@score";
  ASSERT_TRUE(both.SelectSingleNode(a));
  EXPECT_EQ(both.SelectSingleNode(a).NodeValue(), "3.5") << "the added session is computed";

  // Now only the copy is left, so the document must equal the first one apart from the session id.
  sessions.Remove(*sessions.FindByKey("21"));
  world.Results->GetResultsXML(text);
  // The offset of 20 is the length of the attribute name with its equals sign and opening
  // quotation mark, so exactly the two digits of the id are replaced.
  std::string expected = first;
  for (size_t at = expected.find("scorecardsessionid=\"21\""); at != std::string::npos;
       at = expected.find("scorecardsessionid=\"21\"", at))
    expected.replace(at + 20, 2, "23");
  EXPECT_EQ(text, expected) << "a removed session is no longer written";

  // Scores cleared and computed again from the same table: the same document.
  world.Results->ClearScores();
  world.Results->CalculateScores();
  std::string again;
  world.Results->GetResultsXML(again);
  EXPECT_EQ(again, text);
}

// The report filter takes a session out and puts a copy back: the old session object and its
// evaluations are freed, so nothing read from them may be handed out again.
TEST_F(ScorecardResults, SessionsTheFilterRemovesAndAddsBackAreReadAgain) {
  // Uses the filter's copy throughout; world only supplies the definitions and the content that is
  // copied.
  TResultsWorld world;
  TScorecardReportFilter filter;
  filter.Load(*world.Results);
  TQVScorecardResults& copy = filter.Results();
  using Tab = TScorecardFilterTab;
  // The rows are sorted by the filter, so the row of session 21 is found by its id and not
  // assumed. The index stays valid because the test does not sort again.
  int row = -1;
  for (int i = 0; i < int(filter.Rows(Tab::sftSessions).size()); ++i)
    if (static_cast<TQVScorecardSession*>(filter.Rows(Tab::sftSessions)[size_t(i)].Object)->GetScorecardSessionID().GetAsString() ==
        "21")
      row = i;
  ASSERT_GE(row, 0);
  // The subject and the field are not touched by taking sessions out, so these references can be
  // kept over the rounds below. The session cannot be kept that way.
  TQVScorecardSubject& subject = *copy.GetScorecard().GetSubjects().FindByID("11");
  TQVSchemaField& a = copy.FindSchemaField(*world.Fields->FindByID("501"));
  // Finds the session by its id on every call, because Toggle puts a new object in the list each
  // time. Returns the score and the answer of attendee 1, "3.5 4" when both are right.
  const auto answerOf1 = [&] {
    TQVScorecardSession& session = *copy.GetSessions().GetItems().FindByKeyAs<TQVScorecardSession>("21");
    TScorecardInputMetricResults& results = copy.GetInputMetricResults(session, subject, a);
    const TScorecardInputMetricEvaluatorResult* answer = results.FindResult("1");
    return FloatToStrDot(results.Score()) + " " + (answer ? FloatToStrDot(answer->Score()) : std::string("(none)"));
  };
  std::string text;
  // Computes once with the session in place, so that there is something stored that could wrongly
  // be handed out later.
  copy.GetResultsXML(text);
  filter.Toggle(Tab::sftSessions, row);
  copy.GetResultsXML(text);  // read without the session
  // Each round begins and ends with the session out. Several rounds make it more likely that a new
  // session gets the memory address of a freed one, the case in which results remembered by
  // address would go wrong.
  for (int round = 0; round < 3; ++round) {
    filter.Toggle(Tab::sftSessions, row);  // back, as a new object
    EXPECT_EQ(answerOf1(), "3.5 4") << round;
    filter.Toggle(Tab::sftSessions, row);  // out again: its evaluations are freed
  }

  // A metric over a field the filter took out is computed through the data objects; a session
  // put in under the same id is computed from its own evaluations, not from the one it replaced.
  filter.Toggle(Tab::sftSessions, row);
  // The cast is right only for rows that are not calculated, so that check has to stand before it
  // in the condition.
  for (int i = 0; i < int(filter.Rows(Tab::sftMetrics).size()); ++i)
    if (!filter.Rows(Tab::sftMetrics)[size_t(i)].Calculated &&
        static_cast<TQVSchemaField*>(filter.Rows(Tab::sftMetrics)[size_t(i)].Object)->GetSchemaFieldID().GetAsString() == "81")
      filter.Toggle(Tab::sftMetrics, i);
  // Field A is now off the copy's scorecard, yet its definition and the answers remain. answerOf1
  // holds a reference to that field and is not called after this point.
  ASSERT_EQ(copy.GetFields().GetList().FindByKey("81"), nullptr);
  // Reads the score of Sum for session 21 and subject 11 from a newly written document on each
  // call.
  const auto sum = [&] {
    std::string xml;
    copy.GetResultsXML(xml);
    const TXMLNode page = LoadXML(xml);
    SetDocumentSelectionNamespaces(page.OwnerDocument(), "xmlns:qn=\"quarnel-node-2.2\"");
    const TXMLNode score = page.SelectSingleNode(
        "qn:scorecardsubjectsessionresults[@scorecardsessionid='21'][@scorecardsubjectid='11']/"
        "qn:calculatedmetricresult[@scorecardmetricdefinitionid='1']/@score");
    return score ? score.NodeValue() : std::string("(none)");
  };
  // A is still worth 3.5 although it is not listed any more, and with B at 2.5 the sum is 6.
  EXPECT_EQ(sum(), "6");
  TQVScorecardSessionList& sessions = copy.GetSessions().GetItems();
  std::string changed = sessions.FindByKey("21")->GetXML();
  const std::string four = "scorecardattendeeid=\"1\" scorecardsubjectid=\"11\"";
  ASSERT_NE(changed.find(four), std::string::npos);
  // Finds the evaluation of attendee 1 for subject 11 first and only then the first answer of 4
  // behind it, which is that for A; B is 2.5. The checks stop the test if the XML is written in
  // some other form, before a wrong place is changed.
  const size_t value = changed.find("decimalvalue=\"4\"", changed.find(four));
  ASSERT_NE(value, std::string::npos);
  // 16 is the length of decimalvalue="4" with its quotation marks.
  changed.replace(value, 16, "decimalvalue=\"2\"");
  // The old session goes out before the new one comes in under the same id, so there is just one
  // session 21 when it is looked up.
  sessions.Remove(*sessions.FindByKey("21"));
  copy.GetSessions().AddSession().SetXML(changed);
  EXPECT_EQ(sum(), "4.5") << "evaluator 1 now answers 2 for A: (3 * 2 + 2) / 4 + 2.5";
}

// The table's sums against the sums written out answer by answer, as the results are defined:
// W the sum of the scored evaluators' combined weights, the score the sum of weight / W times
// the answer, both in extended precision in attendee order; the self score the plain mean.
// Sessions differ in who answered, so the cells computed four sessions at a time mix with
// those computed alone; some answers are no doubles (3.7), some weights make shares no double.
TEST_F(ScorecardResults, TableScoresAreTheBitsOfTheSumsAnswerByAnswer) {
  // The functions below decide who answers what with which weight. Both the XML and the expected
  // sums are made from them, so they cannot drift apart; the subject weight of 2 is the exception,
  // it is also written out in the XML.
  constexpr int kAttendees = 7, kSessions = 9;
  const char* subjects[] = {"11", "12"};
  const char* fields[] = {"81", "82"};
  const char* definitions[] = {"501", "502"};
  const char* answers[] = {"4", "2", "3.7", "1", "5", "2.5", "0.3"};
  const char* fieldWeights[] = {"1", "1.5", "3", "0.25"};
  // Attendee 7 assesses its own company (subject 11); for subject 12 it is an evaluator.
  const auto self = [](int a, int j) { return a == 7 && j == 0; };
  // Apart from session 4 the pattern repeats after five sessions, so 0 and 5, 1 and 6, 2 and 7,
  // and 3 and 8 have the same attendees answering. In session 4 only attendee 7 answers: subject
  // 11 then has a self-assessment and no evaluator.
  const auto answered = [](int t, int j, int a) { return t == 4 ? a == 7 : (a * (t + 1) + j) % 5 != 0; };
  // An answer without a score differs from no evaluation: the element is written without a value.
  // In session 0, for example, attendee 3 gives no score for the first field, since 0 + 3 + 0 = 3.
  const auto answerOf = [&](int t, int j, int a, int f) -> const char* {
    if ((t + a + f) % 11 == 3) return nullptr;  // a value without a score
    return answers[(a + t + 2 * j + f) % 7];
  };
  // The weight depends on attendee and field: attendee 1 has 1.5 on the first field and, from
  // index 1 + 2 = 3, 0.25 on the second.
  const auto weightOf = [&](int a, int f) { return fieldWeights[(a + 2 * f) % 4]; };
  const auto subjectWeightOf = [](int a, int j) { return a == 2 && j == 1 ? "2" : "1"; };

  std::string xml = "<qn:scorecard scorecardid=\"7\" schemaid=\"70\" defaultfieldweight=\"1\" defaultsubjectweight=\"1\">"
                    "<qn:scorecardattendees>";
  for (int a = 1; a <= kAttendees; ++a)
    xml += Attendee(std::to_string(a).c_str(), a == 7 ? "9201" : "420", a == 7 ? "13" : "12");
  xml += "</qn:scorecardattendees><qn:scorecardsubjects>"
         "<qn:scorecardsubject scorecardsubjectid=\"11\" companyid=\"9201\"/>"
         "<qn:scorecardsubject scorecardsubjectid=\"12\" companyid=\"9300\"/></qn:scorecardsubjects>"
         "<qn:schema schemaid=\"70\" schematypeid=\"2\" received=\"1\"><qn:schemapage schemapageid=\"71\">"
         "<qn:schemafield schemafieldid=\"81\" schemafielddefinitionid=\"501\"/>"
         "<qn:schemafield schemafieldid=\"82\" schemafielddefinitionid=\"502\"/></qn:schemapage></qn:schema>"
         "<qn:scorecardfieldweights>";
  for (int a = 1; a <= kAttendees; ++a)
    for (int f = 0; f < 2; ++f)
      xml += std::string("<qn:scorecardfieldweight schemafieldid=\"") + fields[f] + "\" scorecardattendeeid=\"" +
             std::to_string(a) + "\" weight=\"" + weightOf(a, f) + "\"/>";
  xml += "</qn:scorecardfieldweights><qn:scorecardsubjectweights>"
         "<qn:scorecardsubjectweight scorecardattendeeid=\"2\" scorecardsubjectid=\"12\" weight=\"2\"/>"
         "</qn:scorecardsubjectweights><qn:scorecardsessions>";
  for (int t = 0; t < kSessions; ++t) {
    const std::string session = std::to_string(30 + t);
    xml += "<qn:scorecardsession scorecardsessionid=\"" + session + "\"><qn:scorecardsessionattendees scorecardsessionid=\"" +
           session + "\">";
    for (int a = 1; a <= kAttendees; ++a) xml += SessionAttendee(std::to_string(a).c_str(), true, session.c_str());
    xml += "</qn:scorecardsessionattendees><qn:scorecardevaluations>";
    for (int j = 0; j < 2; ++j)
      for (int a = 1; a <= kAttendees; ++a) {
        if (!answered(t, j, a)) continue;
        // The session is part of the id, because the same attendee and subject occur in several
        // sessions.
        const std::string id = session + "-" + std::to_string(a) + subjects[j];
        xml += "<qn:scorecardevaluation scorecardevaluationid=\"" + id + "\" scorecardattendeeid=\"" + std::to_string(a) +
               "\" scorecardsubjectid=\"" + subjects[j] + "\" schemainstanceid=\"" + id + "\" iscomplete=\"1\">"
               "<qn:schemainstance schemainstanceid=\"" + id + "\">";
        for (int f = 0; f < 2; ++f) {
          const char* answer = answerOf(t, j, a, f);
          xml += std::string("<qn:schemainstancevalue schemafielddefinitionid=\"") + definitions[f] + "\" schemafieldtypeid=\"6\"" +
                 (answer ? std::string(" decimalvalue=\"") + answer + "\"" : std::string()) + "/>";
        }
        xml += "</qn:schemainstance></qn:scorecardevaluation>";
      }
    xml += "</qn:scorecardevaluations></qn:scorecardsession>";
  }
  xml += "</qn:scorecardsessions></qn:scorecard>";
  // The world's own scorecard is replaced, and Prepare runs again for the new content. The field
  // definitions 501 and 502 and the roles are those the world loaded.
  TResultsWorld world;
  world.Results->GetScorecard().SetXML(permission_test::WithQn(xml));
  world.Results->Prepare();

  // Reads straight into Extended. Going through double would round 3.7 earlier than the results do
  // and change the last bits.
  const auto number = [](const char* text) {
    Extended value = 0;
    EXPECT_TRUE(TryStrToFloatDot(text, value)) << text;
    return value;
  };
  // An extended number has 10 bytes of value; what lies behind them in memory is padding with no
  // fixed content and would make equal numbers look different. Comparing bytes also tells 0 from
  // -0, which == does not.
  const auto bits = [](Extended value) { return std::string(reinterpret_cast<const char*>(&value), 10); };
  // The first round reads cells that CalculateScores filled, the second lets each one be computed
  // when it is asked for. Both have to give the same bits.
  for (const bool computedFirst : {true, false}) {
    world.Results->ClearScores();
    if (computedFirst) world.Results->CalculateScores();
    int scored = 0;
    for (int t = 0; t < kSessions; ++t)
      for (int j = 0; j < 2; ++j)
        for (int f = 0; f < 2; ++f) {
          // For session 30, subject 11 and the first field, evaluators 1, 2, 4 and 6 count with
          // weights 1.5, 3, 1 and 3, in total 8.5. Their answers 2, 3.7, 5 and 0.3 give 20 / 8.5,
          // about 2.35. Attendee 7 is the self-assessor with 4, attendee 5 did not answer and
          // attendee 3 gave no score.
          Extended total = 0, score = 0, selfSum = 0;
          int selfCount = 0;
          bool weighted = false;
          for (int a = 1; a <= kAttendees; ++a)
            if (answered(t, j, a) && answerOf(t, j, a, f) && !self(a, j)) {
              const Extended weight = number(weightOf(a, f)) * number(subjectWeightOf(a, j));
              total += weight;
              weighted = weighted || weight > 0;
            }
          // A second pass is needed because each share divides by the total, which is known only
          // when all weights are added.
          for (int a = 1; a <= kAttendees; ++a) {
            if (!answered(t, j, a) || !answerOf(t, j, a, f)) continue;
            if (self(a, j)) {
              selfSum += number(answerOf(t, j, a, f));
              ++selfCount;
            } else if (weighted) {
              // The order of operations matters: the weight is divided by the total first and then
              // multiplied by the answer, and the terms are added in attendee order. Adding up
              // first and dividing once is the same in arithmetic but can differ in the last bit.
              score += number(weightOf(a, f)) * number(subjectWeightOf(a, j)) / total * number(answerOf(t, j, a, f));
            }
          }
          TQVScorecardSession& session = *world.Results->GetSessions().GetItems().FindByKeyAs<TQVScorecardSession>(
              std::to_string(30 + t));
          TScorecardInputMetricResults& got = world.Results->GetInputMetricResults(
              session, *world.Results->GetScorecard().GetSubjects().FindByID(subjects[j]),
              *world.Results->GetFields().GetList().FindByKeyAs<TQVSchemaField>(fields[f]));
          const std::string where = "session " + std::to_string(30 + t) + ", subject " + subjects[j] + ", field " + fields[f] +
                                    (computedFirst ? " (all computed first)" : " (asked alone)");
          ASSERT_EQ(got.HasScore(), weighted) << where;
          // A cell without a score must still hold a plain 0 and not some value left from an
          // earlier computation.
          EXPECT_EQ(bits(got.Score()), bits(weighted ? score : 0)) << where << ": " << FloatToStrDot(got.Score());
          ASSERT_EQ(got.HasSelfScore(), selfCount > 0) << where;
          if (selfCount > 0) EXPECT_EQ(bits(got.SelfScore()), bits(selfSum / selfCount)) << where;
          scored += weighted;
        }
    // Each round has 9 * 2 * 2 = 36 cells. The count makes sure the comparison did not pass merely
    // because both sides were empty.
    EXPECT_GT(scored, 20) << "most cells have a score";
  }
}

// Every cell computed together (the sums over sessions alike, the metrics that only read cells
// over all sessions and subjects at once) against the same cell computed alone through the data
// objects and the rule processor, bit for bit. Subjects and fields share weightings (subject 13
// has one of its own), sessions differ in who answered, and the metrics take the roads a read
// can take: a rule, a metric read by a metric, names that differ in case, an unknown name, a
// divisor of zero and a cycle.
TEST_F(ScorecardResults, CellsComputedTogetherAreTheBitsOfCellsComputedAlone) {
  // Subject 11 belongs to the company of attendee 6 and so is the one with self scores. Subject 13
  // gets its own weighting below.
  const char* subjects[] = {"11", "12", "13"};
  // A 0 is a real answer here, not a missing one, and it also brings zeros into the formulas that
  // divide.
  const char* answers[] = {"4", "2", "3.5", "1", "5", "0"};
  constexpr int kSessions = 6;
  std::string xml = "<qn:scorecard scorecardid=\"7\" schemaid=\"70\" defaultfieldweight=\"1\" defaultsubjectweight=\"1\">"
                    "<qn:scorecardattendees>";
  for (int a = 1; a <= 6; ++a) xml += Attendee(std::to_string(a).c_str(), a == 6 ? "9201" : "420", a == 6 ? "13" : "12");
  xml += "</qn:scorecardattendees><qn:scorecardsubjects>";
  // This compares pointers, not text. It works because the loop runs over the same array, so only
  // its first element can match.
  for (const char* subject : subjects)
    xml += std::string("<qn:scorecardsubject scorecardsubjectid=\"") + subject + "\" companyid=\"" +
           (subject == subjects[0] ? "9201" : "9300") + "\"/>";
  xml += "</qn:scorecardsubjects><qn:scorecardmetrics>";
  // The ids 1 to 7 must match the definitions loaded further down; a metric has to be both defined
  // and placed here.
  for (int m = 1; m <= 7; ++m) xml += "<qn:scorecardmetric scorecardmetricdefinitionid=\"" + std::to_string(m) + "\"/>";
  xml += "</qn:scorecardmetrics><qn:schema schemaid=\"70\" schematypeid=\"2\" received=\"1\"><qn:schemapage schemapageid=\"71\">"
         "<qn:schemafield schemafieldid=\"81\" schemafielddefinitionid=\"501\"/>"
         "<qn:schemafield schemafieldid=\"82\" schemafielddefinitionid=\"502\"/></qn:schemapage></qn:schema>"
         "<qn:scorecardfieldweights>";
  // The weight is the same for both fields: 2 for attendee 1, 3 for attendee 2, 1 for attendee 3,
  // and so on in turn.
  for (int a = 1; a <= 6; ++a)
    for (const char* field : {"81", "82"})
      xml += std::string("<qn:scorecardfieldweight schemafieldid=\"") + field + "\" scorecardattendeeid=\"" + std::to_string(a) +
             "\" weight=\"" + std::to_string(1 + a % 3) + "\"/>";
  xml += "</qn:scorecardfieldweights><qn:scorecardsubjectweights>"
         "<qn:scorecardsubjectweight scorecardattendeeid=\"2\" scorecardsubjectid=\"13\" weight=\"3\"/>"
         "</qn:scorecardsubjectweights><qn:scorecardsessions>";
  for (int t = 0; t < kSessions; ++t) {
    const std::string session = std::to_string(30 + t);
    xml += "<qn:scorecardsession scorecardsessionid=\"" + session + "\"><qn:scorecardsessionattendees scorecardsessionid=\"" +
           session + "\">";
    for (int a = 1; a <= 6; ++a) xml += SessionAttendee(std::to_string(a).c_str(), true, session.c_str());
    xml += "</qn:scorecardsessionattendees><qn:scorecardevaluations>";
    for (int j = 0; j < 3; ++j)
      for (int a = 1; a <= 6; ++a) {
        // For subject 11, j is 0 and only attendee 3 is left out, whatever the session, so those
        // sessions are alike. For the other two subjects the gap moves with t: in session 1,
        // subject 12 lacks attendees 2 and 6.
        if ((a + t * j) % 4 == 3) continue;  // who answered changes from session to session
        const std::string id = session + "-" + std::to_string(a) + subjects[j];
        // A missing B gives the rule of the second metric something to do; in session 0 this is
        // attendee 5.
        const bool noB = (a + t) % 5 == 0;
        std::string evaluation = Evaluation(std::to_string(a).c_str(), subjects[j], answers[(a + t + j) % 6], "", true,
                                            noB ? nullptr : answers[(2 * a + t) % 6]);
        // Its ids would repeat across sessions: each gets its own.
        const std::string from = "\"" + std::to_string(a) + subjects[j] + "\"";
        // With its quotation marks "111" is replaced by "30-111", which does not contain the
        // searched text again, so the loop ends. Subject and attendee ids are shorter and do not
        // match.
        for (size_t at = evaluation.find(from); at != std::string::npos; at = evaluation.find(from, at))
          evaluation.replace(at, from.size(), "\"" + id + "\"");
        xml += evaluation;
      }
    xml += "</qn:scorecardevaluations></qn:scorecardsession>";
  }
  xml += "</qn:scorecardsessions></qn:scorecard>";

  TResultsWorld world;
  // Names are found whatever their case, so %a% and %A% in the fourth formula are the same field.
  // For the self-assessor in session 30, with 4 for both fields, that formula gives 4 * 4 - 4 =
  // 12.
  world.Metrics = Load<TQVScorecardMetricDefinitions>(
      "<qn:scorecardmetricdefinitions>"
      "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"1\" fieldname=\"Mean\" formulatypeid=\"0\" "
      "formula=\"(1 / 3 * %A% / 5) + (1 / 3 * %b% / 5) * 100\"/>"
      "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"2\" fieldname=\"Ruled\" formulatypeid=\"0\" "
      "formula=\"%a% + %b%\"><qn:scorecardmetricdefinitionrules scorecardmetricdefinitionid=\"2\">"
      "<qn:scorecardmetricdefinitionrule sortorder=\"1\" conditionformula=\"%B%\" conditionoperator=\"6\" "
      "resultvariable=\"%B%\" resultformula=\"0\"/></qn:scorecardmetricdefinitionrules></qn:scorecardmetricdefinition>"
      "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"3\" fieldname=\"Nested\" formulatypeid=\"0\" "
      "formula=\"%Ruled% * 2 - %Mean% / 3\"/>"
      "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"4\" fieldname=\"Cases\" formulatypeid=\"0\" "
      "formula=\"%a% * %A% - %B%\"/>"
      "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"5\" fieldname=\"Unknown\" formulatypeid=\"0\" "
      "formula=\"%a% + %nothing%\"/>"
      "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"6\" fieldname=\"Ratio\" formulatypeid=\"0\" "
      "formula=\"%b% / %a% + 1 / (%a% - %a%) * 0\"/>"
      "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"7\" fieldname=\"Loop\" formulatypeid=\"0\" "
      "formula=\"%Loop% + %a%\"/>"
      "</qn:scorecardmetricdefinitions>");
  // The assignment above freed the definitions the results had been given in the constructor, so
  // the new ones must be set before the results are used again.
  world.Results->SetMetricDefinitions(world.Metrics.get());
  world.Results->GetScorecard().SetXML(permission_test::WithQn(xml));
  world.Results->Prepare();
  TQVScorecardResults& results = *world.Results;
  // Computes the cells together before the first one is read. Left out, the reads below would ask
  // for cells that were not filled this way, and the comparison would lose its point.
  results.CalculateScores();

  const auto bits = [](Extended value) { return std::string(reinterpret_cast<const char*>(&value), 10); };
  // The numbers are compared even when there is no score, so both roads must also leave the same
  // value behind in that case. The decimals in the message are only for reading; two numbers can
  // look equal there and still differ in a bit.
  const auto same = [&](const TScorecardMetricResults& got, const TScorecardMetricResults& alone, const std::string& where) {
    EXPECT_EQ(got.HasScore(), alone.HasScore()) << where;
    EXPECT_EQ(bits(got.Score()), bits(alone.Score())) << where << ": " << FloatToStrDot(got.Score()) << " against "
                                                     << FloatToStrDot(alone.Score());
    EXPECT_EQ(got.HasSelfScore(), alone.HasSelfScore()) << where;
    EXPECT_EQ(bits(got.SelfScore()), bits(alone.SelfScore())) << where;
  };
  int scored = 0, selfScored = 0;
  TQVScorecardSessionList& sessions = results.GetSessions().GetItems();
  for (int t = 0; t < sessions.Count(); ++t)
    for (const char* subjectId : subjects) {
      TQVScorecardSession& session = sessions.GetItem(t);
      TQVScorecardSubject& subject = *results.GetScorecard().GetSubjects().FindByID(subjectId);
      const std::string where = "session " + session.GetScorecardSessionID().GetAsString() + ", subject " + subjectId;
      for (const char* fieldId : {"81", "82"}) {
        TQVSchemaField& field = *results.GetFields().GetList().FindByKeyAs<TQVSchemaField>(fieldId);
        // Built directly from the data objects, outside the results' own table. For an input
        // metric the constructor already computes the scores.
        const TScorecardInputMetricResults alone(results, world.Roles.get(), field, subject, session);
        same(results.GetInputMetricResults(session, subject, field), alone, where + ", field " + fieldId);
      }
      TQVScorecardMetricDefinitionList& definitions = world.Metrics->GetItems();
      for (int m = 0; m < definitions.Count(); ++m) {
        TQVScorecardMetricDefinition& definition = definitions.GetItem(m);
        // A calculated metric is different: it has no scores until Calculate has run, so the
        // comparison must come after that call.
        TScorecardCalculatedMetricResults alone(results, world.Roles.get(), definition, subject, session);
        alone.Calculate();
        const TScorecardCalculatedMetricResults& got = results.GetCalculatedMetricResults(session, subject, definition);
        same(got, alone, where + ", metric " + definition.GetFieldName().GetAsString());
        // Counts the metrics that have scores, so that a run in which both roads found nothing
        // cannot pass.
        scored += got.HasScore();
        selfScored += got.HasSelfScore();
      }
    }
  // There are 6 * 3 * 7 = 126 metric cells. Self scores are possible only for subject 11, so in at
  // most 6 * 7 = 42 of them, hence the lower limit below.
  EXPECT_GT(scored, 50) << "most metrics have a score";
  EXPECT_GT(selfScored, 10) << "the self-assessor's subject has self scores";
}

}  // namespace
