#pragma once
// The navigation tree without widgets: the saved connections and, under each, the subdomain's
// projects, lots, attendees, documents and so on. Every node is bound to one element of the
// answers the service gave; an element with received="false" is a placeholder that expanding or
// selecting its node sends as the request and replaces by the answer. The widget frame mirrors
// this model and hands it the tree's change, changing and expanding events.
//
// What the tree needs of the main window (the password prompt, saving the connections, the
// reaction to a connection error, the current permission user type) goes through
// INavigationTreeHost.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/shell/UnitClassificationTree.h"
#include "client/core/UnitQuarnelSessionHelpers.h"
#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

class TQuarnelServer;

inline constexpr const char* NavigationTextNamespace = "TFrameQuarnelTreeView";
inline constexpr const char* SCaptionConnections = "_KCaptionConnections|Bidvane Server Connections";
inline constexpr const char* SErrorNoServerData =
    "_CErrorNoServerData|The server \"%s\" returned no data. The information you are trying to "
    "reach may have been deleted.";
inline constexpr const char* SPromptEnterPassword =
    "_CPromptEnterPassword|Please enter your password for the connection \"%s\":";
inline constexpr const char* SWarningMaxBrowserVersion =
    "_CWarningMaxBrowserVersion|This program is version %s, which is newer than the version this "
    "subdomain supports (%s). Please install the supported version of the program.";
inline constexpr const char* QuarnelTestRequest = "<qn:test xmlns:qn=\"quarnel-node-2.2\" />";
inline constexpr const char* SPromptUpdateProfile =
    "_CPromptUpdateProfile|The %s has recently been revised. You are required to update the profile before "
    "continuing.";
inline constexpr const char* SPromptSubmitCompanyProfile =
    "_CPromptSubmitCompanyProfile|Your company has been assigned company profiles that have not been submitted. "
    "You must complete and submit all required and rejected profiles to continue working.";
// The reports a live-event report list always offers: reportid, externallocationtype, type.
inline constexpr int DefaultLiveEventReports[][3] = {{1, 0, 3}, {2, 0, 4}, {3, 0, 5}, {4, 0, 6}, {12, 0, 7}};
// The data-object class whose objects take their project's id before they are requested.
inline constexpr const char* EventAwardClassName = "TQVEventAward";

// Node kinds (kept as the node's image index).
enum TNavigationKind : int {
  nkConnections = 0,
  nkConnection = 1,
  nkConnectionConnected = 2,
  nkConnectionFailed = 3,
  nkCurrentEvents = 4,
  nkHistoricalEvents = 5,
  nkEvent = 6,
  nkLotGroups = 7,
  nkLot = 8,  // 8 to 11 by lottypeid
  nkItem = 12,
  nkAttendees = 13,
  nkAttendee = 14,
  nkPraxels = 21,
  nkPraxel = 22,
  nkLiveEvent = 23,
  nkProfiles = 24,
  nkProfile = 25,
  nkReports = 26,
  nkReport = 27,
  nkEventWorkflow = 28,
  nkEventPackage = 29,
  nkDocuments = 30,
  nkDocument = 31,
  nkAttachments = 32,
  nkAttachment = 33,
  nkRfis = 34,
  nkRfi = 35,
  nkEventForum = 36,
  nkSubdomains = 37,
  nkSubdomain = 38,
  nkSubdomainFolder = 39,
  nkQuestionnaires = 40,
  nkQuestionnaire = 41,
  nkContract = 42,
  nkContracts = 43,
  nkSubdomainClasses = 44,
  nkSubdomainClass = 45,
  nkSubdomainCategory = 46,
  nkTaskList = 47,
  nkProjects = 48,
  nkCompanyProfiles = 49,
  nkCompanyProfile = 50,
  nkLiveEvent2 = 51,
  nkLiveEvent2Reports = 52,
  nkLiveEvent2Report = 53,
  nkEventAward = 54,
};
inline constexpr int NavigationKindCount = 55;

// How a kind sets its node's children flag.
enum class TNavigationChildren { ncByData, ncYes, ncNo, ncComponent };

struct TNavigationKindInfo {
  const char* Element;          // the element name ("" when none)
  const char* Caption;          // translated literal; nullptr: the caption rule of the kind
  TNavigationChildren Children;
  std::vector<int> ChildKinds;  // in the order they are added
  const char* DataPath;         // "" when none; "%s" formats as described in DataPathOf
  int OwnerLevel;
};
const TNavigationKindInfo& NavigationKindInfo(int kind);

// The lot kind of a lot element: lottypeid 1 to 4 gives 8 to 11; missing or other values 8.
int LotKindOf(const TXMLNode& lot);

// ---- The node ---------------------------------------------------------------------------------

class TNavigationNode {
public:
  TNavigationNode(TNavigationNode* parent, int kind) : FParent(parent), FKind(kind) {}
  TNavigationNode(const TNavigationNode&) = delete;
  TNavigationNode& operator=(const TNavigationNode&) = delete;

  int Kind() const { return FKind; }
  void SetKind(int kind) { FKind = kind; }
  const std::string& Caption() const { return FCaption; }
  void SetCaption(std::string caption) { FCaption = std::move(caption); }
  bool HasChildrenFlag() const { return FHasChildren; }
  void SetHasChildrenFlag(bool on) { FHasChildren = on; }
  bool Expanded() const { return FExpanded; }
  void SetExpanded(bool on) { FExpanded = on; }
  bool Deleting() const { return FDeleting; }

  TNavigationNode* Parent() const { return FParent; }
  int Count() const { return static_cast<int>(FChildren.size()); }
  bool HasChildren() const { return !FChildren.empty(); }
  TNavigationNode* Child(int index) const { return FChildren[static_cast<size_t>(index)].get(); }
  int Index() const;
  TNavigationNode* PreviousSibling() const;
  TNavigationNode* NextSibling() const;
  bool HasAncestor(const TNavigationNode* node) const;  // node is a strict ancestor

  TQuarnelTreeNodeData& Data() { return FData; }
  const TQuarnelTreeNodeData& Data() const { return FData; }
  const TXMLNode& Element() const { return FData.XmlNode(); }

private:
  friend class TQuarnelNavigationTree;
  TNavigationNode* FParent;
  int FKind;
  std::string FCaption;
  bool FHasChildren = false;
  bool FExpanded = false;
  bool FDeleting = false;
  TQuarnelTreeNodeData FData;
  std::vector<std::unique_ptr<TNavigationNode>> FChildren;
};

// ---- The main window's part -------------------------------------------------------------------

class INavigationTreeHost {
public:
  virtual ~INavigationTreeHost() = default;
  // Refills the settings document from the connections file; its qn:connections element.
  virtual TXMLNode ReloadConnections() = 0;
  virtual void SaveConnections() = 0;
  // The password dialog. saveState: 0 unchecked, 1 checked, 2 disabled; on OK the entry and
  // the box's state come back.
  virtual bool PromptPassword(const std::string& prompt, std::string& password, int& saveState) = 0;
  virtual void ShowWarning(const std::string& text) = 0;
  // A connection attempt failed; the window shows the error, which the tree does not raise
  // again. Handled true keeps the node's kind (the window dealt with it, e.g. by editing the
  // connection); false marks the connection failed.
  virtual void ConnectionError(TNavigationNode& node, const std::exception& error, bool& handled) = 0;
  // The main window's current permission user type (0 sponsor, 1 bidder).
  virtual int CurrentPermissionUserType() = 0;
  // The program's file version for the client-version check.
  virtual std::string ProgramVersion() = 0;
};

// What a widget view of the tree follows.
struct TNavigationTreeEvents {
  std::function<void(TNavigationNode&)> OnNodeAdded;
  std::function<void(TNavigationNode&)> OnNodeDeleting;  // OnTreeViewDeletion
  std::function<void(TNavigationNode&)> OnNodeChanged;   // caption, kind or children flag
  std::function<void(TNavigationNode*)> OnTreeViewChange;
  std::function<void(TNavigationNode*, bool& allow)> OnTreeViewChanging;
  // The selected node is another one now, whoever asked (the user, a page's link, a command).
  std::function<void(TNavigationNode*)> OnSelectionChanged;
  std::function<void(TNavigationNode&, bool& allow)> OnTreeViewExpanding;
  std::function<void(TNavigationNode*)> OnUpdatingTreeNode;
  std::function<void(TNavigationNode*)> OnUpdatedTreeNode;
  std::function<void()> OnBeginUpdate;
  std::function<void()> OnEndUpdate;
  // The session's transmit handlers, handed to it whenever the tree switches it to a node.
  std::function<void(const std::string& data)> OnTransmittingData;
  std::function<void()> OnTransmittedData;
  // A sentence that tells the user what a command did ("Project ... created."), for the status line.
  std::function<void(const std::string& text)> OnNotice;
};

// ---- The tree ---------------------------------------------------------------------------------

class TQuarnelNavigationTree {
public:
  explicit TQuarnelNavigationTree(INavigationTreeHost& host);
  ~TQuarnelNavigationTree();
  TQuarnelNavigationTree(const TQuarnelNavigationTree&) = delete;
  TQuarnelNavigationTree& operator=(const TQuarnelNavigationTree&) = delete;

  TNavigationTreeEvents& Events() { return FEvents; }
  TNavigationNode* Root() const { return FRoot.get(); }
  TNavigationNode* Selected() const { return FSelected; }
  bool IsBusy() const { return FBusy > 0; }

  void InitializeTree();
  void RefreshNode(TNavigationNode* node, bool force, bool reload);
  // Reply is the node's data element; nothing when the password prompt was cancelled or a
  // connection error was handled by the main window.
  void LoadNodeData(TNavigationNode* node, bool force, TXMLNode& reply, bool replaceInTree);
  void UpdateNode(TNavigationNode* node, const std::string& xml, bool reload);
  TQuarnelServer* ApplyNodeConnection(TNavigationNode* node);
  void RefreshNodeCaption(TNavigationNode* node);
  // Tells the user in words what a command did; nothing happens without a listener.
  void Notify(const std::string& text);
  void SetNodeDataPath(TNavigationNode* node);
  void SelectNodeQuietly(TNavigationNode* node);
  void DeleteNodeSafely(TNavigationNode* node);
  void DeleteChildNodes(TNavigationNode* node);
  // A connection the user added: its node goes after the others, which keep their state.
  TNavigationNode* AddConnectionNode(const TXMLNode& element);

  // The tree's events: a selection the user asks for (false when refused), an expansion
  // (false when refused), a collapse.
  bool Select(TNavigationNode* node);
  bool Expand(TNavigationNode* node);
  void Collapse(TNavigationNode* node) { if (node) node->FExpanded = false; }
  // Language change: every caption again, in tree order.
  void RefreshAllCaptions();

  // Queries.
  static TNavigationNode* ConnectionNode(TNavigationNode* node);
  static TNavigationNode* ConnectionOrSubdomainNode(TNavigationNode* node);
  static TNavigationNode* OwnerProjectNode(TNavigationNode* node);
  static TNavigationNode* FindAncestorOfKind(TNavigationNode* node, int kind);
  static bool IsInChildSubdomain(const TNavigationNode* node);
  bool SelectedIsInChildSubdomain() const { return IsInChildSubdomain(FSelected); }
  bool SelectedIsInListedSubdomain() const;
  static bool IsLiveEventNode(const TNavigationNode* node);
  static bool IsLiveEvent2Node(const TNavigationNode* node);
  static bool IsAwardNode(const TNavigationNode* node);
  static bool RefreshesOnSelect(const TNavigationNode* node);
  static bool ForcesReloadOnSelect(const TNavigationNode* node);
  bool ShowsDashboard(const TNavigationNode* node) const;
  // Every node in tree order.
  void ForEachNode(const std::function<void(TNavigationNode&)>& visit) const;

  // The classification branch. Each connection or subdomain node owns at most one handler,
  // made on first need; the handler's nodes are kinds 44 to 46.
  IClassificationTreeViewHandler* GetClassificationHandler(TNavigationNode* node);
  // The handler whose subtree holds the node; nil for other nodes.
  IClassificationTreeViewHandler* ClassificationHandlerOf(const TNavigationNode* node) const;
  int ClassificationHandlerCount() const { return static_cast<int>(FClassifications.size()); }
  // node: the Projects node above the branch.
  void RefreshSubdomainClasses(TNavigationNode* node, bool reload);

  // Checks the main window runs after a connection; the project move after a project was edited.
  bool CheckProfilesUpToDate(TNavigationNode* node);
  bool SubmitProfile(TNavigationNode* node);
  void CheckCompanyProfilesSubmitted(TNavigationNode* node);
  void MoveProjectByStatus(const TXMLNode& xml, TNavigationNode* node);

private:
  class TBusy;
  class TUpdate;

  TNavigationNode* AddChildNode(TNavigationNode* parent, const TXMLNode& element, int kind);
  void BindNode(TNavigationNode* node, const TXMLNode& element);
  void BuildChildNodes(TNavigationNode* node);
  void BuildChildrenForNode(TNavigationNode* node);
  void AddChildrenOfKind(TNavigationNode* node, int kind);
  std::vector<TXMLNode> ChildElementsOfKind(TNavigationNode* node, int kind);
  void RebindChildren(TNavigationNode* node, const TXMLNode& element);
  void DeleteNode(TNavigationNode* node);
  // Handled comes back true when an error went to the main window (HandleConnectionError)
  // instead of being raised; the answer is then empty.
  TXMLNode SendNodeRequest(TNavigationNode* node, TNavigationNode* connectionNode, bool& handled);
  void HandleConnectionError(const std::exception& error, TNavigationNode* node, TNavigationNode* connectionNode,
                             bool& handled);
  bool EnsurePassword(const TXMLNode& connectionElement);
  void CheckClientVersion(const TXMLNode& reply);
  void LoadReportsNode(TNavigationNode* node);
  void LoadLiveEventReportsNode(TNavigationNode* node);
  bool AddDefaultLiveEventReports(TNavigationNode* node);
  // The report list's transform: the input's root element, the style sheet below GXslRootFolder.
  TXMLNode TransformReports(TNavigationNode* node, const std::string& inputXml, const std::string& sheet);
  TXMLNode RequestAwardData(TNavigationNode* node);
  void OnClassificationNodeAdded(IClassificationTreeViewHandler& handler, TClassTreeNode treeNode);
  void HandTransmitHandlers();
  void Changed(TNavigationNode* node);
  void SetSelected(TNavigationNode* node);

  class TClassificationAdapter;
  friend class TClassificationAdapter;
  struct TClassificationOwner {
    TNavigationNode* Owner;
    std::unique_ptr<IClassificationTreeViewHandler> Handler;
  };

  INavigationTreeHost& FHost;
  TNavigationTreeEvents FEvents;
  std::unique_ptr<TClassificationAdapter> FClassificationTree;
  std::vector<TClassificationOwner> FClassifications;
  std::unique_ptr<TNavigationNode> FRoot;
  TNavigationNode* FSelected = nullptr;
  int FBusy = 0;
  bool FQuietSelection = false;
  bool FExpanding = false;
};
