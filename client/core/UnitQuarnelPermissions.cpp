/*
 * Answers whether a user may do something by testing bits in XML permission sets. A permission
 * number splits into a sub-module and a bit; the role's set supplies the base masks, and a user's
 * own set overrides the bits that its mask attributes name, which gives the effective set.
 * GQuarnelPermissions owns the definitions and, for each connection, the subdomain caches of roles
 * and object permissions fetched through GQuarnelServer. The tests of the current user read these
 * caches; for data not cached while network waits are banned they answer no and post a fetch to
 * the main loop. InitializeQuarnelPermissions must run first, since without the service each
 * sub-module counts 0 permissions and the number checks raise.
 */
#include "client/core/UnitQuarnelPermissions.h"

#include <algorithm>
#include <cstdio>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "platform/rtl/MainLoop.h"
#include "client/core/UnitQVProperties.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"

// Null before InitializeQuarnelPermissions and after FinalizeQuarnelPermissions, so the free
// functions test it before they follow it.
std::unique_ptr<TQuarnelPermissions> GQuarnelPermissions;

namespace {

std::string PermissionsText(const char* literal) { return Translate(QuarnelPermissionsNamespace, literal); }

[[noreturn]] void Fail(const char* literal, int value) {
  throw EQuarnelPermissionError(Format(PermissionsText(literal), {value}));
}

// Methods index the attribute names; anything else would read past them.
void CheckMethod(int method) {
  if (method != pmAccess && method != pmGrant) throw EListError(Format(SListIndexError, {method}));
}


// An id attribute as an integer for a lookup; an absent one is 0. False for text that is not
// an integer: such an id names nothing.
bool TryIdAttribute(const TXMLNode& node, std::string_view name, int& value) {
  const std::string text = node.IsEmpty() ? std::string() : node.GetAttribute(name);
  if (text.empty()) {
    value = 0;
    return true;
  }
  return TryStrToInt(text, value);
}

bool SignedInWithService() { return GQuarnelPermissions != nullptr && IsSignedIn(); }

// The id is compared as text, so "7" does not find "07". XPathStringLiteral quotes it, because it
// comes from the document and could otherwise break the expression.
TXMLNode PermissionNodeOfSubModule(const TXMLNode& permissionSet, const std::string& subModuleText) {
  if (permissionSet.IsEmpty()) return {};
  return permissionSet.SelectSingleNode("qn:permission[@permissionsubmoduleid = " + XPathStringLiteral(subModuleText) +
                                        "]");
}

// The letter in front keeps the attribute name valid XML even when the id begins with a digit.
std::string FlagAttributeName() { return "A" + NewTemporaryID(); }

// Takes the flag off every node it was put on, whatever way the selection ends.
class TFlagGuard {
public:
  // The guard is made after the selection but before the first flag is set, so an exception
  // half-way through the flagging is covered too.
  TFlagGuard(std::string name, TXMLNodeList nodes) : FName(std::move(name)), FNodes(std::move(nodes)) {}
  ~TFlagGuard() {
    for (const TXMLNode& node : FNodes) {
      // An exception leaving a destructor during unwinding would end the program. The try sits
      // inside the loop so that one failing node does not leave the others flagged.
      try {
        node.RemoveAttribute(FName);
      } catch (...) {
      }
    }
  }
  // A copy would take the flags off when it goes, while the selection still needs them.
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
  std::string FName;
  TXMLNodeList FNodes;
};

// Lets callers pass a document or an element: paths such as "qn:attendees/qn:attendee" are
// relative to the root element and would find nothing from the document node.
TXMLNode ElementOf(const TXMLNode& node) {
  if (node.IsEmpty() || node.NodeType() != NODE_DOCUMENT) return node;
  return TXMLDocument::FromNode(node).DocumentElement();
}

}  // namespace

// ---- Numbers and masks ------------------------------------------------------------------------

int PermissionModuleOfSubModule(int subModule) {
  switch (subModule) {
    case 5:
    case 6:
    case 7:
    case 11:
      return pmoProject;
    case 8:
    case 12:
      return pmoQuestionnaire;
    case 9:
    case 15:
      return pmoContract;
    case 17:
    case 18:
      return pmoScorecard;
    default:
      // The listed cases have returned by now, so only the remaining numbers need the range check;
      // those in range belong to the subdomain module.
      if (subModule < 0 || subModule > MaxPermissionSubModule)
        throw EQuarnelPermissionError(PermissionsText(SErrorSubModuleNotSupported));
      return pmoSubdomain;
  }
}

// Numbers run in hundreds, one hundred for each sub-module, starting at 101 for sub-module 0. 1204
// gives 12 - 1 = 11; 99 gives -1 and is refused.
int SubModuleFromConst(int permission) {
  const int subModule = permission / 100 - 1;
  if (subModule < 0 || subModule > MaxPermissionSubModule) Fail(SErrorInvalidSubModule, subModule);
  return subModule;
}

int PermissionEnumFromConst(int permission) {
  const int subModule = SubModuleFromConst(permission);
  // The first permission of a hundred ends in 01: 1204 gives 1204 - 1201 = 3, while 1200 gives -1
  // and is refused. The upper bound also depends on the loaded definitions, not just on the mask
  // width.
  const int permissionEnum = permission - (subModule * 100 + 101);
  if (permissionEnum < 0 || permissionEnum >= PermissionMaskBits ||
      permissionEnum >= SubModulePermissionCount(subModule))
    Fail(SErrorInvalidPermissionConst, permission);
  return permissionEnum;
}

// The inverse of PermissionEnumFromConst: sub-module 11 and enum 3 give 1200 + 1 + 3 = 1204.
int PermissionConstFromEnum(int subModule, int permissionEnum) {
  if (permissionEnum < 0 || permissionEnum >= PermissionMaskBits ||
      permissionEnum >= SubModulePermissionCount(subModule))
    Fail(SErrorInvalidPermissionEnum, permissionEnum);
  return (subModule + 1) * 100 + 1 + permissionEnum;
}

TPermissionMask PermissionBit(int permissionEnum) {
  // Checked before the shift, since shifting by the width of the type or more is undefined.
  if (permissionEnum < 0 || permissionEnum >= PermissionMaskBits) Fail(SErrorInvalidPermissionEnum, permissionEnum);
  return TPermissionMask{1} << permissionEnum;
}

bool HasPermissionBit(TPermissionMask mask, int permissionEnum) { return (mask & PermissionBit(permissionEnum)) != 0; }

// True when each bit of subMask is in mask: 13 contains 5 but not 2. An empty subMask is contained
// in any mask.
bool MaskContains(TPermissionMask mask, TPermissionMask subMask) { return (mask & subMask) == subMask; }

// Takes the bits named by mask from overrideBits and the others from base. With base 12, override
// 3 and mask 6 the parts are 2 and 8, so the result is 10: the override's bit 0 is ignored because
// the mask does not name it.
TPermissionMask MergeMaskedBits(TPermissionMask base, TPermissionMask overrideBits, TPermissionMask mask) {
  return (overrideBits & mask) | (base & ~mask);
}

TPermissionMask SetPermissionBit(TPermissionMask mask, int permissionEnum, bool on) {
  const TPermissionMask bit = PermissionBit(permissionEnum);
  return on ? (mask | bit) : (mask & ~bit);
}

// Returns the index of the new entry. Duplicates are kept.
int AppendPermissionConst(TPermissionConsts& consts, int permission) {
  consts.push_back(permission);
  return static_cast<int>(consts.size()) - 1;
}

int SubModulePermissionCount(int subModule) {
  return GQuarnelPermissions ? GQuarnelPermissions->SubModulePermissionCount(subModule) : 0;
}

std::string SubModuleName(int subModule) {
  if (!GQuarnelPermissions) return {};
  const TXMLNode definitions = GQuarnelPermissions->GetDefinitions();
  if (definitions.IsEmpty()) return {};
  const TXMLNode name = definitions.SelectSingleNode(
      Format("qn:permissionmodule/qn:permissionsubmodule[@permissionsubmoduleid = \"%d\"]/@name", {subModule}));
  return name.IsEmpty() ? std::string() : name.NodeValue();
}

std::string PermissionName(int subModule, int permissionEnum) {
  if (!GQuarnelPermissions) return {};
  const TXMLNode definitions = GQuarnelPermissions->GetDefinitions();
  if (definitions.IsEmpty()) return {};
  const TXMLNode name = definitions.SelectSingleNode(
      Format("qn:permissionmodule/qn:permissionsubmodule[@permissionsubmoduleid = \"%d\"]/qn:permission[@enum = "
             "\"%d\"]/@name",
             {subModule, permissionEnum}));
  return name.IsEmpty() ? std::string() : name.NodeValue();
}

TPermissionMask ParsePermissionMask(std::string_view text) {
  if (text.empty()) return 0;
  int64_t value = 0;
  // Accepts the signed and the unsigned spelling of 32 bits: "-1" and "4294967295" both give a
  // mask with all bits set. Numbers outside both ranges raise instead of being cut.
  if (!TryStrToInt64(text, value) || value < INT32_MIN || value > int64_t{UINT32_MAX})
    throw EConvertError(Format(SInvalidInteger, {text}));
  return static_cast<TPermissionMask>(static_cast<uint64_t>(value) & 0xFFFFFFFFu);
}

// Written as a signed number, so a mask with bit 31 comes out negative: 0x80000000 becomes
// "-2147483648", which ParsePermissionMask reads back to the same bits.
std::string PermissionMaskToText(TPermissionMask mask) { return IntToStr(static_cast<int32_t>(mask)); }

// Indexes come in pairs: method is the value attribute, and method + 2 is the mask that says which
// bits an override decides. A missing node or an empty attribute reads as 0. The index is not
// checked here, so callers must have done it.
TPermissionMask GetPermissionMaskAttribute(const TXMLNode& node, int attributeIndex) {
  if (node.IsEmpty()) return 0;
  return ParsePermissionMask(node.GetAttribute(PermissionAttributeNames[attributeIndex]));
}

void SetPermissionMaskAttribute(const TXMLNode& node, int attributeIndex, TPermissionMask mask) {
  node.SetAttribute(PermissionAttributeNames[attributeIndex], PermissionMaskToText(mask));
}


int SubModuleMaskForUserType(int userType, int module) {
  static constexpr int Sponsor[] = {24607, 224, 256, 512};
  static constexpr int Bidder[] = {1024, 2048, 4096, 32768};
  // module indexes the four-entry tables, so it is checked before either is read. User type 1 with
  // module 2 gives 4096; other user types give 0.
  if (module < 0 || module > 3) return 0;
  if (userType == 0) return Sponsor[module];
  if (userType == 1) return Bidder[module];
  return 0;
}

// ---- Permission sets as XML ---------------------------------------------------------------------

TXMLNode FindOrAddPermissionNode(const TXMLNode& permissionSet, int subModule) {
  // This lookup can change the document: a sub-module that is not there yet gets a node of its
  // own. Use it only on a set that may be written to.
  if (permissionSet.IsEmpty()) return {};
  EnsureQnSelection(permissionSet);
  TXMLNode node = permissionSet.SelectSingleNode(Format("qn:permission[@permissionsubmoduleid = %d]", {subModule}));
  if (!node.IsEmpty()) return node;
  node = permissionSet.OwnerDocument().AppendNewElement(permissionSet, "qn:permission", QuarnelNodeNamespaceURI);
  node.SetAttribute("permissionsubmoduleid", IntToStr(subModule));
  // Zero in the values grants nothing and zero in the masks overrides nothing, so the new node
  // leaves the meaning of the set unchanged.
  for (const char* name : PermissionAttributeNames) node.SetAttribute(name, "0");
  return node;
}

bool TestPermissionNode(const TXMLNode& permissionSet, int permission, int method, bool mask) {
  CheckMethod(method);
  // The number is checked before the empty set is, so an invalid permission raises even when there
  // is nothing to test.
  const int subModule = SubModuleFromConst(permission);
  const int permissionEnum = PermissionEnumFromConst(permission);
  if (permissionSet.IsEmpty()) return false;
  // May add a zero node to the set. The callers in this file pass effective sets built from
  // clones, so the role and the user's override stay as they were.
  const TXMLNode node = FindOrAddPermissionNode(permissionSet, subModule);
  return HasPermissionBit(GetPermissionMaskAttribute(node, method + (mask ? 2 : 0)), permissionEnum);
}

// Works on clones: neither input changes, and the result belongs to the role's document without
// being attached to it. Without a role the result is empty, even when there is an override.
TXMLNode BuildEffectivePermissionSet(const TXMLNode& roleSet, const TXMLNode& overrideSet) {
  if (roleSet.IsEmpty()) return {};
  EnsureQnSelection(roleSet);
  const TXMLDocument document = roleSet.OwnerDocument();
  const TXMLNode effective = document.CreateElement("qn:effectivepermissionset", QuarnelNodeNamespaceURI);
  // Copying the attributes carries the role set's module, user type and set id over; later lookups
  // select on them.
  for (const TXMLNode& attribute : roleSet.Attributes()) effective.SetAttribute(attribute.NodeName(), attribute.NodeValue());
  for (const TXMLNode& child : roleSet.ChildNodes()) effective.AppendChild(child.CloneNode(true));
  if (overrideSet.IsEmpty()) return effective;

  EnsureQnSelection(overrideSet);
  for (const TXMLNode& change : overrideSet.SelectNodes("qn:permission")) {
    const TXMLNode copy = PermissionNodeOfSubModule(effective, change.GetAttribute("permissionsubmoduleid"));
    if (copy.IsEmpty()) {
      // A clone first: appending the override's own node would move it out of the override.
      effective.AppendChild(change.CloneNode(true));
      continue;
    }
    // Only the access and grant values are merged, each under its own mask from the override. The
    // copy keeps the mask attributes it got from the role.
    for (int method : {pmAccess, pmGrant}) {
      SetPermissionMaskAttribute(copy, method,
                                 MergeMaskedBits(GetPermissionMaskAttribute(copy, method),
                                                 GetPermissionMaskAttribute(change, method),
                                                 GetPermissionMaskAttribute(change, method + 2)));
    }
  }
  return effective;
}

// State 0 means no role, 1 on and 2 off by a decision made here, 3 on and 4 off as inherited from
// the role. With the role's bit on, an override that does not name the bit gives 3; one that names
// it with value 0 gives 2.
int GetPermissionCellState(const TXMLNode& roleNode, const TXMLNode& overrideNode, int permission, int method) {
  CheckMethod(method);
  if (roleNode.IsEmpty()) return 0;
  const int permissionEnum = PermissionEnumFromConst(permission);
  TPermissionMask value = GetPermissionMaskAttribute(roleNode, method);
  TPermissionMask mask = 0;
  if (!overrideNode.IsEmpty()) {
    mask = GetPermissionMaskAttribute(overrideNode, method + 2);
    value = MergeMaskedBits(value, GetPermissionMaskAttribute(overrideNode, method), mask);
  }
  // Without an override node the role itself is being shown, so each of its bits counts as decided
  // here.
  const bool decidedHere = overrideNode.IsEmpty() || HasPermissionBit(mask, permissionEnum);
  if (HasPermissionBit(value, permissionEnum)) return decidedHere ? 1 : 3;
  return decidedHere ? 2 : 4;
}

// Writes to the override when there is one, otherwise to the role. With an override the result is
// true even if the bits end up as they were; without one it is true only when the role's bit
// changed.
bool SetPermissionCellState(const TXMLNode& roleNode, const TXMLNode& overrideNode, int permission, int state,
                            int method) {
  CheckMethod(method);
  if (state == 0 || roleNode.IsEmpty()) return false;
  const int permissionEnum = PermissionEnumFromConst(permission);
  // The inherited states count by their value: 3 asks for on like 1, and every other state except
  // 0 asks for off.
  const bool wanted = state == 1 || state == 3;
  const TPermissionMask roleValue = GetPermissionMaskAttribute(roleNode, method);
  const bool roleBit = HasPermissionBit(roleValue, permissionEnum);
  if (!overrideNode.IsEmpty()) {
    TPermissionMask mask = GetPermissionMaskAttribute(overrideNode, method + 2);
    TPermissionMask value = GetPermissionMaskAttribute(overrideNode, method);
    if (roleBit == wanted) {
      // The cell follows the role again.
      mask = SetPermissionBit(mask, permissionEnum, false);
      // The value bit goes too, so that the override keeps no leftover value for a bit its mask no
      // longer names.
      value = SetPermissionBit(value, permissionEnum, false);
    } else {
      // The mask bit is set even when the wanted value is off; that is what tells a refusal from
      // an inherited bit. Role on and state 2 give mask bit 1 and value bit 0.
      mask = SetPermissionBit(mask, permissionEnum, true);
      value = SetPermissionBit(value, permissionEnum, wanted);
    }
    SetPermissionMaskAttribute(overrideNode, method, value);
    SetPermissionMaskAttribute(overrideNode, method + 2, mask);
    return true;
  }
  if (roleBit == wanted) return false;
  SetPermissionMaskAttribute(roleNode, method, SetPermissionBit(roleValue, permissionEnum, wanted));
  return true;
}

bool CanGrantPermissionSet(const TXMLNode& granterSet, const TXMLNode& targetSet) {
  if (granterSet.IsEmpty() || targetSet.IsEmpty()) return false;
  const int granterType = StrToInt(granterSet.GetAttribute("permissionusertypeid"));
  const int targetType = StrToInt(targetSet.GetAttribute("permissionusertypeid"));
  // Only the sponsor type can grant at all, and towards a bidder set it needs no matching bits.
  // The comparison below is therefore for the remaining target types.
  if (granterType != putSponsor) return false;
  if (targetType == putBidder) return true;
  EnsureQnSelection(granterSet);
  EnsureQnSelection(targetSet);
  for (const TXMLNode& target : targetSet.SelectNodes("qn:permission[@permissionsubmoduleid]")) {
    const TXMLNode granter = PermissionNodeOfSubModule(granterSet, target.GetAttribute("permissionsubmoduleid"));
    // The granter's grant bits must contain the target's access bits; the target's own grant bits
    // are not compared. A sub-module the granter lacks reads as 0 and passes only if the target
    // has no access there either.
    if (!MaskContains(GetPermissionMaskAttribute(granter, pmGrant), GetPermissionMaskAttribute(target, pmAccess)))
      return false;
  }
  return true;
}

bool MaskAttributeCovers(const TXMLNode& nodeA, const TXMLNode& nodeB, int attributeIndex) {
  // The attribute names are indexed without a further check, so a wrong index has to stop here.
  if (attributeIndex < 0 || attributeIndex > 3) throw EListError(Format(SListIndexError, {attributeIndex}));
  return MaskContains(GetPermissionMaskAttribute(nodeA, attributeIndex), GetPermissionMaskAttribute(nodeB, attributeIndex));
}

bool PermissionSetCovers(const TXMLNode& setA, const TXMLNode& setB) {
  // Nothing to cover counts as covered. Below, a sub-module that only setB has is compared with
  // zero masks, so it passes only when setB has no bits in it.
  if (setB.IsEmpty()) return true;
  EnsureQnSelection(setA);
  EnsureQnSelection(setB);
  for (const TXMLNode& nodeB : setB.SelectNodes("qn:permission[@permissionsubmoduleid]")) {
    const TXMLNode nodeA = PermissionNodeOfSubModule(setA, nodeB.GetAttribute("permissionsubmoduleid"));
    if (!MaskAttributeCovers(nodeA, nodeB, pmAccess) || !MaskAttributeCovers(nodeA, nodeB, pmGrant)) return false;
  }
  return true;
}

// ---- Users ------------------------------------------------------------------------------------

TXMLNode FindUserRole(const TXMLNode& user) {
  // The role comes from the user's own qn:permissions and is looked up among the roles of the
  // current subdomain. The result is the cached node itself, not a copy, so a change to it would
  // alter that role for every user who has it.
  if (user.IsEmpty() || !GQuarnelPermissions) return {};
  EnsureQnSelection(user);
  const TXMLNode roleIdNode = user.SelectSingleNode("qn:permissions/@permissionroleid");
  int roleId = 0;
  if (roleIdNode.IsEmpty() || !TryStrToInt(roleIdNode.NodeValue(), roleId)) return {};
  const TXMLNode roles = GQuarnelPermissions->GetRoles();
  if (roles.IsEmpty()) return {};
  return roles.SelectSingleNode(Format("qn:permissionrole[@permissionroleid = \"%d\"]", {roleId}));
}

int GetUserPermissionUserType(const TXMLNode& user) {
  const TXMLNode role = FindUserRole(user);
  // -1 covers a missing role, a missing type and a type that is not a number; callers compare it
  // like any other type.
  if (role.IsEmpty()) return -1;
  const TXMLNode type = role.SelectSingleNode("qn:permissionset/@permissionusertypeid");
  int value = -1;
  if (type.IsEmpty() || !TryStrToInt(type.NodeValue(), value)) return -1;
  return value;
}

TXMLNode GetUserEffectivePermissionSet(const TXMLNode& user) {
  const TXMLNode role = FindUserRole(user);
  // An override counts only on top of a known role. While the roles are not available the result
  // is empty, and UserHasPermission answers no.
  if (role.IsEmpty()) return {};
  return BuildEffectivePermissionSet(role.SelectSingleNode("qn:permissionset"),
                                     user.SelectSingleNode("qn:permissions/qn:permissionset[@permissionsetid]"));
}

bool UserHasPermission(const TXMLNode& user, int permission) {
  const TXMLNode effective = GetUserEffectivePermissionSet(user);
  if (effective.IsEmpty()) return false;
  return TestPermissionNode(effective, permission, pmAccess, false);
}

void SetUserPermission(const TXMLNode& user, int permission, bool on, int method) {
  CheckMethod(method);
  if (user.IsEmpty()) return;
  const int subModule = SubModuleFromConst(permission);
  const int permissionEnum = PermissionEnumFromConst(permission);
  // Compared in the method that is written: a grant bit is not decided by the access bit.
  const TXMLNode effective = GetUserEffectivePermissionSet(user);
  const bool current = !effective.IsEmpty() && TestPermissionNode(effective, permission, method, false);
  // Returns before any node is made, so asking for what already holds leaves the user's XML
  // untouched.
  if (current == on) return;

  EnsureQnSelection(user);
  const TXMLDocument document = user.OwnerDocument();
  TXMLNode permissions = user.SelectSingleNode("qn:permissions");
  if (permissions.IsEmpty()) permissions = document.AppendNewElement(user, "qn:permissions", QuarnelNodeNamespaceURI);
  TXMLNode permissionSet = permissions.SelectSingleNode("qn:permissionset[@permissionsetid]");
  if (permissionSet.IsEmpty()) {
    permissionSet = document.AppendNewElement(permissions, "qn:permissionset", QuarnelNodeNamespaceURI);
    // The id is what makes this set an override: the lookups select
    // "qn:permissionset[@permissionsetid]" and would pass over a set without one.
    permissionSet.SetAttribute("permissionsetid", "A" + NewTemporaryID());
  }
  const TXMLNode node = FindOrAddPermissionNode(permissionSet, subModule);
  // Value and mask are written together; a value without its mask bit would have no effect in the
  // merge. For enum 3 switched off, bit 8 leaves the value and enters the mask. The mask bit stays
  // set even when the new value equals the role's, unlike in SetPermissionCellState.
  SetPermissionMaskAttribute(node, method,
                             SetPermissionBit(GetPermissionMaskAttribute(node, method), permissionEnum, on));
  SetPermissionMaskAttribute(node, method + 2,
                             SetPermissionBit(GetPermissionMaskAttribute(node, method + 2), permissionEnum, true));
  // Marks the whole chain from qn:permissions down to the changed sub-module; other sub-modules in
  // the set are not marked.
  for (const TXMLNode& changed : {permissions, permissionSet, node}) changed.SetAttribute("modified", "true");
}

// ---- Selections ---------------------------------------------------------------------------------

TXMLNodeList SelectUsersByTypeAndPermissions(const TXMLNode& root, const std::vector<int>& userTypes,
                                             const TPermissionConsts& consts, bool matchAll,
                                             const std::string& xpath) {
  // Filters by marking: each candidate gets a temporary attribute, loses it on failing a test, and
  // the rest are selected again by it. That way the result is an ordinary node list of the
  // document.
  if (root.IsEmpty()) return {};
  EnsureQnSelection(root);
  const std::string flag = FlagAttributeName();
  // The predicate is appended to the text, so xpath must end in a step that can take one. In a
  // union such as "a | b" it would apply to the last part only.
  const std::string flagged = xpath + "[@" + flag + "]";
  const TXMLNodeList nodes = root.SelectNodes(xpath);
  TFlagGuard guard(flag, nodes);
  for (const TXMLNode& node : nodes) node.SetAttribute(flag, "true");

  // An empty list means no restriction by type. Otherwise users without a readable role have type
  // -1 and drop out unless -1 is listed.
  if (!userTypes.empty()) {
    for (const TXMLNode& node : nodes) {
      const int type = GetUserPermissionUserType(node);
      if (std::find(userTypes.begin(), userTypes.end(), type) == userTypes.end()) node.RemoveAttribute(flag);
    }
  }
  if (!consts.empty()) {
    // Selected again so that effective sets, which cost cloning and merging, are built only for
    // the users left after the type test.
    for (const TXMLNode& node : root.SelectNodes(flagged)) {
      const TXMLNode effective = GetUserEffectivePermissionSet(node);
      int held = 0;
      for (int permission : consts)
        if (!effective.IsEmpty() && TestPermissionNode(effective, permission, pmAccess, false)) ++held;
      // With 1204 and 1205 asked for and only 1204 held, held is 1: the user stays when matchAll
      // is false and goes when it is true. A number listed twice counts twice on both sides.
      const bool keep = matchAll ? held == static_cast<int>(consts.size()) : held > 0;
      if (!keep) node.RemoveAttribute(flag);
    }
  }
  // The list is made before the guard's destructor runs, so the flags are still there to select
  // on.
  return root.SelectNodes(flagged);
}

TXMLNodeList SelectAttendeesByTypeAndPermissions(const TXMLNode& root, const std::vector<int>& userTypes,
                                                 const TPermissionConsts& consts, bool matchAll,
                                                 bool includeDisabled) {
  // An attendee without the isenabled attribute does not match "1" and counts as disabled.
  const std::string xpath =
      includeDisabled ? std::string("qn:attendees/qn:attendee") : Format("qn:attendees/qn:attendee[@isenabled = \"%d\"]", {1});
  return SelectUsersByTypeAndPermissions(root, userTypes, consts, matchAll, xpath);
}

TXMLNodeList SelectBiddingAttendees(const TXMLNode& projectRoot, bool includeDisabled, bool include1204,
                                    bool skip1205Requirement, const std::string& xpath) {
  const TXMLNode root = ElementOf(projectRoot);
  if (root.IsEmpty()) return {};
  EnsureQnSelection(root);
  // A demonstration project has no permissions: its bidders are the attendees with a bidder id.
  if (root.NodeName() == "qn:praxel")
    return root.SelectNodes("qn:attendees/qn:attendee[(@bidderid) and (not(qn:permissions))]");

  // A caller's own path replaces the default. It gets the flag predicate appended below, so it
  // must end in a step that can take one.
  const std::string path = xpath.empty() ? std::string("qn:attendees/qn:attendee") : xpath;
  const std::string flag = FlagAttributeName();
  const TXMLNodeList nodes = root.SelectNodes(path);
  TFlagGuard guard(flag, nodes);
  for (const TXMLNode& node : nodes) {
    // Here the flag is set only after all tests are passed. Permission 1204 shuts an attendee out
    // unless include1204 is set, while 1205 is required unless skip1205Requirement is set. The
    // type test comes first because it needs no effective set.
    if (GetUserPermissionUserType(node) != putBidder) continue;
    if (!includeDisabled && node.GetAttribute("isenabled") != "1") continue;
    if (!include1204 && UserHasPermission(node, 1204)) continue;
    if (!skip1205Requirement && !UserHasPermission(node, 1205)) continue;
    node.SetAttribute(flag, "true");
  }
  return root.SelectNodes(path + Format("[@%s = \"true\"]", {flag}));
}

int FindMatchingRole(const TXMLNode& user, const TXMLNode& granter, int module, int userType, bool grantingTest,
                     bool defaultStart) {
  if (!SignedInWithService()) return -1;
  const TXMLNode roles = GQuarnelPermissions->GetRoles();
  if (roles.IsEmpty()) return -1;
  // Searches for the first role, of the given module and type and not deleted, whose bits the user
  // already holds in full. Comparing in this direction means the role found would add nothing to
  // what the user has.
  const TXMLNode userSet = GetUserEffectivePermissionSet(user);
  const TXMLNode granterSet = granter.IsEmpty() ? TXMLNode() : GetUserEffectivePermissionSet(granter);
  const TXMLNode currentUserSet =
      grantingTest ? GQuarnelPermissions->GetConnectionPermissions().Root().GetCurrentUserPermissionSet() : TXMLNode();

  // With defaultStart the candidates before the first default role are skipped; that role and
  // those after it are tried in order. If no role is marked as default, the result is -1.
  bool open = !defaultStart;
  const TXMLNodeList candidates = roles.SelectNodes(
      Format("qn:permissionrole[(qn:permissionset[(@permissionmoduleid = %d) and (@permissionusertypeid = %d)]) and "
             "(@isdeleted = %d)]",
             {module, userType, 0}));
  for (const TXMLNode& role : candidates) {
    if (!open) {
      if (role.GetAttribute("isdefault") != "1") continue;
      open = true;
    }
    const TXMLNode roleSet = role.SelectSingleNode("qn:permissionset");
    if (!PermissionSetCovers(userSet, roleSet)) continue;
    if (grantingTest) {
      // Both must be able to grant the role: the signed-in user and, when one is passed, the
      // granter.
      if (!CanGrantPermissionSet(currentUserSet, roleSet)) continue;
      if (!granter.IsEmpty() && !CanGrantPermissionSet(granterSet, roleSet)) continue;
    }
    int roleId = 0;
    if (TryStrToInt(role.GetAttribute("permissionroleid"), roleId)) return roleId;
  }
  return -1;
}

// ---- TQuarnelSubdomainPermissions ---------------------------------------------------------------

TQuarnelSubdomainPermissions::TQuarnelSubdomainPermissions(std::string name) : FName(std::move(name)) {
  // Fetched answers are moved below this document's root, so that they live in one tree and can be
  // removed from it when their cache entry goes.
  FCacheDocument = TXMLDocument::Create();
  FCacheDocument.LoadXML("<qn:root xmlns:qn=\"quarnel-node-2.2\" />");
  FCacheDocument.SetSelectionNamespaces(QnNamespaceDeclaration);
  FCacheRoot = FCacheDocument.DocumentElement();
}

TXMLNode TQuarnelSubdomainPermissions::GetRoles() {
  if (FRoles.IsEmpty()) {
    if (NetworkWaitsBanned()) {
      // Asked once more outside the update; until then nothing is granted.
      if (!FRolesAsked) {
        // Once a request has been tried, no further fetch is posted from here, even if it failed.
        // Outside a ban an empty list is asked for again at each call.
        FRolesWanted = true;
        PostFetch();
      }
      return {};
    }
    RefreshRoles();
  }
  return FRoles;
}

void TQuarnelSubdomainPermissions::RefreshRoles() {
  if (!IsSignedIn()) return;
  // Set before the request, so that one that raises also counts as asked.
  FRolesAsked = true;
  // The name is the user's or the service's text: escaped, so that any subdomain name signs in.
  const std::string request = Format("<qn:permissionroles xmlns:qn=\"quarnel-node-2.2\" subdomain=\"%s\" />",
                                     {QuarnelEscapeAttribute(FName)});
  const TXMLNode roles = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(request));
  EnsureQnSelection(roles);
  // Assigned last: when the request or the parsing raises, the roles known so far stay in use.
  FRoles = roles;
}

TXMLNode TQuarnelSubdomainPermissions::GetObjectPermissions(int module, int objectId) {
  const TObjectKey key{module, objectId};
  // An empty node in the cache is an answer too, namely that nothing is granted; only a missing
  // key leads to a request.
  if (const auto cached = FObjects.find(key); cached != FObjects.end()) return cached->second;
  // No object, nothing to ask.
  if (objectId < 0) return {};
  int userId = 0;
  if (!IsSignedIn() || !TryStrToInt(GQuarnelServer->UserId(), userId)) return {};
  if (NetworkWaitsBanned()) {
    // A set, so that many tests of the same object during one update lead to a single request.
    FWanted.insert(key);
    PostFetch();
    return {};
  }
  return FetchObjectPermissions(key, userId);
}

TXMLNode TQuarnelSubdomainPermissions::FetchObjectPermissions(const TObjectKey& key, int userId) {
  const auto [module, objectId] = key;
  const std::string request =
      Format("<qn:permissions xmlns:qn=\"quarnel-node-2.2\" permissionmoduleid=\"%d\" objectid=\"%d\" userid=\"%d\" />",
             {module, objectId, userId});
  const TXMLNode answer = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(request));
  if (answer.IsEmpty() || answer.NodeType() != NODE_ELEMENT ||
      !SameText(answer.BaseName(), "permissions")) {
    // Asked and answered with nothing usable: nothing is granted, and it is not asked again.
    Remember(key, {});
    return {};
  }
  EnsureQnSelection(answer);
  // Called for its side effect: it appends the merged set to the answer, where
  // TestObjectPermission looks for it. It needs the roles and may therefore send a request of its
  // own.
  GetEffectiveSet(answer);
  TXMLNode moduleNode = FCacheRoot.SelectSingleNode(Format("qn:module[@permissionmoduleid = \"%d\"]", {module}));
  if (moduleNode.IsEmpty()) {
    moduleNode = FCacheDocument.AppendNewElement(FCacheRoot, "qn:module", QuarnelNodeNamespaceURI);
    moduleNode.SetAttribute("permissionmoduleid", IntToStr(module));
  }
  // Kept under the object that was asked for, whatever id the answer carries.
  const TXMLNode kept = moduleNode.AppendChild(answer);
  Remember(key, kept);
  return kept;
}

void TQuarnelSubdomainPermissions::Remember(const TObjectKey& key, const TXMLNode& permissions) {
  // emplace leaves an existing entry alone, and the key is queued only when it is new, so FOrder
  // names each cached key once.
  if (FObjects.emplace(key, permissions).second) FOrder.push_back(key);
  // The entry remembered first goes first, however recently it was read. Its XML leaves the cache
  // document as well; otherwise the document would keep growing.
  while (FOrder.size() > MaxCachedObjects) {
    const TObjectKey oldest = FOrder.front();
    FOrder.pop_front();
    const auto found = FObjects.find(oldest);
    if (found == FObjects.end()) continue;
    if (!found->second.IsEmpty()) found->second.ParentNode().RemoveChild(found->second);
    FObjects.erase(found);
  }
}

void TQuarnelSubdomainPermissions::PostFetch() {
  // One posted call serves all keys collected until it runs.
  if (FFetchPosted) return;
  TMainLoop* loop = InstalledMainLoop();
  // Without a loop the flag stays false, so a later lookup can still post the fetch.
  if (!loop) return;
  FFetchPosted = true;
  // The object may be destroyed before the loop gets to this call. The weak pointer expires with
  // FAlive, and it must be tested before anything is reached through this.
  loop->Post([alive = std::weak_ptr<int>(FAlive), this] {
    if (alive.expired()) return;
    FetchWanted();
  });
}

void TQuarnelSubdomainPermissions::FetchWanted() {
  // Cleared first, so that lookups made during the fetch can post a new call.
  FFetchPosted = false;
  // Taken over as a whole: the requests below may lead to new lookups, and these must not alter
  // the set being walked.
  const std::set<TObjectKey> wanted = std::move(FWanted);
  // A moved-from set has no guaranteed contents, so it is emptied explicitly.
  FWanted.clear();
  const bool roles = FRolesWanted;
  FRolesWanted = false;
  // The collected keys are dropped here without being remembered as empty, so the next lookup asks
  // for them again.
  if (!IsSignedIn() || NetworkWaitsBanned()) return;
  // What fails here is not asked again until the next refresh, so that a failing service is
  // not asked at every idle pass; the commands stay disabled.
  if (roles && FRoles.IsEmpty()) {
    try {
      RefreshRoles();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "permission roles: %s\n", error.what());
    }
  }
  int userId = 0;
  if (!TryStrToInt(GQuarnelServer->UserId(), userId)) return;
  for (const TObjectKey& key : wanted) {
    // The key may have been filled by a direct lookup since it was collected.
    if (FObjects.count(key) != 0) continue;
    try {
      FetchObjectPermissions(key, userId);
    } catch (const std::exception& error) {
      Remember(key, {});
      std::fprintf(stderr, "permissions of %d/%d: %s\n", key.first, key.second, error.what());
    }
  }
}

void TQuarnelSubdomainPermissions::ForgetObjectPermissions(int module, int objectId) {
  const TObjectKey key{module, objectId};
  const auto found = FObjects.find(key);
  if (found == FObjects.end()) return;
  if (!found->second.IsEmpty()) found->second.ParentNode().RemoveChild(found->second);
  FObjects.erase(found);
  // The key has to leave the queue too. Otherwise, fetched again, it would be queued twice, and
  // its older place would push it out too early.
  FOrder.erase(std::remove(FOrder.begin(), FOrder.end(), key), FOrder.end());
}

TXMLNode TQuarnelSubdomainPermissions::RoleSet(int roleId) {
  const TXMLNode roles = GetRoles();
  if (roles.IsEmpty()) return {};
  return roles.SelectSingleNode(Format("qn:permissionrole[@permissionroleid = \"%d\"]/qn:permissionset", {roleId}));
}

// Three outcomes: a merged set already present is reused, a role without an override gives the
// role's own cached set, and a role with an override gives a new merged set.
TXMLNode TQuarnelSubdomainPermissions::GetEffectiveSet(const TXMLNode& permissions) {
  if (permissions.IsEmpty()) return {};
  EnsureQnSelection(permissions);
  const TXMLNode present = permissions.SelectSingleNode("qn:effectivepermissionset");
  if (!present.IsEmpty()) return present;
  int roleId = 0;
  const TXMLNode roleSet = TryIdAttribute(permissions, "permissionroleid", roleId) ? RoleSet(roleId) : TXMLNode();
  const TXMLNode overrideSet = permissions.SelectSingleNode("qn:permissionset[@permissionsetid]");
  if (overrideSet.IsEmpty()) return roleSet;
  const TXMLNode effective = BuildEffectivePermissionSet(roleSet, overrideSet);
  if (effective.IsEmpty()) return {};
  // Appended so that the next call finds it as present. It is then not rebuilt when the roles are
  // refreshed later; for a cached object, ForgetObjectPermissions makes the next lookup fetch and
  // merge anew.
  return permissions.AppendChild(effective);
}

bool TQuarnelSubdomainPermissions::TestObjectPermission(int module, int permission, int method, int objectId) {
  CheckMethod(method);
  const int subModule = SubModuleFromConst(permission);
  const TXMLNode permissions = GetObjectPermissions(module, objectId);
  if (permissions.IsEmpty()) return false;
  TXMLNode node = permissions.SelectSingleNode(
      Format("qn:effectivepermissionset/qn:permission[@permissionsubmoduleid = \"%d\"]", {subModule}));
  // Reached when the object has no override, or when its merged set lacks this sub-module; then
  // the role's own set decides.
  if (node.IsEmpty()) {
    int roleId = 0;
    const TXMLNode roles = TryIdAttribute(permissions, "permissionroleid", roleId) ? GetRoles() : TXMLNode();
    if (!roles.IsEmpty())
      node = roles.SelectSingleNode(Format(
          "qn:permissionrole[@permissionroleid = \"%d\"]/qn:permissionset/qn:permission[@permissionsubmoduleid = \"%d\"]",
          {roleId, subModule}));
  }
  if (node.IsEmpty()) return false;
  return HasPermissionBit(GetPermissionMaskAttribute(node, method), PermissionEnumFromConst(permission));
}

bool TQuarnelSubdomainPermissions::NodeHasPermission(const TXMLNode& node, int permission, int method) {
  CheckMethod(method);
  if (node.IsEmpty()) return false;
  EnsureQnSelection(node);
  const TXMLNode permissions = node.SelectSingleNode("qn:permissions");
  if (permissions.IsEmpty()) return false;
  // The result is not used: the call makes sure the merged set is below the node, where the next
  // selection finds it.
  GetEffectiveSet(permissions);
  const int subModule = SubModuleFromConst(permission);
  const int module = PermissionModuleOfSubModule(subModule);
  const int permissionEnum = PermissionEnumFromConst(permission);
  const TXMLNode effective = node.SelectSingleNode(Format(
      "qn:permissions/qn:effectivepermissionset[(@permissionsetid) and (@permissionmoduleid = \"%d\")]", {module}));
  // Once a merged set of the right module exists it decides alone: a sub-module missing from it
  // means no, without falling back to the role.
  if (!effective.IsEmpty()) {
    const TXMLNode value = effective.SelectSingleNode(
        Format("qn:permission[@permissionsubmoduleid = \"%d\"]/@%s", {subModule, PermissionAttributeNames[method]}));
    return !value.IsEmpty() && HasPermissionBit(ParsePermissionMask(value.NodeValue()), permissionEnum);
  }
  int roleId = 0;
  if (!TryIdAttribute(permissions, "permissionroleid", roleId)) return false;
  return RoleHasPermission(roleId, module, subModule, method, permissionEnum);
}

bool TQuarnelSubdomainPermissions::RoleHasPermission(int roleId, int module, int subModule, int method,
                                                     int permissionEnum) {
  CheckMethod(method);
  const TXMLNode roles = GetRoles();
  if (roles.IsEmpty()) return false;
  // Selects the attribute itself, so a missing role, module, sub-module or attribute all end as an
  // empty node and therefore as no.
  const TXMLNode value = roles.SelectSingleNode(
      Format("qn:permissionrole[@permissionroleid = \"%d\"]/qn:permissionset[@permissionmoduleid = "
             "\"%d\"]/qn:permission[@permissionsubmoduleid = \"%d\"]/@%s",
             {roleId, module, subModule, PermissionAttributeNames[method]}));
  return !value.IsEmpty() && HasPermissionBit(ParsePermissionMask(value.NodeValue()), permissionEnum);
}

TXMLNode TQuarnelSubdomainPermissions::GetCurrentUserPermissionSet() {
  if (!GQuarnelServer || GQuarnelServer->RootSubdomainId().empty()) return {};
  int subdomainId = 0;
  if (!TryStrToInt(GQuarnelServer->RootSubdomainId(), subdomainId)) return {};
  // Object permissions are requested with the signed-in user's id, so the root subdomain's object
  // yields that user's own set.
  return GetEffectiveSet(GetObjectPermissions(pmoSubdomain, subdomainId));
}

TXMLNode TQuarnelSubdomainPermissions::GetPermissionSet(int module, int objectId) {
  const TXMLNode permissions = GetObjectPermissions(module, objectId);
  if (permissions.IsEmpty()) return {};
  const TXMLNode effective = permissions.SelectSingleNode("qn:effectivepermissionset[@permissionsetid]");
  if (!effective.IsEmpty()) return effective;
  int roleId = 0;
  // An absent id is refused here, because TryIdAttribute would turn it into 0 and the lookup would
  // go on to role 0.
  if (permissions.GetAttribute("permissionroleid").empty() || !TryIdAttribute(permissions, "permissionroleid", roleId))
    return {};
  return RoleSet(roleId);
}

// ---- TQuarnelConnectionPermissions --------------------------------------------------------------

TQuarnelSubdomainPermissions& TQuarnelConnectionPermissions::GetSubdomain(const std::string& name) {
  // Names that differ only in case share one entry, which keeps the spelling of its first use for
  // the requests. The entries are held by pointer, so references stay valid while the map grows,
  // until Clear.
  std::unique_ptr<TQuarnelSubdomainPermissions>& entry = FSubdomains[LowerCase(name)];
  if (!entry) entry = std::make_unique<TQuarnelSubdomainPermissions>(name);
  return *entry;
}

TQuarnelSubdomainPermissions& TQuarnelConnectionPermissions::Root() {
  return GetSubdomain(GQuarnelServer ? GQuarnelServer->RootSubdomain() : std::string());
}

TQuarnelSubdomainPermissions& TQuarnelConnectionPermissions::Current() {
  return GetSubdomain(GQuarnelServer ? GQuarnelServer->Subdomain() : std::string());
}

void TQuarnelConnectionPermissions::RefreshRoles() {
  TQuarnelSubdomainPermissions& root = Root();
  root.RefreshRoles();
  TQuarnelSubdomainPermissions& current = Current();
  // Both names may lead to the same entry; comparing addresses saves a second identical request.
  if (&current != &root) current.RefreshRoles();
}

// Ends all references from GetSubdomain, Root and Current. Fetches already posted find their
// object expired and do nothing.
void TQuarnelConnectionPermissions::Clear() { FSubdomains.clear(); }

// ---- TQuarnelPermissions ------------------------------------------------------------------------

TXMLNode TQuarnelPermissions::GetDefinitions() {
  // Loaded at first use. If loading raises, the member stays empty and the next call tries again.
  if (FDefinitions.IsEmpty()) {
    FDefinitions = LoadDataFile(GDataFolder + "permissions.ini");
    EnsureQnSelection(FDefinitions);
    // The counts are derived from the definitions, so they must not outlive them.
    FPermissionCounts.clear();
  }
  return FDefinitions;
}

int TQuarnelPermissions::SubModulePermissionCount(int subModule) {
  const auto known = FPermissionCounts.find(subModule);
  if (known != FPermissionCounts.end()) return known->second;
  const TXMLNode definitions = GetDefinitions();
  const int count =
      definitions.IsEmpty()
          ? 0
          : definitions
                .SelectNodes(Format(
                    "qn:permissionmodule/qn:permissionsubmodule[@permissionsubmoduleid = \"%d\"]/qn:permission",
                    {subModule}))
                .Length();
  // A count of 0 is kept as well, so an unknown sub-module is searched for only once. Each check
  // of a permission number comes through here.
  FPermissionCounts[subModule] = count;
  return count;
}

TQuarnelConnectionPermissions& TQuarnelPermissions::Connection(bool& created) {
  // Caches are kept by connection and root subdomain: connection "Main" with root "acme" gives
  // "main.acme" after lower-casing. Without a server the key is ".".
  const std::string key =
      GQuarnelServer ? GQuarnelServer->ConnectionName() + "." + GQuarnelServer->RootSubdomain() : std::string(".");
  std::unique_ptr<TQuarnelConnectionPermissions>& entry = FConnections[LowerCase(key)];
  // Read before the entry is filled; afterwards a new connection could not be told from a known
  // one.
  created = entry == nullptr;
  if (created) entry = std::make_unique<TQuarnelConnectionPermissions>();
  return *entry;
}

TQuarnelConnectionPermissions& TQuarnelPermissions::GetConnectionPermissions() {
  bool created = false;
  return Connection(created);
}

// Only looks, never creates. The key must be built as in Connection, in any case; the pointer
// still belongs to the map.
TQuarnelConnectionPermissions* TQuarnelPermissions::FindConnectionPermissions(const std::string& key) const {
  const auto found = FConnections.find(LowerCase(key));
  return found == FConnections.end() ? nullptr : found->second.get();
}

TXMLNode TQuarnelPermissions::GetRoles() {
  if (!IsSignedIn()) return {};
  bool created = false;
  TQuarnelConnectionPermissions& connection = Connection(created);
  // A new connection gets the roles of its root and current subdomains together. Later calls leave
  // it to the subdomain to fetch what it lacks.
  if (created) connection.RefreshRoles();
  return connection.Current().GetRoles();
}

void TQuarnelPermissions::RefreshRoles() {
  if (!IsSignedIn()) return;
  GetConnectionPermissions().RefreshRoles();
}

bool TQuarnelPermissions::HasPermissionInNode(const TXMLNode& node, int permission, int method) {
  if (!IsSignedIn()) return false;
  // Judged with the roles of the current subdomain, since the role ids in the node are looked up
  // there.
  return GetConnectionPermissions().Current().NodeHasPermission(node, permission, method);
}

bool TQuarnelPermissions::CanGrantUserPermissions(const TXMLNode& userPermissions) {
  if (!IsSignedIn() || userPermissions.IsEmpty()) return false;
  TQuarnelConnectionPermissions& connection = GetConnectionPermissions();
  // The granter's rights come from the root subdomain, while the target's role is resolved in the
  // current one. Resolving it may append a merged set to userPermissions.
  const TXMLNode granter = connection.Root().GetCurrentUserPermissionSet();
  const TXMLNode target = connection.Current().GetEffectiveSet(userPermissions);
  return CanGrantPermissionSet(granter, target);
}

// ---- The global service and the tests of the current user ----------------------------------------

void InitializeQuarnelPermissions() { GQuarnelPermissions = std::make_unique<TQuarnelPermissions>(); }

// Destroys all caches, so references and node pointers taken from the service must not be used
// afterwards.
void FinalizeQuarnelPermissions() { GQuarnelPermissions.reset(); }

bool IsSignedIn() { return GQuarnelServer != nullptr && !GQuarnelServer->UserId().empty(); }

bool HasSubdomainPermission(int permission, int method) {
  if (!SignedInWithService() || GQuarnelServer->RootSubdomainId().empty()) return false;
  int subdomainId = 0;
  if (!TryStrToInt(GQuarnelServer->RootSubdomainId(), subdomainId)) return false;
  return GQuarnelPermissions->GetConnectionPermissions().Root().TestObjectPermission(pmoSubdomain, permission, method,
                                                                                     subdomainId);
}

bool HasObjectPermission(int permission, int objectId, int method) {
  if (!SignedInWithService()) return false;
  // The module follows from the number, so objectId must be an id of that kind: 1204 gives
  // sub-module 11 and with it pmoProject.
  const int module = PermissionModuleOfSubModule(SubModuleFromConst(permission));
  return GQuarnelPermissions->GetConnectionPermissions().Root().TestObjectPermission(module, permission, method,
                                                                                     objectId);
}

bool HasPermission(int subdomainPermission, int objectPermission, int objectId, int method, bool atSubdomainLevel) {
  // Only the number for the chosen level is looked at; the other one is not even checked for
  // validity.
  return atSubdomainLevel ? HasSubdomainPermission(subdomainPermission, method)
                          : HasObjectPermission(objectPermission, objectId, method);
}
