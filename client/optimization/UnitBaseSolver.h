#pragma once
// The solver layer: a solver loads a model text in a named format, solves it, can be stopped
// from another thread, reports progress, and writes its outcome as a small XML document (the
// solver result); a result object answers the solver's statistics and variable values.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "GLOBAL/FastXMLWriter.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

QUARNEL_DECLARE_ERROR(ESolverError, EQuarnelError)

inline constexpr const char* SErrorUnsupportedModelFormatSAV = "Unsupported model format: SAV";
inline constexpr const char* SErrorLoadingModel = "Error loading model";

// Model formats of LoadModelText and LoadModelFile.
enum TSolverModelFormat : int {
  smfLP = 0,
  smfFreeMPS = 1,
  smfSAV = 2,
  smfLPFML = 3,
  smfLINDO = 4,
  smfCPLEX = 5,
  smfMathProg = 6,
  smfMathProgData = 7,
};

// The result status scale of the optimisation vocabulary.
enum TSolverStatus : uint8_t {
  ssError = 0,
  ssOptimal = 1,
  ssSubOptimal = 2,
  ssInfeasible = 3,
  ssUnbounded = 4,
  ssNotSolved = 5,
  ssTimeLimit = 6,
  ssStopped = 7,
};

// Progress of a running solve, handed to OnProgress.
struct TSolverProgress {
  Extended ObjectiveValue = -1;
  Extended RelaxedObjectiveValue = -1;
  bool FeasibleSolutionFound = false;
  Extended ExecutionSeconds = 0;
};

class TBaseSolver;
// (the solver, its progress, var Continue)
using TSolverProgressEvent = std::function<void(TBaseSolver&, TSolverProgress*, bool&)>;

class TBaseSolverResult {
public:
  virtual ~TBaseSolverResult() = default;
  virtual Extended GetObjectiveValue() = 0;
  virtual uint8_t GetStatus() = 0;
  virtual int GetIterationCount() = 0;
  virtual int GetConstraintCount() = 0;
  virtual int GetBranchCount() = 0;
  virtual int GetVariableCount() = 0;
  virtual bool HasValues() { return GetStatus() != ssInfeasible; }
  // Indexes are 0-based.
  virtual void GetVariableName(int index, std::string& name) = 0;
  virtual Extended GetVariableValue(int index) = 0;
  virtual uint8_t IsUpperBoundInfeasible(int) { return 0; }
  virtual uint8_t IsLowerBoundInfeasible(int) { return 0; }
  virtual void GetConstraintName(int, std::string& name) { name.clear(); }
  virtual uint8_t IsConstraintInfeasible(int) { return 0; }
};

class TBaseSolver {
public:
  TBaseSolver();
  virtual ~TBaseSolver() = default;
  TBaseSolver(const TBaseSolver&) = delete;
  TBaseSolver& operator=(const TBaseSolver&) = delete;

  virtual void BuildSolutionXml(std::string& text);
  // The solver result of the last solve (built once, then cached); empty before a solve.
  virtual void GetSolutionXml(std::string& text);
  virtual void SetOnProgress(TSolverProgressEvent event) { FOnProgress = std::move(event); }
  virtual bool CanContinue();
  virtual void Reset();
  virtual void SetFlag(uint8_t flag) { FFlag = flag; }

  // Writes the text to a temporary file, loads that and removes it on every path; subclasses
  // that read from memory override it.
  virtual void LoadModelText(const std::string& text, int format);
  virtual void LoadModelFile(const std::string& fileName, int format) = 0;
  // Solves the loaded model; exceptions pass on after ExecutionSeconds is set.
  virtual void Execute();
  // May be called from another thread while Execute runs.
  virtual void Stop() { FStopped = true; }

  TBaseSolverResult& Result() const { return *FResult; }
  bool Stopped() const { return FStopped; }
  bool Solved() const { return FSolved; }
  Extended ExecutionSeconds() const { return FExecutionSeconds; }
  const TSolverProgress& Progress() const { return FProgress; }
  uint8_t Flag() const { return FFlag; }

protected:
  virtual uint8_t Solve() = 0;
  virtual void FetchResult() = 0;
  virtual void OnInfeasible() {}

  std::unique_ptr<TBaseSolverResult> FResult;  // made by the subclass
  TSolverProgressEvent FOnProgress;

private:
  std::string FSolutionXml;
  std::atomic<bool> FStopped{false};
  bool FSolved = false;
  Extended FExecutionSeconds = 0;
  TFastXMLWriter FWriter;
  TSolverProgress FProgress;
  uint8_t FFlag = 0;
};
