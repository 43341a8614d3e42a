/*
 * Checks how data files are stored, read back and laid out on disk, working on files below a
 * folder called Root. Names are appended straight to Root, so it has to end in a separator. The
 * tests write through SaveDataFile or WriteInstallationData, then look at the outcome as raw bytes
 * with ReadRaw and as decoded text with ReadDataFile or LoadDataFile. Two globals steer both
 * directions: GDebugXml picks plain or enciphered storage, and the packet key picks the cipher.
 * Their values at the moment of each call, not the file's content, decide what happens, so the
 * order of switching, saving and loading matters.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "platform/rtl/SysUtils.h"
#include "tests/client/core/StartupGlobalsTestSupport.h"

using namespace startup_test;

namespace {

class DataFilesTest : public TStartupWorld {};

// The lines end in a bare LF on purpose: the enciphered form must give the text back byte for
// byte, while the plain form must turn each LF into CR LF.
const std::string kXml =
    "<qn:settings xmlns:qn=\"quarnel-node-2.2\">\n  <qn:connections>\n"
    "    <qn:connection name=\"acme\" server=\"h.example\"/>\n  </qn:connections>\n"
    "  <qn:options sounds=\"1\"/>\n</qn:settings>";

// ---- Both storage forms ----------------------------------------------------------------------------

TEST_F(DataFilesTest, NormalFilesAreCompressedWithMethod4ThenEncipheredAsSixBitText) {
  const std::string path = Root + "settings.ini";
  SaveDataFile(kXml, path);

  const std::string raw = ReadRaw(path);
  EXPECT_EQ(raw.find('<'), std::string::npos) << "nothing of the XML shows";
  // Undoes the two storage layers by hand in reverse order: deciphering first, expanding second.
  // The container opens with five bytes of magic and three of method name, and the size assertion
  // comes first because substr(5, 3) throws on a text shorter than five bytes.
  const std::string container = DecryptText(raw, true);
  ASSERT_GE(container.size(), CompressHeaderSize);
  EXPECT_EQ(container.substr(0, 5), std::string(CompressMagic, 5));
  EXPECT_EQ(container.substr(5, 3), "LH5") << "the container's name of method 4";
  EXPECT_EQ(ExpandString(container, true), kXml);

  // With true the stored form is decoded; with false, as the plain test below uses it, the bytes
  // come back as they lie in the file.
  EXPECT_EQ(ReadDataFile(path, true), kXml);
  const TXMLNode root = LoadDataFile(path);
  EXPECT_EQ(root.NodeName(), "qn:settings");
  EXPECT_EQ(GetAttribute(SelectNode(root, "qn:connections/qn:connection"), "name"), "acme")
      << "data files get the data namespaces as XPath prefixes";
  EXPECT_EQ(LoadEncryptedXmlFile(path).NodeName(), "qn:settings");
}

TEST_F(DataFilesTest, UnderTheDeveloperSwitchFilesArePlainXmlWithCrLfLines) {
  // SaveDataFile has no parameter for the storage form, so this global is what makes the same call
  // write plain XML.
  GDebugXml = true;
  const std::string path = Root + "settings_debug.ini";
  SaveDataFile(kXml, path);

  const std::string raw = ReadRaw(path);
  EXPECT_EQ(raw.rfind("<qn:settings", 0), 0u);
  EXPECT_NE(raw.find("\r\n  <qn:connections>\r\n"), std::string::npos);
  // The first search gives the position of the LF, the second that of the CR before it, so they
  // differ by one only if the LF has its CR. Were both missing, npos + 1 would wrap to 0 and the
  // comparison would still fail.
  EXPECT_EQ(raw.find("\n  <qn:options"), raw.find("\r\n  <qn:options") + 1) << "no bare LF left";
  EXPECT_EQ(ReadDataFile(path, false), raw);
  EXPECT_EQ(GetAttribute(SelectNode(LoadDataFile(path), "qn:options"), "sounds"), "1");

  // A plain file is no enciphered one, and the other way round.
  EXPECT_THROW(LoadEncryptedXmlFile(path), EQuarnelError);
  // The switch is off just for the save, so the file is enciphered, and on again for the load,
  // which then takes the cipher text for XML and fails in the parser.
  GDebugXml = false;
  SaveDataFile(kXml, path);
  GDebugXml = true;
  EXPECT_THROW(LoadDataFile(path), EXMLParseError);
}

TEST_F(DataFilesTest, BackslashesInPathsAreFolderSeparators) {
  // std::filesystem takes a backslash as an ordinary character on POSIX, so the folders are made
  // with slashes. They must exist before the save, which creates no missing folder.
  std::filesystem::create_directories(Root + "a/b");
  SaveDataFile(kXml, Root + "a\\b\\file.ini");
  EXPECT_TRUE(FileExists(Root + "a/b/file.ini"));
  EXPECT_EQ(ReadDataFile(Root + "a\\b\\file.ini", true), kXml);
}

TEST_F(DataFilesTest, ReadFailuresRaiseTheErrorOfTheFailingLayer) {
  EXPECT_THROW(ReadDataFile(Root + "missing.ini", true), EInOutError);
  try {
    LoadDataFile(Root + "missing.ini");
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_NE(e.Message().find("Cannot open file \"" + Root + "missing.ini\""), std::string::npos) << e.Message();
  }
  WriteRaw(Root + "garbage.ini", "this is no six-bit text!");
  EXPECT_THROW(LoadDataFile(Root + "garbage.ini"), EQuarnelError);
  // Enciphered with another key.
  SetPacketKey("AnotherKey123456789");
  // The key in force at the time of the save enciphers the file. The test key is put back before
  // the load, so the load meets a text made with a different key.
  SaveDataFile(kXml, Root + "other.ini");
  SetPacketKey(TestPacketKey);
  EXPECT_THROW(LoadDataFile(Root + "other.ini"), EQuarnelError);
}

// ---- Writing -----------------------------------------------------------------------------------------

TEST_F(DataFilesTest, SavedFilesGetModesByTheirAccess) {
  const std::string privateFile = Root + "private.ini";
  // The file starts out as 0644, so finding 0600 afterwards proves that the save narrowed the mode
  // instead of keeping what was there.
  WriteRaw(privateFile, "old");
  ::chmod(privateFile.c_str(), 0644);
  SaveDataFile(kXml, privateFile);
  EXPECT_EQ(FileMode(privateFile), 0600u) << "per-user files hold passwords";

  const std::string keptFile = Root + "kept.ini";
  WriteRaw(keptFile, "old");
  ::chmod(keptFile.c_str(), 0664);
  // An existing file keeps its 0664 here. With no file to take a mode from, as for new.ini, the
  // same access falls back to 0600.
  SaveDataFile(kXml, keptFile, TDataFileAccess::dfaKeepMode);
  EXPECT_EQ(FileMode(keptFile), 0664u);
  SaveDataFile(kXml, Root + "new.ini", TDataFileAccess::dfaKeepMode);
  EXPECT_EQ(FileMode(Root + "new.ini"), 0600u);

  SaveDataFile(kXml, Root + "shared.ini", TDataFileAccess::dfaShared);
  EXPECT_EQ(FileMode(Root + "shared.ini"), 0644u);
}

TEST_F(DataFilesTest, AFailedSaveRaisesTheCreateErrorAndLeavesNothingBehind) {
  try {
    SaveDataFile(kXml, Root + "no-such-folder/file.ini");
    FAIL();
  } catch (const EInOutError& e) {
    // rfind with position 0 can match only at the very start, so this is a test for a prefix that
    // leaves the rest of the message open.
    EXPECT_EQ(e.Message().rfind("Cannot create file \"" + Root + "no-such-folder/file.ini\".", 0), 0u)
        << e.Message();
  }
  // A save over a file replaces it whole: the old text is gone, no temporary file stays.
  WriteRaw(Root + "f.ini", "old text");
  SaveDataFile(kXml, Root + "f.ini");
  // The count covers all regular files directly in Root, so 1 means that neither the failed save
  // nor the replacing one left a second file there.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Root))
    if (entry.is_regular_file()) ++files;
  EXPECT_EQ(files, 1);
  EXPECT_EQ(ReadDataFile(Root + "f.ini", true), kXml);
}

TEST_F(DataFilesTest, PrivateFoldersAreMadeWithMode0700AndExistingOnesStayAsTheyAre) {
  std::filesystem::create_directories(Root + "home/share");
  ::chmod((Root + "home/share").c_str(), 0755);
  // Three levels are missing, one with a space in its name, and the path ends in a slash. Each
  // level created gets 0700, while the existing share folder keeps 0755.
  ASSERT_TRUE(ForcePrivateDirectories(Root + "home/share/Quarnel/Bidvane Desktop/data/"));
  EXPECT_EQ(FileMode(Root + "home/share"), 0755u);
  EXPECT_EQ(FileMode(Root + "home/share/Quarnel"), 0700u);
  EXPECT_EQ(FileMode(Root + "home/share/Quarnel/Bidvane Desktop"), 0700u);
  EXPECT_EQ(FileMode(Root + "home/share/Quarnel/Bidvane Desktop/data"), 0700u);
  EXPECT_TRUE(ForcePrivateDirectories(Root + "home\\share\\Quarnel"));
  // A regular file stands where a folder is needed; this is reported by the result false, not by
  // an exception.
  WriteRaw(Root + "plainfile", "x");
  EXPECT_FALSE(ForcePrivateDirectories(Root + "plainfile/sub"));
}

// ---- Damaged files and names from outside ----------------------------------------------------

TEST_F(DataFilesTest, AnUnreadableFileIsKeptAsideUnderAFreeName) {
  const std::string path = Root + "connections.ini";
  WriteRaw(path, "damaged 1");
  // The file is moved, not copied: its old path is free afterwards. Only the start of the new name
  // is fixed, the rest being chosen so that it is unused.
  const std::string first = KeepUnreadableFileAside(path);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.rfind(path + ".unreadable-", 0), 0u) << first;
  EXPECT_FALSE(FileExists(path));
  EXPECT_EQ(ReadRaw(first), "damaged 1");

  WriteRaw(path, "damaged 2");
  const std::string second = KeepUnreadableFileAside(path);
  ASSERT_FALSE(second.empty());
  EXPECT_NE(second, first);
  EXPECT_EQ(ReadRaw(first), "damaged 1") << "an earlier copy is never replaced";
  EXPECT_EQ(ReadRaw(second), "damaged 2");

  // An empty result means that nothing was put aside, here because there was no file.
  EXPECT_EQ(KeepUnreadableFileAside(Root + "missing.ini"), "");
}

TEST_F(DataFilesTest, NamePartsFromOutsideCannotLeaveTheirFolder) {
  struct TCase {
    const char* Text;
    const char* Expected;
  };
  // A single dot stays, but both dots of a pair are escaped, so "a.b..c" gives "a.b%2E%2Ec".
  // Separators of either kind, control characters and the percent sign become % and two hex
  // digits, and the umlaut passes through.
  const TCase cases[] = {
      {"acme", "acme"},
      {"acme-2.test_x", "acme-2.test_x"},
      {"", ""},
      {"a/b", "a%2Fb"},
      {"..", "%2E%2E"},
      {"../../etc/passwd", "%2E%2E%2F%2E%2E%2Fetc%2Fpasswd"},
      {"..\\x", "%2E%2E%5Cx"},
      {"a.b..c", "a.b%2E%2Ec"},
      {"100%", "100%25"},
      {"tab\there", "tab%09here"},
      {"Zürich", "Zürich"},
  };
  for (const TCase& c : cases) EXPECT_EQ(SafeFileNamePart(c.Text), c.Expected) << c.Text;
  // Different texts stay different names.
  EXPECT_NE(SafeFileNamePart("a/b"), SafeFileNamePart("a_b"));
  // Escaping the percent sign keeps this pair apart: "a%2Fb" becomes "a%252Fb", while "a/b"
  // becomes "a%2Fb".
  EXPECT_NE(SafeFileNamePart("a%2Fb"), SafeFileNamePart("a/b"));
}

// ---- The installation's folders ----------------------------------------------------------------

TEST_F(DataFilesTest, TheNormalLayoutPacksEveryDataFileIntoTheProgramDataFolder) {
  const std::string program = Root + "bin/";
  const std::vector<std::string> written = WriteInstallationData(RepositoryData(), program, TDataLayout::dlNormal);
  for (const char* name : {"users.ini", "languages.ini", "xsl.ini", "locale.ini", "permissions.ini"}) {
    const std::string path = program + "data/" + name;
    SCOPED_TRACE(path);
    EXPECT_NE(std::find(written.begin(), written.end(), path), written.end());
    EXPECT_EQ(ReadRaw(path).find('<'), std::string::npos);
    EXPECT_EQ(ReadDataFile(path, true), ReadRaw(RepositoryData() + "/" + name));
    EXPECT_EQ(FileMode(path), 0644u);
  }
  EXPECT_FALSE(FileExists(program + "data/README.md"));
  EXPECT_FALSE(std::filesystem::exists(Root + "Common"));
}

TEST_F(DataFilesTest, TheDevelopmentLayoutSplitsPlainFilesBetweenProgramAndCommonFolders) {
  // The shared folder is a sibling of the program folder: with the program in dev/bin/, its files
  // go to dev/Common/data/.
  const std::string program = Root + "dev/bin/";
  WriteInstallationData(RepositoryData(), program, TDataLayout::dlDevelopment);
  for (const char* name : {"users.ini", "languages.ini"}) {
    EXPECT_TRUE(FileExists(program + "data/" + name)) << name;
    EXPECT_FALSE(FileExists(Root + "dev/Common/data/" + name)) << name;
  }
  for (const char* name : {"xsl.ini", "locale.ini", "permissions.ini"}) {
    EXPECT_TRUE(FileExists(Root + "dev/Common/data/" + name)) << name;
    EXPECT_FALSE(FileExists(program + "data/" + name)) << name;
  }
  // This layout stores plain XML, so LoadDataFile can read the files only with the switch on.
  GDebugXml = true;
  EXPECT_EQ(LoadDataFile(program + "data/users.ini").NodeName(), "qnini:globalini");
  EXPECT_EQ(LoadDataFile(Root + "dev/Common/data/xsl.ini").NamespaceURI(), "quarnel-2.2-xsl");
}

TEST_F(DataFilesTest, SourcesAreCheckedCopiedAndFiltered) {
  const std::string source = Root + "src/";
  WriteRaw(source + "users.ini", "<qnini:globalini xmlns:qnini=\"quarnel-globalini\"/>");
  WriteRaw(source + "locales/de.ovr", "<loc:Pages xmlns:loc=\"quarnel-localization-1.0\"/>");
  // The explicit length is needed because the bytes include a NUL, where a C string would end: six
  // characters, the NUL and two more make 9.
  WriteRaw(source + "images/splash.gif", std::string("GIF89a\0\x01\x02", 9));
  WriteRaw(source + "packet.key", "NeverShipped123");
  WriteRaw(source + "README.md", "notes");

  WriteInstallationData(source, Root + "bin/", TDataLayout::dlNormal);
  EXPECT_EQ(ReadDataFile(Root + "bin/data/locales/de.ovr", true), ReadRaw(source + "locales/de.ovr"));
  EXPECT_EQ(ReadRaw(Root + "bin/data/images/splash.gif"), std::string("GIF89a\0\x01\x02", 9))
      << "other files are copied as they are";
  EXPECT_FALSE(FileExists(Root + "bin/data/packet.key"));
  EXPECT_FALSE(FileExists(Root + "bin/data/README.md"));

  WriteInstallationData(source, Root + "dev/bin/", TDataLayout::dlDevelopment);
  EXPECT_TRUE(FileExists(Root + "dev/bin/data/locales/de.ovr")) << "override files stay with the program";
  EXPECT_TRUE(FileExists(Root + "dev/Common/data/images/splash.gif"));

  // The element is never closed, so the XML does not load. The message has to name both the file
  // and the cause, since one run handles many files.
  WriteRaw(source + "broken.ini", "<qn:open xmlns:qn=\"quarnel-node-2.2\">");
  try {
    WriteInstallationData(source, Root + "bin2/", TDataLayout::dlNormal);
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_NE(e.Message().find("broken.ini"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find("Cannot load XML"), std::string::npos) << e.Message();
  }
}

TEST_F(DataFilesTest, TestKeysAreRandomLettersAndDigits) {
  const std::string a = GenerateTestPacketKey();
  const std::string b = GenerateTestPacketKey();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  for (char c : a) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << a;
  // Setting the key shows that the generated form is one the cipher accepts, which length and
  // alphabet alone would not prove.
  EXPECT_NO_THROW(SetPacketKey(a));
}

}  // namespace
