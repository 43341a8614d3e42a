/*
 * Evaluates arithmetic formulas and solves them for a variable. Infix text is cut into tokens by
 * TFormulaStringParser, turned into postfix text, compiled into steps and fused into a shorter
 * program, which Evaluate runs. Each stage is made on demand and kept; setting either text form
 * drops the other one and the compiled form. Variable values stay outside the compiled form, which
 * holds cached indexes into the name and value lists, and the two epoch counters tell when such an
 * index can no longer be used. Solving works on the postfix tokens and returns new postfix text.
 */
#include "client/core/SimpleFormulaParser.h"

#include <array>
#include <cmath>

namespace {

// Takes off one layer of a one-character delimiter: with "%" as the delimiter, "%x%" gives "x" and
// a lone "%" gives an empty name. A name not wrapped on both sides comes back as it is.
std::string_view UnwrapName(std::string_view name, const std::string& delimiter) {
  if (delimiter.size() != 1 || name.empty()) return name;
  const char d = delimiter[0];
  if (name.front() != d || name.back() != d) return name;
  if (name.size() == 1) return {};
  return name.substr(1, name.size() - 2);
}

bool IsOperatorKind(uint8_t kind) { return kind == tkOperator || kind == tkExtraOperator; }

int Precedence(std::string_view op) {
  if (op == "*" || op == "/") return 2;
  if (op == "+" || op == "-") return 1;
  return 0;
}

// The bytes of the UTF-8 character that starts at index, so that a message never carries half
// of a character.
std::string CharacterAt(const std::string& text, size_t index) {
  const auto lead = static_cast<unsigned char>(text[index]);
  size_t length = 1;
  // A stray continuation byte keeps length 1. The loop below also stops at the end of the text or
  // at a byte that does not continue the character, so a broken sequence yields just the bytes
  // that are there.
  if (lead >= 0xF0) length = 4;
  else if (lead >= 0xE0) length = 3;
  else if (lead >= 0xC0) length = 2;
  size_t end = index + 1;
  while (end < text.size() && end < index + length &&
         (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    ++end;
  return text.substr(index, end - index);
}

}  // namespace

// ---- TFormulaStringParser ----------------------------------------------------------------------

void TFormulaStringParser::AddOperatorChar(char c) { FOperatorChars += c; }

// The decimal separator is sampled here, so one text is read under one setting from start to end.
// Characters added by AddOperatorChar stay in force for the next text.
void TFormulaStringParser::SetText(std::string_view text) {
  FText.assign(text.data(), text.size());
  FPosition = 1;
  FLength = static_cast<int>(FText.size());
  FDecimalSeparator = FormatSettings().DecimalSeparator;
}

namespace {

// Classes of the characters that do not depend on the tokenizer's settings; 4 (invalid) for
// the rest, which CharClass looks at further.
constexpr std::array<uint8_t, 256> BuildBaseClasses() {
  std::array<uint8_t, 256> classes{};
  // Bytes from 0x80 up, the underscore and other punctuation keep this class.
  for (auto& c : classes) c = tkInvalid;
  for (unsigned char c : {'\t', '\n', '\r', ' '}) classes[c] = tkWhiteSpace;
  classes[static_cast<unsigned char>('(')] = tkLeftParenthesis;
  classes[static_cast<unsigned char>(')')] = tkRightParenthesis;
  for (unsigned char c : {'*', '+', '-', '/'}) classes[c] = tkOperator;
  for (int c = '0'; c <= '9'; ++c) classes[static_cast<size_t>(c)] = tkNumber;
  for (int c = 'A'; c <= 'Z'; ++c) classes[static_cast<size_t>(c)] = tkVariable;
  for (int c = 'a'; c <= 'z'; ++c) classes[static_cast<size_t>(c)] = tkVariable;
  return classes;
}

constexpr std::array<uint8_t, 256> BaseClasses = BuildBaseClasses();

}  // namespace

// The fixed classes win, so adding a letter, a digit or one of the four basic operators as an
// operator character changes nothing. An added character is tested before the decimal separator
// and takes precedence over it.
uint8_t TFormulaStringParser::CharClass(char c) const {
  const uint8_t base = BaseClasses[static_cast<unsigned char>(c)];
  if (base != tkInvalid) return base;
  if (!FOperatorChars.empty() && FOperatorChars.find(c) != std::string::npos) return tkExtraOperator;
  // "." reads as the decimal point whatever the locale, so that stored formulas travel.
  if (c == '.' || c == FDecimalSeparator) return tkNumber;
  return tkInvalid;
}

// The characters of a token always stand together in the text, so a token is kept as its first
// index and taken out of the text once at the end.
bool TFormulaStringParser::NextToken(std::string& token, uint8_t& kind) {
  kind = 0;
  int start = 0;  // 1-based position of the token's first character; 0 while none is taken
  const char* text = FText.data();
  while (FPosition <= FLength) {
    const char c = text[FPosition - 1];
    uint8_t cls = CharClass(c);
    // A character of another class ends the token unless it joins it: a digit inside a name, or
    // the exponent of a number. In "2.5e-3" the "e" joins the number, and the "-" joins because it
    // follows the "e".
    if (kind != 0 && cls != kind) {
      const bool joins =
          (kind == tkVariable && c >= '0' && c <= '9') ||
          (kind == tkNumber &&
           (c == 'E' || c == 'e' ||
            (c == '-' && FPosition > 1 && (text[FPosition - 2] == 'E' || text[FPosition - 2] == 'e'))));
      if (joins) {
        ++FPosition;
        continue;
      }
      // The closing delimiter belongs to the token, so it is stepped over before the token is cut
      // out.
      if (kind == tkVariable && IsDelimiter(c)) ++FPosition;  // the closing delimiter
      break;
    }
    if (cls == tkWhiteSpace) {
      ++FPosition;
      continue;  // a token under way never gets here: white space differs from its kind
    }
    if (kind == 0 && IsDelimiter(c))
      cls = tkVariable;
    else if (cls == tkVariable && kind == 0 && !FVariableDelimiter.empty())
      cls = tkInvalid;  // bare words are not allowed when variables are wrapped
    kind = cls;
    if (cls == tkInvalid)
      throw EQuarnelError(
          Format(SFormulaInvalidTerm, {FPosition, CharacterAt(FText, static_cast<size_t>(FPosition - 1))}));
    if (start == 0) start = FPosition;
    ++FPosition;
    // A minus directly before a digit becomes the sign of a number. Subtraction therefore needs a
    // space after the minus: "7 - 2" gives three tokens, while "7 -2" gives the two numbers 7 and
    // -2, which InfixToPostfix rejects.
    if (c == '-' && FPosition - start == 1 && FPosition <= FLength) {
      const uint8_t next = CharClass(text[FPosition - 1]);
      if (next == tkNumber || next == tkVariable) kind = next;
    }
    // Operators and parentheses are one character long, so "((" gives two tokens.
    if (kind == tkOperator || kind == tkLeftParenthesis || kind == tkRightParenthesis ||
        kind == tkExtraOperator)
      break;
  }
  if (start == 0) {
    token.clear();
    return false;
  }
  // FPosition now stands one past the token: in " 12+" start is 2 and FPosition is 4, which gives
  // length 2.
  token.assign(text + start - 1, static_cast<size_t>(FPosition - start));
  if (kind == tkVariable && !FVariableDelimiter.empty()) {
    // With "%" as the delimiter, "%%" fails here for want of a name, and "%ab" fails the next test
    // for want of its closing delimiter.
    if (token.size() <= 2 * FVariableDelimiter.size())
      throw EQuarnelError(Format(SFormulaInvalidVariableName, {start, token}));
    if (!IsDelimiter(token.back()))
      throw EQuarnelError(Format(SFormulaVariableNotWrapped, {start, token}));
  }
  return true;
}

std::string TFormulaStringParser::UnwrapVariable(std::string_view name) const {
  return std::string(UnwrapName(name, FVariableDelimiter));
}

// ---- Stacks ------------------------------------------------------------------------------------

Extended TFloatStack::Pop() {
  // Unlike the string stack below, an empty number stack is an error, since there is no value that
  // could stand for a missing operand.
  if (FItems.empty()) throw EQuarnelError(SFormulaFloatStackBounds);
  const Extended value = FItems.back();
  FItems.pop_back();
  return value;
}

// An empty stack gives an empty string, not an exception. InfixToPostfix tests Empty first where
// the difference matters; PostfixToInfix does not.
std::string TStringStack::Pop() {
  if (FItems.empty()) return {};
  std::string value = std::move(FItems.back());
  FItems.pop_back();
  return value;
}

std::string TStringStack::Peek() const { return FItems.empty() ? std::string() : FItems.back(); }

// ---- TSimpleFormulaParser ----------------------------------------------------------------------

namespace {

// Number tokens are kept with "." so that a formula reads the same under any locale.
void NormaliseNumber(std::string& token) {
  const char separator = FormatSettings().DecimalSeparator;
  if (separator == '.') return;
  for (char& c : token)
    if (c == separator) c = '.';
}

// Plain decimals with at most 19 digits: the digits as an exact integer divided by an exact power
// of ten, which rounds once, as the general conversion does.
bool TryReadPlainDecimal(const std::string& token, char separator, Extended& value) {
  static constexpr Extended Powers[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                        1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                        1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L};
  // The digits are gathered as if there were no point, and the places after it are counted:
  // "-12.50" gives 1250 with 2 decimals, then 12.5, then the sign. Nineteen digits fit in 64 bits.
  // An exponent, a second point or a text without digits returns false and leaves value untouched.
  size_t i = 0;
  const bool negative = !token.empty() && token[0] == '-';
  if (negative) i = 1;
  uint64_t digits = 0;
  int count = 0;
  // Stays -1 until the point is seen, which also tells a second point from the first.
  int decimals = -1;
  for (; i < token.size(); ++i) {
    const char c = token[i];
    if (c >= '0' && c <= '9') {
      if (++count > 19) return false;
      digits = digits * 10 + static_cast<uint64_t>(c - '0');
      if (decimals >= 0) ++decimals;
    } else if ((c == '.' || c == separator) && decimals < 0) {
      decimals = 0;
    } else {
      return false;
    }
  }
  if (count == 0) return false;
  Extended v = static_cast<Extended>(digits);
  if (decimals > 0) v /= Powers[decimals];
  value = negative ? -v : v;
  return true;
}

Extended ReadNumber(const std::string& token) {
  Extended value = 0;
  const char separator = FormatSettings().DecimalSeparator;
  if (TryReadPlainDecimal(token, separator, value)) return value;
  // The general conversion expects a ".", so the token is copied and rewritten just when it holds
  // another separator. If this fails too, the message shows the token as it was written.
  if (separator == '.' || token.find(separator) == std::string::npos) {
    if (TryStrToFloatDot(token, value)) return value;
  } else {
    std::string text = token;
    NormaliseNumber(text);
    if (TryStrToFloatDot(text, value)) return value;
  }
  throw EConvertError(Format(SInvalidFloat, {token}));
}

}  // namespace

// Clearing makes every stored index wrong, so both epochs move: one makes LocateVariable start
// over, the other tells AskForVariable that its handler changed the lists.
void TSimpleFormulaParser::ClearVariables() {
  FVariableNames.clear();
  FVariableValues.clear();
  ++FVariablesEpoch;
  ++FClearEpoch;
}

void TSimpleFormulaParser::SetVariable(const std::string& name, Extended value) {
  const int index = IndexOfVariable(name);
  if (index >= 0) {
    // Overwriting a value moves no entry, so cached indexes stay good and the epoch is left alone.
    FVariableValues[static_cast<size_t>(index)] = value;
  } else {
    FVariableNames.push_back(name);
    FVariableValues.push_back(value);
    ++FVariablesEpoch;
  }
}

int TSimpleFormulaParser::IndexOfVariable(std::string_view name) const {
  return IndexOfName(UnwrapName(name, FVariableDelimiter), 0);
}

// Returns the first match at or after from, or -1. LocateVariable passes the number of names it
// has already looked through, so that just the later ones are compared.
int TSimpleFormulaParser::IndexOfName(std::string_view name, size_t from) const {
  // An empty name is handled apart because front and back may not be called on an empty string.
  if (name.empty()) {
    for (size_t i = from; i < FVariableNames.size(); ++i)
      if (FVariableNames[i].empty()) return static_cast<int>(i);
    return -1;
  }
  // Names are short and mostly of one length: the first and last bytes settle most of them
  // without a call to compare.
  const size_t size = name.size();
  const char first = name.front(), last = name.back();
  for (size_t i = from; i < FVariableNames.size(); ++i) {
    const std::string& candidate = FVariableNames[i];
    if (candidate.size() == size && candidate.front() == first && candidate.back() == last &&
        std::char_traits<char>::compare(candidate.data(), name.data(), size) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

Extended TSimpleFormulaParser::AskForVariable(const std::string& token, const std::string& name, bool plainName,
                                              int& index) {
  // The handler is offered the stored value, if there is one, and has the last word: when it
  // leaves found false, even a stored variable counts as undefined.
  bool found = index >= 0;
  Extended value = found ? FVariableValues[static_cast<size_t>(index)] : 0;
  // Taken before the call, because the handler can add or clear variables and so make index stale.
  const uint64_t epoch = FVariablesEpoch;
  FOnGetVariable(*this, name, value, found);
  if (!found) throw EQuarnelError(Format(SFormulaVariableNotDefined, {token}));
  // Unless the handler added or cleared variables, the index still holds (for a name that does
  // not unwrap a second time, as SetVariable would unwrap it).
  if (epoch != FVariablesEpoch || !plainName) {
    // SetVariable searches again, and -1 tells the caller that it has no index to keep.
    SetVariable(name, value);
    index = -1;
  } else if (index >= 0) {
    FVariableValues[static_cast<size_t>(index)] = value;
  } else {
    // The caller's search found no such name and the lists have not changed since, so the entry
    // can be appended without another search.
    FVariableNames.push_back(name);
    FVariableValues.push_back(value);
    ++FVariablesEpoch;
    index = static_cast<int>(FVariableNames.size() - 1);
  }
  return value;
}

Extended TSimpleFormulaParser::GetVariableValue(const std::string& name) {
  int index = IndexOfVariable(name);
  // Without a handler the stored value is the answer. With one, the handler is asked on each call,
  // even for a variable that is already stored.
  if (!FOnGetVariable) {
    if (index < 0) throw EQuarnelError(Format(SFormulaVariableNotDefined, {name}));
    return FVariableValues[static_cast<size_t>(index)];
  }
  const std::string unwrapped(UnwrapName(name, FVariableDelimiter));
  return AskForVariable(name, unwrapped, UnwrapName(unwrapped, FVariableDelimiter).size() == unwrapped.size(), index);
}

// The text is not checked here: a mistake in it shows when the postfix form is first needed. The
// old postfix text must go, since GetPostfixFormula converts just when that text is empty.
void TSimpleFormulaParser::SetFormula(std::string text) {
  FFormula = std::move(text);
  FPostfixFormula.clear();
  FCompiled.reset();
}

const std::string& TSimpleFormulaParser::GetFormula() {
  // With both texts empty there is nothing to convert, and the result is empty.
  if (FFormula.empty() && !FPostfixFormula.empty()) FFormula = PostfixToInfix(FPostfixFormula);
  return FFormula;
}

void TSimpleFormulaParser::SetPostfixFormula(std::string text) {
  FPostfixFormula = std::move(text);
  FFormula.clear();
  FCompiled.reset();
}

const std::string& TSimpleFormulaParser::GetPostfixFormula() {
  if (FPostfixFormula.empty() && !FFormula.empty()) FPostfixFormula = InfixToPostfix(FFormula);
  return FPostfixFormula;
}

std::unique_ptr<TFormulaStringParser> TSimpleFormulaParser::CreateTokenizer() const {
  auto tokenizer = std::make_unique<TFormulaStringParser>();
  tokenizer->SetVariableDelimiter(FVariableDelimiter);
  return tokenizer;
}

// Operators wait on a stack until an operator that does not bind tighter, a closing parenthesis or
// the end releases them. "2 * (3 + 4)" becomes "2 3 4 + *".
std::string TSimpleFormulaParser::InfixToPostfix(std::string_view infix) const {
  if (infix.empty()) throw EQuarnelError(SFormulaNoFormula);
  const auto tokenizer = CreateTokenizer();
  tokenizer->SetText(infix);
  // Goes to 1 at an operand and back to 0 at an operator, so the two must alternate: "3 4" fails
  // at 4, "+ 3" fails at the plus, and "3 +" fails at the end with 0.
  int operands = 0;
  int depth = 0;
  TStringStack stack;
  std::string output;
  const auto append = [&output](std::string_view text) {
    if (!output.empty()) output += ' ';
    output += text;
  };
  std::string token;
  uint8_t kind = 0;
  while (tokenizer->NextToken(token, kind)) {
    switch (kind) {
      case tkNumber:
      case tkVariable:
        if (kind == tkNumber) NormaliseNumber(token);
        append(token);
        if (++operands > 1) throw EQuarnelError(Format(SFormulaTokenPosition, {token}));
        break;
      case tkLeftParenthesis:
        stack.Push(token);
        ++depth;
        break;
      case tkRightParenthesis:
        // Releases everything back to the matching "("; an empty stack means that there was none.
        for (;;) {
          if (stack.Empty()) throw EQuarnelError(SFormulaParentheses);
          if (stack.Peek() == "(") break;
          append(stack.Pop());
        }
        stack.Pop();
        --depth;
        break;
      default: {  // an operator
        const int precedence = Precedence(token);
        // Equal precedence releases too, which groups from the left: "8 - 3 - 2" becomes "8 3 - 2
        // -". A "(" stops the loop whatever the precedence.
        while (!stack.Empty() && stack.Peek() != "(" && Precedence(stack.Peek()) >= precedence)
          append(stack.Pop());
        stack.Push(token);
        if (--operands < 0) throw EQuarnelError(Format(SFormulaTokenPosition, {token}));
        break;
      }
    }
  }
  // Tested before the stack is emptied, as an open "(" would otherwise be written into the output.
  if (depth != 0) throw EQuarnelError(SFormulaParentheses);
  if (operands != 1) throw EQuarnelError(SFormulaOperandCount);
  while (!stack.Empty()) append(stack.Pop());
  return output;
}

std::string TSimpleFormulaParser::PostfixToInfix(std::string_view postfix) const {
  const auto tokenizer = CreateTokenizer();
  tokenizer->SetText(postfix);
  TStringStack stack;
  std::string token;
  uint8_t kind = 0;
  while (tokenizer->NextToken(token, kind)) {
    if (kind == tkNumber || kind == tkVariable) {
      stack.Push(token);
    } else if (IsOperatorKind(kind)) {
      // The right operand was pushed last and so comes off first. Each operation gets its own
      // parentheses, so precedence need not be known: "2 3 4 + *" gives "(2 * (3 + 4))". The
      // spaces keep a minus apart from a number after it when the text is read again.
      const std::string right = stack.Pop();
      const std::string left = stack.Pop();
      stack.Push("(" + left + " " + token + " " + right + ")");
    }
  }
  return stack.Pop();
}

// The error met while compiling is raised with its kind kept, so a bad number still arrives as
// EConvertError.
void TSimpleFormulaParser::RaiseCompiledFailure(const TCompiledFormula& compiled) {
  if (compiled.FailIsConvert) throw EConvertError(compiled.FailMessage);
  throw EQuarnelError(compiled.FailMessage);
}

void TSimpleFormulaParser::RaiseStackBounds() { throw EQuarnelError(SFormulaFloatStackBounds); }

void TSimpleFormulaParser::RaiseDivisionByZero() { throw EZeroDivide(SFormulaDivisionByZero); }

std::shared_ptr<TSimpleFormulaParser::TCompiledFormula> TSimpleFormulaParser::Compile(
    const std::string& postfix) const {
  auto compiled = std::make_shared<TCompiledFormula>();
  // Kept so that Compiled can see when the setting has changed; the separator affects how numbers
  // are split off and read.
  compiled->DecimalSeparator = FormatSettings().DecimalSeparator;
  auto add = [&compiled](TCompiledFormula::TOp op, uint32_t variable = 0, Extended number = 0) {
    compiled->Steps.push_back({op, variable, number});
  };
  TFormulaStringParser tokenizer;
  tokenizer.SetVariableDelimiter(FVariableDelimiter);
  try {
    tokenizer.SetText(postfix);
    std::string token;
    uint8_t kind = 0;
    while (tokenizer.NextToken(token, kind)) {
      switch (kind) {
        case tkNumber:
          add(TCompiledFormula::opNumber, 0, ReadNumber(token));
          ++compiled->Operands;
          break;
        case tkVariable: {
          // Each distinct token gets one slot, found by a linear search: in "x x *" both steps
          // refer to slot 0. The tokens are compared with their delimiters, while Name holds the
          // unwrapped form used for lookup.
          auto& variables = compiled->Variables;
          size_t index = 0;
          while (index < variables.size() && variables[index].Token != token) ++index;
          if (index == variables.size()) {
            TCompiledFormula::TVariable& variable = variables.emplace_back();
            variable.Token = token;
            variable.Name = UnwrapName(token, FVariableDelimiter);
            variable.PlainName = UnwrapName(variable.Name, FVariableDelimiter).size() == variable.Name.size();
          }
          add(TCompiledFormula::opVariable, static_cast<uint32_t>(index));
          ++compiled->Operands;
          break;
        }
        case tkOperator:
          // The first character is enough, since operator tokens are one character long.
          switch (token[0]) {
            case '+': add(TCompiledFormula::opAdd); break;
            case '-': add(TCompiledFormula::opSubtract); break;
            case '*': add(TCompiledFormula::opMultiply); break;
            default: add(TCompiledFormula::opDivide); break;
          }
          break;
        default:
          break;  // parentheses carry no meaning in postfix text
      }
    }
  } catch (const EConvertError& e) {
    // The error is stored, not passed on. The steps read before it stay in the list, and opFail
    // comes after them as the last step.
    compiled->FailIsConvert = true;
    compiled->FailMessage = e.what();
    add(TCompiledFormula::opFail);
  } catch (const EQuarnelError& e) {
    compiled->FailMessage = e.what();
    add(TCompiledFormula::opFail);
  }
  BuildProgram(*compiled);
  return compiled;
}

// Fuses the steps so that fewer values pass through the stack. A roPush step holds a chain of
// operands combined from left to right, roOperate a chain whose result is then combined with the
// value below it, and roOperateStack an operator on two stacked values. For "a b + c d + *" the
// program is a push of a + b, then an operate step with c + d and "*".
void TSimpleFormulaParser::BuildProgram(TCompiledFormula& compiled) {
  using TC = TCompiledFormula;
  std::vector<TC::TRunStep>& program = compiled.Program;
  program.clear();
  program.reserve(compiled.Steps.size());
  const auto single = [](const TC::TRunStep& step) { return step.Op == TC::roPush && step.Count == 1; };
  const auto isNumber = [&single](const TC::TRunStep& step) { return single(step) && !(step.Variables & 1); };
  for (const TC::TStep& step : compiled.Steps) {
    switch (step.Op) {
      case TC::opNumber:
      case TC::opVariable: {
        TC::TRunStep& push = program.emplace_back();
        push.Count = 1;
        push.Number[0] = step.Op == TC::opNumber ? step.Number : 0;
        push.Variable[0] = step.Op == TC::opVariable ? step.Variable : 0;
        // A bit mask: bit k is set when operand k of the chain is a variable, and clear when it is
        // the number in Number[k].
        push.Variables = step.Op == TC::opVariable ? 1 : 0;
        break;
      }
      case TC::opFail:
        program.emplace_back().Op = TC::roFail;
        break;
      default: {
        const size_t count = program.size();
        TC::TRunStep* left = count >= 2 ? &program[count - 2] : nullptr;
        TC::TRunStep* right = count >= 1 ? &program[count - 1] : nullptr;
        // A chain can take in one more operand but not another chain, as it runs strictly from
        // left to right.
        if (left && left->Op == TC::roPush && single(*right)) {
          if (isNumber(*left) && isNumber(*right) &&
              !(step.Op == TC::opDivide && std::fabs(right->Number[0]) < 1e-9L)) {
            // Two numbers are combined at once, so "a 2 3 + *" ends as the single chain a * 5. A
            // division by a number below 1e-9 in size is not folded but stays in the program.
            left->Number[0] = Operate(step.Op, left->Number[0], right->Number[0]);
            program.pop_back();
            break;
          }
          if (left->Count < TC::ChainLength) {
            // The chain gains the operand: its value is combined with it as the pushes would be.
            const int k = left->Count;
            // Operator k - 1 stands between operands k - 1 and k, so a chain has one operator
            // fewer than operands.
            left->Operators[k - 1] = step.Op;
            left->Number[k] = right->Number[0];
            left->Variable[k] = right->Variable[0];
            if (right->Variables & 1) left->Variables |= uint8_t(1u << k);
            ++left->Count;
            program.pop_back();
            break;
          }
        }
        // Here the right side is a chain itself, the left chain is full, or the left value is
        // already on the stack. If the right side is still a plain push, it takes on the operator;
        // otherwise both values are on the stack and a separate step combines them.
        if (right && right->Op == TC::roPush) {
          right->Op = TC::roOperate;
          right->Final = step.Op;
        } else {
          TC::TRunStep& operate = program.emplace_back();
          operate.Op = TC::roOperateStack;
          operate.Final = step.Op;
        }
        break;
      }
    }
  }
}

// Between two clears, entries are appended or overwritten but not moved, so an index once found
// holds until FClearEpoch changes. After a miss, Searched avoids repeated work: with 3 names
// searched and a fourth added, just the fourth is compared.
int TSimpleFormulaParser::LocateVariable(const TCompiledFormulaVariable& variable) const {
  if (variable.ClearEpoch != FClearEpoch) {
    variable.ClearEpoch = FClearEpoch;
    variable.Index = -1;
    variable.Searched = 0;
  }
  if (variable.Index < 0 && variable.Searched < FVariableNames.size()) {
    variable.Index = IndexOfName(variable.Name, variable.Searched);
    variable.Searched = FVariableNames.size();
  }
  return variable.Index;
}

const std::shared_ptr<TSimpleFormulaParser::TCompiledFormula>& TSimpleFormulaParser::Compiled() {
  const std::string& postfix = GetPostfixFormula();
  if (postfix.empty()) throw EQuarnelError(SFormulaNotInitialized);
  // A changed decimal separator calls for a new compilation, because the same text may now split
  // into other tokens.
  if (!FCompiled || FCompiled->DecimalSeparator != FormatSettings().DecimalSeparator) FCompiled = Compile(postfix);
  return FCompiled;
}

Extended TSimpleFormulaParser::Evaluate() {
  if (!FOnGetVariable) {
    const TCompiledFormula& compiled = *Compiled();
    // The program names a variable by its slot, and the value is fetched during the run, so a
    // value set since the last run counts without compiling again.
    return Run(compiled, [this, &compiled](uint32_t slot) {
      const TCompiledFormula::TVariable& variable = compiled.Variables[slot];
      const int index = LocateVariable(variable);
      if (index < 0) throw EQuarnelError(Format(SFormulaVariableNotDefined, {variable.Token}));
      return FVariableValues[static_cast<size_t>(index)];
    });
  }
  // A variable handler may set another formula, which drops the compiled form being run.
  const std::shared_ptr<TCompiledFormula> running = Compiled();
  const TCompiledFormula& compiled = *running;
  return Run(compiled, [this, &compiled](uint32_t slot) {
    const TCompiledFormula::TVariable& variable = compiled.Variables[slot];
    int index = LocateVariable(variable);
    const Extended value = AskForVariable(variable.Token, variable.Name, variable.PlainName, index);
    // AskForVariable gives an index when it still points at the entry, also for one it has just
    // added, and this saves the next search. Otherwise the impossible epoch makes LocateVariable
    // start over.
    if (index >= 0)
      variable.Index = index;
    else
      variable.ClearEpoch = ~uint64_t(0);  // look again next time
    return value;
  });
}

Extended TSimpleFormulaParser::EvaluateReading(const TReadVariable& read) {
  // The callback supplies the values in place of the stored variables and the handler. Holding the
  // shared pointer keeps the program alive if the callback sets another formula.
  const std::shared_ptr<TCompiledFormula> running = Compiled();
  const TCompiledFormula& compiled = *running;
  return Run(compiled, [&read, &compiled](uint32_t slot) { return read(slot, compiled.Variables[slot].Name); });
}

// ---- Solving -----------------------------------------------------------------------------------

namespace {

// "|" is division with its operands swapped: "p q |" means q / p. Invert writes it, and
// ResolveReverseDivisions removes it again.
bool IsReverseDivision(const std::string& text) { return text.size() == 1 && text[0] == '|'; }

}  // namespace

std::vector<TSimpleFormulaParser::TToken> TSimpleFormulaParser::SolverTokens(std::string_view text) const {
  const auto tokenizer = CreateTokenizer();
  // Just the solver's tokenizer knows "|"; the one used for ordinary formulas rejects it as an
  // invalid character.
  tokenizer->AddOperatorChar('|');
  tokenizer->SetText(text);
  std::vector<TToken> tokens;
  std::string token;
  uint8_t kind = 0;
  while (tokenizer->NextToken(token, kind)) {
    if (kind == tkNumber) NormaliseNumber(token);
    tokens.push_back({token, kind});
  }
  return tokens;
}

namespace {

template <typename Tokens>
std::string JoinTokens(const Tokens& tokens, size_t first, size_t last) {
  std::string text;
  for (size_t i = first; i < last; ++i) {
    if (i > first) text += ' ';
    text += tokens[i].Text;
  }
  return text;
}

template <typename Tokens>
bool HoldsToken(const Tokens& tokens, size_t first, size_t last, const std::string& text) {
  // Whole tokens are compared, delimiters included, so looking for "x" does not find "x1".
  for (size_t i = first; i < last; ++i)
    if (tokens[i].Text == text) return true;
  return false;
}

// The first index of the last complete operand of [first, last): read from the end, an operator
// asks for one operand more and an operand settles one.
template <typename Tokens>
size_t LastOperandStart(const Tokens& tokens, size_t first, size_t last) {
  // For "2 3 4 +" the count goes to 2 at the plus, 1 at the 4 and 0 at the 3, so the operand is "3
  // 4 +" and starts at index 1.
  int needed = 1;
  for (size_t i = last; i-- > first;) {
    needed += IsOperatorKind(tokens[i].Kind) ? 1 : -1;
    if (needed == 0) return i;
  }
  return first;
}

}  // namespace

// Works from the outermost operator inwards, moving the operand without v to the other side by the
// opposite operation, until v stands alone. The result is the text that follows the result's name:
// "x 2 * 3 +" gives "3 - 2 / ", which after r reads (r - 3) / 2.
std::string TSimpleFormulaParser::Invert(const std::vector<TToken>& tokens, size_t first, size_t last,
                                         const std::string& v) const {
  std::string result;
  while (last > first) {
    if (last - first == 1 && tokens[first].Text == v) break;
    const TToken& op = tokens[last - 1];
    // The last token of a postfix range must be its operator; text with operands left over ends up
    // here.
    if (op.Kind != tkOperator) throw EQuarnelError(Format(SFormulaInvalidToken, {op.Text}));
    const size_t operandStart = LastOperandStart(tokens, first, last - 1);
    const bool inLeft = HoldsToken(tokens, first, operandStart, v);
    const bool inRight = HoldsToken(tokens, operandStart, last - 1, v);
    // With v on both sides of an operator, moving one operand across cannot isolate it.
    if (inLeft && inRight) throw EQuarnelError(Format(SFormulaVariableTwice, {v}));
    if (!inLeft && !inRight) throw EQuarnelError(Format(SFormulaVariableMissing, {v}));
    const std::string other =
        inRight ? JoinTokens(tokens, first, operandStart) : JoinTokens(tokens, operandStart, last - 1);
    switch (op.Text[0]) {
      case '*': result += other + " / "; break;
      case '+': result += other + " - "; break;
      // From a - x = r follows x = (r - a) * -1, written this way because r already stands first
      // in the text. From x - a = r follows x = r + a.
      case '-': result += inRight ? other + " - -1 * " : other + " + "; break;
      // From a / x = r follows x = a / r. Since r comes first, this needs the swapped division.
      default: result += inRight ? other + " | " : other + " * "; break;
    }
    if (inRight) {
      first = operandStart;
      last = last - 1;
    } else {
      last = operandStart;
    }
  }
  return result;
}

std::string TSimpleFormulaParser::ResolveReverseDivisions(const std::vector<TToken>& tokens, size_t first,
                                                          size_t last) const {
  bool hasReverse = false;
  for (size_t i = first; i < last && !hasReverse; ++i) hasReverse = IsReverseDivision(tokens[i].Text);
  // Also ends the recursion for ranges without a "|".
  if (!hasReverse) return JoinTokens(tokens, first, last);
  std::string output;
  for (size_t i = last; i-- > first;) {
    if (!IsReverseDivision(tokens[i].Text)) {
      output = tokens[i].Text + " " + output;
      continue;
    }
    // Handles the last "|"; those before it are dealt with by the two recursive calls. All that
    // precedes y is taken as x, which fits text that begins with the result name and applies one
    // operation after another to it: "r a | 2 /" becomes "a r / 2 /".
    const size_t operandStart = LastOperandStart(tokens, first, i);
    const std::string y = ResolveReverseDivisions(tokens, operandStart, i);
    const std::string x = ResolveReverseDivisions(tokens, first, operandStart);
    return y + " " + x + " / " + output;
  }
  return output;
}

// Takes both names without delimiters and returns postfix text for the variable in terms of the
// result. The parser's own formula stays as it is.
std::string TSimpleFormulaParser::SolveFor(const std::string& variableName, const std::string& resultName) {
  const std::string v = FVariableDelimiter + variableName + FVariableDelimiter;
  const std::string r = FVariableDelimiter + resultName + FVariableDelimiter;
  const std::string postfix = GetPostfixFormula();
  const std::vector<TToken> tokens = SolverTokens(postfix);
  // A result name that is already a variable of the formula would mix two values in the answer.
  // Using the solved variable's own name is allowed, since Invert takes it out.
  if (v != r && HoldsToken(tokens, 0, tokens.size(), r))
    throw EQuarnelError(Format(SFormulaResultNameUsed, {r}));
  // A formula without the variable comes back unchanged, not as an error.
  if (!HoldsToken(tokens, 0, tokens.size(), v)) return postfix;
  const std::string inverse = r + " " + Invert(tokens, 0, tokens.size(), v);
  // The text is split again because Invert returns a string, and a "|" must be found as a token
  // before it can be resolved.
  const std::vector<TToken> inverseTokens = SolverTokens(inverse);
  bool hasReverse = false;
  for (const TToken& token : inverseTokens) hasReverse = hasReverse || IsReverseDivision(token.Text);
  if (!hasReverse) return inverse;
  return ResolveReverseDivisions(inverseTokens, 0, inverseTokens.size());
}
