// The main window's spreadsheet bid sent after the confirmation, as the sample buyer reaches it in
// the composed program over the stand-in's own sample data (the Bid Management, award, data-export
// and page-export roads walk on the user's driver in tests/roads).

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

// The main window's spreadsheet bid: the import dialog picks the bidder and the workbook, the
// confirmation shows the submission and, confirmed, the workbook is the bidder's final one.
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
