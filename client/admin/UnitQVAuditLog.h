#pragma once
// The audit log as data objects: the search with its criteria and result entries, the entries,
// the object-type enumeration and the element classes of an entry's details document. The client
// only searches the log; AddEntry and its kin build entries for the service to store.

#include <memory>
#include <string>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"

// Translation namespace and literals of the object types (value = index).
inline constexpr const char* AuditLogObjectTypesNamespace = "KAuditLogObjectTypes";
inline constexpr int AuditLogObjectTypeCount = 11;
extern const char* const SAuditLogObjectTypeNames[AuditLogObjectTypeCount];
inline constexpr const char* SSystemUserName = "_CSystemUserName|(System-Generated)";

// Object types.
inline constexpr int altNone = 0;
inline constexpr int altProject = 1;
inline constexpr int altSurvey = 2;
inline constexpr int altBid = 3;
inline constexpr int altDocument = 4;
inline constexpr int altAttachment = 5;
inline constexpr int altCompany = 6;
inline constexpr int altUser = 7;
inline constexpr int altContract = 8;
inline constexpr int altPermissionRole = 9;
inline constexpr int altAwardDetails = 10;

// The namespace of the details documents.
inline constexpr const char* AuditLogDetailsNamespaceDeclaration = "xmlns:al=\"quarnel-audit-log-1.0\"";

// The translated name of an object type; empty for a value outside the table.
std::string AuditLogObjectTypeName(int objectType);

class TQVAuditLogObjectTypeProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
  // Keeps the low 7 bits of the type number.
  void SetEnumValue(int objectType) { SetAsInteger(objectType & 0x7F); }
};

class TQVAuditLogEntry : public TQVDataObject {
  QV_DATA_OBJECT(TQVAuditLogEntry, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return &GetAuditLogID(); }

  TQVIDProperty& GetAuditLogID() { return GetPropertyNoDefault<TQVIDProperty>("auditlogid"); }
  TQVDateTimeProperty& GetActionDateTime() { return GetPropertyNoDefault<TQVDateTimeProperty>("actiondatetime"); }
  TQVIntegerProperty& GetActionTypeID() { return GetPropertyNoDefault<TQVIntegerProperty>("actiontypeid"); }
  TQVAuditLogObjectTypeProperty& GetObjectTypeID() {
    return GetPropertyNoDefault<TQVAuditLogObjectTypeProperty>("objecttypeid");
  }
  TQVIntegerProperty& GetObjectID() { return GetPropertyNoDefault<TQVIntegerProperty>("objectid"); }
  TQVStringProperty& GetObjectExternalID() { return GetPropertyNoDefault<TQVStringProperty>("objectexternalid"); }
  TQVAuditLogObjectTypeProperty& GetParentObjectTypeID() {
    return GetPropertyNoDefault<TQVAuditLogObjectTypeProperty>("parentobjecttypeid");
  }
  TQVIntegerProperty& GetParentObjectID() { return GetPropertyNoDefault<TQVIntegerProperty>("parentobjectid"); }
  TQVStringProperty& GetParentObjectExternalID() {
    return GetPropertyNoDefault<TQVStringProperty>("parentobjectexternalid");
  }
  TQVIntegerProperty& GetUserID() { return GetPropertyNoDefault<TQVIntegerProperty>("userid"); }
  TQVIntegerProperty& GetPerformedByUserID() { return GetPropertyNoDefault<TQVIntegerProperty>("performedbyuserid"); }
  TQVCompressedStringProperty& GetDetailsXML() {
    return GetPropertyNoDefault<TQVCompressedStringProperty>("detailsxml");
  }
  TQVCompressedStringProperty& GetRawData() { return GetPropertyNoDefault<TQVCompressedStringProperty>("rawdata"); }

  // The user's name; "(System-Generated)" is stored first when the entry has no user.
  TQVStringProperty& GetUserName();
  TQVStringProperty& GetPerformedByUserName();
  // The external identifier of the project the entry belongs to: the object's when it is a
  // project, else the parent's when that is one, else empty.
  std::string GetProjectExternalID();

private:
  TQVStringProperty& NameWithSystemDefault(const char* idName, const char* nameName);
};

class TQVAuditLogEntryList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVAuditLogEntryList, TQVDataObjectList)

public:
  TQVAuditLogEntry& GetItem(int index) override { return ItemAs<TQVAuditLogEntry>(index); }
};

class TQVAuditLogProjectEntry : public TQVAuditLogEntry {
  QV_DATA_OBJECT(TQVAuditLogProjectEntry, TQVAuditLogEntry)
};

class TQVAuditLogSearch : public TQVDataObject {
  QV_DATA_OBJECT(TQVAuditLogSearch, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;

  TQVAuditLogObjectTypeProperty& GetObjectTypeID() {
    return GetPropertyNoDefault<TQVAuditLogObjectTypeProperty>("objecttypeid");
  }
  TQVIntegerProperty& GetObjectID() { return GetPropertyNoDefault<TQVIntegerProperty>("objectid"); }
  TQVStringProperty& GetObjectExternalID() { return GetPropertyNoDefault<TQVStringProperty>("objectexternalid"); }
  TQVIntegerProperty& GetUserID() { return GetPropertyNoDefault<TQVIntegerProperty>("userid"); }
  TQVIntegerProperty& GetActionTypeID() { return GetPropertyNoDefault<TQVIntegerProperty>("actiontypeid"); }
  TQVDateTimeProperty& GetRangeStart() {
    return GetPropertyNoDefault<TQVDateTimeProperty>("actiondatetimerangestart");
  }
  TQVDateTimeProperty& GetRangeEnd() { return GetPropertyNoDefault<TQVDateTimeProperty>("actiondatetimerangeend"); }

  // The "qn:auditlogentry" children, made on first use and kept until the cache is cleared.
  TQVAuditLogEntryList& GetEntries();

private:
  std::unique_ptr<TQVAuditLogEntryList> FEntries;
};

class TQVAuditLogProjectSearch : public TQVAuditLogSearch {
  QV_DATA_OBJECT(TQVAuditLogProjectSearch, TQVAuditLogSearch)

public:
  void ClearCache() override;
  // The project-scoped entries ("qn:auditlogprojectentry").
  TQVAuditLogEntryList& GetProjectEntries();

private:
  std::unique_ptr<TQVAuditLogEntryList> FProjectEntries;
};

class TQVAuditLog : public TQVDataObject {
  QV_DATA_OBJECT(TQVAuditLog, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;

  TQVAuditLogEntryList& GetEntries();
  // A new entry appended to the list; the log counts as modified.
  TQVAuditLogEntry& CreateNewEntry();
  // An entry of the current time; the parent attributes only when the parent is another object.
  TQVAuditLogEntry& AddEntry(int userId, int performedByUserId, int parentObjectType, int parentObjectId,
                             int objectType, int objectId, int actionTypeId, const std::string& rawData);
  // The user performs the action, on an object that is its own parent.
  TQVAuditLogEntry& AddOwnEntry(int userId, int objectType, int objectId, int actionTypeId,
                                const std::string& rawData);

private:
  std::unique_ptr<TQVAuditLogEntryList> FEntries;
};

class TQVAuditLogDetailsObjectChange : public TQVDataObject {
  QV_DATA_OBJECT(TQVAuditLogDetailsObjectChange, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVStringProperty& GetProperty() { return GetPropertyNoDefault<TQVStringProperty>("property"); }
};

class TQVAuditLogDetailsObjectChangeList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVAuditLogDetailsObjectChangeList, TQVDataObjectList)

public:
  TQVAuditLogDetailsObjectChange& GetItem(int index) override { return ItemAs<TQVAuditLogDetailsObjectChange>(index); }
};

class TQVAuditLogDetailsObjectList;

class TQVAuditLogDetailsObject : public TQVDataObject {
  QV_DATA_OBJECT(TQVAuditLogDetailsObject, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;

  TQVAuditLogDetailsObjectChangeList& GetChanges();
  TQVAuditLogDetailsObjectList& GetObjects();

private:
  std::unique_ptr<TQVAuditLogDetailsObjectChangeList> FChanges;
  std::unique_ptr<TQVAuditLogDetailsObjectList> FObjects;
};

class TQVAuditLogDetailsObjectList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVAuditLogDetailsObjectList, TQVDataObjectList)

public:
  TQVAuditLogDetailsObject& GetItem(int index) override { return ItemAs<TQVAuditLogDetailsObject>(index); }
};

// The module's classes, in the order the registry takes them.
void RegisterAuditLogDataObjects();
