// The workspace's folder, filing, delete and export commands and its dashboard, offscreen against
// the stand-in: changes are sent, mirrored in the tree and lists, and seen again after a reload.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QStackedWidget>

#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/shell/UnitAdminCommandEntryPoints.h"
#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "client/shell/ui/UnitModuleFrames.h"
#include "client/suppliers/UnitCompanyCommands.h"
#include "client/suppliers/ui/UnitFrameSupplierManagement.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitDragSource.h"
#include "platform/ui/UnitListView.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/suppliers/ui/CompaniesAndUsersFixture.h"
#include "tools/localservice/handlers/Handlers.h"
#include "tests/TestFolders.h"
#include "tests/TestPaths.h"

namespace {

// Drives the company workspace through its actions and drag events and checks the outcome in the
// tree and lists, in the count of requests that reached the local service, and often in a
// workspace opened anew. A typical test opens the frame, selects a tree node, then list rows, sets
// the command focus and runs the command; the focus decides whose selection the command works on.
// Request counts are compared with one taken earlier in the same test, so loading traffic does not
// matter. After a second Open, tests look nodes and rows up again instead of using old pointers.
class CompanyCommands : public CompaniesAndUsers {
protected:
  void SetUp() override {
    // The base set-up runs first, so the values assigned after it are the ones the tests work
    // with.
    CompaniesAndUsers::SetUp();
    // The style sheets of the source tree, read as plain text.
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    GDebugXml = true;
    // The session's own company. The delete test counts on a selection that holds the own company
    // being refused.
    GQuarnelServer->SetCompanyId("420");
  }
  TTreeNode* RootNode() const { return Frame().RootCategoryNode(); }
  TTreeNode* Folder(const std::string& caption) const { return Child(RootNode(), caption); }
  void Select(TTreeNode* node) const { Frame().TreeViewCategories->SetSelected(node); }
  // Rows are positions in the user list, not user ids. The old selection is cleared first, then
  // each row is added to what is selected, so {0, 1} ends with both rows; the Rows flag widens
  // column 0 to the full row. The command focus is not touched and has to be set separately.
  void SelectUsers(std::initializer_list<int> rows) const {
    TListView* list = Frame().ListViewUsers;
    list->selectionModel()->clearSelection();
    for (int row : rows)
      list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // Runs the action's update before reading it, so the answer follows the present focus and
  // selection and not an earlier check. The drop tests read Enabled() on the drag actions
  // directly, because there the drop itself sets the state.
  bool Enabled(TAction* action) const {
    action->Update();
    return action->Enabled();
  }
  // A drag from source over target (nullptr: the tree's empty space) as Qt delivers it to the
  // tree's viewport; true when the tree would take the drop there. With drop the drag ends there.
  bool Drag(QWidget* source, TTreeNode* target, bool drop = false) const {
    TTreeView* tree = Frame().TreeViewCategories;
    std::unique_ptr<QMimeData> data;
    // Three kinds of source: the tree supplies its own data for the current node, another widget
    // is written into the data as its mark, and nullptr leaves the data unmarked, as a drag from
    // another program would be.
    if (source == tree) {
      // The tree's own drag data, as the tree makes it when a node is dragged.
      data.reset(tree->model()->mimeData({tree->currentIndex()}));
    } else {
      data = std::make_unique<QMimeData>();
      if (source) MarkDragSource(*data, source);
    }
    // A model may return no data when nothing in the selection can be dragged. No drag starts
    // then, so no event is sent and the answer is a refusal.
    if (!data) return false;
    // A node under a collapsed parent has no visible rectangle, and the point computed next would
    // miss it. Only the direct parent is expanded, which is enough for the folders used here.
    if (target && target->Parent()) target->Parent()->Expand(false);
    // Empty space is taken to be 5 pixels from the left and 5 above the bottom: a viewport 600
    // high gives (5, 595). This holds only while the nodes do not fill the viewport down to there.
    const QPoint at = target ? tree->visualItemRect(target).center() : QPoint(5, tree->viewport()->height() - 5);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &enter);
    // The answer is read from the move event and not from the enter event, because whether a drop
    // is allowed depends on the node under the pointer.
    QDragMoveEvent move(at, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
    if (!drop) return move.isAccepted();
    QDropEvent dropped(QPointF(at), actions, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &dropped);
    // Qt's item views remove the dragged rows themselves when a drag ends as a move. The tree must
    // therefore answer IgnoreAction and leave the change to the command that runs later.
    EXPECT_EQ(dropped.dropAction(), Qt::IgnoreAction) << "the drag itself moves nothing";
    return move.isAccepted();
  }
  // Node rectangles, viewport height and the visibility of editors and menus mean something only
  // once the form is laid out and shown, so tests with drags or in-place editing call this before
  // them.
  void ShowForm() const {
    Form->resize(1000, 700);
    Form->show();
    QCoreApplication::processEvents();
  }
  // Binary mode keeps line ends as written. A file that cannot be opened gives an empty string, so
  // a check that some text is absent is worth something only beside one that finds text.
  static std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
};

TEST_F(CompanyCommands, EnableRulesFollowFocusSelectionAndNode) {
  TFrameCompaniesAndUsers& frame = Open(wmBrowse);
  Select(RootNode());
  frame.SetCommandFocus(TWorkspaceFocus::wfList);
  SelectRows({RowOf("Atlas Freight")});
  // The test session lacks 501 and 502: a company selection may not be filed.
  EXPECT_FALSE(Enabled(frame.ActionCopy));
  EXPECT_FALSE(Enabled(frame.ActionCut));
  EXPECT_TRUE(Enabled(frame.ActionExportSelectedCompanyCSV));
  EXPECT_TRUE(Enabled(frame.ActionExportToXML));
  EXPECT_FALSE(Enabled(frame.ActionRemoveFromCategory));
  EXPECT_FALSE(Enabled(frame.ActionPaste));                // empty clipboard
  // A folder row instead of a company: copying stays off, but renaming is on, so the two commands
  // do not share one rule.
  SelectRows({RowOf("Logistics")});
  EXPECT_FALSE(Enabled(frame.ActionCopy));
  EXPECT_TRUE(Enabled(frame.ActionRename));
  // The Logistics row is still selected in the list. Moving the focus to the tree alone turns
  // renaming off, since the command now judges the selected node, which is the root.
  frame.SetCommandFocus(TWorkspaceFocus::wfTree);
  EXPECT_FALSE(Enabled(frame.ActionRename));  // the root folder
  EXPECT_TRUE(Enabled(frame.ActionNewCategory));
  // Company management needs 501 or 502, which the session lacks.
  EXPECT_FALSE(Enabled(frame.ActionNewCompany));
  EXPECT_FALSE(Enabled(frame.ActionEditProperties));
  // Commands of later windows and of modules not installed keep their reason.
  for (TAction* action : {frame.ActionNewUser, frame.ActionMergeCompanies, frame.ActionCompareCompanies, frame.ActionAssignProfile,
                          frame.ActionEmailUsers, frame.ActionViewUserActivityAuditLog}) {
    EXPECT_FALSE(Enabled(action)) << action->Name();
    EXPECT_FALSE(action->Hint().empty()) << action->Name();
  }
}

// The new folder goes to position 0 in the list and in the tree, so both sides can be checked by
// index without searching for a caption.
TEST_F(CompanyCommands, ANewFolderComesFirstOnBothSidesAndIsRenamedWithItsNewId) {
  TFrameCompaniesAndUsers& frame = Open(wmBrowse);
  Select(RootNode());
  frame.SetCommandFocus(TWorkspaceFocus::wfTree);
  ASSERT_TRUE(frame.ActionNewCategory->Execute());
  ASSERT_GT(frame.Rows().Count(), 0);
  EXPECT_EQ(frame.Rows().RowXml(0).GetAttribute("name"), "New Category");
  EXPECT_EQ(RootNode()->Item(0)->Text(), "New Category");
  // The rename has to carry this id. If it were lost, the service could not tell which folder is
  // meant; the same id is therefore expected right after the rename and once more after the
  // reload.
  const std::string id = GetTreeNodeXml(RootNode()->Item(0)).GetAttribute("categoryid");
  EXPECT_FALSE(id.empty());
  frame.RenameCategoryRow(0, "Plate");
  EXPECT_EQ(RootNode()->Item(0)->Text(), "Plate");
  EXPECT_EQ(GetTreeNodeXml(RootNode()->Item(0)).GetAttribute("categoryid"), id);
  Open(wmBrowse);
  ASSERT_NE(Folder("Plate"), nullptr);
  EXPECT_EQ(GetTreeNodeXml(Folder("Plate")).GetAttribute("categoryid"), id);
}

TEST_F(CompanyCommands, ACopiedFolderMovesAndAFolderIsNotPastedBelowItself) {
  TFrameCompaniesAndUsers& frame = Open(wmBrowse);
  Select(RootNode());
  SelectRows({RowOf("Logistics")});
  std::string clip;
  // The copied selection goes into a string instead of the system clipboard, so the test can hand
  // exactly this content to PasteInto.
  frame.CopySelection(clip);
  TTreeNode* steel = Folder("Steel suppliers");
  Select(steel);
  frame.PasteInto(steel, clip);
  EXPECT_EQ(Folder("Logistics"), nullptr);
  EXPECT_NE(Child(steel, "Logistics"), nullptr);
  // The search covers all levels below the root, so a count of 1 proves both that the folder
  // arrived and that no copy stayed in its old place.
  EXPECT_EQ(GetTreeNodeXml(RootNode()).SelectNodes("//qn:companycategory[@name = 'Logistics']").Count(), 1);
  // Steel into its own sub-folder: refused before anything is sent.
  Select(RootNode());
  SelectRows({RowOf("Steel suppliers")});
  frame.CopySelection(clip);
  const int updates = Requests("update");
  // A folder filed below its own sub-folder would form a ring cut off from the root. The exception
  // together with the unchanged request count shows that the check comes before sending.
  EXPECT_THROW(frame.PasteInto(Child(steel, "Sheet metal"), clip), EQuarnelError);
  EXPECT_EQ(Requests("update"), updates);
  Open(wmBrowse);
  Select(Folder("Steel suppliers"));
  EXPECT_NE(Child(Folder("Steel suppliers"), "Logistics"), nullptr);
}

TEST_F(CompanyCommands, RemovingTheLastFolderOfACompanyShowsItAtTheRoot) {
  TFrameCompaniesAndUsers& frame = Open(wmBrowse);
  TTreeNode* logistics = Folder("Logistics");
  Select(logistics);
  frame.SetCommandFocus(TWorkspaceFocus::wfList);
  SelectRows({RowOf("Rhein Logistik AG")});
  frame.RemoveFromCategory();
  // RowOf gives -1 for a name that is not in the list. The list still shows the Logistics folder
  // here, so the company has left that folder.
  EXPECT_EQ(RowOf("Rhein Logistik AG"), -1);
  // The path has no leading slashes, so it matches only a direct child of the root category and
  // not a company still filed deeper down.
  EXPECT_TRUE(frame.RootCategoryXml().SelectSingleNode("qn:company[@name = 'Rhein Logistik AG']"));
  Open(wmBrowse);
  Select(RootNode());
  EXPECT_GE(RowOf("Rhein Logistik AG"), 0);
}

TEST_F(CompanyCommands, DeletesRefuseTheOwnCompanyAndStopAtCancel) {
  TFrameCompaniesAndUsers& frame = Open(wmBrowse);
  Select(RootNode());
  frame.SetCommandFocus(TWorkspaceFocus::wfList);
  const int updates = Requests("update");
  // One forbidden company refuses the whole selection, Atlas Freight included. No dialog is
  // scripted yet, because the refusal comes before any question.
  SelectRows({RowOf("Buyer Ltd"), RowOf("Atlas Freight")});
  EXPECT_THROW(frame.DeleteFromDatabase(), EQuarnelError);
  SelectRows({RowOf("Atlas Freight"), RowOf("Hollow Works"), RowOf("Legacy Metals")});
  // Three companies are selected but only two questions are scripted: Cancel at Hollow Works ends
  // the run, so Legacy Metals is never asked about. Atlas Freight was confirmed, yet the update
  // count stays the same, so company deletes are not sent one by one as they are confirmed.
  Prompt.ExpectMessageDlg("Atlas Freight", mrOk).ExpectMessageDlg("Hollow Works", mrCancel);
  frame.DeleteFromDatabase();
  EXPECT_EQ(Requests("update"), updates);
  EXPECT_GE(RowOf("Legacy Metals"), 0);
  // Users: the first confirmed stays deleted when the second is cancelled.
  SelectRows({RowOf("Atlas Freight")});
  // The user list follows the company selection only when pending events are processed; without
  // this the count below would still see the earlier list.
  QCoreApplication::processEvents();
  ASSERT_EQ(frame.ListViewUsers->ItemCount(), 2);
  frame.SetCommandFocus(TWorkspaceFocus::wfUsers);
  SelectUsers({0, 1});
  Prompt.ExpectMessageDlg("WARNING: Deleting the user", mrOk).ExpectMessageDlg("WARNING: Deleting the user", mrCancel);
  frame.DeleteFromDatabase();
  // Users differ from companies: each confirmed delete is sent before the next question, so OK
  // followed by Cancel leaves exactly one update.
  EXPECT_EQ(Requests("update"), updates + 1);
  Open(wmBrowse);
  Select(RootNode());
  SelectRows({RowOf("Atlas Freight")});
  QCoreApplication::processEvents();
  // Frame() gives the workspace just opened; the reference taken at the start of the test belongs
  // to the earlier one.
  EXPECT_EQ(Frame().ListViewUsers->ItemCount(), 1);
}

TEST_F(CompanyCommands, ExportsAreReadBack) {
  TFrameCompaniesAndUsers& frame = Open(wmBrowse);
  Select(RootNode());
  frame.SetCommandFocus(TWorkspaceFocus::wfList);
  SelectRows({RowOf("Atlas Freight")});
  const std::string xml = Root + "companies.xml";
  // The answer is scripted before the export runs, because the export asks for its file name while
  // it is running.
  Prompt.ExpectFileName(xml);
  ASSERT_NO_THROW(frame.ExportToXml());
  EXPECT_NE(ReadFile(xml).find("companyid=\"9202\""), std::string::npos);
  EXPECT_NE(ReadFile(xml).find("ratlas"), std::string::npos);
  QCoreApplication::processEvents();
  frame.SetCommandFocus(TWorkspaceFocus::wfUsers);
  SelectUsers({0});
  const std::string users = Root + "users.csv";
  Prompt.ExpectFileName(users);
  ASSERT_NO_THROW(frame.ExportUserCsv());
  const std::string csv = ReadFile(users);
  // Searching backwards from position 0 can match only at the very start, so the heading must be
  // the first bytes of the file.
  EXPECT_EQ(csv.rfind("\"Company\",\"First Name\"", 0), 0u) << csv;
  EXPECT_NE(csv.find("\"ratlas\""), std::string::npos) << csv;
  frame.SetCommandFocus(TWorkspaceFocus::wfList);
  SelectRows({RowOf("Atlas Freight"), RowOf("Hollow Works")});
  const std::string companies = Root + "companies.csv";
  // This export asks twice, first for the file name and then whether to launch the result.
  // Answering No keeps the test from starting another program.
  Prompt.ExpectFileName(companies).ExpectMessageDlg("launch", mrNo);
  ASSERT_NO_THROW(frame.ExportCompanyCsv(true));
  const std::string text = ReadFile(companies);
  EXPECT_NE(text.find("\"Atlas Freight\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"Hollow Works\""), std::string::npos) << text;
  EXPECT_EQ(text.find("Buyer Ltd"), std::string::npos) << text;
}

TEST_F(CompanyCommands, ADropNeedsTheRightAndADraggedFolderMoves) {
  TFrameCompaniesAndUsers& frame = Open(wmBrowse);
  Select(Folder("Logistics"));
  SelectRows({RowOf("Rhein Logistik AG")});
  const int updates = Requests("update");
  // Without the right to edit the selection a drop does nothing.
  frame.ActionMoveDraggedItems->SetEnabled(false);
  // The second argument is the dragged folder; nullptr stands for a drag of the list's selection.
  frame.DropOn(Folder("Steel suppliers"), nullptr, true);
  EXPECT_FALSE(frame.ActionMoveDraggedItems->Enabled());
  // A dragged folder: Move only; Cancel runs nothing.
  frame.DropOn(Folder("Steel suppliers"), Folder("Logistics"), true);
  EXPECT_TRUE(frame.ActionMoveDraggedItems->Enabled());
  EXPECT_FALSE(frame.ActionCopyDraggedItems->Enabled());
  EXPECT_EQ(Requests("update"), updates);
  // The drop only remembers folder and target and sets the actions; the single update is sent
  // here. Calling this without a drop before it would have nothing to move.
  frame.MoveDraggedItems();
  EXPECT_EQ(Requests("update"), updates + 1);
  EXPECT_EQ(Folder("Logistics"), nullptr);
  EXPECT_NE(Child(Folder("Steel suppliers"), "Logistics"), nullptr);
}

TEST_F(CompanyCommands, RealDragsOverTheTreeAreRefusedOrTakenAsTheRulesSay) {
  TFrameCompaniesAndUsers& frame = Open(wmBrowse);
  ShowForm();
  TTreeView* tree = frame.TreeViewCategories;
  Select(RootNode());
  SelectRows({RowOf("Steel suppliers")});
  TTreeNode* steel = Folder("Steel suppliers");
  // Index 1 holds because this session has no Dashboard node. With one in front, the root would be
  // at 1 and the classification after it.
  TTreeNode* classification = tree->TopLevelNode(1);
  // A null Source stands for another program and a null Target for the tree's empty space,
  // matching what Drag does with them.
  struct TCase {
    const char* Name;
    QWidget* Source;
    TTreeNode* Target;
    bool Accepted;
  };
  const TCase fromList[] = {
      {"onto a folder", frame.ListViewCompanies, Folder("Logistics"), true},
      {"onto the selected node", frame.ListViewCompanies, RootNode(), false},
      {"a folder row onto its own node", frame.ListViewCompanies, steel, false},
      {"a folder row below its own node", frame.ListViewCompanies, Child(steel, "Sheet metal"), false},
      {"onto the classification", frame.ListViewCompanies, classification, false},
      {"onto no node", frame.ListViewCompanies, nullptr, false},
      {"from another control", frame.EditCompanyName, Folder("Logistics"), false},
      {"from another program", nullptr, Folder("Logistics"), false},
  };
  // These drags hover without dropping, so nothing moves and the cases do not affect one another.
  for (const TCase& c : fromList) EXPECT_EQ(Drag(c.Source, c.Target), c.Accepted) << c.Name;
  // The tree drags its selected node.
  Select(steel);
  const TCase fromTree[] = {
      {"a folder onto another", tree, Folder("Logistics"), true},
      {"a folder onto itself", tree, steel, false},
      {"a folder onto its sub-folder", tree, Child(steel, "Sheet metal"), false},
      {"a folder onto its parent", tree, RootNode(), false},
      {"a folder onto the classification", tree, classification, false},
  };
  for (const TCase& c : fromTree) EXPECT_EQ(Drag(c.Source, c.Target), c.Accepted) << c.Name;
  Select(RootNode());
  EXPECT_FALSE(Drag(tree, steel)) << "the root is not dragged";

  // A drop opens the drop menu; Cancel leaves everything as it was, Move sends the move.
  Select(steel);
  const int updates = Requests("update");
  ASSERT_TRUE(Drag(tree, Folder("Logistics"), true));
  EXPECT_TRUE(frame.PopupMenuDragDrop->isVisible());
  frame.PopupMenuDragDrop->grab().save(QString::fromStdString(TestOutputPath("workspace-drop-menu.png")));
  EXPECT_TRUE(frame.ActionMoveDraggedItems->Enabled());
  EXPECT_FALSE(frame.ActionCopyDraggedItems->Enabled());
  frame.PopupMenuDragDrop->hide();
  EXPECT_EQ(Requests("update"), updates);
  // The same node pointer, not just the same caption: a cancelled drop neither moves nor rebuilds
  // the node.
  EXPECT_EQ(Folder("Steel suppliers"), steel);
  ASSERT_TRUE(Drag(tree, Folder("Logistics"), true));
  // The menu is closed before the action runs, so the action must still know the dragged folder
  // and the target after the menu has gone.
  frame.PopupMenuDragDrop->hide();
  ASSERT_TRUE(frame.ActionMoveDraggedItems->Execute());
  EXPECT_EQ(Requests("update"), updates + 1);
  EXPECT_EQ(Folder("Steel suppliers"), nullptr);
  EXPECT_NE(Child(Folder("Logistics"), "Steel suppliers"), nullptr);
  // Without the right to edit the company selection a drop from the list does nothing.
  Select(Folder("Logistics"));
  SelectRows({RowOf("Rhein Logistik AG")});
  frame.PopupMenuDragDrop->hide();
  // The tree takes the drag although the right is missing: hovering checks only source and target,
  // and the right is checked at the drop, which then opens no menu.
  EXPECT_TRUE(Drag(frame.ListViewCompanies, RootNode(), true));
  EXPECT_FALSE(frame.PopupMenuDragDrop->isVisible());
}

TEST_F(CompanyCommands, RenameEditsTheFolderInPlaceAndAnEmptiedNameKeepsTheOldOne) {
  TFrameCompaniesAndUsers& frame = Open(wmBrowse);
  ShowForm();
  TTreeView* tree = frame.TreeViewCategories;
  // Types into the open editor and ends it with Return as a user would, then lets the events that
  // close it run. It returns false when no editor is visible, so a rename that never started fails
  // the test.
  const auto type = [tree](const QString& text) {
    // The open editor (a closed one may wait to be freed).
    QLineEdit* editor = nullptr;
    for (QLineEdit* each : tree->viewport()->findChildren<QLineEdit*>())
      if (each->isVisible()) editor = each;
    if (!editor) return false;
    editor->setText(text);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    QCoreApplication::processEvents();
    return true;
  };
  // Tree focused: the selected folder.
  Select(Folder("Logistics"));
  frame.SetCommandFocus(TWorkspaceFocus::wfTree);
  ASSERT_TRUE(frame.ActionRename->Execute());
  ASSERT_TRUE(tree->IsEditing());
  const int updates = Requests("update");
  ASSERT_TRUE(type(""));
  EXPECT_EQ(Requests("update"), updates) << "an emptied name is not sent";
  EXPECT_NE(Folder("Logistics"), nullptr);
  // The first edit was opened through the action, this one directly on the node; both lead to the
  // same editor.
  ASSERT_TRUE(tree->EditNode(Folder("Logistics")));
  Form->grab().save(QString::fromStdString(TestOutputPath("workspace-rename.png")));
  ASSERT_TRUE(type("Freight"));
  EXPECT_EQ(Requests("update"), updates + 1);
  ASSERT_NE(Folder("Freight"), nullptr);
  EXPECT_EQ(GetTreeNodeXml(Folder("Freight")).GetAttribute("name"), "Freight");
  // The root, the classification and Search Results keep their captions.
  for (TTreeNode* node : {RootNode(), tree->TopLevelNode(1)}) EXPECT_FALSE(tree->EditNode(node)) << node->Text();
  // List focused: the category row's folder, and the list shows the new name.
  Select(RootNode());
  frame.SetCommandFocus(TWorkspaceFocus::wfList);
  SelectRows({RowOf("Steel suppliers")});
  ASSERT_TRUE(frame.ActionRename->Execute());
  // The helper looks for an editor only in the tree, so this also shows that a rename started from
  // the list is edited on the tree's node.
  ASSERT_TRUE(type("Steel"));
  EXPECT_NE(RowOf("Steel"), -1);
  EXPECT_NE(Folder("Steel"), nullptr);
  // Both names survive a reload.
  Open(wmBrowse);
  EXPECT_NE(Folder("Freight"), nullptr);
  EXPECT_NE(Folder("Steel"), nullptr);
}

TEST_F(CompanyCommands, TheDashboardNeeds1401AndShowsTheServiceFiguresWithLinks) {
  Form = CreateForm<TFormCompaniesAndUsers>();
  Form->Frame->ShowDashboard = true;
  // Has to be set before Initialize, so that the dashboard page gets the headless browser from the
  // start.
  Form->Frame->DashboardBrowserFactory = [](QWidget*) { return std::make_unique<HeadlessBrowser>(); };
  Form->Frame->Initialize(wmBrowse);
  TFrameCompaniesAndUsers& frame = Frame();
  // The test session lacks 1401: no Dashboard node.
  ASSERT_FALSE(HasSubdomainPermission(1401));
  EXPECT_EQ(frame.DashboardNode(), nullptr);
  EXPECT_EQ(frame.TreeViewCategories->TopLevelNode(0), frame.RootCategoryNode());
  // Called directly, since without the right there is no node to select. The page itself still
  // loads and shows its figures.
  frame.ShowDashboardPage();
  const std::string& html = frame.DashboardHtml();
  EXPECT_EQ(frame.PageControlRight->currentWidget(), frame.TabSheetDashboard);
  EXPECT_NE(html.find("Preferred metal suppliers"), std::string::npos) << html;
  EXPECT_NE(html.find("ActionWebBrowserNavigateToSavedSearch', 'companysavedsearchid=1'"), std::string::npos) << html;
  EXPECT_NE(html.find("Nordwerk Components GmbH"), std::string::npos);
  frame.NavigateToSavedSearch("1");
  EXPECT_EQ(frame.TreeViewCategories->Selected()->ImageIndex(), wiSavedSearch);
  // No saved search has this id. The call does not raise, and the selection remains on a saved
  // search.
  frame.NavigateToSavedSearch("999");
  EXPECT_EQ(frame.TreeViewCategories->Selected()->ImageIndex(), wiSavedSearch);
}

// The session as the sample subdomain's administrator: every subdomain right, 1401 included.
class CompanyCommandsWithRights : public CompanyCommands {
protected:
  void SetUp() override {
    CompanyCommands::SetUp();
    // Kept across the creation of the permission world and put back afterwards, so XML lookups go
    // on using the namespaces set up by the base.
    const std::string namespaces = GQVDataObjectXMLNamespaces;
    Rights = std::make_unique<permission_test::TPermissionWorld>();
    GQVDataObjectXMLNamespaces = namespaces;
    GQuarnelServer->SetRootSubdomainId("7");
  }
  // Takes things down in reverse: the form goes while the rights it was opened with still exist,
  // then the rights, then the base.
  void TearDown() override {
    Form.reset();
    Rights.reset();
    CompanyCommands::TearDown();
  }
  TFrameCompaniesAndUsers& OpenWithDashboard(int mode) {
    Form = CreateForm<TFormCompaniesAndUsers>();
    Form->Frame->ShowDashboard = true;
    Form->Frame->DashboardBrowserFactory = [](QWidget*) { return std::make_unique<HeadlessBrowser>(); };
    Form->Frame->Initialize(mode);
    return *Form->Frame;
  }

  // Object requests share one root name, so counting by that name would mix them all. Each one is
  // unpacked and adds 1 if it asks for the dashboard; one that cannot be unpacked counts as 0
  // instead of failing the test.
  int DashboardRequests() const {
    int count = 0;
    for (const TLocalServiceRequest& request : Service->Requests()) {
      if (request.RootName != "requestdataobject") continue;
      try {
        count += UnpackedObject(LoadXML(request.RequestXml)).NodeName() == "qn:suppliermanagementdashboard";
      } catch (const std::exception&) {
      }
    }
    return count;
  }

  std::unique_ptr<permission_test::TPermissionWorld> Rights;
};

// Profile types and fields made in Profile Administration are searchable right after it: the
// search grid asks for the field definitions and the profile types again.
TEST_F(CompanyCommandsWithRights, ProfileAdministrationPreparesTheCompanySearchAgain) {
  const auto asked = [this](const char* object) {
    int count = 0;
    for (const TLocalServiceRequest& request : Service->Requests()) {
      if (request.RootName != "requestdataobject") continue;
      try {
        count += UnpackedObject(LoadXML(request.RequestXml)).NodeName() == object;
      } catch (const std::exception&) {
      }
    }
    return count;
  };
  TFrameCompaniesAndUsers& frame = OpenWithDashboard(wmBrowse);
  const int definitions = asked("qn:schemafielddefinitions");
  const int types = asked("qn:schemas");
  ASSERT_GT(definitions, 0) << "the grid was prepared when the workspace opened";
  // The dialog is cancelled on purpose: the search is prepared again after it closes, whatever its
  // result.
  Prompt.ExpectModal("TFormSMTypeProperties", [](IModalForm&) { return mrCancel; });
  ASSERT_TRUE(Enabled(frame.ActionProfileAdministration));
  frame.ActionProfileAdministration->Execute();
  EXPECT_TRUE(Prompt.Done());
  // The field definitions must be asked for exactly once more, while the profile types only have
  // to be asked for more often than before.
  EXPECT_EQ(asked("qn:schemafielddefinitions"), definitions + 1);
  EXPECT_GT(asked("qn:schemas"), types);
}

TEST_F(CompanyCommandsWithRights, TheDashboardNodeComesFirstAndEachSelectionAsksForTheFigures) {
  ASSERT_TRUE(HasSubdomainPermission(1401));
  TFrameCompaniesAndUsers& frame = OpenWithDashboard(wmBrowse);
  TTreeNode* dashboard = frame.DashboardNode();
  ASSERT_NE(dashboard, nullptr);
  EXPECT_EQ(frame.TreeViewCategories->TopLevelNode(0), dashboard);
  // Moves the selection off the dashboard first. Selecting a node that is already selected changes
  // nothing and would send no request to count.
  Select(RootNode());
  EXPECT_EQ(frame.PageControlRight->currentWidget(), frame.TabSheetCompanies);
  const int asked = DashboardRequests();
  Select(dashboard);
  EXPECT_EQ(frame.PageControlRight->currentWidget(), frame.TabSheetDashboard);
  EXPECT_EQ(DashboardRequests(), asked + 1);
  EXPECT_NE(frame.DashboardHtml().find("Preferred metal suppliers"), std::string::npos) << frame.DashboardHtml();
  // Away and back: the figures are asked for again.
  Select(RootNode());
  EXPECT_EQ(frame.PageControlRight->currentWidget(), frame.TabSheetCompanies);
  Select(dashboard);
  EXPECT_EQ(DashboardRequests(), asked + 2);
  // The picker asks for no dashboard: All Categories comes first and is selected.
  TFrameCompaniesAndUsers& picker = Open(wmPickOneCompany);
  EXPECT_EQ(picker.DashboardNode(), nullptr);
  EXPECT_EQ(picker.TreeViewCategories->Selected(), picker.RootCategoryNode());
}

TEST_F(CompanyCommandsWithRights, TheAuditLogsOfAUserGoThroughTheAdministrationsEntryPoints) {
  // The entry points are shared by the whole program, and the fakes hold references to local
  // variables, so the saved ones must be back before the test ends. Only EXPECT checks stand in
  // between, as a failing ASSERT would leave early and skip that.
  const TAdminCommandEntryPoints saved = GetAdminCommandEntryPoints();
  std::vector<std::string> calls;
  TAdminCommandEntryPoints fake;
  fake.ViewAuditLog = [&](const TXMLNode& element, const std::string& name) {
    calls.push_back("object " + element.NodeName() + " " + name);
  };
  fake.ViewUserActivityAuditLog = [&](const std::string& userId, const std::string& userName) {
    calls.push_back("activity " + userId + " " + userName);
  };
  SetAdminCommandEntryPoints(fake);
  TFrameCompaniesAndUsers& frame = Open(wmBrowse);
  Select(Folder("Logistics"));
  SelectRows({RowOf("Rhein Logistik AG")});
  frame.SetCommandFocus(TWorkspaceFocus::wfUsers);
  // The user's rights, which the administrator may grant.
  const TXMLNode user = GetListItemXml(frame.ListViewUsers->Items(0));
  // A node belongs to the document it was parsed in and must be imported before it can be appended
  // to another. The rights are attached before the user is selected, so the commands see them.
  user.AppendChild(user.OwnerDocument().ImportNode(LoadXML(permission_test::PermissionsXml(7, 0, 1, 641)), true));
  SelectUsers({0});
  EXPECT_FALSE(frame.ActionViewUserActivityAuditLog->property("quarnelUnavailable").isValid()) << "installed: no reason";
  EXPECT_TRUE(frame.ActionViewAuditLog->Execute());
  // The test's definitions know no right 114: the rule holds the command off without raising, and
  // it runs as the menu runs it once enabled.
  EXPECT_FALSE(Enabled(frame.ActionViewUserActivityAuditLog));
  frame.ActionViewUserActivityAuditLog->OnExecute(frame.ActionViewUserActivityAuditLog);
  SetAdminCommandEntryPoints(saved);
  EXPECT_EQ(calls, (std::vector<std::string>{"object qn:user lbrandt", "activity 641 lbrandt"}));
}

TEST_F(CompanyCommandsWithRights, TheSupplierTabIsBuiltWithItsDashboardFreedAndBuiltAgain) {
  InstallSupplierManagementFrame();
  QWidget host;
  host.resize(1000, 700);
  const int trees = Requests("companycategory");
  // The main window makes the tab's frame on activation, shows the dashboard and focuses the tree.
  QPointer<TFrameQVSupplierManagement> tab = CreateSupplierManagementFrame(&host);
  // The factory returns the shell's base type; the cast succeeds only if the supplier module's own
  // frame was created.
  auto* frame = dynamic_cast<TFrameSupplierManagement*>(tab.data());
  ASSERT_NE(frame, nullptr) << "the module's frame, not the shell's empty one";
  frame->Workspace->DashboardBrowserFactory = [](QWidget*) { return std::make_unique<HeadlessBrowser>(); };
  const int dashboards = DashboardRequests();
  frame->ShowDashboard();
  frame->FocusTree();
  TFrameCompaniesAndUsers& workspace = *frame->Workspace;
  EXPECT_EQ(workspace.Mode(), wmBrowse);
  ASSERT_NE(workspace.DashboardNode(), nullptr);
  EXPECT_EQ(workspace.TreeViewCategories->Selected(), workspace.DashboardNode());
  EXPECT_EQ(workspace.PageControlRight->currentWidget(), workspace.TabSheetDashboard);
  // Showing the dashboard and then focusing the tree together cost one request, so focusing does
  // not load the figures a second time.
  EXPECT_EQ(DashboardRequests(), dashboards + 1);
  EXPECT_GT(Requests("companycategory"), trees);
  // A subdomain change frees the tab; the next activation builds it again from the service.
  delete tab.data();
  // The pointer clears itself when the frame is deleted, although the host widget lives on.
  EXPECT_TRUE(tab.isNull());
  const int treesBefore = Requests("companycategory");
  tab = CreateSupplierManagementFrame(&host);
  frame = dynamic_cast<TFrameSupplierManagement*>(tab.data());
  ASSERT_NE(frame, nullptr);
  frame->Workspace->DashboardBrowserFactory = [](QWidget*) { return std::make_unique<HeadlessBrowser>(); };
  frame->ShowDashboard();
  EXPECT_GT(Requests("companycategory"), treesBefore);
  EXPECT_EQ(frame->Workspace->TreeViewCategories->Selected(), frame->Workspace->DashboardNode());
  // The second build asks for its own figures, one request per build, so nothing is carried over
  // from the freed tab.
  EXPECT_EQ(DashboardRequests(), dashboards + 2);
  // The factory outlives the test, so it is cleared here to keep later tests from getting this
  // module's frame.
  SetSupplierManagementFrameFactory({});
}

}  // namespace
