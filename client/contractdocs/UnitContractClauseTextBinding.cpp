/*
 * Converts clause HTML between its stored form and the editor's, and builds the entries for
 * inserting fields and clause references. Placeholders are spans whose class carries a prefix and
 * a name; ReplacePlaceholderContents keeps such a span's start tag and writes new content into it,
 * and the conversions for editor, storage and display differ only in the prefix and in the text
 * they supply. The tag helpers scan the bytes directly and leave other markup as it is. The insert
 * lists come from the fixed fields, the contract type's schema or the field definitions, and from
 * the clause tree of the template and the library, whose stored clauses are requested through a
 * receiver before they are read.
 */
#include "client/contractdocs/UnitContractClauseTextBinding.h"

#include <cctype>

#include "GLOBAL/FastXMLReader.h"
#include "client/contractdocs/UnitContractToDocxConverter.h"
#include "client/contractdocs/UnitHtmlClassList.h"
#include "client/contractdocs/UnitQVContractClauseUtilities.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The display names are the thirds editor's texts.
const char* const DocumentFieldNames[] = {"FileName", "PageNumber", "Date"};
// Paired by index with DocumentFieldNames. Both arrays are read with any index below
// DocumentFieldCount(), so a new field needs an entry at the same place in each and a matching
// count.
const char* const DocumentFieldDisplayNames[] = {"_KArrayDocumentDisplayNames|File Name",
                                                 "_KArrayDocumentDisplayNames|Page Number",
                                                 "_KArrayDocumentDisplayNames|Date"};

// The cast matters: isalnum is undefined for negative values, which bytes of non-ASCII text can
// have where char is signed.
bool IsTagNameByte(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':'; }

// A start tag's attribute value (the first of that name), decoded; empty when absent.
std::string TagAttributeValue(const std::string& tag, const std::string& name) {
  // Starts behind the "<" and steps over the tag name, so the name itself is not taken for an
  // attribute.
  size_t i = 1;
  while (i < tag.size() && IsTagNameByte(tag[i])) ++i;
  while (i < tag.size()) {
    while (i < tag.size() && (std::isspace(static_cast<unsigned char>(tag[i])) || tag[i] == '/')) ++i;
    const size_t start = i;
    while (i < tag.size() && tag[i] != '=' && tag[i] != '>' && tag[i] != '/' &&
           !std::isspace(static_cast<unsigned char>(tag[i])))
      ++i;
    // No attribute name starts here, as with a stray "=" or the closing ">"; stepping one byte on
    // keeps the loop from standing still.
    if (i == start) {
      ++i;
      continue;
    }
    // The attribute name is lowered before the comparison, so the name passed in must be lower
    // case to match.
    const std::string attribute = LowerCase(tag.substr(start, i - start));
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    std::string value;
    if (i < tag.size() && tag[i] == '=') {
      ++i;
      while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
      if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
        const char quote = tag[i];
        const size_t close = tag.find(quote, i + 1);
        // A quote that is never closed takes the rest of the tag as its value. The position may
        // then lie past the end, which the bounds checks of the loops allow for.
        const size_t stop = close == std::string::npos ? tag.size() : close;
        value = tag.substr(i + 1, stop - i - 1);
        i = stop + 1;
      } else {
        const size_t valueStart = i;
        while (i < tag.size() && tag[i] != '>' && !std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        // An unquoted value ends at a blank or ">", not at "/", so in <span class=x/> it would
        // read as "x/". ReplacePlaceholderContents therefore strips the slash first.
        value = tag.substr(valueStart, i - valueStart);
      }
    }
    if (attribute == name) return XMLDecode(value);
  }
  return {};
}

// The end of the tag that starts at html[at] (one past its ">"), quotes respected; npos when
// it does not end.
size_t FindTagEnd(const std::string& html, size_t at) {
  // Holds the quote character that is open, or 0. In <span title="a>b"> the first ">" lies inside
  // quotes and is passed over, so the end is found behind the second.
  char quote = 0;
  for (size_t i = at + 1; i < html.size(); ++i) {
    const char c = html[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return std::string::npos;
}

// Whether html[at] starts a tag of that name ("<span" followed by a blank, ">" or "/"), and
// whether it is an end tag.
bool IsTagNamed(const std::string& html, size_t at, const char* name, bool& closing) {
  // The closing answer is set even when the name does not match, so it means something only
  // together with a true result. The name must be given in lower case.
  size_t i = at + 1;
  closing = i < html.size() && html[i] == '/';
  if (closing) ++i;
  const size_t length = std::char_traits<char>::length(name);
  if (html.size() < i + length) return false;
  for (size_t k = 0; k < length; ++k)
    if (std::tolower(static_cast<unsigned char>(html[i + k])) != name[k]) return false;
  // The byte after the name must not continue it, so "<spanner" and "<span-x" are not spans; text
  // that ends right after the name still counts.
  return i + length == html.size() || !IsTagNameByte(html[i + length]);
}

// Looks the text up under the namespace of another frame, where the display names are registered,
// so they share its translations.
std::string ThirdsText(const char* literal) { return Translate("TFrameLeftCenterRightHTML", literal); }

// Stable insertion sort by caption without regard to case.
void SortFieldEntries(std::vector<TInsertFieldEntry>& entries, size_t from) {
  for (size_t i = from + 1; i < entries.size(); ++i) {
    TInsertFieldEntry entry = entries[i];
    size_t j = i;
    // Entries before from are never moved, which keeps earlier groups and separators in place.
    // Comparing with a strict ">" leaves equal captions in their given order: "b", "A", "a"
    // becomes "A", "a", "b".
    while (j > from && AnsiCompareText(entries[j - 1].Caption, entry.Caption) > 0) {
      entries[j] = entries[j - 1];
      --j;
    }
    entries[j] = entry;
  }
}

void AddFieldGroup(std::vector<TInsertFieldEntry>& entries, std::vector<TInsertFieldEntry> group) {
  if (group.empty()) return;
  // The separator is added only between two groups that have entries, and from is taken after it,
  // so the sort cannot move it.
  if (!entries.empty()) entries.push_back({true, {}, {}});
  const size_t from = entries.size();
  for (auto& entry : group) entries.push_back(std::move(entry));
  SortFieldEntries(entries, from);
}

// The text a clause shows without making a variation for it.
std::string ClauseTextOf(TQVContractClause& clause) {
  TQVContractClauseVariation* variation = clause.GetVariations().GetDefaultVariation();
  return variation != nullptr ? variation->GetClauseText().GetAsString() : std::string();
}

// Counts links to clauses of every type, while ReferenceSubEntries lists only those of type
// cctClause, so an entry can have SubMenu set and still have no children.
bool HasSubClauseLinks(TQVContractClause& clause) {
  TQVContractSubClauseList& links = clause.GetSubClauses().GetList();
  for (int i = 0; i < links.Count(); ++i)
    if (!links.GetItem(i).GetIsDeleted().GetAsBoolean()) return true;
  return false;
}

// A new clause has nothing stored to request and a received one is already complete, so neither is
// passed to the receiver; without a receiver clauses are used as they are.
void ReceiveClause(TQVContractClause& clause, const TClauseReceiver& receive) {
  if (receive && !clause.IsNew() && !clause.GetReceived().GetAsBoolean()) receive(clause);
}

std::vector<TInsertReferenceEntry> ReferenceSubEntries(TQVContractClause& clause, const TClauseReceiver& receive, int depth);

TInsertReferenceEntry ReferenceEntryOf(TQVContractClause& clause, bool byName, const TClauseReceiver& receive, int depth) {
  // Must come first: the name, the text and the links read below may be incomplete until the
  // clause is received.
  ReceiveClause(clause, receive);
  TInsertReferenceEntry entry;
  entry.Clause = &clause;
  // A clause that is not public is captioned by its text, unless the caller asks for the name, as
  // is done for the template's own root.
  const bool named = byName || clause.GetIsPublic().GetAsBoolean();
  entry.Caption = TContractClauseTextBinding::ShortenCaption(
      named ? clause.GetName().GetAsString() : HtmlToSingleLine(ClauseTextOf(clause)));
  // A tree that reaches itself (stored data gone wrong) stops instead of recursing forever.
  entry.SubMenu = HasSubClauseLinks(clause);
  // Each level adds one to the depth, so an entry at depth 64 is still listed and keeps SubMenu
  // set, but its children are left empty.
  if (entry.SubMenu && depth < 64) entry.Children = ReferenceSubEntries(clause, receive, depth + 1);
  return entry;
}

// Calls ReferenceEntryOf for each child, which calls back here for the next level; only
// ReferenceEntryOf raises the depth.
std::vector<TInsertReferenceEntry> ReferenceSubEntries(TQVContractClause& clause, const TClauseReceiver& receive, int depth) {
  std::vector<TInsertReferenceEntry> entries;
  TQVContractSubClauseList& links = clause.GetSubClauses().GetList();
  for (int i = 0; i < links.Count(); ++i) {
    TQVContractSubClause& link = links.GetItem(i);
    if (link.GetIsDeleted().GetAsBoolean()) continue;
    TQVContractClause& child = link.GetClause();
    if (child.GetContractClauseTypeID().GetValue() != cctClause) continue;
    entries.push_back(ReferenceEntryOf(child, false, receive, depth));
  }
  return entries;
}

}  // namespace

std::string TContractClauseTextBinding::PlaceholderName(const std::string& classText, const std::string& prefix) {
  std::string name;
  HtmlClassAfterPrefix(classText, prefix, name);
  return name;
}

// Copies the text through and rewrites only matching spans: with new content "7", a matching <span
// class="...">old <b>x</b></span> keeps its start tag and becomes <span class="...">7</span>.
// Whatever was inside is dropped, including nested placeholders, for which the callback is not
// called.
std::string TContractClauseTextBinding::ReplacePlaceholderContents(
    const std::string& html, const std::string& prefix, const std::function<std::string(const std::string&)>& content) {
  std::string out;
  out.reserve(html.size());
  size_t at = 0;
  while (at < html.size()) {
    const size_t lt = html.find('<', at);
    if (lt == std::string::npos) break;
    bool closing = false;
    if (!IsTagNamed(html, lt, "span", closing) || closing) {
      // Copies only up to and including the "<" and searches on from there, so other tags pass
      // through byte for byte.
      out.append(html, at, lt + 1 - at);
      at = lt + 1;
      continue;
    }
    const size_t end = FindTagEnd(html, lt);
    // A span tag that never ends stops the scan; the rest from the last copied position is
    // appended unchanged after the loop.
    if (end == std::string::npos) break;
    std::string tag = html.substr(lt, end - lt);
    // A self-closed span is written with an end tag; its slash is no part of an unquoted class
    // (read with it, a second store would name another placeholder).
    const bool empty = tag.size() >= 2 && tag[tag.size() - 2] == '/';
    // Removes every slash and blank before the ">", so <span class=x / > becomes <span class=x>,
    // which suits the end tag written later.
    if (empty)
      while (tag.size() >= 2 && (tag[tag.size() - 2] == '/' || std::isspace(static_cast<unsigned char>(tag[tag.size() - 2]))))
        tag.erase(tag.size() - 2, 1);
    const std::string classText = TagAttributeValue(tag, "class");
    std::string name;
    if (!HtmlClassAfterPrefix(classText, prefix, name)) {
      // Only the start tag of an ordinary span is copied, so placeholders inside that span are
      // still found by the next rounds.
      out.append(html, at, end - at);
      at = end;
      continue;
    }
    out.append(html, at, lt - at);
    size_t next = end;
    if (!empty) {
      // The old content, nested spans counted, up to the span's own end tag.
      int depth = 1;
      // Finds the matching end tag by depth: in a<span>b</span>c</span> the depth goes from 1 to
      // 2, 1 and 0, and next ends up behind the last tag. Stopping at the first end tag would
      // leave "c" and a spare </span> in the text.
      while (depth > 0) {
        const size_t open = html.find('<', next);
        if (open == std::string::npos) {
          // Without an end tag the placeholder reaches to the end of the text, and everything
          // after its start tag is replaced.
          next = html.size();
          break;
        }
        bool innerClosing = false;
        const bool isSpan = IsTagNamed(html, open, "span", innerClosing);
        const size_t innerEnd = FindTagEnd(html, open);
        next = innerEnd == std::string::npos ? html.size() : innerEnd;
        if (!isSpan) continue;
        // A self-closed inner span has no end tag of its own, so counting it would swallow text
        // behind the placeholder.
        const bool innerEmpty = innerEnd != std::string::npos && innerEnd >= 2 && html[innerEnd - 2] == '/';
        if (innerClosing)
          --depth;
        else if (!innerEmpty)
          ++depth;
      }
    }
    out += tag;
    // The callback returns plain text that is encoded here, so markup in it would show up as
    // characters.
    AppendXMLEncoded(out, content(name));
    out += "</span>";
    at = next;
  }
  if (at < html.size()) out.append(html, at, std::string::npos);
  return out;
}

// Drops the pair without putting a blank in its place: "a\r\nb" becomes "ab". A "\r" or "\n" on
// its own stays.
std::string TContractClauseTextBinding::RemoveLineBreakPairs(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

// Only clause references are refreshed, since their numbers depend on the template; field
// placeholders keep their stored content.
std::string TContractClauseTextBinding::TextForEditor(const std::string& stored,
                                                      const std::function<std::string(const std::string&)>& referenceText) {
  return RemoveLineBreakPairs(ReplacePlaceholderContents(stored, ClauseReferenceClassPrefix, referenceText));
}

// Whatever the editor shows inside a field placeholder is replaced by its name between percent
// signs, so a field named Total is stored with the content %Total%. Reference texts are stored as
// they stand and are computed anew by TextForEditor.
std::string TContractClauseTextBinding::TextForStorage(const std::string& editorHtml) {
  return RemoveLineBreakPairs(ReplacePlaceholderContents(
      editorHtml, ContractFieldClassPrefix, [](const std::string& name) { return "%" + name + "%"; }));
}

std::string TContractClauseTextBinding::DocumentFieldName(int index) {
  return index >= 0 && index < DocumentFieldCount() ? DocumentFieldNames[index] : std::string();
}

std::string TContractClauseTextBinding::DocumentFieldDisplayName(int index) {
  return index >= 0 && index < DocumentFieldCount() ? ThirdsText(DocumentFieldDisplayNames[index]) : std::string();
}

// The name must match exactly, case included. An unknown name gives an empty text, which
// DocumentFieldsForDisplay shows as "[]".
std::string TContractClauseTextBinding::DocumentFieldDisplayName(const std::string& fieldName) {
  for (int i = 0; i < DocumentFieldCount(); ++i)
    if (fieldName == DocumentFieldNames[i]) return DocumentFieldDisplayName(i);
  return {};
}

std::string TContractClauseTextBinding::DocumentFieldsForDisplay(const std::string& html) {
  return RemoveLineBreakPairs(ReplacePlaceholderContents(html, DocumentFieldClassPrefix, [](const std::string& name) {
    return "[" + DocumentFieldDisplayName(name) + "]";
  }));
}

std::string TContractClauseTextBinding::ReferenceText(const std::string& clauseId,
                                                      TQVContractDocumentTemplate* documentTemplate,
                                                      TQVContractClauseLibrary* library) {
  std::string text;
  TContractDocumentNumberingLevelFormatter::GetClauseNumberText(clauseId, documentTemplate, true, nullptr, nullptr, text);
  std::string undefined;
  // The text for "-1" shows what the formatter gives for a clause without a number. If the real id
  // yields the same text, the template does not number that clause and its library name is tried
  // instead.
  TContractDocumentNumberingLevelFormatter::GetClauseNumberText("-1", documentTemplate, true, nullptr, nullptr, undefined);
  if (text != undefined || library == nullptr) return text;
  TQVContractClauseList& clauses = library->GetList();
  for (int i = 0; i < clauses.Count(); ++i) {
    TQVContractClause& clause = clauses.GetItem(i);
    if (clause.GetContractClauseID().GetAsString() == clauseId && !clause.GetIsDeleted().GetAsBoolean())
      return "[" + clause.GetName().GetAsString() + "]";
  }
  // No live library clause has this id either, so the formatter's own text for an unnumbered
  // clause remains.
  return text;
}

std::string TContractClauseTextBinding::ShortenCaption(const std::string& caption) {
  // Characters, not bytes: a cut never splits a character.
  std::vector<size_t> starts;
  // In UTF-8 each byte of the form 10xxxxxx continues a character, so only the other bytes are
  // counted: the two bytes C3 A9 count as one character.
  for (size_t i = 0; i < caption.size(); ++i)
    if ((static_cast<unsigned char>(caption[i]) & 0xC0) != 0x80) starts.push_back(i);
  if (static_cast<int>(starts.size()) <= MaxClauseMenuCaption) return caption;
  // Three characters are given up for the dots, so a cut caption is exactly as long as the limit:
  // with a limit of 10, seven characters and "..." remain.
  return caption.substr(0, starts[MaxClauseMenuCaption - 3]) + "...";
}

// Can change the clause by adding a variation to it, so code that only reads the text uses
// ClauseTextOf. The first call must come before the second, which would otherwise have no
// variation to return.
TQVContractClauseVariation& TContractClauseTextBinding::CurrentVariation(TQVContractClause& clause) {
  clause.GetDefaultClauseText();  // makes the "(default)" variation of a clause without one
  return *clause.GetVariations().GetDefaultVariation();
}

// With two or more active variations there is no single text to edit; none at all is fine, because
// CurrentVariation then makes one.
bool TContractClauseTextBinding::CanEditClauseText(TQVContractClause* clause) {
  return clause != nullptr && clause->GetContractClauseTypeID().GetValue() == cctClause &&
         clause->GetVariations().GetActiveCount() < 2;
}

bool TContractClauseTextBinding::SaveVariationText(TQVContractClauseVariation& variation, const std::string& text,
                                                   TQVUser* user, double now) {
  // An unchanged text is still saved when no reviser is recorded, so a variation just made gets
  // its first stamp. Without a user the reviser stays empty, and the next call saves again.
  const bool stamped = !variation.GetRevisedByUserID().GetAsString().empty();
  if (variation.GetClauseText().GetAsString() == text && stamped) return false;
  variation.GetClauseText().SetAsString(text);
  if (user != nullptr) variation.SetRevisedBy(*user);
  variation.GetRevisionDateTime().SetAsDateTime(now);
  return true;
}

// Offers the fixed fields first and then the custom ones, each group sorted by caption on its own.
// With a contract type only the fields placed on its live pages are offered, without one every
// definition that is not deleted.
std::vector<TInsertFieldEntry> InsertFieldEntries(TQVContractType* contractType,
                                                  TQVSchemaFieldDefinitions* fieldDefinitions) {
  std::vector<TInsertFieldEntry> entries;
  std::vector<TInsertFieldEntry> fixed;
  for (int i = 0; i < TContractFixedFields::Count(); ++i)
    fixed.push_back({false, TContractFixedFields::GetDisplayName(i), TContractFixedFields::GetFieldName(i)});
  AddFieldGroup(entries, std::move(fixed));
  std::vector<TInsertFieldEntry> custom;
  const auto add = [&custom](TQVSchemaFieldDefinition& definition) {
    custom.push_back({false, definition.GetDisplayName().GetAsString(), definition.GetFieldName().GetAsString()});
  };
  if (contractType != nullptr) {
    TQVSchemaPageList& pages = contractType->GetSchema().GetPages();
    for (int p = 0; p < pages.Count(); ++p) {
      TQVSchemaPage& page = pages.GetItem(p);
      if (page.GetIsDeleted().GetAsBoolean()) continue;
      TQVSchemaFieldList& fields = page.GetFields();
      for (int f = 0; f < fields.Count(); ++f) {
        TQVSchemaField& field = fields.GetItem(f);
        // Without definitions a placed field has neither caption nor name to offer, so the custom
        // group stays empty and AddFieldGroup adds no separator for it.
        if (field.GetIsDeleted().GetAsBoolean() || fieldDefinitions == nullptr) continue;
        // A placed field without its definition has nothing to offer.
        if (TQVSchemaFieldDefinition* definition = fieldDefinitions->FindByID(field.GetSchemaFieldDefinitionID().GetAsString()))
          add(*definition);
      }
    }
  } else if (fieldDefinitions != nullptr) {
    TQVSchemaFieldDefinitionList& definitions = fieldDefinitions->GetDefinitions();
    for (int i = 0; i < definitions.Count(); ++i)
      if (!definitions.GetItem(i).GetIsDeleted().GetAsBoolean()) add(definitions.GetItem(i));
  }
  AddFieldGroup(entries, std::move(custom));
  return entries;
}

// The entries point to clauses of the template and the library, so both must outlive the list.
std::vector<TInsertReferenceEntry> InsertReferenceEntries(TQVContractDocumentTemplate* documentTemplate,
                                                          TQVContractClauseLibrary* library,
                                                          const TClauseReceiver& receive) {
  std::vector<TInsertReferenceEntry> entries;
  if (documentTemplate == nullptr || documentTemplate->GetRootClauseID().GetAsString().empty()) return entries;
  TQVContractClause& root = documentTemplate->GetRootClause();
  ReceiveClause(root, receive);
  // A document root is only a container, so the list starts with its sub-clauses; the library is
  // not added in this case.
  if (root.GetContractClauseTypeID().GetValue() == cctDocumentRoot) return ReferenceSubEntries(root, receive, 0);
  // Here the template's root is itself a clause: it is listed by name even when it is not public,
  // and a separator and the library's other clauses follow.
  entries.push_back(ReferenceEntryOf(root, true, receive, 0));
  if (library == nullptr) return entries;
  entries.push_back({true, {}, nullptr, false, {}});
  TQVContractClauseList& clauses = library->GetList();
  for (int i = 0; i < clauses.Count(); ++i) {
    TQVContractClause& clause = clauses.GetItem(i);
    // The root already stands at the top, so the library's clause of the same id is left out to
    // avoid listing it twice.
    if (clause.GetContractClauseID().GetAsString() == root.GetContractClauseID().GetAsString() ||
        clause.GetIsDeleted().GetAsBoolean())
      continue;
    entries.push_back(ReferenceEntryOf(clause, false, receive, 0));
  }
  return entries;
}
