#pragma once
// The engine: owner of the database connection, the log, the catalogue and
// the engine's own blob stores, and the place where its parts put their
// events. Its options are the properties of its handler base, by id.
#include <memory>
#include <vector>

#include "base/RKBase.h"
#include "base/TZLLogfile.h"
#include "base/VXPropertyHandler.h"
#include "engine/RKEngineExport.h"
#include "sq/RKBlobStore.h"
#include "sq/RKSQLite.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CBitVector;
class CRKCatalog;
class CRKFileTransform5;
class VXDataGrouperManager;
class VXEventQueue;
class VXMetabase;

class RKENGINE_API CRKEngine5 : public CRKBase, public VXPropertyHandler {
 public:
  // Texts of the special categories (container 3).
  enum : int {
    eOptAllDescription = 5000,
    eOptBuilderDescription = 5010,
    eOptBuilderName = 5011,
    eOptKeywordsDescription = 5020,
    eOptKeywordsName = 5021,
  };
  // The engine's blob stores by number.
  enum : int { eBlobFileTransforms = 5, eBlobStoreCount = 6 };
  // A file's transforms were stored or removed: group 10000, code 240, the file id.
  static constexpr UINT kEventGroup = 10000;
  static constexpr UINT kEventFileTransforms = 240;

  CRKEngine5();
  ~CRKEngine5() override;
  CRKEngine5(const CRKEngine5&) = delete;
  CRKEngine5& operator=(const CRKEngine5&) = delete;

  CTZLLogfile* Log() { return &m_log; }
  CRKSQLite& DB() { return m_db; }
  CRKCatalog& Catalog() { return *m_catalog; }

  // Not owned; null (no events) until set.
  void SetEventQueue(VXEventQueue* queue) { m_eventQueue = queue; }
  VXEventQueue* EventQueue() const { return m_eventQueue; }
  // An event of priority 100 on the queue; false when there is none. The
  // event record has no flag word, so the flags travel no further.
  bool EQAdd(UINT group, UINT code, UINT data1, UINT data2, LPCWSTR text1, LPCWSTR text2, DWORD flags);

  // The database cannot be written: the connection was opened read-only.
  bool IsReadOnly() const;
  // A text option; empty when the option is not a text or is null.
  CString GetTextOption(int id) const;

  DWORD GetFiles(CBitVector& files);
  // 10020 (and an emptied list) when the file has no stored transforms;
  // without a list only the presence is asked.
  DWORD GetFileTransforms(UINT fileId, CRKFileTransform5* transforms);
  // A null or empty list removes the file's transforms.
  DWORD SetFileTransforms(UINT fileId, const CRKFileTransform5* transforms, bool syncMetadata);

  // ---- categories: names, the tree and the category cache, through the catalogue
  DWORD GetFullGroupName(UINT oid, CString& name, LPCWSTR separator = nullptr, bool skipAutomatic = false);
  DWORD GetGroupParentsRecursive(UINT oid, CBitVector& parents);
  // Appends the descendants to the list (not cleared first).
  DWORD GetGroupChildrenRecursive(UINT oid, std::vector<UINT>& children);
  // The keyword categories of a keyword path (cleaned as category names are,
  // vertical bars kept): 10001 when there is one, else 10020.
  DWORD GetKeywordGroups(const CString& keyword, std::vector<UINT>& groups);
  // Id 0 without formulas: every cached category file set; with formulas,
  // those of the formula categories and their ancestors.
  void InvalidateGroupCache(UINT oid, bool formulas);
  void InvalidateGroupKWCache(bool refill);
  // The data-driven category manager; null while there is none, and then
  // the keyword index ignores case.
  VXDataGrouperManager* DataGrouperManager() const { return m_dataGrouperManager; }
  VXMetabase& Metabase() { return *m_metabase; }

  // The engine's blob stores are attached by opening a database; until
  // that exists, tests attach them on the open connection.
  int AttachBlobStoresForTesting(bool create);
  void CloseBlobStores();

 private:
  void SetupProperties();

  CTZLLogfile m_log;
  CRKSQLite m_db;
  VXEventQueue* m_eventQueue = nullptr;
  std::unique_ptr<CRKCatalog> m_catalog;
  // ---- categories
  std::unique_ptr<VXMetabase> m_metabase;
  VXDataGrouperManager* m_dataGrouperManager = nullptr;
  CRKBlobStore m_blobStores[eBlobStoreCount];
};
