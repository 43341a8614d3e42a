#include "client/core/UnitQuarnelSessionHelpers.h"

void TSearchStringList::RebuildSearchText() const {
  if (!FStale) return;
  std::string text = "|";
  bool unrepresentable = false;
  for (int i = 0; i < Count(); ++i) {
    const std::string& s = FItems[static_cast<size_t>(i)].Text;
    if (s.find_first_of("|=") != std::string::npos) unrepresentable = true;
    text += std::to_string(i);
    text += '=';
    text += s;
    text += '|';
  }
  FSearchText = std::move(text);
  FUnrepresentable = unrepresentable;
  FStale = false;
}

int TSearchStringList::IndexOf(const std::string& s) const {
  if (FAutoRebuild) RebuildSearchText();
  // A "|" or "=" inside a string would let a match run across entries: compare the strings.
  if (FUnrepresentable || s.find_first_of("|=") != std::string::npos) {
    for (int i = 0; i < Count(); ++i) {
      if (FItems[static_cast<size_t>(i)].Text == s) return i;
    }
    return -1;
  }
  const std::string key = "=" + s + "|";
  const size_t at = FSearchText.find(key);
  if (at == std::string::npos) return -1;
  const size_t bar = FSearchText.rfind('|', at);
  int index = 0;
  for (size_t i = bar + 1; i < at; ++i) index = index * 10 + (FSearchText[i] - '0');
  // A stale text (AutoRebuild off) may name an entry that is gone.
  return index < Count() ? index : -1;
}
