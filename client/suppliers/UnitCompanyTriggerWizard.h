#pragma once
// What the "Company Trigger Wizard" decides, on raw XML: the activity and what starts it, the
// participants or the field to change, and the schedule; the finished trigger element. It only
// reads from the service (users, the e-mail document, the changeable fields).

#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

inline constexpr const char* NsTriggerWizard = "TFormCompanyTriggerWizard";

inline constexpr const char* SWizardCompletionAssigned = "_CProfileCompletionStatus|Assigned";
inline constexpr const char* SWizardCompletionSaved = "_CProfileCompletionStatus|Saved";
inline constexpr const char* SWizardCompletionSubmitted = "_CProfileCompletionStatus|Submitted";
inline constexpr const char* SWizardReviewVerified = "_CProfileReviewStatus|Verified";
inline constexpr const char* SWizardReviewUnverified = "_CProfileReviewStatus|Unverified";
inline constexpr const char* SWizardReviewRejected = "_CProfileReviewStatus|Rejected";
inline constexpr const char* SSelectAStatus = "_CSelectAStatus|Select a status.";
inline constexpr const char* SCaptionAllCompanies = "CAllCompaniesCaption|All Companies Trigger Wizard";
inline constexpr const char* SCaptionOneCompany = "C1CompanyCaption|Company Trigger Wizard (%s)";
inline constexpr const char* SCaptionFinish = "_CCaptionFinish|Finish";
inline constexpr const char* SCaptionNext = "_CCaptionNext|Next >";
inline constexpr const char* SHeaderSendEmail = "_CHeaderCaptionSendEmail|Trigger Activity - Send an E-mail";
inline constexpr const char* SCaptionSendEmail =
    "_CCaptionSendEmail|Specify to whom this trigger applies. All selected participants will receive the trigger. "
    "Select individual participants or groups.";
inline constexpr const char* SHeaderChangeFields = "_CHeaderCaptionChangeFields|Trigger Activity - Change Fields";
inline constexpr const char* SCaptionChangeFields = "_CCaptionChangeFields|Specify the field(s) that you want the trigger to change.";
inline constexpr const char* SPromptDeleteActor = "_CPromptDeleteActor|Are you sure you want to delete the selected participant?";
inline constexpr const char* SPromptDeleteChangeField =
    "_CPromptDeleteChangeField|Are you sure you want to delete the selected field(s) to change?";
inline constexpr const char* SPromptDeleteTriggerTime =
    "_CPromptDeleteTriggerTime|Are you sure you want to delete the selected trigger time(s)?";

// Help contexts of the pages.
inline constexpr int HelpTypeOfActivity = 4561;
inline constexpr int HelpSendEmail = 4562;
inline constexpr int HelpChangeFields = 4563;
inline constexpr int HelpTriggerTimes = 4564;

class TCompanyTriggerWizard {
public:
  enum TActivity { waSendEmail = 0, waSetField = 1 };
  enum TCriterion { wcDate = 0, wcCompletion = 1, wcReview = 2 };
  enum TCheck { wkUnchecked, wkChecked, wkGrey };

  struct TParticipantRow {
    TXMLNode Participant;  // qn:companytriggeractor
    std::string UserID;
    std::string Name;   // "last, first"
    std::string Email;
    TCheck Check = wkUnchecked;
  };

  struct TTimeRow {
    TXMLNode Time;
    std::string Text;
    std::string Executed;
    std::string Enabled;
    std::string Field;
  };

  // The documents as the caller hands them (an empty trigger text makes a new trigger; an empty
  // company text is the all-companies mode). Raises for a trigger or participant element of
  // another name.
  void Load(const std::string& actorsXml, const std::string& triggerXml, const std::string& companyXml,
            const std::string& definitionsXml);
  // Reloads the trigger text as given ("Set Back to Default").
  void Revert();

  std::string Caption() const;
  bool Changed() const { return FChanged; }
  TXMLNode Trigger() const { return FTrigger; }

  // Page 0.
  TActivity Activity() const { return FActivity; }
  void SetActivity(TActivity activity);
  TCriterion Criterion() const { return FCriterion; }
  void SetCriterion(TCriterion criterion);
  int CompletionIndex() const { return FCompletionIndex; }
  int ReviewIndex() const { return FReviewIndex; }
  void SetCompletionIndex(int index);
  void SetReviewIndex(int index);
  bool RunTrigger() const { return FRunTrigger; }
  void SetRunTrigger(bool value);

  // Pages: 0 activity and criteria, 1 the to-do page, 2 trigger times.
  int LastPage() const { return FCriterion == wcDate ? 2 : 1; }
  // Raises the information text when a status criterion has no status.
  void CheckLeavePage(int page) const;
  int HelpContext(int page) const;

  // Participants.
  int ActorLevel() const { return FActorLevel; }
  void SetActorLevel(int level);
  const std::vector<TParticipantRow>& Participants() const { return FRows; }
  void RecomputeChecks();
  void ToggleParticipant(int row);
  // Users of <qn:users> (the picker's answer) become participants.
  void AddParticipants(const std::string& usersXml);
  bool MayDeleteParticipant(int row) const;
  void DeleteParticipants(std::vector<int> rows);
  // The hidden commands: a copy of the participants kept, and put back (every row goes, the
  // kept participants come back, and no actor level is chosen).
  void SaveParticipants();
  void UndoParticipants();

  // Change fields: one field per trigger.
  std::vector<TXMLNode> ChangeFields() const;
  bool MayAddChangeField() const { return ChangeFields().empty(); }
  // The candidate definitions for the change-field dialog: those the service lists for the company.
  TXMLNode ChangeFieldCandidates();
  // The dialog's element: appended when new (editedIndex -1), else kept in place of the edited one.
  void SetChangeField(const TXMLNode& element, int editedIndex);
  void DeleteChangeField(int index);

  // Trigger times, sorted by span.
  std::vector<TTimeRow> Times() const;
  // The schedule dialog's element: replaces the edited time or is appended.
  void SetTime(const TXMLNode& time, const TXMLNode& edited);
  void DeleteTimes(const std::vector<TXMLNode>& times);

  // The e-mail document's subject; the composer's answer taken in.
  std::string Subject() const;
  void SetEmailDocument(const TXMLNode& document);

  // The finished element.
  std::string GetTriggerXml();

private:
  void Open();
  void BuildParticipants();
  TXMLNode ParticipantOf(const std::string& userId) const;
  void MarkChanged() { FChanged = true; }

  std::string FTriggerText;
  TXMLNode FTrigger;
  TXMLNode FActors;
  TXMLNode FCompany;
  TXMLNode FDefinitions;
  TXMLNode FParticipants;
  std::string FSavedParticipants;
  TXMLNode FChangeFieldList;
  bool FChangeFieldListNew = false;
  std::vector<TXMLNode> FSubscribers;
  std::vector<TXMLNode> FCompanyUsers;
  std::vector<TXMLNode> FCandidates;
  std::vector<TParticipantRow> FRows;
  TActivity FActivity = waSendEmail;
  TCriterion FCriterion = wcDate;
  int FCompletionIndex = -1;
  int FReviewIndex = -1;
  bool FRunTrigger = true;
  int FActorLevel = 1;
  bool FChanged = false;
};
