#pragma once
// The supplier database's data objects: the company with its users, profiles and custom-field
// record, lists of companies, merging two companies, the import batch, the category folders,
// the company overview, the comparison of several companies (exported as comma-separated
// text) and the supplier-management dashboard, which the client only passes to its style
// sheet. The company's triggers are the objects of UnitQVCompanyTriggers.h.

#include <memory>
#include <string>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQVSharedDataObjects.h"
#include "client/core/UnitQVUsers.h"
#include "client/schemas/UnitQVQuickSchemaInstance.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "client/schemas/UnitQVSchemaInstanceReviews.h"
#include "client/suppliers/UnitQVCompanyProfile.h"
#include "client/suppliers/UnitQVCompanyTriggers.h"
#include "platform/rtl/Exceptions.h"

QUARNEL_DECLARE_ERROR(EQVCompanyError, EQuarnelError)

inline constexpr const char* SErrorNoCompanyName = "_CErrorNoCompanyName|The company name must not be blank";
inline constexpr const char* SErrorNoPermissionUserType = "_CErrorNoPermissionUserType|Please specify the company type.";
inline constexpr const char* SErrorContainsBuyers =
    "_CErrorContainsBuyers|This company cannot become a bidder because it contains users who are sponsors.";
inline constexpr const char* SErrorContainsBidders =
    "_CErrorContainsBidders|This company cannot become a sponsor because it contains users who are bidders.";
inline constexpr const char* SErrorInvalidCompanyIDs =
    "_CErrorInvalidCompanyIDs|The list of company IDs cannot contain the value \"%s\"";
inline constexpr const char* SErrorNoMasterCompany = "_CErrorNoMasterCompany|Please specify the company to merge into.";
inline constexpr const char* SErrorNoSlaveCompany = "_CErrorNoSlaveCompany|Please specify the company to be merged.";
inline constexpr const char* SErrorSameCompany = "_CErrorSameCompany|You cannot merge a company with itself.";
inline constexpr const char* SErrorDifferentTypes =
    "_CErrorDifferentTypes|You cannot merge two different types of companies. One of the companies you "
    "selected is a sponsor company and one is a bidder.";
inline constexpr const char* SRootCompanyCategoryName = "_CRootCompanyCategoryName|All Categories";
inline constexpr const char* SArrayBooleanFalse = "_CArrayBoolean|False";
inline constexpr const char* SArrayBooleanTrue = "_CArrayBoolean|True";

// ---- Companies ----------------------------------------------------------------------------------

class TQVCompany : public TQVDataObject {
  QV_DATA_OBJECT(TQVCompany, TQVDataObject)

public:
  ~TQVCompany() override;
  TQVIDProperty* GetIDProperty() override { return &GetCompanyID(); }
  void ClearCache() override;
  // Name, type, then every user of the company's type.
  bool Validate() override;

  TQVIDProperty& GetCompanyID() { return GetPropertyNoDefault<TQVIDProperty>("companyid"); }
  TQVStringProperty& GetName() { return GetPropertyNoDefault<TQVStringProperty>("name"); }
  TQVPermissionUserTypeProperty& GetPermissionUserTypeID() {
    return GetPropertyNoDefault<TQVPermissionUserTypeProperty>("permissionusertypeid");
  }
  TQVBooleanProperty& GetIsEnabled() { return GetPropertyNoDefault<TQVBooleanProperty>("isenabled"); }
  TQVStringProperty& GetKeywords() { return GetPropertyNoDefault<TQVStringProperty>("keywords"); }
  TQVForeignIDProperty& GetSchemaInstanceID() { return GetPropertyNoDefault<TQVForeignIDProperty>("schemainstanceid"); }
  TQVForeignIDProperty& GetSchemaInstanceReviewID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("schemainstancereviewid");
  }
  TQVForeignIDProperty& GetSupplierNetworkCompanyID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("suppliernetworkcompanyid");
  }
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }

  // Children, made on first use in the company's element.
  TQVUsers& GetUsers();
  TQVCompanyProfiles& GetProfiles();
  TQVCompanyTriggers& GetTriggers();
  // Linked by id: the company's schemainstanceid wins; without one the record's new id is
  // written into the company.
  TQVSchemaInstance& GetSchemaInstance();
  TQVQuickSchemaInstance& GetQuickSchemaInstance();
  // Made after the custom-field record, linked like it.
  TQVSchemaInstanceReview& GetReview();

private:
  std::unique_ptr<TQVUsers> FUsers;
  std::unique_ptr<TQVCompanyProfiles> FProfiles;
  std::unique_ptr<TQVCompanyTriggers> FTriggers;
  std::unique_ptr<TQVSchemaInstance> FSchemaInstance;
  std::unique_ptr<TQVQuickSchemaInstance> FQuickSchemaInstance;
  std::unique_ptr<TQVSchemaInstanceReview> FReview;
};

class TQVCompanyList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVCompanyList, TQVDataObjectList)

public:
  TQVCompany& GetItem(int index) override { return ItemAs<TQVCompany>(index); }
};

// Every comma- or blank-separated entry of the text must be an integer; the first that is not
// raises SErrorInvalidCompanyIDs translated through the translator.
void ValidateCompanyIDs(const TQVObject& translator, const std::string& companyIds);

class TQVCompanies : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVCompanies, TQVDataObjectListParent)

public:
  bool Validate() override;
  TQVStringProperty& GetCompanyIDs() { return GetPropertyNoDefault<TQVStringProperty>("companyids"); }
  virtual TQVCompanyList& GetList() { return GetItemsAs<TQVCompanyList>(); }
  virtual TQVCompany& AddCompany();
};

// ---- Merging ------------------------------------------------------------------------------------

// The company that stays.
class TQVMasterCompany : public TQVCompany {
  QV_DATA_OBJECT(TQVMasterCompany, TQVCompany)
};

// The company merged into the master.
class TQVSlaveCompany : public TQVCompany {
  QV_DATA_OBJECT(TQVSlaveCompany, TQVCompany)
};

class TQVMergeCompanies : public TQVDataObject {
  QV_DATA_OBJECT(TQVMergeCompanies, TQVDataObject)

public:
  ~TQVMergeCompanies() override;
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;
  // Both ids, not the same company, each company's own rules, then the same type.
  bool Validate() override;

  TQVMasterCompany& GetMasterCompany();
  TQVSlaveCompany& GetSlaveCompany();
  // The service's messages about the merge.
  TQVExceptions& GetExceptions();

private:
  std::unique_ptr<TQVMasterCompany> FMaster;
  std::unique_ptr<TQVSlaveCompany> FSlave;
  std::unique_ptr<TQVExceptions> FExceptions;
};

// ---- Import -------------------------------------------------------------------------------------

class TQVImportCompany : public TQVCompany {
  QV_DATA_OBJECT(TQVImportCompany, TQVCompany)

public:
  // Set by the service when this company was imported.
  TQVBooleanProperty& GetSuccessful() { return GetProperty<TQVBooleanProperty>("successful", false); }
};

class TQVImportCompanyList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVImportCompanyList, TQVDataObjectList)

public:
  TQVImportCompany& GetItem(int index) override { return ItemAs<TQVImportCompany>(index); }
};

class TQVImportCompanies : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVImportCompanies, TQVDataObjectListParent)

public:
  TQVForeignIDProperty& GetImportIntoCategoryID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("importintocategoryid");
  }
  virtual TQVImportCompanyList& GetList() { return GetItemsAs<TQVImportCompanyList>(); }
  virtual TQVImportCompany& AddImportCompany();
};

// ---- Category folders ---------------------------------------------------------------------------

class TQVCompanyCategories;

class TQVCompanyCategory : public TQVDataObject {
  QV_DATA_OBJECT(TQVCompanyCategory, TQVDataObject)

public:
  ~TQVCompanyCategory() override;
  TQVIDProperty* GetIDProperty() override { return &GetCategoryID(); }
  void ClearCache() override;

  TQVIDProperty& GetCategoryID() { return GetPropertyNoDefault<TQVIDProperty>("categoryid"); }
  TQVStringProperty& GetName() { return GetPropertyNoDefault<TQVStringProperty>("name"); }
  TQVStringProperty& GetFullPath() { return GetPropertyNoDefault<TQVStringProperty>("fullpath"); }
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }
  // The sub-categories, asked for by ParentKey.
  TQVCompanyCategories& GetCategories();
  // The category's own id; the root answers the empty text.
  virtual std::string ParentKey();

  static std::string RootCategoryName(const TQVObject& translator);

private:
  std::unique_ptr<TQVCompanyCategories> FCategories;
};

// The top of the category tree.
class TQVCompanyCategoryRoot : public TQVCompanyCategory {
  QV_DATA_OBJECT(TQVCompanyCategoryRoot, TQVCompanyCategory)

public:
  std::string ParentKey() override { return {}; }
};

class TQVCompanyCategoryList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVCompanyCategoryList, TQVDataObjectList)

public:
  TQVCompanyCategory& GetItem(int index) override { return ItemAs<TQVCompanyCategory>(index); }
};

class TQVCompanyCategories : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVCompanyCategories, TQVDataObjectListParent)

public:
  // The parent category; empty for the top level.
  TQVForeignIDProperty& GetCategoryID() { return GetPropertyNoDefault<TQVForeignIDProperty>("categoryid"); }
  TQVCompanyCategoryList& GetList() { return GetItemsAs<TQVCompanyCategoryList>(); }
};

// ---- Overview -----------------------------------------------------------------------------------

class TQVCompanySchemas;

class TQVCompanyOverview : public TQVDataObject {
  QV_DATA_OBJECT(TQVCompanyOverview, TQVDataObject)

public:
  ~TQVCompanyOverview() override;
  TQVIDProperty* GetIDProperty() override { return &GetCompanyID(); }
  void ClearCache() override;

  TQVIDProperty& GetCompanyID() { return GetPropertyNoDefault<TQVIDProperty>("companyid"); }
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }
  TQVCompanySchemas& GetSchemas();

private:
  std::unique_ptr<TQVCompanySchemas> FSchemas;
};

// The profile types of a company's profiles (only reached through the overview).
class TQVCompanySchemas : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVCompanySchemas, TQVDataObjectListParent)

public:
  TQVForeignIDProperty& GetCompanyID() { return GetPropertyNoDefault<TQVForeignIDProperty>("companyid"); }
  TQVSchemaList& GetList();
  TQVSchema& AddSchema();
};

// ---- Comparison ---------------------------------------------------------------------------------

class TQVCompanyComparison : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVCompanyComparison, TQVDataObjectListParent)

public:
  bool Validate() override;
  TQVStringProperty& GetCompanyIDs() { return GetPropertyNoDefault<TQVStringProperty>("companyids"); }
  TQVBooleanProperty& GetIncludeAttachments() { return GetProperty<TQVBooleanProperty>("includeattachments", false); }
  TQVCompanyList& GetList() { return GetItemsAs<TQVCompanyList>(); }

  // A header of the live non-attachment fields by name, then one line per company, every cell
  // quoted; CR LF line ends; replaces the file. File errors raise.
  void ExportToCsv(const std::string& fileName, TQVSchemaFieldDefinitions& fieldDefinitions);
  // The text ExportToCsv writes.
  std::string GetCsvText(TQVSchemaFieldDefinitions& fieldDefinitions);
};

// ---- Dashboard (opaque content for the dashboard's style sheet) ---------------------------------

#define QV_OPAQUE_DATA_OBJECT(ClassName, Base)                     \
  class ClassName : public Base {                                  \
    QV_DATA_OBJECT(ClassName, Base)                                \
                                                                   \
  public:                                                          \
    TQVIDProperty* GetIDProperty() override { return nullptr; }    \
  };

QV_OPAQUE_DATA_OBJECT(TQVSupplierManagementDashboard, TQVDataObject)
QV_OPAQUE_DATA_OBJECT(TQVSupplierManagementStatistics, TQVDataObject)
QV_OPAQUE_DATA_OBJECT(TQVSupplierManagementProfilesByStatus, TQVDataObject)
QV_OPAQUE_DATA_OBJECT(TQVSupplierManagementAssignedProfileStatistic, TQVDataObject)
QV_OPAQUE_DATA_OBJECT(TQVSupplierManagementSavedSearchStatistic, TQVDataObject)
QV_OPAQUE_DATA_OBJECT(TQVSupplierManagementProfileToBeReviewed, TQVDataObject)
QV_OPAQUE_DATA_OBJECT(TQVSupplierManagementRecentProfileActivity, TQVDataObject)
QV_OPAQUE_DATA_OBJECT(TQVSupplierManagementAssignedProfileStatistics, TQVDataObjectListParent)
QV_OPAQUE_DATA_OBJECT(TQVSupplierManagementSavedSearchStatistics, TQVDataObjectListParent)
QV_OPAQUE_DATA_OBJECT(TQVSupplierManagementProfilesToBeReviewed, TQVDataObjectListParent)
QV_OPAQUE_DATA_OBJECT(TQVSupplierManagementRecentProfileActivities, TQVDataObjectListParent)

#undef QV_OPAQUE_DATA_OBJECT

#define QV_OPAQUE_DATA_OBJECT_LIST(ClassName)            \
  class ClassName : public TQVDataObjectList {           \
    QV_DATA_OBJECT_LIST(ClassName, TQVDataObjectList)    \
  };

QV_OPAQUE_DATA_OBJECT_LIST(TQVSupplierManagementAssignedProfileStatisticList)
QV_OPAQUE_DATA_OBJECT_LIST(TQVSupplierManagementSavedSearchStatisticList)
QV_OPAQUE_DATA_OBJECT_LIST(TQVSupplierManagementProfileToBeReviewedList)
QV_OPAQUE_DATA_OBJECT_LIST(TQVSupplierManagementRecentProfileActivityList)

#undef QV_OPAQUE_DATA_OBJECT_LIST

// The company and profile classes for the registry (the start-up hub calls it after the
// custom fields' registrations).
void RegisterCompanyDataObjects();
