// The saved rules and the search-field catalogue against the stand-in over HTTP: the catalogue
// made by the installed style sheet, the saved rules of a rule type with their groups, renames,
// deletions and name conflicts, new groups and rules saved and shown by the next request.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/schemas/UnitCompanySearchRules.h"
#include "client/schemas/UnitCompanySearchService.h"
#include "client/schemas/UnitCompanySearches.h"
#include "client/schemas/UnitSchemaUtilities.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/schemas/CompanySearchTestSupport.h"
#include "tests/client/schemas/SchemaTestSupport.h"
#include "tools/localservice/LocalStore.h"

namespace {

using schema_test::MessageOf;

std::vector<std::string> Names(const std::vector<TXMLNode>& rules) {
  std::vector<std::string> names;
  for (const TXMLNode& rule : rules) names.push_back(rule.GetAttribute("name"));
  return names;
}

class CompanySearchesService : public ::testing::Test {
protected:
  // The editor's rule with one text row.
  static TXMLNode EditorRule(const std::string& attributes) {
    // The rule type is fixed and the caller adds the rest. A rule id and name among the attributes
    // make this a loaded rule, which decides later whether saving overwrites or adds. The single
    // clause on field 201 serves as a mark to recognise in the saved result.
    return permission_test::QnElement("<qn:suppliersearch ruletypeid=\"0\" " + attributes +
                                      "><qn:search searchtype=\"all\"><qn:searchclauses><qn:searchclause class=\"1\" "
                                      "fieldid=\"201\" type=\"shorttext\" operator=\"=\" value=\"9\"/>"
                                      "</qn:searchclauses></qn:search></qn:suppliersearch>");
  }
  // The fixture is built anew for each test, so the request counts below start from nothing.
  company_search_test::TCompanySearchWorld World;
};

TEST_F(CompanySearchesService, TheCatalogueComesFromTheProfileDefinitionsAndSchemas) {
  const TXMLNode user = CompanySearchUser();
  EXPECT_EQ(user.GetAttribute("subdomain"), "sample");
  // The repeated call only proves that the user is kept. The world resets that user when it
  // starts, so the count does not depend on tests run before.
  CompanySearchUser();
  EXPECT_EQ(World.RequestsOf("user").size(), 1u) << "the user is asked once";

  const TXMLNode info = CompanySearchSubdomainInfo({}, user.GetAttribute("subdomain"));
  ASSERT_TRUE(info);
  // The name equals the subdomain of the user above, so this asks for the same information again.
  CompanySearchSubdomainInfo({}, "sample");
  const std::vector<std::string> infoRequests = World.RequestsOf("companysubdomaininfo");
  ASSERT_EQ(infoRequests.size(), 1u) << "then it comes from the cache";
  EXPECT_NE(infoRequests[0].find("subdomain=\"sample\" schematypeid=\"1\""), std::string::npos);

  const TSearchCatalogue catalogue(CompanySearchCatalogue(info));
  ASSERT_FALSE(catalogue.IsEmpty());
  EXPECT_NE(World.RequestsOf("schemafielddefinitions").at(0).find("schematypeid=\"1\""), std::string::npos);
  EXPECT_EQ(catalogue.FindField("-4").GetAttribute("type"), "shorttext");
  EXPECT_EQ(catalogue.FindField("-11").GetAttribute("type"), "document");
  EXPECT_EQ(catalogue.FindField("-12").GetAttribute("type"), "profile");
  EXPECT_EQ(catalogue.FindField("202").GetAttribute("type"), "option");
  EXPECT_EQ(catalogue.FindField("202").SelectNodes("qn:searchfieldoption").Length(), 3);
  EXPECT_EQ(catalogue.FindField("0202").GetAttribute("name"), "Company size") << "ids compare as integers";
  EXPECT_FALSE(catalogue.FindField("202 or 1=1")) << "an id is never spliced into a selection";
  EXPECT_EQ(catalogue.FindField("205").GetAttribute("type"), "document");
  EXPECT_EQ(catalogue.FindSchema("22").GetAttribute("name"), "Safety");

  TSearchClassList classes;
  classes.Build(catalogue, true, true);
  ASSERT_NE(classes.Find(scProfile), nullptr);
  EXPECT_EQ(classes.Find(scProfile)->Entries.size(), 4u);
}

TEST_F(CompanySearchesService, TheRulesDialogListsGroupsAndRefusesNamesInUse) {
  const TXMLNode rules = CompanySearchSavedRules("0");
  ASSERT_TRUE(rules);
  EXPECT_NE(World.RequestsOf("searchrules").at(0).find("schematypeid=\"1\" ruletypeid=\"0\""), std::string::npos);
  // The model works on the document it is given, not on a copy, which is why its changes can be
  // checked through rules below.
  TCompanySearchesModel model(rules, 1, EditorRule(""));
  EXPECT_EQ(model.UsageWord(true), "Visibility Rule");
  std::vector<std::string> groups;
  for (const TRuleGroupEntry& entry : model.SearchGroupEntries()) groups.push_back(entry.Name + "=" + entry.Id);
  // Two fixed entries with negative ids lead the list, then the groups follow by name: Banking has
  // id 2 and still comes before Compliance with id 1.
  EXPECT_EQ(groups, (std::vector<std::string>{"<All Groups>=-2", "<No Group Assigned>=-3", "Banking=2", "Compliance=1"}));
  // "All groups" leaves out deleted rules: "Old rule" is in the document, as the refused rename
  // below shows, but is not listed.
  EXPECT_EQ(Names(model.RulesOfGroup(AnyGroupId)),
            (std::vector<std::string>{"Large diverse suppliers", "Insured until next year", "Has a D-U-N-S number"}));
  EXPECT_EQ(Names(model.RulesOfGroup(NoGroupId)), std::vector<std::string>{"Has a D-U-N-S number"});
  EXPECT_EQ(Names(model.RulesOfGroup(1)), std::vector<std::string>{"Large diverse suppliers"});

  const TXMLNode first = model.RulesOfGroup(1).front();
  // The name is trimmed before it is compared, so a trailing blank does not get round the
  // conflict.
  EXPECT_EQ(MessageOf([&] { model.Rename(first, "Insured until next year "); }), "Name is already being used");
  EXPECT_EQ(MessageOf([&] { model.Rename(first, "Old rule"); }), "Name is already being used by a deleted search rule");
  EXPECT_FALSE(rules.HasAttribute("modified")) << "a refused rename changes nothing";
  // A rule is no conflict to itself, so keeping its own name must not throw.
  model.Rename(first, "Large diverse suppliers");
  model.Rename(first, " Big diverse suppliers ");
  EXPECT_EQ(first.GetAttribute("name"), "Big diverse suppliers");
  EXPECT_EQ(first.GetAttribute("modified"), "true");
  EXPECT_EQ(rules.GetAttribute("modified"), "true");
  model.Delete(model.RulesOfGroup(2).front());
  EXPECT_EQ(Names(model.RulesOfGroup(AnyGroupId)).size(), 2u);

  // Group names, and rule names on saving.
  EXPECT_EQ(model.AddGroup("Tier").Id, "-101");
  // New groups get temporary ids counting down from -101, which cannot meet the positive ids of
  // stored groups.
  EXPECT_EQ(model.AddGroup("Tier two").Id, "-102");
  // A blank name is no error; the entry comes back without an id, and the caller has to check for
  // that.
  EXPECT_EQ(model.AddGroup("  ").Id, "");
  EXPECT_EQ(MessageOf([&] { model.AddGroup("Banking"); }), "Name is already in use.");
  EXPECT_EQ(MessageOf([&] { model.SaveEditorRule("Old rule", "1"); }),
            "Name is already being used by a deleted search rule");
  EXPECT_EQ(MessageOf([&] { model.SaveEditorRule("Has a D-U-N-S number", "1"); }), "Name is already being used");
  // The rename and the deletion have marked the document as modified, yet Modified stays false
  // after them and the refused saves. The two answer different questions.
  EXPECT_FALSE(model.Modified());
  // Nothing went to the service yet: renames and deletions wait for a save.
  EXPECT_TRUE(World.RequestsOf("update").empty());
}

TEST_F(CompanySearchesService, SavingSendsTheWholeDocumentAndTheNextRequestShowsIt) {
  TXMLNode rules = CompanySearchSavedRules("0");
  {
    TCompanySearchesModel model(rules, 1, EditorRule(""));
    model.Rename(model.RulesOfGroup(NoGroupId).front(), "Has a DUNS number");
    const TRuleGroupEntry tier = model.AddGroup("Tier");
    // The name holds both kinds of quote, so neither can simply enclose it in a selection, and the
    // XML must escape it properly. The group is passed by its temporary id.
    model.SaveEditorRule("Tier \"one\" O'Brien", tier.Id);
    // The name is passed because the new rule has no stored id yet by which it could be found
    // again.
    model.Finish("Tier \"one\" O'Brien");
    const TXMLNode saved = model.SelectedRule();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(IsIntegerText(saved.GetAttribute("ruleid")));
    const std::string groupId = saved.GetAttribute("rulegroupid");
    // The temporary id is an integer text too, so it must be ruled out separately to show that the
    // group got a real id.
    EXPECT_TRUE(IsIntegerText(groupId) && groupId != "-101") << groupId;
    EXPECT_EQ(saved.GetAttribute("ownerid"), "7") << "a subdomain rule belongs to the subdomain";
    EXPECT_EQ(saved.SelectNodes("qn:search/qn:searchclauses/qn:searchclause").Length(), 1);
    EXPECT_FALSE(model.Rules().HasAttribute("modified"));
    // After saving, the model holds a different document from the one it was given, so the
    // variable has to be set again.
    rules = model.Rules();
  }
  // The rename, the new group and the new rule went out together in one request.
  ASSERT_EQ(World.RequestsOf("update").size(), 1u);

  // A fresh request sees the saved rule, its group and the pending rename.
  GNamedXMLCache->Clear();
  // The cache was emptied just before; otherwise this could return the kept document and prove
  // nothing about the service.
  const TXMLNode again = CompanySearchSavedRules("0");
  TCompanySearchesModel reread(again, 1, EditorRule(""));
  EXPECT_EQ(Names(reread.RulesOfGroup(AnyGroupId)),
            (std::vector<std::string>{"Large diverse suppliers", "Insured until next year", "Has a DUNS number",
                                      "Tier \"one\" O'Brien"}));
  // Groups holds just the real groups, without the two fixed entries: Compliance, Banking and the
  // new one at the end.
  ASSERT_EQ(reread.Groups().size(), 3u);
  EXPECT_EQ(reread.Groups()[2].Name, "Tier");

  // Saving a loaded rule under its own name overwrites it; under another name adds one.
  const TXMLNode loaded = reread.RulesOfGroup(1).front();
  TCompanySearchesModel same(again, 1, EditorRule("ruleid=\"" + loaded.GetAttribute("ruleid") + "\" name=\"" +
                                                  loaded.GetAttribute("name") + "\""));
  same.SaveEditorRule("Large diverse suppliers", "2");
  same.Finish("Large diverse suppliers");
  EXPECT_EQ(same.SelectedRule().GetAttribute("ruleid"), loaded.GetAttribute("ruleid"));
  // The id stays while the group moves from 1 to 2, so the stored rule was replaced, not added.
  // The clause on 201 shows that its search was replaced as well.
  EXPECT_EQ(same.SelectedRule().GetAttribute("rulegroupid"), "2");
  EXPECT_EQ(same.SelectedRule().SelectSingleNode("qn:search/qn:searchclauses/qn:searchclause").GetAttribute("fieldid"),
            "201");
  // This model starts from the document left by the save before. The editor rule still carries the
  // loaded id, so only the different name makes it a new rule.
  TCompanySearchesModel other(same.Rules(), 1,
                              EditorRule("ruleid=\"" + loaded.GetAttribute("ruleid") + "\" name=\"Large diverse suppliers\""));
  other.SaveEditorRule("Large and diverse", "2");
  other.Finish("Large and diverse");
  EXPECT_NE(other.SelectedRule().GetAttribute("ruleid"), loaded.GetAttribute("ruleid"));
  // Four rules were listed before, and the one saved under the other name makes five.
  EXPECT_EQ(other.RulesOfGroup(AnyGroupId).size(), 5u);
}

}  // namespace

namespace {

TEST(CompanySearchesSave, AnOKRepeatedAfterAFailedSendSavesTheSameNewRule) {
  // No session is needed, since Finish is not called: the document stays as a failed send would
  // leave it.
  const TXMLNode rules = permission_test::QnElement(
      "<qn:searchrules schematypeid=\"1\" ruletypeid=\"0\"><qn:schemarulegroups/>"
      "<qn:searchrule ruleid=\"5\" name=\"Old\" isdeleted=\"0\" rulegroupid=\"1\"/></qn:searchrules>");
  const TXMLNode editor = permission_test::QnElement(
      "<qn:suppliersearch ruletypeid=\"0\" ruleid=\"5\" name=\"Old\"><qn:search/></qn:suppliersearch>");
  TCompanySearchesModel model(rules, 0, editor);
  model.SaveEditorRule("New", "1");
  // The editor rule still has id 5 and the name "Old", so the second save meets its own unsent
  // "New". It has to reuse that rule, neither refusing the name as taken nor adding a second one.
  model.SaveEditorRule("New", "1");
  EXPECT_EQ(rules.SelectNodes("qn:searchrule[@name='New']").Length(), 1);
  EXPECT_EQ(rules.SelectNodes("qn:searchrule").Length(), 2) << "the old rule stays";
  // With the loaded name the save goes back to rule 5. "New" stays in the document, so the count
  // is still 2.
  model.SaveEditorRule("Old", "1");
  EXPECT_EQ(rules.SelectNodes("qn:searchrule").Length(), 2) << "its own name overwrites the rule of its id";
}

}  // namespace
