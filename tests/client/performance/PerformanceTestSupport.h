#pragma once
// The scorecard tests' world: the qn prefix for XPath and the scorecard classes registered, and
// objects read from element texts.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataParser.h"
#include "client/performance/UnitQVScorecard.h"
#include "client/performance/UnitQVScorecardDashboard.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace performance_test {

class TScorecardTest : public ::testing::Test {
protected:
  void SetUp() override {
    FSaved = GQVDataObjectXMLNamespaces;
    GQVDataObjectXMLNamespaces = "xmlns:qn=\"quarnel-node-2.2\"";
    RegisterScorecardDataObjects();
  }
  void TearDown() override { GQVDataObjectXMLNamespaces = FSaved; }

private:
  std::string FSaved;
};

// A stand-alone object of T from an element text (the qn declaration added).
template <class T>
std::unique_ptr<T> Load(const std::string& xml) {
  return TQVDataObjectFactory::CreateObjectFromXML<T>(permission_test::WithQn(xml), true);
}

// The message of the exception the work raises; empty when it raises none.
template <class F>
std::string MessageOf(F&& work) {
  try {
    work();
  } catch (const std::exception& error) {
    return error.what();
  }
  return {};
}

}  // namespace performance_test
