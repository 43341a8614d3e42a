#pragma once
// Shared by the compression tests: containers built by hand, liblhasa as an independent -lh5-
// decoder, and sample inputs of many kinds and sizes.

#include <lha_decoder.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace compression_test {

inline std::string LE32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

inline std::uint32_t ByteSum(std::string_view s) {
  std::uint32_t sum = 0;
  for (unsigned char c : s) sum += c;
  return sum;
}

// A container header written field by field, independent of the code under test.
inline std::string Container(std::string_view method, std::uint32_t originalSize, std::uint32_t checksum,
                             std::string_view payload, unsigned char archiveType = 0, std::uint32_t locked = 0) {
  std::string out = std::string("SPIS\x1A", 5);
  out += method;
  out += LE32(originalSize);
  out.push_back(static_cast<char>(archiveType));
  out += LE32(checksum);
  out += LE32(locked);
  out += payload;
  return out;
}

// liblhasa's -lh5- decoder, reading the stream through its callback.
inline std::string LhasaDecodeLH5(std::string_view stream, std::size_t originalSize) {
  struct TSource {
    std::string_view Data;
    std::size_t Pos = 0;
  } source{stream};
  auto callback = [](void* buf, std::size_t len, void* user) -> std::size_t {
    auto* src = static_cast<TSource*>(user);
    std::size_t n = std::min(len, src->Data.size() - src->Pos);
    std::memcpy(buf, src->Data.data() + src->Pos, n);
    src->Pos += n;
    return n;
  };
  char name[] = "-lh5-";
  LHADecoder* decoder = lha_decoder_new(lha_decoder_for_name(name), callback, &source, originalSize);
  if (decoder == nullptr) throw std::runtime_error("liblhasa: no decoder");
  std::string out(originalSize, '\0');
  std::size_t got = 0;
  while (got < originalSize) {
    std::size_t n = lha_decoder_read(decoder, reinterpret_cast<std::uint8_t*>(out.data()) + got, originalSize - got);
    if (n == 0) break;
    got += n;
  }
  lha_decoder_free(decoder);
  out.resize(got);
  return out;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

inline std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// Data-object XML of the kind the service exchanges, with repeated structure and varying values.
inline std::string XmlLikeText(std::size_t n, unsigned seed) {
  static const char* words[] = {"supplier", "contract", "lot", "item", "bid", "amount", "currency", "EUR", "status",
                                "open", "closed", "project", "question", "answer", "Steel pipes", "delivery",
                                "2026-03-01T12:00:00Z", "significantdigits", "wexelamount", "bidamount"};
  std::mt19937 rng(seed);
  std::string s = "<?xml version=\"1.0\"?>\r\n<qn:objects xmlns:qn=\"quarnel-node-2.2\">\r\n";
  while (s.size() < n) {
    s += "  <qn:";
    s += words[rng() % 20];
    s += " id=\"" + std::to_string(rng() % 100000) + "\" name=\"";
    s += words[rng() % 20];
    s += " ";
    s += words[rng() % 20];
    s += "\" value=\"" + std::to_string(rng() % 1000) + "." + std::to_string(rng() % 100) + "\" modified=\"1\"/>\r\n";
  }
  s.resize(n);
  return s;
}

struct TSample {
  std::string Name;
  std::string Data;
};

// Inputs that reach the codecs' corners: every size class, runs longer than a match, matches
// at the window's edge, incompressible data, blocks of more than 65535 symbols.
inline std::vector<TSample> Samples() {
  std::vector<TSample> samples;
  auto add = [&](std::string name, std::string data) { samples.push_back({std::move(name), std::move(data)}); };
  for (std::size_t n : {0u, 1u, 2u, 3u, 19u, 20u, 21u, 22u, 23u, 40u, 64u, 255u, 256u, 257u, 1000u}) {
    add("letters" + std::to_string(n), std::string(n, 'q'));
    add("xml" + std::to_string(n), XmlLikeText(n, static_cast<unsigned>(n)));
  }
  add("xml100k", XmlLikeText(100000, 7));
  add("xml1m", XmlLikeText(1 << 20, 8));
  add("zeros1m", std::string(1 << 20, '\0'));
  add("spaces5000", std::string(5000, ' '));
  add("random10k", RandomBytes(10000, 3));
  add("random300k", RandomBytes(300000, 4));
  std::string allBytes;
  for (int r = 0; r < 64; ++r) {
    for (int b = 0; b < 256; ++b) allBytes.push_back(static_cast<char>(b));
  }
  add("allbytes", allBytes);
  std::string counters;
  for (std::uint32_t i = 0; i < 60000; ++i) counters += LE32(i * 2654435761u >> (i % 7)).substr(0, 2) + LE32(i);
  add("counters", counters);
  // A block repeated exactly at the window size and one byte beyond it.
  std::string block = RandomBytes(8192, 5);
  add("window8192", block + block + block);
  std::string farther = RandomBytes(8193, 6);
  add("window8193", farther + farther);
  // Runs around the longest match, and runs of the RLE escape byte.
  std::string runs;
  for (int len : {2, 3, 4, 255, 256, 257, 258, 511, 512, 513, 1000}) {
    runs += std::string(static_cast<std::size_t>(len), 'r');
    runs += "x";
    runs += std::string(static_cast<std::size_t>(len), '\x94');
    runs += "y";
  }
  add("runs", runs);
  std::string mixed = XmlLikeText(50000, 9) + RandomBytes(50000, 10) + std::string(70000, 'z') + XmlLikeText(50000, 11);
  add("mixed", mixed);
  return samples;
}

}  // namespace compression_test
