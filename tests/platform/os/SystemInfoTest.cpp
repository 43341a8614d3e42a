/*
 * Checks that the user name agrees with the password database and that the UI font is the first
 * installed name in a fixed order of preference, with a system font as the fallback. The choice
 * takes both lookups as callables, so the table test runs on invented font sets while the later
 * tests ask the real font configuration.
 */
#include "platform/os/SystemInfo.h"

#include <set>

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

TEST(LoggedOnUserTest, NameOfTheEffectiveUser) {
  passwd* entry = getpwuid(geteuid());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(GetLoggedOnUserName(), entry->pw_name);
}

TEST(UiFontTest, FirstInstalledOfThePreferredFonts) {
  auto systemFont = [] { return std::string("System Sans"); };
  struct TCase {
    std::set<std::string> Installed;
    const char* Expected;
  };
  const TCase cases[] = {
      {{"Segoe UI", "Tahoma", "MS Sans Serif"}, "Segoe UI"},
      {{"Tahoma", "MS Sans Serif"}, "Tahoma"},
      {{"MS Sans Serif", "Arial"}, "MS Sans Serif"},
      {{"Arial"}, "System Sans"},
      {{}, "System Sans"},
  };
  for (const TCase& c : cases) {
    auto installed = [&](const std::string& name) { return c.Installed.count(name) > 0; };
    EXPECT_EQ(ChooseUiFontName(installed, systemFont), c.Expected);
  }
}

TEST(UiFontTest, FontconfigAnswersWithoutADisplay) {
  const std::string system = GetSystemUiFontFamily();
  ASSERT_FALSE(system.empty());
  EXPECT_TRUE(IsFontFamilyInstalled(system)) << system;
  EXPECT_FALSE(IsFontFamilyInstalled("No Such Font Family 7f3a"));
}

TEST(UiFontTest, NameIsChosenOnceAndCached) {
  const std::string first = GetUiFontName();
  // The cached name must equal a fresh choice made with the real lookups, which holds as long as
  // the installed fonts stay the same during the run.
  EXPECT_EQ(first, ChooseUiFontName(IsFontFamilyInstalled, GetSystemUiFontFamily));
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(GetUiFontName(), first);
}

}  // namespace
