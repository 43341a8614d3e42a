/*
 * Turns supplier network companies into an import batch. SupplierNetworkImportDefinitions picks
 * the columns, and SupplierNetworkImportLines writes the companies as CSV text with one header
 * line. The builder then fills the batch: Begin empties it, ImportRecord adds one company with its
 * profile values and users, and End refreshes the list. ImportRecord writes to the batch's XML
 * directly, so the list objects are not up to date until End has run.
 */
#include "client/suppliers/UnitSupplierNetworkImport.h"

#include <set>

#include "client/core/UnitQVDataParser.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/schemas/UnitFrameQVImportSchemaField.h"
#include "client/schemas/UnitQVQuickSchemaInstance.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "client/schemas/UnitQVSchemaInstanceReviews.h"
#include "client/suppliers/UnitQVCompany.h"
#include "client/suppliers/UnitQVCompanyProfile.h"
#include "client/suppliers/UnitQVSupplierNetwork.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string NetworkImportText(const char* literal) { return Translate(SImportSupplierNetworkNamespace, literal); }

// Gives direct access to the XML node behind an object; an object whose parser is not the MSXML
// one raises an error.
TXMLNode NetworkImportElement(const TQVDataObject& object) {
  const auto* parser = dynamic_cast<const TQVDataParserMSXML*>(&object.Parser());
  if (!parser) throw ECompanyImportError("The import batch is not held as XML.");
  return parser->GetNode();
}

// Cells arrive already quoted. Cells "A", empty and "B" give "A",,"B", while a row whose cells are
// all empty gives a single quoted empty cell instead of bare commas or a blank line.
std::string NetworkImportJoin(const std::vector<std::string>& cells) {
  std::string line;
  bool any = false;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line += ',';
    line += cells[i];
    any = any || !cells[i].empty();
  }
  return any ? line : std::string("\"\"");
}

}  // namespace

// Columns follow the order of profile types, pages and fields. Deleted profile types and hidden or
// deleted pages and fields are skipped, as are fields whose definition is not found.
std::vector<TQVSchemaFieldDefinition*> SupplierNetworkImportDefinitions(TQVSchemas& schemas,
                                                                        TQVSchemaFieldDefinitions& definitions) {
  std::vector<TQVSchemaFieldDefinition*> result;
  std::set<TQVSchemaFieldDefinition*> seen;
  TQVSchemaList& list = schemas.GetList();
  for (int s = 0; s < list.Count(); ++s) {
    TQVSchema& schema = list.GetItem(s);
    if (schema.GetIsDeleted().GetAsBoolean()) continue;
    TQVSchemaPageList& pages = schema.GetPages();
    for (int p = 0; p < pages.Count(); ++p) {
      TQVSchemaPage& page = pages.GetItem(p);
      if (!page.GetIsVisible().GetAsBoolean() || page.GetIsDeleted().GetAsBoolean()) continue;
      TQVSchemaFieldList& fields = page.GetFields();
      for (int f = 0; f < fields.Count(); ++f) {
        TQVSchemaField& field = fields.GetItem(f);
        if (!field.GetIsVisible().GetAsBoolean() || field.GetIsDeleted().GetAsBoolean()) continue;
        TQVSchemaFieldDefinition* definition = definitions.FindByID(field.GetSchemaFieldDefinitionID().GetAsString());
        // A definition used by several fields yields one column, at its first position.
        if (definition && seen.insert(definition).second) result.push_back(definition);
      }
    }
  }
  return result;
}

// Line breaks become spaces so that a company stays on one line; CR LF gives two. Quotes are
// doubled: 5" pipe becomes "5"" pipe". Empty text stays without quotes, which NetworkImportJoin
// relies on to spot an empty row.
std::string SupplierNetworkCsvCell(const std::string& text) {
  if (text.empty()) return {};
  std::string cell = "\"";
  for (char c : text) {
    if (c == '\r' || c == '\n') cell += ' ';
    else if (c == '"') cell += "\"\"";
    else cell += c;
  }
  return cell + "\"";
}

std::vector<std::string> SupplierNetworkImportLines(TQVCompanies& companies,
                                                    const std::vector<TQVSchemaFieldDefinition*>& definitions) {
  std::vector<std::string> lines;
  std::vector<std::string> cells;
  for (TQVSchemaFieldDefinition* definition : definitions)
    cells.push_back(SupplierNetworkCsvCell(definition->GetFieldName().GetAsString()));
  lines.push_back(NetworkImportJoin(cells));
  TQVCompanyList& list = companies.GetList();
  for (int i = 0; i < list.Count(); ++i) {
    TQVQuickSchemaInstance& quick = list.GetItem(i).GetQuickSchemaInstance();
    cells.clear();
    for (TQVSchemaFieldDefinition* definition : definitions) {
      const std::string name = quick.GetAttributeNameForDefinition(*definition);
      // A definition without an attribute still adds an empty cell, which keeps later values under
      // their own headings.
      cells.push_back(TQVQuickSchemaInstance::IsAttributeName(name)
                          ? SupplierNetworkCsvCell(quick.GetStringAttribute(name).GetAsString())
                          : std::string());
    }
    lines.push_back(NetworkImportJoin(cells));
  }
  return lines;
}

// The first assignable role wins, in the order CompanyImportRoles returns them; the result is
// empty when there is none.
std::string SupplierNetworkBidderRole(const TXMLNode& roles, const std::function<bool(const TXMLNode& role)>& assignable) {
  for (const TCompanyImportRole& role : CompanyImportRoles(roles, 1, assignable))
    if (role.Assignable) return role.Id;
  return {};
}

TSupplierNetworkImportBuilder::TSupplierNetworkImportBuilder(TQVImportCompanies& batch, TQVCompanies& companies,
                                                             TSupplierNetworkImportSettings settings)
    : FBatch(batch), FCompanies(companies), FSettings(std::move(settings)) {}

// Clears companies left from an earlier run; other child elements of the batch stay.
void TSupplierNetworkImportBuilder::Begin() {
  const TXMLNode root = NetworkImportElement(FBatch);
  for (TXMLNode child = root.FirstChild(); child;) {
    // Taken before the removal, since a removed node no longer leads to its sibling.
    const TXMLNode next = child.NextSibling();
    if (child.NodeName() == "qn:importcompany") root.RemoveChild(child);
    child = next;
  }
  FBatch.GetList().Refresh();
}

void TSupplierNetworkImportBuilder::End() { FBatch.GetList().Refresh(); }

// Throws if the row cannot be imported. The batch is touched by the last statement alone, so a
// failure before it leaves the batch as it was.
void TSupplierNetworkImportBuilder::ImportRecord(const TFrameQVImportRecord& record) {
  TQVCompanyList& list = FCompanies.GetList();
  // RowNumber counts companies from 0: with three companies, 0 to 2 are valid and 3 is refused.
  if (record.RowNumber < 0 || record.RowNumber >= list.Count())
    throw ECompanyImportError(Format("List index out of bounds (%d)", {record.RowNumber}));
  TQVCompany& ticked = list.GetItem(record.RowNumber);
  // Checked on the list entry, before any request is spent on the company.
  if (ticked.GetPermissionUserTypeID().GetAsInteger() != 1) throw ECompanyImportError(NetworkImportText(SErrorCompanyNotBidder));
  // The full record with its users.
  std::unique_ptr<TQVSupplierNetworkCompany> wrapper = TQVSupplierNetworkCompany::Create();
  TQVCompany& network = wrapper->GetCompany();
  // Works on a copy in the wrapper, so the request does not alter the list entry. An entry already
  // flagged received is used as it is, without a request.
  network.SetXML(ticked.GetXML());
  if (!network.GetReceived().GetAsBoolean()) {
    if (!FSettings.RequestCompany) throw ECompanyImportError("There is no connection to the service.");
    FSettings.RequestCompany(*wrapper);
  }
  // Fetched again after the request: if the wrapper's cache was cleared meanwhile, the earlier
  // reference would no longer be valid.
  TQVCompany& full = wrapper->GetCompany();

  // Built apart and joined to the batch only once the whole row succeeded.
  std::unique_ptr<TQVImportCompany> owned = TQVImportCompany::Create();
  TQVImportCompany& company = *owned;
  // The network's id is kept as a link, apart from the new company's own id.
  company.GetSupplierNetworkCompanyID().SetAsString(full.GetCompanyID().GetAsString());
  company.GetName().SetAsString(full.GetName().GetAsString());
  company.GetPermissionUserTypeID().SetAsInteger(full.GetPermissionUserTypeID().GetAsInteger());
  company.GetIsEnabled().SetAsBoolean(true);
  AddImportedProfiles(company, FSettings.Profiles, FSettings.UserId, FSettings.MayReview);
  const std::vector<std::string> profileFields = ImportedProfileFields(FSettings.Fields, FSettings.Definitions);
  if (!profileFields.empty()) {
    std::unique_ptr<TQVSchemaInstance> instance = TQVSchemaInstance::Create();
    ApplyToSchemaInstance(record, *instance, *FSettings.Fields, *FSettings.Definitions);
    // The profile is filled separately and attached only if the record gave at least one value, so
    // a row without profile data carries no empty instance.
    if (instance->GetValues().Count() > 0) {
      const std::string instanceId = instance->GetSchemaInstanceID().GetAsString();
      company.GetSchemaInstance().SetXML(instance->GetXML());
      company.GetSchemaInstanceID().SetAsString(instanceId);
    }
  }
  // A review needs a profile instance to refer to, as well as the right to review.
  if (!company.GetSchemaInstanceID().GetAsString().empty() && FSettings.MayReview) {
    AddImportedReview(company, profileFields, FSettings.UserId);
  }
  TQVUserList& users = full.GetUsers().GetUserList();
  for (int i = 0; i < users.Count(); ++i) {
    TQVUser& source = users.GetItem(i);
    TQVUser& user = company.GetUsers().AddUser();
    user.GetAllowDuplicates().SetAsBoolean(false);
    // The user belongs to the new company, so this is its id; the network's user id goes into its
    // own property below.
    user.GetCompanyID().SetAsString(company.GetCompanyID().GetAsString());
    user.GetSupplierNetworkUserID().SetAsString(source.GetUserID().GetAsString());
    user.GetCompanyName().SetAsString(source.GetCompanyName().GetAsString());
    user.GetFirstName().SetAsString(source.GetFirstName().GetAsString());
    user.GetLastName().SetAsString(source.GetLastName().GetAsString());
    // An empty e-mail or telephone is left unset rather than written as an empty value.
    if (const std::string email = source.GetEmail().GetAsString(); !email.empty()) user.GetEmail().SetAsString(email);
    if (const std::string phone = source.GetTelephone().GetAsString(); !phone.empty())
      user.GetTelephone().SetAsString(phone);
    // The user type comes from the company, not from the network user, so all users of the row
    // match their company.
    user.GetPermissionUserTypeID().SetAsInteger(company.GetPermissionUserTypeID().GetAsInteger());
    TQVPermissions& permissions = user.GetPermissions();
    permissions.GetObjectID().SetAsString(FSettings.SubdomainId);
    permissions.GetPermissionRoleID().SetAsString(FSettings.RoleId);
  }
  const TXMLNode root = NetworkImportElement(FBatch);
  // The company lives in its own XML document, and a node must be imported before another document
  // can take it. The deep copy brings users and profile along, and the batch does not depend on
  // the local object, which is destroyed on return.
  root.AppendChild(root.OwnerDocument().ImportNode(NetworkImportElement(company), true));
}
