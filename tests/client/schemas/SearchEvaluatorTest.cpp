// The client-side evaluation of searches: value comparisons per type and operator, presence and
// error rules, the "within N days" window from a set clock, the early stop of groups, and schema
// clauses over flattened instances (options by text, check lists by whole option texts).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/GlobalStringUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/schemas/UnitQVQuickSchemaInstance.h"
#include "client/schemas/UnitSchemaSearchEvaluator.h"
#include "tests/client/schemas/SchemaTestSupport.h"

namespace {

using schema_test::Make;
using schema_test::MessageOf;

using TString = TSearchClauseValueEvaluatorString;

// Evaluate takes the record's value, the operator and the clause's text. Case is folded for the
// letters A to Z alone, so Alpha equals ALPHA, while the UTF-8 forms of a capital and a small a
// umlaut stay different.
TEST(SearchValueEvaluators, TextsFoldOnlyAToZAndTreatAnEmptyClauseTextAsTheTableSays) {
  struct TCase {
    const char* Value;
    int Op;
    const char* Clause;
    bool Expected;
  };
  // With an empty clause text Contains and StartsWith answer false but EndsWith answers true, and
  // the Not forms answer the opposite. A clause longer than the value, alpha against ha, must
  // simply fail. The umlaut sorts after z because its first byte counts as 195 against 122; read
  // as a signed char it would be negative and sort before.
  const TCase cases[] = {
      {"Alpha", soStartsWith, "alp", true},       {"Alpha", soEquals, "alp", false},
      {"Alpha", soEquals, "ALPHA", true},         {"\xC3\x84pfel", soEquals, "\xC3\xA4pfel", false},
      {"Alpha", soContains, "", false},           {"Alpha", soNotContains, "", true},
      {"Alpha", soStartsWith, "", false},         {"Alpha", soNotStartsWith, "", true},
      {"Alpha", soEndsWith, "", true},            {"Alpha", soNotEndsWith, "", false},
      {"ha", soEndsWith, "alpha", false},         {"Alpha", soEndsWith, "PHA", true},
      {"Alpha", soNotContains, "lph", false},     {"abc", soLessThan, "abcd", true},
      {"abd", soGreaterThan, "abcd", true},       {"b", soGreaterOrEqual, "B", true},
      {"\xC3\xA4", soGreaterThan, "z", true},     {"", soIsBlank, "x", true},
      {"x", soIsBlank, "", false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TString::Evaluate(c.Value, c.Op, c.Clause), c.Expected) << c.Value << " " << c.Op << " " << c.Clause;
  // Operator 13 is a day window, as the date clause test further down uses it; 15 and -1 lie
  // outside the 0 to 14 that the number test runs through. They must raise rather than answer
  // false.
  for (int op : {13, 14, 15, -1})
    EXPECT_EQ(MessageOf([&] { TString::Evaluate("a", op, "a"); }), SOperatorNotForDataType) << op;
}

TEST(SearchValueEvaluators, NumbersCompareAsValuesAndAsTextsAndAnAbsentValueOnlyIsBlank) {
  using TInteger = TSearchClauseValueEvaluatorInteger;
  EXPECT_TRUE(TInteger::Evaluate(1234, soContains, 23));
  EXPECT_TRUE(TInteger::Evaluate(1234, soStartsWith, 12));
  EXPECT_TRUE(TInteger::Evaluate(1234, soEndsWith, 34));
  EXPECT_TRUE(TInteger::Evaluate(1234, soLessThan, 2000));
  EXPECT_TRUE(TInteger::Evaluate(-12, soStartsWith, -1));
  EXPECT_FALSE(TInteger::Evaluate(1234, soGreaterOrEqual, 2000));
  // Operator 13 is in this range although a day window raises for integers when both sides are
  // present: with one side absent the answer comes first. An absent value satisfies IsBlank alone,
  // and an absent clause value satisfies no operator, not even IsBlank.
  for (int op = 0; op <= 14; ++op) {
    EXPECT_EQ(TInteger::EvaluateValues(false, 0, op, true, 5), op == soIsBlank) << op;
    EXPECT_EQ(TInteger::EvaluateValues(true, 5, op, false, 0), false) << op;
  }
  EXPECT_EQ(MessageOf([] { TInteger::Evaluate(1, soWithinNextDays, 1); }), SOperatorNotForDataType);

  using TFloat = TSearchClauseValueEvaluatorFloat;
  // The settings are a copy of the current ones with a comma as decimal separator. The text
  // operators must write both numbers with it: 0.125 becomes 0,125 and starts with 0,1.
  TFormatSettings comma = FormatSettings();
  comma.DecimalSeparator = ',';
  TFormatSettingsScope scope(comma);
  EXPECT_TRUE(TFloat::Evaluate(12.5, soContains, 2.5)) << "the texts are 12,5 and 2,5";
  EXPECT_TRUE(TFloat::Evaluate(0.125, soStartsWith, 0.1));
  EXPECT_TRUE(TFloat::Evaluate(2.5, soGreaterThan, 2.25));
  EXPECT_FALSE(TFloat::EvaluateValues(true, 1, soNotEquals, false, 0));
  EXPECT_EQ(MessageOf([] { TFloat::Evaluate(1, soWithinPastDays, 1); }), SOperatorNotForDataType);
}

TEST(SearchValueEvaluators, BooleansOrderFalseBeforeTrueAndRefuseTextOperatorsOnlyWhenBothArePresent) {
  using TBoolean = TSearchClauseValueEvaluatorBoolean;
  EXPECT_TRUE(TBoolean::Evaluate(false, soLessThan, true));
  EXPECT_FALSE(TBoolean::Evaluate(true, soLessThan, true));
  EXPECT_TRUE(TBoolean::Evaluate(true, soGreaterOrEqual, false));
  EXPECT_EQ(MessageOf([] { TBoolean::Evaluate(true, soContains, true); }), SOperatorNotForDataType);
  EXPECT_EQ(MessageOf([] { TBoolean::Evaluate(true, soWithinNextDays, true); }), SOperatorNotForDataType);
  // The flags stand before the value they belong to: record present, record value, operator,
  // clause present, clause value. The same Contains that raises above answers false here because
  // the record has no value.
  EXPECT_FALSE(TBoolean::EvaluateValues(false, false, soContains, true, true)) << "absence comes before the error";
  EXPECT_TRUE(TBoolean::EvaluateValues(false, false, soIsBlank, true, true));
}

class WithinDays : public ::testing::Test {
protected:
  void SetUp() override {
    // The lambda reads Now on each call, so a test that changes Now moves the clock without
    // setting it again. It holds a pointer to the fixture, which is why TearDown must put an empty
    // function back before the fixture is destroyed.
    SetSchemaSearchClock([this] { return Now; });
  }
  void TearDown() override { SetSchemaSearchClock({}); }
  // TDateTime counts in days, so 7 - Second is an offset of six days, 23 hours, 59 minutes and 59
  // seconds.
  static constexpr double Second = 1.0 / 86400.0;
  TDateTime Now = ISOToDateTime("2026-03-10T09:00:00");
};

TEST_F(WithinDays, TheWindowRunsFromThisMomentWithBothEndsIncluded) {
  using TDate = TSearchClauseValueEvaluatorDateTime;
  struct TCase {
    double Offset;  // days from now
    int Op;
    double Days;
    bool Expected;
  };
  // One second beyond the seventh day is out, and so is one second ago, while this very moment is
  // in. The days may be fractional: 1.5 runs 36 hours, from 09:00 to 21:00 on the following day.
  // For past days the window is mirrored, so a moment one second ahead is out.
  const TCase cases[] = {
      {7 - Second, soWithinNextDays, 7, true},  {7 + Second, soWithinNextDays, 7, false},
      {-Second, soWithinNextDays, 7, false},    {0, soWithinNextDays, 7, true},
      {1.5 - Second, soWithinNextDays, 1.5, true}, {1.5 + Second, soWithinNextDays, 1.5, false},
      {-3, soWithinPastDays, 3, true},          {Second, soWithinPastDays, 3, false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TDate::Evaluate(Now + c.Offset, c.Op, c.Days), c.Expected) << c.Offset << " " << c.Op;
  // 09:00 three days ago is inside the last three days until 09:00, outside afterwards.
  const TDateTime threeDaysAgo = Now - 3;
  // The stored moment is now three days and one second old and drops out of the window, which
  // shows that the edge moves with the time of day and does not wait for midnight.
  Now += Second;
  EXPECT_FALSE(TDate::Evaluate(threeDaysAgo, soWithinPastDays, 3));
  EXPECT_TRUE(TDate::Evaluate(Now, soLessThan, Now + Second));
  EXPECT_FALSE(TDate::EvaluateValues(false, 0, soWithinNextDays, true, 7));
  EXPECT_EQ(MessageOf([&] { TDate::Evaluate(Now, 15, 1); }), SOperatorNotForDataType);
}

TEST_F(WithinDays, TheSchemaDateClauseTakesItsDaysForTheWindowAndItsDateOtherwise) {
  schema_test::TNamespaceScope namespaces;
  RegisterSchemaSearchDataObjects();
  // The clause carries both a number of days and a date, so the operator must decide which one
  // counts. With 13 the 2 in floatvalue is used, and 11 March lies inside the window. After the
  // change to LessThan the date 1 March is used: 11 March is not before it, 28 February is.
  auto clause = Make<TQVSchemaSearchClauseDate>(
      "<qn:schemasearchclause schemafieldtypeid=\"7\" operator=\"13\" floatvalue=\"2\" value=\"2026-03-01T00:00:00\"/>");
  EXPECT_TRUE(TSearchClauseValueEvaluator::EvaluateDateTime(*clause, true, Now + 1));
  clause->SetOperator(soLessThan);
  EXPECT_FALSE(TSearchClauseValueEvaluator::EvaluateDateTime(*clause, true, Now + 1));
  EXPECT_TRUE(TSearchClauseValueEvaluator::EvaluateDateTime(*clause, true, ISOToDateTime("2026-02-28T00:00:00")));
  // A date clause cannot answer a text record, nor a text clause a date.
  EXPECT_EQ(MessageOf([&] { TSearchClauseValueEvaluator::EvaluateString(*clause, "x"); }), SIncompatibleValueProperty);
}

// Answers each clause from a script; a clause beyond it raises.
class TScriptedSearchEvaluator : public TCustomSearchEvaluatorBase {
public:
  TScriptedSearchEvaluator(TQVCustomSearch& search, std::vector<int> answers)
      : TCustomSearchEvaluatorBase(search), FAnswers(std::move(answers)) {}
  // A negative answer raises, and at() throws once the script has run out, so a group that asks
  // one clause too many fails the test instead of passing unnoticed.
  bool EvaluateClause(TQVCustomSearchClause&) override {
    const int answer = FAnswers.at(Asked++);
    if (answer < 0) throw EQuarnelError("evaluated");
    return answer != 0;
  }
  // Serves as the index of the next answer and, after Evaluate, as the number of clauses asked.
  int Asked = 0;

private:
  std::vector<int> FAnswers;
};

class SearchGroups : public ::testing::Test {
protected:
  void SetUp() override { RegisterSchemaSearchDataObjects(); }
  std::unique_ptr<TQVSchemaSearch> Search(const std::string& body) {
    return Make<TQVSchemaSearch>("<qn:schemasearch>" + body + "</qn:schemasearch>");
  }
  // The clauses hold just a field type, as the scripted evaluator never looks inside them. The
  // children are the texts of further Group calls and follow the group's own clauses.
  static std::string Group(int op, int clauses, const std::string& children = {}) {
    std::string text = "<qn:searchclausegroup operator=\"" + IntToStr(op) + "\"><qn:searchclauses>";
    for (int i = 0; i < clauses; ++i) text += "<qn:schemasearchclause schemafieldtypeid=\"0\"/>";
    return text + "</qn:searchclauses>" + children + "</qn:searchclausegroup>";
  }
  schema_test::TNamespaceScope Namespaces;
};

TEST_F(SearchGroups, GroupsStopAtTheFirstDecidingAnswer) {
  struct TCase {
    std::string Body;
    std::vector<int> Answers;  // -1 raises
    bool Expected;
    int Asked;
  };
  // The -1 marks a clause that must not be reached. In the first Or case 0 and then 1 are read,
  // and the 1 decides, so two of three clauses are asked. In the nested And case the clause gives
  // 1, the child Or uses up 0 and 0 and is false, and that settles the outer And after three; the
  // second child would have met the -1.
  const TCase cases[] = {
      {"", {}, true, 0},
      {Group(sgoOr, 3), {0, 1, -1}, true, 2},
      {Group(sgoAnd, 3), {1, 0, -1}, false, 2},
      {Group(sgoAnd, 2), {1, 1}, true, 2},
      {Group(sgoOr, 2), {0, 0}, false, 2},
      // Child groups after the clauses, with the same early stop.
      {Group(sgoAnd, 1, Group(sgoOr, 2) + Group(sgoAnd, 1)), {1, 0, 0, -1}, false, 3},
      {Group(sgoOr, 0, Group(sgoAnd, 1) + Group(sgoAnd, 1)), {0, 1}, true, 2},
  };
  for (const TCase& c : cases) {
    std::unique_ptr<TQVSchemaSearch> search = Search(c.Body);
    TScriptedSearchEvaluator evaluator(*search, c.Answers);
    EXPECT_EQ(evaluator.Evaluate(), c.Expected) << c.Body;
    EXPECT_EQ(evaluator.Asked, c.Asked) << c.Body;
  }
}

// Definitions of every kind the flattened instance holds, and instances of them.
class QuickSchemaClauses : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterSchemaSearchDataObjects();
    // The option Re is the beginning of Red, which exposes a check list search that looks for a
    // mere substring. The field names are the attribute names that the instances below use.
    Definitions = Make<TQVSchemaFieldDefinitions>(
        "<qn:schemafielddefinitions schematypeid=\"0\">"
        "<qn:schemafielddefinition schemafielddefinitionid=\"1\" schemafieldtypeid=\"0\" fieldname=\"Code\"/>"
        "<qn:schemafielddefinition schemafielddefinitionid=\"2\" schemafieldtypeid=\"5\" fieldname=\"Count\"/>"
        "<qn:schemafielddefinition schemafielddefinitionid=\"3\" schemafieldtypeid=\"4\" fieldname=\"Answer\">"
        "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"31\" optionvalue=\"Yes\"/>"
        "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"32\" optionvalue=\"No\"/>"
        "</qn:schemafielddefinition>"
        "<qn:schemafielddefinition schemafielddefinitionid=\"4\" schemafieldtypeid=\"9\" fieldname=\"Colours\">"
        "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"41\" optionvalue=\"Red\"/>"
        "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"42\" optionvalue=\"Re\"/>"
        "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"43\" optionvalue=\"Green\"/>"
        "</qn:schemafielddefinition>"
        "<qn:schemafielddefinition schemafielddefinitionid=\"5\" schemafieldtypeid=\"8\" fieldname=\"Tree\"/>"
        "<qn:schemafielddefinition schemafielddefinitionid=\"6\" schemafieldtypeid=\"11\" fieldname=\"Paper\"/>"
        "</qn:schemafielddefinitions>");
  }
  // The clause is wrapped in a search with a single group and taken out again as a schema clause;
  // the reference cast throws if the object is of another class. The search stays in a local
  // because the clause is a reference into it. The static cast counts on Create handing back a
  // quick evaluator.
  bool Evaluate(const std::string& clauseXml, const std::string& instanceAttributes) {
    auto search = Make<TQVSchemaSearch>("<qn:schemasearch><qn:searchclausegroup><qn:searchclauses>" + clauseXml +
                                        "</qn:searchclauses></qn:searchclausegroup></qn:schemasearch>");
    auto& clause = dynamic_cast<TQVSchemaSearchClause&>(search->RootGroup().Clauses().GetClause(0));
    auto instance = Make<TQVQuickSchemaInstance>("<qn:quickschemainstance schemainstanceid=\"9\" " +
                                                 instanceAttributes + "/>");
    std::unique_ptr<TSchemaSearchClauseEvaluatorBase> evaluator =
        TQuickSchemaSearchClauseEvaluator::Create(clause, *Definitions);
    return static_cast<TQuickSchemaSearchClauseEvaluator&>(*evaluator).EvaluateInstance(*instance);
  }
  // For option and check list fields the value is the id of an option, not its text. It is put
  // into the attribute as it stands, so it must hold no quotes or other XML special characters.
  static std::string Clause(int definition, int type, int op, const std::string& value) {
    return "<qn:schemasearchclause schemafielddefinitionid=\"" + IntToStr(definition) + "\" schemafieldtypeid=\"" +
           IntToStr(type) + "\" operator=\"" + IntToStr(op) + "\" value=\"" + value + "\"/>";
  }
  schema_test::TNamespaceScope Namespaces;
  std::unique_ptr<TQVSchemaFieldDefinitions> Definitions;
};

TEST_F(QuickSchemaClauses, OptionsCompareByTextAndCheckListsByWholeOptionTexts) {
  struct TCase {
    std::string Clause;
    std::string Instance;
    bool Expected;
  };
  // Option 31 stands for Yes and matches yes, but the check list tells Red from red. A missing
  // option answers NotEquals with true, a missing integer with false. Option 43 is found behind
  // the comma and space. Count 7 is less than 10 as a number, though as text it would sort after
  // it.
  const TCase cases[] = {
      {Clause(3, 4, soEquals, "31"), "Answer=\"yes\"", true},
      {Clause(3, 4, soNotEquals, "31"), "Answer=\"yes\"", false},
      {Clause(3, 4, soIsBlank, "31"), "", true},
      {Clause(3, 4, soEquals, "31"), "", false},
      {Clause(3, 4, soNotEquals, "31"), "", true},
      {Clause(3, 4, soEquals, "99"), "Answer=\"Yes\"", false},
      {Clause(4, 9, soContains, "42"), "Colours=\"Red, Green\"", false},
      {Clause(4, 9, soContains, "41"), "Colours=\"Red, Green\"", true},
      {Clause(4, 9, soNotContains, "42"), "Colours=\"Red, Green\"", true},
      {Clause(4, 9, soContains, "43"), "Colours=\"Red, Green\"", true},
      {Clause(4, 9, soIsBlank, "41"), "", true},
      {Clause(4, 9, soContains, "41"), "Colours=\"red\"", false},
      // A check list whose field is gone is false.
      {Clause(77, 9, soContains, "41"), "Colours=\"Red\"", false},
      {Clause(1, 0, soStartsWith, "ab"), "Code=\"ABC\"", true},
      {Clause(2, 5, soLessThan, "10"), "Count=\"7\"", true},
      {Clause(2, 5, soNotEquals, "10"), "", false},
  };
  for (const TCase& c : cases) EXPECT_EQ(Evaluate(c.Clause, c.Instance), c.Expected) << c.Clause << " " << c.Instance;
}

TEST_F(QuickSchemaClauses, FieldsThatCannotBeDecidedRaise) {
  // Tree and Paper are refused for their type, whether the instance holds a value or, as in the
  // second call, none. A text clause on the missing field 77 raises, unlike the check list clause
  // on it above, which is false.
  EXPECT_EQ(MessageOf([&] { Evaluate(Clause(5, 8, soEquals, "x"), "Tree=\"x\""); }), SFieldTypeNotSupported);
  EXPECT_EQ(MessageOf([&] { Evaluate(Clause(6, 11, soEquals, "x"), ""); }), SFieldTypeNotSupported);
  EXPECT_EQ(MessageOf([&] { Evaluate(Clause(77, 0, soEquals, "x"), "Code=\"x\""); }),
            "The field 77 of this search no longer exists.  The search cannot be evaluated.");
  // A text clause on an integer field.
  EXPECT_EQ(MessageOf([&] { Evaluate(Clause(2, 0, soEquals, "7"), "Count=\"7\""); }), SIncompatibleValueProperty);
}

}  // namespace
