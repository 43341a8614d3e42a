#pragma once
// What the road tests share: one start-up of the program per test program, over throwaway user
// folders, and the demo user's one saved connection to a stand-in.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "platform/ui/UnitQuarnelPrompt.h"

class TAction;
class TLocalService;
class TNavigationNode;
class TTarvixBrowserStartup;

namespace road_test {

// The user folders' parent, made fresh for this test program and removed at its end.
const std::string& Folder();
// The program's start-up, run once before the first test.
TTarvixBrowserStartup& Startup();
// Saves the connection settings with one connection, name, signing on as demo/demo at host with
// the password kept ("SSL": over HTTPS); returns the connection's XML.
std::string SaveDemoConnection(const std::string& host, const std::string& name,
                               const std::string& encryption = "Native");
// The service's answer to that connection: the navigation fixture's, with the connection's own
// attributes where the fixture has none.
std::string NavigationConnectionAnswer(const std::string& connectionXml);

// A road's fixture: the scripted prompt, the session's main window and its commands.
class TRoad : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  // The main window the program makes, connected to the saved connection.
  TFormTarvixBrowser& OpenWindow();
  // Opened in the tree, the project is fetched; then picked, and the commands follow.
  TNavigationNode& PickProject(TNavigationNode& project);
  // The main window opened and the project of that id (the first with none) under Current
  // Projects picked; throws when it is not listed.
  TNavigationNode& OpenCurrentProject(const std::string& projectId);
  // The survey of that id (the first with none) under the project's surveys or its packages' ones,
  // expanding them in the tree; null when there is none.
  TNavigationNode* FindSurvey(TNavigationNode& project, const std::string& surveyId);
  // The project opened and that survey's page shown in the main window; false when the survey is
  // not listed or its page does not load.
  bool ShowSurveyPage(const std::string& projectId, const std::string& surveyId);
  // A survey archive export: the file asked for, the unpacking note and "No" to opening it;
  // then, after the command, the archive unpacked into the folder, which is returned.
  void ExpectSurveyArchive(const std::string& archive);
  std::string UnpackArchive(const std::string& archive, const std::string& folder);
  void Close();
  TAction& Command(const char* name);

  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
  std::unique_ptr<TFormTarvixBrowser> Window;
};

// A road over one stand-in for the whole suite (its sessions reach the same store), the saved
// connection answered with the navigation fixture's.
class TSuiteServiceRoad : public TRoad {
protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  static std::unique_ptr<TLocalService> Service;
};

}  // namespace road_test
