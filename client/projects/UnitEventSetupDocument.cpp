/*
 * Holds one qn:event element in memory and carries it from loading, through the wizard's edits, to
 * the update that is sent and loaded back. Loading also sets the state kept beside the tree: event
 * type, status at load, edit lock and live event. Edits go straight into the tree, and removed
 * nodes move to qn:deletions so that the service learns of them. FSetupEventType and FEventType
 * together tell a switch to or from Dutch, which decides whether lots or the live event are given
 * up. The Finish questions run before sending, and sending rescales amounts, writes the XML and
 * loads the stored project.
 */
#include "client/projects/UnitEventSetupDocument.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/UnitQuarnelUserLocks.h"
#include "client/documents/UnitDocumentsPrompt.h"
#include "client/projects/UnitLotItemProperties.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The position is the combo box index and the value is the type code. They differ only at the end:
// index 4 is code 9 (Dutch) and index 5 is code 4.
constexpr int EventTypeCodes[] = {0, 1, 2, 3, 9, 4};

std::string SetupDocumentText(const char* literal) { return Translate(EventSetupTextNamespace, literal); }

bool IsIntegerValue(const std::string& text) {
  int value = 0;
  return TryStrToInt(text, value);
}

bool AskOKCancel(const char* literal, TMsgDlgType type = TMsgDlgType::mtWarning) {
  return DocumentsMessageDlg(SetupDocumentText(literal), type, mbOKCancel) == mrOk;
}

// A rate that is missing or cannot be read counts as 1, so such amounts are treated as
// unconverted.
Extended RateOf(const TXMLNode& node) { return XmlStrToFloatDef(GetAttribute(node, "exchangerate"), 1); }

// The static lives inside the function, so it is constructed on first use and a module may install
// its factory during its own static initialisation.
TEventSetupLiveEventFactory& LiveEventFactory() {
  static TEventSetupLiveEventFactory factory;
  return factory;
}

}  // namespace

int EventTypeCode(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(EventTypeCodes))) return 0;
  return EventTypeCodes[index];
}

// Code 9 gives index 4 and code 4 gives index 5. An unknown code gives 6, one past the table,
// which EventTypeCode turns into 0.
int EventTypeIndex(int code) {
  for (int index = 0; index < static_cast<int>(std::size(EventTypeCodes)); ++index)
    if (EventTypeCodes[index] == code) return index;
  return 6;
}

void SetEventSetupLiveEventFactory(TEventSetupLiveEventFactory factory) { LiveEventFactory() = std::move(factory); }
const TEventSetupLiveEventFactory& GetEventSetupLiveEventFactory() { return LiveEventFactory(); }

// Must run while the node still sits in its old place, because the keys are read from its parent
// and that link is lost once the node moves to qn:deletions.
void FlagDeleted(const TXMLNode& node) {
  if (!node) return;
  node.SetAttribute("deleted", "true");
  const std::string name = node.NodeName();
  const TXMLNode parent = node.ParentNode();
  if (name == "qn:exclude") {
    node.SetAttribute("eventattendeeid", GetAttribute(parent, "eventattendeeid"));
  } else if (name == "qn:metalot") {
    // The package is the grandparent here, as the meta lot sits in a container element inside it.
    // Its internallotid is stored under another name, internallotpackageid.
    const TXMLNode package = parent ? parent.ParentNode() : TXMLNode();
    node.SetAttribute("internallotpackageid", GetAttribute(package, "internallotid"));
  } else if (name == "qn:attendeewexel") {
    node.SetAttribute("eventwexelid", GetAttribute(parent, "eventwexelid"));
  }
}

void CollectDeletions(const TXMLNode& project, const std::string& xpath) {
  EnsureQnSelection(project);
  const TXMLNodeList nodes = project.SelectNodes(xpath);
  // Without a match the project stays untouched, so no empty qn:deletions is made.
  if (nodes.Length() == 0) return;
  TXMLNode deletions = project.SelectSingleNode("qn:deletions");
  if (!deletions) deletions = AppendElement(project, "qn:deletions");
  for (const TXMLNode& node : nodes) {
    FlagDeleted(node);
    // Appending a node that already has a parent moves it, so no separate removal is needed.
    deletions.AppendChild(node);
  }
}

TEventSetupDocument::TEventSetupDocument() = default;
TEventSetupDocument::~TEventSetupDocument() = default;

// The session set by SetServer is not owned, so it has to outlive its use here.
TQuarnelServer& TEventSetupDocument::Server() const { return FServer ? *FServer : GlobalSession(); }

void TEventSetupDocument::SetSubdomainInfo(const TXMLNode& info) {
  FSubdomainInfo = info;
  if (FSubdomainInfo) EnsureQnSelection(FSubdomainInfo);
}

// Built on first use with id -1. LoadEventXML later gives the same object the project's id, so one
// lock follows the document through reloads.
TQuarnelUserLock& TEventSetupDocument::EditLock() {
  if (!FEditLock) FEditLock = std::make_unique<TQuarnelUserLock>(0, -1);
  return *FEditLock;
}

// A missing, empty or non-numeric id means the service has not stored the project yet.
bool TEventSetupDocument::IsNewProject() const {
  return !IsIntegerValue(GetAttribute(FEventXML, "internaleventid"));
}

void TEventSetupDocument::LoadEventXML(const std::string& text) {
  TXMLNode parsed = LoadXML(text);
  EnsureQnSelection(parsed);
  FEventXML = parsed;
  const std::string id = GetAttribute(FEventXML, "internaleventid");
  // Without an id the type already held is kept, so loading a template does not undo a type set
  // earlier.
  if (!id.empty()) FEventType = StrToIntDef(GetAttribute(FEventXML, "eventtype"), 0);
  // Has to come after FEventXML is assigned, since EnsureLiveEvent reads the qn:liveevent2 child
  // from it.
  if (FEventType == EventTypeDutch) EnsureLiveEvent();
  EditLock().SetApplicationID(StrToIntDef(id, -1));
  // Keeps the type as loaded, so that ConfirmUnpublishBids can still compare it after the user has
  // chosen another.
  FEventXML.SetAttribute("oldeventtype", std::to_string(FEventType));
  FExcelBiddingEnabled = GetAttribute(FEventXML, "allowexcelbids") == "1";
  FStatusAtLoad = GetAttribute(FEventXML, "eventstatusid");
  ApplyTimeLocks();
}

// Swaps the tree only. Type, status at load, edit lock and live event stay as they were, and
// oldeventtype or the time locks survive only if the new text carries them.
void TEventSetupDocument::ReplaceEventXML(const std::string& text) {
  TXMLNode parsed = LoadXML(text);
  EnsureQnSelection(parsed);
  FEventXML = parsed;
}

// Works from the servertime in the document, not the local clock, and runs only on load. Locks are
// cleared as well as set, so a stale timelocked in the loaded text does not remain.
void TEventSetupDocument::ApplyTimeLocks() {
  const bool running = IsInTimeWindow(GetAttribute(FEventXML, "servertime"), GetAttribute(FEventXML, "starttime"),
                                      GetAttribute(FEventXML, "endtime"));
  for (const TXMLNode& group : FEventXML.SelectNodes("qn:lotgroups/qn:lotgroup")) {
    if (running)
      group.SetAttribute("timelocked", "true");
    else
      group.RemoveAttribute("timelocked");
  }
}

void TEventSetupDocument::RescaleExchangeRates() {
  // The marker is stored in the document itself, so a second GetEventXML, for example after a
  // failed send, does not scale the amounts twice.
  if (GetAttributeNode(FEventXML, "updatedexchangerates")) return;
  FEventXML.SetAttribute("updatedexchangerates", "true");
  for (const TXMLNode& lot : FEventXML.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot[@originalexchangerate]")) {
    const Extended original = XmlStrToFloat(GetAttribute(lot, "originalexchangerate"));
    const Extended rate = RateOf(lot);
    if (original != rate) {
      // A decrement given as a percentage does not depend on the currency, so only absolute
      // amounts are rescaled.
      if (GetAttribute(lot, "isminimumbiddecrementpercent") != "1")
        RescaleNodeAttribute(lot, "minimumbiddecrement", original, rate);
      if (GetAttribute(lot, "isminimumbidderdecrementpercent") != "1")
        RescaleNodeAttribute(lot, "minimumbidderdecrement", original, rate);
    }
    for (const TXMLNode& item : lot.SelectNodes("qn:items/qn:item")) {
      // Items are compared by their own rate, not the lot's original one. An item stamped at 1.5
      // in a lot now at 2 is rescaled from 1.5 to 2, while an item already at 2 is left alone.
      const Extended itemRate = RateOf(item);
      if (itemRate == rate) continue;
      for (const char* name : {"startprice", "originalprice", "ceilingprice", "qualificationprice"})
        RescaleNodeAttribute(item, name, itemRate, rate);
    }
  }
}

// Has to run before the user changes a rate, because the rescale skips lots without the stamp.
// Lots already stamped are passed over, so the first rate is kept and later calls do no harm to
// it.
void TEventSetupDocument::StampLotExchangeRates() {
  for (const TXMLNode& lot : FEventXML.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot")) {
    if (GetAttributeNode(lot, "originalexchangerate")) continue;
    const std::string rate = FloatToXmlStr(RateOf(lot));
    lot.SetAttribute("originalexchangerate", rate);
    for (const TXMLNode& item : lot.SelectNodes("qn:items/qn:item")) item.SetAttribute("exchangerate", rate);
  }
}

std::string TEventSetupDocument::GetEventXML() {
  RescaleExchangeRates();
  FEventXML.SetAttribute("incrementalmodifications", "true");
  // The live event writes into the tree first; after the Xml() call below its changes would not
  // reach the text.
  if (FEventType == EventTypeDutch && FLiveEvent) FLiveEvent->ApplyToEventXML(FEventXML);
  std::string result = FEventXML.Xml();
  // Checking both types means a project switched away from Dutch still sends its live event, now
  // marked deleted. The text then holds two elements side by side, not one XML document.
  if ((FSetupEventType == EventTypeDutch || FEventType == EventTypeDutch) && FLiveEvent) result += FLiveEvent->Xml();
  return result;
}

bool TEventSetupDocument::IsRevisionCurrent() {
  const std::string id = GetAttribute(FEventXML, "internaleventid");
  if (!IsIntegerValue(id)) return true;
  const TXMLNode request = LoadXML("<qn:eventrevision xmlns:qn=\"quarnel-node-2.2\" />");
  request.SetAttribute("internaleventid", id);
  TQuarnelServer& server = Server();
  const TXMLNode answer = server.ParseReply(server.SendRequest(request.Xml()));
  const std::string revision = GetAttribute(answer, "revision");
  // An answer without a revision means the project is gone, which raises rather than counting as a
  // mere difference.
  if (revision.empty()) throw EEventSetupError(SetupDocumentText(SErrorEventNoLongerExists));
  return revision == GetAttribute(FEventXML, "revision");
}

std::string TEventSetupDocument::UserAttendeeXPath() const {
  return "qn:attendees/qn:attendee[@userid = " + XPathStringLiteral(Server().UserId()) + "]";
}

// Both refusals raise before the permissions element is created or changed.
void TEventSetupDocument::GrantCreatorRole() {
  // A template without the creator's attendee cannot give the creator a role either.
  const TXMLNode attendee = FEventXML.SelectSingleNode(UserAttendeeXPath());
  if (!attendee) throw EEventSetupError(SetupDocumentText(SErrorCannotGrantAnyRoleForCurrentUser));
  const TXMLNode user = GetUserNode(attendee);
  const int role = FindMatchingRole(user, TXMLNode(), 1, 0, false, false);
  if (role < 0) throw EEventSetupError(SetupDocumentText(SErrorCannotGrantAnyRoleForCurrentUser));
  TXMLNode permissions = attendee.SelectSingleNode("qn:permissions");
  if (!permissions) permissions = AppendElement(attendee, "qn:permissions");
  permissions.SetAttribute("permissionroleid", std::to_string(role));
  permissions.SetAttribute("modified", "true");
}

// Without subdomain information every status counts as unpublished. Set it before calling
// ChangeStatus, which would otherwise take the publish time away.
bool TEventSetupDocument::IsStatusPublished(const std::string& statusId) const {
  if (!FSubdomainInfo) return false;
  return GetAttribute(FSubdomainInfo.SelectSingleNode("qn:eventstatuses/qn:eventstatus[@eventstatusid = " +
                                                      XPathStringLiteral(statusId) + "]"),
                      "ispublished") == "1";
}

bool TEventSetupDocument::IsStatusClosed(const std::string& statusId) const {
  if (!FSubdomainInfo) return false;
  return GetAttribute(FSubdomainInfo.SelectSingleNode("qn:eventstatuses/qn:eventstatus[@eventstatusid = " +
                                                      XPathStringLiteral(statusId) + "]"),
                      "isclosed") == "1";
}

std::vector<TEventStatusEntry> TEventSetupDocument::StatusEntries(int& selected) {
  std::vector<TEventStatusEntry> entries;
  selected = -1;
  const std::string current = GetAttribute(FEventXML, "eventstatusid");
  if (FSubdomainInfo)
    for (const TXMLNode& status : FSubdomainInfo.SelectNodes("qn:eventstatuses/qn:eventstatus")) {
      const std::string id = GetAttribute(status, "eventstatusid");
      if (GetAttribute(status, "isdeleted") == "1" && id != current) continue;
      if (id == current) selected = static_cast<int>(entries.size());
      entries.push_back({GetAttribute(status, "name"), id});
    }
  if (selected < 0 && !entries.empty()) {
    // Only the status at load moves to the first entry; the document's eventstatusid stays until
    // ChangeStatus writes it. With an empty list, selected remains -1.
    selected = 0;
    FStatusAtLoad = entries.front().StatusID;
  }
  return entries;
}

void TEventSetupDocument::ChangeStatus(const std::string& statusId, const std::string& nowISO) {
  FEventXML.SetAttribute("eventstatusid", statusId);
  // Leaving a state parks its time in the original attribute, and returning restores it. A project
  // published at 10:00, unpublished and published again gets 10:00 back, not nowISO. A time
  // already present is kept.
  const auto follow = [&](bool on, const char* timeName, const char* originalName) {
    const bool present = static_cast<bool>(GetAttributeNode(FEventXML, timeName));
    if (on && GetAttribute(FEventXML, timeName).empty()) {
      const bool hasOriginal = static_cast<bool>(GetAttributeNode(FEventXML, originalName));
      FEventXML.SetAttribute(timeName, hasOriginal ? GetAttribute(FEventXML, originalName) : nowISO);
    } else if (!on && present) {
      FEventXML.SetAttribute(originalName, GetAttribute(FEventXML, timeName));
      FEventXML.RemoveAttribute(timeName);
    }
  };
  follow(IsStatusPublished(statusId), "publishdatetime", "originalpublishdatetime");
  follow(IsStatusClosed(statusId), "closedatetime", "originalclosedatetime");
}

std::string TEventSetupDocument::StatusDescription(const std::string& statusId) const {
  return SetupDocumentText(IsStatusPublished(statusId) ? SCPublished : SCNotPublished) +
         SetupDocumentText(IsStatusClosed(statusId) ? SCClosed : SCNotClosed);
}

void TEventSetupDocument::MoveNodeToDeletions(const TXMLNode& node) {
  FlagDeleted(node);
  TXMLNode deletions = FEventXML.SelectSingleNode("qn:deletions");
  if (!deletions) deletions = AppendElement(FEventXML, "qn:deletions");
  deletions.AppendChild(node);
}

void TEventSetupDocument::MoveNodesToDeletions(const std::string& xpath) { CollectDeletions(FEventXML, xpath); }

// An id held by the live event wins; otherwise it comes from the project's qn:liveevent2 child.
void TEventSetupDocument::EnsureLiveEvent() {
  std::string id;
  bool created = false;
  if (FLiveEvent) {
    id = FLiveEvent->LiveEventID();
  } else {
    const TEventSetupLiveEventFactory& factory = GetEventSetupLiveEventFactory();
    if (!factory) throw EEventSetupError("No live-event module is installed for Dutch projects.");
    FLiveEvent = factory();
    created = true;
  }
  if (id.empty()) {
    const TXMLNode child = FEventXML.SelectSingleNode("qn:liveevent2");
    // A child marked received="false" does not give the id itself: it is sent to the service as a
    // request, and the id is taken from the reply.
    if (GetAttribute(child, "received") != "false") {
      id = GetAttribute(child, "liveeventid");
    } else {
      TQuarnelServer& server = Server();
      id = GetAttribute(server.ParseReply(server.SendRequest(child.Xml())), "liveeventid");
    }
  }
  if (id.empty()) {
    FLiveEvent->SetSubdomainID(Server().SubdomainId());
  } else if (created) {
    FLiveEvent->SetLiveEventID(id);
    FLiveEvent->RequestFromService(Server());
  }
}

bool TEventSetupDocument::ApplySetupEventType(int newType, bool creating) {
  // A live event that already exists shows that Dutch was used earlier in this wizard, so going
  // back to it is refused before any question is asked.
  if (FSetupEventType != EventTypeDutch && newType == EventTypeDutch && FLiveEvent)
    throw EEventSetupError(SetupDocumentText(SErrorSwitchBackToDutch));
  // Only crossing the Dutch border in an existing project asks: 0 to 2 passes silently, 0 to 9
  // asks twice. Nothing is changed until both answers are OK.
  if (newType != FSetupEventType && !creating && (newType == EventTypeDutch || FSetupEventType == EventTypeDutch)) {
    if (!AskOKCancel(SWarningDeleteLotSetup)) return false;
    if (!AskOKCancel(SWarningDutchIncompatible)) return false;
    if (newType == EventTypeDutch) {
      MoveNodesToDeletions("qn:lotgroups/qn:lotgroup");
    } else if (FLiveEvent) {
      FLiveEvent->SetIsDeleted(true);
      FLiveEvent->ApplyToEventXML(FEventXML);
    }
  }
  // FSetupEventType is deliberately not touched here, as GetEventXML uses it to see that the
  // project came from Dutch.
  FEventType = newType;
  if (FEventType == EventTypeDutch) EnsureLiveEvent();
  return true;
}

bool TEventSetupDocument::ConfirmUnpublishBids() {
  const std::string oldType = GetAttribute(FEventXML, "oldeventtype");
  if (!IsSealedEventType(FEventType) || GetAttribute(FEventXML, "havebidspublished") != "1") return true;
  // The question concerns only a project loaded as open (0 or 2) and now sealed. Going from 0 to 1
  // asks, from 1 to 3 does not.
  if (oldType != "0" && oldType != "2") return true;
  return AskOKCancel(SPromptMustUnpublishBids, TMsgDlgType::mtConfirmation);
}

bool TEventSetupDocument::ConfirmKZAFinish() {
  return GetAttribute(FEventXML, "editedinkza") != "1" || AskOKCancel(SWarningKZAFinish);
}

bool TEventSetupDocument::ConfirmKZAStart() {
  return GetAttribute(FEventXML, "editedinkza") != "1" || AskOKCancel(SWarningKZAStart);
}

bool TEventSetupDocument::ConfirmRevision() { return IsRevisionCurrent() || AskOKCancel(SWarningOverwriteChanges); }

bool TEventSetupDocument::ConfirmPublishing() {
  // Asks only when the status passes from unpublished to published during this edit.
  if (IsStatusPublished(FStatusAtLoad) || !IsStatusPublished(GetAttribute(FEventXML, "eventstatusid"))) return true;
  const TModalResult answer = DocumentsMessageDlg(SetupDocumentText(SPromptPublishingEvent), TMsgDlgType::mtConfirmation, mbYesNoCancel);
  if (answer == mrYes) {
    FPublishEmailRequested = true;
    return true;
  }
  if (answer == mrNo) {
    FPublishEmailRequested = false;
    DocumentsMessageDlg(SetupDocumentText(SPromptPublishedEventNoEmail), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
    return true;
  }
  // Cancel stops Finish, whereas No above goes on without the e-mail.
  return false;
}

bool TEventSetupDocument::ConfirmFinish() {
  // The chain stops at the first refusal, so later questions are not shown, and the lock is
  // checked last, after the user has answered everything.
  return ConfirmUnpublishBids() && ConfirmKZAFinish() && ConfirmRevision() && ConfirmPublishing() &&
         EditLock().CheckLock();
}

TEventSettingsRules TEventSetupDocument::SettingsRules(int setupChosenType, bool administratorView,
                                                       bool userHasSubdomainPermission113,
                                                       bool projectManagementAccess) {
  TEventSettingsRules rules;
  const int type = FEventType;
  const bool bidsPublished = GetAttribute(FEventXML, "havebidspublished") == "1";
  // Sealed bids not yet published have no display values to load. The presets are filled in only
  // for a project coming from Dutch.
  if (IsSealedEventType(type) && !bidsPublished) {
    rules.LoadDisplayValues = false;
    if (FSetupEventType == EventTypeDutch) {
      rules.PresetCompanyDisplayIndex = 1;
      rules.PresetBidDisplayIndex = 1;
      rules.PresetBidRankIndex = 0;
    }
  }
  rules.RankTypeHighest = IsForwardEventType(type);
  if (administratorView) {
    rules.WexelFormulasVisible = userHasSubdomainPermission113;
  } else {
    const TXMLNode attendee = FEventXML.SelectSingleNode(UserAttendeeXPath());
    // Outside the administrator view the right comes from the user's own attendee, so a user who
    // is not an attendee does not see the formulas.
    rules.WexelFormulasVisible = attendee && UserHasPermission(attendee, 615);
  }
  rules.WexelFormulasForcedOn = type == EventTypeDutch;
  rules.OrdellaEnabled = type != EventTypeNoLiveEvent && type != EventTypeDutch;
  rules.OrdellaForcedOff = type == EventTypeDutch;
  rules.InstantMessengerEnabled = setupChosenType == 0 || setupChosenType == 2 || setupChosenType == 9;
  // Open types are always adjustable, sealed ones only after their bids are published, and type 4
  // not at all.
  rules.DisplayControlsEnabled = type == 0 || type == 2 || type == 9 || (IsSealedEventType(type) && bidsPublished);
  rules.WorkflowEnabled = projectManagementAccess;
  // Has to stay last, because it overrides the presets and the display flag set above.
  if (type == EventTypeDutch) {
    rules.DisplayControlsEnabled = false;
    rules.PresetCompanyDisplayIndex = -1;
    rules.PresetBidDisplayIndex = 2;
    rules.PresetBidRankIndex = 0;
  }
  return rules;
}

void TEventSetupDocument::LoadNewEventTemplate() {
  TQuarnelServer& server = Server();
  const TXMLNode answer = server.ParseReply(server.SendRequest(NewEventRequestXML));
  if (!answer) throw EEventSetupError("The service sent no project template.");
  LoadEventXML(answer.Xml());
}

void TEventSetupDocument::LoadProjectForEdit(const TXMLNode& projectNode) {
  // The shallow clone sends the element with its attributes but without children, enough to name
  // the project.
  const TXMLNode request = projectNode.CloneNode(false);
  TQuarnelServer& server = Server();
  const TXMLNode root = server.ParseReply(server.SendRequest(request.Xml()), true);
  TXMLNode project = root ? root.FirstChild() : TXMLNode();
  while (project && project.NodeType() != NODE_ELEMENT) project = project.NextSibling();
  if (!project) throw EEventSetupError(SetupDocumentText(SErrorNoLongerInvited));
  // Set before loading, since ApplyTimeLocks compares servertime with the start and end times.
  project.SetAttribute("servertime", GetAttribute(root, "td"));
  LoadEventXML(project.Xml());
}

TXMLNode TEventSetupDocument::SendFinishedDocument() {
  // A failed send leaves the document as edited (the rescale and the flags it got are done once
  // per document), so the user may send again.
  const bool created = IsNewProject();
  const std::string text = GetEventXML();
  std::string reply;
  TQuarnelServer& server = Server();
  server.SendUpdate(text, reply);
  TXMLNode answer = server.ParseReply(reply);
  // The stored objects come back inside the update's own element.
  if (answer && answer.BaseName() == "update") {
    answer = answer.FirstChild();
    while (answer && answer.NodeType() != NODE_ELEMENT) answer = answer.NextSibling();
  }
  const bool stored = answer && answer.NodeName() == "qn:event";
  // Only a new project must come back with an id. For an existing one, another kind of answer is
  // returned as it is and the edited document stays.
  if (created && !(stored && IsIntegerValue(GetAttribute(answer, "internaleventid"))))
    throw EEventSetupError(SetupDocumentText(SErrorProjectNotStored));
  // Loading the stored project brings in its id and revision, so the edit lock gets the id and a
  // later Finish treats it as an existing project.
  if (stored) LoadEventXML(answer.Xml());
  return answer;
}
