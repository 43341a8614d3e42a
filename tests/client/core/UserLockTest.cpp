// Edit locks against the stand-in service: each request's text and answer, refusal, take-over
// and the choices the user makes, checks before saving, and release.

#include <gtest/gtest.h>

#include "PermissionTestSupport.h"
#include "client/core/UnitQuarnelUserLocks.h"

using namespace permission_test;

namespace {

// Runs TQuarnelUserLock against a local service that records every request, and compares the
// recorded texts, in order, with those RequestFor builds. The comparison is exact, down to the two
// blanks before sessionid, and a session id must be passed in already escaped. The fixture signs a
// user in and scripts the lock dialog; Answer sets how the service replies to later lock requests,
// so tests switch it between calls. What a lock does without the service shows as a request
// missing from the list.
std::string RequestFor(const char* type, int lockType, int id, const std::string& sessionId = {}) {
  return std::string("<qn:userlock xmlns:qn=\"quarnel-node-2.2\" requesttype=\"") + type + "\" userlocktypeid=\"" +
         IntToStr(lockType) + "\" applicationid=\"" + IntToStr(id) + "\"  sessionid=\"" + sessionId + "\" />";
}

class UserLockTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The pointer leads to a member of this fixture, so TearDown takes it back before the member
    // is destroyed.
    SetQuarnelUserLockUI(&LockUI);
    // The current user is a subdomain administrator (509) unless a test says otherwise.
    World.Service->SetAnswer("permissionroles",
                             RolesXml({{1, 0, 0, {{4, 0x3FF, 0x3FF}}}, {2, 0, 0, {{4, Bits({0, 1}), 0}}}}));
    World.Service->SetAnswer("permissions", PermissionsXml(7, 0, 1, 42));
  }
  void TearDown() override { SetQuarnelUserLockUI(nullptr); }

  // The answer stays in force for all later lock requests until it is replaced, unlike a pushed
  // status head, which is used up by one request.
  void Answer(bool success, const std::string& holder = {}) {
    World.Service->SetAnswer("userlock", LockAnswer(success, holder));
  }
  std::vector<std::string> LockRequests() const { return World.RequestsOf("userlock"); }
  // Cuts the 12 characters of "ShowMessage " and keeps the kind and the text, as in "2 You cannot
  // save your changes...".
  std::vector<std::string> Messages() const {
    std::vector<std::string> messages;
    for (const std::string& call : World.UI.Calls)
      if (call.rfind("ShowMessage ", 0) == 0) messages.push_back(call.substr(12));
    return messages;
  }

  TSignedInWorld World;
  TScriptedQuarnelUserLockUI LockUI;
};

TEST_F(UserLockTest, WithoutAnObjectIdNothingIsRequested) {
  TQuarnelUserLock lock(ultQuestionnaire, NoLockApplicationID);
  EXPECT_EQ(lock.Lock(), lcLocked);
  EXPECT_TRUE(lock.CheckLock());
  EXPECT_TRUE(lock.ForceLock());
  EXPECT_TRUE(lock.Unlock());
  // Counts requests of every kind, so not even the permissions may be fetched for a lock without
  // an object.
  EXPECT_EQ(World.Service->RequestCount(), 0u);
  EXPECT_TRUE(LockUI.Dialogs.empty());
}

TEST_F(UserLockTest, GrantedLockIsCheckedAndReleased) {
  Answer(true);
  {
    TQuarnelUserLock lock(ultPermissionRoles, 77);
    EXPECT_FALSE(lock.Locked());
    EXPECT_EQ(lock.Lock(), lcLocked);
    EXPECT_TRUE(lock.Locked());
    // Sends nothing, as the list below shows: one grant stands for both calls.
    EXPECT_EQ(lock.Lock(), lcLocked) << "held already";
    EXPECT_TRUE(lock.CheckLock());
    EXPECT_TRUE(lock.Unlock());
    EXPECT_FALSE(lock.Locked());
    EXPECT_TRUE(lock.Unlock()) << "nothing to release";
    EXPECT_EQ(lock.Lock(), lcLocked);
  }
  // Seven steps, counting the destructor, lead to five requests: the second Lock while held and
  // the second Unlock while free are settled locally. The inner block ends before this line so
  // that the destructor's request is in the list.
  EXPECT_EQ(LockRequests(), (std::vector<std::string>{RequestFor("grant", 5, 77), RequestFor("check", 5, 77),
                                                      RequestFor("unlock", 5, 77), RequestFor("grant", 5, 77),
                                                      RequestFor("unlock", 5, 77)}))
      << "the last one from the destructor";
  for (const TLocalServiceRequest& request : World.Service->Requests()) EXPECT_EQ(request.Method, "POST");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(UserLockTest, RequestTextsOfEveryTypeWithTheSessionIdEscaped) {
  TQuarnelUserLock lock(ultCompany, 9);
  lock.SetSessionID("s\"1<&>");
  // The ampersand in the id becomes &amp; once, while those brought in by the other replacements
  // are not escaped again.
  const std::string escaped = "s&quot;1&lt;&amp;&gt;";
  const struct {
    TQuarnelUserLockRequestType Type;
    const char* Name;
  } types[] = {{TQuarnelUserLockRequestType::lrCheck, "check"},
               {TQuarnelUserLockRequestType::lrGrant, "grant"},
               {TQuarnelUserLockRequestType::lrForce, "force"},
               {TQuarnelUserLockRequestType::lrUnlock, "unlock"}};
  for (const auto& t : types) {
    EXPECT_STREQ(UserLockRequestTypeName(t.Type), t.Name);
    // Building a text sends nothing: after all four types the list below holds just the forced
    // request.
    EXPECT_EQ(lock.RequestText(t.Type), RequestFor(t.Name, 7, 9, escaped));
  }
  Answer(true);
  // A lock can be forced without a refused Lock before it, and it then counts as held.
  EXPECT_TRUE(lock.ForceLock());
  EXPECT_TRUE(lock.Locked());
  EXPECT_EQ(LockRequests(), std::vector<std::string>{RequestFor("force", 7, 9, escaped)});
  EXPECT_TRUE(World.Service->LastRequest().PasswordAccepted);
}

TEST_F(UserLockTest, AnotherUsersLockOpensReadOnlyWithoutTheRightToTakeOver) {
  // Differs from the answer in SetUp by one value, 2 in place of 1, which gives the user the role
  // without the right to take over.
  World.Service->SetAnswer("permissions", PermissionsXml(7, 0, 2, 42));
  Answer(false, "77");
  TQuarnelUserLock lock(ultProjectSetup, 12);
  EXPECT_EQ(lock.Lock(), lcReadOnly);
  EXPECT_FALSE(lock.Locked());
  EXPECT_TRUE(LockUI.Dialogs.empty()) << "no three-button dialog";
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "1 This cannot be edited at this time because another user (Jane Doe) is currently editing "
                           "it.  The editor will be opened in read-only mode, and any changes you make cannot be saved.");
  // No force request follows, and read-only mode leaves nothing to release.
  EXPECT_EQ(LockRequests(), std::vector<std::string>{RequestFor("grant", 0, 12)});
}

// Expected is the result of Lock, while Forced tells whether a force request goes out. They differ
// when the take-over is refused: the request is sent, yet Lock ends with lcCancel.
struct TTakeOverCase {
  const char* Name;
  const char* Holder;  // "42" is the user himself
  int Choice;
  bool ForceSucceeds;
  int Expected;
  bool Forced;
};

class UserLockTakeOverTest : public UserLockTest, public ::testing::WithParamInterface<TTakeOverCase> {};

TEST_P(UserLockTakeOverTest, Choice) {
  const TTakeOverCase c = GetParam();
  // The grant is refused and the holder named, which is what brings up the dialog.
  Answer(false, c.Holder);
  LockUI.Answers.push_back(c.Choice);
  // The forced take-over gets its own answer once the user has chosen.
  LockUI.OnChoose = [&] { Answer(c.ForceSucceeds); };
  TQuarnelUserLock lock(ultDocument, 31);
  EXPECT_EQ(lock.Lock(), c.Expected);
  EXPECT_EQ(lock.Locked(), c.Expected == lcLocked);

  ASSERT_EQ(LockUI.Dialogs.size(), 1u);
  const TScriptedQuarnelUserLockUI::TDialog& dialog = LockUI.Dialogs[0];
  if (std::string(c.Holder) == "42") {
    EXPECT_EQ(dialog.Message, lock.TextLockedSelf());
  } else {
    // The dialog has two wordings: the user's own lock has a fixed text, another user's lock has
    // the name filled in.
    EXPECT_EQ(dialog.Message, Format(lock.TextLockedAdmin(), {"Jane Doe"}));
    EXPECT_NE(dialog.Message.find("another user (Jane Doe)."), std::string::npos);
  }
  EXPECT_EQ(dialog.TakeOwnershipCaption, "&Take Ownership");
  EXPECT_EQ(dialog.ReadOnlyCaption, "&Read-Only");
  EXPECT_EQ(dialog.CancelCaption, "&Cancel");

  // The list grows with the case: AdminTakesOver gives grant, force, unlock; TakeOverRefused gives
  // grant, force; AdminReadOnly gives grant alone.
  std::vector<std::string> expected{RequestFor("grant", 2, 31)};
  if (c.Forced) expected.push_back(RequestFor("force", 2, 31));
  if (c.Expected == lcLocked) expected.push_back(RequestFor("unlock", 2, 31));
  // Released here because the destructor would do it after the comparison. Without a held lock the
  // call sends nothing.
  lock.Unlock();
  EXPECT_EQ(LockRequests(), expected);
  EXPECT_TRUE(Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, UserLockTakeOverTest,
    ::testing::Values(TTakeOverCase{"AdminTakesOver", "77", lcTakeOwnership, true, lcLocked, true},
                      TTakeOverCase{"TakeOverRefused", "77", lcTakeOwnership, false, lcCancel, true},
                      TTakeOverCase{"AdminReadOnly", "77", lcReadOnly, true, lcReadOnly, false},
                      TTakeOverCase{"AdminCancels", "77", lcCancel, true, lcCancel, false},
                      TTakeOverCase{"DialogClosedOtherwise", "77", 0, true, lcCancel, false},
                      TTakeOverCase{"SelfTakesOver", "42", lcTakeOwnership, true, lcLocked, true},
                      TTakeOverCase{"SelfReadOnly", "42", lcReadOnly, true, lcReadOnly, false}),
    [](const ::testing::TestParamInfo<TTakeOverCase>& info) { return std::string(info.param.Name); });

TEST_F(UserLockTest, TheUsersOwnLockIsOfferedWithoutAskingForPermissions) {
  // 42 is the signed-in user, so the right to take over need not be looked up before the dialog is
  // shown.
  Answer(false, "42");
  TQuarnelUserLock lock(ultScorecard, 4);
  EXPECT_EQ(lock.Lock(), lcCancel) << "the fake's empty queue cancels";
  EXPECT_TRUE(World.RequestsOf("permissions").empty());
}

TEST_F(UserLockTest, ChecksBeforeSaving) {
  TQuarnelUserLock lock(ultQuestionnaire, 5);
  // Decided without the service: a lock that is not held cannot be confirmed, so saving is refused
  // at once.
  EXPECT_FALSE(lock.CheckLock()) << "never locked";
  EXPECT_EQ(Messages(), std::vector<std::string>{"2 You cannot save your changes because you do not have a lock."});
  EXPECT_TRUE(LockRequests().empty());

  Answer(true);
  ASSERT_EQ(lock.Lock(), lcLocked);
  // A refusal that names a holder means that somebody is editing now, and the message gives the
  // name.
  Answer(false, "77");
  EXPECT_FALSE(lock.CheckLock());
  EXPECT_FALSE(lock.Locked()) << "the lock is lost";
  EXPECT_EQ(Messages().back(),
            "2 You cannot save your changes, because another user (Jane Doe) has taken ownership of this editor and is "
            "currently editing it.  Please contact this user for more information.");

  Answer(true);
  ASSERT_EQ(lock.Lock(), lcLocked);
  // A refusal without a holder leads to the other message: nobody can be named, so the user is
  // told to open the editor again.
  Answer(false);
  EXPECT_FALSE(lock.CheckLock());
  EXPECT_EQ(Messages().back(),
            "2 You cannot save your changes, because another user has taken ownership of this editor and has made "
            "changes.  Please close the editor and re-open it to get the latest version.");
  // No unlock follows a failed check, because the lock already counts as lost. The next Lock
  // therefore sends a new grant.
  EXPECT_EQ(LockRequests(), (std::vector<std::string>{RequestFor("grant", 1, 5), RequestFor("check", 1, 5),
                                                      RequestFor("grant", 1, 5), RequestFor("check", 1, 5)}));
}

TEST_F(UserLockTest, ChangingTheObjectReleasesTheOldLockFirst) {
  Answer(true);
  TQuarnelUserLock lock(ultOptimizationSetup, 10);
  ASSERT_EQ(lock.Lock(), lcLocked);
  lock.SetApplicationID(10);
  EXPECT_TRUE(lock.Locked()) << "the same id changes nothing";
  // The release must go out while the old id is still stored: the list below has the unlock for 10
  // before the grant for 11.
  lock.SetApplicationID(11);
  EXPECT_FALSE(lock.Locked());
  EXPECT_EQ(lock.ApplicationID(), 11);
  ASSERT_EQ(lock.Lock(), lcLocked);
  // The session id is part of the lock's identity too. The unlock still carries the previous id,
  // not editor-2.
  lock.SetSessionID("editor-2");
  EXPECT_FALSE(lock.Locked());
  EXPECT_EQ(LockRequests(), (std::vector<std::string>{RequestFor("grant", 3, 10), RequestFor("unlock", 3, 10),
                                                      RequestFor("grant", 3, 11), RequestFor("unlock", 3, 11)}));
  // A refused release still moves on to the new object.
  ASSERT_EQ(lock.Lock(), lcLocked);
  Answer(false);
  // The lock counts as free even though the service refused the release; otherwise the object
  // would claim a lock on 12 that it had not requested.
  lock.SetApplicationID(12);
  EXPECT_FALSE(lock.Locked());
  EXPECT_EQ(LockRequests().back(), RequestFor("unlock", 3, 11, "editor-2"));
}

TEST_F(UserLockTest, CommunicationFailuresLeaveTheStateAsItWas) {
  Answer(true);
  TQuarnelUserLock lock(ultOptimizationAnalysis, 20);
  // Serves one request, after which the granted answer applies again. That is why the next Lock
  // succeeds without further setup.
  World.Service->PushStatusHead(TLocalService::ErrorHead("Locks are down"));
  EXPECT_THROW(lock.Lock(), EQuarnelServerError);
  EXPECT_FALSE(lock.Locked());
  ASSERT_EQ(lock.Lock(), lcLocked);
  World.Service->PushStatusHead(TLocalService::ErrorHead("Locks are down"));
  EXPECT_THROW(lock.CheckLock(), EQuarnelServerError);
  EXPECT_TRUE(lock.Locked());
  World.Service->PushStatusHead(TLocalService::ErrorHead("Locks are down"));
  EXPECT_THROW(lock.Unlock(), EQuarnelServerError);
  // A failed call does not tell what the service did, so the lock still counts as held and can be
  // released later. A refusal in a regular answer, by contrast, gives it up.
  EXPECT_TRUE(lock.Locked());
}

TEST_F(UserLockTest, DestroyingALockNeverThrows) {
  Answer(true);
  auto lock = std::make_unique<TQuarnelUserLock>(ultCompany, 3);
  ASSERT_EQ(lock->Lock(), lcLocked);
  // The destructor sends the release, and an exception leaving a destructor ends the program by
  // default. A lost connection must therefore be swallowed there, and so must an error reported by
  // the service.
  World.Service->PushFault(TLocalServiceFault::lsfDropConnection);
  EXPECT_NO_THROW(lock.reset());
  auto second = std::make_unique<TQuarnelUserLock>(ultCompany, 4);
  ASSERT_EQ(second->Lock(), lcLocked);
  World.Service->PushStatusHead(TLocalService::ErrorHead("Locks are down"));
  EXPECT_NO_THROW(second.reset());
  // Without a session at all.
  auto third = std::make_unique<TQuarnelUserLock>(ultCompany, 5);
  ASSERT_EQ(third->Lock(), lcLocked);
  // Moving the pointer out leaves the global null while the lock is still held, as when the
  // session goes first at shutdown. It is put back so that later code finds its session again.
  std::unique_ptr<TQuarnelServer> saved = std::move(GQuarnelServer);
  EXPECT_NO_THROW(third.reset());
  GQuarnelServer = std::move(saved);
}

}  // namespace
