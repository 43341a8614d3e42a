// Entity decoding and the whitespace helpers on any bytes: decoding never lengthens a text,
// and decoding an encoded text gives the text back.
#include <cstdint>
#include <string>

#include "FastXMLFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string decoded = XMLDecode(text);
  FuzzCheck(decoded.size() <= text.size(), "decoding never lengthens");
  FuzzCheck(XMLDecode(XMLEncode(text)) == text, "decode(encode(x)) == x");
  FuzzCheck(XMLDecode(decoded).size() <= decoded.size(), "a second pass");

  const std::string trimmed = TrimWhitespace(text);
  FuzzCheck(trimmed.size() <= text.size() && (text.empty() || !trimmed.empty()), "trim");
  FuzzCheck(CollapseWhitespace(text, false).size() == text.size(), "collapse keeps the length");
  FuzzCheck(CollapseWhitespace(text, true).size() <= text.size(), "collapse shortens");
  FuzzCheck(IsWhitespaceOnly(CollapseWhitespace(text, true)) == IsWhitespaceOnly(text), "whitespace only");
  FuzzCheck(ReplaceControlChars(text).size() == text.size(), "control characters");
  return 0;
}
