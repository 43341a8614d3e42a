#pragma once
// Activity times: the scheduling-conflict rule (an activity starts before one of its
// prerequisites finishes) and the commands that move an activity or the activities depending on
// it until none is left, on a private copy of the workflow. Times are UTC ISO texts, compared as
// texts. The searches follow prerequisite links and never loop: a search that meets an activity
// twice on one path stops there, and a command that would move along a cycle raises
// SErrorPrerequisiteCycle before it moves anything.

#include <functional>
#include <string>
#include <vector>

#include "client/workflow/UnitWorkflowDocument.h"

inline constexpr const char* ActivityTimesNamespace = "TFormWorkflowActivityTimes";
inline constexpr const char* SErrorPrerequisiteCycle =
    "_CErrorPrerequisiteCycle|The activity \"%s\" depends on itself through its prerequisites.  Please remove one of "
    "its dependencies and try again.";

// Its completiontime when present, else its endtime.
std::string ActivityFinishTime(const TXMLNode& activity);
// The activities the activity names as prerequisites (links to activities the workflow does not
// hold are skipped), and those that name it, in document order.
std::vector<TXMLNode> PrerequisiteActivities(const TXMLNode& workflow, const TXMLNode& activity);
std::vector<TXMLNode> DependantActivities(const TXMLNode& workflow, const TXMLNode& activity);
// The greatest finish time among every activity reached through prerequisite links, and the
// smallest start among every activity that reaches this one; empty when there is none.
std::string LatestPrerequisiteFinish(const TXMLNode& workflow, const TXMLNode& activity);
std::string EarliestDependantStart(const TXMLNode& workflow, const TXMLNode& activity);
// True when the other activity is reached from the activity through prerequisite links.
bool DependsOn(const TXMLNode& workflow, const TXMLNode& activity, const TXMLNode& other);
// The name of an activity that reaches itself through prerequisite links; empty when the links
// form no cycle.
std::string FindPrerequisiteCycle(const TXMLNode& workflow);

// Removes every conflict mark, then marks each prerequisite link whose activity starts before the
// named activity's finish time; true when it marked any.
bool FlagScheduleConflicts(const TXMLNode& workflow);
// True when a link flagged in conflict starts from the activity or names it as the prerequisite.
bool HasConflictsOfActivity(const TXMLNode& workflow, const std::string& activityId);

// Everything but a fixed preliminary-bids activity of a project whose bids are published.
bool IsActivityMovable(const TXMLNode& activity, const TXMLNode& project);
// Everything but a fixed live-event activity.
bool IsActivityCompressible(const TXMLNode& activity);

// The moves; each marks what it moved modified and modifieddatetime and adds it to moved.
// Dependants of the activity start at its finish (its end with force); prerequisites end when it
// starts. Both raise SErrorPrerequisiteCycle, with nothing moved, when the walk meets a cycle.
void ForwardPass(const TXMLNode& workflow, const TXMLNode& project, const TXMLNode& activity, bool force,
                 std::vector<TXMLNode>& moved);
void BackwardPass(const TXMLNode& workflow, const TXMLNode& activity, std::vector<TXMLNode>& moved);

struct TActivityTimesStates {
  bool Edit = false;
  bool Postpone = false;
  bool Compress = false;
  bool PostponeChildren = false;
  bool Optimize = false;
  bool Finish = false;
};

// What the "Adjust Activity Times" dialog holds and does without its widgets.
class TWorkflowActivityTimes {
public:
  // The workflow text parsed into the dialog's own document; nothing selected, nothing changed.
  void Load(const TXMLNode& project, const TXMLNode& catalogue, const std::string& workflowXml);
  // The view data computed for that moment and the conflicts flagged: before every rendering.
  void Prepare(TDateTime nowUtc);

  const TXMLNode& Workflow() const { return FWorkflow; }
  const TXMLNode& Project() const { return FProject; }
  const TXMLNode& Catalogue() const { return FCatalogue; }
  const TXMLNode& Selected() const { return FSelected; }
  bool Changed() const { return FChanged; }
  bool Conflict() const { return FConflict; }

  // The chart's call-back: the activity whose key is the number written as decimal text gets
  // selected, every other loses it; a key that is no whole number selects nothing.
  void SelectActivity(int tag);
  TActivityTimesStates States() const;

  void Postpone();
  void Compress();
  void PostponeChildren();
  void OptimizeDependencies();
  // The activity the editor handed back takes the selected one's place and stays selected.
  void ReplaceSelected(const std::string& activityXml);

private:
  void Moved(const std::vector<TXMLNode>& moved);
  TXMLNode FProject, FCatalogue, FWorkflow, FSelected;
  bool FChanged = false;
  bool FConflict = false;
};

inline constexpr const char* ActivityTimesStyleSheet = "workflow/gantt.xsl";
// The chart of the dialog's workflow from the Gantt style sheet (parameters event, workflow and
// UpdatingActivityTimes), or with conflicts its conflict pane (start mode "conflicts").
std::string RenderActivityTimes(const TWorkflowActivityTimes& times, bool conflicts);
