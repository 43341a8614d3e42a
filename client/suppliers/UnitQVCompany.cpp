/*
 * Binds the supplier data objects to their XML element names and implements the behaviour that
 * goes beyond plain properties. Child objects are made on first request, given the key or link
 * they need, and kept until ClearCache drops them, so a key is copied only at that moment. The
 * Validate methods throw EQVCompanyError at the first broken rule, and the merge check relies on
 * the company check it calls for both sides. The comparison turns its companies into CSV text by
 * reading each company's quick record through one sorted column list. RegisterCompanyDataObjects
 * hands the class descriptions to the registry.
 */
#include "client/suppliers/UnitQVCompany.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/schemas/UnitQVQuickSchemaInstance.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "client/schemas/UnitQVSchemaInstanceReviews.h"
#include "client/suppliers/UnitQVSupplierNetwork.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

// Definitions in one source file are initialised from top to bottom, so an item class stands above
// the list that names it, and a list above its parent. Keep that order when adding classes.
const TQVDataObjectClass TQVCompany::ClassInfo = TQVDataObjectClass::Of<TQVCompany>("TQVCompany").WithElementName("qn:company");
const TQVDataObjectListClass TQVCompanyList::ClassInfo =
    TQVDataObjectListClass::Of<TQVCompanyList>("TQVCompanyList").WithItemClass(TQVCompany::ClassInfo);
// A list parent needs three things: its own element name, the class of its list, and the element
// name of the items inside it.
const TQVDataObjectClass TQVCompanies::ClassInfo = TQVDataObjectClass::Of<TQVCompanies>("TQVCompanies")
                                                       .WithElementName("qn:companies")
                                                       .WithList(TQVCompanyList::ClassInfo, "qn:company");
// Master and slave share all company behaviour and differ here only in element name, which keeps
// the two apart inside one merge element.
const TQVDataObjectClass TQVMasterCompany::ClassInfo =
    TQVDataObjectClass::Of<TQVMasterCompany>("TQVMasterCompany").WithElementName("qn:mastercompany");
const TQVDataObjectClass TQVSlaveCompany::ClassInfo =
    TQVDataObjectClass::Of<TQVSlaveCompany>("TQVSlaveCompany").WithElementName("qn:slavecompany");
const TQVDataObjectClass TQVMergeCompanies::ClassInfo =
    TQVDataObjectClass::Of<TQVMergeCompanies>("TQVMergeCompanies").WithElementName("qn:mergecompanies");
const TQVDataObjectClass TQVImportCompany::ClassInfo =
    TQVDataObjectClass::Of<TQVImportCompany>("TQVImportCompany").WithElementName("qn:importcompany");
const TQVDataObjectListClass TQVImportCompanyList::ClassInfo =
    TQVDataObjectListClass::Of<TQVImportCompanyList>("TQVImportCompanyList").WithItemClass(TQVImportCompany::ClassInfo);
const TQVDataObjectClass TQVImportCompanies::ClassInfo =
    TQVDataObjectClass::Of<TQVImportCompanies>("TQVImportCompanies")
        .WithElementName("qn:importcompanies")
        .WithList(TQVImportCompanyList::ClassInfo, "qn:importcompany");
const TQVDataObjectClass TQVCompanyCategory::ClassInfo =
    TQVDataObjectClass::Of<TQVCompanyCategory>("TQVCompanyCategory").WithElementName("qn:companycategory");
const TQVDataObjectClass TQVCompanyCategoryRoot::ClassInfo =
    TQVDataObjectClass::Of<TQVCompanyCategoryRoot>("TQVCompanyCategoryRoot").WithElementName("qn:companycategoryroot");
const TQVDataObjectListClass TQVCompanyCategoryList::ClassInfo =
    TQVDataObjectListClass::Of<TQVCompanyCategoryList>("TQVCompanyCategoryList")
        .WithItemClass(TQVCompanyCategory::ClassInfo);
const TQVDataObjectClass TQVCompanyCategories::ClassInfo =
    TQVDataObjectClass::Of<TQVCompanyCategories>("TQVCompanyCategories")
        .WithElementName("qn:companycategories")
        .WithList(TQVCompanyCategoryList::ClassInfo, "qn:companycategory");
const TQVDataObjectClass TQVCompanyOverview::ClassInfo =
    TQVDataObjectClass::Of<TQVCompanyOverview>("TQVCompanyOverview").WithElementName("qn:companyoverview");
const TQVDataObjectClass TQVCompanySchemas::ClassInfo = TQVDataObjectClass::Of<TQVCompanySchemas>("TQVCompanySchemas")
                                                            .WithElementName("qn:companyschemas")
                                                            .WithList(TQVSchemaList::ClassInfo, "qn:schema");
// Reuses the ordinary company list and item element, so the compared items are full TQVCompany
// objects and GetCsvText can ask each one for its quick record.
const TQVDataObjectClass TQVCompanyComparison::ClassInfo =
    TQVDataObjectClass::Of<TQVCompanyComparison>("TQVCompanyComparison")
        .WithElementName("qn:companycomparison")
        .WithList(TQVCompanyList::ClassInfo, "qn:company");

// The class name is turned into a string with #, so the name given to the class description cannot
// drift from the C++ name.
#define QV_OPAQUE_CLASS(ClassName, Element)       \
  const TQVDataObjectClass ClassName::ClassInfo = \
      TQVDataObjectClass::Of<ClassName>(#ClassName).WithElementName(Element);
// ItemName must be a class with a ClassInfo of its own, already defined above the place of use.
#define QV_OPAQUE_LIST(ListName, ItemName)            \
  const TQVDataObjectListClass ListName::ClassInfo = \
      TQVDataObjectListClass::Of<ListName>(#ListName).WithItemClass(ItemName::ClassInfo);
// ItemElement is the element name of a single item and must match the name given to the item's own
// class; nothing here compares the two.
#define QV_OPAQUE_LIST_PARENT(ClassName, Element, ListName, ItemElement)                     \
  const TQVDataObjectClass ClassName::ClassInfo = TQVDataObjectClass::Of<ClassName>(#ClassName) \
                                                      .WithElementName(Element)                 \
                                                      .WithList(ListName::ClassInfo, ItemElement);

// Items come first, then lists, then list parents, because each expansion refers to a ClassInfo
// from the group before it.
QV_OPAQUE_CLASS(TQVSupplierManagementDashboard, "qn:suppliermanagementdashboard")
QV_OPAQUE_CLASS(TQVSupplierManagementStatistics, "qn:suppliermanagementstatistics")
QV_OPAQUE_CLASS(TQVSupplierManagementProfilesByStatus, "qn:suppliermanagementprofilesbystatus")
QV_OPAQUE_CLASS(TQVSupplierManagementAssignedProfileStatistic, "qn:suppliermanagementassignedprofilestatistic")
QV_OPAQUE_CLASS(TQVSupplierManagementSavedSearchStatistic, "qn:suppliermanagementsavedsearchstatistic")
QV_OPAQUE_CLASS(TQVSupplierManagementProfileToBeReviewed, "qn:suppliermanagementprofiletobereviewed")
QV_OPAQUE_CLASS(TQVSupplierManagementRecentProfileActivity, "qn:suppliermanagementrecentprofileactivity")
QV_OPAQUE_LIST(TQVSupplierManagementAssignedProfileStatisticList, TQVSupplierManagementAssignedProfileStatistic)
QV_OPAQUE_LIST(TQVSupplierManagementSavedSearchStatisticList, TQVSupplierManagementSavedSearchStatistic)
QV_OPAQUE_LIST(TQVSupplierManagementProfileToBeReviewedList, TQVSupplierManagementProfileToBeReviewed)
QV_OPAQUE_LIST(TQVSupplierManagementRecentProfileActivityList, TQVSupplierManagementRecentProfileActivity)
QV_OPAQUE_LIST_PARENT(TQVSupplierManagementAssignedProfileStatistics, "qn:suppliermanagementassignedprofilestatistics",
                      TQVSupplierManagementAssignedProfileStatisticList, "qn:suppliermanagementassignedprofilestatistic")
QV_OPAQUE_LIST_PARENT(TQVSupplierManagementSavedSearchStatistics, "qn:suppliermanagementsavedsearchstatistics",
                      TQVSupplierManagementSavedSearchStatisticList, "qn:suppliermanagementsavedsearchstatistic")
QV_OPAQUE_LIST_PARENT(TQVSupplierManagementProfilesToBeReviewed, "qn:suppliermanagementprofilestobereviewed",
                      TQVSupplierManagementProfileToBeReviewedList, "qn:suppliermanagementprofiletobereviewed")
QV_OPAQUE_LIST_PARENT(TQVSupplierManagementRecentProfileActivities, "qn:suppliermanagementrecentprofileactivities",
                      TQVSupplierManagementRecentProfileActivityList, "qn:suppliermanagementrecentprofileactivity")

#undef QV_OPAQUE_CLASS
#undef QV_OPAQUE_LIST
#undef QV_OPAQUE_LIST_PARENT

namespace {

// Links a child's id with the owner's foreign id: the owner's value wins, else the child's
// (new) id is written into the owner.
void LinkByID(TQVForeignIDProperty& ownerId, TQVIDProperty& childId) {
  // A property that is present but blank counts as no link. With owner "57" the child becomes 57;
  // with a blank owner the child's id is copied up instead. Either way both sides hold the same id
  // afterwards.
  if (ownerId.HasValue() && !ownerId.GetText().empty())
    childId.SetAsString(ownerId.GetText());
  else
    ownerId.SetAsString(childId.GetAsString());
}

}  // namespace

// ---- TQVCompany -------------------------------------------------------------------------------

TQVCompany::~TQVCompany() = default;

// Destroys the cached children, so references obtained earlier from the getters below dangle after
// this call and must be fetched again. A new child member must be reset here too, or it would
// outlive the data it was built for.
void TQVCompany::ClearCache() {
  FUsers.reset();
  FProfiles.reset();
  FTriggers.reset();
  FSchemaInstance.reset();
  FQuickSchemaInstance.reset();
  FReview.reset();
  TQVDataObject::ClearCache();
}

// The company id is copied only when the child is made. A later change of the id does not reach a
// cached child until ClearCache has run and the getter is called again.
TQVUsers& TQVCompany::GetUsers() {
  if (FUsers == nullptr) {
    FUsers = TQVUsers::CreateChild(*this);
    // GetAsString is used for the key rather than GetText, so a company without an id yet still
    // gives its child a key to refer to.
    FUsers->GetCompanyID().SetAsString(GetCompanyID().GetAsString());
  }
  return *FUsers;
}

TQVCompanyProfiles& TQVCompany::GetProfiles() {
  if (FProfiles == nullptr) {
    FProfiles = TQVCompanyProfiles::CreateChild(*this);
    FProfiles->GetCompanyID().SetAsString(GetCompanyID().GetAsString());
  }
  return *FProfiles;
}

TQVCompanyTriggers& TQVCompany::GetTriggers() {
  if (FTriggers == nullptr) {
    FTriggers = TQVCompanyTriggers::CreateChild(*this);
    FTriggers->GetCompanyID().SetAsString(GetCompanyID().GetAsString());
  }
  return *FTriggers;
}

// May change the company as well as the child: when schemainstanceid is blank, LinkByID writes the
// new record's id into it.
TQVSchemaInstance& TQVCompany::GetSchemaInstance() {
  if (FSchemaInstance == nullptr) {
    FSchemaInstance = TQVSchemaInstance::CreateChild(*this);
    LinkByID(GetSchemaInstanceID(), FSchemaInstance->GetSchemaInstanceID());
  }
  return *FSchemaInstance;
}

// Unlike GetSchemaInstance this copies in one direction only. The company's text is taken as it
// stands, so a blank schemainstanceid stays blank and no new link is made.
TQVQuickSchemaInstance& TQVCompany::GetQuickSchemaInstance() {
  if (FQuickSchemaInstance == nullptr) {
    FQuickSchemaInstance = TQVQuickSchemaInstance::CreateChild(*this);
    FQuickSchemaInstance->GetSchemaInstanceID().SetAsString(GetSchemaInstanceID().GetText());
    // Set on creation so that the flag is in place before a caller uses the record.
    FQuickSchemaInstance->GetHasSafeFieldNames().SetAsBoolean(true);
  }
  return *FQuickSchemaInstance;
}

// Asking for a review also brings the custom-field record into being, since the review must carry
// that record's id.
TQVSchemaInstanceReview& TQVCompany::GetReview() {
  if (FReview == nullptr) {
    // Read before the review is created: GetSchemaInstance settles the link with the company
    // first, so the id stored in the review is the one the company holds too.
    const std::string instanceId = GetSchemaInstance().GetSchemaInstanceID().GetAsString();
    FReview = TQVSchemaInstanceReview::CreateChild(*this);
    FReview->GetSchemaInstanceID().SetAsString(instanceId);
    LinkByID(GetSchemaInstanceReviewID(), FReview->GetSchemaInstanceReviewID());
  }
  return *FReview;
}

// Either returns true or throws; it does not return false. Name and type are checked first because
// the user loop compares against the type. A company without users passes the loop.
bool TQVCompany::Validate() {
  if (!GetName().HasValue() || GetName().GetText().empty()) throw EQVCompanyError(Translate(SErrorNoCompanyName));
  TQVPermissionUserTypeProperty& type = GetPermissionUserTypeID();
  if (!type.HasValue() || type.GetText().empty()) throw EQVCompanyError(Translate(SErrorNoPermissionUserType));
  // GetUsers creates the users child if there is none, so validating can add to the company and
  // have its key read through GetAsString.
  TQVUserList& users = GetUsers().GetUserList();
  for (int i = 0; i < users.Count(); ++i) {
    if (users.GetItem(i).GetPermissionUserTypeID().GetAsInteger() == type.GetAsInteger()) continue;
    // The message follows the company's type, not the user's. A company set to putBidder that
    // holds a user of another type reports sponsors among its users; for other company types the
    // text speaks of bidders.
    throw EQVCompanyError(Translate(type.GetAsInteger() == putBidder ? SErrorContainsBuyers : SErrorContainsBidders));
  }
  return true;
}

// ---- Lists of companies -----------------------------------------------------------------------

void ValidateCompanyIDs(const TQVObject& translator, const std::string& companyIds) {
  // The text "12,abc,7" gives three entries; 12 converts, abc throws with its own text in the
  // message, and 7 is not reached. A text without entries passes.
  TStringList ids;
  ids.SetCommaText(companyIds);
  for (int i = 0; i < ids.Count(); ++i) {
    int value = 0;
    if (!TryStrToInt(ids[i], value))
      throw EQVCompanyError(Format(translator.Translate(SErrorInvalidCompanyIDs), {ids[i]}));
  }
}

// Checks only the companyids text; the companies in the list are not validated. Passing this
// object as translator makes the message come from this class's texts.
bool TQVCompanies::Validate() {
  ValidateCompanyIDs(*this, GetCompanyIDs().GetText());
  return true;
}

TQVCompany& TQVCompanies::AddCompany() {
  TQVCompanyList& list = GetList();
  // AddItem returns the index of the new item, which is looked up again to give the caller a typed
  // reference.
  return list.GetItem(AddItem(TQVCompany::CreateNewChild(*this)));
}

// ---- Merging ----------------------------------------------------------------------------------

TQVMergeCompanies::~TQVMergeCompanies() = default;

// Drops both companies and the messages together, so a master or slave reference taken before the
// call is no longer valid.
void TQVMergeCompanies::ClearCache() {
  FMaster.reset();
  FSlave.reset();
  FExceptions.reset();
  TQVDataObject::ClearCache();
}

// No id is copied into a new master or slave, because the merge has no key of its own; the caller
// fills in the company ids.
TQVMasterCompany& TQVMergeCompanies::GetMasterCompany() {
  if (FMaster == nullptr) FMaster = TQVMasterCompany::CreateChild(*this);
  return *FMaster;
}

TQVSlaveCompany& TQVMergeCompanies::GetSlaveCompany() {
  if (FSlave == nullptr) FSlave = TQVSlaveCompany::CreateChild(*this);
  return *FSlave;
}

TQVExceptions& TQVMergeCompanies::GetExceptions() {
  if (FExceptions == nullptr) FExceptions = TQVExceptions::CreateChild(*this);
  return *FExceptions;
}

// Checks run from cheap to costly, and the first failure decides the message. If both companies
// break their own rules, the slave's error is the one reported, as it is validated first.
bool TQVMergeCompanies::Validate() {
  // The text of a key is read without making a temporary one.
  const std::string masterId = GetMasterCompany().GetCompanyID().GetText();
  // Both ids are taken before the Validate calls below, which read the company key through
  // GetAsString. Reading them afterwards could let a company nobody chose pass as chosen.
  const std::string slaveId = GetSlaveCompany().GetCompanyID().GetText();
  if (masterId.empty()) throw EQVCompanyError(Translate(SErrorNoMasterCompany));
  if (slaveId.empty()) throw EQVCompanyError(Translate(SErrorNoSlaveCompany));
  if (masterId == slaveId) throw EQVCompanyError(Translate(SErrorSameCompany));
  GetSlaveCompany().Validate();
  GetMasterCompany().Validate();
  // Comes last because each company's Validate has by now made sure that its type is present, so
  // two real values are compared.
  if (GetMasterCompany().GetPermissionUserTypeID().GetAsInteger() !=
      GetSlaveCompany().GetPermissionUserTypeID().GetAsInteger())
    throw EQVCompanyError(Translate(SErrorDifferentTypes));
  return true;
}

// ---- Import -----------------------------------------------------------------------------------

TQVImportCompany& TQVImportCompanies::AddImportCompany() {
  // Works like AddCompany, but the item is a TQVImportCompany and so also carries the successful
  // flag.
  TQVImportCompanyList& list = GetList();
  return list.GetItem(AddItem(TQVImportCompany::CreateNewChild(*this)));
}

// ---- Categories -------------------------------------------------------------------------------

TQVCompanyCategory::~TQVCompanyCategory() = default;

void TQVCompanyCategory::ClearCache() {
  FCategories.reset();
  TQVDataObject::ClearCache();
}

// Virtual so that the root category can answer differently while GetCategories stays the same for
// both.
std::string TQVCompanyCategory::ParentKey() { return GetCategoryID().GetAsString(); }

TQVCompanyCategories& TQVCompanyCategory::GetCategories() {
  if (FCategories == nullptr) {
    // Goes through ParentKey and not straight to the category id; otherwise the root would ask for
    // the children of a key of its own instead of the top level.
    const std::string key = ParentKey();
    FCategories = TQVCompanyCategories::CreateChild(*this);
    FCategories->GetCategoryID().SetAsString(key);
  }
  return *FCategories;
}

// Static, so the root's caption can be had without a category object; the translator passed in
// decides whose texts are searched.
std::string TQVCompanyCategory::RootCategoryName(const TQVObject& translator) {
  return translator.Translate(SRootCompanyCategoryName);
}

// ---- Overview ---------------------------------------------------------------------------------

TQVCompanyOverview::~TQVCompanyOverview() = default;

void TQVCompanyOverview::ClearCache() {
  FSchemas.reset();
  TQVDataObject::ClearCache();
}

// Same pattern as the company's children: the id is copied once, at creation, and the object lives
// until ClearCache.
TQVCompanySchemas& TQVCompanyOverview::GetSchemas() {
  if (FSchemas == nullptr) {
    FSchemas = TQVCompanySchemas::CreateChild(*this);
    FSchemas->GetCompanyID().SetAsString(GetCompanyID().GetAsString());
  }
  return *FSchemas;
}

TQVSchemaList& TQVCompanySchemas::GetList() { return GetItemsAs<TQVSchemaList>(); }

TQVSchema& TQVCompanySchemas::AddSchema() {
  TQVSchemaList& list = GetList();
  return list.GetItem(AddItem(TQVSchema::CreateNewChild(*this)));
}

// ---- Comparison -------------------------------------------------------------------------------

bool TQVCompanyComparison::Validate() {
  // The message is the one of the company lists.
  struct TCompaniesTranslator : TQVObject {
    // Answers with the list class's name, so the shared message is looked up there and needs no
    // second translation under the comparison's name.
    std::string_view ClassName() const override { return "TQVCompanies"; }
  } translator;
  ValidateCompanyIDs(translator, GetCompanyIDs().GetText());
  return true;
}

namespace {

// The text 5" pipe becomes "5"" pipe". Since each cell is wrapped in quotes, commas and line
// breaks inside a value do not split it.
std::string QuotedCell(const std::string& text) { return "\"" + StringReplace(text, "\"", "\"\"", rfReplaceAll) + "\""; }

}  // namespace

// The columns vector is built once and drives both the header and the rows, which keeps them
// aligned. It holds plain pointers into fieldDefinitions, so the definitions must not be changed
// or cleared while the text is being built.
std::string TQVCompanyComparison::GetCsvText(TQVSchemaFieldDefinitions& fieldDefinitions) {
  std::vector<TQVSchemaFieldDefinition*> columns;
  TQVSchemaFieldDefinitionList& definitions = fieldDefinitions.GetDefinitions();
  for (int i = 0; i < definitions.Count(); ++i) {
    TQVSchemaFieldDefinition& definition = definitions.GetItem(i);
    if (definition.GetIsDeleted().GetAsBoolean()) continue;
    // Attachment fields are left out whatever GetIncludeAttachments says, as that property is not
    // consulted here.
    if (definition.GetSchemaFieldTypeID().GetAsInteger() == sftAttachment) continue;
    columns.push_back(&definition);
  }
  // Orders by field name without regard to case, then by id so that fields of the same name have a
  // settled order. The ids are compared as text, so 10 comes before 9.
  std::stable_sort(columns.begin(), columns.end(), [](TQVSchemaFieldDefinition* a, TQVSchemaFieldDefinition* b) {
    const int byName = CompareText(a->GetFieldName().GetText(), b->GetFieldName().GetText());
    if (byName != 0) return byName < 0;
    return CompareText(a->GetSchemaFieldDefinitionID().GetText(), b->GetSchemaFieldDefinitionID().GetText()) < 0;
  });

  std::string text;
  // Each name brings its own leading comma, which leaves an empty first cell above the company
  // names. With fields City and Size the header is ,"City","Size" and a row reads
  // "Alpha","Paris","12".
  for (TQVSchemaFieldDefinition* column : columns) text += "," + QuotedCell(column->GetFieldName().GetText());
  text += "\r\n";
  TQVCompanyList& companies = GetList();
  for (int i = 0; i < companies.Count(); ++i) {
    TQVCompany& company = companies.GetItem(i);
    text += QuotedCell(company.GetName().GetText());
    // Creates the quick record if the company has none, so building the text can add a child to
    // the company.
    TQVQuickSchemaInstance& record = company.GetQuickSchemaInstance();
    for (TQVSchemaFieldDefinition* column : columns) {
      std::string cell;
      // Without a matching property the cell stays empty but is still written as a pair of quotes,
      // so later columns do not shift left.
      if (TQVProperty* property = record.GetValuePropertyForDefinition(*column)) {
        // Booleans are recognised by the property's class and dates by the column's field type.
        // Both need a value; a property without one falls through to GetDisplayText, so a missing
        // boolean is not written as False.
        if (dynamic_cast<TQVBooleanProperty*>(property) != nullptr && property->HasValue())
          cell = Translate(static_cast<TQVBooleanProperty*>(property)->GetAsBoolean() ? SArrayBooleanTrue
                                                                                       : SArrayBooleanFalse);
        else if (column->GetSchemaFieldTypeID().GetAsInteger() == sftDateTime && property->HasValue())
          cell = column->FormatValue(property->GetText());
        else
          cell = property->GetDisplayText();
      }
      text += "," + QuotedCell(cell);
    }
    text += "\r\n";
  }
  return text;
}

void TQVCompanyComparison::ExportToCsv(const std::string& fileName, TQVSchemaFieldDefinitions& fieldDefinitions) {
  // The text is finished before the file is opened, because opening truncates it. If building the
  // text throws, an existing file keeps its content.
  const std::string text = GetCsvText(fieldDefinitions);
  // Binary mode keeps the CR LF pairs as they are; in text mode Windows would expand each LF again
  // and write CR CR LF.
  std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
  if (!file) throw EQuarnelError(Format(SFCreateError, {fileName, std::string(std::strerror(errno))}));
  file << text;
  // Closing flushes the buffer, so a full disk may show only now. The stream's failure state
  // persists, and the single test after the close therefore covers the write as well.
  file.close();
  if (!file) throw EQuarnelError(Format(SFCreateError, {fileName, std::string(std::strerror(errno))}));
}

// ---- Registration -----------------------------------------------------------------------------

void RegisterCompanyDataObjects() {
  // Only data object classes are registered, not the list classes, which are reached through their
  // parents' descriptions. TQVCompanySchemas is absent too, being reached through the overview.
  RegisterDataObjectClass(TQVCompany::ClassInfo);
  RegisterDataObjectClass(TQVCompanies::ClassInfo);
  RegisterDataObjectClass(TQVCompanyProfileUsers::ClassInfo);
  RegisterDataObjectClass(TQVCompanyProfile::ClassInfo);
  RegisterDataObjectClass(TQVCompanyProfiles::ClassInfo);
  RegisterDataObjectClass(TQVCompanyAssignProfiles::ClassInfo);
  RegisterDataObjectClass(TQVMasterCompany::ClassInfo);
  RegisterDataObjectClass(TQVSlaveCompany::ClassInfo);
  RegisterDataObjectClass(TQVMergeCompanies::ClassInfo);
  RegisterDataObjectClass(TQVImportCompany::ClassInfo);
  RegisterDataObjectClass(TQVImportCompanies::ClassInfo);
  RegisterDataObjectClass(TQVCompanyCategory::ClassInfo);
  RegisterDataObjectClass(TQVCompanyCategories::ClassInfo);
  RegisterDataObjectClass(TQVCompanyCategoryRoot::ClassInfo);
  // Triggers and the supplier network register their own classes, so one call of this function
  // covers them as well.
  RegisterCompanyTriggerDataObjects();
  RegisterSupplierNetworkDataObjects();
  RegisterDataObjectClass(TQVCompanyOverview::ClassInfo);
  RegisterDataObjectClass(TQVCompanyComparison::ClassInfo);
  RegisterDataObjectClass(TQVSupplierManagementDashboard::ClassInfo);
  RegisterDataObjectClass(TQVSupplierManagementStatistics::ClassInfo);
  RegisterDataObjectClass(TQVSupplierManagementProfilesByStatus::ClassInfo);
  RegisterDataObjectClass(TQVSupplierManagementAssignedProfileStatistics::ClassInfo);
  RegisterDataObjectClass(TQVSupplierManagementAssignedProfileStatistic::ClassInfo);
  RegisterDataObjectClass(TQVSupplierManagementSavedSearchStatistics::ClassInfo);
  RegisterDataObjectClass(TQVSupplierManagementSavedSearchStatistic::ClassInfo);
  RegisterDataObjectClass(TQVSupplierManagementProfilesToBeReviewed::ClassInfo);
  RegisterDataObjectClass(TQVSupplierManagementProfileToBeReviewed::ClassInfo);
  RegisterDataObjectClass(TQVSupplierManagementRecentProfileActivities::ClassInfo);
  RegisterDataObjectClass(TQVSupplierManagementRecentProfileActivity::ClassInfo);
}
