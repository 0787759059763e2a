#include "base/VXMD5.h"

#include <vector>

#include "base/DigestText.h"
#include "win32/Afx.h"

namespace {

// Per-round shift amounts (RFC 1321, 3.4).
constexpr DWORD S11 = 7, S12 = 12, S13 = 17, S14 = 22;
constexpr DWORD S21 = 5, S22 = 9, S23 = 14, S24 = 20;
constexpr DWORD S31 = 4, S32 = 11, S33 = 16, S34 = 23;
constexpr DWORD S41 = 6, S42 = 10, S43 = 15, S44 = 21;

constexpr UINT kFileChunk = 4096;

}  // namespace

VXMD5::VXMD5() : m_digest(plat::DigestKind::MD5) {
  m_state[0] = 0x67452301;
  m_state[1] = 0xefcdab89;
  m_state[2] = 0x98badcfe;
  m_state[3] = 0x10325476;
}

VXMD5::~VXMD5() = default;

DWORD VXMD5::RotateLeft(DWORD x, int n) {
  n &= 31;
  return n == 0 ? x : (x << n) | (x >> (32 - n));
}

void VXMD5::FF(DWORD& a, DWORD b, DWORD c, DWORD d, DWORD x, DWORD s, DWORD t) {
  a = b + RotateLeft(a + ((b & c) | (~b & d)) + x + t, static_cast<int>(s));
}

void VXMD5::GG(DWORD& a, DWORD b, DWORD c, DWORD d, DWORD x, DWORD s, DWORD t) {
  a = b + RotateLeft(a + ((b & d) | (c & ~d)) + x + t, static_cast<int>(s));
}

void VXMD5::HH(DWORD& a, DWORD b, DWORD c, DWORD d, DWORD x, DWORD s, DWORD t) {
  a = b + RotateLeft(a + (b ^ c ^ d) + x + t, static_cast<int>(s));
}

void VXMD5::II(DWORD& a, DWORD b, DWORD c, DWORD d, DWORD x, DWORD s, DWORD t) {
  a = b + RotateLeft(a + (c ^ (b | ~d)) + x + t, static_cast<int>(s));
}

void VXMD5::ByteToDWord(DWORD* pOutput, const BYTE* pInput, UINT nLength) {
  for (UINT i = 0, j = 0; j + 4 <= nLength; ++i, j += 4) {
    pOutput[i] = static_cast<DWORD>(pInput[j]) | (static_cast<DWORD>(pInput[j + 1]) << 8) |
                 (static_cast<DWORD>(pInput[j + 2]) << 16) | (static_cast<DWORD>(pInput[j + 3]) << 24);
  }
}

void VXMD5::ULongToUInt8(BYTE* pOutput, const DWORD* pInput, UINT nLength) {
  for (UINT i = 0, j = 0; j + 4 <= nLength; ++i, j += 4) {
    pOutput[j] = static_cast<BYTE>(pInput[i] & 0xFF);
    pOutput[j + 1] = static_cast<BYTE>((pInput[i] >> 8) & 0xFF);
    pOutput[j + 2] = static_cast<BYTE>((pInput[i] >> 16) & 0xFF);
    pOutput[j + 3] = static_cast<BYTE>((pInput[i] >> 24) & 0xFF);
  }
}

void VXMD5::Transform(const BYTE block[64]) {
  DWORD a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
  DWORD x[16];
  ByteToDWord(x, block, 64);

  // Round 1
  FF(a, b, c, d, x[0], S11, 0xd76aa478);
  FF(d, a, b, c, x[1], S12, 0xe8c7b756);
  FF(c, d, a, b, x[2], S13, 0x242070db);
  FF(b, c, d, a, x[3], S14, 0xc1bdceee);
  FF(a, b, c, d, x[4], S11, 0xf57c0faf);
  FF(d, a, b, c, x[5], S12, 0x4787c62a);
  FF(c, d, a, b, x[6], S13, 0xa8304613);
  FF(b, c, d, a, x[7], S14, 0xfd469501);
  FF(a, b, c, d, x[8], S11, 0x698098d8);
  FF(d, a, b, c, x[9], S12, 0x8b44f7af);
  FF(c, d, a, b, x[10], S13, 0xffff5bb1);
  FF(b, c, d, a, x[11], S14, 0x895cd7be);
  FF(a, b, c, d, x[12], S11, 0x6b901122);
  FF(d, a, b, c, x[13], S12, 0xfd987193);
  FF(c, d, a, b, x[14], S13, 0xa679438e);
  FF(b, c, d, a, x[15], S14, 0x49b40821);

  // Round 2
  GG(a, b, c, d, x[1], S21, 0xf61e2562);
  GG(d, a, b, c, x[6], S22, 0xc040b340);
  GG(c, d, a, b, x[11], S23, 0x265e5a51);
  GG(b, c, d, a, x[0], S24, 0xe9b6c7aa);
  GG(a, b, c, d, x[5], S21, 0xd62f105d);
  GG(d, a, b, c, x[10], S22, 0x02441453);
  GG(c, d, a, b, x[15], S23, 0xd8a1e681);
  GG(b, c, d, a, x[4], S24, 0xe7d3fbc8);
  GG(a, b, c, d, x[9], S21, 0x21e1cde6);
  GG(d, a, b, c, x[14], S22, 0xc33707d6);
  GG(c, d, a, b, x[3], S23, 0xf4d50d87);
  GG(b, c, d, a, x[8], S24, 0x455a14ed);
  GG(a, b, c, d, x[13], S21, 0xa9e3e905);
  GG(d, a, b, c, x[2], S22, 0xfcefa3f8);
  GG(c, d, a, b, x[7], S23, 0x676f02d9);
  GG(b, c, d, a, x[12], S24, 0x8d2a4c8a);

  // Round 3
  HH(a, b, c, d, x[5], S31, 0xfffa3942);
  HH(d, a, b, c, x[8], S32, 0x8771f681);
  HH(c, d, a, b, x[11], S33, 0x6d9d6122);
  HH(b, c, d, a, x[14], S34, 0xfde5380c);
  HH(a, b, c, d, x[1], S31, 0xa4beea44);
  HH(d, a, b, c, x[4], S32, 0x4bdecfa9);
  HH(c, d, a, b, x[7], S33, 0xf6bb4b60);
  HH(b, c, d, a, x[10], S34, 0xbebfbc70);
  HH(a, b, c, d, x[13], S31, 0x289b7ec6);
  HH(d, a, b, c, x[0], S32, 0xeaa127fa);
  HH(c, d, a, b, x[3], S33, 0xd4ef3085);
  HH(b, c, d, a, x[6], S34, 0x04881d05);
  HH(a, b, c, d, x[9], S31, 0xd9d4d039);
  HH(d, a, b, c, x[12], S32, 0xe6db99e5);
  HH(c, d, a, b, x[15], S33, 0x1fa27cf8);
  HH(b, c, d, a, x[2], S34, 0xc4ac5665);

  // Round 4
  II(a, b, c, d, x[0], S41, 0xf4292244);
  II(d, a, b, c, x[7], S42, 0x432aff97);
  II(c, d, a, b, x[14], S43, 0xab9423a7);
  II(b, c, d, a, x[5], S44, 0xfc93a039);
  II(a, b, c, d, x[12], S41, 0x655b59c3);
  II(d, a, b, c, x[3], S42, 0x8f0ccc92);
  II(c, d, a, b, x[10], S43, 0xffeff47d);
  II(b, c, d, a, x[1], S44, 0x85845dd1);
  II(a, b, c, d, x[8], S41, 0x6fa87e4f);
  II(d, a, b, c, x[15], S42, 0xfe2ce6e0);
  II(c, d, a, b, x[6], S43, 0xa3014314);
  II(b, c, d, a, x[13], S44, 0x4e0811a1);
  II(a, b, c, d, x[4], S41, 0xf7537e82);
  II(d, a, b, c, x[11], S42, 0xbd3af235);
  II(c, d, a, b, x[2], S43, 0x2ad7d2bb);
  II(b, c, d, a, x[9], S44, 0xeb86d391);

  m_state[0] += a;
  m_state[1] += b;
  m_state[2] += c;
  m_state[3] += d;
}

void VXMD5::Update(const BYTE* pInput, UINT nInputLen) { m_digest.Update(pInput, nInputLen); }

void VXMD5::Final(BYTE digest[16]) { m_digest.Final(digest); }

CString VXMD5::Final() {
  BYTE digest[16];
  Final(digest);
  return CString(rklib::detail::HexText<char16_t>(digest, sizeof digest, false));
}

CString VXMD5::GetMD5(CFile& file) {
  VXMD5 md5;
  std::vector<BYTE> buffer(kFileChunk);
  for (;;) {
    const UINT read = file.Read(buffer.data(), kFileChunk);
    if (read == 0) break;
    md5.Update(buffer.data(), read);
  }
  return md5.Final();
}

CString VXMD5::GetMD5(const CString& strText) {
  VXMD5 md5;
  rklib::detail::ForEachUtf16LEChunk(strText, [&md5](const BYTE* bytes, UINT n) { md5.Update(bytes, n); });
  return md5.Final();
}

CString VXMD5::GetMD5(const BYTE* pBuf, UINT nLength) {
  VXMD5 md5;
  md5.Update(pBuf, nLength);
  return md5.Final();
}
