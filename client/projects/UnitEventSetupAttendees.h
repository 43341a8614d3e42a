#pragma once
// The project wizard's attendees page without widgets: one row per attendee of the project
// document (caption, sub-items, image, the Access sort), adding users from the picker's answer,
// removal with its refusals, the owner, message-manager and disabled changes, the role menu and
// the attendee and user editors' answers. Everything is written into the wizard's document; the
// page lends its dialogs, questions and service look-ups through IAttendeesPageHost.

#include <functional>
#include <string>
#include <vector>

#include "client/projects/UnitAttendeeProperties.h"
#include "client/projects/UnitEventSetupDocument.h"
#include "platform/ui/UiTypes.h"
#include "platform/xml/XmlDom.h"

inline constexpr int AttendeesPageHelpContext = 4128;
inline constexpr const char* SCaptionAttendeesHeader = "Project Attendees";
inline constexpr const char* SCaptionAttendeesText =
    "Select the bidders, spectators, and administrators who have access to this project.";

inline constexpr const char* SCaptionAttendeeOwner = "_CCaptionAttendeeOwner| (Owner)";
inline constexpr const char* SCaptionAttendeeDisabled = "_CCaptionAttendeeDisabled| (Disabled)";
inline constexpr const char* SErrorCannotAddAttendee =
    "_CErrorCannotAddAttendee|The permissions for %s %s prevent this user from being invited to this project.  No "
    "users have been added to this project.  Please try again.";
inline constexpr const char* SErrorCannotGrantAnyRole =
    "_CErrorCannotGrantAnyRole|The user \"%s\" cannot be granted any project-level role.";
inline constexpr const char* SWarningAddDisabledCompany =
    "_CWarningAddDisabledCompany|The company for the following user, \"%s\", is set to disabled.  Press YES if you "
    "still wish to add this user, or press NO if you no longer wish to add this user.";
inline constexpr const char* SWarningAddInactiveBidder =
    "_CWarningAddInactiveBidder|You are attempting to add an inactive user, \"%s\".  Press YES if you still wish to "
    "add this user, or press NO if you no longer wish to add this user.";
inline constexpr const char* SPromptDeleteAttendee =
    "_CPromptDeleteAttendee|Are you sure you want to remove the selected attendee(s) from the project?";
inline constexpr const char* SErrorCannotDeleteSpectatorAttendee =
    "_CErrorCannotDeleteSpectatorAttendee|\"%s\" cannot be deleted, because the following bidder spectators are set "
    "up to watch this bidder:\r\n\r\n%s\r\nPlease change the bidder spectators and try again.";
inline constexpr const char* SErrorCannotDeleteAttendeeWithBids =
    "_CErrorCannotDeleteAttendeeWithBids|The user \"%s\" cannot be deleted because he / she has bids.  You must first "
    "use Bid Management to remove the bids before removing the user.";
inline constexpr const char* SErrorCannotDeleteAttendeeWithAward =
    "_CErrorCannotDeleteAttendeeWithAward|You cannot remove \"%s\" because the user was awarded business. You must "
    "delete the award in Award Management before you can remove the user from the project.";
inline constexpr const char* SErrorSurveyOwner =
    "_CErrorSurveyOwner|The user \"%s\" cannot be removed from this event, because this user is the owner of at "
    "least one survey in this event.  To remove this user from this event, you must first set another attendee as "
    "the survey owner, if you have proper permission to do so.";
inline constexpr const char* SPromptDeleteAttendeeWithSurveyResponse =
    "_CPromptDeleteAttendeeWithSurveyResponse|The user \"%s\" has a saved survey response.  Removing this user will "
    "delete their survey response.\r\nDo you wish to continue?";
inline constexpr const char* SErrorCannotChangeAttendeeRole =
    "_CErrorCannotChangeRole|You do not have permission to change the role of \"%s\".";
inline constexpr const char* SErrorCannotBeGivenThisRole =
    "_CErrorCannotBeGivenThisRole|The attendee \"%s\" cannot be granted this role.";
inline constexpr const char* SEventPackageRequest =
    "<qn:eventpackage xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"%s\" />";

// Columns of the list; sub-items 3 to 5 are sort keys that are not shown.
inline constexpr int AttendeeColumnName = 0;
inline constexpr int AttendeeColumnCompany = 1;
inline constexpr int AttendeeColumnEmail = 2;
inline constexpr int AttendeeColumnAccess = 3;
inline constexpr int AttendeeSubItemCount = 6;

// Row images.
inline constexpr int AttendeeImageEnabled = 0;
inline constexpr int AttendeeImageOwner = 1;
inline constexpr int AttendeeImageMessageManager = 2;
inline constexpr int AttendeeImageOwnerAndManager = 3;
inline constexpr int AttendeeImageDisabled = 4;

struct TAttendeeRow {
  TXMLNode Attendee;
  std::string Caption;
  std::vector<std::string> SubItems;  // company, e-mail, access; isenabled, user type, sort order
  int ImageIndex = 0;
  bool Selected = false;
};

struct TAttendeeRoleMenuItem {
  std::string Caption;
  std::string RoleId;  // empty for the separator
};

// Which of the page's actions are enabled or checked.
struct TAttendeeActionStates {
  bool Remove = false;
  bool SingleSelection = false;  // attendee, user and company properties
  bool Owner = false;
  bool OwnerChecked = false;
  bool MessageManager = false;
  bool MessageManagerChecked = false;
  bool Disabled = false;
  bool DisabledChecked = false;
  bool Roles = false;
  bool Email = false;
  bool Export = false;
};

// What the attendee dialog answered on OK.
struct TAttendeeDialogAnswer {
  std::string AttendeeXml;
  std::string EventWexelsXml;
  std::string WexelFormulasXml;
};

// The current user's rights as the page reads them.
struct TAttendeesPageRights {
  TAttendeeRights Attendee;
  // The project role a new attendee gets (FindMatchingRole over the project module, from the
  // default role, granting checked); -1 when none fits.
  std::function<int(const TXMLNode& user, const TXMLNode& granter, int userType)> FindProjectRole;
};
// The signed-in user's rights from the permission service and the administrator view.
TAttendeesPageRights CurrentAttendeesPageRights();

class IAttendeesPageHost {
public:
  virtual ~IAttendeesPageHost() = default;
  virtual TModalResult Ask(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
  // The companies-and-users picker in users mode; the chosen qn:user elements, empty on Cancel.
  virtual bool PickUsers(std::string& text) = 0;
  // The service's answer to the event-package request.
  virtual TXMLNode RequestEventPackage(const std::string& requestXml) = 0;
  // The project's award has a detail of the attendee that is not deleted.
  virtual bool AttendeeHasAward(const std::string& internalEventId, int eventAttendeeId) = 0;
  // The attendee's qn:user child, fetched and appended when missing.
  virtual TXMLNode GetUserNode(const TXMLNode& attendee) = 0;
  // The attendee dialog; true on OK with its answer.
  virtual bool EditAttendee(const std::string& attendeeXml, const std::string& projectXml,
                            TAttendeeDialogAnswer& answer) = 0;
  // The user editor on the attendee's user; the saved user record, nothing when not saved.
  virtual TXMLNode EditUser(const TXMLNode& attendee) = 0;
  // The settings page's instant-messenger box.
  virtual bool InstantMessengerChecked() const = 0;
  virtual void SetChanged() = 0;
};

class TEventSetupAttendees {
public:
  using TRightsSource = std::function<TAttendeesPageRights()>;
  TEventSetupAttendees(TEventSetupDocument& document, IAttendeesPageHost& host,
                       TRightsSource rights = CurrentAttendeesPageRights);

  // Reads the rights again (the page was entered).
  void RefreshRights();
  const TAttendeesPageRights& Rights() const { return FRights; }

  const std::vector<TAttendeeRow>& Rows() const { return FRows; }
  void SetSelected(int row, bool selected);
  void SelectOnly(int row);
  std::vector<TXMLNode> SelectedAttendees() const;
  int SelectedCount() const;
  // The first selected row, -1 without one.
  int FirstSelected() const;

  // Rebuilds the rows from the attendees without deleted; the row of selectNode is selected.
  void RefreshAttendeeList(const TXMLNode& selectNode = {});
  void FillAttendeeItem(int row);

  int SortColumn() const { return FSortColumn; }
  bool SortAscending() const { return FSortAscending; }
  // A click on a column header: the same column reverses, another sorts ascending.
  void ColumnClick(int column);
  void Sort();
  // < 0 when a goes before b under the column ascending.
  static int CompareRows(const TAttendeeRow& a, const TAttendeeRow& b, int column);

  // Raises when the user is a bidder who lacks the right to be invited (1101).
  void CheckAttendeeInvitable(const TXMLNode& user) const;
  // The attendee made or refreshed from the user record; nothing when the user said No.
  TXMLNode AddUserAsAttendee(const TXMLNode& user);
  // "Find in Companies and Users...": the picker, then every chosen user.
  void AddAttendees();
  // Adds the qn:user elements of a picker answer (every one checked first); refreshes the list.
  void AddUsersFromAnswer(const std::string& answerText);
  // "Remove" on the selected rows.
  void RemoveSelectedAttendees();

  TAttendeeActionStates ActionStates() const;
  void MakeOwner();
  void MakeMessageManager();
  void ToggleDisabled();

  std::vector<TAttendeeRoleMenuItem> BuildAttendeeRoleMenu() const;
  void AttendeeRoleClick(const std::string& roleId);

  void EditAttendeeProperties();
  void EditUserProperties();

  // The current user's own attendee (none in the administrator view).
  TXMLNode CurrentUserAttendee() const;
  TXMLNode RoleOf(const TXMLNode& attendee) const;
  int RoleUserType(const TXMLNode& attendee) const;

private:
  TXMLNode Event() const { return FDocument.EventXML(); }
  TXMLNode Attendees();
  TXMLNode CreateAttendeeFromUser(const TXMLNode& user, const TXMLNode& attendees, const TXMLNode& own,
                                  const std::string& displayText);
  TXMLNode RestoreDeletedAttendee(const TXMLNode& attendees, const std::string& userLiteral);
  bool CanRemove(const TXMLNode& attendee, const TXMLNode& package);
  void SetFlagOnRows(const char* attribute, int imageA, int imageB);
  std::string Text(const char* literal) const;

  TEventSetupDocument& FDocument;
  IAttendeesPageHost& FHost;
  TRightsSource FRightsSource;
  TAttendeesPageRights FRights;
  std::vector<TAttendeeRow> FRows;
  int FSortColumn = 0;
  bool FSortAscending = true;
};
