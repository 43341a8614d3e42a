/*
 * Turns a project's workflow into a reusable template, turns a stored template back into pending
 * workflow changes, and keeps the sortable list of templates. Saving works on a copy, from which
 * project data is removed and in which keys get new GUIDs together with their references. Applying
 * starts from a copy of the stored workflow, adds the project's present items as deleted, matches
 * the fixed activities of both sides, shifts the dates and flags what remains as modified. Neither
 * direction changes the workflow passed in. SaveModeTemplateXml looks a name up in the list to
 * choose between an existing template and a new one.
 */
#include "client/workflow/UnitWorkflowTemplates.h"

#include <algorithm>
#include <cmath>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitSMUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/workflow/UnitWorkflowDocument.h"

namespace {


// Every element of the document holding the attribute with exactly the old value gets the new one.
void ReplaceValue(const TXMLNode& root, const std::string& attribute, const std::string& oldValue,
                  const std::string& newValue) {
  // An empty old value would match every element on which the attribute is present but empty, and
  // give them all the same key.
  if (oldValue.empty()) return;
  for (const TXMLNode& element : root.SelectNodes("descendant-or-self::*[@" + attribute + "=" + XPathStringLiteral(oldValue) + "]"))
    element.SetAttribute(attribute, newValue);
}

void RemoveAttributes(const TXMLNode& element, std::initializer_list<const char*> names) {
  for (const char* name : names) element.RemoveAttribute(name);
}

std::string Lower(const std::string& text) { return AnsiLowerCase(text); }

}  // namespace

TXMLNode BuildTemplateXml(const TXMLNode& workflow, const TEmailDocumentRequest& requestEmail) {
  const TXMLNode copy = CopyWorkflowElement(workflow);
  // What waits for deletion is gone for the user; it does not come back through a template.
  RemoveNodes(copy, "qn:workflowactivity[@deleted='true'] | qn:triggers/qn:trigger[@deleted='true']");
  for (const TXMLNode& activity : copy.SelectNodes("qn:workflowactivity")) {
    RemoveNodes(activity, "qn:attendees/qn:attendee");
    RemoveNodes(activity, "qn:attendeestatuses/qn:attendeestatus | qn:attendeestatuses/qn:nonattendeestatus");
    const std::string oldKey = activity.GetAttribute("workflowactivityid");
    const std::string newKey = NewGuidString();
    if (oldKey.empty()) {
      activity.SetAttribute("workflowactivityid", newKey);
    } else {
      // Prerequisites and triggers refer to activities by key, so these references change along
      // with it; otherwise they would point at no activity of the template.
      ReplaceValue(copy, "workflowactivityid", oldKey, newKey);
      ReplaceValue(copy, "prerequisiteactivityid", oldKey, newKey);
    }
    RemoveAttributes(activity, {"internaleventid", "workflowactivityobjectid", "selected", "deleted"});
  }
  RemoveNodes(copy, "qn:calendar");
  RemoveNodes(copy, ".//qn:workflownote");
  for (const TXMLNode& prerequisite : copy.SelectNodes(".//qn:prerequisite"))
    prerequisite.RemoveAttribute("workflowactivityprerequisiteid");
  for (const TXMLNode& status : copy.SelectNodes("qn:workflowactivity/qn:statuses/qn:status")) {
    const std::string oldKey = status.GetAttribute("workflowactivitystatusid");
    const std::string newKey = NewGuidString();
    ReplaceValue(copy, "workflowactivitystatusid", oldKey, newKey);
    ReplaceValue(copy, "newworkflowactivitystatusid", oldKey, newKey);
  }
  for (const TXMLNode& trigger : copy.SelectNodes("qn:triggers/qn:trigger")) {
    ReplaceValue(copy, "workflowtriggerid", trigger.GetAttribute("workflowtriggerid"), NewGuidString());
    RemoveNodes(trigger, "qn:triggerattendees/qn:triggerattendee");
    RemoveNodes(trigger, "qn:triggerpendingqueue/qn:triggerpendingitem");
    if (TXMLNode email = trigger.SelectSingleNode("qn:emaildocument")) {
      // The full e-mail is fetched while the element still has its old emaildocumentid, because
      // the request is built from that element; the new GUID comes after. Without an answer the
      // short element stays. ReplaceNode's result is kept so that the next step works on the
      // element now in the copy.
      if (email.GetAttribute("received") == "false" && requestEmail) {
        if (const TXMLNode full = requestEmail(email)) email = ReplaceNode(email, full);
      }
      ReplaceValue(copy, "emaildocumentid", email.GetAttribute("emaildocumentid"), NewGuidString());
    }
    for (const TXMLNode& time : trigger.SelectNodes("qn:triggertimes/qn:triggertime")) {
      time.RemoveAttribute("workflowtriggertimeid");
      // Mode "0" gives status "0"; any other mode, a missing one included, gives "1".
      time.SetAttribute("executionstatusid", time.GetAttribute("executionmodeid") != "0" ? "1" : "0");
    }
    for (const TXMLNode& exclude : trigger.SelectNodes("qn:excludestatuses/qn:excludestatus"))
      exclude.RemoveAttribute("workflowtriggerexcludestatusid");
    RemoveAttributes(trigger, {"internaleventid", "objectid", "sendemailfromuserid"});
  }
  return copy;
}

void SaveAsTemplate(const TWorkflowService& service, const TXMLNode& templateElement, const TXMLNode& workflow) {
  // Checked before the e-mail requests, so a read-only template costs none. A request that raises
  // also ends the call before SaveTemplate, and nothing is stored.
  if (templateElement.GetAttribute("readonly") == "1")
    throw EWorkflowError(Translate(WorkflowNamespace, SErrorReadOnlyTemplate));
  const TXMLNode stored = BuildTemplateXml(workflow, [&service](const TXMLNode& email) {
    return service.RequestXml(email.Xml());
  });
  service.SaveTemplate(templateElement, stored.Xml());
}

TXMLNode ApplyTemplate(const TXMLNode& templateAnswer, const TXMLNode& workflow, const std::string& internalEventId,
                       TDateTime nowUtc) {
  const TXMLNode stored = templateAnswer.SelectSingleNode("qn:workflow");
  if (!stored) throw EWorkflowError(Translate(WorkflowNamespace, SErrorTemplateHasNoWorkflow));
  const TXMLNode t = CopyWorkflowElement(stored);
  const TXMLDocument doc = t.OwnerDocument();

  // The project's workflow goes as deleted copies.
  for (const TXMLNode& activity : workflow.SelectNodes("qn:workflowactivity")) {
    // Attributes only, without children. The deleted flag also tells the project's items from the
    // template's in the matching below.
    const TXMLNode copy = t.AppendChild(doc.ImportNode(activity, false));
    SetXmlDeletedFlag(copy);
  }
  const TXMLNodeList oldTriggers = workflow.SelectNodes("qn:triggers/qn:trigger");
  if (!oldTriggers.Empty()) {
    const TXMLNode triggers = SelectOrCreateNode(t, "qn:triggers", WorkflowNamespaceURI);
    for (const TXMLNode& trigger : oldTriggers) SetXmlDeletedFlag(triggers.AppendChild(doc.ImportNode(trigger, false)));
  }

  const auto triggersOf = [&t](const std::string& key) {
    return t.SelectNodes("qn:triggers/qn:trigger[@workflowactivityid=" + XPathStringLiteral(key) + "]");
  };
  // For each fixed type the project's activities (flagged deleted) are paired by position with the
  // template's (not flagged). Both lists are read before the first pair is handled, so clearing a
  // flag does not shift the pairing. With two in the project and one in the template, the first
  // project activity is paired and the second stays single.
  for (const char* type : {"5", "7", "8", "4", "9"}) {
    const std::string base = std::string("qn:workflowactivity[@workflowactivitytypeid='") + type + "' and @isfixed='1'";
    const TXMLNodeList a = t.SelectNodes(base + " and @deleted]");
    const TXMLNodeList b = t.SelectNodes(base + " and not(@deleted)]");
    for (int i = 0; i < std::max(a.Count(), b.Count()); ++i) {
      const TXMLNode project = a.Item(i);
      const TXMLNode stencil = b.Item(i);
      // The template has no counterpart, so the project's activity and its triggers stay: their
      // deleted flags are taken off, and the last loops flag them as modified.
      if (project && !stencil) {
        project.RemoveAttribute("deleted");
        for (const TXMLNode& trigger : triggersOf(project.GetAttribute("workflowactivityid")))
          trigger.RemoveAttribute("deleted");
      } else if (stencil && !project) {
        // The project has no such fixed activity, so the template's goes, together with its
        // triggers and the prerequisites naming it, which would otherwise refer to a missing
        // activity.
        const std::string key = stencil.GetAttribute("workflowactivityid");
        stencil.Detach();
        RemoveNodes(t, "qn:workflowactivity/qn:prerequisites/qn:prerequisite[@prerequisiteactivityid=" + XPathStringLiteral(key) + "]");
        for (const TXMLNode& trigger : triggersOf(key))
          if (!IsDeleted(trigger)) trigger.Detach();
      } else {
        // Both exist here, since the loop bound rules out that neither does. The project's
        // activity stays deleted; the template's takes over its object id and name, and the
        // template's triggers get the same object id, which BuildTemplateXml had removed.
        project.SetAttribute("allowfixeddeletion", "true");
        CopyAttribute(project, "workflowactivityobjectid", stencil);
        CopyAttribute(project, "name", stencil);
        for (const TXMLNode& trigger : triggersOf(stencil.GetAttribute("workflowactivityid")))
          if (!IsDeleted(trigger)) SetAttribute(trigger, "objectid", stencil.GetAttribute("workflowactivityobjectid"));
        if (std::string(type) == "8") {
          // The template's start is kept and the project's length applied: with 09:00 to 11:00 in
          // the project and a template start of 14:00, the end becomes 16:00.
          const TDateTime length = WorkflowDateTime(project.GetAttribute("endtime")) -
                                   WorkflowDateTime(project.GetAttribute("starttime"));
          stencil.SetAttribute("endtime",
                               WorkflowDateTimeText(WorkflowDateTime(stencil.GetAttribute("starttime")) + length));
        }
      }
    }
  }

  // Whole days from the earliest start (local date) to today.
  const TXMLNodeList activities = t.SelectNodes("qn:workflowactivity");
  if (!activities.Empty()) {
    std::string earliest = activities.Item(0).GetAttribute("starttime");
    for (const TXMLNode& activity : activities)
      if (activity.GetAttribute("starttime") < earliest) earliest = activity.GetAttribute("starttime");
    const double offset =
        std::floor(nowUtc) - std::floor(UTCToLocalDateTime(WorkflowDateTime(earliest)));
    for (const TXMLNode& activity : activities)
      for (const char* name : {"starttime", "endtime"}) {
        // The offset is a whole number of days, so the UTC time of day does not change: an offset
        // of 7 turns the 3rd at 08:00 into the 10th at 08:00. An empty time stays empty.
        const std::string text = activity.GetAttribute(name);
        if (!text.empty()) activity.SetAttribute(name, WorkflowDateTimeText(WorkflowDateTime(text) + offset));
      }
  }

  // Has to run after the matching, so that activities whose deleted flag was taken off are
  // included; without a flag ChangedItemsXml would leave them out.
  for (const TXMLNode& activity : t.SelectNodes("qn:workflowactivity[not(@deleted)]")) {
    SetAttribute(activity, "internaleventid", internalEventId);
    SetXmlModifiedFlag(activity);
  }
  for (const TXMLNode& trigger : t.SelectNodes("qn:triggers/qn:trigger[not(@deleted)]")) {
    SetAttribute(trigger, "internaleventid", internalEventId);
    SetXmlModifiedFlag(trigger);
    if (const TXMLNode email = trigger.SelectSingleNode("qn:emaildocument")) SetXmlModifiedFlag(email);
  }
  return t;
}

// ---- TWorkflowTemplateList ------------------------------------------------------------------------

void TWorkflowTemplateList::Load(const TXMLNode& templates) {
  FRows.clear();
  if (!templates) return;
  for (const TXMLNode& element : templates.SelectNodes("qn:workflowtemplate")) {
    TWorkflowTemplateRow row;
    row.Element = element;
    row.Name = element.GetAttribute("name");
    const std::string first = element.GetAttribute("lastmodifiedfirstname");
    const std::string last = element.GetAttribute("lastmodifiedlastname");
    const std::string company = element.GetAttribute("lastmodifiedcompanyname");
    // Missing parts leave their separators: first name A and last name B without a company give "A
    // B ()".
    if (!first.empty() || !last.empty() || !company.empty()) row.User = first + " " + last + " (" + company + ")";
    const std::string date = element.GetAttribute("lastmodifieddatetime");
    if (!date.empty()) {
      row.SortDate = UTCToLocalDateTime(WorkflowDateTime(date));
      row.Date = DateTimeToStr(row.SortDate);
    }
    row.ReadOnly = element.GetAttribute("readonly") == "1";
    FRows.push_back(std::move(row));
  }
  Sort();
}

void TWorkflowTemplateList::SortBy(TWorkflowTemplateColumn column) {
  if (column == FColumn) {
    FAscending = !FAscending;
  } else {
    FColumn = column;
    FAscending = true;
  }
  Sort();
}

void TWorkflowTemplateList::Sort() {
  const auto before = [this](const TWorkflowTemplateRow& x, const TWorkflowTemplateRow& y) {
    switch (FColumn) {
      case TWorkflowTemplateColumn::User: return Lower(x.User) < Lower(y.User);
      case TWorkflowTemplateColumn::Date: return x.SortDate < y.SortDate;
      default: return Lower(x.Name) < Lower(y.Name);
    }
  };
  std::stable_sort(FRows.begin(), FRows.end(), [&](const TWorkflowTemplateRow& x, const TWorkflowTemplateRow& y) {
    // Descending swaps the arguments instead of negating the result: a negated comparison would
    // put equal rows before each other, which std::stable_sort does not allow. Equal rows keep
    // their present order in both directions.
    return FAscending ? before(x, y) : before(y, x);
  });
}

int TWorkflowTemplateList::FindName(const std::string& name) const {
  const std::string wanted = Lower(name);
  for (std::size_t i = 0; i < FRows.size(); ++i)
    if (Lower(FRows[i].Name) == wanted) return static_cast<int>(i);
  return -1;
}

int TWorkflowTemplateList::FindPrefix(const std::string& text, int start) const {
  if (FRows.empty() || text.empty()) return -1;
  const std::string wanted = Lower(text);
  const int count = static_cast<int>(FRows.size());
  if (start < 0 || start >= count) start = 0;
  for (int k = 0; k < count; ++k) {
    // The search wraps once round the list: with 5 rows and start 3 it visits 3, 4, 0, 1, 2.
    const int i = (start + k) % count;
    if (Lower(FRows[static_cast<std::size_t>(i)].Name).rfind(wanted, 0) == 0) return i;
  }
  return -1;
}

void TWorkflowTemplateList::Remove(int row) {
  if (row >= 0 && row < static_cast<int>(FRows.size())) FRows.erase(FRows.begin() + row);
}

std::string SaveModeTemplateXml(const TWorkflowTemplateList& list, const std::string& name) {
  // FindName ignores case, so a name differing only in case returns the existing template's whole
  // element, with its stored spelling and attributes. A new element carries just the name.
  const int row = list.FindName(name);
  if (row >= 0) return list.Rows()[static_cast<std::size_t>(row)].Element.Xml();
  return "<qn:workflowtemplate xmlns:qn=\"quarnel-node-2.2\" name=\"" + QuarnelEscapeAttribute(name) + "\" />";
}
