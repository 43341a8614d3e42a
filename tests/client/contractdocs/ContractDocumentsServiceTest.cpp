// The clause library, templates and text styles against the stand-in over HTTP: what the sample
// subdomain answers, saving new items and reading them back, and the recursion check.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/contractdocs/UnitQVContractDocumentCreation.h"
#include "client/contractdocs/UnitQVTextStyle.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "tests/client/core/CoreTestSupport.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace {

using permission_test::TSignedInWorld;

// Tells ids assigned by a save from the placeholders new objects carry. The empty test is needed
// because find_first_not_of also returns npos for an empty string, which would otherwise pass:
// "7001" is accepted, "" and "-1" are not.
bool IsIntegerId(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Tests here save into the store and then compare absolute counts (four clauses, four styles), so
// each must start from the sample data again. gtest builds a new fixture, and with it a new World,
// for every test.
class ContractDocumentsService : public ::testing::Test {
protected:
  // World is a member, so it is already constructed when these registrations run; both come before
  // the test body makes its first request.
  ContractDocumentsService() {
    RegisterContractDocumentDataObjects();
    RegisterTextStyleDataObjects();
  }

  // Builds an object from XML that names the element and, where needed, the id, then lets the
  // service's answer fill that same object. Reloading through a fresh object matters: nothing left
  // over in the saved object can satisfy the checks after a save.
  template <class T>
  std::unique_ptr<T> Requested(const std::string& xml) {
    auto object = TQVDataObjectFactory::CreateObjectFromXML<T>(permission_test::WithQn(xml), true);
    RequestDataObject(*GQuarnelServer, *object);
    return object;
  }

  TSignedInWorld World;
};

TEST_F(ContractDocumentsService, TheLibraryListsClausesThatComeCompleteById) {
  auto library = Requested<TQVContractClauseLibrary>("<qn:contractclauselibrary/>");
  TQVContractClauseList& clauses = library->GetList();
  ASSERT_EQ(clauses.Count(), 4);
  EXPECT_EQ(clauses.GetItem(0).GetName().GetAsString(), "Confidentiality");
  // The received flag separates an entry that was merely listed from a clause that has no
  // variations; without it, both would show a count of zero.
  EXPECT_FALSE(clauses.GetItem(0).GetReceived().GetAsBoolean());
  EXPECT_EQ(clauses.GetItem(0).GetVariations().GetList().Count(), 0) << "listed without contents";

  auto clause = Requested<TQVContractClause>("<qn:contractclause contractclauseid=\"7001\"/>");
  EXPECT_TRUE(clause->GetReceived().GetAsBoolean());
  ASSERT_EQ(clause->GetVariations().GetList().Count(), 2);
  EXPECT_NE(clause->GetDefaultClauseText().GetAsString().find("two years after the end"), std::string::npos);
  TQVContractClauseRules& rules = clause->GetRules();
  ASSERT_EQ(rules.GetList().Count(), 2);
  EXPECT_TRUE(rules.GetList().GetItem(0).Validate());
  // Has to run before GetXML, because the check below looks for the rule's condition as nested
  // elements under the contract search.
  rules.ExpandSearchData();
  const TXMLNode rule = permission_test::QnElement(rules.GetList().GetItem(0).GetXML());
  // "Large agreements" compares the numeric annual value with a number, not a text with a text.
  const TXMLNode condition = rule.SelectSingleNode("qn:contractsearch/qn:searchclausegroup/qn:searchclauses/*");
  // The path ends in a wildcard, so the element name is itself under test and not presupposed by
  // the lookup.
  EXPECT_EQ(condition.NodeName(), "qn:schemasearchclause");
  EXPECT_EQ(condition.GetAttribute("schemafielddefinitionid"), "107");
  EXPECT_EQ(condition.GetAttribute("schemafieldtypeid"), "6");
  EXPECT_EQ(condition.GetAttribute("operator"), "5");
  EXPECT_EQ(condition.GetAttribute("value"), "100000");

  auto nested = Requested<TQVContractClause>("<qn:contractclause contractclauseid=\"7002\"/>");
  ASSERT_EQ(nested->GetSubClauses().GetList().Count(), 1);
  EXPECT_EQ(nested->GetSubClauses().GetList().GetItem(0).GetClause().GetName().GetAsString(), "Late payment interest");
}

TEST_F(ContractDocumentsService, ANewClauseWithVariationsAndRulesIsSavedAndReloaded) {
  auto clause = TQVContractClause::Create();
  clause->GetContractClauseTypeID().SetValue(cctClause);
  clause->GetName().SetAsString("Warranty");
  clause->GetIsPublic().SetAsBoolean(true);
  TQVContractClauseVariation& standard = clause->GetVariations().AddVariation();
  standard.GetName().SetAsString("Twelve months");
  standard.GetClauseText().SetAsString("<p class=\"Body\">The supplier warrants the goods for twelve months.</p>");
  // Added and flagged before the first save, so this variation never had a stored form. The reload
  // must count one variation, not two.
  TQVContractClauseVariation& dropped = clause->GetVariations().AddVariation();
  dropped.GetName().SetAsString("Draft");
  dropped.GetIsDeleted().SetAsBoolean(true);
  TQVContractClauseRule& rule = clause->GetRules().AddRule();
  rule.GetName().SetAsString("Always");
  // The rule points at the variation by the id it has before saving. The save has to carry this
  // reference over to the id the variation gets in the store.
  rule.GetSelectedVariations().AddSelectedVariation().GetContractClauseVariationID().SetAsString(
      standard.GetContractClauseVariationID().GetAsString());
  ASSERT_TRUE(UpdateDataObject(*GQuarnelServer, *clause));
  // Read from the object that was just saved: the save writes the assigned id back into it, and
  // the reload below depends on that.
  const std::string id = clause->GetContractClauseID().GetAsString();
  ASSERT_TRUE(IsIntegerId(id)) << id;

  auto reloaded = Requested<TQVContractClause>("<qn:contractclause contractclauseid=\"" + id + "\"/>");
  EXPECT_EQ(reloaded->GetName().GetAsString(), "Warranty");
  ASSERT_EQ(reloaded->GetVariations().GetList().Count(), 1) << "the flagged variation is dropped";
  TQVContractClauseVariation& variation = reloaded->GetVariations().GetList().GetItem(0);
  EXPECT_TRUE(IsIntegerId(variation.GetContractClauseVariationID().GetAsString()));
  EXPECT_EQ(variation.GetContractClauseID().GetAsString(), id);
  EXPECT_EQ(variation.GetClauseText().GetAsString(), "<p class=\"Body\">The supplier warrants the goods for twelve months.</p>");
  ASSERT_EQ(reloaded->GetRules().GetList().Count(), 1);
  TQVContractClauseRuleSelectedVariations& selected = reloaded->GetRules().GetList().GetItem(0).GetSelectedVariations();
  ASSERT_EQ(selected.GetList().Count(), 1);
  // Both sides come from the reloaded clause. The variation's id was found to be an integer above,
  // so a reference still holding the placeholder would differ here.
  EXPECT_EQ(selected.GetList().GetItem(0).GetContractClauseVariationID().GetAsString(),
            variation.GetContractClauseVariationID().GetAsString())
      << "the reference follows the variation's new id";
  auto library = Requested<TQVContractClauseLibrary>("<qn:contractclauselibrary/>");
  // Four sample clauses plus the new one: the save inserted a clause and replaced none.
  EXPECT_EQ(library->GetList().Count(), 5);
}

TEST_F(ContractDocumentsService, TheRecursionCheckReadsTheStoredTrees) {
  // The first two rows ask about one pair in both directions and expect different answers, so a
  // check that ignored direction would fail. A clause against itself counts as nested. 8101 is the
  // root clause of template 8001, so template trees are covered as well as library clauses.
  const struct {
    const char* Parent;
    const char* Child;
    bool Nested;
  } cases[] = {{"7002", "7003", true}, {"7003", "7002", false}, {"7001", "7001", true}, {"8101", "7003", true},
               {"7004", "8101", false}};
  for (const auto& row : cases) {
    auto check = Requested<TQVContractClauseRecursionCheck>(std::string("<qn:contractclauserecursioncheck parentclauseid=\"") +
                                                            row.Parent + "\" childclauseid=\"" + row.Child + "\"/>");
    EXPECT_EQ(check->GetResult().GetAsBoolean(), row.Nested) << row.Parent << " into " << row.Child;
  }
}

TEST_F(ContractDocumentsService, TheTemplateComesWithItsPropertiesAndSavesChanges) {
  auto stored = Requested<TQVContractDocumentTemplate>("<qn:contractdocumenttemplate contractdocumenttemplateid=\"8001\"/>");
  EXPECT_EQ(stored->GetContractTypeID().GetAsString(), "9201");
  EXPECT_EQ(stored->GetRootClause().GetContractClauseID().GetAsString(), "8101");
  TQVContractDocumentTemplateProperties& properties = stored->GetProperties();
  // Filling the properties from the service's answer must not count as an edit.
  EXPECT_FALSE(properties.IsModified());
  EXPECT_NE(properties.GetFooterCenter().GetAsString().find("mce_DocumentField_PageNumber"), std::string::npos);
  EXPECT_TRUE(properties.GetHeaderSuppressFirstPage().GetAsBoolean());
  ASSERT_EQ(properties.GetNumberingLevels().GetList().Count(), 3);

  // Three levels are stored and nine are expected after the reload, not twelve, so the defaults do
  // not pile up on the stored levels.
  properties.GetNumberingLevels().SetDefaultLevels();
  // Index 4 is the last of the root clause's five entries. It is merely flagged here; the save has
  // to leave it out, which gives the four counted below.
  stored->GetRootClause().GetSubClauses().GetList().GetItem(4).GetIsDeleted().SetAsBoolean(true);
  ASSERT_TRUE(UpdateDataObject(*GQuarnelServer, *stored));

  auto reloaded = Requested<TQVContractDocumentTemplate>("<qn:contractdocumenttemplate contractdocumenttemplateid=\"8001\"/>");
  TQVContractDocumentTemplateNumberingLevels& levels = reloaded->GetProperties().GetNumberingLevels();
  ASSERT_EQ(levels.GetList().Count(), 9);
  // FindByLevel takes the level number, not a list index: 9 would lie past the end of a list of
  // nine. The result is dereferenced unchecked, so the count is asserted first.
  EXPECT_TRUE(IsIntegerId(levels.FindByLevel(9)->GetContractDocumentTemplateNumberingLevelID().GetAsString()));
  EXPECT_EQ(levels.FindByLevel(2)->GetIncludePrecedingLevelCount().GetAsInteger(), 1);
  EXPECT_EQ(reloaded->GetRootClause().GetSubClauses().GetList().Count(), 4);
}

// The administration saves a type's template inside the type: the stand-in stores it as the
// template's own save does, so a clause added there comes back with its id, named by its link,
// in its place after the sample's five entries.
TEST_F(ContractDocumentsService, AClauseAddedToATemplateSavedInsideItsTypeGetsItsId) {
  // The fixture registers just the document and style types; the contract types must be added
  // before the administration is requested.
  RegisterContractDataObjects();
  auto administration = Requested<TQVContractAdministration>("<qn:contractadministration/>");
  TQVContractType* supply = nullptr;
  TQVContractTypeList& types = administration->GetContractTypes().GetList();
  for (int i = 0; i < types.Count(); ++i)
    if (types.GetItem(i).GetContractTypeID().GetAsString() == "9201") supply = &types.GetItem(i);
  ASSERT_NE(supply, nullptr);
  // The type and then its template are filled in place, inside the administration's own tree.
  // Objects from Requested would be separate copies, and saving the administration would not carry
  // the edit made below.
  RequestDataObject(*GQuarnelServer, *supply);
  // The pointer form of the cast yields null on a different type, so the assertion can report it
  // instead of an exception ending the test.
  auto* documentTemplate = dynamic_cast<TQVContractDocumentTemplate*>(&supply->GetDocumentTemplate());
  ASSERT_NE(documentTemplate, nullptr);
  RequestDataObject(*GQuarnelServer, *documentTemplate);
  TQVContractSubClause& link = documentTemplate->GetRootClause().GetSubClauses().AddSubClause();
  TQVContractClause& clause = link.GetClause();
  clause.GetContractClauseTypeID().SetValue(cctClause);
  clause.GetVariations().AddVariation().GetClauseText().SetAsString("<p>The supplier insures the goods.</p>");
  ASSERT_TRUE(UpdateDataObject(*GQuarnelServer, *administration));

  auto reloaded = Requested<TQVContractDocumentTemplate>("<qn:contractdocumenttemplate contractdocumenttemplateid=\"8001\"/>");
  TQVContractSubClauseList& links = reloaded->GetRootClause().GetSubClauses().GetList();
  ASSERT_EQ(links.Count(), 6);
  TQVContractSubClause& added = links.GetItem(5);
  EXPECT_TRUE(IsIntegerId(added.GetSubClauseID().GetAsString())) << added.GetSubClauseID().GetAsString();
  EXPECT_EQ(added.GetSubClauseID().GetAsString(), added.GetClause().GetContractClauseID().GetAsString());
  // Sort orders count from one, so the entry at index 5 has order 6.
  EXPECT_EQ(added.GetSortOrder().GetAsInteger(), 6);
}

TEST_F(ContractDocumentsService, TextStylesAreSavedWithoutTheDeletedOnes) {
  auto styles = Requested<TQVTextStyles>("<qn:textstyles/>");
  ASSERT_EQ(styles->GetList().Count(), 4);
  EXPECT_TRUE(styles->Validate());
  // Four styles are loaded, one of them already retired. Flagging another and adding Caption
  // leaves 4 - 2 + 1 = 3 after the save.
  styles->GetList().GetItem(2).GetIsDeleted().SetAsBoolean(true);
  TQVTextStyle& added = styles->AddTextStyle();
  added.GetName().SetAsString("Caption");
  added.GetSize().SetAsInteger(9);
  ASSERT_TRUE(UpdateDataObject(*GQuarnelServer, *styles));

  auto reloaded = Requested<TQVTextStyles>("<qn:textstyles/>");
  TQVTextStyleList& list = reloaded->GetList();
  ASSERT_EQ(list.Count(), 3) << "Emphasis and the retired style are gone";
  // The remaining styles keep their order and the new one goes last, hence index 2.
  EXPECT_EQ(list.GetItem(2).GetName().GetAsString(), "Caption");
  EXPECT_TRUE(IsIntegerId(list.GetItem(2).GetTextStyleID().GetAsString()));
  EXPECT_EQ(list.GetItem(1).GetName().GetAsString(), "Heading1");
}

TEST_F(ContractDocumentsService, AnInvalidSaveIsRefusedBeforeItIsSent) {
  auto styles = Requested<TQVTextStyles>("<qn:textstyles/>");
  // One style is added, so the reported duplicate must clash with a style that was loaded.
  styles->AddTextStyle().GetName().SetAsString("body");
  EXPECT_NE(ErrorOf([&] { UpdateDataObject(*GQuarnelServer, *styles); }).find("defined more than once"), std::string::npos);
  // A new request shows the store still holding four styles, so the refused save left nothing
  // behind.
  EXPECT_EQ(Requested<TQVTextStyles>("<qn:textstyles/>")->GetList().Count(), 4);
}

}  // namespace
