/*
 * Gives the audit log's entries, searches and details documents their element names, child lists
 * and derived values. A search, the log or a details object builds a child list on the first call
 * of its getter and keeps it until ClearCache, so a reference to such a list must not be used
 * after that call. New entries go through CreateNewEntry, which marks the log as modified, and
 * AddEntry then fills in their attributes. RegisterAuditLogDataObjects hands the element classes
 * to the registry.
 */
#include "client/admin/UnitQVAuditLog.h"

#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQuarnelTranslationManager.h"

// The index is the object type number, so the order must follow the alt constants: index 9,
// altPermissionRole, is "Permission Role". A new type needs its constant, its literal here and a
// higher AuditLogObjectTypeCount together.
const char* const SAuditLogObjectTypeNames[AuditLogObjectTypeCount] = {
    "_KAuditLogObjectTypes|None",       "_KAuditLogObjectTypes|Project",
    "_KAuditLogObjectTypes|Survey",     "_KAuditLogObjectTypes|Bid",
    "_KAuditLogObjectTypes|Document",   "_KAuditLogObjectTypes|Attachment",
    "_KAuditLogObjectTypes|Company",    "_KAuditLogObjectTypes|User",
    "_KAuditLogObjectTypes|Contract",   "_KAuditLogObjectTypes|Permission Role",
    "_KAuditLogObjectTypes|Award Details",
};

// The range is checked before the table is read, so -1 and 11 give an empty string while 10 gives
// the translated "Award Details".
std::string AuditLogObjectTypeName(int objectType) {
  if (objectType < 0 || objectType >= AuditLogObjectTypeCount) return {};
  return Translate(AuditLogObjectTypesNamespace, SAuditLogObjectTypeNames[objectType]);
}

// ---- Entries ------------------------------------------------------------------------------------

const TQVDataObjectClass TQVAuditLogEntry::ClassInfo =
    TQVDataObjectClass::Of<TQVAuditLogEntry>("TQVAuditLogEntry").WithElementName("qn:auditlogentry");
const TQVDataObjectClass TQVAuditLogProjectEntry::ClassInfo =
    TQVDataObjectClass::Of<TQVAuditLogProjectEntry>("TQVAuditLogProjectEntry")
        .WithElementName("qn:auditlogprojectentry");
// Must stay below the entry's ClassInfo: the static objects of one source file are initialised
// from top to bottom, so the item class is ready when it is passed here.
const TQVDataObjectListClass TQVAuditLogEntryList::ClassInfo =
    TQVDataObjectListClass::Of<TQVAuditLogEntryList>("TQVAuditLogEntryList").WithItemClass(TQVAuditLogEntry::ClassInfo);

// Decides by the identifier, not by the name: when the id is missing or 0, the translated system
// name overwrites whatever name is there. The text is stored in the property itself, so merely
// reading the name of such an entry changes the entry. With another id the name comes back as it
// stands, even when empty.
TQVStringProperty& TQVAuditLogEntry::NameWithSystemDefault(const char* idName, const char* nameName) {
  TQVStringProperty& name = GetPropertyNoDefault<TQVStringProperty>(nameName);
  TQVIntegerProperty& id = GetPropertyNoDefault<TQVIntegerProperty>(idName);
  if (!id.HasValue() || id.GetAsInteger() == 0) name.SetAsString(Translate(SSystemUserName));
  return name;
}

TQVStringProperty& TQVAuditLogEntry::GetUserName() { return NameWithSystemDefault("userid", "username"); }

TQVStringProperty& TQVAuditLogEntry::GetPerformedByUserName() {
  return NameWithSystemDefault("performedbyuserid", "performedbyusername");
}

// The object is tested before the parent, so a project inside another project reports its own
// identifier. A document (type 4) whose parent has type 1 falls through to the second test and
// reports the parent's.
std::string TQVAuditLogEntry::GetProjectExternalID() {
  if (GetObjectTypeID().HasValue() && GetObjectTypeID().GetAsInteger() == altProject)
    return GetObjectExternalID().GetAsString();
  if (GetParentObjectTypeID().HasValue() && GetParentObjectTypeID().GetAsInteger() == altProject)
    return GetParentObjectExternalID().GetAsString();
  return {};
}

// ---- Searches -----------------------------------------------------------------------------------

const TQVDataObjectClass TQVAuditLogSearch::ClassInfo =
    TQVDataObjectClass::Of<TQVAuditLogSearch>("TQVAuditLogSearch").WithElementName("qn:auditlogsearch");
const TQVDataObjectClass TQVAuditLogProjectSearch::ClassInfo =
    TQVDataObjectClass::Of<TQVAuditLogProjectSearch>("TQVAuditLogProjectSearch")
        .WithElementName("qn:auditlogprojectsearch");

void TQVAuditLogSearch::ClearCache() {
  FEntries.reset();
  TQVDataObject::ClearCache();
}

TQVAuditLogEntryList& TQVAuditLogSearch::GetEntries() {
  if (FEntries == nullptr) FEntries = TQVAuditLogEntryList::Create(*this, lsBuildAll, "qn:auditlogentry");
  return *FEntries;
}

// Drops only the list this class adds; the inherited ClearCache then drops the general entries and
// goes on to the base object.
void TQVAuditLogProjectSearch::ClearCache() {
  FProjectEntries.reset();
  TQVAuditLogSearch::ClearCache();
}

// Uses the same list class as GetEntries and differs only in the element name, so both lists can
// exist side by side over one search.
TQVAuditLogEntryList& TQVAuditLogProjectSearch::GetProjectEntries() {
  if (FProjectEntries == nullptr)
    FProjectEntries = TQVAuditLogEntryList::Create(*this, lsBuildAll, "qn:auditlogprojectentry");
  return *FProjectEntries;
}

// ---- The log ------------------------------------------------------------------------------------

const TQVDataObjectClass TQVAuditLog::ClassInfo =
    TQVDataObjectClass::Of<TQVAuditLog>("TQVAuditLog").WithElementName("qn:auditlog");

void TQVAuditLog::ClearCache() {
  FEntries.reset();
  TQVDataObject::ClearCache();
}

TQVAuditLogEntryList& TQVAuditLog::GetEntries() {
  if (FEntries == nullptr) FEntries = TQVAuditLogEntryList::Create(*this, lsBuildAll, "qn:auditlogentry");
  return *FEntries;
}

// Going through GetEntries makes sure the list exists before the child is added. The entry is
// fetched back by the index Add returned, because the caller needs the object the list now holds.
TQVAuditLogEntry& TQVAuditLog::CreateNewEntry() {
  TQVAuditLogEntryList& entries = GetEntries();
  const int index = entries.Add(TQVAuditLogEntry::CreateNewChild(*this));
  SetModified(true);
  return entries.GetItem(index);
}

// Sets neither user names nor external identifiers. A userId or performedByUserId of 0 later makes
// the matching name getter answer with the system name.
TQVAuditLogEntry& TQVAuditLog::AddEntry(int userId, int performedByUserId, int parentObjectType, int parentObjectId,
                                        int objectType, int objectId, int actionTypeId, const std::string& rawData) {
  TQVAuditLogEntry& entry = CreateNewEntry();
  entry.GetActionDateTime().SetAsDateTime(Now());
  entry.GetUserID().SetAsInteger(userId);
  entry.GetPerformedByUserID().SetAsInteger(performedByUserId);
  // The parent is left out only when both type and id match the object's. Project 12 under project
  // 12 gets no parent attributes; survey 12 under project 12 does, because the types differ
  // although the numbers are equal.
  if (parentObjectType != objectType || parentObjectId != objectId) {
    entry.GetParentObjectTypeID().SetEnumValue(parentObjectType);
    entry.GetParentObjectID().SetAsInteger(parentObjectId);
  }
  entry.GetObjectTypeID().SetEnumValue(objectType);
  entry.GetObjectID().SetAsInteger(objectId);
  entry.GetActionTypeID().SetAsInteger(actionTypeId);
  entry.GetRawData().SetAsString(rawData);
  return entry;
}

// Passing the object as its own parent makes the comparison in AddEntry fail, so the entry is
// stored without parent attributes.
TQVAuditLogEntry& TQVAuditLog::AddOwnEntry(int userId, int objectType, int objectId, int actionTypeId,
                                           const std::string& rawData) {
  return AddEntry(userId, userId, objectType, objectId, objectType, objectId, actionTypeId, rawData);
}

// ---- Details ------------------------------------------------------------------------------------

const TQVDataObjectClass TQVAuditLogDetailsObjectChange::ClassInfo =
    TQVDataObjectClass::Of<TQVAuditLogDetailsObjectChange>("TQVAuditLogDetailsObjectChange")
        .WithElementName("al:change");
const TQVDataObjectListClass TQVAuditLogDetailsObjectChangeList::ClassInfo =
    TQVDataObjectListClass::Of<TQVAuditLogDetailsObjectChangeList>("TQVAuditLogDetailsObjectChangeList")
        .WithItemClass(TQVAuditLogDetailsObjectChange::ClassInfo);
const TQVDataObjectClass TQVAuditLogDetailsObject::ClassInfo =
    TQVDataObjectClass::Of<TQVAuditLogDetailsObject>("TQVAuditLogDetailsObject").WithElementName("al:object");
const TQVDataObjectListClass TQVAuditLogDetailsObjectList::ClassInfo =
    TQVDataObjectListClass::Of<TQVAuditLogDetailsObjectList>("TQVAuditLogDetailsObjectList")
        .WithItemClass(TQVAuditLogDetailsObject::ClassInfo);

// Both lists go before the base clears its own cache; the getters build them again on their next
// call.
void TQVAuditLogDetailsObject::ClearCache() {
  FChanges.reset();
  FObjects.reset();
  TQVDataObject::ClearCache();
}

TQVAuditLogDetailsObjectChangeList& TQVAuditLogDetailsObject::GetChanges() {
  if (FChanges == nullptr) FChanges = TQVAuditLogDetailsObjectChangeList::Create(*this, lsBuildAll, "al:change");
  return *FChanges;
}

// The children are "al:object" elements like this one, so a details document can nest objects to
// any depth, each level with its own changes.
TQVAuditLogDetailsObjectList& TQVAuditLogDetailsObject::GetObjects() {
  if (FObjects == nullptr) FObjects = TQVAuditLogDetailsObjectList::Create(*this, lsBuildAll, "al:object");
  return *FObjects;
}

void RegisterAuditLogDataObjects() {
  RegisterDataObjectClass(TQVAuditLogDetailsObjectChange::ClassInfo);
  RegisterDataObjectClass(TQVAuditLogDetailsObject::ClassInfo);
  RegisterDataObjectClass(TQVAuditLogEntry::ClassInfo);
  RegisterDataObjectClass(TQVAuditLog::ClassInfo);
  RegisterDataObjectClass(TQVAuditLogSearch::ClassInfo);
  RegisterDataObjectClass(TQVAuditLogProjectSearch::ClassInfo);
  RegisterDataObjectClass(TQVAuditLogProjectEntry::ClassInfo);
}
