#include "engine/RKEngine5.h"


#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/VXEvent.h"
#include "base/VXEventQueue.h"
#include "base/VXProperty.h"
#include "engine/RKEngineUpdateQueue.h"
#include "engine/RKGeoLocationManager.h"
#include "engine/RKResultGuard.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFileTransform5.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/metabase/RKAnnoManager.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXMDTemplateManager.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/VXSettingsStore.h"

namespace {

constexpr int kEngineEventPriority = 100;
constexpr DWORD kEngineResultSuccess = 10001;
constexpr DWORD kEngineResultNotFound = 10020;
constexpr DWORD kEngineResultUnexpected = 10002;

}  // namespace

CRKEngine5::CRKEngine5() : m_catalog(std::make_unique<CRKCatalog>()) {
  m_db.SetLogFile(&m_log);
  SetupProperties();
  // ---- metadata store: made after the options, which it reads at once
  m_settings = std::make_unique<VXSettingsStore>();
  m_settings->SetLogFile(&m_log);
  m_metabase = std::make_unique<VXMetabase>(this);
  m_catalog->SetEngine(this);
  // ---- categories: the data-driven category manager lives as long as the engine
  m_dataGrouperOwned = std::make_unique<VXDataGrouperManager>(this);
  m_dataGrouperManager = m_dataGrouperOwned.get();
  // ---- relations: the one relation manager, opened and closed with the database
  m_relationManager = std::make_unique<CRKRelationManager>(this);
  // ---- the background update queue: disabled until started
  m_updateQueue = std::make_unique<CRKEngineUpdateQueue>(this);
  // ---- collections: made after the options, which name the collections
  m_collectionManager = std::make_unique<CRKCollectionManager>(this);
  // ---- metadata templates: the one template manager
  m_mdTemplateManager = std::make_unique<VXMDTemplateManager>(this);
  // ---- geo locations: the list lives in the database's settings
  m_geoLocationManager = std::make_unique<CRKGeoLocationManager>(this);
  // ---- annotations
  m_annoManager = std::make_unique<CRKAnnoManager>(this);
}

CRKEngine5::~CRKEngine5() {
  m_shuttingDown = true;
  // The store's workers use the catalogue and the category manager: they
  // end before anything they reach goes.
  m_metabase->StopWorkers();
  // ---- collections: the tree goes before the connection it would store through
  m_collectionManager.reset();
  m_catalog->Close();
  CloseBlobStores();
  m_db.Close();
}

CString CRKEngine5::GetTextOption(int id) const {
  const VXProperty* property = VXPGetProperty(id);
  if (!property || property->IsNull()) return CString();
  return property->GetString();
}

bool CRKEngine5::EQAdd(UINT group, UINT code, UINT data1, UINT data2, LPCWSTR text1, LPCWSTR text2,
                       DWORD /*flags*/) {
  if (!m_eventQueue) return false;
  VXEvent event(SEventID{group, code}, data1, data2, text1, text2, nullptr, kEngineEventPriority, 0);
  return m_eventQueue->RaiseEvent(&event);
}

bool CRKEngine5::IsReadOnly() const { return m_db.IsReadOnly(); }

bool CRKEngine5::UpdateQueueBusy() { return m_updateQueue->Busy(); }

DWORD CRKEngine5::GetFiles(CBitVector& files) { return m_catalog->GetFiles(files); }

// ---- categories

DWORD CRKEngine5::GetFullGroupName(UINT oid, CString& name, LPCWSTR separator, bool skipAutomatic) {
  return m_catalog->GetFullGroupName(oid, name, separator, skipAutomatic);
}

DWORD CRKEngine5::GetGroupParentsRecursive(UINT oid, CBitVector& parents) {
  return m_catalog->GetGroupParentsRecursive(oid, parents);
}

DWORD CRKEngine5::GetGroupChildrenRecursive(UINT oid, std::vector<UINT>& children) {
  return m_catalog->GetGroupChildrenRecursive(oid, children);
}

DWORD CRKEngine5::GetKeywordGroups(const CString& keyword, std::vector<UINT>& groups) {
  const bool found = m_catalog->GroupCacheGetKeywordGroups(CRKGroup5::CleanName(keyword, true), groups, true);
  return found ? kEngineResultSuccess : kEngineResultNotFound;
}

void CRKEngine5::InvalidateGroupCache(UINT oid, bool formulas) { m_catalog->GroupCacheInvalidate(oid, formulas); }

void CRKEngine5::InvalidateGroupKWCache(bool refill) { m_catalog->GroupCacheInvalidateKWCache(refill); }

int CRKEngine5::AttachBlobStoresForTesting(bool create) {
  return m_blobStores[eBlobFileTransforms - 1].Attach(u"b4trkc11", create, &m_db);
}

void CRKEngine5::CloseBlobStores() {
  for (CRKBlobStore& store : m_blobStores) store.Close();
}

DWORD CRKEngine5::GetFileTransforms(UINT fileId, CRKFileTransform5* transforms) {
  CRKBlobStore& store = m_blobStores[eBlobFileTransforms - 1];
  if (!store.HasOid(fileId)) {
    if (transforms) transforms->Transforms().clear();
    return kEngineResultNotFound;
  }
  // A failure here is a warning of the caller's, not an error.
  CTZLLogfile* log = nullptr;
  const DWORD result = rk::GuardedResult(log, __LINE__, [&]() -> DWORD {
    if (!transforms) return kEngineResultSuccess;
    CRKMemFile file(false, 8192, 4096);
    DWORD code = static_cast<DWORD>(CRKSQLite::MapRKERR(store.Get(fileId, file)));
    if (code == kEngineResultSuccess) {
      file.Rewind();
      if (!transforms->Load(file)) code = kEngineResultNotFound;
    }
    return code;
  });
  if (result != kEngineResultSuccess) m_log.AddWarning(result, 1, __LINE__, RK_SOURCE_FILE);
  return result;
}

DWORD CRKEngine5::SetFileTransforms(UINT fileId, const CRKFileTransform5* transforms, bool /*syncMetadata*/) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::SetFileTransforms", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedResult(&m_log, __LINE__, [&]() -> DWORD {
    CSQLiteTransaction transaction(&m_db, false, u"CRKEngine5::SetFileTransforms", __LINE__);
    // A change that cannot begin its transaction has changed nothing and says so.
    if (!transaction.BeginTrans(false, false)) return kEngineResultUnexpected;
    CRKBlobStore& store = m_blobStores[eBlobFileTransforms - 1];
    DWORD result = kEngineResultSuccess;
    if (transforms && !transforms->Transforms().empty()) {
      CRKMemFile file(false, 4096, 4096);
      if (!transforms->Store(file)) return kEngineResultUnexpected;
      result = static_cast<DWORD>(CRKSQLite::MapRKERR(store.Set(fileId, file, false)));
    } else {
      result = static_cast<DWORD>(CRKSQLite::MapRKERR(store.Delete(fileId)));
    }
    if (result != kEngineResultSuccess) return result;
    if (!transaction.Commit()) return kEngineResultUnexpected;
    EQAdd(kEventGroup, kEventFileTransforms, fileId, 0, nullptr, nullptr, 0);
    return result;
  });
}
