#pragma once
// The rules of the field-definition inspector that need no widget: the field-type captions and
// the types offered, what a change of type carries over from the previous working definition,
// the sequence formats per schema type, option order, and the default-value texts per type.

#include <string>
#include <vector>

#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitSchemaFieldDefinitionProperties.h"

// Indexed by field type; entries 5 and 6 are the same literal.
extern const char* const SContractFieldTypeCaptions[SchemaFieldTypeCount];
// The types the Field Type row offers, in its order.
const std::vector<int>& ContractFieldTypeChoices();
bool IsTextFieldType(int fieldType);
bool IsNumericFieldType(int fieldType);

inline constexpr const char* SUnknownSchemaFieldType = "Unknown schema field type";
inline constexpr const char* SUnknownDataObject = "Unknown data object";

// The literals of the Sequence Format choices for a definition of the schema type.
std::vector<std::string> SequenceFormatLiterals(int schemaType);
// The choices of the Numeric Format row.
const std::vector<std::string>& NumericFormatChoices();

// The field type the definition's attribute holds (its class's type when absent).
int DefinitionFieldType(TQVSchemaFieldDefinition& definition);
// The previous working definition's values that survive a change of field type, into the new.
void CarryOverSchemaFieldDefinition(TQVSchemaFieldDefinition& previous, TQVSchemaFieldDefinition& next);

// The options not flagged deleted by ascending sortorder (equal orders keep list order).
std::vector<TQVSchemaFieldDefinitionOption*> ListedOptionsInOrder(TQVSchemaFieldDefinition& definition);
// Each listed option's sortorder := its position + 1.
void RenumberListedOptions(const std::vector<TQVSchemaFieldDefinitionOption*>& options);
// Removes an option never stored, flags a stored one deleted.
void DeleteDefinitionOption(TQVSchemaFieldDefinition& definition, TQVSchemaFieldDefinitionOption& option);

// Default values in the wire's forms: numbers in the shortest "." form ("" for no number read
// back as 0), dates as ISO text without any time-zone conversion.
double DefaultValueAsNumber(const std::string& text);
std::string NumberAsDefaultValue(double value);
