// A workflow text as the service may send it, through the module's reader and what the windows
// do with it: the view data, the changed-items update, the stored form of a template, a template
// laid over it, the note dialog on each of its notes, the window's six pages drawn from it and the
// link data its pages carry, the activity editor on each activity and the activity times with
// every command on each activity. Bad text must end in the module's error,
// never a crash or a loop; the view data must be stable for a fixed time, and the stored form
// must hold nothing that belongs to the project.
//
// Seeds: fuzz/workflow/seeds (the stand-in's sample workflow and template, small edge cases).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "GLOBAL/GlobalStringUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/workflow/UnitWorkflowActivityEditor.h"
#include "client/workflow/UnitWorkflowActivityTimes.h"
#include "client/workflow/UnitWorkflowAdministration.h"
#include "client/workflow/UnitWorkflowDocument.h"
#include "client/workflow/UnitWorkflowNotes.h"
#include "client/workflow/UnitWorkflowTemplates.h"
#include "client/workflow/UnitWorkflowViewData.h"
#include "fuzz/FuzzSupport.h"
#include "tests/TestPaths.h"

namespace {

const char* const Project =
    "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"102\"><qn:attendees>"
    "<qn:attendee eventattendeeid=\"503\" userid=\"505\" isenabled=\"1\"><qn:permissions permissionroleid=\"7\"/></qn:attendee>"
    "<qn:attendee eventattendeeid=\"504\" userid=\"506\" isenabled=\"0\" isowner=\"1\"/>"
    "</qn:attendees></qn:event>";

const char* const Catalogue =
    "<qn:workflowtriggertypes xmlns:qn=\"quarnel-node-2.2\">"
    "<qn:workflowtriggertype workflowtriggertypeid=\"6\" enabled=\"1\" isscheduled=\"1\" isactivitystart=\"1\"/>"
    "<qn:workflowtriggertype workflowtriggertypeid=\"7\" enabled=\"1\" isscheduled=\"1\" isactivitystart=\"0\"/>"
    "</qn:workflowtriggertypes>";

// Answers every question with OK and every input with a name of its own.
class TFuzzPrompt : public IQuarnelPrompt {
public:
  void ShowMessage(const std::string&) override {}
  TModalResult MessageDlg(const std::string&, TMsgDlgType, TMsgDlgButtons buttons, int, bool) override {
    return buttons.Contains(TMsgDlgBtn::mbYes) ? mrYes : mrOk;
  }
  bool InputQuery(const std::string&, const std::string&, std::string& value) override {
    value = "Fuzz " + std::to_string(++FCount);
    return true;
  }
  bool PromptForFileName(TFileDialogRequest&) override { return false; }
  bool PromptForColor(TColor&) override { return false; }
  TModalResult RunModal(IModalForm&) override { return mrCancel; }
  void ShowWait(const std::string&, const std::string&, int, bool) override {}
  void SetWaitText(const std::string&) override {}
  void SetWaitProgressMin(int) override {}
  void SetWaitProgressMax(int) override {}
  void SetWaitProgressPosition(int) override {}
  void HideWait() override {}

private:
  int FCount = 0;
};

// The editor on the activity, every page walked and checked, and its result read back; the
// activity times on the same workflow, every command on each activity. Cycles are reported.
void EditAndAdjust(const TXMLNode& workflow, const TXMLNode& project, const TXMLNode& catalogue, TDateTime now) {
  TFuzzPrompt prompt;
  for (const TXMLNode& activity : workflow.SelectNodes("qn:workflowactivity")) {
    TWorkflowActivityEditor editor;
    editor.SetPrompt(prompt);
    try {
      editor.Load(project, workflow, catalogue, activity.Xml(), ActivityMaskAll, {}, now);
      editor.Begin();
      for (int row = 0; row < static_cast<int>(editor.Dependencies().size()); ++row) editor.ToggleDependency(row);
      editor.NewStatus();
      editor.ToggleGroup(0);
      editor.SetDescription("x");
      for (int page = 0; page < ActivityEditorPageCount && !editor.Next(); ++page) {
      }
      FuzzRequire(LoadWorkflowXML(editor.ActivityXml()).NodeName() == "qn:workflowactivity", "the result is an activity");
      (void)editor.WorkflowXml();
    } catch (const EWorkflowError&) {
      // a refused check or a cycle
    }
  }
  TWorkflowActivityTimes times;
  times.Load(project, catalogue, workflow.Xml());
  times.Prepare(now);
  for (const TXMLNode& activity : times.Workflow().SelectNodes("qn:workflowactivity")) {
    const std::string key = activity.GetAttribute("workflowactivityid");
    if (key.empty() || key.size() > 9 || key.find_first_not_of("0123456789") != std::string::npos) continue;
    times.SelectActivity(std::stoi(key));
    (void)times.States();
    try {
      times.Postpone();
      times.Compress();
      times.PostponeChildren();
      times.OptimizeDependencies();
    } catch (const EWorkflowError&) {
      // a cycle
    }
    times.Prepare(now);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  TXMLNode workflow;
  try {
    workflow = ReadWorkflowElement(text, "qn:workflow");
  } catch (const EQuarnelError&) {
    return 0;
  }
  const TXMLNode project = LoadWorkflowXML(Project);
  const TXMLNode catalogue = LoadWorkflowXML(Catalogue);
  const TDateTime now = ISOToDateTime("2026-12-16T10:00:00");
  ComputeViewData(workflow, project, catalogue, now);
  const std::string computed = workflow.Xml();
  ComputeViewData(workflow, project, catalogue, now);
  FuzzRequire(workflow.Xml() == computed, "the view data is stable");
  (void)ChangedItemsXml(workflow, "102");

  const TXMLNode stored = BuildTemplateXml(workflow, {});
  FuzzRequire(workflow.Xml() == computed, "the stored form leaves the copy alone");
  FuzzRequire(!stored.SelectSingleNode(".//qn:workflownote | .//qn:attendeestatus | .//qn:nonattendeestatus | "
                                       ".//qn:triggerpendingitem | qn:calendar"),
              "the stored form holds nothing of the project");

  // The stored form laid over the copy it came from.
  const TXMLNode answer = LoadWorkflowXML("<qn:workflowtemplate xmlns:qn=\"quarnel-node-2.2\"/>");
  answer.AppendChild(answer.OwnerDocument().ImportNode(stored, true));
  try {
    const TXMLNode t = ApplyTemplate(answer, workflow, "102", now);
    (void)ChangedItemsXml(t, "102");
  } catch (const EWorkflowError&) {
    // a stored form that is no workflow
  }

  for (const TXMLNode& note : workflow.SelectNodes("//qn:workflownote")) {
    TWorkflowNoteEditor editor;
    editor.Load(note.Xml(), project, workflow);
    editor.CheckTarget(!editor.AttendeeChecked());
    editor.SetText(editor.Text() + "\r\nx");
    (void)editor.NoteXml("505", now);
    (void)PlaceSavedNote(workflow, note, LoadWorkflowXML(editor.NoteXml("505", now)));
  }

  // Every page draws, however the values came; the link data of each link reads back as pairs.
  static const bool installed = [] {
    GDebugXml = true;  // the source tree's sheets are plain text
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    return true;
  }();
  (void)installed;
  EditAndAdjust(workflow, project, catalogue, now);
  ComputeViewData(workflow, project, catalogue, now);
  for (const int kind : {wnkRoot, wnkActivity, wnkAttendees, wnkOverview, wnkCalendar, wnkTriggers}) {
    TWorkflowPage page;
    page.Kind = kind;
    page.Element = kind == wnkActivity   ? workflow.SelectSingleNode("qn:workflowactivity")
                   : kind == wnkTriggers ? workflow.SelectSingleNode("qn:triggers")
                                         : workflow;
    if (!page.Element) continue;
    page.Project = project;
    page.Workflow = workflow;
    page.Catalogue = catalogue;
    page.Captions = {"Page", "Project Management"};
    page.CanEdit = true;
    std::string html;
    try {
      html = RenderWorkflowPage(page);
    } catch (const EQuarnelError& error) {
      std::fprintf(stderr, "page %d: %s\n", kind, error.what());
      FuzzRequire(false, "a page failed to draw");
    }
    for (std::size_t at = html.find("data-data="); at != std::string::npos; at = html.find("data-data=", at + 1)) {
      const char quote = html[at + 10];
      const std::size_t end = html.find(quote, at + 11);
      if (end == std::string::npos) break;
      for (const auto& [name, value] : ParseLinkParameters(html.substr(at + 11, end - at - 11)))
        FuzzRequire(name.find('&') == std::string::npos && value.find('&') == std::string::npos, "pairs split at &");
    }
  }
  return 0;
}
