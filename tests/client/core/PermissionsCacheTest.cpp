// The typed permission cache against the stand-in service: caches per connection and
// subdomain, the current user's rights, and the rules for giving and granting roles.

#include <gtest/gtest.h>

#include "PermissionTestSupport.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"

using namespace permission_test;

namespace {

// A class whose objects need 501 and 502 to be created.
class TTestGuardedObject : public TQVDataObject {
  QV_DATA_OBJECT(TTestGuardedObject, TQVDataObject)

public:
  // No test here looks a guarded object up by id, so the class has no ID property to offer.
  TQVIDProperty* GetIDProperty() override { return nullptr; }
};

// Both numbers belong to sub-module 4: a permission's number is (sub-module + 1) * 100 + 1 + enum,
// so enum 0 is 501 and enum 1 is 502. Role 2 below has only the second, which makes it fail this
// requirement.
TPermissionConsts GuardedCreate(const TQVDataObjectClass&) { return {501, 502}; }

}  // namespace

// The definition stands outside the unnamed namespace because C++ accepts it in an enclosing one.
// The requirement is tied to psCreate, and HasClassPermissions reads it from here.
const TQVDataObjectClass TTestGuardedObject::ClassInfo =
    TQVDataObjectClass::Of<TTestGuardedObject>("TTestGuardedObject")
        .WithElementName("qn:guarded")
        .WithPermissions(TQVDataObjectClass::psCreate, &GuardedCreate);

namespace {

// Roles of every module; the module-0 roles also carry sub-module 5, which the rules for
// project roles read from a user's subdomain role.
std::vector<TRole> HomeRoles() {
  // Each entry is id, module, user type and permissions, and each permission is sub-module, access
  // bits and grant bits. Bit 0 of sub-module 5 is 601 and bit 1 is 602, so role 23 gives 601 and
  // may grant it, while role 26 gives 601 but may grant 602. The tests depend on the order of 21
  // to 26 and on 22 being the only default, so a new role should not be put between them without
  // checking FindAssignableRole.
  return {
      {1, 0, 0, {{4, 0x3FF, 0x3FF}, {5, 0xFF, 0xFF}}},  // administrator
      {2, 0, 0, {{4, Bits({1}), 0}, {5, Bits({0}), 0}}},
      {9, 0, 1, {{10, Bits({0})}, {11, Bits({0})}}},  // a bidder
      {21, 1, 0, {{5, Bits({0})}}},
      {22, 1, 0, {{5, Bits({0, 1})}}, true},  // the module's default
      {23, 1, 0, {{5, Bits({0}), Bits({0})}}},
      {24, 1, 0, {{5, Bits({0})}}},
      {25, 1, 1, {{11, Bits({0})}}},
      {26, 1, 0, {{5, Bits({0}), Bits({1})}}},
      {40, 3, 0, {{9, Bits({0})}}},
  };
}

// Keeps the order of the list, which the search for an assignable role relies on. A module with no
// roles, such as 2 or 4, gives an empty qn:permissionroles that still names its module.
std::string RolesOfModule(const std::vector<TRole>& roles, int module) {
  std::vector<TRole> selected;
  for (const TRole& role : roles)
    if (role.Module == module) selected.push_back(role);
  return RolesXml(selected, module);
}

// The permissions are those of module 0 on object 7, the root subdomain id of the signed-in world.
// They carry no namespace declaration of their own because the qn:user root already has it.
// Override permissions are laid over those of the role.
std::string UserXml(int userId, int userType, int roleId, const std::vector<TPerm>& overridePerms = {},
                    bool received = true) {
  return "<qn:user xmlns:qn=\"quarnel-node-2.2\" userid=\"" + IntToStr(userId) + "\" permissionusertypeid=\"" +
         IntToStr(userType) + "\" received=\"" + (received ? "1" : "0") + "\" firstname=\"U\" lastname=\"" +
         IntToStr(userId) + "\">" + PermissionsXml(7, 0, roleId, userId, overridePerms, false, false) + "</qn:user>";
}

class PermissionsCacheTest : public ::testing::Test {
protected:
  // World is a member, so the session is already signed in when the cache service starts here. The
  // listed flag is a global and is saved, since several tests switch it on.
  void SetUp() override {
    InitializeQVPermissionsCache();
    FSavedListed = GWithinListedSubdomain;
    GWithinListedSubdomain = false;
  }
  // Runs before World is destroyed, so the caches go while the test session and its service still
  // exist.
  void TearDown() override {
    GWithinListedSubdomain = FSavedListed;
    FinalizeQVPermissionsCache();
  }

  // The service's next data-object answers carry this object.
  void Serve(const std::string& objectXml) {
    World.Service->SetAnswer("requestdataobject",
                             "<qn:dataobject xmlns:qn=\"quarnel-node-2.2\"><![CDATA[" + PackText(objectXml) +
                                 "]]></qn:dataobject>");
  }
  // The object texts of the data-object requests the service saw.
  std::vector<std::string> ObjectRequests() const {
    // The object text travels packed inside a CDATA section. The 9 is the length of the opening
    // mark, so the cut starts at the first packed character and ends before the closing one.
    std::vector<std::string> texts;
    for (const std::string& request : World.RequestsOf("requestdataobject")) {
      const size_t start = request.find("<![CDATA[") + 9;
      texts.push_back(UnpackText(request.substr(start, request.find("]]>") - start)));
    }
    return texts;
  }
  // Loads the current user and the roles of every module into the cache.
  void Load(TQVConnectionPermissionsCache& cache, const std::vector<TRole>& roles, const std::string& userXml) {
    // The service answers every data-object request with what was served last, so each Serve must
    // come directly before the call that sends the request. Swapping them would hand the cache a
    // user where it expects roles.
    Serve(userXml);
    cache.GetCurrentUser();
    for (int module = 0; module < QVPermissionModuleCount; ++module) {
      Serve(RolesOfModule(roles, module));
      cache.GetRoles(module);
    }
    // Forgets the loading requests, so a later count of zero shows that the cache answered by
    // itself.
    World.Service->ClearRequests();
  }
  // Looks the cache up on each call, so it also works after Clear, when a new cache is made.
  // ASSERT_NE cannot be used in a function that returns a value, hence the EXPECT.
  TQVConnectionPermissionsCache& Home() {
    TQVConnectionPermissionsCache* cache = GQVPermissionsCache->GetHomeSubdomainCache();
    EXPECT_NE(cache, nullptr);
    return *cache;
  }
  std::unique_ptr<TQVUser> User(const std::string& xml) { return TQVDataObjectFactory::CreateObjectFromXML<TQVUser>(xml, true); }

  TSignedInWorld World;

private:
  bool FSavedListed = false;
};

TEST_F(PermissionsCacheTest, OneCachePerConnectionAndSubdomainWithoutRegardToCase) {
  TQVConnectionPermissionsCache* home = GQVPermissionsCache->GetHomeSubdomainCache();
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(GQVPermissionsCache->GetSubdomainCache(), home) << "current and root subdomain are both acme";
  GQuarnelServer->SetConnectionName("LOCAL");
  EXPECT_EQ(GQVPermissionsCache->GetHomeSubdomainCache(), home);

  // Only the current subdomain moves; the root stays acme. GetSubdomainCache follows the first and
  // GetHomeSubdomainCache the second.
  GQuarnelServer->SetSubdomain("beta");
  TQVConnectionPermissionsCache* beta = GQVPermissionsCache->GetSubdomainCache();
  ASSERT_NE(beta, nullptr);
  EXPECT_NE(beta, home);
  EXPECT_EQ(GQVPermissionsCache->GetHomeSubdomainCache(), home);
  EXPECT_EQ(beta->Session().Subdomain(), "beta");
  EXPECT_EQ(home->Session().Subdomain(), "acme") << "a cache keeps the session copy made at its creation";
  EXPECT_NE(&beta->Session(), GQuarnelServer.get());
  EXPECT_EQ(GQVPermissionsCache->Count(), 2);

  TQuarnelServer other("other");
  // The copy differs from the global session in its connection name alone, so the name by itself
  // must lead to a separate cache. The three are now acme and beta on the first connection and
  // beta on Elsewhere.
  other.CopyFrom(*GQuarnelServer);
  other.SetConnectionName("Elsewhere");
  EXPECT_NE(GQVPermissionsCache->GetConnectionCache(&other, false), beta);
  EXPECT_EQ(GQVPermissionsCache->Count(), 3);

  // The connection moved to another server or account under its name: a fresh cache for it.
  const std::string server = GQuarnelServer->Server();
  // The count is still three after the server and the user id have changed, so a fresh cache takes
  // the place of the old one under the same key. Pointers taken earlier, such as home, are not
  // used past this point.
  GQuarnelServer->SetServer("127.0.0.1:1");
  TQVConnectionPermissionsCache* moved = GQVPermissionsCache->GetHomeSubdomainCache();
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->Session().Server(), "127.0.0.1:1");
  GQuarnelServer->SetServer(server);
  GQuarnelServer->SetUserId("77");
  EXPECT_EQ(GQVPermissionsCache->GetHomeSubdomainCache()->Session().UserId(), "77");
  EXPECT_EQ(GQVPermissionsCache->Count(), 3);

  GQVPermissionsCache->Clear();
  EXPECT_EQ(GQVPermissionsCache->Count(), 0);
  EXPECT_EQ(World.Service->RequestCount(), 0u) << "caches load nothing until asked";

  // Without a user id there is no signed-in session to copy, and the lookup gives null instead of
  // a cache.
  GQuarnelServer->SetUserId("");
  EXPECT_EQ(GQVPermissionsCache->GetHomeSubdomainCache(), nullptr);
}

TEST_F(PermissionsCacheTest, WithoutASignedInSessionEveryTestIsFalse) {
  GQuarnelServer->SetUserId("");
  TQVPermissions* none = nullptr;
  auto permissions = TQVPermissions::Create();
  EXPECT_FALSE(GQVPermissionsCache->HasPermission(501, pmAccess));
  // An empty list is refused too, although it holds for a signed-in user, as
  // AllAndClassPermissions shows: the session is tested before the list.
  EXPECT_FALSE(GQVPermissionsCache->HasAllPermissions({}));
  EXPECT_FALSE(GQVPermissionsCache->HasClassPermissions(TTestGuardedObject::ClassInfo));
  EXPECT_FALSE(GQVPermissionsCache->HasObjectPermission(permissions.get(), 601, pmAccess));
  EXPECT_FALSE(GQVPermissionsCache->HasObjectPermission(none, 601, pmAccess));
  EXPECT_EQ(World.Service->RequestCount(), 0u);
}

TEST_F(PermissionsCacheTest, CurrentUserAndRolesAreRequestedOnceThroughThePrivateSession) {
  TQVConnectionPermissionsCache& home = Home();
  // The user must be loaded before the served answer changes to roles. HasPermission then finds
  // the user in the cache and requests only the roles of module 0.
  Serve(UserXml(42, 0, 2));
  EXPECT_EQ(home.GetCurrentUser().GetFullName(), "U 42");
  Serve(RolesOfModule(HomeRoles(), 0));
  EXPECT_TRUE(GQVPermissionsCache->HasPermission(502, pmAccess));
  EXPECT_FALSE(GQVPermissionsCache->HasPermission(501, pmAccess));
  EXPECT_FALSE(GQVPermissionsCache->HasPermission(502, pmGrant));

  const std::vector<std::string> requests = ObjectRequests();
  ASSERT_EQ(requests.size(), 2u);
  const TXMLNode user = LoadXML(requests[0]);
  EXPECT_EQ(user.NodeName(), "qn:user");
  EXPECT_EQ(user.GetAttribute("userid"), "42");
  const TXMLNode roles = LoadXML(requests[1]);
  EXPECT_EQ(roles.NodeName(), "qn:permissionroles");
  EXPECT_EQ(roles.GetAttribute("permissionmoduleid"), "0");
  EXPECT_NE(World.RequestsOf("requestdataobject")[0].find("parsertype=\"1\""), std::string::npos);

  EXPECT_EQ(ObjectRequests().size(), 2u) << "nothing more for the later tests";

  // Drops the user and the roles alike, so both are requested again. The service's list was not
  // cleared, which is why the total below is four and not two.
  home.ClearCache();
  Serve(UserXml(42, 0, 1));
  home.GetCurrentUser();
  Serve(RolesOfModule(HomeRoles(), 0));
  EXPECT_TRUE(GQVPermissionsCache->HasPermission(501, pmAccess)) << "loaded again after clearing";
  EXPECT_EQ(ObjectRequests().size(), 4u);
}

TEST_F(PermissionsCacheTest, AllAndClassPermissions) {
  // Role 2 gives bit 1 of sub-module 4, that is 502 without 501, so anything that needs both
  // fails.
  Load(Home(), HomeRoles(), UserXml(42, 0, 2));
  EXPECT_TRUE(GQVPermissionsCache->HasAllPermissions({}));
  EXPECT_TRUE(GQVPermissionsCache->HasAllPermissions({502}));
  EXPECT_FALSE(GQVPermissionsCache->HasAllPermissions({502, 501}));
  EXPECT_FALSE(GQVPermissionsCache->HasClassPermissions(TTestGuardedObject::ClassInfo));
  EXPECT_TRUE(GQVPermissionsCache->HasClassPermissions(TQVUser::ClassInfo)) << "a class without requirements";

  // The user is held in the cache, so a change of role needs a new cache. Role 1 has 0x3FF in
  // sub-module 4, which covers all ten permissions including 501 and 502.
  GQVPermissionsCache->Clear();
  Load(Home(), HomeRoles(), UserXml(42, 0, 1));
  EXPECT_TRUE(GQVPermissionsCache->HasClassPermissions(TTestGuardedObject::ClassInfo));
  EXPECT_EQ(World.Service->RequestCount(), 0u);
}

TEST_F(PermissionsCacheTest, ObjectPermissionsUseTheRolesOfTheirModule) {
  Load(Home(), HomeRoles(), UserXml(42, 0, 1));
  // Object 55 gives the user role 22, whose bits 0 and 1 are 601 and 602. His subdomain role 1 has
  // 603 as well, yet 603 is refused here: the role on the object decides.
  auto permissions = TQVDataObjectFactory::CreateObjectFromXML<TQVPermissions>(PermissionsXml(55, 1, 22, 42), true);
  EXPECT_TRUE(GQVPermissionsCache->HasObjectPermission(permissions.get(), 602, pmAccess));
  EXPECT_FALSE(GQVPermissionsCache->HasObjectPermission(permissions.get(), 603, pmAccess));
  // Module 9 does not exist, and this raises an error where a missing right would only give false.
  auto strange = TQVDataObjectFactory::CreateObjectFromXML<TQVPermissions>(PermissionsXml(55, 9, 22, 42), true);
  EXPECT_THROW(GQVPermissionsCache->HasObjectPermission(strange.get(), 601, pmAccess), EQVPermissionError);
}

TEST_F(PermissionsCacheTest, RolesFitTheUsersRights) {
  TQVConnectionPermissionsCache& home = Home();
  Load(home, HomeRoles(), UserXml(42, 0, 1));
  auto limited = User(UserXml(50, 0, 2));
  // The override sets access bit 1 together with its mask bit, so 602 is added to the 601 that
  // role 2 already gives.
  auto widened = User(UserXml(51, 0, 2, {{5, Bits({1}), 0, Bits({1}), 0}}));
  auto bidder = User(UserXml(52, 1, 9));
  // FindRole gives a pointer that is dereferenced at once, so the ids passed in must be among the
  // loaded HomeRoles.
  const auto fits = [&](TQVUser& user, const char* roleId) { return home.RoleFitsUserRights(user, *home.FindRole(roleId)); };

  EXPECT_TRUE(fits(*limited, "21"));
  EXPECT_FALSE(fits(*limited, "22")) << "asks for 602";
  EXPECT_FALSE(fits(*limited, "23")) << "asks to grant 601";
  EXPECT_TRUE(fits(*widened, "22")) << "the override adds 602";
  EXPECT_FALSE(fits(*limited, "25")) << "a bidder role";
  EXPECT_TRUE(fits(*bidder, "25"));
  EXPECT_TRUE(fits(*limited, "1")) << "subdomain roles fit any user of the type";
  EXPECT_FALSE(fits(*bidder, "1"));
  EXPECT_EQ(World.Service->RequestCount(), 0u);

  // The flag shuts out only the signed-in user, whose role 1 would otherwise cover role 21; the
  // limited user is judged as before.
  GWithinListedSubdomain = true;
  EXPECT_FALSE(fits(home.GetCurrentUser(), "21")) << "never the signed-in user himself";
  EXPECT_TRUE(fits(*limited, "21"));
}

TEST_F(PermissionsCacheTest, AUserNotYetReceivedIsRequestedInFull) {
  TQVConnectionPermissionsCache& home = Home();
  Load(home, HomeRoles(), UserXml(42, 0, 1));
  // Has no received mark and no permissions, so the rule cannot be decided from this object alone.
  auto partial = User("<qn:user xmlns:qn=\"quarnel-node-2.2\" userid=\"50\"/>");
  Serve(UserXml(50, 0, 2));
  EXPECT_TRUE(home.RoleFitsUserRights(*partial, *home.FindRole("21")));
  ASSERT_EQ(ObjectRequests().size(), 1u);
  EXPECT_EQ(LoadXML(ObjectRequests()[0]).GetAttribute("userid"), "50");
  // The answer is read into the same object, not into a copy, so the caller's user is complete
  // afterwards and the second test needs no request.
  EXPECT_TRUE(partial->GetReceived().GetAsBoolean());
  EXPECT_TRUE(home.RoleFitsUserRights(*partial, *home.FindRole("21")));
  EXPECT_EQ(ObjectRequests().size(), 1u) << "received now";
}

TEST_F(PermissionsCacheTest, GrantingARoleNeedsItsAccessAndGrantBitsInTheGrantersGrant) {
  TQVConnectionPermissionsCache& home = Home();
  Load(home, HomeRoles(), UserXml(42, 0, 1));
  auto admin = User(UserXml(60, 0, 1));
  auto limited = User(UserXml(61, 0, 2));
  // Role 2 grants nothing of its own; the override lets it grant 601.
  auto granting = User(UserXml(62, 0, 2, {{5, 0, Bits({0}), 0, Bits({0})}}));
  auto bidder = User(UserXml(63, 1, 9));
  // The granter's permissions are passed without the user, so the rule has to work from the role,
  // override and user type they lead to.
  const auto canGrant = [&](TQVUser& granter, const char* roleId) {
    return home.CanGrantRole(granter.GetPermissions(), *home.FindRole(roleId));
  };

  EXPECT_TRUE(canGrant(*admin, "23"));
  EXPECT_FALSE(canGrant(*limited, "21"));
  EXPECT_TRUE(canGrant(*granting, "21"));
  EXPECT_TRUE(canGrant(*granting, "23")) << "access 601 and grant 601";
  // Access 601 is grantable, grant 602 is not: this rule asks for both.
  EXPECT_FALSE(canGrant(*granting, "26"));
  EXPECT_TRUE(canGrant(*limited, "25")) << "any sponsor grants a bidder role";
  EXPECT_FALSE(canGrant(*bidder, "25")) << "a bidder grants nothing";
  EXPECT_FALSE(canGrant(*bidder, "21"));
  // Marked as received but without a qn:permissions element, so there is no role to show that this
  // user is a sponsor, and even a bidder role is refused.
  auto roleless = User("<qn:user xmlns:qn=\"quarnel-node-2.2\" userid=\"64\" received=\"1\"/>");
  EXPECT_FALSE(canGrant(*roleless, "25"));
  // Role 26 needs 601 and 602 in the granter's grant bits. The current user has role 1, whose 0xFF
  // in sub-module 5 covers both.
  EXPECT_TRUE(home.CurrentUserCanGrantRole(*home.FindRole("26")));
}

TEST_F(PermissionsCacheTest, InAListedSubdomainTheSignedInUsersRoleComesFromHome) {
  // Home is loaded while the current subdomain is still acme; beta gets its own user and roles
  // afterwards, since caches share nothing.
  Load(Home(), HomeRoles(), UserXml(42, 0, 1));
  GQuarnelServer->SetSubdomain("beta");
  TQVConnectionPermissionsCache* beta = GQVPermissionsCache->GetSubdomainCache();
  ASSERT_NE(beta, nullptr);
  // In beta role 1 grants nothing.
  std::vector<TRole> betaRoles = HomeRoles();
  // Index 0 is role 1. Its access stays as at home and only the grant bits go, so a different
  // answer can come only from where the role was looked up.
  betaRoles[0].Perms = {{4, 0x3FF, 0}, {5, 0xFF, 0}};
  Load(*beta, betaRoles, UserXml(42, 0, 1));

  // These permissions name role 1 by id. With the flag off beta resolves the id among its own
  // roles and finds no grants; with the flag on the home role 1 is used, which may grant 601.
  TQVPermissions& signedIn = Home().GetCurrentUser().GetPermissions();
  EXPECT_FALSE(beta->CanGrantRole(signedIn, *beta->FindRole("21")));
  GWithinListedSubdomain = true;
  EXPECT_TRUE(beta->CanGrantRole(signedIn, *beta->FindRole("21")));
  GWithinListedSubdomain = false;
  // The current user's grants are always answered by the home cache.
  EXPECT_TRUE(beta->CurrentUserCanGrantRole(*beta->FindRole("21")));
  EXPECT_EQ(World.Service->RequestCount(), 0u);
}

TEST_F(PermissionsCacheTest, AssignableRolesStartAtTheDefaultForOtherUsers) {
  TQVConnectionPermissionsCache& home = Home();
  Load(home, HomeRoles(), UserXml(42, 0, 1));
  auto limited = User(UserXml(50, 0, 2));
  // 21 fits but stands before the default 22, which asks for 602; 23 asks to grant; 24 fits.
  TQVPermissionRole* role = home.FindAssignableRole(*limited, 1);
  ASSERT_NE(role, nullptr);
  EXPECT_EQ(role->GetPermissionRoleID().GetText(), "24");

  // The signed-in user is offered roles from the first on.
  role = home.FindAssignableRole(home.GetCurrentUser(), 1);
  ASSERT_NE(role, nullptr);
  EXPECT_EQ(role->GetPermissionRoleID().GetText(), "21");

  // Role 25 is the only bidder role of module 1 and is not a default, so the search has no place
  // to start even though the role would fit.
  auto bidder = User(UserXml(52, 1, 9));
  EXPECT_EQ(home.FindAssignableRole(*bidder, 1), nullptr) << "no default role among the bidder roles";
  EXPECT_EQ(home.FindAssignableRole(*limited, 3), nullptr) << "a module without a default role";

  GWithinListedSubdomain = true;
  // With the flag on no role fits the signed-in user, so the search ends with null even for role
  // 1.
  EXPECT_EQ(home.FindAssignableRole(home.GetCurrentUser(), 1), nullptr);
  EXPECT_EQ(World.Service->RequestCount(), 0u);
}

TEST_F(PermissionsCacheTest, ModulesOutsideTheFiveAreRefused) {
  // Valid modules run from 0 to 4, so these are the first values outside at either end.
  EXPECT_THROW(Home().GetRoles(5), EListError);
  EXPECT_THROW(Home().GetRoles(-1), EListError);
}

}  // namespace
