/*
 * Starts the program once for the whole test process, over a temporary folder, and gives the road
 * tests the steps they share. A global environment and a listener register themselves during
 * static initialization, so the tests need no call for either: the first brings the program up and
 * down, the second clears the session before each test. A test saves its connection before it
 * opens the window, then walks the navigation tree, expanding a node before looking at its
 * children. Closing the window ends the session, and the started program stays for the next test.
 */
#include "tests/app/RoadTestSupport.h"
#include "tests/TestPaths.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <QCoreApplication>
#include <QEvent>

#include "app/UnitTarvixBrowserStartup.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelConnections.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/com/ComABI.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "tests/client/shell/NavigationTestSupport.h"
#include "tools/localservice/LocalService.h"

namespace road_test {
namespace {

namespace fs = std::filesystem;

std::string GFolder;
TTarvixBrowserStartup GStartup;

class ProgramEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, hence the writable string. GFolder is set only
    // once the folder exists, so after a failure it stays empty and there is nothing to remove.
    std::string pattern = (fs::temp_directory_path() / "test_roads.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    GFolder = pattern;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
      const std::string path = GFolder + "/" + name;
      fs::create_directories(path);
      // Must come before the program starts, so that the folders it takes from these variables lie
      // in the temporary one; the 1 overwrites values the user's environment already has.
      setenv(name, path.c_str(), 1);
    }
    // The installation registers the extension library for the user; so does this one.
    void* xformix = dlopen(BuiltPath("Xformix"), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(xformix, nullptr) << dlerror();
    // The handle is never closed, so the library stays loaded for as long as the process runs.
    ASSERT_EQ(reinterpret_cast<QDllRegisterServer>(dlsym(xformix, QCOM_DLLREGISTERSERVER))(), QCOM_S_OK);
    const char* argv[] = {"TarvixBrowser", nullptr};
    ASSERT_TRUE(GStartup.Start(1, argv, std::string(BuiltPath("programs")) + "/"));
  }
  void TearDown() override {
    // The program finishes first, while the folder it works in still exists.
    GStartup.Finish();
    fs::remove_all(GFolder);
  }
};

// The variable exists only to make the registration run before main; the test framework owns the
// environment and deletes it.
const auto* const Environment = ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);

// Each road starts as the program does: nobody signed in, no rights cached from another
// stand-in (the one program runs every road of this test program).
class FreshSession : public ::testing::EmptyTestEventListener {
  // Runs before the fixture is set up, so a connection or sign-in made there is kept. The null
  // checks cover globals that have not been created. The permissions are taken down and built
  // again, while their cache is only emptied.
  void OnTestStart(const ::testing::TestInfo&) override {
    if (GQuarnelServer) GQuarnelServer->SetUserId("");
    if (GQuarnelPermissions) {
      FinalizeQuarnelPermissions();
      InitializeQuarnelPermissions();
    }
    if (GQVPermissionsCache) GQVPermissionsCache->Clear();
  }
};

const bool Listening = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSession);
  // The value means nothing; a static needs an initializer, and that is what gets the listener
  // appended before the tests run.
  return true;
}();

}  // namespace

const std::string& Folder() { return GFolder; }
TTarvixBrowserStartup& Startup() { return GStartup; }

// Writes the whole settings file anew, so a second call replaces the first connection instead of
// adding one. Host and name go into the XML as they are and must hold no character that needs
// escaping there. Call it before opening the window.
std::string SaveDemoConnection(const std::string& host, const std::string& name, const std::string& encryption) {
  const std::string connection = "<qn:connection xmlns:qn=\"quarnel-node-2.2\" name=\"" + name + "\" server=\"" +
                                 host + "\" username=\"demo\" transport=\"XMLHTTP\" encryption=\"" + encryption +
                                 "\" password=\"" +
                                 EncryptString("demo") + "\" savepassword=\"1\" cansavepasswords=\"1\"/>";
  GConnectionsFile = GetConnectionsFilePath();
  ForcePrivateDirectories(ExtractFilePath(GConnectionsFile));
  SaveDataFile("<qn:settings xmlns:qn=\"quarnel-node-2.2\"><qn:connections>" + connection +
                   "</qn:connections><qn:options /></qn:settings>",
               GConnectionsFile);
  // Drops the settings held in memory, so that those of an earlier test do not stand in for the
  // file just written.
  GSettingsDocument.Clear();
  return connection;
}

void TRoad::SetUp() {
  Prompt.OnUnexpected = [](const std::string& problem) { ADD_FAILURE() << problem; };
}

void TRoad::TearDown() {
  // The window closes before the prompts are counted, so a prompt that comes only on closing still
  // meets its expectation.
  Close();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " expected prompt(s) never came";
  GSettingsDocument.Clear();
}

TFormTarvixBrowser& TRoad::OpenWindow() {
  Window = Startup().CreateMainWindow();
  Window->InitializeView();
  return *Window;
}

std::string NavigationConnectionAnswer(const std::string& connectionXml) {
  TXMLNode answer = LoadXML(ReadAnswerFixture("navigation-connection.xml"));
  // The fixture wins where both have an attribute: a name in the fixture stays, while a username
  // it lacks is taken from the connection.
  for (const TXMLNode& attribute : LoadConnectionXml(connectionXml).Attributes())
    if (!answer.HasAttribute(attribute.NodeName())) answer.SetAttribute(attribute.NodeName(), attribute.NodeValue());
  return answer.Xml();
}

// Throws where it cannot go on, because a function returning a reference cannot use ASSERT; the
// test framework reports the exception as a failure of the test.
TNavigationNode& TRoad::OpenCurrentProject(const std::string& projectId) {
  OpenWindow();
  // Accepts a null parent and then returns null, so two lookups can be nested without a check
  // between them.
  const auto childOfKind = [](TNavigationNode* parent, int kind) -> TNavigationNode* {
    for (int i = 0; parent && i < parent->Count(); ++i)
      if (parent->Child(i)->Kind() == kind) return parent->Child(i);
    return nullptr;
  };
  // Under the connection, or in its Projects folder where the service's answer makes one.
  TNavigationNode* connection = Window->FrameQuarnelTreeView->Root()->Child(0);
  TNavigationNode* current = childOfKind(connection, nkCurrentEvents);
  if (!current) current = childOfKind(childOfKind(connection, nkProjects), nkCurrentEvents);
  if (!current) throw std::runtime_error("no Current Projects");
  Window->FrameQuarnelTreeView->ExpandNode(current);
  // The projects are looked through only after the expansion above, which fills in the node's
  // children.
  for (int i = 0; i < current->Count(); ++i)
    if (projectId.empty() || current->Child(i)->Element().GetAttribute("internaleventid") == projectId)
      return PickProject(*current->Child(i));
  throw std::runtime_error("project " + projectId + " is not listed under Current Projects");
}

TNavigationNode* TRoad::FindSurvey(TNavigationNode& project, const std::string& surveyId) {
  TNavigationNode* survey = nullptr;
  // A std::function, so that the lambda can call itself by name. Depth counts the group levels
  // still to be opened: from 2 at the project, a package's children are searched at 1 and those of
  // a surveys folder inside it at 0, where nothing more is expanded. The first match ends the
  // loops at every level.
  const std::function<void(TNavigationNode*, int)> find = [&](TNavigationNode* node, int depth) {
    for (int i = 0; node && !survey && i < node->Count(); ++i) {
      TNavigationNode* child = node->Child(i);
      if (child->Kind() == nkQuestionnaire &&
          (surveyId.empty() || child->Element().GetAttribute("eventquestionnaireid") == surveyId))
        survey = child;
      if (depth > 0 && (child->Kind() == nkQuestionnaires || child->Kind() == nkEventPackage)) {
        Window->FrameQuarnelTreeView->ExpandNode(child);
        find(child, depth - 1);
      }
    }
  };
  find(&project, 2);
  return survey;
}

// A missing survey gives false, but a project that is not listed still throws.
bool TRoad::ShowSurveyPage(const std::string& projectId, const std::string& surveyId) {
  TNavigationNode* survey = FindSurvey(OpenCurrentProject(projectId), surveyId);
  if (!survey) return false;
  Window->FrameQuarnelTreeView->SelectNode(survey);
  return Window->CentralBrowser().WaitForDocument(20000);
}

// Call this before the export command, as the prompts come while it runs. Answering No to the last
// one keeps the test from launching another program.
void TRoad::ExpectSurveyArchive(const std::string& archive) {
  Prompt.ExpectFileName(archive);
  Prompt.ExpectMessageDlg(
      "A zip file has been created containing the survey and all attachments from the selected respondents and "
      "questions. The contents of this zip file must be unzipped or extracted into the same folder or directory for "
      "the attachment links within the survey to work properly.",
      mrOk);
  Prompt.ExpectMessageDlg("Would you like to launch this zip file now?", mrNo);
}

// Both paths stand in single quotes for the shell, so neither may contain one. A failed unpacking
// is recorded, and the folder is returned all the same.
std::string TRoad::UnpackArchive(const std::string& archive, const std::string& folder) {
  EXPECT_EQ(std::system(("/usr/bin/python3 -m zipfile -e '" + archive + "' '" + folder + "'").c_str()), 0);
  return folder;
}

std::unique_ptr<TLocalService> TSuiteServiceRoad::Service;

void TSuiteServiceRoad::SetUpTestSuite() { Service = StartTestService(false); }

void TSuiteServiceRoad::TearDownTestSuite() { Service.reset(); }

void TSuiteServiceRoad::SetUp() {
  TRoad::SetUp();
  // Repeated for each test although the service is shared. The connection is saved first, because
  // the answer is built from the XML that saving returns.
  Service->SetAnswer("connection", NavigationConnectionAnswer(SaveDemoConnection(Service->Host(), "Local")));
}

TNavigationNode& TRoad::PickProject(TNavigationNode& project) {
  // Expanding fetches the project, so it comes before the selection; the command states are then
  // worked out for the project selected.
  Window->FrameQuarnelTreeView->ExpandNode(&project);
  Window->FrameQuarnelTreeView->SelectNode(&project);
  Window->UpdateCommandStates();
  return project;
}

void TRoad::Close() {
  // Lets a test close the window itself and TearDown call this again without effect.
  if (!Window) return;
  // Hooks set by a test may refer to its local variables, so they are dropped before the window is
  // destroyed.
  Window->Hooks = {};
  Window.reset();
  // Objects given to deleteLater wait for an event loop that may not come round again; sending
  // these events deletes them now, before the next session.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TAction& TRoad::Command(const char* name) {
  TAction* action = Window->ActionList->FindAction(name, true);
  EXPECT_NE(action, nullptr) << name;
  return *action;
}

}  // namespace road_test
