// The demo user refreshes the connection while the service answers with what a broken service, a
// proxy or an attacker can send: the program lives, says what went wrong, keeps the saved
// connection as it was, and signs in with it again after a restart. A trickling answer shows the
// wait with its Cancel, and a click on it gives the window back at once.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/driver/UserDriver.h"

namespace {

using user_driver::TUser;

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class HostileServiceRoad : public user_driver::TUserRoad {
protected:
  // A stalled answer ends after a few seconds rather than a minute.
  HostileServiceRoad() { StallSeconds = 3; }

  // The window takes input again: its File menu opens and lists its commands.
  static void ExpectTheWindowAnswers(TUser& user) {
    bool exitShown = false;
    for (const TUser::TShownItem& item : user.MenuItems("File")) exitShown = exitShown || item.Caption == "Exit";
    EXPECT_TRUE(exitShown) << "the File menu did not open";
  }

  // The message that names the failure, then its OK. A connection the service could not answer
  // for is offered for editing: its properties are closed unchanged.
  static void ExpectMessage(TUser& user, const std::string& part, const std::string& mode, bool opensProperties) {
    user.WaitForText(part, 60000);
    const std::string shown = user.ShownTextContaining(part);
    const bool offered = shown.find("Click OK to open the Connection Properties.") != std::string::npos;
    EXPECT_EQ(offered, opensProperties) << mode << ": " << shown;
    user.Click("OK");
    if (!offered) return;
    user.WaitForText("Server Location");
    user.Click("Cancel");
    user.WaitForTextGone("Server Location");
  }

  // The connection's page shown, and the service's next answer the hostile one; then F5.
  void RefreshAgainst(TUser& user, const std::string& fault, int value = 0) {
    user.ClickRow(ConnectionName);
    user.WaitForPageText("Subdomain version");
    if (!fault.empty()) StandIn().QueueFault(fault, value);
    user.Press("F5");
  }

  // The next session signs in with the saved connection and shows it as before.
  void ExpectTheConnectionIntact() {
    Session([this](TUser& user) {
      const std::string page = user.PageText();
      EXPECT_NE(page.find(ConnectionName), std::string::npos) << page;
      EXPECT_NE(page.find("Server\t" + StandIn().Host()), std::string::npos) << page;
      EXPECT_NE(page.find("User name\tdemo"), std::string::npos) << page;
      user.WaitForRow("Projects");
    });
  }
};

TEST_F(HostileServiceRoad, EveryHostileAnswerToARefreshIsRefusedAndTheConnectionKept) {
  const std::string invalid = "The server returned an invalid data response.";
  const std::string unreachable = "The system cannot communicate with the server.";
  const std::string tooLarge = "The server's answer is larger than the limit of 1048576 bytes.";
  struct TMode {
    const char* Fault;
    int Value;
    std::string Message;
    bool OpensProperties;  // an answer that cannot be read, unlike one of the wrong kind
  };
  const TMode modes[] = {
      {"deep", 100000, invalid, true},        // nesting far past any real answer
      // A connection's answer is small by nature: 4 MB is refused as it arrives.
      {"hugetext", 4000000, tooLarge, true},  // one text node of 4 MB
      {"many", 4000000, tooLarge, true},      // 4 MB of small elements
      {"wrong", 0, invalid, false},           // a well-formed answer of another kind
      {"cut", 0, unreachable, true},          // the connection closes halfway through the answer
      {"500", 0, unreachable, true},          // the service fails
      {"trickle", 0, unreachable, true},      // a byte a second, ended by the stall limit
  };
  Session([&](TUser& user) {
    user.WaitForRow(ConnectionName);
    const std::string saved = FileBytes(ConnectionsFile());
    ASSERT_FALSE(saved.empty());
    for (const TMode& mode : modes) {
      SCOPED_TRACE(mode.Fault);
      RefreshAgainst(user, mode.Fault, mode.Value);
      ExpectMessage(user, mode.Message, mode.Fault, mode.OpensProperties);
      ExpectTheWindowAnswers(user);
      EXPECT_EQ(FileBytes(ConnectionsFile()), saved) << mode.Fault;
    }
    // The service has stopped.
    user.ClickRow(ConnectionName);
    user.WaitForPageText("Subdomain version");
    StopStandIn();
    user.Press("F5");
    ExpectMessage(user, unreachable, "stopped", true);
    ExpectTheWindowAnswers(user);
    EXPECT_EQ(FileBytes(ConnectionsFile()), saved) << "stopped";
  });
  StandIn().Start();
  ExpectTheConnectionIntact();
}

// With the program's own stall limit, a minute: the user does not wait for it.
class HostileServiceWaitRoad : public HostileServiceRoad {
protected:
  HostileServiceWaitRoad() { StallSeconds = 0; }
};

TEST_F(HostileServiceWaitRoad, ATricklingAnswerShowsTheWaitWhoseCancelGivesTheWindowBack) {
  std::string saved;
  Session([&](TUser& user) {
    user.WaitForRow(ConnectionName);
    saved = FileBytes(ConnectionsFile());
    // A byte a second.
    RefreshAgainst(user, "trickle", 1000);
    user.WaitForText("Waiting for the server...", 10000);
    user.Click("Cancel");
    // The wait ends within two seconds of the click, and says what was not done.
    user.WaitForTextGone("Waiting for the server...", 2000);
    user.WaitForText("The wait for the server was cancelled: the data was not loaded", 2000);
    user.Click("OK");
    ExpectTheWindowAnswers(user);
    EXPECT_EQ(FileBytes(ConnectionsFile()), saved);
  });
  ExpectTheConnectionIntact();
}

}  // namespace
