#pragma once
// A reminder template of a scorecard names a session date and offsets from it; the service sends
// an e-mail at each offset. These operations derive, for one session and one template, the
// session's scheduled trigger with its times: a reminder whose moment has passed is switched off
// rather than sent late, one still to come is (re)armed.

#include <memory>
#include <string_view>

#include "client/performance/UnitQVScorecardSessions.h"
#include "client/performance/UnitQVTriggers.h"
#include "platform/rtl/SysUtils.h"

inline constexpr const char* SErrorUnrecognizedSessionField = "Unrecognized field: %s.";

class TQVScorecardTriggerUpdater {
public:
  TQVScorecardTriggerUpdater() = delete;

  // The session's date of that name ("evaluationstarttime" or "evaluationendtime", exact);
  // any other raises SErrorUnrecognizedSessionField.
  static TQVDateTimeProperty& GetSessionDate(TQVScorecardSession& session, std::string_view fieldName);
  // A stand-alone copy of the template's trigger for the session (or a new one), brought in line
  // with the session and the template; past tells that one of its reminders lies in the past.
  static std::unique_ptr<TQVScheduledTrigger> UpdateSessionTrigger(TQVScheduledTriggerTemplate& triggerTemplate,
                                                                   TQVScorecardSession& session, bool& past);
  static std::unique_ptr<TQVScheduledTrigger> UpdateSessionTrigger(TQVScheduledTriggerTemplate& triggerTemplate,
                                                                   TQVScorecardSession& session, bool& past,
                                                                   TDateTime nowUTC);
  static void UpdateTriggerTimes(TQVScheduledTrigger& trigger, TQVScheduledTriggerTemplate& triggerTemplate, bool& past);
  static void UpdateTriggerTimes(TQVScheduledTrigger& trigger, TQVScheduledTriggerTemplate& triggerTemplate, bool& past,
                                 TDateTime nowUTC);
};
