// The survey opener's checks against the stand-in's sample project: the user still invited (an
// enabled record of the user's, or 702 on the project) and the mode's right, from above as the
// administrator or in the project; the window of the mode opens only when both hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "client/shell/UnitQuestionnaireCommandEntryPoints.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/core/QnTestSupport.h"
#include "tests/TestPaths.h"
#include "tests/client/shell/NavigationTestSupport.h"

namespace {

using namespace permission_test;

class QuestionnaireOpener : public ::testing::Test {
protected:
  void SetUp() override {
    // The installation's permission definitions: the project's children ask rights the test
    // definitions lack.
    FinalizeQuarnelPermissions();
    // The file has to be in place before the permissions are initialized again, or the old
    // definitions would still be the ones in use.
    SaveDataFile(ReadFile(SourceDir() + "/data/permissions.ini"), GDataFolder + "permissions.ini");
    InitializeQuarnelPermissions();
    // The userid 42 given here is the one Grant passes to PermissionsXml and the one the project's
    // attendee is looked up by, so these have to change together.
    World.Service->SetAnswer("connection",
                             "<qn:connection " + std::string(Qn) + " name=\"Local\" server=\"" + World.Service->Host() +
                                 "\" username=\"tester\" password=\"" + EncryptString("secret") +
                                 "\" transport=\"XMLHTTP\" encryption=\"Native\" subdomain=\"acme\" subdomainid=\"7\" "
                                 "userid=\"42\"><qn:projects><qn:currentevents received=\"false\"/></qn:projects>"
                                 "</qn:connection>");
    Settings = LoadXML("<qn:settings " + std::string(Qn) + "><qn:connections><qn:connection name=\"Local\" server=\"" +
                       World.Service->Host() + "\" username=\"tester\" password=\"" + EncryptString("secret") +
                       "\" transport=\"XMLHTTP\" encryption=\"Native\"/></qn:connections></qn:settings>");
    // Needed before the qn: path below can be selected; the project's element gets the same call
    // before the tests query it.
    EnsureQnSelection(Settings);
    Host.AnswerPrompt = false;
    Host.Connections = Settings.SelectSingleNode("qn:connections");
    Tree = std::make_unique<TQuarnelNavigationTree>(Host);
    Tree->InitializeTree();
    ASSERT_TRUE(Tree->Expand(Connection()));
    TNavigationNode* current = Child(Child(Connection(), nkProjects), nkCurrentEvents);
    ASSERT_NE(current, nullptr);
    // The connection's answer marks the current events as not yet received, so the node is
    // refreshed and expanded before its children are searched for the project.
    Tree->RefreshNode(current, true, true);
    Tree->Expand(current);
    for (int i = 0; i < current->Count(); ++i)
      if (current->Child(i)->Element().GetAttribute("internaleventid") == "101") Project = current->Child(i);
    ASSERT_NE(Project, nullptr);
    ASSERT_TRUE(Tree->Select(Project));
    // Each window records that it opened.
    SetSurveyEditorEntryPoint([this](const std::string&, const std::string&) { return Opened("editor"); });
    SetSurveyResponseEditorEntryPoint(
        [this](const std::string&, const std::string&, bool) { return Opened("response editor"); });
    SetSurveyEvaluatorEntryPoint(
        [this](const std::string&, const std::string&, bool, bool, std::string*) { return Opened("evaluator"); });
  }
  // The entry points and GAdministratorView outlive the fixture. The recorders capture this, so
  // one left in place could write to a destroyed Windows, and an administrator view left on would
  // change the rights asked in the next test.
  void TearDown() override {
    GAdministratorView = false;
    SetSurveyEditorEntryPoint({});
    SetSurveyResponseEditorEntryPoint({});
    SetSurveyEvaluatorEntryPoint({});
  }
  bool Opened(const std::string& window) {
    Windows.push_back(window);
    return false;
  }
  TNavigationNode* Connection() { return Tree->Root()->Child(0); }
  // Returns the first child of the kind, or null. A null node is accepted, so nested calls pass a
  // missing level on as null for the caller to assert.
  static TNavigationNode* Child(TNavigationNode* node, int kind) {
    for (int i = 0; node && i < node->Count(); ++i)
      if (node->Child(i)->Kind() == kind) return node->Child(i);
    return nullptr;
  }
  // One role holding the permissions in their sub-modules, answered for every object.
  void Grant(const std::vector<int>& permissions) {
    std::vector<TPerm> perms;
    for (int permission : permissions) {
      // A permission number holds its sub-module in the hundreds and its bit in the rest, both
      // counted from one: 902 gives sub-module 8 and bit value 2, and 906 gives sub-module 8 and
      // bit value 32. Granted together they share one entry with access 34, while 702 gets an
      // entry of its own for sub-module 6. The last two digits must lie between 1 and 32 for the
      // shift to be valid.
      const int subModule = permission / 100 - 1;
      const auto found = std::find_if(perms.begin(), perms.end(), [&](const TPerm& p) { return p.SubModule == subModule; });
      const uint32_t bit = uint32_t{1} << (permission % 100 - 1);
      if (found == perms.end())
        perms.push_back({subModule, bit});
      else
        found->Access |= bit;
    }
    // Role 80 is defined here and named again in the next answer; the two numbers must agree for
    // the user to get the rights.
    World.Service->SetAnswer("permissionroles", RolesXml({{80, 0, 0, perms}}));
    World.Service->SetAnswer("permissions", PermissionsXml(101, 1, 80, 42));
    // Drops the rights fetched earlier, so that the next check asks the service again instead of
    // judging by the previous case's grant.
    GQuarnelPermissions->GetConnectionPermissions().Clear();
  }
  // The refusal's text, or "" when the window opened.
  std::string Open(int mode) {
    bool running = false;
    std::string refusal;
    try {
      // The 5 is the survey whose record the table test enables and disables. Only EQuarnelError
      // counts as a refusal; another exception leaves this method and fails the test.
      OpenQuestionnaire(*Tree, *Project, 5, mode, false, running);
    } catch (const EQuarnelError& error) {
      refusal = error.what();
    }
    EXPECT_FALSE(running) << "the flag is cleared on every way out";
    return refusal;
  }

  // Members are destroyed in reverse order, so Tree goes before the Host it was built with, and
  // both go before World.
  TSignedInWorld World;
  TFakeNavigationTreeHost Host;
  TXMLNode Settings;
  std::unique_ptr<TQuarnelNavigationTree> Tree;
  // Points at a node owned by Tree.
  TNavigationNode* Project = nullptr;
  std::vector<std::string> Windows;
};

// Compared as whole strings, so a change of wording in the opener has to be repeated here.
const std::string NotAuthorized = "You are not authorized to perform this on the specified survey.";
const std::string NoLongerInvited = "You are no longer invited to this project.";

TEST_F(QuestionnaireOpener, TheInvitationAndTheModesRightDecide) {
  struct TCase {
    const char* Name;
    std::vector<int> Permissions;
    bool Administrator;
    bool RecordEnabled;
    int Mode;
    std::string Refusal;  // empty: the mode's window opens
    const char* Window;
  };
  // The rows vary the right, the view and the record separately. With the record disabled, 902
  // alone is refused but 702 beside it opens the editor. In administrator view 203 opens it even
  // with a disabled record, whereas 902 no longer helps. Mode 906 is refused although permission
  // 906 is granted, so holding a right with the mode's number is not enough.
  const std::vector<TCase> cases = {
      {"survey right", {902}, false, true, QuestionnaireModeEdit, "", "editor"},
      {"project right", {703}, false, true, QuestionnaireModeEdit, "", "editor"},
      {"preview right only", {901}, false, true, QuestionnaireModeEdit, NotAuthorized, ""},
      {"a mode outside the table", {902, 906}, false, true, 906, NotAuthorized, ""},
      {"disabled record", {902}, false, false, QuestionnaireModeEdit, NoLongerInvited, ""},
      {"disabled record, 702", {902, 702}, false, false, QuestionnaireModeEdit, "", "editor"},
      {"administrator view", {203}, true, false, QuestionnaireModeEdit, "", "editor"},
      {"administrator view without 203", {902}, true, true, QuestionnaireModeEdit, NotAuthorized, ""},
      {"administrator never responds", {203, 904}, true, true, QuestionnaireModeRespond, NotAuthorized, ""},
      {"respondent", {904}, false, true, QuestionnaireModeRespond, "", "response editor"},
      {"evaluator", {905}, false, true, QuestionnaireModeEvaluate, "", "evaluator"},
  };
  // The user's record in the survey as the project node holds it.
  EnsureQnSelection(Project->Element());
  // The cases share one tree and project, so each round sets the rights, the record, the view and
  // the window list anew; skipping one would carry the previous row's state over.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Grant(c.Permissions);
    const TXMLNode record = Project->Element().SelectSingleNode(
        "qn:eventpackage/qn:questionnaires/qn:questionnaire[@eventquestionnaireid = '5']/"
        "qn:questionnaireattendee[@eventattendeeid = '500']");
    ASSERT_TRUE(record);
    record.SetAttribute("isenabled", c.RecordEnabled ? "1" : "0");
    GAdministratorView = c.Administrator;
    Windows.clear();
    EXPECT_EQ(Open(c.Mode), c.Refusal);
    // Comparing the whole list also catches a second window, or one opened before a refusal.
    EXPECT_EQ(Windows, c.Refusal.empty() ? std::vector<std::string>{c.Window} : std::vector<std::string>{});
  }
}

TEST_F(QuestionnaireOpener, AUserNoLongerAmongTheAttendeesIsRefusedBeforeAnyRight) {
  // 902 is enough to open the editor for an invited user, so the refusal below can only come from
  // the changed attendee.
  Grant({902});
  EnsureQnSelection(Project->Element());
  const TXMLNode own = Project->Element().SelectSingleNode("qn:attendees/qn:attendee[@userid = '42']");
  ASSERT_TRUE(own);
  // No attendee carries the signed-in user's id 42 after this, while the survey's own records are
  // left as they were.
  own.SetAttribute("userid", "4242");
  EXPECT_EQ(Open(QuestionnaireModeEdit), NoLongerInvited);
  EXPECT_TRUE(Windows.empty());
}

}  // namespace
