#pragma once
// What the company trigger windows decide, without their widgets: the trigger list of the
// Triggers page, the e-mail trigger being edited (recipients, criteria, execution times), the
// change-field element and the schedule of one execution time. Texts are translated in the
// namespace of the window that shows them.

#include <string>
#include <vector>

#include "client/suppliers/UnitQVCompany.h"
#include "client/suppliers/UnitQVCompanyTriggers.h"
#include "platform/xml/XmlDom.h"

// The windows' translation namespaces.
inline constexpr const char* NsTriggersPage = "TFrameQVCompanyPropertiesTriggers";
inline constexpr const char* NsEmailTrigger = "TFormQVCompanyEmailTriggerProperties";
inline constexpr const char* NsChangeFields = "TFormCompanyTriggerChangeFields";
inline constexpr const char* NsScheduleTime = "TFormCompanyTriggerScheduleTriggerTime";

// ---- The Triggers page ----------------------------------------------------------------------------

inline constexpr const char* SCaptionReviewStatus = "_CCaptionReviewStatus|Review status";
inline constexpr const char* SCaptionCompletionStatus = "_CCaptionCompletionStatus|Completion status";
inline constexpr const char* SCaptionEmailTrigger = "_CCaptionEmailTrigger|Date";
inline constexpr const char* SCaptionChangeFieldTrigger = "_CCaptionChangeFieldTrigger|Change value of field \"%s\"";
inline constexpr const char* SFormatTreeNodeCaption = "_CFormatTreeNodeCaption|%s (Profile-Level)";
inline constexpr const char* SErrorCannotEditProfileLevelTrigger =
    "_CErrorCannotEditProfileLevelTrigger|This trigger is specified at the profile level and therefore cannot be "
    "modified at the company level.";
inline constexpr const char* SErrorNoTriggerSelectedToDelete =
    "_CErrorNoTriggerSelectedToDelete|Please select a trigger to delete.";
inline constexpr const char* SErrorCannotDeleteProfileLevelTrigger =
    "_CErrorCannotDeleteProfileLevelTrigger|This trigger is specified at the profile level and therefore cannot be "
    "deleted at the company level.";
inline constexpr const char* SPromptDeleteTrigger =
    "_CPromptDeleteTrigger|Are you sure you would like to delete the currently selected trigger?";
inline constexpr const char* SErrorCannotSetProfileLevelTriggerState =
    "_CErrorCannotSetProfileLevelTriggerState|This trigger is specified at the profile level and therefore cannot be "
    "modified at the company level.";

// The triggers that are not deleted, by type and then by id (case-insensitive text).
std::vector<TQVCompanyTrigger*> ShownTriggers(TQVCompanyTriggerList& list);
// The node caption of a trigger (definitions may be null).
std::string TriggerCaption(TQVCompanyTrigger& trigger, TQVSchemaFieldDefinitions* definitions);
// A profile-level trigger raises the literal (translated on the page).
void CheckCompanyLevel(TQVCompanyTrigger& trigger, const char* literal);
// The wizard's candidate recipients from the trigger's own actors (qn:companyactors with one
// qn:companyactor per actor not deleted: userid, names and email from the actor or its user).
std::string CandidateActorsXml(const std::string& triggerXml);

// ---- The e-mail trigger ("Company Trigger: Send E-mail") --------------------------------------------

inline constexpr const char* SCaptionProfileCompletionSaved = "_CProfileCompletionStatus|Saved";
inline constexpr const char* SCaptionProfileCompletionSubmitted = "_CProfileCompletionStatus|Submitted";
inline constexpr const char* SCaptionProfileReviewVerified = "_CProfileReviewStatus|Verified";
inline constexpr const char* SCaptionProfileReviewUnverified = "_CProfileReviewStatus|Unverified";
inline constexpr const char* SCaptionProfileReviewRejected = "_CProfileReviewStatus|Rejected";
inline constexpr const char* SFieldProfileSubmissionDate = "_CFieldProfileSubmissionDate|Profile Submission Date";
inline constexpr const char* SPromptRemoveRecipient =
    "_CPromptRemoveRecipient|Are you sure you would like to remove the selected recipient?";
inline constexpr const char* SErrorCannotRemoveCompanyUser =
    "_CErrorCannotRemoveCompanyUser|Company users cannot be removed, only unchecked.";
inline constexpr const char* SNoCompletionStatus = "_CNoCompletionStatus|Please specify a completion status.";
inline constexpr const char* SNoReviewStatus = "_CNoReviewStatus|Please specify a review status.";
inline constexpr const char* SNoTriggerTimes = "_CNoTriggerTimes|Please specify at least one execution time.";
inline constexpr const char* SErrorNoDateFields =
    "_CErrorNoDateFields|Triggers must be scheduled to execute based on a company's date/time field, but there are "
    "no date fields.  Therefore, triggers cannot be set up for this company.";
inline constexpr const char* SErrorNoRowSelectedToRemove =
    "_CErrorNoRowSelectedToRemove|No execution time is selected.  Please select an execution time and try again.";
inline constexpr const char* SPromptRemoveSelectedRow =
    "_CPromptRemoveSelectedRow|Are you sure you would like to remove the selected execution time?";
inline constexpr const char* SErrorNoTimeFieldSpecified =
    "_CErrorNoTimeFieldSpecified|Please specify a time field to use for each execution time.";
inline constexpr const char* SErrorUnknownCompanyTriggerTimeType =
    "_CErrorUnknownCompanyTriggerTimeType|Unknown company trigger time type.";
inline constexpr const char* SErrorTimeSpanOutOfRange =
    "_CErrorTimeSpanOutOfRange|The time span must be a whole number from 0 to %s.";
inline constexpr const char* SErrorNoEmailDocument =
    "_CErrorNoEmailDocument|No e-mail document has been specified.  Please click the [...] button next to the "
    "E-mail Document edit box above to edit the e-mail document.";
inline constexpr const char* SArrayBefore = "_CArrayBeforeAfter|before";
inline constexpr const char* SArrayAfter = "_CArrayBeforeAfter|after";

// The e-mail template type of company trigger e-mails.
inline constexpr int CompanyTriggerEmailTemplateType = 18;
// The longest span the times grid takes.
inline constexpr int MaxGridTimeSpan = 365;

class TCompanyEmailTriggerEditor {
public:
  enum TCriterion { ecDate, ecCompletion, ecReview };

  struct TRecipientRow {
    TQVCompanyTriggerActor* Actor = nullptr;
    bool CompanyUser = false;
    bool Checked = false;
    std::string Name;   // "first last (company)"
    std::string Email;
  };

  struct TTimeRow {
    TQVCompanyTriggerTime* Time = nullptr;
    int FieldEntry = -1;  // index into DateFieldEntries, -1 none
    int Span = 0;         // whole units
    int Unit = ttDays;    // ttDays or ttMonths
    bool After = false;
    bool Enabled = true;
  };

  struct TDateFieldEntry {
    std::string Name;
    std::string FieldID;  // empty for the submission date
    bool SubmissionDate = false;
  };

  // A copy of the trigger (a new one when null) for the company; a stored trigger not yet
  // received is requested first (when a session exists). Raises the no-date-fields message when
  // neither the definitions nor the trigger offer a date.
  void Open(const TQVCompanyTrigger* trigger, TQVCompany& company, TQVSchemaFieldDefinitions* definitions);

  TQVCompanyEmailTrigger& Trigger() { return *FTrigger; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value) { FEnabled = value; }

  // Recipients.
  std::vector<TRecipientRow>& Recipients() { return FRecipients; }
  bool AllUsers() const { return FAllUsers; }
  bool IsFixed(int row) const { return FAllUsers && FRecipients.at(static_cast<size_t>(row)).CompanyUser; }
  void ToggleRecipient(int row);
  void SetAllUsers(bool value);
  // The users of <qn:users> (the picker's answer) not yet listed become recipients; the index of
  // the last row added, or -1.
  int AddRecipients(const std::string& usersXml);
  // Raises for a company user's row.
  void RemoveRecipient(int row);

  // Criteria.
  TCriterion Criterion() const { return FCriterion; }
  void SetCriterion(TCriterion criterion);
  int CompletionIndex() const { return FCompletionIndex; }  // 0 Saved, 1 Submitted, -1 none
  int ReviewIndex() const { return FReviewIndex; }          // 0..2, -1 none
  void SetCompletionIndex(int index) { FCompletionIndex = index; }
  void SetReviewIndex(int index) { FReviewIndex = index; }

  // Execution times.
  const std::vector<TDateFieldEntry>& DateFieldEntries() const { return FDateFields; }
  std::vector<TTimeRow>& Times() { return FTimes; }
  int AddTime();
  // Raises without a row (-1).
  void RemoveTime(int row);

  // The e-mail document's subject; the composer's answer taken in.
  std::string Subject();
  void SetEmailDocumentXml(const std::string& xml);

  // OK: stores everything into the copy and validates it (raises the first problem).
  void Commit();

private:
  void FillRecipients();
  void FillTimes();
  TQVCompanyTriggerActor& RecipientFor(const std::string& userId);
  void StoreCriteria();
  void StoreRecipients();
  void ValidateCriteria();
  void StoreTimes();

  std::unique_ptr<TQVCompanyEmailTrigger> FTrigger;
  TQVCompany* FCompany = nullptr;
  TQVSchemaFieldDefinitions* FDefinitions = nullptr;
  bool FEnabled = true;
  bool FAllUsers = false;
  std::vector<TRecipientRow> FRecipients;
  TCriterion FCriterion = ecCompletion;
  int FCompletionIndex = -1;
  int FReviewIndex = -1;
  std::vector<TDateFieldEntry> FDateFields;
  std::vector<TTimeRow> FTimes;
};

// ---- "Fields to Change Wizard" --------------------------------------------------------------------

inline constexpr const char* SErrorNotAnInteger = "_CErrorNotAnInteger|\"%s\" is not a whole number.";
inline constexpr const char* SErrorNotANumber = "_CErrorNotANumber|\"%s\" is not a number.";
inline constexpr const char* SErrorNotADate = "_CErrorNotADate|\"%s\" is not a date.";
inline constexpr const char* SErrorNotAnOption = "_CErrorNotAnOption|\"%s\" is not one of the field's options.";
inline constexpr const char* SCaptionTrue = "_CCaptionTrue|True";
inline constexpr const char* SCaptionFalse = "_CCaptionFalse|False";
inline constexpr const char* SFieldSeparator = "----------";

// The type code of a field type ("shorttext", "check", ...), translated in the dialog's namespace.
std::string ChangeFieldTypeCode(int fieldType);
// The same code untranslated: what decides the value control and attribute (empty for an unknown type).
std::string ChangeFieldKind(int fieldType);
// Writes the field and the value shown (a date as UTC ISO text) into the element; a value that
// does not fit the field's type raises a translated message and writes nothing.
void WriteChangeField(const TXMLNode& element, const TXMLNode& definition, const std::string& value);
// The value an existing element shows for the field (check and text types: value; option: the
// option's text; date: the stored ISO text).
std::string ChangeFieldValue(const TXMLNode& element, const TXMLNode& definition);

// ---- "Schedule the Trigger Time" ------------------------------------------------------------------

inline constexpr const char* SDateRequired = "CDateRequired|Trigger 'Date Field' is required";
inline constexpr int MaxScheduleSpan = 999;

struct TTriggerTimeSchedule {
  std::string FieldID;
  int Amount = 0;  // whole units, never negative
  bool After = false;
  int Unit = ttDays;
  bool Enabled = false;
  bool Executed = false;
};

// <qn:companytriggertime companytriggertimeid="" isnew="true"/>
TXMLNode NewTriggerTimeElement();
TTriggerTimeSchedule ReadTriggerTimeSchedule(const TXMLNode& time);
// Raises without a field, with an amount outside 0..999 or an unknown unit; writes nothing then.
void WriteTriggerTimeSchedule(const TXMLNode& time, const TTriggerTimeSchedule& schedule);
// "3 day(s) before": the span in the time's unit ("0.##"), the unit and the direction.
std::string TriggerTimeText(const TXMLNode& time, const std::string& ns);
// The unit names "_CArrayTimeTypes|minute(s)" .. "year(s)".
std::string TimeTypeText(int unit, const std::string& ns);
