/*
 * Keeps the options of a choice field as rows over the live option elements in the definition's
 * XML. Load fills the row list, and later edits change the elements and the list together, so a
 * row index stays a valid position in both. Stored options are marked when deleted, because the
 * service has to be told, while unsaved ones just vanish. The rows are handles into the definition
 * passed to Load, so a caller that replaces that definition has to call Load again.
 */
#include "client/schemas/UnitSchemaFieldDefinitionOptions.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVProperties.h"
#include "client/schemas/UnitSchemaDefaultValues.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char* OptionElement = "qn:schemafielddefinitionoption";

bool IsOption(const TXMLNode& node) { return node.NodeType() == NODE_ELEMENT && node.NodeName() == OptionElement; }
bool IsLiveOption(const TXMLNode& node) { return IsOption(node) && GetAttribute(node, "isdeleted") == "0"; }
// The service's ids are integers; a new option's is a temporary GUID.
bool IsStoredId(const std::string& id) {
  // This decides between marking and removing in Delete: an id such as "42" counts as stored, a
  // GUID does not parse as an integer.
  int value = 0;
  return !id.empty() && TryStrToInt(id, value);
}

}  // namespace

void TSchemaFieldDefinitionOptions::Load(const TXMLNode& definition) {
  FDefinition = definition;
  FRows.clear();
  if (!FDefinition) return;
  for (TXMLNode child = FDefinition.FirstChild(); child;) {
    // The next sibling is taken before the child may be removed, since a removed node no longer
    // leads on to the rest of the list.
    const TXMLNode next = child.NextSibling();
    if (IsOption(child) && child.HasAttribute("optionvalue")) {
      if (!child.HasAttribute("isdeleted")) child.SetAttribute("isdeleted", "0");
      if (GetAttribute(child, "isdeleted") == "0")
        FRows.push_back(child);
      else
        FDefinition.RemoveChild(child);
    }
    child = next;
  }
}

int TSchemaFieldDefinitionOptions::New(const std::string& caption) {
  const TXMLNode option = AppendNodeCopy(LoadXML("<qn:schemafielddefinitionoption xmlns:qn=\"quarnel-node-2.2\" />"),
                                         FDefinition);
  option.SetAttribute("schemafielddefinitionoptionid", NewTemporaryID());
  option.SetAttribute("optionvalue", caption);
  option.SetAttribute("schemafielddefinitionid", GetAttribute(FDefinition, "schemafielddefinitionid"));
  // Count() is read before the new row is added, so with three rows the option gets sortorder 3
  // and the returned index is also 3.
  option.SetAttribute("sortorder", IntToStr(Count()));
  option.SetAttribute("isdeleted", "0");
  option.SetAttribute("modified", "true");
  FRows.push_back(option);
  return Count() - 1;
}

void TSchemaFieldDefinitionOptions::Edit(int row, const std::string& text) {
  const TXMLNode& option = Row(row);
  option.SetAttribute("optionvalue", text);
  option.SetAttribute("modified", "true");
}

void TSchemaFieldDefinitionOptions::Delete(int row) {
  const TXMLNode option = Row(row);
  if (IsStoredId(GetAttribute(option, "schemafielddefinitionoptionid"))) {
    option.SetAttribute("isdeleted", "1");
    option.SetAttribute("modified", "true");
  } else {
    FDefinition.RemoveChild(option);
  }
  // The row goes in both cases, so a stored option marked as deleted no longer counts, shows or
  // can be chosen as default, though its element is still in the XML.
  FRows.erase(FRows.begin() + row);
}

void TSchemaFieldDefinitionOptions::DeleteAll() {
  while (Count() > 0) Delete(Count() - 1);
}

int TSchemaFieldDefinitionOptions::Move(int row, bool up) {
  const TXMLNode option = Row(row);
  // Deleted options stay among the siblings, so the search steps over them, and over other nodes,
  // until it meets a live option or runs out.
  TXMLNode neighbour = up ? option.PreviousSibling() : option.NextSibling();
  while (neighbour && !IsLiveOption(neighbour)) neighbour = up ? neighbour.PreviousSibling() : neighbour.NextSibling();
  if (!neighbour) return -1;
  if (up)
    FDefinition.InsertBefore(option, neighbour);
  else
    FDefinition.InsertBefore(neighbour, option);
  const std::string order = GetAttribute(option, "sortorder");
  option.SetAttribute("sortorder", GetAttribute(neighbour, "sortorder"));
  neighbour.SetAttribute("sortorder", order);
  option.SetAttribute("modified", "true");
  neighbour.SetAttribute("modified", "true");
  // The element order has changed, so the rows are read again before they are numbered. With rows
  // A, B, C, moving row 1 up gives B, A, C with sortorder 0, 1, 2 and returns 0.
  RebuildRows();
  for (int i = 0; i < Count(); ++i) {
    FRows[static_cast<size_t>(i)].SetAttribute("sortorder", IntToStr(i));
    FRows[static_cast<size_t>(i)].SetAttribute("modified", "true");
  }
  return up ? row - 1 : row + 1;
}

void TSchemaFieldDefinitionOptions::RebuildRows() {
  FRows.clear();
  for (TXMLNode child = FDefinition.FirstChild(); child; child = child.NextSibling())
    if (IsLiveOption(child)) FRows.push_back(child);
}

std::string TSchemaFieldDefinitionOptions::Caption(int row) const { return GetAttribute(Row(row), "optionvalue"); }

std::vector<std::string> TSchemaFieldDefinitionOptions::Captions() const {
  std::vector<std::string> captions;
  for (const TXMLNode& row : FRows) captions.push_back(GetAttribute(row, "optionvalue"));
  return captions;
}

std::string TSchemaFieldDefinitionOptions::Id(int row) const {
  return GetAttribute(Row(row), "schemafielddefinitionoptionid");
}

// The choices are built in row order, so the index that DefaultOptionIndex returns is the row
// itself.
int TSchemaFieldDefinitionOptions::DefaultRow(const std::string& defaultValue) const {
  std::vector<TDefaultOptionChoice> choices;
  for (int i = 0; i < Count(); ++i) choices.push_back({Id(i), Caption(i)});
  return DefaultOptionIndex(defaultValue, choices);
}
