#pragma once
// Project notes: the state of the "Project Note" dialog without its widgets (the two targets,
// the radio buttons, Finish), the note it hands back, and where a saved note goes in the copy.
// A note belongs either to an activity (in its qn:workflownotes) or to an attendee (directly
// under qn:workflow).

#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* SPromptDeleteNote = "_CPromptDeleteNote|Are you sure you want to delete the specified note?";

class TWorkflowNoteEditor {
public:
  // noteXml empty: a new note. The lists hold the workflow's activities and the project's
  // attendees in document order.
  void Load(const std::string& noteXml, const TXMLNode& project, const TXMLNode& workflow);

  const std::vector<std::string>& ActivityNames() const { return FActivityNames; }
  const std::vector<std::string>& AttendeeNames() const { return FAttendeeNames; }

  // The radio buttons: checked and enabled; the boxes: enabled and selected index (-1 none).
  bool AttendeeChecked() const { return FAttendeeChecked; }
  bool RadioButtonsEnabled() const { return FRadioEnabled; }
  bool AttendeeBoxEnabled() const;
  bool ActivityBoxEnabled() const;
  int ActivityIndex() const { return FActivityIndex; }
  int AttendeeIndex() const { return FAttendeeIndex; }
  const std::string& Text() const { return FText; }
  bool Modified() const { return FModified; }

  // A click on a radio button (attendee true: "Assign this note to an a&ttendee:").
  void CheckTarget(bool attendee);
  void SelectActivity(int index);
  void SelectAttendee(int index);
  void SetText(const std::string& text);

  bool CanFinish() const;
  // The note element written from the dialog: its target, the submitter, the time and the text.
  std::string NoteXml(const std::string& signedInUserId, TDateTime nowUtc) const;

private:
  void RadioChanged();

  TXMLNode FNote;
  TXMLNode FProject;
  std::vector<std::string> FActivityKeys, FActivityNames, FAttendeeKeys, FAttendeeNames;
  int FActivityIndex = -1, FAttendeeIndex = -1;
  int FActivityRemembered = -1, FAttendeeRemembered = -1;
  bool FBothKnown = false;
  bool FRadioEnabled = true;
  bool FAttendeeChecked = false;
  bool FModified = false;
  std::string FText;
};

// The note a new-note command starts from: both keys as given (an empty one left out).
std::string NewNoteXml(const std::string& workflowActivityId, const std::string& eventAttendeeId);
// Puts the service's answer into the copy: replaces the note that lives there (old has a parent
// and a grandparent), else appends it under its activity's qn:workflownotes (created when
// missing) or directly under the workflow. The element now in the copy; true in replaced when it
// took the old one's place.
TXMLNode PlaceSavedNote(const TXMLNode& workflow, const TXMLNode& oldNote, const TXMLNode& answer, bool* replaced = nullptr);
