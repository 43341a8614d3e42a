#pragma once
// The packet cipher: Twofish (128-bit key, ECB) with the program's block padding, and the 6-bit
// text encoding that carries binary payloads inside XML.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/rtl/Exceptions.h"

QUARNEL_DECLARE_ERROR(ETwofishError, EQuarnelError)

inline constexpr const char* STwofishKeyNotSet = "Twofish: Key not set";
inline constexpr const char* STwofishKeyLength = "Twofish: Key must be between 1 and 156 bytes";
inline constexpr const char* STwofishInputTooShort = "Twofish: Input not valid - too short";
inline constexpr const char* STwofishInputNotBlocks =
    "Twofish: Input not valid - length is not a multiple of 16 bytes";

// The environment variable that overrides the installation's packet key (tests, the stand-in
// service) and the installation file that holds it, relative to the program folder.
inline constexpr const char* QuarnelPacketKeyEnvironment = "QUARNEL_PACKET_KEY";
inline constexpr const char* QuarnelPacketKeyFile = "data/packet.key";

struct gcry_cipher_handle;

// One Twofish cipher. Only the mode the program uses exists: ECB, a 128-bit key taken from the
// first 16 bytes of the key text (zero-padded when shorter), ciphertext as 6-bit text.
class TTwofish {
public:
  static constexpr std::size_t BlockSize = 16;

  TTwofish();
  ~TTwofish();
  TTwofish(const TTwofish&) = delete;
  TTwofish& operator=(const TTwofish&) = delete;

  // Raises STwofishKeyLength for an empty key text or one longer than 156 bytes.
  void SetKey(std::string_view keyText);
  bool KeySet() const { return FKeySet; }

  // ECB over whole blocks, in place; size must be a multiple of 16.
  void EncryptBlocks(unsigned char* data, std::size_t size);
  void DecryptBlocks(unsigned char* data, std::size_t size);

  // Pads, enciphers and returns the 6-bit text; empty in, empty out.
  std::string EncryptString(std::string_view text);
  // Decodes the 6-bit text, deciphers and removes the padding; empty in, empty out.
  std::string DecryptString(std::string_view text);

private:
  void RequireKey() const;

  gcry_cipher_handle* FHandle = nullptr;
  bool FKeySet = false;
  unsigned char FKey[16] = {};
};

// The packet key setting. SetPacketKey validates the length like TTwofish::SetKey;
// LoadPacketKey takes QUARNEL_PACKET_KEY when it is set and not empty, otherwise the first line
// of <applicationFolder>/data/packet.key, and returns false (leaving the key unset) when
// neither exists. Without a key every cipher operation raises STwofishKeyNotSet.
void SetPacketKey(std::string_view keyText);
void ClearPacketKey();
bool PacketKeyIsSet();
bool LoadPacketKey(const std::string& applicationFolder);

// Until start-up ends the ...String operations use the shared instance; afterwards every call
// creates its own, which makes them safe for worker threads.
void SetUsePrivateCipherInstances(bool usePrivate);
bool UsePrivateCipherInstances();

std::string EncryptText(std::string_view text, bool privateInstance);
std::string DecryptText(std::string_view text, bool privateInstance);
std::string EncryptString(std::string_view text);
std::string DecryptString(std::string_view text);

std::string EncodeSixBitText(std::string_view bytes);
std::string DecodeSixBitText(std::string_view text);

// Reads the whole file and deciphers it; raises EInOutError when it cannot be read.
std::string DecryptFile(const std::string& path);
// Creates or replaces the file with the enciphered text; raises EInOutError on failure.
void EncryptStringToFile(std::string_view text, const std::string& path);

// The whole stream from position 0, and a text written at position 0.
std::string ReadStreamToString(std::istream& stream);
void WriteStringToStream(std::ostream& stream, std::string_view text);
