#pragma once
// The engine's store of data-driven category definitions: one row per
// category in the table "groupdd" (id, state flags, time stamp as an OLE
// date, the definition's stream form), all of them cached in memory while the
// database is open. It remembers which categories must be recalculated
// (pending) after the data they depend on changed, and recalculates one on
// request: the computation, then the writing of the tree into the catalogue.
//
// Lock order: the database transaction, then the manager lock, then the
// catalogue lock, then the category cache's locks. No member begins a
// transaction while it holds the manager lock without one already open on
// its thread, and nothing that holds the catalogue lock asks for the manager
// lock: the keyword index reads the first-level normalisations through
// KeywordCaseInsensitive, which takes no lock.
//
// Events (group 5600, first number the category id): 100 a recalculation or
// a removal of generated categories begins, 101 it ended, 102 the pending
// state changed (second number the new bit), 103 a definition was stored.
#include <atomic>
#include <map>
#include <vector>

#include "base/BitVector.h"
#include "engine/RKEngineExport.h"
#include "engine/catalog/VXDataGrouper.h"
#include "win32/AfxMt.h"
#include "win32/OleDateTime.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CTZLLogfile;

class RKENGINE_API VXDataGrouperManager {
 public:
  static constexpr UINT kEventGroup = 5600;
  enum : UINT { eEventBegin = 100, eEventEnd = 101, eEventPending = 102, eEventStored = 103 };
  // Bits of the flags column.
  enum : DWORD { eFlagPending = 1 };

  explicit VXDataGrouperManager(CRKEngine5* engine);
  virtual ~VXDataGrouperManager();
  VXDataGrouperManager(const VXDataGrouperManager&) = delete;
  VXDataGrouperManager& operator=(const VXDataGrouperManager&) = delete;

  // Makes the table when it is missing; the cache starts empty.
  bool Create();
  // Loads every definition of the table into the cache.
  bool Open();
  void Close();

  // The categories with a definition, in id order; entries whose category
  // is gone are dropped from the cache (their rows stay). skipManual leaves
  // out the definitions that are not recalculated automatically.
  bool GetGroups(std::vector<UINT>& ids, bool pendingOnly, bool skipManual);
  // True when the category has a definition with at least one level.
  bool GetGroupData(UINT id, VXDataGrouper::SData& data, DWORD* flags = nullptr, COleDateTime* stamp = nullptr);
  // Stores a definition and turns the category into a data-driven root. A
  // store without flags keeps the row's flags (and the cached ones); a store
  // without a time stamp takes now. True when the row was written.
  bool SetGroupData(UINT id, const VXDataGrouper::SData& data, const DWORD* flags = nullptr,
                    const COleDateTime* stamp = nullptr);
  // keepChildren: the generated categories become ordinary ones with their
  // files; otherwise they are removed. True when there was no definition or
  // the row was deleted.
  bool DeleteGroupData(UINT id, bool keepChildren);

  bool IsGroupPending(UINT id);
  // Ids without a definition, and definitions already in the wished state,
  // are passed over; every change is stored and raises 102. False when a
  // needed store failed.
  bool SetGroupPending(UINT id, bool pending);
  bool SetGroupPending(const std::vector<UINT>& ids, bool pending);
  bool SetGroupsPending();
  // The definitions with a level that evaluates a variable template.
  bool SetVariableGroupsPending();
  // The definitions with an enabled tag level whose tag is in the set.
  bool SetDependingGroupsPending(const CBitVector& tags);
  // The definitions whose category patterns match the category.
  bool SetFilteredGroupsPending(UINT id);

  // Recalculates the category and writes the result. True only when both
  // the computation and the writing succeeded; only then is the pending
  // mark cleared.
  bool RefreshGroup(UINT id, VXDataGrouper::PFNCALLBACK callback, ULONG_PTR userValue,
                    const std::vector<UINT>* files);

  // Whether the keyword index of that keyword root stores its paths in upper
  // case: true unless the root has a definition whose first level does not
  // normalise. Lock-free, for callers that hold the catalogue lock: the rule
  // is published for the catalogue's keyword root at every change of the
  // cache.
  bool KeywordCaseInsensitive(UINT keywordRoot) const;

 protected:
  bool LoadCache();
  // Rebuilds the filter set of the definition of that category (all when 0).
  void CalculateGroupFilterOids(UINT id);
  // The category and its descendants lose the data-driven child and system bits.
  void RemoveDDChildFlag(UINT id);

 private:
  struct SEntry {
    DWORD Flags = 0;
    COleDateTime Stamp;
    VXDataGrouper::SData Data;
    CBitVector Filter;  // categories the level patterns match, without the root
  };

  CTZLLogfile* Log() const;
  // Under the lock: the ids whose entry selected answers true and whose pending bit differs from pending.
  template <typename Select>
  std::vector<UINT> CollectToMark(bool pending, Select select);
  bool MarkPending(const std::vector<UINT>& ids, bool pending, const char16_t* method);
  bool WriteRow(UINT id, const VXDataGrouper::SData& data, const DWORD* flags, const COleDateTime& stamp);
  // The category becomes a data-driven root; hand-made children go.
  void MakeDataDrivenRoot(UINT id);
  // Under the lock, after every change of the cache.
  void PublishKeywordCase();
  void RaiseEvent(UINT code, UINT id, UINT data2);

  CRKEngine5* m_engine;
  std::map<UINT, SEntry> m_cache;
  CCriticalSection m_cs;
  std::atomic<bool> m_anyFilters{false};
  // The keyword root's id shifted left by one, its case rule in bit 0 (1:
  // paths in upper case); 0 before the first publication.
  std::atomic<ULONGLONG> m_keywordCase{0};
};
