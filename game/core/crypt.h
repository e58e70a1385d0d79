#pragma once
// A small text cipher: AES-128-CBC with zero padding, texts as UTF-8, ciphertexts as Base64 or
// raw bytes. Nothing in the game calls it; the save store keeps its records as plain JSON.
//
// Key and IV come only from configure(); no code, asset or setting of the game holds one. With a
// fixed IV and no authentication the cipher hides a text from a casual look and protects no
// secret: equal texts give equal ciphertexts, and a changed ciphertext decrypts without notice.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// An operation's outcome: `value` when `error` is empty, else why it failed.
template <class T>
struct CryptResult {
  T value{};
  std::string error;
  bool ok() const { return error.empty(); }
};

class Crypt {
 public:
  // Key and IV, 16 ASCII characters each, used by every later call. Anything else is refused
  // (false) and leaves the cipher unconfigured, so every operation answers an error.
  static bool configure(std::string_view aesKey, std::string_view aesIV);
  // Forgets key and IV.
  static void reset();
  static bool configured();

  // The Base64 text of the ciphertext of `text`; "" for "". The last block is filled with zero
  // bytes; a text ending on a block boundary gets none.
  static CryptResult<std::string> Encrypt(std::string_view text);
  // The text of a Base64 ciphertext, its trailing NUL padding stripped (so a text that itself
  // ends in NUL does not come back whole). Bad Base64 or a length not a multiple of 16 bytes:
  // an error.
  static CryptResult<std::string> Decrypt(std::string_view cryptText);
  // The same on raw bytes.
  static CryptResult<std::vector<uint8_t>> EncryptB(std::string_view text);
  static CryptResult<std::string> DecryptB(const std::vector<uint8_t>& encrypted);
};

}  // namespace game
