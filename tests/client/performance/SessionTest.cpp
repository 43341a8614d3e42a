// Sessions and evaluations without a service: the status against a given clock, its attribute
// rewritten only when it differs, the checks in their order, and the evaluations' keys and
// change detection.

#include <gtest/gtest.h>

#include <string>

#include "client/core/UnitQuarnelTranslationManager.h"
#include "tests/client/performance/PerformanceTestSupport.h"

using namespace performance_test;

namespace {

using Session = TScorecardTest;

// TDateTime counts in days, so a second is 1/86400 of the unit.
constexpr double OneSecond = 1.0 / 86400.0;

// Both ends of the period are inclusive: starting or ending exactly at the given moment is still
// open, and one second past the end is closed. A start in the future decides first, so a session
// whose end lies before that start is still a future one. When the start or the end is missing,
// the cases here expect closed.
TEST_F(Session, StatusFollowsTheEvaluationPeriod) {
  const TDateTime now = EncodeDateTime(2026, 12, 16, 12, 0, 0, 0);
  struct TCase {
    const char* Name;
    bool HasStart;
    double Start;  // days from now
    bool HasEnd;
    double End;
    int Status;
  } cases[] = {
      {"starts now, ends later", true, 0, true, 3, sssOpen},
      {"ends exactly now", true, -3, true, 0, sssOpen},
      {"ended a second ago", true, -3, true, -OneSecond, sssClosed},
      {"starts later", true, 1, true, 5, sssFuture},
      {"starts later, ends before it", true, 1, true, -5, sssFuture},
      {"started, no end", true, -1, false, 0, sssClosed},
      {"no start", false, 0, true, 5, sssClosed},
  };
  for (const TCase& c : cases) {
    // The XML has no status attribute, so the value compared with the attribute below can only
    // have been written by GetStatusAt.
    auto session = Load<TQVScorecardSession>("<qn:scorecardsession scorecardsessionid=\"8101\"/>");
    if (c.HasStart) session->GetEvaluationStartTime().SetAsDateTime(now + c.Start);
    if (c.HasEnd) session->GetEvaluationEndTime().SetAsDateTime(now + c.End);
    TQVScorecardSessionStatusProperty& status = session->GetStatusAt(now);
    EXPECT_EQ(status.GetAsInteger(), c.Status) << c.Name;
    EXPECT_EQ(session->Parser().GetAttribute("status"), IntToStr(c.Status)) << c.Name;
  }
  // No dates are set here, so the result is Closed by the rule for a missing start.
  auto session = Load<TQVScorecardSession>("<qn:scorecardsession status=\"1\"/>");
  EXPECT_EQ(session->GetStatusAt(now).GetDisplayText(), "Closed");
}

TEST_F(Session, ReadingAStaleStatusRewritesItAndOnlyThen) {
  // Noon on 16 December 2026 lies between the stored start of 1 December and the end of 31
  // January, so the computed status is open and differs from the stored 2.
  const TDateTime now = EncodeDateTime(2026, 12, 16, 12, 0, 0, 0);
  auto session = Load<TQVScorecardSession>(
      "<qn:scorecardsession scorecardsessionid=\"8101\" status=\"2\" evaluationstarttime=\"2026-12-01T07:00:00\" "
      "evaluationendtime=\"2027-01-31T16:00:00\"/>");
  // Loading alone must not mark the session as changed; otherwise the check after the read would
  // prove nothing.
  EXPECT_FALSE(session->IsModified());
  EXPECT_EQ(session->GetStatusAt(now).GetDisplayText(), "Open for Evaluation");
  EXPECT_TRUE(session->IsModified()) << "the stored 2 was stale";
  // The flag is cleared so that the second read starts clean. By now the attribute holds the
  // computed status, and reading it again at the same moment has nothing to write.
  session->SetModified(false);
  session->GetStatusAt(now);
  EXPECT_FALSE(session->IsModified()) << "an unchanged status writes nothing";
}

// Each of the first five rows leaves out one attribute and expects the message for exactly that
// one. The sixth reverses both periods and expects the assessment message, which shows that this
// period is compared before the evaluation period. The seventh reverses only the evaluation
// period. In the last row the assessment starts and ends at the same moment, which is valid.
TEST_F(Session, ChecksComeInTheirOrder) {
  const std::string name = "name=\"Q1\" ";
  const std::string evaluation = "evaluationstarttime=\"2026-04-01T07:00:00\" evaluationendtime=\"2026-04-15T16:00:00\" ";
  const std::string assessment = "assessmentstarttime=\"2026-01-01T00:00:00\" assessmentendtime=\"2026-03-31T00:00:00\" ";
  struct TCase {
    std::string Attributes;
    const char* Literal;  // nullptr: valid
  } cases[] = {
      {evaluation + assessment, SErrorNoSessionName},
      {name + "evaluationendtime=\"2026-04-15T16:00:00\" " + assessment, SErrorNoSessionEvaluationStartTime},
      {name + "evaluationstarttime=\"2026-04-01T07:00:00\" " + assessment, SErrorNoSessionEvaluationEndTime},
      {name + evaluation + "assessmentendtime=\"2026-03-31T00:00:00\"", SErrorNoSessionAssessmentStartTime},
      {name + evaluation + "assessmentstarttime=\"2026-01-01T00:00:00\"", SErrorNoSessionAssessmentEndTime},
      {name + "evaluationstarttime=\"2026-04-15T16:00:00\" evaluationendtime=\"2026-04-01T07:00:00\" "
                "assessmentstarttime=\"2026-03-31T00:00:00\" assessmentendtime=\"2026-01-01T00:00:00\"",
       SErrorSessionAssessmentTimeInvalid},
      {name + "evaluationstarttime=\"2026-04-15T16:00:00\" evaluationendtime=\"2026-04-01T07:00:00\" " + assessment,
       SErrorSessionEvaluationTimeInvalid},
      {name + evaluation + "assessmentstarttime=\"2026-03-31T00:00:00\" assessmentendtime=\"2026-03-31T00:00:00\"", nullptr},
  };
  for (const TCase& c : cases) {
    auto session = Load<TQVScorecardSession>("<qn:scorecardsession " + c.Attributes + "/>");
    // MessageOf gives an empty text when Validate raises nothing, so a null Literal is compared
    // with "".
    EXPECT_EQ(MessageOf([&] { session->Validate(); }), c.Literal ? DefaultTextOfLiteral(c.Literal) : "") << c.Attributes;
  }
}

// An evaluation is looked up by attendee id first and subject id second. A session attendee is
// found by its scorecardattendeeid, 8021, and not by its own id, 8131.
TEST_F(Session, EvaluationsAndAttendeesAreFoundByTheirPairs) {
  auto session = Load<TQVScorecardSession>(
      "<qn:scorecardsession scorecardsessionid=\"8101\"><qn:scorecardevaluations scorecardsessionid=\"8101\">"
      "<qn:scorecardevaluation scorecardevaluationid=\"8111\" scorecardattendeeid=\"8021\" scorecardsubjectid=\"8011\"/>"
      "</qn:scorecardevaluations><qn:scorecardsessionattendees scorecardsessionid=\"8101\">"
      "<qn:scorecardsessionattendee scorecardsessionattendeeid=\"8131\" scorecardsessionid=\"8101\" "
      "scorecardattendeeid=\"8021\" isevaluationsubmitted=\"1\"/></qn:scorecardsessionattendees></qn:scorecardsession>");
  TQVScorecardEvaluations& evaluations = session->GetEvaluations();
  ASSERT_NE(evaluations.FindEvaluation("8021", "8011"), nullptr);
  EXPECT_EQ(evaluations.FindEvaluation("8011", "8021"), nullptr) << "attendee and subject swapped";
  TQVScorecardSessionAttendees& attendees = session->GetSessionAttendees();
  ASSERT_NE(attendees.FindByAttendeeID("8021"), nullptr);
  EXPECT_TRUE(attendees.FindByAttendeeID("8021")->GetIsEvaluationSubmitted().GetAsBoolean());
  EXPECT_EQ(attendees.FindByAttendeeID("8022"), nullptr);
  // The new entry gets its session id from the list that creates it; the caller sets nothing.
  EXPECT_EQ(attendees.AddSessionAttendee().GetScorecardSessionID().GetAsString(), "8101");
}

// An evaluation reports a change only for what lies in its schema instance. Setting iscomplete
// leaves IsModified false, while a comment on one answer turns it true. The order matters: the
// flag is checked for the attribute before an answer is touched.
TEST_F(Session, AnEvaluationChangesOnlyWithItsAnswers) {
  auto evaluation = Load<TQVScorecardEvaluation>(
      "<qn:scorecardevaluation scorecardevaluationid=\"8111\" schemainstanceid=\"8121\"><qn:schemainstance "
      "schemainstanceid=\"8121\"><qn:schemainstancevalue schemainstancevalueid=\"8141\" "
      "schemafielddefinitionid=\"301\" schemafieldtypeid=\"5\" integervalue=\"4\"/>"
      "</qn:schemainstance></qn:scorecardevaluation>");
  EXPECT_EQ(evaluation->GetSchemaInstance().GetSchemaInstanceID().GetAsString(), "8121");
  evaluation->GetIsComplete().SetAsBoolean(true);
  EXPECT_FALSE(evaluation->IsModified()) << "its own attribute does not count";
  evaluation->GetSchemaInstance().GetValues().GetItem(0).GetComment().SetAsString("late twice");
  EXPECT_TRUE(evaluation->IsModified());

  auto fresh = Load<TQVScorecardEvaluation>("<qn:scorecardevaluation/>");
  // The loaded evaluation has neither an instance nor an instance id. The instance is fetched
  // first and its id kept, then the evaluation's own id must equal it, so the two stay linked
  // without the caller copying anything.
  const std::string instance = fresh->GetSchemaInstance().GetSchemaInstanceID().GetAsString();
  EXPECT_EQ(fresh->GetSchemaInstanceID().GetAsString(), instance) << "a new instance's id is taken";
}

}  // namespace
