// The contract workflow road as the sample buyer walks it in the composed program over the
// stand-in's sample contracts: in the "Northern Europe" folder the Northwind contract gets a note
// written in "Contract Note" and is submitted for approval from its page's links (the search
// panel opened on the way); a second session finds the contract in Approval with its note.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QThread>

#include "client/contracts/UnitContractGridModel.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/contracts/ui/UnitFormQVContractWorkflowDialogs.h"
#include "client/contracts/ui/UnitFrameContractManagement.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesNotes.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/app/RoadTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "GLOBAL/GlobalXMLUtilities.h"

namespace {

// Expands the node before looking through its direct children and returns the first whose text
// matches exactly. A null node gives null, so calls can be nested without a check at each level.
TTreeNode* ContractChild(TTreeNode* node, const std::string& text) {
  if (node) node->Expand(false);
  for (int i = 0; node && i < node->Count(); ++i)
    if (node->Item(i)->Text() == text) return node->Item(i);
  return nullptr;
}

// Does the same for the top level of the tree, where there is no parent node to expand.
TTreeNode* ContractRoot(TTreeView& tree, const std::string& text) {
  for (int i = 0; i < tree.TopLevelCount(); ++i)
    if (tree.TopLevelNode(i)->Text() == text) return tree.TopLevelNode(i);
  return nullptr;
}

// Does nothing unless ROAD_SCREENSHOTS is set. Five rounds of events let pending painting happen;
// there is no further waiting, so a caller whose content loads slowly has to wait first.
void ShootForm(QWidget& window, const std::string& name) {
  const char* folder = std::getenv("ROAD_SCREENSHOTS");
  if (!folder) return;
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

class ContractWorkflowRoad : public road_test::TSuiteServiceRoad {
protected:
  void SetUp() override {
    TSuiteServiceRoad::SetUp();
    TXMLNode answer = LoadXML(road_test::NavigationConnectionAnswer(road_test::SaveDemoConnection(Service->Host(), "Local")));
    answer.SetAttribute("permissionusertypeid", "0");
    Service->SetAnswer("connection", answer.Xml());
  }

  TFrameContractManagement& OpenContractTab() {
    OpenWindow();
    // Only a screenshot run places, sizes and shows the window here, before the connection is
    // selected.
    if (std::getenv("ROAD_SCREENSHOTS")) {
      Window->move(0, 0);
      Window->resize(1400, 900);
      Window->show();
    }
    Window->FrameQuarnelTreeView->SelectNode(Window->FrameQuarnelTreeView->Root()->Child(0));
    QTabBar* bar = Window->PageControl->TabBar();
    for (int i = 0; i < bar->count(); ++i)
      if (bar->tabText(i).trimmed() == "Contract Management") bar->setCurrentIndex(i);
    auto* tab = dynamic_cast<TFrameContractManagement*>(Window->ContractManagementFrame());
    if (!tab) throw std::runtime_error("the contract tab holds no contract frame");
    return *tab;
  }

  // Walks from "All Contracts" down to "Northern Europe" and selects that folder, which the grid's
  // rows are then read from.
  static void SelectNorthernEurope(TFrameContractManagement& tab) {
    TTreeView& tree = *tab.FrameTreeView->TreeView;
    // The innermost call runs first. A level that is not found passes null outwards through the
    // remaining calls, so the one check below covers the whole path.
    TTreeNode* folder = ContractChild(
        ContractChild(ContractChild(ContractChild(ContractRoot(tree, "All Contracts"), "Inbox"), "Packaging"), "Cartons and trays"),
        "Northern Europe");
    if (!folder) throw std::runtime_error("the sample folder is not in the tree");
    tree.SetSelected(folder);
  }

  // Compares the name cell of each row exactly and returns the first match, or -1, which the
  // callers reject with ASSERT_GE. The column is looked up by its tag, so the order of the columns
  // does not matter.
  static int RowNamed(TContractGridModel& grid, const std::string& name) {
    for (int row = 0; row < grid.RowCount(); ++row)
      if (grid.Cell(grid.ColumnByTag(cgcName), row) == name) return row;
    return -1;
  }

};

// The first session sits in its own block, so its references to the frame and grid go out of scope
// with the window that Close() ends. The second session repeats the state and note checks on a
// newly opened window, which shows that both changes outlived the first.
TEST_F(ContractWorkflowRoad, ANotedAndSubmittedContractIsInApprovalInTheNextSession) {
  {
    TFrameContractManagement& tab = OpenContractTab();
    SelectNorthernEurope(tab);
    TContractGridModel& grid = tab.FrameContractGrid->Model();
    const int row = RowNamed(grid, "Northwind Packaging - corrugated cartons 2026");
    ASSERT_GE(row, 0);
    grid.SelectRow(row, false);
    // Lets events queued by the row selection run before the selected contract and the page are
    // read.
    QApplication::processEvents();
    ASSERT_NE(grid.SelectedContract(), nullptr);
    // Only a screenshot run comes through here, so nothing below may depend on it. Thirty rounds
    // of 100 ms give the search panel about three seconds to draw before the picture, and the
    // action is then run a second time.
    if (std::getenv("ROAD_SCREENSHOTS")) {
      tab.ActionSearch->Execute();
      for (int i = 0; i < 30; ++i) {
        QApplication::processEvents();
        QThread::msleep(100);
      }
      ShootForm(*Window, "contract-search-panel");
      tab.ActionSearch->Execute();
    }
    const std::string page = tab.PageHTML(TFrameContractManagement::pgContractList);
    ASSERT_NE(page.find("Submit for Approval"), std::string::npos) << "the page offers the workflow's links";

    // Registered before the add-note link is executed, since the editor is answered from within
    // that call. The cast to a reference throws if another form arrives.
    Prompt.ExpectModal("TFormQVContractNoteEditor", [](IModalForm& form) -> TModalResult {
      auto& editor = dynamic_cast<TFormQVContractNoteEditor&>(form);
      editor.MemoNotes->setPlainText("Volumes confirmed by Northwind.\nReady for approval.");
      if (std::getenv("ROAD_SCREENSHOTS")) editor.show();
      ShootForm(editor, "contract-note-editor-from-page");
      editor.ActionFinish->Execute();
      return mrNone;
    });
    // The note goes in before the transition, while the contract is still in the state whose page
    // offered the submit link. Each link action must report true, or the test stops here.
    ASSERT_TRUE(tab.ExecuteLinkAction("ActionWebBrowserAddNote", ""));
    ASSERT_TRUE(tab.ExecuteLinkAction("ActionWebBrowserPerformTransition", "value=1"));
    // These two checks read the state and the page of the running session; what was stored is
    // checked after reopening.
    EXPECT_EQ(grid.SelectedContract()->GetContractStateID().GetState(), contract_workflow::csApproval);
    EXPECT_NE(tab.PageHTML(TFrameContractManagement::pgContractList).find("Volumes confirmed by Northwind."), std::string::npos);

    Close();
  }

  // A second session.
  TFrameContractManagement& again = OpenContractTab();
  SelectNorthernEurope(again);
  TContractGridModel& grid = again.FrameContractGrid->Model();
  // The row is searched by name again, because an index from the first session says nothing about
  // the order in this grid.
  const int row = RowNamed(grid, "Northwind Packaging - corrugated cartons 2026");
  ASSERT_GE(row, 0);
  grid.SelectRow(row, false);
  QApplication::processEvents();
  ASSERT_NE(grid.SelectedContract(), nullptr);
  EXPECT_EQ(grid.SelectedContract()->GetContractStateID().GetState(), contract_workflow::csApproval);
  EXPECT_NE(again.PageHTML(TFrameContractManagement::pgContractList).find("Volumes confirmed by Northwind."), std::string::npos);
}

}  // namespace
