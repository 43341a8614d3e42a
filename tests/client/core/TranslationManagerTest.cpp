/*
 * Checks how a literal such as "_CHello|Hello" becomes the text shown, from splitting it at the
 * first bar to setting translated properties on components. Override files below data/locales are
 * collected with their bases first, their pages are merged, and the texts are then looked up by
 * language and namespace or applied through ITranslationTarget. Where no translation is found, the
 * English part of the literal is the answer. The installed manager, the switch callbacks and
 * GCurrentLanguage are process-wide, so tests that change them use TranslationStateTest, which
 * resets them; tests that set a packet key clear it themselves. Most file tests write their own
 * program folder, and the files must be there before the manager first asks for them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"
#include "tests/TestPaths.h"

namespace {

// Ends in a slash like TempProgram::Folder(), because the manager puts "data/locales/" directly
// behind the program folder.
const std::string FixtureProgram =
    SourceDir() + "/tests/client/core/data/translation/program/";

// Puts the process-wide translation state back after every test.
class TranslationStateTest : public ::testing::Test {
protected:
  // Starts from "en" whatever an earlier test left, since SwitchLanguage does nothing when an
  // unforced switch asks for the current language.
  void SetUp() override {
    FSavedLanguage = GCurrentLanguage;
    GCurrentLanguage = "en";
  }
  void TearDown() override {
    // The manager and the callbacks are dropped here because the callbacks capture local variables
    // of the test body by reference. Those are gone when TearDown runs, so a later switch must not
    // call them.
    SetTranslationManager(nullptr);
    SetLanguageSwitchCallbacks({});
    GCurrentLanguage = FSavedLanguage;
  }

private:
  std::string FSavedLanguage;
};

// A program folder of its own, for files a test writes.
class TempProgram {
public:
  // mkdtemp replaces the X characters inside the string, so the final name is read from the same
  // buffer afterwards. A constructor cannot use gtest's ASSERT macros, hence the exception. Only
  // data/locales is created; a test that needs another subfolder makes it first.
  TempProgram() {
    std::string pattern = (std::filesystem::temp_directory_path() / "translation-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    FFolder = pattern + "/";
    std::filesystem::create_directories(FFolder + "data/locales");
  }
  ~TempProgram() {
    // The overload with an error code reports failures without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(FFolder, ignored);
  }
  const std::string& Folder() const { return FFolder; }
  // Binary mode keeps enciphered bytes and line ends as they are. The stream creates no folders,
  // so the parent folder has to exist already.
  void Write(const std::string& relativePath, const std::string& text) const {
    std::ofstream(FFolder + relativePath, std::ios::binary) << text;
  }
  void WriteLocale(const std::string& fileName, const std::string& text) const {
    Write("data/locales/" + fileName, text);
  }

private:
  std::string FFolder;
};

// Wraps the pages in a root element and leaves out Inherits when there is no base. The inner text
// goes in unescaped, which lets a test pass broken XML on purpose.
std::string Pages(const std::string& inner, const std::string& inherits = "") {
  return "<loc:Pages xmlns:loc=\"quarnel-localization-1.0\"" +
         (inherits.empty() ? std::string() : " Inherits=\"" + inherits + "\"") + ">" + inner +
         "</loc:Pages>";
}

// Builds a page with one constant. Name and Value together form the key, so ConstantPage("N",
// "_CA", "A", "Ah") translates the literal "_CA|A" in namespace N to "Ah".
std::string ConstantPage(const std::string& ns, const std::string& name, const std::string& value,
                         const std::string& alt) {
  return "<loc:Page Namespace=\"" + ns + "\"><loc:Constants><loc:Constant Name=\"" + name +
         "\" Value=\"" + value + "\" Alt_Value=\"" + alt + "\"/></loc:Constants></loc:Page>";
}

}  // namespace

// ---- Literals and namespaces --------------------------------------------------------------------

TEST(TranslationLiteralTest, EnglishPartWithoutTranslation) {
  struct Case {
    const char* Literal;
    const char* Expected;
  };
  const Case cases[] = {
      {"_KApplicationTitle|Bidvane Desktop", "Bidvane Desktop"},
      {"_CChoice|Yes|No", "Yes|No"},  // only the first "|" splits
      {"No key at all", "No key at all"},
      {"|Leading bar", "Leading bar"},
      {"_CEmpty|", ""},
      {"", ""},
  };
  // Nothing can be found in an empty namespace, so Lookup has to fall back to the same English
  // part that DefaultTextOfLiteral cuts out.
  TTranslationNamespace empty;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Literal);
    EXPECT_EQ(DefaultTextOfLiteral(c.Literal), c.Expected);
    EXPECT_EQ(empty.Lookup(c.Literal), c.Expected);
  }
}

TEST_F(TranslationStateTest, WithoutManagerTranslateGivesEnglishPart) {
  SetTranslationManager(nullptr);
  // A language other than English is set to show that the fallback comes from the absent manager
  // and not from the language.
  GCurrentLanguage = "de";
  EXPECT_EQ(Translate("TFormTest", "_CHello|Hello"), "Hello");
  EXPECT_EQ(TranslateGlobal("_KGlobal|Global|more"), "Global|more");
  EXPECT_EQ(TranslateForLanguage("de", "", "plain"), "plain");
}

TEST(TranslationNamespaceTest, LookupComparesWholeLiteralsAndFirstKeyWins) {
  TTranslationNamespace texts;
  texts.Add("_CHello", "Hello", "Hallo");
  texts.Add("_CKeep", "Keep", "");  // no translation: the English text
  texts.Add("_CHello", "Hello", "Second Hallo");
  // The repeated key counts as an entry of its own, although the lookup below keeps giving the
  // first one's text.
  EXPECT_EQ(texts.Count(), 3);
  EXPECT_EQ(texts.Lookup("_CHello|Hello"), "Hallo");
  EXPECT_EQ(texts.Lookup("_CKeep|Keep"), "Keep");
  EXPECT_EQ(texts.Lookup("_chello|Hello"), "Hello");   // keys are case-sensitive
  EXPECT_EQ(texts.Lookup("_CHello|Hi"), "Hi");         // another English text, another key
  EXPECT_EQ(texts.Lookup("_KHello|Hello"), "Hello");   // the letter is part of the key
  // Without a bar the whole string is the English text, so the key part alone finds no translation
  // and comes back unchanged.
  EXPECT_EQ(texts.Lookup("_CHello"), "_CHello");
  texts.Clear();
  EXPECT_EQ(texts.Count(), 0);
  EXPECT_EQ(texts.Lookup("_CHello|Hello"), "Hello");
}

TEST(TranslationNamespaceTest, ManyKeysStayFindableAcrossGrowth) {
  TTranslationNamespace texts;
  for (int i = 0; i < 3000; ++i) texts.Add("_C" + std::to_string(i), "E" + std::to_string(i), "T" + std::to_string(i));
  // Added after 3000 other entries, the duplicate must still lose to the first "_C17|E17", even if
  // the storage was rearranged in between.
  texts.Add("_C17", "E17", "duplicate");
  // Checks every seventh key from 0 to 2996. Key 17 is not among them, so the next line looks it
  // up separately.
  for (int i = 0; i < 3000; i += 7) EXPECT_EQ(texts.Lookup("_C" + std::to_string(i) + "|E" + std::to_string(i)), "T" + std::to_string(i));
  EXPECT_EQ(texts.Lookup("_C17|E17"), "T17");
  // The last key added was 2999, so 3000 is unknown and gives its English part.
  EXPECT_EQ(texts.Lookup("_C3000|E3000"), "E3000");
}

TEST(TranslationManagerBaseTest, NamespaceKeysIgnoreCaseAndPersist) {
  TTranslationManager manager;
  TTranslationNamespace* form = manager.GetNamespace("de", "TFormTest");
  // The pointers are compared to show that both spellings lead to one object, not to two with
  // equal contents. GetNamespace creates what is missing, while FindNamespace below returns null
  // for it.
  EXPECT_EQ(manager.GetNamespace("DE", "tformtest"), form);
  EXPECT_NE(manager.GetNamespace("fr", "TFormTest"), form);
  EXPECT_NE(manager.GetNamespace("de", ""), form);
  EXPECT_EQ(manager.FindNamespace("De", "TFORMTEST"), form);
  EXPECT_EQ(manager.FindNamespace("de", "TFormOther"), nullptr);
  // Adding through the pointer from the first call must show up in the manager's own lookup, so
  // the object has to stay in place while further namespaces are made.
  form->Add("_CHello", "Hello", "Hallo");
  EXPECT_EQ(manager.TranslateLiteral("de", "TFORMTEST", "_CHello|Hello"), "Hallo");
  EXPECT_EQ(manager.TranslateLiteral("fr", "TFormTest", "_CHello|Hello"), "Hello");
}

// ---- Override files -----------------------------------------------------------------------------

TEST_F(TranslationStateTest, OverrideFilesWithInheritance) {
  // Translate and TranslateGlobal take no manager, so it has to be installed for the whole
  // process.
  SetTranslationManager(std::make_unique<TQuarnelTranslationManager>(FixtureProgram));
  GCurrentLanguage = "de";
  struct Case {
    const char* Namespace;
    const char* Literal;
    const char* Expected;
  };
  // A translation counts only if key and English text both match. That is why _CBye can carry two
  // of them, one for "Bye" and one for "Goodbye", and why "_CHello|Hi" stays English.
  const Case cases[] = {
      {"TFormTest", "_CHello|Hello", "Hallo"},                 // the derived file replaces
      {"TFormTest", "_CBye|Bye", "Tschüss"},                   // the base's entry stays
      {"TFormTest", "_CBye|Goodbye", "Auf Wiedersehen"},       // a new English text is added
      {"TFormTest", "_CHello|Hi", "Hi"},                       // English differs: no translation
      {"TFormTest", "_CNew|New", "Neu & frisch"},
      {"TFormTest", "_CTwice|First", "Erste (Basis)"},
      {"TFormTest", "_CTwice|Second", "Zweite"},               // the entry with the same Value
      {"TFormTest", "_CSave|Save changes?\r\nThey will be lost otherwise.",
       "Änderungen speichern?\r\nSonst gehen sie verloren."},
      {"TFormTest", "_CLineFeed|One\r\nTwo", "Eins\r\nZwei"},
      {"TFormTest", "_AColor|Red", "Rot (de)"},               // array items by position
      {"TFormTest", "_AColor|Green\\nGrass", "Grün\\nGras"},  // no line breaks in arrays
      {"TFormTest", "_CSecondPage|Second page", "Second page"},  // one page per file
      {"", "_KGlobal|Global", "Allgemein"},
      {"TFormOther", "_CHello|Hello", "Hello"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Literal);
    EXPECT_EQ(Translate(c.Namespace, c.Literal), c.Expected);
  }
  EXPECT_EQ(TranslateGlobal("_KGlobal|Global"), "Allgemein");
  EXPECT_EQ(TranslateForLanguage("en", "TFormTest", "_CHello|Hello"), "Hello");
  EXPECT_EQ(TranslateForLanguage("fr", "TFormTest", "_CHello|Hello"), "Hello");  // no file
  // A missing base file leaves the derived file's own pages.
  EXPECT_EQ(TranslateForLanguage("pt", "TFormTest", "_CHello|Hello"), "Olá");
  EXPECT_EQ(TranslateForLanguage("pt", "TFormTest", "_CEmpty|Empty"), "Empty");
  EXPECT_EQ(TranslateForLanguage("pt", "TFormTest", "_CBye|Bye"), "Bye");
}

TEST_F(TranslationStateTest, NamespaceCaseSelectsOneObjectButPagesMatchExactly) {
  TQuarnelTranslationManager manager(FixtureProgram);
  // The page of "tformtest" is another page than the one of "TFormTest".
  EXPECT_EQ(manager.TranslateLiteral("de", "tformtest", "_CHello|Hello"), "Falsche Seite");
  // The object made for "tformtest" now also serves "TFormTest".
  EXPECT_EQ(manager.GetNamespace("de", "TFormTest"), manager.GetNamespace("de", "tformtest"));
  // The spelling asked for first decides which page fills the shared object; the later request
  // with the exact page name no longer changes it.
  EXPECT_EQ(manager.TranslateLiteral("de", "TFormTest", "_CHello|Hello"), "Falsche Seite");

  // A new manager has no namespace objects yet, so this time the spelling "TFormTest" picks the
  // page.
  TQuarnelTranslationManager fresh(FixtureProgram);
  EXPECT_EQ(fresh.TranslateLiteral("de", "TFormTest", "_CHello|Hello"), "Hallo");
}

TEST_F(TranslationStateTest, FileListKeepsBasesFirst) {
  TQuarnelTranslationManager manager(FixtureProgram);
  TQuarnelTranslationFileList& files = manager.GetFileList("de");
  // ASSERT stops the test here if the count is wrong, before the indexed calls below reach past
  // the end of the list.
  ASSERT_EQ(files.Count(), 2);
  // Bases come first so that files applied in list order let the derived entries replace the
  // inherited ones.
  EXPECT_EQ(ExtractFileName(files.FileNames(0)), "base.ovr");
  EXPECT_EQ(ExtractFileName(files.FileNames(1)), "de.ovr");
  // Comparing addresses shows that the language id ignores case and that the list is built once. A
  // language without a file gives an empty list, not an error.
  EXPECT_EQ(&manager.GetFileList("DE"), &files);
  EXPECT_EQ(manager.GetFileList("xx").Count(), 0);
}

TEST_F(TranslationStateTest, InheritsChainsThroughSubfolders) {
  TempProgram program;
  std::filesystem::create_directories(program.Folder() + "data/locales/common");
  program.WriteLocale("common/root.ovr",
                      Pages(ConstantPage("N", "_CA", "A", "root A") + "<loc:Page Namespace=\"M\"/>"));
  // Inherits is resolved from the folder of the file that names it: "root.ovr" here means
  // common/root.ovr, while de.ovr has to write "common/middle.ovr".
  program.WriteLocale("common/middle.ovr", Pages(ConstantPage("N", "_CB", "B", "middle B"), "root.ovr"));
  program.WriteLocale("de.ovr", Pages(ConstantPage("N", "_CA", "A", "top A"), "common/middle.ovr"));
  TQuarnelTranslationManager manager(program.Folder());
  // _CA stands in root.ovr and in de.ovr and the derived text wins. _CB stands only in the middle
  // file and is inherited. The count of 3 is root, middle and de.
  EXPECT_EQ(manager.TranslateLiteral("de", "N", "_CA|A"), "top A");
  EXPECT_EQ(manager.TranslateLiteral("de", "N", "_CB|B"), "middle B");
  EXPECT_EQ(manager.GetFileList("de").Count(), 3);
}

// ---- Failures -----------------------------------------------------------------------------------

TEST_F(TranslationStateTest, InheritanceCycleEndsWithAClearErrorOnce) {
  TempProgram program;
  // The chain runs de, a, b and back to a, so the message must name a.ovr, the first file reached
  // twice, and not de.ovr. Writing "./b.ovr" adds a path that is spelled differently but means the
  // file beside it. fr.ovr is the shortest cycle, a file that names itself.
  program.WriteLocale("de.ovr", Pages(ConstantPage("N", "_CA", "A", "Ah"), "a.ovr"));
  program.WriteLocale("a.ovr", Pages("", "./b.ovr"));
  program.WriteLocale("b.ovr", Pages("", "a.ovr"));
  program.WriteLocale("fr.ovr", Pages(ConstantPage("N", "_CA", "A", "Â"), "fr.ovr"));
  TQuarnelTranslationManager manager(program.Folder());
  try {
    manager.TranslateLiteral("de", "N", "_CA|A");
    FAIL() << "no error for the cycle";
  } catch (const ETranslationError& error) {
    EXPECT_NE(std::string(error.what()).find("a.ovr\" inherits from itself"), std::string::npos)
        << error.what();
  }
  // Raised at the first lookup only; afterwards the English texts show.
  EXPECT_EQ(manager.TranslateLiteral("de", "N", "_CA|A"), "A");
  // The error belongs to the language, not to the namespace: another namespace of "de" does not
  // raise it again. "fr" has not been asked yet, so its own error still comes once.
  EXPECT_EQ(manager.TranslateLiteral("de", "Other", "_CA|A"), "A");
  EXPECT_THROW(manager.TranslateLiteral("fr", "N", "_CA|A"), ETranslationError);
  EXPECT_EQ(manager.TranslateLiteral("fr", "N", "_CA|A"), "A");
}

TEST_F(TranslationStateTest, BrokenOverrideFilesRaiseTheirLayersError) {
  TempProgram program;
  // The key is process-wide and not reset by the fixture, so the test clears it at its end.
  SetPacketKey("translation test key");
  // Plain text where an enciphered file is expected.
  program.WriteLocale("de.ovr", Pages(ConstantPage("N", "_CA", "A", "Ah")));
  // Enciphered text that does not expand: a container with a bad checksum.
  std::string container = CompressString(std::string(400, 'x'), true);
  // XOR with 0x55 changes the byte whatever its value was. The damage is done before enciphering,
  // so deciphering works and the failure comes from expanding the container.
  container[container.size() - 1] ^= 0x55;
  program.WriteLocale("fr.ovr", EncryptString(container));
  // A page whose XML is broken: the DOM reports it when the page is parsed.
  program.WriteLocale("pt.ovr", Pages("<loc:Page Namespace=\"N\"><loc:Constants></loc:Page>"));

  // The second argument makes the manager expect enciphered files. Each file fails in a different
  // layer: de.ovr in the cipher, fr.ovr in the decompression. pt.ovr is plain text and is
  // therefore left to the second manager.
  TQuarnelTranslationManager enciphered(program.Folder(), true);
  EXPECT_THROW(enciphered.TranslateLiteral("de", "N", "_CA|A"), ETwofishError);
  EXPECT_EQ(enciphered.TranslateLiteral("de", "N", "_CA|A"), "A");
  EXPECT_THROW(enciphered.TranslateLiteral("fr", "N", "_CA|A"), ECompressError);
  EXPECT_EQ(enciphered.TranslateLiteral("fr", "N", "_CA|A"), "A");

  TQuarnelTranslationManager plain(program.Folder());
  EXPECT_THROW(plain.TranslateLiteral("pt", "N", "_CA|A"), EXMLParseError);
  EXPECT_EQ(plain.TranslateLiteral("pt", "N", "_CA|A"), "A");
  EXPECT_EQ(plain.TranslateLiteral("pt", "Other", "_CA|A"), "A");  // other pages still parse
  ClearPacketKey();
}

TEST_F(TranslationStateTest, EncipheredOverrideFilesAreReadWhenTheFlagIsSet) {
  TempProgram program;
  SetPacketKey("translation test key");
  // Written by compressing first and enciphering second, so reading has to decipher and then
  // expand. The base file is enciphered as well, since the flag applies to inherited files too.
  const std::string xml = Pages(ConstantPage("N", "_CA", "A", "Ä"), "base.ovr");
  program.WriteLocale("de.ovr", EncryptString(CompressString(xml, true)));
  program.WriteLocale("base.ovr",
                      EncryptString(CompressString(Pages(ConstantPage("N", "_CB", "B", "Be")), true)));
  TQuarnelTranslationManager manager(program.Folder(), true);
  EXPECT_EQ(manager.TranslateLiteral("de", "N", "_CA|A"), "Ä");
  EXPECT_EQ(manager.TranslateLiteral("de", "N", "_CB|B"), "Be");
  // Backslashes in the path reach the same file as slashes, and the text comes back byte for byte.
  EXPECT_EQ(ReadDataFile(program.Folder() + "data\\locales\\de.ovr", true), xml);
  ClearPacketKey();
  EXPECT_THROW(ReadDataFile(program.Folder() + "data/locales/none.ovr", false), EInOutError);
}

TEST_F(TranslationStateTest, LanguageIdsNeverLeaveTheLocalesFolder) {
  TempProgram program;
  // This file lies exactly where data/locales/../evil.ovr leads. If the language id were simply
  // joined into the path, the lookup would give "escaped" instead of "A".
  program.Write("data/evil.ovr", Pages(ConstantPage("N", "_CA", "A", "escaped")));
  TQuarnelTranslationManager manager(program.Folder());
  EXPECT_EQ(manager.TranslateLiteral("../evil", "N", "_CA|A"), "A");
  EXPECT_EQ(manager.OverrideFileName("de"), program.Folder() + "data/locales/de.ovr");
}

// ---- Merging pages ------------------------------------------------------------------------------

TEST(MergeOverridePageTest, AltAttributesReplaceAndNewEntriesAppend) {
  TXMLDocument target = TXMLDocument::Create();
  // The target has an old translation for item A, none for B and no item X. The source thus covers
  // the three outcomes: a replaced, an added and an appended translation.
  target.LoadXML(
      "<root xmlns:loc='quarnel-localization-1.0'><loc:Page><loc:Object Name='F' Caption='C' "
      "Alt_Caption='old' Hint='H'><loc:Property Name='Columns'><loc:Item Caption='A' "
      "Alt_Caption='a-old'/><loc:Item Caption='B'/></loc:Property></loc:Object></loc:Page></root>");
  TXMLDocument source = TXMLDocument::Create();
  source.LoadXML(
      "<root xmlns:loc='quarnel-localization-1.0'><loc:Page><loc:Object Name='F' Caption='C' "
      "Alt_Caption='new' Hint='ignored'><loc:Property Name='Columns'><loc:Item Caption='A' "
      "Alt_Caption='a-new'/><loc:Item Caption='B' Alt_Caption='b-new'/><loc:Item Caption='X' "
      "Alt_Caption='x-new'/></loc:Property></loc:Object><loc:Object Name='G'/></loc:Page></root>");
  MergeOverridePage(target.DocumentElement(), source.DocumentElement());
  // The queries below use the loc: prefix, which XPath can resolve only after it has been declared
  // on the document.
  target.SetSelectionNamespaces("xmlns:loc='quarnel-localization-1.0'");
  const TXMLNode root = target.DocumentElement();
  // The source's page was merged into the existing one and not appended as a second page.
  EXPECT_EQ(root.SelectNodes("loc:Page").Count(), 1);
  const TXMLNode object = root.SelectSingleNode("loc:Page/loc:Object[@Name='F']");
  EXPECT_EQ(object.GetAttribute("Alt_Caption"), "new");
  EXPECT_EQ(object.GetAttribute("Hint"), "H");  // only Alt_ attributes travel
  const TXMLNodeList items = object.SelectNodes("loc:Property/loc:Item");
  // Two items were in the target. The third is X, which the target lacked, so it came over with
  // its Caption.
  ASSERT_EQ(items.Count(), 3);
  EXPECT_EQ(items.Item(0).GetAttribute("Alt_Caption"), "a-new");
  EXPECT_EQ(items.Item(1).GetAttribute("Alt_Caption"), "b-new");
  EXPECT_EQ(items.Item(2).GetAttribute("Caption"), "X");
  EXPECT_TRUE(root.SelectSingleNode("loc:Page/loc:Object[@Name='G']"));
}

// ---- Applying a page to components --------------------------------------------------------------

namespace {

// A component with a fixed set of typed properties, recording what was set.
class FakeComponent : public ITranslationTarget {
public:
  FakeComponent(std::string className, std::string name) : FClass(std::move(className)), FName(std::move(name)) {}

  std::string ComponentClassName() const override { return FClass; }
  std::string ComponentName() const override { return FName; }
  // The interface hands out an owning pointer, but the components belong to the test. A Proxy is
  // returned instead, so freeing it leaves the component alone. Only direct children are searched,
  // and an unknown name gives null.
  std::unique_ptr<ITranslationTarget> FindOwnedComponent(const std::string& name) override {
    for (FakeComponent* owned : Owned)
      if (owned->FName == name) return std::make_unique<Proxy>(*owned);
    return nullptr;
  }
  // A name that is not in Kinds counts as a property the component does not have, so a test lists
  // just those it wants to be set.
  TTranslatedPropertyKind PropertyKind(const std::string& name) override {
    const auto found = Kinds.find(name);
    return found == Kinds.end() ? TTranslatedPropertyKind::tpkNone : found->second;
  }
  // Offers both ways to refuse a value, returning false and throwing. Both are checked before the
  // value is recorded, so a refused property never appears in Values.
  bool SetProperty(const std::string& name, const TTranslatedValue& value) override {
    if (name == FailingProperty) return false;
    if (name == ThrowingProperty) throw std::runtime_error("refused");
    Values[name] = value;
    return true;
  }
  TTranslatedListKind ListKind() override { return List; }
  int ListCount() override { return static_cast<int>(Items.size()); }
  // at() throws for an index past the end, so a translation with more items than the list has
  // would fail the test instead of writing beyond it.
  void SetListItem(int index, const std::string& text) override { Items.at(static_cast<size_t>(index)) = text; }
  // Only counts the calls; the recorded values and items stay as they are.
  void RestoreUntranslated() override { ++Restored; }

  std::map<std::string, TTranslatedPropertyKind> Kinds;
  std::map<std::string, TTranslatedValue> Values;
  // Not owned: the components must outlive the use of their parent.
  std::vector<FakeComponent*> Owned;
  TTranslatedListKind List = TTranslatedListKind::tlkNone;
  std::vector<std::string> Items;
  std::string FailingProperty;
  std::string ThrowingProperty;
  int Restored = 0;

private:
  // Forwards to a component that the test owns.
  class Proxy : public ITranslationTarget {
  public:
    // Keeps a reference, so the component has to outlive the proxy. Calls reach the component
    // itself, which is why a test can read the recorded changes there.
    explicit Proxy(FakeComponent& target) : FTarget(target) {}
    std::string ComponentClassName() const override { return FTarget.ComponentClassName(); }
    std::string ComponentName() const override { return FTarget.ComponentName(); }
    std::unique_ptr<ITranslationTarget> FindOwnedComponent(const std::string& n) override { return FTarget.FindOwnedComponent(n); }
    TTranslatedPropertyKind PropertyKind(const std::string& n) override { return FTarget.PropertyKind(n); }
    bool SetProperty(const std::string& n, const TTranslatedValue& v) override { return FTarget.SetProperty(n, v); }
    TTranslatedListKind ListKind() override { return FTarget.ListKind(); }
    int ListCount() override { return FTarget.ListCount(); }
    void SetListItem(int i, const std::string& t) override { FTarget.SetListItem(i, t); }
    void RestoreUntranslated() override { FTarget.RestoreUntranslated(); }

  private:
    FakeComponent& FTarget;
  };

  std::string FClass;
  std::string FName;
};

// The attributes of FormKinds each try another conversion or rule, with Alt_ texts where a
// translation exists. The list has three columns for a component with two, the combo box one line
// for a component with three, and ButtonMissing names a control the form does not own.
const char* ComponentPage = R"(
<loc:Pages xmlns:loc="quarnel-localization-1.0">
  <loc:Page Namespace="TFormKinds">
    <loc:Object Class="TFormKinds" Name="FormKinds" Caption="Kinds" Alt_Caption="Arten"
        Width="300" Alt_Width="320" Tag="abc" Accelerator="" Alt_Accelerator="Q" Mark="Ämark"
        Ratio="1,5" Big="9000000000" Unknown="x" Alt_Unknown="y" Empty="E" Alt_Empty="">
      <loc:Object Class="TListView" Name="ListViewItems">
        <loc:Property Name="Columns">
          <loc:Item Caption="Name" Alt_Caption="Bezeichnung"/>
          <loc:Item Caption="Size"/>
          <loc:Item Caption="Extra" Alt_Caption="Zusatz"/>
        </loc:Property>
      </loc:Object>
      <loc:Object Class="TComboBox" Name="ComboBoxKind">
        <loc:Property Name="Items.Strings">
          <loc:PropertyItem Value="One" Alt_Value="Eins"/>
        </loc:Property>
      </loc:Object>
      <loc:Object Class="TButton" Name="ButtonMissing" Caption="Gone" Alt_Caption="Weg"/>
    </loc:Object>
  </loc:Page>
  <loc:Page Namespace="TFormFailing">
    <loc:Object Name="FormFailing" Caption="x" Alt_Caption="y"/>
  </loc:Page>
</loc:Pages>)";

}  // namespace

TEST_F(TranslationStateTest, ApplyingAPageConvertsByPropertyKind) {
  TempProgram program;
  program.WriteLocale("de.ovr", ComponentPage);
  TQuarnelTranslationManager manager(program.Folder());
  TFormatSettings settings = FormatSettings();
  settings.DecimalSeparator = ',';
  // The scope makes the decimal comma current for this test and ends with it. With a point as
  // separator, "1,5" would not read as 1.5.
  TFormatSettingsScope scope(settings);

  FakeComponent form("TFormKinds", "FormKinds");
  // Unknown is left out, so it has no kind and must be skipped without an error. Class and Name
  // are listed on purpose: their absence from Values then shows that the page's identifying
  // attributes are not applied, rather than that the component lacks them.
  form.Kinds = {{"Caption", TTranslatedPropertyKind::tpkString},
                {"Width", TTranslatedPropertyKind::tpkInteger},
                {"Tag", TTranslatedPropertyKind::tpkInteger},
                {"Accelerator", TTranslatedPropertyKind::tpkChar},
                {"Mark", TTranslatedPropertyKind::tpkChar},
                {"Ratio", TTranslatedPropertyKind::tpkFloat},
                {"Big", TTranslatedPropertyKind::tpkInt64},
                {"Empty", TTranslatedPropertyKind::tpkString},
                {"Class", TTranslatedPropertyKind::tpkString},
                {"Name", TTranslatedPropertyKind::tpkString}};
  FakeComponent list("TListView", "ListViewItems");
  // The list kind tells the manager how to treat the property: columns come from the page's
  // Columns items, lines from Items.Strings.
  list.List = TTranslatedListKind::tlkColumns;
  list.Items = {"Name", "Size"};
  FakeComponent combo("TComboBox", "ComboBoxKind");
  combo.List = TTranslatedListKind::tlkLines;
  combo.Items = {"One", "Two", "Three"};
  form.Owned = {&list, &combo};

  manager.TranslateComponent("de", form);
  EXPECT_EQ(form.Values.at("Caption").Text, "Arten");
  // Alt_Width="320" wins over the attribute's own Width="300". Tag has no Alt_ attribute, so its
  // own text "abc" is what gets converted.
  EXPECT_EQ(form.Values.at("Width").Integer, 320);
  EXPECT_EQ(form.Values.at("Tag").Integer, 0);            // not a number
  EXPECT_EQ(form.Values.count("Accelerator"), 0u);        // own text empty: left alone
  EXPECT_EQ(form.Values.at("Mark").Text, "Ä");            // the first character
  EXPECT_DOUBLE_EQ(form.Values.at("Ratio").Float, 1.5);   // the locale's separator
  EXPECT_EQ(form.Values.at("Big").Integer, 9000000000LL);
  EXPECT_EQ(form.Values.at("Empty").Text, "E");           // empty Alt_: the attribute's text
  EXPECT_EQ(form.Values.count("Class"), 0u);
  EXPECT_EQ(form.Values.count("Name"), 0u);
  // "Size" has no Alt_Caption and keeps its text, and the third column "Zusatz" finds no place in
  // a list of two and is dropped.
  EXPECT_EQ((std::vector<std::string>{"Bezeichnung", "Size"}), list.Items);
  // The page has one line for three items, so the remaining two stay untouched.
  EXPECT_EQ((std::vector<std::string>{"Eins", "Two", "Three"}), combo.Items);
  EXPECT_EQ(form.Restored, 0);

  // No page for the language: the texts from before any translation come back.
  manager.TranslateComponent("fr", form);
  EXPECT_EQ(form.Restored, 1);
  // A namespace given explicitly is used instead of the class name.
  FakeComponent other("TSomethingElse", "FormKinds");
  other.Kinds = form.Kinds;
  manager.TranslateComponentAs("de", "TFormKinds", other);
  EXPECT_EQ(other.Values.at("Caption").Text, "Arten");
}

TEST_F(TranslationStateTest, AFailedPropertyNamesPropertyAndControl) {
  TempProgram program;
  program.WriteLocale("de.ovr", ComponentPage);
  TQuarnelTranslationManager manager(program.Folder());
  // Runs once with a property that returns false and once with one that throws. Both must give the
  // same message, in which the component's own text "refused" does not appear.
  for (bool throwing : {false, true}) {
    FakeComponent form("TFormFailing", "FormFailing");
    form.Kinds = {{"Caption", TTranslatedPropertyKind::tpkString}};
    (throwing ? form.ThrowingProperty : form.FailingProperty) = "Caption";
    try {
      manager.TranslateComponent("de", form);
      FAIL() << "no error";
    } catch (const ETranslationError& error) {
      EXPECT_STREQ(error.what(),
                   "An error occurred while setting the property \"Caption\" for the control "
                   "\"FormFailing\"");
    }
  }
}

// ---- Languages ----------------------------------------------------------------------------------

TEST(TranslationLanguageTest, WindowsLanguageIdsOfLocales) {
  struct Case {
    const char* Locale;
    int Id;
  };
  // In these ids the low ten bits are the language and the bits above them the regional variant:
  // 0x0C0C is language 0x0C, French, with variant 3, Canada. A hyphen works like an underscore,
  // and encoding and modifier, as in "pt_BR.utf8@euro", play no part.
  const Case cases[] = {{"de_DE.UTF-8", 0x0407}, {"en_US", 0x0409},      {"fr-CA", 0x0C0C},
                        {"pt_BR.utf8@euro", 0x0416}, {"ja_JP", 0x0411}, {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Locale);
    EXPECT_EQ(WindowsLanguageIdOfLocale(c.Locale), c.Id);
  }
  // 0x3FF masks the language bits. They must be zero for an unknown language; the variant bits are
  // left open here.
  EXPECT_EQ(WindowsLanguageIdOfLocale("zz_QQ") & 0x3FF, 0);
}

TEST_F(TranslationStateTest, FindAndDefaultLanguage) {
  TQuarnelTranslationManager manager(FixtureProgram);
  // A number is matched by language id: 7 is German and hexadecimal C is French. Ids that are not
  // in the list fall back to "en", as does an id with quotes in it.
  EXPECT_EQ(manager.FindLanguage("7"), "de");
  EXPECT_EQ(manager.FindLanguage("de"), "de");
  EXPECT_EQ(manager.FindLanguage("$C"), "fr");  // the number forms of StrToInt
  EXPECT_EQ(manager.FindLanguage("99"), "en");
  EXPECT_EQ(manager.FindLanguage("xx"), "en");
  EXPECT_EQ(manager.FindLanguage(""), "en");
  EXPECT_EQ(manager.FindLanguage("\"de\" or 1=1"), "en");

  struct Variable {
    const char* Name;
    std::optional<std::string> Saved;
  };
  std::vector<Variable> variables = {{"LC_ALL", {}}, {"LC_MESSAGES", {}}, {"LANG", {}}};
  // The variables of the machine running the test are saved and removed, so that only the values
  // set below decide. The text is copied into Saved before unsetenv, after which the pointer from
  // getenv may no longer be valid.
  for (Variable& v : variables) {
    if (const char* value = std::getenv(v.Name)) v.Saved = value;
    unsetenv(v.Name);
  }
  setenv("LANG", "fr_FR.UTF-8", 1);
  EXPECT_EQ(manager.GetDefaultLanguage(), "fr");
  setenv("LC_MESSAGES", "de_AT.UTF-8", 1);  // the messages locale comes before LANG
  // The list has "de", not Austrian German, so a locale is matched by its language and not by its
  // region.
  EXPECT_EQ(manager.GetDefaultLanguage(), "de");
  // LC_ALL comes before the other two, which are still set. Swedish is not offered, so the result
  // is "en" and not the next variable's language.
  setenv("LC_ALL", "sv_SE.UTF-8", 1);  // not in the list
  EXPECT_EQ(manager.GetDefaultLanguage(), "en");
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(manager.GetDefaultLanguage(), "en");
  for (Variable& v : variables) {
    if (v.Saved) setenv(v.Name, v.Saved->c_str(), 1);
    else unsetenv(v.Name);
  }

  // This folder has no language list. Even a plain "de" then raises the file error instead of
  // falling back to "en".
  TempProgram empty;
  TQuarnelTranslationManager withoutList(empty.Folder());
  EXPECT_THROW(withoutList.FindLanguage("de"), EInOutError);
}

TEST_F(TranslationStateTest, SwitchLanguageRunsItsStepsInOrder) {
  SetTranslationManager(std::make_unique<TQuarnelTranslationManager>(FixtureProgram));
  std::vector<std::string> steps;
  TLanguageSwitchCallbacks callbacks;
  callbacks.ShowHourglass = [&] { steps.push_back("hourglass"); };
  callbacks.RestoreCursor = [&] { steps.push_back("cursor"); };
  // Also records GCurrentLanguage, to show that the new language is already in force when this
  // step runs.
  callbacks.LanguageChanged = [&](const std::string& language) {
    steps.push_back("folder " + language + " " + GCurrentLanguage);
  };
  callbacks.RefreshAllForms = [&] { steps.push_back("forms " + GetApplicationTitle()); };
  callbacks.StoreUserLanguage = [&](const std::string& language, bool save) {
    steps.push_back("store " + language + (save ? " saved" : ""));
  };
  SetLanguageSwitchCallbacks(callbacks);

  // SetUp made "en" current and the second argument does not force the switch, so no step runs,
  // not even the hourglass.
  SwitchLanguage("en", false, true);  // already current
  EXPECT_TRUE(steps.empty());
  SwitchLanguage("de", false, true);
  EXPECT_EQ((std::vector<std::string>{"hourglass", "folder de de", "forms Bidvane Desktop",
                                      "store de saved", "cursor"}),
            steps);
  steps.clear();
  InitLanguage("de");  // forced even though current, not saved
  EXPECT_EQ((std::vector<std::string>{"hourglass", "folder de de", "forms Bidvane Desktop",
                                      "store de", "cursor"}),
            steps);

  // A failing step still puts the cursor back and stores nothing.
  steps.clear();
  // The steps before the failure have run, so "folder fr fr" is recorded. The store step after it
  // is not reached, but the cursor is restored before the exception leaves SwitchLanguage.
  callbacks.RefreshAllForms = [&] { throw EQuarnelError("form failed"); };
  SetLanguageSwitchCallbacks(callbacks);
  EXPECT_THROW(SwitchLanguage("fr", false, true), EQuarnelError);
  EXPECT_EQ((std::vector<std::string>{"hourglass", "folder fr fr", "cursor"}), steps);
}

TEST_F(TranslationStateTest, FinalizeFreesTheManagerAndClearsTheLanguage) {
  InitializeTranslation();
  // ASSERT, because the next line dereferences the pointer.
  ASSERT_NE(TranslationManager(), nullptr);
  EXPECT_FALSE(TranslationManager()->EncipheredFiles());
  FinalizeTranslation();
  // After finalizing there is neither a manager nor a language, yet Translate still has to answer
  // with the English part.
  EXPECT_EQ(TranslationManager(), nullptr);
  EXPECT_EQ(GCurrentLanguage, "");
  EXPECT_EQ(Translate("TFormTest", "_CHello|Hello"), "Hello");
}
