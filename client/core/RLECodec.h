#pragma once
// Run-length coding with the escape byte 0x94: "0x94 0" is one 0x94, "0x94 n" (n >= 3) is
// n - 1 further copies of the byte before it.

#include <cstddef>
#include <string>
#include <string_view>

std::string RLEEncode(std::string_view input);
// Decodes exactly originalSize bytes; raises ECompressError with SCompressTruncated when the
// input ends first.
std::string RLEDecode(std::string_view input, std::size_t originalSize);
