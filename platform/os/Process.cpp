#include "platform/os/Process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// posix_spawn's attribute and file-action objects, released on every path.
class TSpawnSetup {
public:
  TSpawnSetup() {
    FAttrOk = posix_spawnattr_init(&FAttr) == 0;
    FActionsOk = posix_spawn_file_actions_init(&FActions) == 0;
  }
  ~TSpawnSetup() {
    if (FActionsOk) posix_spawn_file_actions_destroy(&FActions);
    if (FAttrOk) posix_spawnattr_destroy(&FAttr);
  }
  TSpawnSetup(const TSpawnSetup&) = delete;
  TSpawnSetup& operator=(const TSpawnSetup&) = delete;

  // 0 or an error number.
  int Prepare() {
    if (!FAttrOk || !FActionsOk) return ENOMEM;
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    int error = posix_spawnattr_setflags(&FAttr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (error == 0) error = posix_spawnattr_setsigmask(&FAttr, &none);
    if (error == 0) error = posix_spawnattr_setsigdefault(&FAttr, &all);
    // Descriptors the caller forgot to mark close-on-exec must not leak either.
    if (error == 0) error = posix_spawn_file_actions_addclosefrom_np(&FActions, 3);
    return error;
  }

  posix_spawnattr_t FAttr;
  posix_spawn_file_actions_t FActions;

private:
  bool FAttrOk = false;
  bool FActionsOk = false;
};

int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

TProcess::~TProcess() { Detach(); }

bool TProcess::Start(const std::vector<std::string>& arguments, bool searchPath) {
  if (FPid > 0 || FFinished || FDetached) {
    FError = "The process object has already been used";
    return false;
  }
  if (arguments.empty() || arguments.front().empty()) {
    FError = "No program to start";
    return false;
  }
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  TSpawnSetup setup;
  int error = setup.Prepare();
  pid_t pid = -1;
  if (error == 0) {
    const char* program = arguments.front().c_str();
    error = searchPath ? posix_spawnp(&pid, program, &setup.FActions, &setup.FAttr, argv.data(), environ)
                       : posix_spawn(&pid, program, &setup.FActions, &setup.FAttr, argv.data(), environ);
  }
  if (error != 0) {
    FError = "Cannot start \"" + arguments.front() + "\": " + std::strerror(error);
    return false;
  }
  FPid = pid;
  FError.clear();
  return true;
}

bool TProcess::Reap(bool block) {
  if (FFinished) return true;
  if (FPid <= 0 || FDetached) return false;
  int status = 0;
  pid_t result;
  do {
    result = waitpid(FPid, &status, block ? 0 : WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result == 0) return false;
  FFinished = true;
  // ECHILD: somebody else reaped it (SIGCHLD ignored); the status is unknown.
  FExitStatus = result == FPid ? DecodeStatus(status) : -1;
  return true;
}

int TProcess::WaitFor() {
  Reap(true);
  return FExitStatus;
}

bool TProcess::WaitFor(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  auto pause = std::chrono::milliseconds(1);
  while (true) {
    if (Reap(false)) return true;
    if (FPid <= 0 || FDetached) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

void TProcess::Detach() {
  if (FPid <= 0 || FFinished || FDetached) return;
  FDetached = true;
  const pid_t pid = FPid;
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}
