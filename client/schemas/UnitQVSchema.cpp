/*
 * Implements the layout tree of a schema, whose pages hold placed fields, along with its
 * collections and definition folders. Page and field lists are built on first access, owned by
 * their parent and dropped by ClearCache, so references to them must not be kept across it. The
 * Find methods skip deleted items but still return hidden ones, while visible positions and
 * HasVisibleFields count only what is shown. InstallSchemaEntryPoints registers two callbacks, one
 * creating a schema and one telling whether a schema shows any field.
 */
#include "client/schemas/UnitQVSchema.h"

#include "client/core/UnitModuleEntryPoints.h"

const TQVDataObjectClass TQVSchemaField::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaField>("TQVSchemaField").WithElementName("qn:schemafield");
// Class infos are initialised in the order written, so an item's info stands before the list that
// takes it, and a list's before its collection.
const TQVDataObjectListClass TQVSchemaFieldList::ClassInfo =
    TQVDataObjectListClass::Of<TQVSchemaFieldList>("TQVSchemaFieldList").WithItemClass(TQVSchemaField::ClassInfo);
const TQVDataObjectClass TQVSchemaPage::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaPage>("TQVSchemaPage").WithElementName("qn:schemapage");
const TQVDataObjectListClass TQVSchemaPageList::ClassInfo =
    TQVDataObjectListClass::Of<TQVSchemaPageList>("TQVSchemaPageList").WithItemClass(TQVSchemaPage::ClassInfo);
const TQVDataObjectClass TQVSchema::ClassInfo =
    TQVDataObjectClass::Of<TQVSchema>("TQVSchema").WithElementName("qn:schema");
const TQVDataObjectListClass TQVSchemaList::ClassInfo =
    TQVDataObjectListClass::Of<TQVSchemaList>("TQVSchemaList").WithItemClass(TQVSchema::ClassInfo);
const TQVDataObjectClass TQVSchemas::ClassInfo = TQVDataObjectClass::Of<TQVSchemas>("TQVSchemas")
                                                     .WithElementName("qn:schemas")
                                                     .WithList(TQVSchemaList::ClassInfo, "qn:schema");
const TQVDataObjectClass TQVSchemaFields::ClassInfo = TQVDataObjectClass::Of<TQVSchemaFields>("TQVSchemaFields")
                                                          .WithElementName("qn:schemafields")
                                                          .WithList(TQVSchemaFieldList::ClassInfo, "qn:schemafield");
const TQVDataObjectClass TQVSchemaAndFieldDefinitions::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaAndFieldDefinitions>("TQVSchemaAndFieldDefinitions")
        .WithElementName("qn:schemaandfielddefinitions");
const TQVDataObjectClass TQVSchemaFieldDefinitionFolder::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaFieldDefinitionFolder>("TQVSchemaFieldDefinitionFolder")
        .WithElementName("qn:schemafielddefinitionfolder");
// No element name is set at this level; the two concrete root folders below each bring their own.
const TQVDataObjectClass TQVSchemaFieldDefinitionRootFolder::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaFieldDefinitionRootFolder>("TQVSchemaFieldDefinitionRootFolder");
const TQVDataObjectClass TQVSchemaFieldDefinitionRootFolderContractManagement::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaFieldDefinitionRootFolderContractManagement>(
        "TQVSchemaFieldDefinitionRootFolderContractManagement")
        .WithElementName("qn:schemafielddefinitionrootfoldercontractmanagement");
const TQVDataObjectClass TQVSchemaFieldDefinitionRootFolderSupplierManagement::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaFieldDefinitionRootFolderSupplierManagement>(
        "TQVSchemaFieldDefinitionRootFolderSupplierManagement")
        .WithElementName("qn:schemafielddefinitionrootfoldersuppliermanagement");

// ---- Fields -----------------------------------------------------------------------------------------

void TQVSchemaField::InitNewChild(TQVDataObject& parent) {
  // Under any other parent, such as a TQVSchemaFields collection, the cast gives null and no page
  // id is set.
  if (auto* page = dynamic_cast<TQVSchemaPage*>(&parent))
    GetSchemaPageID().SetAsString(page->GetSchemaPageID().GetAsString());
}

int TQVSchemaField::GetVisiblePosition(TQVSchemaPage& page) {
  if (!IsShown()) return -1;
  const int row = GetRowNumber().GetAsInteger();
  TQVSchemaFieldList& fields = page.GetFields();
  // The position is counted, not taken from the index, because the list follows element order.
  // Shown fields with rows 10, 20, 20 and 30 get positions 1, 2, 2 and 4: equal rows share a
  // position, and the next one skips ahead.
  int position = 1;
  for (int i = 0; i < fields.Count(); ++i) {
    TQVSchemaField& field = fields.GetItem(i);
    if (field.IsShown() && field.GetRowNumber().GetAsInteger() < row) ++position;
  }
  return position;
}

// ---- Pages ------------------------------------------------------------------------------------------

void TQVSchemaPage::ClearCache() {
  // This ends the list and any reference GetFields gave out; the next GetFields builds another.
  FFields.reset();
  TQVDataObject::ClearCache();
}

void TQVSchemaPage::InitNewChild(TQVDataObject& parent) {
  // A page created under anything but a schema is left without a schema id.
  if (auto* schema = dynamic_cast<TQVSchema*>(&parent)) GetSchemaID().SetAsString(schema->GetSchemaID().GetAsString());
}

bool TQVSchemaPage::Validate() {
  // Failure is reported by exception and never by a false result, so a caller has to handle
  // EQuarnelError rather than test the return value.
  if (GetName().GetAsString().empty()) throw EQuarnelError(Translate(SErrorPageNameRequired));
  return true;
}

TQVSchemaFieldList& TQVSchemaPage::GetFields() {
  if (FFields == nullptr) FFields = TQVSchemaFieldList::Create(*this, lsBuildAll, "qn:schemafield");
  return *FFields;
}

TQVSchemaField* TQVSchemaPage::FindFieldByDefinition(TQVSchemaFieldDefinition& definition) {
  // Passes the definition's id on, so both lookups follow the same matching and deletion rules.
  return FindFieldByDefinitionID(definition.GetSchemaFieldDefinitionID().GetAsString());
}

TQVSchemaField* TQVSchemaPage::FindFieldByDefinitionID(std::string_view definitionId) {
  TQVSchemaFieldList& fields = GetFields();
  for (int i = 0; i < fields.Count(); ++i) {
    TQVSchemaField& field = fields.GetItem(i);
    // Skipping deleted fields lets a definition that was removed and placed again resolve to its
    // live placement, even when the deleted one comes first in the list.
    if (!field.GetIsDeleted().GetAsBoolean() && field.GetSchemaFieldDefinitionID().GetAsString() == definitionId)
      return &field;
  }
  return nullptr;
}

TQVSchemaField* TQVSchemaPage::FindFieldByID(std::string_view id) {
  TQVSchemaFieldList& fields = GetFields();
  for (int i = 0; i < fields.Count(); ++i) {
    TQVSchemaField& field = fields.GetItem(i);
    // The pointer refers to an item of the page's list, so it must not be kept past ClearCache.
    if (!field.GetIsDeleted().GetAsBoolean() && field.GetSchemaFieldID().GetText() == id) return &field;
  }
  return nullptr;
}

int TQVSchemaPage::GetVisiblePosition(TQVSchema& schema) {
  if (!IsShown()) return -1;
  const int order = GetSortOrder().GetAsInteger();
  TQVSchemaPageList& pages = schema.GetPages();
  // Shown pages with sort orders 5, 5 and 8 get positions 1, 1 and 3. A hidden page with order 1
  // would change none of them, as it is not counted.
  int position = 1;
  for (int i = 0; i < pages.Count(); ++i) {
    TQVSchemaPage& page = pages.GetItem(i);
    if (page.IsShown() && page.GetSortOrder().GetAsInteger() < order) ++position;
  }
  return position;
}

// ---- Schemas ----------------------------------------------------------------------------------------

void TQVSchema::ClearCache() {
  FPages.reset();
  TQVDataObject::ClearCache();
}

bool TQVSchema::Validate() {
  // Throws rather than returning false, as the page's Validate does. Only the schema's own name is
  // tested; its pages are not validated from here.
  if (GetName().GetAsString().empty()) throw EQuarnelError(Translate(SErrorNoSchemaName));
  return true;
}

TQVSchemaPageList& TQVSchema::GetPages() {
  if (FPages == nullptr) FPages = TQVSchemaPageList::Create(*this, lsBuildAll, "qn:schemapage");
  return *FPages;
}

TQVSchemaPage* TQVSchema::FindPageOfDefinition(TQVSchemaFieldDefinition& definition) {
  TQVSchemaPageList& pages = GetPages();
  for (int i = 0; i < pages.Count(); ++i) {
    TQVSchemaPage& page = pages.GetItem(i);
    // A deleted page is passed over even if its fields carry no deleted flag of their own.
    // FindFieldByDefinition walks the pages with the same test and order, so the field it finds
    // lies on the page returned here.
    if (!page.GetIsDeleted().GetAsBoolean() && page.FindFieldByDefinition(definition) != nullptr) return &page;
  }
  return nullptr;
}

TQVSchemaField* TQVSchema::FindFieldByDefinition(TQVSchemaFieldDefinition& definition) {
  TQVSchemaPageList& pages = GetPages();
  for (int i = 0; i < pages.Count(); ++i) {
    TQVSchemaPage& page = pages.GetItem(i);
    if (page.GetIsDeleted().GetAsBoolean()) continue;
    if (TQVSchemaField* field = page.FindFieldByDefinition(definition)) return field;
  }
  return nullptr;
}

TQVSchemaField* TQVSchema::FindFieldByID(std::string_view id) {
  TQVSchemaPageList& pages = GetPages();
  for (int i = 0; i < pages.Count(); ++i) {
    TQVSchemaPage& page = pages.GetItem(i);
    if (page.GetIsDeleted().GetAsBoolean()) continue;
    // The search goes on to the next page when this one has no match, so null means that no
    // remaining page holds the field.
    if (TQVSchemaField* field = page.FindFieldByID(id)) return field;
  }
  return nullptr;
}

bool TQVSchema::HasVisibleFields() {
  TQVSchemaPageList& pages = GetPages();
  for (int i = 0; i < pages.Count(); ++i) {
    TQVSchemaPage& page = pages.GetItem(i);
    // Both levels must be tested: a field marked visible on a hidden or deleted page is not shown.
    // The search ends at the first shown field.
    if (!page.IsShown()) continue;
    TQVSchemaFieldList& fields = page.GetFields();
    for (int j = 0; j < fields.Count(); ++j)
      if (fields.GetItem(j).IsShown()) return true;
  }
  return false;
}

// ---- Collections ------------------------------------------------------------------------------------

TQVSchema& TQVSchemas::AddSchema() {
  TQVSchemaList& list = GetList();
  std::unique_ptr<TQVSchema> schema = TQVSchema::CreateNewChild(*this);
  // The type is set before the schema joins the list. GetSchemaTypeID is virtual, so a derived
  // collection can supply a type of its own here.
  schema->Parser().SetAttribute("schematypeid", GetSchemaTypeID().GetText());
  // The move leaves the local pointer empty, so the result is read back from the list by index.
  const int index = AddItem(std::move(schema));
  return list.GetItem(index);
}

TQVSchemaField& TQVSchemaFields::AddField() {
  TQVSchemaFieldList& list = GetList();
  const int index = AddItem(TQVSchemaField::CreateNewChild(*this));
  return list.GetItem(index);
}

void TQVSchemaAndFieldDefinitions::ClearCache() {
  // Both children are dropped together; references from GetSchema and GetFieldDefinitions end
  // here.
  FSchema.reset();
  FFieldDefinitions.reset();
  TQVDataObject::ClearCache();
}

TQVSchema& TQVSchemaAndFieldDefinitions::GetSchema() {
  if (FSchema == nullptr) FSchema = TQVSchema::CreateChild(*this);
  return *FSchema;
}

TQVSchemaFieldDefinitions& TQVSchemaAndFieldDefinitions::GetFieldDefinitions() {
  if (FFieldDefinitions == nullptr) FFieldDefinitions = TQVSchemaFieldDefinitions::CreateChild(*this);
  return *FFieldDefinitions;
}

// ---- Root folders -----------------------------------------------------------------------------------

TQVSchemaTypeProperty& TQVSchemaFieldDefinitionRootFolderContractManagement::GetSchemaTypeID() {
  // The qualified call reaches the base getter; an unqualified one would call this override again
  // without end. Note that reading has a side effect: each call sets the type on the property
  // before returning it.
  TQVSchemaTypeProperty& property = TQVSchemaFieldDefinitionFolder::GetSchemaTypeID();
  property.SetAsInteger(stContract);
  return property;
}

TQVStringProperty& TQVSchemaFieldDefinitionRootFolderContractManagement::GetName() {
  TQVStringProperty& property = TQVSchemaFieldDefinitionFolder::GetName();
  // The caption is set anew on each call, so callers get what Translate returns at that moment and
  // not a name stored earlier.
  property.SetAsString(Translate(SRootFolderContractManagement));
  return property;
}

TQVSchemaTypeProperty& TQVSchemaFieldDefinitionRootFolderSupplierManagement::GetSchemaTypeID() {
  TQVSchemaTypeProperty& property = TQVSchemaFieldDefinitionFolder::GetSchemaTypeID();
  // Supplier management folders carry the company profile type, again written on every read.
  property.SetAsInteger(stCompanyProfile);
  return property;
}

TQVStringProperty& TQVSchemaFieldDefinitionRootFolderSupplierManagement::GetName() {
  TQVStringProperty& property = TQVSchemaFieldDefinitionFolder::GetName();
  // As with the contract folder, a name assigned through the returned property lasts only until
  // the next GetName.
  property.SetAsString(Translate(SRootFolderSupplierManagement));
  return property;
}

// ---- Entry points -----------------------------------------------------------------------------------

void InstallSchemaEntryPoints() {
  // Spelling out the base pointer type makes the callback return a TQVDataObject, so its user need
  // not know TQVSchema.
  SetSchemaEntryPoints([] { return std::unique_ptr<TQVDataObject>(TQVSchema::Create()); },
                       [](const TQVDataObject& schema) {
                         // The page and field lists are caches of the element; reading them
                         // changes no data.
                         auto* typed = dynamic_cast<TQVSchema*>(const_cast<TQVDataObject*>(&schema));
                         // An object of another class answers false instead of raising an error.
                         return typed != nullptr && typed->HasVisibleFields();
                       });
}
