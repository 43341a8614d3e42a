#pragma once
// The survey properties and attendees wizard without widgets: the survey wrapper's properties
// (template, name, description, significant digits, the due dates of respondents and
// evaluators) and the survey attendee record of each project attendee with its survey role,
// owner flag, enabled flag and permission override. Only read requests are sent (the project's
// attendees, templates); the caller stores the result. Refusals raise EQuestionnaireError with
// the translated text; the attendee document keeps what was changed before the refused one.

#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

class TQuarnelServer;

inline constexpr const char* SCaptionPropertiesWizard = "_CFormCaption|Survey Properties --  Step %d of %d";
inline constexpr const char* SCaptionPropertiesOnly = "_CFormCaptionProperties|Survey Properties";
inline constexpr const char* SCaptionAttendeesOnly = "_CFormCaptionAttendees|Survey Attendees";
inline constexpr const char* SCaptionPropertiesFinish = "_CCaptionFinish|Finish";
inline constexpr const char* SCaptionPropertiesNext = "_CCaptionNext|Next >";
inline constexpr const char* SErrorCurrentUserNoRole =
    "_CErrorCurrentUserCannotBeGrantedAnyRole|You cannot create a new survey because you do not have permission to "
    "be granted any role.  Please contact your system administrator.";
inline constexpr const char* SFieldSurveyName = "_CSurveyNameField|'Survey Name' ";
inline constexpr const char* SFieldSurveyTemplate = "_CSurveyNameField|'Survey Template' ";
inline constexpr const char* SErrorRequiredFields =
    "_CErrorNoTemplateOrSurveyName|The following fields are required: (%s).";
inline constexpr const char* SErrorEvaluatorDueDate =
    "_CErrorDueDate|The due date for evaluators is set before the due date for respondents. Please set the due date "
    "for evaluators to a later time.";
inline constexpr const char* SPromptInvalidNameChars =
    "_CPromptInvalidChars|The following characters are not permitted in the document name";
inline constexpr const char* SErrorOnlyOneOwner = "_CErrorOnlyOneCreator|There must be one and only one survey owner.";
inline constexpr const char* SErrorOwnerDisabled =
    "_CErrorCreatorDisabled|The owner cannot be disabled.  Please re-enable the owner and try again.";
inline constexpr const char* SErrorEvaluateAndRespond =
    "_CErrorCannotEvaluateAndRespond|One or more attendees are set to both evaluate and respond.  Attendees may only "
    "have one of these options.  Please adjust the permissions and try again.";
inline constexpr const char* SErrorCannotGrantSurveyRole =
    "_CErrorCannotGrantPermissionSet|You do not have permission to grant this role.";
inline constexpr const char* SErrorAttendeeNoRole =
    "_CErrorAttendeeCannotBeGrantedAnyRole|\"%s\" cannot be granted this role or any other role for this survey.  "
    "Either this user's system permissions prevent this user from being granted any role, or your permissions "
    "prevent you from granting this user a role.  Please verify the permissions and try again.";
inline constexpr const char* SErrorCannotChangeAttendee =
    "_CErrorUserCannotChangeAttendeePermissions|You do not have permission to change the permissions for \"%s\"";
inline constexpr const char* SErrorCannotBeGrantedSurveyRole =
    "_CErrorCannotBeGrantedRole|The user does not have the necessary system permissions to be granted this role.";
inline constexpr const char* SPromptChangeToEvaluator =
    "_CPromptChangeToEvaluator|%s has already responded as a respondent.  By changing the permission to allow for an "
    "evaluation, any information this user has entered will be cleared.  Are you sure you want to change this "
    "user's access?";
inline constexpr const char* SPromptChangeToRespondent =
    "_CPromptChangeToRespondent|%s has already responded as an evaluator.  By changing the permission to allow for a "
    "response, any information this user has entered will be cleared.  Are you sure you want to change this user's "
    "access?";
inline constexpr const char* SCaptionDisable = "_CEnableDisableCaptionArray|&Disable";
inline constexpr const char* SCaptionEnable = "_CEnableDisableCaptionArray|&Enable";
inline constexpr const char* SHintDisable =
    "_CHintArray|Prevent selected users from viewing, modifying, evaluating, and responding to this survey";
inline constexpr const char* SHintEnable =
    "_CHintArray|Allow selected users to view, modify, evaluate, and respond to this survey";
inline constexpr const char* SErrorCannotToggleBlind =
    "_CErrorCannotSetRespondentNamePermission|You do not have permission to toggle the blind evaluation permission.";
inline constexpr const char* SWarningHideRespondentNames =
    "_CWarningHideRespondentNames|WARNING: By enabling this feature, it does not prevent the respondents from "
    "entering their names within their answers.  It is up to the survey administrators to notify the respondents to "
    "exclude their name, and it is up to them to verify the responses prior to the evaluation process.  Are you sure "
    "you want to enable this feature?";
inline constexpr const char* SErrorCannotSetBlindFor =
    "_CErrorCannotSetUsersHideRespondentNames|You do not have permission to set this access for \"%s\".";
inline constexpr const char* SErrorCannotHaveBlindAccess =
    "_CErrorCannotBeGrantedShowRespondentNames|The attendee \"%s\" does not have permission to have this access.";
inline constexpr const char* SErrorCannotOverrideAny =
    "_CErrorCannotOverrideAnyPermissions|You do not have access to override user permissions";
inline constexpr const char* SErrorCannotOverrideUser =
    "_CErrorCannotOverrideUsersPermissions|You do not have access to change these permissions";
inline constexpr const char* SErrorCannotBeGrantedOverrides =
    "_CErrorCannotBeGrantedChildOverrides|This user's system-level permissions prevent the user from being granted "
    "one or more of these overrides.  Please try again.";
inline constexpr const char* SFormatDisabled = "_CFormatDisabled|%s (Disabled)";
inline constexpr const char* SCaptionNoPossibleRole = "_CCaptionNoPossibleRole|* Denied *";
inline constexpr const char* SCaptionNoRespondents = "_CCaptionNoRespondents|(no respondents)";

// The dialog's modes: both pages as a wizard, properties, attendees, read-only properties.
enum TQuestionnairePropertiesMode { qpmWizard = 0, qpmProperties = 1, qpmAttendees = 2, qpmReadOnlyProperties = 3 };

// What the properties page shows; dates in local time.
struct TQuestionnairePropertiesValues {
  std::string TemplateId;
  std::string TemplateName;
  std::string Name;
  std::string Description;  // lines separated by CR LF
  int SignificantDigits = 0;
  TDateTime DueDateTime = 0;
  bool ForceEvaluatorDueDate = false;
  TDateTime EvaluatorDueDateTime = 0;
};

// One row of the attendee list.
struct TSurveyAttendeeItem {
  TXMLNode Attendee;  // the project attendee
  TXMLNode Record;    // its survey attendee
  std::string Caption;
  std::string Company;
  std::string ProjectAccess;
  std::string SurveyAccess;
  bool Enabled = false;
  int UserType = -1;
  int ProjectSortOrder = 0;
  int SurveySortOrder = 0;
  int Image = -1;       // 0 owner, 5 disabled, 1 administrator, 2 evaluator, 3 respondent
  int StateImage = 0;   // 1 blind evaluation
};

// A role of the Access submenu.
struct TSurveyRoleChoice {
  int RoleId = 0;
  std::string Name;
  int UserType = 0;
};

// The attendees page's commands for the selection.
struct TSurveyAttendeeStates {
  bool Owner = false;
  bool Access = false;
  bool AccessUserType0 = false;
  bool AccessUserType1 = false;
  bool EnableDisable = false;
  bool DisableCaption = false;  // "&Disable" (some selected are enabled), else "&Enable"
  bool Permissions = false;
  bool Blind = false;
  bool BlindChecked = false;
};

class TQuestionnairePropertiesModel {
public:
  explicit TQuestionnairePropertiesModel(TQuarnelServer& server);

  // Loads the survey (a new one when surveyXml is null), the project, the project's attendees
  // and the survey attendees (built with the acting attendee as owner when null).
  void Load(int mode, const std::string* surveyXml, const std::string& projectXml, const std::string* attendeesXml);

  int Mode() const { return FMode; }
  int PageCount() const { return FMode == qpmWizard ? 2 : 1; }
  // 0 properties, 1 attendees.
  int Page = 0;
  std::string Caption() const;
  std::string NextCaption() const;
  bool BackEnabled() const { return Page > 0 && FMode != qpmAttendees; }
  // Validates the current page; then goes on, or returns true when the dialog closes with OK.
  bool Next();
  void Back();
  bool PropertiesReadOnly() const { return FMode == qpmReadOnlyProperties; }

  // ---- Properties page ----
  TQuestionnairePropertiesValues Values;
  // A new respondent due date-time; the evaluator's moves to a day after when not later.
  void SetDueDateTime(TDateTime local);
  void SetForceEvaluatorDueDate(bool force);
  // The library's chosen document (its current revision's application id is the template).
  void ChooseTemplate(const std::string& documentXml);
  void ValidateProperties() const;

  // ---- Attendees page ----
  std::vector<TSurveyAttendeeItem> Items;
  int SortColumn = 3;
  bool Descending = false;
  void RefreshItems();
  void Sort();
  void ColumnClick(int column);
  std::vector<TSurveyRoleChoice> Roles() const;
  TSurveyAttendeeStates States(const std::vector<int>& selected) const;
  void AssignRole(int roleId, const std::vector<int>& selected);
  void SetOwner(const std::vector<int>& selected);
  void ToggleEnabled(const std::vector<int>& selected);
  void ToggleBlindEvaluation(const std::vector<int>& selected);
  // The checks before the permission editor opens; the role's set and the existing override.
  void PreparePermissions(int item, std::string& roleSetXml, std::string& overrideSetXml);
  // The editor's result as the attendee's override.
  void ApplyPermissionOverride(int item, const std::string& overrideSetXml);
  // The Spectator submenu: "first last, company" of each respondent, or the no-respondents text.
  std::vector<std::string> SpectatorEntries() const;
  void ValidateAttendees() const;

  // ---- Results ----
  std::string GetQuestionnaireXML();
  std::string GetAttendeesXML() const;

  const TXMLNode& Wrapper() const { return FWrapper; }
  const TXMLNode& Attendees() const { return FAttendees; }
  const TXMLNode& ActingAttendee() const { return FActing; }

private:
  TXMLNode RecordOf(const TXMLNode& attendee);
  TXMLNode FindRecord(const TXMLNode& attendee) const;
  TXMLNode UserOf(const TXMLNode& attendee) const;
  TXMLNode ActingRecord() const;
  TXMLNode GranterSet() const;
  std::string DisplayName(const TXMLNode& attendee) const;
  void FillItem(TSurveyAttendeeItem& item);
  int CompareItems(const TSurveyAttendeeItem& a, const TSurveyAttendeeItem& b) const;

  TQuarnelServer& FServer;
  int FMode = qpmWizard;
  TXMLNode FWrapper;
  TXMLNode FEvent;
  TXMLNode FProjectAttendees;
  TXMLNode FAttendees;
  TXMLNode FActing;
};
