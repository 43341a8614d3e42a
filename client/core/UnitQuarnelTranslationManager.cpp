/*
 * Looks up translated texts and applies translated properties to forms, reading both from override
 * files that may inherit from one another. A lookup goes from Translate through the process-wide
 * manager to a namespace object; on first use of a language and namespace the manager loads the
 * language's file chain, merges the matching pages base first, and fills the namespace from the
 * result. TranslateComponent uses the same merged page for control properties and list entries.
 * SwitchLanguage sets GCurrentLanguage, which Translate reads at each call, and then has the open
 * forms refreshed through callbacks.
 */
#include "client/core/UnitQuarnelTranslationManager.h"

#include <unicode/uloc.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "GLOBAL/FastXMLReader.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "platform/os/Folders.h"
#include "platform/rtl/SysUtils.h"

std::string GCurrentLanguage = "en";

std::string DefaultTextOfLiteral(const std::string& literal) {
  // Only the first bar separates: "_KRange|a|b" gives "a|b".
  const size_t bar = literal.find('|');
  return bar == std::string::npos ? literal : literal.substr(bar + 1);
}

namespace {

constexpr const char* XslNamespaceURI = "http://www.w3.org/1999/XSL/Transform";

// Bytes outside A to Z, including those of multi-byte UTF-8 characters, pass through unchanged and
// independently of the C locale.
inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// FNV-1a over ASCII-lower-cased bytes, so that keys equal without regard to case hash alike.
inline uint64_t HashLowered(uint64_t hash, std::string_view text) {
  for (char c : text) {
    hash ^= static_cast<unsigned char>(LowerAscii(c));
    hash *= 0x100000001b3ULL;
  }
  return hash;
}
constexpr uint64_t FnvOffset = 0xcbf29ce484222325ULL;

// Only a is folded here; the second argument must be lower-cased already, as the stored map keys
// are.
inline bool EqualLowered(std::string_view a, std::string_view loweredB) {
  if (a.size() != loweredB.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != loweredB[i]) return false;
  return true;
}

std::string LowerAsciiCopy(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = LowerAscii(c);
  return result;
}

// Case-sensitive, unlike HashLowered. Add and Find must both use it, or stored keys would not be
// found again.
inline uint64_t HashLiteral(std::string_view text) { return std::hash<std::string_view>{}(text); }

// Override files write line breaks in constants either as the two characters "\n" or as
// character references for LF; both become CR LF, the line break of the literals in the code.
std::string LineBreaksToCrLf(const std::string& text) {
  if (text.find('\n') == std::string::npos && text.find("\\n") == std::string::npos) return text;
  std::string result;
  result.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The two characters backslash and n are consumed together, hence the extra step of i.
    if (c == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      result += "\r\n";
      ++i;
    } else if (c == '\n' && (i == 0 || text[i - 1] != '\r')) {
      result += "\r\n";
    } else {
      result += c;
    }
  }
  return result;
}

// Binds the prefix loc. The same declaration serves the fast reader, the wrapper root of
// BuildPageDocument and the XPath selections, so they agree on what "loc:" means.
std::string LocalizationDeclarations() {
  return std::string("xmlns:loc=\"") + QuarnelLocalizationNamespaceURI + "\"";
}

// The element children of a node, in order.
std::vector<TXMLNode> ElementChildren(const TXMLNode& node) {
  std::vector<TXMLNode> result;
  for (TXMLNode child = node.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT) result.push_back(child);
  return result;
}

// These elements are paired by their index in MergeOverridePage, not by a Name attribute.
bool IsPositionalItem(const std::string& name) {
  return name == "loc:Item" || name == "loc:PropertyItem" || name == "loc:ArrayItem";
}

bool StartsWithAlt(std::string_view name) { return name.substr(0, 4) == "Alt_"; }

// The text of the first UTF-8 character.
std::string FirstCharacter(const std::string& text) {
  if (text.empty()) return {};
  // The lead byte tells the length: 0xC3 starts two bytes, 0xE2 three, 0xF0 four. The min below
  // keeps a sequence cut off at the end of the text within bounds.
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  size_t length = 1;
  if (lead >= 0xF0) length = 4;
  else if (lead >= 0xE0) length = 3;
  else if (lead >= 0xC0) length = 2;
  return text.substr(0, std::min(length, text.size()));
}

std::string CanonicalPath(const std::string& path) {
  std::error_code error;
  // Resolving links and ".." gives two spellings of one file the same text, which the inheritance
  // check in LoadChain compares.
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  return error ? NormalizePath(path) : canonical.string();
}

}  // namespace

// ---- TTranslationNamespace ----------------------------------------------------------------------

TTranslationNamespace::TTranslationNamespace() = default;
TTranslationNamespace::~TTranslationNamespace() = default;

// Keys, texts and hashes are parallel lists and the slots hold indexes into them, so the four must
// be emptied together.
void TTranslationNamespace::Clear() {
  FKeys.clear();
  FTexts.clear();
  FHashes.clear();
  FSlots.clear();
}

void TTranslationNamespace::Add(const std::string& name, const std::string& value,
                                const std::string& altValue) {
  // A repeated key is still appended, so Count, Keys and Texts show it, although IndexKey does not
  // make it findable.
  FKeys.push_back(name + "|" + value);
  FTexts.push_back(altValue.empty() ? value : altValue);
  FHashes.push_back(HashLiteral(FKeys.back()));
  const size_t count = FKeys.size();
  // The table stays at most half full, which guarantees the free slot that ends the probe loops.
  // The first key makes 16 slots, the ninth (18 > 16) makes 32. Rehash indexes the new key too, so
  // IndexKey is called just in the other branch.
  if (count * 2 > FSlots.size()) {
    Rehash(std::max<size_t>(16, FSlots.size() * 2));
  } else {
    IndexKey(static_cast<uint32_t>(count - 1));
  }
}

void TTranslationNamespace::Rehash(size_t slotCount) {
  FSlots.assign(slotCount, 0);
  // Ascending order matters: it lets the first of several equal keys take the slot again.
  for (uint32_t i = 0; i < FKeys.size(); ++i) IndexKey(i);
}

void TTranslationNamespace::IndexKey(uint32_t index) {
  // Works as a modulo because the slot count is a power of two: it starts at 16 and doubles.
  const size_t mask = FSlots.size() - 1;
  const uint64_t hash = FHashes[index];
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const uint32_t entry = FSlots[slot];
    if (entry == 0) {
      // Stored plus one, since 0 marks a free slot.
      FSlots[slot] = index + 1;
      return;
    }
    // An earlier equal key keeps its place: the first one counts.
    if (FHashes[entry - 1] == hash && FKeys[entry - 1] == FKeys[index]) return;
  }
}

// The pointer refers into FTexts, so a later Add or Clear may invalidate it. Probing follows the
// same slot order as IndexKey and may stop at the first free slot because keys are never removed
// singly.
const std::string* TTranslationNamespace::Find(std::string_view literal) const {
  // Without this the mask of an empty table would wrap around and the loop would read a slot that
  // does not exist.
  if (FSlots.empty()) return nullptr;
  const size_t mask = FSlots.size() - 1;
  const uint64_t hash = HashLiteral(literal);
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const uint32_t entry = FSlots[slot];
    if (entry == 0) return nullptr;
    // The hash is compared first to avoid most string comparisons; the key comparison decides.
    if (FHashes[entry - 1] == hash && FKeys[entry - 1] == literal) return &FTexts[entry - 1];
  }
}

std::string TTranslationNamespace::Lookup(const std::string& literal) const {
  if (const std::string* text = Find(literal)) return *text;
  return DefaultTextOfLiteral(literal);
}

// ---- TTranslationManager ------------------------------------------------------------------------

size_t TTranslationManager::TKeyHash::operator()(const std::string& key) const noexcept {
  return HashLowered(FnvOffset, key);
}

// Feeds language, bar and namespace through one running hash, so the view hashes exactly like the
// joined string: "EN" with "UnitA" equals "en|unita". The lookup in FindNamespace depends on this.
size_t TTranslationManager::TKeyHash::operator()(const TKeyView& key) const noexcept {
  uint64_t hash = HashLowered(FnvOffset, key.Language);
  hash = HashLowered(hash, "|");
  return HashLowered(hash, key.Namespace);
}

bool TTranslationManager::TKeyEqual::operator()(const std::string& a,
                                                const std::string& b) const noexcept {
  // Plain equality is enough because CreateNamespace lower-cases keys before storing them.
  return a == b;
}

bool TTranslationManager::TKeyEqual::operator()(const TKeyView& a,
                                                const std::string& b) const noexcept {
  const size_t languageSize = a.Language.size();
  // With equal sizes, b has at least languageSize + 1 characters, which keeps the index and the
  // substr below in range. "EN" and "UnitA" need 2 + 1 + 5 = 8 characters.
  if (languageSize + 1 + a.Namespace.size() != b.size()) return false;
  const std::string_view stored(b);
  return b[languageSize] == '|' && EqualLowered(a.Language, stored.substr(0, languageSize)) &&
         EqualLowered(a.Namespace, stored.substr(languageSize + 1));
}

TTranslationManager::TTranslationManager() = default;
TTranslationManager::~TTranslationManager() = default;

std::unique_ptr<TTranslationNamespace> TTranslationManager::NewNamespaceObject() {
  return std::make_unique<TTranslationNamespace>();
}

TTranslationNamespace* TTranslationManager::CreateNamespace(const std::string& language,
                                                            const std::string& ns) {
  auto [position, inserted] =
      FNamespaces.try_emplace(LowerAsciiCopy(language + "|" + ns), nullptr);
  // An existing object is kept, so pointers handed out earlier stay valid. A null entry can remain
  // when NewNamespaceObject threw after the insertion; it is filled on the next call.
  if (inserted || !position->second) position->second = NewNamespaceObject();
  return position->second.get();
}

TTranslationNamespace* TTranslationManager::FindNamespace(std::string_view language,
                                                          std::string_view ns) const {
  // The view key avoids building a joined, lower-cased string for each lookup.
  const auto position = FNamespaces.find(TKeyView{language, ns});
  return position == FNamespaces.end() ? nullptr : position->second.get();
}

TTranslationNamespace* TTranslationManager::GetNamespace(const std::string& language,
                                                         const std::string& ns) {
  if (TTranslationNamespace* found = FindNamespace(language, ns)) return found;
  // Virtual: a derived manager fills the new namespace here, so the first lookup may read files
  // and raise.
  return CreateNamespace(language, ns);
}

std::string TTranslationManager::TranslateLiteral(const std::string& language,
                                                  const std::string& ns,
                                                  const std::string& literal) {
  return GetNamespace(language, ns)->Lookup(literal);
}

// ---- TQuarnelTranslationFileList ----------------------------------------------------------------

TQuarnelTranslationFileList::TQuarnelTranslationFileList(bool enciphered)
    : FEnciphered(enciphered) {}

TQuarnelTranslationFileList::~TQuarnelTranslationFileList() = default;

void TQuarnelTranslationFileList::LoadFile(const std::string& path) {
  std::vector<std::string> chain;
  std::vector<std::unique_ptr<TFastXMLReader>> readers;
  std::vector<std::string> names;
  // The chain is gathered in locals and moved to the members once it is complete, so an exception
  // from any file leaves the lists as they were.
  LoadChain(path, chain, readers, names);
  for (size_t i = 0; i < readers.size(); ++i) {
    FReaders.push_back(std::move(readers[i]));
    FFileNames.push_back(std::move(names[i]));
  }
}

void TQuarnelTranslationFileList::LoadChain(const std::string& path,
                                            std::vector<std::string>& chain,
                                            std::vector<std::unique_ptr<TFastXMLReader>>& readers,
                                            std::vector<std::string>& names) {
  const std::string fileName = NormalizePath(path);
  // Also ends the chain quietly when a base file named by Inherits is missing.
  if (!FileExists(fileName)) return;
  const std::string canonical = CanonicalPath(fileName);
  // chain holds just the files whose loading is still in progress, from the first one down to this
  // one. Finding the file among them means that it inherits from itself.
  if (std::find(chain.begin(), chain.end(), canonical) != chain.end())
    throw ETranslationError(Format(SOverrideFileInheritsItself, {fileName}));
  chain.push_back(canonical);

  auto reader = std::make_unique<TFastXMLReader>();
  reader->DefaultAttributes().Add(LocalizationDeclarations());
  reader->LoadFromString(ReadDataFile(fileName, FEnciphered));
  std::string inherits;
  // Reads no further than the loc:Pages element. BuildPageDocument resets the reader before its
  // own scan, so the position left here does not matter.
  while (reader->Read()) {
    const TFastXMLNodeType type = reader->NodeType();
    if ((type == fxStartElement || type == fxEmptyElement) && reader->GetNodeName() == "loc:Pages") {
      inherits = reader->GetAttribute("Inherits");
      break;
    }
  }
  // Recursing before the push puts the base first: a file B that inherits from A gives the order
  // A, B, and B's texts later override A's.
  if (!inherits.empty()) LoadChain(ExtractFilePath(fileName) + inherits, chain, readers, names);
  readers.push_back(std::move(reader));
  names.push_back(fileName);
  // Takes this file off the stack of files in progress.
  chain.pop_back();
}

// ---- TQuarnelTranslationNamespace ---------------------------------------------------------------

void TQuarnelTranslationNamespace::SetPage(const TXMLNode& page) {
  FPage = page;
  // The prefix must be bound before Reload, whose XPath expressions use "loc:".
  if (FPage) FPage.OwnerDocument().SetSelectionNamespaces(LocalizationDeclarations());
  Reload();
}

void TQuarnelTranslationNamespace::Reload() {
  Clear();
  if (!FPage) return;
  // Constants are added before array items, so on equal keys the constant's text is the one Find
  // returns.
  for (const TXMLNode& constant : FPage.SelectNodes("loc:Page/loc:Constants/loc:Constant")) {
    Add(constant.GetAttribute("Name"), LineBreaksToCrLf(constant.GetAttribute("Value")),
        LineBreaksToCrLf(constant.GetAttribute("Alt_Value")));
  }
  for (const TXMLNode& item :
       FPage.SelectNodes("loc:Page/loc:Constants/loc:ConstantArray/loc:ArrayItem")) {
    // The key takes the array's Name from the parent: an array "_KDays" with an item Value
    // "Monday" gives "_KDays|Monday".
    Add(item.ParentNode().GetAttribute("Name"), item.GetAttribute("Value"),
        item.GetAttribute("Alt_Value"));
  }
}

// ---- MergeOverridePage --------------------------------------------------------------------------

void MergeOverridePage(const TXMLNode& target, const TXMLNode& source) {
  for (const TXMLNode& attribute : source.Attributes()) {
    const std::string name = attribute.NodeName();
    // Other attributes of the source are not copied, so the target keeps its own names and English
    // values.
    if (StartsWithAlt(name)) target.SetAttribute(name, attribute.NodeValue());
  }
  const std::vector<TXMLNode> sourceChildren = ElementChildren(source);
  // The index counts the element children of every kind, not just the positional ones, on both
  // sides.
  for (size_t index = 0; index < sourceChildren.size(); ++index) {
    const TXMLNode& child = sourceChildren[index];
    const std::string name = child.NodeName();
    TXMLNode counterpart;
    // Taken afresh for every child: copies appended before count for positions and names.
    const std::vector<TXMLNode> targetChildren = ElementChildren(target);
    if (IsPositionalItem(name)) {
      // The third child, a loc:Item, pairs with the target's third child if that is a loc:Item as
      // well; otherwise it is appended.
      if (index < targetChildren.size() && targetChildren[index].NodeName() == name)
        counterpart = targetChildren[index];
    } else {
      const bool hasName = child.HasAttribute("Name");
      const std::string childName = child.GetAttribute("Name");
      const std::string childValue = child.GetAttribute("Value");
      // Among the elements of the same name and Name, the first whose English Value is empty
      // or equal: another Value is another literal and stands beside it.
      for (const TXMLNode& candidate : targetChildren) {
        if (candidate.NodeName() != name) continue;
        // An element with a Name never pairs with one without, and the other way round.
        if (hasName ? (!candidate.HasAttribute("Name") || candidate.GetAttribute("Name") != childName)
                    : candidate.HasAttribute("Name"))
          continue;
        const std::string candidateValue = candidate.GetAttribute("Value");
        // With "Open" in the target and "Close" in the source the candidate is passed over, and
        // without another match the source element is appended.
        if (!candidateValue.empty() && candidateValue != childValue) continue;
        counterpart = candidate;
        break;
      }
    }
    if (counterpart) {
      MergeOverridePage(counterpart, child);
    } else {
      // The node belongs to the other file's document and must be imported, with its whole
      // subtree, before it can be appended here.
      target.AppendChild(target.OwnerDocument().ImportNode(child, true));
    }
  }
}

// ---- TQuarnelTranslationManager -----------------------------------------------------------------

TQuarnelTranslationManager::TQuarnelTranslationManager(std::string programFolder,
                                                       bool encipheredFiles)
    : FProgramFolder(AddTrailingBackslash(NormalizePath(programFolder))),
      FEncipheredFiles(encipheredFiles) {}

TQuarnelTranslationManager::~TQuarnelTranslationManager() = default;

// The base class's CreateNamespace calls this, so the objects it registers have the type that can
// hold a page.
std::unique_ptr<TTranslationNamespace> TQuarnelTranslationManager::NewNamespaceObject() {
  return std::make_unique<TQuarnelTranslationNamespace>();
}

std::string TQuarnelTranslationManager::OverrideFileName(const std::string& language) const {
  // The id names a file: never let it leave the locales folder.
  return FProgramFolder + "data/locales/" + SafeFileName(language + ".ovr");
}

std::string TQuarnelTranslationManager::LanguageListFileName() const {
  return FProgramFolder + "data/languages.ini";
}

TQuarnelTranslationFileList& TQuarnelTranslationManager::GetFileList(const std::string& language) {
  auto [position, inserted] = FFileLists.try_emplace(LowerAsciiCopy(language), nullptr);
  // A cached list is returned as it was loaded. SetEncipheredFiles therefore affects languages
  // that are asked for later, not those already here.
  if (!inserted) return *position->second;
  // Cached before loading: a file that fails raises once, later lookups show the English texts.
  position->second = std::make_unique<TQuarnelTranslationFileList>(FEncipheredFiles);
  TQuarnelTranslationFileList& files = *position->second;
  files.LoadFile(OverrideFileName(language));
  return files;
}

TXMLNode TQuarnelTranslationManager::BuildPageDocument(TQuarnelTranslationFileList& files,
                                                       const std::string& ns) {
  TXMLNode result;
  for (int i = 0; i < files.Count(); ++i) {
    TFastXMLReader& reader = files.Readers(i);
    // The reader is shared by the language's namespaces and stands wherever the previous scan
    // stopped.
    reader.Reset();
    std::string page;
    while (reader.Read()) {
      const TFastXMLNodeType type = reader.NodeType();
      if (type != fxStartElement && type != fxEmptyElement) continue;
      const int level = reader.GetLevel();
      if (level > 1) continue;
      if (reader.GetNodeName() == "loc:Page") {
        // The comparison is exact, including case. The first matching page of a file is taken and
        // the scan ends.
        if (reader.GetAttribute("Namespace") == ns) {
          // An empty element has no content to read up to, so its own markup is the whole page.
          page = type == fxStartElement ? reader.ReadElementXML() : reader.GetNodeMarkup();
          break;
        }
        reader.SkipElement();
      } else if (level == 1) {
        // Skips the whole subtree of other elements at this level, so their contents are not
        // visited one node at a time.
        reader.SkipElement();
      }
    }
    TXMLDocument document = TXMLDocument::Create();
    // The page is cut out of its file, so the wrapper root declares the prefixes xsl and loc for
    // it. Without a page the root stays empty, and merging it changes nothing.
    document.LoadXML(std::string("<root xmlns:xsl=\"") + XslNamespaceURI + "\" " +
                     LocalizationDeclarations() + ">" + page + "</root>");
    document.SetSelectionNamespaces(LocalizationDeclarations());
    const TXMLNode root = document.DocumentElement();
    // The first file, the furthest base, becomes the result and later files are merged into it.
    // Without files the result stays an empty node, which leaves the namespace without texts.
    if (!result) {
      result = root;
    } else {
      MergeOverridePage(result, root);
    }
  }
  return result;
}

TTranslationNamespace* TQuarnelTranslationManager::CreateNamespace(const std::string& language,
                                                                   const std::string& ns) {
  // Registers the namespace before any file is read. If reading raises, the empty namespace stays
  // in the map, and later lookups find it and give the English texts.
  TTranslationNamespace* created = TTranslationManager::CreateNamespace(language, ns);
  auto* quarnelNamespace = dynamic_cast<TQuarnelTranslationNamespace*>(created);
  if (!quarnelNamespace) return created;
  TQuarnelTranslationFileList& files = GetFileList(language);
  quarnelNamespace->SetPage(BuildPageDocument(files, ns));
  return created;
}

void TQuarnelTranslationManager::TranslateComponent(const std::string& language,
                                                    ITranslationTarget& component) {
  TranslateComponentAs(language, component.ComponentClassName(), component);
}

void TQuarnelTranslationManager::TranslateComponentAs(const std::string& language,
                                                      const std::string& ns,
                                                      ITranslationTarget& component) {
  // May load the override files on first use, and so may raise before the component is touched.
  auto* translations = dynamic_cast<TQuarnelTranslationNamespace*>(GetNamespace(language, ns));
  TXMLNode object;
  if (translations && translations->Page())
    object = translations->Page().SelectSingleNode("loc:Page/loc:Object");
  if (!object) {
    // Nothing to apply: show the texts the controls were made with, not the last language's.
    component.RestoreUntranslated();
    return;
  }
  // The component itself comes first, then the direct loc:Object children. Each is looked up by
  // Name in the component, and one that is not found is skipped.
  ApplyObject(object, component);
  for (const TXMLNode& child : object.SelectNodes("loc:Object")) {
    std::unique_ptr<ITranslationTarget> owned =
        component.FindOwnedComponent(child.GetAttribute("Name"));
    if (owned) ApplyObject(child, *owned);
  }
}

void TQuarnelTranslationManager::ApplyObject(const TXMLNode& element,
                                             ITranslationTarget& component) {
  for (const TXMLNode& attribute : element.Attributes()) {
    const std::string name = attribute.NodeName();
    // Class and Name identify the object. Alt_ attributes are not properties of their own but are
    // read together with the attribute they translate.
    if (name == "Class" || name == "Name" || StartsWithAlt(name)) continue;
    const std::string ownText = attribute.NodeValue();
    // Caption="Save" with Alt_Caption="Speichern" sets Caption to "Speichern"; without the Alt_
    // attribute "Save" is set.
    const std::string altText = element.GetAttribute("Alt_" + name);
    const std::string& text = altText.empty() ? ownText : altText;

    TTranslatedValue value;
    value.Kind = component.PropertyKind(name);
    switch (value.Kind) {
      case TTranslatedPropertyKind::tpkNone:
        // Goes on to the next attribute, not just out of the switch, so an unknown property is
        // passed over without an error.
        continue;
      case TTranslatedPropertyKind::tpkInteger:
        // Text that is not a number sets 0; the same holds for the Int64 and float kinds.
        value.Integer = StrToIntDef(text, 0);
        break;
      case TTranslatedPropertyKind::tpkInt64:
        value.Integer = StrToInt64Def(text, 0);
        break;
      case TTranslatedPropertyKind::tpkChar:
        // The own text decides: when it is empty, the property is left alone.
        if (ownText.empty()) continue;
        value.Text = FirstCharacter(text);
        break;
      case TTranslatedPropertyKind::tpkFloat: {
        double number = 0;
        value.Float = TryStrToFloat(text, number) ? number : 0;
        break;
      }
      case TTranslatedPropertyKind::tpkString:
        value.Text = text;
        break;
    }
    bool set = false;
    try {
      set = component.SetProperty(name, value);
    } catch (const std::exception&) {
      set = false;
    }
    if (!set)
      throw ETranslationError(
          Format(SErrorSettingTranslatedProperty, {name, component.ComponentName()}));
  }

  switch (component.ListKind()) {
    case TTranslatedListKind::tlkNone:
      break;
    case TTranslatedListKind::tlkColumns: {
      const TXMLNodeList items = element.SelectNodes("loc:Property[@Name = \"Columns\"]/loc:Item");
      // The smaller count limits the loop: with 3 columns and 5 items the first 3 are set. Entries
      // are not added or removed, and surplus ones keep their text.
      const int count = std::min(component.ListCount(), items.Count());
      for (int i = 0; i < count; ++i) {
        const TXMLNode item = items.Item(i);
        const std::string alt = item.GetAttribute("Alt_Caption");
        component.SetListItem(i, alt.empty() ? item.GetAttribute("Caption") : alt);
      }
      break;
    }
    case TTranslatedListKind::tlkLines: {
      const TXMLNodeList items =
          element.SelectNodes("loc:Property[@Name = \"Items.Strings\"]/loc:PropertyItem");
      // As for columns, entries without a matching element keep their text.
      const int count = std::min(component.ListCount(), items.Count());
      for (int i = 0; i < count; ++i) {
        const TXMLNode item = items.Item(i);
        const std::string alt = item.GetAttribute("Alt_Value");
        component.SetListItem(i, alt.empty() ? item.GetAttribute("Value") : alt);
      }
      break;
    }
  }
}

std::string TQuarnelTranslationManager::FindLanguage(const std::string& text) {
  TXMLDocument document = TXMLDocument::Create();
  document.LoadXML(ReadDataFile(LanguageListFileName(), FEncipheredFiles));
  // Converting there and back normalises the number, so "007" is compared as "7". Text that is no
  // number becomes "-1" and is then expected to match by id.
  const std::string windowsId = IntToStr(StrToIntDef(text, -1));
  for (const TXMLNode& language : ElementChildren(document.DocumentElement())) {
    if (language.BaseName() != "language" || language.NamespaceURI() != "quarnel-globalini")
      continue;
    // The first entry in list order that fits by either attribute wins.
    if (language.GetAttribute("windowsid") == windowsId || language.GetAttribute("id") == text)
      return language.GetAttribute("id");
  }
  return "en";
}

std::string TQuarnelTranslationManager::GetDefaultLanguage() {
  // The low 10 bits of a Windows language id are the primary language: 1031 (German, Germany) and
  // 2055 (German, Switzerland) both give 7. The list is therefore searched without regard to
  // region.
  return FindLanguage(IntToStr(WindowsLanguageIdOfLocale(UserLocaleName()) & 0x3FF));
}

// ---- The user's language -------------------------------------------------------------------

int WindowsLanguageIdOfLocale(const std::string& locale) {
  if (locale.empty()) return 0;
  UErrorCode status = U_ZERO_ERROR;
  char canonical[ULOC_FULLNAME_CAPACITY] = {};
  uloc_canonicalize(locale.c_str(), canonical, sizeof(canonical), &status);
  // The warning does not count as a failure in ICU, but it means that the buffer has no
  // terminating zero, and uloc_getLCID would read past its end.
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) return 0;
  return static_cast<int>(uloc_getLCID(canonical));
}

std::string UserLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // A variable that is set but empty counts as not set, and the next one is tried.
    if (value && *value) return value;
  }
  return {};
}

// ---- The process-wide manager -------------------------------------------------------------------

namespace {

// The static inside the function is built on first use, so the manager can be reached during the
// initialisation of other statics.
std::unique_ptr<TQuarnelTranslationManager>& ManagerSlot() {
  static std::unique_ptr<TQuarnelTranslationManager> manager;
  return manager;
}

TLanguageSwitchCallbacks& SwitchCallbacks() {
  static TLanguageSwitchCallbacks callbacks;
  return callbacks;
}

}  // namespace

// The caller does not own the pointer; it dangles once SetTranslationManager or
// FinalizeTranslation has run.
TQuarnelTranslationManager* TranslationManager() { return ManagerSlot().get(); }

void SetTranslationManager(std::unique_ptr<TQuarnelTranslationManager> manager) {
  ManagerSlot() = std::move(manager);
}

void InitializeTranslation() {
  SetTranslationManager(std::make_unique<TQuarnelTranslationManager>(GetApplicationFolder(), false));
}

void FinalizeTranslation() {
  ManagerSlot().reset();
  GCurrentLanguage.clear();
}

std::string TranslateForLanguage(const std::string& language, const std::string& ns,
                                 const std::string& literal) {
  // Looked up on every call, so replacing the manager takes effect with the next text.
  TQuarnelTranslationManager* manager = ManagerSlot().get();
  if (!manager) return DefaultTextOfLiteral(literal);
  return manager->TranslateLiteral(language, ns, literal);
}

std::string Translate(const std::string& ns, const std::string& literal) {
  return TranslateForLanguage(GCurrentLanguage, ns, literal);
}

std::string TranslateGlobal(const std::string& literal) { return Translate(std::string(), literal); }

// ---- Switching the language ---------------------------------------------------------------------

void SetLanguageSwitchCallbacks(TLanguageSwitchCallbacks callbacks) {
  SwitchCallbacks() = std::move(callbacks);
}

void SwitchLanguage(const std::string& language, bool force, bool save) {
  if (language == GCurrentLanguage && !force) return;
  const TLanguageSwitchCallbacks& callbacks = SwitchCallbacks();
  // A scope object rather than a call at the end, so the cursor is restored even when a callback
  // raises.
  struct TCursorScope {
    const TLanguageSwitchCallbacks& Callbacks;
    explicit TCursorScope(const TLanguageSwitchCallbacks& c) : Callbacks(c) {
      if (Callbacks.ShowHourglass) Callbacks.ShowHourglass();
    }
    ~TCursorScope() {
      if (Callbacks.RestoreCursor) Callbacks.RestoreCursor();
    }
  } cursor(callbacks);
  // Must be set before the callbacks run, because the forms they refresh are translated through
  // GCurrentLanguage.
  GCurrentLanguage = language;
  if (callbacks.LanguageChanged) callbacks.LanguageChanged(language);
  RefreshAllForms();
  // Comes last, so an error while refreshing the forms keeps the language from being stored as the
  // user's default.
  if (callbacks.StoreUserLanguage) callbacks.StoreUserLanguage(language, save);
}

// Forced because GCurrentLanguage starts as "en": for an English user an unforced switch would
// return before running the callbacks.
void InitLanguage(const std::string& userLanguage) { SwitchLanguage(userLanguage, true, false); }

// Can also be called alone to retranslate the open forms without changing the language.
void RefreshAllForms() {
  const TLanguageSwitchCallbacks& callbacks = SwitchCallbacks();
  if (callbacks.RefreshAllForms) callbacks.RefreshAllForms();
}

std::string GetApplicationTitle() {
  return Translate(SApplicationTitleNamespace, SApplicationTitleLiteral);
}

void ApplyApplicationTitle() {
  const TLanguageSwitchCallbacks& callbacks = SwitchCallbacks();
  // SwitchLanguage does not call this directly, so the title follows a new language just when a
  // caller or a callback applies it again.
  if (callbacks.SetApplicationTitle) callbacks.SetApplicationTitle(GetApplicationTitle());
}
