/*
 * Runs a Python script over one message file and turns what it prints into a TReadMail for tests
 * to compare. The script's output is read to its end first, then split into lines of key, tab and
 * escaped value, and the key decides which field the value fills. A script that cannot start or
 * that exits with an error is recorded as a test failure, and the caller still gets a struct back.
 */
#pragma once
// A message file read back with Python's email package (read_mail.py), for checks that do not
// rest on the library that wrote it.

#include <cstdio>
#include "tests/TestPaths.h"
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace mailtest {

struct TReadPart {
  std::string Type, TransferEncoding, FileName, Content;
};
struct TReadMail {
  std::map<std::string, std::string> Headers;  // names in lower case
  int MaxLine = 0;
  int Defects = 0;
  std::vector<TReadPart> Parts;
};

inline TReadMail ReadMailWithPython(const std::string& path) {
  const std::string command = std::string("/usr/bin/python3 '") + SourceDir() +
                              "/tests/client/documents/read_mail.py' '" + path + "' 2>&1";
  TReadMail mail;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return mail;
  }
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  // Standard error was merged into the output, so a Python traceback shows up in this failure
  // message.
  EXPECT_EQ(pclose(pipe), 0) << output;
  const auto unescape = [](const std::string& text) {
    std::string value;
    for (size_t k = 0; k < text.size(); ++k) {
      if (text[k] != '\\' || k + 1 == text.size()) {
        value += text[k];
        continue;
      }
      // The character after a backslash is consumed here, so an escaped backslash followed by n
      // gives a backslash and an n, not a line break.
      const char c = text[++k];
      value += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
    return value;
  };
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    start = end + 1;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string key = line.substr(0, tab);
    const std::string value = unescape(line.substr(tab + 1));
    if (key.rfind("header.", 0) == 0) {
      mail.Headers[key.substr(7)] = value;
    } else if (key == "maxline") {
      mail.MaxLine = std::stoi(value);
    } else if (key == "defects") {
      mail.Defects = std::stoi(value);
    } else if (key.rfind("part.", 0) == 0) {
      // For part.1.type the second dot is at 6, giving index 1 and field type.
      const size_t dot = key.find('.', 5);
      const size_t index = std::stoul(key.substr(5, dot - 5));
      if (mail.Parts.size() <= index) mail.Parts.resize(index + 1);
      const std::string field = key.substr(dot + 1);
      TReadPart& part = mail.Parts[index];
      (field == "type" ? part.Type : field == "cte" ? part.TransferEncoding : field == "filename" ? part.FileName
                                                                                              : part.Content) = value;
    }
  }
  return mail;
}

}  // namespace mailtest
