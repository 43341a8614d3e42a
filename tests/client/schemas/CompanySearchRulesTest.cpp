// The search rule editor's model: row kinds and their operator, sub-type and value lists, the
// stored operator and value texts read back per row kind, the class lists by mode and
// permission, the nine-row limit, the column layout, and the rule XML built and loaded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/schemas/UnitCompanySearchRules.h"
#include "tests/client/schemas/SchemaTestSupport.h"

namespace {

using schema_test::MessageOf;

// Runs the rule model on a small catalogue held in memory, without a service. The catalogue feeds
// the class lists and tells each row its field type; from class, field and sub-type a row derives
// its operators, value list and value control. Rows sit in a list with a current position, and a
// rule wraps that list, writes it as search clauses and reads it back. A row keeps the operator as
// text, so its number is looked up again among the operators the row offers. That is why the
// reload tests matter as much as the building ones.
const char* const CatalogueXml =
    "<qn:companysearch xmlns:qn=\"quarnel-node-2.2\" title=\"\">"
    "<qn:searchfields>"
    "<qn:searchfield id=\"-4\" name=\"Company Name\" type=\"shorttext\" schemafieldtypeid=\"\"/>"
    "<qn:searchfield id=\"-11\" name=\"Any Document\" type=\"document\" schemafieldtypeid=\"\"/>"
    "<qn:searchfield id=\"-12\" name=\"Any Profile\" type=\"profile\" schemafieldtypeid=\"\"/>"
    "<qn:searchfield id=\"-5\" name=\"City\" type=\"shorttext\" schemafieldtypeid=\"0\"/>"
    "<qn:searchfield id=\"202\" name=\"Company size\" type=\"option\" schemafieldtypeid=\"4\">"
    "<qn:searchfieldoption id=\"1031\" value=\"Fewer than 50\"/><qn:searchfieldoption id=\"1032\" value=\"50 to 500\"/>"
    "</qn:searchfield>"
    "<qn:searchfield id=\"203\" name=\"Diverse supplier\" type=\"check\" schemafieldtypeid=\"2\"/>"
    "<qn:searchfield id=\"204\" name=\"Insurance expires\" type=\"date\" schemafieldtypeid=\"7\"/>"
    "<qn:searchfield id=\"206\" name=\"Annual revenue\" type=\"decimal\" schemafieldtypeid=\"6\"/>"
    "<qn:searchfield id=\"201\" name=\"D-U-N-S number\" type=\"shorttext\" schemafieldtypeid=\"0\"/>"
    "<qn:searchfield id=\"205\" name=\"Insurance certificate\" type=\"document\" schemafieldtypeid=\"11\"/>"
    "<qn:searchfield id=\"207\" name=\"Tree\" type=\"nosearch\" schemafieldtypeid=\"8\"/>"
    "<qn:searchfield id=\"x\" name=\"Odd\" type=\"shorttext\"/>"
    "</qn:searchfields>"
    "<qn:schemas><qn:schemas id=\"22\" name=\"Compliance\"/><qn:schemas id=\"21\" name=\"Bank details\"/></qn:schemas>"
    "</qn:companysearch>";

// A class that is not offered comes as a null pointer and gives an empty list, so the comparison
// fails cleanly instead of crashing.
std::vector<std::string> Captions(const TSearchClassItem* item) {
  std::vector<std::string> captions;
  if (item != nullptr)
    for (const TSearchListEntry& entry : item->Entries) captions.push_back(entry.Caption);
  return captions;
}

class CompanySearchRules : public ::testing::Test {
protected:
  // Date values are converted from local time to UTC, so the expected texts hold only in a fixed
  // zone.
  void SetUp() override { SetLocalTimeZone("Europe/Berlin"); }
  void TearDown() override { SetLocalTimeZone(""); }
  // A row of the class on the catalogue's field.
  TSearchRow Row(int rowClass, const std::string& fieldId) {
    // The class is set before the field is chosen, because an id alone does not say where to look:
    // 21 is a schema, 201 a search field.
    TSearchRow row;
    row.Class = rowClass;
    row.ChooseField(fieldId, Catalogue);
    return row;
  }
  TSearchCatalogue Catalogue{CatalogueXml};
};

TEST_F(CompanySearchRules, ClassListsFollowModeAndPermission) {
  struct TCase {
    bool Visibility;
    bool Permission;
    std::vector<std::string> Fields;
    bool OtherClasses;
  };
  // The built-in fields with negative ids come first, then the separator, then the others sorted
  // by name and not in catalogue order. "Tree" has the type nosearch and is missing from the
  // lists, and "Insurance certificate" belongs to the document class.
  const std::string sep = SSearchSeparator;
  const TCase cases[] = {
      {false, true, {"Company Name", "City", sep, "Annual revenue", "Company size", "D-U-N-S number", "Diverse supplier",
                     "Insurance expires", "Odd"}, true},
      {false, false, {"Company Name", "City"}, false},
      // Visibility mode offers only entries with a field type, without the separator.
      {true, true, {"City", "Annual revenue", "Company size", "D-U-N-S number", "Diverse supplier", "Insurance expires"},
       true},
      {true, false, {"City"}, false},
  };
  for (const TCase& c : cases) {
    TSearchClassList classes;
    classes.Build(Catalogue, c.Visibility, c.Permission);
    EXPECT_EQ(Captions(classes.Find(scField)), c.Fields) << c.Visibility << c.Permission;
    // Documents and profiles depend on the permission alone; the visibility mode makes no
    // difference to whether they are offered.
    EXPECT_EQ(classes.Find(scDocument) != nullptr, c.OtherClasses);
    EXPECT_EQ(classes.Find(scProfile) != nullptr, c.OtherClasses);
  }
  TSearchClassList classes;
  classes.Build(Catalogue, false, true);
  EXPECT_EQ(Captions(classes.Find(scDocument)), (std::vector<std::string>{"Any Document", sep, "Insurance certificate"}));
  // Profile entries come from the schema list of the catalogue, not from its search fields. They
  // are sorted too: "Bank details" goes before "Compliance" although it is listed after it.
  EXPECT_EQ(Captions(classes.Find(scProfile)), (std::vector<std::string>{"Any Profile", sep, "Bank details", "Compliance"}));
  // "Odd" sorts last, so the back entry is the one whose id x was replaced by a number.
  EXPECT_EQ(classes.Find(scField)->Entries.back().Id, "9999999") << "an id that is no integer";
  // In visibility mode without the permission nothing at all may be offered.
  TSearchClassList none;
  none.Build(TSearchCatalogue("<qn:companysearch xmlns:qn=\"quarnel-node-2.2\"/>"), true, false);
  // The field class itself exists even when it is empty, so HasEntries has to be asked; a null
  // check would not tell.
  EXPECT_FALSE(none.Find(scField)->HasEntries);
}

TEST_F(CompanySearchRules, RowKindsOfferTheirOperatorAndSubTypeLists) {
  struct TCase {
    int Class;
    std::string FieldId;
    int Kind;
    std::vector<int> SubTypes;
    std::vector<int> Operators;
    TSearchValueControl Control;
  };
  using enum TSearchValueControl;
  // The type alone does not settle the kind: -11 and 205 are both documents, yet one is any
  // document and the other a single one, with different sub-types and operators. Equality is
  // operator 1 for dates and 0 for the other kinds that offer it.
  const TCase cases[] = {
      {scField, "201", srkText, {}, {0, 2, 12, 13, 14, 15, 16, 17}, svcEdit},
      {scField, "203", srkCheck, {}, {0}, svcList},
      {scField, "204", srkDate, {}, {1, 3, 6, 7, 8, 9, 10, 11}, svcDate},
      {scField, "202", srkOption, {}, {0, 2}, svcList},
      {scField, "206", srkNumber, {}, {0, 2, 19, 20, 21, 22}, svcNumberEdit},
      {scDocument, "205", srkOneDocument, {1, 2}, {0}, svcList},
      {scDocument, "-11", srkAnyDocument, {2}, {0, 6, 7, 8, 9, 10, 11}, svcDate},
      {scProfile, "21", srkOneProfile, {6, 7}, {0, 2}, svcList},
      {scProfile, "-12", srkAnyProfile, {6, 7}, {0, 2}, svcList},
  };
  for (const TCase& c : cases) {
    // No sub-type is chosen here, so the row shows its initial one: a value list for 205, but a
    // date for -11, which offers only sub-type 2.
    const TSearchRow row = Row(c.Class, c.FieldId);
    EXPECT_EQ(row.Kind, c.Kind) << c.FieldId;
    EXPECT_EQ(row.SubTypes(), c.SubTypes) << c.FieldId;
    EXPECT_EQ(row.OperatorTypes(), c.Operators) << c.FieldId;
    EXPECT_EQ(row.ValueControl(), c.Control) << c.FieldId;
  }
  // Schemas in the catalogue carry no type attribute, so the row has to supply this type itself.
  EXPECT_EQ(Row(scProfile, "21").Type, "profile");
  // A date row under "before ___ day(s) from today" takes the number of days.
  TSearchRow date = Row(scField, "204");
  // The day-count operator has a text of its own, distinct from the "<" of a plain "is before", so
  // the two can be told apart on reload. The value control follows the operator, not just the
  // field.
  date.ChooseOperatorType(sotBeforeDays);
  EXPECT_EQ(date.Operator, "DATE Before");
  EXPECT_EQ(date.ValueControl(), TSearchValueControl::svcSpin);
  // Moving to a number field keeps no operator that is not offered there.
  date.ChooseField("206", Catalogue);
  EXPECT_EQ(date.OperatorType(), -1);
  EXPECT_FALSE(date.IsComplete());
}

TEST_F(CompanySearchRules, StoredOperatorsAndValuesReloadPerRowKind) {
  struct TCase {
    int Class;
    std::string Field;
    int SubType;
    std::string Operator;
    int ExpectedOperatorType;  // -1: none offered with that text
  };
  // One text stands for different operators: "<" is 6 on a date and 19 on a number. The search
  // therefore covers only the operators of the row's kind, and the LIKE text, known to text rows,
  // finds nothing on a number row.
  const TCase cases[] = {
      {scField, "204", 0, "=", 1},      // is on
      {scField, "201", 0, "=", 0},      // is
      {scField, "204", 0, "<", 6},      // is before
      {scField, "206", 0, "<", 19},     // is less than
      {scField, "201", 0, "LIKE '%%*%%'", 12},
      {scField, "206", 0, "LIKE '%%*%%'", -1},
      {scDocument, "205", 1, "=", 0},
      {scDocument, "205", 2, ">=", 9},
  };
  for (const TCase& c : cases) {
    TSearchRow row = Row(c.Class, c.Field);
    // The sub-type comes first because it selects the operator list: 205 has only "=" under
    // sub-type 1, while ">=" is found under sub-type 2.
    row.ChooseSubType(c.SubType);
    row.Operator = c.Operator;
    EXPECT_EQ(row.OperatorType(), c.ExpectedOperatorType) << c.Field << " " << c.Operator;
  }

  // Value lists select what the row stored.
  TSearchRow exists = Row(scDocument, "205");
  exists.ChooseSubType(sstExists);
  std::vector<TSearchListEntry> list = exists.ValueList(Catalogue);
  exists.SetValueFromList(list, 1);
  EXPECT_EQ(exists.Value, "1") << "a document that exists stores 1";
  // Rules may hold the flag as 1 or as a word in varying case, and each form must select the same
  // entry.
  for (const char* stored : {"1", "true", "TRUE", "True"}) {
    exists.Value = stored;
    EXPECT_EQ(exists.ValueListIndex(list), 1) << stored;
  }
  TSearchRow check = Row(scField, "203");
  list = check.ValueList(Catalogue);
  // The same kind of choice is stored differently here: a check-box field keeps the caption, a
  // document row keeps 1.
  check.SetValueFromList(list, 1);
  EXPECT_EQ(check.Value, "True") << "a check-box field stores the caption";
  check.Value = "false";
  EXPECT_EQ(check.ValueListIndex(list), 0);
  TSearchRow option = Row(scField, "202");
  list = option.ValueList(Catalogue);
  ASSERT_EQ(list.size(), 2u);
  // An option row stores the id of the option and leaves Value empty, so code that looks at Value
  // alone would take the row for unfilled.
  option.SetValueFromList(list, 1);
  EXPECT_EQ(option.SelectedOptionId, "1032");
  EXPECT_TRUE(option.Value.empty());
  TSearchRow review = Row(scProfile, "21");
  review.ChooseSubType(sstReviewStatus);
  list = review.ValueList(Catalogue);
  EXPECT_EQ(list[2].Caption, "rejected");
  // The review status is stored as a number, and "2" selects the entry at index 2.
  review.Value = "2";
  EXPECT_EQ(review.ValueListIndex(list), 2);
}

TEST_F(CompanySearchRules, NineRowsAtMostAndTheOnlyRowStays) {
  TSearchRows rows;
  rows.Append(TSearchRow());
  // Each insertion returns the new index and makes that row current; otherwise the result would
  // stay at 1 instead of counting up to 8.
  for (int i = 1; i < MaxSearchRows; ++i) EXPECT_EQ(rows.InsertAfterCurrent(), i);
  EXPECT_FALSE(rows.CanAdd());
  EXPECT_EQ(rows.InsertAfterCurrent(), -1);
  EXPECT_EQ(rows.Count(), 9);
  // The limit holds in the middle of the list as well as at its end.
  rows.SetCurrent(2);
  EXPECT_EQ(rows.InsertAfterCurrent(), -1);
  // Deleting moves the current position to the place of the deletion, wherever it was before: it
  // goes from 2 to 7 here, as index 8 no longer exists.
  EXPECT_TRUE(rows.Delete(8));
  EXPECT_EQ(rows.Current(), 7) << "the last row after the deleted last one";
  rows.SetCurrent(3);
  EXPECT_EQ(rows.InsertAfterCurrent(), 4) << "a new row goes after the current one";
  // The row that moves up into the gap becomes current, so the index stays at 2.
  EXPECT_TRUE(rows.Delete(2));
  EXPECT_EQ(rows.Current(), 2);
  while (rows.Count() > 1) rows.Delete(0);
  // The last row is refused, so a loop that deletes until the list is empty would not end.
  EXPECT_FALSE(rows.Delete(0));
  EXPECT_EQ(rows.Count(), 1);
}

TEST_F(CompanySearchRules, ColumnsShareTheGridByTheirWeights) {
  // Each width is a share of what is still left, cut to whole pixels: 595 x 75 / 260 gives 171,
  // then 298 x 60 / 130 gives 137. The fourth column takes the remaining 161, so no pixel is lost
  // to rounding.
  const TSearchColumns layout = ComputeSearchColumns(700);
  // 700 - 66 - 39 = 595 shared 75:55:60:70.
  EXPECT_EQ(layout.Columns[0].Width, 171);
  EXPECT_EQ(layout.Columns[1].Width, 126) << "424 x 55 / 185 of what is left";
  EXPECT_EQ(layout.Columns[2].Width, 137);
  EXPECT_EQ(layout.Columns[3].Width, 161) << "the rest";
  // The first column starts at 0, and a gap of 3 follows its 171 pixels.
  EXPECT_EQ(layout.Columns[1].Left, 174);
  EXPECT_EQ(layout.Columns[4].Left, layout.Columns[3].Left + 161 + 3);
  EXPECT_EQ(layout.Columns[5].Width, SearchRowButtonWidth);
  EXPECT_EQ(layout.WideOperator().Left, 174);
  // The wide form covers the second and third columns together with the gap between them.
  EXPECT_EQ(layout.WideOperator().Width, 126 + 3 + 137);
  // With 10 pixels the fixed parts, 66 and 39, already exceed the grid, so the shared width is cut
  // off at zero.
  EXPECT_EQ(ComputeSearchColumns(10).Columns[0].Width, 0) << "a narrow grid gives no negative widths";
}

TEST_F(CompanySearchRules, RulesBuildAndLoadBackRowForRow) {
  TSearchRule rule;
  // Here the text is just a root name. It is kept and becomes the element name that Build writes
  // further down.
  rule.TakeAttributes("qn:suppliersearch");
  rule.LoadNew(Catalogue);
  ASSERT_EQ(rule.Rows.Count(), 1);
  EXPECT_EQ(rule.Rows[0].FieldId, "-4");
  EXPECT_EQ(rule.Rows[0].Type, "shorttext");
  EXPECT_FALSE(rule.Rows[0].IsComplete());
  EXPECT_FALSE(rule.AllRowsComplete());

  // This reference is used only up to the next insertion, since a growing list may move its rows.
  TSearchRow& text = rule.Rows[0];
  text.ChooseOperatorType(0);
  text.Value = "  Acme ";
  rule.Rows.InsertAfterCurrent();
  rule.Rows[1] = Row(scField, "206");
  rule.Rows[1].ChooseOperatorType(19);
  TFormatSettings comma = FormatSettings();
  comma.DecimalSeparator = ',';
  // The comma stays in force to the end of the test, so Build and Load both run under it. Rows
  // keep the local form "12,5", while the XML must hold "12.5".
  TFormatSettingsScope scope(comma);
  rule.Rows[1].Value = SearchNumberValue(" 12,5 ");
  EXPECT_EQ(rule.Rows[1].Value, "12,5");
  rule.Rows.InsertAfterCurrent();
  rule.Rows[2] = Row(scField, "204");
  rule.Rows[2].ChooseOperatorType(sotIsOn);
  // On 1 July Berlin is two hours ahead of UTC, so midnight there falls on 30 June at 22:00.
  rule.Rows[2].Value = SearchDateValue(2026, 7, 1);
  EXPECT_EQ(rule.Rows[2].Value, "2026-06-30T22:00:00") << "local midnight in UTC";
  rule.Rows.InsertAfterCurrent();
  rule.Rows[3] = Row(scField, "202");
  rule.Rows[3].ChooseOperatorType(2);
  rule.Rows[3].SetValueFromList(rule.Rows[3].ValueList(Catalogue), 0);
  rule.MatchAny = true;
  rule.Name = "Acme";
  // The option row has no Value and still counts as complete, because its option id is set.
  EXPECT_TRUE(rule.AllRowsComplete());

  const TXMLNode built = rule.Build();
  EXPECT_EQ(built.NodeName(), "qn:suppliersearch");
  EXPECT_FALSE(built.HasAttribute("ruleid")) << "empty attributes are left out";
  // No rule type was given with the bare root name, so this is the default.
  EXPECT_EQ(built.GetAttribute("ruletypeid"), "1");
  const TXMLNode search = built.SelectSingleNode("qn:search");
  EXPECT_EQ(search.GetAttribute("searchtype"), "any");
  EXPECT_EQ(search.GetAttribute("includeverified"), "1");
  EXPECT_EQ(search.GetAttribute("includerejected"), "0");
  const TXMLNodeList clauses = built.SelectNodes("qn:search/qn:searchclauses/qn:searchclause");
  ASSERT_EQ(clauses.Length(), 4);
  EXPECT_EQ(clauses[0].GetAttribute("value"), "  Acme ") << "text values stay untrimmed";
  EXPECT_EQ(clauses[0].GetAttribute("operator"), "=");
  EXPECT_EQ(clauses[0].GetAttribute("subtype"), "0");
  EXPECT_EQ(clauses[1].GetAttribute("value"), "12.5");
  EXPECT_EQ(clauses[1].GetAttribute("operator"), "<");
  // "Is on" is written with the same sign as "is" on the text row. Only the field type lets the
  // loaded row find its own operator again.
  EXPECT_EQ(clauses[2].GetAttribute("operator"), "=");
  EXPECT_EQ(clauses[3].GetAttribute("selectedoptionid"), "1031");
  EXPECT_FALSE(clauses[3].HasAttribute("value"));

  TSearchRule loaded;
  // TakeAttributes and Load get the same text: the first reads the attributes of the rule, the
  // second fills the rows.
  loaded.TakeAttributes(built.Xml());
  ASSERT_TRUE(loaded.Load(built.Xml(), Catalogue));
  ASSERT_EQ(loaded.Rows.Count(), 4);
  EXPECT_TRUE(loaded.MatchAny);
  EXPECT_EQ(loaded.Rows[1].OperatorType(), 19) << "is less than";
  EXPECT_EQ(loaded.Rows[2].OperatorType(), sotIsOn);
  EXPECT_EQ(loaded.Rows[0].OperatorType(), 0) << "is";
  EXPECT_EQ(loaded.Rows[3].SelectedOptionId, "1031");
  // Comparing whole texts also covers the number, which goes from point to comma and back to
  // point.
  EXPECT_EQ(loaded.Build().Xml(), built.Xml());
}

TEST_F(CompanySearchRules, CallerTextsAreRootNamesOrRulesToComplete) {
  TSearchRule rule;
  rule.TakeAttributes("<qn:contractsearch ruletypeid=\"0\" xmlns:qn=\"quarnel-node-2.2\" />");
  EXPECT_EQ(rule.RuleTypeId, "0");
  EXPECT_TRUE(rule.Load("<qn:contractsearch ruletypeid=\"0\" xmlns:qn=\"quarnel-node-2.2\" />", Catalogue));
  EXPECT_EQ(rule.RootName, "qn:contractsearch");
  // The caller's text has no schema type, so Load adds it to the document.
  EXPECT_EQ(rule.Document().GetAttribute("schematypeid"), "1");
  ASSERT_EQ(rule.Rows.Count(), 1) << "a bare root gets a new one-row search";
  EXPECT_EQ(rule.Rows[0].FieldId, "-4");

  // A first clause without a field id tells the caller to start anew.
  EXPECT_FALSE(rule.Load("<qn:suppliersearch xmlns:qn=\"quarnel-node-2.2\"><qn:search><qn:searchclauses>"
                         "<qn:searchclause class=\"1\"/></qn:searchclauses></qn:search></qn:suppliersearch>",
                         Catalogue));
  // A class that is no number is a field row; one outside 1..3 keeps its number.
  ASSERT_TRUE(rule.Load("<qn:suppliersearch xmlns:qn=\"quarnel-node-2.2\"><qn:search><qn:searchclauses>"
                        "<qn:searchclause class=\"x\" fieldid=\"201\"/><qn:searchclause class=\"5\" fieldid=\"1\"/>"
                        "</qn:searchclauses></qn:search></qn:suppliersearch>",
                        Catalogue));
  EXPECT_EQ(rule.Rows[0].Class, scField);
  EXPECT_EQ(rule.Rows[1].Class, 5);
  // An unknown class has to be written out as it came in, or opening and saving a rule would
  // change it.
  EXPECT_EQ(rule.Build().SelectNodes("qn:search/qn:searchclauses/qn:searchclause[@class='5']").Length(), 1);

  TSearchRule odd;
  // Rule types 0 and 1 are accepted in these tests; 2 is refused with an error instead of being
  // treated as one of them.
  EXPECT_EQ(MessageOf([&] { odd.TakeAttributes("<qn:suppliersearch xmlns:qn=\"quarnel-node-2.2\" ruletypeid=\"2\"/>"); }),
            SMissingCase);
  odd.TakeAttributes("<qn:suppliersearch xmlns:qn=\"quarnel-node-2.2\" ruleid=\"5\"/>");
  EXPECT_EQ(odd.RuleId, "5");
  odd.TakeAttributes("qn:suppliersearch");
  EXPECT_TRUE(odd.RuleId.empty()) << "without rule XML the rule id is cleared";
}

}  // namespace
