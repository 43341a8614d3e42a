#pragma once
// The arithmetic formula engine: numbers, variables, + - * / and parentheses, converted between
// infix and postfix, evaluated in extended precision and solved for one variable.
//
// This unit depends on platform/rtl only: the XSLT extension library compiles its own copy.

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/SysUtils.h"

// Token kinds returned by TFormulaStringParser::NextToken. Invalid and white space are
// character classes only and are never returned.
inline constexpr uint8_t tkNumber = 1;
inline constexpr uint8_t tkOperator = 2;
inline constexpr uint8_t tkVariable = 3;
inline constexpr uint8_t tkInvalid = 4;
inline constexpr uint8_t tkLeftParenthesis = 5;
inline constexpr uint8_t tkRightParenthesis = 6;
inline constexpr uint8_t tkWhiteSpace = 7;
inline constexpr uint8_t tkExtraOperator = 8;

// The engine's own failure texts.
inline constexpr const char* SFormulaInvalidTerm = "Invalid term at position %d, beginning with \"%s\"";
inline constexpr const char* SFormulaInvalidVariableName = "Invalid variable name at position %d: \"%s\"";
inline constexpr const char* SFormulaVariableNotWrapped =
    "The variable at position %d was not wrapped properly: \"%s\"";
inline constexpr const char* SFormulaNoFormula = "No formula is specified.";
inline constexpr const char* SFormulaTokenPosition =
    "Invalid formula: the token \"%s\" is not in a valid position.";
inline constexpr const char* SFormulaParentheses =
    "Invalid formula: the number of left and right parentheses are not equal.";
inline constexpr const char* SFormulaOperandCount =
    "Invalid formula: invalid number of operands and operators.";
inline constexpr const char* SFormulaNotInitialized =
    "The result value could not be determined because the formula has not been initialized.";
inline constexpr const char* SFormulaDivisionByZero = "Division by zero";
inline constexpr const char* SFormulaFloatStackBounds = "Float stack out of bounds";
inline constexpr const char* SFormulaVariableNotDefined = "The variable \"%s\" is not defined";
inline constexpr const char* SFormulaResultNameUsed =
    "The variable name \"%s\" is already used in this formula.  The result variable specified "
    "must be unique to the formula.";
inline constexpr const char* SFormulaInvalidToken = "Invalid token near \"%s\"";
inline constexpr const char* SFormulaVariableTwice =
    "The variable \"%s\" can only appear once in the formula.";
inline constexpr const char* SFormulaVariableMissing =
    "The variable \"%s\" does not exist in the formula.";

// Splits a formula text into tokens. Numbers use the locale's decimal separator or "."; variables
// are bare words, or wrapped in the delimiter when one is set.
class TFormulaStringParser {
public:
  TFormulaStringParser() = default;

  void AddOperatorChar(char c);
  void SetText(std::string_view text);
  // Reads the next token from the position on; false when only white space is left.
  bool NextToken(std::string& token, uint8_t& kind);
  // The name without its first and last character when both are the delimiter.
  std::string UnwrapVariable(std::string_view name) const;

  const std::string& VariableDelimiter() const { return FVariableDelimiter; }
  void SetVariableDelimiter(std::string delimiter) { FVariableDelimiter = std::move(delimiter); }

private:
  uint8_t CharClass(char c) const;
  bool IsDelimiter(char c) const { return FVariableDelimiter.size() == 1 && c == FVariableDelimiter[0]; }

  std::string FOperatorChars;
  std::string FVariableDelimiter;
  std::string FText;
  int FPosition = 1;
  int FLength = 0;
  char FDecimalSeparator = '.';  // the locale's, taken when the text is set
};

// A stack of extended values; popping an empty stack raises "Float stack out of bounds".
class TFloatStack {
public:
  TFloatStack() { FItems.reserve(16); }
  void Push(Extended value) { FItems.push_back(value); }
  Extended Pop();
  bool Empty() const { return FItems.empty(); }
  size_t Count() const { return FItems.size(); }

private:
  std::vector<Extended> FItems;
};

// A stack of texts; Pop and Peek give the empty text on an empty stack.
class TStringStack {
public:
  void Push(std::string value) { FItems.push_back(std::move(value)); }
  std::string Pop();
  std::string Peek() const;
  bool Empty() const { return FItems.empty(); }
  size_t Count() const { return FItems.size(); }

private:
  std::vector<std::string> FItems;
};

class TSimpleFormulaParser;

// Supplies a variable the engine does not hold. Name comes without delimiters; a handler that
// sets found must also set value.
using TGetVariableEvent =
    std::function<void(TSimpleFormulaParser& sender, const std::string& name, Extended& value, bool& found)>;

class TSimpleFormulaParser {
public:
  TSimpleFormulaParser() = default;
  ~TSimpleFormulaParser() { ClearVariables(); }
  TSimpleFormulaParser(const TSimpleFormulaParser&) = delete;
  TSimpleFormulaParser& operator=(const TSimpleFormulaParser&) = delete;

  void ClearVariables();
  // Names are given without delimiters.
  void SetVariable(const std::string& name, Extended value);
  // Unwraps the name, then compares case-sensitively; -1 when absent.
  int IndexOfVariable(std::string_view name) const;
  // The value of a variable as written in a formula (wrapped), asking OnGetVariable as well.
  Extended GetVariableValue(const std::string& name);

  // Setting one form clears the other; reading the missing one converts and keeps the result.
  void SetFormula(std::string text);
  const std::string& GetFormula();
  void SetPostfixFormula(std::string text);
  const std::string& GetPostfixFormula();

  std::string InfixToPostfix(std::string_view infix) const;
  std::string PostfixToInfix(std::string_view postfix) const;

  Extended Evaluate();
  // Reads variable after variable through read(slot, name): slot numbers the formula's variables
  // in the order they first appear, name comes without delimiters. Neither the stored variables
  // nor OnGetVariable are asked or changed; for callers that answer one formula many times and
  // know their variables better by position than by name.
  using TReadVariable = std::function<Extended(size_t slot, const std::string& name)>;
  Extended EvaluateReading(const TReadVariable& read);
  // A postfix formula that computes variableName from resultName (both without delimiters).
  std::string SolveFor(const std::string& variableName, const std::string& resultName);

  std::unique_ptr<TFormulaStringParser> CreateTokenizer() const;

  // The postfix text as evaluation steps, built on the first evaluation and kept until the text,
  // the delimiter or the decimal separator changes.
  // A variable as written (wrapped) and unwrapped. Its index among the parser's variables is
  // kept until the list is cleared; while it is not found, only names added since the last look
  // are compared.
  struct TCompiledFormulaVariable {
    std::string Token;
    std::string Name;
    bool PlainName = true;  // the name does not unwrap a second time
    mutable int Index = -1;
    mutable size_t Searched = 0;
    mutable uint64_t ClearEpoch = ~uint64_t(0);
  };
  // Tokenising and number reading happen once per text; what they raise is kept as a last step,
  // so that evaluation raises it exactly where reading the text would have.
  struct TCompiledFormula {
    enum TOp : uint8_t { opNumber, opVariable, opAdd, opSubtract, opMultiply, opDivide, opFail };
    struct TStep {
      TOp Op;
      uint32_t Variable;  // index into Variables
      Extended Number;
    };
    // What RunSteps runs: Steps with runs of pushes and the operators that take them merged.
    // A step's value is a chain of up to three operands (numbers or variables) combined left to
    // right; the step pushes it or combines the top value with it. Two numbers are combined
    // here once. Variables are read, operations done and failures raised in the order of
    // Steps, so the results are the same bits.
    enum TRunOp : uint8_t {
      roPush,     // pushes the chain's value
      roOperate,  // the top value with the chain's value, by Final
      roOperateStack,  // the two top values, by Final
      roFail
    };
    static constexpr int ChainLength = 3;
    struct TRunStep {
      TRunOp Op = roPush;
      TOp Final = opAdd;
      uint8_t Count = 0;                 // operands of the chain
      uint8_t Variables = 0;             // bit k: operand k is a variable
      TOp Operators[ChainLength - 1] = {};  // between operand k and k + 1
      uint32_t Variable[ChainLength] = {};
      Extended Number[ChainLength] = {};
    };
    using TVariable = TCompiledFormulaVariable;
    char DecimalSeparator = '.';
    std::vector<TStep> Steps;
    std::vector<TRunStep> Program;
    std::vector<TVariable> Variables;
    size_t Operands = 0;  // the deepest the value stack can get
    bool FailIsConvert = false;
    std::string FailMessage;
  };
  // Program from Steps (Compile calls it; for a compiled form built by hand).
  static void BuildProgram(TCompiledFormula& compiled);
  // The steps of the formula as evaluation runs them (raises as evaluation would without one).
  // For callers that keep their own way to the variables (see Run).
  std::shared_ptr<const TCompiledFormula> CompiledFormula() { return Compiled(); }
  // Runs the steps; read(variable) gives the value of Variables[variable]. Every evaluation of
  // the engine goes through here, so all give the same bits and raise the same errors.
  template <class TRead>
  static Extended Run(const TCompiledFormula& compiled, TRead&& read) {
    Extended result = 0;
    RunSteps(
        compiled,
        [&read](uint32_t variable, Extended& value) {
          value = read(variable);
          return true;
        },
        result);
    return result;
  }
  // Run for a reader that can stop the evaluation: read(variable, value) answers false to stop
  // it there, and RunSteps answers false with no later step run. Otherwise it runs and raises
  // as Run does, and answers true with the value in result.
  template <class TRead>
  static bool RunSteps(const TCompiledFormula& compiled, TRead&& read, Extended& result) {
    using TC = TCompiledFormula;
    constexpr size_t LocalDepth = 32;
    // The top value is kept apart; below[i] holds the value i from the bottom.
    Extended local[LocalDepth];
    std::vector<Extended> large;
    Extended* below = local;
    if (compiled.Operands > LocalDepth) {
      large.resize(compiled.Operands);
      below = large.data();
    }
    size_t size = 0;
    Extended top = 0;
    for (const TC::TRunStep& step : compiled.Program) {
      if (step.Op == TC::roOperateStack) {
        if (size < 2) RaiseStackBounds();
        top = Operate(step.Final, below[size - 2], top);
        --size;
        continue;
      }
      if (step.Op == TC::roFail) RaiseCompiledFailure(compiled);
      Extended value = 0;
      for (int k = 0; k < step.Count; ++k) {
        // A variable's number is 0: it is not loaded (an extended load is dear).
        Extended operand = 0;
        if (step.Variables & (1u << k)) {
          if (!read(step.Variable[k], operand)) return false;
        } else {
          operand = step.Number[k];
        }
        value = k == 0 ? operand : Operate(step.Operators[k - 1], value, operand);
      }
      if (step.Op == TC::roPush) {
        if (size) below[size - 1] = top;
        ++size;
        top = value;
      } else {
        if (size < 1) RaiseStackBounds();
        top = Operate(step.Final, top, value);
      }
    }
    if (size == 0) RaiseStackBounds();
    result = top;
    return true;
  }
  // One operator of a formula; a divisor within 1e-9 of zero raises the division error.
  static Extended Operate(TCompiledFormula::TOp op, Extended left, Extended right) {
    switch (op) {
      case TCompiledFormula::opAdd: return left + right;
      case TCompiledFormula::opSubtract: return left - right;
      case TCompiledFormula::opMultiply: return left * right;
      default:
        if (std::fabs(right) < 1e-9L) RaiseDivisionByZero();
        return left / right;
    }
  }

  const std::string& VariableDelimiter() const { return FVariableDelimiter; }
  void SetVariableDelimiter(std::string delimiter) {
    FVariableDelimiter = std::move(delimiter);
    FCompiled.reset();
  }
  const TGetVariableEvent& OnGetVariable() const { return FOnGetVariable; }
  void SetOnGetVariable(TGetVariableEvent handler) { FOnGetVariable = std::move(handler); }

private:
  [[noreturn]] static void RaiseCompiledFailure(const TCompiledFormula& compiled);
  [[noreturn]] static void RaiseStackBounds();
  [[noreturn]] static void RaiseDivisionByZero();
  struct TToken {
    std::string Text;
    uint8_t Kind;
  };
  std::vector<TToken> SolverTokens(std::string_view text) const;
  std::string Invert(const std::vector<TToken>& tokens, size_t first, size_t last, const std::string& v) const;
  std::string ResolveReverseDivisions(const std::vector<TToken>& tokens, size_t first, size_t last) const;

  std::shared_ptr<TCompiledFormula> Compile(const std::string& postfix) const;
  const std::shared_ptr<TCompiledFormula>& Compiled();
  // The index of an unwrapped name among the names from the given one on; -1 when absent.
  int IndexOfName(std::string_view name, size_t from) const;
  // Asks the handler for a variable stored at index (-1: not stored) and stores what it answers
  // under the name; index becomes where the name is now, or -1 when that is not known without
  // a search.
  Extended AskForVariable(const std::string& token, const std::string& name, bool plainName, int& index);
  // The index of a compiled formula's variable, remembered until the list is cleared.
  int LocateVariable(const TCompiledFormulaVariable& variable) const;

  std::vector<std::string> FVariableNames;
  std::vector<Extended> FVariableValues;
  // Changes whenever a variable's index can change (a name added, the list cleared).
  uint64_t FVariablesEpoch = 0;
  // Changes when the list is cleared: until then names are only added, so a found index holds.
  uint64_t FClearEpoch = 0;
  std::shared_ptr<TCompiledFormula> FCompiled;
  std::string FFormula;
  std::string FPostfixFormula;
  std::string FVariableDelimiter;
  TGetVariableEvent FOnGetVariable;
};
