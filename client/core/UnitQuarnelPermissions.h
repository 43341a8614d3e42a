#pragma once
// The permission model over the service's permission XML. A permission constant P names a
// sub-module S = P div 100 - 1 (0 to 18) and a kind E = P - (S * 100 + 101); the kind is one bit
// of a 32-bit mask. A role holds a permission set (one qn:permission per sub-module with an
// access and a grant mask); a user holds a role per module and object, optionally with an
// override set whose masks say which bits differ from the role.
//
// TQuarnelPermissions caches, per connection and subdomain, the roles of the subdomain and the
// permissions of the objects the current user was tested on; the global functions below answer
// whether the current user may do P. The same unit gives the permission editor its cell states
// and selects users and attendees by type and permissions.
//
// Main thread only. Masks travel as decimal text; an absent value is 0, text that is not an
// integer raises the platform's conversion error.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/core/UnitQVDataObject.h"
#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

class TQuarnelServer;

QUARNEL_DECLARE_ERROR(EQuarnelPermissionError, EQuarnelError)

// The translation namespace of this unit's messages.
inline constexpr const char* QuarnelPermissionsNamespace = "UnitQuarnelPermissions";

inline constexpr const char* SErrorSubModuleNotSupported =
    "_CErrorSubModuleNotSupported|This permission sub module is not yet supported.";
inline constexpr const char* SErrorInvalidPermissionConst =
    "_CErrorInvalidPermissionConst|The permission constant %d is not valid here.";
inline constexpr const char* SErrorInvalidPermissionEnum =
    "_CErrorInvalidPermissionEnum|The permission enum %d is not valid here.";
inline constexpr const char* SErrorInvalidSubModule = "_CErrorInvalidSubModule|The sub-module %d is not valid here.";

// Permission methods.
inline constexpr int pmAccess = 0;
inline constexpr int pmGrant = 1;

// Permission user types.
inline constexpr int putSponsor = 0;
inline constexpr int putBidder = 1;

// Permission modules: the kind of object a role applies to.
inline constexpr int pmoSubdomain = 0;
inline constexpr int pmoProject = 1;
inline constexpr int pmoQuestionnaire = 2;
inline constexpr int pmoContract = 3;
inline constexpr int pmoScorecard = 4;

inline constexpr int MaxPermissionSubModule = 18;
inline constexpr int PermissionMaskBits = 32;

// The attribute of a permission node by method (0, 1) and of its masks (method + 2).
inline constexpr const char* PermissionAttributeNames[4] = {"accesspermissions", "grantpermissions",
                                                            "accesspermissionsmask", "grantpermissionsmask"};

using TPermissionMask = uint32_t;

// ---- Numbers and masks ------------------------------------------------------------------------

// The module of a sub-module; 19 and above (and negative numbers) raise the not-supported text.
int PermissionModuleOfSubModule(int subModule);
// S of P; outside 0 .. 18 raises the invalid-sub-module text with the computed S.
int SubModuleFromConst(int permission);
// E of P; a kind outside 0 .. the definitions' count for S (exclusive) raises the
// invalid-constant text with P.
int PermissionEnumFromConst(int permission);
// P of S and E; a bad E raises the invalid-enum text with E.
int PermissionConstFromEnum(int subModule, int permissionEnum);
// 2 to the power E. Kinds outside 0 .. 31 have no bit in a mask and raise the invalid-enum text.
TPermissionMask PermissionBit(int permissionEnum);
bool HasPermissionBit(TPermissionMask mask, int permissionEnum);
// Every bit of subMask is in mask.
bool MaskContains(TPermissionMask mask, TPermissionMask subMask);
// (override AND mask) OR (base AND NOT mask).
TPermissionMask MergeMaskedBits(TPermissionMask base, TPermissionMask overrideBits, TPermissionMask mask);
TPermissionMask SetPermissionBit(TPermissionMask mask, int permissionEnum, bool on);
// Appends P; returns its index.
int AppendPermissionConst(TPermissionConsts& consts, int permission);
// From the definitions of the global permission service (none without one).
int SubModulePermissionCount(int subModule);
std::string SubModuleName(int subModule);
std::string PermissionName(int subModule, int permissionEnum);

// The text of a mask attribute as a mask: empty is 0; a decimal integer from -2^31 to 2^32 - 1
// (the service may write bit 31 either way); anything else raises EConvertError.
TPermissionMask ParsePermissionMask(std::string_view text);
// The mask as the service writes it: a signed 32-bit decimal.
std::string PermissionMaskToText(TPermissionMask mask);
// The mask attribute (index into PermissionAttributeNames) of a permission node; 0 for nothing.
TPermissionMask GetPermissionMaskAttribute(const TXMLNode& node, int attributeIndex);
void SetPermissionMaskAttribute(const TXMLNode& node, int attributeIndex, TPermissionMask mask);
// The sub-modules the permission editor shows for a user type (0 sponsor, 1 bidder) and a
// permission module, one bit per sub-module; 0 for any other type or module.
int SubModuleMaskForUserType(int userType, int module);

// ---- Permission sets as XML ---------------------------------------------------------------------

// The set's qn:permission of S; appended with the four masks "0" when missing.
TXMLNode FindOrAddPermissionNode(const TXMLNode& permissionSet, int subModule);
// The bit of P's kind in the method's attribute (or its mask attribute) of the set's node of S.
bool TestPermissionNode(const TXMLNode& permissionSet, int permission, int method, bool mask);
// A new detached qn:effectivepermissionset in the role set's document: the role's attributes
// and children with the override applied. Nothing without a role set.
TXMLNode BuildEffectivePermissionSet(const TXMLNode& roleSet, const TXMLNode& overrideSet);
// The permission editor's cell: 0 no role node, 1 granted here, 2 denied here, 3 granted by the
// role under an override that does not decide the bit, 4 denied by the role likewise.
int GetPermissionCellState(const TXMLNode& roleNode, const TXMLNode& overrideNode, int permission, int method);
// Sets the cell to state (1 or 3 grant, 2 or 4 deny, 0 nothing); true when something changed.
bool SetPermissionCellState(const TXMLNode& roleNode, const TXMLNode& overrideNode, int permission, int state,
                            int method);
// The granter (a sponsor set) may give the target set: every access mask of the target lies
// within the granter's grant mask of that sub-module. A bidder target is always grantable.
bool CanGrantPermissionSet(const TXMLNode& granterSet, const TXMLNode& targetSet);
// B's mask of the attribute lies within A's.
bool MaskAttributeCovers(const TXMLNode& nodeA, const TXMLNode& nodeB, int attributeIndex);
// For every sub-module node of B, A's node covers B's access and grant masks.
bool PermissionSetCovers(const TXMLNode& setA, const TXMLNode& setB);

// ---- Users ------------------------------------------------------------------------------------

// The role of the user's qn:permissions in the current subdomain's roles; nothing when none.
TXMLNode FindUserRole(const TXMLNode& user);
// The permission user type of the user's role; -1 without a role or type.
int GetUserPermissionUserType(const TXMLNode& user);
// A new detached effective set of the user's role and override; nothing without a role.
TXMLNode GetUserEffectivePermissionSet(const TXMLNode& user);
bool UserHasPermission(const TXMLNode& user, int permission);
// Writes the bit into the user's override set (made when missing) and marks it decided there.
void SetUserPermission(const TXMLNode& user, int permission, bool on, int method);

// ---- Selections ---------------------------------------------------------------------------------

// The nodes the XPath selects under root whose role's user type is in the list (any, when
// empty) and which hold every (matchAll) or at least one of the constants (any, when empty).
TXMLNodeList SelectUsersByTypeAndPermissions(const TXMLNode& root, const std::vector<int>& userTypes,
                                             const TPermissionConsts& consts, bool matchAll,
                                             const std::string& xpath);
// The same over qn:attendees/qn:attendee, only the enabled ones unless includeDisabled.
TXMLNodeList SelectAttendeesByTypeAndPermissions(const TXMLNode& root, const std::vector<int>& userTypes,
                                                 const TPermissionConsts& consts, bool matchAll,
                                                 bool includeDisabled);
// The project's bidding attendees (see the .cpp); xpath empty: qn:attendees/qn:attendee.
TXMLNodeList SelectBiddingAttendees(const TXMLNode& projectRoot, bool includeDisabled, bool include1204,
                                    bool skip1205Requirement, const std::string& xpath = {});
// The first role of module M and user type T (not deleted) that the user's rights cover and,
// with grantingTest, that the current user and the granter (when given) may grant; -1 when
// none. With defaultStart the scan opens at the first default role.
int FindMatchingRole(const TXMLNode& user, const TXMLNode& granter, int module, int userType, bool grantingTest,
                     bool defaultStart);

// ---- The caches -------------------------------------------------------------------------------

// One subdomain of one connection: its roles and the permissions fetched for its objects.
class TQuarnelSubdomainPermissions {
public:
  explicit TQuarnelSubdomainPermissions(std::string name);
  TQuarnelSubdomainPermissions(const TQuarnelSubdomainPermissions&) = delete;
  TQuarnelSubdomainPermissions& operator=(const TQuarnelSubdomainPermissions&) = delete;

  const std::string& Name() const { return FName; }
  // The qn:permissionroles answer, fetched on first use; nothing when not signed in.
  TXMLNode GetRoles();
  void RefreshRoles();
  // The cache document's root (qn:root).
  const TXMLNode& CacheRoot() const { return FCacheRoot; }

  // The qn:permissions of object O in module M from the cache, fetched on a miss. Kept by the
  // (module, object) asked for, at most MaxCachedObjects of them. While network waits are banned
  // (an idle pass, a command's update) a miss answers nothing and the fetch runs from the main
  // loop right after; a negative id is no object and answers nothing.
  TXMLNode GetObjectPermissions(int module, int objectId);
  static constexpr size_t MaxCachedObjects = 1024;
  void ForgetObjectPermissions(int module, int objectId);
  // The effective set of a qn:permissions element (built once and appended when it has an
  // override); the role's set without one; nothing without a role.
  TXMLNode GetEffectiveSet(const TXMLNode& permissions);
  bool TestObjectPermission(int module, int permission, int method, int objectId);
  // From the qn:permissions child of an object's XML.
  bool NodeHasPermission(const TXMLNode& node, int permission, int method);
  bool RoleHasPermission(int roleId, int module, int subModule, int method, int permissionEnum);
  TXMLNode GetCurrentUserPermissionSet();
  TXMLNode GetPermissionSet(int module, int objectId);

private:
  using TObjectKey = std::pair<int, int>;  // module, object
  TXMLNode RoleSet(int roleId);
  TXMLNode FetchObjectPermissions(const TObjectKey& key, int userId);
  void Remember(const TObjectKey& key, const TXMLNode& permissions);
  void PostFetch();
  void FetchWanted();

  std::string FName;
  TXMLNode FRoles;
  bool FRolesAsked = false;
  bool FRolesWanted = false;
  TXMLDocument FCacheDocument;
  TXMLNode FCacheRoot;
  // Empty nodes: asked, and nothing granted.
  std::map<TObjectKey, TXMLNode> FObjects;
  std::deque<TObjectKey> FOrder;
  std::set<TObjectKey> FWanted;
  bool FFetchPosted = false;
  std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};

// The subdomain entries of one connection, by subdomain name (any case).
class TQuarnelConnectionPermissions {
public:
  TQuarnelConnectionPermissions() = default;
  TQuarnelConnectionPermissions(const TQuarnelConnectionPermissions&) = delete;
  TQuarnelConnectionPermissions& operator=(const TQuarnelConnectionPermissions&) = delete;

  TQuarnelSubdomainPermissions& GetSubdomain(const std::string& name);
  // The entry of the global session's RootSubdomain and of its Subdomain.
  TQuarnelSubdomainPermissions& Root();
  TQuarnelSubdomainPermissions& Current();
  // The root entry's roles, and the current entry's when it is another one.
  void RefreshRoles();
  void Clear();
  int Count() const { return static_cast<int>(FSubdomains.size()); }

private:
  std::map<std::string, std::unique_ptr<TQuarnelSubdomainPermissions>> FSubdomains;
};

class TQuarnelPermissions {
public:
  TQuarnelPermissions() = default;
  TQuarnelPermissions(const TQuarnelPermissions&) = delete;
  TQuarnelPermissions& operator=(const TQuarnelPermissions&) = delete;

  // GDataFolder + "permissions.ini", read on first use and kept.
  TXMLNode GetDefinitions();
  // The number of permissions the definitions list for S, counted once.
  int SubModulePermissionCount(int subModule);
  // The entry of the global session's ConnectionName + "." + RootSubdomain (any case).
  TQuarnelConnectionPermissions& GetConnectionPermissions();
  TQuarnelConnectionPermissions* FindConnectionPermissions(const std::string& key) const;
  int ConnectionCount() const { return static_cast<int>(FConnections.size()); }

  // The current subdomain's roles; nothing when not signed in.
  TXMLNode GetRoles();
  void RefreshRoles();
  bool HasPermissionInNode(const TXMLNode& node, int permission, int method);
  // The current user's set may grant the effective set of the user's permissions.
  bool CanGrantUserPermissions(const TXMLNode& userPermissions);

private:
  TQuarnelConnectionPermissions& Connection(bool& created);

  TXMLNode FDefinitions;
  std::map<int, int> FPermissionCounts;
  std::map<std::string, std::unique_ptr<TQuarnelConnectionPermissions>> FConnections;
};

// The global permission service; made by InitializeQuarnelPermissions (after the start-up hub)
// and freed by FinalizeQuarnelPermissions.
extern std::unique_ptr<TQuarnelPermissions> GQuarnelPermissions;
void InitializeQuarnelPermissions();
void FinalizeQuarnelPermissions();

// True while the global session has a user id.
bool IsSignedIn();

// Tests of the current user (false when not signed in or without the global service).
bool HasSubdomainPermission(int permission, int method = pmAccess);
bool HasObjectPermission(int permission, int objectId, int method = pmAccess);
bool HasPermission(int subdomainPermission, int objectPermission, int objectId, int method, bool atSubdomainLevel);
