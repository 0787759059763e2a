#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/Blowfish.h"
#include "base/VXBlob.h"
#include "base/VXTextCoder.h"
#include "testsupport/ScopedEnv.h"

namespace {

using rk::detail::Blowfish;

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> v;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    v.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return v;
}

uint32_t BigEndian(const std::vector<uint8_t>& v, size_t at) {
  return (uint32_t{v[at]} << 24) | (uint32_t{v[at + 1]} << 16) | (uint32_t{v[at + 2]} << 8) | v[at + 3];
}

std::string BlobHex(const VXBlob& blob) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (UINT i = 0; i < blob.Size(); ++i) {
    s.push_back(digits[blob.Buffer()[i] >> 4]);
    s.push_back(digits[blob.Buffer()[i] & 15]);
  }
  return s;
}

// Every test leaves the process on its default key.
class TextCoder : public ::testing::Test {
 protected:
  void SetUp() override { VXTextCoder::SetKey(nullptr, 0); }
  void TearDown() override { VXTextCoder::SetKey(nullptr, 0); }
};

// The published test vectors, in the cipher's own big-endian block order.
TEST(Blowfish, PublishedVectors) {
  struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
  };
  const Vector vectors[] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
      // Keys of other lengths (prefixes of one long key), 19 bytes among them.
      {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
      {"F0E1D2C3B4A5968778695A4B3C2D1E0F00", "FEDCBA9876543210", "03429E838CE2D14B"},
      {"F0E1D2C3B4A5968778695A4B3C2D1E0F001122", "FEDCBA9876543210", "AFD5AED1C1BC96A8"},
      {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210", "05044B62FA52D080"},
  };
  for (const Vector& v : vectors) {
    const std::vector<uint8_t> key = FromHex(v.key), plain = FromHex(v.plain), cipher = FromHex(v.cipher);
    const Blowfish bf(key.data(), key.size());
    uint32_t left = BigEndian(plain, 0), right = BigEndian(plain, 4);
    bf.Encipher(left, right);
    EXPECT_EQ(left, BigEndian(cipher, 0)) << v.key;
    EXPECT_EQ(right, BigEndian(cipher, 4)) << v.key;
    bf.Decipher(left, right);
    EXPECT_EQ(left, BigEndian(plain, 0)) << v.key;
    EXPECT_EQ(right, BigEndian(plain, 4)) << v.key;
  }
}

// The stored form under the built-in key: it must never change unnoticed,
// or stored passwords become unreadable.
TEST_F(TextCoder, FixedVectorUnderTheBuiltInKey) {
  VXBlob blob;
  VXTextCoder::CodeString(CString(u"Secret 42"), &blob);
  EXPECT_EQ(BlobHex(blob), "356EFF24967157285C19E557962DB09F89C7B8249C2B2BFE");
  EXPECT_EQ(std::u16string(VXTextCoder::DecodeString(&blob).GetString()), u"Secret 42");

  // The halves of a block are little-endian words: the same block, enciphered
  // with the cipher itself under the built-in key material.
  static const char kKey[] = "OrvidaTextCoder#05";
  const Blowfish bf(reinterpret_cast<const uint8_t*>(kKey), sizeof kKey);
  uint32_t left = 'S' | ('e' << 16), right = 'c' | ('r' << 16);
  bf.Encipher(left, right);
  const BYTE* p = blob.Buffer();
  EXPECT_EQ(left, uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24));
  EXPECT_EQ(right, uint32_t{p[4]} | (uint32_t{p[5]} << 8) | (uint32_t{p[6]} << 16) | (uint32_t{p[7]} << 24));
}

TEST_F(TextCoder, PaddingAlwaysKeepsAZeroCodeUnit) {
  struct Case {
    std::u16string text;
    UINT bytes;
  };
  const Case cases[] = {{u"", 8}, {u"abc", 8}, {u"abcd", 16}, {u"abcdefg", 16}, {u"abcdefgh", 24}};
  for (const Case& c : cases) {
    VXBlob blob;
    VXTextCoder::CodeString(CString(c.text), &blob);
    EXPECT_EQ(blob.Size(), c.bytes) << c.text.size();
    EXPECT_EQ(std::u16string(VXTextCoder::DecodeString(&blob).GetString()), c.text);
  }
}

TEST_F(TextCoder, RoundTripsAnyText) {
  const std::u16string texts[] = {
      u"p\u00e4ssw\u00f6rd \u20ac \U0001F600",  // non-ASCII, a surrogate pair
      std::u16string(1000, u'x'),
      u"trailing space ",
  };
  for (const std::u16string& t : texts) {
    VXBlob blob;
    VXTextCoder::CodeString(CString(t), &blob);
    EXPECT_EQ(std::u16string(VXTextCoder::DecodeString(blob.Buffer(), blob.Size()).GetString()), t);
  }
  // Identical blocks encipher identically (each block by itself).
  VXBlob blob;
  VXTextCoder::CodeString(CString(std::u16string(12, u'z')), &blob);
  ASSERT_EQ(blob.Size(), 32u);
  EXPECT_EQ(std::memcmp(blob.Buffer(), blob.Buffer() + 8, 8), 0);
  EXPECT_EQ(std::memcmp(blob.Buffer() + 8, blob.Buffer() + 16, 8), 0);
}

TEST_F(TextCoder, TextForm) {
  VXBlob blob;
  VXTextCoder::CodeString(CString(u"abcd"), &blob);
  const std::u16string text = VXTextCoder::CodeString(CString(u"abcd")).GetString();
  ASSERT_EQ(text.size(), 16u * 4 + 15);
  std::u16string expected;
  static const char16_t digits[] = u"0123456789ABCDEF";
  for (UINT i = 0; i < blob.Size(); ++i) {
    if (i) expected += u',';
    expected += u"0x";
    expected += digits[blob.Buffer()[i] >> 4];
    expected += digits[blob.Buffer()[i] & 15];
  }
  EXPECT_EQ(text, expected);
}

TEST_F(TextCoder, BadLengthsDecodeToEmptyText) {
  VXBlob blob;
  VXTextCoder::CodeString(CString(u"abcdefgh"), &blob);
  ASSERT_EQ(blob.Size(), 24u);
  EXPECT_TRUE(VXTextCoder::DecodeString(blob.Buffer(), 7).IsEmpty());
  EXPECT_TRUE(VXTextCoder::DecodeString(blob.Buffer(), 9).IsEmpty());
  EXPECT_TRUE(VXTextCoder::DecodeString(blob.Buffer(), 0).IsEmpty());
  EXPECT_TRUE(VXTextCoder::DecodeString(nullptr, 8).IsEmpty());
  EXPECT_TRUE(VXTextCoder::DecodeString(static_cast<const VXBlob*>(nullptr)).IsEmpty());
  VXBlob empty;
  EXPECT_TRUE(VXTextCoder::DecodeString(&empty).IsEmpty());
  // The first block alone gives the text up to the end of the data.
  EXPECT_EQ(std::u16string(VXTextCoder::DecodeString(blob.Buffer(), 8).GetString()), u"abcd");

  // Decoding leaves the blob as it was.
  const VXBlob copy(blob);
  EXPECT_EQ(std::u16string(VXTextCoder::DecodeString(&blob).GetString()), u"abcdefgh");
  EXPECT_EQ(std::u16string(VXTextCoder::DecodeString(&blob).GetString()), u"abcdefgh");
  EXPECT_TRUE(blob == copy);
}

TEST_F(TextCoder, KeySetting) {
  VXBlob builtIn;
  VXTextCoder::CodeString(CString(u"mail password"), &builtIn);

  const BYTE key[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_TRUE(VXTextCoder::SetKey(key, sizeof key));
  VXBlob other;
  VXTextCoder::CodeString(CString(u"mail password"), &other);
  EXPECT_FALSE(other == builtIn);
  EXPECT_EQ(std::u16string(VXTextCoder::DecodeString(&other).GetString()), u"mail password");
  EXPECT_NE(std::u16string(VXTextCoder::DecodeString(&builtIn).GetString()), u"mail password");

  // Lengths outside 4 to 56 bytes are refused and leave the key as it was.
  const BYTE tooShort[] = {1, 2, 3};
  EXPECT_FALSE(VXTextCoder::SetKey(tooShort, sizeof tooShort));
  std::vector<BYTE> tooLong(57, 0xAA);
  EXPECT_FALSE(VXTextCoder::SetKey(tooLong.data(), static_cast<UINT>(tooLong.size())));
  EXPECT_EQ(std::u16string(VXTextCoder::DecodeString(&other).GetString()), u"mail password");

  // Back to the default.
  ASSERT_TRUE(VXTextCoder::SetKey(nullptr, 0));
  VXBlob again;
  VXTextCoder::CodeString(CString(u"mail password"), &again);
  EXPECT_TRUE(again == builtIn);
}

TEST_F(TextCoder, KeyFromTheEnvironment) {
  VXBlob builtIn;
  VXTextCoder::CodeString(CString(u"confidential"), &builtIn);
  const BYTE key[] = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
  VXTextCoder::SetKey(key, sizeof key);
  VXBlob withKey;
  VXTextCoder::CodeString(CString(u"confidential"), &withKey);
  {
    testsupport::ScopedEnv env("ORVIDA_TEXTCODER_KEY", "0a1B2c3D4e5F");
    VXTextCoder::SetKey(nullptr, 0);
    VXBlob fromEnv;
    VXTextCoder::CodeString(CString(u"confidential"), &fromEnv);
    EXPECT_TRUE(fromEnv == withKey);
  }
  // Values that are not a key leave the built-in key in use.
  for (const char* bad : {"0a1b2c3d4e5", "0a1b2c3d4g5f", "0a1b2c", "", "0a 1b2c3d4e5f"}) {
    testsupport::ScopedEnv env("ORVIDA_TEXTCODER_KEY", bad);
    VXTextCoder::SetKey(nullptr, 0);
    VXBlob blob;
    VXTextCoder::CodeString(CString(u"confidential"), &blob);
    EXPECT_TRUE(blob == builtIn) << bad;
  }
}

// Setting the key while other threads encode: each coder works with a whole
// cipher state, never one freed or half keyed under it.
TEST_F(TextCoder, KeyChangesWhileCoding) {
  const BYTE key[] = {9, 8, 7, 6, 5, 4, 3, 2};
  VXTextCoder::SetKey(key, sizeof key);
  VXBlob expected;
  VXTextCoder::CodeString(CString(u"shared"), &expected);
  std::vector<std::thread> coders;
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t)
    coders.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        VXBlob blob;
        VXTextCoder::CodeString(CString(u"shared"), &blob);
        if (!(blob == expected) || VXTextCoder::DecodeString(&blob) != CString(u"shared")) ++mismatches[t];
      }
    });
  for (int i = 0; i < 300; ++i) VXTextCoder::SetKey(key, sizeof key);  // the same key, rescheduled
  for (std::thread& c : coders) c.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
