#pragma once
// What the main window's commands and its display share, over the navigation model and without
// widgets: finding and refreshing the sub-nodes of a project, selecting a project by its id, the
// caches of the project-field schema and of the chart settings, the project search panel's
// binding, and the commands on the tree, the panels and the page. Whatever only the window can
// do (show the selected node again, stop the live event, edit a connection...) it supplies
// through IWindowRoutinesHost.

#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

class IWebBrowser;
class TNavigationNode;
class TQVDataObject;
class TQuarnelNavigationTree;
class TQuarnelServer;

// ---- Project sub-nodes --------------------------------------------------------------------------

// The first node of the kind inside the subtree of the node's project node, in tree order;
// nullptr without a project node or such a node.
TNavigationNode* FindProjectSubNode(TNavigationNode* node, int kind);
// The Project Package node refreshed without force or reload: requested only when not received
// yet, nodes added for new elements.
void RefreshProjectPackageNode(TQuarnelNavigationTree& tree, TNavigationNode* node);
// The Documents node reloaded (force, no reload), then showSelectedNode.
void RefreshDocumentsNode(TQuarnelNavigationTree& tree, TNavigationNode* node,
                          const std::function<void()>& showSelectedNode);
// The Forum node refreshed with force as given and reload.
void RefreshForumNode(TQuarnelNavigationTree& tree, TNavigationNode* node, bool force);
// True when the project XML of the node holds qn:attendees[@received = "true"].
bool ProjectAttendeesReceived(TNavigationNode* node);

// ---- Projects by id -------------------------------------------------------------------------------

// The next node in tree order (children first), or nullptr after the last.
TNavigationNode* NextNodeInTree(TNavigationNode* node);
// The next node in tree order that is not inside the node.
TNavigationNode* NextNodeAfterSubtree(TNavigationNode* node);
// Walks the nodes inside the selection's connection or Subdomain node: the project or RFI of
// that internaleventid is selected (and expanded when asked and not yet expanded); Subdomain
// nodes on the way are expanded, the inside of a Subdomains folder is passed over. True when
// found.
bool SelectProjectById(TQuarnelNavigationTree& tree, const std::string& internalEventId, bool expand);
// The project or RFI node of the id among the projects of the selection's connection or
// Subdomain node, falling back to its first child Subdomain when the user may see subdomains
// (hasSubdomainPermission; the permission model's 102 when empty). nullptr when none.
TNavigationNode* FindProjectNodeById(TQuarnelNavigationTree& tree, const std::string& internalEventId,
                                     const std::function<bool()>& hasSubdomainPermission = {});
// The link command: the project node of the id expanded and selected. True when found.
bool ActionLoadEventExecute(TQuarnelNavigationTree& tree, const std::string& internalEventId);

// ---- Caches ---------------------------------------------------------------------------------------

// The clock of the caches: local time as a date-time (days).
using TWindowClock = std::function<TDateTime()>;
// Asks the service for an object's current state (RequestDataObject on the global session by
// default).
using TDataObjectRequester = std::function<void(TQVDataObject& object)>;

// The subdomain's project-field schema, fetched at most once a minute.
class TProjectSchemaCache {
public:
  // Empty functions: the local clock, GetSubdomainInfo and RequestDataObject.
  explicit TProjectSchemaCache(TWindowClock clock = {}, std::function<TXMLNode()> subdomainInfo = {},
                               TDataObjectRequester requester = {});
  ~TProjectSchemaCache();
  TProjectSchemaCache(const TProjectSchemaCache&) = delete;
  TProjectSchemaCache& operator=(const TProjectSchemaCache&) = delete;

  // The cached schema; fetched again when none was fetched yet or 60 seconds have passed.
  // nullptr when the subdomain has no project schema (or the custom-fields module is missing). A failed request raises and leaves
  // nothing cached, so that the next call tries again.
  TQVDataObject* GetProjectSchema();
  // Forgets the schema and when it was fetched.
  void Clear();

private:
  TWindowClock FClock;
  std::function<TXMLNode()> FSubdomainInfo;
  TDataObjectRequester FRequester;
  std::unique_ptr<TQVDataObject> FSchema;
  bool FFetched = false;
  TDateTime FFetchTime = 0;
};

// A data object requested once per window life: on first use made and requested; a failed
// request frees it and passes the failure on, so the next call tries again.
class TRequestedOnceCache {
public:
  using TFactory = std::function<std::unique_ptr<TQVDataObject>()>;
  explicit TRequestedOnceCache(TFactory factory, TDataObjectRequester requester = {});
  ~TRequestedOnceCache();
  TRequestedOnceCache(const TRequestedOnceCache&) = delete;
  TRequestedOnceCache& operator=(const TRequestedOnceCache&) = delete;

  TQVDataObject& Get();
  template <class T>
  T& GetAs() {
    return dynamic_cast<T&>(Get());
  }
  bool Loaded() const { return FObject != nullptr; }

private:
  TFactory FFactory;
  TDataObjectRequester FRequester;
  std::unique_ptr<TQVDataObject> FObject;
};

// ---- The project search panel ---------------------------------------------------------------------

// What the main window keeps pointed at the selection.
class IEventSearchPanel {
public:
  virtual ~IEventSearchPanel() = default;
  virtual void SetConnection(const std::string& caption) = 0;
  virtual void SetSubdomain(const std::string& name) = 0;
  virtual void SetSearchEnabled(bool allowed) = 0;
};

struct TEventSearchPanelSetup {
  std::string Connection;
  std::string Subdomain;
  bool Enabled = false;
};
// With a connection node above the selection: its caption, the session's subdomain, and
// searching allowed while the connection is connected; otherwise empty texts and false.
TEventSearchPanelSetup EventSearchPanelSetupFor(TNavigationNode* selected, const TQuarnelServer* session);
void SetupEventSearchPanel(IEventSearchPanel& panel, TNavigationNode* selected, const TQuarnelServer* session);

// ---- Commands -------------------------------------------------------------------------------------

// The window's side of the commands.
class IWindowRoutinesHost {
public:
  virtual ~IWindowRoutinesHost() = default;
  virtual void StopLiveEvent() = 0;
  // nullptr: a new connection.
  virtual void EditConnection(TNavigationNode* node) = 0;
  virtual void DeleteConnection(TNavigationNode* node) = 0;
  virtual void SubmitProfile(TNavigationNode* node) = 0;
  // Runs the main window's action of that name.
  virtual void ExecuteAction(const std::string& name) = 0;
};

// Reloads the selected node (force and reload), stopping the live event first on a live-event
// node and expanding the node again when it was expanded. setEnabled(false) at the start and
// setEnabled(true) on every way out.
void ActionRefreshExecute(TQuarnelNavigationTree& tree, IWindowRoutinesHost& host,
                          const std::function<void(bool)>& setEnabled);
void ActionExpandTreeNodeExecute(TQuarnelNavigationTree& tree);
// Selects the node levels steps above the selection; nothing when the walk passes the root.
// True when the selection moved.
bool ActionNavigateTreeNodeParentExecute(TQuarnelNavigationTree& tree, int levels);
// By the selected node's kind: connections are edited, a profile submitted, a questionnaire
// and a company profile get their own commands; other kinds nothing.
void ActionPropertiesExecute(TQuarnelNavigationTree& tree, IWindowRoutinesHost& host);
void ActionCreateConnectionExecute(IWindowRoutinesHost& host);
void ActionDeleteConnectionExecute(TQuarnelNavigationTree& tree, IWindowRoutinesHost& host);
// A panel command: visible when the action was unchecked, hidden when it was checked.
inline bool PanelVisibleAfterToggle(bool actionWasChecked) { return !actionWasChecked; }

// The page commands on the main browser.
void ActionCopyExecute(IWebBrowser& browser);
void ActionPrintPreviewExecute(IWebBrowser& browser);
void ActionPrintExecute(IWebBrowser& browser);
// The page's HTML written to the file the user chooses (chooseFile returns "" on cancel). True
// when saved.
bool ActionSaveExecute(IWebBrowser& browser, const std::function<std::string()>& chooseFile);

// The left positions of the "Project" and "Live Event" tool bars.
inline constexpr int ProjectToolbarLeft = 1;
inline constexpr int LiveEventToolbarLeft = 2;
