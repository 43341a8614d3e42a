// List helpers under the offscreen platform: item helpers, sorting by column, state images and
// their toggle, moves that keep the helper and the selection, and change notices.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QMouseEvent>

#include <memory>
#include <string>
#include <vector>

#include "client/shell/ui/UnitCheckBoxImageList.h"
#include "client/shell/ui/UnitListViewHelper.h"

namespace {

// A helper over a name kept by the test instead of a data object.
class TNameHelper : public TListItemHelper {
public:
  // Clearing the sub items first keeps a repeated refresh from adding a second rank behind the
  // first; after it the rank is again sub item 0.
  void Refresh() override {
    TListItemHelper::Refresh();
    Item()->SetCaption(Name);
    Item()->ClearSubItems();
    Item()->AddSubItem(std::to_string(Rank));
  }
  int GetStateIndex() override { return Checked ? CBSCHECKED : CBSUNCHECKED; }
  // The flag flips before the image is refreshed, because GetStateIndex derives the image from it.
  // The notice comes last, so a listener already finds the new state.
  void ToggleCheck() override {
    Checked = !Checked;
    RefreshStateImage();
    NotifyChanged();
  }
  std::string Name;
  int Rank = 0;
  bool Checked = false;
};

// Sorts by name (column 0) or rank (column 1) in the helper's direction.
class TNameListHelper : public TListViewHelper {
public:
  using TListViewHelper::TListViewHelper;
  // A negative result puts a first. With beta at rank 1 and alpha at rank 3, column 1 ascending
  // gives 1 - 3 = -2 and beta leads; descending negates it to 2 and alpha leads. The casts need
  // every compared item to have been made by Add, since another kind of helper would be misread.
  int CompareItems(TListItem* a, TListItem* b) override {
    // With ByColumn off the base comparison decides, which lets a test see what a sort does
    // without an override.
    if (!ByColumn) return TListViewHelper::CompareItems(a, b);
    auto* x = static_cast<TNameHelper*>(ItemHelper(a));
    auto* y = static_cast<TNameHelper*>(ItemHelper(b));
    const int result = SortColumn() == 0 ? x->Name.compare(y->Name) : x->Rank - y->Rank;
    return Ascending() ? result : -result;
  }
  bool ByColumn = true;
};

class ListViewHelperTest : public ::testing::Test {
protected:
  // The list gets its size and is shown before the helper is built over it, so that the icon
  // rectangles and mouse presses used below refer to a laid-out viewport.
  void SetUp() override {
    List = std::make_unique<TListView>();
    List->AddColumn("Name", 100);
    List->AddColumn("Rank", 60);
    List->resize(300, 300);
    List->show();
    Helper = std::make_unique<TNameListHelper>(List.get());
  }
  // The helper goes first because it still works on the list while it is destroyed: it hands the
  // column click handler back.
  void TearDown() override {
    Helper.reset();
    List.reset();
  }

  // The new item's helper starts with an empty name and rank 0, so the fields are filled first and
  // Refresh is then called by hand to bring them into the row.
  TListItem* Add(const std::string& name, int rank) {
    TListItem* added = Helper->AddItem(nullptr, ListItemHelperClassOf<TNameHelper>());
    auto* helper = static_cast<TNameHelper*>(TListViewHelper::ItemHelper(added));
    helper->Name = name;
    helper->Rank = rank;
    helper->Refresh();
    return added;
  }
  // Besides joining the captions, as in "beta,alpha", this checks for each row that its helper
  // points back at that very item. Each order check after a sort or a move therefore also catches
  // a helper left on an old item.
  std::string Captions() const {
    std::string text;
    for (int i = 0; i < List->ItemCount(); ++i) {
      TListItem* item = List->Items(i);
      text += (i ? "," : "") + item->Caption();
      auto* helper = TListViewHelper::ItemHelper(item);
      EXPECT_NE(helper, nullptr);
      if (helper) {
        EXPECT_EQ(helper->Item(), item) << "the helper follows its contents";
      }
    }
    return text;
  }
  // The event is sent rather than posted, so the toggle and its notice have already happened when
  // this returns.
  void Press(const QPoint& point) {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(point), List->viewport()->mapToGlobal(QPointF(point)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(List->viewport(), &event);
  }

  std::unique_ptr<TListView> List;
  std::unique_ptr<TNameListHelper> Helper;
};

TEST_F(ListViewHelperTest, ItemsCarryTheirHelpers) {
  TListItem* item = Add("beta", 2);
  auto* helper = TListItemHelper::FromItem(item);
  ASSERT_NE(helper, nullptr);
  EXPECT_EQ(helper->ListHelper(), Helper.get());
  EXPECT_EQ(item->Caption(), "beta");
  EXPECT_EQ(item->SubItem(0), "2");
  EXPECT_EQ(TListViewHelper::ItemDataObject(item), nullptr);

  // An item may carry data that is no item helper, here a shared int; the lookup has to answer
  // null for it instead of treating the data as a helper.
  TListItem* plain = List->AddItem("plain");
  plain->SetData(std::make_shared<int>(3));
  EXPECT_EQ(TListViewHelper::ItemHelper(plain), nullptr);
  EXPECT_EQ(TListViewHelper::ItemHelper(nullptr), nullptr);

  List->SetItemIndex(0);
  EXPECT_EQ(Helper->SelectedHelper(), helper);
  List->SetItemIndex(1);
  EXPECT_EQ(Helper->SelectedHelper(), nullptr);

  Helper->Refresh();
  EXPECT_EQ(List->ItemCount(), 0) << "the base refresh only clears the list";
}

TEST_F(ListViewHelperTest, ColumnClicksSortAscendingThenDescending) {
  Add("beta", 1);
  Add("alpha", 3);
  Add("gamma", 2);
  EXPECT_EQ(Helper->SortColumn(), 0);
  EXPECT_TRUE(Helper->Ascending());

  struct TClick {
    int Column;
    bool Ascending;
    const char* Order;
  };
  const TClick clicks[] = {
      {0, false, "gamma,beta,alpha"},  // the current column reverses
      {0, true, "alpha,beta,gamma"},
      {1, true, "beta,gamma,alpha"},  // another column sorts ascending
      {1, false, "alpha,gamma,beta"},
      {0, true, "alpha,beta,gamma"},
  };
  int chained = 0;
  // The helper picks up the list's click handler when it is built, so it is dropped and rebuilt
  // around the handler set in between. The items stay in the list meanwhile.
  Helper.reset();
  List->OnColumnClick = [&](TListView*, int) { ++chained; };
  Helper = std::make_unique<TNameListHelper>(List.get());
  // Each click starts from the state the one before left, so the rows depend on their order:
  // column 0 begins ascending, hence the first click on it gives descending.
  for (const TClick& click : clicks) {
    emit List->header()->sectionClicked(click.Column);
    EXPECT_EQ(Helper->SortColumn(), click.Column);
    EXPECT_EQ(Helper->Ascending(), click.Ascending);
    EXPECT_EQ(Captions(), click.Order);
  }
  EXPECT_EQ(chained, 5) << "the list's own handler still runs";
}

TEST_F(ListViewHelperTest, TheBaseCompareKeepsTheOrderAndTheSelection) {
  Add("beta", 1);
  Add("alpha", 3);
  Add("gamma", 2);
  List->SetItemIndex(1);
  Helper->ByColumn = false;
  // Even a descending sort on rank leaves the rows as they were added, since the base comparison
  // ranks no item before another.
  Helper->SetSort(1, false);
  EXPECT_EQ(Captions(), "beta,alpha,gamma");
  Helper->ByColumn = true;
  Helper->SetSort(0, true);
  EXPECT_EQ(Captions(), "alpha,beta,gamma");
  EXPECT_EQ(List->Selected()->Caption(), "alpha") << "the selection goes with its item";
}

TEST_F(ListViewHelperTest, StateImagesAndTheirToggle) {
  TListItem* item = Add("beta", 1);
  auto* helper = static_cast<TNameHelper*>(TListItemHelper::FromItem(item));
  // GetStateIndex already answers CBSUNCHECKED here, but without check boxes the image index is -1
  // regardless.
  EXPECT_EQ(helper->StateImageIndex(), -1);
  EXPECT_EQ(Helper->StateImages(), nullptr);
  EXPECT_TRUE(Helper->StateIconRect(item).isEmpty());

  Helper->SetCheckBoxes(true);
  TImageListCheckBoxState* images = Helper->StateImages();
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(helper->StateImageIndex(), CBSUNCHECKED);
  Helper->SetCheckBoxes(false);
  EXPECT_EQ(helper->StateImageIndex(), -1);
  Helper->SetCheckBoxes(true);
  EXPECT_EQ(Helper->StateImages(), images) << "the list is made once";

  std::vector<TListItem*> changed;
  Helper->OnItemChanged = [&](TListView*, TListItem* it) { changed.push_back(it); };
  const QRect icon = Helper->StateIconRect(item);
  ASSERT_FALSE(icon.isEmpty());
  Press(icon.center());
  EXPECT_TRUE(helper->Checked);
  EXPECT_EQ(helper->StateImageIndex(), CBSCHECKED);
  EXPECT_EQ(changed, std::vector<TListItem*>{item});

  // A press beside the icon toggles nothing; a suppressed change is not reported.
  Press(icon.center() + QPoint(40, 0));
  EXPECT_TRUE(helper->Checked);
  Helper->SuppressItemChanged = true;
  Press(icon.center());
  EXPECT_FALSE(helper->Checked);
  EXPECT_EQ(changed.size(), 1u);
}

TEST_F(ListViewHelperTest, MovesKeepTheHelperAndTheSelection) {
  Add("a", 1);
  Add("b", 2);
  Add("c", 3);
  TListItemHelper* b = TListItemHelper::FromItem(List->Items(1));
  List->SetItemIndex(1);
  EXPECT_TRUE(b->CanMoveUp());
  EXPECT_TRUE(b->CanMoveDown());

  // From row 1 to row 2. The selection is compared with the item asked from the helper after the
  // move, not with a pointer kept from before it.
  b->MoveDown();
  EXPECT_EQ(Captions(), "a,c,b");
  EXPECT_EQ(List->Selected(), b->Item());
  EXPECT_FALSE(b->CanMoveDown());

  b->MoveUp();
  b->MoveUp();
  EXPECT_EQ(Captions(), "b,a,c");
  EXPECT_FALSE(b->CanMoveUp());
  EXPECT_EQ(List->Selected(), b->Item());

  // Index 10 in a list of three takes b from row 0 to the last row, 2.
  b->MoveToIndex(10);
  EXPECT_EQ(Captions(), "a,c,b") << "an index past the end appends";

  TListItemHelper* a = TListItemHelper::FromItem(List->Items(0));
  a->MoveDown();
  EXPECT_EQ(Captions(), "c,a,b");
  EXPECT_FALSE(a->Item()->Selected()) << "an unselected item stays unselected";
}

TEST_F(ListViewHelperTest, DeletesTheSelectedItemsAndGivesTheHandlerBack) {
  Add("a", 1);
  Add("b", 2);
  List->SetItemIndex(0);
  Helper->DeleteSelectedItems();
  EXPECT_EQ(Captions(), "b");

  Helper.reset();
  // No handler was set before the helper was built, so what it gives back is an empty one.
  EXPECT_EQ(List->OnColumnClick, nullptr);
  // Items and their own helpers outlive the list helper; their link to it must be cleared, or it
  // would dangle.
  EXPECT_EQ(TListItemHelper::FromItem(List->Items(0))->ListHelper(), nullptr);
}

}  // namespace
