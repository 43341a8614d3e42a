// The delimited-text import: a file's bytes in whatever encoding (byte-order marks, UTF-16,
// Windows-1252 fallback), split into lines and rows, mapped to fields and built into the result
// document. Only the import's own errors may come out, and every text it hands on is UTF-8.
//
// Input: one flag byte (bits 0-1: delimiter choice, bits 2-3: qualifier choice, bits 4-6: the
// start row), then the file's bytes.
// Seeds: fuzz/import/seeds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "client/shell/UnitFrameImportData.h"
#include "client/shell/UnitImportFiles.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"

namespace {

bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 64 * 1024) return 0;
  const uint8_t flags = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  FuzzRequire(IsUtf8(DecodeImportText(bytes)), "decoded text is UTF-8");

  const std::string path = FuzzScratchFolder() + "import.csv";
  FuzzWriteFile(path, bytes);
  TStringList lines;
  LoadImportTextLines(path, lines);

  TFrameImportModel model;
  model.Initialize("<items/>", "item");
  model.AddField("Name", "name", 10, true, false, "");
  model.AddField("Quantity", "quantity", 0, false, true, "1");
  model.AddField("Note", "note", 4, false, false, "none");
  for (int i = 0; i < lines.Count(); ++i) model.Lines.push_back(lines[i]);
  model.Delimiter = ImportDelimiterOfChoice(flags & 3, "|");
  model.Qualifier = ImportQualifierOfChoice((flags >> 2) & 3);
  model.StartRow = 1 + ((flags >> 4) & 7);
  model.RebuildPreview();
  for (int row = 0; row < model.RowCount(); ++row)
    FuzzRequire(static_cast<int>(model.Row(row).size()) >= model.ColumnCount(), "rows padded to the columns");
  for (int column = 0; column < model.ColumnCount() && column < 4; ++column)
    model.SetColumnFieldIndex(column, column < 3 ? column : 0);
  try {
    model.ValidateMapping();
    model.BuildResult();
    FuzzRequire(IsUtf8(model.GetResultXml()), "result is UTF-8");
  } catch (const EQuarnelError&) {
  }
  return 0;
}
