#pragma once
// The tree of collections of one open database: the table "col" of stored
// sets, the fixed tree of built-in collections, lookups by id, name and
// path, the file sets, and the invalidation when catalogue files change.
// One re-entrant lock guards the tree, the sets and the flags; database
// transactions are begun before it is taken.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "base/BitVector.h"
#include "base/VXCriticalSection.h"
#include "engine/RKEngineExport.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKCollection;
class CRKEngine5;

class RKENGINE_API CRKCollectionManager {
 public:
  // Built-in collections double as types: the type is the id.
  enum EType : int {
    eTypeNone = 0,
    eTypeRoot = 1,
    eTypeBookmarks = 2,
    eTypeProtected = 4,
    eTypePendingWB = 5,
    eTypeFlagRoot = 10,
    eTypeFlagOn = 11,
    eTypeFlagOff = 12,
    eTypeFlagNone = 13,
    eTypeDotRoot = 30,
    eTypeDotRed = 31,
    eTypeDotGreen = 32,
    eTypeDotBlue = 33,
    eTypeDotNone = 34,
    eTypePinRoot = 50,
    eTypePinRed = 51,
    eTypePinGreen = 52,
    eTypePinBlue = 53,
    eTypePinNone = 54,
    eTypeAddedRoot = 70,
    eTypeUpdatedRoot = 90,
    eTypeViewedRoot = 110,
    eTypeRatingRoot = 10000,
    eTypeRatingNone = 10006,
    eTypeRatingReject = 10007,
    eTypeLabelRoot = 11000,
    eTypeLabelNone = 11001,
    eTypeRelationRoot = 100000,
    eTypeRelationMaster = 100001,
    eTypeRelationVersion = 100002,
    eTypeAnnoRoot = 200000,
  };

  // The stored form of one collection: a row of "col".
  struct SCollection {
    int Id = 0;
    int ParentId = 0;
    DWORD Flags = 0;
    COleDateTime TimeStamp;
    int OwnerOid = 0;
    std::vector<UINT> Oids;  // ascending
  };

  explicit CRKCollectionManager(CRKEngine5* engine);
  ~CRKCollectionManager();
  CRKCollectionManager(const CRKCollectionManager&) = delete;
  CRKCollectionManager& operator=(const CRKCollectionManager&) = delete;

  // Engine result codes: 10001 success.
  DWORD Create();
  DWORD Open();
  void Close();

  bool StoreCollection(int id);
  // Writes every collection marked modified.
  bool StoreAll();

  // Null when unknown; a stale collection is recalculated unless asked not to.
  CRKCollection* GetCollection(int id, bool noRecalc = false);
  const CRKCollection* GetCollection(int id, bool noRecalc = false) const;
  bool GetCollection(int id, CRKCollection& copy, bool noRecalc);
  // The child of the parent with the name: display names (ignoring case)
  // under the label and relation roots, invariant names elsewhere. 0 when none.
  int GetCollection(int parentId, LPCWSTR name, bool noRecalc);
  int GetCollection(int parentId, const CString& name, bool noRecalc);
  // The collection at a path of names separated by "|"; an empty path is the root.
  int GetCollection(LPCWSTR path, bool noRecalc, bool invariantNames);
  void GetCollections(std::vector<int>& ids);
  bool GetCollectionChildren(int id, std::vector<int>& ids, bool recursive);
  CString GetCollectionName(int id, bool invariant);
  CString GetCollectionDesc(int id);
  CString GetCollectionQualifiedName(int id, const CString& separator);
  bool GetQualifiedCollectionName(int id, CString& name, TCHAR separator, bool invariant, bool withRoot);
  EType GetCollectionType(int id);
  static CString GetCollectionTypeName(EType type);
  bool CollectionMutable(int id);
  static int CollectionForRating(double rating);
  int CollectionForLabel(const CString& label);

  bool GetCollectionOids(int id, std::vector<UINT>& oids, bool flag = false);
  bool GetCollectionOids(int id, CBitVector& oids, bool flag = false);
  bool SetCollectionOids(int id, const std::vector<UINT>& oids, bool store);
  bool SetCollectionOids(int id, const CBitVector& oids, bool store);
  bool CollectionAddFile(int id, UINT oid, bool store);
  bool CollectionAddFiles(int id, const std::vector<UINT>& oids, bool store);
  bool CollectionRemoveFiles(int id, const std::vector<UINT>& oids, bool store);
  bool CollectionContainsFile(int id, UINT oid);
  // A membership test that also tells whether the collection is known and
  // its files can be changed, in one look-up under the lock (a stale
  // collection is calculated first): what a script's test of one file asks.
  enum class EFileMembership { eUnknown, eNotMutable, eOut, eIn };
  EFileMembership FileMembership(int id, UINT oid);
  bool CollectionNeedsRecalc(int id, bool recalculateNow);
  bool CollectionRecalc(int id);
  // Tests only: CollectionRecalc of the id answers false without looking,
  // and counts how often it did (0 lets every collection through again).
  void FailRecalcForTesting(int id) { m_failRecalcForTesting = id; }
  int RecalcRefusalsForTesting() const { return m_recalcRefusalsForTesting; }
  bool CollectionSetNeedsRecalc(int id, bool needsRecalc);

  void InvalidateCollection(int id, bool recalculateNow, bool recurse);
  void InvalidateCollections(bool recalculateNow);
  void OnFileAdd(UINT oid);
  // kind: the update kinds of the engine's file store (1, 2, 4, 16, ...).
  void OnFileUpdate(UINT oid, UINT kind);
  // 10001 on success, 10000 when the transaction cannot begin or a store
  // fails (the sets already changed in memory stay changed and marked).
  DWORD OnFileRemove(UINT oid);
  DWORD OnFileRemove(const std::vector<UINT>& oids);

  // ---- file states: bookmark, protection, flag, colour dot and pins
  // The states of one file.
  struct SFileData {
    EType Flag = eTypeFlagNone;
    bool Bookmark = false;
    bool Protected = false;
    EType Dot = eTypeDotNone;
    bool RedPin = false;
    bool GreenPin = false;
    bool BluePin = false;
  };
  // The propagation bits of relation definitions along which a state
  // follows a file's versions.
  enum : UINT {
    eAttrBookmark = 0x400,
    eAttrFlag = 0x800,
    eAttrDot = 0x1000,
    eAttrPin = 0x2000,
    eAttrProtection = 0x40000,
  };
  // The pins of SetPin: 1 takes every pin off; the others are a mask.
  enum : UINT { ePinsClear = 1, ePinsRed = 2, ePinsGreen = 4, ePinsBlue = 8 };

  // An empty list does nothing. False when the transaction cannot begin or
  // a changed collection could not be stored; a collection that was not
  // stored stays marked modified, so that the next StoreAll writes it.
  bool SetBookmark(const std::vector<UINT>& files, bool set, bool withVersions);
  bool SetProtection(const std::vector<UINT>& files, bool set, bool withVersions);
  // 11 on, 12 off, 13 neither; other values change nothing.
  bool SetFlag(const std::vector<UINT>& files, EType flag, bool withVersions);
  // 31, 32, 33 one dot; 34 none; other values change nothing.
  bool SetDot(const std::vector<UINT>& files, EType dot, bool withVersions);
  // exclusive: the pins not in the mask are taken off too.
  bool SetPin(const std::vector<UINT>& files, UINT pins, bool exclusive, bool withVersions);

  // The readers expect the built-in collections (an open manager).
  void GetFileFlag(UINT oid, EType& flag);
  bool GetFileBookmark(UINT oid);
  bool GetFileProtection(UINT oid);
  void GetFileDot(UINT oid, EType& dot);
  void GetFilePins(UINT oid, bool& red, bool& green, bool& blue);
  // False when a stale collection needs a transaction that cannot begin
  // (with noWait: within 10 ms).
  bool GetFileData(UINT oid, SFileData& data, bool noWait);
  bool FileInCollection(int id, UINT oid, bool noRecalc);
  // The members among the files, in list order; false when there is no such collection.
  bool FilesInCollection(int id, const std::vector<UINT>& oids, std::vector<UINT>& members, bool noRecalc);
  bool FilesInCollection(int id, const CBitVector& oids, CBitVector& members, bool noRecalc);
  // The collections below the given one that hold the file, as a set of
  // collection ids: the deepest ones only.
  bool GetFileCollections(UINT oid, int id, CBitVector& collections);
  // Adds the target to every collection that holds the source (stored and
  // label collections; computed ones are invalidated). With propagate, the
  // target's versions get the same and every modified collection is stored.
  void Copy(UINT source, UINT target, bool propagate);
  // The copy's memberships to a file just copied from the source, as Copy
  // with propagate; within the calling thread's batch they are held and
  // handed on once for all the batch's copies (see CRowBatch).
  void CopyToCopiedFile(UINT source, UINT target);

  // Within a file operation, on the thread that runs it: the rows its
  // stores write are held and written once each when the outermost batch
  // ends, inside the operation's transaction, each as its last store built
  // it. Everything else a store does (the events, the none sets marked
  // stale) happens at the store. The rows of an inner scope that is undone
  // go with it, as its writes would have; a batch that ends by an exception
  // writes nothing (the transaction rolls back). A held row that cannot be
  // written leaves its collection marked modified for the next StoreAll.
  // Outside a transaction, and while another thread's batch holds rows of
  // the manager, the stores write at once.
  //
  // The same batch holds the memberships its copies hand on
  // (CopyToCopiedFile) and hands them on once for all of them, before the
  // held rows are written, as per-file copies in their order would have
  // left them. The rules:
  // - The first copy held makes every set fresh, as its own lookups would
  //   have; the later copies' files leave the sets stale as they always did.
  // - At the end each collection is made fresh once (or, deferred by
  //   background work, keeps the first copy's set), then takes every held
  //   copy's target whose source it holds, in the copies' order, each
  //   target's versions right after it; then one StoreAll. A row that
  //   cannot be written leaves its collection marked modified, as a store
  //   per copy did: the operation goes on and commits.
  // - A copy held in a scope that is undone (its file's step failed) is
  //   dropped with the scope, never handed on; one released goes to the
  //   scope around it. Copies held in a transaction that ended early are
  //   dropped: their targets went with it.
  // - Anything on the batch's thread that reads or changes files'
  //   memberships through the manager's calls (the file states, the sets
  //   of files, a removal, another copy) first has the held copies handed
  //   on, so it sees what per-file copies would have left; those are kept
  //   marked in memory and stored at the end, so that a failed step of the
  //   reader cannot take their rows along.
  // - Other threads see the copies' memberships once the batch ends.
  class RKENGINE_API CRowBatch {
   public:
    explicit CRowBatch(CRKCollectionManager& manager);
    ~CRowBatch();
    CRowBatch(const CRowBatch&) = delete;
    CRowBatch& operator=(const CRowBatch&) = delete;

   private:
    CRKCollectionManager& m_manager;
    CRKCollectionManager* m_outer;
    bool m_holding = false;
  };

  CRKEngine5* Engine() const { return m_engine; }
  CRKCollection* GetRoot() const { return m_root; }
  VXCriticalSection& CriticalSection() const { return m_cs; }

 protected:
  // ---- files and thumbnails through the engine: copies and moves hand a
  // file's memberships on through InnerCopy.
  friend class CRKEngine5;
  bool Store(const SCollection& record);
  bool Load(int id, SCollection& record);
  // ---- file states
  void InnerGetFileCollections(UINT oid, CRKCollection* collection, CBitVector& collections);
  void InnerCopy(UINT source, UINT target, bool propagate);

 private:
  // A file's memberships to hand on: the source's to the target.
  struct SCopyPair {
    UINT Source = 0;
    UINT Target = 0;
  };
  // Every pair's memberships, in their order, each collection made fresh
  // once; with propagate, each target's versions given the target's right
  // after it; with store, one store of every modified collection at the
  // end. Without pairs every set is only made fresh.
  void CopyMembers(const std::vector<SCopyPair>& given, bool propagate, bool store);
  // A held copy: the pair and the scope level it was held in.
  struct SHeldCopy {
    SCopyPair Pair;
    int Level = 0;
  };
  // The level of the calling thread's open scope when its batch can hold
  // what is stored or copied now (m_heldLock held), noted for its scope
  // notices; 0 when it cannot.
  int HoldingLevel();
  bool HoldCopy(UINT source, UINT target);
  // The held copies handed on now (on the batch's thread); stored only at
  // the batch's end, with what earlier ones left in memory.
  void ApplyHeldCopies(bool atEnd);
  // ApplyHeldCopies when the calling thread's batch is this manager's.
  void SettleHeldCopies();
  CRKCollection* AddBuiltIn(CRKCollection* parent, int id, DWORD flags, const std::vector<UINT>* oids = nullptr);
  CRKCollection* AddStored(CRKCollection* parent, int id);
  // The collection with the id in the tree, as the tree's FindGroup finds it
  // (m_cs held); null when there is none.
  CRKCollection* FindCollection(int id) const;
  DWORD RemoveFromAll(const CBitVector& oids);
  bool StoreRow(int id, int parentId);
  // The members, the set recalculated first when stale; false when there is no such collection.
  bool FreshOids(int id, CBitVector& oids);
  // A row a batch holds: the scope level and transaction it was built in.
  // A collection's row holds its set as the set (Members): the list of ids
  // is made only for the row that is written, not at every store.
  struct SHeldRow {
    SCollection Record;
    int Level = 0;
    std::optional<CBitVector> Members;
  };
  // The record stored, its ids those of members when given; the record's time the store's.
  bool StoreRecord(const SCollection& record, const CBitVector* members);
  // True when the row was taken by the calling thread's batch.
  bool HoldRow(const SCollection& record, const CBitVector* members);
  // The row written by INSERT OR REPLACE, its time the record's, its ids
  // those of members when given.
  bool WriteRow(const SCollection& record, const CBitVector* members);
  void OnHeldScopeEnd(DWORD thread, ULONGLONG transaction, int level, bool undone);
  // Takes out the held rows of the collections that are at the level or
  // deeper, among the rows before end (m_heldLock held).
  void DropHeldRowsOf(const std::set<int>& ids, int level, size_t end = SIZE_MAX);
  void WriteHeldRows();
  // No background work waiting and no pause of it running.
  bool QueueIdle();
  // ---- file states
  // The files with the versions along the attribute bit, and the
  // collections' changes with their stores.
  bool ChangeFileStates(LPCWSTR tracker, const std::vector<UINT>& files, UINT attribute, bool withVersions,
                        const std::vector<int>& add, const std::vector<int>& remove, int noneSet);

  CRKEngine5* m_engine;
  CRKCollection* m_root;
  mutable VXCriticalSection m_cs;
  // The held rows, oldest first, of one thread's transaction; their own lock,
  // since the scope notices come with the database's locks held.
  std::mutex m_heldLock;
  std::vector<SHeldRow> m_heldRows;
  std::vector<SHeldCopy> m_heldCopies;  // oldest first
  // Copies were handed on before the batch's end and wait for its store.
  bool m_heldCopiesSettled = false;
  DWORD m_heldThread = 0;
  ULONGLONG m_heldTransaction = 0;
  ULONGLONG m_heldScopeToken = 0;
  std::atomic<int> m_failRecalcForTesting{0};
  std::atomic<int> m_recalcRefusalsForTesting{0};
};
