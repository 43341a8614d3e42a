// The supplier network as the sample buyer walks it in the composed program over the stand-in:
// the supplier tab's workspace on "Steel suppliers", "Dezuveze Zazazaroz...", a search for
// castings suppliers, two of them ticked (Nordwerk shows as imported already), "Import Checked
// Suppliers...", the profile options with the Quality profile ticked and the network's D-U-N-S
// numbers mapped onto the subdomain's own field, OK; a second session lists both companies in
// the folder with their users, and the network window shows them as imported.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>

#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "client/shell/ui/UnitFrameQVImportListView.h"
#include "client/shell/ui/UnitModuleFrames.h"
#include "client/suppliers/UnitCompanyImport.h"
#include "client/suppliers/UnitQVSupplierNetwork.h"
#include "client/suppliers/ui/UnitFormQVCompanyImport.h"
#include "client/suppliers/ui/UnitFormQVImportSupplierNetworkCompanies.h"
#include "client/suppliers/ui/UnitFormQVSupplierNetwork.h"
#include "client/suppliers/ui/UnitFrameCompaniesAndUsers.h"
#include "client/suppliers/ui/UnitFrameQVCompanySearchGrid.h"
#include "client/suppliers/ui/UnitFrameQVSupplierNetworkResultsGrid.h"
#include "client/suppliers/ui/UnitFrameSupplierManagement.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/app/RoadTestSupport.h"

namespace {

// Drives a chain of dialogs from inside their own modal calls: the test queues handlers on Prompt,
// then executes an action, and the handlers run while that action is still waiting for its window
// to be left. The fixture brings the workspace to one category and offers lookups by company name.
// ShownForm finds the live dialog, as the handlers do not use the IModalForm they are given. The
// names picked in the first handler stay in a local list, which ties together the network window,
// the folder and the second session.
template <class T>
T* ShownForm() {
  // A closed dialog that is not yet destroyed can still be a top-level widget, so only a visible
  // one counts. The result is null when no visible window is a T, and callers test for that before
  // use.
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<T*>(widget); form && form->isVisible()) return form;
  return nullptr;
}

// Without ROAD_SCREENSHOTS in the environment this returns at once, so an ordinary run writes no
// pictures.
void Shoot(QWidget& window, const std::string& name) {
  const char* folder = std::getenv("ROAD_SCREENSHOTS");
  if (!folder) return;
  // Handling one event can post others, such as layout and paint requests, so several passes are
  // made before the window is grabbed.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

class SupplierNetworkRoad : public road_test::TSuiteServiceRoad {
protected:
  // The returned frame belongs to the open window, so it must be fetched again after Close().
  TFrameCompaniesAndUsers& OpenWorkspaceOnSteel() {
    OpenWindow();
    Window->FrameQuarnelTreeView->SelectNode(Window->FrameQuarnelTreeView->Root()->Child(0));
    QTabBar* bar = Window->PageControl->TabBar();
    // If no caption matches, the current tab stays as it is; a missing workspace is then reported
    // by the throw below.
    for (int i = 0; i < bar->count(); ++i)
      if (bar->tabText(i).trimmed() == "Supplier Information Management") bar->setCurrentIndex(i);
    auto* tab = dynamic_cast<TFrameSupplierManagement*>(Window->SupplierManagementFrame());
    if (!tab) throw std::runtime_error("the supplier tab holds no workspace");
    TFrameCompaniesAndUsers& frame = *tab->Workspace;
    TTreeNode* root = frame.RootCategoryNode();
    // A missing category raises no error here. In the first session it would show up later, where
    // the import dialog is expected to name "Steel suppliers" as its folder.
    for (int i = 0; root && i < root->Count(); ++i)
      if (root->Item(i)->Text() == "Steel suppliers") frame.TreeViewCategories->SetSelected(root->Item(i));
    frame.ListViewCompanies->clearSelection();
    frame.SetCommandFocus(TWorkspaceFocus::wfTree);
    return frame;
  }
  // Gives the first row with that name, or -1. Placeholder rows are ruled out before their XML is
  // asked for, so the order of the two conditions matters.
  static int RowOf(TFrameCompaniesAndUsers& frame, const std::string& name) {
    for (int row = 0; row < frame.Rows().Count(); ++row)
      if (!frame.Rows().IsPlaceholder(row) && frame.Rows().RowXml(row).GetAttribute("name") == name) return row;
    return -1;
  }
  // Reads the users through the screen: selecting the company's row fills the user list. The call
  // therefore replaces the current company selection.
  static std::vector<std::string> UsersShown(TFrameCompaniesAndUsers& frame, int row) {
    frame.ListViewCompanies->selectionModel()->select(frame.ListViewCompanies->model()->index(row, 0),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QApplication::processEvents();
    std::vector<std::string> users;
    for (int i = 0; i < frame.ListViewUsers->ItemCount(); ++i) users.push_back(frame.ListViewUsers->Items(i)->Caption());
    return users;
  }
  // Runs the window's network search with one company-name clause.
  static void SearchFor(TFormQVSupplierNetwork& form, const std::string& contains) {
    auto search = TQVCompanySearch::Create();
    // The text goes into the attribute unescaped, so it must hold no quote, ampersand or less-than
    // sign.
    search->SetXML("<qn:companysearch xmlns:qn=\"quarnel-node-2.2\"><qn:searchclausegroup><qn:companysearchclause "
                   "companysearchfield=\"0\" operator=\"6\" value=\"" + contains + "\"/></qn:searchclausegroup></qn:companysearch>");
    // What the search grid's Execute hands the window.
    form.FrameSearchGrid->OnExecuteSearch(form.FrameSearchGrid, *search);
  }
};

TEST_F(SupplierNetworkRoad, TickedNetworkCompaniesAreImportedIntoTheFolderAndSeenInTheNextSession) {
  TFrameCompaniesAndUsers& frame = OpenWorkspaceOnSteel();
  // Refreshes the action for the selection just made, so that the check below reads its present
  // state.
  frame.ActionSupplierNetwork->Update();
  ASSERT_TRUE(frame.ActionSupplierNetwork->Enabled()) << "the demo user holds right 520";

  std::vector<std::string> chosen;
  Prompt.ExpectModal("TFormQVSupplierNetwork", [&](IModalForm&) -> TModalResult {
    auto* form = ShownForm<TFormQVSupplierNetwork>();
    EXPECT_NE(form, nullptr);
    // A gtest ASSERT returns void and cannot be used in a handler that returns a TModalResult,
    // hence an EXPECT followed by an explicit return.
    if (!form) return mrCancel;
    EXPECT_EQ(form->windowTitle().toStdString(), "Quarnel Dezuveze Zazazaroz");
    EXPECT_FALSE(form->ActionImportCheckedSuppliers->Enabled());
    SearchFor(*form, "Castings");
    EXPECT_NE(form->StatusText().find("results found"), std::string::npos) << form->StatusText();
    TSupplierNetworkResultsModel& model = form->FrameResultsGrid->Model();
    EXPECT_GT(model.RowCount(), 2);
    // Two bidders that are not in the subdomain yet.
    for (int row = 0; row < model.RowCount() && chosen.size() < 2; ++row) {
      TQVCompany& company = model.RowCompany(row);
      // A company imported earlier is not in state snsUnticked and is passed over, so both names
      // in the list stand for new imports.
      if (model.Row(row).State != snsUnticked || company.GetPermissionUserTypeID().GetAsInteger() != 1) continue;
      form->FrameResultsGrid->ToggleRow(row);
      chosen.push_back(company.GetName().GetAsString());
    }
    EXPECT_EQ(chosen.size(), 2u);
    QTableView& grid = *form->FrameResultsGrid->Grid;
    // Selecting is separate from ticking: it only gives the details pane a company to show, and
    // row 0 need not be one of the two chosen.
    grid.selectionModel()->select(grid.model()->index(0, 2), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_NE(form->FrameDetails->Html().find("Contacts"), std::string::npos);
    if (std::getenv("ROAD_SCREENSHOTS")) form->resize(1400, 900);
    Shoot(*form, "supplier-network");
    // Opens the import dialog on top of this one and returns after its handler has finished, so
    // the result and the row states can be checked straight away.
    form->ActionImportCheckedSuppliers->Execute();
    EXPECT_TRUE(form->Result());
    for (int row = 0; row < model.RowCount(); ++row)
      if (std::find(chosen.begin(), chosen.end(), model.RowCompany(row).GetName().GetAsString()) != chosen.end())
        EXPECT_EQ(model.Row(row).State, snsImported) << "the window shows the import at once";
    // The import is already done at this point; cancelling merely leaves the window.
    return mrCancel;
  });
  // Queued beside the first handler but run nested within it, when the import action opens this
  // dialog.
  Prompt.ExpectModal("TFormQVImportSupplierNetworkCompanies", [&](IModalForm&) -> TModalResult {
    auto* form = ShownForm<TFormQVImportSupplierNetworkCompanies>();
    EXPECT_NE(form, nullptr);
    if (!form) return mrCancel;
    EXPECT_EQ(form->windowTitle().toStdString(), "Import from Dezuveze Zazazaroz");
    EXPECT_EQ(form->EditFolder->text().toStdString(), "Steel suppliers");
    EXPECT_TRUE(form->PageControlAdvancedOptions->isHidden());
    Shoot(*form, "supplier-network-import");
    form->ButtonAdvancedOptions->click();
    EXPECT_FALSE(form->PageControlAdvancedOptions->isHidden());
    EXPECT_EQ(form->ButtonAdvancedOptions->text().toStdString(), "<< Profile &Options");
    // The Quality profile ticked; its D-U-N-S field takes the network's column of that name.
    TCompanyImportProfileChoice& choice = form->FrameProfiles->Choice();
    for (int row = 0; row < choice.Count(); ++row)
      if (choice.Schema(row).GetName().GetAsString() == "Quality") choice.Toggle(row);
    // Proves that the toggle ticked the profile: had "Quality" been ticked beforehand, Toggle
    // would have cleared it and the count would not be 1.
    EXPECT_EQ(form->FrameProfiles->GetTickedSchemas().size(), 1u);
    form->PageControlAdvancedOptions->SetActivePage(form->TabSheetImportFields);
    // Comes after the profile is ticked, so that the profile's own field is there for a column to
    // be mapped to.
    form->RebuildImportFields();
    TFrameQVImportListView& list = *form->FrameImportListView;
    const std::vector<std::string> header = SplitLine(form->Lines().at(0), ",", "\"");
    // When the name is absent, find gives the end and the index equals the column count: with 5
    // columns it is 5, which fails the check below and leaves before a column is mapped.
    const int duns = static_cast<int>(std::find(header.begin(), header.end(), "DunsNumber") - header.begin());
    EXPECT_LT(duns, static_cast<int>(header.size()));
    if (duns >= static_cast<int>(header.size())) return mrCancel;
    list.SetColumnField(duns, "201");
    Shoot(*form, "supplier-network-import-fields");
    form->ButtonOK->click();
    return mrNone;
  });
  Prompt.ExpectMessageDlg("The import has completed.  The record(s) were successfully imported.", mrOk);
  // Blocks until the network window is left, so the expectations above must all be queued before
  // it.
  frame.ActionSupplierNetwork->Execute();
  ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
  // The streamed message is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(Prompt.Unexpected.empty()) << Prompt.Unexpected.front();
  // Failed EXPECTs in the handlers do not stop the test, so the size is asserted before the list
  // is indexed.
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_GE(RowOf(frame, chosen[0]), 0) << "the folder shows the import at once";
  Close();

  // A second session: both companies in the folder, each with its users from the network.
  TFrameCompaniesAndUsers& again = OpenWorkspaceOnSteel();
  for (const std::string& name : chosen) {
    SCOPED_TRACE(name);
    const int row = RowOf(again, name);
    // Asserted because the lines below use the row as an index, and -1 would not be one.
    ASSERT_GE(row, 0);
    EXPECT_FALSE(again.Rows().RowXml(row).GetAttribute("suppliernetworkcompanyid").empty());
    EXPECT_FALSE(UsersShown(again, row).empty());
  }
  // The network window of the new session shows them as imported.
  Prompt.ExpectModal("TFormQVSupplierNetwork", [&](IModalForm&) -> TModalResult {
    auto* form = ShownForm<TFormQVSupplierNetwork>();
    if (!form) return mrCancel;
    SearchFor(*form, "Castings");
    TSupplierNetworkResultsModel& model = form->FrameResultsGrid->Model();
    // Each comparison adds 0 or 1, so a total of 2 needs both names present and marked as
    // imported.
    int imported = 0;
    for (int row = 0; row < model.RowCount(); ++row)
      if (std::find(chosen.begin(), chosen.end(), model.RowCompany(row).GetName().GetAsString()) != chosen.end())
        imported += model.Row(row).State == snsImported;
    EXPECT_EQ(imported, 2);
    return mrCancel;
  });
  again.ActionSupplierNetwork->Execute();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
}

}  // namespace
