/*
 * Holds the state behind a user editing wizard: it loads a user element, checks and changes its
 * names, role, profile and password, and sends the result to the service. One element, FUser,
 * carries the data from loading to saving, with edited text kept in Fields until GetUserXML writes
 * it back. Profiles must be loaded before a user, because LoadUser looks up the user's profile in
 * that list, and BeginShow builds an empty element when no user was loaded. On saving, GetUserXML
 * feeds SaveUser, whose answer supplies the user id that AfterSave and OfferPasswordResetEmail
 * need. Profile edits are only held in memory until AfterSave sends them.
 */
#include "client/admin/UnitUserProperties.h"

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitEmailEntryPoints.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/UnitSMUtilities.h"
#include "client/documents/UnitQuarnelEmailMessages.h"
#include "client/shell/UnitEmailAddresses.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Must stay equal to the namespace spelled out in the XML literals below. If they differed,
// ServiceChild would not find what EnsureServiceChild creates, and each call would append another
// element.
constexpr const char* QnNamespace = "quarnel-node-2.2";

// Throws instead of returning null, so Request and Update fail with a readable message when there
// is no connection.
TQuarnelServer& Session() {
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to a server.");
  return *GQuarnelServer;
}

// Sends a query and parses the reply; changes to stored data go through Update, which uses the
// session's separate SendUpdate call.
TXMLNode Request(const std::string& xml) {
  TQuarnelServer& session = Session();
  const std::string reply = session.SendRequest(xml);
  return session.ParseReply(reply);
}

TXMLNode Update(const std::string& xml) {
  TQuarnelServer& session = Session();
  std::string reply;
  session.SendUpdate(xml, reply);
  return session.ParseReply(reply);
}

// Null without loaded permissions, so callers hand the missing set on to the grant check.
TXMLNode CurrentUserSet() {
  if (!GQuarnelPermissions) return {};
  return GQuarnelPermissions->GetConnectionPermissions().Current().GetCurrentUserPermissionSet();
}

// Matches by local name and namespace, so the prefix used in a reply does not matter. A null node
// gives a null result, which lets callers chain lookups without testing first.
TXMLNode ServiceChild(const TXMLNode& node, const char* localName) {
  if (!node) return {};
  for (TXMLNode child = node.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.BaseName() == localName && child.NamespaceURI() == QnNamespace)
      return child;
  return {};
}

// Finds or creates. Use the returned node for further edits: it is the one attached to the parent,
// not the one parsed from the literal. The parent itself must not be null.
TXMLNode EnsureServiceChild(const TXMLNode& node, const char* localName) {
  if (TXMLNode child = ServiceChild(node, localName)) return child;
  return node.AppendChild(
      LoadXML(std::string("<qn:") + localName + " xmlns:qn=\"quarnel-node-2.2\" />"));
}

// The element of an answer: the answer itself when it has the name, else its first such child.
TXMLNode AnswerElement(const TXMLNode& answer, const char* localName) {
  if (!answer) return {};
  // The answer itself is matched by local name alone, whereas a child must also be in the service
  // namespace.
  if (answer.BaseName() == localName) return answer;
  return ServiceChild(answer, localName);
}

}  // namespace

std::string UserPropertiesText(const char* literal) { return Translate(UserPropertiesTextNamespace, literal); }

// The "no profile" entry is there from the start, so index 0 is valid even before LoadProfiles
// runs.
TUserProperties::TUserProperties(IUserPropertiesPrompts& prompts) : FPrompts(prompts) {
  FProfileTypeNames = {UserPropertiesText(SNoProfileText)};
}

// ---- Loading --------------------------------------------------------------------------------------

void TUserProperties::LoadProfiles() {
  // The whole answer is kept beside the filtered list, because LoadUser also searches it for
  // profiles that the list leaves out.
  FProfilesAnswer = Request("<qn:getprofiles xmlns:qn=\"quarnel-node-2.2\" />");
  FProfiles.clear();
  FProfileTypeNames = {UserPropertiesText(SNoProfileText)};
  if (FProfilesAnswer) {
    for (TXMLNode child = FProfilesAnswer.FirstChild(); child; child = child.NextSibling()) {
      if (child.NodeType() != NODE_ELEMENT || child.BaseName() != "profile") continue;
      // Only type 1 profiles can be chosen. Names run one ahead of profiles, since name 0 is "no
      // profile": FProfiles[0] belongs to FProfileTypeNames[1]. Both vectors must grow together,
      // or ProfileIdOf returns the wrong id.
      if (child.GetAttribute("profiletypeid") != "1") continue;
      FProfiles.push_back(child);
      FProfileTypeNames.push_back(child.GetAttribute("name"));
    }
  }
  if (FProfiles.empty()) throw EQuarnelError(UserPropertiesText(SErrorNoProfiles));
}

// Call before BeginShow, which puts the company id and user type into the new element and keeps
// the company name.
void TUserProperties::SetNewUser(const std::string& companyId, int userType, const std::string& companyName) {
  FCompanyId = companyId;
  FUserType = userType;
  Fields.CompanyName = companyName;
}

// Also run for a new user, on the bare element made by BeginShow; attributes it lacks become empty
// fields. Throws if FillRoles finds no role that the current user may grant.
void TUserProperties::LoadUser(const std::string& xml) {
  FUser = LoadXML(xml);
  EnsureQnSelection(FUser);
  FCompanyId = FUser.GetAttribute("companyid");
  FUserId = FUser.GetAttribute("userid");
  // Has to be set before FillRoles, which selects roles by user type. A missing or non-numeric
  // type counts as 1.
  FUserType = StrToIntDef(FUser.GetAttribute("permissionusertypeid"), 1);
  Fields.FirstName = FUser.GetAttribute("firstname");
  Fields.LastName = FUser.GetAttribute("lastname");
  Fields.UserName = FUser.GetAttribute("username");
  Fields.CompanyName = FUser.GetAttribute("companyname");
  Fields.Telephone = FUser.GetAttribute("telephone");
  Fields.Email = FUser.GetAttribute("email");
  Fields.Notes = FUser.GetAttribute("notes");
  // Only an explicit "0" disables the user; a missing attribute leaves the account enabled.
  Fields.Disabled = FUser.GetAttribute("isenabled") == "0";
  const TXMLNode permissions = ServiceChild(FUser, "permissions");
  FillRoles(permissions ? permissions.GetAttribute("permissionroleid") : std::string());
  // The accepted role is what ChangeRole falls back to when a change is refused.
  FAcceptedRole = FRoleIndex;
  FGenerateVisible = Fields.UserName.empty();
  FStoredRevision = FUser.HasAttribute("profilerevision") ? FUser.GetAttribute("profilerevision") : "0";

  // While this flag is set, ChangeProfileType returns at once, so filling the selection cannot
  // raise its confirmation or alter the profile flags.
  FFilling = true;
  const std::string profileId = FUser.GetAttribute("profileid");
  FProfileIndex = 0;
  if (!profileId.empty()) {
    // The id is compared, never put into a path.
    TXMLNode found;
    if (FProfilesAnswer)
      for (TXMLNode child = FProfilesAnswer.FirstChild(); child && !found; child = child.NextSibling())
        if (child.NodeType() == NODE_ELEMENT && child.BaseName() == "profile" &&
            child.GetAttribute("profileid") == profileId)
          found = child;
    if (found) {
      // The selection is found by name, starting at 1 to skip the "no profile" entry. A profile
      // found in the answer but not of type 1 normally has no name in the list, and the index then
      // stays 0.
      const std::string name = found.GetAttribute("name");
      for (size_t i = 1; i < FProfileTypeNames.size(); ++i)
        if (FProfileTypeNames[i] == name) {
          FProfileIndex = static_cast<int>(i);
          break;
        }
    } else {
      // An unknown profile id is reported, and the first real profile is taken instead, or "no
      // profile" when the list holds nothing else.
      FPrompts.Inform(UserPropertiesText(SPromptProfileNotFound));
      FProfileIndex = FProfileTypeNames.size() > 1 ? 1 : 0;
    }
  }
  FFilling = false;
  FAcceptedProfile = FProfileIndex;
}

void TUserProperties::BeginShow() {
  // Has to be read before LoadUser below fills FUser; afterwards a new user could not be told from
  // a stored one. CheckUserPage relies on it for the duplicate search.
  FNewUser = !FUser;
  FNoStoredProfile = FNewUser;
  FRestartRevision = false;
  FPasswordReset = false;
  FForcePressed = false;
  FProfileReplaced = FNewUser;
  ApplyProfileFlags();
  if (!FUser) {
    const std::string xml = Format(
        "<qn:user xmlns:qn=\"quarnel-node-2.2\" companyid=\"%s\" permissionusertypeid=\"%d\" profilerevision=\"0\" />",
        {QuarnelEscapeAttribute(FCompanyId), FUserType});
    // LoadUser overwrites the company name from the element, which does not carry it yet, so the
    // name is saved here and then put back into both the field and the element.
    const std::string companyName = Fields.CompanyName;
    LoadUser(xml);
    Fields.CompanyName = companyName;
    FUser.SetAttribute("companyname", companyName);
  }
}

std::string TUserProperties::LastLoginText() const {
  const std::string iso = FUser ? FUser.GetAttribute("lastlogintime") : std::string();
  if (iso.empty()) return UserPropertiesText(SNotLoggedIn);
  try {
    return FormatDateTime("c", ISOUTCToLocalDateTime(iso));
  } catch (const std::exception&) {
    // A time that cannot be converted is shown as stored rather than stopping the window.
    return iso;
  }
}

// Gives the user's own classification element unchanged, or an empty one tied to the company when
// the user has none.
std::string TUserProperties::ClassificationXml() const {
  if (const TXMLNode own = ServiceChild(FUser, "subdomainclassification")) return own.Xml();
  return Format("<qn:subdomainclassification xmlns:qn=\"quarnel-node-2.2\" subdomainclassdatatypeid=\"%d\" "
                "applicationid=\"%s\" />",
                {1, QuarnelEscapeAttribute(FCompanyId)});
}

TXMLNode TUserProperties::SubdomainClasses() const { return ServiceChild(FSubdomainInfo, "subdomainclasses"); }

// False as long as no subdomain information is present, so the e-mail checks that depend on it are
// skipped.
bool TUserProperties::UsesEmailNames() const {
  return FSubdomainInfo && FSubdomainInfo.GetAttribute("usernamegenerationtypeid") == "1";
}

// ---- Roles ----------------------------------------------------------------------------------------

void TUserProperties::FillRoles(const std::string& currentRoleId) {
  FRoles.clear();
  FRoleNames.clear();
  FRoleIndex = -1;
  const TXMLNode roles = GQuarnelPermissions ? GQuarnelPermissions->GetRoles() : TXMLNode();
  if (roles) {
    EnsureQnSelection(roles);
    // Lists roles with a permission set for module 0 and this user type. A deleted role is left
    // out unless the user still holds it, so that the present assignment can be shown.
    const std::string xpath = Format(
        "qn:permissionrole[(qn:permissionset[(@permissionmoduleid = \"%d\") and (@permissionusertypeid = \"%d\")]) "
        "and ((@isdeleted = \"%d\") or (@permissionroleid = %s))]",
        {0, FUserType, 0, XPathStringLiteral(currentRoleId)});
    for (const TXMLNode& role : roles.SelectNodes(xpath)) {
      FRoles.push_back(role);
      const std::string name = role.GetAttribute("name");
      FRoleNames.push_back(role.GetAttribute("isdeleted") == "1"
                               ? Format(UserPropertiesText(SDeletedPermissionRole), {name})
                               : name);
    }
  }
  for (size_t i = 0; i < FRoles.size(); ++i)
    if (!currentRoleId.empty() && FRoles[i].GetAttribute("permissionroleid") == currentRoleId) {
      FRoleIndex = static_cast<int>(i);
      // A user's own role is never swapped silently for another: if the current user may not grant
      // it, loading stops here.
      if (!CanGrantRole(FRoleIndex)) throw EQuarnelError(UserPropertiesText(SErrorCannotGrantUsersRole));
      return;
    }
  for (size_t i = 0; i < FRoles.size(); ++i)
    if (FRoles[i].GetAttribute("isdefault") == "1") {
      FRoleIndex = static_cast<int>(i);
      break;
    }
  // The default role is used only if it may be granted; otherwise the search starts again from the
  // first role. If none qualifies, the function throws, so a normal return leaves a valid index.
  if (FRoleIndex >= 0 && CanGrantRole(FRoleIndex)) return;
  FRoleIndex = -1;
  for (size_t i = 0; i < FRoles.size(); ++i)
    if (CanGrantRole(static_cast<int>(i))) {
      FRoleIndex = static_cast<int>(i);
      return;
    }
  throw EQuarnelError(UserPropertiesText(SErrorCannotGrantDefaultRole));
}

// An index out of range, such as the -1 for no selection, gives a null set, which CanGrantRole
// treats as not grantable.
TXMLNode TUserProperties::RoleSet(int index) const {
  if (index < 0 || index >= static_cast<int>(FRoles.size())) return {};
  return ServiceChild(FRoles[static_cast<size_t>(index)], "permissionset");
}

bool TUserProperties::CanGrantRole(int index) const {
  const TXMLNode set = RoleSet(index);
  return set && CanGrantPermissionSet(CurrentUserSet(), set);
}

// A new user has an empty id and so never counts as the connected user.
bool TUserProperties::IsOwnUser() const {
  return GQuarnelServer && !FUserId.empty() && FUserId == GQuarnelServer->UserId();
}

// Each refusal restores FRoleIndex before throwing, so the window can show the accepted role
// again.
void TUserProperties::ChangeRole(int index) {
  if (IsOwnUser()) {
    FRoleIndex = FAcceptedRole;
    throw EQuarnelError(UserPropertiesText(SErrorCannotChangeOwnPermissions));
  }
  // The old role is checked as well as the new one: someone who may not grant a user's present
  // role may not take it away either.
  if (!CanGrantRole(FAcceptedRole) || !CanGrantRole(index)) {
    FRoleIndex = FAcceptedRole;
    throw EQuarnelError(UserPropertiesText(SErrorCannotCreateSysAdmin));
  }
  FRoleIndex = index;
  FAcceptedRole = index;
}

// All permission checks run before the editor opens, and a cancelled editor leaves the user
// element untouched.
void TUserProperties::EditOverrides() {
  if (!HasSubdomainPermission(512)) throw EQuarnelError(UserPropertiesText(SErrorCannotOverrideAnyPermissions));
  if (IsOwnUser()) throw EQuarnelError(UserPropertiesText(SErrorCannotChangeOwnPermissions2));
  const TXMLNode permissions = ServiceChild(FUser, "permissions");
  TXMLNode existing;
  if (permissions)
    for (TXMLNode child = permissions.FirstChild(); child; child = child.NextSibling())
      if (child.NodeType() == NODE_ELEMENT && child.BaseName() == "permissionset" &&
          child.HasAttribute("permissionsetid")) {
        // Only a set with its own permissionsetid counts as an existing override; the first one
        // found is edited and later replaced.
        existing = child;
        break;
      }
  const TXMLNode roleSet = RoleSet(FRoleIndex);
  // The check covers the role combined with the existing override, since an override can add to
  // what the role gives.
  const TXMLNode effective = BuildEffectivePermissionSet(roleSet, existing);
  if (!CanGrantPermissionSet(CurrentUserSet(), effective))
    throw EQuarnelError(UserPropertiesText(SErrorCannotOverrideUsersPermissions));
  if (!FOverrideEditor) return;
  std::string result;
  if (!FOverrideEditor(Fields.FirstName + " " + Fields.LastName, roleSet ? roleSet.Xml() : std::string(),
                       existing ? existing.Xml() : std::string(), result))
    return;
  // The permissions element is created only after the editor succeeds. Both it and the new set are
  // marked modified, and the mark goes on the node actually placed in the tree.
  const TXMLNode parent = EnsureServiceChild(FUser, "permissions");
  TXMLNode set = LoadXML(result);
  set = existing ? ReplaceNode(existing, set) : parent.AppendChild(set);
  set.SetAttribute("modified", "true");
  parent.SetAttribute("modified", "true");
}

// ---- Profiles -------------------------------------------------------------------------------------

std::string TUserProperties::ProfileIdOf(int index) const {
  // Index 1 is FProfiles[0]; index 0, "no profile", and anything out of range give an empty id.
  if (index < 1 || index > static_cast<int>(FProfiles.size())) return {};
  return FProfiles[static_cast<size_t>(index - 1)].GetAttribute("profileid");
}

// Can only switch the restart on, never off; BeginShow is where it is cleared. With it set,
// GetUserXML writes revision "0".
void TUserProperties::ApplyProfileFlags() {
  if (!ProfileKept() && FProfileIndex > 0) FRestartRevision = true;
}

void TUserProperties::ChangeProfileType(int index) {
  if (FFilling) return;
  if (ProfileKept() && index != FAcceptedProfile) {
    // A refusal puts the index back. With profile 1 accepted and 2 clicked, refusing ends with
    // index 1 and nothing replaced; agreeing drops the edited XML and ends with index 2 marked as
    // replaced.
    if (FPrompts.ConfirmOKCancel(UserPropertiesText(SPromptChangeProfileType))) {
      FProfileXml.clear();
      FNoStoredProfile = true;
      FProfileReplaced = true;
    } else {
      index = FAcceptedProfile;
    }
  }
  FProfileIndex = index;
  FProfileReplaced = index != FAcceptedProfile;
  ApplyProfileFlags();
}

void TUserProperties::EditProfile() {
  std::string profile;
  // Edits already made in this session are opened again as long as the profile type is still the
  // accepted one; fetching anew would lose them.
  if (!FProfileXml.empty() && FProfileIndex == FAcceptedProfile) {
    profile = FProfileXml;
  } else {
    const std::string userId = FUserId.empty() ? "0" : FUserId;
    // User id "0" is requested for a replaced profile, so the fetch is not made for this user's
    // id; otherwise the user's own id is sent.
    const TXMLNode fetched =
        RequestProfile(StrToIntDef(ProfileIdOf(FProfileIndex), 0), "", FProfileReplaced ? std::string("0") : userId);
    if (!fetched) return;
    profile = fetched.Xml();
  }
  const TXMLNode root = LoadXML(profile);
  root.RemoveAttribute("resultdata");
  // A new user has no id yet, so "0" stands here until AfterSave writes the real one.
  root.SetAttribute("userid", FUserId.empty() ? "0" : FUserId);
  profile = root.Xml();
  if (!FProfileEditor || !FProfileEditor(profile)) return;
  // Reached only when the editor confirms. The edited type becomes the accepted one, and its
  // revision is what GetUserXML writes unless a restart is pending.
  FProfileXml = profile;
  FStoredRevision = LoadXML(profile).GetAttribute("revision");
  FAcceptedProfile = FProfileIndex;
  FNoStoredProfile = false;
  FProfileReplaced = false;
  ApplyProfileFlags();
}

// Sends nothing itself. With no profile XML and the replaced flag set, AfterSave issues the
// clearprofile request once the user is saved.
void TUserProperties::ClearProfile(bool ask) {
  if (ask && !FPrompts.ConfirmOKCancel(UserPropertiesText(SPromptClearProfile))) return;
  FProfileXml.clear();
  FNoStoredProfile = true;
  FProfileReplaced = true;
  ApplyProfileFlags();
}

// Takes effect with the next save: the user is written with revision "0", and an edited profile is
// sent with updaterevision="false".
void TUserProperties::ForceUpdate() {
  FRestartRevision = true;
  FForcePressed = true;
  FPrompts.Inform(UserPropertiesText(SPromptForceUpdate));
}

// ---- User name and password -----------------------------------------------------------------------

void TUserProperties::ValidateNames() {
  // The trimmed names are written back, so a name of blanks counts as empty and later requests
  // carry the trimmed text.
  Fields.FirstName = Trim(Fields.FirstName);
  Fields.LastName = Trim(Fields.LastName);
  if (Fields.FirstName.empty())
    throw EUserFieldError(TUserField::FirstName, UserPropertiesText(SErrorFirstNameTooShort));
  if (Fields.LastName.empty())
    throw EUserFieldError(TUserField::LastName, UserPropertiesText(SErrorLastNameTooShort));
}

// Asks only when a loaded user already has a name, so filling in an empty name needs no
// confirmation.
bool TUserProperties::ConfirmUserNameChange() {
  // The password box shows its mask once a user is loaded.
  if (Fields.UserName.empty() || !FUser) return true;
  return FPrompts.ConfirmOKCancel(UserPropertiesText(SPromptChangeUserName));
}

// Needs FUser, so BeginShow or LoadUser must have run. Names, e-mail and confirmation come before
// the request, so a refusal changes neither name nor password.
void TUserProperties::GenerateUserName() {
  ValidateNames();
  if (UsesEmailNames() && !IsValidEmailAddress(Fields.Email))
    throw EUserFieldError(TUserField::Email, UserPropertiesText(SErrorInvalidEmailForUserName));
  if (!ConfirmUserNameChange()) return;
  const TXMLNode answer = AnswerElement(
      Request(Format("<qn:generateusername xmlns:qn=\"quarnel-node-2.2\" userid=\"%s\" firstname=\"%s\" "
                     "lastname=\"%s\" emailaddress=\"%s\" />",
                     {QuarnelEscapeAttribute(FUserId), QuarnelEscapeAttribute(Fields.FirstName),
                      QuarnelEscapeAttribute(Fields.LastName), QuarnelEscapeAttribute(Fields.Email)})),
      "generateusername");
  if (!answer) return;
  Fields.UserName = answer.GetAttribute("username");
  // The generated password goes into the user element, not into Fields, and so travels with the
  // XML from GetUserXML. A duplicate name is only reported, not rejected.
  FUser.SetAttribute("temporarypassword", answer.GetAttribute("password"));
  FUser.SetAttribute("password", answer.GetAttribute("password"));
  if (answer.GetAttribute("isduplicate") == "1")
    FPrompts.Inform(Format(UserPropertiesText(SPromptDuplicateName), {Fields.UserName}));
}

// Uses the same request as GenerateUserName but takes only the password from the answer; the
// returned user name is ignored. The flag set here makes OfferPasswordResetEmail ask after the
// save.
void TUserProperties::ResetPassword() {
  const TXMLNode answer = AnswerElement(
      Request(Format("<qn:generateusername xmlns:qn=\"quarnel-node-2.2\" userid=\"%s\" firstname=\"%s\" "
                     "lastname=\"%s\" />",
                     {QuarnelEscapeAttribute(FUserId), QuarnelEscapeAttribute(Fields.FirstName),
                      QuarnelEscapeAttribute(Fields.LastName)})),
      "generateusername");
  if (!answer) return;
  FUser.SetAttribute("temporarypassword", answer.GetAttribute("password"));
  FUser.SetAttribute("password", answer.GetAttribute("password"));
  FPasswordReset = true;
  FPrompts.Inform(UserPropertiesText(SPromptPasswordReset));
}

// Returns the state really reached: if the user declines to unlock, the name stays locked and the
// caller has to show that.
bool TUserProperties::SetUserNameLocked(bool locked) {
  if (!locked && !ConfirmUserNameChange()) locked = true;
  FUserNameLocked = locked;
  return locked;
}

// ---- Pages ----------------------------------------------------------------------------------------

bool TUserProperties::CheckUserPage() {
  // Only new users are searched for by name. The names may still be empty here, as validation
  // follows, so blank ones are left out of the search. False means the user declined a duplicate;
  // invalid fields throw instead.
  if (FNewUser) {
    const TXMLNode search = LoadXML("<qn:usersearch xmlns:qn=\"quarnel-node-2.2\" />");
    if (!Trim(Fields.FirstName).empty()) search.SetAttribute("firstname", Trim(Fields.FirstName));
    if (!Trim(Fields.LastName).empty()) search.SetAttribute("lastname", Trim(Fields.LastName));
    const TXMLNode answer = Request(search.Xml());
    if (AnswerElement(answer, "user") && !FPrompts.ConfirmOKCancel(UserPropertiesText(SPromptDuplicateUser)))
      return false;
  }
  ValidateUserPage();
  return true;
}

void TUserProperties::ValidateUserPage() {
  ValidateNames();
  // Declining to generate falls through to the length check, so an empty name throws there, as
  // does "ab", while "abc" passes.
  if (Fields.UserName.empty() && FPrompts.ConfirmOKCancel(UserPropertiesText(SPromptGenerateUserName))) {
    GenerateUserName();
  } else if (Fields.UserName.size() < 3) {
    // Unlocked so that the user can type a longer name in the box that gets the focus.
    FUserNameLocked = false;
    throw EUserFieldError(TUserField::UserName, UserPropertiesText(SErrorUserNameTooShort));
  }
  // The name can be empty here only after GenerateUserName ran without yielding one, since a
  // declined prompt has already thrown.
  if (UsesEmailNames() && Fields.UserName.empty())
    throw EUserFieldError(TUserField::Email, UserPropertiesText(SErrorNoEmailAddress));
  // An empty address is allowed, and several are accepted as a list; GenerateUserName is stricter
  // and wants one valid address.
  if (!Fields.Email.empty() && !IsValidEmailAddressList(Fields.Email))
    throw EUserFieldError(TUserField::Email, UserPropertiesText(SErrorInvalidUserEmailAddress));
}

// ---- The user XML and the save --------------------------------------------------------------------

std::string TUserProperties::GetUserXML(const std::string& classificationXml) {
  // Writes into FUser itself, so the fields should be validated first. Passwords placed there by
  // generating or resetting are part of the returned XML.
  FUser.SetAttribute("firstname", Fields.FirstName);
  FUser.SetAttribute("lastname", Fields.LastName);
  FUser.SetAttribute("username", Fields.UserName);
  FUser.SetAttribute("companyname", Fields.CompanyName);
  FUser.SetAttribute("telephone", Fields.Telephone);
  FUser.SetAttribute("email", Fields.Email);
  FUser.SetAttribute("notes", Fields.Notes);
  FUser.SetAttribute("permissionusertypeid", IntToStr(FUserType));
  FUser.SetAttribute("isenabled", Fields.Disabled ? "0" : "1");
  FUser.SetAttribute("profileid", ProfileIdOf(FProfileIndex));
  FUser.SetAttribute("profilerevision", FRestartRevision ? std::string("0") : FStoredRevision);
  const TXMLNode permissions = EnsureServiceChild(FUser, "permissions");
  if (FRoleIndex >= 0) {
    const std::string roleId = FRoles[static_cast<size_t>(FRoleIndex)].GetAttribute("permissionroleid");
    // The mark is set only when the role really differs, so saving without a role change does not
    // flag the permissions.
    if (permissions.GetAttribute("permissionroleid") != roleId) {
      permissions.SetAttribute("permissionroleid", roleId);
      permissions.SetAttribute("modified", "true");
    }
  }
  while (const TXMLNode old = ServiceChild(FUser, "subdomainclassification")) FUser.RemoveChild(old);
  // Earlier classifications are removed first, so the element ends up with just the given one; an
  // empty text leaves the user without any.
  if (!classificationXml.empty()) FUser.AppendChild(LoadXML(classificationXml));
  return FUser.Xml();
}

namespace {

// A copy of the user element without the generated password, which only the save carries.
TXMLNode WithoutPasswords(const TXMLNode& user) {
  if (!user) return {};
  // Parsing the text again gives a separate element, so the caller's node keeps its passwords.
  const TXMLNode copy = LoadXML(user.Xml());
  copy.RemoveAttribute("temporarypassword");
  copy.RemoveAttribute("password");
  return copy;
}

}  // namespace

// An answer without a user element counts as a failed save, because AfterSave needs the id from
// it.
TXMLNode TUserProperties::SaveUser(const std::string& userXml) {
  const TXMLNode answer = AnswerElement(Update(userXml), "user");
  if (!answer) throw EQuarnelError("The service did not return the saved user.");
  return WithoutPasswords(answer);
}

// Runs after SaveUser, since a new user's id is first known from its answer. An edited profile
// takes precedence over clearing, and only one of the two is sent.
TXMLNode TUserProperties::AfterSave(const TXMLNode& answerUser) {
  const std::string userId = answerUser.GetAttribute("userid");
  bool refetch = false;
  if (!FProfileXml.empty()) {
    const TXMLNode profile = LoadXML(FProfileXml);
    profile.SetAttribute("userid", userId);
    if (FRestartRevision) profile.SetAttribute("updaterevision", "false");
    Update(profile.Xml());
    refetch = true;
  } else if (FProfileReplaced) {
    Update(Format("<qn:clearprofile xmlns:qn=\"quarnel-node-2.2\" userid=\"%s\" />", {QuarnelEscapeAttribute(userId)}));
    refetch = true;
  }
  // The request names the user; the password it was saved with stays out of it and out of
  // what the wizard hands back.
  const TXMLNode user = WithoutPasswords(answerUser);
  // The saved answer predates the profile update, so the user is fetched again when a profile was
  // sent or cleared; otherwise the answer is returned without passwords.
  return refetch ? WithoutPasswords(AnswerElement(Request(user.Xml()), "user")) : user;
}

// Does nothing unless ResetPassword succeeded in this session. The address and user id come from
// the saved user, and the e-mail form gets a copy without the password.
void TUserProperties::OfferPasswordResetEmail(const TXMLNode& answerUser) {
  if (!FPasswordReset) return;
  if (!FPrompts.ConfirmOKCancel(UserPropertiesText(SPromptSendPasswordResetEmail))) return;
  // User type "0" gets template 4 and every other type template 1; the same number goes to both
  // the message and the form.
  const int templateType = answerUser.GetAttribute("permissionusertypeid") == "0" ? 4 : 1;
  const TXMLNode email = NewEmailXML(templateType, "", "", "");
  const TXMLNode recipient = AddEmailRecipient(email, 0, "", answerUser.GetAttribute("email"));
  if (recipient) recipient.SetAttribute("userid", answerUser.GetAttribute("userid"));
  ShowSendEmailForm(WithoutPasswords(answerUser), email, templateType);
}
