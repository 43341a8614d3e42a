// The clause-tree operations against the stand-in over HTTP: loading a tree with and without
// Force, a local copy and its relinking, publishing, and the text styles as CSS.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/contractdocs/UnitQVContractClauseUtilities.h"
#include "client/contractdocs/UnitQVTextStyle.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "tests/client/core/CoreTestSupport.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace {

using permission_test::TSignedInWorld;
using U = TQVContractClauseUtilities;

// Requires at least one character and nothing but digits, so an empty id fails as well as one with
// a sign, a letter or a brace.
bool IsIntegerId(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

class ClauseUtilitiesService : public ::testing::Test {
protected:
  // Both registrations run before the template is parsed and filled. The request loads template
  // 8001 into the object already held by FTemplate, and the log is cleared afterwards so that a
  // test's first count does not include this request.
  ClauseUtilitiesService() {
    RegisterContractDocumentDataObjects();
    RegisterTextStyleDataObjects();
    FTemplate = TQVDataObjectFactory::CreateObjectFromXML<TQVContractDocumentTemplate>(
        permission_test::WithQn("<qn:contractdocumenttemplate contractdocumenttemplateid=\"8001\"/>"), true);
    RequestDataObject(*GQuarnelServer, *FTemplate);
    World.Service->ClearRequests();
  }
  // The editors are set through a free function and would outlive the test. The publishing test
  // installs a lambda that refers to one of its local variables, so it has to be removed before
  // another test could call it.
  ~ClauseUtilitiesService() override { SetContractClauseEditors({}); }

  // Counts the object requests since the previous call and then empties the whole log, including
  // any update requests. A second call straight after the first gives 0, so keep the result if it
  // is needed twice.
  size_t Requests() {
    const size_t count = World.RequestsOf("requestdataobject").size();
    World.Service->ClearRequests();
    return count;
  }
  TQVContractSubClause& Entry(int index) { return FTemplate->GetRootClause().GetSubClauses().GetList().GetItem(index); }

  // Declared before FTemplate, so the signed-in world is built first and destroyed last; the
  // template is released while the world still exists.
  TSignedInWorld World;
  std::unique_ptr<TQVContractDocumentTemplate> FTemplate;
};

TEST_F(ClauseUtilitiesService, LoadingATreeAsksOnlyForWhatIsMissingUnlessForced) {
  TQVContractClause& root = FTemplate->GetRootClause();
  U::LoadClauseTree(root, false);
  EXPECT_EQ(Requests(), 3u) << "the three library clauses; page break and restart are never asked for";
  EXPECT_EQ(Entry(0).GetClause().GetVariations().GetList().Count(), 2);
  // Nothing is missing after the first load, and reading the variations above asked for nothing
  // either, so the count is 0.
  U::LoadClauseTree(root, false);
  EXPECT_EQ(Requests(), 0u);
  // Force asks again for what is already held: 1 root + 3 clauses + 1 nested sub-clause = 5
  // requests.
  U::LoadClauseTree(root, true);
  EXPECT_EQ(Requests(), 5u) << "the root, the three clauses and 7002's sub-clause";
}

TEST_F(ClauseUtilitiesService, ALocalCopyGetsNewIdentitiesAndRelinksToItsLibraryClause) {
  TQVContractSubClause& entry = Entry(0);
  U::MakeLocalCopy(entry);
  TQVContractClause& clause = entry.GetClause();
  const std::string localId = clause.GetContractClauseID().GetAsString();
  EXPECT_NE(localId, "7001");
  EXPECT_EQ(entry.GetSubClauseID().GetAsString(), localId);
  // The library id is kept here when the clause takes its new id. It is the link that lets the
  // relinking below find 7001 again.
  EXPECT_EQ(clause.GetModifiedFromLibraryClauseID().GetAsString(), "7001");
  EXPECT_FALSE(clause.GetIsPublic().GetAsBoolean());
  TQVContractClauseVariationList& variations = clause.GetVariations().GetList();
  ASSERT_EQ(variations.Count(), 2);
  EXPECT_EQ(variations.GetItem(0).GetContractClauseID().GetAsString(), localId);
  EXPECT_NE(variations.GetItem(0).GetContractClauseVariationID().GetAsString(), "7101");
  // The force rule's choice follows its variation's new id.
  TQVContractClauseRule& rule = clause.GetRules().GetList().GetItem(0);
  // The rule names its variation by id. Had the copy kept the old id in the rule, the lookup in
  // the renumbered variations would give null.
  const std::string chosen = rule.GetSelectedVariations().GetList().GetItem(0).GetContractClauseVariationID().GetAsString();
  EXPECT_NE(variations.FindByKey(chosen), nullptr) << chosen;
  EXPECT_EQ(rule.GetSelectedVariations().GetList().GetItem(0).GetContractClauseRuleID().GetAsString(),
            rule.GetContractClauseRuleID().GetAsString());

  // Discards the count so far, so the check after the relink covers only the requests made by the
  // relink itself.
  Requests();
  U::RelinkClause(entry);
  EXPECT_EQ(entry.GetSubClauseID().GetAsString(), "7001");
  EXPECT_EQ(entry.GetClause().GetContractClauseID().GetAsString(), "7001");
  EXPECT_EQ(entry.GetClause().GetVariations().GetList().GetItem(0).GetContractClauseVariationID().GetAsString(), "7101");
  EXPECT_GE(Requests(), 1u);

  // This entry was not copied, so it has no library clause to go back to. The relink must throw
  // and leave the reference at 7002.
  TQVContractSubClause& linked = Entry(1);
  try {
    U::RelinkClause(linked);
    FAIL();
  } catch (const EQVContractClauseUtilitiesError& e) {
    EXPECT_STREQ(e.what(),
                 "This clause cannot be relinked because it is not associated with a clause in the library.");
  }
  EXPECT_EQ(linked.GetSubClauseID().GetAsString(), "7002");
}

TEST_F(ClauseUtilitiesService, PublishingStoresTheClauseUnderANewIdentifier) {
  auto clause = TQVContractClause::Create();
  clause->GetContractClauseTypeID().SetValue(cctClause);
  clause->GetDefaultClauseText().SetAsString("<p>Governing law</p>");
  // Set so that the last check of this test means something: publishing has to drop this link from
  // the stored clause.
  clause->GetModifiedFromLibraryClauseID().SetAsString("7001");
  EXPECT_THROW(U::PublishClause(*clause), EQVContractClauseUtilitiesError) << "no properties window installed";

  bool confirm = false;
  // The window edits a copy and reports whether it was confirmed. It captures confirm by
  // reference, so changing the variable later turns the same window from cancelling to accepting.
  SetContractClauseEditors({nullptr, [&](TQVContractClause& copy) {
                              copy.GetName().SetAsString("Governing law");
                              return confirm;
                            }});
  EXPECT_FALSE(U::PublishClause(*clause));
  EXPECT_EQ(clause->GetName().GetAsString(), "") << "a cancelled window changes nothing";
  EXPECT_TRUE(World.RequestsOf("updatedataobject").empty());

  confirm = true;
  ASSERT_TRUE(U::PublishClause(*clause));
  const std::string id = clause->GetContractClauseID().GetAsString();
  EXPECT_TRUE(IsIntegerId(id)) << id;
  EXPECT_EQ(clause->GetName().GetAsString(), "Governing law");
  EXPECT_TRUE(clause->GetIsPublic().GetAsBoolean());

  // The library is read back through a fresh object, so the checks below see what the service
  // stored and not the clause in memory.
  auto library = TQVDataObjectFactory::CreateObjectFromXML<TQVContractClauseLibrary>(
      permission_test::WithQn("<qn:contractclauselibrary/>"), true);
  RequestDataObject(*GQuarnelServer, *library);
  TQVContractClause* stored = library->GetList().FindByKeyAs<TQVContractClause>(id);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetName().GetAsString(), "Governing law");
  EXPECT_FALSE(stored->GetModifiedFromLibraryClauseID().HasValue());
}

TEST_F(ClauseUtilitiesService, TextStylesAsCSSLines) {
  std::string css;
  U::GetTextStylesCSS(css);
  ASSERT_FALSE(css.empty());
  // The last line break must be the final two characters, which shows that the last line is
  // terminated too.
  EXPECT_EQ(css.rfind("\r\n"), css.size() - 2);
  EXPECT_EQ(css.find("body"), 0u) << css;
}

}  // namespace
