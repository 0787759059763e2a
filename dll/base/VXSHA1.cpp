#include "base/VXSHA1.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/DigestText.h"
#include "win32/Crt.h"

// The running SHA-1 computation. Besides what VXSHA1 forwards, it can copy the
// digest out, write it as a wide string and hash a whole file.
class VXSHA1::CState {
 public:
  CState() { Reset(); }
  ~CState() { Reset(); }
  CState(const CState&) = delete;
  CState& operator=(const CState&) = delete;

  void Reset() {
    m_h[0] = 0x67452301;
    m_h[1] = 0xEFCDAB89;
    m_h[2] = 0x98BADCFE;
    m_h[3] = 0x10325476;
    m_h[4] = 0xC3D2E1F0;
    m_count[0] = m_count[1] = 0;
    std::memset(m_buffer, 0, sizeof m_buffer);
    std::memset(m_digest, 0, sizeof m_digest);
  }

  void Update(const BYTE* data, UINT len) {
    if (len == 0) return;
    UINT index = (m_count[0] >> 3) & 0x3F;
    const DWORD addLow = static_cast<DWORD>(len) << 3;
    m_count[0] += addLow;
    if (m_count[0] < addLow) ++m_count[1];
    m_count[1] += static_cast<DWORD>(len) >> 29;

    UINT i = 0;
    if (len >= 64 - index) {
      i = 64 - index;
      std::memcpy(&m_buffer[index], data, i);
      Transform(m_buffer);
      for (; len - i >= 64; i += 64) Transform(&data[i]);
      index = 0;
    }
    std::memcpy(&m_buffer[index], &data[i], len - i);
  }

  // Pads, writes the digest and clears everything but the digest.
  void Final() {
    BYTE length[8];
    for (int i = 0; i < 8; ++i) {
      // Big-endian: the high word first.
      length[i] = static_cast<BYTE>((m_count[i < 4 ? 1 : 0] >> ((3 - (i & 3)) * 8)) & 0xFF);
    }
    static const BYTE kPadding[64] = {0x80};
    const UINT index = (m_count[0] >> 3) & 0x3F;
    Update(kPadding, index < 56 ? 56 - index : 120 - index);
    Update(length, 8);
    for (int i = 0; i < 20; ++i) m_digest[i] = static_cast<BYTE>((m_h[i >> 2] >> ((3 - (i & 3)) * 8)) & 0xFF);

    std::memset(m_buffer, 0, sizeof m_buffer);
    std::memset(m_h, 0, sizeof m_h);
    m_count[0] = m_count[1] = 0;
  }

  // Copies the 20 digest bytes into the caller's buffer.
  void GetHash(BYTE* digest) const { std::memcpy(digest, m_digest, sizeof m_digest); }

  // Writes the digest text in the given form; false (and an empty text) for a
  // value that is not a form.
  bool ReportHash(std::u16string& out, int format) const {
    out.clear();
    BYTE digest[20];
    GetHash(digest);
    switch (format) {
      case HexSpaced:
        for (int i = 0; i < 20; ++i) {
          if (i != 0) out.push_back(u' ');
          rklib::detail::AppendHexByte(out, digest[i], true);
        }
        return true;
      case DecimalSpaced:
        for (int i = 0; i < 20; ++i) {
          if (i != 0) out.push_back(u' ');
          rklib::detail::AppendDecimalByte(out, digest[i]);
        }
        return true;
      case HexPlain:
        out = rklib::detail::HexText<char16_t>(digest, sizeof digest, true);
        return true;
      default:
        return false;
    }
  }

  // Adds the bytes of the whole file; false when it cannot be opened or read.
  bool HashFile(const char16_t* path) {
    if (path == nullptr) return false;
    FILE* f = _wfopen(path, u"rb");
    if (f == nullptr) return false;
    constexpr size_t kBufferSize = 524800;
    std::unique_ptr<BYTE[]> buffer(new BYTE[kBufferSize]);
    bool ok = true;
    for (;;) {
      const size_t n = std::fread(buffer.get(), 1, kBufferSize, f);
      if (n > 0) Update(buffer.get(), static_cast<UINT>(n));
      if (n < kBufferSize) {
        ok = std::ferror(f) == 0;
        break;
      }
    }
    std::fclose(f);
    return ok;
  }

 private:
  static DWORD Rol(DWORD x, int n) { return (x << n) | (x >> (32 - n)); }

  void Transform(const BYTE* block) {
    DWORD w[80];
    for (int t = 0; t < 16; ++t) {
      w[t] = (static_cast<DWORD>(block[4 * t]) << 24) | (static_cast<DWORD>(block[4 * t + 1]) << 16) |
             (static_cast<DWORD>(block[4 * t + 2]) << 8) | static_cast<DWORD>(block[4 * t + 3]);
    }
    for (int t = 16; t < 80; ++t) w[t] = Rol(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    DWORD a = m_h[0], b = m_h[1], c = m_h[2], d = m_h[3], e = m_h[4];
    for (int t = 0; t < 80; ++t) {
      DWORD f, k;
      if (t < 20) {
        f = (b & c) | (~b & d);
        k = 0x5A827999;
      } else if (t < 40) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1;
      } else if (t < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8F1BBCDC;
      } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6;
      }
      const DWORD temp = Rol(a, 5) + f + e + k + w[t];
      e = d;
      d = c;
      c = Rol(b, 30);
      b = a;
      a = temp;
    }
    m_h[0] += a;
    m_h[1] += b;
    m_h[2] += c;
    m_h[3] += d;
    m_h[4] += e;
  }

  DWORD m_h[5];
  DWORD m_count[2];  // number of bits hashed, low word first
  BYTE m_buffer[64];
  BYTE m_digest[20];
};

VXSHA1::VXSHA1() : m_pState(new CState) {}

VXSHA1::~VXSHA1() {
  m_pState->Reset();
  delete m_pState;
}

void VXSHA1::Reset() { m_pState->Reset(); }

void VXSHA1::Update(const BYTE* pData, UINT nLength) { m_pState->Update(pData, nLength); }

void VXSHA1::Final() { m_pState->Final(); }

CString VXSHA1::GetHash(EHasFormat eFormat) const {
  std::u16string text;
  m_pState->ReportHash(text, eFormat);
  return CString(std::move(text));
}

CString VXSHA1::GetSHA1(const CString& strText, EHasFormat eFormat) {
  Reset();
  rklib::detail::ForEachUtf16LEChunk(strText, [this](const BYTE* bytes, UINT n) { Update(bytes, n); });
  Final();
  return GetHash(eFormat);
}

CString VXSHA1::GetSHA1(const BYTE* pData, UINT nLength, EHasFormat eFormat) {
  try {
    Reset();
    Update(pData, nLength);
    Final();
    return GetHash(eFormat);
  } catch (...) {
    return CString();
  }
}

bool VXSHA1::HashFile(LPCWSTR pszPath) {
  Reset();
  if (!m_pState->HashFile(pszPath)) {
    Reset();
    return false;
  }
  Final();
  return true;
}
