/*
 * Applies edits of parties, attendees, roles and owners to a whole list of contracts at once,
 * while keeping a merged copy with one row per company and user. Load builds that copy, and it has
 * to run first, because FindAttendee resolves a merged row to a contract's own attendee through
 * the merged party that holds it. The list commands then walk the contracts by index, match
 * parties by company id and attendees by user id, and report progress to a wait form. Permission
 * questions go through replaceable callbacks, and refusals leave as EQVContractError.
 */
#include "client/contracts/UnitContractsAttendeeManager.h"

#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Passed to the permissions cache by the default AssignableRole and Roles callbacks, so both look
// at the same set of roles.
constexpr int ManagerPermissionModule = 3;

// Each value replaces the first "%s" still in the text, so values fill the markers from left to
// right. Surplus values are dropped and surplus markers stay. With one value "Ann", 'The user "%s"
// cannot' becomes 'The user "Ann" cannot'.
std::string Fill(std::string text, const std::vector<std::string>& values) {
  for (const std::string& value : values) {
    const size_t at = text.find("%s");
    if (at == std::string::npos) break;
    text.replace(at, 2, value);
  }
  return text;
}

// Gives nullptr while the global cache does not exist. The default callbacks turn that into "no
// role" or "not allowed", so a missing cache refuses instead of crashing.
TQVConnectionPermissionsCache* SubdomainCache() {
  return GQVPermissionsCache ? GQVPermissionsCache->GetSubdomainCache() : nullptr;
}

// A null node gives an empty vector, which lets the add commands run through without a check of
// their own. Text and comment nodes between the elements are dropped.
std::vector<TXMLNode> ChildElementsOf(const TXMLNode& node) {
  std::vector<TXMLNode> children;
  if (!node) return children;
  // The picker answers a list element; a single element stands for itself.
  for (const TXMLNode& child : node.ChildNodes())
    if (child.NodeType() == NODE_ELEMENT) children.push_back(child);
  return children;
}

// Because an absent type reads as 0, a party without a user type counts as internal here.
bool IsInternal(TQVContractParty& party) { return ContractUserTypeOf(party.GetPermissionUserTypeID()) == 0; }

}  // namespace

// Text that is not a number also falls back to 0, so callers can compare the result without
// handling a conversion error.
int ContractUserTypeOf(TQVPermissionUserTypeProperty& property) { return StrToIntDef(property.GetText(), 0); }

// Keeps a pointer to the update object, which therefore has to outlive the manager. The callbacks
// set here are defaults working on the global server and cache; a caller may replace them after
// construction. FindUser captures this, one reason why the class must not be copied.
TContractsAttendeeManager::TContractsAttendeeManager(TQVUpdateContractListAttendees& update)
    : FUpdate(&update), FMerged(TQVContractParties::Create()) {
  // Without a server the id stays empty, and ContractsWhereRoleCannotBeGranted then looks for no
  // attendee and lists nothing.
  if (GQuarnelServer) CurrentUserId = GQuarnelServer->UserId();
  FindUser = [this](const std::string& userId) -> TQVUser& {
    // The map owns the users, and each is requested once per id. Callers keep the returned
    // reference while more users are looked up; that works because the user is a separate heap
    // object that does not move when the map grows.
    std::unique_ptr<TQVUser>& user = FUsers[userId];
    if (!user) {
      user = TQVUser::Create();
      user->GetUserID().SetAsString(userId);
      if (GQuarnelServer) RequestDataObject(*GQuarnelServer, *user);
    }
    return *user;
  };
  // A nullptr from here makes RoleFor throw, so without a cache no attendee can be created.
  AssignableRole = [](TQVUser& user) -> TQVPermissionRole* {
    TQVConnectionPermissionsCache* cache = SubdomainCache();
    return cache ? cache->FindAssignableRole(user, ManagerPermissionModule) : nullptr;
  };
  // With nullptr OwnerProblems cannot resolve role ids, and existing attendees are then judged by
  // their party's type alone.
  Roles = []() -> TQVPermissionRoles* {
    TQVConnectionPermissionsCache* cache = SubdomainCache();
    return cache ? &cache->GetRoles(ManagerPermissionModule) : nullptr;
  };
  // A missing cache answers false, which CheckRole treats as a refusal. That differs from clearing
  // the callback altogether: CheckRole skips the test when no function is set.
  CurrentUserCanGrant = [](TQVPermissionRole& role) {
    TQVConnectionPermissionsCache* cache = SubdomainCache();
    return cache && cache->CurrentUserCanGrantRole(role);
  };
  // Judges the permissions of an attendee within one contract, whereas CurrentUserCanGrant judges
  // the signed-in user in general. A role has to pass both, through CheckRole and
  // ContractsWhereRoleCannotBeGranted.
  CanGrant = [](TQVPermissions& granter, TQVPermissionRole& role) {
    TQVConnectionPermissionsCache* cache = SubdomainCache();
    return cache && cache->CanGrantRole(granter, role);
  };
  RoleFitsUser = [](TQVUser& user, TQVPermissionRole& role) {
    TQVConnectionPermissionsCache* cache = SubdomainCache();
    return cache && cache->RoleFitsUserRights(user, role);
  };
}

// Defined here and not in the header, where TQVUser is only forward declared: destroying the
// unique_ptr values of FUsers needs the complete type.
TContractsAttendeeManager::~TContractsAttendeeManager() = default;

std::string TContractsAttendeeManager::Tr(const char* literal) { return Translate(NsContractsAttendeeManager, literal); }

// ---- Wait form ----------------------------------------------------------------------------------

void TContractsAttendeeManager::BeginWait(const TAttendeeManagerWait& wait) {
  // The number of contracts is taken once, at the start, and is the 100 percent mark for StepWait.
  // Commands that also loop over companies, users or attendees run through the range once for each
  // of them.
  FWaitCount = FUpdate->GetPartiesList().Count();
  if (ShowWait) ShowWait(Tr(wait.Caption), Tr(wait.Text));
}

// Takes the number of contracts finished, not an index, hence the c + 1 in the callers. Integer
// division rounds down: with 3 contracts the steps show 33, 66 and 100. The test for a positive
// count also prevents a division by zero.
void TContractsAttendeeManager::StepWait(int done) {
  if (FWaitCount > 0 && SetWaitProgress) SetWaitProgress(done * 100 / FWaitCount);
}

void TContractsAttendeeManager::EndWait() {
  if (HideWait) HideWait();
}

namespace {
// Hides the wait form however the command ends.
class TWaitScope {
public:
  explicit TWaitScope(std::function<void()> end) : FEnd(std::move(end)) {}
  // The function is called unchecked and from a destructor, so it must not be empty and must not
  // throw, or the program terminates. EndWait suits this because it tests HideWait itself.
  ~TWaitScope() { FEnd(); }
  // A copy would run the end function a second time, so copying is ruled out.
  TWaitScope(const TWaitScope&) = delete;
  TWaitScope& operator=(const TWaitScope&) = delete;

private:
  std::function<void()> FEnd;
};
}  // namespace

// ---- Merged view --------------------------------------------------------------------------------

TQVContractParty* TContractsAttendeeManager::FindParty(TQVContractParties& parties, const std::string& companyId) const {
  // Parties marked as deleted are passed over, so a company that was removed and is added again
  // gets a new party instead of the flagged one. The first match wins; nullptr means the company
  // has no live party here.
  TQVContractPartyList& list = parties.GetList();
  for (int i = 0; i < list.Count(); ++i) {
    TQVContractParty& party = list.GetItem(i);
    if (!party.GetIsDeleted().GetAsBoolean() && party.GetCompanyID().GetAsString() == companyId) return &party;
  }
  return nullptr;
}

// Copies by XML, so the merged party is an object of its own and later edits of one do not reach
// the other. Callers add the attendees themselves, after checking for duplicates.
TQVContractParty& TContractsAttendeeManager::CopyPartyToMerged(TQVContractParty& party) {
  TQVContractParty& copy = FMerged->AddParty();
  copy.SetXML(party.GetXML());
  // The XML brought the contract's attendees along. They are taken out again, since Load skips
  // deleted ones and clears fields before it adds an attendee.
  TQVContractPartyAttendeeList& attendees = copy.GetAttendees();
  while (attendees.Count() > 0) attendees.Remove(attendees.GetItem(0));
  return copy;
}

// Starts from a new merged object, so pointers to rows of the previous view are invalid after this
// call.
void TContractsAttendeeManager::Load() {
  FMerged = TQVContractParties::Create();
  TQVContractPartiesList& all = FUpdate->GetPartiesList();
  for (int c = 0; c < all.Count(); ++c) {
    TQVContractPartyList& parties = all.GetItem(c).GetList();
    for (int p = 0; p < parties.Count(); ++p) {
      TQVContractParty& party = parties.GetItem(p);
      if (party.GetIsDeleted().GetAsBoolean()) continue;
      TQVContractParty* merged = FindParty(*FMerged, party.GetCompanyID().GetAsString());
      // The first contract that has the company supplies the party's name and other fields. If
      // contracts 1 and 3 both contain it under different names, the merged row shows the name
      // from contract 1.
      if (!merged) merged = &CopyPartyToMerged(party);
      TQVContractPartyAttendeeList& attendees = party.GetAttendees();
      for (int a = 0; a < attendees.Count(); ++a) {
        TQVContractPartyAttendee& attendee = attendees.GetItem(a);
        if (attendee.GetIsDeleted().GetAsBoolean()) continue;
        // The user is already in the merged party from an earlier contract, so that copy stays and
        // this one adds nothing.
        if (merged->FindAttendeeByUserID(attendee.GetUserID().GetAsString(), false)) continue;
        TQVContractPartyAttendee& copy = merged->AddAttendee();
        copy.SetXML(attendee.GetXML());
        // Role and ownership can differ from contract to contract, so one contract's values would
        // mislead in the merged row. They stay blank until AssignRole or SetOwner writes a value
        // that holds for the contracts together.
        copy.GetPermissions().GetPermissionRoleID().Clear();
        copy.GetIsOwner().Clear();
      }
    }
  }
}

// Compares addresses, not user ids, so the argument has to be an attendee object inside the merged
// view. An attendee taken from a contract, or one from before the last Load, gives nullptr.
TQVContractParty* TContractsAttendeeManager::MergedPartyOf(TQVContractPartyAttendee& attendee) const {
  TQVContractPartyList& list = FMerged->GetList();
  for (int p = 0; p < list.Count(); ++p) {
    TQVContractPartyAttendeeList& attendees = list.GetItem(p).GetAttendees();
    for (int a = 0; a < attendees.Count(); ++a)
      if (&attendees.GetItem(a) == &attendee) return &list.GetItem(p);
  }
  return nullptr;
}

// Falls back to the contract id when the update's contract list has no entry for it, so messages
// still have something to show.
std::string TContractsAttendeeManager::ContractName(TQVContractParties& parties) const {
  const std::string id = parties.GetContractID().GetAsString();
  TQVContractList& contracts = FUpdate->GetContracts();
  for (int i = 0; i < contracts.Count(); ++i)
    if (contracts.GetItem(i).GetContractID().GetAsString() == id) return contracts.GetItem(i).GetName().GetAsString();
  return id;
}

// ---- Attendees in one contract ------------------------------------------------------------------

TQVPermissionRole& TContractsAttendeeManager::RoleFor(TQVUser& user) {
  // Throws instead of returning nullptr, which lets callers use it as a gate: calling it before a
  // change means a refusal leaves the data as it was.
  TQVPermissionRole* role = AssignableRole ? AssignableRole(user) : nullptr;
  if (!role) {
    const std::string name = user.GetFirstName().GetAsString() + " " + user.GetLastName().GetAsString() + " (" +
                             user.GetCompanyName().GetAsString() + ")";
    throw EQVContractError(Fill(Tr(SManagerErrorCannotGrantAnyRoles), {name}));
  }
  return *role;
}

TQVContractPartyAttendee& TContractsAttendeeManager::NewAttendee(TQVContractParty& party, TQVUser& user) {
  // The role is fetched before AddAttendee, so a user without an assignable role leaves no
  // half-filled attendee behind in the party.
  TQVPermissionRole& role = RoleFor(user);
  TQVContractPartyAttendee& attendee = party.AddAttendee();
  attendee.SetFromUser(user);
  attendee.GetPermissions().GetPermissionRoleID().SetAsString(role.GetPermissionRoleID().GetAsString());
  return attendee;
}

TQVContractPartyAttendee* TContractsAttendeeManager::FindAttendee(TQVContractParties& parties,
                                                                  TQVContractPartyAttendee& merged, bool create) {
  // A row outside the merged view has no company to search by, so the result is nullptr even when
  // create is set. Callers test the pointer for that reason.
  TQVContractParty* mergedParty = MergedPartyOf(merged);
  if (!mergedParty) return nullptr;
  const std::string userId = merged.GetUserID().GetAsString();
  TQVContractParty* party = FindParty(parties, mergedParty->GetCompanyID().GetAsString());
  if (party) {
    // Searches only the party of the same company. The user may also sit under another company in
    // this contract, and that attendee is not returned.
    if (TQVContractPartyAttendee* attendee = party->FindAttendeeByUserID(userId, false)) return attendee;
    if (!create) return nullptr;
  } else {
    if (!create) return nullptr;
    TQVUser& user = FindUser(userId);
    RoleFor(user);  // refuses before the party is made
    party = &parties.AddParty();
    party->GetCompanyID().SetAsString(mergedParty->GetCompanyID().GetAsString());
    party->GetName().SetAsString(mergedParty->GetName().GetAsString());
    // Goes through ContractUserTypeOf, so a merged party without a type gives the new party an
    // explicit 0.
    party->GetPermissionUserTypeID().SetAsInteger(ContractUserTypeOf(mergedParty->GetPermissionUserTypeID()));
  }
  return &NewAttendee(*party, FindUser(userId));
}

// ---- Commands -----------------------------------------------------------------------------------

TQVDataObject* TContractsAttendeeManager::AddParties(const TXMLNode& companies) {
  // Ends up as the last merged party created. It stays nullptr when the merged view already had
  // the companies, even if some contracts received a new party.
  TQVDataObject* added = nullptr;
  BeginWait({"_CPromptAdd|Adding Contract Parties", "_CTextAdd|Please wait while the parties are added..."});
  TWaitScope scope([this] { EndWait(); });
  TQVContractPartiesList& all = FUpdate->GetPartiesList();
  for (const TXMLNode& company : ChildElementsOf(companies)) {
    // Other elements, and companies without an id, are skipped: parties are matched by company id,
    // so one without it could not be found again.
    if (company.BaseName() != "company") continue;
    const std::string companyId = company.GetAttribute("companyid");
    if (companyId.empty()) continue;
    const std::string name = company.GetAttribute("name");
    const int userType = StrToIntDef(company.GetAttribute("permissionusertypeid"), 0);
    for (int c = 0; c < all.Count(); ++c) {
      TQVContractParties& parties = all.GetItem(c);
      // A contract that already has the company keeps its party unchanged, including a name that
      // differs from the picked one.
      if (!FindParty(parties, companyId)) {
        TQVContractParty& party = parties.AddParty();
        party.GetCompanyID().SetAsString(companyId);
        party.GetName().SetAsString(name);
        party.GetPermissionUserTypeID().SetAsInteger(userType);
        if (!FindParty(*FMerged, companyId)) added = &CopyPartyToMerged(party);
      }
      StepWait(c + 1);
    }
    // Reached when the loop above created no merged row, for example because the update holds no
    // contracts. The company then still shows up in the merged view.
    if (!FindParty(*FMerged, companyId)) {
      TQVContractParty& party = FMerged->AddParty();
      party.GetCompanyID().SetAsString(companyId);
      party.GetName().SetAsString(name);
      party.GetPermissionUserTypeID().SetAsInteger(userType);
      added = &party;
    }
  }
  return added;
}

TQVDataObject* TContractsAttendeeManager::AddAttendees(const TXMLNode& users) {
  // Gathers the usable picks first, so the role check below covers the whole selection before the
  // wait form appears or a contract changes.
  std::vector<TXMLNode> chosen;
  for (const TXMLNode& user : ChildElementsOf(users))
    if (user.BaseName() == "user" && !user.GetAttribute("userid").empty()) chosen.push_back(user);
  // Every user must be assignable before anything changes.
  for (const TXMLNode& user : chosen) RoleFor(FindUser(user.GetAttribute("userid")));

  TQVDataObject* added = nullptr;
  BeginWait({"_CPromptAdd|Adding Contract Attendees", "_CTextAdd|Please wait while the attendees are added..."});
  TWaitScope scope([this] { EndWait(); });
  TQVContractPartiesList& all = FUpdate->GetPartiesList();
  for (const TXMLNode& chosenUser : chosen) {
    const std::string userId = chosenUser.GetAttribute("userid");
    const std::string companyId = chosenUser.GetAttribute("companyid");
    const std::string companyName = chosenUser.GetAttribute("companyname");
    const int userType = StrToIntDef(chosenUser.GetAttribute("permissionusertypeid"), 0);
    TQVUser& user = FindUser(userId);
    for (int c = 0; c < all.Count(); ++c) {
      TQVContractParties& parties = all.GetItem(c);
      // Stepped before the checks, so contracts that are skipped because the user is already there
      // still move the progress.
      StepWait(c + 1);
      // Looks through the whole contract, not just the picked company's party, so a user already
      // present under another company is not added twice.
      if (parties.FindAttendeeByUser(userId, false)) continue;
      TQVContractParty* party = FindParty(parties, companyId);
      if (!party) {
        party = &parties.AddParty();
        party->GetCompanyID().SetAsString(companyId);
        party->GetName().SetAsString(companyName);
        party->GetPermissionUserTypeID().SetAsInteger(userType);
      }
      TQVContractPartyAttendee& attendee = NewAttendee(*party, user);
      // The merged rows are made from the first contract that needed the attendee. Later contracts
      // find them in place and leave them alone.
      TQVContractParty* mergedParty = FindParty(*FMerged, companyId);
      if (!mergedParty) {
        mergedParty = &CopyPartyToMerged(*party);
        added = mergedParty;
      }
      if (!mergedParty->FindAttendeeByUserID(userId, false)) {
        TQVContractPartyAttendee& copy = mergedParty->AddAttendee();
        copy.SetXML(attendee.GetXML());
        // The copied XML carries the party id of the contract's attendee. It is replaced by the
        // merged party's id so that the copy refers to the party that now holds it.
        copy.GetContractPartyID().SetAsString(mergedParty->GetContractPartyID().GetAsString());
        added = &copy;
      }
    }
  }
  return added;
}

// Contracts are matched by company id, so the new name also reaches those where the party was
// called something else. Contracts without the company are passed over.
void TContractsAttendeeManager::RenameParty(TQVContractParty& merged, const std::string& name) {
  const std::string companyId = merged.GetCompanyID().GetAsString();
  merged.GetName().SetAsString(name);
  TQVContractPartiesList& all = FUpdate->GetPartiesList();
  for (int c = 0; c < all.Count(); ++c)
    if (TQVContractParty* party = FindParty(all.GetItem(c), companyId)) party->GetName().SetAsString(name);
}

std::vector<std::string> TContractsAttendeeManager::OwnedContracts(TQVContractPartyAttendee& merged) {
  std::vector<std::string> owned;
  TQVContractParty* mergedParty = MergedPartyOf(merged);
  // These cases return before BeginWait, so no wait form flashes up for an answer known in
  // advance.
  if (!mergedParty || !IsInternal(*mergedParty) || merged.GetIsDeleted().GetAsBoolean()) return owned;
  BeginWait({"_CPromptValidating|Validating Contract Owners", "_CTextValidating|Please wait while the contract owners are validated..."});
  TWaitScope scope([this] { EndWait(); });
  TQVContractPartiesList& all = FUpdate->GetPartiesList();
  for (int c = 0; c < all.Count(); ++c) {
    TQVContractPartyAttendee* attendee = all.GetItem(c).FindAttendeeByUser(merged.GetUserID().GetAsString(), false);
    if (attendee && attendee->GetIsOwner().GetAsBoolean()) owned.push_back(ContractName(all.GetItem(c)));
    StepWait(c + 1);
  }
  return owned;
}

// Removes the user from each party of each contract, whatever the company, and so goes further
// than FindAttendee, which stays within one. The merged row is not touched.
bool TContractsAttendeeManager::RemoveAttendee(TQVContractPartyAttendee& merged) {
  bool removed = false;
  BeginWait({"_CPromptRemovingAttendee|Removing Attendee", "_CTextRemovingAttendee|Please wait while the attendee is removed..."});
  TWaitScope scope([this] { EndWait(); });
  const std::string userId = merged.GetUserID().GetAsString();
  TQVContractPartiesList& all = FUpdate->GetPartiesList();
  for (int c = 0; c < all.Count(); ++c) {
    TQVContractParties& parties = all.GetItem(c);
    TQVContractPartyList& list = parties.GetList();
    for (int p = 0; p < list.Count(); ++p) {
      TQVContractParty& party = list.GetItem(p);
      TQVContractPartyAttendee* attendee = party.FindAttendeeByUserID(userId, false);
      if (!attendee) continue;
      RemoveContractChild(party.GetAttendees(), *attendee);
      removed = true;
    }
    StepWait(c + 1);
  }
  return removed;
}

// Works on the contracts alone; the result tells the caller whether a contract had the party.
bool TContractsAttendeeManager::RemoveParty(TQVContractParty& merged) {
  bool removed = false;
  BeginWait({"_CPromptRemovingParty|Removing Party", "_CTextRemovingParty|Please wait while the party is removed..."});
  TWaitScope scope([this] { EndWait(); });
  const std::string companyId = merged.GetCompanyID().GetAsString();
  TQVContractPartiesList& all = FUpdate->GetPartiesList();
  for (int c = 0; c < all.Count(); ++c) {
    TQVContractParties& parties = all.GetItem(c);
    if (TQVContractParty* party = FindParty(parties, companyId)) {
      // A party is dropped from the list only if it and its attendees are all new. One existing
      // attendee in a new party is enough to have the party flagged as deleted instead, which
      // keeps it in the update.
      bool allNew = party->IsNew();
      TQVContractPartyAttendeeList& attendees = party->GetAttendees();
      for (int a = 0; a < attendees.Count() && allNew; ++a) allNew = attendees.GetItem(a).IsNew();
      if (allNew)
        parties.GetList().Remove(*party);
      else
        party->GetIsDeleted().SetAsBoolean(true);
      removed = true;
    }
    StepWait(c + 1);
  }
  return removed;
}

// Throws at the first attendee that fails and changes nothing itself, so it belongs before
// AssignRole. Selecting oneself among others refuses the whole selection. An empty selection
// passes, because the grant test also sits inside the loop.
void TContractsAttendeeManager::CheckRole(const std::vector<TQVContractPartyAttendee*>& merged, TQVPermissionRole& role) {
  for (TQVContractPartyAttendee* attendee : merged) {
    if (attendee->GetUserID().GetAsString() == CurrentUserId) throw EQVContractError(Tr(SManagerErrorCannotChangeOwnRole));
    if (CurrentUserCanGrant && !CurrentUserCanGrant(role)) throw EQVContractError(Tr(SManagerErrorAttendeesCannotGrantRole));
    TQVUser& user = FindUser(attendee->GetUserID().GetAsString());
    if (RoleFitsUser && !RoleFitsUser(user, role))
      throw EQVContractError(Fill(Tr(SManagerErrorAttendeesCannotBeGrantedRole), {attendee->GetFullName()}));
  }
}

std::vector<std::string> TContractsAttendeeManager::ContractsWhereRoleCannotBeGranted(TQVPermissionRole& role) {
  std::vector<std::string> refused;
  BeginWait({"_CPromptVerifyingPermissions|Verifying Permissions",
             "_CTextVerifyingPermissions|Please wait while the permissions are verified..."});
  TWaitScope scope([this] { EndWait(); });
  TQVContractPartiesList& all = FUpdate->GetPartiesList();
  for (int c = 0; c < all.Count(); ++c) {
    // Contracts in which the signed-in user is not an attendee are not listed, as there are no
    // attendee permissions to judge there.
    TQVContractPartyAttendee* me = CurrentUserId.empty() ? nullptr : all.GetItem(c).FindAttendeeByUser(CurrentUserId, false);
    if (me && CanGrant && !CanGrant(me->GetPermissions(), role)) refused.push_back(ContractName(all.GetItem(c)));
    StepWait(c + 1);
  }
  return refused;
}

// Does no checks of its own and relies on CheckRole and ContractsWhereRoleCannotBeGranted having
// been called first.
void TContractsAttendeeManager::AssignRole(const std::vector<TQVContractPartyAttendee*>& merged, TQVPermissionRole& role) {
  BeginWait({"_CPromptAssigningAccess|Assigning Access", "_CTextAssigningAccess|Please wait while access is assigned..."});
  TWaitScope scope([this] { EndWait(); });
  const std::string roleId = role.GetPermissionRoleID().GetAsString();
  TQVContractPartiesList& all = FUpdate->GetPartiesList();
  for (TQVContractPartyAttendee* attendee : merged) {
    for (int c = 0; c < all.Count(); ++c) {
      // With create set, an attendee missing from a contract is added to it. NewAttendee first
      // gives the assignable role, which the next statement overwrites with the chosen one.
      if (TQVContractPartyAttendee* found = FindAttendee(all.GetItem(c), *attendee, true))
        found->GetPermissions().GetPermissionRoleID().SetAsString(roleId);
      StepWait(c + 1);
    }
    attendee->GetPermissions().GetPermissionRoleID().SetAsString(roleId);
  }
}

// Predicts what SetOwner would do without changing a contract. It throws through RoleFor when the
// user has no assignable role, even if the user is already in the contracts.
std::vector<std::string> TContractsAttendeeManager::OwnerProblems(TQVContractPartyAttendee& merged) {
  TQVUser& user = FindUser(merged.GetUserID().GetAsString());
  TQVPermissionRole& assignable = RoleFor(user);
  TQVContractParty* mergedParty = MergedPartyOf(merged);
  std::string bidders;
  std::string external;
  BeginWait({"_CPromptValidatingOwner|Validating Owner", "_CTextValidatingOwner|Please wait while the owner is validated..."});
  {
    // The inner block ends the wait form before the messages are put together.
    TWaitScope scope([this] { EndWait(); });
    TQVPermissionRoles* roles = Roles ? Roles() : nullptr;
    TQVContractPartiesList& all = FUpdate->GetPartiesList();
    for (int c = 0; c < all.Count(); ++c) {
      TQVContractParties& parties = all.GetItem(c);
      // Starting values for a contract the attendee is not in yet: SetOwner would add the user
      // with this role, under a party with the merged party's type.
      TQVPermissionRole* role = &assignable;
      int partyType = mergedParty ? ContractUserTypeOf(mergedParty->GetPermissionUserTypeID()) : 0;
      if (TQVContractPartyAttendee* attendee = FindAttendee(parties, merged, false)) {
        // The attendee exists here, so its own role counts instead. An id that matches no role
        // leaves nullptr, and the contract is then not listed under bidders.
        role = nullptr;
        const std::string roleId = attendee->GetPermissions().GetPermissionRoleID().GetAsString();
        if (roles) {
          TQVPermissionRoleList& list = roles->GetRoleList();
          for (int r = 0; r < list.Count(); ++r)
            if (list.GetItem(r).GetPermissionRoleID().GetAsString() == roleId) role = &list.GetItem(r);
        }
        // The same company can have another user type in this contract than in the merged row, so
        // the type is read from the party that the attendee's party id names.
        TQVContractPartyList& list = parties.GetList();
        for (int p = 0; p < list.Count(); ++p)
          if (list.GetItem(p).GetContractPartyID().GetAsString() == attendee->GetContractPartyID().GetAsString())
            partyType = ContractUserTypeOf(list.GetItem(p).GetPermissionUserTypeID());
      }
      const std::string name = ContractName(parties);
      // One contract can land in both lists. Names are collected one per line, so contracts A and
      // B give "A\r\nB\r\n", ready to follow the message text.
      if (role && ContractUserTypeOf(role->GetPermissionSet().GetPermissionUserTypeID()) != 0) bidders += name + "\r\n";
      if (partyType != 0) external += name + "\r\n";
      StepWait(c + 1);
    }
  }
  std::vector<std::string> problems;
  if (!bidders.empty()) problems.push_back(Tr(SManagerErrorBidderCannotBecomeOwner) + bidders);
  if (!external.empty()) problems.push_back(Tr(SManagerErrorExternalPartyCannotBecomeOwner) + external);
  return problems;
}

// Expects OwnerProblems to have come back empty; neither role nor party type is tested here.
void TContractsAttendeeManager::SetOwner(TQVContractPartyAttendee& merged) {
  BeginWait({"_CPromptSettingOwners|Setting Owners", "_CTextSettingOwners|Please wait while the owners are set..."});
  TWaitScope scope([this] { EndWait(); });
  // Writes only where the flag is set, so attendees who were not owners are left unmodified.
  const auto clearOwners = [](TQVContractParties& parties) {
    TQVContractPartyList& list = parties.GetList();
    for (int p = 0; p < list.Count(); ++p) {
      TQVContractPartyAttendeeList& attendees = list.GetItem(p).GetAttendees();
      for (int a = 0; a < attendees.Count(); ++a)
        if (attendees.GetItem(a).GetIsOwner().GetAsBoolean()) attendees.GetItem(a).GetIsOwner().SetAsBoolean(false);
    }
  };
  TQVContractPartiesList& all = FUpdate->GetPartiesList();
  for (int c = 0; c < all.Count(); ++c) {
    TQVContractParties& parties = all.GetItem(c);
    // Clearing comes before setting, otherwise the new owner's flag would be wiped too. This keeps
    // a contract to one owner, and the attendee is added where missing.
    clearOwners(parties);
    if (TQVContractPartyAttendee* attendee = FindAttendee(parties, merged, true)) attendee->GetIsOwner().SetAsBoolean(true);
    StepWait(c + 1);
  }
  // The merged view follows the same order, so the row passed in ends up as its single owner.
  clearOwners(*FMerged);
  merged.GetIsOwner().SetAsBoolean(true);
}
