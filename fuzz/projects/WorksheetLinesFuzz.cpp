// Worksheets read as comma-separated lines, the way the import frames take a spreadsheet: every
// sheet of the workbook (a file, or a recipe the target writes; see WorkbookInput.h). A file
// the readers refuse gives their error and no lines; otherwise every line holds one quoted
// field per column of the used area.
// Seeds: fuzz/projects/workbook-seeds and the sheet layer's fixtures.

#include <cstddef>
#include <cstdint>
#include <string>

#include "client/projects/UnitQuarnelExcelUtilities.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/projects/WorkbookInput.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"

namespace {

// Fields of a line of quoted fields; -1 when it is not one.
long FieldsOf(const std::string& line) {
  long fields = 0;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] != '"') return -1;
    for (++i;; ++i) {
      if (i >= line.size()) return -1;
      if (line[i] == '"' && (i + 1 >= line.size() || line[i + 1] != '"')) break;
      if (line[i] == '"') ++i;
    }
    ++fields;
    ++i;
    if (i < line.size() && line[i++] != ',') return -1;
    if (i == line.size() && line.back() == ',') return -1;
  }
  return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return 0;
  std::string file;
  try {
    file = FuzzWorkbookFile(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const EQuarnelError&) {
    return 0;
  }
  if (file.empty()) return 0;
  TStringList names;
  try {
    GetWorksheetNames(file, names);
  } catch (const EQuarnelError&) {
    return 0;
  }
  for (int sheet = 0; sheet < names.Count() && sheet < 4; ++sheet) {
    TStringList lines;
    try {
      ReadWorksheetAsCsvLines(file, sheet, lines);
    } catch (const EQuarnelError&) {
      FuzzRequire(lines.Count() == 0, "a refused sheet gives no lines");
      continue;
    }
    long columns = -1;
    for (int i = 0; i < lines.Count(); ++i) {
      const long fields = FieldsOf(lines[i]);
      FuzzRequire(fields > 0, "a line of quoted fields");
      if (columns < 0) columns = fields;
      FuzzRequire(fields == columns, "every line as wide as the used area");
    }
  }
  return 0;
}
