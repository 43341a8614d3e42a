// TarvixBrowser: the start-up hub, the long-lived windows, then the event loop.

#include <cstdlib>
#include <memory>
#include <string>

#include "app/UnitTarvixBrowserStartup.h"
#include "client/shell/ui/UnitFormSplashScreen.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "client/shell/ui/UnitLongLivedForms.h"
#include "platform/browser/qt/QtWebEngineBrowser.h"
#include "platform/http/HttpClient.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitTerminationSignals.h"

namespace {

// The switches of the program's automation server. The program registers no class object, so
// registering and unregistering have nothing to do and end the program at once.
bool IsRegistrationSwitch(const char* argument) {
  if (argument == nullptr || (argument[0] != '-' && argument[0] != '/')) return false;
  const std::string name = LowerCase(std::string(argument + 1));
  return name == "regserver" || name == "unregserver";
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (IsRegistrationSwitch(argv[i])) return 0;

  // A CA file that verified HTTPS trusts besides the system's (the local stand-in's certificate).
  if (const char* caFile = std::getenv("QUARNEL_CA_FILE"); caFile != nullptr && *caFile != '\0')
    SetHttpCAFile(caFile);
  // The largest answer body taken from a server, in bytes (default 256 MiB).
  if (const char* limit = std::getenv("QUARNEL_MAX_ANSWER_BYTES"); limit != nullptr && *limit != '\0')
    SetHttpMaxAnswerBytes(std::strtoll(limit, nullptr, 10));

  RegisterBrowserUrlScheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  TQuarnelApplication application(argc, argv);
  TTarvixBrowserStartup startup;
  if (!startup.Start(argc, argv)) return 1;

  int result = 0;
  {
    auto mainWindow = startup.CreateMainWindow();
    // The splash frees itself when it closes; a failure of its creation is shown and the start
    // goes on without it.
    auto* splash = new TFormSplashScreen(mainWindow.get());
    SafeCall(mainWindow.get(), [splash] { splash->AfterConstruction(); });
    TLongLivedForms longLivedForms;
    // A logout or Ctrl+C closes the main window as its close box does (connections saved).
    TTerminationSignals termination([window = mainWindow.get()](int) { window->Close(); });
    mainWindow->Show();
    result = application.exec();
  }
  startup.Finish();
  return result;
}
