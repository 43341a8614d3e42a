/*
 * Puts a schema's pages and fields into display order, builds their numbers, captions and image
 * indexes, and makes the copies that are inserted into a schema. The order functions return
 * pointers to items the schema still owns, so they must not be used once those items are gone. The
 * copy functions hand the new item to its list first and then replace the ids that came with the
 * source.
 */
#include "client/schemas/UnitSchemaTreeRules.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"

std::vector<TQVSchemaPage*> SchemaPagesInDisplayOrder(TQVSchema& schema) {
  std::vector<TQVSchemaPage*> pages;
  TQVSchemaPageList& list = schema.GetPages();
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) pages.push_back(&list.GetItem(i));
  // The stable sort keeps list order among equal numbers: A at 2, B at 1 and C at 1 give B, C, A.
  std::stable_sort(pages.begin(), pages.end(), [](TQVSchemaPage* a, TQVSchemaPage* b) {
    return a->GetSortOrder().GetAsInteger() < b->GetSortOrder().GetAsInteger();
  });
  return pages;
}

// Same filter and tie rule as for pages, by row number.
std::vector<TQVSchemaField*> SchemaFieldsInDisplayOrder(TQVSchemaPage& page) {
  std::vector<TQVSchemaField*> fields;
  TQVSchemaFieldList& list = page.GetFields();
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) fields.push_back(&list.GetItem(i));
  std::stable_sort(fields.begin(), fields.end(), [](TQVSchemaField* a, TQVSchemaField* b) {
    return a->GetRowNumber().GetAsInteger() < b->GetRowNumber().GetAsInteger();
  });
  return fields;
}

std::string SchemaPageNumberText(TQVSchema& schema, TQVSchemaPage& page) {
  const int position = page.GetVisiblePosition(schema);
  return position < 0 ? std::string(SHiddenSchemaNumber) : std::to_string(position);
}

// A field on a hidden page is hidden too, whatever its own position. Positions 2 and 3 give "2.3",
// which NumberedSchemaCaption turns into "2.3. " before the name.
std::string SchemaFieldNumberText(TQVSchema& schema, TQVSchemaPage& page, TQVSchemaField& field) {
  const int pagePosition = page.GetVisiblePosition(schema);
  const int fieldPosition = field.GetVisiblePosition(page);
  if (pagePosition < 0 || fieldPosition < 0) return SHiddenSchemaNumber;
  return std::to_string(pagePosition) + "." + std::to_string(fieldPosition);
}

// An empty name means that the definition could not be found, not only that it has no name.
std::string SchemaFieldCaptionName(TQVSchemaField& field, TQVSchemaFieldDefinitions* definitions,
                                   bool displayNames) {
  if (!definitions) return {};
  TQVSchemaFieldDefinition* definition = definitions->FindByID(field.GetSchemaFieldDefinitionID().GetAsString());
  if (!definition) return {};
  return displayNames ? definition->GetDisplayName().GetAsString() : definition->GetFieldName().GetAsString();
}

std::string NumberedSchemaCaption(bool showNumbers, const std::string& number, const std::string& name) {
  return showNumbers ? number + ". " + name : name;
}

int SchemaFieldTypeImageIndex(int fieldType) {
  static constexpr int Images[SchemaFieldTypeCount] = {3, 4, 5, 6, 7, 8, 8, 9, 2, 10, 11, 12, 14};
  // The check keeps types from outside the table from reading past it. Types may share a picture:
  // 5 and 6 both give 8.
  if (fieldType < 0 || fieldType >= SchemaFieldTypeCount) return SchemaImageFieldWithoutDefinition;
  return Images[fieldType];
}

// The source page is not changed. The returned reference is to the item in the schema's list,
// which owns the copy.
TQVSchemaPage& InsertSchemaPageCopy(TQVSchema& schema, TQVSchemaPage& source) {
  TQVSchemaPageList& pages = schema.GetPages();
  std::unique_ptr<TQVSchemaPage> page = TQVSchemaPage::CreateNewChild(schema);
  page->Replace(source);
  TQVSchemaPage& added = pages.GetItem(pages.Add(std::move(page)));
  added.GetSchemaID().SetAsString(schema.GetSchemaID().GetAsString());
  // Reset before pageId is read, so the fields below take the copy's id and not that of the source
  // page.
  added.GetSchemaPageID().SetAsString("");
  // The copy's fields are new placements under a new page.
  const std::string pageId = added.GetSchemaPageID().GetText();
  TQVSchemaFieldList& fields = added.GetFields();
  for (int i = 0; i < fields.Count(); ++i) {
    TQVSchemaField& field = fields.GetItem(i);
    field.GetSchemaFieldID().SetAsString("");
    field.GetSchemaPageID().SetAsString(pageId);
  }
  return added;
}

// Pass keepFieldId only when the source does not stay in use beside the copy; otherwise two fields
// would carry the same id.
TQVSchemaField& InsertSchemaFieldCopy(TQVSchemaPage& page, TQVSchemaField& source, bool keepFieldId) {
  TQVSchemaFieldList& fields = page.GetFields();
  std::unique_ptr<TQVSchemaField> field = TQVSchemaField::CreateNewChild(page);
  field->Replace(source);
  TQVSchemaField& added = fields.GetItem(fields.Add(std::move(field)));
  added.GetSchemaPageID().SetAsString(page.GetSchemaPageID().GetText());
  if (!keepFieldId) added.GetSchemaFieldID().SetAsString("");
  return added;
}

// The field belongs to the caller and is in no page yet; page id and row number are not set here.
// The comment and required flags start from the definition and are the field's own afterwards.
std::unique_ptr<TQVSchemaField> NewSchemaFieldFor(TQVSchemaFieldDefinition& definition) {
  std::unique_ptr<TQVSchemaField> field = TQVSchemaField::Create();
  field->GetSchemaFieldDefinitionID().SetAsString(definition.GetSchemaFieldDefinitionID().GetAsString());
  field->GetAllowComment().SetAsBoolean(definition.GetAllowComment().GetAsBoolean());
  field->GetIsRequired().SetAsBoolean(definition.GetIsRequiredForSchemaType().GetAsBoolean());
  return field;
}
