#pragma once
// The -lh5- method of the LHA archiver: LZSS over an 8192-byte window, Huffman-coded in blocks.
// The stream carries no size of its own; the decoder is told the original size.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TLH5Encoder {
public:
  TLH5Encoder();
  ~TLH5Encoder();
  TLH5Encoder(const TLH5Encoder&) = delete;
  TLH5Encoder& operator=(const TLH5Encoder&) = delete;

  // Writes the stream of input to output and returns true, or returns false as soon as the
  // stream would exceed maxOutput bytes (output is then unspecified).
  bool Encode(std::string_view input, std::size_t maxOutput, std::string& output);

private:
  struct TState;
  std::unique_ptr<TState> FState;
};

// Decodes exactly originalSize bytes. Raises ECompressError with SCompressBadTable for a
// Huffman table that is not a complete code and SCompressTruncated when the stream ends first.
std::string LH5Decode(std::string_view stream, std::size_t originalSize);
// The same into out, whose memory is reused: a caller decoding many streams sizes it once.
// After an error out holds unspecified bytes.
void LH5DecodeInto(std::string_view stream, std::size_t originalSize, std::string& out);
