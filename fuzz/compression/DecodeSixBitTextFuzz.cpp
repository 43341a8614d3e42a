// DecodeSixBitText on arbitrary text: the length rule, and that encoding the result and
// decoding again gives the same bytes.

#include <cstdint>
#include <string>
#include <string_view>

#include "client/core/UnitQuarnelCipher.h"
#include "fuzz/compression/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string bytes = DecodeSixBitText(text);
  FuzzCheck(bytes.size() == size / 4 * 3 + (size % 4 >= 2 ? size % 4 - 1 : 0), "decoded length");
  std::string again = EncodeSixBitText(bytes);
  FuzzCheck(again.size() == (bytes.size() * 4 + 2) / 3, "encoded length");
  FuzzCheck(DecodeSixBitText(again) == bytes, "decode of encode");
  FuzzCheck(EncodeSixBitText(std::string_view(reinterpret_cast<const char*>(data), size)).size() == (size * 4 + 2) / 3,
            "encoding arbitrary bytes");
  return 0;
}
