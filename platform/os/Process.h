#pragma once
// Starting programs. A program gets an argument vector, never a command line for a shell, so
// blanks, quotes and other characters in arguments reach it unchanged. The child gets the
// caller's environment and current folder, descriptors 0 to 2 and no other descriptor, default
// signal handling and an empty signal mask.

#include <string>
#include <vector>

#include <sys/types.h>

// What a child gets besides the argument vector.
struct TProcessOptions {
  // Standard input reads /dev/null when set.
  bool NullInput = false;
  // When not empty, standard output and standard error both go to this file, created new
  // (exclusively, mode 0600); the start fails when it exists.
  std::string OutputFile;
  // Limits of the child's address space and processor time; 0: none.
  unsigned long long MemoryLimitBytes = 0;
  unsigned CpuSeconds = 0;
};

class TProcess {
public:
  TProcess() = default;
  // A process that was started and not waited for keeps running and is reaped in the
  // background (see Detach).
  ~TProcess();
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;

  // Starts arguments[0] with the argument vector arguments. The program is taken by its path
  // (relative to the current folder when it has no "/") unless searchPath is set, which looks a
  // name without "/" up in PATH. False when the program cannot be started (missing, not
  // executable, not a program); Error() then says why. A started object cannot start again.
  bool Start(const std::vector<std::string>& arguments, bool searchPath = false);
  bool Start(const std::vector<std::string>& arguments, const TProcessOptions& options, bool searchPath = false);

  bool Started() const { return FPid > 0; }
  pid_t Pid() const { return FPid; }
  const std::string& Error() const { return FError; }

  // Waits without a time limit for the process to end and returns ExitStatus().
  int WaitFor();
  // Waits at most timeoutMs (0: only looks); true when the process has ended.
  bool WaitFor(int timeoutMs);
  // Whether the process has been seen to end.
  bool Finished() const { return FFinished; }
  // The exit code, 128 + the signal number when a signal ended it, -1 when the process was not
  // started or has not been seen to end.
  int ExitStatus() const { return FExitStatus; }

  // Ends a running process with SIGKILL and waits for it.
  void Kill();

  // Gives up the process: it runs on and a background thread reaps it when it ends, so that it
  // leaves no zombie behind.
  void Detach();

private:
  bool Reap(bool block);

  pid_t FPid = -1;
  bool FFinished = false;
  bool FDetached = false;
  int FExitStatus = -1;
  std::string FError;
};
