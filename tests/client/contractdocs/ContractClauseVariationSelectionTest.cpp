// Which variations a clause's rules leave available, the choice among them, completeness of a
// document's choices and copies of them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/contractdocs/UnitContractClauseVariationSelection.h"
#include "tests/client/contractdocs/ClauseTreeTestSupport.h"
#include "tests/client/core/DataObjectTestSupport.h"

namespace {

using namespace clause_tree_test;
using VariationSelection = dataobject_test::TDataObjectTest;

std::string Variation(const std::string& id, int sortOrder, bool deleted = false) {
  return "<qn:contractclausevariation contractclausevariationid=\"" + id + "\" sortorder=\"" +
         std::to_string(sortOrder) + "\"" + (deleted ? " isdeleted=\"1\"" : "") + "/>";
}

// kind: "list", "withdraw", "force", "forcewithdraw".
std::string Rule(const std::string& id, int sortOrder, const std::string& kind, std::vector<std::string> variations,
                 const std::string& condition = {}, bool deleted = false) {
  const bool multiple = kind == "list" || kind == "withdraw";
  const bool exclude = kind == "withdraw" || kind == "forcewithdraw";
  std::string xml = "<qn:contractclauserule contractclauseruleid=\"" + id + "\" name=\"" + id + "\" sortorder=\"" +
                    std::to_string(sortOrder) + "\" allowmultiple=\"" + (multiple ? "1" : "0") + "\" exclude=\"" +
                    (exclude ? "1" : "0") + "\"" + (deleted ? " isdeleted=\"1\"" : "") + ">";
  if (!condition.empty()) xml.insert(xml.size() - 1, " searchdata=\"" + condition + "\"");
  xml += "<qn:contractclauseruleselectedvariations>";
  for (const std::string& v : variations)
    xml += "<qn:contractclauseruleselectedvariation contractclausevariationid=\"" + v + "\"/>";
  return xml + "</qn:contractclauseruleselectedvariations></qn:contractclauserule>";
}

std::unique_ptr<TQVContractClause> MakeClause(const std::string& variations, const std::string& rules,
                                              bool optional = false) {
  return TQVDataObjectFactory::CreateObjectFromXML<TQVContractClause>(
      permission_test::WithQn("<qn:contractclause contractclauseid=\"c1\" received=\"1\" isoptional=\"" +
                              std::string(optional ? "1" : "0") + "\"><qn:contractclausevariations>" + variations +
                              "</qn:contractclausevariations><qn:contractclauserules>" + rules +
                              "</qn:contractclauserules></qn:contractclause>"),
      true);
}

std::string Ids(TContractClauseVariationList& list) {
  std::string text;
  for (int i = 0; i < list.Count(); ++i)
    text += (i ? "," : "") + list.GetItem(i)->GetContractClauseVariationID().GetAsString();
  return text;
}

const std::string ABC = Variation("A", 1) + Variation("B", 2) + Variation("C", 3);

TEST_F(VariationSelection, RulesDecideTheAvailableVariations) {
  struct TCase {
    const char* Name;
    std::string Variations;
    std::string Rules;
    const char* Expected;
  } cases[] = {
      {"no rules: all not deleted, by sort order", Variation("B", 2) + Variation("X", 1, true) + Variation("A", 1), "",
       "A,B"},
      {"all deleted", Variation("A", 1, true) + Variation("B", 2, true), "", ""},
      {"equal sort orders keep list order", Variation("B", 1) + Variation("A", 1) + Variation("C", 0), "", "C,B,A"},
      {"two available lists replace then widen", ABC, Rule("r1", 1, "list", {"A"}) + Rule("r2", 2, "list", {"B"}),
       "A,B"},
      {"withdrawal applies to the end result", ABC, Rule("r1", 1, "withdraw", {"B"}) + Rule("r2", 2, "list", {"B", "C"}),
       "C"},
      {"a withdrawal then a force rule", ABC, Rule("r1", 1, "withdraw", {"A"}) + Rule("r2", 2, "force", {"A"}), "A"},
      {"a met force rule stops the rules", ABC, Rule("r1", 1, "force", {"B"}) + Rule("r2", 2, "list", {"C"}), "B"},
      {"a force rule naming only deleted variations", Variation("A", 1) + Variation("B", 2, true),
       Rule("r1", 1, "force", {"B"}), ""},
      {"rules apply by sort order, ties in list order", ABC,
       Rule("r2", 2, "force", {"C"}) + Rule("r1", 1, "withdraw", {"A"}) + Rule("r1b", 1, "force", {"A", "B"}), "A,B"},
      {"deleted rules and entries are skipped", ABC,
       Rule("r1", 1, "force", {"A"}, "", true) + Rule("r2", 2, "list", {"Z", "C"}), "C"},
      {"a condition without a contract is not met", ABC,
       Rule("r1", 1, "force", {"A"}, "&lt;x/&gt;") + Rule("r2", 2, "forcewithdraw", {"B"}, "&lt;x/&gt;"), "A,C"},
  };
  for (const TCase& c : cases) {
    auto clause = MakeClause(c.Variations, c.Rules);
    TContractClauseVariationSelection selection(nullptr, clause.get(), nullptr);
    EXPECT_EQ(Ids(selection.GetAvailableVariations()), c.Expected) << c.Name;
  }
}

TEST_F(VariationSelection, AConditionWithAContractNeedsTheEvaluator) {
  auto clause = MakeClause(ABC, Rule("r1", 1, "force", {"B"}));
  clause->GetRules().GetList().GetItem(0).GetSearchData().SetAsString("<search/>");
  auto* contract = reinterpret_cast<TQVContract*>(clause.get());  // never dereferenced by the selection
  {
    TContractClauseVariationSelection selection(contract, clause.get(), nullptr);
    EXPECT_THROW(selection.GetAvailableVariations(), EContractClauseVariationSelectionError);
  }
  std::string seen;
  SetContractRuleConditionEvaluator([&](const std::string& searchData, TQVContract&, TQVSchemaFieldDefinitions*) {
    seen = searchData;
    return true;
  });
  TContractClauseVariationSelection selection(contract, clause.get(), nullptr);
  EXPECT_EQ(Ids(selection.GetAvailableVariations()), "B");
  EXPECT_EQ(seen, "<search/>");
  SetContractRuleConditionEvaluator(nullptr);
}

TEST_F(VariationSelection, ChoicesAndTheirRefusals) {
  struct TCase {
    const char* Name;
    std::string Variations;
    bool Optional;
    bool NeedsChoice;
  } cases[] = {
      {"one, not optional", Variation("A", 1), false, false},
      {"one, optional", Variation("A", 1), true, true},
      {"two", Variation("A", 1) + Variation("B", 2), false, true},
      {"none, optional", "", true, false},
  };
  for (const TCase& c : cases) {
    auto clause = MakeClause(c.Variations, "", c.Optional);
    TContractClauseVariationSelection selection(nullptr, clause.get(), nullptr);
    EXPECT_EQ(selection.NeedsChoice(), c.NeedsChoice) << c.Name;
    EXPECT_FALSE(selection.HasChoice()) << c.Name;
  }

  auto clause = MakeClause(ABC, Rule("r1", 1, "withdraw", {"C"}), true);
  TContractClauseVariationSelection selection(nullptr, clause.get(), nullptr);
  auto* c = dynamic_cast<TQVContractClauseVariation*>(clause->GetVariations().GetList().FindByKey("C"));
  try {
    selection.SetSelectedVariation(c);
    FAIL() << "a withdrawn variation was accepted";
  } catch (const EContractClauseVariationSelectionError& e) {
    EXPECT_STREQ(e.what(), "The specified variation is not available for this clause.");
  }
  EXPECT_FALSE(selection.HasChoice());
  selection.SetSelectedVariation(nullptr);
  EXPECT_TRUE(selection.HasChoice());
  EXPECT_TRUE(selection.ExcludeClause());
  selection.SetSelectedVariation(selection.GetAvailableVariations().GetItem(1));
  EXPECT_FALSE(selection.ExcludeClause());
  EXPECT_EQ(selection.SelectedVariation()->GetContractClauseVariationID().GetAsString(), "B");

  auto required = MakeClause(ABC, "");
  TContractClauseVariationSelection needed(nullptr, required.get(), nullptr);
  try {
    needed.SetSelectedVariation(nullptr);
    FAIL() << "nil on a required clause was accepted";
  } catch (const EContractClauseVariationSelectionError& e) {
    EXPECT_STREQ(e.what(), "A variation is required for this clause.  Please specify a variation.");
  }
  EXPECT_FALSE(needed.ExcludeClause());
}

TEST_F(VariationSelection, AssignComputesInTheSourceAndNeverAgain) {
  auto clause = MakeClause(ABC, Rule("r1", 1, "list", {"A", "C"}));
  TContractClauseVariationSelection source(nullptr, clause.get(), nullptr);
  TContractClauseVariationSelection copy(nullptr, nullptr, nullptr);
  copy.Assign(source);
  EXPECT_EQ(Ids(source.GetAvailableVariations()), "A,C");
  EXPECT_EQ(Ids(copy.GetAvailableVariations()), "A,C");
  EXPECT_EQ(copy.Clause(), clause.get());
  // The copy keeps its list even when the clause changes behind it.
  clause->GetRules().GetList().GetItem(0).GetIsDeleted().SetAsBoolean(true);
  EXPECT_EQ(Ids(copy.GetAvailableVariations()), "A,C");
}

TEST_F(VariationSelection, TheDocumentWalkFindsTextClausesInDocumentOrder) {
  auto documentTemplate = Template({
      TextClause("1", "one", {TextClause("1.1", "a")}),
      Entry("pb", "contractclausetypeid=\"2\"", {TextClause("under-break", "x")}),
      TextClause("gone", "x", {}, "contractclausetypeid=\"0\" isdeleted=\"0\""),
      Entry("2", "contractclausetypeid=\"0\" isoptional=\"1\"", {},
            "<qn:contractclausevariations>" + Variation("v2", 1) + "</qn:contractclausevariations>"),
      Entry("del", "contractclausetypeid=\"0\"", {}, "", true),
  });
  TContractDocumentVariationSelection document(nullptr, documentTemplate.get(), nullptr);
  TContractClauseVariationSelectionList& list = document.GetClauseSelections();
  std::string order;
  for (int i = 0; i < list.Count(); ++i) order += list.GetItem(i).Clause()->GetContractClauseID().GetAsString() + " ";
  EXPECT_EQ(order, "1 1.1 gone 2 ");
  EXPECT_TRUE(document.NeedsAnyChoice());
  EXPECT_FALSE(document.IsComplete());

  TContractDocumentVariationSelection copy(nullptr, nullptr, nullptr);
  copy.Assign(document);
  copy.GetClauseSelections().FindByClauseID("2")->SetSelectedVariation(nullptr);
  EXPECT_TRUE(copy.IsComplete());
  EXPECT_FALSE(document.IsComplete()) << "the dialog works on a copy";

  auto empty = Template({Entry("pb", "contractclausetypeid=\"2\"")});
  TContractDocumentVariationSelection none(nullptr, empty.get(), nullptr);
  EXPECT_TRUE(none.IsComplete());
  EXPECT_FALSE(none.NeedsAnyChoice());
}

TEST_F(VariationSelection, AClauseInsideItselfEndsTheWalkWithItsName) {
  auto documentTemplate = Template({Clause("loop", {Clause("mid", {Clause("loop")})})});
  TContractDocumentVariationSelection document(nullptr, documentTemplate.get(), nullptr);
  try {
    document.GetClauseSelections();
    FAIL() << "the walk did not stop";
  } catch (const EContractClauseVariationSelectionError& e) {
    EXPECT_STREQ(e.what(), "The clause \"loop\" is placed inside itself.");
  }
}

}  // namespace
