#pragma once
// The parties and attendees of several contracts changed in one go: a merged view holds each
// party (by company) and attendee (by user) that occurs in any of the contracts once, and every
// command is applied to each contract's own parties, then to the merged view. The update object
// belongs to the caller, which sends it after OK.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContracts.h"
#include "platform/xml/XmlDom.h"

class TQVPermissionRole;
class TQVPermissionRoles;
class TQVUser;

inline constexpr const char* NsContractsAttendeeManager = "TFrameQVContractsAttendeeManager";

inline constexpr const char* SManagerErrorCannotGrantAnyRoles = "_CErrorCannotGrantAnyRoles|The user \"%s\" cannot be assigned any role.";
inline constexpr const char* SManagerErrorNoPartySelected =
    "_CErrorNoPartySelected|There is no contract party selected.  Please select a party and try again.";
inline constexpr const char* SManagerPromptRemoveAttendee = "_CPromptRemoveAttendee|Are you sure you want to remove the attendee \"%s\"?";
inline constexpr const char* SManagerPromptRemoveParty =
    "_CPromptRemoveParty|Are you sure you want to remove the party \"%s\" and all of its attendees?";
inline constexpr const char* SManagerCaptionRenameParty = "_CCaptionRenameParty|Rename Contract Party";
inline constexpr const char* SManagerPromptRenameParty = "_CPromptRenameParty|Please enter the new name for this contract party:";
inline constexpr const char* SManagerCaptionAttendeeManagerOwner = "_CCaption|Contract Owner";
inline constexpr const char* SManagerPromptOwnerOfContracts =
    "_CPrompt|%s is the owner of %d contracts. You must set the owner to another attendee before removing this "
    "attendee.";
inline constexpr const char* SManagerErrorCannotChangeOwnRole = "_CErrorCannotChangeOwnRole|You cannot change your own permissions.";
inline constexpr const char* SManagerErrorAttendeesCannotGrantRole =
    "_CErrorCannotGrantRole|You do not have permission to grant this role.  Please try again.";
inline constexpr const char* SManagerErrorAttendeesCannotBeGrantedRole =
    "_CErrorCannotBeGrantedRole|The user \"%s\" cannot be granted this role.  Please try again.";
inline constexpr const char* SManagerCaptionContractAccess = "_CCaption|Contract Access";
inline constexpr const char* SManagerErrorAttendeeCannotGrantRole =
    "_CErrorAttendeeCannotGrantRole|You do not have permission as an attendee to grant this role on the following "
    "contracts:";
inline constexpr const char* SManagerErrorNoAttendeeSelectedToBecomeOwner =
    "_CErrorNoAttendeeSelectedToBecomeOwner|No attendee is selected.  Please select an attendee and try again.";
inline constexpr const char* SManagerPromptOwnerErrors = "_CPrompt|The following errors prevent the attendee from becoming an owner:";
inline constexpr const char* SManagerErrorBidderCannotBecomeOwner =
    "_CErrorBidderCannotBecomeOwner|Only sponsor users can be the owner of a contract.\r\n\r\nThe attendee is a bidder "
    "in the following contracts:\r\n";
inline constexpr const char* SManagerErrorExternalPartyCannotBecomeOwner =
    "_CErrorExternalPartyCannotBecomeOwner|Only users within internal parties can be the owner of a contract.\r\n\r\nThe "
    "user is within an external party in the following contracts:\r\n";

// The wait form's caption and text of a long command.
struct TAttendeeManagerWait {
  const char* Caption;
  const char* Text;
};

// A user type read safely: absent counts as 0 (the customer's own side).
int ContractUserTypeOf(TQVPermissionUserTypeProperty& property);

class TContractsAttendeeManager {
public:
  explicit TContractsAttendeeManager(TQVUpdateContractListAttendees& update);
  ~TContractsAttendeeManager();
  TContractsAttendeeManager(const TContractsAttendeeManager&) = delete;
  TContractsAttendeeManager& operator=(const TContractsAttendeeManager&) = delete;

  static std::string Tr(const char* literal);

  // The user of an id (from the service on first use); by default the program's session.
  std::function<TQVUser&(const std::string& userId)> FindUser;
  // The user's role of permission module 3 given to new attendees; nullptr when there is none.
  std::function<TQVPermissionRole*(TQVUser& user)> AssignableRole;
  // Module 3's roles.
  std::function<TQVPermissionRoles*()> Roles;
  // Whether the signed-in user's own permissions (or those of an attendee) may grant a role.
  std::function<bool(TQVPermissionRole& role)> CurrentUserCanGrant;
  std::function<bool(TQVPermissions& granter, TQVPermissionRole& role)> CanGrant;
  std::function<bool(TQVUser& user, TQVPermissionRole& role)> RoleFitsUser;
  std::string CurrentUserId;
  // The wait form of long commands (the window's); unset, nothing is shown.
  std::function<void(const std::string& caption, const std::string& text)> ShowWait;
  std::function<void(int percent)> SetWaitProgress;
  std::function<void()> HideWait;

  // Builds the merged view from the contracts' parties.
  void Load();
  TQVUpdateContractListAttendees& Update() const { return *FUpdate; }
  TQVContractParties& Merged() const { return *FMerged; }
  TQVContractParty* MergedPartyOf(TQVContractPartyAttendee& attendee) const;
  std::string ContractName(TQVContractParties& parties) const;

  // From the picker's qn:companies / qn:users; the last merged object added, or nullptr.
  TQVDataObject* AddParties(const TXMLNode& companies);
  TQVDataObject* AddAttendees(const TXMLNode& users);
  void RenameParty(TQVContractParty& merged, const std::string& name);
  // The contracts (by name) in which the attendee's user is the owner; empty for an external
  // party, whose users cannot own contracts.
  std::vector<std::string> OwnedContracts(TQVContractPartyAttendee& merged);
  // True when something was removed in some contract; the merged row is the caller's.
  bool RemoveAttendee(TQVContractPartyAttendee& merged);
  bool RemoveParty(TQVContractParty& merged);
  // The checks of a role for the attendees (raising), then the contracts where the signed-in
  // attendee may not grant it (the command stops when any is listed).
  void CheckRole(const std::vector<TQVContractPartyAttendee*>& merged, TQVPermissionRole& role);
  std::vector<std::string> ContractsWhereRoleCannotBeGranted(TQVPermissionRole& role);
  void AssignRole(const std::vector<TQVContractPartyAttendee*>& merged, TQVPermissionRole& role);
  // The messages that refuse the ownership (empty when it may be set).
  std::vector<std::string> OwnerProblems(TQVContractPartyAttendee& merged);
  void SetOwner(TQVContractPartyAttendee& merged);

  // The attendee of the merged one in one contract; with create, made (and its party) when missing.
  TQVContractPartyAttendee* FindAttendee(TQVContractParties& parties, TQVContractPartyAttendee& merged, bool create);

private:
  TQVContractPartyAttendee& NewAttendee(TQVContractParty& party, TQVUser& user);
  TQVPermissionRole& RoleFor(TQVUser& user);
  TQVContractParty* FindParty(TQVContractParties& parties, const std::string& companyId) const;
  TQVContractParty& CopyPartyToMerged(TQVContractParty& party);
  void BeginWait(const TAttendeeManagerWait& wait);
  void StepWait(int done);
  void EndWait();

  TQVUpdateContractListAttendees* FUpdate;
  std::unique_ptr<TQVContractParties> FMerged;
  std::map<std::string, std::unique_ptr<TQVUser>> FUsers;
  int FWaitCount = 0;
};
