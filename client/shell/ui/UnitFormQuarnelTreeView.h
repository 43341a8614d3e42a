#pragma once
// "Connections and Projects": the tree in the main window's left dock. The widget mirrors the
// navigation model (client/shell/UnitQuarnelNavigation.h): every model node has one tree node
// with the model's caption, kind (as image index) and children flag. The tree's own changing,
// change, expanding and collapse events go to the model, which may refuse them; the model's
// selection and expansion are carried back to the widget after every operation.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include <QPointer>

#include "client/core/UnitQuarnelServer.h"
#include "platform/ui/UnitQuarnelFrame.h"
#include "platform/ui/UnitTreeView.h"

class INavigationTreeHost;
class TImageList;
class TNavigationNode;
class TPopupMenu;
class TQuarnelNavigationTree;
class TXMLNode;
class QEvent;
class QHideEvent;
class QShowEvent;

inline constexpr int NavigationImageSize = 16;
inline constexpr int NavigationItemHeight = 20;
inline constexpr TColor NavigationTreeColor = RGB(238, 242, 250);
// A horizontal strip of one 16 x 16 cell per node kind, below the web root.
inline constexpr const char* NavigationImagesFile = "images/nodetypes.png";

class TFrameQuarnelTreeView : public TQuarnelFrame {
  Q_OBJECT

public:
  TFrameQuarnelTreeView(QWidget* owner, INavigationTreeHost& host);
  ~TFrameQuarnelTreeView() override;

  TQuarnelNavigationTree& Tree();
  const TQuarnelNavigationTree& Tree() const;

  TTreeView* TreeView = nullptr;
  TImageList* ImageListNodeTypes = nullptr;

  TTreeNode* TreeNodeOf(TNavigationNode* node) const;
  TNavigationNode* NodeOf(TTreeNode* node) const;
  TNavigationNode* Selected() const;
  TNavigationNode* Root() const;

  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* menu);

  // The model's operations; the widget follows each of them.
  void InitializeTree();
  void RefreshNode(TNavigationNode* node, bool force, bool reload);
  void LoadNodeData(TNavigationNode* node, bool force, TXMLNode& reply, bool replaceInTree);
  void UpdateNode(TNavigationNode* node, const std::string& xml, bool reload);
  TQuarnelServer* ApplyNodeConnection(TNavigationNode* node);
  void RefreshNodeCaption(TNavigationNode* node);
  void SetNodeDataPath(TNavigationNode* node);
  void SelectNodeQuietly(TNavigationNode* node);
  void DeleteNodeSafely(TNavigationNode* node);
  void DeleteChildNodes(TNavigationNode* node);
  TNavigationNode* AddConnectionNode(const TXMLNode& element);
  bool IsBusy() const;

  // As a user would: through the tree widget, so that its events run (and may refuse).
  void ExpandNode(TNavigationNode* node);
  void CollapseNode(TNavigationNode* node);
  void SelectNode(TNavigationNode* node);

  // Queries.
  static TNavigationNode* ConnectionNode(TNavigationNode* node);
  static TNavigationNode* ConnectionOrSubdomainNode(TNavigationNode* node);
  static TNavigationNode* OwnerProjectNode(TNavigationNode* node);
  static TNavigationNode* FindAncestorOfKind(TNavigationNode* node, int kind);
  static bool IsInChildSubdomain(const TNavigationNode* node);
  bool SelectedIsInChildSubdomain() const;
  bool SelectedIsInListedSubdomain() const;
  static bool IsLiveEventNode(const TNavigationNode* node);
  static bool IsLiveEvent2Node(const TNavigationNode* node);
  static bool IsAwardNode(const TNavigationNode* node);
  static bool RefreshesOnSelect(const TNavigationNode* node);
  static bool ForcesReloadOnSelect(const TNavigationNode* node);
  bool ShowsDashboard(const TNavigationNode* node) const;

  // The row height the tree draws with.
  int ItemHeight() const { return FItemHeight; }

  // A project shown as a demonstration (drawn in italics, grey unless selected).
  static bool IsDemoNode(const TNavigationNode* node);

  // Language change: the frame's texts, then every caption again.
  void Translate() override;

  // Published events.
  std::function<void(TFrameQuarnelTreeView* tree, TNavigationNode* node)> OnUpdatingTreeNode;
  std::function<void(TFrameQuarnelTreeView* tree, TNavigationNode* node)> OnUpdatedTreeNode;
  std::function<void(TTreeView* sender, TNavigationNode* node)> OnTreeViewChange;
  std::function<void(TTreeView* sender, TNavigationNode* node, bool& allow)> OnTreeViewChanging;
  std::function<void(TTreeView* sender, TNavigationNode* node, bool& allow)> OnTreeViewExpanding;
  std::function<void(TTreeView* sender)> OnTreeViewDblClick;
  std::function<void(TTreeView* sender, TNavigationNode* node)> OnTreeViewDeletion;
  // Handed to the session together with a node's connection.
  TQuarnelServerTransmitEvent OnTransmittingData;
  TQuarnelServerTransmitEvent OnTransmittedData;
  // The tree's notices for the status line.
  std::function<void(const std::string& text)> OnNotice;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  class TMirror;
  class TFollow;

  void LoadImages();
  void HookModel();
  void HookWidget();
  void NodeAdded(TNavigationNode& node);
  void NodeDeleting(TNavigationNode& node);
  void ShowNode(TNavigationNode& node);
  // The widget's selection and expansion as the model has them; every node's look again.
  void Synchronize();
  void HandTransmitHandlers();
  void ApplyLook();
  bool RightButtonPress(const QPoint& point);

  std::unique_ptr<TQuarnelNavigationTree> FTree;
  std::unordered_map<TNavigationNode*, TTreeNode*> FTreeNodes;
  std::unordered_map<TTreeNode*, TNavigationNode*> FNodes;
  QPointer<TPopupMenu> FPopupMenu;
  int FItemHeight = NavigationItemHeight;
  int FUpdateDepth = 0;
  // Set while the widget is brought in step with the model: its events are not the user's.
  int FMirroring = 0;
  // Set while the model runs a change the widget's changing event already asked about.
  bool FChangeAsked = false;
  bool FDestroying = false;
};
