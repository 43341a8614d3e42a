// The widgets need the application object before any test runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "client/shell/ui/UnitFormTranslation.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  InstallFormTranslation();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
