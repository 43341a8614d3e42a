// The program puts supplier management's classification handler in place at start-up; so does
// this test program, before its first test.

#include <gtest/gtest.h>

#include "client/suppliers/UnitClassificationTreeViewHandler.h"

namespace {

class TClassificationHandlerEnvironment : public ::testing::Environment {
public:
  void SetUp() override { InstallClassificationTreeViewHandler(); }
};

const ::testing::Environment* const GClassificationHandlerEnvironment =
    ::testing::AddGlobalTestEnvironment(new TClassificationHandlerEnvironment);

}  // namespace
