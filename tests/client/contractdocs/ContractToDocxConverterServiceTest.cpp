// The assembly against the stand-in over HTTP: the contract, its type, the type's template and
// its clauses are fetched as needed, and a saved contract is seen again on the next request.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/contractdocs/UnitContractToDocxConverter.h"
#include "client/contractdocs/UnitQVTextStyle.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "tests/client/core/CoreTestSupport.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace {

using permission_test::TSignedInWorld;

template <class T>
std::unique_ptr<T> Stub(const std::string& xml) {
  return TQVDataObjectFactory::CreateObjectFromXML<T>(permission_test::WithQn(xml), true);
}

// gtest builds a new fixture for each test, so every test gets its own signed-in world. World is a
// member and is therefore constructed before the constructor body registers the data object
// classes.
class ContractAssemblyService : public ::testing::Test {
protected:
  // The registrations come before any test body runs, so the first Stub call already finds the
  // classes it parses into.
  ContractAssemblyService() {
    RegisterSchemaDataObjects();
    RegisterContractDocumentDataObjects();
    RegisterTextStyleDataObjects();
    RegisterContractDataObjects();
  }
  TSignedInWorld World;
};

TEST_F(ContractAssemblyService, TheContractItsTypeAndTheTypesTemplateAreFetchedAsNeeded) {
  auto contract = Stub<TQVContract>("<qn:contract contractid=\"9302\"/>");
  auto type = Stub<TQVContractType>("<qn:contracttype contracttypeid=\"9201\"/>");
  auto definitions = Stub<TQVSchemaFieldDefinitions>("<qn:schemafielddefinitions/>");
  // The type is requested here because its template is read from it on the next line; the request
  // fills the object in place.
  RequestDataObject(*GQuarnelServer, *type);
  auto* documentTemplate = dynamic_cast<TQVContractDocumentTemplate*>(&type->GetDocumentTemplate());
  ASSERT_NE(documentTemplate, nullptr);
  // The selection is made while the contract is still a bare stub. Its clauses are not read until
  // Initialize has run.
  TContractDocumentVariationSelection selection(contract.get(), documentTemplate, definitions.get());

  TContractToDocxConverter converter;
  // With no template passed in the third argument, the converter has to take the one belonging to
  // the type. The contract goes in as a stub holding just its id, so the received flag and the
  // party names checked below can come only from a fetch.
  converter.Initialize(contract.get(), type.get(), nullptr, definitions.get(), &selection);
  EXPECT_EQ(converter.Template, documentTemplate) << "the type's template";
  EXPECT_TRUE(contract->GetReceived().GetAsBoolean());
  EXPECT_EQ(TContractFixedFields::GetInternalParties(*contract), "Harrowgate Metals");
  EXPECT_EQ(TContractFixedFields::GetExternalParties(*contract), "Nordkap Steel");
  EXPECT_EQ(TContractFixedFields::GetContractOwner(*contract), "Dana Whitfield");
  EXPECT_TRUE(documentTemplate->GetReceived().GetAsBoolean());
  EXPECT_TRUE(documentTemplate->GetRootClause().GetSubClauses().GetList().GetItem(0).GetClause().GetReceived().GetAsBoolean());

  // The sample's rule conditions are not met (the evaluator comes with contract searches).
  SetContractRuleConditionEvaluator([](const std::string&, TQVContract&, TQVSchemaFieldDefinitions*) { return false; });
  // The optional termination clause needs a choice before the document can be built.
  EXPECT_FALSE(selection.IsComplete());
  // A null variation is a decision to leave the optional clause out, not a missing choice.
  selection.GetClauseSelections().FindByClauseID("7004")->SetSelectedVariation(nullptr);
  // Gives each clause that is still undecided its first variation, since the build needs a
  // complete selection.
  for (int i = 0; i < selection.GetClauseSelections().Count(); ++i) {
    TContractClauseVariationSelection& clause = selection.GetClauseSelections().GetItem(i);
    if (clause.NeedsChoice() && !clause.HasChoice()) clause.SetSelectedVariation(clause.GetAvailableVariations().GetItem(0));
  }
  EXPECT_TRUE(selection.IsComplete());
  converter.Validate();
  std::string html;
  converter.BuildHtml(html);
  EXPECT_NE(html.find("ContractClausePageBreak"), std::string::npos) << html;

  contract->GetName().SetAsString("Coil supply 2028");
  ASSERT_TRUE(UpdateDataObject(*GQuarnelServer, *contract));
  // A second stub with the same id is filled by its own request, so the new name has to come from
  // the service and not from the object edited above. The count of two parties shows that saving a
  // new name neither dropped nor doubled them.
  auto again = Stub<TQVContract>("<qn:contract contractid=\"9302\"/>");
  RequestDataObject(*GQuarnelServer, *again);
  EXPECT_EQ(again->GetName().GetAsString(), "Coil supply 2028");
  EXPECT_EQ(again->GetParties().GetList().Count(), 2);
  // The evaluator is set through a free function and outlives the fixture, so it is cleared for
  // the tests that follow.
  SetContractRuleConditionEvaluator(nullptr);
}

// The editor's preview keeps the choices between two fetches of the same template: saved from one,
// loaded into a walk of a fresh copy, changed and saved again.
TEST_F(ContractAssemblyService, StoredChoicesCarryOverToAFreshCopyOfTheTemplate) {
  SetContractRuleConditionEvaluator([](const std::string&, TQVContract&, TQVSchemaFieldDefinitions*) { return false; });
  auto contract = Stub<TQVContract>("<qn:contract contractid=\"9302\"/>");
  auto definitions = Stub<TQVSchemaFieldDefinitions>("<qn:schemafielddefinitions/>");
  // Flattens a selection into text so that two walks over different copies can be compared by ids
  // instead of pointers. An excluded clause gives "7004=out " and an undecided one "7004=- ", so
  // the two states never compare equal.
  auto choices = [](TContractDocumentVariationSelection& selection) {
    std::string text;
    for (int i = 0; i < selection.GetClauseSelections().Count(); ++i) {
      TContractClauseVariationSelection& clause = selection.GetClauseSelections().GetItem(i);
      text += clause.Clause()->GetContractClauseID().GetAsString() + "=" +
              (clause.SelectedVariation() ? clause.SelectedVariation()->GetContractClauseVariationID().GetAsString()
                                          : std::string(clause.ExcludeClause() ? "out" : "-")) +
              " ";
    }
    return text;
  };
  // Returns the owning type, not the template: the template is reached by reference through the
  // type, so the caller must keep the type alive as long as it uses the template.
  auto fetchTemplate = [] {
    auto type = Stub<TQVContractType>("<qn:contracttype contracttypeid=\"9201\"/>");
    RequestDataObject(*GQuarnelServer, *type);
    return type;
  };

  auto firstType = fetchTemplate();
  auto* firstTemplate = dynamic_cast<TQVContractDocumentTemplate*>(&firstType->GetDocumentTemplate());
  ASSERT_NE(firstTemplate, nullptr);
  TContractDocumentVariationSelection first(contract.get(), firstTemplate, definitions.get());
  for (int i = 0; i < first.GetClauseSelections().Count(); ++i) {
    TContractClauseVariationSelection& clause = first.GetClauseSelections().GetItem(i);
    // Takes the last variation, index 1 of two, so a load that simply fell back to the first one
    // would show up in the comparison.
    const int count = clause.GetAvailableVariations().Count();
    if (clause.NeedsChoice()) clause.SetSelectedVariation(clause.GetAvailableVariations().GetItem(count - 1));
  }
  // Replaces whatever the loop chose for this clause, so the stored data holds an exclusion as
  // well as chosen variations.
  first.GetClauseSelections().FindByClauseID("7004")->SetSelectedVariation(nullptr);
  ASSERT_TRUE(first.IsComplete());
  auto stored = TQVContractDocumentVariationSelection::Create();
  stored->SaveFrom(first);
  const std::string saved = choices(first);

  auto secondType = fetchTemplate();
  auto* secondTemplate = dynamic_cast<TQVContractDocumentTemplate*>(&secondType->GetDocumentTemplate());
  ASSERT_NE(secondTemplate, nullptr);
  TContractDocumentVariationSelection second(contract.get(), secondTemplate, definitions.get());
  // A walk of the fresh copy starts undecided, which means the completeness seen after LoadFrom
  // comes from the stored choices.
  EXPECT_FALSE(second.IsComplete());
  second.LoadFrom(*stored);
  EXPECT_EQ(choices(second), saved);
  EXPECT_TRUE(second.IsComplete());
  EXPECT_NE(second.GetClauseSelections().GetItem(0).Clause(), first.GetClauseSelections().GetItem(0).Clause())
      << "the choices point into the fresh copy";

  // Changed in the fresh copy and saved back: the stored item follows, the others stay.
  TContractClauseVariationSelection& optional = *second.GetClauseSelections().FindByClauseID("7004");
  // Turns the exclusion into a chosen variation, so the next save must both set the variation id
  // and clear the exclude flag on the item already stored.
  optional.SetSelectedVariation(optional.GetAvailableVariations().GetItem(0));
  const std::string before = stored->GetXML();
  // Saving into an object that already has items must update them by clause id. Appending would
  // make the item count exceed the number of clauses.
  stored->SaveFrom(second);
  TQVContractClauseVariationSelection* item = stored->GetSelections().FindByClauseID("7004");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetSelectedVariationID().GetAsString(),
            optional.GetAvailableVariations().GetItem(0)->GetContractClauseVariationID().GetAsString());
  EXPECT_FALSE(item->GetExcludeClause().GetAsBoolean());
  EXPECT_EQ(stored->GetSelections().GetList().Count(), second.GetClauseSelections().Count());
  EXPECT_NE(stored->GetXML(), before);
  // A third walk over the same template reads the changed data back, which checks the whole stored
  // state and not just the edited item.
  TContractDocumentVariationSelection third(contract.get(), secondTemplate, definitions.get());
  third.LoadFrom(*stored);
  EXPECT_EQ(choices(third), choices(second));
  SetContractRuleConditionEvaluator(nullptr);
}

}  // namespace
