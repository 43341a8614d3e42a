/*
 * Runs the spelling checker over a headless browser page with a scripted dialog in place of the
 * user. The fixture gives every test a fresh folder tree, where "program" holds the word lists
 * shipped to the user and "user" the private copy. A test loads a body, queues the answers, starts
 * CheckWebBrowser, and then compares the words asked, the resulting page and the dictionary file.
 * The English hunspell dictionary has to be installed on the system, because it decides which
 * words are unknown.
 */
#include "client/shell/UnitGlobalSpellChecker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/browser/HeadlessBrowser.h"

namespace fs = std::filesystem;

namespace {

// Answers from a queue and keeps the words it was asked about.
class TScriptedSpellingDialog : public ISpellingDialog {
public:
  struct TAnswer {
    TSpellingAnswer Answer;
    std::string Replacement;
  };
  // Taken from the front, one for each question, so the order must match the order of the unknown
  // words on the page.
  std::deque<TAnswer> Answers;
  std::vector<std::string> Asked;
  std::vector<std::string> EndMessages;

  // With the queue empty the answer is cancel, so an unexpected question ends the check and shows
  // up in Asked. The replacement is touched only when the script has one, otherwise the caller's
  // text stays.
  TSpellingAnswer Ask(const std::string& word, const std::vector<std::string>&, std::string& replacement) override {
    Asked.push_back(word);
    if (Answers.empty()) return TSpellingAnswer::saCancel;
    TAnswer answer = Answers.front();
    Answers.pop_front();
    if (!answer.Replacement.empty()) replacement = answer.Replacement;
    return answer.Answer;
  }
  void ShowEndMessage(const std::string& text) override { EndMessages.push_back(text); }
};

// Reads the bytes as they are, because the tests compare the CR LF line ends too. A file that
// cannot be opened gives an empty string.
std::string ReadDictionaryFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class SpellCheckerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps parallel runs apart, and anything left under the same id is removed
    // first.
    Root = fs::temp_directory_path() / ("spelling-" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root / "program");
    fs::create_directories(Root / "user");
    Checker.SetSystemDictionaries("/usr/share/hunspell/", "en_US");
    Checker.SetDictionaryFolder((Root / "program").string());
    Checker.SetUserName("alice");
    Checker.SetDialog(&Dialog);
    Browser.LoadHTML("<html><body></body></html>", "");
  }
  void TearDown() override { fs::remove_all(Root); }

  fs::path Root;
  TGlobalSpellCheckerMSHTML Checker;
  TScriptedSpellingDialog Dialog;
  HeadlessBrowser Browser;
};

TEST(SpellingWordsTest, WordsWithoutLettersAndTheSpaceTokenAreNeverReported) {
  TGlobalSpellChecker checker;
  // A word with at least one letter, such as "x2", is checked, while digits and punctuation alone
  // are not.
  const std::pair<const char*, bool> cases[] = {
      {"2024", true}, {"--", true}, {"{Space}{Space}", true}, {"12.5", true},
      {"hello", false}, {"x2", false}, {"{Space}", false}};
  for (const auto& [word, ignored] : cases) EXPECT_EQ(checker.ShouldIgnoreWord(word), ignored) << word;
  // With the option off nothing is ignored, not even plain numbers.
  checker.SkipWordsWithoutLetters = false;
  for (const auto& [word, ignored] : cases) EXPECT_FALSE(checker.ShouldIgnoreWord(word)) << word;

  std::vector<std::string> words;
  // Apostrophes inside a word belong to it, straight or curly, while quotes around a word are cut
  // off. Percent signs and hyphens separate words, and numbers are still returned here because
  // leaving them out is the job of ShouldIgnoreWord.
  for (const auto& word : SplitSpellingWords("Don't stop, 2024 %FirstName%-it\xE2\x80\x99s 'quoted'"))
    words.push_back(word.Text);
  const std::vector<std::string> expected = {"Don't", "stop", "2024", "FirstName", "it\xE2\x80\x99s", "quoted"};
  EXPECT_EQ(words, expected);
}

TEST_F(SpellCheckerTest, UnknownWordsGoToTheDialogAndItsAnswersChangeThePage) {
  Checker.ConfigureUserFolder((Root / "user").string());
  Browser.SetBodyHTML("<p>Teh cat sat on <b>Teh</b> mat, wrold peace 2024 with Zorvix.</p>");
  // Change-all also corrects the second "Teh" inside the bold element, so three answers serve four
  // unknown words.
  Dialog.Answers = {{TSpellingAnswer::saChangeAll, "The"},
                    {TSpellingAnswer::saChange, "world"},
                    {TSpellingAnswer::saAdd, ""}};
  Checker.SetShowEndMessage(true);
  EXPECT_TRUE(Checker.CheckWebBrowser(Browser));
  EXPECT_EQ(Dialog.Asked, (std::vector<std::string>{"Teh", "wrold", "Zorvix"}));
  EXPECT_EQ(Browser.GetBodyHTML(), "<p>The cat sat on <b>The</b> mat, world peace 2024 with Zorvix.</p>");
  EXPECT_EQ(Dialog.EndMessages, (std::vector<std::string>{"The spelling check is complete."}));
  // The added word is already in the file when the check returns. The file name comes from the
  // user name set in SetUp.
  EXPECT_EQ(ReadDictionaryFile(Root / "user/alice.adu"), "Zorvix\r\n");
  // The current range exists only while a word is being examined.
  EXPECT_EQ(Checker.GetCurrentRange(), nullptr);

  // Nothing left to ask; a later speller reads the added word from the user's list.
  Dialog.Asked.clear();
  EXPECT_TRUE(Checker.CheckWebBrowser(Browser));
  EXPECT_TRUE(Dialog.Asked.empty());
  TGlobalSpellChecker later;
  later.SetSystemDictionaries("/usr/share/hunspell/", "xx_XX");  // no such dictionary: English
  later.AddCustomDictionary((Root / "user/alice.adu").string());
  EXPECT_TRUE(later.IsCorrect("Zorvix"));
  // A similar word stays unknown, so the list accepts exactly what was added.
  EXPECT_FALSE(later.IsCorrect("Zorvax"));
}

TEST_F(SpellCheckerTest, CancelEndsTheCheckAndIgnoreAllKeepsForTheSession) {
  Browser.SetBodyHTML("<p>qwzx one qwzx two vbnm</p>");
  Dialog.Answers = {{TSpellingAnswer::saIgnoreAll, ""}, {TSpellingAnswer::saCancel, ""}};
  Checker.SetShowEndMessage(true);
  EXPECT_FALSE(Checker.CheckWebBrowser(Browser));
  // The second "qwzx" is passed over without a question, and the cancel at "vbnm" makes the check
  // return false without the end message.
  EXPECT_EQ(Dialog.Asked, (std::vector<std::string>{"qwzx", "vbnm"}));
  EXPECT_TRUE(Dialog.EndMessages.empty());
  EXPECT_EQ(Browser.GetBodyHTML(), "<p>qwzx one qwzx two vbnm</p>");
}

TEST_F(SpellCheckerTest, TheOwnersRuleSeesTheWordsRange) {
  Browser.SetBodyHTML("<p>zzkq <i>qqzk</i></p>");
  std::vector<std::string> seen;
  // The rule runs before the dialog. It can look at the word's range, whose first ancestor is the
  // innermost element, and setting ignore keeps "qqzk" from being asked.
  Checker.OnIgnoreWord = [&](TGlobalSpellChecker& sender, const std::string& word, bool& ignore) {
    ASSERT_NE(sender.GetCurrentRange(), nullptr);
    seen.push_back(word + "=" + sender.GetCurrentRange()->Text() + "<" + sender.GetCurrentRange()->Ancestors()[0].TagName);
    ignore = word == "qqzk";
  };
  Dialog.Answers = {{TSpellingAnswer::saIgnore, ""}};
  EXPECT_TRUE(Checker.CheckWebBrowser(Browser));
  EXPECT_EQ(seen, (std::vector<std::string>{"zzkq=zzkq<p", "qqzk=qqzk<i"}));
  EXPECT_EQ(Dialog.Asked, (std::vector<std::string>{"zzkq"}));
}

TEST_F(SpellCheckerTest, TheUsersWordListIsCopiedOnceAndNeverOverwritten) {
  std::ofstream(Root / "program/alice.adu") << "Quarnelish\r\n";
  Checker.ConfigureUserFolder((Root / "user").string());
  EXPECT_EQ(ReadDictionaryFile(Root / "user/alice.adu"), "Quarnelish\r\n");
  EXPECT_TRUE(Checker.IsCorrect("Quarnelish"));
  EXPECT_EQ(Checker.UserDictionary(), (Root / "user/alice.adu").string());

  // The program's list is replaced and the user's copy extended, so a second copying would lose
  // "Mine".
  std::ofstream(Root / "program/alice.adu") << "Changed\r\n";
  std::ofstream(Root / "user/alice.adu", std::ios::app) << "Mine\r\n";
  Checker.ConfigureUserFolder((Root / "user").string());
  EXPECT_EQ(ReadDictionaryFile(Root / "user/alice.adu"), "Quarnelish\r\nMine\r\n");
  // Configuring the same folder again must not register the dictionary twice.
  EXPECT_EQ(Checker.CustomDictionaries().size(), 1u);

  // A login is only a file name.
  TGlobalSpellChecker other;
  other.SetUserName("../../etc/x");
  other.ConfigureUserFolder((Root / "user").string());
  EXPECT_EQ(fs::path(other.UserDictionary()).parent_path(), Root / "user");
}

}  // namespace
