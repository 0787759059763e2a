#include "base/VXEvent.h"

#include <functional>
#include <string_view>

#include "win32/OleDateTime.h"

namespace {

CString TextOrEmpty(LPCTSTR psz) { return psz ? CString(psz) : CString(); }

std::u16string_view View(const CString& s) { return {s.GetString(), static_cast<size_t>(s.GetLength())}; }

void Mix(size_t& seed, size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

}  // namespace

VXEvent::VXEvent() { StampNow(); }

VXEvent::VXEvent(const SEventID& id, UINT nData1, UINT nData2, LPCTSTR pszString1, LPCTSTR pszString2,
                 void* pDataPtr, int nPriority, UINT nSourceID)
    : m_id(id),
      m_nSourceID(nSourceID),
      m_nPriority(nPriority),
      m_nData1(nData1),
      m_nData2(nData2),
      m_strString1(TextOrEmpty(pszString1)),
      m_strString2(TextOrEmpty(pszString2)),
      m_pDataPtr(pDataPtr) {
  StampNow();
}

VXEvent::VXEvent(const SEventID& id, __int64 nData, LPCTSTR pszString1, LPCTSTR pszString2, void* pDataPtr,
                 int nPriority, UINT nSourceID)
    : VXEvent(id, static_cast<unsigned __int64>(nData), pszString1, pszString2, pDataPtr, nPriority, nSourceID) {}

VXEvent::VXEvent(const SEventID& id, unsigned __int64 nData, LPCTSTR pszString1, LPCTSTR pszString2, void* pDataPtr,
                 int nPriority, UINT nSourceID)
    : m_id(id),
      m_nSourceID(nSourceID),
      m_nPriority(nPriority),
      m_nData64(nData),
      m_strString1(TextOrEmpty(pszString1)),
      m_strString2(TextOrEmpty(pszString2)),
      m_pDataPtr(pDataPtr) {
  StampNow();
}

void VXEvent::StampNow() { m_dtTimestamp = COleDateTime::GetCurrentTime().m_dt; }

bool VXEvent::operator==(const VXEvent& o) const {
  return m_id == o.m_id && m_nSourceID == o.m_nSourceID && m_nPriority == o.m_nPriority && m_nData1 == o.m_nData1 &&
         m_nData2 == o.m_nData2 && m_nData64 == o.m_nData64 && m_pDataPtr == o.m_pDataPtr &&
         View(m_strString1) == View(o.m_strString1) && View(m_strString2) == View(o.m_strString2);
}

size_t VXEvent::Hash() const {
  size_t seed = (static_cast<size_t>(m_id.Major) << 32) | m_id.Minor;
  Mix(seed, (static_cast<size_t>(m_nSourceID) << 32) | static_cast<UINT>(m_nPriority));
  Mix(seed, (static_cast<size_t>(m_nData1) << 32) | m_nData2);
  Mix(seed, static_cast<size_t>(m_nData64));
  Mix(seed, reinterpret_cast<size_t>(m_pDataPtr));
  Mix(seed, std::hash<std::u16string_view>()(View(m_strString1)));
  Mix(seed, std::hash<std::u16string_view>()(View(m_strString2)));
  return seed;
}
