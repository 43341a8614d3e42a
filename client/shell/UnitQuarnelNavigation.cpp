// The navigation tree's model: node kinds, loading on demand, the session switch per node.

#include "client/shell/UnitQuarnelNavigation.h"

#include <algorithm>
#include <map>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVProperties.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/shell/UnitQuarnelNavigationRules.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelRequestCancel.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/os/Versions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlXslt.h"

namespace {

using NC = TNavigationChildren;

// The row number is the kind, so rows must keep their order and none may be left out. A null
// caption means that the text comes from the element. The child kinds are listed in the order in
// which their nodes are added. The last two columns are the path that finds the element again
// below its parent's element, and how many levels up the node lies whose refresh brings this one's
// data.
const std::vector<TNavigationKindInfo>& KindTable() {
  static const std::vector<TNavigationKindInfo> table = {
      /* 0 */ {"qn:connections", SCaptionConnections, NC::ncByData, {1}, "", 0},
      /* 1 */ {"qn:connection", nullptr, NC::ncYes, {4, 5, 34, 37, 47, 48, 21, 38, 24, 49}, "%s[@name = %s]", 0},
      /* 2 */ {"qn:connection", nullptr, NC::ncYes, {4, 5, 34, 37, 47, 48, 21, 38, 24, 49}, "%s[@name = %s]", 0},
      /* 3 */ {"qn:connection", nullptr, NC::ncYes, {4, 5, 34, 37, 47, 48, 21, 38, 24, 49}, "%s[@name = %s]", 0},
      /* 4 */ {"qn:currentevents", "_CCaptionCurrentEvents|Current Projects", NC::ncByData, {6}, "qn:currentevents", 0},
      /* 5 */ {"qn:historicalevents", "_CCaptionHistoricalEvents|Historical Projects", NC::ncByData, {6}, "qn:historicalevents", 0},
      /* 6 */ {"qn:event", nullptr, NC::ncByData, {7, 13, 40, 30, 32, 28, 36, 23, 54, 26}, "qn:event[@internaleventid = %s]", 0},
      /* 7 */ {"qn:lotgroups", "_CCaptionLots|Lots", NC::ncByData, {8}, "qn:lotgroups", 1},
      /* 8 */ {"qn:lot", nullptr, NC::ncNo, {}, "qn:lotgroup/qn:lot[@internallotid = %s]", 2},
      /* 9 */ {"qn:lot", nullptr, NC::ncNo, {}, "qn:lotgroup/qn:lot[@internallotid = %s]", 2},
      /* 10 */ {"qn:lot", nullptr, NC::ncNo, {}, "qn:lotgroup/qn:lot[@internallotid = %s]", 2},
      /* 11 */ {"qn:lot", nullptr, NC::ncNo, {}, "qn:lotgroup/qn:lot[@internallotid = %s]", 2},
      /* 12 */ {"qn:item", nullptr, NC::ncByData, {}, "", 0},
      /* 13 */ {"qn:attendees", "_CCaptionAttendees|Attendees", NC::ncByData, {14}, "qn:attendees", 0},
      /* 14 */ {"qn:attendee", nullptr, NC::ncNo, {}, "qn:attendee[@eventattendeeid = %s]", 0},
      /* 15 */ {"qn:users", nullptr, NC::ncByData, {}, "", 0},
      /* 16 */ {"qn:user", nullptr, NC::ncByData, {}, "", 0},
      /* 17 */ {"", nullptr, NC::ncByData, {}, "", 0},
      /* 18 */ {"", nullptr, NC::ncByData, {}, "", 0},
      /* 19 */ {"", nullptr, NC::ncByData, {}, "", 0},
      /* 20 */ {"", nullptr, NC::ncByData, {}, "", 0},
      /* 21 */ {"qn:praxels", "_CCaptionPraxels|Training", NC::ncByData, {22}, "qn:praxels", 0},
      /* 22 */ {"qn:praxel", nullptr, NC::ncNo, {}, "%s[@name = %s]", 0},
      /* 23 */ {"(qn:liveevent | qn:liveforwardevent)", "_CCaptionLiveEvent|Live Event", NC::ncNo, {}, "qn:liveevent | qn:liveforwardevent", 0},
      /* 24 */ {"qn:profiles", "_CCaptionProfiles|Profiles", NC::ncByData, {25}, "qn:profiles", 0},
      /* 25 */ {"qn:profile", nullptr, NC::ncNo, {}, "qn:profile[@profileid = %s]", 0},
      /* 26 */ {"qn:reports", "_CCaptionReports|Reports", NC::ncYes, {27}, "qn:reports", 0},
      /* 27 */ {"qn:report", nullptr, NC::ncNo, {}, "%s[@name = %s]", 0},
      /* 28 */ {"qn:eventworkflow", "_CCaptionWorkflow|Timeline", NC::ncNo, {}, "qn:eventworkflow", 1},
      /* 29 */ {"qn:eventpackage", "_CCaptionEventPackage|Project Package", NC::ncByData, {40, 30, 32, 43}, "qn:eventpackage", 1},
      /* 30 */ {"qn:documents", "_CCaptionDocuments|Documents", NC::ncByData, {31}, "qn:eventpackage/qn:documents", 1},
      /* 31 */ {"qn:document", nullptr, NC::ncNo, {}, "qn:document[@eventdocumentid = %s]", 2},
      /* 32 */ {"qn:attachments", "_CCaptionAttachments|Attachments", NC::ncByData, {33}, "qn:eventpackage/qn:attachments", 1},
      /* 33 */ {"qn:attachment", nullptr, NC::ncNo, {}, "qn:attachment[@attachmentid = %s]", 2},
      /* 34 */ {"qn:rfis", "_CCaptionRFIs|RFIs", NC::ncByData, {35}, "qn:rfis", 0},
      /* 35 */ {"qn:rfi", nullptr, NC::ncByData, {7, 13, 29, 28, 54, 36}, "qn:rfi[@internaleventid = %s]", 0},
      /* 36 */ {"qn:eventforum", "_CCaptionForum|Forum", NC::ncNo, {}, "qn:eventforum", 0},
      /* 37 */ {"qn:subdomains", "_CCaptionSubdomains|Subdomains", NC::ncByData, {39, 38}, "qn:subdomains", 0},
      /* 38 */ {"qn:subdomain", nullptr, NC::ncByData, {48, 4, 5, 34, 37}, "qn:subdomain", 0},
      /* 39 */ {"qn:subdomainfolder", nullptr, NC::ncByData, {39, 38}, "", 0},
      /* 40 */ {"qn:questionnaires", "_CCaptionSkellanSurveys|Surveys", NC::ncByData, {41}, "qn:eventpackage/qn:questionnaires", 1},
      /* 41 */ {"qn:questionnaire", nullptr, NC::ncNo, {}, "qn:questionnaire[@eventquestionnaireid = %s]", 2},
      /* 42 */ {"qn:contract", nullptr, NC::ncNo, {}, "qn:contract[@contractid = %s]", 2},
      /* 43 */ {"qn:contracts", "_CCaptionContracts|Contracts", NC::ncByData, {42}, "qn:eventpackage/qn:contracts", 1},
      /* 44 */ {"qn:subdomainclasses", nullptr, NC::ncComponent, {}, "", 0},
      /* 45 */ {"qn:subdomainclass", nullptr, NC::ncComponent, {}, "", 0},
      /* 46 */ {"qn:subdomaincategory", nullptr, NC::ncComponent, {}, "", 0},
      /* 47 */ {"qn:tasklist", "_CCaptionTasklist|Task List", NC::ncNo, {}, "qn:tasklist", 0},
      /* 48 */ {"qn:projects", "_CCaptionProjects|Projects", NC::ncByData, {44, 4, 5}, "qn:projects", 1},
      /* 49 */ {"qn:companyprofiles", "_CCaptionCompanyProfiles|Company Profiles", NC::ncByData, {50}, "qn:companyprofiles", 0},
      /* 50 */ {"qn:companyprofile", nullptr, NC::ncNo, {}, "qn:companyprofile[@companyprofileid = %s]", 0},
      /* 51 */ {"qn:liveevent2", "_CCaptionLiveEvent|Live Event", NC::ncNo, {}, "qn:liveevent2", 0},
      /* 52 */ {"qn:liveevent2reports", "_CCaptionReports|Reports", NC::ncYes, {53}, "qn:liveevent2reports", 0},
      /* 53 */ {"qn:liveevent2report", nullptr, NC::ncNo, {}, "%s[@name = %s]", 0},
      /* 54 */ {"qn:eventaward", "_CCaptionAward|Award", NC::ncNo, {}, "qn:eventaward", 0},
  };
  return table;
}

std::string NavigationText(const char* literal) { return Translate(NavigationTextNamespace, literal); }

// The connection kinds must stay consecutive: a load moves a node between them by changing FKind,
// and it has to remain a connection for these searches.
bool IsConnectionKind(int kind) { return kind >= nkConnection && kind <= nkConnectionFailed; }
bool IsLotKind(int kind) { return kind >= 8 && kind <= 11; }
bool IsComponentKind(int kind) { return kind >= nkSubdomainClasses && kind <= nkSubdomainCategory; }

// A missing attribute counts as received; only the text "false" marks data that is still to be
// fetched. An empty element is not received.
bool IsReceived(const TXMLNode& element) { return element && element.GetAttribute("received") != "false"; }

// The attribute a data path selects the element by.
const char* DataPathAttribute(int kind) {
  // Has to agree with the table: the kinds listed here have a %s for the value in their data path,
  // and the kinds that give null have a path that is used as it stands.
  switch (kind) {
    case 1: case 2: case 3: case 22: case 27: case 53: return "name";
    case 6: case 35: return "internaleventid";
    case 8: case 9: case 10: case 11: return "internallotid";
    case 14: return "eventattendeeid";
    case 25: return "profileid";
    case 31: return "eventdocumentid";
    case 33: return "attachmentid";
    case 41: return "eventquestionnaireid";
    case 42: return "contractid";
    case 50: return "companyprofileid";
    default: return nullptr;
  }
}

// Proxy settings stay on the client: they are kept off connection requests and put back on the
// connection's answer.
constexpr const char* ProxyCredentialAttributes[] = {"proxyusername", "proxypassword"};
// The shorter list above is what SendNodeRequest strips from a connection request; this longer one
// is what LoadNodeData copies from the old connection element to the answer.
constexpr const char* ProxyAttributes[] = {"proxyserver", "proxyport", "proxysafe", "proxyusername", "proxypassword"};



// Compares names up the parent chain, so a class derived from the award class counts as well. A
// null class gives false.
bool IsEventAwardClass(const TQVDataObjectClass* cls) {
  for (; cls; cls = cls->ClassParent())
    if (cls->ClassName() == EventAwardClassName) return true;
  return false;
}
}  // namespace

// Counts instead of setting a flag, because loads nest: the tree is idle again only when the
// outermost guard is gone, also when an exception ends the scope. While the count is above zero,
// Select refuses ordinary picks and Expand loads nothing.
class TQuarnelNavigationTree::TBusy {
public:
  explicit TBusy(TQuarnelNavigationTree& tree) : FTree(tree) { ++FTree.FBusy; }
  ~TBusy() { --FTree.FBusy; }
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;

private:
  TQuarnelNavigationTree& FTree;
};

// Pairs the begin and end notices over a scope, also when an exception leaves it. The guards nest,
// so a listener has to expect several begins before the first end.
class TQuarnelNavigationTree::TUpdate {
public:
  explicit TUpdate(TQuarnelNavigationTree& tree) : FTree(tree) {
    if (FTree.FEvents.OnBeginUpdate) FTree.FEvents.OnBeginUpdate();
  }
  ~TUpdate() {
    if (FTree.FEvents.OnEndUpdate) FTree.FEvents.OnEndUpdate();
  }
  TUpdate(const TUpdate&) = delete;
  TUpdate& operator=(const TUpdate&) = delete;

private:
  TQuarnelNavigationTree& FTree;
};

// The navigation nodes as the classification handler sees them: its nodes are ordinary
// navigation nodes whose kind is their image index.
class TQuarnelNavigationTree::TClassificationAdapter : public IClassificationTree {
public:
  explicit TClassificationAdapter(TQuarnelNavigationTree& tree) : FTree(tree) {}

  // The handle given to the classification handler is the node's own address, so it is valid only
  // as long as the node lives. Null converts to null in both directions.
  static TNavigationNode* N(TClassTreeNode node) { return reinterpret_cast<TNavigationNode*>(node); }
  static TClassTreeNode C(const TNavigationNode* node) {
    return reinterpret_cast<TClassTreeNode>(const_cast<TNavigationNode*>(node));
  }

  // Whoever calls without a parent gets a node below the root. The new node has no element yet:
  // OnClassificationNodeAdded binds one for classes and categories, and RefreshSubdomainClasses
  // binds the branch's root.
  TClassTreeNode AddChildNode(TClassTreeNode parent, const std::string& text, int imageIndex) override {
    TNavigationNode* p = parent ? N(parent) : FTree.FRoot.get();
    if (!p) throw EQuarnelError("The navigation tree has no root");
    p->FChildren.push_back(std::make_unique<TNavigationNode>(p, imageIndex));
    TNavigationNode* node = p->FChildren.back().get();
    node->FCaption = text;
    if (FTree.FEvents.OnNodeAdded) FTree.FEvents.OnNodeAdded(*node);
    return C(node);
  }
  void DeleteNode(TClassTreeNode node) override { FTree.DeleteNodeSafely(N(node)); }
  void DeleteChildNodes(TClassTreeNode node) override { FTree.DeleteChildNodes(N(node)); }
  // Looks at the ancestors too, because DeleteNode marks a node before it works through its
  // children; a child not yet reached is already on its way out.
  bool IsDeleting(TClassTreeNode node) const override {
    for (const TNavigationNode* p = N(node); p; p = p->FParent)
      if (p->FDeleting) return true;
    return false;
  }
  TClassTreeNode ParentNode(TClassTreeNode node) const override { return C(N(node)->FParent); }
  int ChildCount(TClassTreeNode node) const override { return N(node)->Count(); }
  TClassTreeNode ChildNode(TClassTreeNode node, int index) const override { return C(N(node)->Child(index)); }
  std::string NodeText(TClassTreeNode node) const override { return N(node)->FCaption; }
  void SetNodeText(TClassTreeNode node, const std::string& text) override {
    N(node)->FCaption = text;
    FTree.Changed(N(node));
  }
  int ImageIndex(TClassTreeNode node) const override { return N(node)->FKind; }
  bool HasChildrenFlag(TClassTreeNode node) const override { return N(node)->FHasChildren; }
  void SetHasChildrenFlag(TClassTreeNode node, bool on) override {
    N(node)->FHasChildren = on;
    FTree.Changed(N(node));
  }
  // The navigation tree shows the classification in browse mode only: no check boxes.
  int StateIndex(TClassTreeNode) const override { return 0; }
  void SetStateIndex(TClassTreeNode, int) override {}
  void Expand(TClassTreeNode node) override { FTree.Expand(N(node)); }
  TClassTreeNode Selected() const override { return C(FTree.FSelected); }
  void BeginUpdate() override {
    if (FTree.FEvents.OnBeginUpdate) FTree.FEvents.OnBeginUpdate();
  }
  void EndUpdate() override {
    if (FTree.FEvents.OnEndUpdate) FTree.FEvents.OnEndUpdate();
  }

private:
  TQuarnelNavigationTree& FTree;
};

const TNavigationKindInfo& NavigationKindInfo(int kind) {
  const auto& table = KindTable();
  if (kind < 0 || kind >= static_cast<int>(table.size())) throw EQuarnelError(Format("Unknown node kind %d", {kind}));
  return table[static_cast<size_t>(kind)];
}

// Types 1 to 4 become the kinds 8 to 11, so type 3 gives 10. A missing, unreadable or other type
// gives 8.
int LotKindOf(const TXMLNode& lot) {
  const int type = StrToIntDef(lot.GetAttribute("lottypeid"), 1);
  return type >= 1 && type <= 4 ? 7 + type : 8;
}

// ---- TNavigationNode ---------------------------------------------------------------------------

int TNavigationNode::Index() const {
  if (!FParent) return 0;
  for (int i = 0; i < FParent->Count(); ++i)
    if (FParent->Child(i) == this) return i;
  return -1;
}

// Index answers 0 for the root as well, so the parent has to be tested before the index is used.
TNavigationNode* TNavigationNode::PreviousSibling() const {
  const int index = Index();
  return FParent && index > 0 ? FParent->Child(index - 1) : nullptr;
}

TNavigationNode* TNavigationNode::NextSibling() const {
  const int index = Index();
  return FParent && index + 1 < FParent->Count() ? FParent->Child(index + 1) : nullptr;
}

// A node is not its own ancestor; callers that mean the node or something below it compare the two
// themselves, as DeleteNodeSafely does.
bool TNavigationNode::HasAncestor(const TNavigationNode* node) const {
  for (const TNavigationNode* p = FParent; p; p = p->FParent)
    if (p == node) return true;
  return false;
}

// ---- The tree ----------------------------------------------------------------------------------

TQuarnelNavigationTree::TQuarnelNavigationTree(INavigationTreeHost& host)
    : FHost(host), FClassificationTree(std::make_unique<TClassificationAdapter>(*this)) {}

TQuarnelNavigationTree::~TQuarnelNavigationTree() {
  FSelected = nullptr;
  // The nodes go without notices; the handlers see their roots as being deleted.
  ForEachNode([](TNavigationNode& node) { node.FDeleting = true; });
  // The handlers refer to nodes by address, so they are freed while the nodes still exist, and the
  // root goes last.
  FClassifications.clear();
  FRoot.reset();
}

void TQuarnelNavigationTree::Changed(TNavigationNode* node) {
  if (node && FEvents.OnNodeChanged) FEvents.OnNodeChanged(*node);
}

// Visits a parent before its children and reads the children right after the visit, so the visitor
// must not delete the node it is given.
void TQuarnelNavigationTree::ForEachNode(const std::function<void(TNavigationNode&)>& visit) const {
  std::function<void(TNavigationNode&)> walk = [&](TNavigationNode& node) {
    visit(node);
    for (int i = 0; i < node.Count(); ++i) walk(*node.Child(i));
  };
  if (FRoot) walk(*FRoot);
}

// Ties a node and its element together in both directions with a fresh id, kept in the node's data
// and in treenodeid. After an element has been replaced the node has to be bound again here, or it
// goes on holding the old element.
void TQuarnelNavigationTree::BindNode(TNavigationNode* node, const TXMLNode& element) {
  node->FData.SetXmlNode(element);
  const std::string id = NewGuidString();
  node->FData.SetTreeNodeId(id);
  if (element) element.SetAttribute("treenodeid", id);
}

// Serves the first build and later reloads alike: the root node is made once and kept, while its
// children are thrown away and built again from the reloaded connections. The handlers are freed
// first, as they own branches below nodes that are about to go.
void TQuarnelNavigationTree::InitializeTree() {
  TUpdate update(*this);
  {
    // Freeing a handler deletes its nodes; the selection that moves meanwhile loads nothing.
    TBusy busy(*this);
    while (!FClassifications.empty()) FClassifications.pop_back();
  }
  const TXMLNode connections = FHost.ReloadConnections();
  if (!FRoot) {
    FRoot = std::make_unique<TNavigationNode>(nullptr, nkConnections);
    FRoot->FCaption = NavigationText(SCaptionConnections);
    BindNode(FRoot.get(), connections);
    if (FEvents.OnNodeAdded) FEvents.OnNodeAdded(*FRoot);
    SelectNodeQuietly(FRoot.get());
  } else {
    DeleteChildNodes(FRoot.get());
    BindNode(FRoot.get(), connections);
  }
  // Expand loads a node only if it has this mark and no child nodes, so without the mark the
  // connections would not appear.
  FRoot->FHasChildren = true;
  Changed(FRoot.get());
  Expand(FRoot.get());
}

// The order of the steps matters. The data path is made from the bound element, and OnNodeAdded
// comes before RefreshNodeCaption so that a listener knows the node before it hears of a change to
// it. The parent owns the new node; the pointer returned is only borrowed.
TNavigationNode* TQuarnelNavigationTree::AddChildNode(TNavigationNode* parent, const TXMLNode& element, int kind) {
  parent->FChildren.push_back(std::make_unique<TNavigationNode>(parent, kind));
  TNavigationNode* node = parent->FChildren.back().get();
  BindNode(node, element);
  // ChildElementsOfKind leaves out marked elements when it selects by the table's element name, so
  // building the same parent again does not add a second node for this one.
  element.SetAttribute("treenode", "true");
  SetNodeDataPath(node);
  if (FEvents.OnNodeAdded) FEvents.OnNodeAdded(*node);
  RefreshNodeCaption(node);
  return node;
}

TNavigationNode* TQuarnelNavigationTree::AddConnectionNode(const TXMLNode& element) {
  if (!FRoot || !element) return nullptr;
  return AddChildNode(FRoot.get(), element, nkConnection);
}

// Makes the path by which RebindChildren finds this node's element in a later answer, starting
// from the parent's element. A lot with internallotid 12 gets qn:lotgroup/qn:lot[@internallotid =
// 12], with the 12 as a quoted literal.
void TQuarnelNavigationTree::SetNodeDataPath(TNavigationNode* node) {
  const TNavigationKindInfo& info = NavigationKindInfo(node->FKind);
  node->FData.SetOwnerLevel(info.OwnerLevel);
  std::string path = info.DataPath;
  const char* attribute = DataPathAttribute(node->FKind);
  if (attribute) {
    // Values go in as XPath literals: a name with a quote still selects its own element.
    const std::string value = XPathStringLiteral(node->Element().GetAttribute(attribute));
    // Paths that begin with %s[ take the element's own name first and the value second; the others
    // have only one place to fill.
    if (path.rfind("%s[", 0) == 0)
      path = Format(path, {node->Element().NodeName(), value});
    else
      path = Format(path, {value});
  }
  node->FData.SetDataPath(path);
}

void TQuarnelNavigationTree::Notify(const std::string& text) {
  if (FEvents.OnNotice) FEvents.OnNotice(text);
}

// Does more than the text: it works out the expand mark, marks a fresh connection as not received
// and puts the savings variance on an award's project. It ends with a change notice, and selects
// the node if nothing is selected. A node that is being deleted is left alone.
void TQuarnelNavigationTree::RefreshNodeCaption(TNavigationNode* node) {
  if (!node || node->FDeleting) return;
  const TNavigationKindInfo& info = NavigationKindInfo(node->FKind);
  const TXMLNode& element = node->Element();
  // The expand marks of the classification nodes are set by their handler through the adapter, so
  // they are not touched here.
  if (info.Children != NC::ncComponent)
    node->FHasChildren = node->HasChildren() || (element && element.GetAttribute("received") == "false");
  if (info.Caption) {
    node->FCaption = NavigationText(info.Caption);
  } else {
    switch (node->FKind) {
      case 1: case 2: case 3:
        node->FCaption = element.GetAttribute("name");
        // Makes the next refresh of a connection that has not been tried ask the service.
        // Connected and failed connections have another kind by then and keep their attribute.
        if (node->FKind == nkConnection) element.SetAttribute("received", "false");
        break;
      case 6: case 35:
        node->FCaption = element.GetAttribute("eventid") + " " + element.GetAttribute("name");
        break;
      case 8: case 9: case 10: case 11:
        node->FCaption = Format("%s: %s", {element.GetAttribute("lotid"), element.GetAttribute("name")});
        break;
      case 14:
        node->FCaption = GetUserDisplayName(element);
        break;
      case 38:
        // A subdomain directly below the connection gets the general caption; one found further
        // down, in a folder or list, shows its own name.
        node->FCaption = node->FParent && IsConnectionKind(node->FParent->FKind)
                             ? NavigationText("_CCaptionSubdomain|Subdomain")
                             : element.GetAttribute("name");
        break;
      case 50:
        node->FCaption = element ? GetNodeText(element, "qn:schema/@name") : std::string();
        break;
      case 22: case 25: case 27: case 31: case 33: case 39: case 41: case 42: case 53:
        node->FCaption = element.GetAttribute("name");
        break;
      default:
        break;
    }
  }
  // Overrides the mark worked out above for kinds that are expandable, or not, whatever their data
  // says. The kinds marked ncByData keep the result from their child nodes and the received
  // attribute.
  if (info.Children == NC::ncYes) node->FHasChildren = true;
  if (info.Children == NC::ncNo) node->FHasChildren = false;
  if (node->FKind == nkEventAward) {
    TNavigationNode* project = OwnerProjectNode(node);
    if (project && project->Element()) {
      const TXMLNode& p = project->Element();
      // Both figures have to be there. With implemented savings of 80 and projected savings of 100
      // the variance stored on the project is -20.
      if (p.HasAttribute("implementedsavings") && p.HasAttribute("projectedsavings")) {
        const Extended variance =
            XmlStrToFloat(p.GetAttribute("implementedsavings")) - XmlStrToFloat(p.GetAttribute("projectedsavings"));
        // Numbers the client writes into XML always use ".".
        p.SetAttribute("savingsvariance", FloatToStrDot(variance));
      }
    }
  }
  Changed(node);
  if (!FSelected) SelectNodeQuietly(node);
}

// Answers the elements that should get a node of this kind below the given node. First permissions
// and data can rule the kind out, then an event's live-event kinds are exchanged for nkLiveEvent2
// or nkLiveEvent2Reports if it holds those elements, and last a navigation rule or the table's
// element name makes the selection. The permission tests concern the current session, so the
// caller must have switched it to the node's connection.
std::vector<TXMLNode> TQuarnelNavigationTree::ChildElementsOfKind(TNavigationNode* node, int kind) {
  const TXMLNode& element = node->Element();
  if (!element) return {};
  if (kind == nkConnection) return element.SelectNodes("qn:connection").Nodes();
  const bool inChild = IsInChildSubdomain(node);
  // Conditions of the table.
  switch (kind) {
    case nkSubdomain:
      // One of the two rights is enough here; below a subdomain the projects need 102 and the
      // subdomain list needs 507, as the next cases test.
      if (IsConnectionKind(node->FKind) && !HasSubdomainPermission(102) && !HasSubdomainPermission(507)) return {};
      break;
    case nkProjects: case nkCurrentEvents: case nkHistoricalEvents: case nkRfis:
      if (node->FKind == nkSubdomain && !HasSubdomainPermission(102)) return {};
      break;
    case nkSubdomains:
      if (node->FKind == nkSubdomain && !HasSubdomainPermission(507)) return {};
      break;
    case nkEventWorkflow:
      if (element.GetAttribute("hasworkflow") != "1") return {};
      break;
    case nkEventAward:
      if (!HasSubdomainPermission(115)) return {};
      break;
    case nkSubdomainClasses:
      return {};  // the classification branch is built by its component
    default:
      break;
  }
  if (node->FKind == nkEvent) {
    if (kind == nkLiveEvent) {
      if (inChild && !HasSubdomainPermission(104)) return {};
      if (element.SelectSingleNode("qn:liveevent2")) kind = nkLiveEvent2;
    } else if (kind == nkReports && element.SelectSingleNode("qn:liveevent2reports")) {
      kind = nkLiveEvent2Reports;
    }
  }
  if (HasNavigationRule(kind)) {
    TNavigationRuleContext context;
    TNavigationNode* project = OwnerProjectNode(node);
    if (project) context.Project = project->Element();
    context.InChildSubdomain = inChild;
    if (GQuarnelServer) context.UserId = GQuarnelServer->UserId();
    return SelectNavigationChildren(kind, element, context);
  }
  const std::string name = NavigationKindInfo(kind).Element;
  return element.SelectNodes(name + "[not(@treenode)]").Nodes();
}

void TQuarnelNavigationTree::AddChildrenOfKind(TNavigationNode* node, int kind) {
  if (kind == nkSubdomainClasses) {
    if (node->FKind != nkProjects || !node->Element()) return;
    bool shown = IsInChildSubdomain(node);
    if (!shown) {
      // The user type is on the Projects element or, failing that, on the element holding it.
      const TXMLNode& element = node->Element();
      const TXMLNode holder = element.HasAttribute("permissionusertypeid") ? element : element.ParentNode();
      Extended userType = 0;
      // Outside a child subdomain the branch is shown for user types of 0 and below. A missing or
      // unreadable type hides it.
      shown = TryStrToFloatDot(GetAttribute(holder, "permissionusertypeid"), userType) && userType <= 0;
    }
    if (!shown) return;
    // A branch whose nodes were deleted is built again even when its element counts as received.
    IClassificationTreeViewHandler* handler = nullptr;
    TNavigationNode* owner = ConnectionOrSubdomainNode(node);
    for (const auto& entry : FClassifications)
      if (entry.Owner == owner) handler = entry.Handler.get();
    const bool present = handler && handler->RootNode() && TClassificationAdapter::N(handler->RootNode())->FParent == node;
    RefreshSubdomainClasses(node, !present);
    return;
  }
  int actualKind = kind;
  // Repeats the exchange made in ChildElementsOfKind, which changes only its own copy of the kind;
  // the nodes created below need the exchanged kind as well. The two places have to be changed
  // together.
  if (node->FKind == nkEvent && kind == nkLiveEvent && node->Element().SelectSingleNode("qn:liveevent2"))
    actualKind = nkLiveEvent2;
  if (node->FKind == nkEvent && kind == nkReports && node->Element().SelectSingleNode("qn:liveevent2reports"))
    actualKind = nkLiveEvent2Reports;
  for (const TXMLNode& element : ChildElementsOfKind(node, kind))
    AddChildNode(node, element, IsLotKind(actualKind) ? LotKindOf(element) : actualKind);
}

// Adds the missing child nodes of a received element and then goes down into old and new children
// alike. Below an element that is not received nothing is added, since its data has yet to be
// asked for. An attendee list is the exception: the entries it already holds are shown even while
// it is marked as not received.
void TQuarnelNavigationTree::BuildChildNodes(TNavigationNode* node) {
  const TXMLNode& element = node->Element();
  if (IsComponentKind(node->FKind)) return;
  if (element && (IsReceived(element) || element.NodeName() == "qn:attendees")) {
    for (int kind : NavigationKindInfo(node->FKind).ChildKinds) AddChildrenOfKind(node, kind);
  }
  for (int i = 0; i < node->Count(); ++i) BuildChildNodes(node->Child(i));
}

// The rules for child nodes read the permissions of the current session. For a node of another
// connection or subdomain the session is therefore switched before the build and put back
// afterwards, also when the build fails. Without a selection there is nothing to return to, and
// the build uses the session as it stands.
void TQuarnelNavigationTree::BuildChildrenForNode(TNavigationNode* node) {
  const bool other = FSelected && ConnectionOrSubdomainNode(FSelected) != ConnectionOrSubdomainNode(node);
  if (!other) {
    BuildChildNodes(node);
    return;
  }
  ApplyNodeConnection(node);
  try {
    BuildChildNodes(node);
  } catch (...) {
    ApplyNodeConnection(FSelected);
    throw;
  }
  ApplyNodeConnection(FSelected);
}

// After an answer has replaced an element, this moves the existing nodes over to the new child
// elements, so that expansion and selection survive a refresh. A node whose element is gone is
// deleted. It has to run before BuildChildNodes, because the treenode marks set here tell that
// method which elements already have a node.
void TQuarnelNavigationTree::RebindChildren(TNavigationNode* node, const TXMLNode& element) {
  if (!element || !(IsReceived(element) || element.NodeName() == "qn:attendees")) return;
  int i = 0;
  // The index moves on only past a child that stays; after a deletion the next child has taken the
  // same index.
  while (i < node->Count()) {
    TNavigationNode* child = node->Child(i);
    const std::string& path = child->FData.DataPath();
    // A kind without a data path cannot be looked up in the answer, so its nodes are kept as they
    // are.
    if (path.empty()) {
      ++i;
      continue;
    }
    const TXMLNode found = element.SelectSingleNode(path);
    if (!found) {
      DeleteNodeSafely(child);
      continue;
    }
    found.SetAttribute("treenode", "true");
    BindNode(child, found);
    RebindChildren(child, found);
    RefreshNodeCaption(child);
    ++i;
  }
}

// Brings a node up to date: load if needed, rebind the old child nodes, add new ones, then refresh
// the caption. With force the service is asked even for received data; with reload the child nodes
// are dropped first and built anew. If nothing comes back or an exception is raised, the expand
// mark returns to its value before the call.
void TQuarnelNavigationTree::RefreshNode(TNavigationNode* node, bool force, bool reload) {
  if (!node) return;
  if (FEvents.OnUpdatingTreeNode) FEvents.OnUpdatingTreeNode(node);
  TXMLNode reply;
  {
    TUpdate update(*this);
    TBusy busy(*this);
    const bool hadChildren = node->FHasChildren;
    bool reportOnly = false;
    try {
      if (reload) {
        if (node->FKind == nkSubdomainClass || node->FKind == nkSubdomainCategory) {
          // The handler owns these children: collapse and expand only.
          const bool wasExpanded = node->FExpanded;
          // Two notices on purpose: the first shows the node collapsed, the second opens it again
          // if it was open and still has children.
          node->FExpanded = false;
          Changed(node);
          node->FExpanded = wasExpanded && node->HasChildren();
          Changed(node);
        } else {
          DeleteChildNodes(node);
        }
      }
      const int ownerLevel = node->FData.OwnerLevel();
      // Data that came inside another node's answer is refreshed through that node. A document has
      // level 2: its parent is the documents folder and the next one up an event, so the event is
      // refreshed. If that ancestor has an owner level itself, as the project package of an RFI
      // has, the climb goes on from there.
      if (ownerLevel > 0) {
        TNavigationNode* ancestor = node;
        for (int i = 0; i < ownerLevel && ancestor->FParent; ++i) ancestor = ancestor->FParent;
        // The ancestor's refresh sends its own notices and rebinds this node on the way down. It
        // deletes the node if its element is no longer there, so the method returns right after
        // it.
        RefreshNode(ancestor, force, false);
        return;
      }
      switch (node->FKind) {
        case nkReports:
          LoadReportsNode(node);
          break;
        case nkLiveEvent2Reports:
          LoadLiveEventReportsNode(node);
          break;
        case nkReport: case nkLiveEvent2Report:
          // A report has no data of its own (it is drawn from its project's when shown): nothing
          // is loaded, but the updated node is announced so that its page is drawn again.
          reportOnly = true;
          break;
        case nkSubdomainClasses:
          // The handler builds and binds this branch itself, so the general steps further down are
          // skipped.
          if (node->FParent) RefreshSubdomainClasses(node->FParent, reload);
          return;
        case nkConnections:
          break;
        default:
          // Without force only data marked "false" is requested; received data just has its nodes
          // rebuilt.
          if (force || node->Element().GetAttribute("received") == "false") {
            LoadNodeData(node, true, reply, true);
            // An empty reply is not an error: the password prompt was cancelled, the main window
            // has dealt with the failure, or there is no session. The node stays as it was.
            if (!reply) {
              node->FHasChildren = hadChildren;
              Changed(node);
              return;
            }
          }
          break;
      }
      if (!reportOnly) {
        RebindChildren(node, node->Element());
        BuildChildrenForNode(node);
        RefreshNodeCaption(node);
      }
      if (node->FKind == nkSubdomainCategory && reload && node->Element()) {
        // The answer replaced the category's element: its children's elements move into the new one.
        for (int i = 0; i < node->Count(); ++i) {
          TNavigationNode* child = node->Child(i);
          if (child->Element()) BindNode(child, node->Element().AppendChild(child->Element()));
        }
      }
    } catch (...) {
      node->FHasChildren = hadChildren;
      Changed(node);
      throw;
    }
    // Expand sets this flag around its call, and the first refresh to get this far uses it up, so
    // refreshes that follow leave the expansion alone.
    if (FExpanding) {
      node->FExpanded = node->HasChildren();
      FExpanding = false;
    }
  }
  if (!FSelected) SelectNodeQuietly(node);
  if (FEvents.OnUpdatedTreeNode) FEvents.OnUpdatedTreeNode(node);
}

// Loads one node's data in the session of its own connection and hands it back in reply, which
// stays empty if the load was given up without an error. With replaceInTree the answer takes the
// element's place in the document and the node is bound to it. The connection node records the
// outcome: connected after a load, failed after an exception.
void TQuarnelNavigationTree::LoadNodeData(TNavigationNode* node, bool force, TXMLNode& reply, bool replaceInTree) {
  reply.Clear();
  if (!GQuarnelServer || !node) return;
  TQuarnelServer& session = *GQuarnelServer;
  const bool other = node != FSelected;
  if (other) ApplyNodeConnection(node);
  // Takes back the busy count and returns the session to the selected node on each way out, the
  // early returns included. Errors from the switch are swallowed, because an exception leaving a
  // destructor would end the program.
  struct TRestore {
    TQuarnelNavigationTree& Tree;
    bool Other;
    ~TRestore() {
      --Tree.FBusy;
      if (Other && Tree.FSelected) {
        try {
          Tree.ApplyNodeConnection(Tree.FSelected);
        } catch (...) {
        }
      }
    }
  };
  // Raised only after the switch above, so an exception there leaves the count alone; from the
  // next line on the guard lowers it again.
  ++FBusy;
  TRestore restore{*this, other};

  const TXMLNode element = node->Element();
  // Has to be set before the request is made, because the request is built from this element.
  SetAttribute(element, "superuser", IsInChildSubdomain(node) ? "true" : "");
  TNavigationNode* connection = ConnectionNode(node);
  try {
    TXMLNode data;
    // Without force, received data is returned as it stands: no request, no password prompt and no
    // replacement in the tree.
    if (!force && IsReceived(element)) {
      data = element;
    } else {
      if (connection && !EnsurePassword(connection->Element())) return;
      // An expired password the user changed during the exchange: the session reports it and
      // the request goes again with the new password.
      bool handled = false;
      do {
        if (session.PasswordChanged()) ApplyNodeConnection(node);
        data = node->FKind == nkEventAward ? RequestAwardData(node)
                                           : SendNodeRequest(node, connection ? connection : node, handled);
      } while (!handled && session.PasswordChanged());
      if (handled) return;  // the main window dealt with the connection error
    }
    // Whatever came back is stored in the node's place (and a connection saved to the file).
    if (data && !data.IsSameNode(element)) session.CheckAnswerKind(data, element);
    if (node->FKind == nkSubdomain || IsConnectionKind(node->FKind)) CheckClientVersion(data);
    if (!data)
      throw EQuarnelError(Format(NavigationText(SErrorNoServerData), {connection ? connection->FCaption : std::string()}));

    if (replaceInTree && !data.IsSameNode(element)) {
      if (IsConnectionKind(node->FKind)) {
        // Has to happen before ReplaceNode puts the answer in the element's place; SaveConnections
        // further down would otherwise store the connection without its proxy settings.
        for (const char* name : ProxyAttributes)
          if (element.HasAttribute(name)) data.SetAttribute(name, element.GetAttribute(name));
      }
      data.SetAttribute("treenode", "true");
      const TXMLNode replaced = ReplaceNode(element, data);
      BindNode(node, replaced);
      reply = replaced;
    } else {
      reply = data;
    }

    switch (node->FKind) {
      case nkEvent: case nkPraxel: case nkLiveEvent: case nkRfi: case nkLiveEvent2:
        // Stamps the data with the identity it was fetched under, since the session may serve
        // another connection later.
        reply.SetAttribute("userid", session.UserId());
        reply.SetAttribute("companyid", session.CompanyId());
        if (node->FKind == nkEvent && GQuarnelPermissions) {
          // Permissions remembered for this event belong to its earlier data; forgetting them
          // makes the next test ask again.
          GQuarnelPermissions->GetConnectionPermissions().Current().ForgetObjectPermissions(
              1, StrToIntDef(reply.GetAttribute("internaleventid"), 0));
        }
        break;
      case nkSubdomain:
        // In the root subdomain the ids of the connection stand. Only a different subdomain brings
        // a user id and company id of its own.
        if (!SameText(session.Subdomain(), session.RootSubdomain())) {
          session.SetCompanyId(reply.GetAttribute("companyid"));
          session.SetUserId(reply.GetAttribute("userid"));
        }
        break;
      case nkConnection: case nkConnectionConnected: case nkConnectionFailed:
        // The answer of a connection sets the session's own values first, and the root values are
        // then copied from them, so this order must be kept. The permission caches are emptied
        // because what they hold comes from before this answer, and the connection file is saved
        // last, with the new element in place.
        session.LoadConnection(reply);
        session.SetRootSubdomain(session.Subdomain());
        session.SetRootSubdomainId(session.SubdomainId());
        session.SetRootCompanyId(session.CompanyId());
        session.SetRootUserId(session.UserId());
        if (GQuarnelPermissions) GQuarnelPermissions->GetConnectionPermissions().Clear();
        if (GQVPermissionsCache)
          if (TQVConnectionPermissionsCache* cache = GQVPermissionsCache->GetSubdomainCache()) cache->ClearCache();
        FHost.SaveConnections();
        break;
      default:
        break;
    }
    if (connection) {
      // Loads of nodes further down pass here too, so a connection marked as failed becomes
      // connected again with the next load that succeeds.
      connection->FKind = nkConnectionConnected;
      Changed(connection);
    }
  } catch (...) {
    if (connection) {
      connection->FKind = nkConnectionFailed;
      RefreshNodeCaption(connection);
    }
    throw;
  }
}

// The request is a copy of the node's element. Most kinds send a shallow copy, which has the
// attributes but none of the children loaded below them; the cases add what a kind needs beyond
// that. Errors of a connection node go to the main window and come back as handled with an empty
// result, while errors of other nodes are raised to the caller.
TXMLNode TQuarnelNavigationTree::SendNodeRequest(TNavigationNode* node, TNavigationNode* connectionNode,
                                                 bool& handled) {
  handled = false;
  TQuarnelServer& session = *GQuarnelServer;
  const TXMLNode& element = node->Element();
  TXMLNode request;
  switch (node->FKind) {
    case nkSubdomain:
      request = element.CloneNode(false);
      request.SetAttribute("rootsubdomain", session.RootSubdomain());
      request.SetAttribute("rootuserid", session.RootUserId());
      break;
    case nkSubdomainClass:
      request = element.CloneNode(true);
      // The deep copy also takes along what earlier loads and child nodes have put below the
      // class, so events, nested categories and classes are removed from it. The element in the
      // tree is not changed.
      for (const char* path : {"qn:subdomaineventcategory/qn:subdomaineventcategory",
                               "qn:subdomaineventcategory/qn:subdomaineventclass",
                               "qn:subdomaineventcategory/qn:events", "qn:events"})
        RemoveNodes(request, path);
      break;
    case nkSubdomainCategory: {
      request = element.CloneNode(false);
      const TXMLNode classes = element.SelectSingleNode("qn:subdomainclasses");
      if (classes) request.AppendChild(classes.CloneNode(true));
      break;
    }
    case nkLiveEvent2Reports:
      request = element.CloneNode(true);
      break;
    case nkAttendees: {
      // The attendee list is asked for by its project; the list inside the project's data does not
      // carry the project's id.
      request = element.CloneNode(false);
      const TNavigationNode* project = OwnerProjectNode(node);
      if (project && !request.HasAttribute("internaleventid"))
        request.SetAttribute("internaleventid", project->Element().GetAttribute("internaleventid"));
      break;
    }
    default:
      request = element.CloneNode(false);
      break;
  }
  // Removed from the copy only; the element in the tree keeps them for the client's own use.
  if (IsConnectionKind(node->FKind))
    for (const char* name : ProxyCredentialAttributes) request.RemoveAttribute(name);
  try {
    std::string reply;
    session.SendRequest(request.Xml(), false, reply, false);
    return session.ParseReply(reply);
  } catch (const EAbort&) {
    throw;
  } catch (const EHTTPTransportCancelled&) {
    // The user stopped the wait: the connection is not at fault, so it is not offered for
    // editing; the message says what was not done.
    throw;
  } catch (const std::exception& error) {
    if (!IsConnectionKind(node->FKind)) throw;
    // The main window has shown the error (and perhaps edited the connection): raising it again
    // would show the same message a second time.
    bool kept = false;
    HandleConnectionError(error, node, connectionNode, kept);
    handled = true;
    return {};
  }
}

// The host answers through handled. If it took care of the problem the connection keeps its kind;
// otherwise it is marked as failed, and its caption refresh tells the listeners.
void TQuarnelNavigationTree::HandleConnectionError(const std::exception& error, TNavigationNode* node,
                                                   TNavigationNode* connectionNode, bool& handled) {
  handled = false;
  FHost.ConnectionError(*node, error, handled);
  if (!handled) {
    connectionNode->FKind = nkConnectionFailed;
    RefreshNodeCaption(connectionNode);
  }
}

// Makes sure the session has a password before a request goes out. A password already there is
// accepted at once; an entered one is first tried with a test request and stored in the connection
// element only after the service has accepted it. False means that the prompt was cancelled. When
// the test fails the session's password is emptied again, so the next load prompts anew.
bool TQuarnelNavigationTree::EnsurePassword(const TXMLNode& connectionElement) {
  TQuarnelServer& session = *GQuarnelServer;
  if (!session.Password().empty()) return true;
  const bool canSave = connectionElement.GetAttribute("cansavepasswords") == "1";
  const bool wasChecked = connectionElement.GetAttribute("savepassword") == "1";
  // Tells the prompt about the save box: 0 is unchecked, 1 checked, and 2 means that this
  // connection does not allow saving. The prompt changes the value through the reference.
  int saveState = canSave ? (wasChecked ? 1 : 0) : 2;
  std::string entry;
  const std::string prompt = Format(NavigationText(SPromptEnterPassword), {connectionElement.GetAttribute("name")});
  if (!FHost.PromptPassword(prompt, entry, saveState)) return false;
  const std::string enciphered = EncryptString(entry);
  session.SetPassword(enciphered);
  try {
    std::string reply;
    session.SendRequest(QuarnelTestRequest, false, reply, false);
    session.ParseReply(reply);
  } catch (...) {
    session.SetPassword({});
    throw;
  }
  connectionElement.SetAttribute("password", enciphered);
  if (canSave) {
    // The attribute is written only when the user changed the choice; in the other cases the
    // element keeps what it had.
    if (saveState == 1 && !wasChecked) connectionElement.SetAttribute("savepassword", "1");
    if (saveState == 0 && wasChecked) connectionElement.SetAttribute("savepassword", "0");
  }
  return true;
}

// Only warns and stops nothing: the load goes on when the program is newer than the newest version
// the service names. If either version is missing there is nothing to compare and no warning.
void TQuarnelNavigationTree::CheckClientVersion(const TXMLNode& reply) {
  if (!reply) return;
  const std::string version = FHost.ProgramVersion();
  const std::string supported = reply.GetAttribute("maxbrowserversion");
  if (version.empty() || supported.empty()) return;
  if (IsVersionNewer(version, supported))
    FHost.ShowWarning(Format(NavigationText(SWarningMaxBrowserVersion), {version, supported}));
}

// ---- Report lists ------------------------------------------------------------------------------

TXMLNode TQuarnelNavigationTree::TransformReports(TNavigationNode* node, const std::string& inputXml,
                                                  const std::string& sheet) {
  // The result depends on the session's user and roles, so the session is switched to the node's
  // connection while the sheet runs. The guard below switches it back, also after an error in the
  // sheet.
  const bool other = node != FSelected;
  if (other) ApplyNodeConnection(node);
  struct TRestore {
    TQuarnelNavigationTree& Tree;
    bool Other;
    ~TRestore() {
      if (!Other || !Tree.FSelected) return;
      try {
        Tree.ApplyNodeConnection(Tree.FSelected);
      } catch (...) {
      }
    }
  } restore{*this, other};

  TXMLDocument input = TXMLDocument::Create();
  input.LoadXML(inputXml);
  const TXMLNode root = input.DocumentElement();
  root.SetAttribute("userid", GQuarnelServer ? GQuarnelServer->UserId() : std::string());
  SetAttribute(root, "issuperuser", IsInChildSubdomain(node) ? "true" : "");
  TXSLProcessor processor = GetStylesheet(GXslRootFolder + sheet).CreateProcessor();
  TNavigationNode* project = OwnerProjectNode(node);
  // The sheet gets this parameter in both cases; an empty string stands for a node without a
  // project.
  processor.AddParameter("event", project && project->Element() ? TXSLValue(project->Element())
                                                                 : TXSLValue(std::string()));
  const TXMLNode roles = GQuarnelPermissions ? GQuarnelPermissions->GetRoles() : TXMLNode();
  processor.AddParameter("GPermissionsXML", roles ? TXSLValue(roles) : TXSLValue(std::string()));
  const TXMLNode out = LoadXML(processor.Transform(input));
  EnsureQnSelection(out);
  return out;
}

void TQuarnelNavigationTree::LoadReportsNode(TNavigationNode* node) {
  TUpdate update(*this);
  const TXMLNode element = node->Element();
  // A list made before is rebuilt from the reports it holds, without transforming again.
  const TXMLNodeList children = element.SelectNodes("*");
  if (!children.Empty()) {
    // A deleted node leaves its mark on the element. With the mark gone the report is selected
    // again and gets a new node; nodes that still exist get their mark back in RebindChildren,
    // before new ones are added.
    for (const TXMLNode& child : children) child.RemoveAttribute("treenode");
    return;
  }
  const TXMLNode out = TransformReports(node, "<root><qn:reports xmlns:qn=\"quarnel-node-2.2\" /></root>",
                                        "default/reports.xsl");
  // Written into the node's own element, so that the list counts as loaded from now on and the
  // next refresh takes the short way above.
  SetAttribute(element, "href", out.GetAttribute("href"));
  for (const TXMLNode& report : out.SelectNodes("//qn:report")) element.AppendChild(report.CloneNode(true));
  element.SetAttribute("received", "true");
}

// Writes the default entries into the element and then loads the node. SendNodeRequest copies this
// kind with its children, so the service receives the entries, and its answer replaces the
// element. False means that no answer came.
bool TQuarnelNavigationTree::AddDefaultLiveEventReports(TNavigationNode* node) {
  const TXMLNode element = node->Element();
  for (const auto& report : DefaultLiveEventReports) {
    const TXMLNode added = LoadXML(Format(
        "<qn:liveevent2report xmlns:qn=\"quarnel-node-2.2\" reportid=\"%d\"> <qn:url xmlns:qn=\"quarnel-node-2.2\" "
        "externallocationtype=\"%d\" type=\"%d\" /> </qn:liveevent2report> ",
        {report[0], report[1], report[2]}));
    element.AppendChild(added);
  }
  TXMLNode reply;
  LoadNodeData(node, true, reply, true);
  return !reply.IsEmpty();
}

void TQuarnelNavigationTree::LoadLiveEventReportsNode(TNavigationNode* node) {
  TUpdate update(*this);
  {
    const TXMLNodeList children = node->Element().SelectNodes("*");
    if (!children.Empty()) {
      for (const TXMLNode& child : children) child.RemoveAttribute("treenode");
      return;
    }
  }
  // The service completes the default reports; without its answer there is nothing to show.
  if (!AddDefaultLiveEventReports(node)) return;
  // Read again after the load, because the answer has replaced the element the node had before.
  const TXMLNode element = node->Element();
  const TXMLNode out = TransformReports(node, "<root>" + element.Xml() + "</root>", "default/liveevent2reports.xsl");
  SetAttribute(element, "href", out.GetAttribute("href"));
  // Collects the ids the sheet lists. Its attributes are copied onto the reports already in the
  // element, so their other content from the service is kept.
  std::vector<std::string> named;
  for (const TXMLNode& result : out.SelectNodes("//qn:liveevent2report")) {
    const std::string id = result.GetAttribute("reportid");
    named.push_back(id);
    const TXMLNode target =
        element.SelectSingleNode(Format("qn:liveevent2report[@reportid=%s]", {XPathStringLiteral(id)}));
    if (target)
      for (const TXMLNode& attribute : result.Attributes()) target.SetAttribute(attribute.NodeName(), attribute.NodeValue());
  }
  // A report the sheet does not list is dropped: if the service answered 1, 2 and 3 and the sheet
  // gives 1 and 3, report 2 is removed.
  for (const TXMLNode& report : element.SelectNodes("qn:liveevent2report"))
    if (std::find(named.begin(), named.end(), report.GetAttribute("reportid")) == named.end())
      element.RemoveChild(report);
  element.SetAttribute("received", "true");
}

// ---- Award ------------------------------------------------------------------------------------

TXMLNode TQuarnelNavigationTree::RequestAwardData(TNavigationNode* node) {
  // The award goes through the data-object layer instead of a plain element request: its element
  // becomes a registered object, the object is requested, and its XML is the answer. For an award
  // class the project's id is taken from the element that holds the award.
  const TXMLNode element = node->Element();
  std::unique_ptr<TQVDataObject> object = CreateRegisteredDataObject(element.Xml());
  if (IsEventAwardClass(&object->ClassType())) {
    object->GetPropertyNoDefault<TQVForeignIDProperty>("internaleventid")
        .SetAsString(GetAttribute(element.ParentNode(), "internaleventid"));
  }
  RequestDataObject(*GQuarnelServer, *object);
  const TXMLNode data = LoadXML(object->GetXML());
  EnsureQnSelection(data);
  return data;
}

// ---- Classification branch ----------------------------------------------------------------------

IClassificationTreeViewHandler* TQuarnelNavigationTree::GetClassificationHandler(TNavigationNode* node) {
  // There is one handler for each connection or subdomain, made when it is first needed and filed
  // under that node. DeleteNode drops the entry together with its owner, so the stored address
  // does not outlive the node. Null means that the node has no owner or that no handler could be
  // made.
  TNavigationNode* owner = ConnectionOrSubdomainNode(node);
  if (!owner) return nullptr;
  for (const auto& entry : FClassifications)
    if (entry.Owner == owner) return entry.Handler.get();
  auto handler = CreateClassificationTreeViewHandler(*FClassificationTree, false, nkSubdomainClasses);
  if (!handler) return nullptr;
  handler->SetOnNodeAdded(
      [this](IClassificationTreeViewHandler& sender, TClassTreeNode treeNode) { OnClassificationNodeAdded(sender, treeNode); });
  FClassifications.push_back({owner, std::move(handler)});
  return FClassifications.back().Handler.get();
}

// The test of the kind spares ordinary nodes the search; after that each handler is asked whether
// the node is one of its own. The branch root, the classes and the categories have such kinds.
IClassificationTreeViewHandler* TQuarnelNavigationTree::ClassificationHandlerOf(const TNavigationNode* node) const {
  if (!node || !IsComponentKind(node->FKind)) return nullptr;
  for (const auto& entry : FClassifications)
    if (entry.Handler->IsOwnNode(TClassificationAdapter::C(node))) return entry.Handler.get();
  return nullptr;
}

// Builds the classification branch below a node from the subdomain info of the current session.
// The received attribute of qn:subdomaineventclasses records that this was done, and only reload
// builds it a second time. The adapter makes nodes without an element, so the branch's root is
// bound afterwards.
void TQuarnelNavigationTree::RefreshSubdomainClasses(TNavigationNode* node, bool reload) {
  if (!node || !node->Element()) return;
  const TXMLNode eventClasses = node->Element().SelectSingleNode("qn:subdomaineventclasses");
  if (!eventClasses) return;
  if (!reload && eventClasses.GetAttribute("received") == "true") return;
  const TXMLNode info = GetSubdomainInfo();
  EnsureQnSelection(info);
  const TXMLNode classes = info ? info.SelectSingleNode("qn:subdomainclasses") : TXMLNode();
  eventClasses.SetAttribute("received", "true");
  IClassificationTreeViewHandler* handler = GetClassificationHandler(node);
  if (!handler) return;
  handler->Load(TClassificationAdapter::C(node), IClassificationTreeViewHandler::cmBrowse,
                IClassificationTreeViewHandler::fmEvent, classes, std::string());
  if (TNavigationNode* root = TClassificationAdapter::N(handler->RootNode())) {
    BindNode(root, eventClasses);
    Changed(root);
  }
}

// Gives a new class or category node an element below its parent's element, because a later
// request for its events is made from that element. Nodes of other kinds are skipped, and so is a
// node whose parent has no element to hold it.
void TQuarnelNavigationTree::OnClassificationNodeAdded(IClassificationTreeViewHandler& handler,
                                                       TClassTreeNode treeNode) {
  TNavigationNode* node = TClassificationAdapter::N(treeNode);
  const int kind = handler.GetNodeKind(treeNode);
  if (kind != IClassificationTreeViewHandler::nkClass && kind != IClassificationTreeViewHandler::nkCategory) return;
  const TXMLNode source = handler.GetNodeXml(treeNode);
  const TXMLNode parentElement = node->FParent ? node->FParent->Element() : TXMLNode();
  if (!parentElement) return;
  EnsureQnSelection(parentElement);
  const bool isClass = kind == IClassificationTreeViewHandler::nkClass;
  const char* idName = isClass ? "subdomainclassid" : "subdomaincategoryid";
  const std::string id = GetAttribute(source, idName);
  // An element added for this class or category before is found again, so rebuilding the
  // branch keeps what the service answered for it.
  TXMLNode target = parentElement.SelectSingleNode(
      Format(isClass ? "*[(self::qn:subdomainclass or self::qn:subdomaineventclass) and (@subdomainclassid = %s)]"
                     : "*[(self::qn:subdomainclass or self::qn:subdomaineventcategory) and (@subdomaincategoryid = %s)]",
             {XPathStringLiteral(id)}));
  if (!target) {
    target = AppendElementNS(parentElement, isClass ? "qn:subdomaineventclass" : "qn:subdomaineventcategory", "",
                             QuarnelNodeNamespaceURI);
    target.SetAttribute(idName, id);
    target.SetAttribute("name", GetAttribute(source, "name"));
    target.SetAttribute("description", GetAttribute(source, "description"));
    // Makes the first refresh of this node ask the service for its events.
    target.SetAttribute("received", "false");
    const std::string childXml =
        isClass ? handler.GetParentCategoriesXml(treeNode) : handler.GetSelectedCategoryXml(treeNode);
    // For a class this holds its parent categories, which SendNodeRequest sends along in its deep
    // copy.
    target.AppendChild(LoadXML(childXml));
  }
  BindNode(node, target);
}

// ---- Profiles and moves -----------------------------------------------------------------------

bool TQuarnelNavigationTree::SubmitProfile(TNavigationNode* node) {
  if (!node || !node->Element()) return false;
  node->Element().SetAttribute("resultdata", "profile");
  std::string xml = node->Element().Xml();
  // The wizard gets the XML by reference and changes it in place. Only when it reports that it is
  // done is the result sent; the reload then fetches the stored profile anew.
  const bool done = RunProfileWizard(xml);
  if (done) UpdateNode(node, xml, true);
  return done;
}

// Has the user update each profile whose current revision is higher than the one the user has
// filled in. A userrevision of 3 with a revision of 4 prompts, 4 with 4 does not, and a missing
// value counts as 0. True means that at least one profile was updated and none was abandoned; the
// first one given up ends the round with false.
bool TQuarnelNavigationTree::CheckProfilesUpToDate(TNavigationNode* node) {
  if (!node) return false;
  RefreshNode(node, false, false);
  bool updated = false;
  for (int i = 0; i < node->Count(); ++i) {
    TNavigationNode* child = node->Child(i);
    const TXMLNode element = child->Element();
    Extended userRevision = 0, revision = 0;
    if (!TryStrToFloatDot(GetAttribute(element, "userrevision"), userRevision)) userRevision = 0;
    if (!TryStrToFloatDot(GetAttribute(element, "revision"), revision)) revision = 0;
    if (!(userRevision < revision)) continue;
    FHost.ShowWarning(Format(NavigationText(SPromptUpdateProfile), {GetAttribute(element, "name")}));
    TXMLNode reply;
    LoadNodeData(child, true, reply, true);
    // Without the current profile (password prompt cancelled) it cannot be updated.
    if (!reply) return false;
    if (!SubmitProfile(child)) return false;
    updated = true;
  }
  return updated;
}

void TQuarnelNavigationTree::CheckCompanyProfilesSubmitted(TNavigationNode* node) {
  if (!node) return;
  RefreshNode(node, false, false);
  // The path tests that the uptodate attribute is absent, not what it says, so one profile without
  // it is enough for the warning.
  if (!node->Element() || !node->Element().SelectSingleNode("qn:companyprofile[not(@uptodate)]")) return;
  Select(node);
  FHost.ShowWarning(NavigationText(SPromptSubmitCompanyProfile));
}

// Moves a project between the current and the historical folder after its status changed. The
// target folder is reloaded and the project looked up in it, and only when it is found there is
// the old node removed, so a failed step leaves the project where it was. A status that is unknown
// or not marked closed counts as current.
void TQuarnelNavigationTree::MoveProjectByStatus(const TXMLNode& xml, TNavigationNode* node) {
  if (!node || !xml) return;
  const TXMLNode info = GetSubdomainInfo();
  EnsureQnSelection(info);
  const std::string closed =
      info ? GetNodeText(info, Format("qn:eventstatuses/qn:eventstatus[@eventstatusid = %s]/@isclosed",
                                      {XPathStringLiteral(xml.GetAttribute("eventstatusid"))}))
           : std::string();
  const int target = closed == "1" ? nkHistoricalEvents : nkCurrentEvents;
  if (node->FParent && node->FParent->FKind == target) return;
  TUpdate update(*this);
  TNavigationNode* owner = ConnectionOrSubdomainNode(node);
  if (!owner) return;
  auto firstChildOfKind = [](TNavigationNode* parent, int kind) -> TNavigationNode* {
    for (int i = 0; i < parent->Count(); ++i)
      if (parent->Child(i)->FKind == kind) return parent->Child(i);
    return nullptr;
  };
  TNavigationNode* projects = firstChildOfKind(owner, nkProjects);
  if (!projects) return;
  TNavigationNode* folder = firstChildOfKind(projects, target);
  if (!folder) return;
  RefreshNode(folder, true, true);
  TNavigationNode* moved = nullptr;
  // Compares captions, which for a project consist of the event id and the name; the two nodes
  // come from different answers and share no element.
  for (int i = 0; i < folder->Count() && !moved; ++i)
    if (folder->Child(i)->FCaption == node->FCaption) moved = folder->Child(i);
  if (!moved) return;
  // Selects the new node before the old one goes, since DeleteNodeSafely would otherwise move the
  // selection to the old folder.
  SelectNodeQuietly(moved);
  RefreshNode(moved, true, true);
  if (node->Element()) DetachNode(node->Element());
  DeleteNodeSafely(node);
}

// Sends changed XML and puts the stored object from the answer in the node's place, then refreshes
// by force, so that what is shown comes from the service and not from the text sent. An empty
// answer leaves the old element bound until that refresh.
void TQuarnelNavigationTree::UpdateNode(TNavigationNode* node, const std::string& xml, bool reload) {
  if (!node || !GQuarnelServer) return;
  const bool wasExpanded = node->FExpanded;
  {
    TBusy busy(*this);
    // The update's answer holds the stored object; only that kind may take the node's place.
    const TXMLNode answer = GQuarnelServer->SendUpdateForItem(xml);
    if (answer) {
      GQuarnelServer->CheckAnswerKind(answer, node->Element());
      answer.SetAttribute("treenode", "true");
      BindNode(node, ReplaceNode(node->Element(), answer));
    }
    RefreshNodeCaption(node);
  }
  RefreshNode(node, true, reload);
  // Comes after the block with the busy guard, because Expand loads nothing while the tree is
  // busy.
  if (reload && wasExpanded) Expand(node);
  if (FEvents.OnUpdatedTreeNode) FEvents.OnUpdatedTreeNode(node);
}

// Points the one shared session at the connection of this node. The climb remembers the nearest
// subdomain; the session is loaded from the connection, its values are copied as the root ones,
// and only then are the subdomain's values laid over them. For a node in subdomain East of a
// connection to Main the root is Main and the subdomain East. A node above the connections gives
// null and changes nothing.
TQuarnelServer* TQuarnelNavigationTree::ApplyNodeConnection(TNavigationNode* node) {
  TNavigationNode* subdomain = nullptr;
  TNavigationNode* connection = node;
  while (connection && !IsConnectionKind(connection->FKind)) {
    if (!subdomain && connection->FKind == nkSubdomain) subdomain = connection;
    connection = connection->FParent;
  }
  if (!connection || !GQuarnelServer) return nullptr;
  TQuarnelServer& session = *GQuarnelServer;
  session.LoadConnection(connection->Element());
  session.SetRootSubdomain(session.Subdomain());
  session.SetRootSubdomainId(session.SubdomainId());
  session.SetRootUserId(session.UserId());
  session.SetRootCompanyId(session.CompanyId());
  if (subdomain) {
    const TXMLNode& e = subdomain->Element();
    session.SetSubdomain(e.GetAttribute("name"));
    session.SetSubdomainId(e.GetAttribute("subdomainid"));
    session.SetSubdomainAccess(StrToInt(e.GetAttribute("subdomainaccess")));
    Extended version = 0;
    session.SetSubdomainVersion(TryStrToFloatDot(e.GetAttribute("subdomainversion"), version) ? version : 0);
    // Only a subdomain other than the root one, with a user id of its own, replaces the ids;
    // otherwise those of the connection stay.
    if (e.HasAttribute("userid") && !SameText(session.Subdomain(), session.RootSubdomain())) {
      session.SetUserId(e.GetAttribute("userid"));
      session.SetCompanyId(e.GetAttribute("companyid"));
    }
  }
  HandTransmitHandlers();
  return &session;
}

// A handler that is not set is not handed over, so the session keeps the one it had for that
// event.
void TQuarnelNavigationTree::HandTransmitHandlers() {
  if (!GQuarnelServer) return;
  // Copies of the handlers: the session may outlive the tree.
  if (FEvents.OnTransmittingData) {
    GQuarnelServer->SetOnTransmittingData(
        [handler = FEvents.OnTransmittingData](void*, const std::string& data) { handler(data); });
  }
  if (FEvents.OnTransmittedData) {
    GQuarnelServer->SetOnTransmittedData([handler = FEvents.OnTransmittedData](void*, const std::string&) { handler(); });
  }
}

// ---- Selection, expansion, deletion ----------------------------------------------------------

void TQuarnelNavigationTree::SetSelected(TNavigationNode* node) {
  if (node == FSelected) return;
  // Set before the notice goes out, so that a listener that asks the tree already sees the new
  // selection.
  FSelected = node;
  // A selected node is shown: its ancestors are open, also when a page's link picked it below a
  // folder nobody expanded, so that showing the tree again keeps them open.
  for (TNavigationNode* p = node ? node->FParent : nullptr; p; p = p->FParent)
    if (p->HasChildren()) p->FExpanded = true;
  if (FEvents.OnSelectionChanged) FEvents.OnSelectionChanged(node);
}

// The full pick of a node: ask the listeners, set the selection, switch the session, load what is
// missing above and at the node, then announce it. False means that the pick was refused. While
// the tree is busy only a quiet selection passes, and it ends after SetSelected without loading;
// outside a busy stretch a quiet selection goes through the whole sequence.
bool TQuarnelNavigationTree::Select(TNavigationNode* node) {
  if (node == FSelected) return true;
  // Changing.
  if (IsBusy() && !FQuietSelection) return false;
  bool allow = true;
  if (FEvents.OnTreeViewChanging) FEvents.OnTreeViewChanging(node, allow);
  if (!allow) return false;
  SetSelected(node);
  // Change.
  if (IsBusy()) return true;
  if (!node) {
    if (FEvents.OnTreeViewChange) FEvents.OnTreeViewChange(nullptr);
    return true;
  }
  ApplyNodeConnection(node);
  if (IClassificationTreeViewHandler* handler = ClassificationHandlerOf(node)) {
    handler->NodeExpanding(TClassificationAdapter::C(node));
  } else {
    // Loads the ancestors from the top down, because a higher answer can replace the elements
    // below it. Each round searches again and keeps the last match of the climb, which is the
    // highest one. The check after the refresh ends the loop when the service gave nothing, as the
    // same node would otherwise be asked for without end.
    for (;;) {
      TNavigationNode* highest = nullptr;
      for (TNavigationNode* p = node->FParent; p; p = p->FParent)
        if (p->Element() && p->Element().GetAttribute("received") == "false") highest = p;
      if (!highest) break;
      RefreshNode(highest, true, false);
      if (highest->Element().GetAttribute("received") == "false") break;  // nothing came back
    }
  }
  if (RefreshesOnSelect(node)) {
    RefreshNode(node, ForcesReloadOnSelect(node), false);
  } else if (!IsComponentKind(node->FKind) && node->Element() && node->Element().GetAttribute("received") == "false" &&
             (node->HasChildren() || node->FKind == nkSubdomain || node->FKind == nkEvent || node->FKind == nkRfi)) {
    // A project picked before it was expanded (as after a refresh) is fetched for its page.
    RefreshNode(node, true, false);
  }
  if (FEvents.OnTreeViewChange) FEvents.OnTreeViewChange(node);
  return true;
}

// Lets the tree move its own selection during a load, when Select would refuse. The flag is taken
// back after an exception too; left on, it would let ordinary picks through while the tree is
// busy.
void TQuarnelNavigationTree::SelectNodeQuietly(TNavigationNode* node) {
  if (node == FSelected) return;
  FQuietSelection = true;
  try {
    Select(node);
  } catch (...) {
    FQuietSelection = false;
    throw;
  }
  FQuietSelection = false;
}

// Opens a node and loads it first if it carries the expand mark but has no child nodes. A node
// with children is opened without a request. FExpanding tells the refresh inside that it may open
// the node, and it is cleared on both ways out. The result says whether the node is open.
bool TQuarnelNavigationTree::Expand(TNavigationNode* node) {
  if (!node) return false;
  FExpanding = true;
  bool allow = true;
  try {
    if (!IsBusy()) {
      if (IClassificationTreeViewHandler* handler = ClassificationHandlerOf(node)) {
        handler->NodeExpanding(TClassificationAdapter::C(node));
      } else {
        if (node->FHasChildren && !node->HasChildren()) RefreshNode(node, false, true);
        if (node->Element() && node->Element().GetAttribute("received") == "true") {
          // Once the data is there the mark follows the real children, so a folder that turned out
          // empty loses it.
          node->FHasChildren = node->HasChildren();
          Changed(node);
        }
      }
      if (FEvents.OnTreeViewExpanding) FEvents.OnTreeViewExpanding(*node, allow);
    }
  } catch (...) {
    FExpanding = false;
    throw;
  }
  FExpanding = false;
  // A listener that refuses stops only the opening; the load above has already taken place.
  if (allow && node->HasChildren()) node->FExpanded = true;
  return allow && node->FExpanded;
}

// Deletes the children first, from the last to the first, so each notice goes out while the parent
// still exists. The classification handler hears of a node before its memory is freed. The
// selection is only cleared here, not moved; callers that want it moved go through
// DeleteNodeSafely or DeleteChildNodes.
void TQuarnelNavigationTree::DeleteNode(TNavigationNode* node) {
  node->FDeleting = true;
  while (node->HasChildren()) DeleteNode(node->FChildren.back().get());
  if (FEvents.OnNodeDeleting) FEvents.OnNodeDeleting(*node);
  if (IClassificationTreeViewHandler* handler = ClassificationHandlerOf(node))
    handler->NodeDeleted(TClassificationAdapter::C(node));
  for (auto entry = FClassifications.begin(); entry != FClassifications.end(); ++entry)
    if (entry->Owner == node) {
      // An owner has at most one entry, and erasing invalidates the iterator, so the loop has to
      // end here.
      FClassifications.erase(entry);
      break;
    }
  if (FSelected == node) FSelected = nullptr;
  TNavigationNode* parent = node->FParent;
  if (!parent) {
    // The root is owned by the tree itself and not by a list of children, so it is released here.
    FRoot.reset();
    return;
  }
  auto& siblings = parent->FChildren;
  // The list owns the nodes, so erasing the entry frees this one; the pointer must not be used
  // afterwards.
  siblings.erase(std::find_if(siblings.begin(), siblings.end(), [&](const auto& p) { return p.get() == node; }));
}

// If the selection is this node or lies below it, it moves to the parent first, while the nodes
// still exist, so listeners of the change deal with living nodes. The pointer is no longer valid
// after the call.
void TQuarnelNavigationTree::DeleteNodeSafely(TNavigationNode* node) {
  if (!node) return;
  if (node == FSelected || (FSelected && FSelected->HasAncestor(node))) {
    TNavigationNode* next = node->FParent ? node->FParent : nullptr;
    if (!next) next = node->PreviousSibling();
    if (!next) next = node->NextSibling();
    SelectNodeQuietly(next);
  }
  DeleteNode(node);
}

// A selection somewhere below climbs to the node itself, which stays. The node keeps its element
// and expand mark; only its child nodes go.
void TQuarnelNavigationTree::DeleteChildNodes(TNavigationNode* node) {
  if (!node) return;
  if (FSelected && FSelected->HasAncestor(node)) SelectNodeQuietly(node);
  while (node->HasChildren()) DeleteNode(node->FChildren.back().get());
}

// Fetches the fixed texts again through NavigationText. The other nodes go through the same
// RefreshNodeCaption as after a load, so their expand marks are worked out again too.
void TQuarnelNavigationTree::RefreshAllCaptions() {
  ForEachNode([this](TNavigationNode& node) {
    if (&node == FRoot.get())
      node.FCaption = NavigationText(SCaptionConnections);
    else
      RefreshNodeCaption(&node);
  });
}

// ---- Queries ----------------------------------------------------------------------------------

TNavigationNode* TQuarnelNavigationTree::ConnectionNode(TNavigationNode* node) {
  for (; node; node = node->FParent)
    if (IsConnectionKind(node->FKind)) return node;
  return nullptr;
}

// The nearer of the two wins, so a node inside a child subdomain belongs to that subdomain and not
// to the connection above it. Classification handlers are filed under this node.
TNavigationNode* TQuarnelNavigationTree::ConnectionOrSubdomainNode(TNavigationNode* node) {
  for (; node; node = node->FParent)
    if (IsConnectionKind(node->FKind) || node->FKind == nkSubdomain) return node;
  return nullptr;
}

// A project node is its own answer. The climb gives up at the connection, since projects lie only
// below one.
TNavigationNode* TQuarnelNavigationTree::OwnerProjectNode(TNavigationNode* node) {
  for (; node; node = node->FParent) {
    if (node->FKind == nkEvent || node->FKind == nkRfi) return node;
    if (IsConnectionKind(node->FKind)) return nullptr;
  }
  return nullptr;
}

TNavigationNode* TQuarnelNavigationTree::FindAncestorOfKind(TNavigationNode* node, int kind) {
  for (; node; node = node->FParent)
    if (node->FKind == kind) return node;
  return nullptr;
}

// The node itself counts, so a subdomain node is already inside. The subdomain directly below a
// connection counts as well; SelectedIsInListedSubdomain tells that case apart.
bool TQuarnelNavigationTree::IsInChildSubdomain(const TNavigationNode* node) {
  for (; node; node = node->FParent)
    if (node->FKind == nkSubdomain) return true;
  return false;
}

// Asks for a subdomain that hangs below a subdomain list, directly or through folders.
bool TQuarnelNavigationTree::SelectedIsInListedSubdomain() const {
  TNavigationNode* subdomain = FindAncestorOfKind(FSelected, nkSubdomain);
  return subdomain && FindAncestorOfKind(subdomain, nkSubdomains);
}

bool TQuarnelNavigationTree::IsLiveEventNode(const TNavigationNode* node) {
  return node && (node->FKind == nkPraxel || node->FKind == nkLiveEvent);
}
bool TQuarnelNavigationTree::IsLiveEvent2Node(const TNavigationNode* node) { return node && node->FKind == nkLiveEvent2; }
bool TQuarnelNavigationTree::IsAwardNode(const TNavigationNode* node) { return node && node->FKind == nkEventAward; }

// These kinds are refreshed each time they are picked. Unless ForcesReloadOnSelect names the kind
// too, that refresh does not force a request for data already received.
bool TQuarnelNavigationTree::RefreshesOnSelect(const TNavigationNode* node) {
  if (!node) return false;
  switch (node->FKind) {
    case 13: case 14: case 21: case 22: case 23: case 25: case 26: case 29: case 36: case 45: case 46: case 47:
    case 51: case 52: case 54:
      return true;
    default:
      return false;
  }
}

// Select asks this only for kinds that RefreshesOnSelect accepts, so a kind added here has to be
// listed there too; the five below are.
bool TQuarnelNavigationTree::ForcesReloadOnSelect(const TNavigationNode* node) {
  if (!node) return false;
  switch (node->FKind) {
    case 23: case 36: case 47: case 51: case 54: return true;
    default: return false;
  }
}

// A connection qualifies only once it is connected, so a new or failed one shows no dashboard.
// User type and version are those of the current selection and session, so the answer fits a node
// only while the session is set to its connection.
bool TQuarnelNavigationTree::ShowsDashboard(const TNavigationNode* node) const {
  if (!node || (node->FKind != nkConnectionConnected && node->FKind != nkSubdomain)) return false;
  return FHost.CurrentPermissionUserType() == 0 && GQuarnelServer && GQuarnelServer->SubdomainVersion() >= 8.4;
}
