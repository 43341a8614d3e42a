/*
 * Checks a registry kept in text files, one for each supported root, in the user's config folder.
 * A TRegistry opens a key, reads or writes values under it, and finds the file anew from the
 * environment, so the fixture's variables decide where the data goes. Writes reach the file at
 * once, which lets several objects and several processes work on the same data. Some tests
 * therefore read or replace the file directly, or fork writers, to prove that what a process
 * remembers never wins over what the file holds.
 */
#include "platform/os/Registry.h"

#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "OsTestFolders.h"

namespace {

// The leading "\" makes the path start at the root; CurrentPath gives it back without that.
constexpr const char* CFormsKey = "\\Software\\Quarnel\\Forms\\TFormMain";

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class RegistryTest : public OsTestFolders {};

TEST_F(RegistryTest, ValuesSurviveInTheUsersConfigFolder) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(CFormsKey, true));
    reg.WriteString("PosLTWHM", "10,20,800,600,1");
    reg.WriteInteger("Left", -5);
    reg.WriteBool("IsMax", true);
  }
  const std::string file = Path("config/Quarnel/registry/HKEY_CURRENT_USER.reg");
  EXPECT_EQ(RegistryFileName(HKEY_CURRENT_USER), file);
  ASSERT_TRUE(std::filesystem::exists(file));
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The values are the user's own, so the file is closed to others, and so is the folder above it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(Path("config/Quarnel").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(CFormsKey));
  EXPECT_EQ(reg.ReadString("PosLTWHM"), "10,20,800,600,1");
  EXPECT_EQ(reg.ReadInteger("Left"), -5);
  EXPECT_TRUE(reg.ReadBool("IsMax"));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Quarnel\\Forms\\TFormMain");
  // The local-machine root is a file of its own.
  TRegistry machine(HKEY_LOCAL_MACHINE);
  // Every other object here without a root argument works on the current user, so the key written
  // above must not show up under this root.
  EXPECT_FALSE(machine.KeyExists(CFormsKey));
}

TEST_F(RegistryTest, KeysAndValueNamesIgnoreCase) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Quarnel\\Forms\\TFormMain", true));
  reg.WriteString("PosLTWHM", "1,2,3,4,0");
  reg.CloseKey();
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\quarnel\\forms\\tformmain", false));
  EXPECT_TRUE(reg.ValueExists("posltwhm"));
  EXPECT_EQ(reg.ReadString("POSLTWHM"), "1,2,3,4,0");
  reg.WriteString("posltwhm", "5,6,7,8,1");  // the same value, not a second one
  EXPECT_EQ(reg.ReadString("PosLTWHM"), "5,6,7,8,1");
  // The file keeps the spelling of the first write, though the second one used lower case.
  EXPECT_NE(ReadText(RegistryFileName(HKEY_CURRENT_USER)).find("\"PosLTWHM\"=\"5,6,7,8,1\""),
            std::string::npos);
  // Unicode letters too.
  reg.WriteString("Größe", "x");
  // Comparing ASCII letters alone would miss this one, because "ö" and "Ö" differ as well.
  EXPECT_EQ(reg.ReadString("GRÖßE"), "x");
}

TEST_F(RegistryTest, OpeningKeys) {
  TRegistry reg;
  // Without the create flag a missing key is neither opened nor made.
  EXPECT_FALSE(reg.OpenKey("\\Software\\Missing", false));
  EXPECT_FALSE(reg.HasOpenKey());
  EXPECT_FALSE(reg.KeyExists("\\Software\\Missing"));
  ASSERT_TRUE(reg.OpenKey("\\Software\\Quarnel", true));
  EXPECT_TRUE(reg.KeyExists("\\Software"));  // parents are made with the key
  // A key without leading "\" is relative to the open key.
  ASSERT_TRUE(reg.OpenKey("Forms\\TFormLogin", true));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Quarnel\\Forms\\TFormLogin");
  EXPECT_TRUE(reg.KeyExists("\\software\\quarnel\\forms"));
  // Doubled and trailing separators do not make other keys.
  EXPECT_TRUE(reg.KeyExists("\\Software\\\\Quarnel\\Forms\\TFormLogin\\"));
  // A line break in a key name is refused, even with the create flag.
  EXPECT_FALSE(reg.OpenKey("\\Bad\nName", true));
  TRegistry other(0x80000003u);  // a root this store does not keep
  EXPECT_FALSE(other.OpenKey("\\Software", true));
}

TEST_F(RegistryTest, ReadFailuresAndWriteRights) {
  TRegistry reg;
  // Without an open key reading gives the empty default, but writing raises, since the value would
  // be lost unnoticed.
  EXPECT_EQ(reg.ReadString("Anything"), "");  // no key open
  EXPECT_THROW(reg.WriteString("Anything", "x"), ERegistryException);
  ASSERT_TRUE(reg.OpenKey(CFormsKey, true));
  reg.WriteString("Text", "abc");
  reg.WriteInteger("Number", 7);
  // A missing text reads as "", while a missing number raises: a caller of ReadInteger has to
  // check ValueExists first or catch the exception.
  EXPECT_EQ(reg.ReadString("Missing"), "");
  try {
    reg.ReadInteger("Missing");
    // Reached only if the call above did not raise.
    FAIL();
  } catch (const ERegistryException& e) {
    EXPECT_STREQ(e.what(), "Failed to get data for 'Missing'");
  }
  try {
    reg.ReadInteger("Text");
    FAIL();
  } catch (const ERegistryException& e) {
    EXPECT_STREQ(e.what(), "Invalid data type for 'Text'");
  }
  // The type is checked in both directions; a number is not turned into text.
  EXPECT_THROW(reg.ReadString("Number"), ERegistryException);

  TRegistry readOnly;
  ASSERT_TRUE(readOnly.OpenKeyReadOnly(CFormsKey));
  try {
    readOnly.WriteInteger("Number", 8);
    FAIL();
  } catch (const ERegistryException& e) {
    EXPECT_STREQ(e.what(), "Failed to set data for 'Number'");
  }
  // Deleting through a read-only key reports false where writing raises. The value must be
  // unchanged afterwards.
  EXPECT_FALSE(readOnly.DeleteValue("Number"));
  EXPECT_EQ(readOnly.ReadInteger("Number"), 7);
}

TEST_F(RegistryTest, DeletingValuesAndKeys) {
  TRegistry reg;
  // Three keys are set up: "A", its subkey "A\Sub", and "AB", which merely begins with the same
  // letter. A deletion that compared the bare beginning of the path would take "AB" along.
  ASSERT_TRUE(reg.OpenKey("\\Software\\Quarnel\\Forms\\A", true));
  reg.WriteString("Left", "1");
  ASSERT_TRUE(reg.OpenKey("\\Software\\Quarnel\\Forms\\A\\Sub", true));
  ASSERT_TRUE(reg.OpenKey("\\Software\\Quarnel\\Forms\\AB", true));
  reg.WriteString("Left", "2");

  ASSERT_TRUE(reg.OpenKey("\\Software\\Quarnel\\Forms\\A", false));
  EXPECT_TRUE(reg.DeleteValue("LEFT"));
  EXPECT_FALSE(reg.ValueExists("Left"));
  // A second deletion finds nothing and says so.
  EXPECT_FALSE(reg.DeleteValue("Left"));
  reg.CloseKey();

  // Takes the subkeys along, and ignores case like the other methods.
  EXPECT_TRUE(reg.DeleteKey("\\software\\quarnel\\forms\\a"));
  EXPECT_FALSE(reg.KeyExists("\\Software\\Quarnel\\Forms\\A"));
  EXPECT_FALSE(reg.KeyExists("\\Software\\Quarnel\\Forms\\A\\Sub"));
  EXPECT_TRUE(reg.KeyExists("\\Software\\Quarnel\\Forms\\AB"));  // a sibling, not a subkey
  EXPECT_FALSE(reg.DeleteKey("\\Software\\Quarnel\\Forms\\A"));
  EXPECT_FALSE(reg.DeleteKey("\\"));  // the root stays
}

TEST_F(RegistryTest, WritingToAKeyDeletedMeanwhileFails) {
  TRegistry writer;
  ASSERT_TRUE(writer.OpenKey(CFormsKey, true));
  TRegistry other;
  ASSERT_TRUE(other.DeleteKey("\\Software\\Quarnel"));
  // The object still has the key open, but that does not keep the key alive; the write has to look
  // at the file again.
  EXPECT_THROW(writer.WriteString("Left", "1"), ERegistryException);
  EXPECT_FALSE(other.KeyExists(CFormsKey));  // and it is not made again
}

TEST_F(RegistryTest, TextsOfAnyContentRoundTrip) {
  // Contents that could be mistaken for the file's own syntax: quotes, brackets, line breaks, and
  // a text that looks like a number entry. The fourth has 11 visible characters in its literal,
  // counting the escapes, so the length 12 takes in the closing zero byte too.
  const std::string texts[] = {
      "",
      "quote \" and backslash \\ and [brackets]",
      "two\r\nlines\nand\ttab",
      std::string("control \x01\x1f\x7f", 12),
      "ünïcödé 字",
      "=\"=dword:00000001",
  };
  {
    TRegistry reg;
    // The brackets in the key name must not end the section line early, and the value names below
    // carry quotes and a line break.
    ASSERT_TRUE(reg.OpenKey("\\Software\\Texts ] [x]", true));
    for (size_t i = 0; i < std::size(texts); ++i)
      reg.WriteString("v" + std::to_string(i) + " \"name\"\n", texts[i]);
    // The empty name is the key's default value and a value like any other.
    reg.WriteString("", "default value");
    // The lowest number checks that the sign survives the unsigned dword form of the file.
    reg.WriteInteger("min", INT32_MIN);
  }
  // Read back from the file alone, not from what this process remembers.
  const std::string file = RegistryFileName(HKEY_CURRENT_USER);
  const std::string saved = ReadText(file);
  std::filesystem::remove(file);
  // Closed at the end of the statement, so the content is on disk before the next object reads it.
  std::ofstream(file) << saved;

  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Texts ] [x]", false));
  for (size_t i = 0; i < std::size(texts); ++i)
    EXPECT_EQ(reg.ReadString("v" + std::to_string(i) + " \"name\"\n"), texts[i]) << i;
  EXPECT_EQ(reg.ReadString(""), "default value");
  EXPECT_EQ(reg.ReadInteger("min"), INT32_MIN);
}

TEST_F(RegistryTest, ClassesRootIsTheUsersSoftwareClasses) {
  TRegistry classes(HKEY_CLASSES_ROOT);
  ASSERT_TRUE(classes.OpenKey("\\CLSID\\{1234}\\InprocServer32", true));
  classes.WriteString("", "/opt/quarnel/libXformix.so");
  // Opened under the current user, where the key just made must appear below "Software\Classes".
  // CurrentPath of the first object still hides that prefix.
  TRegistry user;
  ASSERT_TRUE(user.OpenKey("\\Software\\Classes\\CLSID\\{1234}\\InprocServer32", false));
  EXPECT_EQ(user.ReadString(""), "/opt/quarnel/libXformix.so");
  EXPECT_EQ(classes.CurrentPath(), "CLSID\\{1234}\\InprocServer32");
}

TEST_F(RegistryTest, FollowsTheConfigFolderOfTheMoment) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(CFormsKey, true));
  reg.WriteString("Left", "1");
  SetVariable("XDG_CONFIG_HOME", Path("config2"));
  // The object was opened before the variable changed, yet it reads from the new folder, where the
  // key does not exist.
  EXPECT_EQ(reg.ReadString("Left"), "");
  EXPECT_FALSE(reg.KeyExists(CFormsKey));
}

TEST_F(RegistryTest, ChangesOfAnotherProgramAreSeenAndKept) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(CFormsKey, true));
  reg.WriteString("Mine", "1");
  EXPECT_EQ(reg.ReadString("Mine"), "1");  // now remembered by this process

  // Several other programs write at the same time; every value must survive.
  constexpr int kChildren = 4;
  constexpr int kWrites = 25;
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    // The child also inherits what this process remembers of the file, so it starts with a copy
    // that the other children soon make out of date.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      try {
        TRegistry childReg;
        if (!childReg.OpenKey(CFormsKey, true)) failures++;
        // The names run from "c0_0" to "c3_24", 100 values in all. None is written twice, so a
        // missing one means that one writer overwrote another's change.
        for (int i = 0; i < kWrites; ++i)
          childReg.WriteInteger("c" + std::to_string(c) + "_" + std::to_string(i), i);
      } catch (...) {
        failures++;
      }
      // Hands the failure count to the parent as the exit status. A normal return would run the
      // fixture's teardown in the child and delete the folder under the other writers.
      _exit(failures);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // What this process read before the fork lacks the children's values; writing that back
  // unchanged would erase them.
  reg.WriteString("Mine", "2");  // a write of this process keeps the others' values
  for (int c = 0; c < kChildren; ++c)
    for (int i = 0; i < kWrites; ++i)
      EXPECT_EQ(reg.ReadInteger("c" + std::to_string(c) + "_" + std::to_string(i)), i);
  EXPECT_EQ(reg.ReadString("Mine"), "2");
}

TEST_F(RegistryTest, UnreadableLinesAreKeptAsideBeforeTheFileIsRewritten) {
  const std::string file = Path("config/Quarnel/registry/HKEY_CURRENT_USER.reg");
  std::filesystem::create_directories(Path("config/Quarnel/registry"));
  // Two lines cannot be read: one has no form at all and one lacks its closing quote. The lines
  // after them must still count.
  std::ofstream(file) << "[Software\\Quarnel]\n\"Good\"=\"yes\"\ngarbage line\n"
                         "\"Bad\"=\"unterminated\n\"Num\"=dword:0000002a\n";
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Quarnel", false));
  EXPECT_EQ(reg.ReadString("Good"), "yes");
  // Hexadecimal 2a is 2 * 16 + 10 = 42.
  EXPECT_EQ(reg.ReadInteger("Num"), 42);
  EXPECT_FALSE(reg.ValueExists("Bad"));
  // The first write replaces the file with what was understood, so the unreadable lines would be
  // lost if they were not saved before it.
  reg.WriteString("New", "1");
  EXPECT_NE(ReadText(file + ".damaged").find("garbage line"), std::string::npos);
  EXPECT_EQ(reg.ReadString("Good"), "yes");
  EXPECT_EQ(reg.ReadString("New"), "1");
}

}  // namespace
