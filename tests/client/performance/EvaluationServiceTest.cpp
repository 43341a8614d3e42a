// Sessions, submission states and evaluation pages against the stand-in over HTTPS on its sample
// subdomain: what one login saves, a second login reads back; refused requests leave the store
// as it was; an evaluation saved and submitted on the service's page feeds the results.

#include <gtest/gtest.h>

#include <httplib.h>

#include <map>
#include <memory>
#include <string>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/performance/UnitQVScorecardResults.h"
#include "client/performance/UnitScorecardEvaluationEditing.h"
#include "client/performance/UnitScorecardEvaluationManagement.h"
#include "client/performance/UnitScorecardPermissions.h"
#include "client/performance/UnitScorecardSessionEditing.h"
#include "platform/rtl/SysUtils.h"
#include "tests/client/core/ConnectionTestSupport.h"
#include "tests/client/performance/PerformanceTestSupport.h"

using namespace performance_test;

namespace {

// Runs the scorecard client objects against a local service that is started afresh for each test,
// with one connected session as the main client. The tests write through that session or through
// posted web forms, then read back through a separately logged-on server object, so a passing
// check proves that the service stored the data rather than that the client still held it. Web
// requests go through one helper that carries the sign-on cookie from call to call, which makes
// the order of page requests matter. A process-wide namespace setting is swapped in before each
// test and put back after it.
class EvaluationService : public connection_test::TConnectionWorld {
protected:
  void SetUp() override {
    connection_test::TConnectionWorld::SetUp();
    FSavedNamespaces = GQVDataObjectXMLNamespaces;
    GQVDataObjectXMLNamespaces = "xmlns:qn=\"quarnel-node-2.2\"";
    RegisterScorecardDataObjects();
    Service = StartTestService(true);
    // The service's clock stands still at noon on 16 December 2026, so nothing it works out from
    // the current time depends on the day the tests run.
    Service->SetClock([] { return EncodeDateTime(2026, 12, 16, 12, 0, 0, 0); });
    Session = &ConnectGlobalSession(*Service);
  }
  void TearDown() override {
    // The namespace string is a global, so without this the value set here would leak into tests
    // of other fixtures in the same process.
    GQVDataObjectXMLNamespaces = FSavedNamespaces;
    connection_test::TConnectionWorld::TearDown();
  }
  // Logs on with the same account but shares no loaded objects with Session. The caller owns the
  // server. Where it is used as a temporary inside a request, it lives until that full expression
  // ends and the filled object outlives it.
  std::unique_ptr<TQuarnelServer> SecondSession() {
    auto server = std::make_unique<TQuarnelServer>("second-session");
    server->SetUI(&UI);
    server->LoadConnection(LoadDataXml(ConnectionXml(*Service, {}, "tester", "secret")));
    return server;
  }
  template <class T>
  std::unique_ptr<T> Requested(TQuarnelServer& server, const std::string& xml) {
    // The XML need only hold the identifying attributes; the request then fills this same object
    // in place from the service's answer.
    auto object = Load<T>(xml);
    RequestDataObject(server, *object);
    return object;
  }
  std::unique_ptr<TQVScorecard> Scorecard(TQuarnelServer& server, const std::string& id) {
    return Requested<TQVScorecard>(server, "<qn:scorecard scorecardid=\"" + id + "\"/>");
  }
  // The callback answers true for every attendee, so these tests are never limited by its verdict.
  std::unique_ptr<TScorecardEvaluationManagerModel> Manager(TQVScorecardSession& session, TQVScorecard& scorecard) {
    return std::make_unique<TScorecardEvaluationManagerModel>(
        session, scorecard, [](TQVScorecardAttendee&, int) { return true; }, nullptr);
  }
  // A browser of the evaluation pages: HTTPS to the stand-in, trusting its certificate, keeping
  // the sign-on cookie.
  httplib::Result Page(const std::string& method, const std::string& address, const httplib::Params& fields = {}) {
    httplib::SSLClient client("127.0.0.1", Service->Port());
    client.set_ca_cert_path(SharedTestCertificate().CertFile.c_str());
    client.enable_server_certificate_verification(true);
    const std::string path = address.substr(Service->BaseUrl().size());
    httplib::Headers headers;
    if (!Cookie.empty()) headers.emplace("Cookie", Cookie);
    // Any method other than POST is sent as GET, and the fields are then ignored. Redirects are
    // not followed, since httplib leaves that off by default, so tests can check a 303 and its
    // Location themselves.
    httplib::Result result = method == "POST" ? client.Post(path.c_str(), headers, fields) : client.Get(path.c_str(), headers);
    if (result && result->has_header("Set-Cookie")) {
      const std::string value = result->get_header_value("Set-Cookie");
      // Only the name=value part before the first semicolon is kept; attributes such as Path are
      // not sent back. Without a semicolon, find gives npos and substr keeps the whole value.
      Cookie = value.substr(0, value.find(';'));
    }
    return result;
  }
  // The hidden fields of a post page.
  static httplib::Params Fields(const std::string& html) {
    httplib::Params fields;
    // The page is parsed as XML, so it has to be well formed. Every input element is collected,
    // not only the hidden ones.
    const TXMLNode page = LoadXML(html);
    for (const TXMLNode& input : page.SelectNodes("//input")) fields.emplace(input.GetAttribute("name"), input.GetAttribute("value"));
    return fields;
  }

  std::unique_ptr<TLocalService> Service;
  TQuarnelServer* Session = nullptr;
  std::string Cookie;

private:
  std::string FSavedNamespaces;
};

TEST_F(EvaluationService, SubmissionStatesGoToTheServiceAtOnceAndAreSeenInTheNextLogin) {
  auto steel = Scorecard(*Session, "8001");
  auto session = Requested<TQVScorecardSession>(*Session, "<qn:scorecardsession scorecardsessionid=\"8102\"/>");
  auto manager = Manager(*session, *steel);
  TQVScorecardAttendee* tess = steel->GetAttendees().FindByUserID("42");
  TQVScorecardAttendee* jonas = steel->GetAttendees().FindByUserID("601");
  ASSERT_TRUE(tess && jonas);
  EXPECT_EQ(manager->Status(*jonas), sesNotStarted) << "no record of Jonas in the second quarter";
  EXPECT_FALSE(manager->SetSubmitted(*Session, *tess, false)) << "already not submitted: nothing is sent";
  EXPECT_FALSE(manager->Modified());
  EXPECT_TRUE(manager->SetSubmitted(*Session, *tess, true));
  EXPECT_TRUE(manager->SetSubmitted(*Session, *jonas, true)) << "the record is made and sent";
  EXPECT_FALSE(manager->SessionEntry(*jonas)->IsNew()) << "the answer gave it the service's id";
  EXPECT_TRUE(manager->Modified());

  auto second = SecondSession();
  auto again = Requested<TQVScorecardSession>(*second, "<qn:scorecardsession scorecardsessionid=\"8102\"/>");
  // The scorecard from the first login can be reused here, because the states under test live in
  // the session object, which is freshly read.
  auto reread = Manager(*again, *steel);
  EXPECT_EQ(reread->Status(*tess), sesSubmitted);
  EXPECT_EQ(reread->Status(*jonas), sesSubmitted);
  EXPECT_TRUE(again->GetSessionAttendees().FindByAttendeeID(tess->GetScorecardAttendeeID().GetAsString())
                  ->GetEvaluationLastSubmitTime()
                  .HasValue())
      << "the service keeps the submission time";
  EXPECT_EQ(again->GetSessionAttendees().GetItems().Count(), 2) << "one record per attendee";

  // Back to not submitted; an attendee of another scorecard is refused and nothing changes.
  EXPECT_TRUE(reread->SetSubmitted(*second, *jonas, false));
  // Attendee 8023 belongs to scorecard 8002, as the evaluation posted for session 8103 below
  // shows, while session 8102 belongs to 8001.
  auto stranger = Load<TQVScorecardSessionAttendee>(
      "<qn:scorecardsessionattendee scorecardsessionid=\"8102\" scorecardattendeeid=\"8023\" isevaluationsubmitted=\"1\"/>");
  EXPECT_THROW(UpdateDataObject(*second, *stranger), EQuarnelError);
  auto last = Requested<TQVScorecardSession>(*SecondSession(), "<qn:scorecardsession scorecardsessionid=\"8102\"/>");
  EXPECT_EQ(Manager(*last, *steel)->Status(*jonas), sesNotStarted);
  // Still two records: the refused one was not added, and setting Jonas back kept his record. The
  // status alone could not show that, since it is also sesNotStarted when no record exists.
  EXPECT_EQ(last->GetSessionAttendees().GetItems().Count(), 2);
}

TEST_F(EvaluationService, SessionsEditedInTheWindowAreSavedAsOneList) {
  auto steel = Scorecard(*Session, "8001");
  TScorecardSessionsModel model(steel.get(), false);
  auto dialog = Load<TQVScorecardSession>("<qn:scorecardsession/>");
  TSessionPropertiesValues values;
  values.Name = "Q3 2026 review";
  values.AssessmentStart = EncodeDate(2026, 7, 1);
  values.AssessmentEnd = EncodeDate(2026, 9, 30);
  values.EvaluationStartDate = EncodeDate(2026, 10, 1);
  // Times are fractions of a day, so 8:00 is 8 / 24.0, about 0.333. The divisor must be a
  // floating-point number, as 8 / 24 in integers would give 0.
  values.EvaluationStartTime = 8 / 24.0;
  values.EvaluationEndDate = EncodeDate(2026, 10, 15);
  values.EvaluationEndTime = 17 / 24.0;
  StoreSessionProperties(*dialog, values);
  model.AddSession(dialog->GetXML());
  std::vector<TQVScorecardSession*> rows = model.Sessions();
  TScorecardSessionsModel::Sort(rows, 0, true);
  // Sorting by column 0 puts the first quarter in front, which is why the front row is the one to
  // delete.
  model.DeleteSessions({rows.front()});  // Q1
  TQVScorecardSessions& sessions = steel->GetSessions();
  // The edits were made in the model's working copy, so its list is carried over to the
  // scorecard's own list before that is sent. The deletion travels as the absence of Q1 from the
  // list.
  sessions.SetXML(model.WorkingCopy().GetSessions().GetXML());
  ASSERT_TRUE(UpdateDataObject(*Session, sessions));

  auto again = Scorecard(*SecondSession(), "8001");
  std::vector<std::string> names;
  TQVScorecardSessionList& list = again->GetSessions().GetItems();
  for (int i = 0; i < list.Count(); ++i) names.push_back(list.GetItem(i).GetName().GetAsString());
  EXPECT_EQ(names, (std::vector<std::string>{"Q2 2026 review", "Q3 2026 review"}));
  // Index 1 is the second entry of the list; the name refers to the third quarter.
  TQVScorecardSession& third = list.GetItem(1);
  EXPECT_FALSE(third.IsNew());
  EXPECT_EQ(third.GetScorecardID().GetAsString(), "8001");
  EXPECT_NEAR(ReadSessionProperties(third, 0).EvaluationEndTime * 24, 17, 1e-6) << "local times come back";

  // A session whose evaluation ends before it starts is refused, and the list stays.
  third.GetEvaluationEndTime().SetAsUTCDateTime(EncodeDate(2026, 9, 1));
  EXPECT_THROW(UpdateDataObject(*Session, again->GetSessions()), EQuarnelError);
  auto unchanged = Scorecard(*SecondSession(), "8001");
  // Dates count in days, so 15 October plus 17 / 24.0 is 17:00 that day. The tolerance of 1e-6
  // days is just under a tenth of a second.
  EXPECT_NEAR(unchanged->GetSessions().GetItems().GetItem(1).GetEvaluationEndTime().GetAsDateTime(),
              EncodeDate(2026, 10, 15) + 17 / 24.0, 1e-6);
}

TEST_F(EvaluationService, TheEvaluatorSignsOnSavesAndSubmitsAndTheScoresReachTheResults) {
  auto logistics = Scorecard(*Session, "8002");
  TQVScorecardSession& session = logistics->GetSessions().GetItems().GetItem(0);
  TQVScorecardAttendee* tess = logistics->GetAttendees().FindByUserID("42");
  ASSERT_NE(tess, nullptr);
  auto urls = Requested<TQVScorecardURLs>(*Session, "<qn:scorecardurls cobrand=\"\"/>");
  const std::string address = EvaluationAddress(*urls, session, *tess, true);
  const std::string signIn = EvaluationSignInPage(*urls, *Session, address);
  const httplib::Params fields = Fields(signIn);
  EXPECT_EQ(fields.find("password")->second, "secret") << "over TLS the page carries the password";
  EXPECT_EQ(fields.find("redirect")->second, address);

  // Refusals: no sign-on, a wrong password, a redirect elsewhere.
  EXPECT_EQ(Page("GET", address)->status, 403);
  httplib::Params wrong = fields;
  // The fields are a multimap, so the value is changed through find; emplace would add a second
  // password field beside the first.
  wrong.find("password")->second = "guess";
  EXPECT_EQ(Page("POST", urls->GetLoginURL(), wrong)->status, 403);
  httplib::Params away = fields;
  away.find("redirect")->second = "https://example.org/";
  EXPECT_EQ(Page("POST", urls->GetLoginURL(), away)->status, 404);
  // The helper stores whatever Set-Cookie it receives, so an empty value shows that none of the
  // three refusals handed one out.
  EXPECT_TRUE(Cookie.empty());

  httplib::Result signedIn = Page("POST", urls->GetLoginURL(), fields);
  ASSERT_EQ(signedIn->status, 303);
  EXPECT_EQ(signedIn->get_header_value("Location"), address);
  ASSERT_FALSE(Cookie.empty());
  httplib::Result page = Page("GET", address);
  ASSERT_EQ(page->status, 200);
  // The last three names stop at the opening bracket, which leaves their parameter lists out of
  // the check.
  for (const char* function : {"function SaveEvaluation()", "function ConfirmEvaluationSubmission()",
                               "function SelectScorecard()", "function SelectSection(", "function SelectMetric(",
                               "function CheckSpecificSubjects("})
    EXPECT_NE(page->body.find(function), std::string::npos) << function;
  EXPECT_NE(page->body.find("value=\"4\""), std::string::npos) << "the score saved before";

  const std::string evaluation = Service->BaseUrl() + "/scorecards/evaluation.asp";
  // Value fields are named by subject and then field definition: value_8013_301 is field 301 of
  // subject 8013. The 9 is what gets the post refused; the 3 for subject 8014 is accepted
  // unchanged in the later post, so its absence here shows that a post is refused as a whole.
  httplib::Params answers = {{"sessionid", "8103"}, {"attendeeid", "8023"}, {"evaluationaction", "save"},
                             {"value_8013_301", "9"}, {"value_8014_301", "3"}};
  EXPECT_EQ(Page("POST", evaluation, answers)->status, 400) << "a score out of range";
  auto before = Requested<TQVScorecardSession>(*SecondSession(), "<qn:scorecardsession scorecardsessionid=\"8103\"/>");
  EXPECT_EQ(before->GetEvaluations().GetItems().Count(), 1) << "nothing of the refused post was kept";
  answers.find("value_8013_301")->second = "5";
  answers.emplace("value_8014_303", "Late <pickups> & \"missed\" slots");
  // One post both stores the answers and submits them; no separate save comes first.
  answers.find("evaluationaction")->second = "submit";
  httplib::Result saved = Page("POST", evaluation, answers);
  ASSERT_EQ(saved->status, 303);
  EXPECT_NE(Page("GET", saved->get_header_value("Location"))->body.find("Your evaluation has been submitted."),
            std::string::npos);

  auto second = SecondSession();
  auto reread = Scorecard(*second, "8002");
  TQVScorecardSession& stored = reread->GetSessions().GetItems().GetItem(0);
  TQVScorecardSubject* atlas = reread->GetSubjects().FindByID("8013");
  TQVScorecardSubject* rhein = reread->GetSubjects().FindByID("8014");
  TQVScorecardAttendee* attendee = reread->GetAttendees().FindByUserID("42");
  EXPECT_EQ(SubjectEvaluationStatus(stored, *attendee, *atlas), esvComplete);
  EXPECT_EQ(SubjectEvaluationStatus(stored, *attendee, *rhein), esvComplete);
  EXPECT_EQ(Manager(stored, *reread)->Status(*attendee), sesSubmitted);
  // The XML text holds the remark in escaped form, so a remark escaped once reads &lt;pickups&gt;,
  // while one escaped twice would read &amp;lt; and fail. The search stops before the ampersand
  // and the quotes.
  EXPECT_EQ(FindSubjectEvaluation(stored, *attendee, *rhein)->GetSchemaInstance().GetXML().find("Late &lt;pickups&gt;") !=
                std::string::npos,
            true)
      << "the remark is kept as typed";

  auto definitions = Requested<TQVSchemaFieldDefinitions>(*second, "<qn:schemafielddefinitions schematypeid=\"2\"/>");
  auto metrics = Requested<TQVScorecardMetricDefinitions>(*second, "<qn:scorecardmetricdefinitions/>");
  auto roles = Requested<TQVPermissionRoles>(*second, "<qn:permissionroles permissionmoduleid=\"4\"/>");
  auto results = Load<TQVScorecardResults>("<qn:scorecardresults scorecardid=\"8002\"/>");
  // The three definition objects are passed as raw pointers. Declared before the results, they are
  // destroyed after them.
  results->SetFieldDefinitions(definitions.get());
  results->SetMetricDefinitions(metrics.get());
  results->SetPermissionRoles(roles.get());
  // The scorecard comes from the second login's reading after the submission, so the results are
  // computed from what the service stored.
  results->GetScorecard().SetXML(reread->GetXML());
  results->Prepare();
  std::string text;
  results->GetResultsXML(text);
  const TXMLNode resultPage = LoadXML(text);
  // The query below uses the qn prefix, which has to be bound on the document before the selection
  // can match anything.
  SetDocumentSelectionNamespaces(resultPage.OwnerDocument(), "xmlns:qn=\"quarnel-node-2.2\"");
  const TXMLNode score = resultPage.SelectSingleNode(
      "qn:scorecardsubjectsessionresults[@scorecardsessionid='8103' and @scorecardsubjectid='8013']/"
      "qn:inputmetricresult[@schemafielddefinitionid='301']/@score");
  ASSERT_TRUE(score) << text.substr(0, 2000);
  EXPECT_EQ(score.NodeValue(), "5") << "the submitted score counts";

  EXPECT_EQ(Page("GET", urls->GetLogoutURL())->status, 200);
  // The same address answered 200 while signed on, so the 403 comes from the sign-out and not from
  // the address.
  EXPECT_EQ(Page("GET", address)->status, 403) << "signed out";
}

}  // namespace
