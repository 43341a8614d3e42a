#include <gtest/gtest.h>

#include "client/core/LH5Codec.h"
#include "client/core/UnitQuarnelCompression.h"
#include "tests/client/core/CompressionTestSupport.h"
#include "tests/TestPaths.h"

using namespace compression_test;

namespace {

// LHA's CRC-16 (polynomial 0x8005, reflected, initial value 0).
std::uint16_t Crc16(std::string_view data) {
  std::uint16_t crc = 0;
  for (unsigned char c : data) {
    crc ^= c;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
  }
  return crc;
}

struct TArchive {
  std::string Method;
  std::string Stream;
  std::uint32_t OriginalSize = 0;
  std::uint16_t Crc = 0;
};

std::uint32_t Le(std::string_view s, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  return v;
}

// A level-0 archive of one file: header size, checksum, method, sizes, time, attribute, level,
// name, CRC-16; the stream follows the header.
TArchive ReadLevel0Archive(const std::string& bytes) {
  TArchive a;
  std::size_t headerSize = static_cast<unsigned char>(bytes.at(0));
  a.Method = bytes.substr(2, 5);
  std::uint32_t packedSize = Le(bytes, 7, 4);
  a.OriginalSize = Le(bytes, 11, 4);
  EXPECT_EQ(bytes.at(20), '\0');  // level 0
  std::size_t nameLength = static_cast<unsigned char>(bytes.at(21));
  a.Crc = static_cast<std::uint16_t>(Le(bytes, 22 + nameLength, 2));
  a.Stream = bytes.substr(headerSize + 2, packedSize);
  EXPECT_EQ(a.Stream.size(), packedSize);
  return a;
}

}  // namespace

class CompressionJlhaFixtureTest : public ::testing::TestWithParam<const char*> {};

// Streams written once by jlha, an independent encoder (see data/make-lh5-fixtures.sh).
TEST_P(CompressionJlhaFixtureTest, DecodesIndependentlyWrittenStreams) {
  std::string path = SourceDir() + "/tests/client/core/data/lh5-" + GetParam() + ".lzh";
  TArchive archive = ReadLevel0Archive(ReadFile(path));
  ASSERT_EQ(archive.Method, "-lh5-");

  std::string decoded = LH5Decode(archive.Stream, archive.OriginalSize);
  EXPECT_EQ(decoded.size(), archive.OriginalSize);
  EXPECT_EQ(Crc16(decoded), archive.Crc);
  EXPECT_EQ(decoded, LhasaDecodeLH5(archive.Stream, archive.OriginalSize));

  // Inside a container, as the service would send it.
  std::string container = Container("LH5", archive.OriginalSize, ByteSum(decoded), archive.Stream);
  EXPECT_EQ(ExpandString(container, true), decoded);

  // Cut short, the same stream must fail rather than invent data.
  EXPECT_THROW(LH5Decode(archive.Stream.substr(0, archive.Stream.size() - 1), archive.OriginalSize), ECompressError);

  // Our encoder on the same data: liblhasa reads it, and it is not much larger than jlha's.
  std::string ours;
  ASSERT_TRUE(TLH5Encoder().Encode(decoded, decoded.size() + 64, ours));
  EXPECT_EQ(LhasaDecodeLH5(ours, decoded.size()), decoded);
  EXPECT_LE(ours.size(), archive.Stream.size() + archive.Stream.size() / 20 + 16);
}

INSTANTIATE_TEST_SUITE_P(Jlha, CompressionJlhaFixtureTest,
                         ::testing::Values("xml", "multiblock", "runs", "records", "spaces", "allbytes"));
