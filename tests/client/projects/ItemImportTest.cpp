/*
 * Drives an item import from raw bytes or sheet cells to finished lot and lot group XML and checks
 * each stage on the way. The usual path is MakeImport, which loads the lines and maps the columns,
 * then Finish, which validates the mapping and the rows and puts doubtful cases to a TQuestions
 * object, then GetLotsXML or GetLotGroupsXML, whose text is parsed again and queried. The XML
 * getters are read after Finish has returned true; a false return stands for a cancelled question,
 * and an unusable mapping throws EItemImportError. SplitLine and ReadImportFileLines are also
 * tested on their own.
 */
#include "client/projects/UnitItemImport.h"

#include <deque>
#include <fstream>

#include <gtest/gtest.h>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitSMUtilities.h"
#include "client/shell/UnitFrameQVImportData.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sheet/Workbook.h"
#include "tests/platform/sheet/SheetTestSupport.h"

namespace {

// Stands in for the user: replies come from a script and each question's text is kept, so a test
// can check both how often the import asked and what it said.
class TQuestions : public IItemImportQuestions {
public:
  // Replies are used up from the front, one per question.
  std::deque<bool> Answers;
  std::vector<std::string> Asked;
  bool ConfirmWarning(const std::string& text) override {
    Asked.push_back(text);
    // An unplanned question counts as Cancel. A test that leaves Answers empty and still gets true
    // from Finish has therefore shown that nothing stopped the import.
    if (Answers.empty()) return false;
    const bool answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
};

// An import with the lines split by comma and the columns mapped in order.
TItemImport MakeImport(TItemImportMode mode, std::vector<std::string> lines, std::vector<int> codes,
                       int eventType = 0, bool noLotGroup = false, std::string currentLot = {}) {
  // The constructor chooses a mode of its own from the current lot and noLotGroup, so Mode has to
  // be assigned after it.
  TItemImport import(std::move(currentLot), eventType, noLotGroup);
  import.Mode = mode;
  import.SetLines(std::move(lines));
  // The position in codes is the column index. Columns beyond the end of codes get no code here.
  for (size_t i = 0; i < codes.size(); ++i) import.SetColumnCode(static_cast<int>(i), codes[i]);
  return import;
}

// The queries in these tests use the qn: prefix, so the selection setup is done before the node is
// handed out.
TXMLNode Parse(const std::string& xml) {
  TXMLNode node = LoadXML(xml);
  EnsureQnSelection(node);
  return node;
}

// Binary mode keeps line breaks exactly as given; on Windows text mode would write \n as \r\n and
// shift the bytes of the UTF-16 samples. The temporary stream closes at the end of its statement,
// so the file is complete before its path is returned.
std::string WriteFile(const std::string& name, const std::string& bytes) {
  const auto path = (sheettest::ScratchFolder() / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

}  // namespace

// Inside a qualified cell the delimiter is plain text and a doubled qualifier stands for one, so
// "say ""hi""" gives say "hi". An empty qualifier turns quoting off and leaves the quote marks in
// the cells. An empty delimiter or an empty line gives no cells at all, not one empty cell.
TEST(ItemImport, SplitsLinesByDelimiterAndQualifier) {
  const struct {
    const char* Line;
    const char* Delimiter;
    const char* Qualifier;
    std::vector<std::string> Cells;
  } cases[] = {
      {"a,b,c", ",", "\"", {"a", "b", "c"}},
      {"\"x,y\",z", ",", "\"", {"x,y", "z"}},
      {"\"say \"\"hi\"\"\",2", ",", "\"", {"say \"hi\"", "2"}},
      {"a,b,", ",", "\"", {"a", "b"}},          // a closing delimiter adds no empty cell
      {",a", ",", "\"", {"", "a"}},
      {"\"ab\"cd,e", ",", "\"", {"abcd", "e"}},  // text after the closing qualifier joins the cell
      {"'x;y';z", ";", "'", {"x;y", "z"}},
      {"\"x,y\",z", ",", "", {"\"x", "y\"", "z"}},
      {"a\tb", "\t", "\"", {"a", "b"}},
      {"a||b", "||", "\"", {"a", "b"}},
      {"", ",", "\"", {}},
      {"abc", "", "\"", {}},
      {"\"\",\"\"", ",", "\"", {"", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitLine(c.Line, c.Delimiter, c.Qualifier, false), c.Cells) << c.Line;
}

// The expected lines are UTF-8 whatever the input was. A byte order mark decides the encoding and
// is dropped; without one, valid UTF-8 is kept. In the third sample E9 is followed by a space,
// which is not valid UTF-8, so the bytes are read as Windows-1252 and 80 becomes the euro sign.
TEST(ItemImport, ReadsFilesInEveryEncoding) {
  const struct {
    // The UTF-16 samples pass an explicit length because they contain zero bytes, where a plain
    // literal would end early. Some literals are split after a hex escape so that a following "a"
    // is not read as another hex digit. The last sample holds the surrogate pair D83D DE00, which
    // must become one four-byte UTF-8 character.
    std::string Bytes;
    std::vector<std::string> Lines;
  } cases[] = {
      {"caf\xC3\xA9,1\r\n", {"caf\xC3\xA9,1"}},
      {"\xEF\xBB\xBF" "a,b\nc", {"a,b", "c"}},
      {"caf\xE9 \x80\r\n", {"caf\xC3\xA9 \xE2\x82\xAC"}},                               // Windows-1252
      {std::string("\xFF\xFE" "a\0\xE9\0\n\0b\0", 10), {"a\xC3\xA9", "b"}},                // UTF-16 LE
      {std::string("\xFE\xFF\0a\xD8\x3D\xDE\x00", 8), {"a\xF0\x9F\x98\x80"}},           // UTF-16 BE
  };
  int n = 0;
  for (const auto& c : cases) {
    const auto path = WriteFile("encoded" + std::to_string(n++) + ".txt", c.Bytes);
    // The counter has already moved on when it is printed, so a failure in the first case reports
    // 1.
    EXPECT_EQ(ReadImportFileLines(path, 0), c.Lines) << n;
  }
}

// A workbook sheet is turned into delimited lines like those of a text file, so both sources can
// go through the same splitting and mapping.
TEST(ItemImport, ReadsFilesAndWorkbooks) {
  const auto csv = WriteFile("latin.csv", "Name,Price\r\nCaf\xE9,1\r\n");
  EXPECT_EQ(ReadImportFileLines(csv, 0), (std::vector<std::string>{"Name,Price", "Caf\xC3\xA9,1"}));
  for (const char* name : {"items.xlsx", "items.xls"}) {
    const auto path = (sheettest::ScratchFolder() / name).string();
    {
      // The inner block ends the workbook's life before the file is read back.
      TSheetWorkbook book;
      // Text on the front sheet makes a wrong sheet index visible, since "front" would then turn
      // up in the rows.
      book.Sheet(0).SetText(0, 0, "front");
      // The added sheet has index 1, and hiding it must not change that numbering.
      TSheetWorksheet& hidden = book.AddSheet("Hidden");
      hidden.SetHidden(true);
      // The comma checks that cell text is qualified when a row is joined into a line; otherwise
      // this row would split into three cells.
      hidden.SetText(0, 0, "Bolt, large");
      // The column comes first: (1, 0) is the cell to the right of the name, in the same row. The
      // number must come back as "3", without decimals.
      hidden.SetNumber(1, 0, 3);
      book.SaveToFile(path);
    }
    auto import = MakeImport(TItemImportMode::imOneLot, ReadImportFileLines(path, 1), {ifItemName, ifWeight});
    ASSERT_EQ(import.Rows().size(), 1u) << name;
    EXPECT_EQ(import.Rows()[0], (std::vector<std::string>{"Bolt, large", "3"})) << name;
  }
}

// The widest row sets the column count, here three from "Bolt,2,extra", and shorter rows are
// filled up with empty cells, so "Nut" also has three.
TEST(ItemImport, PreviewStartsAtTheStartRowAndKeepsColumnCodes) {
  auto import = MakeImport(TItemImportMode::imOneLot, {"Name,Weight", "", "Bolt,2,extra", "Nut"}, {ifItemName, ifWeight});
  EXPECT_EQ(import.ColumnCount(), 3);
  ASSERT_EQ(import.Rows().size(), 3u);  // the empty line adds no row
  EXPECT_EQ(import.Rows()[2], (std::vector<std::string>{"Nut", "", ""}));
  import.StartRow = 2;
  import.RebuildPreview();
  // The header is gone, leaving Bolt and Nut. The rebuild must not lose the mapping made before
  // it, or changing a split option would cost the user the column choices.
  ASSERT_EQ(import.Rows().size(), 2u);
  EXPECT_EQ(import.Rows()[0][0], "Bolt");
  EXPECT_EQ(import.ColumnCode(1), ifWeight);
  import.Delimiter = "";
  import.RebuildPreview();
  EXPECT_EQ(import.ColumnCount(), 3);  // kept when nothing splits
}

// Covers which sets of columns are accepted, depending on the mode, the event type and whether a
// lot group exists. Two columns for one field are refused, and the wording follows the event type:
// a doubled ceiling price is reported as "Floor Price" for type 2.
TEST(ItemImport, RefusesBadMappings) {
  const struct {
    TItemImportMode Mode;
    std::vector<int> Codes;
    int EventType;
    // With no group to join, a lot import must name a group or create one. Type 0 then also
    // demands a start and an end time, while type 4 is accepted without them.
    bool NoLotGroup;
    // A part of the expected message is enough, as the check searches for it inside the full text.
    const char* Message;  // empty: accepted
  } cases[] = {
      {TItemImportMode::imOneLot, {ifItemName, ifItemName}, 0, false, "The field \"Item Name\" has been specified"},
      {TItemImportMode::imOneLot, {ifItemName, ifCeilingPrice, ifCeilingPrice}, 2, false, "\"Floor Price\""},
      {TItemImportMode::imOneLot, {ifBidDecrementPercent, ifItemName, ifBidDecrementNominal}, 0, false,
       "minimum winning bid decrement has been specified for this lot"},
      {TItemImportMode::imCurrentLot, {ifItemName, ifBidderDecrementNominal, ifBidderDecrementPercent}, 2, false,
       "minimum bidder increment"},
      {TItemImportMode::imLotsAndItems, {ifItemName, ifBidDecrementPercent, ifLotName, ifBidDecrementNominal}, 0, false, ""},
      {TItemImportMode::imLotsAndItems, {ifItemName, ifLotName}, 4, true, "No lot groups currently exist.  This import must specify a lot group name and either"},
      {TItemImportMode::imLotsAndItems, {ifItemName, ifLotName, ifLotGroupName}, 4, true, ""},
      {TItemImportMode::imLotsAndItems, {ifItemName, ifLotName, ifLotGroupName}, 0, true, "and contain both a start and end time"},
      {TItemImportMode::imOneLotGroup, {ifItemName, ifLotName}, 0, true, "A lot group must contain both"},
      {TItemImportMode::imOneLotGroup, {ifItemName, ifLotName}, 4, true, ""},
      {TItemImportMode::imOneLotGroup, {ifItemName, ifLotName, ifLotGroupStartTime}, 4, false, "no live event must either"},
      {TItemImportMode::imLotsAndItems, {ifItemName, ifLotName, ifLotGroupEndTime}, 4, false, "without a specified lot group"},
      {TItemImportMode::imLotsAndItems, {ifItemName}, 0, false, "\"lot name\" and \"item name\""},
      {TItemImportMode::imIndividualLots, {ifPartNumber}, 0, false, "must specify the \"item name\" field"},
  };
  for (const auto& c : cases) {
    // The row ends in an empty fourth cell on purpose. In the accepted case with both decrement
    // kinds, the percent column gets "1" and the nominal column gets "", so the row itself names
    // one kind and passes.
    auto import = MakeImport(c.Mode, {"a,1,g,"}, c.Codes, c.EventType, c.NoLotGroup, "<qn:lot xmlns:qn=\"quarnel-node-2.2\"/>");
    TQuestions questions;
    if (*c.Message == 0) {
      EXPECT_TRUE(import.Finish(questions)) << c.Codes.size();
      continue;
    }
    // A plain EXPECT_THROW could not look at the message, and the message is what tells one
    // refusal from another.
    try {
      import.Finish(questions);
      ADD_FAILURE() << "accepted: " << c.Message;
    } catch (const EItemImportError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
  }
}

// Bad rows are gathered into one question, and OK imports the remaining rows. "1 box" alone in the
// priced-per column gets its own wording. A row that is also wrong elsewhere, such as "A,1 box,x"
// with a weight of x, or a row without an item name, leads to the general wording.
TEST(ItemImport, InvalidRowsAskBeforeGoingOn) {
  const struct {
    std::vector<std::string> Lines;
    const char* Warning;
    int Imported;
  } cases[] = {
      {{"A,1 box", "B,1", "C,2"}, "There are 1 row(s) that cannot be imported.  The \"Priced Per\"", 2},
      {{"A,1 box,x", "B,1,1"}, "There is one row that cannot be imported.", 1},
      {{",1,1", "B,x,2", "C,1,1"}, "There are 2 rows that cannot be imported.", 1},
  };
  for (const auto& c : cases) {
    auto import = MakeImport(TItemImportMode::imOneLot, c.Lines, {ifItemName, ifPricedPer, ifWeight});
    // The same import is finished twice, so a cancelled Finish must leave it fit for another try.
    TQuestions cancel;
    EXPECT_FALSE(import.Finish(cancel));
    ASSERT_EQ(cancel.Asked.size(), 1u);
    EXPECT_NE(cancel.Asked[0].find(c.Warning), std::string::npos) << cancel.Asked[0];
    TQuestions ok;
    ok.Answers = {true};
    ASSERT_TRUE(import.Finish(ok));
    const TXMLNode lot = Parse(import.GetLotsXML());
    // In this mode the XML root is the lot itself, so the query starts at qn:items; modes that
    // create several lots put them below a common root.
    EXPECT_EQ(lot.SelectNodes("qn:items/qn:item").Length(), c.Imported);
  }
}

TEST(ItemImport, OneDecrementValuePerLot) {
  // Lots A, A, B with winning-bid decrements 5, 6, 7: one question, for lot A.
  auto import = MakeImport(TItemImportMode::imLotsAndItems, {"A,i1,5", "A,i2,6", "B,i3,7"},
                           {ifLotName, ifItemName, ifBidDecrementNominal});
  TQuestions cancel;
  EXPECT_FALSE(import.Finish(cancel));
  TQuestions ok;
  ok.Answers = {true};
  ASSERT_TRUE(import.Finish(ok));
  // The 7 of lot B raises no question, because values are compared within a lot and not across the
  // import.
  ASSERT_EQ(ok.Asked.size(), 1u);
  EXPECT_NE(ok.Asked[0].find("for the lot 'A'"), std::string::npos);
  EXPECT_NE(ok.Asked[0].find("'Minimum Winning Bid Decrement(Nominal)'"), std::string::npos);
  const TXMLNode lots = Parse(import.GetLotsXML());
  ASSERT_EQ(lots.SelectNodes("qn:lot").Length(), 2);
  const TXMLNode a = lots.SelectSingleNode("qn:lot[@name = 'A']");
  EXPECT_EQ(GetAttribute(a, "minimumbiddecrement"), "5");
  // The nominal and percent columns share one value attribute, and this flag tells them apart: "0"
  // for nominal, "1" for percent.
  EXPECT_EQ(GetAttribute(a, "isminimumbiddecrementpercent"), "0");
  EXPECT_EQ(a.SelectNodes("qn:items/qn:item").Length(), 2);
  EXPECT_EQ(GetAttribute(lots.SelectSingleNode("qn:lot[@name = 'B']"), "minimumbiddecrement"), "7");

  // One row naming both kinds of the same decrement is refused by the lot's name.
  auto both = MakeImport(TItemImportMode::imIndividualLots, {"i1,5,", "i2,5,3"},
                         {ifItemName, ifBidderDecrementNominal, ifBidderDecrementPercent});
  // The first row fills one kind and is fine; "i2,5,3" fills both, and no answer can settle that,
  // so Finish throws instead of asking.
  TQuestions none;
  EXPECT_THROW(both.Finish(none), EItemImportError);

  // A single lot takes the first value after one question.
  auto single = MakeImport(TItemImportMode::imOneLot, {"i1,", "i2,4", "i3,9"}, {ifItemName, ifBidderDecrementPercent});
  TQuestions yes;
  yes.Answers = {true};
  ASSERT_TRUE(single.Finish(yes));
  EXPECT_EQ(yes.Asked.size(), 1u);
  const TXMLNode lot = Parse(single.GetLotsXML());
  // The empty cell of i1 does not count as a value, so the first one found is the 4 of i2, and the
  // 9 is dropped.
  EXPECT_EQ(GetAttribute(lot, "minimumbidderdecrement"), "4");
  EXPECT_EQ(GetAttribute(lot, "isminimumbidderdecrementpercent"), "1");
}

// Rows are gathered into groups by name, not by adjacency, and the times must agree within a group
// and run forwards.
TEST(ItemImport, LotGroupTimes) {
  // A time of day gets today's date; groups X, Y, X keep the third row's new lot in X.
  auto import = MakeImport(TItemImportMode::imLotsAndItems, {"X,L1,i1,14:00,15:00", "Y,L2,i2,14:00,15:00", "X,L3,i3,14:00,15:00"},
                           {ifLotGroupName, ifLotName, ifItemName, ifLotGroupStartTime, ifLotGroupEndTime});
  TQuestions none;
  ASSERT_TRUE(import.Finish(none));
  EXPECT_TRUE(none.Asked.empty());
  const TXMLNode groups = Parse(import.GetLotGroupsXML());
  ASSERT_EQ(groups.SelectNodes("qn:lotgroup").Length(), 2);
  const TXMLNode x = groups.SelectSingleNode("qn:lotgroup[@name = 'X']");
  EXPECT_EQ(x.SelectNodes("qn:lot").Length(), 2);
  EXPECT_EQ(GetAttribute(x.SelectSingleNode("qn:lot[2]"), "name"), "L3");
  // Date values count in days, so 14.0 / 24 is 14:00 on the current day.
  EXPECT_EQ(GetAttribute(x, "starttime"), LocalDateTimeToISOUTC(Date() + 14.0 / 24));
  // The pending time lies 120 seconds after the end; 86400 is the number of seconds in a day.
  EXPECT_EQ(GetAttribute(x, "pendingtime"), LocalDateTimeToISOUTC(Date() + 15.0 / 24 + 120.0 / 86400));
  // The lots refer to their group through its generated id, so both attributes must carry the same
  // text.
  EXPECT_EQ(GetAttribute(x.SelectSingleNode("qn:lot"), "parentlotgroupid"), GetAttribute(x, "internallotgroupid"));
  EXPECT_EQ(GetAttribute(x, "internallotgroupid").front(), '{');
  // Lots placed in a group are delivered inside the group XML and must not appear a second time
  // here.
  EXPECT_TRUE(Parse(import.GetLotsXML()).SelectNodes("qn:lot").Length() == 0);

  // Times differing within a group: one question; OK takes the first row's times.
  auto differing = MakeImport(TItemImportMode::imLotsAndItems, {"X,L1,i1,14:00,15:00", "X,L1,i2,16:00,17:00"},
                              {ifLotGroupName, ifLotName, ifItemName, ifLotGroupStartTime, ifLotGroupEndTime});
  TQuestions cancel;
  EXPECT_FALSE(differing.Finish(cancel));
  ASSERT_EQ(cancel.Asked.size(), 1u);
  EXPECT_NE(cancel.Asked[0].find("this lot group (X)"), std::string::npos);

  // A start after the end is refused.
  auto reversed = MakeImport(TItemImportMode::imOneLotGroup, {"L1,i1,16:00,15:00"},
                             {ifLotName, ifItemName, ifLotGroupStartTime, ifLotGroupEndTime});
  EXPECT_THROW(reversed.Finish(none), EItemImportError);

  // One new group without times in a project without live event.
  auto untimed = MakeImport(TItemImportMode::imOneLotGroup, {"L1,i1"}, {ifLotName, ifItemName}, 4, true);
  ASSERT_TRUE(untimed.Finish(none));
  const TXMLNode group = Parse(untimed.GetLotGroupsXML()).SelectSingleNode("qn:lotgroup");
  // With no group name column in this mode, the new group gets a fixed name, and its missing times
  // stay empty instead of being filled with defaults.
  EXPECT_EQ(GetAttribute(group, "name"), "New Lot Group");
  EXPECT_EQ(GetAttribute(group, "starttime"), "");
  EXPECT_EQ(group.SelectNodes("qn:lot").Length(), 1);
}

// Runs the same two rows through three modes to show what depends on the mode: one lot per row,
// items added to the current lot, or a single new lot.
TEST(ItemImport, ResultOfEachMode) {
  const std::string longName = std::string(199, 'n') + "\xC3\xA9z";  // 201 characters, the cut inside none
  // The first row leaves the priced-per cell empty to bring out its default, and the rows differ
  // in Yes and no to test the tie setting both ways.
  const std::vector<std::string> lines = {longName + ",P1,,box,Yes", "Nut,P2,2,,no"};
  const std::vector<int> codes = {ifItemName, ifPartNumber, ifPricedPer, ifPricedPerUnits, ifAllowFirstPlaceTies};
  {
    auto import = MakeImport(TItemImportMode::imIndividualLots, lines, codes);
    import.LotType = 2;
    TQuestions none;
    ASSERT_TRUE(import.Finish(none));
    EXPECT_EQ(import.GetLotGroupsXML(), "");
    const TXMLNode lots = Parse(import.GetLotsXML());
    ASSERT_EQ(lots.SelectNodes("qn:lot").Length(), 2);
    const TXMLNode first = lots.SelectSingleNode("qn:lot");
    // The name is cut to 200 characters, which is 201 bytes here. A cut by bytes would fall in the
    // middle of the two-byte last letter.
    EXPECT_EQ(GetAttribute(first, "name"), std::string(199, 'n') + "\xC3\xA9");
    EXPECT_EQ(GetAttribute(first, "lottypeid"), "2");
    EXPECT_EQ(GetAttribute(first, "perunitpricing"), "0");
    // The tie attribute runs opposite to the column: Yes for allowing ties is stored as "0", no as
    // "1".
    EXPECT_EQ(GetAttribute(first, "bidtietype"), "0");
    EXPECT_EQ(GetAttribute(lots.SelectSingleNode("qn:lot[2]"), "bidtietype"), "1");
    const TXMLNode item = first.SelectSingleNode("qn:items/qn:item");
    // An empty priced-per cell and a quantity that was never mapped both become 1.
    EXPECT_EQ(GetAttribute(item, "pricedper"), "1");
    EXPECT_EQ(GetAttribute(item, "quantity"), "1");
    EXPECT_EQ(GetAttribute(item, "pricedperunits"), "box");
    EXPECT_EQ(GetAttribute(item, "modified"), "true");
    // Thirty-six characters is a GUID without braces; the lot group ids above start with a brace.
    EXPECT_EQ(GetAttribute(item, "internalitemid").size(), 36u);
  }
  {
    auto import = MakeImport(TItemImportMode::imCurrentLot, lines, codes, 0, false,
                             "<qn:lot xmlns:qn=\"quarnel-node-2.2\" name=\"Current\"><qn:items><qn:item name=\"Old\"/></qn:items></qn:lot>");
    EXPECT_TRUE(import.IsImportIntoCurrentLot());
    TQuestions none;
    ASSERT_TRUE(import.Finish(none));
    const TXMLNode lot = Parse(import.GetLotsXML());
    EXPECT_EQ(GetAttribute(lot, "name"), "Current");
    // The old item stays and the two rows are added to it, which makes three. The lot also keeps
    // its own name.
    EXPECT_EQ(lot.SelectNodes("qn:items/qn:item").Length(), 3);
  }
  {
    auto import = MakeImport(TItemImportMode::imOneLot, lines, codes);
    import.LotType = 2;
    TQuestions none;
    ASSERT_TRUE(import.Finish(none));
    const TXMLNode lot = Parse(import.GetLotsXML());
    // A single new lot takes a fixed name; only a lot made from its own row is named after the
    // item.
    EXPECT_EQ(GetAttribute(lot, "name"), "New Lot");
    EXPECT_EQ(GetAttribute(lot, "lottypeid"), "2");
    EXPECT_EQ(lot.SelectNodes("qn:items/qn:item").Length(), 2);
  }
}

// A missing lot group outweighs a current lot when the starting mode is chosen.
TEST(ItemImport, InitialModeAndOfferedFields) {
  TItemImport withLot("<qn:lot/>", 0, false);
  EXPECT_EQ(withLot.Mode, TItemImportMode::imCurrentLot);
  TItemImport noLot("", 0, false);
  EXPECT_EQ(noLot.Mode, TItemImportMode::imOneLot);
  TItemImport noGroup("<qn:lot/>", 0, true);
  EXPECT_EQ(noGroup.Mode, TItemImportMode::imOneLotGroup);
  // The group name is not offered in this mode, though the group's times are.
  EXPECT_FALSE(noGroup.FieldOffered(ifLotGroupName));
  EXPECT_TRUE(noGroup.FieldOffered(ifLotGroupStartTime));
  // The offered fields follow the mode at the time of the call, so a later change of Mode takes
  // effect at once.
  noGroup.Mode = TItemImportMode::imOneLot;
  EXPECT_FALSE(noGroup.FieldOffered(ifLotName));
  EXPECT_FALSE(noGroup.FieldOffered(ifLotGroupEndTime));
}
