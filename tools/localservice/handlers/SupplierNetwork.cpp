// The shared supplier network: 300 directory companies outside the sample subdomain (made from
// word lists, the same on every run), their profile types and fields (answers/suppliernetwork.xml),
// the search of the network, one network company in full with its users, and the network
// companies the subdomain has imported: those whose id a company of the supplier database
// carries as its suppliernetworkcompanyid, so that an import shows at once.

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "platform/rtl/SysUtils.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

// Answers requestdataobject calls about a supplier network whose companies are computed from an
// index n instead of being stored. RequestNetworkObject unpacks the request, chooses a branch by
// element name, lets NetworkCompany build nodes under a throwaway parent, and packs a copy into
// the answer. Profile types and field definitions are read from the fixture through NetworkPart,
// and imported ids come from the supplier directory at the time of the call. The same n gives the
// same company, so a search, a single read and the import list agree with each other. An element
// of another kind gets the empty answer.
constexpr int NetworkSize = 300;
// Ids run from 77001 to 77300: company n has id FirstNetworkId + n, and NetworkIndex reverses
// that.
constexpr int FirstNetworkId = 77001;

// The moduli in NetworkCompany are the literal lengths of these tables: 20 prefixes, 15 trades, 10
// forms, 12 countries and 10 of each personal name. A table that shrinks without its modulus is
// read past its end.
const char* const Prefixes[] = {"Alder",  "Baltic",   "Cobalt", "Delta",     "Ember",  "Fjord",     "Granite",
                                "Harbor", "Ironside", "Juniper", "Keel",     "Lumen",  "Meridian",  "Northgate",
                                "Orbit",  "Pioneer",  "Quarry", "Riverside", "Summit", "Tidewater"};
const char* const Trades[] = {"Castings", "Fasteners", "Packaging", "Logistics",  "Plastics",
                              "Electronics", "Forge",  "Textiles",  "Coatings",   "Machining",
                              "Glassworks", "Timber",  "Chemicals", "Springs",    "Cables"};
const char* const Forms[] = {"GmbH", "Ltd", "AB", "Oy", "SA", "BV", "Inc", "AS", "Srl", "NV"};
const char* const Countries[] = {"Germany", "Sweden", "Finland", "Poland",  "Netherlands", "Italy",
                                 "Norway",  "France", "Spain",   "Austria", "Denmark",     "Czechia"};
const char* const FirstNames[] = {"Anna", "Lars", "Mia", "Jonas", "Elif", "Pekka", "Sofia", "Marek", "Ines", "Tomas"};
const char* const LastNames[] = {"Berg", "Novak", "Rossi", "Lind", "Moreau", "Kowalski", "Vos", "Nieminen", "Haugen", "Ortega"};

// Keeps only letters and digits, lowercased: "Delta Plastics Inc" becomes "deltaplasticsinc". The
// loop variable is unsigned because std::isalnum is undefined for negative char values.
std::string Slug(const std::string& text) {
  std::string slug;
  for (unsigned char c : text)
    if (std::isalnum(c)) slug += static_cast<char>(std::tolower(c));
  return slug;
}

std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool IsTrueText(const std::string& text) { return text == "1" || SameText(text, "true"); }

// Company n (0 to 299) of the network, shallow (no users) or full.
TXMLNode NetworkCompany(const TXMLNode& parent, int n, bool full) {
  // Within one prefix r, the trade index (q + r) % 15 differs for each q from 0 to 14, so no
  // prefix and trade pair occurs twice. For n = 23, q is 1 and r is 3, which gives "Delta Plastics
  // Inc" from indexes 3, 4 and 6.
  const int q = n / 20, r = n % 20;
  const std::string id = std::to_string(FirstNetworkId + n);
  const std::string name = n == 0 ? std::string("Nordwerk Components GmbH")
                                  : std::string(Prefixes[r]) + " " + Trades[(q + r) % 15] + " " + Forms[(q * 3 + r) % 10];
  const TXMLNode company = AppendElement(parent, "qn:company");
  company.SetAttribute("companyid", id);
  company.SetAttribute("name", name);
  // A few sponsors: the network holds buyers too, which cannot be imported as bidders.
  company.SetAttribute("permissionusertypeid", n % 37 == 36 ? "0" : "1");
  company.SetAttribute("isenabled", "1");
  company.SetAttribute("schemainstanceid", std::to_string(880000 + n));
  company.SetAttribute("received", full ? "1" : "0");
  const TXMLNode quick = AppendElement(company, "qn:quickschemainstance");
  quick.SetAttribute("schemainstanceid", std::to_string(880000 + n));
  quick.SetAttribute("hassafefieldnames", "true");
  // 7 and 12 share no factor, so any twelve consecutive companies cover the twelve countries.
  quick.SetAttribute("Field_8801", Countries[(n * 7) % 12]);
  quick.SetAttribute("Field_8802", std::to_string(310000000 + n * 7919));
  // Companies with n % 11 == 5 (5, 16, 27 and so on) get neither Field_8803 nor Field_8805. Passes
  // reads the absent attribute as empty text, so an "is blank" clause finds them.
  if (n % 11 != 5) quick.SetAttribute("Field_8803", std::to_string(5 + (n * 37) % 2000));
  // The fixed "-0" works because the month stays between 1 and 9. For n = 10 the year is 1950 +
  // 130 % 70 = 2010 and the month 2, giving 2010-02-15.
  quick.SetAttribute("Field_8804", std::to_string(1950 + (n * 13) % 70) + "-0" + std::to_string(1 + n % 9) + "-15T00:00:00");
  // Built from the same number as Field_8803, so the two stay in proportion: n = 1 gives 42 and
  // 5185194.5. The largest product, 2004 * 123457, still fits an int.
  if (n % 11 != 5) quick.SetAttribute("Field_8805", std::to_string((5 + (n * 37) % 2000) * 123457) + ".5");
  // Company 2 would otherwise have no Field_8806, as the other companies with n % 3 == 2 do. Its
  // value holds double quotes and a line feed, which survive in an XML attribute only when they
  // are written escaped.
  if (n == 2) quick.SetAttribute("Field_8806", "ISO 9001 \"Quality\"\nIATF 16949");
  else if (n % 3 == 0) quick.SetAttribute("Field_8806", "ISO 9001<br />ISO 14001");
  else if (n % 3 == 1) quick.SetAttribute("Field_8806", "ISO 9001");
  if (!full) return company;
  const TXMLNode users = AppendElement(company, "qn:users");
  users.SetAttribute("companyid", id);
  const int count = n % 3 == 0 ? 2 : 1;
  for (int u = 0; u < count; ++u) {
    const std::string first = FirstNames[(n + u * 3) % 10], last = LastNames[(n * 3 + u) % 10];
    const TXMLNode user = AppendElement(users, "qn:user");
    // Ten ids are reserved per company, so a second user cannot collide with the next company: n =
    // 3 has 870030 and 870031, n = 4 starts at 870040.
    user.SetAttribute("userid", std::to_string(870000 + n * 10 + u));
    user.SetAttribute("companyid", id);
    user.SetAttribute("companyname", name);
    user.SetAttribute("firstname", first);
    user.SetAttribute("lastname", last);
    user.SetAttribute("email", Lowered(first) + "." + Lowered(last) + "@" + Slug(name) + ".example");
    user.SetAttribute("telephone", "+49 30 555 " + std::to_string(1000 + n * 10 + u));
    user.SetAttribute("permissionusertypeid", company.GetAttribute("permissionusertypeid"));
  }
  return company;
}

// A parent for companies made on the fly.
TXMLNode ScratchNode() {
  // NetworkCompany appends to a parent, so a caller that wants a free-standing company needs this
  // empty element. The root declares the qn prefix that the appended names use.
  const TXMLNode scratch = LoadXML(std::string("<qn:scratch ") + QnDeclaration + "/>");
  EnsureQnSelection(scratch);
  return scratch;
}

int NetworkIndex(const std::string& id) {
  // The length test comes before std::stoi, which throws on a number beyond the int range. Id
  // 77001 gives 0 and 77300 gives 299; text, 77000 and 77301 give -1.
  if (!IsIntegerText(id) || id.size() > 9) return -1;
  const int n = std::stoi(id) - FirstNetworkId;
  return n >= 0 && n < NetworkSize ? n : -1;
}

TXMLNode NetworkPart(TServiceCall& call, const char* xpath) {
  // The fixture is parsed again on each call, so the caller may strip or mark the returned part
  // without affecting a later request. An empty fixture and a fixture without the part end in the
  // same refusal.
  const std::string text = call.Fixture("suppliernetwork");
  if (text.empty()) throw ELocalServiceRefusal("The supplier network is missing.");
  const TXMLNode network = LoadXML(text);
  EnsureQnSelection(network);
  const TXMLNode part = network.SelectSingleNode(xpath);
  if (!part) throw ELocalServiceRefusal("The supplier network is missing.");
  return part;
}

// A wrapper answered: the wrapper element with the given wrapped element inside.
TServiceAnswer Wrapped(const std::string& wrapper, const TXMLNode& inner) {
  const TXMLNode answer = LoadXML("<" + wrapper + " " + QnDeclaration + "/>");
  // The inner element belongs to another document, so it is imported as a deep copy before it is
  // appended.
  answer.AppendChild(answer.OwnerDocument().ImportNode(inner, true));
  return {true, PackedObjectAnswer(answer.Xml()), {}};
}

// The element the wrapper must carry; a wrapper without it is refused.
TXMLNode Inner(const TXMLNode& wrapper, const char* name) {
  EnsureQnSelection(wrapper);
  const TXMLNode inner = wrapper.SelectSingleNode(name);
  if (!inner) throw ELocalServiceRefusal(std::string("The request carries no ") + name + ".");
  return inner;
}

bool TextPasses(const std::string& text, int op, const std::string& value) {
  // Both sides are lowercased, so case does not count. An empty value is contained in any text and
  // also starts and ends it; codes 6, 8 and 10 then pass whatever the text is, and their negations
  // 7, 9 and 11 fail.
  const std::string n = Lowered(text), v = Lowered(value);
  const bool starts = n.rfind(v, 0) == 0;
  // The length test must come first: with a value longer than the text the subtraction would wrap
  // around and compare would throw.
  const bool ends = n.size() >= v.size() && n.compare(n.size() - v.size(), v.size(), v) == 0;
  switch (op) {
    case 0: return n == v;
    case 1: return n != v;
    case 6: return n.find(v) != std::string::npos;
    case 7: return n.find(v) == std::string::npos;
    case 8: return starts;
    case 9: return !starts;
    case 10: return ends;
    case 11: return !ends;
    case 12: return n.empty();
    default: return true;
  }
}

// Every clause must pass: company-name clauses test the name, clauses of a network field test
// that field's value; the profile-status clauses have nothing to test in the network.
bool Passes(const TXMLNode& company, const TXMLNodeList& clauses) {
  for (const TXMLNode& clause : clauses) {
    const std::string op = clause.GetAttribute("operator");
    // An operator that is not a number, or has four or more characters, counts as 0, which is
    // equals. The length limit also keeps std::stoi in range.
    const int code = IsIntegerText(op) && op.size() < 4 ? std::stoi(op) : 0;
    const std::string field = clause.GetAttribute("schemafielddefinitionid");
    if (clause.NodeName() == "qn:companysearchclause") {
      const std::string kind = clause.GetAttribute("companysearchfield");
      // A clause with another companysearchfield is skipped and so passes. An empty clause list
      // therefore lets the whole network through.
      if ((kind.empty() || kind == "0") && !TextPasses(company.GetAttribute("name"), code, clause.GetAttribute("value")))
        return false;
    } else if (IsIntegerText(field)) {
      const TXMLNode quick = company.SelectSingleNode("qn:quickschemainstance");
      // Numbers and dates are compared as text too, since the field is read as an attribute value.
      const std::string value = quick ? quick.GetAttribute("Field_" + field) : std::string();
      if (!TextPasses(value, code, clause.GetAttribute("value"))) return false;
    }
  }
  return true;
}

std::set<std::string> ImportedIds(TServiceCall& call) {
  // The set drops repeated ids when several directory companies came from the same network
  // company, so the import list shows it once.
  std::set<std::string> ids;
  for (const TXMLNode& company : SupplierDirectory(call).SelectNodes("qn:company[@suppliernetworkcompanyid]"))
    ids.insert(company.GetAttribute("suppliernetworkcompanyid"));
  return ids;
}

TServiceAnswer RequestNetworkObject(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  EnsureQnSelection(object);
  const std::string name = object.NodeName();
  if (name == "qn:suppliernetworksearch") {
    const TXMLNode search = Inner(object, "qn:companysearch");
    // The answer echoes the search with its clauses. Results from an earlier run are removed from
    // the copy before the new list is appended, or both lists would go back.
    const TXMLNode answer = search.CloneNode(true);
    RemoveNodes(answer, "qn:searchresults");
    answer.SetAttribute("received", "1");
    const TXMLNode results = AppendElement(answer, "qn:searchresults");
    // The union also picks up elements that carry a field id under another name. An element that
    // matches both halves is still returned once.
    const TXMLNodeList clauses = search.SelectNodes(".//qn:companysearchclause | .//*[@schemafielddefinitionid]");
    const TXMLNode scratch = ScratchNode();
    for (int n = 0; n < NetworkSize; ++n) {
      const TXMLNode company = NetworkCompany(scratch, n, false);
      EnsureQnSelection(company);
      if (Passes(company, clauses)) results.AppendChild(results.OwnerDocument().ImportNode(company, true));
      // The match was imported as a copy, so the scratch company can go. Without this the scratch
      // parent would collect 300 companies during one search.
      scratch.RemoveChild(company);
    }
    return Wrapped(name, answer);
  }
  if (name == "qn:suppliernetworkcompany") {
    const TXMLNode wanted = Inner(object, "qn:company");
    const std::string id = wanted.GetAttribute("companyid");
    const int n = NetworkIndex(id);
    if (n < 0) throw ELocalServiceRefusal("There is no company " + id + " in the supplier network.");
    const TXMLNode scratch = ScratchNode();
    return Wrapped(name, NetworkCompany(scratch, n, true));
  }
  if (name == "qn:suppliernetworkschemas") {
    // These nodes come from a private parse, so removing pages or setting flags below changes this
    // answer only.
    const TXMLNode schemas = NetworkPart(call, "qn:schemas");
    // Without returncompleteschemas the types come without their pages.
    if (const TXMLNode asked = object.SelectSingleNode("qn:schemas"); !asked || !IsTrueText(asked.GetAttribute("returncompleteschemas")))
      RemoveNodes(schemas, "qn:schema/qn:schemapage");
    else
      schemas.SetAttribute("returncompleteschemas", "1");
    for (const TXMLNode& schema : schemas.SelectNodes("qn:schema")) schema.SetAttribute("received", "1");
    return Wrapped(name, schemas);
  }
  if (name == "qn:suppliernetworkschema") {
    const TXMLNode wanted = Inner(object, "qn:schema");
    const std::string id = wanted.GetAttribute("schemaid");
    if (!IsIntegerText(id)) throw ELocalServiceRefusal("The schema id \"" + id + "\" is not a number.");
    const TXMLNode schema = NetworkPart(call, "qn:schemas").SelectSingleNode("qn:schema[@schemaid = " + XPathStringLiteral(id) + "]");
    if (!schema) throw ELocalServiceRefusal("There is no profile type " + id + " in the supplier network.");
    schema.SetAttribute("received", "1");
    return Wrapped(name, schema);
  }
  if (name == "qn:suppliernetworkfielddefinitions") return Wrapped(name, NetworkPart(call, "qn:schemafielddefinitions"));
  if (name == "qn:suppliernetworkimportedcompanies") {
    const TXMLNode answer = LoadXML("<" + name + " " + QnDeclaration + "/>");
    const TXMLNode companies = AppendElement(answer, "qn:companies");
    const TXMLNode scratch = ScratchNode();
    for (const std::string& id : ImportedIds(call)) {
      const int n = NetworkIndex(id);
      // A directory company may carry an id outside the network's range; it is left out of the
      // list and not refused.
      if (n < 0) continue;
      const TXMLNode company = NetworkCompany(scratch, n, false);
      RemoveNodes(company, "qn:quickschemainstance");
      companies.AppendChild(companies.OwnerDocument().ImportNode(company, true));
    }
    // Wrapped is not used here because the answer is already the wrapper element, with
    // qn:companies directly inside it.
    return {true, PackedObjectAnswer(answer.Xml()), {}};
  }
  // Another kind of object gets the empty answer and goes on to the next handler of
  // requestdataobject.
  return {};
}

}  // namespace

TServiceModule SupplierNetworkModule() {
  // The three empty lists are where SuppliersModule names its object keys, lock types and
  // fixtures. The network stores and locks nothing, so it registers its one handler only.
  return {"supplier network", {}, {}, {}, {{"requestdataobject", RequestNetworkObject}}};
}
