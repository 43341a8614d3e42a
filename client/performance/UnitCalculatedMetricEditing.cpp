/*
 * Keeps the state of a calculated metric while it is edited, apart from the widgets. Load makes a
 * working copy and a saved copy, so edits do not touch the caller's definition and Reset can go
 * back. For a weighted average the builder holds the metrics and weights, and its text reaches the
 * working copy on conversion, in PrepareRules or on Save; a custom formula is passed in as the
 * memo's text. Load has to come first, and ApplyFormulaType is what reads the stored formula into
 * the builder.
 */
#include "client/performance/UnitCalculatedMetricEditing.h"

#include <cmath>

#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/performance/UnitCalculatedMetricFormulaEvaluator.h"
#include "client/performance/UnitQVScorecardMetricDefinitions.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string MetricEditTr(const char* literal) { return Translate(SCalculatedMetricPropertiesNamespace, literal); }

// The new object is made from the definition's own ClassType, not from the base type named here,
// and then filled through its XML.
std::unique_ptr<TQVScorecardMetricDefinition> MetricDefinitionCopy(TQVScorecardMetricDefinition& definition) {
  auto copy = TQVDataObject::As<TQVScorecardMetricDefinition>(definition.ClassType().Create());
  copy->SetXML(definition.GetXML());
  return copy;
}

}  // namespace

TMetricEditRGB ColourRGB(TMetricEditColour colour) {
  switch (colour) {
    case TMetricEditColour::LightGreen:
      return {204, 255, 204};
    case TMetricEditColour::LightRed:
      return {255, 204, 204};
    case TMetricEditColour::LightYellow:
      return {255, 255, 204};
    case TMetricEditColour::White:
      break;
  }
  // White ends up here, and so would a number outside the enumeration.
  return {255, 255, 255};
}

TCalculatedMetricEditor::TCalculatedMetricEditor(TQVScorecardMetricDefinitions& metricDefinitions,
                                                 TQVSchemaFieldDefinitions& fieldDefinitions)
    : FMetricDefinitions(metricDefinitions),
      FFieldDefinitions(fieldDefinitions),
      FBuilder(std::string(TQVScorecardMetricDefinitions::VariableDelimiter())) {}

TCalculatedMetricEditor::~TCalculatedMetricEditor() = default;

std::string TCalculatedMetricEditor::Num(Extended value) { return FloatToStr(value); }

// Blank and unreadable text both give nullopt, and the caller decides what that means: a cleared
// limit in Save, 0 for a weight, 100 for the scale, no preset for a test value.
std::optional<Extended> TCalculatedMetricEditor::ReadNumber(const std::string& text) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) return std::nullopt;
  Extended value = 0;
  if (TryStrToFloat(trimmed, value)) return value;
  return std::nullopt;
}

// The builder and the formula type keep their former state until ApplyFormulaType is called.
void TCalculatedMetricEditor::Load(TQVScorecardMetricDefinition* definition) {
  if (definition) {
    FDefinition = MetricDefinitionCopy(*definition);
  } else {
    FDefinition = TQVScorecardMetricDefinition::Create();
    FDefinition->GetMinimumValue().SetAsFloat(0);
  }
  // Copied from the working copy rather than the argument, so that a new metric's minimum of 0
  // also survives a Reset.
  FSaved = MetricDefinitionCopy(*FDefinition);
}

// The same object is refilled, so references from Definition() stay good. The builder keeps its
// edited rows until ApplyFormulaType parses the formula again.
void TCalculatedMetricEditor::Reset() { FDefinition->SetXML(FSaved->GetXML()); }

void TCalculatedMetricEditor::ApplyFormulaType(int type) {
  // Checked before anything is written, so an unknown type leaves the editor as it was.
  if (type != mftWeightedAverage && type != mftCustom) throw EQuarnelError(SErrorUnknownFormulaType);
  FFormulaType = type;
  FDefinition->GetFormulaTypeID().SetAsInteger(type);
  if (type == mftWeightedAverage) {
    // An empty formula stands for a table without rows, and the builder is cleared so that rows of
    // an earlier formula do not stay. Parse raises on a formula that is no weighted average, which
    // CanConvertToWeightedAverage finds out beforehand.
    const std::string formula = FDefinition->GetFormula().GetAsString();
    if (formula.empty())
      FBuilder.Clear();
    else
      FBuilder.Parse(formula);
    const TQVFloatProperty& maximum = FDefinition->GetMaximumValue();
    // A maximum of 5 gives scale 5; a definition without one gives 100.
    FBuilder.SetScale(maximum.HasValue() ? maximum.GetAsFloat() : 100);
  }
}

bool TCalculatedMetricEditor::CanConvertToWeightedAverage() {
  const std::string formula = FDefinition->GetFormula().GetAsString();
  if (formula.empty()) return true;
  // A separate builder takes the attempt, so the rows being edited are untouched whether it
  // succeeds or not.
  TWeightedAverageFormulaBuilder trial{std::string(TQVScorecardMetricDefinitions::VariableDelimiter())};
  try {
    trial.Parse(formula);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void TCalculatedMetricEditor::ConvertToWeightedAverage(bool clearFormula) {
  // Once emptied, the formula makes ApplyFormulaType clear the table. If it is kept it has to
  // parse, or the error goes to the caller.
  if (clearFormula) FDefinition->GetFormula().Clear();
  ApplyFormulaType(mftWeightedAverage);
}

std::string TCalculatedMetricEditor::ConvertToCustomFormula() {
  const std::string formula = FBuilder.Count() > 0 ? FBuilder.Build() : std::string();
  FDefinition->GetFormula().SetAsString(formula);
  ApplyFormulaType(mftCustom);
  return formula;
}

// Row i is the builder's metric i. The total sits at index Count(), which the range checks of the
// methods taking a row turn away.
std::vector<TWeightRow> TCalculatedMetricEditor::WeightRows() const {
  std::vector<TWeightRow> rows;
  for (int i = 0; i < FBuilder.Count(); ++i) {
    TWeightRow row;
    row.Name = FBuilder.Name(i);
    Extended weight = 0;
    FBuilder.GetWeight(row.Name, weight, row.Automatic);
    row.OptOutAllowed = FBuilder.IsOptOutAllowed(row.Name);
    if (row.Automatic) {
      // Rounded to one decimal for display: a share of 33.3333 becomes 333 tenths and shows as
      // 33.3.
      row.WeightText = Format(MetricEditTr(SFormatCellAutoWeight), {Num(std::nearbyint(weight * 10) / 10)});
      row.Colour = TMetricEditColour::LightYellow;
    } else {
      row.WeightText = Num(weight) + "%";
    }
    rows.push_back(std::move(row));
  }
  TWeightRow total;
  total.IsTotal = true;
  total.Name = MetricEditTr(SCaptionTotalWeightedAverage);
  const Extended fixed = FBuilder.FixedTotal();
  const int automatic = FBuilder.AutomaticCount();
  // The table is good at 100 fixed, or below 100 with an automatic row to take the rest. Fixed 60
  // with one automatic row shows 100% in green; 60 without one shows 60% in red, and 120 shows
  // 120% in red.
  const bool valid = std::fabs(fixed - 100) < 1e-9 || (fixed < 100 && automatic > 0);
  total.WeightText = (valid ? Num(100) : Num(fixed)) + "%";
  total.Colour = valid ? TMetricEditColour::LightGreen : TMetricEditColour::LightRed;
  rows.push_back(std::move(total));
  return rows;
}

void TCalculatedMetricEditor::AcceptWeight(int row, const std::string& text) {
  if (row < 0 || row >= FBuilder.Count()) return;
  const std::string name = FBuilder.Name(row);
  std::string number = text;
  // The shown text may carry the percent sign or the automatic caption's share.
  if (const size_t open = number.find('('); open != std::string::npos) number = number.substr(open + 1);
  // From "Auto (33.3%)" the cut above leaves "33.3%)", which becomes "33.3" here; a plain "25%"
  // becomes "25".
  number = StringReplace(StringReplace(number, "%", "", rfReplaceAll), ")", "", rfReplaceAll);
  const Extended value = ReadNumber(number).value_or(0);
  Extended current = 0;
  bool automatic = false;
  FBuilder.GetWeight(name, current, automatic);
  if (automatic) {
    // The cell shows the rounded share, so an untouched 33.3333 comes back as 33.3. Both count as
    // unchanged; otherwise merely leaving the cell would turn an automatic row into a fixed one.
    const Extended shown = std::nearbyint(current * 10) / 10;
    if (std::fabs(value - current) <= 1e-6 || std::fabs(value - shown) <= 1e-6) return;
  }
  FBuilder.SetFixedWeight(name, value);
}

void TCalculatedMetricEditor::AcceptOptOut(int row, bool allowed) {
  if (row >= 0 && row < FBuilder.Count()) FBuilder.SetOptOutAllowed(FBuilder.Name(row), allowed);
}

void TCalculatedMetricEditor::AutoWeight(int row) {
  if (row >= 0 && row < FBuilder.Count()) FBuilder.SetAutomaticWeight(FBuilder.Name(row));
}

void TCalculatedMetricEditor::RemoveMetric(int row) {
  if (row >= 0 && row < FBuilder.Count()) FBuilder.Remove(FBuilder.Name(row));
}

// Changes the builder's scale only; the definition's own maximum is written in Save.
void TCalculatedMetricEditor::SetMaximumText(const std::string& text) {
  FBuilder.SetScale(ReadNumber(text).value_or(100));
}

void TCalculatedMetricEditor::InsertMetrics(const std::vector<TQVDataObject*>& metrics) {
  for (TQVDataObject* object : metrics) {
    if (auto* calculated = dynamic_cast<TQVScorecardMetricDefinition*>(object))
      FBuilder.CheckMetricDefinition(*calculated);
    else if (auto* field = dynamic_cast<TQVSchemaFieldDefinition*>(object))
      FBuilder.CheckFieldDefinition(*field);
  }
  // Objects that are neither a metric nor a field are passed over in both loops. A calculated
  // metric without a maximum counts as 100.
  for (TQVDataObject* object : metrics) {
    std::string name;
    Extended maximum = 100;
    if (auto* calculated = dynamic_cast<TQVScorecardMetricDefinition*>(object)) {
      name = calculated->GetFieldName().GetAsString();
      if (calculated->GetMaximumValue().HasValue()) maximum = calculated->GetMaximumValue().GetAsFloat();
    } else if (auto* field = dynamic_cast<TQVSchemaFieldDefinition*>(object)) {
      name = field->GetFieldName().GetAsString();
      maximum = field->GetMaximum().GetAsFloat();
    } else {
      continue;
    }
    FBuilder.IndexOf(name, true);
    // A metric already in the table goes back to an automatic weight here.
    FBuilder.SetAutomaticWeight(name);
    FBuilder.SetMaximumValue(name, maximum);
  }
}

// The name and formula stay in the working copy even when the check fails, so the test value
// methods work on the text last checked. The name is checked first, so its message comes before
// one about the formula.
TFormulaCheckResult TCalculatedMetricEditor::CheckCustomFormula(const std::string& name, const std::string& formula) {
  FDefinition->GetFieldName().SetAsString(name);
  FDefinition->GetFormula().SetAsString(formula);
  TFormulaCheckResult result;
  try {
    TCalculatedMetricValidator validator(FMetricDefinitions, FFieldDefinitions);
    validator.ValidateName(*FDefinition);
    validator.Validate(*FDefinition);
  } catch (const std::exception& error) {
    result.Message = error.what();
    // An empty message means valid, so an exception without text needs one of its own.
    if (result.Message.empty()) result.Message = MetricEditTr(SErrorInvalidCustomFormula);
  }
  result.Colour = result.Valid() ? TMetricEditColour::LightGreen : TMetricEditColour::LightRed;
  return result;
}

std::vector<std::string> TCalculatedMetricEditor::TestValueNames() {
  std::vector<std::string> names;
  // Result variables are not collected for themselves, but one that a formula reads is still
  // listed.
  TCalculatedMetricFormulaEvaluator::CollectDefinitionVariableNames(*FDefinition, names, true, false);
  return names;
}

std::string TCalculatedMetricEditor::ComputeTestValue(const std::vector<std::pair<std::string, std::string>>& values) {
  try {
    TCalculatedMetricFormulaEvaluator evaluator(FMetricDefinitions, FFieldDefinitions);
    // A text that is no number sets no preset, so its variable is looked up as if it had not been
    // listed.
    for (const auto& [name, text] : values)
      if (const std::optional<Extended> value = ReadNumber(text)) evaluator.SetPresetValue(name, *value);
    return Num(evaluator.Evaluate(*FDefinition));
  } catch (const std::exception& error) {
    return error.what();
  }
}

void TCalculatedMetricEditor::PrepareRules(const std::string& memo) {
  const std::string formula = FFormulaType == mftWeightedAverage ? (FBuilder.Count() > 0 ? FBuilder.Build() : std::string())
                                                                 : memo;
  // The empty test has to come first because the syntax check raises on empty text. It raises on a
  // malformed formula too, before the stored one is replaced.
  if (formula.empty() || TCalculatedMetricFormulaEvaluator::CheckFormulaTextSyntax(formula))
    FDefinition->GetFormula().SetAsString(formula);
}

// Values are written before the checks, so after a failure the working copy holds the new input
// while the saved copy still has the old.
void TCalculatedMetricEditor::Save(const std::string& name, const std::string& prompt, const std::string& minimum,
                                   const std::string& maximum, const std::string& memo,
                                   const std::string& formulaError) {
  FDefinition->GetFieldName().SetAsString(name);
  FDefinition->GetDisplayName().SetAsString(prompt);
  if (const std::optional<Extended> value = ReadNumber(minimum))
    FDefinition->GetMinimumValue().SetAsFloat(*value);
  else
    FDefinition->GetMinimumValue().Clear();
  if (const std::optional<Extended> value = ReadNumber(maximum))
    FDefinition->GetMaximumValue().SetAsFloat(*value);
  else
    FDefinition->GetMaximumValue().Clear();
  if (FFormulaType == mftWeightedAverage) {
    if (!FBuilder.IsValid()) throw EQuarnelError(MetricEditTr(SErrorInvalidWeights));
    FDefinition->GetFormula().SetAsString(FBuilder.Build());
  } else {
    if (!formulaError.empty()) throw EQuarnelError(MetricEditTr(SErrorInvalidCustomFormula));
    FDefinition->GetFormula().SetAsString(memo);
  }
  // These checks read the name and formula from the definition, so they have to follow the writes
  // above.
  TCalculatedMetricValidator validator(FMetricDefinitions, FFieldDefinitions);
  validator.ValidateName(*FDefinition);
  validator.Validate(*FDefinition);
  FDefinition->Validate();
}
