#pragma once
// What "Manage Evaluations" decides for one session: which attendees are evaluators and listed,
// each one's submission state with the save and submission times, the order of the rows, and
// setting an evaluator's submission, which goes to the service at once.

#include <functional>
#include <string>
#include <vector>

#include "client/performance/UnitQVScorecard.h"

class TQuarnelServer;

inline constexpr const char* SSubmitted = "_CSubmitted|Submitted";
inline constexpr const char* SNotSubmitted = "_CNotSubmitted|Not Submitted";
inline constexpr const char* SNotStarted = "_CNotStarted|Not Started";
inline constexpr const char* SErrorAttendeeNotSaved =
    "_CErrorAttendeeNotSaved|The attendee has not yet been saved.  Please save the scorecard and try again.";
inline constexpr const char* SErrorSessionNotSaved =
    "_CErrorSessionNotSaved|The session has not yet been saved.  Please save the scorecard and try again.";

class TScorecardEvaluationManagerModel {
public:
  // Whether the attendee's rights on the scorecard grant the permission.
  using TAttendeePermission = std::function<bool(TQVScorecardAttendee& attendee, int permission)>;
  // The literals' texts in the window's language.
  using TTranslate = std::function<std::string(const char* literal)>;

  // Works on the caller's objects.
  TScorecardEvaluationManagerModel(TQVScorecardSession& session, TQVScorecard& scorecard, TAttendeePermission permission,
                                   TTranslate translate);

  TQVScorecardSession& Session() { return FSession; }
  TQVScorecard& Scorecard() { return FScorecard; }

  // Holds an evaluate or self-assessment right.
  bool IsEvaluator(TQVScorecardAttendee& attendee);
  // The listed attendees in list order: live evaluators, and removed ones who submitted here.
  std::vector<TQVScorecardAttendee*> Rows();
  TQVScorecardSessionAttendee* SessionEntry(TQVScorecardAttendee& attendee);
  // The session entry, made when missing.
  TQVScorecardSessionAttendee& EnsureSessionEntry(TQVScorecardAttendee& attendee);
  // sesNotStarted, sesNotSubmitted or sesSubmitted.
  int Status(TQVScorecardAttendee& attendee);
  // The columns' texts: name, company, status, last saved, last submitted.
  std::vector<std::string> RowTexts(TQVScorecardAttendee& attendee);
  // Negative, zero or positive; other columns than 0 .. 4 raise "invalid sort column".
  int Compare(TQVScorecardAttendee& first, TQVScorecardAttendee& second, int column);
  void Sort(std::vector<TQVScorecardAttendee*>& rows, int column, bool ascending);

  // Raises the not-saved messages for a row that cannot be acted on yet.
  void CheckRow(TQVScorecardAttendee& attendee);
  // Sends the entry with the wanted state at once; false when it held that state already.
  bool SetSubmitted(TQuarnelServer& server, TQVScorecardAttendee& attendee, bool submitted);
  // After the evaluation editor saved: the row's entry asked for again.
  void ReloadSessionEntry(TQuarnelServer& server, TQVScorecardAttendee& attendee);

  bool Modified() const { return FModified; }

private:
  TQVScorecardSession& FSession;
  TQVScorecard& FScorecard;
  TAttendeePermission FPermission;
  TTranslate FTranslate;
  bool FModified = false;
};
