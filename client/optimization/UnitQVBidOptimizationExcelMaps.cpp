/*
 * Keeps spreadsheet maps as data objects and reads the cells they point to out of a workbook. A
 * map's content has two forms: the text in its attribute and, from the first GetMapData call on, a
 * parsed object that is written back before the map's XML is produced. TExcelMapReader loads a
 * whole workbook when it is constructed; ReadCell then finds the sheet, turns the reference into
 * column and row, and returns a state saying whether a number was found. The other two read
 * methods reduce that state to true or false, and DescribeExcelMapProblems turns problem states
 * into message lines.
 */
#include "client/optimization/UnitQVBidOptimizationExcelMaps.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sheet/Workbook.h"

// These definitions are initialised from top to bottom, and several take an earlier one as an
// argument. Keep the order item, list, parent, so that a class info is built before another one
// uses it.
const TQVDataObjectClass TQVExcelMappedItem::ClassInfo = TQVDataObjectClass::Of<TQVExcelMappedItem>("TQVExcelMappedItem");
const TQVDataObjectListClass TQVExcelMappedItemList::ClassInfo =
    TQVDataObjectListClass::Of<TQVExcelMappedItemList>("TQVExcelMappedItemList").WithItemClass(TQVExcelMappedItem::ClassInfo);
const TQVDataObjectClass TQVExcelMap::ClassInfo = TQVDataObjectClass::Of<TQVExcelMap>("TQVExcelMap");

const TQVDataObjectClass TQVBidOptimizationExcelMappedItem::ClassInfo =
    TQVDataObjectClass::Of<TQVBidOptimizationExcelMappedItem>("TQVBidOptimizationExcelMappedItem")
        .WithElementName("qn:boexcelmappeditem");
const TQVDataObjectListClass TQVBidOptimizationExcelMappedItemList::ClassInfo =
    TQVDataObjectListClass::Of<TQVBidOptimizationExcelMappedItemList>("TQVBidOptimizationExcelMappedItemList")
        .WithItemClass(TQVBidOptimizationExcelMappedItem::ClassInfo);
const TQVDataObjectClass TQVBidOptimizationExcelMapData::ClassInfo =
    TQVDataObjectClass::Of<TQVBidOptimizationExcelMapData>("TQVBidOptimizationExcelMapData")
        .WithElementName("qn:boexcelmapdata")
        .WithList(TQVBidOptimizationExcelMappedItemList::ClassInfo, "qn:boexcelmappeditem");
const TQVDataObjectClass TQVBidOptimizationExcelMap::ClassInfo =
    TQVDataObjectClass::Of<TQVBidOptimizationExcelMap>("TQVBidOptimizationExcelMap").WithElementName("qn:boexcelmap");
const TQVDataObjectListClass TQVBidOptimizationExcelMapList::ClassInfo =
    TQVDataObjectListClass::Of<TQVBidOptimizationExcelMapList>("TQVBidOptimizationExcelMapList")
        .WithItemClass(TQVBidOptimizationExcelMap::ClassInfo);
const TQVDataObjectClass TQVBidOptimizationExcelMaps::ClassInfo =
    TQVDataObjectClass::Of<TQVBidOptimizationExcelMaps>("TQVBidOptimizationExcelMaps")
        .WithElementName("qn:boexcelmaps")
        .WithList(TQVBidOptimizationExcelMapList::ClassInfo, "qn:boexcelmap");

namespace {

std::string MapsText(const char* literal) { return Translate(BidOptimizationExcelMapsNamespace, literal); }

// The first %s takes the cell reference; the second one, in the not-a-number text, takes what the
// cell holds. DescribeExcelMapProblems passes its arguments in that order.
constexpr const char* SProblemNoWorksheet = "_CProblemNoWorksheet|%s: the workbook has no such worksheet.";
constexpr const char* SProblemOutsideSheet = "_CProblemOutsideSheet|%s: the cell lies outside the worksheet.";
constexpr const char* SProblemNotANumber = "_CProblemNotANumber|%s: the cell does not hold a number (\"%s\").";

}  // namespace

// ---- Generic maps --------------------------------------------------------------------------------

std::string TQVExcelMappedItem::GetCellReference() {
  // Neither part is checked, so an item with both attributes empty gives ''!.
  return "'" + GetWorksheet().GetAsString() + "'!" + GetCell().GetAsString();
}

TQVExcelMappedItem& TQVExcelMap::CreateNewItem() {
  // ItemClass is virtual, so a subclass gets children of its own item type here without overriding
  // this method. The reference returned is to the item in the list.
  const int index = AddItem(ItemClass().CreateNewChild(*this));
  return GetMappedItems().GetItem(index);
}

void TQVExcelMap::RemoveItem(TQVExcelMappedItem& item) { GetItems().Remove(item); }

// ---- The optimisation's maps --------------------------------------------------------------------

TQVBidOptimizationExcelMapData& TQVBidOptimizationExcelMap::GetMapData() {
  // Parsing waits until the content is needed. If it throws, FMapData stays null, so the attribute
  // keeps its text and the next call tries again.
  if (!FMapData) {
    const std::string text = GetExcelMapData().GetAsString();
    FMapData = text.empty() ? TQVBidOptimizationExcelMapData::Create()
                            : TQVDataObjectFactory::CreateObjectFromXML<TQVBidOptimizationExcelMapData>(text, true);
  }
  return *FMapData;
}

TQVBidOptimizationExcelMappedItem* TQVBidOptimizationExcelMap::FindMappedItemByItemID(const std::string& itemId) {
  // Going through GetMapData means that a search can trigger the parsing and can raise its errors.
  TQVBidOptimizationExcelMappedItemList& items = GetMapData().GetItemList();
  for (int i = 0; i < items.Count(); ++i)
    if (items.GetItem(i).GetItemID().GetAsString() == itemId) return &items.GetItem(i);
  return nullptr;
}

TQVBidOptimizationExcelMappedItem* TQVBidOptimizationExcelMap::FindMappedItemByItemGroupItemID(
    const std::string& itemGroupItemId) {
  TQVBidOptimizationExcelMappedItemList& items = GetMapData().GetItemList();
  for (int i = 0; i < items.Count(); ++i)
    if (items.GetItem(i).GetItemGroupItemID().GetAsString() == itemGroupItemId) return &items.GetItem(i);
  return nullptr;
}

void TQVBidOptimizationExcelMap::StoreMapData() {
  // A map whose content was never parsed keeps its attribute exactly as it came.
  if (!FMapData) return;
  const std::string xml = FMapData->GetXML();
  // Writing only when the text differs leaves the attribute untouched if the parsed content still
  // gives the same XML.
  if (xml != GetExcelMapData().GetAsString()) GetExcelMapData().SetAsString(xml);
}

std::string TQVBidOptimizationExcelMap::GetXML() const {
  // The parsed data is the map's truth once loaded; the attribute follows it.
  const_cast<TQVBidOptimizationExcelMap*>(this)->StoreMapData();
  return inherited::GetXML();
}

std::string TQVBidOptimizationExcelMap::GetUpdateXML() const {
  // The update XML needs the same write-back as GetXML; without it, edits made through GetMapData
  // would be missing from what is sent. The cast is needed because storing changes the attribute
  // inside a const method.
  const_cast<TQVBidOptimizationExcelMap*>(this)->StoreMapData();
  return inherited::GetUpdateXML();
}

void TQVBidOptimizationExcelMap::ClearCache() {
  inherited::ClearCache();
  // Parsed content is dropped without being stored, so edits not yet written to the attribute are
  // lost and references obtained from GetMapData become invalid. The next GetMapData parses the
  // attribute again.
  FMapData.reset();
}

bool TQVBidOptimizationExcelMap::Validate() {
  if (GetName().GetAsString().empty()) throw EQuarnelError(MapsText(SErrorNoExcelMapName));
  return true;
}

TQVBidOptimizationExcelMap& TQVBidOptimizationExcelMaps::CreateNewMap() {
  // The map gets its key and project id before it joins the list. The pointer is empty after the
  // move, so the result is fetched from the list by its index.
  auto map = TQVBidOptimizationExcelMap::CreateNewChild(*this);
  map->GetExcelMapID().GetAsString();  // the temporary key
  map->GetInternalEventID().SetAsString(GetInternalEventID().GetAsString());
  const int index = AddItem(std::move(map));
  return GetMaps().GetItem(index);
}

void TQVBidOptimizationExcelMaps::RemoveMap(TQVBidOptimizationExcelMap& map) { GetItems().Remove(map); }

TQVBidOptimizationExcelMap* TQVBidOptimizationExcelMaps::FindMap(const std::string& mapId) {
  TQVBidOptimizationExcelMapList& maps = GetMaps();
  for (int i = 0; i < maps.Count(); ++i)
    if (maps.GetItem(i).GetExcelMapID().GetAsString() == mapId) return &maps.GetItem(i);
  return nullptr;
}

// ---- Reading a workbook through a map -----------------------------------------------------------

bool ParseExcelCellReference(const std::string& cell, int& column, int& row) {
  column = 0;
  row = 0;
  size_t i = 0;
  bool letters = false;
  // Letters count in base 26 with A as 1, not 0: for "AB", A gives 0 * 26 + 1 = 1 and B gives 1 *
  // 26 + 2 = 28. The loop ends at the first other character, so a reference that starts with a
  // digit has no letters and is refused.
  for (; i < cell.size(); ++i) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(cell[i])));
    if (c < 'A' || c > 'Z') break;
    letters = true;
    // Anything past the sheet's last column stays past it without overflowing.
    if (column <= MaxSheetColumns) column = column * 26 + (c - 'A' + 1);
  }
  bool digits = false;
  for (const char c : cell) {
    if (c < '0' || c > '9') continue;
    digits = true;
    // Digits stop being added once the row is past the sheet's limit. A very long number therefore
    // cannot overflow, yet stays too large, and ReadCell reports it as outside the sheet.
    if (row <= MaxSheetRows) row = row * 10 + (c - '0');
  }
  return letters && digits;
}

// Columns count from 1 here but from 0 in SheetColumnName. Zero and negative columns give an empty
// text.
std::string ExcelColumnLetters(int column) { return column >= 1 ? SheetColumnName(column - 1) : std::string(); }

// The character check comes before strtod because strtod alone would also accept hexadecimal,
// "inf" and "nan". It refuses "12,50" for its comma and "7 " for the blank at the end.
bool ReadExcelMapNumber(const std::string& text, double& value) {
  value = 0;
  size_t start = 0;
  while (start < text.size() && static_cast<unsigned char>(text[start]) <= ' ') ++start;
  const std::string rest = text.substr(start);
  // Only plain decimal notation: digits, one point, an optional sign and exponent.
  if (rest.empty() || rest.find_first_not_of("0123456789.+-eE") != std::string::npos) return false;
  const char* begin = rest.c_str();
  char* end = nullptr;
  const double read = std::strtod(begin, &end);
  // Some texts pass the character check without being numbers: "1.2.3" stops strtod at the second
  // point, and "-" is not read at all. "1e999" is read but overflows to infinity. In these cases
  // value stays 0.
  if (end == begin || *end != '\0' || !std::isfinite(read)) return false;
  value = read;
  return true;
}

TExcelMapReader::TExcelMapReader(TQVExcelMap& mapData, const std::string& fileName)
    : FMapData(&mapData), FWorkbook(std::make_unique<TSheetWorkbook>()) {
  // An error while loading leaves no reader behind, so the other methods can count on a loaded
  // workbook.
  FWorkbook->LoadFromFile(fileName);
}

// Defined here, where TSheetWorkbook is a complete type; the header only declares it, and the
// unique_ptr could not delete it there.
TExcelMapReader::~TExcelMapReader() = default;

TSheetWorksheet* TExcelMapReader::FindWorksheet(const std::string& name) const {
  // Both names are trimmed, so a map naming "Prices " still finds the sheet "prices". The pointer
  // leads into the reader's own workbook and must not outlive the reader.
  const std::string wanted = Trim(name);
  for (int i = 0; i < FWorkbook->SheetCount(); ++i)
    if (SameText(Trim(FWorkbook->Sheet(i).Name()), wanted)) return &FWorkbook->Sheet(i);
  return nullptr;
}

TExcelMapCellState TExcelMapReader::ReadCell(TQVExcelMappedItem* item, double& value, std::string& text) {
  value = 0;
  text.clear();
  // A null item is allowed, so the result of a FindMappedItem call can be passed straight in.
  if (!item || item->GetWorksheet().GetAsString().empty() || item->GetCell().GetAsString().empty())
    return TExcelMapCellState::Unmapped;
  TSheetWorksheet* sheet = FindWorksheet(item->GetWorksheet().GetAsString());
  if (!sheet) return TExcelMapCellState::NoWorksheet;
  int column = 0, row = 0;
  // The limits are checked before the sheet is asked for the cell. A reference such as "C0" parses
  // but has row 0, which would become index -1 below.
  if (!ParseExcelCellReference(item->GetCell().GetAsString(), column, row) || column < 1 || row < 1 ||
      column > MaxSheetColumns || row > MaxSheetRows)
    return TExcelMapCellState::OutsideSheet;
  // References count from 1, the sheet's cells from 0: C7 is read as column 2, row 6.
  const TSheetCell* cell = sheet->Cell(column - 1, row - 1);
  if (!cell) return TExcelMapCellState::Empty;
  // The text is filled before the type is looked at, so a NotANumber result still carries what the
  // cell holds, for the problem message.
  text = SheetCellRawText(*cell);
  if (text.empty()) return TExcelMapCellState::Empty;
  // A formula is judged by the type of its result, so a computed price counts as a number like a
  // typed one.
  const TSheetCellType type = cell->Type == sctFormula ? cell->ResultType : cell->Type;
  if (type == sctInteger || type == sctFloat) {
    if (!std::isfinite(cell->Number)) return TExcelMapCellState::NotANumber;
    value = cell->Number;
    return TExcelMapCellState::Number;
  }
  // A cell of another type can still hold a number as text: "12.50" gives 12.5.
  return ReadExcelMapNumber(text, value) ? TExcelMapCellState::Number : TExcelMapCellState::NotANumber;
}

bool TExcelMapReader::ReadCellText(TQVExcelMappedItem* item, std::string& text) {
  double value = 0;
  const TExcelMapCellState state = ReadCell(item, value, text);
  // Empty counts as readable, so true can come with an empty text. False means that no cell could
  // be addressed.
  return state == TExcelMapCellState::Number || state == TExcelMapCellState::Empty ||
         state == TExcelMapCellState::NotANumber;
}

bool TExcelMapReader::ReadCellValue(TQVExcelMappedItem* item, double& value) {
  std::string text;
  if (ReadCell(item, value, text) == TExcelMapCellState::Number) return true;
  value = 0;
  return false;
}

std::string DescribeExcelMapProblems(const std::vector<TExcelMapCellProblem>& problems) {
  std::string lines;
  for (const TExcelMapCellProblem& problem : problems) {
    std::string line;
    switch (problem.State) {
      case TExcelMapCellState::NoWorksheet: line = Format(MapsText(SProblemNoWorksheet), {problem.Reference}); break;
      case TExcelMapCellState::OutsideSheet: line = Format(MapsText(SProblemOutsideSheet), {problem.Reference}); break;
      case TExcelMapCellState::NotANumber:
        line = Format(MapsText(SProblemNotANumber), {problem.Reference, problem.Text});
        break;
      // Number, Empty and Unmapped are no problems to report. The continue goes on to the next
      // problem and so adds no blank line.
      default: continue;
    }
    lines += (lines.empty() ? "" : "\n") + line;
  }
  return lines;
}

void RegisterBidOptimizationExcelMapDataObjects() {
  // Only the element classes are listed; their list classes are attached to the parents through
  // WithList.
  for (const TQVDataObjectClass* cls : {&TQVBidOptimizationExcelMap::ClassInfo, &TQVBidOptimizationExcelMaps::ClassInfo,
                                        &TQVBidOptimizationExcelMapData::ClassInfo,
                                        &TQVBidOptimizationExcelMappedItem::ClassInfo})
    RegisterDataObjectClass(*cls);
}
