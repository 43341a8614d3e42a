#pragma once
// What the scenario tests share: the installed style sheets of the source tree, the solver
// choice put back after each test, the sample model of the stand-in and small scenario nodes.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/optimization/UnitBidOptimizationHandler.h"
#include "platform/os/Folders.h"
#include "platform/os/Process.h"
#include "tests/TestPaths.h"

namespace scenario_test {

// The sample's attendee rights: role 1 administrator (every right but a bidder's), role 7 project
// bidder (1205).
inline bool SampleAttendeePermission(const TXMLNode& attendee, int permission) {
  const std::string role = GetNodeText(attendee, "*[local-name()='permissions']/@permissionroleid");
  return role == "1" ? permission != 1204 && permission != 1205 : role == "7" && permission == 1205;
}

// The source tree's style sheets (plain text) and a temporary output folder; the solver choice
// and the globals come back afterwards.
class TScenarioGlobals {
public:
  explicit TScenarioGlobals(uint8_t choice)
      : FChoice(SolverChoice()), FXslRoot(GXslRootFolder), FDebugXml(GDebugXml) {
    SetSolverChoice(choice);
    GXslRootFolder = SourceDir() + "/xslroot/en/";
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
  return ReadText(SourceDir() + "/tools/localservice/data/answers/opevent.xml");
}

// The stand-in's sample scenario 9002 of project 101: an exclusion and an allocation constraint.
inline std::string SampleConstrainedScenario() {
  return ReadText(SourceDir() + "/tools/localservice/data/answers/scenario-9002.xml");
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

// What GLPK's own solver makes of a MathProg model: "optimal <objective as glpsol prints it>",
// "infeasible", "unbounded", or its output when it says something else.
inline std::string GlpsolVerdict(const std::string& model) {
  const std::string folder = MakePrivateTempSubfolder("GLP");
  WriteNewPrivateFile(folder + "model.mod", model);
  TProcess glpsol;
  TProcessOptions options;
  options.NullInput = true;
  options.OutputFile = folder + "terminal.txt";
  std::string verdict = "not run";
  if (glpsol.Start({"/usr/bin/glpsol", "--math", folder + "model.mod", "-o", folder + "solution.txt"}, options)) {
    glpsol.WaitFor();
    const std::string terminal = ReadText(folder + "terminal.txt");
    const std::string solution = ReadText(folder + "solution.txt");
    const size_t objective = solution.find("Objective:");
    if (terminal.find("NO PRIMAL FEASIBLE SOLUTION") != std::string::npos) {
      verdict = "infeasible";
    } else if (terminal.find("NO DUAL FEASIBLE SOLUTION") != std::string::npos ||
               terminal.find("UNBOUNDED PRIMAL SOLUTION") != std::string::npos) {
      verdict = "unbounded";
    } else if (solution.find("OPTIMAL") != std::string::npos && objective != std::string::npos) {
      // "Objective:  TotalCost = 1128 (MINimum)"
      const size_t equals = solution.find('=', objective);
      const size_t end = solution.find(' ', equals + 2);
      verdict = "optimal " + solution.substr(equals + 2, end - equals - 2);
    } else {
      verdict = terminal;
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return verdict;
}

// The sample model's cheapest awards (the unit prices of its bids, entry bids over item bids), as
// computed from the sample's bids outside the program: the two first plants, then Plant East.
#define SAMPLE_AWARDS_PLANT_EAST                                                                            \
  "507>506=640 508>501=2200 509>501=900 510>506=12000 511>503=8000 512>506=5000 513>503=6500 514>506=1800 " \
  "515>503=1400 516>506=2400 517>501=300 518>503=1500 519>504=700 520>503=450 521>506=3000 522>501=20000 "  \
  "523>506=15000"
inline constexpr const char* SampleAwardsPlantEast = SAMPLE_AWARDS_PLANT_EAST;
inline constexpr const char* SampleAwards =
    "501>501=700 502>503=30000 503>504=500 504>503=18000 505>504=800 " SAMPLE_AWARDS_PLANT_EAST;
// Their cost.
inline constexpr long double SampleAwardsCost = 3505243.2L;

// The award tests' small tender: two entries of 100 units in one group (E1 of item 1, E2 of
// item 2) and three bidders, priced as their tables say; extra goes before the event's end.
inline std::string ThreeBidderModel(const std::string& extra = {}) {
  return R"(<op:event xmlns:op="quarnel-optimization-1.0" internaleventid="7" bomodeltypeid="0">
  <op:items><op:item boitemid="1" name="Bolts" pricedper="1"/><op:item boitemid="2" name="Nuts" pricedper="1"/></op:items>
  <op:itemgroups>
    <op:itemgroup boitemgroupid="10" name="North">
      <op:itemgroupitem boitemgroupitemid="E1" boitemgroupid="10" boitemid="1" quantity="100"/>
      <op:itemgroupitem boitemgroupitemid="E2" boitemgroupid="10" boitemid="2" quantity="100"/>
    </op:itemgroup>
  </op:itemgroups>
  <op:attendees>
    <op:attendee eventattendeeid="1" isqualifiedbidder="1" isenabled="1" companyname="One"/>
    <op:attendee eventattendeeid="2" isqualifiedbidder="1" isenabled="1" companyname="Two"/>
    <op:attendee eventattendeeid="3" isqualifiedbidder="1" isenabled="1" companyname="Three"/>
  </op:attendees>
  <op:bids>
    <op:bid eventattendeeid="1"><op:biditem boitemid="1" bidamount="10"/><op:biditem boitemid="2" bidamount="13"/></op:bid>
    <op:bid eventattendeeid="2"><op:biditem boitemid="1" bidamount="12.5"/><op:biditem boitemid="2" bidamount="11"/></op:bid>
    <op:bid eventattendeeid="3"><op:biditem boitemid="1" bidamount="15"/><op:biditem boitemid="2" bidamount="20"/></op:bid>
  </op:bids>
)" + extra + "</op:event>";
}

}  // namespace scenario_test
