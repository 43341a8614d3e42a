// The lots-and-items page on its own, over a project document: the tree view and its kinds, the
// actions on tool bar and pop-up menu, the preview, the real lot-group and item dialogs, the
// clipboard, drag and drop and the right-click selection. Grabbed once to /tmp for a look.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/projects/ui/UnitEventSetupLotsPage.h"
#include "client/projects/ui/UnitFormEventSetupWizard.h"
#include "client/projects/ui/UnitFormLotItemProperties.h"
#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/client/documents/DocumentsPromptScript.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tests/TestFolders.h"
#include "tests/TestPaths.h"

namespace {

using projects_test::Qn;

// The tests act on this one sample project through the page and then look at both sides: the
// captions in the tree and the elements in the document. Group G1 holds lots L1 (one item) and L2
// (two items); G2 holds L3 and the package P, whose metalot points back to L1. Nodes are looked up
// by caption, so the names, their order and the number of lots are part of what the tests expect.
// A modal dialog is answered by a handler queued before the action that opens it.
const std::string LotsPageProjectXml =
    "<qn:event " + Qn + " internaleventid=\"77\" eventtype=\"0\"><qn:lotgroups>"
    "<qn:lotgroup internallotgroupid=\"G1\" name=\"Morning\" starttime=\"2026-01-01T09:00:00\" "
    "endtime=\"2026-01-01T10:00:00\">"
    "<qn:lot internallotid=\"L1\" lottypeid=\"1\" name=\"Bolts\" description=\"Zinc plated\">"
    "<qn:items><qn:item internalitemid=\"I1\" name=\"M6 bolt\" quantity=\"500\"/></qn:items></qn:lot>"
    "<qn:lot internallotid=\"L2\" lottypeid=\"2\" name=\"Nuts\"><qn:items>"
    "<qn:item internalitemid=\"I2\" name=\"M6 nut\"/><qn:item internalitemid=\"I3\" name=\"M8 nut\"/></qn:items></qn:lot>"
    "</qn:lotgroup>"
    "<qn:lotgroup internallotgroupid=\"G2\" name=\"Afternoon\" starttime=\"2026-01-01T13:00:00\" "
    "endtime=\"2026-01-01T14:00:00\">"
    "<qn:lot internallotid=\"L3\" name=\"Washers\"><qn:items><qn:item internalitemid=\"I4\" name=\"Flat washer\"/>"
    "</qn:items></qn:lot>"
    "<qn:lot internallotid=\"P\" lottypeid=\"3\" package=\"true\" name=\"Fixing kit\"><qn:metalots>"
    "<qn:metalot internallotid=\"L1\"/></qn:metalots></qn:lot></qn:lotgroup></qn:lotgroups></qn:event>";

// Holds the page over a document without a wizard. Page works on Document itself, which is why the
// tests can read their results from Document.EventXML(). Prompts are scripted, and one that is
// left over or not expected fails the test in TearDown.
class EventSetupLotsPage : public ::testing::Test {
protected:
  // The order matters: the browser factory is set before the page is built, so the page cannot ask
  // for a browser too early, and OnChanged is hooked up before EnterLotsPage, so changes reported
  // during entry are counted too.
  void SetUp() override {
    FSavedXsl = GXslRootFolder;
    FSavedWeb = GWebRootFolder;
    FSavedDebugXml = GDebugXml;
    GDebugXml = true;
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    GWebRootFolder = SourceDir() + "/webroot/";
    // The page's side owns the browser; Browser is just a borrowed pointer to the latest one made,
    // valid as long as that browser lives.
    SetEventSetupLotsBrowserFactory([this](QWidget*) {
      auto browser = std::make_unique<HeadlessBrowser>();
      Browser = browser.get();
      return browser;
    });
    Document.LoadEventXML(LotsPageProjectXml);
    Page = std::make_unique<TEventSetupLotsPage>(Document);
    Page->OnChanged = [this] { ++Changes; };
    // Stands in for the wizard's page control, which is absent here; the page is told it is the
    // active one.
    Page->IsActivePage = [] { return true; };
    Page->resize(900, 500);
    Page->show();
    Page->EnterLotsPage();
  }
  // The page goes first, while the factory and folders it was built with are still in place. Then
  // the globals are put back for other tests, and last the prompt script is checked for leftovers.
  void TearDown() override {
    Page.reset();
    SetEventSetupLotsBrowserFactory({});
    GXslRootFolder = FSavedXsl;
    GWebRootFolder = FSavedWeb;
    GDebugXml = FSavedDebugXml;
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
    EXPECT_TRUE(Prompt.Unexpected.empty());
  }
  // Matches the whole caption, number included, and returns the first hit in tree order. Numbers
  // shift with edits, so "2. Nuts" becomes "1. Nuts" once Bolts is deleted. A missing caption
  // fails the test and gives null.
  TTreeNode* Find(const std::string& caption) {
    for (int i = 0; i < Page->TreeViewLots->NodeCount(); ++i)
      if (Page->TreeViewLots->Node(i)->Text() == caption) return Page->TreeViewLots->Node(i);
    ADD_FAILURE() << "no node " << caption;
    return nullptr;
  }
  void Select(const std::string& caption) { Page->TreeViewLots->SetSelected(Find(caption)); }
  // Joins the captions in node order, a parent before its children, so one comparison covers
  // texts, numbering and order. Depth does not show in the result.
  std::string Captions() {
    std::string result;
    for (int i = 0; i < Page->TreeViewLots->NodeCount(); ++i) result += Page->TreeViewLots->Node(i)->Text() + "|";
    return result;
  }
  // Searches from the event element afresh at each call, so it sees the latest edits. No match
  // gives an empty node, which tests as false.
  TXMLNode At(const std::string& xpath) { return Document.EventXML().SelectSingleNode(xpath); }

  TScriptedQuarnelPrompt Prompt;
  // Built from Prompt, so it must be declared after it; it is then also destroyed before it.
  TQuarnelPromptScope Scope{Prompt};
  TEventSetupDocument Document;
  std::unique_ptr<TEventSetupLotsPage> Page;
  // Null until the factory has run, hence the check before its first use.
  HeadlessBrowser* Browser = nullptr;
  // Counts OnChanged calls. Tests that need a fresh count set it to 0 or compare with an earlier
  // value, as one edit may report more than once.
  int Changes = 0;

private:
  // Values of the globals before SetUp, restored in TearDown.
  std::string FSavedXsl, FSavedWeb;
  bool FSavedDebugXml = false;
};

TEST_F(EventSetupLotsPage, TreeShowsKindsAndPreviewFollowsSelection) {
  // Lots are numbered through the whole project, so G2 starts with "3. Washers", while items start
  // again at 1 in each lot.
  EXPECT_EQ(Captions(),
            "Lot Group 1 Morning|1. Bolts|1. M6 bolt|2. Nuts|1. M6 nut|2. M8 nut|Lot Group 2 Afternoon|3. Washers|"
            "1. Flat washer|4. Fixing kit|");
  EXPECT_EQ(GetTreeNodeKind(Find("2. Nuts")), lnkItemBidLot);
  EXPECT_EQ(GetTreeNodeKind(Find("4. Fixing kit")), lnkPakkorLot);
  // The node refers to the document's own element, not to a copy, so a change to one is a change
  // to the other.
  EXPECT_TRUE(GetTreeNodeXml(Find("1. Bolts")).IsSameNode(At("qn:lotgroups/qn:lotgroup/qn:lot")));
  EXPECT_TRUE(Find("1. M6 bolt")->Expanded() || Find("1. Bolts")->Expanded());

  Select("1. Bolts");
  ASSERT_NE(Browser, nullptr);
  const std::string html = Browser->GetDocumentHTML();
  EXPECT_NE(html.find("Lot 1. Bolts"), std::string::npos) << html;
  EXPECT_NE(html.find("<style"), std::string::npos) << "the preview brings its style: " << html;
  EXPECT_NE(html.find("M6 bolt"), std::string::npos);
  EXPECT_NE(html.find("500"), std::string::npos);
  EXPECT_TRUE(Page->ActionNewItem->Enabled());
  // Bolts is the first lot of the first group: it can go down past Nuts, but there is no place
  // above it.
  EXPECT_TRUE(Page->ActionLotsMoveDown->Enabled());
  EXPECT_FALSE(Page->ActionLotsMoveUp->Enabled());

  // An empty node stands for a project without lots and gives a message instead of a blank
  // preview.
  EXPECT_NE(LotsPreviewHTML(TXMLNode()).find("This project has no lots yet."), std::string::npos);

  Select("4. Fixing kit");
  // The package refers to other lots through its metalots and takes no items of its own.
  EXPECT_FALSE(Page->ActionNewItem->Enabled());
  EXPECT_NE(Browser->GetDocumentHTML().find("Lot 4. Fixing kit"), std::string::npos);
  EXPECT_EQ(Page->ActionPublishLots->Caption(), "Unpublis&h Lots");
}

TEST_F(EventSetupLotsPage, ToolBarAndPopupMenuShowTheSameActions) {
  std::vector<std::string> onToolBar;
  // Entries that are no TMenuItem, or have no action behind them, are skipped, so just the named
  // actions are compared.
  for (QAction* action : Page->ToolbarLots->actions())
    if (auto* item = dynamic_cast<TMenuItem*>(action); item && item->Action()) onToolBar.push_back(item->Action()->Name());
  Select("1. Bolts");
  Page->PopupMenuLots->popup(QPoint(0, 0));  // fills the menu from the group
  std::vector<std::string> onMenu;
  for (QAction* action : Page->PopupMenuLots->actions())
    if (auto* item = dynamic_cast<TMenuItem*>(action); item && item->Action()) onMenu.push_back(item->Action()->Name());
  Page->PopupMenuLots->hide();
  // Comparing the vectors checks the order as well as the set of names.
  EXPECT_EQ(onToolBar, onMenu);
  EXPECT_EQ(onToolBar.front(), "ActionNewLotGroup");
  EXPECT_EQ(onToolBar.back(), "ActionExcelBidding");
  EXPECT_EQ(onToolBar.size(), 13u);

  // Leaving the screen here: the page as the user sees it.
  Page->grab().save(QString::fromStdString(TestOutputPath("eventsetup-lots-page.png")));
}

TEST_F(EventSetupLotsPage, ExcelBiddingSwitchesThroughTheMapper) {
  // A map already attached: the mapper opens without asking the service.
  Document.EventXML().SetAttribute("updatedexcelbidcells", "1");
  Document.EventXML().AppendChild(LoadXML("<qn:excelbidcells " + Qn + "/>"));
  // The document was changed behind the page's back, so the action states have to be worked out
  // again before they are read.
  Page->UpdateActions();
  ASSERT_TRUE(Page->ActionExcelBidding->Enabled()) << "the project has items";
  EXPECT_FALSE(Page->ActionDisableExcelBidding->Enabled());
  EXPECT_NE(Page->ActionExcelBidding->Caption().find("(Disabled)"), std::string::npos);
  Prompt.ExpectModal("TFormExcelBidMapper", [](IModalForm&) { return mrCancel; });
  Page->ActionEnableExcelBidding->Execute();
  // Cancelling the mapper leaves the attribute unset, which reads as an empty string. Enabling
  // writes "1" and disabling later writes "0" rather than removing it.
  EXPECT_EQ(GetAttribute(Document.EventXML(), "allowexcelbids"), "");
  Prompt.ExpectModal("TFormExcelBidMapper", [](IModalForm&) { return mrOk; });
  Page->ActionEnableExcelBidding->Execute();
  EXPECT_EQ(GetAttribute(Document.EventXML(), "allowexcelbids"), "1");
  EXPECT_NE(Page->ActionExcelBidding->Caption().find("(Enabled)"), std::string::npos);
  // Enabling may already have raised the count, so the disable step is measured from here.
  const int changes = Changes;
  ASSERT_TRUE(Page->ActionDisableExcelBidding->Enabled());
  Page->ActionDisableExcelBidding->Execute();
  EXPECT_EQ(GetAttribute(Document.EventXML(), "allowexcelbids"), "0");
  EXPECT_GT(Changes, changes);
  EXPECT_TRUE(At("qn:excelbidcells")) << "the map stays for a later Enable";
}

TEST_F(EventSetupLotsPage, NewLotGroupThroughItsDialogGoesByEndTime) {
  Prompt.ExpectModal("TFormLotGroupProperties", [](IModalForm& modal) {
    auto& form = dynamic_cast<TFormLotGroupProperties&>(modal);
    form.EditLotGroupName->setText("Early");
    // Dates count in days, so the time is a fraction of one: 8.0 / 24 is 08:00. This group ends at
    // 09:00 on 31 December 2025, before Morning ends at 10:00 on 1 January 2026, and so it must
    // come first.
    form.SetStart(EncodeDate(2025, 12, 31) + 8.0 / 24);
    form.SetEnd(EncodeDate(2025, 12, 31) + 9.0 / 24);
    form.ActionFinish->Execute();
    // Returning the form's own result, not a fixed mrOk, means a Finish that the dialog refuses is
    // not taken for an accepted one.
    return form.ModalResult();
  });
  Page->ActionNewLotGroup->Execute();
  EXPECT_EQ(Page->TreeViewLots->TopLevelNode(0)->Text(), "Lot Group 1 Early");
  EXPECT_EQ(Page->TreeViewLots->Selected(), Page->TreeViewLots->TopLevelNode(0));
  EXPECT_EQ(GetAttribute(At("qn:lotgroups/qn:lotgroup[1]"), "name"), "Early");
  // Morning is now second, and its stored lotgroupid has moved along with its caption number.
  EXPECT_EQ(GetAttribute(At("qn:lotgroups/qn:lotgroup[2]"), "lotgroupid"), "2");
  EXPECT_GT(Changes, 0);

  // A cancelled dialog changes nothing.
  const std::string before = Document.EventXML().Xml();
  Changes = 0;
  Prompt.ExpectModal("TFormLotGroupProperties", [](IModalForm&) { return mrCancel; });
  Page->ActionNewLotGroup->Execute();
  EXPECT_EQ(Document.EventXML().Xml(), before);
  EXPECT_EQ(Changes, 0);
}

TEST_F(EventSetupLotsPage, SecondItemThroughTheRealDialogs) {
  // An item is selected here, not a lot; the new item goes into the lot that holds it.
  Select("1. M6 bolt");
  // Bolts has lot type 1 and one item. A second item needs the lot converted, so this question
  // comes before the item dialog, and Yes lets the dialog open.
  Prompt.ExpectMessageDlg("Would you like to convert this lot into an ItemBid Lot?", mrYes);
  Prompt.ExpectModal("TFormItemProperties", [](IModalForm& modal) {
    auto& form = dynamic_cast<TFormItemProperties&>(modal);
    form.EditItemName->setText("M6 washer");
    form.ActionFinish->Execute();
    return form.ModalResult();
  });
  Page->ActionNewItem->Execute();
  EXPECT_EQ(GetTreeNodeKind(Find("1. Bolts")), lnkItemBidLot);
  EXPECT_EQ(Page->TreeViewLots->Selected(), Find("2. M6 washer"));
  EXPECT_EQ(GetAttribute(At("qn:lotgroups/qn:lotgroup/qn:lot/qn:items/qn:item[2]"), "name"), "M6 washer");
}

TEST_F(EventSetupLotsPage, CopyAndPasteThroughTheClipboard) {
  Select("3. Washers");
  Page->ActionCopy->Execute();
  const std::string text = QGuiApplication::clipboard()->text().toStdString();
  // Searching backwards from position 0 can match at the very start alone, so this checks that the
  // text begins with the lot element.
  EXPECT_EQ(text.rfind("<qn:lot ", 0), 0u) << text;
  EXPECT_EQ(text.find("treenodeid"), std::string::npos) << "the tree's stamps stay with the tree";
  Select("Lot Group 1 Morning");
  Page->UpdateActions();
  ASSERT_TRUE(Page->ActionPaste->Enabled());
  Page->ActionPaste->Execute();
  // The copy lands at the end of the selected group as lot 3, which pushes the original Washers
  // from 3 to 4 and the kit from 4 to 5.
  EXPECT_EQ(Captions(),
            "Lot Group 1 Morning|1. Bolts|1. M6 bolt|2. Nuts|1. M6 nut|2. M8 nut|3. Washers|1. Flat washer|"
            "Lot Group 2 Afternoon|4. Washers|1. Flat washer|5. Fixing kit|");
  // The original L3 is still in the project, so the pasted lot needs an internal id of its own.
  EXPECT_NE(GetAttribute(At("qn:lotgroups/qn:lotgroup[1]/qn:lot[3]"), "internallotid"), "L3");

  // Text of another program does not enable Paste.
  QGuiApplication::clipboard()->setText("Dear supplier,");
  Page->UpdateActions();
  EXPECT_FALSE(Page->ActionPaste->Enabled());
}

TEST_F(EventSetupLotsPage, DragAndDropMovesTheSelectedNode) {
  // The selected node is the one being dragged; the calls below name just the target under the
  // cursor.
  Select("1. Flat washer");
  EXPECT_FALSE(Page->TreeViewLotsDragOver(Find("3. Washers")));  // its own lot
  // An item can be dropped on a lot, not straight on a group. The null target below is a cursor
  // over no node.
  EXPECT_FALSE(Page->TreeViewLotsDragOver(Find("Lot Group 1 Morning")));
  EXPECT_FALSE(Page->TreeViewLotsDragOver(nullptr));
  ASSERT_TRUE(Page->TreeViewLotsDragOver(Find("1. Bolts")));
  Page->TreeViewLotsDragDrop(Find("1. Bolts"));
  // Washers stays in the tree without items. Bolts gains a second item without a conversion
  // question here; an unscripted prompt would fail the test in TearDown.
  EXPECT_EQ(Captions(),
            "Lot Group 1 Morning|1. Bolts|1. M6 bolt|2. Flat washer|2. Nuts|1. M6 nut|2. M8 nut|Lot Group 2 Afternoon|"
            "3. Washers|4. Fixing kit|");
  const TXMLNode moved = At("qn:lotgroups/qn:lotgroup[1]/qn:lot[1]/qn:items/qn:item[2]");
  // A move keeps the item's own id, unlike a paste, but its internallotid is rewritten from L3 to
  // the new lot L1.
  EXPECT_EQ(GetAttribute(moved, "internalitemid"), "I4");
  EXPECT_EQ(GetAttribute(moved, "internallotid"), "L1");
  EXPECT_GT(Changes, 0);
}

TEST_F(EventSetupLotsPage, RightButtonSelectsTheNodeUnderTheCursor) {
  Select("1. Bolts");
  TTreeNode* target = Find("3. Washers");
  // visualItemRect gives viewport coordinates, so the event is sent to the viewport and not to the
  // tree widget itself.
  const QPoint at = Page->TreeViewLots->visualItemRect(target).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, Page->TreeViewLots->viewport()->mapToGlobal(at), Qt::RightButton,
                    Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(Page->TreeViewLots->viewport(), &press);
  EXPECT_EQ(Page->TreeViewLots->Selected(), target);
}

TEST_F(EventSetupLotsPage, DeleteAsksAndMovesToDeletions) {
  Select("1. Bolts");
  Prompt.ExpectMessageDlg("WARNING: All children will be deleted.", mrOk);
  Page->ActionLotsDelete->Execute();
  EXPECT_TRUE(At("qn:deletions/qn:lot[@internallotid = 'L1']"));
  // The package's reference to L1 goes to the deletions together with the lot, so the kit is not
  // left pointing at a lot that is gone.
  EXPECT_TRUE(At("qn:deletions/qn:metalot[@internallotid = 'L1']"));
  // The selection moves on to the next lot, which has been renumbered from 2 to 1.
  EXPECT_EQ(Page->TreeViewLots->Selected(), Find("1. Nuts"));
}

// The page inside the wizard's lots-only mode: entered with the wizard, its edits count as the
// wizard's changes and Finish hands the edited document back.
TEST_F(EventSetupLotsPage, InsideTheWizardsLotsMode) {
  const bool savedView = GAdministratorView;
  GAdministratorView = true;  // no creator's role to grant without a service
  TScriptedDocumentsPrompt questions;
  {
    TFormEventSetupWizard form;
    form.AfterConstruction();
    // A project not yet stored: Finish asks the service nothing.
    std::string xml = LotsPageProjectXml;
    // Cuts the attribute by its exact text, leading space included, so this must stay in step with
    // how LotsPageProjectXml spells it.
    xml.erase(xml.find(" internaleventid=\"77\""), std::string(" internaleventid=\"77\"").size());
    form.LoadEventXML(xml);
    ASSERT_TRUE(form.Prepare(3));
    // Called by hand, as the wizard is not shown yet; this is what enters the lots page.
    form.PageControlChange();
    ASSERT_EQ(form.PageControl->ActivePageIndex(), PageLotsAndItems);
    TEventSetupLotsPage& page = *form.LotsPage;
    ASSERT_EQ(page.TreeViewLots->TopLevelCount(), 2);
    EXPECT_EQ(page.TreeViewLots->TopLevelNode(1)->Text(), "Lot Group 2 Afternoon");
    EXPECT_FALSE(form.Wizard().Changed()) << "entering the page is no edit";
    form.ActionList->UpdateActions();
    // With no edit made there is nothing to finish, so Next stays disabled until the new lot
    // below.
    EXPECT_FALSE(form.ActionNext->Enabled());

    // The second group is selected so that the new lot is added there.
    page.TreeViewLots->SetSelected(page.TreeViewLots->TopLevelNode(1));
    page.UpdateActions();
    EXPECT_TRUE(page.ActionCopy->Enabled()) << "the lots page is the active page";
    Prompt.ExpectModal("TFormLotProperties", [](IModalForm& modal) {
      auto& lot = dynamic_cast<TFormLotProperties&>(modal);
      lot.EditLotName->setText("Rivets");
      lot.ActionFinish->Execute();
      return lot.ModalResult();
    });
    page.ActionNewStandardLot->Execute();
    EXPECT_TRUE(form.Wizard().Changed());
    form.ActionList->UpdateActions();
    ASSERT_TRUE(form.ActionNext->Enabled());
    form.resize(760, 520);
    form.show();
    form.grab().save(QString::fromStdString(TestOutputPath("eventsetup-lots-wizard.png")));
    // In this mode Next on the lots page finishes the wizard, which sets the modal result.
    form.ActionNextExecute();
    EXPECT_EQ(form.ModalResult(), mrOk);
    const TXMLNode done = LoadXML(form.GetEventXML());
    // The result is parsed anew from text, so the qn prefix has to be made known before the paths
    // below can use it.
    EnsureQnSelection(done);
    // Group 2 already held Washers and the kit, so the new lot is its third. With the two lots of
    // group 1 that makes it number 5 in the project, the lotid expected below.
    const TXMLNode lot = done.SelectSingleNode("qn:lotgroups/qn:lotgroup[2]/qn:lot[3]");
    ASSERT_TRUE(lot);
    EXPECT_EQ(GetAttribute(lot, "name"), "Rivets");
    EXPECT_EQ(GetAttribute(lot, "lotid"), "5");
    EXPECT_EQ(GetAttribute(lot, "internallotgroupid"), "G2");
  }
  GAdministratorView = savedView;
}

// Times the lots page's check asks for are an edit: the wizard hears of it (Finish, Cancel asks).
TEST_F(EventSetupLotsPage, LotGroupTimesFilledByThePageCheckCountAsAnEdit) {
  At("qn:lotgroups/qn:lotgroup[2]").RemoveAttribute("endtime");
  // Enters again so that the page takes up the group without its end time; the counter is cleared
  // after this, so that only the check's own edit counts.
  Page->EnterLotsPage();
  Changes = 0;
  TScriptedDocumentsPrompt questions;
  // Two scripts are involved: the question goes to this one, the dialog that follows to the
  // fixture's Prompt. TearDown looks at Prompt alone, so this one is checked at the end of the
  // test.
  questions.ExpectMessageDlg("have not been set", mrOk);
  Prompt.ExpectModal("TFormLotGroupProperties", [](IModalForm& modal) {
    auto& form = dynamic_cast<TFormLotGroupProperties&>(modal);
    // 15.0 / 24 is 15:00, later than the group's start at 13:00, which is still set.
    form.SetEnd(EncodeDate(2026, 1, 1) + 15.0 / 24);
    form.ActionFinish->Execute();
    return form.ModalResult();
  });
  EXPECT_TRUE(Page->ValidateLotsPageChecks(true));
  EXPECT_FALSE(GetAttribute(At("qn:lotgroups/qn:lotgroup[2]"), "endtime").empty());
  EXPECT_GT(Changes, 0);
  EXPECT_TRUE(questions.Done());
}

// The first lot group of a project without one is asked for on entry; it is an edit although
// entering a page is none, so Finish becomes available and Cancel asks.
TEST_F(EventSetupLotsPage, FirstLotGroupOnEntryCountsAsAnEdit) {
  const bool savedView = GAdministratorView;
  GAdministratorView = true;
  TScriptedDocumentsPrompt questions;
  // Runs both outcomes, each with a new wizard: a cancelled dialog leaves no group and no change,
  // an accepted one gives one group and a changed project.
  for (const bool accept : {false, true}) {
    TFormEventSetupWizard form;
    form.AfterConstruction();
    form.LoadEventXML(EmptyEventXML);
    ASSERT_TRUE(form.Prepare(3));
    // Must be queued before PageControlChange, because entering the page opens the dialog at once.
    Prompt.ExpectModal("TFormLotGroupProperties", [accept](IModalForm& modal) {
      if (!accept) return mrCancel;
      auto& group = dynamic_cast<TFormLotGroupProperties&>(modal);
      group.EditLotGroupName->setText("Only");
      group.ActionFinish->Execute();
      return group.ModalResult();
    });
    form.PageControlChange();
    EXPECT_EQ(form.LotsPage->TreeViewLots->TopLevelCount(), accept ? 1 : 0);
    EXPECT_EQ(form.Wizard().Changed(), accept);
    EXPECT_EQ(form.ActionNext->Enabled(), accept);
  }
  GAdministratorView = savedView;
}

}  // namespace
