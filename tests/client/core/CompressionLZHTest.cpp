#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_map>

#include "client/core/LZHCodec.h"
#include "client/core/UnitQuarnelCompression.h"
#include "tests/client/core/CompressionTestSupport.h"

using namespace compression_test;

namespace {

// The published LZHUF encoder's coding, written for the tests: the adaptive tree, the fixed
// position codes as published (not derived from the lengths), and a simple match finder that
// also reaches into the window's initial contents.
class TLzhufTestEncoder {
public:
  std::string Encode(std::string_view input) {
    StartTree();
    FBits.clear();
    // What the window holds before the first byte, oldest first: the look-ahead part (zero),
    // then the 4036 spaces.
    std::string history = std::string(60, '\0') + std::string(4036, ' ') + std::string(input);
    const std::size_t base = 4096;
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> seen;
    auto key = [&](std::size_t at) {
      return (std::uint32_t(static_cast<unsigned char>(history[at])) << 16) |
             (std::uint32_t(static_cast<unsigned char>(history[at + 1])) << 8) | static_cast<unsigned char>(history[at + 2]);
    };
    for (std::size_t at = 0; at + 2 < base; ++at) seen[key(at)].push_back(at);
    std::size_t pos = 0;
    std::size_t n = input.size();
    while (pos < n) {
      std::size_t here = base + pos;
      std::size_t bestLen = 0;
      std::size_t bestDistance = 0;
      std::size_t maxLen = std::min<std::size_t>(60, n - pos);
      if (maxLen >= 3) {
        auto found = seen.find(key(here));
        if (found != seen.end()) {
          const auto& list = found->second;
          int tries = 0;
          for (auto it = list.rbegin(); it != list.rend() && tries < 64; ++it, ++tries) {
            std::size_t distance = here - *it;
            if (distance > 4096) break;
            std::size_t len = 0;
            while (len < maxLen && history[*it + len] == history[here + len]) ++len;
            if (len > bestLen) {
              bestLen = len;
              bestDistance = distance;
            }
          }
        }
      }
      std::size_t step = 1;
      if (bestLen >= 3) {
        PutSymbol(static_cast<int>(bestLen) + 253);
        PutPosition(static_cast<unsigned>(bestDistance - 1));
        step = bestLen;
      } else {
        PutSymbol(static_cast<unsigned char>(input[pos]));
      }
      for (std::size_t k = 0; k < step; ++k) {
        if (here + k + 2 < history.size()) seen[key(here + k)].push_back(here + k);
      }
      pos += step;
    }
    std::string out((FBits.size() + 7) / 8, '\0');
    for (std::size_t i = 0; i < FBits.size(); ++i) {
      if (FBits[i]) out[i / 8] = static_cast<char>(out[i / 8] | (0x80 >> (i % 8)));
    }
    return out;
  }

private:
  static constexpr int NChar = 314;
  static constexpr int T = 2 * NChar - 1;
  static constexpr int R = T - 1;

  void StartTree() {
    for (int i = 0; i < NChar; ++i) {
      FFreq[i] = 1;
      FSon[i] = i + T;
      FParent[i + T] = i;
    }
    for (int i = 0, j = NChar; j <= R; i += 2, ++j) {
      FFreq[j] = FFreq[i] + FFreq[i + 1];
      FSon[j] = i;
      FParent[i] = FParent[i + 1] = j;
    }
    FFreq[T] = 0xFFFF;
    FParent[R] = 0;
  }

  void Reconstruct() {
    int j = 0;
    for (int i = 0; i < T; ++i) {
      if (FSon[i] >= T) {
        FFreq[j] = (FFreq[i] + 1) / 2;
        FSon[j] = FSon[i];
        ++j;
      }
    }
    for (int i = 0, k = NChar; k < T; i += 2, ++k) {
      unsigned f = FFreq[i] + FFreq[i + 1];
      int at = k;
      while (at > 0 && f < FFreq[at - 1]) {
        FFreq[at] = FFreq[at - 1];
        FSon[at] = FSon[at - 1];
        --at;
      }
      FFreq[at] = f;
      FSon[at] = i;
    }
    for (int i = 0; i < T; ++i) {
      int k = FSon[i];
      FParent[k] = i;
      if (k < T) FParent[k + 1] = i;
    }
  }

  void Update(int symbol) {
    if (FFreq[R] == 0x8000) Reconstruct();
    int c = FParent[symbol + T];
    do {
      unsigned k = ++FFreq[c];
      if (k > FFreq[c + 1]) {
        int l = c + 1;
        while (k > FFreq[l + 1]) ++l;
        FFreq[c] = FFreq[l];
        FFreq[l] = k;
        int i = FSon[c];
        int j = FSon[l];
        FSon[l] = i;
        FSon[c] = j;
        FParent[i] = l;
        if (i < T) FParent[i + 1] = l;
        FParent[j] = c;
        if (j < T) FParent[j + 1] = c;
        c = l;
      }
      c = FParent[c];
    } while (c != 0);
  }

  void PutSymbol(int symbol) {
    std::vector<bool> path;
    // Siblings sit at an even index and the one after it; the odd one is reached by a 1.
    for (int k = FParent[symbol + T]; k != R; k = FParent[k]) path.push_back((k & 1) != 0);
    FBits.insert(FBits.end(), path.rbegin(), path.rend());
    Update(symbol);
  }

  void PutBits(int count, unsigned value) {
    for (int i = count - 1; i >= 0; --i) FBits.push_back(((value >> i) & 1) != 0);
  }

  void PutPosition(unsigned position) {
    static const unsigned char code[64] = {
        0x00, 0x20, 0x30, 0x40, 0x50, 0x58, 0x60, 0x68, 0x70, 0x78, 0x80, 0x88, 0x90, 0x94, 0x98, 0x9C,
        0xA0, 0xA4, 0xA8, 0xAC, 0xB0, 0xB4, 0xB8, 0xBC, 0xC0, 0xC2, 0xC4, 0xC6, 0xC8, 0xCA, 0xCC, 0xCE,
        0xD0, 0xD2, 0xD4, 0xD6, 0xD8, 0xDA, 0xDC, 0xDE, 0xE0, 0xE2, 0xE4, 0xE6, 0xE8, 0xEA, 0xEC, 0xEE,
        0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};
    unsigned upper = position >> 6;
    int len = LZHPositionCodeLengths[upper];
    PutBits(len, code[upper] >> (8 - len));
    PutBits(6, position & 0x3F);
  }

  unsigned FFreq[T + 1];
  int FParent[T + NChar];
  int FSon[T];
  std::vector<bool> FBits;
};

}  // namespace

// Streams worked out by hand from the initial tree: node 314 + m has the children 2m and
// 2m + 1, so a symbol's code is read off its node numbers from the root down.
TEST(CompressionLZHTest, HandCheckedStreams) {
  struct TCase {
    const char* name;
    std::string stream;
    std::string expected;
  } cases[] = {
      // "a" (node 97): 625 623 619 611 594 561 495 362 97 -> 1111 0110 1
      {"literal a", std::string("\xF6\x80", 2), "a"},
      // symbol 256, a match of 3 (nodes 625 622 616 604 581 535 442 256 -> 1000 1100), position
      // 0 (code 000, low bits 000000): distance 1 into the initial spaces
      {"match of spaces", std::string("\x8C\x00\x00", 3), "   "},
      // the same match at position 4095 (code 11111111, low bits 111111) reaches the zero
      // look-ahead part of the initial window
      {"match of zeros", std::string("\x8C\xFF\xFC", 3), std::string(3, '\0')},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(LZHDecode(c.stream, c.expected.size()), c.expected) << c.name;
    std::string container = Container("LZH", static_cast<std::uint32_t>(c.expected.size()), ByteSum(c.expected), c.stream);
    EXPECT_EQ(ExpandString(container, true), c.expected) << c.name;
  }
}

TEST(CompressionLZHTest, TestEncoderAgreesWithTheHandCheckedStreams) {
  TLzhufTestEncoder encoder;
  EXPECT_EQ(encoder.Encode("a"), std::string("\xF6\x80", 2));
  // Three spaces: one match of 3 into the initial spaces (the distance is the encoder's choice).
  std::string spaces = encoder.Encode("   ");
  EXPECT_EQ(spaces[0], '\x8C');
  EXPECT_EQ(LZHDecode(spaces, 3), "   ");
}

TEST(CompressionLZHTest, RoundTripsThroughTheContainer) {
  TLzhufTestEncoder encoder;
  for (const TSample& sample : Samples()) {
    // The test encoder is slow; the large samples add nothing here that 200 KB do not.
    if (sample.Data.size() > 200000) continue;
    std::string stream = encoder.Encode(sample.Data);
    EXPECT_EQ(LZHDecode(stream, sample.Data.size()), sample.Data) << sample.Name;
    if (sample.Data.size() < 22) continue;
    std::string container = Container("LZH", static_cast<std::uint32_t>(sample.Data.size()), ByteSum(sample.Data), stream);
    EXPECT_EQ(ExpandString(container, true), sample.Data) << sample.Name;
  }
}

TEST(CompressionLZHTest, LongInputsRebuildTheTree) {
  // More than 0x8000 symbols halve the frequencies several times over.
  TLzhufTestEncoder encoder;
  std::string data = RandomBytes(60000, 21) + XmlLikeText(100000, 22);
  std::string stream = encoder.Encode(data);
  EXPECT_EQ(LZHDecode(stream, data.size()), data);
}

TEST(CompressionLZHTest, TruncatedStreamFails) {
  TLzhufTestEncoder encoder;
  std::string data = XmlLikeText(5000, 23);
  std::string stream = encoder.Encode(data);
  for (std::size_t cut : {std::size_t(1), std::size_t(5), stream.size() / 2}) {
    std::string container =
        Container("LZH", static_cast<std::uint32_t>(data.size()), ByteSum(data), stream.substr(0, stream.size() - cut));
    try {
      ExpandString(container, true);
      ADD_FAILURE() << cut;
    } catch (const ECompressError& e) {
      EXPECT_STREQ(e.what(), SCompressTruncated) << cut;
    }
  }
}
