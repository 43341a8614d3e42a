/*
 * Starts a child with posix_spawn and follows it to its end with waitpid. Start prepares the
 * argument vector and the spawn objects and stores the pid once the spawn has succeeded; the waits
 * and Kill then go through Reap, which records the exit status. FPid, FFinished and FDetached
 * together form the state: a child this object may still signal or wait for has a pid and neither
 * flag. A reaped child's number can go to another process, so the flags are checked before FPid is
 * used.
 */
#include "platform/os/Process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/resource.h>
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
    // The two sets count only with these flags. A blocked or ignored signal would otherwise
    // survive exec, so the empty mask unblocks them and the full set restores the default actions.
    int error = posix_spawnattr_setflags(&FAttr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (error == 0) error = posix_spawnattr_setsigmask(&FAttr, &none);
    if (error == 0) error = posix_spawnattr_setsigdefault(&FAttr, &all);
    return error;
  }
  // Last of the file actions: descriptors the caller forgot to mark close-on-exec must not leak.
  int CloseTheRest() { return posix_spawn_file_actions_addclosefrom_np(&FActions, 3); }

  posix_spawnattr_t FAttr;
  posix_spawn_file_actions_t FActions;

private:
  bool FAttrOk = false;
  bool FActionsOk = false;
};

// An exit code of 3 gives 3 and a death by signal 9 gives 137; a program that itself exits with
// 137 looks the same.
int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

TProcess::~TProcess() { Detach(); }

bool TProcess::Start(const std::vector<std::string>& arguments, bool searchPath) {
  return Start(arguments, TProcessOptions{}, searchPath);
}

bool TProcess::Start(const std::vector<std::string>& arguments, const TProcessOptions& options, bool searchPath) {
  // A failed start sets none of these, so the same object may try again after one.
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
  int output = -1;
  if (error == 0 && options.NullInput)
    error = posix_spawn_file_actions_addopen(&setup.FActions, 0, "/dev/null", O_RDONLY, 0);
  if (error == 0 && !options.OutputFile.empty()) {
    // Opened here, not in the child, so that an existing file fails the start instead of the child.
    const int fd = ::open(options.OutputFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      FError = "Cannot create \"" + options.OutputFile + "\": " + std::strerror(errno);
      return false;
    }
    output = fd;
    // File actions run in the order added, so the copies on 1 and 2 exist before CloseTheRest
    // runs. A dup2 copy carries no close-on-exec flag and survives exec.
    error = posix_spawn_file_actions_adddup2(&setup.FActions, fd, 1);
    if (error == 0) error = posix_spawn_file_actions_adddup2(&setup.FActions, fd, 2);
  }
  if (error == 0) error = setup.CloseTheRest();
  pid_t pid = -1;
  if (error == 0) {
    const char* program = arguments.front().c_str();
    error = searchPath ? posix_spawnp(&pid, program, &setup.FActions, &setup.FAttr, argv.data(), environ)
                       : posix_spawn(&pid, program, &setup.FActions, &setup.FAttr, argv.data(), environ);
  }
  if (output >= 0) ::close(output);
  if (error != 0) {
    FError = "Cannot start \"" + arguments.front() + "\": " + std::strerror(error);
    return false;
  }
  // The limits are set from outside right after the start: posix_spawn has no attribute for them,
  // and the child has done next to nothing by then.
  if (options.MemoryLimitBytes > 0) {
    const rlimit limit{options.MemoryLimitBytes, options.MemoryLimitBytes};
    ::prlimit(pid, RLIMIT_AS, &limit, nullptr);
  }
  if (options.CpuSeconds > 0) {
    // With 10 seconds the child gets SIGXCPU at 10 and, if it carries on, SIGKILL at 11.
    const rlimit limit{options.CpuSeconds, options.CpuSeconds + 1};
    ::prlimit(pid, RLIMIT_CPU, &limit, nullptr);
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
  // Set on an error too, so that a child that can no longer be waited for does not keep callers
  // looping.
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
#ifdef SYS_pidfd_open
  // A process descriptor wakes the wait the moment the child ends; without one, poll by steps.
  if (FPid > 0 && !FFinished && !FDetached) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, FPid, 0));
    if (fd >= 0) {
      while (!Reap(false)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        // The cast drops fractions: 4.7 ms left becomes 4, and the added 1 keeps poll from waking
        // too early. The cap keeps the value within an int; the loop looks at the clock again
        // anyway.
        pollfd entry{fd, POLLIN, 0};
        ::poll(&entry, 1, static_cast<int>(std::min<long long>(left.count() + 1, 1 << 30)));
      }
      ::close(fd);
      return FFinished;
    }
  }
#endif
  // The sleeps last 1, 2, 4, 8, 16 and then 20 ms, each cut short at the deadline.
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

void TProcess::Kill() {
  if (FPid <= 0 || FFinished || FDetached) return;
  ::kill(FPid, SIGKILL);
  Reap(true);
}

void TProcess::Detach() {
  if (FPid <= 0 || FFinished || FDetached) return;
  // Set before the thread starts, so that Reap no longer competes for the status. The thread gets
  // its own copy of the pid because the object may be gone by then.
  FDetached = true;
  const pid_t pid = FPid;
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}
