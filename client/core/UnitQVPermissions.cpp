/*
 * Answers whether a permission constant is granted, using typed objects over the permission XML. A
 * constant selects a sub-module entry in a permission set and one bit in that entry's access or
 * grant word. For a user, TQVPermissions finds the named role, then lets the user's own set decide
 * where its mask covers the bit and falls back to the role's set elsewhere. Sets and entries are
 * created on demand, so even a query can add objects.
 */
#include "client/core/UnitQVPermissions.h"

#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "platform/rtl/SysUtils.h"

const TQVDataObjectClass TQVPermissionSetPermission::ClassInfo =
    TQVDataObjectClass::Of<TQVPermissionSetPermission>("TQVPermissionSetPermission").WithElementName("qn:permission");

// Static members in one source file are initialised in the order of their definitions. Each item
// class therefore comes before the list that refers to it, and each list before its parent.
const TQVDataObjectListClass TQVPermissionSetPermissionList::ClassInfo =
    TQVDataObjectListClass::Of<TQVPermissionSetPermissionList>("TQVPermissionSetPermissionList")
        .WithItemClass(TQVPermissionSetPermission::ClassInfo);

const TQVDataObjectClass TQVPermissionSet::ClassInfo = TQVDataObjectClass::Of<TQVPermissionSet>("TQVPermissionSet")
                                                           .WithElementName("qn:permissionset")
                                                           .WithList(TQVPermissionSetPermissionList::ClassInfo,
                                                                     "qn:permission");

const TQVDataObjectClass TQVPermissionRole::ClassInfo =
    TQVDataObjectClass::Of<TQVPermissionRole>("TQVPermissionRole").WithElementName("qn:permissionrole");

const TQVDataObjectListClass TQVPermissionRoleList::ClassInfo =
    TQVDataObjectListClass::Of<TQVPermissionRoleList>("TQVPermissionRoleList").WithItemClass(TQVPermissionRole::ClassInfo);

const TQVDataObjectClass TQVPermissionRoles::ClassInfo = TQVDataObjectClass::Of<TQVPermissionRoles>("TQVPermissionRoles")
                                                             .WithElementName("qn:permissionroles")
                                                             .WithList(TQVPermissionRoleList::ClassInfo,
                                                                       "qn:permissionrole");

const TQVDataObjectClass TQVPermissions::ClassInfo =
    TQVDataObjectClass::Of<TQVPermissions>("TQVPermissions").WithElementName("qn:permissions");

namespace {

// Callers choose with "pmAccess or else grant", so without this check a stray method number would
// be read as grant.
void CheckMethod(int method) {
  if (method != pmAccess && method != pmGrant) throw EQVPermissionError(SUnknownPermissionMethod);
}

// An ordinal for comparisons: an absent or unreadable one matches no real module or type.
int OrdinalOf(const TQVEnumerationProperty& property) {
  int value = -1;
  return TryStrToInt(property.GetText(), value) ? value : -1;
}

}  // namespace

// ---- TQVPermissionBitwiseProperty -----------------------------------------------------------------

int TQVPermissionBitwiseProperty::GetAsInteger() const {
  // The cast through 32 bits keeps the bit pattern, so a mask with bit 31 set comes out negative.
  return static_cast<int>(static_cast<int32_t>(ParsePermissionMask(GetText())));
}

bool TQVPermissionBitwiseProperty::HasBit(int permission) const {
  // Constant 203 gives bit 2, the mask value 4. Constant 200 gives -1 and is turned away by the
  // range check below.
  const int bit = permission % 100 - 1;
  // A shift of 32 or more has no meaning in a 32-bit mask.
  if (bit < 0 || bit >= PermissionMaskBits) return false;
  return ((static_cast<uint32_t>(GetAsInteger()) >> bit) & 1u) != 0;
}

// ---- TQVPermissionSetPermission -------------------------------------------------------------------

TQVPermissionBitwiseProperty& TQVPermissionSetPermission::GetPermissions(int method) {
  CheckMethod(method);
  return method == pmAccess ? GetAccessPermissions() : GetGrantPermissions();
}

TQVPermissionBitwiseProperty& TQVPermissionSetPermission::GetPermissionsMask(int method) {
  CheckMethod(method);
  return method == pmAccess ? GetAccessPermissionsMask() : GetGrantPermissionsMask();
}

// ---- TQVPermissionSet -----------------------------------------------------------------------------

TQVPermissionSetPermission& TQVPermissionSet::GetPermission(int subModule) {
  TQVPermissionSetPermissionList& list = GetPermissionList();
  for (int i = 0; i < list.Count(); ++i) {
    TQVPermissionSetPermission& entry = list.GetItem(i);
    // The first match wins if a sub-module occurs twice.
    if (OrdinalOf(entry.GetPermissionSubModuleID()) == subModule) return entry;
  }
  std::unique_ptr<TQVPermissionSetPermission> entry = TQVPermissionSetPermission::CreateNewChild(*this);
  // The set's id as it stands: reading the key would give a set without one a temporary id.
  entry->GetPermissionSetID().SetAsString(GetPermissionSetID().GetText());
  entry->GetPermissionSubModuleID().SetAsInteger(subModule);
  // Cleared after the ids are written, because writing them counts as a modification. An entry
  // added by a mere query must not look like a user's change. Its masks are absent and read 0, so
  // it neither grants nor masks anything.
  entry->SetModified(false);
  // AddItem takes the entry over and leaves the local pointer empty, so the result has to be
  // fetched back from the list.
  const int index = AddItem(std::move(entry));
  return list.GetItem(index);
}

bool TQVPermissionSet::HasPermission(int permission, int method) {
  // Checked before GetPermission, so that a wrong method raises without first adding an entry to
  // the set.
  CheckMethod(method);
  return GetPermission(SubModuleFromConst(permission)).GetPermissions(method).HasBit(permission);
}

bool TQVPermissionSet::IsPermissionMasked(int permission, int method) {
  CheckMethod(method);
  return GetPermission(SubModuleFromConst(permission)).GetPermissionsMask(method).HasBit(permission);
}

// ---- TQVPermissionRole ----------------------------------------------------------------------------

void TQVPermissionRole::ClearCache() {
  TQVDataObject::ClearCache();
  // Destroys the cached set object, so references obtained from GetPermissionSet earlier must not
  // be used after this. The next call builds a new one.
  FPermissionSet.reset();
}

TQVPermissionSet& TQVPermissionRole::GetPermissionSet() {
  if (FPermissionSet == nullptr) FPermissionSet = TQVPermissionSet::CreateChild(*this);
  // Read on every call and not just at creation, so an id the set receives later still reaches the
  // role. While the set has no id, the role keeps the one it holds.
  const std::string setId = FPermissionSet->GetPermissionSetID().GetText();
  if (!setId.empty()) GetPermissionSetID().SetAsString(setId);
  return *FPermissionSet;
}

bool TQVPermissionRole::HasPermission(int permission, int method) {
  return GetPermissionSet().HasPermission(permission, method);
}

// ---- TQVPermissionRoles ---------------------------------------------------------------------------

TQVPermissionRole* TQVPermissionRoles::FindRole(std::string_view roleId) {
  return GetRoleList().FindByKeyAs<TQVPermissionRole>(roleId);
}

// ---- TQVPermissions -------------------------------------------------------------------------------

void TQVPermissions::ClearCache() {
  TQVDataObject::ClearCache();
  FPermissionSet.reset();
}

TQVPermissionSet& TQVPermissions::GetPermissionSet() {
  // No id is copied back here, unlike in the role: these permissions have no set id property of
  // their own.
  if (FPermissionSet == nullptr) FPermissionSet = TQVPermissionSet::CreateChild(*this);
  return *FPermissionSet;
}

bool TQVPermissions::HasPermission(int permission, TQVPermissionRoles& roles, int method) {
  // The module is compared first, so the "could not be found" text is raised only for roles of the
  // matching module.
  if (OrdinalOf(GetPermissionModuleID()) != OrdinalOf(roles.GetPermissionModuleID()))
    throw EQVPermissionError(SIncorrectPermissionRoles);
  const std::string roleId = GetPermissionRoleID().GetText();
  if (roleId.empty()) throw EQVPermissionError(SNoPermissionRoleDefined);
  TQVPermissionRole* role = roles.FindRole(roleId);
  if (role == nullptr) throw EQVPermissionError(SPermissionRoleNotFound);
  return HasPermissionInRole(permission, *role, method);
}

bool TQVPermissions::HasPermissionInRole(int permission, TQVPermissionRole& role, int method) {
  CheckMethod(method);
  // HasPermission arrives here with a role it looked up by id, but callers may also pass a role
  // directly, and one with a different id is refused.
  if (role.GetPermissionRoleID().GetText() != GetPermissionRoleID().GetText())
    throw EQVPermissionError(SIncorrectPermissionRole);
  TQVPermissionSet& own = GetPermissionSet();
  // The mask says whether the user's set decides, the value says what it decides. For constant
  // 203, an own mask of 4 with value 0 denies the permission even if the role grants it; with a
  // mask of 0 the role's bit counts.
  if (own.IsPermissionMasked(permission, method)) return own.HasPermission(permission, method);
  return role.HasPermission(permission, method);
}

// The list classes are not registered here; their parents name them through WithList.
void RegisterPermissionDataObjects() {
  RegisterDataObjectClass(TQVPermissionRoles::ClassInfo);
  RegisterDataObjectClass(TQVPermissionRole::ClassInfo);
  RegisterDataObjectClass(TQVPermissionSet::ClassInfo);
  RegisterDataObjectClass(TQVPermissionSetPermission::ClassInfo);
  RegisterDataObjectClass(TQVPermissions::ClassInfo);
}
