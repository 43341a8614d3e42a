#pragma once
// One attendee of a project being edited without widgets: its role, flags, lot view states,
// spectator link and permission override, over private copies of the attendee and project
// documents. The dialog shows this state; the caller's documents are never touched.
//
// Rights come through TAttendeeRights so that the rules can run on any roles document and
// granter; the program fills it from the permission service (CurrentAttendeeRights).

#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* AttendeePropertiesTextNamespace = "TFormAttendeeProperties";

inline constexpr const char* SCDeletedPermissionRole = "_CDeletedPermissionRole|%s (*Deleted*)";
inline constexpr const char* SErrorCannotGrantUsersRole =
    "_CErrorCannotGrantUsersRole|You do not have permission to edit this user's permissions.";
inline constexpr const char* SErrorCannotGrantDefaultRole =
    "_CErrorCannotGrantDefaultRole|You do not have permission to grant any roles in the system.  Therefore, you "
    "cannot create a new user.";
inline constexpr const char* SErrorCannotChangeRole =
    "_CErrorCannotChangeRole|You do no have permission to change this attendee's role.";
inline constexpr const char* SErrorCannotGrantRole = "_CErrorCannotGrantRole|You do not have permission to grant this role.";
inline constexpr const char* SErrorBidderCannotBecomeSpectator =
    "_CErrorBidderCannotBecomeSpectator|A user with bidder privileges cannot become a administrative sponsor.";
inline constexpr const char* SErrorCannotBeABidder =
    "_CErrorCannotBeABidder|A user who does not have permission to be a bidder cannot become a bidder for this "
    "project.";
inline constexpr const char* SErrorCannotBeGrantedChildPermissionSet =
    "_CErrorCannotBeGrantedChildPermissionSet|This user's system permissions prevent the user from being granted "
    "this role.";
inline constexpr const char* SCLotCaptionLot = "_CLotCaptionLot|Lot";
inline constexpr const char* SCNoBidder = "_CNoBidder|(not associated with another bidder)";
inline constexpr const char* SErrorDisabledCannotBecomeEnabled =
    "_CErrorDisabledCannotBecomeEnabled|A user who is disabled cannot be enabled in a project.  You must first "
    "enable them in the User Properties.";
inline constexpr const char* SErrorCannotBecomeOwner =
    "_CErrorCannotBecomeOwner|A user with a bidder role cannot become the project owner.";
inline constexpr const char* SErrorCannotBecomeMessageManager =
    "_CErrorCannotBecomeMessageManager|A user with a bidder role cannot become the project message manager.";
inline constexpr const char* SErrorOnlyAdminCanSetOwner =
    "_CErrorOnlyAdminCanSetOwner|Only a subdomain administrator or the current project owner can select a new "
    "project owner.";
inline constexpr const char* SErrorNoLotsChecked =
    "_CErrorNoLotsChecked|At least one lot must be biddable for a bidder.  If you would like to exclude this user "
    "from all lots, either set the access to \"Unqualified Bidder\" or remove the attendee from the project.";
inline constexpr const char* SErrorCannotOverrideAnyPermissions =
    "_CErrorCannotOverrideAnyPermissions|You do not have access to override user permissions";
inline constexpr const char* SErrorCannotChangeOwnPermissions =
    "_CErrorCannotChangeOwnPermissions|You cannot modify your own permissions.";
inline constexpr const char* SErrorCannotOverrideUsersPermissions =
    "_CErrorCannotOverrideUsersPermissions|You do not have access to change these permissions";
inline constexpr const char* SErrorCannotBeGrantedChildOverrides =
    "_CErrorCannotBeGrantedChildOverrides|This user's system-level permissions prevent the user from being granted "
    "one or more of these overrides.  Please try again.";
inline constexpr const char* SErrorCannotManageWexelFormulas =
    "_CErrorCannotManageWexelFormulas|Wexel Formulas are enabled for this project, but you do not have permission "
    "to edit them.";
inline constexpr const char* SErrorCannotChangeUserTypes =
    "_CErrorCannotChangeUserTypes|\"%s\" is invited to one or more surveys in this project as a different user "
    "type.  You cannot change him from a sponsor to a bidder or vice versa.  The only way you can accomplish this "
    "is by removing this user from the project and adding him back to the project.";
inline constexpr const char* SPromptDisableUserSurveyParticipation =
    "_CPromptDisableUserSurveyParticipation|Disable %s %s in this project's surveys?";
inline constexpr const char* SPromptEnableUserSurveyParticipation =
    "_CPromptEnableUserSurveyParticipation|Enable %s %s in this project's surveys?";
inline constexpr const char* SErrorCannotSetDefaultSurveyRole =
    "_CErrorCannotSetDefaultSurveyRole|\"%s\" cannot be assigned a survey role.";

QUARNEL_DECLARE_ERROR(EAttendeePropertiesError, EQuarnelError)

// What the current user may do, and where the rules read roles from.
struct TAttendeeRights {
  TXMLNode Roles;            // qn:permissionroles (the subdomain's roles)
  TXMLNode SubdomainSet;     // the current user's subdomain permission set
  bool AdministratorView = false;
  std::string CurrentUserId; // the signed-in user
  std::function<bool(int)> HasSubdomainPermission;
  // The user record holds the permission (the user's own subdomain rights).
  std::function<bool(const TXMLNode& user, int permission)> UserRecordHasPermission;
  // The survey role for an attendee without one (FindMatchingRole); -1 when none fits.
  std::function<int(const TXMLNode& user, const TXMLNode& granter, int userType)> FindSurveyRole;
  // Asks a Yes/No question; true for Yes.
  std::function<bool(const std::string& prompt)> Confirm;
};

// The rights of the signed-in user from the global permission service and GAdministratorView.
TAttendeeRights CurrentAttendeeRights();

struct TAttendeeRoleEntry {
  std::string Caption;
  TXMLNode Role;  // empty for the separator
};

struct TAttendeeLotRow {
  std::string Caption;
  std::string InternalLotId;
  int State = 2;  // 0 cannot view or bid, 1 view only, 2 view and bid
};

struct TAttendeeBidderEntry {
  std::string Caption;
  std::string EventAttendeeId;  // empty for the "no bidder" entry
};

class TAttendeeProperties {
public:
  explicit TAttendeeProperties(TAttendeeRights rights);

  // Loads copies of both texts and fills the state; raises when the attendee's role cannot be
  // granted or no role can. Clears the changed flags.
  void Load(const std::string& attendeeXml, const std::string& projectXml);

  const TXMLNode& Attendee() const { return FAttendee; }
  const TXMLNode& Project() const { return FProject; }
  std::string AttendeeName() const;
  // As stored: the label has no mnemonic, so an "&" shows as it is.
  std::string CompanyName() const;
  int UserType() const { return FUserType; }
  bool Forward() const { return FForward; }

  const std::vector<TAttendeeRoleEntry>& RoleEntries() const { return FRoleEntries; }
  int RoleIndex() const { return FRoleIndex; }
  // Choosing an entry of the role box; a refusal puts the previous role back and raises.
  void ChooseRole(int index);

  bool Disabled() const { return FDisabled; }
  void SetDisabled(bool value);  // raises when re-enabling a disabled user record
  bool Owner() const { return FOwner; }
  void SetOwner(bool value);
  bool OwnerEnabled() const;
  bool MessageManager() const { return FMessageManager; }
  void SetMessageManager(bool value);

  bool Spectator() const { return FSpectator; }
  bool LotsVisible() const;
  bool WexelsVisible() const { return !FForward; }
  bool WexelsEnabled() const;
  const std::vector<TAttendeeLotRow>& LotRows() const { return FLots; }
  void SetLotState(int row, int state);
  // A press on the row's state image (0 <-> 1 and 2 -> 0) or its image (2 <-> 1).
  void PressLotStateImage(int row);
  void PressLotImage(int row);
  const std::vector<TAttendeeBidderEntry>& BidderEntries() const { return FBidders; }
  int BidderIndex() const { return FBidderIndex; }
  void ChooseBidder(int index);

  bool Changed() const { return FChanged; }
  bool PermissionsChanged() const { return FPermissionsChanged; }

  // The checks of Finish and the survey preparation; raises on a refusal.
  void Finish();
  std::string GetAttendeeXML();
  std::string GetProjectXML() const;
  std::string GetEventWexelsXML();
  std::string GetWexelFormulasXML();

  // Permission overrides: the base (role) set and current override, after the checks of
  // opening; PutOverride checks and stores the editor's result.
  void CheckCanOverride(std::string& baseXml, std::string& overrideXml);
  void PutOverride(const std::string& overrideSetXml);
  // Wexels: true when the project uses formulas (refused without the right).
  bool UsesWexelFormulas() const;
  void CheckCanManageWexelFormulas() const;
  void PutEventWexels(const std::string& xml);
  // The formulas element (made when missing) with the project's id copied on it.
  TXMLNode PrepareWexelFormulas();
  void PutWexelFormulas(const std::string& xml);

  // ---- Rules without a dialog -----------------------------------------------------------------
  static bool CanGrantRole(const TAttendeeRights& rights, const TXMLNode& project, const TXMLNode& role,
                           const TXMLNode& overrideSet);
  static bool CheckRoleAllowedForUser(const TAttendeeRights& rights, const TXMLNode& attendee, const TXMLNode& role);
  static void ApplyEnabledStateToSurveys(const TAttendeeRights& rights, const TXMLNode& attendee,
                                         const TXMLNode& project, bool disabled, int userType);
  static void UpdateSurveyAccess(const TAttendeeRights& rights, const TXMLNode& attendee, const TXMLNode& project,
                                 const TXMLNodeList& surveys, bool disabling);

private:
  TXMLNode RoleOf(int index) const;
  TXMLNode SelectedRole() const { return RoleOf(FRoleIndex); }
  TXMLNode Override() const;
  TXMLNode CurrentUserAttendee() const;
  int IndexOfRoleId(const std::string& id) const;
  void FillRoleList();
  void ApplyRole(int index);
  void FillLotList();
  void FillBidderList();
  void StoreLotViewStates(bool force);
  void StoreSpectatorLink(bool force);
  bool CurrentUserIsOwner() const;

  TAttendeeRights FRights;
  TXMLNode FAttendee;
  TXMLNode FProject;
  std::vector<TAttendeeRoleEntry> FRoleEntries;
  int FRoleIndex = -1;
  std::string FCurrentRoleId;
  std::string FInitialRoleId;
  int FUserType = 0;
  bool FForward = false;
  bool FDisabled = false;
  bool FOwner = false;
  bool FMessageManager = false;
  bool FSpectator = false;
  std::vector<TAttendeeLotRow> FLots;
  std::vector<TAttendeeBidderEntry> FBidders;
  int FBidderIndex = -1;
  bool FChanged = false;
  bool FPermissionsChanged = false;
  bool FLoading = false;
};
