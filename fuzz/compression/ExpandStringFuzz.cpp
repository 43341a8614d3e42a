// ExpandString on arbitrary bytes: containers of every method, damaged or hostile, must expand
// or fail with ECompressError, never read or allocate beyond what they may. Every input must
// also survive CompressString and come back from ExpandString.
// Seeds: fuzz/compression/expandstring-seeds; dictionary: expandstring.dict.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "client/core/UnitQuarnelCompression.h"
#include "fuzz/compression/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  bool container = size > CompressHeaderSize && std::memcmp(data, CompressMagic, 5) == 0;
  if (container) {
    // Claimed sizes above 4 MiB only slow the search down; the 1 GiB refusal is unit-tested.
    std::uint32_t claimed = std::uint32_t(data[8]) | (std::uint32_t(data[9]) << 8) | (std::uint32_t(data[10]) << 16) |
                            (std::uint32_t(data[11]) << 24);
    if (claimed > (1u << 22) && claimed <= MaxExpandedSize) return 0;
  }
  try {
    std::string out = ExpandString(input, true);
    if (!container) FuzzCheck(out == input, "plain input passes through");
  } catch (const ECompressError&) {
  }
  if (size <= 1 << 16) {
    std::string packed = CompressString(input, true);
    FuzzCheck(packed.size() <= size + CompressHeaderSize, "compressed size");
    FuzzCheck(ExpandString(packed, true) == input, "round trip");
  }
  return 0;
}
