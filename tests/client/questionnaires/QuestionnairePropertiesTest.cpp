// The survey properties and attendees wizard's model over the stand-in's sample project 101 and
// its roles: the attendee records it writes for a new survey, the refusals of the properties and
// attendees pages, the role changes and the template a new survey takes its questions from.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "client/documents/UnitLibraryDocumentRules.h"
#include "client/questionnaires/UnitQuestionnaireProperties.h"
#include "client/questionnaires/UnitQuestionnaireRequests.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/documents/DocumentsPromptScript.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tools/localservice/LocalStore.h"

namespace {

using namespace permission_test;

// Each test runs against its own signed-in world and a fresh model bound to the global server.
// Tests act on the model as the dialog would, then read its rows, its XML or the text of a
// refusal. Global settings a test changes are put back in TearDown, so the tests do not depend on
// their order.
class QuestionnaireProperties : public projects_test::TDataObjectTest {
protected:
  void SetUp() override {
    projects_test::TDataObjectTest::SetUp();
    // A fixed zone keeps the UTC expectations the same on every machine: Berlin is an hour ahead
    // of UTC in January.
    SetLocalTimeZone("Europe/Berlin");
    // The model takes the server by reference, so the world is made before it and released after
    // it in TearDown.
    World = std::make_unique<TSignedInWorld>();
    Model = std::make_unique<TQuestionnairePropertiesModel>(*GQuarnelServer);
  }
  void TearDown() override {
    // A dialog that a test scripted but the model never opened fails here, even when every other
    // expectation held.
    EXPECT_TRUE(Prompt.Done()) << "prompts were not asked";
    Model.reset();
    // Some tests switch this global on; left set, it would change which roles the next test may
    // grant.
    GAdministratorView = false;
    World.reset();
    SetLocalTimeZone("");
    projects_test::TDataObjectTest::TearDown();
  }
  // Reads project 101 straight from the store, without a request to the server, and afresh on
  // every call.
  std::string ProjectXml() { return *World->Service->Store().ObjectXml({"qn:event", "101"}); }
  // The two null pointers stand for "no survey yet" and "no attendees yet", so the model has to
  // make both from the project.
  void LoadNew() { Model->Load(qpmWizard, nullptr, ProjectXml(), nullptr); }
  // Rows are found by caption because their order depends on enabled state and user type. A
  // missing caption records a failure but does not stop the test, which goes on with row 0, so
  // later failures may only be its consequences.
  int ItemOf(const std::string& caption) const {
    for (size_t i = 0; i < Model->Items.size(); ++i)
      if (Model->Items[i].Caption == caption) return static_cast<int>(i);
    ADD_FAILURE() << caption << " is not listed";
    return 0;
  }
  // Turns a refusal into a comparable string: the error's text, or an empty string when the action
  // went through. Only EQuestionnaireError counts as a refusal; any other exception passes on and
  // fails the test.
  std::string Refusal(const std::function<void()>& action) {
    try {
      action();
    } catch (const EQuestionnaireError& error) {
      return error.what();
    }
    return {};
  }
  std::unique_ptr<TSignedInWorld> World;
  std::unique_ptr<TQuestionnairePropertiesModel> Model;
  TScriptedDocumentsPrompt Prompt;
};

TEST_F(QuestionnaireProperties, ANewSurveyMakesTheActingBuyerItsOwnerAndOffersTheOthersTheirDefaultRoles) {
  LoadNew();
  EXPECT_EQ(Model->Caption(), "Survey Properties --  Step 1 of 2");
  EXPECT_EQ(Model->NextCaption(), "Next >");
  // Fatal on purpose, since the fixed indexes below would otherwise read past the end of the list.
  ASSERT_EQ(Model->Items.size(), 4u);
  // Enabled survey attendees first, then by user type.
  EXPECT_EQ(Model->Items[0].Caption, "Tess Tester");
  EXPECT_EQ(Model->Items[0].SurveyAccess, "Survey Author");
  EXPECT_EQ(Model->Items[0].Image, 0) << "owner";
  const TSurveyAttendeeItem& bea = Model->Items[static_cast<size_t>(ItemOf("Bea Bidder"))];
  // The default role is shown although she does not take part yet; the suffix tells it apart from
  // a role in force.
  EXPECT_EQ(bea.SurveyAccess, "Survey Respondent (Disabled)");
  EXPECT_EQ(bea.Company, "Bids Inc");
  EXPECT_EQ(bea.Image, 5);
  // ProjectAccess carries its own suffix, so being disabled in the project is shown separately
  // from being disabled in the survey.
  EXPECT_EQ(Model->Items[static_cast<size_t>(ItemOf("Dis Abled"))].ProjectAccess, "Bidder (Disabled)");

  // Bea takes part; the records are written with roles and markers, those without a role left out.
  Model->ToggleEnabled({ItemOf("Bea Bidder")});
  // The records are parsed back from the text the model hands out, so the checks cover what is
  // written and not only what the rows display.
  const TXMLNode attendees = LoadQuestionnaireXML(Model->GetAttendeesXML());
  const TXMLNode tess = attendees.SelectSingleNode("qn:questionnaireattendee[@eventattendeeid = '500']");
  ASSERT_TRUE(tess);
  EXPECT_EQ(tess.GetAttribute("isowner"), "1");
  EXPECT_EQ(tess.GetAttribute("isenabled"), "1");
  // Role 8 is the one shown as "Survey Author" in row 0; Bea's role 9 below is the one shown as
  // "Survey Respondent".
  EXPECT_EQ(GetNodeText(tess, "qn:permissions/@permissionroleid"), "8");
  EXPECT_EQ(GetNodeText(tess, "qn:permissions/@modified"), "true");
  const TXMLNode beaRecord = attendees.SelectSingleNode("qn:questionnaireattendee[@eventattendeeid = '501']");
  ASSERT_TRUE(beaRecord);
  EXPECT_EQ(beaRecord.GetAttribute("isowner"), "0");
  EXPECT_EQ(beaRecord.GetAttribute("isenabled"), "1");
  EXPECT_EQ(GetNodeText(beaRecord, "qn:permissions/@permissionroleid"), "9");
  // A record without a permissions child would mean that an attendee with no role had been written
  // after all.
  for (const TXMLNode& record : attendees.SelectNodes("qn:questionnaireattendee"))
    EXPECT_TRUE(record.SelectSingleNode("qn:permissions")) << record.Xml();
  EXPECT_NO_THROW(Model->ValidateAttendees());
}

TEST_F(QuestionnaireProperties, RolesAreOfferedByUserTypeAndRefusedBeyondTheUsersSystemRights) {
  LoadNew();
  const int tess = ItemOf("Tess Tester");
  const int bea = ItemOf("Bea Bidder");
  // States answers for the selection as a whole: an action is offered only if it fits all the rows
  // passed in, which is why the same two people are also asked about singly.
  TSurveyAttendeeStates both = Model->States({tess, bea});
  EXPECT_TRUE(both.Access);
  EXPECT_FALSE(both.AccessUserType0) << "a buyer and a bidder together are offered no role";
  EXPECT_FALSE(both.AccessUserType1);
  // Two rows alone could explain this refusal, so the single-row checks below separate the
  // reasons: Bea is refused by her type, Tess alone is accepted.
  EXPECT_FALSE(both.Owner);
  EXPECT_TRUE(Model->States({bea}).AccessUserType1);
  EXPECT_FALSE(Model->States({bea}).Owner) << "a bidder cannot own the survey";
  EXPECT_TRUE(Model->States({tess}).Owner);
  // The author's own role grants only part of what the author holds.
  EXPECT_EQ(Refusal([&] { Model->AssignRole(8, {bea}); }), "You do not have permission to grant this role.");
  // Granting a role does not enable the attendee; ToggleEnabled remains a separate step, as the
  // unchanged image shows.
  EXPECT_NO_THROW(Model->AssignRole(9, {bea}));
  EXPECT_EQ(Model->Items[static_cast<size_t>(ItemOf("Bea Bidder"))].Image, 5) << "still disabled";
  // The administrator may grant it, but the bidder's system rights do not reach it.
  GAdministratorView = true;
  EXPECT_EQ(Refusal([&] { Model->AssignRole(8, {bea}); }),
            "The user does not have the necessary system permissions to be granted this role.");
  // Both refusals came before anything was written, so the record still holds role 9.
  EXPECT_EQ(GetNodeText(Model->Attendees(), "qn:questionnaireattendee[@eventattendeeid='501']/qn:permissions/@permissionroleid"), "9");
}

TEST_F(QuestionnaireProperties, TheAttendeesPageRefusesOwnersAndRolesThePartForbids) {
  LoadNew();
  // Jumps to the second page, counted from 0, so that Next checks the attendees and not the still
  // empty name and template of the first page.
  Model->Page = 1;
  // Two owners.
  Model->SetOwner({ItemOf("Tess Tester"), ItemOf("Bea Bidder")});
  // SetOwner accepts any selection, even a bidder for whom States offers no ownership. The rule of
  // exactly one owner is enforced only when the page is left.
  EXPECT_EQ(Refusal([&] { Model->Next(); }), "There must be one and only one survey owner.");
  // The one owner disabled.
  Model->SetOwner({ItemOf("Tess Tester")});
  // SetOwner with a single row took the ownership from Bea again, so from here on the only thing
  // wrong is the owner's disabled state.
  Model->ToggleEnabled({ItemOf("Tess Tester")});
  EXPECT_EQ(Refusal([&] { Model->Next(); }),
            "The owner cannot be disabled.  Please re-enable the owner and try again.");
  // A second toggle enables her again, so the next refusal can only come from the permissions.
  Model->ToggleEnabled({ItemOf("Tess Tester")});
  // An override that adds responding to an evaluator.
  const TXMLNode owner = Model->Items[static_cast<size_t>(ItemOf("Tess Tester"))].Record;
  // Record is a handle into the model's own attendees document, so an override written here is
  // seen by the next check. The role stays as it was and only this one permission is added.
  SetUserPermission(owner, 904, true, pmAccess);
  EXPECT_EQ(Refusal([&] { Model->Next(); }),
            "One or more attendees are set to both evaluate and respond.  Attendees may only have one of these "
            "options.  Please adjust the permissions and try again.");
  SetUserPermission(owner, 904, false, pmAccess);
  // True means the wizard is finished. It also shows that taking the override back restored an
  // acceptable state.
  EXPECT_TRUE(Model->Next()) << "Finish";
}

TEST_F(QuestionnaireProperties, ThePropertiesPageRefusesMissingFieldsBadNamesAndEarlyEvaluatorDates) {
  LoadNew();
  // A reference, so every assignment below changes the model itself and v shows what
  // SetDueDateTime does to the dates.
  TQuestionnairePropertiesValues& v = Model->Values;
  struct TCase {
    const char* Name;
    const char* TemplateId;
    double EvaluatorOffset;  // days after the respondents' due date
    const char* Expected;
  };
  // Kept in a named string because the table stores only a pointer to its characters, which must
  // stay valid through the loop.
  const std::string chars = "The following characters are not permitted in the document name: \r\n\\ / : * ? \" < > |";
  // The first two rows show that missing fields are gathered into one message, name before
  // template. Offset 0 is refused too: the evaluators' date has to be strictly later than the
  // respondents'. "Q1-Q2" is the accepted counterpart of "Q1/Q2".
  const TCase cases[] = {
      {"Q1", "", 1, "The following fields are required: ('Survey Template' )."},
      {"", "", 1, "The following fields are required: ('Survey Name' 'Survey Template' )."},
      {"Q1/Q2", "9001", 1, chars.c_str()},
      {"Q1-Q2", "9001", 1, ""},
      {"Q1", "9001", 0, "The due date for evaluators is set before the due date for respondents. Please set the due "
                        "date for evaluators to a later time."},
      {"Q1", "9001", -0.5, "The due date for evaluators is set before the due date for respondents. Please set the "
                           "due date for evaluators to a later time."},
  };
  for (const TCase& c : cases) {
    v.Name = c.Name;
    v.TemplateId = c.TemplateId;
    v.ForceEvaluatorDueDate = false;  // refused even when the evaluators' date is not enabled
    // Dates are counted in days, so the offset -0.5 means twelve hours before the respondents'
    // date.
    v.EvaluatorDueDateTime = v.DueDateTime + c.EvaluatorOffset;
    EXPECT_EQ(Refusal([&] { Model->ValidateProperties(); }), c.Expected) << c.Name << " " << c.EvaluatorOffset;
  }
  // Moving the respondents' date past the evaluators' moves theirs to a day after it.
  v.EvaluatorDueDateTime = v.DueDateTime + 1;
  // With the respondents due on day D and the evaluators on D+1, moving the first to D+3 overtakes
  // the second, which becomes D+4. The check below reads the already moved date through v.
  Model->SetDueDateTime(v.DueDateTime + 3);
  EXPECT_DOUBLE_EQ(v.EvaluatorDueDateTime, v.DueDateTime + 1);
  const double later = v.DueDateTime + 5;
  v.EvaluatorDueDateTime = later;
  // Half a day forward stays well before the evaluators' date five days out, so nothing has to be
  // adjusted.
  Model->SetDueDateTime(v.DueDateTime + 0.5);
  EXPECT_DOUBLE_EQ(v.EvaluatorDueDateTime, later) << "a later evaluator date stays";
}

TEST_F(QuestionnaireProperties, ANewSurveyTakesTheChosenTemplateAndItsPropertiesInUTC) {
  LoadNew();
  // Noon is half a day after the date's whole number; the tolerance of 1e-9 days is less than a
  // tenth of a millisecond.
  EXPECT_NEAR(Model->Values.DueDateTime - DateOf(LocalNow()), 0.5, 1e-9) << "today at noon";
  // The document lists two revisions, and the current one comes second. The model has to go by
  // iscurrent and take 9001, not the first revision's 9002.
  Model->ChooseTemplate(
      "<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" librarydocumentid=\"1030\"><qn:librarydocumentrevisions>"
      "<qn:librarydocumentrevision iscurrent=\"0\" applicationid=\"9002\"/>"
      "<qn:librarydocumentrevision iscurrent=\"1\" applicationid=\"9001\"/></qn:librarydocumentrevisions>"
      "</qn:librarydocument>");
  // The picker's document contains no name at all, so this one comes from the template that id
  // 9001 leads to.
  EXPECT_EQ(Model->Values.TemplateName, "Pipe Supply Survey");
  TQuestionnairePropertiesValues& v = Model->Values;
  v.Name = "Pipe survey";
  v.Description = "First line\r\nSecond line";
  v.SignificantDigits = 3;
  v.DueDateTime = EncodeDate(2027, 1, 15) + 0.5;  // 12:00 in Berlin is 11:00 UTC
  v.EvaluatorDueDateTime = v.DueDateTime + 2;
  v.ForceEvaluatorDueDate = true;
  // Line breaks and local times are converted as the XML is written: the CRLF becomes a br element
  // in the description, and both due dates become UTC without a zone suffix.
  const TXMLNode survey = LoadQuestionnaireXML(Model->GetQuestionnaireXML());
  EXPECT_EQ(survey.GetAttribute("name"), "Pipe survey");
  EXPECT_EQ(survey.GetAttribute("description"), "First line<br />Second line");
  EXPECT_EQ(survey.GetAttribute("eventquestionnairetemplateid"), "9001");
  EXPECT_EQ(survey.GetAttribute("internaleventid"), "101");
  EXPECT_EQ(survey.GetAttribute("significantdigits"), "3");
  EXPECT_EQ(survey.GetAttribute("duedatetime"), "2027-01-15T11:00:00");
  EXPECT_EQ(survey.GetAttribute("evaluatorduedatetime"), "2027-01-17T11:00:00");
  EXPECT_EQ(survey.GetAttribute("forceevaluatorduedatetime"), "1");
  // The name stands on the inner questionnaire as well as on the outer element, replacing the one
  // the template brought along.
  EXPECT_EQ(GetNodeText(survey, "eq:questionnaire/@name"), "Pipe survey");
  EXPECT_EQ(GetNodeText(survey, "eq:questionnaire/eq:sections/eq:section/@name"), "Pipes") << "the template's";

  // The description shows its two lines again.
  const std::string saved = survey.Xml();
  // A second model reads the saved text, so a value that survives went through both conversions:
  // noon in Berlin to 11:00 UTC and back, and the br element back to a CRLF.
  TQuestionnairePropertiesModel again(*GQuarnelServer);
  again.Load(qpmProperties, &saved, ProjectXml(), nullptr);
  EXPECT_EQ(again.Values.Description, "First line\r\nSecond line");
  EXPECT_EQ(again.Values.TemplateName, "Pipe Supply Survey");
  EXPECT_DOUBLE_EQ(again.Values.DueDateTime, EncodeDate(2027, 1, 15) + 0.5);
  EXPECT_EQ(again.Caption(), "Survey Properties");
  // The properties alone form a single page, so the first button press already finishes.
  EXPECT_EQ(again.NextCaption(), "Finish");
}

TEST_F(QuestionnaireProperties, ChangingTheRoleOfAnAttendeeWhoAnsweredAsksFirstAndFlagsTheReset) {
  // Survey 5's attendees: the bidder answered once more (revision 2) as a respondent.
  const std::string attendees =
      "<qn:questionnaireattendees xmlns:qn=\"quarnel-node-2.2\" eventquestionnaireid=\"5\">"
      "<qn:questionnaireattendee eventattendeeid=\"500\" isowner=\"1\" isenabled=\"1\"><qn:permissions "
      "permissionroleid=\"8\"/></qn:questionnaireattendee>"
      "<qn:questionnaireattendee eventattendeeid=\"501\" isowner=\"0\" isenabled=\"1\" revision=\"2\"><qn:permissions "
      "permissionroleid=\"9\"/></qn:questionnaireattendee></qn:questionnaireattendees>";
  // The administrator grants with the subdomain's rights.
  GAdministratorView = true;
  // Only attendees are passed, no survey, which is enough for this mode.
  Model->Load(qpmAttendees, nullptr, ProjectXml(), &attendees);
  EXPECT_EQ(Model->Caption(), "Survey Attendees");
  EXPECT_FALSE(Model->BackEnabled());
  // An evaluator made a respondent after answering is asked about; Cancel keeps the role.
  const int tess = ItemOf("Tess Tester");
  // The record loaded for Tess has no revision, so she would count as someone who has not answered
  // and no question would be asked.
  Model->Items[static_cast<size_t>(tess)].Record.SetAttribute("revision", "2");
  Prompt.ExpectMessageDlg("Tess Tester has already responded as an evaluator.  By changing the permission to allow "
                          "for a response, any information this user has entered will be cleared.  Are you sure you "
                          "want to change this user's access?",
                          mrCancel);
  // A role of the buyer side that responds.
  const TXMLNode roles = GQuarnelPermissions->GetRoles();
  const TXMLNode author = roles.SelectSingleNode("qn:permissionrole[@permissionroleid = '8']");
  // Copying the author role keeps its user type and structure; only the id, the name and the first
  // permission of its set are changed.
  const TXMLNode responder = AppendNodeCopy(author, roles);
  responder.SetAttribute("permissionroleid", "80");
  responder.SetAttribute("name", "Survey Responder");
  SetAttribute(responder.SelectSingleNode("qn:permissionset/qn:permission"), "accesspermissions", "8");
  Model->AssignRole(80, {tess});
  // Cancel ended the assignment before the record was touched.
  EXPECT_EQ(GetNodeText(Model->Attendees(), "qn:questionnaireattendee[@eventattendeeid='500']/qn:permissions/@permissionroleid"), "8");
  Prompt.ExpectMessageDlg("Tess Tester has already responded as an evaluator.  By changing the permission to allow "
                          "for a response, any information this user has entered will be cleared.  Are you sure you "
                          "want to change this user's access?",
                          mrOk);
  Model->AssignRole(80, {ItemOf("Tess Tester")});
  const TXMLNode record = Model->Attendees().SelectSingleNode("qn:questionnaireattendee[@eventattendeeid='500']");
  EXPECT_EQ(GetNodeText(record, "qn:permissions/@permissionroleid"), "80");
  // The confirmed change carries the flag along with the new role, so whoever receives the record
  // learns that the earlier entries are to be cleared.
  EXPECT_EQ(record.GetAttribute("reset"), "true");
  // Takes role 80 out of the shared list again, so that it is not offered anywhere else.
  responder.Detach();
}

// The library's survey template as its picker hands it over: the picker asks the stand-in for the
// chosen document, and the survey made from it takes the template's questions and is stored.
TEST_F(QuestionnaireProperties, ASurveyIsCreatedFromTheSampleLibrarysTemplate) {
  LoadNew();
  // Three requests lead down to the document: the list of roots, the contents of root 4, then
  // document 1030. Each one sends the element found in the previous reply.
  const TXMLNode roots = GQuarnelServer->ParseReply(
      GQuarnelServer->SendRequest("<qn:librarydocumentsroot xmlns:qn=\"quarnel-node-2.2\" />"));
  ASSERT_TRUE(roots);
  // Called on each reply that is searched with qn: paths; the last reply is only passed on as text
  // and goes without it.
  EnsureQnSelection(roots);
  const TXMLNode root = roots.SelectSingleNode(".//qn:librarydocuments[@librarydocumentrootid = \"4\"]");
  ASSERT_TRUE(root) << roots.Xml();
  const TXMLNode listing = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(ShallowElementCopy(root).Xml()));
  ASSERT_TRUE(listing);
  EnsureQnSelection(listing);
  const TXMLNode listed = listing.SelectSingleNode(".//qn:librarydocument[@librarydocumentid = \"1030\"]");
  ASSERT_TRUE(listed) << listing.Xml();
  const TXMLNode chosen = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(ShallowElementCopy(listed).Xml()));
  ASSERT_TRUE(chosen);

  Model->ChooseTemplate(chosen.Xml());
  EXPECT_EQ(Model->Values.TemplateId, "9001");
  EXPECT_EQ(Model->Values.TemplateName, "Pipe Supply Survey");
  Model->Values.Name = "Pipe survey";
  const TXMLNode survey = LoadQuestionnaireXML(Model->GetQuestionnaireXML());
  EXPECT_EQ(GetNodeText(survey, "eq:questionnaire/eq:sections/eq:section/@name"), "Pipes") << "the template's";
  const TXMLNode saved = SaveQuestionnaire(*GQuarnelServer, survey, true);
  const std::string id = GetAttribute(saved, "eventquestionnaireid");
  // Without an id from the server the request below would have nothing to ask for.
  ASSERT_FALSE(id.empty()) << saved.Xml();
  // The survey is fetched again instead of reusing the sent document, which proves that the
  // template id and questions were really stored.
  const TXMLNode again = RequestQuestionnaire(*GQuarnelServer, id);
  EXPECT_EQ(again.GetAttribute("eventquestionnairetemplateid"), "9001");
  EXPECT_EQ(GetNodeText(again, "eq:questionnaire/eq:sections/eq:section[2]/@name"), "Delivery");
}

// Every survey of the sample passes the attendees page's Finish: one enabled owner, and nobody
// both responds to it and evaluates it.
TEST_F(QuestionnaireProperties, TheSampleSurveysAttendeesPassFinish) {
  const TXMLNode project = LoadQuestionnaireXML(ProjectXml());
  const TXMLNodeList surveys = project.SelectNodes("qn:eventpackage/qn:questionnaires/qn:questionnaire");
  // An empty list would let the loop pass without checking a single survey.
  ASSERT_FALSE(surveys.Empty());
  for (const TXMLNode& listed : surveys) {
    const std::string id = listed.GetAttribute("eventquestionnaireid");
    const std::string survey = RequestQuestionnaire(*GQuarnelServer, id).Xml();
    const std::string attendees = RequestQuestionnaireAttendees(*GQuarnelServer, id).Xml();
    // Every survey gets its own model, so rows and records of one cannot influence the next.
    TQuestionnairePropertiesModel model(*GQuarnelServer);
    model.Load(qpmAttendees, &survey, ProjectXml(), &attendees);
    // The attendees mode has one page, so a single Next both validates and finishes. An empty text
    // means nothing was refused.
    EXPECT_EQ(Refusal([&] { EXPECT_TRUE(model.Next()); }), "") << "survey " << id;
  }
}

}  // namespace
