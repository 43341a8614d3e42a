#pragma once
// GNU MathProg models reach lp_solve through GLPK's translator, run as a child program: it
// reads the model text and writes the generated problem in GLPK's own problem format, which
// keeps the objective's sense and constant term (free MPS keeps neither). The child keeps GLPK
// out of this program and a translator fault out of its process.

#include <functional>
#include <string>
#include <vector>

#include "client/optimization/UnitBaseSolver.h"

struct TMathProgTranslatorSettings {
  std::string Program = "/usr/bin/glpsol";
  int TimeLimitSeconds = 120;
  unsigned long long MemoryLimitBytes = 2ULL << 30;
};
// The program-wide settings; tests point Program elsewhere.
TMathProgTranslatorSettings& MathProgTranslatorSettings();

// Refuses statements that touch files before anything runs: `table` statements, and `printf`
// or `display` redirected anywhere but allowedOutputFile (empty: nowhere). Raises ESolverError
// "Error loading model: ..." naming the statement's line.
void CheckMathProgFileAccess(const std::string& model, const std::string& allowedOutputFile);

// Translates the model (after the check above) and answers the problem text. The model file
// and the problem file live in a private folder that is removed on every path; the
// translator's terminal output goes to the debug log. Raises ESolverError "Error loading
// model: ..." when the translator cannot start, fails, crashes, runs past its limits or is
// cancelled (cancelled, when given, is asked while it runs); a fault in the model names its
// line ("line 3: ..."), never the private file.
std::string TranslateMathProg(const std::string& model, const std::string& allowedOutputFile,
                              const std::function<bool()>& cancelled = {});

// A problem in GLPK's problem format, as TranslateMathProg answers it.
struct TGlpkProblem {
  struct TRow {
    char Type = 's';  // f free, l lower, u upper, d double, s fixed
    double Lower = 0;
    double Upper = 0;
    std::string Name;
  };
  struct TColumn {
    char Kind = 'c';  // c continuous, i integer
    char Type = 'l';
    double Lower = 0;
    double Upper = 0;
    std::string Name;
    bool Binary = false;
  };
  struct TEntry {
    int Row;  // 1-based
    int Column;
    double Value;
  };
  bool Maximize = false;
  bool Mip = false;
  std::string Name;
  std::string ObjectiveName;
  double ObjectiveConstant = 0;
  std::vector<double> Objective;  // per column
  std::vector<TRow> Rows;
  std::vector<TColumn> Columns;
  std::vector<TEntry> Entries;
};
// Raises ESolverError "Error loading model: ..." for text that is not such a problem.
TGlpkProblem ParseGlpkProblem(const std::string& text);
