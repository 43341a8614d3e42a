/*
 * Tests the updater's logic without a window: picking arguments, deriving the installer's file
 * name, waiting for the client and the complete update run. The first tests use plain values or
 * replace the client test and the sleep by lambdas, so the waiting rules are checked without real
 * time passing. The later ones work on real files, processes and a real mutex from the fixture.
 * There, recorder scripts log how they were called, and a scripted view counts what the updater
 * asks of its window.
 */
#include "updater/UnitUpdrift.h"

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/os/NamedMutex.h"
#include "platform/rtl/Exceptions.h"
#include "tests/updater/UpdriftTestSupport.h"

namespace {

using namespace updrift_test;

// Counts closes instead of setting a flag, so that a second close would fail a test as a missing
// one does.
class TScriptedView : public IUpdriftView {
public:
  void ShowError(const std::string& message) override { Errors.push_back(message); }
  void ProcessMessages() override { ++Messages; }
  void CloseView() override { ++Closes; }

  std::vector<std::string> Errors;
  int Messages = 0;
  int Closes = 0;
};

// Arguments are numbered from 1, and a number outside the list gives an empty string. Quotes go
// only as a pair and only one pair deep: ""two"" becomes "two", while "half keeps its single
// quote. A lone quote character gives an empty string.
TEST(GetArgumentTest, TakesTheNthArgumentWithoutOnePairOfQuotes) {
  const std::vector<std::string> arguments = {
      "\"C:\\Temp\\update.dat\"", "plain", "\"", "\"\"", "\"half", "half\"", "\"a\"b\"", "", "\"\"two\"\""};
  const struct {
    int n;
    const char* expected;
  } cases[] = {
      {1, "C:\\Temp\\update.dat"}, {2, "plain"}, {3, ""},   {4, ""},  {5, "\"half"}, {6, "half\""},
      {7, "a\"b"},                 {8, ""},      {9, "\"two\""}, {10, ""}, {0, ""},      {-1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetArgument(arguments, c.n), c.expected) << "argument " << c.n;
  EXPECT_EQ(GetArgument({}, 1), "");
}

// Only the part after the last slash is searched for an extension, and only its last dot counts:
// /tmp/v1.2/update gains .exe, and x.tar.gz becomes x.tar.exe. A name already ending in .exe keeps
// its spelling, so package and target are then the same file.
TEST(UpdateTargetTest, ReplacesAnyExtensionButExeInAnyCase) {
  const struct {
    const char* package;
    const char* target;
  } cases[] = {
      {"/tmp/update.dat", "/tmp/update.exe"},
      {"/tmp/setup.exe", "/tmp/setup.exe"},
      {"/tmp/SETUP.EXE", "/tmp/SETUP.EXE"},
      {"/tmp/Setup.Exe", "/tmp/Setup.Exe"},
      {"/tmp/update", "/tmp/update.exe"},
      {"/tmp/v1.2/update", "/tmp/v1.2/update.exe"},
      {"/tmp/a.exe/b.dat", "/tmp/a.exe/b.exe"},
      {"/tmp/x.tar.gz", "/tmp/x.tar.exe"},
      {"/tmp/update.exe.dat", "/tmp/update.exe.exe"},
      {"/tmp/file.", "/tmp/file.exe"},
      {"/tmp/.exe", "/tmp/.exe"},
      {"update.dat", "update.exe"},
      {"my dir/it's \"new\".dat", "my dir/it's \"new\".exe"},
  };
  for (const auto& c : cases) EXPECT_EQ(UpdateTarget(c.package), c.target) << c.package;
}

// With 3 running checks the client is tested 4 times with 3 sleeps between. At 50 the limit is
// reached: 50 tests, 50 sleeps and no 51st test, which makes 50 x 100 ms = 5 s at most. Reaching
// the limit still returns true, so the update goes ahead even if the client never ends.
TEST(WaitForClientTest, PollsEveryIntervalForAtMostTheLimit) {
  const struct {
    int runningChecks;  // how many tests see the client still running
    int sleeps;
    int tests;
  } cases[] = {{0, 0, 1}, {1, 1, 2}, {3, 3, 4}, {49, 49, 50}, {50, 50, 50}, {1000, 50, 50}};
  for (const auto& c : cases) {
    TScriptedView view;
    TUpdrift updrift({}, view);
    int tests = 0;
    std::vector<int> sleeps;
    updrift.SetClientTest([&] { return tests++ < c.runningChecks; });
    updrift.SetSleep([&](int ms) { sleeps.push_back(ms); });
    EXPECT_TRUE(updrift.WaitForClient());
    EXPECT_EQ(static_cast<int>(sleeps.size()), c.sleeps) << c.runningChecks;
    EXPECT_EQ(tests, c.tests) << c.runningChecks;
    for (int ms : sleeps) EXPECT_EQ(ms, 100);
  }
}

TEST(WaitForClientTest, StopsWhenCancelled) {
  TScriptedView view;
  TUpdrift updrift({}, view);
  int sleeps = 0;
  updrift.SetClientTest([] { return true; });
  updrift.SetSleep([&](int) { ++sleeps; });
  int asked = 0;
  // The first three questions answer false and the fourth true. Three sleeps thus show that
  // cancelling is asked about before each sleep, and the false result tells it apart from a wait
  // that ran out.
  EXPECT_FALSE(updrift.WaitForClient([&] { return ++asked > 3; }));
  EXPECT_EQ(sleeps, 3);
}

// Sets neither a client test nor a sleep, so the updater's built-in ones run against the real
// mutex.
class WaitForRealClientTest : public TUpdriftFixture {};

TEST_F(WaitForRealClientTest, EndsSoonAfterTheClientReleasesItsMutex) {
  TScriptedView view;
  TUpdrift updrift({}, view);

  auto start = std::chrono::steady_clock::now();
  updrift.WaitForClient();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100)) << "no client: no wait";

  // The client holds the lock through its own descriptor on another thread.
  std::promise<void> held;
  std::thread client([&] {
    TNamedMutex mutex(CClientMutexName);
    held.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  });
  // Without this the wait could begin before the thread has the mutex, find no client and return
  // at once.
  held.get_future().wait();
  start = std::chrono::steady_clock::now();
  updrift.WaitForClient();
  const auto waited = std::chrono::steady_clock::now() - start;
  client.join();
  // The lower bound is under the 300 ms hold because the clock starts slightly after the thread's
  // sleep may have begun. The upper one is below the 5 s limit, so passing it shows that the
  // release ended the wait.
  EXPECT_GE(waited, std::chrono::milliseconds(250));
  EXPECT_LT(waited, std::chrono::milliseconds(4000));
}

class UpdateTest : public TUpdriftFixture {
protected:
  // The script logs its run under recordAs, which lets a test tell several programs apart. As the
  // file is written without execute permission, a recorded run also shows that the updater made it
  // runnable.
  std::string WritePackage(const std::string& name, const std::string& recordAs = "installer",
                           const std::string& sleep = "0.3") {
    const std::string path = FPackages + "/" + name;
    WriteFile(path, RecorderScript(FLog, recordAs, sleep), 0600);  // downloaded: not runnable
    return path;
  }
  // The updater does not wait for the client it starts, so its record is polled for up to 5 s. A
  // failed ASSERT leaves this helper only, not the calling test.
  void ExpectClientStarted(const std::string& client) {
    ASSERT_TRUE(WaitUntil([&] { return ReadRun(FLog, "client").Done; }, 5000));
    const TRun run = ReadRun(FLog, "client");
    EXPECT_EQ(run.Program, client);
    EXPECT_TRUE(run.Arguments.empty());
  }
  // A start that must not happen can't be waited for, so a fixed pause gives a wrongly started
  // client time to leave its marker.
  void ExpectNoClientStarted() {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(Exists(FLog + "/client.started"));
  }
};

TEST_F(UpdateTest, RenamesRunsSilentlyDeletesAndRestarts) {
  const struct {
    const char* name;
    bool quoted;
    const char* target;
  } cases[] = {
      {"update.dat", true, "update.exe"},
      {"update.dat", false, "update.exe"},
      {"update", true, "update.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + std::string(c.quoted ? " quoted" : " bare"));
    // Clears the records of the previous case, whose "done" markers would otherwise satisfy this
    // one's checks.
    std::filesystem::remove_all(FLog);
    std::filesystem::create_directories(FLog);
    const std::string package = WritePackage(c.name);
    const std::string client = WriteClient();
    TScriptedView view;
    TUpdrift updrift({c.quoted ? Quoted(package) : package, c.quoted ? Quoted(client) : client}, view);

    // Returns after the installer has ended and its file is deleted, so everything but the
    // client's start can be checked straight away.
    updrift.UpdateThreadTerminate();

    EXPECT_TRUE(view.Errors.empty());
    EXPECT_EQ(view.Closes, 1);
    EXPECT_GT(view.Messages, 0) << "the window is kept alive during the installer";
    const TRun installer = ReadRun(FLog, "installer");
    ASSERT_TRUE(installer.Done) << "the installer is waited for";
    EXPECT_EQ(installer.Program, FPackages + "/" + c.target);
    EXPECT_EQ(installer.Arguments, std::vector<std::string>{"/SILENT"});
    EXPECT_EQ(FilesIn(FPackages), std::vector<std::string>{"Tarvix Browser"});
    ExpectClientStarted(client);
  }
}

// Here the target equals the package path, so there is no new name to move to, and the file must
// still be run and then deleted.
TEST_F(UpdateTest, ExePackageRunsUnderItsOwnName) {
  for (const char* name : {"setup.exe", "SETUP.EXE", "Setup.Exe"}) {
    SCOPED_TRACE(name);
    std::filesystem::remove_all(FLog);
    std::filesystem::create_directories(FLog);
    const std::string package = WritePackage(name, "installer", "0");
    TScriptedView view;
    TUpdrift updrift({Quoted(package)}, view);
    updrift.UpdateThreadTerminate();
    const TRun installer = ReadRun(FLog, "installer");
    ASSERT_TRUE(installer.Done);
    EXPECT_EQ(installer.Program, package);
    EXPECT_EQ(installer.Arguments, std::vector<std::string>{"/SILENT"});
    EXPECT_TRUE(FilesIn(FPackages).empty());
    EXPECT_EQ(view.Closes, 1);
  }
}

TEST_F(UpdateTest, OldTargetIsReplacedByThePackage) {
  // Runnable and logging as "old", so it would leave its own marker if the updater ran it instead
  // of the package.
  WriteFile(FPackages + "/update.exe", RecorderScript(FLog, "old"), 0700);
  const std::string package = WritePackage("update.dat", "installer", "0");
  TScriptedView view;
  TUpdrift updrift({Quoted(package)}, view);
  updrift.UpdateThreadTerminate();
  EXPECT_TRUE(ReadRun(FLog, "installer").Done);
  EXPECT_FALSE(Exists(FLog + "/old.started"));
  EXPECT_TRUE(FilesIn(FPackages).empty());
}

TEST_F(UpdateTest, WithoutSecondArgumentNothingIsStarted) {
  // No second argument, an empty one and a quoted empty one all come down to an empty client path,
  // which is no error: the window still closes.
  for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {""}, {"\"\""}}) {
    std::vector<std::string> arguments = {Quoted(WritePackage("update.dat", "installer", "0"))};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    TScriptedView view;
    TUpdrift updrift(arguments, view);
    updrift.UpdateThreadTerminate();
    EXPECT_EQ(view.Closes, 1);
    EXPECT_TRUE(view.Errors.empty());
  }
  WriteClient();
  ExpectNoClientStarted();
}

TEST_F(UpdateTest, InstallerThatCannotStartIsSkipped) {
  const std::string package = FPackages + "/update.dat";
  // Neither a script nor a program, so starting it fails. The updater carries on as after a normal
  // install: no error, the file deleted, the client started.
  WriteFile(package, "MZ this is no program for this system", 0600);
  const std::string client = WriteClient();
  TScriptedView view;
  TUpdrift updrift({Quoted(package), Quoted(client)}, view);
  updrift.UpdateThreadTerminate();
  EXPECT_TRUE(view.Errors.empty());
  EXPECT_EQ(view.Closes, 1);
  EXPECT_EQ(FilesIn(FPackages), std::vector<std::string>{"Tarvix Browser"});
  ExpectClientStarted(client);
}

TEST_F(UpdateTest, MissingPackageIsReportedAndNothingIsDone) {
  const std::string package = WritePackage("update.dat");
  const std::string client = WriteClient();
  // The last list names a client but no package, and even then the client must not be started.
  const std::vector<std::vector<std::string>> argumentLists = {{}, {""}, {"\"\""}, {"", Quoted(client)}};
  for (const auto& arguments : argumentLists) {
    TScriptedView view;
    TUpdrift updrift(arguments, view);
    updrift.UpdateThreadTerminate();
    EXPECT_EQ(view.Errors, std::vector<std::string>{"No installation package was specified.  Please try again."});
    EXPECT_EQ(view.Closes, 0) << "the window stays until the user closes it";
    // Update itself throws for the missing package, whereas UpdateThreadTerminate above ends with
    // the message in the view and no exception.
    EXPECT_THROW(updrift.Update(), EQuarnelError);
  }
  // The package lies in the folder but no argument named it, so it must be left untouched.
  EXPECT_EQ(FilesIn(FPackages), (std::vector<std::string>{"Tarvix Browser", "update.dat"}));
  EXPECT_FALSE(Exists(FLog + "/installer.started"));
  ExpectNoClientStarted();
}

TEST_F(UpdateTest, RelativePackagePathIsTakenFromTheCurrentFolder) {
  WritePackage("update.dat", "installer", "0");
  const auto oldFolder = std::filesystem::current_path();
  std::filesystem::current_path(FPackages);
  TScriptedView view;
  TUpdrift updrift({"update.dat"}, view);
  updrift.UpdateThreadTerminate();
  // The current folder belongs to the whole process, so it is put back before the ASSERT below,
  // which could leave the test early.
  std::filesystem::current_path(oldFolder);
  const TRun installer = ReadRun(FLog, "installer");
  ASSERT_TRUE(installer.Done);
  // The relative name is passed on as given, with only its extension changed and no folder added.
  EXPECT_EQ(installer.Program, "update.exe");
  EXPECT_TRUE(FilesIn(FPackages).empty());
}

}  // namespace
