// The search grid offscreen: what a loaded search shows, which cells may be edited, what an
// accepted edit changes, where new rows go, deleting rows, the editors chosen per field and the
// typed filter of the field cell (also under a user's keys).

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>

#include "client/shell/ui/UnitFrameSearchGrid.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitNextGrid.h"
#include "tests/client/shell/ui/SearchGridTestSupport.h"
#include "tests/platform/ui/RealInputSupport.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/TestFolders.h"

namespace {

using F = TFrameSearchGrid;

// Exercises the grid that shows a search as rows: row 0 is the root group, and clauses and child
// groups follow below their parents. LoadSearch must come first; it copies the caller's search,
// and edits change that copy, which the tests read through RowClause, RowGroup, Mediator or
// GetSearch. Most tests change cells through the Edit helper or call the grid's event handlers
// directly; the later ones open real editors and send keys. The fixture supplies one field of each
// kind, and a second number field in another context.
class SearchGridFrame : public UiTest {
protected:
  SearchGridFrame() : Source(ggoMatchAny) {
    TSearchContext& company = Source.Contexts().AddContext("Company");
    company.Fields().AddField(std::make_unique<TSearchFieldText>("Name", nullptr));
    company.Fields().AddField(std::make_unique<TSearchFieldNumber>("Amount", nullptr));
    company.Fields().AddField(std::make_unique<TSearchFieldDate>("Due", nullptr));
    company.Fields().AddField(std::make_unique<TSearchFieldBit>("Flag", nullptr));
    auto colour = std::make_unique<TSearchFieldOptionListSingle>("Colour", nullptr);
    colour->AddOption("11", "Red");
    // The code comes first and the caption second: the cell shows "Blue" while the clause stores
    // "12".
    colour->AddOption("12", "Blue");
    company.Fields().AddField(std::move(colour));
    Source.Contexts().AddContext("Custom Fields").Fields().AddField(std::make_unique<TSearchFieldNumber>("Count", nullptr));
    Frame = std::make_unique<TFrameSearchGrid>();
    Grid = Frame->Grid;
  }

  // Gives false when the value is not in the cell's list. A value that is typed wrongly can
  // instead raise ESearchGridError, so a test has to know which of the two to expect.
  bool Edit(int column, int row, const std::string& value) { return EditSearchGridCell(Grid, column, row, value); }
  bool Editable(int column, int row) {
    // The handler only gets a chance to object: the cell counts as editable unless it clears this.
    bool accept = true;
    Grid->OnBeforeEdit(Grid, column, row, accept);
    return accept;
  }
  bool Bold(int column, int row) {
    // Starts as false, so true can come only from the handler.
    bool bold = false;
    Grid->OnCellBold(Grid, column, row, bold);
    return bold;
  }
  // The three cells a user fills in for a clause, in the order field, operator, value.
  std::vector<std::string> Cells(int row) {
    return {Grid->Cell(F::ColumnFieldName, row), Grid->Cell(F::ColumnOperator, row), Grid->Cell(F::ColumnValue, row)};
  }

  TSearch Source;
  std::unique_ptr<TFrameSearchGrid> Frame;
  TNextGrid* Grid;
};

TEST_F(SearchGridFrame, AnEmptySearchShowsTheRootWithOneEmptyClause) {
  // The search has no clauses, yet the grid shows two rows: its copy is given an empty clause so
  // that there is something to fill in.
  TSearchClauseGroup& root = Frame->LoadSearch(&Source);
  EXPECT_EQ(&root, &Frame->Mediator().RootGroup());
  ASSERT_EQ(Grid->RowCount(), 2);
  EXPECT_EQ(Grid->Cell(F::ColumnSearchGroup, 0), "(match any)");
  EXPECT_EQ(Grid->ParentRow(1), 0);
  EXPECT_EQ(Cells(1), (std::vector<std::string>{SClickToSelect, SClickToSelect, SClickToSelect}));
  // Bold marks a cell that still shows the placeholder; the group row has none.
  EXPECT_TRUE(Bold(F::ColumnValue, 1));
  EXPECT_FALSE(Bold(F::ColumnSearchGroup, 0));
  EXPECT_EQ(Grid->Cell(F::ColumnContextName, 1), "Company");
  EXPECT_EQ(root.ClauseCount(), 1);
  EXPECT_FALSE(Frame->Modified());
  EXPECT_FALSE(Grid->Column(F::ColumnContextName).Visible);
  // Both start without a colour, so the values checked below must have been set by the handler.
  TColor group = clNone, clause = clNone;
  Grid->OnCellColoring(Grid, 3, 0, group);
  Grid->OnCellColoring(Grid, 3, 1, clause);
  EXPECT_EQ(group, RGB(239, 239, 239));
  EXPECT_EQ(clause, clWhite);
  // The caller's search is copied, not taken.
  EXPECT_EQ(Source.RootGroup().ClauseCount(), 0);
}

TEST_F(SearchGridFrame, WhichCellsMayBeEdited) {
  Frame->LoadSearch(&Source);
  for (int column = 0; column <= F::ColumnValue; ++column) {
    // The group row opens only its operator cell, while a clause row opens the columns from the
    // context name to the value.
    EXPECT_EQ(Editable(column, 0), column == F::ColumnSearchGroup) << column;
    EXPECT_EQ(Editable(column, 1), column >= F::ColumnContextName) << column;
  }
  ASSERT_TRUE(Edit(F::ColumnFieldName, 1, "Name"));
  ASSERT_TRUE(Edit(F::ColumnOperator, 1, "is blank"));
  // "is blank" compares with nothing, so its value cell is locked. The operator cell stays open,
  // or the choice could not be taken back.
  EXPECT_FALSE(Editable(F::ColumnValue, 1));
  EXPECT_TRUE(Editable(F::ColumnOperator, 1));
}

TEST_F(SearchGridFrame, EditsChangeTheClauseAndAFieldChangeClearsWhatNoLongerFits) {
  Frame->LoadSearch(&Source);
  TSearchClause* clause = Frame->RowClause(1);
  ASSERT_NE(clause, nullptr);
  EXPECT_FALSE(Edit(F::ColumnFieldName, 1, "Nope"));  // not an item of the list
  ASSERT_TRUE(Edit(F::ColumnFieldName, 1, "Name"));
  EXPECT_TRUE(Frame->Modified());
  EXPECT_EQ(clause->FieldName(), "Name");
  // Only the field's operators are offered.
  EXPECT_FALSE(Edit(F::ColumnOperator, 1, "is less than"));
  ASSERT_TRUE(Edit(F::ColumnOperator, 1, "contains"));
  ASSERT_TRUE(Edit(F::ColumnValue, 1, "abc"));
  // The clause stores the operator as a number; "contains" is 7.
  EXPECT_EQ(clause->Operator(), 7);
  EXPECT_EQ(clause->Value(), "abc");

  ASSERT_TRUE(Edit(F::ColumnFieldName, 1, "Amount"));
  // "contains" does not exist for a number field, so the operator goes, the value goes with it,
  // and both cells ask again.
  EXPECT_EQ(Cells(1), (std::vector<std::string>{"Amount", SClickToSelect, SClickToSelect}));
  EXPECT_EQ(clause->Operator(), goNone);
  EXPECT_EQ(clause->Value(), "");

  ASSERT_TRUE(Edit(F::ColumnOperator, 1, "is greater than"));
  // Text that is no number raises an error instead of returning false, and the clause keeps the
  // empty value it had.
  EXPECT_THROW(Edit(F::ColumnValue, 1, "12a"), ESearchGridError);
  EXPECT_EQ(clause->Value(), "");
  ASSERT_TRUE(Edit(F::ColumnValue, 1, "12"));
  // Another number field keeps operator and value; the field's context follows it.
  ASSERT_TRUE(Edit(F::ColumnFieldName, 1, "Count"));
  EXPECT_EQ(Cells(1), (std::vector<std::string>{"Count", "is greater than", "12"}));
  EXPECT_EQ(clause->ContextName(), "Custom Fields");
  EXPECT_EQ(clause->Value(), "12");

  // "is blank" empties the value and leaves no placeholder.
  ASSERT_TRUE(Edit(F::ColumnOperator, 1, "is blank"));
  EXPECT_EQ(Grid->Cell(F::ColumnValue, 1), "");
  EXPECT_EQ(clause->Value(), "");
  EXPECT_FALSE(Bold(F::ColumnValue, 1));

  ASSERT_TRUE(Edit(F::ColumnSearchGroup, 0, "(match all)"));
  EXPECT_EQ(Frame->Mediator().RootGroup().Operator(), ggoMatchAll);
  EXPECT_FALSE(Edit(F::ColumnSearchGroup, 0, "(match some)"));
}

TEST_F(SearchGridFrame, OptionAndCheckBoxValuesAreStoredAsTheirCodes) {
  Frame->LoadSearch(&Source);
  TSearchClause* clause = Frame->RowClause(1);
  ASSERT_TRUE(Edit(F::ColumnFieldName, 1, "Colour"));
  ASSERT_TRUE(Edit(F::ColumnOperator, 1, "equals"));
  // The value column's list is filled from the chosen field, so it holds the options of Colour in
  // the order they were added.
  EXPECT_EQ(Grid->Column(F::ColumnValue).Items, (std::vector<std::string>{"Red", "Blue"}));
  EXPECT_FALSE(Edit(F::ColumnValue, 1, "Green"));
  ASSERT_TRUE(Edit(F::ColumnValue, 1, "Blue"));
  EXPECT_EQ(clause->Value(), "12");
  EXPECT_EQ(Grid->Cell(F::ColumnValue, 1), "Blue");

  ASSERT_TRUE(Edit(F::ColumnFieldName, 1, "Flag"));
  EXPECT_EQ(clause->Value(), "");  // 12 is no check-box value
  ASSERT_TRUE(Edit(F::ColumnValue, 1, "True"));
  EXPECT_EQ(clause->Value(), "1");
  ASSERT_TRUE(Edit(F::ColumnValue, 1, "False"));
  EXPECT_EQ(clause->Value(), "0");
}

TEST_F(SearchGridFrame, TheValueEditorIsChosenByTheFieldWhenTheEditStarts) {
  Frame->LoadSearch(&Source);
  // The editors opened below are real widgets in the cells, so the frame is given a size and shown
  // first.
  Frame->resize(900, 300);
  Frame->show();
  TSearchClause* clause = Frame->RowClause(1);
  ASSERT_TRUE(Edit(F::ColumnFieldName, 1, "Due"));
  ASSERT_TRUE(Edit(F::ColumnOperator, 1, "is greater than"));

  Grid->SelectCell(F::ColumnValue, 1);
  Grid->edit(Grid->IndexOf(F::ColumnValue, 1));
  // The cast doubles as the check: it gives null if the grid opened any other kind of editor for a
  // date field.
  auto* picker = qobject_cast<QDateEdit*>(Grid->InplaceEditor());
  ASSERT_NE(picker, nullptr);
  picker->setDate(QDate(2026, 3, 4));
  // Ending the edit is what carries the picker's date into the cell and the clause.
  Grid->EndEditing();
  // The clause keeps the date as a number written as text, while the cell shows it in date form.
  EXPECT_EQ(clause->Value(), FloatToStr(EncodeDate(2026, 3, 4)));
  EXPECT_EQ(Grid->Cell(F::ColumnValue, 1), DateToStr(EncodeDate(2026, 3, 4)));

  // The "within" operators count days with the spin edit, starting from 0 for a date value.
  ASSERT_TRUE(Edit(F::ColumnOperator, 1, "is within the next ___ day(s)"));
  // Field and cell are the same as before; it is the operator that now calls for a number of days
  // instead of a date.
  Grid->edit(Grid->IndexOf(F::ColumnValue, 1));
  auto* spin = qobject_cast<TFloatSpinEdit*>(Grid->InplaceEditor());
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->Value(), 0);
  spin->SetValue(7);
  Grid->EndEditing();
  EXPECT_EQ(clause->Value(), "7");
  EXPECT_EQ(Grid->Cell(F::ColumnValue, 1), "7");

  // Leaving an edit with Escape puts the placeholder back.
  Grid->SelectCell(F::ColumnSearchGroup, 0);
  // With the group row selected, the new clause joins the root and lands in row 2, after the
  // clause edited above.
  Frame->AddClause();
  Grid->edit(Grid->IndexOf(F::ColumnFieldName, 2));
  ASSERT_NE(Grid->InplaceEditor(), nullptr);
  // Opening the editor empties the cell, so the placeholder does not get in the way of typing.
  EXPECT_EQ(Grid->Cell(F::ColumnFieldName, 2), "");
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(Grid->InplaceEditor(), &escape);
  EXPECT_EQ(Grid->Cell(F::ColumnFieldName, 2), SClickToSelect);

  ASSERT_TRUE(Edit(F::ColumnFieldName, 1, "Name"));
  ASSERT_TRUE(Edit(F::ColumnOperator, 1, "equals"));
  // A text field edits in a plain line.
  Grid->edit(Grid->IndexOf(F::ColumnValue, 1));
  auto* line = qobject_cast<QLineEdit*>(Grid->InplaceEditor());
  ASSERT_NE(line, nullptr);
  line->setText("Acme");
  Grid->EndEditing();
  EXPECT_EQ(clause->Value(), "Acme");
}

TEST_F(SearchGridFrame, TypingInTheFieldCellFiltersTheList) {
  // Added before LoadSearch, because the grid works on a copy and would not see fields added
  // later.
  Source.Contexts().ContextAt(1).Fields().AddField(std::make_unique<TSearchFieldText>("Company Name", nullptr));
  Source.Contexts().ContextAt(1).Fields().AddField(std::make_unique<TSearchFieldText>("NAME2", nullptr));
  Frame->LoadSearch(&Source);
  Frame->resize(900, 300);
  Frame->show();
  Grid->SelectCell(F::ColumnFieldName, 1);
  Grid->edit(Grid->IndexOf(F::ColumnFieldName, 1));
  auto* combo = qobject_cast<TComboBox*>(Grid->InplaceEditor());
  ASSERT_NE(combo, nullptr);
  // Five fields of Company and three of Custom Fields.
  EXPECT_EQ(combo->count(), 8);
  combo->setEditText("nam");
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_M, Qt::NoModifier, "m");
  // The text is set first and the key release sent after it, since the filter works on what the
  // editor holds at that moment.
  QCoreApplication::sendEvent(combo->lineEdit(), &release);
  // "nam" may stand anywhere in the name and in any case, so "Company Name" and "NAME2" stay;
  // "Amount" does not contain it.
  EXPECT_EQ(combo->Items(), (std::vector<std::string>{"Name", "Company Name", "NAME2"}));
  EXPECT_EQ(combo->Text(), "nam");
  combo->hidePopup();
  combo->setEditText("name2");
  QCoreApplication::sendEvent(combo->lineEdit(), &release);
  // A whole name typed in another case is replaced by the field's own spelling.
  EXPECT_EQ(combo->Text(), "NAME2");
  Grid->EndEditing();
  EXPECT_EQ(Frame->RowClause(1)->FieldName(), "NAME2");
}

// The same with a user's keys: a click opens the field cell's list, and what is typed then filters
// it (not the list's search by first letters); Return takes the first line that fits, a whole
// name closes the list on its line, and a text that names no field leaves the clause without one,
// which the search refuses.
TEST_F(SearchGridFrame, KeysTypedIntoTheFieldCellsOpenListFilterItAndReturnPicks) {
  Source.Contexts().ContextAt(1).Fields().AddField(std::make_unique<TSearchFieldText>("Company Name", nullptr));
  Source.Contexts().ContextAt(1).Fields().AddField(std::make_unique<TSearchFieldText>("NAME2", nullptr));
  Frame->LoadSearch(&Source);
  // The group row is selected before each call so that both clauses join the root; with the first
  // one that makes rows 1 to 3, one for each case below.
  Grid->SelectCell(F::ColumnSearchGroup, 0);
  Frame->AddClause();
  Grid->SelectCell(F::ColumnSearchGroup, 0);
  Frame->AddClause();
  Frame->resize(900, 300);
  Frame->show();
  Frame->activateWindow();
  // Keys reach only the active window, so the test cannot go on before the frame is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(Frame.get()));
  const auto openFieldList = [&](int row) {
    real_input::ClickCell(Grid, Grid->IndexOf(F::ColumnFieldName, row));
    return real_input::WaitFor([] { return real_input::OpenDropDownList() != nullptr; }, 3000);
  };
  // Looked up at each use, so that no pointer is kept beyond the edit its editor belongs to.
  const auto combo = [&] { return qobject_cast<TComboBox*>(Grid->InplaceEditor()); };

  ASSERT_TRUE(openFieldList(1));
  EXPECT_EQ(real_input::OpenDropDownLines().size(), 8u);
  real_input::TypeKeys("nam");
  ASSERT_NE(combo(), nullptr);
  EXPECT_EQ(combo()->Text(), "nam");
  EXPECT_EQ(real_input::OpenDropDownLines(), (std::vector<std::string>{"Name", "Company Name", "NAME2"}));
  real_input::PressKey(Qt::Key_Return);
  // The edit may end a little after the key, so the test waits for it, up to three seconds.
  ASSERT_TRUE(real_input::WaitFor([&] { return !Grid->IsEditing(); }, 3000));
  EXPECT_EQ(Frame->RowClause(1)->FieldName(), "Name");
  EXPECT_EQ(Grid->Cell(F::ColumnFieldName, 1), "Name");

  // A whole name, in any case, is the field; the list closes and Return takes the line.
  ASSERT_TRUE(openFieldList(2));
  real_input::TypeKeys("company name");
  EXPECT_EQ(real_input::OpenDropDownList(), nullptr);
  ASSERT_NE(combo(), nullptr);
  EXPECT_EQ(combo()->Text(), "Company Name");
  // The list is already closed, so Return goes to the combo box itself and not to a popup.
  QTest::keyClick(combo(), Qt::Key_Return);
  ASSERT_TRUE(real_input::WaitFor([&] { return !Grid->IsEditing(); }, 3000));
  EXPECT_EQ(Frame->RowClause(2)->FieldName(), "Company Name");
  EXPECT_EQ(Frame->RowClause(2)->ContextName(), "Custom Fields");

  // Nothing fits: the list closes, and the edit, ended by a click elsewhere, takes no field; the
  // cell asks again, and the search refuses the clause.
  ASSERT_TRUE(openFieldList(3));
  real_input::TypeKeys("z");
  EXPECT_EQ(real_input::OpenDropDownList(), nullptr);
  real_input::ClickCell(Grid, Grid->IndexOf(F::ColumnSearchGroup, 0));
  ASSERT_TRUE(real_input::WaitFor([&] { return !Grid->IsEditing(); }, 3000));
  EXPECT_EQ(Frame->RowClause(3)->Field(), nullptr);
  EXPECT_EQ(Grid->Cell(F::ColumnFieldName, 3), SClickToSelect);
  // Rows 1 and 2 are completed with an operator that needs no value, so that row 3 is the only
  // clause left for the search to refuse.
  ASSERT_TRUE(Edit(F::ColumnOperator, 1, "is blank"));
  ASSERT_TRUE(Edit(F::ColumnOperator, 2, "is blank"));
  try {
    Frame->GetSearch();
    // Reached only when no error was raised, which would otherwise pass unnoticed.
    ADD_FAILURE() << "a clause without a field was taken";
  } catch (const ESearchGridError& error) {
    EXPECT_STREQ(error.what(), SErrorNoSearchField);
  }
}

TEST_F(SearchGridFrame, NewClausesGoBeforeChildGroupsAndNewGroupsGetAnEmptyClause) {
  Frame->LoadSearch(&Source);
  Grid->SelectCell(F::ColumnSearchGroup, 0);
  TSearchClauseGroup& group = Frame->AddGroup();
  EXPECT_EQ(group.ClauseCount(), 1);
  // root, clause, group, the group's clause
  ASSERT_EQ(Grid->RowCount(), 4);
  EXPECT_EQ(Frame->RowGroup(2), &group);
  EXPECT_EQ(Grid->ParentRow(3), 2);
  // The selection goes to the group's clause rather than to the group, ready for its field to be
  // chosen.
  EXPECT_EQ(Grid->SelectedRow(), 3);

  Grid->SelectCell(F::ColumnSearchGroup, 0);
  TSearchClause& clause = Frame->AddClause();
  // The new clause takes row 2, behind the root's first clause; the group moves to row 3 and its
  // own clause to row 4.
  ASSERT_EQ(Grid->RowCount(), 5);
  EXPECT_EQ(Frame->RowClause(2), &clause);
  EXPECT_EQ(Frame->RowGroup(3), &group);
  EXPECT_EQ(Grid->SelectedRow(), 2);
  EXPECT_EQ(Grid->SelectedColumn(), F::ColumnFieldName);

  // From a clause row the clause joins that clause's group.
  Grid->SelectCell(F::ColumnFieldName, 4);
  Frame->AddClause();
  // Row 4 is the group's first clause; the new one follows it in row 5, and both have row 3 as
  // parent.
  EXPECT_EQ(group.ClauseCount(), 2);
  EXPECT_EQ(Grid->ParentRow(5), 3);
  EXPECT_TRUE(Frame->ActionAddSearchClause->Enabled());
}

TEST_F(SearchGridFrame, ChildGroupsStartWithTheRootsOperator) {
  // Both operators are tried, since a fixed default for new groups would pass one of them.
  for (int op : {ggoMatchAny, ggoMatchAll}) {
    TSearch search(op);
    Frame->LoadSearch(&search);
    Grid->SelectCell(F::ColumnSearchGroup, 0);
    TSearchClauseGroup& group = Frame->AddGroup();
    EXPECT_EQ(group.Operator(), op);
    // Row 2 is the new group, after the root and the root's clause; the operator doubles as the
    // index into the captions.
    EXPECT_EQ(Grid->Cell(F::ColumnSearchGroup, 2), GroupOperatorCaptions[op]);
  }
}

TEST_F(SearchGridFrame, DeletingRowsAfterConfirmation) {
  Frame->LoadSearch(&Source);
  Grid->SelectCell(F::ColumnSearchGroup, 0);
  Frame->AddGroup();
  // Cleared after the group was added, so that the flag tells about the deletion alone.
  Frame->SetModified(false);
  Prompt.ExpectMessageDlg(SConfirmDeleteSearchRow, mrCancel);
  Grid->OnCellClick(Grid, F::ColumnDelete, 2);
  EXPECT_EQ(Grid->RowCount(), 4);
  EXPECT_FALSE(Frame->Modified());

  Prompt.ExpectMessageDlg(SConfirmDeleteSearchRow, mrOk);
  Grid->OnCellClick(Grid, F::ColumnDelete, 2);
  // Deleting the group takes its clause with it: four rows become two.
  EXPECT_EQ(Grid->RowCount(), 2);
  EXPECT_EQ(Frame->Mediator().RootGroup().GroupCount(), 0);
  EXPECT_TRUE(Frame->Modified());

  // A click elsewhere deletes nothing.
  Grid->OnCellClick(Grid, F::ColumnFieldName, 1);
  EXPECT_EQ(Grid->RowCount(), 2);

  Prompt.ExpectMessageDlg(SConfirmDeleteSearchRow, mrOk);
  Frame->DeleteRow(0);
  // The root cannot be removed: deleting row 0 empties it and leaves its own row standing.
  EXPECT_EQ(Grid->RowCount(), 1);
  EXPECT_TRUE(Frame->Mediator().RootGroup().IsEmpty());
  try {
    Frame->GetSearch();
    ADD_FAILURE() << "an empty root passed";
  } catch (const ESearchGridError& error) {
    EXPECT_STREQ(error.what(), SErrorGroupHasNoChildren);
  }
}

TEST_F(SearchGridFrame, GetSearchValidatesTheGridsOwnSearch) {
  Frame->LoadSearch(&Source);
  // EXPECT_THROW checks only the type of the error, so the inner handler compares the text and
  // throws the error on.
  EXPECT_THROW(
      {
        try {
          Frame->GetSearch();
        } catch (const ESearchGridError& error) {
          EXPECT_STREQ(error.what(), SErrorNoSearchField);
          throw;
        }
      },
      ESearchGridError);
  ASSERT_TRUE(Edit(F::ColumnFieldName, 1, "Name"));
  ASSERT_TRUE(Edit(F::ColumnOperator, 1, "starts with"));
  ASSERT_TRUE(Edit(F::ColumnValue, 1, "Ac"));
  TSearch& search = Frame->GetSearch();
  // The result is a reference to the grid's own search, not a copy, so later edits in the grid
  // show in it.
  EXPECT_EQ(&search, &Frame->Mediator().Search());
  EXPECT_EQ(search.RootGroup().Clause(0).Operator(), 9);
}

TEST_F(SearchGridFrame, Screenshot) {
  Frame->LoadSearch(&Source);
  ASSERT_TRUE(Edit(F::ColumnFieldName, 1, "Amount"));
  ASSERT_TRUE(Edit(F::ColumnOperator, 1, "is greater than"));
  ASSERT_TRUE(Edit(F::ColumnValue, 1, "1000"));
  Grid->SelectCell(F::ColumnSearchGroup, 0);
  Frame->AddGroup();
  Frame->resize(760, 220);
  Frame->show();
  // Lets Qt carry out pending layout and painting before the picture is taken.
  QCoreApplication::processEvents();
  // The test passes once the picture is written; its content is not compared with anything.
  EXPECT_TRUE(Frame->grab().save(QString::fromStdString(TestOutputPath("search-grid.png"))));
}

}  // namespace
