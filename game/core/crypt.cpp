/*
 * Encrypts text with AES-128-CBC through OpenSSL and turns it back, using one key and IV shared by
 * the whole process. Encrypting pads the text to whole blocks, runs the cipher and writes the
 * bytes as Base64; decrypting takes the same steps backwards. Both directions meet in run(), which
 * refuses to work until configure() has accepted a key and IV. Failures travel as a message in the
 * result, and each outer step passes on the inner one's error.
 */
#include "game/core/crypt.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <memory>

namespace game {

namespace {

// An AES block, an AES-128 key and a CBC IV are all 16 bytes long, so one constant sizes all
// three.
constexpr size_t kBlock = 16;

struct Settings {
  bool set = false;
  std::array<unsigned char, kBlock> key{};
  std::array<unsigned char, kBlock> iv{};
};

Settings& settings() {
  static Settings s;
  return s;
}

// The cast matters where char is signed: byte 0xC3 would otherwise be negative and pass as below
// 0x80.
bool asciiOfBlockSize(std::string_view s) {
  return s.size() == kBlock && std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

constexpr std::string_view kNoKey = "the cipher has no key and IV (Crypt::configure)";

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// One pass of AES-128-CBC over whole blocks, without the library's own padding.
CryptResult<std::vector<uint8_t>> run(const uint8_t* data, size_t size, bool encrypt) {
  CryptResult<std::vector<uint8_t>> r;
  const Settings& s = settings();
  if (!s.set) {
    r.error = kNoKey;
    return r;
  }
  // EncryptB pads beforehand, so only a ciphertext handed to decryption can fail here.
  if (size % kBlock != 0) {
    r.error = "ciphertext of " + std::to_string(size) + " bytes is not a whole number of 16-byte blocks";
    return r;
  }
  // Empty input succeeds with an empty value, but only after the key check: without a key even ""
  // is an error.
  if (size == 0) return r;
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, s.key.data(), s.iv.data(), encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) {
    r.error = "the cipher could not be set up";
    return r;
  }
  // OpenSSL may write up to one block more than it is given, hence the spare block; the resize at
  // the end cuts to the bytes written.
  r.value.resize(size + kBlock);
  int out = 0, tail = 0;
  if (EVP_CipherUpdate(ctx.get(), r.value.data(), &out, data, static_cast<int>(size)) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), r.value.data() + out, &tail) != 1) {
    r.value.clear();
    r.error = encrypt ? "encryption failed" : "decryption failed";
    return r;
  }
  r.value.resize(static_cast<size_t>(out + tail));
  return r;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes become four characters of six bits. "Ma" (4D 61) gives v = 0x4D6100, indexes 19, 22
// and 4, and so "TWE=".
std::string toBase64(const std::vector<uint8_t>& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t v = static_cast<uint32_t>(bytes[i]) << 16;
    if (n > 1) v |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (n > 2) v |= bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += n > 1 ? kAlphabet[(v >> 6) & 63] : '=';
    out += n > 2 ? kAlphabet[v & 63] : '=';
  }
  return out;
}

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Strict Base64: groups of four, '=' only as the last one or two characters.
bool fromBase64(std::string_view text, std::vector<uint8_t>& out) {
  if (text.size() % 4 != 0) return false;
  out.clear();
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int pad = 0;
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // Stays -1, and so rejects the text, for a misplaced '=' and for any other character after
      // one, as in "AB=C".
      int d = -1;
      if (c == '=' && last && k >= 2) {
        ++pad;
        d = 0;
      } else if (pad == 0) {
        d = sextet(c);
      }
      if (d < 0) return false;
      v = (v << 6) | static_cast<uint32_t>(d);
    }
    out.push_back(static_cast<uint8_t>(v >> 16));
    if (pad < 2) out.push_back(static_cast<uint8_t>(v >> 8));
    if (pad < 1) out.push_back(static_cast<uint8_t>(v));
  }
  return true;
}

std::string withoutPadding(const std::vector<uint8_t>& plain) {
  size_t n = plain.size();
  while (n > 0 && plain[n - 1] == 0) --n;
  return std::string(reinterpret_cast<const char*>(plain.data()), n);
}

}  // namespace

bool Crypt::configure(std::string_view aesKey, std::string_view aesIV) {
  Settings& s = settings();
  // Cleared before the checks, so a refused call also drops the pair set earlier.
  s = Settings{};
  if (!asciiOfBlockSize(aesKey) || !asciiOfBlockSize(aesIV)) return false;
  std::copy(aesKey.begin(), aesKey.end(), s.key.begin());
  std::copy(aesIV.begin(), aesIV.end(), s.iv.begin());
  s.set = true;
  return true;
}

void Crypt::reset() { settings() = Settings{}; }

bool Crypt::configured() { return settings().set; }

CryptResult<std::vector<uint8_t>> Crypt::EncryptB(std::string_view text) {
  // Zero padding: the last block is filled up with NUL bytes.
  std::vector<uint8_t> plain(text.begin(), text.end());
  // Rounds up to whole blocks: 5 bytes become 16, 16 stay 16, 17 become 32 and 0 stays 0.
  plain.resize((plain.size() + kBlock - 1) / kBlock * kBlock, 0);
  return run(plain.data(), plain.size(), true);
}

CryptResult<std::string> Crypt::Encrypt(std::string_view text) {
  CryptResult<std::vector<uint8_t>> bytes = EncryptB(text);
  CryptResult<std::string> r;
  // The error must be moved first, because ok() on the next line reads it.
  r.error = std::move(bytes.error);
  if (r.ok()) r.value = toBase64(bytes.value);
  return r;
}

CryptResult<std::string> Crypt::DecryptB(const std::vector<uint8_t>& encrypted) {
  CryptResult<std::vector<uint8_t>> plain = run(encrypted.data(), encrypted.size(), false);
  CryptResult<std::string> r;
  r.error = std::move(plain.error);
  if (r.ok()) r.value = withoutPadding(plain.value);
  return r;
}

CryptResult<std::string> Crypt::Decrypt(std::string_view cryptText) {
  std::vector<uint8_t> bytes;
  if (!fromBase64(cryptText, bytes)) {
    CryptResult<std::string> r;
    r.error = "the ciphertext is not valid Base64";
    return r;
  }
  return DecryptB(bytes);
}

}  // namespace game
