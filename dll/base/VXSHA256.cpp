#include "base/VXSHA256.h"

#include <cstring>

#include "base/DigestText.h"

namespace {

constexpr uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

inline uint32_t LoadBE32(const BYTE* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

inline void StoreBE32(BYTE* p, uint32_t v) {
  p[0] = static_cast<BYTE>(v >> 24);
  p[1] = static_cast<BYTE>(v >> 16);
  p[2] = static_cast<BYTE>(v >> 8);
  p[3] = static_cast<BYTE>(v);
}

void Compress(uint32_t h[8], const BYTE* message, size_t blocks) {
  for (size_t blk = 0; blk < blocks; ++blk, message += 64) {
    uint32_t w[64];
    for (int t = 0; t < 16; ++t) w[t] = LoadBE32(message + 4 * t);
    for (int t = 16; t < 64; ++t) {
      const uint32_t s0 = Rotr(w[t - 15], 7) ^ Rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
      const uint32_t s1 = Rotr(w[t - 2], 17) ^ Rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
      w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int t = 0; t < 64; ++t) {
      const uint32_t t1 = hh + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[t] + w[t];
      const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      hh = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += hh;
  }
}

}  // namespace

namespace rklib::detail {

void SHA256Context::Init() {
  static constexpr uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  totalLength = 0;
  length = 0;
  std::memset(block, 0, sizeof block);
  std::memcpy(h, kInitial, sizeof h);
}

void SHA256Context::Update(const BYTE* message, size_t len) {
  if (len == 0) return;
  const size_t fill = 64 - length < len ? 64 - length : len;
  std::memcpy(block + length, message, fill);
  if (length + len < 64) {
    length += len;
    return;
  }
  Compress(h, block, 1);
  message += fill;
  len -= fill;
  const size_t blocks = len / 64;
  Compress(h, message, blocks);
  const size_t rest = len % 64;
  std::memcpy(block, message + blocks * 64, rest);
  length = rest;
  totalLength += (blocks + 1) * 64;
}

void SHA256Context::Final(BYTE digest[32]) {
  // One padding block when the 0x80 byte and the 8-byte length still fit, else two.
  const size_t blocks = length + 9 > 64 ? 2 : 1;
  const uint64_t bitLength = (totalLength + length) * 8;
  const size_t end = blocks * 64;
  std::memset(block + length, 0, end - length);
  block[length] = 0x80;
  for (int i = 0; i < 8; ++i) block[end - 1 - i] = static_cast<BYTE>(bitLength >> (8 * i));
  Compress(h, block, blocks);
  for (int i = 0; i < 8; ++i) StoreBE32(digest + 4 * i, h[i]);
}

}  // namespace rklib::detail

VXSHA256::VXSHA256() : m_pContext(new rklib::detail::SHA256Context) {
  std::memset(m_pContext, 0, sizeof *m_pContext);
}

VXSHA256::~VXSHA256() { delete m_pContext; }

CString VXSHA256::GetSHA256(const CString& strText) {
  m_pContext->Init();
  rklib::detail::ForEachUtf16LEChunk(strText, [this](const BYTE* bytes, UINT n) { m_pContext->Update(bytes, n); });
  BYTE digest[32];
  m_pContext->Final(digest);
  return CString(rklib::detail::HexText<char16_t>(digest, sizeof digest, false));
}

std::string VXSHA256::GetSHA256(const std::string& strBytes) {
  m_pContext->Init();
  m_pContext->Update(reinterpret_cast<const BYTE*>(strBytes.data()), strBytes.size());
  BYTE digest[32];
  m_pContext->Final(digest);
  return rklib::detail::HexText<char>(digest, sizeof digest, false);
}
