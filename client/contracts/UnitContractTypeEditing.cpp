/*
 * Turns the contract type and field definition collections into filtered, sorted lists and applies
 * edits back to the same objects. The lists hold plain pointers into the collections and own
 * nothing, so rebuild them after an entry is removed. One walk over a schema's pages and fields
 * feeds both the definitions still available and the contract name choices. Apart from that, a
 * process-wide slot keeps the template editor callback, and a recursive XML comparison tells a
 * real edit from a mere rewrite.
 */
#include "client/contracts/UnitContractTypeEditing.h"

#include <algorithm>
#include <string>
#include <utility>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "platform/xml/XmlDom.h"
#include "platform/rtl/SysUtils.h"

namespace {

bool IsFlagged(TQVBooleanProperty& property) { return property.GetAsBoolean(); }

int64_t WholeNumberOf(const std::string& text) {
  int64_t value = 0;
  return TryStrToInt64(text, value) ? value : 0;
}

}  // namespace

std::vector<TQVContractType*> ListedContractTypes(TQVContractTypes& types) {
  std::vector<TQVContractType*> listed;
  TQVContractTypeList& list = types.GetList();
  for (int i = 0; i < list.Count(); ++i)
    if (!IsFlagged(list.GetItem(i).GetIsDeleted())) listed.push_back(&list.GetItem(i));
  // An unset sortorder counts as 0, so such types come before those numbered from 1. On a tie the
  // ids compare as numbers: "9" precedes "10", which a text comparison would reverse.
  std::stable_sort(listed.begin(), listed.end(), [](TQVContractType* a, TQVContractType* b) {
    const int x = a->GetSortOrder().HasValue() ? a->GetSortOrder().GetAsInteger() : 0;
    const int y = b->GetSortOrder().HasValue() ? b->GetSortOrder().GetAsInteger() : 0;
    if (x != y) return x < y;
    return WholeNumberOf(a->GetContractTypeID().GetAsString()) < WholeNumberOf(b->GetContractTypeID().GetAsString());
  });
  return listed;
}

void RenumberContractTypes(const std::vector<TQVContractType*>& ordered) {
  for (size_t i = 0; i < ordered.size(); ++i) {
    TQVIntegerProperty& order = ordered[i]->GetSortOrder();
    const int wanted = static_cast<int>(i) + 1;
    // The setter is called just where the number changes: orders 1, 3, unset become 1, 2, 3 with
    // the first type left untouched.
    if (!order.HasValue() || order.GetAsInteger() != wanted) order.SetAsInteger(wanted);
  }
}

std::vector<TQVSchemaFieldDefinition*> ListedFieldDefinitions(TQVSchemaFieldDefinitions& definitions) {
  std::vector<TQVSchemaFieldDefinition*> listed;
  TQVSchemaFieldDefinitionList& list = definitions.GetDefinitions();
  for (int i = 0; i < list.Count(); ++i)
    if (!IsFlagged(list.GetItem(i).GetIsDeleted())) listed.push_back(&list.GetItem(i));
  std::stable_sort(listed.begin(), listed.end(), [](TQVSchemaFieldDefinition* a, TQVSchemaFieldDefinition* b) {
    return CompareText(a->GetFieldName().GetAsString(), b->GetFieldName().GetAsString()) < 0;
  });
  return listed;
}

// Ids come in page order, then field order, and one placed twice appears twice. A deleted page
// hides its fields even when they carry no deleted flag themselves.
std::vector<std::string> PlacedDefinitionIDs(TQVSchema& schema) {
  std::vector<std::string> ids;
  TQVSchemaPageList& pages = schema.GetPages();
  for (int p = 0; p < pages.Count(); ++p) {
    TQVSchemaPage& page = pages.GetItem(p);
    if (IsFlagged(page.GetIsDeleted())) continue;
    TQVSchemaFieldList& fields = page.GetFields();
    for (int f = 0; f < fields.Count(); ++f) {
      TQVSchemaField& field = fields.GetItem(f);
      if (!IsFlagged(field.GetIsDeleted())) ids.push_back(field.GetSchemaFieldDefinitionID().GetAsString());
    }
  }
  return ids;
}

std::vector<TQVSchemaFieldDefinition*> AvailableFieldDefinitions(TQVSchemaFieldDefinitions& definitions, TQVSchema& schema) {
  const std::vector<std::string> placed = PlacedDefinitionIDs(schema);
  std::vector<TQVSchemaFieldDefinition*> available;
  for (TQVSchemaFieldDefinition* definition : ListedFieldDefinitions(definitions))
    if (std::find(placed.begin(), placed.end(), definition->GetSchemaFieldDefinitionID().GetAsString()) == placed.end())
      available.push_back(definition);
  return available;
}

bool CanNameContracts(int fieldType) { return fieldType == 0 || fieldType == 1 || fieldType == 12; }

std::vector<std::string> ContractNameFieldChoices(TQVContractType& type, TQVSchemaFieldDefinitions* definitions) {
  std::vector<std::string> names;
  // Without a definitions collection the placed ids cannot be resolved to names, so the result is
  // empty rather than an error.
  if (!definitions) return names;
  for (const std::string& id : PlacedDefinitionIDs(type.GetSchema())) {
    TQVSchemaFieldDefinition* definition = definitions->FindByID(id);
    if (!definition || !definition->GetSchemaFieldTypeID().HasValue()) continue;
    if (!CanNameContracts(definition->GetSchemaFieldTypeID().GetAsInteger())) continue;
    const std::string name = definition->GetFieldName().GetAsString();
    // Of names differing in case alone, the first one met in page order keeps its spelling:
    // "Title" then "TITLE" yields "Title".
    if (std::none_of(names.begin(), names.end(), [&](const std::string& taken) { return SameText(taken, name); }))
      names.push_back(name);
  }
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
  return names;
}

// The new definition is a fresh object, because its class depends on the field type and an edit
// may have changed that; an unset type counts as 0. result is still read after replaced has left
// the list, so it must be an object that outlives the removal.
TQVSchemaFieldDefinition& PutFieldDefinition(TQVSchemaFieldDefinitions& definitions, TQVSchemaFieldDefinition* replaced,
                                             TQVSchemaFieldDefinition& result) {
  if (replaced) definitions.GetDefinitions().Remove(*replaced);
  const int type = result.GetSchemaFieldTypeID().HasValue() ? result.GetSchemaFieldTypeID().GetAsInteger() : 0;
  std::unique_ptr<TQVSchemaFieldDefinition> added = TQVDataObject::As<TQVSchemaFieldDefinition>(
      TQVSchemaFieldDefinitionFactory::GetClassForFieldType(type).CreateNewChild(definitions));
  // Taken before the move below empties the pointer; the object itself stays where it is, so the
  // reference remains good for the caller.
  TQVSchemaFieldDefinition& placed = *added;
  const int index = definitions.Add(std::move(added));
  (void)index;
  placed.SetXML(result.GetXML());
  // Has to follow SetXML, since the copied XML may bring a schema type of its own.
  placed.GetSchemaTypeID().SetAsInteger(0);
  return placed;
}

void DeleteFieldDefinition(TQVSchemaFieldDefinitions& definitions, TQVSchemaFieldDefinition& definition) {
  if (definition.IsNew()) {
    definitions.GetDefinitions().Remove(definition);
  } else {
    // The flagged definition stays in the collection, and ListedFieldDefinitions filters it out
    // from then on.
    definition.GetIsDeleted().SetAsBoolean(true);
  }
}

namespace {
// A function-local static is built on first use, so an editor can be installed during start-up
// whatever the order in which other statics are initialized.
TContractDocumentTemplateEditor& DocumentTemplateEditor() {
  static TContractDocumentTemplateEditor editor;
  return editor;
}
}  // namespace

void SetContractDocumentTemplateEditor(TContractDocumentTemplateEditor editor) { DocumentTemplateEditor() = std::move(editor); }
const TContractDocumentTemplateEditor& GetContractDocumentTemplateEditor() { return DocumentTemplateEditor(); }

namespace {

bool UnsetValue(const std::string& value) { return value.empty() || value == "0" || value == "false"; }

// Attributes are checked in both directions, as one pass over a would miss those that b alone has.
// With isdeleted="0" on one side and no such attribute on the other the nodes match; with
// isdeleted="1" they differ. When both sides have the attribute the texts must be identical, so
// "0" against "false" is a difference.
bool SameAttributes(const TXMLNode& a, const TXMLNode& b) {
  for (const auto& [one, other] : {std::pair{a, b}, std::pair{b, a}})
    for (const TXMLNode& attribute : one.SelectNodes("@*")) {
      const std::string name = attribute.NodeName();
      if (name == "modified") continue;
      if (other.HasAttribute(name) ? other.GetAttribute(name) != attribute.Text() : !UnsetValue(attribute.Text()))
        return false;
    }
  return true;
}

// Child elements are paired by position, so the same children in another order count as a change.
// Text is compared on elements without child elements; text between children, such as indentation,
// is ignored.
bool SameTree(const TXMLNode& a, const TXMLNode& b) {
  if (a.NodeName() != b.NodeName() || !SameAttributes(a, b)) return false;
  const TXMLNodeList left = a.SelectNodes("*"), right = b.SelectNodes("*");
  if (left.Length() != right.Length()) return false;
  if (left.Length() == 0) return a.Text() == b.Text();
  for (int i = 0; i < left.Length(); ++i)
    if (!SameTree(left.Item(i), right.Item(i))) return false;
  return true;
}

}  // namespace

bool ContractTypeXmlDiffers(const std::string& opened, const std::string& edited) {
  if (opened == edited) return false;
  const TXMLNode before = LoadXML(opened), after = LoadXML(edited);
  // If either text gives no node there is nothing to compare, and the answer is that they differ.
  return !before || !after || !SameTree(before, after);
}
