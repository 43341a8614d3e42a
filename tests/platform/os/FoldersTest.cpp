/*
 * Checks the path helpers and the file lock probe, the latter against real files and real locks.
 * The plain string helpers, such as NormalizePath and SafeFileName, need no fixture; the tests
 * that depend on the user's folders run under FoldersTest, whose base class points the environment
 * at a fresh folder first. A test changes a variable through SetVariable, so that the base class
 * can put the old value back. The lock tests take a lock in one of several ways, ask IsFileLocked,
 * drop the lock and ask again.
 */
#include "platform/os/Folders.h"

#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "OsTestFolders.h"
#include "platform/os/OsError.h"

namespace {

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

// One input and its expected result. The path cases use it as the test parameter, and the file
// name cases as a plain table.
struct TPathCase {
  const char* Input;
  const char* Expected;
};

class NormalizePathTest : public ::testing::TestWithParam<TPathCase> {};

TEST_P(NormalizePathTest, Normalizes) {
  EXPECT_EQ(NormalizePath(GetParam().Input), GetParam().Expected) << GetParam().Input;
}

// Each pair runs as a test of its own. In "/a/b/c/../../d/" the two ".." take away "c" and then
// "b", which leaves "/a/d/"; in "../../x/y" there is nothing before the ".." to take away, so both
// stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizePathTest,
    ::testing::Values(
        TPathCase{"C:/a/b/../c/./d", "C:/a/c/d"},
        TPathCase{"C:\\x\\\\y\\", "C:/x/y/"},  // trailing separator kept
        TPathCase{"/opt/quarnel/bin/../Common/", "/opt/quarnel/Common/"},
        TPathCase{"/opt/quarnel/bin/\\data\\locales\\en.ovr", "/opt/quarnel/bin/data/locales/en.ovr"},
        TPathCase{"/home/u/.local/share//Quarnel/Bidvane Desktop/", "/home/u/.local/share/Quarnel/Bidvane Desktop/"},
        TPathCase{"/a/b/././../c", "/a/c"},     // "." segments in a row all go before ".."
        TPathCase{"/a///b", "/a/b"},
        TPathCase{"/a/b/c/../../d/", "/a/d/"},
        TPathCase{"/a/.", "/a"},
        TPathCase{"/../x", "/x"},               // the root has no parent
        TPathCase{"a/../b", "b"},               // a relative path stays relative
        TPathCase{"../../x/y", "../../x/y"},
        TPathCase{"/", "/"},
        TPathCase{"", ""}));

TEST(AddTrailingBackslashTest, AppendsOnlyWhenMissing) {
  // The character added is "/", whatever the method's name says, but a "\" already at the end
  // counts as a separator too. An empty path becomes "/".
  EXPECT_EQ(AddTrailingBackslash("/tmp/x"), "/tmp/x/");
  EXPECT_EQ(AddTrailingBackslash("/tmp/x/"), "/tmp/x/");
  EXPECT_EQ(AddTrailingBackslash("data\\"), "data\\");
  EXPECT_EQ(AddTrailingBackslash(""), "/");
}

TEST(SafeFileNameTest, ReducesOutsideNames) {
  // Both kinds of separator cut off the folders before the name, and control characters are
  // dropped. Where nothing usable is left, as with ".." or "dir/", the result is "_", so a caller
  // never gets an empty name.
  const TPathCase cases[] = {
      {"report.xls", "report.xls"},
      {"../../etc/passwd", "passwd"},
      {"C:\\Users\\x\\bid.xls", "bid.xls"},
      {"a\nb\tc.txt", "abc.txt"},
      {"..", "_"},
      {"dir/", "_"},
      {"", "_"},
  };
  for (const TPathCase& c : cases) EXPECT_EQ(SafeFileName(c.Input), c.Expected) << c.Input;

  // 305 bytes come down to 255, the usual limit for one file name on Linux: the stem loses 50
  // letters and the extension stays whole.
  const std::string longName = std::string(300, 'a') + ".xlsx";
  const std::string reduced = SafeFileName(longName);
  EXPECT_EQ(reduced.size(), 255u);
  EXPECT_EQ(reduced.substr(reduced.size() - 5), ".xlsx");
  // A cut never splits a UTF-8 character.
  const std::string wide = SafeFileName(std::string(1, 'a') + [] {
    std::string s;
    for (int i = 0; i < 200; ++i) s += "\xC3\xA9";  // é
    return s;
  }());
  EXPECT_LE(wide.size(), 255u);
  // A UTF-8 lead byte has its two top bits set, so a name ending in one would have lost the rest
  // of its character.
  EXPECT_NE(static_cast<unsigned char>(wide.back()) & 0xC0, 0xC0);
  // One byte for "a" and two for each "é" keep the size odd as long as whole characters are kept.
  EXPECT_EQ(wide.size() % 2, 1u);
}

class FoldersTest : public OsTestFolders {};

TEST_F(FoldersTest, SpecialFoldersFollowXdgAtCallTime) {
  EXPECT_EQ(GetSpecialFolder(TSpecialFolder::sfAppData), Path("data"));
  EXPECT_EQ(GetSpecialFolder(TSpecialFolder::sfConfig), Path("config"));
  // The slash added here must not come back in the result.
  SetVariable("XDG_DATA_HOME", Path("other") + "/");
  EXPECT_EQ(GetSpecialFolder(TSpecialFolder::sfAppData), Path("other"));
  // Relative values are ignored, as XDG asks; the home folder's defaults answer instead.
  SetVariable("XDG_DATA_HOME", std::string("relative/data"));
  SetVariable("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(GetSpecialFolder(TSpecialFolder::sfAppData), Path("home") + "/.local/share");
  EXPECT_EQ(GetSpecialFolder(TSpecialFolder::sfConfig), Path("home") + "/.config");
}

TEST_F(FoldersTest, TempFolderIsPrivateToTheRun) {
  const std::string folder = GetTempFolder();
  ASSERT_EQ(folder.back(), '/');
  // A backward search from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(folder.rfind(Path("tmp") + "/quarnel-", 0), 0u) << folder;
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(GetTempFolder(), folder);

  // Made again when something removed it during the run.
  std::filesystem::remove_all(folder);
  const std::string again = GetTempFolder();
  EXPECT_TRUE(std::filesystem::is_directory(again));

  // With true the folder is removed from the disk as well, as the next check shows.
  ResetTempFolder(true);
  EXPECT_FALSE(std::filesystem::exists(again));
}

TEST_F(FoldersTest, TempFolderFailureRaises) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write into any folder";
  std::filesystem::path readOnly = FRoot / "ro";
  std::filesystem::create_directories(readOnly);
  // Read and search rights without the write right: no subfolder can be made here, so
  // GetTempFolder has to raise.
  chmod(readOnly.c_str(), 0500);
  SetVariable("TMPDIR", readOnly.string());
  EXPECT_THROW(GetTempFolder(), EOSError);
}

TEST_F(FoldersTest, UniqueTempFileNameCountsPastExistingFiles) {
  const std::string folder = GetTempFolder();
  EXPECT_EQ(GetUniqueTempFileName("report.xls"), folder + "report.xls");
  Touch(folder + "report.xls");
  Touch(folder + "report - 1.xls");
  EXPECT_EQ(GetUniqueTempFileName("report.xls"), folder + "report - 2.xls");
  EXPECT_FALSE(std::filesystem::exists(folder + "report - 2.xls"));  // nothing is created
  Touch(folder + "README");
  // Without an extension the counter goes at the very end.
  EXPECT_EQ(GetUniqueTempFileName("README"), folder + "README - 1");
  // A name from the service cannot leave the folder.
  EXPECT_EQ(GetUniqueTempFileName("../../evil.xls"), folder + "evil.xls");
}

TEST_F(FoldersTest, ApplicationFolderIsTheTestProgramsFolder) {
  const std::string exe = GetApplicationFileName();
  ASSERT_FALSE(exe.empty());
  // The test program has to be built under this name, or the check fails.
  EXPECT_EQ(std::filesystem::path(exe).filename(), "test_platform_os");
  EXPECT_EQ(GetApplicationFolder(), std::filesystem::path(exe).parent_path().string() + "/");
}

TEST_F(FoldersTest, FileLockedByOtherLocks) {
  const std::string file = Path("tmp/doc.xls");
  EXPECT_FALSE(IsFileLocked(file));  // missing
  Touch(file);
  EXPECT_FALSE(IsFileLocked(file));
  EXPECT_FALSE(IsFileLocked(file));  // the test itself leaves no lock behind

  {  // an open-file-description lock of another descriptor
    int fd = open(file.c_str(), O_RDWR);
    // The zero filling matters: l_start and l_len of 0 cover the whole file, and this kind of lock
    // requires l_pid to be 0.
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
    EXPECT_TRUE(IsFileLocked(file));
    // No other descriptor shares this open file, so closing it drops the lock.
    close(fd);
    EXPECT_FALSE(IsFileLocked(file));
  }
  {  // a flock, as some programs take
    int fd = open(file.c_str(), O_RDONLY);
    // On a local Linux file system flock and fcntl locks do not see each other, so the probe has
    // to notice both kinds.
    ASSERT_EQ(flock(fd, LOCK_SH), 0);
    EXPECT_TRUE(IsFileLocked(file));
    close(fd);
    EXPECT_FALSE(IsFileLocked(file));
  }
}

TEST_F(FoldersTest, FileLockedByRecordLockOfAnotherProgram) {
  const std::string file = Path("tmp/sheet.xlsx");
  Touch(file);
  int ready[2];
  int done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  // A process's own record locks never conflict with its later requests, so a second process must
  // hold this one. The pipe "ready" brings the child's answer, and "done" tells the child to end.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // An office program's classic record lock on part of the file.
    int fd = open(file.c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_len = 1;
    char c = fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    (void)!read(done[0], &c, 1);
    // Leaves the copy of the test program without running its teardown or exit handlers.
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_TRUE(IsFileLocked(file));
  (void)!write(done[1], "x", 1);
  int status = 0;
  // The kernel drops the record lock when the child ends; without this wait the next check could
  // come too early.
  waitpid(child, &status, 0);
  EXPECT_FALSE(IsFileLocked(file));
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

TEST_F(FoldersTest, FileThatCannotBeOpenedForWritingCountsAsLocked) {
  if (geteuid() == 0) GTEST_SKIP() << "root opens any file";
  const std::string file = Path("tmp/readonly.xls");
  Touch(file);
  // The owner may read but not write. Nobody holds a lock here, yet the answer must be true.
  chmod(file.c_str(), 0400);
  EXPECT_TRUE(IsFileLocked(file));
}

}  // namespace
