#pragma once
// What the projects module's tests share: the text of a failure, and a fixture under which the
// data objects' parsers resolve the service vocabulary's prefixes.

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>

#include "client/core/UnitQVDataParser.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "tests/client/core/ErrorOfTestSupport.h"

namespace projects_test {

inline const std::string Qn = "xmlns:qn=\"quarnel-node-2.2\"";

// The message of what work raises; empty when it raises nothing (the tests' shared one, so that
// the units of both compile in one batch).
using ::ErrorOf;

class TDataObjectTest : public ::testing::Test {
protected:
  void SetUp() override {
    FSaved = GQVDataObjectXMLNamespaces;
    GQVDataObjectXMLNamespaces = QuarnelDataNamespaceDeclarations;
  }
  void TearDown() override { GQVDataObjectXMLNamespaces = FSaved; }

private:
  std::string FSaved;
};

}  // namespace projects_test
