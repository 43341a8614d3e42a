// The upgrade offer up to the start of the update launcher: a fake launcher (a script that
// records its arguments) and installers served over verified HTTPS on loopback.

#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelUpgrade.h"
#include "platform/http/HttpClient.h"
#include "tests/client/core/CoreTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/TestCertificate.h"
#include "tests/TestPaths.h"

namespace {

namespace fs = std::filesystem;

// Takes an update offer through TQuarnelUpgrade, from the question put to the user to the start of
// the launcher, with a scripted user interface and a temporary folder for each test. An accepted
// offer downloads the package into the updates folder as update.dat, puts a copy of the launcher
// beside it as updrift and starts that copy with the package and the client path. The tests then
// compare what the launcher recorded, the files left in the folder, the calls to the user
// interface and the number of close callbacks. An offer that is declined, refused or fails must
// leave the folder empty and the client open.
const std::string Installer = "#!/bin/sh\necho installing\n";
// Writes its own path and then each argument on a line of its own. The record is written under a
// temporary name and renamed when complete, so a test that waits for launched.txt cannot read half
// of it. The folder comes from $0, which puts the record beside the launcher copy that ran, not
// beside its source.
const std::string FakeLauncher =
    "#!/bin/sh\n"
    "d=$(dirname \"$0\")\n"
    "{ printf '%s\\n' \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$d/launched.tmp\" && "
    "mv \"$d/launched.tmp\" \"$d/launched.txt\"\n";
// Blanks, quotes and a shell's special characters reach the launcher unchanged.
const std::string ClientPath = "/opt/Tarvix Browser/bin/Tarvix \"Browser\"; $(rm -rf x) `id`";

// The first bytes of a file.
std::string ReadHead(const fs::path& path, size_t count) {
  // The string is cut to the count really read: a file of 28 bytes gives 28 even when 512 are
  // asked for, and one that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::string head(count, '\0');
  in.read(head.data(), static_cast<std::streamsize>(count));
  head.resize(static_cast<size_t>(in.gcount()));
  return head;
}

// The mask drops the file type and leaves the permission bits. A missing file gives 0, so a
// comparison with 0700 fails instead of raising.
unsigned Mode(const fs::path& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// With the error code a missing folder yields no entries instead of an exception, so "nothing
// left" holds both for an empty folder and for one that was not created. Sorting is needed because
// a directory is listed in no fixed order.
std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The installers: a script, a page that is no program, and the test program itself (an ELF
// file of this machine).
class TInstallerServer {
public:
  TInstallerServer()
      : FServer(SharedTestCertificate().CertFile.c_str(), SharedTestCertificate().KeyFile.c_str()) {
    FServer.Get("/setup.run", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(Installer, "application/octet-stream");
    });
    FServer.Get("/page.html", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html><body>Moved</body></html>", "text/html");
    });
    FServer.Get("/setup.elf", [](const httplib::Request&, httplib::Response& response) {
      // The first 4096 bytes hold the ELF header, which is enough for a check of the file's kind,
      // but they are not a complete program to run.
      response.set_content(ReadHead("/proc/self/exe", 4096), "application/octet-stream");
    });
    // Records where it ran and with what, beside itself.
    FServer.Get("/recording.run", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/installed.txt\"\n",
                           "application/octet-stream");
    });
    FServer.Get("/gone", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
    // The system picks a free port, so test programs running side by side do not collide. Binding
    // comes before the thread starts, so FPort is already set when a test asks for an address.
    FPort = FServer.bind_to_any_port("127.0.0.1");
    FThread = std::thread([this] { FServer.listen_after_bind(); });
    // A stop before the server runs would be lost and leave join() waiting for ever.
    for (int waited = 0; waited < 5000 && !FServer.is_running(); ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~TInstallerServer() {
    // The stop makes the listening call return. Without it join() would wait for ever, and a
    // thread still joinable when destroyed would end the program.
    FServer.stop();
    FThread.join();
  }
  // Another scheme gives an address with the same port and path, so a refusal of http rests on the
  // scheme alone.
  std::string Url(const std::string& path, const std::string& scheme = "https") const {
    return scheme + "://127.0.0.1:" + std::to_string(FPort) + path;
  }

private:
  httplib::SSLServer FServer;
  int FPort = 0;
  std::thread FThread;
};

class Upgrade : public ::testing::Test {
protected:
  void SetUp() override {
    // The downloads verify the server's certificate, so the test certificate has to be accepted
    // before the first request. The setting is made outside the session object, which is why
    // TearDown sets it again.
    SetHttpCAFile(SharedTestCertificate().CertFile);
    // Process id and test name keep parallel runs apart, as in
    // upgrade-test-4711-DeclinedLeavesNothing. Clearing the folder first removes what a crashed
    // run with the same id may have left.
    Root = fs::temp_directory_path() /
           ("upgrade-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Root);
    fs::create_directories(Root / "program");
    // The folder is named here but not created: making it, with private permissions, is part of
    // what is tested.
    Updates = Root / "user" / "updates";
    WriteFile(Root / "program" / "updrift.update", FakeLauncher);

    Session.SetUI(&UI);
    Offer = std::make_unique<TQuarnelUpgrade>(Session);
    Offer->SetUpdateFolder(Updates.string());
    Offer->SetUpdaterSource((Root / "program" / "updrift.update").string());
    Offer->SetClientPath(ClientPath);
    // Closing is just counted, so a test can tell that the client was asked to close once or not
    // at all.
    Offer->SetOnCloseMainWindow([this] { ++Closes; });
  }
  void TearDown() override {
    fs::remove_all(Root);
    SetHttpCAFile("");
  }

  // The lines the fake launcher wrote; empty when it did not run within a few seconds.
  std::vector<std::string> LauncherArguments() {
    const fs::path record = Updates / "launched.txt";
    // The launcher is a process of its own and may still be running when the offer returns. 200
    // rounds of 25 ms allow it about 5 seconds.
    for (int i = 0; i < 200 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::vector<std::string> lines;
    std::istringstream text(ReadFile(record));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }

  TInstallerServer Installers;
  TQuarnelServer Session;
  TScriptedQuarnelServerUI UI;
  // Declared after Session and UI, so it is destroyed before the session it was built with and the
  // interface that session uses.
  std::unique_ptr<TQuarnelUpgrade> Offer;
  fs::path Root;
  fs::path Updates;
  int Closes = 0;
};

// Asked when the second argument of OfferUpgrade is true; false leads to the optional wording
// below.
const std::string RequiredText =
    "This server requires an updated version of the software.  Would you like to install the update now?";
const std::string OptionalText =
    "An updated version of the software is available.  Would you like to install the update now?";

TEST_F(Upgrade, AcceptedHandsThePackageToTheLauncherAndCloses) {
  // What an earlier attempt left is replaced.
  fs::create_directories(Updates);
  WriteFile(Updates / "update.dat", "old package");
  WriteFile(Updates / "updrift", "old launcher");
  // A read-only file cannot simply be opened for writing by an ordinary user, so the old launcher
  // has to be replaced rather than overwritten in place.
  fs::permissions(Updates / "updrift", fs::perms::owner_read);

  UI.ConfirmAnswers.push_back(true);
  EXPECT_TRUE(Offer->OfferUpgrade(Installers.Url("/setup.run"), true));
  EXPECT_EQ(Closes, 1);

  const std::string package = (Updates / "update.dat").string();
  const std::string launcher = (Updates / "updrift").string();
  // The first line is the launcher's $0 and shows that the copy in the updates folder ran, not the
  // source. The client path comes back as one line with its $( ) and backquotes intact, so no
  // shell has interpreted it.
  EXPECT_EQ(LauncherArguments(), (std::vector<std::string>{launcher, package, ClientPath}));
  EXPECT_EQ(ReadFile(package), Installer);
  EXPECT_EQ(Mode(package), 0700u) << "the package keeps its run permission through the rename";
  EXPECT_EQ(ReadFile(launcher), FakeLauncher);
  EXPECT_EQ(Mode(launcher), 0700u);
  EXPECT_EQ(Mode(Updates), 0700u) << "a private folder";

  EXPECT_EQ(UI.CountCalls("Confirm " + RequiredText), 1);
  EXPECT_EQ(UI.CountCalls("ShowWaitForm Please Wait Downloading the update... Please wait..."), 1);
  // Each wait form that was shown has been closed again; the failing tests check the same after a
  // refusal or an exception.
  EXPECT_EQ(UI.WaitFormDepth, 0);
  EXPECT_EQ(UI.CountCalls("ShowMessage"), 0);
  EXPECT_EQ(RequestsInProgress.load(), 0);
}

#ifdef QUARNEL_TEST_BUILT_LAUNCHER
// The launcher the build put beside the program: it runs the installer silently and starts the
// client again.
TEST_F(Upgrade, TheBuiltLauncherInstallsAndStartsTheClientAgain) {
  // The value is copied into a string because a later setenv may invalidate the pointer that
  // getenv returned.
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const std::string savedPlatform = platform != nullptr ? platform : "";
  // The launcher process inherits the environment, so this lets a Qt program run on a machine
  // without a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Offer->SetUpdaterSource(std::string(BuiltPath("programs")) + "/updrift.update");
  const fs::path client = Root / "client.sh";
  // The marker is made in the script's own folder, Root, so it stays apart from the installer's
  // record in the updates folder.
  WriteFile(client, "#!/bin/sh\ntouch \"$(dirname \"$0\")/client-started\"\n");
  fs::permissions(client, fs::perms::owner_all);
  Offer->SetClientPath(client.string());

  UI.ConfirmAnswers.push_back(true);
  EXPECT_TRUE(Offer->OfferUpgrade(Installers.Url("/recording.run"), false));
  EXPECT_EQ(Closes, 1);
  const fs::path installed = Updates / "installed.txt";
  const fs::path started = Root / "client-started";
  // Both files are awaited, because the installer and the restarted client are separate steps of
  // the launcher. The limit is 600 rounds of 25 ms, about 15 seconds.
  for (int i = 0; i < 600 && !(fs::exists(installed) && fs::exists(started)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_EQ(ReadFile(installed), "/SILENT\n");
  EXPECT_TRUE(fs::exists(started)) << "the client runs again";
  // An empty saved value counts as not set, so the variable is removed in that case.
  if (savedPlatform.empty()) unsetenv("QT_QPA_PLATFORM"); else setenv("QT_QPA_PLATFORM", savedPlatform.c_str(), 1);
}
#endif

TEST_F(Upgrade, AProgramOfThisMachineIsAcceptedToo) {
  UI.ConfirmAnswers.push_back(true);
  EXPECT_TRUE(Offer->OfferUpgrade(Installers.Url("/setup.elf"), false));
  EXPECT_EQ(UI.CountCalls("Confirm " + OptionalText), 1);
  // Launcher path, package and client path. The fake launcher does not run the package, so a
  // cut-off ELF file is good enough here.
  EXPECT_EQ(LauncherArguments().size(), 3u);
}

TEST_F(Upgrade, DeclinedLeavesNothing) {
  UI.ConfirmAnswers.push_back(false);
  EXPECT_FALSE(Offer->OfferUpgrade(Installers.Url("/setup.run"), false));
  EXPECT_EQ(Closes, 0);
  EXPECT_TRUE(FilesIn(Updates).empty());
  // No wait form means that the question comes before any download.
  EXPECT_EQ(UI.CountCalls("ShowWaitForm"), 0);
}

TEST_F(Upgrade, RefusedOverPlainHttp) {
  const std::string href = Installers.Url("/setup.run", "http");
  // No answer is queued, because the address must be refused before the user is asked.
  EXPECT_FALSE(Offer->OfferUpgrade(href, true));
  EXPECT_EQ(UI.CountCalls("ShowMessage 2 The update cannot be installed: it is offered at \"" + href +
                          "\", which is not a secure (https) address."),
            1);
  EXPECT_EQ(UI.CountCalls("Confirm"), 0) << "nothing to ask about";
  EXPECT_EQ(Closes, 0);
  EXPECT_TRUE(FilesIn(Updates).empty());
  // The last address starts with the letters https but names another scheme, so comparing those
  // five letters alone would let it pass. The third has no scheme at all.
  for (const char* other : {"ftp://host/setup.run", "file:///tmp/setup.run", "//host/setup.run", "", "httpsx://h/"}) {
    EXPECT_FALSE(Offer->OfferUpgrade(other, false)) << other;
  }
  EXPECT_EQ(UI.CountCalls("Confirm"), 0);
}

TEST_F(Upgrade, ADownloadThatIsNoProgramIsNotRun) {
  UI.ConfirmAnswers.push_back(true);
  const std::string href = Installers.Url("/page.html");
  EXPECT_FALSE(Offer->OfferUpgrade(href, true));
  // The server answers this request normally, so the refusal comes from examining the downloaded
  // content, not from a transport error.
  EXPECT_EQ(UI.CountCalls("ShowMessage 2 The update cannot be installed: the file downloaded from \"" + href +
                          "\" is not a program that can run on this computer."),
            1);
  EXPECT_EQ(Closes, 0);
  EXPECT_TRUE(FilesIn(Updates).empty()) << "neither package nor launcher copy";
  EXPECT_EQ(UI.WaitFormDepth, 0);
}

TEST_F(Upgrade, ALauncherThatDoesNotStartKeepsTheClientOpen) {
  struct TCase {
    const char* Name;
    std::string Content;  // of the installed launcher; empty: none installed
  } cases[] = {{"not a program", "this is not a program\n"}, {"missing", ""}};
  for (const TCase& c : cases) {
    // Both cases share one fixture. Clearing the calls lets each case count its own message;
    // Closes needs no reset because it must stay 0 throughout.
    UI.Calls.clear();
    // Takes away the working launcher from SetUp; for the empty content nothing replaces it, which
    // makes the missing case.
    fs::remove(Root / "program" / "updrift.update");
    if (!c.Content.empty()) WriteFile(Root / "program" / "updrift.update", c.Content);
    UI.ConfirmAnswers.push_back(true);
    EXPECT_FALSE(Offer->OfferUpgrade(Installers.Url("/setup.run"), true)) << c.Name;
    EXPECT_EQ(Closes, 0) << c.Name;
    EXPECT_EQ(UI.CountCalls("ShowMessage 2 The update cannot be installed: the update launcher \""), 1) << c.Name;
    // The downloaded package must not stay behind when it is the launcher that fails.
    EXPECT_TRUE(FilesIn(Updates).empty()) << c.Name;
    EXPECT_EQ(UI.WaitFormDepth, 0);
  }
}

TEST_F(Upgrade, AFailedDownloadRaisesAndStartsNothing) {
  UI.ConfirmAnswers.push_back(true);
  try {
    Offer->OfferUpgrade(Installers.Url("/gone"), true);
    FAIL() << "no failure";
  } catch (const EQuarnelError& error) {
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(std::string(error.what()).rfind("HTTP Transport Error: 404", 0), 0u) << error.what();
  }
  EXPECT_EQ(Closes, 0);
  // Cleaning up and closing the wait form must also happen when an exception leaves OfferUpgrade.
  EXPECT_TRUE(FilesIn(Updates).empty());
  EXPECT_EQ(UI.WaitFormDepth, 0);
}

TEST_F(Upgrade, PrepareUpdaterReplacesTheCopy) {
  const std::string first = Offer->PrepareUpdater();
  EXPECT_EQ(first, (Updates / "updrift").string());
  WriteFile(Root / "program" / "updrift.update", "#!/bin/sh\n# new\n");
  // The first copy is made read-only, so the second call must replace it, pick up the changed
  // source and set the permissions anew.
  fs::permissions(first, fs::perms::owner_read);
  EXPECT_EQ(Offer->PrepareUpdater(), first);
  EXPECT_EQ(ReadFile(first), "#!/bin/sh\n# new\n");
  EXPECT_EQ(Mode(first), 0700u);

  // A link in place of the folder is not used.
  fs::remove_all(Updates);
  fs::create_directories(Root / "elsewhere");
  // The link leads to a real, writable folder, so following it would succeed unnoticed. The call
  // must raise and leave the target empty.
  fs::create_symlink(Root / "elsewhere", Updates);
  EXPECT_THROW(Offer->PrepareUpdater(), EQuarnelError);
  EXPECT_TRUE(FilesIn(Root / "elsewhere").empty());
}

TEST(RunnablePrograms, WhatThisPlatformCanStart) {
  const fs::path folder = fs::temp_directory_path() / ("runnable-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  // Taking the header from the running test gives a valid ELF file for whatever machine the tests
  // are built for. The variants below each change one property of it.
  std::string elf = ReadHead("/proc/self/exe", 512);
  std::string otherMachine = elf;
  // Byte 18 belongs to the machine field of the ELF header. XOR with a value other than zero
  // always changes it: 0x3E for x86-64 becomes 0x64.
  otherMachine[18] = static_cast<char>(otherMachine[18] ^ 0x5A);
  std::string otherClass = elf;
  // Byte 4 tells 32-bit (1) from 64-bit (2) files, so swapping the two gives the class this test
  // program does not have.
  otherClass[4] = static_cast<char>(otherClass[4] == 2 ? 1 : 2);
  std::string object = elf;
  // The file type takes two bytes; 1 followed by 0 is the value 1 in little-endian order.
  object[16] = 1;  // ET_REL
  object[17] = 0;
  struct TCase {
    const char* Name;
    std::string Content;
    bool Runnable;
  } cases[] = {
      {"elf", elf, true},
      {"script", "#!/bin/sh\necho\n", true},
      {"script with blank", "#! /bin/sh -e\n", true},
      {"missing interpreter", "#!/nonexistent/sh\n", false},
      {"relative interpreter", "#!sh\n", false},
      {"other machine", otherMachine, false},
      {"other class", otherClass, false},
      {"relocatable object", object, false},
      {"page", "<html></html>", false},
      {"empty", "", false},
      {"endless first line", "#!/bin/sh" + std::string(400, 'x'), false},
  };
  for (const TCase& c : cases) {
    const fs::path file = folder / "candidate";
    WriteFile(file, c.Content);
    EXPECT_EQ(IsRunnableProgram(file.string()), c.Runnable) << c.Name;
  }
  // A folder can carry execute permission too, so permission bits alone must not decide.
  EXPECT_FALSE(IsRunnableProgram(folder.string())) << "a folder";
  EXPECT_FALSE(IsRunnableProgram((folder / "none").string()));
  fs::remove_all(folder);
}

// The offer as the shell makes it when an answer says the version must be replaced.
class TUpgradingUI : public TScriptedQuarnelServerUI {
public:
  // Not owned, and used without a null check, so it must be set before an answer can bring an
  // upgrade offer.
  TQuarnelUpgrade* Offer = nullptr;
  // The scripted base class sees the call first, but its result is dropped: the real offer decides
  // what the session is told.
  bool OfferUpgrade(const std::string& href, bool required) override {
    TScriptedQuarnelServerUI::OfferUpgrade(href, required);
    return Offer->OfferUpgrade(href, required);
  }
};

TEST_F(Upgrade, ARequiredUpgradeFromTheService) {
  SetPacketKey(LocalServiceTestPacketKey());
  auto service = StartTestService(true);
  TUpgradingUI ui;
  TQuarnelServer session("upgrade-session");
  session.SetUI(&ui);
  session.LoadConnection(LoadXML("<qn:connection xmlns:qn=\"quarnel-node-2.2\" name=\"Local\" server=\"" +
                                 service->Host() + "\" username=\"tester\" password=\"" + EncryptString("secret") +
                                 "\" userid=\"42\" encryption=\"SSL\"/>"));
  // This test uses its own session, interface and offer and shares just the folders, launcher and
  // installers with the fixture.
  TQuarnelUpgrade offer(session);
  offer.SetUpdateFolder(Updates.string());
  offer.SetUpdaterSource((Root / "program" / "updrift.update").string());
  offer.SetClientPath(ClientPath);
  int closes = 0;
  offer.SetOnCloseMainWindow([&] { ++closes; });
  // Closes the circle: the session calls the interface, the interface calls the offer, and the
  // offer was built with the session. The pointer can be set only now, once the offer exists.
  ui.Offer = &offer;

  const std::string serviceText = "The server \"" + service->Host() +
                                  "\" returned the following error:\r\n\r\nVersion 1.0 is no longer supported\r\n\r\n"
                                  "Please try again.";
  // Queues one answer that demands an upgrade, then sends an ordinary request. Success gives the
  // name of the reply's node and failure the error text, so both outcomes can be compared as
  // strings.
  const auto ask = [&](const std::string& href) -> std::string {
    service->PushStatusHead(TLocalService::UpgradeHead(href, "Version 1.0 is no longer supported"));
    try {
      return session.ParseReply(session.SendRequest("<qn:update xmlns:qn=\"quarnel-node-2.2\"/>")).NodeName();
    } catch (const EQuarnelError& error) {
      return error.what();
    }
  };

  // One answer serves two requests: the first uses it up, and the http address is refused before
  // any question.
  ui.ConfirmAnswers.push_back(false);
  EXPECT_EQ(ask(Installers.Url("/setup.run")), serviceText) << "declined";
  EXPECT_EQ(ask(Installers.Url("/setup.run", "http")), serviceText) << "refused over http";
  EXPECT_EQ(ui.CountCalls("ShowMessage 2 The update cannot be installed"), 1);
  EXPECT_EQ(closes, 0);

  ui.ConfirmAnswers.push_back(true);
  // An accepted offer makes the request end with a node name instead of the service's error, so
  // the caller sees no failure while the client closes.
  EXPECT_EQ(ask(Installers.Url("/setup.run")), "sv") << "accepted: the client is closing";
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(LauncherArguments().size(), 3u);
  ClearPacketKey();
}

}  // namespace
