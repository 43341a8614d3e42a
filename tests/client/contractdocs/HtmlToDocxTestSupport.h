#pragma once
// Converting HTML the way the program does, with both node families registered, and the
// written document part as lines without the random rsids.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "client/contractdocs/UnitHtmlToDocx.h"
#include "client/contractdocs/UnitHtmlToDocxContract.h"
#include "tests/client/contractdocs/DocxTestSupport.h"

namespace docx_test {

inline void RegisterAllHtmlNodeClasses() {
  RegisterHtmlToDocxNodeClasses();
  RegisterContractHtmlNodeClasses();
}

inline std::string WithoutRsids(const std::string& line) {
  static const std::regex rsid(" w:rsid[A-Za-z]*=\"[0-9A-F]+\"");
  return std::regex_replace(line, rsid, "");
}

// The lines of a part between its root tags, without rsids; for the document part also
// without the body tags and the section properties.
inline std::vector<std::string> ContentLines(const TDocxInternalFile& part) {
  std::vector<std::string> lines;
  bool inSection = false;
  for (const std::string& raw : InnerLines(part)) {
    const std::string line = WithoutRsids(raw);
    if (line == "<w:body>" || line == "</w:body>") continue;
    if (line.rfind("<w:sectPr", 0) == 0) inSection = line.find("/>") == std::string::npos;
    else if (inSection) inSection = line != "</w:sectPr>";
    else lines.push_back(line);
  }
  return lines;
}

inline std::string ContentText(const TDocxInternalFile& part) { return Joined(ContentLines(part)); }

class HtmlToDocxFixture : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterAllHtmlNodeClasses(); }
  // The body of the converted html, one line each.
  std::string Body(const std::string& html) {
    Converter.ConvertHtml(html);
    return ContentText(Converter.GetDocxFile().DocumentFile);
  }
  std::string Numbering() { return Joined(InnerLines(Converter.GetDocxFile().NumberingFile)); }
  THtmlToDocxConverter Converter;
};

}  // namespace docx_test
