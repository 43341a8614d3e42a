/*
 * Holds one item group as an XML element plus a grid of text cells, one row for each model item
 * that is not deleted. Load parses the group and fills Rows; SetCellText and Paste change only the
 * row texts and Modified, so the element stays as loaded until GetItemGroupXml writes the rows
 * back into it. Cell texts use the user's number format while the attributes use the XML one, so
 * each number is converted on the way in and out. Validation happens in stages: quantities as they
 * are typed, prices in CheckFinish, and both again in GetItemGroupXml.
 */
#include "client/optimization/UnitBidOptimizationItemGroupProperties.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/optimization/UnitBidOptimizationDataImport.h"
#include "client/optimization/UnitOptimizationModel.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include <optional>
#include <utility>

namespace {

std::string GroupText(const char* literal) { return Translate(BidOptimizationItemGroupPropertiesNamespace, literal); }

// A missing entry, a missing attribute and a blank one all give an empty cell, which keeps "no
// number" apart from 0. Text that is present but unreadable shows as 0.
std::string ShownEntryNumber(const TXMLNode& entry, const char* name) {
  if (!entry || !entry.HasAttribute(name) || entry.GetAttribute(name).empty()) return {};
  return FloatToStr(XmlStrToFloatDef(entry.GetAttribute(name), 0));
}

// Entries marked deleted are found too, so GetItemGroupXml can revive one instead of adding a
// second entry for the same item.
TXMLNode GroupEntryOf(const TXMLNode& group, const std::string& itemId) {
  return group.SelectSingleNode("op:itemgroupitem[@boitemid = " + XPathStringLiteral(itemId) + "]");
}

std::string WithoutCharacter(std::string text, char character) {
  std::erase(text, character);
  return text;
}

}  // namespace

void TBidOptimizationItemGroupProperties::Load(const std::string& itemGroupXml, const TXMLNode& model) {
  FGroup = LoadXML(itemGroupXml.empty() ? std::string("<op:itemgroup xmlns:op=\"quarnel-optimization-1.0\" />")
                                        : itemGroupXml);
  EnsureSelectionNamespace(FGroup, "op", "xmlns:op='quarnel-optimization-1.0'");
  Name = FGroup.GetAttribute("name");
  Rows.clear();
  // Without a model there are no rows, although the group and its name are still loaded.
  if (model) {
    EnsureSelectionNamespace(model, "op", "xmlns:op='quarnel-optimization-1.0'");
    for (const TXMLNode& item : model.SelectNodes("op:items/op:item[not(@deleted)]")) {
      TItemGroupRow row;
      row.ItemName = item.GetAttribute("name");
      row.ItemId = item.GetAttribute("boitemid");
      const TXMLNode entry = GroupEntryOf(FGroup, row.ItemId);
      row.Quantity = ShownEntryNumber(entry, "quantity");
      row.OriginalPrice = ShownEntryNumber(entry, "originalprice");
      Rows.push_back(row);
    }
  }
  Modified = false;
}

// Lets through digits, backspace and the first decimal separator. With ',' as separator, a second
// ',' typed into "1,5" is refused, and so is a minus sign.
bool TBidOptimizationItemGroupProperties::AcceptsKey(char key, const std::string& cellText) {
  if (key >= '0' && key <= '9') return true;
  if (key == '\b') return true;
  return key == FormatSettings().DecimalSeparator && cellText.find(key) == std::string::npos;
}

// An invalid row index raises through at(), since a negative one turns into a huge size_t. Price
// text is stored unchecked here and waits for CheckFinish; Modified compares with the remembered
// text, not with the cell's current content.
void TBidOptimizationItemGroupProperties::SetCellText(int row, int column, const std::string& text,
                                                      const std::string& remembered) {
  TItemGroupRow& target = Rows.at(static_cast<size_t>(row));
  if (column == 1 && !text.empty()) {
    Extended value = 0;
    if (!TryStrToFloat(text, value) || value < 0) throw EQuarnelError(Format(GroupText(SErrorInvalidQuantity), {text}));
  }
  (column == 1 ? target.Quantity : target.OriginalPrice) = text;
  if (text != remembered) Modified = true;
}

bool TBidOptimizationItemGroupProperties::Paste(const std::string& clipboard, int row, int column) {
  bool changed = false;
  const std::vector<std::vector<std::string>> lines = SplitClipboardText(clipboard);
  for (size_t line = 0; line < lines.size(); ++line) {
    const size_t target = static_cast<size_t>(row) + line;
    if (target >= Rows.size()) break;
    const std::vector<std::string>& cells = lines[line];
    for (size_t cell = 0; cell < cells.size(); ++cell) {
      const int targetColumn = column + static_cast<int>(cell);
      // Skipping rather than stopping matters when the paste starts at column 0: the first cell is
      // dropped, yet the second still lands in the quantity.
      if (targetColumn < 1 || targetColumn > 2) continue;
      const std::string plain = Trim(WithoutCharacter(cells[cell], FormatSettings().ThousandSeparator));
      Extended value = 0;
      if (plain.empty() || !TryStrToFloat(plain, value, MachineFormatSettings())) continue;
      if (value < 0) value = 0;
      std::string& slot = targetColumn == 1 ? Rows[target].Quantity : Rows[target].OriginalPrice;
      // The number is formatted before the comparison, so pasting "5.0" over a cell showing "5"
      // changes nothing.
      const std::string shown = FloatToStr(value);
      if (slot != shown) changed = true;
      slot = shown;
    }
  }
  if (changed) Modified = true;
  return changed;
}

void TBidOptimizationItemGroupProperties::CheckFinish() const {
  // A price that is no number is refused while the dialog is still open, not after it closed.
  for (const TItemGroupRow& row : Rows) {
    Extended value = 0;
    if (!row.OriginalPrice.empty() && !TryStrToFloat(row.OriginalPrice, value))
      throw EQuarnelError(Format(GroupText(SErrorInvalidPrice), {row.OriginalPrice, row.ItemName}));
  }
  // One positive quantity is enough; unreadable quantity text counts as 0.
  for (const TItemGroupRow& row : Rows)
    if (TextToFloatDef(row.Quantity, 0) > 0) return;
  throw EQuarnelError(GroupText(SErrorNoQuantity));
}

std::string TBidOptimizationItemGroupProperties::GetItemGroupXml() {
  // Every price is read first: a bad one stops before the group is touched.
  std::vector<std::pair<std::optional<Extended>, std::optional<Extended>>> numbers;
  for (const TItemGroupRow& row : Rows) {
    std::optional<Extended> quantity, price;
    Extended value = 0;
    if (!row.Quantity.empty()) {
      if (!TryStrToFloat(row.Quantity, value) || value < 0)
        throw EQuarnelError(Format(GroupText(SErrorInvalidQuantity), {row.Quantity}));
      quantity = value;
    }
    if (!row.OriginalPrice.empty()) {
      if (!TryStrToFloat(row.OriginalPrice, value))
        throw EQuarnelError(Format(GroupText(SErrorInvalidPrice), {row.OriginalPrice, row.ItemName}));
      price = value;
    }
    numbers.emplace_back(quantity, price);
  }
  SetAttribute(FGroup, "name", Name);
  for (size_t index = 0; index < Rows.size(); ++index) {
    const TItemGroupRow& row = Rows[index];
    TXMLNode entry = GroupEntryOf(FGroup, row.ItemId);
    const bool hasValues = numbers[index].first || numbers[index].second;
    // A cleared entry stays in the group with a deleted mark and loses both numbers below, so it
    // loads as a blank row next time.
    if (entry && !hasValues) entry.SetAttribute("deleted", "true");
    if (entry && hasValues) entry.RemoveAttribute("deleted");
    if (!entry && hasValues) {
      entry = AppendElement(FGroup, op::ItemGroupItem);
      entry.SetAttribute("boitemgroupitemid", NewGuidString());
      entry.SetAttribute("boitemid", row.ItemId);
      CopyAttribute(FGroup, "boitemgroupid", entry);
    }
    // Only a row that has neither an entry nor values gets here without an element.
    if (!entry) continue;
    const std::pair<const char*, std::optional<Extended>> cells[2] = {{"quantity", numbers[index].first},
                                                                      {"originalprice", numbers[index].second}};
    for (const auto& [name, value] : cells) {
      if (!value) {
        entry.RemoveAttribute(name);
        continue;
      }
      const std::string stored = entry.GetAttribute(name);
      // The default of value + 1 makes unreadable stored text count as different: for 5 it yields
      // 6, so the attribute is rewritten. A stored "5.0" equals 5 and leaves the entry unflagged.
      if (!stored.empty() && XmlStrToFloatDef(stored, *value + 1) == *value) continue;
      entry.SetAttribute(name, FloatToXmlStr(*value));
      entry.SetAttribute("modified", "true");
    }
  }
  return FGroup.Xml();
}
