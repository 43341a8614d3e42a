/*
 * Runs the program's start-up and shut-down hub over prepared program and user folders, then
 * checks the globals, files, user notices and service requests that result. Start builds an
 * argument vector and hands it to Hub.Initialise; the tests then read process-wide globals such as
 * GUserSettings and GXslRootFolder. Files that start-up itself reads must be in place before
 * Start. Because the globals outlive a test, TearDown finalises the hub and puts the language and
 * the notice handler back. A test that needs a second real start calls Hub.Finalise in between,
 * since entering a running hub again does nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "GLOBAL/UnitMSXMLCache.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVDataParser.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "platform/os/Folders.h"
#include "platform/rtl/SysUtils.h"
#include "tests/client/core/QuarnelServerTestSupport.h"
#include "tests/client/core/StartupGlobalsTestSupport.h"

using namespace startup_test;

namespace {

// The hub is a member, so a test that stops half-way through an ASSERT or an exception still gets
// its globals released by TearDown.
class StartupGlobalsTest : public TStartupWorld {
protected:
  void SetUp() override {
    TStartupWorld::SetUp();
    // Drops notices left in the process-wide queue by earlier tests; otherwise checks such as
    // notices.size() == 1 would count them too.
    TakePendingUserNotices();
    SavedLanguage = GCurrentLanguage;
  }
  void TearDown() override {
    // Finalises while the base class's folders and environment still exist, hence before
    // TStartupWorld::TearDown. After a test that has finalised the hub itself this reports no
    // further steps.
    Hub.Finalise();
    // The translation unit's finalisation clears the language; other tests of this program
    // expect the process's initial one.
    GCurrentLanguage = SavedLanguage;
    // Handlers installed by the tests capture local vectors by reference, and those are gone by
    // now. The handler must go before anything else posts a notice; the queue is then emptied for
    // the next test.
    SetUserNoticeHandler({});
    TakePendingUserNotices();
    TStartupWorld::TearDown();
  }

  // Starts the hub over a program folder with the given arguments after the program name.
  void Start(const std::string& programFolder, std::vector<std::string> arguments = {},
             TQuarnelStartupOptions options = {}) {
    // Element 0 stands for the program name, so the first real argument, the one the developer
    // switch looks at, has index 1.
    Arguments = {"TarvixBrowser"};
    Arguments.insert(Arguments.end(), arguments.begin(), arguments.end());
    // Argv holds pointers into the strings of Arguments. They are taken only once Arguments is
    // complete, because a later insert could move the strings. Both are members, so the pointers
    // stay valid after Start returns, until the next Start rebuilds them.
    Argv.clear();
    for (const std::string& a : Arguments) Argv.push_back(a.c_str());
    options.ApplicationFolder = programFolder;
    // A test's own OnStep wins over this one. Steps is then filled only if that callback does it,
    // as in the order test.
    if (!options.OnStep) options.OnStep = [this](const std::string& step) { Steps.push_back(step); };
    Hub.Initialise(static_cast<int>(Argv.size()), Argv.data(), std::move(options));
  }

  // A data file of the normal layout of the program folder, replaced.
  void PutNormalDataFile(const std::string& name, const std::string& xml) {
    // The flag true enciphers the text, which is the form the normal layout reads. Call this
    // before Start when start-up is to see the file.
    WriteRaw(NormalProgramFolder() + "data/" + name, EncodeDataFileText(xml, true));
  }
  // File name and encoding change together: connections.ini is enciphered, connections_debug.ini
  // is not. The folder has to be made here because start-up does not create the user's folder.
  void WriteUserSettings(const std::string& xml, bool debug = false) {
    std::filesystem::create_directories(UserFolder() + "data");
    WriteRaw(UserFolder() + (debug ? "data/connections_debug.ini" : "data/connections.ini"),
             EncodeDataFileText(xml, !debug));
  }
  // Gives the full paths of the copies that were set aside for a data file, matched by prefix
  // because the rest of the name after ".unreadable-" is not fixed. A missing data folder yields
  // an empty list; without the early return directory_iterator would throw.
  std::vector<std::string> AsideFiles(const std::string& name) const {
    std::vector<std::string> found;
    if (!std::filesystem::exists(UserFolder() + "data")) return found;
    for (const auto& entry : std::filesystem::directory_iterator(UserFolder() + "data"))
      if (entry.path().filename().string().rfind(name + ".unreadable-", 0) == 0) found.push_back(entry.path().string());
    return found;
  }

  TQuarnelBrowserGlobals Hub;
  std::string SavedLanguage;
  // Step names in the order the hub reported them. Tests clear it between phases so that a
  // comparison covers just the next phase.
  std::vector<std::string> Steps;
  std::vector<std::string> Arguments;
  std::vector<const char*> Argv;
};

// Compared as a whole with the reported steps, so adding, renaming or moving a start-up step means
// changing this list as well.
const std::vector<std::string> kStartupSteps = {
    "register data objects", "packet key", "provisional translation manager", "COM",
    "developer switch", "XML document cache", "global server session", "names", "folders",
    "translation manager", "definitions", "settings file path", "user settings", "language",
    "private cipher instances", "session id", "user types", "browser version", "floating-point lock"};
// Not the start-up list reversed: COM goes in the middle, and the translation manager, made early,
// is freed last.
const std::vector<std::string> kShutdownSteps = {
    "free user settings", "free global server session", "free XML document cache",
    "release definitions", "COM", "free floating-point lock", "clear globals",
    "free translation manager"};

// ---- Order -----------------------------------------------------------------------------------------

TEST_F(StartupGlobalsTest, StartUpAndShutDownRunInTheirOrderWithTheTranslationManagerFreedLast) {
  // Failed conditions are collected with the name of their step and compared with an empty list at
  // the end, so one run shows all of them together.
  std::vector<std::string> problems;
  TQuarnelStartupOptions options;
  options.OnStep = [&](const std::string& step) {
    Steps.push_back(step);
    const auto expect = [&](bool condition, const char* what) {
      if (!condition) problems.push_back(step + ": " + what);
    };
    // A step is reported before its work is done, so these conditions describe what the earlier
    // steps left behind. At "private cipher instances", for example, UsePrivateCipherInstances()
    // is still false, although it is true once start-up has finished.
    if (step == "global server session") expect(GMSXMLCache != nullptr, "the XML cache comes first");
    if (step == "names") {
      expect(GQuarnelServer != nullptr, "the session exists");
      expect(GSessionId.empty(), "no session id yet");
    }
    if (step == "translation manager") expect(!GApplicationDataFolder.empty(), "folders are known");
    if (step == "user settings") expect(GXslDefinitions && GLocaleDefinitions, "definitions are loaded");
    if (step == "private cipher instances") expect(!UsePrivateCipherInstances(), "shared until here");
    if (step == "free global server session") expect(!GUserSettings, "user settings freed first");
    if (step == "free XML document cache") expect(!GQuarnelServer, "the session is gone");
    if (step == "release definitions") expect(!GMSXMLCache, "the cache is gone");
    if (step == "free floating-point lock") expect(!GXslDefinitions, "definitions released");
    if (step == "free translation manager") {
      expect(TranslationManager() != nullptr, "the manager lives until the end");
      expect(!GFpuLock && GApplicationFolder.empty(), "everything else is gone");
    }
  };
  Start(NormalProgramFolder(), {}, options);
  EXPECT_EQ(Steps, kStartupSteps);

  Steps.clear();
  // Shut-down reports through the same callback, which writes to the local vector problems.
  // Finalising here, and not first in TearDown, keeps that vector alive while the callback runs.
  Hub.Finalise();
  EXPECT_EQ(Steps, kShutdownSteps);
  EXPECT_EQ(problems, std::vector<std::string>());
  EXPECT_EQ(TranslationManager(), nullptr);
  EXPECT_EQ(GQuarnelServer, nullptr);
  EXPECT_EQ(GMSXMLCache, nullptr);

  // TearDown depends on this: it finalises again after tests that have already done so.
  Steps.clear();
  Hub.Finalise();
  EXPECT_TRUE(Steps.empty()) << "finalisation runs once";
}

TEST_F(StartupGlobalsTest, ASecondEntryDoesNothing) {
  Start(NormalProgramFolder());
  TQuarnelServer* session = GQuarnelServer.get();
  Steps.clear();
  // The argument would turn the developer switch on if it were read, so GDebugXml staying false
  // shows that the second entry ignores its arguments as well as making no new session.
  Start(NormalProgramFolder(), {"/debugxml"});
  EXPECT_TRUE(Steps.empty());
  EXPECT_EQ(GQuarnelServer.get(), session);
  EXPECT_FALSE(GDebugXml);

  // The rule also holds across hub objects: while the first hub is running, another one stays
  // uninitialised and the first one's session pointer does not change.
  TQuarnelBrowserGlobals other;
  other.Initialise(0, nullptr, {});
  EXPECT_FALSE(other.Initialised()) << "one hub at a time";
  EXPECT_EQ(GQuarnelServer.get(), session);
}

TEST_F(StartupGlobalsTest, TheGlobalSessionCarriesTheEmptySessionIdOfItsCreation) {
  Start(NormalProgramFolder());
  // The form of a random UUID in upper case: the fixed 4 is the version digit, and 8, 9, A or B
  // opens the fourth group as the variant digit.
  EXPECT_TRUE(std::regex_match(GSessionId, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
      << GSessionId;
  ASSERT_TRUE(GQuarnelServer);
  // The session is created several steps before the session id, so its XML carries the attribute
  // with an empty value. Checking HasAttribute first tells an empty attribute from a missing one.
  EXPECT_TRUE(GQuarnelServer->SessionXml().HasAttribute("sessionid"));
  EXPECT_EQ(GQuarnelServer->SessionXml().GetAttribute("sessionid"), "");
  // Sessions made later get the process's id.
  TQuarnelServer later(GSessionId);
  EXPECT_EQ(later.SessionXml().GetAttribute("sessionid"), GSessionId);
}

TEST_F(StartupGlobalsTest, DataObjectClassesAreRegisteredCoreFirstThenModulesInTheirOrder) {
  std::vector<std::string> calls;
  TQuarnelStartupOptions options;
  // The modules' registrations run in the order of this list and before the "packet key" step is
  // reported, so that report marks the end of registration in calls.
  options.DataObjectRegistrations = {[&] { calls.push_back("projects"); }, [&] { calls.push_back("live"); }};
  options.OnStep = [&](const std::string& step) {
    if (step == "packet key") calls.push_back("after registration");
  };
  Start(NormalProgramFolder(), {}, options);
  EXPECT_EQ(calls, (std::vector<std::string>{"projects", "live", "after registration"}));
  EXPECT_GE(QVDataObjectRegistry().IndexOf("qn:exceptions"), 0) << "the core's classes are registered";
}

// ---- What start-up sets ------------------------------------------------------------------------------

TEST_F(StartupGlobalsTest, TheNormalLayoutReadsEverythingEncipheredFromTheProgramFolder) {
  const std::string program = NormalProgramFolder();
  Start(program);
  EXPECT_FALSE(GDebugXml);
  EXPECT_EQ(GApplicationFolder, program);
  // The common folder is joined on as text and ".." stays in the string. That is why the
  // developer-switch test normalises its folders before comparing them.
  EXPECT_EQ(GCommonFolder, program + "../Common/");
  EXPECT_EQ(GDataFolder, program + "data/");
  EXPECT_EQ(GWebRootFolder, program + "webroot/");
  EXPECT_EQ(GXslRootFolder, program + "xslroot/en/");
  EXPECT_EQ(GApplicationDataFolder, UserFolder());
  EXPECT_EQ(GConnectionsFile, UserFolder() + "data/connections.ini");
  EXPECT_FALSE(std::filesystem::exists(UserFolder())) << "the user's folder is not created at start-up";

  EXPECT_EQ(GXslDefinitions.NamespaceURI(), "quarnel-2.2-xsl");
  EXPECT_TRUE(NodeExists(GXslDefinitions, "qnxsl:theme[@name=\"default\"]"));
  EXPECT_TRUE(NodeExists(GLocaleDefinitions, "qn:currencies/qn:currency[@currencycode=\"EUR\"]"));
  EXPECT_TRUE(NodeExists(GLanguageDefinitions, "qnini:language[@id=\"en\"]"));
  ASSERT_NE(TranslationManager(), nullptr);
  EXPECT_TRUE(TranslationManager()->EncipheredFiles());
  EXPECT_EQ(TranslationManager()->ProgramFolder(), program);
  EXPECT_EQ(GCurrentLanguage, "en");
  // No settings file exists in this test, so the language and the sound level below are defaults.
  // The empty notice queue at the end shows that a missing settings file is not reported to the
  // user.
  ASSERT_TRUE(GUserSettings);
  EXPECT_EQ(GUserSettings->DefaultLanguage(), "en");
  EXPECT_EQ(GUserSettings->Sounds(), 0);

  EXPECT_EQ(GThemeName, "default");
  EXPECT_EQ(GQVDataObjectXMLNamespaces, QuarnelDataNamespaceDeclarations);
  EXPECT_NE(GQVDataObjectXMLNamespaces.find("xmlns:zv=\"" + std::string(QuarnelMergeFieldNamespaceURI) + "\""),
            std::string::npos);
  EXPECT_EQ(GUserType, 4);
  EXPECT_EQ(GPermissionUserType, 1);
  EXPECT_FALSE(GAdministratorView);
  EXPECT_EQ(RequestsInProgress.load(), 0);
  EXPECT_TRUE(UsePrivateCipherInstances());
  EXPECT_GT(GBrowserVersion, 0);
  EXPECT_TRUE(GFpuLock);
  EXPECT_EQ(GFpuMaskCount, 0);
  EXPECT_TRUE(GVersion.empty()) << "the main window sets the version";
  EXPECT_TRUE(TakePendingUserNotices().empty());
}

// Arguments leaves out the program name, which Start adds. Debug is the expected state of the
// switch and also selects which program folder the test starts from.
struct TSwitchCase {
  std::vector<std::string> Arguments;
  bool Debug;
};

class DeveloperSwitchTest : public StartupGlobalsTest, public ::testing::WithParamInterface<TSwitchCase> {};

TEST_P(DeveloperSwitchTest, OnlyTheFirstArgumentInAnyCaseTurnsItOn) {
  const TSwitchCase& c = GetParam();
  // The folder must suit the expected layout: with the switch on, data is read from ../Common/,
  // which the normal program folder does not have, and the start would throw.
  const std::string program = c.Debug ? DevelopmentProgramFolder() : NormalProgramFolder();
  Start(program, c.Arguments);
  EXPECT_EQ(GDebugXml, c.Debug);
  EXPECT_EQ(TranslationManager()->EncipheredFiles(), !c.Debug);
  // With the switch on, the program folder plus "../Common/" resolves to Root + "dev/Common/", so
  // the data folder becomes dev/Common/data/. With it off, the three folders lie directly under
  // the program folder.
  const std::string root = c.Debug ? Root + "dev/Common/" : program;
  EXPECT_EQ(NormalizePath(GDataFolder), root + "data/");
  EXPECT_EQ(NormalizePath(GWebRootFolder), root + "webroot/");
  EXPECT_EQ(NormalizePath(GXslRootFolder), root + "xslroot/en/");
  EXPECT_EQ(GConnectionsFile, UserFolder() + (c.Debug ? "data/connections_debug.ini" : "data/connections.ini"));
  // users.ini and the language list come from the program's own folder in both layouts.
  EXPECT_EQ(GlobalSettingsFilePath(), program + "data/users.ini");
  EXPECT_TRUE(GLanguageDefinitions);
  EXPECT_TRUE(GXslDefinitions);
}

// The first argument must match as a whole, letter case aside. "/DebugXML" counts and later
// arguments do no harm, but "x" in front, "-" for "/" or a trailing "2" leaves the switch off.
INSTANTIATE_TEST_SUITE_P(Arguments, DeveloperSwitchTest,
                         ::testing::Values(TSwitchCase{{}, false}, TSwitchCase{{"/debugxml"}, true},
                                           TSwitchCase{{"/DebugXML"}, true},
                                           TSwitchCase{{"/debugxml", "x"}, true},
                                           TSwitchCase{{"x", "/debugxml"}, false},
                                           TSwitchCase{{"-debugxml"}, false},
                                           TSwitchCase{{"/debugxml2"}, false}));

TEST_F(StartupGlobalsTest, UnderTheSwitchTheEncipheredFilesOfTheNormalLayoutCannotBeRead) {
  EXPECT_THROW(Start(NormalProgramFolder(), {"/debugxml"}), EQuarnelInstallationError)
      << "the normal program folder has no ../Common/";
}

// ---- Broken installations --------------------------------------------------------------------

struct TBrokenCase {
  const char* File;
  bool Delete;  // else garbled
  // Compared in full, including the two spaces between the sentences.
  const char* Message;
};

class BrokenInstallationTest : public StartupGlobalsTest, public ::testing::WithParamInterface<TBrokenCase> {};

TEST_P(BrokenInstallationTest, StopsTheStartWithTheReinstallMessageAndFreesWhatWasMade) {
  const TBrokenCase& c = GetParam();
  const std::string path = NormalProgramFolder() + "data/" + c.File;
  // The garbled variant is properly enciphered but holds an element that is not closed, so it
  // deciphers and then fails as XML. Both kinds of damage must give the same message.
  if (c.Delete)
    std::filesystem::remove(path);
  else
    WriteRaw(path, EncodeDataFileText("<qnxsl:open xmlns:qnxsl=\"quarnel-2.2-xsl\">", true));
  // Caught by hand, since the message is checked as well as the type. FAIL leaves the test at
  // once, and TearDown then finalises the hub that did start.
  try {
    Start(NormalProgramFolder());
    FAIL() << "the start went on";
  } catch (const EQuarnelInstallationError& e) {
    EXPECT_EQ(e.Message(), c.Message);
  }
  // The definitions load after the cache and the global session are made, so a start that throws
  // there leaves both behind. Finalise must also work on such a half-started hub.
  Hub.Finalise();
  EXPECT_EQ(GQuarnelServer, nullptr);
  EXPECT_EQ(TranslationManager(), nullptr);
  EXPECT_EQ(GMSXMLCache, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenInstallationTest,
    ::testing::Values(
        TBrokenCase{"xsl.ini", true, "Cannot load stylesheet definitions.  Please re-install the application."},
        TBrokenCase{"xsl.ini", false, "Cannot load stylesheet definitions.  Please re-install the application."},
        TBrokenCase{"locale.ini", true, "Cannot load locale definitions.  Please re-install the application."},
        TBrokenCase{"locale.ini", false, "Cannot load locale definitions.  Please re-install the application."},
        TBrokenCase{"languages.ini", true, "Cannot load language definitions.  Please re-install the application."},
        TBrokenCase{"languages.ini", false, "Cannot load language definitions.  Please re-install the application."}));

TEST_F(StartupGlobalsTest, WithoutAPacketKeyTheNormalLayoutCannotStart) {
  const std::string program = NormalProgramFolder();
  // Without the key the enciphered definitions cannot be read, so a missing key surfaces as an
  // installation error.
  ClearPacketKey();
  EXPECT_THROW(Start(program), EQuarnelInstallationError);
  Hub.Finalise();
  // The program folder's key file is the key setting.
  WriteRaw(program + "data/packet.key", std::string(TestPacketKey) + "\n");
  // Clears the key once more so that the second start can only get it from data/packet.key. The
  // file ends in a line break, which must not become part of the key.
  ClearPacketKey();
  EXPECT_NO_THROW(Start(program));
}

TEST_F(StartupGlobalsTest, GetXslFormDefinitionFindsTheFormOrAsksForAReinstall) {
  // The replaced file defines a single form, so "navigation" is found and "pulse" stands for a
  // form the installed file lacks.
  PutNormalDataFile("xsl.ini",
                    "<qnxsl:definitions xmlns:qnxsl=\"quarnel-2.2-xsl\"><qnxsl:forms>"
                    "<qnxsl:form name=\"navigation\" href=\"nav.xsl\"/></qnxsl:forms></qnxsl:definitions>");
  Start(NormalProgramFolder());
  EXPECT_EQ(GetAttribute(GetXslFormDefinition("navigation"), "href"), "nav.xsl");
  try {
    GetXslFormDefinition("pulse");
    FAIL();
  } catch (const EQuarnelInstallationError& e) {
    EXPECT_EQ(e.Message(), "The data in the XSL file does not exist. Please re-install the application.");
  }
}

// ---- The user's settings and language -------------------------------------------------------------

TEST_F(StartupGlobalsTest, TheUserSettingsGiveSoundsAndAKnownLanguage) {
  PutNormalDataFile("languages.ini",
                    "<qnini:languages xmlns:qnini=\"quarnel-globalini\"><qnini:language id=\"en\" windowsid=\"9\"/>"
                    "<qnini:language id=\"de\" windowsid=\"7\"/></qnini:languages>");
  struct TCase {
    const char* Options;
    const char* Locale;
    int Sounds;
    const char* Language;
  };
  // An unknown choice falls back to "en" without asking the locale: "xx" under de_DE gives "en".
  // The value "7" matches the windowsid of German and gives "de". With no choice the locale
  // decides, so de_DE gives "de", while fr_FR, not in the list, gives "en". Sounds that are not a
  // number read as 0.
  const TCase cases[] = {
      {"sounds=\"3\" defaultlanguage=\"de\"", "en_US.UTF-8", 3, "de"},
      {"sounds=\"x\" defaultlanguage=\"xx\"", "de_DE.UTF-8", 0, "en"},
      {"defaultlanguage=\"7\"", "en_US.UTF-8", 0, "de"},
      {"", "de_DE.UTF-8", 0, "de"},
      {"", "fr_FR.UTF-8", 0, "en"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Options);
    // Set before Start, because the locale is consulted during start-up.
    Environment.Set("LC_ALL", c.Locale);
    WriteUserSettings(std::string("<qn:settings xmlns:qn=\"quarnel-node-2.2\"><qn:connections/><qn:options ") +
                      c.Options + "/></qn:settings>");
    Start(NormalProgramFolder());
    EXPECT_EQ(GUserSettings->Sounds(), c.Sounds);
    EXPECT_EQ(GUserSettings->DefaultLanguage(), c.Language);
    EXPECT_EQ(GCurrentLanguage, c.Language) << "start-up switches to the user's language";
    EXPECT_EQ(GXslRootFolder, NormalProgramFolder() + "xslroot/" + c.Language + "/");
    // Without this the next round's Start would be ignored and the checks would see the previous
    // case's globals.
    Hub.Finalise();
  }
}

TEST_F(StartupGlobalsTest, ALanguageSwitchMovesTheStyleSheetFolderAndStoresTheUsersChoice) {
  PutNormalDataFile("languages.ini",
                    "<qnini:languages xmlns:qnini=\"quarnel-globalini\"><qnini:language id=\"en\" windowsid=\"9\"/>"
                    "<qnini:language id=\"de\" windowsid=\"7\"/></qnini:languages>");
  WriteUserSettings("<qn:settings xmlns:qn=\"quarnel-node-2.2\"><qn:connections><qn:connection name=\"a\"/>"
                    "</qn:connections><qn:options sounds=\"2\"/></qn:settings>");
  int refreshes = 0;
  std::vector<std::string> shellSaw;
  TQuarnelStartupOptions options;
  options.ShellLanguageCallbacks.RefreshAllForms = [&] { ++refreshes; };
  options.ShellLanguageCallbacks.LanguageChanged = [&](const std::string& l) { shellSaw.push_back(l); };
  Start(NormalProgramFolder(), {}, options);
  EXPECT_EQ(refreshes, 1) << "the forced start-up switch";

  // The last argument decides whether the choice is written to the file. With false, the
  // style-sheet folder, the user settings and the shell callback follow the switch, while the file
  // read back from disk still has no defaultlanguage.
  SwitchLanguage("de", false, false);
  EXPECT_EQ(GXslRootFolder, NormalProgramFolder() + "xslroot/de/");
  EXPECT_EQ(GUserSettings->DefaultLanguage(), "de");
  EXPECT_EQ(shellSaw, (std::vector<std::string>{"en", "de"}));
  EXPECT_EQ(GetAttribute(SelectNode(LoadEncryptedXmlFile(GConnectionsFile), "qn:options"), "defaultlanguage"), "")
      << "not saved";

  // The file began without a defaultlanguage, so finding "en" there can only come from this save.
  // The sound level and the connection must survive it, so saving may not replace the file with a
  // bare options element.
  SwitchLanguage("en", false, true);
  const TXMLNode saved = LoadEncryptedXmlFile(GConnectionsFile);
  EXPECT_EQ(GetAttribute(SelectNode(saved, "qn:options"), "defaultlanguage"), "en");
  EXPECT_EQ(GetAttribute(SelectNode(saved, "qn:options"), "sounds"), "2");
  EXPECT_TRUE(NodeExists(saved, "qn:connections/qn:connection[@name=\"a\"]")) << "the rest of the file stays";
  EXPECT_EQ(FileMode(GConnectionsFile), 0600u);
}

TEST_F(StartupGlobalsTest, SavingTheUserSettingsNeedsAnExistingFile) {
  Start(NormalProgramFolder());
  // No settings file was written in this test, so the path is known but nothing is there. Saving
  // must throw and must not leave a new file behind.
  EXPECT_THROW(GUserSettings->SaveToFile(GConnectionsFile), EInOutError);
  EXPECT_FALSE(FileExists(GConnectionsFile));
}

TEST_F(StartupGlobalsTest, AnUnreadableSettingsFileIsKeptAsideAndTheUserIsToldBeforeAnyWindowExists) {
  WriteUserSettings("<qn:settings xmlns:qn=\"quarnel-node-2.2\"><qn:connections><qn:connection name=\"keep me\"/>"
                    "</qn:connections></qn:settings>");
  // Forty bytes of the real enciphered file followed by junk: it can no longer be read, yet it can
  // be compared byte for byte with the copy set aside.
  const std::string damaged = ReadRaw(UserFolder() + "data/connections.ini").substr(0, 40) + "#garbage#";
  WriteRaw(UserFolder() + "data/connections.ini", damaged);

  Start(NormalProgramFolder());
  EXPECT_EQ(GUserSettings->DefaultLanguage(), "en");
  EXPECT_FALSE(FileExists(GConnectionsFile)) << "moved out of the way";
  const std::vector<std::string> aside = AsideFiles("connections.ini");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadRaw(aside[0]), damaged) << "the user's data is kept as it was";

  // No handler is installed yet, so the notice waits in the queue. It must name both the original
  // path and the new one, so that the user can find the data.
  std::vector<std::string> notices = TakePendingUserNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find(GConnectionsFile), std::string::npos) << notices[0];
  EXPECT_NE(notices[0].find(aside[0]), std::string::npos) << notices[0];

  // A later save writes a new file beside the kept one.
  std::filesystem::create_directories(UserFolder() + "data");
  SaveDataFile(QuarnelEmptySettingsXml, GConnectionsFile);
  EXPECT_EQ(ReadRaw(aside[0]), damaged);
}

TEST_F(StartupGlobalsTest, NoticesWaitForTheirHandlerAndThenGoStraightToIt) {
  // With no handler both notices are queued, and installing one delivers them at once in posting
  // order. "three" then goes straight to the handler and leaves the queue empty; after the handler
  // is removed, "four" is queued again.
  PostUserNotice("one");
  PostUserNotice("two");
  std::vector<std::string> shown;
  SetUserNoticeHandler([&](const std::string& text) { shown.push_back(text); });
  EXPECT_EQ(shown, (std::vector<std::string>{"one", "two"}));
  PostUserNotice("three");
  EXPECT_EQ(shown.back(), "three");
  EXPECT_TRUE(TakePendingUserNotices().empty());
  SetUserNoticeHandler({});
  PostUserNotice("four");
  EXPECT_EQ(TakePendingUserNotices(), std::vector<std::string>{"four"});
}

TEST_F(StartupGlobalsTest, WithoutAKeyASettingsFileIsNotBlamedAndStaysWhereItIs) {
  WriteUserSettings(QuarnelEmptySettingsXml);
  const std::string path = UserFolder() + "data/connections.ini";
  // The file is written while the key is still set, so it is sound and only the key is missing.
  // That says nothing about the file, hence an ETwofishError and no renaming.
  ClearPacketKey();
  // Used directly instead of through Start, which would already fail on the enciphered definitions
  // without a key.
  TQuarnelBrowserUserSettings settings;
  EXPECT_THROW(settings.LoadFromFile(path), ETwofishError);
  EXPECT_TRUE(FileExists(path));
  EXPECT_TRUE(AsideFiles("connections.ini").empty());
}

// ---- users.ini and the per-user folder ------------------------------------------------------------

TEST_F(StartupGlobalsTest, TheUserFolderFollowsTheRelativePathOfUsersIniButStaysInsideTheUsersFolder) {
  struct TCase {
    const char* RelativePath;
    std::string Expected;
  };
  const std::string share = Root + "home/.local/share/";
  // Backslashes count as separators, so "/Acme\Desk/" becomes Acme/Desk/. An empty path, one with
  // ".." or one with just "." is dropped as a whole in favour of the default folder;
  // "/../../../etc/" is not cut down to etc/.
  const TCase cases[] = {
      {"/Acme\\Desk/", share + "Acme/Desk/"},
      {"", share + "Quarnel/Bidvane Desktop/"},
      {"/../../../etc/", share + "Quarnel/Bidvane Desktop/"},
      {"/./", share + "Quarnel/Bidvane Desktop/"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.RelativePath);
    PutNormalDataFile("users.ini", std::string("<qnini:globalini xmlns:qnini=\"quarnel-globalini\">"
                                               "<qnini:applicationdata relativepath=\"") +
                                       c.RelativePath + "\"/></qnini:globalini>");
    Start(NormalProgramFolder());
    EXPECT_EQ(GApplicationDataFolder, c.Expected);
    Hub.Finalise();
  }
}

TEST_F(StartupGlobalsTest, UsersIniMissingIsSilentAndUnreadableIsToldOnce) {
  std::filesystem::remove(NormalProgramFolder() + "data/users.ini");
  Start(NormalProgramFolder());
  LoadGlobalSettings();
  EXPECT_EQ(GApplicationDataFolder, UserFolder());
  EXPECT_EQ(GDefaultServer, QuarnelDefaultServer);
  EXPECT_TRUE(TakePendingUserNotices().empty());
  Hub.Finalise();

  // Plain text where an enciphered file is expected. The file is then read by start-up, by two
  // LoadGlobalSettings calls and by LoadGlobalSettingsDocument, yet exactly one notice may come of
  // it.
  WriteRaw(NormalProgramFolder() + "data/users.ini", "not enciphered");
  Start(NormalProgramFolder());
  LoadGlobalSettings();
  LoadGlobalSettings();
  EXPECT_EQ(GDefaultServer, QuarnelDefaultServer);
  // Even with an unreadable file the caller gets a document with the qnini:users element.
  EXPECT_TRUE(NodeExists(LoadGlobalSettingsDocument(), "qnini:users"));
  const std::vector<std::string> notices = TakePendingUserNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find(NormalProgramFolder() + "data/users.ini"), std::string::npos);
}

TEST_F(StartupGlobalsTest, UsersIniThatCannotBeWrittenIsToldClearlyAndTheLoginGoesOn) {
  Start(NormalProgramFolder());
  TXMLNode users = LoadGlobalSettingsDocument();
  SetAttribute(SelectNode(users, "qnini:defaultuser"), "username", "alice");
  ASSERT_TRUE(SaveGlobalSettingsDocument(users));
  EXPECT_EQ(GetAttribute(SelectNode(LoadGlobalSettingsDocument(), "qnini:defaultuser"), "username"), "alice");
  // The user's own settings are expected at 0600 elsewhere; this file keeps 0644, which leaves it
  // readable for other accounts.
  EXPECT_EQ(FileMode(GlobalSettingsFilePath()), 0644u) << "an installation file keeps its mode";

  // The data folder of the program cannot take a new file (as in a read-only installation; a
  // missing folder fails the same way, also for a test running with root's rights).
  std::filesystem::remove_all(NormalProgramFolder() + "data");
  // The failure comes back as false with a notice and not as an exception, so a caller in the
  // middle of a login can carry on.
  EXPECT_FALSE(SaveGlobalSettingsDocument(users));
  const std::vector<std::string> notices = TakePendingUserNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("The installation folder is not writable for you."), std::string::npos) << notices[0];
  EXPECT_NE(notices[0].find(GlobalSettingsFilePath()), std::string::npos);
}

// ---- LoadGlobalSettings --------------------------------------------------------------------------

TEST_F(StartupGlobalsTest, LoadGlobalSettingsReadsUsersIniAndTheSettingsDocument) {
  PutNormalDataFile("users.ini",
                    "<qnini:globalini xmlns:qnini=\"quarnel-globalini\" defaultserver=\"h.example\" "
                    "defaultsubdomain=\"acme\" cobrand=\"blue\"/>");
  WriteUserSettings("<qn:settings xmlns:qn=\"quarnel-node-2.2\"><qn:connections><qn:connection name=\"a\" "
                    "savepassword=\"0\"/></qn:connections><qn:options/></qn:settings>");
  bool loginShown = false;
  TQuarnelStartupOptions options;
  // The assignment is also the return value: the callback notes that it was called and reports a
  // successful login. It must not be called here, because the user already has a settings file.
  options.LocalLogin = [&](std::string&) { return loginShown = true; };
  Start(NormalProgramFolder(), {}, options);
  LoadGlobalSettings();
  EXPECT_EQ(GDefaultServer, "h.example");
  EXPECT_EQ(GDefaultSubdomain, "acme");
  EXPECT_EQ(GCobrand, "blue");
  EXPECT_EQ(GQuarnelServer->Cobrand(), "blue");
  EXPECT_FALSE(loginShown);
  // An existing file is taken as it stands, so savepassword stays "0". Only the migration of a
  // legacy file, tested next, sets it to "1".
  EXPECT_EQ(GetAttribute(SelectNode(GSettingsDocument, "qn:connections/qn:connection"), "savepassword"), "0");
}

TEST_F(StartupGlobalsTest, FirstStartMigratesTheLegacyFileOfTheLocalUser) {
  const std::string legacy = NormalProgramFolder() + "data/connections_alice.ini";
  WriteRaw(legacy, EncodeDataFileText("<qn:settings xmlns:qn=\"quarnel-node-2.2\"><qn:connections>"
                                      "<qn:connection name=\"a\" savepassword=\"0\"/><qn:connection name=\"b\"/>"
                                      "</qn:connections><qn:options/></qn:settings>",
                                      true));
  TQuarnelStartupOptions options;
  // The login returns the name through its parameter, and "alice" selects connections_alice.ini.
  // Since the user has no settings file of their own, LoadGlobalSettings copies the legacy one to
  // the user's folder.
  options.LocalLogin = [](std::string& name) {
    name = "alice";
    return true;
  };
  Start(NormalProgramFolder(), {}, options);
  LoadGlobalSettings();
  EXPECT_EQ(GLocalUserName, "alice");
  ASSERT_TRUE(FileExists(GConnectionsFile));
  const TXMLNode saved = LoadEncryptedXmlFile(GConnectionsFile);
  const TXMLNodeList connections = saved.SelectNodes("qn:connections/qn:connection");
  ASSERT_EQ(connections.Count(), 2);
  // Migration sets savepassword to "1" on both connections: on "a", where it was "0", and on "b",
  // which had no such attribute.
  for (const TXMLNode& c : connections) EXPECT_EQ(c.GetAttribute("savepassword"), "1");
  EXPECT_EQ(GSettingsDocument.SelectNodes("qn:connections/qn:connection").Count(), 2);
  EXPECT_EQ(FileMode(GConnectionsFile), 0600u);
  EXPECT_EQ(FileMode(UserFolder() + "data"), 0700u);
  EXPECT_EQ(FileMode(UserFolder()), 0700u);

  // Removing the legacy file is a separate call that takes the user name.
  EXPECT_TRUE(DeleteLegacyConnectionsFile("alice"));
  EXPECT_FALSE(FileExists(legacy));
}

TEST_F(StartupGlobalsTest, WithoutASettingsFileOrLoginTheDocumentIsEmpty) {
  // A failed login and a successful one for a user without a legacy file must end alike: an empty
  // document in memory and no file on disk.
  for (bool succeeds : {false, true}) {
    TQuarnelStartupOptions options;
    options.LocalLogin = [succeeds](std::string& name) {
      name = "bob";
      return succeeds;
    };
    Start(NormalProgramFolder(), {}, options);
    LoadGlobalSettings();
    EXPECT_EQ(GSettingsDocument.Xml(), LoadXML(QuarnelEmptySettingsXml).Xml());
    EXPECT_FALSE(FileExists(GConnectionsFile)) << "nothing is written";
    // The callback writes "bob" in both rounds, but the name may be taken over only when the login
    // returns true.
    EXPECT_EQ(GLocalUserName == "bob", succeeds);
    Hub.Finalise();
  }
}

TEST_F(StartupGlobalsTest, LoadGlobalSettingsKeepsAnUnreadableFileAsideInsteadOfDroppingIt) {
  Start(NormalProgramFolder());
  // Written after Start, so start-up saw no file and LoadGlobalSettings is the first to meet it.
  // The text is enciphered correctly but its elements are not closed, so it fails as XML.
  WriteUserSettings("<qn:settings xmlns:qn=\"quarnel-node-2.2\"><qn:connections><qn:connection name=\"a\"/>");
  std::vector<std::string> shown;
  SetUserNoticeHandler([&](const std::string& text) { shown.push_back(text); });
  LoadGlobalSettings();
  EXPECT_EQ(GSettingsDocument.SelectNodes("qn:connections/qn:connection").Count(), 0);
  EXPECT_EQ(AsideFiles("connections.ini").size(), 1u);
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(StartupGlobalsTest, LegacyFileNamesFromUserNamesStayInTheProgramDataFolder) {
  Start(NormalProgramFolder());
  // Names with separators or ".." must not lead out of the data folder. The path is normalised
  // before its folder is compared, so any ".." still working in it would show up as another
  // folder.
  for (const char* name : {"../../etc/passwd", "a/b", "..", "x\\..\\y"}) {
    const std::string path = LegacyConnectionsFilePath(name);
    EXPECT_EQ(ExtractFilePath(NormalizePath(path)), NormalProgramFolder() + "data/") << name;
    EXPECT_EQ(ExtractFileName(path).rfind("connections_", 0), 0u) << name;
  }
  EXPECT_EQ(LegacyConnectionsFilePath("alice"), NormalProgramFolder() + "data/connections_alice.ini");
}

// ---- Subdomain information -----------------------------------------------------------------------

class SubdomainInfoTest : public StartupGlobalsTest {
protected:
  void SetUp() override {
    StartupGlobalsTest::SetUp();
    Start(NormalProgramFolder());
    GQuarnelServer->SetTransportKind(0);
    auto transport = std::make_unique<quarnel_server_test::TFakeTransport>();
    // The server takes ownership of the transport. This pointer is only a view of it, valid while
    // the session keeps that transport, so it must not be used after Hub.Finalise.
    Fake = transport.get();
    GQuarnelServer->SetTransport(std::move(transport));
    GQuarnelServer->SetEncryptionKind(QuarnelEncryptionSSL);
    GQuarnelServer->SetServer("h1.example");
    GQuarnelServer->SetConnectionName("acme connection");
    GQuarnelServer->SetSubdomain("acme");
    // Plays the service: a request containing "getsubdomaininforevision" gets the bare revision,
    // and any other gets the full information with name "fresh". Requests records the kinds in
    // order, which lets the tests check how many round trips were made.
    Fake->Responder = [this](const quarnel_server_test::TFakeCall& call) {
      const std::string data = quarnel_server_test::CallData(call);
      const std::string revisionAnswer =
          "<qn:subdomaininforevision xmlns:qn=\"quarnel-node-2.2\" subdomaininforevision=\"" + ServiceRevision + "\"/>";
      const std::string infoAnswer = "<qn:subdomaininfo xmlns:qn=\"quarnel-node-2.2\" subdomaininforevision=\"" +
                                     ServiceRevision + "\" name=\"fresh\"/>";
      Requests.push_back(data.find("getsubdomaininforevision") != std::string::npos ? "revision" : "info");
      return quarnel_server_test::Answer(quarnel_server_test::Head() + "</sv>" +
                                         (Requests.back() == "revision" ? revisionAnswer : infoAnswer));
    };
  }
  // The name "cached" against the service's "fresh" shows where a result came from. The path
  // depends on the session's subdomain, so the subdomain must be set before this is called.
  void PutCache(const std::string& revision) {
    std::filesystem::create_directories(UserFolder() + "data");
    WriteRaw(SubdomainInfoCachePath(),
             EncodeDataFileText("<qn:subdomaininfo xmlns:qn=\"quarnel-node-2.2\" subdomaininforevision=\"" +
                                    revision + "\" name=\"cached\"/>",
                                true));
  }

  quarnel_server_test::TFakeTransport* Fake = nullptr;
  std::string ServiceRevision = "7";
  std::vector<std::string> Requests;
};

TEST_F(SubdomainInfoTest, ACurrentCacheIsUsedWithOneRevisionRequest) {
  // The cached revision 7 equals the service's, so the revision request alone settles it and the
  // full information is not fetched.
  PutCache("7");
  const TXMLNode info = GetSubdomainInfo();
  EXPECT_EQ(GetAttribute(info, "name"), "cached");
  EXPECT_EQ(Requests, std::vector<std::string>{"revision"});
}

TEST_F(SubdomainInfoTest, AnOldMissingOrDamagedCacheIsFetchedAndReplaced) {
  struct TCase {
    const char* Name;
    std::function<void()> Prepare;
    std::vector<std::string> Requests;
  };
  // Revision 6 differs from the service's 7, so the full information follows the revision request.
  // With a missing or damaged cache there is no revision to compare, and the information is
  // fetched directly.
  const TCase cases[] = {
      {"old", [this] { PutCache("6"); }, {"revision", "info"}},
      {"missing", [] {}, {"info"}},
      {"damaged", [this] { PutCache("7"); WriteRaw(SubdomainInfoCachePath(), "damaged"); }, {"info"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Removes the whole user folder, so that no round finds the previous round's cache and the
    // "missing" case also has to create the folder.
    std::filesystem::remove_all(UserFolder());
    Requests.clear();
    c.Prepare();
    EXPECT_EQ(GetAttribute(GetSubdomainInfo(), "name"), "fresh");
    EXPECT_EQ(Requests, c.Requests);
    // Read back from disk, which shows that the fetched information replaced the cache and was not
    // merely returned.
    const TXMLNode cached = LoadEncryptedXmlFile(SubdomainInfoCachePath());
    EXPECT_EQ(GetAttribute(cached, "name"), "fresh");
    EXPECT_EQ(FileMode(SubdomainInfoCachePath()), 0600u);
  }
}

TEST_F(SubdomainInfoTest, NothingWithoutAConnectionAndNoEscapeThroughTheSubdomainName) {
  GQuarnelServer->SetConnectionName("");
  EXPECT_TRUE(GetSubdomainInfo().IsEmpty());
  EXPECT_TRUE(Requests.empty());

  GQuarnelServer->SetConnectionName("c");
  // Dots and slashes are percent-encoded, so "../" becomes "%2E%2E%2F" and the whole name stays a
  // single file name inside the data folder.
  GQuarnelServer->SetSubdomain("../../../evil");
  EXPECT_EQ(ExtractFilePath(SubdomainInfoCachePath()), UserFolder() + "data/");
  // Called for its side effect: the cache file it writes must carry the encoded name.
  GetSubdomainInfo();
  EXPECT_TRUE(FileExists(UserFolder() + "data/subdomain_%2E%2E%2F%2E%2E%2F%2E%2E%2Fevil.ini"));
  EXPECT_EQ(SubdomainInfoCachePath(), UserFolder() + "data/subdomain_%2E%2E%2F%2E%2E%2F%2E%2E%2Fevil.ini");
}

// ---- Names -------------------------------------------------------------------------------------

TEST(StartupNamesTest, TransportAndEncryptionKindsByName) {
  // Names are matched with their letter case. Any other transport name gives 2, the same as
  // "Advanced IE", so "xmlhttp" gives 2 and not 0; any other encryption name gives 0, the same as
  // "SSL".
  EXPECT_EQ(TransportKindFromName("XMLHTTP"), 0);
  EXPECT_EQ(TransportKindFromName("Legacy"), 1);
  EXPECT_EQ(TransportKindFromName("Advanced IE"), 2);
  EXPECT_EQ(TransportKindFromName("xmlhttp"), 2);
  EXPECT_EQ(TransportKindFromName(""), 2);
  EXPECT_EQ(EncryptionKindFromName("Native"), 1);
  EXPECT_EQ(EncryptionKindFromName("SSL"), 0);
  EXPECT_EQ(EncryptionKindFromName("native"), 0);
  EXPECT_EQ(EncryptionKindFromName("other"), 0);
  EXPECT_EQ(GetAutomationObjectCount(), 0);
}

}  // namespace
