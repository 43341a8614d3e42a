/*
 * Turns text into Twofish-enciphered text spelled in 64 printable characters, and back again, with
 * libgcrypt doing the block cipher. Encrypting pads to whole 16-byte blocks, enciphers them and
 * writes three bytes as four characters; decrypting takes the same steps in reverse. The free
 * functions draw their key from one process-wide setting, so SetPacketKey or LoadPacketKey must
 * succeed before any non-empty text is handled. They run either on one shared cipher under a lock
 * or on a cipher made for the single call, as a process-wide flag or the caller chooses.
 */
#include "client/core/UnitQuarnelCipher.h"

#include <gcrypt.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <istream>
#include <iterator>
#include <memory>
#include <mutex>
#include <ostream>

namespace {

// A character's position is its value: "+" is 0, "-" 1, "0" 2, "A" 12, "a" 38 and "z" 63.
// Reordering the string would make existing cipher texts decode to other bytes.
constexpr std::string_view SixBitAlphabet =
    "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
static_assert(SixBitAlphabet.size() == 64);

// Two characters per 12 bits, so that three bytes take two look-ups.
struct TSixBitTables {
  std::array<char, 2 * 4096> Pairs{};
  std::array<unsigned char, 256> Values{};
  constexpr TSixBitTables() {
    // The high six bits choose the first character and the low six the second, so v = 65 (1 and 1)
    // gives "--".
    for (int v = 0; v < 4096; ++v) {
      Pairs[2 * v] = SixBitAlphabet[v >> 6];
      Pairs[2 * v + 1] = SixBitAlphabet[v & 63];
    }
    // Every character outside the alphabet counts as 0, like "+".
    for (int i = 0; i < 64; ++i) Values[static_cast<unsigned char>(SixBitAlphabet[i])] = static_cast<unsigned char>(i);
  }
};
constexpr TSixBitTables SixBit;

std::size_t SixBitTextLength(std::size_t bytes) {
  // No filler characters are added: a remainder of one byte takes two characters and of two bytes
  // three, so 16 bytes give 5 * 4 + 2 = 22.
  return bytes / 3 * 4 + (bytes % 3 == 0 ? 0 : bytes % 3 + 1);
}

// A single trailing character carries no whole byte.
std::size_t SixBitDecodedLength(std::size_t chars) {
  // The inverse of SixBitTextLength: 22 characters give 5 * 3 + 1 = 16 bytes.
  return chars / 4 * 3 + (chars % 4 >= 2 ? chars % 4 - 1 : 0);
}

// The caller provides room for SixBitTextLength(n) characters; no terminator is written.
void EncodeSixBitInto(const unsigned char* in, std::size_t n, char* o) {
  const char* pairs = SixBit.Pairs.data();
  for (std::size_t g = n / 3; g > 0; --g, in += 3, o += 4) {
    unsigned v = (unsigned(in[0]) << 16) | (unsigned(in[1]) << 8) | in[2];
    std::memcpy(o, pairs + 2 * (v >> 12), 2);
    std::memcpy(o + 2, pairs + 2 * (v & 0xFFF), 2);
  }
  std::size_t rest = n % 3;
  if (rest == 1) {
    o[0] = SixBitAlphabet[in[0] >> 2];
    // The two bits left over go to the top of the second character and its low four bits are zero:
    // byte 255 becomes values 63 and 48, "zk".
    o[1] = SixBitAlphabet[(in[0] & 3) << 4];
  } else if (rest == 2) {
    o[0] = SixBitAlphabet[in[0] >> 2];
    o[1] = SixBitAlphabet[((in[0] & 3) << 4) | (in[1] >> 4)];
    o[2] = SixBitAlphabet[(in[1] & 15) << 2];
  }
}

// Takes unsigned bytes because each one indexes the 256-entry table directly. It never fails on
// odd characters; callers check the resulting length instead.
void DecodeSixBitInto(const unsigned char* in, std::size_t n, unsigned char* o) {
  const unsigned char* values = SixBit.Values.data();
  for (std::size_t g = n / 4; g > 0; --g, in += 4, o += 3) {
    unsigned v = (unsigned(values[in[0]]) << 18) | (unsigned(values[in[1]]) << 12) |
                 (unsigned(values[in[2]]) << 6) | values[in[3]];
    o[0] = static_cast<unsigned char>(v >> 16);
    o[1] = static_cast<unsigned char>(v >> 8);
    o[2] = static_cast<unsigned char>(v);
  }
  std::size_t rest = n % 4;
  if (rest == 2) {
    o[0] = static_cast<unsigned char>((values[in[0]] << 2) | (values[in[1]] >> 4));
  } else if (rest == 3) {
    // Three characters hold 18 bits, of which the lowest two are only fill, hence the shifts by 10
    // and 2.
    unsigned v = (unsigned(values[in[0]]) << 12) | (unsigned(values[in[1]]) << 6) | values[in[2]];
    o[0] = static_cast<unsigned char>(v >> 10);
    o[1] = static_cast<unsigned char>(v >> 2);
  }
}

// Enciphering and the text step run over pieces that stay in the cache; a piece is a whole
// number of cipher blocks and of 3-byte text groups.
constexpr std::size_t PieceBytes = 48 * 256;
// 12288 bytes correspond to 16384 characters, so only the last piece of a text can end in an
// incomplete group.
constexpr std::size_t PieceChars = PieceBytes / 3 * 4;

// libgcrypt must be set up once per process before a cipher is opened. If the host program has
// already finished that set-up it is left as it is; otherwise secure memory has to be switched off
// before initialisation is declared finished.
void InitGcrypt() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
      gcry_check_version(nullptr);
      gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
      gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    }
  });
}

void CheckGcrypt(gcry_error_t err) {
  if (err) throw ETwofishError(std::string("Twofish: ") + gcry_strerror(err));
}

void CheckKeyLength(std::string_view keyText) {
  if (keyText.empty() || keyText.size() > 156) throw ETwofishError(STwofishKeyLength);
}

// The packet key setting, read by every cipher use.
std::mutex GPacketKeyLock;
// Empty means that no key is set. Readers get a copy made under the lock, so a cipher never works
// on a string that another thread is changing.
std::string GPacketKey;

std::string CurrentPacketKey() {
  std::lock_guard<std::mutex> guard(GPacketKeyLock);
  return GPacketKey;
}

std::atomic<bool> GUsePrivateCipherInstances{false};

// The key is set again on every use, so a changed setting takes effect at once.
void PrepareInstance(TTwofish& cipher) {
  // Setting the key on each use stays cheap, since SetKey returns early when the key is unchanged.
  std::string key = CurrentPacketKey();
  if (key.empty()) throw ETwofishError(STwofishKeyNotSet);
  cipher.SetKey(key);
}

struct TSharedCipher {
  std::mutex Lock;
  TTwofish Cipher;
};

// Made at first use; if opening the cipher throws, the next call tries again.
TSharedCipher& SharedCipher() {
  static TSharedCipher shared;
  return shared;
}

template <typename Operation>
std::string WithInstance(bool privateInstance, Operation operation) {
  if (privateInstance) {
    TTwofish cipher;
    PrepareInstance(cipher);
    return operation(cipher);
  }
  TSharedCipher& shared = SharedCipher();
  // Held over both the key setting and the operation, so that no other thread can switch the key
  // of the shared handle in between.
  std::lock_guard<std::mutex> guard(shared.Lock);
  PrepareInstance(shared.Cipher);
  return operation(shared.Cipher);
}

}  // namespace

// --- TTwofish -------------------------------------------------------------------------------

TTwofish::TTwofish() {
  InitGcrypt();
  gcry_cipher_hd_t handle = nullptr;
  // In ECB mode a block's result depends only on the key and that block, so a text can be passed
  // in pieces with no state carried between calls.
  CheckGcrypt(gcry_cipher_open(&handle, GCRY_CIPHER_TWOFISH128, GCRY_CIPHER_MODE_ECB, 0));
  FHandle = handle;
}

TTwofish::~TTwofish() {
  gcry_cipher_close(FHandle);
}

void TTwofish::SetKey(std::string_view keyText) {
  CheckKeyLength(keyText);
  unsigned char key[16] = {};
  // A key shorter than 16 bytes is filled up with zero bytes, and of a longer one the first 16
  // count.
  std::memcpy(key, keyText.data(), keyText.size() < 16 ? keyText.size() : 16);
  if (FKeySet && std::memcmp(key, FKey, sizeof key) == 0) return;
  // Cleared first, so that a failing gcry_cipher_setkey leaves the object without a key and later
  // calls throw.
  FKeySet = false;
  CheckGcrypt(gcry_cipher_setkey(FHandle, key, sizeof key));
  std::memcpy(FKey, key, sizeof key);
  FKeySet = true;
}

void TTwofish::RequireKey() const {
  if (!FKeySet) throw ETwofishError(STwofishKeyNotSet);
}

void TTwofish::EncryptBlocks(unsigned char* data, std::size_t size) {
  RequireKey();
  if (size % BlockSize != 0) throw ETwofishError(STwofishInputNotBlocks);
  if (size == 0) return;
  // A null input of length 0 tells libgcrypt to work in place on data.
  CheckGcrypt(gcry_cipher_encrypt(FHandle, data, size, nullptr, 0));
}

void TTwofish::DecryptBlocks(unsigned char* data, std::size_t size) {
  RequireKey();
  if (size % BlockSize != 0) throw ETwofishError(STwofishInputNotBlocks);
  if (size == 0) return;
  CheckGcrypt(gcry_cipher_decrypt(FHandle, data, size, nullptr, 0));
}

std::string TTwofish::EncryptString(std::string_view text) {
  if (text.empty()) return {};
  RequireKey();
  // Always pad, so that an aligned text gets a whole block of value 16.
  std::size_t n = text.size();
  // Five bytes get 11 bytes of value 11.
  std::size_t pad = BlockSize - n % BlockSize;
  std::size_t total = n + pad;
  std::string out(SixBitTextLength(total), '\0');
  unsigned char piece[PieceBytes];
  for (std::size_t at = 0; at < total; at += PieceBytes) {
    std::size_t len = std::min(PieceBytes, total - at);
    // The last piece may hold padding only: a text of 12288 bytes has a total of 12304, and its
    // second piece starts at n. The test on at also keeps n - at from wrapping round.
    std::size_t fromText = at < n ? std::min(len, n - at) : 0;
    std::memcpy(piece, text.data() + at, fromText);
    std::memset(piece + fromText, static_cast<int>(pad), len - fromText);
    EncryptBlocks(piece, len);
    EncodeSixBitInto(piece, len, out.data() + at / 3 * 4);
  }
  return out;
}

std::string TTwofish::DecryptString(std::string_view text) {
  if (text.empty()) return {};
  RequireKey();
  std::size_t size = SixBitDecodedLength(text.size());
  if (size < BlockSize) throw ETwofishError(STwofishInputTooShort);
  if (size % BlockSize != 0) throw ETwofishError(STwofishInputNotBlocks);
  std::string out(size, '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t at = 0; at < text.size(); at += PieceChars) {
    std::size_t chars = std::min(PieceChars, text.size() - at);
    std::size_t from = at / 4 * 3;
    // One surplus character after a full piece gives a last round with 0 bytes, which
    // DecryptBlocks accepts.
    std::size_t bytes = std::min(PieceBytes, size - from);
    DecodeSixBitInto(in + at, chars, o + from);
    DecryptBlocks(o + from, bytes);
  }
  // Only the last byte is trusted: a value outside 1..16 still costs that one byte.
  unsigned last = o[size - 1];
  // With 16 bytes, a last byte of 11 leaves 5 bytes, 16 leaves an empty text, and 200 leaves 15.
  out.resize(size - (last >= 1 && last <= BlockSize ? last : 1));
  return out;
}

// --- Key setting and instances --------------------------------------------------------------

void SetPacketKey(std::string_view keyText) {
  // Checked before the setting is touched, so a rejected key leaves the earlier one in force.
  CheckKeyLength(keyText);
  std::lock_guard<std::mutex> guard(GPacketKeyLock);
  GPacketKey.assign(keyText);
}

void ClearPacketKey() {
  std::lock_guard<std::mutex> guard(GPacketKeyLock);
  GPacketKey.clear();
}

bool PacketKeyIsSet() {
  std::lock_guard<std::mutex> guard(GPacketKeyLock);
  return !GPacketKey.empty();
}

// A non-empty environment variable wins over the key file. False means only that the file could
// not be opened; a blank first line or an overlong key raises ETwofishError.
bool LoadPacketKey(const std::string& applicationFolder) {
  const char* fromEnvironment = std::getenv(QuarnelPacketKeyEnvironment);
  if (fromEnvironment != nullptr && *fromEnvironment != '\0') {
    SetPacketKey(fromEnvironment);
    return true;
  }
  std::string path = applicationFolder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += QuarnelPacketKeyFile;
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::string line;
  std::getline(file, line);
  // The key is letters and digits; blanks and a CR from an edited file are not part of it.
  std::size_t first = line.find_first_not_of(" \t\r");
  std::size_t last = line.find_last_not_of(" \t\r");
  SetPacketKey(first == std::string::npos ? std::string_view() : std::string_view(line).substr(first, last - first + 1));
  return true;
}

void SetUsePrivateCipherInstances(bool usePrivate) {
  GUsePrivateCipherInstances.store(usePrivate);
}

bool UsePrivateCipherInstances() {
  return GUsePrivateCipherInstances.load();
}

std::string EncryptText(std::string_view text, bool privateInstance) {
  // Empty text returns before the key is looked up, so it works even while none is set.
  if (text.empty()) return {};
  return WithInstance(privateInstance, [&](TTwofish& cipher) { return cipher.EncryptString(text); });
}

std::string DecryptText(std::string_view text, bool privateInstance) {
  if (text.empty()) return {};
  return WithInstance(privateInstance, [&](TTwofish& cipher) { return cipher.DecryptString(text); });
}

std::string EncryptString(std::string_view text) {
  return EncryptText(text, UsePrivateCipherInstances());
}

std::string DecryptString(std::string_view text) {
  return DecryptText(text, UsePrivateCipherInstances());
}

// --- 6-bit text -----------------------------------------------------------------------------

std::string EncodeSixBitText(std::string_view bytes) {
  std::string out(SixBitTextLength(bytes.size()), '\0');
  EncodeSixBitInto(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out.data());
  return out;
}

std::string DecodeSixBitText(std::string_view text) {
  std::string out(SixBitDecodedLength(text.size()), '\0');
  DecodeSixBitInto(reinterpret_cast<const unsigned char*>(text.data()), text.size(), reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

// --- Files and streams ----------------------------------------------------------------------

std::string DecryptFile(const std::string& path) {
  // The file must hold the cipher text alone: a newline after 22 characters would make 17 bytes
  // and raise the not-whole-blocks error. An empty file gives an empty text.
  std::ifstream file(path, std::ios::binary);
  if (!file) throw EInOutError("Cannot open file \"" + path + "\"");
  std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) throw EInOutError("Cannot read file \"" + path + "\"");
  return DecryptString(contents);
}

void EncryptStringToFile(std::string_view text, const std::string& path) {
  // Enciphering comes before the file is opened, because opening truncates it; a missing key thus
  // leaves the old contents in place.
  std::string cipherText = EncryptString(text);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) throw EInOutError("Cannot create file \"" + path + "\"");
  file.write(cipherText.data(), static_cast<std::streamsize>(cipherText.size()));
  // Closing flushes the buffer, so that a late write error shows in the check below.
  file.close();
  if (!file) throw EInOutError("Cannot write file \"" + path + "\"");
}

std::string ReadStreamToString(std::istream& stream) {
  // A stream still marked as failed from an earlier read would refuse to seek.
  stream.clear();
  stream.seekg(0, std::ios::beg);
  return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

void WriteStringToStream(std::ostream& stream, std::string_view text) {
  stream.seekp(0, std::ios::beg);
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
}
