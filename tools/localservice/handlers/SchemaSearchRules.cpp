// Saved search rules: the rule groups and rules of one schema type and rule type put together
// as qn:searchrules, and the whole document sent back in a qn:update: new groups (temporary
// negative ids) and rules get ids, rules take the new ids of their groups, renames and
// deletions (isdeleted="1", which keeps the rule) apply, and the renewed document is answered.
// Also the profile subdomain information the rule editor asks for.

#include <algorithm>
#include <map>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

// Rule and Group serve twice: as the element names looked for in a sent document and as the kinds
// under which the store lists the objects.
constexpr const char* Rules = "qn:searchrules";
constexpr const char* Rule = "qn:searchrule";
constexpr const char* Group = "qn:schemarulegroup";

// Tells a lasting id from a temporary or absent one: "12" passes, while "-3", "0" and "000" do not
// and so get a new id on update.
bool IsPositiveId(const std::string& text) {
  return IsIntegerText(text) && text.front() != '-' && text.find_first_not_of('0') != std::string::npos;
}

// Both type ids are compared as text, so an object matches only when its attributes are spelled
// exactly like the arguments.
std::vector<TXMLNode> StoredOf(TLocalStore& store, const std::string& element, const std::string& schemaType,
                               const std::string& ruleType) {
  std::vector<TXMLNode> found;
  for (const TStoreKey& key : store.Objects(element)) {
    const TXMLNode object = StoredObject(store, key);
    if (object && object.GetAttribute("schematypeid") == schemaType && object.GetAttribute("ruletypeid") == ruleType)
      found.push_back(object);
  }
  // Ids are compared as numbers, so 9 comes before 10, which a text comparison would reverse.
  // std::stoll throws on text that is not a number, so every matching object needs a numeric id.
  std::stable_sort(found.begin(), found.end(), [&](const TXMLNode& a, const TXMLNode& b) {
    const std::string key = element == Rule ? "ruleid" : "rulegroupid";
    return std::stoll(a.GetAttribute(key)) < std::stoll(b.GetAttribute(key));
  });
  return found;
}

// Groups go inside their wrapper and rules follow it as siblings, the same layout
// UpdateSearchRules walks. Rules with isdeleted="1" are not filtered out.
std::string RulesText(TLocalStore& store, const std::string& schemaType, const std::string& ruleType) {
  std::string text = std::string("<") + Rules + " " + QnDeclaration + " schematypeid=\"" + XMLEncode(schemaType) +
                     "\" ruletypeid=\"" + XMLEncode(ruleType) + "\"><qn:schemarulegroups>";
  for (const TXMLNode& group : StoredOf(store, Group, schemaType, ruleType)) text += group.Xml();
  text += "</qn:schemarulegroups>";
  for (const TXMLNode& rule : StoredOf(store, Rule, schemaType, ruleType)) text += rule.Xml();
  return text + "</" + Rules + ">";
}

// Throws unless the value is integer text, so callers can use the result without checking it
// again.
std::string RequiredAttribute(const TXMLNode& element, const std::string& name) {
  const std::string value = element.GetAttribute(name);
  if (!IsIntegerText(value))
    throw ELocalServiceRefusal("The element \"" + element.NodeName() + "\" carries no " + name + ".");
  return value;
}

// One above the highest integer id stored: 3 and 7 give 8, and an empty store gives 1. The number
// is not reserved, so the object must be put into the store before the next call, or two objects
// get the same id.
long long NextId(TLocalStore& store, const std::string& element) {
  long long highest = 0;
  for (const TStoreKey& key : store.Objects(element))
    if (IsIntegerText(key.Id)) highest = std::max(highest, std::stoll(key.Id));
  return highest + 1;
}

// <qn:searchrules schematypeid="..." ruletypeid="..."/>
TServiceAnswer SearchRules(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  return {true,
          RulesText(call.Store, RequiredAttribute(request, "schematypeid"), RequiredAttribute(request, "ruletypeid")),
          {}};
}

// <qn:update><qn:searchrules ...>the whole document</qn:searchrules></qn:update>; other updates
// pass on.
TServiceAnswer UpdateSearchRules(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  TXMLNode rules;
  // There is no break, so the last qn:searchrules child is the one used.
  for (TXMLNode child = request.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.NodeName() == Rules) rules = child;
  if (!rules) return {};
  const std::string schemaType = RequiredAttribute(rules, "schematypeid");
  const std::string ruleType = RequiredAttribute(rules, "ruletypeid");
  std::string answer;
  call.Store.Transaction([&] {
    // Maps each replaced group id to its new one. The groups are stored before any rule is read,
    // because the rules below look their group up here: if group "-1" becomes "8", a rule with
    // rulegroupid "-1" is stored with "8".
    std::map<std::string, std::string> groupIds;
    for (TXMLNode groups = rules.FirstChild(); groups; groups = groups.NextSibling()) {
      if (groups.NodeType() != NODE_ELEMENT || groups.NodeName() != "qn:schemarulegroups") continue;
      for (TXMLNode group = groups.FirstChild(); group; group = group.NextSibling()) {
        if (group.NodeType() != NODE_ELEMENT || group.NodeName() != Group) continue;
        const TXMLNode copy = LoadXML(group.Xml());
        const std::string sent = copy.GetAttribute("rulegroupid");
        if (!IsPositiveId(sent)) {
          const std::string id = std::to_string(NextId(call.Store, Group));
          groupIds[sent] = id;
          copy.SetAttribute("rulegroupid", id);
        }
        if (copy.GetAttribute("name").empty()) throw ELocalServiceRefusal("A rule group needs a name.");
        copy.SetAttribute("schematypeid", schemaType);
        copy.SetAttribute("ruletypeid", ruleType);
        // Stored within the loop so that NextId counts this group when the next new one asks for
        // an id.
        call.Store.PutObject(copy);
      }
    }
    for (TXMLNode rule = rules.FirstChild(); rule; rule = rule.NextSibling()) {
      if (rule.NodeType() != NODE_ELEMENT || rule.NodeName() != Rule) continue;
      const TXMLNode copy = LoadXML(rule.Xml());
      if (copy.GetAttribute("name").empty()) throw ELocalServiceRefusal("A search rule needs a name.");
      const auto group = groupIds.find(copy.GetAttribute("rulegroupid"));
      // An id missing from the map, such as that of an existing group, stays as sent.
      if (group != groupIds.end()) copy.SetAttribute("rulegroupid", group->second);
      if (!IsPositiveId(copy.GetAttribute("ruleid"))) copy.SetAttribute("ruleid", std::to_string(NextId(call.Store, Rule)));
      // Deletion is an ordinary put with the flag set, so a rule sent without the flag is stored
      // as not deleted.
      if (copy.GetAttribute("isdeleted").empty()) copy.SetAttribute("isdeleted", "0");
      copy.SetAttribute("schematypeid", schemaType);
      // Unlike the schema type, a rule type the rule already names is kept. If it differs from the
      // document's, RulesText leaves the rule out of this answer.
      if (copy.GetAttribute("ruletypeid").empty()) copy.SetAttribute("ruletypeid", ruleType);
      call.Store.PutObject(copy);
    }
    // Read back after all the puts, so the answer carries the new ids. Groups and rules the sent
    // document left out are still stored and appear too.
    answer = RulesText(call.Store, schemaType, ruleType);
  });
  return {true, std::string("<qn:update ") + QnDeclaration + " status=\"ok\">" + answer + "</qn:update>", {}};
}

}  // namespace

// The id attributes named here must match those StoredOf sorts by and the update fills in.
// SearchRules in Schemas.cpp gives an empty answer once the store knows qn:searchrule, which
// leaves the request to this module's handler.
TServiceModule SchemaSearchRulesModule() {
  return {
      "schemasearchrules",
      {
          {"qn:searchrulesstore", ""},
          {Group, "rulegroupid"},
          {Rule, "ruleid"},
          {"qn:companysubdomaininfo", ""},
      },
      {},
      {"searchrules", "companysubdomaininfo"},
      {
          {"searchrules", SearchRules},
          {"update", UpdateSearchRules},
      },
  };
}
