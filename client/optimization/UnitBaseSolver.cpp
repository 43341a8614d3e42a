/*
 * Runs a solve around the steps that subclasses supply and turns the outcome into a small XML
 * document. Execute clears the former outcome, calls Solve and FetchResult and measures the time;
 * GetSolutionXml later builds the document once from the result object and keeps it. The stop flag
 * is shared with other threads and is read by CanContinue.
 */
#include "client/optimization/UnitBaseSolver.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "platform/os/Folders.h"
#include "platform/rtl/Classes.h"

namespace {

// Values at or below this size are not reported.
constexpr Extended ValueThreshold = 0.0001;

}  // namespace

TBaseSolver::TBaseSolver() { Reset(); }

void TBaseSolver::Reset() {
  FSolutionXml.clear();
  FStopped = false;
  FSolved = false;
  FExecutionSeconds = 0;
  FProgress = TSolverProgress{};
}

bool TBaseSolver::CanContinue() {
  if (FStopped) return false;
  if (!FOnProgress) return true;
  bool go = true;
  FOnProgress(*this, &FProgress, go);
  // The flag is read again because the progress handler itself may have called Stop, which
  // outweighs the handler's own answer.
  return FStopped ? false : go;
}

void TBaseSolver::Execute() {
  FSolved = false;
  FStopped = false;
  const auto start = std::chrono::steady_clock::now();
  // The destructor writes the seconds when Execute is left, also by an exception. The time
  // therefore includes FetchResult and OnInfeasible.
  struct TElapsed {
    const std::chrono::steady_clock::time_point Start;
    Extended& Seconds;
    ~TElapsed() { Seconds = std::chrono::duration<Extended>(std::chrono::steady_clock::now() - Start).count(); }
  } elapsed{start, FExecutionSeconds};
  FSolutionXml.clear();
  Solve();
  // Set only after Solve returned: if Solve throws, GetSolutionXml still gives an empty text.
  FSolved = true;
  FetchResult();
  if (FResult->GetStatus() == ssInfeasible) OnInfeasible();
}

void TBaseSolver::LoadModelText(const std::string& text, int format) {
  const std::string fileName = GetTempFolder() + "OPT" + NewGuidString() + ".tmp";
  WriteNewPrivateFile(fileName, text);
  // Holds a reference to fileName, which is declared earlier and so outlives it. The file goes
  // also when LoadModelFile throws.
  struct TRemove {
    const std::string& Name;
    ~TRemove() { std::remove(Name.c_str()); }
  } remove{fileName};
  LoadModelFile(fileName, format);
}

void TBaseSolver::GetSolutionXml(std::string& text) {
  if (FSolved && FSolutionXml.empty()) BuildSolutionXml(FSolutionXml);
  text = FSolutionXml;
}

void TBaseSolver::BuildSolutionXml(std::string& text) {
  TBaseSolverResult& result = *FResult;
  // The top bit is masked off, so 0x83 is written as status 3 and takes the infeasible branch
  // below.
  const uint8_t status = result.GetStatus() & 0x7F;
  // The writer is a member used again for each document, so the text of the previous one must go
  // first.
  FWriter.Clear();
  FWriter.WriteNode(fxStartElement, "solution");
  FWriter.WriteAttribute("status", std::to_string(status));
  FWriter.WriteAttribute("objectivevalue", FloatToXmlStr(result.GetObjectiveValue()));
  FWriter.WriteAttribute("iterationcount", std::to_string(result.GetIterationCount()));
  FWriter.WriteAttribute("constraintcount", std::to_string(result.GetConstraintCount()));
  FWriter.WriteAttribute("branchcount", std::to_string(result.GetBranchCount()));
  FWriter.WriteAttribute("executionseconds", FloatToXmlStr(FExecutionSeconds));
  std::string name;
  if (status != ssInfeasible) {
    if (result.HasValues()) {
      const int count = result.GetVariableCount();
      for (int i = 0; i < count; ++i) {
        const Extended value = result.GetVariableValue(i);
        // The size counts, not the sign: -5 is written, while 0.0001 itself is left out.
        if (std::fabs(value) <= ValueThreshold) continue;
        result.GetVariableName(i, name);
        FWriter.WriteNode(fxEmptyElement, "variable");
        FWriter.WriteAttribute("name", name);
        FWriter.WriteAttribute("value", FloatToXmlStr(value));
      }
    }
  } else {
    FWriter.WriteNode(fxStartElement, "infeasibility");
    const int columns = result.GetVariableCount();
    for (int i = 0; i < columns; ++i) {
      const uint8_t upper = result.IsUpperBoundInfeasible(i);
      const uint8_t lower = result.IsLowerBoundInfeasible(i);
      // Variables without an infeasible bound are left out, as are constraints that hold in the
      // loop below.
      if (upper == 0 && lower == 0) continue;
      result.GetVariableName(i, name);
      FWriter.WriteNode(fxEmptyElement, "variable");
      FWriter.WriteAttribute("name", name);
      FWriter.WriteAttribute("upperboundinfeasible", std::to_string(upper));
      FWriter.WriteAttribute("lowerboundinfeasible", std::to_string(lower));
    }
    const int rows = result.GetConstraintCount();
    for (int i = 0; i < rows; ++i) {
      const uint8_t infeasible = result.IsConstraintInfeasible(i);
      if (infeasible == 0) continue;
      result.GetConstraintName(i, name);
      FWriter.WriteNode(fxEmptyElement, "constraint");
      FWriter.WriteAttribute("name", name);
      FWriter.WriteAttribute("infeasible", std::to_string(infeasible));
    }
    FWriter.WriteNode(fxEndElement, "infeasibility");
  }
  FWriter.WriteNode(fxEndElement, "solution");
  text = FWriter.GetXML();
}
