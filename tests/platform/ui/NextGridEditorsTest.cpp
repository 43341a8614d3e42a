// The grid's in-place editors chosen at edit time, bold cells, and the image column whose cells
// show the column's image under a hand cursor and report clicks.

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>

#include <memory>

#include "UiTestSupport.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitNextGrid.h"

namespace {

// Fixture for a grid with an image column 0, a text column 1 and two rows. A test sets NextEditor
// and StartText first, then calls StartEdit, because OnBeforeEdit reads both while the edit is
// starting. EndEditing then hands the editor's text to OnEditAccept, which leaves it in Accepted.
class NextGridEditors : public UiTest {
protected:
  NextGridEditors() : Grid(std::make_unique<TNextGrid>(nullptr, "Grid")) {
    Grid->AddColumn(TNxColumnKind::ckImage, "Delete", "", 26);
    Grid->AddColumn(TNxColumnKind::ckText, "Value", "Value", 200);
    Grid->AddRow();
    Grid->AddRow();
    Grid->resize(400, 200);
    Grid->show();
    // Choosing the editor here lets one column use a different kind for each edit. An empty
    // StartText is not passed on, so the editor then starts from the cell's own text.
    Grid->OnBeforeEdit = [this](TNextGrid* grid, int column, int, bool&) {
      grid->SetColumnEditor(column, NextEditor);
      if (!StartText.empty()) grid->SetEditorStartText(StartText);
    };
    // Accepted is not reset between edits, so each expected value in the test differs from the one
    // before it; a missed accept would otherwise go unnoticed.
    Grid->OnEditAccept = [this](TNextGrid*, int, int, std::string& value, bool&) { Accepted = value; };
  }
  // Opens the editor on the text column and returns the widget, which tests cast to the class they
  // expect; a null cast means the wrong kind was created.
  QWidget* StartEdit(int row) {
    Grid->SelectCell(1, row);
    Grid->edit(Grid->IndexOf(1, row));
    return Grid->InplaceEditor();
  }

  std::unique_ptr<TNextGrid> Grid;
  TNxInplaceEditor NextEditor = TNxInplaceEditor::ieDefault;
  std::string StartText;
  std::string Accepted;
};

TEST_F(NextGridEditors, TheEditorIsChosenWhenTheEditStartsAndHandsBackText) {
  NextEditor = TNxInplaceEditor::ieDatePicker;
  // The date goes in and comes back as the text of a number, not as a formatted date.
  StartText = FloatToStr(EncodeDate(2026, 5, 17));
  auto* picker = qobject_cast<QDateEdit*>(StartEdit(0));
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->date(), QDate(2026, 5, 17));
  picker->setDate(QDate(2026, 6, 1));
  Grid->EndEditing();
  EXPECT_EQ(Accepted, FloatToStr(EncodeDate(2026, 6, 1)));

  NextEditor = TNxInplaceEditor::ieSpinEdit;
  StartText = "4";
  auto* spin = qobject_cast<TFloatSpinEdit*>(StartEdit(1));
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->Value(), 4);
  // One step up takes 4 to 5, and the accepted text is "5" without any decimals.
  spin->UpClick();
  Grid->EndEditing();
  EXPECT_EQ(Accepted, "5");

  NextEditor = TNxInplaceEditor::ieDropDownList;
  StartText = "Two";
  // The items must be there before the edit starts, so that the start text "Two" finds its line.
  Grid->SetColumnItems(1, {"One", "Two"});
  auto* combo = qobject_cast<QComboBox*>(StartEdit(0));
  ASSERT_NE(combo, nullptr);
  EXPECT_FALSE(combo->isEditable());
  EXPECT_EQ(combo->currentText(), "Two");
  Grid->EndEditing();
  EXPECT_EQ(Accepted, "Two");

  // Without a start text the editor starts from the cell.
  NextEditor = TNxInplaceEditor::ieDefault;
  StartText.clear();
  Grid->SetCell(1, 1, "plain");
  // Column 1 still has the items set above, yet the default editor is a plain line.
  auto* line = qobject_cast<QLineEdit*>(StartEdit(1));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), "plain");
  Grid->EndEditing();

  // A start text replaces the cell's text in the plain editor too (an amount cell shows "$25.00"
  // and is edited as "25").
  StartText = "25";
  Grid->SetCell(1, 0, "$25.00");
  line = qobject_cast<QLineEdit*>(StartEdit(0));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), "25");
  Grid->EndEditing();
  EXPECT_EQ(Accepted, "25");
}

TEST_F(NextGridEditors, BoldCellsAndTheImageColumn) {
  Grid->OnCellBold = [](TNextGrid*, int column, int row, bool& bold) { bold = column == 1 && row == 1; };
  QAbstractItemModel* model = Grid->model();
  EXPECT_TRUE(model->data(Grid->IndexOf(1, 1), Qt::FontRole).value<QFont>().bold());
  // A cell that is not bold gives no font at all, so the view keeps its own.
  EXPECT_FALSE(model->data(Grid->IndexOf(1, 0), Qt::FontRole).isValid());

  EXPECT_FALSE(model->data(Grid->IndexOf(0, 0), Qt::DecorationRole).isValid());
  // The image belongs to the column, so row 1 shows it without any call for that cell.
  Grid->SetColumnImage(0, QApplication::style()->standardIcon(QStyle::SP_DialogDiscardButton));
  EXPECT_TRUE(model->data(Grid->IndexOf(0, 1), Qt::DecorationRole).isValid());
  EXPECT_FALSE(model->data(Grid->IndexOf(1, 1), Qt::DecorationRole).isValid());

  // Sends a mouse move straight to the viewport, so the real pointer plays no part. The event is
  // handled before sendEvent returns, so the cursor can be read at once.
  auto move = [&](int column) {
    const QPoint at = Grid->visualRect(Grid->IndexOf(column, 0)).center();
    QMouseEvent event(QEvent::MouseMove, at, Grid->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(Grid->viewport(), &event);
    return Grid->viewport()->cursor().shape();
  };
  EXPECT_EQ(move(0), Qt::PointingHandCursor);
  EXPECT_EQ(move(1), Qt::ArrowCursor);

  // A click on the image reports its cell; the image cell never edits.
  int clicked = -1;
  // Column and row are packed into one number: column 0, row 1 gives 0 * 10 + 1 = 1. The start
  // value -1 matches no cell.
  Grid->OnCellClick = [&](TNextGrid*, int column, int row) { clicked = column * 10 + row; };
  emit Grid->clicked(Grid->IndexOf(0, 1));
  EXPECT_EQ(clicked, 1);
  EXPECT_FALSE(model->flags(Grid->IndexOf(0, 1)) & Qt::ItemIsEditable);
}

}  // namespace
