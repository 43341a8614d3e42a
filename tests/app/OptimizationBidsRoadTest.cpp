// The steel tender's bids in the analysis window: "Bids..." lists the bidders, a new spreadsheet
// bid map is made in the map editor over a workbook openpyxl wrote, the bidder's returned workbook
// is read through it and one price is typed; Finish sends the bids. The next session sees the
// bids and the map, and "Re-Import &Bids" brings back the project's own bids.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/optimization/UnitBidOptimizationAnalysis.h"
#include "client/optimization/UnitQVBidOptimizationExcelMaps.h"
#include "client/optimization/ui/UnitFormBidOptimizationAnalysis.h"
#include "client/optimization/ui/UnitFormBidOptimizationBidManagement.h"
#include "client/optimization/ui/UnitFormBidOptimizationExcelBidding.h"
#include "client/optimization/ui/UnitFormBidOptimizationExcelMapProperties.h"
#include "client/optimization/ui/UnitFormBidOptimizationItemBidProperties.h"
#include "client/projects/ui/UnitFrameExcelFile.h"
#include "platform/os/Folders.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/app/RoadTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/LocalStore.h"

namespace {

// Pictures are written in every run. An existing folder is accepted, but create_directories throws
// if the folder cannot be made. Events are processed once after show() so that the window is laid
// out before it is grabbed.
void BidsShot(QWidget& window, const std::string& name) {
  window.show();
  QCoreApplication::processEvents();
  std::filesystem::create_directories("/tmp/optbids-shots");
  window.grab().save(QString::fromStdString("/tmp/optbids-shots/" + name));
}

// Matches the attendee id kept in the user data of column 0, not the visible name. A null result
// is an answer too: the test uses it to show that the buyer is not listed.
QTreeWidgetItem* BidderRow(QTreeWidget* list, const std::string& eventAttendeeId) {
  for (int row = 0; row < list->topLevelItemCount(); ++row)
    if (list->topLevelItem(row)->data(0, Qt::UserRole).toString().toStdString() == eventAttendeeId)
      return list->topLevelItem(row);
  return nullptr;
}

// A table returns null for a cell that was never filled, so an unset cell and an empty one both
// read as "".
std::string CellText(QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text().toStdString() : std::string();
}

class OptimizationBidsRoad : public road_test::TSuiteServiceRoad {
protected:
  // Loads the event afresh on each call, so a check sees what the store holds at that moment.
  // Changes to the returned document do not reach the store. Event 101 must exist, as the result
  // is dereferenced directly.
  TXMLNode StoredModel() {
    const TXMLNode model = LoadXML(*Service->Store().ObjectXml({"op:event", "101"}));
    // The op prefix has to be bound before a path such as op:bids/op:bid can select anything.
    EnsureSelectionNamespace(model, "op", "xmlns:op='quarnel-optimization-1.0'");
    return model;
  }
  // Finds one bidder's bid for one item. A missing bid gives "(none)", which keeps it apart from a
  // bid with an empty amount. Amounts are compared as text, so "598.4" and "598.40" would differ.
  std::string StoredBid(const std::string& attendee, const std::string& item) {
    const TXMLNode bid = StoredModel().SelectSingleNode("op:bids/op:bid[@eventattendeeid='" + attendee +
                                                        "']/op:biditem[@boitemid='" + item + "']");
    return bid ? bid.GetAttribute("bidamount") : "(none)";
  }
};

TEST_F(OptimizationBidsRoad, BidsEnteredThroughAMapAreSavedAndSeenAgain) {
  const std::string folder = MakePrivateTempSubfolder("optimization-bids-road-");
  const std::string book = folder + "returned.xlsx";
  // The headings fill row 1, so the prices stand in C2 to C4. C3 is written as the text '1460'
  // while the others are numbers, so the import has to read both. If Python or openpyxl is missing
  // the command returns nonzero and the test stops here.
  ASSERT_EQ(std::system(("/usr/bin/python3 -c \"import openpyxl,sys; b=openpyxl.Workbook(); s=b.active; "
                         "s.title='Prices'; s.append(['Item', 'Part', 'Price']); "
                         "s.append(['Hot-rolled coil', 'HRC-2', 601.25]); "
                         "s.append(['Cold-rolled sheet', 'CRS-1', '1460']); "
                         "s.append(['Reinforcing bar', 'RB-16', 655.5]); b.save(sys.argv[1])\" '" +
                         book + "'")
                            .c_str()),
            0);
  // The starting amount, checked first so that 601.25 at the end is known to be a change.
  EXPECT_EQ(StoredBid("501", "301"), "598.4");
  OpenCurrentProject("101");
  Prompt.ExpectModal("TFormBidOptimizationAnalysis", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormBidOptimizationAnalysis&>(modal);
    // ASSERT macros return void, so the steps sit in a void lambda inside the handler, which must
    // return a modal result. A failed ASSERT leaves only the inner lambda, and the handler still
    // goes on to close the form. The nested handlers below are built the same way.
    [&] {
      EXPECT_EQ(form.ActionBidManagement->Caption(), "Bids...");
      ASSERT_TRUE(form.ActionBidManagement->Enabled()) << "the buyer may maintain the bids";
      Prompt.ExpectModal("TFormBidOptimizationBidManagement", [&](IModalForm& managementModal) -> TModalResult {
        auto& management = dynamic_cast<TFormBidOptimizationBidManagement&>(managementModal);
        [&] {
          EXPECT_EQ(management.Caption(), "Bid Management");
          // This row is used again after the map windows have closed, so the bidder list must not
          // be rebuilt in between.
          QTreeWidgetItem* bidder = BidderRow(management.ListViewAttendees, "501");
          ASSERT_NE(bidder, nullptr) << "Bids Inc is listed";
          EXPECT_EQ(BidderRow(management.ListViewAttendees, "500"), nullptr) << "the buyer is no bidder";
          EXPECT_FALSE(management.ActionEditItemBid->Enabled()) << "no bidder selected";
          EXPECT_FALSE(management.ActionBack->Enabled());
          management.resize(700, 480);
          BidsShot(management, "bid-management.png");

          // A new map over the returned workbook: three prices linked down column C.
          Prompt.ExpectModal("TFormBidOptimizationExcelBidding", [&](IModalForm& listModal) -> TModalResult {
            auto& list = dynamic_cast<TFormBidOptimizationExcelBidding&>(listModal);
            [&] {
              EXPECT_EQ(list.Caption(), "Ruroredi Vivevirivora Excel Bidding");
              // The sample has one map, so the new one will be at index 1.
              ASSERT_EQ(list.ListView->topLevelItemCount(), 1);
              EXPECT_EQ(list.ListView->topLevelItem(0)->text(0).toStdString(), "Steel tender price sheet");
              EXPECT_FALSE(list.ActionEditExcelMap->Enabled());
              Prompt.ExpectModal("TFormBidOptimizationExcelMapProperties", [&](IModalForm& editorModal) -> TModalResult {
                auto& editor = dynamic_cast<TFormBidOptimizationExcelMapProperties&>(editorModal);
                [&] {
                  EXPECT_FALSE(editor.ActionFinish->Enabled()) << "nothing changed yet";
                  ASSERT_EQ(editor.FrameMapItems->Grid->rowCount(), 20);
                  EXPECT_EQ(CellText(editor.FrameMapItems->Grid, 0, 0), "1. Hot-rolled coil");
                  // The file name is queued first because the open action asks for it while it
                  // runs.
                  Prompt.ExpectFileName(book);
                  editor.ActionOpenExcelFile->Execute();
                  ASSERT_EQ(editor.FrameExcelFile->TabCount(), 1);
                  // Three cells in one column, starting below the heading. The link starts at the
                  // grid cell made current next: row 0, column 1.
                  ASSERT_TRUE(editor.FrameExcelFile->SelectRange("Prices", "C2", "C4"));
                  editor.FrameMapItems->Grid->setCurrentCell(0, 1);
                  // The enabled states are refreshed by hand so that the two checks below read
                  // them for this selection.
                  editor.UpdateActions();
                  ASSERT_TRUE(editor.ActionLinkVertically->Enabled());
                  EXPECT_FALSE(editor.ActionLinkHorizontally->Enabled()) << "one column";
                  // Linking downward pairs C2 with row 0, C3 with row 1 and C4 with row 2. Row 3
                  // lies past the range and stays empty.
                  editor.ActionLinkVertically->Execute();
                  EXPECT_EQ(CellText(editor.FrameMapItems->Grid, 0, 1), "'Prices'!C2");
                  EXPECT_EQ(CellText(editor.FrameMapItems->Grid, 2, 1), "'Prices'!C4");
                  EXPECT_EQ(CellText(editor.FrameMapItems->Grid, 3, 1), "");
                  // A name is needed.
                  Prompt.ExpectMessageDlg("The Excel map does not have a name.", mrOk);
                  editor.ActionFinish->Execute();
                  EXPECT_TRUE(Prompt.Done()) << "the editor stays open";
                  editor.EditName->setText("Returned price sheet");
                  editor.resize(1300, 700);
                  BidsShot(editor, "excel-map-properties.png");
                  editor.ActionFinish->Execute();
                }();
                return mrNone;
              });
              list.ActionNewExcelMap->Execute();
              ASSERT_EQ(list.ListView->topLevelItemCount(), 2);
              EXPECT_EQ(list.ListView->topLevelItem(1)->text(0).toStdString(), "Returned price sheet");
              EXPECT_TRUE(list.Changed());
              list.resize(560, 420);
              BidsShot(list, "excel-bidding.png");
              list.ActionClose->Execute();
            }();
            return mrNone;
          });
          management.ActionExcelBidding->Execute();
          // The count is taken while Bid Management is still open, so the map must have been
          // stored when the map list closed, not by the later Finish. Exactly 1 also rules out a
          // second copy.
          int maps = 0;
          for (const TStoreKey& key : Service->Store().Objects("qn:boexcelmap"))
            if (Service->Store().ObjectXml(key)->find("Returned price sheet") != std::string::npos) ++maps;
          EXPECT_EQ(maps, 1) << "saved at once";

          // Bids Inc's returned workbook read through the new map, one price typed.
          management.ListViewAttendees->setCurrentItem(bidder);
          ASSERT_TRUE(management.ActionEditItemBid->Enabled());
          Prompt.ExpectModal("TFormBidOptimizationItemBidProperties", [&](IModalForm& bidsModal) -> TModalResult {
            auto& bids = dynamic_cast<TFormBidOptimizationItemBidProperties&>(bidsModal);
            [&] {
              // rfind with position 0 tests only the start of the caption; the rest is left open.
              EXPECT_EQ(bids.Caption().rfind("Item Bid Properties -- ", 0), 0u) << bids.Caption();
              ASSERT_EQ(bids.Grid->rowCount(), 20);
              EXPECT_EQ(CellText(bids.Grid, 0, 1), "598.4");
              EXPECT_FALSE(bids.ActionFinish->Enabled());
              EXPECT_TRUE(bids.PageControl->tabBar()->isVisibleTo(&bids)) << "a freight model shows its pages";
              // findText gives -1 for an unknown name, and setting that index would clear the
              // choice, so it is checked first.
              const int map = bids.ComboBoxExcelMap->findText("Returned price sheet");
              ASSERT_GE(map, 0);
              bids.ComboBoxExcelMap->setCurrentIndex(map);
              Prompt.ExpectFileName(book);
              // The map now works in the other direction: C2, C3 and C4 fill rows 0, 1 and 2, and
              // 598.4 gives way to 601.25.
              bids.ButtonImportExcelFileBidsClick();
              EXPECT_EQ(CellText(bids.Grid, 0, 1), "601.25");
              EXPECT_EQ(CellText(bids.Grid, 1, 1), "1460");
              EXPECT_EQ(CellText(bids.Grid, 2, 1), "655.5");
              // Row 3 has no linked cell, so its price can only come from typing.
              bids.Grid->item(3, 1)->setText("650");
              EXPECT_TRUE(bids.ActionFinish->Enabled());
              bids.resize(800, 620);
              BidsShot(bids, "item-bid-properties.png");
              bids.TabControlItemBidGrid->setCurrentIndex(1);
              EXPECT_EQ(bids.Grid->columnCount(), 3);
              BidsShot(bids, "item-bid-overrides.png");
              bids.PageControl->setCurrentIndex(1);
              EXPECT_EQ(bids.ComboBoxFreightSheet->currentText().toStdString(), "1. Road freight");
              BidsShot(bids, "item-bid-freight.png");
              bids.ActionFinish->Execute();
            }();
            return mrNone;
          });
          management.ActionEditItemBid->Execute();
          // The accepted bids wait in this window as update XML until its own Finish sends them.
          EXPECT_NE(management.GetBidsUpdateXml().find("601.25"), std::string::npos);
          management.ActionFinish->Execute();
        }();
        return mrNone;
      });
      form.ActionBidManagement->Execute();
      // This reads the model held by the analysis window, not the store, so it shows that the
      // window was refreshed after the bids were sent.
      EXPECT_TRUE(SelectNode(form.Analysis().EventXml, "op:bids/op:bid/op:biditem[@bidamount = '601.25']"))
          << "the model was read again";
    }();
    form.ActionClose->Execute();
    return mrNone;
  });
  // The whole chain of handlers above runs inside this call; the store checks below see its final
  // result.
  Command("ActionDecisionAnalysis").Execute();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  // Grid rows 0, 1, 3 and 4 are items 301, 302, 304 and 305: two imported prices, one typed and
  // one left alone.
  EXPECT_EQ(StoredBid("501", "301"), "601.25");
  EXPECT_EQ(StoredBid("501", "302"), "1460");
  EXPECT_EQ(StoredBid("501", "304"), "650");
  EXPECT_EQ(StoredBid("501", "305"), "82.99") << "the bids not changed stay";
  EXPECT_EQ(StoredBid("503", "311"), "36.19") << "other bidders' bids stay";
  // The modified and deleted attributes may travel with an update but must not remain in the
  // stored model.
  EXPECT_TRUE(StoredModel().SelectNodes("//*[@modified or @deleted]").Empty()) << "no change markers are stored";

  // The next session: the bids and the map are there.
  Close();
  OpenCurrentProject("101");
  Prompt.ExpectModal("TFormBidOptimizationAnalysis", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormBidOptimizationAnalysis&>(modal);
    [&] {
      Prompt.ExpectModal("TFormBidOptimizationBidManagement", [&](IModalForm& managementModal) -> TModalResult {
        auto& management = dynamic_cast<TFormBidOptimizationBidManagement&>(managementModal);
        [&] {
          // The sample map and the one made in the first session.
          ASSERT_EQ(management.Maps().GetMaps().Count(), 2);
          management.ListViewAttendees->setCurrentItem(BidderRow(management.ListViewAttendees, "501"));
          Prompt.ExpectModal("TFormBidOptimizationItemBidProperties", [&](IModalForm& bidsModal) -> TModalResult {
            auto& bids = dynamic_cast<TFormBidOptimizationItemBidProperties&>(bidsModal);
            // This handler uses only EXPECT checks, so it needs no inner lambda. Cancelling leaves
            // the bids unchanged.
            EXPECT_EQ(CellText(bids.Grid, 0, 1), "601.25");
            EXPECT_EQ(CellText(bids.Grid, 3, 1), "650");
            EXPECT_EQ(CellText(bids.Grid, 4, 1), "82.99");
            return mrCancel;
          });
          management.ActionEditItemBid->Execute();
          // The map made in the first session is deleted: it leaves the list and stays flagged.
          Prompt.ExpectModal("TFormBidOptimizationExcelBidding", [&](IModalForm& listModal) -> TModalResult {
            auto& list = dynamic_cast<TFormBidOptimizationExcelBidding&>(listModal);
            [&] {
              ASSERT_EQ(list.ListView->topLevelItemCount(), 2);
              // Deletion works on the selected rows, and row 1 is the map made in the first
              // session.
              list.ListView->topLevelItem(1)->setSelected(true);
              ASSERT_TRUE(list.ActionDeleteExcelMap->Enabled());
              Prompt.ExpectMessageDlg("Are you sure you want to delete the selected Excel map(s)?", mrOk);
              list.ActionDeleteExcelMap->Execute();
              ASSERT_EQ(list.ListView->topLevelItemCount(), 1);
              list.ActionClose->Execute();
            }();
            return mrNone;
          });
          management.ActionExcelBidding->Execute();
          // The list shows 1 map while the collection holds 2, so a row number in the list need
          // not be an index into the collection.
          ASSERT_EQ(management.Maps().GetMaps().Count(), 2) << "a deleted map stays in the collection";
          EXPECT_TRUE(management.Maps().GetMaps().GetItem(1).GetIsDeleted().GetAsBoolean());
        }();
        // Bid Management is cancelled, yet the flag is looked for in the store next: the cancel
        // must not undo the deletion.
        return mrCancel;
      });
      form.ActionBidManagement->Execute();
      // Starts as false, so the check fails if the map is gone from the store as well as if it is
      // there without the flag.
      bool flagged = false;
      for (const TStoreKey& key : Service->Store().Objects("qn:boexcelmap")) {
        const TXMLNode map = LoadXML(*Service->Store().ObjectXml(key));
        if (map.GetAttribute("name") == "Returned price sheet") flagged = IsTrueFlag(map.GetAttribute("isdeleted"));
      }
      EXPECT_TRUE(flagged) << "the service keeps the deleted map, flagged";

      // The re-import is a road of the user's driver (WorkflowAndOptimisationRoadTest).
    }();
    form.ActionClose->Execute();
    return mrNone;
  });
  Command("ActionDecisionAnalysis").Execute();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  // The error code overload does not throw, so a folder that cannot be removed does not fail the
  // test.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
