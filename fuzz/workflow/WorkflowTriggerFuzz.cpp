// A workflow text as the service may send it, through the trigger and status dialogs' models:
// each trigger in the wizard (every type chosen, every Applies To entry, every group and attendee
// flipped, the times listed) and written back, each scheduled time in the time dialog, each
// attendee status in both status dialogs. Bad text must end in the module's error, never a crash
// or a loop; what the wizard writes must read again as a trigger of the same key.
//
// Seeds: fuzz/workflow/seeds (the stand-in's sample workflow and template, small edge cases).

#include <cstddef>
#include <cstdint>
#include <string>

#include "GLOBAL/GlobalStringUtilities.h"
#include "client/workflow/UnitWorkflowAttendeeStatus.h"
#include "client/workflow/UnitWorkflowDocument.h"
#include "client/workflow/UnitWorkflowTriggerTime.h"
#include "client/workflow/UnitWorkflowTriggerWizard.h"
#include "fuzz/FuzzSupport.h"

namespace {

// One enabled attendee with role 7, one disabled owner and one questionnaire. The role key matches
// the one in Roles, and user 505 is the value WalkTrigger hands to the wizard.
const char* const Project =
    "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"102\" name=\"Paper tender\"><qn:attendees>"
    "<qn:attendee eventattendeeid=\"503\" userid=\"505\" isenabled=\"1\"><qn:permissions permissionroleid=\"7\"/></qn:attendee>"
    "<qn:attendee eventattendeeid=\"504\" userid=\"506\" isenabled=\"0\" isowner=\"1\"/></qn:attendees>"
    "<qn:eventpackage><qn:questionnaires><qn:questionnaire eventquestionnaireid=\"1\" name=\"Survey\"/></qn:questionnaires>"
    "</qn:eventpackage></qn:event>";

// One unscheduled type with a status of its own and two scheduled ones that differ in
// isactivitystart, so selecting each type in turn meets both kinds.
const char* const Types =
    "<qn:workflowtriggertypes xmlns:qn=\"quarnel-node-2.2\">"
    "<qn:workflowtriggertype workflowtriggertypeid=\"4\" name=\"Survey\" workflowactivitytypeid=\"4\" isscheduled=\"0\">"
    "<qn:workflowtriggerstatuses><qn:workflowtriggerstatus name=\"Submitted\"/></qn:workflowtriggerstatuses>"
    "</qn:workflowtriggertype>"
    "<qn:workflowtriggertype workflowtriggertypeid=\"6\" name=\"Start\" isscheduled=\"1\" isactivitystart=\"1\"/>"
    "<qn:workflowtriggertype workflowtriggertypeid=\"14\" name=\"End\" isscheduled=\"1\" isactivitystart=\"0\"/>"
    "</qn:workflowtriggertypes>";

// The sortorder is deliberately no number here, so reading the roles also meets a value that does
// not convert.
const char* const Roles =
    "<qn:permissionroles xmlns:qn=\"quarnel-node-2.2\"><qn:permissionrole permissionroleid=\"7\" name=\"Bidder\" "
    "sortorder=\"x\"><qn:permissionset permissionmoduleid=\"1\" permissionusertypeid=\"0\"/></qn:permissionrole>"
    "</qn:permissionroles>";

// Drives one wizard through a whole session on a single trigger and reads the result back. Nothing
// is caught here or around the call, so an error thrown on the way ends the run as a finding.
void WalkTrigger(const TXMLNode& project, const TXMLNode& workflow, const TXMLNode& types, const TXMLNode& roles,
                 const TXMLNode& trigger) {
  TWorkflowTriggerWizard wizard;
  // A fixed clock makes a failing input fail the same way again; it is the same instant as now in
  // the caller.
  wizard.SetClock([] { return ISOToDateTime("2026-12-16T10:00:00"); });
  wizard.Load(project, workflow, FindActivity(workflow, trigger.GetAttribute("workflowactivityid")), types, trigger.Xml(),
              false, roles, "505");
  // Taken before anything is changed, as the reference for the comparison after writing.
  const std::string key = wizard.TriggerId();
  for (int type = 0; type < static_cast<int>(wizard.TypeNames().size()); ++type) {
    wizard.SelectType(type);
    // The objects are asked for again after each SelectType. At most eight are tried, which keeps
    // an input with a long list from taking too long.
    for (int object = 0; object < static_cast<int>(wizard.ObjectNames().size()) && object < 8; ++object)
      wizard.SelectObject(object);
    // The page checks run for each type, in the state left by the last object selected.
    for (int page = twpProperties; page <= twpTime; ++page) {
      (void)wizard.CanGoNext(page);
      (void)wizard.PageError(page);
      (void)wizard.PageQuestion(page);
    }
  }
  wizard.EnterExecutionPage();
  wizard.SetSendEmail(!wizard.SendEmail());
  wizard.EnterAttendeePage();
  // Each of the first eight groups is flipped once, then each of the first eight attendees, so the
  // attendee flips work on what the group flips left.
  for (int group = 0; group < static_cast<int>(wizard.Groups().size()) && group < 8; ++group) wizard.ToggleGroup(group);
  for (int row = 0; row < static_cast<int>(wizard.Attendees().size()) && row < 8; ++row) wizard.ToggleAttendee(row);
  for (int column = 0; column < 3; ++column) wizard.SortAttendees(column);
  wizard.SetOnlySelectedStatuses(true);
  for (int item = 0; item < static_cast<int>(wizard.Statuses().size()) && item < 8; ++item) wizard.ToggleStatus(item);
  // Held in a local vector, so the list tested here stays as it was when DeleteTimes changes the
  // wizard.
  const std::vector<TTriggerTimeRow> times = wizard.Times();
  // Index 0 is valid only if the trigger has at least one time.
  if (!times.empty()) {
    (void)wizard.CanEditTimes({0});
    wizard.DeleteTimes({0});
  }
  const TXMLNode written = ReadWorkflowElement(wizard.GetTriggerXml(), "qn:trigger");
  FuzzRequire(written.GetAttribute("workflowtriggerid") == key, "the trigger keeps its key");
}

}  // namespace

// Reads the workflow, then takes its triggers with their times, and after them its attendee
// statuses, through the dialogs' models. Only the first reading may refuse the text; from there on
// errors count as findings, except where the response editor's Load is caught.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  TXMLNode workflow;
  try {
    workflow = ReadWorkflowElement(text, "qn:workflow");
  } catch (const EQuarnelError&) {
    return 0;
  }
  // The three fixtures are parsed anew for each input, so nothing done to them can carry over into
  // the next run.
  const TXMLNode project = LoadWorkflowXML(Project);
  const TXMLNode types = LoadWorkflowXML(Types);
  const TXMLNode roles = LoadWorkflowXML(Roles);
  const TDateTime now = ISOToDateTime("2026-12-16T10:00:00");
  int walked = 0;
  for (const TXMLNode& trigger : workflow.SelectNodes("qn:triggers/qn:trigger")) {
    // Four triggers are walked at most, since each walk repeats the page checks for every type;
    // the fifth raises the counter to 5 and leaves the loop.
    if (++walked > 4) break;
    WalkTrigger(project, workflow, types, roles, trigger);
    for (const TXMLNode& time : trigger.SelectNodes("qn:triggertimes/qn:triggertime")) {
      TWorkflowTriggerTime model;
      model.Load(time.Xml(), "2026-12-11T17:00:00");
      // Moves to the following mode and wraps round: 0 becomes 1, 1 becomes 2 and 2 becomes 0.
      model.SetMode((model.Mode() + 1) % 3);
      model.SetExecuted(false);
      (void)model.PastTimeQuestion(now);
      const TXMLNode written = ReadWorkflowElement(model.TriggerTimeXml(), "qn:triggertime");
      // Checked after the change of mode, so the amount must be in range whatever the loaded text
      // held.
      FuzzRequire(model.Amount() >= 0 && model.Amount() <= MaxTimeAmount, "the amount stays in its range");
      (void)written;
    }
  }
  for (const TXMLNode& status : workflow.SelectNodes("qn:workflowactivity/qn:attendeestatuses/qn:attendeestatus")) {
    // The activity is looked up by the key the status itself carries, not taken from the parent
    // element, so the two may disagree.
    const TXMLNode activity = FindActivity(workflow, status.GetAttribute("workflowactivityid"));
    TWorkflowAttendeeStatusEditor editor;
    editor.Load(status.Xml(), project, activity, "(no status)", now);
    for (int i = 0; i < static_cast<int>(editor.Choices().Names.size()) && i < 8; ++i) editor.SelectStatus(i, now);
    (void)ReadWorkflowElement(editor.StatusXml(), "qn:attendeestatus");
    TWorkflowActivityResponseEditor response;
    try {
      response.Load(project, workflow, status.Xml(), "(no status)", "gone");
    } catch (const EWorkflowError&) {
      continue;  // a status of an activity that is not there
    }
    response.SetComment("x\r\ny");
    FuzzRequire(!ReadWorkflowElement(response.StatusXml(), "qn:attendeestatus").HasAttribute("statusdatetime"),
                "an answer carries no time");
  }
  return 0;
}
