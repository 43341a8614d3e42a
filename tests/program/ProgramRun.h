#pragma once
// Runs the real TarvixBrowser on a private Xvfb display against the local stand-in over HTTPS, with one saved
// connection (password kept) in throwaway user folders, and watches the pages its embedded
// browsers show through the browser engine's remote-debugging list. Shared by the program test
// and the start-up benchmark.

#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

class TLocalService;

struct TProgramPage {
  std::string Title;
  std::string Url;
};

class TProgramRun {
public:
  // The connection is named ConnectionName and signs on as demo/demo.
  static constexpr const char* ConnectionName = "Local stand-in";

  TProgramRun();
  ~TProgramRun();
  TProgramRun(const TProgramRun&) = delete;
  TProgramRun& operator=(const TProgramRun&) = delete;

  // Starts the program; raises std::runtime_error when it cannot.
  void Start();
  // Polls the program's pages every few milliseconds until one satisfies done or timeoutMs has
  // passed; false on time-out or when the program ended.
  bool WaitForPage(const std::function<bool(const TProgramPage&)>& done, int timeoutMs,
                   TProgramPage* found = nullptr);
  // Ends the program (its whole process group) and waits for it.
  void Stop();
  // What the program wrote to its standard output and error so far.
  std::string Output() const;
  TLocalService& Service() { return *FService; }
  const std::string& ConnectionsFile() const { return FConnectionsFile; }

private:
  void StartDisplay();

  std::string FFolder;
  std::string FDisplay;
  pid_t FXvfbPid = -1;
  std::string FConnectionsFile;
  std::unique_ptr<TLocalService> FService;
  int FDebugPort = 0;
  pid_t FPid = -1;
};
