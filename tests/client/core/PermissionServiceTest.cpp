// The permission caches against the stand-in service: what is requested, when, and what the
// current user may do; users, selections and role matching over the roles the service answers.

#include <gtest/gtest.h>

#include "PermissionTestSupport.h"
#include "platform/rtl/MainLoop.h"

using namespace permission_test;

namespace {

// The roles every test's subdomain has.
std::vector<TRole> SubdomainRoles() {
  // Each entry gives id, module, user type and permissions. The order matters, because
  // FindMatchingRole returns the first role that fits; inserting or moving a role can change the
  // ids expected further down. 0x3FF covers the ten permissions 501 to 510, and the flag on role
  // 32 marks it as the default role.
  return {
      {1, 0, 0, {{4, 0x3FF, 0x3FF}, {0, 0xFF, 0xFF}}},  // administrator
      {2, 0, 0, {{4, Bits({1}), 0}}},                   // 502 only
      {10, 1, 1, {{11, Bits({3, 4})}}},                 // bidder with 1204 and 1205
      {11, 1, 1, {{11, Bits({4})}}},                    // bidder with 1205
      {12, 1, 1, {{11, 0}}},                            // bidder without rights
      {20, 1, 0, {{5, Bits({0})}}},                     // sponsor in a project: 601
      {31, 0, 0, {{4, Bits({0, 1})}}},
      {32, 0, 0, {{4, Bits({0})}}, true},
      {33, 0, 0, {{4, Bits({0, 1, 2})}}, false, true},
      {34, 0, 0, {{4, Bits({1}), Bits({1})}}},
  };
}

// The service's answers are replaced freely, but the caches keep what they have already fetched. A
// test that wants another role must call CurrentUserRole before the first permission check, or
// forget the cached entry first.
class PermissionServiceTest : public ::testing::Test {
protected:
  void SetUp() override {
    World.Service->SetAnswer("permissionroles", RolesXml(SubdomainRoles()));
    CurrentUserRole(1);
  }
  // The current user's permissions as the service answers them.
  void CurrentUserRole(int roleId, const std::vector<TPerm>& overridePerms = {}) {
    // Object 7 in module 0 is the root subdomain and 42 the signed-in user. This changes only what
    // the service will answer next; an entry already in the cache stays as it is.
    World.Service->SetAnswer("permissions", PermissionsXml(7, 0, roleId, 42, overridePerms));
  }
  static TXMLNode Element(const std::string& xml) { return QnElement(xml); }
  static std::vector<std::string> Ids(const TXMLNodeList& nodes) {
    std::vector<std::string> ids;
    // The ids come in the order of the node list, so comparing them with a vector checks the order
    // of a selection as well as its members.
    for (const TXMLNode& node : nodes) ids.push_back(node.GetAttribute("userid"));
    return ids;
  }
  // No node of the document carries a flag attribute any more.
  static bool NoFlagsLeft(const TXMLNode& root) {
    // Temporary flags are recognised by an attribute name that starts with A and is longer than 30
    // characters. The ordinary attribute names in these documents are much shorter. The path
    // includes the root itself, which a plain descendant search would leave out.
    for (const TXMLNode& node : root.SelectNodes("descendant-or-self::*"))
      for (const TXMLNode& attribute : node.Attributes())
        if (attribute.NodeName().size() > 30 && attribute.NodeName()[0] == 'A') return false;
    return true;
  }

  TSignedInWorld World;
};

TEST_F(PermissionServiceTest, SubdomainPermissionsAreFetchedOnceAndTestedInTheRole) {
  // Role 2 has access mask 2 in sub-module 4 and nothing else. That is bit 1, so 502 is granted,
  // while 501 and any grant are not.
  CurrentUserRole(2);
  EXPECT_TRUE(HasSubdomainPermission(502));
  EXPECT_FALSE(HasSubdomainPermission(501));
  EXPECT_FALSE(HasSubdomainPermission(502, pmGrant));
  EXPECT_FALSE(HasSubdomainPermission(101)) << "the role has no node of sub-module 0";

  // Four checks led to a single request. The whole text is compared because the module, the object
  // and the user together decide whose permissions are answered.
  EXPECT_EQ(World.RequestsOf("permissions"),
            std::vector<std::string>{"<qn:permissions xmlns:qn=\"quarnel-node-2.2\" permissionmoduleid=\"0\" "
                                     "objectid=\"7\" userid=\"42\" />"});
  // Roles are asked for by the subdomain's name, while permissions use its numeric id.
  EXPECT_EQ(World.RequestsOf("permissionroles"),
            std::vector<std::string>{"<qn:permissionroles xmlns:qn=\"quarnel-node-2.2\" subdomain=\"acme\" />"});
}

TEST_F(PermissionServiceTest, AnOverrideDecidesTheBitsItMasks) {
  // Role 1 grants every 5xx; the override takes 502 away and gives 103 nothing new.
  CurrentUserRole(1, {{4, 0, 0, Bits({1}), 0}});
  EXPECT_TRUE(HasSubdomainPermission(501));
  EXPECT_FALSE(HasSubdomainPermission(502));
  EXPECT_TRUE(HasSubdomainPermission(502, pmGrant));
  const TXMLNode cached = GQuarnelPermissions->GetConnectionPermissions().Root().GetObjectPermissions(0, 7);
  // The merged set is stored beside the answer it was built from. A second one would mean that
  // each check builds and appends its own.
  EXPECT_EQ(cached.SelectNodes("qn:effectivepermissionset").Length(), 1) << "built once, kept with the answer";
  EXPECT_EQ(World.RequestsOf("permissions").size(), 1u);
}

TEST_F(PermissionServiceTest, NotSignedInAnswersFalseAndRequestsNothing) {
  // An empty user id means nobody is signed in. The calls below answer false, empty or -1 without
  // raising, so callers need no check of their own before asking.
  GQuarnelServer->SetUserId("");
  EXPECT_FALSE(HasSubdomainPermission(501));
  EXPECT_FALSE(HasObjectPermission(601, 55));
  EXPECT_TRUE(GQuarnelPermissions->GetRoles().IsEmpty());
  EXPECT_FALSE(GQuarnelPermissions->HasPermissionInNode(Element("<qn:x xmlns:qn=\"quarnel-node-2.2\"/>"), 501,
                                                        pmAccess));
  EXPECT_EQ(FindMatchingRole(Element("<qn:user xmlns:qn=\"quarnel-node-2.2\"/>"), TXMLNode(), 0, 0, false, false), -1);
  EXPECT_EQ(World.Service->RequestCount(), 0u);

  GQuarnelServer->SetUserId("42");
  // The user is signed in again, so the false answer now comes from the subdomain id alone.
  GQuarnelServer->SetRootSubdomainId("");
  EXPECT_FALSE(HasSubdomainPermission(501)) << "no subdomain id";
  // The id would go into the request as objectid. It is checked as a number first, so such text
  // never reaches the service.
  GQuarnelServer->SetRootSubdomainId("7 or 1");
  EXPECT_FALSE(HasSubdomainPermission(501)) << "an id that is not a number names nothing";
  EXPECT_EQ(World.Service->RequestCount(), 0u);
}

TEST_F(PermissionServiceTest, ObjectPermissionsUseTheModuleOfTheConstant) {
  // 601 belongs to sub-module 5 and so to module 1, which is what the request must carry. Role 20
  // has only bit 0 there, so 601 is granted and 602 is not.
  World.Service->SetAnswer("permissions", PermissionsXml(55, 1, 20, 42));
  EXPECT_TRUE(HasObjectPermission(601, 55));
  EXPECT_FALSE(HasObjectPermission(602, 55));
  // With false as the last argument the second constant is tested on object 55. The subdomain
  // constant 501 is not looked at, and the answer comes from the entry already cached.
  EXPECT_TRUE(HasPermission(501, 601, 55, pmAccess, false));
  EXPECT_EQ(World.RequestsOf("permissions"),
            std::vector<std::string>{"<qn:permissions xmlns:qn=\"quarnel-node-2.2\" permissionmoduleid=\"1\" "
                                     "objectid=\"55\" userid=\"42\" />"});
  // At subdomain level the first constant is tested on the subdomain.
  CurrentUserRole(2);
  // Role 2 lacks 501, so the subdomain test fails although 601 on the object would succeed. The
  // next line is the reverse: 502 is held while 602 is not.
  EXPECT_FALSE(HasPermission(501, 601, 55, pmAccess, true));
  EXPECT_TRUE(HasPermission(502, 602, 55, pmAccess, true));
}

TEST_F(PermissionServiceTest, AnObjectsPermissionsAreAskedOnceWhateverIdTheAnswerCarries) {
  // A service that names another object in its answer; kept under the object asked for.
  World.Service->SetAnswer("permissions", PermissionsXml(1, 1, 20, 42));
  for (int round = 0; round < 3; ++round) {
    EXPECT_TRUE(HasObjectPermission(601, 55));
    EXPECT_FALSE(HasObjectPermission(602, 55));
    EXPECT_TRUE(HasObjectPermission(601, 56));
  }
  EXPECT_EQ(World.RequestsOf("permissions").size(), 2u) << "one request per object";
  // No object: nothing to ask.
  EXPECT_FALSE(HasObjectPermission(601, -1));
  EXPECT_EQ(World.RequestsOf("permissions").size(), 2u);
}

TEST_F(PermissionServiceTest, WhileNetworkWaitsAreBannedAMissIsFetchedFromTheMainLoopAfterwards) {
  // Tasks posted to this loop run only when RunPending is called, so the test can look at the
  // state between the miss and the fetch.
  TManualLoop loop;
  TMainLoop* saved = InstalledMainLoop();
  InstallMainLoop(&loop);
  World.Service->SetAnswer("permissions", PermissionsXml(55, 1, 20, 42));
  {
    // The ban lasts as long as this object. The inner braces end it before RunPending, because the
    // fetch itself has to wait for the network.
    TNetworkWaitBan ban;
    EXPECT_FALSE(HasObjectPermission(601, 55)) << "not known yet: not granted";
    EXPECT_FALSE(HasSubdomainPermission(501));
    EXPECT_EQ(World.Service->RequestCount(), 0u) << "nothing is asked inside the update";
  }
  // Two misses, object 55 and the subdomain, share one posted task. That task sends one request
  // for each of them, hence the two requests counted next.
  EXPECT_EQ(loop.RunPending(), 1) << "one fetch for every miss of the update";
  EXPECT_EQ(World.RequestsOf("permissions").size(), 2u);
  {
    TNetworkWaitBan ban;
    EXPECT_TRUE(HasObjectPermission(601, 55)) << "known now, answered from the cache";
  }
  // The second update found its answer in the cache, so nothing was posted.
  EXPECT_EQ(loop.RunPending(), 0);

  // A fetch that fails is not repeated at every update.
  World.Service->PushStatusHead(TLocalService::ErrorHead("Service down"));
  {
    TNetworkWaitBan ban;
    EXPECT_FALSE(HasObjectPermission(601, 77));
  }
  loop.RunPending();
  {
    TNetworkWaitBan ban;
    EXPECT_FALSE(HasObjectPermission(601, 77));
  }
  // The first miss and its failed fetch are remembered, so the same miss in a later update posts
  // nothing. Otherwise a service that is down would be asked again at each update.
  EXPECT_EQ(loop.RunPending(), 0) << "asked once";
  EXPECT_EQ(World.RequestsOf("permissions").size(), 3u);
  // The manual loop is a local object, so the saved one has to be installed again before this
  // function ends and the pointer becomes invalid.
  InstallMainLoop(saved);
}

TEST_F(PermissionServiceTest, ARequestSentFromACommandsUpdateIsRefusedAndNeverSent) {
  // The counter may already have a value from earlier calls, so the test compares with its
  // starting value and does not expect 1.
  const int refused = RefusedNetworkWaits();
  {
    TNetworkWaitBan ban;
    // EAbort sets this refusal apart from a service error, which arrives as EQuarnelServerError.
    EXPECT_THROW(GQuarnelServer->SendRequest("<qn:permissionroles xmlns:qn=\"quarnel-node-2.2\" />"), EAbort);
  }
  EXPECT_EQ(RefusedNetworkWaits(), refused + 1);
  EXPECT_EQ(World.Service->RequestCount(), 0u);
  // The same text goes through once the ban has ended. The count of 1 afterwards belongs to this
  // call and shows that the refused one never reached the service.
  EXPECT_NO_THROW(GQuarnelServer->SendRequest("<qn:permissionroles xmlns:qn=\"quarnel-node-2.2\" />"));
  EXPECT_EQ(World.Service->RequestCount(), 1u);
}

TEST_F(PermissionServiceTest, ForgettingAndRefreshingFetchAgain) {
  CurrentUserRole(2);
  EXPECT_FALSE(HasSubdomainPermission(501));
  TQuarnelSubdomainPermissions& root = GQuarnelPermissions->GetConnectionPermissions().Root();
  // Only the entry for module 0 and object 7 is dropped. Without this step the cached role 2 would
  // go on answering false for 501, whatever the service now says.
  root.ForgetObjectPermissions(0, 7);
  CurrentUserRole(1);
  EXPECT_TRUE(HasSubdomainPermission(501));
  EXPECT_EQ(World.RequestsOf("permissions").size(), 2u);

  GQuarnelPermissions->RefreshRoles();
  EXPECT_EQ(World.RequestsOf("permissionroles").size(), 2u) << "the root entry only: it is also the current one";
  GQuarnelServer->SetSubdomain("beta");
  GQuarnelPermissions->RefreshRoles();
  // One request from the first check, one from the first refresh and two from this one make four.
  // Root and current are now different subdomains, so each needs its own roles.
  EXPECT_EQ(World.RequestsOf("permissionroles").size(), 4u) << "root and current";
  EXPECT_EQ(World.RequestsOf("permissionroles").back(),
            "<qn:permissionroles xmlns:qn=\"quarnel-node-2.2\" subdomain=\"beta\" />");

  GQuarnelPermissions->GetConnectionPermissions().Clear();
  // Clearing drops the entries as well as their contents, so the next check starts from nothing
  // and sends the third permissions request.
  EXPECT_TRUE(HasSubdomainPermission(501));
  EXPECT_EQ(World.RequestsOf("permissions").size(), 3u) << "cleared entries fetch again";
}

TEST_F(PermissionServiceTest, EntriesPerConnectionAndSubdomainWithoutRegardToCase) {
  EXPECT_TRUE(HasSubdomainPermission(501));
  // Only the case differs from the name used before. If keys were compared exactly, this would
  // open a second connection entry and fetch everything again.
  GQuarnelServer->SetConnectionName("LOCAL");
  GQuarnelServer->SetRootSubdomain("ACME");
  EXPECT_TRUE(HasSubdomainPermission(501));
  EXPECT_EQ(World.RequestsOf("permissions").size(), 1u) << "the same entries";
  EXPECT_EQ(GQuarnelPermissions->ConnectionCount(), 1);
  // The key joins the connection name and the root subdomain with a dot, and the lookup ignores
  // case too.
  ASSERT_NE(GQuarnelPermissions->FindConnectionPermissions("local.acme"), nullptr);

  // The root subdomain is the same, but another connection means another service, so nothing is
  // taken over from the first entry.
  GQuarnelServer->SetConnectionName("Other");
  EXPECT_TRUE(HasSubdomainPermission(501));
  EXPECT_EQ(World.RequestsOf("permissions").size(), 2u);
  EXPECT_EQ(GQuarnelPermissions->ConnectionCount(), 2);

  // Another current subdomain of the same connection: objects' XML is read in its entry.
  GQuarnelServer->SetSubdomain("Beta");
  const TXMLNode project = Element("<qn:project xmlns:qn=\"quarnel-node-2.2\">" +
                                   PermissionsXml(55, 1, 20, 42, {}, false, false) + "</qn:project>");
  EXPECT_TRUE(GQuarnelPermissions->HasPermissionInNode(project, 601, pmAccess));
  // The permissions are already in the project's XML, but the role behind them has to be looked
  // up. That happens in the current subdomain Beta, not in the root.
  EXPECT_EQ(World.RequestsOf("permissionroles").back(),
            "<qn:permissionroles xmlns:qn=\"quarnel-node-2.2\" subdomain=\"Beta\" />");
  // The connection now holds two subdomain entries: the root, used by the check on 501, and Beta,
  // used for the project.
  EXPECT_EQ(GQuarnelPermissions->FindConnectionPermissions("other.acme")->Count(), 2);
}

TEST_F(PermissionServiceTest, SubdomainNamesAreEscapedInTheRequest) {
  // The name contains each of the five characters that XML predefines an entity for. An unescaped
  // quote would end the attribute, and a bare ampersand or less-than sign would make the request
  // malformed.
  const std::string name = "a\"b<c&d'e";
  GQuarnelServer->SetSubdomain(name);
  GQuarnelPermissions->GetConnectionPermissions().GetSubdomain(name).RefreshRoles();
  EXPECT_EQ(World.RequestsOf("permissionroles").back(),
            "<qn:permissionroles xmlns:qn=\"quarnel-node-2.2\" subdomain=\"a&quot;b&lt;c&amp;d&apos;e\" />");
  EXPECT_TRUE(World.Service->LastRequest().PasswordAccepted);
}

TEST_F(PermissionServiceTest, ServiceErrorsAreRaisedByTheSession) {
  // The error is queued for one answer only. The repeated check therefore reaches a working
  // service, but it can succeed only if the exception left no half-filled entry in the cache.
  World.Service->PushStatusHead(TLocalService::ErrorHead("No permissions today"));
  EXPECT_THROW(HasSubdomainPermission(501), EQuarnelServerError);
  EXPECT_TRUE(HasSubdomainPermission(501)) << "nothing was cached by the failure";
}

TEST_F(PermissionServiceTest, PermissionsInAnObjectsXml) {
  const TXMLNode project = Element("<qn:project xmlns:qn=\"quarnel-node-2.2\">" +
                                   PermissionsXml(55, 1, 20, 42, {}, false, false) + "</qn:project>");
  EXPECT_TRUE(GQuarnelPermissions->HasPermissionInNode(project, 601, pmAccess));
  EXPECT_FALSE(GQuarnelPermissions->HasPermissionInNode(project, 602, pmAccess));
  // Role 20 has a node for sub-module 5 only, and 501 belongs to sub-module 4.
  EXPECT_FALSE(GQuarnelPermissions->HasPermissionInNode(project, 501, pmAccess)) << "role 20 is of module 1";

  const TXMLNode withOverride =
      Element("<qn:project xmlns:qn=\"quarnel-node-2.2\">" +
              PermissionsXml(55, 1, 20, 42, {{5, Bits({1}), 0, Bits({1}), 0}}, true, false) + "</qn:project>");
  EXPECT_TRUE(GQuarnelPermissions->HasPermissionInNode(withOverride, 602, pmAccess));
  EXPECT_EQ(withOverride.SelectNodes("qn:permissions/qn:effectivepermissionset").Length(), 1);
  EXPECT_TRUE(GQuarnelPermissions->HasPermissionInNode(withOverride, 601, pmAccess));
  EXPECT_EQ(withOverride.SelectNodes("qn:permissions/qn:effectivepermissionset").Length(), 1) << "built once";

  // An object whose XML carries no permissions grants nothing.
  EXPECT_FALSE(GQuarnelPermissions->HasPermissionInNode(Element("<qn:project xmlns:qn=\"quarnel-node-2.2\"/>"), 601,
                                                        pmAccess));
}

TEST_F(PermissionServiceTest, CurrentUserGrantsUsersPermissions) {
  const TXMLNode limited = Element(PermissionsXml(7, 0, 2, 50));
  const TXMLNode admin = Element(PermissionsXml(7, 0, 1, 51));
  // Role 1 has grant bits for everything that roles 1 and 2 may access, so both users are within
  // its reach, including one with the same role.
  EXPECT_TRUE(GQuarnelPermissions->CanGrantUserPermissions(limited));
  EXPECT_TRUE(GQuarnelPermissions->CanGrantUserPermissions(admin));

  // The role of the current user was cached by the checks above. It has to be forgotten before the
  // service's new answer can take effect.
  GQuarnelPermissions->GetConnectionPermissions().Root().ForgetObjectPermissions(0, 7);
  CurrentUserRole(2);
  EXPECT_FALSE(GQuarnelPermissions->CanGrantUserPermissions(limited)) << "role 2 grants nothing";
}

// ---- Users ---------------------------------------------------------------------------------------

class PermissionUsersTest : public PermissionServiceTest {
protected:
  // Users 1 and 2 have sponsor roles, user 3 a bidder role, and user 4 no permissions at all. User
  // 4 shows how each function treats a user without a role.
  TXMLNode UsersRoot() {
    return Element(
        "<qn:users xmlns:qn=\"quarnel-node-2.2\">"
        "<qn:user userid=\"1\">" + PermissionsXml(7, 0, 1, 1, {}, false, false) + "</qn:user>"
        "<qn:user userid=\"2\">" + PermissionsXml(7, 0, 2, 2, {}, false, false) + "</qn:user>"
        "<qn:user userid=\"3\">" + PermissionsXml(7, 1, 10, 3, {}, false, false) + "</qn:user>"
        "<qn:user userid=\"4\"/>"
        "</qn:users>");
  }
  TXMLNode Project() {
    // Builds one attendee whose role decides the outcome of the filters: role 10 holds 1204 and
    // 1205, role 11 only 1205, role 12 neither, and role 20 is a sponsor's. Attendee 3 has the
    // same role as attendee 2 but is disabled.
    const auto attendee = [](int id, int role, bool enabled) {
      return "<qn:attendee userid=\"" + IntToStr(id) + "\" bidderid=\"" + IntToStr(100 + id) + "\" isenabled=\"" +
             (enabled ? "1" : "0") + "\">" + PermissionsXml(55, 1, role, id, {}, false, false) + "</qn:attendee>";
    };
    return Element("<qn:project xmlns:qn=\"quarnel-node-2.2\"><qn:attendees>" + attendee(1, 10, true) +
                   attendee(2, 11, true) + attendee(3, 11, false) + attendee(4, 12, true) + attendee(5, 20, true) +
                   "</qn:attendees></qn:project>");
  }
};

TEST_F(PermissionUsersTest, RolesTypesAndRightsOfUsers) {
  const TXMLNode users = UsersRoot();
  const TXMLNodeList list = users.SelectNodes("qn:user");
  EXPECT_EQ(FindUserRole(list[0]).GetAttribute("permissionroleid"), "1");
  EXPECT_TRUE(FindUserRole(list[3]).IsEmpty());
  EXPECT_EQ(GetUserPermissionUserType(list[0]), 0);
  EXPECT_EQ(GetUserPermissionUserType(list[2]), 1);
  // A user without a role has type -1. It must not be 0, since that is the type of a sponsor.
  EXPECT_EQ(GetUserPermissionUserType(list[3]), -1);
  // 510 is enum 9, the last of the ten permissions of sub-module 4, and its bit 512 is the top one
  // in 0x3FF.
  EXPECT_TRUE(UserHasPermission(list[0], 510));
  EXPECT_TRUE(UserHasPermission(list[1], 502));
  EXPECT_FALSE(UserHasPermission(list[1], 501));
  EXPECT_FALSE(UserHasPermission(list[3], 501));
  EXPECT_EQ(World.RequestsOf("permissionroles").size(), 1u);
}

TEST_F(PermissionUsersTest, SettingAUsersPermissionWritesADecidedOverride) {
  const TXMLNode user = UsersRoot().SelectSingleNode("qn:user[@userid = '2']");
  // User 2 has role 2, which grants only 502. Turning 501 on therefore cannot follow the role and
  // needs an override set, which this user does not have yet.
  SetUserPermission(user, 501, true, pmAccess);
  const TXMLNode set = user.SelectSingleNode("qn:permissions/qn:permissionset");
  ASSERT_FALSE(set.IsEmpty());
  EXPECT_EQ(set.GetAttribute("permissionsetid").substr(0, 1), "A");
  // The new set gets a generated id, the letter A followed by 36 characters.
  EXPECT_EQ(set.GetAttribute("permissionsetid").size(), 37u);
  const TXMLNode node = set.SelectSingleNode("qn:permission[@permissionsubmoduleid = '4']");
  EXPECT_EQ(node.GetAttribute("accesspermissions"), "1");
  EXPECT_EQ(node.GetAttribute("accesspermissionsmask"), "1");
  // The mark is set on the changed node and on both of its parents.
  for (const TXMLNode& changed : {user.SelectSingleNode("qn:permissions"), set, node})
    EXPECT_EQ(changed.GetAttribute("modified"), "true");
  // The role's access 2 and the override's 1 combine to 3. The answer must include the change at
  // once, not a merged set built before it.
  EXPECT_TRUE(UserHasPermission(user, 501));

  // Taking the role's 502 away.
  SetUserPermission(user, 502, false, pmAccess);
  EXPECT_FALSE(UserHasPermission(user, 502));
  // Denying 502 adds mask bit 2 to the existing 1, giving 3. The earlier decision on 501 stays,
  // and the node found before is reused.
  EXPECT_EQ(node.GetAttribute("accesspermissionsmask"), "3");

  // A grant bit is written even though the access bit already has the wanted value.
  SetUserPermission(user, 501, true, pmGrant);
  EXPECT_EQ(node.GetAttribute("grantpermissions"), "1");
  EXPECT_EQ(node.GetAttribute("grantpermissionsmask"), "1");
  EXPECT_EQ(user.SelectNodes("qn:permissions/qn:permissionset").Length(), 1) << "one override set";

  // Nothing happens when the bit has the value already.
  node.SetAttribute("modified", "false");
  SetUserPermission(user, 501, true, pmAccess);
  EXPECT_EQ(node.GetAttribute("modified"), "false");
}

TEST_F(PermissionUsersTest, SelectingUsersByTypeAndPermissions) {
  const TXMLNode users = UsersRoot();
  // User 1 holds both constants and user 2 only 502. With false one match is enough, while true in
  // the next check asks for both and drops user 2.
  EXPECT_EQ(Ids(SelectUsersByTypeAndPermissions(users, {}, {501, 502}, false, "qn:user")),
            (std::vector<std::string>{"1", "2"}))
      << "either constant";
  EXPECT_EQ(Ids(SelectUsersByTypeAndPermissions(users, {}, {501, 502}, true, "qn:user")),
            (std::vector<std::string>{"1"}));
  EXPECT_EQ(Ids(SelectUsersByTypeAndPermissions(users, {1}, {}, false, "qn:user")), (std::vector<std::string>{"3"}));
  // Naming both types is not the same as naming none. User 4 has type -1 and is left out here, but
  // appears when the type list is empty.
  EXPECT_EQ(Ids(SelectUsersByTypeAndPermissions(users, {0, 1}, {}, false, "qn:user")),
            (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(Ids(SelectUsersByTypeAndPermissions(users, {}, {}, false, "qn:user")),
            (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_TRUE(NoFlagsLeft(users));

  // A bad constant fails the selection and leaves no flag behind.
  EXPECT_THROW(SelectUsersByTypeAndPermissions(users, {}, {204}, false, "qn:user"), EQuarnelPermissionError);
  EXPECT_TRUE(NoFlagsLeft(users));
}

TEST_F(PermissionUsersTest, SelectingAttendees) {
  const TXMLNode project = Project();
  // Attendee 3 also holds 1205 but is disabled. Only the last argument, set in the next check,
  // brings disabled attendees in.
  EXPECT_EQ(Ids(SelectAttendeesByTypeAndPermissions(project, {1}, {1205}, false, false)),
            (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Ids(SelectAttendeesByTypeAndPermissions(project, {1}, {1205}, false, true)),
            (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(Ids(SelectAttendeesByTypeAndPermissions(project, {0}, {}, false, false)), (std::vector<std::string>{"5"}));
  EXPECT_TRUE(NoFlagsLeft(project));
}

// Each option widens the default selection, which takes enabled bidders who hold 1205 but not
// 1204.
struct TBiddingCase {
  const char* Name;
  bool IncludeDisabled;
  bool Include1204;
  bool Skip1205;
  std::vector<std::string> Expected;
};

class PermissionBiddingTest : public PermissionUsersTest, public ::testing::WithParamInterface<TBiddingCase> {};

TEST_P(PermissionBiddingTest, Filters) {
  const TBiddingCase c = GetParam();
  const TXMLNode project = Project();
  EXPECT_EQ(Ids(SelectBiddingAttendees(project, c.IncludeDisabled, c.Include1204, c.Skip1205)), c.Expected);
  EXPECT_TRUE(NoFlagsLeft(project));
}

// By default attendee 1 drops out for holding 1204, attendee 3 for being disabled and attendee 4
// for lacking 1205. Each option brings back just the one it concerns. Attendee 5 is a sponsor and
// stays out even with the three options set.
INSTANTIATE_TEST_SUITE_P(
    Table, PermissionBiddingTest,
    ::testing::Values(TBiddingCase{"Default", false, false, false, {"2"}},
                      TBiddingCase{"With1204Holders", false, true, false, {"1", "2"}},
                      TBiddingCase{"WithDisabled", true, false, false, {"2", "3"}},
                      TBiddingCase{"Without1205Requirement", false, false, true, {"2", "4"}},
                      TBiddingCase{"Everything", true, true, true, {"1", "2", "3", "4"}}),
    [](const ::testing::TestParamInfo<TBiddingCase>& info) { return std::string(info.param.Name); });

TEST_F(PermissionUsersTest, DemonstrationProjectBiddersAreAttendeesWithBidderIds) {
  // Only attendee 1 has a bidder id and no permissions element. Attendee 2 differs from it in that
  // element alone and is left out, and attendee 3 has no bidder id.
  const TXMLNode praxel = Element(
      "<qn:praxel xmlns:qn=\"quarnel-node-2.2\"><qn:attendees><qn:attendee userid=\"1\" bidderid=\"5\"/>"
      "<qn:attendee userid=\"2\" bidderid=\"6\"><qn:permissions/></qn:attendee><qn:attendee userid=\"3\"/>"
      "</qn:attendees></qn:praxel>");
  EXPECT_EQ(Ids(SelectBiddingAttendees(praxel.OwnerDocument(), false, false, false)), (std::vector<std::string>{"1"}));
  // No role is needed for this choice, so no roles are requested.
  EXPECT_EQ(World.RequestsOf("permissionroles").size(), 0u);
}

TEST_F(PermissionUsersTest, MatchingRoles) {
  // The user holds 501 and 502 without grants.
  const TXMLNode user = Element("<qn:user xmlns:qn=\"quarnel-node-2.2\" userid=\"9\">" +
                                PermissionsXml(7, 0, 31, 9, {}, false, false) + "</qn:user>");
  const TXMLNode granter = Element("<qn:user xmlns:qn=\"quarnel-node-2.2\" userid=\"8\">" +
                                   PermissionsXml(7, 0, 32, 8, {}, false, false) + "</qn:user>");
  // Roles 1 and 2 come first but ask for more than the user has (role 2 only 502: covered).
  EXPECT_EQ(FindMatchingRole(user, TXMLNode(), 0, 0, false, false), 2);
  EXPECT_EQ(FindMatchingRole(user, TXMLNode(), 0, 0, false, true), 32) << "from the default role on";
  // Granted by the current user (role 1) and by a granter whose role 32 grants nothing.
  EXPECT_EQ(FindMatchingRole(user, TXMLNode(), 0, 0, true, false), 2);
  // The granter passed in replaces the current user. Its role has no grant bits, and each sponsor
  // role of module 0 asks for some access, so none can be granted.
  EXPECT_EQ(FindMatchingRole(user, granter, 0, 0, true, false), -1);
  // The user has nothing in sub-module 11. Roles 10 and 11 ask for bits there, while role 12 has
  // access 0 and is covered.
  EXPECT_EQ(FindMatchingRole(user, TXMLNode(), 1, 1, false, false), 12) << "module 1 bidder roles: only one fits";
  // The list has no role of module 3, and -1 reports that nothing matched.
  EXPECT_EQ(FindMatchingRole(user, TXMLNode(), 3, 0, false, false), -1);
}

}  // namespace
