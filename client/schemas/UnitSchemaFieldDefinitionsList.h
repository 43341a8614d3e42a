#pragma once
// The field definitions frame's rules without its controls: the field types each schema type
// offers, the texts of a row, which commands a row allows, deleting and unmapping a definition
// in the document, and the copy of the document the definitions report transforms.

#include <functional>
#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

// The list's columns, in order.
inline constexpr const char* DefinitionColumnCaptions[] = {
    "Field Name", "Schema Type", "Field Type", "Display Name", "Minimum", "Maximum",
    "Field Width", "Default Value", "Required", "Format", "Format Enabled", "Mapped To"};
inline constexpr int DefinitionColumnCount = 12;
inline constexpr int DefinitionMappedToColumn = 11;
inline constexpr int MapGlobalFieldsPermission = 307;

inline constexpr const char* SNumericFieldTypeCaption = "_CNumericFieldTypeCaption|Numeric";
inline constexpr const char* SDefinitionFalseCaption = "_CFalseCaption|False";
inline constexpr const char* SDefinitionTrueCaption = "_CTrueCaption|True";

// Bit n set: field type n is offered; 0 for a type not served.
unsigned AllowedFieldTypeMask(int schemaType);
// "<qn:schemafieldtypes/>" with one qn:schemafieldtype per allowed type; names come from
// typeName (the translated field type name).
TXMLNode AllowedFieldTypesElement(int schemaType, const std::function<std::string(int type)>& typeName);
// The schema information's qn:schemafieldtypes replaced by the allowed list.
void ReplaceSchemaFieldTypes(const TXMLNode& schemaInfo, int schemaType,
                             const std::function<std::string(int type)>& typeName);

// The value rewritten in its shortest form with "."; the text as stored when it is no number,
// empty when absent.
std::string ShortestXmlNumber(const std::string& text);

struct TDefinitionRowContext {
  TXMLNode SchemaInfo;  // with the allowed field types
  TXMLNode Globals;     // the definitions with global fields, when fetched
  bool MayMap = false;
  std::function<std::string(const std::string& literal)> Translate;
};
// The twelve texts of a row (Mapped To empty without the permission).
std::vector<std::string> DefinitionRowTexts(const TXMLNode& definition, const TDefinitionRowContext& context);

bool HasMapping(const TXMLNode& definition);
bool CanDeleteDefinition(const TXMLNode& definition, bool mayMap);
bool CanUnmapDefinition(const TXMLNode& definition, bool mayMap);
// A saved definition is flagged deleted, an unsaved one leaves the document.
void DeleteDefinition(const TXMLNode& definition);
void UnmapDefinition(const TXMLNode& definition);
// Definitions shown in the list: isdeleted 0, in document order.
std::vector<TXMLNode> ListedDefinitions(const TXMLNode& definitions);
// The row to select after a deletion: the position, else the last row, -1 for none.
int RowAfterDelete(int position, int rowCount);

// A copy of the definitions for the report: display names as one line, minimum and maximum in
// the locale's form, title and currentdatetime on the root.
TXMLNode DefinitionsReportInput(const TXMLNode& definitions, const std::string& title, const std::string& dateTime);
