// The text cipher: known ciphertexts under a test key, the round trip, and every error answered
// as a result. The key and IV below are test values only; the game configures none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/crypt.h"

namespace game {
namespace {

// The cipher settings are static and outlive a test, so the destructor clears them; otherwise a
// later test would start with this key in place. Key and IV are 16 characters each.
struct CryptFixture : ::testing::Test {
  CryptFixture() { EXPECT_TRUE(Crypt::configure("0123456789ABCDEF", "ABCDEF0123456789")); }
  ~CryptFixture() override { Crypt::reset(); }
};

TEST_F(CryptFixture, KnownTextsEncryptToTheirCiphertextsAndBack) {
  struct Case {
    std::string text;
    const char* base64;
  };
  const Case cases[] = {
      {"hello", "3cb40C9CkxXUJUj0EbYe/g=="},
      {"0123456789abcdef", "ESa0czhemj7WDKUFQXAt7w=="},  // one whole block: no padding added
      {"こんにちは", "jrJHJKHJXNd5fVGo6xKc3A=="},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const CryptResult<std::string> enc = Crypt::Encrypt(c.text);
    ASSERT_TRUE(enc.ok()) << enc.error;
    EXPECT_EQ(enc.value, c.base64);
    const CryptResult<std::string> dec = Crypt::Decrypt(enc.value);
    ASSERT_TRUE(dec.ok()) << dec.error;
    EXPECT_EQ(dec.value, c.text) << "the zero padding is stripped";
    const CryptResult<std::vector<uint8_t>> bytes = Crypt::EncryptB(c.text);
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(bytes.value.size() % 16, 0u);
    EXPECT_EQ(Crypt::DecryptB(bytes.value).value, c.text);
  }
  // The padded size is the next multiple of 16: 16 characters stay at 16 bytes, while a 17th opens
  // a second block and gives 32.
  EXPECT_EQ(Crypt::EncryptB("0123456789abcdef").value.size(), 16u);
  EXPECT_EQ(Crypt::EncryptB("0123456789abcdefg").value.size(), 32u);
}

TEST_F(CryptFixture, BadCiphertextsAreErrorResults) {
  // In order: one character short (23 instead of 24), a character outside the Base64 alphabet,
  // padding at the front, and padding in the middle of the text.
  for (const char* bad : {"3cb40C9CkxXUJUj0EbYe/g=", "3cb40C9CkxXUJUj0EbYe/g!=", "=cb40C9CkxXUJUj0EbYe/g==",
                          "3cb40C9CkxXUJUj0EbY=/g==", "aGVsbG8="}) {  // the last: valid Base64, 5 bytes
    SCOPED_TRACE(bad);
    const CryptResult<std::string> r = Crypt::Decrypt(bad);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.value.empty());
  }
  EXPECT_FALSE(Crypt::DecryptB(std::vector<uint8_t>(15, 1)).ok());
}

TEST(CryptSettings, WithoutAProperKeyEveryOperationFails) {
  struct Case {
    const char* key;
    const char* iv;
  };
  // Both empty, a key of 15, an IV of 17, and a key of 16 characters whose last one takes two
  // bytes in UTF-8. That last case comes to 17 bytes, so the length is judged in bytes.
  for (const Case& c : {Case{"", ""}, Case{"0123456789ABCDE", "ABCDEF0123456789"},
                        Case{"0123456789ABCDEF", "ABCDEF01234567890"}, Case{"0123456789ABCDEé", "ABCDEF0123456789"}}) {
    SCOPED_TRACE(c.key);
    // A good pair is set first in each round, so the refusal that follows has an old key to drop.
    // Without it, the check on configured() would pass even if a refusal changed nothing.
    Crypt::configure("0123456789ABCDEF", "ABCDEF0123456789");
    EXPECT_FALSE(Crypt::configure(c.key, c.iv));
    EXPECT_FALSE(Crypt::configured()) << "a refused key leaves no old key behind";
    EXPECT_FALSE(Crypt::Encrypt("hello").ok());
    EXPECT_FALSE(Crypt::Encrypt("").ok());
    EXPECT_FALSE(Crypt::EncryptB("hello").ok());
    EXPECT_FALSE(Crypt::Decrypt("3cb40C9CkxXUJUj0EbYe/g==").ok());
    EXPECT_FALSE(Crypt::DecryptB(std::vector<uint8_t>(16, 0)).ok());
  }
  Crypt::reset();
}

}  // namespace
}  // namespace game
