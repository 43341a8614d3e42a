/*
 * Edits the parties and attendees of one bound contract and decides who may receive which role or
 * become its owner. The editor holds a pointer to the contract, so SetContract has to run before
 * the methods that read it, and it puts its rights questions to an interface that is answered here
 * from the connection's permission cache. Picker choices arrive as XML and become parties and
 * attendees. Commands that can be refused finish their checks before the first write, so an
 * exception leaves the lists untouched. The row comparison needs no bound contract and works from
 * the two rows alone.
 */
#include "client/contracts/UnitContractAttendeesEditing.h"

#include <climits>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The literals pair a key with an English text around a bar, and are looked up under the tab's own
// namespace.
std::string TrAttendeeEditing(const char* literal) { return Translate(SContractAttendeesNamespace, literal); }

// Being marked noreturn lets callers use a pointer straight after its null check, and lets a
// function that returns a value end with this call.
[[noreturn]] void RefuseAttendeeEdit(const std::string& message) { throw EQVContractError(message); }

// The chosen elements of a picker's answer, in document order.
std::vector<TXMLNode> ChosenPickerElements(const std::string& chosenXml, const char* element) {
  // An empty answer gives an empty list, so the callers then add nothing.
  std::vector<TXMLNode> nodes;
  if (chosenXml.empty()) return nodes;
  const TXMLNode root = LoadXML(chosenXml);
  // The axis includes the root, so a lone qn:company or qn:user as root element is found too.
  // Names are compared as text with their prefix, so the same element under another prefix would
  // be passed over.
  for (const TXMLNode& node : root.SelectNodes("descendant-or-self::*"))
    if (node.NodeName() == element) nodes.push_back(node);
  return nodes;
}

// Turns an id into a sort number, so that "9" comes before "10", which a text comparison would
// reverse. An id that is not a number becomes INT_MAX and sorts after the numeric ones.
int AttendeeIdNumber(const std::string& id) {
  int value = 0;
  return TryStrToInt(id, value) ? value : INT_MAX;
}

// 0 internal, 1 external; an unreadable type counts as external.
int AttendeePartyType(TQVContractParty& party) {
  int value = 0;
  return TryStrToInt(party.GetPermissionUserTypeID().GetText(), value) ? value : cputExternal;
}

// Reduces a comparison result of any size to -1, 0 or 1, for example -32 to -1.
int CompareSign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

}  // namespace

// ---- Rights over the permission cache -------------------------------------------------------------

TContractAttendeeCacheRights::TContractAttendeeCacheRights(TQVConnectionPermissionsCache* cache) : FCache(cache) {}
TContractAttendeeCacheRights::~TContractAttendeeCacheRights() = default;

// The constructor accepts a null cache. The missing connection is reported here, on first use, as
// an EQuarnelError and not as the contract error that refused edits raise.
TQVConnectionPermissionsCache& TContractAttendeeCacheRights::Cache() {
  if (!FCache) throw EQuarnelError("There is no connection to the service.");
  return *FCache;
}

TQVUser& TContractAttendeeCacheRights::CurrentUser() { return Cache().GetCurrentUser(); }

// The map holds pointers, so a returned reference stays valid while more users are added.
TQVUser& TContractAttendeeCacheRights::User(const std::string& userId) {
  std::unique_ptr<TQVUser>& user = FUsers[userId];
  if (!user) {
    std::unique_ptr<TQVUser> fetched = TQVUser::Create();
    fetched->GetUserID().SetAsString(userId);
    RequestDataObject(Cache().Session(), *fetched);
    // Stored only after the request has succeeded. If the request throws, the slot stays null and
    // the next call for this user asks again.
    user = std::move(fetched);
  }
  return *user;
}

TQVPermissionRoles& TContractAttendeeCacheRights::ContractRoles() { return Cache().GetRoles(ContractPermissionModule); }
TQVPermissionRole* TContractAttendeeCacheRights::FindRole(const std::string& roleId) { return Cache().FindRole(roleId); }
TQVPermissionRole* TContractAttendeeCacheRights::FindAssignableRole(TQVUser& user) {
  return Cache().FindAssignableRole(user, ContractPermissionModule);
}
bool TContractAttendeeCacheRights::CanGrantRole(TQVPermissions& granter, TQVPermissionRole& role) {
  return Cache().CanGrantRole(granter, role);
}
bool TContractAttendeeCacheRights::RoleFitsUserRights(TQVUser& user, TQVPermissionRole& role) {
  return Cache().RoleFitsUserRights(user, role);
}

// Gives -1 when the type cannot be read, which matches neither sponsor (0) nor bidder (1), so
// MakeOwner refuses such a role.
int ContractRoleUserType(TQVPermissionRole& role) {
  int value = -1;
  return TryStrToInt(role.GetPermissionSet().GetPermissionUserTypeID().GetText(), value) ? value : -1;
}

// ---- The editor ---------------------------------------------------------------------------------

void TContractAttendeesEditor::SetContract(TQVContract& contract, bool childSubdomainViewed) {
  FContract = &contract;
  TQVContractParties& parties = contract.GetParties();
  // The count covers the whole list, so binding the same new contract again does not add a second
  // owner.
  if (!contract.IsNew() || parties.GetList().Count() > 0 || childSubdomainViewed) return;
  TQVUser& user = FRights.CurrentUser();
  TQVPermissionRole* role = FRights.FindAssignableRole(user);
  // Checked before the party is made, so a refusal leaves the contract without a party, though it
  // is already bound.
  if (!role) RefuseAttendeeEdit(TrAttendeeEditing(SErrorCannotGrantAnyRolesToContract));
  TQVContractParty& party = NewParty(user.GetCompanyID().GetAsString(), user.GetCompanyName().GetAsString(),
                                     std::to_string(cputInternal));
  TQVContractPartyAttendee& owner = party.AddAttendee();
  owner.SetFromUser(user);
  owner.GetPermissions().GetPermissionRoleID().SetAsString(role->GetPermissionRoleID().GetAsString());
  owner.GetIsOwner().SetAsBoolean(true);
}

TQVContractParty& TContractAttendeesEditor::NewParty(const std::string& companyId, const std::string& name,
                                                     const std::string& userType) {
  TQVContractParty& party = FContract->GetParties().AddParty();
  party.GetCompanyID().SetAsString(companyId);
  party.GetName().SetAsString(name);
  // A missing or unreadable type makes the party external, which keeps its attendees from becoming
  // owner until the type says otherwise.
  party.GetPermissionUserTypeID().SetAsInteger(StrToIntDef(userType, cputExternal));
  return party;
}

std::vector<TQVContractParty*> TContractAttendeesEditor::AddParties(const std::string& chosenXml) {
  std::vector<TQVContractParty*> added;
  for (const TXMLNode& company : ChosenPickerElements(chosenXml, "qn:company")) {
    const std::string companyId = company.GetAttribute("companyid");
    // The lookup runs again for each company, so it also sees parties added earlier from the same
    // choice.
    if (FContract->GetParties().FindPartyByCompany(companyId, false)) continue;
    added.push_back(&NewParty(companyId, company.GetAttribute("name"), company.GetAttribute("permissionusertypeid")));
  }
  return added;
}

std::vector<TQVContractPartyAttendee*> TContractAttendeesEditor::AddAttendees(const std::string& chosenXml) {
  const std::vector<TXMLNode> users = ChosenPickerElements(chosenXml, "qn:user");
  // Every user first: nothing is added when one of them can hold no contract role.
  for (const TXMLNode& element : users) {
    // With the cached rights this pass also loads the users, so the second pass finds them in
    // memory and no failed request can interrupt it halfway.
    TQVUser& user = FRights.User(element.GetAttribute("userid"));
    if (!FRights.FindAssignableRole(user)) RefuseAttendeeEdit(Format(TrAttendeeEditing(SErrorUserCannotGrantAnyRoles), {user.GetDisplayNameWithCompany()}));
  }
  std::vector<TQVContractPartyAttendee*> added;
  TQVContractParties& parties = FContract->GetParties();
  for (const TXMLNode& element : users) {
    const std::string userId = element.GetAttribute("userid");
    TQVUser& user = FRights.User(userId);
    // Searched before the new attendee is created, so the result cannot be the row that is about
    // to be filled.
    TQVContractPartyAttendee* existing = parties.FindAttendeeByUser(userId, true);
    const std::string companyId = element.GetAttribute("companyid");
    TQVContractParty* party = parties.FindPartyByCompany(companyId, false);
    if (!party)
      party = &NewParty(companyId, element.GetAttribute("companyname"), element.GetAttribute("permissionusertypeid"));
    TQVContractPartyAttendee& attendee = party->AddAttendee();
    if (existing) {
      // The attendee moves with its id, role and owner flag.
      attendee.SetXML(existing->GetXML());
      // Must follow SetXML, which has just copied the old party's id along with the rest.
      attendee.GetContractPartyID().SetAsString(party->GetContractPartyID().GetAsString());
      if (TQVContractParty* oldParty = parties.GetList().FindByKeyAs<TQVContractParty>(existing->GetContractPartyID().GetAsString()))
        oldParty->GetAttendees().Remove(*existing);
    }
    // Runs after the copy, so a moved attendee takes the user's current details over the copied
    // ones.
    attendee.SetFromUser(user);
    // The copied XML may carry the deleted flag, so adding a removed user again brings the
    // attendee back.
    attendee.GetIsDeleted().SetAsBoolean(false);
    // A moved attendee keeps the role it had; the assignable role is a starting value for
    // newcomers.
    if (!existing)
      if (TQVPermissionRole* role = FRights.FindAssignableRole(user))
        attendee.GetPermissions().GetPermissionRoleID().SetAsString(role->GetPermissionRoleID().GetAsString());
    added.push_back(&attendee);
  }
  return added;
}

void TContractAttendeesEditor::RenameParty(TQVContractParty& party, const std::string& name) { party.GetName().SetAsString(name); }

std::string TContractAttendeesEditor::RemovePrompt(TQVDataObject& object) {
  if (auto* attendee = dynamic_cast<TQVContractPartyAttendee*>(&object))
    return Format(TrAttendeeEditing(SPromptRemoveAttendee), {attendee->GetFullName()});
  if (auto* party = dynamic_cast<TQVContractParty*>(&object)) return Format(TrAttendeeEditing(SPromptRemoveParty), {party->GetName().GetAsString()});
  // This text has no key before a bar, so it is passed on untranslated.
  RefuseAttendeeEdit(SUnknownDataObjectAtRow);
}

void TContractAttendeesEditor::Remove(TQVDataObject& object) {
  if (auto* attendee = dynamic_cast<TQVContractPartyAttendee*>(&object)) {
    TQVContractParty* party = PartyOfAttendee(*attendee);
    // A stored attendee stays in the list with its flag, so loops over the raw lists still meet
    // it.
    if (attendee->IsNew()) {
      if (party) party->GetAttendees().Remove(*attendee);
    } else {
      attendee->GetIsDeleted().SetAsBoolean(true);
    }
    return;
  }
  if (auto* party = dynamic_cast<TQVContractParty*>(&object)) {
    // One stored attendee is enough to keep the party in the list, for example a new party into
    // which a stored attendee was moved. The loop stops at the first one it finds.
    bool allNew = party->IsNew();
    TQVContractPartyAttendeeList& attendees = party->GetAttendees();
    for (int i = 0; allNew && i < attendees.Count(); ++i) allNew = attendees.GetItem(i).IsNew();
    if (allNew)
      FContract->GetParties().GetList().Remove(*party);
    else
      // Its attendees keep their own flags: the service drops them with the party.
      party->GetIsDeleted().SetAsBoolean(true);
    return;
  }
  RefuseAttendeeEdit(SUnknownDataObjectAtRow);
}

// Compares addresses instead of ids, so it does not depend on a new attendee having an id. Returns
// null when the object is in none of the contract's parties.
TQVContractParty* TContractAttendeesEditor::PartyOfAttendee(TQVContractPartyAttendee& attendee) {
  TQVContractPartyList& parties = FContract->GetParties().GetList();
  for (int i = 0; i < parties.Count(); ++i) {
    TQVContractPartyAttendeeList& attendees = parties.GetItem(i).GetAttendees();
    for (int k = 0; k < attendees.Count(); ++k)
      if (&attendees.GetItem(k) == &attendee) return &parties.GetItem(i);
  }
  return nullptr;
}

// Searches the contract module's roles alone, unlike AccessText, which accepts a role of any
// module. Null means no role is set or the role is not among them.
TQVPermissionRole* TContractAttendeesEditor::RoleOf(TQVContractPartyAttendee& attendee) {
  const std::string roleId = attendee.GetPermissions().GetPermissionRoleID().GetAsString();
  if (roleId.empty()) return nullptr;
  TQVPermissionRoleList& roles = FRights.ContractRoles().GetRoleList();
  for (int i = 0; i < roles.Count(); ++i)
    if (roles.GetItem(i).GetPermissionRoleID().GetAsString() == roleId) return &roles.GetItem(i);
  return nullptr;
}

void TContractAttendeesEditor::CheckRoleAssignment(TQVContractPartyAttendee& attendee, TQVPermissionRole& role) {
  // Giving the role already held passes without any check, even for the signed-in user's own row.
  if (attendee.GetPermissions().GetPermissionRoleID().GetAsString() == role.GetPermissionRoleID().GetAsString()) return;
  TQVUser& current = FRights.CurrentUser();
  const std::string currentId = current.GetUserID().GetAsString();
  if (attendee.GetUserID().GetAsString() == currentId) RefuseAttendeeEdit(TrAttendeeEditing(SErrorCannotChangeOwnRole));
  if (!FRights.CanGrantRole(current.GetPermissions(), role)) RefuseAttendeeEdit(TrAttendeeEditing(SErrorCannotGrantRole));
  // A signed-in user who attends the contract must be able to grant the role by both sets of
  // permissions, the user's and the attendee's. One who does not attend is judged by the user's
  // permissions alone.
  if (TQVContractPartyAttendee* self = FContract->FindAttendeeByUser(currentId, false))
    if (!FRights.CanGrantRole(self->GetPermissions(), role)) RefuseAttendeeEdit(TrAttendeeEditing(SErrorAttendeeCannotGrantRole));
  TQVUser& user = FRights.User(attendee.GetUserID().GetAsString());
  // The last check concerns the receiver: the role must also fit within that user's own rights.
  if (!FRights.RoleFitsUserRights(user, role)) RefuseAttendeeEdit(Format(TrAttendeeEditing(SErrorCannotBeGrantedRole), {attendee.GetFullName()}));
}

void TContractAttendeesEditor::AssignRole(const std::vector<TQVContractPartyAttendee*>& attendees, TQVPermissionRole& role) {
  // Checking in a separate loop means that one refused attendee stops the whole assignment before
  // a single role has changed.
  for (TQVContractPartyAttendee* attendee : attendees) CheckRoleAssignment(*attendee, role);
  for (TQVContractPartyAttendee* attendee : attendees)
    attendee->GetPermissions().GetPermissionRoleID().SetAsString(role.GetPermissionRoleID().GetAsString());
}

void TContractAttendeesEditor::MakeOwner(TQVDataObject* selected) {
  // A null selection also gives null here, so it is refused with the same message as a selected
  // party.
  auto* attendee = dynamic_cast<TQVContractPartyAttendee*>(selected);
  if (!attendee) RefuseAttendeeEdit(TrAttendeeEditing(SErrorNoAttendeeSelectedToBecomeOwner));
  TQVPermissionRole* role = RoleOf(*attendee);
  if (!role || ContractRoleUserType(*role) != 0) RefuseAttendeeEdit(TrAttendeeEditing(SErrorBidderCannotBecomeOwner));
  TQVContractParty* party =
      FContract->GetParties().GetList().FindByKeyAs<TQVContractParty>(attendee->GetContractPartyID().GetAsString());
  if (!party || AttendeePartyType(*party) != cputInternal) RefuseAttendeeEdit(TrAttendeeEditing(SErrorExternalPartyCannotBecomeOwner));
  TQVContractPartyList& parties = FContract->GetParties().GetList();
  // Clears the flag across all parties, flagged rows included, so that exactly one owner remains
  // after the last line.
  for (int i = 0; i < parties.Count(); ++i) {
    TQVContractPartyAttendeeList& attendees = parties.GetItem(i).GetAttendees();
    for (int k = 0; k < attendees.Count(); ++k) attendees.GetItem(k).GetIsOwner().SetAsBoolean(false);
  }
  attendee->GetIsOwner().SetAsBoolean(true);
}

std::string TContractAttendeesEditor::AccessText(TQVContractPartyAttendee& attendee, bool emptyWithoutRole) {
  const std::string roleId = attendee.GetPermissions().GetPermissionRoleID().GetAsString();
  // With emptyWithoutRole set, even an owner without a role gives an empty text.
  if (roleId.empty() && emptyWithoutRole) return {};
  // A role that cannot be found counts as an empty name. An owner with the role "Manager" shows
  // "Manager (Owner)", and one whose role is unknown shows " (Owner)".
  TQVPermissionRole* role = roleId.empty() ? nullptr : FRights.FindRole(roleId);
  const std::string name = role ? role->GetName().GetAsString() : std::string();
  if (attendee.GetIsOwner().GetAsBoolean()) return Format(TrAttendeeEditing("_CCaptionOwner|%s (Owner)"), {name});
  return name;
}

int TContractAttendeesEditor::CompareRows(TQVContractParty& partyA, TQVContractPartyAttendee* attendeeA, TQVContractParty& partyB,
                                          TQVContractPartyAttendee* attendeeB) {
  // Also covers a party's own row compared with itself, where both attendees are null.
  if (&partyA == &partyB && attendeeA == attendeeB) return 0;
  // Rows of different parties are ordered by their parties alone, which keeps each party's rows
  // together. Internal (0) comes before external (1), then name, then id.
  if (&partyA != &partyB) {
    const int typeA = AttendeePartyType(partyA);
    const int typeB = AttendeePartyType(partyB);
    if (typeA != typeB) return typeA < typeB ? -1 : 1;
    if (const int byName = CompareText(partyA.GetName().GetAsString(), partyB.GetName().GetAsString())) return CompareSign(byName);
    const std::string idA = partyA.GetContractPartyID().GetAsString();
    const std::string idB = partyB.GetContractPartyID().GetAsString();
    // Two ids that are not numbers are both INT_MAX here, so the text comparison below decides
    // between them.
    if (AttendeeIdNumber(idA) != AttendeeIdNumber(idB)) return AttendeeIdNumber(idA) < AttendeeIdNumber(idB) ? -1 : 1;
    return CompareSign(CompareText(idA, idB));
  }
  // Within one party its own row comes first, then the owner, then by name and id.
  if (!attendeeA) return -1;
  // Both being null was answered at the top, so exactly one of these two tests can apply.
  if (!attendeeB) return 1;
  const bool ownerA = attendeeA->GetIsOwner().GetAsBoolean();
  const bool ownerB = attendeeB->GetIsOwner().GetAsBoolean();
  if (ownerA != ownerB) return ownerA ? -1 : 1;
  if (const int byLast = CompareText(attendeeA->GetLastName().GetAsString(), attendeeB->GetLastName().GetAsString()))
    return CompareSign(byLast);
  if (const int byFirst = CompareText(attendeeA->GetFirstName().GetAsString(), attendeeB->GetFirstName().GetAsString()))
    return CompareSign(byFirst);
  const std::string idA = attendeeA->GetContractPartyAttendeeID().GetAsString();
  const std::string idB = attendeeB->GetContractPartyAttendeeID().GetAsString();
  // Separates attendees with the same name by id, so their order does not depend on their place in
  // the list.
  if (AttendeeIdNumber(idA) != AttendeeIdNumber(idB)) return AttendeeIdNumber(idA) < AttendeeIdNumber(idB) ? -1 : 1;
  return CompareSign(CompareText(idA, idB));
}
