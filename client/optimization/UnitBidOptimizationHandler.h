#pragma once
// One scenario run: the model builder turns the model document and the scenario node into a
// MathProg award model (the structure comes from the installed model-builder style sheets, the
// numbers from the price, capacity and freight matrices built here), the model is solved by the
// local lp_solve handler or by the service's solver, and the outcome becomes the scenario's
// op:solution.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "GLOBAL/FastXMLReader.h"
#include "client/optimization/UnitLPSolverHandler.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

class TQuarnelServer;

// ---- The solver of the program run ------------------------------------------------------------

inline constexpr uint8_t SolverChoiceNone = 0;
inline constexpr uint8_t SolverChoiceLocal = 1;
inline constexpr uint8_t SolverChoiceService = 2;

// 1 the local lp_solve, 2 the service's solver, anything else no solver. Starts as 2.
uint8_t SolverChoice();
void SetSolverChoice(uint8_t choice);
// The start-up hub's reading of the command line: "/lpsolve" (any case) chooses the local solver.
void ApplySolverChoiceArguments(const std::vector<std::string>& arguments);

inline constexpr const char* OptimizationServerNamespaceURI = "quarnel-optserver-1.0";
inline constexpr const char* SolveRequestEnvelopeXml = "<op:solverequest xmlns:op=\"quarnel-optimization-1.0\" />";
inline constexpr const char* SolveModelCommandXml =
    "<opt:solvemodel xmlns:opt=\"quarnel-optserver-1.0\" format=\"ampl\" asynchronous=\"true\" />";
inline constexpr const char* CheckModelCommandXml = "<opt:checkmodel xmlns:opt=\"quarnel-optserver-1.0\" modelid=\"%s\" />";
inline constexpr const char* CancelModelCommandXml = "<opt:cancelmodel xmlns:opt=\"quarnel-optserver-1.0\" modelid=\"%s\" />";
inline constexpr const char* CloseModelCommandXml = "<opt:closemodel xmlns:opt=\"quarnel-optserver-1.0\" modelid=\"%s\" />";

// Installation style sheets, under the language's style-sheet folder.
inline constexpr const char* ModelBuilderStylesheets[3] = {
    "optimization/modelbuilderstandard.xsl",
    "optimization/modelbuilderfreightestimation.xsl",
    "optimization/modelbuilderfreightoptimization.xsl",
};
inline constexpr const char* SolutionStylesheet = "optimization/solution.xsl";

// The wait before the n-th status check (1-based): 2 s for checks 1 to 5, 5 s to 20, 10 s to 40,
// then 30 s.
int StatusCheckWaitMs(int check);

// What a running solve reports; the local solver reports zeros.
struct TScenarioProgress {
  Extended ObjectiveValue = 0;
  Extended RelaxedObjectiveValue = 0;
  bool FeasibleSolutionFound = false;
  Extended ExecutionSeconds = 0;
};
// (the progress record, var Continue)
using TScenarioProgressEvent = std::function<void(TScenarioProgress*, bool&)>;
// Waits the milliseconds between two status checks; may return early once stop is set.
using TSolverWaitFunction = std::function<void(int ms, const std::atomic<bool>& stop)>;

using TExtendedMatrix = std::vector<std::vector<Extended>>;

class TBidOptimizationHandler {
public:
  TBidOptimizationHandler();
  ~TBidOptimizationHandler();
  TBidOptimizationHandler(const TBidOptimizationHandler&) = delete;
  TBidOptimizationHandler& operator=(const TBidOptimizationHandler&) = delete;

  // ---- The model builder, in the order a run calls it ----
  // Parses the scenario node and numbers its constraints, allocations and attributes.
  void NumberScenario(const std::string& scenarioText);
  // Puts the model document into the reader and takes internaleventid and bomodeltypeid.
  void LoadModel(const std::string& modelText);
  // Folder + a new GUID + ".txt", also written as the scenario node's outputfilename.
  void MakeOutputFileName();
  void BuildEventData(std::string& text);
  void FindPlaceholderPrice();
  void BuildPriceMatrices();
  void BuildModelText(const TXMLNode& scenarioNode, std::string& text);
  void FillPlaceholders(const std::string& modelText, std::string& text);
  uint8_t GetModelKind() const;

  // 0-based positions; -1 when absent.
  int RowIndex(const std::string& id) const;
  int BidderIndex(const std::string& id) const;

  // ---- Solving ----
  // The whole job; on return ResultText holds the result (empty when no solver ran). Raises.
  void RunScenario(const std::string& modelText, const std::string& scenarioText);
  void SolveModel(const std::string& text);
  // Any thread.
  void RequestStop() { StopRequested = true; }
  // Any thread: the run is abandoned for good (its window is gone or the program ends). Unlike a
  // stop, it also holds while the model is still being built and ends the model's translation.
  void Cancel() {
    FCancelled = true;
    StopRequested = true;
  }
  bool Cancelled() const { return FCancelled; }
  // One exchange: answer is the reply's first child (nothing when it has none); attached the
  // unpacked text of a CDATA section after it. An error attribute on the answer raises.
  void SendSolverCommand(TQuarnelServer& session, const std::string& command, const std::string* modelText,
                         std::string& attached, TXMLNode& answer);
  void WriteSolution(const std::string& solverResult);

  // A session for the service solver copied on the main thread before the run (a copy for
  // another thread must be made there). Without one the run copies the global session itself.
  void SetServiceSession(std::unique_ptr<TQuarnelServer> session);

  // ---- State of the run ----
  TXMLNode ScenarioNode;
  TXMLNode EventData;
  TFastXMLReader Reader;
  int InternalEventId = 0;
  TExtendedMatrix UnitBids, AdjustedBids, FreightCosts, Capacities;
  std::vector<std::vector<int>> CanShip;
  std::vector<Extended> UnitWeights, UnitVolumes;
  uint8_t ModelKind = 0;
  uint8_t ModelTypeId = 0;
  Extended PlaceholderPrice = 0;
  bool PlaceholderPriceFound = false;
  std::vector<std::string> RowIds, BidderIds, RowQuantities, RowPricedPer;
  std::unique_ptr<TLPSolverHandler> LPSolver;
  std::string Folder;
  std::string OutputFileName, ResultText, ModelText;
  TDateTime StartTime = 0, EndTime = 0;
  TScenarioProgressEvent OnProgress;
  std::atomic<bool> StopRequested{false};
  // Tests replace it; the default sleeps in short steps and ends early on a stop.
  TSolverWaitFunction Wait;

private:
  void SolveLocally(const std::string& text);
  void SolveOnService(const std::string& text);
  void LocalProgress(bool& go);
  void TransformSolution(const std::string& solution);
  void ApplyAdjustments();
  std::vector<int> SelectedRows(const TXMLNode& adjustment) const;
  std::vector<int> SelectedColumns(const TXMLNode& adjustment) const;
  std::vector<std::string> AttributeMembers(int attributeType, const std::string& attributeId) const;
  std::string MatrixBlock(int placeholder) const;

  std::unordered_map<std::string, int> FRowIndex, FBidderIndex;
  std::string FModelText;  // the model document as given
  std::unique_ptr<TQuarnelServer> FServiceSession;
  std::atomic<bool> FCancelled{false};
  // When the local solve last reported progress; empty: not yet in this solve.
  std::chrono::steady_clock::time_point FLastLocalProgress;
};

// lp_solve asks its abort callback many times a second; the local solve hands progress to the
// window (a round trip to the main thread) at its first ask and then at most this often. Stop
// requests are still seen at every ask.
inline constexpr int LocalProgressIntervalMs = 250;
