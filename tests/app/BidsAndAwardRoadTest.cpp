// The bids and award road as the sample buyer walks it in the composed program over the stand-in's
// own sample data: the bid project under Current Projects, Bid Management from the main window's
// command, a bidder's workbook taken in and sent, the bidder awarded in the award wizard, and a
// second session that finds the bid and the award where they were left.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "app/UnitTarvixBrowserStartup.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelConnections.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/projects/UnitAwardManagement.h"
#include "client/projects/ui/UnitFormEventBids.h"
#include "client/projects/ui/UnitFormExcelBidImport.h"
#include "client/projects/ui/UnitFormQVAwardManagement.h"
#include "client/projects/ui/UnitFrameQVAwardDetails.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitNextGrid.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/shell/NavigationTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/LocalStore.h"
#include "tests/TestFolders.h"
#include "tests/platform/sheet/SheetTestSupport.h"
#include "tests/app/RoadTestSupport.h"

namespace {

namespace fs = std::filesystem;

class BidsAndAwardRoad : public road_test::TSuiteServiceRoad {
protected:
  // A session: the main window, connected, with the bid project selected.
  TNavigationNode& OpenBidProject() {
    OpenWindow();
    TNavigationNode* current = Window->FrameQuarnelTreeView->Root()->Child(0)->Child(0);
    EXPECT_EQ(current->Kind(), nkCurrentEvents);
    TNavigationNode* project = nullptr;
    for (int i = 0; i < current->Count(); ++i)
      if (current->Child(i)->Element().GetAttribute("internaleventid") == "610") project = current->Child(i);
    EXPECT_NE(project, nullptr) << "the bid project is listed under Current Projects";
    if (!project) throw std::runtime_error("no bid project");
    PickProject(*project);
    EXPECT_EQ(project->Element().GetAttribute("received"), "true");
    return *project;
  }
  // The award wizard's details row of an attendee; -1 when it is not listed.
  static int AwardRow(TFrameQVAwardDetails& details, const std::string& attendeeId) {
    for (int row = 0; row < details.Grid->RowCount(); ++row)
      if (TQVEventAttendee* attendee = details.Helper->GetRowAttendee(row))
        if (attendee->GetEventAttendeeID().GetAsString() == attendeeId) return row;
    return -1;
  }
  // The window as the user sees it, for a person to look at.
  static void Screenshot(QWidget& window, const char* name) {
    QApplication::processEvents();  // pending layouts, as the window would have them drawn
    window.grab().save(QString::fromStdString(TestOutputPath(std::string("road-bids-") + name + ".png")));
  }
  // The bids on a package lot as "attendee:bidid:percentage;" in document order, the bidid left
  // out where the service numbered the bid.
  static std::string PackageBids(const TXMLNode& project, const std::string& lotId) {
    std::string out;
    for (const TXMLNode& bid : project.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = '" + lotId +
                                                   "']/qn:bidhistory/qn:bid")) {
      const std::string id = GetAttribute(bid, "bidid");
      out += GetAttribute(bid, "eventattendeeid") + ":" + (IsIntegerText(id) ? "" : id + ":") +
             GetAttribute(bid, "biddiscount") + ";";
    }
    return out;
  }
  // The list's rows of lot 4 (the package of lots 1 and 3) as "company amount;".
  static std::string PackageBidRows(TFormEventBids& form) {
    std::string out;
    for (int i = 0; i < form.ListView->ItemCount(); ++i)
      if (form.ListView->Items(i)->Caption() == "Lot 4: Cartons and wrap")
        out += form.ListView->Items(i)->SubItem(0) + " " + form.ListView->Items(i)->SubItem(2) + ";";
    return out;
  }
  TXMLNode StoredAward() {
    for (const TStoreKey& key : Service->Store().Objects("qn:eventaward")) {
      const std::optional<TStoreKey> parent = Service->Store().ParentOf(key);
      if (parent && parent->Id == "610") return LoadXML(*Service->Store().ObjectXml(key));
    }
    return {};
  }

  TScratchFolder Scratch{"road-bids"};
};

TEST_F(BidsAndAwardRoad, ASpreadsheetBidIsAwardedAndBothStandInTheNextSession) {
  // Northwind's workbook: 180 for the folding cartons (lot 1, cell C4 of the sheet Bids).
  const std::string workbook = Scratch.File("northwind-bid.xlsx");
  TSheetWorkbook book;
  book.Sheet(0).SetName("Bids");
  book.Sheet(0).SetNumber(2, 3, 180);
  book.SaveToFile(workbook);

  OpenBidProject();
  TAction& bids = Command("ActionEventBids");
  EXPECT_EQ(bids.Caption(), "&Bid Management...");
  ASSERT_TRUE(bids.Enabled()) << "the buyer may manage the bids of the project";

  Prompt.ExpectModal("TFormEventBids", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormEventBids&>(modal);
    [&] {
      ASSERT_TRUE(form.ActionUploadExcelBid->isVisible()) << "the project takes spreadsheet bids";
      Prompt.ExpectModal("TFormExcelBidImport", [&](IModalForm& dialog) -> TModalResult {
        auto& import = dynamic_cast<TFormExcelBidImport&>(dialog);
        Prompt.ExpectFileName(workbook);
        import.ButtonExcelFile->click();
        const int index = import.ComboBoxBidder->findText("Northwind Packaging", Qt::MatchStartsWith);
        EXPECT_GE(index, 0) << "the bidder is offered";
        import.ComboBoxBidder->setCurrentIndex(index);
        import.ComboBoxBidderChange();
        import.ActionList->UpdateActions();
        EXPECT_TRUE(import.ActionFinish->Enabled());
        import.ActionFinish->Execute();
        return mrNone;
      });
      form.ActionUploadExcelBidExecute();
      bool listed = false;
      for (int i = 0; i < form.ListView->ItemCount(); ++i)
        listed = listed || (form.ListView->Items(i)->Caption() == "Lot 1: Folding cartons" &&
                            form.ListView->Items(i)->SubItem(0) == "Northwind Packaging" &&
                            form.ListView->Items(i)->SubItem(2) == "$180.00");
      EXPECT_TRUE(listed) << "the workbook's bid joins the list in the lot's currency";
      EXPECT_EQ(PackageBidRows(form), "Northwind Packaging 5.0% ($5.00);") << "the sample's package bid is listed";
      Screenshot(form, "bid-management");
      form.ActionFinishExecute();
    }();
    return mrNone;
  });
  bids.OnExecute(&bids);

  Window->UpdateCommandStates();
  TAction& award = Command("ActionAwardManagement");
  ASSERT_TRUE(award.Enabled());
  Prompt.ExpectModal("TFormQVAwardManagement", [&](IModalForm& modal) -> TModalResult {
    auto& wizard = dynamic_cast<TFormQVAwardManagement&>(modal);
    TFrameQVAwardDetails& details = *wizard.FrameAwardDetails;
    EXPECT_EQ(details.Grid->RowCount(), 4) << "the project's four bidders";
    const int row = AwardRow(details, "71");
    EXPECT_GE(row, 0);
    if (row < 0) return mrCancel;
    for (int other = 0; other < details.Grid->RowCount(); ++other)
      EXPECT_EQ(details.Grid->Cell(4, other), "$0.00") << "nobody is awarded yet: row " << other;
    // The amount typed into the cell's editor and taken with Return, as the user does.
    wizard.show();
    details.Grid->SelectCell(4, row);
    details.Grid->edit(details.Grid->IndexOf(4, row));
    auto* editor = qobject_cast<QLineEdit*>(details.Grid->InplaceEditor());
    EXPECT_NE(editor, nullptr);
    if (!editor) return mrCancel;
    editor->setText("180");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString("\r"));
    QApplication::sendEvent(editor, &press);
    QApplication::processEvents();
    EXPECT_TRUE(details.Grid->AsBoolean(0, row)) << "the amount ticks the row";
    EXPECT_EQ(details.Grid->Cell(4, row), "$180.00");
    EXPECT_EQ(details.LabelTotalAwardAmountValue->text().toStdString(), "$180.00");
    Screenshot(wizard, "award-details");
    wizard.ActionNext->Execute();
    EXPECT_TRUE(wizard.ActionFinish->Execute());
    return mrNone;
  });
  award.OnExecute(&award);
  const TXMLNode stored = StoredAward();
  ASSERT_TRUE(stored) << "the award is the service's";
  EnsureQnSelection(stored);
  EXPECT_EQ(GetAttribute(SelectNode(stored, "qn:eventawarddetails/qn:eventawarddetail[@eventattendeeid = '71']"),
                         "awardamount"),
            "180");
  Close();

  // A second session over the same service.
  TNavigationNode& again = OpenBidProject();
  EnsureQnSelection(again.Element());
  EXPECT_TRUE(SelectNode(again.Element(),
                         "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = '611']/qn:bidhistory/"
                         "qn:bid[@eventattendeeid = '71'][@bidamount = '180']"))
      << "the spreadsheet bid is the project's";
  // Saving the list kept Northwind's package bid of 5 % on lot 4 (the Pakkor package of lots 1
  // and 3, on both of which Northwind bids): it is neither replaced by a bid of 0 nor deleted,
  // and it is still the bidder's current bid there.
  EXPECT_EQ(PackageBids(again.Element(), "614"), "71:p1:5;");
  EXPECT_EQ(PackageBids(again.Element(), "615"), "71:p2:4;72:0;") << "Harbor gets its package bid of 0";
  EXPECT_EQ(PackageBids(again.Element(), "617"), "71:0;72:0;73:0;74:0;");
  EXPECT_EQ(GetAttribute(SelectNode(again.Element(), "qn:attendees/qn:attendee[@eventattendeeid = '71']/"
                                                     "qn:metadata/qn:bid[@internallotid = '614']"),
                         "bidid"),
            "p1");
  TAction& list = Command("ActionEventBids");
  Prompt.ExpectModal("TFormEventBids", [&](IModalForm& modal) -> TModalResult {
    EXPECT_EQ(PackageBidRows(dynamic_cast<TFormEventBids&>(modal)), "Northwind Packaging 5.0% ($5.00);");
    return mrCancel;
  });
  list.OnExecute(&list);

  TAction& reopened = Command("ActionAwardManagement");
  ASSERT_TRUE(reopened.Enabled());
  Prompt.ExpectModal("TFormQVAwardManagement", [&](IModalForm& modal) -> TModalResult {
    auto& wizard = dynamic_cast<TFormQVAwardManagement&>(modal);
    TFrameQVAwardDetails& details = *wizard.FrameAwardDetails;
    const int row = AwardRow(details, "71");
    EXPECT_GE(row, 0);
    if (row < 0) return mrCancel;
    EXPECT_TRUE(details.Grid->AsBoolean(0, row)) << "the bidder stays awarded";
    EXPECT_EQ(details.Grid->Cell(4, row), "$180.00");
    for (int other = 0; other < details.Grid->RowCount(); ++other)
      if (other != row) {
        EXPECT_EQ(details.Grid->Cell(4, other), "$0.00") << "in the bid's currency too: row " << other;
      }
    return mrCancel;
  });
  reopened.OnExecute(&reopened);
}

// The main window's spreadsheet bid: the import dialog picks the bidder and the workbook, the
// confirmation shows the submission and, confirmed, the workbook is the bidder's final one.
TEST_F(BidsAndAwardRoad, DataToExcelWritesEachBidInItsLotsCurrency) {
  OpenBidProject();
  TAction& command = Command("ActionExportDataToExcel");
  EXPECT_EQ(command.Caption(), "Export &Data to Excel...");
  ASSERT_TRUE(command.Enabled());
  const std::string file = Scratch.File("packaging-tender.xlsx");
  std::vector<std::string> opened;
  SetShellOpenLauncher([&opened](const std::string& address, std::string&) {
    opened.push_back(address);
    return true;
  });
  Prompt.ExpectFileName(file);
  command.Execute();
  SetShellOpenLauncher({});
  EXPECT_EQ(opened, std::vector<std::string>{file}) << "the workbook is opened when written";

  // Read back by openpyxl: the Bids sheet (the third), one row per bid as lot, amount and currency
  // (the other roads of this suite may have added bids). Lot 613's one bid of 5 is stored in
  // dollars and shown in euros at the lot's rate 2; the dollar lots keep their amounts.
  const std::map<std::string, std::string> dump = sheettest::DumpWorkbook(file);
  std::vector<std::string> rows;
  for (int row = 2; sheettest::Get(dump, "2.cells.B" + std::to_string(row)) != "<none>"; ++row) {
    const std::string at = std::to_string(row);
    rows.push_back(sheettest::Get(dump, "2.cells.B" + at) + " " + sheettest::Get(dump, "2.cells.D" + at) + " " +
                   sheettest::Get(dump, "2.cells.E" + at));
  }
  const auto has = [&rows](const std::string& row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); };
  EXPECT_TRUE(has("text|Pallet wrap number|10 text|EUR")) << testing::PrintToString(rows);
  EXPECT_FALSE(has("text|Pallet wrap number|5 text|EUR")) << "the stored amount is converted";
  EXPECT_TRUE(has("text|Folding cartons number|200 text|USD"));
  EXPECT_TRUE(has("text|Folding cartons number|205 text|USD"));
  EXPECT_TRUE(has("text|Shipping boxes number|110 text|USD"));
  EXPECT_GE(rows.size(), 7u) << "every bid of the sample";
}

TEST_F(BidsAndAwardRoad, TheMainWindowSendsABiddersWorkbookAfterTheConfirmation) {
  const std::string workbook = Scratch.File("harbor-bid.xlsx");
  TSheetWorkbook book;
  book.Sheet(0).SetName("Bids");
  book.Sheet(0).SetNumber(2, 3, 210);
  book.SaveToFile(workbook);
  OpenBidProject();
  TAction& submit = Command("ActionSubmitProxyBid");
  // The dialogs in the order they come: the import (the file dialog inside it the first time), the
  // confirmation and, when confirmed, the accepted bid.
  const auto pick = [&](bool chooseFile, bool confirm) {
    Prompt.ExpectModal("TFormExcelBidImport", [&, chooseFile](IModalForm& dialog) -> TModalResult {
      auto& import = dynamic_cast<TFormExcelBidImport&>(dialog);
      if (chooseFile) import.ButtonExcelFile->click();
      EXPECT_EQ(import.FileName(), workbook) << (chooseFile ? "chosen" : "the last workbook is offered again");
      import.ComboBoxBidder->setCurrentIndex(import.ComboBoxBidder->findText("Harbor Box Co.", Qt::MatchStartsWith));
      import.ComboBoxBidderChange();
      import.ActionList->UpdateActions();
      import.ActionFinish->Execute();
      return mrNone;
    });
    if (chooseFile) Prompt.ExpectFileName(workbook);
    Prompt.ExpectModal("TFormBidConfirmation", [confirm](IModalForm&) { return confirm ? mrOk : mrCancel; });
    if (confirm) Prompt.ExpectModal("TFormBidConfirmation", [](IModalForm&) { return mrOk; });
  };
  const auto finalWorkbook = [&]() -> TXMLNode {
    const std::optional<std::string> xml = Service->Store().ObjectXml({"qn:finalexcelbids", "610"});
    if (!xml) return {};
    const TXMLNode list = LoadXML(*xml);
    EnsureQnSelection(list);
    return SelectNode(list, "qn:excelbid[@eventattendeeid = '72']");
  };
  const auto workbookBytes = [&] {
    std::ifstream in(workbook, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // The stand-in takes in its sample workbooks on the first request for them, so what the
  // bidder has is read only after the dialog asked: it must not be this workbook.
  pick(true, false);
  submit.OnExecute(&submit);
  const std::string before = GetAttribute(finalWorkbook(), "storedfile");
  const std::optional<std::string> kept = before.empty() ? std::nullopt : Service->Store().File(before);
  EXPECT_FALSE(kept && *kept == workbookBytes()) << "nothing is sent without the confirmation";

  pick(false, true);
  submit.OnExecute(&submit);
  const TXMLNode sent = finalWorkbook();
  ASSERT_TRUE(sent);
  EXPECT_NE(GetAttribute(sent, "storedfile"), before);
  const std::optional<std::string> bytes = Service->Store().File(GetAttribute(sent, "storedfile"));
  ASSERT_TRUE(bytes.has_value());
  EXPECT_TRUE(*bytes == workbookBytes())
      << "the service keeps the bidder's workbook as it was";
}

}  // namespace

// "Export Page to Word" and "Export Page to Excel" of the main window hand the other program the
// shown page with its charts as pictures (read back with python-docx and zipfile); the page the
// buyer sees stays as it is.
TEST_F(BidsAndAwardRoad, TheMainWindowsPageExportsCarryThePagesChartsAsPictures) {
  OpenBidProject();
  IWebBrowser& browser = Window->CentralBrowser();
  browser.LoadHTML("<html><head><title>Award</title></head><body><p>Savings by lot</p>"
                   "<object width=\"240\" height=\"120\"><p>fallback</p></object></body></html>",
                   "");
  ASSERT_TRUE(browser.WaitForDocument(10000));
  const std::string document = browser.GetDocumentHTML();
  std::vector<std::string> opened;
  SetDefaultProgramOpener([&](const std::string& path, std::string&) {
    opened.push_back(path);
    return true;
  });
  Command("ActionExportToWord").Execute();
  Command("ActionExportToExcel").Execute();
  SetDefaultProgramOpener({});
  EXPECT_EQ(browser.GetDocumentHTML(), document) << "the page is untouched";
  ASSERT_EQ(opened.size(), 2u);
  const auto python = [](const std::string& code, const std::string& file) {
    std::string out;
    if (FILE* pipe = popen(("/usr/bin/python3 -c \"" + code + "\" '" + file + "' 2>&1").c_str(), "r")) {
      char buffer[256];
      while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
      pclose(pipe);
    }
    return out;
  };
  EXPECT_EQ(python("import sys,docx; d=docx.Document(sys.argv[1]); "
                   "[print('picture',s.width,s.height) for s in d.inline_shapes]",
                   opened[0]),
            "picture 2286000 1143000\n");
  EXPECT_EQ(python("import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
                   "print([n for n in z.namelist() if n.startswith('xl/media/')])",
                   opened[1]),
            "['xl/media/image1.png']\n");
  for (const std::string& file : opened) fs::remove(file);
}
