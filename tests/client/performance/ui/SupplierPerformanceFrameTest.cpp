// The supplier-performance frame over the stand-in's sample scorecards: the tree the dashboard
// gives, lists and sessions fetched on first use, each node's page, the page links, and deleting
// a scorecard (seen by a new login), and the sessions and reminders windows that save as they
// close: a failed save keeps them open with the edits.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <iostream>

#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/performance/UnitQVScorecard.h"
#include "client/performance/ui/UnitFormQVScorecardSessionProperties.h"
#include "client/performance/ui/UnitFormQVScorecardSessions.h"
#include "client/performance/ui/UnitFormQVScorecardTriggerManagement.h"
#include "client/performance/ui/UnitFrameQVSupplierPerformanceManagement.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/TestPaths.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace {

using test_paths::SourceDir;

class SupplierPerformanceFrame : public ::testing::Test {
protected:
  void SetUp() override {
    FSavedNamespaces = GQVDataObjectXMLNamespaces;
    GQVDataObjectXMLNamespaces = "xmlns:qn=\"quarnel-node-2.2\"";
    RegisterScorecardDataObjects();
    FOwnCache = !GQVPermissionsCache;
    if (FOwnCache) InitializeQVPermissionsCache();
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    GWebRootFolder = SourceDir() + "/webroot/";
    TFrameSupplierPerformanceManagement::SetBrowserFactory([](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
    Frame = std::make_unique<TFrameSupplierPerformanceManagement>();
    Frame->AfterConstruction();
    Frame->Refresh();
  }
  void TearDown() override {
    Frame.reset();
    TFrameSupplierPerformanceManagement::SetBrowserFactory({});
    GXslRootFolder = FXslRoot;
    GWebRootFolder = FWebRoot;
    GQVDataObjectXMLNamespaces = FSavedNamespaces;
    GQVPermissionsCache->Clear();
    if (FOwnCache) FinalizeQVPermissionsCache();
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
  }

  TTreeView& Tree() { return *Frame->FrameTreeView->TreeView; }
  TTreeNode* Root() { return Tree().GetFirstNode(); }
  static TTreeNode* Child(TTreeNode* node, const std::string& text) {
    for (int i = 0; node && i < node->Count(); ++i)
      if (node->Item(i)->Text() == text) return node->Item(i);
    return nullptr;
  }
  // The node at the path of captions below the root, each expanded on the way as a user does.
  TTreeNode* At(const std::vector<std::string>& path) {
    TTreeNode* node = Root();
    for (const std::string& text : path) {
      if (!node) return nullptr;
      node->Expand(false);
      node = Child(node, text);
    }
    return node;
  }
  static std::vector<std::string> Texts(TTreeNode* node) {
    std::vector<std::string> texts;
    for (int i = 0; node && i < node->Count(); ++i) texts.push_back(node->Item(i)->Text());
    return texts;
  }
  size_t Requests() const { return World.RequestsOf("requestdataobject").size(); }

  permission_test::TSignedInWorld World;
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
  std::unique_ptr<TFrameSupplierPerformanceManagement> Frame;

private:
  std::string FXslRoot = GXslRootFolder;
  std::string FWebRoot = GWebRootFolder;
  std::string FSavedNamespaces;
  bool FOwnCache = false;
};

constexpr const char* Steel = "SC-2026-01 - Steel supplier performance 2026";
constexpr const char* Logistics = "SC-2026-02 - Logistics partner review";

TEST_F(SupplierPerformanceFrame, TheTreeHoldsTheSampleScorecardsWithTheirBranches) {
  ASSERT_NE(Root(), nullptr);
  EXPECT_EQ(Root()->Text(), "Supplier Performance Management");
  EXPECT_TRUE(Root()->Selected());
  EXPECT_EQ(Frame->PageStylesheet(), "ScorecardDashboard.xsl");
  EXPECT_EQ(Texts(Root()), (std::vector<std::string>{"My Scorecards", "All Scorecards"}));
  // Lists come without their scorecards: the first expansion asks, a second one does not.
  const size_t before = Requests();
  TTreeNode* mine = At({"My Scorecards"});
  ASSERT_NE(mine, nullptr);
  mine->Expand(false);
  EXPECT_EQ(Requests(), before + 1);
  mine->Collapse(false);
  mine->Expand(false);
  EXPECT_EQ(Requests(), before + 1);
  EXPECT_FALSE(Texts(mine).empty());
  const struct {
    std::vector<std::string> Path;
    std::vector<std::string> Children;
  } cases[] = {
      {{"My Scorecards", Steel}, {"Subjects", "Attendees", "Sessions"}},
      {{"My Scorecards", Steel, "Subjects"}, {}},
      {{"My Scorecards", Steel, "Sessions"}, {"Q1 2026 review", "Q2 2026 review"}},
      {{"All Scorecards", Steel}, {"Subjects", "Attendees", "Sessions"}},
  };
  for (const auto& c : cases) {
    TTreeNode* node = At(c.Path);
    ASSERT_NE(node, nullptr) << c.Path.back();
    node->Expand(false);
    EXPECT_EQ(Texts(node), c.Children) << c.Path.back();
  }
}

// Each kind of node shows its own page with the sample's data in it.
TEST_F(SupplierPerformanceFrame, EachNodeShowsItsPage) {
  const struct {
    std::vector<std::string> Path;
    const char* Stylesheet;
    std::vector<const char*> Texts;
  } cases[] = {
      {{}, "ScorecardDashboard.xsl", {"Statistics", "Evaluation Progress"}},
      {{"My Scorecards"}, "MyScorecards.xsl", {"My Scorecards", "Steel supplier performance 2026"}},
      {{"All Scorecards"}, "MyScorecards.xsl", {"All Scorecards", "Steel supplier performance 2026"}},
      {{"My Scorecards", Steel}, "Scorecard.xsl", {"Quarterly rating of the sheet and coil suppliers", "Q1 2026 review"}},
      // A description's stored line break is a line break, the rest its text.
      {{"My Scorecards", Logistics}, "Scorecard.xsl", {"freight carriers<br>Road and rail"}},
      {{"All Scorecards"}, "MyScorecards.xsl", {"freight carriers<br>Road and rail"}},
      {{"My Scorecards", Steel, "Subjects"}, "ScorecardSubjects.xsl", {"Nordwerk Components GmbH", "Sheffield Sheet Ltd"}},
      {{"My Scorecards", Steel, "Attendees"}, "ScorecardAttendees.xsl", {"Jonas Keller", "j.keller@nordwerk.example"}},
      {{"My Scorecards", Steel, "Sessions"}, "ScorecardSessions.xsl", {"Q1 2026 review", "2026-04-15"}},
      {{"My Scorecards", Steel, "Sessions", "Q1 2026 review"}, "ScorecardSession.xsl", {"Tess Tester", "Evaluators"}},
  };
  for (const auto& c : cases) {
    TTreeNode* node = At(c.Path);
    ASSERT_NE(node, nullptr) << c.Stylesheet;
    node->Expand(false);
    Tree().SetSelected(node);
    EXPECT_EQ(Frame->PageStylesheet(), c.Stylesheet);
    for (const char* text : c.Texts) EXPECT_NE(Frame->PageHTML().find(text), std::string::npos) << c.Stylesheet << ": " << text;
    EXPECT_EQ(Frame->PageHTML().find("&lt;br"), std::string::npos) << c.Stylesheet;
  }
  // The session's breadcrumbs: the session first, the root last.
  const TXMLNode crumbs = Frame->BreadcrumbsXML();
  std::vector<std::string> captions;
  const TXMLNodeList list = crumbs.SelectNodes("breadcrumb");
  for (int i = 0; i < list.Length(); ++i)
    captions.push_back(list.Item(i).GetAttribute("level") + ":" + list.Item(i).GetAttribute("caption"));
  EXPECT_EQ(captions, (std::vector<std::string>{"0:Q1 2026 review", "1:Sessions", std::string("2:") + Steel, "3:My Scorecards",
                                                "4:Supplier Performance Management"}));
}

TEST_F(SupplierPerformanceFrame, PageLinksMoveTheSelection) {
  // From the dashboard straight into My Scorecards.
  EXPECT_TRUE(Frame->ExecuteLinkAction("ActionWebBrowserGoToScorecard", "scorecardid=8001&myscorecards=1"));
  ASSERT_NE(Tree().Selected(), nullptr);
  EXPECT_EQ(Tree().Selected()->Text(), Steel);
  EXPECT_TRUE(Frame->IsInMyScorecards(Tree().Selected()));
  EXPECT_EQ(Frame->PageStylesheet(), "Scorecard.xsl");
  // Level 0 stays, level 1 is the branch.
  EXPECT_TRUE(Frame->ExecuteLinkAction("ActionWebBrowserBreadcrumbExecute", "level=0"));
  EXPECT_EQ(Tree().Selected()->Text(), Steel);
  EXPECT_TRUE(Frame->ExecuteLinkAction("ActionWebBrowserBreadcrumbExecute", "level=1"));
  EXPECT_EQ(Tree().Selected()->Text(), "My Scorecards");
  // Bad levels and unknown scorecards are told, and the selection stays.
  Prompt.ExpectMessageDlg("An invalid breadcrumb level \"abc\" was specified", mrOk)
      .ExpectMessageDlg("An invalid parent level \"9\" was specified", mrOk)
      .ExpectMessageDlg("The specified scorecard could not be found.", mrOk);
  Frame->ExecuteLinkAction("ActionWebBrowserBreadcrumbExecute", "level=abc");
  Frame->ExecuteLinkAction("ActionWebBrowserBreadcrumbExecute", "level=9");
  Frame->ExecuteLinkAction("ActionWebBrowserGoToScorecard", "scorecardid=9999&myscorecards=0");
  EXPECT_EQ(Tree().Selected()->Text(), "My Scorecards");
  EXPECT_THROW(Frame->FrameTreeView->GoToScorecard("8001", true, true, false), EQuarnelError);
}

TEST_F(SupplierPerformanceFrame, DeletingAScorecardRemovesItFromBothBranches) {
  TTreeNode* node = At({"My Scorecards", Steel});
  ASSERT_NE(node, nullptr);
  At({"All Scorecards"})->Expand(false);
  Tree().SetSelected(node);
  EXPECT_FALSE(Frame->ActionDeleteScorecard->isEnabled()) << "not received yet";
  node->Expand(false);
  Frame->UpdateActions();
  ASSERT_TRUE(Frame->ActionDeleteScorecard->isEnabled()) << "the sample user may delete the steel scorecard";
  const size_t updates = World.RequestsOf("updatedataobject").size();
  Prompt.ExpectMessageDlg("Deleting this scorecard will also delete all sessions", mrCancel);
  EXPECT_FALSE(Frame->DeleteScorecard());
  EXPECT_EQ(World.RequestsOf("updatedataobject").size(), updates) << "Cancel sends nothing";
  Prompt.ExpectMessageDlg("Deleting this scorecard will also delete all sessions", mrOk);
  EXPECT_TRUE(Frame->DeleteScorecard());
  EXPECT_EQ(Child(At({"My Scorecards"}), Steel), nullptr);
  EXPECT_EQ(Child(At({"All Scorecards"}), Steel), nullptr);
  EXPECT_EQ(Tree().Selected()->Text(), "My Scorecards");
  // A new login sees it gone.
  Frame->Refresh();
  EXPECT_EQ(Child(At({"All Scorecards"}), Steel), nullptr);
}

// The logistics scorecard received and selected, as the window commands need it.
TTreeNode* SelectReceivedScorecardNode(TTreeView& tree, TTreeNode* node, TFrameSupplierPerformanceManagement& frame) {
  if (!node) return nullptr;
  node->Expand(false);
  tree.SetSelected(node);
  frame.UpdateActions();
  return node;
}

// "Manage Sessions" sends the sessions as it closes with OK: with the service gone the failure is
// told while the window is still open with the renamed session, and the tree keeps the stored one.
TEST_F(SupplierPerformanceFrame, AFailedSessionsSaveKeepsTheWindowOpenWithTheEdit) {
  TTreeNode* logistics = SelectReceivedScorecardNode(Tree(), At({"My Scorecards", Logistics}), *Frame);
  ASSERT_NE(logistics, nullptr);
  ASSERT_TRUE(Frame->ActionManageSessions->isEnabled());
  QPointer<TFormQVScorecardSessions> window;  // null once the window is gone
  Prompt.ExpectModal("TFormQVScorecardSessions", [&](IModalForm& modal) -> TModalResult {
    window = dynamic_cast<TFormQVScorecardSessions*>(&modal);
    window->ListView->topLevelItem(0)->setSelected(true);
    Prompt.ExpectModal("TFormQVScorecardSessionProperties", [](IModalForm& dialogModal) -> TModalResult {
      auto& dialog = dynamic_cast<TFormQVScorecardSessionProperties&>(dialogModal);
      dialog.EditName->setText("Second half 2026, extended");
      dialog.ButtonOK->click();
      return dialog.ModalResult();
    });
    window->ActionEditSession->trigger();
    World.Service->Stop();
    Prompt.ExpectMessageDlg("", mrOk);  // the failed connection
    window->ButtonOK->click();
    return window->ModalResult();
  });
  std::string rowWithTheMessage;
  Prompt.OnPrompt = [&](const TPromptCall& call) {
    if (call.Kind == TPromptKind::pkMessageDlg && window && window->IsModal())
      rowWithTheMessage = window->ListView->topLevelItem(0)->text(0).toStdString();
  };
  Frame->ActionManageSessions->trigger();
  Prompt.OnPrompt = nullptr;
  EXPECT_EQ(rowWithTheMessage, "Second half 2026, extended") << "the window had closed before its save failed";
  EXPECT_EQ(Texts(Child(logistics, "Sessions")), std::vector<std::string>{"Second half 2026"})
      << "the tree's scorecard keeps the stored session";
}

// "Reminders and Notifications" edits the scorecard's lists as they are made and sends them as it
// closes from its close box: with the service gone the failure is told while it is still open,
// the deleted reminder still gone from its list.
TEST_F(SupplierPerformanceFrame, AFailedRemindersSaveKeepsTheWindowOpenWithTheChange) {
  ASSERT_NE(SelectReceivedScorecardNode(Tree(), At({"My Scorecards", Logistics}), *Frame), nullptr);
  ASSERT_TRUE(Frame->ActionManageTriggers->isEnabled());
  QPointer<TFormQVScorecardTriggerManagement> window;
  Prompt.ExpectModal("TFormQVScorecardTriggerManagement", [&](IModalForm& modal) -> TModalResult {
    window = dynamic_cast<TFormQVScorecardTriggerManagement*>(&modal);
    TFrameQVScorecardTriggerReminders& reminders = *window->FrameQVScorecardTriggerReminders;
    EXPECT_EQ(reminders.TreeView->topLevelItemCount(), 1);
    Prompt.ExpectMessageDlg("Are you sure you want to delete the selected reminder?", mrOk);
    reminders.ActionDelete->trigger();
    World.Service->Stop();
    Prompt.ExpectMessageDlg("", mrOk);  // the failed connection
    window->Close();
    return window->ModalResult();
  });
  int remindersWithTheMessage = -1;
  Prompt.OnPrompt = [&](const TPromptCall& call) {
    if (call.Kind == TPromptKind::pkMessageDlg && window && window->IsModal() &&
        call.Text.find("delete the selected reminder") == std::string::npos)
      remindersWithTheMessage = window->FrameQVScorecardTriggerReminders->TreeView->topLevelItemCount();
  };
  Frame->ActionManageTriggers->trigger();
  Prompt.OnPrompt = nullptr;
  EXPECT_EQ(remindersWithTheMessage, 0) << "the window had closed before its save failed";
}

}  // namespace
