// Users, subdomains and the service objects: defaults, names, the user's permissions,
// validation and registration.

#include <gtest/gtest.h>

#include "PermissionTestSupport.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVUsers.h"

using namespace permission_test;

namespace {

// The XML namespace declarations are a global shared with the rest of the test program, so the
// fixture swaps in its own for the length of a test and puts the old value back. The class
// registrations made in SetUp are repeated before each test and have no counterpart in TearDown.
class UsersDataObjectsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The old value has to be saved before the assignment below, or TearDown would restore the
    // test's own declarations.
    FSavedNamespaces = GQVDataObjectXMLNamespaces;
    GQVDataObjectXMLNamespaces = QuarnelDataNamespaceDeclarations;
    RegisterUserDataObjects();
  }
  void TearDown() override { GQVDataObjectXMLNamespaces = FSavedNamespaces; }

  // The caller names the class and owns the returned object. The registry test goes through
  // CreateRegisteredDataObject instead, where the element name decides the class.
  template <class T>
  static std::unique_ptr<T> Make(const std::string& xml) {
    return TQVDataObjectFactory::CreateObjectFromXML<T>(WithQn(xml), true);
  }
  // Turns a failure into comparable text. Other exception types are not caught here and fail the
  // test, and a call that returns normally gives a marker that matches none of the expected
  // messages.
  template <class F>
  static std::string FailureText(F&& call) {
    try {
      call();
    } catch (const EQVUsersError& error) {
      return error.Message();
    }
    return "(no failure)";
  }

private:
  std::string FSavedNamespaces;
};

TEST_F(UsersDataObjectsTest, UserDefaultsAndNames) {
  // None of the four flags is present in this XML, so the values checked next are the defaults.
  auto user = Make<TQVUser>("<qn:user userid=\"5\" firstname=\"Ada\" lastname=\"Byron\" companyname=\"Engines\"/>");
  EXPECT_TRUE(user->GetIsEnabled().GetAsBoolean());
  EXPECT_FALSE(user->GetReceived().GetAsBoolean());
  EXPECT_TRUE(user->GetAllowDuplicates().GetAsBoolean());
  EXPECT_FALSE(user->GetIsDuplicate().GetAsBoolean());
  EXPECT_EQ(user->GetDisplayNameWithCompany(), "Ada Byron (Engines)");
  EXPECT_EQ(user->GetSortName(), "Byron, Ada");
  EXPECT_EQ(user->GetFullName(), "Ada Byron");
  EXPECT_EQ(user->GetIDProperty()->GetText(), "5");

  // Both flags are given the opposite of their default, which shows that the getters read the
  // attributes instead of returning constants.
  auto disabled = Make<TQVUser>("<qn:user userid=\"6\" isenabled=\"0\" received=\"1\" permissionusertypeid=\"1\"/>");
  EXPECT_FALSE(disabled->GetIsEnabled().GetAsBoolean());
  EXPECT_TRUE(disabled->GetReceived().GetAsBoolean());
  EXPECT_EQ(disabled->GetPermissionUserTypeID().GetAsInteger(), 1);
}

TEST_F(UsersDataObjectsTest, TheUsersPermissionsAreFoundOrCreatedAndKept) {
  auto user = Make<TQVUser>("<qn:user userid=\"5\"><qn:permissions permissionroleid=\"3\"/></qn:user>");
  TQVPermissions& permissions = user->GetPermissions();
  // Comparing addresses shows that a second call returns the same object, so callers may hold the
  // reference while the user keeps its element.
  EXPECT_EQ(&user->GetPermissions(), &permissions);
  EXPECT_EQ(permissions.GetPermissionRoleID().GetText(), "3");
  // The permissions element above has no userid or module id. The "5" matches the owning user, and
  // the module id reads as "0".
  EXPECT_EQ(permissions.GetUserID().GetText(), "5");
  EXPECT_EQ(permissions.GetPermissionModuleID().GetText(), "0");

  auto bare = Make<TQVUser>("<qn:user userid=\"6\"/>");
  // Called for its side effect: with no child to wrap, the getter adds a permissions element to
  // the user's own XML.
  bare->GetPermissions();
  // Loading the text again proves that the new element is part of the user's XML and not merely a
  // cached object.
  const TXMLNode element = LoadXML(bare->GetXML());
  SetDocumentSelectionNamespaces(element.OwnerDocument(), "xmlns:qn=\"quarnel-node-2.2\"");
  const TXMLNode made = element.SelectSingleNode("qn:permissions");
  ASSERT_FALSE(made.IsEmpty());
  EXPECT_EQ(made.GetAttribute("userid"), "6");
  EXPECT_EQ(made.GetAttribute("permissionmoduleid"), "0");

  // A new element (SetXML) clears the cache: the next call wraps the new child.
  user->SetXML(WithQn("<qn:user userid=\"5\"><qn:permissions permissionroleid=\"4\"/></qn:user>"));
  EXPECT_EQ(user->GetPermissions().GetPermissionRoleID().GetText(), "4");
}

TEST_F(UsersDataObjectsTest, UserListsAddAndFind) {
  auto users = Make<TQVUsers>("<qn:users companyid=\"12\"><qn:user userid=\"1\"/><qn:user userid=\"2\"/></qn:users>");
  EXPECT_EQ(users->GetUserList().Count(), 2);
  ASSERT_NE(users->FindUser("2"), nullptr);
  EXPECT_EQ(users->FindUser("3"), nullptr);
  TQVUser& added = users->AddUser();
  // The new user is given no company here; the "12" matches the companyid of the list it was added
  // to.
  EXPECT_EQ(added.GetCompanyID().GetText(), "12");
  EXPECT_EQ(users->GetUserList().Count(), 3);
  // AddUser appends, so the third user sits at index 2, and the returned reference is the list's
  // own item, not a copy.
  EXPECT_EQ(&users->GetUserList().GetItem(2), &added);
}

// Failure holds just the offending value; the test builds the full message around it.
struct TUserIdsCase {
  const char* UserIds;
  const char* Failure;  // nullptr: valid
};

// Deriving from the plain fixture gives the table cases the same namespace and registration setup.
class UsersValidationTest : public UsersDataObjectsTest, public ::testing::WithParamInterface<TUserIdsCase> {};

TEST_P(UsersValidationTest, UserIds) {
  const TUserIdsCase c = GetParam();
  auto users = Make<TQVUsers>("<qn:users/>");
  users->GetUserIDs().SetAsString(c.UserIds);
  // Validate reports success by returning true and failure by throwing, so the two outcomes need
  // different checks.
  if (c.Failure == nullptr) {
    EXPECT_TRUE(users->Validate());
  } else {
    EXPECT_EQ(FailureText([&] { users->Validate(); }),
              std::string("The list of user IDs cannot contain the value \"") + c.Failure + "\"");
  }
}

// An empty list is valid and a blank between ids is accepted. A quoted entry counts as one value
// and is reported without its quotes. With several bad entries the first is named: "2 x", not "y".
// A fraction such as 5.5 is refused too.
INSTANTIATE_TEST_SUITE_P(Table, UsersValidationTest,
                         ::testing::Values(TUserIdsCase{"", nullptr}, TUserIdsCase{"1,2,3", nullptr},
                                           TUserIdsCase{"1 2, 3", nullptr}, TUserIdsCase{"1,2,x", "x"},
                                           TUserIdsCase{"1,\"2 x\",y", "2 x"}, TUserIdsCase{"4,5.5", "5.5"}));

TEST_F(UsersDataObjectsTest, ASubdomainNeedsAName) {
  auto subdomain = Make<TQVMasterSubdomain>("<qn:subdomain subdomainid=\"3\"/>");
  EXPECT_EQ(FailureText([&] { subdomain->Validate(); }), "Please specify a subdomain name.");
  // The same object is validated again, so an earlier failure must not stick once the name is
  // filled in.
  subdomain->GetName().SetAsString("acme");
  EXPECT_TRUE(subdomain->Validate());
}

TEST_F(UsersDataObjectsTest, ServiceObjects) {
  auto info = Make<TQVSubdomainInformation>(
      "<qn:subdomaininformation subdomainid=\"3\" name=\"acme\" usernamegenerationtypeid=\"2\"/>");
  EXPECT_EQ(info->GetUsernameGenerationTypeID().GetAsInteger(), 2);
  auto dashboard = Make<TQVDashboardURL>("<qn:dashboardurl url=\"https://d.example/a\" postdata=\"a=1&amp;b=2\"/>");
  EXPECT_EQ(dashboard->GetURL().GetAsString(), "https://d.example/a");
  EXPECT_EQ(dashboard->GetPostData().GetAsString(), "a=1&b=2");
  // This class has no id property and returns null, so code that handles data objects in general
  // must test the pointer before using it.
  EXPECT_EQ(dashboard->GetIDProperty(), nullptr);
  auto reset = Make<TQVUserResetPassword>("<qn:userresetpassword userid=\"5\" temporarypassword=\"t\"/>");
  EXPECT_EQ(reset->GetUserID().GetAsInteger(), 5);
  auto subdomains = Make<TQVMasterSubdomains>("<qn:subdomains><qn:subdomain subdomainid=\"1\" name=\"a\"/></qn:subdomains>");
  EXPECT_EQ(subdomains->GetSubdomainList().GetItem(0).GetName().GetAsString(), "a");
}

TEST_F(UsersDataObjectsTest, RegistrySelectsTheFirstClassOfAnElementName) {
  struct TExpected {
    const char* Xml;
    const TQVDataObjectClass* Class;
  };
  const TExpected expected[] = {
      {"<qn:user/>", &TQVUser::ClassInfo},
      {"<qn:users/>", &TQVUsers::ClassInfo},
      {"<qn:userresetpassword/>", &TQVUserResetPassword::ClassInfo},
      {"<qn:subdomain/>", &TQVMasterSubdomain::ClassInfo},
      {"<qn:subdomains/>", &TQVMasterSubdomains::ClassInfo},
      {"<qn:subdomaininformation/>", &TQVSubdomainInformation::ClassInfo},
      {"<qn:subdomainemailsettings/>", &TQVSubdomainEmailSettings::ClassInfo},
      {"<qn:weburl/>", &TQVWebURL::ClassInfo},
      {"<qn:createauthenticationtoken/>", &TQVCreateAuthenticationToken::ClassInfo},
      {"<qn:authenticateauthenticationtoken/>", &TQVAuthenticateAuthenticationToken::ClassInfo},
      {"<qn:dashboardurl/>", &TQVDashboardURL::ClassInfo},
      {"<qn:dashboard/>", &TQVDashboard::ClassInfo},
      {"<qn:gadgetinstance/>", &TQVGadgetInstance::ClassInfo},
      {"<qn:gadgetinstances/>", &TQVGadgetInstances::ClassInfo},
      {"<qn:gadgetdefinition/>", &TQVGadgetDefinition::ClassInfo},
      {"<qn:gadget/>", &TQVGadget::ClassInfo},
      // Never TQVDefaultGadgets: TQVGadgets was registered first under the same name.
      {"<qn:gadgets/>", &TQVGadgets::ClassInfo},
  };
  for (const TExpected& e : expected) {
    auto object = CreateRegisteredDataObject(WithQn(e.Xml));
    // Stops the test here, because the next check dereferences the object.
    ASSERT_NE(object, nullptr) << e.Xml;
    // Classes are compared by the address of their ClassInfo, so a derived class would not pass
    // for its base.
    EXPECT_EQ(&object->ClassType(), e.Class) << e.Xml;
  }
  auto gadgets = CreateRegisteredDataObject(WithQn("<qn:gadgets><qn:gadget/><qn:gadget/></qn:gadgets>"));
  EXPECT_EQ(dynamic_cast<TQVDefaultGadgets*>(gadgets.get()), nullptr);
  // The cast is unchecked and relies on the table above having tied this element name to
  // TQVGadgets.
  EXPECT_EQ(static_cast<TQVGadgets&>(*gadgets).GetGadgetList().Count(), 2);
  EXPECT_TRUE(TQVDefaultGadgets::ClassInfo.InheritsFrom(TQVGadgets::ClassInfo));
  EXPECT_EQ(TQVDefaultGadgets::ClassInfo.ElementName(), "qn:gadgets");
}

}  // namespace
