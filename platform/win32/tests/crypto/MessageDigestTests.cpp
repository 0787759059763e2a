/*
 * Compares digests, HMAC and key derivation with published values, and checks the byte comparison
 * and random filling beside them. Results are turned into lowercase hex so that they can be
 * matched against the tables as text and read in a failure message. The digest object is also
 * tested for its state: taking a digest must not end the message, and copies must be independent.
 */
#include "win32/MessageDigest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes two digits per byte, high half first: 0x0b becomes "0b", so leading zeros are kept and
// the text is twice as long as the input.
std::string HexOf(const BYTE* bytes, size_t size) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < size; ++i) {
    s += digits[bytes[i] >> 4];
    s += digits[bytes[i] & 15];
  }
  return s;
}

// The buffer has room for the largest digest, and Size() tells how much of it to print. Taking a
// const reference works because Final does not alter the digest.
std::string Hex(const plat::MessageDigest& d) {
  BYTE out[plat::MessageDigest::kMaxSize];
  d.Final(out);
  return HexOf(out, d.Size());
}

TEST(MessageDigestTest, KnownDigestsOfAbc) {
  struct Case {
    plat::DigestKind kind;
    size_t size;
    const char* digest;  // printf abc | md5sum (sha1sum, sha256sum)
  };
  const Case cases[] = {
      {plat::DigestKind::MD5, 16, "900150983cd24fb0d6963f7d28e17f72"},
      {plat::DigestKind::SHA1, 20, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {plat::DigestKind::SHA256, 32, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  for (const Case& c : cases) {
    plat::MessageDigest d(c.kind);
    d.Update("abc", 3);
    EXPECT_EQ(d.Size(), c.size);
    EXPECT_EQ(Hex(d), c.digest);
  }
}

TEST(MessageDigestTest, FinalLeavesTheMessageOpenAndCopiesGoTheirOwnWay) {
  plat::MessageDigest d(plat::DigestKind::SHA256);
  d.Update("a", 1);
  const std::string afterA = Hex(d);
  EXPECT_EQ(Hex(d), afterA);  // asking twice gives the same digest

  // The copy is taken after "a". Adding "bc" to the original gives the digest of "abc" there,
  // while the copy must still give that of "a".
  plat::MessageDigest copy(d);
  d.Update("bc", 2);
  EXPECT_EQ(Hex(d), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Hex(copy), afterA);

  // Assignment replaces the copy's earlier state, so it now stands at "abc" as well.
  copy = d;
  EXPECT_EQ(Hex(copy), Hex(d));
  // Reset drops the message but keeps the kind: the digest is the SHA-256 of empty input.
  d.Reset();
  EXPECT_EQ(Hex(d), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");  // no bytes
}

// RFC 4231's test cases 1 to 4, 6 and 7: short and long keys (the long
// ones are hashed first), short and block-sized messages.
TEST(MessageDigestTest, HmacSha256MatchesTheRfcVectors) {
  struct Case {
    std::string key, data;
    const char* mac;
  };
  // SHA-256 works on blocks of 64 bytes, so a key of 131 bytes is too long to be used directly by
  // HMAC.
  const std::string longKey(131, '\xaa');
  std::string counting;
  // Builds the 25-byte key 0x01, 0x02 and so on up to 0x19.
  for (char c = 1; c <= 25; ++c) counting += c;
  const Case cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::string(20, '\xaa'), std::string(50, '\xdd'),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {counting, std::string(50, '\xcd'), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {longKey, "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {longKey,
       "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
       "hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const Case& c : cases) {
    BYTE mac[plat::kHmacSha256Size];
    plat::HmacSha256(c.key.data(), c.key.size(), c.data.data(), c.data.size(), mac);
    EXPECT_EQ(HexOf(mac, sizeof mac), c.mac) << c.data;
  }
}

// The vectors of RFC 6070 computed with SHA-256 (as published for it):
// 1, 2 and 4096 iterations, a derived key longer than one digest, and NUL
// bytes inside password and salt.
TEST(MessageDigestTest, Pbkdf2HmacSha256MatchesThePublishedVectors) {
  struct Case {
    std::string password, salt;
    unsigned int iterations;
    size_t length;
    const char* key;
  };
  // The 40-byte key takes one full 32-byte digest and 8 bytes of a second; the 16-byte key is half
  // of one. The last row gives its lengths explicitly, 4 + 1 + 4 = 9 and 2 + 1 + 2 = 5, because a
  // string made from the bare literal would end at the NUL.
  const Case cases[] = {
      {"password", "salt", 1, 32, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
      {"password", "salt", 2, 32, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
      {"password", "salt", 4096, 32, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
       "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16, "89b69d0516f829893c696226650a8687"},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> key(c.length);
    ASSERT_TRUE(plat::Pbkdf2HmacSha256(c.password.data(), c.password.size(), c.salt.data(), c.salt.size(),
                                       c.iterations, key.data(), key.size()));
    EXPECT_EQ(HexOf(key.data(), key.size()), c.key) << c.password << " " << c.iterations;
  }
  // Zero iterations are refused and the caller's buffer keeps its old bytes. A derived length of 0
  // is refused too.
  BYTE untouched[4] = {1, 2, 3, 4};
  EXPECT_FALSE(plat::Pbkdf2HmacSha256("p", 1, "s", 1, 0, untouched, sizeof untouched));  // no iterations
  EXPECT_EQ(HexOf(untouched, sizeof untouched), "01020304");
  EXPECT_FALSE(plat::Pbkdf2HmacSha256("p", 1, "s", 1, 1, untouched, 0));
}

TEST(MessageDigestTest, ConstantTimeEqualAndRandomBytes) {
  // The unequal pairs differ in the last byte and then in the first, so a comparison that skips
  // either end is caught. With a length of 0 nothing is compared, and even "a" and "b" count as
  // equal.
  EXPECT_TRUE(plat::ConstantTimeEqual("abcd", "abcd", 4));
  EXPECT_FALSE(plat::ConstantTimeEqual("abcd", "abce", 4));
  EXPECT_FALSE(plat::ConstantTimeEqual("xbcd", "abcd", 4));
  EXPECT_TRUE(plat::ConstantTimeEqual("a", "b", 0));

  // Two draws of 32 bytes agree only by a chance of 2^-256.
  BYTE first[32] = {}, second[32] = {};
  ASSERT_EQ(plat::FillRandomBytes(first, sizeof first), 0u);
  ASSERT_EQ(plat::FillRandomBytes(second, sizeof second), 0u);
  EXPECT_NE(HexOf(first, sizeof first), HexOf(second, sizeof second));
  // 64 zeros are the hex of 32 zero bytes, the state the buffer started in, so this catches a call
  // that reports success without filling it.
  EXPECT_NE(HexOf(first, sizeof first), std::string(64, '0'));
}

}  // namespace
