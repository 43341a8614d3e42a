/*
 * Holds the state behind the pages that edit one workflow trigger and produces the trigger's XML
 * at the end. Load copies the trigger into a working element and builds the lists shown on the
 * pages from it, the project, the roles and the current activity. Some selections are written to
 * that element at once, because later lists are rebuilt from it; others stay in fields until
 * GetTriggerXml stores them. The selected type steers much of this: a scheduled trigger takes its
 * activity from the Applies To list and has a page of times, while any other trigger keeps the
 * fixed activity.
 */
#include "client/workflow/UnitWorkflowTriggerWizard.h"

#include <algorithm>
#include <cmath>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/workflow/UnitWorkflowAttendeeStatus.h"
#include "client/workflow/UnitWorkflowDocument.h"
#include "client/workflow/UnitWorkflowTriggerTime.h"
#include "client/workflow/UnitWorkflowViewData.h"

namespace {

// Doubles as the list value of the performer entry and as the marker StoreGroups looks for when it
// sets the attribute of the same name.
const char* const PerformerGroup = "executetoperformer";

// Applies To entries: "name=id|time" as one text; the identifier is the text between the last
// "=" and the following "|", the reference time the text after the last "|".
std::string EntryId(const std::string& entry) {
  // Searching from the right lets a name contain "=": "Plan=B=7|" still gives 7. The bar is looked
  // for after that point, so a "|" in the name does no harm either.
  const std::size_t equals = entry.rfind('=');
  if (equals == std::string::npos) return {};
  const std::size_t bar = entry.find('|', equals);
  return entry.substr(equals + 1, bar == std::string::npos ? std::string::npos : bar - equals - 1);
}

std::string EntryTime(const std::string& entry) {
  const std::size_t bar = entry.rfind('|');
  return bar == std::string::npos ? std::string() : entry.substr(bar + 1);
}

// The check for six hex digits also protects std::stoul, which throws on text it cannot read.
// Without a usable colour, level 0 gives 008000 and any other or missing level 800000.
unsigned StatusColor(const TXMLNode& status) {
  std::string color = status.GetAttribute("color");
  bool hex = color.size() == 6;
  for (char c : color) hex = hex && std::isxdigit(static_cast<unsigned char>(c));
  if (!hex) color = StrToIntDef(status.GetAttribute("workflowactivitystatuslevelid"), 1) != 0 ? "800000" : "008000";
  return static_cast<unsigned>(std::stoul(color, nullptr, 16));
}

bool HasDefaultStatus(const std::vector<TXMLNode>& statuses) {
  for (const TXMLNode& status : statuses)
    if (status.GetAttribute("isdefault") == "1") return true;
  return false;
}

// Three-way comparison ignoring case, so a caller can move on to its next sort key when the result
// is 0.
int TextOrder(const std::string& a, const std::string& b) {
  const std::string x = AnsiLowerCase(a), y = AnsiLowerCase(b);
  return x < y ? -1 : (y < x ? 1 : 0);
}

}  // namespace

std::string TWorkflowTriggerWizard::Tr(const char* literal) const {
  return FTr ? FTr(literal) : Translate(TriggerWizardNamespace, literal);
}

// Rebuilds everything from the arguments, so the object can be loaded again. The order matters:
// the attendee rows read the group string that LoadGroups sets, and the Applies To and object
// status lists need the type chosen by LoadTypes.
void TWorkflowTriggerWizard::Load(const TXMLNode& project, const TXMLNode& workflow, const TXMLNode& activity,
                                  const TXMLNode& triggerTypes, const std::string& triggerXml, bool isNew,
                                  const TXMLNode& roles, const std::string& signedInUserId) {
  FProject = project;
  FWorkflow = workflow;
  FFixedActivity = FCurrentActivity = activity;
  FTypes = triggerTypes;
  FRoles = roles;
  FUserId = signedInUserId;
  if (FProject) EnsureQnSelection(FProject);
  if (FRoles) EnsureQnSelection(FRoles);
  FTrigger = ReadWorkflowElement(triggerXml, "qn:trigger");
  FTriggerId = FTrigger.GetAttribute("workflowtriggerid");
  // The id must exist before any editing, because attendee and exclusion entries added later carry
  // a copy of it.
  if (FTriggerId.empty()) {
    FTriggerId = NewGuidString();
    FTrigger.SetAttribute("workflowtriggerid", FTriggerId);
  }
  // Without an activity there is no status to change, so sending e-mail is the one action left.
  FSendEmail = !FFixedActivity || FTrigger.GetAttribute("workflowtriggerexecutiontypeid") == "1";
  FDescription = FTrigger.GetAttribute("description");
  FAutoBcc = FTrigger.GetAttribute("sendemailautobcc") == "1";
  FReadReceipt = FTrigger.GetAttribute("sendemailreadreceipt") == "1";
  // Must be reset before LoadGroups, which asks IsScheduled; an index left from an earlier load
  // would grey the performer entry.
  FTypeIndex = -1;
  FSortColumn = 0;
  FSortDescending = false;
  // The groups come before the types, so the performer takes its check from the trigger.
  LoadGroups();
  LoadAttendees();
  LoadExcludeStatuses();
  LoadTypes();
  LoadAppliesTo();
  LoadObjectStatuses();
  LoadNewStatuses();
  LoadSenders();
  LoadExecutionMode();
  // A new trigger counts as changed from the start, so it can be completed without further edits.
  FModified = isNew;
}

// ---- Trigger Properties --------------------------------------------------------------------------

void TWorkflowTriggerWizard::LoadTypes() {
  FTypeList.clear();
  FTypeNames.clear();
  FTypeIds.clear();
  FTypeIndex = -1;
  if (!FTypes) return;
  EnsureQnSelection(FTypes);
  const std::string activityType = FFixedActivity ? FFixedActivity.GetAttribute("workflowactivitytypeid") : std::string();
  for (const TXMLNode& type : FTypes.SelectNodes("descendant-or-self::qn:workflowtriggertype")) {
    const std::string own = type.GetAttribute("workflowactivitytypeid");
    // With a fixed activity, types made for another activity type are left out; a type that names
    // no activity type fits all of them.
    if (FFixedActivity && !own.empty() && own != activityType) continue;
    FTypeList.push_back(type);
    FTypeNames.push_back(type.GetAttribute("name"));
    FTypeIds.push_back(type.GetAttribute("workflowtriggertypeid"));
  }
  // A stored type that is not in the filtered list leaves the index at -1, and the properties page
  // then cannot be left until a type is picked.
  const std::string chosen = FTrigger.GetAttribute("workflowtriggertypeid");
  for (std::size_t i = 0; i < FTypeIds.size(); ++i)
    if (!chosen.empty() && FTypeIds[i] == chosen) FTypeIndex = static_cast<int>(i);
}

TXMLNode TWorkflowTriggerWizard::SelectedType() const {
  return FTypeIndex >= 0 && FTypeIndex < static_cast<int>(FTypeList.size()) ? FTypeList[static_cast<std::size_t>(FTypeIndex)]
                                                                          : TXMLNode();
}

bool TWorkflowTriggerWizard::IsScheduled() const {
  const TXMLNode type = SelectedType();
  return type && type.GetAttribute("isscheduled") == "1";
}

// Switches the type and rebuilds what depends on it. The index is set first because the loaders
// read the type through it, the groups come before the attendees they check, and the current
// activity is settled before the status and attendee lists are built from it.
void TWorkflowTriggerWizard::SelectType(int index) {
  if (index < 0 || index >= static_cast<int>(FTypeList.size())) return;
  FTypeIndex = index;
  LoadAppliesTo();
  LoadObjectStatuses();
  LoadGroups();
  LoadExecutionMode();
  if (IsScheduled()) {
    SelectTriggerActivity();
  } else {
    FCurrentActivity = FFixedActivity;
    // A trigger that is not scheduled belongs to the fixed activity, so an activity chosen under a
    // scheduled type must not remain.
    SetAttribute(FTrigger, "workflowactivityid", FFixedActivity ? FFixedActivity.GetAttribute("workflowactivityid") : "");
  }
  LoadNewStatuses();
  LoadAttendees();
  FModified = true;
}

// Follows the activity id stored in the trigger and falls back to the fixed activity, which may be
// empty, when the workflow has no such activity.
void TWorkflowTriggerWizard::SelectTriggerActivity() {
  const TXMLNode activity = FindActivity(FWorkflow, FTrigger.GetAttribute("workflowactivityid"));
  FCurrentActivity = activity ? activity : FFixedActivity;
}

// Fills two parallel lists, the names to show and the entries that also carry id and time. What is
// listed depends on the type: the workflow's activities for a scheduled one, otherwise the project
// itself or its documents, attachments or questionnaires.
void TWorkflowTriggerWizard::LoadAppliesTo() {
  FObjectNames.clear();
  FObjectEntries.clear();
  FObjectIndex = -1;
  FObjectStatusLabel = Tr(SStatusGeneral);
  const TXMLNode type = SelectedType();
  if (!type) return;
  const auto add = [this](const std::string& name, const std::string& id, const std::string& time) {
    FObjectNames.push_back(name);
    FObjectEntries.push_back(name + "=" + id + "|" + time);
  };
  if (type.GetAttribute("isscheduled") == "1") {
    // Decides which end of the activity the offsets count from: its start time or its end time.
    // The choice is stored in the entry and comes back through ReferenceTime.
    const bool fromStart = type.GetAttribute("isactivitystart") == "1";
    const std::string chosen = FTrigger.GetAttribute("workflowactivityid");
    for (const TXMLNode& activity : WorkflowActivities(FWorkflow)) {
      const std::string id = activity.GetAttribute("workflowactivityid");
      // The size before adding is the position the entry is about to take: with two names listed,
      // the match becomes index 2.
      if (!chosen.empty() && id == chosen) FObjectIndex = static_cast<int>(FObjectNames.size());
      add(activity.GetAttribute("name"), id, activity.GetAttribute(fromStart ? "starttime" : "endtime"));
    }
    // No activity is preselected here; without a stored match the index stays -1, which PageError
    // and CanGoNext look at.
    return;
  }
  const std::string objectType = type.GetAttribute("workflowactivitytypeid");
  // The project is the sole possible object, so it is selected at once.
  if (objectType == "1") {
    add(FProject.GetAttribute("name"), FProject.GetAttribute("internaleventid"), "");
    FObjectIndex = 0;
    return;
  }
  const char* xpath = nullptr;
  const char* nameAttribute = "name";
  const char* idAttribute = nullptr;
  if (objectType == "2") {
    FObjectStatusLabel = Tr(SStatusEventDocument);
    xpath = "qn:eventpackage/qn:documents/qn:document";
    idAttribute = "eventdocumentid";
  } else if (objectType == "3") {
    FObjectStatusLabel = Tr(SStatusAttachment);
    xpath = "qn:eventpackage/qn:attachments/qn:attachment[@isprivate='0']";
    nameAttribute = "filename";
    idAttribute = "attachmentid";
  } else if (objectType == "4") {
    FObjectStatusLabel = Tr(SStatusQuestionnaire);
    xpath = "qn:eventpackage/qn:questionnaires/qn:questionnaire";
    idAttribute = "eventquestionnaireid";
  } else {
    // Other object types have nothing to choose from. The empty list disables the box, and
    // CanGoNext then asks for no selection.
    return;
  }
  // The entry for any object has an empty id and stays selected when the stored object is missing
  // or no longer listed.
  add(Tr(SAnyObject), "", "");
  FObjectIndex = 0;
  const std::string chosen = FTrigger.GetAttribute("objectid");
  for (const TXMLNode& object : ListedElements(FProject, xpath)) {
    const std::string id = object.GetAttribute(idAttribute);
    if (!chosen.empty() && id == chosen) FObjectIndex = static_cast<int>(FObjectNames.size());
    add(object.GetAttribute(nameAttribute), id, "");
  }
}

// With a fixed activity the box is locked, and CanGoNext does not insist on a selection.
bool TWorkflowTriggerWizard::ObjectBoxEnabled() const { return !FFixedActivity && !FObjectNames.empty(); }

std::string TWorkflowTriggerWizard::SelectedObjectId() const {
  return FObjectIndex >= 0 && FObjectIndex < static_cast<int>(FObjectEntries.size())
             ? EntryId(FObjectEntries[static_cast<std::size_t>(FObjectIndex)])
             : std::string();
}

std::string TWorkflowTriggerWizard::ReferenceTime() const {
  return FObjectIndex >= 0 && FObjectIndex < static_cast<int>(FObjectEntries.size())
             ? EntryTime(FObjectEntries[static_cast<std::size_t>(FObjectIndex)])
             : std::string();
}

// The same box sets different attributes: an activity id for a scheduled trigger, an object id
// otherwise. A new activity brings its own statuses, so the list of new statuses is rebuilt
// afterwards.
void TWorkflowTriggerWizard::SelectObject(int index) {
  if (index < 0 || index >= static_cast<int>(FObjectEntries.size())) return;
  FObjectIndex = index;
  if (IsScheduled()) {
    SetAttribute(FTrigger, "workflowactivityid", SelectedObjectId());
    SelectTriggerActivity();
  } else {
    SetAttribute(FTrigger, "objectid", SelectedObjectId());
  }
  LoadNewStatuses();
  FModified = true;
}

void TWorkflowTriggerWizard::LoadObjectStatuses() {
  FObjectStatusNames.clear();
  FObjectStatusIndex = -1;
  const TXMLNode type = SelectedType();
  if (type)
    for (const TXMLNode& status : type.SelectNodes("qn:workflowtriggerstatuses/qn:workflowtriggerstatus"))
      FObjectStatusNames.push_back(status.GetAttribute("name"));
  if (FObjectStatusNames.empty()) return;
  // The stored value is a position in the type's status list, not an id. With three statuses a
  // stored 5 falls back to 0, and the corrected value is written at once without marking the
  // trigger as modified.
  const int stored = StrToIntDef(FTrigger.GetAttribute("objectstatusid"), 0);
  FObjectStatusIndex = stored >= 0 && stored < static_cast<int>(FObjectStatusNames.size()) ? stored : 0;
  FTrigger.SetAttribute("objectstatusid", IntToStr(FObjectStatusIndex));
}

void TWorkflowTriggerWizard::SelectObjectStatus(int index) {
  if (index < 0 || index >= static_cast<int>(FObjectStatusNames.size())) return;
  FObjectStatusIndex = index;
  FTrigger.SetAttribute("objectstatusid", IntToStr(index));
  FModified = true;
}

void TWorkflowTriggerWizard::SetDescription(const std::string& text) {
  FDescription = text;
  FModified = true;
}

void TWorkflowTriggerWizard::LoadExecutionMode() {
  // A missing mode means 2, whereas an unknown one such as 7 becomes 0.
  const int mode = StrToIntDef(FTrigger.GetAttribute("executionmodeid"), 2);
  FExecutionMode = mode == 1 || mode == 2 ? mode : 0;
}

void TWorkflowTriggerWizard::SetExecutionMode(int mode) {
  FExecutionMode = mode == 1 || mode == 2 ? mode : 0;
  // A scheduled trigger is stored with mode 2, since each of its times carries a mode of its own.
  // The field keeps the user's choice in case the type changes back.
  FTrigger.SetAttribute("executionmodeid", IntToStr(IsScheduled() ? 2 : FExecutionMode));
  FModified = true;
}

// ---- Trigger Execution ---------------------------------------------------------------------------

void TWorkflowTriggerWizard::EnterExecutionPage() {
  // The activity may have gone away with a change on the previous page, and a status change needs
  // one.
  if (!FCurrentActivity) FSendEmail = true;
}

void TWorkflowTriggerWizard::SetSendEmail(bool sendEmail) {
  // Refuses to turn e-mail off when there is no activity whose status could be set instead.
  if (!sendEmail && !FCurrentActivity) return;
  FSendEmail = sendEmail;
  FModified = true;
}

// Lists the statuses the trigger can give in the current activity. Names and ids run in parallel,
// so both must be extended together.
void TWorkflowTriggerWizard::LoadNewStatuses() {
  FNewStatusNames.clear();
  FNewStatusIds.clear();
  FNewStatusIndex = -1;
  if (!FCurrentActivity) return;
  const std::vector<TXMLNode> statuses = ListedElements(FCurrentActivity, "qn:statuses/qn:status");
  int defaultIndex = -1;
  // When no status is marked as default, "no status" is offered as an entry with an empty id. A
  // trigger without a stored status then matches this entry in the search below.
  if (!HasDefaultStatus(statuses)) {
    FNewStatusNames.push_back(Tr(SNoStatus));
    FNewStatusIds.emplace_back();
  }
  for (const TXMLNode& status : statuses) {
    // Taken before the entry is added, so it already counts a "no status" entry. The first default
    // wins.
    if (defaultIndex < 0 && status.GetAttribute("isdefault") == "1") defaultIndex = static_cast<int>(FNewStatusIds.size());
    FNewStatusNames.push_back(status.GetAttribute("name"));
    FNewStatusIds.push_back(status.GetAttribute("workflowactivitystatusid"));
  }
  const std::string chosen = FTrigger.GetAttribute("newworkflowactivitystatusid");
  for (std::size_t i = 0; i < FNewStatusIds.size(); ++i)
    if (FNewStatusIds[i] == chosen) {
      FNewStatusIndex = static_cast<int>(i);
      return;
    }
  // Reached when nothing matched. With statuses A and B, B being the default and none stored,
  // index 1 is chosen; a stored id that has disappeared leaves -1 so that the user has to choose
  // again.
  if (chosen.empty()) FNewStatusIndex = defaultIndex;
}

void TWorkflowTriggerWizard::SelectNewStatus(int index) {
  if (index < 0 || index >= static_cast<int>(FNewStatusIds.size())) return;
  FNewStatusIndex = index;
  FModified = true;
}

std::string TWorkflowTriggerWizard::EmailSubject() const {
  return GetNodeText(FTrigger, "qn:emaildocument/@subject");
}

void TWorkflowTriggerWizard::SetAutoBcc(bool value) {
  FAutoBcc = value;
  FModified = true;
}

void TWorkflowTriggerWizard::SetReadReceipt(bool value) {
  FReadReceipt = value;
  FModified = true;
}

// Collects the attendees who may appear as sender: those whose role has a permission set of user
// type 0. The preselection tries the stored sender, or the signed-in user if none is stored, then
// a message manager, then an owner.
void TWorkflowTriggerWizard::LoadSenders() {
  FSenderNames.clear();
  FSenderIds.clear();
  FSenderIndex = -1;
  std::vector<TXMLNode> senders;
  for (const TXMLNode& attendee : ProjectAttendees(FProject)) {
    const TXMLNode role = FindRole(attendee);
    if (role && GetNodeText(role, "qn:permissionset/@permissionusertypeid") == "0") senders.push_back(attendee);
  }
  std::stable_sort(senders.begin(), senders.end(), [](const TXMLNode& a, const TXMLNode& b) {
    // The first key that differs decides: company, then last name, then first name. Equal
    // attendees keep their project order.
    for (const char* key : {"companyname", "lastname", "firstname"})
      if (const int order = TextOrder(a.GetAttribute(key), b.GetAttribute(key))) return order < 0;
    return false;
  });
  for (const TXMLNode& sender : senders) {
    FSenderNames.push_back(GetUserDisplayName(sender));
    FSenderIds.push_back(sender.GetAttribute("userid"));
  }
  const auto position = [this](const std::string& userId) {
    // An empty user id never matches, otherwise a sender without an id could be picked by
    // accident.
    for (std::size_t i = 0; i < FSenderIds.size(); ++i)
      if (!userId.empty() && FSenderIds[i] == userId) return static_cast<int>(i);
    return -1;
  };
  const std::string stored = FTrigger.GetAttribute("sendemailfromuserid");
  // Records whether the trigger names a sender, separately from the index, because the index may
  // come from a fallback that should not be stored unasked.
  FSendFromUser = !stored.empty();
  FSenderIndex = position(stored.empty() ? FUserId : stored);
  for (const char* flag : {"ismessagemanager", "isowner"}) {
    // Owners are tried just when no message manager gave a position. The position can stay -1 when
    // the list is empty.
    if (FSenderIndex >= 0) break;
    for (const TXMLNode& sender : senders)
      if (sender.GetAttribute(flag) == "1") {
        FSenderIndex = position(sender.GetAttribute("userid"));
        break;
      }
  }
}

void TWorkflowTriggerWizard::SetSendFromUser(bool fromUser) {
  FSendFromUser = fromUser;
  FModified = true;
}

void TWorkflowTriggerWizard::SelectSender(int index) {
  if (index < 0 || index >= static_cast<int>(FSenderIds.size())) return;
  FSenderIndex = index;
  FModified = true;
}

TXMLNode TWorkflowTriggerWizard::EmailDocumentForEditing(
    const std::function<TXMLNode(const std::string& requestXml)>& request) {
  TXMLNode document = FTrigger.SelectSingleNode("qn:emaildocument");
  // The full document is requested once: the answer takes the place of the short form inside the
  // trigger. Without a request function or an answer, the existing document is returned as it is.
  if (document && document.GetAttribute("received") != "true" && request) {
    const TXMLNode answer = request(document.Xml());
    if (answer) document = ReplaceNode(document, answer);
  }
  return document;
}

void TWorkflowTriggerWizard::SetEditedEmailDocument(const TXMLNode& document, bool isNew) {
  if (!document) return;
  TXMLNode placed = document;
  if (isNew) {
    // Old documents go first, so the trigger holds a single one, and the id on the trigger is then
    // taken from the new copy. A document that is not new is marked in place and must therefore
    // already be the node inside the trigger.
    RemoveNodes(FTrigger, "qn:emaildocument");
    placed = AppendNodeCopy(document, FTrigger);
    SetAttribute(FTrigger, "emaildocumentid", placed.GetAttribute("emaildocumentid"));
    placed.SetAttribute("received", "true");
  }
  placed.SetAttribute("modified", "true");
  FModified = true;
}

// ---- Trigger Attendees ---------------------------------------------------------------------------

TXMLNode TWorkflowTriggerWizard::FindRole(const TXMLNode& attendee) const {
  // Gives an empty node when there are no roles, no role id or no match; callers test for that.
  // The id is quoted by XPathStringLiteral so that its characters cannot break the query.
  const std::string id = GetNodeText(attendee, "qn:permissions/@permissionroleid");
  if (!FRoles || id.empty()) return {};
  return FRoles.SelectSingleNode("descendant-or-self::qn:permissionrole[@permissionroleid=" + XPathStringLiteral(id) + "]");
}

// Builds the group list with fixed entries first and the project's roles after them. An entry's
// value is the text that stands for it in the group string.
void TWorkflowTriggerWizard::LoadGroups() {
  FGroups.clear();
  FGroupString = FTrigger.GetAttribute("attendeegroupsstring");
  TTriggerCheckItem performer{Tr(SCaptionExecutePerformer), PerformerGroup, tckUnchecked};
  // A scheduled trigger has no performer, so the entry is greyed: ToggleGroup ignores it and
  // StoreGroups leaves it out, which stores "0".
  if (IsScheduled())
    performer.Check = tckUncheckedGrey;
  else if (FTrigger.GetAttribute("executetoperformer") == "1")
    performer.Check = tckChecked;
  FGroups.push_back(performer);
  FGroups.push_back({Tr(SCaptionProjectOwner), "isowner=1", tckUnchecked});
  FGroups.push_back({Tr(SCaptionAllDisabledAttendees), "isenabled=0", tckUnchecked});
  if (FRoles)
    for (const TXMLNode& role : FRoles.SelectNodes("descendant-or-self::qn:permissionrole")) {
      // Deleted roles and roles without a live permission set for module 1 are not offered.
      if (role.GetAttribute("isdeleted") == "1") continue;
      if (!role.SelectSingleNode("qn:permissionset[@permissionmoduleid='1' and not(@isdeleted='1')]")) continue;
      FGroups.push_back({role.GetAttribute("name"), role.GetAttribute("permissionroleid"), tckUnchecked});
    }
  // Starts at 1 because the performer at index 0 got its check from its own attribute above.
  for (std::size_t i = 1; i < FGroups.size(); ++i)
    if (ContainsGroup(FGroupString, FGroups[i].Value)) FGroups[i].Check = tckChecked;
}

// Writes the checked groups into the field and the trigger. Owner and role 7 give "|isowner=1|7|":
// every value has a bar on both sides, and no selection gives an empty string.
void TWorkflowTriggerWizard::StoreGroups() {
  std::string groups;
  for (const TTriggerCheckItem& group : FGroups)
    if (group.Check == tckChecked || group.Check == tckCheckedGrey) groups += "|" + group.Value;
  if (!groups.empty()) groups += "|";
  FGroupString = groups;
  FTrigger.SetAttribute("executetoperformer", ContainsGroup(groups, PerformerGroup) ? "1" : "0");
  SetAttribute(FTrigger, "attendeegroupsstring", groups);
}

void TWorkflowTriggerWizard::ToggleGroup(int index) {
  if (index < 0 || index >= static_cast<int>(FGroups.size())) return;
  TTriggerCheckItem& group = FGroups[static_cast<std::size_t>(index)];
  if (group.Check == tckUnchecked)
    group.Check = tckChecked;
  else if (group.Check == tckChecked)
    group.Check = tckUnchecked;
  else
    return;
  // The group string has to be stored before the attendees are reloaded, because they take their
  // grey checks from it.
  StoreGroups();
  LoadAttendees();
  FModified = true;
}

bool TWorkflowTriggerWizard::IsAttendeeInSelectedGroup(const TXMLNode& attendee) const {
  // For an owner this builds "isowner=1", the value of the owner group. The test comes first, so
  // an owner is covered even when disabled.
  if (ContainsGroup(FGroupString, "isowner=" + attendee.GetAttribute("isowner"))) return true;
  // A disabled attendee is not covered by a role, just by the group of disabled attendees.
  if (attendee.GetAttribute("isenabled") != "0") {
    const std::string role = GetNodeText(attendee, "qn:permissions/@permissionroleid");
    return !role.empty() && ContainsGroup(FGroupString, role);
  }
  return ContainsGroup(FGroupString, "isenabled=0");
}

TXMLNode TWorkflowTriggerWizard::TriggerAttendee(const std::string& eventAttendeeId) const {
  // An empty id must find nothing, or attendees without an id would share one another's entries.
  if (eventAttendeeId.empty()) return {};
  return FTrigger.SelectSingleNode("qn:triggerattendees/qn:triggerattendee[@eventattendeeid=" +
                                   XPathStringLiteral(eventAttendeeId) + "]");
}

// Rebuilds the rows from the project and trigger, then sorts them. Row numbers and references held
// from before are invalid afterwards.
void TWorkflowTriggerWizard::LoadAttendees() {
  FAttendees.clear();
  for (const TXMLNode& attendee : ProjectAttendees(FProject)) {
    TTriggerAttendeeRow row;
    row.Attendee = attendee;
    row.EventAttendeeId = attendee.GetAttribute("eventattendeeid");
    row.Name = Format("%s, %s", {attendee.GetAttribute("lastname"), attendee.GetAttribute("firstname")});
    row.Company = attendee.GetAttribute("companyname");
    row.Enabled = attendee.GetAttribute("isenabled") == "1";
    const TXMLNode role = FindRole(attendee);
    row.Access = role ? role.GetAttribute("name") : std::string();
    // The large number puts attendees without a role after the others when sorted ascending by
    // access.
    row.RoleSortOrder = role ? StrToIntDef(role.GetAttribute("sortorder"), 0) : 1e9;
    if (!row.Enabled) row.Access = Format(Tr(SFormatAttendeeDisabled), {row.Access});
    // Group membership outranks an individual entry: the check is grey and cannot be toggled while
    // the group is selected.
    if (IsAttendeeInSelectedGroup(attendee))
      row.Check = tckCheckedGrey;
    else if (TriggerAttendee(row.EventAttendeeId))
      row.Check = tckChecked;
    FAttendees.push_back(row);
  }
  for (TTriggerAttendeeRow& row : FAttendees) {
    row.StatusName.clear();
    row.Color = 0;
    // Status and colour are filled in for checked rows alone; the others stay blank with colour 0,
    // which also counts when sorting by access.
    if (!FCurrentActivity || row.Check == tckUnchecked) continue;
    const std::vector<TXMLNode> statuses = ListedElements(FCurrentActivity, "qn:statuses/qn:status");
    // The attendee's own status in this activity is looked up first. If there is none, the
    // activity's default is shown; an own status that is no longer listed leaves the cell blank.
    const std::string own = GetNodeText(FCurrentActivity, "qn:attendeestatuses/qn:attendeestatus[@eventattendeeid=" +
                                                              XPathStringLiteral(row.EventAttendeeId) +
                                                              "]/@workflowactivitystatusid");
    TXMLNode status;
    for (const TXMLNode& candidate : statuses)
      if ((!own.empty() && candidate.GetAttribute("workflowactivitystatusid") == own) ||
          (own.empty() && candidate.GetAttribute("isdefault") == "1")) {
        status = candidate;
        break;
      }
    if (!status) continue;
    row.StatusName = status.GetAttribute("name");
    row.Color = StatusColor(status);
  }
  SortRows();
}

// Column 1 is the company and column 2 the access, any other the name. Equal access ranks are
// ordered by status colour.
void TWorkflowTriggerWizard::SortRows() {
  const int column = FSortColumn;
  const bool descending = FSortDescending;
  std::stable_sort(FAttendees.begin(), FAttendees.end(), [column, descending](const TTriggerAttendeeRow& a,
                                                                             const TTriggerAttendeeRow& b) {
    int order = 0;
    if (column == 1) {
      order = TextOrder(a.Company, b.Company);
    } else if (column == 2) {
      order = a.RoleSortOrder < b.RoleSortOrder ? -1 : (b.RoleSortOrder < a.RoleSortOrder ? 1 : 0);
      if (order == 0) order = a.Color < b.Color ? -1 : (b.Color < a.Color ? 1 : 0);
    } else {
      order = TextOrder(a.Name, b.Name);
    }
    // Both directions use a strict comparison, as std::stable_sort requires; returning the negated
    // ascending result would make equal rows come before each other.
    return descending ? order > 0 : order < 0;
  });
}

void TWorkflowTriggerWizard::SortAttendees(int column) {
  if (column < 0 || column > 2) return;
  // A click on the current column reverses it; a new column starts ascending.
  FSortDescending = column == FSortColumn ? !FSortDescending : false;
  FSortColumn = column;
  SortRows();
}

// The current activity may have changed on earlier pages, and both the attendees' statuses and the
// exclusion list come from it.
void TWorkflowTriggerWizard::EnterAttendeePage() {
  LoadAttendees();
  LoadExcludeStatuses();
}

// Adds or removes the attendee's own entry in the trigger. Removal loops so that duplicates go
// too, and rows greyed by a group are left alone.
void TWorkflowTriggerWizard::ToggleAttendee(int row) {
  if (row < 0 || row >= static_cast<int>(FAttendees.size())) return;
  TTriggerAttendeeRow& item = FAttendees[static_cast<std::size_t>(row)];
  if (item.Check == tckUnchecked) {
    const TXMLNode list = SelectOrCreateNode(FTrigger, "qn:triggerattendees", WorkflowNamespaceURI);
    const TXMLNode added = AppendElementNS(list, "qn:triggerattendee", "", WorkflowNamespaceURI);
    added.SetAttribute("workflowtriggerid", FTriggerId);
    added.SetAttribute("eventattendeeid", item.EventAttendeeId);
  } else if (item.Check == tckChecked) {
    while (const TXMLNode old = TriggerAttendee(item.EventAttendeeId)) old.Detach();
  } else {
    return;
  }
  // Rebuilding frees the row that the reference above points to, so it must not be used after
  // this.
  LoadAttendees();
  FModified = true;
}

// The trigger stores excluded statuses, but the list shows included ones: a status with a stored
// exclusion appears unchecked. Without any exclusion the filter is off and the entries are checked
// and grey.
void TWorkflowTriggerWizard::LoadExcludeStatuses() {
  FStatuses.clear();
  FOnlySelectedStatuses = false;
  if (!FCurrentActivity) return;
  const std::vector<TXMLNode> statuses = ListedElements(FCurrentActivity, "qn:statuses/qn:status");
  // Stands for attendees without a status. Its empty value corresponds to an exclusion that has no
  // status id, hence the separate query below.
  if (!HasDefaultStatus(statuses)) FStatuses.push_back({Tr(SCaptionExcludeDefaultStatus), "", tckChecked});
  for (const TXMLNode& status : statuses)
    FStatuses.push_back({status.GetAttribute("name"), status.GetAttribute("workflowactivitystatusid"), tckChecked});
  for (TTriggerCheckItem& item : FStatuses) {
    const std::string xpath = item.Value.empty() ? std::string("qn:excludestatuses/qn:excludestatus[not(@workflowactivitystatusid)]")
                                                 : "qn:excludestatuses/qn:excludestatus[@workflowactivitystatusid=" +
                                                       XPathStringLiteral(item.Value) + "]";
    if (FTrigger.SelectSingleNode(xpath)) {
      item.Check = tckUnchecked;
      FOnlySelectedStatuses = true;
    }
  }
  if (!FOnlySelectedStatuses)
    for (TTriggerCheckItem& item : FStatuses) item.Check = tckCheckedGrey;
}

// Turning the filter off greys every entry as checked, so GetTriggerXml removes the exclusions.
// Turning it on makes the entries editable again, starting from all of them checked.
void TWorkflowTriggerWizard::SetOnlySelectedStatuses(bool only) {
  FOnlySelectedStatuses = only;
  for (TTriggerCheckItem& item : FStatuses) {
    if (!only) item.Check = tckCheckedGrey;
    else item.Check = item.Check == tckCheckedGrey ? tckChecked : (item.Check == tckUncheckedGrey ? tckUnchecked : item.Check);
  }
  FModified = true;
}

void TWorkflowTriggerWizard::ToggleStatus(int index) {
  if (!FOnlySelectedStatuses || index < 0 || index >= static_cast<int>(FStatuses.size())) return;
  TTriggerCheckItem& item = FStatuses[static_cast<std::size_t>(index)];
  item.Check = item.Check == tckChecked ? tckUnchecked : tckChecked;
  FModified = true;
}

// ---- Trigger Time --------------------------------------------------------------------------------

std::vector<TTriggerTimeRow> TWorkflowTriggerWizard::Times() const {
  // The rows are computed from the trigger on each call and sorted by offset. A row number
  // therefore refers to the list as it stands now and goes stale when a time is added, changed or
  // deleted.
  std::vector<TTriggerTimeRow> rows;
  const std::string reference = ReferenceTime();
  const TDateTime now = FClock ? FClock() : NowUTC();
  for (const TXMLNode& time : FTrigger.SelectNodes("qn:triggertimes/qn:triggertime")) {
    TTriggerTimeRow row;
    row.Time = time;
    row.Days = TimeSpanDays(time.GetAttribute("timespan"));
    int unit = StrToIntDef(time.GetAttribute("timetype"), ttuDays);
    if (unit < ttuMinutes || unit > ttuYears) unit = ttuDays;
    // The text shows size and direction separately: -1.5 days in hours gives -36 and reads "36
    // hour(s) before". Zero reads as before, as in the time dialog.
    const double amount = DaysToUnit(row.Days, unit);
    row.TimeText = FormatFloat("0.##", std::fabs(amount)) + " " + Tr(STimeTypes[unit]) + " " +
                   Tr(SBeforeAfter[amount > 0 ? 1 : 0]);
    const int mode = StrToIntDef(time.GetAttribute("executionmodeid"), 2);
    if (mode >= 0 && mode <= 2) row.ModeText = Tr(SExecutionModes[mode]);
    const int status = StrToIntDef(time.GetAttribute("executionstatusid"), 1);
    if (status >= 0 && status <= 4) row.StatusText = Tr(SExecutionStatuses[status]);
    const std::string executed = time.GetAttribute("executiondatetime");
    // A recorded execution time takes precedence over the planned one, which is the reference time
    // plus the offset in local time. With neither, the cell stays empty.
    if (!executed.empty())
      row.ExecutionTime = LocalDateTimeCaption(executed);
    else if (!reference.empty())
      row.ExecutionTime = DateTimeToStr(UTCToLocalDateTime(WorkflowDateTime(reference) + row.Days));
    // A time is locked when it has been executed (4) and its planned moment is not after now,
    // compared as ISO text. Without a reference time, or if the activity was moved so that the
    // moment lies ahead again, it can be edited.
    row.Editable = !(!reference.empty() && status == 4 &&
                     !(DateTimeToISO(now) < DateTimeToISO(WorkflowDateTime(reference) + row.Days)));
    rows.push_back(row);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const TTriggerTimeRow& a, const TTriggerTimeRow& b) { return a.Days < b.Days; });
  return rows;
}

// Editing needs exactly one row, and that row must also pass the test for deletion.
bool TWorkflowTriggerWizard::CanEditTimes(const std::vector<int>& rows) const {
  return rows.size() == 1 && CanDeleteTimes(rows);
}

bool TWorkflowTriggerWizard::CanDeleteTimes(const std::vector<int>& rows) const {
  if (rows.empty()) return false;
  const std::vector<TTriggerTimeRow> times = Times();
  // One locked or invalid row number rules out the whole selection.
  for (int row : rows)
    if (row < 0 || row >= static_cast<int>(times.size()) || !times[static_cast<std::size_t>(row)].Editable) return false;
  return true;
}

void TWorkflowTriggerWizard::SetTime(const std::string& timeXml, const TXMLNode& replaced) {
  // Parsed before anything is touched, so text that is not a trigger time raises and leaves the
  // trigger unchanged.
  const TXMLNode time = ReadWorkflowElement(timeXml, "qn:triggertime");
  if (replaced)
    ReplaceNode(replaced, time);
  else
    AppendNodeCopy(time, SelectOrCreateNode(FTrigger, "qn:triggertimes", WorkflowNamespaceURI));
  FModified = true;
}

void TWorkflowTriggerWizard::DeleteTimes(const std::vector<int>& rows) {
  // One snapshot serves the whole loop: the row numbers keep their meaning while nodes are being
  // detached.
  const std::vector<TTriggerTimeRow> times = Times();
  for (int row : rows)
    if (row >= 0 && row < static_cast<int>(times.size())) times[static_cast<std::size_t>(row)].Time.Detach();
  FModified = true;
}

// ---- Pages ---------------------------------------------------------------------------------------

bool TWorkflowTriggerWizard::HasNextPage(int page) const {
  // The time page follows the attendees for scheduled triggers alone; for the others the attendee
  // page is the last.
  if (page == twpProperties || page == twpExecution) return true;
  if (page == twpAttendees) return IsScheduled();
  return false;
}

// Says whether a page is complete. On the last page, attendees or time, it also demands a change,
// so an untouched trigger cannot be stored again.
bool TWorkflowTriggerWizard::CanGoNext(int page) const {
  switch (page) {
    case twpProperties:
      // A selection is required just where there is one to make: a usable object box and a list of
      // statuses that is not empty.
      return FTypeIndex >= 0 && (!ObjectBoxEnabled() || FObjectIndex >= 0) &&
             (FObjectStatusNames.empty() || FObjectStatusIndex >= 0);
    case twpExecution:
      // Sending needs an e-mail document with a subject, while changing a status needs a chosen
      // entry; "no status" counts as one.
      return FSendEmail ? !EmailSubject().empty() : FNewStatusIndex >= 0;
    case twpAttendees:
      return IsScheduled() || FModified;
    case twpTime:
      return FModified && !Times().empty();
    default:
      return false;
  }
}

const char* TWorkflowTriggerWizard::PageError(int page) const {
  if (page != twpProperties || FObjectIndex >= 0) return nullptr;
  const TXMLNode type = SelectedType();
  const std::string id = type ? type.GetAttribute("workflowtriggertypeid") : std::string();
  // Just these two types report missing activities; for other types an empty selection shows no
  // message here.
  return id == "14" || id == "15" ? SPromptNoActivities : nullptr;
}

// Asks for confirmation when nobody is selected. Grey checks need no test, since they come from a
// group and the group string is known to be empty here.
const char* TWorkflowTriggerWizard::PageQuestion(int page) const {
  if (page != twpAttendees || !FGroupString.empty()) return nullptr;
  for (const TTriggerAttendeeRow& row : FAttendees)
    if (row.Check == tckChecked) return nullptr;
  return SPromptValidateAttendees;
}

// ---- The result ----------------------------------------------------------------------------------

std::string TWorkflowTriggerWizard::GetTriggerXml() {
  // Moves the choices still held in fields into the trigger and returns its XML. Attendee entries,
  // times, the e-mail document and object choices were already written when they were made.
  const TXMLNode type = SelectedType();
  FTrigger.SetAttribute("modified", "true");
  SetAttribute(FTrigger, "workflowtriggertypeid", type ? type.GetAttribute("workflowtriggertypeid") : "");
  SetAttribute(FTrigger, "description", FDescription);
  SetAttribute(FTrigger, "internaleventid", FProject ? FProject.GetAttribute("internaleventid") : "");
  // The two actions exclude each other, so each branch clears what belongs to the other and no
  // leftovers from a changed choice are stored.
  if (FSendEmail) {
    FTrigger.SetAttribute("workflowtriggerexecutiontypeid", "1");
    // The sender is stored when the user asked for one and the list holds one; a mere preselection
    // is left out.
    const bool fromUser = FSendFromUser && FSenderIndex >= 0;
    SetAttribute(FTrigger, "sendemailfromuserid", fromUser ? FSenderIds[static_cast<std::size_t>(FSenderIndex)] : "");
    FTrigger.SetAttribute("sendemailautobcc", FAutoBcc ? "1" : "0");
    FTrigger.SetAttribute("sendemailreadreceipt", FReadReceipt ? "1" : "0");
    FTrigger.RemoveAttribute("newworkflowactivitystatusid");
  } else {
    SetAttribute(FTrigger, "newworkflowactivitystatusid",
                 FNewStatusIndex >= 0 ? FNewStatusIds[static_cast<std::size_t>(FNewStatusIndex)] : "");
    FTrigger.SetAttribute("workflowtriggerexecutiontypeid", "0");
    FTrigger.RemoveAttribute("emailtemplateid");
    FTrigger.RemoveAttribute("sendemailfromuserid");
    FTrigger.SetAttribute("sendemailautobcc", "0");
    FTrigger.SetAttribute("sendemailreadreceipt", "0");
  }
  // A scheduled trigger points to its activity through workflowactivityid, so the object id is
  // emptied.
  SetAttribute(FTrigger, "objectid", IsScheduled() ? std::string() : SelectedObjectId());
  SetAttribute(FTrigger, "objectstatusid", FObjectStatusIndex >= 0 ? IntToStr(FObjectStatusIndex) : "");
  StoreGroups();
  // Attendees covered by a group need no entry of their own, so theirs are removed. The grey
  // checks must match the group string, which is why ToggleGroup reloads the rows.
  for (const TTriggerAttendeeRow& row : FAttendees)
    if (row.Check == tckCheckedGrey)
      while (const TXMLNode old = TriggerAttendee(row.EventAttendeeId)) old.Detach();
  // Turns the checks back into exclusions: a checked status loses its entries, duplicates
  // included, and an unchecked one gets an entry unless it already has one. An empty value is
  // written for "no status".
  for (const TTriggerCheckItem& item : FStatuses) {
    const std::string xpath = item.Value.empty() ? std::string("qn:excludestatuses/qn:excludestatus[not(@workflowactivitystatusid)]")
                                                 : "qn:excludestatuses/qn:excludestatus[@workflowactivitystatusid=" +
                                                       XPathStringLiteral(item.Value) + "]";
    const TXMLNode existing = FTrigger.SelectSingleNode(xpath);
    if (item.Check == tckChecked || item.Check == tckCheckedGrey) {
      while (const TXMLNode old = FTrigger.SelectSingleNode(xpath)) old.Detach();
    } else if (!existing) {
      const TXMLNode list = SelectOrCreateNode(FTrigger, "qn:excludestatuses", WorkflowNamespaceURI);
      const TXMLNode added = AppendElementNS(list, "qn:excludestatus", "", WorkflowNamespaceURI);
      added.SetAttribute("workflowtriggerid", FTriggerId);
      SetAttribute(added, "workflowactivitystatusid", item.Value);
    }
  }
  FTrigger.SetAttribute("executionmodeid", IntToStr(IsScheduled() ? 2 : FExecutionMode));
  // Times left over from an earlier scheduled type would have no meaning for this trigger, so they
  // are dropped.
  if (!IsScheduled()) RemoveNodes(FTrigger, "qn:triggertimes");
  return FTrigger.Xml();
}
