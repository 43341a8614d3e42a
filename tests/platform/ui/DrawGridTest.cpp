// The owner-drawn grid as assistive technology reads it: a table whose fixed rows and columns are
// its headers, each cell in the words the grid's owner gives and at the place it is drawn, the
// pictures drawn in a cell as its children.

#include <QAccessible>
#include <QApplication>
#include <QPointer>

#include <memory>
#include <string>

#include "UiTestSupport.h"
#include "platform/ui/UnitDrawGrid.h"
#include "platform/ui/UnitForms.h"

namespace {

class DrawGridTest : public UiTest {
protected:
  DrawGridTest() : Form(std::make_unique<TForm>()), Grid(new TDrawGrid(Form.get(), "Grid")) {
    Form->resize(400, 300);
    Grid->setGeometry(0, 0, 400, 300);
    Grid->SetColCount(3);
    Grid->SetRowCount(40);
    Grid->SetFixedRows(1);
    Grid->SetFixedCols(1);
    Grid->SetDefaultRowHeight(20);
    // Headers name their place; a scrolling cell shows its value and a dot in its right half.
    Grid->OnDescribeCell = [this](TDrawGrid*, int col, int row, const QRect& rect) {
      TDrawnCell cell;
      if (row == 0) cell.Text = "C" + std::to_string(col);
      else if (col == 0) cell.Text = "R" + std::to_string(row);
      else {
        cell.Text = Prefix + std::to_string(col) + "," + std::to_string(row);
        const QRect dot = rect.isEmpty() ? QRect() : QRect(rect.center().x() + 4, rect.top() + 4, 8, 8);
        cell.Parts.push_back({"Dot", col == 2 ? "on" : "off", dot});
      }
      return cell;
    };
    Form->show();
    QApplication::processEvents();
  }

  QAccessibleTableInterface* Table() {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(Grid);
    return face ? face->tableInterface() : nullptr;
  }
  QRect Global(const QRect& viewportRect) const {
    return QRect(Grid->viewport()->mapToGlobal(viewportRect.topLeft()), viewportRect.size());
  }

  std::unique_ptr<TForm> Form;
  TDrawGrid* Grid;
  std::string Prefix = "v";
};

TEST_F(DrawGridTest, CellsAreToldAsATableWithHeadersInTheOwnersWordsWhereTheyAreDrawn) {
  QAccessibleTableInterface* table = Table();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rowCount(), 40);
  EXPECT_EQ(table->columnCount(), 3);
  struct TCase {
    int Row, Col;
    QAccessible::Role Role;
    const char* Text;
  };
  const TCase cases[] = {{0, 0, QAccessible::ColumnHeader, "C0"},
                         {0, 2, QAccessible::ColumnHeader, "C2"},
                         {5, 0, QAccessible::RowHeader, "R5"},
                         {5, 2, QAccessible::Cell, "v2,5"},
                         {3, 1, QAccessible::Cell, "v1,3"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    QAccessibleInterface* cell = table->cellAt(c.Row, c.Col);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), c.Role);
    EXPECT_EQ(cell->text(QAccessible::Name).toStdString(), c.Text);
    EXPECT_EQ(cell->rect(), Global(Grid->CellRect(c.Col, c.Row)));
    EXPECT_FALSE(cell->state().invisible);
    // The same cell is found at its place on the screen.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Grid)->childAt(cell->rect().center().x(), cell->rect().center().y()),
              cell);
    ASSERT_NE(cell->tableCellInterface(), nullptr);
    EXPECT_EQ(cell->tableCellInterface()->rowIndex(), c.Row);
    EXPECT_EQ(cell->tableCellInterface()->columnIndex(), c.Col);
  }
  EXPECT_EQ(table->cellAt(40, 0), nullptr);
  EXPECT_EQ(table->cellAt(0, 3), nullptr);

  // A drawn picture is the cell's child, with what it shows and its own place.
  QAccessibleInterface* cell = table->cellAt(5, 2);
  ASSERT_EQ(cell->childCount(), 1);
  QAccessibleInterface* dot = cell->child(0);
  ASSERT_NE(dot, nullptr);
  EXPECT_EQ(dot->text(QAccessible::Name).toStdString(), "Dot");
  EXPECT_EQ(dot->text(QAccessible::Value).toStdString(), "on");
  EXPECT_EQ(dot->parent(), cell);
  const QRect drawn = Grid->CellRect(2, 5);
  EXPECT_EQ(dot->rect(), Global(QRect(drawn.center().x() + 4, drawn.top() + 4, 8, 8)));
  EXPECT_EQ(table->cellAt(5, 1)->child(0)->text(QAccessible::Value).toStdString(), "off");
  EXPECT_EQ(table->cellAt(0, 1)->childCount(), 0);
}

TEST_F(DrawGridTest, WhatIsToldFollowsScrollingAndChangesOfTheCells) {
  QAccessibleTableInterface* table = Table();
  ASSERT_NE(table, nullptr);
  QAccessibleInterface* early = table->cellAt(2, 1);
  QAccessibleInterface* late = table->cellAt(30, 1);
  EXPECT_TRUE(late->rect().isEmpty()) << "not in sight before scrolling";
  EXPECT_TRUE(late->state().invisible);

  Grid->SetTopRow(28);
  QApplication::processEvents();
  EXPECT_TRUE(early->rect().isEmpty()) << "scrolled out";
  EXPECT_TRUE(early->state().invisible);
  EXPECT_EQ(late->rect(), Global(Grid->CellRect(1, 30)));
  EXPECT_FALSE(late->rect().isEmpty());
  // The fixed header row stays where it is.
  EXPECT_EQ(table->cellAt(0, 1)->rect(), Global(Grid->CellRect(1, 0)));
  EXPECT_EQ(late->child(0)->rect().top(), late->rect().top() + 4);

  // Read again when asked: the owner's words of now, the same cell object.
  Prefix = "w";
  EXPECT_EQ(table->cellAt(30, 1), late);
  EXPECT_EQ(late->text(QAccessible::Name).toStdString(), "w1,30");

  // Fewer rows: a cell beyond them is gone; the grid's end frees what was told.
  Grid->SetRowCount(10);
  EXPECT_EQ(table->cellAt(30, 1), nullptr);
  EXPECT_FALSE(late->isValid());
  const QPointer<TDrawGrid> grid = Grid;
  Form.reset();
  EXPECT_TRUE(grid.isNull());
}

}  // namespace
