// The assembly against the stand-in over HTTP: the contract, its type, the type's template and
// its clauses are fetched as needed, and a saved contract is seen again on the next request.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/contractdocs/UnitContractToDocxConverter.h"
#include "client/contractdocs/UnitQVTextStyle.h"
#include "client/contracts/UnitQVContract.h"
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

class ContractAssemblyService : public ::testing::Test {
protected:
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
  RequestDataObject(*GQuarnelServer, *type);
  auto* documentTemplate = dynamic_cast<TQVContractDocumentTemplate*>(&type->GetDocumentTemplate());
  ASSERT_NE(documentTemplate, nullptr);
  TContractDocumentVariationSelection selection(contract.get(), documentTemplate, definitions.get());

  TContractToDocxConverter converter;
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
  selection.GetClauseSelections().FindByClauseID("7004")->SetSelectedVariation(nullptr);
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
  auto again = Stub<TQVContract>("<qn:contract contractid=\"9302\"/>");
  RequestDataObject(*GQuarnelServer, *again);
  EXPECT_EQ(again->GetName().GetAsString(), "Coil supply 2028");
  EXPECT_EQ(again->GetParties().GetList().Count(), 2);
  SetContractRuleConditionEvaluator(nullptr);
}

}  // namespace
