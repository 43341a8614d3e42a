#pragma once
// The rules of the schema layout tree that need no widget: display order of pages and fields,
// the numbers and names their nodes show, the image of a field type, and the copies the tree
// inserts when pages and fields are added, pasted or moved.

#include <string>
#include <vector>

#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"

inline constexpr const char* SHiddenSchemaNumber = "---";

// Pages that are not deleted by ascending sortorder; equal orders keep document order.
std::vector<TQVSchemaPage*> SchemaPagesInDisplayOrder(TQVSchema& schema);
// Fields that are not deleted by ascending rownumber; equal numbers keep document order.
std::vector<TQVSchemaField*> SchemaFieldsInDisplayOrder(TQVSchemaPage& page);

// The page's visible position, or "---" when it is hidden or deleted.
std::string SchemaPageNumberText(TQVSchema& schema, TQVSchemaPage& page);
// "page.field" by visible positions when the field shows checked (visible on a shown page),
// otherwise "---".
std::string SchemaFieldNumberText(TQVSchema& schema, TQVSchemaPage& page, TQVSchemaField& field);
// The definition's display name or field name; empty without a definition.
std::string SchemaFieldCaptionName(TQVSchemaField& field, TQVSchemaFieldDefinitions* definitions,
                                   bool displayNames);
// "%s. %s" with the number, or the bare name without numbering.
std::string NumberedSchemaCaption(bool showNumbers, const std::string& number, const std::string& name);

// Tree images.
inline constexpr int SchemaImageSchema = 0;
inline constexpr int SchemaImagePage = 1;
inline constexpr int SchemaImageFieldWithoutDefinition = 2;
inline constexpr int SchemaImageCount = 15;
// The image of a field type (a type outside the table: the image of a field without definition).
int SchemaFieldTypeImageIndex(int fieldType);

// Appends a new page under the schema holding a copy of the source's element (with its fields):
// it joins the page list, belongs to the schema, loses its own id, and each copied field loses
// its id and names the page.
TQVSchemaPage& InsertSchemaPageCopy(TQVSchema& schema, TQVSchemaPage& source);
// Appends a new field under the page holding a copy of the source's element: it joins the
// field list and names the page; a moved field keeps its id, an added or pasted one loses it.
TQVSchemaField& InsertSchemaFieldCopy(TQVSchemaPage& page, TQVSchemaField& source, bool keepFieldId);
// A stand-alone field element for a definition, as the tree adds it.
std::unique_ptr<TQVSchemaField> NewSchemaFieldFor(TQVSchemaFieldDefinition& definition);
