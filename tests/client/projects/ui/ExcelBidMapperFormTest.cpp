// "Map Excel Cells to Bids" under the offscreen platform: editors stored on leaving a row or on
// Enter, the checks' messages, Remove Link, unconfirmed edits at Finish, linking over a grid
// selection, and the extra fields from the project, from the stand-in and for a new project.

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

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

// The first %s takes the project id, the second any extra XML placed after the lot groups. A lot
// with items gives one row per item and the other lots one row each: row 0 is lot 11, rows 1 and 2
// are items 121 and 122 of lot 12, row 3 is lot 13. The tests below address rows by these numbers.
const std::string Project =
    "<qn:event " + Qn + " internaleventid=\"%s\"><qn:lotgroups><qn:lotgroup>"
    "<qn:lot internallotid=\"11\" lotid=\"1\" name=\"Steel\" lottypeid=\"1\"/>"
    "<qn:lot internallotid=\"12\" lotid=\"2\" name=\"Bolts\" lottypeid=\"2\"><qn:items>"
    "<qn:item internalitemid=\"121\" itemid=\"1\" name=\"M6\"/><qn:item internalitemid=\"122\" itemid=\"2\" name=\"M8\"/>"
    "</qn:items></qn:lot><qn:lot internallotid=\"13\" lotid=\"3\" name=\"Paint\"/>"
    "</qn:lotgroup></qn:lotgroups>%s</qn:event>";

// An id of "{new}" stands for a project not yet saved, for which the form asks the service for no
// extra fields.
std::string ProjectXml(const std::string& id, const std::string& extra = {}) { return Format(Project, {id, extra}); }

// Only lot 11 is linked, so after loading row 0 shows Bids!C4 and the other three rows start
// empty.
const std::string Cells = "<qn:excelbidcells " + Qn + " internaleventid=\"610\">"
                          "<qn:excelbidcell internallotid=\"11\" worksheet=\"Bids\" cell=\"C4\"/></qn:excelbidcells>";

// The trailing space in the second sheet's name is intended: the linking test expects the name
// without it, both in the sheet list and in stored links. The cells stay empty because mapping
// needs positions, not values.
std::string SampleWorkbook() {
  const auto path = sheettest::ScratchFolder() / "mapper-sample.xlsx";
  TSheetWorkbook book;
  book.Sheet(0).SetName("Bids");
  book.AddSheet("Prices ");
  book.SaveToFile(path.string());
  return path.string();
}

using excelbid_test::Str;

class ExcelBidMapperForm : public excelbid_test::TFormTest {
protected:
  // SelectionChanged is called by hand after the index is set. It stores or rejects the editors of
  // the row being left and then fills them for the new row, so any prompt this may raise must be
  // queued before the call.
  void Select(int row) {
    Mapper.ListView->SetItemIndex(row);
    Mapper.SelectionChanged();
  }
  // This only fills the two editors. Nothing reaches the map until a later Select or EditorEnter.
  void Type(const std::string& worksheet, const std::string& cell) {
    Mapper.ComboBoxWorksheet->SetText(worksheet);
    Mapper.EditCell->setText(QString::fromStdString(cell));
  }
  // Sub-items 0 and 1 hold worksheet and cell, joined here as "Bids!C4". A row whose worksheet is
  // empty is reported as "-".
  std::vector<std::string> Links() const {
    std::vector<std::string> links;
    for (int i = 0; i < Mapper.ListView->ItemCount(); ++i) {
      const TListItem* item = Mapper.ListView->Items(i);
      links.push_back(item->SubItem(0).empty() ? "-" : item->SubItem(0) + "!" + item->SubItem(1));
    }
    return links;
  }
  // Reads the map through the form's XML and not through the list, so it shows what would be
  // handed to the caller.
  TXMLNode Result() const {
    const TXMLNode result = LoadXML(Mapper.GetExcelBidCellsXML());
    EnsureQnSelection(result);
    return result;
  }

  TFormExcelBidMapper Mapper;
  // Read by the modal callback in the test of the caller's project, to run the same edits once
  // with Cancel and once with OK.
  bool CancelNext = false;
};

TEST_F(ExcelBidMapperForm, LotAndItemRowsShowTheirPictures) {
  Mapper.Load(ProjectXml("610"), Cells);
  // Takes the icon from the model's decoration role and renders it at 16 pixels, because images
  // can be compared with each other and icons cannot.
  const auto image = [&](int row) {
    return qvariant_cast<QIcon>(Mapper.ListView->model()->index(row, 0).data(Qt::DecorationRole)).pixmap(16).toImage();
  };
  // -1 means no such row was met. The loop sorts rows by caption: "Lot 2, Item 1: ..." contains ",
  // Item " and counts as an item, "Lot 1: Steel" as a lot.
  int lot = -1, item = -1;
  for (int row = 0; row < Mapper.ListView->ItemCount(); ++row) {
    EXPECT_FALSE(image(row).isNull()) << row;
    (Mapper.ListView->Items(row)->Caption().find(", Item ") != std::string::npos ? item : lot) = row;
  }
  ASSERT_GE(lot, 0);
  ASSERT_GE(item, 0) << "the sample project has an ItemBid lot";
  EXPECT_NE(image(lot), image(item));
}

TEST_F(ExcelBidMapperForm, LeavingARowStoresItsEditorsAndAFailedCheckStoresNothing) {
  Mapper.Load(ProjectXml("610"), Cells);
  // One row for lot 11, two for the items of lot 12 and one for lot 13.
  ASSERT_EQ(Mapper.ListView->ItemCount(), 4);
  EXPECT_EQ(Mapper.ListView->ItemIndex(), 0);
  EXPECT_EQ(Str(Mapper.LabelName->text()), "Lot 1: Steel");
  EXPECT_EQ(Mapper.ComboBoxWorksheet->Text(), "Bids");
  EXPECT_EQ(Str(Mapper.EditCell->text()), "C4");
  // Behind the empty worksheet and cell, the row carries the internal lot id and the internal item
  // id, which tie it to its entry in the map.
  EXPECT_EQ(Mapper.ListView->Items(1)->SubItems(), (std::vector<std::string>{"", "", "12", "121"}));

  // Row 0 is current, so this edit replaces C4 once row 1 is selected.
  Type("Bids", "D4");
  Select(1);
  EXPECT_EQ(Str(Mapper.LabelName->text()), "Lot 2, Item 1: Bolts > M6");
  EXPECT_EQ(Mapper.ComboBoxWorksheet->Text(), "");
  // The blanks around the name are dropped on storing; the link is expected as "Prices!B2".
  Type("  Prices ", "B2");
  Select(2);
  Type("Prices", "");
  // Leaving row 2 with a sheet but no cell asks this message from within Select(3), and row 2
  // keeps no link. The next two steps do the same for a cell without a sheet on row 3.
  Prompt.ExpectMessageDlg("Please enter a cell reference.", mrOk);
  Select(3);
  Type("", "B7");
  Prompt.ExpectMessageDlg("Please enter a worksheet name.", mrOk);
  Select(0);
  EXPECT_EQ(Links(), (std::vector<std::string>{"Bids!D4", "Prices!B2", "-", "-"}));
  EXPECT_EQ(Mapper.ComboBoxWorksheet->IndexOfName("Prices"), 1) << "a stored sheet joins the list";
  Mapper.resize(760, 600);
  Mapper.show();
  // Pending layout and paint events are handled first, so that the picture shows the resized
  // window.
  QApplication::processEvents();
  Mapper.grab().save(QString::fromStdString(TestOutputPath("workbook-mapper.png")));
}

TEST_F(ExcelBidMapperForm, EnterConfirmsTheEditorsAndRemoveLinkDropsTheEntry) {
  Mapper.Load(ProjectXml("610"), Cells);
  Type("Bids", "");
  // On Enter a failed check raises an error, while leaving a row reports it in a message box. That
  // is why ErrorOf is used here and no prompt is queued.
  EXPECT_EQ(ErrorOf([&] { Mapper.EditorEnter(); }), "Please enter a cell reference.");
  // IW is column 9 * 26 + 23 = 257, one past IV, the last column of the 256-column sheets of the
  // older Excel format.
  Type("Bids", "IW3");
  EXPECT_EQ(ErrorOf([&] { Mapper.EditorEnter(); }),
            "The value \"IW3\" is an invalid cell reference.  Please try again.");
  Type("Bids", "E5");
  Mapper.EditorEnter();
  EXPECT_EQ(GetAttribute(Result().SelectSingleNode("qn:excelbidcell"), "cell"), "E5");

  // Clearing both editors and pressing Enter removes the link as well.
  Type("", "");
  // Two empty editors are no failed check but a request to unlink, so the entry for lot 11
  // disappears from the map.
  Mapper.EditorEnter();
  EXPECT_TRUE(Result().SelectNodes("qn:excelbidcell").Empty());

  Select(1);
  Type("Bids", "F1");
  Mapper.EditorEnter();
  // The enabled state is read after the actions are updated by hand, here and again after the link
  // is removed.
  Mapper.ActionList->UpdateActions();
  EXPECT_TRUE(Mapper.ActionRemoveLink->Enabled());
  Mapper.ActionRemoveLink->Execute();
  Mapper.ActionList->UpdateActions();
  EXPECT_FALSE(Mapper.ActionRemoveLink->Enabled());
  EXPECT_TRUE(Result().SelectNodes("qn:excelbidcell").Empty());
}

TEST_F(ExcelBidMapperForm, EditsNotConfirmedAreNotStoredAtFinish) {
  // The callback plays the user while Execute is running: it moves to row 2, types a link and
  // presses Finish without Enter.
  Prompt.ExpectModal("TFormExcelBidMapper", [&](IModalForm&) {
    Select(2);
    Type("Bids", "H9");
    Mapper.ActionFinish->Execute();
    return Mapper.ModalResult();
  });
  ASSERT_TRUE(Mapper.Execute(ProjectXml("610"), Cells));
  // Neither leaving a row nor Enter confirmed H9, so the map still holds just the entry it was
  // loaded with.
  const TXMLNodeList entries = Result().SelectNodes("qn:excelbidcell");
  ASSERT_EQ(entries.Length(), 1);
  EXPECT_EQ(GetAttribute(entries[0], "cell"), "C4");
}

TEST_F(ExcelBidMapperForm, LinkingTakesTheGridSelectionOfTheActiveTab) {
  // An empty cell map means no links at all, so each link checked below was made in this test.
  Mapper.Load(ProjectXml("610"), "");
  EXPECT_FALSE(Mapper.WorkbookVisible());
  Prompt.ExpectFileName(SampleWorkbook());
  Mapper.ActionOpenExcelFile->Execute();
  EXPECT_TRUE(Mapper.WorkbookVisible());
  EXPECT_EQ(Mapper.ComboBoxWorksheet->IndexOfName("Prices"), 1) << "the tabs join the sheet list";
  TFrameExcelFile* frame = Mapper.FrameExcelFile;
  frame->SetActiveTab(1);
  frame->Grid->SetCell(2, 2);
  // The corners are left, top, right, bottom: column 2 from row 2 to row 4, which is B2 to B4. The
  // selection is one column wide, so only vertical linking is offered.
  frame->Grid->SetSelection({2, 2, 2, 4});
  Mapper.ActionList->UpdateActions();
  EXPECT_TRUE(Mapper.ActionLinkVertically->Enabled());
  EXPECT_FALSE(Mapper.ActionLinkHorizontally->Enabled());
  // The three cells are dealt out from the current row downwards: row 0 gets B2, row 1 B3 and row
  // 2 B4. Row 3 is beyond the selection and stays unlinked.
  Mapper.ActionLinkVertically->Execute();
  EXPECT_EQ(Links(), (std::vector<std::string>{"Prices!B2", "Prices!B3", "Prices!B4", "-"}));
  EXPECT_EQ(Mapper.ComboBoxWorksheet->Text(), "Prices") << "the editors show the linked row";

  // A double click links the current cell and moves on to the next row.
  Select(3);
  frame->SetActiveTab(0);
  // Grid coordinates are column first, then row, counted from 1 for the sheet's own cells: (5, 7)
  // is E7.
  frame->Grid->SetCell(5, 7);
  Mapper.GridDblClick();
  EXPECT_EQ(Links()[3], "Bids!E7");
  // Row 0 is linked to Prices!B2, so selecting it has to switch back from tab 0 to tab 1 and put
  // the grid on column 2, row 2.
  Select(0);
  EXPECT_EQ(frame->ActiveTab(), 1) << "showing a row shows its cell";
  EXPECT_EQ(frame->Grid->Col(), 2);
  EXPECT_EQ(frame->Grid->Row(), 2);
  Mapper.resize(760, 600);
  Mapper.show();
  QApplication::processEvents();
  Mapper.grab().save(QString::fromStdString(TestOutputPath("workbook-mapper-open.png")));
}

TEST_F(ExcelBidMapperForm, TheCallersProjectTakesTheFieldsAndTheMapOnFinishOnly) {
  TXMLNode event = LoadXML(ProjectXml("{new}"));
  EnsureQnSelection(event);
  std::string cells = Cells;
  // Used for both runs. It links lot 13 to C7 and adds one extra field through two nested dialogs;
  // each inner dialog is expected just before the action that opens it, because the callbacks run
  // inside that action.
  const auto finishWithAField = [&](IModalForm& form) {
    auto& mapper = dynamic_cast<TFormExcelBidMapper&>(form);
    mapper.ListView->SetItemIndex(3);
    mapper.SelectionChanged();
    mapper.ComboBoxWorksheet->SetText("Bids");
    mapper.EditCell->setText("C7");
    mapper.EditorEnter();
    Prompt.ExpectModal("TFormQVExcelBidFields", [&](IModalForm& listForm) {
      auto& list = dynamic_cast<TFormQVExcelBidFields&>(listForm);
      Prompt.ExpectModal("TFormQVExcelBidFieldProperties", [](IModalForm& fieldForm) {
        auto& field = dynamic_cast<TFormQVExcelBidFieldProperties&>(fieldForm);
        field.EditFieldName->setText("Brand");
        field.EditValueWorksheet->setText("Bids");
        field.EditValueStartCell->setText("D2");
        field.ActionFinish->Execute();
        return field.ModalResult();
      });
      list.ActionNewRowColumnField->Execute();
      list.ActionFinish->Execute();
      return list.ModalResult();
    });
    mapper.ActionAdditionalFields->Execute();
    // The inner dialogs were finished in both runs; this outer result alone decides whether the
    // caller's data changes.
    return CancelNext ? mrCancel : mrOk;
  };
  CancelNext = true;
  Prompt.ExpectModal("TFormExcelBidMapper", finishWithAField);
  EXPECT_FALSE(ExecuteExcelBidMapper(event, cells));
  // Cancel leaves both of the caller's inputs alone: the cell string and the event element. The
  // second run therefore starts from the same state as the first.
  EXPECT_EQ(cells, Cells);
  EXPECT_TRUE(event.SelectSingleNode("qn:eventexcelbidfields").IsEmpty());

  CancelNext = false;
  Prompt.ExpectModal("TFormExcelBidMapper", finishWithAField);
  ASSERT_TRUE(ExecuteExcelBidMapper(event, cells));
  EXPECT_NE(cells.find("cell=\"C7\""), std::string::npos);
  // The field added inside the dialogs is now part of the caller's own event element, under its
  // collection.
  const TXMLNode fields = event.SelectSingleNode("qn:eventexcelbidfields/qn:eventexcelbidfield");
  ASSERT_FALSE(fields.IsEmpty());
  EXPECT_EQ(GetAttribute(fields, "fieldname"), "Brand");
}

// ---- Against the stand-in -----------------------------------------------------------------------

class ExcelBidMapperService : public ExcelBidMapperForm {
protected:
  permission_test::TSignedInWorld World;
};

TEST_F(ExcelBidMapperService, ExtraFieldsComeFromTheProjectTheServiceOrStartEmpty) {
  // Requests is how often the service is asked for a data object and Fields how many rows the
  // dialog then lists. Fields already in the project win over the service, and a new project has
  // neither.
  struct TCase {
    const char* Name;
    std::string Project;
    size_t Requests;
    int Fields;
  } cases[] = {
      {"from the project", ProjectXml("610", "<qn:eventexcelbidfields internaleventid=\"610\"><qn:eventexcelbidfield "
                                             "eventexcelbidfieldid=\"9\" fieldname=\"Own\" sortorder=\"1\"/>"
                                             "</qn:eventexcelbidfields>"),
       0, 1},
      {"from the service", ProjectXml("610"), 1, 3},
      {"a new project", ProjectXml("{new}"), 0, 0},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    // Clearing here makes the request count belong to this case alone.
    World.Service->ClearRequests();
    TFormExcelBidMapper mapper;
    mapper.Load(test.Project, Cells);
    // Stays at -1 if the fields dialog does not open, which no case expects.
    int shown = -1;
    Prompt.ExpectModal("TFormQVExcelBidFields", [&](IModalForm& form) {
      auto& list = dynamic_cast<TFormQVExcelBidFields&>(form);
      shown = list.ListView->ItemCount();
      return mrCancel;
    });
    mapper.ActionAdditionalFields->Execute();
    EXPECT_EQ(shown, test.Fields);
    EXPECT_EQ(World.RequestsOf("requestdataobject").size(), test.Requests);
    // The form hands fields on only if they came with the project. In the first case Requests is 0
    // and Fields is 1, so the XML is not empty; in the other two, fetched or missing fields stay
    // out of it after Cancel.
    EXPECT_EQ(mapper.GetEventExcelBidFieldsXML().empty(), test.Requests > 0 || test.Fields == 0)
        << "Cancel leaves the project as it was";
  }
}

TEST_F(ExcelBidMapperService, TheEditedMapAndFieldsSaveAndReload) {
  Mapper.Load(ProjectXml("610"), Cells);
  Select(3);
  Type("Bids", "C9");
  Mapper.EditorEnter();
  Prompt.ExpectModal("TFormQVExcelBidFields", [&](IModalForm& form) {
    auto& list = dynamic_cast<TFormQVExcelBidFields&>(form);
    // The service supplies three fields; the first is deleted. The actions are updated after the
    // selection so that Delete sees it.
    list.ListView->Items(0)->SetSelected(true);
    list.UpdateActions();
    Prompt.ExpectMessageDlg("Are you sure you want to delete the selected fields?", mrOk);
    list.ActionDelete->Execute();
    list.ActionFinish->Execute();
    return list.ModalResult();
  });
  Mapper.ActionAdditionalFields->Execute();

  TQuarnelServer& session = GlobalSession();
  const TXMLNode request = LoadXML(Mapper.GetExcelBidCellsXML());
  session.ParseReply(session.SendRequest(request.Xml()));
  // The same element without any cells inside serves as the request for the stored map, so the
  // answer shows what the service kept.
  const TXMLNode reloaded =
      session.ParseReply(session.SendRequest("<qn:excelbidcells " + Qn + " internaleventid=\"610\"/>"));
  EnsureQnSelection(reloaded);
  EXPECT_EQ(GetAttribute(reloaded.SelectSingleNode("qn:excelbidcell[@internallotid='13']"), "cell"), "C9");

  const auto fields = TQVEventExcelBidFields::Create();
  fields->SetXML(Mapper.GetEventExcelBidFieldsXML());
  ASSERT_TRUE(UpdateDataObject(session, *fields));
  // A fresh object with nothing but the project id is requested, so its list comes from the
  // service and not from the edited copy.
  const auto again = TQVEventExcelBidFields::Create();
  again->GetInternalEventID().SetAsString("610");
  RequestDataObject(session, *again);
  int shown = 0;
  // Deleted fields may still be in the list and are skipped. Three fields less the deleted one
  // leaves 2.
  for (int i = 0; i < again->GetList().Count(); ++i)
    if (!again->GetList().GetItem(i).GetIsDeleted().GetAsBoolean()) ++shown;
  EXPECT_EQ(shown, 2) << again->GetXML();
}

}  // namespace
