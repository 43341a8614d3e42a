/*
 * Works out when the reminders of a session are due and records that in a trigger.
 * UpdateSessionTrigger copies the matching trigger or starts a new one, fills in its id, date and
 * deletion mark, and passes it to UpdateTriggerTimes, which pairs time entries with time templates
 * by id. The overloads without a moment read the UTC clock once, so the offsets of one call are
 * compared with the same instant.
 */
#include "client/performance/UnitQVScorecardTriggerUpdater.h"

#include <string>

TQVDateTimeProperty& TQVScorecardTriggerUpdater::GetSessionDate(TQVScorecardSession& session,
                                                                std::string_view fieldName) {
  if (fieldName == "evaluationstarttime") return session.GetEvaluationStartTime();
  if (fieldName == "evaluationendtime") return session.GetEvaluationEndTime();
  throw EQuarnelError(Format(SErrorUnrecognizedSessionField, {std::string(fieldName)}));
}

std::unique_ptr<TQVScheduledTrigger> TQVScorecardTriggerUpdater::UpdateSessionTrigger(
    TQVScheduledTriggerTemplate& triggerTemplate, TQVScorecardSession& session, bool& past) {
  return UpdateSessionTrigger(triggerTemplate, session, past, NowUTC());
}

std::unique_ptr<TQVScheduledTrigger> TQVScorecardTriggerUpdater::UpdateSessionTrigger(
    TQVScheduledTriggerTemplate& triggerTemplate, TQVScorecardSession& session, bool& past, TDateTime nowUTC) {
  past = false;
  const std::string sessionId = session.GetScorecardSessionID().GetAsString();
  std::unique_ptr<TQVScheduledTrigger> result;
  TQVScheduledTriggerList& triggers = triggerTemplate.GetTriggers().GetList();
  // The search ends at the first match. A trigger marked as deleted matches too, so it is reused
  // instead of gaining a twin.
  for (int i = 0; i < triggers.Count() && !result; ++i)
    if (triggers.GetItem(i).GetTriggerObjectID().GetAsString() == sessionId)
      result = TQVScheduledTrigger::CreateCopy(triggers.GetItem(i));
  if (!result) {
    result = TQVScheduledTrigger::Create();
    result->GetTriggerTemplateID().SetAsString(triggerTemplate.GetTriggerTemplateID().GetAsString());
  }
  // An unknown date field raises before anything is handed out; the new trigger goes with it.
  TQVDateTimeProperty& date = GetSessionDate(session, triggerTemplate.GetDateField().GetAsString());
  result->GetTriggerObjectID().SetAsString(sessionId);
  if (date.HasValue()) result->GetDateValue().SetAsUTCDateTime(date.GetAsUTCDateTime());
  // Follows the session both ways: restoring a deleted session also clears the mark on its
  // trigger.
  result->GetIsDeleted().SetAsBoolean(session.GetIsDeleted().GetAsBoolean());
  // Must come after the date is set, because the due moments are counted from the trigger's own
  // date.
  UpdateTriggerTimes(*result, triggerTemplate, past, nowUTC);
  return result;
}

void TQVScorecardTriggerUpdater::UpdateTriggerTimes(TQVScheduledTrigger& trigger,
                                                    TQVScheduledTriggerTemplate& triggerTemplate, bool& past) {
  UpdateTriggerTimes(trigger, triggerTemplate, past, NowUTC());
}

void TQVScorecardTriggerUpdater::UpdateTriggerTimes(TQVScheduledTrigger& trigger,
                                                    TQVScheduledTriggerTemplate& triggerTemplate, bool& past,
                                                    TDateTime nowUTC) {
  past = false;
  // A session without the date has no moment to arm: every reminder counts as passed.
  const bool hasDate = trigger.GetDateValue().HasValue();
  const TDateTime base = hasDate ? trigger.GetDateValue().GetAsUTCDateTime() : 0;
  TQVScheduledTriggerTimeTemplateList& templates = triggerTemplate.GetTimeTemplates().GetList();
  TQVScheduledTriggerTimeList& times = trigger.GetTimes().GetList();
  for (int i = 0; i < templates.Count(); ++i) {
    TQVScheduledTriggerTimeTemplate& timeTemplate = templates.GetItem(i);
    // A TDateTime counts days, so the offset may be negative or a fraction: base 100.5 (noon) with
    // offset -1.5 gives 99.0, midnight a day and a half earlier.
    const TDateTime due = base + timeTemplate.GetTimeInDays().GetAsFloat();
    // A reminder due exactly now counts as passed.
    const bool passed = !hasDate || !(due > nowUTC);
    if (passed) past = true;
    const std::string templateId = timeTemplate.GetScheduledTriggerTimeTemplateID().GetAsString();
    TQVScheduledTriggerTime* time = nullptr;
    for (int j = 0; j < times.Count() && !time; ++j)
      if (times.GetItem(j).GetScheduledTriggerTimeTemplateID().GetAsString() == templateId) time = &times.GetItem(j);
    if (!time) {
      // A passed reminder without an entry needs none. A new trigger may therefore end up with no
      // times, which TQVScheduledTrigger::Validate rejects.
      if (passed) continue;
      time = &trigger.GetTimes().AddTime();
      time->GetScheduledTriggerTimeTemplateID().SetAsString(templateId);
    }
    time->GetIsDeleted().SetAsBoolean(passed);
    // Cleared in both cases: an entry that already ran is armed again when the date moves ahead,
    // while a passed one is held back by the deletion mark.
    time->GetHasExecuted().SetAsBoolean(false);
  }
}
