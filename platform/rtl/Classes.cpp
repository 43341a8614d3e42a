// The string list of the original runtime.

#include "platform/rtl/Classes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/rtl/RtlInternal.h"
#include "platform/rtl/RunFiles.h"

using rtl_internal::Subst;

namespace {

// Never returns, so callers can index the vector directly after their range check.
[[noreturn]] void IndexError(int index) { throw EStringListError(Subst(SListIndexError, index)); }

// The pattern must hold two "%s": the first takes the path, the second the system's text for
// errno. It therefore has to be called right after the operation that failed.
std::string FileError(const char* pattern, const std::string& path) {
  std::string text = pattern;
  const size_t p = text.find("%s");
  text.replace(p, 2, path);
  const size_t q = text.find("%s");
  text.replace(q, 2, std::strerror(errno));
  return text;
}

}  // namespace

const std::string& TStringList::Strings(int index) const {
  if (index < 0 || index >= Count()) IndexError(index);
  return FItems[static_cast<size_t>(index)].Text;
}

void TStringList::SetStrings(int index, const std::string& value) {
  // Replacing a line in place could break the order that the binary search in Find depends on, so
  // a sorted list refuses it.
  if (FSorted) throw EStringListError(SSortedListError);
  if (index < 0 || index >= Count()) IndexError(index);
  FItems[static_cast<size_t>(index)].Text = value;
  Changed();
}

void* TStringList::Objects(int index) const {
  if (index < 0 || index >= Count()) IndexError(index);
  return FItems[static_cast<size_t>(index)].Object;
}

void TStringList::SetObjects(int index, void* object) {
  if (index < 0 || index >= Count()) IndexError(index);
  FItems[static_cast<size_t>(index)].Object = object;
  Changed();
}

int TStringList::Add(const std::string& s) {
  int index = Count();
  // An unsorted list appends and never looks at FDuplicates. In a sorted one Find moves index to
  // the place to insert: adding "b" to "a", "c" gives 1. An ignored duplicate returns the index of
  // the line already there, without a change notification.
  if (FSorted && Find(s, index)) {
    if (FDuplicates == TDuplicates::dupIgnore) return index;
    if (FDuplicates == TDuplicates::dupError) throw EStringListError(SDuplicateString);
  }
  FItems.insert(FItems.begin() + index, TItem{s, nullptr});
  Changed();
  return index;
}

int TStringList::AddObject(const std::string& s, void* object) {
  // The count before the call tells whether Add really inserted a line. A line that was inserted
  // is notified twice, once by Add and once by SetObjects.
  const int before = Count();
  const int index = Add(s);
  // An ignored duplicate keeps the object of the line already there.
  if (Count() > before) SetObjects(index, object);
  return index;
}

void TStringList::Insert(int index, const std::string& s) {
  if (FSorted) throw EStringListError(SSortedListError);
  if (index < 0 || index > Count()) IndexError(index);
  FItems.insert(FItems.begin() + index, TItem{s, nullptr});
  Changed();
}

void TStringList::Delete(int index) {
  if (index < 0 || index >= Count()) IndexError(index);
  FItems.erase(FItems.begin() + index);
  Changed();
}

void TStringList::Exchange(int index1, int index2) {
  if (index1 < 0 || index1 >= Count()) IndexError(index1);
  if (index2 < 0 || index2 >= Count()) IndexError(index2);
  std::swap(FItems[static_cast<size_t>(index1)], FItems[static_cast<size_t>(index2)]);
  Changed();
}

void TStringList::Clear() {
  FItems.clear();
  Changed();
}

int TStringList::IndexOf(const std::string& s) const {
  if (!FSorted) {
    for (int i = 0; i < Count(); ++i)
      if (CompareStrings(FItems[static_cast<size_t>(i)].Text, s) == 0) return i;
    return -1;
  }
  int index;
  return Find(s, index) ? index : -1;
}

bool TStringList::Find(const std::string& s, int& index) const {
  // Without an order each line has to be compared; on a miss index is Count, the place where a new
  // line would be appended.
  if (!FSorted) {
    for (int i = 0; i < Count(); ++i) {
      if (CompareStrings(FItems[static_cast<size_t>(i)].Text, s) == 0) {
        index = i;
        return true;
      }
    }
    index = Count();
    return false;
  }
  // With duplicates accepted this finds the first of equal lines.
  bool found = false;
  // On a match the search goes on to the left when duplicates are accepted: looking for "b" in
  // "a", "b", "b", "c" hits 1, then tries 0, and ends with lo at 1. Otherwise lo = mid together
  // with hi = mid - 1 ends the loop at once. On a miss lo is where the line would keep the order.
  int lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = CompareStrings(FItems[static_cast<size_t>(mid)].Text, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        if (FDuplicates != TDuplicates::dupAccept) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

void TStringList::AddStrings(const TStringList& other) {
  // Adding to the list while iterating over its own vector would invalidate the iterators, so a
  // copy is read instead. Lines go in through AddObject, so this list's sorting and duplicate
  // rules apply to them.
  if (&other == this) {
    const TStringList copy(other);
    AddStrings(copy);
    return;
  }
  for (const TItem& item : other.FItems) AddObject(item.Text, item.Object);
}

void TStringList::Assign(const TStringList& other) {
  if (&other == this) return;
  // Lines are copied as they stand, not through Add; their order stays valid because the sorting
  // and case settings that produced it are copied along.
  FItems = other.FItems;
  FSorted = other.FSorted;
  FDuplicates = other.FDuplicates;
  FCaseSensitive = other.FCaseSensitive;
  FDelimiter = other.FDelimiter;
  FQuoteChar = other.FQuoteChar;
  FStrictDelimiter = other.FStrictDelimiter;
  Changed();
}

void TStringList::Sort() {
  if (Count() > 1) {
    // The stable sort keeps lines that compare equal in their previous relative order, with each
    // object moving along with its text.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [this](const TItem& a, const TItem& b) { return CompareStrings(a.Text, b.Text) < 0; });
  }
  Changed();
}

void TStringList::SetSorted(bool value) {
  if (value == FSorted) return;
  // The lines are put in order before the flag is set, since Find uses binary search as soon as
  // FSorted is true. Switching sorting off leaves the lines where they are.
  if (value) Sort();
  FSorted = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (value == FCaseSensitive) return;
  FCaseSensitive = value;
  // The order depends on the comparison, so a sorted list must be sorted again under the new rule
  // before the next search.
  if (FSorted) Sort();
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
  return FCaseSensitive ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

std::string TStringList::Names(int index) const {
  const std::string& s = Strings(index);
  // The first "=" divides the line: "a=b=c" has the name "a" and the value "b=c". A line without
  // "=" has neither.
  const size_t p = s.find('=');
  return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStringList::Values(const std::string& name) const {
  const int i = IndexOfName(name);
  return i >= 0 ? ValueFromIndex(i) : std::string();
}

void TStringList::SetValues(const std::string& name, const std::string& value) {
  const int i = IndexOfName(name);
  // An empty value removes the line, so this method never stores "name=" with nothing after it.
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  if (i < 0) {
    Add(name + "=" + value);
  } else if (FSorted) {
    // A sorted list cannot take a line in place; the new line goes where it sorts.
    void* object = FItems[static_cast<size_t>(i)].Object;
    // Delete discards the object pointer together with the line, which is why it was saved first;
    // AddObject attaches it to the new line.
    Delete(i);
    AddObject(name + "=" + value, object);
  } else {
    SetStrings(i, name + "=" + value);
  }
}

std::string TStringList::ValueFromIndex(int index) const {
  const std::string& s = Strings(index);
  const size_t p = s.find('=');
  return p == std::string::npos ? std::string() : s.substr(p + 1);
}

int TStringList::IndexOfName(const std::string& name) const {
  // Scans from the start even in a sorted list, because the order is that of whole lines, not of
  // names. Lines without "=" are skipped, and case counts according to FCaseSensitive.
  for (int i = 0; i < Count(); ++i) {
    const std::string& s = FItems[static_cast<size_t>(i)].Text;
    const size_t p = s.find('=');
    if (p != std::string::npos && CompareStrings(std::string_view(s).substr(0, p), name) == 0) return i;
  }
  return -1;
}

std::string TStringList::Text() const {
  std::string result;
  // The last line gets a line break too; SetText takes it as the end of that line and adds no
  // empty one after it.
  for (const TItem& item : FItems) {
    result += item.Text;
    result += "\r\n";
  }
  return result;
}

void TStringList::SetText(std::string_view text) {
  FItems.clear();
  size_t i = 0;
  // CR, LF and CR LF each end one line, so "a\r\n\nb" gives "a", "" and "b". Lines go through Add,
  // so in a sorted list they are ordered and the duplicate rule applies.
  while (i < text.size()) {
    const size_t start = i;
    while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
    Add(std::string(text.substr(start, i - start)));
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') ++i;
  }
  // Needed for empty text, where no Add has reported that the old lines are gone.
  Changed();
}

namespace {

std::string JoinDelimited(const std::vector<std::string>& items, char delimiter, char quote, bool strict) {
  // A single empty line is written as a pair of quotes, since an empty result would read back as a
  // list without lines.
  if (items.size() == 1 && items[0].empty()) return std::string(2, quote);
  std::string result;
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string& s = items[i];
    bool needsQuotes = false;
    for (char c : s) {
      // Quotes go around items that SetDelimitedText would otherwise split or cut short. As comma
      // text, the lines a b and c,d become "a b","c,d"; with a strict delimiter blanks do not
      // separate items and need no quotes.
      if (c == '\0' || c == quote || c == delimiter || (!strict && static_cast<unsigned char>(c) <= ' ')) {
        needsQuotes = true;
        break;
      }
    }
    if (i > 0) result += delimiter;
    result += needsQuotes ? AnsiQuotedStr(s, quote) : s;
  }
  return result;
}

}  // namespace

std::string TStringList::CommaText() const {
  std::vector<std::string> items;
  items.reserve(FItems.size());
  for (const TItem& item : FItems) items.push_back(item.Text);
  return JoinDelimited(items, ',', '"', false);
}

std::string TStringList::DelimitedText() const {
  std::vector<std::string> items;
  items.reserve(FItems.size());
  for (const TItem& item : FItems) items.push_back(item.Text);
  return JoinDelimited(items, FDelimiter, FQuoteChar, FStrictDelimiter);
}

void TStringList::SetCommaText(std::string_view text) {
  const char delimiter = FDelimiter, quote = FQuoteChar;
  const bool strict = FStrictDelimiter;
  FDelimiter = ',';
  FQuoteChar = '"';
  FStrictDelimiter = false;
  // The parser reads its settings from the fields, so they are switched for the call and put back
  // on both ways out. Add can throw on a duplicate in a sorted list, and without the catch the
  // list would keep the comma settings.
  try {
    SetDelimitedText(text);
  } catch (...) {
    FDelimiter = delimiter;
    FQuoteChar = quote;
    FStrictDelimiter = strict;
    throw;
  }
  FDelimiter = delimiter;
  FQuoteChar = quote;
  FStrictDelimiter = strict;
}

void TStringList::SetDelimitedText(std::string_view text) {
  FItems.clear();
  const size_t n = text.size();
  // Control characters count as blanks, but a zero character does not: it ends the text wherever
  // it stands.
  auto isBlank = [&](size_t i) { return i < n && text[i] != '\0' && static_cast<unsigned char>(text[i]) <= ' '; };
  size_t p = 0;
  if (!FStrictDelimiter)
    while (isBlank(p)) ++p;
  while (p < n && text[p] != '\0') {
    std::string s;
    if (text[p] == FQuoteChar) {
      // Quoted item: doubled quotes stand for one; the item ends at the closing quote.
      ++p;
      while (p < n && text[p] != '\0') {
        if (text[p] == FQuoteChar) {
          ++p;
          // A quote followed by another falls through and adds one quote character; a quote
          // followed by anything else has closed the item, and p is already past it.
          if (p >= n || text[p] != FQuoteChar) break;
        }
        s += text[p];
        ++p;
      }
    } else {
      const size_t start = p;
      // Unless the delimiter is strict, a blank ends the item as well: a b,c gives three items,
      // but only two in strict mode.
      while (p < n && text[p] != '\0' && (FStrictDelimiter || static_cast<unsigned char>(text[p]) > ' ') &&
             text[p] != FDelimiter)
        ++p;
      s.assign(text.substr(start, p - start));
    }
    Add(s);
    if (!FStrictDelimiter)
      while (isBlank(p)) ++p;
    if (p < n && text[p] == FDelimiter) {
      // A delimiter at the very end stands for one more empty item, so "a," gives "a" and "". The
      // outer loop would stop before adding it.
      if (p + 1 >= n || text[p + 1] == '\0') Add(std::string());
      // Steps over the delimiter itself, then over blanks after it unless the delimiter is strict.
      do {
        ++p;
      } while (!FStrictDelimiter && isBlank(p));
    }
  }
  Changed();
}

void TStringList::LoadFromFile(const std::string& path) {
  // Binary mode leaves the line breaks as they are in the file; SetText deals with each kind.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EInOutError(FileError(SFOpenError, path));
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw EInOutError(FileError(SFOpenError, path));
  std::string_view view(data);
  // A UTF-8 byte order mark is dropped so that it does not become part of the first line.
  if (view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);
  SetText(view);
}

void TStringList::SaveToFile(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw EInOutError(FileError(SFCreateError, path));
  const std::string text = Text();
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes what is still buffered, so the test after it also catches a write that fails
  // only then, such as on a full disk. The file is recorded only once that test has passed.
  out.close();
  if (!out) throw EInOutError(FileError(SFCreateError, path));
  RecordWrittenFile(path);
}
