#pragma once
// A test that renders with the source tree's style sheets, read as plain data files, through the
// program's style-sheet cache (made for the test when the program has none).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GLOBAL/UnitMSXMLCache.h"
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
    if (!GMSXMLCache) {
      GMSXMLCache = std::make_unique<TMSXMLCache>(true, true);
      FOwnsCache = true;
    }
  }
  void TearDown() override {
    if (FOwnsCache) GMSXMLCache.reset();
    GXslRootFolder = FSavedXsl;
    GDebugXml = FSavedDebugXml;
  }

private:
  std::string FSavedXsl;
  bool FSavedDebugXml = false;
  bool FOwnsCache = false;
};
