#pragma once
// The rules of the contract types page and the type editor that need no window: the order of
// the listed types and their renumbering, the field definitions a list shows and the ones a
// type's schema already places, the choices of the Contract Name Field and the collection edits
// of a replaced or removed definition.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/contracts/UnitQVContractType.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"

inline constexpr const char* SNoAutoNameField = "_CNoAutoNameField|(none)";

// The types not flagged deleted: sortorder ascending, then the id read as a whole number (a
// text that is no number counts as 0); the sort keeps the collection's order otherwise.
std::vector<TQVContractType*> ListedContractTypes(TQVContractTypes& types);
// Every type whose sortorder differs from its position + 1 gets position + 1.
void RenumberContractTypes(const std::vector<TQVContractType*>& ordered);

// The definitions not flagged deleted, by field name without regard to case.
std::vector<TQVSchemaFieldDefinition*> ListedFieldDefinitions(TQVSchemaFieldDefinitions& definitions);
// The definition ids placed by a non-deleted field of a non-deleted page.
std::vector<std::string> PlacedDefinitionIDs(TQVSchema& schema);
// The listed definitions that the schema does not place yet.
std::vector<TQVSchemaFieldDefinition*> AvailableFieldDefinitions(TQVSchemaFieldDefinitions& definitions, TQVSchema& schema);

// The field names a type may take its contract names from: definitions of field types 0, 1 and
// 12 placed on the type's schema, sorted without regard to case, duplicates (in any case)
// dropped. "(none)" is not among them.
std::vector<std::string> ContractNameFieldChoices(TQVContractType& type, TQVSchemaFieldDefinitions* definitions);
// Whether a field type may name contracts (short text, long text, sequence).
bool CanNameContracts(int fieldType);

// A definition of the class of the result's field type, made a child of the collection from the
// result's XML with schema type 0, in place of replaced (removed from the list) when given.
TQVSchemaFieldDefinition& PutFieldDefinition(TQVSchemaFieldDefinitions& definitions, TQVSchemaFieldDefinition* replaced,
                                             TQVSchemaFieldDefinition& result);
// A definition not stored yet leaves the list; a stored one is flagged deleted.
void DeleteFieldDefinition(TQVSchemaFieldDefinitions& definitions, TQVSchemaFieldDefinition& definition);

// The type's document template edited in the contract documents' template editor, which lives
// above this module and installs itself here at start-up; true when the user finished (the type
// then holds the edited template and is marked modified). Nothing installed: the command is not
// available.
using TContractDocumentTemplateEditor =
    std::function<bool(TQVContractType& contractType, TQVContractTypes* contractTypes,
                       TQVSchemaFieldDefinitions* fieldDefinitions)>;
// Whether an edited type differs in substance from the type the editor opened: the change markers
// do not count, nor an attribute written as "", "0" or "false" where the other copy has none (the
// inspector writes back every row it showed).
bool ContractTypeXmlDiffers(const std::string& opened, const std::string& edited);

void SetContractDocumentTemplateEditor(TContractDocumentTemplateEditor editor);
const TContractDocumentTemplateEditor& GetContractDocumentTemplateEditor();
