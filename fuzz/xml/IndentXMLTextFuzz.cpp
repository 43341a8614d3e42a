#include <cstddef>
#include <cstdint>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string xml(reinterpret_cast<const char*>(data), size);
  std::string indented = IndentXMLText(xml);
  // Its own output is valid input too.
  (void)IndentXMLText(indented);
  return 0;
}
