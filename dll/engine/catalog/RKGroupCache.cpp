#include "engine/catalog/RKGroupCache.h"

#include "base/TZLLogfile.h"
#include "base/RKException.h"
#include "engine/RKEngine5.h"

CRKGroupCache::CRKGroupCache(CRKEngine5* engine) : m_engine(engine) {}

CRKGroupCache::~CRKGroupCache() = default;

void CRKGroupCache::Invalidate(UINT groupId, bool formulas) {
  CSingleLock lock(&m_cs, TRUE);
  if (groupId == 0 && !formulas) {
    if (!m_invalidated && m_engine) m_engine->EQAdd(kEventGroup, kEventCacheChanged, 1, 0, nullptr, nullptr, 0);
    ++m_oidInvalidates;
    m_invalidated = true;
  }
  ++m_colorInvalidates;
  m_colorsStale = true;
}

void CRKGroupCache::InvalidateKWCache(bool refill) {
  CTZLogfileMethodTracker tracker(m_engine ? m_engine->Log() : nullptr, 50, u"CRKGroupCache::InvalidateKWCache",
                                  __LINE__, RK_SOURCE_FILE);
  CSingleLock lock(&m_csKeywords, TRUE);
  m_needsFill = true;
  // Rebuilding walks the keyword categories, which come with the keyword
  // index itself; until then the index is only marked, refill or not.
  (void)refill;
}
