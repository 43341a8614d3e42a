// The workbook frame, the extra bid field dialogs and list, and the bid-cell mapper under the
// offscreen platform; each window is grabbed once to /tmp for a look.

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>

#include <fstream>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/projects/UnitQVProject.h"
#include "client/projects/ui/UnitFormExcelBidMapper.h"
#include "client/projects/ui/UnitFormQVExcelBidFields.h"
#include "client/projects/ui/UnitFrameExcelFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitPickers.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tests/client/projects/ui/ExcelBidTestSupport.h"
#include "tests/platform/sheet/SheetTestSupport.h"
#include "tests/TestFolders.h"

namespace {

using projects_test::ErrorOf;
using projects_test::Qn;

using excelbid_test::Str;

// Three sheets, the second hidden; names with blanks around them.
std::string SampleWorkbook() {
  // Each call rewrites the same file and returns the same path, so a test may call this once to
  // feed a prompt and again to compare the file name the dialog remembers.
  const auto path = sheettest::ScratchFolder() / "bidfields-sample.xlsx";
  TSheetWorkbook book;
  book.Sheet(0).SetName("Bids");
  book.Sheet(0).SetText(0, 0, "Lot");
  book.Sheet(0).SetNumber(1, 1, 12.5);
  // The hidden sheet sits between the two visible ones on purpose: tab numbers and sheet indexes
  // then differ from the second tab on.
  book.AddSheet("Notes").SetHidden(true);
  book.AddSheet(" Items ").SetText(0, 0, "Item");
  book.SaveToFile(path.string());
  return path.string();
}

// The window is shown and its pending events handled before the grab, so that layout and painting
// have taken place. The tests don't read the picture back.
void Grab(QWidget& form, const char* name) {
  form.show();
  QApplication::processEvents();
  form.grab().save(QString::fromStdString(TestOutputPath(QString("workbook-%1.png").arg(name).toStdString())));
}

class ExcelBidForms : public excelbid_test::TFormTest {};

// ---- Workbook frame -----------------------------------------------------------------------------

TEST_F(ExcelBidForms, FrameShowsOneTabPerVisibleSheet) {
  TFrameExcelFile frame;
  // Before any file is loaded the frame already holds one tab with a default name.
  EXPECT_EQ(frame.TabCount(), 1);
  EXPECT_EQ(frame.TabCaption(0), "Sheet1");
  frame.LoadFromFile(SampleWorkbook());
  ASSERT_EQ(frame.TabCount(), 2);
  EXPECT_EQ(frame.TabCaption(1), "Items");
  // Tab 1 stands for sheet 2, as the hidden sheet keeps index 1 but gets no tab.
  EXPECT_EQ(frame.TabSheetIndex(1), 2);
  // Grid cells are given as column, row. Column 0 and row 0 are the headers, so the sheet's
  // zero-based cell 0,0 appears at 1,1 and the number written at 1,1 appears at 2,2. Column 28 is
  // headed AB: 26 is Z, 27 is AA.
  EXPECT_EQ(frame.GetCellDisplayText(1, 1), "Lot");
  EXPECT_EQ(frame.GetCellDisplayText(2, 2), "12.5");
  EXPECT_EQ(frame.GetCellDisplayText(28, 0), "AB");
  EXPECT_EQ(frame.GetCellDisplayText(0, 17), "17");
  EXPECT_EQ(frame.GetCellDisplayText(0, 0), "");
  frame.SetActiveTab(1);
  EXPECT_EQ(frame.GetCellDisplayText(1, 1), "Item");
  // The caption is trimmed, but the sheet's name comes back with its blanks.
  EXPECT_EQ(frame.ActiveSheetName(), " Items ");
  frame.resize(600, 400);
  Grab(frame, "frame");
}

TEST_F(ExcelBidForms, FrameHeaderPressesSelectWholeLines) {
  // The rectangles read left, top, right, bottom. A press on a column header takes rows 1 to 65536
  // of that column, one on a row header takes columns 1 to 256 of that row, and the corner takes
  // both spans. The header lines themselves, number 0, stay outside.
  struct TCase {
    int Col, Row;
    TGridRect Selection;
  } cases[] = {
      {3, 0, {3, 1, 3, 65536}},
      {0, 5, {1, 5, 256, 5}},
      {0, 0, {1, 1, 256, 65536}},
  };
  TFrameExcelFile frame;
  frame.resize(600, 400);
  frame.show();
  for (const TCase& test : cases) {
    SCOPED_TRACE(std::to_string(test.Col) + "," + std::to_string(test.Row));
    // The current cell starts at a place that no case expects, so a press that moved nothing would
    // show up as a failure.
    frame.Grid->SetCell(7, 40);
    bool handled = false;
    frame.Grid->OnFixedCellMouseDown(frame.Grid, test.Col, test.Row, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(frame.GetSelection(), test.Selection);
    // The current cell must land on the top left corner of the new selection, not stay where it
    // was.
    EXPECT_EQ(frame.Grid->Col(), test.Selection.Left);
    EXPECT_EQ(frame.Grid->Row(), test.Selection.Top);
  }
}

TEST_F(ExcelBidForms, FrameShowsCellsAndRangesOfExistingTabsOnly) {
  // Shown is the result of ShowCell, which gets the start cell alone; Selected, Tab and Selection
  // describe SelectRange. That is why a malformed end such as Z still shows the cell but selects
  // nothing. An empty end means a single cell, and corners given the wrong way round are put in
  // order: C9 to A2 becomes columns 1 to 3, rows 2 to 9. IW is column 9 * 26 + 23 = 257, one past
  // the last.
  struct TCase {
    const char* Sheet;
    const char* Start;
    const char* End;
    bool Shown, Selected;
    int Tab;
    TGridRect Selection;
  } cases[] = {
      {"Items", "B3", "D7", true, true, 1, {2, 3, 4, 7}},
      {"Items", "D7", "", true, true, 1, {4, 7, 4, 7}},
      {"Bids", "C9", "A2", true, true, 0, {1, 2, 3, 9}},
      {"Notes", "A1", "", false, false, 0, {}},    // hidden: no tab
      {"items", "A1", "", false, false, 0, {}},    // the frame compares exactly
      {"Bids", "IW1", "", false, false, 0, {}},    // beyond the last column
      {"Bids", "A1", "Z", true, false, 0, {}},     // the end is no reference
      {"", "", "", false, false, 0, {}},
  };
  TFrameExcelFile frame;
  frame.LoadFromFile(SampleWorkbook());
  for (const TCase& test : cases) {
    SCOPED_TRACE(std::string(test.Sheet) + "!" + test.Start + ":" + test.End);
    frame.SetActiveTab(0);
    frame.Grid->SetCell(1, 1);
    EXPECT_EQ(frame.ShowCell(test.Sheet, test.Start), test.Shown);
    // ShowCell may have switched tabs, so the first tab is made active again; the tab checked
    // below is then the work of SelectRange, and a refused range must leave it at 0.
    frame.SetActiveTab(0);
    EXPECT_EQ(frame.SelectRange(test.Sheet, test.Start, test.End), test.Selected);
    EXPECT_EQ(frame.ActiveTab(), test.Tab);
    if (test.Selected) EXPECT_EQ(frame.GetSelection(), test.Selection);
  }
  // With the third argument set, the lower-case name that the table above refuses does find the
  // Items tab.
  EXPECT_TRUE(frame.ShowCell("items", "B2", true));
}

TEST_F(ExcelBidForms, FrameKeepsItsWorkbookWhenAFileCannotBeRead) {
  TFrameExcelFile frame;
  frame.LoadFromFile(SampleWorkbook());
  // Two kinds of failure are tried in turn, a file whose content is no workbook and a path that
  // doesn't exist. The checks after them show that tabs and cells of the earlier load outlive
  // both.
  const auto bad = sheettest::ScratchFolder() / "bidfields-bad.xls";
  std::ofstream(bad) << "no workbook at all";
  EXPECT_FALSE(ErrorOf([&] { frame.LoadFromFile(bad.string()); }).empty());
  EXPECT_FALSE(ErrorOf([&] { frame.LoadFromFile((sheettest::ScratchFolder() / "missing.xls").string()); }).empty());
  ASSERT_EQ(frame.TabCount(), 2);
  EXPECT_EQ(frame.TabCaption(1), "Items");
  EXPECT_EQ(frame.GetCellDisplayText(1, 1), "Lot");
}

// ---- Field dialogs ------------------------------------------------------------------------------

TEST_F(ExcelBidForms, SetRangeTakesTheSelectionOfTheActiveSheet) {
  TFormQVExcelBidFieldProperties dialog;
  // Without a field and a file name the dialog starts with no workbook, so there is no selection
  // to take a range from until one is opened.
  dialog.Load(nullptr, "");
  EXPECT_TRUE(dialog.ActionOpenExcelFile->Enabled());
  EXPECT_FALSE(dialog.ActionSetValueRange->Enabled());
  // An end cell is entered beforehand so that taking a single cell can be seen to clear it.
  dialog.EditValueEndCell->setText("B9");
  Prompt.ExpectFileName(SampleWorkbook());
  dialog.ActionOpenExcelFile->Execute();
  EXPECT_TRUE(dialog.ActionSetValueRange->Enabled());
  EXPECT_EQ(dialog.LastFileName(), SampleWorkbook());

  // Column 2, row 5 becomes B5. One selected cell fills the start and leaves the end empty.
  dialog.FrameExcelFile->Grid->SetCell(2, 5);
  dialog.ActionSetValueRange->Execute();
  EXPECT_EQ(Str(dialog.EditValueWorksheet->text()), "Bids");
  EXPECT_EQ(Str(dialog.EditValueStartCell->text()), "B5");
  EXPECT_EQ(Str(dialog.EditValueEndCell->text()), "");

  dialog.FrameExcelFile->SetActiveTab(1);
  // The selection runs from D6 back to A3; the dialog writes the upper left corner as the start
  // and the lower right as the end. The worksheet entry gets the sheet's own name with its blanks,
  // not the tab's caption.
  dialog.FrameExcelFile->Grid->SetSelection({4, 6, 1, 3});
  dialog.ActionSetIdentifierRange->Execute();
  EXPECT_EQ(Str(dialog.EditIdentifierWorksheet->text()), " Items ");
  EXPECT_EQ(Str(dialog.EditIdentifierStartCell->text()), "A3");
  EXPECT_EQ(Str(dialog.EditIdentifierEndCell->text()), "D6");
  Grab(dialog, "field");
}

TEST_F(ExcelBidForms, FieldDialogStaysOpenOnAFailedCheckAndCancelLeavesTheField) {
  const auto fields = TQVEventExcelBidFields::Create();
  fields->SetXML("<qn:eventexcelbidfields " + Qn + " internaleventid=\"610\"/>");
  TQVEventExcelBidField& field = fields->AddField();
  field.GetValueWorksheet().SetAsString("Bids");
  // This snapshot is compared after both the finished and the cancelled dialog, as neither may
  // write to the field passed in.
  const std::string before = field.GetXML();

  TFormQVExcelBidFieldProperties dialog;
  // The callback plays the user while Execute runs the dialog, and the value it returns decides
  // whether Execute reports success.
  Prompt.ExpectModal("TFormQVExcelBidFieldProperties", [&](IModalForm&) {
    dialog.EditValueStartCell->setText("B2");
    EXPECT_EQ(ErrorOf([&] { dialog.ActionFinish->Execute(); }), "Please specify the field name.");
    EXPECT_EQ(dialog.ModalResult(), mrNone);
    EXPECT_EQ(Str(dialog.EditValueStartCell->text()), "B2") << "the entries stay";
    dialog.EditFieldName->setText("Colour");
    // B2 to C3 spans four value cells, which need identifiers to tell them apart. Once the end
    // cell is cleared, B2 alone is left and the same entries pass without an identifier worksheet.
    dialog.EditValueEndCell->setText("C3");
    EXPECT_EQ(ErrorOf([&] { dialog.ActionFinish->Execute(); }),
              "An identifier worksheet is required when more than one value cell is specified.");
    dialog.EditValueEndCell->clear();
    dialog.ComboBoxFieldType->SetItemIndex(ebftDate);
    dialog.ActionFinish->Execute();
    return dialog.ModalResult();
  });
  ASSERT_TRUE(dialog.Execute(&field, ""));
  EXPECT_EQ(field.GetXML(), before) << "the dialog edits a copy";
  // The result of a finished dialog is read from its own Field(); the caller has to take it over
  // from there.
  EXPECT_EQ(dialog.Field()->GetFieldName().GetAsString(), "Colour");
  EXPECT_EQ(dialog.Field()->GetFieldTypeID().GetAsInteger(), ebftDate);
  // A cleared entry must leave the end cell without a value.
  EXPECT_FALSE(dialog.Field()->GetValueEndCell().HasValue());

  TFormQVExcelBidFieldProperties cancelled;
  Prompt.ExpectModal("TFormQVExcelBidFieldProperties", [&](IModalForm&) {
    cancelled.EditFieldName->setText("Other");
    return mrCancel;
  });
  EXPECT_FALSE(cancelled.Execute(&field, ""));
  EXPECT_EQ(field.GetXML(), before);
}

TEST_F(ExcelBidForms, TableDialogSelectsTheFieldsRangeWhenAWorkbookOpens) {
  const auto field = TQVEventExcelBidField::Create();
  field->GetSelectionTypeID().SetAsInteger(ebstTable);
  field->GetSortOrder().SetAsInteger(1);
  // The sheet's name has blanks around it, yet the field's Items finds it, since the frame goes by
  // the trimmed caption.
  field->GetValueWorksheet().SetAsString("Items");
  field->GetValueStartCell().SetAsString("B2");
  field->GetValueEndCell().SetAsString("E9");
  field->GetIsInverted().SetAsBoolean(true);
  TFormQVExcelBidTableFieldProperties dialog;
  dialog.Load(field.get(), SampleWorkbook());
  // Format index 1 stands for an inverted table. Choosing index 0 further down therefore turns the
  // inverted flag off in the finished field.
  EXPECT_EQ(dialog.ComboBoxFormat->ItemIndex(), 1);
  EXPECT_EQ(dialog.FrameExcelFile->ActiveTab(), 1);
  EXPECT_EQ(dialog.FrameExcelFile->GetSelection(), (TGridRect{2, 2, 5, 9}));
  // B2 to B9 is eight rows but one column, so it fails as a table.
  dialog.EditValueEndCell->setText("B9");
  EXPECT_NE(ErrorOf([&] { dialog.ActionFinish->Execute(); }).find("at least two rows and two columns"), std::string::npos);
  dialog.ComboBoxFormat->SetItemIndex(0);
  // Typing in the end cell did not move the grid's selection, which is still B2 to E9, so taking
  // the range again brings E9 back.
  dialog.ActionSetRange->Execute();
  EXPECT_EQ(Str(dialog.EditValueEndCell->text()), "E9");
  dialog.ActionFinish->Execute();
  EXPECT_EQ(dialog.ModalResult(), mrOk);
  EXPECT_FALSE(dialog.Field()->GetIsInverted().GetAsBoolean());
  Grab(dialog, "table");
}

// ---- Field list ---------------------------------------------------------------------------------

const std::string StoredFields =
    "<qn:eventexcelbidfields " + Qn + " internaleventid=\"610\">"
    "<qn:eventexcelbidfield eventexcelbidfieldid=\"501\" internaleventid=\"610\" fieldname=\"Brand\" sortorder=\"1\" "
    "valueworksheet=\"Bids\" valuestartcell=\"D2\"/>"
    "<qn:eventexcelbidfield eventexcelbidfieldid=\"502\" internaleventid=\"610\" fieldname=\"Lead time\" "
    "sortorder=\"2\" identifierworksheet=\"Bids\" identifierstartcell=\"A2\" identifierendcell=\"A6\" "
    "valueworksheet=\"Bids\" valuestartcell=\"B2\" valueendcell=\"B6\"/>"
    "<qn:eventexcelbidfield eventexcelbidfieldid=\"503\" internaleventid=\"610\" "
    "eventexcelbidfieldselectiontypeid=\"1\" sortorder=\"3\" valueworksheet=\"Items\" valuestartcell=\"A1\" "
    "valueendcell=\"C4\"/>"
    "<qn:eventexcelbidfield eventexcelbidfieldid=\"504\" internaleventid=\"610\" fieldname=\"Gone\" sortorder=\"0\" "
    "isdeleted=\"1\" valueworksheet=\"Bids\" valuestartcell=\"A1\"/>"
    "</qn:eventexcelbidfields>";

// Captions in display order, which lets one comparison check both which fields are listed and how
// they are sorted.
std::vector<std::string> Rows(const TListView* list) {
  std::vector<std::string> rows;
  for (int i = 0; i < list->ItemCount(); ++i) rows.push_back(list->Items(i)->Caption());
  return rows;
}

// Each test starts with a dialog loaded from the stored fields: three listed ones and one flagged
// as deleted. The dialog works on its own collection, reached through Fields(), while Caller keeps
// what was passed in, so a test can compare the two.
class ExcelBidFieldList : public ExcelBidForms {
protected:
  void SetUp() override {
    ExcelBidForms::SetUp();
    Caller = TQVEventExcelBidFields::Create();
    Caller->SetXML(StoredFields);
    Dialog.Load(Caller.get(), "");
  }
  // Searches the dialog's collection and not the list view, so a field flagged as deleted is still
  // found although it has no row. Returns null when no field has the name.
  TQVEventExcelBidField* FieldNamed(const std::string& name) {
    TQVEventExcelBidFieldList& list = Dialog.Fields()->GetList();
    for (int i = 0; i < list.Count(); ++i)
      if (list.GetItem(i).GetFieldName().GetAsString() == name) return &list.GetItem(i);
    return nullptr;
  }
  // Replaces the whole selection. The numbers are list view rows, which differ from positions in
  // the collection once deleted fields are skipped. The actions are refreshed here because the
  // tests execute them straight afterwards.
  void Select(std::initializer_list<int> rows) {
    for (int i = 0; i < Dialog.ListView->ItemCount(); ++i) Dialog.ListView->Items(i)->SetSelected(false);
    for (int row : rows) Dialog.ListView->Items(row)->SetSelected(true);
    Dialog.UpdateActions();
  }
  // Declared before the dialog and so destroyed after it.
  std::unique_ptr<TQVEventExcelBidFields> Caller;
  TFormQVExcelBidFields Dialog;
};

TEST_F(ExcelBidFieldList, ListsTheFieldsNotDeletedBySortOrder) {
  // The deleted field has sort order 0 and would come first if it were listed. The table field has
  // no name and gets a placeholder caption.
  EXPECT_EQ(Rows(Dialog.ListView), (std::vector<std::string>{"Brand", "Lead time", "(table)"}));
  const TListItem* second = Dialog.ListView->Items(1);
  EXPECT_EQ(second->SubItems(), (std::vector<std::string>{"Bids", "A2:A6", "Bids", "B2:B6"}));
  // The picture follows from the range: no end cell is a single cell, B2 to B6 is a column, and
  // the table comes from the selection type.
  EXPECT_EQ(Dialog.ListView->Items(0)->ImageIndex(), efsSingleCell);
  EXPECT_EQ(second->ImageIndex(), efsColumn);
  EXPECT_EQ(Dialog.ListView->Items(2)->ImageIndex(), efsTable);
  // The rows show their shape's picture.
  const auto image = [&](int row) {
    return qvariant_cast<QIcon>(Dialog.ListView->model()->index(row, 0).data(Qt::DecorationRole)).pixmap(16).toImage();
  };
  for (int row = 0; row < 3; ++row) EXPECT_FALSE(image(row).isNull()) << row;
  EXPECT_NE(image(0), image(1));
  EXPECT_NE(image(1), image(2));
  Grab(Dialog, "fields");
}

TEST_F(ExcelBidFieldList, ActionStatesFollowTheSelection) {
  // Edit and duplicate need exactly one selected row, delete takes several, and a move needs one
  // row that isn't already at that end of the list.
  struct TCase {
    std::vector<int> Rows;
    bool Edit, Delete, Up, Down;
  } cases[] = {
      {{}, false, false, false, false},
      {{0}, true, true, false, true},
      {{1}, true, true, true, true},
      {{2}, true, true, true, false},
      {{0, 2}, false, true, false, false},
  };
  for (const TCase& test : cases) {
    for (int i = 0; i < Dialog.ListView->ItemCount(); ++i) Dialog.ListView->Items(i)->SetSelected(false);
    for (int row : test.Rows) Dialog.ListView->Items(row)->SetSelected(true);
    Dialog.UpdateActions();
    SCOPED_TRACE(test.Rows.size());
    EXPECT_TRUE(Dialog.ActionNewField->Enabled());
    EXPECT_EQ(Dialog.ActionEditField->Enabled(), test.Edit);
    EXPECT_EQ(Dialog.ActionDuplicate->Enabled(), test.Edit);
    EXPECT_EQ(Dialog.ActionDelete->Enabled(), test.Delete);
    EXPECT_EQ(Dialog.ActionMoveUp->Enabled(), test.Up);
    EXPECT_EQ(Dialog.ActionMoveDown->Enabled(), test.Down);
  }
}

TEST_F(ExcelBidFieldList, ANewFieldCancelledLeavesNoTraceAndOneFinishedIsAppended) {
  // The whole XML is compared, so even a field added and merely hidden, or a changed sort order,
  // would be noticed.
  const std::string before = Dialog.Fields()->GetXML();
  Prompt.ExpectModal("TFormQVExcelBidFieldProperties", [](IModalForm&) { return mrCancel; });
  Dialog.ActionNewRowColumnField->Execute();
  EXPECT_EQ(Dialog.Fields()->GetXML(), before);
  EXPECT_EQ(Dialog.ListView->ItemCount(), 3);

  Prompt.ExpectModal("TFormQVExcelBidTableFieldProperties", [](IModalForm& form) {
    // The cast to a reference throws if the action opened the other kind of dialog.
    auto& table = dynamic_cast<TFormQVExcelBidTableFieldProperties&>(form);
    table.EditValueWorksheet->setText("Items");
    table.EditValueStartCell->setText("E1");
    table.EditValueEndCell->setText("G5");
    table.ActionFinish->Execute();
    return table.ModalResult();
  });
  Dialog.ActionNewTableField->Execute();
  ASSERT_EQ(Dialog.ListView->ItemCount(), 4);
  EXPECT_EQ(Dialog.ListView->SelectedCount(), 1);
  EXPECT_EQ(Dialog.ListView->ItemIndex(), 3);
  TQVEventExcelBidField* added = TListViewHelperExcelBidFields::FieldOfItem(Dialog.ListView->Items(3));
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(added->IsNew());
  EXPECT_EQ(added->GetValueRangeText(), "E1:G5");
  EXPECT_EQ(added->GetSelectionTypeID().GetAsInteger(), ebstTable);
  // The test entered neither the event id nor the sort order. The id equals the collection's own,
  // and 4 follows the highest stored order, 3.
  EXPECT_EQ(added->GetInternalEventID().GetAsString(), "610");
  EXPECT_EQ(added->GetSortOrder().GetAsInteger(), 4);
  // Four stored fields, the deleted one included, plus the new one; the list view shows four of
  // these five.
  EXPECT_EQ(Dialog.Fields()->GetList().Count(), 5);
}

TEST_F(ExcelBidFieldList, DeletingFlagsStoredFieldsAndDropsNewOnes) {
  Prompt.ExpectModal("TFormQVExcelBidFieldProperties", [](IModalForm& form) {
    auto& field = dynamic_cast<TFormQVExcelBidFieldProperties&>(form);
    field.EditFieldName->setText("Fresh");
    field.EditValueWorksheet->setText("Bids");
    field.EditValueStartCell->setText("F2");
    field.ActionFinish->Execute();
    return field.ModalResult();
  });
  Dialog.ActionNewRowColumnField->Execute();
  ASSERT_EQ(Dialog.Fields()->GetList().Count(), 5);
  // Row 1 is the stored Lead time and row 3 the new Fresh, so one delete covers both ways of
  // removing a field.
  Select({1, 3});
  // The first answer declines, and all four rows must still be there before the second answer
  // confirms.
  Prompt.ExpectMessageDlg("Are you sure you want to delete the selected fields?", mrCancel);
  Dialog.ActionDelete->Execute();
  EXPECT_EQ(Dialog.ListView->ItemCount(), 4);
  Prompt.ExpectMessageDlg("Are you sure you want to delete the selected fields?", mrOk);
  Dialog.ActionDelete->Execute();
  EXPECT_EQ(Rows(Dialog.ListView), (std::vector<std::string>{"Brand", "(table)"}));
  EXPECT_EQ(FieldNamed("Fresh"), nullptr);
  ASSERT_NE(FieldNamed("Lead time"), nullptr);
  EXPECT_TRUE(FieldNamed("Lead time")->GetIsDeleted().GetAsBoolean());
  // Of five fields the new one is gone for good, while the stored one stays in the collection with
  // its deleted flag.
  EXPECT_EQ(Dialog.Fields()->GetList().Count(), 4);
}

TEST_F(ExcelBidFieldList, MoveUpThenFinishRenumbersInTheNewOrder) {
  Select({1});
  Dialog.ActionMoveUp->Execute();
  EXPECT_EQ(Rows(Dialog.ListView), (std::vector<std::string>{"Lead time", "Brand", "(table)"}));
  // The selection travels with the moved row, and the actions have been refreshed without the test
  // asking: at the top, moving up is no longer possible.
  EXPECT_EQ(Dialog.ListView->ItemIndex(), 0);
  EXPECT_FALSE(Dialog.ActionMoveUp->Enabled());
  Dialog.ActionFinish->Execute();
  EXPECT_EQ(Dialog.ModalResult(), mrOk);
  EXPECT_EQ(FieldNamed("Lead time")->GetSortOrder().GetAsInteger(), 1);
  EXPECT_EQ(FieldNamed("Brand")->GetSortOrder().GetAsInteger(), 2);
  EXPECT_TRUE(Dialog.Fields()->IsModified());
  // In the stored fields this text occurs in Lead time alone. Finding it shows that Caller still
  // has order 2 there, although the dialog's own field now has 1.
  EXPECT_EQ(Caller->GetXML().find("sortorder=\"2\" identifierworksheet") != std::string::npos, true)
      << "the caller's collection is not touched";
}

TEST_F(ExcelBidFieldList, ADuplicateIsANewFieldAtTheEndWithTheSameRanges) {
  Select({1});
  Prompt.ExpectModal("TFormQVExcelBidFieldProperties", [](IModalForm& form) {
    auto& field = dynamic_cast<TFormQVExcelBidFieldProperties&>(form);
    // Finishing without touching an entry shows that the dialog was filled from the selected
    // field, name and ranges included.
    field.ActionFinish->Execute();
    return field.ModalResult();
  });
  Dialog.ActionDuplicate->Execute();
  ASSERT_EQ(Dialog.ListView->ItemCount(), 4);
  TQVEventExcelBidField* copy = TListViewHelperExcelBidFields::FieldOfItem(Dialog.ListView->Items(3));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetFieldName().GetAsString(), "Lead time");
  // The copy must not carry the original's id 502, or it would pass for the stored field; without
  // an id it counts as new.
  EXPECT_FALSE(copy->GetEventExcelBidFieldID().HasValue());
  EXPECT_TRUE(copy->IsNew());
  EXPECT_EQ(copy->GetSortOrder().GetAsInteger(), 4);
  EXPECT_EQ(copy->GetIdentifierRangeText(), "A2:A6");
  EXPECT_EQ(copy->GetValueRangeText(), "B2:B6");
  EXPECT_EQ(TListViewHelperExcelBidFields::FieldOfItem(Dialog.ListView->Items(1))->GetEventExcelBidFieldID().GetAsString(),
            "502");
}

}  // namespace
