/*
 * Defines the class records of contract types and the administration record, and makes their child
 * objects on first use. A getter creates its child once and keeps it in a member until ClearCache
 * drops it. Ids usually flow from the type to its children; the schema of a new type is the
 * exception, as it supplies the type's schemaid. Validation searches the schema only if GetSchema
 * has already made it and it has been received.
 */
#include "client/contracts/UnitQVContractType.h"

#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/contracts/UnitQVContract.h"

namespace {
using Cls = TQVDataObjectClass;
// Serves both as the registry key and as the child's element name, so the two cannot drift apart.
constexpr const char* DocumentTemplateElement = "qn:contractdocumenttemplate";
}  // namespace

const Cls TQVContractSchema::ClassInfo = Cls::Of<TQVContractSchema>("TQVContractSchema").WithElementName("qn:schema");
const Cls TQVContractType::ClassInfo = Cls::Of<TQVContractType>("TQVContractType").WithElementName("qn:contracttype");
const TQVDataObjectListClass TQVContractTypeList::ClassInfo =
    TQVDataObjectListClass::Of<TQVContractTypeList>("TQVContractTypeList").WithItemClass(TQVContractType::ClassInfo);
const Cls TQVContractTypes::ClassInfo = Cls::Of<TQVContractTypes>("TQVContractTypes")
                                            .WithElementName("qn:contracttypes")
                                            .WithList(TQVContractTypeList::ClassInfo, "qn:contracttype");
const Cls TQVContractAdministration::ClassInfo =
    Cls::Of<TQVContractAdministration>("TQVContractAdministration").WithElementName("qn:contractadministration");

TQVContractType::~TQVContractType() = default;

// The members own the children, so references handed out by the getters are invalid after this
// call. The next getter call builds a new child.
void TQVContractType::ClearCache() {
  FSchema.reset();
  FTriggers.reset();
  FDocumentTemplate.reset();
}

TQVContractSchema& TQVContractType::GetSchema() {
  if (!FSchema) {
    FSchema = TQVContractSchema::CreateChild(*this);
    FSchema->GetSchemaTypeID().SetAsInteger(SchemaTypeContract);
    // A new type copies the id of the schema just made. For an existing type schemaid decides: if
    // it is 12 and the child holds another id, the child is set to 12; an equal id is not written
    // again.
    if (IsNew()) {
      GetSchemaID().SetAsString(FSchema->GetSchemaID().GetAsString());
    } else if (FSchema->GetSchemaID().GetAsString() != GetSchemaID().GetAsString()) {
      FSchema->GetSchemaID().SetAsString(GetSchemaID().GetAsString());
    }
  }
  return *FSchema;
}

TQVContractTriggers& TQVContractType::GetTriggers() {
  if (!FTriggers) {
    FTriggers = TQVContractTriggers::CreateChild(*this);
    // Copied only while the list is being made; a later change of contracttypeid is not passed on
    // here to a list already cached.
    FTriggers->GetContractTypeID().SetAsString(GetContractTypeID().GetAsString());
  }
  return *FTriggers;
}

TQVDataObject& TQVContractType::GetDocumentTemplate() {
  if (!FDocumentTemplate) {
    const TQVDataObjectRegistry& registry = QVDataObjectRegistry();
    const int index = registry.IndexOf(DocumentTemplateElement);
    // Stops before a negative index reaches GetClass.
    if (index < 0) throw EQVContractError(Translate(SErrorNoDocumentTemplateClass));
    FDocumentTemplate = registry.GetClass(index).CreateChildAt(*this, DocumentTemplateElement);
    // Read before the id is written and put back afterwards, so linking a new template leaves its
    // changed flag as it was. A template that is not new keeps the contracttypeid it has.
    const bool modified = FDocumentTemplate->IsModified();
    if (FDocumentTemplate->IsNew()) {
      FDocumentTemplate->GetPropertyNoDefault<TQVForeignIDProperty>("contracttypeid")
          .SetAsString(GetContractTypeID().GetAsString());
      FDocumentTemplate->SetModified(modified);
    }
  }
  return *FDocumentTemplate;
}

// Returns true or throws; it does not return false.
bool TQVContractType::Validate() {
  if (GetName().GetAsString().empty()) throw EQVContractError(Translate(SErrorNoContractTypeName));
  const std::string autoName = GetAutoNameSchemaFieldDefinitionID().GetAsString();
  // Only a schema already loaded is searched for the naming field.
  if (autoName.empty() || !FSchema || !FSchema->GetReceived().GetAsBoolean()) return true;
  TQVSchemaPageList& pages = FSchema->GetPages();
  // Deleted pages and fields are passed over, so a naming field 7 that stands only on a deleted
  // page ends at the exception below.
  for (int i = 0; i < pages.Count(); ++i) {
    TQVSchemaPage& page = pages.GetItem(i);
    if (page.GetIsDeleted().GetAsBoolean()) continue;
    TQVSchemaFieldList& fields = page.GetFields();
    for (int k = 0; k < fields.Count(); ++k) {
      TQVSchemaField& field = fields.GetItem(k);
      if (!field.GetIsDeleted().GetAsBoolean() && field.GetSchemaFieldDefinitionID().GetAsString() == autoName)
        return true;
    }
  }
  throw EQVContractError(Translate(SErrorAutoNameFieldNotInSchema));
}

TQVContractType& TQVContractTypes::AddType() {
  std::unique_ptr<TQVContractType> type = TQVContractType::CreateNewChild(*this);
  // Taken before the move, which leaves the local pointer empty; the list then owns the type.
  TQVContractType& added = *type;
  AddItem(std::move(type));
  return added;
}

TQVContractAdministration::~TQVContractAdministration() = default;

void TQVContractAdministration::ClearCache() {
  FFieldDefinitions.reset();
  FContractTypes.reset();
  FApprovalRules.reset();
}

TQVSchemaFieldDefinitions& TQVContractAdministration::GetFieldDefinitions() {
  if (!FFieldDefinitions) {
    FFieldDefinitions = TQVSchemaFieldDefinitions::CreateChild(*this);
    // Set at creation, so callers get a list already limited to contract fields.
    FFieldDefinitions->GetSchemaTypeID().SetAsInteger(SchemaTypeContract);
  }
  return *FFieldDefinitions;
}

TQVContractTypes& TQVContractAdministration::GetContractTypes() {
  if (!FContractTypes) FContractTypes = TQVContractTypes::CreateChild(*this);
  return *FContractTypes;
}

TQVContractApprovalRules& TQVContractAdministration::GetApprovalRules() {
  if (!FApprovalRules) FApprovalRules = TQVContractApprovalRules::CreateChild(*this);
  return *FApprovalRules;
}
