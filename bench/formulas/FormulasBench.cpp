// Evaluation speed of stored Wexel formulas as the transformer runs them: the parser keeps the
// compiled postfix form, and each evaluation comes after its variables were set to the next
// bidder's values. Before timing, the values of a set of variable rounds are checked against the
// same arithmetic written out in C++.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <string>

#include "client/core/SimpleFormulaParser.h"

namespace {

constexpr int kRounds = 1024;

// The variables of round i: each changes from round to round.
struct TVariables {
  Extended BidAmount, Freight, Duty, Rate;
};
TVariables Round(int i) {
  return {1250.75L + i, 35.5L + (i % 7), 0.04L + (i % 5) * 0.01L, 1.0825L + (i % 3) * 0.001L};
}

void SetRound(TSimpleFormulaParser& parser, const TVariables& v) {
  parser.SetVariable("BidAmount", v.BidAmount);
  parser.SetVariable("Freight", v.Freight);
  parser.SetVariable("Duty", v.Duty);
  parser.SetVariable("Rate", v.Rate);
}

void EvaluatePostfix(benchmark::State& state, const std::string& infix,
                     const std::function<Extended(const TVariables&)>& reference) {
  TSimpleFormulaParser parser;
  parser.SetVariableDelimiter("%");
  SetRound(parser, Round(0));
  parser.SetFormula(infix);
  // Evaluate the stored postfix form, as the Wexel transformer does.
  parser.SetPostfixFormula(parser.GetPostfixFormula());
  for (int i = 0; i < kRounds; ++i) {
    SetRound(parser, Round(i));
    const Extended got = parser.Evaluate();
    const Extended expected = reference(Round(i));
    if (std::fabs(got - expected) > 1e-12L * std::fabs(expected)) {
      state.SkipWithError(("round " + std::to_string(i) + " evaluates to another value than the reference").c_str());
      return;
    }
  }
  int i = 0;
  for (auto _ : state) {
    SetRound(parser, Round(i));
    benchmark::DoNotOptimize(parser.Evaluate());
    i = (i + 1) & (kRounds - 1);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(parser.GetPostfixFormula());
}

// 9 and 11 tokens: the two well-formed postfix lengths around ten.
void BM_Evaluate9Tokens(benchmark::State& state) {
  EvaluatePostfix(state, "%BidAmount% * 1.05 + %Freight% - %Duty% * %Rate%",
                  [](const TVariables& v) { return v.BidAmount * 1.05L + v.Freight - v.Duty * v.Rate; });
}
void BM_Evaluate11Tokens(benchmark::State& state) {
  EvaluatePostfix(state, "(%BidAmount% * 1.05 + %Freight% - %Duty% * %Rate%) / 2",
                  [](const TVariables& v) { return (v.BidAmount * 1.05L + v.Freight - v.Duty * v.Rate) / 2; });
}

}  // namespace

BENCHMARK(BM_Evaluate9Tokens);
BENCHMARK(BM_Evaluate11Tokens);
BENCHMARK_MAIN();
