// Spreadsheet bidding against the stand-in service: the final workbooks downloaded, read and
// deleted; a workbook uploaded as a bidder's final one; the bids of a workbook stored.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/projects/UnitExcelBidFieldExtractor.h"
#include "client/projects/UnitQVEventExcelBidFields.h"
#include "client/projects/UnitQVProject.h"
#include "client/projects/UnitWorkbookBids.h"
#include "platform/os/Folders.h"
#include "platform/sheet/Workbook.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tests/platform/sheet/SheetTestSupport.h"

namespace {

using namespace permission_test;

// Two snapshots of the temporary folder, taken before and after a call, show whether it left files
// behind. A set makes the comparison independent of the order in which the folder is listed, and
// with the error code a folder that cannot be opened gives an empty set instead of an exception.
std::set<std::string> TempFiles() {
  std::set<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(GetTempFolder(), ignored))
    names.insert(entry.path().filename().string());
  return names;
}

// GoogleTest builds a new fixture object for each test, so every test has its own World with its
// own service and request log. Members are constructed before SetUp runs, so World already exists
// when the data objects are registered.
class ExcelBidsService : public ::testing::Test {
protected:
  void SetUp() override { RegisterProjectDataObjects(); }
  TQuarnelServer& Session() { return *GQuarnelServer; }
  // Asks the service on each call and keeps nothing, so a test can call it again after storing
  // bids and see the new state.
  TXMLNode Project() {
    const TXMLNode event = Session().ParseReply(
        Session().SendRequest("<qn:event " + projects_test::Qn + " internaleventid=\"610\"/>"));
    EnsureQnSelection(event);
    return event;
  }
  // Counts over the whole life of World, so a test that reads the workbooks more than once has to
  // expect a running total.
  int Downloads() const {
    int count = 0;
    for (const TLocalServiceRequest& request : World.Service->Requests())
      if (request.Path == LocalServiceDownloadPath) ++count;
    return count;
  }
  // The bidder's workbook uploaded as the final one, as the import dialog's request asks.
  void UploadWorkbook(const std::string& path, const std::string& userId) {
    AllowUploadFile(path);
    const TXMLNode request = LoadXML("<qn:submitbids " + projects_test::Qn + " internaleventid=\"610\" userid=\"" +
                                     userId + "\" updatedfile=\"true\" sendmode=\"send\" />");
    // Set as an attribute and not pasted into the text above, so that characters in the path which
    // are special in XML get escaped.
    request.SetAttribute("filename", path);
    std::string reply;
    UploadAttachment(Session(), request, reply);
    // The node is dropped; parsing matters here because a reply that reports an error raises an
    // exception.
    Session().ParseReply(reply);
  }
  TSignedInWorld World;
};

}  // namespace

TEST_F(ExcelBidsService, ProjectWithoutFinalWorkbooksDownloadsNothing) {
  // Starts out filled, so that the check for empty proves the call clears an old result and does
  // not merely leave it alone.
  TXMLNode results = LoadXML("<stale/>");
  TExcelBidFieldExtractorBrowser::GetFinalBidFieldResults("999", results);
  EXPECT_TRUE(results.IsEmpty());
  EXPECT_EQ(Downloads(), 0);
  EXPECT_EQ(World.RequestsOf("requestdataobject").size(), 1u) << "the fields are not asked for either";
}

TEST_F(ExcelBidsService, FinalWorkbooksAreReadAndTheirDownloadsDeleted) {
  const std::set<std::string> before = TempFiles();
  TXMLNode results;
  // One call covers the whole path: list the final workbooks, download each, read the project's
  // extra fields from it and delete the download. The result has one file element per workbook
  // plus metadata shared by all.
  TExcelBidFieldExtractorBrowser::GetFinalBidFieldResults("610", results);
  ASSERT_FALSE(results.IsEmpty());
  EXPECT_EQ(Downloads(), 2);
  EXPECT_EQ(TempFiles(), before) << "every download is deleted";
  EnsureQnSelection(results);
  const auto files = results.SelectNodes("qn:file");
  ASSERT_EQ(files.Length(), 2);
  // The id is the attendee's, not the number of the workbook.
  EXPECT_EQ(GetAttribute(files.Item(0), "id"), "71");
  EXPECT_EQ(GetAttribute(files.Item(1), "id"), "72");
  // The .xlsx of bidder 71 and the .xls of bidder 72, each read through the same fields.
  EXPECT_EQ(GetAttribute(SelectNode(files.Item(0), "qn:field[@fieldname = 'Payment terms']/qn:cell"), "value"),
            "Net 30");
  // The cell is picked by the text of its identifier and not by its position in the range.
  EXPECT_EQ(GetAttribute(SelectNode(files.Item(1), "qn:field[@fieldname = 'Lead time (days)']/qn:cell[@identifier = "
                                                   "'6']"),
                         "value"),
            "5");
  EXPECT_EQ(GetAttribute(SelectNode(files.Item(1), "qn:field[@fieldname = 'Units per week']/qn:cell[@identifier = "
                                                   "'Texas']"),
                         "value"),
            "11000");
  // Identifiers are listed once per field under the metadata, so the count stays at five although
  // two workbooks were read.
  EXPECT_EQ(results.SelectNodes("qn:metadata/qn:field[@fieldname = 'Lead time (days)']/qn:identifier").Length(), 5);
}

TEST_F(ExcelBidsService, UploadedWorkbookBecomesFinalAndABrokenOneLeavesNoFiles) {
  const auto broken = sheettest::ScratchFolder() / "lakeside bids.xlsx";
  {
    FILE* out = fopen(broken.c_str(), "w");
    // Plain text under an .xlsx name: the upload goes through, because the content is not examined
    // until the workbook is read.
    fputs("not a workbook", out);
    fclose(out);
  }
  UploadWorkbook(broken.string(), "503");
  const auto finalBids = TQVFinalExcelBids::Create();
  finalBids->GetInternalEventID().SetAsString("610");
  RequestDataObject(Session(), *finalBids);
  ASSERT_EQ(finalBids->GetList().Count(), 3);
  TQVExcelBid& added = finalBids->GetList().GetItem(2);
  // The upload names user 503, whereas the stored workbook belongs to attendee 73; the service
  // translates one into the other.
  EXPECT_EQ(added.GetEventAttendeeID().GetAsString(), "73");
  EXPECT_EQ(added.GetFileName().GetAsString(), "lakeside bids.xlsx");
  EXPECT_EQ(added.GetURL().GetAsString().rfind(World.Service->BaseUrl() + LocalServiceDownloadPath, 0), 0u);

  // Taken after the upload, so that only files left by the read itself can make a difference.
  const std::set<std::string> before = TempFiles();
  TXMLNode results;
  EXPECT_THROW(TExcelBidFieldExtractorBrowser::GetFinalBidFieldResults("610", results), ESheetError);
  // The failed read hands over no partial result, although two of the three workbooks can be read.
  EXPECT_TRUE(results.IsEmpty());
  // The broken workbook was fetched as well as the two good ones, so there were three downloads to
  // delete.
  EXPECT_EQ(Downloads(), 3);
  EXPECT_EQ(TempFiles(), before) << "the downloads are deleted after a failed read too";

  // A second upload replaces the bidder's final workbook.
  const auto good = sheettest::ScratchFolder() / "lakeside-2.xls";
  {
    TSheetWorkbook book;
    book.Sheet(0).SetName("Bids");
    // Column 5 and row 1 count from 0, so this is cell F2, where the Payment terms field looks for
    // its value.
    book.Sheet(0).SetText(5, 1, "Net 60");
    book.SaveToFile(good.string());
  }
  UploadWorkbook(good.string(), "503");
  TExcelBidFieldExtractorBrowser::GetFinalBidFieldResults("610", results);
  EnsureQnSelection(results);
  // Still three files and not four: the new workbook took the place of the broken one, which would
  // otherwise make this read fail too.
  ASSERT_EQ(results.SelectNodes("qn:file").Length(), 3);
  EXPECT_EQ(GetAttribute(SelectNode(results, "qn:file[@id = '73']/qn:field[@fieldname = 'Payment terms']/qn:cell"),
                         "value"),
            "Net 60");
}

TEST_F(ExcelBidsService, UploadOfAnUninvitedUserIsRefused) {
  const auto file = sheettest::ScratchFolder() / "stranger.xls";
  // A real workbook, so the refusal must come from the user and not from the file.
  TSheetWorkbook().SaveToFile(file.string());
  EXPECT_THROW(UploadWorkbook(file.string(), "999"), EQuarnelError);
}

TEST_F(ExcelBidsService, BidsOfAWorkbookAreStored) {
  // The map ties each lot or item to a worksheet cell. The workbook below is filled to match it,
  // though only three of its five entries get a value.
  const TXMLNode map = Session().ParseReply(
      Session().SendRequest("<qn:excelbidcells " + projects_test::Qn + " internaleventid=\"610\"/>"));
  EnsureQnSelection(map);
  ASSERT_EQ(map.SelectNodes("qn:excelbidcell").Length(), 5);
  const auto file = sheettest::ScratchFolder() / "northwind-new.xlsx";
  {
    TSheetWorkbook book;
    book.Sheet(0).SetName("Bids");
    book.Sheet(0).SetNumber(2, 3, 180.25);  // C4: lot 611
    book.Sheet(0).SetNumber(2, 5, 9.5);     // C6, C7: the items of lot 612
    book.Sheet(0).SetNumber(2, 6, 18);
    book.SaveToFile(file.string());
  }
  std::string xml;
  // Takes the user's id, 501; the stored bid further down shows attendee 71.
  BuildSubmitBidsFromWorkbook(file.string(), Project(), map, "501", xml);
  ASSERT_FALSE(xml.empty());
  const TXMLNode answer = Session().ParseReply(Session().SendRequest(xml));
  EXPECT_EQ(answer.NodeName(), "qn:submitbids");

  const TXMLNode again = Project();
  const TXMLNode lot611 = SelectNode(again, "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = '611']");
  const auto history611 = lot611.SelectNodes("qn:bidhistory/qn:bid");
  // New bids are appended to the history, so the last entry is the one just sent.
  EXPECT_EQ(GetAttribute(history611.Item(history611.Length() - 1), "bidamount"), "180.25");
  const TXMLNode lot612 = SelectNode(again, "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = '612']");
  const auto history612 = lot612.SelectNodes("qn:bidhistory/qn:bid");
  const TXMLNode last612 = history612.Item(history612.Length() - 1);
  EXPECT_EQ(GetAttribute(last612, "eventattendeeid"), "71");
  // The lot's amount is the sum over its items of quantity times price, 47.50 + 54.00, and the two
  // prices are kept below it as item bids.
  EXPECT_EQ(GetAttribute(last612, "bidamount"), "101.50");  // 5 x 9.5 + 3 x 18
  EXPECT_EQ(last612.SelectNodes("qn:itembid").Length(), 2);

  // A bid the service refuses stores none of the request's bids.
  const size_t before = history611.Length();
  // Two bids in one request, lot 611 first and lot 615 second. Were bids stored one by one, the
  // bid of 170 could stay behind when the request fails; the unchanged length of lot 611's history
  // rules that out.
  const std::string refused = "<qn:submitbids " + projects_test::Qn +
                              " internaleventid=\"610\" eventattendeeid=\"71\"><qn:bid internaleventid=\"610\" "
                              "internallotid=\"611\" eventattendeeid=\"71\" bidamount=\"170\" percent=\"false\"/>"
                              "<qn:bid internaleventid=\"610\" internallotid=\"615\" eventattendeeid=\"71\" "
                              "bidamount=\"1\" percent=\"false\"/></qn:submitbids>";
  EXPECT_THROW(Session().ParseReply(Session().SendRequest(refused)), EQuarnelError);
  EXPECT_EQ(SelectNode(Project(), "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = '611']")
                .SelectNodes("qn:bidhistory/qn:bid")
                .Length(),
            before);
}
