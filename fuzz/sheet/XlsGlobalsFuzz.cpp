// The .xls Workbook-stream parser (globals and the sheets' records) on arbitrary bytes; the
// first byte chooses between a bare stream and a whole compound file. Seeds: the Workbook stream
// of tests/platform/sheet/fixtures/reader.xls.
#include <cstdint>
#include <string_view>

#include "platform/sheet/XlsStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  TSheetReadLimits limits;
  limits.MaxCells = 100'000;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    if (data[0] & 1) (void)ParseXlsWorkbookStream(ReadXlsWorkbookStream(bytes, limits), limits);
    else (void)ParseXlsWorkbookStream(bytes, limits);
  } catch (const EQuarnelError&) {
  }
  return 0;
}
