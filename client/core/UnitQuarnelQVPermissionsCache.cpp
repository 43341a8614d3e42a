/*
 * Answers what the signed-in user may do, and which roles may be handed out, from user and role
 * objects kept after their first request. TQVPermissionsCache picks or rebuilds the entry for a
 * session; the entry then asks for its data over its own session copy. The plain rights tests pass
 * through LoadedWithoutWaiting first, so while waits are banned they answer false and queue a
 * load. The role rules call the loading getters directly and rest on one comparison: the role's
 * bits, merged with a user's own overrides, must contain the bits to be given.
 */
#include "client/core/UnitQuarnelQVPermissionsCache.h"

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "platform/rtl/MainLoop.h"
#include "platform/rtl/SysUtils.h"

#include <cstdio>

std::unique_ptr<TQVPermissionsCache> GQVPermissionsCache;

namespace {

// Gives -1 for text that is not a number. Callers count on that value lying outside the module
// range and below the first sub-module.
int OrdinalOf(const TQVEnumerationProperty& property) {
  int value = -1;
  return TryStrToInt(property.GetText(), value) ? value : -1;
}

// The cast keeps the bit pattern, so a stored -1 becomes 0xFFFFFFFF and the top bit takes part
// like the others.
uint32_t MaskOf(const TQVPermissionBitwiseProperty& property) {
  return static_cast<uint32_t>(property.GetAsInteger());
}

}  // namespace

// ---- TQVConnectionPermissionsCache -----------------------------------------------------------------

TQVConnectionPermissionsCache::TQVConnectionPermissionsCache(TQVPermissionsCache& owner, const TQuarnelServer& session)
    : FOwner(&owner), FSession(std::make_unique<TQuarnelServer>(session.SessionId())) {
  // The constructor passes on only the session id; CopyFrom brings the account, server and proxy
  // settings. Requests of this entry go out under these even after the caller's session is edited.
  FSession->CopyFrom(session);
}

TQVConnectionPermissionsCache::~TQVConnectionPermissionsCache() = default;

TQVPermissionRoles& TQVConnectionPermissionsCache::GetRoles(int module) {
  // Must come before the indexing below: a module read by OrdinalOf can be -1, which would turn
  // into a huge index.
  if (module < 0 || module >= QVPermissionModuleCount) throw EListError(Format(SListIndexError, {module}));
  std::unique_ptr<TQVPermissionRoles>& slot = FRoles[static_cast<size_t>(module)];
  if (slot == nullptr) {
    // The request fills a local object and the slot is set only afterwards. If it throws, the slot
    // stays empty, so the next call asks again instead of using a half-loaded list.
    std::unique_ptr<TQVPermissionRoles> roles = TQVPermissionRoles::Create();
    roles->GetPermissionModuleID().SetAsInteger(module);
    RequestDataObject(*FSession, *roles);
    slot = std::move(roles);
  }
  return *slot;
}

TQVPermissionRole* TQVConnectionPermissionsCache::FindRole(std::string_view roleId) {
  if (roleId.empty()) return nullptr;
  // Modules load as the search reaches them, so an id that is found nowhere can cost five requests
  // on an empty cache. A hit in module 0 costs at most one.
  for (int module = 0; module < QVPermissionModuleCount; ++module)
    if (TQVPermissionRole* role = GetRoles(module).FindRole(roleId)) return role;
  return nullptr;
}

TQVUser& TQVConnectionPermissionsCache::GetCurrentUser() {
  if (FCurrentUser == nullptr) {
    std::unique_ptr<TQVUser> user = TQVUser::Create();
    user->GetUserID().SetAsString(FSession->UserId());
    RequestDataObject(*FSession, *user);
    FCurrentUser = std::move(user);
  }
  return *FCurrentUser;
}

// Frees what GetRoles, FindRole and GetCurrentUser handed out, so keep no such reference across
// this call. Lowering FLoadFailed lets posted loads run again; FLoadPosted stays, as a queued load
// lowers it itself.
void TQVConnectionPermissionsCache::ClearCache() {
  FCurrentUser.reset();
  for (auto& roles : FRoles) roles.reset();
  FLoadFailed = false;
}

bool TQVConnectionPermissionsCache::LoadedWithoutWaiting(int module, bool user) {
  // True here means that the caller may wait, not that the data is present: the getters then load
  // what is missing.
  if (!NetworkWaitsBanned()) return true;
  if ((!user || FCurrentUser) && FRoles[static_cast<size_t>(module)]) return true;
  // Loaded from the main loop right after the update; a load that failed waits for the next
  // refresh, so that a failing service is not asked at every idle pass.
  if (FLoadPosted || FLoadFailed) return false;
  TMainLoop* loop = InstalledMainLoop();
  if (!loop) return false;
  // Raised before posting, so that further tests in the same pass queue nothing more. An entry has
  // one load under way at a time; another missing module gets its own on a later test.
  FLoadPosted = true;
  // The closure holds a bare this, so the weak pointer to FAlive guards it: when the entry is
  // freed before the loop gets here, the pointer has expired and no member is touched.
  loop->Post([alive = std::weak_ptr<int>(FAlive), this, module, user] {
    if (alive.expired()) return;
    // Lowered before the second ban test, so that a load which comes too early can be posted again
    // by a later test.
    FLoadPosted = false;
    if (NetworkWaitsBanned()) return;
    try {
      if (user) GetCurrentUser();
      GetRoles(module);
    } catch (const std::exception& error) {
      // Holds back posted loads only; once waits are allowed the getters ask regardless. It stays
      // up until ClearCache, or until the entry is replaced.
      FLoadFailed = true;
      std::fprintf(stderr, "permission roles: %s\n", error.what());
    }
  });
  return false;
}

bool TQVConnectionPermissionsCache::HasPermission(int permission, int method) {
  // Both the user and the subdomain roles are needed, hence true. A false from here can also mean
  // "not loaded yet", so callers should ask again later rather than keep it.
  if (!LoadedWithoutWaiting(pmoSubdomain, true)) return false;
  return GetCurrentUser().GetPermissions().HasPermission(permission, GetRoles(pmoSubdomain), method);
}

bool TQVConnectionPermissionsCache::HasObjectPermission(TQVPermissions* permissions, int permission, int method) {
  if (permissions == nullptr) return false;
  const int module = OrdinalOf(permissions->GetPermissionModuleID());
  // No roles of such a module exist to test against.
  if (module < 0 || module >= QVPermissionModuleCount) throw EQVPermissionError(SIncorrectPermissionRoles);
  // The permissions come with the object, so only the roles of its module are needed and the user
  // is not asked for.
  if (!LoadedWithoutWaiting(module, false)) return false;
  return permissions->HasPermission(permission, GetRoles(module), method);
}

bool TQVConnectionPermissionsCache::IsSignedInUser(TQVUser& user) {
  return user.GetUserID().GetText() == FSession->UserId();
}

bool TQVConnectionPermissionsCache::IsSignedInUser(TQVPermissions& permissions) {
  return permissions.GetUserID().GetText() == FSession->UserId();
}

void TQVConnectionPermissionsCache::LoadInFull(TQVUser& user) {
  if (!user.GetReceived().GetAsBoolean()) RequestDataObject(*FSession, user);
}

uint32_t TQVConnectionPermissionsCache::MergedPermissions(TQVPermissions& permissions, TQVPermissionRole* role,
                                                          int subModule, int method) {
  // An entry without a readable sub-module is matched by nothing.
  if (subModule < 0) return 0;
  // Without a role only the override counts. Example: role value 0110, own value 0001 and mask
  // 0011 merge to 0101, the two masked bits coming from the override and the rest from the role.
  const uint32_t roleValue =
      role == nullptr ? 0u : MaskOf(role->GetPermissionSet().GetPermission(subModule).GetPermissions(method));
  TQVPermissionSetPermission& own = permissions.GetPermissionSet().GetPermission(subModule);
  return MergeMaskedBits(roleValue, MaskOf(own.GetPermissions(method)), MaskOf(own.GetPermissionsMask(method)));
}

bool TQVConnectionPermissionsCache::RoleFitsUserRights(TQVUser& user, TQVPermissionRole& role) {
  LoadInFull(user);
  if (GWithinListedSubdomain && IsSignedInUser(user)) return false;
  TQVPermissionSet& roleSet = role.GetPermissionSet();
  // Stands before the subdomain shortcut, so a subdomain role of another user type is still
  // refused.
  if (OrdinalOf(user.GetPermissionUserTypeID()) != OrdinalOf(roleSet.GetPermissionUserTypeID())) return false;
  if (OrdinalOf(roleSet.GetPermissionModuleID()) == pmoSubdomain) return true;

  TQVPermissions& userPermissions = user.GetPermissions();
  // May be null for an empty or unknown id; MergedPermissions then starts from 0 and the user's
  // own overrides alone must cover the role.
  TQVPermissionRole* userRole = FindRole(userPermissions.GetPermissionRoleID().GetText());
  TQVPermissionSetPermissionList& entries = roleSet.GetPermissionList();
  for (int i = 0; i < entries.Count(); ++i) {
    TQVPermissionSetPermission& entry = entries.GetItem(i);
    const int subModule = OrdinalOf(entry.GetPermissionSubModuleID());
    // Access is held against access and grant against grant: a bit the user has only as access
    // does not cover the same bit in the role's grant mask. A role without entries fits.
    if (!MaskContains(MergedPermissions(userPermissions, userRole, subModule, pmAccess),
                      MaskOf(entry.GetAccessPermissions())) ||
        !MaskContains(MergedPermissions(userPermissions, userRole, subModule, pmGrant),
                      MaskOf(entry.GetGrantPermissions())))
      return false;
  }
  return true;
}

bool TQVConnectionPermissionsCache::CanGrantRole(TQVPermissions& granter, TQVPermissionRole& role) {
  TQVConnectionPermissionsCache* lookup = this;
  // In a listed subdomain the signed-in user's role belongs to the home subdomain.
  if (GWithinListedSubdomain && IsSignedInUser(granter)) lookup = FOwner->GetHomeSubdomainCache();
  if (lookup == nullptr) return false;
  TQVPermissionRole* granterRole = lookup->FindRole(granter.GetPermissionRoleID().GetText());
  if (granterRole == nullptr) return false;
  // Only a granter whose own role is of the sponsor type gets further, and this applies to bidder
  // roles too, which then pass without a look at their entries.
  if (OrdinalOf(granterRole->GetPermissionSet().GetPermissionUserTypeID()) != putSponsor) return false;
  TQVPermissionSet& roleSet = role.GetPermissionSet();
  if (OrdinalOf(roleSet.GetPermissionUserTypeID()) == putBidder) return true;

  TQVPermissionSetPermissionList& entries = roleSet.GetPermissionList();
  for (int i = 0; i < entries.Count(); ++i) {
    TQVPermissionSetPermission& entry = entries.GetItem(i);
    const int subModule = OrdinalOf(entry.GetPermissionSubModuleID());
    // Whatever the role gives, as access or as grant, the granter must hold as grant. With access
    // 001 and grant 010 the need is 011, so a granter with grant bits 001 is refused.
    const uint32_t needed = MaskOf(entry.GetAccessPermissions()) | MaskOf(entry.GetGrantPermissions());
    if (!MaskContains(MergedPermissions(granter, granterRole, subModule, pmGrant), needed)) return false;
  }
  return true;
}

bool TQVConnectionPermissionsCache::CurrentUserCanGrantRole(TQVPermissionRole& role) {
  TQVConnectionPermissionsCache* home = FOwner->GetHomeSubdomainCache();
  if (home == nullptr) return false;
  // The decision is handed to the home entry, whose user and roles count here. The call goes one
  // step deep, since the home entry finds itself as home.
  if (home != this) return home->CurrentUserCanGrantRole(role);
  return CanGrantRole(GetCurrentUser().GetPermissions(), role);
}

TQVPermissionRole* TQVConnectionPermissionsCache::FindAssignableRole(TQVUser& user, int module) {
  LoadInFull(user);
  const bool signedInUser = IsSignedInUser(user);
  if (GWithinListedSubdomain && signedInUser) return nullptr;
  const int userType = OrdinalOf(user.GetPermissionUserTypeID());
  TQVPermissionRoleList& roles = GetRoles(module).GetRoleList();
  // Another user is offered nothing placed before the module's default role.
  bool open = signedInUser;
  for (int i = 0; i < roles.Count(); ++i) {
    TQVPermissionRole& role = roles.GetItem(i);
    // Tested before the default flag, so the default role of another user type does not open the
    // list. With roles r0, r1 (default) and r2 of the right type, another user starts at r1 and
    // the signed-in user at r0; without a default, another user gets nullptr.
    if (OrdinalOf(role.GetPermissionSet().GetPermissionUserTypeID()) != userType) continue;
    if (!open) {
      if (!role.GetIsDefault().GetAsBoolean()) continue;
      open = true;
    }
    if (RoleFitsUserRights(user, role) && CurrentUserCanGrantRole(role)) return &role;
  }
  return nullptr;
}

// ---- TQVPermissionsCache ------------------------------------------------------------------------------

TQVConnectionPermissionsCache* TQVPermissionsCache::GetConnectionCache(TQuarnelServer* session, bool home) {
  TQuarnelServer* source = session != nullptr ? session : GQuarnelServer.get();
  if (source == nullptr || source->UserId().empty()) return nullptr;
  const std::string key = source->ConnectionName() + "." + (home ? source->RootSubdomain() : source->Subdomain());
  // Lower-casing lets "Main.Sales" and "main.sales" share an entry. The lookup itself creates an
  // empty slot for a new key, which is filled below.
  std::unique_ptr<TQVConnectionPermissionsCache>& entry = FCaches[LowerCase(key)];
  // A connection edited during the run (another server or user) keeps its name: what was cached
  // for it answers for the old account and would send its requests to the old server.
  if (entry != nullptr && (entry->Session().Server() != source->Server() ||
                           entry->Session().UserName() != source->UserName() ||
                           entry->Session().UserId() != source->UserId()))
    entry.reset();
  if (entry == nullptr) entry = std::make_unique<TQVConnectionPermissionsCache>(*this, *source);
  // The pointer lasts until Clear or until an edited account replaces the entry, so fetch it anew
  // for each use rather than storing it.
  return entry.get();
}

bool TQVPermissionsCache::HasPermission(int permission, int method) {
  TQVConnectionPermissionsCache* cache = GetHomeSubdomainCache();
  return cache != nullptr && cache->HasPermission(permission, method);
}

bool TQVPermissionsCache::HasAllPermissions(const TPermissionConsts& permissions) {
  TQVConnectionPermissionsCache* cache = GetHomeSubdomainCache();
  if (cache == nullptr) return false;
  // An empty list passes once there is a home cache.
  for (int permission : permissions)
    if (!cache->HasPermission(permission, pmAccess)) return false;
  return true;
}

bool TQVPermissionsCache::HasClassPermissions(const TQVDataObjectClass& cls) {
  return HasAllPermissions(cls.GetCreatePermissionConsts());
}

bool TQVPermissionsCache::HasObjectPermission(TQVPermissions* permissions, int permission, int method) {
  if (permissions == nullptr) return false;
  TQVConnectionPermissionsCache* cache = GetSubdomainCache();
  return cache != nullptr && cache->HasObjectPermission(permissions, permission, method);
}

// Destroys each entry with its FAlive, which turns loads still queued in the main loop into
// no-ops.
void TQVPermissionsCache::Clear() { FCaches.clear(); }

void InitializeQVPermissionsCache() { GQVPermissionsCache = std::make_unique<TQVPermissionsCache>(); }

void FinalizeQVPermissionsCache() { GQVPermissionsCache.reset(); }
