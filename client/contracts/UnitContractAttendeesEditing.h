#pragma once
// What the parties and attendees tab does to a contract's parties, without its grid: the first
// owner of a new contract, parties and attendees added from the company picker's choice, renaming,
// removing, access roles with the rules of who may grant what, the owner, and the order the grid
// shows them in. Every refused command raises and leaves the parties as they were.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/core/UnitAttendeeRoleTexts.h"

class TQVConnectionPermissionsCache;
class TQVContract;
class TQVContractParty;
class TQVContractPartyAttendee;
class TQVDataObject;
class TQVPermissionRole;
class TQVPermissionRoles;
class TQVPermissions;
class TQVUser;

inline constexpr const char* SErrorCannotGrantAnyRolesToContract =
    "_CErrorCannotGrantAnyRoles|You cannot be granted any role to this contract.  Please contact your system administrator.";
inline constexpr const char* SPromptRemoveAttendee = "_CPromptRemoveAttendee|Are you sure you want to remove the attendee \"%s\"?";
inline constexpr const char* SPromptRemoveParty =
    "_CPromptRemoveParty|Are you sure you want to remove the party \"%s\" and all of its attendees?";
inline constexpr const char* SUnknownDataObjectAtRow = "Unknown data object at row.";
inline constexpr const char* SErrorCannotGrantRole =
    "_CErrorCannotGrantRole|You do not have permission to grant this role.  Please try again.";
inline constexpr const char* SErrorNoAttendeeSelectedToBecomeOwner =
    "_CErrorNoAttendeeSelectedToBecomeOwner|No attendee is selected.  Please select an attendee and try again.";
inline constexpr const char* SErrorBidderCannotBecomeOwner =
    "_CErrorBidderCannotBecomeOwner|Only sponsor users can be the owner of a contract.";
inline constexpr const char* SErrorExternalPartyCannotBecomeOwner =
    "_CErrorExternalPartyCannotBecomeOwner|Only users within internal parties can be the owner of a contract.";
inline constexpr const char* SErrorNoPartySelected =
    "_CErrorNoPartySelected|There is no contract party selected.  Please select a party and try again.";
inline constexpr const char* SErrorPartyNotInGrid = "_CErrorPartyNotInGrid|The specified party was not found.";
inline constexpr const char* SContractAttendeesNamespace = "UnitContractAttendeesGridHelper";
// Contract roles belong to permission module 3.
inline constexpr int ContractPermissionModule = 3;

// The rights the tab asks about; the program's answer is the permission cache's.
class IContractAttendeeRights {
public:
  virtual ~IContractAttendeeRights() = default;
  virtual TQVUser& CurrentUser() = 0;
  // A user of the subdomain by id, requested the first time it is needed.
  virtual TQVUser& User(const std::string& userId) = 0;
  // The roles of module 3, in their order.
  virtual TQVPermissionRoles& ContractRoles() = 0;
  // A role of any module by id.
  virtual TQVPermissionRole* FindRole(const std::string& roleId) = 0;
  virtual TQVPermissionRole* FindAssignableRole(TQVUser& user) = 0;
  virtual bool CanGrantRole(TQVPermissions& granter, TQVPermissionRole& role) = 0;
  virtual bool RoleFitsUserRights(TQVUser& user, TQVPermissionRole& role) = 0;
};

// Over the permission cache of the viewed subdomain, with its own user cache.
class TContractAttendeeCacheRights : public IContractAttendeeRights {
public:
  explicit TContractAttendeeCacheRights(TQVConnectionPermissionsCache* cache);
  ~TContractAttendeeCacheRights() override;
  TQVUser& CurrentUser() override;
  TQVUser& User(const std::string& userId) override;
  TQVPermissionRoles& ContractRoles() override;
  TQVPermissionRole* FindRole(const std::string& roleId) override;
  TQVPermissionRole* FindAssignableRole(TQVUser& user) override;
  bool CanGrantRole(TQVPermissions& granter, TQVPermissionRole& role) override;
  bool RoleFitsUserRights(TQVUser& user, TQVPermissionRole& role) override;

private:
  TQVConnectionPermissionsCache& Cache();
  TQVConnectionPermissionsCache* FCache;
  std::map<std::string, std::unique_ptr<TQVUser>> FUsers;
};

// The user type (0 sponsor, 1 bidder) of a role's permission set.
int ContractRoleUserType(TQVPermissionRole& role);

class TContractAttendeesEditor {
public:
  explicit TContractAttendeesEditor(IContractAttendeeRights& rights) : FRights(rights) {}

  // Binds the contract; a new contract without parties gets the signed-in user's company as
  // internal party with the user as owner (not while a child subdomain is viewed), or raises
  // when the user can be given no contract role.
  void SetContract(TQVContract& contract, bool childSubdomainViewed);
  TQVContract* Contract() const { return FContract; }

  // The picker's qn:companies choice: a party for each company not yet a party. The added ones.
  std::vector<TQVContractParty*> AddParties(const std::string& chosenXml);
  // The picker's qn:users choice: each user an attendee of its company's party (made when
  // missing); an attendee of the user elsewhere moves with its role and owner flag. Every user is
  // checked before anything changes. The attendees added.
  std::vector<TQVContractPartyAttendee*> AddAttendees(const std::string& chosenXml);
  void RenameParty(TQVContractParty& party, const std::string& name);
  // A new attendee or party leaves its list; a stored attendee is flagged; a stored party (or one
  // with stored attendees) is flagged alone. The confirmation text for the object, or raises for
  // anything else.
  std::string RemovePrompt(TQVDataObject& object);
  void Remove(TQVDataObject& object);
  // Raises when the signed-in user may not give the role to the attendee.
  void CheckRoleAssignment(TQVContractPartyAttendee& attendee, TQVPermissionRole& role);
  // Every attendee checked first, then each given the role.
  void AssignRole(const std::vector<TQVContractPartyAttendee*>& attendees, TQVPermissionRole& role);
  // The selected object (may be null) made the only owner, or raises.
  void MakeOwner(TQVDataObject* selected);

  TQVContractParty* PartyOfAttendee(TQVContractPartyAttendee& attendee);
  // The access text of an attendee: its role's name, "%s (Owner)" for the owner.
  std::string AccessText(TQVContractPartyAttendee& attendee, bool emptyWithoutRole = false);

  // The grid's order of two rows, each a party with its attendee (null for the party's own row):
  // negative, zero or positive.
  static int CompareRows(TQVContractParty& partyA, TQVContractPartyAttendee* attendeeA, TQVContractParty& partyB,
                         TQVContractPartyAttendee* attendeeB);

private:
  TQVContractParty& NewParty(const std::string& companyId, const std::string& name, const std::string& userType);
  TQVPermissionRole* RoleOf(TQVContractPartyAttendee& attendee);

  IContractAttendeeRights& FRights;
  TQVContract* FContract = nullptr;
};
