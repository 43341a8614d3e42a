#pragma once
// A test that renders with the source tree's style sheets, read as plain data files.

#include <gtest/gtest.h>

#include <string>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "tests/TestPaths.h"

class TSourceStyleSheetsTest : public ::testing::Test {
protected:
  void SetUp() override {
    FSavedXsl = GXslRootFolder;
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    FSavedDebugXml = GDebugXml;
    GDebugXml = true;
  }
  void TearDown() override {
    GXslRootFolder = FSavedXsl;
    GDebugXml = FSavedDebugXml;
  }

private:
  std::string FSavedXsl;
  bool FSavedDebugXml = false;
};
