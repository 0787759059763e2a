#pragma once
// The catalogue's cache of computed category file sets, category colours
// per file and the keyword index. Each part has its own lock, always taken
// after the catalogue's; the callers hold the catalogue lock around every
// call but the marking of the keyword index after keyword changes.
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "engine/catalog/RKEngineColors.h"
#include "engine/RKEngineExport.h"
#include "win32/AfxMt.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;

class RKENGINE_API CRKGroupCache {
 public:
  // The event a dropped file set raises: group 10000, code 550.
  static constexpr UINT kEventGroup = 10000;
  static constexpr UINT kEventCacheChanged = 550;

  // The cached file set of one category; bit 0 of the flags marks a set
  // computed from a formula or through an alias.
  struct RKENGINE_API SOidCacheItem {
    enum : DWORD { eFlagComputed = 1 };
    CBitVector Files;
    DWORD Flags = 0;
  };
  struct RKENGINE_API SFileColorCacheItem {
    std::vector<CRKEngineColors::SColorData> Colors;
  };
  // Kinds of keyword index entries: below a keyword, or a top-level keyword.
  enum : UINT { eKeywordNested = 1, eKeywordTopLevel = 2 };

  explicit CRKGroupCache(CRKEngine5* engine);
  virtual ~CRKGroupCache();
  CRKGroupCache(const CRKGroupCache&) = delete;
  CRKGroupCache& operator=(const CRKGroupCache&) = delete;

  // ---- file sets: false (a miss) when nothing is cached for the category
  bool GetOidItem(UINT groupId, SOidCacheItem& item);
  // Ascending file ids.
  bool GetOids(UINT groupId, std::vector<UINT>& files);
  bool GetOids(UINT groupId, CBitVector& files);
  // The cached set itself, without a copy; null on a miss. A stored set is
  // never changed in place: a later store or invalidation replaces the
  // entry, and a holder keeps the set it was given.
  std::shared_ptr<const CBitVector> GetOidsShared(UINT groupId);
  // sets[i] for groupIds[i], under one lock; id 0 asks nothing and counts nothing.
  void GetOidsShared(const std::vector<UINT>& groupIds, std::vector<std::shared_ptr<const CBitVector>>& sets);
  // After a full invalidation the first store starts from an empty cache.
  void SetOidItem(UINT groupId, const SOidCacheItem& item);
  // Stores the item and hands back its set, shared as GetOidsShared does.
  std::shared_ptr<const CBitVector> SetOidItemShared(UINT groupId, SOidCacheItem&& item);
  // Id 0 without formulas: every file set goes stale (raising the event once
  // until the next store). Another id without formulas drops that entry.
  // With formulas, whatever the id: the entries of the formula categories,
  // of all their ancestors and of the root. Every call stales the colours.
  void Invalidate(UINT groupId, bool formulas);

  // ---- colours per file
  bool GetFileColors(UINT fileId, std::vector<CRKEngineColors::SColorData>& colors);
  bool SetFileColorItem(UINT fileId, const SFileColorCacheItem& item);
  // The colours alone go stale; the next store empties them.
  void InvalidateFileColorCache();

  // ---- keyword index: keyword path (without the keywords root) to its categories
  // With the flag, only entries of the two known kinds; without it, all.
  bool GetKeywordGroups(const CString& keyword, std::vector<UINT>& groups, bool knownKindsOnly);
  // The index is rebuilt before its next use, or at once with refill.
  void InvalidateKWCache(bool refill);
  void FillKWCache();

  UINT OidHits() const { return m_oidHits; }
  UINT OidMisses() const { return m_oidMisses; }
  UINT OidInvalidates() const { return m_oidInvalidates; }
  UINT ColorHits() const { return m_colorHits; }
  UINT ColorMisses() const { return m_colorMisses; }
  UINT ColorInvalidates() const { return m_colorInvalidates; }
  bool IsInvalidated();
  bool ColorsStale() const { return m_colorsStale; }
  bool NeedsKWFill();
  // The ids whose cached item carries the computed flag.
  std::set<UINT> FormulaGroupsForTesting();
  // The (kind, category id) pairs of a keyword path as the index holds it.
  std::vector<std::pair<UINT, UINT>> KeywordEntriesForTesting(const CString& path);

 private:
  // The cache lock is held; a miss when the cache is stale or the id absent.
  const std::shared_ptr<const SOidCacheItem>* FindOidItem(UINT groupId);
  std::shared_ptr<const SOidCacheItem> StoreOidItemHeld(UINT groupId, std::shared_ptr<SOidCacheItem> item);
  // The keyword lock is held.
  void FillKWCacheHeld();
  void AddKeywordGroup(UINT groupId, const CString& separator);

  CRKEngine5* m_engine;
  // Counted under different locks (and a colour miss before any), read by the catalogue at its close.
  std::atomic<UINT> m_oidHits{0};
  std::atomic<UINT> m_oidMisses{0};
  std::atomic<UINT> m_oidInvalidates{0};
  std::atomic<UINT> m_colorHits{0};
  std::atomic<UINT> m_colorMisses{0};
  std::atomic<UINT> m_colorInvalidates{0};
  CCriticalSection m_cs;
  // Shared with readers: an entry is replaced, never changed.
  std::map<UINT, std::shared_ptr<const SOidCacheItem>> m_oids;
  std::set<UINT> m_formulaGroups;
  bool m_invalidated = false;
  CCriticalSection m_csColor;
  std::map<UINT, std::vector<CRKEngineColors::SColorData>> m_colors;
  // Set under the cache lock by every invalidation, read before the colour lock.
  std::atomic<bool> m_colorsStale{false};
  CCriticalSection m_csKeywords;
  std::map<CString, std::vector<std::pair<UINT, UINT>>> m_keywords;
  bool m_needsFill = true;
  bool m_caseInsensitive = true;
};
