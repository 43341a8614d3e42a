/*
 * Checks version comparison, the version and release name reported for the browser engine, the
 * version stored in program files, and the Windows version shown to callers. The engine version
 * can be overridden for the whole process, so that test first keeps the built value and restores
 * it at the end. The Windows tests pair a fixed version number with a name that must contain the
 * real kernel name and release.
 */
#include "platform/os/Versions.h"

#include <regex>

#include <sys/utsname.h>

#include <gtest/gtest.h>

#include "platform/os/Folders.h"

namespace {

struct TNewerCase {
  const char* A;
  const char* B;
  bool Newer;
};

TEST(IsVersionNewerTest, ComparesComponentsFromTheLeft) {
  const TNewerCase cases[] = {
      {"2.1.0.0", "2.0.9.9", true},
      {"1.5", "2.0", false},
      {"2.0.0.1", "2.0", false},  // b runs out first
      {"2.0", "2.0", false},
      {"2.0.0.0", "2.0.0.0", false},
      {"10.0", "9.9", true},      // numbers, not texts
      {"2.010", "2.9", true},
      {"2.0.1", "2.0.01", false},
      {"3.x", "2.0", true},       // decided before the bad component
      {"2.x", "2.0", false},      // a bad component ends the comparison
      {"2..1", "2.0.0", false},
      {"", "1.0", false},
      {"123456789012345678901.0", "123456789012345678900.9", true},  // no overflow
  };
  for (const TNewerCase& c : cases)
    EXPECT_EQ(IsVersionNewer(c.A, c.B), c.Newer) << c.A << " over " << c.B;
}

TEST(IEVersionTest, ReleaseTableLookup) {
  // The lookup matches the whole text; a version outside the table comes back unchanged, so a
  // caller still has something to show.
  EXPECT_EQ(IEVersionNameOf("6.00.2900.2180"), "6.0 Service Pack 2 (Windows XP SP2)");
  EXPECT_EQ(IEVersionNameOf("4.70.1155"), "3.0");
  EXPECT_EQ(IEVersionNameOf("8.00.6001.18241"), "8.0 (Beta 2)");
  EXPECT_EQ(IEVersionNameOf("9.0.8112.16421"), "9.0.8112.16421");
  EXPECT_EQ(IEVersionNameOf("6.0.2900.2180"), "6.0.2900.2180");  // exact text only
}

TEST(IEVersionTest, EngineVersionAndItsMajorNumber) {
  const std::string built = GetIEVersion();
  EXPECT_TRUE(std::regex_match(built, std::regex(R"(\d+\.\d+(\.\d+)*)"))) << built;
  // Every branch on the browser version must take its modern path.
  EXPECT_GE(GetIEMajorVersion(), 5.5);
  EXPECT_GE(GetIEVersionName(), std::string("5.5"));

  // The blanks around the version are dropped, and the name and major number follow the override
  // at once.
  SetBrowserEngineVersion(" 8.0.6001.17184 ");
  EXPECT_EQ(GetIEVersion(), "8.0.6001.17184");
  EXPECT_EQ(GetIEVersionName(), "8.0 (Beta 1)");
  EXPECT_DOUBLE_EQ(GetIEMajorVersion(), 8.0);
  SetBrowserEngineVersion("6.4");
  // The major number keeps the second component as its decimal part, so 6.4 stays 6.4 and is not
  // cut to 6.
  EXPECT_DOUBLE_EQ(GetIEMajorVersion(), 6.4);
  SetBrowserEngineVersion("unknown");
  EXPECT_EQ(GetIEMajorVersion(), 0);
  // Drops the override, so the version read at the start must come back and later tests see no
  // leftover.
  SetBrowserEngineVersion("");
  EXPECT_EQ(GetIEVersion(), built);
}

TEST(ProgramVersionTest, FourNumbersOfTheBuild) {
  const std::string version = GetProgramVersion();
  EXPECT_TRUE(std::regex_match(version, std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << version;
  EXPECT_EQ(GetFileVersion(GetApplicationFileName()), version);
  // The same file through another path.
  EXPECT_EQ(GetFileVersion(GetApplicationFolder() + "./test_platform_os"), version);
  // A file without version data and a file that cannot be found both give an empty text, not an
  // exception.
  EXPECT_EQ(GetFileVersion("/bin/sh"), "");
  EXPECT_EQ(GetFileVersion("/no/such/file"), "");
  EXPECT_EQ(GetFileVersion(""), "");
}

TEST(WindowsVersionTest, AnswersAsACurrentWindows) {
  EXPECT_EQ(Win32Platform(), VER_PLATFORM_WIN32_NT);
  EXPECT_GT(Win32MajorVersion(), 5);
  EXPECT_EQ(GetWindowsVersionNumber(), "10.0.19045");
}

TEST(WindowsVersionTest, NameReportsTheRealSystem) {
  utsname names{};
  // The system name and release are read at run time, so the test holds on whatever kernel it runs
  // on.
  ASSERT_EQ(uname(&names), 0);
  const std::string name = GetWindowsVersionName();
  EXPECT_NE(name.find(std::string(names.sysname) + " " + names.release), std::string::npos)
      << name;
}

}  // namespace
