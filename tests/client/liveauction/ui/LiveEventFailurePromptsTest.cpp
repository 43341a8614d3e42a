// The poller's failure prompts answer with the actions of the newest main window; an older one
// closing afterwards leaves them with the newer, and the newest closing takes them away.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/liveauction/UnitQuarnelLiveEvent.h"
#include "client/liveauction/ui/UnitLiveEventCommandsUI.h"
#include "client/shell/UnitLiveEventCommandEntryPoints.h"
#include "platform/rtl/MainLoop.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

const std::string ErroredPrompt =
    "An error occurred during the request to the server. Please check your Internet connection.  Press OK to "
    "attempt to re-connect, or Cancel to stop.  If you continue to experience problems, please contact your "
    "project administrator.";
const std::string TimedOutPrompt =
    "The request timed out while waiting for the response from the server.  Please check your Internet "
    "connection.  Press OK to attempt to re-connect, or Cancel to stop.  If you continue to experience "
    "problems, please contact your project administrator.";

TEST(LiveEventFailurePrompts, TheNewestWindowAnswersAndAnOlderOneClosingLeavesItThePrompts) {
  TManualLoop loop;
  CreateQuarnelLiveEvent(loop);
  struct TFree {
    ~TFree() { FreeQuarnelLiveEvent(); }
  } free;
  InstallLiveEventCommandEntryPoints();
  const auto install = GetLiveEventCommandEntryPoints().InstallConnectionFailurePrompts;
  ASSERT_TRUE(install);
  TQuarnelLiveEvent& poller = *QuarnelLiveEvent();

  std::vector<std::string> calls;
  const auto window = [&calls](const std::string& name, const void* owner) {
    return TLiveEventFailureActions{[&calls, name] { calls.push_back(name + " reconnects"); },
                                    [&calls, name] { calls.push_back(name + " gives up"); }, owner};
  };
  const int older = 1, newer = 2;
  install(window("older", &older));
  install(window("newer", &newer));
  // The older window closes after the newer one was made.
  install({{}, {}, &older});
  ASSERT_TRUE(poller.OnFailures);
  ASSERT_TRUE(poller.OnStalled);

  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope{prompt};
  prompt.ExpectMessageDlg(ErroredPrompt, mrCancel);
  poller.OnFailures(poller);
  prompt.ExpectMessageDlg(TimedOutPrompt, mrOk);
  poller.OnStalled(poller);
  EXPECT_TRUE(prompt.Done()) << prompt.Pending() << " prompts were not asked";
  EXPECT_EQ(calls, (std::vector<std::string>{"newer gives up", "newer reconnects"}));

  // The newest closing takes the prompts away.
  install({{}, {}, &newer});
  EXPECT_FALSE(poller.OnFailures);
  EXPECT_FALSE(poller.OnStalled);
}

}  // namespace
