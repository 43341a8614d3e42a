#include <cstddef>
#include <cstdint>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string html(reinterpret_cast<const char*>(data), size);
  std::string fixed = HTMLToXHTML(html);
  // The fix-up only ever adds quotes, slashes and references, or drops instructions.
  if (html.find("<?") == std::string::npos && fixed.size() < html.size()) __builtin_trap();
  return 0;
}
