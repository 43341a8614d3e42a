#pragma once
// The program's run from the application object to the end of its event loop: what main() does
// after its command-line switches. The user's driver of the road tests runs the same function,
// so that a road walks the program a user starts.

#include <functional>
#include <string>

class TFormTarvixBrowser;

struct TTarvixBrowserRunOptions {
  // The program folder; empty, the running program's folder.
  std::string ApplicationFolder;
  // Called once the application object exists, before the start-up hub runs.
  std::function<void()> Started;
  // Called once the main window is shown, just before the event loop runs.
  std::function<void(TFormTarvixBrowser&)> Shown;
  // Ctrl+C and a logout close the main window as its close box does.
  bool CloseOnTerminationSignals = true;
};

// Runs the program: the browser's URL scheme, the application object, the start-up hub, the main
// window with its splash and long-lived windows, the event loop; then the hub's end. The event
// loop's result, or 1 when the start-up failed.
int RunTarvixBrowser(int argc, char** argv, const TTarvixBrowserRunOptions& options = {});
