#pragma once
// The stand-in service's program started as a process of its own for a test: HTTPS with the
// process's shared test certificate (made with openssl, as scripts/run makes one), a free port and
// a fresh store seeded from the sample (in memory: nothing of an earlier run is seen). The
// program's path comes from the test program's built paths: StandInProcess(BuiltPath("localservice")).

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tools/localservice/TestCertificate.h"

extern char** environ;

class TStandInProcess {
public:
  // Starts the program with these arguments after the HTTPS ones and waits for its first line,
  // "listening on https://127.0.0.1:PORT". std::runtime_error when it does not say so.
  explicit TStandInProcess(const std::string& program, const std::vector<std::string>& arguments = {}) {
    const TTestCertificate& certificate = SharedTestCertificate();
    FCAFile = certificate.CertFile;
    std::vector<std::string> all = {program, "--https", "--cert", certificate.CertFile, "--key", certificate.KeyFile,
                                    "--port", "0"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);

    int output[2];
    if (pipe(output) != 0) throw std::runtime_error("cannot make a pipe for the stand-in's output");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const int spawned = posix_spawn(&FPid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    if (spawned != 0) {
      close(output[0]);
      throw std::runtime_error("cannot start " + program);
    }
    // The program writes nothing after its first line; the pipe stays open until it ends.
    FOutput = output[0];
    std::string line;
    char c = 0;
    while (read(FOutput, &c, 1) == 1 && c != '\n') line += c;
    const std::string prefix = "listening on ";
    if (line.rfind(prefix + "https://127.0.0.1:", 0) != 0) {
      Stop();
      throw std::runtime_error("the stand-in did not start: \"" + line + "\"");
    }
    FBaseUrl = line.substr(prefix.size());
  }
  ~TStandInProcess() { Stop(); }
  TStandInProcess(const TStandInProcess&) = delete;
  TStandInProcess& operator=(const TStandInProcess&) = delete;

  // "https://127.0.0.1:PORT".
  const std::string& BaseUrl() const { return FBaseUrl; }
  // "127.0.0.1:PORT", the host a session is given.
  std::string Host() const { return FBaseUrl.substr(std::string("https://").size()); }
  // The certificate a client trusts to reach it.
  const std::string& CAFile() const { return FCAFile; }

  // Ends the program (SIGTERM) and waits for it; its exit status, or -1 when it did not exit of
  // itself. Later calls return the first one's result.
  int Stop() {
    if (FPid > 0) {
      kill(FPid, SIGTERM);
      int status = 0;
      waitpid(FPid, &status, 0);
      FPid = 0;
      FExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (FOutput >= 0) {
      close(FOutput);
      FOutput = -1;
    }
    return FExitStatus;
  }

private:
  pid_t FPid = 0;
  int FOutput = -1;
  int FExitStatus = -1;
  std::string FBaseUrl;
  std::string FCAFile;
};
