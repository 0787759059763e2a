#include "base/VXSHA1.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/DigestText.h"
#include "win32/CrtFile.h"
#include "win32/MessageDigest.h"

// The running SHA-1 computation. Besides what VXSHA1 forwards, it can copy the
// digest out, write it as a wide string and hash a whole file.
class VXSHA1::CState {
 public:
  CState() : m_running(plat::DigestKind::SHA1) { Reset(); }
  ~CState() { Reset(); }
  CState(const CState&) = delete;
  CState& operator=(const CState&) = delete;

  void Reset() {
    m_running.Reset();
    std::memset(m_digest, 0, sizeof m_digest);
  }

  void Update(const BYTE* data, UINT len) { m_running.Update(data, len); }

  // Writes the digest and starts the running state afresh; the digest stays.
  void Final() {
    m_running.Final(m_digest);
    m_running.Reset();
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
  plat::MessageDigest m_running;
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
