/*
 * Holds the editing logic for a scorecard's general values, subjects, attendees with their roles,
 * and metrics, plus the choice of self-assessment attendees. Both models edit their own copy of
 * the scorecard, made through its XML, so the caller's object stays untouched. Questions about
 * granting roles go through IScorecardRoleRules, answered here from the session's permission cache
 * and from users requested on demand. Removed rows are dropped when new and only marked deleted
 * when stored, and adding the same item again clears the mark. New attendees get their role from
 * TScorecardPermissionsHelper, which needs Init before FindRole.
 */
#include "client/performance/UnitScorecardProperties.h"

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/documents/UnitQuarnelEmailMessages.h"
#include "client/performance/UnitScorecardPermissions.h"
#include "client/suppliers/UnitQVCompany.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char* GeneralNamespace = "TFrameQVScorecardPropertiesWizardGeneral";
constexpr const char* SubjectsNamespace = "TFrameQVScorecardPropertiesWizardSubjects";
constexpr const char* AttendeesNamespace = "TFrameQVScorecardPropertiesWizardAttendees";
constexpr const char* SelfAssessmentNamespace = "TFormQVScorecardSelfAssessmentAttendees";

std::string Text(const char* ns, const char* literal) { return Translate(ns, literal); }

std::string Named(const char* ns, const char* literal, const std::string& name) {
  return Format(Translate(ns, literal), {name});
}

// The elements of that local name in the picker's answer, in document order.
std::vector<TXMLNode> PickedElements(const std::string& xml, const char* localName) {
  std::vector<TXMLNode> nodes;
  if (Trim(xml).empty()) return nodes;
  const TXMLNode root = LoadXML(xml);
  // local-name() matches whatever prefix or namespace the answer uses, and descendant-or-self lets
  // the root itself count, so a lone company element works as well as a list of them.
  const TXMLNodeList list = root.SelectNodes(std::string("descendant-or-self::*[local-name()='") + localName + "']");
  for (int i = 0; i < list.Length(); ++i) nodes.push_back(list.Item(i));
  return nodes;
}

// Answers the role questions for one session. The session is held by pointer and must outlive this
// object; fetched users are owned here, so references to them from User() last only as long as it
// does.
class TConnectionScorecardRoleRules : public IScorecardRoleRules {
public:
  explicit TConnectionScorecardRoleRules(TQuarnelServer& session) : FSession(&session) {}

  TQVPermissionRoles& Roles() override { return Cache().GetRoles(ScorecardPermissionModule); }
  TQVUser& CurrentUser() override { return Cache().GetCurrentUser(); }
  bool CurrentUserCanGrantRole(TQVPermissionRole& role) override { return Cache().CurrentUserCanGrantRole(role); }
  bool CanGrantRole(TQVPermissions& granter, TQVPermissionRole& role) override {
    return Cache().CanGrantRole(granter, role);
  }
  bool RoleFitsUserRights(TQVUser& user, TQVPermissionRole& role) override {
    return Cache().RoleFitsUserRights(user, role);
  }
  TQVPermissionRole* FindAssignableRole(TQVUser& user) override {
    return Cache().FindAssignableRole(user, ScorecardPermissionModule);
  }
  TQVUser& User(const std::string& userId) override {
    if (userId == CurrentUser().GetUserID().GetAsString()) return CurrentUser();
    // operator[] leaves an empty slot, which is filled only after the request has succeeded: if it
    // raises, the next call for that id asks again instead of returning a half-filled user. Later
    // calls get the same object without a request.
    std::unique_ptr<TQVUser>& slot = FUsers[userId];
    if (!slot) {
      auto user = TQVDataObjectFactory::CreateObjectFromXML<TQVUser>("<qn:user xmlns:qn=\"quarnel-node-2.2\"/>", true);
      user->GetUserID().SetAsString(userId);
      RequestDataObject(*FSession, *user);
      slot = std::move(user);
    }
    return *slot;
  }

private:
  TQVConnectionPermissionsCache& Cache() {
    // Looked up on every call instead of kept, so a cache that appears or goes between calls is
    // noticed; without one the role questions cannot be answered and raise.
    TQVConnectionPermissionsCache* cache =
        GQVPermissionsCache ? GQVPermissionsCache->GetConnectionCache(FSession, false) : nullptr;
    if (cache == nullptr) throw EQVScorecardError(Text(AttendeesNamespace, SErrorCannotGrantSelfAnyRoles));
    return *cache;
  }

  TQuarnelServer* FSession;
  std::map<std::string, std::unique_ptr<TQVUser>> FUsers;
};

std::string AttendeeName(TQVScorecardAttendee& attendee) { return attendee.GetFullName(); }

}  // namespace

std::unique_ptr<IScorecardRoleRules> CreateConnectionScorecardRoleRules(TQuarnelServer& session) {
  return std::make_unique<TConnectionScorecardRoleRules>(session);
}

// Either right is enough, so one test covers internal and bidder roles. The rules built on it
// demand that the user's company be a subject of the scorecard.
bool IsSelfAssessmentRole(TQVPermissionRole& role) {
  return role.HasPermission(PermissionScorecardSelfAssessInternal, pmAccess) ||
         role.HasPermission(PermissionScorecardSelfAssessBidder, pmAccess);
}

int RoleUserType(TQVPermissionRole& role) { return role.GetPermissionSet().GetPermissionUserTypeID().GetAsInteger(); }

TQVPermissionRole* FindScorecardRole(TQVPermissionRoles& roles, const std::string& roleId) {
  if (roleId.empty()) return nullptr;
  return roles.FindRole(roleId);
}

// A new row can simply vanish. A stored one stays in the list with isdeleted set, so the row is
// still there when the item is added again and only the mark has to be cleared.
void RemoveScorecardChild(TQVDataObjectList& list, TQVDataObject& item, bool isNew) {
  if (isNew) {
    list.Remove(item);
    return;
  }
  item.GetPropertyNoDefault<TQVBooleanProperty>("isdeleted").SetAsBoolean(true);
}

// ---- TScorecardPermissionsHelper --------------------------------------------------------------------

void TScorecardPermissionsHelper::Init(TQVScorecard& scorecard, TQVUser& user) {
  // All three flags are cleared first, so a helper can be reused for another user, and a caller
  // that wants RequireSelfAssessment has to set it after Init, as Toggle does.
  RequireSelfAssessment = false;
  PreferSelfAssessment = false;
  ExcludeSelfAssessment = false;
  if (scorecard.GetSubjects().FindByCompanyID(user.GetCompanyID().GetAsString(), false) == nullptr)
    ExcludeSelfAssessment = true;
  else if (user.GetPermissionUserTypeID().GetAsInteger() == 1)
    PreferSelfAssessment = true;
}

// With the preference set, a first pass accepts only self-assessment roles and a second accepts
// others too. With RequireSelfAssessment there is one strict pass, which finds nothing when
// ExcludeSelfAssessment is also set.
TQVPermissionRole* TScorecardPermissionsHelper::FindRole(TQVUser& user) {
  if (PreferSelfAssessment && !RequireSelfAssessment)
    if (TQVPermissionRole* role = Search(user, true)) return role;
  return Search(user, RequireSelfAssessment);
}

// Returns the first fitting role in list order. For another user the search starts at the first
// default role of that user's type: with roles A, B (default) and C it tries B, then C, while for
// the signed-in user it starts at A.
TQVPermissionRole* TScorecardPermissionsHelper::Search(TQVUser& user, bool require) {
  TQVPermissionRoleList& roles = FRules->Roles().GetRoleList();
  const int userType = user.GetPermissionUserTypeID().GetAsInteger();
  const bool signedIn = user.GetUserID().GetAsString() == FRules->CurrentUser().GetUserID().GetAsString();
  bool open = signedIn;
  for (int i = 0; i < roles.Count(); ++i) {
    TQVPermissionRole& role = roles.GetItem(i);
    if (RoleUserType(role) != userType) continue;
    if (!open) {
      if (!role.GetIsDefault().GetAsBoolean()) continue;
      // Set before the deleted test, so a deleted default role still marks where the search
      // begins, though it cannot be chosen itself.
      open = true;
    }
    if (role.GetIsDeleted().GetAsBoolean()) continue;
    const bool selfAssessment = IsSelfAssessmentRole(role);
    if (selfAssessment && ExcludeSelfAssessment) continue;
    if (!selfAssessment && require) continue;
    if (!FRules->CurrentUserCanGrantRole(role)) continue;
    if (!FRules->RoleFitsUserRights(user, role)) continue;
    return &role;
  }
  return nullptr;
}

// ---- TScorecardPropertiesModel ---------------------------------------------------------------------------

TScorecardPropertiesModel::TScorecardPropertiesModel(TQVScorecard* scorecard, IScorecardRoleRules& rules,
                                                     bool childSubdomain)
    : FRules(&rules), FChildSubdomain(childSubdomain) {
  FCopy = TQVDataObjectFactory::CreateObjectFromXML<TQVScorecard>(
      scorecard ? scorecard->GetXML() : std::string("<qn:scorecard xmlns:qn=\"quarnel-node-2.2\"/>"), true);
}

TScorecardPropertiesModel::~TScorecardPropertiesModel() = default;

TScorecardGeneralValues TScorecardPropertiesModel::LoadGeneral() {
  TScorecardGeneralValues values;
  values.Name = FCopy->GetName().GetAsString();
  values.Description =
      StringReplace(FCopy->GetDescription().GetAsString(), "<br />", "\r\n", rfReplaceAll | rfIgnoreCase);
  // A missing value counts as on: unset and 1 give true, 0 or another number false.
  TQVIntegerProperty& optOut = FCopy->GetAlwaysUseOptOut();
  values.AlwaysUseOptOut = !optOut.HasValue() || optOut.GetAsInteger() == 1;
  return values;
}

void TScorecardPropertiesModel::ValidateGeneral(const TScorecardGeneralValues& values) {
  if (Trim(values.Name).empty()) throw EQVScorecardError(Text(GeneralNamespace, SErrorNoScorecardName));
}

void TScorecardPropertiesModel::ApplyGeneral(const TScorecardGeneralValues& values) {
  // Validates before the first write, so a refused name leaves the copy unchanged.
  ValidateGeneral(values);
  FCopy->GetName().SetAsString(values.Name);
  FCopy->GetSchema().GetName().SetAsString(values.Name);
  // The memo may hand over bare line feeds; both forms are stored as breaks.
  std::string description = StringReplace(values.Description, "\r\n", "\n", rfReplaceAll);
  // Pairs were folded to single line feeds first; replacing "\n" alone would leave a stray "\r"
  // before each break. "a\r\nb\nc" becomes "a<br />b<br />c", which LoadGeneral turns back into
  // lines.
  FCopy->GetDescription().SetAsString(StringReplace(description, "\n", "<br />", rfReplaceAll));
  FCopy->GetAlwaysUseOptOut().SetAsInteger(values.AlwaysUseOptOut ? 1 : 0);
}

// ---- Subjects -------------------------------------------------------------------------------------------

std::vector<TQVScorecardSubject*> TScorecardPropertiesModel::Subjects() {
  std::vector<TQVScorecardSubject*> subjects;
  TQVScorecardSubjectList& list = FCopy->GetSubjects().GetItems();
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) subjects.push_back(&list.GetItem(i));
  std::stable_sort(subjects.begin(), subjects.end(), [](TQVScorecardSubject* a, TQVScorecardSubject* b) {
    return AnsiCompareText(a->GetName().GetAsString(), b->GetName().GetAsString()) < 0;
  });
  return subjects;
}

void TScorecardPropertiesModel::AddSubjects(const std::string& companiesXml) {
  TQVScorecardSubjects& subjects = FCopy->GetSubjects();
  for (const TXMLNode& company : PickedElements(companiesXml, "company")) {
    const std::string companyId = company.GetAttribute("companyid");
    if (companyId.empty()) continue;
    // Tried with false, then with true, so that a subject marked deleted is found and revived
    // below instead of getting a second row for the same company.
    TQVScorecardSubject* subject = subjects.FindByCompanyID(companyId, false);
    if (subject == nullptr) subject = subjects.FindByCompanyID(companyId, true);
    if (subject == nullptr) {
      subject = &subjects.AddSubject();
      subject->GetCompanyID().SetAsString(companyId);
      subject->GetName().SetAsString(company.GetAttribute("name"));
    }
    subject->GetIsDeleted().SetAsBoolean(false);
  }
}

// A subject may not go while a live attendee of its company holds a self-assessment role, since
// CheckGrant allows that role only for companies that are subjects.
void TScorecardPropertiesModel::RemoveSubjects(const std::vector<TQVScorecardSubject*>& subjects) {
  TQVPermissionRoles& roles = FRules->Roles();
  TQVScorecardAttendeeList& attendees = FCopy->GetAttendees().GetItems();
  for (TQVScorecardSubject* subject : subjects) {
    const std::string companyId = subject->GetCompanyID().GetAsString();
    for (int i = 0; i < attendees.Count(); ++i) {
      TQVScorecardAttendee& attendee = attendees.GetItem(i);
      if (attendee.GetIsDeleted().GetAsBoolean()) continue;
      TQVPermissionRole* role = FindScorecardRole(roles, attendee.GetPermissions().GetPermissionRoleID().GetAsString());
      // Tested before User(), which may send a request: attendees without a self-assessment role
      // cost none.
      if (role == nullptr || !IsSelfAssessmentRole(*role)) continue;
      if (FRules->User(attendee.GetUserID().GetAsString()).GetCompanyID().GetAsString() == companyId)
        throw EQVScorecardError(
            Named(SubjectsNamespace, SErrorSubjectHasSelfAssessmentAttendees, subject->GetName().GetAsString()));
    }
    RemoveScorecardChild(FCopy->GetSubjects().GetItems(), *subject, subject->IsNew());
  }
}

// ---- Attendees ------------------------------------------------------------------------------------------

bool TScorecardPropertiesModel::IsSignedInUser(TQVScorecardAttendee& attendee) {
  return attendee.GetUserID().GetAsString() == FRules->CurrentUser().GetUserID().GetAsString();
}

void TScorecardPropertiesModel::LoadAttendees() {
  // Acts only on a new scorecard outside a child subdomain, where the signed-in user becomes an
  // attendee with a first role. Calling it again adds nothing, because the user is then found.
  if (!FCopy->IsNew() || FChildSubdomain) return;
  TQVUser& user = FRules->CurrentUser();
  const std::string userId = user.GetUserID().GetAsString();
  if (FCopy->GetAttendees().FindByUserID(userId) != nullptr) return;
  TQVPermissionRole* role = FRules->FindAssignableRole(user);
  // Raised before the row is added, so there is nothing to undo.
  if (role == nullptr) throw EQVScorecardError(Text(AttendeesNamespace, SErrorCannotGrantSelfAnyRoles));
  TQVScorecardAttendee& attendee = FCopy->GetAttendees().AddAttendee();
  attendee.AssignUser(user);
  attendee.GetPermissions().GetPermissionRoleID().SetAsString(role->GetPermissionRoleID().GetAsString());
}

TQVPermissionRole* TScorecardPropertiesModel::RoleOf(TQVScorecardAttendee& attendee) {
  return FindScorecardRole(FRules->Roles(), attendee.GetPermissions().GetPermissionRoleID().GetAsString());
}

namespace {
// The two template numbers are not interchangeable: the first goes into the email XML, the second
// into the request's TemplateTypeID.
constexpr int EmailTemplateScorecardAttendees = 19;
constexpr int EmailComposerScorecardTemplateType = 11;
constexpr int EmailRecipientBcc = 2;
}  // namespace

std::vector<TQVScorecardAttendee*> LiveScorecardAttendees(TQVScorecard& scorecard) {
  std::vector<TQVScorecardAttendee*> attendees;
  TQVScorecardAttendeeList& list = scorecard.GetAttendees().GetItems();
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) attendees.push_back(&list.GetItem(i));
  return attendees;
}

TSendEmailRequest ScorecardAttendeesEmail(TQVScorecard& scorecard, const std::vector<TQVScorecardAttendee*>& attendees,
                                          TQVPermissionRoles* roles) {
  const TXMLNode email = NewEmailXML(EmailTemplateScorecardAttendees, "", "", "");
  for (TQVScorecardAttendee* attendee : attendees) {
    if (attendee->GetIsDeleted().GetAsBoolean()) continue;
    const TXMLNode recipient = AddEmailRecipient(email, EmailRecipientBcc, attendee->GetScorecardAttendeeID().GetAsString(),
                                                 attendee->GetEmail().GetAsString());
    recipient.SetAttribute("userid", attendee->GetUserID().GetAsString());
    recipient.SetAttribute("firstname", attendee->GetFirstName().GetAsString());
    recipient.SetAttribute("lastname", attendee->GetLastName().GetAsString());
    recipient.SetAttribute("companyname", attendee->GetCompanyName().GetAsString());
    TQVPermissionRole* role =
        roles ? FindScorecardRole(*roles, attendee->GetPermissions().GetPermissionRoleID().GetAsString()) : nullptr;
    // Set even when no role is known or roles is null: the attribute is then empty rather than
    // absent.
    recipient.SetAttribute("access", role ? role->GetName().GetAsString() : std::string());
  }
  TSendEmailRequest request;
  request.EmailXML = email;
  request.TemplateTypeID = EmailComposerScorecardTemplateType;
  request.DataFields.push_back({"Scorecard", LoadXML(scorecard.GetHeaderXML())});
  return request;
}

std::string TScorecardPropertiesModel::RoleName(TQVScorecardAttendee& attendee) {
  TQVPermissionRole* role = RoleOf(attendee);
  return role ? role->GetName().GetAsString() : std::string();
}

std::vector<TQVScorecardAttendee*> TScorecardPropertiesModel::Attendees(int sortColumn) {
  // The comparison below tests only for name and company and takes the rest as access, so an
  // unknown column has to be stopped here.
  if (sortColumn < AttendeeSortName || sortColumn > AttendeeSortAccess)
    throw EQVScorecardError(SErrorInvalidAttendeeSortColumn);
  std::vector<TQVScorecardAttendee*> attendees;
  TQVScorecardAttendeeList& list = FCopy->GetAttendees().GetItems();
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) attendees.push_back(&list.GetItem(i));
  std::stable_sort(attendees.begin(), attendees.end(), [&](TQVScorecardAttendee* a, TQVScorecardAttendee* b) {
    if (sortColumn == AttendeeSortName)
      return AnsiCompareText(a->GetLastName().GetAsString(), b->GetLastName().GetAsString()) < 0;
    if (sortColumn == AttendeeSortCompany)
      return AnsiCompareText(a->GetCompanyName().GetAsString(), b->GetCompanyName().GetAsString()) < 0;
    TQVPermissionRole* ra = RoleOf(*a);
    TQVPermissionRole* rb = RoleOf(*b);
    // Access order is by user type, then by the role's sort order: (1, 5) comes before (2, 1). An
    // attendee without a known role gets (-1, 0) and so goes ahead of types from 0 up.
    const auto key = [](TQVPermissionRole* role) {
      return role ? std::make_pair(RoleUserType(*role), role->GetSortOrder().GetAsInteger()) : std::make_pair(-1, 0);
    };
    return key(ra) < key(rb);
  });
  return attendees;
}

std::vector<TScorecardAccessEntry> TScorecardPropertiesModel::AccessEntries() {
  std::vector<TScorecardAccessEntry> entries;
  TQVPermissionRoleList& roles = FRules->Roles().GetRoleList();
  for (int i = 0; i < roles.Count(); ++i) {
    TQVPermissionRole& role = roles.GetItem(i);
    // A separator goes between neighbours of different user type: types 1, 1, 2 give name, name,
    // separator, name. The empty test prevents one at the top when the leading roles are deleted.
    if (i > 0 && !entries.empty() && RoleUserType(roles.GetItem(i - 1)) != RoleUserType(role))
      entries.push_back({true, {}, 0});
    if (role.GetIsDeleted().GetAsBoolean()) continue;
    entries.push_back({false, role.GetName().GetAsString(), role.GetPermissionRoleID().GetAsInteger()});
  }
  return entries;
}

void TScorecardPropertiesModel::CheckGrant(TQVScorecardAttendee& attendee, TQVPermissionRole& role) {
  // Keeping the present role is always allowed, so a selection that includes the signed-in user
  // passes when that user already has the role; a change to one's own role is refused below.
  if (attendee.GetPermissions().GetPermissionRoleID().GetAsString() == role.GetPermissionRoleID().GetAsString()) return;
  const std::string name = AttendeeName(attendee);
  if (IsSignedInUser(attendee)) throw EQVScorecardError(Text(AttendeesNamespace, SErrorCannotChangeOwnRole));
  if (!FRules->CurrentUserCanGrantRole(role))
    throw EQVScorecardError(Text(AttendeesNamespace, SErrorCannotGrantScorecardRole));
  // When the signed-in user is also an attendee, that attendee's permissions on this scorecard
  // must allow the grant too, besides the test above.
  if (TQVScorecardAttendee* self = FCopy->GetAttendees().FindByUserID(FRules->CurrentUser().GetUserID().GetAsString()))
    if (!FRules->CanGrantRole(self->GetPermissions(), role))
      throw EQVScorecardError(Text(AttendeesNamespace, SErrorAttendeeCannotGrantRole));
  TQVUser& user = FRules->User(attendee.GetUserID().GetAsString());
  if (!FRules->RoleFitsUserRights(user, role))
    throw EQVScorecardError(Named(AttendeesNamespace, SErrorCannotBeGrantedRole, name));
  if (IsSelfAssessmentRole(role) &&
      FCopy->GetSubjects().FindByCompanyID(user.GetCompanyID().GetAsString(), false) == nullptr)
    throw EQVScorecardError(Named(AttendeesNamespace, SErrorCannotHaveSelfAssessmentRole, name));
}

void TScorecardPropertiesModel::GrantRole(const std::vector<TQVScorecardAttendee*>& attendees, TQVPermissionRole& role) {
  // Two loops on purpose: all attendees are checked before the first is changed, so one refusal
  // leaves every role as it was.
  for (TQVScorecardAttendee* attendee : attendees) CheckGrant(*attendee, role);
  for (TQVScorecardAttendee* attendee : attendees)
    attendee->GetPermissions().GetPermissionRoleID().SetAsString(role.GetPermissionRoleID().GetAsString());
}

void TScorecardPropertiesModel::AddAttendees(const std::string& usersXml) {
  TQVScorecardAttendees& attendees = FCopy->GetAttendees();
  for (const TXMLNode& picked : PickedElements(usersXml, "user")) {
    const std::string userId = picked.GetAttribute("userid");
    if (userId.empty()) continue;
    TQVScorecardAttendee* attendee = attendees.FindByUserID(userId);
    // Only a user without a row gets one, and a role with it; an attendee found here keeps the
    // role already held.
    if (attendee == nullptr) {
      TQVUser& user = FRules->User(userId);
      TQVScorecardAttendee& added = attendees.AddAttendee();
      added.AssignUser(user);
      TScorecardPermissionsHelper helper(*FRules);
      helper.Init(*FCopy, user);
      TQVPermissionRole* role = helper.FindRole(user);
      if (role == nullptr) {
        // The row exists before a role is sought, so it has to come out again on failure. The
        // message is built from user, which is not part of the removed row.
        attendees.GetItems().Remove(added);
        throw EQVScorecardError(
            Named(AttendeesNamespace, SErrorUserCannotGrantAnyRoles, user.GetDisplayNameWithCompany()));
      }
      added.GetPermissions().GetPermissionRoleID().SetAsString(role->GetPermissionRoleID().GetAsString());
      attendee = &added;
    }
    attendee->GetIsDeleted().SetAsBoolean(false);
  }
}

void TScorecardPropertiesModel::RemoveAttendees(const std::vector<TQVScorecardAttendee*>& attendees) {
  // Checked over the whole selection first, so a selection containing the signed-in user removes
  // nobody.
  for (TQVScorecardAttendee* attendee : attendees)
    if (IsSignedInUser(*attendee)) throw EQVScorecardError(Text(AttendeesNamespace, SErrorCannotRemoveSelf));
  for (TQVScorecardAttendee* attendee : attendees)
    RemoveScorecardChild(FCopy->GetAttendees().GetItems(), *attendee, attendee->IsNew());
}

void TScorecardPropertiesModel::ValidateAttendees() {
  TQVPermissionRoles& roles = FRules->Roles();
  // One live attendee with the edit right is enough. The role test comes first because the
  // permission call raises when an attendee's role does not fit the roles.
  for (TQVScorecardAttendee* attendee : Attendees())
    if (RoleOf(*attendee) != nullptr && HasScorecardAttendeePermission(*attendee, PermissionScorecardEdit, roles)) return;
  throw EQVScorecardError(Text(AttendeesNamespace, SErrorNoAdministrator));
}

void TScorecardPropertiesModel::ReplaceAttendees(TQVScorecardAttendees& attendees) {
  FCopy->GetAttendees().SetXML(attendees.GetXML());
}

// ---- Metrics ---------------------------------------------------------------------------------------------

std::vector<TQVScorecardMetricDefinition*> TScorecardPropertiesModel::MetricRows(
    TQVScorecardMetricDefinitions& definitions) {
  std::vector<TQVScorecardMetricDefinition*> rows;
  TQVScorecardMetricDefinitionList& list = definitions.GetItems();
  for (int i = 0; i < list.Count(); ++i) {
    TQVScorecardMetricDefinition& definition = list.GetItem(i);
    if (!definition.GetIsDeleted().GetAsBoolean() && definition.GetIsEnabled().GetAsBoolean()) rows.push_back(&definition);
  }
  std::stable_sort(rows.begin(), rows.end(), [](TQVScorecardMetricDefinition* a, TQVScorecardMetricDefinition* b) {
    return AnsiCompareText(a->GetFieldName().GetAsString(), b->GetFieldName().GetAsString()) < 0;
  });
  return rows;
}

// Also returns a metric marked deleted, so callers test the mark: IsMetricChecked takes it as
// unchecked and ToggleMetric revives it.
TQVScorecardMetric* TScorecardPropertiesModel::FindMetric(const std::string& definitionId) {
  TQVScorecardMetricList& list = FCopy->GetMetrics().GetItems();
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i).GetScorecardMetricDefinitionID().GetAsString() == definitionId) return &list.GetItem(i);
  return nullptr;
}

bool TScorecardPropertiesModel::IsMetricChecked(TQVScorecardMetricDefinition& definition) {
  TQVScorecardMetric* metric = FindMetric(definition.GetScorecardMetricDefinitionID().GetAsString());
  return metric != nullptr && !metric->GetIsDeleted().GetAsBoolean();
}

// Flips between three states: a live metric is removed, one marked deleted is revived, an absent
// one is added. Toggling a stored metric twice marks and then unmarks the same row; an unplaced
// one is added and then dropped.
void TScorecardPropertiesModel::ToggleMetric(TQVScorecardMetricDefinition& definition) {
  const std::string id = definition.GetScorecardMetricDefinitionID().GetAsString();
  TQVScorecardMetric* metric = FindMetric(id);
  if (metric != nullptr && !metric->GetIsDeleted().GetAsBoolean()) {
    // FNewMetrics holds the metrics added through this model, which decides between dropping and
    // marking. The pointer is erased before the row goes, so the set keeps none to a removed row.
    const bool isNew = FNewMetrics.erase(metric) > 0;
    RemoveScorecardChild(FCopy->GetMetrics().GetItems(), *metric, isNew);
    return;
  }
  if (metric == nullptr) {
    metric = &FCopy->GetMetrics().AddMetric();
    metric->GetScorecardMetricDefinitionID().SetAsString(id);
    FNewMetrics.insert(metric);
  }
  metric->GetIsDeleted().SetAsBoolean(false);
}

// ---- TScorecardSelfAssessmentModel --------------------------------------------------------------------

TScorecardSelfAssessmentModel::TScorecardSelfAssessmentModel(TQVScorecard& scorecard, IScorecardRoleRules& rules)
    : FRules(&rules) {
  FCopy = TQVDataObjectFactory::CreateObjectFromXML<TQVScorecard>(scorecard.GetXML(), true);
}

TScorecardSelfAssessmentModel::~TScorecardSelfAssessmentModel() {
  // Rows point at users inside FCompanies, so they go first.
  FRows.clear();
  FCompanies.reset();
}

std::string TScorecardSelfAssessmentModel::CompanyIDs() {
  std::string ids;
  TQVScorecardSubjectList& subjects = FCopy->GetSubjects().GetItems();
  // Each id is followed by a comma, the last too: 12 and 15 give "12,15,". The text is empty
  // exactly when there are no subjects, which Request relies on.
  for (int i = 0; i < subjects.Count(); ++i) ids += subjects.GetItem(i).GetCompanyID().GetAsString() + ",";
  return ids;
}

void TScorecardSelfAssessmentModel::Request(TQuarnelServer& session) {
  auto companies =
      TQVDataObjectFactory::CreateObjectFromXML<TQVCompanies>("<qn:companies xmlns:qn=\"quarnel-node-2.2\"/>", true);
  const std::string ids = CompanyIDs();
  // Without subjects there are no companies to ask for: the list stays empty.
  if (!ids.empty()) {
    companies->GetCompanyIDs().SetAsString(ids);
    RequestDataObject(session, *companies);
  }
  // Load comes before the move, so the old rows are cleared while the old companies still exist.
  // Moving the pointer does not move the companies, so the new rows stay valid. A request that
  // raises never gets here and leaves the earlier list in place.
  Load(*companies);
  FCompanies = std::move(companies);
}

void TScorecardSelfAssessmentModel::Load(TQVCompanies& companies) {
  FRows.clear();
  TQVCompanyList& list = companies.GetList();
  for (int c = 0; c < list.Count(); ++c) {
    TQVCompany& company = list.GetItem(c);
    // A company without the flag counts as enabled; only a stored false skips it, with all its
    // users.
    if (company.GetIsEnabled().HasValue() && !company.GetIsEnabled().GetAsBoolean()) continue;
    TQVUserList& users = company.GetUsers().GetUserList();
    for (int u = 0; u < users.Count(); ++u) {
      TQVUser& user = users.GetItem(u);
      if (!user.GetIsEnabled().GetAsBoolean()) continue;
      // The user's company id may be missing in the listing: the company it is listed under is its own.
      if (!user.GetCompanyID().HasValue()) user.GetCompanyID().SetAsString(company.GetCompanyID().GetAsString());
      // Toggle hands these values on: the helper looks the company id up among the subjects and,
      // without a match, rules out the self-assessment role it is required to find.
      if (user.GetCompanyName().GetAsString().empty()) user.GetCompanyName().SetAsString(company.GetName().GetAsString());
      FRows.push_back({&user, company.GetName().GetAsString()});
    }
  }
  Sort(0, true);
}

TQVScorecardAttendee* TScorecardSelfAssessmentModel::AttendeeOf(const TRow& row) {
  return FCopy->GetAttendees().FindByUserID(row.User->GetUserID().GetAsString());
}

bool TScorecardSelfAssessmentModel::IsChecked(const TRow& row) {
  TQVScorecardAttendee* attendee = AttendeeOf(row);
  return attendee != nullptr && !attendee->GetIsDeleted().GetAsBoolean();
}

std::string TScorecardSelfAssessmentModel::RoleName(const TRow& row) {
  TQVScorecardAttendee* attendee = AttendeeOf(row);
  if (attendee == nullptr) return {};
  TQVPermissionRole* role =
      FindScorecardRole(FRules->Roles(), attendee->GetPermissions().GetPermissionRoleID().GetAsString());
  return role ? role->GetName().GetAsString() : std::string();
}

void TScorecardSelfAssessmentModel::SetChecked(TRow& row, int state) {
  // State 2 is checked and 1 unchecked; another value raises. A state the row already has changes
  // nothing, so repeated calls do not flip it.
  if (state != 1 && state != 2) throw EQVScorecardError(Translate(SelfAssessmentNamespace, SErrorInvalidCheckboxState));
  if (IsChecked(row) == (state == 2)) return;
  Toggle(row);
}

void TScorecardSelfAssessmentModel::Toggle(TRow& row) {
  TQVScorecardAttendees& attendees = FCopy->GetAttendees();
  TQVScorecardAttendee* attendee = AttendeeOf(row);
  if (IsChecked(row)) {
    RemoveScorecardChild(attendees.GetItems(), *attendee, attendee->IsNew());
    return;
  }
  if (attendee == nullptr) {
    TQVUser& user = *row.User;
    TQVScorecardAttendee& added = attendees.AddAttendee();
    added.AssignUser(user);
    TScorecardPermissionsHelper helper(*FRules);
    helper.Init(*FCopy, user);
    // Must follow Init, which clears the flag. The user gets a self-assessment role or none: with
    // no fitting role the new row is taken out again and the error names the user.
    helper.RequireSelfAssessment = true;
    TQVPermissionRole* role = helper.FindRole(user);
    if (role == nullptr) {
      attendees.GetItems().Remove(added);
      throw EQVScorecardError(
          Named(SelfAssessmentNamespace, SErrorUserCannotGrantAnyRoles, user.GetDisplayNameWithCompany()));
    }
    added.GetPermissions().GetPermissionRoleID().SetAsString(role->GetPermissionRoleID().GetAsString());
    attendee = &added;
  }
  // Reached for a fresh row and for one marked deleted; the latter keeps its earlier role.
  attendee->GetIsDeleted().SetAsBoolean(false);
}

// Column 0 is the company, 1 the full name, another number the role name. The sort is stable, so
// sorting by 1 and then by 0 gives companies with names in order inside each.
void TScorecardSelfAssessmentModel::Sort(int column, bool ascending) {
  const auto key = [&](const TRow& row) -> std::string {
    if (column == 0) return row.Company;
    if (column == 1) return row.User->GetFullName();
    return RoleName(row);
  };
  std::stable_sort(FRows.begin(), FRows.end(), [&](const TRow& a, const TRow& b) {
    const int order = AnsiCompareText(key(a), key(b));
    // Descending uses the opposite comparison instead of reversing the result, so equal rows keep
    // their order in both directions.
    return ascending ? order < 0 : order > 0;
  });
}
