// The attendees of several contracts changed at once: the merged view, and what each command does
// to every contract's own parties (new ones taken out, stored ones flagged), the owner rules, and
// an update of two sample contracts sent to the stand-in and read back in a new session.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/contracts/UnitContractsAttendeeManager.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQVUsers.h"
#include "tests/client/contracts/ContractServiceFixture.h"

namespace {

// Two contracts that differ where merging matters. User 42 owns contract 1 but is flagged deleted
// in contract 2, which 43 owns; company 5010 is only in contract 1; company 777 is only in
// contract 2, flagged deleted and without attendees. Nearly every expected string below follows
// from these differences, so a change here changes them too.
constexpr const char* TwoContracts =
    "<qn:updatecontractlistattendees xmlns:qn=\"quarnel-node-2.2\">"
    "<qn:contract contractid=\"1\" name=\"Cartons\"/><qn:contract contractid=\"2\" name=\"Film\"/>"
    "<qn:contractparties contractid=\"1\">"
    "<qn:contractparty contractpartyid=\"11\" contractid=\"1\" companyid=\"420\" name=\"Buyer Ltd\" permissionusertypeid=\"0\">"
    "<qn:contractpartyattendee contractpartyattendeeid=\"111\" contractpartyid=\"11\" contractid=\"1\" userid=\"42\" "
    "firstname=\"Tess\" lastname=\"Tester\" isowner=\"1\"/></qn:contractparty>"
    "<qn:contractparty contractpartyid=\"12\" contractid=\"1\" companyid=\"5010\" name=\"Northwind\" permissionusertypeid=\"1\">"
    "<qn:contractpartyattendee contractpartyattendeeid=\"121\" contractpartyid=\"12\" contractid=\"1\" userid=\"501\" "
    "firstname=\"Nora\" lastname=\"North\"/></qn:contractparty></qn:contractparties>"
    "<qn:contractparties contractid=\"2\">"
    "<qn:contractparty contractpartyid=\"21\" contractid=\"2\" companyid=\"420\" name=\"Buyer Ltd\" permissionusertypeid=\"0\">"
    "<qn:contractpartyattendee contractpartyattendeeid=\"211\" contractpartyid=\"21\" contractid=\"2\" userid=\"43\" "
    "firstname=\"Dana\" lastname=\"Whitfield\" isowner=\"1\"/>"
    "<qn:contractpartyattendee contractpartyattendeeid=\"212\" contractpartyid=\"21\" contractid=\"2\" userid=\"42\" "
    "firstname=\"Tess\" lastname=\"Tester\" isdeleted=\"1\"/></qn:contractparty>"
    "<qn:contractparty contractpartyid=\"22\" contractid=\"2\" companyid=\"777\" name=\"Gone Ltd\" permissionusertypeid=\"1\" "
    "isdeleted=\"1\"/></qn:contractparties>"
    "</qn:updatecontractlistattendees>";

// Fixture that gives each test an attendee manager with its lookups answered from memory. Commands
// take objects from the merged view, while their effect is read back from the update's own party
// lists, so tests compare both: Merged for what is shown, Contracts for what each contract really
// holds. The manager's callbacks capture the fixture and hand out its users and roles, so a
// manager must not outlive it.
class ContractsAttendeeManager : public contract_test::ContractService {
protected:
  void SetUp() override {
    contract_test::ContractService::SetUp();
    RegisterContractDataObjects();
    Roles = TQVDataObjectFactory::CreateObjectFromXML<TQVPermissionRoles>(
        "<qn:permissionroles xmlns:qn=\"quarnel-node-2.2\"><qn:permissionrole permissionroleid=\"31\" name=\"Contract Editor\"/>"
        "<qn:permissionrole permissionroleid=\"32\" name=\"Bidder Viewer\"/></qn:permissionroles>",
        true);
    // Role 32 gets user type 1, the same type as the external parties in the sample. The owner
    // test relies on this to have it treated as a bidder role; role 31 is left as parsed.
    Roles->FindRole("32")->GetPermissionSet().GetPermissionUserTypeID().SetAsInteger(1);
    for (const auto& [id, names] : std::map<std::string, std::vector<std::string>>{
             {"42", {"Tess", "Tester", "Buyer Ltd"}}, {"43", {"Dana", "Whitfield", "Buyer Ltd"}},
             {"44", {"Omar", "Okafor", "Buyer Ltd"}}, {"501", {"Nora", "North", "Northwind"}}, {"60", {"Nobody", "Else", "X"}}}) {
      auto user = TQVUser::Create();
      user->GetUserID().SetAsString(id);
      user->GetFirstName().SetAsString(names[0]);
      user->GetLastName().SetAsString(names[1]);
      user->GetCompanyName().SetAsString(names[2]);
      Users[id] = std::move(user);
    }
  }

  std::unique_ptr<TContractsAttendeeManager> Manager(TQVUpdateContractListAttendees& update) {
    auto manager = std::make_unique<TContractsAttendeeManager>(update);
    // at() throws std::out_of_range for an id that is not in Users, so a test needing another
    // person has to add that user in SetUp first.
    manager->FindUser = [this](const std::string& id) -> TQVUser& { return *Users.at(id); };
    // User 60 is the one user without an assignable role. Everybody else gets 31, which is why
    // attendees added by the manager show up as "+=31" in the expected strings.
    manager->AssignableRole = [this](TQVUser& user) -> TQVPermissionRole* {
      return user.GetUserID().GetAsString() == "60" ? nullptr : Roles->FindRole("31");
    };
    manager->Roles = [this] { return Roles.get(); };
    // 42 is the signed-in user, which matters for the refusal to change one's own role and for the
    // contracts where a role cannot be granted.
    manager->CurrentUserId = "42";
    // Load comes last, when the callbacks and the current user are already in place.
    manager->Load();
    return manager;
  }

  static std::vector<std::string> Merged(TContractsAttendeeManager& manager) {
    std::vector<std::string> shown;
    TQVContractPartyList& parties = manager.Merged().GetList();
    for (int p = 0; p < parties.Count(); ++p) {
      TQVContractParty& party = parties.GetItem(p);
      // Deleted parties and attendees are skipped, so company 777 never shows here. A party
      // without active attendees still gives a line, just its name and a colon.
      if (party.GetIsDeleted().GetAsBoolean()) continue;
      std::string line = party.GetName().GetAsString() + ":";
      TQVContractPartyAttendeeList& attendees = party.GetAttendees();
      for (int a = 0; a < attendees.Count(); ++a)
        if (!attendees.GetItem(a).GetIsDeleted().GetAsBoolean())
          line += " " + attendees.GetItem(a).GetUserID().GetAsString() + (attendees.GetItem(a).GetIsOwner().GetAsBoolean() ? "*" : "");
      shown.push_back(line);
    }
    return shown;
  }

  // Every contract's parties with their attendees: "!" deleted, "*" owner, "+" new, "=role".
  static std::vector<std::string> Contracts(TQVUpdateContractListAttendees& update) {
    // Unlike Merged, this keeps deleted entries, so a flagged one can be told from one that was
    // taken out. The marks follow the id in a fixed order: "42*+=31" is a new owner with role 31,
    // and "777![]" a deleted party without attendees.
    std::vector<std::string> shown;
    TQVContractPartiesList& all = update.GetPartiesList();
    for (int c = 0; c < all.Count(); ++c) {
      std::string line = all.GetItem(c).GetContractID().GetAsString() + ")";
      TQVContractPartyList& parties = all.GetItem(c).GetList();
      for (int p = 0; p < parties.Count(); ++p) {
        TQVContractParty& party = parties.GetItem(p);
        line += " " + party.GetCompanyID().GetAsString() + (party.GetIsDeleted().GetAsBoolean() ? "!" : "") +
                (party.IsNew() ? "+" : "") + "[";
        TQVContractPartyAttendeeList& attendees = party.GetAttendees();
        for (int a = 0; a < attendees.Count(); ++a) {
          TQVContractPartyAttendee& attendee = attendees.GetItem(a);
          line += (a ? " " : "") + attendee.GetUserID().GetAsString() + (attendee.GetIsDeleted().GetAsBoolean() ? "!" : "") +
                  (attendee.GetIsOwner().GetAsBoolean() ? "*" : "") + (attendee.IsNew() ? "+" : "");
          const std::string role = attendee.GetPermissions().GetPermissionRoleID().GetAsString();
          // The sample attendees carry no role, so a "=" in a result means that a command or the
          // test itself set one.
          if (!role.empty()) line += "=" + role;
        }
        line += "]";
      }
      shown.push_back(line);
    }
    return shown;
  }

  TQVContractPartyAttendee& MergedAttendee(TContractsAttendeeManager& manager, const std::string& userId) {
    // A missing attendee becomes an exception naming the user, so the test fails with a clear
    // message instead of dereferencing null.
    TQVContractPartyAttendee* attendee = manager.Merged().FindAttendeeByUser(userId, false);
    if (!attendee) throw std::runtime_error("no merged attendee " + userId);
    return *attendee;
  }

  // Parses the constant afresh on each call, so the edits of one test cannot reach another.
  std::unique_ptr<TQVUpdateContractListAttendees> Update() {
    return TQVDataObjectFactory::CreateObjectFromXML<TQVUpdateContractListAttendees>(TwoContracts, true);
  }

  std::unique_ptr<TQVPermissionRoles> Roles;
  std::map<std::string, std::unique_ptr<TQVUser>> Users;
};

TEST_F(ContractsAttendeeManager, TheMergedViewShowsEachPartyAndUserOnceWithoutRolesOrOwners) {
  auto update = Update();
  auto manager = Manager(*update);
  // 42 is shown although contract 2 has it deleted, because contract 1 still has it active.
  // Neither 42 nor 43 gets a star, as each owns just one of the two contracts.
  EXPECT_EQ(Merged(*manager), (std::vector<std::string>{"Buyer Ltd: 42 43", "Northwind: 501"}));
  EXPECT_EQ(MergedAttendee(*manager, "42").GetPermissions().GetPermissionRoleID().GetAsString(), "");
}

TEST_F(ContractsAttendeeManager, AddingAUserAndAPartyReachesEveryContractOnce) {
  auto update = Update();
  auto manager = Manager(*update);
  TQVDataObject* added = manager->AddAttendees(LoadXML(
      "<qn:users xmlns:qn=\"quarnel-node-2.2\"><qn:user userid=\"44\" companyid=\"420\" companyname=\"Buyer Ltd\" "
      "permissionusertypeid=\"0\"/><qn:user userid=\"501\" companyid=\"5010\" companyname=\"Northwind\" "
      "permissionusertypeid=\"1\"/></qn:users>"));
  ASSERT_NE(added, nullptr);
  // User 44 joins the stored party of company 420 in both contracts. User 501 is already in
  // contract 1 and is not doubled there, but contract 2 has no company 5010, so a new party is
  // created to hold the new attendee.
  EXPECT_EQ(Contracts(*update), (std::vector<std::string>{"1) 420[42* 44+=31] 5010[501]",
                                                          "2) 420[43* 42! 44+=31] 777![] 5010+[501+=31]"}));
  EXPECT_EQ(Merged(*manager), (std::vector<std::string>{"Buyer Ltd: 42 43 44", "Northwind: 501"}));
  // One user without a role refuses the whole choice before anything changes.
  const std::vector<std::string> before = Contracts(*update);
  EXPECT_THROW(manager->AddAttendees(LoadXML("<qn:users xmlns:qn=\"quarnel-node-2.2\"><qn:user userid=\"45\"/>"
                                             "<qn:user userid=\"60\" companyid=\"9\"/></qn:users>")),
               std::exception);
  EXPECT_EQ(Contracts(*update), before);

  manager->AddParties(LoadXML("<qn:companies xmlns:qn=\"quarnel-node-2.2\"><qn:company companyid=\"900\" name=\"Audit Co\" "
                              "permissionusertypeid=\"1\"/></qn:companies>"));
  EXPECT_EQ(Merged(*manager).back(), "Audit Co:");
  TQVContractParty* audit = manager->Merged().FindPartyByCompany("900", false);
  ASSERT_NE(audit, nullptr);
  EXPECT_TRUE(manager->RemoveParty(*audit));
  // The snapshot was taken after the first addition, so equality means that the Audit Co party was
  // really taken out of both contracts: a flagged one would still be printed, with "!".
  EXPECT_EQ(Contracts(*update), before) << "new parties leave no trace";
}

TEST_F(ContractsAttendeeManager, AnOwnerIsKeptUntilAnotherOneIsSetAndOnlyInternalSponsorsMayOwn) {
  auto update = Update();
  auto manager = Manager(*update);
  // Only Cartons is listed, since the owner of Film is 43.
  EXPECT_EQ(manager->OwnedContracts(MergedAttendee(*manager, "42")), (std::vector<std::string>{"Cartons"}));
  EXPECT_TRUE(manager->OwnedContracts(MergedAttendee(*manager, "501")).empty()) << "external users own nothing";

  // Nora is external in one contract and would be placed in her external party in the other.
  const std::vector<std::string> problems = manager->OwnerProblems(MergedAttendee(*manager, "501"));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("within an external party in the following contracts:\r\nCartons\r\nFilm\r\n"), std::string::npos)
      << problems[0];
  // A bidder role is refused even in an internal party.
  update->GetPartiesList().GetItem(1).FindAttendeeByUser("43", false)->GetPermissions().GetPermissionRoleID().SetAsString("32");
  const std::vector<std::string> bidder = manager->OwnerProblems(MergedAttendee(*manager, "43"));
  ASSERT_EQ(bidder.size(), 1u);
  // Film directly after the heading also proves that Cartons is not listed before it: 43 is not an
  // attendee there.
  EXPECT_NE(bidder[0].find("The attendee is a bidder in the following contracts:\r\nFilm\r\n"), std::string::npos) << bidder[0];

  EXPECT_TRUE(manager->OwnerProblems(MergedAttendee(*manager, "42")).empty());
  manager->SetOwner(MergedAttendee(*manager, "42"));
  // Contract 1 already had 42 as owner and stays the same. In contract 2 the deleted entry of 42
  // is not revived; a new one is added as owner, and 43 loses the star but keeps role 32.
  EXPECT_EQ(Contracts(*update), (std::vector<std::string>{"1) 420[42*] 5010[501]", "2) 420[43=32 42! 42*+=31] 777![]"}));
  // With 42 owning both contracts, the merged view now shows the star.
  EXPECT_EQ(Merged(*manager), (std::vector<std::string>{"Buyer Ltd: 42* 43", "Northwind: 501"}));
  EXPECT_TRUE(manager->OwnedContracts(MergedAttendee(*manager, "43")).empty());
}

TEST_F(ContractsAttendeeManager, RemovingAndAssigningActOnEveryContract) {
  auto update = Update();
  auto manager = Manager(*update);
  EXPECT_TRUE(manager->RemoveAttendee(MergedAttendee(*manager, "501")));
  // This runs before the grant callbacks below are set, so the refusal cannot come from their
  // answers.
  EXPECT_THROW(manager->CheckRole({&MergedAttendee(*manager, "42")}, *Roles->FindRole("31")), EQuarnelError)
      << "nobody changes their own role";
  manager->CurrentUserCanGrant = [](TQVPermissionRole&) { return true; };
  manager->RoleFitsUser = [](TQVUser&, TQVPermissionRole&) { return true; };
  manager->CanGrant = [](TQVPermissions&, TQVPermissionRole& role) { return role.GetPermissionRoleID().GetAsString() != "32"; };
  EXPECT_NO_THROW(manager->CheckRole({&MergedAttendee(*manager, "43")}, *Roles->FindRole("31")));
  // The signed-in attendee of a contract cannot grant the bidder role there.
  EXPECT_EQ(manager->ContractsWhereRoleCannotBeGranted(*Roles->FindRole("32")), (std::vector<std::string>{"Cartons"}));
  manager->AssignRole({&MergedAttendee(*manager, "43")}, *Roles->FindRole("31"));
  // Stored attendee 501 is flagged rather than taken out. Assigning a role to 43 also adds that
  // user to contract 1, where 43 was missing, while in contract 2 the role is set on the stored
  // entry and ownership stays.
  EXPECT_EQ(Contracts(*update), (std::vector<std::string>{"1) 420[42* 43+=31] 5010[501!]", "2) 420[43*=31 42!] 777![]"}));
  manager->RenameParty(*manager->Merged().FindPartyByCompany("420", false), "Buyer Limited");
  EXPECT_EQ(update->GetPartiesList().GetItem(1).FindPartyByCompany("420", false)->GetName().GetAsString(), "Buyer Limited");
  EXPECT_EQ(update->GetPartiesList().GetItem(0).FindPartyByCompany("420", false)->GetName().GetAsString(), "Buyer Limited");
}

TEST_F(ContractsAttendeeManager, TheUpdateOfTwoSampleContractsIsSeenInANewSession) {
  auto server = Session();
  std::string xml = "<qn:updatecontractlistattendees xmlns:qn=\"quarnel-node-2.2\">";
  for (const char* id : {"7001", "7002"}) {
    std::unique_ptr<TQVContract> contract = Contract(*server, id);
    xml += "<qn:contract contractid=\"" + std::string(id) + "\" name=\"" + contract->GetName().GetAsString() + "\"/>" +
           contract->GetParties().GetXML();
  }
  xml += "</qn:updatecontractlistattendees>";
  auto update = TQVDataObjectFactory::CreateObjectFromXML<TQVUpdateContractListAttendees>(xml, true);
  auto manager = Manager(*update);
  manager->AddAttendees(LoadXML("<qn:users xmlns:qn=\"quarnel-node-2.2\"><qn:user userid=\"44\" companyid=\"420\" "
                                "companyname=\"Buyer Ltd\" permissionusertypeid=\"0\"/></qn:users>"));
  ASSERT_TRUE(manager->RemoveAttendee(MergedAttendee(*manager, "501")));
  ASSERT_TRUE(UpdateDataObject(*server, *update));

  // A second session loads the contracts again, so the checks below see what the update stored and
  // not the objects edited above.
  auto again = Session();
  for (const char* id : {"7001", "7002"}) {
    std::unique_ptr<TQVContract> contract = Contract(*again, id);
    TQVContractPartyAttendee* omar = contract->FindAttendeeByUser("44", false);
    ASSERT_NE(omar, nullptr) << id;
    // The user XML given to AddAttendees had no first name, while the fixture's record for 44 has
    // Omar, so the name must have been filled in on the way.
    EXPECT_EQ(omar->GetFirstName().GetAsString(), "Omar");
    EXPECT_EQ(contract->FindAttendeeByUser("501", false), nullptr) << id;
    // No command here touched ownership, so 42 must still own both contracts after attendees were
    // added and removed.
    ASSERT_NE(contract->GetOwner(), nullptr) << id;
    EXPECT_EQ(contract->GetOwner()->GetUserID().GetAsString(), "42") << id;
  }
}

}  // namespace
