/*
 * Decides what a field definition keeps, offers and shows while it is edited, without touching a
 * widget. When the field type changes, the caller builds a definition of the new type and
 * CarryOverSchemaFieldDefinition fills it from the old one, guided by the type-family predicates.
 * The option helpers work in sequence: ListedOptionsInOrder yields pointers into the definition's
 * own list, the caller may reorder them, and RenumberListedOptions writes that order back. Nothing
 * is stored here between calls except two constant choice lists.
 */
#include "client/schemas/UnitContractFieldDefinitionRules.h"

#include <algorithm>

#include "client/core/UnitQuarnelBrowserMathUtilities.h"

const char* const SContractFieldTypeCaptions[SchemaFieldTypeCount] = {
    "_CFieldTypeArray|Short Text", "_CFieldTypeArray|Long Text",  "_CFieldTypeArray|Check Box",
    "_CFieldTypeArray|Radio Group", "_CFieldTypeArray|Dropdown Box", "_CFieldTypeArray|Numeric",
    "_CFieldTypeArray|Numeric",    "_CFieldTypeArray|Date / Time", "_CFieldTypeArray|Tree",
    "_CFieldTypeArray|Check List", "_CFieldTypeArray|Statement",  "_CFieldTypeArray|Attachment",
    "_CFieldTypeArray|Sequence"};

// sftInteger, sftStatement and sftAttachment are not offered, yet a definition may still hold one,
// so don't assume that a definition's type is found in this list.
const std::vector<int>& ContractFieldTypeChoices() {
  static const std::vector<int> choices = {sftShortText, sftLongText, sftCheckBox,  sftRadioGroup, sftDropdownBox,
                                           sftNumeric,   sftDateTime, sftCheckList, sftSequence};
  return choices;
}

bool IsTextFieldType(int fieldType) { return fieldType == sftShortText || fieldType == sftLongText; }
bool IsNumericFieldType(int fieldType) { return fieldType == sftInteger || fieldType == sftNumeric; }

// Every schema type other than stContract gets the project formats.
std::vector<std::string> SequenceFormatLiterals(int schemaType) {
  if (schemaType == stContract)
    return {"_CContractSequenceFormats|'Contract '00000", "_CContractSequenceFormats|'C-'00000",
            "_CContractSequenceFormats|'C-'00000'-NDA'"};
  return {"_CProjectSequenceFormats|'Project '00000", "_CProjectSequenceFormats|'P-'00000"};
}

const std::vector<std::string>& NumericFormatChoices() {
  static const std::vector<std::string> choices = {"$#,##0.00", "$#.00", "#,##0.00 'USD'", "#,##0.00", "0.00%"};
  return choices;
}

int DefinitionFieldType(TQVSchemaFieldDefinition& definition) {
  return definition.GetSchemaFieldTypeID().GetAsInteger();
}

namespace {

// The attribute text moves across unparsed, so its stored form is kept exactly. A source without a
// value clears the target, which stops next from keeping a value of its own.
void CopyAttribute(TQVSchemaFieldDefinition& from, TQVSchemaFieldDefinition& to, TQVProperty& fromProperty,
                   TQVProperty& toProperty) {
  if (fromProperty.HasValue()) {
    to.Parser().SetAttribute(toProperty.GetName(), from.Parser().GetAttribute(fromProperty.GetName()));
  } else {
    toProperty.Clear();
  }
}

bool InRequiredSet(int type) {
  return type == sftShortText || type == sftLongText || type == sftRadioGroup || type == sftDropdownBox ||
         type == sftInteger || type == sftNumeric || type == sftDateTime || type == sftCheckList;
}

}  // namespace

// The field type itself is not copied: next keeps the type it was created with, and both types are
// read before anything is written.
void CarryOverSchemaFieldDefinition(TQVSchemaFieldDefinition& previous, TQVSchemaFieldDefinition& next) {
  const int from = DefinitionFieldType(previous);
  const int to = DefinitionFieldType(next);
  CopyAttribute(previous, next, previous.GetSchemaFieldDefinitionID(), next.GetSchemaFieldDefinitionID());
  CopyAttribute(previous, next, previous.GetSchemaTypeID(), next.GetSchemaTypeID());
  const bool bothText = IsTextFieldType(from) && IsTextFieldType(to);
  const bool bothNumeric = IsNumericFieldType(from) && IsNumericFieldType(to);
  if (bothText || bothNumeric) {
    CopyAttribute(previous, next, previous.GetMinimum(), next.GetMinimum());
    CopyAttribute(previous, next, previous.GetMaximum(), next.GetMaximum());
  }
  // Both types must be in the set. From Short Text to Check Box, for example, next's own required
  // flag stays as it was.
  if (InRequiredSet(from) && InRequiredSet(to))
    CopyAttribute(previous, next, previous.GetIsRequiredForSchemaType(), next.GetIsRequiredForSchemaType());
  const auto dropOrList = [](int type) { return type == sftRadioGroup || type == sftDropdownBox; };
  // A radio group or dropdown default is an option id, and the options are carried over below, so
  // it still resolves after a switch between the two. Check List to Dropdown Box drops the
  // default.
  if (from == to || bothText || bothNumeric || (dropOrList(from) && dropOrList(to)))
    CopyAttribute(previous, next, previous.GetDefaultValue(), next.GetDefaultValue());
  // Every option, also those deleted, so that switching back finds them all again.
  TQVSchemaFieldDefinitionOptionList& options = previous.GetOptions();
  TQVSchemaFieldDefinitionOptionList& target = next.GetOptions();
  for (int i = 0; i < options.Count(); ++i) {
    // Each option is created as a child of next before it takes the content, and the list then
    // receives ownership. The loop only adds; it does not empty the target first.
    std::unique_ptr<TQVSchemaFieldDefinitionOption> option = TQVSchemaFieldDefinitionOption::CreateNewChild(next);
    option->Replace(options.GetItem(i));
    target.Add(std::move(option));
  }
}

std::vector<TQVSchemaFieldDefinitionOption*> ListedOptionsInOrder(TQVSchemaFieldDefinition& definition) {
  std::vector<TQVSchemaFieldDefinitionOption*> result;
  TQVSchemaFieldDefinitionOptionList& options = definition.GetOptions();
  for (int i = 0; i < options.Count(); ++i)
    if (!options.GetItem(i).GetIsDeleted().GetAsBoolean()) result.push_back(&options.GetItem(i));
  std::stable_sort(result.begin(), result.end(), [](TQVSchemaFieldDefinitionOption* a, TQVSchemaFieldDefinitionOption* b) {
    return a->GetSortOrder().GetAsInteger() < b->GetSortOrder().GetAsInteger();
  });
  return result;
}

// The vector's order counts, not the old numbers: 10, 20, 20 become 1, 2, 3. Options flagged
// deleted are not in a vector from ListedOptionsInOrder and keep their number.
void RenumberListedOptions(const std::vector<TQVSchemaFieldDefinitionOption*>& options) {
  for (size_t i = 0; i < options.size(); ++i) options[i]->GetSortOrder().SetAsInteger(static_cast<int>(i) + 1);
}

// Either way, a vector fetched earlier from ListedOptionsInOrder is out of date afterwards and has
// to be fetched again before renumbering.
void DeleteDefinitionOption(TQVSchemaFieldDefinition& definition, TQVSchemaFieldDefinitionOption& option) {
  if (option.IsNew()) {
    definition.GetOptions().Remove(option);
  } else {
    option.GetIsDeleted().SetAsBoolean(true);
  }
}

double DefaultValueAsNumber(const std::string& text) {
  return static_cast<double>(XmlStrToFloatDef(text, 0));
}

std::string NumberAsDefaultValue(double value) { return FloatToXmlStr(value); }
