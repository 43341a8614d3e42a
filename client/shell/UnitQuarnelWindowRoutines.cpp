// The main window's shared routines over the navigation model.

#include "client/shell/UnitQuarnelWindowRoutines.h"

#include <cmath>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "GLOBAL/Streams.h"
#include "client/core/UnitModuleEntryPoints.h"
#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "platform/browser/IWebBrowser.h"

namespace {

// A range test, so it depends on the order of the kinds: every connection state must lie between
// nkConnection and nkConnectionFailed, and no other kind may.
bool IsConnectionKind(int kind) { return kind >= nkConnection && kind <= nkConnectionFailed; }

TDataObjectRequester DefaultRequester(TDataObjectRequester requester) {
  if (requester) return requester;
  // The global session is looked up at each request, not when the cache is built.
  return [](TQVDataObject& object) {
    RequestDataObject(GlobalSession(), object);
  };
}

// The project element of every kind the tree shows, by the base's XML.
std::string ProjectXPath(const std::string& id) {
  // The id comes from a page link: it goes in as a literal, never as XPath text.
  const std::string literal = XPathStringLiteral(id);
  // A project is listed under one of three parents, so the union finds it without the caller
  // knowing whether it is current, historical or an RFI. The paths are relative to the
  // connection's or subdomain's element.
  return "qn:projects/qn:currentevents/qn:event[@internaleventid=" + literal +
         "] | qn:projects/qn:historicalevents/qn:event[@internaleventid=" + literal +
         "] | qn:projects/qn:rfis/qn:rfi[@internaleventid=" + literal + "]";
}

// Lets callers query a node whose element is empty: the result is an empty node, which tests
// false.
TXMLNode SelectIn(const TXMLNode& element, const std::string& xpath) {
  return element ? element.SelectSingleNode(xpath) : TXMLNode();
}

}  // namespace

// ---- Project sub-nodes --------------------------------------------------------------------------

TNavigationNode* NextNodeAfterSubtree(TNavigationNode* node) {
  // Climbs until a node on the way up has a next sibling. If A has the children B and D, and B has
  // the child C, then C has no sibling, B has D, and D is the result.
  for (; node; node = node->Parent())
    if (TNavigationNode* next = node->NextSibling()) return next;
  return nullptr;
}

// A step in pre-order that knows no subtree limit: after the last node of a subtree it goes on
// outside it. Loops over one subtree must therefore test HasAncestor at each step, as the searches
// below do.
TNavigationNode* NextNodeInTree(TNavigationNode* node) {
  if (!node) return nullptr;
  if (node->HasChildren()) return node->Child(0);
  return NextNodeAfterSubtree(node);
}

TNavigationNode* FindProjectSubNode(TNavigationNode* node, int kind) {
  TNavigationNode* project = TQuarnelNavigationTree::OwnerProjectNode(node);
  if (!project) return nullptr;
  // The walk starts after the project node, so the project itself is never a match. It expands
  // nothing: only nodes already in the tree are found.
  for (TNavigationNode* n = NextNodeInTree(project); n && n->HasAncestor(project); n = NextNodeInTree(n))
    if (n->Kind() == kind) return n;
  return nullptr;
}

void RefreshProjectPackageNode(TQuarnelNavigationTree& tree, TNavigationNode* node) {
  if (TNavigationNode* package = FindProjectSubNode(node, nkEventPackage)) tree.RefreshNode(package, false, false);
}

void RefreshDocumentsNode(TQuarnelNavigationTree& tree, TNavigationNode* node,
                          const std::function<void()>& showSelectedNode) {
  TNavigationNode* documents = FindProjectSubNode(node, nkDocuments);
  // Without a Documents node the callback is not run either.
  if (!documents) return;
  tree.RefreshNode(documents, true, false);
  if (showSelectedNode) showSelectedNode();
}

void RefreshForumNode(TQuarnelNavigationTree& tree, TNavigationNode* node, bool force) {
  if (TNavigationNode* forum = FindProjectSubNode(node, nkEventForum)) tree.RefreshNode(forum, force, true);
}

bool ProjectAttendeesReceived(TNavigationNode* node) {
  TNavigationNode* project = TQuarnelNavigationTree::OwnerProjectNode(node);
  if (!project) return false;
  // Looks at the XML already held by the project node and requests nothing; without an attendees
  // element the answer is false.
  return static_cast<bool>(SelectIn(project->Element(), "qn:attendees[@received = \"true\"]"));
}

// ---- Projects by id -------------------------------------------------------------------------------

bool SelectProjectById(TQuarnelNavigationTree& tree, const std::string& internalEventId, bool expand) {
  // The search covers only the connection or subdomain that holds the current selection; without
  // one there is nothing to search.
  TNavigationNode* base = TQuarnelNavigationTree::ConnectionOrSubdomainNode(tree.Selected());
  if (!base) return false;
  // Expanded before the first step, so that child nodes made by the expansion are part of the
  // walk.
  tree.Expand(base);
  TNavigationNode* node = NextNodeInTree(base);
  while (node && node->HasAncestor(base)) {
    const int kind = node->Kind();
    // The ids are compared as text, so "07" does not match "7". Nodes without an element are
    // passed over before the attribute is read.
    if ((kind == nkEvent || kind == nkRfi) && node->Element() &&
        node->Element().GetAttribute("internaleventid") == internalEventId) {
      tree.Select(node);
      if (expand && !node->Expanded()) tree.Expand(node);
      return true;
    }
    // The listed subdomains are not searched; the tree goes on after them (the Projects node
    // follows the folder among a connection's children).
    if (kind == nkSubdomains) {
      // If the folder is the last child, this step leaves the base and the HasAncestor test ends
      // the loop.
      node = NextNodeAfterSubtree(node);
      continue;
    }
    // The expansion has to come before the next step, which goes to the first child if there is
    // one by then.
    if (kind == nkSubdomain) tree.Expand(node);
    node = NextNodeInTree(node);
  }
  return false;
}

// Works in two stages: the XML tells whether the project exists and which treenodeid it carries,
// then the walk looks for the node with that id. Unlike SelectProjectById, it changes no selection
// and expands at most one Subdomain node.
TNavigationNode* FindProjectNodeById(TQuarnelNavigationTree& tree, const std::string& internalEventId,
                                     const std::function<bool()>& hasSubdomainPermission) {
  TNavigationNode* base = TQuarnelNavigationTree::ConnectionOrSubdomainNode(tree.Selected());
  if (!base) return nullptr;
  const std::string xpath = ProjectXPath(internalEventId);
  TXMLNode project = SelectIn(base->Element(), xpath);
  // The permission is asked only when the base's own XML lacks the project, so a direct hit needs
  // no subdomain right.
  if (!project && (hasSubdomainPermission ? hasSubdomainPermission() : HasSubdomainPermission(102))) {
    TNavigationNode* subdomain = nullptr;
    // Only direct children count, and the loop stops at the first Subdomain; later ones are not
    // tried.
    for (int i = 0; i < base->Count() && !subdomain; ++i)
      if (base->Child(i)->Kind() == nkSubdomain) subdomain = base->Child(i);
    if (subdomain) {
      // Expanded before its element is queried, so that content arriving with the expansion is
      // searched.
      tree.Expand(subdomain);
      project = SelectIn(subdomain->Element(), xpath);
    }
  }
  if (!project) return nullptr;
  const std::string treeNodeId = project.GetAttribute("treenodeid");
  // A project element without a treenodeid has no node to return.
  if (treeNodeId.empty()) return nullptr;
  // The walk starts from the base even for a hit in the subdomain, whose nodes lie below the base
  // as well.
  for (TNavigationNode* node = NextNodeInTree(base); node && node->HasAncestor(base); node = NextNodeInTree(node))
    if (node->Data().TreeNodeId() == treeNodeId) return node;
  return nullptr;
}

// Passes no permission function, so the subdomain fallback is decided by permission 102.
bool ActionLoadEventExecute(TQuarnelNavigationTree& tree, const std::string& internalEventId) {
  TNavigationNode* node = FindProjectNodeById(tree, internalEventId);
  if (!node) return false;
  tree.Expand(node);
  tree.Select(node);
  return true;
}

// ---- Caches ---------------------------------------------------------------------------------------

TProjectSchemaCache::TProjectSchemaCache(TWindowClock clock, std::function<TXMLNode()> subdomainInfo,
                                         TDataObjectRequester requester)
    : FClock(clock ? std::move(clock) : TWindowClock([] { return Now(); })),
      FSubdomainInfo(subdomainInfo ? std::move(subdomainInfo) : std::function<TXMLNode()>([] { return GetSubdomainInfo(); })),
      FRequester(DefaultRequester(std::move(requester))) {}

// Defined here because the header only declares TQVDataObject, and unique_ptr needs the complete
// type to delete it.
TProjectSchemaCache::~TProjectSchemaCache() = default;

// The cache keeps ownership: the returned pointer ends with Clear or with the next call that
// fetches again, so callers should not store it.
TQVDataObject* TProjectSchemaCache::GetProjectSchema() {
  const TDateTime now = FClock();
  // A minute, in days; a millisecond of slack keeps rounding from delaying a due fetch.
  constexpr double MinuteInDays = 1.0 / 1440.0;
  constexpr double SlackInDays = 0.001 / 86400.0;
  // With the slack, a call 59.9995 seconds after the last fetch already fetches again, while one
  // after 59.9 seconds gets the cached result. That result may be nullptr: a missing schema is
  // remembered for the minute too, which is why FFetched is tested and not FSchema.
  if (FFetched && now - FFetchTime < MinuteInDays - SlackInDays) return FSchema.get();
  // The old state is dropped before anything that can raise, so a failure below leaves the cache
  // empty and FFetched false.
  FSchema.reset();
  FFetched = false;
  const std::string schemaId = GetAttribute(FSubdomainInfo(), "projectschemaid");
  std::unique_ptr<TQVDataObject> schema = schemaId.empty() ? nullptr : CreateSchemaObject();
  if (schema) {
    schema->GetIDProperty()->SetAsString(schemaId);
    FRequester(*schema);
    // Stored only after the request has succeeded; until then the local pointer owns the object
    // and frees it if the request raises.
    FSchema = std::move(schema);
  }
  FFetched = true;
  // The time taken on entry is stored, so the minute includes the duration of the request.
  FFetchTime = now;
  return FSchema.get();
}

void TProjectSchemaCache::Clear() {
  FSchema.reset();
  FFetched = false;
  FFetchTime = 0;
}

// The requester has a default but the factory has none, so a callable factory must be passed.
TRequestedOnceCache::TRequestedOnceCache(TFactory factory, TDataObjectRequester requester)
    : FFactory(std::move(factory)), FRequester(DefaultRequester(std::move(requester))) {}

TRequestedOnceCache::~TRequestedOnceCache() = default;

// The object is never replaced once stored, so the reference stays valid as long as the cache
// does.
TQVDataObject& TRequestedOnceCache::Get() {
  if (!FObject) {
    std::unique_ptr<TQVDataObject> object = FFactory();
    if (!object) throw EQuarnelError("The cached object could not be made.");
    FRequester(*object);  // on failure the object goes with the exception
    FObject = std::move(object);
  }
  return *FObject;
}

// ---- The project search panel ---------------------------------------------------------------------

TEventSearchPanelSetup EventSearchPanelSetupFor(TNavigationNode* selected, const TQuarnelServer* session) {
  // Starts with empty texts and searching off, which is what a selection without a connection
  // returns.
  TEventSearchPanelSetup setup;
  TNavigationNode* connection = TQuarnelNavigationTree::ConnectionNode(selected);
  if (!connection) return setup;
  setup.Connection = connection->Caption();
  setup.Subdomain = session ? session->Subdomain() : std::string();
  // Other connection states still show their caption, but with searching off.
  setup.Enabled = connection->Kind() == nkConnectionConnected;
  return setup;
}

// Sets all three values each time, so nothing of the previous selection's connection remains in
// the panel.
void SetupEventSearchPanel(IEventSearchPanel& panel, TNavigationNode* selected, const TQuarnelServer* session) {
  const TEventSearchPanelSetup setup = EventSearchPanelSetupFor(selected, session);
  panel.SetConnection(setup.Connection);
  panel.SetSubdomain(setup.Subdomain);
  panel.SetSearchEnabled(setup.Enabled);
}

// ---- Commands -------------------------------------------------------------------------------------

void ActionRefreshExecute(TQuarnelNavigationTree& tree, IWindowRoutinesHost& host,
                          const std::function<void(bool)>& setEnabled) {
  // The destructor turns the command on again on the early return and when the refresh raises. It
  // keeps a reference to the caller's function, which outlives this local object.
  struct TEnableAgain {
    const std::function<void(bool)>& SetEnabled;
    ~TEnableAgain() {
      if (SetEnabled) SetEnabled(true);
    }
  };
  if (setEnabled) setEnabled(false);
  TEnableAgain enableAgain{setEnabled};
  TNavigationNode* node = tree.Selected();
  if (!node) return;
  // Read before the refresh, so that the last step follows the state the user saw and not what the
  // reload left behind.
  const bool wasExpanded = node->Expanded();
  if (node->Kind() == nkPraxel || node->Kind() == nkLiveEvent) host.StopLiveEvent();
  // The node pointer is used again after this call, so RefreshNode must keep the node object
  // itself and may replace only what is below it.
  tree.RefreshNode(node, true, true);
  if (wasExpanded) tree.Expand(node);
}

void ActionExpandTreeNodeExecute(TQuarnelNavigationTree& tree) {
  if (tree.Selected()) tree.Expand(tree.Selected());
}

// With levels 2 the grandparent is selected. Zero or a negative number skips the loop and returns
// false, as the node is still the selection.
bool ActionNavigateTreeNodeParentExecute(TQuarnelNavigationTree& tree, int levels) {
  TNavigationNode* node = tree.Selected();
  if (!node) return false;
  for (int i = 0; i < levels; ++i) {
    node = node->Parent();
    if (!node) return false;  // past the root: the selection stays
  }
  if (node == tree.Selected()) return false;
  return tree.Select(node);
}

void ActionPropertiesExecute(TQuarnelNavigationTree& tree, IWindowRoutinesHost& host) {
  TNavigationNode* node = tree.Selected();
  if (!node) return;
  const int kind = node->Kind();
  // Tested first, as a range, so a connection can be edited in whichever state it is.
  if (IsConnectionKind(kind)) {
    host.EditConnection(node);
  } else if (kind == nkProfile) {
    host.SubmitProfile(node);
  } else if (kind == nkQuestionnaire) {
    host.ExecuteAction("ActionQuestionnaireProperties");
  } else if (kind == nkCompanyProfile) {
    host.ExecuteAction("ActionEditCompanyProfile");
  } else {
    host.ExecuteAction("ActionEditEventProperties");
  }
}

// The null node asks the host for a new connection, whatever is selected.
void ActionCreateConnectionExecute(IWindowRoutinesHost& host) { host.EditConnection(nullptr); }

void ActionDeleteConnectionExecute(TQuarnelNavigationTree& tree, IWindowRoutinesHost& host) {
  if (TNavigationNode* node = tree.Selected()) host.DeleteConnection(node);
}

void ActionCopyExecute(IWebBrowser& browser) { CopyBrowserSelection(browser, true); }

void ActionPrintPreviewExecute(IWebBrowser& browser) { PrintPreviewBrowser(browser); }

void ActionPrintExecute(IWebBrowser& browser) { PrintBrowser(browser, true); }

bool ActionSaveExecute(IWebBrowser& browser, const std::function<std::string()>& chooseFile) {
  const std::string path = chooseFile ? chooseFile() : std::string();
  // A cancelled choice leaves before the page is read or a file is created.
  if (path.empty()) return false;
  // Read before the file is created, so a failure to get the page leaves an existing file as it
  // was.
  const std::string html = browser.GetDocumentHTML();
  TFileStream file(path, fmCreate);
  // An empty page writes nothing, but the file has been created and the result is still true.
  if (!html.empty()) file.Write(html.data(), static_cast<int64_t>(html.size()));
  return true;
}
