// The supplier network without widgets: the wrappers, the results grid's columns, ticks, cells
// and sorting, and the import batch built from ticked network companies.
#include "client/suppliers/UnitQVSupplierNetwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataParser.h"
#include "client/schemas/UnitFrameQVImportSchemaField.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "client/suppliers/UnitSupplierNetworkImport.h"
#include "client/suppliers/UnitSupplierNetworkResults.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Goes on the root of each XML text built here; the fragments nested inside use the qn: prefix
// without declaring it again.
constexpr const char* NetQn = "xmlns:qn=\"quarnel-node-2.2\"";

// Gives the XML element behind a data object so that a test can run paths on it. The cast is to a
// reference, so an object with another parser throws std::bad_cast instead of giving a null node.
TXMLNode ElementOf(const TQVDataObject& object) {
  return dynamic_cast<const TQVDataParserMSXML&>(object.Parser()).GetNode();
}

// Two profile types; the second places Country again, and a hidden field and a deleted page.
const std::string SchemasXml = std::string("<qn:schemas ") + NetQn + " schematypeid=\"1\">" +
                               "<qn:schema schemaid=\"1\" name=\"Company\">"
                               "<qn:schemapage schemapageid=\"11\" name=\"General\">"
                               "<qn:schemafield schemafielddefinitionid=\"801\"/>"
                               "<qn:schemafield schemafielddefinitionid=\"803\"/>"
                               "<qn:schemafield schemafielddefinitionid=\"804\" isvisible=\"0\"/></qn:schemapage>"
                               "<qn:schemapage schemapageid=\"12\" name=\"Gone\" isdeleted=\"1\">"
                               "<qn:schemafield schemafielddefinitionid=\"805\"/></qn:schemapage>"
                               "<qn:schemapage schemapageid=\"13\" name=\"Finance\">"
                               "<qn:schemafield schemafielddefinitionid=\"806\"/></qn:schemapage></qn:schema>"
                               "<qn:schema schemaid=\"2\" name=\"Quality\">"
                               "<qn:schemapage schemapageid=\"21\" name=\"Certification\">"
                               "<qn:schemafield schemafielddefinitionid=\"802\"/>"
                               "<qn:schemafield schemafielddefinitionid=\"801\"/></qn:schemapage></qn:schema>"
                               "</qn:schemas>";

// Definitions 804 and 805 exist although their fields are not to be shown, so a definition alone
// must not produce a column. Only 806 has a format and a default value.
const std::string DefinitionsXml =
    std::string("<qn:schemafielddefinitions ") + NetQn + " schematypeid=\"1\">" +
    "<qn:schemafielddefinition schemafielddefinitionid=\"801\" schemafieldtypeid=\"0\" fieldname=\"Country\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"802\" schemafieldtypeid=\"1\" fieldname=\"Certifications\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"803\" schemafieldtypeid=\"5\" fieldname=\"Employees\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"804\" schemafieldtypeid=\"0\" fieldname=\"Hidden\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"805\" schemafieldtypeid=\"0\" fieldname=\"OnGonePage\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"806\" schemafieldtypeid=\"6\" fieldname=\"Revenue\""
    " numericfieldformat=\"#,##0\" defaultvalue=\"0\"/>"
    "</qn:schemafielddefinitions>";

// The values are pasted in as raw attributes named Field_ and the definition id, so the caller
// must escape them for XML. Type 1, the default, makes a bidder company; the batch test passes 0
// for one that must be refused.
std::string Company(const std::string& id, const std::string& name, const std::string& values,
                    const std::string& type = "1") {
  return "<qn:company companyid=\"" + id + "\" name=\"" + name + "\" permissionusertypeid=\"" + type +
         "\"><qn:quickschemainstance hassafefieldnames=\"true\" " + values + "/></qn:company>";
}

// Sets up two profile types, their field definitions and one company already imported, 77003. A
// test then calls Load with its companies and works on Grid.
class SupplierNetwork : public ::testing::Test {
protected:
  void SetUp() override {
    // The namespace text is global, so the previous value is kept for TearDown; otherwise it would
    // leak into tests that run later.
    FSaved = GQVDataObjectXMLNamespaces;
    GQVDataObjectXMLNamespaces = NetQn;
    RegisterSchemaDataObjects();
    RegisterCompanyDataObjects();
    Schemas = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemas>(SchemasXml, true);
    Definitions = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(DefinitionsXml, true);
    Imported = TQVDataObjectFactory::CreateObjectFromXML<TQVSupplierNetworkImportedCompanies>(
        std::string("<qn:suppliernetworkimportedcompanies ") + NetQn +
            "><qn:companies><qn:company companyid=\"77003\" name=\"Cobalt Forge\"/></qn:companies>"
            "</qn:suppliernetworkimportedcompanies>",
        true);
  }
  void TearDown() override { GQVDataObjectXMLNamespaces = FSaved; }

  // Can be called repeatedly in one test. Grid itself is kept, so its sorting carries over from
  // one list to the next.
  void Load(const std::vector<std::string>& companies) {
    std::string xml = std::string("<qn:companies ") + NetQn + ">";
    for (const std::string& company : companies) xml += company;
    // The grid's rows point into the list it shows.
    Grid.SetCompanies(nullptr);
    Companies = TQVDataObjectFactory::CreateObjectFromXML<TQVCompanies>(xml + "</qn:companies>", true);
    Grid.SetDefinitions(Definitions.get(), Schemas.get(), Imported.get());
    Grid.SetCompanies(&Companies->GetList());
  }
  // Gives the company ids in the order in which the grid shows its rows, which is how the sorting
  // tests read their result.
  std::vector<std::string> Ids() {
    std::vector<std::string> ids;
    for (int row = 0; row < Grid.RowCount(); ++row) ids.push_back(Grid.RowCompany(row).GetCompanyID().GetAsString());
    return ids;
  }

  std::unique_ptr<TQVSchemas> Schemas;
  std::unique_ptr<TQVSchemaFieldDefinitions> Definitions;
  std::unique_ptr<TQVSupplierNetworkImportedCompanies> Imported;
  std::unique_ptr<TQVCompanies> Companies;
  // Grid is given plain pointers to the objects above, which the fixture owns. Members are
  // destroyed in reverse order, so declaring Grid after them means it goes first.
  TSupplierNetworkResultsModel Grid;

private:
  std::string FSaved;
};

TEST_F(SupplierNetwork, WrappersCarryTheOrdinaryElementAndNeedTheNetworkRight) {
  auto search = TQVSupplierNetworkSearch::Create();
  search->GetSearch().RootGroup();
  // GetXML writes the wrapper element; the ordinary search element has to appear inside the
  // request.
  EXPECT_NE(search->GetXML().find("<qn:suppliernetworksearch"), std::string::npos);
  EXPECT_NE(search->GetRequestXML().find("<qn:companysearch"), std::string::npos);
  EXPECT_EQ(search->GetViewPermissionConsts(), TPermissionConsts{SupplierNetworkPermission});
  EXPECT_EQ(TQVSupplierNetworkCompany::Create()->GetViewPermissionConsts(), TPermissionConsts{520});
  // New profile types and field definitions are company profiles; an answer's own type stays.
  auto schemas = TQVSupplierNetworkSchemas::Create();
  EXPECT_EQ(schemas->GetSchemas().GetSchemaTypeID().GetAsInteger(), 1);
  auto definitions = TQVSupplierNetworkFieldDefinitions::Create();
  EXPECT_EQ(definitions->GetFieldDefinitions().GetSchemaTypeID().GetAsInteger(), 1);
  // The type 1 set at creation is just a starting value: XML that states schematypeid 2 replaces
  // it.
  definitions->SetXML(std::string("<qn:suppliernetworkfielddefinitions ") + NetQn +
                      "><qn:schemafielddefinitions schematypeid=\"2\"/></qn:suppliernetworkfielddefinitions>");
  EXPECT_EQ(definitions->GetFieldDefinitions().GetSchemaTypeID().GetAsInteger(), 2);
  // The wrapped object is found again, not made twice.
  auto company = TQVSupplierNetworkCompany::Create();
  company->GetCompany().GetName().SetAsString("Alder");
  // Feeding the object its own XML makes the wrapper find its inner company again. The count of
  // one child element below would be 2 if a fresh company had been added beside it.
  company->SetXML(company->GetXML());
  EXPECT_EQ(company->GetCompany().GetName().GetAsString(), "Alder");
  EXPECT_EQ(ElementOf(*company).SelectNodes("*").Count(), 1);
  EXPECT_TRUE(Imported->Contains("77003"));
  EXPECT_FALSE(Imported->Contains("77004"));
  // An empty id is not found, so a company that has no id yet is not taken for an imported one.
  EXPECT_FALSE(Imported->Contains(""));
}

TEST_F(SupplierNetwork, ColumnsFollowTheShownFieldsOfTheProfileTypesOncePerDefinition) {
  // The list has no companies: the columns come from the profile types and definitions alone.
  Load({});
  std::vector<std::string> headers;
  for (int c = 0; c < Grid.ColumnCount(); ++c) headers.push_back(Grid.Column(c).Header);
  // After the three fixed columns, General gives Country and Employees, Finance gives Revenue and
  // Certification gives Certifications. Field 804 is hidden, page Gone is deleted, and the second
  // placing of 801 adds no column.
  EXPECT_EQ(headers, (std::vector<std::string>{"", "", "Company Name", "Country", "Employees", "Revenue", "Certifications"}));
  EXPECT_EQ(Grid.Column(0).Tag, sncTick);
  // A field's column is tagged with its definition id, so it can be found by that id wherever it
  // stands.
  EXPECT_EQ(Grid.Column(3).Tag, 801);
  const std::vector<TSupplierNetworkChooserPage> pages = Grid.ChooserPages();
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].Caption, "General");
  // The entries are column numbers: 3 is Country and 4 is Employees.
  EXPECT_EQ(pages[0].Columns, (std::vector<int>{3, 4}));
  EXPECT_EQ(pages[2].Caption, "Certification");
  // Country is listed on this page too, pointing to the same column 3, so switching it on either
  // page affects one column. The order is that of the page, not of the grid.
  EXPECT_EQ(pages[2].Columns, (std::vector<int>{6, 3}));
  EXPECT_FALSE(Grid.HasRows());
}

TEST_F(SupplierNetwork, ImportedCompaniesCannotBeTicked) {
  Load({Company("77001", "Alder Castings", ""), Company("77002", "Baltic Forge", ""),
        Company("77003", "Cobalt Forge", ""), Company("77004", "Delta Timber", "")});
  // The names are already in alphabetical order, so the default sort leaves Cobalt at row 2; the
  // next line checks this.
  const int cobalt = 2;
  ASSERT_EQ(Ids(), (std::vector<std::string>{"77001", "77002", "77003", "77004"}));
  EXPECT_EQ(Grid.Row(cobalt).State, snsImported);
  // The refusal shows in the return value, and the state stays imported.
  EXPECT_FALSE(Grid.Toggle(cobalt));
  EXPECT_EQ(Grid.Row(cobalt).State, snsImported);
  Grid.CheckAll();
  EXPECT_EQ(Grid.Row(cobalt).State, snsImported);
  EXPECT_EQ(Grid.Row(0).State, snsTicked);
  // The result is a list of its own holding the ticked companies: CheckAll passes over Cobalt, so
  // three of the four are returned.
  std::unique_ptr<TQVCompanies> ticked = Grid.GetCheckedCompanies();
  std::vector<std::string> names;
  for (int i = 0; i < ticked->GetList().Count(); ++i) names.push_back(ticked->GetList().GetItem(i).GetName().GetAsString());
  EXPECT_EQ(names, (std::vector<std::string>{"Alder Castings", "Baltic Forge", "Delta Timber"}));
  Grid.UncheckAll();
  EXPECT_EQ(Grid.Row(cobalt).State, snsImported);
  EXPECT_EQ(Grid.GetCheckedCompanies()->GetList().Count(), 0);
  // The space bar: the first row toggles, the others take its state, the imported one stays.
  Grid.Toggle(1);
  Grid.ToggleRows({0, 1, 2, 3});
  EXPECT_EQ(Grid.Row(0).State, snsTicked);
  EXPECT_EQ(Grid.Row(1).State, snsTicked);
  EXPECT_EQ(Grid.Row(2).State, snsImported);
  EXPECT_EQ(Grid.Row(3).State, snsTicked);
  // An import that succeeds marks its companies, ticked or not.
  auto now = TQVDataObjectFactory::CreateObjectFromXML<TQVSupplierNetworkImportedCompanies>(
      std::string("<qn:suppliernetworkimportedcompanies ") + NetQn +
          "><qn:companies><qn:company companyid=\"77003\"/><qn:company companyid=\"77001\"/></qn:companies>"
          "</qn:suppliernetworkimportedcompanies>",
      true);
  // Row 0 was ticked and becomes imported, so it leaves the ticked ones: of rows 0, 1 and 3 two
  // remain.
  Grid.SetImportedCompanies(now.get());
  EXPECT_EQ(Grid.Row(0).State, snsImported);
  EXPECT_EQ(Grid.Row(1).State, snsTicked);
  EXPECT_EQ(Grid.GetCheckedCompanies()->GetList().Count(), 2);
}

TEST_F(SupplierNetwork, CellsShowTheFlattenedValuesAsTheirFieldsFormatThem) {
  // A text of exactly 200 characters is the longest one shown whole.
  const std::string long200(200, 'x');
  // 197 and 4 characters make 201, one over the limit. The cell keeps the first 197 and adds three
  // dots, so the shown text is 200 long again.
  const std::string long201 = std::string(197, 'y') + "zzzz";
  struct TCase {
    const char* Name;
    std::string Values;
    int Tag;
    std::string Shown;
  };
  // The line marks are escaped because they sit in an attribute, and each turns into one space.
  // The format #,##0 drops the fraction, so 1234567.4 shows as 1,234,567. Text that is not a
  // number passes through without an error.
  const TCase cases[] = {
      {"a text", "Field_801=\"Poland\"", 801, "Poland"},
      {"no value and no default", "", 801, ""},
      {"no value but a default", "", 806, "0"},
      {"a number in its format", "Field_806=\"1234567.4\"", 806, "1,234,567"},
      {"an integer without format", "Field_803=\"42\"", 803, "42"},
      {"line marks of a long text in any case", "Field_802=\"ISO 9001&lt;br /&gt;ISO 14001&lt;BR /&gt;IATF\"", 802,
       "ISO 9001 ISO 14001 IATF"},
      {"200 characters whole", "Field_801=\"" + long200 + "\"", 801, long200},
      {"201 characters cut", "Field_801=\"" + long201 + "\"", 801, std::string(197, 'y') + "..."},
      {"a number the service wrote badly is shown as sent", "Field_806=\"lots\"", 806, "lots"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Load({Company("77001", "Alder", c.Values)});
    // The column is looked up by tag, so the cases do not depend on where the field stands in the
    // grid.
    EXPECT_EQ(Grid.CellText(Grid.ColumnByTag(c.Tag), 0), c.Shown);
  }
  EXPECT_EQ(Grid.CellText(Grid.ColumnByTag(sncName), 0), "Alder");
}

TEST_F(SupplierNetwork, SortingPutsMissingValuesFirstAndBreaksTiesByNameThenId) {
  // The rows are deliberately out of order. Alpha and alpha differ just in case, 77004 and 77005
  // share the value 10, and Gamma has no value.
  Load({Company("77005", "beta", "Field_803=\"10\""), Company("77002", "Alpha", "Field_803=\"9\""),
        Company("77004", "alpha", "Field_803=\"10\""), Company("77001", "Gamma", ""),
        Company("77003", "Delta", "Field_803=\"100\"")});
  // The name column sorts first, without regard to case, then by id.
  EXPECT_EQ(Ids(), (std::vector<std::string>{"77002", "77004", "77005", "77003", "77001"}));
  // The column number stays valid through the later loads because the definitions and profile
  // types do not change.
  const int employees = Grid.ColumnByTag(803);
  Grid.Sort(employees, true);
  // Integers by value (9 < 10 < 100, not as text); missing first; equal values by name.
  EXPECT_EQ(Ids(), (std::vector<std::string>{"77001", "77002", "77004", "77005", "77003"}));
  Grid.Sort(employees, false);
  // Descending reverses the values, so the missing one goes to the end, but the two rows with 10
  // still stand by ascending name: alpha, then beta.
  EXPECT_EQ(Ids(), (std::vector<std::string>{"77003", "77004", "77005", "77002", "77001"}));
  // The tick column by state (Delta is imported, Gamma ticked), ties by name both ways.
  Grid.Toggle(Grid.RowCount() - 1);
  // The states rank as unticked, ticked, imported. Descending therefore puts Delta first, then
  // Gamma, then the three unticked rows by name.
  Grid.Sort(Grid.ColumnByTag(sncTick), false);
  EXPECT_EQ(Ids(), (std::vector<std::string>{"77003", "77001", "77002", "77004", "77005"}));
  // New results keep the sorted column and direction.
  Load({Company("77009", "Zulu", "Field_803=\"1\""), Company("77008", "Yankee", "Field_803=\"2\"")});
  Grid.Sort(employees, false);
  Load({Company("77009", "Zulu", "Field_803=\"1\""), Company("77008", "Yankee", "Field_803=\"2\"")});
  EXPECT_EQ(Ids(), (std::vector<std::string>{"77008", "77009"}));
}

// The sort takes its keys once; it must order as comparing the texts with AnsiCompareText in
// every comparison did, on the name, a text field and an integer field whose values are not all
// numbers (a number against a text compares as texts), missing values first, ties by name then
// id as text, in both directions.
TEST_F(SupplierNetwork, SortingOnKeysTakenOnceOrdersAsComparingTheTextsDid) {
  // Some literals are split after an escape because a hexadecimal escape takes in every hex digit
  // that follows: without the break, the c of "clair" or the final e would become part of the
  // byte.
  const std::vector<std::string> texts = {
      "\xC3\x89""clair", "\xC3\xA9""clair", "eclair", "Stra\xC3\x9F""e", "STRASSE", "\xE1\xBA\x9E", "\xC3\x9F",
      "\xCE\xA9", "\xCF\x89", "zeta", "Zeta", "10", "9", "_x", "a", "A", "\xC3\x84", "\xF0\x9F\x98\x80",
      "\xEF\xBC\xA1", "\xEF\xBD\x81", "a b"};
  // Covers a missing value, a negative number, texts that are not numbers, 007, which counts as 7,
  // and a repeated 10 that needs the tie rules.
  const std::vector<std::string> counts = {"", "10", "9", "100", "-3", "12a", "x", "007", "10"};
  struct TCompanyRow {
    std::string Id, Name, Country, Employees;
  };
  std::vector<TCompanyRow> rows;
  std::vector<std::string> companies;
  // Two rounds over the texts give each name two rows with different ids. Even rows get 100 + i
  // and odd ones 7 + i, so ids such as 100 and 8 occur, which order differently as text and as
  // numbers.
  for (size_t i = 0; i < texts.size() * 2; ++i) {
    const TCompanyRow row{std::to_string(i % 2 ? 7 + i : 100 + i), texts[i % texts.size()],
                          i % 5 == 0 ? std::string() : texts[(i * 7) % texts.size()], counts[i % counts.size()]};
    rows.push_back(row);
    std::string values;
    if (!row.Country.empty()) values += "Field_801=\"" + row.Country + "\" ";
    if (!row.Employees.empty()) values += "Field_803=\"" + row.Employees + "\"";
    companies.push_back(Company(row.Id, row.Name, values));
  }
  Load(companies);
  // The reference order for one column, without the tie rules: negative, zero or positive as the
  // first row sorts before, with or after the second.
  const auto compare = [](int tag, const TCompanyRow& a, const TCompanyRow& b) {
    if (tag == sncName) return AnsiCompareText(a.Name, b.Name);
    const std::string& x = tag == 801 ? a.Country : a.Employees;
    const std::string& y = tag == 801 ? b.Country : b.Employees;
    // An empty value against a filled one gives 0 - 1 = -1, so it sorts first; two empty ones give
    // 0 and go on to the tie rules.
    if (x.empty() || y.empty()) return int(!x.empty()) - int(!y.empty());
    int64_t m = 0, n = 0;
    // Both values must be numbers to be compared by value: 9 against 10 is less, but 9 against 12a
    // falls through to the text comparison and is greater.
    if (tag == 803 && TryStrToInt64(x, m) && TryStrToInt64(y, n)) return m < n ? -1 : m > n ? 1 : 0;
    return AnsiCompareText(x, y);
  };
  for (const int tag : {sncName, 801, 803})
    for (const bool ascending : {true, false}) {
      // From the grid's order before this sort: a number, a text and another number need not
      // order transitively, so the outcome depends on where the rows start.
      std::vector<TCompanyRow> expected;
      // Turns the ids shown back into full rows. The search result is used without a check because
      // the grid was loaded from these same rows, so each id is found.
      for (const std::string& id : Ids())
        expected.push_back(*std::find_if(rows.begin(), rows.end(), [&](const TCompanyRow& row) { return row.Id == id; }));
      // Just the column's own comparison is turned round for descending; name and then id,
      // compared as text, stay ascending in both directions.
      std::stable_sort(expected.begin(), expected.end(), [&](const TCompanyRow& a, const TCompanyRow& b) {
        int result = compare(tag, a, b);
        if (result != 0) return ascending ? result < 0 : result > 0;
        result = AnsiCompareText(a.Name, b.Name);
        return result != 0 ? result < 0 : a.Id < b.Id;
      });
      // The grid is sorted after the expected order is worked out, since that calculation starts
      // from the order the grid had before.
      Grid.Sort(Grid.ColumnByTag(tag), ascending);
      std::vector<std::string> want;
      for (const TCompanyRow& row : expected) want.push_back(row.Id);
      EXPECT_EQ(Ids(), want) << "column " << tag << (ascending ? " ascending" : " descending");
    }
}

TEST_F(SupplierNetwork, NetworkValuesBecomeOneCellEachInTheImportLines) {
  struct TCase {
    std::string Text;
    std::string Cell;
  };
  // An empty value gives an empty cell without quotes. A carriage return and a line feed each
  // become a space, so the pair gives two; quotes inside are doubled, and a comma is kept because
  // the cell is quoted.
  const TCase cells[] = {{"", ""},
                         {"plain", "\"plain\""},
                         {"two\r\nlines", "\"two  lines\""},
                         {"say \"hi\"", "\"say \"\"hi\"\"\""},
                         {"a,b", "\"a,b\""}};
  for (const TCase& c : cells) EXPECT_EQ(SupplierNetworkCsvCell(c.Text), c.Cell) << c.Text;

  // The first company has a quoted word and a line feed inside one value, both escaped in the XML;
  // the second has no values at all.
  Load({Company("77001", "Alder", "Field_801=\"Poland\" Field_802=\"ISO &quot;A&quot;&#10;ISO B\""),
        Company("77002", "Baltic", "")});
  // The four fields match the grid's field columns in order: the hidden field and the one on the
  // deleted page are not offered, and Country comes once.
  const std::vector<TQVSchemaFieldDefinition*> offered = SupplierNetworkImportDefinitions(*Schemas, *Definitions);
  ASSERT_EQ(offered.size(), 4u);
  // One heading line, then one line for each company, so two companies give three lines.
  const std::vector<std::string> lines = SupplierNetworkImportLines(*Companies, offered);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "\"Country\",\"Employees\",\"Revenue\",\"Certifications\"");
  // Employees and Revenue have no value and stay empty. Revenue's default of 0 is not filled in
  // here, although the grid shows it in the cell.
  EXPECT_EQ(lines[1], "\"Poland\",,,\"ISO \"\"A\"\" ISO B\"");
  // A company without values still has its row: the list view drops empty lines.
  EXPECT_EQ(lines[2], "\"\"");
  // Reads the line back with the same separator and quote: the two empty cells still count, giving
  // four parts, and the doubled quotes become single again.
  const std::vector<std::string> split = SplitLine(lines[1], ",", "\"");
  ASSERT_EQ(split.size(), 4u);
  EXPECT_EQ(split[3], "ISO \"A\" ISO B");
}

TEST_F(SupplierNetwork, TheBidderRoleIsTheFirstLiveAssignableBidderRole) {
  const TXMLNode roles = LoadXML(
      std::string("<qn:permissionroles ") + NetQn +
      "><qn:permissionrole permissionroleid=\"3\" name=\"Buyer\"><qn:permissionset permissionusertypeid=\"0\"/></qn:permissionrole>"
      "<qn:permissionrole permissionroleid=\"14\" name=\"Old\" isdeleted=\"1\"><qn:permissionset permissionusertypeid=\"1\"/></qn:permissionrole>"
      "<qn:permissionrole permissionroleid=\"15\" name=\"Supplier\"><qn:permissionset permissionusertypeid=\"1\"/></qn:permissionrole>"
      "<qn:permissionrole permissionroleid=\"16\" name=\"Key supplier\"><qn:permissionset permissionusertypeid=\"1\"/></qn:permissionrole>"
      "</qn:permissionroles>");
  EnsureQnSelection(roles);
  // With every role assignable, 3 is passed over for its user type 0 and 14 because it is deleted,
  // so 15 is the first left; 16 would also qualify but comes later.
  EXPECT_EQ(SupplierNetworkBidderRole(roles, [](const TXMLNode&) { return true; }), "15");
  // The callback gets the role's element and can turn a role down; the search then goes on to the
  // next one.
  EXPECT_EQ(SupplierNetworkBidderRole(roles, [](const TXMLNode& role) { return role.GetAttribute("permissionroleid") == "16"; }), "16");
  EXPECT_EQ(SupplierNetworkBidderRole(roles, [](const TXMLNode&) { return false; }), "");
}

// The batch for a table of choices: profiles to assign, profile fields mapped, the review right,
// and a sponsor among the ticked companies.
TEST_F(SupplierNetwork, TheBatchHoldsBidderCompaniesWithTheirUsersAsChosen) {
  auto profileTypes = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemas>(
      std::string("<qn:schemas ") + NetQn +
          "><qn:schema schemaid=\"21\" name=\"Quality\"><qn:schemapage><qn:schemafield schemafielddefinitionid=\"201\"/>"
          "</qn:schemapage></qn:schema></qn:schemas>",
      true);
  auto profileFields = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(
      std::string("<qn:schemafielddefinitions ") + NetQn +
          "><qn:schemafielddefinition schemafielddefinitionid=\"201\" schemafieldtypeid=\"0\" fieldname=\"Country\"/>"
          "</qn:schemafielddefinitions>",
      true);
  // Shape holds one text per company in the batch, made of name, network id, profile, mapped
  // value, review mark and users. Errors holds the messages for records that were refused.
  struct TCase {
    const char* Name;
    bool Profiles;
    bool MapFields;
    bool MayReview;
    std::vector<std::string> Shape;
    std::vector<std::string> Errors;
  };
  // The refused company is absent from Shape, and Cobalt behind it is still imported. With the
  // review right the profile's status is 0 instead of 1, and the review mark appears just for
  // Alder, the company with a mapped value.
  const TCase cases[] = {
      {"companies and users only", false, false, false,
       {"Alder:77001:-:Ann Ash/9001 Bo Berg/9002", "Cobalt:77003:-:Cy Cole/9003"},
       {"Record #2: This company cannot be imported because it is not a bidder company."}},
      {"profiles assigned, values mapped, unverified", true, true, false,
       {"Alder:77001:profile 21 status 1:values Poland:Ann Ash/9001 Bo Berg/9002",
        "Cobalt:77003:profile 21 status 1:Cy Cole/9003"},
       {"Record #2: This company cannot be imported because it is not a bidder company."}},
      {"reviewed with right 1406", true, true, true,
       {"Alder:77001:profile 21 status 0:values Poland:reviewed:Ann Ash/9001 Bo Berg/9002",
        "Cobalt:77003:profile 21 status 0:Cy Cole/9003"},
       {"Record #2: This company cannot be imported because it is not a bidder company."}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Baltic has type 0, which makes it the sponsor that must be refused as record 2.
    Load({Company("77001", "Alder", "Field_801=\"Poland\""), Company("77002", "Baltic", "", "0"),
          Company("77003", "Cobalt", "")});
    std::unique_ptr<TQVCompanies> ticked = TQVCompanies::Create();
    // Copies the companies through their XML into a separate list, sponsor included, as if the
    // user had ticked all three.
    for (int i = 0; i < Companies->GetList().Count(); ++i) ticked->AddCompany().SetXML(Companies->GetList().GetItem(i).GetXML());
    TQVImportListModel model;
    // Adds the profile's fields as possible targets. This has to happen before the columns are
    // mapped, or Country would have nothing to map to.
    if (c.MapFields) AddSchemaFields(model.FieldList(), profileTypes->GetList().GetItem(0), *profileFields);
    model.SetRecords(SupplierNetworkImportLines(*ticked, SupplierNetworkImportDefinitions(*Schemas, *Definitions)), 1, ",",
                     "\"");
    // The network's Country is definition 801 and the profile's is 201, so the ids cannot link
    // them; the shared name does.
    model.AutoMapColumns();
    int requests = 0;
    // The settings refer to the profile types, fields and definitions by pointer, so these must
    // outlive the builder.
    TSupplierNetworkImportSettings settings;
    settings.RoleId = "15";
    settings.SubdomainId = "7";
    settings.UserId = "42";
    if (c.Profiles) settings.Profiles = {&profileTypes->GetList().GetItem(0)};
    settings.Fields = &model.FieldList();
    settings.Definitions = profileFields.get();
    settings.MayReview = c.MayReview;
    // The network answers the full company with its users.
    settings.RequestCompany = [&requests](TQVSupplierNetworkCompany& wrapper) {
      ++requests;
      TQVCompany& company = wrapper.GetCompany();
      const std::string id = company.GetCompanyID().GetAsString();
      // Marks the company as answered, since no real response sets this here.
      company.GetReceived().SetAsBoolean(true);
      const auto user = [&](const char* userId, const char* first, const char* last) {
        TQVUser& added = company.GetUsers().AddUser();
        added.GetUserID().SetAsString(userId);
        added.GetFirstName().SetAsString(first);
        added.GetLastName().SetAsString(last);
        added.GetCompanyName().SetAsString(company.GetName().GetAsString());
        added.GetEmail().SetAsString(std::string(first) + "@" + id + ".example");
      };
      if (id == "77001") {
        user("9001", "Ann", "Ash");
        user("9002", "Bo", "Berg");
      } else {
        user("9003", "Cy", "Cole");
      }
    };
    auto batch = TQVImportCompanies::Create();
    TSupplierNetworkImportBuilder builder(*batch, *ticked, settings);
    // Begin comes before the first record and End after the last one. In between, the import model
    // calls the builder once for each record it processes.
    builder.Begin();
    const TQVImportOutcome outcome =
        model.ImportRows([&](TFrameQVImportRecord& record, bool&) { builder.ImportRecord(record); }, {});
    builder.End();
    // A refused record ends up as a message in the outcome instead of stopping the import.
    EXPECT_EQ(outcome.Messages, c.Errors);
    EXPECT_EQ(requests, 2) << "the sponsor is refused before its record is fetched";
    std::vector<std::string> shape;
    const TXMLNode root = ElementOf(*batch);
    EnsureQnSelection(root);
    for (const TXMLNode& company : root.SelectNodes("qn:importcompany")) {
      EXPECT_EQ(company.GetAttribute("permissionusertypeid"), "1");
      std::string text = company.GetAttribute("name") + ":" + company.GetAttribute("suppliernetworkcompanyid") + ":";
      // Companies without an assigned profile have no such element, which shows as a dash in the
      // shape.
      const TXMLNode profile = company.SelectSingleNode("qn:companyprofiles/qn:companyprofile");
      text += profile ? "profile " + profile.GetAttribute("schemaid") + " status " + profile.GetAttribute("reviewstatusid")
                      : std::string("-");
      // Searches at any depth below the instance, so the check does not depend on how the value is
      // nested.
      const TXMLNode value = company.SelectSingleNode("qn:schemainstance//*[@schemafielddefinitionid = \"201\"]");
      if (value) {
        // A value found under definition 201 with other content gives a question mark, so the
        // comparison of shapes fails visibly.
        text += ":values " + std::string(value.Xml().find("Poland") != std::string::npos ? "Poland" : "?");
        // The company must name the instance it contains; with different ids the values would not
        // belong to it.
        EXPECT_EQ(company.GetAttribute("schemainstanceid"), company.SelectSingleNode("qn:schemainstance").GetAttribute("schemainstanceid"));
      }
      // Reviewed Alder thus reads: name, id, "profile 21 status 0", "values Poland", "reviewed",
      // then the users, all separated by colons.
      if (company.SelectSingleNode(".//qn:schemainstancereviewvalue[@reviewstatusid = \"0\"]")) text += ":reviewed";
      text += ":";
      std::string users;
      for (const TXMLNode& user : company.SelectNodes("qn:users/qn:user")) {
        users += (users.empty() ? "" : " ") + user.GetAttribute("firstname") + " " + user.GetAttribute("lastname") + "/" +
                 user.GetAttribute("suppliernetworkuserid");
        const TXMLNode permissions = user.SelectSingleNode("qn:permissions");
        // Role 15 and subdomain 7 come from the settings: each imported user gets the chosen role
        // on that subdomain.
        EXPECT_TRUE(permissions && permissions.GetAttribute("permissionroleid") == "15" &&
                    permissions.GetAttribute("objectid") == "7");
        EXPECT_EQ(user.GetAttribute("allowduplicates"), "0");
        EXPECT_EQ(user.GetAttribute("permissionusertypeid"), "1");
        EXPECT_FALSE(user.GetAttribute("email").empty());
      }
      shape.push_back(text + users);
    }
    // Comparing the whole list also checks the number and order of companies, so an extra or
    // missing one fails here.
    EXPECT_EQ(shape, c.Shape);
  }
}

}  // namespace
