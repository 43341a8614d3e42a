// The survey evaluator and response management without widgets: typed scores and comments read
// from the page, the rules of rights, names and locks, the update counter, and the road of an
// evaluation saved and submitted through the stand-in over HTTPS, seen by a second session.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelServerUI.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/questionnaires/UnitQuestionnaireEvaluator.h"
#include "client/questionnaires/UnitQuestionnaireRequests.h"
#include "client/questionnaires/UnitQuestionnaireResponseManagement.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/http/HttpClient.h"
#include "platform/xml/XmlXslt.h"
#include "tests/TestPaths.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/questionnaires/SurveyPermissionsTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/TestCertificate.h"

namespace {

using survey_test::Permissions;

// The pieces are joined as raw XML, so permissions and content must already be well-formed. The qn
// prefix is not declared here, and the result parses only inside an element that declares it, such
// as the records root in Data.
std::string Record(const std::string& id, const std::string& attendee, const std::string& state,
                   const std::string& respondentId, const std::string& permissions, const std::string& content = {}) {
  return "<qn:questionnaireattendee eventquestionnaireattendeeid=\"" + id + "\" eventattendeeid=\"" + attendee +
         "\" isenabled=\"1\" publishtypeid=\"" + state + "\" respondentid=\"" + respondentId + "\">" + permissions +
         content + "</qn:questionnaireattendee>";
}

// A small survey: one section weighted away from evaluator 500, two scored questions, a
// statement; respondents numbered 1, 2, 9 and 10.
TSurveyResponseData Data(int digits, const std::string& evaluatorPermissions, const std::string& extraHead = {}) {
  // extraHead is spliced in just before the closing bracket of the survey's head, so it may hold
  // attributes only and must start with a space.
  TSurveyResponseData data;
  // A negative digits leaves significantdigits out altogether, which is not the same as 0, which
  // asks for whole numbers. The responseunlockdatetime attribute is what makes the responses count
  // as unlocked; a test that wants them locked removes it. The second question has no minscore,
  // and the weight of 0 for attendee 500 is what takes the second section away from that
  // evaluator.
  data.Survey = LoadQuestionnaireXML(
      "<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\" eventquestionnaireid=\"7\" internaleventid=\"101\" "
      + (digits >= 0 ? "significantdigits=\"" + IntToStr(digits) + "\" " : std::string()) +
      "duedatetime=\"2000-01-01T00:00:00\" "
      "responseunlockdatetime=\"2000-01-02T00:00:00\"" + extraHead + ">"
      "<eq:questionnaire xmlns:eq=\"quarnel-questionnaire-1.0\" name=\"Small\"><eq:optionsets/><eq:sections>"
      "<eq:section name=\"Main\" number=\"1\">"
      "<eq:question questionid=\"1\" number=\"1.1\" canscore=\"1\" minscore=\"0\" maxscore=\"10\" name=\"First\"/>"
      "<eq:question questionid=\"2\" number=\"1.2\" canscore=\"1\" canautoscore=\"1\" maxscore=\"5\" name=\"Second\"/>"
      "<eq:question questionid=\"3\" number=\"1.3\" type=\"statement\" name=\"Note\"/>"
      "</eq:section>"
      "<eq:section name=\"Others\" number=\"2\"><eq:weights><eq:weight eventattendeeid=\"500\" value=\"0\"/></eq:weights>"
      "<eq:question questionid=\"4\" number=\"2.1\" canscore=\"1\" maxscore=\"10\" name=\"Excluded\"/></eq:section>"
      "</eq:sections></eq:questionnaire></qn:questionnaire>");
  std::string attendees = "<qn:attendees xmlns:qn=\"quarnel-node-2.2\">";
  // The evaluator's own record comes first: record 70 of attendee 500 in state 0. Tests find it by
  // eventattendeeid 500 to change its state or its permissions, so that id must stay in step with
  // the one handed to the models.
  std::string records = "<qn:questionnaireattendees xmlns:qn=\"quarnel-node-2.2\" eventquestionnaireid=\"7\">" +
                        Record("70", "500", "0", "0", evaluatorPermissions);
  // Each entry holds attendee id, first name and respondent number. The numbers 9 and 10 are there
  // for the sort tests: compared as text, 10 would come before 2 and 9.
  const char* names[][3] = {{"601", "Ann", "1"}, {"602", "Bob", "2"}, {"609", "Ida", "9"}, {"610", "Jon", "10"}};
  attendees += "<qn:attendee eventattendeeid=\"500\" userid=\"42\" firstname=\"Eva\" lastname=\"Luator\" companyname=\"Buyer\"/>";
  for (const auto& n : names) {
    // User ids are the attendee id with a 9 in front, so 601 becomes 9601. None of them equals 42,
    // which leaves Eva as the one attendee that UserId 42 can match.
    attendees += std::string("<qn:attendee eventattendeeid=\"") + n[0] + "\" userid=\"9" + n[0] + "\" firstname=\"" + n[1] +
                 "\" lastname=\"Doe\" companyname=\"" + n[1] + " Co\"/>";
    // Record ids are the attendee id with a 7 in front, so 601 becomes 7601. Respondents are in
    // state 2, submitted, and their answer text carries the first name, as in "Ann answers", so
    // that a rendering shows whose answer stands where.
    records += Record(std::string("7") + n[0], n[0], "2", n[2], Permissions({1301}),
                      std::string("<eq:response xmlns:eq=\"quarnel-questionnaire-1.0\"><eq:answer questionid=\"1\" text=\"") +
                          n[1] + " answers\"/></eq:response>");
  }
  data.ProjectAttendees = LoadQuestionnaireXML(attendees + "</qn:attendees>");
  data.Records = LoadQuestionnaireXML(records + "</qn:questionnaireattendees>");
  // The head repeats the attributes of the records' root without its children; keep the two alike
  // when the survey id changes.
  data.RecordsHead = "<qn:questionnaireattendees xmlns:qn=\"quarnel-node-2.2\" eventquestionnaireid=\"7\"/>";
  return data;
}

// Imitates a snapshot of the scoring page. A field refers to its form by position: the given
// fields go to form 0, EvaluationForm, and the hidden ActionName to form 1, ActionForm. The order
// of the given fields is kept, and the test of rejected scores depends on it.
TBrowserSnapshot Page(const std::vector<std::pair<std::string, std::string>>& fields) {
  TBrowserSnapshot page;
  page.Forms.push_back({"EvaluationForm", {}});
  page.Forms.push_back({"ActionForm", {}});
  // The one name serves as both id and name of the field.
  for (const auto& [name, value] : fields) page.Fields.push_back({name, name, "text", value, false, 0});
  page.Fields.push_back({"", "ActionName", "hidden", "", false, 1});
  return page;
}

// Builds the name by which a page field tells what it belongs to, for example
// "QuestionID=1;EventAttendeeID=601;Type=Score". The rendering test looks for the same form in the
// HTML, so both sides must change together.
std::string Field(const std::string& questionId, const std::string& attendee, const char* type) {
  return "QuestionID=" + questionId + ";EventAttendeeID=" + attendee + ";Type=" + type;
}

// Common ground for the tests without a service: the stylesheets and web files of the source tree,
// the evaluator's views, and models built from Data for evaluator 500. The service tests derive
// from it and extend SetUp and TearDown.
class EvaluatorModel : public ::testing::Test {
protected:
  void SetUp() override {
    // The folders are globals of the whole process, so their old values are kept here and put back
    // in TearDown; otherwise later tests would read from the wrong place.
    FSavedXsl = GXslRootFolder;
    FSavedWeb = GWebRootFolder;
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    GWebRootFolder = SourceDir() + "/webroot/";
    // The position in Views is the first argument of Render, CollectPageInput, CanSave and
    // CanPublish: the tests use 0 for scoring, 1 for the summary and 2 for the preview, which is
    // view-only.
    Views = EvaluatorViews(LoadXML(ReadDataFile(SourceDir() + "/data/xsl.ini", false)));
  }
  void TearDown() override {
    GXslRootFolder = FSavedXsl;
    GWebRootFolder = FSavedWeb;
  }
  // The permissions go into the evaluator's own record. By default they include 909, which shows
  // the respondents' names; a test that wants them hidden passes a list without it.
  std::unique_ptr<TQuestionnaireEvaluatorModel> Model(int digits, std::initializer_list<int> evaluator = {905, 909}) {
    return std::make_unique<TQuestionnaireEvaluatorModel>(Data(digits, Permissions(evaluator)), "500",
                                                          TQuestionnaireEvaluatorModel::TOptions{}, Views);
  }
  // Turns a question id into the position in Nodes() that Render and CollectPageInput take. An
  // unknown id gives -1, and the callers pass the result on unchecked. Positions hold for one
  // model only, since weights can change the tree.
  static int NodeOf(const TQuestionnaireEvaluatorModel& model, const std::string& questionId) {
    for (size_t i = 0; i < model.Nodes().size(); ++i)
      if (model.Nodes()[i].Element.GetAttribute("questionid") == questionId) return static_cast<int>(i);
    return -1;
  }
  // The sample subdomain's roles come from the stand-in.
  permission_test::TSignedInWorld World;
  std::vector<TEvaluatorView> Views;
  std::string FSavedXsl, FSavedWeb;
};

TEST_F(EvaluatorModel, TypedScoresAreCheckedAgainstTheRangeAndTheSurveysDigits) {
  struct TCase {
    int Digits;
    const char* Value;
    const char* Stored;  // nullptr: rejected
    const char* Message;
  };
  // The range includes its ends and blanks around a number are dropped, so " 10 " is stored as
  // "10". With two digits, 7.255 lies within the range but has one decimal too many and gets its
  // own message. With no digits, "7.0" is refused as not being an integer, although its value is
  // whole.
  const std::vector<TCase> cases = {
      {2, "7.25", "7.25", ""},
      {2, "7.255", nullptr, "Please enter a maximum of 2 decimal places for question 1.1"},
      {2, "10.5", nullptr, "Please enter a valid number between 0 and 10 for question 1.1"},
      {2, "abc", nullptr, "Please enter a valid number between 0 and 10 for question 1.1"},
      {2, "7,5", nullptr, "Please enter a valid number between 0 and 10 for question 1.1"},
      {2, "-1", nullptr, "Please enter a valid number between 0 and 10 for question 1.1"},
      {2, " 10 ", "10", ""},
      {0, "7", "7", ""},
      {0, "7.0", nullptr, "Please enter a valid integer between 0 and 10 for question 1.1"},
      {0, "11", nullptr, "Please enter a valid integer between 0 and 10 for question 1.1"},
      // A survey made from a template carries no digits: the default two hold.
      {-1, "7.25", "7.25", ""},
      {-1, "7.255", nullptr, "Please enter a maximum of 2 decimal places for question 1.1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Value) + " with " + IntToStr(c.Digits) + " digits");
    // A new model for each case keeps a score taken earlier from hiding a later rejection.
    auto model = Model(c.Digits);
    const int node = NodeOf(*model, "1");
    std::string failed;
    // A comment before the score is kept whether or not the score is taken.
    const std::string message = model->CollectPageInput(
        0, node, Page({{Field("1", "601", "Comment"), "line one\nline two"}, {Field("1", "601", "Score"), c.Value},
                       {Field("1", "602", "Score"), "3"}}),
        &failed);
    EXPECT_EQ(message, c.Message);
    // The entry exists in the rejected cases too, because the comment alone creates it. This has
    // to be asserted before its attributes are read.
    const TXMLNode score = model->Evaluation().SelectSingleNode("eq:question[@questionid='1']/eq:evalscore[@eventattendeeid='601']");
    ASSERT_TRUE(score);
    // A line break typed in a comment is stored as markup, not as a newline character.
    EXPECT_EQ(score.GetAttribute("comment"), "line one<br />line two");
    if (c.Stored) {
      EXPECT_EQ(score.GetAttribute("score"), c.Stored);
      EXPECT_EQ(GetNodeText(model->Evaluation(), "eq:question/eq:evalscore[@eventattendeeid='602']/@score"), "3");
      EXPECT_TRUE(failed.empty());
    } else {
      // After a rejection the entry keeps its comment but gets no score, and failed holds the full
      // name of the offending field, so that the caller can point to it.
      EXPECT_FALSE(score.HasAttribute("score"));
      EXPECT_FALSE(model->Evaluation().SelectSingleNode("eq:question/eq:evalscore[@eventattendeeid='602']"))
          << "the fields after the rejected one are not read";
      EXPECT_EQ(failed, Field("1", "601", "Score"));
    }
  }
}

// The evaluator's record of a new survey carries no state yet: nothing is saved.
TEST_F(EvaluatorModel, AnEvaluatorRecordWithoutAStateIsNotSavedYet) {
  TSurveyResponseData data = Data(2, Permissions({905, 909}));
  // The attribute has to go before the model is built from the data. Data itself writes state 0,
  // so this checks that an absent state reads the same as an explicit one.
  data.Records.SelectSingleNode("qn:questionnaireattendee[@eventattendeeid='500']").RemoveAttribute("publishtypeid");
  TQuestionnaireEvaluatorModel model(data, "500", TQuestionnaireEvaluatorModel::TOptions{}, Views);
  EXPECT_EQ(model.PublishState(), 0);
}

// A scoreable question without bounds is scored from 0 to 10, as the editor shows it.
TEST_F(EvaluatorModel, AbsentScoreBoundsReadAsZeroAndTen) {
  TSurveyResponseData data = Data(0, Permissions({905, 909}));
  // The node is a handle into the survey's document: removing attributes through it changes
  // data.Survey, although the handle itself is const.
  const TXMLNode first = data.Survey.SelectSingleNode(".//*[local-name() = 'question'][@questionid = '1']");
  first.RemoveAttribute("minscore");
  first.RemoveAttribute("maxscore");
  const TQuestionnaireEvaluatorModel model(std::move(data), "500", TQuestionnaireEvaluatorModel::TOptions{}, Views);
  struct TCase {
    const char* Question;
    const char* Value;
    std::string Refusal;
  };
  // With 0 digits the messages speak of an integer. Question 1 has lost both bounds and falls back
  // to 0 and 10; question 2 still has its maxscore of 5 and lacks only the lower bound, which
  // gives 0 to 5.
  const std::string unbounded = "Please enter a valid integer between 0 and 10 for question 1.1";
  const std::string bounded = "Please enter a valid integer between 0 and 5 for question 1.2";
  // Both ends of the default range are tried, together with the first whole number outside on
  // either side: 0 and 10 pass, -1 and 11 do not.
  for (const TCase& c : {TCase{"1", "0", ""}, TCase{"1", "10", ""}, TCase{"1", "7", ""}, TCase{"1", "11", unbounded},
                         TCase{"1", "-1", unbounded}, TCase{"2", "5", ""}, TCase{"2", "6", bounded}})
    EXPECT_EQ(model.ScoreRefusal(c.Question, c.Value), c.Refusal) << c.Question << " = " << c.Value;
}

TEST_F(EvaluatorModel, ClearingAFieldRemovesItsValueAndEmptyEntriesGo) {
  auto model = Model(2);
  const int node = NodeOf(*model, "1");
  // One entry now holds both a score and a comment, so that the next steps can take them away one
  // at a time.
  ASSERT_EQ(model->CollectPageInput(0, node, Page({{Field("1", "601", "Score"), "4"}, {Field("1", "601", "Comment"), "ok"}})), "");
  EXPECT_TRUE(model->Modified());
  // This page has no comment field. A field missing from the page leaves its stored value alone;
  // only a field that is present and empty clears it.
  ASSERT_EQ(model->CollectPageInput(0, node, Page({{Field("1", "601", "Score"), ""}})), "");
  EXPECT_EQ(GetNodeText(model->Evaluation(), "eq:question/eq:evalscore/@comment"), "ok");
  EXPECT_FALSE(model->Evaluation().SelectSingleNode("eq:question/eq:evalscore/@score"));
  // A single blank counts as empty. With the comment gone the entry has neither value left, so it
  // is removed, and the question element that held it goes too.
  ASSERT_EQ(model->CollectPageInput(0, node, Page({{Field("1", "601", "Comment"), " "}})), "");
  EXPECT_FALSE(model->Evaluation().SelectSingleNode("eq:question")) << model->Evaluation().Xml();
  // A view-only tab and a page of commands only are not read; a field naming no question raises.
  EXPECT_EQ(model->CollectPageInput(2, node, Page({{Field("1", "601", "Score"), "99"}})), "");
  TBrowserSnapshot actions = Page({});
  // Once the first form is erased, ActionForm moves from position 1 to 0, so the field's form
  // number has to be lowered to match.
  actions.Forms.erase(actions.Forms.begin());
  actions.Fields.back().Form = 0;
  EXPECT_EQ(model->CollectPageInput(0, node, actions), "");
  // The name "Score" says neither question nor attendee, so the value cannot be placed. Such a
  // field in the evaluation form is an error, not something to skip.
  EXPECT_THROW(model->CollectPageInput(0, node, Page({{"Score", "3"}})), EQuestionnaireError);
}

TEST_F(EvaluatorModel, SectionsWeightedAwayAndUnscoredItemsStayOutOfTheTreeAndTheCheck) {
  auto model = Model(2);
  std::vector<std::string> captions;
  // Captions combine number and name, except for the root, which has the bare survey name. Section
  // 2 is missing because its weight for evaluator 500 is 0. The statement 1.3 is still a node,
  // though it takes no score.
  for (const TEvaluatorNode& node : model->Nodes()) captions.push_back(node.Caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"Small", "1. Main", "1.1. First", "1.2. Second", "1.3. Note"}));
  // Every submitted respondent is checkable; the first gap is question 1.1 of the first row.
  std::string question, attendee;
  // The result reads the other way round from the name: true means that no score is missing. On
  // false, the two arguments receive the question and the attendee of the first gap.
  EXPECT_FALSE(model->FindFirstIncompleteScore(question, attendee));
  EXPECT_EQ(question, "1");
  // Only the first 29 characters are compared, which leaves the rest of the wording free to
  // change.
  EXPECT_EQ(model->IncompleteMessage(question, attendee).substr(0, 29), "You cannot submit your evalua");
  for (const TRespondentRow& row : model->Rows()) {
    const std::string id = row.Record.GetAttribute("eventattendeeid");
    // Collecting at node 0, the root, accepts fields of both scored questions at once. Four rows
    // with two scores each make eight scores; the check then passes although the statement and the
    // excluded question 4 have none.
    ASSERT_EQ(model->CollectPageInput(0, 0, Page({{Field("1", id, "Score"), "5"}, {Field("2", id, "Score"), "2"}})), "");
  }
  EXPECT_TRUE(model->FindFirstIncompleteScore(question, attendee)) << question << " " << attendee;
  // Hiding the automatic scores keeps the tree and the selection.
  const int second = NodeOf(*model, "2");
  // The call takes the selected node and returns the one to select afterwards. Question 2 is the
  // one that can be scored automatically, and it keeps its place while such scores are hidden.
  EXPECT_EQ(model->ToggleHideAutoScores(second), second);
  EXPECT_TRUE(model->HideAutoScores());
}

TEST_F(EvaluatorModel, WithoutPermission909NamesAreHiddenAndSortByTheRespondentNumber) {
  auto hidden = Model(2, {905});
  std::vector<std::string> names;
  for (const TRespondentRow& row : hidden->Rows()) names.push_back(row.Name + "|" + row.Company);
  // Opened by status descending (all submitted), then the refill's name order: 1, 2, 9, 10.
  EXPECT_EQ(names, (std::vector<std::string>{"Respondent A|", "Respondent B|", "Respondent I|", "Respondent J|"}));
  // The second call on the same column turns the order round, so the list ends up descending, from
  // J to A.
  hidden->SortByColumn(0);
  hidden->SortByColumn(0);
  names.clear();
  for (const TRespondentRow& row : hidden->Rows()) names.push_back(row.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Respondent J", "Respondent I", "Respondent B", "Respondent A"}));
  auto shown = Model(2, {905, 909});
  EXPECT_EQ(shown->Rows().front().Name, "Ann Doe");
  EXPECT_EQ(shown->Rows().front().Company, "Ann Co");

  // Response management: the user's own record decides as well.
  TQuestionnaireResponseManagementModel::TOptions options;
  options.UserId = "42";
  // The general permission check refuses everything here, so what the model allows can only come
  // from the record of user 42, who is Eva.
  options.ObjectPermission = [](int, int) { return false; };
  // The record lacks 909, so the respondents are hidden, here too by their letters.
  TQuestionnaireResponseManagementModel management(Data(2, Permissions({905, 908})), options);
  std::set<std::string> captions;
  for (const TManagementRow& row : management.Rows()) captions.insert(row.Caption);
  EXPECT_TRUE(captions.count("Respondent B")) << "respondents' names are hidden";
  EXPECT_TRUE(captions.count("Eva Luator")) << "evaluators keep theirs";
  EXPECT_FALSE(captions.count("Bob Doe"));
}

TEST_F(EvaluatorModel, RenderingMergesTheCheckedAnswersAndLeavesTheSurveyClean) {
  auto model = Model(2);
  // Row 1 is checked before row 0, because the page shows respondents in the order they were
  // checked, not in the order of the rows.
  model->ToggleRow(1);
  model->ToggleRow(0);
  ASSERT_EQ(model->Checked().size(), 2u);
  ASSERT_EQ(model->CollectPageInput(0, 0, Page({{Field("1", "602", "Score"), "6"}})), "");
  const std::string html = model->Render(0, NodeOf(*model, "1"));
  // The check order: the second row first.
  EXPECT_LT(html.find("Bob answers"), html.find("Ann answers")) << html;
  EXPECT_NE(html.find("name=\"QuestionID=1;EventAttendeeID=602;Type=Score\" value=\"6\""), std::string::npos) << html;
  // Rendering adds attendees, answers and scores to the survey for the stylesheet. They must be
  // taken out again afterwards, or they would pile up with each rendering and turn up in the next
  // view.
  EXPECT_FALSE(model->Questionnaire().SelectSingleNode(".//eq:answer | .//eq:evalscore | qn:attendees"));
  EXPECT_FALSE(model->Questionnaire().HasAttribute("eventattendeeid"));
  const std::string summary = model->Render(1, NodeOf(*model, "1"));
  EXPECT_NE(summary.find("Score of 100"), std::string::npos);
  EXPECT_EQ(model->Render(2, 0).find("answers"), std::string::npos) << "the preview shows no answers";
}

TEST_F(EvaluatorModel, ViewsRenderUnderTheRestrictedPolicy) {
  for (const TEvaluatorView& view : Views) {
    SCOPED_TRACE(view.StyleSheet);
    // ServiceData is the restricted policy; a stylesheet that uses something it forbids fails here
    // at compile time, before any page is shown.
    EXPECT_NO_THROW(TXSLTemplate::Compile(LoadXML(ReadDataFile(view.StyleSheet, false)), TXSLPolicy::ServiceData));
  }
  EXPECT_EQ(Views.size(), 3u);
}

TEST_F(EvaluatorModel, SaveSubmitAndStateRulesFollowTheModeAndTheDueDates) {
  struct TCase {
    const char* Name;
    std::string Head;
    std::string State;
    bool Administrator;
    bool CanSave, CanPublish;
  };
  // Submission stops an ordinary evaluator from saving. An administrator may still correct the
  // evaluation but not submit it a second time. A forced evaluator due date in the past stops both
  // actions, except for an administrator. The due date for responses, which Data also sets in the
  // past, has no effect, as the open case shows.
  const std::vector<TCase> cases = {
      {"open", "", "1", false, true, true},
      {"submitted", "", "2", false, false, false},
      {"submitted, administrator", "", "2", true, true, false},
      {"closed", " forceevaluatorduedatetime=\"1\" evaluatorduedatetime=\"2000-01-01T00:00:00\"", "0", false, false, false},
      {"closed, administrator", " forceevaluatorduedatetime=\"1\" evaluatorduedatetime=\"2000-01-01T00:00:00\"", "0",
       true, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSurveyResponseData data = Data(2, Permissions({905}), c.Head);
    // Overwrites the state 0 that Data gives the evaluator's record.
    data.Records.SelectSingleNode("qn:questionnaireattendee[@eventattendeeid='500']").SetAttribute("publishtypeid", c.State);
    TQuestionnaireEvaluatorModel::TOptions options;
    options.Administrator = c.Administrator;
    TQuestionnaireEvaluatorModel model(std::move(data), "500", options, Views);
    // Marked as changed, so that a refusal below cannot come from there being nothing to save.
    model.SetModified(true);
    EXPECT_EQ(model.CanSave(0), c.CanSave);
    EXPECT_EQ(model.CanPublish(0), c.CanPublish);
    EXPECT_FALSE(model.CanSave(2)) << "never on a view-only tab";
  }
}

// ---- Response management's rights, tree and update counter ---------------------------------------

TEST_F(EvaluatorModel, ResponseManagementCommandsFollowTheRightsAndTheLock) {
  struct TCase {
    const char* Name;
    std::vector<int> Own;  // the user's own record's survey permissions (an initializer list would dangle)
    bool Locked, ChildSubdomain;
    bool EditRespondent, EditEvaluator, StatusRespondent, StatusEvaluator, Lock, Unlock;
  };
  // Read by columns, 906 lets the user edit responses, 911 change their state, 907 do both for
  // evaluations, and 912 lock and unlock. A lock blocks editing only outside a child subdomain and
  // leaves state changes alone. CanLock needs a child subdomain as well as the right, while
  // CanUnlock needs only the right and does not ask whether the responses are locked.
  const std::vector<TCase> cases = {
      {"every right", {906, 907, 911, 912}, false, false, true, true, true, true, false, true},
      {"every right, in a child subdomain", {906, 907, 911, 912}, false, true, true, true, true, true, true, true},
      {"locked", {906, 907, 911, 912}, true, false, false, false, true, true, false, true},
      {"locked, in a child subdomain", {906, 907, 911, 912}, true, true, true, true, true, true, true, true},
      {"responses only", {906, 911}, false, true, true, false, true, false, false, false},
      {"evaluations only", {907}, false, true, false, true, false, true, false, false},
      {"none", {908}, false, true, false, false, false, false, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Eva (500) is both the user and an evaluator; Ann (601) a respondent.
    std::vector<int> own(c.Own);
    // 905 is added to each case, so the cases differ only in the rights named in the table.
    own.push_back(905);
    // The evaluator's record starts without permissions; the block built below is appended to it.
    TSurveyResponseData data = Data(2, "");
    // Locked means that the unlock time is absent; there is no separate flag.
    if (c.Locked) data.Survey.RemoveAttribute("responseunlockdatetime");
    const TXMLNode record = data.Records.SelectSingleNode("qn:questionnaireattendee[@eventattendeeid='500']");
    std::string permissions = "<qn:permissions permissionroleid=\"8\"><qn:permissionset permissionsetid=\"99\" "
                              "permissionmoduleid=\"2\" permissionusertypeid=\"0\"><qn:permission permissionsetid=\"99\" "
                              "permissionsubmoduleid=\"8\" accesspermissions=\"";
    long long mask = 0;
    // The last two digits of a permission number, less one, give its bit: 905 sets bit 4, 906 bit
    // 5 and 911 bit 10. For "responses only" that makes 16 + 32 + 1024 = 1072.
    for (int p : own) mask |= 1LL << (p % 100 - 1);
    permissions += IntToStr(static_cast<int>(mask)) +
                   "\" accesspermissionsmask=\"-1\" grantpermissions=\"0\" grantpermissionsmask=\"0\"/></qn:permissionset></qn:permissions>";
    // The wrapper element is there to declare the qn prefix, without which the fragment would not
    // parse.
    const TXMLNode parsed = LoadXML("<r xmlns:qn=\"quarnel-node-2.2\">" + permissions + "</r>");
    // The fragment belongs to another document, so it has to be imported into the record's own
    // before it can be appended.
    record.AppendChild(record.OwnerDocument().ImportNode(parsed.FirstChild(), true));
    TQuestionnaireResponseManagementModel::TOptions options;
    options.UserId = "42";
    options.ChildSubdomain = c.ChildSubdomain;
    // With the general check refusing, the rights come from the user's own record alone.
    options.ObjectPermission = [](int, int) { return false; };
    TQuestionnaireResponseManagementModel model(std::move(data), options);
    int respondent = -1, evaluator = -1;
    // The conditional picks which variable to assign, so each ends up with the position of the
    // last row of its kind. The model decides the order of the rows, so no fixed positions are
    // used.
    for (size_t i = 0; i < model.Rows().size(); ++i) (model.Rows()[i].Evaluator ? evaluator : respondent) = static_cast<int>(i);
    ASSERT_GE(respondent, 0);
    ASSERT_GE(evaluator, 0);
    EXPECT_EQ(model.CanEdit({respondent}), c.EditRespondent);
    EXPECT_EQ(model.CanEdit({evaluator}), c.EditEvaluator);
    EXPECT_FALSE(model.CanEdit({respondent, evaluator})) << "one row at a time";
    EXPECT_EQ(model.CanChangeStatus({respondent}), c.StatusRespondent);
    EXPECT_EQ(model.CanChangeStatus({evaluator}), c.StatusEvaluator);
    EXPECT_EQ(model.CanLock(), c.Lock);
    EXPECT_EQ(model.CanUnlock(), c.Unlock);
    if (c.Locked)
      for (const TManagementRow& row : model.Rows()) EXPECT_EQ(row.CheckState, rcsUnavailable);
  }
}

TEST_F(EvaluatorModel, ResponseManagementChecksQuestionsWithTheirSectionsAndRendersOnce) {
  TQuestionnaireResponseManagementModel::TOptions options;
  options.ObjectPermission = [](int, int) { return true; };
  TQuestionnaireResponseManagementModel model(Data(2, Permissions({905})), options);
  int renders = 0;
  // The callback only counts, which lets the test tell one deferred rendering from one for each
  // change.
  model.OnRender = [&] { ++renders; };
  // Looks up the check state by caption: 1 is unchecked, 2 checked and 3 without a box. The value
  // -1 means that no node has the caption, so a misspelt caption fails the comparison.
  const auto state = [&](const std::string& caption) {
    for (const TManagementNode& node : model.Nodes())
      if (node.Caption == caption) return node.CheckState;
    return -1;
  };
  const auto index = [&](const std::string& caption) {
    for (size_t i = 0; i < model.Nodes().size(); ++i)
      if (model.Nodes()[i].Caption == caption) return static_cast<int>(i);
    return -1;
  };
  EXPECT_EQ(state("1.3. Note"), 3) << "a statement not shown in reports has no check box";
  // From here until EndUpdate, changes take effect on the model at once but the rendering is held
  // back. That is why the states can be checked in between while renders stays 0.
  model.BeginUpdate();
  model.ToggleNode(index("1.1. First"));
  EXPECT_EQ(state("1. Main"), 2) << "checking a question checks its section";
  EXPECT_EQ(state("1.2. Second"), 1);
  // The section was checked along with question 1.1, so this toggle unchecks it and passes the
  // change down to its questions.
  model.ToggleNode(index("1. Main"));
  EXPECT_EQ(state("1.1. First"), 1) << "unchecking a section unchecks its questions";
  model.ToggleRow(0);
  model.CheckAllRows(true);
  model.CheckAllNodes(true);
  EXPECT_EQ(renders, 0);
  model.EndUpdate();
  EXPECT_EQ(renders, 1) << "one rendering for the whole series";
  // The tree's check marks are also written into the survey as selected="true"; the last change
  // before this was checking all nodes.
  EXPECT_TRUE(model.Questionnaire().SelectSingleNode(".//eq:question[@questionid='1' and @selected='true']"));
  // Respondents sort before evaluators whichever way.
  for (int column : {0, 0}) {
    // The same column comes twice on purpose: the second call reverses the direction, and Eva must
    // still be in the last row.
    model.SortByColumn(column);
    EXPECT_FALSE(model.Rows().front().Evaluator);
    EXPECT_TRUE(model.Rows().back().Evaluator);
  }
}

// ---- Through the stand-in over HTTPS ---------------------------------------------------------------

class EvaluatorService : public EvaluatorModel {
protected:
  void SetUp() override {
    // The base comes first: it sets the folders and loads the views that Open and Typed use.
    EvaluatorModel::SetUp();
    // The packet key and the certificate must be in place before a session talks to the service.
    // The test certificate is not one that the system knows, so the HTTPS client has to be given
    // it.
    SetPacketKey(LocalServiceTestPacketKey());
    SetHttpCAFile(SharedTestCertificate().CertFile);
    Service = StartTestService(true);
    // The global server is moved aside before it is replaced, and comes back in TearDown. Session
    // needs the host of the running service, so it can only be called after the service has
    // started.
    FSaved = std::move(GQuarnelServer);
    GQuarnelServer = Session("tester", "secret", "42");
  }
  void TearDown() override {
    // Putting the old server back destroys the test's session while the service still runs; only
    // then is the service stopped and the process-wide certificate setting cleared.
    GQuarnelServer = std::move(FSaved);
    Service.reset();
    SetHttpCAFile("");
    EvaluatorModel::TearDown();
  }
  // Makes an independent client session. The user id is not looked up from the user name, so the
  // caller must pass a matching pair, such as tester with 42 or bidder with 43.
  std::unique_ptr<TQuarnelServer> Session(const std::string& user, const std::string& password, const std::string& userId) {
    // The counter keeps session names apart even for the same user, for example session-tester1
    // and session-tester2.
    auto server = std::make_unique<TQuarnelServer>("session-" + user + IntToStr(++FSessions));
    server->SetUI(&UI);
    server->LoadConnection(LoadXML("<qn:connection xmlns:qn=\"quarnel-node-2.2\" name=\"Local\" server=\"" + Service->Host() +
                                   "\" username=\"" + user + "\" password=\"" + EncryptString(password) + "\" userid=\"" +
                                   userId + "\" subdomain=\"acme\" transport=\"XMLHTTP\" encryption=\"SSL\"/>"));
    server->SetRootSubdomain("acme");
    server->SetRootSubdomainId("7");
    return server;
  }
  std::unique_ptr<TQuestionnaireEvaluatorModel> Open(TQuarnelServer& server, bool administrator = false) {
    TQuestionnaireEvaluatorModel::TOptions options;
    options.Administrator = administrator;
    // Survey 6 is loaded anew from the service on each call, so a model opened later shows what
    // was really stored, not what an earlier model still holds.
    return std::make_unique<TQuestionnaireEvaluatorModel>(
        LoadSurveyResponseData(server, "<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\" eventquestionnaireid=\"6\"/>"),
        "500", options, Views);
  }
  // The node's scoring page in the headless browser with the fields set as given.
  TBrowserSnapshot Typed(TQuestionnaireEvaluatorModel& model, int node, const std::map<std::string, std::string>& values) {
    // The web root must be set before the page is loaded, since the page refers to files below it.
    Browser.SetWebRootFolder(GWebRootFolder);
    Browser.LoadHTML(model.Render(0, node), TQuestionnaireEvaluatorModel::PageBaseFolder());
    EXPECT_TRUE(Browser.WaitForDocument(5000));
    TBrowserSnapshot page = Browser.Snapshot();
    // Values are matched by field name. A name that the page does not have is passed over
    // silently, so a wrong name shows up only later, as a missing score.
    for (TBrowserField& field : page.Fields)
      if (const auto it = values.find(field.Name); it != values.end()) field.Value = it->second;
    return page;
  }
  // Sends an item straight to the service, past the rules of the client models. A refusal reaches
  // the caller as EQuarnelError, which the tests below rely on.
  std::string Update(TQuarnelServer& server, const std::string& item) {
    std::string reply;
    server.SendUpdate(item, reply);
    server.ParseReply(reply);
    return reply;
  }
  // Asks the service each time, so it shows the stored state. The id is that of the attendee's
  // record, such as 9902, not of the attendee, such as 501.
  TXMLNode StoredRecord(TQuarnelServer& server, const std::string& id) {
    const TXMLNode records = RequestQuestionnaireAttendees(server, "6", true);
    return records.SelectSingleNode("qn:questionnaireattendee[@eventquestionnaireattendeeid='" + id + "']");
  }
  TScriptedQuarnelServerUI UI;
  std::unique_ptr<TLocalService> Service;
  HeadlessBrowser Browser;
  std::unique_ptr<TQuarnelServer> FSaved;
  int FSessions = 0;
};

TEST_F(EvaluatorService, AnEvaluationSavedThenSubmittedIsSeenByTheNextSession) {
  auto model = Open(*GQuarnelServer);
  EXPECT_TRUE(model->Notices().empty());
  EXPECT_EQ(model->PublishState(), 1);
  // The sample data already hold a score of 8, which the test replaces with 9, so both a changed
  // score and a new one are saved.
  EXPECT_EQ(GetNodeText(model->Evaluation(), "eq:question[@questionid='1']/eq:evalscore[@eventattendeeid='501']/@score"), "8");
  ASSERT_EQ(model->Rows().size(), 2u);
  // The page carries fields for checked respondents; both must be checked, or there would be
  // nothing to type into for 501 and 502.
  model->CheckAll(true);
  const int node = NodeOf(*model, "1");
  const TBrowserSnapshot page = Typed(*model, node,
                                      {{Field("1", "501", "Score"), "9"}, {Field("1", "502", "Score"), "6.5"},
                                       {Field("1", "502", "Comment"), "Shadowing only."}});
  ASSERT_EQ(model->CollectPageInput(0, node, page), "");
  EXPECT_TRUE(model->Modified());
  model->Save(*GQuarnelServer);
  EXPECT_FALSE(model->Modified());
  EXPECT_TRUE(model->Saved());
  // The save also brings the local record up to date, so its revision is the new one without
  // loading again.
  EXPECT_EQ(model->Record().GetAttribute("revision"), "2");

  // A second session: the saved evaluation, then its submission.
  auto second = Session("tester", "secret", "42");
  auto again = Open(*second);
  EXPECT_EQ(GetNodeText(again->Evaluation(), "eq:question[@questionid='1']/eq:evalscore[@eventattendeeid='502']/@score"), "6.5");
  EXPECT_EQ(GetNodeText(again->Evaluation(), "eq:question/eq:evalscore[@eventattendeeid='502']/@comment"), "Shadowing only.");
  std::string question, attendee;
  EXPECT_TRUE(again->FindFirstIncompleteScore(question, attendee)) << "question 1.2 is not scored";
  again->Submit(*second);
  EXPECT_EQ(again->PublishState(), 2);

  // The session is a temporary that is gone at the end of this statement, while the model lives
  // on. That works because a model needs a server only while loading, and Save and Submit are
  // given one as an argument.
  auto third = Open(*Session("tester", "secret", "42"));
  EXPECT_EQ(third->PublishState(), 2);
  EXPECT_FALSE(third->Record().GetAttribute("publishdatetime").empty());
  EXPECT_EQ(third->Notices().size(), 1u) << "the submitted evaluation says so";
  // The item goes directly to the service, because the model's own CanSave would already hold it
  // back. This shows that the service applies the rule by itself.
  EXPECT_THROW(Update(*second, "<qn:questionnaireattendee xmlns:qn=\"quarnel-node-2.2\" eventquestionnaireattendeeid=\"9901\"/>"),
               EQuarnelError)
      << "a submitted evaluation cannot be saved again by its evaluator";
}

TEST_F(EvaluatorService, TheServiceChecksStateChangesAndLocksAgainstTheUsersRights) {
  auto bidder = Session("bidder", "bidder", "43");
  struct TCase {
    const char* Name;
    bool Administrator;  // Tess (user 42) rather than Bea (user 43)
    std::string Item;
    std::string Refusal;  // empty: taken
  };
  const auto publish = [](const char* record, const char* state) {
    return std::string("<qn:publishquestionnaireattendee xmlns:qn=\"quarnel-node-2.2\" eventquestionnaireattendeeid=\"") +
           record + "\" publishtypeid=\"" + state + "\"/>";
  };
  const auto lock = [](const char* locked) {
    return std::string("<qn:lockquestionnaire xmlns:qn=\"quarnel-node-2.2\" eventquestionnaireid=\"6\" locked=\"") + locked + "\"/>";
  };
  // The cases share one service and build on each other, so their order matters: the bidder
  // submits 9902, then the administrator reopens it. The lock and the unlock likewise form a pair
  // that leaves the responses unlocked.
  const std::vector<TCase> cases = {
      {"a bidder reopens another's response", false, publish("9903", "1"), "You may not change the state of this response."},
      {"a bidder reopens the evaluation", false, publish("9901", "1"), "You may not change the state of this evaluation."},
      {"a bidder submits its own", false, publish("9902", "2"), ""},
      {"a bidder locks", false, lock("1"), "You may not lock or unlock these responses."},
      {"the administrator reopens a response", true, publish("9902", "1"), ""},
      {"the administrator locks", true, lock("1"), ""},
      {"the administrator unlocks", true, lock("0"), ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TQuarnelServer& server = c.Administrator ? *GQuarnelServer : *bidder;
    try {
      Update(server, c.Item);
      // Reached only when the service took the change, which is right only for a case without an
      // expected refusal.
      EXPECT_EQ(c.Refusal, "");
    } catch (const EQuarnelError& error) {
      // An empty text would be found in any message, so an unexpected refusal would pass
      // unnoticed. Searching for "<taken>" instead makes such a case fail.
      EXPECT_NE(std::string(error.what()).find(c.Refusal.empty() ? "<taken>" : c.Refusal), std::string::npos) << error.what();
    }
  }
  // Record 9902 ends in state 1, reopened after the bidder's submission, and 9903 keeps state 2
  // because the bidder's attempt on it was refused.
  EXPECT_EQ(StoredRecord(*GQuarnelServer, "9902").GetAttribute("publishtypeid"), "1");
  EXPECT_EQ(StoredRecord(*GQuarnelServer, "9903").GetAttribute("publishtypeid"), "2");
  EXPECT_FALSE(RequestQuestionnaire(*GQuarnelServer, "6").GetAttribute("responseunlockdatetime").empty());
}

TEST_F(EvaluatorService, ALockedResponseIsRefusedForEditing) {
  // The response is reopened first, so that the refusals below come from the lock and not from its
  // being submitted.
  Update(*GQuarnelServer, "<qn:publishquestionnaireattendee xmlns:qn=\"quarnel-node-2.2\" "
                          "eventquestionnaireattendeeid=\"9902\" publishtypeid=\"1\"/>");
  // ChildSubdomain keeps its default here, and the check on editing below counts on that.
  TQuestionnaireResponseManagementModel::TOptions options;
  options.UserId = "42";
  TQuestionnaireResponseManagementModel management(
      LoadSurveyResponseData(*GQuarnelServer, "<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\" eventquestionnaireid=\"6\"/>"),
      options);
  management.SetLocked(*GQuarnelServer, true);
  EXPECT_TRUE(management.ResponsesLocked());
  int bea = -1;
  // The row is found by attendee id, since its position depends on the sorting.
  for (size_t i = 0; i < management.Rows().size(); ++i)
    if (management.Rows()[i].Record.GetAttribute("eventattendeeid") == "501") bea = static_cast<int>(i);
  ASSERT_GE(bea, 0);
  EXPECT_FALSE(management.CanEdit({bea})) << "outside a child subdomain the locked responses are out of reach";
  // The service refuses an administrator's save of the locked response whatever the client does.
  const TXMLNode head = LoadXML("<qn:eventquestionnaireattendee xmlns:qn=\"quarnel-node-2.2\" "
                                "eventquestionnaireattendeeid=\"9902\" eventquestionnaireid=\"6\"/>");
  // The response travels packed inside the head element, not as plain child elements.
  AppendPackedCData(head, "<eq:response xmlns:eq=\"quarnel-questionnaire-1.0\"><eq:answer questionid=\"1\" text=\"x\"/></eq:response>");
  try {
    Update(*GQuarnelServer, head.Xml());
    // The call above must throw; without this line, a save that went through would let the test
    // pass.
    ADD_FAILURE() << "the locked response was saved";
  } catch (const EQuarnelError& error) {
    // The text is checked as well, because another error, such as one about a malformed item,
    // would otherwise pass for the lock.
    EXPECT_NE(std::string(error.what()).find("The responses are locked"), std::string::npos) << error.what();
  }
  // A second session sees the lock.
  auto second = Session("tester", "secret", "42");
  TQuestionnaireResponseManagementModel seen(
      LoadSurveyResponseData(*second, "<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\" eventquestionnaireid=\"6\"/>"), options);
  EXPECT_TRUE(seen.ResponsesLocked());
}

}  // namespace

namespace {

TEST(EvaluatorPage, TheFirstVisibleFieldOfTheFirstFormIsFocusedAfterATreeChange) {
  const auto page = [](std::vector<std::string> forms, std::vector<TBrowserField> fields) {
    TBrowserSnapshot snapshot;
    // The order of the names fixes the form numbers that the fields refer to.
    for (const std::string& name : forms) snapshot.Forms.push_back({name, ""});
    snapshot.Fields = std::move(fields);
    return snapshot;
  };
  struct TCase {
    const char* Name;
    TBrowserSnapshot Page;
    std::string Expected;
  };
  // Fields are written as id, name, type, value, a flag and the form number. In the first case the
  // hidden Token is passed over and Score1 is returned by its id, although it has a name too. A
  // visible field gives nothing when it lies in form 1, when form 0 is the action form, or when
  // its form number is -1 because it belongs to no form.
  const TCase cases[] = {
      {"the first field by its id",
       page({"EvaluationForm", "ActionForm"},
            {{"", "Token", "hidden", "", false, 0}, {"Score1", "Score1name", "text", "", false, 0},
             {"Score2", "", "text", "", false, 0}}),
       "Score1"},
      {"by its name without an id", page({"EvaluationForm"}, {{"", "Comment", "textarea", "", false, 0}}), "Comment"},
      {"fields of later forms do not count", page({"EvaluationForm", "Other"}, {{"X", "", "text", "", false, 1}}), ""},
      {"the action form first", page({"ActionForm", "EvaluationForm"}, {{"ActionName", "", "text", "", false, 0}}), ""},
      {"no form", page({}, {{"Loose", "", "text", "", false, -1}}), ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(FirstPageFieldToFocus(c.Page), c.Expected);
  }
}

}  // namespace
