#pragma once
// Spelling of a browser's page over hunspell: the system's dictionary for the user's language
// (else en_US), word lists of the program and the user's own word list, and the rules for words
// that are never reported. The page's words are walked with text ranges; each unknown word that
// no rule ignores goes to the spelling dialog (ISpellingDialog, filled by the windows).

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/Exceptions.h"

QUARNEL_DECLARE_ERROR(ESpellCheckerError, EQuarnelError)

inline constexpr const char* SErrorNoDictionary =
    "_CErrorNoDictionary|No spelling dictionary is installed (looked for %s).";
inline constexpr const char* SSpellCheckEndMessage = "_CSpellCheckEndMessage|The spelling check is complete.";

enum class TSpellingAnswer { saIgnore, saIgnoreAll, saChange, saChangeAll, saAdd, saCancel };

class ISpellingDialog {
public:
  virtual ~ISpellingDialog() = default;
  // Asks about an unknown word; for Change and Change All the replacement comes back in
  // replacement (it starts as the first suggestion, or the word).
  virtual TSpellingAnswer Ask(const std::string& word, const std::vector<std::string>& suggestions,
                              std::string& replacement) = 0;
  virtual void ShowEndMessage(const std::string& text) = 0;
};

// The words of a text (runs of letters and digits, with apostrophes inside), with their byte
// offsets.
struct TSpellingWord {
  std::string Text;
  size_t Offset = 0;
};
std::vector<TSpellingWord> SplitSpellingWords(const std::string& text);

class TGlobalSpellChecker {
public:
  using TIgnoreWordEvent = std::function<void(TGlobalSpellChecker& sender, const std::string& word, bool& ignore)>;

  // The speller; end message off, words without letters skipped.
  TGlobalSpellChecker();
  virtual ~TGlobalSpellChecker();
  TGlobalSpellChecker(const TGlobalSpellChecker&) = delete;
  TGlobalSpellChecker& operator=(const TGlobalSpellChecker&) = delete;

  TIgnoreWordEvent OnIgnoreWord;
  bool SkipWordsWithoutLetters = true;

  void SetDialog(ISpellingDialog* dialog) { FDialog = dialog; }
  void SetShowEndMessage(bool on) { FShowEndMessage = on; }
  // The program's word lists ("data/spelling/").
  void SetDictionaryFolder(const std::string& folder) { FDictionaryFolder = folder; }
  // The login whose word list "<login>.adu" is the user's own (reduced to a safe file name).
  void SetUserName(const std::string& userName);
  // The folder of the system's dictionaries (/usr/share/hunspell/) and the language wanted
  // (for example "de_DE"; en_US when that language has no dictionary).
  void SetSystemDictionaries(const std::string& folder, const std::string& language);
  // The user's word list in the user folder: copied once from the dictionary folder when the
  // user has none (never overwritten); words added during checks go there.
  void ConfigureUserFolder(const std::string& userFolder);
  // Another word list whose words are correct; each file once.
  void AddCustomDictionary(const std::string& file);
  const std::vector<std::string>& CustomDictionaries() const { return FCustomDictionaries; }
  const std::string& UserDictionary() const { return FUserDictionary; }

  // Checks the page; true unless the user cancelled. Raises when no dictionary can be loaded.
  bool CheckWebBrowser(IWebBrowser& browser);
  // The range of the word under check (for OnIgnoreWord); nullptr outside a check.
  ITextRange* GetCurrentRange() const { return FCurrentRange; }

  // Without letters (A-Z, a-z), and the token "{Space}{Space}", while SkipWordsWithoutLetters.
  virtual bool ShouldIgnoreWord(const std::string& word) const;
  // Whether the speller knows the word.
  bool IsCorrect(const std::string& word);

protected:
  virtual void CreateSpeller();
  // Asked of every word the dictionaries do not know: true when it is not reported.
  bool WordCheck(const std::string& word);

private:
  struct THunspell;
  void LoadWordList(const std::string& file);
  void AddWord(const std::string& word);

  std::unique_ptr<THunspell> FSpeller;
  std::string FDictionaryFolder;
  std::string FSystemFolder = "/usr/share/hunspell/";
  std::string FLanguage;
  std::string FUserName;
  std::string FUserDictionary;
  std::vector<std::string> FCustomDictionaries;
  std::set<std::string> FSessionWords;
  std::map<std::string, std::string> FChangeAll;
  bool FShowEndMessage = false;
  ISpellingDialog* FDialog = nullptr;
  ITextRange* FCurrentRange = nullptr;
};

// The speller for HTML documents.
class TGlobalSpellCheckerMSHTML : public TGlobalSpellChecker {
protected:
  void CreateSpeller() override;
};

// The language of the environment (LC_ALL, LC_MESSAGES, LANG: "de_DE.UTF-8" gives "de_DE");
// en_US when none is set.
std::string EnvironmentSpellingLanguage();

// The program's dictionaries, the signed-in user's word list and the installation's custom words.
void ConfigureProgramSpellChecker(TGlobalSpellChecker& checker);
