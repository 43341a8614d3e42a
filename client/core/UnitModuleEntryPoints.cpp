/*
 * Lets modules plug functions into the core and supplies what happens while none is plugged in.
 * The editors, profile wizard, schema functions and spreadsheet readers share one struct behind a
 * mutex: a setter stores a function there, and a call copies it out under the lock and runs the
 * copy afterwards. The HTML conversion and the document library window are kept in statics of
 * their own. For HTML a complete built-in conversion stands by, in which a scanner splits tags,
 * entities and text and a writer decides on blanks and line ends.
 */
#include "client/core/UnitModuleEntryPoints.h"

#include <cstdint>
#include <mutex>
#include <utility>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"

namespace {

// An empty function is the sign that its module is absent; the callers below test for that instead
// of keeping separate flags. Lock covers every other member, so take it even for a plain test.
struct TEntryPoints {
  std::mutex Lock;
  TElementEditor UserEditor;
  TElementEditor CompanyEditor;
  TProfileWizardFactory WizardFactory;
  TSchemaFactory SchemaFactory;
  TSchemaFieldsTest SchemaFieldsTest;
  TSpreadsheetEntryPoints Spreadsheets;
};

// Built on the first call, so a module that registers during static initialisation finds the
// struct ready whatever the order of the source files.
TEntryPoints& EntryPoints() {
  static TEntryPoints points;
  return points;
}

// ---- Plain text of HTML -------------------------------------------------------------------------

bool IsInlineTag(const std::string& name) {
  // Tags listed here leave no gap: "<b>a</b>b" gives "ab", while "a<td>b" gives "a b". The
  // comparison is exact, so the caller must pass the name in lower case.
  static const char* const inlineTags[] = {"a",    "abbr", "b",    "big",  "cite", "code", "em",
                                           "font", "i",    "kbd",  "q",    "s",    "small",
                                           "span", "strike", "strong", "sub", "sup", "tt", "u"};
  for (const char* tag : inlineTags)
    if (name == tag) return true;
  return false;
}

// The character of an entity ("amp", "#160", "#xA0"); false when it is not one we know.
bool DecodeEntity(const std::string& entity, std::string& out) {
  // Names match by case: "&AMP;" is not decoded and stays in the text as written.
  static const std::pair<const char*, uint32_t> named[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
  for (const auto& [name, code] : named) {
    if (entity == name) {
      AppendUtf8(out, code);
      return true;
    }
  }
  if (entity.size() < 2 || entity[0] != '#') return false;
  uint32_t code = 0;
  const bool hex = entity[1] == 'x' || entity[1] == 'X';
  const size_t start = hex ? 2 : 1;
  // "#x" without a digit is no number.
  if (start >= entity.size()) return false;
  for (size_t i = start; i < entity.size(); ++i) {
    const char c = entity[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
    // Testing after each digit also keeps the sum from wrapping: at most 0x10FFFF * 16 + 15 =
    // 0x10FFFFF is reached, well within 32 bits.
    if (code > 0x10FFFF) return false;
  }
  // Surrogate halves have no valid UTF-8 form, and zero would put a NUL into the text.
  if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return false;
  AppendUtf8(out, code);
  return true;
}

// Blanks, breaks and list markers are only noted, and Put writes them when the next text arrives.
// So "<p>a</p><p>b</p>" gives "a", two line ends, "b", with nothing before "a" or after "b".
// LineBreak is the exception and writes at once.
class TPlainTextWriter {
public:
  // The plain text is mostly no longer than its HTML: one allocation instead of one per doubling.
  explicit TPlainTextWriter(size_t expected) { FOut.reserve(expected); }
  // Any run of blanks, tabs and source line ends shrinks to one pending blank, even across calls.
  void Text(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t i = 0;
    while (i < text.size()) {
      if (blank(text[i])) {
        FBlank = true;
        ++i;
        continue;
      }
      // A word at once: what Put does for its second character on is to append it.
      size_t end = i;
      while (end < text.size() && !blank(text[end])) ++end;
      Put(text.substr(i, end - i));
      i = end;
    }
  }
  // Skips the search for blanks, and adds none itself: "a&amp;b" arrives as three pieces and comes
  // out as "a&b".
  void Word(const std::string& text) { Put(text); }
  // A line break now (<br>), even after another one.
  void LineBreak() {
    // Drops the blank before the line end and clears any pending break, which this line end
    // replaces.
    TrimTrailingBlank();
    FOut += "\r\n";
    FBlank = false;
    FBreak = 0;
  }
  // At least level line ends before the next text: 1 ends the line, 2 leaves a blank line.
  void Break(int level) {
    // The highest request wins and requests do not add up: "</ul><p>" asks for 1, then 2, and
    // gives 2.
    if (level > FBreak) FBreak = level;
  }
  void Separate() { FBlank = true; }
  void ListItem() {
    // The marker waits for the item's text because Put must first write the line end that goes
    // before it.
    Break(1);
    FListItem = true;
  }
  std::string Result() {
    TrimTrailingBlank();
    return FOut;
  }

private:
  void Put(std::string_view text) {
    // With no output yet there is nothing to separate, so a leading break is dropped.
    if (FBreak > 0 && !FOut.empty()) {
      TrimTrailingBlank();
      // Line ends already written count towards the break.
      int ends = 0;
      // For "a<br><p>b" one line end is already there and the level is 2, so one more is added.
      // Counting stops at 2, the highest level in use; surplus line ends are kept.
      for (size_t at = FOut.size(); at >= 2 && FOut.compare(at - 2, 2, "\r\n") == 0 && ends < 2; at -= 2)
        ++ends;
      for (int i = ends; i < FBreak; ++i) FOut += "\r\n";
      FBlank = false;
    }
    FBreak = 0;
    if (FListItem) {
      FOut += "* ";
      FListItem = false;
      FBlank = false;
    }
    // No blank at the start, after another blank or at the start of a line.
    if (FBlank && !FOut.empty() && FOut.back() != ' ' && FOut.back() != '\n') FOut += ' ';
    FBlank = false;
    FOut += text;
  }
  void TrimTrailingBlank() {
    while (!FOut.empty() && FOut.back() == ' ') FOut.pop_back();
  }

  std::string FOut;
  bool FBlank = false;
  int FBreak = 0;
  bool FListItem = false;
};

THtmlToPlainText& HtmlToPlainTextEntry() {
  static THtmlToPlainText entry;
  return entry;
}

// Declared ahead because HtmlToPlainText calls it before its definition.
std::string BuiltInHtmlToPlainText(std::string_view html);

}  // namespace

void SetHtmlToPlainText(THtmlToPlainText conversion) { HtmlToPlainTextEntry() = std::move(conversion); }

namespace {

TDocumentLibraryViewer& DocumentLibraryViewer() {
  static TDocumentLibraryViewer viewer;
  return viewer;
}

}  // namespace

void SetDocumentLibraryViewer(TDocumentLibraryViewer viewer) { DocumentLibraryViewer() = std::move(viewer); }

bool HasDocumentLibraryViewer() { return static_cast<bool>(DocumentLibraryViewer()); }

void ShowDocumentLibrary() {
  // Tested first because calling an empty std::function would throw std::bad_function_call instead
  // of this translated message.
  if (!DocumentLibraryViewer())
    throw EQuarnelError(Translate("UnitQuarnelBrowserUtilities", SErrorNoDocumentLibrary));
  DocumentLibraryViewer()();
}

std::string HtmlToPlainText(std::string_view html) {
  if (const THtmlToPlainText& entry = HtmlToPlainTextEntry()) return entry(html);
  return BuiltInHtmlToPlainText(html);
}

namespace {

// One pass with three cases: a tag steers the writer, an entity is decoded, and anything up to the
// next '<' or '&' goes in as text. "a &amp; b<br>c" gives "a & b", a line end, "c".
std::string BuiltInHtmlToPlainText(std::string_view html) {
  TPlainTextWriter writer(html.size());
  size_t i = 0;
  while (i < html.size()) {
    const char c = html[i];
    if (c == '<') {
      // Must come before the search for '>', since a comment may contain tags. An unclosed comment
      // swallows the rest.
      if (html.compare(i, 4, "<!--") == 0) {
        const size_t end = html.find("-->", i + 4);
        i = end == std::string_view::npos ? html.size() : end + 3;
        continue;
      }
      const size_t end = html.find('>', i + 1);
      if (end == std::string_view::npos) break;
      std::string_view tag = html.substr(i + 1, end - i - 1);
      i = end + 1;
      const bool closing = !tag.empty() && tag[0] == '/';
      if (closing) tag.remove_prefix(1);
      size_t nameEnd = 0;
      // Stopping at a slash or blank makes "br/" and "p class=x" read as "br" and "p".
      while (nameEnd < tag.size() && tag[nameEnd] != ' ' && tag[nameEnd] != '/' &&
             tag[nameEnd] != '\t' && tag[nameEnd] != '\r' && tag[nameEnd] != '\n')
        ++nameEnd;
      const std::string name = LowerCase(tag.substr(0, nameEnd));
      if (!closing && (name == "script" || name == "style")) {
        // The content is not text and may contain '<', so it is skipped up to the matching end tag
        // in any case of letters. Leaving out the '>' also accepts "</script >". Without an end
        // tag the rest is dropped.
        const std::string endTag = "</" + name;
        size_t stop = i;
        while (stop < html.size() && LowerCase(html.substr(stop, endTag.size())) != endTag) ++stop;
        const size_t after = html.find('>', stop);
        i = after == std::string_view::npos ? html.size() : after + 1;
        continue;
      }
      if (name == "br") {
        writer.LineBreak();
      } else if (name == "p") {
        writer.Break(2);
      } else if (name == "li" && !closing) {
        writer.ListItem();
      } else if ((name == "ol" || name == "ul") && closing) {
        writer.Break(1);
      } else if (!name.empty() && !IsInlineTag(name)) {
        // Other tags, closing "li" included, only part the words: "<div>a</div><div>b</div>" gives
        // "a b".
        writer.Separate();
      }
      continue;
    }
    if (c == '&') {
      const size_t semicolon = html.find(';', i + 1);
      // Leaves up to nine characters for the entity; the longest plain decimal code, "#1114111",
      // needs eight.
      if (semicolon != std::string_view::npos && semicolon - i <= 10) {
        std::string decoded;
        if (DecodeEntity(std::string(html.substr(i + 1, semicolon - i - 1)), decoded)) {
          writer.Word(decoded);
          i = semicolon + 1;
          continue;
        }
      }
      // Not an entity: the '&' is kept and scanning resumes right after it, so "R&D" and "&foo;"
      // come out unchanged.
      writer.Word("&");
      ++i;
      continue;
    }
    size_t next = i;
    while (next < html.size() && html[next] != '<' && html[next] != '&') ++next;
    writer.Text(html.substr(i, next - i));
    i = next;
  }
  std::string text = writer.Result();
  // The writer treats a non-breaking space as a word, so it is replaced only here, before doubled
  // blanks are collapsed: "a&nbsp; b" becomes "a  b", then "a b". The collapse repeats because one
  // pass only halves a run, four blanks to two.
  if (text.find("\xC2\xA0") != std::string::npos) text = StringReplace(text, "\xC2\xA0", " ", rfReplaceAll);
  while (text.find("  ") != std::string::npos) text = StringReplace(text, "  ", " ", rfReplaceAll);
  return text;
}

}  // namespace

// ---- Custom fields and schemas --------------------------------------------------------------------

void SetSchemaEntryPoints(TSchemaFactory factory, TSchemaFieldsTest hasVisibleFields) {
  std::lock_guard<std::mutex> guard(EntryPoints().Lock);
  EntryPoints().SchemaFactory = std::move(factory);
  EntryPoints().SchemaFieldsTest = std::move(hasVisibleFields);
}

std::unique_ptr<TQVDataObject> CreateSchemaObject() {
  // The copy lets the factory run without the lock. The mutex is not recursive, so a factory that
  // came back into these functions would otherwise deadlock. The calls below follow the same
  // pattern.
  TSchemaFactory factory;
  {
    std::lock_guard<std::mutex> guard(EntryPoints().Lock);
    factory = EntryPoints().SchemaFactory;
  }
  return factory ? factory() : nullptr;
}

bool SchemaHasVisibleFields(const TQVDataObject& schema) {
  TSchemaFieldsTest test;
  {
    std::lock_guard<std::mutex> guard(EntryPoints().Lock);
    test = EntryPoints().SchemaFieldsTest;
  }
  return test && test(schema);
}

// ---- Editors and the wizard -----------------------------------------------------------------------

void SetUserPropertiesEditor(TElementEditor editor) {
  std::lock_guard<std::mutex> guard(EntryPoints().Lock);
  EntryPoints().UserEditor = std::move(editor);
}

bool HasUserPropertiesEditor() {
  std::lock_guard<std::mutex> guard(EntryPoints().Lock);
  return static_cast<bool>(EntryPoints().UserEditor);
}

TXMLNode EditUserProperties(const TXMLNode& user) {
  TElementEditor editor;
  {
    std::lock_guard<std::mutex> guard(EntryPoints().Lock);
    editor = EntryPoints().UserEditor;
  }
  // An empty node also stands for a cancelled editor; HasUserPropertiesEditor tells the two apart.
  return editor ? editor(user) : TXMLNode();
}

void SetCompanyPropertiesEditor(TElementEditor editor) {
  std::lock_guard<std::mutex> guard(EntryPoints().Lock);
  EntryPoints().CompanyEditor = std::move(editor);
}

bool HasCompanyPropertiesEditor() {
  std::lock_guard<std::mutex> guard(EntryPoints().Lock);
  return static_cast<bool>(EntryPoints().CompanyEditor);
}

TXMLNode EditCompanyProperties(const TXMLNode& company) {
  TElementEditor editor;
  {
    std::lock_guard<std::mutex> guard(EntryPoints().Lock);
    editor = EntryPoints().CompanyEditor;
  }
  return editor ? editor(company) : TXMLNode();
}

void SetProfileWizardFactory(TProfileWizardFactory factory) {
  std::lock_guard<std::mutex> guard(EntryPoints().Lock);
  EntryPoints().WizardFactory = std::move(factory);
}

std::unique_ptr<IProfileWizard> CreateProfileWizard() {
  TProfileWizardFactory factory;
  {
    std::lock_guard<std::mutex> guard(EntryPoints().Lock);
    factory = EntryPoints().WizardFactory;
  }
  // A missing factory and a factory that returns nothing end in the same error, so the caller
  // never receives a null wizard.
  std::unique_ptr<IProfileWizard> wizard = factory ? factory() : nullptr;
  if (!wizard) throw EQuarnelError(Translate("UnitQuarnelBrowserUtilities", SErrorNoProfileWizard));
  return wizard;
}

// ---- Spreadsheet helpers ------------------------------------------------------------------------

void SetSpreadsheetEntryPoints(TSpreadsheetEntryPoints points) {
  std::lock_guard<std::mutex> guard(EntryPoints().Lock);
  EntryPoints().Spreadsheets = std::move(points);
}

namespace {

// Copies all three functions under one lock, so a caller tests and calls the same function even if
// the set is replaced meanwhile.
TSpreadsheetEntryPoints CurrentSpreadsheetEntryPoints() {
  std::lock_guard<std::mutex> guard(EntryPoints().Lock);
  return EntryPoints().Spreadsheets;
}

}  // namespace

bool SpreadsheetIsExcelFileName(const std::string& fileName) {
  const auto points = CurrentSpreadsheetEntryPoints();
  // Each function is tested on its own, so a partly filled set works for what it contains.
  return points.IsExcelFileName && points.IsExcelFileName(fileName);
}

void SpreadsheetGetWorksheetNames(const std::string& fileName, TStringList& names) {
  const auto points = CurrentSpreadsheetEntryPoints();
  // Raised before names is touched, so the caller's list stays as it was.
  if (!points.GetWorksheetNames) throw EQuarnelError(Translate("UnitQuarnelExcelUtilities", SErrorNoSpreadsheets));
  points.GetWorksheetNames(fileName, names);
}

void SpreadsheetReadWorksheetAsCsvLines(const std::string& fileName, int sheetIndex, TStringList& lines) {
  const auto points = CurrentSpreadsheetEntryPoints();
  if (!points.ReadWorksheetAsCsvLines) throw EQuarnelError(Translate("UnitQuarnelExcelUtilities", SErrorNoSpreadsheets));
  points.ReadWorksheetAsCsvLines(fileName, sheetIndex, lines);
}
