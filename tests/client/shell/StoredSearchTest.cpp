// Stored searches: the root group made on demand, operator defaults and refusals, LIKE patterns,
// where new clauses go and how the clause list picks the class of each stored clause.

#include <gtest/gtest.h>

#include <string>

#include "client/core/UnitQVDataObjectList.h"
#include "client/shell/UnitQVCustomSearch.h"
#include "platform/rtl/SysUtils.h"
#include "tests/client/core/QnTestSupport.h"

namespace {

// A clause kind of this test only, registered under its own element.
class TTestSearchClause : public TQVCustomSearchClause {
  QV_DATA_OBJECT(TTestSearchClause, TQVCustomSearchClause)

public:
  // SetOperator on this clause accepts soStartsWith, which the base class refuses. Tests that need
  // another code here have to go through the operator property.
  TSearchOperatorSet AllowedOperators() override { return SearchOperatorBit(soStartsWith); }
};
// The element name ties the class to its XML: new clauses are written under it, and the chooser is
// registered for the same name.
const TQVDataObjectClass TTestSearchClause::ClassInfo =
    TQVDataObjectClass::Of<TTestSearchClause>("TTestSearchClause").WithElementName("qn:testsearchclause");

// The element has one class, so the parser is not consulted.
const TQVDataObjectClass& ChooseTestClause(const TQVDataParser&) { return TTestSearchClause::ClassInfo; }

class StoredSearch : public ::testing::Test {
protected:
  // Runs before each test, so both registrations are repeated and must tolerate that. The
  // namespace text is a global, saved here and put back in TearDown.
  void SetUp() override {
    FSavedNamespaces = GQVDataObjectXMLNamespaces;
    GQVDataObjectXMLNamespaces = Qn;
    RegisterSearchDataObjects();
    TQVSearchClauseFactory::RegisterChooser("qn:testsearchclause", &ChooseTestClause);
  }
  void TearDown() override { GQVDataObjectXMLNamespaces = FSavedNamespaces; }

  // Qn is inserted where attributes go, so it supplies the declaration of the qn prefix that the
  // inner elements use.
  static std::unique_ptr<TQVCustomSearch> Load(const std::string& inner) {
    return TQVDataObjectFactory::CreateObjectFromXML<TQVCustomSearch>(
        std::string("<qn:customsearch ") + Qn + ">" + inner + "</qn:customsearch>", true);
  }

private:
  std::string FSavedNamespaces;
};

TEST_F(StoredSearch, ASearchWithoutGroupGainsAnEmptyRootGroupThatReadsAsAnd) {
  std::unique_ptr<TQVCustomSearch> search = Load("");
  // Loading adds nothing to the XML. The group element appears with the first call of RootGroup,
  // so a mere request for the root changes the stored text.
  EXPECT_EQ(search->Parser().GetXML().find("searchclausegroup"), std::string::npos);
  TQVSearchClauseGroup& root = search->RootGroup();
  // The new group has no operator attribute, and a missing operator reads as sgoAnd.
  EXPECT_EQ(root.GetOperator(), sgoAnd);
  // A second call returns the same object and does not create another group.
  EXPECT_EQ(&search->RootGroup(), &root);
  EXPECT_NE(search->GetXML().find("<qn:searchclausegroup/>"), std::string::npos) << search->GetXML();

  // Only the first group under the search is the root.
  std::unique_ptr<TQVCustomSearch> two =
      Load("<qn:searchclausegroup operator=\"1\"/><qn:searchclausegroup operator=\"0\"/>");
  EXPECT_EQ(two->RootGroup().GetOperator(), sgoOr);
}

TEST_F(StoredSearch, OperatorsAreRefusedOutsideTheClauseSetAndLeaveTheStoredCode) {
  std::unique_ptr<TQVCustomSearch> search = Load("<qn:searchclausegroup><qn:searchclauses>"
                                                 "<qn:plainclause/></qn:searchclauses></qn:searchclausegroup>");
  // No chooser is registered for this element, so the list falls back to the base clause class,
  // whose operator set is the one tested here.
  TQVCustomSearchClause& clause = search->RootGroup().Clauses().GetClause(0);
  EXPECT_EQ(&clause.ClassType(), &TQVCustomSearchClause::ClassInfo);
  EXPECT_EQ(clause.GetOperator(), soEquals);
  struct TCase {
    int Code;
    bool Accepted;
  };
  // Accepted and refused codes alternate. The refused ones include codes with a name, which this
  // class does not allow, as well as the bare numbers 16 and -1.
  const TCase cases[] = {{soIsBlank, true}, {soStartsWith, false}, {16, false}, {soWithinNextDays, false},
                         {soNotContains, true}, {-1, false}, {soEquals, true}};
  // Follows the last accepted code. After soIsBlank the next three codes are refused, so each time
  // the clause must still report soIsBlank.
  int stored = clause.GetOperator();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Code);
    if (c.Accepted) {
      clause.SetOperator(c.Code);
      stored = c.Code;
    } else {
      try {
        clause.SetOperator(c.Code);
        // Records the failure without leaving the test, so the stored code is still compared
        // below.
        ADD_FAILURE() << "accepted";
      } catch (const ESearchOperatorError& error) {
        EXPECT_STREQ(error.what(), SOperatorNotAvailable);
      }
    }
    EXPECT_EQ(clause.GetOperator(), stored);
  }
}

TEST_F(StoredSearch, WildcardsFollowTheOperator) {
  std::unique_ptr<TQVCustomSearch> search = Load("");
  TQVCustomSearchClause& clause = search->RootGroup().AddClause(TTestSearchClause::ClassInfo);
  // The negated operators use the same pattern as their positive partners; operators that do not
  // match parts of a text leave it without wildcards.
  const std::pair<int, const char*> cases[] = {{soContains, "%abc%"},    {soNotContains, "%abc%"}, {soStartsWith, "abc%"},
                                               {soNotStartsWith, "abc%"}, {soEndsWith, "%abc"},     {soNotEndsWith, "%abc"},
                                               {soEquals, "abc"},         {soIsBlank, "abc"}};
  for (const auto& [code, pattern] : cases) {
    // Set on the property directly, because the clause's own SetOperator would refuse these codes
    // except soStartsWith.
    clause.GetOperatorProperty().SetOperator(code);
    EXPECT_EQ(clause.ApplyWildcards("abc"), pattern) << code;
  }
}

TEST_F(StoredSearch, NewClausesGoInsideTheGroupsClauseElementAndChildGroupsBeside) {
  std::unique_ptr<TQVCustomSearch> search = Load("");
  TQVSearchClauseGroup& root = search->RootGroup();
  // The child group is added before the clauses, so the counts below also show that clauses and
  // groups are kept apart whatever the order of adding.
  TQVSearchClauseGroup& child = root.AddChildGroup();
  child.SetOperator(sgoOr);
  root.AddClause(TTestSearchClause::ClassInfo).SetOperator(soStartsWith);
  root.AddClause(TTestSearchClause::ClassInfo);
  EXPECT_EQ(root.Clauses().Count(), 2);
  EXPECT_EQ(root.ChildGroups().Count(), 1);

  // Read back from the text, every piece lands where the readers select it.
  std::unique_ptr<TQVCustomSearch> reloaded =
      TQVDataObjectFactory::CreateObjectFromXML<TQVCustomSearch>(search->GetXML(), true);
  // Counting in the live objects could hide a misplaced element; parsing the written text again
  // proves the place of each piece in the XML.
  TQVSearchClauseGroup& again = reloaded->RootGroup();
  ASSERT_EQ(again.Clauses().Count(), 2);
  EXPECT_EQ(&again.Clauses().GetClause(0).ClassType(), &TTestSearchClause::ClassInfo);
  EXPECT_EQ(again.Clauses().GetClause(0).GetOperator(), soStartsWith);
  ASSERT_EQ(again.ChildGroups().Count(), 1);
  EXPECT_EQ(again.ChildGroups().GetGroup(0).GetOperator(), sgoOr);

  // Outside a group a clause goes straight under its parent.
  std::unique_ptr<TQVCustomSearchClause> loose = TQVCustomSearchClause::CreateNewClause(TTestSearchClause::ClassInfo, *reloaded);
  // The parent is the search itself, which has no clause element of its own, so the new element
  // follows the root group directly.
  EXPECT_EQ(loose->Parser().GetNodeName(), "qn:testsearchclause");
  EXPECT_NE(reloaded->GetXML().find("</qn:searchclausegroup><qn:testsearchclause/>"), std::string::npos)
      << reloaded->GetXML();
}

// The class is chosen by an exact, case-sensitive match of the element name; a name without a
// match is still read, as a base clause.
TEST_F(StoredSearch, TheClauseListPicksClassesByElementNameExactly) {
  std::unique_ptr<TQVCustomSearch> search =
      Load("<qn:searchclausegroup><qn:searchclauses><qn:testsearchclause operator=\"8\"/>"
           "<qn:TestSearchClause operator=\"3\"/><qn:othersearchclause/></qn:searchclauses></qn:searchclausegroup>");
  TQVSearchClauseList& clauses = search->RootGroup().Clauses();
  ASSERT_EQ(clauses.Count(), 3);
  EXPECT_EQ(&clauses.GetClause(0).ClassType(), &TTestSearchClause::ClassInfo);
  // Differs from the registered name in its capitals alone and therefore gets the base class.
  EXPECT_EQ(&clauses.GetClause(1).ClassType(), &TQVCustomSearchClause::ClassInfo);
  // The fallback class still reads the stored operator: code 3 is soLessOrEqual.
  EXPECT_EQ(clauses.GetClause(1).GetOperator(), soLessOrEqual);
  // The base clause has no value property, so callers must expect null here.
  EXPECT_EQ(clauses.GetClause(2).ValueProperty(), nullptr);
}

}  // namespace
