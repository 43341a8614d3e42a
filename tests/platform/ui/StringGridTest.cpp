/*
 * Checks a grid that gets its texts from a callback, and then a pair of date and time pickers, a
 * track bar and a combo box that completes names. The grid counts columns and rows from 0 with the
 * headers at 0, while its Qt model starts at the first cell behind them, so model row 9, column 2
 * is grid column 3, row 10. The tests go in through the grid's own calls, the model or mouse
 * events on the headers, and compare what the callbacks receive. For the pickers and the track bar
 * they separate values set by the program, which raise no change, from changes made as the user
 * makes them.
 */
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>

#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitPickers.h"
#include "platform/ui/UnitStringGrid.h"

namespace {

// A sheet-sized grid whose texts name their position.
class StringGridTest : public UiTest {
protected:
  StringGridTest() : Form(std::make_unique<TForm>()), Grid(new TStringGrid(Form.get(), "Grid")) {
    Form->resize(600, 400);
    Grid->setGeometry(0, 0, 600, 400);
    // Each text spells out the column and row it was asked for, so a swapped or shifted position
    // shows in the comparison.
    Grid->OnGetCellText = [](int col, int row) { return std::to_string(col) + "," + std::to_string(row); };
    // The sizes include the header column and row, which leaves 256 columns and 65536 rows for the
    // model.
    Grid->SetSize(257, 65537);
    Grid->SetDefaultRowHeight(16);
    Grid->SetRangeSelect(true);
    Form->show();
    // Lets the pending show and layout events run, so that the tests measure a window already laid
    // out.
    QApplication::processEvents();
  }

  // Takes the header's own section number, which is one less than the grid position: section 2 of
  // the top header is grid column 3. The press lands in the middle of the section, away from the
  // borders where a header starts resizing; a row that begins at 64 and is 16 high is pressed at
  // 72.
  void PressHeader(QHeaderView* header, int section) {
    const QPoint at = header->orientation() == Qt::Horizontal
                          ? QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, 5)
                          : QPoint(5, header->sectionViewportPosition(section) + header->sectionSize(section) / 2);
    // Item views get their mouse events on the viewport, so both the position and the receiver are
    // the viewport's.
    QMouseEvent press(QEvent::MouseButtonPress, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &press);
    // On release the button is named as the cause but no longer as held. Without the release the
    // header would still be in the middle of a press when the next one comes.
    QMouseEvent release(QEvent::MouseButtonRelease, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &release);
  }

  std::unique_ptr<TForm> Form;
  TStringGrid* Grid;
};

TEST_F(StringGridTest, PaintingAsksOnlyForTheVisibleCells) {
  // Forgets the requests made while the form was first shown.
  Grid->ResetTextRequests();
  // repaint paints before it returns, so the counter is complete when it is read. The headers are
  // widgets of their own and need their own calls.
  Grid->repaint();
  Grid->horizontalHeader()->viewport()->repaint();
  Grid->verticalHeader()->viewport()->repaint();
  const long long firstPaint = Grid->TextRequests();
  // Guards the upper limit, which a grid that painted nothing would also meet.
  EXPECT_GT(firstPaint, 0);
  // 600 × 400 pixels show a few hundred cells of the 16.8 million.
  EXPECT_LT(firstPaint, 5000);

  Grid->SetTopRow(40000);
  // Reset after the jump, so the count covers one paint far down the sheet and not the scrolling.
  Grid->ResetTextRequests();
  Grid->repaint();
  EXPECT_LT(Grid->TextRequests(), 5000);
}

TEST_F(StringGridTest, TextsAreAskedAtGridPositionsWithTheHeadersAtZero) {
  QAbstractItemModel* model = Grid->model();
  EXPECT_EQ(model->rowCount(), 65536);
  EXPECT_EQ(model->columnCount(), 256);
  EXPECT_EQ(Str(model->index(0, 0).data().toString()), "1,1");
  // Qt's index takes the row first, the callback the column first: index(9, 2) asks for "3,10".
  EXPECT_EQ(Str(model->index(9, 2).data().toString()), "3,10");
  EXPECT_EQ(Str(model->headerData(2, Qt::Horizontal).toString()), "3,0");
  EXPECT_EQ(Str(model->headerData(9, Qt::Vertical).toString()), "0,10");
}

TEST_F(StringGridTest, CurrentCellAndSelectionUseGridPositions) {
  std::vector<std::pair<int, int>> selected;
  Grid->OnSelectCell = [&](TStringGrid*, int col, int row) { selected.emplace_back(col, row); };
  Grid->SetCell(3, 7);
  EXPECT_EQ(Grid->Col(), 3);
  EXPECT_EQ(Grid->Row(), 7);
  EXPECT_EQ(Grid->Selection(), (TGridRect{3, 7, 3, 7}));
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0], std::make_pair(3, 7));

  // Reversed and beyond the sheet: normalised and clamped; the current cell stays.
  Grid->SetSelection({5, 9, 2, 70000});
  // The rectangle reads left, top, right, bottom. Columns 5 and 2 change places, and 70000 becomes
  // 65536, the last of 65537 rows counted from 0.
  EXPECT_EQ(Grid->Selection(), (TGridRect{2, 9, 5, 65536}));
  EXPECT_EQ(Grid->Col(), 3);
  EXPECT_EQ(Grid->Row(), 7);
}

TEST_F(StringGridTest, FixedCellPressesGoToTheHandlerWhichMayReplaceTheViewsBehaviour) {
  std::vector<std::pair<int, int>> presses;
  // The handler reads this by reference, so the test can switch it between presses.
  bool handle = true;
  Grid->OnFixedCellMouseDown = [&](TStringGrid* grid, int col, int row, bool& handled) {
    presses.emplace_back(col, row);
    handled = handle;
    if (handle) grid->SetSelection({col, 1, col, 1});
  };
  // Starts from another cell, so that the selection found after the press must come from the
  // handler.
  Grid->SetCell(1, 1);
  PressHeader(Grid->horizontalHeader(), 2);
  // The handler's selection, not the view's whole column.
  EXPECT_EQ(Grid->Selection(), (TGridRect{3, 1, 3, 1}));
  PressHeader(Grid->verticalHeader(), 4);
  ASSERT_EQ(presses.size(), 2u);
  EXPECT_EQ(presses[0], std::make_pair(3, 0));
  EXPECT_EQ(presses[1], std::make_pair(0, 5));

  handle = false;
  PressHeader(Grid->horizontalHeader(), 2);
  // With handled left false the view selects the whole column, from row 1 below the header to the
  // last row.
  EXPECT_EQ(Grid->Selection(), (TGridRect{3, 1, 3, 65536}));
}

TEST_F(StringGridTest, EditedTextsGoToTheCallbackAtGridPositions) {
  std::vector<std::string> written;
  Grid->SetEditing(true);
  Grid->OnSetEditText = [&](int col, int row, const std::string& text) {
    written.push_back(std::to_string(col) + "," + std::to_string(row) + "=" + text);
  };
  EXPECT_TRUE(Grid->model()->flags(Grid->model()->index(0, 0)) & Qt::ItemIsEditable);
  // Model row 4, column 1 reaches the callback as column 2, row 5.
  EXPECT_TRUE(Grid->model()->setData(Grid->model()->index(4, 1), "12.5", Qt::EditRole));
  EXPECT_EQ(written, (std::vector<std::string>{"2,5=12.5"}));
  Grid->SetEditing(false);
  EXPECT_FALSE(Grid->model()->flags(Grid->model()->index(0, 0)) & Qt::ItemIsEditable);
}

// ---- Pickers ----------------------------------------------------------------------------------

class PickersTest : public UiTest {
protected:
  PickersTest() : Form(std::make_unique<TForm>()) { Form->show(); }
  std::unique_ptr<TForm> Form;
};

TEST_F(PickersTest, APairOfPickersReadsBackOneValueAndSettersRaiseNoChange) {
  auto* date = new TDateTimePicker(Form.get(), "Date", TDateTimeKind::dtkDate);
  auto* time = new TDateTimePicker(Form.get(), "Time", TDateTimeKind::dtkTime);
  int changes = 0;
  // One counter serves both pickers, so a change raised by either is seen.
  date->OnChange = time->OnChange = [&](TDateTimePicker*) { ++changes; };
  const TDateTime value = EncodeDateTime(2026, 3, 14, 15, 9, 26, 0);
  SetPickers(date, time, value);
  EXPECT_EQ(changes, 0);
  // Compared with a tolerance, since the value is a floating-point number joined from two parts.
  EXPECT_NEAR(CombinePickers(date, time), value, 1e-8);

  // The user's change of the date keeps the time of the other picker.
  date->setDate(QDate(2026, 4, 1));
  // setDate is Qt's own setter and counts as a change, unlike SetPickers above.
  EXPECT_EQ(changes, 1);
  EXPECT_NEAR(CombinePickers(date, time), EncodeDateTime(2026, 4, 1, 15, 9, 26, 0), 1e-8);
}

TEST_F(PickersTest, TrackBarRaisesChangeForTheUserOnly) {
  auto* bar = new TTrackBar(Form.get(), "TrackBar");
  bar->SetMin(1);
  bar->SetMax(30);
  bar->SetFrequency(3);
  int changes = 0;
  bar->OnChange = [&](TTrackBar*) { ++changes; };
  bar->SetPosition(10);
  EXPECT_EQ(changes, 0);
  bar->setFocus();
  SendKey(bar, Qt::Key_Right);
  // One key press moves by 1, from 10 to 11; the frequency of 3 does not set the step.
  EXPECT_EQ(bar->Position(), 11);
  EXPECT_EQ(changes, 1);
  bar->SetPosition(99);
  // A position beyond the maximum stops at it: 99 becomes 30.
  EXPECT_EQ(bar->Position(), 30);
}

TEST_F(PickersTest, LookupComboBoxCompletesTypedNamesAndListsEachNameOnce) {
  auto* box = new TLookupComboBox(Form.get(), "ComboBoxWorksheet");
  EXPECT_EQ(box->AddName("Prices"), 0);
  EXPECT_EQ(box->AddName("Sheet2"), 1);
  EXPECT_EQ(box->AddName(" prices "), 0);
  EXPECT_EQ(box->count(), 2);
  EXPECT_EQ(box->IndexOfName("SHEET2"), 1);
  EXPECT_EQ(box->IndexOfName("Sheet3"), -1);

  int enters = 0;
  box->OnEnter = [&](TLookupComboBox*) { ++enters; };
  // The completion is wired when the box gets the focus.
  SendFocus(box, true);
  TypeText(box, "pr");
  // The typed letters keep their case; the rest comes from the line.
  EXPECT_EQ(box->Text(), "prices");
  // A name not listed stays as typed.
  box->lineEdit()->clear();
  // No line begins with these letters, so nothing is completed.
  TypeText(box, "Other");
  EXPECT_EQ(box->Text(), "Other");
  SendKey(box, Qt::Key_Return);
  EXPECT_EQ(enters, 1);
  // Return reports the entry but does not add the typed name to the list.
  EXPECT_EQ(box->count(), 2);
}

}  // namespace
