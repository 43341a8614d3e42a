/*
 * Keeps one project's bid analysis as two XML documents, the event model and the scenario listing,
 * with a tree of nodes over their elements. Open takes the user lock, loads both and builds the
 * tree; Close gives the lock back and restores the XML globals. A command edits the element of the
 * selected node, sends the scenario to the service, puts the answer in the element's place and
 * attaches the nodes to it again. Solver runs go through a queue whose callbacks return to
 * ScenarioStatusChanged and ScenarioProgress, and the window learns of changes through the
 * optional callbacks.
 */
#include "client/optimization/UnitBidOptimizationAnalysis.h"

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "GLOBAL/UnitMSXMLCache.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/UnitQuarnelUserLocks.h"
#include "client/documents/UnitLibraryDocumentRules.h"
#include "client/optimization/UnitOptimizationModel.h"
#include "client/optimization/UnitQuarnelBidOptimizationUtilities.h"
#include "platform/os/Folders.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr const char* QnNamespaceURI = "quarnel-node-2.2";
constexpr const char* OpSelection = "xmlns:op='quarnel-optimization-1.0'";
constexpr const char* QnSelection = "xmlns:qn='quarnel-node-2.2'";

// The XPaths in this code use the op: and qn: prefixes, so a document that was just loaded or
// answered passes through here before it is queried.
void EnsureOptimizationSelection(const TXMLNode& node) {
  if (!node) return;
  EnsureSelectionNamespace(node, "op", OpSelection);
  EnsureSelectionNamespace(node, "qn", QnSelection);
}

// Kind 3 gives "treenode_3". The attribute on an element says that a node of that kind shows it.
// One element can carry several such flags, because the attribute groups of a scenario share a
// single op:attributes element.
std::string KindFlag(int kind) { return "treenode_" + std::to_string(kind); }

// Digits only: an empty text, "-1" and a GUID fail. The length is not limited here, so a caller
// that converts the text must bound it first.
bool IsNumberText(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Removes every attribute whose name begins with "treenode" from the element and its descendants.
void RemoveTreeNodeAttributes(const TXMLNode& element) {
  if (!element || element.NodeType() != NODE_ELEMENT) return;
  // The names are collected first, since removing attributes during the walk would change the list
  // being walked.
  std::vector<std::string> names;
  for (const TXMLNode& attribute : element.Attributes())
    if (attribute.NodeName().rfind("treenode", 0) == 0) names.push_back(attribute.NodeName());
  for (const std::string& name : names) element.RemoveAttribute(name);
  for (TXMLNode child = element.FirstChild(); child; child = child.NextSibling()) RemoveTreeNodeAttributes(child);
}

// A copy with the attributes only, in a document of its own.
TXMLNode ShallowCopy(const TXMLNode& element) {
  // The root is written with the element's own prefix and namespace, so a qn:scenario stays one.
  // The element must have a prefix, as "xmlns:" without a name would not parse.
  const TXMLNode copy = LoadXML("<" + element.NodeName() + " xmlns:" + element.Prefix() + "=\"" +
                                element.NamespaceURI() + "\"/>");
  CopyAttributes(element, copy);
  return copy;
}

// The caller's handle stays usable after the removal: DeleteSelected still reads the id from it.
void RemoveElement(const TXMLNode& element) {
  if (element && element.ParentNode()) element.ParentNode().RemoveChild(element);
}

// The group kinds of attributes and constraints with the type each holds.
int AttributeTypeOfKind(int kind) {
  // Type 0 is a valid type here, so callers test for >= 0 and take -1 as "no attribute group".
  switch (kind) {
    case okBidderAttributes: return 0;
    case okItemAttributes: return 2;
    case okItemGroupAttributes: return 1;
    case okEntryAttributes: return 3;
  }
  return -1;
}
int ConstraintTypeOfKind(int kind) {
  // Indexed by the distance from okAllocationConstraints: the fourth kind of the range holds type
  // 8, the last one type 0. The range and the table must keep the same length and order.
  static const int types[] = {1, 2, 3, 8, 5, 0};
  return kind >= okAllocationConstraints && kind <= okCustomConstraints ? types[kind - okAllocationConstraints] : -1;
}

// Caption is a translation key with its fallback text, empty where the element itself supplies the
// name. Path leads from the parent node's element to this node's: "." is the same element, and an
// empty one means that RefreshChildElements leaves the node alone. Steps counts the levels up to
// the node that Refresh works on: from Bidder Attributes two levels lead over Attributes to the
// scenario.
struct TKindInfo {
  const char* Caption;
  const char* StyleSheet;
  const char* Path;
  int Steps;
};
// The index is the node kind, so the order of the rows is fixed: row 24 is the award report, row
// 33 the scenario comparison. A new kind needs its row at its own number.
const TKindInfo KindInfo[OptimizationNodeKindCount] = {
    {"_CCaptionRoot|Optimization", "optimization.xsl", "", 0},
    {"_CCaptionAttributes|Attributes", "attributes.xsl", "op:scenario/op:attributes", 1},
    {"_CCaptionBidderAttributes|Bidder Attributes", "attributes.xsl", ".", 2},
    {"_CCaptionItemAttributes|Item Attributes", "attributes.xsl", ".", 2},
    {"_CCaptionItemGroupAttributes|Item Group Attributes", "attributes.xsl", ".", 2},
    {"_CCaptionItemGroupItemAttributes|Individual Item Attributes", "attributes.xsl", ".", 2},
    {"", "attributes.xsl", "", 3},
    {"_CCaptionAdjustments|Adjustments", "adjustments.xsl", "op:scenario/op:adjustments", 1},
    {"", "adjustments.xsl", "", 2},
    {"_CCaptionConstraints|Constraints", "constraints.xsl", "op:scenario/op:constraints", 1},
    {"_CCaptionAllocationConstraints|Allocation Constraints", "constraints.xsl", ".", 2},
    {"_CCaptionLimitConstraints|Limit Constraints", "constraints.xsl", ".", 2},
    {"_CCaptionQualitativeConstraints|Qualitative Constraints", "constraints.xsl", ".", 2},
    {"_CCaptionDiscountConstraints|Discount Constraints", "constraints.xsl", ".", 2},
    {"_CCaptionExclusionConstraints|Exclusion Constraints", "constraints.xsl", ".", 2},
    {"_CCaptionCustomConstraints|Custom Constraints", "constraints.xsl", ".", 2},
    {"", "constraints.xsl", "", 3},
    {"_CCaptionPublishedScenarios|Published Scenarios", "optimization.xsl", "", 1},
    {"_CCaptionUnpublishedScenarios|Unpublished Scenarios", "optimization.xsl", "", 1},
    {"_CCaptionPrivateScenarios|My Scenarios", "optimization.xsl", "", 1},
    {"", "optimization.xsl", "", 2},
    {"", "scenarios.xsl", "", 0},
    {"", "scenarios.xsl", "", 0},
    {"", "scenarios.xsl", "", 0},
    {"_CCaptionAwardReport|Award Report", "award.xsl", "op:scenario", 1},
    {"_CCaptionFreightReport|Freight Report", "freightreport.xsl", "op:scenario", 1},
    {"_CCaptionReportComparisonOverview|Comparison Overview Report", "comparisonoverview.xsl", "op:scenario", 1},
    {"_CCaptionReportFreightOverview|Freight Overview Report", "freightoverview.xsl", "op:scenario", 1},
    {"_CCaptionReportItemGroupAwardOverview|Item Group Award Overview Report", "itemgroupawardoverview.xsl", "op:scenario", 1},
    {"_CCaptionReportItemAwardOverview|Item Award Overview Report", "itemawardoverview.xsl", "op:scenario", 1},
    {"_CCaptionReportSolutionOverview|Solution Overview Report", "solutionoverview.xsl", "op:scenario", 1},
    {"_CCaptionFreightUnitReport|Freight Bracket Report", "freightunitreport.xsl", "op:scenario", 1},
    {"_CCaptionReportConstraintSummary|Constraint Summary Report", "constraintsummary.xsl", "op:scenario", 1},
    {"_CCaptionScenarioComparison|Scenario Comparison Report", "awardcomparison.xsl", "", 1},
    {"_CCaptionReportOriginalPrice|Original Price Report", "originalpricereport.xsl", "op:scenario", 1},
};

// The report nodes of a scenario in their order; the freight ones only for freight scenarios.
const int ReportKinds[] = {24, 32, 26, 28, 29, 34, 30};
// The order here is the order in the tree. The test below names the same three kinds and must
// change with the array: AddChildren adds by the array but removes by the test.
const int FreightReportKinds[] = {27, 25, 31};
bool IsFreightReportKind(int kind) { return kind == 25 || kind == 27 || kind == 31; }

// The scenarios a group or attendee node lists in the tree, in tree order; "Unpublished
// Scenarios" lists them under its attendees.
void AddListedScenarios(const TOptimizationNode& node, TXMLNodeList& list) {
  for (const auto& child : node.Children) {
    // Scenarios that are running or queued count as well.
    if (IsScenarioKind(child->Kind))
      list.Add(child->Element);
    else if (child->Kind == okAttendee)
      AddListedScenarios(*child, list);
  }
}

}  // namespace

// WriteAttendeeColors takes the index modulo 31, so the size of the table and that divisor belong
// together.
const char* const OptimizationAttendeeColors[31] = {
    "#FF0000", "#008000", "#FFFF00", "#0000FF", "#FFFFFF", "#808080", "#FF00FF", "#800000", "#00FF00", "#808000",
    "#800080", "#C0C0C0", "#00FFFF", "#000080", "#008080", "#000000", "#FCC29A", "#FC9AC8", "#9AFCC4", "#9AE9FC",
    "#9ABBFC", "#F98051", "#D6F7B4", "#F7EFB4", "#F7B4BC", "#3F265F", "#5F265A", "#5F2639", "#355F26", "#265A5F",
    "#26395F"};

// Relies on the idle, running and queued kinds being neighbours in the numbering.
bool IsScenarioKind(int kind) { return kind >= okScenario && kind <= okScenarioQueued; }
// 33, the comparison of several scenarios, is left out: it stands directly under the root and
// counts as a group in the next function.
bool IsReportKind(int kind) { return (kind >= 24 && kind <= 32) || kind == 34; }
bool IsGroupKind(int kind) { return kind == okPublished || kind == okUnpublished || kind == okMyScenarios || kind == 33; }
const char* OptimizationStyleSheetOfKind(int kind) {
  return kind >= 0 && kind < OptimizationNodeKindCount ? KindInfo[kind].StyleSheet : "";
}
const char* OptimizationCaptionOfKind(int kind) {
  return kind >= 0 && kind < OptimizationNodeKindCount ? KindInfo[kind].Caption : "";
}

// The root answers 0, and a node that its parent does not list answers -1.
int TOptimizationNode::Index() const {
  if (!Parent) return 0;
  for (size_t i = 0; i < Parent->Children.size(); ++i)
    if (Parent->Children[i].get() == this) return static_cast<int>(i);
  return -1;
}
TOptimizationNode* TOptimizationNode::PreviousSibling() const {
  const int index = Index();
  // The parent is tested because the root has an index too but no list of siblings.
  return Parent && index > 0 ? Parent->Children[index - 1].get() : nullptr;
}
TOptimizationNode* TOptimizationNode::NextSibling() const {
  const int index = Index();
  return Parent && index + 1 < static_cast<int>(Parent->Children.size()) ? Parent->Children[index + 1].get() : nullptr;
}

TBidOptimizationAnalysisServices DefaultBidOptimizationAnalysisServices() {
  TBidOptimizationAnalysisServices services;
  services.Request = [](const std::string& request) {
    // The session is looked up at each call, so the services hold no session of their own.
    TQuarnelServer& session = GlobalSession();
    return session.ParseReply(session.SendRequest(request), false);
  };
  services.Update = [](const std::string& fragment) {
    TQuarnelServer& session = GlobalSession();
    std::string reply;
    session.SendUpdate(fragment, reply);
    return session.ParseReply(reply, false);
  };
  services.UserId = [] { return GlobalSession().UserId(); };
  // With this default Permitted asks for the project half of a permission pair.
  services.InsideSubdomain = [] { return false; };
  services.SubdomainPermission = [](int permission) { return HasSubdomainPermission(permission); };
  services.ProjectPermission = [](int permission, int eventId) { return HasObjectPermission(permission, eventId); };
  services.AttendeePermission = [](const TXMLNode& attendee, int permission) {
    return UserHasPermission(attendee, permission);
  };
  return services;
}

// ---- Opening and closing ---------------------------------------------------------------------------

TBidOptimizationAnalysis::TBidOptimizationAnalysis(TBidOptimizationAnalysisServices services, TMainLoop* loop)
    : FServices(std::move(services)),
      FQueue(std::make_unique<TBidOptimizationScenarioQueue>(loop)),
      FUserLock(std::make_unique<TQuarnelUserLock>(ultOptimizationAnalysis, NoLockApplicationID)) {
  // Several message keys share one fallback text, so each is joined to it as "key|text" before
  // translation. The texts are translated once, when the object is made.
  const std::string elsewhere = Text((std::string("_CErrorEditingByAnother|") + SAnalysisErrorOwnedElsewhere).c_str());
  TQuarnelUserLock::TTexts texts;
  texts.NeverLocked = Text(SAnalysisErrorNeverLocked);
  texts.EditingByAnother = elsewhere;
  texts.EditedByAnother = Text((std::string("_CErrorEditedByAnother|") + SAnalysisErrorOwnedElsewhere).c_str());
  texts.Locked = Text((std::string("_CErrorLocked|") + SAnalysisErrorOwnedElsewhere).c_str());
  texts.LockedAdmin = Text((std::string("_CErrorLockedAdmin|") + SAnalysisLockedQuestion).c_str());
  texts.LockedSelf = Text((std::string("_CErrorLockedSelf|") + SAnalysisLockedQuestion).c_str());
  texts.TakeOwnership = Text("_CCaptionTakeOwnership|&Take Ownership");
  texts.ReadOnly = Text("_CCaptionReadOnly|&No");
  texts.Cancel = Text("_CCaptionCancel|&Cancel");
  FUserLock->SetTexts(texts);
  FQueue->SetFolder(GetTempFolder());
  // The queue passes the state before the error text, ScenarioStatusChanged takes them the other
  // way round.
  FQueue->OnStateChange = [this](TBidOptimizationScenarioQueue&, int job, uint8_t state, const std::string& error) {
    ScenarioStatusChanged(job, error, state);
  };
  // The queue's continue flag is not used: a run is stopped through StopScenario and not from the
  // progress report.
  FQueue->OnProgress = [this](TBidOptimizationScenarioQueue&, int job, TScenarioProgress* progress, bool&) {
    if (progress) ScenarioProgress(job, *progress);
  };
  // A permission that cannot be read hides the custom reports and does not prevent the analysis
  // from opening.
  try {
    CustomReportsVisible = FServices.SubdomainPermission && FServices.SubdomainPermission(PermissionCustomReports);
  } catch (const std::exception&) {
    CustomReportsVisible = false;
  }
}

TBidOptimizationAnalysis::~TBidOptimizationAnalysis() {
  if (FOpen) {
    // Close passes on a failed unlock, and an exception leaving a destructor would end the
    // program.
    try {
      Close();
    } catch (...) {
    }
  }
  // The tree goes before the elements it flags.
  FSelected = nullptr;
  FRoot.reset();
}

std::string TBidOptimizationAnalysis::Text(const char* literal) const {
  return Translate(BidOptimizationAnalysisNamespace, literal);
}

namespace {
void ClearConnectionPermissions() {
  // Runs while Open switches the XML globals and while Close restores them, there also with an
  // exception on its way. A failure here must not replace that exception.
  try {
    if (GQuarnelPermissions && IsSignedIn()) GQuarnelPermissions->GetConnectionPermissions().Clear();
  } catch (const std::exception&) {
  }
}
}  // namespace

bool TBidOptimizationAnalysis::Open(const TXMLNode& projectElement) {
  // Needed before the load, since the lock and the requests concern this event; an unreadable id
  // becomes 0.
  InternalEventId = StrToIntDef(GetAttribute(projectElement, "internaleventid"), 0);
  if (IsMSXML4Installed()) {
    // The globals belong to the whole program, so their values are kept for Close. FMsxml4On
    // records that there is something to restore.
    FSavedMsxml4 = GUseMSXML4;
    FSavedNamespaces = GMSXML4Namespaces;
    GUseMSXML4 = true;
    GMSXML4Namespaces = OptimizationSelectionNamespaces;
    ClearConnectionPermissions();
    FMsxml4On = true;
  }
  // Set before the lock is tried, because Close returns at once while FOpen is false and the
  // globals would stay switched after a failure.
  FOpen = true;
  try {
    FUserLock->SetApplicationID(StrToIntDef(FServices.UserId ? FServices.UserId() : std::string(), 0));
    FUserLock->SetSessionID(NewGuidString());
    // Without the lock nothing is loaded, and false tells the caller that the analysis did not
    // open.
    if (FUserLock->Lock() != lcLocked) {
      Close();
      return false;
    }
    // The order matters: LoadProject finds the user's attendee id, LoadScenarios fills the
    // listing, and BuildTree needs both to sort the scenarios into their groups.
    LoadProject(projectElement);
    LoadScenarios();
    BuildTree();
  } catch (...) {
    Close();
    throw;
  }
  return true;
}

void TBidOptimizationAnalysis::Close() {
  if (!FOpen) return;
  // Cleared first, so a second call, such as the destructor's after a failed unlock, does nothing.
  FOpen = false;
  try {
    FUserLock->Unlock();
  } catch (...) {
    // The globals go back even when the unlock fails; only then is the exception passed on.
    if (FMsxml4On) {
      GUseMSXML4 = FSavedMsxml4;
      GMSXML4Namespaces = FSavedNamespaces;
      FMsxml4On = false;
      ClearConnectionPermissions();
    }
    throw;
  }
  if (FMsxml4On) {
    GUseMSXML4 = FSavedMsxml4;
    GMSXML4Namespaces = FSavedNamespaces;
    FMsxml4On = false;
    ClearConnectionPermissions();
  }
}

// ---- Loading ---------------------------------------------------------------------------------------

void TBidOptimizationAnalysis::LoadProject(const TXMLNode& element) {
  // Holds the caller's element only until LoadEvent puts the service's answer in its place.
  EventXml = element;
  InternalEventId = StrToIntDef(GetAttribute(element, "internaleventid"), 0);
  LoadEvent(false, false);
}

void TBidOptimizationAnalysis::LoadEvent(bool forceUpdate, bool updateBidsOnly) {
  const TXMLNode answer = FServices.Request(ModelRequestXml(std::to_string(InternalEventId), forceUpdate, updateBidsOnly));
  // Checked before EventXml is assigned, so a bad answer leaves the former model in place.
  if (!answer || answer.BaseName() != "event") throw EQuarnelError(TranslateGlobal("_CErrorInvalidXML|The server returned an invalid data response.  Please try again."));
  EventXml = answer;
  EnsureOptimizationSelection(EventXml);
  FindMyAttendee();
  WriteAttendeeColors();
  PrepareFreightSelection(nullptr);
  // A new model may have another model type, which decides whether loaded scenarios show freight
  // reports.
  SyncFreightReportNodes();
  UpdateActions();
  // The page shows the model as it now is (after a setup, a bid import, a reset).
  ShowView();
}

void TBidOptimizationAnalysis::FindMyAttendee() {
  const std::string userId = FServices.UserId ? FServices.UserId() : std::string();
  TXMLNode attendee = SelectNode(EventXml, "op:attendees/op:attendee[@userid = " + XPathStringLiteral(userId) + "]");
  // Noted before the fallback below: for a user who is no attendee the project's owner supplies
  // MyAttendeeId, but IsAttendee stays false and FindTargetGroup can tell the two apart.
  IsAttendee = static_cast<bool>(attendee);
  if (!attendee) attendee = SelectNode(EventXml, "op:attendees/op:attendee[@isowner = \"1\"]");
  MyAttendeeId = GetAttribute(attendee, "eventattendeeid");
}

void TBidOptimizationAnalysis::WriteAttendeeColors() {
  int index = 0;
  for (const TXMLNode& attendee : EventXml.SelectNodes("op:attendees/op:attendee[@isenabled = \"1\"]")) {
    // A bidder holds the qualified-bidder permission and does not hold 1204.
    const bool bidder = FServices.AttendeePermission(attendee, PermissionQualifiedBidder) &&
                        !FServices.AttendeePermission(attendee, 1204);
    if (!bidder) continue;
    // The index grows for bidders only. The third one gets "#FFFF00", and the thirty-second starts
    // again with "#FF0000".
    attendee.SetAttribute("color", OptimizationAttendeeColors[index++ % 31]);
  }
}

void TBidOptimizationAnalysis::LoadScenarios() {
  const TXMLNode answer = FServices.Request(ScenarioListingRequestXml(std::to_string(InternalEventId)));
  if (!answer) throw EQuarnelError(TranslateGlobal("_CErrorInvalidXML|The server returned an invalid data response.  Please try again."));
  ScenarioListXml = answer;
  EnsureOptimizationSelection(ScenarioListXml);
  // A published scenario is the first baseline. -1 stands for no baseline, also when the id is not
  // a number.
  BaselineScenarioId =
      StrToIntDef(GetNodeText(ScenarioListXml, "qn:scenarios/qn:scenario[@publishtypeid = \"2\"]/@boscenarioid"), -1);
}

void TBidOptimizationAnalysis::BuildTree() {
  // Takes the flags off elements that live on, such as the attendees of the event model, before
  // the nodes are destroyed.
  if (FRoot) ForgetNode(FRoot.get());
  // The pointer must not outlive the nodes freed by the reset below.
  FSelected = nullptr;
  FRoot.reset();
  // AddNode fills the whole tree from here, since a new node populates itself and its children do
  // the same.
  AddNode(nullptr, okRoot, ScenarioListXml);
  FRoot->Expanded = true;
  if (TOptimizationNode* published = FindNodeOfKind(okPublished)) published->Expanded = true;
  if (TOptimizationNode* mine = FindNodeOfKind(okMyScenarios)) mine->Expanded = true;
  TreeChanged();
  Select(FRoot.get());
}

// ---- The tree --------------------------------------------------------------------------------------

void TBidOptimizationAnalysis::Attach(TOptimizationNode* node, const TXMLNode& element) {
  node->Element = element;
  // Only elements can carry the id and the flag; a node over something else goes without them.
  if (!element || element.NodeType() != NODE_ELEMENT) return;
  // Nodes that share an element also share this id, and the node attached last sets it. It
  // identifies the element, not the kind of node.
  element.SetAttribute("treenodeid", NewGuidString());
  element.SetAttribute(KindFlag(node->Kind), "true");
}

void TBidOptimizationAnalysis::ForgetNode(TOptimizationNode* node) {
  for (auto& child : node->Children) ForgetNode(child.get());
  // Without its flag the element can be added to the tree again by a later populate that keeps the
  // existing nodes.
  if (node->Element && node->Element.NodeType() == NODE_ELEMENT) node->Element.RemoveAttribute(KindFlag(node->Kind));
  if (FSelected == node) FSelected = nullptr;
}

void TBidOptimizationAnalysis::DeleteChildren(TOptimizationNode* node) {
  // Must be found out before the loop below, in which ForgetNode clears a selection it meets and
  // the way up from it is lost.
  bool selectedInside = false;
  for (TOptimizationNode* n = FSelected; n; n = n->Parent)
    if (n->Parent == node) selectedInside = true;
  for (auto& child : node->Children) ForgetNode(child.get());
  node->Children.clear();
  // The selection moves up silently; telling the window is left to the caller.
  if (selectedInside) FSelected = node;
}

void TBidOptimizationAnalysis::RemoveNode(TOptimizationNode* node) {
  // The root has no parent and is replaced only by BuildTree.
  if (!node->Parent) return;
  bool selectedInside = false;
  for (TOptimizationNode* n = FSelected; n; n = n->Parent)
    if (n == node) selectedInside = true;
  TOptimizationNode* parent = node->Parent;
  ForgetNode(node);
  auto& siblings = parent->Children;
  // Destroys the node with its subtree, so the caller's pointer is dead afterwards. The selection
  // moves to the parent without a callback; DeleteTreeNode is the variant that tells the window.
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [node](const auto& c) { return c.get() == node; }),
                 siblings.end());
  if (selectedInside) FSelected = parent;
}

TOptimizationNode* TBidOptimizationAnalysis::AddNode(TOptimizationNode* parent, int kind, const TXMLNode& element) {
  auto owned = std::make_unique<TOptimizationNode>();
  TOptimizationNode* node = owned.get();
  node->Kind = kind;
  node->Parent = parent;
  node->OwnerSteps = KindInfo[kind].Steps;
  // The node joins its parent before it is populated, because an attendee node reads its scenarios
  // through its parent's element. The pointer stays good when the list grows, since the list holds
  // unique_ptrs.
  if (parent)
    parent->Children.push_back(std::move(owned));
  else
    FRoot = std::move(owned);
  Attach(node, element);
  PopulateNode(node, true);
  return node;
}

void TBidOptimizationAnalysis::AddSelected(TOptimizationNode* node, int kind, const TXMLNode& from,
                                           const std::string& xpath, bool rebuild) {
  if (!from) return;
  for (const TXMLNode& element : from.SelectNodes(xpath)) {
    // An element marked as deleted stays out of the tree even while it is still in the document.
    if (element.NodeType() == NODE_ELEMENT && element.HasAttribute("deleted")) continue;
    // A flagged element already has its node of this kind. Skipping it lets an update add what is
    // new and keep the nodes, their expansion and the selection.
    if (!rebuild && element.GetAttribute(KindFlag(kind)) == "true") continue;
    AddNode(node, kind, element);
  }
}

void TBidOptimizationAnalysis::AddChildren(TOptimizationNode* node, bool rebuild) {
  const TXMLNode& element = node->Element;
  const int kind = node->Kind;
  // For groups that are only a view of their parent's element: the child gets the same element and
  // is told apart by its flag.
  const auto addSame = [&](int childKind) {
    if (!rebuild && element.GetAttribute(KindFlag(childKind)) == "true") return;
    AddNode(node, childKind, element);
  };
  if (kind == okRoot) {
    // Created when the answer has no list, so the groups have an element in common and a first
    // scenario has a place to go.
    const TXMLNode scenarios = SelectOrCreateNode(element, "qn:scenarios", QnNamespaceURI);
    const auto addGroup = [&](int childKind) {
      if (!rebuild && scenarios.GetAttribute(KindFlag(childKind)) == "true") return;
      AddNode(node, childKind, scenarios);
    };
    addGroup(okPublished);
    if (FServices.ProjectPermission(PermCreateScenarios.Project, InternalEventId)) addGroup(okMyScenarios);
    if (Permitted(PermSeeUnpublished)) addGroup(okUnpublished);
    addGroup(okScenarioComparison);
  } else if (kind == okAttributes) {
    // Bidder, item group, item and individual item attributes, in the order of the tree and not of
    // the kind numbers.
    for (int childKind : {2, 4, 3, 5}) addSame(childKind);
  } else if (AttributeTypeOfKind(kind) >= 0) {
    AddSelected(node, okAttribute, element,
                "op:attribute[@attributetypeid = \"" + std::to_string(AttributeTypeOfKind(kind)) + "\"]", rebuild);
  } else if (kind == okAdjustments) {
    AddSelected(node, okAdjustment, element, "op:adjustment", rebuild);
  } else if (kind == okConstraints) {
    for (int childKind = okAllocationConstraints; childKind <= okCustomConstraints; ++childKind) addSame(childKind);
  } else if (ConstraintTypeOfKind(kind) >= 0) {
    AddSelected(node, okConstraint, element,
                "op:constraint[@constrainttypeid = \"" + std::to_string(ConstraintTypeOfKind(kind)) + "\"]", rebuild);
  } else if (kind == okPublished) {
    AddSelected(node, okScenario, element, "qn:scenario[@publishtypeid = \"2\"]", rebuild);
  } else if (kind == okMyScenarios) {
    AddSelected(node, okScenario, element,
                "qn:scenario[(@eventattendeeid = " + XPathStringLiteral(MyAttendeeId) + ") and (@publishtypeid = \"0\")]",
                rebuild);
  } else if (kind == okUnpublished) {
    const std::string userId = FServices.UserId ? FServices.UserId() : std::string();
    for (const TXMLNode& attendee :
         EventXml.SelectNodes("op:attendees/op:attendee[@userid != " + XPathStringLiteral(userId) + "]")) {
      // Other users are listed only if they may create scenarios; the user's own scenarios have
      // their own group.
      if (!FServices.AttendeePermission(attendee, PermCreateScenarios.Project)) continue;
      if (!rebuild && attendee.GetAttribute(KindFlag(okAttendee)) == "true") continue;
      AddNode(node, okAttendee, attendee);
    }
  } else if (kind == okAttendee) {
    // The attendee's element comes from the event model, which holds no scenarios. They are taken
    // from the listing through the parent node.
    const TXMLNode scenarios = node->Parent ? node->Parent->Element : TXMLNode();
    AddSelected(node, okScenario, scenarios,
                "qn:scenario[(@eventattendeeid = " + XPathStringLiteral(element.GetAttribute("eventattendeeid")) +
                    ") and (@publishtypeid = \"0\")]",
                rebuild);
  } else if (IsScenarioKind(kind)) {
    // A scenario that is only listed gets no child nodes, just the mark that lets the window offer
    // to expand it. Expand then fetches the content.
    if (element.GetAttribute("received") != "true") {
      node->HasChildren = true;
      return;
    }
    node->HasChildren = false;
    // The model and its three lists are created if the service left them out, so the nodes below
    // have elements and a paste has a target.
    const TXMLNode model = SelectOrCreateNode(element, "op:scenario", OptimizationNamespaceURI);
    for (const char* list : {"op:attributes", "op:adjustments", "op:constraints"})
      SelectOrCreateNode(model, list, OptimizationNamespaceURI);
    const auto addOn = [&](int childKind, const TXMLNode& on) {
      if (!rebuild && on.GetAttribute(KindFlag(childKind)) == "true") return;
      AddNode(node, childKind, on);
    };
    addOn(okAttributes, SelectNode(model, "op:attributes"));
    addOn(okAdjustments, SelectNode(model, "op:adjustments"));
    addOn(okConstraints, SelectNode(model, "op:constraints"));
    for (int report : ReportKinds) addOn(report, model);
    if (IsFreightScenario(model)) {
      for (int report : FreightReportKinds) addOn(report, model);
    } else {
      // Walks backwards because RemoveNode shortens the list.
      for (size_t i = node->Children.size(); i-- > 0;)
        if (IsFreightReportKind(node->Children[i]->Kind)) RemoveNode(node->Children[i].get());
    }
  }
}

void TBidOptimizationAnalysis::PopulateNode(TOptimizationNode* node, bool rebuild) {
  if (!node) return;
  const bool wasExpanded = node->Expanded;
  // With rebuild the children are made anew; without it they stay, and AddChildren adds only what
  // has no flag yet.
  if (rebuild) DeleteChildren(node);
  const int kind = node->Kind;
  if (kind == okAttribute || kind == okAdjustment || kind == okConstraint || IsScenarioKind(kind)) {
    node->Caption = node->Element.GetAttribute("name");
  } else if (kind == okAttendee) {
    node->Caption = GetUserDisplayName(node->Element);
  } else {
    node->Caption = Text(KindInfo[kind].Caption);
  }
  // Members of a list are found again by their own id. The path is written at each populate, so it
  // follows an id that has changed.
  if (kind == okAttribute)
    node->Path = "op:attribute[@attributeid = " + XPathStringLiteral(node->Element.GetAttribute("attributeid")) + "]";
  else if (kind == okAdjustment)
    node->Path = "op:adjustment[@adjustmentid = " + XPathStringLiteral(node->Element.GetAttribute("adjustmentid")) + "]";
  else if (kind == okConstraint)
    node->Path = "op:constraint[@constraintid = " + XPathStringLiteral(node->Element.GetAttribute("constraintid")) + "]";
  else
    node->Path = KindInfo[kind].Path;
  AddChildren(node, rebuild);
  if (rebuild && wasExpanded) node->Expanded = true;
  TreeChanged();
  // The page of the selected node is drawn again, as its content may have changed.
  if (node == FSelected) ShowView();
}

void TBidOptimizationAnalysis::Select(TOptimizationNode* node) {
  // The window hears of the new selection first, then the page and the command states are worked
  // out from it.
  FSelected = node;
  if (OnSelected) OnSelected();
  ShowView();
  UpdateActions();
}

void TBidOptimizationAnalysis::Expand(TOptimizationNode* node) {
  if (!node) return;
  node->Expanded = true;
  // Only a load changes the tree: the window's tree view expands its own items (also while it
  // scrolls to an item it selects), and rebuilding it then would pull the items from under it.
  if (node->Element && node->Element.GetAttribute("received") == "false") {
    // Without rebuild, although a scenario that has no children yet is still populated in full by
    // FetchNode.
    FetchNode(node, false);
    TreeChanged();
  }
}

TXMLNode TBidOptimizationAnalysis::SendScenario(const std::string& text, bool asUpdate) {
  // An update stores the scenario and a request only reads it; both answers are unpacked in the
  // same way.
  return UnpackScenarioAnswer(asUpdate ? FServices.Update(text) : FServices.Request(text),
                              BidOptimizationAnalysisNamespace);
}

TXMLNode TBidOptimizationAnalysis::SaveScenario(const TXMLNode& element, bool keepSolution) {
  // A solution belongs to the model it was computed from. Callers that changed the model pass
  // false, and the old result is dropped from the live element too.
  if (!keepSolution) RemoveNodes(element, "op:solution");
  // The packing below works on a copy, so the live element keeps its children if the service
  // refuses.
  const TXMLNode copy = LoadXML(element.Xml());
  EnsureOptimizationSelection(copy);
  // The service takes model and solution as text: the op:scenario child becomes the attribute
  // "scenarioxml" and is removed as a child. If a child is missing, its attribute goes as well, so
  // no outdated text is sent.
  for (const auto& [child, attribute] : {std::pair{"op:scenario", "scenarioxml"}, std::pair{"op:solution", "solutionxml"}}) {
    const TXMLNode found = SelectNode(copy, child);
    if (found) {
      copy.SetAttribute(attribute, found.Xml());
      copy.RemoveChild(found);
    } else {
      copy.RemoveAttribute(attribute);
    }
  }
  const TXMLNode answer = SendScenario(copy.Xml(), true);
  answer.SetAttribute("received", "true");
  // The answer takes the element's place in the listing, which leaves the old element detached.
  // Callers must go on with the returned one.
  TXMLNode replacement = element.ParentNode() ? ReplaceNode(element, answer) : answer;
  EnsureOptimizationSelection(replacement);
  return replacement;
}

void TBidOptimizationAnalysis::SaveScenarioNode(TOptimizationNode* node, bool keepSolution) {
  const TXMLNode element = SaveScenario(node->Element, keepSolution);
  // The nodes still hold elements of the replaced scenario: first this node gets the answer, then
  // the children are looked up in it, and at last nodes are added for what is new.
  Attach(node, element);
  RefreshChildElements(node, element);
  PopulateNode(node, false);
  PrepareFreightSelection(nullptr);
}

void TBidOptimizationAnalysis::RefreshChildElements(TOptimizationNode* node, const TXMLNode& element) {
  // The index moves on only when the child stays, since a deletion brings the next child to the
  // same place.
  for (size_t i = 0; i < node->Children.size();) {
    TOptimizationNode* child = node->Children[i].get();
    if (child->Path.empty()) {
      ++i;
      continue;
    }
    const TXMLNode selected = SelectNode(element, child->Path);
    if (!selected) {
      // An element that is gone takes its node along. The same happens if the service gave a
      // member another id, because the path holds the old one; the populate that follows adds it
      // as a new node.
      DeleteTreeNode(child);
      continue;
    }
    Attach(child, selected);
    RefreshChildElements(child, selected);
    PopulateNode(child, false);
    ++i;
  }
}

void TBidOptimizationAnalysis::DeleteTreeNode(TOptimizationNode* node) {
  if (!node || !node->Parent) return;
  bool selectedInside = false;
  for (TOptimizationNode* n = FSelected; n; n = n->Parent)
    if (n == node) selectedInside = true;
  // The selection moves to the parent before the node goes, and Select runs only when the tree is
  // whole again, so the window does not get a pointer into the removed part.
  if (selectedInside) {
    TOptimizationNode* next = node->Parent;
    FSelected = next;
  }
  RemoveNode(node);
  TreeChanged();
  if (selectedInside) Select(FSelected);
}

void TBidOptimizationAnalysis::FetchNode(TOptimizationNode* node, bool rebuild) {
  // A handle of its own, because Attach below gives the node another element while this one is
  // still in use.
  const TXMLNode element = node->Element;
  TXMLNode answer;
  // A listed scenario is requested by its attributes alone; another element is sent whole.
  if (element.NodeName() == "qn:scenario")
    answer = SendScenario(ShallowCopy(element).Xml(), false);
  else
    answer = FServices.Request(element.Xml());
  // Thrown before the tree or the listing is touched.
  if (!answer) throw EQuarnelError(Text(SErrorNoScenarioData));
  answer.SetAttribute("received", "true");
  const TXMLNode replacement = element.ParentNode() ? ReplaceNode(element, answer) : answer;
  EnsureOptimizationSelection(replacement);
  Attach(node, replacement);
  // With children present and no rebuild the nodes are kept and moved to the new elements, so the
  // selection and the expanded branches survive a reload.
  if (rebuild || node->Children.empty()) {
    PopulateNode(node, true);
  } else {
    RefreshChildElements(node, replacement);
    PopulateNode(node, false);
  }
  if (FindScenarioNode(node)) PrepareFreightSelection(node);
  if (node == FSelected) ShowView();
  // The commands depend on the content of the selected scenario, for example on whether it has a
  // solution.
  if (SelectedIsOrBelow(node)) UpdateActions();
}

TOptimizationNode* TBidOptimizationAnalysis::FindScenarioNode(TOptimizationNode* node) const {
  // Starts at the node itself, or at the selection when given null, and climbs. A report or a
  // constraint thus finds the scenario it belongs to; a group finds none.
  for (TOptimizationNode* n = node ? node : FSelected; n; n = n->Parent)
    if (IsScenarioKind(n->Kind)) return n;
  return nullptr;
}

TOptimizationNode* TBidOptimizationAnalysis::FindGroupNode(TOptimizationNode* node) const {
  // Climbs in the same way, so a selected scenario or report leads to the group that lists it.
  for (TOptimizationNode* n = node ? node : FSelected; n; n = n->Parent)
    if (IsGroupKind(n->Kind)) return n;
  return nullptr;
}

TOptimizationNode* TBidOptimizationAnalysis::FindNodeByTreeNodeId(TOptimizationNode* start, const TXMLNode& element) const {
  if (!start || !element) return nullptr;
  const std::string id = element.GetAttribute("treenodeid");
  if (id.empty()) return nullptr;
  const std::function<TOptimizationNode*(TOptimizationNode*)> find = [&](TOptimizationNode* n) -> TOptimizationNode* {
    // The id alone is not enough, since a copied element carries the same one. Where several nodes
    // share the element the topmost wins: op:attributes finds Attributes and not Bidder
    // Attributes.
    if (n->Element && n->Element.GetAttribute("treenodeid") == id && n->Element == element) return n;
    for (auto& child : n->Children)
      if (TOptimizationNode* found = find(child.get())) return found;
    return nullptr;
  };
  return find(start);
}

TOptimizationNode* TBidOptimizationAnalysis::FindNodeOfKind(int kind) const {
  if (!FRoot) return nullptr;
  // Looks only at the root's direct children, where the groups stand; a deeper kind is not found.
  for (auto& child : FRoot->Children)
    if (child->Kind == kind) return child.get();
  return nullptr;
}

bool TBidOptimizationAnalysis::SelectedIsOrBelow(TOptimizationNode* node) const {
  for (TOptimizationNode* n = FSelected; n; n = n->Parent)
    if (n == node) return true;
  return false;
}

void TBidOptimizationAnalysis::Refresh() {
  TOptimizationNode* selected = FSelected;
  if (!selected) return;
  TOptimizationNode* owner = selected;
  // For an adjustment the two steps lead over Adjustments to the scenario, for a group the single
  // step leads to the root, and a scenario with 0 steps is its own owner.
  for (int i = 0; i < selected->OwnerSteps && owner->Parent; ++i) owner = owner->Parent;
  // The root is asked for first, as it is its own owner as well. Only here are the project and the
  // listing loaded anew.
  if (selected == FRoot.get()) {
    LoadEvent(false, false);
    LoadScenarios();
    BuildTree();
  } else if (owner == FRoot.get()) {
    // Groups and attendees have nothing of their own to fetch and are rebuilt from the documents
    // at hand.
    PopulateNode(selected, true);
  } else {
    // The owner is rebuilt only if it is the selected node; otherwise the child nodes are kept,
    // and the selection among them.
    FetchNode(owner, owner == selected);
  }
}

bool TBidOptimizationAnalysis::IsFreightScenario(const TXMLNode& scenarioModel) const {
  // Both must hold: the project's model type is 1 and the scenario chose a freight selection. A
  // scenario without the setting reads as 0 and is none.
  return GetAttribute(EventXml, "bomodeltypeid") == "1" && ReadFreightSelectionType(scenarioModel, 0) != 0;
}

void TBidOptimizationAnalysis::PrepareFreightSelection(TOptimizationNode* node) {
  // Null stands for the scenario of the selection. The event model is one document for the whole
  // project, so the scenario at hand is applied before its reports are rendered and before a job
  // gets the XML.
  TOptimizationNode* scenario = FindScenarioNode(node);
  if (!scenario || !EventXml) return;
  const TXMLNode model = SelectNode(scenario->Element, "op:scenario");
  if (!model || !IsFreightScenario(model)) return;
  ApplyFreightSelection(EventXml, scenario->Element, ReadFreightSelectionType(scenario->Element, 1), true,
                        ReadShipmentCount(model));
}

void TBidOptimizationAnalysis::SyncFreightReportNodes() {
  if (!FRoot) return;
  const std::function<void(TOptimizationNode*)> sync = [&](TOptimizationNode* n) {
    // A scenario without children has not been loaded; it gets its freight nodes when its content
    // arrives.
    if (n->Kind == okScenario && !n->Children.empty()) {
      const TXMLNode model = SelectNode(n->Element, "op:scenario");
      const bool freight = IsFreightScenario(model);
      bool has = false;
      for (auto& child : n->Children) has = has || IsFreightReportKind(child->Kind);
      if (!freight) {
        for (size_t i = n->Children.size(); i-- > 0;)
          if (IsFreightReportKind(n->Children[i]->Kind)) RemoveNode(n->Children[i].get());
      } else if (!has) {
        // Adds the missing report nodes and keeps those that are there.
        PopulateNode(n, false);
      }
      return;
    }
    for (size_t i = 0; i < n->Children.size(); ++i) sync(n->Children[i].get());
  };
  sync(FRoot.get());
  TreeChanged();
}

void TBidOptimizationAnalysis::TreeChanged() {
  // The handlers here and in the next two functions are optional; without them the analysis works
  // with no window.
  if (OnTreeChanged) OnTreeChanged();
}
void TBidOptimizationAnalysis::ShowView() {
  if (OnShowView) OnShowView();
}
void TBidOptimizationAnalysis::UpdateActions() {
  if (OnUpdateActions) OnUpdateActions();
}

// ---- Views -------------------------------------------------------------------------------------------

std::string TBidOptimizationAnalysis::TransformNode(const TXMLNode& element, const TXMLNode& scenarioElement,
                                                    const std::string& styleSheet, const TXMLNodeList& listed) {
  if (GDebugXml && GMSXMLCache) GMSXMLCache->ClearTemplates();
  const std::string folder = GXslRootFolder + OptimizationViewsFolder;
  TXSLTemplate xslTemplate;
  try {
    xslTemplate = GetStylesheet(folder + styleSheet);
  } catch (const std::exception& error) {
    // The folder is added to the message, because a missing stylesheet is otherwise hard to place.
    throw EQuarnelError(std::string(error.what()) + "\r\n" + folder);
  }
  TXSLProcessor processor = GMSXMLCache ? GMSXMLCache->CreateProcessor(xslTemplate) : xslTemplate.CreateProcessor();
  processor.AddParameter("GEvent", EventXml);
  processor.AddParameter("GraphImagesPath", GraphImagesPath);
  processor.AddParameter("GEventAttendeeID", MyAttendeeId);
  processor.AddParameter("GIsSuperUser", FServices.SubdomainPermission(PermEditOthers.Subdomain) ? "true" : "false");
  // The roles are an extra: if they cannot be read, the page is rendered without that parameter.
  try {
    if (GQuarnelPermissions && IsSignedIn())
      if (const TXMLNode roles = GQuarnelPermissions->GetRoles()) processor.AddParameter("GPermissionsXML", roles);
  } catch (const std::exception&) {
  }
  // The scenario is passed as a document of its own, made from its text and not as a part of the
  // listing.
  if (scenarioElement) processor.AddParameter("GScenarioRoot", LoadXML(scenarioElement.Xml()));
  processor.AddParameter("GListedScenarios", listed);
  return GMSXMLCache ? GMSXMLCache->Transform(element, processor) : processor.Transform(element);
}

std::string TBidOptimizationAnalysis::RenderSelected() {
  TOptimizationNode* node = FSelected;
  if (!node) return {};
  TXMLNode element = node->Element;
  TOptimizationNode* scenarioNode = FindScenarioNode(node);
  const TXMLNode scenario = scenarioNode ? scenarioNode->Element : TXMLNode();
  if (IsReportKind(node->Kind)) PrepareFreightSelection(node);
  if ((node->Kind == okAwardReport || node->Kind == okComparisonOverview) && scenario) {
    // Writing the comparison may load other scenarios and run callbacks, so the model is read from
    // the node again on the next line.
    WriteComparison(scenario);
    element = SelectNode(scenarioNode->Element, "op:scenario");
  }
  if (node->Kind == okScenarioComparison) element = BuildComparisonDocument();
  // The selection may have moved while scenarios were loaded for the comparison.
  if (node != FSelected) return RenderSelected();
  // Looked up anew, since building the comparison may have replaced the scenario's element.
  TOptimizationNode* current = FindScenarioNode(node);
  // The scenario groups and attendees share one element or hold none of the listing: their pages
  // list the scenarios the tree shows below them.
  TXMLNodeList listed;
  // The range covers the three scenario groups and the attendees.
  if (node->Kind >= okPublished && node->Kind <= okAttendee) AddListedScenarios(*node, listed);
  return TransformNode(element, current ? current->Element : TXMLNode(), KindInfo[node->Kind].StyleSheet, listed);
}

void TBidOptimizationAnalysis::ExecuteWebAction(const std::string& name, const std::string& data) {
  // A name that begins with "Action" is a command. Another name is taken as an XPath below the
  // current scenario and leads to the node to select.
  if (name.substr(0, 6) != "Action") {
    TOptimizationNode* base = FindScenarioNode();
    if (!base) base = FSelected;
    // Expanded first: a scenario that is only listed loads its content, which the page names.
    if (base) Expand(base);
    TXMLNode target;
    // The page's selection is only read under the scenario; a malformed one finds nothing.
    try {
      if (base && base->Element) target = SelectNode(base->Element, name);
    } catch (const std::exception&) {
      target = TXMLNode();
    }
    // The path yields an element. Its node is found through the tree id, and an element without a
    // node ends in the error below.
    TOptimizationNode* found = target ? FindNodeByTreeNodeId(base, target) : nullptr;
    if (!found) throw EQuarnelError(TranslateGlobal(SPromptActionNotAvailable));
    Select(found);
    return;
  }
  // Stored before the action runs, so that the action can read it.
  WebActionData = data;
  if (!RunAction) return;
  // The result 2 means that the action is not available; other results bring no message.
  if (RunAction(name) == 2)
    QuarnelPrompt().MessageDlg(TranslateGlobal(SPromptActionNotAvailable), TMsgDlgType::mtInformation,
                               TMsgDlgButtons{TMsgDlgBtn::mbOK});
}

// ---- Command states ---------------------------------------------------------------------------

bool TBidOptimizationAnalysis::Permitted(TPermissionPair pair) const {
  // A pair names one right in two scopes. Which half counts depends on where the user works, and
  // the two halves are not combined.
  if (FServices.InsideSubdomain && FServices.InsideSubdomain()) return FServices.SubdomainPermission(pair.Subdomain);
  return FServices.ProjectPermission(pair.Project, InternalEventId);
}

bool TBidOptimizationAnalysis::IsOwn(TOptimizationNode* scenario) const {
  return scenario && scenario->Element.GetAttribute("eventattendeeid") == MyAttendeeId;
}

bool TBidOptimizationAnalysis::ScenarioEditable() const {
  TOptimizationNode* scenario = FindScenarioNode();
  if (!scenario) return false;
  TOptimizationNode* parent = scenario->Parent;
  // A published scenario cannot be edited, not even by its creator; it has to be unpublished
  // first.
  if (parent && parent->Kind == okPublished) return false;
  return (parent && parent->Kind == okMyScenarios) || Permitted(PermEditOthers);
}

TOptimizationActionStates TBidOptimizationAnalysis::ActionStates() const {
  TOptimizationActionStates s;
  TOptimizationNode* scenario = FindScenarioNode();
  TOptimizationNode* parent = scenario ? scenario->Parent : nullptr;
  // -1 stands for no selection and matches no kind, so the comparisons below need no null test of
  // their own.
  const int kind = FSelected ? FSelected->Kind : -1;
  const bool inside = FServices.InsideSubdomain && FServices.InsideSubdomain();
  s.Setup = Permitted(PermSetup);
  s.Bids = Permitted(PermBids);
  s.SingleScenarioReport = scenario != nullptr;
  s.AllComparedReport = FindGroupNode() != nullptr && !ComparedScenarioIds.empty();
  // Inside a subdomain both permissions are needed, otherwise the single project permission
  // decides.
  s.NewScenario = inside ? FServices.SubdomainPermission(402) && FServices.SubdomainPermission(403)
                         : FServices.ProjectPermission(801, InternalEventId);
  const bool editable = ScenarioEditable();
  s.Edit = editable && (kind == okAttribute || kind == okAdjustment || kind == okConstraint || IsScenarioKind(kind));
  s.Delete = scenario && !(parent && parent->Kind == okPublished) && (IsOwn(scenario) || Permitted(PermDeleteOthers));
  s.NewModelElement = editable;
  // Only an idle scenario: one that runs or waits in the queue has another kind.
  s.RunScenario = scenario && scenario->Kind == okScenario;
  s.StopScenario = RunningJobId >= 0;
  // Parts of a scenario can be copied freely, but copying the scenario itself needs the right to
  // create one. Reports are not copied.
  s.Copy = scenario && !IsReportKind(kind) && (FSelected != scenario || Permitted(PermCreateScenarios));
  // Built on Copy, so it has to follow it.
  s.Cut = editable && s.Copy;
  s.Paste = !ClipboardXml.empty() &&
            (editable || kind == okUnpublished || kind == okMyScenarios || kind == okAttendee);
  // A scenario that is only listed has no op:solution here and counts as unsolved until it is
  // loaded.
  const bool solved = scenario && SelectNode(scenario->Element, "op:solution");
  s.ExportData = solved;
  s.PivotGrid = solved;
  s.Publish = scenario && (FServices.SubdomainPermission(PermEditOthers.Subdomain) || IsOwn(scenario));
  s.PublishChecked = scenario && scenario->Element.GetAttribute("publishtypeid") == "2";
  // A command and its check mark exclude each other: with publishtypeid 2 Publish is checked and
  // only unpublishing is offered.
  s.PublishScenario = s.Publish && !s.PublishChecked;
  s.UnpublishChecked = scenario && !s.PublishChecked;
  s.UnpublishScenario = s.Publish && !s.UnpublishChecked;
  // The kind test comes first and proves that there is a selection.
  s.MoveUp = kind == okScenario && FSelected->PreviousSibling();
  s.MoveDown = kind == okScenario && FSelected->NextSibling();
  s.SaveOrder = ScenarioOrderChanged;
  // Offered while the two revisions differ: with 4 in the optimization and 5 in the project the
  // bids have moved on.
  s.ResetData = s.ReimportBids =
      EventXml && GetAttribute(EventXml, "bidoptimizationrevision") != GetAttribute(EventXml, "revision");
  return s;
}

// ---- Scenario commands ----------------------------------------------------------------------

TOptimizationNode* TBidOptimizationAnalysis::FindTargetGroup(const TXMLNode& element) {
  if (!Permitted(PermCreateScenarios)) throw EQuarnelError(Text(SErrorCannotCreateScenarios));
  // An attendee with the project right works in the group of his own; the search below is for
  // users who act on behalf of others.
  if (IsAttendee && FServices.ProjectPermission(PermCreateScenarios.Project, InternalEventId))
    if (TOptimizationNode* mine = FindNodeOfKind(okMyScenarios)) return mine;
  TOptimizationNode* unpublished = FindNodeOfKind(okUnpublished);
  // Without the node of other users' scenarios the user's own group takes the scenario.
  if (!unpublished) {
    if (TOptimizationNode* mine = FindNodeOfKind(okMyScenarios)) return mine;
    throw EQuarnelError(Text(SErrorNoAttendeesCanCreateScenarios));
  }
  TOptimizationNode* chosen = nullptr;
  const std::string wanted = GetAttribute(element, "eventattendeeid");
  // The attendee named by the element is preferred, then the project's owner, then the first in
  // the list.
  for (auto& child : unpublished->Children)
    if (!wanted.empty() && child->Element.GetAttribute("eventattendeeid") == wanted) chosen = child.get();
  if (!chosen)
    for (auto& child : unpublished->Children)
      if (!chosen && child->Element.GetAttribute("isowner") == "1") chosen = child.get();
  if (!chosen && !unpublished->Children.empty()) chosen = unpublished->Children.front().get();
  if (!chosen) throw EQuarnelError(Text(SErrorNoAttendeesCanCreateScenarios));
  // Writes the choice back, so the scenario belongs to the attendee under whom it is shown.
  // Callers that pass null set the id themselves.
  if (element) element.SetAttribute("eventattendeeid", chosen->Element.GetAttribute("eventattendeeid"));
  return chosen;
}

void TBidOptimizationAnalysis::NewScenario() {
  // Chosen first, because it throws when the user may not create scenarios and the listing must
  // then stay as it is.
  TOptimizationNode* group = FindTargetGroup(TXMLNode());
  const TXMLNode scenarios = SelectOrCreateNode(ScenarioListXml, "qn:scenarios", QnNamespaceURI);
  const TXMLNode element = AppendElementNS(scenarios, "qn:scenario", {}, QnNamespaceURI);
  // Made here: a GUID until the service numbers it.
  element.SetAttribute("boscenarioid", NewGuidString());
  element.SetAttribute("internaleventid", std::to_string(InternalEventId));
  element.SetAttribute("name", Text(SCaptionNewScenario));
  element.SetAttribute("scenariotypeid", "0");
  element.SetAttribute("eventattendeeid",
                       group->Kind == okAttendee ? group->Element.GetAttribute("eventattendeeid") : MyAttendeeId);
  // There is nothing to fetch for a scenario made here, so it counts as received and gets its
  // child nodes at once.
  element.SetAttribute("received", "true");
  element.SetAttribute("publishtypeid", "0");
  const TXMLNode model = AppendElementNS(element, "op:scenario", {}, OptimizationNamespaceURI);
  model.SetAttribute("freightselectiontypeid", "0");
  model.SetAttribute("shipmentcount", "1");
  TOptimizationNode* node = AddNode(group, okScenario, element);
  // Saving after the node was added lets the service's answer, with the new number, replace the
  // element under the node.
  SaveScenarioNode(node, true);
  group->Expanded = true;
  node->Expanded = true;
  TreeChanged();
  Select(node);
}

bool TBidOptimizationAnalysis::EditScenario(TOptimizationNode* node) {
  if (!ScenarioEditor) return false;
  TOptimizationNode* group = nullptr;
  std::string text;
  if (node) {
    // The editor works on the whole text, so a scenario that is only listed is loaded first.
    if (node->Element.GetAttribute("received") == "false") FetchNode(node, true);
    text = node->Element.Xml();
    group = node->Parent;
  } else {
    group = FindTargetGroup(TXMLNode());
  }
  PrepareFreightSelection(node);
  std::string result;
  // Cancelled: the listing and the tree have not been touched up to here.
  if (!ScenarioEditor(text, EventXml, result)) return false;
  TXMLNode element = LoadXML(result);
  EnsureOptimizationSelection(element);
  if (node) {
    // The edited element takes the old one's place before the save, because SaveScenario swaps the
    // answer in at that position.
    element = ReplaceNode(node->Element, element);
    EnsureOptimizationSelection(element);
    node->Element = element;
    element.SetAttribute("treenodeid", NewGuidString());
    // The solution is dropped, as it was computed for the model before the edit.
    SaveScenarioNode(node, false);
    PopulateNode(node, false);
    UpdateActions();
    return true;
  }
  element.SetAttribute("received", "true");
  element.SetAttribute("publishtypeid", "0");
  const TXMLNode scenarios = SelectOrCreateNode(ScenarioListXml, "qn:scenarios", QnNamespaceURI);
  // The editor's result is a document of its own, so it is copied into the listing before it gets
  // a node.
  element = AppendNodeCopy(element, scenarios, true);
  EnsureOptimizationSelection(element);
  TOptimizationNode* added = AddNode(group, okScenario, element);
  SaveScenarioNode(added, true);
  group->Expanded = true;
  added->Expanded = true;
  TreeChanged();
  Select(added);
  return true;
}

void TBidOptimizationAnalysis::DeleteScenario(TOptimizationNode* node) {
  const TXMLNode copy = ShallowCopy(node->Element);
  // An id that is not a number reads as -2 and so cannot equal -1, the value for no baseline.
  if (StrToIntDef(copy.GetAttribute("boscenarioid"), -2) == BaselineScenarioId) BaselineScenarioId = -1;
  std::erase(ComparedScenarioIds, copy.GetAttribute("boscenarioid"));
  RemoveTreeNodeAttributes(copy);
  // Deletion is an update too: the attributes alone are sent, with this mark.
  copy.SetAttribute("deleted", "true");
  FServices.Update(copy.Xml());
  // Comes after the update, so the node stays if the service refuses.
  DeleteTreeNode(node);
}

void TBidOptimizationAnalysis::DeleteSelected() {
  TOptimizationNode* node = FSelected;
  if (!node) return;
  const int kind = node->Kind;
  const char* prompt = kind == okAttribute    ? SPromptDeleteAttribute
                       : kind == okAdjustment ? SPromptDeleteAdjustment
                       : kind == okConstraint ? SPromptDeleteConstraint
                       : IsScenarioKind(kind) ? SPromptDeleteScenario
                                              : nullptr;
  // Groups, lists and reports have no prompt and cannot be deleted.
  if (!prompt) return;
  if (QuarnelPrompt().MessageDlg(Format(Text(prompt), {node->Element.GetAttribute("name")}), TMsgDlgType::mtConfirmation,
                                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  // Looked up while the node is still in the tree; the save below needs it.
  TOptimizationNode* scenario = FindScenarioNode(node);
  const TXMLNode element = node->Element;
  RemoveElement(element);
  // Other attributes of the scenario may link to the deleted one; those links go with it.
  if (kind == okAttribute && scenario)
    RemoveNodes(scenario->Element, "op:scenario/op:attributes/op:attribute/op:attributelink[@attributeid = " +
                                       XPathStringLiteral(element.GetAttribute("attributeid")) + "]");
  if (IsScenarioKind(kind))
    DeleteScenario(node);
  else if (scenario)
    SaveScenarioNode(scenario, false);
  UpdateActions();
}

void TBidOptimizationAnalysis::CopySelected() {
  TOptimizationNode* node = FSelected;
  if (!node) return;
  // Without this the clipboard would hold a scenario with no content.
  if (IsScenarioKind(node->Kind) && node->Element.GetAttribute("received") == "false") FetchNode(node, true);
  const TXMLNode copy = LoadXML(node->Element.Xml());
  EnsureOptimizationSelection(copy);
  // Ids and flags belong to the nodes of the original. With them a pasted element would pass for
  // one that is already shown.
  RemoveTreeNodeAttributes(copy);
  // The group nodes share an element that holds the members of each type, so the others are taken
  // out: from Bidder Attributes only type 0 is left.
  if (const int type = AttributeTypeOfKind(node->Kind); type >= 0)
    RemoveNodes(copy, "op:attribute[@attributetypeid != \"" + std::to_string(type) + "\"]");
  if (const int type = ConstraintTypeOfKind(node->Kind); type >= 0)
    RemoveNodes(copy, "op:constraint[@constrainttypeid != \"" + std::to_string(type) + "\"]");
  // A copy is a new scenario and has to be solved itself.
  if (copy.NodeName() == "qn:scenario") RemoveNodes(copy, "op:solution");
  ClipboardXml = copy.Xml();
  UpdateActions();
}

void TBidOptimizationAnalysis::CutSelected() {
  TOptimizationNode* node = FSelected;
  if (!node) return;
  CopySelected();
  node = FSelected;
  const TXMLNode element = node->Element;
  const int kind = node->Kind;
  // Lists and groups lose their members, but the list element stays for the scenario to use.
  if (kind == okAttributes) {
    RemoveNodes(element, "op:attribute");
  } else if (const int type = AttributeTypeOfKind(kind); type >= 0) {
    RemoveNodes(element, "op:attribute[@attributetypeid = \"" + std::to_string(type) + "\"]");
  } else if (kind == okAttribute || kind == okAdjustment || kind == okConstraint || IsScenarioKind(kind)) {
    // A single member or a scenario leaves its document whole. The detached element still serves
    // DeleteScenario, which needs only its attributes.
    RemoveElement(element);
  } else if (kind == okAdjustments) {
    RemoveNodes(element, "op:adjustment");
  } else if (kind == okConstraints) {
    RemoveNodes(element, "op:constraint");
  } else if (const int type = ConstraintTypeOfKind(kind); type >= 0) {
    RemoveNodes(element, "op:constraint[@constrainttypeid = \"" + std::to_string(type) + "\"]");
  }
  if (IsScenarioKind(kind))
    DeleteScenario(node);
  else if (TOptimizationNode* scenario = FindScenarioNode(node))
    SaveScenarioNode(scenario, false);
  UpdateActions();
}

void TBidOptimizationAnalysis::Paste() {
  TXMLNode pasted;
  // The clipboard text may come from elsewhere, so a text that does not parse becomes a message of
  // the analysis.
  try {
    pasted = LoadXML(ClipboardXml);
  } catch (const std::exception&) {
    throw EQuarnelError(Text(SErrorInvalidClipboardData));
  }
  EnsureOptimizationSelection(pasted);
  if (pasted.NodeName() == "qn:scenario") {
    const TXMLNode scenarios = SelectOrCreateNode(ScenarioListXml, "qn:scenarios", QnNamespaceURI);
    // With a scenario or one of its parts selected, the copy goes to the group that lists the
    // scenario.
    TOptimizationNode* scenarioNode = FindScenarioNode();
    TOptimizationNode* target = scenarioNode ? scenarioNode->Parent : FSelected;
    // The group is chosen before the element joins the listing: a refused paste changes nothing.
    std::string attendeeId;
    std::string publish = pasted.GetAttribute("publishtypeid");
    if (target && target->Kind == okAttendee) {
      attendeeId = target->Element.GetAttribute("eventattendeeid");
    } else {
      target = FindTargetGroup(TXMLNode());
      attendeeId = target->Kind == okAttendee ? target->Element.GetAttribute("eventattendeeid") : MyAttendeeId;
      publish = "0";
    }
    const TXMLNode element = AppendNodeCopy(pasted, scenarios, true);
    // The number, the job and the running mark belong to the source and must not lead back to it.
    for (const char* name : {"boscenarioid", "queueid", "executing"}) element.RemoveAttribute(name);
    // A new scenario for the service: a GUID until it is numbered.
    element.SetAttribute("boscenarioid", NewGuidString());
    element.SetAttribute("eventattendeeid", attendeeId);
    element.SetAttribute("publishtypeid", publish.empty() ? "0" : publish);
    element.SetAttribute("received", "true");
    SaveScenario(element, false);
    // The saved element has no flag yet, so this adds a node for it and keeps the others.
    PopulateNode(target, false);
    target->Expanded = true;
    TreeChanged();
    UpdateActions();
    return;
  }
  TOptimizationNode* scenario = FindScenarioNode();
  if (!scenario) throw EQuarnelError(Text(SErrorInvalidClipboardData));
  const std::string name = pasted.NodeName();
  // List is a whole list on the clipboard, Member a single entry of it, Key the member's id
  // attribute and Into the place in the scenario.
  struct TTarget {
    const char* List;
    const char* Member;
    const char* Key;
    const char* Into;
  };
  const TTarget targets[] = {
      {"op:constraints", "op:constraint", "constraintid", "op:scenario/op:constraints"},
      {"op:attributes", "op:attribute", "attributeid", "op:scenario/op:attributes"},
      {"op:adjustments", "op:adjustment", "adjustmentid", "op:scenario/op:adjustments"},
  };
  const TTarget* chosen = nullptr;
  // True for a single member, which is pasted itself; for a list its members are pasted one by
  // one.
  bool whole = false;
  for (const TTarget& t : targets) {
    if (name == t.List) chosen = &t;
    if (name == t.Member) {
      chosen = &t;
      whole = true;
    }
  }
  if (!chosen) throw EQuarnelError(Text(SErrorInvalidClipboardData));
  // Expanding loads a scenario that is only listed, so the members join its real content and not
  // an empty model.
  if (!scenario->Expanded) Expand(scenario);
  scenario = FindScenarioNode();
  const TXMLNode model = SelectOrCreateNode(scenario->Element, "op:scenario", OptimizationNamespaceURI);
  // Cuts off the 12 characters of "op:scenario/", as the search starts at the model:
  // "op:scenario/op:constraints" becomes "op:constraints".
  const TXMLNode into = SelectOrCreateNode(model, std::string(chosen->Into).substr(12), OptimizationNamespaceURI);
  std::vector<TXMLNode> members;
  if (whole)
    members.push_back(pasted);
  else
    for (const TXMLNode& member : pasted.SelectNodes(chosen->Member)) members.push_back(member);
  for (const TXMLNode& member : members) {
    const TXMLNode added = AppendNodeCopy(member, into, true);
    // New ids keep a copy apart from its original when both are in the same scenario.
    added.SetAttribute(chosen->Key, NewGuidString());
  }
  SaveScenarioNode(scenario, false);
  UpdateActions();
}

void TBidOptimizationAnalysis::SyncElementPosition(TOptimizationNode* node) {
  const TXMLNode element = node->Element;
  const TXMLNode parent = element.ParentNode();
  if (!parent) return;
  TOptimizationNode* next = node->NextSibling();
  // Inserting an element that is already in the document moves it. The next sibling counts only if
  // its element has the same parent; otherwise the element goes to the end.
  if (next && next->Element && next->Element.ParentNode() == parent && !(next->Element == element))
    parent.InsertBefore(element, next->Element);
  else
    parent.AppendChild(element);
  element.SetAttribute("treenodeid", NewGuidString());
}

void TBidOptimizationAnalysis::MoveSelected(bool up) {
  TOptimizationNode* node = FSelected;
  if (!node || node->Kind != okScenario || !node->Parent) return;
  auto& siblings = node->Parent->Children;
  const int index = node->Index();
  const int target = up ? index - 1 : index + 1;
  // The first cannot move up nor the last down.
  if (target < 0 || target >= static_cast<int>(siblings.size())) return;
  // Only the owning pointers change places, so node stays valid and keeps its selection.
  std::swap(siblings[index], siblings[target]);
  SyncElementPosition(node);
  // The new order is local until SaveScenarioOrder sends it.
  ScenarioOrderChanged = true;
  TreeChanged();
  UpdateActions();
}

void TBidOptimizationAnalysis::SaveScenarioOrder() {
  // One count runs through the whole tree: with two published scenarios numbered 0 and 1, the next
  // group begins at 2.
  int number = 0;
  const std::function<void(TOptimizationNode*)> walk = [&](TOptimizationNode* n) {
    if (n->Kind == okScenario) {
      const std::string text = std::to_string(number++);
      // Only a scenario whose number changes is marked as updated.
      if (n->Element.GetAttribute("treevieworderid") != text) {
        n->Element.SetAttribute("treevieworderid", text);
        n->Element.SetAttribute("istreevieworderupdated", "1");
        SyncElementPosition(n);
      }
    }
    for (size_t i = 0; i < n->Children.size(); ++i) walk(n->Children[i].get());
  };
  if (FRoot) walk(FRoot.get());
  // The tree attributes are removed from a copy, because the live listing still needs them.
  const TXMLNode order = LoadXML(ScenarioListXml.Xml());
  RemoveTreeNodeAttributes(order);
  FServices.Update(ScenarioOrderRequestXml(order));
  // Reached only if the update succeeded, so after a failure the order can be saved again.
  ScenarioOrderChanged = false;
  UpdateActions();
}

void TBidOptimizationAnalysis::RunScenario(TOptimizationNode* node) {
  node = FindScenarioNode(node);
  if (!node) return;
  // The lock may have been lost since Open, so it is asked for again before a run starts.
  if (!FUserLock->CheckLock()) return;
  if (node->Element.GetAttribute("received") == "false") FetchNode(node, true);
  PrepareFreightSelection(nullptr);
  // The job gets the event as text and cannot ask for permissions, so the qualified bidders are
  // marked in it, and marks that no longer hold are removed.
  for (const TXMLNode& attendee : EventXml.SelectNodes("op:attendees/op:attendee")) {
    if (FServices.AttendeePermission(attendee, PermissionQualifiedBidder))
      attendee.SetAttribute("isqualifiedbidder", "1");
    else
      attendee.RemoveAttribute("isqualifiedbidder");
  }
  node->Kind = okScenarioQueued;
  const TXMLNode element = node->Element;
  const std::string queueId = element.GetAttribute("queueid");
  // A job id from elsewhere (a copy, an earlier window) is no job of this queue.
  if (!IsNumberText(queueId) || queueId.size() > 9 || StrToInt(queueId) >= FQueue->JobCount()) {
    const int job = FQueue->AddJob(EventXml.Xml(), element.Xml());
    element.SetAttribute("queueid", std::to_string(job));
  } else {
    const int job = StrToInt(queueId);
    // A job used again gets the present texts before it is queued, otherwise it would solve the
    // model of its last run.
    FQueue->UpdateJob(job, EventXml.Xml(), element.Xml());
    FQueue->Enqueue(job);
  }
  TreeChanged();
  UpdateActions();
  // Starts only now that the element carries its queueid, since the status callbacks find the node
  // by it.
  FQueue->StartNext();
  if (FSelected && FSelected != node && IsReportKind(FSelected->Kind) && FindScenarioNode(FSelected) == node) ShowView();
}

TOptimizationNode* TBidOptimizationAnalysis::FindJobNode(int jobId) const {
  if (!FRoot) return nullptr;
  const std::string id = std::to_string(jobId);
  const std::function<TOptimizationNode*(TOptimizationNode*)> find = [&](TOptimizationNode* n) -> TOptimizationNode* {
    // The search does not go below a scenario. The ids are compared as text, so one without a
    // queueid does not match.
    if (IsScenarioKind(n->Kind)) return n->Element.GetAttribute("queueid") == id ? n : nullptr;
    for (auto& child : n->Children)
      if (TOptimizationNode* found = find(child.get())) return found;
    return nullptr;
  };
  return find(FRoot.get());
}

std::string TBidOptimizationAnalysis::OutcomeError(const TXMLNode& scenario) const {
  const TXMLNode solution = SelectNode(scenario, "op:solution");
  if (!solution) return {};
  const std::string name = scenario.GetAttribute("name");
  // A missing or unreadable status reads as 0, which is ssError, and is reported as a solver
  // failure. Results such as optimal or stopped give an empty text.
  switch (StrToIntDef(solution.GetAttribute("status"), 0)) {
    case ssInfeasible: return Format(Text(SErrorScenarioInfeasible), {name});
    case ssUnbounded: return Format(Text(SErrorScenarioUnbounded), {name});
    case ssError: return Format(Text(SErrorScenarioSolverFailed), {name, solution.GetAttribute("error")});
  }
  return {};
}

void TBidOptimizationAnalysis::ScenarioStatusChanged(int jobId, const std::string& errorText, uint8_t status) {
  try {
    // Noted before the node is looked for, so the run can be stopped even if its scenario has left
    // the tree.
    if (status == ScenarioJobRunning) RunningJobId = jobId;
    TOptimizationNode* node = FindJobNode(jobId);
    if (!node) {
      // A result whose scenario is no longer in the tree is dropped.
      if (status == ScenarioJobEnded) RunningJobId = -1;
      UpdateActions();
      return;
    }
    if (status == ScenarioJobRunning) {
      node->Kind = okScenarioRunning;
      node->Element.SetAttribute("executing", "true");
    } else if (status == ScenarioJobEnded) {
      // Must be reset before Attach below, which writes the flag of the node's kind. With the
      // running kind the element would lack the flag of an idle scenario, and a later populate of
      // the group would list it twice.
      node->Kind = okScenario;
    }
    TreeChanged();
    // A failed job ends here: its former solution stays and nothing is saved.
    if (!errorText.empty()) {
      RunningJobId = -1;
      node->Element.RemoveAttribute("executing");
      UpdateActions();
      if (OnError) OnError(errorText);
      return;
    }
    if (status == ScenarioJobEnded) {
      RunningJobId = -1;
      const std::string resultText = FQueue->GetJobHandler(jobId).ResultText;
      TXMLNode element = node->Element;
      element.RemoveAttribute("executing");
      // An empty result, from a run that produced nothing, leaves the scenario as it was.
      if (!resultText.empty()) {
        const TXMLNode solution = LoadXML(resultText);
        RemoveNodes(element, "op:solution");
        AppendNodeCopy(solution, element, true);
        // The solution is kept, since storing it is the purpose of this save.
        const TXMLNode answer = SaveScenario(element, true);
        Attach(node, answer);
        RefreshChildElements(node, answer);
        PopulateNode(node, false);
        const std::string outcome = OutcomeError(answer);
        // The commands are brought up to date first, so they are right while the handler shows the
        // message.
        UpdateActions();
        if (!outcome.empty() && OnError) OnError(outcome);
        return;
      }
    }
    UpdateActions();
  } catch (const std::exception& error) {
    // Called from the queue, so errors are reported through OnError and do not travel back into
    // it.
    UpdateActions();
    if (OnError) OnError(error.what());
  }
}

void TBidOptimizationAnalysis::StopScenario() {
  if (QuarnelPrompt().MessageDlg(Text(SPromptStopScenario), TMsgDlgType::mtConfirmation,
                                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  // Read after the question, because the run may have ended while the box was open. The request
  // only asks the job to stop; its end arrives through ScenarioStatusChanged.
  if (RunningJobId >= 0) FQueue->GetJobHandler(RunningJobId).RequestStop();
}

void TBidOptimizationAnalysis::ScenarioProgress(int jobId, const TScenarioProgress& progress) {
  try {
    TOptimizationNode* node = FindJobNode(jobId);
    if (!node) return;
    const TXMLNode element = node->Element;
    // The progress is kept on the scenario's element, from which ProgressTexts reads it back.
    element.SetAttribute("progress_feasiblesolutionfound", progress.FeasibleSolutionFound ? "1" : "0");
    element.SetAttribute("progress_objectivevalue", FloatToXmlStr(progress.ObjectiveValue));
    element.SetAttribute("progress_relaxedobjectivevalue", FloatToXmlStr(progress.RelaxedObjectiveValue));
    element.SetAttribute("progress_executionseconds", FloatToXmlStr(progress.ExecutionSeconds));
    // The display is refreshed only while a report of this very scenario is selected.
    if (FSelected && IsReportKind(FSelected->Kind) && FindScenarioNode(FSelected) == node && OnShowProgress)
      OnShowProgress();
  } catch (const std::exception& error) {
    if (OnError) OnError(error.what());
  }
}

std::vector<std::pair<std::string, std::string>> TBidOptimizationAnalysis::ProgressTexts() const {
  std::vector<std::pair<std::string, std::string>> texts;
  TOptimizationNode* scenario = FindScenarioNode();
  if (!scenario) return texts;
  const TXMLNode element = scenario->Element;
  const bool found = element.GetAttribute("progress_feasiblesolutionfound") == "1";
  texts.emplace_back("progress_feasiblesolutionfound",
                     Text(found ? SArrayFeasibleSolutionFoundYes : SArrayFeasibleSolutionFoundNo));
  const TXMLNode currency = SelectNode(EventXml, "op:currency");
  for (const char* name : {"progress_objectivevalue", "progress_relaxedobjectivevalue"}) {
    const Extended value = ReadNumber(element, name, 0);
    // Before a feasible solution is found there is no amount worth showing, so the texts stay
    // empty.
    texts.emplace_back(name, found ? FormatNodeCurrencyAmount(currency, false, value) : std::string());
  }
  // One to three decimals: 12.3456 seconds show as 12.346.
  texts.emplace_back("progress_executionseconds",
                     Format(Text(SFormatExecutionSeconds),
                            {FormatFloat("#,###.0##", ReadNumber(element, "progress_executionseconds", 0))}));
  return texts;
}

void TBidOptimizationAnalysis::MoveNodeTo(TOptimizationNode* node, TOptimizationNode* parent) {
  if (!node || !parent || !node->Parent) return;
  auto& siblings = node->Parent->Children;
  auto found = std::find_if(siblings.begin(), siblings.end(), [node](const auto& c) { return c.get() == node; });
  if (found == siblings.end()) return;
  // Taken out of the list before the erase, which would otherwise destroy the node with its
  // subtree.
  std::unique_ptr<TOptimizationNode> owned = std::move(*found);
  siblings.erase(found);
  node->Parent = parent;
  // The node goes to the end of the new group. The XML is not moved, because scenarios share one
  // list whatever their group.
  parent->Children.push_back(std::move(owned));
  parent->Expanded = true;
  TreeChanged();
}

void TBidOptimizationAnalysis::PublishSelected() {
  TOptimizationNode* node = FindScenarioNode();
  if (!node) return;
  if (QuarnelPrompt().MessageDlg(Text(SPromptPublish), TMsgDlgType::mtConfirmation,
                                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  // The save sends the whole scenario, so its present content is fetched first.
  FetchNode(node, false);
  node->Element.SetAttribute("publishtypeid", "2");
  // Publishing does not change the model, so the solution stays.
  SaveScenarioNode(node, true);
  MoveNodeTo(node, FindNodeOfKind(okPublished));
  UpdateActions();
}

void TBidOptimizationAnalysis::UnpublishSelected() {
  TOptimizationNode* node = FindScenarioNode();
  if (!node) return;
  if (QuarnelPrompt().MessageDlg(Text(SPromptUnpublish), TMsgDlgType::mtConfirmation,
                                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  FetchNode(node, false);
  // Comes before the change, because it throws if no group can take the scenario, and it may write
  // the attendee who receives it, which the save then sends along.
  TOptimizationNode* target = FindTargetGroup(node->Element);
  node->Element.SetAttribute("publishtypeid", "0");
  SaveScenarioNode(node, true);
  MoveNodeTo(node, target);
  UpdateActions();
}

std::vector<TScenarioMenuItem> TBidOptimizationAnalysis::BaselineMenu() const {
  std::vector<TScenarioMenuItem> items;
  const auto add = [&](const char* publish, bool all) {
    for (const TXMLNode& scenario :
         ScenarioListXml.SelectNodes(std::string("qn:scenarios/qn:scenario[@publishtypeid = \"") + publish + "\"]")) {
      if (scenario.HasAttribute("deleted")) continue;
      // Other users' unpublished scenarios appear only with the right to see them; published ones
      // appear for everybody.
      if (!all && scenario.GetAttribute("eventattendeeid") != MyAttendeeId) continue;
      TScenarioMenuItem item;
      item.Caption = scenario.GetAttribute("name");
      item.ScenarioId = scenario.GetAttribute("boscenarioid");
      // -2 for an id that is not a number keeps a scenario with a GUID unchecked while there is no
      // baseline (-1).
      item.Checked = StrToIntDef(item.ScenarioId, -2) == BaselineScenarioId;
      items.push_back(item);
    }
  };
  if (!ScenarioListXml) return items;
  add("2", true);
  TScenarioMenuItem separator;
  separator.Separator = true;
  items.push_back(separator);
  add("0", Permitted(PermSeeUnpublished));
  return items;
}

std::vector<TScenarioMenuItem> TBidOptimizationAnalysis::CompareMenu() const {
  std::vector<TScenarioMenuItem> items = BaselineMenu();
  for (TScenarioMenuItem& item : items) {
    if (item.Separator) continue;
    // Read before Checked is changed below. The baseline takes part in the comparison anyway, so
    // it shows as checked and cannot be toggled.
    const bool baseline = item.Checked;
    item.Enabled = !baseline;
    item.Checked = baseline || std::find(ComparedScenarioIds.begin(), ComparedScenarioIds.end(), item.ScenarioId) !=
                                   ComparedScenarioIds.end();
  }
  return items;
}

void TBidOptimizationAnalysis::ChooseBaseline(const std::string& scenarioId) {
  // An id that is not a number clears the baseline.
  BaselineScenarioId = StrToIntDef(scenarioId, -1);
}

void TBidOptimizationAnalysis::ToggleCompared(const std::string& scenarioId) {
  const auto found = std::find(ComparedScenarioIds.begin(), ComparedScenarioIds.end(), scenarioId);
  if (found == ComparedScenarioIds.end())
    ComparedScenarioIds.push_back(scenarioId);
  else
    ComparedScenarioIds.erase(found);
  UpdateActions();
}

TXMLNode TBidOptimizationAnalysis::LoadedScenario(const TXMLNode& listed) {
  // Null and loaded scenarios pass through, so callers can hand in the result of a search
  // directly.
  if (!listed || listed.GetAttribute("received") != "false") return listed;
  // A scenario with a node is loaded through it, so the node follows the new element. The listed
  // handle is detached by then, which is why the node's element is returned.
  if (TOptimizationNode* node = FindNodeByTreeNodeId(FRoot.get(), listed)) {
    FetchNode(node, true);
    return node->Element;
  }
  // Not shown in the tree: loaded into the listing alone.
  const TXMLNode answer = SendScenario(ShallowCopy(listed).Xml(), false);
  answer.SetAttribute("received", "true");
  // The answer takes the listed element's place, so the next call finds the scenario loaded.
  const TXMLNode replacement = ReplaceNode(listed, answer);
  EnsureOptimizationSelection(replacement);
  return replacement;
}

namespace {
TXMLNode ListedScenario(const TXMLNode& listing, const std::string& id) {
  return SelectNode(listing, "qn:scenarios/qn:scenario[@boscenarioid = " + XPathStringLiteral(id) + "]");
}
}  // namespace

void TBidOptimizationAnalysis::WriteComparison(const TXMLNode& scenarioElement) {
  TXMLNode element = scenarioElement;
  // The comparison of the last rendering goes first, otherwise the entries would pile up.
  RemoveNodes(element, "op:scenario/op:scenariocomparison");
  const TXMLNode model = SelectOrCreateNode(element, "op:scenario", OptimizationNamespaceURI);
  const TXMLNode comparison = AppendElementNS(model, "op:scenariocomparison", {}, OptimizationNamespaceURI);
  const std::string baselineId = BaselineScenarioId == -1 ? std::string() : std::to_string(BaselineScenarioId);
  const auto add = [&](const TXMLNode& scenario) {
    const TXMLNode compare = AppendElementNS(comparison, "op:comparescenario", {}, OptimizationNamespaceURI);
    CopyAttribute(scenario, "boscenarioid", compare);
    CopyAttribute(scenario, "name", compare);
    if (!baselineId.empty() && scenario.GetAttribute("boscenarioid") == baselineId) compare.SetAttribute("baseline", "1");
    // Only an optimal or feasible award has a total cost to compare.
    const std::string status = GetNodeText(scenario, "op:solution/@status");
    // With status 3, infeasible, the entry keeps its name but has no objectivevalue.
    if (status == "1" || status == "2")
      SetAttribute(compare, "objectivevalue", GetNodeText(scenario, "op:solution/@objectivevalue"));
  };
  // The scenario itself leads the list, then the baseline, then the chosen ones. The id tests
  // below keep one from appearing twice.
  add(element);
  const std::string ownId = element.GetAttribute("boscenarioid");
  if (!baselineId.empty() && baselineId != ownId)
    if (const TXMLNode baseline = LoadedScenario(ListedScenario(ScenarioListXml, baselineId))) add(baseline);
  // Walks a copy, since loading a scenario runs callbacks that may change the chosen list.
  for (const std::string& id : std::vector<std::string>(ComparedScenarioIds)) {
    if (id == ownId || id == baselineId) continue;
    if (const TXMLNode other = LoadedScenario(ListedScenario(ScenarioListXml, id))) add(other);
  }
}

TXMLNode TBidOptimizationAnalysis::BuildComparisonDocument() {
  const TXMLNode document = LoadXML("<qn:scenariocomparison xmlns:qn=\"quarnel-node-2.2\"/>");
  EnsureOptimizationSelection(document);
  const auto add = [&](const std::string& id, bool baseline) {
    const TXMLNode scenario = LoadedScenario(ListedScenario(ScenarioListXml, id));
    // An id that the listing no longer holds is passed over.
    if (!scenario) return;
    // The page gets copies, so the baseline mark and the removal of the tree attributes do not
    // touch the listing.
    const TXMLNode copy = AppendNodeCopy(scenario, document, true);
    RemoveTreeNodeAttributes(copy);
    copy.SetAttribute("isbaseline", baseline ? "true" : "false");
  };
  const std::string baselineId = BaselineScenarioId == -1 ? std::string() : std::to_string(BaselineScenarioId);
  // The baseline comes first and is skipped in the loop, so it appears once even if it was also
  // chosen for comparison.
  if (!baselineId.empty()) add(baselineId, true);
  for (const std::string& id : std::vector<std::string>(ComparedScenarioIds))
    if (id != baselineId) add(id, false);
  return document;
}
