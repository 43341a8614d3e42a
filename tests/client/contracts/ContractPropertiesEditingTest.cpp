// What the contract properties dialog decides without its windows: the parties and attendees
// commands against rights a test sets (first owner, moving an attendee, removal, roles, owner,
// grid order), the types the General tab lists, the naming field of an auto-name type, the
// General tab's messages, and the re-scheduling of executed triggers after a date change.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/contracts/UnitContractAttendeesEditing.h"
#include "client/contracts/UnitContractPropertiesRules.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQVUsers.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "tests/client/core/DataObjectTestSupport.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace {


// Parses one element into a typed object that the caller owns. Callers pass the bare qn: element
// and WithQn is applied here; the texts handed to AddAttendees and AddParties do not come this
// way, so those carry their own xmlns:qn declaration.
template <class T>
std::unique_ptr<T> PropsObject(const std::string& xml) {
  return TQVDataObjectFactory::CreateObjectFromXML<T>(permission_test::WithQn(xml), true);
}

std::string UserXml(const char* id, const char* first, const char* last, const char* companyId, const char* company,
                    int userType) {
  return std::string("<qn:user userid=\"") + id + "\" firstname=\"" + first + "\" lastname=\"" + last + "\" companyid=\"" +
         companyId + "\" companyname=\"" + company + "\" email=\"" + first + "@example.test\" permissionusertypeid=\"" +
         std::to_string(userType) + "\"/>";
}

// Rights a test decides: Tess (42, Buyer Ltd) signs in; contract roles 10 "Contract Owner" and 12
// "Contract Reviewer" for sponsors, 11 "Contract Supplier" for bidders; a user's assignable role is
// the first of its type.
class TFakeRights : public IContractAttendeeRights {
public:
  // The signed-in user is kept in Me, apart from the Users map, so that CurrentUser() and
  // User("42") give the same object. Types follow the company: Buyer Ltd people are type 0 and the
  // two suppliers' people type 1, and the role checks below compare these numbers.
  TFakeRights() {
    Me = PropsObject<TQVUser>(UserXml("42", "Tess", "Tester", "420", "Buyer Ltd", 0));
    for (const std::string& xml :
         {UserXml("501", "Nora", "North", "5010", "Northwind Packaging", 1), UserXml("502", "Hal", "Harbor", "5020", "Harbor Box Co.", 1),
          UserXml("43", "Bea", "Buyer", "420", "Buyer Ltd", 0), UserXml("44", "Sam", "Sponsor", "420", "Buyer Ltd", 0)}) {
      std::unique_ptr<TQVUser> user = PropsObject<TQVUser>(xml);
      // The key is read through the pointer in the same statement that moves it. This works
      // because std::move is only a cast; ownership passes in the assignment itself, after the key
      // has been evaluated.
      Users[user->GetUserID().GetAsString()] = std::move(user);
    }
    // The order of the roles matters: FindAssignableRole takes the first whose user type matches,
    // so a type 0 user gets 10 and not 12. With the reviewer role listed first, the tests that
    // expect role 10 for Tess and Sam would fail.
    Roles = PropsObject<TQVPermissionRoles>(
        "<qn:permissionroles permissionmoduleid=\"3\">"
        "<qn:permissionrole permissionroleid=\"10\" name=\"Contract Owner\" permissionsetid=\"10\">"
        "<qn:permissionset permissionsetid=\"10\" permissionmoduleid=\"3\" permissionusertypeid=\"0\"/></qn:permissionrole>"
        "<qn:permissionrole permissionroleid=\"12\" name=\"Contract Reviewer\" permissionsetid=\"12\">"
        "<qn:permissionset permissionsetid=\"12\" permissionmoduleid=\"3\" permissionusertypeid=\"0\"/></qn:permissionrole>"
        "<qn:permissionrole permissionroleid=\"11\" name=\"Contract Supplier\" permissionsetid=\"11\">"
        "<qn:permissionset permissionsetid=\"11\" permissionmoduleid=\"3\" permissionusertypeid=\"1\"/></qn:permissionrole>"
        "</qn:permissionroles>");
  }
  TQVUser& CurrentUser() override { return *Me; }
  // Returns the very object behind CurrentUser() for 42; a copy would have other permissions by
  // address, and CanGrantRole compares addresses. An id that is in neither place makes at() throw
  // std::out_of_range, so a test must use one of the five users set up in the constructor.
  TQVUser& User(const std::string& userId) override {
    if (userId == "42") return *Me;
    return *Users.at(userId);
  }
  TQVPermissionRoles& ContractRoles() override { return *Roles; }
  // The result may be null for an id that is not among the three roles, so callers that
  // dereference it must pass 10, 11 or 12.
  TQVPermissionRole* FindRole(const std::string& roleId) override {
    return Roles->GetRoleList().FindByKeyAs<TQVPermissionRole>(roleId);
  }
  // A user named in NoRoleFor gets null before any role is looked at, which is how a test produces
  // "no assignable role". Otherwise the first role of the user's own type wins: user 44 (type 0)
  // gets 10, user 501 (type 1) gets 11.
  TQVPermissionRole* FindAssignableRole(TQVUser& user) override {
    if (NoRoleFor.count(user.GetUserID().GetAsString())) return nullptr;
    TQVPermissionRoleList& roles = Roles->GetRoleList();
    for (int i = 0; i < roles.Count(); ++i)
      if (ContractRoleUserType(roles.GetItem(i)) == user.GetPermissionUserTypeID().GetAsInteger()) return &roles.GetItem(i);
    return nullptr;
  }
  // The granter is recognised by the address of its permissions, not by its contents. If it is the
  // signed-in user's own object, UserCannotGrant decides; any other permissions, such as those of
  // an attendee record, are judged by AttendeeCannotGrant. A role id in neither set may be granted
  // by both.
  bool CanGrantRole(TQVPermissions& granter, TQVPermissionRole& role) override {
    const std::string id = role.GetPermissionRoleID().GetAsString();
    return &granter == &Me->GetPermissions() ? !UserCannotGrant.count(id) : !AttendeeCannotGrant.count(id);
  }
  // Here a role fits when its user type equals the user's: role 12 (type 0) does not fit Nora
  // (type 1), which leads to the "cannot be granted this role" message.
  bool RoleFitsUserRights(TQVUser& user, TQVPermissionRole& role) override {
    return ContractRoleUserType(role) == user.GetPermissionUserTypeID().GetAsInteger();
  }

  std::unique_ptr<TQVUser> Me;
  // Keyed by user id and holding everyone but the signed-in user, who is in Me.
  std::map<std::string, std::unique_ptr<TQVUser>> Users;
  std::unique_ptr<TQVPermissionRoles> Roles;
  // Holds user ids, while the two sets after it hold role ids. All three start empty, so nothing
  // is refused until a test puts an id in.
  std::set<std::string> NoRoleFor;
  std::set<std::string> UserCannotGrant;
  std::set<std::string> AttendeeCannotGrant;
};

// A stored contract: Buyer Ltd (internal) with Tess as owner and Bea as reviewer, Northwind
// (external) with Nora, and a removed attendee Hal in Northwind.
const char* StoredContract =
    "<qn:contract contractid=\"7001\" contracttypeid=\"7101\" name=\"Cartons\"><qn:contractparties contractid=\"7001\">"
    "<qn:contractparty contractpartyid=\"73001\" contractid=\"7001\" companyid=\"420\" name=\"Buyer Ltd\" permissionusertypeid=\"0\">"
    "<qn:contractpartyattendee contractpartyattendeeid=\"74001\" contractpartyid=\"73001\" contractid=\"7001\" userid=\"42\" "
    "firstname=\"Tess\" lastname=\"Tester\" isowner=\"1\"><qn:permissions permissionmoduleid=\"3\" permissionroleid=\"10\"/>"
    "</qn:contractpartyattendee>"
    "<qn:contractpartyattendee contractpartyattendeeid=\"74003\" contractpartyid=\"73001\" contractid=\"7001\" userid=\"43\" "
    "firstname=\"Bea\" lastname=\"Buyer\" isowner=\"0\"><qn:permissions permissionmoduleid=\"3\" permissionroleid=\"12\"/>"
    "</qn:contractpartyattendee></qn:contractparty>"
    "<qn:contractparty contractpartyid=\"73002\" contractid=\"7001\" companyid=\"5010\" name=\"Northwind Packaging\" "
    "permissionusertypeid=\"1\">"
    "<qn:contractpartyattendee contractpartyattendeeid=\"74002\" contractpartyid=\"73002\" contractid=\"7001\" userid=\"501\" "
    "firstname=\"Nora\" lastname=\"North\" isowner=\"0\"><qn:permissions permissionmoduleid=\"3\" permissionroleid=\"11\"/>"
    "</qn:contractpartyattendee>"
    "<qn:contractpartyattendee contractpartyattendeeid=\"74004\" contractpartyid=\"73002\" contractid=\"7001\" userid=\"502\" "
    "firstname=\"Hal\" lastname=\"Harbor\" isowner=\"0\" isdeleted=\"1\"><qn:permissions permissionmoduleid=\"3\" "
    "permissionroleid=\"11\"/></qn:contractpartyattendee></qn:contractparty></qn:contractparties></qn:contract>";

// Gives each test its own rights object and an editor working on it. Tests change the rights
// through Rights() after the editor exists and expect the editor to follow. Within one test the
// same pair serves every case of a loop, so a case must set or clear whatever an earlier one may
// have left behind.
class ContractPropertiesEditing : public dataobject_test::TDataObjectTest {
protected:
  void SetUp() override {
    TDataObjectTest::SetUp();
    RegisterSchemaDataObjects();
    RegisterContractDataObjects();
    // After the fixture's namespaces are in place: the rights load XML.
    FRights = std::make_unique<TFakeRights>();
    FEditor = std::make_unique<TContractAttendeesEditor>(*FRights);
  }
  // Parses the text anew on each call, so a case may change its contract freely without the next
  // case seeing it.
  std::unique_ptr<TQVContract> Stored() { return PropsObject<TQVContract>(StoredContract); }
  // Turns a refusal into text that a table of cases can compare: the exception's message, or an
  // empty string when nothing was thrown. Only exceptions derived from std::exception are caught;
  // others go on to the test framework.
  static std::string ErrorOf(const std::function<void()>& run) {
    try {
      run();
    } catch (const std::exception& error) {
      return error.what();
    }
    return {};
  }
  // Also finds attendees flagged as deleted, which the tests need for checking the flag after a
  // removal. It throws when there is no such attendee, so a wrong id fails the test with its name
  // in the message instead of dereferencing null.
  static TQVContractPartyAttendee& Attendee(TQVContract& contract, const char* userId) {
    TQVContractPartyAttendee* attendee = contract.FindAttendeeByUser(userId, true);
    if (!attendee) throw std::runtime_error(std::string("no attendee ") + userId);
    return *attendee;
  }
  // Dereferences the lookup directly, so the id must be that of a party still in the list, whether
  // flagged as deleted or not.
  static TQVContractParty& Party(TQVContract& contract, const char* id) {
    return *contract.GetParties().GetList().FindByKeyAs<TQVContractParty>(id);
  }
  static std::string RoleOf(TQVContractPartyAttendee& attendee) {
    return attendee.GetPermissions().GetPermissionRoleID().GetAsString();
  }

  // Declared before the editor, and so destroyed after it, because the editor is built on a
  // reference to these rights. SetUp creates them in the same order.
  std::unique_ptr<TFakeRights> FRights;
  std::unique_ptr<TContractAttendeesEditor> FEditor;
  TFakeRights& Rights() { return *FRights; }
  TContractAttendeesEditor& Editor() { return *FEditor; }
};

// SetContract on a new contract adds the user's own party with the user as owner, unless no role
// can be assigned, which is an error, or a child subdomain is viewed, which leaves the contract
// without parties and without a message. A stored contract keeps the two parties it has.
TEST_F(ContractPropertiesEditing, ANewContractStartsWithTheUserAsOwnerOrCannotBeCreated) {
  struct TCase {
    const char* Name;
    bool Stored;
    bool ChildSubdomain;
    bool UserHasRole;
    int Parties;
    std::string Error;
  } cases[] = {
      {"new, with a role", false, false, true, 1, ""},
      {"new, no assignable role", false, false, false, 0,
       "You cannot be granted any role to this contract.  Please contact your system administrator."},
      {"new, child subdomain viewed", false, true, true, 0, ""},
      {"stored", true, false, true, 2, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The rights outlive a single case. Without this line the "42" inserted for the second case
    // would still block the ones after it.
    Rights().NoRoleFor.clear();
    if (!c.UserHasRole) Rights().NoRoleFor.insert("42");
    std::unique_ptr<TQVContract> contract = c.Stored ? Stored() : TQVContract::Create();
    EXPECT_EQ(ErrorOf([&] { Editor().SetContract(*contract, c.ChildSubdomain); }), c.Error);
    EXPECT_EQ(contract->GetParties().GetList().Count(), c.Parties);
    // Only the first case gets here. The expected values come from the signed-in user's record:
    // company 420 becomes the party, type 0 makes it internal, and role 10 is the first role of
    // type 0.
    if (!c.Stored && c.Parties == 1) {
      TQVContractParty& party = contract->GetParties().GetList().GetItem(0);
      EXPECT_EQ(party.GetName().GetAsString(), "Buyer Ltd");
      EXPECT_EQ(party.GetCompanyID().GetAsString(), "420");
      EXPECT_EQ(party.GetPermissionUserTypeID().GetText(), "0");
      TQVContractPartyAttendee* owner = contract->GetOwner();
      ASSERT_NE(owner, nullptr);
      EXPECT_EQ(owner->GetUserID().GetAsString(), "42");
      EXPECT_EQ(RoleOf(*owner), "10");
      EXPECT_EQ(owner->GetEmail().GetAsString(), "Tess@example.test");
      EXPECT_TRUE(contract->GetParties().Validate());
    }
  }
}

TEST_F(ContractPropertiesEditing, AnAttendeeAddedUnderAnotherCompanyMovesWithRoleAndOwnerFlag) {
  std::unique_ptr<TQVContract> contract = Stored();
  Editor().SetContract(*contract, false);
  // Nora (stored, in Northwind) and the removed Hal, both picked under Harbor Box Co.; Sam is new.
  const std::string chosen =
      "<qn:users xmlns:qn=\"quarnel-node-2.2\">"
      "<qn:user userid=\"501\" companyid=\"5020\" companyname=\"Harbor Box Co.\" permissionusertypeid=\"1\"/>"
      "<qn:user userid=\"502\" companyid=\"5020\" companyname=\"Harbor Box Co.\" permissionusertypeid=\"1\"/>"
      "<qn:user userid=\"44\" companyid=\"420\" companyname=\"Buyer Ltd\" permissionusertypeid=\"0\"/></qn:users>";
  // The result lists both the moved attendees and the new one, hence three. Nora and Hal already
  // have records in Northwind and are moved; Sam has none and gets a new one under Buyer Ltd, the
  // company he was picked under.
  const std::vector<TQVContractPartyAttendee*> added = Editor().AddAttendees(chosen);
  ASSERT_EQ(added.size(), 3u);
  TQVContractParty* harbor = contract->GetParties().FindPartyByCompany("5020", false);
  ASSERT_NE(harbor, nullptr) << "the company's party is made";
  EXPECT_EQ(harbor->GetName().GetAsString(), "Harbor Box Co.");
  EXPECT_EQ(harbor->GetPermissionUserTypeID().GetText(), "1");
  // Nora and Hal only; Sam went to the party of company 420.
  EXPECT_EQ(harbor->GetAttendees().Count(), 2);
  TQVContractPartyAttendee& nora = Attendee(*contract, "501");
  // An unchanged id shows that the record itself was moved. Removing Nora and adding her again
  // would have given her a new id and the default role instead of the stored one.
  EXPECT_EQ(nora.GetContractPartyAttendeeID().GetAsString(), "74002") << "the stored attendee keeps its id";
  EXPECT_EQ(nora.GetContractPartyID().GetAsString(), harbor->GetContractPartyID().GetAsString());
  EXPECT_EQ(RoleOf(nora), "11");
  EXPECT_EQ(Party(*contract, "73002").GetAttendees().Count(), 0) << "both left Northwind";
  TQVContractPartyAttendee& hal = Attendee(*contract, "502");
  EXPECT_FALSE(hal.GetIsDeleted().GetAsBoolean()) << "a removed attendee comes back";
  EXPECT_EQ(hal.GetContractPartyAttendeeID().GetAsString(), "74004");
  TQVContractPartyAttendee& sam = Attendee(*contract, "44");
  EXPECT_TRUE(sam.IsNew());
  EXPECT_EQ(RoleOf(sam), "10") << "a new attendee gets the user's assignable role";
  EXPECT_EQ(sam.GetFirstName().GetAsString(), "Sam");

  // The owner moves with its flag.
  const std::string me = "<qn:users xmlns:qn=\"quarnel-node-2.2\"><qn:user userid=\"42\" companyid=\"5020\" "
                         "companyname=\"Harbor Box Co.\" permissionusertypeid=\"1\"/></qn:users>";
  // Harbor Box Co. is an external party, where MakeOwner would refuse an owner. Moving applies no
  // such check: Tess keeps the flag she had in Buyer Ltd.
  Editor().AddAttendees(me);
  EXPECT_TRUE(Attendee(*contract, "42").GetIsOwner().GetAsBoolean());
  EXPECT_EQ(Attendee(*contract, "42").GetContractPartyID().GetAsString(), harbor->GetContractPartyID().GetAsString());
}

// The acceptable user comes first, under a company that has no party yet. Were the choice handled
// user by user, Sam and a party for 9999 would already be in the contract when Hal is refused, and
// the comparison of the whole XML would show it.
TEST_F(ContractPropertiesEditing, AUserWithoutAnyRoleStopsTheWholeChoiceBeforeAnythingIsAdded) {
  std::unique_ptr<TQVContract> contract = Stored();
  Editor().SetContract(*contract, false);
  Rights().NoRoleFor.insert("502");
  const std::string before = contract->GetXML();
  const std::string chosen =
      "<qn:users xmlns:qn=\"quarnel-node-2.2\">"
      "<qn:user userid=\"44\" companyid=\"9999\" companyname=\"Elsewhere\" permissionusertypeid=\"0\"/>"
      "<qn:user userid=\"502\" companyid=\"5020\" companyname=\"Harbor Box Co.\" permissionusertypeid=\"1\"/></qn:users>";
  EXPECT_EQ(ErrorOf([&] { Editor().AddAttendees(chosen); }), "The user \"Hal Harbor (Harbor Box Co.)\" cannot be assigned any role.");
  EXPECT_EQ(contract->GetXML(), before);
}

// Three companies are chosen but one party is made: 5010 is already in the contract, and the
// second 5030 meets the party just added for the first. That takes the contract from two parties
// to three.
TEST_F(ContractPropertiesEditing, PartiesAreAddedOncePerCompany) {
  std::unique_ptr<TQVContract> contract = Stored();
  Editor().SetContract(*contract, false);
  const std::string chosen =
      "<qn:companies xmlns:qn=\"quarnel-node-2.2\">"
      "<qn:company companyid=\"5010\" name=\"Northwind Packaging\" permissionusertypeid=\"1\"/>"
      "<qn:company companyid=\"5030\" name=\"Lakeside Films\" permissionusertypeid=\"1\"/>"
      "<qn:company companyid=\"5030\" name=\"Lakeside Films\" permissionusertypeid=\"1\"/></qn:companies>";
  const std::vector<TQVContractParty*> added = Editor().AddParties(chosen);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0]->GetName().GetAsString(), "Lakeside Films");
  EXPECT_EQ(added[0]->GetContractID().GetAsString(), "7001");
  EXPECT_EQ(contract->GetParties().GetList().Count(), 3);
}

TEST_F(ContractPropertiesEditing, RemovingFlagsStoredRecordsAndDropsNewOnes) {
  std::unique_ptr<TQVContract> contract = Stored();
  Editor().SetContract(*contract, false);
  // The returned vector is gone at the end of the statement, but its elements are pointers to
  // records that the contract holds, so the reference taken from it stays good until the record is
  // removed.
  TQVContractParty& added =
      *Editor().AddParties("<qn:companies xmlns:qn=\"quarnel-node-2.2\"><qn:company companyid=\"5030\" name=\"Lakeside\" "
                         "permissionusertypeid=\"1\"/></qn:companies>")[0];
  // Copied now because the new party is dropped from its list below; after that the reference must
  // not be used, and the lookup needs the id.
  const std::string addedId = added.GetContractPartyID().GetAsString();
  TQVContractPartyAttendee& sam = *Editor().AddAttendees(
      "<qn:users xmlns:qn=\"quarnel-node-2.2\"><qn:user userid=\"44\" companyid=\"420\" companyname=\"Buyer Ltd\" "
      "permissionusertypeid=\"0\"/></qn:users>")[0];

  EXPECT_EQ(Editor().RemovePrompt(sam), "Are you sure you want to remove the attendee \"Sam Sponsor\"?");
  // Sam was never stored, so the record leaves the list at once and the reference must not be
  // touched afterwards. That is why the prompt is checked before this call.
  Editor().Remove(sam);
  EXPECT_EQ(contract->FindAttendeeByUser("44", true), nullptr) << "a new attendee leaves its list";
  Editor().Remove(Attendee(*contract, "43"));
  EXPECT_TRUE(Attendee(*contract, "43").GetIsDeleted().GetAsBoolean()) << "a stored one is flagged";
  Editor().Remove(added);
  EXPECT_EQ(contract->GetParties().GetList().FindByKeyAs<TQVContractParty>(addedId), nullptr);
  // Northwind is a stored party, so it stays in the list with its deleted flag set, and the
  // reference can still be read after the removal. The flag is not passed down to Nora, although
  // the prompt speaks of all the attendees.
  TQVContractParty& northwind = Party(*contract, "73002");
  EXPECT_EQ(Editor().RemovePrompt(northwind),
            "Are you sure you want to remove the party \"Northwind Packaging\" and all of its attendees?");
  Editor().Remove(northwind);
  EXPECT_TRUE(northwind.GetIsDeleted().GetAsBoolean());
  EXPECT_FALSE(Attendee(*contract, "501").GetIsDeleted().GetAsBoolean()) << "its attendees keep their own flags";
  // A contract is neither a party nor an attendee, the two kinds of record that have a row, so
  // Remove refuses it with a message.
  std::unique_ptr<TQVContract> other = TQVContract::Create();
  EXPECT_EQ(ErrorOf([&] { Editor().Remove(*other); }), "Unknown data object at row.");
}

// Each case breaks one condition at a time. Tess may be given the role she already has (10), but
// not another one. For Bea the two sets are filled in turn, to tell the signed-in user's own right
// from the right as an attendee. Nora fails on the user type alone, since both sets are empty.
TEST_F(ContractPropertiesEditing, ARoleIsGivenOnlyWhereTheSignedInUserMayGrantIt) {
  struct TCase {
    const char* Name;
    const char* UserId;
    const char* RoleId;
    std::set<std::string> UserCannotGrant;
    std::set<std::string> AttendeeCannotGrant;
    std::string Error;
  } cases[] = {
      {"own role changed", "42", "12", {}, {}, "You cannot change your own permissions."},
      {"own role unchanged", "42", "10", {}, {}, ""},
      {"reviewer to owner", "43", "10", {}, {}, ""},
      {"the user may not grant", "43", "10", {"10"}, {}, "You do not have permission to grant this role.  Please try again."},
      {"the attendee may not grant", "43", "10", {}, {"10"},
       "You do not have permission as an attendee to grant this role.  Please try again."},
      {"a bidder cannot hold a sponsor role", "501", "12", {}, {}, "The user \"Nora North\" cannot be granted this role.  Please try again."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TQVContract> contract = Stored();
    Editor().SetContract(*contract, false);
    // Assigning the whole set replaces what the case before it left, so no separate clearing is
    // needed.
    Rights().UserCannotGrant = c.UserCannotGrant;
    Rights().AttendeeCannotGrant = c.AttendeeCannotGrant;
    TQVContractPartyAttendee& attendee = Attendee(*contract, c.UserId);
    // Taken before the call, because a refused assignment must leave the role as it was. For Bea
    // that is 12.
    const std::string before = RoleOf(attendee);
    TQVPermissionRole& role = *Rights().FindRole(c.RoleId);
    EXPECT_EQ(ErrorOf([&] { Editor().AssignRole({&attendee}, role); }), c.Error);
    EXPECT_EQ(RoleOf(attendee), c.Error.empty() ? std::string(c.RoleId) : before);
  }
}

// Two conditions are checked in order: first the type of the attendee's role, then the type of the
// party. Nora with role 11 stops at the first. With role 12 she passes it and stops at the second,
// since Northwind has type 1.
TEST_F(ContractPropertiesEditing, OnlyASponsorInAnInternalPartyBecomesTheOwner) {
  struct TCase {
    const char* Name;
    const char* UserId;  // empty: nothing selected
    const char* RoleId;  // given to the attendee first
    const char* PartyId; // the party the attendee is moved to first (empty: stays)
    std::string Error;
  } cases[] = {
      {"nothing selected", "", "", "", "No attendee is selected.  Please select an attendee and try again."},
      {"a bidder role", "501", "11", "", "Only sponsor users can be the owner of a contract."},
      {"a sponsor role in an external party", "501", "12", "",
       "Only users within internal parties can be the owner of a contract."},
      {"a sponsor in an internal party", "43", "12", "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TQVContract> contract = Stored();
    Editor().SetContract(*contract, false);
    // An empty user id stands for no selection and becomes a null pointer, which MakeOwner must
    // answer with a message.
    TQVContractPartyAttendee* attendee = *c.UserId ? &Attendee(*contract, c.UserId) : nullptr;
    // Writes the role id straight into the record. AssignRole would refuse to give Nora a sponsor
    // role, and the check on the party could then not be reached.
    if (attendee && *c.RoleId) attendee->GetPermissions().GetPermissionRoleID().SetAsString(c.RoleId);
    EXPECT_EQ(ErrorOf([&] { Editor().MakeOwner(attendee); }), c.Error);
    // After a refusal the owner must still be Tess (42). After success it is Bea, and the last
    // check makes sure that Tess has lost the flag, so that there are never two owners.
    const std::string ownerId = contract->GetOwner() ? contract->GetOwner()->GetUserID().GetAsString() : std::string();
    EXPECT_EQ(ownerId, c.Error.empty() ? std::string(c.UserId) : std::string("42"));
    EXPECT_FALSE(c.Error.empty() && Attendee(*contract, "42").GetIsOwner().GetAsBoolean()) << "one owner only";
  }
}

TEST_F(ContractPropertiesEditing, TheGridListsInternalPartiesByNameThenExternalOnesTheOwnerFirst) {
  std::unique_ptr<TQVContract> contract = PropsObject<TQVContract>(
      "<qn:contract contractid=\"1\"><qn:contractparties contractid=\"1\">"
      "<qn:contractparty contractpartyid=\"3\" name=\"C\" permissionusertypeid=\"1\"/>"
      "<qn:contractparty contractpartyid=\"1\" name=\"b\" permissionusertypeid=\"0\">"
      "<qn:contractpartyattendee contractpartyattendeeid=\"11\" contractpartyid=\"1\" lastname=\"Adams\" firstname=\"Zoe\"/>"
      "<qn:contractpartyattendee contractpartyattendeeid=\"12\" contractpartyid=\"1\" lastname=\"young\" firstname=\"Al\" isowner=\"1\"/>"
      "<qn:contractpartyattendee contractpartyattendeeid=\"13\" contractpartyid=\"1\" lastname=\"adams\" firstname=\"Amy\"/>"
      "</qn:contractparty>"
      "<qn:contractparty contractpartyid=\"2\" name=\"A\" permissionusertypeid=\"0\"/>"
      "<qn:contractparty contractpartyid=\"9\" name=\"A\" permissionusertypeid=\"0\"/>"
      "</qn:contractparties></qn:contract>");
  Editor().SetContract(*contract, false);
  // AddParty gives the new party an id of its own. Its name and type equal those of parties 2 and
  // 9, so only the tie-break can place it, and it is expected after both stored ones.
  TQVContractParty& newA = contract->GetParties().AddParty();
  newA.GetName().SetAsString("A");
  newA.GetPermissionUserTypeID().SetAsInteger(0);
  // Rows: each party's own row and its attendees' rows.
  std::vector<std::pair<TQVContractParty*, TQVContractPartyAttendee*>> rows;
  // The rows keep pointers into the contract's lists, so the parties must all be added before this
  // point.
  TQVContractPartyList& parties = contract->GetParties().GetList();
  for (int i = 0; i < parties.Count(); ++i) {
    rows.emplace_back(&parties.GetItem(i), nullptr);
    for (int k = 0; k < parties.GetItem(i).GetAttendees().Count(); ++k)
      rows.emplace_back(&parties.GetItem(i), &parties.GetItem(i).GetAttendees().GetItem(k));
  }
  // A null attendee marks the party's own row, which sorts ahead of its attendees. std::sort
  // requires a strict ordering, so CompareRows must give 0 for a row compared with itself and
  // opposite signs when two rows are swapped.
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    return TContractAttendeesEditor::CompareRows(*a.first, a.second, *b.first, b.second) < 0;
  });
  std::vector<std::string> order;
  for (const auto& row : rows)
    order.push_back(row.second ? "  " + row.second->GetFirstName().GetAsString() : row.first->GetName().GetAsString() + "#" +
                                                                                         row.first->GetContractPartyID().GetAsString());
  const std::string newId = "A#" + newA.GetContractPartyID().GetAsString();
  // Al Young leads party b as its owner, although his last name sorts last. "adams" Amy comes
  // before "Adams" Zoe, so last names are compared without regard to case and the first name
  // decides; a comparison by bytes would put Zoe first. C is external and follows the internal
  // parties.
  EXPECT_EQ(order, (std::vector<std::string>{"A#2", "A#9", newId, "b#1", "  Al", "  Amy", "  Zoe", "C#3"}));
}

TEST_F(ContractPropertiesEditing, TheAccessTextNamesTheRoleAndTheOwner) {
  std::unique_ptr<TQVContract> contract = Stored();
  Editor().SetContract(*contract, false);
  EXPECT_EQ(Editor().AccessText(Attendee(*contract, "42")), "Contract Owner (Owner)");
  EXPECT_EQ(Editor().AccessText(Attendee(*contract, "501")), "Contract Supplier");
  // With no role id there is no role to name, and Nora is not the owner, so nothing is left to
  // show.
  Attendee(*contract, "501").GetPermissions().GetPermissionRoleID().Clear();
  EXPECT_EQ(Editor().AccessText(Attendee(*contract, "501"), true), "");
}

// ---- General tab and Contract Fields ---------------------------------------------------------

TEST_F(ContractPropertiesEditing, TypesAreListedBySortOrderAndADeletedOneOnlyWhenItIsTheContracts) {
  std::unique_ptr<TQVContractTypes> types = PropsObject<TQVContractTypes>(
      "<qn:contracttypes><qn:contracttype contracttypeid=\"1\" name=\"A\" sortorder=\"2\"/>"
      "<qn:contracttype contracttypeid=\"2\" name=\"B\" sortorder=\"1\"/>"
      "<qn:contracttype contracttypeid=\"3\" name=\"C\" sortorder=\"1\"/>"
      "<qn:contracttype contracttypeid=\"4\" name=\"D\" sortorder=\"0\" isdeleted=\"1\"/>"
      "<qn:contracttype contracttypeid=\"5\" name=\"E\"/></qn:contracttypes>");
  // Lists the names offered when the contract's present type is the given id; an empty id stands
  // for a contract without a type.
  const auto names = [&](const std::string& current) {
    std::vector<std::string> listed;
    for (TQVContractType* type : ContractTypeChoices(*types, current)) listed.push_back(type->GetName().GetAsString());
    return listed;
  };
  // A type without a sort order comes last.
  EXPECT_EQ(names(""), (std::vector<std::string>{"B", "C", "A", "E"}));
  // D is deleted and is offered only because the contract already has it. Its sort order 0 then
  // puts it ahead of B and C, which share 1, and of A with 2.
  EXPECT_EQ(names("4"), (std::vector<std::string>{"D", "B", "C", "A", "E"}));
}

// When both are missing, the name is the one reported. An auto-name type lifts the demand for a
// name but not the demand for a type.
TEST_F(ContractPropertiesEditing, TheGeneralTabReportsTheNameBeforeTheType) {
  struct TCase {
    bool AutoName;
    const char* Name;
    bool Type;
    std::string Error;
  } cases[] = {
      {false, "", false, "Please enter a contract name."},
      {false, "X", false, "Please enter a contract type."},
      {true, "", false, "Please enter a contract type."},
      {true, "", true, ""},
      {false, "X", true, ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(GeneralTabProblem(c.AutoName, c.Name, c.Type), c.Error) << c.Name << c.AutoName;
}

// Each case builds a type whose schema has a single field, of the definition that also names the
// contract. In the last case the field exists but the list of definitions has no 999, so there is
// nothing to tell its kind by and it is left alone.
TEST_F(ContractPropertiesEditing, TheNamingFieldBecomesRequiredUnlessItIsASequenceHiddenOrDeleted) {
  std::unique_ptr<TQVSchemaFieldDefinitions> definitions = PropsObject<TQVSchemaFieldDefinitions>(
      "<qn:schemafielddefinitions schematypeid=\"0\">"
      "<qn:schemafielddefinition schemafielddefinitionid=\"101\" schemafieldtypeid=\"0\" fieldname=\"Number\"/>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"113\" schemafieldtypeid=\"12\" fieldname=\"Sequence\"/>"
      "</qn:schemafielddefinitions>");
  struct TCase {
    const char* Name;
    const char* DefinitionId;
    const char* FieldAttributes;
    bool Required;
  } cases[] = {
      {"a text field", "101", "", true},
      {"an auto-sequence", "113", "", false},
      {"hidden", "101", " isvisible=\"0\"", false},
      {"deleted", "101", " isdeleted=\"1\"", false},
      {"no such definition", "999", "", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TQVContractType> type = PropsObject<TQVContractType>(
        std::string("<qn:contracttype contracttypeid=\"7\" schemaid=\"9\" autonameschemafielddefinitionid=\"") + c.DefinitionId +
        "\"><qn:schema schemaid=\"9\" received=\"1\"><qn:schemapage schemapageid=\"91\" schemaid=\"9\">"
        "<qn:schemafield schemafieldid=\"911\" schemapageid=\"91\" schemafielddefinitionid=\"" + c.DefinitionId + "\"" +
        c.FieldAttributes + "/></qn:schemapage></qn:schema></qn:contracttype>");
    EXPECT_EQ(MakeNamingFieldRequired(*type, *definitions), c.Required);
    // The schema is built without any isrequired attribute, so finding it set to 1 in the XML can
    // only be the work of the call. This checks the schema itself, apart from the returned value.
    EXPECT_EQ(type->GetSchema().GetXML().find("isrequired=\"1\"") != std::string::npos, c.Required);
  }
}

// ---- Executed triggers of a changed date field ----------------------------------------------

TEST_F(ContractPropertiesEditing, ExecutedTriggersRunAgainOnlyWhenTheUserSaysYes) {
  // The type is needed to link a trigger time to a date: the time names schema field 911, while
  // the contract's value names definition 108. Only the schema says that the one belongs to the
  // other.
  const std::string typesXml =
      "<qn:contracttypes><qn:contracttype contracttypeid=\"7\" schemaid=\"9\" received=\"1\"><qn:schema schemaid=\"9\" "
      "received=\"1\"><qn:schemapage schemapageid=\"91\" schemaid=\"9\"><qn:schemafield schemafieldid=\"911\" "
      "schemapageid=\"91\" schemafielddefinitionid=\"108\"/></qn:schemapage></qn:schema></qn:contracttype></qn:contracttypes>";
  // Source and copy come from the same text and differ in the date alone. Trigger 60 is enabled,
  // with time 601 executed and 602 not yet; trigger 61 is disabled, although its one time was
  // executed.
  const auto contractXml = [](const char* date) {
    return std::string("<qn:contract contractid=\"5\" contracttypeid=\"7\" schemainstanceid=\"50\">"
                       "<qn:schemainstance schemainstanceid=\"50\" received=\"1\"><qn:schemainstancevalue "
                       "schemainstancevalueid=\"500\" schemainstanceid=\"50\" schemafielddefinitionid=\"108\" "
                       "schemafieldtypeid=\"7\" datevalue=\"") +
           date +
           "\"/></qn:schemainstance><qn:contracttriggers contractid=\"5\">"
           "<qn:contracttrigger contracttriggerid=\"60\" contracttriggertypeid=\"1\" contractid=\"5\" isenabled=\"1\" "
           "received=\"1\"><qn:contracttriggertimes contracttriggerid=\"60\">"
           "<qn:contracttriggertime contracttriggertimeid=\"601\" contracttriggerid=\"60\" schemafieldid=\"911\" "
           "timespan=\"-7\" timetype=\"2\" executeddatetime=\"2026-01-01T00:00:00\"/>"
           "<qn:contracttriggertime contracttriggertimeid=\"602\" contracttriggerid=\"60\" schemafieldid=\"911\" "
           "timespan=\"-1\" timetype=\"2\"/>"
           "</qn:contracttriggertimes></qn:contracttrigger>"
           "<qn:contracttrigger contracttriggerid=\"61\" contracttriggertypeid=\"1\" contractid=\"5\" isenabled=\"0\" "
           "received=\"1\"><qn:contracttriggertimes contracttriggerid=\"61\">"
           "<qn:contracttriggertime contracttriggertimeid=\"611\" contracttriggerid=\"61\" schemafieldid=\"911\" "
           "timespan=\"-3\" timetype=\"2\" executeddatetime=\"2026-01-01T00:00:00\"/>"
           "</qn:contracttriggertimes></qn:contracttrigger></qn:contracttriggers></qn:contract>";
  };
  struct TCase {
    const char* Name;
    const char* NewDate;
    bool Yes;
    int Asked;
    int Added;
  } cases[] = {
      {"changed, Yes", "2026-03-01T00:00:00", true, 1, 1},
      {"changed, No", "2026-03-01T00:00:00", false, 1, 0},
      {"unchanged", "2026-02-01T00:00:00", true, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TQVContractTypes> types = PropsObject<TQVContractTypes>(typesXml);
    std::unique_ptr<TQVContract> source = PropsObject<TQVContract>(contractXml("2026-02-01T00:00:00"));
    std::unique_ptr<TQVContract> copy = PropsObject<TQVContract>(contractXml(c.NewDate));
    // Counts the questions put to the user: one when the date changed, whatever the answer, and
    // none when it did not.
    int asked = 0;
    EXPECT_EQ(RescheduleExecutedTriggers(*source, *copy, types.get(), nullptr, nullptr, [&] {
                ++asked;
                return c.Yes;
              }),
              c.Added);
    EXPECT_EQ(asked, c.Asked);
    TQVContractTriggerTimeList& times = copy->GetTriggers().GetList().GetItem(0).GetTimes().GetList();
    // The copy starts with times 601 and 602, and Yes adds one more. The assertion also guards the
    // reading of item 2 below.
    ASSERT_EQ(times.Count(), 2 + c.Added);
    if (c.Added) {
      // The added time repeats 601, with its field and its span of -7, but has no execution time,
      // so it counts as not yet run. Time 602 was never executed and needs no repeat, which is why
      // one is added and not two.
      TQVContractTriggerTime& again = times.GetItem(2);
      EXPECT_EQ(again.GetSchemaFieldID().GetAsString(), "911");
      EXPECT_EQ(again.GetTimeSpan().GetAsFloat(), -7.0);
      EXPECT_EQ(again.GetContractTriggerID().GetAsString(), "60");
      EXPECT_FALSE(again.GetExecutedDateTime().HasValue());
    }
    EXPECT_EQ(copy->GetTriggers().GetList().GetItem(1).GetTimes().GetList().Count(), 1) << "a disabled trigger stays";
  }
}

}  // namespace
