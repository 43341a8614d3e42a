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

// Builds one variation element. The isdeleted attribute is written only for a deleted variation,
// so the other cases also run with the attribute absent.
std::string Variation(const std::string& id, int sortOrder, bool deleted = false) {
  return "<qn:contractclausevariation contractclausevariationid=\"" + id + "\" sortorder=\"" +
         std::to_string(sortOrder) + "\"" + (deleted ? " isdeleted=\"1\"" : "") + "/>";
}

// kind: "list", "withdraw", "force", "forcewithdraw".
std::string Rule(const std::string& id, int sortOrder, const std::string& kind, std::vector<std::string> variations,
                 const std::string& condition = {}, bool deleted = false) {
  // Two flags carry the four kinds: list is multiple without exclude, withdraw is multiple with
  // exclude, force is neither, and forcewithdraw is exclude alone. Any other text would end up as
  // a force rule.
  const bool multiple = kind == "list" || kind == "withdraw";
  const bool exclude = kind == "withdraw" || kind == "forcewithdraw";
  std::string xml = "<qn:contractclauserule contractclauseruleid=\"" + id + "\" name=\"" + id + "\" sortorder=\"" +
                    std::to_string(sortOrder) + "\" allowmultiple=\"" + (multiple ? "1" : "0") + "\" exclude=\"" +
                    (exclude ? "1" : "0") + "\"" + (deleted ? " isdeleted=\"1\"" : "") + ">";
  // Position size - 1 is just before the closing bracket of the start tag, so the attribute lands
  // inside it. The condition is inserted as it is, which is why callers pass it already escaped.
  if (!condition.empty()) xml.insert(xml.size() - 1, " searchdata=\"" + condition + "\"");
  xml += "<qn:contractclauseruleselectedvariations>";
  for (const std::string& v : variations)
    xml += "<qn:contractclauseruleselectedvariation contractclausevariationid=\"" + v + "\"/>";
  return xml + "</qn:contractclauseruleselectedvariations></qn:contractclauserule>";
}

// Wraps the given items in a clause with the fixed id c1. The caller owns the clause and must keep
// it for as long as a selection made from its raw pointer is in use.
std::unique_ptr<TQVContractClause> MakeClause(const std::string& variations, const std::string& rules,
                                              bool optional = false) {
  return TQVDataObjectFactory::CreateObjectFromXML<TQVContractClause>(
      permission_test::WithQn("<qn:contractclause contractclauseid=\"c1\" received=\"1\" isoptional=\"" +
                              std::string(optional ? "1" : "0") + "\"><qn:contractclausevariations>" + variations +
                              "</qn:contractclausevariations><qn:contractclauserules>" + rules +
                              "</qn:contractclauserules></qn:contractclause>"),
      true);
}

// Joins the ids with commas in list order, so a comparison checks the order as well as the
// content. An empty list gives an empty text.
std::string Ids(TContractClauseVariationList& list) {
  std::string text;
  for (int i = 0; i < list.Count(); ++i)
    text += (i ? "," : "") + list.GetItem(i)->GetContractClauseVariationID().GetAsString();
  return text;
}

// The sort orders follow the letters, so without rules the result is A,B,C.
const std::string ABC = Variation("A", 1) + Variation("B", 2) + Variation("C", 3);

// Three rows show how rules interact. With B withdrawn first and B,C listed later, only C is left,
// because the withdrawal is applied at the end. With A withdrawn and then forced, A is the result,
// so a force rule overrides earlier withdrawals. With B forced first, the later list of C is not
// reached.
TEST_F(VariationSelection, RulesDecideTheAvailableVariations) {
  // The sorting row runs r1 and r1b, both at order 1, before r2 at order 2: A is withdrawn, then
  // A,B is forced and r2 has no effect. In the last row neither condition is met. The force rule
  // for A then does nothing, while the forcewithdraw rule still takes B out, which leaves A,C.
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
    // Without a contract no condition can be evaluated, so a rule that has one counts as not met
    // and nothing is thrown.
    TContractClauseVariationSelection selection(nullptr, clause.get(), nullptr);
    EXPECT_EQ(Ids(selection.GetAvailableVariations()), c.Expected) << c.Name;
  }
}

TEST_F(VariationSelection, AConditionWithAContractNeedsTheEvaluator) {
  auto clause = MakeClause(ABC, Rule("r1", 1, "force", {"B"}));
  // Set through the property after parsing, so the markup needs no escaping here.
  clause->GetRules().GetList().GetItem(0).GetSearchData().SetAsString("<search/>");
  auto* contract = reinterpret_cast<TQVContract*>(clause.get());  // never dereferenced by the selection
  {
    TContractClauseVariationSelection selection(contract, clause.get(), nullptr);
    // A condition together with a contract but no evaluator is an error, unlike the case without a
    // contract. It shows when the variations are asked for, not when the selection is constructed.
    EXPECT_THROW(selection.GetAvailableVariations(), EContractClauseVariationSelectionError);
  }
  std::string seen;
  // The evaluator is installed globally and writes to a local variable of this test, so it has to
  // be removed again at the end. Returning true makes the force rule apply, which leaves only B.
  SetContractRuleConditionEvaluator([&](const std::string& searchData, TQVContract&, TQVSchemaFieldDefinitions*) {
    seen = searchData;
    return true;
  });
  TContractClauseVariationSelection selection(contract, clause.get(), nullptr);
  EXPECT_EQ(Ids(selection.GetAvailableVariations()), "B");
  EXPECT_EQ(seen, "<search/>");
  SetContractRuleConditionEvaluator(nullptr);
}

// The first part covers when a choice is needed at all, the second which choices are accepted and
// what a refused one leaves behind.
TEST_F(VariationSelection, ChoicesAndTheirRefusals) {
  // A single variation needs a choice only on an optional clause, where leaving the clause out is
  // the alternative. With no variation at all there is nothing to decide, even on an optional
  // clause.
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
    // Nothing is chosen in advance, not even the only variation of a required clause. HasChoice
    // therefore stays false there although no choice is needed.
    EXPECT_FALSE(selection.HasChoice()) << c.Name;
  }

  auto clause = MakeClause(ABC, Rule("r1", 1, "withdraw", {"C"}), true);
  TContractClauseVariationSelection selection(nullptr, clause.get(), nullptr);
  // C does belong to the clause and is not deleted; only the rule withdraws it. The refusal thus
  // tests availability and not membership.
  auto* c = dynamic_cast<TQVContractClauseVariation*>(clause->GetVariations().GetList().FindByKey("C"));
  try {
    selection.SetSelectedVariation(c);
    FAIL() << "a withdrawn variation was accepted";
  } catch (const EContractClauseVariationSelectionError& e) {
    EXPECT_STREQ(e.what(), "The specified variation is not available for this clause.");
  }
  EXPECT_FALSE(selection.HasChoice());
  // On an optional clause a null variation is a real choice: it means the clause is left out.
  // HasChoice turns true because of it, which tells it apart from not having chosen yet.
  selection.SetSelectedVariation(nullptr);
  EXPECT_TRUE(selection.HasChoice());
  EXPECT_TRUE(selection.ExcludeClause());
  // With C withdrawn the available list is A,B, so index 1 is B. Choosing a variation also takes
  // back the earlier exclusion.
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
  // The refused null must not leave the clause marked as excluded.
  EXPECT_FALSE(needed.ExcludeClause());
}

TEST_F(VariationSelection, AssignComputesInTheSourceAndNeverAgain) {
  auto clause = MakeClause(ABC, Rule("r1", 1, "list", {"A", "C"}));
  TContractClauseVariationSelection source(nullptr, clause.get(), nullptr);
  TContractClauseVariationSelection copy(nullptr, nullptr, nullptr);
  // The source has not been asked for its variations yet, so Assign has to deal with a list that
  // is still to be computed. The copy starts with null pointers and takes over the clause pointer
  // as well.
  copy.Assign(source);
  EXPECT_EQ(Ids(source.GetAvailableVariations()), "A,C");
  EXPECT_EQ(Ids(copy.GetAvailableVariations()), "A,C");
  EXPECT_EQ(copy.Clause(), clause.get());
  // The copy keeps its list even when the clause changes behind it.
  clause->GetRules().GetList().GetItem(0).GetIsDeleted().SetAsBoolean(true);
  // With the only rule deleted, a newly computed list would be A,B,C. Getting A,C shows that the
  // copy did not compute again.
  EXPECT_EQ(Ids(copy.GetAvailableVariations()), "A,C");
}

// Checks which clauses the walk collects and in what order, then how the document's completeness
// follows from the choices in its clauses.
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
  // A parent comes before its children. The page break is missing together with the text clause
  // beneath it, and so is the deleted entry, while isdeleted="0" keeps a clause in.
  EXPECT_EQ(order, "1 1.1 gone 2 ");
  // Clause 2 causes this: it is optional and has one variation, so someone has to decide whether
  // it stays.
  EXPECT_TRUE(document.NeedsAnyChoice());
  EXPECT_FALSE(document.IsComplete());

  TContractDocumentVariationSelection copy(nullptr, nullptr, nullptr);
  copy.Assign(document);
  // Leaving clause 2 out settles the only open choice, so the copy becomes complete while the
  // document it came from stays open.
  copy.GetClauseSelections().FindByClauseID("2")->SetSelectedVariation(nullptr);
  EXPECT_TRUE(copy.IsComplete());
  EXPECT_FALSE(document.IsComplete()) << "the dialog works on a copy";

  // A page break alone gives no selections, and a document without selections counts as complete.
  auto empty = Template({Entry("pb", "contractclausetypeid=\"2\"")});
  TContractDocumentVariationSelection none(nullptr, empty.get(), nullptr);
  EXPECT_TRUE(none.IsComplete());
  EXPECT_FALSE(none.NeedsAnyChoice());
}

TEST_F(VariationSelection, AClauseInsideItselfEndsTheWalkWithItsName) {
  // The id loop appears again two levels below itself, with mid in between, so comparing a clause
  // with its direct parent would not find it. The error comes from asking for the selections, not
  // from the constructor.
  auto documentTemplate = Template({Clause("loop", {Clause("mid", {Clause("loop")})})});
  TContractDocumentVariationSelection document(nullptr, documentTemplate.get(), nullptr);
  try {
    document.GetClauseSelections();
    FAIL() << "the walk did not stop";
  } catch (const EContractClauseVariationSelectionError& e) {
    EXPECT_STREQ(e.what(), "The clause \"loop\" is placed inside itself.");
  }
}

// The template editor keeps the choices between previews: saved, loaded into a fresh walk of the
// same template, saved again.
class StoredVariationSelection : public VariationSelection {
protected:
  // The base set-up runs before the tree is parsed. Clauses 1 and 2 are optional and 3 is
  // required. Clause 3 lists e before d but sorts d first, so the tests can tell list order from
  // available order.
  void SetUp() override {
    VariationSelection::SetUp();
    Tree = Template({
        Entry("1", "contractclausetypeid=\"0\" isoptional=\"1\"", {}, Variations(Variation("a", 1) + Variation("b", 2))),
        Entry("2", "contractclausetypeid=\"0\" isoptional=\"1\"", {}, Variations(Variation("c", 1))),
        Entry("3", "contractclausetypeid=\"0\"", {}, Variations(Variation("e", 2) + Variation("d", 1))),
    });
  }
  // Selections and chosen variations are raw pointers into this tree, so it has to live as long as
  // the documents walked from it.
  std::unique_ptr<TQVContractDocumentTemplate> Tree;

  static std::string Variations(const std::string& items) {
    return "<qn:contractclausevariations>" + items + "</qn:contractclausevariations>";
  }
  // Writes one "clause=choice" pair per selection, each followed by a space: the variation's id,
  // "out" for a clause left out, or "-" when nothing has been decided. An example is "1=b 2=out
  // 3=d ".
  static std::string Choices(TContractDocumentVariationSelection& document) {
    std::string text;
    TContractClauseVariationSelectionList& list = document.GetClauseSelections();
    for (int i = 0; i < list.Count(); ++i) {
      TContractClauseVariationSelection& item = list.GetItem(i);
      text += item.Clause()->GetContractClauseID().GetAsString() + "=" +
              (item.SelectedVariation() ? item.SelectedVariation()->GetContractClauseVariationID().GetAsString()
                                        : std::string(item.ExcludeClause() ? "out" : "-")) +
              " ";
    }
    return text;
  }
  // Looks the variation up through a temporary walk. The result points into Tree and not into the
  // probe, so it can still be used after the probe is gone and in another document's selection.
  // Both ids must exist in the tree.
  TQVContractClauseVariation* VariationOf(const char* clause, const char* id) {
    TContractDocumentVariationSelection probe(nullptr, Tree.get(), nullptr);
    return probe.GetClauseSelections().FindByClauseID(clause)->GetAvailableVariations().FindByID(id);
  }
};

// One clause gets a variation, one is left out and one required clause gets its first variation,
// so each kind of choice goes through saving and loading.
TEST_F(StoredVariationSelection, ChoicesSurviveASaveAndALoad) {
  TContractDocumentVariationSelection document(nullptr, Tree.get(), nullptr);
  document.GetClauseSelections().GetItem(0).SetSelectedVariation(VariationOf("1", "b"));
  document.GetClauseSelections().GetItem(1).SetSelectedVariation(nullptr);
  document.GetClauseSelections().GetItem(2).SetSelectedVariation(VariationOf("3", "d"));
  auto stored = TQVContractDocumentVariationSelection::Create();
  stored->SaveFrom(document);

  TQVContractClauseVariationSelectionList& items = stored->GetSelections().GetList();
  ASSERT_EQ(items.Count(), 3);
  EXPECT_EQ(items.GetItem(0).GetSelectedVariationID().GetAsString(), "b");
  EXPECT_FALSE(items.GetItem(0).GetExcludeClause().GetAsBoolean());
  // A clause left out is stored by its flag alone, without a variation id. The flag is what
  // separates it from a clause nobody has decided on.
  EXPECT_FALSE(items.GetItem(1).GetSelectedVariationID().HasValue());
  EXPECT_TRUE(items.GetItem(1).GetExcludeClause().GetAsBoolean());
  EXPECT_EQ(items.GetItem(2).GetContractClauseID().GetAsString(), "3");
  // Copies of the clause and of its available variations, in available order.
  EXPECT_EQ(items.GetItem(2).GetClause().GetContractClauseID().GetAsString(), "3");
  TQVContractClauseVariationList& copies = items.GetItem(2).GetVariations().GetList();
  ASSERT_EQ(copies.Count(), 2);
  EXPECT_EQ(copies.GetItem(0).GetContractClauseVariationID().GetAsString(), "d");
  EXPECT_EQ(copies.GetItem(1).GetContractClauseVariationID().GetAsString(), "e");

  // Reloaded from its own XML, as the editor keeps it.
  auto reread = TQVDataObjectFactory::CreateObjectFromXML<TQVContractDocumentVariationSelection>(stored->GetXML(), true);
  // A new walk of the same tree starts without choices, so what Choices shows below can only come
  // from the loaded XML.
  TContractDocumentVariationSelection fresh(nullptr, Tree.get(), nullptr);
  fresh.LoadFrom(*reread);
  EXPECT_EQ(Choices(fresh), "1=b 2=out 3=d ");
  EXPECT_TRUE(fresh.IsComplete());

  // Changed and saved again: the items are replaced, not added to, and the cleared choice loses
  // its selectedvariationid.
  fresh.GetClauseSelections().GetItem(0).SetSelectedVariation(nullptr);
  fresh.GetClauseSelections().GetItem(1).SetSelectedVariation(VariationOf("2", "c"));
  // The target already holds three items from the first save. Appending would give six, and clause
  // 1 would keep its old variation b beside the new exclusion.
  reread->SaveFrom(fresh);
  ASSERT_EQ(reread->GetSelections().GetList().Count(), 3);
  EXPECT_FALSE(reread->GetSelections().GetList().GetItem(0).GetSelectedVariationID().HasValue());
  TContractDocumentVariationSelection third(nullptr, Tree.get(), nullptr);
  third.LoadFrom(*reread);
  EXPECT_EQ(Choices(third), "1=out 2=c 3=d ");

  // The same choices saved twice give the same stored XML.
  auto again = TQVContractDocumentVariationSelection::Create();
  again->SaveFrom(third);
  // One side was saved from the second document, the other from a third document loaded from it.
  // Their equality shows that a load followed by a save changes nothing.
  EXPECT_TRUE(TQVDataObject::Compare(*reread, *again));
}

TEST_F(StoredVariationSelection, LoadingDropsWhatIsNoLongerThereWithoutFailing) {
  // An item is matched to its clause first and to a variation second. In the last row the
  // variation id a does exist in clause 1, but the item names clause 99, so clause 1 stays
  // undecided.
  struct TCase {
    const char* Name;
    std::string StoredItems;
    const char* Expected;
  } cases[] = {
      {"a variation no longer available",
       "<qn:contractclausevariationselection contractclauseid=\"1\" selectedvariationid=\"gone\"/>", "1=- 2=- 3=- "},
      {"ids compared through the key, variations without regard to case",
       "<qn:contractclausevariationselection contractclauseid=\"1\" selectedvariationid=\"B\"/>", "1=b 2=- 3=- "},
      {"no item for a clause clears an earlier choice", "", "1=- 2=- 3=- "},
      {"excluded without a variation",
       "<qn:contractclausevariationselection contractclauseid=\"2\" excludeclause=\"1\"/>", "1=- 2=out 3=- "},
      {"an item of a clause the template lacks",
       "<qn:contractclausevariationselection contractclauseid=\"99\" selectedvariationid=\"a\"/>", "1=- 2=- 3=- "},
  };
  for (const TCase& c : cases) {
    auto stored = TQVDataObjectFactory::CreateObjectFromXML<TQVContractDocumentVariationSelection>(
        permission_test::WithQn("<qn:contractdocumentvariationselection><qn:contractclausevariationselections>" +
                                c.StoredItems +
                                "</qn:contractclausevariationselections></qn:contractdocumentvariationselection>"),
        true);
    TContractDocumentVariationSelection document(nullptr, Tree.get(), nullptr);
    // Clause 1 starts with variation a in each row. The result "1=-" therefore means that loading
    // cleared the choice, not that there was none before.
    document.GetClauseSelections().GetItem(0).SetSelectedVariation(VariationOf("1", "a"));
    document.LoadFrom(*stored);
    EXPECT_EQ(Choices(document), c.Expected) << c.Name;
  }
}

}  // namespace
