#pragma once
// The second permission cache, over the typed permission objects: per connection and subdomain
// a private copy of the session, the signed-in user and the roles of each permission module,
// all loaded on first use through the data-object request (RequestDataObject). It answers the
// current user's rights and the rules by which a role may be given to a user and granted by the
// current user.
//
// Main thread only.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQVUsers.h"

class TQuarnelServer;
class TQVPermissionsCache;

inline constexpr int QVPermissionModuleCount = 5;

class TQVConnectionPermissionsCache {
public:
  // Keeps a private copy of the session.
  TQVConnectionPermissionsCache(TQVPermissionsCache& owner, const TQuarnelServer& session);
  ~TQVConnectionPermissionsCache();
  TQVConnectionPermissionsCache(const TQVConnectionPermissionsCache&) = delete;
  TQVConnectionPermissionsCache& operator=(const TQVConnectionPermissionsCache&) = delete;

  TQVPermissionsCache& Owner() const { return *FOwner; }
  TQuarnelServer& Session() const { return *FSession; }

  // The roles of module 0 to 4, requested on first use; another module raises EListError.
  TQVPermissionRoles& GetRoles(int module);
  // The first role of the id among the roles of modules 0, 1, 2, 3 and 4.
  TQVPermissionRole* FindRole(std::string_view roleId);
  // The user of the private session's user id, requested on first use.
  TQVUser& GetCurrentUser();
  // Frees the user and the role lists.
  void ClearCache();

  bool HasPermission(int permission, int method);
  bool HasObjectPermission(TQVPermissions* permissions, int permission, int method);

  // The role may be given to the user without giving more than the user has.
  bool RoleFitsUserRights(TQVUser& user, TQVPermissionRole& role);
  // The granter (a sponsor) may grant every access and grant bit of the role.
  bool CanGrantRole(TQVPermissions& granter, TQVPermissionRole& role);
  bool CurrentUserCanGrantRole(TQVPermissionRole& role);
  // The first role of the module the user may be given and the current user may grant.
  TQVPermissionRole* FindAssignableRole(TQVUser& user, int module);

private:
  // True when the module's roles (and the user, when asked) are at hand; while network waits
  // are banned a missing piece is loaded from the main loop afterwards and the answer is false.
  bool LoadedWithoutWaiting(int module, bool user);
  bool IsSignedInUser(TQVUser& user);
  bool IsSignedInUser(TQVPermissions& permissions);
  void LoadInFull(TQVUser& user);
  // The merged value of a method for S: the role's, with the override's bits where it masks.
  uint32_t MergedPermissions(TQVPermissions& permissions, TQVPermissionRole* role, int subModule, int method);

  TQVPermissionsCache* FOwner;
  std::unique_ptr<TQuarnelServer> FSession;
  std::unique_ptr<TQVUser> FCurrentUser;
  std::array<std::unique_ptr<TQVPermissionRoles>, QVPermissionModuleCount> FRoles;
  bool FLoadPosted = false;
  bool FLoadFailed = false;
  std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};

class TQVPermissionsCache {
public:
  TQVPermissionsCache() = default;
  TQVPermissionsCache(const TQVPermissionsCache&) = delete;
  TQVPermissionsCache& operator=(const TQVPermissionsCache&) = delete;

  // The cache of the session (nullptr: the global one) under ConnectionName + "." + RootSubdomain
  // (home) or + Subdomain, made on first use; nullptr without a session or user id.
  TQVConnectionPermissionsCache* GetConnectionCache(TQuarnelServer* session, bool home);
  TQVConnectionPermissionsCache* GetSubdomainCache() { return GetConnectionCache(nullptr, false); }
  TQVConnectionPermissionsCache* GetHomeSubdomainCache() { return GetConnectionCache(nullptr, true); }

  // Tests of the current user in the home cache (false without one).
  bool HasPermission(int permission, int method);
  bool HasAllPermissions(const TPermissionConsts& permissions);
  bool HasClassPermissions(const TQVDataObjectClass& cls);
  // In the current subdomain's cache; false without one or without permissions.
  bool HasObjectPermission(TQVPermissions* permissions, int permission, int method);
  void Clear();
  int Count() const { return static_cast<int>(FCaches.size()); }

private:
  std::map<std::string, std::unique_ptr<TQVConnectionPermissionsCache>> FCaches;
};

// The global cache; made by InitializeQVPermissionsCache (before the start-up hub) and freed by
// FinalizeQVPermissionsCache.
extern std::unique_ptr<TQVPermissionsCache> GQVPermissionsCache;
void InitializeQVPermissionsCache();
void FinalizeQVPermissionsCache();
