#pragma once
// Translation of the client's texts. Every user-visible text is written as one literal
// "_" + letter + key + "|" + English text; the manager looks the whole literal up among the
// translations of the current language and namespace and shows the English part when there is
// none. Translations, and translated control properties of whole forms and frames, come from one
// override file per language (program folder + "data/locales/<language>.ovr"), which may inherit
// from a base file.
//
// Main thread only: nothing here takes a lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client/core/TranslationTarget.h"
#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

class TFastXMLReader;

QUARNEL_DECLARE_ERROR(ETranslationError, EQuarnelError)

// The namespace of the localisation vocabulary (prefix loc) of the override files.
inline constexpr const char* QuarnelLocalizationNamespaceURI = "quarnel-localization-1.0";
inline constexpr const char* SErrorSettingTranslatedProperty =
    "An error occurred while setting the property \"%s\" for the control \"%s\"";
inline constexpr const char* SOverrideFileInheritsItself =
    "The override file \"%s\" inherits from itself through \"Inherits\"";
inline constexpr const char* SApplicationTitleLiteral = "_KApplicationTitle|Bidvane Desktop";
inline constexpr const char* SApplicationTitleNamespace = "UnitQuarnelBrowserUtilities";

// The current language id ("en" until a language is chosen).
extern std::string GCurrentLanguage;

// The text after the first "|", or the whole literal when it has none.
std::string DefaultTextOfLiteral(const std::string& literal);

// ---- Namespaces -------------------------------------------------------------------------------

// The translations of one language and namespace: keys (whole literals) with their texts, in
// the order they were added. A lookup compares whole literals, case-sensitively; when a key was
// added twice the first one counts.
class TTranslationNamespace {
public:
  TTranslationNamespace();
  virtual ~TTranslationNamespace();
  TTranslationNamespace(const TTranslationNamespace&) = delete;
  TTranslationNamespace& operator=(const TTranslationNamespace&) = delete;

  void Clear();
  // Adds the key name + "|" + value with the text altValue, or value when altValue is empty.
  void Add(const std::string& name, const std::string& value, const std::string& altValue);
  // The text of the literal's key, else the literal's English part.
  std::string Lookup(const std::string& literal) const;
  // The text of the literal's key, or nullptr.
  const std::string* Find(std::string_view literal) const;
  // Fills the lists again from wherever the namespace takes its texts; empty here.
  virtual void Reload() {}

  int Count() const { return static_cast<int>(FKeys.size()); }
  const std::string& Keys(int index) const { return FKeys.at(static_cast<size_t>(index)); }
  const std::string& Texts(int index) const { return FTexts.at(static_cast<size_t>(index)); }

private:
  void Rehash(size_t slotCount);
  void IndexKey(uint32_t index);

  std::vector<std::string> FKeys;
  std::vector<std::string> FTexts;
  std::vector<uint64_t> FHashes;  // hash of each key
  // Open addressing over key indexes + 1 (0 = free); only the first of equal keys is indexed.
  std::vector<uint32_t> FSlots;
};

// The namespaces of every language, created on first use and kept until the manager is freed.
// Namespace keys are language + "|" + namespace, compared without regard to (ASCII) case.
class TTranslationManager {
public:
  TTranslationManager();
  virtual ~TTranslationManager();
  TTranslationManager(const TTranslationManager&) = delete;
  TTranslationManager& operator=(const TTranslationManager&) = delete;

  // Makes the namespace object and adds it under its key; returns it.
  virtual TTranslationNamespace* CreateNamespace(const std::string& language,
                                                 const std::string& ns);
  virtual std::string TranslateLiteral(const std::string& language, const std::string& ns,
                                       const std::string& literal);
  // The namespace under language + "|" + ns, made by CreateNamespace on first use.
  TTranslationNamespace* GetNamespace(const std::string& language, const std::string& ns);
  // The namespace when it exists already, else nullptr.
  TTranslationNamespace* FindNamespace(std::string_view language, std::string_view ns) const;

protected:
  // A new, empty object of the manager's namespace class.
  virtual std::unique_ptr<TTranslationNamespace> NewNamespaceObject();

private:
  struct TKeyView {
    std::string_view Language;
    std::string_view Namespace;
  };
  struct TKeyHash {
    using is_transparent = void;
    size_t operator()(const std::string& key) const noexcept;
    size_t operator()(const TKeyView& key) const noexcept;
  };
  struct TKeyEqual {
    using is_transparent = void;
    bool operator()(const std::string& a, const std::string& b) const noexcept;
    bool operator()(const TKeyView& a, const std::string& b) const noexcept;
    bool operator()(const std::string& a, const TKeyView& b) const noexcept { return (*this)(b, a); }
  };
  // Keys are stored lower-cased.
  std::unordered_map<std::string, std::unique_ptr<TTranslationNamespace>, TKeyHash, TKeyEqual>
      FNamespaces;
};

// ---- Override files ---------------------------------------------------------------------------

// The override files of one language, each held as a fast reader over the file's text, every
// base file before the file that inherits from it.
class TQuarnelTranslationFileList {
public:
  explicit TQuarnelTranslationFileList(bool enciphered);
  ~TQuarnelTranslationFileList();
  TQuarnelTranslationFileList(const TQuarnelTranslationFileList&) = delete;
  TQuarnelTranslationFileList& operator=(const TQuarnelTranslationFileList&) = delete;

  // Loads the file (skipped when missing) after the file its root's Inherits names, relative to
  // its folder, recursively. A file that inherits from itself, directly or through others,
  // raises ETranslationError. Nothing is added when any file of the chain fails to load.
  void LoadFile(const std::string& path);

  bool Enciphered() const { return FEnciphered; }
  int Count() const { return static_cast<int>(FReaders.size()); }
  TFastXMLReader& Readers(int index) const { return *FReaders.at(static_cast<size_t>(index)); }
  const std::string& FileNames(int index) const { return FFileNames.at(static_cast<size_t>(index)); }

private:
  void LoadChain(const std::string& path, std::vector<std::string>& chain,
                 std::vector<std::unique_ptr<TFastXMLReader>>& readers,
                 std::vector<std::string>& names);

  bool FEnciphered;
  std::vector<std::unique_ptr<TFastXMLReader>> FReaders;
  std::vector<std::string> FFileNames;
};

// The translations of one namespace read from its page of the override files.
class TQuarnelTranslationNamespace : public TTranslationNamespace {
public:
  // Stores the page (the root element that holds the loc:Page, or nothing) and reloads.
  void SetPage(const TXMLNode& page);
  const TXMLNode& Page() const { return FPage; }
  // Constants first (with "\n" in Value and Alt_Value becoming CR LF), then the items of the
  // constant arrays, keyed by the array's Name.
  void Reload() override;

private:
  TXMLNode FPage;
};

// Merges a later file's page into the page built so far: its Alt_ attributes replace the
// target's, its elements merge into their counterparts or are appended as copies.
void MergeOverridePage(const TXMLNode& target, const TXMLNode& source);

class TQuarnelTranslationManager : public TTranslationManager {
public:
  explicit TQuarnelTranslationManager(std::string programFolder, bool encipheredFiles = false);
  ~TQuarnelTranslationManager() override;

  // Makes the namespace, then gives it its page from the language's override files. A file that
  // cannot be read or deciphered raises here, once per language; the namespace then stays empty.
  TTranslationNamespace* CreateNamespace(const std::string& language,
                                         const std::string& ns) override;

  // Applies the page of the component's class (or of ns) to the component and the components it
  // owns. Without a page the component gets back the texts it had before any translation.
  void TranslateComponent(const std::string& language, ITranslationTarget& component);
  void TranslateComponentAs(const std::string& language, const std::string& ns,
                            ITranslationTarget& component);

  // The language of the user's locale (its Windows primary language id) through FindLanguage.
  std::string GetDefaultLanguage();
  // The id of the language list's entry whose windowsid is the text as a number or whose id is
  // the text; "en" when there is none. A missing language list raises the file's error.
  std::string FindLanguage(const std::string& text);

  // The override files of the language, read on first use.
  TQuarnelTranslationFileList& GetFileList(const std::string& language);
  // The page document of the namespace: the root element holding what the files give.
  TXMLNode BuildPageDocument(TQuarnelTranslationFileList& files, const std::string& ns);

  std::string OverrideFileName(const std::string& language) const;
  std::string LanguageListFileName() const;
  const std::string& ProgramFolder() const { return FProgramFolder; }
  bool EncipheredFiles() const { return FEncipheredFiles; }
  void SetEncipheredFiles(bool value) { FEncipheredFiles = value; }

protected:
  std::unique_ptr<TTranslationNamespace> NewNamespaceObject() override;

private:
  void ApplyObject(const TXMLNode& element, ITranslationTarget& component);

  std::string FProgramFolder;
  bool FEncipheredFiles;
  // By lower-cased language id.
  std::unordered_map<std::string, std::unique_ptr<TQuarnelTranslationFileList>> FFileLists;
};

// ---- The user's language -------------------------------------------------------------------

// The Windows language id (LCID) of a locale name such as "de_DE.UTF-8" or "fr-CA"; 0 when
// unknown.
int WindowsLanguageIdOfLocale(const std::string& locale);
// The locale of the user's messages: LC_ALL, LC_MESSAGES or LANG, the first that is set.
std::string UserLocaleName();

// ---- The process-wide manager -----------------------------------------------------------------

// The manager, or nullptr before one was made and after FinalizeTranslation.
TQuarnelTranslationManager* TranslationManager();
// Replaces (and frees) the present manager.
void SetTranslationManager(std::unique_ptr<TQuarnelTranslationManager> manager);
// The provisional manager of early start-up: over the program folder, plain files.
void InitializeTranslation();
// Frees the manager and clears GCurrentLanguage.
void FinalizeTranslation();

// The literal's text in the current language and the namespace ns. Without a manager (early in
// start-up, in tests) the literal's English part.
std::string Translate(const std::string& ns, const std::string& literal);
// The same with the empty namespace.
std::string TranslateGlobal(const std::string& literal);
// The same for another language.
std::string TranslateForLanguage(const std::string& language, const std::string& ns,
                                 const std::string& literal);

// ---- Switching the language -------------------------------------------------------------------

// What a language switch changes outside the manager, filled in at start-up. Every member may be
// empty.
struct TLanguageSwitchCallbacks {
  std::function<void()> ShowHourglass;     // RestoreCursor follows on every way out
  std::function<void()> RestoreCursor;
  std::function<void(const std::string& language)> LanguageChanged;  // the style-sheet folder
  std::function<void()> RefreshAllForms;   // Translate of every open form
  // Remembers the language as the user's default; with save the user settings are written.
  std::function<void(const std::string& language, bool save)> StoreUserLanguage;
  std::function<void(const std::string& title)> SetApplicationTitle;
};
void SetLanguageSwitchCallbacks(TLanguageSwitchCallbacks callbacks);

// Makes the language current and retranslates the open forms; nothing happens when it is
// current already, unless force is set.
void SwitchLanguage(const std::string& language, bool force, bool save);
// The start-up switch to the user's language: forced, not saved.
void InitLanguage(const std::string& userLanguage);
void RefreshAllForms();
// The translated application title ("_KApplicationTitle|Bidvane Desktop").
std::string GetApplicationTitle();
void ApplyApplicationTitle();
