/*
 * Wraps a text in a container made of a 21-byte header and a payload, and turns such a container
 * back into the text. Compression tries one codec and falls back to the plain text when the
 * container would come out longer than its input. Expansion checks the header fields first, then
 * lets the method name pick the decoder, and compares the checksum of the result last. The free
 * functions run either on a compressor made for the call or on one shared instance behind a mutex.
 */
#include "client/core/UnitQuarnelCompression.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "client/core/LH5Codec.h"
#include "client/core/LZHCodec.h"
#include "client/core/RLECodec.h"

namespace {

constexpr std::size_t MagicSize = 5;
// Indexed by the value of TCompressionMethod in both directions: Container writes the name at that
// index, and ExpandString casts the index it finds back to the enum. The order must therefore
// follow the enum, and each name must be exactly three characters to fill header bytes 5 to 7.
constexpr const char* MethodNames[] = {"NON", "RLE", "LZH", "CUS", "LH5"};

std::uint32_t ReadLE32(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  // Going through unsigned char keeps a byte such as 0xFF at 255; a signed char would be
  // sign-extended and spoil the higher bytes.
  return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
}

void WriteLE32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i));
}

bool HasMagic(std::string_view data) {
  return data.size() >= MagicSize && std::memcmp(data.data(), CompressMagic, MagicSize) == 0;
}

// The size and the checksum describe the original text, not the payload, because ExpandString
// checks what comes out of the decoder.
std::string Container(TCompressionMethod method, std::string_view original, std::string_view payload) {
  std::string out(CompressHeaderSize, '\0');
  std::memcpy(out.data(), CompressMagic, MagicSize);
  std::memcpy(out.data() + 5, MethodNames[static_cast<int>(method)], 3);
  WriteLE32(out.data() + 8, static_cast<std::uint32_t>(original.size()));
  out[12] = 0;  // a single stream
  WriteLE32(out.data() + 13, CompressChecksum(original));
  WriteLE32(out.data() + 17, 0);  // not locked
  out.append(payload);
  return out;
}

// A text that comes back uncompressed must not look like a container to ExpandString (a
// container that did not shrink again, say); such a text travels in a stored container.
std::string Unchanged(std::string_view text) {
  // Uses the same test as ExpandString, so exactly the texts it would take for a container get
  // wrapped. A text of 21 bytes or less can go out bare even when it begins with the magic.
  if (text.size() > CompressHeaderSize && HasMagic(text)) return Container(TCompressionMethod::cmNone, text, text);
  return std::string(text);
}

// The lock is held for a whole call, so callers of the shared compressor wait for one another.
struct TSharedCompressor {
  std::mutex Lock;
  TCompress Compressor;
};

TSharedCompressor& SharedCompressor() {
  static TSharedCompressor shared;
  return shared;
}

}  // namespace

std::uint32_t CompressChecksum(std::string_view data) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < data.size(); ++i) sum += p[i];
  return sum;
}

TCompress::TCompress() : FEncoder(std::make_unique<TLH5Encoder>()) {}

// Defaulted here because the header only forward-declares TLH5Encoder, and unique_ptr needs the
// complete type to delete it.
TCompress::~TCompress() = default;

std::string TCompress::CompressString(std::string_view text, TCompressionMethod method) {
  if (method != TCompressionMethod::cmLH5 && method != TCompressionMethod::cmRLE) {
    throw ECompressError("Compression method \"" + std::string(MethodNames[static_cast<int>(method)]) +
                         "\" cannot be written");
  }
  // Too short to gain anything, or too large for the size field and for expansion.
  if (text.size() <= CompressHeaderSize - 1 || text.size() > MaxExpandedSize) return Unchanged(text);
  // Keeps the container no longer than the text: 100 bytes leave 79 for the payload, since 79 + 21
  // = 100. The length test above ensures at least 21 bytes, so the subtraction can't wrap around.
  std::size_t maxPayload = text.size() - CompressHeaderSize;
  std::string payload;
  if (method == TCompressionMethod::cmLH5) {
    if (!FEncoder->Encode(text, maxPayload, payload)) return Unchanged(text);
  } else {
    payload = RLEEncode(text);
    if (payload.size() > maxPayload) return Unchanged(text);
  }
  return Container(method, text, payload);
}

std::string TCompress::ExpandString(std::string_view data) {
  if (data.size() <= CompressHeaderSize || !HasMagic(data)) return std::string(data);
  const char* header = data.data();
  std::string_view methodName(header + 5, 3);
  std::uint32_t originalSize = ReadLE32(header + 8);
  unsigned char archiveType = static_cast<unsigned char>(header[12]);
  std::uint32_t checksum = ReadLE32(header + 13);
  std::uint32_t locked = ReadLE32(header + 17);

  if (archiveType != 0) throw ECompressError(SCompressMultiArchive);
  int method = -1;
  for (int i = 0; i < 5; ++i) {
    if (methodName == MethodNames[i]) method = i;
  }
  if (method < 0) {
    std::string message = SCompressUnknownMethod;
    message.replace(message.find("%s"), 2, methodName);
    throw ECompressError(message);
  }
  if (locked != 0) throw ECompressError(SCompressLocked);

  std::string_view payload = data.substr(CompressHeaderSize);
  std::string out;
  switch (static_cast<TCompressionMethod>(method)) {
    case TCompressionMethod::cmNone:
      // A stored container with checksum 0 is taken as it stands.
      out.assign(payload);
      // The size field plays no part for a stored payload; a checksum other than 0 still goes
      // through the comparison below.
      if (checksum == 0) return out;
      break;
    case TCompressionMethod::cmCustom:
      throw ECompressError(SCompressCustomMethod);
    case TCompressionMethod::cmRLE:
    case TCompressionMethod::cmLZH:
    case TCompressionMethod::cmLH5:
      // Checked before a decoder is handed the size, which comes from the data and can claim up to
      // 4 GiB.
      if (originalSize > MaxExpandedSize) throw ECompressError(SCompressTooLarge);
      if (method == static_cast<int>(TCompressionMethod::cmRLE)) {
        out = RLEDecode(payload, originalSize);
      } else if (method == static_cast<int>(TCompressionMethod::cmLZH)) {
        out = LZHDecode(payload, originalSize);
      } else {
        out = LH5Decode(payload, originalSize);
      }
      break;
  }
  if (CompressChecksum(out) != checksum) throw ECompressError(SCompressBadChecksum);
  return out;
}

std::string CompressString(std::string_view text, bool privateInstance) {
  if (privateInstance) {
    TCompress compressor;
    return compressor.CompressString(text);
  }
  TSharedCompressor& shared = SharedCompressor();
  std::lock_guard<std::mutex> guard(shared.Lock);
  return shared.Compressor.CompressString(text);
}

std::uint64_t ExpandedLengthOf(std::string_view data) {
  if (data.size() <= CompressHeaderSize || !HasMagic(data)) return data.size();
  // The larger value wins because a stored container expands to its payload whatever the size
  // field says: a field of 10 with a 50-byte payload gives 50, a field of 1000 with a 300-byte
  // payload gives 1000.
  return std::max<std::uint64_t>(ReadLE32(data.data() + 8), data.size() - CompressHeaderSize);
}

std::string ExpandString(std::string_view data, bool privateInstance) {
  if (privateInstance) {
    TCompress compressor;
    return compressor.ExpandString(data);
  }
  TSharedCompressor& shared = SharedCompressor();
  std::lock_guard<std::mutex> guard(shared.Lock);
  return shared.Compressor.ExpandString(data);
}
