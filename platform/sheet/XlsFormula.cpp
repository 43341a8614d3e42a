/*
 * Turns formula text into BIFF8 token bytes in one pass, with no syntax tree in between. A
 * recursive descent parser has one method per precedence level, from comparisons down to single
 * operands, and each level emits its operator after both operands, which yields the reverse Polish
 * order by itself. The levels share a read position, an output vector and a flag that tells
 * whether operands belong to a function's argument list. A syntax or lookup failure throws a
 * string, which the parser's entry method turns into false with a reason.
 */
#include "platform/sheet/XlsFormula.h"

#include <cctype>
#include <cstring>
#include <map>

#include "platform/rtl/SysUtils.h"
#include "platform/sheet/SheetInternal.h"

namespace {

struct TFunctionInfo {
  uint16_t Index;
  int MinArgs;
  int MaxArgs;  // equal to MinArgs: a function of fixed arity (tFunc)
};

// Maps upper-case names to the function numbers stored in the tokens and to the accepted argument
// counts; Primary upper-cases a name before the lookup. Equal counts make Primary use the token
// that carries no argument count, so a wrong pair here changes the byte layout and not just the
// check.
const std::map<std::string, TFunctionInfo>& Functions() {
  static const std::map<std::string, TFunctionInfo> table = {
      {"COUNT", {0, 0, 30}},     {"IF", {1, 2, 3}},          {"ISNA", {2, 1, 1}},
      {"ISERROR", {3, 1, 1}},    {"SUM", {4, 0, 30}},        {"AVERAGE", {5, 1, 30}},
      {"MIN", {6, 1, 30}},       {"MAX", {7, 1, 30}},        {"ROW", {8, 0, 1}},
      {"COLUMN", {9, 0, 1}},     {"NA", {10, 0, 0}},         {"NPV", {11, 2, 30}},
      {"STDEV", {12, 1, 30}},    {"DOLLAR", {13, 1, 2}},     {"FIXED", {14, 1, 3}},
      {"PI", {19, 0, 0}},        {"SQRT", {20, 1, 1}},       {"EXP", {21, 1, 1}},
      {"LN", {22, 1, 1}},        {"LOG10", {23, 1, 1}},      {"ABS", {24, 1, 1}},
      {"INT", {25, 1, 1}},       {"SIGN", {26, 1, 1}},       {"ROUND", {27, 2, 2}},
      {"LOOKUP", {28, 2, 3}},    {"INDEX", {29, 2, 4}},      {"REPT", {30, 2, 2}},
      {"MID", {31, 3, 3}},       {"LEN", {32, 1, 1}},        {"VALUE", {33, 1, 1}},
      {"TRUE", {34, 0, 0}},      {"FALSE", {35, 0, 0}},      {"AND", {36, 1, 30}},
      {"OR", {37, 1, 30}},       {"NOT", {38, 1, 1}},        {"MOD", {39, 2, 2}},
      {"TEXT", {48, 2, 2}},      {"VAR", {46, 1, 30}},       {"PV", {56, 3, 5}},
      {"FV", {57, 3, 5}},        {"PMT", {59, 3, 5}},        {"RATE", {60, 3, 6}},
      {"DATE", {65, 3, 3}},      {"TIME", {66, 3, 3}},       {"DAY", {67, 1, 1}},
      {"MONTH", {68, 1, 1}},     {"YEAR", {69, 1, 1}},       {"WEEKDAY", {70, 1, 2}},
      {"HOUR", {71, 1, 1}},      {"MINUTE", {72, 1, 1}},     {"SECOND", {73, 1, 1}},
      {"NOW", {74, 0, 0}},       {"ROWS", {76, 1, 1}},       {"COLUMNS", {77, 1, 1}},
      {"SEARCH", {82, 2, 3}},    {"MATCH", {64, 2, 3}},      {"HLOOKUP", {101, 3, 4}},
      {"VLOOKUP", {102, 3, 4}},  {"ISREF", {105, 1, 1}},     {"LOG", {109, 1, 2}},
      {"CHAR", {111, 1, 1}},     {"LOWER", {112, 1, 1}},     {"UPPER", {113, 1, 1}},
      {"PROPER", {114, 1, 1}},   {"LEFT", {115, 1, 2}},      {"RIGHT", {116, 1, 2}},
      {"EXACT", {117, 2, 2}},    {"TRIM", {118, 1, 1}},      {"REPLACE", {119, 4, 4}},
      {"SUBSTITUTE", {120, 3, 4}}, {"CODE", {121, 1, 1}},    {"FIND", {124, 2, 3}},
      {"ISERR", {126, 1, 1}},    {"ISTEXT", {127, 1, 1}},    {"ISNUMBER", {128, 1, 1}},
      {"ISBLANK", {129, 1, 1}},  {"T", {130, 1, 1}},         {"N", {131, 1, 1}},
      {"DATEVALUE", {140, 1, 1}}, {"TIMEVALUE", {141, 1, 1}}, {"CLEAN", {162, 1, 1}},
      {"PRODUCT", {183, 0, 30}}, {"DAYS360", {220, 2, 3}},   {"TODAY", {221, 0, 0}},
      {"MEDIAN", {227, 1, 30}},  {"SUMPRODUCT", {228, 1, 30}}, {"CEILING", {288, 2, 2}},
      {"FLOOR", {285, 2, 2}},    {"ROUNDUP", {212, 2, 2}},   {"ROUNDDOWN", {213, 2, 2}},
      {"RANK", {216, 2, 3}},     {"COUNTA", {169, 0, 30}},   {"CONCATENATE", {336, 0, 30}},
      {"POWER", {337, 2, 2}},    {"SUMIF", {345, 2, 3}},     {"COUNTIF", {346, 2, 2}},
      {"COUNTBLANK", {347, 1, 1}},
  };
  return table;
}

// Holds references to the text and the output, so both must outlive it. One object compiles one
// formula: FPos starts at 0 and nothing resets it.
class TCompiler {
public:
  TCompiler(const std::string& text, std::vector<uint8_t>& out) : FText(text), FOut(out) {}

  bool Run(std::string& reason) {
    try {
      Comparison();
      // Comparison stops quietly at the first character that continues no expression, so text left
      // over means a syntax error: "1 2" stops at the 2. At most 10 characters of the rest go into
      // the reason.
      if (FPos != FText.size()) Fail("unexpected \"" + FText.substr(FPos, 10) + "\"");
      return true;
    } catch (const std::string& why) {
      reason = why;
      return false;
    }
  }

private:
  [[noreturn]] void Fail(const std::string& why) { throw why; }

  char Peek(size_t ahead = 0) const { return FPos + ahead < FText.size() ? FText[FPos + ahead] : '\0'; }
  void SkipBlanks() {
    while (FPos < FText.size() && (FText[FPos] == ' ' || FText[FPos] == '\t' || FText[FPos] == '\r' || FText[FPos] == '\n'))
      ++FPos;
  }
  void Emit(uint8_t b) { FOut.push_back(b); }
  void Emit16(uint16_t v) {
    Emit(static_cast<uint8_t>(v & 0xFF));
    Emit(static_cast<uint8_t>(v >> 8));
  }

  void Comparison() {
    Concat();
    for (;;) {
      SkipBlanks();
      uint8_t token = 0;
      // The two-character operators are tested first; otherwise "<=" would be taken as "<" and
      // Concat would then fail on the "=".
      if (Peek() == '<' && Peek(1) == '=') { token = 0x0A; FPos += 2; }
      else if (Peek() == '>' && Peek(1) == '=') { token = 0x0C; FPos += 2; }
      else if (Peek() == '<' && Peek(1) == '>') { token = 0x0E; FPos += 2; }
      else if (Peek() == '<') { token = 0x09; ++FPos; }
      else if (Peek() == '>') { token = 0x0D; ++FPos; }
      else if (Peek() == '=') { token = 0x0B; ++FPos; }
      else return;
      Concat();
      Emit(token);
    }
  }

  void Concat() {
    Additive();
    for (SkipBlanks(); Peek() == '&'; SkipBlanks()) {
      ++FPos;
      Additive();
      Emit(0x08);
    }
  }

  void Additive() {
    Multiplicative();
    for (SkipBlanks(); Peek() == '+' || Peek() == '-'; SkipBlanks()) {
      const uint8_t token = Peek() == '+' ? 0x03 : 0x04;
      ++FPos;
      Multiplicative();
      Emit(token);
    }
  }

  void Multiplicative() {
    Power();
    for (SkipBlanks(); Peek() == '*' || Peek() == '/'; SkipBlanks()) {
      const uint8_t token = Peek() == '*' ? 0x05 : 0x06;
      ++FPos;
      Power();
      Emit(token);
    }
  }

  // The loop makes "^" group from the left: 2^3^2 becomes 2 3 ^ 2 ^, which is 64 and not 512.
  // Reading both sides with Unary lets 2^-1 through without parentheses.
  void Power() {
    Unary();
    for (SkipBlanks(); Peek() == '^'; SkipBlanks()) {
      ++FPos;
      Unary();
      Emit(0x07);
    }
  }

  // Negation binds tighter than "%", which binds tighter than "^".
  void Unary() {
    SkipBlanks();
    std::vector<uint8_t> signs;
    while (Peek() == '-' || Peek() == '+') {
      signs.push_back(Peek() == '-' ? 0x13 : 0x12);
      ++FPos;
      SkipBlanks();
    }
    Primary();
    // The sign nearest the operand applies first, so the signs come out in reverse: -+5 gives the
    // operand, then 0x12, then 0x13.
    for (auto it = signs.rbegin(); it != signs.rend(); ++it) Emit(*it);
    for (SkipBlanks(); Peek() == '%'; SkipBlanks()) {
      ++FPos;
      Emit(0x14);
    }
  }

  // A cell reference at FPos: [$]letters[$]digits. Reads it when present.
  bool ReadRef(int& col, int& row, bool& colRel, bool& rowRel) {
    // Works on a copy of the position and moves FPos only on success, so after false Primary can
    // read the same characters as a name. AB12 gives c = 1 * 26 + 2 = 28, thus column 27 and row
    // 11, both counted from 0.
    size_t p = FPos;
    colRel = rowRel = true;
    if (p < FText.size() && FText[p] == '$') { colRel = false; ++p; }
    long c = 0;
    size_t letters = 0;
    while (p < FText.size() && std::isalpha(static_cast<unsigned char>(FText[p])) && letters < 4) {
      c = c * 26 + (std::toupper(static_cast<unsigned char>(FText[p])) - 'A' + 1);
      ++p;
      ++letters;
    }
    if (letters == 0 || letters > 3) return false;
    if (p < FText.size() && FText[p] == '$') { rowRel = false; ++p; }
    long r = 0;
    size_t digits = 0;
    // Eight digits fit a long without overflow. A ninth stays unread and makes the check for a
    // following name character refuse the reference.
    while (p < FText.size() && std::isdigit(static_cast<unsigned char>(FText[p])) && digits < 8) {
      r = r * 10 + (FText[p] - '0');
      ++p;
      ++digits;
    }
    // LOG10( has the shape of a reference up to its bracket, and only the check after this one
    // leaves it to be read as a function name.
    if (digits == 0) return false;
    // A reference is not followed by a name character or "(" (that would be a function).
    if (p < FText.size() && (std::isalnum(static_cast<unsigned char>(FText[p])) || FText[p] == '_' ||
                             FText[p] == '(' || FText[p] == '.' || FText[p] == '!'))
      return false;
    if (c > MaxSheetColumns || r < 1 || r > MaxSheetRows) Fail("a reference off the sheet");
    col = static_cast<int>(c - 1);
    row = static_cast<int>(r - 1);
    FPos = p;
    return true;
  }

  void EmitRefBody(int col, int row, bool colRel, bool rowRel) {
    // The row takes one word; the column shares the other with the flags for a relative column
    // (0x4000) and a relative row (0x8000). $C5 gives the row word 4 and the column word 0x8002.
    Emit16(static_cast<uint16_t>(row));
    Emit16(static_cast<uint16_t>(col | (colRel ? 0x4000 : 0) | (rowRel ? 0x8000 : 0)));
  }

  void Primary() {
    SkipBlanks();
    const char ch = Peek();
    if (ch == '\0') Fail("the formula ends too early");
    if (ch == '(') {
      ++FPos;
      // Parentheses switch the operands inside them to value-class tokens even within arguments;
      // the old state comes back afterwards for the arguments that follow.
      const bool saved = FInArguments;
      FInArguments = false;
      Comparison();
      FInArguments = saved;
      SkipBlanks();
      if (Peek() != ')') Fail("a \")\" is missing");
      ++FPos;
      Emit(0x15);
      return;
    }
    if (ch == '"') {
      std::string value;
      ++FPos;
      for (;;) {
        if (FPos >= FText.size()) Fail("a text is not closed");
        if (FText[FPos] == '"') {
          if (Peek(1) == '"') {
            value += '"';
            FPos += 2;
            continue;
          }
          ++FPos;
          break;
        }
        value += FText[FPos++];
      }
      const std::u16string units = sheetfile::Utf8ToUtf16(value);
      // The length goes into one byte, and it counts UTF-16 units, so a character outside the
      // basic plane counts as two.
      if (units.size() > 255) Fail("a text longer than 255 characters");
      // One byte a unit is enough while all units are at most 0xFF; a single larger unit makes the
      // whole text two bytes a unit. The byte after the length tells which form follows.
      bool compressed = true;
      for (char16_t u : units) compressed = compressed && u <= 0xFF;
      Emit(0x17);
      Emit(static_cast<uint8_t>(units.size()));
      Emit(compressed ? 0x00 : 0x01);
      for (char16_t u : units) {
        if (compressed) Emit(static_cast<uint8_t>(u));
        else Emit16(static_cast<uint16_t>(u));
      }
      return;
    }
    if (ch == '#') {
      static const std::pair<const char*, uint8_t> errors[] = {
          {"#NULL!", 0x00}, {"#DIV/0!", 0x07}, {"#VALUE!", 0x0F}, {"#REF!", 0x17},
          {"#NAME?", 0x1D}, {"#NUM!", 0x24},   {"#N/A", 0x2A}};
      for (const auto& [text, code] : errors) {
        if (FText.compare(FPos, std::strlen(text), text) == 0) {
          FPos += std::strlen(text);
          Emit(0x1C);
          Emit(code);
          return;
        }
      }
      Fail("an unknown error value");
    }
    if (std::isdigit(static_cast<unsigned char>(ch)) || ch == '.') {
      const size_t start = FPos;
      while (std::isdigit(static_cast<unsigned char>(Peek())) || Peek() == '.') ++FPos;
      // The exponent is taken only when a digit follows, directly or after a sign. In "2E" the
      // number ends at the 2, and the E is left over for Run to report.
      if ((Peek() == 'E' || Peek() == 'e') &&
          (std::isdigit(static_cast<unsigned char>(Peek(1))) ||
           ((Peek(1) == '+' || Peek(1) == '-') && std::isdigit(static_cast<unsigned char>(Peek(2)))))) {
        FPos += 2;
        while (std::isdigit(static_cast<unsigned char>(Peek()))) ++FPos;
      }
      Extended value = 0;
      if (!TryStrToFloatDot(FText.substr(start, FPos - start), value)) Fail("an unreadable number");
      const double v = static_cast<double>(value);
      // Whole numbers up to 65535 take the short integer token, others the eight bytes of a
      // double: 1E5 is whole but too large. The range is tested before the cast, since converting
      // a double outside the range of uint16_t is undefined.
      if (v >= 0 && v <= 65535 && v == static_cast<double>(static_cast<uint16_t>(v))) {
        Emit(0x1E);
        Emit16(static_cast<uint16_t>(v));
      } else {
        Emit(0x1F);
        uint8_t bytes[8];
        std::memcpy(bytes, &v, 8);
        for (uint8_t b : bytes) Emit(b);
      }
      return;
    }
    int col1, row1;
    bool colRel1, rowRel1;
    if (ch == '$' || std::isalpha(static_cast<unsigned char>(ch))) {
      if (ReadRef(col1, row1, colRel1, rowRel1)) {
        SkipBlanks();
        if (Peek() == ':') {
          ++FPos;
          SkipBlanks();
          int col2, row2;
          bool colRel2, rowRel2;
          if (!ReadRef(col2, row2, colRel2, rowRel2)) Fail("a range without its end");
          Emit(FInArguments ? 0x25 : 0x45);  // tAreaR / tAreaV
          Emit16(static_cast<uint16_t>(row1));
          Emit16(static_cast<uint16_t>(row2));
          Emit16(static_cast<uint16_t>(col1 | (colRel1 ? 0x4000 : 0) | (rowRel1 ? 0x8000 : 0)));
          Emit16(static_cast<uint16_t>(col2 | (colRel2 ? 0x4000 : 0) | (rowRel2 ? 0x8000 : 0)));
        } else {
          Emit(FInArguments ? 0x24 : 0x44);  // tRefR / tRefV
          EmitRefBody(col1, row1, colRel1, rowRel1);
        }
        return;
      }
      // A name: a function, TRUE or FALSE.
      const size_t start = FPos;
      while (std::isalnum(static_cast<unsigned char>(Peek())) || Peek() == '_' || Peek() == '.') ++FPos;
      std::string name = UpperCase(FText.substr(start, FPos - start));
      SkipBlanks();
      if (Peek() == '!') Fail("a reference to another sheet");
      if (Peek() != '(') {
        if (name == "TRUE" || name == "FALSE") {
          Emit(0x1D);
          Emit(name == "TRUE" ? 1 : 0);
          return;
        }
        Fail("the name \"" + name + "\"");
      }
      ++FPos;
      const auto it = Functions().find(name);
      if (it == Functions().end()) Fail("the function " + name);
      const TFunctionInfo info = it->second;
      int args = 0;
      const bool saved = FInArguments;
      FInArguments = true;
      SkipBlanks();
      // PI() must count no arguments, so the empty list is settled before the loop, which would
      // count a missing argument. IF(A1,,2) goes through the loop three times and emits 0x16 for
      // the gap.
      if (Peek() != ')') {
        for (;;) {
          SkipBlanks();
          if (Peek() == ',' || Peek() == ')') Emit(0x16);  // a missing argument
          else Comparison();
          ++args;
          SkipBlanks();
          if (Peek() == ',') {
            ++FPos;
            continue;
          }
          break;
        }
      }
      FInArguments = saved;
      if (Peek() != ')') Fail("a \")\" is missing after the arguments of " + name);
      ++FPos;
      if (args < info.MinArgs || args > info.MaxArgs) Fail("the wrong number of arguments of " + name);
      // A fixed arity needs no count in the token. ROUND(A1,2) becomes 24 00 00 00 C0 for A1, 1E
      // 02 00 for the number and 41 1B 00 for the call, while SUM(A1) ends in 42 01 04 00.
      if (info.MinArgs == info.MaxArgs) {
        Emit(0x41);  // tFuncV
        Emit16(info.Index);
      } else {
        Emit(0x42);  // tFuncVarV
        Emit(static_cast<uint8_t>(args));
        Emit16(info.Index);
      }
      return;
    }
    Fail(std::string("unexpected \"") + ch + "\"");
  }

  const std::string& FText;
  std::vector<uint8_t>& FOut;
  size_t FPos = 0;
  bool FInArguments = false;
};

}  // namespace

bool CompileXlsFormula(const std::string& formula, std::vector<uint8_t>& tokens, std::string& reason) {
  // On failure the vector may hold the tokens emitted up to the error, so it is to be used only
  // after true. The reason is left untouched on success.
  tokens.clear();
  TCompiler compiler(formula, tokens);
  if (!compiler.Run(reason)) return false;
  if (tokens.size() > 1800) {
    reason = "a formula longer than .xls holds";
    return false;
  }
  return true;
}
