#pragma once
// The main window's module, administration and developer commands: each opens its module's
// window through the entry point the module put in place and does the window's part around
// it (caches, reloads). Commands whose module is not there keep their "not available" hint.

#include <functional>
#include <string>

class QWidget;
class TActionList;
class TNavigationNode;
class TQuarnelNavigationTree;
struct TMainWindowMenus;

// What the commands use of the main window.
struct TModuleCommandHost {
  TActionList* ActionList = nullptr;
  TActionList* WebBrowserActionList = nullptr;
  const TMainWindowMenus* Menus = nullptr;
  TQuarnelNavigationTree* Tree = nullptr;
  QWidget* Owner = nullptr;  // of the modeless windows
  std::function<TNavigationNode*()> SelectedNode;
  // The parameter of the link action being run.
  std::function<std::string(const std::string& name)> LinkParameter;
  std::function<void()> ClearProjectSchemaCache;
  // Loads the node again from the service (forced, without reloading its children).
  std::function<void(TNavigationNode& node)> ReloadNode;
  // Shows the selected node's page again.
  std::function<void()> ShowSelectedNode;
  // The selected node's live event stops polling while a modal module window is open, and starts again.
  std::function<void()> PauseLiveEvent;
  std::function<void()> ResumeLiveEvent;
};

// The hint of the item that would run a unit-test pack inside the program.
inline constexpr const char* SHintUnitTestsRunOutside = "The unit tests are run with ctest, outside the program.";

void BindModuleCommands(const TModuleCommandHost& host);
