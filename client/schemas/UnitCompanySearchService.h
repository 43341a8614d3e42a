#pragma once
// What the search rule editor and the saved rules dialog ask of the service, through the named
// XML cache: the current user, the profile subdomain information, the search-field catalogue
// made by the installed style sheet, the saved rules of a rule type and their update.

#include <string>

#include "platform/xml/XmlDom.h"

inline constexpr const char* SCompanySearchStyleSheet = "suppliers/companysearch.xsl";
// The editor's requests are for profile schemas whatever schema type is being edited.
inline constexpr int CompanySearchRequestSchemaType = 1;

// <qn:user userid=.../>, asked once per user id and kept.
TXMLNode CompanySearchUser();
// The caller's document; else the cached one; else asked for with the user's subdomain and
// cached.
TXMLNode CompanySearchSubdomainInfo(const TXMLNode& given, const std::string& userSubdomain);
// The definitions answer with the subdomain information's qn:schemas appended, transformed into
// the catalogue text; empty when the service answered nothing.
std::string CompanySearchCatalogue(const TXMLNode& subdomainInfo);
// The cache name of the saved rules of a rule type ("0": the subdomain's, else the user's).
std::string CompanySearchRulesKey(const std::string& ruleType);
// The cached saved rules of the rule type, else the service's answer, cached.
TXMLNode CompanySearchSavedRules(const std::string& ruleType);
// A copy of the rules made the cached saved rules of the rule type; the copy.
TXMLNode StoreCompanySearchSavedRules(const std::string& ruleType, const TXMLNode& rules);
// Sends the whole rules document in a qn:update and returns the renewed document.
TXMLNode SendCompanySearchRules(const TXMLNode& rules);
// Forgets the kept user (a new sign-in).
void ResetCompanySearchUser();
