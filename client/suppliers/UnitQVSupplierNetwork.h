#pragma once
// The supplier network: a shared directory of supplier companies that the service keeps outside
// the subdomain. Each wrapper element tells the service that its request concerns the network
// and carries the ordinary element of the subdomain's vocabulary inside it (a company search, a
// company, profile types, field definitions). Viewing any of them needs right 520.

#include <memory>
#include <string>
#include <string_view>

#include "client/core/UnitQVDataObject.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/suppliers/UnitQVCompany.h"
#include "client/suppliers/UnitQVCompanySearch.h"

inline constexpr int SupplierNetworkPermission = 520;

class TQVSupplierNetworkWrapperBase : public TQVDataObject {
  QV_DATA_OBJECT(TQVSupplierNetworkWrapperBase, TQVDataObject)

public:
  ~TQVSupplierNetworkWrapperBase() override;
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;
  // The wrapped object, found or made under the wrapper on first use.
  virtual TQVDataObject& GetWrapped();
  // The class of the wrapped object.
  virtual const TQVDataObjectClass& WrappedClass() const;

protected:
  // Runs when the wrapped object is made: the profile-type wrappers mark a new one as company
  // profiles.
  virtual void InitWrapped(TQVDataObject&) {}

private:
  std::unique_ptr<TQVDataObject> FWrapped;
};

class TQVSupplierNetworkSearch : public TQVSupplierNetworkWrapperBase {
  QV_DATA_OBJECT(TQVSupplierNetworkSearch, TQVSupplierNetworkWrapperBase)

public:
  const TQVDataObjectClass& WrappedClass() const override { return TQVCompanySearch::ClassInfo; }
  TQVCompanySearch& GetSearch() { return static_cast<TQVCompanySearch&>(GetWrapped()); }
};

class TQVSupplierNetworkCompany : public TQVSupplierNetworkWrapperBase {
  QV_DATA_OBJECT(TQVSupplierNetworkCompany, TQVSupplierNetworkWrapperBase)

public:
  const TQVDataObjectClass& WrappedClass() const override { return TQVCompany::ClassInfo; }
  TQVCompany& GetCompany() { return static_cast<TQVCompany&>(GetWrapped()); }
};

class TQVSupplierNetworkSchemas : public TQVSupplierNetworkWrapperBase {
  QV_DATA_OBJECT(TQVSupplierNetworkSchemas, TQVSupplierNetworkWrapperBase)

public:
  const TQVDataObjectClass& WrappedClass() const override { return TQVSchemas::ClassInfo; }
  TQVSchemas& GetSchemas() { return static_cast<TQVSchemas&>(GetWrapped()); }

protected:
  void InitWrapped(TQVDataObject& wrapped) override;
};

class TQVSupplierNetworkSchema : public TQVSupplierNetworkWrapperBase {
  QV_DATA_OBJECT(TQVSupplierNetworkSchema, TQVSupplierNetworkWrapperBase)

public:
  const TQVDataObjectClass& WrappedClass() const override { return TQVSchema::ClassInfo; }
  TQVSchema& GetSchema() { return static_cast<TQVSchema&>(GetWrapped()); }
};

class TQVSupplierNetworkFieldDefinitions : public TQVSupplierNetworkWrapperBase {
  QV_DATA_OBJECT(TQVSupplierNetworkFieldDefinitions, TQVSupplierNetworkWrapperBase)

public:
  const TQVDataObjectClass& WrappedClass() const override { return TQVSchemaFieldDefinitions::ClassInfo; }
  TQVSchemaFieldDefinitions& GetFieldDefinitions() { return static_cast<TQVSchemaFieldDefinitions&>(GetWrapped()); }

protected:
  void InitWrapped(TQVDataObject& wrapped) override;
};

// The network companies this subdomain has imported already (the service fills the list).
class TQVSupplierNetworkImportedCompanies : public TQVDataObject {
  QV_DATA_OBJECT(TQVSupplierNetworkImportedCompanies, TQVDataObject)

public:
  ~TQVSupplierNetworkImportedCompanies() override;
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;
  TQVCompanies& GetCompanies();
  // The network company with this companyid was imported.
  bool Contains(std::string_view companyId);

private:
  std::unique_ptr<TQVCompanies> FCompanies;
};

// The six classes for the registry (RegisterCompanyDataObjects calls it).
void RegisterSupplierNetworkDataObjects();
