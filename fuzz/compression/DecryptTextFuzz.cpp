// DecryptText on arbitrary text: deciphers or fails with ETwofishError, whatever the length;
// and the same bytes enciphered come back.

#include <cstdint>
#include <string>
#include <string_view>

#include "client/core/UnitQuarnelCipher.h"
#include "fuzz/compression/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool keyed = [] {
    SetPacketKey("FuzzKey0123456789abcdefghijklmnop");
    return true;
  }();
  (void)keyed;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    std::string plain = DecryptText(text, (size & 1) != 0);
    FuzzCheck(size == 0 ? plain.empty() : plain.size() < size, "plaintext shorter than its text");
  } catch (const ETwofishError&) {
  }
  FuzzCheck(DecryptText(EncryptText(text, true), false) == text, "round trip");
  return 0;
}
