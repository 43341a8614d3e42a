// Administration: the audit log searched by its criteria, the sealed state of projects, the
// permission roles with their order and updates, and whether a role may be deleted.

#include <algorithm>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "platform/rtl/SysUtils.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

constexpr const char* AlDeclaration = "xmlns:al=\"quarnel-audit-log-1.0\"";

// Absent or non-integer text gives the missing value. With the default of -1, a criterion that is
// absent and one sent as "-1" look the same, and Matches reads both as not given.
int IntAttribute(const TXMLNode& node, const char* name, int missing = -1) {
  const std::string text = node.GetAttribute(name);
  return IsIntegerText(text) ? std::stoi(text) : missing;
}

// The date-time as comparable text ("yyyy-mm-ddThh:nn:ss").
std::string Moment(const std::string& text) {
  // Nineteen characters end at the seconds, so a fraction or zone is cut off: "2024-05-01
  // 10:00:00.250" becomes "2024-05-01T10:00:00". Equal layout is what lets Matches compare moments
  // as plain strings.
  std::string moment = text.substr(0, std::min<size_t>(text.size(), 19));
  if (moment.size() > 10 && moment[10] == ' ') moment[10] = 'T';
  return moment;
}

// A project's log spans the project and the five kinds of object that belong to a project.
bool InProjectLog(int type) { return type == 1 || type == 2 || type == 3 || type == 4 || type == 5 || type == 10; }

// The object type picks one of three ways to match the object; user, action and time then narrow
// the result, and a criterion below zero or empty is skipped. An entry's own type and users
// default to 0 rather than -1, so a missing one equals no criterion that is not given.
bool Matches(const TXMLNode& search, const TXMLNode& entry) {
  const int type = IntAttribute(search, "objecttypeid");
  const int object = IntAttribute(search, "objectid");
  const int user = IntAttribute(search, "userid");
  const int entryType = IntAttribute(entry, "objecttypeid", 0);
  const int entryObject = IntAttribute(entry, "objectid");
  const int parentType = IntAttribute(entry, "parentobjecttypeid");
  const int parentObject = IntAttribute(entry, "parentobjectid");
  const int entryUser = IntAttribute(entry, "userid", 0);
  const int performer = IntAttribute(entry, "performedbyuserid", 0);
  if (type == 1) {
    if (!InProjectLog(entryType)) return false;
    // The entry is about the project itself or names it as parent. For project 42, an entry of
    // type 3 with parent type 1 and parent object 42 passes, while one of type 7 with that parent
    // has already failed InProjectLog.
    if (object >= 0 && !((entryType == 1 && entryObject == object) || (parentType == 1 && parentObject == object)))
      return false;
  } else if (type == 7) {
    // A given user decides alone here and the object id is ignored: the entry either carries that
    // userid or is about that user as its object. Without a user, only entries of type 7 count,
    // narrowed by the object id if there is one.
    if (user >= 0) {
      if (entryUser != user && !(entryType == 7 && entryObject == user)) return false;
    } else if (entryType != 7 || (object >= 0 && entryObject != object)) {
      return false;
    }
  } else if (type > 0) {
    if (entryType != type && parentType != type) return false;
    if (object >= 0 && !((entryType == type && entryObject == object) || (parentType == type && parentObject == object)))
      return false;
    // A matching parent type is enough only together with an object id. A search for type 2
    // without one drops an entry of type 3 whose parent is of type 2, although the first test let
    // it through.
    if (object < 0 && entryType != type) return false;
  }
  // Type 7 has dealt with the user above. For the other searches the user may be the one the entry
  // is about or the one who performed the action.
  if (type != 7 && user >= 0 && entryUser != user && performer != user) return false;
  const int action = IntAttribute(search, "actiontypeid");
  if (action >= 0 && IntAttribute(entry, "actiontypeid") != action) return false;
  const std::string when = Moment(entry.GetAttribute("actiondatetime"));
  const std::string start = search.GetAttribute("actiondatetimerangestart");
  const std::string end = search.GetAttribute("actiondatetimerangeend");
  // Both bounds are inclusive. An entry without a date-time has an empty moment, which sorts
  // before any other text: it fails a given start but passes a given end.
  if (!start.empty() && when < Moment(start)) return false;
  if (!end.empty() && when > Moment(end)) return false;
  return true;
}

// The entry as the service sends it: its details document packed into detailsxml.
TXMLNode AnswerEntry(const TXMLDocument& document, const TXMLNode& stored) {
  const TXMLNode entry = document.CreateElement("qn:auditlogentry", "quarnel-node-2.2");
  for (const TXMLNode& attribute : stored.Attributes()) entry.SetAttribute(attribute.NodeName(), attribute.NodeValue());
  for (const TXMLNode& child : ChildElements(stored)) {
    if (child.Prefix() != "al") continue;
    // The details become a document of their own, so they must declare the al prefix themselves.
    // The search starts at 1 to skip "<" and stops at the end of the element name: "<al:x/>"
    // becomes "<al:x xmlns:al=.../>". Only the first al child is packed.
    std::string details = child.Xml();
    if (details.find("xmlns:al=") == std::string::npos) {
      const size_t end = details.find_first_of(" />", 1);
      details.insert(end, std::string(" ") + AlDeclaration);
    }
    entry.SetAttribute("detailsxml", PackObjectText(details));
    break;
  }
  return entry;
}

// <qn:auditlogsearch .../> asked for as a data object: the search with the stored entries that
// meet every criterion it carries, oldest first.
TServiceAnswer SearchAuditLog(TServiceCall& call, const TXMLNode& search) {
  const TXMLNode answer = LoadXML(std::string("<qn:auditlogsearch ") + QnDeclaration + "/>");
  // The criteria are echoed on the answer, except namespace declarations, because the new element
  // already has its own.
  for (const TXMLNode& attribute : search.Attributes())
    if (attribute.Prefix() != "xmlns" && attribute.NodeName() != "xmlns") answer.SetAttribute(attribute.NodeName(), attribute.NodeValue());
  std::vector<TXMLNode> entries;
  for (const TStoreKey& key : call.Store.Objects("qn:auditlogentry")) {
    const TXMLNode entry = StoredObject(call.Store, key);
    if (entry && Matches(search, entry)) entries.push_back(entry);
  }
  // The ids are compared as numbers, so 9 comes before 10, which text order would reverse. Entries
  // without an id count as 0 and come first; equal ids keep the store's order.
  std::stable_sort(entries.begin(), entries.end(), [](const TXMLNode& a, const TXMLNode& b) {
    return IntAttribute(a, "auditlogid", 0) < IntAttribute(b, "auditlogid", 0);
  });
  for (const TXMLNode& entry : entries) answer.AppendChild(AnswerEntry(answer.OwnerDocument(), entry));
  return {true, PackedObjectAnswer(answer.Xml()), {}};
}

// <qn:projectsealedbidstate internaleventid/>: the stored state; a project without one is sealed.
TServiceAnswer SealedBidState(TServiceCall& call, const TXMLNode& request) {
  const std::string project = request.GetAttribute("internaleventid");
  // Beyond refusing a missing id, this check allows the id to be put into the XML text below
  // without encoding.
  if (!IsIntegerText(project)) throw ELocalServiceRefusal("The sealed-state request names no project.");
  TXMLNode state = StoredObject(call.Store, {"qn:projectsealedbidstate", project});
  if (!state) state = LoadXML(std::string("<qn:projectsealedbidstate ") + QnDeclaration + " internaleventid=\"" + project + "\"/>");
  return {true, PackedObjectAnswer(state.Xml()), {}};
}

// The roles of one permission module, as the permission cache asks for them.
TServiceAnswer RolesOfModule(TServiceCall& call, const TXMLNode& object) {
  const std::string module = object.GetAttribute("permissionmoduleid");
  const TXMLNode roles = StoredObject(call.Store, {"qn:permissionroles", ""});
  if (module.empty() || !roles) return {};
  // ChildElements returns a vector, so removing a role does not disturb the loop. A role with at
  // least one set for the module stays whole, including its sets for other modules; nothing is
  // written back to the store.
  for (const TXMLNode& role : ChildElements(roles)) {
    bool ofModule = false;
    for (const TXMLNode& set : ChildElements(role))
      ofModule = ofModule || (set.NodeName() == "qn:permissionset" && set.GetAttribute("permissionmoduleid") == module);
    if (!ofModule) roles.RemoveChild(role);
  }
  roles.SetAttribute("permissionmoduleid", module);
  return {true, PackedObjectAnswer(roles.Xml()), {}};
}

// The element name that selects the handler is known only after unpacking; an object of another
// name gets an empty answer.
TServiceAnswer RequestAdminObject(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  if (object.NodeName() == "qn:auditlogsearch") return SearchAuditLog(call, object);
  if (object.NodeName() == "qn:projectsealedbidstate") return SealedBidState(call, object);
  if (object.NodeName() == "qn:permissionroles") return RolesOfModule(call, object);
  return {};
}

// Whether the request names the one subdomain this service keeps: no name, the name the session
// signed in with, or the subdomain information's own.
bool NamesOwnSubdomain(TServiceCall& call, const std::string& subdomain) {
  if (subdomain.empty()) return true;
  const auto signedIn = call.Request.EnvelopeAttributes.find("subdomain");
  if (signedIn != call.Request.EnvelopeAttributes.end() && SameText(signedIn->second, subdomain)) return true;
  // The stored information is read only when the name is given and the session's subdomain does
  // not match it.
  const TXMLNode info = StoredObject(call.Store, {"qn:subdomaininfo", ""});
  return info && SameText(info.GetAttribute("name"), subdomain);
}

// <qn:permissionroles subdomain/>: the stored roles in their sort order; another subdomain has
// none here.
TServiceAnswer PermissionRoles(TServiceCall& call) {
  // The name can be any text, so it is encoded when echoed. A foreign subdomain gets a successful
  // answer without roles, not an empty answer.
  const std::string subdomain = ParseRequest(call).GetAttribute("subdomain");
  if (!NamesOwnSubdomain(call, subdomain))
    return {true, std::string("<qn:permissionroles ") + QnDeclaration + " subdomain=\"" + XMLEncode(subdomain) + "\"/>", {}};
  const TXMLNode roles = StoredObject(call.Store, {"qn:permissionroles", ""});
  if (!roles) return {};
  std::vector<TXMLNode> list;
  for (const TXMLNode& role : ChildElements(roles)) {
    if (role.NodeName() != "qn:permissionrole") continue;
    list.push_back(role);
    roles.RemoveChild(role);
  }
  // The roles were taken out above and are appended again in order, so any other children end up
  // before them. Sort orders 10, 2 and none come out as none, 2, 10, since a missing one counts as
  // 0.
  std::stable_sort(list.begin(), list.end(), [](const TXMLNode& a, const TXMLNode& b) {
    return IntAttribute(a, "sortorder", 0) < IntAttribute(b, "sortorder", 0);
  });
  for (const TXMLNode& role : list) roles.AppendChild(role);
  return {true, roles.Xml(), {}};
}

// Reads the stored users one by one and stops at the first with a qn:permissions element for the
// role, at any depth and whatever its module.
bool RoleInUse(TLocalStore& store, const std::string& roleId) {
  for (const TStoreKey& key : store.Objects("qn:user")) {
    const TXMLNode user = StoredObject(store, key);
    if (!user) continue;
    EnsureQnSelection(user);
    if (user.SelectSingleNode("descendant-or-self::qn:permissions[@permissionroleid = " + XPathStringLiteral(roleId) + "]"))
      return true;
  }
  return false;
}

// <qn:candeletepermissionrole permissionroleid/>: candelete 0 while a user holds the role.
TServiceAnswer CanDeleteRole(TServiceCall& call) {
  const std::string roleId = ParseRequest(call).GetAttribute("permissionroleid");
  if (!IsIntegerText(roleId)) throw ELocalServiceRefusal("The request names no stored permission role.");
  // An unknown role is refused; otherwise it would be reported as deletable, because no user holds
  // it.
  if (!call.Store.HasObject({"qn:permissionrole", roleId}))
    throw ELocalServiceRefusal("The permission role " + roleId + " does not exist.");
  return {true, std::string("<qn:candeletepermissionrole ") + QnDeclaration + " permissionroleid=\"" + roleId +
                    "\" candelete=\"" + (RoleInUse(call.Store, roleId) ? "0" : "1") + "\"/>",
          {}};
}

// <qn:update><qn:permissionroles>changed roles</qn:permissionroles></qn:update>: the roles
// stored (the store keeps no editor's flags); every other update goes on.
TServiceAnswer UpdateRoles(TServiceCall& call) {
  // Only an update whose single child is qn:permissionroles is handled; one that mixes the roles
  // with other elements is left alone as a whole.
  const TXMLNode request = ParseRequest(call);
  const std::vector<TXMLNode> children = ChildElements(request);
  if (children.size() != 1 || children.front().NodeName() != "qn:permissionroles") return {};
  const TXMLNode roles = children.front();
  // All roles are checked before the store is touched, so one bad role refuses the entire update.
  // The name is required on each role sent, even one flagged as deleted.
  for (const TXMLNode& role : ChildElements(roles)) {
    if (role.NodeName() != "qn:permissionrole") throw ELocalServiceRefusal("The roles update holds a " + role.NodeName() + ".");
    if (role.GetAttribute("name").empty()) throw ELocalServiceRefusal("A permission role needs a name.");
  }
  // ApplyUpdate merges, so stored roles that the update does not mention stay.
  call.Store.Transaction([&] { call.Store.ApplyUpdate(roles, call.UserId); });
  return {true, std::string("<qn:update ") + QnDeclaration + " status=\"ok\"/>", {}};
}

}  // namespace

// An empty key attribute marks a kind that exists once. The role, user and subdomain kinds read
// above are not registered here, so the store must learn them from another module.
TServiceModule AdminModule() {
  return {
      "admin",
      {{"qn:auditlog", ""},
       {"qn:auditlogentry", "auditlogid"},
       {"qn:projectsealedbidstates", ""},
       {"qn:projectsealedbidstate", "internaleventid"}},
      {},
      {"auditlog", "projectsealedbidstates"},
      {{"requestdataobject", RequestAdminObject},
       {"permissionroles", PermissionRoles},
       {"candeletepermissionrole", CanDeleteRole},
       {"update", UpdateRoles}},
  };
}
