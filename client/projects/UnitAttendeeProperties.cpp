/*
 * Edits one attendee of a project: role, flags, lot states, spectator link and permission
 * override. Load parses both documents and picks a role; the choose and set methods then work
 * mostly on fields, with ApplyRole as the gate for role changes. Finish checks the combination and
 * prepares survey access, and GetAttendeeXML writes the fields into FAttendee. Finish has to come
 * first, because it detects a changed enabled or owner flag by comparing the field with the
 * attribute that GetAttendeeXML overwrites. What the current user may grant is judged by the
 * TAttendeeRights passed in.
 */
#include "client/projects/UnitAttendeeProperties.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/projects/UnitWexelFactors.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string AttendeeText(const char* literal) { return Translate(AttendeePropertiesTextNamespace, literal); }
// The class operations' own refusals are translated without a namespace.
std::string PlainText(const char* literal) { return Translate("", literal); }

// Marked noreturn so that a function such as CheckRoleAllowedForUser can end in a refusal without
// returning a value.
[[noreturn]] void Refuse(const std::string& message) { throw EAttendeePropertiesError(message); }

TXMLNode RoleById(const TXMLNode& roles, const std::string& roleId) {
  if (roles.IsEmpty() || roleId.empty()) return {};
  return roles.SelectSingleNode("qn:permissionrole[@permissionroleid = " + XPathStringLiteral(roleId) + "]");
}

TXMLNode RoleSet(const TXMLNode& role) { return role.IsEmpty() ? TXMLNode() : role.SelectSingleNode("qn:permissionset"); }

// -1 covers an empty role, a role without a permission set and a type that is no number, so
// callers need no separate test for these.
int RoleUserType(const TXMLNode& role) {
  const std::string text = GetAttribute(RoleSet(role), "permissionusertypeid");
  return text.empty() ? -1 : StrToIntDef(text, -1);
}

// The owner can be an attendee or a user element. Only a permission set with a permissionsetid,
// directly under its qn:permissions, counts as an override.
TXMLNode OverrideOf(const TXMLNode& owner) {
  return owner.IsEmpty() ? TXMLNode() : owner.SelectSingleNode("qn:permissions/qn:permissionset[@permissionsetid]");
}

// The effective set of an element's qn:permissions (role and override); nothing without a role.
TXMLNode EffectiveSetOf(const TXMLNode& roles, const TXMLNode& owner) {
  if (owner.IsEmpty()) return {};
  const TXMLNode role = RoleById(roles, GetAttribute(owner.SelectSingleNode("qn:permissions"), "permissionroleid"));
  if (role.IsEmpty()) return {};
  return BuildEffectivePermissionSet(RoleSet(role), OverrideOf(owner));
}

TXMLNode AttendeeOfUser(const TXMLNode& project, const std::string& userId) {
  if (project.IsEmpty() || userId.empty()) return {};
  return project.SelectSingleNode("qn:attendees/qn:attendee[@userid = " + XPathStringLiteral(userId) + "]");
}

// An empty set grants nothing, which lets callers pass the result of EffectiveSetOf without
// testing it.
bool Grants(const TXMLNode& set, int permission) {
  return !set.IsEmpty() && TestPermissionNode(set, permission, pmAccess, false);
}

std::string FullName(const TXMLNode& attendee) {
  return GetAttribute(attendee, "firstname") + " " + GetAttribute(attendee, "lastname");
}

void Flag(const TXMLNode& node, const char* name, bool on) { node.SetAttribute(name, on ? "1" : "0"); }

}  // namespace

// Without GQuarnelPermissions the roles and the subdomain set stay empty, and Load then refuses
// because no role can be granted. Confirm is not assigned here, and ApplyEnabledStateToSurveys
// leaves the surveys alone while it is empty.
TAttendeeRights CurrentAttendeeRights() {
  TAttendeeRights rights;
  if (GQuarnelPermissions) {
    rights.Roles = GQuarnelPermissions->GetRoles();
    rights.SubdomainSet = GQuarnelPermissions->GetConnectionPermissions().Root().GetCurrentUserPermissionSet();
  }
  rights.AdministratorView = GAdministratorView;
  if (GQuarnelServer) rights.CurrentUserId = GQuarnelServer->UserId();
  rights.HasSubdomainPermission = [](int permission) { return HasSubdomainPermission(permission); };
  rights.UserRecordHasPermission = [](const TXMLNode& user, int permission) {
    return GQuarnelPermissions && GQuarnelPermissions->HasPermissionInNode(user, permission, pmAccess);
  };
  rights.FindSurveyRole = [](const TXMLNode& user, const TXMLNode& granter, int userType) {
    return FindMatchingRole(user, granter, pmoQuestionnaire, userType, true, true);
  };
  return rights;
}

TAttendeeProperties::TAttendeeProperties(TAttendeeRights rights) : FRights(std::move(rights)) {
  if (!FRights.Roles.IsEmpty()) EnsureQnSelection(FRights.Roles);
}

// ---- Loading ------------------------------------------------------------------------------------

void TAttendeeProperties::Load(const std::string& attendeeXml, const std::string& projectXml) {
  FAttendee = LoadXML(attendeeXml);
  EnsureQnSelection(FAttendee);
  FProject = LoadXML(projectXml);
  EnsureQnSelection(FProject);
  const std::string eventType = GetAttribute(FProject, "eventtype");
  // Types 2 and 3 switch the Wexels off through WexelsEnabled, whatever the role.
  FForward = eventType == "2" || eventType == "3";

  // While this is set, ApplyRole skips the check against the user's own permissions and stores no
  // lot states or spectator link, since the lists do not yet belong to this attendee. The catch
  // below resets it so that a refused load does not leave those steps switched off.
  FLoading = true;
  try {
    FCurrentRoleId = GetAttribute(FAttendee.SelectSingleNode("qn:permissions"), "permissionroleid");
    FUserType = StrToIntDef(GetAttribute(FAttendee.SelectSingleNode("qn:user"), "permissionusertypeid"), 0);
    FDisabled = GetAttribute(FAttendee, "isenabled") == "0";
    FOwner = GetAttribute(FAttendee, "isowner") == "1";
    FMessageManager = GetAttribute(FAttendee, "ismessagemanager") == "1";
    // Kept before a role is picked. An attendee without a role gets one from FillRoleList, which
    // then differs from the empty initial id and counts as a role change in Finish and
    // GetAttendeeXML.
    FInitialRoleId = FCurrentRoleId;
    FillRoleList();
    ApplyRole(FRoleIndex);
    // ApplyRole fills these lists only for roles that show them; the calls here also empty what an
    // earlier Load left behind.
    FillLotList();
    FillBidderList();
  } catch (...) {
    FLoading = false;
    throw;
  }
  FLoading = false;
  // ApplyRole has set both flags, although the user has not changed anything yet.
  FChanged = false;
  FPermissionsChanged = false;
}

std::string TAttendeeProperties::AttendeeName() const { return FullName(FAttendee); }

std::string TAttendeeProperties::CompanyName() const { return GetAttribute(FAttendee, "companyname"); }

TXMLNode TAttendeeProperties::RoleOf(int index) const {
  if (index < 0 || index >= static_cast<int>(FRoleEntries.size())) return {};
  return FRoleEntries[index].Role;
}

TXMLNode TAttendeeProperties::Override() const { return OverrideOf(FAttendee); }

// Empty in the administrator view even if the user also attends the project; that view is judged
// by subdomain permissions instead.
TXMLNode TAttendeeProperties::CurrentUserAttendee() const {
  if (FRights.AdministratorView) return {};
  return AttendeeOfUser(FProject, FRights.CurrentUserId);
}

bool TAttendeeProperties::CurrentUserIsOwner() const {
  // A missing callback counts as a missing permission.
  if (FRights.AdministratorView) return FRights.HasSubdomainPermission && FRights.HasSubdomainPermission(103);
  return GetAttribute(CurrentUserAttendee(), "isowner") == "1";
}

bool TAttendeeProperties::OwnerEnabled() const { return CurrentUserIsOwner(); }

int TAttendeeProperties::IndexOfRoleId(const std::string& id) const {
  for (size_t i = 0; i < FRoleEntries.size(); ++i)
    if (!FRoleEntries[i].Role.IsEmpty() && GetAttribute(FRoleEntries[i].Role, "permissionroleid") == id)
      return static_cast<int>(i);
  return -1;
}

// Lists the sponsor roles, a separator with an empty role, then the bidder roles. The selection
// tries the attendee's current role, then the default role for the user's type, then the first
// role that may be granted. A current role that may not be granted is refused at once and not
// replaced by another.
void TAttendeeProperties::FillRoleList() {
  FRoleEntries.clear();
  FRoleIndex = -1;
  TXMLNodeList roles;
  // A deleted role is listed only if it is the attendee's current one, so that opening the
  // attendee does not change the role; its caption marks it as deleted.
  if (!FRights.Roles.IsEmpty())
    roles = FRights.Roles.SelectNodes(
        "qn:permissionrole[(qn:permissionset[@permissionmoduleid = \"1\"]) and ((@isdeleted = \"0\") or "
        "(@permissionroleid = " +
        XPathStringLiteral(FCurrentRoleId) + "))]");
  auto add = [&](int userType) {
    for (const TXMLNode& role : roles) {
      if (RoleUserType(role) != userType) continue;
      std::string caption = GetAttribute(role, "name");
      if (GetAttribute(role, "isdeleted") == "1") caption = Format(AttendeeText(SCDeletedPermissionRole), {caption});
      FRoleEntries.push_back({caption, role});
    }
  };
  add(putSponsor);
  FRoleEntries.push_back({"-------------------------", {}});
  add(putBidder);

  FRoleIndex = IndexOfRoleId(FCurrentRoleId);
  if (FRoleIndex >= 0 && !CanGrantRole(FRights, FProject, SelectedRole(), {}))
    Refuse(AttendeeText(SErrorCannotGrantUsersRole));
  if (FRoleIndex < 0) {
    for (size_t i = 0; i < FRoleEntries.size(); ++i) {
      const TXMLNode& role = FRoleEntries[i].Role;
      if (!role.IsEmpty() && RoleUserType(role) == FUserType && GetAttribute(role, "isdefault") == "1") {
        FRoleIndex = static_cast<int>(i);
        break;
      }
    }
  }
  // Reached with no default role or with one that may not be granted. The scan follows the list
  // order, so sponsor roles are tried before bidder roles.
  if (FRoleIndex < 0 || !CanGrantRole(FRights, FProject, SelectedRole(), {})) {
    FRoleIndex = -1;
    for (size_t i = 0; i < FRoleEntries.size(); ++i)
      if (!FRoleEntries[i].Role.IsEmpty() && CanGrantRole(FRights, FProject, FRoleEntries[i].Role, {})) {
        FRoleIndex = static_cast<int>(i);
        break;
      }
    if (FRoleIndex < 0) Refuse(AttendeeText(SErrorCannotGrantDefaultRole));
  }
}

// ---- Role -----------------------------------------------------------------------------------------

void TAttendeeProperties::ChooseRole(int index) { ApplyRole(index); }

// A switch needs the right to grant both the old and the new role, each combined with the
// attendee's override. The old role is found through FCurrentRoleId, which changes only after the
// checks, so a refusal can set FRoleIndex back to it. Choosing the separator restores the old
// index without an error.
void TAttendeeProperties::ApplyRole(int index) {
  const int previous = IndexOfRoleId(FCurrentRoleId);
  const TXMLNode role = RoleOf(index);
  if (role.IsEmpty()) {
    FRoleIndex = previous;
    return;
  }
  const TXMLNode overrideSet = Override();
  // An attendee without a role yet has no current role to guard.
  if (previous >= 0 && !CanGrantRole(FRights, FProject, RoleOf(previous), overrideSet)) {
    FRoleIndex = previous;
    Refuse(AttendeeText(SErrorCannotChangeRole));
  }
  if (!CanGrantRole(FRights, FProject, role, overrideSet)) {
    FRoleIndex = previous;
    Refuse(AttendeeText(SErrorCannotGrantRole));
  }
  if (!FLoading) {
    try {
      CheckRoleAllowedForUser(FRights, FAttendee, role);
    } catch (...) {
      FRoleIndex = previous;
      throw;
    }
    // Both stores must run while FSpectator still describes the role being left. The fill methods
    // below rebuild their rows from FAttendee, so choices not written there first would be lost.
    if (!FLots.empty()) StoreLotViewStates(false);
    StoreSpectatorLink(false);
  }
  FRoleIndex = index;
  // Permission 1204 is tested on role and override together, so the same role can make one
  // attendee a spectator and another not.
  FSpectator = Grants(BuildEffectivePermissionSet(RoleSet(role), overrideSet), 1204);
  if (FSpectator) FillBidderList();
  if (LotsVisible()) FillLotList();
  FCurrentRoleId = GetAttribute(role, "permissionroleid");
  FChanged = true;
  FPermissionsChanged = true;
}

// A spectator with a bidder role gets the bidder list instead of the lots.
bool TAttendeeProperties::LotsVisible() const { return RoleUserType(SelectedRole()) == putBidder && !FSpectator; }

bool TAttendeeProperties::WexelsEnabled() const { return !FForward && LotsVisible(); }

// The role combined with the override must be grantable by the subdomain set and, outside the
// administrator view, also by the current user's own attendee set. A user who does not attend the
// project, or whose role there is unknown, can therefore grant nothing in that view.
bool TAttendeeProperties::CanGrantRole(const TAttendeeRights& rights, const TXMLNode& project, const TXMLNode& role,
                                       const TXMLNode& overrideSet) {
  if (role.IsEmpty()) return false;
  const TXMLNode effective = BuildEffectivePermissionSet(RoleSet(role), overrideSet);
  if (effective.IsEmpty() || rights.SubdomainSet.IsEmpty()) return false;
  if (!CanGrantPermissionSet(rights.SubdomainSet, effective)) return false;
  if (rights.AdministratorView) return true;
  const TXMLNode own = AttendeeOfUser(project, rights.CurrentUserId);
  const TXMLNode granter = own.IsEmpty() ? TXMLNode() : EffectiveSetOf(rights.Roles, own);
  return !granter.IsEmpty() && CanGrantPermissionSet(granter, effective);
}

// Returns true or throws, but never returns false. A user of bidder type cannot take a sponsor
// role, and for a bidder role with permission 1205 also needs 1101 on the user record. After that
// the user's effective set must cover the set of the role, so a user without a known role is
// refused.
bool TAttendeeProperties::CheckRoleAllowedForUser(const TAttendeeRights& rights, const TXMLNode& attendee,
                                                  const TXMLNode& role) {
  const TXMLNode user = attendee.SelectSingleNode("qn:user");
  const int u = StrToIntDef(GetAttribute(user, "permissionusertypeid"), 0);
  const int r = RoleUserType(role);
  if (u == putBidder && r == putSponsor) Refuse(PlainText(SErrorBidderCannotBecomeSpectator));
  if (u == putBidder && r == putBidder && Grants(RoleSet(role), 1205) &&
      !(rights.UserRecordHasPermission && rights.UserRecordHasPermission(user, 1101)))
    Refuse(PlainText(SErrorCannotBeABidder));
  const TXMLNode userSet = user.IsEmpty() ? TXMLNode() : EffectiveSetOf(rights.Roles, user);
  if (!userSet.IsEmpty() && PermissionSetCovers(userSet, RoleSet(role))) return true;
  Refuse(PlainText(SErrorCannotBeGrantedChildPermissionSet));
}

// ---- Flags --------------------------------------------------------------------------------------------

void TAttendeeProperties::SetDisabled(bool value) {
  // An attendee cannot be enabled while the user behind it is disabled. FDisabled is set before
  // the throw so that the field agrees with the refusal.
  if (!value && GetAttribute(FAttendee.SelectSingleNode("qn:user"), "isenabled") == "0") {
    FDisabled = true;
    Refuse(AttendeeText(SErrorDisabledCannotBecomeEnabled));
  }
  FDisabled = value;
  FChanged = true;
  FPermissionsChanged = true;
}

// Not checked here: Finish tests the flag against the final role, so flag and role can be set in
// either order.
void TAttendeeProperties::SetOwner(bool value) {
  FOwner = value;
  FChanged = true;
}

void TAttendeeProperties::SetMessageManager(bool value) {
  FMessageManager = value;
  FChanged = true;
}

// ---- Lots and spectators --------------------------------------------------------------------------

void TAttendeeProperties::FillLotList() {
  FLots.clear();
  if (RoleUserType(SelectedRole()) != putBidder) return;
  int position = 0;
  for (const TXMLNode& lot : FProject.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot")) {
    TAttendeeLotRow row;
    row.InternalLotId = GetAttribute(lot, "internallotid");
    // The number runs through the whole project and does not restart per group: with groups of two
    // and three lots, the first lot of the second group is number 3.
    row.Caption = Format("%s %d: %s", {AttendeeText(SCLotCaptionLot), ++position, GetAttribute(lot, "name")});
    const TXMLNode exclusion =
        FAttendee.SelectSingleNode("qn:exclude[@internallotid = " + XPathStringLiteral(row.InternalLotId) + "]");
    // An exclusion with a missing or unreadable view state counts as 1. Without an exclusion the
    // row keeps its default state.
    if (!exclusion.IsEmpty()) row.State = StrToIntDef(GetAttribute(exclusion, "attendeeviewstate"), 1);
    FLots.push_back(row);
  }
}

// Rows and states out of range are ignored and mark no change. When stored, state 2 means that no
// exclusion applies, while 0 and 1 are written as the view state of one.
void TAttendeeProperties::SetLotState(int row, int state) {
  if (row < 0 || row >= static_cast<int>(FLots.size()) || state < 0 || state > 2) return;
  FLots[row].State = state;
  FChanged = true;
}

void TAttendeeProperties::PressLotStateImage(int row) {
  if (row < 0 || row >= static_cast<int>(FLots.size())) return;
  // From 0 it goes to 1, from 1 or 2 to 0.
  SetLotState(row, FLots[row].State == 0 ? 1 : 0);
}

void TAttendeeProperties::PressLotImage(int row) {
  if (row < 0 || row >= static_cast<int>(FLots.size())) return;
  // From 2 it goes to 1, from 0 or 1 to 2. A lot in state 0 pressed twice therefore ends in 1, not
  // in 0.
  SetLotState(row, FLots[row].State == 2 ? 1 : 2);
}

// Without force the rows are written only while the lots are visible; GetAttendeeXML forces the
// write. An exclusion that no longer applies is flagged as deleted and its element stays in the
// document.
void TAttendeeProperties::StoreLotViewStates(bool force) {
  if (!force && !LotsVisible()) return;
  // The rows that exist: a sponsor's empty list leaves the exclusions alone.
  for (const TAttendeeLotRow& row : FLots) {
    TXMLNode exclusion =
        FAttendee.SelectSingleNode("qn:exclude[@internallotid = " + XPathStringLiteral(row.InternalLotId) + "]");
    if (row.State == 2) {
      if (!exclusion.IsEmpty()) exclusion.SetAttribute("deleted", "true");
      continue;
    }
    const std::string state = IntToStr(row.State);
    if (exclusion.IsEmpty()) {
      exclusion = AppendElement(FAttendee, "qn:exclude");
      exclusion.SetAttribute("internallotid", row.InternalLotId);
      exclusion.SetAttribute("modified", "true");
    } else if (GetAttribute(exclusion, "attendeeviewstate") != state) {
      // Only a real difference marks an existing exclusion: a stored 1 with a row in state 1 adds
      // no mark, a row in state 0 does.
      exclusion.SetAttribute("modified", "true");
    }
    exclusion.SetAttribute("attendeeviewstate", state);
    // An exclusion flagged by an earlier pass applies again once its row has left state 2.
    exclusion.RemoveAttribute("deleted");
  }
}

// Entry 0 stands for no bidder and has an empty id. The attendee itself, attendees without a known
// role, types other than bidder and other spectators are left out. If the linked attendee is not
// among the rest, entry 0 stays selected.
void TAttendeeProperties::FillBidderList() {
  FBidders.clear();
  FBidderIndex = -1;
  if (!FSpectator) return;
  FBidders.push_back({AttendeeText(SCNoBidder), {}});
  FBidderIndex = 0;
  const std::string self = GetAttribute(FAttendee, "eventattendeeid");
  const std::string linked = GetAttribute(FAttendee, "spectatorattendeeid");
  for (const TXMLNode& other : FProject.SelectNodes("qn:attendees/qn:attendee")) {
    const std::string id = GetAttribute(other, "eventattendeeid");
    if (id == self) continue;
    const TXMLNode set = EffectiveSetOf(FRights.Roles, other);
    if (set.IsEmpty() || GetAttribute(set, "permissionusertypeid") != "1" || Grants(set, 1204)) continue;
    FBidders.push_back({GetUserDisplayName(other), id});
    if (!linked.empty() && id == linked) FBidderIndex = static_cast<int>(FBidders.size()) - 1;
  }
}

void TAttendeeProperties::ChooseBidder(int index) {
  if (index < 0 || index >= static_cast<int>(FBidders.size())) return;
  FBidderIndex = index;
  FChanged = true;
}

// An attendee who is no spectator loses the link only in the forced call from GetAttendeeXML.
// Until then it survives role changes, so going back to a spectator role lets FillBidderList
// select the same bidder again.
void TAttendeeProperties::StoreSpectatorLink(bool force) {
  if (FSpectator) {
    const std::string id = FBidderIndex > 0 ? FBidders[FBidderIndex].EventAttendeeId : std::string();
    SetAttribute(FAttendee, "spectatorattendeeid", id);
  } else if (force) {
    FAttendee.RemoveAttribute("spectatorattendeeid");
  }
}

// ---- Finish and results ---------------------------------------------------------------------------

void TAttendeeProperties::Finish() {
  const int type = RoleUserType(SelectedRole());
  if (FOwner && type != putSponsor) Refuse(AttendeeText(SErrorCannotBecomeOwner));
  if (FMessageManager && type != putSponsor) Refuse(AttendeeText(SErrorCannotBecomeMessageManager));
  // Only a change of the flag needs an owner; other users can finish with the flag as it was
  // loaded.
  if (FOwner != (GetAttribute(FAttendee, "isowner") == "1") && !CurrentUserIsOwner())
    Refuse(AttendeeText(SErrorOnlyAdminCanSetOwner));
  if (LotsVisible() && !FLots.empty()) {
    bool biddable = false;
    // One row in state 2 is enough; with states 0, 1 and 1 the result is a refusal.
    for (const TAttendeeLotRow& row : FLots) biddable = biddable || row.State == 2;
    if (!biddable) Refuse(AttendeeText(SErrorNoLotsChecked));
  }
  const bool enabledChanged = FDisabled != (GetAttribute(FAttendee, "isenabled") == "0");
  // Survey access depends on the role and the enabled state, so other changes end here.
  if (FCurrentRoleId == FInitialRoleId && !enabledChanged) return;
  ApplyEnabledStateToSurveys(FRights, FAttendee, FProject, FDisabled, FUserType);
  FChanged = true;
}

// More than a getter: it writes the fields into FAttendee, adds qn:permissions if there is none
// and forces both stores. The role is marked as modified only if it differs from the one loaded.
std::string TAttendeeProperties::GetAttendeeXML() {
  TXMLNode permissions = FAttendee.SelectSingleNode("qn:permissions");
  if (permissions.IsEmpty()) permissions = AppendElement(FAttendee, "qn:permissions");
  permissions.SetAttribute("permissionroleid", FCurrentRoleId);
  if (FCurrentRoleId != FInitialRoleId) permissions.SetAttribute("modified", "true");
  Flag(FAttendee, "isenabled", !FDisabled);
  Flag(FAttendee, "isowner", FOwner);
  Flag(FAttendee, "ismessagemanager", FMessageManager);
  StoreLotViewStates(true);
  StoreSpectatorLink(true);
  if (FChanged) FAttendee.SetAttribute("modified", "true");
  if (FPermissionsChanged) FAttendee.SetAttribute("modifiedpermissions", "true");
  return FAttendee.Xml();
}

std::string TAttendeeProperties::GetProjectXML() const { return FProject.Xml(); }

std::string TAttendeeProperties::GetEventWexelsXML() {
  // Adds an empty element when the project has none, so the caller gets one to edit, and the call
  // itself can change the project document.
  TXMLNode wexels = FProject.SelectSingleNode("qn:eventwexels");
  if (wexels.IsEmpty()) wexels = AppendElement(FProject, "qn:eventwexels");
  return wexels.Xml();
}

std::string TAttendeeProperties::GetWexelFormulasXML() {
  TXMLNode formulas = FProject.SelectSingleNode("qn:wexelformulas");
  if (formulas.IsEmpty()) formulas = AppendElement(FProject, "qn:wexelformulas");
  return formulas.Xml();
}

// ---- Overrides and Wexels ---------------------------------------------------------------------------

void TAttendeeProperties::CheckCanOverride(std::string& baseXml, std::string& overrideXml) {
  const TXMLNode own = CurrentUserAttendee();
  if (FRights.AdministratorView ? !(FRights.HasSubdomainPermission && FRights.HasSubdomainPermission(512))
                                : !Grants(own.IsEmpty() ? TXMLNode() : EffectiveSetOf(FRights.Roles, own), 614))
    Refuse(AttendeeText(SErrorCannotOverrideAnyPermissions));
  // Here own is not empty, because the test above has already refused a user who has no attendee
  // in the project.
  if (!FRights.AdministratorView && GetAttribute(own, "eventattendeeid") == GetAttribute(FAttendee, "eventattendeeid"))
    Refuse(AttendeeText(SErrorCannotChangeOwnPermissions));
  const TXMLNode base = RoleSet(SelectedRole());
  const TXMLNode overrideSet = Override();
  const TXMLNode granter = FRights.AdministratorView ? FRights.SubdomainSet : EffectiveSetOf(FRights.Roles, own);
  const TXMLNode effective = BuildEffectivePermissionSet(base, overrideSet);
  if (granter.IsEmpty() || effective.IsEmpty() || !CanGrantPermissionSet(granter, effective))
    Refuse(AttendeeText(SErrorCannotOverrideUsersPermissions));
  baseXml = base.Xml();
  overrideXml = overrideSet.IsEmpty() ? std::string() : overrideSet.Xml();
}

// The new set, combined with the selected role, must be covered by the permissions of the
// attendee's user and be grantable by the current user. Both tests come before FAttendee is
// touched, so a refusal leaves the old override in place.
void TAttendeeProperties::PutOverride(const std::string& overrideSetXml) {
  const TXMLNode fresh = LoadXML(overrideSetXml);
  EnsureQnSelection(fresh);
  const TXMLNode effective = BuildEffectivePermissionSet(RoleSet(SelectedRole()), fresh);
  const TXMLNode user = FAttendee.SelectSingleNode("qn:user");
  const TXMLNode userSet = user.IsEmpty() ? TXMLNode() : EffectiveSetOf(FRights.Roles, user);
  if (userSet.IsEmpty() || !PermissionSetCovers(userSet, effective)) Refuse(AttendeeText(SErrorCannotBeGrantedChildOverrides));
  const TXMLNode granter =
      FRights.AdministratorView ? FRights.SubdomainSet : EffectiveSetOf(FRights.Roles, CurrentUserAttendee());
  if (granter.IsEmpty() || !CanGrantPermissionSet(granter, effective))
    Refuse(AttendeeText(SErrorCannotOverrideUsersPermissions));
  TXMLNode permissions = FAttendee.SelectSingleNode("qn:permissions");
  if (permissions.IsEmpty()) permissions = AppendElement(FAttendee, "qn:permissions");
  const TXMLNode old = Override();
  // Replacing the old set keeps the attendee at one override, which is all that Override looks
  // for.
  const TXMLNode placed = old.IsEmpty() ? permissions.AppendChild(fresh) : ReplaceNode(old, fresh);
  placed.SetAttribute("modified", "true");
  permissions.SetAttribute("modified", "true");
  FChanged = true;
  FPermissionsChanged = true;
}

bool TAttendeeProperties::UsesWexelFormulas() const { return GetAttribute(FProject, "wexelformulasenabled") == "1"; }

// In the project view a user without an attendee has an empty set and is refused.
void TAttendeeProperties::CheckCanManageWexelFormulas() const {
  const bool allowed = FRights.AdministratorView
                           ? FRights.HasSubdomainPermission && FRights.HasSubdomainPermission(113)
                           : Grants(EffectiveSetOf(FRights.Roles, CurrentUserAttendee()), 615);
  if (!allowed) Refuse(AttendeeText(SErrorCannotManageWexelFormulas));
}

void TAttendeeProperties::PutEventWexels(const std::string& xml) {
  PutWexelElement(FProject, xml);
  // The data goes into the project, yet this flag also makes GetAttendeeXML mark the attendee as
  // modified.
  FChanged = true;
}

TXMLNode TAttendeeProperties::PrepareWexelFormulas() {
  TXMLNode formulas = FProject.SelectSingleNode("qn:wexelformulas");
  if (formulas.IsEmpty()) formulas = AppendElement(FProject, "qn:wexelformulas");
  // Written on each call, also to an element that already existed; GetWexelFormulasXML adds the
  // element without this id.
  formulas.SetAttribute("internaleventid", GetAttribute(FProject, "internaleventid"));
  return formulas;
}

void TAttendeeProperties::PutWexelFormulas(const std::string& xml) {
  PutWexelElement(FProject, xml);
  FChanged = true;
}

// ---- Surveys --------------------------------------------------------------------------------------

void TAttendeeProperties::ApplyEnabledStateToSurveys(const TAttendeeRights& rights, const TXMLNode& attendee,
                                                     const TXMLNode& project, bool disabled, int userType) {
  // Requests from an earlier run are removed first, so that a repeated run does not pile them up.
  RemoveNodes(attendee, "qn:updatequestionnaireaccess");
  const std::string id = XPathStringLiteral(GetAttribute(attendee, "eventattendeeid"));
  for (const TXMLNode& participant : project.SelectNodes(
           "qn:eventpackage/qn:questionnaires/qn:questionnaire/qn:questionnaireattendee[@eventattendeeid = " + id + "]")) {
    const TXMLNode role =
        RoleById(rights.Roles, GetAttribute(participant.SelectSingleNode("qn:permissions"), "permissionroleid"));
    // A survey role of another type than the user's stops the change, even if only the attendee's
    // role was altered. Participants whose role is not in the list are not compared.
    if (!role.IsEmpty() && RoleUserType(role) != userType)
      Refuse(Format(PlainText(SErrorCannotChangeUserTypes), {GetUserDisplayName(attendee)}));
  }
  const std::string enabled = GetAttribute(attendee, "isenabled");
  // The new state is compared with the stored attribute, so a change of role alone ends here. An
  // attendee without the attribute counts as neither being disabled nor enabled.
  const bool disabling = disabled && enabled == "1";
  const bool enabling = !disabled && enabled == "0";
  if (!disabling && !enabling) return;
  // Take an attendee who is enabled in survey A, disabled in B and absent from C: disabling
  // selects A, enabling selects B and C.
  const TXMLNodeList surveys =
      disabling ? project.SelectNodes("qn:eventpackage/qn:questionnaires/qn:questionnaire[qn:questionnaireattendee[("
                                      "@eventattendeeid = " + id + ") and (@isenabled = \"1\")]]")
                : project.SelectNodes("qn:eventpackage/qn:questionnaires/qn:questionnaire[not(qn:questionnaireattendee[@"
                                      "eventattendeeid = " + id + "]) or (qn:questionnaireattendee[(@eventattendeeid = " +
                                      id + ") and (@isenabled = \"0\")])]");
  if (surveys.Empty()) return;
  const std::string prompt =
      Format(AttendeeText(disabling ? SPromptDisableUserSurveyParticipation : SPromptEnableUserSurveyParticipation),
             {GetAttribute(attendee, "firstname"), GetAttribute(attendee, "lastname")});
  // Without a callback, or when the answer is no, the surveys stay as they are while the
  // attendee's own change still goes ahead.
  if (rights.Confirm && rights.Confirm(prompt)) UpdateSurveyAccess(rights, attendee, project, surveys, disabling);
}

// Writes one request per survey under the attendee and leaves the survey elements alone. In the
// administrator view without subdomain permission 203 it does nothing and raises no error.
void TAttendeeProperties::UpdateSurveyAccess(const TAttendeeRights& rights, const TXMLNode& attendee,
                                             const TXMLNode& project, const TXMLNodeList& surveys, bool disabling) {
  if (rights.AdministratorView && !(rights.HasSubdomainPermission && rights.HasSubdomainPermission(203))) return;
  const std::string id = XPathStringLiteral(GetAttribute(attendee, "eventattendeeid"));
  const int userType = StrToIntDef(GetAttribute(attendee.SelectSingleNode("qn:user"), "permissionusertypeid"), 0);
  for (const TXMLNode& survey : surveys) {
    const std::string surveyId = GetAttribute(survey, "eventquestionnaireid");
    TXMLNode access = attendee.SelectSingleNode("qn:updatequestionnaireaccess[@eventquestionnaireid = " +
                                                XPathStringLiteral(surveyId) + "]");
    if (access.IsEmpty()) {
      access = AppendElement(attendee, "qn:updatequestionnaireaccess");
      access.SetAttribute("eventquestionnaireid", surveyId);
    }
    access.SetAttribute("isenabled", disabling ? "0" : "1");
    std::string roleId = GetAttribute(
        survey.SelectSingleNode("qn:questionnaireattendee[@eventattendeeid = " + id + "]/qn:permissions"),
        "permissionroleid");
    // A participant keeps the role it has in the survey; a search is needed only for a newcomer or
    // a participant without a role.
    if (roleId.empty()) {
      TXMLNode granter;
      const TXMLNode own = rights.AdministratorView ? TXMLNode() : AttendeeOfUser(project, rights.CurrentUserId);
      // The granter is the current user's own enabled participation in this survey. It stays empty
      // in the administrator view and for a user who does not take part.
      if (!own.IsEmpty())
        granter = survey.SelectSingleNode("qn:questionnaireattendee[(@eventattendeeid = " +
                                          XPathStringLiteral(GetAttribute(own, "eventattendeeid")) +
                                          ") and (@isenabled = \"1\")]");
      const int found = rights.FindSurveyRole ? rights.FindSurveyRole(attendee.SelectSingleNode("qn:user"), granter, userType) : -1;
      // A missing callback gives -1 as well, so both cases end in this refusal.
      if (found < 0) Refuse(Format(PlainText(SErrorCannotSetDefaultSurveyRole), {GetUserDisplayName(attendee)}));
      roleId = IntToStr(found);
    }
    access.SetAttribute("permissionroleid", roleId);
  }
}
