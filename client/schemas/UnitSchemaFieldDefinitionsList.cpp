/*
 * Reads and edits qn:schemafielddefinition elements directly, with no state of its own; the XML
 * document holds everything. The allowed type list is first put into the schema information,
 * because row texts look type names up there. Deleting and unmapping change attributes that the
 * listing and the command checks read back, so a list built earlier must be rebuilt after either.
 * The report works on its own copy of the document.
 */
#include "client/schemas/UnitSchemaFieldDefinitionsList.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/schemas/UnitSchemaLayout.h"
#include "platform/rtl/SysUtils.h"

// Type 0 gives bits 0 to 4, 6, 7, 9 and 12; type 1 has bit 11 in place of 12. Bit 5 is in neither
// mask, which DefinitionRowTexts allows for.
unsigned AllowedFieldTypeMask(int schemaType) {
  switch (schemaType) {
    case 0: return 4831;
    case 1: return 2783;
    default: return 0;
  }
}

TXMLNode AllowedFieldTypesElement(int schemaType, const std::function<std::string(int type)>& typeName) {
  const TXMLNode types = LoadXML("<qn:schemafieldtypes xmlns:qn=\"quarnel-node-2.2\" />");
  const unsigned mask = AllowedFieldTypeMask(schemaType);
  for (int type = 0; type < 16; ++type) {
    if ((mask & (1u << type)) == 0) continue;
    const TXMLNode element = types.AppendChild(types.OwnerDocument().CreateElement("qn:schemafieldtype", SchemaNamespace));
    element.SetAttribute("schemafieldtypeid", std::to_string(type));
    element.SetAttribute("name", typeName(type));
  }
  return types;
}

// Every existing list goes, not just the first, since NameOfChild searches all lists and could
// otherwise find an outdated name. The new list is built in a document of its own, so it has to be
// imported before it can be appended.
void ReplaceSchemaFieldTypes(const TXMLNode& schemaInfo, int schemaType,
                             const std::function<std::string(int type)>& typeName) {
  for (const TXMLNode& old : ChildElementsNamed(schemaInfo, "qn:schemafieldtypes")) schemaInfo.RemoveChild(old);
  schemaInfo.AppendChild(schemaInfo.OwnerDocument().ImportNode(AllowedFieldTypesElement(schemaType, typeName), true));
}

std::string ShortestXmlNumber(const std::string& text) {
  if (text.empty()) return {};
  try {
    // Parsing and formatting again drops needless digits, so "10.50" becomes "10.5".
    return FloatToXmlStr(XmlStrToFloat(text));
  } catch (const std::exception&) {
    return text;
  }
}

namespace {

// The first match in document order wins, and an unknown id gives an empty name. Ids are compared
// with SameSchemaId, not as plain text.
std::string NameOfChild(const TXMLNode& parent, const char* listName, const char* itemName, const char* key,
                        const std::string& id) {
  for (const TXMLNode& list : ChildElementsNamed(parent, listName))
    for (const TXMLNode& item : ChildElementsNamed(list, itemName))
      if (SameSchemaId(item.GetAttribute(key), id)) return item.GetAttribute("name");
  return {};
}

}  // namespace

std::vector<std::string> DefinitionRowTexts(const TXMLNode& definition, const TDefinitionRowContext& context) {
  // Without a translator the whole literal is shown, including the key before the "|".
  auto tr = [&](const char* literal) { return context.Translate ? context.Translate(literal) : std::string(literal); };
  std::vector<std::string> texts(DefinitionColumnCount);
  texts[0] = TSchemaLayout::DefinitionCaption(definition);
  texts[1] = NameOfChild(context.SchemaInfo, "qn:schematypes", "qn:schematype", "schematypeid",
                         definition.GetAttribute("schematypeid"));
  const std::string type = definition.GetAttribute("schemafieldtypeid");
  // Types 5 and 6 share one caption. Type 5 is missing from the allowed list, so a lookup there
  // would leave the cell empty.
  if (type == "5" || type == "6")
    texts[2] = tr(SNumericFieldTypeCaption);
  else
    texts[2] = NameOfChild(context.SchemaInfo, "qn:schemafieldtypes", "qn:schemafieldtype", "schemafieldtypeid", type);
  texts[3] = HtmlToSingleLine(definition.GetAttribute("displayname"));
  texts[4] = ShortestXmlNumber(definition.GetAttribute("minimum"));
  texts[5] = ShortestXmlNumber(definition.GetAttribute("maximum"));
  texts[6] = definition.GetAttribute("fieldwidth");
  // Only a check box default is turned into a word: "0" reads False and any other stored value
  // True. A missing default stays blank.
  if (type == "2" && definition.HasAttribute("defaultvalue"))
    texts[7] = tr(definition.GetAttribute("defaultvalue") == "0" ? SDefinitionFalseCaption : SDefinitionTrueCaption);
  else
    texts[7] = definition.GetAttribute("defaultvalue");
  texts[8] = tr(definition.GetAttribute("isrequiredforschematype") == "0" ? SDefinitionFalseCaption : SDefinitionTrueCaption);
  texts[9] = definition.GetAttribute("numericfieldformat");
  // The cell stays blank when the attribute is missing, so "not set" can be told from False.
  if (definition.HasAttribute("isnumericfieldformatenabled"))
    texts[10] = tr(definition.GetAttribute("isnumericfieldformatenabled") == "0" ? SDefinitionFalseCaption : SDefinitionTrueCaption);
  // A mapping id that does not parse, or that matches no global definition, leaves the column
  // empty.
  if (context.MayMap && ParseSchemaId(definition.GetAttribute("mapfieldid"))) {
    for (const TXMLNode& global : ChildElementsNamed(context.Globals, "qn:schemafielddefinition"))
      if (SameSchemaId(global.GetAttribute("schemafielddefinitionid"), definition.GetAttribute("mapfieldid")))
        texts[11] = global.GetAttribute("fieldname");
  }
  return texts;
}

// Presence counts, not the value, and a null node has no mapping.
bool HasMapping(const TXMLNode& definition) { return definition && definition.HasAttribute("mapfieldid"); }

// For a user who may map, a mapped definition has to be unmapped before it can be deleted. Without
// that permission the mapping does not block deletion.
bool CanDeleteDefinition(const TXMLNode& definition, bool mayMap) {
  return definition && (!mayMap || !HasMapping(definition));
}

bool CanUnmapDefinition(const TXMLNode& definition, bool mayMap) { return mayMap && HasMapping(definition); }

// The schemafielddefinitionid marks a saved definition. It stays in the document with isdeleted
// and modified set, and ListedDefinitions then skips it. An unsaved one that has no parent is left
// alone.
void DeleteDefinition(const TXMLNode& definition) {
  if (definition.HasAttribute("schemafielddefinitionid")) {
    definition.SetAttribute("isdeleted", "1");
    definition.SetAttribute("modified", "true");
  } else if (definition.ParentNode()) {
    definition.ParentNode().RemoveChild(definition);
  }
}

// The attribute is removed rather than emptied, because HasMapping tests only that it exists.
void UnmapDefinition(const TXMLNode& definition) {
  definition.RemoveAttribute("mapfieldid");
  definition.SetAttribute("modified", "true");
}

std::vector<TXMLNode> ListedDefinitions(const TXMLNode& definitions) {
  std::vector<TXMLNode> listed;
  for (const TXMLNode& definition : ChildElementsNamed(definitions, "qn:schemafielddefinition"))
    if (SameSchemaId(definition.GetAttribute("isdeleted"), "0")) listed.push_back(definition);
  return listed;
}

// rowCount is the count after the deletion. Deleting position 4 of five rows leaves 4, so row 3 is
// selected; deleting position 1 keeps position 1.
int RowAfterDelete(int position, int rowCount) {
  if (rowCount <= 0) return -1;
  return position < rowCount ? position : rowCount - 1;
}

TXMLNode DefinitionsReportInput(const TXMLNode& definitions, const std::string& title, const std::string& dateTime) {
  // Going through the XML text gives a separate document, so the rewriting below never reaches the
  // definitions being edited. Definitions flagged deleted are copied too.
  const TXMLNode copy = LoadXML(definitions.Xml());
  for (const TXMLNode& definition : ChildElementsNamed(copy, "qn:schemafielddefinition")) {
    const std::string display = definition.GetAttribute("displayname");
    if (!display.empty()) definition.SetAttribute("displayname", HtmlToSingleLine(display));
    for (const char* name : {"minimum", "maximum"}) {
      const std::string value = definition.GetAttribute(name);
      if (value.empty()) continue;
      try {
        // Read in XML form, written in the locale's form. A value that does not parse keeps its
        // stored text, and the loop goes on.
        definition.SetAttribute(name, FloatToStr(XmlStrToFloat(value)));
      } catch (const std::exception&) {
      }
    }
  }
  copy.SetAttribute("title", title);
  copy.SetAttribute("currentdatetime", dateTime);
  return copy;
}
