// The extra fields of bid workbooks: ranges and their texts, stepping through a range, the
// checks in their order, new fields' sort orders, and the final workbooks' list loading.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/projects/UnitQVEventExcelBidFields.h"
#include "client/projects/UnitQVProject.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using namespace projects_test;

// Cases give attributes only, so one left out of a case is missing from the XML, not present and
// empty.
std::unique_ptr<TQVEventExcelBidField> Field(const std::string& attributes) {
  return TQVDataObjectFactory::CreateObjectFromXML<TQVEventExcelBidField>(
      "<qn:eventexcelbidfield " + Qn + " " + attributes + "/>", true);
}

// The field is built outside the lambda, so an error raised while loading the XML would not be
// taken for a validation message.
std::string ValidationError(const std::string& attributes) {
  const auto field = Field(attributes);
  return ErrorOf([&] { field->Validate(); });
}

using ExcelBidFields = TDataObjectTest;

// Fills in what is checked ahead of the cells: sort order, field name and both worksheets. A case
// that appends cell attributes therefore gets as far as the cell checks. The trailing blank is
// needed because attributes are appended directly.
const std::string Column = "sortorder=\"1\" fieldname=\"Price\" identifierworksheet=\"Bids\" valueworksheet=\"Bids\" ";

}  // namespace

// Most invalid cases break more than one rule or stop just short of the next, so the expected
// message pins the order as well as the check. With values B2:B6 and identifiers A2:B3, for
// example, the counts differ too (five against four), but the shape of the identifier range is
// what gets reported.
TEST_F(ExcelBidFields, ValidationReportsTheFirstProblemInOrder) {
  // Selection type 1 takes a table instead of a value range with identifiers: it needs neither
  // field name nor identifiers, but at least two rows and two columns. B2:E9 passes, B2:B9 has a
  // single column, and the reversed E9:B2 is refused, although the reversed B6:B2 passes as a
  // plain value range.
  const struct {
    std::string Attributes;
    const char* Error;  // start of the message; "" when valid
  } cases[] = {
      // Single value cell without identifiers: both counts 1.
      {"sortorder=\"1\" fieldname=\"Terms\" valueworksheet=\"Bids\" valuestartcell=\"B2\"", ""},
      {"sortorder=\"1\" fieldname=\"Terms\" valueworksheet=\"Bids\" valuestartcell=\"B2\" valueendcell=\"B2\"", ""},
      {Column + "valuestartcell=\"B2\" valueendcell=\"B6\" identifierstartcell=\"A2\" identifierendcell=\"A6\"", ""},
      // A row of values against a column of identifiers of the same count.
      {Column + "valuestartcell=\"B2\" valueendcell=\"F2\" identifierstartcell=\"A3\" identifierendcell=\"A7\"", ""},
      // Reversed ranges of equal signed size are not refused.
      {Column + "valuestartcell=\"B6\" valueendcell=\"B2\" identifierstartcell=\"A6\" identifierendcell=\"A2\"", ""},
      {"fieldname=\"Price\" valueworksheet=\"Bids\" valuestartcell=\"B2\"", "Please specify the sort order."},
      {"sortorder=\"1\" eventexcelbidfieldselectiontypeid=\"4\"", "Unknown selection type"},
      {"sortorder=\"1\" valueworksheet=\"Bids\" valuestartcell=\"B2\"", "Please specify the field name."},
      {"sortorder=\"1\" fieldname=\"Price\" valuestartcell=\"B2\" valueendcell=\"B6\"",
       "An identifier worksheet is required"},
      {"sortorder=\"1\" fieldname=\"Price\" identifierworksheet=\"Bids\" valuestartcell=\"B2\" valueendcell=\"B6\"",
       "An identifier start cell is required"},
      {"sortorder=\"1\" fieldname=\"Price\" valuestartcell=\"B2\"", "Please specify the worksheet containing"},
      // Without a value start cell the field is no single cell, so identifiers come first.
      {"sortorder=\"1\" fieldname=\"Price\" valueworksheet=\"Bids\"", "An identifier worksheet is required"},
      {Column + "identifierstartcell=\"A2\"", "Please specify the field value start cell."},
      {Column + "valuestartcell=\"B2\" valueendcell=\"B6\" identifierstartcell=\"A2\" identifierendcell=\"A5\"",
       "The number of identifier cells must equal"},
      {Column + "valuestartcell=\"B2\" valueendcell=\"C6\" identifierstartcell=\"A2\" identifierendcell=\"A6\"",
       "The value range must be either a single row or column."},
      {Column + "valuestartcell=\"B2\" valueendcell=\"B6\" identifierstartcell=\"A2\" identifierendcell=\"B3\"",
       "The identifier range must be either a single row or column."},
      {Column + "valuestartcell=\"IW1\"", "The cell reference \"IW1\" is invalid."},
      // References are checked identifier start, identifier end, value start, value end.
      {Column + "valuestartcell=\"IW1\" valueendcell=\"B3\" identifierstartcell=\"A1\" identifierendcell=\"A99999\"",
       "The cell reference \"A99999\" is invalid."},
      {"sortorder=\"1\" eventexcelbidfieldselectiontypeid=\"1\" valueworksheet=\"Bids\" valuestartcell=\"B2\" "
       "valueendcell=\"E9\"",
       ""},
      {"sortorder=\"1\" eventexcelbidfieldselectiontypeid=\"1\" valuestartcell=\"B2\" valueendcell=\"E9\"",
       "Please specify the worksheet containing"},
      {"sortorder=\"1\" eventexcelbidfieldselectiontypeid=\"1\" valueworksheet=\"Bids\" valuestartcell=\"B2\" "
       "valueendcell=\"B9\"",
       "The specified range must contain at least two rows and two columns"},
      {"sortorder=\"1\" eventexcelbidfieldselectiontypeid=\"1\" valueworksheet=\"Bids\" valuestartcell=\"E9\" "
       "valueendcell=\"B2\"",
       "The specified range must contain at least two rows and two columns"},
      {"sortorder=\"1\" eventexcelbidfieldselectiontypeid=\"1\" valueworksheet=\"Bids\" valuestartcell=\"B2\" "
       "valueendcell=\"E65537\"",
       "The cell reference \"E65537\" is invalid."},
  };
  for (const auto& c : cases) {
    const std::string error = ValidationError(c.Attributes);
    // An empty expectation needs a test of its own: every string starts with "", so the prefix
    // test below would accept any error as valid. For the others, rfind with position 0 matches
    // only at the start, so a case may give just the beginning of a long message.
    if (*c.Error == '\0')
      EXPECT_EQ(error, "") << c.Attributes;
    else
      EXPECT_EQ(error.rfind(c.Error, 0), 0u) << c.Attributes << "\n  gave: " << error;
  }
}

// Both ranges treat a missing start cell differently. The value range is still read, giving column
// 0 and row -1 for the empty start beside the real end, while the identifier range stays all zero
// even when its end cell is set. The text is empty in both cases.
TEST_F(ExcelBidFields, RangesAndTheirTexts) {
  const struct {
    std::string Attributes;
    // The numbers are left column, top row, right column, bottom row, counted from 1: B2:B6 is {2,
    // 2, 2, 6}. A start without an end gives a range of one cell, and reversed corners keep their
    // order, so D9:B2 is {4, 9, 2, 2}.
    TExcelCellRange Values, Identifiers;
    const char* ValueText;
    const char* IdentifierText;
    // True when there is a start cell and the end cell is missing or written the same. The texts
    // are compared, not the positions, so b2 to B2 covers one cell and still does not count as
    // single.
    bool Single;
  } cases[] = {
      {"valuestartcell=\"B2\" valueendcell=\"B6\" identifierstartcell=\"A2\" identifierendcell=\"A6\"",
       {2, 2, 2, 6}, {1, 2, 1, 6}, "B2:B6", "A2:A6", false},
      {"valuestartcell=\"B2\"", {2, 2, 2, 2}, {}, "B2", "", true},
      {"valuestartcell=\"b2\" valueendcell=\"B2\"", {2, 2, 2, 2}, {}, "b2:B2", "", false},  // exact comparison
      {"valuestartcell=\"D9\" valueendcell=\"B2\" identifierendcell=\"A2\"", {4, 9, 2, 2}, {}, "D9:B2", "", false},
      {"valueendcell=\"B2\"", {0, -1, 2, 2}, {}, "", "", false},
  };
  for (const auto& c : cases) {
    const auto field = Field(c.Attributes);
    EXPECT_EQ(field->GetValueRange(), c.Values) << c.Attributes;
    EXPECT_EQ(field->GetIdentifierRange(), c.Identifiers) << c.Attributes;
    EXPECT_EQ(field->GetValueRangeText(), c.ValueText) << c.Attributes;
    EXPECT_EQ(field->GetIdentifierRangeText(), c.IdentifierText) << c.Attributes;
    EXPECT_EQ(field->IsSingleValueCell(), c.Single) << c.Attributes;
  }
}

TEST_F(ExcelBidFields, NextCellInRangeWalksRowsThenTheLastColumn) {
  // Feeds each answer back in as the next position until the function returns false, and lists the
  // cells visited, the start included.
  const auto walk = [](const TExcelCellRange& range, int column, int row) {
    std::string cells = std::to_string(column) + "," + std::to_string(row);
    // No range below contains position 0,0. When the first call already returns false, the checks
    // after the loop can hold only if the function wrote the current position into c and r, so
    // callers may read them after the end as well.
    int c = 0, r = 0;
    while (TQVEventExcelBidField::NextCellInRange(range, column, row, c, r)) {
      column = c;
      row = r;
      cells += " " + std::to_string(column) + "," + std::to_string(row);
    }
    EXPECT_EQ(c, column);  // the end leaves the position as it was
    EXPECT_EQ(r, row);
    return cells;
  };
  EXPECT_EQ(walk({2, 3, 4, 3}, 2, 3), "2,3 3,3 4,3");        // a row, left to right
  EXPECT_EQ(walk({2, 3, 2, 5}, 2, 3), "2,3 2,4 2,5");        // a column, top to bottom
  // Cell 2,4 is not visited: once the last column is reached, the walk goes down in it and does
  // not return to the left. Only a single row or column is covered completely, which is the shape
  // validation demands of value and identifier ranges.
  EXPECT_EQ(walk({2, 3, 3, 4}, 2, 3), "2,3 3,3 3,4");        // a rectangle: along the row, then down
  EXPECT_EQ(walk({2, 4, 2, 2}, 2, 4), "2,4");                // reversed: the start cell only
  // The start lies directly left of the range, yet the walk does not enter it; a position outside
  // ends at once.
  EXPECT_EQ(walk({2, 2, 4, 2}, 1, 2), "1,2");                // outside the range
  EXPECT_EQ(walk({2, 2, 4, 2}, 3, 9), "3,9");
}

// The new number is the highest sort order plus one, but never below 1. Orders 2 and 7 give 8,
// while -5 beside a field without an order gives 1. An order that is no number, such as x, does
// not disturb the others: with 3 beside it the result is 4.
TEST_F(ExcelBidFields, AddFieldNumbersAfterTheHighestSortOrder) {
  const struct {
    const char* Children;
    int Expected;
  } cases[] = {
      {"", 1},
      {"<qn:eventexcelbidfield sortorder=\"2\"/><qn:eventexcelbidfield sortorder=\"7\"/>", 8},
      {"<qn:eventexcelbidfield sortorder=\"-5\"/><qn:eventexcelbidfield/>", 1},
      {"<qn:eventexcelbidfield sortorder=\"x\"/><qn:eventexcelbidfield sortorder=\"3\"/>", 4},
  };
  for (const auto& c : cases) {
    const auto fields = TQVDataObjectFactory::CreateObjectFromXML<TQVEventExcelBidFields>(
        "<qn:eventexcelbidfields " + Qn + " internaleventid=\"42\">" + c.Children + "</qn:eventexcelbidfields>", true);
    // Doubles as the index of the new field, which is appended at the end of the list.
    const int before = fields->GetList().Count();
    TQVEventExcelBidField& added = fields->AddField();
    EXPECT_EQ(added.GetSortOrder().GetAsInteger(), c.Expected) << c.Children;
    EXPECT_EQ(added.GetInternalEventID().GetAsString(), "42");
    ASSERT_EQ(fields->GetList().Count(), before + 1);
    // Comparing addresses shows that AddField returns the list's own object and not a copy, so
    // changes made through the reference reach the list.
    EXPECT_EQ(&fields->GetList().GetItem(before), &added);
    EXPECT_TRUE(added.IsNew());
  }
  const auto fields = TQVDataObjectFactory::CreateObjectFromXML<TQVEventExcelBidFields>(
      "<qn:eventexcelbidfields " + Qn + " internaleventid=\"42\"/>", true);
  // The first added field counts for the second although it was never stored: 1, then 2.
  fields->AddField();
  EXPECT_EQ(fields->AddField().GetSortOrder().GetAsInteger(), 2);
}

TEST_F(ExcelBidFields, ServiceAnswersLoadIntoTheRegisteredClasses) {
  // Has to run before the registry is used below, where the class is found by the element's name.
  RegisterProjectDataObjects();
  const auto bids = TQVDataObjectFactory::CreateObjectFromXML<TQVFinalExcelBids>(
      "<qn:finalexcelbids " + Qn + " internaleventid=\"42\">"
      "<qn:excelbid excelbidid=\"5\" eventattendeeid=\"71\" filename=\"a.xls\" url=\"http://h/a\"/>"
      "<qn:excelbid excelbidid=\"6\" eventattendeeid=\"72\" filename=\"b.xlsx\" url=\"http://h/b\"/>"
      "</qn:finalexcelbids>",
      true);
  ASSERT_EQ(bids->GetList().Count(), 2);
  EXPECT_EQ(bids->GetList().GetItem(1).GetFileName().GetAsString(), "b.xlsx");
  EXPECT_EQ(bids->GetList().GetItem(0).GetEventAttendeeID().GetAsString(), "71");
  // No class is named here: the root element decides which one is created, and the cast below
  // checks the choice. The object stays owned by loaded; fields only points into it.
  const auto loaded = CreateRegisteredDataObject("<qn:eventexcelbidfields " + Qn +
                                                 "><qn:eventexcelbidfield sortorder=\"1\"/></qn:eventexcelbidfields>");
  auto* fields = dynamic_cast<TQVEventExcelBidFields*>(loaded.get());
  // Must be an ASSERT, since the next line dereferences the pointer.
  ASSERT_NE(fields, nullptr);
  EXPECT_EQ(fields->GetList().GetItem(0).GetSortOrder().GetAsInteger(), 1);
  for (const char* element : {"qn:eventexcelbidfield", "qn:excelbid", "qn:finalexcelbids"})
    EXPECT_GE(QVDataObjectRegistry().IndexOf(element), 0) << element;
}
