#pragma once
// What the "Trigger Properties" wizard decides without its widgets, on one qn:trigger of the
// project's workflow: the trigger type from the catalogue, what it applies to and in which object
// status, what it does (change the attendees' activity status, or send an automatic e-mail),
// who receives it (attendee groups, attendees, status exclusions), and the scheduled times; the
// pages, their checks and the element handed back. It sends nothing itself.
//
// The wizard keeps the activity it was given (the fixed one) apart from the current activity: a
// scheduled type's Applies To choice makes another activity of the workflow current.

#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* TriggerWizardNamespace = "TFormWorkflowTriggerProperties";
inline constexpr int TriggerWizardHelpContext = 7150;

inline constexpr const char* SCaptionNext = "_CCaptionNext|Next >";
inline constexpr const char* SCaptionFinish = "_CCaptionFinish|Finish";
inline constexpr const char* SStatusGeneral = "_CStatusGeneral|&Status:";
inline constexpr const char* SStatusEventDocument = "_CStatusEventDocument|Document &Status:";
inline constexpr const char* SStatusAttachment = "_CStatusAttachment|Attachment &Status:";
inline constexpr const char* SStatusQuestionnaire = "_CStatusQuestionnaire|Response &Status:";
inline constexpr const char* SAnyObject = "_CAnyObject|(any)";
inline constexpr const char* SCaptionExecutePerformer = "_CCaptionExecutePerformer|The attendee who triggered the action";
inline constexpr const char* SCaptionProjectOwner = "_CCaptionProjectOwner|Project Owner";
inline constexpr const char* SCaptionAllDisabledAttendees = "_CCaptionAllDisabledAttendees|All Disabled Attendees";
inline constexpr const char* SCaptionExcludeDefaultStatus = "_CCaptionExcludeDefaultStatus|(no status)";
inline constexpr const char* SFormatAttendeeDisabled = "_CFormatAttendeeDisabled|%s (Disabled)";
inline constexpr const char* SPromptNoActivities =
    "_CPromptNoActivities|This trigger must be applied to an activity before proceeding.";
inline constexpr const char* SPromptValidateAttendees =
    "_CPromptValidateAttendees|There are no attendees invited to this trigger, so nobody will receive the action "
    "associated with it.  Are you sure you want to continue?";
inline constexpr const char* SPromptDeleteTriggerTime =
    "_CPromptDeleteTriggerTime|Are you sure you want to delete the selected trigger time(s)?";
inline constexpr const char* SPromptCanClose =
    "_CPromptCanClose|By not clicking Finish, you will cancel any changes you have made.  Are you sure you want to "
    "cancel your changes?";
inline constexpr const char* SExecutionModes[] = {"_CExecutionModes|Disabled", "_CExecutionModes|Require Approval",
                                                  "_CExecutionModes|Execute Immediately"};
inline constexpr const char* SExecutionStatuses[] = {
    "_CExecutionStatuses|Disabled", "_CExecutionStatuses|Enabled", "_CExecutionStatuses|Pending Approval",
    "_CExecutionStatuses|Executing", "_CExecutionStatuses|Executed"};

// Pages.
enum TTriggerWizardPage { twpProperties = 0, twpExecution = 1, twpAttendees = 2, twpTime = 3 };
// Check pictures of the three check lists.
enum TTriggerCheck { tckUnchecked = 0, tckChecked = 1, tckUncheckedGrey = 2, tckCheckedGrey = 3 };

struct TTriggerCheckItem {
  std::string Caption;
  std::string Value;  // a group's value, a status's workflowactivitystatusid
  int Check = tckUnchecked;
};

struct TTriggerAttendeeRow {
  TXMLNode Attendee;
  std::string EventAttendeeId;
  std::string Name;     // "last, first"
  std::string Company;
  std::string Access;   // the role's name, "(Disabled)" added for a disabled attendee
  bool Enabled = true;
  int Check = tckUnchecked;
  double RoleSortOrder = 0;  // of the role; 0 without one
  std::string StatusName;    // the current activity's status of a checked row
  unsigned Color = 0;        // 0xRRGGBB of that status
};

struct TTriggerTimeRow {
  TXMLNode Time;
  double Days = 0;
  std::string TimeText, ModeText, StatusText, ExecutionTime;
  bool Editable = true;
};

// The texts a wizard shows go through this (the form's translation); the wizard's own namespace
// when unset.
using TTriggerTextTranslator = std::function<std::string(const char* literal)>;

class TWorkflowTriggerWizard {
public:
  // The roles: the subdomain's qn:permissionroles (may be empty). nowUtc: the clock the time rows
  // are judged by. Raises for trigger text that is not a qn:trigger.
  void Load(const TXMLNode& project, const TXMLNode& workflow, const TXMLNode& activity, const TXMLNode& triggerTypes,
            const std::string& triggerXml, bool isNew, const TXMLNode& roles, const std::string& signedInUserId);
  void SetTranslator(TTriggerTextTranslator translator) { FTr = std::move(translator); }
  void SetClock(std::function<TDateTime()> nowUtc) { FClock = std::move(nowUtc); }

  TXMLNode Trigger() const { return FTrigger; }
  TXMLNode Project() const { return FProject; }
  const std::string& TriggerId() const { return FTriggerId; }
  bool Modified() const { return FModified; }
  void SetModified() { FModified = true; }
  TXMLNode FixedActivity() const { return FFixedActivity; }
  TXMLNode CurrentActivity() const { return FCurrentActivity; }

  // ---- Trigger Properties
  const std::vector<std::string>& TypeNames() const { return FTypeNames; }
  int TypeIndex() const { return FTypeIndex; }
  void SelectType(int index);
  TXMLNode SelectedType() const;
  bool IsScheduled() const;
  const std::vector<std::string>& ObjectNames() const { return FObjectNames; }
  int ObjectIndex() const { return FObjectIndex; }
  bool ObjectBoxEnabled() const;
  const std::string& ObjectStatusLabel() const { return FObjectStatusLabel; }
  void SelectObject(int index);
  // The selected Applies To entry's identifier and reference time (ISO UTC, may be empty).
  std::string SelectedObjectId() const;
  std::string ReferenceTime() const;
  const std::vector<std::string>& ObjectStatusNames() const { return FObjectStatusNames; }
  int ObjectStatusIndex() const { return FObjectStatusIndex; }
  bool ObjectStatusEnabled() const { return !FObjectStatusNames.empty(); }
  void SelectObjectStatus(int index);
  const std::string& Description() const { return FDescription; }
  void SetDescription(const std::string& text);
  // "When the Trigger Occurs:": shown for types that are not scheduled; executionmodeid 0 to 2.
  bool ExecutionModeShown() const { return !IsScheduled(); }
  int ExecutionMode() const { return FExecutionMode; }
  void SetExecutionMode(int mode);

  // ---- Trigger Execution
  bool ExecutionChoicesEnabled() const { return static_cast<bool>(FCurrentActivity); }
  bool SendEmail() const { return FSendEmail; }
  // On entering the page: without a current activity the e-mail choice is forced.
  void EnterExecutionPage();
  void SetSendEmail(bool sendEmail);
  const std::vector<std::string>& NewStatusNames() const { return FNewStatusNames; }
  int NewStatusIndex() const { return FNewStatusIndex; }
  void SelectNewStatus(int index);
  std::string EmailSubject() const;
  bool AutoBcc() const { return FAutoBcc; }
  bool ReadReceipt() const { return FReadReceipt; }
  void SetAutoBcc(bool value);
  void SetReadReceipt(bool value);
  const std::vector<std::string>& SenderNames() const { return FSenderNames; }
  int SenderIndex() const { return FSenderIndex; }
  bool SendFromUser() const { return FSendFromUser; }
  void SetSendFromUser(bool fromUser);
  void SelectSender(int index);
  bool SenderBoxEnabled() const { return FSendEmail && FSendFromUser; }
  // The e-mail document for the composer: a stored one not received yet is first fetched with
  // request (its answer's root takes the element's place); nothing for a trigger without one.
  TXMLNode EmailDocumentForEditing(const std::function<TXMLNode(const std::string& requestXml)>& request);
  // The composer's result: subject shown, modified "true"; a new element is appended with its
  // emaildocumentid copied into the trigger and received "true".
  void SetEditedEmailDocument(const TXMLNode& document, bool isNew);

  // ---- Trigger Attendees
  const std::vector<TTriggerCheckItem>& Groups() const { return FGroups; }
  void ToggleGroup(int index);
  const std::string& GroupString() const { return FGroupString; }
  // On entering the page: the attendees and the status exclusions rebuilt from the trigger.
  void EnterAttendeePage();
  const std::vector<TTriggerAttendeeRow>& Attendees() const { return FAttendees; }
  // A header click: sorts by the column (0 Name, 1 Company, 2 Access), again reverses.
  void SortAttendees(int column);
  int AttendeeSortColumn() const { return FSortColumn; }
  bool AttendeeSortDescending() const { return FSortDescending; }
  void ToggleAttendee(int row);
  bool StatusPanelShown() const { return static_cast<bool>(FCurrentActivity); }
  const std::vector<TTriggerCheckItem>& Statuses() const { return FStatuses; }
  bool OnlySelectedStatuses() const { return FOnlySelectedStatuses; }
  void SetOnlySelectedStatuses(bool only);
  void ToggleStatus(int index);

  // ---- Trigger Time
  // Ordered by the offset, earliest first.
  std::vector<TTriggerTimeRow> Times() const;
  bool CanEditTimes(const std::vector<int>& rows) const;
  bool CanDeleteTimes(const std::vector<int>& rows) const;
  // The trigger-time dialog's element replaces replaced, or is appended to qn:triggertimes.
  void SetTime(const std::string& timeXml, const TXMLNode& replaced);
  void DeleteTimes(const std::vector<int>& rows);

  // ---- Pages
  bool HasNextPage(int page) const;
  bool CanGoNext(int page) const;
  // Before leaving the page: an error to show (literal) that keeps it, or nothing.
  const char* PageError(int page) const;
  // A question to ask (literal); Cancel keeps the page.
  const char* PageQuestion(int page) const;

  // The choices written into the trigger; its XML.
  std::string GetTriggerXml();

private:
  std::string Tr(const char* literal) const;
  void LoadGroups();
  void LoadTypes();
  void LoadAppliesTo();
  void LoadObjectStatuses();
  void LoadNewStatuses();
  void LoadSenders();
  void LoadExecutionMode();
  void LoadAttendees();
  void LoadExcludeStatuses();
  void SelectTriggerActivity();
  void StoreGroups();
  void SortRows();
  bool IsAttendeeInSelectedGroup(const TXMLNode& attendee) const;
  TXMLNode FindRole(const TXMLNode& attendee) const;
  TXMLNode TriggerAttendee(const std::string& eventAttendeeId) const;

  TXMLNode FProject, FWorkflow, FFixedActivity, FCurrentActivity, FTypes, FRoles;
  TXMLNode FTrigger;
  std::string FTriggerId;
  std::string FUserId;
  bool FModified = false;
  std::vector<TXMLNode> FTypeList;
  std::vector<std::string> FTypeNames, FTypeIds;
  int FTypeIndex = -1;
  std::vector<std::string> FObjectNames, FObjectEntries;
  int FObjectIndex = -1;
  std::string FObjectStatusLabel;
  std::vector<std::string> FObjectStatusNames;
  int FObjectStatusIndex = -1;
  std::string FDescription;
  int FExecutionMode = 2;
  bool FSendEmail = true;
  std::vector<std::string> FNewStatusNames, FNewStatusIds;
  int FNewStatusIndex = -1;
  bool FAutoBcc = false, FReadReceipt = false;
  std::vector<std::string> FSenderNames, FSenderIds;
  int FSenderIndex = -1;
  bool FSendFromUser = false;
  std::vector<TTriggerCheckItem> FGroups;
  std::string FGroupString;
  std::vector<TTriggerAttendeeRow> FAttendees;
  int FSortColumn = 0;
  bool FSortDescending = false;
  std::vector<TTriggerCheckItem> FStatuses;
  bool FOnlySelectedStatuses = false;
  TTriggerTextTranslator FTr;
  std::function<TDateTime()> FClock;
};
