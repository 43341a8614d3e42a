/*
 * Runs linear and integer models through lp_solve behind the TBaseSolver interface. LoadModelText
 * reads or builds a model and ReplaceModel makes it the handler's FModel, on which Solve then
 * works. The result object reads counts, names and status straight from that model but holds
 * copies of the variable values and the marks of infeasible rows. FetchResult has to follow a
 * solve to fill those values, and OnInfeasible has to come after it, because a fetch clears the
 * marks. Callbacks feed model text to the readers and pass on log lines and stop requests.
 */
#include "client/optimization/UnitLPSolverHandler.h"

#include <lpsolve/lp_lib.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "client/optimization/UnitMathProgTranslator.h"
#include "platform/os/DebugLog.h"

namespace {

// Masks the part of lp_solve's scaling mode that names the method, so the flags above it survive a
// change. With mode 196 and type 3 the result is 192 + 3 = 195.
constexpr int ScaleTypeBits = 7;

[[noreturn]] void LoadFailed(const std::string& why = {}) {
  throw ESolverError(why.empty() ? std::string(SErrorLoadingModel) : std::string(SErrorLoadingModel) + ": " + why);
}

// lp_solve's readers pull the text through these. The LP reader takes blocks, as fread gives
// them: the number of bytes, 0 at the end.
struct TTextSource {
  const char* At;
  size_t Left;
};

int __WINAPI ReadFromText(void* handle, char* buffer, int size) {
  auto* source = static_cast<TTextSource*>(handle);
  // A negative size would turn into a huge size_t, so it counts as 0.
  const size_t n = std::min(source->Left, static_cast<size_t>(size > 0 ? size : 0));
  std::memcpy(buffer, source->At, n);
  source->At += n;
  source->Left -= n;
  return static_cast<int>(n);
}

// The MPS readers ask for one line at a time, as fgets gives it: true while there is one.
int __WINAPI ReadLineFromText(void* handle, char* buffer, int size) {
  auto* source = static_cast<TTextSource*>(handle);
  if (source->Left == 0 || size <= 1) return FALSE;
  const size_t room = static_cast<size_t>(size - 1);
  const void* newline = std::memchr(source->At, '\n', std::min(source->Left, room));
  // The newline is part of the line, hence the + 1: "ROWS\nN" with a buffer of 8 hands over the 5
  // characters of "ROWS\n". A line longer than the buffer comes in pieces of size - 1.
  const size_t n = newline != nullptr ? static_cast<const char*>(newline) - source->At + 1 : std::min(source->Left, room);
  std::memcpy(buffer, source->At, n);
  buffer[n] = '\0';
  source->At += n;
  source->Left -= n;
  return TRUE;
}

void __WINAPI LogToDebugLog(lprec*, void*, char* text) {
  if (text != nullptr) DebugLog(text);
}

// Called by lp_solve during a solve; a nonzero answer asks it to break off. The handle is cast
// back to TBaseSolver*, so it has to be converted to exactly that type when registered, as
// ApplySettings does.
int __WINAPI AbortCallback(lprec*, void* handle) {
  auto* solver = static_cast<TBaseSolver*>(handle);
  return solver->CanContinue() && !solver->Stopped() ? FALSE : TRUE;
}

}  // namespace

uint8_t SolverStatusOfLPSolve(int status) {
  switch (status) {
    case NOTRUN:
      return ssNotSolved;
    case OPTIMAL:
      return ssOptimal;
    case SUBOPTIMAL:
      return ssSubOptimal;
    case INFEASIBLE:
      return ssInfeasible;
    case UNBOUNDED:
      return ssUnbounded;
    case USERABORT:
      return ssStopped;
    case TIMEOUT:
      return ssTimeLimit;
    case RUNNING:
      return ssNotSolved;
    default:
      return ssError;
  }
}

// ---- Result -----------------------------------------------------------------------------------

Extended TLPSolverResult::GetObjectiveValue() {
  lprec* lp = FHandler.FModel;
  // lp_solve answers an unbounded model's objective as infinity of the opposite sense.
  if (get_status(lp) == UNBOUNDED) return is_maxim(lp) ? get_infinite(lp) : -get_infinite(lp);
  return get_objective(lp);
}
uint8_t TLPSolverResult::GetStatus() { return SolverStatusOfLPSolve(get_status(FHandler.FModel)); }
int TLPSolverResult::GetIterationCount() { return static_cast<int>(get_total_iter(FHandler.FModel)); }
int TLPSolverResult::GetConstraintCount() { return get_Nrows(FHandler.FModel); }
int TLPSolverResult::GetBranchCount() { return static_cast<int>(get_total_nodes(FHandler.FModel)); }
int TLPSolverResult::GetVariableCount() { return get_Ncolumns(FHandler.FModel); }
bool TLPSolverResult::HasValues() { return get_solutioncount(FHandler.FModel) != 0; }

void TLPSolverResult::GetVariableName(int index, std::string& name) {
  // lp_solve counts columns and rows from 1, with row 0 as the objective, so index 0 here is
  // column 1.
  const char* text = get_col_name(FHandler.FModel, index + 1);
  name = text != nullptr ? text : "";
}

Extended TLPSolverResult::GetVariableValue(int index) {
  return index >= 0 && index < static_cast<int>(FValues.size()) ? FValues[index] : 0;
}

void TLPSolverResult::GetConstraintName(int index, std::string& name) {
  const char* text = get_row_name(FHandler.FModel, index + 1);
  name = text != nullptr ? text : "";
}

uint8_t TLPSolverResult::IsConstraintInfeasible(int index) {
  return index >= 0 && index < static_cast<int>(FInfeasibleRows.size()) ? FInfeasibleRows[index] : 0;
}

void TLPSolverResult::FetchValues() {
  FreeValues();
  FInfeasibleRows.clear();
  lprec* lp = FHandler.FModel;
  FValues.assign(get_Ncolumns(lp), 0.0);
  if (FValues.empty()) return;
  // An infinite objective means there is no solution point to copy, so the values stay 0.
  if (std::fabs(get_objective(lp)) != get_infinite(lp)) get_variables(lp, FValues.data());
}

// ---- Handler ----------------------------------------------------------------------------------

TLPSolverHandler::TLPSolverHandler() {
  // An empty model from the start lets the other methods use FModel without a null check.
  FModel = make_lp(0, 0);
  if (FModel == nullptr) throw ESolverError("lp_solve could not make a model");
  ApplySettings();
  FResult = std::make_unique<TLPSolverResult>(*this);
}

TLPSolverHandler::~TLPSolverHandler() {
  if (FModel != nullptr) delete_lp(FModel);
}

// These settings live in the lprec itself, so each new model needs them again; a negative scaling
// type leaves lp_solve's own default.
void TLPSolverHandler::ApplySettings() {
  put_logfunc(FModel, LogToDebugLog, nullptr);
  set_outputfile(FModel, const_cast<char*>(""));
  set_verbose(FModel, FVerbosity);
  put_abortfunc(FModel, AbortCallback, static_cast<TBaseSolver*>(this));
  if (FScalingType >= 0) set_scaling(FModel, (get_scaling(FModel) & ~ScaleTypeBits) | FScalingType);
  if (!FBasisFactorization.empty()) set_BFP(FModel, nullptr);
}

void TLPSolverHandler::ReplaceModel(lprec* model) {
  // Checked first so that a failed read leaves the old model in use; past this point the handler
  // owns the new one and frees the old.
  if (model == nullptr) LoadFailed();
  static_cast<TLPSolverResult&>(*FResult).FreeValues();
  delete_lp(FModel);
  FModel = model;
  ApplySettings();
}

void TLPSolverHandler::SetScalingType(int type) {
  FScalingType = type & ScaleTypeBits;
  set_scaling(FModel, (get_scaling(FModel) & ~ScaleTypeBits) | FScalingType);
}

void TLPSolverHandler::SetBasisFactorization(const std::string& name) {
  // LUSOL is built into lp_solve 5.5; other packages would be shared libraries, which this
  // program does not load.
  if (name == "bfp_LUSOL") {
    FBasisFactorization = name;
    set_BFP(FModel, nullptr);
  }
}

std::string TLPSolverHandler::BasisFactorization() const {
  return is_nativeBFP(FModel) ? "bfp_LUSOL" : FBasisFactorization;
}

void TLPSolverHandler::LoadModelText(const std::string& text, int format) {
  Reset();
  switch (format) {
    case smfLP: {
      FReadMode = 1;
      TTextSource source{text.data(), text.size()};
      ReplaceModel(read_lpex(&source, ReadFromText, CRITICAL, const_cast<char*>("")));
      break;
    }
    case smfFreeMPS: {
      FReadMode = 0;
      TTextSource source{text.data(), text.size()};
      ReplaceModel(FFreeMPS ? read_freempsex(&source, ReadLineFromText, CRITICAL)
                            : read_mpsex(&source, ReadLineFromText, CRITICAL));
      break;
    }
    case smfSAV:
      throw ESolverError(SErrorUnsupportedModelFormatSAV);
    case smfMathProg:
    case smfMathProgData:
      FReadMode = 2;
      // MathProg text is translated to a GLPK problem first, whose rows and columns BuildFromGlpk
      // then copies into a new lprec.
      ReplaceModel(BuildFromGlpk(TranslateMathProg(text, FOutputFileName, FCancelCheck)));
      break;
    case smfLPFML:
    case smfLINDO:
    case smfCPLEX:
      LoadFailed("no language interface for this model format");
    default:
      LoadFailed("unknown model format " + std::to_string(format));
  }
}

void TLPSolverHandler::LoadModelFile(const std::string& fileName, int format) {
  std::ifstream file(fileName, std::ios::binary);
  if (!file) LoadFailed("cannot read \"" + fileName + "\"");
  std::stringstream text;
  text << file.rdbuf();
  LoadModelText(text.str(), format);
}

lprec* TLPSolverHandler::BuildFromGlpk(const std::string& problemText) {
  const TGlpkProblem problem = ParseGlpkProblem(problemText);
  const int glpkRows = static_cast<int>(problem.Rows.size());
  // The objective's own row repeats the objective: it is no constraint.
  std::vector<int> rowOf(glpkRows + 1, 0);
  int rows = 0;
  for (int r = 0; r < glpkRows; ++r) {
    const TGlpkProblem::TRow& row = problem.Rows[r];
    const bool objectiveRow = row.Type == 'f' && !problem.ObjectiveName.empty() && row.Name == problem.ObjectiveName;
    // rowOf maps a GLPK row, counted from 1, to its lp_solve row, with 0 for one left out. If the
    // first of three rows is the objective, rowOf[1..3] is 0, 1, 2.
    rowOf[r + 1] = objectiveRow ? 0 : ++rows;
  }
  const int columns = static_cast<int>(problem.Columns.size());
  lprec* lp = make_lp(rows, 0);
  if (lp == nullptr) LoadFailed("lp_solve could not make a model");
  struct TGuard {
    // A reference, so that setting lp to null at the end disarms the guard, while a LoadFailed on
    // the way frees the model.
    lprec*& Lp;
    ~TGuard() {
      if (Lp != nullptr) delete_lp(Lp);
    }
  } guard{lp};
  set_verbose(lp, CRITICAL);
  if (!problem.Name.empty()) set_lp_name(lp, const_cast<char*>(problem.Name.c_str()));

  // Column-wise: lp_solve keeps its matrix by columns.
  std::vector<int> counts(columns + 1, 0);
  for (const TGlpkProblem::TEntry& entry : problem.Entries)
    if (rowOf[entry.Row] != 0) ++counts[entry.Column];
  std::vector<int> start(columns + 2, 0);
  // Running totals give each column its slice: counts of 2, 0 and 3 make start[1..4] 0, 2, 2, 5,
  // so column 3 takes places 2 to 4.
  for (int c = 1; c <= columns; ++c) start[c + 1] = start[c] + counts[c];
  std::vector<int> fill(start.begin(), start.end());
  std::vector<int> rowNumbers(start[columns + 1]);
  std::vector<REAL> values(start[columns + 1]);
  for (const TGlpkProblem::TEntry& entry : problem.Entries) {
    const int row = rowOf[entry.Row];
    if (row == 0) continue;
    const int at = fill[entry.Column]++;
    rowNumbers[at] = row;
    values[at] = entry.Value;
  }
  resize_lp(lp, rows, columns);
  const REAL infinity = get_infinite(lp);
  std::vector<int> columnRows;
  std::vector<REAL> columnValues;
  for (int c = 1; c <= columns; ++c) {
    // Row 0 is the objective, so its coefficient goes in front of the column's constraint entries.
    columnRows.assign(1, 0);
    columnValues.assign(1, problem.Objective[c - 1]);
    columnRows.insert(columnRows.end(), rowNumbers.begin() + start[c], rowNumbers.begin() + start[c + 1]);
    columnValues.insert(columnValues.end(), values.begin() + start[c], values.begin() + start[c + 1]);
    if (!add_columnex(lp, static_cast<int>(columnRows.size()), columnValues.data(), columnRows.data()))
      LoadFailed("lp_solve refused column " + std::to_string(c));
    const TGlpkProblem::TColumn& column = problem.Columns[c - 1];
    if (!column.Name.empty()) set_col_name(lp, c, const_cast<char*>(column.Name.c_str()));
    // These bounds stay for a type letter not listed below. A column with only an upper bound
    // needs -infinity written out, since lp_solve's own lower bound is 0.
    REAL lower = 0, upper = infinity;
    switch (column.Type) {
      case 'f': lower = -infinity; break;
      case 'l': lower = column.Lower; break;
      case 'u': lower = -infinity; upper = column.Upper; break;
      case 'd': lower = column.Lower; upper = column.Upper; break;
      case 's': lower = upper = column.Lower; break;
    }
    set_bounds(lp, c, lower, upper);
    if (column.Kind == 'i') set_int(lp, c, TRUE);
  }
  for (int r = 0; r < glpkRows; ++r) {
    const int row = rowOf[r + 1];
    if (row == 0) continue;
    const TGlpkProblem::TRow& source = problem.Rows[r];
    if (!source.Name.empty()) set_row_name(lp, row, const_cast<char*>(source.Name.c_str()));
    switch (source.Type) {
      case 'f':
        // A free row is kept as one that no value can violate, so its name and its place in the
        // count remain.
        set_constr_type(lp, row, GE);
        set_rh(lp, row, -infinity);
        break;
      case 'l':
        set_constr_type(lp, row, GE);
        set_rh(lp, row, source.Lower);
        break;
      case 'u':
        set_constr_type(lp, row, LE);
        set_rh(lp, row, source.Upper);
        break;
      case 'd':
        set_constr_type(lp, row, LE);
        set_rh(lp, row, source.Upper);
        // The range reaches down from the right-hand side: limits 2 and 10 give a right-hand side
        // of 10 and a range of 8, so the row runs from 2 to 10.
        set_rh_range(lp, row, source.Upper - source.Lower);
        break;
      case 's':
        set_constr_type(lp, row, EQ);
        set_rh(lp, row, source.Lower);
        break;
    }
  }
  // The objective's constant term is held as the right-hand side of row 0.
  if (problem.ObjectiveConstant != 0) set_rh(lp, 0, problem.ObjectiveConstant);
  if (problem.Maximize) set_maxim(lp);
  else set_minim(lp);
  lprec* built = lp;
  lp = nullptr;
  return built;
}

uint8_t TLPSolverHandler::Solve() {
  // The detailed levels' messages are for the debug log; unread, the solve runs at NORMAL. From
  // DETAILED up lp_solve also ends a solve with a report whose sensitivity figures it works out
  // first, though the report itself goes nowhere.
  struct TVerbosity {
    lprec* Lp;
    int Kept;
    ~TVerbosity() { set_verbose(Lp, Kept); }
  } kept{FModel, FVerbosity};
  if (FVerbosity >= DETAILED && !DebugLogRead()) set_verbose(FModel, NORMAL);
  return SolverStatusOfLPSolve(solve(FModel));
}

void TLPSolverHandler::FetchResult() { static_cast<TLPSolverResult&>(*FResult).FetchValues(); }

void TLPSolverHandler::OnInfeasible() {
  auto& result = static_cast<TLPSolverResult&>(*FResult);
  const int rows = get_Nrows(FModel);
  const int columns = get_Ncolumns(FModel);
  result.FInfeasibleRows.assign(rows, 0);
  if (rows == 0) return;
  // The search works on a copy, as the result reads status and names from FModel. Every row gets
  // columns that can make up for what it misses, and the cheapest total of these shows which rows
  // give way.
  lprec* elastic = copy_lp(FModel);
  if (elastic == nullptr) return;
  struct TGuard {
    lprec* Lp;
    ~TGuard() { delete_lp(Lp); }
  } guard{elastic};
  set_verbose(elastic, CRITICAL);
  put_logfunc(elastic, nullptr, nullptr);
  put_abortfunc(elastic, AbortCallback, static_cast<TBaseSolver*>(this));
  // Whole-number conditions are dropped, so a model that fails on these alone gets no marks.
  for (int c = 1; c <= columns; ++c) set_int(elastic, c, FALSE);
  // A maximizing model would otherwise drive the added columns up without end.
  set_minim(elastic);
  std::vector<REAL> zero(columns + 1, 0.0);
  set_obj_fn(elastic, zero.data());
  for (int r = 1; r <= rows; ++r) {
    // One column that lifts the row's left side and one that lowers it, each at unit cost.
    for (const REAL sign : {1.0, -1.0}) {
      REAL values[2] = {1.0, sign};
      int rowNumbers[2] = {0, r};
      if (!add_columnex(elastic, 2, values, rowNumbers)) return;
    }
  }
  // Giving up here leaves all rows at 0, as they were set at the start.
  if (solve(elastic) != OPTIMAL) return;
  std::vector<REAL> values(get_Ncolumns(elastic), 0.0);
  if (values.empty() || !get_variables(elastic, values.data())) return;
  for (int r = 0; r < rows; ++r) {
    // The added columns follow the model's own in pairs: with 5 columns, row index 2 finds its
    // pair at 9 and 10. Of two rows that contradict each other, the cheapest solution may mark
    // just one.
    const REAL missed = values[columns + 2 * r] + values[columns + 2 * r + 1];
    if (missed > 1e-7) result.FInfeasibleRows[r] = 1;
  }
}

std::unique_ptr<TLPSolverHandler> CreateScenarioSolverHandler(TSolverProgressEvent onProgress) {
  auto handler = std::make_unique<TLPSolverHandler>();
  // Set once before a model is loaded; ReplaceModel applies the scaling and factorization again to
  // each new one.
  handler->SetScalingType(SCALE_MEAN);
  handler->SetBasisFactorization("bfp_LUSOL");
  handler->SetOnProgress(std::move(onProgress));
  handler->SetFreeMPS(true);
  return handler;
}
