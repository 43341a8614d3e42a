/*
 * Describes the user, subdomain, sign-in, dashboard and gadget classes to the data object
 * framework and holds the few methods that do more than read one attribute. The class descriptions
 * are globals that refer to one another, so item classes are defined before their lists and lists
 * before their parents. RegisterUserDataObjects then makes the element classes known to the
 * registry. Validation reports a problem by raising EQVUsersError, and child objects such as a
 * user's permissions are made on first use and dropped by ClearCache.
 */
#include "client/core/UnitQVUsers.h"

#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

const TQVDataObjectClass TQVUser::ClassInfo = TQVDataObjectClass::Of<TQVUser>("TQVUser").WithElementName("qn:user");

// Takes TQVUser::ClassInfo, which must be initialised by then. Within one source file this follows
// the order of definition, so do not move it above that line.
const TQVDataObjectListClass TQVUserList::ClassInfo =
    TQVDataObjectListClass::Of<TQVUserList>("TQVUserList").WithItemClass(TQVUser::ClassInfo);

// The item name given to WithList is the element name of TQVUser, so renaming "qn:user" means
// changing both places. The other parents with lists repeat their item names in the same way.
const TQVDataObjectClass TQVUsers::ClassInfo =
    TQVDataObjectClass::Of<TQVUsers>("TQVUsers").WithElementName("qn:users").WithList(TQVUserList::ClassInfo, "qn:user");

const TQVDataObjectClass TQVUserResetPassword::ClassInfo =
    TQVDataObjectClass::Of<TQVUserResetPassword>("TQVUserResetPassword").WithElementName("qn:userresetpassword");

const TQVDataObjectClass TQVMasterSubdomain::ClassInfo =
    TQVDataObjectClass::Of<TQVMasterSubdomain>("TQVMasterSubdomain").WithElementName("qn:subdomain");

const TQVDataObjectListClass TQVMasterSubdomainList::ClassInfo =
    TQVDataObjectListClass::Of<TQVMasterSubdomainList>("TQVMasterSubdomainList")
        .WithItemClass(TQVMasterSubdomain::ClassInfo);

const TQVDataObjectClass TQVMasterSubdomains::ClassInfo = TQVDataObjectClass::Of<TQVMasterSubdomains>("TQVMasterSubdomains")
                                                              .WithElementName("qn:subdomains")
                                                              .WithList(TQVMasterSubdomainList::ClassInfo, "qn:subdomain");

const TQVDataObjectClass TQVSubdomainInformation::ClassInfo =
    TQVDataObjectClass::Of<TQVSubdomainInformation>("TQVSubdomainInformation").WithElementName("qn:subdomaininformation");

const TQVDataObjectClass TQVSubdomainEmailSettings::ClassInfo =
    TQVDataObjectClass::Of<TQVSubdomainEmailSettings>("TQVSubdomainEmailSettings")
        .WithElementName("qn:subdomainemailsettings");

const TQVDataObjectClass TQVWebURL::ClassInfo =
    TQVDataObjectClass::Of<TQVWebURL>("TQVWebURL").WithElementName("qn:weburl");

const TQVDataObjectClass TQVCreateAuthenticationToken::ClassInfo =
    TQVDataObjectClass::Of<TQVCreateAuthenticationToken>("TQVCreateAuthenticationToken")
        .WithElementName("qn:createauthenticationtoken");

const TQVDataObjectClass TQVAuthenticateAuthenticationToken::ClassInfo =
    TQVDataObjectClass::Of<TQVAuthenticateAuthenticationToken>("TQVAuthenticateAuthenticationToken")
        .WithElementName("qn:authenticateauthenticationtoken");

const TQVDataObjectClass TQVDashboardURL::ClassInfo =
    TQVDataObjectClass::Of<TQVDashboardURL>("TQVDashboardURL").WithElementName("qn:dashboardurl");

const TQVDataObjectClass TQVDashboard::ClassInfo =
    TQVDataObjectClass::Of<TQVDashboard>("TQVDashboard").WithElementName("qn:dashboard");

const TQVDataObjectClass TQVGadgetInstance::ClassInfo =
    TQVDataObjectClass::Of<TQVGadgetInstance>("TQVGadgetInstance").WithElementName("qn:gadgetinstance");

const TQVDataObjectListClass TQVGadgetInstanceList::ClassInfo =
    TQVDataObjectListClass::Of<TQVGadgetInstanceList>("TQVGadgetInstanceList").WithItemClass(TQVGadgetInstance::ClassInfo);

const TQVDataObjectClass TQVGadgetInstances::ClassInfo = TQVDataObjectClass::Of<TQVGadgetInstances>("TQVGadgetInstances")
                                                             .WithElementName("qn:gadgetinstances")
                                                             .WithList(TQVGadgetInstanceList::ClassInfo,
                                                                       "qn:gadgetinstance");

const TQVDataObjectClass TQVGadgetDefinition::ClassInfo =
    TQVDataObjectClass::Of<TQVGadgetDefinition>("TQVGadgetDefinition").WithElementName("qn:gadgetdefinition");

const TQVDataObjectClass TQVGadget::ClassInfo =
    TQVDataObjectClass::Of<TQVGadget>("TQVGadget").WithElementName("qn:gadget");

const TQVDataObjectListClass TQVGadgetList::ClassInfo =
    TQVDataObjectListClass::Of<TQVGadgetList>("TQVGadgetList").WithItemClass(TQVGadget::ClassInfo);

const TQVDataObjectClass TQVGadgets::ClassInfo = TQVDataObjectClass::Of<TQVGadgets>("TQVGadgets")
                                                     .WithElementName("qn:gadgets")
                                                     .WithList(TQVGadgetList::ClassInfo, "qn:gadget");

// Has the same element name, list class and item name as TQVGadgets. The registry can therefore
// not tell the two apart by element name, and code that wants this class has to name it.
const TQVDataObjectClass TQVDefaultGadgets::ClassInfo = TQVDataObjectClass::Of<TQVDefaultGadgets>("TQVDefaultGadgets")
                                                            .WithElementName("qn:gadgets")
                                                            .WithList(TQVGadgetList::ClassInfo, "qn:gadget");

// ---- TQVUser --------------------------------------------------------------------------------------

void TQVUser::ClearCache() {
  TQVDataObject::ClearCache();
  // Drops the permissions object too, so the next GetPermissions builds it afresh. A reference
  // obtained before this call must not be used any more.
  FPermissions.reset();
}

std::string TQVUser::GetDisplayNameWithCompany() {
  // The blank and the brackets are fixed text around the three values: "Ann", "Lee" and "Acme"
  // give "Ann Lee (Acme)".
  return Format("%s %s (%s)",
                {GetFirstName().GetAsString(), GetLastName().GetAsString(), GetCompanyName().GetAsString()});
}

std::string TQVUser::GetSortName() {
  // Puts the last name first, so that sorting these texts orders users by last name: "Lee, Ann".
  return Format("%s, %s", {GetLastName().GetAsString(), GetFirstName().GetAsString()});
}

std::string TQVUser::GetFullName() {
  return Format("%s %s", {GetFirstName().GetAsString(), GetLastName().GetAsString()});
}

TQVPermissions& TQVUser::GetPermissions() {
  // The user ID and the module are filled in only when the object is made. A later change of the
  // user's ID does not reach a cached permissions object until ClearCache has dropped it.
  if (FPermissions == nullptr) {
    FPermissions = TQVPermissions::CreateChild(*this);
    FPermissions->GetUserID().SetAsString(GetUserID().GetAsString());
    FPermissions->GetPermissionModuleID().SetAsInteger(pmoSubdomain);
  }
  return *FPermissions;
}

// ---- TQVUsers -------------------------------------------------------------------------------------

TQVUser& TQVUsers::AddUser() {
  TQVUserList& list = GetUserList();
  std::unique_ptr<TQVUser> user = TQVUser::CreateNewChild(*this);
  // Has to come before the move below, which leaves the pointer empty. It also means the user
  // already carries the company of this object when it joins the list.
  user->GetCompanyID().SetAsString(GetCompanyID().GetAsString());
  const int index = AddItem(std::move(user));
  // Fetched by the index AddItem returned, since the local pointer no longer holds the user.
  return list.GetItem(index);
}

TQVUser* TQVUsers::FindUser(std::string_view userId) { return GetUserList().FindByKeyAs<TQVUser>(userId); }

// Checks that every entry of the comma-separated ID list is an integer: "12,7" passes, while
// "12,x" raises an error that names "x". The first bad entry ends the check. An empty list has
// nothing to check and passes. The result is never false, so callers must handle the exception
// rather than test the return value.
bool TQVUsers::Validate() {
  TStringList ids;
  ids.SetCommaText(GetUserIDs().GetAsString());
  for (int i = 0; i < ids.Count(); ++i) {
    int value = 0;
    // Only the success of the conversion counts; the parsed number is not used.
    if (!TryStrToInt(ids[i], value)) throw EQVUsersError(Format(Translate(SErrorInvalidUserIDs), {ids[i]}));
  }
  return true;
}

// ---- TQVMasterSubdomain ---------------------------------------------------------------------------

bool TQVMasterSubdomain::Validate() {
  if (GetName().GetAsString().empty()) throw EQVUsersError(Translate(SErrorNoSubdomainName));
  return true;
}

// The list classes are left out, as they are reached through their parents.
void RegisterUserDataObjects() {
  RegisterDataObjectClass(TQVUser::ClassInfo);
  RegisterDataObjectClass(TQVUsers::ClassInfo);
  RegisterDataObjectClass(TQVUserResetPassword::ClassInfo);
  RegisterDataObjectClass(TQVMasterSubdomain::ClassInfo);
  RegisterDataObjectClass(TQVMasterSubdomains::ClassInfo);
  RegisterDataObjectClass(TQVSubdomainInformation::ClassInfo);
  RegisterDataObjectClass(TQVSubdomainEmailSettings::ClassInfo);
  RegisterDataObjectClass(TQVWebURL::ClassInfo);
  RegisterDataObjectClass(TQVCreateAuthenticationToken::ClassInfo);
  RegisterDataObjectClass(TQVAuthenticateAuthenticationToken::ClassInfo);
  RegisterDataObjectClass(TQVDashboardURL::ClassInfo);
  RegisterDataObjectClass(TQVDashboard::ClassInfo);
  RegisterDataObjectClass(TQVGadgetInstance::ClassInfo);
  RegisterDataObjectClass(TQVGadgetInstances::ClassInfo);
  RegisterDataObjectClass(TQVGadgetDefinition::ClassInfo);
  RegisterDataObjectClass(TQVGadget::ClassInfo);
  // Must stay ahead of TQVDefaultGadgets, which has the same element name: the first to register
  // keeps it, and swapping the two would change the class that "qn:gadgets" stands for.
  RegisterDataObjectClass(TQVGadgets::ClassInfo);
  // Ignored by the registry: TQVGadgets holds the name already.
  RegisterDataObjectClass(TQVDefaultGadgets::ClassInfo);
}
