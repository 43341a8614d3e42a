/*
 * Finds an entry by searching one long text built from the whole list, then reads its position
 * from the digits in front of the hit. Lookups are const yet fill mutable caches, so concurrent
 * lookups on one list need a lock.
 */
#include "GLOBAL/FastStringList.h"

#include "GLOBAL/GlobalFastStringUtilities.h"

namespace {

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

}  // namespace

void TFastStringList::BuildIndex() const {
  FIndex.clear();
  FIndexAmbiguous = false;
  size_t length = 0;
  for (const TItem& item : FItems) {
    // Twelve extra bytes cover the CR, the LF and up to ten digits of the number.
    length += item.Text.size() + 12;
  }
  FIndex.reserve(length);
  int i = 0;
  for (const TItem& item : FItems) {
    FIndex += std::to_string(i++);
    FIndex += '\r';
    FIndex += item.Text;
    FIndex += '\n';
    if (!FIndexAmbiguous && HasLineBreak(item.Text)) {
      FIndexAmbiguous = true;
    }
  }
  FIndexValid = true;
}

int TFastStringList::IndexOf(const std::string& s) const {
  if (!FIndexValid) {
    BuildIndex();
  }
  if (FIndexAmbiguous || HasLineBreak(s)) {
    return LinearIndexOf(s);
  }
  // For "a" and "bc" the index is 0 CR a LF 1 CR bc LF, so a pattern framed by CR and LF matches
  // whole entries. The search counts from 1; 0 means absent.
  const std::string pattern = '\r' + s + '\n';
  const int found = SearchForwardCaseSensitive(FIndex.data(), static_cast<int>(FIndex.size()),
                                               pattern.data(), static_cast<int>(pattern.size()), 1);
  if (found == 0) {
    return -1;
  }
  // The number runs back from just before the CR to the previous LF or the start.
  const size_t cr = static_cast<size_t>(found) - 1;
  size_t start = cr;
  while (start > 0 && FIndex[start - 1] != '\n') {
    --start;
  }
  int result = 0;
  for (size_t k = start; k < cr; ++k) {
    result = result * 10 + (FIndex[k] - '0');
  }
  return result;
}

bool TFastStringList::Find(const std::string& s, int& index) const {
  if (Sorted()) {
    return TStringList::Find(s, index);
  }
  index = IndexOf(s);
  return index != -1;
}

void TFastStringList::Changed() {
  // Stale before the inherited call, so a lookup made during that call rebuilds.
  FIndexValid = false;
  TStringList::Changed();
}

int TFastStringList::LinearIndexOf(const std::string& s) const {
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (FItems[i].Text == s) {
      return static_cast<int>(i);
    }
  }
  return -1;
}
