// The companies-and-users workspace and the picker offscreen against the stand-in service: the
// tree's top level, lazy folders, paging of classification categories, inactive entries, the
// picker's OK rule and result, and the user search.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QLabel>
#include <QScrollBar>
#include <QThread>

#include <map>
#include <string>

#include "client/core/UnitCompanyPickerEntryPoint.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelSessionHelpers.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "client/schemas/UnitQVSchemaSearch.h"
#include "client/suppliers/UnitClassificationTreeViewHandler.h"
#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "client/suppliers/UnitQVCompany.h"
#include "client/suppliers/UnitQVCompanySearch.h"
#include "client/suppliers/ui/UnitFormCompaniesAndUsers.h"
#include "client/suppliers/ui/UnitFrameQVCompanySearchGrid.h"
#include "client/suppliers/ui/UnitFrameCompaniesAndUsers.h"
#include "platform/rtl/MainLoop.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/client/suppliers/ui/CompaniesAndUsersFixture.h"
#include "tests/TestFolders.h"

namespace {

TEST_F(CompaniesAndUsers, ThePickerOpensOnAllCategoriesWithFoldersFirst) {
  TFrameCompaniesAndUsers& frame = Open(wmPickCompanies);
  EXPECT_EQ(TopLevel(), (std::vector<std::string>{"All Categories", "Classifications", "Saved Searches"}));
  EXPECT_EQ(frame.TreeViewCategories->Selected(), frame.RootCategoryNode());
  EXPECT_TRUE(frame.PanelButtons->isVisibleTo(Form.get()));
  EXPECT_FALSE(frame.Toolbar->isVisibleTo(Form.get()));
  // The two folders come before the four companies. Legacy Metals is in the list because inactive
  // entries show until ActionToggleInactive hides them.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Steel suppliers", "Logistics", "Buyer Ltd", "Atlas Freight",
                                              "Hollow Works", "Legacy Metals"}));
  // Commands of later windows are there, off, and say why.
  EXPECT_FALSE(frame.ActionMergeCompanies->Enabled());
  EXPECT_FALSE(frame.ActionMergeCompanies->Hint().empty());
}

TEST_F(CompaniesAndUsers, FoldersLoadWhenOpenedAndSyncKeepsTheirNodes) {
  TFrameCompaniesAndUsers& frame = Open(wmBrowse);
  TTreeNode* steel = Child(frame.RootCategoryNode(), "Steel suppliers");
  ASSERT_NE(steel, nullptr);
  // The node says it can be opened while it still has no child nodes; its content is asked for
  // when it is selected, with exactly one request.
  EXPECT_TRUE(steel->HasChildren());
  EXPECT_EQ(steel->Count(), 0);
  const int before = Requests("companycategory");
  frame.TreeViewCategories->SetSelected(steel);
  EXPECT_EQ(Requests("companycategory"), before + 1);
  ASSERT_EQ(steel->Count(), 1);
  EXPECT_EQ(steel->Item(0)->Text(), "Sheet metal");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Sheet metal", "Nordwerk Components GmbH"}));
  EXPECT_EQ(frame.ListViewCompanies->DataRow(1).ImageIndex, wiNetworkCompany);
  // A second visit asks nothing; syncing keeps the node that matches its element.
  frame.TreeViewCategories->SetSelected(frame.RootCategoryNode());
  frame.TreeViewCategories->SetSelected(steel);
  EXPECT_EQ(Requests("companycategory"), before + 1);
  TTreeNode* sheet = steel->Item(0);
  // The test changes the element behind the node, not the service's data, so SyncCategoryChildren
  // alone has to turn the change into nodes. Plate is added after Sheet metal, whose node must
  // stay the same object; a rebuilt node would lose what the tree keeps on it, such as its
  // selection.
  const TXMLNode element = GetTreeNodeXml(steel);
  AppendElement(element, "qn:companycategory").SetAttribute("name", "Plate");
  frame.SyncCategoryChildren(steel);
  ASSERT_EQ(steel->Count(), 2);
  EXPECT_EQ(steel->Item(0), sheet);
  EXPECT_EQ(steel->Item(1)->Text(), "Plate");
  // The element is reached through its node while that node is still in the tree. The sync that
  // follows takes the node out, so sheet is not used after it.
  element.RemoveChild(GetTreeNodeXml(sheet));
  frame.SyncCategoryChildren(steel);
  ASSERT_EQ(steel->Count(), 1);
  EXPECT_EQ(steel->Item(0)->Text(), "Plate");
}

TEST_F(CompaniesAndUsers, ClassificationCategoriesLoadPageByPageWhenPlaceholdersArePainted) {
  struct TCase {
    const char* Category;
    int FirstRows;
    int FinalRows;
    int Requests;
  };
  // Paper starts with 110 rows, 100 companies and ten placeholders, and ends with 137 after its
  // second request. Metals starts the same, but its second page brings no company: the ten
  // placeholders go and 100 rows stay. Plastics is empty after its first request and has nothing
  // to page.
  const TCase cases[] = {{"Paper", 110, 137, 2}, {"Metals", 110, 100, 2}, {"Plastics", 0, 0, 1}};
  Open(wmPickCompanies);
  for (const TCase& c : cases) {
    // Counted anew for each category, because the service's request list keeps growing over the
    // loop; the checks below look at the difference.
    const int before = Requests("subdomaincategorycompanies");
    TTreeNode* node = ClassificationCategory(c.Category);
    ASSERT_NE(node, nullptr) << c.Category;
    Frame().TreeViewCategories->SetSelected(node);
    EXPECT_EQ(Frame().Rows().Count(), c.FirstRows) << c.Category;
    if (c.FirstRows > 100) {
      // Painting a company row asks nothing; a placeholder asks once, after the paint.
      Paint(50);
      EXPECT_EQ(Requests("subdomaincategorycompanies"), before + 1) << c.Category;
      // Two placeholders are painted before the event loop runs. Neither sends a request from
      // inside the paint, and together they lead to one request, which the final count of two for
      // Paper and Metals proves.
      Frame().ListViewCompanies->DataRow(105);
      Frame().ListViewCompanies->DataRow(106);
      EXPECT_EQ(Requests("subdomaincategorycompanies"), before + 1) << c.Category;
      // Runs the queued page request. The loop after it reads the row count again at each step,
      // since painting a leftover placeholder can shorten the list while the loop runs, as it does
      // for Metals.
      QCoreApplication::processEvents();
      // Leftover placeholders vanish as they are painted.
      for (int row = 100; row < Frame().Rows().Count(); ++row) Paint(row);
    }
    EXPECT_EQ(Frame().Rows().Count(), c.FinalRows) << c.Category;
    EXPECT_TRUE(Frame().AllPagesLoaded()) << c.Category;
    EXPECT_EQ(Requests("subdomaincategorycompanies"), before + c.Requests) << c.Category;
    // Once the pages are loaded, painting the whole list again must not send anything; otherwise
    // each repaint of a finished category would cost a request.
    for (int row = 0; row < Frame().Rows().Count(); ++row) Paint(row);
    EXPECT_EQ(Requests("subdomaincategorycompanies"), before + c.Requests) << c.Category;
  }
  EXPECT_EQ(Service->Requests().back().RootName, "subdomaincategorycompanies");
}

TEST_F(CompaniesAndUsers, HidingInactiveEntriesLeavesOutDisabledAndUnmarkedOnes) {
  TFrameCompaniesAndUsers& frame = Open(wmBrowse);
  TTreeNode* logistics = Child(frame.RootCategoryNode(), "Logistics");
  frame.TreeViewCategories->SetSelected(logistics);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Quiet Partners", "Rhein Logistik AG"}));
  EXPECT_EQ(frame.ListViewCompanies->DataRow(0).SubItems[1], "1");
  // Quiet Partners is row 0 here and has one user. It is the entry the toggle below takes out of
  // the list.
  SelectRows({0});
  EXPECT_EQ(frame.ListViewUsers->ItemCount(), 1);
  EXPECT_EQ(frame.ActionToggleInactive->Caption(), "Hide All &Inactive") << "translated from the start";
  frame.ActionToggleInactive->Execute();
  EXPECT_EQ(frame.ActionToggleInactive->Caption(), "Show All &Inactive");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Rhein Logistik AG"}));
  // The switch belongs to the frame and not to the folder it was used in: the root, visited
  // afterwards, is filtered too and lists five entries instead of six, without Legacy Metals.
  frame.TreeViewCategories->SetSelected(frame.RootCategoryNode());
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Steel suppliers", "Logistics", "Buyer Ltd", "Atlas Freight",
                                              "Hollow Works"}));
  SelectRows({RowOf("Buyer Ltd")});
  EXPECT_EQ(frame.ListViewUsers->ItemCount(), 2) << "Tess and Ada; Ivo is disabled";
  // Showing inactive entries again works on the user list as well: Buyer Ltd goes from two users
  // to three, as Ivo comes back.
  frame.ActionToggleInactive->Execute();
  SelectRows({RowOf("Buyer Ltd")});
  EXPECT_EQ(frame.ListViewUsers->ItemCount(), 3);
}

TEST_F(CompaniesAndUsers, SelectionFlagsFollowTheSelectedRows) {
  TFrameCompaniesAndUsers& frame = Open(wmBrowse);
  SelectRows({RowOf("Buyer Ltd")});
  EXPECT_TRUE(frame.CanEditSelection() == false);  // no 501 in the test session
  // An empty selection counts as editable, because no row in it lacks the right. A true answer
  // therefore does not mean that a row is chosen.
  SelectRows({});
  EXPECT_TRUE(frame.CanEditSelection());
}

TEST_F(CompaniesAndUsers, OKFollowsModeAndSelection) {
  struct TCase {
    const char* Name;
    int Mode;
    std::vector<std::string> Rows;
    bool Enabled;
  };
  // One folder among the chosen rows turns OK off, even with a company beside it. When users are
  // picked, a company counts if it has users to give: Hollow Works has none, Atlas Freight has
  // some.
  const TCase cases[] = {
      {"a company", wmPickCompanies, {"Atlas Freight"}, true},
      {"a folder first", wmPickCompanies, {"Steel suppliers", "Atlas Freight"}, false},
      {"one company", wmPickOneCompany, {"Hollow Works"}, true},
      {"users: a company without users", wmPickUsers, {"Hollow Works"}, false},
      {"users: a company with users", wmPickUsers, {"Atlas Freight"}, true},
      {"users: nothing", wmPickUsers, {}, false},
  };
  for (const TCase& c : cases) {
    Open(c.Mode);
    // Clears whatever the opening left chosen, so that each case starts from no row and the last
    // one really tests an empty choice.
    std::initializer_list<int> none{};
    SelectRows(none);
    // The rows are chosen through the selection model here, because SelectRows takes an
    // initializer_list and that cannot be built from a vector. The names are added one by one
    // without clearing in between, so a case with two names ends with both rows chosen.
    TListViewCompanies* list = Frame().ListViewCompanies;
    for (const std::string& name : c.Rows)
      list->selectionModel()->select(list->model()->index(RowOf(name), 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // OKEnabled runs the rule before and after the queued loads, so the answer rests on loaded
    // rows. The button is checked as well, since it has to follow the action.
    EXPECT_EQ(OKEnabled(), c.Enabled) << c.Name;
    EXPECT_EQ(Frame().ButtonOK->isEnabled(), c.Enabled) << c.Name;
  }
  // Mode 3 keeps one row.
  Open(wmPickOneCompany);
  EXPECT_FALSE(Frame().ListViewCompanies->MultiSelect());
}

TEST_F(CompaniesAndUsers, OKAsksForEachSelectedRowOnce) {
  Open(wmPickCompanies);
  // An answer that never says received: asked once for the selection, not at every idle pass.
  Service->SetAnswer("company", "<qn:company xmlns:qn=\"quarnel-node-2.2\" companyid=\"9202\" name=\"Atlas Freight\"/>");
  SelectRows({RowOf("Atlas Freight")});
  // Counted after the selection, because choosing a row can load it by itself. The OK rule may add
  // one request to that, and the three passes further down none.
  const int afterSelect = Requests("company");
  EXPECT_TRUE(OKEnabled());
  EXPECT_LE(Requests("company"), afterSelect + 1);
  const int afterFirstPass = Requests("company");
  for (int pass = 0; pass < 3; ++pass) EXPECT_TRUE(OKEnabled());
  EXPECT_EQ(Requests("company"), afterFirstPass);

  // A failure is shown once (the selection's own load, then the OK rule's) and OK stays off.
  Service->Reset();
  Service->PushStatusHead(TLocalService::ErrorHead("The company is gone."));
  Service->PushStatusHead(TLocalService::ErrorHead("The company is gone."));
  Prompt.ExpectMessageDlg("The company is gone.", mrOk).ExpectMessageDlg("The company is gone.", mrOk);
  SelectRows({RowOf("Hollow Works")});
  // Two failing answers and two dialogs are prepared, one for each load. A rule that tried the
  // failed row again at each update would ask more than twice over these three passes and show
  // more messages than expected.
  for (int pass = 0; pass < 3; ++pass) EXPECT_FALSE(OKEnabled());
  EXPECT_EQ(Requests("company"), 2);
}

TEST_F(CompaniesAndUsers, ThePickerGivesBackTheChosenElements) {
  struct TCase {
    int Mode;
    const char* Row;
    const char* Root;
    int Count;
  };
  // The same row gives one company in one mode and two users in the other: with no user picked in
  // the user list, the chosen company stands for its users.
  const TCase cases[] = {{wmPickCompanies, "Atlas Freight", "qn:companies", 1},
                         {wmPickUsers, "Atlas Freight", "qn:users", 2}};
  for (const TCase& c : cases) {
    std::string text = "unchanged";
    // The lambda runs later, when SelectCompaniesOrUsers shows the form. It captures by reference,
    // so it sees the Form that is created after this expectation is set.
    Prompt.ExpectModal("TFormCompaniesAndUsers", [&](IModalForm&) {
      auto& form = *Form;
      (void)form;
      SelectRows({RowOf(c.Row)});
      // What a user's click waits for anyway: the rule's update and the load it queued.
      Frame().ActionOK->Update();
      QCoreApplication::processEvents();
      // The lambda answers mrNone and SelectCompaniesOrUsers still gives true, so the outcome
      // comes from this click.
      Frame().ButtonOK->Click();
      return mrNone;
    });
    Form = CreateForm<TFormCompaniesAndUsers>();
    EXPECT_TRUE(Form->SelectCompaniesOrUsers(c.Mode, text));
    const TXMLNode result = LoadXML(text);
    EnsureQnSelection(result);
    EXPECT_EQ(result.NodeName(), c.Root);
    EXPECT_EQ(result.ChildNodes().Count(), c.Count);
    if (c.Mode == wmPickUsers) {
      // Piet has no company name of his own: the row's comes with him.
      EXPECT_EQ(result.ChildNodes()[1].GetAttribute("companyname"), "Atlas Freight");
      // Atlas Freight is listed at the root, which is why the attribute is there. The user search
      // test below has a company filed in a folder, and its user comes without it.
      EXPECT_EQ(result.ChildNodes()[1].GetAttribute("iscompanyenabled"), "1");
    }
  }
  // Cancel gives empty text.
  std::string text = "unchanged";
  // The text starts as "unchanged", so the empty string at the end shows that cancelling
  // overwrites it and does not just leave it alone.
  Prompt.ExpectModal("TFormCompaniesAndUsers", [](IModalForm&) { return mrCancel; });
  Form = CreateForm<TFormCompaniesAndUsers>();
  EXPECT_FALSE(Form->SelectCompaniesOrUsers(wmPickCompanies, text));
  EXPECT_EQ(text, "");
}

// A click on OK right after another row was chosen, before the program's next idle pass has looked
// at the new row: the click is taken for the row the user sees chosen, not lost.
TEST_F(CompaniesAndUsers, OKClickedAtOnceAfterAnotherRowTakesThatRow) {
  std::string text;
  Prompt.ExpectModal("TFormCompaniesAndUsers", [&](IModalForm&) {
    SelectRows({RowOf("Hollow Works")});
    // Gets the button enabled for Hollow Works. The next choice is then made with no update in
    // between, so the click meets a button whose state is still that of the old row.
    EXPECT_TRUE(OKEnabled());
    SelectRows({RowOf("Atlas Freight")});
    EXPECT_TRUE(Frame().ButtonOK->isEnabled()) << "still the last row's state";
    Frame().ButtonOK->Click();
    // Passes on what the click left on the form, so a refused click makes the ASSERT_TRUE below
    // fail.
    return Form->ModalResult();
  });
  Form = CreateForm<TFormCompaniesAndUsers>();
  ASSERT_TRUE(Form->SelectCompaniesOrUsers(wmPickCompanies, text));
  const TXMLNode result = LoadXML(text);
  EnsureQnSelection(result);
  // Exactly one element: Hollow Works, for which the button was enabled, must not come along with
  // the new choice.
  ASSERT_EQ(result.ChildNodes().Count(), 1);
  EXPECT_EQ(result.ChildNodes()[0].GetAttribute("name"), "Atlas Freight");
}

// The names of the chosen rows, and of the focused one.
std::vector<std::string> ChosenNames(TFrameCompaniesAndUsers& frame) {
  // Names are compared instead of row numbers, because a merged page or a refill can move a
  // company to another row. The chosen rows must be loaded companies, as their elements are read
  // without a look at IsPlaceholder.
  std::vector<std::string> names;
  for (int row : frame.SelectedRows()) names.push_back(frame.Rows().RowXml(row).GetAttribute("name"));
  return names;
}
std::string FocusedName(TFrameCompaniesAndUsers& frame) {
  // The focused row is the view's current index, which is separate from the selection. With no
  // current index row() is -1, and the name is empty, as it is for a placeholder.
  const int row = frame.ListViewCompanies->currentIndex().row();
  return row >= 0 && !frame.Rows().IsPlaceholder(row) ? frame.Rows().RowXml(row).GetAttribute("name") : "";
}
// Lets queued and timed calls run until the condition holds (at most a few seconds).
template <class F>
bool SettleUntil(F holds) {
  // At most 200 rounds with 20 ms of sleep, about four seconds plus the time the events take. The
  // condition is tried before each round and once more for the result, so it must bear being
  // called repeatedly.
  for (int i = 0; i < 200 && !holds(); ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(20);
  }
  return holds();
}

// A new choice's rows are loaded after the idle pass; until then OK stays as the rows at hand
// say, so that a click in between is not refused. The load that was queued may come while
// another request waits (where none may start): it comes again afterwards, not as a failure.
TEST_F(CompaniesAndUsers, OKStaysOnWhileANewChoiceLoadsAndTheLoadWaitsOutAnotherRequest) {
  Open(wmPickCompanies);
  SelectRows({RowOf("Hollow Works")});
  ASSERT_TRUE(OKEnabled());
  const int before = Requests("company");
  SelectRows({RowOf("Atlas Freight"), RowOf("Buyer Ltd")});
  Frame().ActionOK->Update();
  EXPECT_TRUE(Frame().ButtonOK->isEnabled()) << "a click now would be lost";
  {
    // The ban lasts for this block, so the queued load comes up just when no request may start. It
    // must end before SettleUntil, which waits for the load to be tried again.
    TNetworkWaitBan anotherRequestWaits;
    QCoreApplication::processEvents();
  }
  // Two requests more than before, one each for Atlas Freight and Buyer Ltd, show that the
  // postponed load was made up for both rows.
  EXPECT_TRUE(SettleUntil([&] { return Requests("company") >= before + 2; })) << "both rows loaded";
  EXPECT_TRUE(OKEnabled());
  // A load that had to wait is no reason to refuse the choice, so the picker shows none.
  EXPECT_FALSE(Frame().LabelPickerReason->isVisibleTo(Form.get()));
}

// A page merged in under the user's choice keeps every chosen row and the focused one; a page
// asked for while another request waits is asked for once that wait is over, not skipped.
TEST_F(CompaniesAndUsers, APageMergedInKeepsTheChoiceAndNoPageIsSkipped) {
  Open(wmPickCompanies);
  Frame().TreeViewCategories->SetSelected(ClassificationCategory("Paper"));
  ASSERT_EQ(Frame().Rows().Count(), 110);
  TListViewCompanies* list = Frame().ListViewCompanies;
  SelectRows({3, 7});
  // NoUpdate moves the focus to row 7 and leaves the selection alone; a plain setCurrentIndex on
  // the view could drop row 3 from the choice.
  list->selectionModel()->setCurrentIndex(list->model()->index(7, 0), QItemSelectionModel::NoUpdate);
  const std::vector<std::string> chosen = ChosenNames(Frame());
  const std::string focused = FocusedName(Frame());
  ASSERT_EQ(chosen.size(), 2u);
  // Row 105 is a placeholder, so this paint brings the second page: 110 rows become 137 while rows
  // 3 and 7 are chosen.
  Paint(105);
  ASSERT_EQ(Frame().Rows().Count(), 137);
  EXPECT_EQ(ChosenNames(Frame()), chosen);
  EXPECT_EQ(FocusedName(Frame()), focused);

  // A new form, so that Paper is back at its first page and the second one can be asked for under
  // the ban.
  Open(wmPickCompanies);
  Frame().TreeViewCategories->SetSelected(ClassificationCategory("Paper"));
  Frame().ListViewCompanies->DataRow(105);
  {
    TNetworkWaitBan anotherRequestWaits;
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(SettleUntil([&] {
    // Paints the last row in each round, as a visible list would. If the page is still missing,
    // that row is a placeholder and its paint asks again.
    if (Frame().Rows().Count() > 100) Frame().ListViewCompanies->DataRow(Frame().Rows().Count() - 1);
    return Frame().AllPagesLoaded();
  }));
  // Clears placeholders that may be left, as in the paging test. The 137 rows then match the
  // undisturbed load, so the wait cost no page.
  for (int row = 100; row < Frame().Rows().Count(); ++row) Paint(row);
  EXPECT_EQ(Frame().Rows().Count(), 137);
}

// A list filled again keeps the chosen company where it went; when it is no longer listed, no
// other row takes its place and the picker says why OK takes nothing.
TEST_F(CompaniesAndUsers, ARefillKeepsTheChosenCompanyOrSaysItIsGone) {
  TFrameCompaniesAndUsers& frame = Open(wmPickCompanies);
  frame.TreeViewCategories->SetSelected(Child(frame.RootCategoryNode(), "Logistics"));
  frame.ActionToggleInactive->Execute();
  ASSERT_EQ(Rows(), (std::vector<std::string>{"Rhein Logistik AG"}));
  // Rhein Logistik AG is row 0 while inactive entries are hidden and row 1 once Quiet Partners is
  // back above it. A choice kept by row number would now be Quiet Partners.
  SelectRows({0});
  frame.ActionToggleInactive->Execute();
  ASSERT_EQ(Rows(), (std::vector<std::string>{"Quiet Partners", "Rhein Logistik AG"}));
  EXPECT_EQ(ChosenNames(frame), (std::vector<std::string>{"Rhein Logistik AG"})) << "followed to its new place";
  EXPECT_EQ(FocusedName(frame), "Rhein Logistik AG");

  SelectRows({RowOf("Quiet Partners")});
  ASSERT_TRUE(OKEnabled());
  // Hides the chosen company itself. Rhein Logistik AG moves up to row 0, the place Quiet Partners
  // had, and must not inherit the choice.
  frame.ActionToggleInactive->Execute();
  EXPECT_TRUE(ChosenNames(frame).empty()) << "no other company is taken in its place";
  EXPECT_FALSE(OKEnabled());
  EXPECT_TRUE(frame.LabelPickerReason->isVisibleTo(Form.get()));
  EXPECT_EQ(frame.LabelPickerReason->text().toStdString(), Translate("TFrameCompaniesAndUsers", SPickerChoiceGone));
  // A new choice is enough to end the state: after the rule's next update OK is on and the reason
  // is hidden again.
  SelectRows({0});
  EXPECT_TRUE(OKEnabled());
  EXPECT_FALSE(frame.LabelPickerReason->isVisibleTo(Form.get()));
}

// What the workspace's commands show (also in a tool bar's overflow) is translated text, never a
// text key; and each key runs one of its commands.
TEST_F(CompaniesAndUsers, CommandsShowTranslatedCaptionsAndBindEachKeyOnce) {
  TFrameCompaniesAndUsers& frame = Open(wmBrowse);
  // Maps each shortcut, written as portable text so that it does not depend on the platform's key
  // names, to the action that had it first.
  std::map<std::string, std::string> keys;
  for (TAction* action : frame.ActionList->AllActions()) {
    const std::string caption = action->Caption();
    // A text key starts with an underscore and has a bar before its readable part. Both signs are
    // required, so a caption with just one of them passes.
    EXPECT_FALSE(caption.rfind("_", 0) == 0 && caption.find('|') != std::string::npos)
        << action->Name() << " shows the text key " << caption;
    for (const QKeySequence& key : action->shortcuts()) {
      const std::string text = key.toString(QKeySequence::PortableText).toStdString();
      // emplace does not overwrite: when the key is already taken, fresh is false and at points to
      // the action that holds it, which lets the message name both.
      const auto [at, fresh] = keys.emplace(text, action->Name());
      EXPECT_TRUE(fresh) << text << " is bound to " << at->second << " and " << action->Name();
    }
  }
  // If the key were bound to nothing, the lookup would give an empty name and fail the comparison.
  EXPECT_EQ(keys["Alt+Return"], "ActionEditProperties");
}

TEST_F(CompaniesAndUsers, UserSearchResultsPickUsersWithTheirCompany) {
  TFrameCompaniesAndUsers& frame = Open(wmPickUsers);
  EXPECT_FALSE(frame.ButtonSearch->isEnabled());
  // The semicolon separates keywords: "freight;rail" must reach the service as two, which the
  // check for a keyword attribute of just "rail" confirms.
  frame.EditKeywords->setText("freight;rail");
  frame.EditLastName->setText("brandt");
  ASSERT_TRUE(frame.ButtonSearch->isEnabled());
  frame.ButtonSearch->Click();
  TTreeNode* results = frame.SearchResultsNode(false);
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(frame.TreeViewCategories->Selected(), results);
  EXPECT_EQ(TopLevel().back(), "Search Results");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Rhein Logistik AG"}));
  EXPECT_TRUE(frame.ButtonClearSearchResults->isEnabled());
  const TLocalServiceRequest sent = Service->Requests().back();  // a copy: Requests() answers a temporary
  EXPECT_NE(sent.RequestXml.find("keyword=\"rail\""), std::string::npos);

  // The user's company is filed in a folder, not at the root: no iscompanyenabled.
  SelectRows({0});
  ASSERT_EQ(frame.ListViewUsers->ItemCount(), 1);
  // Picks the user in the user list, so the selection's XML holds that user and takes the
  // company's name from the chosen row.
  frame.ListViewUsers->SetItemIndex(0);
  EXPECT_TRUE(OKEnabled());
  std::string text;
  frame.GetSelectionXml(text);
  const TXMLNode user = LoadXML(text).FirstChild();
  EXPECT_EQ(user.GetAttribute("userid"), "641");
  EXPECT_FALSE(user.HasAttribute("iscompanyenabled"));
  EXPECT_EQ(user.GetAttribute("companyname"), "Rhein Logistik AG");

  // Clearing empties the rows and the search fields but keeps the Search Results node, the same
  // object as before, so pointers to it stay good.
  frame.ButtonClearSearchResultsClick();
  EXPECT_EQ(frame.SearchResultsNode(false), results);
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(frame.EditKeywords->text().isEmpty());
  EXPECT_FALSE(frame.ButtonClearSearchResults->isEnabled());
}

TEST_F(CompaniesAndUsers, ARoleAloneSearchesAndTheGridSearchFillsSearchResults) {
  TFrameCompaniesAndUsers& frame = Open(wmPickCompanies);
  // Checked when the service offers an entry beyond the first. One role, with the text fields left
  // empty, is enough to enable the search.
  if (frame.ComboBoxPermissionRole->count() > 1) {
    frame.ComboBoxPermissionRole->SetItemIndex(1);
    EXPECT_TRUE(frame.ButtonSearch->isEnabled());
  }
  auto search = TQVDataObjectFactory::CreateObjectFromXML<TQVCompanySearch>(
      std::string("<qn:companysearch ") + Qn +
          "><qn:searchclausegroup><qn:searchclauses><qn:companysearchclause companysearchfield=\"0\" operator=\"8\" "
          "value=\"rhein\"/></qn:searchclauses></qn:searchclausegroup></qn:companysearch>",
      true);
  // Calls the grid's event directly, as the grid does when a search is run, so the frame's
  // handling is tested without filling in the grid's clauses.
  frame.FrameCompanySearchGrid->OnExecuteSearch(frame.FrameCompanySearchGrid, *search);
  EXPECT_EQ(frame.TreeViewCategories->Selected(), frame.SearchResultsNode(false));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Rhein Logistik AG"}));
}

TEST_F(CompaniesAndUsers, SavedSearchesListAndRunWhenSelected) {
  auto saved = TQVCompanySavedSearch::Create();
  saved->GetName().SetAsString("Rhine suppliers");
  saved->GetUserID().SetAsString("42");
  saved->GetSearch().SetXML(std::string("<qn:companysearch ") + Qn +
                            "><qn:searchclausegroup><qn:searchclauses><qn:companysearchclause companysearchfield=\"0\" "
                            "operator=\"6\" value=\"rhein\"/></qn:searchclauses></qn:searchclausegroup></qn:companysearch>");
  // Stored at the service before the form opens, so that the Saved Searches folder finds it when
  // it is filled.
  ASSERT_TRUE(UpdateDataObject(*GQuarnelServer, *saved));
  TFrameCompaniesAndUsers& frame = Open(wmBrowse);
  TTreeNode* folder = frame.SavedSearchesNode();
  ASSERT_NE(folder, nullptr);
  // The sample subdomain's own saved search, then the new one.
  ASSERT_EQ(folder->Count(), 2);
  TTreeNode* rhine = Child(folder, "Rhine suppliers");
  ASSERT_NE(rhine, nullptr);
  // The folder itself lists no companies; a search runs when its own node is selected, which also
  // brings the company search tab to the front.
  frame.TreeViewCategories->SetSelected(folder);
  EXPECT_TRUE(Rows().empty());
  frame.TreeViewCategories->SetSelected(rhine);
  EXPECT_EQ(frame.PageControlSearch->ActivePage(), frame.TabSheetCompanySearch);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Rhein Logistik AG"}));
  // Search Results makes the grid forget the saved search.
  frame.EditCompanyName->setText("Atlas");
  frame.ButtonSearch->Click();
  EXPECT_EQ(frame.FrameCompanySearchGrid->SavedSearch(), nullptr);
}

TEST_F(CompaniesAndUsers, TheEntryPointMakesThePicker) {
  InstallCompanyPicker();
  std::unique_ptr<ICompanyPicker> picker = CreateCompanyPicker();
  EXPECT_NE(dynamic_cast<TFormCompaniesAndUsers*>(picker.get()), nullptr);
  // The factory is shared by the whole process. Emptying it shows that creating a picker without
  // one throws, and also leaves nothing installed for the tests that follow.
  SetCompanyPickerFactory({});
  EXPECT_THROW(CreateCompanyPicker(), EQuarnelError);
}

TEST_F(CompaniesAndUsers, Screenshot) {
  TFrameCompaniesAndUsers& frame = Open(wmBrowse);
  Form->resize(1100, 720);
  Form->show();
  frame.TreeViewCategories->SetSelected(Child(frame.RootCategoryNode(), "Logistics"));
  SelectRows({1});
  // Lets layout and queued loads finish before the picture is taken. The test writes two images
  // and compares nothing.
  QCoreApplication::processEvents();
  Form->grab().save(QString::fromStdString(TestOutputPath("companies-workspace.png")));
  Form->hide();
  // This destroys the first form, so frame must not be used from here on; the lines below go
  // through Form and the helpers.
  Open(wmPickUsers);
  Form->resize(900, 640);
  Form->show();
  SelectRows({RowOf("Atlas Freight")});
  QCoreApplication::processEvents();
  Form->grab().save(QString::fromStdString(TestOutputPath("companies-picker.png")));
  Form->hide();
}

}  // namespace

namespace {

TEST(CompanyListScrolling, APageThatArrivesWhileTheThumbIsHeldStopsTheListUntilRelease) {
  TListViewCompanies list(nullptr);
  QScrollBar* bar = list.verticalScrollBar();
  // A page that arrives while the thumb is free changes nothing: the list may scroll and the bar
  // keeps tracking.
  list.NotePageLoaded();
  EXPECT_TRUE(list.ScrollingAllowed());
  EXPECT_TRUE(bar->hasTracking());
  bar->setSliderDown(true);
  // With the thumb held, the new page turns tracking off, so dragging no longer moves the list
  // until the thumb is let go.
  list.NotePageLoaded();
  EXPECT_FALSE(list.ScrollingAllowed());
  EXPECT_FALSE(bar->hasTracking());
  // Letting go is enough to undo it: scrolling and tracking return and the note of the loaded page
  // is cleared, so the next drag starts fresh.
  bar->setSliderDown(false);
  EXPECT_TRUE(list.ScrollingAllowed());
  EXPECT_TRUE(bar->hasTracking());
  EXPECT_FALSE(list.PageLoaded());
}

}  // namespace
