#pragma once
// What the field definition properties dialog edits, without widgets: the mode of the schema
// type, the field types it offers and their layouts, the generated field names and the duplicate
// test, the values written into the qn:schemafielddefinition element, the checks of Finish and
// the requests it sends (search rules, all definitions, in-use test, numeric format, sequence).

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "client/schemas/UnitAutoSequence.h"
#include "client/schemas/UnitSchemaFieldDefinitionOptions.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

class TNamedXMLCache;
class TQuarnelServer;

inline constexpr const char* FieldDefinitionTextNamespace = "TFormSchemaFieldDefinitionProperties";
inline constexpr const char* SFormFieldDefinitionProperties = "_CFormFieldDefinitionProperties|Custom Field Properties";
inline constexpr const char* SInvalidSchemaType =
    "_CInvalidSchemaType|The schema type is invalid.\r\nPlease, contact your system administrator.";
inline constexpr const char* SPromptFDFieldName = "_CPromptFDFieldName|The field name must not be blank";
inline constexpr const char* SErrorFieldNameValidChars =
    "_CErrorFieldNameValidChars|The field name must only contain letters, numbers and/or an underscore.";
inline constexpr const char* SPromptFDSchemaFieldType = "_CPromptFDSchemaFieldType|The Field Type must be selected.";
inline constexpr const char* SPromptFDDisplayName = "_CPromptFDDisplayName|The display name must not be blank";
inline constexpr const char* SErrorInvalidInput =
    "_CErrorInvalidInput|The value in the \"%s\" field is not of a %s type.\r\nPlease, correct it and try again.";
inline constexpr const char* SInvalidSequence = "_CInvalidSequence|The sequence must be generated.\r\nPlease, try again.";
inline constexpr const char* SDuplicateFound =
    "_CDuplicateFound|There is a field definition with this field name.  There must be no duplicates of the field "
    "name.\r\nPlease, try again.";
inline constexpr const char* SNumericFormatCaption = "_CNumericFormatCaption|<no format>";
inline constexpr const char* SCaptionFinish = "_CCaptionFinish|Finish";
inline constexpr const char* SNoDefaultValueNeeded = "No default value needed";

QUARNEL_DECLARE_ERROR(EFieldDefinitionError, EQuarnelError)

// Field type identifiers.
enum TFieldDefinitionType {
  fdtShortText = 0, fdtLongText, fdtCheckBox, fdtRadioGroup, fdtDropdownBox, fdtInteger, fdtNumeric, fdtDateTime,
  fdtTree, fdtCheckList, fdtStatement, fdtAttachment, fdtSequence
};
inline constexpr int FieldDefinitionTypeCount = 13;
// The offered sets by mode (bits are type identifiers).
inline constexpr unsigned ContractFieldTypes = 4863;
inline constexpr unsigned ProfileFieldTypes = 2815;
inline constexpr unsigned GlobalFieldTypes = 195;
// The names a field may not take (upper case).
extern const std::array<const char*, 37> ReservedFieldNames;
// The largest value of a numeric range box.
inline constexpr double FieldRangeLimit = 9.22337203685478e18;

// The translated type name ("_KArraySchemaFieldTypeNames|Short Text" ...).
std::string FieldDefinitionTypeName(int typeId);
bool IsOptionFieldType(int typeId);
// The types of the set, Integer never, in identifier order.
std::vector<int> OfferedFieldTypes(unsigned set);
// The field name a contract-mode display name gives: from its first letter on, only letters,
// digits and "_".
std::string FieldNameBase(const std::string& displayName);
bool IsValidFieldName(const std::string& name);
// The text of an HTML prompt without tags and entities, trimmed.
std::string PromptPlainText(const std::string& html);

enum class TDefaultControl { dcText, dcTrueFalse, dcOptions, dcDate, dcNone, dcHidden };

// How a type lays the dialog out.
struct TFieldTypeLayout {
  bool RangeEnabled = false;
  bool RangeVisible = true;
  bool RangeWholeNumbers = true;
  int RangeDecimals = 0;
  double RangeMinimum = 0;
  double RangeMaximum = 255;
  bool WidthEnabled = false;
  bool WidthVisible = true;
  TDefaultControl Default = TDefaultControl::dcNone;
  bool OptionsEnabled = false;
  bool NumericFormatRow = false;
  bool AttachmentBox = false;
  bool SequenceFrame = false;
  bool RequiredEnabled = true;
};
TFieldTypeLayout FieldTypeLayout(int typeId);

// The values of the dialog's controls.
struct TFieldDefinitionValues {
  std::string FieldName;
  // The plain display name (contract mode) or the prompt's HTML (profile mode).
  std::string DisplayName;
  int TypeId = -1;  // none selected
  std::string Minimum;
  std::string Maximum;
  std::string FieldWidth;
  // The default text box (for Check Box "1" or "0", for Date Time the picker's date).
  std::string DefaultText;
  // The chosen entry of the option drop-down, -1 for none.
  int DefaultChoice = -1;
  bool DateChecked = false;
  TDateTime Date = 0;
  // Million bytes.
  double AttachmentSize = 1;
  bool Required = false;
  bool Private = false;
};

// The control a refused Finish leaves the focus in.
enum class TFieldDefinitionControl { fcNone, fcFieldName, fcType, fcDisplayName, fcDefault, fcSequence };

struct TFinishRefusal {
  TFieldDefinitionControl Control = TFieldDefinitionControl::fcNone;
  std::string Message;
  // An error raised (the validation), or a box: an error box, or an information box for a
  // duplicate name.
  enum class TKind { fkRaise, fkErrorBox, fkInformationBox } Kind = TKind::fkRaise;
};

class TSchemaFieldDefinitionProperties {
public:
  TSchemaFieldDefinitionProperties();

  // Contract (0) or profile (1) mode; other types raise EFieldDefinitionError with the
  // translated invalid-schema-type message.
  void ApplySchemaType(int schemaType);
  // Opening: flags, the search rules into the cache (asked for when absent), all definitions of
  // the schema type, then the definition (raises the service's errors).
  void Open(TQuarnelServer& server, TNamedXMLCache* cache, const std::string& xml, const TXMLNode& schemaInfo,
            bool globalFieldMode, bool instanceOfGlobalField);
  // The definition only (the list of all definitions as given): what Open does last. The
  // numeric format and the sequence are asked for when the definition names them.
  void LoadDefinition(TQuarnelServer* server, const std::string& xml);
  void SetAllDefinitions(const TXMLNode& definitions) { FAllDefinitions = definitions; }
  void SetSchemaInfo(const TXMLNode& schemaInfo) { FSchemaInfo = schemaInfo; }

  // The entries of the type list: offered types in identifier order.
  std::vector<int> TypeList() const { return OfferedFieldTypes(FOfferedTypes); }
  // The type a loaded definition selects; -1 for a new definition or a type not offered.
  int LoadedTypeId() const { return FLoadedTypeId; }
  // The type of a list entry's name: Numeric by its translated name, others as SchemaInfo names
  // them, 0 when none.
  int TypeIdOfName(const std::string& name) const;
  // The service's answer whether a stored definition is in use (false for a new one).
  bool AskInUse(TQuarnelServer& server) const;
  bool TypeListLocked(bool inUse) const { return FBoundToGlobalField || FInstanceOfGlobalField || inUse; }

  // Contract mode: the generated field name for the display name (first free of base, base_1,
  // base_2 ...); an empty one for an empty display name.
  std::string GenerateFieldName(const std::string& displayName) const;
  bool IsDuplicate(const std::string& fieldName) const;
  // A range or attachment box's text held within the type's limits: the clamped text, or
  // nothing when the text stands.
  static std::optional<std::string> ClampRange(int typeId, const std::string& text);

  // The values a loaded definition shows.
  const TFieldDefinitionValues& LoadedValues() const { return FLoadedValues; }

  // The numeric field format dialog returned xml: copied into the definition.
  void ApplyNumericFormat(const std::string& xml);
  // The format box: false (and the box unticked) without a held format.
  bool SetNumericFormatEnabled(bool enabled);
  std::string NumericFormatCaption() const;
  const std::string& NumericFormatXml() const { return FNumericFormatXml; }

  bool FinishEnabled(const TFieldDefinitionValues& values) const;
  // The checks of Finish in order; contract-mode defaults are rewritten in values. Nothing when
  // Finish may go on.
  std::optional<TFinishRefusal> CheckFinish(TFieldDefinitionValues& values) const;
  // What Finish stores: options dropped for a type without them, the numeric format and the
  // changed sequence sent to the service, their ids written into the definition.
  void StoreFinish(TQuarnelServer& server, const TFieldDefinitionValues& values);
  // The values into the definition element; its XML text.
  std::string GetDefinitionXml(const TFieldDefinitionValues& values);

  int SchemaType() const { return FSchemaType; }
  bool HtmlDisplayName() const { return FHtmlDisplayName; }
  bool EditingExisting() const { return FEditingExisting; }
  bool GlobalFieldMode() const { return FGlobalFieldMode; }
  bool InstanceOfGlobalField() const { return FInstanceOfGlobalField; }
  bool BoundToGlobalField() const { return FBoundToGlobalField; }
  unsigned OfferedTypes() const { return FOfferedTypes; }
  const TXMLNode& Definition() const { return FDefinition; }
  const TXMLNode& AllDefinitions() const { return FAllDefinitions; }
  const std::string& LoadedFieldName() const { return FLoadedFieldName; }
  TSchemaFieldDefinitionOptions& Options() { return FOptions; }
  TAutoSequenceHolder& Sequence() { return FSequence; }
  const TAutoSequenceHolder& Sequence() const { return FSequence; }

  bool Modified = false;

private:
  std::string Text(const char* literal) const;

  int FSchemaType = 0;
  bool FHtmlDisplayName = false;
  unsigned FOfferedTypes = ContractFieldTypes;
  bool FEditingExisting = false;
  bool FGlobalFieldMode = false;
  bool FInstanceOfGlobalField = false;
  bool FBoundToGlobalField = false;
  int FLoadedTypeId = -1;
  TXMLNode FDefinition;
  TXMLNode FSchemaInfo;
  TXMLNode FAllDefinitions;
  std::string FLoadedFieldName;
  std::string FLoadedDefault;  // defaultvalue as stored
  std::string FNumericFormatXml;
  TFieldDefinitionValues FLoadedValues;
  TSchemaFieldDefinitionOptions FOptions;
  TAutoSequenceHolder FSequence;
};
