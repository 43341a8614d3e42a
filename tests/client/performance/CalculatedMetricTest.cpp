// Calculated metrics: the weighted-average formula as a storage format, the engine's variables,
// rules and presets, the checks an edited formula passes, and stored cycles.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/performance/UnitCalculatedMetricFormulaEvaluator.h"
#include "client/performance/UnitQVScorecardMetricDefinitions.h"
#include "client/performance/UnitWeightedAverageFormulaBuilder.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "tests/client/performance/PerformanceTestSupport.h"

using namespace performance_test;

namespace {

using CalculatedMetric = TScorecardTest;

// Expected messages are taken from the message constants through their default text, so a reworded
// message does not have to be changed here as well.
std::string Text(const char* literal) { return DefaultTextOfLiteral(literal); }

// Input metrics Quality, Delivery and Price (numeric) and Notes (a statement).
std::unique_ptr<TQVSchemaFieldDefinitions> InputMetrics() {
  // The maximums 10 and 5 are the divisors used in the weighted averages below. Price has no
  // maximum, and Notes is there to be refused as a variable in a formula.
  return Load<TQVSchemaFieldDefinitions>(
      "<qn:schemafielddefinitions schematypeid=\"2\">"
      "<qn:schemafielddefinition schemafielddefinitionid=\"301\" schemafieldtypeid=\"6\" fieldname=\"Quality\" maximum=\"10\"/>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"302\" schemafieldtypeid=\"6\" fieldname=\"Delivery\" maximum=\"5\"/>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"303\" schemafieldtypeid=\"6\" fieldname=\"Price\"/>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"304\" schemafieldtypeid=\"10\" fieldname=\"Notes\"/>"
      "</qn:schemafielddefinitions>");
}

// Builds the XML of one metric. Type "0" is a custom formula and "1" a weighted average. The
// formula is pasted in without escaping, so it must not contain a quote, an ampersand or a
// less-than sign. Rules are wrapped in a list carrying the metric's own id.
std::string Metric(const char* id, const char* name, const std::string& formula, const char* type = "0",
                   const std::string& rules = "") {
  std::string xml = std::string("<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"") + id + "\" fieldname=\"" +
                    name + "\" formulatypeid=\"" + type + "\" formula=\"" + formula + "\">";
  if (!rules.empty())
    xml += std::string("<qn:scorecardmetricdefinitionrules scorecardmetricdefinitionid=\"") + id + "\">" + rules +
           "</qn:scorecardmetricdefinitionrules>";
  return xml + "</qn:scorecardmetricdefinition>";
}

// Builds the XML of one rule, again without escaping. A null value leaves the attribute out, as
// rules with operator 6, "is undefined", need no condition value. The operator is passed as its
// stored number so that a test can also write one that does not exist.
std::string Rule(int sortOrder, const char* condition, int op, const char* value, const char* variable, const char* result,
                 bool deleted = false) {
  std::string xml = "<qn:scorecardmetricdefinitionrule sortorder=\"" + std::to_string(sortOrder) + "\" conditionformula=\"" +
                    condition + "\" conditionoperator=\"" + std::to_string(op) + "\"";
  if (value) xml += std::string(" conditionvalueformula=\"") + value + "\"";
  xml += std::string(" resultvariable=\"") + variable + "\" resultformula=\"" + result + "\"";
  if (deleted) xml += " isdeleted=\"1\"";
  return xml + "/>";
}

std::unique_ptr<TQVScorecardMetricDefinitions> Metrics(const std::string& items) {
  return Load<TQVScorecardMetricDefinitions>("<qn:scorecardmetricdefinitions>" + items + "</qn:scorecardmetricdefinitions>");
}

// Dereferences the search result directly, so the name must be one the test has put into the
// collection. The reference points into that collection and is valid while it lives.
TQVScorecardMetricDefinition& Named(TQVScorecardMetricDefinitions& metrics, const char* name) {
  return *metrics.FindByFieldName(name);
}

TEST_F(CalculatedMetric, WeightedAverageFormulaIsWrittenAndReadBack) {
  // The "%" is the delimiter put around variable names in the text the builder writes and expects
  // when it reads.
  TWeightedAverageFormulaBuilder builder("%");
  builder.SetFixedWeight("Quality", 60);
  builder.SetMaximumValue("Quality", 10);
  builder.SetOptOutAllowed("Quality", true);
  builder.SetAutomaticWeight("Delivery");
  builder.SetMaximumValue("Delivery", 5);
  builder.SetAutomaticWeight("Price");
  builder.SetMaximumValue("Price", 100);
  const std::string text = builder.Build();
  // Quality's fixed 60 becomes 0.6, and the two automatic rows are written as shares of the rest,
  // 0.4 / 2, which is how a reader can tell them from fixed ones. Every term divides by its row's
  // maximum. The divisor takes Quality's 0.6 out of the weights when it is opted out.
  EXPECT_EQ(text,
            "((0.6 * %Quality% / 10) + (0.4 / 2 * %Delivery% / 5) + (0.4 / 2 * %Price% / 100)) / "
            "(1 - (%QualityOptedOut% * 0.6)) * 100");

  TWeightedAverageFormulaBuilder read("%");
  // Starts from a scale other than 100 on purpose: the later check for 100 then proves that Parse
  // set it.
  read.SetScale(1);
  read.Parse(text);
  ASSERT_EQ(read.Count(), 3);
  // Weights are given in percent, as GetWeight returns them: 0.4 / 2 in the text becomes 20, still
  // marked automatic.
  struct TRow {
    const char* Name;
    Extended Weight;
    bool Automatic;
    bool OptOut;
    Extended Maximum;
  } rows[] = {{"Quality", 60, false, true, 10}, {"Delivery", 20, true, false, 5}, {"Price", 20, true, false, 100}};
  for (int i = 0; i < 3; ++i) {
    Extended weight = 0;
    bool automatic = false;
    read.GetWeight(rows[i].Name, weight, automatic);
    EXPECT_EQ(read.Name(i), rows[i].Name);
    // The weight passes through fractions such as 0.4 / 2, so it is compared with a tolerance,
    // while the maximum is expected exactly.
    EXPECT_NEAR(static_cast<double>(weight), static_cast<double>(rows[i].Weight), 1e-12) << rows[i].Name;
    EXPECT_EQ(automatic, rows[i].Automatic) << rows[i].Name;
    EXPECT_EQ(read.IsOptOutAllowed(rows[i].Name), rows[i].OptOut) << rows[i].Name;
    EXPECT_EQ(read.GetMaximumValue(rows[i].Name), rows[i].Maximum) << rows[i].Name;
  }
  EXPECT_EQ(read.Scale(), 100) << "the scale comes from the text";
  // Writing the parsed rows again must give the identical text; otherwise loading and saving an
  // unchanged metric would alter its formula.
  EXPECT_EQ(read.Build(), text);

  // A lone automatic row is still written as a share, 1 / 1, and without an opt-out row the
  // divisor is left out altogether.
  TWeightedAverageFormulaBuilder single("%");
  single.SetAutomaticWeight("X");
  single.SetMaximumValue("X", 7.5);
  EXPECT_EQ(single.Build(), "((1 / 1 * %X% / 7.5)) * 100");
  // No rows give an empty text and not a formula with an empty sum, and such a builder does not
  // count as valid.
  TWeightedAverageFormulaBuilder none("%");
  EXPECT_EQ(none.Build(), "");
  EXPECT_FALSE(none.IsValid());
}

TEST_F(CalculatedMetric, WeightsValidityAndRows) {
  // A set of weights is valid when it adds up to 100, counting what the automatic rows take. 50
  // and 49.9 fall short, whereas the sums of 33.3, 33.3, 33.4 and of 0.1, 0.2, 99.7 must pass
  // although these decimals have no exact binary form. With 60 and 50 fixed, 10 too many, the
  // automatic rows get 0 and not a negative share.
  struct TCase {
    std::vector<Extended> Fixed;
    int Automatic;
    bool Valid;
    Extended AutomaticWeight;
  } cases[] = {{{50, 50}, 0, true, 0},        {{50, 49.9L}, 0, false, 0},   {{50}, 1, true, 50},
               {{60, 50}, 2, false, 0},       {{33.3L, 33.3L, 33.4L}, 0, true, 0}, {{}, 2, true, 50},
               {{0.1L, 0.2L, 99.7L}, 0, true, 0}};
  for (const TCase& c : cases) {
    TWeightedAverageFormulaBuilder builder("%");
    for (size_t i = 0; i < c.Fixed.size(); ++i) builder.SetFixedWeight("F" + std::to_string(i), c.Fixed[i]);
    for (int i = 0; i < c.Automatic; ++i) builder.SetAutomaticWeight("A" + std::to_string(i));
    EXPECT_EQ(builder.IsValid(), c.Valid) << builder.Build();
    // Without automatic rows there is no A0 to ask for.
    if (c.Automatic == 0) continue;
    // The outputs start at values the cases do not expect, so a call that leaves them untouched is
    // noticed. The lookup uses "a0" for the row added as "A0", which also covers matching without
    // regard to case.
    Extended weight = -1;
    bool automatic = false;
    builder.GetWeight("a0", weight, automatic);
    EXPECT_TRUE(automatic);
    EXPECT_NEAR(static_cast<double>(weight), static_cast<double>(c.AutomaticWeight), 1e-12) << builder.Build();
  }

  TWeightedAverageFormulaBuilder builder("%");
  // Both ends of the range, 0 and 100, are allowed, and setting a weight again replaces the old
  // one. Values just outside are refused, with a different message at each end.
  EXPECT_NO_THROW(builder.SetFixedWeight("A", 100));
  EXPECT_NO_THROW(builder.SetFixedWeight("A", 0));
  EXPECT_EQ(MessageOf([&] { builder.SetFixedWeight("A", 100.0001L); }), Text(SErrorWeightTooLarge));
  EXPECT_EQ(MessageOf([&] { builder.SetFixedWeight("A", -0.0001L); }), Text(SErrorNegativeWeight));

  // Removing the middle row keeps the third row's own maximum.
  TWeightedAverageFormulaBuilder three("%");
  for (const char* name : {"A", "B", "C"}) three.SetAutomaticWeight(name);
  // The maximums are set with names in another case than the rows, and must still reach A and C.
  // After B is gone the shares change from 1 / 3 to 1 / 2.
  three.SetMaximumValue("a", 2);
  three.SetMaximumValue("B", 3);
  three.SetMaximumValue("c", 4);
  three.Remove("b");
  EXPECT_EQ(three.Build(), "((1 / 2 * %A% / 2) + (1 / 2 * %C% / 4)) * 100");
  // Removing a name that is not in the table does nothing.
  three.Remove("unknown");
  EXPECT_EQ(three.Count(), 2);
}

TEST_F(CalculatedMetric, TextsThatAreNotWeightedAveragesAreRefused) {
  const std::string notRead = Text(SErrorWeightedAverageFormulaNotRead);
  // These texts are valid formulas of the wrong shape: a plain sum, a divisor starting at 2
  // instead of 1, a product without weighted terms, a variable in place of the maximum, and one
  // more factor after the scale.
  for (const char* text : {"%a% + %b%", "((0.5 * %A% / 2)) / (2 - (%AOptedOut% * 0.5)) * 100", "%a% * 2 * 3",
                           "((0.5 * %A% / %B%)) * 100", "((0.5 * %A% / 2)) * 100 * 2"}) {
    TWeightedAverageFormulaBuilder builder("%");
    EXPECT_EQ(MessageOf([&] { builder.Parse(text); }), notRead) << text;
  }
  TWeightedAverageFormulaBuilder builder("%");
  // Here a closing bracket is missing, so the text fails as a formula before its shape is looked
  // at, and the message is a different one.
  EXPECT_NE(MessageOf([&] { builder.Parse("((0.5 * %A% / 2)"); }), "") << "the engine's own syntax error";
  // An empty text is accepted and leaves a builder without rows, as a metric whose formula has not
  // been written yet would need.
  EXPECT_NO_THROW(builder.Parse(""));
  EXPECT_EQ(builder.Count(), 0);

  // Stored opt-out weights are not read back: a rebuilt piece uses the row's weight.
  builder.Parse("((0.5 * %A% / 2) + (0.5 * %B% / 2)) / (1 - (%AOptedOut% * 0.9)) * 100");
  // The 0.9 in the stored text gives way to A's own weight of 0.5, so the divisor and the sum
  // agree again after a rebuild.
  EXPECT_EQ(builder.Build(), "((0.5 * %A% / 2) + (0.5 * %B% / 2)) / (1 - (%AOptedOut% * 0.5)) * 100");

  // One field for each refusal: a name ending in the suffix of the generated opt-out variables, a
  // numeric field without a maximum, and a field that is not numeric.
  auto inputs = Load<TQVSchemaFieldDefinitions>(
      "<qn:schemafielddefinitions schematypeid=\"2\">"
      "<qn:schemafielddefinition schemafielddefinitionid=\"1\" schemafieldtypeid=\"6\" fieldname=\"SpeedOptedOut\" maximum=\"5\"/>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"2\" schemafieldtypeid=\"6\" fieldname=\"Speed\"/>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"3\" schemafieldtypeid=\"10\" fieldname=\"Notes\"/>"
      "</qn:schemafielddefinitions>");
  TQVSchemaFieldDefinitionList& fields = inputs->GetDefinitions();
  // A metric called SpeedOptedOut would collide with the variable that the formula uses for an
  // opted-out Speed, so the name is refused even though its type and maximum are fine.
  EXPECT_EQ(MessageOf([&] { builder.CheckFieldDefinition(fields.GetItem(0)); }),
            Format(Text(SErrorInputMetricIsOptOutVariableName), {"SpeedOptedOut", "OptedOut"}));
  EXPECT_EQ(MessageOf([&] { builder.CheckFieldDefinition(fields.GetItem(1)); }),
            Format(Text(SErrorInputMetricHasNoMaxValue), {"Speed"}));
  EXPECT_EQ(MessageOf([&] { builder.CheckFieldDefinition(fields.GetItem(2)); }),
            Format(Text(SErrorNonNumericMetric), {"Notes"}));
  // The same name check applies to calculated metrics. SpeedOptedOut is a weighted average here,
  // so the missing maximum cannot be the cause of its refusal.
  auto metrics = Metrics(Metric("1", "SpeedOptedOut", "%a%", "1") + Metric("2", "Custom", "%a%", "0") +
                         Metric("3", "Average", "%a%", "1"));
  EXPECT_EQ(MessageOf([&] { builder.CheckMetricDefinition(Named(*metrics, "SpeedOptedOut")); }),
            Format(Text(SErrorCalculatedMetricIsOptOutVariableName), {"SpeedOptedOut", "OptedOut"}));
  // A custom formula has no known upper bound, so without a maximum there is nothing to divide by;
  // the weighted average in the next check brings its own.
  EXPECT_EQ(MessageOf([&] { builder.CheckMetricDefinition(Named(*metrics, "Custom")); }),
            Text(SErrorCalculatedMetricHasNoMaxValue));
  EXPECT_TRUE(builder.CheckMetricDefinition(Named(*metrics, "Average"))) << "a weighted average needs no maximum";
}

TEST_F(CalculatedMetric, PresetsRulesAndChildMetrics) {
  auto inputs = InputMetrics();
  // One rule list serves four metrics. Each metric reads different result variables, so a single
  // evaluation shows which rules fired. The last rule is marked deleted, and the one before it
  // divides by zero.
  const std::string rules = Rule(1, "%x%", 6, nullptr, "%x%", "0") + Rule(2, "%y%", 2, "2", "%big%", "1") +
                            Rule(3, "%y%", 3, "2", "%atleast%", "1") + Rule(4, "%y%", 0, "2", "%equal%", "1") +
                            Rule(5, "1", 0, "1", "%broken%", "1 / 0") + Rule(6, "1", 0, "1", "%gone%", "5", true);
  auto metrics = Metrics(Metric("1", "Sum", "%a% + %b%") + Metric("2", "UsesChild", "%Sum% * 10") +
                         Metric("3", "Ruled", "%x% + %atleast% + %equal%", "0", rules) +
                         Metric("4", "UsesBig", "%big%", "0", rules) + Metric("5", "UsesBroken", "%broken%", "0", rules) +
                         Metric("6", "UsesGone", "%gone%", "0", rules) + Metric("7", "Inputs", "%Quality% + 1"));
  TCalculatedMetricFormulaEvaluator evaluator(*metrics, *inputs);
  evaluator.SetPresetValue("a", 1);
  evaluator.SetPresetValue("b", 2);
  EXPECT_EQ(evaluator.Evaluate(Named(*metrics, "Sum")), 3);
  // Setting "A" replaces the preset stored as "a" and does not add a second one: 5 + 2 = 7.
  evaluator.SetPresetValue("A", 5);
  EXPECT_EQ(evaluator.Evaluate(Named(*metrics, "Sum")), 7) << "a preset name matches ignoring case";

  // The child that computes Sum has no presets: the inner variable is unknown.
  EXPECT_EQ(MessageOf([&] { evaluator.Evaluate(Named(*metrics, "UsesChild")); }),
            Format(Text(SErrorUnknownVariableName), {"a"}));
  // With Sum given as 4 the formula %Sum% * 10 gives 40, and the inner formula with its unknown a
  // is not needed.
  evaluator.SetPresetValue("Sum", 4);
  EXPECT_EQ(evaluator.Evaluate(Named(*metrics, "UsesChild")), 40) << "a preset wins over computing the metric";

  // x is undefined, so a rule sets it to 0; 2.0000000001 equals 2 within 1e-9.
  evaluator.SetPresetValue("y", 2.0000000001L);
  // The sum is 0 for x, 1 for atleast and 1 for equal. It would fail on an unknown variable if any
  // of the three rules had not fired.
  EXPECT_EQ(evaluator.Evaluate(Named(*metrics, "Ruled")), 2);
  EXPECT_EQ(MessageOf([&] { evaluator.Evaluate(Named(*metrics, "UsesBig")); }),
            Format(Text(SErrorUnknownVariableName), {"big"}))
      << "'>' does not fire for values that count as equal";
  EXPECT_EQ(MessageOf([&] { evaluator.Evaluate(Named(*metrics, "UsesBroken")); }),
            Format(Text(SErrorUnknownVariableName), {"broken"}))
      << "a result that cannot be computed stores the variable as not found";
  EXPECT_EQ(MessageOf([&] { evaluator.Evaluate(Named(*metrics, "UsesGone")); }),
            Format(Text(SErrorUnknownVariableName), {"gone"}))
      << "deleted rules do not run";

  EXPECT_EQ(MessageOf([&] { evaluator.Evaluate(Named(*metrics, "Inputs")); }),
            Format(Text(SErrorUnknownVariableName), {"Quality"}))
      << "an input metric has a value only as a preset";
  // The preset is spelled in lower case while the formula asks for %Quality%: 8 + 1 = 9.
  evaluator.SetPresetValue("quality", 8);
  EXPECT_EQ(evaluator.Evaluate(Named(*metrics, "Inputs")), 9);
  // After clearing, the search for a preset returns -1, its answer for a name that is not there.
  evaluator.ClearPresetValues();
  EXPECT_EQ(evaluator.IndexOfPresetValue("quality"), -1);
}

TEST_F(CalculatedMetric, OptedOutMetricsLeaveTheWeightedAverage) {
  auto inputs = InputMetrics();
  TWeightedAverageFormulaBuilder builder("%");
  builder.SetFixedWeight("Quality", 60);
  builder.SetMaximumValue("Quality", 10);
  builder.SetOptOutAllowed("Quality", true);
  builder.SetAutomaticWeight("Delivery");
  builder.SetMaximumValue("Delivery", 5);
  auto metrics = Metrics(Metric("1", "Overall", builder.Build(), "1"));
  TQVScorecardMetricDefinition& overall = Named(*metrics, "Overall");
  // The rules are asked for before the XML is taken, so anything this access adds to the
  // definition is in both texts and the comparison shows just what the evaluation leaves behind.
  overall.GetRules();
  const std::string before = overall.GetXML();

  TCalculatedMetricFormulaEvaluator evaluator(*metrics, *inputs);
  evaluator.SetPresetValue("Quality", 5);
  evaluator.SetPresetValue("Delivery", 5);
  // Quality gives 0.6 * 5 / 10 = 0.3 and Delivery 0.4 * 5 / 5 = 0.4; nothing is opted out, so the
  // divisor is 1 and the result 0.7 * 100.
  EXPECT_NEAR(static_cast<double>(evaluator.Evaluate(overall)), 70, 1e-9) << "0.6 * 0.5 + 0.4 * 1";
  evaluator.ClearPresetValues();
  evaluator.SetPresetValue("Delivery", 4);
  // Without a preset Quality counts as 0 and its opt-out variable as 1. The sum is 0.4 * 4 / 5 =
  // 0.32, the divisor 1 - 0.6 = 0.4, and 0.32 / 0.4 * 100 gives 80.
  EXPECT_NEAR(static_cast<double>(evaluator.Evaluate(overall)), 80, 1e-9) << "Quality opted out: Delivery alone";
  EXPECT_EQ(overall.GetXML(), before) << "the generated rules do not stay on the definition";

  // No metric or input is called QualityOptedOut, so validation has to take the generated rules
  // into account, and to remove them again afterwards.
  EXPECT_TRUE(evaluator.Validate(overall)) << "QualityOptedOut is defined by the generated rules";
  EXPECT_EQ(overall.GetXML(), before);
}

TEST_F(CalculatedMetric, ChecksOfAnEditedFormula) {
  auto inputs = InputMetrics();
  // In Good, the variable Defined is neither an input nor a metric; it is known because a rule
  // sets it, spelled %DEFINED%. In score, the rule sets the metric's own name in another case,
  // which counts as recursion although the formula itself reads Quality alone.
  auto metrics = Metrics(
      Metric("1", "Good", "%Quality% + %Helper% + %Defined%", "0", Rule(1, "1", 0, "1", "%DEFINED%", "2")) +
      Metric("2", "Helper", "%Delivery%") + Metric("3", "UsesNotes", "%Notes% + 1") +
      Metric("4", "Missing", "%Helper% + %nothing%") + Metric("5", "score", "%Quality%", "0", Rule(1, "1", 0, "1", "%Score%", "1")) +
      Metric("6", "Loop1", "%Loop2%") + Metric("7", "Loop2", "%Loop1% * 2") + Metric("8", "Self", "%Self% + 1") +
      Metric("9", "Empty", "") + Metric("10", "Bad", "(%Quality% + "));
  TCalculatedMetricFormulaEvaluator evaluator(*metrics, *inputs);
  // An empty message means that the metric passes. The undefined-variable message names the
  // variable first and then the metric that uses it.
  struct TCase {
    const char* Metric;
    std::string Message;
  } cases[] = {
      {"Good", ""},
      {"UsesNotes", Format(Text(SErrorUndefinedVariable), {"Notes", "UsesNotes"})},
      {"Missing", Format(Text(SErrorUndefinedVariable), {"nothing", "Missing"})},
      {"score", Format(Text(SErrorMetricRecursivelyUsed), {"score"})},
      {"Loop1", Format(Text(SErrorMetricRecursivelyUsed), {"Loop1"})},
      {"Self", Format(Text(SErrorMetricRecursivelyUsed), {"Self"})},
      {"Empty", Text(SErrorNoFormulaSpecified)},
  };
  for (const TCase& c : cases) EXPECT_EQ(MessageOf([&] { evaluator.Validate(Named(*metrics, c.Metric)); }), c.Message) << c.Metric;
  // The text of a syntax error comes from the formula engine, so the test asks just for some
  // message.
  EXPECT_NE(MessageOf([&] { evaluator.Validate(Named(*metrics, "Bad")); }), "");
  EXPECT_TRUE(TCalculatedMetricValidator(*metrics, *inputs).ValidateName(Named(*metrics, "Good")));

  // Stored data with a cycle reports it instead of recursing without end.
  EXPECT_EQ(MessageOf([&] { evaluator.Evaluate(Named(*metrics, "Loop1")); }),
            Format(Text(SErrorMetricRecursivelyUsed), {"Loop1"}));

  // The list receives the definitions themselves, not copies, which is why the entries can be
  // compared by address. The order follows the formula, with a metric's own dependencies after it.
  std::vector<TQVDataObject*> dependencies;
  evaluator.CollectDependencies(Named(*metrics, "Good"), dependencies, true);
  ASSERT_EQ(dependencies.size(), 3u) << "Quality, Helper, then Helper's Delivery; Defined is no metric";
  EXPECT_EQ(dependencies[1], &Named(*metrics, "Helper"));
  EXPECT_EQ(dependencies[2], inputs->FindByFieldName("Delivery"));

  // The list already holds "quality", so the formula's %Quality% is not added again and the
  // spelling that came first stays. Likewise Defined comes from the formula, and the rule's
  // %DEFINED% adds no second entry.
  std::vector<std::string> names{"quality"};
  TCalculatedMetricFormulaEvaluator::CollectDefinitionVariableNames(Named(*metrics, "Good"), names, true, true);
  EXPECT_EQ(names, (std::vector<std::string>{"quality", "Helper", "Defined"}));
}

TEST_F(CalculatedMetric, MaximumValueChangesRewriteWeightedAverages) {
  TWeightedAverageFormulaBuilder builder("%");
  builder.SetFixedWeight("Quality", 50);
  builder.SetMaximumValue("Quality", 10);
  builder.SetFixedWeight("Delivery", 50);
  builder.SetMaximumValue("Delivery", 5);
  auto metrics = Metrics(Metric("1", "Average", builder.Build(), "1") + Metric("2", "Custom", "%Quality% / 10", "0") +
                         Metric("3", "Other", "((1 / 1 * %Price% / 4)) * 100", "1"));
  // The return value is the number of formulas rewritten. Average is the one weighted average that
  // uses Quality; Custom also contains "%Quality% / 10", but its 10 is ordinary text of a custom
  // formula and must stay.
  EXPECT_EQ(metrics->SetVariableMaximumValue("quality", 20), 1);
  EXPECT_EQ(Named(*metrics, "Average").GetFormula().GetAsString(), "((0.5 * %Quality% / 20) + (0.5 * %Delivery% / 5)) * 100");
  EXPECT_EQ(Named(*metrics, "Custom").GetFormula().GetAsString(), "%Quality% / 10");
}

}  // namespace

namespace {

// What a resolver knows: a name (lower case) found with a value, not found, or raising.
struct TValuation {
  // Lookups compare this name without regard to case.
  const char* Name;
  int State;  // 1 found, 0 not found, -1 raises
  Extended Value;
};

// What one way of computing produced, in a form two ways can be compared by. Raised stays empty
// when nothing was thrown, and Ok is false for a formula that could not be computed without an
// exception.
struct TOutcome {
  bool Ok = false;
  Extended Value = 0;
  std::string Raised;
  std::vector<std::string> Asked;  // the names the resolver was asked for, in order
};

template <class TAsk>
void Answer(const std::vector<TValuation>& valuation, const std::string& name, Extended& value, bool& found, TAsk&& asked) {
  // The request is recorded before the search, so names that are unknown or raise appear in the
  // record too. Lower case makes %Y% and %y% the same entry.
  asked.push_back(LowerCase(name));
  // A name missing from the valuation leaves value and found as they came in, so a caller that
  // needs a definite answer sets them beforehand.
  for (const TValuation& v : valuation)
    if (SameText(v.Name, name)) {
      if (v.State < 0) throw EQuarnelError("unreadable " + name);
      found = v.State > 0;
      value = v.Value;
      return;
    }
}

// The rules through the rule processor and the formula through a fresh formula text, over an
// empty store: the way every computation went before definitions were compiled.
TOutcome ByProcessor(TQVScorecardMetricDefinition& definition, const std::vector<TValuation>& valuation) {
  TOutcome outcome;
  TScorecardCalculatedMetricVariables store;
  // Looks in the store first, which holds the variables set by rules as well as earlier answers.
  // An answer of "not found" is stored too, so a name is asked for at most once: for "%a% + %A% *
  // %b%" the record is a, b.
  const auto resolve = [&](TSimpleFormulaParser&, const std::string& name, Extended& result, bool& found) {
    if (found) return;
    if (const TScorecardCalculatedMetricVariable* stored = store.Find(name)) {
      found = stored->Found;
      result = stored->Value;
      return;
    }
    // Answer does not touch these two for an unknown name, and the store must then receive "not
    // found" with 0.
    found = false;
    result = 0;
    Answer(valuation, name, result, found, outcome.Asked);
    store.Put(name, found, result);
  };
  const TScorecardCalculatedMetricFormulaEvaluator formulas(resolve);
  TScorecardCalculatedMetricRuleProcessor rules(definition);
  // The texts inside the rules go through the same evaluator, and so through the same store, as
  // the final formula.
  rules.SetFormulaTextEvent([&formulas](const std::string& text, bool& ok, std::string& error, Extended& result) {
    formulas.EvaluateFormulaText(text, ok, error, result);
  });
  try {
    // The rules must run before the formula is computed, because their results reach it through
    // the store.
    rules.Process(store);
    // The error text is not compared; a formula that cannot be computed shows up as Ok being
    // false.
    std::string error;
    formulas.EvaluateFormulaText(definition.GetFormula().GetAsString(), outcome.Ok, error, outcome.Value);
  } catch (const std::exception& error) {
    outcome.Raised = error.what();
  }
  return outcome;
}

// Compiles the definition anew for every call and computes it with the same answers as
// ByProcessor. The program asks by number, and Names() turns that number into the name the
// valuation knows.
TOutcome ByProgram(TQVScorecardMetricDefinition& definition, const std::vector<TValuation>& valuation) {
  TOutcome outcome;
  const TScorecardCalculatedMetricProgram program(definition);
  // If the computation throws, the assignment to Ok does not happen and it keeps its initial
  // false.
  try {
    outcome.Ok = program.Compute(
        [&](uint32_t name, Extended& value, bool& found) {
          Answer(valuation, program.Names()[name], value, found, outcome.Asked);
        },
        outcome.Value);
  } catch (const std::exception& error) {
    outcome.Raised = error.what();
  }
  return outcome;
}

// The reader of ComputeDirect answers from the valuation alone and never raises.
TOutcome ByDirectReads(TScorecardCalculatedMetricProgram& program, const std::vector<TValuation>& valuation) {
  // The program comes from the caller and is used for several valuations in turn, so a value left
  // over from an earlier run would show as a difference.
  TOutcome outcome;
  try {
    outcome.Ok = program.ComputeDirect(
        [&](uint32_t name, Extended& value) {
          // Starts as false because Answer leaves it alone for an unknown name; here the return
          // value alone tells whether there is a value.
          bool found = false;
          Answer(valuation, program.Names()[name], value, found, outcome.Asked);
          return found;
        },
        outcome.Value);
  } catch (const std::exception& error) {
    outcome.Raised = error.what();
  }
  return outcome;
}

}  // namespace

TEST_F(CalculatedMetric, CompiledDefinitionsComputeAsTheRuleProcessor) {
  TWeightedAverageFormulaBuilder builder("%");
  builder.SetFixedWeight("Quality", 60);
  builder.SetMaximumValue("Quality", 10);
  builder.SetOptOutAllowed("Quality", true);
  builder.SetAutomaticWeight("Delivery");
  builder.SetMaximumValue("Delivery", 5);
  // The rules use the operators 0 to 6, a result that divides by zero, a deleted rule and a result
  // text that breaks off after the plus sign. Rule 5 mixes %Y% and %y%, which must be one
  // variable.
  const std::string rules = Rule(1, "%x%", 6, nullptr, "%x%", "0") + Rule(2, "%y%", 2, "2", "%big%", "1") +
                            Rule(3, "%y%", 3, "2", "%atleast%", "%y% * 2") + Rule(4, "%y%", 0, "2", "%equal%", "1") +
                            Rule(5, "%Y%", 1, "%x%", "%differs%", "%x% / %y%") + Rule(6, "%y%", 4, "3", "%less%", "1") +
                            Rule(7, "%y%", 5, "2", "%atmost%", "1") + Rule(8, "1", 0, "1", "%broken%", "1 / 0") +
                            Rule(9, "1", 0, "1", "%gone%", "5", true) + Rule(10, "%z%", 6, nullptr, "%z%", "%x% +");
  // For Ruled over valuation 1, x is already 4, so rule 1 does not fire. atleast is about 4, equal
  // is 1 and differs is 4 / 2, about 2, which adds up to about 11. The other formulas cover
  // unreadable and empty texts, constant parts, nested brackets and an operator number that does
  // not exist.
  auto metrics = Metrics(
      Metric("1", "Sum", "%a% + %A% * %b%") + Metric("2", "Ruled", "%x% + %atleast% + %equal% + %differs%", "0", rules) +
      Metric("3", "Flags", "%big% + %less% + %atmost% + %z%", "0", rules) + Metric("4", "Broken", "%broken% + %gone%", "0", rules) +
      Metric("5", "Overall", builder.Build(), "1") + Metric("6", "Unreadable", "%a% + (", "0") +
      Metric("7", "Empty", "", "0") + Metric("8", "Odd", "%a%", "0", Rule(1, "1", 9, "1", "%a%", "2")) +
      Metric("9", "Shares", "%a% / %b% + 0.5", "0") +
      // Values under pending values, a chain longer than a step holds, divisors of zero.
      Metric("10", "Stacked", "%a% * (%b% - %x%) / (%y% - 2) - 7 / %b%", "0") +
      Metric("11", "Chain", "(((%a% + 1) * 2) - 3) / 4 * %b% - 0.1", "0") + Metric("12", "ByZero", "%a% + 1 / (2 - 2)", "0") +
      Metric("13", "Folded", "(1 / 3 * %a% / 5) + (1 / 3 * %b% / 5) + (1 / 3 * %x% / 5) * 100", "0") +
      Metric("14", "TwoPending", "(%a% + %b%) - (%x% * %y% + %z%) / (%a% - %b% * 2) * (%y% - 1 + %x%)", "0"));
  // The first valuation knows nothing at all. The others mix found, not found and raising names,
  // zeros that end up as divisors, and fractions such as 1/3 and 1/7 whose last bits depend on the
  // order of the operations.
  const std::vector<std::vector<TValuation>> valuations = {
      {},
      {{"a", 1, 2}, {"b", 1, 3}, {"x", 1, 4}, {"y", 1, 2.0000000001L}, {"z", 1, 1}},
      {{"a", 1, 1}, {"b", 0, 0}, {"y", 1, 3}, {"quality", 1, 5}, {"delivery", 1, 5}},
      {{"a", -1, 0}, {"b", 1, 0}, {"y", 1, 1}, {"x", 0, 0}, {"delivery", 1, 4}},
      {{"a", 1, 7}, {"b", 1, 0}, {"y", -1, 0}, {"quality", 0, 0}, {"delivery", 1, 2.5L}},
      {{"a", 1, 7}, {"b", 1, 0}, {"x", 1, 1.0L / 3}, {"y", 1, 2}, {"z", 0, 0}, {"quality", 1, 0}, {"delivery", 0, 0}},
      {{"a", 1, -2.5L}, {"b", 1, 1.0L / 7}, {"x", 1, 4}, {"y", 1, 2.0000000001L}, {"z", 1, 3}, {"quality", 1, 9.5L},
       {"delivery", 1, 1}},
  };
  TQVScorecardMetricDefinitionList& list = metrics->GetItems();
  for (int m = 0; m < list.Count(); ++m) {
    TQVScorecardMetricDefinition& definition = list.GetItem(m);
    definition.GetRules();
    const std::string before = definition.GetXML();
    // One program is kept for the direct reads over all valuations, while ByProgram compiles its
    // own each time.
    TScorecardCalculatedMetricProgram program(definition);
    for (size_t v = 0; v < valuations.size(); ++v) {
      const TOutcome expected = ByProcessor(definition, valuations[v]);
      const TOutcome got = ByProgram(definition, valuations[v]);
      const std::string where = definition.GetFieldName().GetAsString() + " over valuation " + std::to_string(v);
      EXPECT_EQ(got.Ok, expected.Ok) << where;
      // Compared without a tolerance, since the compiled form has to perform the same operations
      // in the same order and precision as the rule processor.
      EXPECT_EQ(got.Value, expected.Value) << where << ": the same bits";
      EXPECT_EQ(got.Raised, expected.Raised) << where;
      // The order of requests is part of the contract: the first name that raises decides which
      // error is reported.
      EXPECT_EQ(got.Asked, expected.Asked) << where << ": the same names asked, in the same order";
      // Reads without the store: names may be read again, the outcome is the same.
      const bool raising = std::any_of(valuations[v].begin(), valuations[v].end(), [](const TValuation& x) { return x.State < 0; });
      // Direct reads are compared just where no name raises, because their reader is one that does
      // not throw.
      if (raising) continue;
      const TOutcome direct = ByDirectReads(program, valuations[v]);
      EXPECT_EQ(direct.Ok, expected.Ok) << where << " read directly";
      // Compares the ten bytes that hold an x87 extended value; the rest of the object is padding
      // with arbitrary content. Unlike ==, this also tells 0 from -0.
      EXPECT_TRUE(std::memcmp(&direct.Value, &expected.Value, 10) == 0)
          << where << " read directly: " << FloatToStrDot(direct.Value) << " against " << FloatToStrDot(expected.Value);
      EXPECT_EQ(direct.Raised, expected.Raised) << where << " read directly";
    }
    EXPECT_EQ(definition.GetXML(), before) << "compiling leaves no generated rule behind";
  }
  // The loop above proves agreement, and two ways that both fail would agree as well. These last
  // two checks pin one real success and one real error: valuation 2 has Quality and Delivery, and
  // operator 9 does not exist.
  EXPECT_TRUE(ByProgram(*metrics->FindByFieldName("Overall"), valuations[2]).Ok);
  EXPECT_EQ(ByProgram(*metrics->FindByFieldName("Odd"), valuations[1]).Raised, SErrorUndefinedOperator);
}
