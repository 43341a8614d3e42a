// The service-user wizard's logic against the stand-in: new users with generated names, checks,
// roles, profiles, the save with its follow-up requests and the reset e-mail offer.

#include <gtest/gtest.h>

#include <deque>

#include "client/admin/UnitUserProperties.h"
#include "client/core/UnitEmailEntryPoints.h"
#include "tests/client/admin/AdminTestSupport.h"
#include "tools/localservice/LocalStore.h"

namespace {

using admin_test::TAdminWorld;

// Plays the user's part for TUserProperties. Each question takes the next entry from the front of
// Answers and is recorded in Asked; plain messages and errors both land in Told, so a test cannot
// tell from there which kind it was.
class TScriptedUserPrompts : public IUserPropertiesPrompts {
public:
  std::deque<bool> Answers;
  std::vector<std::string> Asked;
  std::vector<std::string> Told;
  bool ConfirmOKCancel(const std::string& text) override {
    Asked.push_back(text);
    // With no scripted answer left the reply is Cancel, so a question a test did not plan for is
    // never confirmed. It still shows up in Asked.
    if (Answers.empty()) return false;
    const bool ok = Answers.front();
    Answers.pop_front();
    return ok;
  }
  void Inform(const std::string& text) override { Told.push_back(text); }
  void ShowError(const std::string& text) override { Told.push_back(text); }
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs the work and returns the text of the std::exception it throws, or an empty string when it
// finishes. Tests therefore read an empty result as "accepted" and can compare refusals as plain
// text.
std::string Message(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& error) {
    return error.what();
  }
  return {};
}

class UserProperties : public ::testing::Test {
protected:
  // The body runs once all members are built, so the profile list is loaded before any test code.
  // The tests that check ProfileIndex count on that list.
  UserProperties() { Model.LoadProfiles(); }
  // A new bidder of Bids Inc with the names filled in.
  void StartNewUser(const std::string& first, const std::string& last, const std::string& email = {}) {
    // The user is set first, then the page is shown, then the entries are made, as when someone
    // types into the open page. UserName is not touched, so a test that calls this repeatedly has
    // to set it itself.
    Model.SetNewUser("430", 1, "Bids Inc");
    Model.BeginShow();
    Model.Fields.FirstName = first;
    Model.Fields.LastName = last;
    Model.Fields.Email = email;
  }
  std::vector<std::string> Sent(const std::string& root) const { return World.RequestsOf(root); }
  // The updates that carry an element of that name.
  std::vector<std::string> Updates(const std::string& element) const {
    std::vector<std::string> found;
    // The trailing space in the search text keeps "qn:profile" from matching a longer name that
    // starts the same way. It also means that an element without attributes is not found.
    for (const std::string& update : Sent("update"))
      if (Contains(update, "<" + element + " ")) found.push_back(update);
    return found;
  }

  TAdminWorld World;
  TScriptedUserPrompts Prompts;
  TUserProperties Model{Prompts};
};

TEST_F(UserProperties, ANewUserGetsAGeneratedNameAndPasswordThatOnlyTheSaveCarries) {
  StartNewUser("  Nina ", "Newcomer", "nina@bids.example");
  // Without this answer the empty queue would decline, and no name or password would be generated.
  Prompts.Answers = {true};  // generate user name and password
  ASSERT_TRUE(Model.CheckUserPage());
  EXPECT_EQ(Model.Fields.FirstName, "Nina") << "trimmed";
  // The generated name is the first letter of the first name plus the last name in lower case:
  // Nina Newcomer gives "nnewcomer", and Bea Bidder in the next test gives "bbidder".
  EXPECT_EQ(Model.Fields.UserName, "nnewcomer");
  // Kept aside so that the loop at the end can search the recorded requests for this exact text.
  const std::string password = Model.User().GetAttribute("password");
  ASSERT_FALSE(password.empty());
  EXPECT_EQ(Model.User().GetAttribute("temporarypassword"), password);

  // A save has two steps: SaveUser sends the user and returns the service's answer, and AfterSave
  // takes that answer to send the follow-up requests. The new userid is first known from the
  // answer.
  const TXMLNode answer = Model.SaveUser(Model.GetUserXML(""));
  EXPECT_FALSE(answer.GetAttribute("userid").empty());
  EXPECT_EQ(answer.GetAttribute("username"), "nnewcomer");
  const TXMLNode saved = Model.AfterSave(answer);
  EXPECT_EQ(saved.GetAttribute("userid"), answer.GetAttribute("userid"));
  // Neither the save's answer nor the user handed back carries the password.
  for (const TXMLNode& user : {answer, saved}) {
    EXPECT_FALSE(user.HasAttribute("password"));
    EXPECT_FALSE(user.HasAttribute("temporarypassword"));
  }
  // A new user has no stored profile: it is cleared after the save.
  ASSERT_EQ(Updates("qn:clearprofile").size(), 1u);
  // The follow-up has to name the id the service has just assigned, as the user had none when the
  // page was filled in.
  EXPECT_TRUE(Contains(Updates("qn:clearprofile")[0], "userid=\"" + answer.GetAttribute("userid") + "\""));

  // Goes through all recorded requests, whatever their kind. The update holding the user element
  // is the one place where the password may appear; the name generation and the profile clearing,
  // for example, must not contain it.
  for (const TLocalServiceRequest& request : World.Service->Requests()) {
    if (request.RootName == "update" && Contains(request.RequestXml, "<qn:user ")) continue;
    EXPECT_FALSE(Contains(request.RequestXml, password)) << request.RootName;
  }
}

TEST_F(UserProperties, ANameThatExistsAsksBeforeGoingOnAndADuplicateUserNameIsTold) {
  StartNewUser("Bea", "Bidder");
  // Declining the question about the repeated name ends the check with false, so the user stays on
  // the page.
  Prompts.Answers = {false};
  EXPECT_FALSE(Model.CheckUserPage());
  EXPECT_EQ(Prompts.Asked.back(), "A user with this name already exists. Click OK to continue creating this user.");

  // A saved user holds the generated name: the service offers another and says so.
  World.Service->Store().PutObject(LoadXML(
      "<qn:user xmlns:qn=\"quarnel-node-2.2\" userid=\"45\" firstname=\"Ben\" lastname=\"Bidder\" username=\"bbidder\"/>"));
  // One confirmation accepts the repeated first and last name, the other lets the name be
  // generated. As "bbidder" is now taken by user 45, the result is "bbidder2".
  Prompts.Answers = {true, true};
  ASSERT_TRUE(Model.CheckUserPage());
  EXPECT_EQ(Model.Fields.UserName, "bbidder2");
  ASSERT_FALSE(Prompts.Told.empty());
  EXPECT_TRUE(Contains(Prompts.Told.back(), "this user's name will be \"bbidder2\" by default."));
}

TEST_F(UserProperties, PageChecksFocusTheirFieldAndAShortNameUnlocksTheField) {
  // Each row breaks one field and leaves the others acceptable, so the expected error can come
  // from that field alone. The single blank as a first name counts as empty because the entries
  // are trimmed.
  struct Case {
    const char* First;
    const char* Last;
    const char* UserName;
    const char* Email;
    TUserField Field;
    const char* Message;
  };
  const Case cases[] = {
      {" ", "Last", "abc", "", TUserField::FirstName, "The first name must be at least one character."},
      {"First", "", "abc", "", TUserField::LastName, "The last name must be at least one character."},
      {"First", "Last", "ab", "", TUserField::UserName, "The user name must be at least three characters."},
      {"First", "Last", "", "", TUserField::UserName, "The user name must be at least three characters."},
      {"First", "Last", "abc", "not an address", TUserField::Email,
       "The e-mail address is invalid.  Please correct the address and try again."},
  };
  for (const Case& c : cases) {
    StartNewUser(c.First, c.Last, c.Email);
    Model.Fields.UserName = c.UserName;
    // Locked again for each row, since the rows share one model and a refused user name unlocks
    // the field. Without this, a row after the user name rows would start unlocked.
    Model.SetUserNameLocked(true);
    // Matters for the row with an empty user name: declining the generated name leaves it empty,
    // so the length check refuses it. Assigning the whole queue also drops an answer that an
    // earlier row did not use.
    Prompts.Answers = {false};  // no generated name
    try {
      // Reports a bad entry by throwing EUserFieldError with the field to focus, where
      // CheckUserPage returns a bool. Getting past this call means the entry was accepted, which
      // is a failure for each row.
      Model.ValidateUserPage();
      ADD_FAILURE() << c.Message;
    } catch (const EUserFieldError& error) {
      EXPECT_EQ(error.Field, c.Field) << c.Message;
      EXPECT_EQ(std::string(error.what()), c.Message);
    }
    // The lock is lifted just for the two user name rows, because there the user has to be able to
    // type another name. A wrong first name, last name or address leaves it as it was.
    EXPECT_EQ(Model.UserNameLocked(), c.Field != TUserField::UserName) << c.Message;
  }
}

TEST_F(UserProperties, EmailBasedNamesNeedAValidAddress) {
  const std::string info = "<qn:subdomaininfo xmlns:qn=\"quarnel-node-2.2\" usernamegenerationtypeid=\"1\"/>";
  // The same setting goes to the model and into the service's store, so that both sides agree that
  // names come from the e-mail address.
  Model.SetSubdomainInfo(LoadXML(info));
  World.Service->Store().PutObject(LoadXML(info));
  StartNewUser("Eve", "Mail", "no-address");
  const std::string refused = Message([&] { Model.GenerateUserName(); });
  EXPECT_EQ(refused, "Usernames are based off the user's e-mail address.  Please enter a valid email address and try again.");
  // The address is checked before anything is sent, so the refusal costs no request.
  EXPECT_TRUE(Sent("generateusername").empty());
  Model.Fields.Email = "eve@mail.example";
  Model.GenerateUserName();
  // In this mode the whole address becomes the user name, not just the part before the @ sign.
  EXPECT_EQ(Model.Fields.UserName, "eve@mail.example");
}

TEST_F(UserProperties, AFailedSaveKeepsTheEntriesForTheNextTry) {
  StartNewUser("Tom", "Taken");
  // Set directly and without CheckUserPage, so the clash with user 46 is first noticed by the
  // service during the save.
  Model.Fields.UserName = "tester";
  World.Service->Store().PutObject(LoadXML(
      "<qn:user xmlns:qn=\"quarnel-node-2.2\" userid=\"46\" firstname=\"T\" lastname=\"T\" username=\"tester\"/>"));
  EXPECT_TRUE(Contains(Message([&] { Model.SaveUser(Model.GetUserXML("")); }), "already taken"));
  Model.BeginShow();  // shown again
  EXPECT_FALSE(Model.IsNewUser()) << "the element exists now: no second duplicate check";
  EXPECT_EQ(Model.Fields.FirstName, "Tom");
  Model.Fields.UserName = "tomtaken";
  // GetUserXML is called again to pick up the corrected user name; the last name in the answer
  // shows that the other entries survived the failed attempt.
  const TXMLNode answer = Model.SaveUser(Model.GetUserXML(""));
  EXPECT_EQ(answer.GetAttribute("lastname"), "Taken");
}

TEST_F(UserProperties, AForcedProfileEditIsSentWithoutARevisionUpdate) {
  Model.LoadUser(R"(<qn:user xmlns:qn="quarnel-node-2.2" userid="43" companyid="430" firstname="Bea" lastname="Bidder"
      username="bea" permissionusertypeid="1" profileid="6" profilerevision="4">
      <qn:permissions permissionroleid="2"/></qn:user>)");
  Model.BeginShow();
  // The index is a position in the loaded profile list, not the profile id: id 6 is at position 2
  // here, and id 5 is at position 1 in the next test.
  EXPECT_EQ(Model.ProfileIndex(), 2);
  EXPECT_TRUE(Model.ClearEnabled());
  std::string edited;
  // Stands in for the profile window. It keeps a copy of the XML it was given, changes the
  // revision and one answer, and returns true as an accepted edit does.
  Model.SetProfileEditor([&](std::string& profile) {
    edited = profile;
    const TXMLNode root = LoadXML(profile);
    root.SetAttribute("revision", "5");
    root.SetAttribute("answer", "yes");
    profile = root.Xml();
    return true;
  });
  // Forcing comes before the edit, and it is what makes the profile go out with
  // updaterevision="false" below. It can be chosen once; afterwards it is disabled.
  Model.ForceUpdate();
  EXPECT_FALSE(Model.ForceEnabled());
  Model.EditProfile();
  // These two look at the XML as the editor received it, before the changes made in the callback.
  EXPECT_TRUE(Contains(edited, "userid=\"43\""));
  EXPECT_FALSE(Contains(edited, "resultdata"));
  // The user element carries revision 0 after the forced edit, neither the loaded 4 nor the 5 set
  // by the editor.
  EXPECT_TRUE(Contains(Model.GetUserXML(""), "profilerevision=\"0\""));
  const TXMLNode answer = Model.SaveUser(Model.GetUserXML(""));
  Model.AfterSave(answer);
  // Needed because the checks sit inside a condition: if no update held a profile, the loop would
  // pass without testing anything.
  bool sent = false;
  for (const std::string& update : Sent("update"))
    if (Contains(update, "<qn:profile ")) {
      sent = true;
      EXPECT_TRUE(Contains(update, "updaterevision=\"false\""));
      EXPECT_TRUE(Contains(update, "answer=\"yes\""));
    }
  EXPECT_TRUE(sent);
  // An edited profile is sent, not cleared; clearing is for a user left without one, as in the new
  // user and changed type tests.
  EXPECT_TRUE(Updates("qn:clearprofile").empty());
}

TEST_F(UserProperties, ChangingTheProfileTypeAsksAndCancelKeepsTheOldType) {
  Model.LoadUser(R"(<qn:user xmlns:qn="quarnel-node-2.2" userid="43" companyid="430" firstname="Bea" lastname="Bidder"
      username="bea" permissionusertypeid="1" profileid="5"><qn:permissions permissionroleid="2"/></qn:user>)");
  Model.BeginShow();
  // Cancel leaves position 1 selected and nothing marked as replaced, so the same change can be
  // tried again right after.
  Prompts.Answers = {false};
  Model.ChangeProfileType(2);
  EXPECT_EQ(Model.ProfileIndex(), 1);
  EXPECT_FALSE(Model.ProfileReplaced());
  Prompts.Answers = {true};
  Model.ChangeProfileType(2);
  EXPECT_TRUE(Model.ProfileReplaced());
  EXPECT_TRUE(Model.RestartRevision());
  Model.AfterSave(Model.SaveUser(Model.GetUserXML("")));
  // The type was changed but no new profile was filled in, so the save clears the stored one, with
  // exactly one request.
  EXPECT_EQ(Updates("qn:clearprofile").size(), 1u);
}

TEST_F(UserProperties, RoleRefusals) {
  // The signed-in administrator (42) may not change his own role or overrides.
  Model.LoadUser(R"(<qn:user xmlns:qn="quarnel-node-2.2" userid="42" companyid="420" firstname="Tess" lastname="Tester"
      username="tess" permissionusertypeid="0"><qn:permissions permissionroleid="1"/></qn:user>)");
  const int before = Model.RoleIndex();
  ASSERT_GE(before, 0);
  EXPECT_EQ(Model.RoleNames()[static_cast<size_t>(before)], "Administrator");
  // Picks an index that differs from the current one, 1 if the role is at 0 and otherwise 0, so
  // that the call is a real change and not a repeat of the same role.
  EXPECT_EQ(Message([&] { Model.ChangeRole(before == 0 ? 1 : 0); }), "You cannot modify your own permissions.");
  EXPECT_EQ(Model.RoleIndex(), before);

  // Another user's role: a refused choice returns to the last accepted role; a granted one is
  // sent as modified.
  Model.LoadUser(R"(<qn:user xmlns:qn="quarnel-node-2.2" userid="43" companyid="430" firstname="Bea" lastname="Bidder"
      username="bea" permissionusertypeid="1"><qn:permissions permissionroleid="2"/></qn:user>)");
  bool changed = false;
  // Tries each listed role without assuming which ones the administrator may grant. Every step
  // must either move to the chosen index or stay on the role accepted before it.
  for (int i = 0; i < static_cast<int>(Model.RoleNames().size()); ++i) {
    const int accepted = Model.RoleIndex();
    const std::string refused = Message([&] { Model.ChangeRole(i); });
    if (refused.empty()) {
      // Choosing the role the user already has is accepted but is no change. Once set, the flag
      // stays set even if a later step returns to the first role.
      changed = changed || i != accepted;
      EXPECT_EQ(Model.RoleIndex(), i);
    } else {
      EXPECT_EQ(refused, "You do not have permission to grant this role.");
      EXPECT_EQ(Model.RoleIndex(), accepted);
    }
  }
  EXPECT_EQ(Contains(Model.GetUserXML(""), "modified=\"true\""), changed);
}

// A sponsor of the administrator's company with a role and an override set.
std::string Sponsor(const std::string& userId, const std::string& roleId, const std::string& overrideSet = {}) {
  // Company 420 and user type 0 are the same as for the signed-in user 42. The id is also part of
  // the user name, so sponsors with different ids do not clash, and an empty override set leaves
  // the permissions element without children.
  return "<qn:user xmlns:qn=\"quarnel-node-2.2\" userid=\"" + userId +
         "\" companyid=\"420\" firstname=\"Sam\" lastname=\"Sponsor\" username=\"sam" + userId +
         "\" permissionusertypeid=\"0\"><qn:permissions permissionroleid=\"" + roleId + "\">" + overrideSet +
         "</qn:permissions></qn:user>";
}

// A stored role of the sample subdomain changed before the roles are first asked for.
void ChangeStoredRole(TAdminWorld& world, const std::string& roleId, const std::function<void(const TXMLNode&)>& change) {
  // Reads the stored role list, changes one role in that copy and puts the role back on its own.
  // Until PutObject runs, the store does not see the change.
  const TXMLNode roles = LoadXML(world.Service->Store().ObjectXml({"qn:permissionroles", ""}).value_or(""));
  EnsureQnSelection(roles);
  const TXMLNode role = roles.SelectSingleNode("qn:permissionrole[@permissionroleid = '" + roleId + "']");
  // A failed ASSERT leaves this helper but not the calling test, which would go on with the role
  // unchanged.
  ASSERT_TRUE(role);
  change(role);
  world.Service->Store().PutObject(role);
}

TEST_F(UserProperties, ADeletedRoleIsShownOnlyWhileItIsTheUsersOwn) {
  ChangeStoredRole(World, "3", [](const TXMLNode& role) { role.SetAttribute("isdeleted", "1"); });
  Model.LoadUser(Sponsor("44", "3"));
  ASSERT_GE(Model.RoleIndex(), 0);
  EXPECT_EQ(Model.RoleNames()[static_cast<size_t>(Model.RoleIndex())], "Buyer (*Deleted*)");
  Model.LoadUser(Sponsor("45", "1"));
  // Searches for part of the name, so both a plain "Buyer" and the one marked as deleted would be
  // caught.
  for (const std::string& name : Model.RoleNames()) EXPECT_EQ(name.find("Buyer"), std::string::npos) << name;
  EXPECT_EQ(Model.RoleNames()[static_cast<size_t>(Model.RoleIndex())], "Administrator");
}

TEST_F(UserProperties, OverridesAreRefusedForOneselfAndBeyondWhatTheAdministratorGrants) {
  int edited = 0;
  // Counts how often the editor is reached and returns false, as when the user cancels, so no
  // override is changed between the cases.
  Model.SetOverrideEditor([&](const std::string&, const std::string&, const std::string&, std::string&) {
    ++edited;
    return false;
  });
  // Sub-module 14 is not the administrator's to grant.
  const std::string beyond =
      "<qn:permissionset permissionsetid=\"77\" permissionmoduleid=\"0\" permissionusertypeid=\"0\">"
      "<qn:permission permissionsetid=\"77\" permissionsubmoduleid=\"14\" accesspermissions=\"1\" "
      "accesspermissionsmask=\"1\" grantpermissions=\"0\" grantpermissionsmask=\"0\"/></qn:permissionset>";
  // The last two rows differ only in the override set, so the second refusal must come from
  // sub-module 14 and not from the user or the role. An empty refusal means the editor was opened.
  const struct {
    std::string User;
    const char* Refusal;
  } cases[] = {
      {Sponsor("42", "1"), "You cannot modify your own permissions."},
      {Sponsor("44", "3", beyond), "You do not have access to change these permissions"},
      {Sponsor("44", "3"), ""},
  };
  for (const auto& c : cases) {
    Model.LoadUser(c.User);
    EXPECT_EQ(Message([&] { Model.EditOverrides(); }), c.Refusal);
  }
  EXPECT_EQ(edited, 1) << "only the allowed override reaches the editor";
}

TEST_F(UserProperties, OverridesNeedTheOverridePermission) {
  // The administrator's role without 512 (sub-module 4, bit 11).
  ChangeStoredRole(World, "1", [](const TXMLNode& role) {
    EnsureQnSelection(role);
    // Sets every bit of the mask except bit 11, so the administrator keeps the other rights of
    // this sub-module.
    role.SelectSingleNode("qn:permissionset/qn:permission[@permissionsubmoduleid = '4']")
        .SetAttribute("accesspermissions", PermissionMaskToText(~(1u << 11)));
  });
  // The same user and role pass in the test above, so a refusal here can only come from the
  // missing permission.
  Model.LoadUser(Sponsor("44", "3"));
  EXPECT_EQ(Message([&] { Model.EditOverrides(); }), "You do not have access to override user permissions");
  EXPECT_TRUE(HasSubdomainPermission(511)) << "only that permission is gone";
}

TEST_F(UserProperties, AResetPasswordOffersTheLoginEmailAndDecliningSendsNothing) {
  std::vector<int> opened;
  // The hook records each type it is opened with and checks that the user it receives carries no
  // password. It refers to a local variable, so it must be removed before the test returns.
  SetEmailEntryPoints({[&](const TXMLNode& user, const TXMLNode& email, int type) {
                         opened.push_back(type);
                         EXPECT_TRUE(Contains(email.Xml(), "bea@bids.example"));
                         EXPECT_FALSE(user.HasAttribute("password"));
                         EXPECT_FALSE(user.HasAttribute("temporarypassword"));
                         return true;
                       },
                       {},
                       {}});
  Model.LoadUser(R"(<qn:user xmlns:qn="quarnel-node-2.2" userid="43" companyid="430" firstname="Bea" lastname="Bidder"
      username="bea" email="bea@bids.example" permissionusertypeid="1"><qn:permissions permissionroleid="2"/></qn:user>)");
  Model.BeginShow();
  EXPECT_FALSE(Model.GenerateVisible());
  Model.ResetPassword();
  EXPECT_TRUE(Model.PasswordReset());
  EXPECT_EQ(Prompts.Told.back(), "This user's password has been reset.");
  // The new password comes from the same request that generates user names, but an existing user's
  // address is not sent with it.
  EXPECT_FALSE(Contains(Sent("generateusername").back(), "emailaddress"));
  const TXMLNode answer = Model.SaveUser(Model.GetUserXML(""));
  // The user handed back after a save with no profile change (no second request) has no password.
  const TXMLNode saved = Model.AfterSave(answer);
  EXPECT_FALSE(saved.HasAttribute("password"));
  EXPECT_FALSE(saved.HasAttribute("temporarypassword"));
  // One answer for each of the two offers: the first is declined and opens nothing, the second is
  // accepted and opens the e-mail once with type 1.
  Prompts.Answers = {false, true};
  Model.OfferPasswordResetEmail(answer);
  EXPECT_TRUE(opened.empty());
  Model.OfferPasswordResetEmail(answer);
  EXPECT_EQ(opened, std::vector<int>{1});
  // The entry points outlive the fixture, and the hook would otherwise keep a reference to the
  // vector that ends here.
  SetEmailEntryPoints({});
}

}  // namespace
