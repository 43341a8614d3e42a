/*
 * Shows a dashboard as a tree: the root holds a "my scorecards" and an "all scorecards" branch,
 * these hold scorecards, and a scorecard holds its subjects, attendees and sessions. Node helpers
 * build the children from the data objects, while the frame handles selection, search and removal.
 * Data is loaded late: selecting or expanding an unreceived node leads to Reload, and only then
 * does the frame report the change through OnChange. Helpers reach user, roles and permission
 * checks through the callbacks of the frame's context, found by walking up from the tree view. One
 * scorecard can have a node in both branches, so searches and removals must consider both.
 */
#include "client/performance/ui/UnitFrameQVSupplierPerformanceManagementTreeView.h"

#include <QVBoxLayout>

#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/performance/UnitScorecardPermissions.h"
#include "client/shell/ui/UnitHTMLEditorActions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"

namespace {

// Node captions and the frame's error texts are both looked up under this name, so changing it
// detaches them from their translations.
constexpr const char* TreeNamespace = "TFrameQVSupplierPerformanceManagementTreeView";

// Climbs the QObject parents from the tree view, so it works however deep the view sits in the
// frame. Null when no such frame is above it, in which case Context() falls back to the empty
// context.
TFrameQVSupplierPerformanceManagementTreeView* FrameOf(const TTreeNodeHelper& helper) {
  for (QObject* object = helper.Node()->TreeView(); object; object = object->parent())
    if (auto* frame = dynamic_cast<TFrameQVSupplierPerformanceManagementTreeView*>(object)) return frame;
  return nullptr;
}

// Static because Context() returns a reference that must outlive the call. Users of a context test
// each callback before calling it, which is what makes an empty one usable.
const TScorecardTreeContext& EmptyContext() {
  static const TScorecardTreeContext context;
  return context;
}

}  // namespace

// ---- Node helpers ---------------------------------------------------------------------------------

std::string TTreeNodeHelperSPM::Caption(const char* literal) const { return ::Translate(TreeNamespace, literal); }

const TScorecardTreeContext& TTreeNodeHelperSPM::Context() const {
  TFrameQVSupplierPerformanceManagementTreeView* frame = FrameOf(*this);
  return frame ? frame->Context() : EmptyContext();
}

// Loads on selection only for node types whose LoadsOnSelect agrees; the others wait until they
// are expanded. A received node is not loaded again.
void TTreeNodeHelperSPM::EnsureReceived() {
  if (!IsReceived() && LoadsOnSelect()) Reload();
}

TTreeNodeHelperScorecard* TTreeNodeHelperSPM::ScorecardHelper() { return FindAncestor<TTreeNodeHelperScorecard>(); }

// The expand mark comes from MayHaveChildren rather than from the child nodes present, so a node
// can offer to expand before its children are loaded.
void TTreeNodeHelperSPM::RefreshNode() {
  TTreeNodeHelper::RefreshNode();
  Node()->SetHasChildren(MayHaveChildren());
}

void TTreeNodeHelperScorecardList::LoadChildren() {
  if (!IsReceived()) {
    RefreshNode();
    return;
  }
  // The child nodes are rebuilt from scratch, so pointers to earlier scorecard nodes or helpers of
  // this branch must not be kept across a load. Items flagged as deleted stay in the list but get
  // no node.
  DeleteChildren();
  TQVScorecardList& items = Items();
  for (int i = 0; i < items.Count(); ++i)
    if (!items.GetItem(i).GetIsDeleted().GetAsBoolean())
      AddChild(&items.GetItem(i), TreeNodeHelperClassOf<TTreeNodeHelperScorecard>());
  RefreshNode();
}

// Looks up by ID first, so a second object with the same ID yields the existing node, not a
// duplicate. An unreceived branch gets no node and the result is null; adding one there would make
// a partly filled branch.
TTreeNode* TTreeNodeHelperScorecardList::FindOrAddScorecard(TQVScorecard& scorecard) {
  if (auto* found = FindChildByID<TTreeNodeHelperScorecard>(scorecard.GetScorecardID().GetAsString())) return found->Node();
  if (!IsReceived()) return nullptr;
  TTreeNode* node = AddChild(&scorecard, TreeNodeHelperClassOf<TTreeNodeHelperScorecard>());
  RefreshNode();
  return node;
}

// A hidden branch has no node at all, so FindChild for it gives null. The Shows functions ask the
// context afresh each time, whereas the nodes reflect the answers at the last load; callers
// therefore check both.
void TTreeNodeHelperDashboard::LoadChildren() {
  DeleteChildren();
  if (ShowsMyScorecards()) AddChild(&Dashboard().GetMyScorecards(), TreeNodeHelperClassOf<TTreeNodeHelperMyScorecards>());
  if (ShowsAllScorecards())
    AddChild(&Dashboard().GetAllScorecards(), TreeNodeHelperClassOf<TTreeNodeHelperAllScorecards>());
  RefreshNode();
}

// Without the callback the branch is shown; it is hidden only when the callback exists and says
// yes. ShowsAllScorecards works the other way round: no callback means no branch.
bool TTreeNodeHelperDashboard::ShowsMyScorecards() {
  const TScorecardTreeContext& context = Context();
  return !(context.IsWithinChildSubdomain && context.IsWithinChildSubdomain());
}

bool TTreeNodeHelperDashboard::ShowsAllScorecards() {
  const TScorecardTreeContext& context = Context();
  return context.HasSubdomainPermission && context.HasSubdomainPermission(PermissionSeeAllScorecards);
}

// Places the scorecard in each branch that is shown, received and, for "my scorecards", attended
// by the user. An attendee who may also see all scorecards gets two nodes, and the one under "my
// scorecards" is returned. Null when neither branch takes it.
TTreeNode* TTreeNodeHelperDashboard::FindOrAddScorecardNode(TQVScorecard& scorecard) {
  TTreeNode* mine = nullptr;
  TTreeNode* all = nullptr;
  const TScorecardTreeContext& context = Context();
  const std::string user = context.UserID ? context.UserID() : std::string();
  if (ShowsMyScorecards() && scorecard.HasAttendeeUser(user))
    if (auto* branch = FindChild<TTreeNodeHelperMyScorecards>(); branch && branch->IsReceived())
      mine = branch->FindOrAddScorecard(scorecard);
  if (ShowsAllScorecards())
    if (auto* branch = FindChild<TTreeNodeHelperAllScorecards>(); branch && branch->IsReceived())
      all = branch->FindOrAddScorecard(scorecard);
  return mine ? mine : all;
}

std::string TTreeNodeHelperScorecard::GetText() {
  return Scorecard().GetScorecardNumber().GetAsString() + " - " + Scorecard().GetName().GetAsString();
}

void TTreeNodeHelperScorecard::LoadChildren() {
  // An unreceived scorecard keeps what it shows until its whole data comes.
  if (!IsReceived()) {
    RefreshNode();
    return;
  }
  // All three branches point into the scorecard object itself, so it must live as long as these
  // nodes.
  DeleteChildren();
  AddChild(&Scorecard().GetSubjects(), TreeNodeHelperClassOf<TTreeNodeHelperSubjects>());
  AddChild(&Scorecard().GetAttendees(), TreeNodeHelperClassOf<TTreeNodeHelperAttendees>());
  AddChild(&Scorecard().GetSessions(), TreeNodeHelperClassOf<TTreeNodeHelperSessions>());
  RefreshNode();
}

// Null both for an unknown user and for one who is no attendee. The result points into the
// attendee, so it is valid only while that attendee exists.
TQVPermissions* TTreeNodeHelperScorecard::GetUserPermissions() {
  const TScorecardTreeContext& context = Context();
  const std::string user = context.UserID ? context.UserID() : std::string();
  if (user.empty()) return nullptr;
  TQVScorecardAttendee* attendee = Scorecard().GetAttendees().FindByUserID(user);
  return attendee ? &attendee->GetPermissions() : nullptr;
}

bool TTreeNodeHelperScorecard::IsUnderAllScorecards() {
  TTreeNode* parent = Node()->Parent();
  return parent && dynamic_cast<TTreeNodeHelperAllScorecards*>(FromNode(parent)) != nullptr;
}

// Where the node sits decides which permission counts. For CanEdit, a node under "all scorecards"
// needs PermissionEditAnyScorecard from the subdomain, while its twin under "my scorecards" needs
// PermissionScorecardEdit from the user's attendee entry. The two nodes of one scorecard can thus
// answer differently. An unreceived scorecard refuses everything.
bool TTreeNodeHelperScorecard::CheckPermission(int objectPermission, int subdomainPermission) {
  if (!IsReceived()) return false;
  const TScorecardTreeContext& context = Context();
  if (IsUnderAllScorecards())
    return context.HasSubdomainPermission && context.HasSubdomainPermission(subdomainPermission);
  TQVPermissions* permissions = GetUserPermissions();
  TQVPermissionRoles* roles = context.ScorecardRoles ? context.ScorecardRoles() : nullptr;
  // A missing attendee entry or missing roles count as a refusal, not as an error.
  if (!permissions || !roles) return false;
  return permissions->HasPermission(objectPermission, *roles, pmAccess);
}

bool TTreeNodeHelperScorecard::CanViewReports() {
  return CheckPermission(PermissionScorecardViewReports, PermissionViewAnyScorecardReports);
}
bool TTreeNodeHelperScorecard::CanEdit() { return CheckPermission(PermissionScorecardEdit, PermissionEditAnyScorecard); }
bool TTreeNodeHelperScorecard::CanManageEvaluations() {
  return CheckPermission(PermissionScorecardManageEvaluations, PermissionManageAnyScorecardEvaluations);
}
bool TTreeNodeHelperScorecard::CanDelete() { return CheckPermission(PermissionScorecardDelete, PermissionDeleteAnyScorecard); }

// Unlike the scorecard list, this has no received check: the sessions are taken from the
// scorecard, which adds this node only once it is received itself.
void TTreeNodeHelperSessions::LoadChildren() {
  DeleteChildren();
  TQVScorecardSessionList& items = Sessions().GetItems();
  for (int i = 0; i < items.Count(); ++i)
    if (!items.GetItem(i).GetIsDeleted().GetAsBoolean())
      AddChild(&items.GetItem(i), TreeNodeHelperClassOf<TTreeNodeHelperSession>());
  RefreshNode();
}

// ---- The tree frame --------------------------------------------------------------------------------

TFrameQVSupplierPerformanceManagementTreeView::TFrameQVSupplierPerformanceManagementTreeView(
    QWidget* parent, TScorecardTreeContext context)
    : TQuarnelFrame(parent), FContext(std::move(context)) {
  SetName("FrameTreeView");
  setObjectName("FrameTreeView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  TreeView = new TTreeView(this, "TreeView");
  TreeView->setFrameShape(QFrame::NoFrame);
  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView->SetColor(TColor(0xFAF3EE));
  TreeView->setIndentation(19);
  layout->addWidget(TreeView);

  ImageListTreeView = new TImageList(this);
  // The order gives the images their indices, 0 to 7; inserting or moving an entry changes the
  // picture behind every later index.
  static const char* const Glyphs[] = {"\xE2\x97\x89", "\xE2\x98\x85", "\xE2\x96\xA6", "\xE2\x96\xA4",
                                       "\xE2\x97\x8E", "\xE2\x98\xBA", "\xE2\x97\xB7", "\xE2\x97\xB4"};
  for (const char* glyph : Glyphs) ImageListTreeView->Add(GlyphIcon(glyph));
  TreeView->SetImages(ImageListTreeView);

  FTreeViewHelper = std::make_unique<TTreeViewHelperSPM>(TreeView);
  // Set after the helper, which keeps its own change hook in front of the view's.
  auto helperChange = TreeView->OnChange;
  // The assignment replaces the helper's hook, so the lambda carries a copy and runs it first;
  // without that the helper would no longer hear of selection changes.
  TreeView->OnChange = [this, helperChange](TTreeView* sender, TTreeNode* node) {
    if (helperChange) helperChange(sender, node);
    TreeViewChange(node);
  };
  // Expansion is never vetoed; the hook serves to load the node's children before it opens.
  TreeView->OnExpanding = [this](TTreeView*, TTreeNode* node, bool& allow) {
    allow = true;
    TreeViewExpanding(node);
  };
}

TFrameQVSupplierPerformanceManagementTreeView::~TFrameQVSupplierPerformanceManagementTreeView() {
  // Both hooks capture this frame and go first, so clearing the nodes cannot call back into it.
  // The nodes are then cleared while the tree view helper still exists, and only afterwards is the
  // helper released.
  TreeView->OnChange = {};
  TreeView->OnExpanding = {};
  {
    TTreeView::TForcedChange forced(TreeView);
    TreeView->ClearNodes();
  }
  FTreeViewHelper.reset();
}

std::string TFrameQVSupplierPerformanceManagementTreeView::TreeText(const char* literal) const {
  return ::Translate(TreeNamespace, literal);
}

// Replaces all nodes, so node and helper pointers obtained earlier are invalid afterwards. The
// dashboard is passed on by address and must outlive the tree's nodes.
void TFrameQVSupplierPerformanceManagementTreeView::Rebuild(TQVScorecardDashboard& dashboard) {
  TTreeNode* root = nullptr;
  {
    // The earlier value is restored instead of plain false, so a nested rebuild does not lift the
    // outer one's silence.
    const bool rebuilding = FRebuilding;
    FRebuilding = true;
    TreeView->setUpdatesEnabled(false);
    try {
      {
        TTreeView::TForcedChange forced(TreeView);
        TreeView->ClearNodes();
      }
      root = FTreeViewHelper->AddRootNode(&dashboard, TreeNodeHelperClassOf<TTreeNodeHelperDashboard>());
    } catch (...) {
      // Painting and the flag are restored here too; otherwise a failed load would leave the tree
      // frozen and deaf to selection changes.
      TreeView->setUpdatesEnabled(true);
      FRebuilding = rebuilding;
      throw;
    }
    TreeView->setUpdatesEnabled(true);
    FRebuilding = rebuilding;
  }
  // Comes after the flag is restored, because TreeViewChange ignores everything during a rebuild.
  // Listeners thus hear of the finished tree, not of the clearing.
  Select(root);
  if (root) root->Expand(false);
}

// Always leads to a change report: when the node is already selected there is no selection change
// to trigger it, so the handler is called directly. Refreshing the current node relies on this.
void TFrameQVSupplierPerformanceManagementTreeView::Select(TTreeNode* node) {
  if (!node) return;
  if (TreeView->Selected() == node)
    TreeViewChange(node);
  else
    TreeView->SetSelected(node);
}

// Does not load any branch, unlike the search by ID, but may add a node to branches already
// received.
TTreeNode* TFrameQVSupplierPerformanceManagementTreeView::FindScorecardNode(TQVScorecard& scorecard) {
  TTreeNodeHelperDashboard* dashboard = DashboardHelper();
  return dashboard ? dashboard->FindOrAddScorecardNode(scorecard) : nullptr;
}

TTreeNodeHelperDashboard* TFrameQVSupplierPerformanceManagementTreeView::DashboardHelper() const {
  return FTreeViewHelper->FindRootHelper<TTreeNodeHelperDashboard>();
}

TTreeNodeHelperAllScorecards* TFrameQVSupplierPerformanceManagementTreeView::AllScorecardsHelper() const {
  TTreeNodeHelperDashboard* dashboard = DashboardHelper();
  return dashboard ? dashboard->FindChild<TTreeNodeHelperAllScorecards>() : nullptr;
}

TTreeNodeHelperMyScorecards* TFrameQVSupplierPerformanceManagementTreeView::MyScorecardsHelper() const {
  TTreeNodeHelperDashboard* dashboard = DashboardHelper();
  return dashboard ? dashboard->FindChild<TTreeNodeHelperMyScorecards>() : nullptr;
}

bool TFrameQVSupplierPerformanceManagementTreeView::ShowsAllScorecards() const {
  TTreeNodeHelperDashboard* dashboard = DashboardHelper();
  return dashboard && dashboard->ShowsAllScorecards();
}

bool TFrameQVSupplierPerformanceManagementTreeView::ShowsMyScorecards() const {
  TTreeNodeHelperDashboard* dashboard = DashboardHelper();
  return dashboard && dashboard->ShowsMyScorecards();
}

TTreeNodeHelperSPM* TFrameQVSupplierPerformanceManagementTreeView::SelectedHelper() const {
  return dynamic_cast<TTreeNodeHelperSPM*>(TTreeViewHelper::NodeHelper(TreeView->Selected()));
}

TTreeNodeHelperScorecard* TFrameQVSupplierPerformanceManagementTreeView::SelectedScorecardHelper() const {
  TTreeNodeHelperSPM* helper = SelectedHelper();
  return helper ? helper->ScorecardHelper() : nullptr;
}

// Level 0 is the selected node, 1 its parent; from a session, level 2 passes the sessions node and
// reaches the scorecard. A level beyond the root ends the loop with null and throws, as does a
// negative one, for which the loop never runs.
void TFrameQVSupplierPerformanceManagementTreeView::SelectAncestor(int level) {
  TTreeNode* node = TreeView->Selected();
  if (!node) throw EQuarnelError(TreeText(SErrorNodeNotSelected));
  for (int i = 0; node && i < level; ++i) node = node->Parent();
  if (!node || level < 0) throw EQuarnelError(Format(TreeText(SErrorInvalidParentLevel), {level}));
  Select(node);
}

void TFrameQVSupplierPerformanceManagementTreeView::GoToScorecard(const std::string& scorecardId, bool inSelected,
                                                                   bool inAll, bool inMy) {
  // Exactly one place must be named: inAll with inMy adds up to 2 and no flag to 0, and both
  // throw.
  if (int(inSelected) + int(inAll) + int(inMy) != 1) throw EQuarnelError(TreeText(SErrorOnlyOneBoolean));
  TTreeNodeHelperSPM* branch = inMy    ? static_cast<TTreeNodeHelperSPM*>(MyScorecardsHelper())
                               : inAll ? static_cast<TTreeNodeHelperSPM*>(AllScorecardsHelper())
                                       : SelectedHelper();
  if (!branch) throw EQuarnelError(TreeText(SErrorScorecardNotFound));
  // The search below looks at child nodes only, so an unreceived branch must be loaded first; its
  // children have to be there when Reload returns.
  if (!branch->IsReceived()) branch->Reload();
  auto* scorecard = branch->FindChildByID<TTreeNodeHelperScorecard>(scorecardId);
  if (!scorecard) throw EQuarnelError(TreeText(SErrorScorecardNotFound));
  scorecard->Node()->Expand(false);
  Select(scorecard->Node());
}

// Searches one branch only. With attends set and "my scorecards" shown, a scorecard missing there
// gives null without a look at the other branch; if that branch is hidden, "all scorecards" is
// searched instead, provided it is shown.
TTreeNode* TFrameQVSupplierPerformanceManagementTreeView::FindScorecardNode(const std::string& scorecardId,
                                                                          bool attends) {
  TTreeNodeHelperSPM* branch = nullptr;
  if (attends && ShowsMyScorecards())
    branch = MyScorecardsHelper();
  else if (ShowsAllScorecards())
    branch = AllScorecardsHelper();
  if (!branch) return nullptr;
  if (!branch->IsReceived()) branch->Reload();
  auto* scorecard = branch->FindChildByID<TTreeNodeHelperScorecard>(scorecardId);
  return scorecard ? scorecard->Node() : nullptr;
}

void TFrameQVSupplierPerformanceManagementTreeView::RemoveScorecardNodes(TTreeNodeHelperScorecard& helper) {
  // The ID is copied and both nodes are collected before anything is deleted, since the helper
  // passed in is normally one of them. The caller must not use it after this call.
  const std::string id = helper.Scorecard().GetScorecardID().GetAsString();
  std::vector<TTreeNodeHelperScorecard*> nodes;
  if (ShowsMyScorecards())
    if (auto* branch = MyScorecardsHelper())
      if (auto* found = branch->FindChildByID<TTreeNodeHelperScorecard>(id)) nodes.push_back(found);
  if (ShowsAllScorecards())
    if (auto* branch = AllScorecardsHelper())
      if (auto* found = branch->FindChildByID<TTreeNodeHelperScorecard>(id)) nodes.push_back(found);
  TreeView->setUpdatesEnabled(false);
  for (TTreeNodeHelperScorecard* node : nodes) FTreeViewHelper->DeleteNode(node);
  TreeView->setUpdatesEnabled(true);
}

void TFrameQVSupplierPerformanceManagementTreeView::DoChange() {
  if (OnChange && !FRebuilding) OnChange(this);
}

// Loads the node before reporting, so OnChange handlers see its data. A null node is reported too,
// so handlers must cope with no selection.
void TFrameQVSupplierPerformanceManagementTreeView::TreeViewChange(TTreeNode* node) {
  if (FRebuilding) return;
  if (node)
    if (auto* helper = dynamic_cast<TTreeNodeHelperSPM*>(TTreeViewHelper::NodeHelper(node))) helper->EnsureReceived();
  DoChange();
}

void TFrameQVSupplierPerformanceManagementTreeView::TreeViewExpanding(TTreeNode* node) {
  auto* helper = dynamic_cast<TTreeNodeHelperSPM*>(TTreeViewHelper::NodeHelper(node));
  // LoadsOnSelect is not asked here: expanding loads any unreceived node. Opening a received one
  // again does nothing.
  if (!helper || helper->IsReceived()) return;
  helper->Reload();
  // A selected node that does not load on selection was reported while still empty, so it is
  // reported again now that its data is there.
  if (node == TreeView->Selected()) DoChange();
}
