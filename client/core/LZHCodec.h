#pragma once
// The LZHUF method: LZSS over a 4096-byte window with one adaptive Huffman tree over 314
// symbols and fixed tables for the upper 6 bits of match positions.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Bit lengths of the codes for the upper 6 bits of a match position, indexed by those bits;
// the codes themselves are the canonical codes of these lengths.
inline constexpr std::array<std::uint8_t, 64> LZHPositionCodeLengths = {
    3, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
    6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};

// Decodes exactly originalSize bytes; raises ECompressError with SCompressTruncated when the
// stream ends first.
std::string LZHDecode(std::string_view stream, std::size_t originalSize);
