// The attendees of several contracts as the sample buyer changes them in the composed program:
// the contract tab, All Contracts' "Northern Europe" folder, both contracts selected, "&Manage
// Attendees...", the shared party renamed, a supplier's attendee removed from every contract it
// is in, OK; a second session finds both contracts changed.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>

#include "client/contracts/UnitContractGridModel.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/ui/UnitFormQVContractsAttendeeManager.h"
#include "client/contracts/ui/UnitFrameContractManagement.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/app/RoadTestSupport.h"
#include "tools/localservice/LocalService.h"

namespace {

// Walks the sponsor's session from the tree to the attendee manager and back to the stored
// contracts. A dialog or question is scripted with Prompt before the action that opens it runs, so
// each script executes inside the later Execute call. The fixture finds the folder, the tab and
// the grid rows by their shown text. The final checks use contracts requested afresh from the
// service after the first window is closed, so they test what was stored and not what the dialog
// held.
TTreeNode* ChildNamed(TTreeNode* node, const std::string& text) {
  // A null node falls through to a null result, so calls can be nested without checks between
  // levels. Expanding before the count also covers children that appear only once a node is
  // opened.
  if (node) node->Expand(false);
  for (int i = 0; node && i < node->Count(); ++i)
    if (node->Item(i)->Text() == text) return node->Item(i);
  return nullptr;
}

class ContractAttendeesRoad : public road_test::TSuiteServiceRoad {
protected:
  void SetUp() override {
    // The base set-up comes first because the lines below need Service. The changed answer must be
    // in place before OpenWindow signs on.
    TSuiteServiceRoad::SetUp();
    TXMLNode answer = LoadXML(road_test::NavigationConnectionAnswer(road_test::SaveDemoConnection(Service->Host(), "Local")));
    answer.SetAttribute("permissionusertypeid", "0");
    Service->SetAnswer("connection", answer.Xml());
  }

  TFrameContractManagement& OpenNorthernEurope() {
    OpenWindow();
    Window->FrameQuarnelTreeView->SelectNode(Window->FrameQuarnelTreeView->Root()->Child(0));
    QTabBar* bar = Window->PageControl->TabBar();
    for (int i = 0; i < bar->count(); ++i)
      if (bar->tabText(i).trimmed() == "Contract Management") bar->setCurrentIndex(i);
    auto* tab = dynamic_cast<TFrameContractManagement*>(Window->ContractManagementFrame());
    // Throws because the helper returns a reference: the ASSERT macros leave with a plain return
    // and would not compile here.
    if (!tab) throw std::runtime_error("the contract tab holds no contract frame");
    TTreeView& tree = *tab->FrameTreeView->TreeView;
    TTreeNode* root = nullptr;
    for (int i = 0; i < tree.TopLevelCount(); ++i)
      if (tree.TopLevelNode(i)->Text() == "All Contracts") root = tree.TopLevelNode(i);
    // Reads from the inside out: Inbox is looked up under the root, then Packaging, and so on. A
    // level that is missing anywhere gives one null folder at the end.
    TTreeNode* folder =
        ChildNamed(ChildNamed(ChildNamed(ChildNamed(root, "Inbox"), "Packaging"), "Cartons and trays"), "Northern Europe");
    if (!folder) throw std::runtime_error("the sample folder is not in the tree");
    tree.SetSelected(folder);
    return *tab;
  }

  // Without an attendee the party's own row is returned; with one, the matching child row. Party
  // names sit in column 1 and attendee names in column 2. A party row that lacks the attendee does
  // not end the search, and null means no match.
  static QTreeWidgetItem* Row(QTreeWidget& grid, const std::string& party, const std::string& attendee = {}) {
    for (int i = 0; i < grid.topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = grid.topLevelItem(i);
      if (item->text(1).toStdString() != party) continue;
      if (attendee.empty()) return item;
      for (int c = 0; c < item->childCount(); ++c)
        if (item->child(c)->text(2).toStdString() == attendee) return item->child(c);
    }
    return nullptr;
  }
};

TEST_F(ContractAttendeesRoad, APartyRenamedAndASupplierRemovedInBothContractsAreSeenInTheNextSession) {
  {
    TFrameContractManagement& tab = OpenNorthernEurope();
    TContractGridModel& grid = tab.FrameContractGrid->Model();
    ASSERT_EQ(grid.RowCount(), 2);
    tab.UpdateActions();
    EXPECT_FALSE(tab.ActionManageAttendees->Enabled()) << "nothing selected yet";
    grid.SetRowSelected(0, true);
    grid.SetRowSelected(1, true);
    tab.UpdateActions();
    ASSERT_TRUE(tab.ActionManageAttendees->Visible());
    ASSERT_TRUE(tab.ActionManageAttendees->Enabled());
    // Runs during ActionManageAttendees->Execute() below, while the captured locals are still
    // alive. Checks inside use EXPECT followed by an explicit return, since the lambda must return
    // a modal result.
    Prompt.ExpectModal("TFormQVContractsAttendeeManager", [&](IModalForm& modal) -> TModalResult {
      auto& form = dynamic_cast<TFormQVContractsAttendeeManager&>(modal);
      QTreeWidget& rows = *form.Frame->Grid;
      EXPECT_EQ(rows.topLevelItemCount(), 3) << "Buyer Ltd once, and each supplier";
      QTreeWidgetItem* buyer = Row(rows, "Buyer Ltd");
      EXPECT_NE(buyer, nullptr);
      if (!buyer) return mrCancel;
      EXPECT_EQ(buyer->childCount(), 1) << "Tess is in both contracts, shown once";
      buyer->setSelected(true);
      Prompt.ExpectInputQuery("Please enter the new name for this contract party:", true, "Buyer Limited");
      form.Frame->ActionRename->Execute();
      // Drops the renamed party from the selection, so that the removal concerns Nora North alone.
      rows.clearSelection();
      QTreeWidgetItem* nora = Row(rows, "Northwind Packaging", "Nora North");
      EXPECT_NE(nora, nullptr);
      if (!nora) return mrCancel;
      nora->setSelected(true);
      Prompt.ExpectMessageDlg("Are you sure you want to remove the attendee \"Nora North\"?", mrOk);
      form.Frame->ActionRemove->Execute();
      // Searches again by text and leaves the old pointer alone, as its item may no longer exist
      // after the removal.
      EXPECT_EQ(Row(rows, "Northwind Packaging", "Nora North"), nullptr);
      form.ButtonOK->click();
      return form.ModalResult();
    });
    tab.ActionManageAttendees->Execute();
    ASSERT_TRUE(Prompt.Done());
    Close();
  }

  OpenNorthernEurope();
  for (const char* id : {"7001", "7010"}) {
    auto contract = TQVContract::Create();
    // The new object is given nothing but its id, so the values checked below come from the
    // service's answer.
    contract->GetContractID().SetAsString(id);
    ASSERT_TRUE(RequestDataObject(*GQuarnelServer, *contract));
    TQVContractParty* buyer = contract->GetParties().FindPartyByCompany("420", false);
    ASSERT_NE(buyer, nullptr) << id;
    EXPECT_EQ(buyer->GetName().GetAsString(), "Buyer Limited") << id;
    EXPECT_EQ(contract->FindAttendeeByUser("501", false), nullptr) << id;
    // Removing an attendee must not cost either contract its owner.
    ASSERT_NE(contract->GetOwner(), nullptr) << id;
  }
}

}  // namespace
