#pragma once
// What the sessions window and the session properties dialog decide, without their controls:
// the rows of a working copy of the scorecard and their order, adding, replacing and deleting
// sessions, the warning about reminders that will not be sent, the commands' states, and the
// dialog's values read from and stored into a session.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/performance/UnitQVScorecard.h"
#include "platform/rtl/SysUtils.h"

inline constexpr const char* SPastReminders =
    "_CPastReminders|Reminders will not be sent for sessions where the scheduled reminder date has passed.";
inline constexpr const char* SPromptDeleteSessionsWithEvaluations =
    "_CPromptDeleteSessionsWithEvaluations|The selected session has evaluations associated with it. If you delete the "
    "session, all scores will be lost. Are you sure you wish to delete this session?";
inline constexpr const char* SPromptDeleteSessions =
    "_CPromptDeleteSessions|Are you sure you wish to delete the selected session?";
inline constexpr const char* SErrorInvalidSortColumn = "invalid sort column";

// The session dialog's controls as values: dates as whole days, times as day fractions, all in
// local time.
struct TSessionPropertiesValues {
  std::string Name;
  TDateTime AssessmentStart = 0;
  TDateTime AssessmentEnd = 0;
  TDateTime EvaluationStartDate = 0;
  TDateTime EvaluationStartTime = 0;
  TDateTime EvaluationEndDate = 0;
  TDateTime EvaluationEndTime = 0;
  bool ShowReportsInPortal = false;
};

// Absent dates read as today, absent evaluation times as 12:00.
TSessionPropertiesValues ReadSessionProperties(TQVScorecardSession& session, TDateTime today);
void StoreSessionProperties(TQVScorecardSession& session, const TSessionPropertiesValues& values);

class TScorecardSessionsModel {
public:
  // A working copy of the source (an empty scorecard without one).
  TScorecardSessionsModel(TQVScorecard* source, bool openedFromScorecardEditor);
  ~TScorecardSessionsModel();

  TQVScorecard& WorkingCopy() { return *FWorkingCopy; }
  TQVScorecard* Source() const { return FSource; }
  bool OpenedFromScorecardEditor() const { return FFromEditor; }

  // The sessions not flagged deleted, in list order.
  std::vector<TQVScorecardSession*> Sessions();
  // Negative, zero or positive by the column (0 name .. 5 evaluation end); other columns raise
  // SErrorInvalidSortColumn.
  static int Compare(TQVScorecardSession& first, TQVScorecardSession& second, int column);
  // Sorted by the column, descending when asked.
  static void Sort(std::vector<TQVScorecardSession*>& sessions, int column, bool ascending);

  // Some session holds an evaluation of a live attendee about a live subject.
  bool HaveEvaluations(const std::vector<TQVScorecardSession*>& sessions);
  const char* DeleteQuestion(const std::vector<TQVScorecardSession*>& sessions);
  void DeleteSessions(const std::vector<TQVScorecardSession*>& sessions);
  // A new session of the working copy from the dialog's edited XML.
  TQVScorecardSession& AddSession(const std::string& editedXml);
  void ReplaceSession(TQVScorecardSession& session, const std::string& editedXml);
  // A reminder template of the working copy has a moment that already passed for the session.
  bool HasPassedReminders(TQVScorecardSession& session, TDateTime nowUTC);

  // The commands by the selection; the permission questions are asked only when needed.
  bool CanEdit(int selected) const { return selected == 1; }
  bool CanDelete(int selected) const { return selected >= 1; }
  bool CanManageEvaluations(int selected, const std::function<bool()>& hasSubdomainPermission,
                            const std::function<bool(TQVScorecardAttendee&)>& hasAttendeePermission,
                            const std::string& userId);
  bool CanManageTriggers() const { return !FFromEditor; }

  bool Changed() const { return FChanged; }
  void SetChanged(bool changed) { FChanged = changed; }

private:
  TQVScorecard* FSource;
  std::unique_ptr<TQVScorecard> FWorkingCopy;
  bool FFromEditor;
  bool FChanged = false;
};
