// The analysis window's reading of a scenario the service answers: the scenario's model and
// result arrive as XML texts inside attributes and are parsed into elements. Whatever the answer
// holds, only the window's own errors come out, and what comes back is one qn:scenario whose
// children were elements, texts or comments of the answer.
//
// Input: the answer's XML text. Seeds: fuzz/scenario/seeds.

#include <cstddef>
#include <cstdint>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/optimization/UnitOptimizationModel.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  TXMLNode answer;
  try {
    answer = LoadXML(text);
  } catch (const std::exception&) {
    return 0;
  }
  try {
    const TXMLNode scenario = UnpackScenarioAnswer(answer, "TFormBidOptimizationAnalysis");
    FuzzRequire(scenario.NodeName() == "qn:scenario", "a scenario element");
    FuzzRequire(!scenario.HasAttribute("scenarioxml") && !scenario.HasAttribute("solutionxml"),
                "the packed texts are unpacked");
  } catch (const EQuarnelError&) {
    // The window's own errors, the parser's among them.
  }
  return 0;
}
