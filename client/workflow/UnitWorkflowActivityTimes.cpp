/*
 * Finds and resolves scheduling conflicts between workflow activities by walking their
 * prerequisite links and rewriting their times in the XML. The searches follow the links in either
 * direction and tell activities apart by workflowactivityid; the moving passes recurse along the
 * same links after a cycle check. The dialog model keeps its own parsed workflow and a selected
 * node inside it. Load has to come first, Prepare then refreshes the conflict flag, and States
 * derives from times and flag which commands are open. Commands mark what they move and set
 * FChanged but leave FConflict alone, so Prepare must run again after them.
 */
#include "client/workflow/UnitWorkflowActivityTimes.h"

#include <algorithm>
#include <set>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/workflow/UnitWorkflowAdministration.h"
#include "client/workflow/UnitWorkflowViewData.h"
#include "platform/xml/XmlXslt.h"

namespace {

std::string Key(const TXMLNode& activity) { return activity.GetAttribute("workflowactivityid"); }

// The activity's name fills the %s of the translated message.
[[noreturn]] void RaiseCycle(const TXMLNode& activity) {
  throw EWorkflowError(Format(Translate(ActivityTimesNamespace, SErrorPrerequisiteCycle), {activity.GetAttribute("name")}));
}

// Every activity reached from the activity along the links (prerequisites, or dependants),
// each once, without the activity itself.
std::vector<TXMLNode> Reached(const TXMLNode& workflow, const TXMLNode& activity, bool dependants) {
  std::vector<TXMLNode> found;
  // Seeding the set with the starting key keeps the activity out of its own result, even when a
  // cycle leads back to it.
  std::set<std::string> seen{Key(activity)};
  std::vector<TXMLNode> pending{activity};
  while (!pending.empty()) {
    // Taking from the back makes this a depth-first walk. The callers only take a maximum, a
    // minimum or test membership, so the order of the result does not matter to them.
    const TXMLNode next = pending.back();
    pending.pop_back();
    for (const TXMLNode& linked :
         dependants ? DependantActivities(workflow, next) : PrerequisiteActivities(workflow, next)) {
      // An activity reached by two routes is kept and expanded once. This also ends the walk on
      // cyclic links.
      if (!seen.insert(Key(linked)).second) continue;
      found.push_back(linked);
      pending.push_back(linked);
    }
  }
  return found;
}

// The first activity met twice on one path from the activity; nothing when the walk is free of
// cycles.
TXMLNode CycleFrom(const TXMLNode& workflow, const TXMLNode& activity, bool dependants, std::vector<std::string>& path,
                   std::set<std::string>& done) {
  // The path holds the chain from the start down to here, while done holds activities whose whole
  // subtree proved free of cycles. If A needs B and B needs A, the path grows to A, B and the
  // second visit to A returns A.
  const std::string key = Key(activity);
  if (std::find(path.begin(), path.end(), key) != path.end()) return activity;
  // Without this, activities shared by several routes would be walked again for each route, which
  // multiplies quickly in a dense network.
  if (done.count(key)) return {};
  path.push_back(key);
  for (const TXMLNode& linked : dependants ? DependantActivities(workflow, activity) : PrerequisiteActivities(workflow, activity))
    if (const TXMLNode cycle = CycleFrom(workflow, linked, dependants, path, done)) return cycle;
  // Reached only when no cycle was found below; after a hit the path keeps its entries, so a
  // caller must not reuse it.
  path.pop_back();
  done.insert(key);
  return {};
}

void CheckNoCycle(const TXMLNode& workflow, const TXMLNode& activity, bool dependants) {
  std::vector<std::string> path;
  std::set<std::string> done;
  if (const TXMLNode cycle = CycleFrom(workflow, activity, dependants, path, done)) RaiseCycle(cycle);
}

// One pass can move the same activity several times when several routes lead to it; the node
// comparison lists it once. Both attributes are flags here, so modifieddatetime receives "true"
// and not a time.
void MarkMoved(const TXMLNode& activity, std::vector<TXMLNode>& moved) {
  activity.SetAttribute("modified", "true");
  activity.SetAttribute("modifieddatetime", "true");
  if (std::none_of(moved.begin(), moved.end(), [&](const TXMLNode& m) { return m.IsSameNode(activity); }))
    moved.push_back(activity);
}

// Start at the time, the duration kept.
void MoveTo(const TXMLNode& activity, const std::string& start) {
  // The duration must be read before starttime is overwritten. An activity from 09:00 to 11:00
  // moved to 13:00 then ends at 15:00.
  const TDateTime duration =
      WorkflowDateTime(activity.GetAttribute("endtime")) - WorkflowDateTime(activity.GetAttribute("starttime"));
  activity.SetAttribute("starttime", start);
  activity.SetAttribute("endtime", WorkflowDateTimeText(WorkflowDateTime(start) + duration));
}

// Has no stop of its own on cyclic links, so ForwardPass checks for cycles first. Example without
// force: A finishes at 12:00 and B, 10:00 to 11:00, depends on it. B moves to 12:00 to 13:00, and
// C, which depends on B and starts at 12:30, then moves to 13:00.
void Forward(const TXMLNode& workflow, const TXMLNode& project, const TXMLNode& activity, bool force,
             std::vector<TXMLNode>& moved) {
  const std::string completion = activity.GetAttribute("completiontime");
  const std::string t = force || completion.empty() ? activity.GetAttribute("endtime") : completion;
  for (const TXMLNode& dependant : DependantActivities(workflow, activity)) {
    // Without force a dependant only moves later, and one that already starts late enough keeps
    // its gap. With force every movable dependant is set to the time, whether that is earlier or
    // later.
    if (IsActivityMovable(dependant, project) && (force || dependant.GetAttribute("starttime") < t)) {
      MoveTo(dependant, t);
      MarkMoved(dependant, moved);
    }
    // The walk goes on even below a dependant that stayed put, because its own dependants may
    // still start before it finishes.
    Forward(workflow, project, dependant, force, moved);
  }
}

// Relies on the cycle check in BackwardPass to terminate. Each prerequisite is set to end exactly
// at this start, even if it ended earlier: with a start of 14:00, one from 09:00 to 10:30 becomes
// 12:30 to 14:00.
void Backward(const TXMLNode& workflow, const TXMLNode& activity, std::vector<TXMLNode>& moved) {
  const TDateTime start = WorkflowDateTime(activity.GetAttribute("starttime"));
  for (const TXMLNode& prerequisite : PrerequisiteActivities(workflow, activity)) {
    const TDateTime duration =
        WorkflowDateTime(prerequisite.GetAttribute("endtime")) - WorkflowDateTime(prerequisite.GetAttribute("starttime"));
    prerequisite.SetAttribute("endtime", WorkflowDateTimeText(start));
    prerequisite.SetAttribute("starttime", WorkflowDateTimeText(start - duration));
    MarkMoved(prerequisite, moved);
    // Recursing after the move lets the next level line up with the prerequisite's new start.
    Backward(workflow, prerequisite, moved);
  }
}

}  // namespace

std::string ActivityFinishTime(const TXMLNode& activity) {
  const std::string completion = activity.GetAttribute("completiontime");
  return completion.empty() ? activity.GetAttribute("endtime") : completion;
}

// The result follows the order of the links on the activity, and a prerequisite named by two links
// appears twice.
std::vector<TXMLNode> PrerequisiteActivities(const TXMLNode& workflow, const TXMLNode& activity) {
  std::vector<TXMLNode> found;
  for (const TXMLNode& link : activity.SelectNodes("qn:prerequisites/qn:prerequisite"))
    if (const TXMLNode prerequisite = FindActivity(workflow, link.GetAttribute("prerequisiteactivityid")))
      found.push_back(prerequisite);
  return found;
}

std::vector<TXMLNode> DependantActivities(const TXMLNode& workflow, const TXMLNode& activity) {
  std::vector<TXMLNode> found;
  const std::string key = Key(activity);
  // An empty key would otherwise match links whose prerequisiteactivityid is present but empty.
  if (key.empty()) return found;
  // Links are stored only on the depending activity, so the reverse direction scans the whole
  // workflow at each call.
  for (const TXMLNode& other : workflow.SelectNodes("qn:workflowactivity"))
    if (other.SelectSingleNode("qn:prerequisites/qn:prerequisite[@prerequisiteactivityid=" + XPathStringLiteral(key) + "]"))
      found.push_back(other);
  return found;
}

// Indirect prerequisites count too, whereas FlagScheduleConflicts compares direct links only. The
// empty starting text sorts before any other, so the first finish time replaces it.
std::string LatestPrerequisiteFinish(const TXMLNode& workflow, const TXMLNode& activity) {
  std::string latest;
  for (const TXMLNode& prerequisite : Reached(workflow, activity, false))
    latest = std::max(latest, ActivityFinishTime(prerequisite));
  return latest;
}

std::string EarliestDependantStart(const TXMLNode& workflow, const TXMLNode& activity) {
  std::string earliest;
  // The flag is needed because an empty text sorts before every time; without it the first start
  // could never replace the initial value.
  bool any = false;
  for (const TXMLNode& dependant : Reached(workflow, activity, true)) {
    const std::string start = dependant.GetAttribute("starttime");
    if (!any || start < earliest) earliest = start;
    any = true;
  }
  return earliest;
}

// Reached leaves out the activity it starts from, so an activity never counts as depending on
// itself here, even within a cycle.
bool DependsOn(const TXMLNode& workflow, const TXMLNode& activity, const TXMLNode& other) {
  const std::string key = Key(other);
  for (const TXMLNode& reached : Reached(workflow, activity, false))
    if (Key(reached) == key) return true;
  return false;
}

std::string FindPrerequisiteCycle(const TXMLNode& workflow) {
  // Shared by all starting points, so activities cleared from one start are not explored again
  // from the next; the path starts empty each time.
  std::set<std::string> done;
  for (const TXMLNode& activity : workflow.SelectNodes("qn:workflowactivity")) {
    std::vector<std::string> path;
    if (const TXMLNode cycle = CycleFrom(workflow, activity, false, path, done)) return cycle.GetAttribute("name");
  }
  return {};
}

bool FlagScheduleConflicts(const TXMLNode& workflow) {
  // Old marks go first, so a link whose conflict has been resolved does not keep its mark.
  for (const TXMLNode& link : workflow.SelectNodes("qn:workflowactivity/qn:prerequisites/qn:prerequisite"))
    link.RemoveAttribute("conflict");
  bool any = false;
  for (const TXMLNode& activity : workflow.SelectNodes("qn:workflowactivity")) {
    const std::string start = activity.GetAttribute("starttime");
    for (const TXMLNode& link : activity.SelectNodes("qn:prerequisites/qn:prerequisite")) {
      const TXMLNode prerequisite = FindActivity(workflow, link.GetAttribute("prerequisiteactivityid"));
      // Starting exactly at the finish is no conflict: with a finish of 10:00, a start of 10:00
      // passes and 09:59 is marked.
      if (!prerequisite || !(start < ActivityFinishTime(prerequisite))) continue;
      link.SetAttribute("conflict", "true");
      any = true;
    }
  }
  return any;
}

bool HasConflictsOfActivity(const TXMLNode& workflow, const std::string& activityId) {
  if (activityId.empty()) return false;
  // Reads the marks left by the last FlagScheduleConflicts. Two parents up from a link, past its
  // qn:prerequisites, is the activity that holds it.
  for (const TXMLNode& link : workflow.SelectNodes("qn:workflowactivity/qn:prerequisites/qn:prerequisite[@conflict='true']"))
    if (link.GetAttribute("prerequisiteactivityid") == activityId ||
        Key(link.ParentNode().ParentNode()) == activityId)
      return true;
  return false;
}

// Without a project node the published test cannot hold, so the activity counts as movable.
bool IsActivityMovable(const TXMLNode& activity, const TXMLNode& project) {
  return !(activity.GetAttribute("isfixed") == "1" && activity.GetAttribute("workflowactivitytypeid") == "7" && project &&
           project.GetAttribute("havebidspublished") == "1");
}

bool IsActivityCompressible(const TXMLNode& activity) {
  return !(activity.GetAttribute("isfixed") == "1" && activity.GetAttribute("workflowactivitytypeid") == "8");
}

void ForwardPass(const TXMLNode& workflow, const TXMLNode& project, const TXMLNode& activity, bool force,
                 std::vector<TXMLNode>& moved) {
  // Checks the same direction that Forward walks, and completes before the first change, so a
  // raised error leaves the times as they were.
  CheckNoCycle(workflow, activity, true);
  Forward(workflow, project, activity, force, moved);
}

void BackwardPass(const TXMLNode& workflow, const TXMLNode& activity, std::vector<TXMLNode>& moved) {
  CheckNoCycle(workflow, activity, false);
  Backward(workflow, activity, moved);
}

// ---- The dialog's model ----------------------------------------------------------------------------

void TWorkflowActivityTimes::Load(const TXMLNode& project, const TXMLNode& catalogue, const std::string& workflowXml) {
  FProject = project;
  FCatalogue = catalogue;
  FWorkflow = LoadWorkflowXML(workflowXml);
  if (FWorkflow.NodeName() != "qn:workflow") throw EWorkflowError(Translate(WorkflowNamespace, SErrorNoWorkflowAnswer));
  FSelected = TXMLNode();
  // A selection already marked in the text is taken over; if several activities are marked, the
  // last in document order wins.
  for (const TXMLNode& activity : FWorkflow.SelectNodes("qn:workflowactivity[@selected='true']")) FSelected = activity;
  FChanged = false;
  FConflict = false;
}

void TWorkflowActivityTimes::Prepare(TDateTime nowUtc) {
  ComputeViewData(FWorkflow, FProject, FCatalogue, nowUtc);
  // Apart from the reset in Load, this is the one place where FConflict changes.
  FConflict = FlagScheduleConflicts(FWorkflow);
}

// Keys are compared as text, so tag 7 matches "7" but not "07". A tag that matches nothing clears
// the selection.
void TWorkflowActivityTimes::SelectActivity(int tag) {
  FSelected = TXMLNode();
  const std::string key = IntToStr(tag);
  for (const TXMLNode& activity : FWorkflow.SelectNodes("qn:workflowactivity")) {
    if (Key(activity) == key) {
      activity.SetAttribute("selected", "true");
      FSelected = activity;
    } else {
      activity.RemoveAttribute("selected");
    }
  }
}

TActivityTimesStates TWorkflowActivityTimes::States() const {
  TActivityTimesStates states;
  // Finish does not depend on a selection, so it is settled before the early return.
  states.Finish = FChanged && !FConflict;
  if (!FSelected) return states;
  states.Edit = states.Optimize = true;
  const std::string s = FSelected.GetAttribute("starttime");
  const std::string e = FSelected.GetAttribute("endtime");
  const std::string p = LatestPrerequisiteFinish(FWorkflow, FSelected);
  const std::string d = EarliestDependantStart(FWorkflow, FSelected);
  // When the activity already fits exactly between its prerequisites and dependants, or has none
  // on a side, only Edit and Optimize stay open.
  if ((p.empty() || p == s) && (d.empty() || d == e)) return states;
  states.Postpone = IsActivityMovable(FSelected, FProject) && s < p;
  // Compressing keeps the end, so the end must not lie before the latest prerequisite finish. With
  // that finish at 12:00, an activity from 10:00 to 15:00 can shrink to 12:00 to 15:00, but one
  // from 10:00 to 11:00 can only be postponed.
  states.Compress = IsActivityCompressible(FSelected) && s < p && !(e < p);
  const std::string finish = ActivityFinishTime(FSelected);
  for (const TXMLNode& dependant : DependantActivities(FWorkflow, FSelected))
    if (dependant.GetAttribute("starttime") < finish && IsActivityMovable(dependant, FProject)) states.PostponeChildren = true;
  return states;
}

void TWorkflowActivityTimes::Moved(const std::vector<TXMLNode>& moved) {
  // An empty list leaves the flag as it was, so earlier changes are not forgotten.
  if (!moved.empty()) FChanged = true;
}

void TWorkflowActivityTimes::Postpone() {
  if (!States().Postpone) return;
  // The state test guarantees a non-empty finish time later than the start. Dependants stay where
  // they are; PostponeChildren moves those.
  MoveTo(FSelected, LatestPrerequisiteFinish(FWorkflow, FSelected));
  std::vector<TXMLNode> moved;
  MarkMoved(FSelected, moved);
  Moved(moved);
}

void TWorkflowActivityTimes::Compress() {
  if (!States().Compress) return;
  // Only the start moves, so the duration shrinks while dependants see the same end.
  FSelected.SetAttribute("starttime", LatestPrerequisiteFinish(FWorkflow, FSelected));
  std::vector<TXMLNode> moved;
  MarkMoved(FSelected, moved);
  Moved(moved);
}

void TWorkflowActivityTimes::PostponeChildren() {
  if (!States().PostponeChildren) return;
  std::vector<TXMLNode> moved;
  ForwardPass(FWorkflow, FProject, FSelected, false, moved);
  Moved(moved);
}

void TWorkflowActivityTimes::OptimizeDependencies() {
  if (!FSelected) return;
  // Both walks are checked before either moves anything.
  CheckNoCycle(FWorkflow, FSelected, false);
  CheckNoCycle(FWorkflow, FSelected, true);
  std::vector<TXMLNode> moved;
  // The selected activity is the fixed point: its prerequisites are packed up against its start,
  // then its dependants, with force, against its end, closing gaps as well as overlaps.
  BackwardPass(FWorkflow, FSelected, moved);
  ForwardPass(FWorkflow, FProject, FSelected, true, moved);
  Moved(moved);
}

void TWorkflowActivityTimes::ReplaceSelected(const std::string& activityXml) {
  if (!FSelected) return;
  const TXMLNode edited = LoadWorkflowXML(activityXml);
  const TXMLNode copy = ReplaceNode(FSelected, edited);
  copy.SetAttribute("selected", "true");
  // The old node has left the tree, so the selection must point to the node that ReplaceNode
  // returned. The change flag is set without comparing old and new.
  FSelected = copy;
  FChanged = true;
}

// The workflow goes in twice, as the document to transform and as a parameter. The catalogue is
// passed only when there is one.
std::string RenderActivityTimes(const TWorkflowActivityTimes& times, bool conflicts) {
  TXSLProcessor processor = WorkflowStyleSheetTemplate(ActivityTimesStyleSheet).CreateProcessor();
  processor.AddParameter("event", times.Project());
  processor.AddParameter("workflow", times.Workflow());
  if (times.Catalogue()) processor.AddParameter("WorkflowINI", times.Catalogue());
  processor.AddParameter("UpdatingActivityTimes", "true");
  if (conflicts) processor.SetStartMode("conflicts");
  return processor.Transform(times.Workflow());
}
