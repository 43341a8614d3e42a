// The grid's list-only drop-down cells under real mouse clicks: one click opens the list, which
// stays open until a line is chosen, Escape or a click elsewhere, and only a chosen line is
// applied; a typed drop-down's open list leaves what is typed to its line.

#include <QComboBox>

#include <memory>
#include <string>
#include <vector>

#include "RealInputSupport.h"
#include "UiTestSupport.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitNextGrid.h"

namespace {

using real_input::ChooseInOpenDropDown;
using real_input::ClickCell;
using real_input::OpenDropDownLines;
using real_input::OpenDropDownList;
using real_input::PressKey;
using real_input::TypeKeys;
using real_input::WaitFor;

class NextGridDropDown : public UiTest {
protected:
  NextGridDropDown() : Form(std::make_unique<TForm>()) {
    Form->resize(500, 300);
    Grid = new TNextGrid(Form.get(), "Grid");
    Grid->resize(500, 300);
    Grid->AddColumn(TNxColumnKind::ckText, "Name", "Name", 120);
    Grid->AddColumn(TNxColumnKind::ckDropDown, "Operator", "Operator", 160);
    Grid->AddColumn(TNxColumnKind::ckText, "Value", "Value", 160);
    Grid->SetColumnItems(1, {"equals", "contains", "is blank"});
    // The group cell's kind of editor: a drop-down list chosen for a text column.
    Grid->SetColumnEditor(2, TNxInplaceEditor::ieDropDownList);
    Grid->SetColumnItems(2, {"(match any)", "(match all)"});
    Grid->AddRow();
    Grid->AddRow();
    Grid->OnEditAccept = [this](TNextGrid*, int column, int row, std::string& value, bool&) {
      Accepted.push_back(std::to_string(column) + "/" + std::to_string(row) + " " + value);
    };
    Form->show();
  }
  QModelIndex Cell(int column, int row) const { return Grid->IndexOf(column, row); }
  bool Opened() const {
    return WaitFor([] { return OpenDropDownList() != nullptr; }, 3000);
  }

  std::unique_ptr<TForm> Form;
  TNextGrid* Grid;
  std::vector<std::string> Accepted;
};

TEST_F(NextGridDropDown, OneClickOpensTheListAndAClickOnALineTakesIt) {
  ClickCell(Grid, Cell(1, 0));
  ASSERT_TRUE(Opened()) << "the drop-down did not open on the click";
  EXPECT_EQ(OpenDropDownLines(), (std::vector<std::string>{"equals", "contains", "is blank"}));
  // Opening is no choice.
  QTest::qWait(50);
  EXPECT_TRUE(Accepted.empty());
  EXPECT_NE(OpenDropDownList(), nullptr) << "the list closed by itself";
  ASSERT_TRUE(ChooseInOpenDropDown("contains"));
  ASSERT_TRUE(WaitFor([&] { return !Accepted.empty(); }));
  EXPECT_EQ(Accepted, std::vector<std::string>{"1/0 contains"});
  EXPECT_EQ(Grid->Cell(1, 0), "contains");
  EXPECT_FALSE(Grid->IsEditing());

  // A cell of a list editor chosen at edit time opens the same way.
  ClickCell(Grid, Cell(2, 1));
  ASSERT_TRUE(Opened());
  ASSERT_TRUE(ChooseInOpenDropDown("(match all)"));
  ASSERT_TRUE(WaitFor([&] { return Accepted.size() == 2; }));
  EXPECT_EQ(Grid->Cell(2, 1), "(match all)");
}

TEST_F(NextGridDropDown, EscapeOrAClickElsewhereClosesTheListWithoutAChoice) {
  Grid->SetCell(1, 0, "equals");
  ClickCell(Grid, Cell(1, 0));
  ASSERT_TRUE(Opened());
  QTest::keyClick(OpenDropDownList(), Qt::Key_Escape);
  ASSERT_TRUE(WaitFor([] { return OpenDropDownList() == nullptr; }));
  QTest::qWait(20);
  EXPECT_FALSE(Grid->IsEditing());
  EXPECT_TRUE(Accepted.empty());
  EXPECT_EQ(Grid->Cell(1, 0), "equals");

  ClickCell(Grid, Cell(1, 1));
  ASSERT_TRUE(Opened());
  // A click outside the list closes it; the cell keeps its text.
  QTest::mouseClick(OpenDropDownList()->window(), Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
  ASSERT_TRUE(WaitFor([] { return OpenDropDownList() == nullptr; }));
  QTest::qWait(20);
  EXPECT_TRUE(Accepted.empty());
  EXPECT_EQ(Grid->Cell(1, 1), "");
}

// Keys in the open list choose as a click does: Home, Down to the line, Return takes it and the edit
// ends once, with nothing left to act on the editor that Return closed.
TEST_F(NextGridDropDown, KeysInTheOpenListChooseALine) {
  ClickCell(Grid, Cell(1, 0));
  ASSERT_TRUE(Opened());
  QWidget* list = OpenDropDownList();
  for (const Qt::Key key : {Qt::Key_Home, Qt::Key_Down, Qt::Key_Return}) QTest::keyClick(list, key);
  ASSERT_TRUE(WaitFor([&] { return !Accepted.empty(); }));
  QTest::qWait(50);
  EXPECT_EQ(Accepted, std::vector<std::string>{"1/0 contains"});
  EXPECT_EQ(Grid->Cell(1, 0), "contains");
  EXPECT_FALSE(Grid->IsEditing());
}

// A typed drop-down (a line over the list) takes what is typed while its list is open into its
// line, where the owner's key-ups see it, not into the list's search by first letters; the list
// keeps the keys that move in it and Return, which chooses the line.
TEST_F(NextGridDropDown, KeysTypedWithATypedDropDownsListOpenGoToItsLine) {
  Grid->SetColumnItems(1, {"Name", "Company Name", "Amount"}, false);
  std::vector<std::string> lineAtKeyUp;
  Grid->OnKeyUp = [&](TNextGrid*, int, Qt::KeyboardModifiers) {
    if (auto* combo = qobject_cast<QComboBox*>(Grid->InplaceEditor())) lineAtKeyUp.push_back(combo->currentText().toStdString());
  };
  ClickCell(Grid, Cell(1, 0));
  ASSERT_TRUE(Opened());
  auto* combo = qobject_cast<QComboBox*>(Grid->InplaceEditor());
  ASSERT_NE(combo, nullptr);
  ASSERT_TRUE(combo->isEditable());
  // Keys go where a user's keys go: to the open list.
  TypeKeys("cOm");
  EXPECT_EQ(lineAtKeyUp, (std::vector<std::string>{"c", "cO", "cOm"})) << "no inline completion either";
  EXPECT_EQ(combo->currentText(), "cOm");
  PressKey(Qt::Key_Backspace);
  PressKey(Qt::Key_Home);
  TypeKeys("x");
  EXPECT_EQ(combo->currentText(), "xcO");
  EXPECT_NE(OpenDropDownList(), nullptr) << "typing leaves the list open";
  EXPECT_TRUE(Accepted.empty());
  // To the last line and one back, wherever the list started.
  PressKey(Qt::Key_PageDown);
  PressKey(Qt::Key_Up);
  PressKey(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return !Accepted.empty(); }));
  EXPECT_EQ(Accepted, std::vector<std::string>{"1/0 Company Name"});
  EXPECT_FALSE(Grid->IsEditing());
}

}  // namespace
