/*
 * Keeps the cell ranges to be collected from bid workbooks, checks them, and adds new ones to a
 * project's list. Cell references are stored as text and turned into a TExcelCellRange on request
 * by the helpers in the anonymous namespace. Validate tests the texts before it asks for the
 * ranges, so its size checks work on references already accepted. The ClassInfo descriptors tie
 * the classes to their XML elements.
 */
#include "client/projects/UnitQVEventExcelBidFields.h"

#include <algorithm>

#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/projects/UnitQuarnelExcelUtilities.h"

// Item, list and parent are defined in this order because statics in one source file are
// initialised from top to bottom, and each later descriptor takes an earlier one as an argument.
const TQVDataObjectClass TQVEventExcelBidField::ClassInfo =
    TQVDataObjectClass::Of<TQVEventExcelBidField>("TQVEventExcelBidField").WithElementName("qn:eventexcelbidfield");
const TQVDataObjectListClass TQVEventExcelBidFieldList::ClassInfo =
    TQVDataObjectListClass::Of<TQVEventExcelBidFieldList>("TQVEventExcelBidFieldList")
        .WithItemClass(TQVEventExcelBidField::ClassInfo);
const TQVDataObjectClass TQVEventExcelBidFields::ClassInfo =
    TQVDataObjectClass::Of<TQVEventExcelBidFields>("TQVEventExcelBidFields")
        .WithElementName("qn:eventexcelbidfields")
        .WithList(TQVEventExcelBidFieldList::ClassInfo, "qn:eventexcelbidfield");
const TQVDataObjectClass TQVExcelBid::ClassInfo =
    TQVDataObjectClass::Of<TQVExcelBid>("TQVExcelBid").WithElementName("qn:excelbid");
const TQVDataObjectListClass TQVExcelBidList::ClassInfo =
    TQVDataObjectListClass::Of<TQVExcelBidList>("TQVExcelBidList").WithItemClass(TQVExcelBid::ClassInfo);
const TQVDataObjectClass TQVFinalExcelBids::ClassInfo =
    TQVDataObjectClass::Of<TQVFinalExcelBids>("TQVFinalExcelBids")
        .WithElementName("qn:finalexcelbids")
        .WithList(TQVExcelBidList::ClassInfo, "qn:excelbid");

namespace {

// An empty end means a one-cell range: "B2" alone gives Left 2, Top 2, Right 2, Bottom 2, while
// "B2" and "D5" give 2, 2, 4, 5.
TExcelCellRange RangeOf(const std::string& start, const std::string& end) {
  const std::string& last = end.empty() ? start : end;
  return {CellReferenceColumn(start), CellReferenceRow(start), CellReferenceColumn(last), CellReferenceRow(last)};
}

std::string RangeText(const std::string& start, const std::string& end) {
  if (start.empty()) return {};
  return end.empty() ? start : Format("%s:%s", {start, end});
}

bool OneRowOrColumn(const TExcelCellRange& r) { return r.Left == r.Right || r.Top == r.Bottom; }

// Both ends count, hence the + 1: B2:B6 is (6 - 2 + 1) * (2 - 2 + 1) = 5. The casts widen the
// arithmetic first, since a full worksheet has more cells than a 32-bit int can hold.
long long CellCount(const TExcelCellRange& r) {
  return (static_cast<long long>(r.Bottom) - r.Top + 1) * (static_cast<long long>(r.Right) - r.Left + 1);
}

}  // namespace

TExcelCellRange TQVEventExcelBidField::GetIdentifierRange() {
  const std::string start = GetIdentifierStartCell().GetAsString();
  // With no start cell, an end cell on its own is ignored.
  if (start.empty()) return {};
  return RangeOf(start, GetIdentifierEndCell().GetAsString());
}

TExcelCellRange TQVEventExcelBidField::GetValueRange() {
  return RangeOf(GetValueStartCell().GetAsString(), GetValueEndCell().GetAsString());
}

std::string TQVEventExcelBidField::GetIdentifierRangeText() {
  return RangeText(GetIdentifierStartCell().GetAsString(), GetIdentifierEndCell().GetAsString());
}

std::string TQVEventExcelBidField::GetValueRangeText() {
  return RangeText(GetValueStartCell().GetAsString(), GetValueEndCell().GetAsString());
}

bool TQVEventExcelBidField::IsSingleValueCell() {
  const std::string start = GetValueStartCell().GetAsString();
  if (start.empty()) return false;
  const std::string end = GetValueEndCell().GetAsString();
  return end.empty() || end == start;
}

bool TQVEventExcelBidField::NextCellInRange(const TExcelCellRange& range, int column, int row, int& newColumn,
                                            int& newRow) {
  // The position arrives by value, so a caller may pass the same variables as input and output and
  // loop until the result is false.
  newColumn = column;
  newRow = row;
  if (row < range.Top || row > range.Bottom || column < range.Left || column > range.Right) return false;
  if (column < range.Right) {
    newColumn = column + 1;
    return true;
  }
  // The column stays at Right instead of going back to Left, so the walk reaches every cell only
  // in a single row or column; in A1:B2 it goes A1, B1, B2 and stops.
  if (row < range.Bottom) {
    newRow = row + 1;
    return true;
  }
  return false;
}

bool TQVEventExcelBidField::Validate() {
  if (!GetSortOrder().HasValue()) throw EQVExcelBidFieldError(Translate(SErrorSortOrderRequired));
  // Empty text passes here; whether a cell must be filled in is decided separately.
  const auto checkReference = [this](TQVStringProperty& cell) {
    const std::string text = cell.GetAsString();
    if (!text.empty() && !IsValidCellReference(text))
      throw EQVExcelBidFieldError(Format(Translate(SErrorInvalidCellReference), {text}));
  };
  const auto requireValueCells = [this] {
    if (GetValueWorksheet().GetAsString().empty()) throw EQVExcelBidFieldError(Translate(SErrorValueWorksheetRequired));
    if (GetValueStartCell().GetAsString().empty()) throw EQVExcelBidFieldError(Translate(SErrorValueStartCellRequired));
  };
  const int selection = GetSelectionTypeID().GetAsInteger();
  if (selection == ebstRowOrColumn) {
    if (GetFieldName().GetAsString().empty()) throw EQVExcelBidFieldError(Translate(SErrorFieldNameRequired));
    if (!IsSingleValueCell()) {
      if (GetIdentifierWorksheet().GetAsString().empty())
        throw EQVExcelBidFieldError(Translate(SErrorIdentifierWorksheetRequired));
      if (GetIdentifierStartCell().GetAsString().empty())
        throw EQVExcelBidFieldError(Translate(SErrorIdentifierStartCellRequired));
    }
    // Has to come before GetValueRange, which, unlike GetIdentifierRange, does not test for an
    // empty start.
    requireValueCells();
    checkReference(GetIdentifierStartCell());
    checkReference(GetIdentifierEndCell());
    checkReference(GetValueStartCell());
    checkReference(GetValueEndCell());
    const TExcelCellRange values = GetValueRange();
    if (!OneRowOrColumn(values)) throw EQVExcelBidFieldError(Translate(SErrorInvalidValueRange));
    const TExcelCellRange identifiers = GetIdentifierRange();
    if (!OneRowOrColumn(identifiers)) throw EQVExcelBidFieldError(Translate(SErrorInvalidIdentifierRange));
    // A missing identifier range counts as one cell, to match a single value. Only the counts are
    // compared, so values in B2:B6 may go with identifiers in C1:G1, five each.
    const long long identifierCount = identifiers == TExcelCellRange{} ? 1 : CellCount(identifiers);
    if (CellCount(values) != identifierCount) throw EQVExcelBidFieldError(Translate(SErrorCellCountsDiffer));
    return true;
  }
  if (selection == ebstTable) {
    requireValueCells();
    checkReference(GetValueStartCell());
    checkReference(GetValueEndCell());
    const TExcelCellRange r = GetValueRange();
    // A difference of 0 means a single column or row, as with an empty end cell, and a reversed
    // range goes negative. B2:D5 passes with 2 and 3.
    if (r.Right - r.Left <= 0 || r.Bottom - r.Top <= 0) throw EQVExcelBidFieldError(Translate(SErrorInvalidTableRange));
    return true;
  }
  throw EQVExcelBidFieldError(SErrorUnknownSelectionType);
}

TQVEventExcelBidField& TQVEventExcelBidFields::AddField() {
  TQVEventExcelBidFieldList& list = GetList();
  int highest = 0;
  for (int i = 0; i < list.Count(); ++i) {
    int order = 0;
    // Orders that do not parse as integers are skipped, while fields marked as deleted still
    // count. Orders 1, 5 and blank give the new field 6; an empty list gives it 1.
    if (TryStrToInt(list.GetItem(i).GetSortOrder().GetText(), order)) highest = std::max(highest, order);
  }
  std::unique_ptr<TQVEventExcelBidField> field = TQVEventExcelBidField::CreateNewChild(*this);
  TQVEventExcelBidField& added = *field;
  added.GetInternalEventID().SetAsString(GetInternalEventID().GetAsString());
  added.GetSortOrder().SetAsInteger(highest + 1);
  AddItem(std::move(field));
  return added;
}

void RegisterEventExcelBidFieldDataObjects() {
  RegisterDataObjectClass(TQVEventExcelBidField::ClassInfo);
  RegisterDataObjectClass(TQVEventExcelBidFields::ClassInfo);
  RegisterDataObjectClass(TQVExcelBid::ClassInfo);
  RegisterDataObjectClass(TQVFinalExcelBids::ClassInfo);
}
