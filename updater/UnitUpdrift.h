#pragma once
// The update launcher's work, without its window: wait for the client to end, run the installer
// silently, delete it and start the client again.

#include <functional>
#include <string>
#include <utility>
#include <vector>

inline constexpr const char* SNoInstallationPackage = "No installation package was specified.  Please try again.";
inline constexpr const char* CInstallerSwitch = "/SILENT";
inline constexpr int CClientPollInterval = 100;  // ms
inline constexpr int CClientWaitLimit = 5000;    // ms

// What the update needs from its window.
class IUpdriftView {
public:
  virtual ~IUpdriftView() = default;
  // Shows an error as the application's error handler does: in a message box.
  virtual void ShowError(const std::string& message) = 0;
  // Lets the window repaint and animate while the installer runs.
  virtual void ProcessMessages() = 0;
  // Closes the window, which ends the program.
  virtual void CloseView() = 0;
};

// Argument n (1-based) of arguments, which holds the arguments without the program's name:
// empty when there are fewer; one enclosing pair of double quotes is removed.
std::string GetArgument(const std::vector<std::string>& arguments, int n);

// The program the installer package is run as: the package itself when its extension is ".exe"
// in any letter case, otherwise the package with its extension replaced by (or, without one,
// followed by) ".exe".
std::string UpdateTarget(const std::string& package);

class TUpdrift {
public:
  TUpdrift(std::vector<std::string> arguments, IUpdriftView& view);

  // The worker's body: while the client's mutex exists, sleep one interval, for at most the
  // wait limit in all; then return in either case. Returns early, with false, when cancelled
  // says so (the window is closing).
  bool WaitForClient(const std::function<bool()>& cancelled = {});

  // The update routine; raises EQuarnelError without a package argument.
  void Update();

  // The end handler of the worker, on the main thread: runs Update and shows what it raises.
  void UpdateThreadTerminate();

  // Replace the test of the client's mutex and the pause between tests (for tests).
  void SetClientTest(std::function<bool()> clientRuns) { FClientRuns = std::move(clientRuns); }
  void SetSleep(std::function<void(int)> sleep) { FSleep = std::move(sleep); }

private:
  std::vector<std::string> FArguments;
  IUpdriftView& FView;
  std::function<bool()> FClientRuns;
  std::function<void(int)> FSleep;
};
