#pragma once
// The layout of one schema as the page and field tree editor changes it: which pages and fields
// are shown, their captions, deleting, flags, moves, drops of fields and definitions, and the
// merge of an import. Everything works on elements (never on captions, which two pages named
// alike share) and compares ids as integers, so no text from a document enters a query.

#include <optional>
#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

inline constexpr const char* SchemaNamespace = "quarnel-node-2.2";

// Node kinds (the tree's image index).
inline constexpr int skRoot = 0;
inline constexpr int skPage = 1;
inline constexpr int skPageExpanded = 2;
inline constexpr int skField = 3;
inline constexpr int FieldImageBase = 5;

// The kind an image index stands for: every index of 5 or more is a field.
int SchemaNodeKind(int imageIndex);

// The decimal integer the text holds; nothing for anything else.
std::optional<long long> ParseSchemaId(const std::string& text);
bool SameSchemaId(const std::string& a, const std::string& b);
// Element children with that qualified name, in document order.
std::vector<TXMLNode> ChildElementsNamed(const TXMLNode& parent, const std::string& name);
// The first element child, whatever its name.
TXMLNode FirstChildElement(const TXMLNode& parent);

class TSchemaLayout {
public:
  TXMLNode Schema;       // qn:schema
  TXMLNode Definitions;  // qn:schemafielddefinitions
  std::string SchemaID;
  std::string SubdomainID;
  int SchemaType = 0;

  // A new schema element: modified "true", the subdomain and the schema type.
  void NewSchema();

  std::vector<TXMLNode> ShownPages() const;
  // The fields of the page whose isdeleted reads "0" and whose definition is known.
  std::vector<TXMLNode> ShownFields(const TXMLNode& page) const;
  TXMLNode FindDefinition(const std::string& definitionId) const;
  // The field's embedded definition, else the one of the definitions document.
  TXMLNode DefinitionOf(const TXMLNode& field) const;
  // isrequired "1" or the embedded definition's isrequiredforschematype "1".
  bool IsRequired(const TXMLNode& field) const;
  std::string FieldCaption(const TXMLNode& field) const;
  int FieldImage(const TXMLNode& field) const;
  static bool IsDefinitionRequired(const TXMLNode& definition);
  static std::string DefinitionCaption(const TXMLNode& definition);

  // Some field under a page is not deleted.
  bool HasFields() const;
  // inuse "true" on the definition of every shown field.
  void MarkPlacedInUse() const;
  // Definitions with isdeleted 0 that no field of a page not deleted places.
  std::vector<TXMLNode> UnplacedDefinitions() const;

  // The page element (parent for a field), or nothing for anything else.
  static TXMLNode PageOf(const TXMLNode& element);
  static bool IsPage(const TXMLNode& element);
  static bool IsField(const TXMLNode& element);

  TXMLNode AddPage(const std::string& name);
  void RenamePage(const TXMLNode& page, const std::string& name) const;
  void DeleteField(const TXMLNode& field) const;
  void DeletePage(const TXMLNode& page) const;
  // Writes the flag; returns the new state.
  void SetRequired(const TXMLNode& field, bool required) const;
  bool TogglePrivate(const TXMLNode& field) const;
  // An empty id removes the attribute.
  static void SetRule(const TXMLNode& element, const std::string& ruleId);

  // Rows of the tree in order: root (nothing), then each page followed by its fields.
  std::vector<TXMLNode> TreeOrder() const;
  bool CanMoveUp(const TXMLNode& element) const;
  bool CanMoveDown(const TXMLNode& element) const;
  // Moves a page or field one step; false when it cannot move.
  bool Move(const TXMLNode& element, bool up);
  static void Renumber(const TXMLNode& page);

  // The field moved after a field target or to the end of a page target; nothing when the
  // target is neither or is the field itself.
  TXMLNode DropField(const TXMLNode& field, const TXMLNode& target) const;
  // New fields for the definitions (in list order) after a field target (thus in reverse
  // order) or at the end of a page target; the last one inserted, nothing when refused.
  TXMLNode DropDefinitions(const std::vector<TXMLNode>& definitions, const TXMLNode& target) const;

  // The source name, else name_1, name_2 ... that no page of the schema carries.
  std::string UniquePageName(const std::string& name) const;
  // Merges the import dialog's result into a new page or the page of selected; the first
  // imported field, nothing when there was nothing to import.
  TXMLNode Import(const TXMLNode& result, const TXMLNode& selected);
};
