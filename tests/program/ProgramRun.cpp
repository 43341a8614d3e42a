/*
 * Sets up a throwaway world for one run of the real program and drives it from outside. The
 * constructor makes the temporary folder, starts the local service and the private display, and
 * seeds the saved connection; the folder and display it leaves behind feed the environment that
 * Start builds. Start forks the program with a debugging port, and WaitForPage polls that same
 * port, so Start must come first. FPid is the shared state: it is positive only while a child is
 * left to reap, and WaitForPage and Stop both reset it to -1. The destructor takes everything down
 * in reverse order of dependence.
 */
#include "tests/program/ProgramRun.h"
#include "tests/TestPaths.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <netinet/in.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "client/core/UnitQuarnelCipher.h"
#include "platform/http/HttpClient.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/TestCertificate.h"

// POSIX leaves this declaration to the program; Start copies the inherited entries from it.
extern char** environ;

namespace {

// Ends in a slash because file names are appended to it directly.
const std::string ProgramFolder = std::string(BuiltPath("programs")) + "/";

// The port in the zeroed address stays 0, which makes the kernel pick an unused port; getsockname
// then reads back which one it chose.
int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("no free loopback port");
  }
  const int port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

// Runs arguments with input on its standard input; its exit status.
int RunWithInput(const std::vector<std::string>& arguments, const std::string& input) {
  // The child reads the pipe as descriptor 0. The parent closes its write end before waiting,
  // since a child that reads to end of input would otherwise never finish.
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[0], 0);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    // The pointers refer to the strings in arguments, which stay alive until execv replaces the
    // process; execv needs the closing null pointer.
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[0]);
  if (::write(pipeFds[1], input.data(), input.size()) < 0) {
  }
  ::close(pipeFds[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A failed execv shows up as 127 and death by a signal as -1, so a caller that tests for 0
  // catches both.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TProgramRun::TProgramRun() {
  // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
  // string literal.
  char pattern[] = "/tmp/tarvix-program-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  FFolder = pattern;
  for (const char* sub : {"/data", "/config", "/runtime"}) std::filesystem::create_directories(FFolder + sub);

  // The stand-in speaks with the program folder's packet key, the one the program uses.
  if (!LoadPacketKey(ProgramFolder)) throw std::runtime_error("no packet key in " + ProgramFolder);
  const TTestCertificate& certificate = SharedTestCertificate();
  TLocalServiceOptions options;
  options.Https = true;
  options.CertFile = certificate.CertFile;
  options.KeyFile = certificate.KeyFile;
  options.DataFolder = DefaultLocalServiceDataFolder();
  FService = std::make_unique<TLocalService>(options);
  FService->Start();

  StartDisplay();

  // Lies below the folder that Start passes as XDG_DATA_HOME, so the file is inside the program's
  // private data folder.
  FConnectionsFile = FFolder + "/data/Quarnel/Bidvane Desktop/data/connections.ini";
  // Runs after the service has started because its host goes into the saved connection. Any status
  // but 0 ends the set-up, including a helper that could not be launched.
  if (RunWithInput({BuiltPath("seedconnection"), ProgramFolder, FConnectionsFile, ConnectionName,
                    FService->Host(), "sample", "demo"},
                   "demo\n") != 0)
    throw std::runtime_error("seedconnection failed");
}

// A private X server; -displayfd tells which display number it took once it is ready.
void TProgramRun::StartDisplay() {
  // The parent has to close its own write end before reading. Then an Xvfb that dies early ends
  // the read loop with an empty number instead of blocking it forever.
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw std::runtime_error("cannot make a pipe");
  FXvfbPid = ::fork();
  if (FXvfbPid == 0) {
    ::close(pipeFds[0]);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    // Descriptors from pipe stay open across exec under the same number, so the number can be
    // passed as text.
    const std::string fd = std::to_string(pipeFds[1]);
    ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
            "tcp", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  std::string number;
  char c;
  while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(pipeFds[0]);
  if (FXvfbPid < 0 || number.empty()) throw std::runtime_error("Xvfb did not start");
  // If Xvfb writes "7" and a newline, the display becomes ":7".
  FDisplay = ":" + number;
}

// The program goes first because it uses the display, the service and the folder. The error_code
// overload keeps a failed removal from throwing out of the destructor.
TProgramRun::~TProgramRun() {
  Stop();
  if (FXvfbPid > 0) {
    ::kill(FXvfbPid, SIGTERM);
    ::waitpid(FXvfbPid, nullptr, 0);
  }
  FService.reset();
  std::error_code ignored;
  std::filesystem::remove_all(FFolder, ignored);
}

void TProgramRun::Start() {
  FDebugPort = FreeLoopbackPort();
  std::vector<std::string> environment;
  // Inherited values of the variables set below are dropped first; otherwise the program would get
  // two entries with one name and might read the old one.
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name == "XDG_DATA_HOME" || name == "XDG_CONFIG_HOME" || name == "XDG_RUNTIME_DIR" ||
        name == "QT_QPA_PLATFORM" || name == "QUARNEL_CA_FILE" || name == "DISPLAY" ||
        name == "QTWEBENGINE_REMOTE_DEBUGGING")
      continue;
    environment.push_back(entry);
  }
  environment.push_back("XDG_DATA_HOME=" + FFolder + "/data");
  environment.push_back("XDG_CONFIG_HOME=" + FFolder + "/config");
  environment.push_back("XDG_RUNTIME_DIR=" + FFolder + "/runtime");
  environment.push_back("QUARNEL_CA_FILE=" + SharedTestCertificate().CertFile);
  environment.push_back("QTWEBENGINE_REMOTE_DEBUGGING=127.0.0.1:" + std::to_string(FDebugPort));
  environment.push_back("QT_QPA_PLATFORM=xcb");
  // Chromium, on which Qt WebEngine is built, refuses to run as root with its sandbox on.
  if (::geteuid() == 0) environment.push_back("QTWEBENGINE_DISABLE_SANDBOX=1");

  environment.push_back("DISPLAY=" + FDisplay);

  const std::string output = FFolder + "/output.txt";
  const std::vector<std::string> arguments = {ProgramFolder + "TarvixBrowser"};
  FPid = ::fork();
  if (FPid < 0) throw std::runtime_error("cannot start the program");
  // Both parent and child call setpgid, so the group exists whichever runs first, and Stop can
  // signal it at once.
  if (FPid == 0) {
    ::setpgid(0, 0);
    // Truncated at each start, so Output shows the latest run only. Both streams share this
    // descriptor and its offset, so they append in turn instead of overwriting each other.
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    std::vector<char*> argv, envp;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::setpgid(FPid, FPid);
}

bool TProgramRun::WaitForPage(const std::function<bool(const TProgramPage&)>& done, int timeoutMs,
                              TProgramPage* found) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  THttpClient client;
  THttpRequest request;
  request.Url = "http://127.0.0.1:" + std::to_string(FDebugPort) + "/json/list";
  // Short limits keep one stuck request from using up the whole wait; the deadline is checked only
  // between rounds.
  request.ConnectTimeoutMs = 200;
  request.TimeoutMs = 1000;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // WNOHANG makes this a mere check. Once the child is reaped its number may be reused, so FPid
    // is cleared and a later Stop sends no signal.
    if (FPid > 0 && ::waitpid(FPid, &status, WNOHANG) == FPid) {
      FPid = -1;
      return false;
    }
    // Until the program listens on the port the request fails, which just leads to another round.
    // A body that is not a JSON array gives an empty list with the same effect.
    const THttpResponse response = client.Perform(request);
    if (response.Completed && response.Status == 200) {
      const QJsonArray pages = QJsonDocument::fromJson(QByteArray::fromStdString(response.Body)).array();
      for (const QJsonValue& value : pages) {
        const QJsonObject page = value.toObject();
        const TProgramPage candidate{page.value("title").toString().toStdString(),
                                     page.value("url").toString().toStdString()};
        if (done(candidate)) {
          if (found != nullptr) *found = candidate;
          return true;
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void TProgramRun::Stop() {
  // Makes Stop harmless before Start, after the program has ended and when called twice. Without
  // it, an FPid of -1 would be negated to 1 and signal process 1.
  if (FPid <= 0) return;
  ::kill(-FPid, SIGTERM);
  // Allows about five seconds, 100 rounds of 50 ms, for an orderly exit before the group is killed
  // outright.
  for (int i = 0; i < 100; ++i) {
    int status = 0;
    if (::waitpid(FPid, &status, WNOHANG) == FPid) {
      FPid = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (FPid > 0) {
    ::kill(-FPid, SIGKILL);
    ::waitpid(FPid, nullptr, 0);
    FPid = -1;
  }
}

// Gives an empty string when the program has not been started, as the file does not exist yet.
std::string TProgramRun::Output() const {
  std::ifstream in(FFolder + "/output.txt");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
