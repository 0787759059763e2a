#include "engine/core/RKEngine5.h"

#include <algorithm>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/VXEvent.h"
#include "base/VXEventQueue.h"
#include "base/VXProperty.h"
#include "base/VXFileSemaphore.h"
#include "base/VXFileSystem.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/history/RKFileHistory.h"
#include "engine/caches/ThumbCache.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/query/RKQueryManager.h"
#include "engine/query/RKSortDefinition.h"
#include "engine/query/RKSorterNameKeys.h"
#include "win32/Sync.h"
#include "engine/scan/RKEngineFolderSweeper.h"
#include "engine/scan/RKEngineIdleDelegate.h"
#include "engine/scan/RKEngineQueueMonitor.h"
#include "engine/places/RKGeoLocationManager.h"
#include "engine/core/RKResultGuard.h"
#include "engine/history/RKTimeline.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFileTransform5.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/metabase/RKAnnoManager.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXMDTemplateManager.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXThesaurus.h"
#include "sq/VXSettingsStore.h"

namespace {

constexpr int kEngineEventPriority = 100;
constexpr UINT kFileSystemEventGroup = 300;
constexpr DWORD kEngineResultSuccess = 10001;
constexpr DWORD kEngineResultNotFound = 10020;

}  // namespace

CRKEngine5::CRKEngine5() : CRKEngine5(nullptr, nullptr, nullptr) {}

CRKEngine5::CRKEngine5(CTZLLogfile* log, VXPlugInManager* plugInManager, VXFileSystem* fileSystem)
    : m_log(log ? *log : m_ownLog), m_catalog(std::make_unique<CRKCatalog>()) {
  // The options first: every part made below reads them at once.
  SetupProperties();
  m_db.SetLogFile(&m_log);
  m_semaphore = std::make_unique<VXFileSemaphore>(&m_log);
  m_plugInManager = plugInManager;
  UpdateMDTHMExtensions();
  // ---- attribute database: lives as long as the engine
  m_simpleDB = std::make_unique<VXSimpleDB>(this);
  m_catalog->SetEngine(this);
  m_settings = std::make_unique<VXSettingsStore>();
  m_settings->SetLogFile(&m_log);
  // ---- engine object: the queue runs from here to the destructor; the
  // file system's monitor reports through it as group 300
  m_fileSystem = fileSystem;
  m_ownEventQueue = std::make_unique<VXEventQueue>();
  m_ownEventQueue->BeginInvoke(THREAD_PRIORITY_BELOW_NORMAL, false);
  m_eventQueue = m_ownEventQueue.get();
  if (m_fileSystem) m_fileSystem->SetEventQueue(m_eventQueue, kFileSystemEventGroup);
  m_cacheManager = std::make_unique<CRKCacheManager>();
  // ---- query manager: after the cache manager, before the relation manager
  m_queryManager = std::make_unique<CRKQueryManager>();
  // ---- relations: the one relation manager, opened and closed with the database
  m_relationManager = std::make_unique<CRKRelationManager>(this);
  // ---- annotations
  m_annoManager = std::make_unique<CRKAnnoManager>(this);
  // ---- categories: the data-driven category manager lives as long as the engine
  m_dataGrouperOwned = std::make_unique<VXDataGrouperManager>(this);
  m_dataGrouperManager = m_dataGrouperOwned.get();
  // ---- geo locations: the list lives in the database's settings
  m_geoLocationManager = std::make_unique<CRKGeoLocationManager>(this);
  // ---- metadata templates: the one template manager
  m_mdTemplateManager = std::make_unique<VXMDTemplateManager>(this);
  // ---- metadata store: made after the options, which it reads at once
  m_metabase = std::make_unique<VXMetabase>(this);
  // ---- the background update queue: disabled until started
  m_updateQueue = std::make_unique<CRKEngineUpdateQueue>(this);
  // ---- collections: made after the options, which name the collections
  m_collectionManager = std::make_unique<CRKCollectionManager>(this);
  m_sorterNameKeys = std::make_unique<CRKSorterNameKeys>();
  // ---- background threads of an open database: made here, started with the background work
  m_idleDelegate = std::make_unique<CRKEngineIdleDelegate>(this);
}

namespace {

// One owned part goes; whatever it throws must not keep the next from going.
template <typename Owned>
void EngineDestroyGuarded(CTZLLogfile* log, Owned& owned) {
  try {
    owned.reset();
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
}

// A background thread ends for good before anything it uses goes.
void EngineDestroyStopThread(VXDelegate* thread) {
  if (!thread) return;
  thread->KillAndWait(INFINITE);
  thread->WaitForThreadEnd(INFINITE);
}

}  // namespace

CRKEngine5::~CRKEngine5() {
  CTZLogfileMethodTracker tracker(&m_log, 0, u"CRKEngine5::~CRKEngine5", __LINE__, RK_SOURCE_FILE);
  m_shuttingDown = true;
  // Threads first: nothing they use may go while they run.
  // ---- background threads of an open database: the idle delegate first
  EngineDestroyStopThread(m_idleDelegate.get());
  if (m_fileSystem) m_fileSystem->SetEventQueue(nullptr, kFileSystemEventGroup);
  if (m_ownEventQueue) m_ownEventQueue->KillAndWait(INFINITE);
  // The scanner, then the two a Close left running (or that no Close stopped).
  EngineDestroyStopThread(m_folderScanner.get());
  EngineDestroyStopThread(m_queueMonitor.get());
  EngineDestroyStopThread(m_folderSweeper.get());
  // The store's workers use the catalogue and the category manager.
  m_metabase->StopWorkers();
  CRKSortDefinition::FreeTVRKPSortDefinition(m_sortDefinitions);
  CTZLLogfile* log = &m_log;
  EngineDestroyGuarded(log, m_idleDelegate);
  EngineDestroyGuarded(log, m_folderScanner);
  // The file history's writer stores what is buffered through the catalogue and the connection.
  EngineDestroyGuarded(log, m_fileHistory);
  EngineDestroyGuarded(log, m_collectionManager);
  EngineDestroyGuarded(log, m_timeline);
  EngineDestroyGuarded(log, m_thesaurus);
  EngineDestroyGuarded(log, m_cacheManager);
  EngineDestroyGuarded(log, m_queryManager);
  EngineDestroyGuarded(log, m_mdTemplateManager);
  m_dataGrouperManager = nullptr;
  EngineDestroyGuarded(log, m_dataGrouperOwned);
  EngineDestroyGuarded(log, m_relationManager);
  EngineDestroyGuarded(log, m_annoManager);
  EngineDestroyGuarded(log, m_geoLocationManager);
  EngineDestroyGuarded(log, m_queueMonitor);
  EngineDestroyGuarded(log, m_folderSweeper);
  EngineDestroyGuarded(log, m_updateQueue);
  EngineDestroyGuarded(log, m_thumbCache);
  EngineDestroyGuarded(log, m_simpleDB);
  try {
    m_catalog->Close();
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  EngineDestroyGuarded(log, m_catalog);
  EngineDestroyGuarded(log, m_settings);
  m_eventQueue = nullptr;
  EngineDestroyGuarded(log, m_ownEventQueue);
  EngineDestroyGuarded(log, m_metabase);
  if (m_semaphore && m_semaphore->IsLocked()) m_semaphore->UnlockFile();
  EngineDestroyGuarded(log, m_semaphore);
  CloseBlobStores();
  m_db.Close();
}

CRKSorterNameKeys& CRKEngine5::SorterNameKeys() const { return *m_sorterNameKeys; }

CRKTimeline* CRKEngine5::Timeline() const {
  if (m_timeline) m_timeline->WaitForLoad();
  return m_timeline.get();
}

void CRKEngine5::CreateTimelineForTesting() {
  if (!m_timeline) m_timeline = std::make_unique<CRKTimeline>(this);
}

VXThesaurus& CRKEngine5::CreateThesaurusForTesting() {
  if (!m_thesaurus) m_thesaurus = std::make_unique<VXThesaurus>(this, true);
  return *m_thesaurus;
}

VXMetabase& CRKEngine5::Metabase() {
  m_metabase->IsReady(true);
  return *m_metabase;
}

VXThesaurus* CRKEngine5::Thesaurus() const {
  if (m_metabase) m_metabase->IsReady(true);
  return m_thesaurus.get();
}

CString CRKEngine5::GetTextOption(int id) const {
  const VXProperty* property = VXPGetProperty(id);
  if (!property || property->IsNull()) return CString();
  return property->GetString();
}

bool CRKEngine5::EQAdd(UINT group, UINT code, UINT data1, UINT data2, LPCWSTR text1, LPCWSTR text2,
                       DWORD flags) {
  VXEventQueue* queue = EventQueue();
  if (!queue) return false;
  VXEvent event(SEventID{group, code}, data1, data2, text1, text2, nullptr, kEngineEventPriority, flags);
  return queue->RaiseEvent(&event);
}

bool CRKEngine5::EQAddEach(std::initializer_list<SEventData> events) {
  VXEventQueue* queue = EventQueue();
  if (!queue) return false;
  VXEvent event(SEventID{}, 0, 0, nullptr, nullptr, nullptr, kEngineEventPriority, 0);
  bool raised = true;
  for (const SEventData& data : events) {
    event.ID() = SEventID{data.group, data.code};
    event.Data1() = data.data1;
    event.Data2() = data.data2;
    raised = queue->RaiseEvent(&event) && raised;
  }
  return raised;
}

void CRKEngine5::SetEventQueue(VXEventQueue* queue) {
  VXCriticalSectionLock lock(&m_queueListenersLock);
  VXEventQueue* before = m_eventQueue.exchange(queue, std::memory_order_acq_rel);
  if (before == queue) return;
  // Removing waits for a delivery to the listener that is still running.
  for (VXEventQueueListener* listener : m_queueListeners) {
    if (before) before->RemoveListener(listener);
    if (queue) queue->AddListener(listener);
  }
}

bool CRKEngine5::JoinEventQueue(VXEventQueueListener* listener) {
  if (!listener) return false;
  VXCriticalSectionLock lock(&m_queueListenersLock);
  if (std::find(m_queueListeners.begin(), m_queueListeners.end(), listener) == m_queueListeners.end())
    m_queueListeners.push_back(listener);
  VXEventQueue* queue = EventQueue();
  return queue && queue->AddListener(listener);
}

void CRKEngine5::LeaveEventQueue(VXEventQueueListener* listener) {
  VXCriticalSectionLock lock(&m_queueListenersLock);
  std::erase(m_queueListeners, listener);
  if (VXEventQueue* queue = EventQueue()) queue->RemoveListener(listener);
}

bool CRKEngine5::IsReadOnly() const { return m_db.IsReadOnly(); }

// Busy first: it ends a pause that has run out, which Paused alone would still report.
bool CRKEngine5::UpdateQueueBusy() { return m_updateQueue && (m_updateQueue->Busy() || m_updateQueue->Paused()); }

ULONGLONG CRKEngine5::GetTickCount64() const {
  const ULONGLONG tick = m_tickForTesting.load(std::memory_order_relaxed);
  return tick != 0 ? tick : ::GetTickCount64();
}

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
  // The stores that removing or copying a file writes to: transforms and thumbnails.
  const int transforms = m_blobStores[eBlobFileTransforms].Attach(u"b4trkc11", create, &m_db);
  if (transforms != 0) return transforms;
  return m_blobStores[eBlobThumbs].Attach(u"b4trkt3", create, &m_db);
}

void CRKEngine5::CloseBlobStores() {
  for (CRKBlobStore& store : m_blobStores) store.Close();
}
