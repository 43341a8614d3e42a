#pragma once
// Converting HTML the way the program does, with both node families registered, and the
// written document part as lines without the random rsids.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "client/contractdocs/UnitHtmlToDocx.h"
#include "client/contractdocs/UnitHtmlToDocxContract.h"
#include "platform/os/Process.h"
#include "tests/client/contractdocs/DocxTestSupport.h"
#include "tests/OfficeText.h"
#include "tests/TestPaths.h"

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

// The lines as one text without line ends.
inline std::string Compact(const std::string& joined) {
  std::string text;
  for (char c : joined)
    if (c != '\n') text += c;
  return text;
}

inline std::string TextRun(const std::string& text, const std::string& properties = {}) {
  return "<w:r>" + (properties.empty() ? "" : "<w:rPr>" + properties + "</w:rPr>") +
         "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

// Each paragraph of a compact part in order, summed up as "n<numId>.<ilvl>" for numbering,
// "i<left>" for indentation, "jc<value>" for alignment, then its texts, "[br]" and "[page]" for
// breaks and "{PAGE}" (the field's first word) for fields, separated by blanks.
inline std::vector<std::string> ParagraphSummaries(const std::string& compact) {
  static const std::regex paragraph("<w:p>(.*?)</w:p>");
  static const std::regex item(
      "<w:numId w:val=\"(\\d+)\"/>|<w:ilvl w:val=\"(\\d+)\"/>|<w:ind w:left=\"(-?\\d+)\"|<w:jc "
      "w:val=\"(\\w+)\"/>|<w:t xml:space=\"preserve\">([^<]*)</w:t>|(<w:br/>)|(<w:br "
      "w:type=\"page\"/>)|<w:fldSimple w:instr=\"(\\w+)");
  std::vector<std::string> summaries;
  for (std::sregex_iterator p(compact.begin(), compact.end(), paragraph), end; p != end; ++p) {
    const std::string body = (*p)[1];
    std::string numId, level, words;
    bool inField = false;
    const auto add = [&words](const std::string& word) { words += (words.empty() ? "" : " ") + word; };
    for (std::sregex_iterator m(body.begin(), body.end(), item); m != end; ++m) {
      const std::smatch& match = *m;
      if (match[1].matched) numId = match[1];
      else if (match[2].matched) level = match[2];
      else if (match[3].matched) add("i" + match[3].str());
      else if (match[4].matched) add("jc" + match[4].str());
      else if (match[5].matched && !inField) add(match[5]);
      else if (match[6].matched) add("[br]");
      else if (match[7].matched) add("[page]");
      else if (match[8].matched) add("{" + match[8].str() + "}");
      inField = match[8].matched || (inField && !match[5].matched);
    }
    if (!numId.empty()) words = "n" + numId + "." + level + (words.empty() ? "" : " " + words);
    summaries.push_back(words);
  }
  return summaries;
}

// The lines a script of this folder prints about a saved document.
inline std::vector<std::string> PythonScriptLines(const std::string& script, const std::filesystem::path& file,
                                                  const std::string& option = {}) {
  const std::filesystem::path output = file.string() + ".facts";
  std::filesystem::remove(output);
  TProcess process;
  TProcessOptions options;
  options.NullInput = true;
  options.OutputFile = output.string();
  std::vector<std::string> command = {"/usr/bin/python3",
                                      SourceDir() + "/tests/client/contractdocs/" + script};
  if (!option.empty()) command.push_back(option);
  command.push_back(file.string());
  const bool started = process.Start(command, options);
  EXPECT_TRUE(started) << process.Error();
  const int status = started ? process.WaitFor() : -1;
  std::ifstream in(output);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string all;
  for (const auto& line : lines) all += line + "\n";
  EXPECT_EQ(status, 0) << all;
  std::filesystem::remove(output);
  return lines;
}

// The facts read_docx.py prints about a saved document, one a line ("--fields": every field of
// every part; "--tables": the grid and cells of every table).
inline std::vector<std::string> PythonDocxFacts(const std::filesystem::path& file, const std::string& option = {}) {
  return PythonScriptLines("read_docx.py", file, option);
}

// What check_docx.py finds wrong in a saved document's parts: element order against the
// schema's sequences, styles and numbering instances named but not defined. Empty: sound.
inline std::vector<std::string> DocxFaults(const std::filesystem::path& file) {
  return PythonScriptLines("check_docx.py", file);
}

class HtmlToDocxFixture : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterAllHtmlNodeClasses(); }
  // The body of the converted html, one line each.
  std::string Body(const std::string& html) {
    Converter.ConvertHtml(html);
    return ContentText(Converter.GetDocxFile().DocumentFile);
  }
  std::string CompactBody(const std::string& html) { return Compact(Body(html)); }
  std::vector<std::string> Paragraphs(const std::string& html) { return ParagraphSummaries(CompactBody(html)); }
  std::string Numbering() { return Joined(InnerLines(Converter.GetDocxFile().NumberingFile)); }
  THtmlToDocxConverter Converter;
};

}  // namespace docx_test
