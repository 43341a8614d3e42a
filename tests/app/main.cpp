#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>

#include "client/shell/ui/UnitFormTranslation.h"
#include "platform/browser/qt/QtWebEngineBrowser.h"
#include "platform/ui/UnitQuarnelApplication.h"

extern "C" __attribute__((used)) const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

// The main window's browser needs the scheme before the application object exists.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  ::testing::InitGoogleTest(&argc, argv);
  RegisterBrowserUrlScheme();
  // A loaded machine may keep a page from answering for long; the waits end as soon as it answers.
  QtWebEngineBrowser::SetDefaultScriptTimeout(120000);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  TQuarnelApplication application(argc, argv);
  InstallFormTranslation();
  return RUN_ALL_TESTS();
}
