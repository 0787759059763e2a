#include "win32/MessageDigest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Hex(const plat::MessageDigest& d) {
  BYTE out[plat::MessageDigest::kMaxSize];
  d.Final(out);
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < d.Size(); ++i) {
    s += digits[out[i] >> 4];
    s += digits[out[i] & 15];
  }
  return s;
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

  plat::MessageDigest copy(d);
  d.Update("bc", 2);
  EXPECT_EQ(Hex(d), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Hex(copy), afterA);

  copy = d;
  EXPECT_EQ(Hex(copy), Hex(d));
  d.Reset();
  EXPECT_EQ(Hex(d), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");  // no bytes
}

}  // namespace
