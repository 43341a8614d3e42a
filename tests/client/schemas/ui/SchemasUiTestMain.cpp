// The custom-field windows need the application object before any test runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "client/shell/ui/UnitFormTranslation.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Window placements go to a settings store of this run.
  char folder[] = "/tmp/schemas-ui-config-XXXXXX";
  if (mkdtemp(folder) != nullptr) setenv("XDG_CONFIG_HOME", folder, 1);
  QApplication application(argc, argv);
  InstallFormTranslation();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
