#pragma once
// Company management without widgets: which pages the dialog shows, its caption, what the edit
// lock's answer means, the Information page's fields, the Profiles page's enable rules and its
// requests, and the e-mails the page composes.

#include <functional>
#include <string>
#include <vector>

#include "client/suppliers/UnitQVCompany.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* SNewCompany = "_CNewCompany|New Company";
inline constexpr const char* SReadOnly = "_CReadOnly|Read Only";
inline constexpr const char* SErrorNewCompanyCannotEditProfile =
    "_CErrorNewCompanyCannotEditProfile|A profile cannot be viewed, edited, or reviewed while the company is being "
    "created.  Please finish creating the company and try again.";
inline constexpr const char* SCannotEditLockedProfile =
    "_CCannotEditLockedProfile|This profile cannot be edited while it is locked.  Please unlock it and try again.";
inline constexpr const char* SPromptEmailAfterAssign =
    "_CPromptEmailAfterAssign|Would you like to send an e-mail to notify the user(s) about the newly assigned "
    "profile(s)?";
inline constexpr const char* SPromptProfileReviewUpdated =
    "_CPromptProfileReviewUpdated|This profile has been marked as %s. Would you like to send an e-mail to notify the "
    "user(s)?";
inline constexpr const char* SPromptDeleteProfile = "_CPromptDelete|Are you sure you want to delete this profile?";
inline constexpr const char* SWarningDeleteProfile =
    "_CWarningDelete|WARNING:  Deleting this profile will delete the completion history for this profile. Are you "
    "certain that you want to delete this profile?";
inline constexpr const char* SCaptionAssignProfile = "_CCaption|Assign Company Profile";
inline constexpr const char* SCaptionAssignProfileWithCompany = "_CCaptionWithCompanyName|Assign Company Profile (%s)";

// The user-lock type of a company being edited.
inline constexpr int CompanyUserLockType = 7;
// Rights the pages test.
inline constexpr int PermissionCompanyProfiles = 1401;
inline constexpr int PermissionEditProfiles = 1405;
inline constexpr int PermissionReviewProfiles = 1406;

// ---- The dialog --------------------------------------------------------------------------------

enum class TCompanyPage { cpInformation, cpOverview, cpProfiles, cpTriggers, cpAttachments };
// The pages shown, in order: no Overview for a new company, and only Information without the
// profiles right.
std::vector<TCompanyPage> CompanyManagementPages(bool newCompany, bool profileRights);
// The caption: the name or "New Company", with " -- Read Only" when read-only.
std::string CompanyManagementCaption(const std::string& name, bool readOnly);
// The lock's application id: none (-1) for a new company, else the company id as an integer.
int CompanyLockApplicationID(TQVCompany& company);
enum class TCompanyLockOutcome { Edit, ReadOnly, Cancel };
TCompanyLockOutcome CompanyLockOutcome(int lockAnswer);
// Choosing a page in the tree validates the page left only when moving forward.
inline bool TreeMoveValidates(int from, int to) { return to > from; }

// ---- Information page ------------------------------------------------------------------------

struct TCompanyInformation {
  std::string Name;
  int TypeIndex = 1;  // 0 sponsor, 1 bidder
  std::string Keywords;
  int ActiveIndex = 0;  // 0 "Yes", 1 "No"
};
TCompanyInformation ReadCompanyInformation(TQVCompany& company);
void StoreCompanyInformation(TQVCompany& company, const TCompanyInformation& info);

// ---- Profiles page ---------------------------------------------------------------------------

struct TProfilesState {
  bool Active = true;
  bool ReadOnly = false;
  std::function<bool(int permission)> HasPermission;
  bool CompanyEnabled = false;  // isenabled present and true
  bool Selected = false;
  int Completion = 0;
  bool LockUponSubmission = false;
  bool CompanyHasUsers = false;
  bool SelectedHasUsers = false;
};
struct TProfilesEnables {
  bool Assign = false, Review = false, View = false, Edit = false;
  bool LockVisible = false, UnlockVisible = false, Delete = false, Email = false;
};
TProfilesEnables ProfilesEnables(const TProfilesState& state);

// The profiles shown, in list order: those not deleted.
std::vector<TQVCompanyProfile*> ShownProfiles(TQVCompanyProfiles& profiles);
// How many questions deleting asks: one for an assigned profile, two once it was saved.
int ProfileDeleteQuestions(TQVCompanyProfile& profile);
// A new profile leaves the list; a stored one is flagged deleted for the company's next save.
void RemoveProfile(TQVCompanyProfiles& profiles, TQVCompanyProfile& profile);
// The schemas the assignment dialog offers: not deleted and with no live profile yet; by
// sortorder where both have one, then by name.
std::vector<TQVSchema*> AssignableSchemas(TQVSchemaList& schemas, TQVCompanyProfileList& profiles);
std::string AssignProfilesCaption(const std::string& companyName);

// The profile document request and the editor page's address request; the wizard mode of an
// editor mode (0 view, 1 edit, 2 review).
std::string CompanyProfileRequest(const std::string& companyProfileId);
int ProfileWizardMode(int editorMode);
std::string ProfileEditorUrlRequest(const std::string& profileXml, int editorMode);

// The e-mail template of a review result (0 Verified, 1 Unverified, 2 Rejected).
int ReviewEmailTemplate(int reviewStatus);
// The e-mail of the page: the reviser as blind copy, the submitter (a submitted profile's) with
// submitterType, then every other company user as blind copy; only enabled users.
TXMLNode ProfileEmail(int templateType, TQVCompanyProfile* profile, TQVCompany& company, const std::string& submitterType);

// Takes the fresh company's profile data into the edited one: the instance and review ids where
// missing, and the instance, quick instance and review themselves.
void RefreshProfileData(TQVCompany& company, TQVCompany& fresh);
