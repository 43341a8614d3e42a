// A scorecard's setup on its private copy: which role a new attendee gets, the refusals of role
// changes, subjects and attendees added, reused and removed, the general page's round trip, the
// calculated metrics ticked and unticked, and the self-assessment list.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQVUsers.h"
#include "client/performance/UnitScorecardProperties.h"
#include "client/suppliers/UnitQVCompany.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/performance/PerformanceTestSupport.h"

using namespace performance_test;
using permission_test::Bits;

namespace {

// The scorecard module's roles, in the service's order: 22 comes before the internal default,
// so only the signed-in user may get it; 23 and 25 are the self-assessment roles; 26 is deleted.
std::string PropertiesRolesXml() {
  // The order of the list matters. For an internal user a search from the front meets 22 first,
  // while one that starts at the default role meets 21 and then 23, and never gets back to 22.
  return permission_test::RolesXml({{22, 4, 0, {{17, Bits({0, 3})}}},
                                    {21, 4, 0, {{17, Bits({0, 1, 3})}}, true},
                                    {23, 4, 0, {{17, Bits({5})}}},
                                    {26, 4, 1, {{18, Bits({0})}}, false, true},
                                    {24, 4, 1, {{18, Bits({0})}}, true},
                                    {25, 4, 1, {{18, Bits({1})}}}},
                                   4);
}

// Answers the permission questions from memory. It grants everything that fits the user type until
// a test names an exception in one of the public sets, and those sets stay in force until the test
// clears them.
class TFakeRoleRules : public IScorecardRoleRules {
public:
  // Two users of the own company 420 with type 0, and one bidder of type 1 for each of the
  // companies 9201 and 9202, which are the subjects of the stored scorecard.
  TFakeRoleRules() {
    FRoles = Load<TQVPermissionRoles>(PropertiesRolesXml());
    AddUser("42", "420", 0, "Pat", "Owner");
    AddUser("53", "420", 0, "Ian", "Colleague");
    AddUser("51", "9201", 1, "Bea", "Supplier");
    AddUser("52", "9202", 1, "Ben", "Other");
  }
  void AddUser(const std::string& id, const std::string& company, int type, const std::string& first,
               const std::string& last) {
    // Storing under an id that is already taken replaces that user, which ends the life of the
    // object earlier references point to.
    FUsers[id] = Load<TQVUser>("<qn:user userid=\"" + id + "\" companyid=\"" + company + "\" permissionusertypeid=\"" +
                               std::to_string(type) + "\" firstname=\"" + first + "\" lastname=\"" + last +
                               "\" companyname=\"Co " + company + "\" email=\"" + first + "@example.com\"/>");
  }

  TQVPermissionRoles& Roles() override { return *FRoles; }
  // The signed-in user is fixed as 42, who is also the administrator of the stored scorecard. The
  // refusals about one's own role and one's own removal rest on this.
  TQVUser& CurrentUser() override { return *FUsers.at("42"); }
  bool CurrentUserCanGrantRole(TQVPermissionRole& role) override {
    return !NotGrantable.count(role.GetPermissionRoleID().GetAsInteger());
  }
  bool CanGrantRole(TQVPermissions& granter, TQVPermissionRole& role) override {
    // The key is built from the granter's role, not the granter's user id: "21>21" stops any
    // attendee holding role 21 from granting role 21.
    return !NotGrantableByAttendee.count(granter.GetPermissionRoleID().GetAsString() + ">" +
                                         role.GetPermissionRoleID().GetAsString());
  }
  bool RoleFitsUserRights(TQVUser& user, TQVPermissionRole& role) override {
    // The user type is compared first, so a bidder never fits an internal role and no entry in
    // Unfit is needed for that. User 52 with role 21 is refused this way.
    return user.GetPermissionUserTypeID().GetAsInteger() == RoleUserType(role) &&
           !Unfit.count(user.GetUserID().GetAsString() + ">" + role.GetPermissionRoleID().GetAsString());
  }
  // Takes the first role in list order that fits and may be granted, without looking at defaults.
  // For user 42 that is role 22, which is why a new scorecard starts with it.
  TQVPermissionRole* FindAssignableRole(TQVUser& user) override {
    if (NoRoleForSelf) return nullptr;
    TQVPermissionRoleList& roles = FRoles->GetRoleList();
    for (int i = 0; i < roles.Count(); ++i)
      if (RoleFitsUserRights(user, roles.GetItem(i)) && CurrentUserCanGrantRole(roles.GetItem(i))) return &roles.GetItem(i);
    return nullptr;
  }
  // An unknown id throws from at(), so a test has to call AddUser before it hands a new user to
  // the model.
  TQVUser& User(const std::string& userId) override { return *FUsers.at(userId); }

  std::set<int> NotGrantable;
  std::set<std::string> NotGrantableByAttendee;  // "granter role>role"
  std::set<std::string> Unfit;                   // "user>role"
  bool NoRoleForSelf = false;

private:
  std::unique_ptr<TQVPermissionRoles> FRoles;
  std::map<std::string, std::unique_ptr<TQVUser>> FUsers;
};

// The names are made from the user id, "F53 L53", and differ from the names the rules hold for the
// same user, "Ian Colleague". A message therefore shows which of the two sources it was built
// from.
std::string PropertiesAttendeeXml(const char* id, const char* user, const char* role, bool deleted = false) {
  return std::string("<qn:scorecardattendee scorecardattendeeid=\"") + id + "\" scorecardid=\"7\" userid=\"" + user +
         "\" firstname=\"F" + user + "\" lastname=\"L" + user + "\" isdeleted=\"" + (deleted ? "1" : "0") +
         "\"><qn:permissions permissionmoduleid=\"4\" userid=\"" + user + "\" objectid=\"7\" permissionroleid=\"" + role +
         "\"/></qn:scorecardattendee>";
}

// A stored scorecard: subject 9201 live, 9202 removed; the owner administers it, 51 assesses
// its own company, 53 was removed.
std::unique_ptr<TQVScorecard> PropertiesStoredScorecard() {
  // The description is escaped in the attribute and reads "One<BR />two" once loaded. Removed
  // entries stay in the document with their flag, so list counts include them: two subjects and
  // three attendees.
  return Load<TQVScorecard>(
      "<qn:scorecard scorecardid=\"7\" name=\"Carriers\" schemaid=\"70\" description=\"One&lt;BR /&gt;two\">"
      "<qn:scorecardsubjects scorecardid=\"7\">"
      "<qn:scorecardsubject scorecardsubjectid=\"11\" scorecardid=\"7\" companyid=\"9201\" name=\"Northwind\"/>"
      "<qn:scorecardsubject scorecardsubjectid=\"12\" scorecardid=\"7\" companyid=\"9202\" name=\"Acme\" isdeleted=\"1\"/>"
      "</qn:scorecardsubjects><qn:scorecardattendees scorecardid=\"7\">" +
      PropertiesAttendeeXml("31", "42", "21") + PropertiesAttendeeXml("32", "51", "25") + PropertiesAttendeeXml("33", "53", "22", true) +
      "</qn:scorecardattendees><qn:scorecardmetrics scorecardid=\"7\">"
      "<qn:scorecardmetric scorecardid=\"7\" scorecardmetricdefinitionid=\"1\"/>"
      "</qn:scorecardmetrics></qn:scorecard>");
}

using ScorecardPermissionsHelper = TScorecardTest;
using ScorecardProperties = TScorecardTest;
using ScorecardSelfAssessment = TScorecardTest;

// The helper weighs three things: whether the user's company is a live subject, whether
// self-assessment is required, and which roles may be granted. For user 51 the company 9201 is a
// subject, so 25 is preferred; when 25 may not be granted the search falls back to 24, unless
// self-assessment is required, and then it finds none.
TEST_F(ScorecardPermissionsHelper, ChoosesTheRoleOfANewAttendee) {
  TFakeRoleRules rules;
  auto scorecard = PropertiesStoredScorecard();
  struct TCase {
    const char* User;
    bool Require;
    int NotGrantable;
    int Expected;  // 0: none
    const char* Why;
  } cases[] = {
      {"53", false, 0, 21, "another user's candidates start at the type's default role"},
      {"42", false, 0, 22, "the signed-in user may get any role of the type"},
      {"53", true, 0, 0, "a company that is no subject excludes the self-assessment roles, even when required"},
      {"51", false, 0, 25, "a bidder of a subject company prefers self-assessment"},
      {"51", false, 25, 24, "the preferred search finds nothing: the plain search answers"},
      {"52", false, 0, 24, "a bidder of a removed subject is no self-assessor"},
      {"51", true, 25, 0, "self-assessment required and none grantable"},
      {"42", false, 22, 21, "a role the signed-in user may not grant is passed over"},
  };
  for (const TCase& c : cases) {
    // The rules are shared by all cases, so the exception of the case before has to go first.
    rules.NotGrantable.clear();
    if (c.NotGrantable) rules.NotGrantable.insert(c.NotGrantable);
    TScorecardPermissionsHelper helper(rules);
    // Init comes before the requirement is set, because it resets that flag; in the other order
    // the cases that require self-assessment would test nothing.
    helper.Init(*scorecard, rules.User(c.User));
    helper.RequireSelfAssessment = c.Require;
    TQVPermissionRole* role = helper.FindRole(rules.User(c.User));
    // A search without result gives a null pointer, which is mapped to 0 to match the table.
    EXPECT_EQ(role ? role->GetPermissionRoleID().GetAsInteger() : 0, c.Expected) << c.Why;
  }
  // Init clears what an earlier use set.
  TScorecardPermissionsHelper helper(rules);
  helper.RequireSelfAssessment = true;
  helper.Init(*scorecard, rules.User("51"));
  EXPECT_FALSE(helper.RequireSelfAssessment);
  // Company 9201 is a live subject, so Init turns the preference on and the exclusion off for user
  // 51.
  EXPECT_TRUE(helper.PreferSelfAssessment);
  EXPECT_FALSE(helper.ExcludeSelfAssessment);
}

// CheckGrant answers for a single attendee and changes nothing; GrantRole takes a list and must
// pass the checks for all of it before it changes the first role.
TEST_F(ScorecardProperties, RoleChangesAreCheckedBeforeAnyChange) {
  TFakeRoleRules rules;
  auto stored = PropertiesStoredScorecard();
  TScorecardPropertiesModel model(stored.get(), rules, false);
  TQVPermissionRoles& roles = rules.Roles();
  // User 53 is in the stored scorecard as removed and is revived, while 52 is new. Both must be in
  // the model before the pointers below are looked up.
  model.AddAttendees("<qn:users xmlns:qn=\"quarnel-node-2.2\"><qn:user userid=\"53\"/><qn:user userid=\"52\"/></qn:users>");
  TQVScorecardAttendee& owner = *model.Scorecard().GetAttendees().FindByUserID("42");
  TQVScorecardAttendee& colleague = *model.Scorecard().GetAttendees().FindByUserID("53");
  TQVScorecardAttendee& other = *model.Scorecard().GetAttendees().FindByUserID("52");
  struct TCase {
    TQVScorecardAttendee* Attendee;
    const char* Role;
    // Sets up the exceptions for this case and may be empty. It replaces whole sets, and it runs
    // after the loop has cleared them.
    std::function<void()> Arrange;
    std::string Expected;
  } cases[] = {
      {&owner, "21", nullptr, ""},  // the role it has already: passes even for oneself
      {&owner, "22", nullptr, "You cannot change your own permissions."},
      {&colleague, "21", [&] { rules.NotGrantable = {21}; }, "You do not have permission to grant this role.  Please try again."},
      {&colleague, "21", [&] { rules.NotGrantableByAttendee = {"21>21"}; },
       "You do not have permission as an attendee to grant this role.  Please try again."},
      // The attendee's own names, as the scorecard holds them.
      {&colleague, "21", [&] { rules.Unfit = {"53>21"}; }, "The user \"F53 L53\" cannot be granted this role.  Please try again."},
      {&colleague, "23", nullptr,
       "The user \"F53 L53\" cannot be granted this role.  Self-assessment roles can only be granted to users "
       "whose company is specified as a subject.  If you want this user to perform a self-assessment, please first add "
       "their company as a subject and try again."},
      {&colleague, "21", nullptr, ""},
  };
  for (const TCase& c : cases) {
    rules.NotGrantable.clear();
    rules.NotGrantableByAttendee.clear();
    rules.Unfit.clear();
    if (c.Arrange) c.Arrange();
    // The last case passes the check for role 21, yet the colleague still holds role 22 further
    // down: checking alone grants nothing.
    EXPECT_EQ(MessageOf([&] { model.CheckGrant(*c.Attendee, *roles.FindRole(c.Role)); }), c.Expected) << c.Role;
  }
  // All or nothing: the second attendee's refusal (an internal role for a bidder) keeps the
  // first one's role.
  rules.NotGrantable.clear();
  rules.NotGrantableByAttendee.clear();
  rules.Unfit.clear();
  // The colleague stands first in the list and would pass. User 52 is a bidder and role 21 is
  // internal, so the user type refuses the second one.
  EXPECT_EQ(MessageOf([&] { model.GrantRole({&colleague, &other}, *roles.FindRole("21")); }),
            "The user \"Ben Other\" cannot be granted this role.  Please try again.");
  // If roles were granted one at a time while checking, this would already read "Role 21".
  EXPECT_EQ(model.RoleName(colleague), "Role 22") << "the removed attendee came back with its former role";
  model.GrantRole({&colleague}, *roles.FindRole("21"));
  EXPECT_EQ(model.RoleName(colleague), "Role 21");
}

TEST_F(ScorecardProperties, SubjectsAreReusedAndGuardedBySelfAssessors) {
  TFakeRoleRules rules;
  auto stored = PropertiesStoredScorecard();
  TScorecardPropertiesModel model(stored.get(), rules, false);
  // Company 9202 arrives under a new name but matches the removed subject by its company id. The
  // subject is revived with the name it had, which is why "Acme" and not "Acme renamed" is
  // expected below.
  model.AddSubjects(
      "<qn:companies xmlns:qn=\"quarnel-node-2.2\"><qn:company companyid=\"9202\" name=\"Acme renamed\"/>"
      "<qn:company companyid=\"9300\" name=\"blue Lines\"/></qn:companies>");
  TQVScorecardSubjectList& subjects = model.Scorecard().GetSubjects().GetItems();
  // Two stored subjects plus one new one. The later checks use the same reference, so they see
  // removals in the model's own list.
  ASSERT_EQ(subjects.Count(), 3) << "the removed subject of 9202 comes back instead of a second one";
  std::vector<std::string> names;
  for (TQVScorecardSubject* subject : model.Subjects()) names.push_back(subject->GetName().GetAsString());
  // An ordering by character code would put "blue Lines" last, since lower case letters follow
  // upper case ones.
  EXPECT_EQ(names, (std::vector<std::string>{"Acme", "blue Lines", "Northwind"})) << "sorted without regard to case";

  // 51 assesses Northwind (9201): removing Acme first works, Northwind is refused and stays.
  TQVScorecardSubject* acme = model.Scorecard().GetSubjects().FindByCompanyID("9202", false);
  TQVScorecardSubject* northwind = model.Scorecard().GetSubjects().FindByCompanyID("9201", false);
  TQVScorecardSubject* blue = model.Scorecard().GetSubjects().FindByCompanyID("9300", false);
  // Unlike the removal of attendees, this works through the list until it meets a refusal: Acme is
  // already removed, Northwind throws, and blue Lines is never reached.
  EXPECT_EQ(MessageOf([&] { model.RemoveSubjects({acme, northwind, blue}); }),
            "The subject \"Northwind\" cannot be removed because one or more users in this company are invited for a "
            "self-assessment.  Please remove the attendees and try again.");
  EXPECT_TRUE(acme->GetIsDeleted().GetAsBoolean()) << "known to the service: flagged";
  EXPECT_FALSE(northwind->GetIsDeleted().GetAsBoolean());
  // The count goes from 3 to 2 because this subject was added in the model and has no stored entry
  // that would need a flag.
  model.RemoveSubjects({blue});
  EXPECT_EQ(subjects.Count(), 2) << "new on the client: gone from the list";

  // User 51 was the self-assessor that held Northwind. With that attendee removed, the same call
  // that was refused above goes through.
  model.RemoveAttendees({model.Scorecard().GetAttendees().FindByUserID("51")});
  model.RemoveSubjects({northwind});
  EXPECT_TRUE(northwind->GetIsDeleted().GetAsBoolean());
}

TEST_F(ScorecardProperties, AttendeesAddedRemovedAndValidated) {
  TFakeRoleRules rules;
  auto stored = PropertiesStoredScorecard();
  TScorecardPropertiesModel model(stored.get(), rules, false);
  model.LoadAttendees();
  // The three include user 53, who is flagged as removed.
  EXPECT_EQ(model.Scorecard().GetAttendees().GetItems().Count(), 3) << "a stored scorecard gets nobody added";

  // 53 was removed: it comes back with its former role; 52 gets the bidder default.
  model.AddAttendees("<qn:users xmlns:qn=\"quarnel-node-2.2\"><qn:user userid=\"53\"/><qn:user userid=\"52\"/></qn:users>");
  TQVScorecardAttendee& colleague = *model.Scorecard().GetAttendees().FindByUserID("53");
  EXPECT_FALSE(colleague.GetIsDeleted().GetAsBoolean());
  EXPECT_EQ(model.RoleName(colleague), "Role 22");
  // Company 9202 is a removed subject here, so self-assessment is ruled out and the default bidder
  // role 24 is chosen.
  EXPECT_EQ(model.RoleName(*model.Scorecard().GetAttendees().FindByUserID("52")), "Role 24");
  // The user type's name, as the service gives it for stored attendees (the weights' columns show it).
  EXPECT_EQ(model.Scorecard().GetAttendees().FindByUserID("52")->GetUTName().GetAsString(), "Bidder");

  std::vector<std::string> byName;
  for (TQVScorecardAttendee* attendee : model.Attendees(AttendeeSortAccess)) byName.push_back(attendee->GetUserID().GetAsString());
  // Internal users come before bidders. Among the internal ones role 21 of user 42 sorts ahead of
  // role 22 of user 53, although the roles document lists 22 first, so the sort does not follow
  // document order. Among the bidders 24 precedes 25.
  EXPECT_EQ(byName, (std::vector<std::string>{"42", "53", "52", "51"})) << "user type, then the role's sort order";
  EXPECT_EQ(MessageOf([&] { model.Attendees(3); }), "invalid sort column");

  // A user no role fits is taken out again; the ones before it stay.
  rules.AddUser("60", "420", 0, "No", "Role");
  rules.AddUser("61", "420", 0, "Early", "Bird");
  // Barring 21 and 23 is enough to leave user 60 without a role. Role 22 would fit, but it stands
  // before the default and is reserved for the signed-in user.
  rules.Unfit = {"60>21", "60>23"};
  // User 61 comes first and is added for good; user 60 then fails and is taken out. The company in
  // the message is the one AddUser made up from the id.
  EXPECT_EQ(MessageOf([&] { model.AddAttendees("<qn:users xmlns:qn=\"quarnel-node-2.2\"><qn:user userid=\"61\"/><qn:user userid=\"60\"/></qn:users>"); }),
            "The user \"No Role (Co 420)\" cannot be assigned any role.");
  EXPECT_NE(model.Scorecard().GetAttendees().FindByUserID("61"), nullptr);
  EXPECT_EQ(model.Scorecard().GetAttendees().FindByUserID("60"), nullptr);

  TQVScorecardAttendee* owner = model.Scorecard().GetAttendees().FindByUserID("42");
  TQVScorecardAttendee* early = model.Scorecard().GetAttendees().FindByUserID("61");
  // The user who may be removed stands first in the list, so a removal that checked as it went
  // would have dropped user 61 before the refusal.
  EXPECT_EQ(MessageOf([&] { model.RemoveAttendees({early, owner}); }),
            "You cannot remove yourself as an attendee of this scorecard.");
  EXPECT_NE(model.Scorecard().GetAttendees().FindByUserID("61"), nullptr) << "nothing is removed before the refusal";
  // User 61 was added in this model, so the entry itself disappears and a lookup finds nothing,
  // where a stored attendee would stay with a flag.
  model.RemoveAttendees({early});
  EXPECT_EQ(model.Scorecard().GetAttendees().FindByUserID("61"), nullptr);

  // Role 21 of user 42 administers the scorecard, and that alone satisfies the rule.
  EXPECT_EQ(MessageOf([&] { model.ValidateAttendees(); }), "");
  // The flag is set directly because RemoveAttendees refuses to remove the signed-in user. The
  // attendees left hold roles 22, 24 and 25, none of which counts as administrator.
  owner->GetIsDeleted().SetAsBoolean(true);
  EXPECT_EQ(MessageOf([&] { model.ValidateAttendees(); }),
            "The scorecard must have at least one administrator before continuing.");
}

// The attendees' message as the module's page link opens it: each live attendee one blind copy
// with the fields the templates read, the removed attendee left out, the scorecard's header.
TEST_F(ScorecardProperties, TheAttendeesMessageWritesToEachLiveAttendeeAsABlindCopy) {
  // This works on the stored scorecard itself without a properties model, so the attendees are the
  // two live ones from the document.
  TFakeRoleRules rules;
  auto stored = PropertiesStoredScorecard();
  // The stored attendees have no address. One is given here, so the expected list shows both a
  // filled address and an empty one.
  stored->GetAttendees().FindByUserID("51")->GetEmail().SetAsString("bea@example.com");
  const TSendEmailRequest request = ScorecardAttendeesEmail(*stored, LiveScorecardAttendees(*stored), &rules.Roles());
  EXPECT_EQ(request.EmailXML.GetAttribute("emailtemplatetypeid"), "19");
  EXPECT_EQ(request.TemplateTypeID, 11);
  std::vector<std::string> recipients;
  const TXMLNodeList list = request.EmailXML.SelectNodes("qn:recipients/qn:recipient");
  for (int i = 0; i < list.Length(); ++i) {
    // All attributes of a recipient are joined into one text, so a single comparison covers their
    // values, the number of recipients and their order.
    const TXMLNode r = list.Item(i);
    recipients.push_back(r.GetAttribute("type") + " " + r.GetAttribute("eventattendeeid") + " " + r.GetAttribute("userid") +
                         " " + r.GetAttribute("firstname") + " " + r.GetAttribute("lastname") + " <" +
                         r.GetAttribute("address") + "> " + r.GetAttribute("access"));
  }
  // Attendee 33, the removed user 53, is missing. The access text is the name of the attendee's
  // role, looked up in the roles passed in.
  EXPECT_EQ(recipients, (std::vector<std::string>{"bcc 31 42 F42 L42 <> Role 21", "bcc 32 51 F51 L51 <bea@example.com> Role 25"}));
  // Must stop the test on failure, since the next lines read the first element.
  ASSERT_EQ(request.DataFields.size(), 1u);
  EXPECT_EQ(request.DataFields[0].first, "Scorecard");
  EXPECT_EQ(request.DataFields[0].second.GetAttribute("scorecardname"), "Carriers");
  // A role the subdomain no longer has leaves the access empty; no roles at all, too.
  const TSendEmailRequest bare = ScorecardAttendeesEmail(*stored, LiveScorecardAttendees(*stored), nullptr);
  // The condition matches an access attribute that is present and empty; one left out altogether
  // would not match. Both live attendees must therefore carry it.
  EXPECT_EQ(bare.EmailXML.SelectNodes("qn:recipients/qn:recipient[@access = '']").Length(), 2);
}

// A null scorecard makes the model start a new one. The last argument tells whether it belongs to
// a child subdomain, which decides if the signed-in user is added.
TEST_F(ScorecardProperties, ANewScorecardStartsWithTheSignedInUserOutsideChildSubdomains) {
  TFakeRoleRules rules;
  {
    TScorecardPropertiesModel model(nullptr, rules, false);
    // Loading twice must leave one attendee, so the second call has to notice that the user is
    // already there.
    model.LoadAttendees();
    model.LoadAttendees();
    ASSERT_EQ(model.Attendees().size(), 1u) << "added once";
    EXPECT_EQ(model.Attendees().front()->GetUTName().GetAsString(), "Sponsor");
    // Role 22 is the first that fits user 42 in list order, ahead of the default role 21.
    EXPECT_EQ(model.RoleName(*model.Attendees().front()), "Role 22");
    EXPECT_EQ(MessageOf([&] { model.ValidateAttendees(); }),
              "The scorecard must have at least one administrator before continuing.")
        << "the first assignable role need not administer";
  }
  {
    TScorecardPropertiesModel model(nullptr, rules, true);
    model.LoadAttendees();
    EXPECT_TRUE(model.Attendees().empty()) << "a child subdomain's scorecard starts with nobody";
  }
  // Makes the search for an assignable role come back empty. Loading then has to refuse, because
  // the signed-in user would be an attendee without a role.
  rules.NoRoleForSelf = true;
  TScorecardPropertiesModel model(nullptr, rules, false);
  EXPECT_EQ(MessageOf([&] { model.LoadAttendees(); }),
            "You cannot be granted any role to this scorecard.  Please contact your system administrator.");
}

// The editor works with line breaks and the scorecard stores <br /> tags, so loading and applying
// each convert the description. The values are a copy and reach the scorecard through ApplyGeneral
// alone.
TEST_F(ScorecardProperties, GeneralPageRoundTrip) {
  TFakeRoleRules rules;
  auto stored = PropertiesStoredScorecard();
  TScorecardPropertiesModel model(stored.get(), rules, false);
  TScorecardGeneralValues values = model.LoadGeneral();
  EXPECT_EQ(values.Description, "One\r\ntwo") << "a break in any case";
  EXPECT_TRUE(values.AlwaysUseOptOut) << "no value means opt-out";
  // Blanks alone count as no name, so the check has to look past them and not just test for an
  // empty text.
  values.Name = "  ";
  EXPECT_EQ(MessageOf([&] { model.ApplyGeneral(values); }), "Please specify a name for the scorecard.");
  EXPECT_EQ(model.Scorecard().GetName().GetAsString(), "Carriers") << "a refused apply changes nothing";
  values.Name = "Carriers 2027";
  // Both kinds of line end are mixed here. The pair \r\n has to become one tag, not two, and a
  // lone \n one as well.
  values.Description = "First\r\nSecond\nThird";
  values.AlwaysUseOptOut = false;
  model.ApplyGeneral(values);
  EXPECT_EQ(model.Scorecard().GetDescription().GetAsString(), "First<br />Second<br />Third");
  // The schema takes the scorecard's name along, so both have to change in the same apply.
  EXPECT_EQ(model.Scorecard().GetSchema().GetName().GetAsString(), "Carriers 2027");
  EXPECT_EQ(model.Scorecard().GetAlwaysUseOptOut().GetAsInteger(), 0);
  // The lone \n comes back as \r\n: a round trip keeps the lines but evens out their ends.
  EXPECT_EQ(model.LoadGeneral().Description, "First\r\nSecond\r\nThird");
  EXPECT_FALSE(model.LoadGeneral().AlwaysUseOptOut);
  // The model edits its own copy, so dropping the model discards all changes made in it.
  EXPECT_EQ(stored->GetName().GetAsString(), "Carriers") << "the caller's scorecard is untouched";
}

TEST_F(ScorecardProperties, CalculatedMetricsTickedAndUnticked) {
  TFakeRoleRules rules;
  auto stored = PropertiesStoredScorecard();
  auto definitions = Load<TQVScorecardMetricDefinitions>(
      "<qn:scorecardmetricdefinitions>"
      "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"1\" fieldname=\"quality\"/>"
      "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"2\" fieldname=\"Delivery\"/>"
      "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"3\" fieldname=\"Old\" isenabled=\"0\"/>"
      "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"4\" fieldname=\"Gone\" isdeleted=\"1\"/>"
      "</qn:scorecardmetricdefinitions>");
  TScorecardPropertiesModel model(stored.get(), rules, false);
  // Of the four definitions the disabled and the deleted one are left out, and the rest is sorted
  // by name: rows[0] is Delivery with id 2, rows[1] is quality with id 1. The rows point into the
  // definitions, which have to outlive them.
  std::vector<TQVScorecardMetricDefinition*> rows = model.MetricRows(*definitions);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->GetFieldName().GetAsString(), "Delivery");
  TQVScorecardMetricList& metrics = model.Scorecard().GetMetrics().GetItems();
  // The stored scorecard uses definition 1, so this row starts ticked and the other one does not.
  EXPECT_TRUE(model.IsMetricChecked(*rows[1]));
  // Unticking depends on where the use came from: this one is stored and keeps its entry with a
  // flag, so the removal can still be told to the service.
  model.ToggleMetric(*rows[1]);
  EXPECT_EQ(metrics.Count(), 1) << "a stored use is flagged, not dropped";
  EXPECT_TRUE(metrics.GetItem(0).GetIsDeleted().GetAsBoolean());
  model.ToggleMetric(*rows[1]);
  EXPECT_EQ(metrics.Count(), 1) << "ticked again: the same use revives";
  EXPECT_TRUE(model.IsMetricChecked(*rows[1]));
  // Definition 2 has no entry to revive, so ticking it adds a second one.
  model.ToggleMetric(*rows[0]);
  EXPECT_EQ(metrics.Count(), 2);
  model.ToggleMetric(*rows[0]);
  EXPECT_EQ(metrics.Count(), 1) << "a use made here leaves the list";
}

// ---- Self-assessments --------------------------------------------------------------------------------

std::unique_ptr<TQVCompanies> PropertiesCompaniesAnswer() {
  // Besides two subject companies the answer holds what the list has to filter out: user 55, who
  // is disabled in an enabled company, and user 56, who is enabled in the disabled company 9203.
  return Load<TQVCompanies>(
      "<qn:companies companyids=\"9201,9202,\">"
      "<qn:company companyid=\"9201\" name=\"Northwind\" isenabled=\"1\"><qn:users companyid=\"9201\">"
      "<qn:user userid=\"51\" companyid=\"9201\" firstname=\"Bea\" lastname=\"Supplier\" permissionusertypeid=\"1\"/>"
      "<qn:user userid=\"54\" companyid=\"9201\" firstname=\"Al\" lastname=\"Ally\" permissionusertypeid=\"1\"/>"
      "<qn:user userid=\"55\" companyid=\"9201\" firstname=\"Off\" lastname=\"Line\" isenabled=\"0\"/>"
      "</qn:users></qn:company>"
      "<qn:company companyid=\"9202\" name=\"Acme\" isenabled=\"1\"><qn:users companyid=\"9202\">"
      "<qn:user userid=\"52\" companyid=\"9202\" firstname=\"Ben\" lastname=\"Other\" permissionusertypeid=\"1\"/>"
      "</qn:users></qn:company>"
      "<qn:company companyid=\"9203\" name=\"Closed\" isenabled=\"0\"><qn:users companyid=\"9203\">"
      "<qn:user userid=\"56\" companyid=\"9203\" firstname=\"No\" lastname=\"Body\" permissionusertypeid=\"1\"/>"
      "</qn:users></qn:company></qn:companies>");
}

// "Self-Assessments" on a scorecard without subjects lists nobody and asks the service for no
// companies; asked for an empty list all the same, the stand-in answers an empty one.
TEST_F(ScorecardSelfAssessment, WithoutSubjectsNobodyIsListedAndNoCompaniesAreAsked) {
  permission_test::TSignedInWorld world;
  TFakeRoleRules rules;
  auto scorecard = Load<TQVScorecard>("<qn:scorecard scorecardid=\"8001\" name=\"No subjects yet\"/>");
  TScorecardSelfAssessmentModel model(*scorecard, rules);
  EXPECT_EQ(model.CompanyIDs(), "");
  // Drops the requests made so far, so the loop below looks at those of Request alone.
  world.Service->ClearRequests();
  EXPECT_EQ(MessageOf([&] { model.Request(*GQuarnelServer); }), "");
  EXPECT_TRUE(model.Rows().empty());
  // Other requests would be acceptable; what must not appear is one for companies.
  for (const TLocalServiceRequest& request : world.Service->Requests())
    EXPECT_EQ(request.RequestXml.find("qn:companies"), std::string::npos) << request.RequestXml;

  // This comes after the loop because it does ask for companies, with an empty id list, and would
  // otherwise be caught by the check above.
  auto companies = Load<TQVCompanies>("<qn:companies/>");
  companies->GetCompanyIDs().SetAsString("");
  EXPECT_EQ(MessageOf([&] { RequestDataObject(*GQuarnelServer, *companies); }), "");
  EXPECT_EQ(companies->GetList().Count(), 0);
}

TEST_F(ScorecardSelfAssessment, TicksMakeSelfAssessorsOfSubjectUsers) {
  TFakeRoleRules rules;
  // The rules know no user 54 from their constructor, and looking up an unknown id throws.
  rules.AddUser("54", "9201", 1, "Al", "Ally");
  auto stored = PropertiesStoredScorecard();
  TScorecardSelfAssessmentModel model(*stored, rules);
  // Each id is followed by a comma, the last one too, in the same form as the companyids of the
  // answer.
  EXPECT_EQ(model.CompanyIDs(), "9201,9202,") << "removed subjects are asked for too";
  auto answer = PropertiesCompaniesAnswer();
  model.Load(*answer);
  std::vector<std::string> users;
  for (auto& row : model.Rows()) users.push_back(row.User->GetUserID().GetAsString());
  // Acme sorts before Northwind, so its user 52 leads. Within Northwind the order is 51, then 54,
  // though a sort by name would put Al Ally before Bea Supplier.
  EXPECT_EQ(users, (std::vector<std::string>{"52", "51", "54"})) << "enabled users of enabled companies, by company";

  // Finds a row by user id and throws when there is none, so a missing row fails the test at once
  // instead of handing out a bad reference.
  auto row = [&](const char* id) -> TScorecardSelfAssessmentModel::TRow& {
    for (auto& r : model.Rows())
      if (r.User->GetUserID().GetAsString() == id) return r;
    throw std::runtime_error(id);
  };
  // User 51 is a live attendee of the stored scorecard with self-assessment role 25, while user 54
  // is no attendee yet.
  EXPECT_TRUE(model.IsChecked(row("51")));
  EXPECT_EQ(model.RoleName(row("51")), "Role 25");
  EXPECT_FALSE(model.IsChecked(row("54")));

  // State 2 ticks and state 1 unticks; any new attendee made here must get a self-assessment role,
  // so 25 is expected and 24 would be wrong.
  model.SetChecked(row("54"), 2);
  EXPECT_EQ(model.RoleName(row("54")), "Role 25") << "a self-assessment role is required";
  // Ticking a ticked row must add nothing. Had it made a second attendee, the single untick that
  // follows would leave one behind.
  model.SetChecked(row("54"), 2);
  model.SetChecked(row("54"), 1);
  EXPECT_EQ(model.AttendeeOf(row("54")), nullptr) << "a new attendee unticked leaves the list";

  // Acme was removed as a subject: its user is listed, but cannot be ticked.
  EXPECT_EQ(MessageOf([&] { model.Toggle(row("52")); }), "The user \"Ben Other (Acme)\" cannot be assigned any role.");
  // The refusal has to clean up after itself: the attendee tried for user 52 must be gone, or the
  // row would show as ticked without a role.
  EXPECT_FALSE(model.IsChecked(row("52")));
  EXPECT_EQ(model.AttendeeOf(row("52")), nullptr);

  // A known attendee unticked and ticked again keeps its role, whatever the helper would choose.
  rules.NotGrantable = {25};
  // User 51 is a stored attendee, so unticking sets the flag and keeps the entry together with its
  // role.
  model.SetChecked(row("51"), 1);
  EXPECT_TRUE(model.AttendeeOf(row("51"))->GetIsDeleted().GetAsBoolean());
  // Role 25 may not be granted at this point, so a fresh search would find nothing. Reviving the
  // entry bypasses the search and keeps the role.
  model.SetChecked(row("51"), 2);
  EXPECT_EQ(model.RoleName(row("51")), "Role 25");
  EXPECT_EQ(MessageOf([&] { model.SetChecked(row("51"), 3); }), "Invalid checkbox state");
  EXPECT_EQ(stored->GetAttendees().GetItems().Count(), 3) << "the caller's scorecard is untouched";

  // The wizard takes the list over whole.
  rules.NotGrantable.clear();
  // The wizard's model has its own copy made from the stored scorecard, which holds no user 54, so
  // finding that user afterwards proves the takeover.
  TScorecardPropertiesModel wizard(stored.get(), rules, false);
  model.SetChecked(row("54"), 2);
  // The list is replaced, not merged, so the self-assessment model has to hold the attendees that
  // should stay as well as the new ones.
  wizard.ReplaceAttendees(model.GetAttendees());
  EXPECT_NE(wizard.Scorecard().GetAttendees().FindByUserID("54"), nullptr);
}

}  // namespace
