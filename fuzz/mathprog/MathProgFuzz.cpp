// The MathProg side of the solver layer on hostile text: the filter that refuses file access in
// a model before the translator runs, and the reading of the problem the translator writes
// back. Only ESolverError may come out; a problem read must be consistent with its header.
//
// Input: one flag byte (bit 0: the text is a translated problem, else a model), then the text.
// Seeds: fuzz/mathprog/seeds.

#include <cstddef>
#include <cstdint>
#include <string>

#include "client/optimization/UnitMathProgTranslator.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 64 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    if (data[0] & 1) {
      const TGlpkProblem problem = ParseGlpkProblem(text);
      FuzzRequire(problem.Objective.size() == problem.Columns.size(), "an objective coefficient per column");
      for (const TGlpkProblem::TEntry& entry : problem.Entries)
        FuzzRequire(entry.Row >= 1 && entry.Row <= static_cast<int>(problem.Rows.size()) && entry.Column >= 1 &&
                        entry.Column <= static_cast<int>(problem.Columns.size()),
                    "entries inside the matrix");
    } else {
      CheckMathProgFileAccess(text, "/tmp/allowed.txt");
    }
  } catch (const ESolverError&) {
  }
  return 0;
}
