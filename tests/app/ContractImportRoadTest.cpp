// The contract import as the sample buyer walks it in the composed program over the stand-in's
// sample data: the contract tab's "&Import Contracts...", and a workbook openpyxl writes from the
// sample's own master services agreement type and its fields: 25 agreements, two naming
// attachment files and one naming a file that is not there. Finish lists the files for the buyer
// to confirm; the missing one is its row's error before anything is sent; the 24 others go up in
// three batches with the confirmed files, which may be sent for this import only, and a second
// session sees the agreements with their attachments.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "client/contracts/UnitContractGridModel.h"
#include "client/contracts/UnitContractImport.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/contracts/ui/UnitFormQVContractImport.h"
#include "client/contracts/ui/UnitFormQVContractImportFiles.h"
#include "client/contracts/ui/UnitFrameContractManagement.h"
#include "client/contracts/ui/UnitFrameQVContractManagementContractGrid.h"
#include "client/contracts/ui/UnitFrameQVContractManagementTreeView.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/documents/UnitLibraryDocumentRevisions.h"
#include "client/documents/UnitQVLibraryDocuments.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/shell/UnitFrameQVImportData.h"
#include "client/shell/ui/UnitFrameQVImport.h"
#include "client/shell/ui/UnitFrameQVImportListView.h"
#include "client/shell/ui/UnitImportWizardPages.h"
#include "client/shell/ui/UnitMultipleMessagesDialog.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestFolders.h"
#include "tests/app/ContractRoadSupport.h"
#include "tests/app/RoadTestSupport.h"
#include "tools/localservice/LocalService.h"

namespace {

// Runs one import from start to end and checks it from both sides. A generated workbook and small
// attachment files go through the wizard, whose confirmation and error dialogs are answered by
// handlers queued on Prompt before Finish is pressed. The requests recorded by the service, the
// wait form's log and the grid then show what was sent and when. After the first session closes, a
// second one picks contracts by name, downloads their attachments and compares them with the files
// on disk.
constexpr const char* SampleType = "Master services agreement";
// Every imported name is this prefix and its record number, such as "Cold-chain logistics, lane
// 4". The tests count by the prefix and rebuild a full name by appending the number.
constexpr const char* Prefix = "Cold-chain logistics, lane ";

// A few rounds of events are enough to paint these widgets. Without ROAD_SCREENSHOTS nothing
// happens.
void ShootImport(QWidget& window, const std::string& name) {
  const char* folder = std::getenv("ROAD_SCREENSHOTS");
  if (!folder) return;
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

// Reads in binary mode, so that a comparison of two files is one of their exact bytes.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ContractImportRoad : public road_test::TSuiteServiceRoad {
protected:
  // The administrator's connection answer replaces the default one before a window opens, so both
  // sessions sign on with it.
  void SetUp() override {
    TSuiteServiceRoad::SetUp();
    contract_road::AnswerConnectionAsAdministrator(*Service);
  }

  TFrameContractManagement& OpenContractTab() {
    OpenWindow();
    return contract_road::ShowContractTab(*Window);
  }

  // The shared contracts' Inbox selected; the names its grid lists.
  static std::vector<std::string> AllContractsInbox(TFrameContractManagement& tab) {
    // EXPECT and not ASSERT, because the function returns a value. The events are processed
    // afterwards so that the grid has followed the selection before its rows are read.
    EXPECT_TRUE(tab.FrameTreeView->SelectAllContractsInbox());
    QApplication::processEvents();
    TContractGridModel& grid = tab.FrameContractGrid->Model();
    std::vector<std::string> names;
    for (int row = 0; row < grid.RowCount(); ++row) names.push_back(grid.Cell(grid.ColumnByTag(cgcName), row));
    return names;
  }

  // The grid's row of the contract of that name picked alone, and its contract.
  static TQVContract* PickRow(TFrameContractManagement& tab, const std::string& name) {
    // Compares whole names, so lane 1 is not mistaken for lane 10. The pending events are handled
    // between selecting the row and asking for its contract. Null means that no row has that name,
    // and callers check for it.
    TContractGridModel& grid = tab.FrameContractGrid->Model();
    for (int row = 0; row < grid.RowCount(); ++row)
      if (grid.Cell(grid.ColumnByTag(cgcName), row) == name) {
        grid.SelectRow(row, false);
        QApplication::processEvents();
        return grid.SelectedContract();
      }
    return nullptr;
  }

  // Counts the update requests over the service's whole life, so a caller takes the number
  // beforehand and compares.
  int Updates() const {
    int count = 0;
    for (const TLocalServiceRequest& request : Service->Requests()) count += request.RootName == "updatedataobject";
    return count;
  }

  // A name counts when it begins with the prefix. Of lanes 1 to 25, a prefix ending in "1" would
  // match eleven names (1 and 10 to 19), while one ending in "13" matches only its own.
  static int Count(const std::vector<std::string>& names, const std::string& prefix) {
    int count = 0;
    for (const std::string& name : names) count += name.rfind(prefix, 0) == 0;
    return count;
  }

  // The captions the import offers for the sample type's own fields, as the program reads them.
  static std::vector<std::string> TypeFieldCaptions(TFrameContractManagement& tab) {
    // The list comes from the same routine that builds the import's fields, so the workbook's
    // header is written in the program's own captions. An unknown type gives an empty list, which
    // fails the caller's comparison.
    TQVContractType* type = nullptr;
    TQVContractTypeList& types = tab.ContractTypes().GetList();
    for (int i = 0; i < types.Count(); ++i)
      if (types.GetItem(i).GetName().GetAsString() == SampleType) type = &types.GetItem(i);
    if (!type) return {};
    TFrameQVImportFieldList fields;
    BuildContractImportFieldList(fields, *type, tab.FieldDefinitions());
    std::vector<std::string> captions;
    for (int i = 0; i < fields.Count(); ++i) captions.push_back(fields.GetField(i)->Caption);
    return captions;
  }

  // Belongs to the fixture and so outlasts both sessions: the second one still needs the original
  // files to compare the downloads with.
  TScratchFolder Scratch{"road-contract-import"};
};

TEST_F(ContractImportRoad, TwentyFourImportedAgreementsWithTheirConfirmedAttachmentsAreInTheNextSession) {
  const std::string workbook = Scratch.File("cold-chain-agreements.xlsx");
  const std::string terms = Scratch.File("lane-terms.pdf");
  const std::string prices = Scratch.File("lane-prices.csv");
  const std::string drawing = Scratch.File("reefer-layout.txt");
  const std::string missing = Scratch.File("lane-13-annex.pdf");
  // Three different contents, so an attachment stored with the wrong contract would show. The
  // annex for lane 13 is only named and never written.
  std::ofstream(terms) << "%PDF-1.4\n% cold-chain terms\n";
  std::ofstream(prices) << "Lane,Rate\nRotterdam-Lyon,1840\n";
  std::ofstream(drawing) << "Reefer trailer: 33 pallets, two zones.\n";

  {
    TFrameContractManagement& tab = OpenContractTab();
    // Starting from none, the 24 counted later can only come from this import.
    ASSERT_EQ(Count(AllContractsInbox(tab), Prefix), 0);
    const std::vector<std::string> captions = TypeFieldCaptions(tab);
    // The order matters as well as the names: the script writes its cells by position under these
    // captions.
    ASSERT_EQ(captions, (std::vector<std::string>{"Contract Name", "Contract Description", "Attachment File Path",
                                                  "ExpiryDate", "Regions"}))
        << "the sample type's own fields";
    // Row 4 names one file, row 18 two (a comma and blanks between), row 13 a file not there.
    const std::string script = Scratch.File("write.py");
    // Arguments 1 to 5 are the workbook, the terms, the prices, the drawing and the missing file;
    // 6 to 10 are the captions for the header. Record i therefore stands on sheet row i + 1.
    // Records without files get an empty cell, and the expiry is written as a real date with a
    // date format, not as text.
    std::ofstream(script) << "import datetime, openpyxl, sys\n"
                             "book = openpyxl.Workbook()\n"
                             "sheet = book.active\n"
                             "sheet.title = 'Agreements'\n"
                             "sheet.append(sys.argv[6:11])\n"
                             "for i in range(1, 26):\n"
                             "    files = {4: sys.argv[2], 13: sys.argv[5], 18: sys.argv[3] + ' ,  ' + sys.argv[4]}.get(i)\n"
                             "    sheet.append(['" << Prefix << "%d' % i, 'Statement of work %d' % i, files,\n"
                             "                  datetime.datetime(2027, 12, 31), 'Europe' if i % 2 else 'North America'])\n"
                             "    sheet.cell(sheet.max_row, 4).number_format = 'm/d/yyyy'\n"
                             "book.save(sys.argv[1])\n";
    std::string command = "/usr/bin/python3 " + script + " " + workbook + " " + terms + " " + prices + " " + drawing + " " + missing;
    // Quoted because captions such as "Contract Name" contain blanks and must each arrive as one
    // argument.
    for (const std::string& caption : captions) command += " '" + caption + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << "openpyxl writes the workbook";

    tab.UpdateActions();
    ASSERT_TRUE(tab.ActionImportContracts->Enabled()) << "the demo user may create contracts";
    // Taken before the wizard opens, to show later that no update went out while the rows were
    // still being checked.
    const int updatesBefore = Updates();

    Prompt.ExpectModal("TFormQVContractImport", [&](IModalForm& modal) -> TModalResult {
      auto& form = dynamic_cast<TFormQVContractImport&>(modal);
      TFrameQVImport& wizard = *form.FrameImport;
      wizard.EditFileName->setText(QString::fromStdString(workbook));
      form.ComboBoxContractType->setCurrentIndex(form.ComboBoxContractType->findText(SampleType));
      EXPECT_FALSE(form.EditContractOwner->text().isEmpty()) << "the signed-in user owns the imported contracts";
      ShootImport(form, "contract-import-file");
      wizard.ActionNextExecute();
      EXPECT_EQ(wizard.PageControl->ActivePage(), wizard.TabSheetRecords);
      // The mapping exists only on the records page, so there is no point in going on without it.
      if (wizard.PageControl->ActivePage() != wizard.TabSheetRecords) return mrCancel;
      // Sheet row 1 holds the captions, so the records start at row 2.
      wizard.Params.EditStartImport->setValue(2);
      std::vector<std::string> mapped;
      // The ids follow the header from left to right: -1, -2 and -3 for name, description and
      // attachment path, 108 for ExpiryDate and 110 for Regions.
      for (int column = 0; column < 5; ++column) mapped.push_back(wizard.FrameListView->ColumnField(column));
      EXPECT_EQ(mapped, (std::vector<std::string>{"-1", "-2", "-3", "108", "110"})) << "the header names the fields";
      ShootImport(form, "contract-import-records");

      // Finish: the files the rows name, for the buyer to confirm; none of them is sendable yet.
      Prompt.ExpectModal("TFormQVContractImportFiles", [&](IModalForm& files) -> TModalResult {
        auto& dialog = dynamic_cast<TFormQVContractImportFiles&>(files);
        // Each line is put together as path, record number and whether the file exists. The number
        // is the record's, not the sheet row's, and record 18 gives two lines because its cell
        // names two files.
        std::vector<std::string> listed;
        for (int i = 0; i < dialog.ListViewFiles->ItemCount(); ++i) {
          const TListItem* item = dialog.ListViewFiles->Items(i);
          listed.push_back(item->Caption() + " #" + item->SubItem(0) + " " + item->SubItem(1));
        }
        EXPECT_EQ(listed, (std::vector<std::string>{terms + " #4 Yes", missing + " #13 No", prices + " #18 Yes",
                                                    drawing + " #18 Yes"}));
        EXPECT_FALSE(IsUploadFileAllowed(terms)) << "a path a workbook names is no choice of the user";
        // The dialog is put on screen only for the picture and hidden again before the answer is
        // given.
        if (std::getenv("ROAD_SCREENSHOTS")) {
          dialog.show();
          ShootImport(dialog, "contract-import-attachment-files");
          dialog.hide();
        }
        return mrOk;
      });
      // The missing file is its row's error, named before anything is sent.
      Prompt.ExpectModal("TFormMultipleMessagesDialog", [&](IModalForm& messages) -> TModalResult {
        auto& dialog = dynamic_cast<TFormMultipleMessagesDialog&>(messages);
        const std::string text = dialog.MemoMessages->toPlainText().toStdString();
        EXPECT_NE(text.find("Record #13: The file \"" + missing + "\" does not exist."), std::string::npos) << text;
        EXPECT_EQ(Updates(), updatesBefore) << "nothing is sent before the rows are right";
        return mrOk;
      });
      // Finish. Both dialogs queued above are answered, in that order, before this call returns.
      wizard.ActionNextExecute();
      EXPECT_EQ(wizard.Result(), 1);
      // 25 records less the one whose file is missing. The confirmed files leave out that path as
      // well.
      EXPECT_EQ(form.Batch().GetList().Count(), 24);
      EXPECT_EQ(form.ConfirmedFiles(), (std::vector<std::string>{terms, prices, drawing}));
      return mrNone;
    });
    // Earlier waits, such as those of opening the tab, must not be counted among the import's
    // steps.
    Prompt.WaitLog.clear();
    tab.ActionImportContracts->Execute();
    ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
    // One step of the wait form's bar per batch of ten: 10, 20 and 24 of 24.
    std::vector<std::string> steps;
    bool contracts = false;
    // Positions count only once the log has named the contract upload, and resets to 0 are
    // skipped. The text cut off is 24 characters long, the blank included.
    for (const std::string& entry : Prompt.WaitLog) {
      if (entry.find("Uploading Contracts") != std::string::npos) contracts = true;
      if (contracts && entry.rfind("SetWaitProgressPosition ", 0) == 0 && entry != "SetWaitProgressPosition 0")
        steps.push_back(entry.substr(24));
    }
    // The share sent after each batch, as a rounded percentage: 10 of 24 is 42, 20 of 24 is 83, 24
    // of 24 is 100.
    EXPECT_EQ(steps, (std::vector<std::string>{"42", "83", "100"}));
    for (const std::string& file : {terms, prices, drawing})
      EXPECT_FALSE(IsUploadFileAllowed(file)) << file << ": confirmed for that import only";
    EXPECT_EQ(Count(AllContractsInbox(tab), Prefix), 24) << "the Inbox shows the import at once";
    ASSERT_NE(PickRow(tab, std::string(Prefix) + "4"), nullptr);
    TContractGridModel& grid = tab.FrameContractGrid->Model();
    // The Inbox may list other contracts too, so the owner is checked only on rows whose name
    // begins with the prefix.
    for (int row = 0; row < grid.RowCount(); ++row)
      if (grid.Cell(grid.ColumnByTag(cgcName), row).rfind(Prefix, 0) == 0)
        EXPECT_EQ(grid.Cell(grid.ColumnByTag(cgcOwner), row), "Tess Tester") << grid.Cell(grid.ColumnByTag(cgcName), row);
    Close();
  }

  // A second session: the 24 in the shared contracts' Inbox, the agreements with their files.
  TFrameContractManagement& again = OpenContractTab();
  const std::vector<std::string> names = AllContractsInbox(again);
  EXPECT_EQ(Count(names, Prefix), 24);
  EXPECT_EQ(Count(names, std::string(Prefix) + "13"), 0) << "the row with the missing file was left out";
  // One case each for a single file, two files in one cell and no file at all.
  const struct {
    int Lane;
    std::vector<std::string> Files;
  } attached[] = {{4, {terms}}, {18, {prices, drawing}}, {5, {}}};
  for (const auto& lane : attached) {
    const std::string name = std::string(Prefix) + std::to_string(lane.Lane);
    TQVContract* contract = PickRow(again, name);
    ASSERT_NE(contract, nullptr) << name;
    // The description carries the same number as the name, which shows that the cells of one
    // record stayed together.
    EXPECT_EQ(contract->GetDescription().GetAsString(), "Statement of work " + std::to_string(lane.Lane));
    TQVContractDocumentList& documents = contract->GetDocuments().GetList();
    // Also guards the indexing below, which takes the documents to be in the order the cell named
    // them: for lane 18 the prices, then the drawing.
    ASSERT_EQ(documents.Count(), static_cast<int>(lane.Files.size())) << name;
    for (int i = 0; i < documents.Count(); ++i) {
      TQVLibraryDocument* library = documents.GetItem(i).GetInternalDocument();
      ASSERT_NE(library, nullptr) << name;
      TQVLibraryDocumentRevision* revision = library->GetCurrentRevision();
      ASSERT_NE(revision, nullptr) << name;
      // The stored file is the one the row named, byte for byte.
      const std::string copy = Scratch.File("downloaded-" + std::to_string(lane.Lane) + "-" + std::to_string(i));
      // The copy's name holds the lane and the position, so lane 18's two downloads do not
      // overwrite each other.
      DownloadToFile(*GQuarnelServer, TQVLibraryDocumentRevisionRoutines::DownloadAddress(*revision), copy);
      EXPECT_EQ(FileText(copy), FileText(lane.Files[static_cast<size_t>(i)])) << name;
    }
  }
}

}  // namespace
