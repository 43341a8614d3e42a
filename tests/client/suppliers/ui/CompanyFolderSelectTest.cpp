// "Select Folder" over the stand-in's sample folders: the root is a choice of its own, folders
// load when first expanded, and OK needs a folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include "client/suppliers/UnitQVCompany.h"
#include "client/suppliers/ui/UnitFormQVCompanyFolderSelect.h"
#include "client/suppliers/ui/UnitFrameQVCompanyFolderSelect.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/TestFolders.h"
#include "tests/client/suppliers/ui/SuppliersUiTestSupport.h"

namespace {

class CompanyFolderSelect : public TSuppliersServiceTest {};

TEST_F(CompanyFolderSelect, TheSampleFoldersAreChosenFromTheTree) {
  TFormQVCompanyFolderSelect form;
  form.Frame->Load();
  TTreeView& tree = *form.Frame->TreeView;
  ASSERT_EQ(tree.TopLevelCount(), 1);
  TTreeNode* root = tree.TopLevelNode(0);
  EXPECT_EQ(root->Text(), "All Categories");
  EXPECT_TRUE(root->Expanded());
  EXPECT_EQ(root->ImageIndex(), 1) << "the open folder";
  // The root itself is a choice: the caller gets the root object.
  EXPECT_NE(dynamic_cast<TQVCompanyCategoryRoot*>(form.SelectedFolder()), nullptr);
  ASSERT_EQ(root->Count(), 2);
  TTreeNode* steel = root->Item(0);
  TTreeNode* logistics = root->Item(1);
  EXPECT_EQ(steel->Text(), "Steel suppliers");
  EXPECT_EQ(logistics->Text(), "Logistics");
  // A received folder with no sub-folders shows no expander; one with them does.
  EXPECT_NE(logistics->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  EXPECT_EQ(logistics->Count(), 0);
  ASSERT_EQ(steel->Count(), 1);
  steel->Expand(false);
  EXPECT_EQ(steel->ImageIndex(), 1);
  steel->Collapse(false);
  EXPECT_EQ(steel->ImageIndex(), 0);
  tree.SetSelected(steel->Item(0));
  ASSERT_NE(form.SelectedFolder(), nullptr);
  EXPECT_EQ(form.SelectedFolder()->GetName().GetAsString(), "Sheet metal");
  EXPECT_EQ(form.SelectedFolder()->GetCategoryID().GetAsString(), "3");

  form.resize(360, 420);
  form.show();
  QApplication::processEvents();
  form.grab().save(QString::fromStdString(TestOutputPath("company-folder-select.png")));
  form.hide();

  tree.clearSelection();
  tree.setCurrentItem(nullptr);
  ASSERT_EQ(form.SelectedFolder(), nullptr);
  std::string message;
  try {
    form.ButtonOKClick();
  } catch (const std::exception& error) {
    message = error.what();
  }
  EXPECT_EQ(message, "Please select a folder.");
  EXPECT_EQ(form.ModalResult(), mrNone) << "the dialog stays open";
}

// A folder the answer left unreceived shows an expander until it is expanded and loaded.
TEST_F(CompanyFolderSelect, AnUnreceivedFolderLoadsWhenExpanded) {
  TFrameQVCompanyFolderSelect frame;
  frame.Root = TQVDataObjectFactory::CreateObjectFromXML<TQVCompanyCategoryRoot>(
      std::string("<qn:companycategoryroot ") + Qn +
          " received=\"1\"><qn:companycategories><qn:companycategory categoryid=\"1\" name=\"Steel suppliers\"/>"
          "</qn:companycategories></qn:companycategoryroot>",
      true);
  frame.Rebuild();
  TTreeNode* steel = frame.TreeView->TopLevelNode(0)->Item(0);
  EXPECT_EQ(steel->Count(), 0);
  EXPECT_EQ(steel->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  steel->Expand(false);
  ASSERT_EQ(steel->Count(), 1) << "the service's folder has one sub-folder";
  EXPECT_EQ(steel->Item(0)->Text(), "Sheet metal");
}

}  // namespace
