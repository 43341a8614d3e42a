#pragma once
// Custom fields as targets of the record import: a field per placed schema field, its default in
// the text form a file would hold, and the storing of an imported record in a schema instance.

#include <memory>
#include <string>

#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "client/shell/UnitFrameQVImportData.h"

inline constexpr const char* SErrorInvalidDefaultOptionID =
    "_CErrorInvalidDefaultOptionID|The default value for the field \"%s\" is invalid.  Please go into the field "
    "administration to fix the problem.  If you do not have access to the field administration, please contact "
    "your administrator.";
inline constexpr const char* SErrorInvalidDefaultCheckListOption =
    "_CErrorInvalidDefaultCheckListOption|The default value for the field \"%s\" is invalid.  Please go into the "
    "field administration to fix the problem.  If you do not have access to the field administration, please "
    "contact your administrator.";
inline constexpr const char* SErrorNoFieldOption = "_CErrorNoFieldOption|There is no option for this field with the value \"%s\"";
inline constexpr const char* SErrorCheckListOptionNotFound =
    "_CErrorCheckListOptionNotFound|The option \"%s\" is invalid for the field \"%s\"";
inline constexpr const char* SCheckboxFalse = "_CCheckboxValues|False";
inline constexpr const char* SCheckboxTrue = "_CCheckboxValues|True";
inline constexpr const char* SErrorInvalidBooleanValue =
    "_CErrorInvalidBooleanValue|The value \"%s\" is incompatible with this field type.  Checkbox fields must "
    "have a value of \"%s\" for True or \"%s\" for False";
inline constexpr const char* SErrorInvalidDateTime =
    "_CErrorInvalidDateTime|The value \"%s\" could not be converted to a date/time.";
inline constexpr const char* SErrorUnknownPropertyType = "_CErrorUnknownPropertyType|Unknown property type to import";
inline constexpr const char* SErrorImportingField = "_CErrorImportingField|Error importing field \"%s\": %s";

class TFrameQVImportSchemaField : public TFrameQVImportField {
public:
  // Name, caption, required flag and default from the field and its definition (neither owned).
  static std::unique_ptr<TFrameQVImportSchemaField> Create(TQVSchemaField& schemaField,
                                                           TQVSchemaFieldDefinition& definition);

  // Required on the schema, and no default to fall back on.
  virtual bool IsRequired();
  // The definition's default in the text form a file would hold; raises for a default that names
  // no option of the definition.
  virtual std::string ResolveDefault();

  TQVSchemaField* SchemaField = nullptr;
  TQVSchemaFieldDefinition* Definition = nullptr;

protected:
  TFrameQVImportSchemaField(TQVSchemaField& schemaField, TQVSchemaFieldDefinition& definition);
};

// For each shown field of each shown page, in order, a field for its definition (statements,
// attachments and sequences excepted) unless the list has one of that name already.
void AddSchemaFields(TFrameQVImportFieldList& fieldList, TQVSchema& schema, TQVSchemaFieldDefinitions& definitions);

// Writes the record's values of the list's schema fields into new values of the instance, by
// field type and then by the kind of the value's property. Raises "Error importing field ..." for
// the first value that cannot be stored; that value is not left behind in the instance.
void ApplyToSchemaInstance(const TFrameQVImportRecord& record, TQVSchemaInstance& instance,
                           const TFrameQVImportFieldList& fieldList, TQVSchemaFieldDefinitions& definitions);
