/*
 * Gives sheet tests a second opinion by letting Python build or read the files. WriteXlsxByHand
 * writes each package part below ScratchFolder and zips them; DumpWorkbook runs the script on a
 * file and turns its tab-separated lines into a map, which Get queries. Both go through a POSIX
 * shell and need /usr/bin/python3. Paths are put in single quotes there, so they must not contain
 * one themselves.
 */
#pragma once
// Writing workbooks to a scratch folder and reading them back with an independent library
// (python3-xlrd for .xls, python3-openpyxl for .xlsx) through dump_workbook.py.

#include <cstdio>
#include "tests/TestPaths.h"
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace sheettest {

// The static in an inline function is shared by the whole program, so the folder is made on the
// first call and later calls return the same one. Files written under the same name therefore
// replace each other.
inline std::filesystem::path ScratchFolder() {
  static const std::filesystem::path folder = [] {
    // mkdtemp overwrites the six X in this buffer with a unique ending, so the string has to be
    // writable. The returned pointer leads into it, and the path copies the text before the buffer
    // goes.
    std::string pattern = (std::filesystem::temp_directory_path() / "sheettest.XXXXXX").string();
    return std::filesystem::path(mkdtemp(pattern.data()));
  }();
  return folder;
}

inline std::filesystem::path FixturePath(const std::string& name) {
  return std::filesystem::path(SourceDir()) / "tests/platform/sheet/fixtures" / name;
}

// "0.cells.B2" -> "number|12" and so on; fails the test when the script fails.
inline std::map<std::string, std::string> DumpWorkbook(const std::filesystem::path& file) {
  const std::string script = SourceDir() + "/tests/platform/sheet/dump_workbook.py";
  // Error output is joined to the normal output so that a failure message shows what Python
  // reported.
  const std::string command = "/usr/bin/python3 '" + script + "' '" + file.string() + "' 2>&1";
  std::map<std::string, std::string> result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    // An ASSERT cannot be used here because it returns without a value; the failure is recorded
    // and an empty map handed back.
    ADD_FAILURE() << "cannot run " << command;
    return result;
  }
  // Gathered whole before parsing, since a block of 4096 bytes may end in the middle of a line.
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  // Zero only when the script ended normally with exit code 0. On another status the test fails,
  // but the lines already printed are still parsed.
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << output;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    // The last line may lack a newline; it then runs to the end of the output.
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    const size_t tab = line.find('\t');
    // Splits at the first tab, so further tabs stay in the value. Lines without a tab are skipped,
    // and a repeated key keeps its last value.
    if (tab != std::string::npos) result[line.substr(0, tab)] = line.substr(tab + 1);
    start = end + 1;
  }
  return result;
}

// An .xlsx file made by hand from the sheet parts' XML (each sheet's <sheetData> content), with
// the package, workbook and shared-string parts around them, zipped by Python's zipfile: for
// cells as other programs store them ("1.10", "1E-3", inline strings, ...). A sheet part given
// as "!" plus text is written as that text alone.
inline std::filesystem::path WriteXlsxByHand(const std::string& name,
                                             const std::vector<std::pair<std::string, std::string>>& sheets,
                                             const std::vector<std::string>& sharedStrings = {}) {
  const std::filesystem::path folder = ScratchFolder() / (name + ".parts");
  // The zip step takes whatever lies in this folder. A sheet3.xml from an earlier call with more
  // sheets under the same name would end up in the new file.
  std::filesystem::remove_all(folder);
  const auto write = [&folder](const std::string& part, const std::string& text) {
    const std::filesystem::path path = folder / part;
    // Parts such as xl/worksheets/sheet1.xml lie several folders deep, and fopen does not create
    // folders.
    std::filesystem::create_directories(path.parent_path());
    FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
  };
  const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  write("[Content_Types].xml",
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
  // This rId1 is separate from the rId1 of the first sheet: ids are unique only within their own
  // relationships part.
  write("_rels/.rels", "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                       "relationships\"><Relationship Id=\"rId1\" Type=\"" + rel +
                           "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
  std::string book = "<?xml version=\"1.0\"?><workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel + "\"><sheets>";
  // The id rIdS cannot clash with the numbered sheet ids added in the loop.
  std::string rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                     "relationships\"><Relationship Id=\"rIdS\" Type=\"" + rel +
                     "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
  for (size_t i = 0; i < sheets.size(); ++i) {
    // One number ties a sheet together: entry 0 gets sheetId 1, relationship rId1 and the part
    // sheet1.xml.
    const std::string n = std::to_string(i + 1);
    // The name goes into the XML unescaped, so the caller must pass it ready for an attribute.
    book += "<sheet name=\"" + sheets[i].first + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    const std::string& data = sheets[i].second;
    // The search from position 0 tests only whether the text begins with "!". Such a part gets
    // neither declaration nor worksheet element, which allows broken markup.
    write("xl/worksheets/sheet" + n + ".xml",
          data.rfind("!", 0) == 0 ? data.substr(1)
                                  : "<?xml version=\"1.0\"?><worksheet xmlns=\"" + main + "\"><sheetData>" + data +
                                        "</sheetData></worksheet>");
  }
  write("xl/workbook.xml", book + "</sheets></workbook>");
  write("xl/_rels/workbook.xml.rels", rels + "</Relationships>");
  // Written even for an empty list because the workbook's relationships name this part in either
  // case.
  std::string strings = "<?xml version=\"1.0\"?><sst xmlns=\"" + main + "\">";
  // The order gives the index that cells of type s refer to. Texts are inserted as XML, so an
  // ampersand must come as &amp;.
  for (const std::string& text : sharedStrings) strings += "<si><t>" + text + "</t></si>";
  write("xl/sharedStrings.xml", strings + "</sst>");
  const std::filesystem::path file = ScratchFolder() / name;
  // Changing into the folder first makes the archive names relative: ./xl/workbook.xml is stored
  // as xl/workbook.xml. The script stands in double quotes for the shell and so uses single quotes
  // inside.
  const std::string command = "cd '" + folder.string() + "' && /usr/bin/python3 -c \"import os, sys, zipfile\n"
                              "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                              "for d, _, names in os.walk('.'):\n"
                              "    for n in names: z.write(os.path.join(d, n), os.path.relpath(os.path.join(d, n), '.'))\n"
                              "z.close()\" '" + file.string() + "'";
  // A failed zip marks the test as failed but does not stop it; the path is returned regardless.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return file;
}

inline std::string Get(const std::map<std::string, std::string>& dump, const std::string& key) {
  const auto it = dump.find(key);
  return it == dump.end() ? std::string("<none>") : it->second;
}

}  // namespace sheettest
