#pragma once
// The main window as the navigation tree sees it, for the tree's tests here and in the shell:
// it records what the tree asks and answers the password prompt as told.

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "client/core/UnitQuarnelConnections.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "tests/client/core/CoreTestSupport.h"
#include "tools/localservice/LocalService.h"

// An answer fixture of the stand-in service, as the file holds it.
inline std::string ReadAnswerFixture(const std::string& name) {
  return ReadFile(DefaultLocalServiceDataFolder() + "/answers/" + name);
}

class TFakeNavigationTreeHost : public INavigationTreeHost {
public:
  TXMLNode Connections;
  int Saves = 0;
  bool AnswerPrompt = true;
  std::string Password = "secret";
  int SaveStateAnswer = 1;
  std::vector<std::string> Prompts;
  std::vector<int> PromptSaveStates;
  std::vector<std::string> Warnings;
  std::vector<std::string> ConnectionErrors;
  bool HandleConnectionErrors = false;
  std::function<void()> DuringPrompt;
  std::string Version = "9.1.0.0";

  std::string ConnectionsFile;  // when set, each save writes the connections there as the program does

  TXMLNode ReloadConnections() override { return Connections; }
  void SaveConnections() override {
    ++Saves;
    if (!ConnectionsFile.empty()) SaveConnectionsFile(Connections, ConnectionsFile, nullptr);
  }
  bool PromptPassword(const std::string& prompt, std::string& password, int& saveState) override {
    Prompts.push_back(prompt);
    PromptSaveStates.push_back(saveState);
    if (DuringPrompt) DuringPrompt();
    if (!AnswerPrompt) return false;
    password = Password;
    saveState = SaveStateAnswer;
    return true;
  }
  void ShowWarning(const std::string& text) override { Warnings.push_back(text); }
  void ConnectionError(TNavigationNode&, const std::exception& error, bool& handled) override {
    ConnectionErrors.push_back(error.what());
    handled = HandleConnectionErrors;
  }
  int CurrentPermissionUserType() override { return 0; }
  std::string ProgramVersion() override { return Version; }
};
