// The reader on any bytes: small chunks meet every boundary; the tokens must not depend on the
// chunk size, bookmarks must return to their nodes, and the content readers must not break.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FastXMLFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int chunk = 1 + data[0] % 32;
  const uint8_t flags = data[1];
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

  TFastXMLReader plain;
  plain.LoadFromString(text);
  const std::vector<TFuzzToken> expected = FuzzTokens(plain, text);

  TFastXMLReader reader;
  reader.SetChunkSize(chunk);
  if (flags & 1) {
    reader.DefaultAttributes().Add("xmlns:qn=\"quarnel-node-2.2\"");
    reader.DefaultAttributes().Add("a='1'");
    reader.SetAddDefaultAttributes(true);
  }
  TStringStream stream(text);
  reader.SetStream(&stream);
  FuzzCheck(FuzzTokens(reader, text) == expected, "tokens independent of the chunk size");

  // Bookmarks of every few nodes, then back to each of them.
  reader.Reset();
  std::vector<std::pair<TFastXMLBookmark, std::string>> marks;
  for (size_t i = 0; reader.Read(); ++i)
    if (i % 3 == 0 && marks.size() < 16) marks.emplace_back(reader.GetBookmark(), reader.GetNodeMarkup());
  for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
    reader.GotoBookmark(it->first);
    FuzzCheck(reader.GetNodeStartPosition() == it->first.Offset, "bookmark offset");
    FuzzCheck(reader.Depth() == it->first.Depth, "bookmark depth");
    FuzzCheck(reader.GetNodeMarkup() == it->second, "bookmark markup");
  }

  // Content readers from every start element they meet; they never go past the end.
  reader.Reset();
  for (size_t i = 0; reader.Read(); ++i) {
    switch ((i + (flags >> 1)) % 4) {
      case 0: reader.ReadElementXML(); break;
      case 1: reader.ReadElementText(); break;
      case 2: reader.SkipElement(); break;
      default: break;
    }
  }
  FuzzCheck(!reader.Read(), "stays at the end");

  if (!text.empty()) {
    TStringStream target;
    const int64_t first = data[0] % text.size();
    const int64_t last = static_cast<int64_t>(data[1] % text.size());
    reader.CopyStreamRange(target, first, last, flags & 2);
    FuzzCheck(target.Size() <= std::max<int64_t>(0, last - first + 1), "copied range");
  }
  PrettyPrintXML(text);
  return 0;
}
