// Changing the signed-in user's password and asking for a reset, against the stand-in service:
// the prompts, what is sent, where the new password is kept, and what stays when anything fails.

#include <gtest/gtest.h>

#include "ConnectionTestSupport.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelConnections.h"

namespace {

using connection_test::ReadRaw;
using connection_test::TConnectionWorld;
using TAnswer = TScriptedQuarnelServerUI::TPasswordAnswer;

// Drives ChangePassword and ResetPassword with scripted prompt answers against a local service,
// then compares the places a password can live: the session, the connection element and the
// connections file. SetUp starts the service, which Connect needs to build the element, the
// session and the file. A password test then queues its answers before calling ChangePassword.
// StoredConnection reads the file back, so the checks see what was really written.
class PasswordChangeTest : public TConnectionWorld {
protected:
  void SetUp() override {
    // The base class prepares its own state first; the service is started on top of it.
    TConnectionWorld::SetUp();
    Service = StartTestService(true);
  }

  // The session and its connection element as the tree holds them, and the connections file with
  // that connection and another one.
  void Connect(const std::string& extra) {
    // extra is pasted into the element as attribute text, which is why callers begin it with a
    // blank.
    Connection = LoadDataXml(ConnectionXml(*Service, extra));
    Session = std::make_unique<TQuarnelServer>("password-test");
    Session->SetUI(&UI);
    Session->LoadConnection(Connection);
    // The file receives the element as text, so later changes to Connection do not reach it by
    // themselves. The second entry, "Other", is there to show that saving one password leaves its
    // neighbours alone.
    SaveConnectionsFile(LoadDataXml("<qn:connections xmlns:qn=\"quarnel-node-2.2\">" + Connection.Xml() +
                                    "<qn:connection name=\"Other\" password=\"OTHER\" savepassword=\"1\" "
                                    "cansavepasswords=\"1\"/></qn:connections>"),
                        GConnectionsFile, nullptr);
  }

  // Replaces the queue with one answer for each of the three prompts: old, new, confirmation. Only
  // the last carries a meaningful save state, since the box is shown there alone; the first two
  // use 2.
  void Answer(const std::string& oldPassword, const std::string& newPassword, const std::string& confirmation,
              int saveState) {
    UI.PasswordAnswers = {TAnswer{true, oldPassword, 2}, TAnswer{true, newPassword, 2},
                          TAnswer{true, confirmation, saveState}};
  }

  // Loads the file anew at each call, so a change made only in memory cannot pass for a saved one.
  TXMLNode StoredConnection(const std::string& name = "Local") {
    return FindConnectionByName(LoadDataFile(GConnectionsFile), name);
  }

  // Members are destroyed in reverse order, so the session goes before the service it talks to.
  std::unique_ptr<TLocalService> Service;
  std::unique_ptr<TQuarnelServer> Session;
  TXMLNode Connection;
};

TEST_F(PasswordChangeTest, ChangedAndSavedWhereTheServiceAllowsIt) {
  Connect(" cansavepasswords=\"1\" savepassword=\"1\"");
  // Holds the characters XML treats specially, plus a blank and a percent sign, so missing
  // escaping on the way out or in would alter the password.
  const std::string newPassword = "n&w\"<pass>' %";
  Answer("secret", newPassword, newPassword, PasswordSaveStateSaved);
  ASSERT_TRUE(ChangePassword(*Session, Connection));

  // The prompts, in order, with the save box only on the confirmation, checked as saved.
  ASSERT_EQ(UI.PromptSaveStates, (std::vector<int>{2, 2, 1}));
  EXPECT_EQ(UI.Calls[0], "PromptPassword Please enter your old password: 2");
  EXPECT_EQ(UI.Calls[1], "PromptPassword Please enter your new password: 2");
  EXPECT_EQ(UI.Calls[2], "PromptPassword Please confirm your new password: 1");

  // The request travels with the old password and carries both, escaped.
  const TLocalServiceRequest seen = Service->LastRequest();
  EXPECT_EQ(seen.RootName, "changepassword");
  EXPECT_TRUE(seen.PasswordAccepted);
  const TXMLNode request = LoadDataXml(seen.RequestXml);
  EXPECT_EQ(request.GetAttribute("oldpassword"), "secret");
  EXPECT_EQ(request.GetAttribute("newpassword"), newPassword);

  // All three places must hold the enciphered form. The comparison relies on EncryptString giving
  // the same text for the same password.
  const std::string enciphered = EncryptString(newPassword);
  EXPECT_EQ(Session->Password(), enciphered);
  EXPECT_EQ(Connection.GetAttribute("password"), enciphered);
  EXPECT_EQ(Connection.GetAttribute("savepassword"), "1");
  EXPECT_EQ(StoredConnection().GetAttribute("password"), enciphered);
  EXPECT_EQ(StoredConnection().GetAttribute("savepassword"), "1");
  EXPECT_EQ(StoredConnection("Other").GetAttribute("password"), "OTHER");
  EXPECT_EQ(UI.CountCalls("ShowMessage 0 Thank you, your password has been changed."), 1);

  // The session goes on with the new password.
  Service->SetUser("tester", newPassword);
  // The service has just been told to expect the new password and the session was not reloaded, so
  // acceptance shows that ChangePassword updated the live session.
  Session->SendRequest("<qn:update xmlns:qn=\"quarnel-node-2.2\"/>");
  EXPECT_TRUE(Service->LastRequest().PasswordAccepted);
}

TEST_F(PasswordChangeTest, UncheckingTheBoxRemovesTheSavedPassword) {
  Connect(" cansavepasswords=\"1\" savepassword=\"1\"");
  Answer("secret", "fresh", "fresh", PasswordSaveStateNotSaved);
  ASSERT_TRUE(ChangePassword(*Session, Connection));
  EXPECT_EQ(Connection.GetAttribute("savepassword"), "0");
  // The running connection keeps the new password although the file loses its copy: unchecking the
  // box affects what is stored, not the current session.
  EXPECT_EQ(Connection.GetAttribute("password"), EncryptString("fresh"));
  EXPECT_FALSE(StoredConnection().HasAttribute("password"));
  EXPECT_EQ(StoredConnection().GetAttribute("savepassword"), "0");
}

TEST_F(PasswordChangeTest, WithoutSavedPasswordsTheFileIsNotTouched) {
  // The element claims a saved password while the service forbids saving. The ban wins: the flag
  // in memory drops to 0, and the file keeps its old text.
  Connect(" cansavepasswords=\"0\" savepassword=\"1\"");
  const std::string before = ReadRaw(GConnectionsFile);
  Answer("secret", "fresh", "fresh", PasswordSaveStateNotOffered);
  ASSERT_TRUE(ChangePassword(*Session, Connection));
  EXPECT_EQ(UI.PromptSaveStates, (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(Connection.GetAttribute("savepassword"), "0");
  // Compares raw text, so even a rewrite with different formatting would be noticed.
  EXPECT_EQ(ReadRaw(GConnectionsFile), before);
}

TEST_F(PasswordChangeTest, ACancelledPromptChangesAndSendsNothing) {
  // Cancels the first, second and third prompt in turn.
  for (size_t cancelled = 0; cancelled < 3; ++cancelled) {
    // Each pass starts from a fresh session and file; the request and call records are cleared
    // too, so the counts below belong to this pass alone.
    Connect(" cansavepasswords=\"1\" savepassword=\"0\"");
    Service->ClearRequests();
    UI.Calls.clear();
    UI.PasswordAnswers = {TAnswer{true, "secret", 2}, TAnswer{true, "fresh", 2}, TAnswer{true, "fresh", 0}};
    UI.PasswordAnswers[cancelled].Ok = false;
    const std::string before = Connection.Xml();
    EXPECT_FALSE(ChangePassword(*Session, Connection));
    // Prompting must stop at the cancelled one: with cancelled = 1 the old and the new password
    // were asked for, which makes 2 calls.
    EXPECT_EQ(UI.CountCalls("PromptPassword"), static_cast<int>(cancelled + 1));
    EXPECT_EQ(Service->RequestCount(), 0u);
    EXPECT_EQ(Connection.Xml(), before);
    EXPECT_EQ(Session->Password(), EncryptString("secret"));
  }
}

TEST_F(PasswordChangeTest, ADifferentConfirmationIsRefusedBeforeAnythingIsSent) {
  Connect(" cansavepasswords=\"1\"");
  // The confirmation lacks only the last letter, so a comparison of beginnings would not be
  // enough.
  Answer("secret", "fresh", "fres", PasswordSaveStateNotSaved);
  try {
    ChangePassword(*Session, Connection);
    // Reached only if nothing was thrown; without it a missing exception would go unnoticed at
    // this point.
    FAIL() << "no failure";
  } catch (const EQuarnelAccountError& error) {
    EXPECT_EQ(error.Message(), "The password did not equal the confirmed password.  Please try again.");
  }
  EXPECT_EQ(Service->RequestCount(), 0u);
  EXPECT_EQ(Session->Password(), EncryptString("secret"));
}

TEST_F(PasswordChangeTest, AServiceErrorKeepsTheOldPasswordEverywhere) {
  Connect(" cansavepasswords=\"1\" savepassword=\"1\"");
  const std::string before = ReadRaw(GConnectionsFile);
  // A wrong old password: the service refuses the envelope.
  Answer("not it", "fresh", "fresh", PasswordSaveStateSaved);
  // The exception has to leave ChangePassword before it touches the session, the element or the
  // file, which the next lines check one by one.
  EXPECT_THROW(ChangePassword(*Session, Connection), EQuarnelServerError);
  EXPECT_EQ(Session->Password(), EncryptString("secret"));
  EXPECT_EQ(Connection.GetAttribute("password"), EncryptString("secret"));
  EXPECT_EQ(ReadRaw(GConnectionsFile), before);
  EXPECT_EQ(UI.CountCalls("ShowMessage"), 0);
}

TEST_F(PasswordChangeTest, AConnectionMissingFromTheFileIsSkipped) {
  Connect(" cansavepasswords=\"1\" savepassword=\"1\"");
  // The entry is looked up under the session's name, so after this renaming the file holds no
  // match. The change still counts as a success.
  Session->SetConnectionName("Renamed meanwhile");
  const std::string before = ReadRaw(GConnectionsFile);
  Answer("secret", "fresh", "fresh", PasswordSaveStateSaved);
  EXPECT_TRUE(ChangePassword(*Session, Connection));
  EXPECT_EQ(ReadRaw(GConnectionsFile), before);
  std::filesystem::remove(GConnectionsFile);
  // The first change left the session with "fresh", so the service is brought to the same password
  // before the second one. This time there is no file at all.
  Service->SetUser("tester", "fresh");
  Answer("fresh", "newer", "newer", PasswordSaveStateSaved);
  EXPECT_TRUE(ChangePassword(*Session, Connection));
  EXPECT_FALSE(std::filesystem::exists(GConnectionsFile)) << "no file is made for it";
}

TEST_F(PasswordChangeTest, AnUnreadableFileLeavesTheNewPasswordInTheSession) {
  Connect(" cansavepasswords=\"1\" savepassword=\"1\"");
  // The file turns into something that cannot be read back as a data file.
  std::ofstream(GConnectionsFile, std::ios::trunc) << "damaged";
  Answer("secret", "fresh", "fresh", PasswordSaveStateSaved);
  // The exception type is left open; what matters is the state afterwards. By then the service has
  // accepted the change, so falling back to the old password would lock the session out.
  EXPECT_ANY_THROW(ChangePassword(*Session, Connection));
  EXPECT_EQ(Session->Password(), EncryptString("fresh"));
  EXPECT_EQ(Connection.GetAttribute("password"), EncryptString("fresh"));
}

TEST_F(PasswordChangeTest, ResetAsksTheServiceForTheConnectionsUser) {
  Connect(" subdomain=\"acme\"");
  // A connection without attributes yields a request with only the desktop mark: absent values are
  // left out, not sent empty.
  const TXMLNode bare = BuildResetPasswordRequest(LoadDataXml("<qn:connection xmlns:qn=\"quarnel-node-2.2\"/>"));
  EXPECT_EQ(bare.Xml(), "<qn:resetpassword xmlns:qn=\"quarnel-node-2.2\" desktop=\"true\"/>");

  EXPECT_TRUE(ResetPassword(Connection, &UI));
  const TLocalServiceRequest seen = Service->LastRequest();
  EXPECT_EQ(seen.RootName, "resetpassword");
  const TXMLNode request = LoadDataXml(seen.RequestXml);
  EXPECT_EQ(request.GetAttribute("username"), "tester");
  EXPECT_EQ(request.GetAttribute("subdomain"), "acme");
  EXPECT_EQ(request.GetAttribute("server"), Service->Host());
  EXPECT_EQ(request.GetAttribute("preprocessed"), "1");
  EXPECT_EQ(UI.CountCalls("ShowMessage 0 Thank you. An e-mail with a new temporary password has been sent to this "
                          "user account."),
            1);

  // Makes the service answer the next request with an error head.
  Service->PushStatusHead(TLocalService::ErrorHead("Unknown user."));
  EXPECT_THROW(ResetPassword(Connection, &UI), EQuarnelServerError);
  // Still the one message from the successful reset above; the failed one adds none.
  EXPECT_EQ(UI.CountCalls("ShowMessage"), 1);
}

}  // namespace
