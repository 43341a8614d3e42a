// The stored condition of an approval rule or clause rule: the compressed, text-encoded
// rulecriteria attribute as the service sends it, decoded into a contract search, described,
// evaluated against a contract and written back. Whatever the text, only the decoder's, the XML
// layer's or the search's own errors come out; a criteria text survives encoding unchanged, and a
// search that describes itself describes the same after its criteria travelled.
//
// Input: the attribute's text; an input starting with "<" is criteria XML, which is first
// encoded as the client stores it.
// Seeds: fuzz/contracts/search-seeds (the stand-in's sample rules and hand-written searches).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "client/contracts/UnitContractSearchEvaluator.h"
#include "client/contracts/UnitQVContractApprovalRules.h"
#include "client/contracts/UnitQVContractSearch.h"
#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitQVSchemaSearch.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "client/shell/UnitQVCustomSearch.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exceptions.h"

namespace {

constexpr const char* ContractXml =
    "<qn:contract xmlns:qn=\"quarnel-node-2.2\" contractid=\"7001\" contracttypeid=\"7101\" name=\"Northwind Packaging\" "
    "contractstateid=\"1\" ownerfirstname=\"Tess\" ownerlastname=\"Tester\" assignedat=\"2026-01-01T14:00:00\" "
    "schemainstanceid=\"1\"><qn:contractparties contractid=\"7001\"><qn:contractparty contractpartyid=\"1\" name=\"ACME\">"
    "<qn:contractpartyattendee contractpartyattendeeid=\"2\" firstname=\"Zoe\" lastname=\"Zane\"/></qn:contractparty>"
    "</qn:contractparties><qn:schemainstance schemainstanceid=\"1\"><qn:schemainstancevalue schemafielddefinitionid=\"106\" "
    "schemafieldtypeid=\"5\" integervalue=\"30\"/></qn:schemainstance></qn:contract>";

constexpr const char* DefinitionsXml =
    "<qn:schemafielddefinitions xmlns:qn=\"quarnel-node-2.2\" schematypeid=\"0\">"
    "<qn:schemafielddefinition schemafielddefinitionid=\"101\" schemafieldtypeid=\"0\" displayname=\"Contract number\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"105\" schemafieldtypeid=\"4\" displayname=\"Governing law\">"
    "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"1012\" optionvalue=\"New York\"/>"
    "</qn:schemafielddefinition>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"106\" schemafieldtypeid=\"5\" displayname=\"Notice days\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"108\" schemafieldtypeid=\"7\" displayname=\"Expiry date\"/>"
    "</qn:schemafielddefinitions>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    GQVDataObjectXMLNamespaces = QuarnelDataNamespaceDeclarations;
    RegisterSchemaDataObjects();
    RegisterSearchDataObjects();
    RegisterSchemaSearchDataObjects();
    RegisterContractSearchDataObjects();
    return true;
  }();
  (void)registered;
  if (size > 64 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    std::unique_ptr<TQVContractApprovalRule> rule = TQVContractApprovalRule::Create();
    if (!text.empty() && text.front() == '<') {
      rule->GetRuleCriteria().SetAsString(text);
      FuzzRequire(rule->GetRuleCriteria().GetAsString() == text, "criteria survive encoding");
    } else {
      rule->GetRuleCriteria().TQVStringProperty::SetAsString(text);
    }
    std::unique_ptr<TQVContractSearch> search = rule->CreateCriteriaSearch();
    std::unique_ptr<TQVSchemaFieldDefinitions> definitions =
        TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(DefinitionsXml, true);
    std::unique_ptr<TQVContract> contract = TQVDataObjectFactory::CreateObjectFromXML<TQVContract>(ContractXml, true);
    contract->UpdateQuickSchemaInstance(*definitions);

    std::string described;
    bool describes = false;
    try {
      described = search->Describe(definitions.get(), nullptr);
      describes = true;
    } catch (const EQuarnelError&) {
    }
    try {
      TContractSearchEvaluator evaluator(*search, definitions.get());
      const bool first = evaluator.EvaluateContract(*contract);
      FuzzRequire(evaluator.EvaluateContract(*contract) == first, "an evaluator keeps no state between contracts");
    } catch (const EQuarnelError&) {
    }
    std::unique_ptr<TQVContractSearch> again = ContractSearchFromCriteria(search->GetCriteriaXML());
    if (describes) FuzzRequire(again->Describe(definitions.get(), nullptr) == described, "criteria travel whole");
  } catch (const EQuarnelError&) {
  }
  return 0;
}
