// Outline numbers of clauses: the number styles, the level texts, and the counting over a
// template's tree with and without a contract's choices.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/contractdocs/UnitQVContractClauseUtilities.h"
#include "tests/client/contractdocs/ClauseTreeTestSupport.h"
#include "tests/client/core/DataObjectTestSupport.h"

namespace {

using namespace clause_tree_test;
using Numbering = dataobject_test::TDataObjectTest;
using F = TContractDocumentNumberingLevelFormatter;

// Styles 3 and 4 give Roman numerals in capitals and small letters, 1 and 2 give letters in
// capitals and small letters, and 0 gives plain digits. Roman zero comes out as empty text, not as
// an error.
TEST_F(Numbering, NumberStyles) {
  struct TCase {
    int Style;
    int Number;
    // Letters have no zero digit, so the carry comes after 26: 26 is Z, 27 is AA, 702 (26 * 26 +
    // 26) is ZZ and 703 is AAA.
    const char* Expected;
  } cases[] = {
      {3, 1, "I"},    {3, 4, "IV"},  {3, 9, "IX"},      {3, 14, "XIV"},  {3, 40, "XL"},  {3, 90, "XC"},
      {3, 400, "CD"}, {3, 1994, "MCMXCIV"}, {3, 3000, "MMM"}, {3, 0, ""},  {4, 14, "xiv"}, {1, 1, "A"},
      {1, 26, "Z"},   {1, 27, "AA"}, {1, 52, "AZ"},     {1, 53, "BA"},   {1, 702, "ZZ"}, {1, 703, "AAA"},
      {2, 703, "aaa"}, {2, 28, "ab"}, {0, 12, "12"},
  };
  for (const TCase& c : cases) {
    std::string text;
    F::FormatNumber(c.Style, c.Number, text);
    EXPECT_EQ(text, c.Expected) << c.Style << " " << c.Number;
  }
  std::string text;
  // A style outside the known ones has to throw. FAIL() leaves the test at once if the call
  // returns normally, and an exception of another type is not caught here.
  try {
    F::FormatNumber(5, 1, text);
    FAIL();
  } catch (const EQVContractClauseUtilitiesError& e) {
    EXPECT_STREQ(e.what(), "Undefined style to get number");
  }
}

TEST_F(Numbering, LevelSamplesOfTheDefaultLevels) {
  auto documentTemplate = Template({});
  TQVContractDocumentTemplateNumberingLevels& levels = documentTemplate->GetProperties().GetNumberingLevels();
  // Only level 3 shows its upper levels in the samples, hence "I.A.1." between plain entries such
  // as "A." and "a.".
  levels.FindByLevel(3)->GetIncludePrecedingLevelCount().SetAsInteger(2);
  const char* expected[] = {"I.", "A.", "I.A.1.", "a.", "1)", "a)", "i)", "(a)", "(i)"};
  // One counter for each level, with level 1 at index 0. The 8 passed below is the last index of
  // this vector, as 2 is for the three-counter calls.
  const std::vector<int> ones(9, 1);
  for (int level = 1; level <= 9; ++level) {
    std::string text;
    F::FormatLevelNumber(*levels.FindByLevel(level), levels, ones, 8, false, text);
    EXPECT_EQ(text, expected[level - 1]) << level;
  }
  std::string text;
  // The counters 2, 1, 3 become II, A and 3, each in the style of its own level.
  F::FormatLevelNumber(*levels.FindByLevel(3), levels, {2, 1, 3}, 2, true, text);
  EXPECT_EQ(text, "II.A.3.");
  // An undefined upper level adds nothing; a zero counter adds nothing.
  levels.GetList().Remove(*levels.FindByLevel(2));
  // The counter of the removed level 2 is still passed as 1 but finds no level to format it, so II
  // is followed directly by 3.
  F::FormatLevelNumber(*levels.FindByLevel(3), levels, {2, 1, 3}, 2, true, text);
  EXPECT_EQ(text, "II.3.");
  F::FormatLevelNumber(*levels.FindByLevel(3), levels, {0, 1, 3}, 2, true, text);
  EXPECT_EQ(text, "3.");
}

// Root: a page break, then clause 1 (with 1.1 optional, 1.2 and an unnumbered clause under it),
// a numbering restart, then 2.
class NumberingTree : public Numbering {
protected:
  void SetUp() override {
    Numbering::SetUp();
    FTemplate = Template({
        Entry("pb", "contractclausetypeid=\"2\" numbered=\"1\""),
        TextClause("1", "one",
                   {TextClause("1.1", "opt", {TextClause("1.1.a", "x")}, "contractclausetypeid=\"0\" isoptional=\"1\""),
                    TextClause("1.2", "two"), Entry("plain", "contractclausetypeid=\"0\" numbered=\"0\"")}),
        Entry("rs", "contractclausetypeid=\"3\""),
        TextClause("2", "two", {TextClause("2.1", "x", {TextClause("2.1.1", "x", {TextClause("2.1.1.1", "x")})})}),
    });
  }
  // Without a contract and a selection the count covers the whole tree, optional clauses included.
  // Tests that want the choices applied must pass both.
  std::string Number(const std::string& id, TQVContract* contract = nullptr,
                     TContractDocumentVariationSelection* selection = nullptr) {
    std::string text;
    F::GetClauseNumberText(id, FTemplate.get(), true, contract, selection, text);
    return text;
  }
  std::unique_ptr<TQVContractDocumentTemplate> FTemplate;
};

// The numbers the generated document prints: the page break takes none, the unnumbered clause
// steps nothing, and after the restart the list starts again.
TEST_F(NumberingTree, ClausesCountAsTheDocumentNumbersThem) {
  struct TCase {
    const char* Id;
    const char* Expected;
  } cases[] = {
      {"1", "I."},   {"1.1", "I.A."},        {"1.1.a", "I.A.1."},          {"1.2", "I.B."},
      {"plain", "I.B."}, {"pb", "!UNDEFINED!"}, {"rs", "!UNDEFINED!"},     {"2", "I."},
      {"2.1.1.1", "I.A.1.a."}, {"nowhere", "!UNDEFINED!"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Number(c.Id), c.Expected) << c.Id;
  // A missing template gives the same marker as an id that is not in the tree.
  std::string text;
  F::GetClauseNumberText("1", nullptr, true, nullptr, nullptr, text);
  EXPECT_EQ(text, "!UNDEFINED!");
}

TEST_F(NumberingTree, AnExcludedClauseCountsOnlyWithoutTheChoices) {
  TContractDocumentVariationSelection selection(nullptr, FTemplate.get(), nullptr);
  // Clause 1.1 is optional, so selecting no variation leaves it out of the document.
  selection.GetClauseSelections().FindByClauseID("1.1")->SetSelectedVariation(nullptr);
  auto* contract = reinterpret_cast<TQVContract*>(FTemplate.get());  // only tested for nil
  // Leaving out 1.1 takes its whole subtree along: 1.1.a has no number, and 1.2 moves up from B to
  // A.
  EXPECT_EQ(Number("1.1.a", contract, &selection), "!UNDEFINED!");
  EXPECT_EQ(Number("1.2", contract, &selection), "I.A.");
  EXPECT_EQ(Number("1.1.a"), "I.A.1.");
  EXPECT_EQ(Number("1.2", nullptr, &selection), "I.B.") << "both must be given";
}

TEST_F(NumberingTree, DepthTenAndMissingLevelsAreUndefined) {
  TNode deepest = TextClause("d10", "x");
  std::string xml = deepest.Xml;
  // The XML is built from the inside out: d10 is wrapped in d9 first and d1 last, so the digit in
  // each id is the clause's depth.
  for (int depth = 9; depth >= 1; --depth)
    xml = Entry("d" + std::to_string(depth), "contractclausetypeid=\"0\"", {TNode{xml}}).Xml;
  FTemplate = Template({TNode{xml}});
  // Upper levels lend only their number and a point, so level 5 appears as "1." and not as its own
  // "1)". Only the last level keeps its full text, "(i)".
  EXPECT_EQ(Number("d9"), "I.A.1.a.1.a.i.a.(i)");
  EXPECT_EQ(Number("d10"), "!UNDEFINED!");
  FTemplate = Template({TextClause("only", "x")}, false);
  EXPECT_EQ(Number("only"), "!UNDEFINED!");
}

TEST_F(NumberingTree, AClauseInsideItselfIsReportedByName) {
  // The id asked for is not in the tree, so the search cannot end at the outer clause and has to
  // run into the repeated one. The loop must end in an exception, not in endless recursion.
  FTemplate = Template({Clause("loop", {Clause("loop")})});
  EXPECT_THROW(Number("missing"), EContractClauseVariationSelectionError);
}

}  // namespace
