#pragma once
// The program's start-up: the global objects in their documented order, then the program's own
// implementation of every seam the modules and the core reach through a setter (prompts,
// dialogs, entry points, factories). main() runs it, and so does the composition test, so that
// a piece cannot work in its tests and be missing from the program.

#include <memory>
#include <string>

#include "client/core/UnitQuarnelBrowserUtilities.h"

class TFormTarvixBrowser;

class TTarvixBrowserStartup {
public:
  TTarvixBrowserStartup();
  // Finishes when started.
  ~TTarvixBrowserStartup();
  TTarvixBrowserStartup(const TTarvixBrowserStartup&) = delete;
  TTarvixBrowserStartup& operator=(const TTarvixBrowserStartup&) = delete;

  // Runs once the application object exists. ApplicationFolder, when not empty, is the program
  // folder (tests: the build's); empty, the running program's folder. False when the hub failed;
  // the failure has been shown and written to standard error.
  bool Start(int argc, const char* const* argv, const std::string& applicationFolder = {});
  // Undoes Start in reverse order. Runs once.
  void Finish();
  bool Started() const { return FStarted; }

  // The main window as the program shows it.
  std::unique_ptr<TFormTarvixBrowser> CreateMainWindow();

private:
  TQuarnelBrowserGlobals FGlobals;
  bool FStarted = false;
  bool FFinished = false;
};
