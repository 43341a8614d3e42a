/*
 * Turns the lines of a text file or worksheet into XML lots with items and, in some modes, lot
 * groups. SetLines splits the lines into rows of cells, and the column codes then say which field
 * each column holds. Finish checks that mapping, copies the rows, validates and evens out the
 * copies, and builds the XML from the rows still marked valid. Errors in the mapping or
 * contradictory data are thrown, while doubtful data leads to a question whose refusal ends the
 * import with false. The XML getters read what the last completed Finish left behind and choose by
 * the current Mode.
 */
#include "client/projects/UnitItemImport.h"

#include <algorithm>
#include <map>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/UnitSMUtilities.h"
#include "client/shell/UnitFrameQVImportData.h"
#include "client/shell/UnitImportFiles.h"
#include "client/projects/UnitCloneEvent.h"
#include "client/projects/UnitQuarnelExcelUtilities.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Indexed directly by field code, so the order must match the ifXxx constants. Entries with %s are
// completed in FieldCaption according to the direction of the event.
const char* const SImportFieldNames[ImportFieldCount] = {
    "_KImportFieldNames|< Ignore >",
    "_KImportFieldNames|Lot Group Name",
    "_KImportFieldNames|Lot Group Start Time",
    "_KImportFieldNames|Lot Group End Time",
    "_KImportFieldNames|Lot Name",
    "_KImportFieldNames|Item Name",
    "_KImportFieldNames|Part Number",
    "_KImportFieldNames|Description",
    "_KImportFieldNames|Weight",
    "_KImportFieldNames|Volume",
    "_KImportFieldNames|Original Price",
    "_KImportFieldNames|Start Price",
    "_KImportFieldNames|%s Price",
    "_KImportFieldNames|Qualification Price",
    "_KImportFieldNames|Priced Per",
    "_KImportFieldNames|Priced Per Units",
    "_KImportFieldNames|Est. Units",
    "_KImportFieldNames|Minimum Winning Bid %s(Nominal)",
    "_KImportFieldNames|Minimum Winning Bid %s(Percent)",
    "_KImportFieldNames|Minimum Bidder %s(Nominal)",
    "_KImportFieldNames|Minimum Bidder %s(Percent)",
    "_KImportFieldNames|Allow First Place Ties",
};

// Item attributes of codes 5 to 16 and their maximum lengths in characters (0: none).
struct TItemField {
  // The column code looked up in each row with CellOf; an unmapped code gives an empty cell.
  int Code;
  const char* Attribute;
  // Longer text is cut to this length without a question, not rejected.
  size_t MaxLength;
};
// Lot and lot group fields are absent because BuildResult writes them to the lot or group element
// instead of the item.
constexpr TItemField ItemFields[] = {
    {ifItemName, "name", 200},         {ifPartNumber, "partnumber", 200},  {ifDescription, "description", 0},
    {ifWeight, "weight", 0},           {ifVolume, "volume", 0},            {ifOriginalPrice, "originalprice", 0},
    {ifStartPrice, "startprice", 0},   {ifCeilingPrice, "ceilingprice", 0}, {ifQualificationPrice, "qualificationprice", 0},
    {ifPricedPer, "pricedper", 0},     {ifPricedPerUnits, "pricedperunits", 50}, {ifEstimatedUnits, "quantity", 0},
};

// Forward events use the floor and increment words, all others the ceiling and decrement words.
// The capitalised forms go into column captions, the lower-case ones into error messages.
const char* SFloor = "_CFloor|Floor";
const char* SCeiling = "_CCeiling|Ceiling";
const char* SIncrementCaption = "_CIncrementCaption|Increment";
const char* SDecrementCaption = "_CDecrementCaption|Decrement";
const char* SIncrementText = "_CIncrementText|increment";
const char* SDecrementText = "_CDecrementText|decrement";
const char* SNewLotName = "_CNewLotName|New Lot";
const char* SNewLotGroup = "_CNewLotGroup|New Lot Group";
const char* SImportErrorFieldAlreadySpecified =
    "_CErrorFieldAlreadySpecified|The field \"%s\" has been specified more than once.  All fields can only be "
    "specified once.  Please correct the error and try again.";
const char* SErrorWinningBidDecrementAlreadySpecified =
    "_CErrorWinningBidDecrementAlreadySpecified|More than one type of minimum winning bid %s has been specified for "
    "this lot.  You can not apply both a percent and a nominal winning bid %s to the same lot. Please correct the "
    "error and try again.";
const char* SErrorBidderDecrementAlreadySpecifiedOne =
    "_CErrorBidderDecrementAlreadySpecified|More than one type of minimum bidder %s has been specified for this lot.  "
    "You can not apply both a percent and a nominal bidder %s to the same lot. Please correct the error and try "
    "again.";
const char* SErrorForceLotGroupNoLiveEvent =
    "_CErrorForceLotGroupNoLiveEvent|No lot groups currently exist.  This import must specify a lot group name and "
    "either contain both a start and end time, or contain neither(undetermined date).  Please correct the error and "
    "try again.";
const char* SErrorForceLotGroupLiveEvent =
    "_CErrorForceLotGroupLiveEvent|No lot groups currently exist.  This import must specify a lot group name and "
    "contain both a start and end time.  Please correct the error and try again.";
const char* SErrorNoLiveEventNoLotGroupStartTime =
    "_CErrorNoLiveEventNoLotGroupStartTime|A lot group for an event with no live event must either contain both a "
    "start and end time, or contain neither(undetermined date).  Please correct the error and try again.";
const char* SErrorLotGroupTime =
    "_CErrorLotGroupTime|A lot group must contain both a start and end time. Please correct the error and try again.";
const char* SErrorNoLotGroup =
    "_CErrorNoLotGroup|Lot group start and end times are being imported without a specified lot group.  You must "
    "specify a lot group name or identification when importing lot groups.  Please correct the error and try again.";
const char* SErrorMissingLotAndItemName =
    "_CErrorMissingRequiredFields|The importation must specify the \"lot name\" and \"item name\" fields.  Select "
    "the field type by clicking on the column header of each field.";
const char* SErrorMissingItemName =
    "_CErrorMissingRequiredFields|The importation must specify the \"item name\" field.  Select the field type by "
    "clicking on the column header of each field.";
// Used only if every rejected row fails on Priced Per alone, even when that is a single row, hence
// "row(s)".
const char* SWarningPerUnitPricing =
    "_CWarningPerUnitPricing|WARNING: There are %d row(s) that cannot be imported.  The \"Priced Per\" field must be "
    "a numeric value. For instance, if the item is priced per 1 box, the \"Priced Per\" value is \"1\", and the "
    "\"Priced Per Units\" value is \"box\".  Would you like to continue importing all valid rows?";
const char* SWarningInvalidRecords =
    "_CWarningInvalidRecords|WARNING: There are %d rows that cannot be imported.  All item and lot group names must "
    "be at least one character, and weights, volumes, original prices, start prices, ceiling prices, qualification "
    "prices, priced per, quantities, and any bid/bidder decrements must be numeric. All start and end times must be "
    "a valid date time. Invalid rows will not be imported.  Would you like to continue importing all valid rows?";
const char* SWarningInvalidRecord =
    "_CWarningInvalidRecord|WARNING: There is one row that cannot be imported.  All item and lot group names must be "
    "at least one character, and weights, volumes, original prices, start prices, ceiling prices, qualification "
    "prices, priced per, quantities, and any bid/bidder decrements must be numeric. All start and end times must be "
    "a valid date time. This row will not be imported.  Would you like to continue importing all valid rows?";
const char* SWarningInvalidDecrementSingleLot =
    "_CWarningInvalidDecrementSingleLot|WARNING: Multiple values found in the column '%s' for this lot. All values "
    "in a specific column must be the same for a single lot. Would you like to continue the import using the first "
    "value specified for this lot?";
const char* SErrorBidDecrementAlreadySpecified =
    "_CErrorBidDecrementAlreadySpecified|More than one type of minimum winning bid %s has been specified for the lot "
    "named '%s'.  You can not apply both a percent and a nominal winning bid %s to the same lot. Please correct the "
    "error and try again.";
const char* SErrorBidderDecrementAlreadySpecified =
    "_CErrorBidderDecrementAlreadySpecified|More than one type of minimum bidder %s has been specified for the lot "
    "named '%s'.  You can not apply both a percent and a nominal bidder %s to the same lot. Please correct the error "
    "and try again.";
const char* SWarningInvalidDecrementMultipleLots =
    "_CWarningInvalidDecrementMultipleLots|WARNING: Multiple values found in the column '%s' for the lot '%s'. All "
    "values in a specific column must be the same for a single lot. Would you like to continue the import using the "
    "first value specified for this lot?";
const char* SErrorEndTime =
    "_CErrorEndTime|The end time for this lot group %s is set to end before the start time begins. Please correct "
    "this error and try again.";
const char* SWarningMultipleTimes =
    "_CWarningMultipleTimes|WARNING: There are multiple start and/or end times specified for this lot group %s.  "
    "Each lot group can contain only one start time and one end time. Would you like to continue the import using "
    "the first values specified as the start and end times for this lot group?";

// The same URI is written out in the LoadXML literals of BuildResult. They must change together,
// or appended elements would fall into another namespace than their roots.
constexpr const char* QnNamespace = "quarnel-node-2.2";

// Only tests whether the text parses as a number with a decimal point; the parsed value is
// dropped, since the XML receives the cell text itself.
bool IsDotNumber(const std::string& text) {
  Extended value = 0;
  return TryStrToFloatDot(text, value);
}

// Gives "(North)" for "North", but nothing for an empty name, so that a message never shows a bare
// "()".
std::string NameInParentheses(const std::string& name) { return name.empty() ? std::string() : "(" + name + ")"; }

}  // namespace

// The sheet index matters only for Excel files. Both readers fill the same list, so everything
// after this step works on plain lines whatever the source was.
std::vector<std::string> ReadImportFileLines(const std::string& fileName, int sheetIndex) {
  TStringList list;
  if (IsExcelFileName(fileName)) ReadWorksheetAsCsvLines(fileName, sheetIndex, list);
  else LoadImportTextLines(fileName, list);
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list[i]);
  return lines;
}

// ---- TItemImport ---------------------------------------------------------------------------------

TItemImport::TItemImport(std::string currentLotXml, int eventType, bool noLotGroup)
    : FCurrentLotXml(std::move(currentLotXml)), FEventType(eventType), FNoLotGroup(noLotGroup) {
  // Set in the body, once the members above hold the constructor's arguments.
  Mode = InitialMode();
}

// Takes the narrowest mode that is enabled: the current lot first, then one new lot, and otherwise
// one lot group.
TItemImportMode TItemImport::InitialMode() const {
  if (CurrentLotModeEnabled()) return TItemImportMode::imCurrentLot;
  if (SingleLotModesEnabled()) return TItemImportMode::imOneLot;
  return TItemImportMode::imOneLotGroup;
}

std::string TItemImport::Tr(const char* literal) const { return Translate(ImportItemsTextNamespace, literal); }

std::string TItemImport::DecrementWord() const { return Tr(IsForward() ? SIncrementText : SDecrementText); }

// An unknown code gives an empty caption. The code for "%s Price" becomes "Floor Price" in a
// forward event and "Ceiling Price" in any other.
std::string TItemImport::FieldCaption(int code) const {
  if (code < 0 || code >= ImportFieldCount) return {};
  const std::string caption = Tr(SImportFieldNames[code]);
  if (code == ifCeilingPrice) return Format(caption, {Tr(IsForward() ? SFloor : SCeiling)});
  // Relies on the four decrement codes being consecutive, from the nominal winning bid to the
  // percent bidder value.
  if (code >= ifBidDecrementNominal && code <= ifBidderDecrementPercent)
    return Format(caption, {Tr(IsForward() ? SIncrementCaption : SDecrementCaption)});
  return caption;
}

// A lot name makes sense only where the rows can form several named lots, and a group name only
// where they can form several groups. With one lot group the times are still offered, because the
// group itself is created with a fixed name.
bool TItemImport::FieldOffered(int code) const {
  const bool lotsAndItems = Mode == TItemImportMode::imLotsAndItems;
  const bool oneGroup = Mode == TItemImportMode::imOneLotGroup;
  if (code == ifLotName) return lotsAndItems || oneGroup;
  if (code == ifLotGroupName) return lotsAndItems;
  if (code == ifLotGroupStartTime || code == ifLotGroupEndTime) return lotsAndItems || oneGroup;
  return code >= 0 && code < ImportFieldCount;
}

// The width is reset first because RebuildPreview keeps the old one when it finds no cells.
// Without the reset, an empty file would inherit the columns of the file before it.
void TItemImport::SetLines(std::vector<std::string> lines) {
  FLines = std::move(lines);
  FColumnCount = 0;
  RebuildPreview();
}

void TItemImport::RebuildPreview() {
  FRows.clear();
  int count = 0;
  // StartRow counts from 1 and smaller values are treated as 1: with StartRow 3 the loop begins at
  // index 2 and skips two lines.
  for (size_t i = static_cast<size_t>(std::max(StartRow, 1) - 1); i < FLines.size(); ++i) {
    auto cells = SplitLine(FLines[i], Delimiter, Qualifier, false);
    if (cells.empty()) continue;
    count = std::max(count, static_cast<int>(cells.size()));
    FRows.push_back(std::move(cells));
  }
  // If StartRow lies past the last line there are no cells to count, so the former width stays and
  // the column codes survive until StartRow is lowered again.
  if (count > 0) FColumnCount = count;
  // Codes of columns that still exist are kept; added columns start as ignored.
  FCodes.resize(static_cast<size_t>(FColumnCount), ifIgnore);
  // Pads short rows to the common width: rows of 3 and 5 cells both end up with 5. OneValuePerLot
  // and LotGroupTimes index cells by column without a bounds check and depend on this.
  for (auto& row : FRows) row.resize(static_cast<size_t>(FColumnCount));
}

int TItemImport::ColumnCode(int column) const {
  return column >= 0 && column < static_cast<int>(FCodes.size()) ? FCodes[static_cast<size_t>(column)] : ifIgnore;
}

// A column out of range is ignored. The code is not checked here, yet CheckMapping uses it as an
// index, so it must lie between 0 and ImportFieldCount - 1.
void TItemImport::SetColumnCode(int column, int code) {
  if (column >= 0 && column < static_cast<int>(FCodes.size())) FCodes[static_cast<size_t>(column)] = code;
}

// Returns the leftmost match or -1. Once CheckMapping has passed, a code other than ifIgnore
// occurs at most once, so the first column is the only one.
int TItemImport::FirstColumnOf(int code) const {
  for (size_t i = 0; i < FCodes.size(); ++i)
    if (FCodes[i] == code) return static_cast<int>(i);
  return -1;
}

// An unmapped field and a blank cell both give an empty string, which lets later steps treat the
// two alike as "not given".
std::string TItemImport::CellOf(const TRow& row, int code) const {
  const int column = FirstColumnOf(code);
  if (column < 0 || column >= static_cast<int>(row.Cells.size())) return {};
  return row.Cells[static_cast<size_t>(column)];
}

// With one lot group the answer is true even if no group column is mapped, since the group is made
// by the import. With lots and items, groups exist only if their name is mapped.
bool TItemImport::ImportsLotGroups() const {
  return Mode == TItemImportMode::imOneLotGroup || (Mode == TItemImportMode::imLotsAndItems && HasCode(ifLotGroupName));
}

// Looks at the column codes alone, never at cell contents, and throws at the first broken rule.
// The later steps rely on it for unique columns and for start and end times being mapped together.
void TItemImport::CheckMapping() const {
  std::vector<bool> seen(ImportFieldCount, false);
  for (const int code : FCodes) {
    // Any number of columns may be ignored, so this code is exempt from the duplicate test.
    if (code == ifIgnore) continue;
    if (seen[static_cast<size_t>(code)])
      throw EItemImportError(Format(Tr(SImportErrorFieldAlreadySpecified), {FieldCaption(code)}));
    seen[static_cast<size_t>(code)] = true;
  }
  // Only a single lot makes two mapped kinds of decrement a contradiction. With several lots one
  // may use a percentage and another a nominal value, so CheckDecrementConflict tests those row by
  // row.
  const bool singleLot = Mode == TItemImportMode::imOneLot || Mode == TItemImportMode::imCurrentLot;
  const std::string word = DecrementWord();
  if (singleLot && HasCode(ifBidDecrementNominal) && HasCode(ifBidDecrementPercent))
    throw EItemImportError(Format(Tr(SErrorWinningBidDecrementAlreadySpecified), {word, word}));
  if (singleLot && HasCode(ifBidderDecrementNominal) && HasCode(ifBidderDecrementPercent))
    throw EItemImportError(Format(Tr(SErrorBidderDecrementAlreadySpecifiedOne), {word, word}));

  const bool g = HasCode(ifLotGroupName);
  const bool s = HasCode(ifLotGroupStartTime);
  const bool e = HasCode(ifLotGroupEndTime);
  // Type 4 is the case its messages call an event with no live event. It may leave both times out,
  // while other types must map both whenever groups are imported.
  const bool n = FEventType == 4;
  const bool o = Mode == TItemImportMode::imOneLotGroup;
  const bool lotsAndItems = Mode == TItemImportMode::imLotsAndItems;
  // s != e means that exactly one of the two times is mapped. These two tests come before the
  // general time rules so that an event without any lot group gets the message that also asks for
  // a group name.
  if (n && FNoLotGroup && lotsAndItems && (!g || s != e)) throw EItemImportError(Tr(SErrorForceLotGroupNoLiveEvent));
  if (!n && FNoLotGroup && lotsAndItems && (!g || !s || !e)) throw EItemImportError(Tr(SErrorForceLotGroupLiveEvent));
  // For type 4, a start column alone fails and no time columns pass. For other types, on the next
  // line, no time columns fail as well.
  if (n && (g || o) && s != e) throw EItemImportError(Tr(SErrorNoLiveEventNoLotGroupStartTime));
  if (!n && (g || o) && (!s || !e)) throw EItemImportError(Tr(SErrorLotGroupTime));
  // Times need a group to belong to: either a mapped name or the one group that the mode creates.
  if ((s || e) && !g && !o) throw EItemImportError(Tr(SErrorNoLotGroup));
  // Tested before the item name because its message names both fields.
  if (lotsAndItems && !HasCode(ifLotName)) throw EItemImportError(Tr(SErrorMissingLotAndItemName));
  if (!HasCode(ifItemName)) throw EItemImportError(Tr(SErrorMissingItemName));
}

// Sets Valid on each row and asks at most one question for the whole file. Rejected rows stay in
// the vector, so row indexes do not shift, and the later steps must skip them by this flag. False
// means that the user declined.
bool TItemImport::CheckRows(std::vector<TRow>& rows, IItemImportQuestions& questions) const {
  const bool groupsByName = Mode == TItemImportMode::imLotsAndItems && ImportsLotGroups();
  int invalid = 0;
  bool onlyPricedPer = true;
  for (auto& row : rows) {
    bool other = false;
    bool pricedPer = false;
    if (CellOf(row, ifItemName).empty()) other = true;
    if (groupsByName && CellOf(row, ifLotGroupName).empty()) other = true;
    // Blank times are accepted here; only text that does not parse makes the row invalid.
    // LotGroupTimes and BuildResult can therefore convert the times of valid rows.
    for (const int code : {ifLotGroupStartTime, ifLotGroupEndTime}) {
      const std::string cell = CellOf(row, code);
      TDateTime value = 0;
      if (!cell.empty() && !TryStrToDateTime(cell, value)) other = true;
    }
    // Walks the codes from weight to the last decrement as one range, so a new code placed in
    // between is tested as a number too. Priced Per Units is free text and is left out.
    for (int code = ifWeight; code <= ifBidderDecrementPercent; ++code) {
      if (code == ifPricedPerUnits) continue;
      const std::string cell = CellOf(row, code);
      if (cell.empty() || IsDotNumber(cell)) continue;
      (code == ifPricedPer ? pricedPer : other) = true;
    }
    row.Valid = !other && !pricedPer;
    if (!row.Valid) {
      ++invalid;
      // One other fault in any row is enough for the general warning. Rows with Priced Per "box"
      // and Weight "abc" give two invalid rows and the plural text.
      if (other) onlyPricedPer = false;
    }
  }
  if (invalid == 0) return true;
  std::string text;
  if (onlyPricedPer) text = Format(Tr(SWarningPerUnitPricing), {invalid});
  else if (invalid >= 2) text = Format(Tr(SWarningInvalidRecords), {invalid});
  else text = Tr(SWarningInvalidRecord);
  return questions.ConfirmWarning(text);
}

// Compares the two cells of one row, so mapping both kinds of column is fine as long as each row
// fills only one of them.
void TItemImport::CheckDecrementConflict(const TRow& row) const {
  const std::string word = DecrementWord();
  const std::string lotName = CellOf(row, ifLotName);
  if (!CellOf(row, ifBidDecrementNominal).empty() && !CellOf(row, ifBidDecrementPercent).empty())
    throw EItemImportError(Format(Tr(SErrorBidDecrementAlreadySpecified), {word, lotName, word}));
  if (!CellOf(row, ifBidderDecrementNominal).empty() && !CellOf(row, ifBidderDecrementPercent).empty())
    throw EItemImportError(Format(Tr(SErrorBidderDecrementAlreadySpecified), {word, lotName, word}));
}

// Makes each decrement column agree within a lot, by asking and then overwriting the differing
// cells in the copied rows. Returns false when the user declines.
bool TItemImport::OneValuePerLot(std::vector<TRow>& rows, IItemImportQuestions& questions) const {
  const int codes[] = {ifBidDecrementNominal, ifBidDecrementPercent, ifBidderDecrementNominal,
                       ifBidderDecrementPercent};
  if (Mode == TItemImportMode::imOneLot || Mode == TItemImportMode::imCurrentLot) {
    for (const int code : codes) {
      const int column = FirstColumnOf(code);
      if (column < 0) continue;
      std::string previous;
      for (const auto& row : rows) {
        if (!row.Valid) continue;
        const std::string& cell = row.Cells[static_cast<size_t>(column)];
        // previous holds the first filled cell, since any later difference ends the loop. Blanks
        // before it pass, but a blank after it counts as a difference: "", "5", "5" raises no
        // question, while "5", "", "5" does.
        if (!previous.empty() && cell != previous) {
          if (!questions.ConfirmWarning(Format(Tr(SWarningInvalidDecrementSingleLot), {FieldCaption(code)})))
            return false;
          // Overwrites the whole column, including earlier blanks and invalid rows, so that
          // WriteDecrements, called for every valid row of a single lot, sets the same value each
          // time.
          for (auto& each : rows) each.Cells[static_cast<size_t>(column)] = previous;
          break;
        }
        if (!cell.empty()) previous = cell;
      }
    }
    return true;
  }
  // Each row becomes its own lot here, so there is nothing to compare between rows.
  if (Mode == TItemImportMode::imIndividualLots) {
    for (const auto& row : rows)
      if (row.Valid) CheckDecrementConflict(row);
    return true;
  }
  // Rows of each lot, so that a lot's later rows are found without rescanning the file.
  std::map<std::string, std::vector<size_t>> rowsOfLot;
  for (size_t r = 0; r < rows.size(); ++r)
    if (rows[r].Valid) rowsOfLot[CellOf(rows[r], ifLotName)].push_back(r);
  bool anyBefore = false;
  std::string previousLot;
  for (size_t r = 0; r < rows.size(); ++r) {
    if (!rows[r].Valid) continue;
    // Stands before the skip below so that each valid row is tested, including cells filled in on
    // behalf of an earlier row of the same lot.
    CheckDecrementConflict(rows[r]);
    const std::string lotName = CellOf(rows[r], ifLotName);
    const bool sameAsBefore = anyBefore && previousLot == lotName;
    anyBefore = true;
    previousLot = lotName;
    // The first row of a run with the same lot name stands for the run. A lot that returns after
    // another lot is examined again from that row on.
    if (sameAsBefore) continue;
    const std::vector<size_t>& lotRows = rowsOfLot[lotName];
    // The indexes were added in ascending order, which the binary search needs. With lot rows 0, 3
    // and 7 and r = 3, later points at 7.
    const auto later = std::upper_bound(lotRows.begin(), lotRows.end(), r);
    for (const int code : codes) {
      const int column = FirstColumnOf(code);
      if (column < 0) continue;
      const std::string value = rows[r].Cells[static_cast<size_t>(column)];
      if (value.empty()) continue;
      for (auto k = later; k != lotRows.end(); ++k) {
        const std::string& cell = rows[*k].Cells[static_cast<size_t>(column)];
        // Unlike in the single-lot case, blanks are not a difference here: "5", "", "6" asks only
        // at "6", and after a yes all three rows hold "5".
        if (cell.empty() || cell == value) continue;
        if (!questions.ConfirmWarning(
                Format(Tr(SWarningInvalidDecrementMultipleLots), {FieldCaption(code), lotName})))
          return false;
        for (const size_t each : lotRows) rows[each].Cells[static_cast<size_t>(column)] = value;
        break;
      }
    }
  }
  return true;
}

// Settles one start and one end time per group, taken from the group's first valid row, and writes
// them back into the cells that BuildResult reads.
bool TItemImport::LotGroupTimes(std::vector<TRow>& rows, IItemImportQuestions& questions) const {
  const bool oneGroup = Mode == TItemImportMode::imOneLotGroup;
  const int startColumn = FirstColumnOf(ifLotGroupStartTime);
  const int endColumn = FirstColumnOf(ifLotGroupEndTime);
  // With one lot group all rows share the empty key; otherwise the group name separates them.
  auto groupOf = [&](const TRow& row) { return oneGroup ? std::string() : CellOf(row, ifLotGroupName); };
  std::map<std::string, std::vector<size_t>> rowsOfGroup;
  // Keeps the groups in file order, so questions follow the file and not the sorted order of the
  // map.
  std::vector<std::string> order;
  for (size_t r = 0; r < rows.size(); ++r) {
    if (!rows[r].Valid) continue;
    auto& list = rowsOfGroup[groupOf(rows[r])];
    if (list.empty()) order.push_back(groupOf(rows[r]));
    list.push_back(r);
  }
  if (startColumn < 0 || endColumn < 0) return true;
  const auto s = static_cast<size_t>(startColumn);
  const auto e = static_cast<size_t>(endColumn);
  for (const std::string& group : order) {
    const std::vector<size_t>& groupRows = rowsOfGroup[group];
    // A reference, so the dates written into this row below are also what the other rows are
    // compared with.
    TRow& first = rows[groupRows.front()];
    const std::string shownName = NameInParentheses(oneGroup ? Tr(SNewLotGroup) : group);
    if (!first.Cells[s].empty() && !first.Cells[e].empty()) {
      const TDateTime startRead = StrToDateTime(first.Cells[s]);
      const TDateTime endRead = StrToDateTime(first.Cells[e]);
      // A time of day without a date is today at that time.
      const TDateTime startTime = startRead < 1 ? startRead + Date() : startRead;
      const TDateTime endTime = endRead < 1 ? endRead + Date() : endRead;
      // Equal times pass. A start of "22:00" and an end of "02:00" both fall on today, about 0.917
      // against 0.083 of the day, so the group is rejected; an end on the next day needs its date
      // in the file.
      if (startTime > endTime) throw EItemImportError(Format(Tr(SErrorEndTime), {shownName}));
      const std::string oldStart = first.Cells[s];
      const std::string oldEnd = first.Cells[e];
      const std::string startText = DateTimeToStr(startTime);
      const std::string endText = DateTimeToStr(endTime);
      for (const size_t r : groupRows) {
        // Only cells with exactly the first row's text receive the full date and time. They stay
        // equal to the first row that way, and BuildResult later parses a value with a date
        // instead of a bare time of day.
        if (startRead < 1 && rows[r].Cells[s] == oldStart) rows[r].Cells[s] = startText;
        if (endRead < 1 && rows[r].Cells[e] == oldEnd) rows[r].Cells[e] = endText;
      }
    }
    for (size_t k = 1; k < groupRows.size(); ++k) {
      const TRow& row = rows[groupRows[k]];
      // Compares text, not times, so "9:00" and "09:00" differ and lead to the question, as does a
      // blank beside a filled cell.
      if (row.Cells[s] == first.Cells[s] && row.Cells[e] == first.Cells[e]) continue;
      if (!questions.ConfirmWarning(Format(Tr(SWarningMultipleTimes), {shownName}))) return false;
      for (const size_t r : groupRows) {
        // A yes copies the first row's cells even where they are blank, and the group then gets no
        // times.
        rows[r].Cells[s] = first.Cells[s];
        rows[r].Cells[e] = first.Cells[e];
      }
      break;
    }
  }
  return true;
}

// Leaves attributes untouched where the row gives no value, which preserves the defaults of a new
// lot or the values of the current one. A percent cell of "2.5" writes minimumbiddecrement "2.5"
// and isminimumbiddecrementpercent "1".
void TItemImport::WriteDecrements(const TXMLNode& lot, const TRow& row) const {
  const struct {
    int Nominal, Percent;
    const char *Value, *IsPercent;
  } pairs[] = {{ifBidDecrementNominal, ifBidDecrementPercent, "minimumbiddecrement", "isminimumbiddecrementpercent"},
               {ifBidderDecrementNominal, ifBidderDecrementPercent, "minimumbidderdecrement",
                "isminimumbidderdecrementpercent"}};
  for (const auto& pair : pairs) {
    for (size_t c = 0; c < FCodes.size(); ++c) {
      if (FCodes[c] != pair.Nominal && FCodes[c] != pair.Percent) continue;
      if (c >= row.Cells.size() || row.Cells[c].empty()) continue;
      SetAttribute(lot, pair.Value, row.Cells[c]);
      SetAttribute(lot, pair.IsPercent, FCodes[c] == pair.Percent ? "1" : "0");
      // One filled column settles the pair; the earlier checks ensure that the other kind is not
      // filled in the same row.
      break;
    }
  }
}

// Expects rows that have passed all checks. It builds items and lots row by row and, when groups
// are imported, moves the finished lots under their groups at the end.
void TItemImport::BuildResult(const std::vector<TRow>& rows) {
  const bool groups = ImportsLotGroups();
  FLotGroups = groups ? LoadXML("<qn:lotgroups xmlns:qn=\"quarnel-node-2.2\" />") : TXMLNode();
  FLots = TXMLNode();
  const bool singleLot = Mode == TItemImportMode::imOneLot || Mode == TItemImportMode::imCurrentLot;
  if (singleLot) {
    if (Mode == TItemImportMode::imCurrentLot) {
      // Starts from the existing lot, so imported items are added after those it already has.
      FLot = LoadXML(FCurrentLotXml);
    } else {
      FLot = LoadXML("<qn:lot xmlns:qn=\"quarnel-node-2.2\" />");
      SetAttribute(FLot, "internallotid", NewGuidString());
      SetAttribute(FLot, "name", Tr(SNewLotName));
      SetAttribute(FLot, "modified", "true");
      SetAttribute(FLot, "lottypeid", std::to_string(LotType));
    }
    EnsureQnSelection(FLot);
  } else {
    FLots = LoadXML("<qn:lots xmlns:qn=\"quarnel-node-2.2\" />");
    EnsureQnSelection(FLots);
  }
  // Rows with the same name share one element even when they are not adjacent in the file.
  std::map<std::string, TXMLNode> groupByName;
  std::map<std::string, TXMLNode> lotByName;
  const std::string bidTieCellTrue[] = {"1", "yes", "true"};
  for (const auto& row : rows) {
    if (!row.Valid) continue;
    TXMLNode group;
    if (groups) {
      // The shortened name is also the key, so group names that agree in the kept part become one
      // group. Lots are keyed by the full name and shortened only when written.
      const std::string name =
          Mode == TItemImportMode::imOneLotGroup ? Tr(SNewLotGroup) : Utf8Prefix(CellOf(row, ifLotGroupName), 200);
      auto found = groupByName.find(name);
      if (found == groupByName.end()) {
        group = AppendElementNS(FLotGroups, "qn:lotgroup", {}, QnNamespace);
        // Lots copy this exact text, braces included, into parentlotgroupid, and the final step
        // matches on it.
        SetAttribute(group, "internallotgroupid", "{" + NewGuidString() + "}");
        SetAttribute(group, "name", name);
        SetAttribute(group, "autoextendseconds", "60");
        SetAttribute(group, "spotlightseconds", "120");
        SetAttribute(group, "pendingseconds", "120");
        SetAttribute(group, "autoextendtype", "1");
        SetAttribute(group, "modified", "true");
        const std::string start = CellOf(row, ifLotGroupStartTime);
        const std::string end = CellOf(row, ifLotGroupEndTime);
        // Both times or neither: a group with a blank time is written without starttime, endtime
        // and pendingtime.
        if (!start.empty() && !end.empty()) {
          const TDateTime endTime = StrToDateTime(end);
          SetAttribute(group, "starttime", LocalDateTimeToISOUTC(StrToDateTime(start)));
          SetAttribute(group, "endtime", LocalDateTimeToISOUTC(endTime));
          // A TDateTime counts days, so 120 / 86400 is two minutes, equal to pendingseconds above:
          // an end of 18:00 gives a pending time of 18:02.
          SetAttribute(group, "pendingtime", LocalDateTimeToISOUTC(endTime + 120.0 / 86400.0));
        }
        groupByName.emplace(name, group);
      } else {
        group = found->second;
      }
    }
    TXMLNode lot;
    if (singleLot) {
      lot = FLot;
      WriteDecrements(lot, row);
      if (group) SetAttribute(lot, "parentlotgroupid", GetAttribute(group, "internallotgroupid"));
    } else {
      // Individual lots take the item's name and are not looked up, so two rows with the same item
      // name still give two lots.
      const bool byName = Mode != TItemImportMode::imIndividualLots;
      const std::string lotName = CellOf(row, byName ? ifLotName : ifItemName);
      if (byName) {
        auto found = lotByName.find(lotName);
        if (found != lotByName.end()) lot = found->second;
      }
      // Lot attributes, ties and group come from the lot's first valid row; later rows only add
      // items to it.
      if (!lot) {
        lot = AppendElementNS(FLots, "qn:lot", {}, QnNamespace);
        SetAttribute(lot, "internallotid", NewGuidString());
        SetAttribute(lot, "lottypeid", std::to_string(LotType));
        SetAttribute(lot, "perunitpricing", LotType == 2 ? "0" : "1");
        // These defaults must precede WriteDecrements, which replaces them only where the row has
        // a value.
        SetAttribute(lot, "minimumbiddecrement", "0");
        SetAttribute(lot, "minimumbidderdecrement", "0");
        SetAttribute(lot, "isminimumbiddecrementpercent", "0");
        SetAttribute(lot, "isminimumbidderdecrementpercent", "0");
        SetAttribute(lot, "canopen", "1");
        // Lower-cased first, so "Yes" and "TRUE" also allow ties and give bidtietype "0". A blank
        // or any other text gives "1".
        const std::string ties = LowerCase(CellOf(row, ifAllowFirstPlaceTies));
        const bool allowTies = std::find(std::begin(bidTieCellTrue), std::end(bidTieCellTrue), ties) !=
                               std::end(bidTieCellTrue);
        SetAttribute(lot, "bidtietype", allowTies ? "0" : "1");
        SetAttribute(lot, "modified", "true");
        WriteDecrements(lot, row);
        if (group) SetAttribute(lot, "parentlotgroupid", GetAttribute(group, "internallotgroupid"));
        SetAttribute(lot, "name", Utf8Prefix(lotName, 200));
        AppendElementNS(lot, "qn:items", {}, QnNamespace);
        if (byName) lotByName.emplace(lotName, lot);
      }
    }
    TXMLNode items = lot.SelectSingleNode("qn:items");
    // A newly made single lot has no items element yet, and the current lot may lack one.
    if (!items) items = AppendElementNS(lot, "qn:items", {}, QnNamespace);
    TXMLNode item = AppendElementNS(items, "qn:item", {}, QnNamespace);
    SetAttribute(item, "internalitemid", NewGuidString());
    SetAttribute(item, "modified", "true");
    for (const auto& field : ItemFields) {
      std::string cell = CellOf(row, field.Code);
      if (field.MaxLength > 0) cell = Utf8Prefix(cell, field.MaxLength);
      // Priced Per and the quantity fall back to "1", even if their columns are not mapped. Other
      // blank fields get no attribute at all.
      if (cell.empty() && (field.Code == ifPricedPer || field.Code == ifEstimatedUnits)) cell = "1";
      if (!cell.empty()) SetAttribute(item, field.Attribute, cell);
    }
  }
  // Groups are never imported in the single-lot modes, so FLots is present here.
  if (groups) {
    std::map<std::string, TXMLNode> groupById;
    for (const auto& [name, group] : groupByName) groupById.emplace(GetAttribute(group, "internallotgroupid"), group);
    for (const TXMLNode& lot : FLots.SelectNodes("qn:lot")) {
      const auto found = groupById.find(GetAttribute(lot, "parentlotgroupid"));
      // Lots and groups were loaded as separate documents, so each lot is detached before it is
      // appended. Afterwards the lots appear in the lot groups XML and no longer in FLots.
      if (found != groupById.end()) found->second.AppendChild(DetachNode(lot));
    }
  }
}

// The order matters: the mapping makes column lookups unambiguous, CheckRows sets the flags and
// proves that times parse, and the next two steps even out the values that BuildResult reads.
bool TItemImport::Finish(IItemImportQuestions& questions) {
  CheckMapping();
  std::vector<TRow> rows;
  rows.reserve(FRows.size());
  // Working on copies keeps FRows as read, so after a refusal or an error the user can change the
  // mapping and try again.
  for (const auto& cells : FRows) rows.push_back(TRow{cells, true});
  if (!CheckRows(rows, questions)) return false;
  if (!OneValuePerLot(rows, questions)) return false;
  if (ImportsLotGroups() && !LotGroupTimes(rows, questions)) return false;
  // Runs only after every question has been accepted, so a refusal or a failed check leaves the
  // previous result in place.
  BuildResult(rows);
  return true;
}

// Picks the single lot or the list by the current Mode, and gives an empty string while that node
// does not exist.
std::string TItemImport::GetLotsXML() const {
  if (Mode == TItemImportMode::imOneLot || Mode == TItemImportMode::imCurrentLot) return FLot ? FLot.Xml() : "";
  return FLots ? FLots.Xml() : "";
}

// Empty if the last completed import had no lot groups.
std::string TItemImport::GetLotGroupsXML() const { return FLotGroups ? FLotGroups.Xml() : ""; }
