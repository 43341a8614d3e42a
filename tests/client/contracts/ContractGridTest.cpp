// The contract grid's model: a folder's contracts from the stand-in become rows with the
// grid's texts; sorting with its tie-breaks; the column layout kept as grid settings; the quick
// search on a manual clock; hide filters; marks and tags sent and seen by a new session of the
// same user (and not by another user); the list written as a workbook and read back by the
// project's reader and by openpyxl.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "client/contracts/UnitContractGridModel.h"
#include "client/contracts/UnitQVContractFolders.h"
#include "client/contracts/UnitQVContracts.h"
#include "client/schemas/UnitQVQuickSchemaInstance.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "platform/rtl/MainLoop.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sheet/Workbook.h"
#include "tests/TestPaths.h"
#include "tests/client/contracts/ContractServiceFixture.h"
#include "tools/localservice/LocalStore.h"

namespace {

using contract_test::ContractService;

using permission_test::WithQn;

std::vector<std::string> Names(TContractGridModel& grid, bool visibleOnly = false) {
  std::vector<std::string> names;
  const int col = grid.ColumnByTag(cgcName);
  for (int row = 0; row < grid.RowCount(); ++row)
    if (!visibleOnly || grid.RowVisible(row)) names.push_back(grid.Cell(col, row));
  return names;
}

// Definitions of a decimal and a date field, and contracts with values for them.
class ContractGridFixture : public dataobject_test::TDataObjectTest {
protected:
  void SetUp() override {
    TDataObjectTest::SetUp();
    RegisterSchemaDataObjects();
    Definitions = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(WithQn(
        "<qn:schemafielddefinitions schematypeid=\"0\">"
        "<qn:schemafielddefinition schemafielddefinitionid=\"107\" schemafieldtypeid=\"6\" fieldname=\"AnnualValue\" "
        "displayname=\"Annual value\" numericfieldformat=\"#,##0.00\"/>"
        "<qn:schemafielddefinition schemafielddefinitionid=\"108\" schemafieldtypeid=\"7\" fieldname=\"ExpiryDate\" "
        "displayname=\"Expiry date\"/>"
        "<qn:schemafielddefinition schemafielddefinitionid=\"109\" schemafieldtypeid=\"0\" fieldname=\"Old\" "
        "displayname=\"Old field\" isdeleted=\"1\"/>"
        "</qn:schemafielddefinitions>"),
        true);
    Types = TQVDataObjectFactory::CreateObjectFromXML<TQVContractTypes>(
        WithQn("<qn:contracttypes><qn:contracttype contracttypeid=\"1\" name=\"Supply\"/>"
               "<qn:contracttype contracttypeid=\"2\" name=\"nda\"/></qn:contracttypes>"),
        true);
    Contracts = TQVDataObjectFactory::CreateObjectFromXML<TQVContracts>(WithQn(
        "<qn:contracts>"
        "<qn:contract contractid=\"12\" contracttypeid=\"1\" name=\"Beta\" contractstateid=\"2\" ownerfirstname=\"Ann\" "
        "ownerlastname=\"Zed\" description=\"two&lt;br /&gt;lines\">"
        "<qn:contractusersettings contractid=\"12\" contractusermarkid=\"1\" contractusertagid=\"2\"/></qn:contract>"
        "<qn:contract contractid=\"3\" contracttypeid=\"2\" name=\"alpha\" contractstateid=\"2\" ownerfirstname=\"Bob\" "
        "ownerlastname=\"Young\" assigneeid=\"5\" assigneefirstname=\"Cy\" assigneelastname=\"Doe\" "
        "assignedat=\"2026-03-04T10:00:00\"/>"
        "<qn:contract contractid=\"25\" contracttypeid=\"9\" name=\"Beta\" contractstateid=\"2\">"
        "<qn:contractusersettings contractid=\"25\" contractusermarkid=\"1\" contractusertagid=\"1\"/></qn:contract>"
        "<qn:contract contractid=\"4\" contracttypeid=\"1\" name=\"Gamma\" contractstateid=\"1\"/>"
        "</qn:contracts>"),
        true);
    const auto value = [&](const char* id, double number) {
      TQVContract& contract = *Contracts->GetList().FindByKeyAs<TQVContract>(id);
      auto* property = dynamic_cast<TQVFloatProperty*>(
          contract.GetQuickSchemaInstance().GetValuePropertyForDefinition(*Definitions->FindByID("107")));
      ASSERT_NE(property, nullptr);
      property->SetAsFloat(number);
    };
    value("12", 1.7);
    value("3", 1.2);
    value("4", 250000);
  }

  void Fill(TContractGridModel& grid) {
    grid.SetFieldDefinitions(Definitions.get());
    grid.SetContractTypes(Types.get());
    grid.SetContractList(&Contracts->GetList());
  }

  std::unique_ptr<TQVSchemaFieldDefinitions> Definitions;
  std::unique_ptr<TQVContractTypes> Types;
  std::unique_ptr<TQVContracts> Contracts;
};

TEST_F(ContractGridFixture, RowsShowTheFixedColumnsAndOneColumnPerFieldNotDeleted) {
  TContractGridModel grid(nullptr);
  Fill(grid);
  std::vector<int> tags;
  for (int col = 0; col < grid.ColumnCount(); ++col) tags.push_back(grid.Column(col).Tag);
  EXPECT_EQ(tags, (std::vector<int>{0, -1, -2, -3, -4, -6, -7, -5, 107, 108}));
  // Field columns start hidden; the fixed ones shown, 150 wide but the glyph's 24.
  EXPECT_FALSE(grid.Column(grid.ColumnByTag(107)).Visible);
  EXPECT_TRUE(grid.Column(grid.ColumnByTag(cgcStatus)).Visible);
  EXPECT_EQ(grid.Column(0).Width, 24);
  EXPECT_EQ(grid.Column(1).Width, 150);
  ASSERT_EQ(grid.RowCount(), 4);
  EXPECT_FALSE(grid.RowDrawn(0)) << "cells are written when a row is first drawn";
  const auto cell = [&](int tag, int row) { return grid.Cell(grid.ColumnByTag(tag), row); };
  EXPECT_EQ(cell(cgcName, 0), "Beta");
  EXPECT_EQ(cell(cgcDescription, 0), "two lines");
  EXPECT_EQ(cell(cgcType, 0), "Supply");
  EXPECT_EQ(cell(cgcType, 2), "") << "a type the list does not hold";
  EXPECT_EQ(cell(cgcOwner, 0), "Ann Zed");
  EXPECT_EQ(cell(cgcAssignee, 1), "Cy Doe");
  EXPECT_EQ(cell(cgcAssignee, 0), "(unassigned)");
  EXPECT_EQ(cell(cgcStatus, 0), "Approval");
  EXPECT_EQ(cell(107, 3), "250,000.00") << "the field's number format";
  EXPECT_EQ(cell(108, 0), "") << "no value, no default";
  // Glyph, weight and colour from the user's marks.
  EXPECT_EQ(grid.Glyph(0), cgiImportant);
  EXPECT_EQ(grid.Glyph(1), cgiUnread);
  EXPECT_EQ(grid.Glyph(2), cgiToDo);
  EXPECT_TRUE(grid.IsUnread(1));
  EXPECT_EQ(grid.RowColor(0), 0xFFCCCCu);
  EXPECT_EQ(grid.RowColor(2), 0xFFFFCCu);
  EXPECT_EQ(grid.RowColor(3), 0xFFFFFFu);
}

TEST_F(ContractGridFixture, SortingBreaksTiesByNameThenIdInAscendingOrderEitherWay) {
  TContractGridModel grid(nullptr);
  Fill(grid);
  const auto ids = [&] {
    std::vector<std::string> out;
    for (int row = 0; row < grid.RowCount(); ++row) out.push_back(grid.RowContract(row).GetContractID().GetAsString());
    return out;
  };
  struct TCase {
    int Tag;
    bool Ascending;
    std::vector<std::string> Ids;
  };
  const std::vector<TCase> cases = {
      // Three in Approval: alpha, then the two Betas by id text ("12" before "25").
      {cgcStatus, true, {"4", "3", "12", "25"}},
      {cgcStatus, false, {"3", "12", "25", "4"}},
      {cgcName, true, {"3", "12", "25", "4"}},
      // 1.2 and 1.7 are different values; an empty value sorts first.
      {107, true, {"25", "3", "12", "4"}},
      {107, false, {"4", "12", "3", "25"}},
      // An assignment time sorts after none.
      {cgcAssignedAt, true, {"12", "25", "4", "3"}},
      // Type names without regard to case: "nda" before "Supply", the unknown type (empty) first.
      {cgcType, true, {"25", "3", "12", "4"}},
      // Owner by last name, then first: the two without an owner (by name), Young, Zed.
      {cgcOwner, true, {"25", "4", "3", "12"}},
  };
  for (const TCase& c : cases) {
    grid.Sort(grid.ColumnByTag(c.Tag), c.Ascending);
    EXPECT_EQ(ids(), c.Ids) << "column " << c.Tag << (c.Ascending ? " ascending" : " descending");
  }
}

// The sort takes its keys once; it must order as comparing the names with AnsiCompareText and
// the ids as text in every comparison did: letters beyond ASCII, folds that change a text's
// length, names equal but for case (ties by id as text: "10" before "7"), empty names.
TEST_F(ContractGridFixture, SortingOnKeysTakenOnceOrdersAsComparingTheTextsDid) {
  const std::vector<std::string> names = {
      "\xC3\x89""clair", "\xC3\xA9""clair", "eclair", "Stra\xC3\x9F""e", "STRASSE", "strasse", "\xE1\xBA\x9E",
      "\xC3\x9F", "\xCE\xA9", "\xCF\x89", "zeta", "Zeta", "Zeta ", "10", "9", "", "_x", "a", "A", "ab",
      "\xC3\x84", "\xC3\xA4", "\xF0\x9F\x98\x80", "\xEF\xBC\xA1", "\xEF\xBD\x81", "a b", "a\x7F"};
  struct TContractRow {
    std::string Id, Name;
    int State;
  };
  std::vector<TContractRow> rows;
  std::string xml = "<qn:contracts>";
  for (size_t i = 0; i < names.size() * 2; ++i) {
    // Every name twice, with ids whose text order differs from their numbers.
    const TContractRow row{std::to_string(i % 2 ? 7 + i : 100 + i), names[i % names.size()], 1 + static_cast<int>(i % 3)};
    rows.push_back(row);
    xml += "<qn:contract contractid=\"" + row.Id + "\" name=\"" + row.Name + "\" contractstateid=\"" +
           std::to_string(row.State) + "\"/>";
  }
  Contracts = TQVDataObjectFactory::CreateObjectFromXML<TQVContracts>(WithQn(xml + "</qn:contracts>"), true);
  TContractGridModel grid(nullptr);
  Fill(grid);
  for (const int tag : {cgcName, cgcStatus})
    for (const bool ascending : {true, false}) {
      std::vector<TContractRow> expected = rows;
      std::stable_sort(expected.begin(), expected.end(), [&](const TContractRow& a, const TContractRow& b) {
        int result = tag == cgcStatus ? a.State - b.State : AnsiCompareText(a.Name, b.Name);
        if (result != 0) return ascending ? result < 0 : result > 0;
        result = AnsiCompareText(a.Name, b.Name);
        return result != 0 ? result < 0 : a.Id < b.Id;
      });
      grid.Sort(grid.ColumnByTag(tag), ascending);
      std::vector<std::string> want, got;
      for (const TContractRow& row : expected) want.push_back(row.Id);
      for (int row = 0; row < grid.RowCount(); ++row) got.push_back(grid.RowContract(row).GetContractID().GetAsString());
      EXPECT_EQ(got, want) << "column " << tag << (ascending ? " ascending" : " descending");
    }
}

TEST_F(ContractGridFixture, SettingsKeepTheLayoutAndSkipColumnsThatAreGone) {
  TContractGridModel grid(nullptr);
  Fill(grid);
  auto settings = TQVDataObjectFactory::CreateObjectFromXML<TQVGridSettings>(WithQn(
      "<qn:gridsettings>"
      "<qn:gridcolumnsettings columnid=\"107\" width=\"90\" sorted=\"1\" sortascending=\"0\"/>"
      "<qn:gridcolumnsettings columnid=\"109\" visible=\"1\" width=\"80\"/>"
      "<qn:gridcolumnsettings columnid=\"-5\" visible=\"0\" width=\"70\"/>"
      "<qn:gridcolumnsettings columnid=\"-1\" width=\"300\"/>"
      "</qn:gridsettings>"),
      true);
  grid.LoadGridSettings(*settings);
  grid.SetContractList(&Contracts->GetList());
  std::vector<int> tags;
  for (int col = 0; col < grid.ColumnCount(); ++col) tags.push_back(grid.Column(col).Tag);
  // The deleted field's setting is skipped; the listed columns lead in their order.
  EXPECT_EQ(tags, (std::vector<int>{107, -5, -1, 0, -2, -3, -4, -6, -7, 108}));
  EXPECT_TRUE(grid.Column(0).Visible) << "no visible attribute reads as visible";
  EXPECT_FALSE(grid.Column(1).Visible);
  EXPECT_EQ(grid.Column(2).Width, 300);
  // Sorted as stored: by the decimal field, descending.
  EXPECT_EQ(grid.RowContract(0).GetContractID().GetAsString(), "4");
  // Captured back, the layout reads the same.
  const TXMLNode captured = LoadXML(grid.CaptureGridSettings()->GetXML());
  const std::vector<TXMLNode> columns = ChildElements(captured);
  ASSERT_EQ(columns.size(), 10u);
  EXPECT_EQ(columns[0].GetAttribute("columnid"), "107");
  EXPECT_EQ(columns[0].GetAttribute("width"), "90");
  EXPECT_EQ(columns[0].GetAttribute("sorted"), "1");
  EXPECT_EQ(columns[0].GetAttribute("sortascending"), "0");
  EXPECT_EQ(columns[1].GetAttribute("visible"), "0");
}

// The quick search waits 1000 ms after the last keystroke; Enter applies it at once. Hidden
// rows count in the filters-applied figure.
TEST_F(ContractGridFixture, QuickSearchRunsOneSecondAfterTheLastKeystroke) {
  TManualLoop loop;
  TContractGridModel grid(&loop);
  Fill(grid);
  int lastHidden = -1;
  grid.OnFiltersApplied = [&](int, int hidden) { lastHidden = hidden; };
  grid.SetQuickSearchText("bet");
  loop.Advance(600);
  grid.SetQuickSearchText("beta");
  loop.Advance(999);
  EXPECT_EQ(Names(grid, true).size(), 4u) << "the second keystroke started the wait again";
  EXPECT_TRUE(grid.QuickSearchPending());
  loop.Advance(1);
  EXPECT_EQ(Names(grid, true), (std::vector<std::string>{"Beta", "Beta"}));
  EXPECT_EQ(lastHidden, 2);
  EXPECT_FALSE(grid.QuickSearchPending());
  // Upper and lower case alike, in any shown column (owner here); Enter does not wait.
  grid.SetQuickSearchText("YOUNG");
  grid.AcceptQuickSearch();
  EXPECT_EQ(Names(grid, true), (std::vector<std::string>{"alpha"}));
  // A hidden column is not searched.
  grid.SetQuickSearchText("250,000");
  grid.AcceptQuickSearch();
  EXPECT_TRUE(Names(grid, true).empty());
  grid.SetColumnVisible(grid.ColumnByTag(107), true);
  EXPECT_EQ(Names(grid, true), (std::vector<std::string>{"Gamma"}));
}

TEST_F(ContractGridFixture, HideFiltersHideWhatTheyFindAndFiltersThatAreGoneLeaveTheEnabledList) {
  TManualLoop loop;
  TContractGridModel grid(&loop);
  grid.FilterCollection().SetXML(WithQn(
      "<qn:contractfilters received=\"1\"><qn:contractfilter contractfilterid=\"61\" name=\"Old ones\" received=\"1\">"
      "<qn:contractsearch received=\"1\"><qn:searchresults><qn:contract contractid=\"12\"/></qn:searchresults>"
      "</qn:contractsearch></qn:contractfilter></qn:contractfilters>"));
  Fill(grid);
  auto enabled = TQVDataObjectFactory::CreateObjectFromXML<TQVContractManagementEnabledFilters>(
      WithQn("<qn:contractmanagementenabledfilters><qn:contractmanagementenabledfilter contractfilterid=\"77\"/>"
             "<qn:contractmanagementenabledfilter contractfilterid=\"61\"/></qn:contractmanagementenabledfilters>"),
      true);
  int hidden = -1;
  grid.OnFiltersApplied = [&](int, int count) { hidden = count; };
  grid.SetEnabledFilters(*enabled);
  EXPECT_EQ(Names(grid, true), (std::vector<std::string>{"alpha", "Beta", "Gamma"}));
  EXPECT_EQ(hidden, 1);
  ASSERT_EQ(grid.EnabledFilters().GetList().Count(), 1) << "filter 77 no longer exists";
  EXPECT_EQ(grid.EnabledFilters().GetList().GetItem(0).GetContractFilterID().GetAsString(), "61");
  // Five minutes on, the results are stale and would be asked for again.
  loop.Advance(FilterResultsLifetimeMs);
  EXPECT_FALSE(grid.FilterCollection().GetList().GetItem(0).GetSearch().GetReceived().GetAsBoolean());
  // Switched off in the menu: every row shows again.
  auto items = grid.FilterItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0].Checked);
  grid.ToggleFilter("61");
  EXPECT_EQ(Names(grid, true).size(), 4u);
  EXPECT_EQ(hidden, 0);
}

// ---- Against the stand-in -----------------------------------------------------------------------

class ContractGridService : public ContractService {
protected:
  void SetUp() override {
    ContractService::SetUp();
    RegisterSchemaDataObjects();
    RegisterContractSearchDataObjects();
  }

  // A shared folder's contracts in full records, as the tree loads them.
  std::unique_ptr<TQVContractFolder> Folder(TQuarnelServer& session, const std::string& id) {
    auto folder = TQVDataObjectFactory::CreateObjectFromXML<TQVContractFolder>(
        WithQn("<qn:contractfolder contractfolderid=\"" + id + "\" returnfullrecords=\"0\"/>"), true);
    RequestDataObject(session, *folder);
    TContractPagination::LoadContracts(folder->GetContracts(), &session);
    return folder;
  }

  std::unique_ptr<TQVContractTypes> Types(TQuarnelServer& session) {
    auto types = TQVDataObjectFactory::CreateObjectFromXML<TQVContractTypes>(WithQn("<qn:contracttypes/>"), true);
    RequestDataObject(session, *types);
    return types;
  }
};

TEST_F(ContractGridService, AFoldersContractsBecomeTheGridsRows) {
  auto session = Session();
  auto folder = Folder(*session, "7403");
  auto types = Types(*session);
  TContractGridModel grid(nullptr);
  grid.Session = [&]() -> TQuarnelServer& { return *session; };
  grid.SetContractTypes(types.get());
  grid.SetContractList(&folder->GetContracts().GetList());
  EXPECT_EQ(Names(grid), (std::vector<std::string>{"Northwind Packaging - corrugated cartons 2026",
                                                    "Credit Pack Ltd. - display stands 2026"}));
  EXPECT_EQ(grid.Cell(grid.ColumnByTag(cgcType), 0), "Master services agreement");
  EXPECT_EQ(grid.Cell(grid.ColumnByTag(cgcStatus), 1), "Expired");
  EXPECT_EQ(grid.Cell(grid.ColumnByTag(cgcDescription), 0),
            "Master services agreement for corrugated cartons. Region: Northern Europe.");
  // The sample's marks on 7001: read and important.
  EXPECT_EQ(grid.Glyph(0), cgiImportant);
  EXPECT_EQ(grid.Glyph(1), cgiUnread);
}

TEST_F(ContractGridService, MarksAndTagsAreSentAndSeenInTheNextSessionOfTheSameUserOnly) {
  {
    auto session = Session();
    auto folder = Folder(*session, "7403");
    TContractGridModel grid(nullptr);
    grid.Session = [&]() -> TQuarnelServer& { return *session; };
    grid.SetContractList(&folder->GetContracts().GetList());
    ASSERT_EQ(grid.RowCount(), 2);
    ASSERT_TRUE(grid.IsUnread(1));
    // Picking the one unread row's cell makes it read on the service.
    grid.SelectRow(1, false);
    grid.SelectCell(1);
    EXPECT_FALSE(grid.IsUnread(1));
    grid.SetRowTag(1, cutToDo);
    grid.SetRowRead(0, false);
    // The same value again sends nothing.
    const size_t before = Service->Requests().size();
    grid.SetRowTag(1, cutToDo);
    EXPECT_EQ(Service->Requests().size(), before);
  }
  const auto marks = [&](TQuarnelServer& session, const char* id) {
    auto contract = Contract(session, id);
    TQVContractUserSettings& settings = contract->GetUserSettings();
    return std::make_pair(settings.GetContractUserMarkID().GetMark(), settings.GetContractUserTagID().GetTag());
  };
  auto again = Session();
  EXPECT_EQ(marks(*again, "7010"), std::make_pair(1, cutToDo));
  EXPECT_EQ(marks(*again, "7001"), std::make_pair(0, cutImportant)) << "the tag stays as it was";
  // Another user keeps the sample's marks.
  auto other = Session("bidder", "bidder");
  EXPECT_EQ(marks(*other, "7001"), std::make_pair(1, cutImportant));
  EXPECT_EQ(marks(*other, "7010").first, 0);
}

TEST_F(ContractGridService, TheOwnerColumnNamesTheOwnerOfAContractJustCreatedOrGivenAnotherOwner) {
  auto session = Session();
  auto contract = NewOwnedContract("7103", "Reams Ltd - corrugated pads 2028");
  // The owner's names are the service's to give, not the client's.
  contract->GetOwnerFirstName().SetAsString("Someone");
  ASSERT_TRUE(UpdateDataObject(*session, *contract));
  const std::string id = contract->GetContractID().GetAsString();
  // The answer is what the folders and the grid take for a contract just created.
  auto shown = TQVUpdateContracts::Create();
  shown->AddContract().SetXML(contract->GetXML());
  TContractGridModel grid(nullptr);
  grid.Session = [&]() -> TQuarnelServer& { return *session; };
  grid.SetContractList(&shown->GetList());
  ASSERT_EQ(grid.RowCount(), 1);
  EXPECT_EQ(grid.Cell(grid.ColumnByTag(cgcOwner), 0), "Tess Tester");
  EXPECT_EQ(contract->GetOwnerUserID().GetAsString(), "42");

  // Another owner in the next session: the stored contract names the new one.
  auto again = Session();
  auto edited = Contract(*again, id);
  TQVContractParty& party = edited->GetParties().GetList().GetItem(0);
  party.GetAttendees().GetItem(0).GetIsOwner().SetAsBoolean(false);
  TQVContractPartyAttendee& next = party.AddAttendee();
  next.GetUserID().SetAsString("44");
  next.GetIsOwner().SetAsBoolean(true);
  ASSERT_TRUE(UpdateDataObject(*again, *edited));
  auto stored = Contract(*Session(), id);
  EXPECT_EQ(stored->GetOwnerUserID().GetAsString(), "44");
  EXPECT_EQ(stored->GetOwnerName(), "Dis Abled");
}

TEST_F(ContractGridService, AMarkTheServiceRefusesLeavesTheRowAsItWas) {
  auto session = Session();
  auto gone = TQVDataObjectFactory::CreateObjectFromXML<TQVContracts>(
      WithQn("<qn:contracts><qn:contract contractid=\"999999\" name=\"Gone\"/></qn:contracts>"), true);
  TContractGridModel grid(nullptr);
  grid.Session = [&]() -> TQuarnelServer& { return *session; };
  grid.SetContractList(&gone->GetList());
  EXPECT_EQ(contract_test::ErrorOf([&] { grid.SetRowTag(0, cutImportant); }), "The contract 999999 does not exist; it may have been deleted.");
  EXPECT_EQ(grid.RowColor(0), 0xFFFFFFu);
  EXPECT_EQ(grid.RowContract(0).GetUserSettings().GetContractUserTagID().GetTag(), 0);
}

// ---- The workbook -------------------------------------------------------------------------------

std::filesystem::path Scratch() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "contractgrid.XXXXXX").string();
    return std::filesystem::path(mkdtemp(pattern.data()));
  }();
  return folder;
}

// "key<TAB>value" lines of what openpyxl reads; empty when openpyxl is not installed.
std::map<std::string, std::string> ReadWithOpenpyxl(const std::filesystem::path& file) {
  std::map<std::string, std::string> result;
  if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0) return result;
  const std::string command =
      "/usr/bin/python3 '" + SourceDir() + "/tests/client/contracts/read_workbook.py' '" + file.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << output;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    if (const size_t tab = line.find('\t'); tab != std::string::npos) result[line.substr(0, tab)] = line.substr(tab + 1);
    start = end + 1;
  }
  return result;
}

std::string Magic(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  char bytes[2] = {0, 0};
  in.read(bytes, 2);
  return std::string(bytes, 2);
}

TEST_F(ContractGridFixture, TheExportedWorkbookHoldsTheGridAsShown) {
  TContractGridModel grid(nullptr);
  Fill(grid);
  grid.SetColumnVisible(grid.ColumnByTag(107), true);
  grid.SetColumnVisible(grid.ColumnByTag(cgcDescription), false);
  grid.SetQuickSearchText("beta");
  grid.AcceptQuickSearch();
  const std::filesystem::path xlsx = Scratch() / "list.XLSX";
  const std::filesystem::path xls = Scratch() / "list.xls";
  const std::filesystem::path all = Scratch() / "all.xlsx";
  grid.ExportSelectedColumns(xlsx.string());
  grid.ExportSelectedColumns(xls.string());
  grid.ExportAllColumns(all.string());
  EXPECT_EQ(Magic(xlsx), "PK") << "\".XLSX\" is an Excel 2007 workbook";
  EXPECT_EQ(Magic(xls), "\xD0\xCF") << "any other name the binary format";

  for (const std::filesystem::path& file : {xlsx, xls}) {
    SCOPED_TRACE(file.string());
    TSheetWorkbook book;
    book.LoadFromFile(file.string());
    ASSERT_EQ(book.SheetCount(), 1);
    const TSheetWorksheet& sheet = book.Sheet(0);
    EXPECT_EQ(sheet.Name(), "Contract List");
    // No glyph column: Name first, the decimal field ninth (B is the hidden description).
    EXPECT_EQ(sheet.RawText(0, 0), "Contract Name");
    EXPECT_EQ(sheet.RawText(7, 0), "Annual value");
    EXPECT_EQ(sheet.RawText(0, 1), "Beta");
    EXPECT_EQ(sheet.CellType(7, 1), sctFloat);
    EXPECT_DOUBLE_EQ(sheet.Cell(7, 1)->Number, 1.7);
    EXPECT_EQ(sheet.CellType(8, 1), sctEmpty) << "an empty date writes no cell";
    // alpha's assignment time is a date-time value.
    EXPECT_EQ(sheet.CellType(5, 2), sctFloat);
    EXPECT_NEAR(sheet.Cell(5, 2)->Number, grid.RowContract(1).GetAssignedAt().GetAsDateTime(), 1e-6);
    EXPECT_TRUE(SheetFormatIsDate(book.Style(sheet.Cell(5, 2)->Style).NumberFormat));
    // Rows the quick search hides are hidden; so is the column hidden in the grid.
    EXPECT_FALSE(sheet.RowHidden(1));
    EXPECT_TRUE(sheet.RowHidden(2));
    EXPECT_TRUE(sheet.ColumnHidden(1));
    EXPECT_TRUE(sheet.ColumnHidden(8)) << "the date field's column is not shown";
    // Widths within 50 and 500 pixels.
    for (int col = 0; col <= 8; ++col) {
      const int pixels = TNextGridExportToExcel::UnitsToPixels(sheet.ColumnWidth(col));
      EXPECT_GE(pixels, 49) << col;
      EXPECT_LE(pixels, 501) << col;
    }
  }
  TSheetWorkbook book;
  book.LoadFromFile(all.string());
  EXPECT_FALSE(book.Sheet(0).ColumnHidden(1)) << "every column shown";
  EXPECT_EQ(book.Sheet(0).RawText(1, 1), "two lines");

  const std::map<std::string, std::string> read = ReadWithOpenpyxl(xlsx);
  if (read.empty()) GTEST_SKIP() << "python3-openpyxl is not installed";
  EXPECT_EQ(read.at("sheets"), "Contract List");
  EXPECT_EQ(read.at("A1"), "Contract Name");
  // The header's look is read by openpyxl: the project's readers keep number formats only.
  EXPECT_EQ(read.at("A1.bold"), "True");
  EXPECT_EQ(read.at("A1.fill"), "FFC0C0C0") << "the palette's grey nearest to #CCCCCC";
  EXPECT_EQ(read.at("A1.border"), "thin");
  EXPECT_EQ(read.at("A2"), "Beta");
  EXPECT_EQ(read.at("H2"), "1.7");
  EXPECT_EQ(read.at("F3.isdate"), "True");
  EXPECT_EQ(read.at("hidden.rows"), "3,5");
  EXPECT_EQ(read.at("hidden.columns"), "B,I");
}

TEST_F(ContractGridFixture, AnEmptyListExportsTheHeaderRowOnly) {
  TContractGridModel grid(nullptr);
  grid.SetFieldDefinitions(Definitions.get());
  const std::filesystem::path file = Scratch() / "empty.xlsx";
  grid.ExportSelectedColumns(file.string());
  TSheetWorkbook book;
  book.LoadFromFile(file.string());
  EXPECT_EQ(book.Sheet(0).LastRow(), 0);
  EXPECT_EQ(book.Sheet(0).RawText(0, 0), "Contract Name");
}

}  // namespace
