// The analysis window over the stand-in's sample project with the headless browser: the tree
// mirrors the model, the commands follow the selection, the commands whose dialogs this version
// does not have stay disabled with their hint, and a page's hidden fields call back into the
// window after the page has loaded.

#include <gtest/gtest.h>

#include <QTreeWidget>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelUserLocks.h"
#include "client/optimization/ui/UnitFormBidOptimizationAnalysis.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/rtl/MainLoop.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestPaths.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace {

class AnalysisWindow : public ::testing::Test, public permission_test::TSignedInWorld {
protected:
  AnalysisWindow() {
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    SetBidOptimizationAnalysisBrowserFactory([](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
  }
  ~AnalysisWindow() override {
    SetBidOptimizationAnalysisBrowserFactory({});
    GXslRootFolder = FXslRoot;
  }
  std::unique_ptr<TFormBidOptimizationAnalysis> Open() {
    TBidOptimizationAnalysisServices services = DefaultBidOptimizationAnalysisServices();
    services.UserId = [] { return std::string("42"); };
    services.SubdomainPermission = [](int) { return true; };
    services.ProjectPermission = [](int, int) { return true; };
    services.AttendeePermission = [](const TXMLNode& attendee, int permission) {
      const std::string role = GetNodeText(attendee, "*[local-name()='permissions']/@permissionroleid");
      return role == "1" ? permission != 1204 && permission != 1205 : role == "7" && permission == 1205;
    };
    auto form = std::make_unique<TFormBidOptimizationAnalysis>(nullptr, services, &Loop);
    EXPECT_TRUE(form->Analysis().Open(LoadXML("<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\"/>")));
    return form;
  }
  static TOptimizationNode* Scenario(TBidOptimizationAnalysis& a, const std::string& id) {
    for (int kind : {okPublished, okMyScenarios})
      if (TOptimizationNode* group = a.FindNodeOfKind(kind))
        for (auto& child : group->Children)
          if (child->Element.GetAttribute("boscenarioid") == id) return child.get();
    return nullptr;
  }

  TManualLoop Loop;
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};

private:
  std::string FXslRoot = GXslRootFolder;
};

TEST_F(AnalysisWindow, TheTreeAndTheCommandsFollowTheSelection) {
  auto form = Open();
  TBidOptimizationAnalysis& a = form->Analysis();
  ASSERT_EQ(form->TreeView->topLevelItemCount(), 1);
  QTreeWidgetItem* root = form->TreeView->topLevelItem(0);
  EXPECT_EQ(root->text(0).toStdString(), "Optimization");
  EXPECT_TRUE(root->isExpanded());
  EXPECT_EQ(form->TreeView->currentItem(), root);
  EXPECT_NE(form->WebBrowser->GetBodyText().find("Project #P-101: Steel tender"), std::string::npos);

  // A click on the published scenario: it is not the user's to delete or cut.
  TOptimizationNode* published = Scenario(a, "9001");
  form->TreeView->setCurrentItem(form->ItemOf(published));
  EXPECT_EQ(a.Selected(), published);
  EXPECT_TRUE(form->ActionRunScenario->Enabled());
  EXPECT_FALSE(form->ActionDelete->Enabled());
  EXPECT_FALSE(form->ActionCut->Enabled());
  EXPECT_TRUE(form->ActionCopy->Enabled());
  EXPECT_TRUE(form->ActionUnpublishScenario->Enabled());
  EXPECT_FALSE(form->ActionPublishScenario->Enabled());
  EXPECT_TRUE(form->ActionPublishScenario->Checked());
  // Expanding the item loads the scenario; its report nodes appear in the tree.
  form->ItemOf(published)->setExpanded(true);
  published = Scenario(a, "9001");
  ASSERT_TRUE(form->ItemOf(published));
  EXPECT_GE(form->ItemOf(published)->childCount(), 10);

  // The user's own scenario.
  form->TreeView->setCurrentItem(form->ItemOf(Scenario(a, "9002")));
  EXPECT_TRUE(form->ActionDelete->Enabled());
  EXPECT_TRUE(form->ActionCut->Enabled());
  EXPECT_TRUE(form->ActionPublishScenario->Enabled());
  EXPECT_FALSE(form->ActionPaste->Enabled());
  form->ActionCopy->Execute();
  EXPECT_TRUE(form->ActionPaste->Enabled()) << "the copy can be pasted";

  // Commands whose dialogs are not in this version stay disabled and say so.
  for (const char* name : {"ActionBidOptimizationSetup", "ActionEditProperties", "ActionNewAllocationConstraint",
                           "ActionSolverOptions", "ActionUpdateBids"}) {
    TAction* action = form->ActionList->FindAction(name, true);
    ASSERT_TRUE(action) << name;
    EXPECT_FALSE(action->Enabled()) << name;
    EXPECT_NE(action->Hint().find("not available in this version"), std::string::npos) << name;
  }
}

TEST_F(AnalysisWindow, APageCallsBackThroughItsHiddenFields) {
  auto form = Open();
  TBidOptimizationAnalysis& a = form->Analysis();
  form->TreeView->setCurrentItem(form->ItemOf(Scenario(a, "9002")));
  // The page names a constraint of the scenario: its node is selected.
  ASSERT_TRUE(form->WebBrowser->SetElementValue("ActionName", "op:scenario/op:constraints/op:constraint[@constraintid='C-2']"));
  form->WebBrowserDownloadComplete();
  ASSERT_TRUE(a.Selected());
  EXPECT_EQ(a.Selected()->Kind, okConstraint);
  EXPECT_EQ(form->TreeView->currentItem()->text(0).toStdString(), "Bids Inc share");
  EXPECT_NE(form->WebBrowser->GetBodyText().find("Bids Inc share"), std::string::npos) << "its page is shown";
  // A disabled command named by a page says it is not available.
  ASSERT_TRUE(form->WebBrowser->SetElementValue("ActionName", "ActionEditConstraintWeb"));
  ASSERT_TRUE(form->WebBrowser->SetElementValue("ActionData", "C-2"));
  Prompt.ExpectMessageDlg("This action is not available at this time.", mrOk);
  form->WebBrowserDownloadComplete();
  EXPECT_TRUE(Prompt.Done());
  EXPECT_EQ(form->WebBrowser->GetElementValue("ActionName").value_or("?"), "") << "the field is cleared";
  // A page without the field is ignored.
  form->WebBrowserDownloadComplete();
  EXPECT_TRUE(Prompt.Done());
}

}  // namespace
