// The import of items and bids without its window: splitting and the start row, the column kinds
// and their checks, the lots and items built from the rows, the bid history built from the
// project the service returns, and the source files (encodings, workbooks).

#include "client/projects/UnitImportItemsAndBids.h"

#include <deque>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "platform/sheet/Workbook.h"
#include "tools/localservice/LocalStore.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tests/platform/sheet/SheetTestSupport.h"

namespace {

using projects_test::ErrorOf;

// Stands in for the user: it answers from a prepared queue, first entry first, and keeps the
// questions asked so that tests can check their number and wording.
class TQuestions : public IItemImportQuestions {
public:
  std::deque<bool> Answers;
  std::vector<std::string> Asked;
  bool ConfirmWarning(const std::string& text) override {
    Asked.push_back(text);
    // An empty queue answers no, so a question a test did not expect cancels the import rather
    // than slipping through.
    const bool answer = !Answers.empty() && Answers.front();
    if (!Answers.empty()) Answers.pop_front();
    return answer;
  }
};

// Five lots in the first lot group, a second group, two bidders (role 2), a buyer (role 1) and a
// disabled bidder.
const std::string Project =
    "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"42\" havebidspublished=\"0\"><qn:lotgroups>"
    "<qn:lotgroup internallotgroupid=\"9\">"
    "<qn:lot internallotid=\"1\"/><qn:lot internallotid=\"2\"/><qn:lot internallotid=\"3\"/>"
    "<qn:lot internallotid=\"4\"/><qn:lot internallotid=\"5\"/></qn:lotgroup>"
    "<qn:lotgroup internallotgroupid=\"10\"><qn:lot internallotid=\"6\"/></qn:lotgroup></qn:lotgroups>"
    "<qn:attendees>"
    "<qn:attendee eventattendeeid=\"500\" userid=\"42\" isenabled=\"1\" companyname=\"Buyer Ltd\">"
    "<qn:permissions objectid=\"42\" permissionmoduleid=\"1\" permissionroleid=\"1\" userid=\"42\"/></qn:attendee>"
    "<qn:attendee eventattendeeid=\"501\" userid=\"43\" isenabled=\"1\" companyname=\"Bids Inc\" firstname=\"Bea\" "
    "lastname=\"Bidder\"><qn:permissions objectid=\"42\" permissionmoduleid=\"1\" permissionroleid=\"2\" "
    "userid=\"43\"/></qn:attendee>"
    "<qn:attendee eventattendeeid=\"502\" userid=\"44\" isenabled=\"0\" companyname=\"Off Co\">"
    "<qn:permissions objectid=\"42\" permissionmoduleid=\"1\" permissionroleid=\"2\" userid=\"44\"/></qn:attendee>"
    "<qn:attendee eventattendeeid=\"503\" userid=\"45\" isenabled=\"1\" companyname=\"Nuts Co\" firstname=\"Ned\" "
    "lastname=\"Nut\"><qn:permissions objectid=\"42\" permissionmoduleid=\"1\" permissionroleid=\"2\" "
    "userid=\"45\"/></qn:attendee>"
    "</qn:attendees></qn:event>";

// Import is the object under test and Questions the user it asks. World supplies a signed-in
// session and the service, which the test with the sample project uses directly.
class ImportItemsAndBids : public ::testing::Test {
protected:
  // The project loaded, the lines split by comma without qualifier and the columns tagged.
  void Prepare(std::vector<std::string> lines, std::vector<int> tags, const std::string& delimiter = ",") {
    // The order matters: the project gives the menu with the bidders' tags, the delimiter and
    // qualifier must be set before SetLines splits by them, and a column can be tagged once the
    // split has made it. StartRow is not set here, so a test that changed it has to mind its
    // value.
    Import.LoadEvent(Project);
    Import.Delimiter = delimiter;
    Import.Qualifier = "";
    Import.SetLines(std::move(lines));
    for (size_t i = 0; i < tags.size(); ++i) Import.SetColumnTag(static_cast<int>(i), tags[i]);
  }
  // The tag of a bidder's menu item.
  int BidderTag(const std::string& attendeeId) const {
    // Needs a loaded project, as tags come from the menu: 11 for attendee 501 and 12 for 503. An
    // attendee who is not on the menu, such as the buyer or a disabled bidder, gives -1.
    for (const TImportMenuItem& item : Import.MenuItems())
      if (item.EventAttendeeId == attendeeId) return item.Tag;
    return -1;
  }
  // Parses the import's XML anew on each call and looks at the first lot group alone, the one an
  // import replaces.
  TXMLNodeList ImportedLots() {
    const TXMLNode event = LoadXML(Import.GetEventXML());
    EnsureQnSelection(event);
    return event.SelectNodes("qn:lotgroups/qn:lotgroup[1]/qn:lot");
  }
  // The project as the service returns it after saving: the first group's lots with new ids.
  TXMLNode SavedProject(int lots, const std::string& published = "0") {
    // The lots get ids 700, 701 and so on and carry no names, so bids can be matched to them by
    // position only. The published flag is a parameter because the bids take it over.
    std::string xml = "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"42\" havebidspublished=\"" +
                      published + "\"><qn:lotgroups><qn:lotgroup>";
    for (int i = 0; i < lots; ++i) xml += "<qn:lot internallotid=\"" + std::to_string(700 + i) + "\"/>";
    return LoadXML(xml + "</qn:lotgroup></qn:lotgroups></qn:event>");
  }

  permission_test::TSignedInWorld World;
  TImportItemsAndBids Import;
  TQuestions Questions;
};

std::string WriteImportFile(const std::string& name, const std::string& bytes) {
  const auto path = (sheettest::ScratchFolder() / name).string();
  // Binary mode keeps line ends and encoding marks byte for byte on Windows too, and the temporary
  // stream is closed before the path is handed out.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

}  // namespace

TEST_F(ImportItemsAndBids, MenuListsTheKindsThenTheEnabledBidders) {
  Import.LoadEvent(Project);
  const auto& menu = Import.MenuItems();
  // The menu position and the tag agree in this list: the bidder at place 11 has tag 11, right
  // after the separator at place 10.
  ASSERT_EQ(menu.size(), 13u) << "ten kinds, the separator, two bidders";
  EXPECT_EQ(menu[2].Caption, "Item Name");
  EXPECT_TRUE(menu[10].IsSeparator());
  EXPECT_EQ(menu[11].Tag, 11);
  EXPECT_EQ(menu[11].EventAttendeeId, "501");
  EXPECT_EQ(menu[11].Caption, "Bids Inc (Bea Bidder) Bids");
  EXPECT_EQ(menu[12].EventAttendeeId, "503") << "the buyer and the disabled bidder are left out";

  // A lotgroups element without a group in it is refused on loading, before a file is chosen.
  EXPECT_EQ(ErrorOf([&] { Import.LoadEvent("<qn:event xmlns:qn=\"quarnel-node-2.2\"><qn:lotgroups/></qn:event>"); }),
            "This project has no lot groups.  There must be at least one lot group already set up in the project "
            "before importing.  Please create the lot group first and try again.");
}

TEST_F(ImportItemsAndBids, SplitsByDelimiterAndQualifierFromTheStartRow) {
  // Inside a qualified field a doubled qualifier stands for one and a delimiter is plain text, so
  // "Bolt ""M8"", zinc",3 gives two fields. Start rows count from 1: with 2 the header is skipped,
  // and the blank line after Bolt makes no row. An empty delimiter gives no rows at all.
  const struct {
    std::vector<std::string> Lines;
    const char* Delimiter;
    const char* Qualifier;
    int StartRow;
    std::vector<std::vector<std::string>> Rows;
  } cases[] = {
      {{"Bolt,12.5,box"}, ",", "", 1, {{"Bolt", "12.5", "box"}}},
      {{"\"Bolt \"\"M8\"\", zinc\",3"}, ",", "\"", 1, {{"Bolt \"M8\", zinc", "3"}}},
      {{"'a;b';c"}, ";", "'", 1, {{"a;b", "c"}}},
      {{"a\tb\tc", "d"}, "\t", "\"", 1, {{"a", "b", "c"}, {"d", "", ""}}},  // short rows padded
      {{"a::b::", "x"}, "::", "\"", 1, {{"a", "b"}, {"x", ""}}},           // a final delimiter adds nothing
      {{"Name,Price", "Bolt,1", "", "Nut,2"}, ",", "\"", 2, {{"Bolt", "1"}, {"Nut", "2"}}},
      {{"a,b"}, "", "\"", 1, {}},
  };
  // One Import serves the whole table, so each case sets the three options anew, and before
  // SetLines, which does the splitting. No project is loaded: splitting works without one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Lines.front());
    Import.Delimiter = c.Delimiter;
    Import.Qualifier = c.Qualifier;
    Import.StartRow = c.StartRow;
    Import.SetLines(c.Lines);
    EXPECT_EQ(Import.Rows(), c.Rows);
  }
}

TEST_F(ImportItemsAndBids, ColumnsKeepTheirKindsAcrossRefreshesAndAnEmptyPreviewKeepsTheColumns) {
  Prepare({"a,b,c"}, {ikItemName, ikIgnore, ikStartPrice});
  // Two columns remain and keep their kinds; the start price of the third is forgotten with its
  // column.
  Import.SetLines({"x,y"});
  ASSERT_EQ(Import.ColumnCount(), 2);
  EXPECT_EQ(Import.ColumnTag(0), ikItemName);
  // Column 2 is back but does not regain its start price, because the refresh with two columns in
  // between dropped it.
  Import.SetLines({"p,q,r,s"});
  EXPECT_EQ(Import.ColumnTag(2), ikIgnore) << "a column beyond the remembered ones starts ignored";
  // The only line is number 1, so starting at 5 leaves no row. StartRow is a plain field, so the
  // change takes effect with RefreshPreview.
  Import.StartRow = 5;
  Import.RefreshPreview();
  EXPECT_EQ(Import.ColumnCount(), 4) << "no row: the columns stay";
  EXPECT_TRUE(Import.Rows().empty());
}

TEST_F(ImportItemsAndBids, ParameterChecksNameTheRepeatedKindAndRequireTheItemName) {
  Import.LoadEvent(Project);
  const int bea = BidderTag("501");
  // An empty Error means the check must pass. A bidder may have several columns, since each can
  // hold a further bid, and ignored columns may repeat; the other kinds may appear once. The item
  // name is required even when a lot name is there.
  const struct {
    std::vector<int> Tags;
    const char* Error;
  } cases[] = {
      {{ikItemName, ikStartPrice, ikStartPrice},
       "The field \"Start Price\" has been specified more than once.  All fields can only be specified once.  "
       "Please correct the error and try again."},
      {{ikLotName, ikItemName, ikLotName}, "The field \"Lot Name\" has been specified more than once."},
      {{ikLotName, ikStartPrice, ikIgnore},
       "The importation must specify the \"item name\" field.  Select the field type by clicking on the column "
       "header of each field."},
      {{ikItemName, bea, bea}, ""},
      {{ikIgnore, ikIgnore, ikItemName}, ""},
  };
  for (const auto& c : cases) {
    // Loads the project again, yet bea stays valid because the same project gives the same menu.
    Prepare({"a,b,c"}, c.Tags);
    const std::string error = ErrorOf([&] { Import.CheckParameters(); });
    if (*c.Error) {
      EXPECT_NE(error.find(c.Error), std::string::npos) << error;
    } else {
      EXPECT_EQ(error, "");
    }
  }
}

TEST_F(ImportItemsAndBids, RowsBecomeLotsWithOneItemByTheValueRules) {
  // 10 accented letters, 26 small and 24 capital ones make 60 characters; the expected text stops
  // at N and has 50. The accented letters take two bytes each in UTF-8, so a cut at 50 bytes would
  // leave just 40 characters.
  const std::string units60 = "ÄÖÜäöüßéèê" "abcdefghijklmnopqrstuvwxyz" "ABCDEFGHIJKLMNOPQRSTUVWX";
  const std::string units50 = "ÄÖÜäöüßéèê" "abcdefghijklmnopqrstuvwxyz" "ABCDEFGHIJKLMN";
  // Row 1 fills each column, row 2 has no lot name and a start price that is no number, row 3 has
  // no item name and texts where numbers belong, and row 4 has neither name.
  Prepare({"Fasteners;Bolt;10;11;12;13;5;box;100",
           ";Bolt;;x;;;;;",
           "Fasteners;;1e3; 2;-3;4.5;kg;" + units60 + ";many",
           ";;;;;;2.5;;7"},
          {ikLotName, ikItemName, ikOriginalPrice, ikStartPrice, ikCeilingPrice, ikQualificationPrice, ikPricedPer,
           ikPricedPerUnits, ikEstimatedUnits},
          ";");
  // Rows 3 and 4 lack an item name, so one question covers both. Row 3 counts although its lot
  // name will serve as the name.
  Questions.Answers = {true};
  ASSERT_TRUE(Import.Import(Questions));
  ASSERT_EQ(Questions.Asked.size(), 1u);
  EXPECT_NE(Questions.Asked[0].find("There are 2 rows without an item name"), std::string::npos);

  // Lot and item name are joined as "Fasteners > Bolt", or the one present is used alone. Prices
  // stay as typed, even "1e3" and " 2", but "x" becomes empty. The priced-per value falls back to
  // 1 for an empty field and for "kg". An empty quantity becomes 1, while "many" becomes 0.
  const struct {
    const char* Name;
    const char* Original;
    const char* Start;
    const char* Ceiling;
    const char* Qualification;
    const char* PricedPer;
    std::string Units;
    const char* Quantity;
  } expected[] = {
      {"Fasteners > Bolt", "10", "11", "12", "13", "5", "box", "100"},
      {"Bolt", "", "", "", "", "1", "", "1"},
      {"Fasteners", "1e3", " 2", "-3", "4.5", "1", units50, "0"},
      {"", "", "", "", "", "2.5", "", "7"},
  };
  const TXMLNodeList lots = ImportedLots();
  ASSERT_EQ(lots.Length(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const auto& e = expected[i];
    const TXMLNode lot = lots[i];
    const TXMLNode item = lot.SelectSingleNode("qn:items/qn:item");
    ASSERT_TRUE(item);
    EXPECT_EQ(lot.GetAttribute("lotid"), std::to_string(i + 1));
    // Lot and item repeat the same name, prices and quantities, so both are held against one
    // expected row.
    for (const TXMLNode& node : {lot, item}) {
      EXPECT_EQ(node.GetAttribute("name"), e.Name);
      EXPECT_EQ(node.GetAttribute("originalprice"), e.Original);
      EXPECT_EQ(node.GetAttribute("startprice"), e.Start);
      EXPECT_EQ(node.GetAttribute("ceilingprice"), e.Ceiling);
      EXPECT_EQ(node.GetAttribute("qualificationprice"), e.Qualification);
      EXPECT_EQ(node.GetAttribute("pricedper"), e.PricedPer);
      EXPECT_EQ(node.GetAttribute("pricedperunits"), e.Units);
      EXPECT_EQ(node.GetAttribute("quantity"), e.Quantity);
    }
  }
}

TEST_F(ImportItemsAndBids, ImportReplacesTheFirstGroupsLotsAndAskedRowsCanCancel) {
  Prepare({"Item,Qty", "Bolt,1", "Nut,2", "Washer,3"}, {ikItemName, ikEstimatedUnits});
  Import.StartRow = 2;
  // Prepare has already split the lines with the header among them; this second pass applies the
  // new start row and keeps the column kinds.
  Import.RefreshPreview();
  ASSERT_TRUE(Import.Import(Questions)) << "no row without a name: nothing asked";
  EXPECT_TRUE(Questions.Asked.empty());
  const TXMLNode event = LoadXML(Import.GetEventXML());
  EnsureQnSelection(event);
  const TXMLNodeList lots = event.SelectNodes("qn:lotgroups/qn:lotgroup[1]/qn:lot");
  ASSERT_EQ(lots.Length(), 3) << "five lots replaced by three";
  // Collects lot and item ids together: three lots with one item each must give six different ids.
  std::set<std::string> ids;
  for (int i = 0; i < 3; ++i) {
    const TXMLNode lot = lots[i];
    const TXMLNode item = lot.SelectSingleNode("qn:items/qn:item");
    EXPECT_EQ(lot.GetAttribute("lotid"), std::to_string(i + 1));
    EXPECT_EQ(lot.GetAttribute("lottypeid"), "1");
    EXPECT_EQ(lot.GetAttribute("internaleventid"), "42");
    EXPECT_EQ(lot.GetAttribute("internallotgroupid"), "9");
    // 32 hexadecimal digits and four hyphens. These ids are provisional: after saving, the service
    // has put integers in their place.
    EXPECT_EQ(lot.GetAttribute("internallotid").size(), 36u) << "a GUID without braces";
    // The item must point to its lot by the new id, or it would be left without a lot when the
    // project is saved.
    EXPECT_EQ(item.GetAttribute("internallotid"), lot.GetAttribute("internallotid"));
    EXPECT_EQ(item.GetAttribute("itemid"), "1");
    ids.insert(lot.GetAttribute("internallotid"));
    ids.insert(item.GetAttribute("internalitemid"));
  }
  EXPECT_EQ(ids.size(), 6u) << "every id new";
  EXPECT_EQ(lots[0].GetAttribute("name"), "Bolt") << "the header line was skipped";
  EXPECT_EQ(event.SelectNodes("qn:lotgroups/qn:lotgroup[2]/qn:lot").Length(), 1) << "other groups untouched";

  // The line ",2" has a quantity but no name, which raises the question that is answered with no
  // below.
  Prepare({"Bolt,1", ",2"}, {ikItemName, ikEstimatedUnits});
  Questions.Asked.clear();
  Questions.Answers = {false};
  EXPECT_FALSE(Import.Import(Questions));
  ASSERT_EQ(Questions.Asked.size(), 1u);
  EXPECT_NE(Questions.Asked[0].find("There is one row without an item name"), std::string::npos);
  // Prepare loaded the project with five lots again, and a cancelled import must hand it back with
  // those, not with the rows read.
  EXPECT_EQ(ImportedLots().Length(), 5) << "cancelled: the project keeps its lots";
}

TEST_F(ImportItemsAndBids, BidHistoryHasABidPerNumberInEachBidderColumn) {
  Import.LoadEvent(Project);
  const int bea = BidderTag("501");
  const int ned = BidderTag("503");
  // The rows are "Bolt,10,12.5" and "Nut,,7", matched to lots 700 and 701 by position. Bids come
  // row by row, and within a row by column. The empty field for Nut gives no bid, and two columns
  // of one bidder give two bids on the same lot.
  const struct {
    std::vector<int> Tags;
    std::string Published;
    std::vector<std::string> Bids;  // attendee:lot:amount
  } cases[] = {
      {{ikItemName, bea, ned}, "0", {"501:700:10", "503:700:12.5", "503:701:7"}},
      {{ikItemName, bea, bea}, "1", {"501:700:10", "501:700:12.5", "501:701:7"}},
      {{ikItemName, ikStartPrice, ikIgnore}, "0", {}},
  };
  for (const auto& c : cases) {
    Prepare({"Bolt,10,12.5", "Nut,,7"}, c.Tags);
    // The bid history is built from the rows and column kinds still held by Import, so the same
    // object must do both steps.
    ASSERT_TRUE(Import.Import(Questions));
    // Without a bidder column the result is still a valid bidhistory document, just with no bids
    // in it.
    const TXMLNode history = LoadXML(Import.BuildBidHistory(SavedProject(2, c.Published)));
    EnsureQnSelection(history);
    EXPECT_EQ(history.NodeName(), "qn:bidhistory");
    EXPECT_EQ(history.GetAttribute("internaleventid"), "42");
    std::vector<std::string> bids;
    for (const TXMLNode& bid : history.SelectNodes("qn:bid")) {
      EXPECT_EQ(bid.GetAttribute("modified"), "true");
      // The flag comes from the project returned after saving: the project loaded at first has 0,
      // yet the second case expects 1.
      EXPECT_EQ(bid.GetAttribute("ispublished"), c.Published);
      bids.push_back(bid.GetAttribute("eventattendeeid") + ":" + bid.GetAttribute("internallotid") + ":" +
                     bid.GetAttribute("bidamount"));
    }
    EXPECT_EQ(bids, c.Bids);
  }

  // Import still holds the two rows of the last case, while this project has three lots. Matching
  // by position would give bids to the wrong lots, so the counts must agree, even though that case
  // has no bidder column.
  EXPECT_EQ(ErrorOf([&] { Import.BuildBidHistory(SavedProject(3)); }),
            "The number of lots in the lot group do not match the number of items in the list.  There should be a "
            "one-to-one relationship between the number of lots in the lot group and the number of items in the "
            "list.  Please try again.");
}

TEST_F(ImportItemsAndBids, ReadsDelimitedFilesAsUtf8OrWindows1252) {
  // The first file starts with a UTF-8 mark, which must not end up in "Bolt". The second has no
  // mark but is valid UTF-8. The third is not, so its bytes FC, E9 and 80 are read as
  // Windows-1252: ü, é and €. Some literals are split because a hex escape would swallow a
  // following c, 5 or B as a further digit.
  const struct {
    const char* Name;
    std::string Bytes;
    std::vector<std::vector<std::string>> Rows;
  } cases[] = {
      {"bom.csv", "\xEF\xBB\xBF" "Bolt,Stück\r\nNut,1\r\n", {{"Bolt", "Stück"}, {"Nut", "1"}}},
      {"plain.txt", "Bolt,Stück\nNut,1", {{"Bolt", "Stück"}, {"Nut", "1"}}},
      {"ansi.csv", "Bolt,St\xFC" "ck\r\nCaf\xE9,\x80" "5\r\n", {{"Bolt", "Stück"}, {"Café", "€5"}}},
  };
  Import.LoadEvent(Project);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Loading a delimited file also splits it, so the rows are there without a call to SetLines.
    Import.LoadFile(WriteImportFile(c.Name, c.Bytes));
    EXPECT_FALSE(Import.IsWorkbook());
    EXPECT_EQ(Import.Rows(), c.Rows);
  }
  EXPECT_EQ(ErrorOf([&] { Import.LoadFile((sheettest::ScratchFolder() / "missing.csv").string()); }),
            "The specified file does not exist.  Please check the location and try again.");
}

TEST_F(ImportItemsAndBids, WorkbookSheetsGiveTrimmedQuotedLinesOfTheirUsedArea) {
  // The extension selects the format, and both formats must give the same lines.
  for (const char* name : {"items-bids.xlsx", "items-bids.xls"}) {
    SCOPED_TRACE(name);
    const std::string path = (sheettest::ScratchFolder() / name).string();
    {
      // The inner block ends the workbook's life before Import opens the file.
      TSheetWorkbook book;
      book.Sheet(0).SetText(0, 0, "front");
      TSheetWorksheet& items = book.AddSheet(" Items ");
      // Cells are addressed by column, then row, counted from 0. The used area is columns 2 to 3
      // and rows 3 to 4, so the empty cell left of "Nut" becomes an empty field.
      items.SetText(2, 3, "  Bolt \"M8\"\nzinc ");
      items.SetNumber(3, 3, 12.5);
      items.SetText(3, 4, "Nut");
      book.SaveToFile(path);
    }
    Import.LoadEvent(Project);
    Import.LoadFile(path);
    EXPECT_TRUE(Import.IsWorkbook());
    EXPECT_EQ(Import.WorksheetNames(), (std::vector<std::string>{"Sheet1", " Items "})) << "untrimmed";
    EXPECT_TRUE(Import.Lines().empty()) << "no lines before a sheet is chosen";
    // Sheets are chosen by their place in WorksheetNames, counted from 0, so 1 is the added sheet.
    Import.ChooseWorksheet(1);
    // A cell's outer spaces go, its line break becomes a space and its quotes are doubled, which
    // keeps one row on one line.
    EXPECT_EQ(Import.Lines(), (std::vector<std::string>{"\"Bolt \"\"M8\"\" zinc\",\"12.5\"", "\"\",\"Nut\""}))
        << "from the first used row and column";
    // The default comma and double quote undo that quoting, so the cells' own quotes come back.
    EXPECT_EQ(Import.Rows(), (std::vector<std::vector<std::string>>{{"Bolt \"M8\" zinc", "12.5"}, {"", "Nut"}}));
  }
}

namespace {

// The wizard as a user drives it: a file, its sheet, the start row and the columns' kinds; the
// column BidderColumn goes to the bidder's bids.
class TFileImportDialog : public IImportItemsAndBidsDialog {
public:
  std::string FileName;
  // Stays at -1 for a delimited file, which has no sheet to choose.
  int Sheet = -1;
  std::string Delimiter = ",";
  int StartRow = 1;
  std::vector<int> Tags;
  // Belongs together with BidderId: this column gets the tag that the menu holds for that
  // attendee.
  int BidderColumn = -1;
  std::string BidderId;
  bool Cancel = false;
  std::string ShownXml;

  // Keeps to the order the import needs: the project first for the menu, the delimiter and start
  // row before the file is split, the sheet before the tags because a workbook has no columns
  // until then, and the check before the import. A failed check leaves through an exception, a
  // cancelled dialog returns false before anything is loaded.
  bool Execute(const std::string& eventXml) override {
    ShownXml = eventXml;
    if (Cancel) return false;
    Import.LoadEvent(eventXml);
    Import.Delimiter = Delimiter;
    Import.StartRow = StartRow;
    Import.LoadFile(FileName);
    if (Sheet >= 0) Import.ChooseWorksheet(Sheet);
    for (size_t i = 0; i < Tags.size(); ++i) Import.SetColumnTag(static_cast<int>(i), Tags[i]);
    // Tags of bidders depend on the project's attendees, so this one is looked up by id instead of
    // being fixed in the test.
    for (const TImportMenuItem& item : Import.MenuItems())
      if (item.EventAttendeeId == BidderId) Import.SetColumnTag(BidderColumn, item.Tag);
    Import.CheckParameters();
    return Import.Import(Questions);
  }
  std::string GetEventXML() const override { return Import.GetEventXML(); }
  // Uses the rows left by Execute, so the dialog object has to live until the lots are saved.
  std::string BuildBidHistory(const TXMLNode& eventNode) const override { return Import.BuildBidHistory(eventNode); }

  TImportItemsAndBids Import;
  // Has no answers prepared, so a row without an item name would cancel the import.
  TQuestions Questions;
};

}  // namespace

TEST_F(ImportItemsAndBids, CsvAndWorkbookReplaceTheSampleProjectsLotsAndAddTheBids) {
  const std::string workbook = (sheettest::ScratchFolder() / "sample-import.xlsx").string();
  {
    TSheetWorkbook book;
    TSheetWorksheet& sheet = book.Sheet(0);
    const char* const names[] = {"Item", "Plate", "Rod", "Wire"};
    // The table starts at column 1 and row 2, away from the corner; reading from the first used
    // cell makes the names column 0 and the bids column 1.
    for (int row = 0; row < 4; ++row) sheet.SetText(1, 2 + row, names[row]);
    sheet.SetText(2, 2, "Bid");
    sheet.SetNumber(2, 3, 410);
    // A text in the bid column: Rod must be imported as a lot and get no bid.
    sheet.SetText(2, 4, "none");
    sheet.SetNumber(2, 5, 99.5);
    book.SaveToFile(workbook);
  }
  // Both cases act on the same stored project, so the workbook's three lots replace the two that
  // the CSV import left.
  const struct {
    const char* Name;
    std::string File;
    int Sheet;
    const char* Delimiter;
    std::vector<std::string> Names;
    std::vector<std::string> Bids;  // per lot, empty: none
  } cases[] = {
      {"csv", WriteImportFile("sample-import.csv", "Item;Bid\r\nBolt;12.5\r\nNut;\r\n"), -1, ";", {"Bolt", "Nut"},
       {"12.5", ""}},
      {"workbook", workbook, 0, ",", {"Plate", "Rod", "Wire"}, {"410", "", "99.5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TFileImportDialog dialog;
    dialog.FileName = c.File;
    dialog.Sheet = c.Sheet;
    dialog.Delimiter = c.Delimiter;
    // The first line holds the headers "Item" and "Bid".
    dialog.StartRow = 2;
    dialog.Tags = {ikItemName};
    dialog.BidderColumn = 1;
    dialog.BidderId = "501";
    // Drops the requests of the case before, so that the counts below belong to this import.
    World.Service->ClearRequests();
    ASSERT_TRUE(ImportItemsAndBidsIntoProject(*GQuarnelServer, "101", dialog));
    // Counted before the project is read back, because reading it sends an event request of the
    // same kind.
    const std::vector<std::string> asked = World.RequestsOf("event");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("eventinfo=\"7\""), std::string::npos);
    EXPECT_NE(asked[0].find("includeallitembids=\"true\""), std::string::npos);
    // Two updates are needed since a bid names its lot by the service's id, which exists only once
    // the lots are saved.
    ASSERT_EQ(World.RequestsOf("update").size(), 2u) << "the lots, then the bids";

    // Read back as the reload after the command sees it.
    const TXMLNode project =
        GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(ImportItemsAndBidsEventRequest("101")));
    ASSERT_TRUE(project);
    EnsureQnSelection(project);
    const TXMLNodeList lots = project.SelectNodes("qn:lotgroups/qn:lotgroup[1]/qn:lot");
    ASSERT_EQ(lots.Length(), static_cast<int>(c.Names.size())) << project.Xml();
    std::set<std::string> itemIds;
    for (int i = 0; i < lots.Length(); ++i) {
      SCOPED_TRACE(i);
      const TXMLNode lot = lots[i];
      const std::string lotId = lot.GetAttribute("internallotid");
      // An integer shows that the service replaced the import's GUID, and ids other than 1 to 3
      // show that old lots were not simply renamed.
      EXPECT_TRUE(IsIntegerText(lotId) && lotId != "1" && lotId != "2" && lotId != "3") << lotId;
      EXPECT_EQ(lot.GetAttribute("name"), c.Names[static_cast<size_t>(i)]);
      EXPECT_EQ(lot.GetAttribute("lotid"), std::to_string(i + 1));
      const TXMLNode item = lot.SelectSingleNode("qn:items/qn:item");
      ASSERT_TRUE(item);
      EXPECT_EQ(item.GetAttribute("internallotid"), lotId) << "the item follows its lot's new id";
      EXPECT_TRUE(IsIntegerText(item.GetAttribute("internalitemid")));
      itemIds.insert(item.GetAttribute("internalitemid"));
      // The bid appears twice in the loaded project: in the lot's history here and as the bidder's
      // current bid further down.
      const TXMLNodeList bids = lot.SelectNodes("qn:bidhistory/qn:bid");
      // A lot without a bid has nothing more to check, and the loop goes on to the next.
      if (c.Bids[static_cast<size_t>(i)].empty()) {
        EXPECT_EQ(bids.Length(), 0);
        continue;
      }
      ASSERT_EQ(bids.Length(), 1);
      EXPECT_EQ(bids[0].GetAttribute("eventattendeeid"), "501");
      EXPECT_EQ(bids[0].GetAttribute("bidamount"), c.Bids[static_cast<size_t>(i)]);
      EXPECT_EQ(bids[0].GetAttribute("ispublished"), "0");
      const TXMLNode current = project.SelectSingleNode(
          "qn:attendees/qn:attendee[@eventattendeeid='501']/qn:metadata/qn:bid[@internallotid='" + lotId + "']");
      ASSERT_TRUE(current) << "the bidder's current bid on the lot";
      EXPECT_EQ(current.GetAttribute("bidamount"), c.Bids[static_cast<size_t>(i)]);
    }
    // The set has as many ids as there are lots, so no two items share one.
    EXPECT_EQ(itemIds.size(), c.Names.size());
    EXPECT_EQ(project.SelectNodes("qn:attendees/qn:attendee").Length(), 4) << "the rest of the project stays";
  }

  // Needs no file or column kinds, because Execute returns before it uses them.
  TFileImportDialog cancelled;
  cancelled.Cancel = true;
  // The runs above sent updates; without clearing them the check below would fail.
  World.Service->ClearRequests();
  EXPECT_FALSE(ImportItemsAndBidsIntoProject(*GQuarnelServer, "101", cancelled));
  EXPECT_TRUE(World.RequestsOf("update").empty()) << "cancelled: nothing sent";
}
