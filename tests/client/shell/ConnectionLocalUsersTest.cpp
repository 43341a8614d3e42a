// The local users of the installation: the local login's list, password check and remembered
// user, and the user wizard's fields, pages and checks.

#include <gtest/gtest.h>

#include "tests/client/core/ConnectionTestSupport.h"
#include "client/shell/UnitMediatorLogin.h"
#include "client/shell/UnitMediatorUserWizard.h"

namespace {

using connection_test::TConnectionWorld;

// Gives each test a way to put a users document on disk at GlobalSettingsFilePath(). The tests
// call WriteUsers before they build the mediator that reads it, and take a new mediator after each
// rewrite.
class ConnectionLocalLogin : public TConnectionWorld {
protected:
  // defaultUser goes into the XML unescaped, so pass plain names or an empty string. The four
  // users stand in the order zoe, Adam, bob, broken, so a sorted list cannot come out by accident.
  // The passwords are enciphered with EncryptString, except that of "broken", whose text is no
  // enciphered password.
  void WriteUsers(const std::string& defaultUser) {
    SaveDataFile("<qnini:globalini xmlns:qnini=\"quarnel-globalini\" defaultserver=\"s.example\">"
                 "<qnini:applicationdata relativepath=\"/Quarnel/Bidvane Desktop/\"/>"
                 "<qnini:defaultuser username=\"" +
                     defaultUser +
                     "\"/><qnini:users>"
                     "<qnini:user username=\"zoe\" password=\"" +
                     EncryptString("zz") +
                     "\"/>"
                     "<qnini:user username=\"Adam\" password=\"" +
                     EncryptString("aa") +
                     "\"/>"
                     "<qnini:user username=\"bob\" password=\"" +
                     EncryptString("Bb&1") +
                     "\"/>"
                     "<qnini:user username=\"broken\" password=\"not six-bit text!\"/>"
                     "</qnini:users></qnini:globalini>",
                 GlobalSettingsFilePath(), TDataFileAccess::dfaShared);
  }
};

TEST_F(ConnectionLocalLogin, ListIsSortedWithTheDefaultUserSelected) {
  WriteUsers("bob");
  TMediatorLogin login;
  // Starts at -2, which is neither a list index nor the -1 for no selection, so the value checked
  // below must have been set by FillUserList.
  int selected = -2;
  // The user with the undecipherable password is still listed, because listing does not depend on
  // the password. In the sorted list "bob" stands second, hence index 1.
  EXPECT_EQ(login.FillUserList(selected), (std::vector<std::string>{"Adam", "bob", "broken", "zoe"}));
  EXPECT_EQ(selected, 1);

  // Overwrites the same file. The variable selected still holds 1 from the first call, so the -1
  // below proves that FillUserList also writes its result when no name matches.
  WriteUsers("BOB");
  TMediatorLogin other;
  other.FillUserList(selected);
  EXPECT_EQ(selected, -1) << "the default user is matched exactly";
}

TEST_F(ConnectionLocalLogin, WithoutUsersTheListIsEmpty) {
  TMediatorLogin login;
  // Begins as a valid-looking index, so the test fails if FillUserList leaves it alone for an
  // empty list.
  int selected = 0;
  EXPECT_TRUE(login.FillUserList(selected).empty()) << "no users.ini: the built-in document";
  EXPECT_EQ(selected, -1);
}

TEST_F(ConnectionLocalLogin, OnlyTheExactPasswordOfAListedUserLogsIn) {
  WriteUsers("");
  TMediatorLogin login;
  EXPECT_TRUE(login.CheckPassword("bob", "Bb&1"));
  // Each refusal differs from the accepted pair in one respect: the case of the password, a
  // trailing blank, then the case of the user name. An unlisted name fails even with an empty
  // password, and a stored password that cannot be deciphered gives a plain refusal and no
  // exception.
  EXPECT_FALSE(login.CheckPassword("bob", "bb&1"));
  EXPECT_FALSE(login.CheckPassword("bob", "Bb&1 "));
  EXPECT_FALSE(login.CheckPassword("Bob", "Bb&1"));
  EXPECT_FALSE(login.CheckPassword("nobody", ""));
  EXPECT_FALSE(login.CheckPassword("broken", "anything"));
  // The name contains quotes, brackets and a path that would pick out bob if it were read as part
  // of a node selection. It has to be compared as plain text, so it matches no user although the
  // password is bob's.
  EXPECT_FALSE(login.CheckPassword("\"] | //qnini:user[@username=\"bob", "Bb&1"));
}

TEST_F(ConnectionLocalLogin, TheAcceptedUserIsTheNextDefault) {
  WriteUsers("zoe");
  TMediatorLogin login;
  ASSERT_TRUE(login.CheckPassword("Adam", "aa"));
  // The caller checks the password first and then accepts the user; AcceptUser is the step that
  // replaces the stored default "zoe".
  login.AcceptUser("Adam");
  EXPECT_EQ(login.AcceptedUserName(), "Adam");

  // A second mediator shares no members with the first, so it can learn of "Adam" only through
  // what AcceptUser stored.
  TMediatorLogin next;
  int selected = -1;
  const std::vector<std::string> names = next.FillUserList(selected);
  // An assertion that stops the test, because -1 cast to size_t below would index far past the end
  // of names.
  ASSERT_GE(selected, 0);
  EXPECT_EQ(names[static_cast<size_t>(selected)], "Adam");
  // Storing the new default must not lose users, including the one whose password is unreadable.
  EXPECT_EQ(next.GetUsersXml().SelectNodes("qnini:users/qnini:user").Count(), 4);
}

// The wizard enciphers passwords, so it needs the packet key even without a service.
class ConnectionUserWizard : public ::testing::Test {
protected:
  void SetUp() override { SetPacketKey(LocalServiceTestPacketKey()); }
};

TEST_F(ConnectionUserWizard, CreateModeStartsOnTheWelcomePage) {
  TMediatorUserWizard wizard;
  // Empty text means that there is no user yet, which puts the wizard into create mode on its
  // first page.
  wizard.SetUserXML("");
  EXPECT_TRUE(wizard.CreateMode());
  EXPECT_EQ(wizard.PageIndex(), UserWizardPageStart);
  EXPECT_EQ(wizard.Caption(), "New User Wizard -- Step 1 of 2");
  EXPECT_EQ(wizard.NextCaption(), "Next >");
  EXPECT_FALSE(wizard.BackEnabled());
  EXPECT_TRUE(wizard.NextEnabled());
  wizard.SetPageIndex(UserWizardPageSettings);
  EXPECT_EQ(wizard.Caption(), "New User Wizard -- Step 2 of 2");
  EXPECT_EQ(wizard.NextCaption(), "Finish");
  EXPECT_TRUE(wizard.BackEnabled());
  EXPECT_FALSE(wizard.NextEnabled());
  wizard.UserName = "ann";
  wizard.Password = "pw";
  // The fields are plain members without change events, so NextEnabled works out its answer from
  // their current values at each call. Name and password alone are not enough; the confirmation
  // must be filled too.
  EXPECT_FALSE(wizard.NextEnabled());
  wizard.Confirmation = "pw";
  EXPECT_TRUE(wizard.NextEnabled());
  const TXMLNode user = LoadDataXml(wizard.GetUserXML());
  EXPECT_EQ(user.NodeName(), "qnini:user");
  // The test sets no theme, so "default" comes from the element that the wizard creates for a new
  // user.
  EXPECT_EQ(user.GetAttribute("theme"), "default");
  EXPECT_EQ(user.GetAttribute("username"), "ann");
  EXPECT_EQ(DecryptString(user.GetAttribute("password")), "pw");
}

TEST_F(ConnectionUserWizard, EditModeIsOneStepWithTheNameLocked) {
  TMediatorUserWizard wizard;
  const std::string stored = "<qnini:user xmlns:qnini=\"quarnel-globalini\" username=\"ann\" password=\"" +
                             EncryptString("old") + "\" theme=\"blue\"/>";
  wizard.SetUserXML(stored);
  // Locking the name also moves the starting focus to the password, which the FocusField check
  // below relies on.
  wizard.SetUserNameEnabled(false);
  EXPECT_FALSE(wizard.CreateMode());
  EXPECT_EQ(wizard.PageIndex(), UserWizardPageSettings);
  // The two blanks after the dashes belong to the expected caption; the create captions have one.
  EXPECT_EQ(wizard.Caption(), "Edit User Properties --  Step 1 of 1");
  EXPECT_FALSE(wizard.BackEnabled());
  EXPECT_EQ(wizard.FocusField(), TUserWizardField::uwfPassword);
  EXPECT_EQ(wizard.UserName, "ann");
  EXPECT_EQ(wizard.Password, "old");
  EXPECT_EQ(wizard.Confirmation, "old");
  // Written back enciphered, also when unchanged, and the rest of the element stays.
  const TXMLNode unchanged = LoadDataXml(wizard.GetUserXML());
  EXPECT_EQ(DecryptString(unchanged.GetAttribute("password")), "old");
  EXPECT_NE(unchanged.GetAttribute("password"), "old");
  EXPECT_EQ(unchanged.GetAttribute("theme"), "blue");
  wizard.Password = wizard.Confirmation = "new";
  EXPECT_EQ(DecryptString(LoadDataXml(wizard.GetUserXML()).GetAttribute("password")), "new");
}

TEST_F(ConnectionUserWizard, ChecksInTheirOrder) {
  // The first failing check decides the message and field. "a" with "x" and "y" breaks three rules
  // but reports the name; "ab" with "x" and "y" reports the mismatch before the short password.
  // Lengths count characters, not bytes: "\xC3\xA4" is two bytes but one character and is refused,
  // while two such characters pass.
  struct TCase {
    const char* Name;
    const char* Password;
    const char* Confirmation;
    const char* Message;  // nullptr: valid
    TUserWizardField Field;
  } cases[] = {
      {"a", "pw", "pw", "Your user name must be at least 2 characters long.", TUserWizardField::uwfUserName},
      {"a", "x", "y", "Your user name must be at least 2 characters long.", TUserWizardField::uwfUserName},
      {"ab", "x", "y",
       "Your confirmation password did not match your password.  Please recheck and try again.",
       TUserWizardField::uwfPassword},
      {"ab", "x", "x", "Your password must be at least 2 characters long.", TUserWizardField::uwfPassword},
      {"\xC3\xA4", "pw", "pw", "Your user name must be at least 2 characters long.", TUserWizardField::uwfUserName},
      {"\xC3\xA4\xC3\xB6", "\xE2\x82\xAC\xE2\x82\xAC", "\xE2\x82\xAC\xE2\x82\xAC", nullptr, TUserWizardField::uwfNone},
      {"ab", "pw", "pw", nullptr, TUserWizardField::uwfNone},
  };
  for (const TCase& c : cases) {
    TMediatorUserWizard wizard;
    wizard.SetUserXML("");
    wizard.SetPageIndex(UserWizardPageSettings);
    wizard.UserName = c.Name;
    wizard.Password = c.Password;
    wizard.Confirmation = c.Confirmation;
    if (!c.Message) {
      EXPECT_NO_THROW(wizard.ValidatePage()) << c.Name;
      continue;
    }
    try {
      wizard.ValidatePage();
      // Without this line a ValidatePage that throws nothing would pass the invalid cases
      // unnoticed.
      ADD_FAILURE() << "no failure for " << c.Name;
    } catch (const EUserWizardInvalid& error) {
      EXPECT_EQ(error.Message(), c.Message);
      EXPECT_EQ(error.Field(), c.Field);
    }
    // Only the settings page is checked.
    wizard.SetPageIndex(UserWizardPageStart);
    EXPECT_NO_THROW(wizard.ValidatePage());
  }
}

}  // namespace
