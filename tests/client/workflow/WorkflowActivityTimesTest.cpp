// Scheduling conflicts and the moves of "Adjust Activity Times" on small workflows: a chain, a
// diamond and a cycle. Times are UTC texts; one day is written as "D" with its hour.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/workflow/UnitWorkflowActivityTimes.h"
#include "client/workflow/UnitWorkflowDocument.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Start and End hold the day and hour, such as 02T08. Extra comes last with a default so that
// plain rows can leave it out; the text pointers are not owned and here point to literals.
struct TActivityRow {
  const char* Id;
  const char* Start;
  const char* End;
  std::vector<const char*> Prerequisites;
  const char* Extra = "";  // further attributes
};

// A row with start 02T08 becomes 2026-03-02T08:00:00. The name is the key with an A in front,
// which is why the cycle test expects A1.
std::string ActivityXml(const TActivityRow& row) {
  std::string xml = std::string("<qn:workflowactivity workflowactivityid=\"") + row.Id + "\" name=\"A" + row.Id +
                    "\" starttime=\"2026-03-" + row.Start + ":00:00\" endtime=\"2026-03-" + row.End + ":00:00\" " +
                    row.Extra + "><qn:prerequisites>";
  for (const char* p : row.Prerequisites) xml += std::string("<qn:prerequisite prerequisiteactivityid=\"") + p + "\"/>";
  return xml + "</qn:prerequisites></qn:workflowactivity>";
}

// Activities keep the order of the rows, and the conflict test compares its findings in that
// order.
std::string WorkflowXml(const std::vector<TActivityRow>& rows) {
  std::string xml = "<qn:workflow xmlns:qn=\"quarnel-node-2.2\">";
  for (const TActivityRow& row : rows) xml += ActivityXml(row);
  return xml + "</qn:workflow>";
}

// The published flag is the one thing that varies about the project; it decides whether
// preliminary bids that are fixed may be postponed.
TXMLNode Project(bool published) {
  return LoadWorkflowXML(std::string("<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"9\" havebidspublished=\"") +
                         (published ? "1" : "0") + "\"/>");
}

std::string Start(const TXMLNode& workflow, const char* id) { return FindActivity(workflow, id).GetAttribute("starttime"); }
std::string End(const TXMLNode& workflow, const char* id) { return FindActivity(workflow, id).GetAttribute("endtime"); }

// A chain 1 -> 2 -> 3; 2 starts a day before 1 ends.
const std::vector<TActivityRow> Chain = {
    {"1", "02T08", "05T08", {}}, {"2", "04T08", "06T08", {"1"}}, {"3", "07T08", "08T08", {"2"}}};
// A diamond: 2 and 3 need 1, 4 needs both.
const std::vector<TActivityRow> Diamond = {{"1", "02T08", "05T08", {}},
                                            {"2", "04T08", "06T08", {"1"}},
                                            {"3", "06T08", "09T08", {"1"}},
                                            {"4", "07T08", "08T08", {"2", "3"}}};

// A prerequisite's finish is its completion time if it has one, otherwise its planned end. A start
// exactly at the finish is allowed; an earlier one is a conflict.
TEST(WorkflowActivityTimes, ConflictsCompareTheStartWithThePrerequisitesFinish) {
  struct TCase {
    const char* Name;
    std::vector<TActivityRow> Rows;
    std::vector<std::string> Conflicts;  // "activity<-prerequisite"
  };
  // In the completion cases the planned end alone would give the opposite answer: completed on the
  // 3rd clears a start on the 4th despite an end on the 5th, and completed on the 6th at noon
  // blocks a start at 08:00 that day.
  const std::vector<TCase> cases = {
      {"a start before the end", Chain, {"2<-1"}},
      {"a start at the end is none", {{"1", "02T08", "05T08", {}}, {"2", "05T08", "06T08", {"1"}}}, {}},
      {"a completed prerequisite counts with its completion",
       {{"1", "02T08", "05T08", {}, "completiontime=\"2026-03-03T08:00:00\""}, {"2", "04T08", "06T08", {"1"}}},
       {}},
      {"a late completion counts as well",
       {{"1", "02T08", "05T08", {}, "completiontime=\"2026-03-06T12:00:00\""}, {"2", "06T08", "09T08", {"1"}}},
       {"2<-1"}},
      {"a link to an activity not held is no conflict", {{"2", "04T08", "06T08", {"77"}}}, {}},
      {"the diamond's second branch", Diamond, {"2<-1", "4<-3"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TXMLNode workflow = LoadWorkflowXML(WorkflowXml(c.Rows));
    // A mark left by an earlier rendering goes first.
    for (const TXMLNode& link : workflow.SelectNodes(".//qn:prerequisite")) link.SetAttribute("conflict", "true");
    EXPECT_EQ(FlagScheduleConflicts(workflow), !c.Conflicts.empty());
    std::vector<std::string> found;
    // A link sits two levels below its activity, inside the prerequisites element, so the path
    // climbs twice to find whose conflict it is.
    for (const TXMLNode& link : workflow.SelectNodes(".//qn:prerequisite[@conflict='true']"))
      found.push_back(link.SelectSingleNode("../..").GetAttribute("workflowactivityid") + "<-" +
                      link.GetAttribute("prerequisiteactivityid"));
    EXPECT_EQ(found, c.Conflicts);
  }
}

// Activity 2 runs from the 4th to the 6th and its prerequisite ends on the 5th. Postponing gives
// the 5th to the 7th, compressing the 5th to the 6th.
TEST(WorkflowActivityTimes, PostponeKeepsTheDurationCompressKeepsTheEnd) {
  TWorkflowActivityTimes times;
  times.Load(Project(false), {}, WorkflowXml(Chain));
  times.SelectActivity(2);
  TActivityTimesStates states = times.States();
  EXPECT_TRUE(states.Edit && states.Optimize && states.Postpone && states.Compress);
  EXPECT_FALSE(states.PostponeChildren) << "3 starts after 2 ends";
  EXPECT_FALSE(states.Finish) << "nothing changed yet";
  times.Postpone();
  EXPECT_EQ(Start(times.Workflow(), "2"), "2026-03-05T08:00:00");
  EXPECT_EQ(End(times.Workflow(), "2"), "2026-03-07T08:00:00");
  EXPECT_EQ(FindActivity(times.Workflow(), "2").GetAttribute("modifieddatetime"), "true");
  EXPECT_TRUE(times.Changed());
  // Now 2 starts as 1 ends and ends as 3 starts: nothing is left to move.
  EXPECT_FALSE(times.States().Postpone || times.States().Compress || times.States().PostponeChildren);

  TWorkflowActivityTimes compress;
  // A fresh object is loaded because the first one no longer has the overlap that makes
  // compressing available.
  compress.Load(Project(false), {}, WorkflowXml(Chain));
  compress.SelectActivity(2);
  compress.Compress();
  EXPECT_EQ(Start(compress.Workflow(), "2"), "2026-03-05T08:00:00");
  EXPECT_EQ(End(compress.Workflow(), "2"), "2026-03-06T08:00:00");
  // The conflict state and Finish are read after Prepare; by then the compressed workflow has no
  // overlap, and the change makes Finish available.
  compress.Prepare(ISOToDateTime("2026-01-01T00:00:00"));
  EXPECT_FALSE(compress.Conflict());
  EXPECT_TRUE(compress.States().Finish);

  // Compressing is offered only while the prerequisite finishes no later than the end.
  TWorkflowActivityTimes late;
  // The prerequisite ends on the 7th, after activity 2 ends on the 6th. Compressing would put the
  // start behind the end, whereas postponing moves both and still works.
  late.Load(Project(false), {}, WorkflowXml({{"1", "02T08", "07T08", {}}, {"2", "04T08", "06T08", {"1"}}}));
  late.SelectActivity(2);
  EXPECT_TRUE(late.States().Postpone);
  EXPECT_FALSE(late.States().Compress);
  late.Compress();
  EXPECT_EQ(Start(late.Workflow(), "2"), "2026-03-04T08:00:00") << "not offered, not done";
}

// Postponing moves the end, which published preliminary bids have to keep, so they can merely be
// compressed. A live event is the reverse: it may move but not change its length.
TEST(WorkflowActivityTimes, WhichActivitiesMayMove) {
  struct TCase {
    const char* Name;
    const char* Extra;
    bool Published;
    bool Postpone, Compress;
  };
  const std::vector<TCase> cases = {
      {"a basic activity", "", true, true, true},
      {"fixed preliminary bids, published", "isfixed=\"1\" workflowactivitytypeid=\"7\"", true, false, true},
      {"fixed preliminary bids, not published", "isfixed=\"1\" workflowactivitytypeid=\"7\"", false, true, true},
      {"a fixed live event", "isfixed=\"1\" workflowactivitytypeid=\"8\"", true, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TWorkflowActivityTimes times;
    // The overlap is the same in each case, so a command that is off is off because of the type
    // and the published flag, not for lack of something to move.
    times.Load(Project(c.Published), {}, WorkflowXml({{"1", "02T08", "05T08", {}}, {"2", "04T08", "06T08", {"1"}, c.Extra}}));
    times.SelectActivity(2);
    EXPECT_EQ(times.States().Postpone, c.Postpone);
    EXPECT_EQ(times.States().Compress, c.Compress);
  }
}

TEST(WorkflowActivityTimes, PostponeChildrenMovesOnlyDependantsThatStartTooEarly) {
  // 1 ends on the 8th: 2 (the 4th) moves, 3 (the 8th, noon) stays, yet 4, which starts before 3
  // ends, is still visited through it and moved.
  const std::vector<TActivityRow> rows = {{"1", "02T08", "08T08", {}},
                                            {"2", "04T08", "06T08", {"1"}},
                                            {"3", "08T12", "09T08", {"1"}},
                                            {"4", "09T00", "10T00", {"3"}}};
  TWorkflowActivityTimes times;
  times.Load(Project(false), {}, WorkflowXml(rows));
  // The selected activity is the one whose end pushes the others; it stays where it is.
  times.SelectActivity(1);
  ASSERT_TRUE(times.States().PostponeChildren);
  times.PostponeChildren();
  EXPECT_EQ(Start(times.Workflow(), "2"), "2026-03-08T08:00:00");
  EXPECT_EQ(End(times.Workflow(), "2"), "2026-03-10T08:00:00");
  EXPECT_EQ(Start(times.Workflow(), "3"), "2026-03-08T12:00:00");
  // An activity that is visited but left in place must not be marked, or it would be handed on as
  // changed.
  EXPECT_FALSE(FindActivity(times.Workflow(), "3").HasAttribute("modified"));
  // Activity 3 ends on the 9th at 08:00 and activity 4 started at midnight, so it moves eight
  // hours and keeps its one day.
  EXPECT_EQ(Start(times.Workflow(), "4"), "2026-03-09T08:00:00");
  EXPECT_EQ(End(times.Workflow(), "4"), "2026-03-10T08:00:00");
}

TEST(WorkflowActivityTimes, OptimizeEndsPrerequisitesAtTheStartAndStartsDependantsAtTheEnd) {
  // A published fixed preliminary-bids prerequisite is moved back all the same; the dependant
  // of the diamond is placed after the branch visited last.
  std::vector<TActivityRow> rows = Diamond;
  // The completion on the 3rd is a decoy: the moves expected below are measured from the planned
  // end, not from it.
  rows[0].Extra = "isfixed=\"1\" workflowactivitytypeid=\"7\" completiontime=\"2026-03-03T08:00:00\"";
  TWorkflowActivityTimes times;
  times.Load(Project(true), {}, WorkflowXml(rows));
  times.SelectActivity(2);
  // Activity 2 stays from the 4th to the 6th. Activity 1 moves back a day to end on the 4th, and
  // activity 4 is pulled forward from the 7th to the 6th, although activity 3, which it also
  // needs, ends on the 9th.
  times.OptimizeDependencies();
  EXPECT_EQ(End(times.Workflow(), "1"), "2026-03-04T08:00:00") << "ends when 2 starts";
  EXPECT_EQ(Start(times.Workflow(), "1"), "2026-03-01T08:00:00") << "its three days kept";
  EXPECT_EQ(Start(times.Workflow(), "4"), "2026-03-06T08:00:00") << "at the end of 2, with force";
  EXPECT_EQ(Start(times.Workflow(), "3"), "2026-03-06T08:00:00") << "not a dependant of 2";

  // Forward with force from 1 uses its end, not its completion, and never moves it itself.
  TWorkflowActivityTimes forward;
  forward.Load(Project(true), {}, WorkflowXml(rows));
  std::vector<TXMLNode> moved;
  // With force, dependants are placed exactly at the finish, earlier if need be: activity 3 goes
  // back from the 6th to the 5th and, being three days long, ends on the 8th, where activity 4
  // then starts.
  ForwardPass(forward.Workflow(), forward.Project(), FindActivity(forward.Workflow(), "1"), true, moved);
  EXPECT_EQ(Start(forward.Workflow(), "2"), "2026-03-05T08:00:00");
  EXPECT_EQ(Start(forward.Workflow(), "3"), "2026-03-05T08:00:00");
  EXPECT_EQ(Start(forward.Workflow(), "4"), "2026-03-08T08:00:00") << "after 3, the branch visited last";
  // Activities 2, 3 and 4 are reported; the starting activity is not, and activity 4 counts once
  // although two branches lead to it.
  EXPECT_EQ(moved.size(), 3u);

  // Without force a completed prerequisite counts with its completion: nothing to move.
  moved.clear();
  TWorkflowActivityTimes early;
  early.Load(Project(true), {}, WorkflowXml({rows[0], {"2", "04T08", "06T08", {"1"}}}));
  // By its planned end on the 5th activity 1 would push activity 2, which starts on the 4th. Its
  // completion on the 3rd takes that reason away.
  ForwardPass(early.Workflow(), early.Project(), FindActivity(early.Workflow(), "1"), false, moved);
  EXPECT_TRUE(moved.empty());
}

// Activity 1 needs 3, 3 needs 2 and 2 needs 1. Plain searches have to come to an end on such data,
// while the passes that move activities throw before touching anything.
TEST(WorkflowActivityTimes, ACycleIsReportedNeverLoopedOn) {
  const std::string xml = WorkflowXml({{"1", "02T08", "05T08", {"3"}}, {"2", "04T08", "06T08", {"1"}}, {"3", "07T08", "08T08", {"2"}},
                                       {"4", "09T08", "10T08", {}}});
  TWorkflowActivityTimes times;
  times.Load(Project(false), {}, xml);
  // The result is the name of an activity on the cycle, or an empty text if there is none.
  // Reaching an activity by two paths, as in the diamond, does not count.
  EXPECT_EQ(FindPrerequisiteCycle(times.Workflow()), "A1");
  EXPECT_EQ(FindPrerequisiteCycle(LoadWorkflowXML(WorkflowXml(Diamond))), "") << "a diamond is no cycle";
  // The searches end.
  EXPECT_EQ(LatestPrerequisiteFinish(times.Workflow(), FindActivity(times.Workflow(), "2")), "2026-03-08T08:00:00");
  // Both searches follow indirect links: activity 2 directly needs 1, which ends on the 5th, but 3
  // behind it ends on the 8th. In the other direction 3 starts on the 7th, but 1 behind it starts
  // on the 2nd.
  EXPECT_EQ(EarliestDependantStart(times.Workflow(), FindActivity(times.Workflow(), "2")), "2026-03-02T08:00:00");
  times.SelectActivity(2);
  const TActivityTimesStates states = times.States();
  EXPECT_TRUE(states.Postpone);
  // The passes refuse before they move anything.
  const std::string before = times.Workflow().Xml();
  // Both ways into the passes are tried, the command on the object and the direct call. Reaching
  // the failure line means that the call returned without throwing.
  for (int command = 0; command < 2; ++command) {
    try {
      std::vector<TXMLNode> moved;
      if (command == 0)
        times.OptimizeDependencies();
      else
        ForwardPass(times.Workflow(), times.Project(), times.Selected(), false, moved);
      ADD_FAILURE() << "no cycle reported";
    } catch (const EWorkflowError& error) {
      EXPECT_NE(std::string(error.what()).find("depends on itself through its prerequisites"), std::string::npos);
    }
  }
  // Comparing the whole text shows that the refusal left no half-finished move and no marks
  // behind.
  EXPECT_EQ(times.Workflow().Xml(), before);
  EXPECT_FALSE(times.Changed());
  // An activity outside the cycle still moves.
  times.SelectActivity(4);
  // The cycle is still in the workflow, so this shows that the refusal depends on the activity
  // selected, not on the document as a whole.
  EXPECT_NO_THROW(times.OptimizeDependencies());
}

// The selection is a mark on the activity in the workflow itself, so it arrives with the loaded
// document and must survive the replacement of the activity by an edited one.
TEST(WorkflowActivityTimes, SelectingTakesAWholeNumberAndTheEditorsActivityStaysSelected) {
  TWorkflowActivityTimes times;
  times.Load(Project(false), {},
             WorkflowXml({{"1", "02T08", "05T08", {}}, {"2", "04T08", "06T08", {"1"}, "selected=\"true\""},
                          {"A7C1", "04T08", "06T08", {}}}));
  EXPECT_EQ(times.Selected().GetAttribute("workflowactivityid"), "2") << "as the workflow came";
  times.SelectActivity(1);
  // Selecting another activity has to take the mark off the former one; two marked activities
  // would leave the selection ambiguous.
  EXPECT_EQ(times.Workflow().SelectNodes("qn:workflowactivity[@selected='true']").Count(), 1);
  times.SelectActivity(0);  // a key that is no number reads as 0 and names nothing
  EXPECT_FALSE(times.Selected());
  EXPECT_FALSE(times.States().Edit);
  times.SelectActivity(2);
  // Edits go to a copy, so the workflow is untouched until ReplaceSelected is given the text.
  TXMLNode edited = CopyWorkflowElement(times.Selected());
  edited.SetAttribute("starttime", "2026-03-05T08:00:00");
  // The edited activity comes back without the mark, so ReplaceSelected has to set it again for
  // the selection to hold.
  edited.RemoveAttribute("selected");
  times.ReplaceSelected(edited.Xml());
  EXPECT_EQ(times.Selected().GetAttribute("starttime"), "2026-03-05T08:00:00");
  EXPECT_EQ(times.Selected().GetAttribute("selected"), "true");
  EXPECT_TRUE(times.Changed());
}

}  // namespace
