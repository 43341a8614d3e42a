#pragma once
// Importing ticked supplier-network companies: the network fields offered for mapping, the
// comma-separated lines the import list view reads them from, the bidder role every new user
// gets, and the batch of bidder companies with their users built row by row. No widget here:
// the import window drives these.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/shell/UnitFrameQVImportData.h"
#include "client/suppliers/UnitCompanyImport.h"
#include "platform/xml/XmlDom.h"

class TQVCompanies;
class TQVCompany;
class TQVImportCompanies;
class TQVSchema;
class TQVSchemaFieldDefinition;
class TQVSchemaFieldDefinitions;
class TQVSchemas;
class TQVSupplierNetworkCompany;

inline constexpr const char* SImportSupplierNetworkNamespace = "TFormQVImportSupplierNetworkCompanies";
inline constexpr const char* SErrorCannotManageBidders =
    "_CErrorCannotManageBidders|You do not have permission to manage the bidders of your subdomain.";
inline constexpr const char* SErrorCannotAssignBidderRole =
    "_CErrorCannotAssignRole|You cannot import bidders because you do not have permission to assign any bidder "
    "role.";
inline constexpr const char* SErrorCompanyNotBidder =
    "_CErrorCompanyNotBidder|This company cannot be imported because it is not a bidder company.";
inline constexpr const char* SErrorNoCheckedCompanies =
    "_CErrorNoCheckedCompanies|Please check the companies you would like to import and try again.";

// The network field definitions offered for mapping: each visible, live field of each visible,
// live page of each live profile type, once, in list order.
std::vector<TQVSchemaFieldDefinition*> SupplierNetworkImportDefinitions(TQVSchemas& schemas,
                                                                        TQVSchemaFieldDefinitions& definitions);

// A cell of the lines: CR and LF become blanks, double quotes are doubled and the whole is
// quoted; an empty text gives an empty cell.
std::string SupplierNetworkCsvCell(const std::string& text);

// The header of field names, then one line per company with the raw values of its flattened
// record. A line whose cells are all empty is written as one quoted empty cell, so that the list
// view, which drops empty lines, keeps one row per company.
std::vector<std::string> SupplierNetworkImportLines(TQVCompanies& companies,
                                                    const std::vector<TQVSchemaFieldDefinition*>& definitions);

// The id of the first role of the qn:permissionroles answer that is live, a bidder role and
// assignable; empty when there is none.
std::string SupplierNetworkBidderRole(const TXMLNode& roles, const std::function<bool(const TXMLNode& role)>& assignable);

struct TSupplierNetworkImportSettings {
  std::string RoleId;
  std::string SubdomainId;
  std::string UserId;
  // Profile types to assign, and the profile fields the records carry (not owned).
  std::vector<TQVSchema*> Profiles;
  const TFrameQVImportFieldList* Fields = nullptr;
  TQVSchemaFieldDefinitions* Definitions = nullptr;
  // Right 1406: imported profiles and profile values are verified.
  bool MayReview = false;
  // Fetches the full network company (with its users) into the wrapper.
  std::function<void(TQVSupplierNetworkCompany& wrapper)> RequestCompany;
};

class TSupplierNetworkImportBuilder {
public:
  // The companies stay the caller's; row n of the records is company n.
  TSupplierNetworkImportBuilder(TQVImportCompanies& batch, TQVCompanies& companies, TSupplierNetworkImportSettings settings);

  void Begin();
  // Appends the row's company with its profiles, values and users; a row that fails adds
  // nothing and raises the translated message.
  void ImportRecord(const TFrameQVImportRecord& record);
  void End();

  TSupplierNetworkImportSettings& Settings() { return FSettings; }

private:
  TQVImportCompanies& FBatch;
  TQVCompanies& FCompanies;
  TSupplierNetworkImportSettings FSettings;
};
