#include "base/VXSHA256.h"

#include "base/DigestText.h"

VXSHA256::VXSHA256() : m_context(plat::DigestKind::SHA256) {}

VXSHA256::~VXSHA256() = default;

CString VXSHA256::GetSHA256(const CString& strText) {
  m_context.Reset();
  rklib::detail::ForEachUtf16LEChunk(strText, [this](const BYTE* bytes, UINT n) { m_context.Update(bytes, n); });
  BYTE digest[32];
  m_context.Final(digest);
  return CString(rklib::detail::HexText<char16_t>(digest, sizeof digest, false));
}

std::string VXSHA256::GetSHA256(const std::string& strBytes) {
  m_context.Reset();
  m_context.Update(strBytes.data(), strBytes.size());
  BYTE digest[32];
  m_context.Final(digest);
  return rklib::detail::HexText<char>(digest, sizeof digest, false);
}
