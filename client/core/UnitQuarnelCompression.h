#pragma once
// The compression container: a 21-byte header ("SPIS" 0x1A, method, original size, archive
// type, checksum, locked flag) followed by the compressed bytes. Texts go in and come out as raw
// bytes; callers add the 6-bit text encoding where text is needed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/rtl/Exceptions.h"

QUARNEL_DECLARE_ERROR(ECompressError, EQuarnelError)

inline constexpr const char* SCompressMultiArchive =
    "Expand can't handle caMulti archive type in compressed header";
inline constexpr const char* SCompressUnknownMethod = "Unrecognized compression method: \"%s\" in header";
inline constexpr const char* SCompressLocked = "File locked -- valid key required";
inline constexpr const char* SCompressBadChecksum = "Bad checksum during expansion -- data may be invalid";
inline constexpr const char* SCompressBadTable = "Bad decode table in archive!";
inline constexpr const char* SCompressCustomMethod =
    "Expand can't handle the custom compression method \"CUS\" in header";
inline constexpr const char* SCompressTooLarge =
    "Original size in compressed header is above 1 GiB -- data may be invalid";
inline constexpr const char* SCompressTruncated =
    "Compressed data ends before the original size is reached -- data may be invalid";

enum class TCompressionMethod : std::uint8_t { cmNone = 0, cmRLE = 1, cmLZH = 2, cmCustom = 3, cmLH5 = 4 };

inline constexpr std::size_t CompressHeaderSize = 21;
inline constexpr char CompressMagic[] = "SPIS\x1A";
// Containers that claim more are refused before any output is produced.
inline constexpr std::size_t MaxExpandedSize = std::size_t(1) << 30;

class TLH5Encoder;

// One compressor; an instance is used by one thread at a time.
class TCompress {
public:
  TCompress();
  ~TCompress();
  TCompress(const TCompress&) = delete;
  TCompress& operator=(const TCompress&) = delete;

  // Texts of 20 bytes or less, and texts the method cannot shrink by more than the header,
  // come back unchanged. Only cmLH5 (what the program writes) and cmRLE can be written.
  std::string CompressString(std::string_view text, TCompressionMethod method = TCompressionMethod::cmLH5);
  // Anything that is not a container (too short, no magic) comes back unchanged.
  std::string ExpandString(std::string_view data);

private:
  std::unique_ptr<TLH5Encoder> FEncoder;
};

// The program's entry points: method LH5; privateInstance makes a compressor for the call,
// otherwise the shared one is used.
std::string CompressString(std::string_view text, bool privateInstance);
std::string ExpandString(std::string_view data, bool privateInstance);
// How long ExpandString's text would be as the container announces it (the data's own length
// when it is no container), read before anything is expanded.
std::uint64_t ExpandedLengthOf(std::string_view data);

// The sum of all bytes modulo 2^32, as the header's checksum.
std::uint32_t CompressChecksum(std::string_view data);
