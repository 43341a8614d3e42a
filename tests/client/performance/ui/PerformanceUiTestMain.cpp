// The scorecard windows need the application object before any test runs; the real browser of the
// screenshot run needs its scheme before that.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "client/shell/ui/UnitFormTranslation.h"
#include "platform/browser/qt/QtWebEngineBrowser.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  RegisterBrowserUrlScheme();
  // A loaded machine may keep a page from answering for long; the waits end as soon as it answers.
  QtWebEngineBrowser::SetDefaultScriptTimeout(120000);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  InstallFormTranslation();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
