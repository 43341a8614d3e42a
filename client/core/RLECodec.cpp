#include "client/core/RLECodec.h"

#include "client/core/UnitQuarnelCompression.h"

namespace {
constexpr unsigned char Escape = 0x94;
constexpr std::size_t MaxRun = 255;

void PutLiteral(std::string& out, unsigned char c) {
  out.push_back(static_cast<char>(c));
  if (c == Escape) out.push_back('\0');
}
}  // namespace

std::string RLEEncode(std::string_view input) {
  std::string out;
  out.reserve(input.size() + input.size() / 8 + 16);
  const auto* p = reinterpret_cast<const unsigned char*>(input.data());
  std::size_t n = input.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned char c = p[i];
    std::size_t run = 1;
    while (i + run < n && p[i + run] == c && run < MaxRun) ++run;
    // Each piece of a run starts with a literal, so the byte after a cut run is literal too
    // (the decoder forgets the previous byte after an escape).
    if (run >= 3) {
      PutLiteral(out, c);
      out.push_back(static_cast<char>(Escape));
      out.push_back(static_cast<char>(run));
    } else {
      for (std::size_t k = 0; k < run; ++k) PutLiteral(out, c);
    }
    i += run;
  }
  return out;
}

std::string RLEDecode(std::string_view input, std::size_t originalSize) {
  std::string out;
  // Grow with the output; a hostile header cannot make us allocate more than the input allows.
  out.reserve(originalSize < input.size() * 2 + 64 ? originalSize : input.size() * 2 + 64);
  const auto* p = reinterpret_cast<const unsigned char*>(input.data());
  std::size_t n = input.size();
  std::size_t i = 0;
  unsigned char previous = 0;
  while (out.size() < originalSize) {
    if (i >= n) throw ECompressError(SCompressTruncated);
    unsigned char c = p[i++];
    if (c != Escape) {
      out.push_back(static_cast<char>(c));
      previous = c;
      continue;
    }
    if (i >= n) throw ECompressError(SCompressTruncated);
    unsigned count = p[i++];
    if (count == 0) {
      out.push_back(static_cast<char>(Escape));
    } else {
      std::size_t copies = count - 1;
      std::size_t room = originalSize - out.size();
      out.append(copies < room ? copies : room, static_cast<char>(previous));
    }
    previous = Escape;
  }
  return out;
}
