#include "app/UnitTarvixBrowserMain.h"

#include <cstdlib>
#include <memory>
#include <optional>

#include "app/UnitTarvixBrowserStartup.h"
#include "client/shell/ui/UnitFormSplashScreen.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "client/shell/ui/UnitLongLivedForms.h"
#include "platform/browser/qt/QtWebEngineBrowser.h"
#include "platform/http/HttpClient.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitTerminationSignals.h"

int RunTarvixBrowser(int argc, char** argv, const TTarvixBrowserRunOptions& options) {
  // A CA file that verified HTTPS trusts besides the system's (the local stand-in's certificate).
  if (const char* caFile = std::getenv("QUARNEL_CA_FILE"); caFile != nullptr && *caFile != '\0')
    SetHttpCAFile(caFile);
  // The largest answer body taken from a server, in bytes (default 256 MiB).
  if (const char* limit = std::getenv("QUARNEL_MAX_ANSWER_BYTES"); limit != nullptr && *limit != '\0')
    SetHttpMaxAnswerBytes(std::strtoll(limit, nullptr, 10));
  // How long an answer may stall (under 10 bytes a second) and how long any exchange may take,
  // in seconds (defaults 60 and 3600).
  if (const char* seconds = std::getenv("QUARNEL_STALL_SECONDS"); seconds != nullptr && *seconds != '\0')
    SetHttpLowSpeedLimit(KDefaultHttpLowSpeedBytes, std::strtol(seconds, nullptr, 10));
  if (const char* seconds = std::getenv("QUARNEL_REQUEST_SECONDS"); seconds != nullptr && *seconds != '\0')
    SetHttpTimeoutMs(std::strtol(seconds, nullptr, 10) * 1000);

  RegisterBrowserUrlScheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  TQuarnelApplication application(argc, argv);
  if (options.Started) options.Started();
  TTarvixBrowserStartup startup;
  if (!startup.Start(argc, argv, options.ApplicationFolder)) return 1;

  int result = 0;
  {
    auto mainWindow = startup.CreateMainWindow();
    // The splash frees itself when it closes; a failure of its creation is shown and the start
    // goes on without it.
    auto* splash = new TFormSplashScreen(mainWindow.get());
    SafeCall(mainWindow.get(), [splash] { splash->AfterConstruction(); });
    TLongLivedForms longLivedForms;
    // A signal ends the program from any window: its dialogs are closed before the main window.
    TFormTarvixBrowser* window = mainWindow.get();
    TOrderlyEnd orderlyEnd([window] { window->Close(); }, [window] { window->SaveConnections(); });
    std::optional<TTerminationSignals> termination;
    if (options.CloseOnTerminationSignals) termination.emplace([&orderlyEnd](int) { orderlyEnd.Begin(); });
    mainWindow->Show();
    if (options.Shown) options.Shown(*mainWindow);
    result = application.exec();
  }
  startup.Finish();
  return result;
}
