#pragma once
// One node of the engine's tree of collections: a named set of file ids.
// Stored collections are filled by hand; the others are computed from the
// database on demand. Changes elsewhere only mark a collection stale; the
// next reader that finds the mark recalculates it. Every collection of a
// tree shares the lock of its manager.
#include <functional>
#include <vector>

#include "base/BitVector.h"
#include "base/VXGroupBase.h"
#include "engine/RKEngineExport.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKCollectionManager;

class RKENGINE_API CRKCollection : public VXGroupBase {
 public:
  enum : DWORD {
    eFlagNeedsRecalc = 0x01,
    eFlagDynamic = 0x02,
    eFlagModified = 0x04,
    eFlagMutable = 0x08,
    eFlagStatic = 0x10,
  };
  enum EDateRange {
    eRangeToday = 1,
    eRangeYesterday = 2,
    eRangeThisWeek = 3,
    eRangeLastWeek = 4,
    eRangeThisMonth = 5,
    eRangeLastMonth = 6,
    eRangeLastThreeMonths = 7,
  };
  // Events of these collections: group 600 codes 1 and 2 (a calculation
  // starts, ends), 3 (invalidated, the id); group 10000 code 400 (a
  // calculation changed the set, the id); group 110 code 0 (engine activity).
  enum : UINT {
    eEventGroupCollection = 600,
    eEventCalcStart = 1,
    eEventCalcEnd = 2,
    eEventInvalidated = 3,
    eEventGroupEngine = 10000,
    eEventChanged = 400,
    eEventLabelsRebuilt = 401,
    eEventGroupActivity = 110,
  };

  struct SData {
    COleDateTime TimeStamp;
    DWORD Flags = 0;
    int RelationDefOid = 0;
    CBitVector Oids;
    int AnnoLevel = 0;
    int AnnoClass = 0;
    CString ClassData;
    CString Tag;
    bool NeverCalculated = true;
  };

  CRKCollection(CRKCollectionManager* manager, int id, DWORD flags, const std::vector<UINT>* oids = nullptr);
  CRKCollection(const CRKCollection& other);
  CRKCollection& operator=(const CRKCollection& other);
  ~CRKCollection() override;

  CRKCollection* CreateInstance() const;
  VXGroupBase* Clone() const override;

  // The members, recalculated first when stale (ascending in the list).
  void GetOids(CBitVector& oids);
  void GetOids(std::vector<UINT>& oids);
  void AddFile(UINT oid, bool store);
  void AddFiles(const std::vector<UINT>& oids, bool store);
  void RemoveFile(UINT oid, bool store);
  void RemoveFiles(const std::vector<UINT>& oids, bool store);
  void ToggleFile(UINT oid, bool store);
  void ToggleFiles(const std::vector<UINT>& oids, bool store);

  // Writes the row through the manager. The modified mark stays when the
  // row could not be written, so that a later StoreAll writes it.
  virtual bool Store();
  void Invalidate(bool recalculateNow, bool recurse);
  // Invalidate(false, false) would change nothing and raise nothing: a
  // static set already clear of the mark, or a stale one that is not
  // dynamic. Asked under the manager's lock.
  bool InvalidatedAlready() const {
    return (m_data.Flags & eFlagStatic) ? !(m_data.Flags & eFlagNeedsRecalc)
                                        : (m_data.Flags & (eFlagNeedsRecalc | eFlagDynamic)) == eFlagNeedsRecalc;
  }
  virtual void Calculate(bool force);
  virtual void InnerCalculate(bool force);

  bool NeedsRecalc() const;
  bool IsDynamic() const;
  bool IsMutable() const;
  bool ContainsFile(UINT oid);

  SData& Data() { return m_data; }
  const SData& Data() const { return m_data; }
  CRKCollectionManager* Manager() const { return m_manager; }
  void SetName(const CString& name) { m_strName = name; }
  void SetDesc(const CString& desc) { m_strDesc = desc; }

  // While one lives on a thread, the date sets of one kind of history that
  // are stale together take their members from one pass over the history
  // of all their ranges: the first of them calculated reads it and keeps the
  // others' sets for their own calculations, which raise what they always
  // raise. For lookups inside one transaction in which this thread writes no
  // history (a file's memberships handed on to its copy); without an open
  // transaction, or inside another batch of the manager, it does nothing.
  class RKENGINE_API CDateSetBatch {
   public:
    explicit CDateSetBatch(CRKCollectionManager& manager);
    ~CDateSetBatch();
    CDateSetBatch(const CDateSetBatch&) = delete;
    CDateSetBatch& operator=(const CDateSetBatch&) = delete;

   private:
    friend class CRKCollection;
    // A set filled for a range of a kind, with the range's bounds in UTC.
    struct SKept {
      bool held = false;
      DATE fromUtc = 0;
      DATE toUtc = 0;
      CBitVector oids;
    };
    static constexpr int kKinds = 3;
    static constexpr int kRanges = 7;

    CRKCollectionManager& m_manager;
    CDateSetBatch* m_outer;
    ULONGLONG m_transaction = 0;
    bool m_active = false;
    SKept m_kept[kKinds][kRanges];
  };

  // The local time the date collections count from; tests set their own
  // clock (an empty function restores the system clock).
  static COleDateTime Now();
  static void SetClockForTesting(std::function<COleDateTime()> clock);

 protected:
  void CalcFileHist(int historyType, EDateRange range);
  void CalcPendingWB();
  void CalcNoneSet();
  // ---- computed by rating, label, relation and annotation
  void CalcRating();
  void CalcLabel();
  void CalcRelations();
  void CalcAnno();

 private:
  void MarkChangedAndStore(bool changed, bool store);
  // The calling thread's batch for the manager while the transaction it
  // was opened in lasts; null otherwise.
  static CDateSetBatch* ActiveDateSetBatch(CRKCollectionManager& manager);

  CRKCollectionManager* m_manager;
  SData m_data;
};
