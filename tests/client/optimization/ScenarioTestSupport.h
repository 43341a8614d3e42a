#pragma once
// What the scenario tests share: the installed style sheets of the source tree, the solver
// choice put back after each test, the sample model of the stand-in and small scenario nodes.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/optimization/UnitBidOptimizationHandler.h"

namespace scenario_test {

// The source tree's style sheets (plain text) and a temporary output folder; the solver choice
// and the globals come back afterwards.
class TScenarioGlobals {
public:
  explicit TScenarioGlobals(uint8_t choice)
      : FChoice(SolverChoice()), FXslRoot(GXslRootFolder), FDebugXml(GDebugXml) {
    SetSolverChoice(choice);
    GXslRootFolder = std::string(QUARNEL_SOURCE_DIR) + "/xslroot/en/";
    GDebugXml = true;
    std::string pattern = (std::filesystem::temp_directory_path() / "quarnel-scenario-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) Folder = pattern + "/";
  }
  ~TScenarioGlobals() {
    std::error_code ignored;
    if (!Folder.empty()) std::filesystem::remove_all(Folder, ignored);
    SetSolverChoice(FChoice);
    GXslRootFolder = FXslRoot;
    GDebugXml = FDebugXml;
  }
  std::string Folder;

private:
  uint8_t FChoice;
  std::string FXslRoot;
  bool FDebugXml;
};

inline std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The stand-in's sample model (project 101).
inline std::string SampleModel() {
  return ReadText(std::string(QUARNEL_SOURCE_DIR) + "/tools/localservice/data/answers/opevent.xml");
}

// A scenario node with the op:scenario content given.
inline std::string ScenarioXml(const std::string& content, const std::string& name = "Base case",
                               const std::string& scenarioAttributes = {}) {
  return "<qn:scenario xmlns:qn=\"quarnel-node-2.2\" xmlns:op=\"quarnel-optimization-1.0\" boscenarioid=\"9001\" "
         "name=\"" + name + "\"><op:scenario boscenarioid=\"9001\"" + scenarioAttributes + ">" + content +
         "</op:scenario></qn:scenario>";
}

// The awards of a result: "entry>bidder=quantity" in document order.
inline std::string Awards(const TXMLNode& solution) {
  std::string text;
  for (TXMLNode award = solution.FirstChild(); award; award = award.NextSibling())
    if (award.NodeType() == NODE_ELEMENT && award.BaseName() == "award")
      text += (text.empty() ? "" : " ") + award.GetAttribute("boitemgroupitemid") + ">" +
              award.GetAttribute("eventattendeeid") + "=" + award.GetAttribute("quantity");
  return text;
}

// The sample model's cheapest awards (the unit prices of its bids, entry bids over item bids).
inline constexpr const char* SampleAwards = "501>501=700 502>503=30000 503>504=500 504>503=18000 505>504=800";

}  // namespace scenario_test
