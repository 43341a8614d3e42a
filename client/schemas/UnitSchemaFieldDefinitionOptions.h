#pragma once
// The option list of a choice field (Radio Group, Dropdown Box, Check List), worked directly on
// the qn:schemafielddefinitionoption children of the definition element, so that the
// definition's XML carries every change, deletions of stored options included.

#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

inline constexpr const char* SCaptionNewFieldDefinitionOption =
    "_CCaptionNewFieldDefinitionOption|New Field Definition Option";
inline constexpr const char* SPromptDeleteOption =
    "_CPromptDeleteOne|Are you sure you want to delete \"%s\"?  You cannot undo this action!";

class TSchemaFieldDefinitionOptions {
public:
  // The rows of the definition's live options in document order. A deleted option (isdeleted
  // other than "0") is removed from the definition; an option without isdeleted is live and
  // gets isdeleted="0".
  void Load(const TXMLNode& definition);
  // A new live option at the end, captioned with the translated new-option text; its row index.
  int New(const std::string& caption);
  // The row's option takes the text (modified).
  void Edit(int row, const std::string& text);
  // A stored option gets isdeleted="1" (modified) and stays; a new one leaves the definition.
  void Delete(int row);
  // Every row deleted as Delete does, without asking.
  void DeleteAll();
  // Swaps the row with its live neighbour above or below; every row then gets its index as
  // sortorder (modified). The new row index, or -1 when there is no neighbour.
  int Move(int row, bool up);

  int Count() const { return static_cast<int>(FRows.size()); }
  const TXMLNode& Row(int row) const { return FRows.at(static_cast<size_t>(row)); }
  std::string Caption(int row) const;
  std::vector<std::string> Captions() const;
  // The option's id (a new option's temporary one, which the service replaces wherever the
  // update holds it, the definition's defaultvalue included).
  std::string Id(int row) const;
  // The row a defaultvalue names (by id, or by the text older definitions held); -1 for none.
  int DefaultRow(const std::string& defaultValue) const;

private:
  void RebuildRows();

  TXMLNode FDefinition;
  std::vector<TXMLNode> FRows;
};
