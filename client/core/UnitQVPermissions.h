#pragma once
// The permission XML as typed data objects: roles, their sets, the sets' per-sub-module masks
// and a user's permissions on one object. The rules of permission constants and masks are those
// of UnitQuarnelPermissions.h.

#include <memory>
#include <string>
#include <string_view>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVProperties.h"
#include "platform/rtl/Exceptions.h"

// The role texts are raised as they stand, to the module that asked.
QUARNEL_DECLARE_ERROR(EQVPermissionError, EQuarnelError)

inline constexpr const char* SIncorrectPermissionRoles = "Incorrect permission roles were specified.";
inline constexpr const char* SNoPermissionRoleDefined = "No role has been defined for this permission yet.";
inline constexpr const char* SPermissionRoleNotFound = "The specified permission role could not be found.";
inline constexpr const char* SIncorrectPermissionRole = "An incorrect permission role was specified.";
inline constexpr const char* SUnknownPermissionMethod = "Unknown permission method";

// ---- Properties -----------------------------------------------------------------------------------

// A permission module, sub-module and user type as their ordinals.
class TQVPermissionModuleProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
};

class TQVPermissionSubModuleProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
};

class TQVPermissionUserTypeProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
};

// A 32-bit permission mask; an absent attribute reads 0. Bit 31 may be written signed or
// unsigned.
class TQVPermissionBitwiseProperty : public TQVBitwiseProperty {
public:
  using TQVBitwiseProperty::TQVBitwiseProperty;

  int GetAsInteger() const override;
  // The bit 2 to the power ((P mod 100) - 1); false for a P whose bit lies outside the mask.
  bool HasBit(int permission) const;
};

// ---- Data objects ---------------------------------------------------------------------------------

class TQVPermissionSetPermission : public TQVDataObject {
  QV_DATA_OBJECT(TQVPermissionSetPermission, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVForeignIDProperty& GetPermissionSetID() { return GetPropertyNoDefault<TQVForeignIDProperty>("permissionsetid"); }
  TQVPermissionSubModuleProperty& GetPermissionSubModuleID() {
    return GetPropertyNoDefault<TQVPermissionSubModuleProperty>("permissionsubmoduleid");
  }
  TQVPermissionBitwiseProperty& GetAccessPermissions() { return Bitwise("accesspermissions"); }
  TQVPermissionBitwiseProperty& GetAccessPermissionsMask() { return Bitwise("accesspermissionsmask"); }
  TQVPermissionBitwiseProperty& GetGrantPermissions() { return Bitwise("grantpermissions"); }
  TQVPermissionBitwiseProperty& GetGrantPermissionsMask() { return Bitwise("grantpermissionsmask"); }
  // The access (method 0) or grant (method 1) value or mask; other methods raise
  // "Unknown permission method".
  TQVPermissionBitwiseProperty& GetPermissions(int method);
  TQVPermissionBitwiseProperty& GetPermissionsMask(int method);

private:
  TQVPermissionBitwiseProperty& Bitwise(std::string_view name) {
    return GetPropertyNoDefault<TQVPermissionBitwiseProperty>(name);
  }
};

class TQVPermissionSetPermissionList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVPermissionSetPermissionList, TQVDataObjectList)

public:
  TQVPermissionSetPermission& GetItem(int index) override { return ItemAs<TQVPermissionSetPermission>(index); }
};

class TQVPermissionSet : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVPermissionSet, TQVDataObjectListParent)

public:
  TQVIDProperty* GetIDProperty() override { return &GetPermissionSetID(); }
  TQVIDProperty& GetPermissionSetID() { return GetPropertyNoDefault<TQVIDProperty>("permissionsetid"); }
  TQVPermissionModuleProperty& GetPermissionModuleID() {
    return GetPropertyNoDefault<TQVPermissionModuleProperty>("permissionmoduleid");
  }
  TQVPermissionUserTypeProperty& GetPermissionUserTypeID() {
    return GetPropertyNoDefault<TQVPermissionUserTypeProperty>("permissionusertypeid");
  }
  TQVPermissionSetPermissionList& GetPermissionList() { return GetItemsAs<TQVPermissionSetPermissionList>(); }

  // The entry of S; a new one (with the set's id and S, not flagged modified) when missing.
  TQVPermissionSetPermission& GetPermission(int subModule);
  bool HasPermission(int permission, int method);
  bool IsPermissionMasked(int permission, int method);
};

class TQVPermissionRole : public TQVDataObject {
  QV_DATA_OBJECT(TQVPermissionRole, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return &GetPermissionRoleID(); }
  void ClearCache() override;
  TQVIDProperty& GetPermissionRoleID() { return GetPropertyNoDefault<TQVIDProperty>("permissionroleid"); }
  TQVStringProperty& GetName() { return GetProperty<TQVStringProperty>("name", ""); }
  TQVBooleanProperty& GetIsDefault() { return GetProperty<TQVBooleanProperty>("isdefault", false); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
  TQVIntegerProperty& GetSortOrder() { return GetPropertyNoDefault<TQVIntegerProperty>("sortorder"); }
  TQVForeignIDProperty& GetPermissionSetID() { return GetPropertyNoDefault<TQVForeignIDProperty>("permissionsetid"); }

  // The child set (found or created); the role takes the set's id.
  TQVPermissionSet& GetPermissionSet();
  bool HasPermission(int permission, int method);

private:
  std::unique_ptr<TQVPermissionSet> FPermissionSet;
};

class TQVPermissionRoleList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVPermissionRoleList, TQVDataObjectList)

public:
  TQVPermissionRole& GetItem(int index) override { return ItemAs<TQVPermissionRole>(index); }
};

class TQVPermissionRoles : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVPermissionRoles, TQVDataObjectListParent)

public:
  TQVPermissionModuleProperty& GetPermissionModuleID() {
    return GetPropertyNoDefault<TQVPermissionModuleProperty>("permissionmoduleid");
  }
  TQVPermissionRoleList& GetRoleList() { return GetItemsAs<TQVPermissionRoleList>(); }
  // The role with that key, or nullptr.
  TQVPermissionRole* FindRole(std::string_view roleId);
};

// A user's permissions on one object: the role and an optional override set.
class TQVPermissions : public TQVDataObject {
  QV_DATA_OBJECT(TQVPermissions, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;
  TQVForeignIDProperty& GetObjectID() { return GetPropertyNoDefault<TQVForeignIDProperty>("objectid"); }
  TQVForeignIDProperty& GetPermissionRoleID() { return GetPropertyNoDefault<TQVForeignIDProperty>("permissionroleid"); }
  TQVForeignIDProperty& GetUserID() { return GetPropertyNoDefault<TQVForeignIDProperty>("userid"); }
  TQVPermissionModuleProperty& GetPermissionModuleID() {
    return GetPropertyNoDefault<TQVPermissionModuleProperty>("permissionmoduleid");
  }
  // The user's override set (found or created).
  TQVPermissionSet& GetPermissionSet();

  // P in the role these permissions name among the roles (which must be of the same module);
  // the role texts above are raised when the roles do not fit.
  bool HasPermission(int permission, TQVPermissionRoles& roles, int method);
  // The override's bit where it masks P, else the role's.
  bool HasPermissionInRole(int permission, TQVPermissionRole& role, int method);

private:
  std::unique_ptr<TQVPermissionSet> FPermissionSet;
};

// Registers TQVPermissionRoles, TQVPermissionRole, TQVPermissionSet, TQVPermissionSetPermission
// and TQVPermissions, in this order.
void RegisterPermissionDataObjects();
