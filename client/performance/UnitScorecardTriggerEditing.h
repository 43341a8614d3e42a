#pragma once
// What the reminders and notifications pages and their dialogs decide, without their controls:
// the tree captions, the dialog values read from and stored into a template copy and its alert
// action copy, the checks on OK, and the page operations on the scorecard's two trigger lists.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/performance/UnitQVScorecard.h"
#include "platform/rtl/SysUtils.h"

inline constexpr const char* SPromptDeleteReminder =
    "_CPromptDeleteTemplate|Are you sure you want to delete the selected reminder?";
inline constexpr const char* SPromptDeleteNotification =
    "_CPromptDeleteTemplate|Are you sure you want to delete the selected notification?";
inline constexpr const char* SErrorNoReminderEvaluationStatus =
    "_CErrorNoEvaluationStatus|Please specify at least one evaluation status.";
inline constexpr const char* SNotificationCreator = "_CNotificationCreator|Notification Creator";

inline constexpr const char* ReminderStartField = "evaluationstarttime";
inline constexpr const char* ReminderEndField = "evaluationendtime";
inline constexpr const char* NotificationChangedField = "isevaluationsubmitted";
inline constexpr int ReminderEmailTemplateType = 19;

// Translates a literal in a namespace (the program's translation manager; tests pass their own).
using TTriggerTranslate = std::function<std::string(const char* ns, const char* literal)>;

// "2 days before due": the first offset in its unit, negated, and the event.
std::string ReminderCaption(TQVScheduledTriggerTemplate& reminder, const TTriggerTranslate& translate);
// "Status becomes submitted".
std::string NotificationCaption(TQVChangeTriggerTemplate& notification, const TTriggerTranslate& translate);

// The reminder dialog's controls as values.
struct TReminderValues {
  double TimeSpan = 0;  // before the event, in TimeType units
  int TimeType = 2;
  int Event = 1;  // 0 open (start time), 1 are due (end time)
  std::string SenderUserID;  // empty: none selected
  bool ViewReports = false;
  bool EditScorecard = false;
  bool EvaluateBidder = false;
  bool EvaluateInternal = false;
  // Not started, not submitted, submitted.
  std::array<bool, 3> BidderStatuses{};
  std::array<bool, 3> InternalStatuses{};
  std::string Subject;
};

// One reminder under edit: a stand-alone copy of the template and of its alert action.
class TScorecardReminderEditor {
public:
  // A copy of the template (a new one when nullptr), with the defaults a new reminder starts with.
  explicit TScorecardReminderEditor(TQVScheduledTriggerTemplate* source);
  ~TScorecardReminderEditor();

  TQVScheduledTriggerTemplate& Template() { return *FTemplate; }
  TQVScorecardTriggerAlertAction& Action() { return *FAction; }
  // The action came from the service and its status filters have not been asked for yet.
  bool NeedsEvaluationStatuses();

  // defaultSender: the signed-in user unless a child subdomain is viewed (empty then).
  TReminderValues Read(const std::string& defaultSender);
  // Stores the values into the copies (the action copy into the template copy last).
  void Store(const TReminderValues& values);
  // The template's own checks, then a status for each checked evaluator group, then the
  // status entries; raises the first failure's message.
  void Validate(const TReminderValues& values);
  void SetEmailDocumentXml(const std::string& xml);

private:
  std::unique_ptr<TQVScheduledTriggerTemplate> FTemplate;
  std::unique_ptr<TQVScorecardTriggerAlertAction> FAction;
};

struct TNotificationValues {
  int Status = 0;  // 0 not submitted, 1 submitted
  std::string SenderUserID;
  bool Creator = false;
  bool Executor = false;
  bool EditScorecard = false;
  std::string Subject;
};

class TScorecardNotificationEditor {
public:
  explicit TScorecardNotificationEditor(TQVChangeTriggerTemplate* source);
  ~TScorecardNotificationEditor();

  TQVChangeTriggerTemplate& Template() { return *FTemplate; }
  TQVTriggerAlertAction& Action() { return FTemplate->GetAlertAction(); }
  // The user whose address the creator box shows: the stored creator, else the signed-in user.
  std::string CreatorUserID(const std::string& signedInUser);

  TNotificationValues Read(const std::string& defaultSender);
  void Store(const TNotificationValues& values, const std::string& signedInUser);
  void SetEmailDocumentXml(const std::string& xml);

private:
  std::unique_ptr<TQVChangeTriggerTemplate> FTemplate;
};

// The first recipient entry of that constant, switched on or off; one is added only when on.
void SetRecipientConstant(TQVTriggerAlertAction& action, int permissionConst, bool on);
bool HasRecipientConstant(TQVTriggerAlertAction& action, int permissionConst);

// The templates not flagged deleted, in list order.
std::vector<TQVScheduledTriggerTemplate*> LiveReminders(TQVScorecard& scorecard);
std::vector<TQVChangeTriggerTemplate*> LiveNotifications(TQVScorecard& scorecard);

// The page operations. A new template joins the list watching its object; the edited copy
// replaces it on OK; a cancelled new one leaves the list again.
TQVScheduledTriggerTemplate& AddReminder(TQVScorecard& scorecard);
TQVChangeTriggerTemplate& AddNotification(TQVScorecard& scorecard);
void RemoveNewReminder(TQVScorecard& scorecard, TQVScheduledTriggerTemplate& reminder);
void RemoveNewNotification(TQVScorecard& scorecard, TQVChangeTriggerTemplate& notification);
class TQuarnelServer;
// What the hosts do when the window reports a change: each trigger list sent as an update.
void SendScorecardTriggerLists(TQuarnelServer& server, TQVScorecard& scorecard);

// Some session of the scorecard has a reminder moment of the template that already passed.
bool ReminderHasPassedSessions(TQVScorecard& scorecard, TQVScheduledTriggerTemplate& reminder, TDateTime nowUTC);
