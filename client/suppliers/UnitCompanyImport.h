#pragma once
// Importing companies and users from a workbook or delimited file: the fields a row may carry,
// the import options and their checks, the batch built row by row (qn:importcompanies), the
// choice of the duplicates to create anyway, and the upload in batches of ten with the
// duplicates the service reports gathered for a second round. No widget here: the import
// wizard, the duplicates dialog and the workspace show and drive these classes.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/core/UnitQVUsers.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/shell/UnitFrameQVImportData.h"
#include "client/suppliers/UnitQVCompany.h"
#include "platform/rtl/Exceptions.h"

QUARNEL_DECLARE_ERROR(ECompanyImportError, EQuarnelError)

// ---- Texts ----------------------------------------------------------------------------------------

inline constexpr const char* SCompanyImportNamespace = "TFormQVCompanyImport";
inline constexpr const char* SCompanyImportDuplicatesNamespace = "TFormQVCompanyImportDuplicates";
inline constexpr const char* SCompanyImportUploadNamespace = "TFrameCompaniesAndUsers";

inline constexpr const char* SCaptionCompanyImport = "Import Companies and Users";
inline constexpr const char* SCaptionImportUsersIntoCompany = "_CCaptionImportUsersIntoCompany|Import &users into %s";
inline constexpr const char* SCaptionImportUsersIntoSelectedCompany =
    "_CCaptionImportUsersIntoSelectedCompany|Import &users into the currently selected company";
inline constexpr const char* SErrorImportTypeRequired =
    "_CErrorImportTypeRequired|Please select one of the radio buttons to specify the format of the import.";
inline constexpr const char* SErrorUserTypeRequired = "_CErrorUserTypeRequired|Please specify a user type.";
inline constexpr const char* SErrorCannotAssignRole =
    "_CErrorCannotAssignRole|You do not have the necessary permissions to assign this role.  Please select a "
    "different role.";
inline constexpr const char* SErrorUserInformationMissing =
    "_CErrorUserInformationMissing|The user information is incomplete for this record.  First name, last name, "
    "and e-mail address are required for all records containing any user information.";
inline constexpr const char* SErrorBasicUserInformationMissing =
    "_CErrorBasicUserInformationMissing|The user information is incomplete for this record.  First name and last "
    "name are required for all records containing any user information.";
inline constexpr const char* SErrorImportEmailAddressInvalid =
    "_CErrorImportEmailAddressInvalid|The e-mail address \"%s\" is not valid.";
inline constexpr const char* SArrayTitlesCompanyName = "_CArrayTitles|Company Name";
inline constexpr const char* SArrayTitlesKeywords = "_CArrayTitles|Keywords";
inline constexpr const char* SArrayTitlesFirstName = "_CArrayTitles|First Name";
inline constexpr const char* SArrayTitlesLastName = "_CArrayTitles|Last Name";
inline constexpr const char* SArrayTitlesEmailAddress = "_CArrayTitles|Email Address";
inline constexpr const char* SArrayTitlesPhone = "_CArrayTitles|Phone";
inline constexpr const char* SArrayTitlesNotes = "_CArrayTitles|Notes";

inline constexpr const char* SCaptionUploadingCompanies = "_CCaptionUploadingCompanies|Uploading Companies";
inline constexpr const char* STextUploadingCompanies =
    "_CTextUploadingCompanies|Please wait while the companies are uploading...";
inline constexpr const char* SPromptImportComplete =
    "_CPromptImportComplete|The import has completed.  The record(s) were successfully imported.";
inline constexpr const char* SErrorUploadSliceFailed =
    "_CErrorUploadSliceFailed|The companies %d to %d could not be uploaded; the companies before them were "
    "imported.  %s";

// ---- Import types and fields ----------------------------------------------------------------------

inline constexpr int citNone = 0;
inline constexpr int citUsersIntoCompany = 1;
inline constexpr int citCompaniesOnly = 2;
inline constexpr int citCompaniesAndUsers = 3;

// Keys of the fixed fields: the n-th (from 0) is -(n+1).
inline constexpr const char* CompanyImportKeyCompanyName = "-1";
inline constexpr const char* CompanyImportKeyKeywords = "-2";
inline constexpr const char* CompanyImportKeyFirstName = "-3";
inline constexpr const char* CompanyImportKeyLastName = "-4";
inline constexpr const char* CompanyImportKeyEmail = "-5";
inline constexpr const char* CompanyImportKeyPhone = "-6";
inline constexpr const char* CompanyImportKeyNotes = "-7";

// Clears the list and adds the fixed fields the import type offers (with their required flags),
// then for types other than 1 the fields of each ticked profile type in tick order.
void BuildCompanyImportFieldList(TFrameQVImportFieldList& fields, int importType,
                                 const std::vector<TQVSchema*>& tickedProfiles,
                                 TQVSchemaFieldDefinitions* definitions);

// ---- Options --------------------------------------------------------------------------------------

// A role of the role box.
struct TCompanyImportRole {
  std::string Id;
  std::string Name;
  bool Assignable = false;
};

// The roles of the qn:permissionroles answer that are not deleted and whose set's
// permissionusertypeid is the company type, in answer order; assignable by the predicate.
std::vector<TCompanyImportRole> CompanyImportRoles(const TXMLNode& roles, int companyType,
                                                   const std::function<bool(const TXMLNode& role)>& assignable);
// The index to select after a refill: the previous role when listed and assignable, else the
// first assignable one; -1 when none is.
int ChooseCompanyImportRole(const std::vector<TCompanyImportRole>& roles, const std::string& previousId);
// The signed-in user may give the role: 501 for a sponsor role, 502 for a bidder role, and the
// user's own set grants the role's set.
bool CurrentUserMayAssignRole(const TXMLNode& role);

// The option frame's check when the file page is left; raises the translated message.
void ValidateCompanyImportOptions(int importType, const TCompanyImportRole* role);

// The profiles page is offered: profiles asked for, companies imported, and right 1401 held.
bool CompanyImportOffersProfiles(bool withProfiles, int importType, bool mayManageProfiles);

// The profile-type list of the profiles page: types not deleted, by sortorder then name without
// regard to case; ticks kept per type object.
class TCompanyImportProfileChoice {
public:
  // Rebuilds the rows (nullptr: none); a type stays ticked when the same object was ticked.
  void SetSchemas(TQVSchemas* schemas);
  int Count() const { return static_cast<int>(FRows.size()); }
  TQVSchema& Schema(int row) const { return *FRows.at(static_cast<size_t>(row)).Schema; }
  bool Ticked(int row) const { return FRows.at(static_cast<size_t>(row)).Ticked; }
  void Toggle(int row);
  // The ticked types in row order.
  const std::vector<TQVSchema*>& TickedSchemas() const { return FTicked; }

private:
  struct TRow {
    TQVSchema* Schema;
    bool Ticked;
  };
  void Rebuild();
  std::vector<TRow> FRows;
  std::vector<TQVSchema*> FTicked;
};

// ---- The batch --------------------------------------------------------------------------------------

// What a row is imported with.
struct TCompanyImportSettings {
  int ImportType = citCompaniesAndUsers;
  int CompanyType = 1;
  std::string RoleId;
  // 1: user names are made from e-mail addresses, so an address is required.
  int UserNameGenerationType = 0;
  std::string SubdomainId;
  std::string UserId;
  // The company of import type 1 (id, name and type); empty id for none.
  std::string CompanyId;
  std::string CompanyName;
  int CompanyPermissionUserType = 1;
  // Profile types to assign, and the fields the records carry (not owned).
  std::vector<TQVSchema*> Profiles;
  const TFrameQVImportFieldList* Fields = nullptr;
  TQVSchemaFieldDefinitions* Definitions = nullptr;
  // Right 1406: imported profiles and custom fields are verified.
  bool MayReview = false;
};

// The ids of the profile fields among the mapped fields; none without fields or definitions.
std::vector<std::string> ImportedProfileFields(const TFrameQVImportFieldList* fields,
                                               const TQVSchemaFieldDefinitions* definitions);
// A profile of each schema on company, submitted and revised by userId now; verified when the
// importer may review.
void AddImportedProfiles(TQVImportCompany& company, const std::vector<TQVSchema*>& schemas, const std::string& userId,
                         bool mayReview);
// The review that verifies the profile fields, by userId now.
void AddImportedReview(TQVImportCompany& company, const std::vector<std::string>& fields, const std::string& userId);

// Builds the batch row by row. A row that fails leaves the batch as it was before the row. The
// company rows still add users to is held apart and joins the batch when the next company starts
// (and at End, which refreshes the batch's list), so that a batch of thousands of companies is not
// searched again for every row.
class TCompanyImportBuilder {
public:
  TCompanyImportBuilder(TQVImportCompanies& batch, TCompanyImportSettings settings);
  ~TCompanyImportBuilder();

  // Empties the batch; the previous row's company is forgotten.
  void Begin();
  // Adds the row's company (or reuses the previous one) and user; raises the translated message
  // of the first fault.
  void ImportRecord(const TFrameQVImportRecord& record);
  void End();

  TCompanyImportSettings& Settings() { return FSettings; }

private:
  std::unique_ptr<TQVImportCompany> NewCompany(const TFrameQVImportRecord& record);
  void AddUser(TQVImportCompany& company, const TFrameQVImportRecord& record);
  // The open company's element into the batch.
  void Flush();

  TQVImportCompanies& FBatch;
  TCompanyImportSettings FSettings;
  // The previous row's company, not in the batch yet; nullptr before the first row.
  std::unique_ptr<TQVImportCompany> FOpen;
};

// ---- Duplicates -------------------------------------------------------------------------------------

// The users of a duplicates batch with their ticks (allowduplicates), and the batch rebuilt from
// the ticks.
class TCompanyImportDuplicates {
public:
  struct TRow {
    int Company;
    int User;
  };
  // Copies the batch and lists every user of every company in order.
  void SetInput(const TQVImportCompanies& batch);
  int Count() const { return static_cast<int>(FRows.size()); }
  const TRow& Row(int index) const { return FRows.at(static_cast<size_t>(index)); }
  // "first last (company)", the user's companyname, its e-mail.
  std::string Caption(int index) const;
  std::string CompanyName(int index) const;
  std::string Email(int index) const;
  bool Ticked(int index) const;
  void SetTicked(int index, bool ticked);
  void Toggle(int index) { SetTicked(index, !Ticked(index)); }
  void SetAllTicked(bool ticked);
  // Column 0 caption, 1 company name, 2 e-mail, without regard to case; another column raises
  // "invalid sort column".
  void Sort(int column, bool ascending);
  // The result: the input's attributes, and per company with a ticked user a copy holding only
  // its ticked users (an existing company reduced to its companyid and users).
  void Rebuild();
  // After Rebuild; nullptr before.
  TQVImportCompanies* Result() const { return FResult.get(); }
  bool ResultHasCompany() const;
  // The input copy.
  TQVImportCompanies* Input() const { return FInput.get(); }

private:
  TXMLNode UserNode(int index) const;
  std::unique_ptr<TQVImportCompanies> FInput;
  std::unique_ptr<TQVImportCompanies> FResult;
  std::vector<TRow> FRows;
};

// ---- Upload -----------------------------------------------------------------------------------------

inline constexpr int CompanyImportSliceSize = 10;

// The upload of a batch: slices of ten behind the wait form, the answered companies counted, the
// ids of the users to use and of the existing users reported as duplicates gathered, and the
// duplicates offered for a second upload.
class TCompanyImportUpload {
public:
  // Sends one slice and loads the answer into it (the program: UpdateDataObject on the session).
  std::function<void(TQVImportCompanies& slice)> Send;
  // The duplicates found; true with the batch to send again (the dialog's result), false when
  // none are to be created. Without a chooser none are.
  std::function<bool(const TQVImportCompanies& duplicates, std::unique_ptr<TQVImportCompanies>& again)>
      ChooseDuplicates;
  // Runs after each slice (the window's pending messages).
  std::function<void()> ProcessMessages;
  // The wait form: shown with caption and text before an upload, its progress after each slice,
  // hidden on every way out.
  std::function<void(const std::string& caption, const std::string& text)> ShowWait;
  std::function<void(int percent)> SetWaitProgress;
  std::function<void()> HideWait;

  // Uploads, handles the duplicates and sets userids of the two lists; true when at least one
  // company was imported.
  bool Run(const TQVImportCompanies& companies, TQVUsers& usersToUse, TQVUsers& duplicatedUsers);

  int SuccessCount() const { return FSuccess; }
  // Percentages the wait form showed, in order.
  const std::vector<int>& Progress() const { return FProgress; }

private:
  void Upload(const TQVImportCompanies& batch);
  void SendSlice(const TQVImportCompanies& batch, int start, int count);

  std::unique_ptr<TQVImportCompanies> FDuplicates;
  std::vector<std::string> FUsersToUse;
  std::vector<std::string> FDuplicated;
  std::vector<int> FProgress;
  int FSuccess = 0;
};
