// Formula conversion, evaluation and solving on arbitrary text. The engine's own failures are
// expected; anything else (a crash, a sanitizer report, a broken round trip) is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/core/SimpleFormulaParser.h"

namespace {

constexpr size_t MaxInput = 2048;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > MaxInput) return 0;
  const uint8_t mode = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  TFormatSettings settings;
  settings.DecimalSeparator = (mode & 1) ? ',' : '.';
  settings.ThousandSeparator = (mode & 1) ? '.' : ',';
  TFormatSettingsScope scope(settings);

  TSimpleFormulaParser parser;
  parser.SetVariableDelimiter((mode & 2) ? "%" : "");
  parser.SetOnGetVariable([](TSimpleFormulaParser&, const std::string& name, Extended& value, bool& found) {
    value = static_cast<Extended>(name.size()) + 0.5L;
    found = true;
  });

  std::string postfix;
  try {
    if (mode & 4) {
      parser.SetPostfixFormula(text);
    } else {
      parser.SetFormula(text);
    }
    postfix = parser.GetPostfixFormula();
    parser.Evaluate();
    if (!(mode & 4)) {
      // A formula that evaluates is well formed: its fully parenthesised infix form converts back
      // to the same postfix form.
      TSimpleFormulaParser back;
      back.SetVariableDelimiter(parser.VariableDelimiter());
      back.SetFormula(parser.PostfixToInfix(postfix));
      Check(back.GetPostfixFormula() == postfix);
    }
  } catch (const EQuarnelError&) {
  }

  try {
    parser.GetFormula();
  } catch (const EQuarnelError&) {
  }

  // Solve for the first variable of the text, then evaluate the inverse.
  try {
    const auto tokenizer = parser.CreateTokenizer();
    tokenizer->SetText(postfix);
    std::string token;
    uint8_t kind = 0;
    while (tokenizer->NextToken(token, kind)) {
      if (kind != tkVariable) continue;
      const std::string inverse = parser.SolveFor(tokenizer->UnwrapVariable(token), "Result");
      parser.SetPostfixFormula(inverse);
      parser.Evaluate();
      break;
    }
  } catch (const EQuarnelError&) {
  }
  return 0;
}
