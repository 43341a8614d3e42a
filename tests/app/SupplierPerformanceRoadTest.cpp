// The supplier performance road as the sample buyer walks it in the composed program over the
// stand-in's sample scorecards: the main window's supplier performance tab, My Scorecards, the
// steel scorecard's page, its sessions; the logistics scorecard deleted; a second session no
// longer lists it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <QApplication>
#include <QTabBar>
#include <QThread>

#include "client/performance/ui/UnitFrameQVSupplierPerformanceManagement.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/app/RoadTestSupport.h"

namespace {

constexpr const char* Steel = "SC-2026-01 - Steel supplier performance 2026";
constexpr const char* Logistics = "SC-2026-02 - Logistics partner review";

TTreeNode* Child(TTreeNode* node, const std::string& text) {
  for (int i = 0; node && i < node->Count(); ++i)
    if (node->Item(i)->Text() == text) return node->Item(i);
  return nullptr;
}

class SupplierPerformanceRoad : public road_test::TSuiteServiceRoad {
protected:
  // The main window on the sample connection with its supplier performance tab clicked.
  TFrameSupplierPerformanceManagement& OpenModuleTab() {
    OpenWindow();
    Window->FrameQuarnelTreeView->SelectNode(Window->FrameQuarnelTreeView->Root()->Child(0));
    EXPECT_TRUE(Window->TabsheetSupplierPerformanceManagement->TabVisible()) << "the buyer rates suppliers";
    QTabBar* bar = Window->PageControl->TabBar();
    for (int i = 0; i < bar->count(); ++i)
      if (bar->tabText(i).trimmed() == "Supplier Performance Management") bar->setCurrentIndex(i);
    auto* frame = dynamic_cast<TFrameSupplierPerformanceManagement*>(Window->SupplierPerformanceFrame());
    if (!frame) throw std::runtime_error("the supplier performance tab holds no scorecard frame");
    return *frame;
  }
  static TTreeNode* Expanded(TTreeNode* node) {
    if (node) node->Expand(false);
    return node;
  }
  // The screen as the window system shows it: the browser's page is drawn outside the widget tree.
  void Shot(const QString& path) {
    Settle(nullptr);
    Window->grab().save(path);
  }
  static void Settle(IWebBrowser* browser) {
    if (browser) browser->WaitForDocument(20000);
    for (int i = 0; i < 20; ++i) {
      QApplication::processEvents();
      QThread::msleep(100);
    }
  }
};

TEST_F(SupplierPerformanceRoad, AScorecardDeletedOnTheModuleTabIsGoneInTheNextSession) {
  TFrameSupplierPerformanceManagement& frame = OpenModuleTab();
  TTreeView& tree = *frame.FrameTreeView->TreeView;
  TTreeNode* root = tree.GetFirstNode();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Text(), "Supplier Performance Management");
  EXPECT_EQ(frame.PageStylesheet(), "ScorecardDashboard.xsl") << "the first showing refreshes once";
  EXPECT_EQ(tree.Selected(), root);
  TTreeNode* mine = Expanded(Child(root, "My Scorecards"));
  TTreeNode* steel = Expanded(Child(mine, Steel));
  ASSERT_NE(steel, nullptr);
  tree.SetSelected(steel);
  EXPECT_EQ(frame.PageStylesheet(), "Scorecard.xsl");
  EXPECT_NE(frame.PageHTML().find("Q2 2026 review"), std::string::npos);
  if (const char* folder = std::getenv("ROAD_SCREENSHOTS")) {
    Window->setGeometry(0, 0, 1400, 900);
    Settle(frame.WebBrowser);
    Shot(QString::fromStdString(std::string(folder) + "/supplier-performance-scorecard.png"));
    tree.SetSelected(root);
    Settle(frame.WebBrowser);
    Shot(QString::fromStdString(std::string(folder) + "/supplier-performance-dashboard.png"));
    tree.SetSelected(Child(Expanded(Child(steel, "Sessions")), "Q1 2026 review"));
    Settle(frame.WebBrowser);
    Shot(QString::fromStdString(std::string(folder) + "/supplier-performance-session.png"));
  }
  TTreeNode* logistics = Expanded(Child(mine, Logistics));
  ASSERT_NE(logistics, nullptr);
  tree.SetSelected(logistics);
  ASSERT_TRUE(frame.ActionDeleteScorecard->isEnabled());
  Prompt.ExpectMessageDlg("Deleting this scorecard will also delete all sessions and evaluations", mrOk);
  frame.ActionDeleteScorecard->trigger();
  ASSERT_TRUE(Prompt.Done());
  EXPECT_EQ(Child(mine, Logistics), nullptr);
  Close();

  // A second session: the module tab lists the steel scorecard only.
  TFrameSupplierPerformanceManagement& again = OpenModuleTab();
  TTreeNode* list = Expanded(Child(again.FrameTreeView->TreeView->GetFirstNode(), "My Scorecards"));
  ASSERT_NE(list, nullptr);
  EXPECT_NE(Child(list, Steel), nullptr);
  EXPECT_EQ(Child(list, Logistics), nullptr);
}

}  // namespace
