/*
 * Drives the tree, page control, list view, grid, inspector, combo box, docks, animation and drag
 * mark through their calls, models and handlers. The fixtures start from one shown window, and
 * those of the tree, grid and inspector add a filled control that their tests change in place. An
 * in-place edit is played either by writing the edit role to the model or by opening the editor,
 * changing it and calling EndEditing. Where a handler raises, the expected message box has to be
 * announced to Prompt before the step that raises it.
 */
#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QStandardItemModel>
#include <QEventLoop>
#include <QTabBar>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/os/VirtualListViewCollection.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitDragSource.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitNextGrid.h"
#include "platform/ui/UnitNextPropertyPanel.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitTreeView.h"

namespace {

class ControlsTest : public UiTest {
protected:
  ControlsTest() : Form(std::make_unique<TForm>()) {
    Form->resize(400, 300);
    // The window is shown before a test adds its controls. Qt does not show a child added to a
    // visible parent, so a control that has to be visible needs its own show().
    Form->show();
  }
  std::unique_ptr<TForm> Form;
};

// ---- Tree view ----------------------------------------------------------------------------------

class TreeViewTest : public ControlsTest {
protected:
  TreeViewTest() : Tree(new TTreeView(Form.get(), "TreeView")) {
    Tree->resize(300, 200);
    Tree->show();
    A = Tree->AddChild(nullptr, "A");
    A1 = Tree->AddChild(A, "A1");
    B = Tree->AddChild(nullptr, "B");
    C = Tree->AddChild(nullptr, "C");
    // The handlers are set after the nodes are added, so both logs start empty, whatever filling
    // the tree might report.
    Tree->OnChanging = [this](TTreeView*, TTreeNode* node, bool& allow) {
      Asked.push_back(node ? node->Text() : "-");
      // While Refused is null each real node is allowed, but a change to no node compares equal to
      // it and is refused.
      allow = node != Refused;
    };
    Tree->OnChange = [this](TTreeView*, TTreeNode* node) {
      Changed.push_back(node ? node->Text() : "-");
    };
  }

  TTreeView* Tree;
  TTreeNode* A;
  TTreeNode* A1;
  TTreeNode* B;
  TTreeNode* C;
  // Set by a test to the one node that must not become selected; null lets the selection go to any
  // node.
  TTreeNode* Refused = nullptr;
  // Asked gets a node before the answer is known, so refused nodes are in it too. Changed gets the
  // nodes whose selection went through.
  std::vector<std::string> Asked;
  std::vector<std::string> Changed;
};

}  // namespace

TEST_F(TreeViewTest, AHandlerCanRefuseASelectionChange) {
  EXPECT_TRUE(Tree->SetSelected(B));
  Refused = C;
  EXPECT_FALSE(Tree->SetSelected(C));
  EXPECT_EQ(Tree->Selected(), B);
  EXPECT_TRUE(B->Selected());
  // C was asked about and refused, so it stands in Asked but not in Changed.
  EXPECT_EQ(Asked, std::vector<std::string>({"B", "C"}));
  EXPECT_EQ(Changed, std::vector<std::string>({"B"}));

  // The keyboard is refused the same way.
  Tree->setFocus();
  // Down from B leads to C, which is still refused at this point.
  SendKey(Tree, Qt::Key_Down);
  EXPECT_EQ(Tree->Selected(), B);
  // Qt keeps its own selection beside the tree's Selected(). A refusal has to leave both on B, or
  // the highlighted row and the node the program works with would differ.
  EXPECT_EQ(Tree->selectedItems(), QList<QTreeWidgetItem*>({B}));
  Refused = nullptr;
  SendKey(Tree, Qt::Key_Down);
  EXPECT_EQ(Tree->Selected(), C);
  EXPECT_EQ(Tree->selectedItems(), QList<QTreeWidgetItem*>({C}));
  EXPECT_EQ(Changed.back(), "C");
}

TEST_F(TreeViewTest, AChangingHandlerThatRaisesRefusesAndIsShown) {
  Tree->SetSelected(A);
  // The handler raises without touching its allow argument, so the refusal must come from the
  // exception itself. The exception ends in a message box, and SetSelected still returns false to
  // its caller.
  Tree->OnChanging = [](TTreeView*, TTreeNode*, bool&) { throw EQuarnelError("Cannot leave"); };
  Prompt.ExpectMessageDlg("Cannot leave", mrOk);
  EXPECT_FALSE(Tree->SetSelected(B));
  EXPECT_EQ(Tree->Selected(), A);
}

TEST_F(TreeViewTest, CaptionsAreEditedInPlaceOnlyWhereTheHandlersLetThem) {
  // Typing a caption ends as the editor's commit does: an edit-role write to the node.
  const auto commit = [this](TTreeNode* node, const char* text) {
    // The parent's index is itself looked up at the top level, so this reaches top-level nodes and
    // their direct children but nothing deeper. A1 is row 0 under A, which is row 0 of the tree.
    Tree->model()->setData(Tree->model()->index(node->Index(), 0, node->Parent() ? Tree->model()->index(
                                                                        node->Parent()->Index(), 0) : QModelIndex()),
                           QString(text), Qt::EditRole);
  };
  EXPECT_FALSE(Tree->EditNode(A)) << "read-only by default";
  Tree->SetReadOnly(false);
  // B is the one node whose caption may not be edited, which is why EditNode(B) fails although the
  // tree is no longer read-only.
  Tree->OnEditing = [this](TTreeView*, TTreeNode* node, bool& allow) { allow = node != B; };
  std::vector<std::string> edited;
  Tree->OnEdited = [&](TTreeView*, TTreeNode* node, std::string& text, bool& accept) {
    // The node still has its old caption here and the typed one is in text, so the second commit
    // is logged as "[new]>keep".
    edited.push_back(node->Text() + ">" + text);
    if (text == "keep") accept = false;
    if (text == "raise") throw EQuarnelError("Not saved");
    // The handler goes on to write text after the node is gone, so the string it is given must not
    // live in the node.
    if (text == "free") node->Delete();
    text = "[" + text + "]";
  };
  EXPECT_FALSE(Tree->EditNode(B));
  EXPECT_FALSE(Tree->IsEditing());
  ASSERT_TRUE(Tree->EditNode(A1));
  EXPECT_TRUE(Tree->IsEditing());
  commit(A1, "new");
  EXPECT_EQ(A1->Text(), "[new]") << "the handler's text is the caption";
  commit(A1, "keep");
  EXPECT_EQ(A1->Text(), "[new]");
  Prompt.ExpectMessageDlg("Not saved", mrOk);
  commit(A1, "raise");
  EXPECT_EQ(A1->Text(), "[new]");
  // A handler that frees the node ends the edit without touching it.
  commit(A1, "free");
  // A1 was A's only child, so a count of 0 shows that the node was really freed.
  EXPECT_EQ(A->Count(), 0);
  // Code sets captions without asking.
  C->SetText("plain");
  // Four commits, four entries: the SetText on C did not come through OnEdited.
  EXPECT_EQ(edited, (std::vector<std::string>{"A1>new", "[new]>keep", "[new]>raise", "[new]>free"}));
}

TEST(DragSource, NamesOnlyLiveControlsOfThisProgram) {
  auto widget = std::make_unique<QWidget>();
  // Wraps the data in a drop event, since DragSourceOf reads the mark from a drop. The event only
  // points at the data, which the caller keeps alive.
  const auto sourceOf = [](QMimeData& data) {
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    return DragSourceOf(drop);
  };
  QMimeData marked;
  MarkDragSource(marked, widget.get());
  EXPECT_EQ(sourceOf(marked), widget.get());
  QMimeData plain;
  plain.setText("from elsewhere");
  EXPECT_EQ(sourceOf(plain), nullptr);
  // Another process's mark naming the same address names nothing here.
  QMimeData foreign;
  // The mark is a process number, a colon and the control's address in hexadecimal. The address
  // here is that of a live control, so only the process number can make the lookup fail.
  foreign.setData("application/x-quarnel-drag-source",
                  "1:" + QByteArray::number(static_cast<qulonglong>(reinterpret_cast<quintptr>(widget.get())), 16));
  EXPECT_EQ(sourceOf(foreign), nullptr);
  QMimeData garbled;
  // The reverse case: the right process number, but "zz" is no hexadecimal number.
  garbled.setData("application/x-quarnel-drag-source", QByteArray::number(QCoreApplication::applicationPid()) + ":zz");
  EXPECT_EQ(sourceOf(garbled), nullptr);
  // The marked data still holds the old address. The lookup must find it among the living controls
  // instead of casting it to a pointer.
  widget.reset();
  EXPECT_EQ(sourceOf(marked), nullptr) << "a freed control is not followed";
}

TEST_F(TreeViewTest, NodesFillTheirChildrenWhenExpandedOrRefuse) {
  TTreeNode* lazy = Tree->AddChild(nullptr, "Lazy");
  // Shows the node as having children while it has none yet, so that it can be expanded and
  // OnExpanding gets the chance to add them.
  lazy->SetHasChildren(true);
  EXPECT_TRUE(lazy->HasChildren());
  EXPECT_EQ(lazy->Count(), 0);
  bool allow = true;
  Tree->OnExpanding = [&](TTreeView* sender, TTreeNode* node, bool& allowExpansion) {
    allowExpansion = allow;
    // The count is checked so that expanding the node again would not add "Loaded" a second time.
    if (allow && node->Count() == 0) sender->AddChild(node, "Loaded");
  };
  allow = false;
  lazy->Expand(false);
  EXPECT_FALSE(lazy->Expanded());
  // A refused expansion must leave the node unfilled as well as closed, so that a later try can
  // still load it.
  EXPECT_EQ(lazy->Count(), 0);
  allow = true;
  lazy->Expand(false);
  EXPECT_TRUE(lazy->Expanded());
  ASSERT_EQ(lazy->Count(), 1);
  EXPECT_EQ(lazy->GetFirstChild()->Text(), "Loaded");
}

TEST_F(TreeViewTest, WalksMovesAndDeletesNodes) {
  std::vector<std::string> order;
  // GetNext goes depth first, into A's child before A's sibling. Node(1) below counts the same way
  // and therefore gives A1, not B.
  for (TTreeNode* node = Tree->GetFirstNode(); node; node = node->GetNext())
    order.push_back(node->Text());
  EXPECT_EQ(order, std::vector<std::string>({"A", "A1", "B", "C"}));
  EXPECT_EQ(Tree->NodeCount(), 4);
  EXPECT_EQ(Tree->Node(1), A1);
  EXPECT_EQ(A1->Parent(), A);
  EXPECT_EQ(A1->Level(), 1);
  EXPECT_EQ(B->GetPrevSibling(), A);
  EXPECT_EQ(B->GetNextSibling(), C);

  Tree->SetSelected(C);
  // Selecting C was itself asked about; the log is emptied so that only what the move causes can
  // show up in it.
  Asked.clear();
  C->MoveTo(A, TNodeAttachMode::naAddChildFirst);
  EXPECT_EQ(C->Parent(), A);
  EXPECT_EQ(C->Index(), 0);
  EXPECT_EQ(Tree->Selected(), C);
  EXPECT_TRUE(Asked.empty());  // a move is no change of selection
  // naInsert puts B in front of A on A's own level, not among A's children, so B becomes the first
  // top-level node.
  B->MoveTo(A, TNodeAttachMode::naInsert);
  EXPECT_EQ(Tree->TopLevelNode(0), B);

  auto data = std::make_shared<std::string>("payload");
  std::weak_ptr<std::string> watch = data;
  A1->SetData(data);
  // Drops the test's own reference, leaving the node as the owner. The weak pointer can then tell
  // when the node lets go of the data.
  data.reset();
  EXPECT_EQ(*A1->DataAs<std::string>(), "payload");
  // Deletes the whole subtree: A, its child A1 and C, which was moved there. Of the four nodes B
  // is left, and A1's data is released with its node.
  A->Delete();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(Tree->NodeCount(), 1);
}

// ---- Page control -------------------------------------------------------------------------------

TEST_F(ControlsTest, WizardPagesWorkWithEveryTabHidden) {
  auto* pages = new TPageControl(Form.get(), "PageControl");
  auto* first = new TTabSheet(pages, "TabSheetStart", "Start");
  auto* second = new TTabSheet(pages, "TabSheetServer", "Server");
  auto* third = new TTabSheet(pages, "TabSheetFinish", "Finish");
  pages->show();
  EXPECT_EQ(pages->ActivePage(), first);
  EXPECT_EQ(pages->TabBar()->count(), 3);
  for (TTabSheet* page : {first, second, third}) page->SetTabVisible(false);
  // With no tab left to show, the bar itself goes too, while the pages stay and can be chosen from
  // code.
  EXPECT_TRUE(pages->TabBar()->isHidden());
  pages->SetActivePageIndex(2);
  EXPECT_EQ(pages->ActivePage(), third);
  EXPECT_TRUE(third->isVisible());
  EXPECT_FALSE(first->isVisible());
  // The search goes forward and wraps from the last page to the first. With the last argument true
  // it looks for pages with a visible tab, and at this point there are none.
  EXPECT_EQ(pages->FindNextPage(third, true, false), first);
  EXPECT_EQ(pages->FindNextPage(third, true, true), nullptr);
  second->SetTabVisible(true);
  EXPECT_FALSE(pages->TabBar()->isHidden());
  // The bar holds visible tabs only, while PageIndex counts all sheets: third is page 2 although
  // the bar has a single tab. A tab's position must not be taken for a page index.
  EXPECT_EQ(pages->TabBar()->count(), 1);
  EXPECT_EQ(pages->ActivePage(), third);  // a hidden tab's page can stay the active one
  EXPECT_EQ(third->PageIndex(), 2);
  // A deleted sheet takes itself out of the control, and the pages behind it move up, third from 2
  // to 1.
  delete second;
  EXPECT_EQ(pages->PageCount(), 2);
  EXPECT_EQ(third->PageIndex(), 1);
}

TEST_F(ControlsTest, ChoosingATabAsksOnChanging) {
  auto* pages = new TPageControl(Form.get(), "PageControl");
  auto* first = new TTabSheet(pages, "TabSheetA", "A");
  auto* second = new TTabSheet(pages, "TabSheetB", "B");
  bool allow = false;
  int changes = 0;
  pages->OnChanging = [&](QObject*, bool& allowChange) { allowChange = allow; };
  pages->OnChange = [&](QObject*) { ++changes; };
  // Setting the bar's index stands for the user choosing a tab. The bar has moved by the time the
  // handler refuses, so it must be put back to 0 to match the page shown.
  pages->TabBar()->setCurrentIndex(1);
  EXPECT_EQ(pages->ActivePage(), first);
  EXPECT_EQ(pages->TabBar()->currentIndex(), 0);
  allow = true;
  pages->TabBar()->setCurrentIndex(1);
  EXPECT_EQ(pages->ActivePage(), second);
  EXPECT_EQ(changes, 1);
  // From code neither handler runs.
  pages->SetActivePage(first);
  EXPECT_EQ(changes, 1);
  // The caption is the sheet's "text" for translation.
  second->setProperty("text", "Zweite");
  EXPECT_EQ(Str(pages->TabBar()->tabText(1)), "Zweite");
}

// ---- List view ----------------------------------------------------------------------------------

TEST_F(ControlsTest, ListViewsShowCaptionsAndSubItemsInColumns) {
  auto* list = new TListView(Form.get(), "ListView");
  list->AddColumn("Name", 120);
  list->AddColumn("Size", 60);
  TListItem* item = list->AddItem("report.pdf");
  item->AddSubItem("12 KB");
  // Sub-items count from 0 but start in the second column, so sub-item 0 is model column 1.
  // Setting one that does not exist yet creates it.
  list->AddItem("notes.txt")->SetSubItem(0, "1 KB");
  QAbstractItemModel* model = list->model();
  EXPECT_EQ(model->rowCount(), 2);
  EXPECT_EQ(model->columnCount(), 2);
  EXPECT_EQ(Str(model->data(model->index(0, 1)).toString()), "12 KB");
  EXPECT_EQ(Str(model->headerData(1, Qt::Horizontal).toString()), "Size");
  // Replaces the headings by position and leaves the widths alone: column 0 keeps its 120.
  list->setProperty("columnCaptions", QStringList({"Name (de)", "Größe"}));
  EXPECT_EQ(Str(model->headerData(1, Qt::Horizontal).toString()), "Größe");
  EXPECT_EQ(list->ColumnWidth(0), 120);

  std::vector<std::string> selected;
  list->OnSelectItem = [&](TListView*, TListItem* changed, bool state) {
    // The handler is told of rows losing the selection as well; those calls come with state false
    // and are left out of the log.
    if (state) selected.push_back(changed->Caption());
  };
  list->SetItemIndex(1);
  EXPECT_EQ(list->Selected(), list->Items(1));
  EXPECT_EQ(selected, std::vector<std::string>({"notes.txt"}));
  list->SetMultiSelect(true);
  // Row 1 is still selected from before. With multiple selection on, row 0 joins it instead of
  // replacing it, which makes two.
  list->Items(0)->SetSelected(true);
  EXPECT_EQ(list->SelectedCount(), 2);
  list->DeleteItem(0);
  EXPECT_EQ(list->ItemCount(), 1);
  EXPECT_EQ(list->Items(0)->Caption(), "notes.txt");
}

TEST_F(ControlsTest, ListViewsEditCaptionsInPlace) {
  auto* list = new TListView(Form.get(), "ListView");
  list->AddColumn("Attachment");
  TListItem* item = list->AddItem("old.pdf");
  list->SetReadOnly(false);
  // The handler gets the typed text by reference, and what it leaves there becomes the caption:
  // "new.pdf" is stored as "new.pdf (renamed)".
  list->OnEdited = [](TListView*, TListItem*, std::string& text) { text += " (renamed)"; };
  list->model()->setData(list->model()->index(0, 0), "new.pdf", Qt::EditRole);
  EXPECT_EQ(item->Caption(), "new.pdf (renamed)");
}

TEST_F(ControlsTest, AVirtualCollectionDrivesAnOwnerDataListView) {
  auto* list = new TListView(Form.get(), "ListViewVirtual");
  list->AddColumn("Caption");
  list->AddColumn("Detail");
  {
    // The collection drives the list for as long as it lives. Its constructor switches the list to
    // owner data, and leaving this block switches that off and empties the list, so no row can ask
    // a collection that is gone.
    TVirtualListViewCollection collection(list);
    EXPECT_TRUE(list->OwnerData());
    TVirtualListViewItem& first = collection.Add();
    first.SetCaption("First");
    first.GetSubItems().Add("one");
    collection.Add().SetCaption("Second");
    collection.Update();
    QAbstractItemModel* model = list->model();
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(Str(model->data(model->index(0, 1)).toString()), "one");
    EXPECT_EQ(Str(model->data(model->index(1, 0)).toString()), "Second");
    // A partial caption in another case is enough here: "sec" finds "Second" in row 1.
    EXPECT_EQ(list->FindCaption("sec", 0, true, true), 1);
  }
  EXPECT_FALSE(list->OwnerData());
  EXPECT_EQ(list->model()->rowCount(), 0);
}

TEST_F(ControlsTest, OwnerDataRowsComeAndGoAtTheTopAndColumnsGoByIndex) {
  auto* list = new TListView(Form.get(), "ListViewRows");
  for (const char* caption : {"A", "B", "C"}) list->AddColumn(caption, 40);
  list->SetOwnerData(true);
  std::vector<std::string> rows = {"r2", "r3"};
  // The list keeps no texts and asks for them by row number. The vector must therefore be changed
  // before the list is told, and must have a row for each index the list may ask for.
  list->SetOnData([&](TVirtualListRow& row) { row.Caption = rows[static_cast<size_t>(row.Index)]; });
  list->SetItemsCount(2);
  list->SetItemIndex(1);
  // The rows are now r0 to r3. The selected r3 was row 1 and, with two rows put in above it,
  // becomes row 3.
  rows.insert(rows.begin(), {"r0", "r1"});
  list->InsertItemsCount(0, 2);
  EXPECT_EQ(list->ItemCount(), 4);
  EXPECT_EQ(list->ItemIndex(), 3);  // the selected row moved with its text
  EXPECT_EQ(Str(list->model()->data(list->model()->index(0, 0)).toString()), "r0");
  // Takes away r0, r1 and r2, so r3 is left alone and its selection moves from row 3 to row 0.
  rows.erase(rows.begin(), rows.begin() + 3);
  list->RemoveItemsCount(0, 3);
  EXPECT_EQ(list->ItemCount(), 1);
  EXPECT_EQ(list->ItemIndex(), 0);
  list->RemoveItemsCount(0, 5);  // clamped to the rows there are
  EXPECT_EQ(list->ItemCount(), 0);
  // Removes B. C moves from index 2 to 1 and has to bring its caption and width along.
  list->DeleteColumn(1);
  EXPECT_EQ(list->ColumnCount(), 2);
  EXPECT_EQ(list->Column(1).Caption, "C");
  EXPECT_EQ(list->ColumnWidth(1), 40);
}

TEST_F(ControlsTest, SheetsMoveToAnIndexKeepingTheActivePage) {
  auto* pages = new TPageControl(Form.get(), "PageControlMoves");
  auto* first = new TTabSheet(pages, "First", "First");
  auto* second = new TTabSheet(pages, "Second", "Second");
  pages->SetActivePage(second);
  auto* inserted = new TTabSheet(pages, "Inserted", "Inserted");
  // The new sheet is appended at 2 and moves to 1, pushing the active sheet from 1 to 2. The
  // control must keep the sheet active, not the number.
  inserted->SetPageIndex(1);
  EXPECT_EQ(inserted->PageIndex(), 1);
  EXPECT_EQ(second->PageIndex(), 2);
  EXPECT_EQ(pages->ActivePage(), second);
  // An index past the end is clamped to the last place, 2 of three sheets, which leaves the order
  // Inserted, Second, First.
  first->SetPageIndex(99);
  EXPECT_EQ(first->PageIndex(), 2);
  EXPECT_EQ(Str(pages->TabBar()->tabText(0)), "Inserted");
}

// ---- Grid ---------------------------------------------------------------------------------------

namespace {

class GridTest : public ControlsTest {
protected:
  GridTest() : Grid(new TNextGrid(Form.get(), "Grid")) {
    Grid->resize(380, 200);
    Grid->show();
    // The tests address columns by the order of these calls: 0 image, 1 tree, 2 drop-down, 3 text.
    Grid->AddColumn(TNxColumnKind::ckImage, "ColumnDelete", "", 26);
    Grid->AddColumn(TNxColumnKind::ckTree, "ColumnSearchGroup", "Group", 100);
    Grid->AddColumn(TNxColumnKind::ckDropDown, "ColumnOperator", "Operator", 100);
    Grid->AddColumn(TNxColumnKind::ckText, "ColumnValue", "Value", 100);
    Grid->SetColumnItems(2, {"equals", "does not equal"});
  }

  // The open editor is found by its object name; null means that no cell is being edited.
  QWidget* Editor() const { return Grid->findChild<QWidget*>("InplaceEditor"); }

  TNextGrid* Grid;
};

}  // namespace

TEST_F(GridTest, RowsNestAndAreCountedDepthFirst) {
  const int root = Grid->AddRow();
  const int clause = Grid->AddChildRow(root);
  const int group = Grid->AddChildRow(root);
  const int inner = Grid->AddChildRow(group);
  const int second = Grid->AddRow();
  // A row's number is its place in a depth-first walk. The rows are added in just that order, so
  // the numbers returned earlier stay valid up to here.
  EXPECT_EQ(std::vector<int>({root, clause, group, inner, second}),
            std::vector<int>({0, 1, 2, 3, 4}));
  EXPECT_EQ(Grid->ParentRow(inner), group);
  EXPECT_EQ(Grid->FirstChildRow(root), clause);
  EXPECT_EQ(Grid->NextSiblingRow(clause), group);
  // The row after group's subtree is a top-level one, not a sibling, so the answer is -1 for none.
  EXPECT_EQ(Grid->NextSiblingRow(group), -1);
  EXPECT_EQ(Grid->RowLevel(inner), 2);
  EXPECT_EQ(Grid->ColumnByName("columnvalue"), 3);

  Grid->SetCell(3, inner, "42");
  Grid->SetRowData(inner, std::make_shared<int>(7));
  // The 0 is a place among the siblings, not a row number. The order becomes root, group, inner,
  // clause, second, so inner goes from row 3 to row 2 with its cell and data.
  Grid->MoveRow(group, 0);
  EXPECT_EQ(Grid->Cell(3, 2), "42");  // the inner row now follows its moved parent
  EXPECT_EQ(*Grid->RowDataAs<int>(2), 7);
  // Row 1 is now group, and inner goes with it: five rows become three. Clearing root's children
  // then takes clause and leaves two.
  Grid->DeleteRow(1);
  EXPECT_EQ(Grid->RowCount(), 3);
  Grid->ClearChildRows(0);
  EXPECT_EQ(Grid->RowCount(), 2);
}

TEST_F(GridTest, FormattingAndColouringHandlersShapeWhatIsShown) {
  const int row = Grid->AddRow();
  Grid->SetCell(3, row, "0.5");
  Grid->SetRowColor(row, RGB(239, 239, 239));
  Grid->OnCellFormating = [](TNextGrid*, int column, int, std::string& text) {
    if (column == 3) text = "[" + text + "]";
  };
  const QModelIndex value = Grid->IndexOf(3, row);
  // The handler changes the text the model shows; the cell keeps "0.5", so editing or saving does
  // not pick up the brackets.
  EXPECT_EQ(Str(Grid->model()->data(value).toString()), "[0.5]");
  EXPECT_EQ(Grid->Cell(3, row), "0.5");
  EXPECT_EQ(Grid->model()->data(value, Qt::BackgroundRole).value<QColor>(), QColor(239, 239, 239));
  // The colouring handler has the last word over the colour set for the row.
  Grid->OnCellColoring = [](TNextGrid*, int, int, TColor& color) { color = clWhite; };
  EXPECT_EQ(Grid->model()->data(value, Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
}

TEST_F(GridTest, InPlaceEditsAskBeforeAndAfter) {
  const int row = Grid->AddRow();
  Grid->SetCell(2, row, "equals");
  bool allowEdit = false;
  Grid->OnBeforeEdit = [&](TNextGrid*, int, int, bool& accept) { accept = allowEdit; };
  Grid->edit(Grid->IndexOf(2, row));
  EXPECT_EQ(Editor(), nullptr);

  allowEdit = true;
  Grid->edit(Grid->IndexOf(2, row));
  auto* combo = qobject_cast<TComboBox*>(Editor());
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->Items(), std::vector<std::string>({"equals", "does not equal"}));
  EXPECT_EQ(combo->Text(), "equals");
  // Changes the open editor, not the cell; the cell gets the new value when EndEditing has passed
  // it through OnEditAccept.
  combo->SetItemIndex(1);
  std::vector<std::string> accepted;
  Grid->OnEditAccept = [&](TNextGrid*, int, int, std::string& value, bool& accept) {
    accepted.push_back(value);
    accept = true;
  };
  int afterEdits = 0;
  // The ellipsis takes the remaining arguments unread. The comparison adds 1 for column 2 and 0
  // for another, so a call for the wrong column would leave the count short.
  Grid->OnAfterEdit = [&](TNextGrid*, int column, int, ...) { afterEdits += column == 2; };
  Grid->EndEditing();
  EXPECT_FALSE(Grid->IsEditing());
  EXPECT_EQ(Grid->Cell(2, row), "does not equal");
  EXPECT_EQ(accepted, std::vector<std::string>({"does not equal"}));
  EXPECT_EQ(afterEdits, 1);

  // A refused value is dropped.
  Grid->OnEditAccept = [](TNextGrid*, int, int, std::string&, bool& accept) { accept = false; };
  Grid->edit(Grid->IndexOf(3, row));
  auto* edit = qobject_cast<QLineEdit*>(Editor());
  ASSERT_NE(edit, nullptr);
  edit->setText("typed");
  Grid->EndEditing();
  EXPECT_EQ(Grid->Cell(3, row), "");
  // Image columns have no editor.
  Grid->edit(Grid->IndexOf(0, row));
  EXPECT_EQ(Editor(), nullptr);
}

// ---- Inspector ----------------------------------------------------------------------------------

namespace {

class InspectorTest : public ControlsTest {
protected:
  InspectorTest() : Inspector(new TNextInspector(Form.get(), "Inspector")) {
    Inspector->resize(380, 250);
    Inspector->show();
    // Without a parent the section is a top-level row. The next three go under it, so Item()
    // numbers them 0 to 3 depth first, and Amount is item 2.
    Section = Inspector->Add<TNxTextItem>(nullptr);
    Section->SetCaption("General");
    Section->SetBold(true);
    Name = Inspector->Add<TNxTextItem>(Section);
    Name->SetCaption("Name");
    Amount = Inspector->Add<TNxSpinItem>(Section);
    Amount->SetCaption("Amount");
    Amount->SetFormatMask("#,##0.00");
    Sealed = Inspector->Add<TNxCheckBoxItem>(Section);
    Sealed->SetCaption("Sealed");
    Section->SetExpanded(true);
  }

  QWidget* Editor() const { return Inspector->findChild<QWidget*>("InplaceEditor"); }

  TNextInspector* Inspector;
  TNxTextItem* Section;
  TNxTextItem* Name;
  TNxSpinItem* Amount;
  TNxCheckBoxItem* Sealed;
};

}  // namespace

TEST_F(InspectorTest, RowsShowCaptionsAndFormattedValues) {
  QAbstractItemModel* model = Inspector->model();
  EXPECT_EQ(Inspector->Count(), 4);
  EXPECT_EQ(Inspector->Item(2), Amount);
  EXPECT_EQ(Amount->Level(), 1);
  EXPECT_EQ(Amount->Parent(), Section);
  Amount->SetAsFloat(1234.5);
  // Column 0 of the model is the caption, column 1 the value, here run through the format mask.
  EXPECT_EQ(Str(model->data(Inspector->IndexOfItem(Amount, 1)).toString()), "1,234.50");
  // An empty value is kept apart from zero: the row shows nothing rather than "0.00".
  Amount->SetAsString("");
  EXPECT_EQ(Str(model->data(Inspector->IndexOfItem(Amount, 1)).toString()), "");
  EXPECT_EQ(Str(model->data(Inspector->IndexOfItem(Amount, 0)).toString()), "Amount");
  EXPECT_TRUE(model->data(Inspector->IndexOfItem(Section, 0), Qt::FontRole).value<QFont>().bold());

  Name->SetVisible(false);
  // Index() counts among the siblings, so it is a row number only together with the section's
  // model index as its parent.
  EXPECT_TRUE(Inspector->isRowHidden(Name->Index(), Inspector->IndexOfItem(Section)));
  Name->SetEnabled(false);
  EXPECT_FALSE(model->flags(Inspector->IndexOfItem(Name, 1)) & Qt::ItemIsEnabled);

  // Sealed goes from place 2 to 1, right behind Name, which is hidden and disabled but still
  // counts.
  Sealed->MoveNextTo(Name);
  EXPECT_EQ(Sealed->Index(), 1);
  Name->Delete();
  EXPECT_EQ(Inspector->Count(), 3);
  Inspector->ClearItems();
  EXPECT_EQ(Inspector->Count(), 0);
}

TEST_F(InspectorTest, EditsGoThroughOnEditAndOnChange) {
  std::vector<std::string> changes;
  bool accept = false;
  // Asked with the typed value before it is stored. A refusal keeps "Old" and does not reach
  // OnChange, so the log at the end has no entry for Name.
  Inspector->OnEdit = [&](TNextInspector*, TNxInspectorItem*, bool& acceptEdit,
                          const std::string&) { acceptEdit = accept; };
  Inspector->OnChange = [&](TNextInspector*, TNxInspectorItem* item, const std::string& value) {
    changes.push_back(item->Caption() + "=" + value);
  };
  // Set from code, which OnChange does not report either.
  Name->SetAsString("Old");
  Inspector->edit(Inspector->IndexOfItem(Name, 1));
  auto* edit = qobject_cast<QLineEdit*>(Editor());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(Str(edit->text()), "Old");
  edit->setText("New");
  Inspector->EndEditing();
  EXPECT_EQ(Name->AsString(), "Old");

  accept = true;
  Inspector->edit(Inspector->IndexOfItem(Amount, 1));
  auto* spin = qobject_cast<TFloatSpinEdit*>(Editor());
  ASSERT_NE(spin, nullptr);
  spin->setText("12.5");
  Inspector->EndEditing();
  EXPECT_EQ(Amount->AsFloat(), 12.5);

  // A check box toggles on a click and reports it.
  int clicks = 0;
  Inspector->OnToolButtonClick = [&](TNextInspector*, TNxInspectorItem* item) {
    clicks += item == Sealed;
  };
  // A check box has no editor to open; a click arrives as a write of the check state. It passes
  // OnEdit, still accepting here, and is reported to OnChange as "True".
  Inspector->model()->setData(Inspector->IndexOfItem(Sealed, 1), Qt::Checked, Qt::CheckStateRole);
  EXPECT_TRUE(Sealed->AsBoolean());
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(changes, std::vector<std::string>({"Amount=12.5", "Sealed=True"}));

  // Read-only rows get no editor.
  Name->SetReadOnly(true);
  Inspector->edit(Inspector->IndexOfItem(Name, 1));
  EXPECT_EQ(Editor(), nullptr);
}

TEST_F(InspectorTest, KeyHandlersCanSwallowKeysOfTheEditors) {
  int tabs = 0;
  // The key comes by reference but is just counted here. Tab must get this far although a line
  // edit has the keyboard.
  Inspector->OnKeyDown = [&](TNextInspector*, int& key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Tab) ++tabs;
  };
  Inspector->OnKeyPress = [](TNextInspector*, char32_t& key) {
    // Setting the key to 0 swallows it before the editor sees it, so typing "axb" leaves "ab".
    if (key == U'x') key = 0;
  };
  Inspector->edit(Inspector->IndexOfItem(Name, 1));
  auto* edit = qobject_cast<QLineEdit*>(Editor());
  ASSERT_NE(edit, nullptr);
  edit->clear();
  TypeText(edit, "axb");
  EXPECT_EQ(Str(edit->text()), "ab");
  SendKey(edit, Qt::Key_Tab, Qt::NoModifier, "\t");
  EXPECT_EQ(tabs, 1);
}

// ---- Combo box ----------------------------------------------------------------------------------

TEST_F(ControlsTest, ComboBoxLinesReachTranslationAndKeepTheChosenLine) {
  auto* combo = new TComboBox(Form.get(), "ComboBoxMode");
  combo->SetStyle(TComboBoxStyle::csDropDownList);
  combo->SetItems({"Fast", "Thorough"});
  EXPECT_EQ(combo->ItemIndex(), -1);
  combo->SetItemIndex(1);
  // Replaces the lines as a translation does. The choice is kept by index, since the old text
  // "Thorough" is no longer among the lines.
  combo->setProperty("items", QStringList({"Schnell", "Gründlich"}));
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->Text(), "Gründlich");
  int changes = 0;
  combo->OnChange = [&](TComboBox*) { ++changes; };
  combo->SetItemIndex(0);
  EXPECT_EQ(changes, 0);  // not from code
  // Qt sends activated when the user picks a line, not when code sets the index, so emitting it
  // stands for a pick.
  emit combo->activated(1);
  EXPECT_EQ(changes, 1);
}

// ---- Docks and animation ------------------------------------------------------------------------

TEST_F(ControlsTest, DockSitesHoldToolBarsAndClosablePanels) {
  auto* site = new TDockSite(Form.get(), "DockSite");
  auto* client = new QWidget(site);
  site->SetClient(client);
  auto* toolBar = new TToolBar(site, "Toolbar", "Toolbar");
  site->AddToolBar(toolBar);
  auto* panel = new TDockablePanel(site, "PanelTreeView", "Connections and Projects");
  panel->SetClient(new QWidget(panel));
  site->AddPanel(panel, Qt::LeftDockWidgetArea);
  site->resize(400, 300);
  site->show();
  // A Qt main window is a window of its own by default, even with a parent. The dock site has to
  // stay embedded in the form.
  EXPECT_FALSE(site->isWindow());
  EXPECT_EQ(site->dockWidgetArea(panel), Qt::LeftDockWidgetArea);
  int closes = 0;
  panel->OnClose = [&](TDockablePanel*) { ++closes; };
  // Closing hides the panel and reports it once; the panel is not freed, so it can still be asked
  // whether it is visible.
  panel->close();
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(panel->isVisible());
}

TEST_F(ControlsTest, TheAnimationRunsOnlyWhileActive) {
  TAnimate animate(nullptr, "Animate");
  EXPECT_TRUE(animate.isHidden());
  animate.SetActive(true);
  // Being active is not enough to show the control, it also needs a clip. Taking the clip away
  // with aviNone at the end hides it again.
  animate.SetCommonAVI(TCommonAVI::aviFindFolder);
  EXPECT_FALSE(animate.isHidden());
  EXPECT_EQ(animate.size(), QSize(TAnimate::AnimationWidth, TAnimate::AnimationHeight));
  // Frames advance while events are handled, so the test runs a loop for 200 ms instead of just
  // sleeping.
  QEventLoop loop;
  QTimer::singleShot(200, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_GT(animate.Frame(), 0);
  animate.SetActive(false);
  const int stopped = animate.Frame();
  // Gives the animation as good a chance to go on as before; an unchanged frame shows that it
  // really stopped.
  QTimer::singleShot(150, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(animate.Frame(), stopped);
  animate.SetCommonAVI(TCommonAVI::aviNone);
  EXPECT_TRUE(animate.isHidden());
}
