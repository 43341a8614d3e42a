// Evaluation speed of stored Wexel formulas: the engine tokenises the postfix text on every call.
#include <benchmark/benchmark.h>

#include <string>

#include "client/core/SimpleFormulaParser.h"

namespace {

void EvaluatePostfix(benchmark::State& state, const std::string& infix) {
  TSimpleFormulaParser parser;
  parser.SetVariableDelimiter("%");
  parser.SetVariable("BidAmount", 1250.75L);
  parser.SetVariable("Freight", 35.5L);
  parser.SetVariable("Duty", 0.04L);
  parser.SetVariable("Rate", 1.0825L);
  parser.SetFormula(infix);
  // Evaluate the stored postfix form, as the Wexel transformer does.
  parser.SetPostfixFormula(parser.GetPostfixFormula());
  for (auto _ : state) benchmark::DoNotOptimize(parser.Evaluate());
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(parser.GetPostfixFormula());
}

// 9 and 11 tokens: the two well-formed postfix lengths around ten.
void BM_Evaluate9Tokens(benchmark::State& state) {
  EvaluatePostfix(state, "%BidAmount% * 1.05 + %Freight% - %Duty% * %Rate%");
}
void BM_Evaluate11Tokens(benchmark::State& state) {
  EvaluatePostfix(state, "(%BidAmount% * 1.05 + %Freight% - %Duty% * %Rate%) / 2");
}

}  // namespace

BENCHMARK(BM_Evaluate9Tokens);
BENCHMARK(BM_Evaluate11Tokens);
BENCHMARK_MAIN();
