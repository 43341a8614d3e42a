// TarvixBrowser: the start-up hub, the long-lived windows, then the event loop.

#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include <QFile>
#include <QHelpEvent>
#include <QIcon>
#include <QToolTip>
#include <QWidget>

#include "client/core/UnitModuleEntryPoints.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitSMUtilities.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/documents/UnitDocumentDataObjects.h"
#include "client/documents/UnitQuarnelEmailUtilities.h"
#include "client/projects/UnitQVProject.h"
#include "client/documents/ui/UnitFormFindReplace.h"
#include "client/documents/ui/UnitFormLibraryDocuments.h"
#include "client/projects/UnitQuarnelExcelUtilities.h"
#include "client/projects/ui/UnitProjectEntryPoints.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaSearch.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "client/schemas/UnitSchemaUtilities.h"
#include "client/shell/UnitQVCustomSearch.h"
#include "client/shell/UnitQVFusionCharts.h"
#include "client/suppliers/UnitQVCompanySearch.h"
#include "client/shell/ui/UnitFormLogin.h"
#include "client/shell/ui/UnitFormPortalBrowser.h"
#include "client/shell/ui/UnitFormSplashScreen.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "client/shell/ui/UnitFormTranslation.h"
#include "client/shell/ui/UnitFormWait.h"
#include "client/shell/ui/UnitLongLivedForms.h"
#include "client/shell/ui/UnitShellQuarnelServerUI.h"
#include "platform/browser/qt/QtWebEngineBrowser.h"
#include "platform/http/HttpClient.h"
#include "platform/os/Folders.h"
#include "platform/os/NamedMutex.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/QtPrompt.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTerminationSignals.h"

namespace {

// The switches of the program's automation server. The program registers no class object, so
// registering and unregistering have nothing to do and end the program at once.
bool IsRegistrationSwitch(const char* argument) {
  if (argument == nullptr || (argument[0] != '-' && argument[0] != '/')) return false;
  const std::string name = LowerCase(std::string(argument + 1));
  return name == "regserver" || name == "unregserver";
}

// Hints stay on screen for 30 seconds.
class THintHidePause : public QObject {
public:
  explicit THintHidePause(QObject* parent) : QObject(parent) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->toolTip().isEmpty()) return false;
    auto* help = static_cast<QHelpEvent*>(event);
    QToolTip::showText(help->globalPos(), widget->toolTip(), widget, QRect(), 30000);
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (IsRegistrationSwitch(argv[i])) return 0;

  // A CA file that verified HTTPS trusts besides the system's (the local stand-in's certificate).
  if (const char* caFile = std::getenv("QUARNEL_CA_FILE"); caFile != nullptr && *caFile != '\0')
    SetHttpCAFile(caFile);

  RegisterBrowserUrlScheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  TQuarnelApplication application(argc, argv);
  InstallFormTranslation();
  {
    // Long operations (the record imports among them) show the shell's wait form.
    auto prompt = std::make_unique<TQtPrompt>();
    InstallFormWait(*prompt);
    InstallQuarnelPrompt(std::move(prompt));
  }

  // The custom fields' named XML cache and schema aid come before the permission cache and go
  // after it.
  InitializeSchemaUtilities();
  // The permission cache's unit initialises before the hub, the permission service after it.
  InitializeQVPermissionsCache();
  TQuarnelBrowserGlobals globals;
  try {
    TQuarnelStartupOptions options;
    options.DataObjectRegistrations = {RegisterUserDataObjects, RegisterPermissionDataObjects,
                                       RegisterFusionChartsDataObjects, RegisterDocumentDataObjects,
                                       RegisterSchemaDataObjects, RegisterSearchDataObjects,
                                       RegisterSchemaSearchDataObjects, RegisterCompanySearchDataObjects,
                                       RegisterProjectDataObjects};
    SetHtmlToPlainText(DocumentsHtmlToPlainText);
    options.ShellLanguageCallbacks.RefreshAllForms = RefreshAllQuarnelForms;
    options.ShellLanguageCallbacks.ShowHourglass = [] { QApplication::setOverrideCursor(Qt::WaitCursor); };
    options.ShellLanguageCallbacks.RestoreCursor = [] { QApplication::restoreOverrideCursor(); };
    options.ShellLanguageCallbacks.SetApplicationTitle = [](const std::string& title) {
      if (auto* app = Application()) app->SetTitle(title);
    };
    options.LocalLogin = ExecuteLocalLogin;
    globals.Initialise(argc, argv, std::move(options));
    InitializeQuarnelPermissions();
    InitializeSupplierManager();
  } catch (const std::exception& error) {
    std::cerr << error.what() << std::endl;
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return 1;
  }
  InstallShellQuarnelServerUI();
  InstallPortalBrowser();
  InstallSchemaEntryPoints();
  InstallExcelUtilitiesEntryPoints();
  InstallProjectCommandEntryPoints();
  InstallFindReplaceForm();
  InstallDocumentLibraryViewer();
  SetUserNoticeHandler([](const std::string& text) {
    MessageDlg(text, TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  });

  ApplyApplicationTitle();
  application.installEventFilter(new THintHidePause(&application));
  const QString icon = QString::fromStdString(GApplicationFolder + "app.ico");
  if (QFile::exists(icon)) {
    const QIcon loaded(icon);
    if (!loaded.isNull()) application.setWindowIcon(loaded);
  }
  CreateNamedMutex(CClientMutexName);

  int result = 0;
  {
    auto mainWindow = CreateForm<TFormTarvixBrowser>();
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
  ReleasePortalBrowser();
  FinalizeSupplierManager();
  FinalizeQuarnelPermissions();
  globals.Finalise();
  FinalizeQVPermissionsCache();
  FinalizeSchemaUtilities();
  return result;
}
