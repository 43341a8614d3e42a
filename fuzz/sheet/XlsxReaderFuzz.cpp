// The .xlsx reader on arbitrary files: only ESheetError (or EInOutError) may come out, and the
// limits keep memory small. Seeds: tests/platform/sheet/fixtures/*.xlsx.
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "platform/sheet/Workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/fuzz_sheet_xlsx." + std::to_string(getpid()) + ".xlsx";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  TSheetReadLimits limits;
  limits.MaxInflatedBytes = 16 << 20;
  limits.MaxCells = 100'000;
  limits.MaxTextBytes = 4 << 20;
  TSheetWorkbook book;
  try {
    book.LoadFromFile(path, limits);
    for (int i = 0; i < book.SheetCount(); ++i) {
      const TSheetWorksheet& sheet = book.Sheet(i);
      for (const auto& [key, cell] : sheet.Cells()) (void)sheet.FormattedText(key.second, key.first);
    }
  } catch (const EQuarnelError&) {
  }
  return 0;
}
