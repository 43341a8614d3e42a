/*
 * Checks the words of a page with Hunspell and asks a dialog about those it does not know.
 * CheckWebBrowser takes the words from SplitSpellingWords and finds each again in the page, so
 * that a correction replaces it in place. The Hunspell handle is opened by the first IsCorrect;
 * until then word list files are only collected, and that call loads them together with the words
 * added in the session. SetSystemDictionaries drops the handle, and the next check opens a new one
 * in the same way.
 */
#include "client/shell/UnitGlobalSpellChecker.h"

#include <hunspell.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"

namespace fs = std::filesystem;

namespace {

std::string Text(const std::string& literal) { return Translate("TGlobalSpellChecker", literal); }

// Bytes from 0x80 up count as word bytes, which keeps multi-byte UTF-8 letters whole.
bool IsWordByte(unsigned char c) {
  return c >= 0x80 || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// An apostrophe at offset: "'" or the typographic one (U+2019); its length, else 0.
size_t ApostropheAt(const std::string& text, size_t at) {
  if (at < text.size() && text[at] == '\'') return 1;
  if (text.compare(at, 3, "\xE2\x80\x99") == 0) return 3;
  return 0;
}

// An empty folder stays empty (no dictionary folder).
std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

// Offsets are in bytes. An apostrophe joins only when a word byte follows: don't stays one word,
// while dogs' tails gives dogs at 0 and tails at 6.
std::vector<TSpellingWord> SplitSpellingWords(const std::string& text) {
  std::vector<TSpellingWord> words;
  size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    // The typographic apostrophe is a multi-byte character, not a letter.
    if (!IsWordByte(c) || ApostropheAt(text, i) == 3) {
      ++i;
      continue;
    }
    size_t start = i;
    for (;;) {
      while (i < text.size() && IsWordByte(static_cast<unsigned char>(text[i])) && ApostropheAt(text, i) != 3) ++i;
      size_t apostrophe = ApostropheAt(text, i);
      if (apostrophe > 0 && i + apostrophe < text.size() && IsWordByte(static_cast<unsigned char>(text[i + apostrophe])) &&
          ApostropheAt(text, i + apostrophe) != 3) {
        i += apostrophe;
        continue;
      }
      break;
    }
    words.push_back({text.substr(start, i - start), start});
  }
  return words;
}

// The first variable with a value decides: de_DE.UTF-8 gives de_DE. C or POSIX ends the search, so
// LC_ALL=C gives en_US even when LANG names a language.
std::string EnvironmentSpellingLanguage() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string language = value;
    language = language.substr(0, language.find_first_of(".@"));
    if (language == "C" || language == "POSIX") break;
    return language;
  }
  return "en_US";
}

struct TGlobalSpellChecker::THunspell {
  Hunhandle* Handle = nullptr;
  ~THunspell() {
    if (Handle != nullptr) Hunspell_destroy(Handle);
  }
};

TGlobalSpellChecker::TGlobalSpellChecker() : FLanguage(EnvironmentSpellingLanguage()) { CreateSpeller(); }

TGlobalSpellChecker::~TGlobalSpellChecker() = default;

void TGlobalSpellChecker::CreateSpeller() {
  if (!FSpeller) FSpeller = std::make_unique<THunspell>();
}

void TGlobalSpellCheckerMSHTML::CreateSpeller() {
  // Pages are checked through their text ranges; the plain speller serves them.
  TGlobalSpellChecker::CreateSpeller();
}

// The name becomes part of a file name, so separators and control characters turn into underscores
// and leading dots go: ../x becomes _x. An empty result becomes user.
void TGlobalSpellChecker::SetUserName(const std::string& userName) {
  std::string safe;
  for (char c : userName)
    safe += (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32) ? '_' : c;
  while (!safe.empty() && safe[0] == '.') safe.erase(0, 1);
  FUserName = safe.empty() ? "user" : safe;
}

void TGlobalSpellChecker::SetSystemDictionaries(const std::string& folder, const std::string& language) {
  FSystemFolder = WithSlash(folder);
  FLanguage = language;
  FSpeller = std::make_unique<THunspell>();
}

void TGlobalSpellChecker::ConfigureUserFolder(const std::string& userFolder) {
  if (userFolder.empty()) return;  // no user folder: no word list of the user's
  const std::string folder = WithSlash(userFolder);
  // Without a name the file would be called just .adu; an empty argument sets user.
  if (FUserName.empty()) SetUserName({});
  const std::string name = FUserName + ".adu";
  const std::string source = WithSlash(FDictionaryFolder) + name;
  FUserDictionary = folder + name;
  // The list from the dictionary folder is copied only while the user has none, so words added
  // later are not overwritten. A failed copy is not raised; a file that cannot be read adds no
  // words.
  if (!FDictionaryFolder.empty() && FileExists(source) && !FileExists(FUserDictionary)) {
    std::error_code error;
    fs::create_directories(folder, error);
    fs::copy_file(source, FUserDictionary, fs::copy_options::skip_existing, error);
  }
  AddCustomDictionary(FUserDictionary);
}

void TGlobalSpellChecker::AddCustomDictionary(const std::string& file) {
  for (const std::string& known : FCustomDictionaries)
    if (known == file) return;
  FCustomDictionaries.push_back(file);
  // With an open handle the list is loaded now; otherwise IsCorrect loads it. It is remembered
  // either way, for a later reopening.
  if (FSpeller && FSpeller->Handle != nullptr) LoadWordList(file);
}

void TGlobalSpellChecker::LoadWordList(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // Trim also removes the carriage return that CheckWebBrowser writes after each added word.
    line = Trim(line);
    if (!line.empty()) Hunspell_add(FSpeller->Handle, line.c_str());
  }
}

// Needs an open handle, so IsCorrect must have run. The word is also remembered, because a new
// handle would not know it.
void TGlobalSpellChecker::AddWord(const std::string& word) {
  Hunspell_add(FSpeller->Handle, word.c_str());
  FSessionWords.insert(word);
}

bool TGlobalSpellChecker::IsCorrect(const std::string& word) {
  CreateSpeller();
  if (FSpeller->Handle == nullptr) {
    std::string language = FLanguage;
    std::string aff = FSystemFolder + language + ".aff";
    std::string dic = FSystemFolder + language + ".dic";
    // Both files of a language are needed; if either is missing, the pair falls back to en_US.
    if (!FileExists(aff) || !FileExists(dic)) {
      aff = FSystemFolder + "en_US.aff";
      dic = FSystemFolder + "en_US.dic";
    }
    if (!FileExists(aff) || !FileExists(dic)) throw ESpellCheckerError(Format(Text(SErrorNoDictionary), {aff}));
    FSpeller->Handle = Hunspell_create(aff.c_str(), dic.c_str());
    // Words are UTF-8 text; a dictionary in another encoding would misread them.
    const char* encoding = Hunspell_get_dic_encoding(FSpeller->Handle);
    if (encoding == nullptr || std::strcmp(encoding, "UTF-8") != 0) {
      Hunspell_destroy(FSpeller->Handle);
      FSpeller->Handle = Hunspell_create((FSystemFolder + "en_US.aff").c_str(), (FSystemFolder + "en_US.dic").c_str());
    }
    // Words go in only after the final handle is chosen, since those given to a destroyed one
    // would be lost.
    for (const std::string& file : FCustomDictionaries) LoadWordList(file);
    for (const std::string& known : FSessionWords) Hunspell_add(FSpeller->Handle, known.c_str());
  }
  return Hunspell_spell(FSpeller->Handle, word.c_str()) != 0;
}

bool TGlobalSpellChecker::ShouldIgnoreWord(const std::string& word) const {
  if (!SkipWordsWithoutLetters) return false;
  if (word == "{Space}{Space}") return true;
  for (char c : word)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return false;
  return true;
}

// True means the word is skipped, not that it is spelled correctly.
bool TGlobalSpellChecker::WordCheck(const std::string& word) {
  if (ShouldIgnoreWord(word)) return true;
  bool ignore = false;
  if (OnIgnoreWord) OnIgnoreWord(*this, word, ignore);
  return ignore;
}

bool TGlobalSpellChecker::CheckWebBrowser(IWebBrowser& browser) {
  auto body = browser.CreateTextRange(TTextRangeSource::trBody);
  if (!body) return true;
  const std::vector<TSpellingWord> words = SplitSpellingWords(body->Text());
  auto range = browser.CreateTextRange(TTextRangeSource::trBody);
  range->Collapse(true);
  const int flags = TextRangeFindWholeWord | TextRangeFindMatchCase;
  // FCurrentRange points to a range owned by this call, so it is cleared on every way out,
  // exceptions included.
  struct TClear {
    ITextRange*& Range;
    ~TClear() { Range = nullptr; }
  } clear{FCurrentRange};
  for (const TSpellingWord& word : words) {
    // The first whole occurrence after the previous word is this word.
    if (!range->FindText(word.Text, 100000, flags)) continue;
    FCurrentRange = range.get();
    // IsCorrect comes first: it opens the handle that Hunspell_suggest and AddWord use below.
    if (IsCorrect(word.Text) || WordCheck(word.Text)) {
      range->Collapse(false);
      continue;
    }
    // Earlier change-all answers apply without asking and are not cleared here, so they hold for
    // later calls on this object.
    auto change = FChangeAll.find(word.Text);
    if (change != FChangeAll.end()) {
      range->SetText(change->second);
      continue;
    }
    if (FDialog == nullptr) throw ESpellCheckerError("The spell checker has no dialog.");
    std::vector<std::string> suggestions;
    char** list = nullptr;
    int count = Hunspell_suggest(FSpeller->Handle, &list, word.Text.c_str());
    for (int i = 0; i < count; ++i) suggestions.emplace_back(list[i]);
    if (list != nullptr) Hunspell_free_list(FSpeller->Handle, &list, count);
    std::string replacement = suggestions.empty() ? word.Text : suggestions.front();
    switch (FDialog->Ask(word.Text, suggestions, replacement)) {
      case TSpellingAnswer::saCancel:
        return false;
      case TSpellingAnswer::saIgnore:
        range->Collapse(false);
        break;
      // Held in memory only; saAdd also writes the word to the user's file, when there is one.
      case TSpellingAnswer::saIgnoreAll:
        AddWord(word.Text);
        range->Collapse(false);
        break;
      case TSpellingAnswer::saChangeAll:
        FChangeAll[word.Text] = replacement;
        range->SetText(replacement);
        break;
      case TSpellingAnswer::saChange:
        range->SetText(replacement);
        break;
      case TSpellingAnswer::saAdd: {
        AddWord(word.Text);
        if (!FUserDictionary.empty()) {
          std::ofstream out(FUserDictionary, std::ios::binary | std::ios::app);
          out << word.Text << "\r\n";
        }
        range->Collapse(false);
        break;
      }
    }
  }
  if (FShowEndMessage && FDialog != nullptr) FDialog->ShowEndMessage(Text(SSpellCheckEndMessage));
  return true;
}

// The order matters: ConfigureUserFolder builds its paths from the dictionary folder and the user
// name set before it.
void ConfigureProgramSpellChecker(TGlobalSpellChecker& checker) {
  checker.SetDictionaryFolder(GDataFolder + "spelling/");
  checker.SetUserName(GLocalUserName);
  checker.ConfigureUserFolder(GApplicationDataFolder);
  checker.AddCustomDictionary(GDataFolder + "spelling/bidvane.adu");
}
