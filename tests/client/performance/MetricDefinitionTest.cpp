// Calculated-metric definitions and their rules: names and variables, renames, the rule text,
// the checks in their order, operators typed as text, and the sort order of rules.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "tests/client/performance/PerformanceTestSupport.h"

using namespace performance_test;

namespace {

using MetricDefinition = TScorecardTest;

// The tests of this suite keep no data in the fixture; they load the definitions they need from
// short XML texts. This one fixes the two notations that the others build on: a plain field name,
// and the same name between percent signs as formulas use it.
TEST_F(MetricDefinition, NamesAndVariables) {
  // A name starts with a letter and goes on with plain letters or digits. One letter is enough; a
  // leading digit, an underscore, a space, a letter outside ASCII and the empty text are refused.
  struct TCase {
    const char* Text;
    bool ValidName;
  } names[] = {{"Cost2", true}, {"c", true}, {"2Cost", false}, {"Cost_2", false}, {"Cöst", false}, {"", false}, {"Co st", false}};
  for (const TCase& c : names) EXPECT_EQ(TQVScorecardMetricDefinition::IsValidFieldName(c.Text), c.ValidName) << c.Text;

  // A lone percent sign counts as a variable, as it both starts and ends with the mark, and its
  // name is empty. Code that strips the marks must therefore cope with a text of length one. A
  // mark at one end alone does not make a variable.
  EXPECT_TRUE(TQVScorecardMetricDefinitions::IsVariable("%"));
  EXPECT_EQ(TQVScorecardMetricDefinitions::StripVariable("%"), "");
  EXPECT_EQ(TQVScorecardMetricDefinitions::StripVariable("%A%"), "A");
  EXPECT_EQ(TQVScorecardMetricDefinitions::StripVariable("A%"), "A%") << "not a variable: unchanged";
  EXPECT_FALSE(TQVScorecardMetricDefinitions::IsVariable("%A"));
  EXPECT_EQ(TQVScorecardMetricDefinitions::WrapVariable("Quality"), "%Quality%");

  auto definition = Load<TQVScorecardMetricDefinition>("<qn:scorecardmetricdefinition formula=\"%Quality% * 2\"/>");
  // Uses are found ignoring case, but only between percent signs: once the marks are gone, the
  // word Quality in the formula is no longer a use.
  EXPECT_TRUE(definition->UsesVariable("quality"));
  definition->GetFormula().SetAsString("Quality * 2");
  EXPECT_FALSE(definition->UsesVariable("quality"));
  // The XML names neither a formula type nor an enabled state, so these two checks show the
  // defaults a new definition starts with.
  EXPECT_EQ(definition->GetFormulaTypeID().GetAsInteger(), mftWeightedAverage) << "the default type";
  EXPECT_TRUE(definition->GetIsEnabled().GetAsBoolean());
}

TEST_F(MetricDefinition, RenamingRewritesEveryUseIgnoringCase) {
  // The four definitions cover two uses in differing case, a longer name that merely starts with
  // the searched one beside an unmarked word, a disabled definition, and a deleted one.
  auto definitions = Load<TQVScorecardMetricDefinitions>(
      "<qn:scorecardmetricdefinitions>"
      "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"1\" fieldname=\"A\" formula=\"%QUALITY% + %quality%\"/>"
      "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"2\" fieldname=\"B\" formula=\"%Qualityx% + Quality\"/>"
      "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"3\" fieldname=\"C\" formula=\"%Quality%\" isenabled=\"0\"/>"
      "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"4\" fieldname=\"d\" formula=\"%Delivery%\" isdeleted=\"1\"/>"
      "</qn:scorecardmetricdefinitions>");
  // The result counts changed definitions, not uses: A has two uses and the disabled C has one,
  // which makes 2 and not 3. B stays as it was, because %Qualityx% is another variable and its
  // Quality has no marks.
  EXPECT_EQ(definitions->RenameVariable("Quality", "Service"), 2);
  TQVScorecardMetricDefinitionList& items = definitions->GetItems();
  EXPECT_EQ(items.GetItem(0).GetFormula().GetAsString(), "%Service% + %Service%");
  EXPECT_EQ(items.GetItem(1).GetFormula().GetAsString(), "%Qualityx% + Quality");
  // The second argument says whether disabled definitions count as users. Here the enabled A uses
  // the new name, so false is enough to find it.
  EXPECT_TRUE(definitions->IsVariableUsed("service", false));
  EXPECT_FALSE(definitions->IsVariableUsed("Delivery", true)) << "deleted definitions do not count";
  // With a disabled definition as the sole user, the answer depends on that argument alone. This
  // is the difference that lets a metric be disabled while it still may not be deleted.
  auto onlyDisabled = Load<TQVScorecardMetricDefinitions>(
      "<qn:scorecardmetricdefinitions><qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"3\" "
      "formula=\"%Quality%\" isenabled=\"0\"/></qn:scorecardmetricdefinitions>");
  EXPECT_FALSE(onlyDisabled->IsVariableUsed("Quality", false));
  EXPECT_TRUE(onlyDisabled->IsVariableUsed("Quality", true));
  // Unlike the search for uses, the search by name does return deleted definitions, so a caller
  // that wants live ones has to check the flag itself. It ignores case too: "D" finds "d".
  EXPECT_EQ(definitions->FindByFieldName("D")->GetScorecardMetricDefinitionID().GetAsString(), "4")
      << "deleted ones are found by name";
}

TEST_F(MetricDefinition, ValidationInOrder) {
  // Each row repairs the fault that the row before reported, which shows the order of the checks:
  // name, then prompt, then formula. The last row passes although no metric called Price exists,
  // so unknown variables are not a matter for this check.
  struct TCase {
    const char* Attributes;
    std::string Message;
  } cases[] = {
      {"fieldname=\"2Cost\" displayname=\"\" formula=\"\"",
       Format(DefaultTextOfLiteral(SErrorInvalidMetricName), {"2Cost"})},
      {"fieldname=\"Cost\" formula=\"\"", DefaultTextOfLiteral(SErrorNoMetricPrompt)},
      {"fieldname=\"Cost\" displayname=\"Cost\"", DefaultTextOfLiteral(SErrorFormulaRequired)},
      {"fieldname=\"Cost\" displayname=\"Cost\" formula=\"%Price%\"", ""},
  };
  for (const TCase& c : cases) {
    // Attributes that a row leaves out are absent from the loaded object, so the rows cover
    // missing values as well as empty ones.
    auto definition = Load<TQVScorecardMetricDefinition>(std::string("<qn:scorecardmetricdefinition ") + c.Attributes + "/>");
    EXPECT_EQ(MessageOf([&] { definition->Validate(); }), c.Message) << c.Attributes;
  }
}

TEST_F(MetricDefinition, NamesMustBeUniqueAmongLiveMetricsOfBothKinds) {
  // Both collections hold one live and one deleted name. The deleted ones must stay free for
  // reuse, so each side needs an example of its own.
  auto inputs = Load<TQVSchemaFieldDefinitions>(
      "<qn:schemafielddefinitions schematypeid=\"2\">"
      "<qn:schemafielddefinition schemafielddefinitionid=\"301\" fieldname=\"DeliveryScore\"/>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"302\" fieldname=\"OldScore\" isdeleted=\"1\"/>"
      "</qn:schemafielddefinitions>");
  auto definitions = Load<TQVScorecardMetricDefinitions>(
      "<qn:scorecardmetricdefinitions>"
      "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"8201\" fieldname=\"OverallScore\"/>"
      "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"8204\" fieldname=\"LegacyScore\" isdeleted=\"1\"/>"
      "</qn:scorecardmetricdefinitions>");
  const std::string clash = DefaultTextOfLiteral(SErrorMetricDefinitionFieldNameAlreadyExists);
  // The candidate's id decides whether a match is the metric itself: OverallScore under id 8201 is
  // accepted, while the same name under id 9 clashes. Case makes no difference, and a clash with
  // an input metric gives the same message as one with a calculated metric.
  struct TCase {
    const char* Id;
    const char* Name;
    bool Clashes;
  } calculated[] = {{"9", "deliveryscore", true},  {"9", "OVERALLSCORE", true}, {"8201", "OverallScore", false},
                    {"9", "OldScore", false},      {"9", "LegacyScore", false}, {"9", "Fresh", false}};
  for (const TCase& c : calculated) {
    auto candidate = Load<TQVScorecardMetricDefinition>(std::string("<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"") +
                                                        c.Id + "\" fieldname=\"" + c.Name + "\"/>");
    EXPECT_EQ(MessageOf([&] { definitions->ValidateDefinitionName(candidate.get(), *inputs); }), c.Clashes ? clash : "")
        << c.Name;
  }
  // A null candidate has to be accepted quietly; an exception here would fail the test.
  definitions->ValidateDefinitionName(nullptr, *inputs);

  TQVSchemaFieldDefinitionList& list = inputs->GetDefinitions();
  EXPECT_EQ(MessageOf([&] { definitions->ValidateInputMetricName(&list.GetItem(0), *inputs); }), "") << "itself";
  // The deleted input metric becomes live again under the name of a calculated metric, in another
  // case. This tests the opposite direction, input against calculated, which has a message of its
  // own.
  list.GetItem(1).GetFieldName().SetAsString("overallscore");
  list.GetItem(1).GetIsDeleted().SetAsBoolean(false);
  EXPECT_EQ(MessageOf([&] { definitions->ValidateInputMetricName(&list.GetItem(1), *inputs); }),
            DefaultTextOfLiteral(SErrorMetricFieldNameAlreadyExists));
}

// Puts the attributes into the tag as they are, so a caller has to quote and escape them. The id
// is always 1, even where a test puts several rules into one list, so those tests tell rules apart
// by sort order or result formula.
std::string Rule(const std::string& attributes) {
  return "<qn:scorecardmetricdefinitionrule scorecardmetricdefinitionruleid=\"1\" " + attributes + "/>";
}

TEST_F(MetricDefinition, RuleTextsAndChecks) {
  // Operator 2 is written as ">" and operator 6 as "is undefined". With the latter the text has no
  // comparison value, and the check below does not ask for one.
  auto greater = Load<TQVScorecardMetricDefinitionRule>(
      Rule("conditionformula=\"%A%\" conditionoperator=\"2\" conditionvalueformula=\"3\" resultvariable=\"%B%\" resultformula=\"1\""));
  EXPECT_EQ(greater->GetRuleText(), "If %A% > 3, then set %B% = 1");
  auto undefined = Load<TQVScorecardMetricDefinitionRule>(Rule(
      "scorecardmetricdefinitionid=\"8202\" sortorder=\"1\" conditionformula=\"%X%\" conditionoperator=\"6\" "
      "resultvariable=\"%X%\" resultformula=\"0\""));
  EXPECT_EQ(undefined->GetRuleText(), "If %X% is undefined, then set %X% = 0");
  EXPECT_TRUE(undefined->Validate()) << "no value is needed with is undefined";

  // A complete rule, from which the cases below take one attribute at a time, so that a single
  // fault is left to report. Its operator is 0, a real choice; the check must look at whether the
  // attribute is there and not at whether it is zero.
  const std::string full =
      "scorecardmetricdefinitionid=\"8202\" sortorder=\"1\" conditionformula=\"%X%\" conditionoperator=\"0\" "
      "conditionvalueformula=\"1\" resultvariable=\"%Y%\" resultformula=\"2\"";
  struct TCase {
    const char* Drop;  // the attribute left out (or a replacement)
    const char* Literal;
  } cases[] = {
      {"scorecardmetricdefinitionid=\"8202\"", SErrorRuleNoMetricDefinitionID},
      {"sortorder=\"1\"", SErrorRuleNoSortOrder},
      {"conditionformula=\"%X%\"", SErrorRuleNoConditionFormula},
      {"conditionoperator=\"0\"", SErrorRuleNoOperator},
      {"conditionvalueformula=\"1\"", SErrorRuleNoConditionValueFormula},
      {"resultvariable=\"%Y%\"", SErrorRuleNoResultVariable},
      {"resultformula=\"2\"", SErrorRuleNoResultFormula},
  };
  for (const TCase& c : cases) {
    std::string attributes = full;
    // The text to drop must occur in the full rule exactly as written. If it did not, find would
    // return npos and erase would throw, so a misspelt case cannot pass unnoticed.
    attributes.erase(attributes.find(c.Drop), std::string(c.Drop).size());
    auto rule = Load<TQVScorecardMetricDefinitionRule>(Rule(attributes));
    EXPECT_EQ(MessageOf([&] { rule->Validate(); }), DefaultTextOfLiteral(c.Literal)) << c.Drop;
  }
  // The result variable must have both marks and a valid field name between them. The four values
  // break this in turn: no name, no marks, a name that starts with a digit, and no closing mark.
  for (const char* variable : {"%", "Y", "%2Y%", "%Y"}) {
    std::string attributes = full;
    attributes.replace(attributes.find("%Y%"), 3, variable);
    auto rule = Load<TQVScorecardMetricDefinitionRule>(Rule(attributes));
    EXPECT_EQ(MessageOf([&] { rule->Validate(); }), DefaultTextOfLiteral(SErrorRuleInvalidResultVariable)) << variable;
  }
}

TEST_F(MetricDefinition, OperatorsAreTypedAsTheirExactTexts) {
  auto rule = Load<TQVScorecardMetricDefinitionRule>(Rule(""));
  // The reference points into the rule, so the rule has to stay alive for as long as it is used.
  TQVScorecardMetricDefinitionRuleOperatorProperty& op = rule->GetConditionOperator();
  EXPECT_EQ(op.GetDisplayText(), "") << "absent, whatever the default";
  // The position in the array is the stored number of the operator, 0 to 6, and the loop bound has
  // to match the number of texts. Setting a text and reading back both number and text checks the
  // two directions of the mapping.
  const char* texts[] = {"=", "!=", ">", ">=", "<", "<=", "is undefined"};
  for (int value = 0; value < 7; ++value) {
    op.SetAsText(texts[value]);
    EXPECT_EQ(op.GetAsInteger(), value) << texts[value];
    EXPECT_EQ(op.GetDisplayText(), texts[value]);
  }
  // A known value is set first, so that the refused text can be shown to leave it alone. The text
  // differs from a valid one in case only, which is already enough to be refused.
  op.SetAsText(">");
  EXPECT_EQ(MessageOf([&] { op.SetAsText("Is Undefined"); }), "The value \"Is Undefined\" is not a valid rule operator.");
  EXPECT_EQ(op.GetAsInteger(), roGreater) << "unchanged";
  // An empty text clears the operator, which is not the same as choosing operator 0.
  op.SetAsText("");
  EXPECT_FALSE(op.HasValue());
}

TEST_F(MetricDefinition, NewRulesFollowTheHighestSortOrder) {
  // Max is never below 0, so the first new rule gets 1 even when the existing orders are 0 and -3.
  // In the last row 7 belongs to a deleted rule and still counts, which gives the new rule 8 and
  // keeps its order from colliding with a stored one.
  struct TCase {
    const char* Name;
    std::string Rules;
    int Max;
  } cases[] = {
      {"none", "", 0},
      {"all below 1", Rule("sortorder=\"0\"") + Rule("sortorder=\"-3\""), 0},
      {"deleted and temporary count", Rule("sortorder=\"2\"") + Rule("sortorder=\"7\" isdeleted=\"1\"") +
                                          Rule("sortorder=\"5\" istemporary=\"1\""),
       7},
  };
  for (const TCase& c : cases) {
    auto definition = Load<TQVScorecardMetricDefinition>(
        "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"8202\"><qn:scorecardmetricdefinitionrules "
        "scorecardmetricdefinitionid=\"8202\">" + c.Rules + "</qn:scorecardmetricdefinitionrules></qn:scorecardmetricdefinition>");
    TQVScorecardMetricDefinitionRules& rules = definition->GetRules();
    EXPECT_EQ(rules.GetMaxSortOrder(), c.Max) << c.Name;
    // The new rule takes its definition's id from its surroundings and its order from the highest
    // existing one; the caller sets neither.
    TQVScorecardMetricDefinitionRule& added = rules.AddRule();
    EXPECT_EQ(added.GetSortOrder().GetAsInteger(), c.Max + 1) << c.Name;
    EXPECT_EQ(added.GetScorecardMetricDefinitionID().GetAsString(), "8202");
  }
}

TEST_F(MetricDefinition, SortedRulesAndRemovingTheTemporaryOnes) {
  // The rules are listed out of order, as 3, 4, 1, 2, and each has a letter as its result formula,
  // so that joining the letters shows the sorted order.
  auto definition = Load<TQVScorecardMetricDefinition>(
      "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"8202\"><qn:scorecardmetricdefinitionrules>" +
      Rule("resultformula=\"c\" sortorder=\"3\"") + Rule("resultformula=\"t\" sortorder=\"4\" istemporary=\"1\"") +
      Rule("resultformula=\"a\" sortorder=\"1\"") + Rule("resultformula=\"b\" sortorder=\"2\" isdeleted=\"1\"") +
      "</qn:scorecardmetricdefinitionrules></qn:scorecardmetricdefinition>");
  std::string order;
  for (TQVScorecardMetricDefinitionRule* rule : definition->GetRules().GetSortedRules())
    order += rule->GetResultFormula().GetAsString();
  // The letters b and t are present, so deleted and temporary rules are part of the sorted list; a
  // caller that wants neither must leave them out itself.
  EXPECT_EQ(order, "abct");
  // Takes out the rule with order 4 and leaves the deleted one, so 3 of the 4 remain. The highest
  // order is then 3, and the next new rule gets 4 again.
  definition->RemoveTemporaryRules();
  EXPECT_EQ(definition->GetRules().GetItems().Count(), 3);
  EXPECT_EQ(definition->GetXML().find("istemporary=\"1\""), std::string::npos) << "removed, not flagged";
  EXPECT_EQ(definition->GetRules().AddRule().GetSortOrder().GetAsInteger(), 4) << "the removed rule's order no longer counts";
}

}  // namespace
