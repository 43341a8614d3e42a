#include "client/contracts/UnitQVContract.h"

#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaInstance.h"

namespace {
using Cls = TQVDataObjectClass;
constexpr const char* DocumentTemplateElement = "qn:contractdocumenttemplate";
}  // namespace

const Cls TQVContractPartyAttendee::ClassInfo =
    Cls::Of<TQVContractPartyAttendee>("TQVContractPartyAttendee").WithElementName("qn:contractpartyattendee");
const TQVDataObjectListClass TQVContractPartyAttendeeList::ClassInfo =
    TQVDataObjectListClass::Of<TQVContractPartyAttendeeList>("TQVContractPartyAttendeeList")
        .WithItemClass(TQVContractPartyAttendee::ClassInfo);
const Cls TQVContractParty::ClassInfo = Cls::Of<TQVContractParty>("TQVContractParty").WithElementName("qn:contractparty");
const TQVDataObjectListClass TQVContractPartyList::ClassInfo =
    TQVDataObjectListClass::Of<TQVContractPartyList>("TQVContractPartyList").WithItemClass(TQVContractParty::ClassInfo);
const Cls TQVContractParties::ClassInfo = Cls::Of<TQVContractParties>("TQVContractParties")
                                              .WithElementName("qn:contractparties")
                                              .WithList(TQVContractPartyList::ClassInfo, "qn:contractparty");
const Cls TQVContract::ClassInfo = Cls::Of<TQVContract>("TQVContract").WithElementName("qn:contract");
const Cls TQVContractType::ClassInfo = Cls::Of<TQVContractType>("TQVContractType").WithElementName("qn:contracttype");
const TQVDataObjectListClass TQVContractTypeList::ClassInfo =
    TQVDataObjectListClass::Of<TQVContractTypeList>("TQVContractTypeList").WithItemClass(TQVContractType::ClassInfo);
const Cls TQVContractTypes::ClassInfo = Cls::Of<TQVContractTypes>("TQVContractTypes")
                                            .WithElementName("qn:contracttypes")
                                            .WithList(TQVContractTypeList::ClassInfo, "qn:contracttype");

TQVContractParty::~TQVContractParty() = default;
void TQVContractParty::ClearCache() { FAttendees.reset(); }

TQVContractPartyAttendeeList& TQVContractParty::GetAttendees() {
  if (!FAttendees) FAttendees = TQVContractPartyAttendeeList::Create(*this, lsBuildAll, "qn:contractpartyattendee");
  return *FAttendees;
}

TQVContractPartyAttendee* TQVContractParties::GetOwner() {
  TQVContractPartyAttendee* owner = nullptr;
  TQVContractPartyList& parties = GetList();
  for (int i = 0; i < parties.Count(); ++i) {
    TQVContractParty& party = parties.GetItem(i);
    if (party.GetIsDeleted().GetAsBoolean()) continue;
    TQVContractPartyAttendeeList& attendees = party.GetAttendees();
    for (int k = 0; k < attendees.Count(); ++k) {
      TQVContractPartyAttendee& attendee = attendees.GetItem(k);
      if (attendee.GetIsOwner().GetAsBoolean() && !attendee.GetIsDeleted().GetAsBoolean()) {
        owner = &attendee;
        break;
      }
    }
  }
  return owner;
}

TQVContract::~TQVContract() = default;

void TQVContract::ClearCache() {
  FParties.reset();
  FSchemaInstance.reset();
}

TQVContractParties& TQVContract::GetParties() {
  if (!FParties) {
    FParties = TQVContractParties::CreateChild(*this);
    if (!FParties->GetContractID().HasValue()) FParties->GetContractID().SetAsString(GetContractID().GetAsString());
  }
  return *FParties;
}

TQVSchemaInstance& TQVContract::GetSchemaInstance() {
  if (!FSchemaInstance) {
    FSchemaInstance = TQVSchemaInstance::CreateChild(*this);
    if (GetSchemaInstanceID().HasValue())
      FSchemaInstance->GetSchemaInstanceID().SetAsString(GetSchemaInstanceID().GetAsString());
    else
      GetSchemaInstanceID().SetAsString(FSchemaInstance->GetSchemaInstanceID().GetAsString());
  }
  return *FSchemaInstance;
}

TQVContractType::~TQVContractType() = default;

void TQVContractType::ClearCache() {
  FSchema.reset();
  FDocumentTemplate.reset();
}

TQVSchema& TQVContractType::GetSchema() {
  if (!FSchema) FSchema = TQVSchema::CreateChild(*this);
  return *FSchema;
}

TQVDataObject& TQVContractType::GetDocumentTemplate() {
  if (!FDocumentTemplate) {
    const TQVDataObjectRegistry& registry = QVDataObjectRegistry();
    const int index = registry.IndexOf(DocumentTemplateElement);
    if (index < 0) throw EQVContractError(Translate(SErrorNoDocumentTemplateClass));
    FDocumentTemplate = registry.GetClass(index).CreateChildAt(*this, DocumentTemplateElement);
  }
  return *FDocumentTemplate;
}

void RegisterContractDataObjects() {
  for (const Cls* cls : {&TQVContract::ClassInfo, &TQVContractParties::ClassInfo, &TQVContractParty::ClassInfo,
                         &TQVContractPartyAttendee::ClassInfo, &TQVContractType::ClassInfo,
                         &TQVContractTypes::ClassInfo})
    RegisterDataObjectClass(*cls);
}
