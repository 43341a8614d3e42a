/*
 * Keeps a table of metric names with percentage weights, writes it as a formula text and reads
 * such a text back. Automatic rows share equally what the fixed rows leave of 100, so setting a
 * weight and removing a row both end in RecomputeAutomaticWeights. Build writes one term per row,
 * then an optional divisor for opted-out metrics and a scale. Parse turns the text into postfix
 * and recognises each part by token order alone, so a change to the shape written by Build needs
 * the matching change in Parse.
 */
#include "client/performance/UnitWeightedAverageFormulaBuilder.h"

#include <algorithm>

#include "client/core/SimpleFormulaParser.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/performance/UnitQVScorecardMetricDefinitions.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "platform/rtl/Exceptions.h"

namespace {

// Weights typed as 33.3, 33.3 and 33.4, or read back from their fractions, do not add up to 100
// to the last bit; a total this close counts as exact.
constexpr Extended WeightTolerance = 1e-9L;

std::string Tr(const char* literal) { return Translate(SCalculatedMetricNamespace, literal); }

[[noreturn]] void NotRead() { throw EQuarnelError(Tr(SErrorWeightedAverageFormulaNotRead)); }

// The postfix tokens of a stored formula, read one at a time. The text came out of the
// engine's own postfix conversion, so splitting it all at once changes no message.
class TTermTokens {
public:
  using TToken = std::pair<std::string, uint8_t>;

  // The tokenizer stays referenced for Unwrap, so it has to outlive this object. The list does not
  // change after construction, which keeps the pointers and references from Next and Required
  // valid.
  TTermTokens(TFormulaStringParser& tokenizer, std::string_view text) : FTokenizer(tokenizer) {
    tokenizer.SetText(text);
    TToken token;
    while (tokenizer.NextToken(token.first, token.second)) FTokens.push_back(token);
  }

  // Null marks the end of the list; Required turns the same case into an error.
  const TToken* Next() { return FNext < FTokens.size() ? &FTokens[FNext++] : nullptr; }
  const TToken& Required() {
    const TToken* token = Next();
    if (!token) NotRead();
    return *token;
  }
  void Operator(std::string_view text) {
    const TToken& token = Required();
    if (token.second != tkOperator || token.first != text) NotRead();
  }
  Extended Number() { return ToNumber(Required()); }
  bool AtEnd() const { return FNext >= FTokens.size(); }
  std::string Unwrap(std::string_view token) const { return FTokenizer.UnwrapVariable(token); }

  static Extended ToNumber(const TToken& token) {
    Extended value = 0;
    if (token.second != tkNumber || !TryStrToFloat(token.first, value)) NotRead();
    return value;
  }

private:
  TFormulaStringParser& FTokenizer;
  std::vector<TToken> FTokens;
  size_t FNext = 0;
};

}  // namespace

TWeightedAverageFormulaBuilder::TWeightedAverageFormulaBuilder(std::string delimiter) : FDelimiter(std::move(delimiter)) {}

void TWeightedAverageFormulaBuilder::Clear() { FRows.clear(); }

// Compares upper-cased names one by one. The pointer leads into FRows, so adding or erasing a row
// invalidates it.
const TWeightedAverageFormulaBuilder::TRow* TWeightedAverageFormulaBuilder::Find(std::string_view name) const {
  const std::string upper = UpperCase(name);
  for (const TRow& row : FRows)
    if (UpperCase(row.Name) == upper) return &row;
  return nullptr;
}

// Gives an index instead of a pointer because push_back may move the rows.
int TWeightedAverageFormulaBuilder::IndexOf(std::string_view name, bool addWhenMissing) {
  if (const TRow* row = Find(name)) return static_cast<int>(row - FRows.data());
  if (!addWhenMissing) return -1;
  FRows.push_back(TRow{std::string(name)});
  return static_cast<int>(FRows.size() - 1);
}

// An unknown name yields weight 0 and not automatic instead of raising.
void TWeightedAverageFormulaBuilder::GetWeight(std::string_view name, Extended& weight, bool& automatic) const {
  const TRow* row = Find(name);
  weight = row ? row->Weight : 0;
  automatic = row && row->Automatic;
}

bool TWeightedAverageFormulaBuilder::IsOptOutAllowed(std::string_view name) const {
  const TRow* row = Find(name);
  return row && row->OptOutAllowed;
}

// An unknown name yields 1, the same neutral divisor a new row starts with.
Extended TWeightedAverageFormulaBuilder::GetMaximumValue(std::string_view name) const {
  const TRow* row = Find(name);
  return row ? row->MaximumValue : 1;
}

// Adds the row when the name is new. A weight passed for an automatic row is overwritten at once
// by the recomputation, which is why SetAutomaticWeight can pass 0.
void TWeightedAverageFormulaBuilder::SetWeight(std::string_view name, bool automatic, Extended weight) {
  TRow& row = FRows[static_cast<size_t>(IndexOf(name, true))];
  row.Weight = weight;
  row.Automatic = automatic;
  RecomputeAutomaticWeights();
}

// The checks run before the table is touched, so a refused weight adds no row. The total is not
// checked: three fixed rows of 50 are accepted, and IsValid then returns false.
void TWeightedAverageFormulaBuilder::SetFixedWeight(std::string_view name, Extended weight) {
  if (weight < 0) throw EQuarnelError(Tr(SErrorNegativeWeight));
  if (weight > 100) throw EQuarnelError(Tr(SErrorWeightTooLarge));
  SetWeight(name, false, weight);
}

void TWeightedAverageFormulaBuilder::SetOptOutAllowed(std::string_view name, bool allowed) {
  FRows[static_cast<size_t>(IndexOf(name, true))].OptOutAllowed = allowed;
}

void TWeightedAverageFormulaBuilder::SetMaximumValue(std::string_view name, Extended value) {
  FRows[static_cast<size_t>(IndexOf(name, true))].MaximumValue = value;
}

// An unknown name is ignored. Removing a fixed 40 beside two automatic rows lifts these from 30 to
// 50 each.
void TWeightedAverageFormulaBuilder::Remove(std::string_view name) {
  const int index = IndexOf(name, false);
  if (index < 0) return;
  FRows.erase(FRows.begin() + index);
  RecomputeAutomaticWeights();
}

int TWeightedAverageFormulaBuilder::AutomaticCount() const {
  return static_cast<int>(std::count_if(FRows.begin(), FRows.end(), [](const TRow& row) { return row.Automatic; }));
}

Extended TWeightedAverageFormulaBuilder::FixedTotal() const {
  Extended total = 0;
  for (const TRow& row : FRows)
    if (!row.Automatic) total += row.Weight;
  return total;
}

// With automatic rows the fixed part may be anything from 0 to 100, as they fill the rest; without
// them it must reach 100 itself. Fixed weights of 30 and 50 are valid beside an automatic row but
// not alone, and an empty table is invalid.
bool TWeightedAverageFormulaBuilder::IsValid() const {
  const Extended total = FixedTotal();
  if (AutomaticCount() > 0) return total >= -WeightTolerance && total <= 100 + WeightTolerance;
  return std::fabs(total - 100) <= WeightTolerance;
}

// The clamp keeps automatic weights from turning negative: a fixed total of 120 leaves them at 0.
// The early return also avoids dividing by zero.
void TWeightedAverageFormulaBuilder::RecomputeAutomaticWeights() {
  const int count = AutomaticCount();
  if (count == 0) return;
  const Extended fixed = std::clamp(FixedTotal(), Extended(0), Extended(100));
  for (TRow& row : FRows)
    if (row.Automatic) row.Weight = (100 - fixed) / count;
}

std::string TWeightedAverageFormulaBuilder::Build() const {
  std::string text;
  Build(text);
  return text;
}

void TWeightedAverageFormulaBuilder::Build(std::string& text) const {
  // An automatic weight is written as an unevaluated quotient, which is how Parse tells it from a
  // fixed one. With 40 fixed and two automatic rows the text is "0.6 / 2". Without automatic rows
  // the string is built but not used.
  const Extended fixed = FixedTotal();
  const std::string automaticText =
      FloatToStr(std::max(Extended(0), 100 - fixed) / 100) + " / " + IntToStr(AutomaticCount());
  const auto weightText = [&](const TRow& row) { return row.Automatic ? automaticText : FloatToStr(row.Weight / 100); };

  text.clear();
  for (const TRow& row : FRows) {
    if (!text.empty()) text += " + ";
    // Dividing by the maximum turns a value into a share of its range: weight 60 and value 8 of 10
    // add 0.6 * 8 / 10 = 0.48, or 48 at a scale of 100.
    text += "(" + weightText(row) + " * " + FDelimiter + row.Name + FDelimiter + " / " + FloatToStr(row.MaximumValue) + ")";
  }
  if (FRows.empty()) return;
  text = "(" + text + ")";

  // The divisor takes away the weight of opted-out metrics so that the rest counts as the whole.
  // If the opt-out variable of a metric weighing 0.6 is 1, the sum is divided by 1 - 0.6 = 0.4.
  std::string pieces;
  for (const TRow& row : FRows)
    if (row.OptOutAllowed) pieces += " - (" + FDelimiter + OptOutName(row.Name) + FDelimiter + " * " + weightText(row) + ")";
  if (!pieces.empty()) text += " / (1" + pieces + ")";
  text += " * " + FloatToStr(FScale);
}

// An empty text leaves an empty table and the old scale. The table is cleared first, so when a
// text is refused halfway it holds just the rows read until then.
void TWeightedAverageFormulaBuilder::Parse(std::string_view text) {
  Clear();
  if (text.empty()) return;
  TSimpleFormulaParser parser;
  parser.SetVariableDelimiter(FDelimiter);
  const auto tokenizer = parser.CreateTokenizer();
  // For a fixed 60 and one automatic row, Build's text becomes 0.6 %A% * 10 / 0.4 1 / %B% * 5 / +
  // 100 * in postfix. Each round of the loop below starts at a number and uses up one such group.
  TTermTokens tokens(*tokenizer, parser.InfixToPostfix(text));

  for (;;) {
    const TTermTokens::TToken* first = tokens.Next();
    if (!first) return;
    // The plus follows its second operand in postfix, so it shows up before the third and later
    // terms, the divisor or the scale, and carries no data.
    if (first->second == tkOperator && first->first == "+") {
      first = tokens.Next();
      if (!first) return;
    }
    Extended a = TTermTokens::ToNumber(*first);
    TTermTokens::TToken token = tokens.Required();

    // An opt-out variable after the number starts the divisor, whose leading number must be 1. One
    // piece arrives as %AOptedOut% 0.6 * - and its weight is read but dropped, since the terms
    // have already supplied it.
    if (token.second == tkVariable && IsOptOutName(tokens.Unwrap(token.first))) {
      if (a != 1) NotRead();
      for (;;) {
        SetOptOutAllowed(StripOptOutName(tokens.Unwrap(token.first)), true);
        tokens.Number();
        tokens.Operator("*");
        token = tokens.Required();
        // The piece of an automatic row has the row count and a second slash after the product.
        if (token.second == tkNumber) {
          tokens.Operator("/");
          token = tokens.Required();
        }
        if (token.second != tkOperator || token.first != "-") NotRead();
        // After the minus comes either the slash closing the divisor, with the scale behind it, or
        // the variable of the next piece.
        token = tokens.Required();
        if (token.second == tkOperator && token.first == "/") {
          a = tokens.Number();
          token = tokens.Required();
          break;
        }
        if (token.second == tkVariable && IsOptOutName(tokens.Unwrap(token.first))) continue;
        NotRead();
      }
    }

    // A number followed by a last "*" is the scale; in a term a variable or a count follows the
    // number.
    if (token.second == tkOperator && token.first == "*" && tokens.AtEnd()) {
      FScale = a;
      return;
    }
    bool automatic = false;
    // A second number marks an automatic row. The count must be an integer but is not stored,
    // because the rows are counted anew: after a fixed 60, the first of two automatic rows holds
    // 40 until the second is read, then both hold 20.
    if (token.second == tkNumber) {
      int count = 0;
      if (!TryStrToInt(token.first, count)) NotRead();
      tokens.Operator("/");
      automatic = true;
      token = tokens.Required();
    }
    if (token.second != tkVariable) NotRead();
    const std::string name = tokens.Unwrap(token.first);
    tokens.Operator("*");
    const Extended maximum = tokens.Number();
    tokens.Operator("/");
    // Fractions become percentages again. SetWeight is used directly, so the range check of
    // SetFixedWeight does not apply to stored text.
    SetWeight(name, automatic, a * 100);
    SetMaximumValue(name, maximum);
  }
}

// The maximum is required because Build divides by it, and the suffix is refused because Parse
// would take such a metric for an opt-out variable.
bool TWeightedAverageFormulaBuilder::CheckFieldDefinition(TQVSchemaFieldDefinition& definition) {
  const std::string name = definition.GetFieldName().GetAsString();
  if (!dynamic_cast<TQVNumericSchemaFieldDefinition*>(&definition))
    throw EQuarnelError(Format(Tr(SErrorNonNumericMetric), {name}));
  if (!definition.GetMaximum().HasValue()) throw EQuarnelError(Format(Tr(SErrorInputMetricHasNoMaxValue), {name}));
  if (IsOptOutName(name)) throw EQuarnelError(Format(Tr(SErrorInputMetricIsOptOutVariableName), {name, "OptedOut"}));
  return true;
}

// A weighted average may come without a maximum value; other formula types need one.
bool TWeightedAverageFormulaBuilder::CheckMetricDefinition(TQVScorecardMetricDefinition& definition) {
  const std::string name = definition.GetFieldName().GetAsString();
  if (!definition.GetMaximumValue().HasValue() && definition.GetFormulaTypeID().GetAsInteger() != mftWeightedAverage)
    throw EQuarnelError(Tr(SErrorCalculatedMetricHasNoMaxValue));
  if (IsOptOutName(name))
    throw EQuarnelError(Format(Tr(SErrorCalculatedMetricIsOptOutVariableName), {name, "OptedOut"}));
  return true;
}

// Ignores case; 8 is the length of the suffix. The bare suffix also counts, and StripOptOutName
// turns it into an empty name.
bool TWeightedAverageFormulaBuilder::IsOptOutName(std::string_view name) {
  return name.size() >= 8 && SameText(name.substr(name.size() - 8), "OptedOut");
}

std::string TWeightedAverageFormulaBuilder::StripOptOutName(std::string_view name) {
  if (!IsOptOutName(name)) throw EQuarnelError(Format(Tr(SErrorNotOptOutVariableName), {std::string(name)}));
  return std::string(name.substr(0, name.size() - 8));
}
