/*
 * Turns a delimited text file or a workbook sheet into the lots of a project's first lot group,
 * and then into a bid history for them. Source text ends up in FLines, RefreshPreview splits it
 * into FRows, and FTags gives each column the tag of a menu item. LoadEvent comes first, because
 * it supplies the document Import changes and the bidders the menu offers; CheckParameters is a
 * separate call that belongs before Import. Rows and lots are matched by position, so FRows must
 * stay the same between Import and BuildBidHistory.
 */
#include "client/projects/UnitImportItemsAndBids.h"

#include <algorithm>
#include <cmath>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/projects/UnitQuarnelExcelUtilities.h"
#include "client/shell/UnitFrameImportData.h"
#include "client/shell/UnitFrameQVImportData.h"
#include "client/shell/UnitImportFiles.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sheet/Workbook.h"

namespace {

// Indexed by the tags ikIgnore to ikEstimatedUnits, so the order here must follow
// TImportColumnKind; a caption moved or inserted alone would relabel other kinds.
const char* const SKindCaptions[] = {
    "_KImportFieldNames|< Ignore >",          "_KImportFieldNames|Lot Name",
    "_KImportFieldNames|Item Name",           "_KImportFieldNames|Original Price",
    "_KImportFieldNames|Start Price",         "_KImportFieldNames|Ceiling Price",
    "_KImportFieldNames|Qualification Price", "_KImportFieldNames|Priced Per",
    "_KImportFieldNames|Priced Per Units",    "_KImportFieldNames|Est. Units",
};

const char* SCaptionAttendeeBids = "_CCaptionAttendeeBids|%s Bids";
const char* SLotDelimiter = "_CLotDelimiter| > ";
const char* SErrorNoLotGroup =
    "_CErrorNoLotGroup|This project has no lot groups.  There must be at least one lot group already set up in the "
    "project before importing.  Please create the lot group first and try again.";
const char* SErrorFileDoesNotExist =
    "_CErrorFileDoesNotExist|The specified file does not exist.  Please check the location and try again.";
const char* SErrorItemNameMissing =
    "_CErrorMissingRequiredFields|The importation must specify the \"item name\" field.  Select the field type by "
    "clicking on the column header of each field.";
const char* SErrorLotsDoNotMatch =
    "_CErrorLotsDoNotMatch|The number of lots in the lot group do not match the number of items in the list.  There "
    "should be a one-to-one relationship between the number of lots in the lot group and the number of items in the "
    "list.  Please try again.";
const char* SWarningInvalidRecord =
    "_CWarningInvalidRecord|WARNING: There is one row without an item name.  It is imported as a lot named by its "
    "lot name alone, or without a name.  Would you like to continue?";
const char* SWarningInvalidRecords =
    "_CWarningInvalidRecords|WARNING: There are %d rows without an item name.  They are imported as lots named by "
    "their lot names alone, or without a name.  Would you like to continue?";

constexpr size_t PricedPerUnitsLength = 50;

TXMLNode FirstLotGroup(const TXMLNode& event) {
  EnsureQnSelection(event);
  return event.SelectSingleNode("qn:lotgroups/qn:lotgroup");
}

// Skips text and comment nodes, so blanks between the lots of a formatted document do not upset
// the count in BuildBidHistory.
std::vector<TXMLNode> ChildElementsOf(const TXMLNode& node) {
  std::vector<TXMLNode> children;
  for (TXMLNode child = node.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT) children.push_back(child);
  return children;
}

// The trimmed raw text of a cell with line breaks as blanks, as a double-quoted field.
std::string SheetField(const TSheetWorksheet& sheet, int col, int row) {
  // Each row has to stay one line for SplitLine, so breaks inside a cell become blanks. Quotes
  // inside the text are doubled by the quoting: 5" pipe becomes "5"" pipe".
  std::string text = sheet.CellExists(col, row) ? Trim(sheet.RawText(col, row)) : std::string();
  std::replace(text.begin(), text.end(), '\r', ' ');
  std::replace(text.begin(), text.end(), '\n', ' ');
  return AnsiQuotedStr(text, '"');
}

}  // namespace

// The length comparison refuses trailing blanks: " 12.5" passes and "12.5 " does not. The finite
// check looks at the value as a double, so 1e999 is refused even where Extended could hold it.
bool IsImportNumber(const std::string& text) {
  const std::string trimmed = TrimLeft(text);
  if (trimmed.empty() || trimmed.size() != TrimRight(trimmed).size()) return false;
  Extended value = 0;
  return TryStrToFloatDot(trimmed, value) && std::isfinite(static_cast<double>(value));
}

TImportItemsAndBids::TImportItemsAndBids() { BuildMenu(); }

// Defined here because TSheetWorkbook is only declared in the header, and destroying the
// unique_ptr needs the complete type.
TImportItemsAndBids::~TImportItemsAndBids() = default;

std::string TImportItemsAndBids::Tr(const char* literal) const {
  return Translate(ImportItemsAndBidsTextNamespace, literal);
}

// Keeps each item's tag equal to its index in FMenu: the kinds take 0 to 9, the separator 10 and
// the bidders 11 onwards. Rebuilding invalidates pointers that MenuItemOfTag handed out earlier.
void TImportItemsAndBids::BuildMenu() {
  FMenu.clear();
  for (int tag = ikIgnore; tag <= ikEstimatedUnits; ++tag) FMenu.push_back({tag, Tr(SKindCaptions[tag]), {}});
  FMenu.push_back({ikSeparator, {}, {}});
  if (!FEvent) return;
  for (const TXMLNode& bidder : SelectBiddingAttendees(FEvent, false, false, true)) {
    const int tag = static_cast<int>(FMenu.size());
    FMenu.push_back({tag, Format(Tr(SCaptionAttendeeBids), {GetUserDisplayName(bidder)}),
                     bidder.GetAttribute("eventattendeeid")});
  }
}

// The separator's tag gives null just like an unknown one, which is why SetColumnTag cannot assign
// it to a column.
const TImportMenuItem* TImportItemsAndBids::MenuItemOfTag(int tag) const {
  for (const TImportMenuItem& item : FMenu)
    if (item.Tag == tag && !item.IsSeparator()) return &item;
  return nullptr;
}

std::string TImportItemsAndBids::CaptionOfTag(int tag) const {
  const TImportMenuItem* item = MenuItemOfTag(tag);
  return item ? item->Caption : FMenu.front().Caption;
}

void TImportItemsAndBids::LoadEvent(const std::string& eventXml) {
  const TXMLNode event = LoadXML(eventXml);
  // Checked on the local document first: when this throws, the project, menu and lines loaded
  // before are untouched.
  if (!FirstLotGroup(event)) throw EImportItemsAndBidsError(Tr(SErrorNoLotGroup));
  FEvent = event;
  BuildMenu();
  FLines.clear();
  FRows.clear();
  Qualifier = "\"";
  Delimiter = ",";
  StartRow = 1;
}

void TImportItemsAndBids::LoadFile(const std::string& fileName) {
  if (fileName.empty() || !FileExists(fileName)) throw EImportItemsAndBidsError(Tr(SErrorFileDoesNotExist));
  FWorksheetNames.clear();
  FLines.clear();
  FWorkbook.reset();
  FIsWorkbook = IsExcelFileName(fileName);
  if (FIsWorkbook) {
    auto workbook = std::make_unique<TSheetWorkbook>();
    workbook->LoadFromFile(fileName);
    for (int i = 0; i < workbook->SheetCount(); ++i) FWorksheetNames.push_back(workbook->Sheet(i).Name());
    FWorkbook = std::move(workbook);
    // ChooseWorksheet writes its lines with exactly these two characters, so a choice left over
    // from a text file has to go.
    Qualifier = "\"";
    Delimiter = ",";
  } else {
    TStringList lines;
    LoadImportTextLines(fileName, lines);
    for (int i = 0; i < lines.Count(); ++i) FLines.push_back(lines[i]);
  }
  // With the count at 0, a refresh that finds no rows empties FTags too: opening a workbook drops
  // the column kinds, while a text file with rows keeps them by position.
  FColumnCount = 0;
  RefreshPreview();
}

void TImportItemsAndBids::ChooseWorksheet(int index) {
  // A bad index or a missing workbook is ignored without an error, and the current lines stay.
  if (!FWorkbook || index < 0 || index >= FWorkbook->SheetCount()) return;
  const TSheetWorksheet& sheet = FWorkbook->Sheet(index);
  std::vector<std::string> lines;
  const int firstRow = sheet.FirstRow();
  const int lastRow = sheet.LastRow();
  if (firstRow >= 0 && lastRow >= 0) {
    const int firstCol = sheet.FirstCol();
    const int lastCol = sheet.LastCol();
    // One far-out cell of a .xlsx would otherwise make billions of empty fields.
    if ((int64_t{lastRow} - firstRow + 1) * (int64_t{lastCol} - firstCol + 1) > MaxCsvSheetCells)
      throw ESheetError(Format(Translate("UnitQuarnelExcelUtilities", SErrorSheetTooLarge),
                               {sheet.Name(), MakeCellReference(lastCol + 1, lastRow + 1)}));
    // Cells missing within the bounds still yield a quoted empty field, so a column keeps its
    // position: with only the middle of three cells filled, the line is "","x","".
    for (int row = firstRow; row <= lastRow; ++row) {
      std::string line;
      for (int col = firstCol; col <= lastCol; ++col) {
        if (col > firstCol) line += ',';
        line += SheetField(sheet, col, row);
      }
      lines.push_back(std::move(line));
    }
  }
  SetLines(std::move(lines));
}

void TImportItemsAndBids::SetLines(std::vector<std::string> lines) {
  FLines = std::move(lines);
  FColumnCount = 0;
  RefreshPreview();
}

// Has to run again after Delimiter, Qualifier or StartRow change, since those are plain public
// fields. Lines that split into nothing are skipped, so a row's index can differ from its line's.
void TImportItemsAndBids::RefreshPreview() {
  const int kept = FColumnCount;
  FColumnCount = 0;
  FRows.clear();
  // StartRow 3 begins at FLines[2]; 0 or a negative value is treated as 1, and a start past the
  // end gives no rows.
  for (size_t i = static_cast<size_t>(std::max(StartRow, 1) - 1); i < FLines.size(); ++i) {
    std::vector<std::string> values = SplitLine(FLines[i], Delimiter, Qualifier, false);
    if (values.empty()) continue;
    FColumnCount = std::max(FColumnCount, static_cast<int>(values.size()));
    FRows.push_back(std::move(values));
  }
  // Without rows the former count stays, so the column kinds survive a start row set too high and
  // are there again once it is lowered.
  if (FRows.empty()) FColumnCount = kept;
  // Columns keep the kind of their position; new ones are ignored.
  FTags.resize(static_cast<size_t>(FColumnCount), ikIgnore);
  // Padding makes every row as long as FTags, which ValueOf and BuildBidHistory rely on when they
  // index without a check.
  for (auto& row : FRows) row.resize(static_cast<size_t>(FColumnCount));
}

int TImportItemsAndBids::ColumnTag(int column) const {
  return column >= 0 && column < FColumnCount ? FTags[static_cast<size_t>(column)] : ikIgnore;
}

void TImportItemsAndBids::SetColumnTag(int column, int tag) {
  if (column >= 0 && column < FColumnCount && MenuItemOfTag(tag)) FTags[static_cast<size_t>(column)] = tag;
}

std::string TImportItemsAndBids::ValueOf(size_t row, int tag) const {
  if (row >= FRows.size()) return {};
  for (size_t column = 0; column < FTags.size(); ++column)
    if (FTags[column] == tag) return FRows[row][column];
  return {};
}

// Ignored columns and bidder columns may repeat, because the loop covers just the kinds from Lot
// Name to Est. Units.
void TImportItemsAndBids::CheckParameters() const {
  for (int tag = ikLotName; tag <= ikEstimatedUnits; ++tag)
    if (std::count(FTags.begin(), FTags.end(), tag) > 1)
      throw EImportItemsAndBidsError(
          Format(Tr(SErrorFieldAlreadySpecified), {CaptionOfTag(tag)}));
  if (std::find(FTags.begin(), FTags.end(), int{ikItemName}) == FTags.end())
    throw EImportItemsAndBidsError(Tr(SErrorItemNameMissing));
}

void TImportItemsAndBids::WriteValues(const TXMLNode& element, size_t row) const {
  static const struct {
    int Tag;
    const char* Attribute;
  } prices[] = {{ikOriginalPrice, "originalprice"},
                {ikStartPrice, "startprice"},
                {ikCeilingPrice, "ceilingprice"},
                {ikQualificationPrice, "qualificationprice"}};
  for (const auto& price : prices) {
    const std::string value = ValueOf(row, price.Tag);
    if (IsImportNumber(value)) element.SetAttribute(price.Attribute, value);
  }
  const std::string pricedPer = ValueOf(row, ikPricedPer);
  element.SetAttribute("pricedper", IsImportNumber(pricedPer) ? pricedPer : "1");
  const std::string units = CutToCharacters(ValueOf(row, ikPricedPerUnits), PricedPerUnitsLength);
  if (!units.empty()) element.SetAttribute("pricedperunits", units);
  const std::string quantity = ValueOf(row, ikEstimatedUnits);
  // A blank quantity counts as 1, but text that is no number counts as 0: "" gives 1, "250" gives
  // 250 and "n/a" gives 0. The pricedper attribute falls back to 1 in both cases.
  element.SetAttribute("quantity", quantity.empty() ? "1" : IsImportNumber(quantity) ? quantity : "0");
}

bool TImportItemsAndBids::Import(IItemImportQuestions& questions) {
  if (!FEvent) return false;
  // The questions come before anything is removed, so a refusal leaves FEvent unchanged. Without
  // an Item Name column each row counts as unnamed.
  int unnamed = 0;
  for (size_t r = 0; r < FRows.size(); ++r)
    if (ValueOf(r, ikItemName).empty()) ++unnamed;
  if (unnamed == 1 && !questions.ConfirmWarning(Tr(SWarningInvalidRecord))) return false;
  if (unnamed > 1 && !questions.ConfirmWarning(Format(Tr(SWarningInvalidRecords), {unnamed}))) return false;

  const TXMLNode group = FirstLotGroup(FEvent);
  // Only the qn:lot children go; the group element itself stays, and internallotgroupid is copied
  // from it below. With no preview rows the group ends up without lots.
  for (const TXMLNode& lot : group.SelectNodes("qn:lot")) group.RemoveChild(lot);
  const std::string delimiter = Tr(SLotDelimiter);
  for (size_t r = 0; r < FRows.size(); ++r) {
    const std::string lotName = ValueOf(r, ikLotName);
    const std::string itemName = ValueOf(r, ikItemName);
    // With the untranslated delimiter, "Paper" and "A4" give "Paper > A4"; when one of them is
    // blank, the other stands alone without a delimiter.
    const std::string name = !lotName.empty() && !itemName.empty() ? lotName + delimiter + itemName
                             : lotName.empty()                     ? itemName
                                                                   : lotName;
    const TXMLNode lot = AppendElement(group, "qn:lot");
    lot.SetAttribute("internallotid", NewGuidString());
    lot.SetAttribute("lottypeid", "1");
    CopyAttribute(FEvent, "internaleventid", lot);
    CopyAttribute(group, "internallotgroupid", lot);
    // Numbering restarts at 1 and follows the preview rows. Each lot holds exactly one item, so
    // itemid below is fixed at 1.
    lot.SetAttribute("lotid", std::to_string(r + 1));
    lot.SetAttribute("name", name);
    WriteValues(lot, r);
    const TXMLNode item = AppendElement(AppendElement(lot, "qn:items"), "qn:item");
    item.SetAttribute("internalitemid", NewGuidString());
    CopyAttribute(lot, "internallotid", item);
    item.SetAttribute("itemid", "1");
    item.SetAttribute("name", name);
    WriteValues(item, r);
  }
  return true;
}

std::string TImportItemsAndBids::GetEventXML() const { return FEvent ? FEvent.Xml() : std::string(); }

// Row r gets the id of the r-th element in the group, so the counts must agree and the elements
// must stand in row order. The ids come from eventNode, not from FEvent.
std::string TImportItemsAndBids::BuildBidHistory(const TXMLNode& eventNode) const {
  const TXMLNode group = eventNode ? FirstLotGroup(eventNode) : TXMLNode();
  const std::vector<TXMLNode> lots = group ? ChildElementsOf(group) : std::vector<TXMLNode>();
  if (lots.size() != FRows.size()) throw EImportItemsAndBidsError(Tr(SErrorLotsDoNotMatch));
  const TXMLNode history = LoadXML("<qn:bidhistory xmlns:qn=\"quarnel-node-2.2\" />");
  CopyAttribute(eventNode, "internaleventid", history);
  const std::string published = eventNode.GetAttribute("havebidspublished") == "1" ? "1" : "0";
  for (size_t r = 0; r < FRows.size(); ++r)
    for (int column = 0; column < FColumnCount; ++column) {
      const TImportMenuItem* bidder = MenuItemOfTag(FTags[static_cast<size_t>(column)]);
      if (!bidder || !bidder->IsBidder()) continue;
      const std::string amount = FRows[r][static_cast<size_t>(column)];
      // Blank or non-numeric cells give no bid, whereas 0 is a number and does give one. Two
      // columns set to the same bidder can give two bids for one lot.
      if (!IsImportNumber(amount)) continue;
      const TXMLNode bid = AppendElement(history, "qn:bid");
      bid.SetAttribute("modified", "true");
      bid.SetAttribute("eventattendeeid", bidder->EventAttendeeId);
      CopyAttribute(lots[r], "internallotid", bid);
      bid.SetAttribute("bidamount", amount);
      bid.SetAttribute("ispublished", published);
    }
  return history.Xml();
}

std::string ImportItemsAndBidsEventRequest(const std::string& internalEventId) {
  const TXMLNode request = LoadXML("<qn:event xmlns:qn=\"quarnel-node-2.2\"/>");
  request.SetAttribute("internaleventid", internalEventId);
  request.SetAttribute("eventinfo", "7");
  request.SetAttribute("includeallitembids", "true");
  return request.Xml();
}

// The bids need the lot ids found in the saved project, so the lots are sent first. The dialog
// must still hold its preview rows after Execute returns, because BuildBidHistory runs later.
bool ImportItemsAndBidsIntoProject(TQuarnelServer& session, const std::string& internalEventId,
                                   IImportItemsAndBidsDialog& dialog) {
  const TXMLNode event = session.ParseReply(session.SendRequest(ImportItemsAndBidsEventRequest(internalEventId)));
  if (!event) throw EQuarnelError("The service returned no project.");
  if (!dialog.Execute(event.Xml())) return false;
  // The project as stored, with the new lots' ids, comes back inside the update's answer.
  const TXMLNode saved = session.SendUpdateForItem(dialog.GetEventXML());
  if (!saved) throw EQuarnelError("The service did not return the imported project.");
  std::string reply;
  session.SendUpdate(dialog.BuildBidHistory(saved), reply);
  session.ParseReply(reply, true);
  return true;
}
