#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>

#include "platform/browser/qt/QtWebEngineBrowser.h"

// QtWebEngine 6.4 frees one of its own objects with a mismatched size when a page goes away;
// under the address sanitizer that is not ours to report.
extern "C" __attribute__((used)) const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

// Chromium needs the scheme before the application object exists and the application object
// before the first test; no display, no GPU, and no sandbox when the tests run as root.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  ::testing::InitGoogleTest(&argc, argv);
  RegisterBrowserUrlScheme();
  // A loaded machine may keep a page from answering for long; the waits end as soon as it answers.
  QtWebEngineBrowser::SetDefaultScriptTimeout(120000);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
