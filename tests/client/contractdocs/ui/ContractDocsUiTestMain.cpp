// The contract-document windows need the application object before any test runs; the real
// browser needs its scheme before that, no GPU, and no sandbox when run as root. The web root is
// the source tree's, so the editor page is the one the program installs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/shell/ui/UnitFormTranslation.h"
#include "platform/browser/qt/QtWebEngineBrowser.h"
#include "tests/TestPaths.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  char folder[] = "/tmp/contractdocs-ui-config-XXXXXX";
  if (mkdtemp(folder) != nullptr) setenv("XDG_CONFIG_HOME", folder, 1);
  char temp[] = "/tmp/contractdocs-ui-temp-XXXXXX";
  if (mkdtemp(temp) != nullptr) setenv("TMPDIR", temp, 1);
  RegisterBrowserUrlScheme();
  // A loaded machine may keep a page from answering for long; the waits end as soon as it answers.
  QtWebEngineBrowser::SetDefaultScriptTimeout(120000);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  InstallFormTranslation();
  GWebRootFolder = std::filesystem::absolute(SourceDir() + "/webroot/").string();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
