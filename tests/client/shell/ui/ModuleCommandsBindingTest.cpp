// The main window's module, administration and developer commands over fake entry points: what
// each passes to its module and what it does afterwards, the commands that stay unavailable,
// the developer items, and the password reset against the stand-in.

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/shell/UnitAdminCommandEntryPoints.h"
#include "client/shell/UnitModuleCommands.h"
#include "client/shell/UnitProjectCommandEntryPoints.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "client/shell/ui/UnitTarvixBrowserActions.h"
#include "client/shell/ui/UnitTarvixBrowserModuleCommands.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/shell/NavigationTestSupport.h"
#include "tests/TestPaths.h"

namespace {

// Namespace declaration pasted into each root element, so that the qn: prefix resolves when the
// text is parsed. ResetPasswordTags also hands it to the settings document for its qn: paths.
const std::string Qn = "xmlns:qn=\"quarnel-node-2.2\"";

// Runs the given code and returns the message of the EQuarnelError it raised, or an empty string
// when it raised nothing. An exception of another type is not caught and fails the test.
std::string MessageOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const EQuarnelError& error) {
    return error.Message();
  }
  return {};
}

// What the fake modules were asked.
struct TCalls {
  std::vector<TAuditLogRequest> AuditLogs;
  std::vector<QWidget*> AuditLogOwners;
  int SubdomainOptions = 0;
  int ReportManager = 0;
  std::vector<std::string> Awards;  // internaleventid of the project
  std::vector<std::string> Workflows;  // internaleventid of the project
  std::vector<std::string> Triggers;   // the same, for the triggers only
  std::vector<std::string> AwardDocuments;  // "award id|document id|view only"
  std::vector<std::string> ProjectCommands;  // "item|internaleventid"
};

// Fixture that holds a bare form with its action lists, a small tree of a project with one award
// below it, and recorders for what the commands do. The order of the fields matters: the lists
// take the form, the tree its host, the award its project and the scope its prompt, so each must
// be declared after what it refers to.
class ModuleCommandsBinding : public ::testing::Test {
protected:
  // Creates the toolbar items and the actions before a test body runs, because Bind passes only
  // the form and the action list when it builds the menus. The project gets internaleventid 101
  // and the award eventawardid 5, the numbers the recorded calls are compared with.
  ModuleCommandsBinding() : List(&Form, "ActionList"), WebList(&Form, "ActionListWebBrowser") {
    auto* mainMenu = new TToolBar(&Form, "ToolbarMainMenu", "Main Menu");
    for (const char* name : {"MainMenuItemFile", "MainMenuItemAdministration", "MainMenuItemAction",
                             "MainMenuItemView", "MainMenuItemUser", "MainMenuItemHelp"})
      mainMenu->AddItem(new TMenuItem(&Form, name, name));
    CreateMainWindowActions(List, WebList, nullptr);
    Project.Data().SetXmlNode(LoadXML("<qn:event " + Qn + " internaleventid=\"101\" eventid=\"T-7\" name=\"Steel\"/>"));
    Award.Data().SetXmlNode(LoadXML("<qn:eventaward " + Qn + " eventawardid=\"5\"/>"));
    Prompt.OnUnexpected = [](const std::string& problem) { ADD_FAILURE() << problem; };
  }
  // The entry points outlive the fixture and their fakes capture this, so they are emptied here;
  // otherwise a later test could call into a destroyed object. The debug switch is global too and
  // goes back to false.
  ~ModuleCommandsBinding() override {
    UpdateModuleCommandEntryPoints([](TModuleCommandEntryPoints& points) { points = {}; });
    SetAdminCommandEntryPoints({});
    SetProjectCommandEntryPoints({});
    GDebugXml = false;
  }

  // The fakes in place, then the window's commands bound.
  void Bind(bool debugXml = true, bool awardSends = true) {
    // The inner fakes copy awardSends, since they run long after Bind has returned.
    UpdateModuleCommandEntryPoints([this, awardSends](TModuleCommandEntryPoints& points) {
      points.ShowAuditLog = [this](const TAuditLogRequest& request, QWidget* owner) {
        Calls.AuditLogs.push_back(request);
        Calls.AuditLogOwners.push_back(owner);
      };
      // Plays a dialog whose options were saved: it calls the callback it was given at once and
      // returns true. SchemaCleared then shows that the callback leads to the host's
      // ClearProjectSchemaCache.
      points.SubdomainOptions = [this](const std::function<void()>& dropProjectSchema) {
        ++Calls.SubdomainOptions;
        dropProjectSchema();
        return true;
      };
      // The result tells the command whether the award was sent: true makes it reload the project,
      // false leaves Reloaded empty.
      points.AwardManagement = [this, awardSends](const TXMLNode& project) {
        Calls.Awards.push_back(project.GetAttribute("internaleventid"));
        return awardSends;
      };
      points.WorkflowManagement = [this](const TXMLNode& project) {
        Calls.Workflows.push_back(project.GetAttribute("internaleventid"));
      };
      points.EventTriggers = [this](const TXMLNode& project) {
        Calls.Triggers.push_back(project.GetAttribute("internaleventid"));
      };
      // Joins the award's own id, the parsed document id and the flag into one string, so award 5
      // with document 12 opened for viewing only is recorded as "5|12|1".
      points.OpenAwardDocument = [this](const TXMLNode& award, int id, bool viewOnly) {
        Calls.AwardDocuments.push_back(award.GetAttribute("eventawardid") + "|" + std::to_string(id) + "|" +
                                       (viewOnly ? "1" : "0"));
      };
    });
    TAdminCommandEntryPoints admin;
    admin.ReportManager = [this] { ++Calls.ReportManager; };
    SetAdminCommandEntryPoints(admin);
    TProjectCommandEntryPoints projects;
    // Makes one recorder per item. The inner lambda keeps only the pointer to the name, which is
    // sound because every caller passes a string literal.
    const auto record = [this](const char* item) {
      return [this, item](TQuarnelNavigationTree&, TNavigationNode& project) {
        Calls.ProjectCommands.push_back(std::string(item) + "|" + project.Element().GetAttribute("internaleventid"));
      };
    };
    projects.DataObjectTest = record("test");
    projects.TestExcelBids = record("cells");
    projects.ImportItemsAndBids = record("import");
    SetProjectCommandEntryPoints(projects);
    // Set before the menus are built and the commands bound, so both steps run under the requested
    // switch.
    GDebugXml = debugXml;
    Menus = BuildMainWindowMenus(FindMainWindowMenuTargets(&Form), List, &Form);
    TModuleCommandHost host;
    host.ActionList = &List;
    host.WebBrowserActionList = &WebList;
    host.Menus = &Menus;
    host.Tree = &Tree;
    host.Owner = &Form;
    // The callbacks read Selected and Params when a command runs, not when it is bound, so a test
    // can change either after Bind without binding again.
    host.SelectedNode = [this] { return Selected; };
    // A link parameter that is missing reads as an empty string. The count check keeps the lookup
    // from adding an empty entry to the map.
    host.LinkParameter = [this](const std::string& name) { return Params.count(name) ? Params[name] : std::string(); };
    host.ClearProjectSchemaCache = [this] { ++SchemaCleared; };
    host.ReloadNode = [this](TNavigationNode& node) { Reloaded.push_back(&node); };
    BindModuleCommands(host);
  }
  // Looks in the main list first and in the web browser's list only when the name is not there, so
  // tests can name an action of either list the same way.
  TAction* A(const std::string& name) {
    TAction* action = List.FindAction(name, true);
    if (!action) action = WebList.FindAction(name, true);
    EXPECT_NE(action, nullptr) << name;
    return action;
  }
  // Calls the handler directly with the action as its sender, so no menu or button has to exist
  // for the command.
  void Run(const std::string& name) { A(name)->OnExecute(A(name)); }

  QWidget Form;
  TActionList List;
  TActionList WebList;
  TMainWindowMenus Menus;
  TFakeNavigationTreeHost TreeHost;
  TQuarnelNavigationTree Tree{TreeHost};
  TNavigationNode Project{nullptr, nkEvent};
  TNavigationNode Award{&Project, nkEventAward};
  TNavigationNode* Selected = nullptr;
  std::map<std::string, std::string> Params;
  int SchemaCleared = 0;
  std::vector<TNavigationNode*> Reloaded;
  TCalls Calls;
  TScriptedQuarnelPrompt Prompt;
  // Declared after Prompt, so it is destroyed first and never refers to a prompt that is already
  // gone.
  TQuarnelPromptScope Scope{Prompt};
};

TEST_F(ModuleCommandsBinding, EachCommandHandsItsModuleTheDataAndDoesItsPartAfterwards) {
  Bind();
  Selected = &Project;
  Run("ActionSubdomainOptions");
  EXPECT_EQ(Calls.SubdomainOptions, 1);
  EXPECT_EQ(SchemaCleared, 1) << "the saved options drop the project schema";

  Run("ActionReportManager");
  EXPECT_EQ(Calls.ReportManager, 1);

  Run("ActionAwardManagement");
  EXPECT_EQ(Calls.Awards, std::vector<std::string>{"101"});
  EXPECT_EQ(Reloaded, std::vector<TNavigationNode*>{&Project});
  Run("ActionWorkflowManagement");
  EXPECT_EQ(Calls.Workflows, std::vector<std::string>{"101"});
  Run("ActionEventTriggers");
  EXPECT_EQ(Calls.Triggers, std::vector<std::string>{"101"});

  // From a node below the project the award command still works on the project.
  Selected = &Award;
  Params = {{"eventawarddocumentid", "12"}, {"viewonly", "1"}};
  Run("ActionGetEventAwardDocument");
  // No viewonly parameter this time, which must count as 0, and the blanks around the id must be
  // ignored: the record is "5|13|0".
  Params = {{"eventawarddocumentid", " 13 "}};
  Run("ActionGetEventAwardDocument");
  EXPECT_EQ(Calls.AwardDocuments, (std::vector<std::string>{"5|12|1", "5|13|0"}));

  // The developer items reach the projects module on the selection's project.
  for (const char* item : {"MenuItemObjectTest", "MenuItemTestExcelBids", "MenuItemImportItemsAndBids"})
    Menus.FindItem(item)->Click();
  // The award is still selected here, so 101 proves that the items climb from the selection to the
  // project above it.
  EXPECT_EQ(Calls.ProjectCommands, (std::vector<std::string>{"test|101", "cells|101", "import|101"}));
}

TEST_F(ModuleCommandsBinding, AnAwardNotSentReloadsNothingAndABadAttachmentIdReachesNoModule) {
  Bind(true, false);
  Selected = &Project;
  Run("ActionAwardManagement");
  EXPECT_EQ(Calls.Awards.size(), 1u);
  EXPECT_TRUE(Reloaded.empty());
  Selected = &Award;
  // Two of these begin with a valid 12, so the whole text has to be a number; reading just the
  // leading digits would let them through to the module.
  for (const char* id : {"", "12 or 1=1", "12\"]", "x"}) {
    Params = {{"eventawarddocumentid", id}};
    EXPECT_EQ(MessageOf([&] { Run("ActionGetEventAwardDocument"); }),
              "The specified event award attachment was not found.")
        << id;
  }
  EXPECT_TRUE(Calls.AwardDocuments.empty());
  // Without a project the project's commands do nothing; the object test says why.
  Selected = nullptr;
  Run("ActionAwardManagement");
  EXPECT_EQ(Calls.Awards.size(), 1u);
  EXPECT_EQ(MessageOf([&] { Menus.FindItem("MenuItemObjectTest")->Click(); }), "no event is selected yet");
  EXPECT_NO_THROW(Menus.FindItem("MenuItemTestExcelBids")->Click());
  EXPECT_TRUE(Calls.ProjectCommands.empty());
}

TEST_F(ModuleCommandsBinding, AuditLogOverTheSelectedNodeOrNone) {
  Bind();
  // What a command run on a node must put in the request. For the project, ActionViewAuditLog
  // gives type 1, id 101 from internaleventid and "T-7" from eventid. The two search commands stay
  // unbound with type 0 although the project is selected. An empty optional is not the same as 0:
  // the award is bound but has no type.
  struct TCase {
    const char* Action;
    TNavigationNode* Node;
    bool Bound;
    std::optional<int> Type;
    std::optional<int> Id;
    const char* ExternalId;
  } cases[] = {
      {"ActionAuditLogSearch", &Project, false, 0, std::nullopt, ""},
      {"ActionWebBrowserAuditLogSearch", &Project, false, 0, std::nullopt, ""},
      {"ActionViewAuditLog", &Project, true, 1, 101, "T-7"},
      {"ActionViewAuditLog", &Award, true, std::nullopt, std::nullopt, ""},  // not in the list
      {"ActionViewAuditLog", nullptr, false, 0, std::nullopt, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Action);
    Selected = c.Node;
    // Cleared so that the count of one below belongs to this case. The owners are not cleared,
    // which is why the last one is checked.
    Calls.AuditLogs.clear();
    Run(c.Action);
    ASSERT_EQ(Calls.AuditLogs.size(), 1u);
    const TAuditLogRequest& request = Calls.AuditLogs.front();
    EXPECT_EQ(request.Bound, c.Bound);
    EXPECT_EQ(request.ObjectType, c.Type);
    EXPECT_EQ(request.ObjectId, c.Id);
    EXPECT_EQ(request.ExternalId, c.ExternalId);
    EXPECT_EQ(Calls.AuditLogOwners.back(), &Form) << "the main window owns the log";
  }
}

TEST_F(ModuleCommandsBinding, CommandsOfLaterWindowsKeepTheirHint) {
  Bind();
  for (const char* name :
       {"ActionContractManagement", "ActionWebBrowserContractManagement", "ActionWebBrowserContractSearch",
        "ActionSupplierPerformanceManagement", "ActionEditActivityResponse", "ActionDecisionAnalysis", "ActionSkellanManagement",
        "ActionQuestionnaireProperties", "ActionEditQuestionnaire", "ActionReviewProfile", "ActionEditCompanyProfile"}) {
    SCOPED_TRACE(name);
    TAction* action = A(name);
    EXPECT_TRUE(IsUnavailableCommand(action));
    // Searches for the sentence instead of comparing the whole message, because the command's
    // caption can stand in front of it.
    EXPECT_NE(MessageOf([&] { action->OnExecute(action); }).find("this command is not available in this version."),
              std::string::npos);
  }
  for (const char* name : {"ActionSubdomainOptions", "ActionReportManager", "ActionAuditLogSearch",
                           "ActionViewAuditLog", "ActionAwardManagement", "ActionGetEventAwardDocument",
                           "ActionResetPassword", "ActionWorkflowManagement", "ActionEventTriggers"})
    EXPECT_FALSE(IsUnavailableCommand(A(name))) << name;
}

TEST_F(ModuleCommandsBinding, WithoutTheirModulesTheCommandsStayUnavailable) {
  // Sets up the menus and host by hand, since Bind would install the fakes. The host has no tree,
  // owner or callbacks, so the commands must report themselves unavailable without using them.
  GDebugXml = true;
  Menus = BuildMainWindowMenus(FindMainWindowMenuTargets(&Form), List, &Form);
  TModuleCommandHost host;
  host.ActionList = &List;
  host.WebBrowserActionList = &WebList;
  host.Menus = &Menus;
  BindModuleCommands(host);
  for (const char* name : {"ActionSubdomainOptions", "ActionReportManager", "ActionAuditLogSearch",
                           "ActionViewAuditLog", "ActionAwardManagement", "ActionGetEventAwardDocument",
                           "ActionWorkflowManagement", "ActionEventTriggers"})
    EXPECT_TRUE(IsUnavailableCommand(A(name))) << name;
  EXPECT_EQ(MessageOf([&] { Menus.FindItem("MenuItemObjectTest")->Click(); }),
            "Object Oriented Test: this command is not available in this version.");
}

TEST_F(ModuleCommandsBinding, DeveloperItemsOnlyUnderTheSwitchAndTheTestRunnerStaysOff) {
  for (bool debugXml : {false, true}) {
    SCOPED_TRACE(debugXml);
    Bind(debugXml);
    for (const char* name : {"MainMenuItemShowNodeXML", "MainMenuItemClearXSLCache", "MainMenuItemSendFile",
                             "MenuItemObjectTest", "MenuItemDunit"})
      EXPECT_EQ(Menus.FindItem(name)->isVisible(), debugXml) << name;
    // These two stay hidden even with the switch on. Other tests still click them, so Click does
    // not depend on an item being visible.
    for (const char* name : {"MenuItemImportItemsAndBids", "MenuItemTestExcelBids"})
      EXPECT_FALSE(Menus.FindItem(name)->isVisible()) << name;
    TMenuItem* dunit = Menus.FindItem("MenuItemDunit");
    EXPECT_FALSE(dunit->Enabled());
    EXPECT_EQ(dunit->toolTip().toStdString(), SHintUnitTestsRunOutside);
    EXPECT_NO_THROW(dunit->Click());
  }
}

TEST_F(ModuleCommandsBinding, ShowNodeXmlShowsTheSelectedNodeOneElementPerLine) {
  Bind();
  Project.Data().SetXmlNode(LoadXML("<qn:event " + Qn + " internaleventid=\"101\"><qn:lots><qn:lot lotid=\"1\"/>"
                                    "</qn:lots></qn:event>"));
  Selected = &Project;
  // The lot lies two levels below the event, hence two tabs in front of it.
  Prompt.ExpectMessage("\t\t<qn:lot lotid=\"1\"/>");
  Menus.FindItem("MainMenuItemShowNodeXML")->Click();
  // Nothing selected: nothing shown.
  Selected = nullptr;
  Menus.FindItem("MainMenuItemShowNodeXML")->Click();
  EXPECT_TRUE(Prompt.Done());
}

TEST_F(ModuleCommandsBinding, SendFileShowsTheServicesAnswer) {
  permission_test::TSignedInWorld world;
  Bind();
  const std::string path = std::filesystem::temp_directory_path() / ("devsend-" + std::to_string(getpid()) + ".xml");
  // The stream is a temporary, closed at the end of this statement, so the text is in the file
  // before the command reads it.
  std::ofstream(path) << "<qn:echo " << Qn << " note=\"from the developer\"/>";
  Prompt.ExpectFileName(path);
  Prompt.ExpectMessage("note=\"from the developer\"");
  Menus.FindItem("MainMenuItemSendFile")->Click();
  Prompt.ExpectFileNameCancel();
  Menus.FindItem("MainMenuItemSendFile")->Click();
  // The log is not cleared between the clicks, so one request in total means that only the first
  // click sent the file.
  EXPECT_EQ(world.RequestsOf("update").size(), 1u) << "a cancelled dialog sends nothing";
  EXPECT_TRUE(Prompt.Done());
  std::filesystem::remove(path);
}

// A reset names its connection by the action's tag: negative for the selection's connection,
// else the tree node at that absolute index; an index past the tree does nothing.
TEST_F(ModuleCommandsBinding, ResetPasswordTags) {
  permission_test::TSignedInWorld world;
  const std::string savedXsl = GXslRootFolder;
  GXslRootFolder = SourceDir() + "/xslroot/en/";
  // The two connections differ in name and subdomain only, so the subdomain in a request tells
  // which one was reset.
  const TXMLNode settings = LoadXML("<qn:settings " + Qn + "><qn:connections><qn:connection name=\"One\" server=\"" +
                                    world.Service->Host() +
                                    "\" username=\"tester\" subdomain=\"first\" password=\"" + EncryptString("secret") +
                                    "\" transport=\"XMLHTTP\" encryption=\"Native\"/>"
                                    "<qn:connection name=\"Two\" server=\"" +
                                    world.Service->Host() +
                                    "\" username=\"tester\" subdomain=\"second\" password=\"" + EncryptString("secret") +
                                    "\" transport=\"XMLHTTP\" encryption=\"Native\"/>"
                                    "</qn:connections></qn:settings>");
  // Must come before the qn:connections path below, which needs the prefix to be known to the
  // document.
  SetDocumentSelectionNamespaces(settings.OwnerDocument(), Qn);
  TreeHost.Connections = settings.SelectSingleNode("qn:connections");
  Tree.InitializeTree();
  Bind();
  TAction* reset = A("ActionResetPassword");
  // Index 0 is the root, 1 the first connection, 2 the second, and 3 is past the end. Tag 1
  // therefore resets "first" although the second connection is selected, while -1 follows the
  // selection and sends nothing when there is none.
  struct TCase {
    int Tag;
    TNavigationNode* Selected;
    const char* Subdomain;  // of the connection reset; empty: nothing sent
  } cases[] = {
      {-1, Tree.Root()->Child(1), "second"},
      {1, Tree.Root()->Child(1), "first"},
      {2, nullptr, "second"},
      {3, Tree.Root()->Child(0), ""},
      {-1, nullptr, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Tag);
    world.Service->ClearRequests();
    Selected = c.Selected;
    reset->SetTag(c.Tag);
    // Expected in every case, also where nothing is sent: the question comes before the connection
    // is looked up, and Done at the end would be false if one had not been asked.
    Prompt.ExpectMessageDlg("Are you sure you want to reset your password?", mrYes);
    Run("ActionResetPassword");
    const std::vector<std::string> sent = world.RequestsOf("resetpassword");
    if (!*c.Subdomain) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(LoadXML(sent[0]).GetAttribute("subdomain"), c.Subdomain);
  }
  // No: nothing is sent.
  world.Service->ClearRequests();
  // Tag 1 did send a request in the loop above, so here only the answer No can be what holds it
  // back.
  reset->SetTag(1);
  Prompt.ExpectMessageDlg("Are you sure you want to reset your password?", mrNo);
  Run("ActionResetPassword");
  EXPECT_TRUE(world.RequestsOf("resetpassword").empty());
  EXPECT_TRUE(Prompt.Done());
  GXslRootFolder = savedXsl;
}

}  // namespace
