/*
 * Turns a scorecard's trigger templates into tree captions and plain dialog values, and writes
 * changed values back. An editor copies its template when it is built; Read fills a value struct
 * from the copy and Store writes the struct into it, so the scorecard's own template stays as it
 * was while the dialog is open. The reminder editor also holds a separate copy of the alert
 * action, whose changes count only once its XML is put back into the template. Recipients and
 * status filters that are switched off are flagged deleted instead of being taken out of their
 * lists, so readers have to look at that flag.
 */
#include "client/performance/UnitScorecardTriggerEditing.h"

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/performance/UnitQVScorecardTriggerUpdater.h"
#include "client/performance/UnitScorecardPermissions.h"
#include "client/core/UnitQuarnelTranslationManager.h"

namespace {

// The tree namespaces are passed to the translate callback, so a caption is looked up under the
// tree that shows it.
constexpr const char* RemindersTreeNamespace = "TFrameQVScorecardRemindersTreeView";
constexpr const char* NotificationsTreeNamespace = "TFrameQVScorecardNotificationsTreeView";
constexpr const char* NotificationObjectName = "qn:scorecardsessionattendee";

// The status filter constants of the two evaluator groups.
constexpr int BidderStatusConst = PermissionScorecardEvaluateBidder;
constexpr int InternalStatusConst = PermissionScorecardEvaluateInternal;

// The dialog and the caption work with the first time entry alone. The result is null when the
// template has no entry, which callers must check unless they know that one exists.
TQVScheduledTriggerTimeTemplate* FirstTime(TQVScheduledTriggerTemplate& reminder) {
  TQVScheduledTriggerTimeTemplateList& times = reminder.GetTimeTemplates().GetList();
  return times.Count() > 0 ? &times.GetItem(0) : nullptr;
}

// Codes outside the table are never written here; they read as days.
int TimeTypeOf(TQVScheduledTriggerTimeTemplate& time) {
  // A missing type gives the same unit as an unknown code: 2, days. The result is therefore always
  // between 0 and 5 and can be passed on as a unit.
  if (!time.GetTimeType().HasValue()) return 2;
  const int code = time.GetTimeType().GetAsInteger();
  return code >= 0 && code <= 5 ? code : 2;
}

// Brings the filter entries of one evaluator group in line with its boxes. The box index is also
// the status type ID. With the group on, boxes {true, false, false} and an existing entry for
// status 1, status 0 is added, status 1 is flagged deleted and status 2 needs nothing.
void StoreStatuses(TQVScorecardTriggerAlertAction& action, bool group, const std::array<bool, 3>& boxes,
                   int permissionConst) {
  TQVScorecardTriggerAlertActionEvaluationStatuses& statuses = action.GetEvaluationStatuses();
  for (int status = 0; status < 3; ++status) {
    // An unchecked group wants no status at all, whatever its boxes still say, so its existing
    // entries get flagged.
    const bool wanted = group && boxes[status];
    TQVScorecardTriggerAlertActionEvaluationStatus* entry = statuses.FindStatus(status, permissionConst);
    if (!entry && wanted) {
      TQVScorecardTriggerAlertActionEvaluationStatus& added = statuses.AddStatus();
      added.GetEvaluationStatusTypeID().SetAsInteger(status);
      added.GetPermissionConst().SetAsInteger(permissionConst);
    } else if (entry && !wanted) {
      entry->GetIsDeleted().SetAsBoolean(true);
    }
  }
}

void ReadStatuses(TQVScorecardTriggerAlertAction& action, bool group, std::array<bool, 3>& boxes, int permissionConst) {
  // The boxes of an unchecked group read as false even if filter entries for it exist, which
  // mirrors what StoreStatuses does with such a group.
  for (int status = 0; status < 3; ++status)
    boxes[status] = group && action.GetEvaluationStatuses().FindStatus(status, permissionConst) != nullptr;
}

// Compares addresses, not contents, so an equal template elsewhere in the list is left alone. An
// item that is not in the list changes nothing.
template <class T>
void RemoveNew(TQVDataObjectList& list, T& item) {
  for (int i = 0; i < list.Count(); ++i)
    if (&list.GetItem(i) == &item) {
      list.Remove(item);
      // Leaves at once, because the loop must not go on over a list that has just lost an item.
      return;
    }
}

}  // namespace

std::string ReminderCaption(TQVScheduledTriggerTemplate& reminder, const TTriggerTranslate& translate) {
  std::string time;
  if (TQVScheduledTriggerTimeTemplate* first = FirstTime(reminder)) {
    const int unit = TimeTypeOf(*first);
    // Offsets before the event are stored as negative numbers, so the sign is turned for display:
    // -2 in days reads "2". The format keeps at most one decimal, so -1.5 reads "1.5".
    time = FormatFloat("0.#", -first->GetTimeInDays().GetValueIn(unit));
    TQVTriggerTimeTypeProperty& type = first->GetTimeType();
    time += " " + (type.HasValue() ? type.GetDisplayText() : std::string("days"));
  }
  const std::string field = reminder.GetDateField().GetAsString();
  // Stays empty when the date field is neither of the two known names; the caption then ends after
  // the time part.
  std::string event;
  if (field == ReminderStartField) event = translate(RemindersTreeNamespace, "_CEventArray|before open");
  if (field == ReminderEndField) event = translate(RemindersTreeNamespace, "_CEventArray|before due");
  return time + " " + event;
}

std::string NotificationCaption(TQVChangeTriggerTemplate& notification, const TTriggerTranslate& translate) {
  // Text that is not a number counts as 0, so an empty or odd value cannot raise an error while
  // the tree is drawn.
  const int status = StrToIntDef(notification.GetNewValue().GetAsString(), 0);
  // Only "0" and "1" are written here; anything else reads as not submitted.
  const char* name = status == 1 ? "_CStatusArray|submitted" : "_CStatusArray|not submitted";
  return translate(NotificationsTreeNamespace, "_CStatusBecomes|Status becomes") + " " +
         translate(NotificationsTreeNamespace, name);
}

void SetRecipientConstant(TQVTriggerAlertAction& action, int permissionConst, bool on) {
  TQVTriggerAlertActionPermissionConstList& list = action.GetPermissionConsts().GetList();
  // The search disregards the deleted flag on purpose: an entry switched off earlier has to be
  // found so that it can be switched on again.
  TQVTriggerAlertActionPermissionConst* entry = nullptr;
  for (int i = 0; i < list.Count() && !entry; ++i)
    if (list.GetItem(i).GetPermissionConst().HasValue() &&
        list.GetItem(i).GetPermissionConst().GetAsInteger() == permissionConst)
      entry = &list.GetItem(i);
  if (!entry) {
    // Switching off a constant that has no entry must not create one merely to flag it.
    if (!on) return;
    entry = &action.GetPermissionConsts().AddPermissionConst();
    entry->GetPermissionConst().SetAsInteger(permissionConst);
  }
  // Works for both directions. Turning a recipient off and on again sets and clears the flag on
  // the same entry, so no second entry for the constant appears.
  entry->GetIsDeleted().SetAsBoolean(!on);
}

// An entry counts only if it is not flagged deleted and has a value; the value is tested first so
// that an unset constant is never read as a number.
bool HasRecipientConstant(TQVTriggerAlertAction& action, int permissionConst) {
  TQVTriggerAlertActionPermissionConstList& list = action.GetPermissionConsts().GetList();
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean() && list.GetItem(i).GetPermissionConst().HasValue() &&
        list.GetItem(i).GetPermissionConst().GetAsInteger() == permissionConst)
      return true;
  return false;
}

// ---- Reminders ---------------------------------------------------------------------------------------

TScorecardReminderEditor::TScorecardReminderEditor(TQVScheduledTriggerTemplate* source)
    : FTemplate(source ? TQVScheduledTriggerTemplate::CreateCopy(*source) : TQVScheduledTriggerTemplate::Create()) {
  // The defaults here fill gaps only. A copied template keeps its own object name, date field and
  // time entries, while a new one starts as zero days before the end time.
  if (!FTemplate->GetTriggerObjectName().HasValue()) FTemplate->GetTriggerObjectName().SetAsString(ScorecardSessionElement);
  if (!FTemplate->GetDateField().HasValue()) FTemplate->GetDateField().SetAsString(ReminderEndField);
  // Store dereferences the first time entry without a check, so the constructor has to make sure
  // that there is one.
  if (FTemplate->GetTimeTemplates().GetList().Count() == 0) {
    TQVScheduledTriggerTimeTemplate& time = FTemplate->GetTimeTemplates().AddTimeTemplate();
    time.GetTimeInDays().SetAsFloat(0);
    time.GetTimeType().SetAsInteger(2);
  }
  // The action is copied out of the template copy and from here on lives apart from it. Edits to
  // FAction do not show in FTemplate until SetXML is called with the action's XML.
  std::unique_ptr<TQVTriggerAlertAction> copy = TQVTriggerAlertActionFactory::CreateActionCopy(*FTemplate);
  FAction = TQVDataObject::As<TQVScorecardTriggerAlertAction>(std::move(copy));
}

TScorecardReminderEditor::~TScorecardReminderEditor() = default;

bool TScorecardReminderEditor::NeedsEvaluationStatuses() {
  // A new action has nothing to fetch, so it never asks. For a stored one the answer stays true
  // until its statuses are marked as received; Read before that may show too few boxes ticked.
  return !FAction->IsNew() && !FAction->GetEvaluationStatuses().GetReceived().GetAsBoolean();
}

TReminderValues TScorecardReminderEditor::Read(const std::string& defaultSender) {
  TReminderValues values;
  if (TQVScheduledTriggerTimeTemplate* first = FirstTime(*FTemplate)) {
    values.TimeType = TimeTypeOf(*first);
    // Turns the stored negative offset into the positive number the dialog shows, so a stored -3
    // becomes 3. Store applies the opposite sign.
    values.TimeSpan = -first->GetTimeInDays().GetValueIn(values.TimeType);
    if (values.TimeSpan == 0) values.TimeSpan = 0;  // no "-0" in the spin edit
  }
  const std::string field = FTemplate->GetDateField().GetAsString();
  // Anything but the end field reads as 0, and a following Store would then write the start field.
  values.Event = field == ReminderEndField ? 1 : 0;
  values.SenderUserID =
      FAction->GetAlerterUserID().HasValue() ? FAction->GetAlerterUserID().GetAsString() : defaultSender;
  TQVTriggerAlertActionPermissionConstList& list = FAction->GetPermissionConsts().GetList();
  for (int i = 0; i < list.Count(); ++i) {
    TQVTriggerAlertActionPermissionConst& entry = list.GetItem(i);
    if (entry.GetIsDeleted().GetAsBoolean() || !entry.GetPermissionConst().HasValue()) continue;
    switch (entry.GetPermissionConst().GetAsInteger()) {
      case PermissionScorecardViewReports: values.ViewReports = true; break;
      case PermissionScorecardEdit: values.EditScorecard = true; break;
      // Either constant of a pair ticks the group's single box. Store writes both, so an action
      // that had one of them gets the other as well when it is stored.
      case PermissionScorecardEvaluateBidder:
      case PermissionScorecardSelfAssessBidder: values.EvaluateBidder = true; break;
      case PermissionScorecardEvaluateInternal:
      case PermissionScorecardSelfAssessInternal: values.EvaluateInternal = true; break;
      default: break;
    }
  }
  // Has to follow the loop above, since the two group flags it sets decide whether the boxes are
  // read at all.
  ReadStatuses(*FAction, values.EvaluateBidder, values.BidderStatuses, BidderStatusConst);
  ReadStatuses(*FAction, values.EvaluateInternal, values.InternalStatuses, InternalStatusConst);
  values.Subject = FAction->GetEmailDocument().GetSubject().GetAsString();
  return values;
}

void TScorecardReminderEditor::Store(const TReminderValues& values) {
  // Relies on the entry that the constructor guarantees. Further time entries of the template are
  // not touched.
  TQVScheduledTriggerTimeTemplate& first = *FirstTime(*FTemplate);
  first.GetTimeInDays().SetValueIn(values.TimeType, -values.TimeSpan);
  first.GetTimeType().SetAsInteger(values.TimeType);
  FTemplate->GetDateField().SetAsString(values.Event == 0 ? ReminderStartField : ReminderEndField);
  // An empty sender means that none was selected, so the stored sender is kept instead of being
  // cleared.
  if (!values.SenderUserID.empty()) FAction->GetAlerterUserID().SetAsString(values.SenderUserID);
  SetRecipientConstant(*FAction, PermissionScorecardViewReports, values.ViewReports);
  SetRecipientConstant(*FAction, PermissionScorecardEdit, values.EditScorecard);
  // The evaluate and self-assess constants of a group are switched together, because the dialog
  // has one box for both. The status filters below are tied to the evaluate constant alone.
  SetRecipientConstant(*FAction, PermissionScorecardEvaluateBidder, values.EvaluateBidder);
  SetRecipientConstant(*FAction, PermissionScorecardSelfAssessBidder, values.EvaluateBidder);
  SetRecipientConstant(*FAction, PermissionScorecardEvaluateInternal, values.EvaluateInternal);
  SetRecipientConstant(*FAction, PermissionScorecardSelfAssessInternal, values.EvaluateInternal);
  StoreStatuses(*FAction, values.EvaluateBidder, values.BidderStatuses, BidderStatusConst);
  StoreStatuses(*FAction, values.EvaluateInternal, values.InternalStatuses, InternalStatusConst);
  // Must stay last: it takes a snapshot of the action, and a change made to FAction after this
  // line would be missing from the template.
  FTemplate->GetAlertAction().SetXML(FAction->GetXML());
}

void TScorecardReminderEditor::Validate(const TReminderValues& values) {
  // Checks the template copy, not the values passed in, so Store has to run first for the dialog's
  // input to be covered.
  FTemplate->Validate();
  const auto none = [](const std::array<bool, 3>& boxes) { return !boxes[0] && !boxes[1] && !boxes[2]; };
  // A group that is not checked may have no status; a checked one needs at least one of its three
  // boxes.
  if ((values.EvaluateBidder && none(values.BidderStatuses)) ||
      (values.EvaluateInternal && none(values.InternalStatuses)))
    throw EQVTriggerError(Translate("TFormQVScorecardReminderProperties", SErrorNoReminderEvaluationStatus));
  TQVScorecardTriggerAlertActionEvaluationStatusList& statuses = FAction->GetEvaluationStatuses().GetItems();
  for (int i = 0; i < statuses.Count(); ++i) statuses.GetItem(i).Validate();
}

void TScorecardReminderEditor::SetEmailDocumentXml(const std::string& xml) {
  TQVEmailDocument& document = FAction->GetEmailDocument();
  document.SetXML(xml);
  document.SetModified(true);
  // The template holds its own action, so without this step it would keep the previous e-mail
  // document.
  FTemplate->GetAlertAction().SetXML(FAction->GetXML());
}

// ---- Notifications -----------------------------------------------------------------------------------

TScorecardNotificationEditor::TScorecardNotificationEditor(TQVChangeTriggerTemplate* source)
    : FTemplate(source ? TQVChangeTriggerTemplate::CreateCopy(*source) : TQVChangeTriggerTemplate::Create()) {
  if (!FTemplate->GetTriggerObjectName().HasValue()) FTemplate->GetTriggerObjectName().SetAsString(NotificationObjectName);
}

TScorecardNotificationEditor::~TScorecardNotificationEditor() = default;

std::string TScorecardNotificationEditor::CreatorUserID(const std::string& signedInUser) {
  return Action().GetCreatorUserID().HasValue() ? Action().GetCreatorUserID().GetAsString() : signedInUser;
}

TNotificationValues TScorecardNotificationEditor::Read(const std::string& defaultSender) {
  TNotificationValues values;
  // A template without a new value keeps the struct's default, 0. The comparison turns other
  // numbers, such as 5, into 0 too.
  if (FTemplate->GetNewValue().HasValue()) values.Status = StrToIntDef(FTemplate->GetNewValue().GetAsString(), 0) == 1;
  TQVTriggerAlertAction& action = Action();
  values.SenderUserID = action.GetAlerterUserID().HasValue() ? action.GetAlerterUserID().GetAsString() : defaultSender;
  values.Subject = action.GetEmailDocument().GetSubject().GetAsString();
  values.EditScorecard = HasRecipientConstant(action, PermissionScorecardEdit);
  values.Executor = action.GetAlertExecutingUser().GetAsBoolean();
  values.Creator = action.GetAlertCreatorUser().GetAsBoolean();
  return values;
}

void TScorecardNotificationEditor::Store(const TNotificationValues& values, const std::string& signedInUser) {
  FTemplate->GetChangedField().SetAsString(NotificationChangedField);
  FTemplate->GetNewValue().SetAsString(IntToStr(values.Status));
  // This is the action inside the template copy, not a separate one as in the reminder editor, so
  // the changes need no final write-back.
  TQVTriggerAlertAction& action = Action();
  if (!values.SenderUserID.empty()) action.GetAlerterUserID().SetAsString(values.SenderUserID);
  action.GetAlertExecutingUser().SetAsBoolean(values.Executor);
  // The creator is set once. When somebody else edits the notification later, the stored creator
  // stays, and an empty signed-in user is not recorded.
  if (!action.GetCreatorUserID().HasValue() && !signedInUser.empty())
    action.GetCreatorUserID().SetAsString(signedInUser);
  action.GetAlertCreatorUser().SetAsBoolean(values.Creator);
  SetRecipientConstant(action, PermissionScorecardEdit, values.EditScorecard);
}

void TScorecardNotificationEditor::SetEmailDocumentXml(const std::string& xml) {
  TQVEmailDocument& document = Action().GetEmailDocument();
  document.SetXML(xml);
  document.SetModified(true);
}

// ---- Page operations ---------------------------------------------------------------------------------

std::vector<TQVScheduledTriggerTemplate*> LiveReminders(TQVScorecard& scorecard) {
  // The pointers lead to the scorecard's own templates, not to copies, so a change made through
  // them changes the scorecard.
  std::vector<TQVScheduledTriggerTemplate*> live;
  TQVScheduledTriggerTemplateList& list = scorecard.GetScheduledTriggers().GetItems();
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) live.push_back(&list.GetItem(i));
  return live;
}

std::vector<TQVChangeTriggerTemplate*> LiveNotifications(TQVScorecard& scorecard) {
  std::vector<TQVChangeTriggerTemplate*> live;
  TQVChangeTriggerTemplateList& list = scorecard.GetChangeTriggers().GetItems();
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) live.push_back(&list.GetItem(i));
  return live;
}

TQVScheduledTriggerTemplate& AddReminder(TQVScorecard& scorecard) {
  TQVScheduledTriggerTemplate& added = scorecard.GetScheduledTriggers().AddTrigger();
  added.GetTriggerObjectName().SetAsString(ScorecardSessionElement);
  return added;
}

TQVChangeTriggerTemplate& AddNotification(TQVScorecard& scorecard) {
  TQVChangeTriggerTemplate& added = scorecard.GetChangeTriggers().AddTrigger();
  added.GetTriggerObjectName().SetAsString(NotificationObjectName);
  return added;
}

void RemoveNewReminder(TQVScorecard& scorecard, TQVScheduledTriggerTemplate& reminder) {
  RemoveNew(scorecard.GetScheduledTriggers().GetItems(), reminder);
}

void RemoveNewNotification(TQVScorecard& scorecard, TQVChangeTriggerTemplate& notification) {
  RemoveNew(scorecard.GetChangeTriggers().GetItems(), notification);
}

bool ReminderHasPassedSessions(TQVScorecard& scorecard, TQVScheduledTriggerTemplate& reminder, TDateTime nowUTC) {
  TQVScorecardSessionList& sessions = scorecard.GetSessions().GetItems();
  for (int i = 0; i < sessions.Count(); ++i) {
    // Starts as false for each session, because the updater reports through this reference and an
    // earlier session's answer must not carry over.
    bool past = false;
    TQVScorecardTriggerUpdater::UpdateSessionTrigger(reminder, sessions.GetItem(i), past, nowUTC);
    // One passed moment is enough, so the remaining sessions are not examined. A scorecard without
    // sessions gives false.
    if (past) return true;
  }
  return false;
}

void SendScorecardTriggerLists(TQuarnelServer& server, TQVScorecard& scorecard) {
  // The lists go out as two separate updates. If the first call throws, the change triggers are
  // not sent.
  UpdateDataObject(server, scorecard.GetScheduledTriggers());
  UpdateDataObject(server, scorecard.GetChangeTriggers());
}
