/*
 * Fetches what the rule editor needs from the server session and keeps the replies in the named
 * XML cache. Every request goes through Ask; replies worth sharing pass through Cache, which
 * stores a detached copy, and Cached looks for one before a new request is sent. Without a schema
 * aid the cache keys are empty, and both helpers then skip the cache, so the functions still work
 * but ask again each time. The current user is held apart from that cache, in one static record.
 */
#include "client/schemas/UnitCompanySearchService.h"

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/schemas/UnitSchemaUtilities.h"
#include "platform/rtl/SysUtils.h"

namespace {

struct TKeptUser {
  std::string UserId;
  TXMLNode User;
};

TKeptUser& KeptUser() {
  static TKeptUser kept;
  return kept;
}

TQuarnelServer& Session() {
  if (GQuarnelServer == nullptr) throw EQuarnelError("No server session");
  return *GQuarnelServer;
}

// An empty reply is handed on as an empty node, so callers test for it. A real one is prepared for
// the qn: paths used on it later.
TXMLNode Ask(const std::string& request) {
  TQuarnelServer& session = Session();
  const TXMLNode answer = session.ParseReply(session.SendRequest(request));
  if (answer) EnsureQnSelection(answer);
  return answer;
}

// No key, no cache and no entry all give an empty node, which callers take as the signal to ask
// the service.
TXMLNode Cached(const std::string& key) {
  if (key.empty() || GNamedXMLCache == nullptr) return {};
  TXMLDocument document;
  if (!GNamedXMLCache->Get(key, document) || !document) return {};
  return document.DocumentElement();
}

// The node as a document of its own, cached under the key when there is one; its element.
TXMLNode Cache(const std::string& key, const TXMLNode& node, int lifetime) {
  // An empty reply is never stored, so the next call asks again.
  if (!node) return node;
  // The node may sit inside a larger reply. Assign takes a whole document, so the node is first
  // given one that holds nothing else.
  const TXMLNode own = LoadXML(node.Xml());
  EnsureQnSelection(own);
  if (key.empty() || GNamedXMLCache == nullptr) return own;
  TXMLDocument stored;
  GNamedXMLCache->Assign(key, own.OwnerDocument(), stored, lifetime);
  return own;
}

int SchemaType() { return GSchemaAid ? GSchemaAid->GetSchemaType() : CompanySearchRequestSchemaType; }

}  // namespace

// The user is otherwise matched by id alone, so the same user signing in again would get the old
// answer.
void ResetCompanySearchUser() { KeptUser() = {}; }

TXMLNode CompanySearchUser() {
  const std::string userId = Session().UserId();
  TKeptUser& kept = KeptUser();
  // An empty earlier answer counts as not kept and is asked for again, even for the same id.
  if (!kept.User || kept.UserId != userId) {
    kept.User = Ask("<qn:user xmlns:qn=\"quarnel-node-2.2\" userid=\"" + XMLEncode(userId) + "\" />");
    kept.UserId = userId;
  }
  return kept.User;
}

TXMLNode CompanySearchSubdomainInfo(const TXMLNode& given, const std::string& userSubdomain) {
  if (given) return given;
  const std::string key = GSchemaAid ? GSchemaAid->GetSubdomainInfoKey() : std::string();
  if (TXMLNode cached = Cached(key)) return cached;
  const TXMLNode info = Ask("<qn:companysubdomaininfo xmlns:qn=\"quarnel-node-2.2\" subdomain=\"" +
                            XMLEncode(userSubdomain) + "\" schematypeid=\"" +
                            IntToStr(CompanySearchRequestSchemaType) + "\"/>");
  return Cache(key, info, NamedXMLCacheDefaultLifetime);
}

// Asks for the definitions on each call; the two cache entries written here are not read here.
std::string CompanySearchCatalogue(const TXMLNode& subdomainInfo) {
  const TXMLNode definitions =
      Ask("<qn:schemafielddefinitions xmlns:qn=\"quarnel-node-2.2\" subdomain = \"" + XMLEncode(Session().Subdomain()) +
          "\" schematypeid=\"" + IntToStr(CompanySearchRequestSchemaType) + "\" />");
  if (!definitions) return {};
  Cache(GSchemaAid ? GSchemaAid->GetFieldDefinitionsKey() : std::string(), definitions, NamedXMLCacheDefaultLifetime);
  // The cache keeps its own copy; the schemas go into the one transformed.
  const TXMLNode input = LoadXML(definitions.Xml());
  if (subdomainInfo) {
    if (const TXMLNode schemas = subdomainInfo.SelectSingleNode("qn:schemas")) AppendNodeCopy(schemas, input, true);
  }
  const std::string catalogue =
      GetStylesheet(GXslRootFolder + SCompanySearchStyleSheet).CreateProcessor().Transform(input.OwnerDocument());
  // A blank result is returned as it is, without being parsed or cached.
  if (GSchemaAid && !GSchemaAid->GetSearchWindowKey().empty() && !Trim(catalogue).empty())
    Cache(GSchemaAid->GetSearchWindowKey(), LoadXML(catalogue), NamedXMLCacheLongLifetime);
  return catalogue;
}

// Only the exact text "0" selects the subdomain's rules; an empty type falls to the user's.
std::string CompanySearchRulesKey(const std::string& ruleType) {
  if (GSchemaAid == nullptr) return {};
  return ruleType == "0" ? GSchemaAid->GetSearchRulesDomainKey() : GSchemaAid->GetSearchRulesUserKey();
}

TXMLNode CompanySearchSavedRules(const std::string& ruleType) {
  const std::string key = CompanySearchRulesKey(ruleType);
  if (TXMLNode cached = Cached(key)) return cached;
  const TXMLNode rules = Ask("<qn:searchrules xmlns:qn=\"quarnel-node-2.2\" schematypeid=\"" + IntToStr(SchemaType()) +
                             "\" ruletypeid=\"" + XMLEncode(ruleType) + "\" />");
  return Cache(key, rules, NamedXMLCacheDefaultLifetime);
}

TXMLNode StoreCompanySearchSavedRules(const std::string& ruleType, const TXMLNode& rules) {
  return Cache(CompanySearchRulesKey(ruleType), rules, NamedXMLCacheDefaultLifetime);
}

TXMLNode SendCompanySearchRules(const TXMLNode& rules) {
  const TXMLNode answer = Ask("<qn:update xmlns:qn=\"quarnel-node-2.2\">" + rules.Xml() + "</qn:update>");
  // The renewed document, inside the update's answer.
  if (answer && answer.NodeName() == "qn:update") {
    // An update answer without qn:searchrules gives an empty node, which
    // TCompanySearchesModel::Finish treats as a failure. An answer with another root is returned
    // unchanged.
    const TXMLNode renewed = answer.SelectSingleNode("qn:searchrules");
    return renewed ? LoadXML(renewed.Xml()) : TXMLNode();
  }
  return answer;
}
