/*
 * Flattens a full schema instance into a single element: answered fields become attributes, and
 * the current files of attachments become child documents. Assign drives the work: it finds each
 * value's definition, lets GetValuePropertyForDefinition pick the attribute and its property
 * class, then copies the value by field type. The hassafefieldnames flag decides how attributes
 * are named, so it must be settled before Assign or any lookup by definition. The document list is
 * built on first use and dropped by ClearCache.
 */
#include "client/schemas/UnitQVQuickSchemaInstance.h"

#include "platform/rtl/SysUtils.h"

const TQVDataObjectClass TQVQuickSchemaInstanceDocument::ClassInfo =
    TQVDataObjectClass::Of<TQVQuickSchemaInstanceDocument>("TQVQuickSchemaInstanceDocument")
        .WithElementName("qn:quickschemadocument");
// Objects in one source file are initialised in the order written, so this stays below the item
// class info it takes.
const TQVDataObjectListClass TQVQuickSchemaInstanceDocumentList::ClassInfo =
    TQVDataObjectListClass::Of<TQVQuickSchemaInstanceDocumentList>("TQVQuickSchemaInstanceDocumentList")
        .WithItemClass(TQVQuickSchemaInstanceDocument::ClassInfo);
const TQVDataObjectClass TQVQuickSchemaInstance::ClassInfo =
    TQVDataObjectClass::Of<TQVQuickSchemaInstance>("TQVQuickSchemaInstance").WithElementName("qn:quickschemainstance");

namespace {

// The value as the class its definition's type asks for.
template <class T>
T& ValueAs(TQVSchemaInstanceValue& value) {
  // The checked cast turns a mismatch between value and definition into an exception. Attributes
  // Assign wrote before that point stay written, as nothing rolls them back.
  if (auto* typed = dynamic_cast<T*>(&value)) return *typed;
  throw EInvalidCast(SInvalidCast);
}

bool IsNameStart(unsigned char c) {
  // In UTF-8 every byte of a multi-byte character is 0x80 or higher, so such characters pass
  // without being decoded.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

// The element's own attributes and the flags every update carries ("deleted" would delete the
// record), which a field of that name must not overwrite.
bool IsOwnAttribute(std::string_view name) {
  return name == "schemainstanceid" || name == "hassafefieldnames" || name == "xmlns" || name == "modified" ||
         name == "deleted";
}

}  // namespace

void TQVQuickSchemaInstance::ClearCache() {
  // A reference obtained from GetDocuments ends here; the next call builds a new list.
  FDocuments.reset();
  TQVDataObject::ClearCache();
}

bool TQVQuickSchemaInstance::IsAttributeName(std::string_view name) {
  // The empty test comes first because front() on an empty view is undefined. "2nd" fails here on
  // its digit, while "unit price" fails in the loop on its blank.
  if (name.empty() || !IsNameStart(static_cast<unsigned char>(name.front()))) return false;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (!IsNameStart(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
  }
  return true;
}

std::string TQVQuickSchemaInstance::MakeSafeAttributeName(std::string_view definitionId) {
  // Id "12" gives "Field_12": the prefix supplies a valid first character, and the result cannot
  // equal one of the element's own attributes.
  return Format(SQuickSafeFieldName, {std::string(definitionId)});
}

std::string TQVQuickSchemaInstance::MakeAttributeName(std::string_view definitionId, std::string_view fieldName,
                                                      bool safe) {
  return safe ? MakeSafeAttributeName(definitionId) : std::string(fieldName);
}

std::string TQVQuickSchemaInstance::GetAttributeName(std::string_view definitionId, std::string_view fieldName) {
  return MakeAttributeName(definitionId, fieldName, GetHasSafeFieldNames().GetAsBoolean());
}

std::string TQVQuickSchemaInstance::GetAttributeNameForDefinition(TQVSchemaFieldDefinition& definition) {
  return GetAttributeName(definition.GetSchemaFieldDefinitionID().GetAsString(),
                          definition.GetFieldName().GetAsString());
}

TQVQuickValueKind TQVQuickSchemaInstance::GetPropertyClassForDefinition(TQVSchemaFieldDefinition& definition) {
  // Option and check list fields fall under the default because Assign stores their display text,
  // not their ids.
  switch (definition.GetSchemaFieldTypeID().GetAsInteger()) {
    case sftCheckBox: return TQVQuickValueKind::qvkBoolean;
    case sftInteger: return TQVQuickValueKind::qvkInteger;
    case sftNumeric: return TQVQuickValueKind::qvkFloat;
    case sftDateTime: return TQVQuickValueKind::qvkDateTime;
    default: return TQVQuickValueKind::qvkString;
  }
}

TQVProperty* TQVQuickSchemaInstance::GetValuePropertyForDefinition(TQVSchemaFieldDefinition& definition) {
  const std::string name = GetAttributeNameForDefinition(definition);
  if (!IsAttributeName(name) || IsOwnAttribute(name)) return nullptr;
  // Assign static_casts the returned property by field type, so this switch,
  // GetPropertyClassForDefinition and the switch in Assign must change together.
  switch (GetPropertyClassForDefinition(definition)) {
    case TQVQuickValueKind::qvkBoolean: return &GetPropertyNoDefault<TQVBooleanProperty>(name);
    case TQVQuickValueKind::qvkInteger: return &GetPropertyNoDefault<TQVIntegerProperty>(name);
    case TQVQuickValueKind::qvkFloat: return &GetPropertyNoDefault<TQVFloatProperty>(name);
    case TQVQuickValueKind::qvkDateTime: return &GetPropertyNoDefault<TQVDateTimeProperty>(name);
    case TQVQuickValueKind::qvkString: break;
  }
  return &GetPropertyNoDefault<TQVStringProperty>(name);
}

TQVStringProperty& TQVQuickSchemaInstance::GetStringAttribute(std::string_view name) {
  return GetPropertyNoDefault<TQVStringProperty>(name);
}

TQVQuickSchemaInstanceDocumentList& TQVQuickSchemaInstance::GetDocuments() {
  if (FDocuments == nullptr)
    FDocuments = TQVQuickSchemaInstanceDocumentList::Create(*this, lsBuildAll, "qn:quickschemadocument");
  return *FDocuments;
}

TQVQuickSchemaInstanceDocument& TQVQuickSchemaInstance::AddDocument() {
  TQVQuickSchemaInstanceDocumentList& documents = GetDocuments();
  // The list takes over the new child, so the reference to return is fetched from it by index.
  const int index = documents.Add(TQVQuickSchemaInstanceDocument::CreateNewChild(*this));
  return documents.GetItem(index);
}

// Only fields with a value in the instance are touched; attributes of other fields keep what they
// held, whereas the documents are replaced as a whole.
void TQVQuickSchemaInstance::Assign(TQVSchemaInstance& instance, TQVSchemaFieldDefinitions& definitions) {
  TQVSchemaInstanceValueList& values = instance.GetValues();
  for (int i = 0; i < values.Count(); ++i) {
    TQVSchemaInstanceValue& value = values.GetItem(i);
    TQVSchemaFieldDefinition* definition = definitions.FindByID(value.GetSchemaFieldDefinitionID().GetText());
    if (definition == nullptr) continue;
    // A field name the service let through with blanks or punctuation would make the element
    // unreadable once written.
    TQVProperty* target = GetValuePropertyForDefinition(*definition);
    if (target == nullptr) continue;
    TQVProperty* source = value.GetValueProperty();
    // An unanswered value clears the attribute, so it does not appear as 0 or false. A null source
    // goes on to the switch, where the typed cases read the value object itself and the default
    // writes an empty string.
    if (source != nullptr && !source->HasValue()) {
      target->Clear();
      continue;
    }
    switch (definition->GetSchemaFieldTypeID().GetAsInteger()) {
      case sftCheckBox:
        static_cast<TQVBooleanProperty*>(target)->SetAsBoolean(
            ValueAs<TQVSchemaInstanceValueBit>(value).GetBitValue().GetAsBoolean());
        break;
      case sftRadioGroup:
      case sftDropdownBox:
        // The flat form holds the text worked out from the definition, so its readers need no
        // option list to show it.
        static_cast<TQVStringProperty*>(target)->SetAsString(
            ValueAs<TQVSchemaInstanceValueOptionID>(value).GetDisplayText(*definition));
        break;
      case sftInteger:
        static_cast<TQVIntegerProperty*>(target)->SetAsInteger(
            ValueAs<TQVSchemaInstanceValueInteger>(value).GetIntegerValue().GetAsInteger());
        break;
      case sftNumeric:
        static_cast<TQVFloatProperty*>(target)->SetAsFloat(
            ValueAs<TQVSchemaInstanceValueDecimal>(value).GetDecimalValue().GetAsFloat());
        break;
      case sftDateTime:
        // Both sides use UTC, so copying brings in no time zone shift.
        static_cast<TQVDateTimeProperty*>(target)->SetAsUTCDateTime(
            ValueAs<TQVSchemaInstanceValueDate>(value).GetDateValue().GetAsUTCDateTime());
        break;
      case sftCheckList:
        static_cast<TQVStringProperty*>(target)->SetAsString(
            ValueAs<TQVSchemaInstanceValueCheckList>(value).GetDisplayText(*definition));
        break;
      default:
        static_cast<TQVStringProperty*>(target)->SetAsString(source != nullptr ? source->GetText() : std::string());
        break;
    }
  }

  // Clearing comes before the loop because AddDocument only appends; a second Assign would
  // otherwise list every file twice.
  GetDocuments().Clear();
  TQVSchemaInstanceDocumentList& attachments = instance.GetDocuments();
  for (int i = 0; i < attachments.Count(); ++i) {
    TQVSchemaInstanceDocument& attachment = attachments.GetItem(i);
    if (attachment.GetLibraryDocument().GetIsDeleted().GetAsBoolean()) continue;
    TQVSchemaInstanceDocumentRevision* current = attachment.GetCurrentRevision();
    // An attachment without a current revision has no file to show and is left out, as is one
    // whose library document is deleted.
    if (current == nullptr) continue;
    TQVLibraryDocumentRevision& library = current->GetLibraryDocumentRevision();
    TQVSchemaFieldDefinition* definition = definitions.FindByID(attachment.GetSchemaFieldDefinitionID().GetText());
    TQVQuickSchemaInstanceDocument& flat = AddDocument();
    flat.GetLibraryDocumentRevisionID().SetAsString(current->GetLibraryDocumentRevisionID().GetAsString());
    flat.GetFileName().SetAsString(library.GetFileName().GetAsString());
    // This is the same name the field's attribute would have, "Field_12" for id "12" under safe
    // names, so a file can be matched to its field. Being an attribute's value, it needs no
    // IsAttributeName test. An unknown definition leaves the name empty but keeps the file.
    flat.GetFieldName().SetAsString(definition != nullptr ? GetAttributeNameForDefinition(*definition) : std::string());
    flat.GetURL().SetAsString(library.GetURL().GetAsString());
  }
}
