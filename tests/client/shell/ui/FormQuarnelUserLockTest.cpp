// The edit-lock dialog as the locks reach it, against the stand-in: an administrator takes over
// another user's lock, a user's own stale lock from another window is taken back, a user chooses
// read-only, and a dialog closed without a button cancels.

#include <gtest/gtest.h>

#include <QLabel>

#include "client/core/UnitQuarnelUserLocks.h"
#include "client/shell/ui/UnitFormQuarnelUserLock.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/core/PermissionTestSupport.h"

using namespace permission_test;

namespace {

// Runs the edit-lock dialog the way a refused lock brings it up and checks the result the caller
// gets. InstallQuarnelUserLockUI connects the dialog with the locks; Lock then sends a "grant"
// request, and on refusal the dialog opens through the scripted prompt, whose callback plays the
// user. Taking ownership sends a second request, "force", while read-only and cancelling send
// nothing more. TearDown uninstalls the dialog again so that later tests do not meet it.
class FormQuarnelUserLockTest : public ::testing::Test {
protected:
  void SetUp() override {
    InstallQuarnelUserLockUI();
    // The current user (42) is a subdomain administrator.
    World.Service->SetAnswer("permissionroles",
                             RolesXml({{1, 0, 0, {{4, 0x3FF, 0x3FF}}}, {2, 0, 0, {{4, Bits({0, 1}), 0}}}}));
    World.Service->SetAnswer("permissions", PermissionsXml(7, 0, 1, 42));
  }
  void TearDown() override { SetQuarnelUserLockUI(nullptr); }

  // The types come in the order the requests were sent, so "grant" followed by "force" also proves
  // the sequence.
  std::vector<std::string> LockRequestTypes() const {
    std::vector<std::string> types;
    for (const std::string& request : World.RequestsOf("userlock"))
      types.push_back(LoadXML(request).GetAttribute("requesttype"));
    return types;
  }

  TSignedInWorld World;
  TScriptedQuarnelPrompt Prompt;
  // Built from Prompt and therefore declared after it: the scope ends before the prompt it refers
  // to is destroyed.
  TQuarnelPromptScope Scope{Prompt};
};

struct TDialogCase {
  const char* Name;
  const char* Holder;        // "42" is the user himself, in another window
  const char* Button;        // the button clicked, or "" to close the dialog otherwise
  int Expected;
  std::vector<std::string> Requests;
};

// GoogleTest calls this to describe the parameter in its messages; without it a failure would show
// the raw bytes of the struct.
void PrintTo(const TDialogCase& c, std::ostream* out) { *out << c.Name; }

class FormQuarnelUserLockChoiceTest : public FormQuarnelUserLockTest,
                                      public ::testing::WithParamInterface<TDialogCase> {};

TEST_P(FormQuarnelUserLockChoiceTest, TheDialogDecides) {
  const TDialogCase& c = GetParam();
  World.Service->SetAnswer("userlock", LockAnswer(false, c.Holder));
  std::string shownMessage;
  std::vector<std::string> captions;
  // The callback runs in place of showing the dialog, so this is the moment to copy its texts for
  // the checks after Lock() has returned.
  Prompt.ExpectModal("TFormQuarnelUserLock", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormQuarnelUserLock&>(modal);
    EXPECT_EQ(form.windowTitle().toStdString(), "Warning");
    shownMessage = form.LabelErrorMessage->text().toStdString();
    captions = {form.ButtonTakeOwnership->Caption(), form.ButtonReadOnly->Caption(), form.ButtonCancel->Caption()};
    // The take-over that follows a click is granted.
    World.Service->SetAnswer("userlock", LockAnswer(true));
    if (std::string(c.Button).empty()) return mrCancel;
    form.findChild<TButton*>(c.Button)->Click();
    // mrNone adds no result of its own: what Lock() returns is decided by the button just clicked.
    return mrNone;
  });
  TQuarnelUserLock lock(ultDocument, 31);
  EXPECT_EQ(lock.Lock(), c.Expected);
  EXPECT_EQ(lock.Locked(), c.Expected == lcLocked);
  EXPECT_TRUE(Prompt.Done());
  // User 42 meets his own lock and gets the text for that; for holder 77 the administrator's text
  // is filled in with the holder's name.
  EXPECT_EQ(shownMessage, std::string(c.Holder) == "42" ? lock.TextLockedSelf()
                                                       : Format(lock.TextLockedAdmin(), {"Jane Doe"}));
  EXPECT_EQ(captions, (std::vector<std::string>{"&Take Ownership", "&Read-Only", "&Cancel"}));
  EXPECT_EQ(LockRequestTypes(), c.Requests);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormQuarnelUserLockChoiceTest,
    ::testing::Values(
        TDialogCase{"AdministratorTakesOver", "77", "ButtonTakeOwnership", lcLocked, {"grant", "force"}},
        TDialogCase{"OwnStaleLockTakenBack", "42", "ButtonTakeOwnership", lcLocked, {"grant", "force"}},
        TDialogCase{"ReadOnly", "77", "ButtonReadOnly", lcReadOnly, {"grant"}},
        TDialogCase{"Cancel", "42", "ButtonCancel", lcCancel, {"grant"}},
        TDialogCase{"ClosedWithoutAButton", "77", "", lcCancel, {"grant"}}),
    [](const ::testing::TestParamInfo<TDialogCase>& info) { return std::string(info.param.Name); });

TEST_F(FormQuarnelUserLockTest, ExecuteDecidesWithThisDialog) {
  // The form is made by hand and given the service's answer directly, so no lock request is needed
  // to reach the decision.
  auto dialog = CreateForm<TFormQuarnelUserLock>();
  TFormQuarnelUserLock& form = *dialog;
  TQuarnelUserLock lock(ultScorecard, 5);
  EXPECT_EQ(form.Execute(lock, LoadXML(LockAnswer(true))), lcLocked) << "granted: nothing is shown";
  Prompt.ExpectModal("TFormQuarnelUserLock", [&](IModalForm&) -> TModalResult {
    form.ButtonReadOnly->Click();
    return mrNone;
  });
  EXPECT_EQ(form.Execute(lock, LoadXML(LockAnswer(false, "42"))), lcReadOnly);
  EXPECT_EQ(form.LabelErrorMessage->text().toStdString(), lock.TextLockedSelf());
  EXPECT_TRUE(Prompt.Done());
}

}  // namespace
