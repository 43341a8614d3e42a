/*
 * Checks the block cipher, the 6-bit text coding and the string, file and stream helpers built on
 * them, using fixed answers and libgcrypt called directly. The path under test runs from plaintext
 * through padding and ECB encryption to 6-bit text, and back. The packet key and the choice
 * between shared and private cipher instances are process-wide, so the fixture resets both around
 * each of its tests. The raw helpers skip padding and text coding, which lets a test build blocks
 * that the normal calls would not produce.
 */
#include <gcrypt.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

#include "client/core/UnitQuarnelCipher.h"

namespace {

// Longer than the 16 bytes the cipher uses, so tests that compare with libgcrypt must cut it to 16
// first.
constexpr const char* TestKey = "Tq7Rm2Kx9Lw4Vz8Np3Hs6Jd1Fb5Gc0Yt2";

// The loop variable is unsigned char because a signed byte from 0x80 up would shift to a negative
// index into digits.
std::string ToHex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// The standard fixes the output of mt19937, so a seed gives the same bytes in each run and a
// failing length can be repeated. Each byte is the low 8 bits of one draw.
std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// libgcrypt alone, without any of our padding or text handling.
std::string GcryptEcbEncrypt(std::string_view key16, std::string data) {
  // key16 must hold at least 16 bytes, since setkey reads that many whatever its size. The checks
  // are EXPECT because ASSERT needs a function returning void.
  gcry_cipher_hd_t h;
  EXPECT_EQ(gcry_cipher_open(&h, GCRY_CIPHER_TWOFISH128, GCRY_CIPHER_MODE_ECB, 0), 0u);
  EXPECT_EQ(gcry_cipher_setkey(h, key16.data(), 16), 0u);
  // A null input with length 0 makes libgcrypt encrypt in place, here on the by-value copy. ECB
  // mode takes whole 16-byte blocks only, so callers must pad first.
  EXPECT_EQ(gcry_cipher_encrypt(h, data.data(), data.size(), nullptr, 0), 0u);
  gcry_cipher_close(h);
  return data;
}

// Works on its own copy, so the caller's block stays available for a second cipher or key. Nothing
// is padded here: pass a multiple of 16 bytes.
std::string RawEncrypt(TTwofish& cipher, std::string data) {
  cipher.EncryptBlocks(reinterpret_cast<unsigned char*>(data.data()), data.size());
  return data;
}

class CipherTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A key in the environment takes precedence over the key file, so one inherited from the shell
    // would change what LoadPacketKey finds.
    unsetenv(QuarnelPacketKeyEnvironment);
    SetPacketKey(TestKey);
    SetUsePrivateCipherInstances(false);
  }
  void TearDown() override {
    ClearPacketKey();
    SetUsePrivateCipherInstances(false);
    unsetenv(QuarnelPacketKeyEnvironment);
  }
};

}  // namespace

// --- The block cipher and its key ---------------------------------------------------------

TEST_F(CipherTest, BlockOperationMatchesPublishedKnownAnswers) {
  // Successive entries of the published 128-bit table: each ciphertext is the next plaintext,
  // the one before it the next key.
  TTwofish cipher;
  cipher.SetKey(std::string(1, '\0'));  // one zero byte, padded to the all-zero key
  std::string c1 = RawEncrypt(cipher, std::string(16, '\0'));
  EXPECT_EQ(ToHex(c1), "9F589F5CF6122C32B6BFEC2F2AE8C35A");
  std::string c2 = RawEncrypt(cipher, c1);
  EXPECT_EQ(ToHex(c2), "D491DB16E7B1C39E86CB086B789F5419");
  cipher.SetKey(c1);
  EXPECT_EQ(ToHex(RawEncrypt(cipher, c2)), "019F9809DE1711858FAAC3A3BA20FBC3");

  std::string back = c2;
  // The cipher holds c1 as its key by now, so the first key has to be set again before c2 can be
  // turned back into c1.
  cipher.SetKey(std::string(1, '\0'));
  cipher.DecryptBlocks(reinterpret_cast<unsigned char*>(back.data()), back.size());
  EXPECT_EQ(back, c1);
}

TEST_F(CipherTest, KeyIsFirstSixteenBytesOfTheTextZeroPadded) {
  std::string block = RandomBytes(16, 1);
  TTwofish a, b;
  a.SetKey("abc");
  EXPECT_EQ(RawEncrypt(a, block), GcryptEcbEncrypt(std::string("abc") + std::string(13, '\0'), block));

  a.SetKey("0123456789abcdefIGNORED");
  b.SetKey("0123456789abcdefOTHER");
  EXPECT_EQ(RawEncrypt(a, block), RawEncrypt(b, block));
  EXPECT_EQ(RawEncrypt(a, block), GcryptEcbEncrypt("0123456789abcdef", block));
  // Differs from a's key only in the sixteenth byte. Together with the pair above, which differs
  // only after it, this pins the cut at exactly 16.
  b.SetKey("0123456789abcdeX");
  EXPECT_NE(RawEncrypt(a, block), RawEncrypt(b, block));

  // The key is taken as it stands: a hex-looking text is not decoded.
  a.SetKey("00000000000000000000000000000000");
  EXPECT_EQ(RawEncrypt(a, block), GcryptEcbEncrypt("0000000000000000", block));
}

TEST_F(CipherTest, KeyLengthLimits) {
  TTwofish cipher;
  // Accepted lengths run from 1 to 156, although only 16 bytes are used. 157 is the first length
  // above the range.
  for (std::size_t length : {std::size_t(0), std::size_t(157), std::size_t(400)}) {
    try {
      cipher.SetKey(std::string(length, 'k'));
      FAIL() << length;
    } catch (const ETwofishError& e) {
      EXPECT_STREQ(e.what(), STwofishKeyLength);
    }
    EXPECT_THROW(SetPacketKey(std::string(length, 'k')), ETwofishError);
  }
  cipher.SetKey(std::string(156, 'k'));
  cipher.SetKey("k");
  EXPECT_TRUE(cipher.KeySet());
}

TEST_F(CipherTest, NoKeyFailsEveryOperation) {
  TTwofish cipher;
  try {
    cipher.EncryptString("plain");
    FAIL();
  } catch (const ETwofishError& e) {
    EXPECT_STREQ(e.what(), STwofishKeyNotSet);
  }
  // 22 characters decode to 16 bytes, one whole block, so the length checks have nothing to object
  // to and the missing key is what must raise the error.
  EXPECT_THROW(cipher.DecryptString("MK7XMK7XMK7XMK7XMK7XMK"), ETwofishError);

  // Has to be made before the key is cleared; the loop below needs valid ciphertext to show that
  // decryption fails for want of a key.
  std::string cipherText = EncryptText("plain", true);
  ClearPacketKey();
  EXPECT_FALSE(PacketKeyIsSet());
  for (bool privateInstance : {false, true}) {
    try {
      EncryptText("plain", privateInstance);
      FAIL();
    } catch (const ETwofishError& e) {
      EXPECT_STREQ(e.what(), STwofishKeyNotSet);
    }
    // The shared instance must not keep using the key it had before.
    try {
      DecryptText(cipherText, privateInstance);
      FAIL();
    } catch (const ETwofishError& e) {
      EXPECT_STREQ(e.what(), STwofishKeyNotSet);
    }
  }
}

// --- Padding and lengths ------------------------------------------------------------------

TEST_F(CipherTest, EmptyInEmptyOut) {
  EXPECT_EQ(EncryptText("", false), "");
  EXPECT_EQ(DecryptText("", true), "");
  // Empty input needs no key, whereas any other text without one raises STwofishKeyNotSet.
  ClearPacketKey();
  EXPECT_EQ(EncryptString(""), "");
  EXPECT_EQ(DecryptString(""), "");
}

TEST_F(CipherTest, RoundTripAndLengthsForEveryPaddingCase) {
  // Starts at 1 because empty input gives empty output, not a block of padding.
  for (std::size_t n = 1; n <= 80; ++n) {
    std::string plain = RandomBytes(n, static_cast<unsigned>(n));
    for (bool privateInstance : {false, true}) {
      std::string text = EncryptText(plain, privateInstance);
      // Padding adds 1 to 16 bytes: n = 15 gives 16 bytes, n = 16 gives 32.
      std::size_t cipherBytes = (n / 16 + 1) * 16;
      // Four characters per three bytes, rounded up with no filler: 16 bytes give 66 / 3 = 22
      // characters.
      EXPECT_EQ(text.size(), (cipherBytes * 4 + 2) / 3) << n;
      EXPECT_EQ(DecodeSixBitText(text).size(), cipherBytes);
      // Decrypts with the other kind of instance, so shared and private ones must agree on key and
      // format.
      EXPECT_EQ(DecryptText(text, !privateInstance), plain) << n;
    }
  }
  // 16 bytes in: a whole padding block, 32 bytes of ciphertext, 43 characters.
  std::string text = EncryptString("0123456789abcdef");
  EXPECT_EQ(DecodeSixBitText(text).size(), 32u);
  EXPECT_EQ(text.size(), 43u);
}

TEST_F(CipherTest, CiphertextIsPaddedEcbOfTheKeyAsSixBitText) {
  std::string key16 = std::string(TestKey).substr(0, 16);
  // Each padding byte holds the number of bytes added: 5 + 11 = 16, hence eleven times 0x0B.
  std::string padded = std::string("hello") + std::string(11, '\x0B');
  EXPECT_EQ(EncryptText("hello", true), EncodeSixBitText(GcryptEcbEncrypt(key16, padded)));
  std::string aligned = std::string(32, 'x') + std::string(16, '\x10');
  EXPECT_EQ(EncryptText(std::string(32, 'x'), false), EncodeSixBitText(GcryptEcbEncrypt(key16, aligned)));
  // Same block, same ciphertext: ECB.
  std::string twice = DecodeSixBitText(EncryptText(std::string(32, 'x'), true));
  EXPECT_EQ(twice.substr(0, 16), twice.substr(16, 16));
}

TEST_F(CipherTest, OnlyTheLastPaddingByteCounts) {
  TTwofish cipher;
  cipher.SetKey(TestKey);
  // A last byte from 1 to 16 removes that many bytes; 0 or anything above 16 removes just one. So
  // 5 keeps 11 of 16, while 200 keeps 15.
  struct TCase {
    unsigned char last;
    std::size_t kept;
  } cases[] = {{0, 15}, {17, 15}, {200, 15}, {255, 15}, {1, 15}, {16, 0}, {5, 11}};
  for (const TCase& c : cases) {
    // The bytes before the last are not checked: they are not padding values here.
    std::string block = "ABCDEFGHIJKLMNO";
    block.push_back(static_cast<char>(c.last));
    // Encrypting the block raw, under the same key as the packet key, is what lets the test choose
    // the final byte after decryption.
    std::string text = EncodeSixBitText(RawEncrypt(cipher, block));
    EXPECT_EQ(DecryptText(text, true), block.substr(0, c.kept)) << int(c.last);
  }
}

TEST_F(CipherTest, DamagedInputIsRejected) {
  // Fewer than 16 decoded bytes is "too short"; from 16 up, anything but a multiple of 16 is "not
  // blocks". The last case keeps 30 of 43 characters, which decode to 22 bytes.
  struct TCase {
    std::string text;
    const char* error;
  } cases[] = {
      {"abc", STwofishInputTooShort},
      {std::string(21, 'A'), STwofishInputTooShort},                 // 15 bytes
      {std::string(23, 'A'), STwofishInputNotBlocks},                // 17 bytes
      {EncryptString("some text") + "AB", STwofishInputNotBlocks},   // two bytes more
      {EncryptString("some longer text").substr(0, 30), STwofishInputNotBlocks},  // cut short
  };
  for (const TCase& c : cases) {
    try {
      DecryptText(c.text, true);
      ADD_FAILURE() << c.text;
    } catch (const ETwofishError& e) {
      EXPECT_STREQ(e.what(), c.error) << c.text;
    }
  }
}

TEST_F(CipherTest, WrongKeyGivesOtherTextNotACrash) {
  std::string text = EncryptString("a secret that is longer than one block");
  SetPacketKey("AnotherKeyOfThirtyThreeCharacters");
  std::string garbled;
  // The format carries nothing that reveals a wrong key. The garbled last byte only decides
  // whether 1 to 16 bytes are dropped, so 48 bytes of ciphertext still yield 32 to 47 bytes.
  EXPECT_NO_THROW(garbled = DecryptString(text));
  EXPECT_NE(garbled, "a secret that is longer than one block");
}

// --- 6-bit text ---------------------------------------------------------------------------

TEST(SixBitTextTest, KnownTexts) {
  // "abc" is 0x616263, in 6-bit groups 24, 22, 9, 35, which are M, K, 7, X. For "ab" the third
  // group is filled with zero bits: 001000 = 8, written 6.
  struct TCase {
    const char* bytes;
    const char* text;
  } cases[] = {{"abc", "MK7X"}, {"ab", "MK6"}, {"a", "ME"}, {"", ""}, {"abcabc", "MK7XMK7X"}};
  for (const TCase& c : cases) {
    EXPECT_EQ(EncodeSixBitText(c.bytes), c.text);
    EXPECT_EQ(DecodeSixBitText(c.text), c.bytes);
  }
  EXPECT_EQ(EncodeSixBitText(std::string(3, '\0')), "++++");
  EXPECT_EQ(EncodeSixBitText(std::string(3, '\xFF')), "zzzz");
  // The explicit length is needed because the first byte is zero and would otherwise end the
  // string.
  EXPECT_EQ(EncodeSixBitText(std::string("\x00\x10\x83", 3)), "+-01");  // values 0, 1, 2, 3
}

TEST(SixBitTextTest, AlphabetOrder) {
  const std::string alphabet = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // 64 values packed into 48 bits give the alphabet back.
  std::string bytes;
  for (int i = 0; i < 64; i += 4) {
    // Puts four consecutive values into 24 bits, the first one highest. For i = 0 this gives
    // 0x001083, stored as the bytes 00 10 83.
    unsigned v = (unsigned(i) << 18) | (unsigned(i + 1) << 12) | (unsigned(i + 2) << 6) | unsigned(i + 3);
    bytes.push_back(static_cast<char>(v >> 16));
    bytes.push_back(static_cast<char>(v >> 8));
    bytes.push_back(static_cast<char>(v));
  }
  EXPECT_EQ(EncodeSixBitText(bytes), alphabet);
  EXPECT_EQ(DecodeSixBitText(alphabet), bytes);
}

TEST(SixBitTextTest, DecodingOddInput) {
  // Characters outside the alphabet count as "+" (0); a single trailing character is dropped.
  EXPECT_EQ(DecodeSixBitText("M K7"), DecodeSixBitText("M+K7"));
  EXPECT_EQ(DecodeSixBitText("\xC3\xA9\n*"), std::string(3, '\0'));
  EXPECT_EQ(DecodeSixBitText("MK7XM"), "abc");
  EXPECT_EQ(DecodeSixBitText("M"), "");
  // The pair and triple forms ignore the bits that do not make a whole byte.
  EXPECT_EQ(DecodeSixBitText("MF"), "a");
  EXPECT_EQ(DecodeSixBitText("MK7"), "ab");
}

TEST(SixBitTextTest, RoundTripsEveryLength) {
  for (std::size_t n = 0; n <= 200; ++n) {
    std::string bytes = RandomBytes(n, static_cast<unsigned>(1000 + n));
    std::string text = EncodeSixBitText(bytes);
    // Sizes for 1, 2 and 3 bytes are 2, 3 and 4, so a length of 4k + 1 never comes from the
    // encoder.
    EXPECT_EQ(text.size(), (4 * n + 2) / 3) << n;
    EXPECT_EQ(text.find_first_not_of("+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"), std::string::npos);
    EXPECT_EQ(DecodeSixBitText(text), bytes) << n;
  }
}

// --- Instances, key setting, files ------------------------------------------------------

TEST_F(CipherTest, ProcessWideChoiceOfInstance) {
  std::string plain = "settings file contents";
  std::string sharedText = EncryptString(plain);
  SetUsePrivateCipherInstances(true);
  EXPECT_TRUE(UsePrivateCipherInstances());
  // ECB has no random part, so equal ciphertext shows that the private instance uses the same
  // packet key.
  EXPECT_EQ(EncryptString(plain), sharedText);
  EXPECT_EQ(DecryptString(sharedText), plain);
}

TEST_F(CipherTest, PrivateInstancesOnWorkerThreads) {
  // Set before the threads start, so all workers see it. They only read the packet key, which
  // stays unchanged until they are joined.
  SetUsePrivateCipherInstances(true);
  std::vector<std::thread> workers;
  // One slot per thread, so the increments need no lock; the slots are read after the joins.
  std::vector<int> failures(8, 0);
  for (int t = 0; t < 8; ++t) {
    workers.emplace_back([t, &failures] {
      for (int i = 0; i < 200; ++i) {
        // Lengths stay within 1 to 300 and cover many padding cases: t = 3, i = 50 gives 1 + 353 %
        // 300 = 54.
        std::string plain = RandomBytes(static_cast<std::size_t>(1 + (i * 7 + t) % 300), static_cast<unsigned>(t * 1000 + i));
        if (DecryptString(EncryptString(plain)) != plain) ++failures[t];
      }
    });
  }
  for (auto& w : workers) w.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

TEST_F(CipherTest, LoadPacketKeyFromInstallationFileOrEnvironment) {
  std::filesystem::path folder = std::filesystem::temp_directory_path() / ("quarnel-cipher-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "data");
  // The fixture has set a key already; without clearing it, the check that a failed load leaves no
  // key would mean nothing.
  ClearPacketKey();

  EXPECT_FALSE(LoadPacketKey(folder.string()));
  EXPECT_FALSE(PacketKeyIsSet());

  {
    std::ofstream file(folder / QuarnelPacketKeyFile, std::ios::binary);
    // The leading blanks must be trimmed, or they would take up two of the 16 key bytes and change
    // the ciphertext compared below. The inner scope closes the file, so its contents are written
    // out before the load.
    file << "  FileKeyAbcdefghijklmnopqrstuvwxy \r\nsecond line is not read\r\n";
  }
  ASSERT_TRUE(LoadPacketKey(folder.string()));
  std::string fromFile = EncryptString("x");
  SetPacketKey("FileKeyAbcdefghijklmnopqrstuvwxy");
  EXPECT_EQ(EncryptString("x"), fromFile);

  // The key file is still in place, so this shows that the environment wins over it.
  setenv(QuarnelPacketKeyEnvironment, "EnvKeyAbcdefghijklmnopqrstuvwxyz", 1);
  ASSERT_TRUE(LoadPacketKey(folder.string()));
  std::string fromEnvironment = EncryptString("x");
  EXPECT_NE(fromEnvironment, fromFile);
  SetPacketKey("EnvKeyAbcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(EncryptString("x"), fromEnvironment);
  // Must come before the next load, which would otherwise take the environment's key and not fail
  // on the blank file.
  unsetenv(QuarnelPacketKeyEnvironment);

  {
    std::ofstream file(folder / QuarnelPacketKeyFile, std::ios::binary | std::ios::trunc);
    file << "\r\n";
  }
  // A file with a blank first line is an error, unlike a missing file, which just returns false.
  EXPECT_THROW(LoadPacketKey(folder.string()), ETwofishError);
  std::filesystem::remove_all(folder);
}

TEST_F(CipherTest, FilesAndStreams) {
  std::filesystem::path path = std::filesystem::temp_directory_path() / ("quarnel-cipher-file-" + std::to_string(getpid()));
  std::string plain = "<qnini:user username=\"u\" />";
  std::filesystem::remove(path);
  EncryptStringToFile(plain, path.string());
  EncryptStringToFile(plain, path.string());  // replaces, does not append
  EXPECT_EQ(DecryptFile(path.string()), plain);
  std::ifstream raw(path, std::ios::binary);
  std::string stored((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
  // The file holds exactly the 6-bit text, with no header or line end.
  EXPECT_EQ(stored, EncryptString(plain));
  std::filesystem::remove(path);
  EXPECT_THROW(DecryptFile(path.string()), EInOutError);
  // path was removed just above, so the parent folder does not exist and the file cannot be
  // opened.
  EXPECT_THROW(EncryptStringToFile(plain, (path / "missing" / "file").string()), EInOutError);

  std::stringstream stream;
  stream << "old contents that are longer";
  // The read position is moved to 5 and the write position is at the end, so the result below
  // shows that writing and reading both start from the beginning. Writing does not shorten the
  // stream: only "old" is replaced.
  stream.seekg(5);
  WriteStringToStream(stream, "new");
  EXPECT_EQ(ReadStreamToString(stream), "new contents that are longer");
}
