// The contract tree as the sample buyer tidies it in the composed program over the stand-in's
// sample folders: "Northern Europe" dragged from "Cartons and trays" onto "Services", drops the
// tree refuses (a folder into its own sub-folder, a personal folder into the shared tree) leaving
// it as it was, the "Films and wraps" contract dragged from the grid onto "Packaging", the search
// panel's "Move Filter..." listing both trees' folders, and a
// saved search and a personal folder deleted from the tree's menu with their confirmations. A
// second session finds the tree and the folders' contracts as they were left.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTabBar>
#include <QTableView>

#include "client/contracts/UnitContractGridModel.h"
#include "client/contracts/ui/UnitFrameContractManagement.h"
#include "client/contracts/ui/UnitFrameQVContractManagementSearch.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitDragSource.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/app/ContractRoadSupport.h"
#include "tests/app/RoadTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "GLOBAL/GlobalXMLUtilities.h"

namespace {

// Finds contract tree nodes by their captions, sends the tree Qt drag events, runs its menu
// commands and then reads everything again in a second session. TreeChild expands a node before
// reading its children and returns null for a null node, so lookups can be chained and a missing
// folder anywhere yields null at the end. Root, AllInbox and Packaging start such chains, and the
// test repeats them after a change instead of keeping old node pointers. DragOnto acts on the
// current selection, so the node or grid row to be dragged has to be selected first.
TTreeNode* TreeChild(TTreeNode* node, const std::string& text) {
  if (node) node->Expand(false);
  for (int i = 0; node && i < node->Count(); ++i)
    if (node->Item(i)->Text() == text) return node->Item(i);
  return nullptr;
}

// Gives the direct children in tree order, without their sub-folders. A null node and a folder
// without children both give an empty list.
std::vector<std::string> ChildTexts(TTreeNode* node) {
  std::vector<std::string> texts;
  if (node) node->Expand(false);
  for (int i = 0; node && i < node->Count(); ++i) texts.push_back(node->Item(i)->Text());
  return texts;
}

class ContractTreeRoad : public road_test::TSuiteServiceRoad {
protected:
  // The base class provides Service, so it has to run before the connection answer can be set on
  // it.
  void SetUp() override {
    TSuiteServiceRoad::SetUp();
    contract_road::AnswerConnectionAsAdministrator(*Service);
  }

  // Starts a session with a shown window of fixed size. The events are processed before returning,
  // so that the tree has its layout when a drag asks where a node is drawn.
  TFrameContractManagement& OpenContractTab() {
    OpenWindow();
    // Drops land where a node is drawn: the window has its size.
    Window->move(0, 0);
    Window->resize(1400, 900);
    Window->show();
    TFrameContractManagement& tab = contract_road::ShowContractTab(*Window);
    QApplication::processEvents();
    return tab;
  }

  // Searches the top level by exact caption, such as "My Contracts", "All Contracts" or "Saved
  // Searches", and gives null when there is none.
  static TTreeNode* Root(TFrameContractManagement& tab, const std::string& text) {
    TTreeView& tree = *tab.FrameTreeView->TreeView;
    for (int i = 0; i < tree.TopLevelCount(); ++i)
      if (tree.TopLevelNode(i)->Text() == text) return tree.TopLevelNode(i);
    return nullptr;
  }
  static TTreeNode* AllInbox(TFrameContractManagement& tab) { return TreeChild(Root(tab, "All Contracts"), "Inbox"); }
  // Follows All Contracts, Inbox, Packaging afresh on each call, so the result stays right after
  // nodes have been moved.
  static TTreeNode* Packaging(TFrameContractManagement& tab) { return TreeChild(AllInbox(tab), "Packaging"); }

  // A drag from source (the tree: its selected node) over target and, with drop, let go there;
  // true when the tree took it.
  static bool DragOnto(TFrameContractManagement& tab, QWidget* source, TTreeNode* target, bool drop) {
    TTreeView* tree = tab.FrameTreeView->TreeView;
    std::unique_ptr<QMimeData> data;
    // For the tree the model makes the data from the current index, as in a real drag. For another
    // widget the data carries just a mark naming the source, so the rows to be dragged have to be
    // selected there beforehand.
    if (source == tree) {
      data.reset(tree->model()->mimeData({tree->currentIndex()}));
    } else {
      data = std::make_unique<QMimeData>();
      MarkDragSource(*data, source);
    }
    // Missing data or a missing target counts as not taken. Dereferencing either one below would
    // crash the test.
    if (!data || !target) return false;
    // Scrolling comes before the position is read, since a node outside the visible part would
    // give a point the viewport does not cover.
    tree->scrollToItem(target);
    const QPoint at = tree->visualItemRect(target).center();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    // Qt delivers an enter event before the moves of a drag, and item views take drag events
    // through their viewport, so both are sent there in that order.
    QDragEnterEvent enter(at, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent move(at, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
    // A drop follows an accepted move, as in a real drag; after a refusal none is sent even when
    // the caller asked for it.
    if (drop && move.isAccepted()) {
      QDropEvent dropped(QPointF(at), actions, data.get(), Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(tree->viewport(), &dropped);
      QApplication::processEvents();
    }
    // This is the tree's answer to the move at that position. What a drop changed is for the
    // caller to check in the tree or the grid.
    return move.isAccepted();
  }

  // Takes every row of the model, including rows the grid may hide.
  static std::vector<std::string> GridNames(TFrameContractManagement& tab) {
    TContractGridModel& grid = tab.FrameContractGrid->Model();
    std::vector<std::string> names;
    for (int row = 0; row < grid.RowCount(); ++row) names.push_back(grid.Cell(grid.ColumnByTag(cgcName), row));
    return names;
  }
  static bool Lists(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names)
      if (n == name) return true;
    return false;
  }
};

// The steps build on one another: later lookups expect the folders where earlier drops left them,
// and the second session checks the sum of them.
TEST_F(ContractTreeRoad, MovedFoldersAndContractsAndDeletedNodesStayThatWayInTheNextSession) {
  const std::string paper = "Paper Co - foam inserts 2027";
  {
    TFrameContractManagement& tab = OpenContractTab();
    TTreeView& tree = *tab.FrameTreeView->TreeView;
    TTreeNode* cartons = TreeChild(Packaging(tab), "Cartons and trays");
    ASSERT_NE(TreeChild(cartons, "Northern Europe"), nullptr);

    // Refused: a folder into its own sub-folder, a personal folder into the shared tree.
    tree.SetSelected(Packaging(tab));
    EXPECT_FALSE(DragOnto(tab, &tree, cartons, true));
    tree.SetSelected(TreeChild(TreeChild(Root(tab, "My Contracts"), "Inbox"), "Follow up this week"));
    EXPECT_FALSE(DragOnto(tab, &tree, AllInbox(tab), true));
    // Both refused drags asked for a drop, so the unchanged children show that the refusal also
    // left the tree alone.
    EXPECT_EQ(ChildTexts(Packaging(tab)), (std::vector<std::string>{"Cartons and trays", "Films and wraps"}));

    // "Northern Europe" onto "Services".
    tree.SetSelected(TreeChild(TreeChild(Packaging(tab), "Cartons and trays"), "Northern Europe"));
    ASSERT_TRUE(DragOnto(tab, &tree, TreeChild(AllInbox(tab), "Services"), true));
    EXPECT_EQ(ChildTexts(TreeChild(Packaging(tab), "Cartons and trays")), std::vector<std::string>{});
    EXPECT_EQ(ChildTexts(TreeChild(AllInbox(tab), "Services")), std::vector<std::string>{"Northern Europe"});
    EXPECT_EQ(tree.Selected()->Text(), "Northern Europe") << "the moved folder is selected where it went";

    // The "Films and wraps" contract from the grid onto "Packaging"; not onto its own folder.
    tree.SetSelected(TreeChild(Packaging(tab), "Films and wraps"));
    // Lets the grid follow the newly selected folder before its rows are read.
    QApplication::processEvents();
    TContractGridModel& grid = tab.FrameContractGrid->Model();
    ASSERT_TRUE(Lists(GridNames(tab), paper));
    for (int row = 0; row < grid.RowCount(); ++row)
      if (grid.Cell(grid.ColumnByTag(cgcName), row) == paper) grid.SelectRow(row, false);
    QTableView* rows = tab.FrameContractGrid->Grid;
    // With drop false the tree is just asked whether it would take the contract; nothing moves if
    // the answer is wrong.
    EXPECT_FALSE(DragOnto(tab, rows, TreeChild(Packaging(tab), "Films and wraps"), false));
    EXPECT_FALSE(DragOnto(tab, rows, TreeChild(Root(tab, "My Contracts"), "Inbox"), false)) << "the other tree";
    ASSERT_TRUE(DragOnto(tab, rows, Packaging(tab), true));
    EXPECT_FALSE(Lists(GridNames(tab), paper)) << "the folder's list is loaded again";

    // The search panel's "Move Filter..." offers both trees, each with its folders.
    tab.ActionSearch->Execute();
    TFrameQVContractManagementSearch& search = *tab.FrameSearch;
    search.ButtonCreateMoveFilterPopup();
    std::vector<std::string> places;
    for (QAction* entry : search.MenuMoveFilter->actions()) places.push_back(entry->text().toStdString());
    EXPECT_EQ(places, (std::vector<std::string>{"My Contracts", "All Contracts"}));
    // The size is checked before entry 1 is read, so a menu of another length gives null and fails
    // the assertion below instead of reading out of range.
    QMenu* shared = search.MenuMoveFilter->actions().size() == 2 ? search.MenuMoveFilter->actions()[1]->menu() : nullptr;
    ASSERT_NE(shared, nullptr) << "All Contracts has folders: a submenu";
    // QMenu emits this signal when it is about to be shown. The submenu is not popped up here, so
    // the signal is sent by hand before its entries are read.
    emit shared->aboutToShow();
    std::vector<std::string> folders;
    for (QAction* entry : shared->actions())
      if (!entry->isSeparator()) folders.push_back(entry->text().toStdString());
    // The tree itself comes first, then the folders directly beneath its Inbox. "Northern Europe",
    // now inside "Services", is not listed at this level.
    EXPECT_EQ(folders, (std::vector<std::string>{"All Contracts", "Packaging", "Services"}));
    if (const char* folder = std::getenv("ROAD_SCREENSHOTS")) {
      // popup() returns at once, unlike exec(), so the test can go on to open the submenu and grab
      // both.
      search.MenuMoveFilter->popup(search.mapToGlobal(QPoint(40, 10)));
      for (int i = 0; i < 10; ++i) QApplication::processEvents();
      shared->popup(search.MenuMoveFilter->mapToGlobal(QPoint(search.MenuMoveFilter->width(), 20)));
      for (int i = 0; i < 10; ++i) QApplication::processEvents();
      Window->grab().save(QString::fromStdString(std::string(folder) + "/contract-move-filter-window.png"));
      search.MenuMoveFilter->grab().save(QString::fromStdString(std::string(folder) + "/contract-move-filter-menu.png"));
      shared->grab().save(QString::fromStdString(std::string(folder) + "/contract-move-filter-submenu.png"));
      shared->hide();
      search.MenuMoveFilter->hide();
    }
    tab.ActionSearch->Execute();

    // The tree's menu deletes the saved search, then the personal folder, each after its question.
    tab.SetTreeCommandFocus(true);
    tree.SetSelected(TreeChild(Root(tab, "Saved Searches"), "Waiting for approval or revision"));
    tab.UpdateActions();
    EXPECT_TRUE(tab.ActionDelete->Enabled());
    if (const char* folder = std::getenv("ROAD_SCREENSHOTS")) {
      tab.PopupMenu->popup(tree.viewport()->mapToGlobal(tree.visualItemRect(tree.Selected()).center()));
      for (int i = 0; i < 10; ++i) QApplication::processEvents();
      tab.PopupMenu->grab().save(QString::fromStdString(std::string(folder) + "/contract-tree-menu.png"));
      tab.PopupMenu->hide();
    }
    Prompt.ExpectMessageDlg("Are you sure you want to delete the saved search \"Waiting for approval or revision\"?", mrOk);
    tab.ActionDelete->Execute();
    EXPECT_EQ(TreeChild(Root(tab, "Saved Searches"), "Waiting for approval or revision"), nullptr);
    tree.SetSelected(TreeChild(TreeChild(Root(tab, "My Contracts"), "Inbox"), "Follow up this week"));
    // The folder is deleted in two attempts: Cancel first, which must keep it, then OK, which must
    // remove it. The node stays selected between them.
    Prompt.ExpectMessageDlg("Are you sure you want to delete the folder \"Follow up this week\" and its sub-folders?", mrCancel);
    tab.ActionDelete->Execute();
    ASSERT_NE(TreeChild(TreeChild(Root(tab, "My Contracts"), "Inbox"), "Follow up this week"), nullptr) << "Cancel keeps it";
    Prompt.ExpectMessageDlg("NOTE: All contract(s) under this folder and its sub-folders will be moved to the inbox.", mrOk);
    tab.ActionDelete->Execute();
    EXPECT_EQ(TreeChild(TreeChild(Root(tab, "My Contracts"), "Inbox"), "Follow up this week"), nullptr);
    EXPECT_EQ(tree.Selected()->Text(), "Inbox") << "the selection moves to the parent";
    // A question that was expected but not asked would still be queued; Pending() puts it into the
    // failure message.
    ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
    Close();
  }

  // A second session.
  TFrameContractManagement& again = OpenContractTab();
  TTreeView& tree = *again.FrameTreeView->TreeView;
  EXPECT_EQ(ChildTexts(TreeChild(Packaging(again), "Cartons and trays")), std::vector<std::string>{});
  EXPECT_EQ(ChildTexts(TreeChild(AllInbox(again), "Services")), std::vector<std::string>{"Northern Europe"});
  tree.SetSelected(Packaging(again));
  // As in the first session, the grid needs the events processed before it lists the selected
  // folder's contracts.
  QApplication::processEvents();
  EXPECT_TRUE(Lists(GridNames(again), paper)) << "the dropped contract lies in Packaging";
  EXPECT_EQ(TreeChild(Root(again, "Saved Searches"), "Waiting for approval or revision"), nullptr);
  // Another saved search is still there, so the deletion removed the chosen one and not the whole
  // branch.
  EXPECT_NE(TreeChild(Root(again, "Saved Searches"), "Master services agreements"), nullptr);
  EXPECT_EQ(TreeChild(TreeChild(Root(again, "My Contracts"), "Inbox"), "Follow up this week"), nullptr);
}

}  // namespace
