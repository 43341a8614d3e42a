// The value of a formula cell, computed when a workbook is written so that readers that do not
// recalculate (and those that do, before they have) show the result instead of 0.

#include <cctype>
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/sheet/SheetInternal.h"

namespace sheetfile {

namespace {

// The result of a part of a formula. Kind decides which other fields count: Number for numbers and
// booleans, Text for texts and errors, Sheet and Range for a reference whose cells have not been
// read yet. The helpers below fill it by position, so the order of the fields matters to them.
struct TValue {
  enum TKind { vkNumber, vkText, vkBoolean, vkError, vkRange } Kind = vkNumber;
  double Number = 0;
  std::string Text;  // texts and error texts
  int Sheet = 0;
  TSheetRange Range;
  bool Blank = false;  // an empty cell read through a reference
};

// Unlike an error value such as #N/A, which is a result that is stored and passed on, this is
// thrown to give up the whole formula. EvaluateFormula catches it and returns false.
struct TUnsupported {};  // a formula this evaluator does not compute

TValue Number(double n) { return {TValue::vkNumber, n, {}, 0, {}, false}; }
TValue Error(const char* text) { return {TValue::vkError, 0, text, 0, {}, false}; }
// The truth value is kept as 1 or 0 in Number, so arithmetic can use it directly: TRUE+1 gives 2.
TValue Boolean(bool b) { return {TValue::vkBoolean, b ? 1.0 : 0.0, {}, 0, {}, false}; }
TValue Text(std::string s) { return {TValue::vkText, 0, std::move(s), 0, {}, false}; }

// A recursive descent parser that computes while it reads. Each grammar method starts at FPos,
// calls the next tighter level for its operands and leaves FPos behind what it consumed.
// References stay unread ranges until Scalar or Values fetches their cells.
class TEvaluator {
public:
  TEvaluator(const TSheetWorkbook& workbook, int sheet, std::set<TCellKey>& visiting)
      : FBook(workbook), FSheet(sheet), FVisiting(visiting) {}

  // Expects the expression without a leading "=": that sign would reach Primary as an empty name
  // and be unsupported.
  TValue Run(const std::string& formula) {
    FText = formula;
    FPos = 0;
    TValue value = Comparison();
    Blanks();
    // Text left over means that the grammar stopped at something it does not know, as in "1 2", so
    // the value found so far must not be taken for the result.
    if (FPos != FText.size()) throw TUnsupported{};
    // A formula may end as a bare reference: "A1" gives that cell's value, "A1:B2" gives #VALUE!.
    return Scalar(value);
  }

private:
  const TSheetWorkbook& FBook;
  int FSheet;
  // Cells whose formulas are being evaluated right now, shared by reference with the nested
  // evaluators so that a cell met again further down is recognised.
  std::set<TCellKey>& FVisiting;
  std::string FText;
  size_t FPos = 0;

  void Blanks() {
    while (FPos < FText.size() && FText[FPos] == ' ') ++FPos;
  }
  // Skips blanks even when the token does not match. The token itself is consumed only on a match,
  // so callers can try several in turn.
  bool Take(const char* token) {
    Blanks();
    const std::string t(token);
    if (FText.compare(FPos, t.size(), t) != 0) return false;
    FPos += t.size();
    return true;
  }

  // ---- Values ----
  TValue CellValue(int sheet, int col, int row) {
    const TSheetCell* cell = FBook.Sheet(sheet).Cell(col, row);
    if (!cell) {
      // An empty cell acts as 0 in arithmetic, while the Blank mark lets AsText give an empty text
      // and lets SUM, COUNT and VLOOKUP pass over it.
      TValue blank = Number(0);
      blank.Blank = true;
      return blank;
    }
    TSheetCellType type = cell->Type;
    double number = cell->Number;
    std::string text = cell->Text;
    if (type == sctFormula) {
      // A cycle has no result to compute; the reader's own calculation reports it.
      if (FVisiting.count({sheet, col, row})) throw TUnsupported{};
      TSheetCell computed;
      // Formula cells are evaluated afresh instead of trusting their stored result. Nothing is
      // cached, so a cell referenced twice is computed twice.
      if (EvaluateFormula(FBook, sheet, col, row, FVisiting, computed)) {
        type = computed.ResultType;
        number = computed.Number;
        text = computed.Text;
      } else {
        // The nested formula could not be computed: number and text still hold what the cell has
        // stored, and its stored result type says how to read them.
        type = cell->ResultType;
      }
    }
    switch (type) {
      case sctInteger:
      case sctFloat: return Number(number);
      case sctText: return Text(text);
      case sctBoolean: return Boolean(number != 0);
      case sctError: return {TValue::vkError, 0, text, 0, {}, false};
      default: {
        TValue blank = Number(0);
        blank.Blank = true;
        return blank;
      }
    }
  }
  // A range used as one value: a single cell only.
  TValue Scalar(const TValue& value) {
    // Operators and functions that need one value pass their operands through here, since a plain
    // "A1" arrives as a range of one cell.
    if (value.Kind != TValue::vkRange) return value;
    const TSheetRange& r = value.Range;
    if (r.FirstCol != r.LastCol || r.FirstRow != r.LastRow) return Error("#VALUE!");
    return CellValue(value.Sheet, r.FirstCol, r.FirstRow);
  }
  // Every value a function argument stands for: a range's cells, or the value itself.
  std::vector<TValue> Values(const TValue& value) {
    // Row by row, left to right. The order decides which error is reported when a range holds
    // several.
    if (value.Kind != TValue::vkRange) return {value};
    std::vector<TValue> values;
    const TSheetRange& r = value.Range;
    for (int row = r.FirstRow; row <= r.LastRow; ++row)
      for (int col = r.FirstCol; col <= r.LastCol; ++col) values.push_back(CellValue(value.Sheet, col, row));
    return values;
  }
  // Empty when the value does not convert: errors, unread ranges, empty texts and texts that are
  // not wholly a number. Callers mostly turn that into #VALUE!.
  static std::optional<double> AsNumber(const TValue& v) {
    switch (v.Kind) {
      case TValue::vkNumber:
      case TValue::vkBoolean: return v.Number;
      case TValue::vkText: {
        double n = 0;
        std::string t = Trim(v.Text);
        if (t.empty()) return std::nullopt;
        size_t used = 0;
        try {
          n = std::stod(t, &used);
        } catch (const std::exception&) {
          return std::nullopt;
        }
        // stod stops at the first character it cannot use: "12x" gives 12 with used = 2 of 3
        // characters, so the text is refused.
        if (used != t.size()) return std::nullopt;
        return n;
      }
      default: return std::nullopt;
    }
  }
  static std::string AsText(const TValue& v) {
    switch (v.Kind) {
      case TValue::vkText: return v.Text;
      case TValue::vkBoolean: return v.Number != 0 ? "TRUE" : "FALSE";
      // The "Dot" form keeps the text independent of the process-wide decimal separator. A blank
      // gives "", so LEN of an empty cell is 0, not 1.
      case TValue::vkNumber: return v.Blank ? std::string() : FloatToStrDot(v.Number);
      default: return v.Text;
    }
  }

  // ---- Grammar, lowest precedence first ----
  TValue Comparison() {
    TValue left = Concatenation();
    for (;;) {
      std::string op;
      // The two-character operators must come before their first characters. Otherwise "A1<=5"
      // would match "<" and leave "=5" as an operand that cannot be parsed.
      for (const char* candidate : {"<=", ">=", "<>", "=", "<", ">"})
        if (Take(candidate)) {
          op = candidate;
          break;
        }
      if (op.empty()) return left;
      // Both sides are parsed before either is checked for an error, so the right operand is
      // consumed in any case.
      const TValue a = Scalar(left), b = Scalar(Concatenation());
      if (a.Kind == TValue::vkError) return a;
      if (b.Kind == TValue::vkError) return b;
      int order = 0;
      const bool aText = a.Kind == TValue::vkText, bText = b.Kind == TValue::vkText;
      if (aText || bText) {
        // CompareText ignores the case of ASCII letters, so "abc"="ABC" is true.
        if (aText && bText) order = CompareText(a.Text, b.Text);
        else order = aText ? 1 : -1;  // texts sort after numbers
      } else {
        order = a.Number < b.Number ? -1 : (a.Number > b.Number ? 1 : 0);
      }
      if (op == "=") left = Boolean(order == 0);
      else if (op == "<>") left = Boolean(order != 0);
      else if (op == "<") left = Boolean(order < 0);
      else if (op == ">") left = Boolean(order > 0);
      else if (op == "<=") left = Boolean(order <= 0);
      else left = Boolean(order >= 0);
    }
  }
  // Binds more loosely than + and -, so 1+2&3 joins "3" and "3" to "33".
  TValue Concatenation() {
    TValue left = Additive();
    while (Take("&")) {
      const TValue a = Scalar(left), b = Scalar(Additive());
      if (a.Kind == TValue::vkError) return a;
      if (b.Kind == TValue::vkError) return b;
      left = Text(AsText(a) + AsText(b));
    }
    return left;
  }
  // Shared by the binary operators, the unary minus and the percent sign. With errors on both
  // sides the left one wins.
  TValue Arithmetic(const TValue& l, const TValue& r, char op) {
    const TValue a = Scalar(l), b = Scalar(r);
    if (a.Kind == TValue::vkError) return a;
    if (b.Kind == TValue::vkError) return b;
    const std::optional<double> x = AsNumber(a.Blank ? Number(0) : a), y = AsNumber(b.Blank ? Number(0) : b);
    // A text that reads as a number takes part, so "3"+1 gives 4, whereas "x"+1 ends here.
    if (!x || !y) return Error("#VALUE!");
    switch (op) {
      case '+': return Number(*x + *y);
      case '-': return Number(*x - *y);
      case '*': return Number(*x * *y);
      case '/': return *y == 0 ? Error("#DIV/0!") : Number(*x / *y);
      default: {
        // A power with no finite result, such as (-1)^0.5, which is NaN, becomes #NUM! so that NaN
        // or infinity does not reach the cell.
        const double p = std::pow(*x, *y);
        return std::isfinite(p) ? Number(p) : Error("#NUM!");
      }
    }
  }
  // The loop makes operators of equal rank group from the left: 10-4-3 is (10-4)-3 = 3. Recursing
  // for the right side would give 9. Multiplicative and Power work the same way, so 2^3^2 is 64.
  TValue Additive() {
    TValue left = Multiplicative();
    for (;;) {
      if (Take("+")) left = Arithmetic(left, Multiplicative(), '+');
      else if (Take("-")) left = Arithmetic(left, Multiplicative(), '-');
      else return left;
    }
  }
  TValue Multiplicative() {
    TValue left = Power();
    for (;;) {
      if (Take("*")) left = Arithmetic(left, Power(), '*');
      else if (Take("/")) left = Arithmetic(left, Power(), '/');
      else return left;
    }
  }
  TValue Power() {
    TValue left = Unary();
    while (Take("^")) left = Arithmetic(left, Unary(), '^');
    return left;
  }
  // Sits below Power, so the sign binds tighter than "^": -2^2 is (-2)^2 = 4, and 2^-1 works as
  // well. The percent sign binds tighter still: -50% is -(50/100) = -0.5.
  TValue Unary() {
    if (Take("-")) return Arithmetic(Number(0), Unary(), '-');
    if (Take("+")) return Unary();
    TValue value = Primary();
    while (Take("%")) value = Arithmetic(value, Number(100), '/');
    return value;
  }

  TValue Primary() {
    Blanks();
    if (FPos >= FText.size()) throw TUnsupported{};
    const char c = FText[FPos];
    if (c == '(') {
      ++FPos;
      // The inner value is returned as it is, so a range in parentheses stays a range and
      // SUM((A1:A3)) still sees three cells.
      TValue inner = Comparison();
      if (!Take(")")) throw TUnsupported{};
      return inner;
    }
    if (c == '"') return StringLiteral();
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return NumberLiteral();
    if (c == '\'') return Reference(QuotedSheetName());
    if (c == '#') throw TUnsupported{};
    // A name: a function, TRUE/FALSE, a sheet name before "!", or a cell reference.
    const size_t start = FPos;
    // "$" is accepted for references such as $A$1, "." and "_" for function and sheet names. Which
    // of them it is shows only in the character that follows.
    while (FPos < FText.size() && (std::isalnum(static_cast<unsigned char>(FText[FPos])) || FText[FPos] == '_' ||
                                   FText[FPos] == '.' || FText[FPos] == '$'))
      ++FPos;
    const std::string name = FText.substr(start, FPos - start);
    if (name.empty()) throw TUnsupported{};
    if (FPos < FText.size() && FText[FPos] == '(') {
      ++FPos;
      // FPos is now behind the "(", where Function starts to read the arguments. The upper-case
      // name makes "sum" and "SUM" the same.
      return Function(UpperCase(name));
    }
    if (FPos < FText.size() && FText[FPos] == '!') {
      // Goes back to read the name again up to the "!", because Reference expects FPos to stand on
      // that sign.
      FPos = start;
      return Reference(TakeName());
    }
    if (SameText(name, "TRUE")) return Boolean(true);
    if (SameText(name, "FALSE")) return Boolean(false);
    // Nothing else matched, so the name is read again from its start as a cell or column position.
    FPos = start;
    return Reference({});
  }
  std::string TakeName() {
    const size_t start = FPos;
    while (FPos < FText.size() && FText[FPos] != '!') ++FPos;
    return FText.substr(start, FPos - start);
  }
  // A doubled quote stands for one quote inside the name: 'It''s' gives It's. FPos ends behind the
  // closing quote, where Reference expects the "!".
  std::string QuotedSheetName() {
    ++FPos;  // the opening quote
    std::string name;
    for (;;) {
      if (FPos >= FText.size()) throw TUnsupported{};
      if (FText[FPos] == '\'') {
        if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
          name += '\'';
          FPos += 2;
          continue;
        }
        ++FPos;
        return name;
      }
      name += FText[FPos++];
    }
  }
  TValue StringLiteral() {
    ++FPos;
    std::string text;
    for (;;) {
      if (FPos >= FText.size()) throw TUnsupported{};
      if (FText[FPos] == '"') {
        if (FPos + 1 < FText.size() && FText[FPos + 1] == '"') {
          text += '"';
          FPos += 2;
          continue;
        }
        ++FPos;
        return Text(text);
      }
      text += FText[FPos++];
    }
  }
  TValue NumberLiteral() {
    size_t used = 0;
    double n = 0;
    try {
      n = std::stod(FText.substr(FPos), &used);
    } catch (const std::exception&) {
      throw TUnsupported{};
    }
    // stod took the longest number it could, exponent included, and only that much is consumed. In
    // "1:3" it takes the 1, and the ":3" left behind makes the formula unsupported.
    FPos += used;
    return Number(n);
  }
  // One cell position: [$]letters[$]digits.
  bool CellPosition(int& col, int& row) {
    size_t p = FPos;
    if (p < FText.size() && FText[p] == '$') ++p;
    int c = 0, letters = 0;
    while (p < FText.size() && std::isalpha(static_cast<unsigned char>(FText[p])) && letters < 3) {
      // Column letters are digits from 1 to 26 without a zero: in AB, A gives 1 and B gives 1*26+2
      // = 28, so the zero-based column is 27.
      c = c * 26 + (std::toupper(static_cast<unsigned char>(FText[p])) - 'A' + 1);
      ++p;
      ++letters;
    }
    if (letters == 0) return false;
    if (p < FText.size() && FText[p] == '$') ++p;
    int r = 0, digits = 0;
    // Eight digits at most keep r within an int. A ninth digit is caught by the check on the
    // following character below.
    while (p < FText.size() && std::isdigit(static_cast<unsigned char>(FText[p])) && digits < 8) {
      r = r * 10 + (FText[p] - '0');
      ++p;
      ++digits;
    }
    if (digits == 0 || r == 0) return false;
    // The position must end here: "A1B" or a longer number is some other name, not a cell followed
    // by more text.
    if (p < FText.size() && (std::isalnum(static_cast<unsigned char>(FText[p])) || FText[p] == '(')) return false;
    col = c - 1;
    row = r - 1;
    FPos = p;
    return true;
  }
  // [$]letters, for a whole column.
  bool ColumnPosition(size_t& p, int& col) const {
    if (p < FText.size() && FText[p] == '$') ++p;
    int c = 0, letters = 0;
    while (p < FText.size() && std::isalpha(static_cast<unsigned char>(FText[p])) && letters < 3) {
      c = c * 26 + (std::toupper(static_cast<unsigned char>(FText[p])) - 'A' + 1);
      ++p;
      ++letters;
    }
    if (letters == 0) return false;
    col = c - 1;
    return true;
  }
  // "A:C": the columns from the first row to the sheet's last used one (none on an empty sheet).
  bool WholeColumns(int sheet, TSheetRange& range) {
    size_t p = FPos;
    int first = 0, last = 0;
    // "A1:B2" fails here because a digit follows the letter instead of ":". FPos has not moved,
    // and Reference goes on to CellPosition.
    if (!ColumnPosition(p, first) || p >= FText.size() || FText[p] != ':') return false;
    ++p;
    if (!ColumnPosition(p, last)) return false;
    if (p < FText.size() && (std::isalnum(static_cast<unsigned char>(FText[p])) || FText[p] == '(')) return false;
    FPos = p;
    range.FirstCol = std::min(first, last);
    range.LastCol = std::max(first, last);
    range.FirstRow = 0;
    range.LastRow = FBook.Sheet(sheet).LastRow();
    return true;
  }
  // Reads a position on the sheet named before the "!", or on the formula's own sheet without one.
  // It returns the range without touching its cells.
  TValue Reference(const std::string& sheetName) {
    int sheet = FSheet;
    if (!sheetName.empty() || (FPos < FText.size() && FText[FPos] == '!')) {
      if (FPos >= FText.size() || FText[FPos] != '!') throw TUnsupported{};
      ++FPos;
      sheet = -1;
      for (int i = 0; i < FBook.SheetCount(); ++i)
        if (SameText(FBook.Sheet(i).Name(), sheetName)) sheet = i;
      if (sheet < 0) return Error("#REF!");
    }
    TValue value;
    value.Kind = TValue::vkRange;
    value.Sheet = sheet;
    if (WholeColumns(sheet, value.Range)) return value;
    if (!CellPosition(value.Range.FirstCol, value.Range.FirstRow)) throw TUnsupported{};
    value.Range.LastCol = value.Range.FirstCol;
    value.Range.LastRow = value.Range.FirstRow;
    if (FPos < FText.size() && FText[FPos] == ':') {
      ++FPos;
      if (!CellPosition(value.Range.LastCol, value.Range.LastRow)) throw TUnsupported{};
      // Columns and rows are put in order separately, so B1:A2 becomes A1:B2 and the loops over a
      // range can count upwards.
      if (value.Range.LastCol < value.Range.FirstCol) std::swap(value.Range.LastCol, value.Range.FirstCol);
      if (value.Range.LastRow < value.Range.FirstRow) std::swap(value.Range.LastRow, value.Range.FirstRow);
    }
    return value;
  }

  // VLOOKUP(key, range, column, [approximate]): an exact match of a text without regard to case,
  // or with approximate matching the last row whose key is not above the one sought.
  TValue VLookup(const std::vector<TValue>& args) {
    if (args.size() < 3 || args.size() > 4 || args[1].Kind != TValue::vkRange) throw TUnsupported{};
    const TValue key = Scalar(args[0]);
    if (key.Kind == TValue::vkError) return key;
    const TValue column = Scalar(args[2]);
    if (column.Kind == TValue::vkError) return column;
    const std::optional<double> index = AsNumber(column);
    if (!index || *index < 1) return Error("#VALUE!");
    bool approximate = true;
    if (args.size() == 4) {
      const TValue mode = Scalar(args[3]);
      if (mode.Kind == TValue::vkError) return mode;
      const std::optional<double> m = AsNumber(mode);
      if (!m) return Error("#VALUE!");
      approximate = *m != 0;
    }
    const TSheetRange& r = args[1].Range;
    // Column numbers count from 1 within the range and lose their fraction: in A1:C9, 3 gives
    // offset 2, the last one allowed, and 4 gives #REF!.
    const int offset = static_cast<int>(std::trunc(*index)) - 1;
    if (offset > r.LastCol - r.FirstCol) return Error("#REF!");
    const auto order = [](const TValue& a, const TValue& b) -> std::optional<int> {
      const bool aText = a.Kind == TValue::vkText, bText = b.Kind == TValue::vkText;
      // A text and a number have no order here. Rows of the other kind are skipped, so a text
      // heading above numeric keys does not end the search.
      if (aText != bText) return std::nullopt;
      if (aText) return CompareText(a.Text, b.Text);
      return a.Number < b.Number ? -1 : (a.Number > b.Number ? 1 : 0);
    };
    int found = -1;
    for (int row = r.FirstRow; row <= r.LastRow; ++row) {
      const TValue cell = CellValue(args[1].Sheet, r.FirstCol, row);
      if (cell.Blank || cell.Kind == TValue::vkError) continue;
      const std::optional<int> o = order(cell, key);
      if (!o) continue;
      if (!approximate) {
        if (*o == 0) {
          found = row;
          break;
        }
      } else if (*o <= 0) {
        found = row;
      } else {
        break;
      }
    }
    if (found < 0) return Error("#N/A");
    return CellValue(args[1].Sheet, r.FirstCol + offset, found);
  }

  // The arguments are parsed and computed before the name is looked at, so something unsupported
  // in any argument abandons the formula, even in a branch that IF would not choose. Errors in an
  // argument are plain values that the function may ignore.
  TValue Function(const std::string& name) {
    std::vector<TValue> args;
    if (!Take(")")) {
      do {
        args.push_back(Comparison());
      } while (Take(","));
      if (!Take(")")) throw TUnsupported{};
    }
    if (name == "SUM" || name == "AVERAGE" || name == "MIN" || name == "MAX" || name == "COUNT") {
      double sum = 0;
      int count = 0;
      double low = 0, high = 0;
      for (const TValue& arg : args) {
        // A single reference counts as a range too: a text "3" in A1 is passed over by SUM(A1),
        // while SUM("3") gives 3.
        const bool fromRange = arg.Kind == TValue::vkRange;
        for (const TValue& v : Values(arg)) {
          if (v.Kind == TValue::vkError) {
            if (name == "COUNT") continue;
            return v;
          }
          // Cells count only as numbers; a direct argument may be a number text or a boolean.
          std::optional<double> n;
          if (v.Kind == TValue::vkNumber && !v.Blank) n = v.Number;
          else if (!fromRange && v.Kind != TValue::vkNumber) n = AsNumber(v);
          if (!n) {
            if (!fromRange && v.Kind == TValue::vkText && name != "COUNT") return Error("#VALUE!");
            continue;
          }
          // The first number sets both bounds. Starting from 0 would make MIN(5,7) give 0.
          if (count == 0) low = high = *n;
          low = std::min(low, *n);
          high = std::max(high, *n);
          sum += *n;
          ++count;
        }
      }
      if (name == "SUM") return Number(sum);
      if (name == "COUNT") return Number(count);
      // Without any number the average would divide by zero. MIN and MAX give 0 in that case.
      if (name == "AVERAGE") return count == 0 ? Error("#DIV/0!") : Number(sum / count);
      return Number(count == 0 ? 0 : (name == "MIN" ? low : high));
    }
    if (name == "ROUND" || name == "ABS") {
      if (args.size() != (name == "ROUND" ? 2u : 1u)) throw TUnsupported{};
      std::vector<double> n;
      for (const TValue& arg : args) {
        const TValue v = Scalar(arg);
        if (v.Kind == TValue::vkError) return v;
        const std::optional<double> x = AsNumber(v.Blank ? Number(0) : v);
        if (!x) return Error("#VALUE!");
        n.push_back(*x);
      }
      if (name == "ABS") return Number(std::fabs(n[0]));
      // Negative digits round to the left of the decimal point: ROUND(1234,-2) scales by 0.01 to
      // 12.34, rounds to 12 and gives 1200.
      const double scale = std::pow(10.0, std::trunc(n[1]));
      return Number(std::round(n[0] * scale) / scale);  // halves away from zero, as spreadsheets do
    }
    if (name == "INT") {
      if (args.size() != 1) throw TUnsupported{};
      const TValue v = Scalar(args[0]);
      if (v.Kind == TValue::vkError) return v;
      const std::optional<double> x = AsNumber(v.Blank ? Number(0) : v);
      if (!x) return Error("#VALUE!");
      // Rounds down, not towards zero: INT(-2.5) is -3.
      return Number(std::floor(*x));
    }
    if (name == "UPPER" || name == "LEN") {
      if (args.size() != 1) throw TUnsupported{};
      const TValue v = Scalar(args[0]);
      if (v.Kind == TValue::vkError) return v;
      const std::string text = AsText(v);
      if (name == "UPPER") return Text(AnsiUpperCase(text));
      // Counts the bytes that begin a UTF-8 character. "é" has two bytes, the second a
      // continuation byte, and counts as 1.
      double characters = 0;
      for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++characters;
      return Number(characters);
    }
    if (name == "IFERROR") {
      if (args.size() != 2) throw TUnsupported{};
      const TValue v = Scalar(args[0]);
      // Handles error values only. A TUnsupported thrown while the arguments were parsed has
      // already left this method.
      return v.Kind == TValue::vkError ? Scalar(args[1]) : v;
    }
    if (name == "VLOOKUP") return VLookup(args);
    if (name == "IF") {
      if (args.empty() || args.size() > 3) throw TUnsupported{};
      const TValue test = Scalar(args[0]);
      if (test.Kind == TValue::vkError) return test;
      const std::optional<double> t = AsNumber(test);
      if (!t) return Error("#VALUE!");
      // With no value given for the chosen branch, the result is the truth value itself.
      if (*t != 0) return args.size() > 1 ? Scalar(args[1]) : Boolean(true);
      return args.size() > 2 ? Scalar(args[2]) : Boolean(false);
    }
    if (name == "AND" || name == "OR") {
      // The start value is the one that leaves the first operand's truth unchanged. The loop does
      // not stop early, so an error after a FALSE in AND is still returned.
      bool result = name == "AND";
      for (const TValue& arg : args)
        for (const TValue& v : Values(arg)) {
          if (v.Kind == TValue::vkError) return v;
          if (v.Blank || v.Kind == TValue::vkText) continue;
          if (name == "AND") result = result && v.Number != 0;
          else result = result || v.Number != 0;
        }
      return Boolean(result);
    }
    if (name == "NOT") {
      if (args.size() != 1) throw TUnsupported{};
      const TValue v = Scalar(args[0]);
      if (v.Kind == TValue::vkError) return v;
      const std::optional<double> x = AsNumber(v.Blank ? Number(0) : v);
      if (!x) return Error("#VALUE!");
      return Boolean(*x == 0);
    }
    if (name == "CONCATENATE") {
      std::string text;
      for (const TValue& arg : args) {
        const TValue v = Scalar(arg);
        if (v.Kind == TValue::vkError) return v;
        text += AsText(v);
      }
      return Text(text);
    }
    // An unknown function gives up the formula instead of storing an error that the reader's own
    // calculation might not show.
    throw TUnsupported{};
  }
};

}  // namespace

// Fills only ResultType, Number and Text of result, and only when it returns true. CellValue calls
// it again for referenced formula cells with the same visiting set.
bool EvaluateFormula(const TSheetWorkbook& workbook, int sheet, int col, int row, std::set<TCellKey>& visiting,
                     TSheetCell& result) {
  const TSheetCell* cell = workbook.Sheet(sheet).Cell(col, row);
  if (!cell || cell->Type != sctFormula) return false;
  // A cycle, or a chain too deep to follow, is left to the reader's own calculation.
  const TCellKey key{sheet, col, row};
  // The limit bounds the recursion, since each nested formula cell adds several calls to the
  // stack.
  if (visiting.count(key) || visiting.size() > 256) return false;
  visiting.insert(key);
  bool done = false;
  try {
    TEvaluator evaluator(workbook, sheet, visiting);
    const TValue value = evaluator.Run(cell->Formula);
    result.Number = 0;
    result.Text.clear();
    switch (value.Kind) {
      case TValue::vkNumber:
        result.ResultType = sctFloat;
        result.Number = value.Number;
        break;
      case TValue::vkText:
        result.ResultType = sctText;
        result.Text = value.Text;
        break;
      case TValue::vkBoolean:
        result.ResultType = sctBoolean;
        result.Number = value.Number;
        break;
      // Only errors arrive here, because Run has already reduced a range to a single value.
      default:
        result.ResultType = sctError;
        result.Text = value.Text;
        break;
    }
    done = true;
  } catch (const TUnsupported&) {
    done = false;
  }
  // Must happen after a failure too. The set holds only the cells on the current path: in A1+A1
  // the second read would otherwise look like a cycle.
  visiting.erase(key);
  return done;
}

// The entry for a single cell: starts with no cell under evaluation.
bool EvaluateFormula(const TSheetWorkbook& workbook, int sheet, int col, int row, TSheetCell& result) {
  std::set<TCellKey> visiting;
  return EvaluateFormula(workbook, sheet, col, row, visiting, result);
}

}  // namespace sheetfile
