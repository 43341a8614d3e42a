#pragma once
// Data objects of a subdomain's users, the subdomain itself and a few service objects (web
// addresses, authentication tokens, dashboards and gadgets). The client reads the user classes,
// the subdomain information and the dashboard address; the other classes are registered so
// that answers holding their elements load as typed objects.

#include <memory>
#include <string>
#include <string_view>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQVProperties.h"
#include "platform/rtl/Exceptions.h"

QUARNEL_DECLARE_ERROR(EQVUsersError, EQuarnelError)

// Translated in the namespace of the class that raises them.
inline constexpr const char* SErrorInvalidUserIDs = "_CErrorInvalidUserIDs|The list of user IDs cannot contain the value \"%s\"";
inline constexpr const char* SErrorNoSubdomainName = "_CErrorNoName|Please specify a subdomain name.";

// How the user names of new users are generated (read as a number).
class TQVUsernameGenerationTypeProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
};

// ---- Users ----------------------------------------------------------------------------------------

class TQVUser : public TQVDataObject {
  QV_DATA_OBJECT(TQVUser, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return &GetUserID(); }
  void ClearCache() override;

  TQVIDProperty& GetUserID() { return GetPropertyNoDefault<TQVIDProperty>("userid"); }
  TQVForeignIDProperty& GetCompanyID() { return GetPropertyNoDefault<TQVForeignIDProperty>("companyid"); }
  TQVStringProperty& GetCompanyName() { return Text("companyname"); }
  TQVStringProperty& GetEmail() { return Text("email"); }
  TQVStringProperty& GetFirstName() { return Text("firstname"); }
  TQVStringProperty& GetLastName() { return Text("lastname"); }
  TQVStringProperty& GetSubdomain() { return Text("subdomain"); }
  TQVStringProperty& GetTelephone() { return Text("telephone"); }
  TQVStringProperty& GetNotes() { return Text("notes"); }
  TQVPermissionUserTypeProperty& GetPermissionUserTypeID() {
    return GetPropertyNoDefault<TQVPermissionUserTypeProperty>("permissionusertypeid");
  }
  // False until the full record has been loaded.
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }
  TQVBooleanProperty& GetIsEnabled() { return GetProperty<TQVBooleanProperty>("isenabled", true); }
  TQVForeignIDProperty& GetSupplierNetworkUserID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("suppliernetworkuserid");
  }
  TQVBooleanProperty& GetAllowDuplicates() { return GetProperty<TQVBooleanProperty>("allowduplicates", true); }
  TQVBooleanProperty& GetIsDuplicate() { return GetProperty<TQVBooleanProperty>("isduplicate", false); }
  TQVForeignIDProperty& GetDuplicateUserID() { return GetPropertyNoDefault<TQVForeignIDProperty>("duplicateuserid"); }

  // "First Last (Company)", "Last, First" and "First Last".
  std::string GetDisplayNameWithCompany();
  std::string GetSortName();
  std::string GetFullName();
  // The user's qn:permissions child (found or created, kept until the cache is cleared), with
  // the user's id and module 0.
  TQVPermissions& GetPermissions();

private:
  TQVStringProperty& Text(std::string_view name) { return GetProperty<TQVStringProperty>(name, ""); }

  std::unique_ptr<TQVPermissions> FPermissions;
};

class TQVUserList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVUserList, TQVDataObjectList)

public:
  TQVUser& GetItem(int index) override { return ItemAs<TQVUser>(index); }
};

class TQVUsers : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVUsers, TQVDataObjectListParent)

public:
  // The company whose users are listed.
  TQVForeignIDProperty& GetCompanyID() { return GetPropertyNoDefault<TQVForeignIDProperty>("companyid"); }
  // A comma-separated list of user ids.
  TQVStringProperty& GetUserIDs() { return GetProperty<TQVStringProperty>("userids", ""); }
  TQVUserList& GetUserList() { return GetItemsAs<TQVUserList>(); }

  // A new qn:user of the list's company, added to the list.
  TQVUser& AddUser();
  TQVUser* FindUser(std::string_view userId);
  // Raises the translated invalid-ids text with the first entry of userids that is not an
  // integer; otherwise true.
  bool Validate() override;
};

class TQVUserResetPassword : public TQVDataObject {
  QV_DATA_OBJECT(TQVUserResetPassword, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVForeignIDProperty& GetUserID() { return GetPropertyNoDefault<TQVForeignIDProperty>("userid"); }
  TQVStringProperty& GetTemporaryPassword() { return GetProperty<TQVStringProperty>("temporarypassword", ""); }
};

// ---- Subdomains -----------------------------------------------------------------------------------

class TQVMasterSubdomain : public TQVDataObject {
  QV_DATA_OBJECT(TQVMasterSubdomain, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return &GetSubdomainID(); }
  TQVIDProperty& GetSubdomainID() { return GetPropertyNoDefault<TQVIDProperty>("subdomainid"); }
  TQVStringProperty& GetName() { return GetProperty<TQVStringProperty>("name", ""); }
  // An empty name raises the translated no-name text.
  bool Validate() override;
};

class TQVMasterSubdomainList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVMasterSubdomainList, TQVDataObjectList)

public:
  TQVMasterSubdomain& GetItem(int index) override { return ItemAs<TQVMasterSubdomain>(index); }
};

class TQVMasterSubdomains : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVMasterSubdomains, TQVDataObjectListParent)

public:
  TQVMasterSubdomainList& GetSubdomainList() { return GetItemsAs<TQVMasterSubdomainList>(); }
};

class TQVSubdomainInformation : public TQVDataObject {
  QV_DATA_OBJECT(TQVSubdomainInformation, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return &GetSubdomainID(); }
  TQVIDProperty& GetSubdomainID() { return GetPropertyNoDefault<TQVIDProperty>("subdomainid"); }
  TQVStringProperty& GetName() { return GetProperty<TQVStringProperty>("name", ""); }
  TQVUsernameGenerationTypeProperty& GetUsernameGenerationTypeID() {
    return GetPropertyNoDefault<TQVUsernameGenerationTypeProperty>("usernamegenerationtypeid");
  }
};

class TQVSubdomainEmailSettings : public TQVDataObject {
  QV_DATA_OBJECT(TQVSubdomainEmailSettings, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
};

// ---- Service objects ------------------------------------------------------------------------------

class TQVWebURL : public TQVDataObject {
  QV_DATA_OBJECT(TQVWebURL, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
};

class TQVCreateAuthenticationToken : public TQVDataObject {
  QV_DATA_OBJECT(TQVCreateAuthenticationToken, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return &GetAuthenticationTokenID(); }
  TQVIDProperty& GetAuthenticationTokenID() { return GetPropertyNoDefault<TQVIDProperty>("authenticationtokenid"); }
};

class TQVAuthenticateAuthenticationToken : public TQVDataObject {
  QV_DATA_OBJECT(TQVAuthenticateAuthenticationToken, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
};

// The address of a dashboard page and the form body to post to it.
class TQVDashboardURL : public TQVDataObject {
  QV_DATA_OBJECT(TQVDashboardURL, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVStringProperty& GetURL() { return GetProperty<TQVStringProperty>("url", ""); }
  TQVStringProperty& GetPostData() { return GetProperty<TQVStringProperty>("postdata", ""); }
};

class TQVDashboard : public TQVDataObject {
  QV_DATA_OBJECT(TQVDashboard, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return &GetDashboardID(); }
  TQVIDProperty& GetDashboardID() { return GetPropertyNoDefault<TQVIDProperty>("dashboardid"); }
};

class TQVGadgetInstance : public TQVDataObject {
  QV_DATA_OBJECT(TQVGadgetInstance, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return &GetGadgetInstanceID(); }
  TQVIDProperty& GetGadgetInstanceID() { return GetPropertyNoDefault<TQVIDProperty>("gadgetinstanceid"); }
};

class TQVGadgetInstanceList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVGadgetInstanceList, TQVDataObjectList)

public:
  TQVGadgetInstance& GetItem(int index) override { return ItemAs<TQVGadgetInstance>(index); }
};

class TQVGadgetInstances : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVGadgetInstances, TQVDataObjectListParent)

public:
  TQVGadgetInstanceList& GetGadgetInstanceList() { return GetItemsAs<TQVGadgetInstanceList>(); }
};

class TQVGadgetDefinition : public TQVDataObject {
  QV_DATA_OBJECT(TQVGadgetDefinition, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
};

class TQVGadget : public TQVDataObject {
  QV_DATA_OBJECT(TQVGadget, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
};

class TQVGadgetList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVGadgetList, TQVDataObjectList)

public:
  TQVGadget& GetItem(int index) override { return ItemAs<TQVGadget>(index); }
};

class TQVGadgets : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVGadgets, TQVDataObjectListParent)

public:
  TQVGadgetList& GetGadgetList() { return GetItemsAs<TQVGadgetList>(); }
};

// Shares the element name of TQVGadgets, which is registered first and so wins.
class TQVDefaultGadgets : public TQVGadgets {
  QV_DATA_OBJECT(TQVDefaultGadgets, TQVGadgets)
};

// Registers every class above in the order they are declared (TQVDefaultGadgets after
// TQVGadgets).
void RegisterUserDataObjects();
