// The page list that stands in for a page control's tabs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QApplication>

#include "client/shell/ui/UnitFramePageControlTreeView.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/TestFolders.h"

namespace {

// Places a tree frame beside a page control with hidden tabs and checks that the two stay in step.
// A selection in the tree passes through the page control's OnChanging and OnChange handlers,
// which log their sender and can refuse. Changes made from code go the other way, through
// SelectActivePage, RefreshPage and RemovePage, and must leave that log empty. The fixture
// finishes the page control, its handlers and the images before it attaches the frame, so calls
// made during the attachment would show in the log.
class PageControlTreeViewTest : public ::testing::Test {
protected:
  PageControlTreeViewTest() {
    Window.resize(520, 300);
    Frame = CreateFrame<TFramePageControlTreeView>(&Window);
    Frame->setGeometry(0, 0, 180, 300);
    Pages = new TPageControl(&Window, "PageControl");
    Pages->setGeometry(180, 0, 340, 300);
    for (const char* caption : {"General", "Suppliers", "Documents"}) {
      auto* sheet = new TTabSheet(Pages, std::string("TabSheet") + caption, caption);
      // The tabs are hidden because the tree takes their place.
      sheet->SetTabVisible(false);
      Sheets.push_back(sheet);
    }
    Pages->SetActivePage(Sheets[1]);
    Pages->OnChanging = [this](QObject* sender, bool& allowChange) {
      // Logged before the answer is given, so a refused change leaves an entry too.
      Calls.push_back(std::string("changing from ") + (sender == Frame->TreeView ? "tree" : "other"));
      allowChange = Allow;
    };
    Pages->OnChange = [this](QObject* sender) {
      Calls.push_back(std::string("change from ") + (sender == Frame->TreeView ? "tree" : "other"));
    };
    Pictures = new TImageList(&Window);
    for (int i = 0; i < 3; ++i) {
      QPixmap pixmap(16, 16);
      // Hues 0, 100 and 200 give three clearly different squares in the saved picture.
      pixmap.fill(QColor::fromHsv(i * 100, 200, 220));
      Pictures->Add(QIcon(pixmap));
    }
    Frame->TreeView->SetImages(Pictures);
    // Comes last on purpose: the nodes are built from the sheets, the active page and the images
    // set above.
    Frame->SetPageControl(Pages);
    Window.show();
  }

  std::vector<int> StateImages() const {
    std::vector<int> states;
    // Walks the nodes in tree order, so the list lines up with Sheets; the tests expect 4 for the
    // active page and 5 for the others.
    for (TTreeNode* node = Frame->TreeView->GetFirstNode(); node; node = node->GetNext())
      states.push_back(node->StateIndex());
    return states;
  }

  QWidget Window;
  TFramePageControlTreeView* Frame = nullptr;
  TPageControl* Pages = nullptr;
  TImageList* Pictures = nullptr;
  std::vector<TTabSheet*> Sheets;
  std::vector<std::string> Calls;
  bool Allow = true;
};

TEST_F(PageControlTreeViewTest, OneNodePerSheetWithTheActivePageSelectedQuietly) {
  TTreeView* tree = Frame->TreeView;
  ASSERT_EQ(tree->TopLevelCount(), 3);
  EXPECT_EQ(tree->NodeCount(), 3);
  for (int i = 0; i < 3; ++i) {
    TTreeNode* node = tree->TopLevelNode(i);
    EXPECT_EQ(node->Text(), Sheets[static_cast<size_t>(i)]->Caption());
    EXPECT_EQ(node->ImageIndex(), i);
    EXPECT_EQ(node->SelectedIndex(), i);
    EXPECT_EQ(TFramePageControlTreeView::PageOfNode(node), Sheets[static_cast<size_t>(i)]);
    EXPECT_EQ(Frame->NodeOfPage(Sheets[static_cast<size_t>(i)]), node);
  }
  EXPECT_EQ(tree->Selected(), tree->TopLevelNode(1));
  EXPECT_EQ(StateImages(), (std::vector<int>{5, 4, 5}));
  // Selecting the active page's node while attaching is no user action, so neither handler may
  // have been called.
  EXPECT_TRUE(Calls.empty());
  EXPECT_EQ(tree->ItemHeight(), 28);
  EXPECT_EQ(tree->visualItemRect(tree->TopLevelNode(0)).height(), 28);
  // Lets pending layout and paint events run before the window is grabbed.
  QApplication::processEvents();
  EXPECT_TRUE(Window.grab().save(QString::fromStdString(TestOutputPath("insp-page-tree.png"))));
}

TEST_F(PageControlTreeViewTest, SelectingANodeAsksThePageControlsHandlersWithTheTreeAsSender) {
  TTreeView* tree = Frame->TreeView;
  Allow = false;
  // A refusal has to undo the whole step: SetSelected returns false, page, selection and state
  // images stay on the second sheet, and OnChange is not called.
  EXPECT_FALSE(tree->SetSelected(tree->TopLevelNode(2)));
  EXPECT_EQ(Pages->ActivePage(), Sheets[1]);
  EXPECT_EQ(tree->Selected(), tree->TopLevelNode(1));
  EXPECT_EQ(StateImages(), (std::vector<int>{5, 4, 5}));
  EXPECT_EQ(Calls, std::vector<std::string>{"changing from tree"});

  Calls.clear();
  Allow = true;
  EXPECT_TRUE(tree->SetSelected(tree->TopLevelNode(2)));
  EXPECT_EQ(Pages->ActivePage(), Sheets[2]);
  EXPECT_EQ(StateImages(), (std::vector<int>{5, 5, 4}));
  EXPECT_EQ(Calls, (std::vector<std::string>{"changing from tree", "change from tree"}));

  // The page control's own change from code, shown with SelectActivePage, asks nobody.
  Calls.clear();
  Pages->SetActivePage(Sheets[0]);
  // Setting the active page from code does not rely on the tree following by itself; this call
  // moves the selection and the state images.
  Frame->SelectActivePage();
  EXPECT_EQ(tree->Selected(), tree->TopLevelNode(0));
  EXPECT_EQ(StateImages(), (std::vector<int>{4, 5, 5}));
  EXPECT_TRUE(Calls.empty());
}

TEST_F(PageControlTreeViewTest, RefreshPageShowsARenameAndRemovePageDropsTheNode) {
  Sheets[2]->SetCaption("Attachments");
  // The node keeps its own copy of the caption, so a rename shows only after RefreshPage.
  EXPECT_EQ(Frame->TreeView->TopLevelNode(2)->Text(), "Documents");
  Frame->RefreshPage(Sheets[2]);
  EXPECT_EQ(Frame->TreeView->TopLevelNode(2)->Text(), "Attachments");

  Frame->RemovePage(Sheets[0]);
  EXPECT_EQ(Frame->TreeView->TopLevelCount(), 2);
  EXPECT_EQ(Frame->NodeOfPage(Sheets[0]), nullptr);
  // The selection follows the page and not the position: the second sheet's node has become the
  // first in the tree and is still selected.
  EXPECT_EQ(Frame->TreeView->Selected(), Frame->NodeOfPage(Sheets[1]));
  EXPECT_EQ(Pages->ActivePage(), Sheets[1]);
  EXPECT_TRUE(Calls.empty());
  Frame->RefreshPage(Sheets[0]);  // no node: nothing happens
  EXPECT_EQ(Frame->TreeView->TopLevelCount(), 2);
}

}  // namespace
