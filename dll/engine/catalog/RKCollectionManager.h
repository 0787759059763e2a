#pragma once
// The tree of collections of one open database: the table "col" of stored
// sets, the fixed tree of built-in collections, lookups by id, name and
// path, the file sets, and the invalidation when catalogue files change.
// One re-entrant lock guards the tree, the sets and the flags; database
// transactions are begun before it is taken.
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
    eTypeDotRoot = 30,
    eTypePinRoot = 50,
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
  bool CollectionNeedsRecalc(int id, bool recalculateNow);
  bool CollectionRecalc(int id);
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

  CRKEngine5* Engine() const { return m_engine; }
  CRKCollection* GetRoot() const { return m_root; }
  VXCriticalSection& CriticalSection() const { return m_cs; }

 protected:
  bool Store(const SCollection& record);
  bool Load(int id, SCollection& record);

 private:
  CRKCollection* AddBuiltIn(CRKCollection* parent, int id, DWORD flags, const std::vector<UINT>* oids = nullptr);
  CRKCollection* AddStored(CRKCollection* parent, int id);
  DWORD RemoveFromAll(const CBitVector& oids);
  bool StoreRow(int id, int parentId);
  // No background work waiting and no pause of it running.
  bool QueueIdle();

  CRKEngine5* m_engine;
  CRKCollection* m_root;
  mutable VXCriticalSection m_cs;
};
