/*
 * Checks mutexes that are known by name across processes and kept as lock files in the user's
 * runtime folder. The tests take a mutex through TNamedMutex or CreateNamedMutex, in this process
 * or in a forked one, and ask MutexExists before and after it is given up. Holding is shared, so
 * the question is whether anybody holds the name, not who owns it. The environment variable that
 * selects the folder belongs to the whole process, so the fixture saves it before a test and
 * restores it afterwards.
 */
#include "platform/os/NamedMutex.h"

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/os/Process.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own runtime folder, so that no real client's lock is seen.
class NamedMutexTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) FOldRuntime = old;
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/quarnel-mutex-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    FFolder = pattern;
    setenv("XDG_RUNTIME_DIR", FFolder.c_str(), 1);
  }
  void TearDown() override {
    if (FOldRuntime) {
      setenv("XDG_RUNTIME_DIR", FOldRuntime->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    // With an error code remove_all reports failure without throwing out of the teardown.
    std::error_code ignored;
    fs::remove_all(FFolder, ignored);
  }

  std::string FFolder;
  // Empty when the variable was not set at all, which TearDown must tell apart from a variable set
  // to "".
  std::optional<std::string> FOldRuntime;
};

// Reads the entry itself and does not follow a link. The mask keeps the setuid, setgid and sticky
// bits too, so a comparison with 0700 also proves that those are clear.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// A second process that holds the mutex until told to end, or until it is killed.
class TForeignHolder {
public:
  // Object holds the mutex through a TNamedMutex, whose destructor runs before the process ends.
  // UntilExit uses CreateNamedMutex, which leaves no object to release, so the end of the process
  // has to free the lock.
  enum class EHow { Object, UntilExit };

  // Returns once the child has reported whether it got the mutex, so a test can check Held() and
  // go on without sleeping. If a pipe or the fork fails, Held() stays false.
  TForeignHolder(const std::string& name, EHow how) {
    int ready[2];
    int release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    FPid = fork();
    if (FPid == 0) {
      close(ready[0]);
      // If the child kept this write end, its read below would never see the end of the pipe when
      // the parent closes its own.
      close(release[1]);
      char answer = 0;
      if (how == EHow::Object) {
        TNamedMutex mutex(name);
        answer = mutex.Held() ? 'y' : 'n';
        (void)!write(ready[1], &answer, 1);
        (void)!read(release[0], &answer, 1);
      } else {
        answer = CreateNamedMutex(name) ? 'y' : 'n';
        (void)!write(ready[1], &answer, 1);
        (void)!read(release[0], &answer, 1);
      }
      // Ends the child without running the test program's own cleanup, which belongs to the
      // parent.
      _exit(0);
    }
    // With the parent's copy closed, the read below returns 0 if the child dies before it answers.
    close(ready[1]);
    close(release[0]);
    FRelease = release[1];
    char answer = 0;
    FHeld = read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
  }
  ~TForeignHolder() { End(false); }

  bool Held() const { return FHeld; }

  // Lets the holder end normally, or kills it.
  void End(bool kill) {
    if (FPid <= 0) return;
    // The parameter hides the system call of the same name, hence the "::".
    if (kill) ::kill(FPid, SIGKILL);
    // Closing the pipe ends the child's blocking read; no byte is sent.
    close(FRelease);
    int status = 0;
    // Once this returns the child is gone and so is its lock, so a test may call MutexExists at
    // once.
    waitpid(FPid, &status, 0);
    // Makes a second call do nothing, as when the destructor follows an explicit End.
    FPid = -1;
  }

private:
  pid_t FPid = -1;
  int FRelease = -1;
  bool FHeld = false;
};

TEST_F(NamedMutexTest, LockFilesLiveInTheRuntimeFolder) {
  EXPECT_EQ(NamedMutexFolder(), FFolder);
  EXPECT_EQ(NamedMutexPath(CClientMutexName), FFolder + "/quarnel Tarvix Browser.lock");
  // The slashes become "_", so a name cannot lead out of the folder.
  EXPECT_EQ(NamedMutexPath("a/../b"), FFolder + "/a_.._b.lock");
  EXPECT_EQ(NamedMutexPath(""), "");
}

TEST_F(NamedMutexTest, FallbackFolderIsPrivateWhenRuntimeFolderIsMissing) {
  const std::string expected = "/tmp/quarnel-" + std::to_string(geteuid());
  // Unset, empty and relative all count as no runtime folder.
  const std::optional<std::string> settings[] = {std::nullopt, std::string(), std::string("relative/run")};
  for (const auto& setting : settings) {
    if (setting) {
      setenv("XDG_RUNTIME_DIR", setting->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    EXPECT_EQ(NamedMutexFolder(), expected) << setting.value_or("(unset)");
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_EQ(ModeOf(expected), 0700u);
  }
}

TEST_F(NamedMutexTest, PrivateFolderIsMadeOrRefused) {
  const std::string missing = FFolder + "/made";
  EXPECT_TRUE(EnsurePrivateFolder(missing));
  EXPECT_EQ(ModeOf(missing), 0700u);

  const std::string loose = FFolder + "/loose";
  ASSERT_EQ(mkdir(loose.c_str(), 0755), 0);
  EXPECT_TRUE(EnsurePrivateFolder(loose));
  EXPECT_EQ(ModeOf(loose), 0700u);

  const std::string link = FFolder + "/link";
  // The link points to a folder that passed the check above, so it is refused for being a link.
  ASSERT_EQ(symlink(missing.c_str(), link.c_str()), 0);
  EXPECT_FALSE(EnsurePrivateFolder(link));

  const std::string file = FFolder + "/file";
  { std::FILE* f = std::fopen(file.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  EXPECT_FALSE(EnsurePrivateFolder(file));

  // Just the last folder of a path is made; a missing parent is a failure.
  EXPECT_FALSE(EnsurePrivateFolder(FFolder + "/no/such/parent"));
  EXPECT_FALSE(EnsurePrivateFolder(""));

  // Only root can give a folder away. The mode is right here, so the refusal comes from the owner
  // alone.
  if (geteuid() == 0) {
    const std::string foreign = FFolder + "/foreign";
    ASSERT_EQ(mkdir(foreign.c_str(), 0700), 0);
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(EnsurePrivateFolder(foreign));
  }
}

TEST_F(NamedMutexTest, ExistsWhileHeldAndTestingLeavesItHeld) {
  const std::string name = CClientMutexName;
  EXPECT_FALSE(MutexExists(name));
  EXPECT_TRUE(fs::is_empty(FFolder)) << "testing must not create the lock file";

  TNamedMutex mutex(name);
  ASSERT_TRUE(mutex.Held());
  // Asked repeatedly, because a probe that took or dropped the lock itself would change a later
  // answer.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(MutexExists(name));
  EXPECT_FALSE(MutexExists("another name"));

  mutex.Release();
  EXPECT_FALSE(mutex.Held());
  EXPECT_FALSE(MutexExists(name));
}

TEST_F(NamedMutexTest, SeveralHoldersMayRunAtOnce) {
  // Kept by pointer so that its destructor can run while the second holder lives.
  auto first = std::make_unique<TNamedMutex>("m");
  TNamedMutex second("m");
  ASSERT_TRUE(first->Held());
  ASSERT_TRUE(second.Held());
  first.reset();
  EXPECT_TRUE(MutexExists("m"));
  second.Release();
  EXPECT_FALSE(MutexExists("m"));
}

TEST_F(NamedMutexTest, EmptyNameIsNoMutex) {
  TNamedMutex mutex("");
  EXPECT_FALSE(mutex.Held());
  EXPECT_FALSE(CreateNamedMutex(""));
  EXPECT_FALSE(MutexExists(""));
}

TEST_F(NamedMutexTest, HolderInAnotherProcessUntilItEndsOrDies) {
  struct Case {
    TForeignHolder::EHow how;
    bool kill;
  };
  const Case cases[] = {
      {TForeignHolder::EHow::Object, false},
      {TForeignHolder::EHow::UntilExit, false},
      {TForeignHolder::EHow::UntilExit, true},
  };
  for (const Case& c : cases) {
    TForeignHolder holder("client", c.how);
    ASSERT_TRUE(holder.Held());
    EXPECT_TRUE(MutexExists("client"));
    // In the last case SIGKILL leaves the child no chance to clean up, and the lock must go all
    // the same.
    holder.End(c.kill);
    EXPECT_FALSE(MutexExists("client")) << "kill " << c.kill;
  }
}

TEST_F(NamedMutexTest, ChildProgramsDoNotInheritTheLock) {
  TNamedMutex mutex("client");
  ASSERT_TRUE(mutex.Held());
  TProcess child;
  ASSERT_TRUE(child.Start({"/usr/bin/sleep", "5"})) << child.Error();
  // Had the child inherited the lock's descriptor, the lock would outlive this release.
  mutex.Release();
  EXPECT_FALSE(MutexExists("client"));
  // Shows that the child was still alive during the check above; otherwise that check would prove
  // nothing.
  EXPECT_FALSE(child.WaitFor(0)) << "the child should still run";
  kill(child.Pid(), SIGTERM);
  child.WaitFor();
}

}  // namespace
