/*
 * Holds the state of a note being edited, turns it into XML to send, and places the service's
 * answer in the workflow copy. Load has to come first: it fills the lists of activities and
 * attendees that the selected indexes refer to. The checked radio button decides which index
 * counts, in CanFinish as well as in NoteXml. PlaceSavedNote does not use the editor and works on
 * the elements it is given.
 */
#include "client/workflow/UnitWorkflowNotes.h"

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitSMUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/workflow/UnitWorkflowDocument.h"

namespace {

int PositionOf(const std::vector<std::string>& keys, const std::string& key) {
  if (key.empty()) return -1;
  const auto it = std::find(keys.begin(), keys.end(), key);
  return it == keys.end() ? -1 : static_cast<int>(it - keys.begin());
}

}  // namespace

void TWorkflowNoteEditor::Load(const std::string& noteXml, const TXMLNode& project, const TXMLNode& workflow) {
  FNote = LoadWorkflowXML(noteXml.empty() ? std::string("<qn:workflownote xmlns:qn=\"quarnel-node-2.2\" />") : noteXml);
  FProject = project;
  FActivityKeys.clear();
  FActivityNames.clear();
  FAttendeeKeys.clear();
  FAttendeeNames.clear();
  for (const TXMLNode& activity : WorkflowActivities(workflow)) {
    FActivityKeys.push_back(activity.GetAttribute("workflowactivityid"));
    FActivityNames.push_back(activity.GetAttribute("name"));
  }
  for (const TXMLNode& attendee : ProjectAttendees(project)) {
    FAttendeeKeys.push_back(attendee.GetAttribute("eventattendeeid"));
    FAttendeeNames.push_back(GetUserDisplayName(attendee));
  }
  // The checked side follows the attribute, not the look-up: a note whose attendee is not in the
  // project still opens on the attendee side, with index -1.
  FAttendeeChecked = !FNote.GetAttribute("eventattendeeid").empty();
  FAttendeeIndex = FAttendeeRemembered = PositionOf(FAttendeeKeys, FNote.GetAttribute("eventattendeeid"));
  FActivityIndex = FActivityRemembered = PositionOf(FActivityKeys, FNote.GetAttribute("workflowactivityid"));
  const bool attendeeKnown = FAttendeeIndex >= 0;
  const bool activityKnown = FActivityIndex >= 0;
  FBothKnown = attendeeKnown && activityKnown;
  // With exactly one target found the radio buttons are locked. With both found they choose
  // between two fixed targets, and with neither found the user picks from the boxes.
  FRadioEnabled = attendeeKnown == activityKnown;
  RadioChanged();
  FText = BrTextToText(FNote.GetAttribute("notes"));
  // RadioChanged sets FModified, so this reset has to follow it; otherwise a note just loaded
  // could already pass CanFinish.
  FModified = false;
}

bool TWorkflowNoteEditor::AttendeeBoxEnabled() const { return !FBothKnown && FRadioEnabled && FAttendeeChecked; }
bool TWorkflowNoteEditor::ActivityBoxEnabled() const { return !FBothKnown && FRadioEnabled && !FAttendeeChecked; }

// The side left is remembered and cleared, the side entered gets its remembered index back. With
// activity 2 selected, a switch to the attendee gives FActivityRemembered 2 and FActivityIndex -1;
// switching back restores 2. If Load found both targets, neither index is cleared.
void TWorkflowNoteEditor::RadioChanged() {
  if (FAttendeeChecked) {
    FAttendeeIndex = FAttendeeRemembered;
  } else if (FAttendeeIndex >= 0 && !FBothKnown) {
    FAttendeeRemembered = FAttendeeIndex;
    FAttendeeIndex = -1;
  }
  if (!FAttendeeChecked) {
    FActivityIndex = FActivityRemembered;
  } else if (FActivityIndex >= 0 && !FBothKnown) {
    FActivityRemembered = FActivityIndex;
    FActivityIndex = -1;
  }
  FModified = true;
}

void TWorkflowNoteEditor::CheckTarget(bool attendee) {
  if (!FRadioEnabled) return;
  FAttendeeChecked = attendee;
  RadioChanged();
}

void TWorkflowNoteEditor::SelectActivity(int index) {
  // -1 clears the selection; other indexes outside the list are ignored and leave FModified alone.
  if (index < -1 || index >= static_cast<int>(FActivityKeys.size())) return;
  FActivityIndex = index;
  FModified = true;
}

void TWorkflowNoteEditor::SelectAttendee(int index) {
  if (index < -1 || index >= static_cast<int>(FAttendeeKeys.size())) return;
  FAttendeeIndex = index;
  FModified = true;
}

void TWorkflowNoteEditor::SetText(const std::string& text) {
  if (text == FText) return;
  FText = text;
  FModified = true;
}

bool TWorkflowNoteEditor::CanFinish() const {
  if (!FModified || FText.empty()) return false;
  return FAttendeeChecked ? FAttendeeIndex >= 0 : FActivityIndex >= 0;
}

std::string TWorkflowNoteEditor::NoteXml(const std::string& signedInUserId, TDateTime nowUtc) const {
  const TXMLNode note = CopyWorkflowElement(FNote);
  // Only one target goes out: the other side's key is removed, even when Load found both.
  if (FAttendeeChecked) {
    SetAttribute(note, "eventattendeeid",
                 FAttendeeIndex >= 0 ? FAttendeeKeys[static_cast<std::size_t>(FAttendeeIndex)] : std::string());
    note.RemoveAttribute("workflowactivityid");
  } else {
    SetAttribute(note, "workflowactivityid",
                 FActivityIndex >= 0 ? FActivityKeys[static_cast<std::size_t>(FActivityIndex)] : std::string());
    note.RemoveAttribute("eventattendeeid");
  }
  const TXMLNode submitter = FindAttendeeOfUser(FProject, signedInUserId);
  SetAttribute(note, "submitterattendeeid", submitter ? submitter.GetAttribute("eventattendeeid") : std::string());
  note.SetAttribute("notedatetime", WorkflowDateTimeText(nowUtc));
  SetAttribute(note, "notes", TextToBrText(FText));
  SetXmlModifiedFlag(note);
  return note.Xml();
}

std::string NewNoteXml(const std::string& workflowActivityId, const std::string& eventAttendeeId) {
  return "<qn:workflownote xmlns:qn=\"quarnel-node-2.2\" eventattendeeid=\"" + QuarnelEscapeAttribute(eventAttendeeId) +
         "\" workflowactivityid=\"" + QuarnelEscapeAttribute(workflowActivityId) + "\" />";
}

TXMLNode PlaceSavedNote(const TXMLNode& workflow, const TXMLNode& oldNote, const TXMLNode& answer, bool* replaced) {
  if (replaced) *replaced = false;
  // Replacing needs a note inside this same copy. One that is the root of its own document has no
  // grandparent and is appended below.
  if (oldNote && oldNote.ParentNode() && oldNote.ParentNode().ParentNode() &&
      oldNote.OwnerDocument().RawDoc() == workflow.OwnerDocument().RawDoc()) {
    const TXMLNode oldParent = oldNote.ParentNode();
    // A note moved from an activity to an attendee differs in its keys, so it is removed and
    // appended under the workflow.
    const bool stays = answer.GetAttribute("workflowactivityid") == oldNote.GetAttribute("workflowactivityid") &&
                       answer.GetAttribute("eventattendeeid") == oldNote.GetAttribute("eventattendeeid");
    if (stays) {
      if (replaced) *replaced = true;
      return ReplaceNode(oldNote, answer);
    }
    // A note given another target moves to where that target keeps its notes.
    oldParent.RemoveChild(oldNote);
  }
  const std::string activityId = answer.GetAttribute("workflowactivityid");
  TXMLNode parent = workflow;
  // If the activity is not found, the workflow stays the parent, so the note still gets a place.
  if (!activityId.empty()) {
    if (const TXMLNode activity = FindActivity(workflow, activityId))
      parent = SelectOrCreateNode(activity, "qn:workflownotes", WorkflowNamespaceURI);
  }
  return parent.AppendChild(workflow.OwnerDocument().ImportNode(answer, true));
}
