#include <gtest/gtest.h>

#include "client/core/LH5Codec.h"
#include "client/core/RLECodec.h"
#include "client/core/UnitQuarnelCompression.h"
#include "tests/client/core/CompressionTestSupport.h"

using namespace compression_test;

namespace {

std::string ExpandError(std::string_view data) {
  try {
    ExpandString(data, true);
  } catch (const ECompressError& e) {
    return e.what();
  }
  return "(no error)";
}

std::uint32_t HeaderField(std::string_view container, std::size_t offset) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(container[offset + static_cast<std::size_t>(i)]);
  return v;
}

}  // namespace

// --- CompressString -----------------------------------------------------------------------

TEST(CompressionTest, ShortTextsComeBackUnchanged) {
  for (std::size_t n = 0; n <= 20; ++n) {
    std::string text(n, 'a');
    EXPECT_EQ(CompressString(text, true), text) << n;
    EXPECT_EQ(ExpandString(text, true), text) << n;
  }
}

TEST(CompressionTest, LongRepeatedLetterGivesAnLH5Container) {
  std::string text(5000, 'A');
  std::string container = CompressString(text, false);
  ASSERT_GT(container.size(), CompressHeaderSize);
  EXPECT_LT(container.size(), 100u);
  EXPECT_EQ(container.substr(0, 8), std::string("SPIS\x1ALH5", 8));
  EXPECT_EQ(HeaderField(container, 8), 5000u);
  EXPECT_EQ(container[12], '\0');
  EXPECT_EQ(HeaderField(container, 13), 5000u * 'A');
  EXPECT_EQ(HeaderField(container, 17), 0u);
  EXPECT_EQ(ExpandString(container, false), text);
  // The payload is a plain -lh5- stream.
  EXPECT_EQ(LhasaDecodeLH5(container.substr(CompressHeaderSize), text.size()), text);
}

TEST(CompressionTest, IncompressibleInputComesBackUnchanged) {
  for (std::size_t n : {21u, 22u, 100u, 5000u, 200000u}) {
    std::string data = RandomBytes(n, static_cast<unsigned>(n));
    EXPECT_EQ(CompressString(data, true), data) << n;
  }
  // 21 bytes can never shrink by a whole header.
  EXPECT_EQ(CompressString(std::string(21, 'a'), true), std::string(21, 'a'));
  // Even a run needs a few bytes of tables, so 22 bytes do not shrink far enough either.
  EXPECT_EQ(CompressString(std::string(22, 'a'), true), std::string(22, 'a'));
  EXPECT_EQ(CompressString(std::string(60, 'a'), true).substr(0, 8), std::string("SPIS\x1ALH5", 8));
}

TEST(CompressionTest, UncompressedTextThatLooksLikeAContainerIsStored) {
  // A container whose payload does not shrink again: handing it back as it is would make
  // ExpandString unpack one level too many.
  std::string inner = CompressString(RandomBytes(1000, 1) + std::string(1000, 'b'), true);
  ASSERT_EQ(inner.substr(0, 5), "SPIS\x1A");
  std::string outer = CompressString(inner, true);
  EXPECT_EQ(ExpandString(outer, true), inner);
}

TEST(CompressionTest, RoundTripsOverSamples) {
  TCompress compressor;
  for (const TSample& sample : Samples()) {
    std::string packed = compressor.CompressString(sample.Data);
    EXPECT_LE(packed.size(), std::max(sample.Data.size(), CompressHeaderSize)) << sample.Name;
    EXPECT_EQ(compressor.ExpandString(packed), sample.Data) << sample.Name;
    EXPECT_EQ(ExpandString(CompressString(sample.Data, false), false), sample.Data) << sample.Name;
  }
}

TEST(CompressionTest, EveryStreamWeWriteDecodesWithLiblhasa) {
  TLH5Encoder encoder;
  for (const TSample& sample : Samples()) {
    std::string stream;
    ASSERT_TRUE(encoder.Encode(sample.Data, sample.Data.size() * 2 + 64, stream)) << sample.Name;
    EXPECT_EQ(LhasaDecodeLH5(stream, sample.Data.size()), sample.Data) << sample.Name;
    EXPECT_EQ(LH5Decode(stream, sample.Data.size()), sample.Data) << sample.Name;
  }
}

TEST(CompressionTest, EncoderStopsAtTheOutputLimit) {
  TLH5Encoder encoder;
  std::string data = XmlLikeText(200000, 3);
  std::string stream;
  ASSERT_TRUE(encoder.Encode(data, data.size(), stream));
  std::size_t needed = stream.size();
  EXPECT_TRUE(encoder.Encode(data, needed, stream));
  EXPECT_FALSE(encoder.Encode(data, needed - 1, stream));
  EXPECT_FALSE(encoder.Encode(RandomBytes(100000, 2), 99000, stream));
}

TEST(CompressionTest, RatioOnTypicalPayloads) {
  // Guards against a matcher that silently stops finding matches.
  std::string xml = XmlLikeText(1 << 20, 12);
  EXPECT_LT(CompressString(xml, true).size(), xml.size() / 4);
  EXPECT_LT(CompressString(std::string(1 << 20, '\0'), true).size(), 2000u);
}

// --- ExpandString: pass-through and header checks ----------------------------------------

TEST(CompressionTest, TextWithoutMagicPassesThrough) {
  for (std::string text : {std::string("<qn:answer xmlns:qn=\"quarnel-node-2.2\"/>"), std::string(22, 'S'),
                           std::string("SPIS\x1B") + std::string(30, 'x'), std::string("SPIS") + std::string(30, '\x1B')}) {
    EXPECT_EQ(ExpandString(text, true), text);
  }
  // The magic with 21 bytes or fewer is not a container either.
  std::string headerOnly = Container("LH5", 10, 0, "");
  ASSERT_EQ(headerOnly.size(), 21u);
  EXPECT_EQ(ExpandString(headerOnly, true), headerOnly);
  EXPECT_EQ(ExpandString(headerOnly.substr(0, 7), true), headerOnly.substr(0, 7));
}

TEST(CompressionTest, HeaderErrors) {
  std::string payload = "some stored payload";
  struct TCase {
    const char* name;
    std::string container;
    std::string error;
  } cases[] = {
      {"multi", Container("NON", 19, 0, payload, 1), SCompressMultiArchive},
      {"multi first", Container("XYZ", 19, 0, payload, 2, 2), SCompressMultiArchive},
      {"unknown", Container("XYZ", 19, 0, payload), "Unrecognized compression method: \"XYZ\" in header"},
      {"lower case", Container("lh5", 19, 0, payload), "Unrecognized compression method: \"lh5\" in header"},
      {"unknown before locked", Container("ABC", 19, 0, payload, 0, 2), "Unrecognized compression method: \"ABC\" in header"},
      {"locked", Container("LH5", 19, 0, payload, 0, 2), SCompressLocked},
      {"locked stored", Container("NON", 19, 0, payload, 0, 1), SCompressLocked},
      {"custom", Container("CUS", 19, 0, payload), SCompressCustomMethod},
      {"too large", Container("LH5", (1u << 30) + 1, 0, payload), SCompressTooLarge},
      {"too large rle", Container("RLE", 0xFFFFFFFFu, 0, payload), SCompressTooLarge},
      {"too large lzh", Container("LZH", 0x80000000u, 0, payload), SCompressTooLarge},
      {"bad checksum", Container("NON", 19, ByteSum(payload) + 1, payload), SCompressBadChecksum},
      {"bad checksum rle", Container("RLE", 19, ByteSum(payload) ^ 4, payload), SCompressBadChecksum},
  };
  for (const TCase& c : cases) EXPECT_EQ(ExpandError(c.container), c.error) << c.name;
}

TEST(CompressionTest, StoredContainers) {
  std::string payload = "stored text, no compression at all";
  EXPECT_EQ(ExpandString(Container("NON", 34, ByteSum(payload), payload), true), payload);
  // Checksum 0 means "not computed" for a stored container only.
  EXPECT_EQ(ExpandString(Container("NON", 0, 0, payload), true), payload);
  EXPECT_EQ(ExpandString(Container("NON", 1u << 31, 0, payload), true), payload);
  std::string packed = CompressString(std::string(500, 'k'), true);
  std::string zeroed = packed.substr(0, 13) + LE32(0) + packed.substr(17);
  EXPECT_EQ(ExpandError(zeroed), SCompressBadChecksum);
}

TEST(CompressionTest, ChangedBytesAreCaught) {
  std::string text = XmlLikeText(20000, 4);
  std::string packed = CompressString(text, true);
  ASSERT_EQ(packed.substr(5, 3), "LH5");
  int caught = 0;
  for (std::size_t at = CompressHeaderSize; at < packed.size(); at += 7) {
    std::string damaged = packed;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
    try {
      std::string out = ExpandString(damaged, true);
      EXPECT_EQ(out.size(), text.size());
    } catch (const ECompressError&) {
      ++caught;
    }
  }
  EXPECT_GT(caught, 0);
}

// --- Memory and truncation ----------------------------------------------------------------

TEST(CompressionTest, TruncatedStreamsFail) {
  std::string text = XmlLikeText(50000, 5);
  std::string packed = CompressString(text, true);
  std::string rle = TCompress().CompressString(std::string(3000, 'w') + text.substr(0, 1000), TCompressionMethod::cmRLE);
  ASSERT_EQ(rle.substr(5, 3), "RLE");
  for (const std::string* container : {&packed, &rle}) {
    for (std::size_t cut : {std::size_t(1), std::size_t(2), std::size_t(10), container->size() / 2}) {
      EXPECT_EQ(ExpandError(container->substr(0, container->size() - cut)), SCompressTruncated) << cut;
    }
  }
}

TEST(CompressionTest, HostileOriginalSizeCostsNoMoreThanTheInputAllows) {
  // A tiny stream that claims 1 GiB: the decoder runs out of input long before, and must not
  // have reserved the claimed size up front.
  std::string stream;
  TLH5Encoder().Encode(XmlLikeText(3000, 6), 10000, stream);
  EXPECT_EQ(ExpandError(Container("LH5", 1u << 30, 0, stream)), SCompressTruncated);
  EXPECT_EQ(ExpandError(Container("RLE", 1u << 30, 0, "abc\x94\x05xyz")), SCompressTruncated);
  EXPECT_EQ(ExpandError(Container("LZH", 1u << 30, 0, "abcdefghij")), SCompressTruncated);
}

TEST(CompressionTest, DecoderStopsAtTheOriginalSize) {
  std::string text = XmlLikeText(30000, 13);
  std::string stream;
  ASSERT_TRUE(TLH5Encoder().Encode(text, text.size(), stream));
  // Claiming fewer bytes yields the prefix; the checksum decides whether that is accepted.
  std::string prefix = text.substr(0, 12345);
  EXPECT_EQ(ExpandString(Container("LH5", 12345, ByteSum(prefix), stream), true), prefix);
  EXPECT_EQ(ExpandError(Container("LH5", 12345, ByteSum(text), stream)), SCompressBadChecksum);
}

TEST(CompressionTest, LH5DecodeIntoReusesTheOutputsMemory) {
  const std::string longer = XmlLikeText(40000, 3);
  const std::string shorter = XmlLikeText(25000, 9);
  std::string longStream, shortStream;
  ASSERT_TRUE(TLH5Encoder().Encode(longer, longer.size(), longStream));
  ASSERT_TRUE(TLH5Encoder().Encode(shorter, shorter.size(), shortStream));
  std::string out;
  LH5DecodeInto(longStream, longer.size(), out);
  EXPECT_EQ(out, longer);
  const char* memory = out.data();
  // A shorter text after a longer one: none of the longer one's bytes are left, no new memory.
  LH5DecodeInto(shortStream, shorter.size(), out);
  EXPECT_EQ(out, shorter);
  EXPECT_EQ(out.data(), memory);
  LH5DecodeInto(longStream, longer.size(), out);
  EXPECT_EQ(out, longer);
  EXPECT_EQ(out.data(), memory);
  LH5DecodeInto(shortStream, 0, out);
  EXPECT_EQ(out, "");
}

// --- LH5 streams built bit by bit -----------------------------------------------------------

namespace {

// High bit first, flushed with seven zero bits like the encoder.
class TBits {
public:
  TBits& Put(int count, std::uint32_t value) {
    for (int i = count - 1; i >= 0; --i) FBits.push_back(((value >> i) & 1) != 0);
    return *this;
  }
  std::string Bytes() const {
    std::vector<bool> bits = FBits;
    for (int i = 0; i < 7; ++i) bits.push_back(false);
    std::string out(bits.size() / 8, '\0');
    for (std::size_t i = 0; i < out.size() * 8; ++i) {
      if (bits[i]) out[i / 8] = static_cast<char>(out[i / 8] | (0x80 >> (i % 8)));
    }
    return out;
  }

private:
  std::vector<bool> FBits;
};

}  // namespace

TEST(CompressionTest, LH5MatchesReachIntoTheInitialSpaces) {
  // One block of three symbols, each table in its single-value form, so that no symbol costs
  // any bits. Symbol 263 is a match of 10 at distance 1: the first one copies the window's
  // initial spaces.
  std::string stream = TBits()
                           .Put(16, 3)   // symbols in the block
                           .Put(5, 0)    // code-length code: single value
                           .Put(5, 0)
                           .Put(9, 0)    // characters and lengths: single value 263
                           .Put(9, 263)
                           .Put(4, 0)    // positions: single value 0 (distance 1)
                           .Put(4, 0)
                           .Bytes();
  EXPECT_EQ(LH5Decode(stream, 30), std::string(30, ' '));
  EXPECT_EQ(LhasaDecodeLH5(stream, 30), std::string(30, ' '));
  // A longer claim needs a second block, which is not there.
  EXPECT_THROW(LH5Decode(stream, 31), ECompressError);
}

TEST(CompressionTest, LH5ShortPeriodMatchesCopyFromTheOutput) {
  // Text of a short period gives matches whose distance exceeds their length so far; the copy
  // reads bytes it wrote itself. The sanitizer builds check the indexing of that copy.
  for (const std::string unit : {"ab", "abc", "abcd", "abcdefg", "abcdefgh"}) {
    std::string text;
    while (text.size() < 4000) text += unit;
    const std::string packed = CompressString(text, true);
    ASSERT_NE(packed, text) << unit;
    EXPECT_EQ(ExpandString(packed, true), text) << unit;
  }
}

TEST(CompressionTest, LH5IncompleteTablesFail) {
  struct TCase {
    const char* name;
    std::string stream;
  } cases[] = {
      // Position table of two codes of length 2: only half of the code space.
      {"incomplete", TBits().Put(16, 1).Put(5, 0).Put(5, 0).Put(9, 0).Put(9, 'a').Put(4, 2).Put(3, 2).Put(3, 2).Bytes()},
      // Position table of three codes of length 1: oversubscribed.
      {"oversubscribed", TBits().Put(16, 1).Put(5, 0).Put(5, 0).Put(9, 0).Put(9, 'a').Put(4, 3).Put(3, 1).Put(3, 1).Put(3, 1).Bytes()},
      // A single-value character table naming symbol 510, beyond the alphabet.
      {"single out of range", TBits().Put(16, 1).Put(5, 0).Put(5, 0).Put(9, 0).Put(9, 510).Put(4, 0).Put(4, 0).Bytes()},
      // A code-length table that claims 20 entries of 19.
      {"too many lengths", TBits().Put(16, 1).Put(5, 20).Bytes()},
      // A code length of 17 bits.
      {"length 17", TBits().Put(16, 1).Put(5, 1).Put(14, 0x3FFE).Bytes()},
  };
  for (const TCase& c : cases) {
    try {
      LH5Decode(c.stream, 100);
      ADD_FAILURE() << c.name;
    } catch (const ECompressError& e) {
      EXPECT_STREQ(e.what(), SCompressBadTable) << c.name;
    }
  }
}

// --- RLE ------------------------------------------------------------------------------------

TEST(CompressionTest, RLEEncodings) {
  struct TCase {
    std::string plain;
    std::string coded;
  } cases[] = {
      {"abc", "abc"},
      {"aa", "aa"},
      {"aaa", "a\x94\x03"},
      {"aaaab", "a\x94\x04" "b"},
      {"\x94", std::string("\x94\x00", 2)},
      {"\x94\x94", std::string("\x94\x00\x94\x00", 4)},
      {std::string(5, '\x94'), std::string("\x94\x00\x94\x05", 4)},
      {std::string(255, 'z'), "z\x94\xFF"},
      {std::string(257, 'z'), "z\x94\xFFzz"},
      {std::string(300, 'z'), "z\x94\xFFz\x94\x2D"},
      {std::string(258, 'z') + "y", "z\x94\xFFz\x94\x03y"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(RLEEncode(c.plain), c.coded) << c.plain.size();
    EXPECT_EQ(RLEDecode(c.coded, c.plain.size()), c.plain) << c.plain.size();
  }
}

TEST(CompressionTest, RLEDecoderForgetsThePreviousByteAfterAnEscape) {
  // After "a 0x94 3" the previous byte counts as 0x94, so the next run repeats 0x94.
  EXPECT_EQ(RLEDecode(std::string("a\x94\x03\x94\x03", 5), 5), std::string("aaa\x94\x94", 5));
  EXPECT_EQ(RLEDecode(std::string("\x94\x00\x94\x04", 4), 4), std::string(4, '\x94'));
}

TEST(CompressionTest, RLEContainersRoundTrip) {
  TCompress compressor;
  for (const TSample& sample : Samples()) {
    std::string packed = compressor.CompressString(sample.Data, TCompressionMethod::cmRLE);
    EXPECT_EQ(compressor.ExpandString(packed), sample.Data) << sample.Name;
    if (packed != sample.Data) {
      EXPECT_EQ(packed.substr(5, 3), "RLE");
    }
  }
  EXPECT_THROW(compressor.CompressString("text", TCompressionMethod::cmLZH), ECompressError);
}
