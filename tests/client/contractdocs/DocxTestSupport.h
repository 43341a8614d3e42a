#pragma once
// The written parts as lines (each written node is one line ending in CR LF), and the lines
// of a header part between its root tags, which carry no rsid and no section.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/contractdocs/UnitDocxFile.h"

namespace docx_test {

inline std::vector<std::string> XmlLines(const std::string& xml) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < xml.size()) {
    const size_t end = xml.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a line without CR LF: " << xml.substr(start);
      lines.push_back(xml.substr(start));
      break;
    }
    lines.push_back(xml.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The lines inside the part's root element.
inline std::vector<std::string> InnerLines(const TDocxInternalFile& part) {
  std::vector<std::string> lines = XmlLines(part.GetXML());
  if (lines.size() < 3) return {};
  return std::vector<std::string>(lines.begin() + 2, lines.end() - 1);
}

inline std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

inline int CountOf(const std::string& text, const std::string& what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

inline const std::string kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";
inline const std::string kDeclareW =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

}  // namespace docx_test
