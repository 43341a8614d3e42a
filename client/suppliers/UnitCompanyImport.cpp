/*
 * Turns mapped import rows into a batch of companies and users held as XML, sends that batch to
 * the service in slices and sorts the answered users into new ones and ones already known. The
 * field, role and profile rules settle what a row may hold. TCompanyImportBuilder takes the rows
 * between Begin and End and keeps one company open until a row with another name arrives.
 * TCompanyImportUpload sends the batch and offers the reported duplicates to a callback, which may
 * hand back a second batch; TCompanyImportDuplicates builds a reduced batch from ticked users.
 * Batch objects and their XML nodes are two views of the same data, so code that edits nodes
 * directly refreshes the batch's list afterwards.
 */
#include "client/suppliers/UnitCompanyImport.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataParser.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/schemas/UnitFrameQVImportSchemaField.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "client/shell/UnitEmailAddresses.h"
#include "client/suppliers/UnitQVCompanyProfile.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string ImportText(const char* literal) { return Translate(SCompanyImportNamespace, literal); }
std::string UploadText(const char* literal) { return Translate(SCompanyImportUploadNamespace, literal); }

// The element behind an object (the batch objects are built over XML elements).
TXMLNode NodeOf(const TQVDataObject& object) {
  // The pointer form of the cast gives null for a parser of another kind, which is turned into an
  // exception here, so callers can use the returned node without checking for that case.
  const auto* parser = dynamic_cast<const TQVDataParserMSXML*>(&object.Parser());
  if (!parser) throw ECompanyImportError("The import batch is not held as XML.");
  return parser->GetNode();
}

// Returns a snapshot of the direct element children, leaving out text and comments. Because it is
// a separate vector, callers can remove nodes from the tree while looping over the result. A null
// node gives an empty list.
std::vector<TXMLNode> ChildElements(const TXMLNode& node) {
  std::vector<TXMLNode> children;
  if (!node) return children;
  for (TXMLNode child = node.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT) children.push_back(child);
  return children;
}

// Used for sort keys. It works byte by byte, and the unsigned char parameter matters: passing a
// negative char to tolower is undefined.
std::string Lowered(const std::string& text) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

// Accepts both spellings of an XML boolean, "1" and "true" in any letter case. Other text,
// including the empty string, counts as false.
bool IsTrue(const std::string& value) { return value == "1" || SameText(value, "true"); }

// The elements of the batch's companies, in order.
std::vector<TXMLNode> CompanyNodes(const TQVImportCompanies& batch) {
  std::vector<TXMLNode> nodes;
  for (const TXMLNode& child : ChildElements(NodeOf(batch)))
    if (child.NodeName() == "qn:importcompany") nodes.push_back(child);
  return nodes;
}

// Collects across all qn:users holders of the company in document order. TCompanyImportDuplicates
// stores positions in this list, so the order must stay reproducible.
std::vector<TXMLNode> UserNodes(const TXMLNode& company) {
  std::vector<TXMLNode> users;
  for (const TXMLNode& holder : ChildElements(company))
    if (holder.NodeName() == "qn:users")
      for (const TXMLNode& user : ChildElements(holder))
        if (user.NodeName() == "qn:user") users.push_back(user);
  return users;
}

// A batch with the attributes of the source and no companies.
std::unique_ptr<TQVImportCompanies> EmptyCopy(const TQVImportCompanies& source) {
  // Copying first and then removing the companies keeps the root's own attributes and its other
  // children. The removal goes through the XML, so the list has to be refreshed before anyone
  // counts it.
  std::unique_ptr<TQVImportCompanies> copy = TQVImportCompanies::CreateCopy(source);
  const TXMLNode root = NodeOf(*copy);
  for (const TXMLNode& company : CompanyNodes(*copy)) root.RemoveChild(company);
  copy->GetList().Refresh();
  return copy;
}

// The element usually belongs to another document, hence ImportNode before the append. With deep
// false only the element and its attributes come over, and the caller adds the children it wants.
// The returned node is the one inside the batch, not the source.
TXMLNode AppendCopy(TQVImportCompanies& batch, const TXMLNode& element, bool deep) {
  const TXMLNode root = NodeOf(batch);
  const TXMLNode added = root.AppendChild(root.OwnerDocument().ImportNode(element, deep));
  batch.GetList().Refresh();
  return added;
}

// Finds the company's first qn:users element or creates one in the same namespace, carrying the
// company's id, so that users can be appended without caring whether the holder exists.
TXMLNode UsersHolder(const TXMLNode& company) {
  for (const TXMLNode& child : ChildElements(company))
    if (child.NodeName() == "qn:users") return child;
  const TXMLNode holder = company.AppendChild(company.OwnerDocument().CreateElement("qn:users", "quarnel-node-2.2"));
  holder.SetAttribute("companyid", company.GetAttribute("companyid"));
  return holder;
}

// The separator goes before each id except the first: "7" and "9" give "7,9", and an empty list
// gives an empty string.
std::string CommaText(const std::vector<std::string>& ids) {
  std::string text;
  for (const std::string& id : ids) text += (text.empty() ? "" : ",") + id;
  return text;
}

}  // namespace

// ---- Fields ------------------------------------------------------------------------------------------

void BuildCompanyImportFieldList(TFrameQVImportFieldList& fields, int importType,
                                 const std::vector<TQVSchema*>& tickedProfiles,
                                 TQVSchemaFieldDefinitions* definitions) {
  fields.ClearFields();
  // Which columns are required depends on the type. When users go into one given company, the
  // company name may be left out, but first name, last name and e-mail must be mapped. When
  // companies and users come together, the user columns are optional, because AddUser accepts a
  // row without any user data.
  const bool users = importType == citUsersIntoCompany || importType == citCompaniesAndUsers;
  const bool companiesRequired = importType == citCompaniesOnly || importType == citCompaniesAndUsers;
  const bool usersRequired = importType == citUsersIntoCompany;
  fields.AddField(CompanyImportKeyCompanyName, ImportText(SArrayTitlesCompanyName), companiesRequired);
  fields.AddField(CompanyImportKeyKeywords, ImportText(SArrayTitlesKeywords), false);
  if (users) {
    fields.AddField(CompanyImportKeyFirstName, ImportText(SArrayTitlesFirstName), usersRequired);
    fields.AddField(CompanyImportKeyLastName, ImportText(SArrayTitlesLastName), usersRequired);
    fields.AddField(CompanyImportKeyEmail, ImportText(SArrayTitlesEmailAddress), usersRequired);
    fields.AddField(CompanyImportKeyPhone, ImportText(SArrayTitlesPhone), false);
    fields.AddField(CompanyImportKeyNotes, ImportText(SArrayTitlesNotes), false);
  }
  // Profile fields describe a company, so they are not offered when the company already exists.
  // Null entries among the ticked profiles are skipped.
  if (importType == citUsersIntoCompany || !definitions) return;
  for (TQVSchema* schema : tickedProfiles)
    if (schema) AddSchemaFields(fields, *schema, *definitions);
}

// ---- Options ------------------------------------------------------------------------------------------

std::vector<TCompanyImportRole> CompanyImportRoles(const TXMLNode& roles, int companyType,
                                                   const std::function<bool(const TXMLNode& role)>& assignable) {
  std::vector<TCompanyImportRole> list;
  if (!roles) return list;
  for (const TXMLNode& role : ChildElements(roles)) {
    if (role.NodeName() != "qn:permissionrole" || IsTrue(role.GetAttribute("isdeleted"))) continue;
    // If a role has several permission sets the last one counts, and a role with none is left out.
    // The user type is compared as text, so the attribute must be written exactly as to_string
    // writes it.
    TXMLNode set;
    for (const TXMLNode& child : ChildElements(role))
      if (child.NodeName() == "qn:permissionset") set = child;
    if (!set || set.GetAttribute("permissionusertypeid") != std::to_string(companyType)) continue;
    // A role that may not be assigned stays in the list, flagged, and ValidateCompanyImportOptions
    // refuses it later. Without an assignable callback every listed role is flagged that way.
    list.push_back({role.GetAttribute("permissionroleid"), role.GetAttribute("name"), assignable && assignable(role)});
  }
  return list;
}

// Prefers the earlier choice while it is still assignable, then the first assignable role, and
// gives -1 when there is none. With roles A (not assignable), B and C, a previous C gives 2, while
// a previous A falls back to B and gives 1.
int ChooseCompanyImportRole(const std::vector<TCompanyImportRole>& roles, const std::string& previousId) {
  if (!previousId.empty())
    for (size_t i = 0; i < roles.size(); ++i)
      if (roles[i].Id == previousId && roles[i].Assignable) return static_cast<int>(i);
  for (size_t i = 0; i < roles.size(); ++i)
    if (roles[i].Assignable) return static_cast<int>(i);
  return -1;
}

bool CurrentUserMayAssignRole(const TXMLNode& role) {
  TXMLNode set;
  for (const TXMLNode& child : ChildElements(role))
    if (child.NodeName() == "qn:permissionset") set = child;
  if (!set) return false;
  // User type "0" asks for permission 501 and any other type for 502. Holding it is not enough:
  // the user's own permission set must also be able to grant the role's set.
  const bool sponsor = set.GetAttribute("permissionusertypeid") == "0";
  if (!HasSubdomainPermission(sponsor ? 501 : 502)) return false;
  if (!GQuarnelPermissions) return false;
  try {
    const TXMLNode own = GQuarnelPermissions->GetConnectionPermissions().Current().GetCurrentUserPermissionSet();
    return own && CanGrantPermissionSet(own, set);
  } catch (const std::exception&) {
    // A failure while reading or comparing the permission sets counts as not allowed instead of
    // reaching the caller.
    return false;
  }
}

// The checks run in order and the first failure raises. A null role is accepted only when no users
// are imported, but a role that is given must be assignable whatever the import type.
void ValidateCompanyImportOptions(int importType, const TCompanyImportRole* role) {
  if (importType == citNone) throw ECompanyImportError(ImportText(SErrorImportTypeRequired));
  if ((importType == citUsersIntoCompany || importType == citCompaniesAndUsers) && !role)
    throw ECompanyImportError(ImportText(SErrorUserTypeRequired));
  if (role && !role->Assignable) throw ECompanyImportError(ImportText(SErrorCannotAssignRole));
}

bool CompanyImportOffersProfiles(bool withProfiles, int importType, bool mayManageProfiles) {
  return withProfiles && (importType == citCompaniesOnly || importType == citCompaniesAndUsers) && mayManageProfiles;
}

void TCompanyImportProfileChoice::SetSchemas(TQVSchemas* schemas) {
  // Ticks are remembered by schema pointer, so they survive a reload only if the same schema
  // objects come back. The old pointers are compared and never dereferenced, so schemas that have
  // since been destroyed do no harm here.
  std::set<TQVSchema*> ticked(FTicked.begin(), FTicked.end());
  FRows.clear();
  if (schemas) {
    TQVSchemaList& list = schemas->GetList();
    for (int i = 0; i < list.Count(); ++i) {
      TQVSchema& schema = list.GetItem(i);
      if (schema.GetIsDeleted().GetAsBoolean()) continue;
      FRows.push_back({&schema, ticked.count(&schema) > 0});
    }
  }
  // Orders by the sortorder attribute, where missing or non-numeric text counts as 0, and then by
  // name regardless of case. The sort is stable, so full ties keep the order of the schema list.
  std::stable_sort(FRows.begin(), FRows.end(), [](const TRow& a, const TRow& b) {
    const int left = StrToIntDef(NodeOf(*a.Schema).GetAttribute("sortorder"), 0);
    const int right = StrToIntDef(NodeOf(*b.Schema).GetAttribute("sortorder"), 0);
    if (left != right) return left < right;
    return Lowered(a.Schema->GetName().GetAsString()) < Lowered(b.Schema->GetName().GetAsString());
  });
  // Recomputes the ticked list from the new rows, which drops ticks of schemas that were deleted
  // or are no longer present.
  Rebuild();
}

void TCompanyImportProfileChoice::Toggle(int row) {
  // A negative row becomes a huge index through the cast, so at() raises for it just as for one
  // past the end.
  TRow& entry = FRows.at(static_cast<size_t>(row));
  entry.Ticked = !entry.Ticked;
  Rebuild();
}

// FTicked follows the row order, not the order in which the user ticked. It must be rebuilt after
// any change to FRows.
void TCompanyImportProfileChoice::Rebuild() {
  FTicked.clear();
  for (const TRow& row : FRows)
    if (row.Ticked) FTicked.push_back(row.Schema);
}

// ---- The batch ----------------------------------------------------------------------------------------

std::vector<std::string> ImportedProfileFields(const TFrameQVImportFieldList* fields,
                                               const TQVSchemaFieldDefinitions* definitions) {
  std::vector<std::string> names;
  if (!fields || !definitions) return names;
  // Profile fields are told from the fixed columns by their class. Their Name is what
  // AddImportedReview later stores as the field definition id.
  for (int i = 0; i < fields->Count(); ++i)
    if (const auto* field = dynamic_cast<const TFrameQVImportSchemaField*>(fields->GetField(i)))
      names.push_back(field->Name);
  return names;
}

void AddImportedProfiles(TQVImportCompany& company, const std::vector<TQVSchema*>& schemas, const std::string& userId,
                         bool mayReview) {
  // Adds one already submitted profile per schema, with revision, submission and assignment all
  // stamped now. Only the review status depends on the importing user's rights. The schemas must
  // not be null.
  for (TQVSchema* schema : schemas) {
    TQVCompanyProfile& profile = company.GetProfiles().AddProfile();
    profile.GetSchemaID().SetAsString(schema->GetSchemaID().GetAsString());
    profile.GetRevisionTime().SetAsUTCDateTime(NowUTC());
    profile.GetSubmissionTime().SetAsUTCDateTime(NowUTC());
    profile.GetAssignmentTime().SetAsUTCDateTime(NowUTC());
    profile.GetRevisedBy().SetAsString(userId);
    profile.GetSubmittedBy().SetAsString(userId);
    profile.GetProfileStatusID().SetAsInteger(ImportedProfileStatus);
    profile.GetCompletionStatusID().SetAsInteger(pcsSubmitted);
    profile.GetReviewStatusID().SetAsInteger(mayReview ? prsVerified : prsUnverified);
  }
}

void AddImportedReview(TQVImportCompany& company, const std::vector<std::string>& fields, const std::string& userId) {
  TQVSchemaInstanceReview& review = company.GetReview();
  review.GetRevisionID().SetAsInteger(1);
  review.GetReviewDateTime().SetAsUTCDateTime(NowUTC());
  review.GetReviewedByUserID().SetAsString(userId);
  // Marks each imported field as verified one by one. NewCompany calls this only for a user who
  // may review and only when profile fields are mapped.
  for (const std::string& definitionId : fields) {
    TQVSchemaInstanceReviewValue& value = review.AddReviewValue();
    value.GetSchemaFieldDefinitionID().SetAsString(definitionId);
    value.GetReviewStatusID().SetAsInteger(prsVerified);
  }
}

TCompanyImportBuilder::TCompanyImportBuilder(TQVImportCompanies& batch, TCompanyImportSettings settings)
    : FBatch(batch), FSettings(std::move(settings)) {}

TCompanyImportBuilder::~TCompanyImportBuilder() = default;

// Empties the batch and drops a company still open from an earlier run, so the same builder can be
// started again.
void TCompanyImportBuilder::Begin() {
  const TXMLNode root = NodeOf(FBatch);
  for (const TXMLNode& company : CompanyNodes(FBatch)) root.RemoveChild(company);
  FBatch.GetList().Refresh();
  FOpen.reset();
}

// Moves the open company into the batch as a deep copy and closes it. The list is not refreshed
// here; End does that once, so the batch's list is out of date while rows are still coming in.
void TCompanyImportBuilder::Flush() {
  if (!FOpen) return;
  const TXMLNode root = NodeOf(FBatch);
  root.AppendChild(root.OwnerDocument().ImportNode(NodeOf(*FOpen), true));
  FOpen.reset();
}

// Must follow the last row: the final company is still open at that point and would otherwise be
// missing from the batch.
void TCompanyImportBuilder::End() {
  Flush();
  FBatch.GetList().Refresh();
}

void TCompanyImportBuilder::ImportRecord(const TFrameQVImportRecord& record) {
  const bool users = FSettings.ImportType == citUsersIntoCompany || FSettings.ImportType == citCompaniesAndUsers;
  if (FSettings.ImportType == citUsersIntoCompany) {
    // Every row adds to the one given company.
    if (!FOpen) {
      // The id and user type are set before the first AddUser, which copies both onto the user.
      // The modified flag is cleared after the setters have run, since this company exists already
      // and only receives users.
      FOpen = TQVImportCompany::Create();
      FOpen->GetName().SetAsString(FSettings.CompanyName);
      FOpen->GetPermissionUserTypeID().SetAsInteger(FSettings.CompanyPermissionUserType);
      FOpen->GetCompanyID().SetAsString(FSettings.CompanyId);
      FOpen->SetModified(false);
    }
    AddUser(*FOpen, record);
    return;
  }
  const std::string name = record.GetValue(CompanyImportKeyCompanyName);
  // Only neighbouring rows are joined, and case is ignored. The rows Acme, acme, Beta, Acme make
  // three companies: Acme with two rows, Beta, and a second Acme. For a joined row only the user
  // columns are read, so its keywords and profile answers are not used.
  if (FOpen && SameText(FOpen->GetName().GetAsString(), name)) {
    if (users) AddUser(*FOpen, record);
    return;
  }
  // A new company: made whole before it replaces the previous one, so a failing row leaves both.
  std::unique_ptr<TQVImportCompany> company = NewCompany(record);
  if (users) AddUser(*company, record);
  Flush();
  FOpen = std::move(company);
}

std::unique_ptr<TQVImportCompany> TCompanyImportBuilder::NewCompany(const TFrameQVImportRecord& record) {
  std::unique_ptr<TQVImportCompany> owned = TQVImportCompany::Create();
  TQVImportCompany& company = *owned;
  company.GetName().SetAsString(record.GetValue(CompanyImportKeyCompanyName));
  const std::string keywords = record.GetValue(CompanyImportKeyKeywords);
  if (!keywords.empty()) company.GetKeywords().SetAsString(keywords);
  company.GetPermissionUserTypeID().SetAsInteger(FSettings.CompanyType);
  company.GetIsEnabled().SetAsBoolean(true);
  // The profile answers of the row, when profile fields are mapped.
  const std::vector<std::string> profileFields = ImportedProfileFields(FSettings.Fields, FSettings.Definitions);
  // A non-empty list also proves that Fields and Definitions are not null, because
  // ImportedProfileFields returns nothing otherwise; that is why both can be dereferenced below.
  if (!profileFields.empty()) {
    std::unique_ptr<TQVSchemaInstance> instance = TQVSchemaInstance::Create();
    ApplyToSchemaInstance(record, *instance, *FSettings.Fields, *FSettings.Definitions);
    // The id is taken from the instance and set on the company as well, so that the company's
    // reference and the embedded answers name the same instance.
    const std::string instanceId = instance->GetSchemaInstanceID().GetAsString();
    company.GetSchemaInstance().SetXML(instance->GetXML());
    company.GetSchemaInstanceID().SetAsString(instanceId);
  }
  // The ticked profiles are attached even when no profile column is mapped; the review needs
  // mapped fields as well.
  AddImportedProfiles(company, FSettings.Profiles, FSettings.UserId, FSettings.MayReview);
  if (FSettings.MayReview && !profileFields.empty()) {
    AddImportedReview(company, profileFields, FSettings.UserId);
  }
  return owned;
}

void TCompanyImportBuilder::AddUser(TQVImportCompany& company, const TFrameQVImportRecord& record) {
  const std::string first = record.GetValue(CompanyImportKeyFirstName);
  const std::string last = record.GetValue(CompanyImportKeyLastName);
  const std::string email = record.GetValue(CompanyImportKeyEmail);
  const std::string phone = record.GetValue(CompanyImportKeyPhone);
  const std::string notes = record.GetValue(CompanyImportKeyNotes);
  // A row with all five user columns blank is a company without a user, not an error. A single
  // filled column, even just a phone number, makes the name checks below apply.
  if (first.empty() && last.empty() && email.empty() && phone.empty() && notes.empty()) return;
  // Generation type 1 needs the e-mail address as well as both names; the other types need only
  // the names. All checks come before AddUser on the company, so a rejected row leaves no
  // half-filled user behind.
  if (FSettings.UserNameGenerationType == 1) {
    if (first.empty() || last.empty() || email.empty())
      throw ECompanyImportError(ImportText(SErrorUserInformationMissing));
  } else if (first.empty() || last.empty()) {
    throw ECompanyImportError(ImportText(SErrorBasicUserInformationMissing));
  }
  // An address the service would refuse is reported with its row before anything is sent.
  if (!email.empty() && !IsValidEmailAddress(email))
    throw ECompanyImportError(Format(ImportText(SErrorImportEmailAddressInvalid), {email}));
  TQVUser& user = company.GetUsers().AddUser();
  user.GetCompanyID().SetAsString(company.GetCompanyID().GetAsString());
  user.GetAllowDuplicates().SetAsBoolean(false);
  const std::string companyName = record.GetValue(CompanyImportKeyCompanyName);
  // A company name in the row wins, which matters when users go into one given company and the
  // column is mapped; a blank one falls back to the company's own name.
  user.GetCompanyName().SetAsString(companyName.empty() ? company.GetName().GetAsString() : companyName);
  user.GetFirstName().SetAsString(first);
  user.GetLastName().SetAsString(last);
  if (!email.empty()) user.GetEmail().SetAsString(email);
  if (!phone.empty()) user.GetTelephone().SetAsString(phone);
  if (!notes.empty()) user.GetNotes().SetAsString(notes);
  // The user takes the company's user type, so the type must be set on the company first. The
  // chosen role is granted on the subdomain.
  user.GetPermissionUserTypeID().SetAsInteger(company.GetPermissionUserTypeID().GetAsInteger());
  TQVPermissions& permissions = user.GetPermissions();
  permissions.GetObjectID().SetAsString(FSettings.SubdomainId);
  permissions.GetPermissionRoleID().SetAsString(FSettings.RoleId);
}

// ---- Duplicates -------------------------------------------------------------------------------------

void TCompanyImportDuplicates::SetInput(const TQVImportCompanies& batch) {
  // Works on a private copy, so ticking never touches the caller's batch. Each row is a pair of
  // positions: companies with two and one users give (0,0), (0,1) and (1,0). An earlier result is
  // discarded.
  FInput = TQVImportCompanies::CreateCopy(batch);
  FResult.reset();
  FRows.clear();
  const std::vector<TXMLNode> companies = CompanyNodes(*FInput);
  for (size_t c = 0; c < companies.size(); ++c) {
    const std::vector<TXMLNode> users = UserNodes(companies[c]);
    for (size_t u = 0; u < users.size(); ++u) FRows.push_back({static_cast<int>(c), static_cast<int>(u)});
  }
}

TXMLNode TCompanyImportDuplicates::UserNode(int index) const {
  const TRow& row = Row(index);
  // Looks the user up by position each time, so companies and users in FInput must not be added,
  // removed or reordered after SetInput. Sorting changes FRows only.
  return UserNodes(CompanyNodes(*FInput).at(static_cast<size_t>(row.Company))).at(static_cast<size_t>(row.User));
}

std::string TCompanyImportDuplicates::Caption(int index) const {
  const TXMLNode user = UserNode(index);
  return Format("%s %s (%s)", {user.GetAttribute("firstname"), user.GetAttribute("lastname"),
                               user.GetAttribute("companyname")});
}

std::string TCompanyImportDuplicates::CompanyName(int index) const { return UserNode(index).GetAttribute("companyname"); }
std::string TCompanyImportDuplicates::Email(int index) const { return UserNode(index).GetAttribute("email"); }

bool TCompanyImportDuplicates::Ticked(int index) const {
  const TXMLNode user = UserNode(index);
  // Absent counts as allowed, as the user's property reads it.
  return !user.HasAttribute("allowduplicates") || IsTrue(user.GetAttribute("allowduplicates"));
}

// The tick lives in the XML of the copied input, so it stays with its user when rows are sorted.
// The result batch does not change until Rebuild runs.
void TCompanyImportDuplicates::SetTicked(int index, bool ticked) {
  UserNode(index).SetAttribute("allowduplicates", ticked ? "1" : "0");
}

void TCompanyImportDuplicates::SetAllTicked(bool ticked) {
  for (int i = 0; i < Count(); ++i) SetTicked(i, ticked);
}

void TCompanyImportDuplicates::Sort(int column, bool ascending) {
  if (column < 0 || column > 2) throw EQuarnelError("invalid sort column");
  // The keys are worked out for all rows first, because Caption and the others read FRows, which
  // is overwritten at the end.
  std::vector<std::pair<std::string, TRow>> keyed;
  for (int i = 0; i < Count(); ++i) {
    const std::string key = column == 0 ? Caption(i) : column == 1 ? CompanyName(i) : Email(i);
    keyed.emplace_back(Lowered(key), Row(i));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
    // Descending swaps the operands instead of negating the result. Equal keys then still compare
    // as equal, which the sort requires, and keep their previous order in both directions.
    return ascending ? a.first < b.first : b.first < a.first;
  });
  for (size_t i = 0; i < keyed.size(); ++i) FRows[i] = keyed[i].second;
}

void TCompanyImportDuplicates::Rebuild() {
  if (!FInput) return;
  FResult = EmptyCopy(*FInput);
  for (const TXMLNode& company : CompanyNodes(*FInput)) {
    const std::vector<TXMLNode> users = UserNodes(company);
    const bool anyTicked = std::any_of(users.begin(), users.end(), [](const TXMLNode& user) {
      return !user.HasAttribute("allowduplicates") || IsTrue(user.GetAttribute("allowduplicates"));
    });
    // Leaves out a company whose users are all unticked, and also one without users, since any_of
    // is false for an empty list.
    if (!anyTicked) continue;
    int id = 0;
    // A numeric companyid marks a company the service already knows. With "17" only the id and the
    // users are sent; with an empty or non-numeric id the company is copied in full so that it can
    // be created.
    const bool existing = TryStrToInt(company.GetAttribute("companyid"), id);
    TXMLNode added;
    if (!existing) {
      added = AppendCopy(*FResult, company, true);
    } else {
      added = AppendCopy(*FResult, company, false);
      // Strips the shallow copy down to its id. Namespace declarations stay because the qn: names
      // depend on them.
      for (const TXMLNode& attribute : added.Attributes())
        if (attribute.NodeName() != "companyid" && attribute.NodeName().rfind("xmlns", 0) != 0)
          added.RemoveAttribute(attribute.NodeName());
      for (const TXMLNode& child : ChildElements(company))
        if (child.NodeName() == "qn:users") added.AppendChild(added.OwnerDocument().ImportNode(child, true));
      added.SetAttribute("modified", "0");
    }
    // The users were copied wholesale, so the unticked ones are taken out of the copy here; the
    // input keeps them for a later change of ticks.
    for (const TXMLNode& user : UserNodes(added))
      if (user.HasAttribute("allowduplicates") && !IsTrue(user.GetAttribute("allowduplicates")))
        user.ParentNode().RemoveChild(user);
  }
  FResult->GetList().Refresh();
}

bool TCompanyImportDuplicates::ResultHasCompany() const { return FResult && FResult->GetList().Count() > 0; }

// ---- Upload -----------------------------------------------------------------------------------------

bool TCompanyImportUpload::Run(const TQVImportCompanies& companies, TQVUsers& usersToUse, TQVUsers& duplicatedUsers) {
  FUsersToUse.clear();
  FDuplicated.clear();
  FProgress.clear();
  FSuccess = 0;
  FDuplicates = EmptyCopy(companies);
  // Hides the wait window on every way out of Run, including an exception from a failed slice.
  // With no callback set it does nothing.
  struct TWaitEnd {
    const std::function<void()>& Hide;
    ~TWaitEnd() {
      if (Hide) Hide();
    }
  } waitEnd{HideWait};
  Upload(companies);
  if (FDuplicates->GetList().Count() > 0) {
    // The copy is needed because the callback receives FDuplicates itself and the second upload
    // starts it afresh, while the loops below still need the first answer.
    std::unique_ptr<TQVImportCompanies> kept = TQVImportCompanies::CreateCopy(*FDuplicates);
    std::unique_ptr<TQVImportCompanies> again;
    if (ChooseDuplicates && ChooseDuplicates(*FDuplicates, again) && again) {
      // The duplicates sent again are created, so their existing users are not used instead.
      for (const TXMLNode& company : CompanyNodes(*again))
        for (const TXMLNode& user : UserNodes(company))
          for (const TXMLNode& keptCompany : CompanyNodes(*kept)) {
            // Users are paired by company id and user id together. A pair that matches is removed
            // from the kept duplicates.
            if (keptCompany.GetAttribute("companyid") != company.GetAttribute("companyid")) continue;
            for (const TXMLNode& keptUser : UserNodes(keptCompany))
              if (keptUser.GetAttribute("userid") == user.GetAttribute("userid"))
                keptUser.ParentNode().RemoveChild(keptUser);
          }
      // Duplicates reported by the second upload are collected but not offered again, so the
      // question comes up at most once per run.
      FDuplicates = EmptyCopy(companies);
      Upload(*again);
    }
    for (const TXMLNode& company : CompanyNodes(*kept))
      for (const TXMLNode& user : UserNodes(company))
        if (IsTrue(user.GetAttribute("isduplicate")) && !user.GetAttribute("duplicateuserid").empty())
          FUsersToUse.push_back(user.GetAttribute("duplicateuserid"));
  }
  // For example, two users are duplicates of 41 and 42 and only the first is sent again and
  // created as 90. The users to use are then "90,42" and the duplicated ones "41,42". Had the
  // choice been cancelled, both lists would be "41,42".
  usersToUse.GetUserIDs().SetAsString(CommaText(FUsersToUse));
  duplicatedUsers.GetUserIDs().SetAsString(CommaText(FDuplicated));
  // One successful company in either upload is enough for true.
  return FSuccess > 0;
}

void TCompanyImportUpload::Upload(const TQVImportCompanies& batch) {
  if (ShowWait) ShowWait(UploadText(SCaptionUploadingCompanies), UploadText(STextUploadingCompanies));
  const int count = static_cast<int>(CompanyNodes(batch).size());
  int start = 0;
  // If the slice size were 50, 120 companies would go out as 50, 50 and 20, with progress 42, 83
  // and 100. An empty batch skips the loop, so nothing is sent and the percentage never divides by
  // zero.
  while (start < count) {
    const int size = std::min(CompanyImportSliceSize, count - start);
    try {
      SendSlice(batch, start, size);
    } catch (const std::exception& error) {
      // Wraps the cause with the one-based number of the slice's first company and ends the
      // upload. Slices sent earlier are not taken back.
      throw ECompanyImportError(Format(UploadText(SErrorUploadSliceFailed), {start + 1, start + CompanyImportSliceSize,
                                                                             std::string(error.what())}));
    }
    start += size;
    const int percent = static_cast<int>(std::lround(100.0 * start / count));
    FProgress.push_back(percent);
    if (SetWaitProgress) SetWaitProgress(percent);
    if (ProcessMessages) ProcessMessages();
  }
}

void TCompanyImportUpload::SendSlice(const TQVImportCompanies& batch, int start, int count) {
  std::unique_ptr<TQVImportCompanies> slice = EmptyCopy(batch);
  const std::vector<TXMLNode> companies = CompanyNodes(batch);
  for (int i = start; i < start + count; ++i) AppendCopy(*slice, companies[static_cast<size_t>(i)], true);
  if (!Send) throw ECompanyImportError("There is no connection to the service.");
  // The answer is read from the same object, so Send must write the service's results into the
  // slice it is given.
  Send(*slice);
  for (const TXMLNode& company : CompanyNodes(*slice)) {
    if (IsTrue(company.GetAttribute("successful"))) ++FSuccess;
    TXMLNode entry;
    for (const TXMLNode& user : UserNodes(company)) {
      if (IsTrue(user.GetAttribute("isduplicate"))) {
        // The entry is made at the company's first duplicate, so companies without one never
        // appear in FDuplicates. It takes the company's attributes and children except qn:users,
        // and then receives just the duplicate users.
        if (!entry) {
          entry = AppendCopy(*FDuplicates, company, false);
          for (const TXMLNode& child : ChildElements(company))
            if (child.NodeName() != "qn:users") entry.AppendChild(entry.OwnerDocument().ImportNode(child, true));
        }
        UsersHolder(entry).AppendChild(entry.OwnerDocument().ImportNode(user, true));
        // Only records that the existing user was met; whether it is used instead is decided in
        // Run, once the duplicates have been offered.
        if (!user.GetAttribute("duplicateuserid").empty()) FDuplicated.push_back(user.GetAttribute("duplicateuserid"));
      } else if (!user.GetAttribute("userid").empty()) {
        FUsersToUse.push_back(user.GetAttribute("userid"));
      }
    }
  }
  // Users were appended after AppendCopy's own refresh, and Run relies on this list to see whether
  // there is anything to ask about.
  FDuplicates->GetList().Refresh();
}
