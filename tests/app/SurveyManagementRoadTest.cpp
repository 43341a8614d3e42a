// The survey management road as the sample buyer walks it in the composed program over the
// stand-in's sample data: "&Surveys..." on the sample project lists its two surveys, one is
// edited in the survey editor and another deleted after both confirmations, and a second session
// lists what is left. The survey opener's invitation and permission checks follow as a table.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEditor.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireManagement.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "client/shell/UnitQuestionnaireCommandEntryPoints.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/app/RoadTestSupport.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/shell/NavigationTestSupport.h"
#include "tools/localservice/LocalService.h"

namespace {

// The first test walks the management window, the editor and the delete confirmations through
// nested scripts: each expectation is queued just before the action that opens its window, often
// from inside the script of the window above. The second test calls OpenQuestionnaire directly,
// once per table row, with the service's permission answers and the project node's attendee record
// set up for that row. Both run against the service started in SetUp, and the second also changes
// the global administrator view, which TearDown puts back.
class SurveyManagementRoad : public road_test::TRoad {
protected:
  void SetUp() override {
    Service = StartTestService(false);
    TRoad::SetUp();
    road_test::SaveDemoConnection(Service->Host(), "Local");
  }
  void TearDown() override {
    // The flag is global and the opener test sets it per case; left on, it would carry over into
    // the next test in the same process.
    GAdministratorView = false;
    TRoad::TearDown();
  }
  // The captions come in list order, so comparing the result checks the order as well as the
  // contents.
  static std::vector<std::string> Names(TFormQuestionnaireManagement& form) {
    std::vector<std::string> names;
    for (int i = 0; i < form.ListView->ItemCount(); ++i) names.push_back(form.ListView->Items(i)->Caption());
    return names;
  }
  static void Select(TFormQuestionnaireManagement& form, const std::string& name) {
    // Every row is set, not just the matching one, so an earlier selection is cleared. A name that
    // is not listed leaves nothing selected.
    for (int i = 0; i < form.ListView->ItemCount(); ++i) form.ListView->Items(i)->SetSelected(form.ListView->Items(i)->Caption() == name);
    // The actions are refreshed here so that the enabled states read right after a call belong to
    // the new selection.
    form.UpdateActions();
  }
  static void Screenshot(QWidget& window, const char* name) {
    // Does nothing unless ROAD_SCREENSHOTS names a folder; then events run for half a second so
    // the window is painted before it is grabbed.
    if (const char* folder = std::getenv("ROAD_SCREENSHOTS")) {
      window.show();
      QElapsedTimer timer;
      timer.start();
      while (timer.elapsed() < 500) QApplication::processEvents(QEventLoop::AllEvents, 50);
      window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    }
  }
  std::unique_ptr<TLocalService> Service;
};

TEST_F(SurveyManagementRoad, SurveysAreEditedAndDeletedFromTheProjectForTheNextSession) {
  OpenCurrentProject("101");
  TAction& surveys = Command("ActionSkellanManagement");
  // Everything below needs this command, so the test stops here if it is off, and the hint tells
  // why.
  ASSERT_TRUE(surveys.Enabled()) << surveys.Hint();
  std::string revisedBefore;
  Prompt.ExpectModal("TFormQuestionnaireManagement", [&](IModalForm& modal) {
    auto& form = dynamic_cast<TFormQuestionnaireManagement&>(modal);
    EXPECT_EQ(form.Caption(), "Survey Management");
    EXPECT_EQ(Names(form), (std::vector<std::string>{"Site safety", "Supplier qualification"}));
    EXPECT_EQ(form.ListView->Items(0)->SubItem(0), "Published to All");
    EXPECT_EQ(form.ListView->Items(1)->SubItem(0), "Not Published");
    EXPECT_EQ(form.ListView->Items(1)->SubItem(2), "");
    // Kept outside the script because the second session compares its own value with it after this
    // window is gone.
    revisedBefore = form.ListView->Items(0)->SubItem(1);
    EXPECT_TRUE(form.ActionCreateNewSurvey->isEnabled());
    EXPECT_FALSE(form.ActionSurveyProperties->isEnabled()) << "nothing selected";
    Select(form, "Site safety");
    EXPECT_TRUE(form.ActionSurveyProperties->isEnabled());
    EXPECT_TRUE(form.ActionDeleteSurvey->isEnabled());
    EXPECT_TRUE(form.ActionSurveyResponses->isEnabled()) << "the buyer may see the responses of every survey";
    EXPECT_TRUE(form.ActionEvaluate->isEnabled()) << "the buyer evaluates the site-safety survey";
    Screenshot(form, "survey-management");

    // Edit: the second question becomes a long answer, saved.
    Prompt.ExpectModal("TFormQuestionnaireEditor", [&](IModalForm& editorModal) {
      auto& editor = dynamic_cast<TFormQuestionnaireEditor&>(editorModal);
      EXPECT_EQ(editor.Caption(), "Survey Editor - Site safety");
      // The model's nodes are searched for question 2, and ItemOf leads from the node to its tree
      // item. Making that item current is what brings the question's type into the combo box
      // checked next.
      for (TSurveyNode* node : editor.Model().Tree().Nodes())
        if (node->IsItem() && node->Element.GetAttribute("questionid") == "2")
          editor.TreeViewSurvey->setCurrentItem(editor.ItemOf(node));
      EXPECT_EQ(editor.ComboBoxQuestionType->currentText().toStdString(), "Short Answer");
      editor.ComboBoxQuestionType->setCurrentIndex(TypeLongAnswer);
      // The survey is published to all: the save asks first.
      Prompt.ExpectMessageDlg(
          "WARNING: This survey has already been published.  Any changes to questions or the addition of new "
          "questions may invalidate responses.  Are you sure you want to save the survey?",
          mrOk);
      // The warning opens inside this call, so its answer had to be queued before. With mrOk the
      // save goes through and the action turns itself off.
      editor.ActionSaveSurvey->trigger();
      EXPECT_FALSE(editor.ActionSaveSurvey->isEnabled()) << "saved";
      return mrOk;
    });
    form.ActionSurveyProperties->trigger();
    // Checked inside the outer script, so a missing editor or warning is reported here and not
    // mixed up with the delete questions queued next.
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
    EXPECT_TRUE(form.Model().Changed);
    EXPECT_EQ(form.ListView->Selected()->Caption(), "Site safety") << "the edited survey stays selected";

    // Delete the other one: both questions are confirmed.
    Select(form, "Supplier qualification");
    // The two questions are answered in the order they are queued, both with mrOk, since the
    // survey goes only after the second.
    Prompt.ExpectMessageDlg("Are you sure you want to delete the survey \"Supplier qualification\"?", mrOk)
        .ExpectMessageDlg(
            "WARNING: By deleting this survey, all responses and evaluations for this survey will be deleted.  YOU "
            "CANNOT UNDO THIS ACTION!  Are you sure you want to delete the selected survey?",
            mrOk);
    form.ActionDeleteSurvey->trigger();
    EXPECT_EQ(Names(form), std::vector<std::string>{"Site safety"});
    form.ActionFinish->trigger();
    return mrOk;
  });
  surveys.Execute();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  Close();

  // A second session: one survey left, edited.
  OpenCurrentProject("101");
  Prompt.ExpectModal("TFormQuestionnaireManagement", [&](IModalForm& modal) {
    auto& form = dynamic_cast<TFormQuestionnaireManagement&>(modal);
    EXPECT_EQ(Names(form), std::vector<std::string>{"Site safety"});
    // Only a difference is checked, because the time of the save cannot be known beforehand.
    EXPECT_NE(form.ListView->Items(0)->SubItem(1), revisedBefore) << "the save revised it";
    Select(form, "Site safety");
    Prompt.ExpectModal("TFormQuestionnaireEditor", [&](IModalForm& editorModal) {
      auto& editor = dynamic_cast<TFormQuestionnaireEditor&>(editorModal);
      // The long answer picked by its combo box index in the first session is read back as the
      // type attribute of the stored question, so this covers the whole way through the save and
      // the reload.
      EXPECT_EQ(GetNodeText(editor.Model().Questionnaire(), ".//eq:question[@questionid='2']/@type"), "longtext");
      // Cancel suffices here, as this session only looks at the survey.
      return mrCancel;
    });
    form.ActionSurveyProperties->trigger();
    return mrOk;
  });
  Command("ActionSkellanManagement").Execute();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
}

// The opener's checks: still invited (an enabled record of the user's, or 702 on the project)
// and the mode's right, from above as the administrator or in the project.
TEST_F(SurveyManagementRoad, TheOpenerChecksTheInvitationAndTheModesRight) {
  using namespace permission_test;
  // One project node serves all the cases; each case alters the attendee record inside it instead
  // of opening the project again.
  TNavigationNode& project = OpenCurrentProject("101");
  const std::string notAuthorized = "You are not authorized to perform this on the specified survey.";
  const std::string noLongerInvited = "You are no longer invited to this project.";
  struct TCase {
    const char* Name;
    std::vector<int> Permissions;  // held on every object and the subdomain
    bool Administrator;
    bool RecordEnabled;
    int Mode;
    std::string Refusal;  // empty: the mode's window opens
  };
  // Each row isolates one rule. A disabled record refuses even with 902, and adding 702 lifts
  // that. In the administrator view a disabled record does not matter, but 203 does, and 902
  // cannot stand in for it. Responding is refused there even with 904 held. Mode 906 is refused
  // although permission 906 is held, so holding the number of a mode is not enough.
  const std::vector<TCase> cases = {
      {"survey right", {902}, false, true, QuestionnaireModeEdit, ""},
      {"project right", {703}, false, true, QuestionnaireModeEdit, ""},
      {"preview right only", {901}, false, true, QuestionnaireModeEdit, notAuthorized},
      {"a mode outside the table", {902, 906}, false, true, 906, notAuthorized},
      {"disabled record", {902}, false, false, QuestionnaireModeEdit, noLongerInvited},
      {"disabled record, 702", {902, 702}, false, false, QuestionnaireModeEdit, ""},
      {"administrator view", {203}, true, false, QuestionnaireModeEdit, ""},
      {"administrator view without 203", {902}, true, true, QuestionnaireModeEdit, notAuthorized},
      {"administrator never responds", {203, 904}, true, true, QuestionnaireModeRespond, notAuthorized},
      {"respondent", {904}, false, true, QuestionnaireModeRespond, ""},
      {"evaluator", {905}, false, true, QuestionnaireModeEvaluate, ""},
  };
  // The user's record in the survey as the project node holds it.
  EnsureQnSelection(project.Element());
  // The record is a handle into the project's own document, not a copy: setting isenabled on it in
  // the loop changes what the opener finds under the project node.
  const TXMLNode record = project.Element().SelectSingleNode(
      "qn:eventpackage/qn:questionnaires/qn:questionnaire[@eventquestionnaireid = '5']/"
      "qn:questionnaireattendee[@eventattendeeid = '500']");
  ASSERT_TRUE(record);
  for (const TCase& c : cases) {
    // Puts the case's name into any failure below, which would otherwise give only the line shared
    // by all rows.
    SCOPED_TRACE(c.Name);
    // Each case begins from a reset service, before its own two answers are set.
    Service->Reset();
    // One role holding the permissions in every sub-module, answered for every object.
    std::vector<TPerm> perms;
    for (int permission : c.Permissions) {
      // A permission number splits into a sub-module and a bit: the hundreds less one, and the
      // last two digits less one as the shift. So 902 gives sub-module 8 and bit 2, and 703 gives
      // sub-module 6 and bit 4.
      const int subModule = permission / 100 - 1;
      // Permissions of the same sub-module share one entry. For {902, 906} the first adds
      // sub-module 8 with 2 and the second joins 32 to it, making 34; {902, 702} gives two
      // entries, 8 and 6, each with 2.
      const auto found = std::find_if(perms.begin(), perms.end(), [&](const TPerm& p) { return p.SubModule == subModule; });
      const uint32_t bit = uint32_t{1} << (permission % 100 - 1);
      if (found == perms.end())
        perms.push_back({subModule, bit});
      else
        found->Access |= bit;
    }
    // The two answers belong together: the first defines role 80 with the bits gathered above, the
    // second hands out that role. User 42 is the one whose attendee record is looked up at the end
    // of the test.
    Service->SetAnswer("permissionroles", RolesXml({{80, 0, 0, perms}}));
    Service->SetAnswer("permissions", PermissionsXml(101, 1, 80, 42));
    record.SetAttribute("isenabled", c.RecordEnabled ? "1" : "0");
    // Rights kept from the case before are dropped, so this one is judged by the answers just set.
    // The order matters: the clearing has to come before the opener is called.
    GQuarnelPermissions->GetConnectionPermissions().Clear();
    GAdministratorView = c.Administrator;
    bool running = false;
    std::string refusal;
    // The window follows from the mode alone, with the editor for whatever is neither responding
    // nor evaluating. Mode 906 falls there too, but its row expects a refusal, so the name goes
    // unused.
    const char* window = c.Mode == QuestionnaireModeRespond    ? "TFormQuestionnaireResponseEditor"
                         : c.Mode == QuestionnaireModeEvaluate ? "TFormQuestionnaireEvaluator"
                                                               : "TFormQuestionnaireEditor";
    // Survey 5's respondent holds a role these cases do not answer: nothing to evaluate.
    if (c.Refusal.empty() && c.Mode == QuestionnaireModeEvaluate)
      Prompt.ExpectMessageDlg("There are no respondents invited to this survey at this time, so there is nothing to "
                              "evaluate.\r\n\r\nClick OK to preview survey only.",
                              mrOk);
    // A window is queued only when the case is to pass. For the evaluator it comes after the
    // message above, in the order the two appear. Cancel closes it at once, since only the opening
    // is tested.
    if (c.Refusal.empty()) Prompt.ExpectModal(window, [](IModalForm&) { return mrCancel; });
    try {
      OpenQuestionnaire(Window->NavigationTree(), project, 5, c.Mode, false, running);
    } catch (const EQuarnelError& error) {
      // A refusal arrives as an exception and its text is kept. If nothing is thrown the string
      // stays empty, which is how the table writes success, so one comparison serves both
      // outcomes.
      refusal = error.what();
    }
    EXPECT_EQ(refusal, c.Refusal);
    EXPECT_FALSE(running) << "the flag is cleared on every way out";
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  }

  // A user no longer among the project's attendees is refused before any right is tested.
  GAdministratorView = false;
  // The record is enabled again so that the changed attendee below is the only reason left for a
  // refusal.
  record.SetAttribute("isenabled", "1");
  Service->Reset();
  const TXMLNode own = project.Element().SelectSingleNode("qn:attendees/qn:attendee[@userid = '42']");
  ASSERT_TRUE(own);
  // With the id changed to 4242 no attendee of the project carries user 42 any more, although the
  // survey's own record is still there and enabled.
  own.SetAttribute("userid", "4242");
  bool running = false;
  try {
    OpenQuestionnaire(Window->NavigationTree(), project, 5, QuestionnaireModeEdit, false, running);
    // Reached only if the opener returns without throwing, which would mean the user was let in.
    ADD_FAILURE() << "refused";
  } catch (const EQuarnelError& error) {
    EXPECT_EQ(std::string(error.what()), noLongerInvited);
  }
  // The id is put back so that the project node leaves the test as it was found.
  own.SetAttribute("userid", "42");
}

}  // namespace
