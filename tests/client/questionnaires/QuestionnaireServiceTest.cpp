// Surveys, templates and attendee documents through the stand-in over HTTPS: what one session
// saves a second session reads back, and malformed answers are refused clearly.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/questionnaires/UnitQuestionnaireRequests.h"
#include "client/questionnaires/UnitQuestionnaireWeights.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tools/localservice/LocalStore.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using QuestionnaireService = projects_test::TDataObjectTest;

// A new login over the same stand-in and store.
std::unique_ptr<TQuarnelServer> SecondSession(permission_test::TSignedInWorld& world) {
  // The server is handed a pointer to the world's user interface, so the world should outlive the
  // session. The tests ensure this by declaring the world first, which destroys the session before
  // it.
  auto server = std::make_unique<TQuarnelServer>("second-session");
  server->SetUI(&world.UI);
  server->LoadConnection(world.Connection);
  server->SetRootSubdomain("acme");
  server->SetRootSubdomainId("7");
  return server;
}

// The survey is loaded, edited and saved in one session and read back in another, so the
// comparison cannot be met by anything the first session holds in memory.
TEST_F(QuestionnaireService, ASavedSurveyComesBackTheSameInASecondSession) {
  permission_test::TSignedInWorld world;
  const TXMLNode survey = RequestQuestionnaire(*GQuarnelServer, "5");
  EXPECT_EQ(survey.GetAttribute("name"), "Supplier qualification");
  const TXMLNode root = QuestionnaireRoot(survey);
  ASSERT_EQ(QuestionnaireSections(root).size(), 3u);
  ValidateSectionWeights(root);
  // The two sections without a custom weight share 100 - 40 = 60, which gives 30 each.
  EXPECT_DOUBLE_EQ(AutoWeight(root), 30) << "40 custom, the rest shared by two sections";

  // A new private section with a new question; the deleted question travels flagged.
  TQuestionIdAllocator ids;
  const TXMLNode sections = root.SelectSingleNode("eq:sections");
  const TXMLNode section = AppendElement(sections, "eq:section");
  section.SetAttribute("name", "Logistics");
  section.SetAttribute("private", "1");
  const TXMLNode question = AppendElement(section, "eq:question");
  question.SetAttribute("questionid", IntToStr(ids.Next(root)));
  question.SetAttribute("type", "smalltext");
  // Numbering has to follow the insertion and precede the snapshot below; it gives the new
  // question in the private section the number B.a, which is checked at the end.
  RenumberQuestionnaire(root);
  survey.SetAttribute("name", "Supplier qualification 2027");
  // The snapshot covers only the inner questionnaire. The name and the change marker sit on the
  // outer survey element and are checked separately.
  const std::string expected = root.Xml();
  const TXMLNode saved = SaveQuestionnaire(*GQuarnelServer, survey, true);
  EXPECT_EQ(saved.GetAttribute("eventquestionnaireid"), "5");
  // The count is asserted first because the next line indexes the list; it also shows that one
  // save sends one update.
  ASSERT_EQ(world.RequestsOf("update").size(), 1u);
  EXPECT_NE(world.RequestsOf("update")[0].find("modifiedquestions=\"1\""), std::string::npos);

  auto second = SecondSession(world);
  const TXMLNode again = RequestQuestionnaire(*second, "5");
  EXPECT_EQ(again.GetAttribute("name"), "Supplier qualification 2027");
  EXPECT_FALSE(again.HasAttribute("modifiedquestions")) << "the service keeps no change marker";
  EXPECT_EQ(QuestionnaireRoot(again).Xml(), expected);
  EXPECT_EQ(GetNodeText(QuestionnaireRoot(again), "eq:sections/eq:section[@name='Logistics']/eq:question/@number"), "B.a");
  EXPECT_EQ(GetNodeText(QuestionnaireRoot(again), "eq:sections/eq:section[@name='Logistics']/eq:question/@questionid"), "14");
}

TEST_F(QuestionnaireService, ANewSurveyAndItsAttendeesAreStoredUnderTheNewIdentifier) {
  permission_test::TSignedInWorld world;
  const TXMLNode survey = LoadQuestionnaireXML(EmptySurveyXml());
  survey.SetAttribute("name", "Logistics survey");
  survey.SetAttribute("internaleventid", "101");
  SaveQuestionnaire(*GQuarnelServer, survey, false);
  // The identifier is read from the document that was passed in, not from the returned one: saving
  // a new survey must write the assigned id back into the caller's copy.
  const std::string id = survey.GetAttribute("eventquestionnaireid");
  EXPECT_EQ(id, "7") << "after the sample surveys 5 and 6";
  // The record id starts as the placeholder {new}, and the permissions carry a change marker.
  // After the save the placeholder must have become an integer and the marker must be gone.
  const TXMLNode attendees = LoadQuestionnaireXML(
      "<qn:questionnaireattendees xmlns:qn=\"quarnel-node-2.2\"><qn:questionnaireattendee "
      "eventquestionnaireattendeeid=\"{new}\" eventattendeeid=\"501\" isenabled=\"1\"><qn:permissions "
      "permissionroleid=\"9\" modified=\"true\"/></qn:questionnaireattendee></qn:questionnaireattendees>");
  const TXMLNode stored = SaveQuestionnaireAttendees(*GQuarnelServer, attendees, id);
  EXPECT_EQ(stored.GetAttribute("eventquestionnaireid"), id);

  auto second = SecondSession(world);
  const TXMLNode again = RequestQuestionnaireAttendees(*second, id);
  const TXMLNode record = FindQuestionnaireAttendee(again, "501");
  // The lines below read from this record, so a failed lookup has to end the test here.
  ASSERT_TRUE(record);
  EXPECT_TRUE(IsIntegerText(record.GetAttribute("eventquestionnaireattendeeid")));
  EXPECT_FALSE(record.SelectSingleNode("qn:permissions").HasAttribute("modified"));
  // Only the inner questionnaires are compared, since the outer element has gained a name, an
  // event and an id that the empty survey lacks.
  EXPECT_EQ(QuestionnaireRoot(RequestQuestionnaire(*second, id)).Xml(),
            QuestionnaireRoot(LoadQuestionnaireXML(EmptySurveyXml())).Xml());
}

TEST_F(QuestionnaireService, ATemplateIsSavedWithoutDeletedElementsAndEvaluatorWeights) {
  permission_test::TSignedInWorld world;
  const TXMLNode head = RequestQuestionnaireTemplateHead(*GQuarnelServer, "9001");
  ASSERT_TRUE(head);
  EXPECT_TRUE(head.SelectNodes("*").Empty()) << "the head carries no content";
  // An unknown template gives an empty node instead of an exception, unlike an unknown survey, for
  // which RequestQuestionnaire throws.
  EXPECT_FALSE(RequestQuestionnaireTemplateHead(*GQuarnelServer, "9999"));

  const TXMLNode wrapper = RequestQuestionnaireTemplate(*GQuarnelServer, "9001");
  const TXMLNode root = QuestionnaireRoot(wrapper);
  const TXMLNode first = QuestionnaireSections(root).front();
  first.SelectSingleNode("eq:question").SetAttribute("deleted", "1");
  // The element is created in the questionnaire namespace; without it the eq:weights path in the
  // last check could not match, and the check would prove nothing.
  const TXMLNode weights = first.OwnerDocument().CreateElement("eq:weights", QuarnelQuestionnaireNamespaceURI);
  first.InsertBefore(weights, first.FirstChild());
  SaveQuestionnaireTemplate(*GQuarnelServer, wrapper);
  // The cleaning must work on a copy. One flagged element still in the editor's tree shows that
  // the save left the caller's document alone.
  EXPECT_EQ(root.SelectNodes(".//*[@deleted]").Count(), 1) << "the editor's own copy keeps its flags";

  auto second = SecondSession(world);
  const TXMLNode again = QuestionnaireRoot(RequestQuestionnaireTemplate(*second, "9001"));
  EXPECT_EQ(again.SelectNodes(".//*[@deleted] | .//eq:weights").Count(), 0);
  EXPECT_EQ(again.SelectNodes(".//eq:question").Count(), 2);
}

// The new state is checked in the answer to the call and again through a second session, which
// shows that it was stored and not merely echoed.
TEST_F(QuestionnaireService, PublishingChangesTheStoredState) {
  permission_test::TSignedInWorld world;
  EXPECT_EQ(PublishQuestionnaire(*GQuarnelServer, "5", 2).GetAttribute("publishtypeid"), "2");
  auto second = SecondSession(world);
  EXPECT_EQ(RequestQuestionnaire(*second, "5").GetAttribute("publishtypeid"), "2");
  EXPECT_THROW(PublishQuestionnaire(*GQuarnelServer, "5", 7), EQuarnelError);
}

TEST_F(QuestionnaireService, MalformedAnswersAndUnknownSurveysAreRefusedClearly) {
  permission_test::TSignedInWorld world;
  // Two kinds of failure are kept apart: a request for a survey that does not exist raises
  // EQuarnelError, while an answer that arrives but is no usable survey raises
  // EQuestionnaireError.
  EXPECT_THROW(RequestQuestionnaire(*GQuarnelServer, "77"), EQuarnelError);
  // The first prepared answer has the right outer element but nothing inside; the second, further
  // down, has the wrong outer element.
  world.Service->SetAnswer("getquestionnaire",
                           "<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\" eventquestionnaireid=\"5\"/>");
  // The exception is caught by hand because its text is checked as well as its type.
  try {
    RequestQuestionnaire(*GQuarnelServer, "5");
    FAIL() << "a survey without its questionnaire was taken";
  } catch (const EQuestionnaireError& error) {
    EXPECT_NE(std::string(error.what()).find("The survey document has no questionnaire."), std::string::npos);
  }
  world.Service->SetAnswer("getquestionnaire", "<qn:somethingelse xmlns:qn=\"quarnel-node-2.2\"/>");
  EXPECT_THROW(RequestQuestionnaire(*GQuarnelServer, "5"), EQuestionnaireError);
  // A survey that was never stored cannot be overwritten by naming its id.
  const TXMLNode stray = LoadQuestionnaireXML(EmptySurveyXml());
  // Saved without an id, the same empty survey would be stored as a new one. With an id it counts
  // as a change to a stored survey, so the unknown 404 is refused and must stay on the document
  // unchanged.
  stray.SetAttribute("eventquestionnaireid", "404");
  EXPECT_THROW(SaveQuestionnaire(*GQuarnelServer, stray, false), EQuarnelError);
  EXPECT_EQ(stray.GetAttribute("eventquestionnaireid"), "404");
}

}  // namespace
