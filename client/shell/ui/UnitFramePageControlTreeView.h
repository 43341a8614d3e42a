#pragma once
// A list of pages in place of a page control's tabs: one root node per tab sheet, in page order,
// with the sheet's caption and picture and a sign for the page that is shown. Selecting a node
// shows its page; the page control's own changing and change handlers still run, with the tree
// as the sender.

#include <QPointer>

#include <functional>

#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelFrame.h"
#include "platform/ui/UnitTreeView.h"

class TImageList;

class TFramePageControlTreeView : public TQuarnelFrame {
  Q_OBJECT

public:
  // The state pictures of the shown page and of the others.
  static constexpr int StateShownPage = 4;
  static constexpr int StateOtherPage = 5;
  // A page its host reports as complete or incomplete (when it is not the shown one).
  static constexpr int StateCompletePage = 2;
  static constexpr int StateIncompletePage = 3;
  enum TPageState { psDefault, psComplete, psIncomplete };
  static constexpr int PageItemHeight = 28;

  explicit TFramePageControlTreeView(QWidget* owner = nullptr);
  ~TFramePageControlTreeView() override;

  TPageControl* PageControl() const { return FPageControl; }
  void SetPageControl(TPageControl* pageControl);
  void Rebuild();
  void RefreshPageNode(TTreeNode* node);
  void RefreshNodeAt(int index);
  void RefreshPage(TTabSheet* sheet);
  void RefreshAllNodes();
  void RemovePage(TTabSheet* sheet);
  TTreeNode* NodeOfPage(const TTabSheet* sheet) const;
  static TTabSheet* PageOfNode(const TTreeNode* node);
  // Selects the node of the active page without switching pages.
  void SelectActivePage();

  TTreeView* TreeView;
  TImageList* ImageListState;
  // The host's view of a page: whether it is complete, and whether it must be filled in (drawn
  // in maroon). Unset: every page keeps the default picture and colour.
  std::function<TPageState(TTabSheet* sheet)> OnGetPageState;
  std::function<bool(TTabSheet* sheet)> OnIsPageRequired;

private:
  TTreeNode* AddPageNode(TTabSheet* sheet);
  void TreeViewChanging(TTreeNode* node, bool& allowChange);
  void TreeViewChange(TTreeNode* node);

  QPointer<TPageControl> FPageControl;
  bool FQuiet = false;
  bool FDestroying = false;
  TTreeNode* FPreviousNode = nullptr;
};
