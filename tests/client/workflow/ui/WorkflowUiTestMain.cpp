// The workflow windows need the application object before any test runs; the real browser (the
// webengine test and the screenshot run) needs its scheme before that, no GPU, and no sandbox
// when run as root.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>

#include "client/shell/ui/UnitFormTranslation.h"
#include "platform/browser/qt/QtWebEngineBrowser.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  RegisterBrowserUrlScheme();
  // A loaded machine may keep a page from answering for long; the waits end as soon as it answers.
  QtWebEngineBrowser::SetDefaultScriptTimeout(120000);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  InstallFormTranslation();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
