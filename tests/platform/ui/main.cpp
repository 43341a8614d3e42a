#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/UnitQuarnelApplication.h"

// The widget tests need the application object before the first test; they never need a
// display.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  TQuarnelApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
