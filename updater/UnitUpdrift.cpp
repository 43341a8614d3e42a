#include "updater/UnitUpdrift.h"

#include <chrono>
#include <exception>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/NamedMutex.h"
#include "platform/os/Process.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The position of the extension's dot in path, or npos: the last "." of the last path element.
std::string::size_type ExtensionStart(const std::string& path) {
  const auto dot = path.rfind('.');
  if (dot == std::string::npos) return dot;
  const auto slash = path.rfind('/');
  if (slash != std::string::npos && slash > dot) return std::string::npos;
  return dot;
}

// A downloaded package has no run permission; the owner gets it.
void MakeRunnable(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    chmod(path.c_str(), (info.st_mode & 07777) | S_IXUSR);
  }
}

}  // namespace

std::string GetArgument(const std::vector<std::string>& arguments, int n) {
  if (n < 1 || static_cast<std::size_t>(n) > arguments.size()) return {};
  const std::string& argument = arguments[static_cast<std::size_t>(n) - 1];
  if (!argument.empty() && argument.front() == '"' && argument.back() == '"') {
    return argument.size() >= 2 ? argument.substr(1, argument.size() - 2) : std::string();
  }
  return argument;
}

std::string UpdateTarget(const std::string& package) {
  const auto dot = ExtensionStart(package);
  if (dot != std::string::npos && SameText(package.substr(dot), ".exe")) return package;
  return (dot == std::string::npos ? package : package.substr(0, dot)) + ".exe";
}

TUpdrift::TUpdrift(std::vector<std::string> arguments, IUpdriftView& view)
    : FArguments(std::move(arguments)),
      FView(view),
      FClientRuns([] { return MutexExists(CClientMutexName); }),
      FSleep([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }) {}

bool TUpdrift::WaitForClient(const std::function<bool()>& cancelled) {
  int elapsed = 0;
  while (elapsed < CClientWaitLimit && FClientRuns()) {
    if (cancelled && cancelled()) return false;
    FSleep(CClientPollInterval);
    elapsed += CClientPollInterval;
  }
  return true;
}

void TUpdrift::Update() {
  const std::string package = GetArgument(FArguments, 1);
  if (package.empty()) throw EQuarnelError(SNoInstallationPackage);

  const std::string target = UpdateTarget(package);
  if (target != package) {
    // Failures here are not reported: the run below simply fails to start.
    unlink(target.c_str());
    rename(package.c_str(), target.c_str());
  }
  MakeRunnable(target);

  TProcess installer;
  if (installer.Start({target, CInstallerSwitch})) {
    // No time limit; keep the window alive meanwhile. The exit code is not examined.
    while (!installer.WaitFor(50)) FView.ProcessMessages();
  }
  unlink(target.c_str());

  // The client is run directly; it does not wait for us, and we end right after.
  const std::string restart = GetArgument(FArguments, 2);
  if (!restart.empty()) {
    TProcess client;
    client.Start({restart});
  }
  FView.CloseView();
}

void TUpdrift::UpdateThreadTerminate() {
  try {
    Update();
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    FView.ShowError(error.what());
  }
}
