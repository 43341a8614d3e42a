// The searcher on any bytes, for a name taken from the input: the tokens must not depend on
// the chunk size, and the element readers and bookmarks must work on what it delivers.
#include <cstdint>
#include <string>
#include <vector>

#include "FastXMLFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int chunk = 1 + data[0] % 32;
  const size_t nameLength = std::min<size_t>(data[1] % 6, size - 2);
  // Element names are names: map the bytes onto a few name characters.
  std::string name;
  for (size_t i = 0; i < nameLength; ++i) name += "abq:-e"[data[2 + i] % 6];
  const std::string text(reinterpret_cast<const char*>(data + 2 + nameLength), size - 2 - nameLength);

  TFastXMLSearcher whole;
  whole.SetElementName(name);
  whole.LoadFromString(text);
  const std::vector<TFuzzToken> expected = FuzzTokens(whole, text);

  TFastXMLSearcher searcher;
  searcher.SetChunkSize(chunk);
  searcher.SetElementName(name);
  searcher.LoadFromString(text);
  FuzzCheck(FuzzTokens(searcher, text) == expected, "tokens independent of the chunk size");

  searcher.Reset();
  std::vector<TFastXMLBookmark> marks;
  for (size_t i = 0; searcher.Read(); ++i) {
    if (marks.size() < 8) marks.push_back(searcher.GetBookmark());
    if (i % 2 == 0) searcher.ReadElementXML();
  }
  for (const TFastXMLBookmark& mark : marks) {
    searcher.GotoBookmark(mark);
    FuzzCheck(searcher.GetNodeStartPosition() == mark.Offset, "bookmark offset");
    searcher.ReadElementText();
  }
  return 0;
}
