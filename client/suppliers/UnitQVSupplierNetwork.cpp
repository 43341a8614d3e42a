/*
 * Binds the supplier network classes to their element names and gives the wrappers their shared
 * behaviour. A typed getter such as GetCompany goes through GetWrapped, which asks WrappedClass
 * for the class, makes the child under the wrapper on first use and passes it to InitWrapped. The
 * result is cached until ClearCache. The imported companies object keeps a cached list of its own
 * in the same way.
 */
#include "client/suppliers/UnitQVSupplierNetwork.h"

#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVDataObjectRegistry.h"

namespace {

using Cls = TQVDataObjectClass;

TPermissionConsts NetworkView(const Cls&) { return {SupplierNetworkPermission}; }

}  // namespace

const Cls TQVSupplierNetworkWrapperBase::ClassInfo =
    Cls::Of<TQVSupplierNetworkWrapperBase>("TQVSupplierNetworkWrapperBase").WithPermissions(Cls::psView, NetworkView);
const Cls TQVSupplierNetworkSearch::ClassInfo =
    Cls::Of<TQVSupplierNetworkSearch>("TQVSupplierNetworkSearch").WithElementName("qn:suppliernetworksearch");
const Cls TQVSupplierNetworkCompany::ClassInfo =
    Cls::Of<TQVSupplierNetworkCompany>("TQVSupplierNetworkCompany").WithElementName("qn:suppliernetworkcompany");
const Cls TQVSupplierNetworkSchemas::ClassInfo =
    Cls::Of<TQVSupplierNetworkSchemas>("TQVSupplierNetworkSchemas").WithElementName("qn:suppliernetworkschemas");
const Cls TQVSupplierNetworkSchema::ClassInfo =
    Cls::Of<TQVSupplierNetworkSchema>("TQVSupplierNetworkSchema").WithElementName("qn:suppliernetworkschema");
const Cls TQVSupplierNetworkFieldDefinitions::ClassInfo =
    Cls::Of<TQVSupplierNetworkFieldDefinitions>("TQVSupplierNetworkFieldDefinitions")
        .WithElementName("qn:suppliernetworkfielddefinitions");
const Cls TQVSupplierNetworkImportedCompanies::ClassInfo =
    Cls::Of<TQVSupplierNetworkImportedCompanies>("TQVSupplierNetworkImportedCompanies")
        .WithElementName("qn:suppliernetworkimportedcompanies");

TQVSupplierNetworkWrapperBase::~TQVSupplierNetworkWrapperBase() = default;

// Destroys the cached child, so a reference obtained earlier from GetWrapped dangles and has to be
// fetched again.
void TQVSupplierNetworkWrapperBase::ClearCache() {
  FWrapped.reset();
  TQVDataObject::ClearCache();
}

// Concrete wrappers override this; on the base, GetWrapped ends here with the exception and
// FWrapped stays null.
const TQVDataObjectClass& TQVSupplierNetworkWrapperBase::WrappedClass() const {
  throw EAbstractError("Abstract Error");
}

TQVDataObject& TQVSupplierNetworkWrapperBase::GetWrapped() {
  if (FWrapped == nullptr) {
    FWrapped = WrappedClass().CreateChild(*this);
    // Runs once for each child made, so again after ClearCache; an override must therefore respect
    // values already there.
    InitWrapped(*FWrapped);
  }
  return *FWrapped;
}

void TQVSupplierNetworkSchemas::InitWrapped(TQVDataObject& wrapped) {
  TQVSchemaTypeProperty& type = static_cast<TQVSchemas&>(wrapped).GetSchemaTypeID();
  // A type already present in the element is kept; 1 marks company profiles.
  if (!type.HasValue()) type.SetAsInteger(1);
}

void TQVSupplierNetworkFieldDefinitions::InitWrapped(TQVDataObject& wrapped) {
  TQVSchemaTypeProperty& type = static_cast<TQVSchemaFieldDefinitions&>(wrapped).GetSchemaTypeID();
  if (!type.HasValue()) type.SetAsInteger(1);
}

TQVSupplierNetworkImportedCompanies::~TQVSupplierNetworkImportedCompanies() = default;

void TQVSupplierNetworkImportedCompanies::ClearCache() {
  FCompanies.reset();
  TQVDataObject::ClearCache();
}

TQVCompanies& TQVSupplierNetworkImportedCompanies::GetCompanies() {
  if (FCompanies == nullptr) FCompanies = TQVCompanies::CreateChild(*this);
  return *FCompanies;
}

// An empty id answers false before the list is even created, so a company without an id never
// counts as imported.
bool TQVSupplierNetworkImportedCompanies::Contains(std::string_view companyId) {
  return !companyId.empty() && GetCompanies().GetList().FindByKey(companyId) != nullptr;
}

// The wrapper base has no element name of its own and is left out.
void RegisterSupplierNetworkDataObjects() {
  RegisterDataObjectClass(TQVSupplierNetworkSearch::ClassInfo);
  RegisterDataObjectClass(TQVSupplierNetworkCompany::ClassInfo);
  RegisterDataObjectClass(TQVSupplierNetworkSchemas::ClassInfo);
  RegisterDataObjectClass(TQVSupplierNetworkSchema::ClassInfo);
  RegisterDataObjectClass(TQVSupplierNetworkFieldDefinitions::ClassInfo);
  RegisterDataObjectClass(TQVSupplierNetworkImportedCompanies::ClassInfo);
}
