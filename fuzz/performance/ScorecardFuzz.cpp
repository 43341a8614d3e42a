// A scorecard text as the service may send it, read into the scorecard objects and walked the
// way the module's windows walk it: validation, look-ups by key, session states, evaluations,
// weights, triggers and the e-mail header. Bad text must end in the module's errors, never a
// crash or a loop; a key found in a list must find its own item again.
//
// Seeds: fuzz/performance/seeds (the stand-in's two sample scorecards, small edge cases).

#include <cstddef>
#include <cstdint>
#include <string>

#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/performance/UnitQVScorecard.h"
#include "client/performance/UnitQVScorecardDashboard.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/SysUtils.h"

namespace {

template <class F>
void Guarded(F&& work) {
  try {
    work();
  } catch (const EQuarnelError&) {
    // the module's own refusal
  }
}

void WalkSession(TQVScorecardSession& session) {
  Guarded([&] { session.Validate(); });
  Guarded([&] { (void)session.GetStatusAt(EncodeDateTime(2026, 12, 16, 12, 0, 0, 0)).GetDisplayText(); });
  TQVScorecardEvaluationList& evaluations = session.GetEvaluations().GetItems();
  for (int i = 0; i < evaluations.Count(); ++i) {
    TQVScorecardEvaluation& evaluation = evaluations.GetItem(i);
    (void)evaluation.IsModified();
    const std::string key = evaluations.GetKey(i);
    const size_t bar = key.find('|');
    FuzzRequire(session.GetEvaluations().FindEvaluation(key.substr(0, bar), key.substr(bar + 1)) != nullptr,
                "an evaluation's key finds an evaluation");
  }
  TQVScorecardSessionAttendeeList& attendees = session.GetSessionAttendees().GetItems();
  for (int i = 0; i < attendees.Count(); ++i)
    (void)session.GetSessionAttendees().FindByAttendeeID(attendees.GetItem(i).GetScorecardAttendeeID().GetAsString());
  (void)session.GetEvaluationStartTime().GetDisplayText();
}

void WalkTriggers(TQVScorecard& scorecard) {
  TQVScheduledTriggerTemplateList& reminders = scorecard.GetScheduledTriggers().GetItems();
  for (int i = 0; i < reminders.Count(); ++i) {
    TQVScheduledTriggerTemplate& reminder = reminders.GetItem(i);
    Guarded([&] { reminder.Validate(); });
    Guarded([&] { (void)TQVTriggerAlertActionFactory::CreateActionCopy(reminder); });
    TQVScheduledTriggerList& triggers = reminder.GetTriggers().GetList();
    for (int t = 0; t < triggers.Count(); ++t) Guarded([&] { triggers.GetItem(t).Validate(); });
    TQVScheduledTriggerTimeTemplateList& times = reminder.GetTimeTemplates().GetList();
    for (int t = 0; t < times.Count(); ++t) (void)times.GetItem(t).GetTimeType().GetDisplayText();
  }
  TQVChangeTriggerTemplateList& notices = scorecard.GetChangeTriggers().GetItems();
  for (int i = 0; i < notices.Count(); ++i) Guarded([&] { notices.GetItem(i).Validate(); });
}

void Walk(TQVScorecard& scorecard) {
  Guarded([&] { scorecard.Validate(); });
  Guarded([&] { (void)scorecard.GetHeaderXML(); });
  (void)FormatServicePattern(scorecard.GetName().GetAsString(), {"1", "2"});
  TQVScorecardAttendeeList& attendees = scorecard.GetAttendees().GetItems();
  for (int i = 0; i < attendees.Count(); ++i) {
    TQVScorecardAttendee& attendee = attendees.GetItem(i);
    (void)attendee.GetDisplayName();
    FuzzRequire(scorecard.HasAttendeeUser(attendee.GetUserID().GetAsString()), "an attendee's user attends");
    (void)attendee.GetPermissions().GetPermissionRoleID().GetAsString();
  }
  TQVScorecardSubjectList& subjects = scorecard.GetSubjects().GetItems();
  for (int i = 0; i < subjects.Count(); ++i) {
    Guarded([&] { subjects.GetItem(i).Validate(); });
    (void)scorecard.GetSubjects().FindByCompanyID(subjects.GetItem(i).GetCompanyID().GetAsString(), true);
  }
  TQVScorecardFieldWeightList& fieldWeights = scorecard.GetFieldWeights().GetItems();
  for (int i = 0; i < fieldWeights.Count(); ++i) {
    TQVScorecardFieldWeight& weight = fieldWeights.GetItem(i);
    Guarded([&] { (void)weight.GetWeight().GetAsFloat(); });
    FuzzRequire(fieldWeights.FindWeight(weight.GetScorecardAttendeeID().GetAsString(),
                                        weight.GetSchemaFieldID().GetAsString()) != nullptr,
                "a weight's key finds a weight");
  }
  TQVScorecardSessionList& sessions = scorecard.GetSessions().GetItems();
  for (int i = 0; i < sessions.Count(); ++i) {
    WalkSession(sessions.GetItem(i));
    Guarded([&] { (void)scorecard.GetHeaderXML(&sessions.GetItem(i)); });
  }
  WalkTriggers(scorecard);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  static const bool registered = [] {
    GQVDataObjectXMLNamespaces = "xmlns:qn=\"quarnel-node-2.2\"";
    RegisterScorecardDataObjects();
    return true;
  }();
  (void)registered;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<TQVScorecard> scorecard;
  try {
    scorecard = TQVDataObjectFactory::CreateObjectFromXML<TQVScorecard>(text, true);
  } catch (const EQuarnelError&) {
    return 0;
  }
  // A value of the wrong form raises the framework's conversion error where it is read.
  Guarded([&] { Walk(*scorecard); });
  return 0;
}

