// The .xls Workbook-stream parser (globals and the sheets' records) on arbitrary bytes; the
// first byte chooses between a bare stream and a whole compound file. Seeds: the Workbook stream
// of tests/platform/sheet/fixtures/reader.xls.
#include <cstdint>
#include <string_view>

#include "platform/sheet/XlsStream.h"

// libgsf's compound-file reader drops a directory entry it has allocated when a child entry's
// index fails its own assertion (ole_dirent_new's g_return_val_if_fail), so the entry is never
// handed to us and cannot be freed through the API. Only that allocation site is suppressed: a
// leak in anything called from ReadXlsWorkbookStream after gsf_infile_msole_new returns is still
// reported. (ole_dirent_new is static, so the exported caller is the frame that can be named.)
// GLib is built without frame pointers: the slow unwinder is needed for the allocation stacks
// to reach that frame at all.
extern "C" const char* __lsan_default_suppressions() { return "leak:gsf_infile_msole_new\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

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
