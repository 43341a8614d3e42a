// The scorecard objects against the stand-in over HTTPS, on its sample subdomain: what one
// session saves a second session reads back, lists sent without their scorecards are fetched
// before use, deletions travel as flags, and the subdomain-level rights are the user's.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/performance/UnitQVScorecardResults.h"
#include "client/performance/UnitScorecardPermissions.h"
#include "client/performance/UnitScorecardRequests.h"
#include "client/performance/UnitScorecardEvaluationEditing.h"
#include "client/performance/UnitScorecardReports.h"
#include "tools/localservice/handlers/Handlers.h"
#include "platform/rtl/SysUtils.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "tests/client/core/ConnectionTestSupport.h"
#include "tests/client/performance/PerformanceTestSupport.h"

using namespace performance_test;

namespace {

class PerformanceService : public connection_test::TConnectionWorld {
protected:
  // The order counts: the base set-up comes first, the old namespaces are saved before they are
  // replaced, and the service is running with its clock set before the session logs in to it.
  void SetUp() override {
    connection_test::TConnectionWorld::SetUp();
    FSavedNamespaces = GQVDataObjectXMLNamespaces;
    // Declares the qn prefix, which the XML texts and the XPath queries of these tests use
    // throughout.
    GQVDataObjectXMLNamespaces = "xmlns:qn=\"quarnel-node-2.2\"";
    RegisterScorecardDataObjects();
    Service = StartTestService(true);
    // Mid-December 2026: the logistics session is open, the steel ones are closed.
    Service->SetClock([] { return EncodeDateTime(2026, 12, 16, 12, 0, 0, 0); });
    Session = &ConnectGlobalSession(*Service);
  }
  // Undoes SetUp in reverse: the global setting is restored first, then the base class cleans up.
  // Without this the value would carry over into other tests of the same program.
  void TearDown() override {
    GQVDataObjectXMLNamespaces = FSavedNamespaces;
    connection_test::TConnectionWorld::TearDown();
  }

  // A new login over the same stand-in and store.
  std::unique_ptr<TQuarnelServer> SecondSession(const std::string& user = "tester", const std::string& password = "secret") {
    // The connection names the address of the running service, so this login shares its store with
    // Session but none of its objects. The caller owns the result.
    auto server = std::make_unique<TQuarnelServer>("second-session");
    server->SetUI(&UI);
    server->LoadConnection(LoadDataXml(ConnectionXml(*Service, {}, user, password)));
    return server;
  }

  // The XML needs just enough to identify the object, such as its id; the request then fills that
  // same object. A request that the service refuses raises an exception, which some tests below
  // rely on.
  template <class T>
  std::unique_ptr<T> Requested(TQuarnelServer& server, const std::string& xml) {
    auto object = Load<T>(xml);
    RequestDataObject(server, *object);
    return object;
  }

  std::unique_ptr<TQVScorecard> Scorecard(TQuarnelServer& server, const std::string& id) {
    return Requested<TQVScorecard>(server, "<qn:scorecard scorecardid=\"" + id + "\"/>");
  }

  std::unique_ptr<TLocalService> Service;
  // Not owned by the fixture: it points to the session that ConnectGlobalSession hands back by
  // reference.
  TQuarnelServer* Session = nullptr;

private:
  std::string FSavedNamespaces;
};

// Keeps the order of the list, so the comparisons below also check the order in which the service
// sends the scorecards.
std::vector<std::string> Names(TQVScorecardList& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.Count(); ++i) names.push_back(list.GetItem(i).GetName().GetAsString());
  return names;
}

TEST_F(PerformanceService, TheDashboardsListsAreFetchedBeforeTheirScorecardsAreUsed) {
  auto dashboard = Requested<TQVScorecardDashboard>(*Session, "<qn:scorecarddashboard/>");
  TQVMyScorecards& mine = dashboard->GetMyScorecards();
  EXPECT_FALSE(mine.GetReceived().GetAsBoolean());
  EXPECT_EQ(mine.GetItems().Count(), 0) << "the lists come without their scorecards";
  // The statistics and session lists are read from the page's XML by path. The selection
  // namespaces have to be set first, because the paths use the qn prefix.
  const TXMLNode page = LoadXML(dashboard->GetXML());
  SetDocumentSelectionNamespaces(page.OwnerDocument(), "xmlns:qn=\"quarnel-node-2.2\"");
  // The counts depend on the fixed clock: on 16 December 2026 one session is open and two are
  // closed.
  EXPECT_EQ(page.SelectSingleNode("qn:scorecardstatistics/@opensessioncount").NodeValue(), "1");
  EXPECT_EQ(page.SelectSingleNode("qn:myscorecardopensessions/qn:scorecardopensession/@name").NodeValue(), "Second half 2026");
  EXPECT_EQ(page.SelectNodes("qn:myscorecardclosedsessions/qn:scorecardclosedsession").Count(), 2);
  EXPECT_EQ(page.SelectSingleNode("qn:scorecardevaluationstatusstatistics/qn:scorecardevaluationstatusstatistic"
                                  "[@scorecardsessionid='8101']/@submitted").NodeValue(), "2");

  // The result says whether a request was made: true the first time, false once the list is marked
  // as received. Callers can therefore ask before every use at no further cost.
  EXPECT_TRUE(EnsureScorecardReceived(*Session, mine));
  EXPECT_FALSE(EnsureScorecardReceived(*Session, mine)) << "asked once";
  EXPECT_EQ(Names(mine.GetItems()), (std::vector<std::string>{"Steel supplier performance 2026", "Logistics partner review"}));
  // Being listed is not being received: the scorecard from the list has a name but no attendees
  // until it is asked for itself. Both calls fill objects inside the dashboard, so this reference
  // stays good.
  TQVScorecard& steel = mine.GetItems().GetItem(0);
  EXPECT_EQ(steel.GetAttendees().GetItems().Count(), 0) << "a listed scorecard carries no children";
  EXPECT_TRUE(EnsureScorecardReceived(*Session, steel));
  EXPECT_EQ(steel.GetAttendees().GetItems().Count(), 2);
  EXPECT_EQ(steel.GetSessions().GetItems().Count(), 2);
  EXPECT_TRUE(steel.Validate());

  // Lena Brandt of Rhein Logistik attends only the logistics scorecard.
  auto lena = SecondSession("lbrandt", "rhein");
  auto hers = Requested<TQVMyScorecards>(*lena, "<qn:myscorecards/>");
  EXPECT_EQ(Names(hers->GetItems()), (std::vector<std::string>{"Logistics partner review"}));
  auto all = Requested<TQVAllScorecards>(*lena, "<qn:allscorecards/>");
  EXPECT_EQ(all->GetItems().Count(), 2);
}

TEST_F(PerformanceService, ASavedScorecardIsSeenAgainInASecondSession) {
  auto steel = Scorecard(*Session, "8001");
  ASSERT_TRUE(steel->GetReceived().GetAsBoolean());
  steel->GetName().SetAsString("Steel supplier performance 2026/27");
  TQVScorecardSubject& atlas = steel->GetSubjects().AddSubject();
  atlas.GetCompanyID().SetAsString("9202");
  atlas.GetName().SetAsString("Atlas Freight");
  // The new subject has a temporary id before it is saved. It is copied here as text, because the
  // save replaces it in the object and the test needs the old value afterwards.
  const std::string temporary = atlas.GetScorecardSubjectID().GetAsString();
  // Both objects already exist on the service, so it has to be told of their removal with the
  // save; dropping them from the list without a trace would leave them stored.
  DeleteScorecardObject(steel->GetAttendees().GetItems(), *steel->GetAttendees().FindByUserID("601"));
  DeleteScorecardObject(steel->GetFieldWeights().GetItems(), steel->GetFieldWeights().GetItems().GetItem(0));
  // The weight names a stored attendee and the new subject by its temporary id. The service has to
  // translate that reference when it gives the subject its real id, or the weight would point
  // nowhere.
  TQVScorecardSubjectWeight& weight = steel->GetSubjectWeights().AddWeight();
  weight.GetScorecardAttendeeID().SetAsString("8021");
  weight.GetScorecardSubjectID().SetAsString(temporary);
  weight.GetWeight().SetAsFloat(0.5);
  // The assessment period is given in plain dates and the evaluation period in UTC times. The
  // evaluation starts on 1 October, the day after the assessed quarter ends.
  TQVScorecardSession& third = steel->GetSessions().AddSession();
  third.GetName().SetAsString("Q3 2026 review");
  third.GetAssessmentStartTime().SetAsDate(EncodeDate(2026, 7, 1));
  third.GetAssessmentEndTime().SetAsDate(EncodeDate(2026, 9, 30));
  third.GetEvaluationStartTime().SetAsUTCDateTime(EncodeDateTime(2026, 10, 1, 7, 0, 0, 0));
  third.GetEvaluationEndTime().SetAsUTCDateTime(EncodeDateTime(2026, 10, 15, 16, 0, 0, 0));
  ASSERT_TRUE(third.Validate());
  // The save also updates the object in memory from the answer: the temporary id is gone from its
  // whole XML, including the weight that referred to it.
  ASSERT_TRUE(UpdateDataObject(*Session, *steel));
  EXPECT_EQ(steel->GetXML().find(temporary), std::string::npos) << "the service's ids replace the temporary ones";

  auto second = SecondSession();
  auto again = Scorecard(*second, "8001");
  EXPECT_EQ(again->GetName().GetAsString(), "Steel supplier performance 2026/27");
  EXPECT_EQ(again->GetXML().find("modified"), std::string::npos) << "the service keeps no change marker";
  // Found by company, since the test cannot know the new subject id in advance. The pointer is
  // checked before use, so that a miss stops the test cleanly.
  TQVScorecardSubject* stored = again->GetSubjects().FindByCompanyID("9202", false);
  ASSERT_NE(stored, nullptr);
  EXPECT_FALSE(stored->IsNew());
  EXPECT_EQ(again->GetAttendees().FindByUserID("601"), nullptr) << "the flagged attendee is gone";
  EXPECT_EQ(again->GetFieldWeights().GetItems().Count(), 0) << "so is the flagged weight";
  // Looks the weight up by the attendee and the subject's new id, which works only if the service
  // changed both places alike.
  TQVScorecardSubjectWeight* storedWeight =
      again->GetSubjectWeights().GetItems().FindWeight("8021", stored->GetScorecardSubjectID().GetAsString());
  ASSERT_NE(storedWeight, nullptr) << "the weight follows its subject's new id";
  EXPECT_DOUBLE_EQ(storedWeight->GetWeight().GetAsFloat(), 0.5);
  TQVScorecardSessionList& sessions = again->GetSessions().GetItems();
  // Stops the test if the third session is missing, because the lines below read index 2.
  ASSERT_EQ(sessions.Count(), 3);
  EXPECT_EQ(sessions.GetItem(2).GetName().GetAsString(), "Q3 2026 review");
  EXPECT_FALSE(sessions.GetItem(2).IsNew());
  EXPECT_EQ(sessions.GetItem(2).GetScorecardID().GetAsString(), "8001");
  // Saving the scorecard with a further session must not cost the existing sessions their
  // evaluations; the first one still has 3.
  EXPECT_EQ(sessions.GetItem(0).GetEvaluations().GetItems().Count(), 3) << "the first session's evaluations stay";
}

TEST_F(PerformanceService, ANewScorecardIsStoredWithItsSchema) {
  // There is no id in the XML, which marks the scorecard as new. Its schema, page and field are
  // then built by hand, from the outside in.
  auto scorecard = Load<TQVScorecard>("<qn:scorecard/>");
  scorecard->GetName().SetAsString("Packaging suppliers");
  EXPECT_THROW(scorecard->Validate(), EQVScorecardError) << "no input metric yet";
  TQVScorecardSchema& schema = scorecard->GetSchema();
  auto newPage = TQVSchemaPage::CreateNewChild(schema);
  // The reference is taken before the page is moved into the list, because the smart pointer is
  // empty afterwards. The page itself stays where it is in memory, so the reference remains valid.
  // The field below is handled the same way.
  TQVSchemaPage& page = *newPage;
  schema.GetPages().Add(std::move(newPage));
  page.GetName().SetAsString("Delivery");
  auto newField = TQVSchemaField::CreateNewChild(page);
  TQVSchemaField& field = *newField;
  page.GetFields().Add(std::move(newField));
  field.GetSchemaFieldDefinitionID().SetAsString("301");
  // The field repeats the id of its page, which is still a temporary one here; after the save the
  // two must match again under real ids.
  field.GetSchemaPageID().SetAsString(page.GetSchemaPageID().GetAsString());
  scorecard->GetSubjects().AddSubject().GetCompanyID().SetAsString("9207");
  // Validation takes place before anything is sent: the empty scorecard raises the scorecard error
  // and uses up no id, as the next new scorecard gets 8003, following 8001 and 8002.
  EXPECT_THROW(UpdateDataObject(*Session, *Load<TQVScorecard>("<qn:scorecard/>")), EQVScorecardError)
      << "an invalid one is not sent";
  ASSERT_TRUE(UpdateDataObject(*Session, *scorecard));
  const std::string id = scorecard->GetScorecardID().GetAsString();
  EXPECT_EQ(id, "8003");

  // The second login lives just until the end of this statement. That is enough, as the scorecard
  // is complete when it is returned and is then owned here.
  auto again = Scorecard(*SecondSession(), id);
  EXPECT_EQ(again->GetName().GetAsString(), "Packaging suppliers");
  EXPECT_FALSE(again->GetSchema().IsNew());
  // The scorecard and its schema both carry the schema id, and the two have to agree after the
  // service has replaced the temporary one.
  EXPECT_EQ(again->GetSchemaID().GetAsString(), again->GetSchema().GetSchemaID().GetAsString());
  EXPECT_EQ(again->GetSchema().GetPages().GetItem(0).GetFields().GetItem(0).GetSchemaFieldDefinitionID().GetAsString(), "301");
  EXPECT_EQ(again->GetSubjects().GetItems().GetItem(0).GetScorecardID().GetAsString(), id);
  EXPECT_TRUE(again->Validate());
}

TEST_F(PerformanceService, DeletingAScorecardTakesItsSessionsAlong) {
  // A scorecard is deleted by setting its flag and saving it like any other change; there is no
  // separate request for it.
  auto logistics = Scorecard(*Session, "8002");
  logistics->GetIsDeleted().SetAsBoolean(true);
  ASSERT_TRUE(UpdateDataObject(*Session, *logistics));
  EXPECT_TRUE(logistics->GetIsDeleted().GetAsBoolean()) << "the answer is the deleted scorecard";

  auto second = SecondSession();
  // The deleted scorecard can no longer be asked for, nor can its session 8103 by its own id, and
  // the list of all has only the other scorecard left.
  EXPECT_THROW(Scorecard(*second, "8002"), EQuarnelError);
  EXPECT_THROW(Requested<TQVScorecardSession>(*second, "<qn:scorecardsession scorecardsessionid=\"8103\"/>"), EQuarnelError);
  auto all = Requested<TQVAllScorecards>(*second, "<qn:allscorecards/>");
  EXPECT_EQ(Names(all->GetItems()), (std::vector<std::string>{"Steel supplier performance 2026"}));
}

TEST_F(PerformanceService, MetricDefinitionsAndTheirRulesAreSavedWhole) {
  auto definitions = Requested<TQVScorecardMetricDefinitions>(*Session, "<qn:scorecardmetricdefinitions/>");
  ASSERT_EQ(definitions->GetItems().Count(), 3);
  EXPECT_EQ(definitions->FindByFieldName("OnTimeRate")->GetRules().GetItems().GetItem(0).GetRuleText(),
            "If %DeliveryScore% is undefined, then set %DeliveryScore% = 0");
  // This test makes three changes to one collection, a new definition with a rule, a deletion and
  // a rename, and sends them in a single save.
  TQVScorecardMetricDefinition& added = definitions->AddDefinition();
  added.GetFieldName().SetAsString("QualityRate");
  added.GetDisplayName().SetAsString("Quality rate");
  added.GetFormula().SetAsString("%QualityScore% * 20");
  // The type has to be set here: without it the definition would count as a weighted average,
  // which is the default, and not as a custom formula.
  added.GetFormulaTypeID().SetAsInteger(mftCustom);
  // The rule gets its sort order from AddRule, and no comparison value is set because its operator
  // needs none.
  TQVScorecardMetricDefinitionRule& rule = added.GetRules().AddRule();
  rule.GetConditionFormula().SetAsString("%QualityScore%");
  rule.GetConditionOperator().SetAsText("is undefined");
  rule.GetResultVariable().SetAsString("%QualityScore%");
  rule.GetResultFormula().SetAsString("0");
  DeleteScorecardObject(definitions->GetItems(), *definitions->FindByFieldName("ServiceIndex"));
  // The new definition mentions QualityScore and not DeliveryScore, so it is not part of this
  // count.
  EXPECT_EQ(definitions->RenameVariable("DeliveryScore", "Delivery"), 3);
  ASSERT_TRUE(UpdateDataObject(*Session, *definitions));

  auto again = Requested<TQVScorecardMetricDefinitions>(*SecondSession(), "<qn:scorecardmetricdefinitions/>");
  EXPECT_EQ(again->FindByFieldName("ServiceIndex"), nullptr);
  TQVScorecardMetricDefinition* stored = again->FindByFieldName("QualityRate");
  ASSERT_NE(stored, nullptr);
  // The new definition gets the id after the samples, 8204, and its rule must carry the same
  // number, since it was created under a temporary one.
  EXPECT_EQ(stored->GetScorecardMetricDefinitionID().GetAsString(), "8204");
  ASSERT_EQ(stored->GetRules().GetItems().Count(), 1);
  TQVScorecardMetricDefinitionRule& storedRule = stored->GetRules().GetItems().GetItem(0);
  EXPECT_EQ(storedRule.GetScorecardMetricDefinitionID().GetAsString(), "8204") << "the rule follows its definition's id";
  EXPECT_EQ(storedRule.GetSortOrder().GetAsInteger(), 1);
  EXPECT_TRUE(storedRule.Validate());
  // The rename replaced the variable alone; the weights, the maxima and the other variable of the
  // formula came back as they were.
  EXPECT_EQ(again->FindByFieldName("OverallScore")->GetFormula().GetAsString(),
            "((0.5 * %Delivery% / 5) + (0.5 * %QualityScore% / 5)) * 100");
  EXPECT_EQ(again->FindByFieldName("OnTimeRate")->GetRules().GetItems().Count(), 2);
}

TEST_F(PerformanceService, ASessionsEvaluationsAreSavedAndReadBack) {
  auto evaluations =
      Requested<TQVScorecardEvaluations>(*Session, "<qn:scorecardevaluations scorecardsessionid=\"8102\" includeallevaluationdata=\"1\"/>");
  ASSERT_EQ(evaluations->GetItems().Count(), 1);
  // An evaluation is identified by its attendee and its subject, in that order: 8021 rates 8011.
  TQVScorecardEvaluation* nordwerk = evaluations->FindEvaluation("8021", "8011");
  ASSERT_NE(nordwerk, nullptr);
  // The value sits deep inside the evaluation, in its schema instance. Changing it has to mark the
  // evaluation itself as modified.
  nordwerk->GetSchemaInstance().GetValues().GetItem(0).GetPropertyNoDefault<TQVIntegerProperty>("integervalue").SetAsInteger(4);
  EXPECT_TRUE(nordwerk->IsModified());
  auto sheffield = TQVScorecardEvaluation::CreateNewChild(*evaluations);
  sheffield->GetScorecardAttendeeID().SetAsString("8021");
  sheffield->GetScorecardSubjectID().SetAsString("8012");
  // The temporary id of the new schema instance is read before the evaluation is moved into the
  // collection; after the move, the local pointer is empty.
  const std::string instance = sheffield->GetSchemaInstance().GetSchemaInstanceID().GetAsString();
  evaluations->AddItem(std::move(sheffield));
  ASSERT_TRUE(UpdateDataObject(*Session, *evaluations));

  auto again = Requested<TQVScorecardEvaluations>(*SecondSession(), "<qn:scorecardevaluations scorecardsessionid=\"8102\"/>");
  ASSERT_EQ(again->GetItems().Count(), 2);
  EXPECT_EQ(again->FindEvaluation("8021", "8011")->GetSchemaInstance().GetValues().GetItem(0).GetPropertyNoDefault<TQVIntegerProperty>(
                "integervalue").GetAsInteger(), 4);
  TQVScorecardEvaluation* added = again->FindEvaluation("8021", "8012");
  ASSERT_NE(added, nullptr);
  EXPECT_FALSE(added->IsNew());
  // The instance has a new id from the service, and the evaluation refers to it in an attribute of
  // its own. Both places must have changed together, as with the scorecard and its schema.
  EXPECT_NE(added->GetSchemaInstanceID().GetAsString(), instance);
  EXPECT_EQ(added->GetSchemaInstanceID().GetAsString(), added->GetSchemaInstance().GetSchemaInstanceID().GetAsString());
  auto session = Load<TQVScorecardSession>("<qn:scorecardsession scorecardsessionid=\"8102\"/>");
  // Here the session was built from its id alone and never sent by the service, so the first call
  // fetches it with both evaluations and the second finds nothing left to do.
  EXPECT_TRUE(EnsureScorecardReceived(*Session, *session)) << "a session known only by its id is fetched";
  EXPECT_EQ(session->GetEvaluations().GetItems().Count(), 2);
  EXPECT_FALSE(EnsureScorecardReceived(*Session, *session));
  // The whole chain stands inside the check, so the test accepts the error from the request as
  // well as from reading the first item of an empty list.
  EXPECT_THROW(Requested<TQVScorecardEvaluations>(*Session, "<qn:scorecardevaluations scorecardsessionid=\"9999\"/>")
                   ->GetItems().GetItem(0), EQuarnelError) << "an unknown session has none";
}

TEST_F(PerformanceService, RemindersAndNotificationsTravelWithTheirScorecard) {
  auto steel = Scorecard(*Session, "8001");
  TQVScheduledTriggerTemplate& reminder = steel->GetScheduledTriggers().GetItems().GetItem(0);
  ASSERT_TRUE(reminder.Validate());
  // The action must be created as the scorecard's own kind, not just as its base class, although
  // the code reaches it through the general template.
  EXPECT_NE(dynamic_cast<TQVScorecardTriggerAlertAction*>(&reminder.GetAlertAction()), nullptr);
  TQVTriggerAlertActionPermissionConstList& recipients = reminder.GetAlertAction().GetPermissionConsts().GetList();
  // Removes the second recipient; the read-back below finds the remaining one, the permission to
  // evaluate internally.
  DeleteScorecardObject(recipients, recipients.GetItem(1));
  TQVScheduledTriggerTimeTemplate& dayAfter = reminder.GetTimeTemplates().AddTimeTemplate();
  // The length is kept in days whatever unit it is entered in, so 24 hours are stored as 24 / 24 =
  // 1. The unit is saved separately, on the next line, so that it can be shown as hours again.
  dayAfter.GetTimeInDays().SetValueIn(ttHours, 24);
  dayAfter.GetTimeType().SetAsInteger(ttHours);
  TQVChangeTriggerTemplate& notice = steel->GetChangeTriggers().GetItems().GetItem(0);
  DeleteScorecardObject(steel->GetChangeTriggers().GetItems(), notice);
  ASSERT_TRUE(UpdateDataObject(*Session, *steel));

  auto again = Scorecard(*SecondSession(), "8001");
  TQVScheduledTriggerTemplate& stored = again->GetScheduledTriggers().GetItems().GetItem(0);
  ASSERT_EQ(stored.GetAlertAction().GetPermissionConsts().GetList().Count(), 1);
  EXPECT_EQ(stored.GetAlertAction().GetPermissionConsts().GetList().GetItem(0).GetPermissionConst().GetAsInteger(),
            PermissionScorecardEvaluateInternal);
  TQVScheduledTriggerTimeTemplateList& times = stored.GetTimeTemplates().GetList();
  // One time was there before and one was added. The count is checked first because the lines
  // below read index 1.
  ASSERT_EQ(times.Count(), 2);
  EXPECT_FALSE(times.GetItem(1).IsNew());
  EXPECT_DOUBLE_EQ(times.GetItem(1).GetTimeInDays().GetAsFloat(), 1);
  EXPECT_EQ(times.GetItem(1).GetTimeType().GetDisplayText(), "hours");
  EXPECT_EQ(again->GetChangeTriggers().GetItems().Count(), 0);
}

TEST_F(PerformanceService, AddressesReportsAndMetricUse) {
  auto urls = Requested<TQVScorecardURLs>(*Session, "<qn:scorecardurls cobrand=\"tarvix\"/>");
  // A search that may match at position 0 alone is a test for "starts with": the result is 0 when
  // the address begins with the service's own address.
  EXPECT_EQ(urls->GetLoginURL().rfind(Service->BaseUrl(), 0), 0u) << urls->GetLoginURL();
  EXPECT_EQ(urls->FormatEditEvaluationURL("8103", "8023", 0, 0),
            Service->BaseUrl() + "/scorecards/evaluation.asp?sessionid=8103&attendeeid=8023&subject=0&page=0");
  // The cobrand went out with the request and must still be there after the answer has filled the
  // object.
  EXPECT_EQ(urls->GetCobrand().GetAsString(), "tarvix");

  auto reports = Requested<TQVScorecardReports>(*Session, "<qn:scorecardreports/>");
  ASSERT_EQ(reports->GetItems().Count(), 4);
  // Empty arguments leave their parameters out of the address altogether, so subjectid is the only
  // one.
  EXPECT_EQ(reports->GetItems().GetItem(1).BuildURL("8011", "", ""),
            Service->BaseUrl() + "/scorecards/reports/subject.asp?subjectid=8011");
  EXPECT_EQ(reports->GetItems().GetItem(0).GetDisplayName(), "Scorecard summary");

  // The question is asked with one id, either of a calculated metric or of an input metric's field
  // definition. The answer lists the scorecards that use it, and a metric in no scorecard gives an
  // empty list instead of an error.
  struct TCase {
    const char* Attributes;
    std::vector<std::string> Scorecards;
  } cases[] = {
      {"scorecardmetricid=\"8201\"", {"Steel supplier performance 2026"}},
      {"schemafielddefinitionid=\"301\"", {"Steel supplier performance 2026", "Logistics partner review"}},
      {"schemafielddefinitionid=\"302\"", {"Steel supplier performance 2026"}},
      {"scorecardmetricid=\"8203\"", {}},
  };
  for (const TCase& c : cases) {
    auto use = Requested<TQVScorecardMetricScorecards>(*Session, std::string("<qn:scorecardmetricscorecards ") + c.Attributes + "/>");
    EXPECT_EQ(Names(use->GetItems()), c.Scorecards) << c.Attributes;
  }
}

TEST_F(PerformanceService, SubdomainRightsAreTheSignedInUsers) {
  // The permissions cache is global, and something else may have created it already. The test
  // creates and later destroys it only if there was none.
  const bool ownCache = !GQVPermissionsCache;
  if (ownCache) InitializeQVPermissionsCache();
  // Loads a new connection into the global server itself, because the permission check takes no
  // server argument. User 42 should have the whole list of rights below.
  GQuarnelServer->LoadConnection(LoadDataXml(ConnectionXml(*Service, " userid=\"42\" subdomain=\"acme\"")));
  GQuarnelServer->SetRootSubdomain("acme");
  for (int permission : {PermissionCreateScorecards, PermissionSeeAllScorecards, PermissionViewAnyScorecardReports,
                         PermissionEditAnyScorecard, PermissionManageAnyScorecardEvaluations, PermissionDeleteAnyScorecard,
                         PermissionMetricAdministration})
    EXPECT_TRUE(HasScorecardSubdomainPermission(permission)) << "the administrator: " << permission;
  // The cache must be emptied before the user changes; otherwise the answers kept for user 42
  // could be given for user 43. It is emptied again at the end, so that later tests do not find
  // the bidder's answers.
  GQVPermissionsCache->Clear();
  GQuarnelServer->LoadConnection(LoadDataXml(ConnectionXml(*Service, " userid=\"43\" subdomain=\"acme\"", "bidder", "bidder")));
  EXPECT_FALSE(HasScorecardSubdomainPermission(PermissionCreateScorecards)) << "a bidder";
  GQVPermissionsCache->Clear();
  if (ownCache) FinalizeQVPermissionsCache();
}

// The sample steel scorecard's results from what the service sends: the first quarter's
// evaluator and self-assessment scores, the overall score computed from them, and nothing for
// the second quarter, whose evaluation was never submitted.
TEST_F(PerformanceService, ResultsOfTheSampleScorecard) {
  // These objects are handed to the results as plain pointers. They are declared before the
  // results and so destroyed after them, which keeps the pointers valid throughout.
  auto steel = Scorecard(*Session, "8001");
  auto fields = Requested<TQVSchemaFieldDefinitions>(*Session, "<qn:schemafielddefinitions schematypeid=\"2\"/>");
  auto metrics = Requested<TQVScorecardMetricDefinitions>(*Session, "<qn:scorecardmetricdefinitions/>");
  auto roles = Requested<TQVPermissionRoles>(*Session, "<qn:permissionroles permissionmoduleid=\"4\"/>");
  auto results = Load<TQVScorecardResults>("<qn:scorecardresults scorecardid=\"8001\"/>");
  results->SetFieldDefinitions(fields.get());
  results->SetMetricDefinitions(metrics.get());
  results->SetPermissionRoles(roles.get());
  // The scorecard is passed on as XML, so the results work on their own copy. The definitions, the
  // roles and the scorecard all have to be in place before Prepare.
  results->GetScorecard().SetXML(steel->GetXML());
  results->Prepare();
  std::string text;
  results->GetResultsXML(text);
  const TXMLNode page = LoadXML(text);
  SetDocumentSelectionNamespaces(page.OwnerDocument(), "xmlns:qn=\"quarnel-node-2.2\"");
  // Gives "(none)" for a missing attribute, so that the table can expect an absent score in the
  // same way as a number, and absence is not confused with an empty value.
  const auto value = [&page](const std::string& xpath) {
    const TXMLNode node = page.SelectSingleNode(xpath);
    return node ? node.NodeValue() : std::string("(none)");
  };
  const std::string nordwerk = "qn:scorecardsubjectsessionresults[@scorecardsessionid='8101' and @scorecardsubjectid='8011']/";
  const std::string sheffield = "qn:scorecardsubjectsessionresults[@scorecardsessionid='8101' and @scorecardsubjectid='8012']/";
  // The overall score takes half of each of two scores out of 5. A 4 and a 5 give 0.4 + 0.5, so
  // 90; a 3 and a 5 give 0.3 + 0.5, so 80; two 5s give 100. Where there is no self-assessment, its
  // score is missing and not 0.
  struct TCase {
    std::string XPath;
    std::string Value;
  } cases[] = {
      {nordwerk + "qn:inputmetricresult[@schemafielddefinitionid='301']/@score", "4"},
      {nordwerk + "qn:inputmetricresult[@schemafielddefinitionid='301']/@selfevaluationscore", "5"},
      {nordwerk + "qn:inputmetricresult[@schemafielddefinitionid='301']/qn:inputmetricscore[@scorecardattendeeid='8022']/@isselfevaluation", "1"},
      {nordwerk + "qn:calculatedmetricresult[@scorecardmetricdefinitionid='8201']/@score", "90"},
      {nordwerk + "qn:calculatedmetricresult[@scorecardmetricdefinitionid='8201']/@selfevaluationscore", "100"},
      {sheffield + "qn:inputmetricresult[@schemafielddefinitionid='302']/@score", "3"},
      {sheffield + "qn:calculatedmetricresult/@score", "80"},
      {sheffield + "qn:calculatedmetricresult/@selfevaluationscore", "(none)"},
      {nordwerk + "qn:inputmetricresult[@schemafielddefinitionid='303']/@score", "(none)"},
  };
  for (const TCase& c : cases) EXPECT_EQ(value(c.XPath), c.Value) << c.XPath;
  // Two sessions by two subjects give 4 entries, including those without results: the entries of
  // session 8102 exist but have no children.
  EXPECT_EQ(page.SelectNodes("qn:scorecardsubjectsessionresults").Count(), 4) << "two sessions by two subjects";
  EXPECT_EQ(page.SelectNodes("qn:scorecardsubjectsessionresults[@scorecardsessionid='8102']/*").Count(), 0)
      << "an evaluation saved but not submitted does not count";

  // The reduced form keeps the attributes of the scorecard and its sessions, such as the name, but
  // none of their children. The sessions and the three schema fields move to lists of their own.
  std::string reduced;
  results->GetReducedXML(reduced);
  const TXMLNode small = LoadXML(reduced);
  SetDocumentSelectionNamespaces(small.OwnerDocument(), "xmlns:qn=\"quarnel-node-2.2\"");
  EXPECT_EQ(small.SelectNodes("qn:scorecard/*").Count(), 0);
  EXPECT_EQ(small.SelectSingleNode("qn:scorecard/@name").NodeValue(), "Steel supplier performance 2026");
  EXPECT_EQ(small.SelectNodes("qn:scorecardsessions/qn:scorecardsession").Count(), 2);
  EXPECT_EQ(small.SelectNodes("qn:scorecardsessions/qn:scorecardsession/*").Count(), 0);
  EXPECT_EQ(small.SelectNodes("qn:schemafields/qn:schemafield").Count(), 3) << "the placed input metrics stay";
}

}  // namespace

namespace {

// The hidden fields of a post page, and its method and action.
std::vector<std::pair<std::string, std::string>> PostedFields(const std::string& page, std::string& method,
                                                              std::string& action) {
  // The page is read as XML, so it has to be well formed. The first form is used, and just the
  // inputs directly below it, in page order.
  const TXMLNode root = LoadXML(page);
  const TXMLNode form = root.SelectSingleNode("//form");
  method = form.GetAttribute("method");
  action = form.GetAttribute("action");
  std::vector<std::pair<std::string, std::string>> fields;
  for (const TXMLNode& input : form.SelectNodes("input")) fields.emplace_back(input.GetAttribute("name"), input.GetAttribute("value"));
  return fields;
}

}  // namespace

TEST_F(PerformanceService, TheReportSiteSignsInByPostAndShowsThePostedResults) {
  auto urls = Load<TQVScorecardURLs>("<qn:scorecardurls/>");
  RequestDataObject(*Session, *urls);
  auto reports = Load<TQVScorecardReports>("<qn:scorecardreports/>");
  RequestDataObject(*Session, *reports);
  ASSERT_EQ(reports->GetItems().Count(), 4);
  // The address of the wanted report goes into the sign-in page, and the site leads back to it
  // after a successful sign-in.
  const std::string address = reports->GetItems().GetItem(1).BuildURL("8011", "", "");
  std::string method, action;
  auto fields = PostedFields(EvaluationSignInPage(*urls, *Session, address), method, action);
  // The password travels in the posted body only, never in an address.
  EXPECT_EQ(method, "POST");
  EXPECT_EQ(action.find('?'), std::string::npos);
  EXPECT_EQ(address.find("secret"), std::string::npos);
  // Everything before "/scorecards/" is the origin. The calls below cut it off the addresses to
  // get the path.
  const std::string origin = action.substr(0, action.find("/scorecards/"));
  // Calls the page handler directly with the service's store, without a connection, so that the
  // test controls method, parameters and cookie and sees the bare answer.
  const auto call = [&](const std::string& verb, const std::string& url,
                        std::vector<std::pair<std::string, std::string>> params, const std::string& cookie) {
    TScorecardPageRequest request;
    request.Method = verb;
    request.Origin = origin;
    // The path is what lies between the origin and the question mark, if there is one:
    // ".../scorecards/reports/subject.asp?subjectid=8011" gives "/scorecards/reports/subject.asp".
    request.Path = url.substr(origin.size(), url.find('?') == std::string::npos ? std::string::npos : url.find('?') - origin.size());
    request.Params = std::move(params);
    request.Cookie = cookie;
    return ScorecardPage(Service->Store(), request, Now());
  };
  // A wrong password and a sign-in by address are refused.
  auto wrong = fields;
  for (auto& [name, value] : wrong)
    if (name == "password") value = "guess";
  EXPECT_EQ(call("POST", action, wrong, "").Status, 403);
  // The fields are correct here, so the refusal is about the method alone: 405, as against 403 for
  // the wrong password.
  EXPECT_EQ(call("GET", action, fields, "").Status, 405);
  const TScorecardPageAnswer signedIn = call("POST", action, fields, "");
  EXPECT_EQ(signedIn.Location, address);
  // Keeps the part before the first semicolon, the name and value, which is what a browser sends
  // back; the attributes after it are for the browser itself.
  const std::string cookie = signedIn.SetCookie.substr(0, signedIn.SetCookie.find(';'));
  ASSERT_FALSE(cookie.empty());
  // The posted text is broken XML, yet the answer is 403 and not 400. So the sign-in is checked
  // before the results are read.
  EXPECT_EQ(call("POST", address, {{"scorecardresults", "<x"}}, "").Status, 403) << "not without the sign-in";

  // The results, filtered to one subject, posted to the report.
  auto definitions = Load<TQVSchemaFieldDefinitions>("<qn:schemafielddefinitions schematypeid=\"2\"/>");
  RequestDataObject(*Session, *definitions);
  auto results = Load<TQVScorecardResults>("<qn:scorecardresults scorecardid=\"8001\"/>");
  // The scorecard needs its id before it can be requested, since the request identifies it by
  // that.
  results->GetScorecard().GetScorecardID().SetAsString("8001");
  RequestDataObject(*Session, results->GetScorecard());
  results->SetFieldDefinitions(definitions.get());
  results->Prepare();
  TScorecardReportFilter filter;
  filter.Load(*results);
  // Subjects are chosen to begin with, so toggling one row takes it out. The row is found by the
  // name in its first column, because its position is not fixed by the test.
  for (int i = 0; i < static_cast<int>(filter.Rows(TScorecardFilterTab::sftSubjects).size()); ++i)
    if (filter.Rows(TScorecardFilterTab::sftSubjects)[size_t(i)].Columns[0] == "Sheffield Sheet Ltd")
      filter.Toggle(TScorecardFilterTab::sftSubjects, i);
  filter.Validate();
  // The filtered results replace the full ones before the post page is built, so the excluded
  // subject is not sent at all, rather than hidden by the report.
  results->SetXML(filter.Results().GetXML());
  auto post = PostedFields(ScorecardResultsPostPage(*results, address), method, action);
  EXPECT_EQ(action, address);
  const TScorecardPageAnswer report = call("POST", address, post, cookie);
  EXPECT_EQ(report.Status, 200);
  EXPECT_NE(report.Body.find("Nordwerk Components GmbH"), std::string::npos) << report.Body;
  EXPECT_EQ(report.Body.find("Sheffield Sheet Ltd"), std::string::npos) << "filtered out";
  // The same kind of broken text as before, but now with a valid cookie: this time it is read, and
  // the answer is 400.
  EXPECT_EQ(call("POST", address, {{"scorecardresults", "<qn:scorecardresults"}}, cookie).Status, 400);
}

namespace {

// The metric administration saves each metric on its own: a calculated metric joins the
// subdomain's collection, an input metric the scorecard fields; a second login reads both, a
// nameless metric is refused and changes nothing.
TEST_F(PerformanceService, MetricsSavedOneByOneAreThereForTheNextLogin) {
  auto definitions = Requested<TQVScorecardMetricDefinitions>(*Session, "<qn:scorecardmetricdefinitions/>");
  TQVScorecardMetricDefinition& added = definitions->AddDefinition();
  added.GetFieldName().SetAsString("QualityRate");
  added.GetDisplayName().SetAsString("Quality rate");
  added.GetFormula().SetAsString("%QualityScore% * 20");
  added.GetFormulaTypeID().SetAsInteger(mftCustom);
  // Sends this one definition and not the collection it belongs to. The answer is written back
  // into the same object, which then has its id.
  ASSERT_TRUE(UpdateDataObject(*Session, added));
  EXPECT_FALSE(added.GetScorecardMetricDefinitionID().GetAsString().empty()) << "the answer carries the new id";
  // The same call saves a change to an existing definition; the second login below must find it
  // disabled while the rest of the collection is intact.
  TQVScorecardMetricDefinition& overall = *definitions->FindByFieldName("OverallScore");
  overall.GetIsEnabled().SetAsBoolean(false);
  ASSERT_TRUE(UpdateDataObject(*Session, overall));

  auto fields = Requested<TQVSchemaFieldDefinitions>(*Session, "<qn:schemafielddefinitions schematypeid=\"2\"/>");
  // Counted before the new field is added, because the number of sample fields is not fixed here;
  // the later check expects one more.
  const int fieldCount = fields->GetDefinitions().Count();
  auto created = TQVNumericSchemaFieldDefinition::CreateNewChild(*fields);
  TQVSchemaFieldDefinition& field = *created;
  fields->Add(std::move(created));
  // The type is the one the collection is requested with, so the second login finds the field
  // under the same request.
  field.GetSchemaTypeID().SetAsInteger(2);
  field.GetFieldName().SetAsString("PriceScore");
  field.GetDisplayName().SetAsString("Price (0 to 10)");
  field.GetMaximum().SetAsFloat(10);
  ASSERT_TRUE(UpdateDataObject(*Session, field));

  // The formula and the display name are given, so the missing field name is the one fault. The
  // message must not be empty, and the count of 4 below, 3 samples and 1 new, shows that nothing
  // was stored.
  auto nameless = Load<TQVScorecardMetricDefinition>("<qn:scorecardmetricdefinition formula=\"1\" displayname=\"x\"/>");
  EXPECT_NE(MessageOf([&] { UpdateDataObject(*Session, *nameless); }), "");

  auto second = SecondSession();
  auto again = Requested<TQVScorecardMetricDefinitions>(*second, "<qn:scorecardmetricdefinitions/>");
  EXPECT_EQ(again->GetItems().Count(), 4) << "the three samples and the new one; the refused one is not stored";
  ASSERT_NE(again->FindByFieldName("QualityRate"), nullptr);
  EXPECT_EQ(again->FindByFieldName("QualityRate")->GetFormula().GetAsString(), "%QualityScore% * 20");
  EXPECT_FALSE(again->FindByFieldName("OverallScore")->GetIsEnabled().GetAsBoolean());
  auto fieldsAgain = Requested<TQVSchemaFieldDefinitions>(*second, "<qn:schemafielddefinitions schematypeid=\"2\"/>");
  EXPECT_EQ(fieldsAgain->GetDefinitions().Count(), fieldCount + 1);
  TQVSchemaFieldDefinition* price = fieldsAgain->FindByFieldName("PriceScore");
  ASSERT_NE(price, nullptr);
  // The maximum alone would not show that the kind of field was kept; the cast proves that the
  // field comes back as a numeric one.
  EXPECT_NE(dynamic_cast<TQVNumericSchemaFieldDefinition*>(price), nullptr);
  EXPECT_DOUBLE_EQ(price->GetMaximum().GetAsFloat(), 10);
}

}  // namespace
