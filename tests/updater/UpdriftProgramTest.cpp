// The built updrift program against a fake client that holds the lock (this test process) and
// a fake installer script.

#include <chrono>
#include <csignal>
#include <memory>

#include <gtest/gtest.h>

#include "platform/os/NamedMutex.h"
#include "platform/os/Process.h"
#include "tests/updater/UpdriftTestSupport.h"
#include "tests/TestPaths.h"

namespace {

using namespace updrift_test;
using Clock = std::chrono::steady_clock;

// Runs the built updrift program as a child process against a lock this process holds, and times
// how long the installer script takes to leave its started marker. RunUpdate writes both fake
// programs, takes the lock, launches updrift and then checks what the scripts recorded. The two
// tests differ in whether the lock is released early or kept throughout. The fixture switches Qt
// to its offscreen platform, so the runs need no display.
class UpdriftProgramTest : public TUpdriftFixture {
protected:
  void SetUp() override {
    TUpdriftFixture::SetUp();
    // Copied into a string because the setenv below may invalidate the pointer from getenv.
    if (const char* old = std::getenv("QT_QPA_PLATFORM")) FOldPlatform = old;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  void TearDown() override {
    if (FOldPlatform) {
      setenv("QT_QPA_PLATFORM", FOldPlatform->c_str(), 1);
    } else {
      unsetenv("QT_QPA_PLATFORM");
    }
    TUpdriftFixture::TearDown();
  }

  // Starts updrift for update.dat and the fake client while the lock is held, releases the lock
  // after releaseMs (or never), and answers when the installer started, counted from the start.
  std::chrono::milliseconds RunUpdate(int releaseMs) {
    const std::string package = FPackages + "/update.dat";
    WriteFile(package, RecorderScript(FLog, "installer"), 0600);
    const std::string client = WriteClient();
    // Held by pointer so that reset() can drop the lock midway; with a negative releaseMs it lasts
    // until this method returns.
    auto mutex = std::make_unique<TNamedMutex>(CClientMutexName);
    EXPECT_TRUE(mutex->Held());

    // Taken before the launch, so the lower bounds in the tests hold however slowly the process
    // starts.
    const auto start = Clock::now();
    TProcess updrift;
    EXPECT_TRUE(updrift.Start({BuiltPath("updrift"), Quoted(package), Quoted(client)})) << updrift.Error();
    const std::string started = FLog + "/installer.started";
    if (releaseMs >= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(releaseMs));
      EXPECT_FALSE(Exists(started)) << "the installer must wait for the client";
      mutex.reset();
    }
    EXPECT_TRUE(WaitUntil([&] { return Exists(started); }, 15000));
    const auto startedAfter = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);

    if (!updrift.WaitFor(15000)) {
      kill(updrift.Pid(), SIGKILL);
      updrift.WaitFor();
      ADD_FAILURE() << "updrift did not end";
    }
    EXPECT_EQ(updrift.ExitStatus(), 0);
    const TRun installer = ReadRun(FLog, "installer");
    // Checked without polling: updrift has ended by now, so it must have waited for the installer
    // to finish.
    EXPECT_TRUE(installer.Done);
    // The package was written as update.dat but must run as update.exe.
    EXPECT_EQ(installer.Program, FPackages + "/update.exe");
    EXPECT_EQ(installer.Arguments, std::vector<std::string>{"/SILENT"});
    EXPECT_TRUE(WaitUntil([&] { return ReadRun(FLog, "client").Done; }, 5000)) << "client restarted";
    EXPECT_EQ(ReadRun(FLog, "client").Program, client);
    EXPECT_EQ(FilesIn(FPackages), std::vector<std::string>{"Tarvix Browser"});
    return startedAfter;
  }

  std::optional<std::string> FOldPlatform;
};

TEST_F(UpdriftProgramTest, InstallsOnceTheClientHasEnded) {
  const auto startedAfter = RunUpdate(700);
  EXPECT_GE(startedAfter, std::chrono::milliseconds(700));
  // The bound lies below the five-second limit, so a launcher that ignores the release fails here.
  EXPECT_LT(startedAfter, std::chrono::milliseconds(4500)) << "it should not wait the full time";
}

TEST_F(UpdriftProgramTest, InstallsAfterFiveSecondsWhenTheClientStillRuns) {
  const auto startedAfter = RunUpdate(-1);
  EXPECT_GE(startedAfter, std::chrono::milliseconds(5000));
}

}  // namespace
