// The program's start-up pieces against the installation data of the build: the registration
// switches, the splash window and the main window with its saved connections and layout.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/shell/ui/UnitFormSplashScreen.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "platform/os/Versions.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/app/AppTestSupport.h"
#include "tests/TestPaths.h"

namespace {

// Drives the program's start-up code in two ways: the built executable is run as a child process
// for its registration switches, while the splash and main window are created inside the test
// process. A global environment starts the shared program state once, before the first test, and
// ends it after the last. The tests therefore share process-wide variables such as the connections
// file, the web root and the server's encryption kind. A test that changes one for its own case
// has to put it back or set everything it depends on. Dialogs are answered by a scripted prompt,
// so no test waits for a person.
const std::string ProgramFolder = std::string(BuiltPath("programs")) + "/";

// One hub for the whole program, over a throwaway user folder.
class AppEnvironment : public ::testing::Environment {
public:
  // The variables are set before Globals.Initialise, so whatever reads them from then on, child
  // processes included, lands in the throwaway folder.
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/test_app.XXXXXX";
    Folder = mkdtemp(pattern);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
      const std::string path = Folder + "/" + name;
      std::filesystem::create_directories(path);
      // The 1 replaces a value the user's session already set; setenv copies the text, so path may
      // go out of scope.
      setenv(name, path.c_str(), 1);
    }
    TQuarnelStartupOptions options;
    options.ApplicationFolder = ProgramFolder;
    const char* argv[] = {"test_app", nullptr};
    Globals.Initialise(1, argv, std::move(options));
  }
  // The globals end first, while their folder still exists.
  void TearDown() override {
    Globals.Finalise();
    std::filesystem::remove_all(Folder);
  }
  // Static so that a test can build paths in the folder without reaching the environment object.
  static inline std::string Folder;
  TQuarnelBrowserGlobals Globals;
};

// The initialiser registers the environment while the program loads; SetUp runs only when the
// tests start. GoogleTest owns the object and deletes it.
const auto* const Environment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

using app_test::WaitFor;

TEST(StartupTest, RegistrationSwitchesEndTheProgramBeforeAnyWindow) {
  // Without a display the program could not create its application object, so a zero exit
  // shows it ended before that.
  for (const char* option : {"/regserver", "-UnRegServer", "/REGSERVER"}) {
    // The single quotes keep a build path with spaces in one piece.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb '" + ProgramFolder +
                                "TarvixBrowser' " + option + " >/dev/null 2>&1";
    // std::system gives a wait status, so 0 means that the program ended normally with exit code
    // 0.
    EXPECT_EQ(std::system(command.c_str()), 0) << option;
  }
}

TEST(SplashTest, ShortVersionIsCutBeforeTheSecondDot) {
  const struct {
    const char* Version;
    const char* Short;
  } cases[] = {{"9.0.12.345", "9.0"}, {"1.0.0.0", "1.0"}, {"10.2", ""}, {"7", ""}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(TFormSplashScreen::ShortVersion(c.Version), c.Short) << c.Version;
}

TEST(SplashTest, ShowsInitializingAfterOneSecondAndFreesItselfAfterThree) {
  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope(prompt);
  // The splash deletes itself, so a QPointer is needed: it turns null at that moment, and the
  // waits below test it before touching the label.
  QPointer<TFormSplashScreen> splash = new TFormSplashScreen();
  splash->AfterConstruction();
  // The message is evaluated only when the check fails, so front() is never called on an empty
  // list.
  EXPECT_TRUE(prompt.Calls.empty()) << prompt.Calls.front().Text;
  EXPECT_TRUE(splash->isVisible());
  EXPECT_EQ(splash->LabelVersion->text().toStdString(), "v" + TFormSplashScreen::ShortVersion(GetProgramVersion()));
  EXPECT_NE(splash->LabelCopyright->text().toStdString().find("\u00A9"), std::string::npos);
  EXPECT_FALSE(splash->LabelInitializing->isVisible());
  EXPECT_TRUE(WaitFor([&] { return splash && splash->LabelInitializing->isVisible(); }, 2500));
  EXPECT_TRUE(WaitFor([&] { return splash.isNull(); }, 5000));
}

// Both line endings are accepted, the names are case-sensitive, and when a name comes twice the
// last value wins.
TEST(MainWindowTest, BuildSuffixNeedsBranchAndRevision) {
  const struct {
    const char* Text;
    const char* Suffix;
  } cases[] = {
      {"Branch: main\r\nRevision: 1234\r\n", " [main - r1234] "},
      {"Branch: main\n", ""},
      {"Revision: 12\n", ""},
      {"Branch: old\nRevision: 1\nBranch: new\nRevision: 2", " [new - r2] "},
      {"branch: lower\nRevision: 3\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TFormTarvixBrowser::BuildSuffix(c.Text), c.Suffix) << c.Text;
}

// The inner rectangle's own edge still counts as border: x = 3 gives 10 but x = 4 gives 0, and x =
// 97 gives 11 but x = 96 gives 0. Point (3, 3) lies on both the left and top edges and gives 13,
// so corners must be tested before edges. Points outside the window count to the nearest edge, as
// (-5, 40) does.
TEST(MainWindowTest, FrameHitTestFollowsTheCornerThenEdgeOrder) {
  // A 100 x 80 window with a border of 3: the inner rectangle is (3, 3) to (97, 77).
  const struct {
    int X, Y, Code;
  } cases[] = {
      {0, 0, 13},  {3, 3, 13},   {2, 40, 10}, {3, 40, 10},  {4, 40, 0},   {97, 40, 11}, {96, 40, 0},
      {50, 3, 12}, {50, 77, 15}, {50, 76, 0}, {0, 79, 16},  {99, 0, 14},  {99, 79, 17}, {-5, 40, 10},
      {50, 200, 15},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TFormTarvixBrowser::FrameHitTest(c.X, c.Y, 100, 80, 3), c.Code) << c.X << "," << c.Y;
  // Maximised: no border, only points beyond the window are outside.
  EXPECT_EQ(TFormTarvixBrowser::FrameHitTest(1, 1, 100, 80, 0), 0);
}

// The saved file keeps what the user chose to keep and never the session's identity.
TEST(MainWindowTest, ShowsTheSavedLayoutAndSavesTheConnectionsWhenItCloses) {
  // Kept may save its password, Refused lacks cansavepasswords, and leftwidth is deliberately no
  // number.
  const std::string settings =
      "<qn:settings xmlns:qn=\"quarnel-node-2.2\"><qn:connections>"
      "<qn:connection name=\"Kept\" server=\"127.0.0.1:1\" username=\"demo\" password=\"P1\" "
      "savepassword=\"1\" cansavepasswords=\"1\" userid=\"7\" companyid=\"8\" usertype=\"2\" "
      "permissionusertypeid=\"1\" permissionroleid=\"3\" redirectedserver=\"r.example\" rootuserid=\"5\">"
      "<qn:currentevents /></qn:connection>"
      "<qn:connection name=\"Refused\" server=\"s.example\" password=\"P2\" savepassword=\"1\" />"
      "</qn:connections><qn:options sounds=\"1\" />"
      "<qn:formtarvixbrowser connectionsvisible=\"0\" leftwidth=\"abc\" /></qn:settings>";
  GConnectionsFile = GetConnectionsFilePath();
  ForcePrivateDirectories(ExtractFilePath(GConnectionsFile));
  SaveDataFile(settings, GConnectionsFile);
  // Emptied before the window is made, so that settings left in memory cannot stand in for the
  // file just written.
  GSettingsDocument.Clear();

  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope(prompt);
  auto window = CreateForm<TFormTarvixBrowser>();
  window->Show();
  QCoreApplication::processEvents();

  EXPECT_EQ(window->PageControl->PageCount(), 5);
  EXPECT_EQ(window->PageControl->ActivePage(), window->TabsheetSourcing);
  EXPECT_EQ(window->TabsheetLumivax->Caption(), "   Analytics   ");
  EXPECT_EQ(window->StatusPanels[0]->text().toStdString(), "Ready");
  EXPECT_TRUE(window->Maximized());
  EXPECT_FALSE(window->ButtonSystemMaximize->Visible());
  EXPECT_EQ(window->Caption().rfind("Bidvane Desktop ", 0), 0u);
  // The 2 counts the parentheses around the user name.
  EXPECT_EQ(window->Caption().substr(window->Caption().size() - GLocalUserName.size() - 2),
            "(" + GLocalUserName + ")");
  // The file hides this panel with connectionsvisible="0"; it says nothing of navigation, which
  // therefore shows and is saved as "1".
  EXPECT_FALSE(window->PanelTreeView->isVisible());
  EXPECT_TRUE(window->PanelNavigation->isVisible());

  window->Close();
  EXPECT_TRUE(window->Closing());
  EXPECT_TRUE(prompt.Calls.empty());

  // Read back from disk, so the checks cover what closing wrote and not what the window held.
  const TXMLNode saved = LoadDataFile(GConnectionsFile);
  ASSERT_TRUE(saved);
  const TXMLNode kept = saved.SelectSingleNode("qn:connections/qn:connection[@name='Kept']");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept.GetAttribute("password"), "P1");
  EXPECT_EQ(kept.GetAttribute("rootuserid"), "5");
  for (const char* name : {"userid", "companyid", "usertype", "permissionusertypeid", "permissionroleid",
                           "redirectedserver"})
    EXPECT_FALSE(kept.HasAttribute(name)) << name;
  EXPECT_FALSE(kept.HasChildNodes());
  const TXMLNode refused = saved.SelectSingleNode("qn:connections/qn:connection[@name='Refused']");
  ASSERT_TRUE(refused);
  // savepassword="1" alone is not enough to keep a password in the file.
  EXPECT_FALSE(refused.HasAttribute("password"));
  const TXMLNode layout = saved.SelectSingleNode("qn:formtarvixbrowser");
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout.GetAttribute("connectionsvisible"), "0");
  EXPECT_EQ(layout.GetAttribute("navigationvisible"), "1");
  // The default of 0 fails this check, so "abc" must have been replaced by a real width.
  EXPECT_GT(StrToIntDef(layout.GetAttribute("leftwidth"), 0), 0);
  // A section with no layout in it must survive the rewrite of the file.
  EXPECT_EQ(saved.SelectSingleNode("qn:options").GetAttribute("sounds"), "1");
}

}  // namespace

namespace {

TEST(MainWindowTest, StatusTextsFollowTheRequestsOfTheSession) {
  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope(prompt);
  auto window = CreateForm<TFormTarvixBrowser>();
  const auto status = [&](int panel) { return window->StatusPanels[panel]->text().toStdString(); };

  // 1024 bytes is the largest size still shown as receiving only; one byte more counts as sending
  // too.
  window->QuarnelServerTransmittingData(std::string(1024, 'x'));
  EXPECT_EQ(status(0), " Receiving. . .");
  window->QuarnelServerTransmittingData(std::string(1025, 'x'));
  EXPECT_EQ(status(0), " Sending and Receiving. . .");
  // Ready only once the outermost request has ended.
  RequestsInProgress = 1;
  window->QuarnelServerTransmittedData();
  EXPECT_EQ(status(0), " Sending and Receiving. . .");
  RequestsInProgress = 0;
  window->QuarnelServerTransmittedData();
  EXPECT_EQ(status(0), "Ready");

  // The server object is shared with the other tests, so its kind is put back at the end.
  const uint8_t saved = GQuarnelServer->EncryptionKind();
  GQuarnelServer->SetEncryptionKind(QuarnelEncryptionSSL);
  window->UpdateSecurityStatus();
  EXPECT_EQ(status(1), "128-bit SSL Encryption Security");
  GQuarnelServer->SetEncryptionKind(QuarnelEncryptionNative);
  window->UpdateSecurityStatus();
  EXPECT_EQ(status(1), "128-bit Native Encryption Security");
  GQuarnelServer->SetEncryptionKind(saved);
}

TEST(SplashTest, AMissingPictureIsShownAndTheSplashStaysHidden) {
  const std::string savedRoot = GWebRootFolder;
  // Nothing creates this folder, so the picture cannot be found there.
  GWebRootFolder = AppEnvironment::Folder + "/nowebroot/";
  TScriptedQuarnelPrompt prompt;
  prompt.ExpectMessageDlg("splash.gif", mrOk);
  TQuarnelPromptScope scope(prompt);
  // Owned here, unlike in the test above: with its timers never started, this splash would not
  // free itself.
  auto splash = std::make_unique<TFormSplashScreen>();
  // The failure inside AfterConstruction has to end as the one scripted message rather than leave
  // the test as an exception.
  SafeCall(splash.get(), [&splash] { splash->AfterConstruction(); });
  GWebRootFolder = savedRoot;
  EXPECT_TRUE(prompt.Done());
  EXPECT_FALSE(splash->isVisible());
  EXPECT_FALSE(splash->TimerClose->isActive());
  EXPECT_FALSE(splash->TimerInitializing->isActive());
}

}  // namespace
