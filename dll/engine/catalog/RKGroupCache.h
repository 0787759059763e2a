#pragma once
// The catalogue's cache of computed category file sets, category colours
// per file and the keyword index. This is its life, its counters and its
// invalidation; what it stores comes with the category computations.
#include "engine/RKEngineExport.h"
#include "win32/AfxMt.h"
#include "win32/WinTypes.h"

class CRKEngine5;

class RKENGINE_API CRKGroupCache {
 public:
  // The event a dropped file set raises: group 10000, code 550.
  static constexpr UINT kEventGroup = 10000;
  static constexpr UINT kEventCacheChanged = 550;

  explicit CRKGroupCache(CRKEngine5* engine);
  virtual ~CRKGroupCache();
  CRKGroupCache(const CRKGroupCache&) = delete;
  CRKGroupCache& operator=(const CRKGroupCache&) = delete;

  // Id 0 without formulas: every file set goes stale (raising the event once
  // until the next store); any call marks the colours stale. The cache
  // holds no file set before the computations store one, so a single
  // category or the formula categories have nothing to drop.
  void Invalidate(UINT groupId, bool formulas);
  // The keyword index is rebuilt before its next use.
  void InvalidateKWCache(bool refill);

  UINT OidHits() const { return m_oidHits; }
  UINT OidMisses() const { return m_oidMisses; }
  UINT OidInvalidates() const { return m_oidInvalidates; }
  UINT ColorHits() const { return m_colorHits; }
  UINT ColorMisses() const { return m_colorMisses; }
  UINT ColorInvalidates() const { return m_colorInvalidates; }
  bool IsInvalidated() const { return m_invalidated; }
  bool ColorsStale() const { return m_colorsStale; }
  bool NeedsKWFill() const { return m_needsFill; }

 private:
  CRKEngine5* m_engine;
  UINT m_oidHits = 0;
  UINT m_oidMisses = 0;
  UINT m_oidInvalidates = 0;
  UINT m_colorHits = 0;
  UINT m_colorMisses = 0;
  UINT m_colorInvalidates = 0;
  CCriticalSection m_cs;
  bool m_invalidated = false;
  CCriticalSection m_csColor;
  bool m_colorsStale = false;
  CCriticalSection m_csKeywords;
  bool m_needsFill = true;
};
