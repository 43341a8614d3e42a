// Custom fields: the field definitions of a schema type, the schemas of a type (their pages and
// fields only when asked for), one schema, a schema with the definitions of its type, and the
// instances that answer them. Collections are put together from the stored objects of their
// schema type, so a definition or schema saved on its own shows up in its collection too.

#include <algorithm>
#include <set>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

constexpr const char* Definitions = "qn:schemafielddefinitions";
constexpr const char* Definition = "qn:schemafielddefinition";
constexpr const char* Schemas = "qn:schemas";
constexpr const char* Schema = "qn:schema";
constexpr const char* SchemaAndDefinitions = "qn:schemaandfielddefinitions";
constexpr const char* Instance = "qn:schemainstance";

bool IsIntegerId(const std::string& text) {
  return !text.empty() && text.size() < 18 && text.find_first_not_of("0123456789") == std::string::npos;
}

TXMLNode FirstChildElement(const TXMLNode& node, const std::string& name) {
  for (TXMLNode child = node.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.NodeName() == name) return child;
  return {};
}

std::string RequiredSchemaType(const TXMLNode& element) {
  const std::string type = element.GetAttribute("schematypeid");
  if (type.empty()) throw ELocalServiceRefusal("The element \"" + element.NodeName() + "\" carries no schematypeid.");
  return type;
}

// The stored objects of a kind that belong to the schema type: by their own schematypeid, or,
// lacking one, by the collection they were saved in.
std::vector<TXMLNode> ObjectsOfType(TLocalStore& store, const std::string& element, const std::string& collection,
                                    const std::string& type) {
  std::vector<TXMLNode> found;
  for (const TStoreKey& key : store.Objects(element)) {
    const std::optional<std::string> xml = store.ObjectXml(key);
    if (!xml) continue;
    const TXMLNode object = LoadXML(*xml);
    const std::string own = object.GetAttribute("schematypeid");
    bool belongs = own == type;
    if (own.empty()) {
      const std::optional<TStoreKey> parent = store.ParentOf(key);
      belongs = parent && parent->Element == collection && parent->Id == type;
    }
    if (belongs) found.push_back(object);
  }
  return found;
}

// A schema as answered: complete (pages and fields, received="1") or its own attributes only.
std::string SchemaText(const TXMLNode& schema, bool complete) {
  if (!complete) {
    for (TXMLNode child = schema.FirstChild(); child;) {
      const TXMLNode next = child.NextSibling();
      if (child.NodeType() == NODE_ELEMENT) schema.RemoveChild(child);
      child = next;
    }
  }
  schema.SetAttribute("received", complete ? "1" : "0");
  return schema.Xml();
}

std::string Open(const std::string& element, const std::vector<std::pair<std::string, std::string>>& attributes) {
  std::string text = "<" + element + " " + QnDeclaration;
  for (const auto& [name, value] : attributes)
    if (!value.empty()) text += " " + name + "=\"" + XMLEncode(value) + "\"";
  return text + ">";
}

// Global fields (isglobal="1") come only to a request with getglobalfields="1".
std::string DefinitionsText(TLocalStore& store, const std::string& type, const std::string& subdomain,
                            bool withGlobalFields = false) {
  std::string text = Open(Definitions, {{"schematypeid", type}, {"subdomainid", subdomain}});
  for (const TXMLNode& definition : ObjectsOfType(store, Definition, Definitions, type))
    if (withGlobalFields || definition.GetAttribute("isglobal") != "1") text += definition.Xml();
  return text + "</" + Definitions + ">";
}

std::string SchemasText(TLocalStore& store, const std::string& type, bool complete) {
  std::string text = Open(Schemas, {{"schematypeid", type}, {"returncompleteschemas", complete ? "1" : "0"}});
  for (const TXMLNode& schema : ObjectsOfType(store, Schema, Schemas, type)) text += SchemaText(schema, complete);
  return text + "</" + Schemas + ">";
}

// The complete schema; empty when the store has none.
std::string CompleteSchemaText(TLocalStore& store, const std::string& schemaId) {
  const TXMLNode schema = StoredObject(store, {Schema, schemaId});
  return schema ? SchemaText(schema, true) : std::string();
}

// The schema the element names (its qn:schema child's schemaid, or its own), with the
// definitions of the schema's type (or of the type the request's definitions name).
std::string SchemaAndDefinitionsText(TLocalStore& store, const TXMLNode& request) {
  const TXMLNode schemaChild = FirstChildElement(request, Schema);
  std::string schemaId = schemaChild ? schemaChild.GetAttribute("schemaid") : std::string();
  if (schemaId.empty()) schemaId = request.GetAttribute("schemaid");
  if (schemaId.empty()) throw ELocalServiceRefusal("The request names no schema.");
  const TXMLNode schema = StoredObject(store, {Schema, schemaId});
  if (!schema) return {};
  std::string type = schema.GetAttribute("schematypeid");
  if (type.empty()) {
    const TXMLNode definitions = FirstChildElement(request, Definitions);
    if (definitions) type = definitions.GetAttribute("schematypeid");
  }
  if (type.empty()) throw ELocalServiceRefusal("The schema " + schemaId + " has no schema type.");
  return Open(SchemaAndDefinitions, {}) + SchemaText(schema, true) + DefinitionsText(store, type, {}) + "</" +
         SchemaAndDefinitions + ">";
}

std::string InstanceText(TLocalStore& store, const std::string& instanceId) {
  const TXMLNode instance = StoredObject(store, {Instance, instanceId});
  if (!instance) return {};
  instance.SetAttribute("received", "1");
  return instance.Xml();
}

// The answer to a request (or, after an update, the state) of one of this module's objects;
// nothing for another module's object.
std::optional<std::string> AnswerFor(TLocalStore& store, const TXMLNode& object) {
  const std::string name = object.NodeName();
  if (name == Definitions)
    return DefinitionsText(store, RequiredSchemaType(object), object.GetAttribute("subdomainid"));
  if (name == Schemas) return SchemasText(store, RequiredSchemaType(object), IsTrueFlag(object.GetAttribute("returncompleteschemas")));
  if (name == Schema) return CompleteSchemaText(store, store.KeyOf(object).Id);
  if (name == SchemaAndDefinitions) return SchemaAndDefinitionsText(store, object);
  if (name == Instance) return InstanceText(store, store.KeyOf(object).Id);
  return std::nullopt;
}

bool IsSchemaObject(const TXMLNode& object) {
  const std::string name = object.NodeName();
  return name == Definitions || name == Schemas || name == Schema || name == SchemaAndDefinitions || name == Instance;
}

// Objects saved in a collection take the collection's schema type when they name none.
void FillSchemaTypes(const TXMLNode& collection, const char* childName) {
  const std::string type = RequiredSchemaType(collection);
  for (TXMLNode child = collection.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.NodeName() == childName && child.GetAttribute("schematypeid").empty())
      child.SetAttribute("schematypeid", type);
}

TServiceAnswer RequestSchemaObject(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  if (!IsSchemaObject(object)) return {};
  return {true, PackedObjectAnswer(*AnswerFor(call.Store, object)), {}};
}

// Stored in one transaction (a temporary id becomes the new integer id in every attribute of
// the update that held it), answered as a later request would be.
TServiceAnswer UpdateSchemaObject(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  if (!IsSchemaObject(object)) return {};
  const std::string name = object.NodeName();
  if (name == Definitions) FillSchemaTypes(object, Definition);
  if (name == Definitions && object.GetAttribute("schematypeid") == "0") RefuseDeletingPlacedContractFields(call, object);
  if (name == Schemas) FillSchemaTypes(object, Schema);
  std::string sentSchemaId;
  if (name == SchemaAndDefinitions) {
    const TXMLNode schema = FirstChildElement(object, Schema);
    if (!schema) throw ELocalServiceRefusal("The update carries no schema.");
    sentSchemaId = schema.GetAttribute("schemaid");
    const TXMLNode definitions = FirstChildElement(object, Definitions);
    if (definitions) FillSchemaTypes(definitions, Definition);
    if (schema && schema.GetAttribute("schematypeid").empty() && definitions)
      schema.SetAttribute("schematypeid", definitions.GetAttribute("schematypeid"));
  }
  std::string answer;
  call.Store.Transaction([&] {
    // A new schema is the one the update added to the store.
    std::set<std::string> schemasBefore;
    if (name == SchemaAndDefinitions && !IsIntegerId(sentSchemaId))
      for (const TStoreKey& key : call.Store.Objects(Schema)) schemasBefore.insert(key.Id);
    const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(object, call.UserId);
    if (touched.empty()) return;
    // The stored element carries the new ids the request did not have.
    const std::optional<std::string> stored = call.Store.ObjectXml(touched.front());
    if (!stored) return;  // deleted
    const TXMLNode saved = LoadXML(*stored);
    if (name == SchemaAndDefinitions) {
      // The wrapper keeps nothing of its own; the schema answered is the one sent, under the id
      // the store gave it when it was new.
      std::string schemaId = sentSchemaId;
      if (!IsIntegerId(schemaId))
        for (const TStoreKey& key : call.Store.Objects(Schema))
          if (!schemasBefore.count(key.Id)) schemaId = key.Id;
      const TXMLNode request = LoadXML(Open(SchemaAndDefinitions, {}) + "<" + std::string(Schema) + " schemaid=\"" +
                                       XMLEncode(schemaId) + "\"/></" + SchemaAndDefinitions + ">");
      answer = SchemaAndDefinitionsText(call.Store, request);
    } else {
      answer = *AnswerFor(call.Store, saved);
    }
  });
  return {true, PackedObjectAnswer(answer), {}};
}


// ---- The field definition dialog's requests ----------------------------------------------------

constexpr const char* NumericFormat = "qn:numericfieldformat";
constexpr const char* AutoSequence = "qn:autosequence";
constexpr const char* FieldTypeNames[] = {"Short Text", "Long Text", "Check Box",  "Radio Group", "Dropdown Box",
                                          "Integer",    "Numeric",   "Date Time",  "Tree",        "Check List",
                                          "Statement",  "Attachment", "Sequence"};

// <qn:schemafielddefinitions schematypeid getallfielddefinitions/> sent as it stands: every
// definition of the type, deleted ones too.
TServiceAnswer AllDefinitions(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  return {true,
          DefinitionsText(call.Store, RequiredSchemaType(request), request.GetAttribute("subdomainid"),
                          request.GetAttribute("getglobalfields") == "1"),
          {}};
}

// The schema information: the field types and the schema types by id and name.
TServiceAnswer SchemaInfo(TServiceCall& call) {
  ParseRequest(call);
  std::string text = Open("qn:schemainfo", {}) + "<qn:schemafieldtypes>";
  for (int id = 0; id < static_cast<int>(std::size(FieldTypeNames)); ++id)
    text += "<qn:schemafieldtype schemafieldtypeid=\"" + std::to_string(id) + "\" name=\"" + FieldTypeNames[id] + "\"/>";
  text += "</qn:schemafieldtypes><qn:schematypes>";
  const char* schemaTypes[] = {"Contract", "Company Profile", "Scorecard", "Project"};
  for (int id = 0; id < static_cast<int>(std::size(schemaTypes)); ++id)
    text += "<qn:schematype schematypeid=\"" + std::to_string(id) + "\" name=\"" + schemaTypes[id] + "\"/>";
  return {true, text + "</qn:schematypes></qn:schemainfo>", {}};
}

// A definition is in use once a stored schema places it.
TServiceAnswer DefinitionInUse(TServiceCall& call) {
  const std::string id = ParseRequest(call).GetAttribute("schemafielddefinitionid");
  if (!IsIntegerId(id)) throw ELocalServiceRefusal("The request names no field definition.");
  bool inUse = false;
  for (const TStoreKey& key : call.Store.Objects("qn:schemafield")) {
    const std::optional<std::string> xml = call.Store.ObjectXml(key);
    if (xml && LoadXML(*xml).GetAttribute("schemafielddefinitionid") == id) inUse = true;
  }
  return {true,
          Open("qn:schemafielddefinitioninuse", {{"schemafielddefinitionid", id}, {"isschemafielddefinitioninuse", inUse ? "1" : "0"}}) +
              "</qn:schemafielddefinitioninuse>",
          {}};
}

// The saved search rules of a schema type, none kept here: the field definition dialog only
// caches them. A module that keeps rules (it knows qn:searchrule) answers instead.
TServiceAnswer SearchRules(TServiceCall& call) {
  if (call.Store.IsKnown("qn:searchrule")) return {};
  const TXMLNode request = ParseRequest(call);
  return {true,
          Open("qn:searchrules", {{"schematypeid", RequiredSchemaType(request)}, {"ruletypeid", request.GetAttribute("ruletypeid")}}) +
              "</qn:searchrules>",
          {}};
}

// One stored numeric format or sequence, asked for by its id.
TServiceAnswer StoredByKey(TServiceCall& call, const char* element) {
  const TXMLNode request = ParseRequest(call);
  const TStoreKey key = call.Store.KeyOf(request);
  const std::optional<std::string> xml = call.Store.ObjectXml(key);
  if (!xml) throw ELocalServiceRefusal("There is no " + std::string(element) + " " + key.Id + ".");
  return {true, *xml, {}};
}
TServiceAnswer RequestNumericFormat(TServiceCall& call) { return StoredByKey(call, NumericFormat); }
TServiceAnswer RequestAutoSequence(TServiceCall& call) { return StoredByKey(call, AutoSequence); }

// ---- The schema editor's requests ----------------------------------------------------------

std::string SampleSubdomainId(TLocalStore& store) {
  const TXMLNode info = StoredObject(store, {"qn:subdomaininfo", ""});
  return info ? info.GetAttribute("subdomainid") : std::string();
}

// A complete schema as the editor reads it: it names its subdomain, and every placed field
// carries a copy of its definition as its first child.
std::string EditorSchemaText(TLocalStore& store, const TXMLNode& schema) {
  if (schema.GetAttribute("subdomainid").empty()) schema.SetAttribute("subdomainid", SampleSubdomainId(store));
  const std::vector<TXMLNode> definitions =
      ObjectsOfType(store, Definition, Definitions, schema.GetAttribute("schematypeid"));
  for (TXMLNode page = schema.FirstChild(); page; page = page.NextSibling()) {
    if (page.NodeType() != NODE_ELEMENT || page.NodeName() != "qn:schemapage") continue;
    for (TXMLNode field = page.FirstChild(); field; field = field.NextSibling()) {
      if (field.NodeType() != NODE_ELEMENT || field.NodeName() != "qn:schemafield") continue;
      const std::string id = field.GetAttribute("schemafielddefinitionid");
      for (const TXMLNode& definition : definitions)
        if (definition.GetAttribute("schemafielddefinitionid") == id) {
          field.InsertBefore(field.OwnerDocument().ImportNode(definition, true), field.FirstChild());
          break;
        }
    }
  }
  return SchemaText(schema, true);
}

// <qn:schema schemaid/>: the complete schema, empty when there is none.
TServiceAnswer EditorSchema(TServiceCall& call) {
  const std::string id = ParseRequest(call).GetAttribute("schemaid");
  if (!IsIntegerId(id)) throw ELocalServiceRefusal("The request names no schema.");
  const TXMLNode schema = StoredObject(call.Store, {Schema, id});
  return {true, schema ? EditorSchemaText(call.Store, schema) : std::string(), {}};
}

// <qn:schemas getglobalfields schematypeid/>: every schema of the type, complete, with its
// subdomain (the import dialog's sources). Other schemas requests go on.
TServiceAnswer EditorSchemas(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  if (!request.HasAttribute("getglobalfields")) return {};
  const std::string type = RequiredSchemaType(request);
  std::string text = Open(Schemas, {{"schematypeid", type}});
  for (const TXMLNode& schema : ObjectsOfType(call.Store, Schema, Schemas, type))
    text += EditorSchemaText(call.Store, StoredObject(call.Store, call.Store.KeyOf(schema)));
  return {true, text + "</" + Schemas + ">", {}};
}

// The whole definitions document sent back: new definitions get ids, flagged ones are deleted
// from the list, and a mapping the document no longer carries is removed. The answer is the
// document as a later request reads it.
std::string UpdateDefinitions(TServiceCall& call, const TXMLNode& definitions) {
  const std::string type = RequiredSchemaType(definitions);
  FillSchemaTypes(definitions, Definition);
  for (const char* flag : {"getglobalfields", "modified"}) definitions.RemoveAttribute(flag);
  for (TXMLNode child = definitions.FirstChild(); child; child = child.NextSibling()) {
    if (child.NodeType() != NODE_ELEMENT || child.NodeName() != Definition) continue;
    for (const char* flag : {"inuse", "modified", "received"}) child.RemoveAttribute(flag);
    const std::string id = child.GetAttribute("schemafielddefinitionid");
    if (IsIntegerId(id) && !child.HasAttribute("mapfieldid")) {
      const TXMLNode stored = StoredObject(call.Store, {Definition, id});
      if (stored && stored.HasAttribute("mapfieldid")) child.SetAttribute("mapfieldid", "");
    }
  }
  call.Store.Transaction([&] { call.Store.ApplyUpdate(definitions, call.UserId); });
  return DefinitionsText(call.Store, type, definitions.GetAttribute("subdomainid"));
}

// <qn:update><qn:schema/></qn:update> from the schema editor: the layout stored (a new schema,
// page or field gets its id), without the copies of the definitions the editor read with it.
// The answer is the schema as the editor reads it.
TServiceAnswer UpdateEditorSchema(TServiceCall& call, const TXMLNode& schema) {
  for (const TXMLNode& field : schema.SelectNodes("descendant::*[local-name() = 'schemafield']"))
    for (TXMLNode child = field.FirstChild(); child;) {
      const TXMLNode next = child.NextSibling();
      if (child.NodeType() == NODE_ELEMENT && child.NodeName() == Definition) field.RemoveChild(child);
      child = next;
    }
  for (const TXMLNode& element : schema.SelectNodes("descendant-or-self::*"))
    for (const char* flag : {"received", "inuse"}) element.RemoveAttribute(flag);
  if (schema.GetAttribute("schematypeid").empty()) throw ELocalServiceRefusal("The schema names no schema type.");
  std::string answer;
  call.Store.Transaction([&] {
    const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(schema, call.UserId);
    if (touched.empty()) return;
    if (const TXMLNode stored = StoredObject(call.Store, touched.front())) answer = EditorSchemaText(call.Store, stored);
  });
  return {true, std::string("<qn:update ") + QnDeclaration + " status=\"ok\">" + answer + "</qn:update>", {}};
}

// qn:update of numeric formats and sequences (alone): created with new ids or changed; a
// sequence with isdeleted="1" is deleted. The answer is the (last) object as stored now.
TServiceAnswer UpdateFormatsAndSequences(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  std::vector<TXMLNode> objects;
  for (TXMLNode child = request.FirstChild(); child; child = child.NextSibling()) {
    if (child.NodeType() != NODE_ELEMENT) continue;
    if (child.NodeName() == Definitions) return {true, UpdateDefinitions(call, child), {}};
    if (child.NodeName() == Schema) return UpdateEditorSchema(call, child);
    if (child.NodeName() != NumericFormat && child.NodeName() != AutoSequence) return {};
    objects.push_back(child);
  }
  if (objects.empty()) return {};
  std::string answer;
  call.Store.Transaction([&] {
    for (const TXMLNode& object : objects) {
      if (object.NodeName() == AutoSequence && IsTrueFlag(object.GetAttribute("isdeleted"))) {
        const TStoreKey key = call.Store.KeyOf(object);
        if (!IsIntegerId(key.Id) || !call.Store.HasObject(key))
          throw ELocalServiceRefusal("There is no sequence " + key.Id + " to delete.");
        object.SetAttribute("deleted", "1");
        call.Store.ApplyUpdate(object, call.UserId);
        answer = Open(AutoSequence, {{"autosequenceid", key.Id}, {"isdeleted", "1"}}) + "</qn:autosequence>";
        continue;
      }
      object.RemoveAttribute("received");
      const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(object, call.UserId);
      const std::optional<std::string> stored = touched.empty() ? std::nullopt : call.Store.ObjectXml(touched.front());
      if (stored) answer = *stored;
    }
  });
  return {true, answer, {}};
}

}  // namespace

TServiceModule SchemasModule() {
  return {
      "schemas",
      {
          {Definitions, "schematypeid"},
          {Definition, "schemafielddefinitionid"},
          {"qn:schemafielddefinitionoption", "schemafielddefinitionoptionid"},
          {Schemas, "schematypeid"},
          {Schema, "schemaid"},
          {"qn:schemapage", "schemapageid"},
          {"qn:schemafield", "schemafieldid"},
          {SchemaAndDefinitions, ""},
          {Instance, "schemainstanceid"},
          {"qn:schemainstancevalue", "schemainstancevalueid"},
          {"qn:numericfieldformats", ""},
          {NumericFormat, "numericfieldformatid"},
          {"qn:autosequences", ""},
          {AutoSequence, "autosequenceid"},
      },
      {},
      {"schemafielddefinitions", "schemafielddefinitions-company", "schemafielddefinitions-scorecard",
       "schemafielddefinitions-project", "schemas", "schemas-project", "schemainstance", "numericfieldformats", "autosequences"},
      {
          {"requestdataobject", RequestSchemaObject},
          {"updatedataobject", UpdateSchemaObject},
          {"schemafielddefinitions", AllDefinitions},
          {"schemainfo", SchemaInfo},
          {"schema", EditorSchema},
          {"schemas", EditorSchemas},
          {"schemafielddefinitioninuse", DefinitionInUse},
          {"searchrules", SearchRules},
          {"numericfieldformat", RequestNumericFormat},
          {"autosequence", RequestAutoSequence},
          {"update", UpdateFormatsAndSequences},
      },
  };
}
