// The pages' times as the user reads them: each style sheet that shows a time of the sample's data
// hands it to the display processing, which writes it in the user's date and time format; no
// page shows the service's ISO text.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/shell/UnitProcessXMLDisplay.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"
#include "tests/TestPaths.h"

namespace {

TFormatSettings PageTimesSettings() {
  TFormatSettings s;
  s.DecimalSeparator = '.';
  s.ThousandSeparator = ',';
  s.DateSeparator = '/';
  s.TimeSeparator = ':';
  s.ShortDateFormat = "m/d/yyyy";
  s.LongDateFormat = "dddd, mmmm d, yyyy";
  s.LongTimeFormat = "h:nn:ss AMPM";
  return s;
}

std::string PageTimesSample(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct TPageCase {
  const char* Sheet;    // under xslroot/en/
  const char* Sample;   // the stand-in's sample answer it shows
  const char* Select;   // the node of the sample the window hands to the sheet
  const char* Shown;    // the sample's time as the user reads it
  const char* Wrapper;  // the element the window puts the node in, or none
  // Node-set parameters the window hands in: the sample's node of each path (the sample's root
  // for an empty path).
  std::vector<std::pair<const char*, const char*>> Params = {};
  // A time the window's data carries beside the sample's (a trigger that ran, the auction's
  // start as the preview gives it): the element's path under the node and the attribute.
  const char* TimeAt = "";
  const char* TimeAttribute = "";
};

class PageTimes : public ::testing::TestWithParam<TPageCase> {
protected:
  PageTimes() : FSettings(PageTimesSettings()) {
    FSavedZone = GetLocalTimeZone();
    SetLocalTimeZone("UTC");
    // The sheets of the source tree are plain text.
    FSavedDebugXml = GDebugXml;
    GDebugXml = true;
  }
  ~PageTimes() override {
    SetLocalTimeZone(FSavedZone);
    GDebugXml = FSavedDebugXml;
  }
  bool FSavedDebugXml = false;

  TFormatSettingsScope FSettings;
  std::string FSavedZone;
};

TEST_P(PageTimes, ShowTheSamplesTimesInTheUsersFormat) {
  const TPageCase& c = GetParam();
  const TXMLNode sample = LoadXML(PageTimesSample(SourceDir() + "/tools/localservice/data/answers/" + c.Sample));
  EnsureQnSelection(sample);
  TXMLNode node = sample.SelectSingleNode(c.Select);
  ASSERT_TRUE(node) << c.Select;
  if (*c.Wrapper) {
    const TXMLNode wrapper = LoadXML(std::string("<") + c.Wrapper + "/>");
    AppendNodeCopy(node, wrapper, true);
    node = wrapper;
  } else {
    node = LoadXML(node.Xml());
  }
  if (*c.TimeAttribute) {
    EnsureQnSelection(node);
    const TXMLNode element = node.SelectSingleNode(c.TimeAt);
    ASSERT_TRUE(element) << c.TimeAt;
    element.SetAttribute(c.TimeAttribute, "2026-12-14T08:00:00");
  }
  TXSLProcessor processor = GetStylesheet(SourceDir() + "/xslroot/en/" + c.Sheet).CreateProcessor();
  for (const auto& [name, path] : c.Params) {
    const TXMLNode value = *path ? sample.SelectSingleNode(path) : sample;
    ASSERT_TRUE(value) << path;
    processor.AddParameter(name, TXSLValue(LoadXML(value.Xml())));
  }
  const std::string html = processor.Transform(node);
  TProcessXMLDisplay display(LoadXML("<qn:locale xmlns:qn=\"quarnel-node-2.2\"/>"));
  const std::string page = display.ProcessText(html, false);
  EXPECT_NE(page.find(c.Shown), std::string::npos) << page;
  std::smatch iso;
  EXPECT_FALSE(std::regex_search(page, iso, std::regex(R"(\d{4}-\d\d-\d\d[T ]\d\d:\d\d)"))) << iso.str(0) << "\n" << page;
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, PageTimes,
    ::testing::Values(
        TPageCase{"default/bidrequest.xsl", "event.xml", "descendant::qn:bid[@biddatetime]", "9/30/2026 9:20:00 AM",
                  "root thinclient=\"false\"", {{"event", ""}}},
        TPageCase{"repository/Repository.xsl", "contractsamples.xml",
                  "descendant::qn:librarydocument[qn:librarydocumentrevisions//@revisiondatetime]", "/2026 ", ""},
        TPageCase{"awards/AwardNotes.xsl", "projectsample.xml", "descendant::qn:eventawardnotes[qn:eventawardnote/@notetime]",
                  "/2026 ", ""},
        TPageCase{"contracts/qvcontractclausevariations.xsl", "contractclauselibrary.xml",
                  "descendant::qn:contractclausevariation[@contractclausevariationid = '7101']", "10/2/2026 9:15:00 AM", "",
                  {{"GClause", "descendant::qn:contractclause[@contractclauseid = '7001']"}, {"GFieldDefinitions", ""}}},
        TPageCase{"contracts/qvcontracttriggers.xsl", "contractsamples.xml",
                  "descendant::qn:contracttriggers[descendant::qn:contracttriggertime]", "12/14/2026 8:00:00 AM", "",
                  {{"GContractTypes", ""}, {"GSchemaFieldDefinitions", ""}}, "descendant::qn:contracttriggertime",
                  "executeddatetime"},
        TPageCase{"wizards/dutchliveevent.xsl", "dutchproject.xml", "descendant::qn:liveevent2", "12/14/2026 8:00:00 AM", "",
                  {}, "self::qn:liveevent2", "starttime"}),
    [](const ::testing::TestParamInfo<TPageCase>& info) {
      std::string name = info.param.Sheet;
      name = name.substr(name.find('/') + 1);
      return name.substr(0, name.find('.'));
    });

}  // namespace
