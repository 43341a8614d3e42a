/*
 * Holds the decisions behind a company management form: which pages and profile actions are
 * offered, how company fields become plain form values and back, and which XML requests and
 * e-mails are built for profiles. The functions share no state; each works on the company, list or
 * flags its caller passes in. Reading and storing company information are a pair and must agree on
 * index meanings. Removing a profile, listing the shown ones and offering assignable types all
 * hang on the same deleted flag. A completion status of 2 counts as completed throughout, both for
 * the actions and for the recipients of a profile e-mail.
 */
#include "client/suppliers/UnitCompanyManagement.h"

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/UnitQuarnelUserLocks.h"
#include "client/documents/UnitQuarnelEmailMessages.h"
#include "client/schemas/UnitQVQuickSchemaInstance.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "client/schemas/UnitQVSchemaInstanceReviews.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char* ManagementNs = "TFormQVCompanyManagement";
constexpr const char* NsProfiles = "TFrameQVProfiles";
constexpr const char* ManagementQnNamespace = "quarnel-node-2.2";

std::string Lower(std::string text) {
  // The lambda takes unsigned char because tolower is undefined for negative values other than
  // EOF. Folding goes byte by byte, so a multi-byte character is not folded as a whole.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

// Order matters, as pages are appended in the order returned. A new company with profile rights
// gets information, profiles, triggers and attachments; without those rights it gets information
// alone.
std::vector<TCompanyPage> CompanyManagementPages(bool newCompany, bool profileRights) {
  std::vector<TCompanyPage> pages{TCompanyPage::cpInformation};
  if (!newCompany) pages.push_back(TCompanyPage::cpOverview);
  if (profileRights)
    for (TCompanyPage page : {TCompanyPage::cpProfiles, TCompanyPage::cpTriggers, TCompanyPage::cpAttachments})
      pages.push_back(page);
  return pages;
}

std::string CompanyManagementCaption(const std::string& name, bool readOnly) {
  std::string caption = name.empty() ? Translate(ManagementNs, SNewCompany) : name;
  if (readOnly) caption += " -- " + Translate(ManagementNs, SReadOnly);
  return caption;
}

int CompanyLockApplicationID(TQVCompany& company) {
  if (company.IsNew()) return NoLockApplicationID;
  int id = 0;
  // An id that is not an integer is treated like a new company, so both give NoLockApplicationID.
  return TryStrToInt(company.GetCompanyID().GetAsString(), id) ? id : NoLockApplicationID;
}

TCompanyLockOutcome CompanyLockOutcome(int lockAnswer) {
  if (lockAnswer == lcLocked) return TCompanyLockOutcome::Edit;
  if (lockAnswer == lcReadOnly) return TCompanyLockOutcome::ReadOnly;
  // Any answer other than the two known ones cancels, so an unexpected value never leads to
  // editing.
  return TCompanyLockOutcome::Cancel;
}

// ---- Information page ------------------------------------------------------------------------

TCompanyInformation ReadCompanyInformation(TQVCompany& company) {
  TCompanyInformation info;
  info.Name = company.GetName().HasValue() ? company.GetName().GetText() : std::string();
  TQVPermissionUserTypeProperty& type = company.GetPermissionUserTypeID();
  // Index 0 needs an explicitly stored 0. A missing or empty type, or any other number, gives 1;
  // the empty test comes first so that blank text is not converted to an integer.
  info.TypeIndex = type.HasValue() && !type.GetText().empty() && type.GetAsInteger() == 0 ? 0 : 1;
  info.Keywords = company.GetKeywords().HasValue() ? company.GetKeywords().GetText() : std::string();
  TQVBooleanProperty& enabled = company.GetIsEnabled();
  // Index 0 means active, and a company without the flag counts as active.
  info.ActiveIndex = !enabled.HasValue() || enabled.GetAsBoolean() ? 0 : 1;
  return info;
}

void StoreCompanyInformation(TQVCompany& company, const TCompanyInformation& info) {
  company.GetName().SetAsString(info.Name);
  // Mirrors the reading side: index 0 stores 0, and every other index, including -1 for no
  // selection, stores 1.
  company.GetPermissionUserTypeID().SetAsInteger(info.TypeIndex == 0 ? 0 : 1);
  company.GetKeywords().SetAsString(info.Keywords);
  company.GetIsEnabled().SetAsBoolean(info.ActiveIndex == 0);
}

// ---- Profiles page ---------------------------------------------------------------------------

TProfilesEnables ProfilesEnables(const TProfilesState& s) {
  TProfilesEnables e;
  if (!s.Active) return e;
  // An unset HasPermission callback counts as no permission; calling an empty std::function would
  // throw.
  const auto has = [&](int permission) { return s.HasPermission && s.HasPermission(permission); };
  const bool editor = !s.ReadOnly && has(PermissionCompanyProfiles) && has(PermissionEditProfiles);
  e.Assign = editor && s.CompanyEnabled;
  e.Review = !s.ReadOnly && has(PermissionReviewProfiles) && has(PermissionCompanyProfiles) && s.Selected &&
             s.Completion == 2;
  // Viewing ignores ReadOnly, unlike the editing actions, so a read-only company still lets its
  // selected profile be opened.
  e.View = has(PermissionCompanyProfiles) && s.Selected;
  e.Edit = editor && s.Selected;
  // Lock and unlock exclude each other through Completion: with the other conditions met, 2 shows
  // unlock and any other value shows lock.
  e.LockVisible = editor && s.Selected && s.LockUponSubmission && s.Completion != 2;
  e.UnlockVisible = editor && s.Selected && s.LockUponSubmission && s.Completion == 2;
  e.Delete = editor && s.Selected;
  e.Email = s.CompanyHasUsers || (s.Selected && s.SelectedHasUsers);
  return e;
}

// The pointers refer to the list's own items, so they hold only while those items exist. Positions
// can differ from the list: with item 0 deleted, shown position 0 is list item 1.
std::vector<TQVCompanyProfile*> ShownProfiles(TQVCompanyProfiles& profiles) {
  std::vector<TQVCompanyProfile*> shown;
  TQVCompanyProfileList& list = profiles.GetList();
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) shown.push_back(&list.GetItem(i));
  return shown;
}

int ProfileDeleteQuestions(TQVCompanyProfile& profile) {
  TQVSchemaInstanceCompletionStatusProperty& status = profile.GetCompletionStatusID();
  // The result is the number of questions to ask: 2 once a status other than 0 is stored, 1 for a
  // missing, empty or zero status.
  return status.HasValue() && !status.GetText().empty() && status.GetAsInteger() != 0 ? 2 : 1;
}

void RemoveProfile(TQVCompanyProfiles& profiles, TQVCompanyProfile& profile) {
  // A profile not yet saved simply leaves the list. A saved one stays, flagged deleted and
  // modified, so ShownProfiles hides it while the deletion is still recorded.
  if (profile.IsNew()) {
    profiles.GetList().Remove(profile);
    return;
  }
  profile.GetIsDeleted().SetAsBoolean(true);
  profile.SetModified(true);
}

std::vector<TQVSchema*> AssignableSchemas(TQVSchemaList& schemas, TQVCompanyProfileList& profiles) {
  std::vector<TQVSchema*> offered;
  for (int i = 0; i < schemas.Count(); ++i) {
    TQVSchema& schema = schemas.GetItem(i);
    if (schema.GetIsDeleted().GetAsBoolean()) continue;
    TQVCompanyProfile* existing = profiles.FindBySchemaID(schema.GetSchemaID().GetAsString());
    // A type whose found profile is marked deleted is offered again.
    if (existing && !existing->GetIsDeleted().GetAsBoolean()) continue;
    offered.push_back(&schema);
  }
  std::stable_sort(offered.begin(), offered.end(), [](TQVSchema* a, TQVSchema* b) {
    if (a->GetSortOrder().HasValue() && b->GetSortOrder().HasValue() &&
        a->GetSortOrder().GetAsInteger() != b->GetSortOrder().GetAsInteger())
      return a->GetSortOrder().GetAsInteger() < b->GetSortOrder().GetAsInteger();
    return Lower(a->GetName().GetText()) < Lower(b->GetName().GetText());
  });
  return offered;
}

std::string AssignProfilesCaption(const std::string& companyName) {
  const char* ns = "TFormQVCompanyAssignProfiles";
  return companyName.empty() ? Translate(ns, SCaptionAssignProfile)
                             : Format(Translate(ns, SCaptionAssignProfileWithCompany), {companyName});
}

std::string CompanyProfileRequest(const std::string& companyProfileId) {
  const TXMLNode request = LoadXML(std::string("<qn:companyprofile xmlns:qn=\"") + ManagementQnNamespace + "\"/>");
  // Setting the id on the parsed element, not joining it into the text, keeps quotes or angle
  // brackets in it from altering the markup.
  request.SetAttribute("companyprofileid", companyProfileId);
  return request.Xml();
}

int ProfileWizardMode(int editorMode) {
  switch (editorMode) {
    case 1: return 0;
    case 2: return 4;
    default: return 1;
  }
}

std::string ProfileEditorUrlRequest(const std::string& profileXml, int editorMode) {
  const TXMLNode request = LoadXML(std::string("<qn:url xmlns:qn=\"") + ManagementQnNamespace +
                                   "\" externallocationtype=\"0\" type=\"1\"><qn:packet/><qn:parameters/></qn:url>");
  // Comes before the qn: lookups, since a prefix in a path resolves only when its namespace is
  // known to the selection.
  EnsureQnSelection(request);
  // The document goes in as a parsed element: its text cannot change the request around it.
  const TXMLNode packet = request.SelectSingleNode("qn:packet");
  // A node belongs to the document that parsed it, so a deep copy owned by the request's document
  // is made before appending.
  packet.AppendChild(packet.OwnerDocument().ImportNode(LoadXML(profileXml), true));
  request.SelectSingleNode("qn:parameters").SetAttribute("schemawizardmode", std::to_string(ProfileWizardMode(editorMode)));
  return request.Xml();
}

int ReviewEmailTemplate(int reviewStatus) {
  switch (reviewStatus) {
    case 0: return 16;
    case 2: return 17;
    default: return 0;
  }
}

namespace {

void AddRecipient(const TXMLNode& email, TQVUser* user, const std::string& type) {
  // The null test covers a lookup that found nobody; disabled users are left out as well.
  if (!user || !user->GetIsEnabled().GetAsBoolean()) return;
  EnsureQnSelection(email);
  TXMLNode recipients = email.SelectSingleNode("qn:recipients");
  if (!recipients) recipients = AppendElement(email, "qn:recipients");
  const TXMLNode recipient = AppendElement(recipients, "qn:recipient");
  recipient.SetAttribute("address", user->GetEmail().GetText());
  recipient.SetAttribute("userid", user->GetUserID().GetAsString());
  recipient.SetAttribute("firstname", user->GetFirstName().GetText());
  recipient.SetAttribute("lastname", user->GetLastName().GetText());
  recipient.SetAttribute("companyname", user->GetCompanyName().GetText());
  recipient.SetAttribute("type", type);
  recipient.SetAttribute("isselected", "1");
}

}  // namespace

TXMLNode ProfileEmail(int templateType, TQVCompanyProfile* profile, TQVCompany& company, const std::string& submitterType) {
  const TXMLNode email = NewEmailXML(templateType, "", "", "");
  std::string reviser, submitter;
  if (profile) {
    reviser = profile->GetRevisedBy().GetAsString();
    TQVSchemaInstanceCompletionStatusProperty& status = profile->GetCompletionStatusID();
    // The submitter is taken only from a completed profile; otherwise the id stays empty and that
    // user is treated like other company users.
    if (status.HasValue() && !status.GetText().empty() && status.GetAsInteger() == 2)
      submitter = profile->GetSubmittedBy().GetAsString();
    TQVUsers& users = profile->GetUsers();
    if (!reviser.empty()) AddRecipient(email, users.FindUser(reviser), "bcc");
    if (!submitter.empty()) AddRecipient(email, users.FindUser(submitter), submitterType);
  }
  TQVUserList& users = company.GetUsers().GetUserList();
  for (int i = 0; i < users.Count(); ++i) {
    TQVUser& user = users.GetItem(i);
    const std::string id = user.GetUserID().GetAsString();
    // Keeps the reviser and submitter from being listed again: with submitter 7 and company users
    // 5, 7 and 9, the loop considers 5 and 9. Without the emptiness tests, a user with no id would
    // match an absent submitter and be dropped.
    if ((!submitter.empty() && id == submitter) || (!reviser.empty() && id == reviser)) continue;
    AddRecipient(email, &user, "bcc");
  }
  return email;
}

void RefreshProfileData(TQVCompany& company, TQVCompany& fresh) {
  if (company.IsNew()) return;
  const bool freshInstance = fresh.GetSchemaInstanceID().HasValue() && !fresh.GetSchemaInstanceID().GetText().empty();
  // An id the company already has is kept; only a missing one is taken over, and it is set on both
  // the company and its instance so the two agree.
  if ((!company.GetSchemaInstanceID().HasValue() || company.GetSchemaInstanceID().GetText().empty()) && freshInstance) {
    company.GetSchemaInstanceID().SetAsString(fresh.GetSchemaInstanceID().GetText());
    company.GetSchemaInstance().GetSchemaInstanceID().SetAsString(fresh.GetSchemaInstanceID().GetText());
  }
  TQVForeignIDProperty& reviewId = company.GetSchemaInstanceReviewID();
  if ((!reviewId.HasValue() || reviewId.GetText().empty()) && fresh.GetSchemaInstanceReviewID().HasValue() &&
      !fresh.GetSchemaInstanceReviewID().GetText().empty())
    reviewId.SetAsString(fresh.GetSchemaInstanceReviewID().GetText());
  // reviewId is a reference into the company, so this test also sees an id adopted just above.
  if (reviewId.HasValue() && !reviewId.GetText().empty()) company.GetReview().SetXML(fresh.GetReview().GetXML());
  // When the fresh company has no instance, the current instance data stays untouched.
  if (freshInstance) {
    company.GetSchemaInstance().Replace(fresh.GetSchemaInstance());
    company.GetQuickSchemaInstance().Replace(fresh.GetQuickSchemaInstance());
  }
}
