/*
 * Starts real child programs through TProcess and checks what reaches them and what comes back.
 * Most children are small shell scripts written into a folder made for the test; the others are
 * system tools such as sleep. The usual order is Start, then WaitFor, then the exit status or the
 * files that the child left, which are complete only after the wait. Some tests change signal
 * handling or open descriptors of the test program itself and have to undo that, since later tests
 * share the process.
 */
#include "platform/os/Process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Wraps a text in single quotes for use in a script. A quote inside closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

class ProcessTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/quarnel-process-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    FFolder = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(FFolder, ignored);
  }

  // Makes missing parent folders and returns the full path. The mode is set by chmod afterwards,
  // so the umask does not change it.
  std::string WriteFile(const std::string& name, const std::string& content, mode_t mode) {
    const std::string path = FFolder + "/" + name;
    fs::create_directories(fs::path(path).parent_path());
    // The temporary stream is closed at the end of this statement. That matters for scripts, since
    // Linux refuses to execute a file that is still open for writing.
    std::ofstream(path, std::ios::binary) << content;
    chmod(path.c_str(), mode);
    return path;
  }
  std::string WriteScript(const std::string& name, const std::string& body) {
    return WriteFile(name, "#!/bin/sh\n" + body + "\n", 0700);
  }
  // A file that is missing reads as an empty string, so a check against expected text fails
  // instead of raising.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string FFolder;
};

TEST_F(ProcessTest, ArgumentsArriveUnchangedWithoutAShell) {
  const std::string log = FFolder + "/log";
  fs::create_directory(log);
  // The script writes its own path to the file "0", each argument to a file named by its number,
  // and their count to "count". printf '%s' adds no line break, so the files can be compared byte
  // for byte.
  const std::string program = WriteScript(
      "dir with blank 'and' \"quotes\"/run me",
      "log=" + ShellQuote(log) +
          "\nprintf '%s' \"$0\" > \"$log/0\"\ni=0\nfor a in \"$@\"; do i=$((i+1)); printf '%s' \"$a\" > \"$log/$i\"; "
          "done\necho $# > \"$log/count\"");
  const std::vector<std::string> arguments = {
      program, "plain", "with blank", "it's", "\"quoted\"", "$HOME", "a;b|c&d>e", "*", "", "two\nlines", "/SILENT"};

  TProcess process;
  ASSERT_TRUE(process.Start(arguments)) << process.Error();
  EXPECT_GT(process.Pid(), 0);
  EXPECT_EQ(process.WaitFor(), 0);
  // The first element is the program, which the shell does not count: 11 elements give "10".
  EXPECT_EQ(Read(log + "/count"), std::to_string(arguments.size() - 1) + "\n");
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    EXPECT_EQ(Read(log + "/" + std::to_string(i)), arguments[i]) << "argument " << i;
  }
}

TEST_F(ProcessTest, ExitStatusIsReported) {
  struct Case {
    const char* body;
    int status;
  };
  // A child ended by a signal reports 128 plus the signal's number, so SIGKILL, which is 9, gives
  // 137. "$$" is the script's own process id.
  const Case cases[] = {{"exit 0", 0}, {"exit 7", 7}, {"kill -KILL $$", 128 + SIGKILL}};
  for (const Case& c : cases) {
    TProcess process;
    ASSERT_TRUE(process.Start({WriteScript("status", c.body)})) << process.Error();
    EXPECT_EQ(process.WaitFor(), c.status) << c.body;
    EXPECT_TRUE(process.Finished());
    EXPECT_EQ(process.ExitStatus(), c.status);
  }
}

TEST_F(ProcessTest, WhatIsNoProgramDoesNotStart) {
  const std::string marker = FFolder + "/marker";
  const struct {
    const char* what;
    std::string path;
  } cases[] = {
      {"missing", FFolder + "/missing"},
      {"not executable", WriteFile("plain", "#!/bin/sh\ntouch " + ShellQuote(marker) + "\n", 0600)},
      // Without "#!" a text is not run by a shell in its place.
      {"no interpreter line", WriteFile("text", "touch " + ShellQuote(marker) + "\n", 0700)},
      {"folder", FFolder},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    TProcess process;
    EXPECT_FALSE(process.Start({c.path, "/SILENT"})) << c.what;
    // A program that cannot be executed must already show in Start, with a reason, and not later
    // as an exit status. With no child to wait for, WaitFor returns -1.
    EXPECT_FALSE(process.Error().empty()) << c.what;
    EXPECT_FALSE(process.Started());
    EXPECT_EQ(process.WaitFor(), -1);
  }
  TProcess none;
  EXPECT_FALSE(none.Start({}));
  // The marker would exist if any of the refused texts had been run by a shell after all.
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ProcessTest, PathIsSearchedOnlyWhenAsked) {
  TProcess direct;
  // Without the flag "sh" is taken as a path as it stands, and no such file is expected in the
  // current folder.
  EXPECT_FALSE(direct.Start({"sh", "-c", "exit 3"}));
  TProcess searched;
  ASSERT_TRUE(searched.Start({"sh", "-c", "exit 3"}, true)) << searched.Error();
  EXPECT_EQ(searched.WaitFor(), 3);
}

TEST_F(ProcessTest, OnlyTheStandardDescriptorsAreInherited) {
  const int fd = open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
  ASSERT_GE(fd, 0);
  // dup2 does not set close-on-exec on the copy, so an ordinary fork and exec would pass 57 on to
  // the child.
  ASSERT_EQ(dup2(fd, 57), 57);
  close(fd);
  TProcess leaked;
  // /proc/self is the child here, so exit status 1 means that the child has no descriptor 57.
  ASSERT_TRUE(leaked.Start({"/usr/bin/test", "-e", "/proc/self/fd/57"}));
  EXPECT_EQ(leaked.WaitFor(), 1);
  // The counterpart: the same question about descriptor 2 answers yes, so the 1 above does not
  // come from the method of asking.
  TProcess standard;
  ASSERT_TRUE(standard.Start({"/usr/bin/test", "-e", "/proc/self/fd/2"}));
  EXPECT_EQ(standard.WaitFor(), 0);
  close(57);
}

TEST_F(ProcessTest, ChildGetsDefaultSignalHandling) {
  struct sigaction ignore {};
  struct sigaction old {};
  ignore.sa_handler = SIG_IGN;
  // Both an ignored signal and a blocked one stay so across exec. If Start did not reset them, the
  // script would outlive its own SIGTERM and exit with 0.
  sigaction(SIGTERM, &ignore, &old);
  sigset_t blocked;
  sigset_t oldMask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &blocked, &oldMask);

  TProcess process;
  const bool started = process.Start({WriteScript("term", "kill -TERM $$\nexit 0")});
  const int status = process.WaitFor();
  // Restored before the first ASSERT, because a failed one leaves the test at once and SIGTERM
  // would stay blocked for the tests after it.
  pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  sigaction(SIGTERM, &old, nullptr);
  ASSERT_TRUE(started) << process.Error();
  EXPECT_EQ(status, 128 + SIGTERM);
}

TEST_F(ProcessTest, BoundedWaitLeavesARunningProcessAlone) {
  TProcess process;
  ASSERT_TRUE(process.Start({"/usr/bin/sleep", "0.5"}));
  // With a time in milliseconds WaitFor says whether the child has ended, and 0 only looks.
  // Without a time it waits for the end and returns the status.
  EXPECT_FALSE(process.WaitFor(0));
  EXPECT_FALSE(process.WaitFor(50));
  EXPECT_FALSE(process.Finished());
  // -1 stands for no status yet.
  EXPECT_EQ(process.ExitStatus(), -1);
  EXPECT_TRUE(process.WaitFor(10000));
  EXPECT_EQ(process.ExitStatus(), 0);
  EXPECT_FALSE(process.Start({"/usr/bin/true"})) << "an object starts one process";
}

TEST_F(ProcessTest, AbandonedProcessesAreReaped) {
  // First with Detach, then with the destructor alone; neither may leave a zombie.
  for (const bool explicitly : {true, false}) {
    pid_t pid = -1;
    {
      TProcess process;
      ASSERT_TRUE(process.Start({"/usr/bin/true"}));
      // Kept outside the block, since the object is gone when the process is looked for.
      pid = process.Pid();
      if (explicitly) process.Detach();
    }
    // A zombie still answers kill(pid, 0); a reaped process does not.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The test does not rely on the reaping being done when the block ends, so it polls for up to
    // ten seconds.
    while (kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(kill(pid, 0), -1) << "explicit " << explicitly;
    EXPECT_EQ(errno, ESRCH);
  }
}

}  // namespace

namespace {

class ProcessOptionsTest : public ProcessTest {};

}  // namespace

TEST_F(ProcessOptionsTest, OutputGoesToANewPrivateFileAndInputIsEmpty) {
  // cat copies its input until the end, so "done" directly after "err" shows that the input was
  // empty. Both output streams go to the one file.
  const std::string script = WriteScript("talk.sh", "echo out; echo err >&2; cat; echo done");
  const std::string output = FFolder + "/output.txt";
  TProcessOptions options;
  options.NullInput = true;
  options.OutputFile = output;
  TProcess child;
  ASSERT_TRUE(child.Start({script}, options)) << child.Error();
  EXPECT_EQ(child.WaitFor(), 0);
  EXPECT_EQ(Read(output), "out\nerr\ndone\n");
  struct stat info {};
  ASSERT_EQ(stat(output.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // An existing file is never written over: the start fails.
  TProcess again;
  EXPECT_FALSE(again.Start({script}, options));
  EXPECT_NE(again.Error().find("output.txt"), std::string::npos);
  EXPECT_EQ(Read(output), "out\nerr\ndone\n");
}

TEST_F(ProcessOptionsTest, LimitsAndKillEndTheChild) {
  // The options are filled by position: null input, output file, memory in bytes, processor time
  // in seconds. A limit of 0 means none.
  struct TCase {
    const char* Name;
    std::string Body;
    TProcessOptions Options;
    int ExpectedStatus;
  } cases[] = {
      // The shell cannot even start inside an address space this small.
      {"memory", "sleep 0.2; exec sleep 5", {false, {}, 1ULL << 20, 0}, -2},
      {"processor time", "while :; do :; done", {false, {}, 0, 1}, 128 + SIGXCPU},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TProcess child;
    ASSERT_TRUE(child.Start({WriteScript(std::string(c.Name) + ".sh", c.Body)}, c.Options));
    // Bounds the real time, so that a limit that does not work fails the test instead of hanging
    // it.
    ASSERT_TRUE(child.WaitFor(20000));
    if (c.ExpectedStatus == -2) EXPECT_NE(child.ExitStatus(), 0);
    else EXPECT_TRUE(child.ExitStatus() == c.ExpectedStatus || child.ExitStatus() == 128 + SIGKILL) << child.ExitStatus();
  }
  TProcess sleeper;
  // exec puts sleep in the shell's place, so the kill hits the sleeping program itself and leaves
  // none behind.
  ASSERT_TRUE(sleeper.Start({WriteScript("sleep.sh", "exec sleep 30")}));
  sleeper.Kill();
  // Kill has to collect the child as well, since no WaitFor comes between.
  EXPECT_TRUE(sleeper.Finished());
  EXPECT_EQ(sleeper.ExitStatus(), 128 + SIGKILL);
}
