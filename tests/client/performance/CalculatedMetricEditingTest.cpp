// What the calculated-metric dialog and the rules windows edit: the custom formula's live check
// with its colour, the weight table's rows and edits, the test values, the checks on save, the
// rule dialog's checks, the rule list's order and the rules import and export.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/performance/UnitCalculatedMetricEditing.h"
#include "client/performance/UnitCalculatedMetricRuleEditing.h"
#include "client/performance/UnitQVScorecardMetricDefinitions.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/shell/UnitFrameQVImportData.h"
#include "platform/sheet/Workbook.h"
#include "tests/TestPaths.h"
#include "tests/client/performance/PerformanceTestSupport.h"

using namespace performance_test;

namespace {

// Fixture with an editor over two input fields and two stored metrics. Loop already refers to
// Edited, while Edited refers to a alone, so the stored data holds no cycle; putting %Loop% into
// Edited's formula would close one. The tests rely on these names, on the stored formula of Edited
// and on the maximums of a and b.
class CalculatedMetricEditing : public TScorecardTest {
protected:
  void SetUp() override {
    TScorecardTest::SetUp();
    // Both fields carry a maximum because each term of a weighted average divides by it; a numeric
    // input without one is refused by the builder's field check.
    Fields = Load<TQVSchemaFieldDefinitions>(
        "<qn:schemafielddefinitions schematypeid=\"2\">"
        "<qn:schemafielddefinition schemafielddefinitionid=\"1\" schemafieldtypeid=\"6\" fieldname=\"a\" maximum=\"5\"/>"
        "<qn:schemafielddefinition schemafielddefinitionid=\"2\" schemafieldtypeid=\"6\" fieldname=\"b\" maximum=\"10\"/>"
        "</qn:schemafielddefinitions>");
    // Loop stands first in the data although it depends on Edited, the metric most tests load into
    // the editor.
    Metrics = Load<TQVScorecardMetricDefinitions>(
        "<qn:scorecardmetricdefinitions>"
        "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"11\" fieldname=\"Loop\" formulatypeid=\"0\" "
        "formula=\"%Edited% + 1\"/>"
        "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"12\" fieldname=\"Edited\" formulatypeid=\"0\" "
        "formula=\"%a% * 2\" displayname=\"Edited\"/>"
        "</qn:scorecardmetricdefinitions>");
    Editor = std::make_unique<TCalculatedMetricEditor>(*Metrics, *Fields);
  }

  // The two collections are declared before Editor so that they outlive it: members are destroyed
  // in reverse order, and the editor was constructed on these objects.
  std::unique_ptr<TQVSchemaFieldDefinitions> Fields;
  std::unique_ptr<TQVScorecardMetricDefinitions> Metrics;
  std::unique_ptr<TCalculatedMetricEditor> Editor;
};

TEST_F(CalculatedMetricEditing, TheCustomFormulaIsCheckedWhileTyping) {
  Editor->Load(Metrics->FindByFieldName("Edited"));
  Editor->ApplyFormulaType(mftCustom);
  // MessagePart is a fragment to look for, not the whole message. An empty part means a valid
  // formula, except for the unfinished "(%a% * ", whose error text is not pinned here and which
  // gets its own branch in the loop.
  struct TCase {
    const char* Formula;
    const char* MessagePart;  // empty: valid
  } cases[] = {
      {"%a% * 2 + %b%", ""},
      {"%a% * %Nothing%", "\"Nothing\""},
      {"%Loop% + 1", "recursively uses itself"},
      {"(%a% * ", ""},
      {"", "No formula has been specified"},
  };
  for (const TCase& c : cases) {
    // The name goes in with the formula because the recursion check needs it: with "Edited" and
    // "%Loop% + 1" the path is Edited, Loop, Edited.
    const TFormulaCheckResult result = Editor->CheckCustomFormula("Edited", c.Formula);
    if (std::string(c.Formula) == "(%a% * ") {
      EXPECT_FALSE(result.Valid()) << "a syntax error";
    } else if (*c.MessagePart == '\0') {
      EXPECT_TRUE(result.Valid()) << c.Formula << ": " << result.Message;
    } else {
      EXPECT_NE(result.Message.find(c.MessagePart), std::string::npos) << c.Formula << ": " << result.Message;
    }
    // The colour has to follow the verdict for every row of the table, the syntax error included:
    // 204, 255, 204 for a valid formula and 255, 204, 204 for a refused one.
    const TMetricEditRGB rgb = ColourRGB(result.Colour);
    if (result.Valid())
      EXPECT_EQ((std::vector<int>{rgb.Red, rgb.Green, rgb.Blue}), (std::vector<int>{204, 255, 204})) << c.Formula;
    else
      EXPECT_EQ((std::vector<int>{rgb.Red, rgb.Green, rgb.Blue}), (std::vector<int>{255, 204, 204})) << c.Formula;
  }
  // The formula "1" has no variable and no syntax error, so the refusal can come from the name
  // alone, which metric 11 already holds.
  EXPECT_FALSE(Editor->CheckCustomFormula("Loop", "1").Valid()) << "another metric's name";
}

TEST_F(CalculatedMetricEditing, WeightsEditedInTheTable) {
  // Loading a null definition starts a new metric, so the weight table begins without rows and the
  // maximum is unset.
  Editor->Load(nullptr);
  EXPECT_DOUBLE_EQ(Editor->Definition().GetMinimumValue().GetAsFloat(), 0) << "a new metric starts at 0";
  Editor->ApplyFormulaType(mftWeightedAverage);
  EXPECT_DOUBLE_EQ(Editor->Builder().Scale(), 100) << "an empty maximum scales to 100";
  // Inserted fields arrive with automatic weights, which share what the fixed rows leave of 100:
  // two rows and nothing fixed give 50 each.
  Editor->InsertMetrics({Fields->FindByID("1"), Fields->FindByID("2")});
  // Rebuilds the rows at each call, so every comparison sees the table after the latest edit. The
  // last row is the total, which is why the colour checks use back() for it and front() for an
  // automatic row.
  const auto texts = [this] {
    std::vector<std::string> rows;
    for (const TWeightRow& row : Editor->WeightRows()) rows.push_back(row.Name + " " + row.WeightText);
    return rows;
  };
  EXPECT_EQ(texts(), (std::vector<std::string>{"a Auto (50%)", "b Auto (50%)", "Total 100%"}));
  EXPECT_EQ(Editor->WeightRows().back().Colour, TMetricEditColour::LightGreen);
  EXPECT_EQ(Editor->WeightRows().front().Colour, TMetricEditColour::LightYellow);
  // The edit cell hands back the text it displayed. That text must be recognised as "no change";
  // read as a weight, it would turn the row into a fixed one.
  Editor->AcceptWeight(0, "Auto (50%)");
  EXPECT_EQ(texts()[0], "a Auto (50%)") << "accepting the shown value keeps the row automatic";
  // Fixing a at 30 leaves 100 - 30 = 70, and b, the one automatic row left, takes all of it.
  Editor->AcceptWeight(0, "30");
  EXPECT_EQ(texts(), (std::vector<std::string>{"a 30%", "b Auto (70%)", "Total 100%"}));
  // With both rows fixed nothing can absorb the difference, so the total falls to 30 + 60 = 90 and
  // its row turns red.
  Editor->AcceptWeight(1, "60");
  EXPECT_EQ(texts(), (std::vector<std::string>{"a 30%", "b 60%", "Total 90%"}));
  EXPECT_EQ(Editor->WeightRows().back().Colour, TMetricEditColour::LightRed);
  // The table tolerates a total of 90 while editing; the rule that it must be 100 is enforced on
  // save.
  EXPECT_EQ(MessageOf([&] { Editor->Save("Mix", "Mix", "0", "", "", ""); }),
            "The weighted average total must equal 100.  Please set the total to 100 and try again.");
  // A weight above 100 raises before anything is stored, so b still shows the 60 from the previous
  // edit.
  EXPECT_NE(MessageOf([&] { Editor->AcceptWeight(1, "101"); }), "") << "over 100 is refused";
  EXPECT_EQ(texts()[1], "b 60%") << "and the cell keeps its weight";
  // Unlike the refused 101, this edit is accepted: the row becomes fixed at 0 and does not go back
  // to automatic.
  Editor->AcceptWeight(1, "abc");
  EXPECT_EQ(texts()[1], "b 0%") << "unreadable text counts as 0";
  // Returns the row to automatic, which again receives 100 - 30 = 70. This brings the total to 100
  // and lets the following save pass.
  Editor->AutoWeight(1);
  EXPECT_EQ(texts()[1], "b Auto (70%)");
  EXPECT_EQ(MessageOf([&] { Editor->Save("Mix", "Mix", "0", "", "", ""); }), "");
  EXPECT_FALSE(Editor->Definition().GetMaximumValue().HasValue()) << "an empty edit clears the attribute";
  // A separate builder reads the saved formula, which shows that the definition holds the whole
  // table as text and does not depend on the editor's own builder.
  TWeightedAverageFormulaBuilder reread{"%"};
  reread.Parse(Editor->Definition().GetFormula().GetAsString());
  EXPECT_EQ(reread.Count(), 2);
}

TEST_F(CalculatedMetricEditing, SwitchingTypesAsksOnlyWhenAFormulaCannotBeRead) {
  Editor->Load(Metrics->FindByFieldName("Edited"));
  Editor->ApplyFormulaType(mftCustom);
  // Written straight to the definition, past the editor's check. The formula is valid as a custom
  // one but has no weights or maximums, so it cannot be turned into table rows.
  Editor->Definition().GetFormula().SetAsString("%a% + %b%");
  EXPECT_FALSE(Editor->CanConvertToWeightedAverage());
  // Passing true goes ahead although the formula cannot be read, and the table then starts empty
  // instead of keeping part of the old formula.
  Editor->ConvertToWeightedAverage(true);
  EXPECT_EQ(Editor->Builder().Count(), 0);
  Editor->InsertMetrics({Fields->FindByID("1")});
  // The returned text and the definition's formula must agree, because the conversion back to a
  // table reads the definition.
  const std::string formula = Editor->ConvertToCustomFormula();
  EXPECT_EQ(Editor->Definition().GetFormula().GetAsString(), formula);
  EXPECT_TRUE(Editor->CanConvertToWeightedAverage()) << "the table's own formula reads back";
  // 7 is not a formula type the editor accepts; the value arrives as a plain number, so the
  // refusal happens at run time.
  EXPECT_NE(MessageOf([&] { Editor->ApplyFormulaType(7); }), "");
}

TEST_F(CalculatedMetricEditing, TestValuesComputeTheFormula) {
  Editor->Load(Metrics->FindByFieldName("Edited"));
  Editor->ApplyFormulaType(mftCustom);
  // ASSERT stops the test here if the formula is refused, since the names and the computed value
  // below mean nothing without a valid formula.
  ASSERT_TRUE(Editor->CheckCustomFormula("Edited", "%a% * 2").Valid());
  EXPECT_EQ(Editor->TestValueNames(), (std::vector<std::string>{"a"}));
  // The result comes back as text, 5 * 2 as "10". A missing value is reported through the same
  // return value, not by an exception, so a caller gets something to display either way.
  EXPECT_EQ(Editor->ComputeTestValue({{"a", "5"}}), "10");
  EXPECT_NE(Editor->ComputeTestValue({{"a", ""}}).find("\"a\""), std::string::npos) << "a missing value names the variable";
}

TEST_F(CalculatedMetricEditing, RuleTextsAreCheckedInTheDialogsOrder) {
  struct TCase {
    const char* Text;
    bool Valid;
  } formulas[] = {{"%Quality%", true}, {"%Quality% * 2 + 1", true}, {"%2Quality%", false}, {"", false}, {"(1 +", false}};
  // The check returns an error message, and an empty message means valid. A name starting with a
  // digit is refused even between delimiters, and so is an empty text.
  for (const TCase& c : formulas) EXPECT_EQ(CheckRuleFormula(c.Text).empty(), c.Valid) << c.Text;
  EXPECT_EQ(CheckRuleFormula("%2Quality%"), "The variable \"2Quality\" is not a valid field name.");
  EXPECT_TRUE(IsDelimitedVariableName("%Quality%"));
  EXPECT_FALSE(IsDelimitedVariableName("Quality"));

  // Builds an otherwise complete rule. An empty value leaves the condition value attribute unset,
  // which is how a rule without a condition value looks.
  const auto rule = [](const char* condition, int op, const char* value, const char* variable, const char* result) {
    auto made = TQVScorecardMetricDefinitionRule::Create();
    made->GetScorecardMetricDefinitionID().SetAsString("1");
    made->GetSortOrder().SetAsInteger(1);
    made->GetConditionFormula().SetAsString(condition);
    made->GetConditionOperator().SetAsInteger(op);
    if (*value) made->GetConditionValueFormula().SetAsString(value);
    made->GetResultVariable().SetAsString(variable);
    made->GetResultFormula().SetAsString(result);
    return made;
  };
  // Every refused case has one wrong part, so the message tells which check caught it. "Is
  // undefined" compares with nothing and therefore passes without a value, while "equal" does not.
  struct TRuleCase {
    std::unique_ptr<TQVScorecardMetricDefinitionRule> Rule;
    const char* MessagePart;
  } rules[] = {
      {rule("%2Quality%", roEqual, "1", "%Quality%", "0"), "The condition is invalid."},
      {rule("%Quality%", roEqual, "", "%Quality%", "0"), "The condition value is invalid."},
      {rule("%Quality%", roIsUndefined, "", "%Quality%", "0"), ""},
      {rule("%Quality%", roEqual, "1", "Quality", "0"), "The effect field name is invalid."},
      {rule("%Quality%", roEqual, "1", "%Quality%", "(("), "The effect value is invalid."},
  };
  for (TRuleCase& c : rules) {
    // The message must begin with the expected text; rfind with position 0 tests for exactly that
    // prefix, and any detail may follow it.
    const std::string message = MessageOf([&] { ValidateEditedRule(*c.Rule); });
    if (*c.MessagePart == '\0')
      EXPECT_EQ(message, "");
    else
      EXPECT_EQ(message.rfind(c.MessagePart, 0), 0u) << message;
  }
}

TEST_F(CalculatedMetricEditing, TheRuleListKeepsItsOrder) {
  // The rules are stored out of order, with sort numbers 9, 2 and 4 and a temporary one at 1. The
  // result formulas 1, 2 and 3 name the rules by their expected place.
  auto definition = Load<TQVScorecardMetricDefinition>(
      "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"5\" fieldname=\"R\">"
      "<qn:scorecardmetricdefinitionrules scorecardmetricdefinitionid=\"5\">"
      "<qn:scorecardmetricdefinitionrule scorecardmetricdefinitionruleid=\"53\" scorecardmetricdefinitionid=\"5\" "
      "sortorder=\"9\" conditionformula=\"%c%\" conditionoperator=\"6\" resultvariable=\"%c%\" resultformula=\"3\"/>"
      "<qn:scorecardmetricdefinitionrule scorecardmetricdefinitionruleid=\"51\" scorecardmetricdefinitionid=\"5\" "
      "sortorder=\"2\" conditionformula=\"%a%\" conditionoperator=\"6\" resultvariable=\"%a%\" resultformula=\"1\"/>"
      "<qn:scorecardmetricdefinitionrule scorecardmetricdefinitionruleid=\"52\" scorecardmetricdefinitionid=\"5\" "
      "sortorder=\"4\" conditionformula=\"%b%\" conditionoperator=\"6\" resultvariable=\"%b%\" resultformula=\"2\"/>"
      "<qn:scorecardmetricdefinitionrule scorecardmetricdefinitionid=\"5\" sortorder=\"1\" istemporary=\"1\" "
      "conditionformula=\"%x%\" conditionoperator=\"6\" resultvariable=\"%x%\" resultformula=\"0\"/>"
      "</qn:scorecardmetricdefinitionrules></qn:scorecardmetricdefinition>");
  // Temporary rules go before the list is filled; otherwise the one with sort order 1 would take
  // the first place.
  definition->RemoveTemporaryRules();
  TCalculatedMetricRuleList list(*definition);
  // Fill sorts and then closes the gaps in the numbers: 2, 4, 9 become 1, 2, 3.
  list.Fill();
  const auto orders = [&list] {
    std::vector<std::string> rows;
    for (int i = 0; i < list.Count(); ++i)
      rows.push_back(list.RuleAt(i)->GetResultFormula().GetAsString() + "@" +
                     std::to_string(list.RuleAt(i)->GetSortOrder().GetAsInteger()));
    return rows;
  };
  EXPECT_EQ(orders(), (std::vector<std::string>{"1@1", "2@2", "3@3"})) << "by sort order, renumbered; no temporary rule";
  list.Delete(1);
  EXPECT_EQ(orders(), (std::vector<std::string>{"1@1", "3@3"})) << "a deletion leaves a gap";
  // Index 2 is the position in the stored collection, which keeps its load order 53, 51, 52. Rule
  // 52, shown second in the list, is therefore the last item here.
  EXPECT_TRUE(definition->GetRules().GetItems().GetItem(2).GetIsDeleted().GetAsBoolean()) << "a known rule is flagged";
  // Duplicate returns the index of the copy, directly after its source. The copy takes sort number
  // 2, left free by the deletion, so the rule at 3 need not move.
  EXPECT_EQ(list.Duplicate(0, list.RuleAt(0)->GetXML()), 1);
  EXPECT_EQ(orders(), (std::vector<std::string>{"1@1", "1@2", "3@3"}));
  EXPECT_EQ(list.RuleAt(1)->GetRuleText(), list.RuleAt(0)->GetRuleText());
  EXPECT_TRUE(list.RuleAt(1)->IsNew()) << "the copy has no id of its own";
  EXPECT_FALSE(list.RuleAt(0)->IsNew());
  // Both moves return the new index. The first puts the original below its copy, and the second
  // lifts rule 3 over the original, giving copy, 3, original. Sort numbers stay with the places,
  // not with the rules.
  EXPECT_EQ(list.MoveDown(0), 1);
  EXPECT_EQ(list.MoveUp(2), 1);
  EXPECT_EQ(orders(), (std::vector<std::string>{"1@1", "3@2", "1@3"}));
  EXPECT_FALSE(list.CanMoveUp(0));
  EXPECT_FALSE(list.CanMoveDown(2));
  ASSERT_TRUE(list.RuleAt(0)->IsNew()) << "the copy moved to the top";
  const int before = definition->GetRules().GetItems().Count();
  // A rule without an id is removed outright, whereas rule 52 stayed in the collection with its
  // deleted flag.
  list.Delete(0);
  EXPECT_EQ(definition->GetRules().GetItems().Count(), before - 1) << "a new rule leaves the list";
}

// The rules written to a workbook read back, through the import, as the same rules; a row with
// an operator that is none of the seven is refused with a message and adds nothing.
TEST_F(CalculatedMetricEditing, RulesExportedAndImportedAgainAreTheSame) {
  const bool savedDebugXml = GDebugXml;
  GDebugXml = true;  // the style sheets of the source tree are plain text
  const std::string savedRoot = GXslRootFolder;
  GXslRootFolder = test_paths::SourceDir() + "/xslroot/en/";
  // Rule 51 is stored before rule 50 although it sorts after it, and rule 52 is marked deleted.
  // The export has to sort the first two and the third must not come back as a live rule.
  auto definition = Load<TQVScorecardMetricDefinition>(
      "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"5\" fieldname=\"R\">"
      "<qn:scorecardmetricdefinitionrules scorecardmetricdefinitionid=\"5\">"
      "<qn:scorecardmetricdefinitionrule scorecardmetricdefinitionruleid=\"51\" scorecardmetricdefinitionid=\"5\" "
      "sortorder=\"2\" conditionformula=\"%Delivery%\" conditionoperator=\"2\" conditionvalueformula=\"5\" "
      "resultvariable=\"%Delivery%\" resultformula=\"5\"/>"
      "<qn:scorecardmetricdefinitionrule scorecardmetricdefinitionruleid=\"50\" scorecardmetricdefinitionid=\"5\" "
      "sortorder=\"1\" conditionformula=\"%Delivery%\" conditionoperator=\"6\" resultvariable=\"%Delivery%\" "
      "resultformula=\"0\"/>"
      "<qn:scorecardmetricdefinitionrule scorecardmetricdefinitionruleid=\"52\" scorecardmetricdefinitionid=\"5\" "
      "sortorder=\"3\" conditionformula=\"%Quality% &lt; 2\" conditionoperator=\"0\" conditionvalueformula=\"1\" "
      "resultvariable=\"%Quality%\" resultformula=\"%Quality% + 1\" isdeleted=\"1\"/>"
      "</qn:scorecardmetricdefinitionrules></qn:scorecardmetricdefinition>");
  // mkdtemp replaces the X characters in place, so this must be a writable array; afterwards it
  // holds the real directory name.
  char pattern[] = "/tmp/rules-export-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string file = std::string(pattern) + "/rules.xlsx";
  ExportRulesToFile(*definition, file);
  // Both globals are put back as soon as the export is done, because they outlive this test.
  GXslRootFolder = savedRoot;
  GDebugXml = savedDebugXml;

  TSheetWorkbook workbook;
  workbook.LoadFromFile(file);
  TSheetWorksheet& sheet = workbook.Sheet(0);
  TFrameQVImportFieldList fields;
  AddRuleImportFields(fields);
  // Row 0 holds the captions. Looking fields up by caption ties the exported header to the
  // import's field list, whatever the column order.
  for (int col = 0; col < 5; ++col)
    EXPECT_NE(fields.FieldByCaption(sheet.RawText(col, 0)), nullptr) << "the header names the import's field "
                                                                       << sheet.RawText(col, 0);
  // The target has another id, 9 instead of 5, so the later check can tell that imported rules
  // belong to the definition they were imported into.
  auto imported = Load<TQVScorecardMetricDefinition>("<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"9\"/>");
  for (int row = 1; row <= sheet.LastRow(); ++row) {
    TFrameQVImportRecord record(row);
    for (int col = 0; col < 5; ++col)
      record.AddFieldValue(fields.FieldByCaption(sheet.RawText(col, 0)), sheet.RawText(col, row));
    EXPECT_TRUE(ImportRuleRecord(*imported, record)) << row;
  }
  std::vector<std::string> texts;
  for (TQVScorecardMetricDefinitionRule* rule : imported->GetRules().GetSortedRules()) texts.push_back(rule->GetRuleText());
  EXPECT_EQ(texts, (std::vector<std::string>{"If %Delivery% is undefined, then set %Delivery% = 0",
                                             "If %Delivery% > 5, then set %Delivery% = 5"}))
      << "live rules in list order";
  EXPECT_EQ(imported->GetRules().GetItems().GetItem(0).GetScorecardMetricDefinitionID().GetAsString(), "9");

  // Filled by field index, so the values must stand in the order of the import's fields:
  // condition, operator, condition value, result variable, result.
  TFrameQVImportRecord bad(9);
  const std::vector<std::string> values = {"%Delivery%", "like", "1", "%Delivery%", "0"};
  for (int i = 0; i < 5; ++i) bad.AddFieldValue(fields.GetField(i), values[static_cast<size_t>(i)]);
  const int count = imported->GetRules().GetItems().Count();
  EXPECT_EQ(MessageOf([&] { ImportRuleRecord(*imported, bad); }), "The value \"like\" is not a valid rule operator.");
  EXPECT_EQ(imported->GetRules().GetItems().Count(), count);
  TFrameQVImportRecord missing(10);
  for (int i = 0; i < 5; ++i) missing.AddFieldValue(fields.GetField(i), i == 4 ? "" : values[static_cast<size_t>(i)]);
  EXPECT_NE(MessageOf([&] { ImportRuleRecord(*imported, missing); }), "");
  EXPECT_EQ(imported->GetRules().GetItems().Count(), count);
  std::system(("rm -rf " + std::string(pattern)).c_str());
}

}  // namespace
