#pragma once
// One attendee's status in one activity (qn:attendeestatus) as the two status dialogs edit it:
// the administrator's "Attendee Status" (status, time and notes) and the attendee's "Activity
// Status" (status and comment). No widgets and no requests: the callers send the element and put
// the service's answer in place.

#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* SNoStatus = "_CNoStatus|(no status)";
inline constexpr const char* SErrorNoActivity =
    "_CErrorNoActivity|The specified activity does not exist.  Please refresh your data and try again.";
inline constexpr const char* SResponseNotInvited = "_CResponseNotInvited|You are not invited to this project.";

// The status box of an activity: names in document order and their workflowactivitystatusid
// values entry for entry; without a default status "(no status)" (Caption as given) comes first
// with an empty identifier.
struct TActivityStatusChoices {
  std::vector<std::string> Names;
  std::vector<std::string> Ids;
  int DefaultIndex = -1;  // the default status's entry, -1 without one
  // The entry of the identifier; else the default's; else the first (-1 for an empty box).
  int IndexOf(const std::string& id) const;
};
TActivityStatusChoices ActivityStatusChoices(const TXMLNode& activity, const std::string& noStatusCaption);

// "Attendee Status".
class TWorkflowAttendeeStatusEditor {
public:
  // nowLocal: the time shown when the element has none, and set by a status choice.
  void Load(const std::string& statusXml, const TXMLNode& project, const TXMLNode& activity,
            const std::string& noStatusCaption, TDateTime nowLocal);

  const TActivityStatusChoices& Choices() const { return FChoices; }
  int StatusIndex() const { return FStatusIndex; }
  std::string ActivityName() const;
  // The attendee's display name as typed (the dialog's label takes no access key from it).
  std::string AttendeeName() const;
  TDateTime StatusTime() const { return FTime; }  // local
  const std::string& Notes() const { return FNotes; }  // CR LF line breaks
  bool Modified() const { return FModified; }
  bool CanFinish() const { return FModified; }

  // Choosing a status sets the time to now unless the user already changed it here.
  void SelectStatus(int index, TDateTime nowLocal);
  void SetStatusTime(TDateTime local);
  void SetNotes(const std::string& text);

  std::string StatusXml() const;

private:
  TXMLNode FStatus;
  TXMLNode FProject;
  TXMLNode FActivity;
  TActivityStatusChoices FChoices;
  int FStatusIndex = -1;
  TDateTime FTime = 0;
  std::string FNotes;
  bool FModified = false;
  bool FTimeTouched = false;
};

// "Activity Status".
class TWorkflowActivityResponseEditor {
public:
  // Raises SErrorNoActivity (translated by the caller's text) when the workflow has no activity
  // of the element's workflowactivityid.
  void Load(const TXMLNode& project, const TXMLNode& workflow, const std::string& statusXml,
            const std::string& noStatusCaption, const std::string& noActivityText);

  const TActivityStatusChoices& Choices() const { return FChoices; }
  int StatusIndex() const { return FStatusIndex; }
  std::string ActivityName() const;
  const std::string& Comment() const { return FComment; }
  bool Modified() const { return FModified; }
  bool CanFinish() const { return FModified; }

  void SelectStatus(int index);
  void SetComment(const std::string& text);
  // Without statusdatetime: the service sets the time of an answer.
  std::string StatusXml() const;

private:
  TXMLNode FStatus;
  TXMLNode FProject;
  TXMLNode FActivity;
  TActivityStatusChoices FChoices;
  int FStatusIndex = -1;
  std::string FComment;
  bool FModified = false;
};

// <qn:attendeestatus workflowactivityid=".." eventattendeeid=".."/>: the status of an attendee who has none.
std::string NewAttendeeStatusXml(const std::string& workflowActivityId, const std::string& eventAttendeeId);

// What the main window's answer link does around the dialog: the signed-in user's attendee entry
// (raises SErrorResponseNotInvited's text when none), the status text to edit, and the answer
// put in place of the old status (or appended to the activity's qn:attendeestatuses).
struct TActivityResponse {
  TXMLNode Workflow;  // the project's qn:eventworkflow
  std::string EventAttendeeId;
  std::string WorkflowActivityId;
  std::string StatusXml;
};
TActivityResponse PrepareActivityResponse(const TXMLNode& project, const std::string& userId,
                                          const std::string& workflowActivityId, const std::string& notInvitedText);
// The answer's element takes the old status's place; the element now in the workflow.
TXMLNode PlaceActivityResponse(const TActivityResponse& response, const TXMLNode& answer);
