// The survey management window's model: which surveys the user sees and may act on, how the
// list sorts, and deleting surveys through the stand-in so that a second session misses them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitSMUtilities.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "client/questionnaires/UnitQuestionnaireManagement.h"
#include "client/questionnaires/UnitQuestionnaireRequests.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/documents/DocumentsPromptScript.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tools/localservice/LocalStore.h"

namespace {

using namespace permission_test;

// Object roles (the same answer for every object): project-wide rights, or survey rights only.
constexpr int ProjectAdministrator = 60;
constexpr int SurveyReader = 61;
constexpr int NoRights = 62;
// Roles of a user's record in a survey: edit and delete, or edit only.
constexpr int RecordEditDelete = 70;
constexpr int RecordEditOnly = 71;

// The two record roles differ in a single index: RecordEditDelete holds 1 and 2, RecordEditOnly
// holds just 1. That difference is why the reader below may delete Alpha, whose record has role
// 70, but not Beta, whose record has role 71. NoRights keeps an entry for 8 with no bits set, so
// the role exists and grants nothing.
std::vector<TRole> Roles() {
  return {
      {ProjectAdministrator, 1, 0, {{6, 0x3FF}, {8, 0x3FF}}},
      {SurveyReader, 2, 0, {{8, Bits({0})}}},
      {NoRights, 2, 0, {{8, 0}}},
      {RecordEditDelete, 2, 0, {{8, Bits({1, 2})}}},
      {RecordEditOnly, 2, 0, {{8, Bits({1})}}},
  };
}

class QuestionnaireManagement : public projects_test::TDataObjectTest {
protected:
  // The base fixture goes first, then the signed-in world, whose service must exist before it can
  // be given an answer. The role definitions are the same for all tests here, but no object role
  // is set, so each test calls ObjectRole before it loads a model.
  void SetUp() override {
    projects_test::TDataObjectTest::SetUp();
    World = std::make_unique<TSignedInWorld>();
    World->Service->SetAnswer("permissionroles", RolesXml(Roles()));
  }
  // Runs in the reverse order of SetUp. The check on Prompt fails a test that scripted a question
  // the model did not ask, and the administrator view is a global, so it is put back before the
  // next test can see it.
  void TearDown() override {
    EXPECT_TRUE(Prompt.Done()) << "prompts were not asked";
    GAdministratorView = false;
    World.reset();
    projects_test::TDataObjectTest::TearDown();
  }
  // Replaces the service's reply to "permissions". Permissions already fetched may still be held
  // by the connection, so a test that changes the role midway also clears
  // GetConnectionPermissions().
  void ObjectRole(int role) { World->Service->SetAnswer("permissions", PermissionsXml(101, 1, role, 42)); }
  // The sample project as the store keeps it, and its list of surveys.
  std::string ProjectXml() { return *World->Service->Store().ObjectXml({"qn:event", "101"}); }
  // Cuts the survey list out of the project's XML, because Load takes the list and the project as
  // two separate texts. The qn prefix has to be registered on the freshly parsed document before
  // the path below can use it.
  static std::string ListOf(const std::string& projectXml) {
    const TXMLNode project = LoadXML(projectXml);
    EnsureQnSelection(project);
    return project.SelectSingleNode("qn:eventpackage/qn:questionnaires").Xml();
  }
  // Gives the names in the current row order, so one comparison checks both which surveys are
  // visible and how they are sorted.
  static std::vector<std::string> Names(const TQuestionnaireManagementModel& model) {
    std::vector<std::string> names;
    for (const TSurveyListRow& row : model.Rows) names.push_back(row.Name);
    return names;
  }
  std::unique_ptr<TSignedInWorld> World;
  TScriptedDocumentsPrompt Prompt;
};

TEST_F(QuestionnaireManagement, TheSampleProjectListsItsSurveysWithStatusAndDatesAndSortsByEachColumn) {
  ObjectRole(ProjectAdministrator);
  TQuestionnaireManagementModel model(*GQuarnelServer);
  const std::string project = ProjectXml();
  // List and project come from the same snapshot, so the ids in one match those in the other. The
  // rows start out sorted by name.
  model.Load(ListOf(project), project);
  EXPECT_EQ(model.ProjectAttendeeId(), "500");
  EXPECT_TRUE(model.RightCreate && model.RightEditAny && model.RightDeleteAny && model.RightResponsesAny);
  ASSERT_EQ(Names(model), (std::vector<std::string>{"Site safety", "Supplier qualification"}));
  const TSurveyListRow& safety = model.Rows[0];
  EXPECT_EQ(safety.Status, "Published to All");
  // The expected text goes through the same conversion to local time, so the check holds in
  // whatever time zone the test runs.
  EXPECT_EQ(safety.Revised, DateTimeToStr(ISOUTCToLocalDateTime("2026-09-14T08:30:00")));
  EXPECT_FALSE(safety.Published.empty());
  EXPECT_EQ(model.Rows[1].Status, "Not Published");
  EXPECT_EQ(model.Rows[1].Published, "") << "never published";

  // Date Published: the unpublished survey first ascending, last descending.
  model.ColumnClick(3);
  // An empty date sorts before a real one, so the unpublished survey leads here and the second
  // click on the same column reverses the order.
  EXPECT_EQ(Names(model), (std::vector<std::string>{"Supplier qualification", "Site safety"}));
  model.ColumnClick(3);
  EXPECT_EQ(Names(model), (std::vector<std::string>{"Site safety", "Supplier qualification"}));
  // Status orders by the publish type; another column starts ascending again.
  model.ColumnClick(1);
  // The two clicks on column 3 left the list descending, so this shows that changing the column
  // resets the direction instead of keeping it.
  EXPECT_FALSE(model.Descending);
  EXPECT_EQ(Names(model), (std::vector<std::string>{"Supplier qualification", "Site safety"}));
  model.ColumnClick(0);
  EXPECT_EQ(Names(model), (std::vector<std::string>{"Site safety", "Supplier qualification"}));
}

// Three surveys; the user (attendee 500) has an enabled record with edit and delete in the first,
// an enabled record with edit only in the second and a disabled record in the third.
constexpr const char* ThreeSurveys =
    "<qn:questionnaires xmlns:qn=\"quarnel-node-2.2\">"
    "<qn:questionnaire eventquestionnaireid=\"11\" name=\"Alpha\" publishtypeid=\"1\">"
    "<qn:questionnaireattendee eventattendeeid=\"500\" eventquestionnaireattendeeid=\"1\" isenabled=\"1\">"
    "<qn:permissions permissionroleid=\"70\"/></qn:questionnaireattendee></qn:questionnaire>"
    "<qn:questionnaire eventquestionnaireid=\"12\" name=\"Beta\" publishtypeid=\"0\">"
    "<qn:questionnaireattendee eventattendeeid=\"500\" isenabled=\"1\"><qn:permissions permissionroleid=\"71\"/>"
    "</qn:questionnaireattendee></qn:questionnaire>"
    "<qn:questionnaire eventquestionnaireid=\"13\" name=\"Gamma\" publishtypeid=\"2\">"
    "<qn:questionnaireattendee eventattendeeid=\"500\" isenabled=\"0\"><qn:permissions permissionroleid=\"70\"/>"
    "</qn:questionnaireattendee></qn:questionnaire></qn:questionnaires>";
// Ties user 42 to attendee 500, the attendee id that all three survey records carry. Without this
// link the records could not be recognised as the user's own.
constexpr const char* Project =
    "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\"><qn:attendees>"
    "<qn:attendee eventattendeeid=\"500\" userid=\"42\"/></qn:attendees></qn:event>";

TEST_F(QuestionnaireManagement, WithoutProjectRightsTheUserSeesAndActsOnlyThroughItsOwnRecords) {
  struct TCase {
    int ObjectRole;
    std::vector<std::string> Visible;
  };
  // The administrator sees Gamma although the record there is disabled. The reader loses Gamma for
  // that reason and keeps the two surveys with enabled records. Without rights even Alpha and Beta
  // are hidden, so an enabled record does not replace the right to read.
  for (const TCase& c : std::vector<TCase>{{ProjectAdministrator, {"Alpha", "Beta", "Gamma"}},
                                           {SurveyReader, {"Alpha", "Beta"}},
                                           {NoRights, {}}}) {
    // Drops what the previous round fetched, so that the model asks again and gets the role set on
    // the next line.
    GQuarnelPermissions->GetConnectionPermissions().Clear();
    ObjectRole(c.ObjectRole);
    TQuestionnaireManagementModel model(*GQuarnelServer);
    model.Load(ThreeSurveys, Project);
    EXPECT_EQ(Names(model), c.Visible) << "object role " << c.ObjectRole;
  }
  // The survey reader: edit through either record, delete only where every selected record holds it.
  GQuarnelPermissions->GetConnectionPermissions().Clear();
  ObjectRole(SurveyReader);
  TQuestionnaireManagementModel model(*GQuarnelServer);
  model.Load(ThreeSurveys, Project);
  ASSERT_EQ(Names(model), (std::vector<std::string>{"Alpha", "Beta"}));
  struct TStates {
    std::vector<int> Selected;
    bool Edit, Delete;
  };
  // Rows 0 and 1 are Alpha and Beta. Both records allow editing, yet {0, 1} gives no Edit, since
  // editing works on one survey at a time. Delete fails for {0, 1} because of Beta's role 71. An
  // empty selection enables nothing, so "all selected records allow it" must not count as true
  // when there are none.
  for (const TStates& s : std::vector<TStates>{{{0}, true, true}, {{1}, true, false}, {{0, 1}, false, false}, {{}, false, false}}) {
    const TSurveyManagementStates states = model.States(s.Selected);
    EXPECT_EQ(states.Edit, s.Edit) << s.Selected.size();
    EXPECT_EQ(states.Delete, s.Delete) << s.Selected.size();
    // Create and Evaluate stay off for all four selections, because the reader's own records do
    // not give these rights.
    EXPECT_FALSE(states.Create);
    EXPECT_FALSE(states.Evaluate);
  }
}

TEST_F(QuestionnaireManagement, DeletingTwoSurveysAsksTwiceForEachAndASecondSessionMissesTheDeletedOne) {
  ObjectRole(ProjectAdministrator);
  RequestQuestionnaire(*GQuarnelServer, "5");  // the surveys join the store
  TQuestionnaireManagementModel model(*GQuarnelServer);
  const std::string project = ProjectXml();
  model.Load(ListOf(project), project);
  ASSERT_EQ(Names(model), (std::vector<std::string>{"Site safety", "Supplier qualification"}));
  // Each survey has two questions, and both must be confirmed. Site safety gets mrOk twice and is
  // deleted, while the mrCancel at the second question keeps Supplier qualification although its
  // first question was confirmed.
  Prompt.ExpectMessageDlg("Are you sure you want to delete the survey \"Site safety\"?", mrOk)
      .ExpectMessageDlg("WARNING: By deleting this survey, all responses and evaluations for this survey will be deleted.",
                        mrOk)
      .ExpectMessageDlg("Are you sure you want to delete the survey \"Supplier qualification\"?", mrOk)
      .ExpectMessageDlg("YOU CANNOT UNDO THIS ACTION!", mrCancel);
  // The selection names row 1 first, yet the script expects the question about row 0 first.
  // Deleting row 0 moves Supplier qualification from row 1 to row 0, and the second pair of
  // questions must still be about that survey.
  model.DeleteSurveys({1, 0});
  EXPECT_EQ(Names(model), std::vector<std::string>{"Supplier qualification"});
  EXPECT_TRUE(model.Changed);
  // The model's XML list has to lose the element too, not just the visible row.
  EXPECT_EQ(model.Surveys().SelectNodes("qn:questionnaire").Length(), 1);
  const std::vector<std::string> updates = World->RequestsOf("update");
  // One request for two selected surveys: the cancelled deletion sends nothing to the service.
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_NE(updates[0].find("<qn:deletequestionnaire xmlns:qn=\"quarnel-node-2.2\" eventquestionnaireid=\"6\""),
            std::string::npos)
      << updates[0];

  // A second look at the store: the project lists one survey, and survey 6 is gone.
  const std::string after = ProjectXml();
  // Parsed anew from the store's text, so the result does not depend on the model that did the
  // deleting. The prefix must be registered on this document as well.
  const TXMLNode list = LoadXML(ListOf(after));
  EnsureQnSelection(list);
  EXPECT_EQ(list.SelectNodes("qn:questionnaire").Length(), 1);
  EXPECT_EQ(GetNodeText(list, "qn:questionnaire/@eventquestionnaireid"), "5");
  EXPECT_THROW(RequestQuestionnaire(*GQuarnelServer, "6"), EQuarnelError);

  // Deleting it again: the service's refusal, and the row stays.
  TQuestionnaireManagementModel stale(*GQuarnelServer);
  // The project text was taken before the deletion, so this model still lists both surveys, like a
  // window left open in another session. Row 0 is again Site safety, survey 6.
  stale.Load(ListOf(project), project);
  try {
    stale.DeleteSurvey(0, false);
    ADD_FAILURE() << "the service refuses a survey it no longer has";
  } catch (const EQuarnelError& error) {
    EXPECT_NE(std::string(error.what()).find("The survey does not exist"), std::string::npos) << error.what();
  }
  // The refusal arrives as an exception before the model touches its list, so both rows remain and
  // Changed stays false.
  EXPECT_EQ(stale.Rows.size(), 2u);
  EXPECT_FALSE(stale.Changed);
}

TEST_F(QuestionnaireManagement, ASurveySavedNewOrPublishedIsListedSoInTheProjectForTheNextSession) {
  ObjectRole(ProjectAdministrator);
  const TXMLNode survey = LoadQuestionnaireXML(EmptySurveyXml());
  survey.SetAttribute("name", "Logistics survey");
  // Places the new survey in the sample project, the one whose list is read back below.
  survey.SetAttribute("internaleventid", "101");
  SaveQuestionnaire(*GQuarnelServer, survey, false);
  // Read after the save, because the two calls below address the survey by the id it carries once
  // it is stored.
  const std::string id = survey.GetAttribute("eventquestionnaireid");
  // The record is sent with an answer and without a record id. The checks at the end expect the
  // reverse in the project's list: an id has been given and the answer is left out.
  SaveQuestionnaireAttendees(*GQuarnelServer,
                             LoadQuestionnaireXML("<qn:questionnaireattendees xmlns:qn=\"quarnel-node-2.2\">"
                                                  "<qn:questionnaireattendee eventattendeeid=\"500\" isenabled=\"1\" "
                                                  "responsexml=\"&lt;x/&gt;\"/></qn:questionnaireattendees>"),
                             id);
  // Publish type 1 is what the list shows as "Published to Evaluators".
  PublishQuestionnaire(*GQuarnelServer, id, 1);

  TQuestionnaireManagementModel model(*GQuarnelServer);
  const std::string project = ProjectXml();
  model.Load(ListOf(project), project);
  // Sorting by name puts "Logistics survey" ahead of the two sample surveys, which is why the
  // checks below read row 0.
  EXPECT_EQ(Names(model), (std::vector<std::string>{"Logistics survey", "Site safety", "Supplier qualification"}));
  const TXMLNode listed = model.Rows[0].Survey;
  EXPECT_EQ(listed.GetAttribute("eventquestionnaireid"), id);
  EXPECT_EQ(model.Rows[0].Status, "Published to Evaluators");
  EXPECT_FALSE(model.Rows[0].Revised.empty());
  EXPECT_FALSE(model.Rows[0].Published.empty());
  // Finds the signed-in user's record inside the listed survey. An empty node would mean that the
  // saved attendee did not reach the project's list.
  const TXMLNode record = model.OwnRecord(listed);
  ASSERT_TRUE(record) << listed.Xml();
  EXPECT_FALSE(record.GetAttribute("eventquestionnaireattendeeid").empty());
  EXPECT_FALSE(record.HasAttribute("responsexml")) << "the list carries no answers";
}

TEST_F(QuestionnaireManagement, ASavedSurveyReplacesItsRowAndTakesTheUsersRecordId) {
  ObjectRole(ProjectAdministrator);
  TQuestionnaireManagementModel model(*GQuarnelServer);
  model.Load(ThreeSurveys, Project);
  // The administrator sees all three surveys sorted by name, so Alpha is row 0, Beta row 1 and
  // Gamma row 2.
  const int beta = 1;
  ASSERT_EQ(model.Rows[beta].Name, "Beta");
  const int row = model.TakeSavedSurvey(
      beta, "<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\" eventquestionnaireid=\"12\" name=\"Beta 2\" "
            "publishtypeid=\"2\" publishdatetime=\"2026-10-01T12:00:00\"><qn:questionnaireattendee "
            "eventattendeeid=\"500\" eventquestionnaireattendeeid=\"88\" isenabled=\"1\"/></qn:questionnaire>");
  // "Beta 2" still sorts between Alpha and Gamma, so the row number is unchanged after the
  // replacement.
  EXPECT_EQ(row, beta);
  EXPECT_EQ(model.Rows[beta].Name, "Beta 2");
  EXPECT_EQ(model.Rows[beta].Status, "Published to All");
  EXPECT_FALSE(model.Rows[beta].Published.empty());
  // The XML passed in has 88 on the nested attendee record alone. The model copies it to the
  // survey element, where this line reads it.
  EXPECT_EQ(model.Rows[beta].Survey.GetAttribute("eventquestionnaireattendeeid"), "88");
  EXPECT_EQ(model.Surveys().SelectNodes("qn:questionnaire[@eventquestionnaireid = '12']").Length(), 1)
      << "the old element left the list";
  EXPECT_TRUE(model.Changed);
}

}  // namespace
