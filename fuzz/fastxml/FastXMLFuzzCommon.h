#pragma once
// What the reader and searcher targets check on every node: the markup is the stream's bytes
// between the node's positions, and the tokens do not depend on the chunk size.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "GLOBAL/FastXMLReader.h"

struct TFuzzToken {
  int Type;
  int64_t Start;
  int64_t End;
  int Depth;
  bool operator==(const TFuzzToken&) const = default;
};

inline void FuzzCheck(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
  }
}

// Reads to the end, checking each node against the text; exercises the accessors on the way.
inline std::vector<TFuzzToken> FuzzTokens(TFastXMLReader& reader, const std::string& text) {
  std::vector<TFuzzToken> tokens;
  while (reader.Read()) {
    const int64_t start = reader.GetNodeStartPosition();
    const int64_t end = reader.GetNodeEndPosition();
    FuzzCheck(start >= 0 && start <= end && end < static_cast<int64_t>(text.size()), "positions");
    if (!reader.AddDefaultAttributes())
      FuzzCheck(reader.GetNodeMarkup() == text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start + 1)),
                "markup is the text between the positions");
    const TFastXMLNodeType type = reader.NodeType();
    FuzzCheck(type <= fxOther && type != fxProcessingInstruction, "type");
    if (type == fxEmptyElement || type == fxStartElement) FuzzCheck(!reader.GetNodeName().empty(), "element name");
    reader.GetAttributes();
    reader.GetAttribute("a");
    reader.GetLevel();
    tokens.push_back({type, start, end, reader.Depth()});
  }
  return tokens;
}
