/*
 * Checks the MD5, SHA-1 and SHA-256 classes against fixed digests, and their different ways in
 * against each other: one call, pieces, texts and files. Small helpers bring each result to
 * hexadecimal text so that one table can serve several algorithms. Streaming follows the order
 * start, Update any number of times, Final, then read the digest; VXSHA1 is reset explicitly
 * before streaming, while VXMD5 is ready once constructed. Later tests cover reuse of an object,
 * copies, output forms and failing files.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/VXMD5.h"
#include "base/VXSHA1.h"
#include "base/VXSHA256.h"
#include "win32/Afx.h"
#include "win32/MessageDigest.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "testsupport/TestFolder.h"

namespace {

const BYTE* AsBytes(const char* s) { return reinterpret_cast<const BYTE*>(s); }
// Uses data() and leaves the length to the caller, so messages with zero bytes inside are hashed
// whole. The pointer is good only while the string lives and is unchanged.
const BYTE* AsBytes(const std::string& s) { return reinterpret_cast<const BYTE*>(s.data()); }

// The generated test data: byte i is (i * 7 + 3) mod 256.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  // Byte 0 is 3, byte 1 is 10, byte 36 is 255 and byte 37 wraps to 6. As 7 is odd, each run of 256
  // bytes holds every byte value once, so zero bytes and bytes above 0x7F are covered too.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  return s;
}

std::string Md5Hex(const std::string& s) {
  // The returned std::string copies the characters before the temporary CStringA is destroyed at
  // the end of the statement.
  return CStringA(VXMD5::GetMD5(AsBytes(s), static_cast<UINT>(s.size()))).GetString();
}

std::string Sha1Hex(const std::string& s) {
  VXSHA1 sha1;
  // HexPlain gives upper-case digits, so callers that compare with lower-case digests pass the
  // result through Lower first.
  return CStringA(sha1.GetSHA1(AsBytes(s), static_cast<UINT>(s.size()), VXSHA1::HexPlain)).GetString();
}

std::string Sha256Hex(const std::string& s) {
  VXSHA256 sha256;
  // Picks the std::string overload, which hashes the bytes as they are; the CString overload
  // hashes UTF-16 code units and gives another digest for the same letters.
  return sha256.GetSHA256(s);
}

std::string Lower(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF, and char may be signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string HexOf(const BYTE* digest, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    // The high half of the byte goes first and both digits are always written, so 0x0A becomes
    // "0a".
    out += digits[digest[i] >> 4];
    out += digits[digest[i] & 15];
  }
  return out;
}

// Feeds the bytes in pieces of the given sizes, cycling through them.
template <typename F>
void FeedInChunks(const std::string& data, const std::vector<size_t>& sizes, F&& update) {
  size_t pos = 0;
  for (size_t k = 0; pos < data.size(); ++k) {
    // The last piece is cut to what is left: 64 bytes with sizes {63, 2} go in as 63 and 1. The
    // list must not be empty, and at least one size must be above zero, or the loop would not end.
    // Empty data makes no call at all.
    const size_t n = std::min(sizes[k % sizes.size()], data.size() - pos);
    update(AsBytes(data) + pos, n);
    pos += n;
  }
}

// A temporary folder of the test's own, removed at the end.
class DigestFileTest : public ::testing::Test {
 protected:
  // Writes the file and returns its Windows path.
  CString WriteFile(const char* name, const std::string& content) {
    m_dir.Write(name, content);
    return WindowsPath(name);
  }
  // Only builds the path and creates nothing, so a test can also use it to name a file that does
  // not exist.
  CString WindowsPath(const char* name) const { return CString(m_dir.Win(std::u16string(plat::FromUtf8(name)))); }
  testsupport::TestFolder m_dir;
};

// ---------------------------------------------------------------- published vectors

TEST(DigestVectorTest, MD5MatchesRfc1321Suite) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // The last two messages need a second block: 62 bytes leave no room for the padding byte and the
  // 8-byte length, and 80 bytes are longer than one block.
  for (const auto& c : cases) EXPECT_EQ(Md5Hex(c.message), c.digest) << '"' << c.message << '"';
}

TEST(DigestVectorTest, SHA1AndSHA256MatchFips180Examples) {
  const struct {
    std::string message;
    const char* sha1;
    const char* sha256;
  } cases[] = {
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    // Cuts the message so that a failure in the last case does not print a million letters.
    SCOPED_TRACE(c.message.substr(0, 60));
    EXPECT_EQ(Lower(Sha1Hex(c.message)), c.sha1);
    EXPECT_EQ(Sha256Hex(c.message), c.sha256);
  }
}

// Around the 64-byte block boundary and the 56-byte limit of the length field.
// The digests were made with md5sum, sha1sum and sha256sum from
//   perl -e 'print map { chr(($_*7+3)&255) } 0..N-1'
TEST(DigestVectorTest, BlockBoundariesOneShotAndInUnevenChunks) {
  // The padding takes one byte and the length eight, so 55 bytes just fill a block (55 + 1 + 8 =
  // 64) and 56 need a second one. 119 and 120 repeat this one block later.
  const struct {
    size_t length;
    const char* md5;
    const char* sha1;
    const char* sha256;
  } cases[] = {
      {0, "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {1, "8666683506aacd900bbd5a74ac4edf68", "9842926af7ca0a8cca12604f945414f07b01e13d",
       "084fed08b978af4d7d196a7446a86b58009e636b611db16211b65a9aadff29c5"},
      {55, "52c0e574e1198de5fe3f8f11440dcb1b", "ddf57317ef34bfee3b6df83d359098930eb278bc",
       "e7313d333c272e639f790978283f9eb392e843d0f29b7016828bb1daa4aac70b"},
      {56, "46c9907fc908ee68b1e7b8e71286a518", "a0d492bb0fc889d0eca3bc137066ab6f4f74f369",
       "4324d65f3c103567f5589c710bc08f8523f929a9272e3af36fc968e52abc6c27"},
      {57, "1c805dd236c35cab25fcb1bc73802c51", "11a02dcf95859677a62e75024067c22b165d890f",
       "35df609437dcfea3279283ab79fd554e2bf78f8f7ae2de532d8ee300b09e8f73"},
      {63, "a62f6d59e837867693f042f5b8f5a236", "c55856749bef509bdfe6bfebfc7bf4e793e82132",
       "81c80242132f230c3bd41b3e63bbcff16107339549214a99614ff26664625055"},
      {64, "7160b8fb5e9e4023d549c3971fbaeead", "bede92be29c3874e1b54ddc77988d606fc857a8e",
       "39e3d7b6b5d075d37d053ad89b24b41bef4f3c29760c84447cab3f3be1882241"},
      {65, "70bd662e7aefbda85a0f7244167b7897", "b05a80522b053d6dc7e0a517d0e70212c7dad11f",
       "aacca6ff74fdbb296d165a45cecfa04e5127bc008770fbbdd48006f2d2fae95e"},
      {119, "e84905d4214f4d1ca56c2cdcc152b143", "504e27376a6e0f0dba8295b85cb25dc4dfa17d23",
       "9ce7368e4daf32341631b492e80359dc9f594b48453cd0dd5bf0b19279cc177e"},
      {120, "e3eb5a6c8669ea01a8c185b8abc8a5dc", "82134b02fb3f702491be9bed581eeab59334acb2",
       "7836b787757e95e58b3ca5aec90b1b004e8deba1e50e9675af9cabf1a13a04b5"},
      {128, "10b2da1a82f16d99a81a7203fe9f02cb", "a09133e6730ffe899efb70204cb5646cd5dc24ee",
       "d2742f1f4ac6bb7ca2b239ee18402ba8b3f9f8e652d2a72973c2b9ba11c08cf6"},
      {1000, "10046f077f2082ac19676b8079f1cb1a", "4231a8a50a10fa9758db8ec71fdef855b751048a",
       "1e9bc38cbf860b9ec31918b065f9b52476c549a782e0e7990bed8ce3868d2371"},
  };
  // Each list aims at a state of the partly filled block: single bytes, pieces that never line up,
  // a block filled exactly by a second piece (55 + 9), whole blocks, and pieces that run over the
  // boundary.
  const std::vector<std::vector<size_t>> chunkings = {{1}, {3, 7, 13}, {63, 2}, {64}, {65, 1}, {55, 9, 120}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string data = Pattern(c.length);
    EXPECT_EQ(Md5Hex(data), c.md5);
    EXPECT_EQ(Lower(Sha1Hex(data)), c.sha1);
    EXPECT_EQ(Sha256Hex(data), c.sha256);

    for (const auto& sizes : chunkings) {
      SCOPED_TRACE(testing::PrintToString(sizes));
      VXMD5 md5;
      FeedInChunks(data, sizes, [&](const BYTE* p, size_t n) { md5.Update(p, static_cast<UINT>(n)); });
      // The std::string on the right matters: with a const char* on both sides EXPECT_EQ would
      // compare the pointers, not the characters.
      EXPECT_EQ(CStringA(md5.Final()).GetString(), std::string(c.md5));

      VXSHA1 sha1;
      // Reset comes before the first Update, and Final before GetHash, which only formats the
      // finished digest.
      sha1.Reset();
      FeedInChunks(data, sizes, [&](const BYTE* p, size_t n) { sha1.Update(p, static_cast<UINT>(n)); });
      sha1.Final();
      EXPECT_EQ(Lower(CStringA(sha1.GetHash(VXSHA1::HexPlain)).GetString()), c.sha1);

      plat::MessageDigest sha256(plat::DigestKind::SHA256);
      FeedInChunks(data, sizes, [&](const BYTE* p, size_t n) { sha256.Update(p, n); });
      BYTE digest[32];
      sha256.Final(digest);
      EXPECT_EQ(HexOf(digest, 32), c.sha256);
    }
  }
}

// ---------------------------------------------------------------- messages of 512 MiB and more

// The message is 2^29 zero bytes and "abcde"; its bit length needs more than
// 32 bits. The expected digests were made with
//   (head -c 536870912 /dev/zero; printf abcde) | md5sum   (and sha256sum)
// The digests run in the cryptographic library, outside the sanitizers, so
// streaming the whole message takes about a second.
template <typename Feed>
void FeedLongMessage(Feed&& feed) {
  // One buffer of 2^20 bytes fed 512 times makes the 2^29 bytes without holding them in memory at
  // once.
  const std::vector<BYTE> zeros(1 << 20, 0);
  for (int i = 0; i < 512; ++i) feed(zeros.data(), static_cast<UINT>(zeros.size()));
  feed(AsBytes("abcde"), 5);
}

// The length is 2^32 + 40 bits. A counter of 32 bits would wrap to 40, the length of "abcde"
// alone, and the padding would carry the wrong length.
TEST(DigestLongMessageTest, SHA256CountsTheLengthIn64Bits) {
  plat::MessageDigest sha256(plat::DigestKind::SHA256);
  FeedLongMessage([&](const BYTE* p, UINT n) { sha256.Update(p, n); });
  BYTE digest[32];
  sha256.Final(digest);
  EXPECT_EQ(HexOf(digest, 32), "f1a4ba92a1cd09620586ba7afca8388e552a7a344f13ecae9229fa52c07f3024");
}

// Here the low word of the count ends at 40 and the high word at 1. The low word reaches zero
// exactly after the last zero buffer, so the carry must be taken when the sum wraps to 0.
TEST(DigestLongMessageTest, MD5CarriesTheBitCountIntoTheHighWord) {
  VXMD5 md5;
  FeedLongMessage([&](const BYTE* p, UINT n) { md5.Update(p, n); });
  EXPECT_EQ(CStringA(md5.Final()).GetString(), std::string("2d62ba431cbc5442f09c03cfe5e0513c"));
}

// ---------------------------------------------------------------- texts

TEST(DigestTextTest, TextsAreHashedAsUtf16LittleEndianCodeUnits) {
  EXPECT_EQ(VXMD5::GetMD5(CString(u"")), u"d41d8cd98f00b204e9800998ecf8427e");
  // The bytes hashed are 61 00 62 00 63 00, without a terminating zero, so the digest differs from
  // the one for the three bytes "abc".
  EXPECT_EQ(VXMD5::GetMD5(CString(u"abc")), u"ce1473cf80c6b3fda8e3dfc006adc315");
  VXSHA256 sha256;
  EXPECT_EQ(sha256.GetSHA256(CString(u"abc")), u"13e228567e8249fce53337f25d7970de3bd68ab2653424c7b8f9fd05e33caedf");
  VXSHA1 sha1;
  EXPECT_EQ(sha1.GetSHA1(CString(u"abc"), VXSHA1::HexPlain), u"9F04F41A848514162050E3D68C1A7ABB441DC2B5");

  // A code unit above 0xFF: U+20AC is the bytes AC 20 (printf '\xac\x20' | md5sum, sha1sum, sha256sum).
  const CString euro(u"\u20AC");
  EXPECT_EQ(VXMD5::GetMD5(euro), u"94a4e171de16580742c4d141e6607bf7");
  EXPECT_EQ(sha1.GetSHA1(euro, VXSHA1::HexPlain), u"CB73F8A8DC63786596BE419DB0C652C9B70C9421");
  EXPECT_EQ(sha256.GetSHA256(euro), u"d5bedfc82c6715481a4eefdfa5cf5e92e24b396425c06d4cff40ee966ebc9411");
}

TEST(DigestTextTest, LongTextsWithSurrogatesEqualTheirByteForm) {
  // Long enough to be hashed in several pieces; a surrogate pair counts as two code units.
  std::u16string text;
  std::string bytes;
  for (int i = 0; i < 1500; ++i) {
    // Each fifth pair of units is the surrogate pair D83D DE00. The other units run from 0x41 up
    // to 0x16A, so some of them have a high byte that is not zero.
    const char16_t u = (i % 5 == 3) ? char16_t(0xD83D) : (i % 5 == 4) ? char16_t(0xDE00) : char16_t(0x41 + i % 300);
    text += u;
    // Low byte first, to match the little-endian form: 0xD83D is added as 3D D8.
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  const CString s(text);
  EXPECT_EQ(CStringA(VXMD5::GetMD5(s)).GetString(), Md5Hex(bytes));
  VXSHA1 sha1;
  EXPECT_EQ(CStringA(sha1.GetSHA1(s, VXSHA1::HexPlain)).GetString(), Sha1Hex(bytes));
  VXSHA256 sha256;
  EXPECT_EQ(CStringA(sha256.GetSHA256(s)).GetString(), sha256.GetSHA256(bytes));
}

// Each call must start afresh: the byte form, the empty text and the repeated text give their own
// digests, whatever the object hashed before.
TEST(DigestTextTest, OneSHA256ObjectHashesManyTexts) {
  VXSHA256 sha256;
  const CString first = sha256.GetSHA256(CString(u"abc"));
  EXPECT_EQ(sha256.GetSHA256(std::string("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256.GetSHA256(CString(u"")), u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256.GetSHA256(CString(u"abc")), first);
}

// ---------------------------------------------------------------- MD5 details

TEST(DigestMD5Test, DigestBytesAreWrittenAsTwoLowerCaseDigits) {
  // md5("304") = 37 bc 2f 75 bf 1b cf e8 45 0a 1a 41 c2 00 36 4c: holds the bytes 10 and 0.
  const CString text = VXMD5::GetMD5(AsBytes("304"), 3);
  EXPECT_EQ(text, u"37bc2f75bf1bcfe8450a1a41c200364c");
  // Without the leading zeros the bytes 0a and 00 would take one digit each and the text would
  // have only 30 characters.
  EXPECT_EQ(text.GetLength(), 32);
}

TEST(DigestMD5Test, FinalIntoBufferAndCopiesContinueIndependently) {
  VXMD5 md5;
  md5.Update(AsBytes("message "), 8);
  // The copy is made with 8 bytes waiting in an unfinished block, so it must take over the
  // buffered bytes and the count as well as the state. After that, neither object may see the
  // other's bytes.
  VXMD5 copy(md5);
  md5.Update(AsBytes("digest"), 6);
  copy.Update(AsBytes("x"), 1);
  BYTE digest[16];
  md5.Final(digest);
  EXPECT_EQ(HexOf(digest, 16), "f96b697d7cb7938d525a2f31aaf161d0");
  EXPECT_EQ(copy.Final(), VXMD5::GetMD5(AsBytes("message x"), 9));
}

// The exported building blocks, against the standard: the empty message is one
// block of padding, and one Transform of it from the initial values is its digest.
class MD5Blocks : public VXMD5 {
 public:
  std::string TransformEmptyMessage() {
    // The 0x80 is the padding bit after an empty message; the remaining bytes are zero, which
    // includes the length field, as the length is 0 bits.
    BYTE block[64] = {0x80};
    Transform(block);
    BYTE digest[16];
    // Reads the state directly, without Final, which would add padding and run another block.
    ULongToUInt8(digest, m_state, 16);
    return HexOf(digest, 16);
  }
};

TEST(DigestMD5Test, BuildingBlocks) {
  EXPECT_EQ(MD5Blocks().TransformEmptyMessage(), "d41d8cd98f00b204e9800998ecf8427e");

  EXPECT_EQ(VXMD5::RotateLeft(0x80000001u, 1), 0x00000003u);
  // A shift count of 0 is an edge case: written as two shifts, the other one would be by 32, which
  // is undefined for a 32-bit value.
  EXPECT_EQ(VXMD5::RotateLeft(0x12345678u, 0), 0x12345678u);
  EXPECT_EQ(VXMD5::RotateLeft(0x12345678u, 8), 0x34567812u);

  const BYTE bytes[8] = {0x01, 0x02, 0x03, 0x04, 0xFF, 0x00, 0x80, 0x7F};
  DWORD words[2];
  VXMD5::ByteToDWord(words, bytes, 8);
  // The first byte becomes the lowest: 01 02 03 04 reads as 0x04030201, on any machine.
  EXPECT_EQ(words[0], 0x04030201u);
  EXPECT_EQ(words[1], 0x7F8000FFu);
  BYTE back[8];
  VXMD5::ULongToUInt8(back, words, 8);
  EXPECT_EQ(std::memcmp(back, bytes, 8), 0);

  // One step of each round with everything zero but the constant: b + rotl(t, s).
  DWORD a = 0;
  // With b = 1 and c = d = 0 the round function gives 0, so only the constant 1 is rotated by 7,
  // to 128, and b is added: 129.
  VXMD5::FF(a, 1, 0, 0, 0, 7, 1);
  EXPECT_EQ(a, 1u + (1u << 7));
  // The step adds into its first argument, so it must be zero again before each round's check.
  a = 0;
  VXMD5::GG(a, 0, 1, 0, 0, 5, 0);  // (b & d) | (c & ~d) = c
  EXPECT_EQ(a, 1u << 5);
  a = 0;
  VXMD5::HH(a, 0, 0, 1, 0, 4, 0);  // b ^ c ^ d
  EXPECT_EQ(a, 1u << 4);
  a = 0;
  VXMD5::II(a, 0, 0, 0xFFFFFFFF, 0, 6, 0);  // c ^ (b | ~d) = 0
  EXPECT_EQ(a, 0u);
}

TEST_F(DigestFileTest, MD5OfAFileFromItsPositionToItsEnd) {
  const std::string content = Pattern(4096 * 3 + 100);
  const CString path = WriteFile("data.bin", content);
  CFile file(path, CFile::modeRead | CFile::typeBinary);
  // The content is 12388 bytes, three times 4096 and a rest of 100, so a short last read has to be
  // counted correctly.
  EXPECT_EQ(CStringA(VXMD5::GetMD5(file)).GetString(), Md5Hex(content));

  // At the end: the digest of no bytes.
  EXPECT_EQ(VXMD5::GetMD5(file), u"d41d8cd98f00b204e9800998ecf8427e");

  // The call does not rewind the file, so the caller picks the start: from 5000 on, 7388 bytes are
  // hashed.
  file.Seek(5000, CFile::begin);
  EXPECT_EQ(CStringA(VXMD5::GetMD5(file)).GetString(), Md5Hex(content.substr(5000)));
}

TEST_F(DigestFileTest, MD5PassesAFileExceptionOfTheReadOn) {
  const CString path = WriteFile("writeonly.bin", "some bytes");
  // Opening for writing only succeeds, but the read inside GetMD5 then fails; the exception must
  // reach the caller instead of a digest of no bytes.
  CFile file(path, CFile::modeWrite | CFile::typeBinary);
  EXPECT_THROW(VXMD5::GetMD5(file), CFileException);
}

// ---------------------------------------------------------------- SHA-1 details

TEST(DigestSHA1Test, TextForms) {
  VXSHA1 sha1;
  sha1.GetSHA1(CString(u"abc"), VXSHA1::HexPlain);

  const CString spaced = sha1.GetHash(VXSHA1::HexSpaced);
  EXPECT_EQ(spaced, u"9F 04 F4 1A 84 85 14 16 20 50 E3 D6 8C 1A 7A BB 44 1D C2 B5");
  // Twenty bytes of two digits and 19 spaces between them make 59, so there is no space at the
  // end.
  EXPECT_EQ(spaced.GetLength(), 59);
  EXPECT_EQ(sha1.GetHash(VXSHA1::DecimalSpaced),
            u"159 4 244 26 132 133 20 22 32 80 227 214 140 26 122 187 68 29 194 181");
  EXPECT_EQ(sha1.GetHash(VXSHA1::HexPlain).GetLength(), 40);

  // Values that are not a form give an empty text.
  EXPECT_TRUE(sha1.GetHash(static_cast<VXSHA1::EHasFormat>(3)).IsEmpty());
  EXPECT_TRUE(sha1.GetHash(static_cast<VXSHA1::EHasFormat>(-1)).IsEmpty());
  EXPECT_TRUE(sha1.GetSHA1(AsBytes("abc"), 3, static_cast<VXSHA1::EHasFormat>(3)).IsEmpty());
  // An unknown form gives an empty text in both GetSHA1 overloads too, so an empty result means a
  // bad form and not an empty message.
  EXPECT_TRUE(sha1.GetSHA1(CString(u"abc"), static_cast<VXSHA1::EHasFormat>(3)).IsEmpty());
}

TEST(DigestSHA1Test, DigestStaysAfterFinalAndResetStartsAfresh) {
  VXSHA1 sha1;
  sha1.Reset();
  sha1.Update(AsBytes("ab"), 2);
  sha1.Update(AsBytes("c"), 1);
  sha1.Final();
  const CString digest = sha1.GetHash(VXSHA1::HexPlain);
  EXPECT_EQ(digest, u"A9993E364706816ABA3E25717850C26C9CD0D89D");
  // GetHash can be called again, as formatting does not use up the digest.
  EXPECT_EQ(sha1.GetHash(VXSHA1::HexPlain), digest);

  sha1.Reset();
  sha1.Final();
  EXPECT_EQ(sha1.GetHash(VXSHA1::HexPlain), u"DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");

  // GetSHA1 resets by itself, whatever came before.
  sha1.Update(AsBytes("junk"), 4);
  EXPECT_EQ(sha1.GetSHA1(AsBytes("abc"), 3, VXSHA1::HexPlain), digest);
}

TEST_F(DigestFileTest, SHA1OfAWholeFile) {
  // Larger than two read buffers, not a multiple of the block size.
  const std::string content = Pattern(524800 * 2 + 17);
  const CString path = WriteFile("big.bin", content);
  VXSHA1 sha1;
  ASSERT_TRUE(sha1.HashFile(path));
  EXPECT_EQ(CStringA(sha1.GetHash(VXSHA1::HexPlain)).GetString(), Sha1Hex(content));

  // An empty file is a success with the digest of no bytes, unlike the missing file below.
  ASSERT_TRUE(sha1.HashFile(WriteFile("empty.bin", "")));
  EXPECT_EQ(sha1.GetHash(VXSHA1::HexPlain), u"DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");

  // A file that can't be opened and a null path are reported by the return value, not by an
  // exception as in the MD5 file test.
  EXPECT_FALSE(sha1.HashFile(WindowsPath("missing.bin")));
  EXPECT_FALSE(sha1.HashFile(nullptr));
}

}  // namespace
