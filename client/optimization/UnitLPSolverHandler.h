#pragma once
// The solver layer over lp_solve 5.5. LP and free-MPS texts are read from memory by lp_solve's
// own readers; MathProg texts go through GLPK's translator (UnitMathProgTranslator) and are
// built into an lp_solve model from the translated problem. lp_solve stays the solver, so
// statuses, counts and the abort callback are lp_solve's.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/optimization/UnitBaseSolver.h"

struct _lprec;

// lp_solve's solve status as the status scale (-1 NOTRUN 5, 0 OPTIMAL 1, 1 SUBOPTIMAL 2,
// 2 INFEASIBLE 3, 3 UNBOUNDED 4, 6 USERABORT 7, 7 TIMEOUT 6, 8 RUNNING 5, others 0).
uint8_t SolverStatusOfLPSolve(int status);

class TLPSolverHandler;

class TLPSolverResult : public TBaseSolverResult {
public:
  explicit TLPSolverResult(TLPSolverHandler& handler) : FHandler(handler) {}
  Extended GetObjectiveValue() override;
  uint8_t GetStatus() override;
  int GetIterationCount() override;
  int GetConstraintCount() override;
  int GetBranchCount() override;
  int GetVariableCount() override;
  bool HasValues() override;
  void GetVariableName(int index, std::string& name) override;
  Extended GetVariableValue(int index) override;
  void GetConstraintName(int index, std::string& name) override;
  // After an infeasible solve: 1 for the rows that could not be met (see OnInfeasible).
  uint8_t IsConstraintInfeasible(int index) override;

  virtual void FreeValues() { FValues.clear(); }
  virtual void FetchValues();

private:
  friend class TLPSolverHandler;
  TLPSolverHandler& FHandler;
  std::vector<double> FValues;
  std::vector<uint8_t> FInfeasibleRows;
};

class TLPSolverHandler : public TBaseSolver {
public:
  // A new empty model with the abort callback, verbosity 6 (lp_solve's FULL, written to the
  // debug log) and free MPS on.
  TLPSolverHandler();
  ~TLPSolverHandler() override;

  // Formats 0 LP and 1 free MPS read by lp_solve; 6 and 7 MathProg through the translator; 2
  // raises "Unsupported model format: SAV"; 3 to 5 have no language interface here and raise
  // "Error loading model". Every failed read raises ESolverError starting "Error loading model".
  void LoadModelText(const std::string& text, int format) override;
  void LoadModelFile(const std::string& fileName, int format) override;

  // The scaling type (the low three bits of lp_solve's scaling mode: 3 is SCALE_MEAN); the
  // other mode bits stay as they are.
  void SetScalingType(int type);
  // "bfp_LUSOL" is lp_solve 5.5's built-in factorisation; another package that cannot be loaded
  // leaves the previous one.
  void SetBasisFactorization(const std::string& name);
  void SetFreeMPS(bool on) { FFreeMPS = on; }
  // The run's own output file, the one file a MathProg model may write to.
  void SetOutputFileName(const std::string& path) { FOutputFileName = path; }
  // Asked while a MathProg model is translated; true ends the load with an error.
  void SetCancelCheck(std::function<bool()> cancelled) { FCancelCheck = std::move(cancelled); }

  // The model as lp_solve holds it (for settings this class does not wrap, such as time-outs).
  _lprec* Model() const { return FModel; }
  uint8_t ReadMode() const { return FReadMode; }
  std::string BasisFactorization() const;

protected:
  uint8_t Solve() override;
  void FetchResult() override;
  // lp_solve does not say which rows conflict. A copy of the model in which every row may be
  // missed by an elastic amount, with the integrality relaxed, minimises the total amount
  // missed; the rows that still miss are what could not be met.
  void OnInfeasible() override;

private:
  friend class TLPSolverResult;
  // Takes the new model in place of the old one, with this handler's settings and callbacks.
  void ReplaceModel(_lprec* model);
  void ApplySettings();
  _lprec* BuildFromGlpk(const std::string& problemText);

  _lprec* FModel = nullptr;
  uint8_t FReadMode = 1;
  bool FFreeMPS = true;
  int FVerbosity = 6;
  int FScalingType = -1;  // -1: lp_solve's default
  std::string FBasisFactorization;
  std::string FOutputFileName;
  std::function<bool()> FCancelCheck;
};

// The handler the scenario runs use: scaling type 3, LUSOL, the caller's progress event and free
// MPS.
std::unique_ptr<TLPSolverHandler> CreateScenarioSolverHandler(TSolverProgressEvent onProgress);
