// The edits of a clause's rules and variations behind the rule dialog, the rules and variations
// window and the variation wizard: rules over a contract's field values picking variations, the
// rule copy's flags and selected entries, deleting variations that rules name, and the wizard's
// clauses and answers.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contractdocs/UnitContractClauseRulesEditing.h"
#include "client/contracts/UnitContractSearchEvaluator.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractSearch.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitQVSchemaSearch.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "client/shell/UnitQVCustomSearch.h"
#include "tests/client/contractdocs/ClauseTreeTestSupport.h"
#include "tests/TestPaths.h"
#include "tests/client/core/DataObjectTestSupport.h"

namespace {

using namespace clause_tree_test;

// The data object classes are registered before each test, because the tests build clauses, rules,
// contracts and searches from XML through the factory. The base class is set up first and torn
// down last.
class ClauseRulesEditing : public dataobject_test::TDataObjectTest {
protected:
  void SetUp() override {
    TDataObjectTest::SetUp();
    RegisterSchemaDataObjects();
    RegisterSearchDataObjects();
    RegisterSchemaSearchDataObjects();
    RegisterContractSearchDataObjects();
    RegisterContractDataObjects();
  }
  void TearDown() override {
    // The evaluator is set through a free function and would outlast the test that installed it.
    // Clearing it keeps a later test from evaluating conditions it did not ask for.
    SetContractRuleConditionEvaluator(nullptr);
    TDataObjectTest::TearDown();
  }
};

// The id doubles as the name, and the deleted flag is written only when set, so ordinary
// variations also cover the case of a missing attribute.
std::string Variation(const std::string& id, int sortOrder, bool deleted = false) {
  return "<qn:contractclausevariation contractclausevariationid=\"" + id + "\" name=\"" + id + "\" sortorder=\"" +
         std::to_string(sortOrder) + "\"" + (deleted ? " isdeleted=\"1\"" : "") + "/>";
}

// kind: "list", "withdraw", "force", "forcewithdraw"; entries "id" or "-id" (flagged deleted).
std::string Rule(const std::string& id, int sortOrder, const std::string& kind, std::vector<std::string> entries,
                 bool deleted = false) {
  // Two flags encode the four kinds: list is multiple without exclude, withdraw is multiple with
  // exclude, force is neither, and forcewithdraw is exclude alone.
  const bool multiple = kind == "list" || kind == "withdraw";
  const bool exclude = kind == "withdraw" || kind == "forcewithdraw";
  std::string xml = "<qn:contractclauserule contractclauseruleid=\"" + id + "\" sortorder=\"" + std::to_string(sortOrder) +
                    "\" allowmultiple=\"" + (multiple ? "1" : "0") + "\" exclude=\"" + (exclude ? "1" : "0") + "\"" +
                    (deleted ? " isdeleted=\"1\"" : "") + "><qn:contractclauseruleselectedvariations>";
  for (const std::string& entry : entries) {
    // A leading minus is only this helper's notation. It is cut off the id and turned into the
    // deleted flag, so "-2" becomes entry 2 with isdeleted set.
    const bool flagged = entry[0] == '-';
    xml += "<qn:contractclauseruleselectedvariation contractclausevariationid=\"" + entry.substr(flagged ? 1 : 0) +
           "\"" + (flagged ? " isdeleted=\"1\"" : "") + "/>";
  }
  return xml + "</qn:contractclauseruleselectedvariations></qn:contractclauserule>";
}

// The variations and rules are inserted as they are, so callers must pass well-formed elements
// with the qn prefix. The namespace is added by WithQn around the whole clause.
std::unique_ptr<TQVContractClause> MakeClause(const std::string& variations, const std::string& rules,
                                              bool optional = false, const std::string& id = "7") {
  return TQVDataObjectFactory::CreateObjectFromXML<TQVContractClause>(
      permission_test::WithQn("<qn:contractclause contractclauseid=\"" + id + "\" received=\"1\" isoptional=\"" +
                              (optional ? "1" : "0") + "\"><qn:contractclausevariations>" + variations +
                              "</qn:contractclausevariations><qn:contractclauserules>" + rules +
                              "</qn:contractclauserules></qn:contractclause>"),
      true);
}

// Joins the ids in the order the list holds them, so comparing the text checks the order as well
// as the members.
std::string Ids(TContractClauseVariationList& list) {
  std::string text;
  for (int i = 0; i < list.Count(); ++i) text += (i ? "," : "") + list.GetItem(i)->GetContractClauseVariationID().GetAsString();
  return text;
}

// Every entry of the rule as "id" or "-id".
std::string Entries(TQVContractClauseRule& rule) {
  // Flagged entries are printed too, which lets a test tell an entry that was dropped from one
  // that was really removed.
  std::string text;
  TQVContractClauseRuleSelectedVariationList& list = rule.GetSelectedVariations().GetList();
  for (int i = 0; i < list.Count(); ++i)
    text += std::string(i ? "," : "") + (list.GetItem(i).GetIsDeleted().GetAsBoolean() ? "-" : "") +
            list.GetItem(i).GetContractClauseVariationID().GetAsString();
  return text;
}

// The search declares the namespace itself, because it is stored as a string value of the rule and
// does not pass through WithQn like the surrounding clause.
std::string Search(int op, const std::string& clauses) {
  return "<qn:contractsearch xmlns:qn=\"quarnel-node-2.2\"><qn:searchclausegroup operator=\"" + std::to_string(op) + "\"><qn:searchclauses>" + clauses +
         "</qn:searchclauses></qn:searchclausegroup></qn:contractsearch>";
}

// The value is encoded since it lands inside an attribute, where a quote or an ampersand would
// break the XML. Field and operator are numbers and need no encoding.
std::string Condition(int field, int op, const std::string& value) {
  return "<qn:contractsearchclause contractsearchfield=\"" + std::to_string(field) + "\" operator=\"" + std::to_string(op) +
         "\" value=\"" + XMLEncode(value) + "\"/>";
}

// The stand-in's sample file of that name, as the service answers it.
std::string SampleAnswer(const std::string& name) {
  // The file is read in binary mode so that its bytes and line ends arrive unchanged. A file that
  // cannot be opened gives empty text here, so the failure shows up only where the caller parses
  // it.
  std::ifstream in(SourceDir() + "/tools/localservice/data/answers/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(ClauseRulesEditing, TheSampleRuleForLargeAgreementsComparesTheAnnualValueAsANumber) {
  // Rule conditions are checked through this hook, so it has to be in place before a selection is
  // built. TearDown removes it again.
  SetContractRuleConditionEvaluator(ContractMeetsCriteria);
  const TXMLNode library = LoadXML(SampleAnswer("contractclauselibrary.xml"));
  // Stays empty if the library has no clause 7001. The assertion after the loop then stops the
  // test before the node is used.
  TXMLNode confidentiality;
  for (TXMLNode child = library.FirstChild(); child; child = child.NextSibling())
    if (child.NodeName() == "qn:contractclause" && child.GetAttribute("contractclauseid") == "7001") confidentiality = child;
  ASSERT_TRUE(confidentiality);
  auto clause = TQVDataObjectFactory::CreateObjectFromXML<TQVContractClause>(confidentiality.Xml(), true);
  clause->GetRules().ExpandSearchData();
  // The condition concerns a schema field, so the selection gets the field definitions here, while
  // the tests on plain contract attributes pass null.
  auto definitions = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(
      LoadXML(SampleAnswer("schemafielddefinitions.xml")).Xml(), true);
  // Standard (7101) always; "Large agreements" forces "Mutual, five years" (7102) from 100 000 on.
  // As text, "99999.5" would sort after "100000", and so would any contract name.
  const struct {
    // The limit itself counts: 100000 forces 7102, and 1E5 is the same number in another notation.
    // 99999.5 lies below it, so the rule is not met and both variations stay available.
    const char* AnnualValue;
    const char* Expected;
  } cases[] = {{"250000", "7102"}, {"100000", "7102"}, {"99999.5", "7101,7102"}, {"1E5", "7102"}, {nullptr, "7101,7102"}};
  for (const auto& c : cases) {
    // For the null case the text stays empty and the contract has no schema instance at all. A
    // missing value must leave the rule unmet rather than count as zero or raise an error.
    std::string values;
    if (c.AnnualValue)
      values = std::string("<qn:schemainstance><qn:schemainstancevalue schemafielddefinitionid=\"107\" schemafieldtypeid=\"6\" "
                           "decimalvalue=\"") + c.AnnualValue + "\"/></qn:schemainstance>";
    auto contract = TQVDataObjectFactory::CreateObjectFromXML<TQVContract>(
        permission_test::WithQn("<qn:contract contractid=\"9\" name=\"Zebra Freight - reefer lanes\">" + values + "</qn:contract>"), true);
    // The selection receives plain pointers. The contract is declared before it in the loop body
    // and the clause and definitions outside, so all of them outlive it.
    TContractClauseVariationSelection selection(contract.get(), clause.get(), definitions.get());
    EXPECT_EQ(Ids(selection.GetAvailableVariations()), c.Expected) << (c.AnnualValue ? c.AnnualValue : "no value");
  }
}

TEST_F(ClauseRulesEditing, RulesOverTheContractsFieldsPickTheVariations) {
  SetContractRuleConditionEvaluator(ContractMeetsCriteria);
  // Standard (1), Extended (2), Short (3). Large agreements (name mentions "frame") force Extended;
  // type 7101 withdraws Short; approved contracts (state 4) may also take Short.
  auto clause = MakeClause(Variation("1", 1) + Variation("2", 2) + Variation("3", 3),
                           Rule("11", 1, "force", {"2"}) + Rule("12", 2, "withdraw", {"3"}) + Rule("13", 3, "list", {"1", "3"}));
  // The three rules are addressed by position, which here equals their sort order: 0 is force, 1
  // is withdraw and 2 is list.
  TQVContractClauseRuleList& rules = clause->GetRules().GetList();
  // The lower-case "frame" has to be found in "Frame agreement", so operator 6 looks for a part of
  // the name and ignores case. Operator 0 in the next two conditions compares the type and the
  // state for equality.
  rules.GetItem(0).GetSearchData().SetAsString(Search(0, Condition(0, 6, "frame")));
  rules.GetItem(1).GetSearchData().SetAsString(Search(0, Condition(2, 0, "7101")));
  rules.GetItem(2).GetSearchData().SetAsString(Search(0, Condition(12, 0, "4")));
  // The rules are applied in sort order. In the second case all three are met, but force comes
  // first and leaves 2 alone. In the third, 3 is withdrawn first and the later list of 1 and 3
  // cannot bring it back, so 1 remains. In the fourth, the list by itself narrows the choice to 1
  // and 3.
  struct TCase {
    const char* Name;
    const char* Contract;
    const char* Expected;
  } cases[] = {
      {"no rule met: every variation", "name=\"Tooling\" contracttypeid=\"7102\" contractstateid=\"1\"", "1,2,3"},
      {"the force rule ends the rules", "name=\"Frame agreement\" contracttypeid=\"7101\" contractstateid=\"4\"", "2"},
      {"withdrawn, then the list brings Standard only", "name=\"Tooling\" contracttypeid=\"7101\" contractstateid=\"4\"", "1"},
      {"the list alone", "name=\"Tooling\" contracttypeid=\"7102\" contractstateid=\"4\"", "1,3"},
      {"withdrawn without the list", "name=\"Tooling\" contracttypeid=\"7101\" contractstateid=\"2\"", "1,2"},
  };
  for (const TCase& c : cases) {
    auto contract = TQVDataObjectFactory::CreateObjectFromXML<TQVContract>(
        permission_test::WithQn(std::string("<qn:contract contractid=\"9\" ") + c.Contract + "/>"), true);
    TContractClauseVariationSelection selection(contract.get(), clause.get(), nullptr);
    EXPECT_EQ(Ids(selection.GetAvailableVariations()), c.Expected) << c.Name;
    // The ids have one digit, so an expected text longer than one character means at least two
    // variations. The clause is not optional, so a single variation leaves nothing to choose.
    EXPECT_EQ(selection.NeedsChoice(), std::string(c.Expected).size() > 1) << c.Name;
  }
}

TEST_F(ClauseRulesEditing, TheRuleCopyCarriesBothFlagsAndItsClause) {
  auto clause = MakeClause(Variation("1", 1), "");
  // Null in place of a rule asks for a new one, which starts as a force rule.
  auto fresh = CopyRuleForEditing(nullptr, *clause);
  EXPECT_EQ(RuleKindOf(*fresh), TClauseRuleKind::Force);
  // The rule is written out and read back to show that both flags are present as "0". An absent
  // attribute would not pass the comparison, even if it meant the same on reading.
  const TXMLNode written = LoadXML(fresh->GetXML());
  EXPECT_EQ(written.GetAttribute("allowmultiple"), "0");
  EXPECT_EQ(written.GetAttribute("exclude"), "0");
  EXPECT_EQ(written.GetAttribute("contractclauseid"), "7");

  auto stored = MakeClause(Variation("1", 1), Rule("11", 1, "withdraw", {"1"}));
  TQVContractClauseRule& original = stored->GetRules().GetList().GetItem(0);
  // With a rule given, its flags are taken over: multiple together with exclude is reported as the
  // kind NotAvailable.
  auto copy = CopyRuleForEditing(&original, *stored);
  EXPECT_EQ(RuleKindOf(*copy), TClauseRuleKind::NotAvailable);
  // The click drops entry 1 in the copy. The original still shows "1" and not "-1", so the two do
  // not share their entry list and a cancelled dialog can leave the rule alone.
  ToggleRuleVariation(*copy, "1");
  EXPECT_EQ(Entries(original), "1") << "the caller's rule stays as it was";
}

TEST_F(ClauseRulesEditing, CheckImagesToggleEntriesAndTheForcedChoiceFlagsTheRest) {
  auto clause = MakeClause(Variation("1", 1) + Variation("2", 2) + Variation("3", 3, true) + Variation("4", 0), "");
  // The result is 4, 1, 2: variation 4 has sort order 0, and 3 is deleted. The indexes used
  // further down refer to this order, not to the ids.
  const std::vector<TQVContractClauseVariation*> listed = ListedVariations(*clause);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0]->GetContractClauseVariationID().GetAsString(), "4") << "by sort order, deleted ones left out";

  // A click switches the deleted flag of an existing entry and adds an entry only where there is
  // none. In the third case the first click turns "1" into "-1" and the second turns it back,
  // without a duplicate.
  struct TCase {
    const char* Name;
    std::vector<std::string> Entries;
    std::vector<std::string> Clicks;
    const char* Expected;
  } toggles[] = {
      {"a new entry", {}, {"2"}, "2"},
      {"a dropped entry comes back instead of a second one", {"-1"}, {"1"}, "1"},
      {"clicked twice: flagged, not removed", {"1"}, {"1", "1"}, "1"},
      {"an entry dropped again", {"1", "2"}, {"2"}, "1,-2"},
  };
  for (const TCase& c : toggles) {
    auto rule = CopyRuleForEditing(nullptr, *clause);
    // Loads the case's entries into the new rule, replacing what the copy started with, so each
    // case begins from its own state.
    rule->SetXML(permission_test::WithQn(Rule("11", 1, "list", c.Entries)));
    for (const std::string& click : c.Clicks) ToggleRuleVariation(*rule, click);
    EXPECT_EQ(Entries(*rule), c.Expected) << c.Name;
  }

  // A list rule switched to force keeps its entries until OK, which keeps only the chosen one.
  auto rule = CopyRuleForEditing(nullptr, *clause);
  rule->SetXML(permission_test::WithQn(Rule("11", 1, "list", {"1", "4"})));
  // Clearing this flag alone turns the list rule into a force rule. Its two entries stay, although
  // a force rule can use only one.
  rule->GetAllowMultiple().SetAsBoolean(false);
  // The order of the listed variations decides, not that of the entries: the rule names 1 before
  // 4, but 4 is listed first.
  EXPECT_EQ(ForcedVariation(*rule, listed), listed[0]) << "the first listed entry is the one shown";
  // The choice is variation 2, which the rule did not name yet. It is appended as a new entry, and
  // 1 and 4 are flagged instead of removed.
  ApplyForcedVariation(*rule, listed, listed[2]);
  EXPECT_EQ(Entries(*rule), "-1,-4,2");
  // Choosing nothing flags the last live entry as well. Three entries remain in the list, but none
  // of them counts, which is why the validation below throws.
  ApplyForcedVariation(*rule, listed, nullptr);
  EXPECT_EQ(Entries(*rule), "-1,-4,-2");
  EXPECT_THROW(rule->Validate(), EQVContractDocumentError) << "a force rule needs its variation";
}

TEST_F(ClauseRulesEditing, DeletingAVariationFollowsTheRulesThatNameIt) {
  struct TCase {
    const char* Name;
    std::string Rules;
    const char* Variation;
    // Only a live entry in a live force rule holds a variation. Once the rule or the entry is
    // flagged deleted, or the rule is a list, the deletion goes through and the rule's entry is
    // flagged along with the variation.
    bool Refused;
    const char* Variations;  // what the clause keeps: "id" or "-id"
    const char* RuleEntries;
  } cases[] = {
      {"forced by a live rule", Rule("11", 1, "force", {"2"}), "2", true, "1,2", "2"},
      {"forced by a deleted rule: both flagged", Rule("11", 1, "force", {"2"}, true), "2", false, "1,-2", "-2"},
      {"a dropped force entry does not hold it", Rule("11", 1, "force", {"-2", "1"}), "2", false, "1,-2", "-2,1"},
      {"named by a list rule", Rule("11", 1, "list", {"1", "2"}), "2", false, "1,-2", "1,-2"},
      {"a new variation leaves no trace", Rule("11", 1, "list", {"N", "1"}), "N", false, "1,2", "1"},
  };
  for (const TCase& c : cases) {
    // Every case has the same three variations. N plays the one just added: deleting it removes
    // both it and its rule entry, while 2 stays behind with its flag set.
    auto clause = MakeClause(Variation("1", 1) + Variation("2", 2) + Variation("N", 3), c.Rules);
    TQVContractClauseVariation* variation =
        clause->GetVariations().GetList().FindByKeyAs<TQVContractClauseVariation>(c.Variation);
    ASSERT_NE(variation, nullptr) << c.Name;
    if (c.Refused) {
      // The comparisons after this also run for a refused deletion, so they prove that the
      // exception came before anything in the clause or the rule was changed.
      EXPECT_THROW(DeleteClauseVariation(*clause, *variation), EContractClauseRulesEditingError) << c.Name;
    } else {
      DeleteClauseVariation(*clause, *variation);
    }
    std::string kept;
    TQVContractClauseVariationList& list = clause->GetVariations().GetList();
    for (int i = 0; i < list.Count(); ++i) {
      const std::string id = list.GetItem(i).GetContractClauseVariationID().GetAsString();
      // N is left out of the text unless the case is about it, which keeps the other expectations
      // short. In its own case it is not skipped, so a variation merely flagged would show up as
      // "-N".
      if (id == "N" && std::string(c.Variation) != "N") continue;
      kept += std::string(kept.empty() ? "" : ",") + (list.GetItem(i).GetIsDeleted().GetAsBoolean() ? "-" : "") + id;
    }
    EXPECT_EQ(kept, c.Variations) << c.Name;
    EXPECT_EQ(Entries(clause->GetRules().GetList().GetItem(0)), c.RuleEntries) << c.Name;
  }
}

TEST_F(ClauseRulesEditing, TheWizardListsClausesWithAChoiceAndTakesThePagesAnswer) {
  // a: two variations; b: one; c: one, optional; d: two, but a force rule decides.
  const auto entry = [](const std::string& id, const std::string& variations, const std::string& rules, bool optional) {
    // Each clause is wrapped in a subclause entry of its own, which refers to it by the same id
    // and has "s" in front for its own key.
    return TNode{"<qn:contractsubclause contractsubclauseid=\"s" + id + "\" subclauseid=\"" + id +
                 "\"><qn:contractclause contractclauseid=\"" + id + "\" contractclausetypeid=\"0\" received=\"1\" name=\"" +
                 id + "\" isoptional=\"" + (optional ? "1" : "0") + "\"><qn:contractclausevariations>" + variations +
                 "</qn:contractclausevariations><qn:contractclauserules>" + rules +
                 "</qn:contractclauserules><qn:contractsubclauses/></qn:contractclause></qn:contractsubclause>"};
  };
  auto documentTemplate = Template({entry("10", Variation("101", 1) + Variation("102", 2), "", false),
                                    entry("20", Variation("201", 1), "", false),
                                    entry("30", Variation("301", 1), "", true),
                                    entry("40", Variation("401", 1) + Variation("402", 2), Rule("41", 1, "force", {"402"}), false)});
  // There is no contract here. The force rule of clause 40 has no condition and still applies, so
  // that clause has nothing left to ask.
  TContractDocumentVariationSelection selection(nullptr, documentTemplate.get(), nullptr);
  std::vector<TContractClauseVariationSelection*> needing = ClausesNeedingChoice(selection);
  // The size is asserted, not just expected, because the lines below index into the list. Clause
  // 20 is missing since its only variation is also required, whereas 30 can still be left out.
  ASSERT_EQ(needing.size(), 2u);
  EXPECT_EQ(needing[0]->Clause()->GetContractClauseID().GetAsString(), "10");
  EXPECT_EQ(needing[1]->Clause()->GetContractClauseID().GetAsString(), "30");
  // An open choice shows image 2, or 1 when the second argument is true. After an answer the image
  // is 3, as checked at the end.
  EXPECT_EQ(ClauseSelectionStateImage(*needing[0], false), 2);
  EXPECT_EQ(ClauseSelectionStateImage(*needing[0], true), 1);

  // The cases build on each other, since the selections keep their state. The two refused answers
  // must leave the earlier choice of 102 standing, and the optional clause is first left out and
  // then taken in again.
  struct TCase {
    const char* Name;
    int Clause;
    const char* Answer;
    const char* Error;      // empty: accepted
    const char* Selected;   // the choice afterwards; "-" left out, "" none
  } cases[] = {
      {"nothing chosen changes nothing", 0, "", "", ""},
      {"a variation of the clause", 0, "102", "", "102"},
      {"leaving a required clause out is refused", 0, "-1", "A variation is required for this clause.  Please specify a variation.", "102"},
      {"an id the clause lacks counts as leaving it out", 0, "999", "A variation is required for this clause.  Please specify a variation.", "102"},
      {"an optional clause left out", 1, "-1", "", "-"},
      {"and taken in again", 1, "301", "", "301"},
  };
  for (const TCase& c : cases) {
    TContractClauseVariationSelection& clause = *needing[c.Clause];
    std::string error;
    // A refusal arrives as an exception, and its message is compared word for word. An accepted
    // answer leaves the text empty.
    try {
      ApplyVariationAnswer(clause, c.Answer);
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.Error) << c.Name;
    // Exclusion is tested first, because a clause that is left out and one not answered yet could
    // both lack a selected variation.
    const std::string selected = clause.ExcludeClause()        ? "-"
                                 : clause.SelectedVariation() ? clause.SelectedVariation()->GetContractClauseVariationID().GetAsString()
                                                              : "";
    EXPECT_EQ(selected, c.Selected) << c.Name;
  }
  EXPECT_EQ(ClauseSelectionStateImage(*needing[1], false), 3);
  // Clause 10 now has 102 and clause 30 has 301. The other two never needed an answer, so nothing
  // is open any more.
  EXPECT_TRUE(selection.IsComplete());
}

// The clauses are stored in a different order from the one expected, and the deleted one would
// sort to the front, so both the sorting and the filter show in the result.
TEST_F(ClauseRulesEditing, TheLibraryListsClausesNotDeletedByNameInAnyCase) {
  auto library = TQVDataObjectFactory::CreateObjectFromXML<TQVContractClauseLibrary>(
      permission_test::WithQn("<qn:contractclauselibrary>"
                              "<qn:contractclause contractclauseid=\"1\" name=\"payment terms\"/>"
                              "<qn:contractclause contractclauseid=\"2\" name=\"Confidentiality\"/>"
                              "<qn:contractclause contractclauseid=\"3\" name=\"Audit\" isdeleted=\"1\"/>"
                              "<qn:contractclause contractclauseid=\"4\" name=\"Liability\"/>"
                              "</qn:contractclauselibrary>"),
      true);
  std::string names;
  for (TQVContractClause* clause : ListedLibraryClauses(*library)) names += clause->GetName().GetAsString() + ";";
  EXPECT_EQ(names, "Confidentiality;Liability;payment terms;");
}

}  // namespace
