// The main window's project commands that the other modules do not answer: deleting a sourcing
// project, and the quick form of a schema instance that the data workbook shows as the
// project's fields.
//
// <qn:update><qn:deleteevent internaleventid="..."/></qn:update> removes the project with
// everything inside it, so that it is gone from the project lists and a later request for it is
// refused; the answer is the request's element.
//
// A qn:quickschemainstance asked for by its schemainstanceid is the stored qn:schemainstance as
// one flat element: an attribute per answered field, named by the field's fieldname (or
// "Field_<definition id>" when the name cannot be an attribute's), holding the value as stored
// (an option's id for the option kinds).

#include <cctype>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

TServiceAnswer DeleteEvent(TServiceCall& call) {
  const TXMLNode update = ParseRequest(call);
  const std::vector<TXMLNode> children = ChildElements(update);
  if (children.size() != 1 || children[0].NodeName() != "qn:deleteevent") return {};
  const std::string id = children[0].GetAttribute("internaleventid");
  if (!IsIntegerText(id)) throw ELocalServiceRefusal("The request names no project.");
  if (!call.Store.HasObject({"qn:event", id}))
    throw ELocalServiceRefusal("The project " + id + " does not exist; it may have been deleted.");
  call.Store.Transaction([&] {
    const TXMLNode deletion = LoadXML(std::string("<qn:event ") + QnDeclaration + " deleted=\"true\"/>");
    deletion.SetAttribute("internaleventid", id);
    call.Store.ApplyUpdate(deletion, call.UserId);
  });
  return {true, children[0].Xml(), {}};
}

bool IsPlainAttributeName(const std::string& name) {
  if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
  for (const char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
  return name != "schemainstanceid" && name != "hassafefieldnames";
}

std::string StoredValue(const TXMLNode& value) {
  for (const char* name : {"shorttextvalue", "longtextvalue", "bitvalue", "integervalue", "decimalvalue", "datevalue",
                           "schemafielddefinitionoptionid"})
    if (value.HasAttribute(name)) return value.GetAttribute(name);
  return {};
}

TServiceAnswer QuickSchemaInstance(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  if (object.NodeName() != "qn:quickschemainstance") return {};
  const std::string id = object.GetAttribute("schemainstanceid");
  if (!IsIntegerText(id)) throw ELocalServiceRefusal("The request names no schema instance.");
  const TXMLNode instance = StoredObject(call.Store, {"qn:schemainstance", id});
  if (!instance) return {true, PackedObjectAnswer({}), {}};
  const TXMLNode quick = LoadXML(std::string("<qn:quickschemainstance ") + QnDeclaration + " hassafefieldnames=\"0\"/>");
  quick.SetAttribute("schemainstanceid", id);
  for (const TXMLNode& value : ChildElements(instance)) {
    if (value.NodeName() != "qn:schemainstancevalue") continue;
    const std::string definitionId = value.GetAttribute("schemafielddefinitionid");
    const TXMLNode definition = StoredObject(call.Store, {"qn:schemafielddefinition", definitionId});
    const std::string fieldName = definition ? definition.GetAttribute("fieldname") : std::string();
    quick.SetAttribute(IsPlainAttributeName(fieldName) ? fieldName : "Field_" + definitionId, StoredValue(value));
  }
  return {true, PackedObjectAnswer(quick.Xml()), {}};
}

}  // namespace

TServiceModule ProjectExportsModule() {
  return {"projectexports", {}, {}, {}, {{"update", DeleteEvent}, {"requestdataobject", QuickSchemaInstance}}};
}
