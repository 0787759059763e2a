// The web-service object's life: construction, Start with its steps, Stop,
// destruction and the small accessors. Settings checks are in
// OrvidaWebServicesValidate.cpp, requests and maintenance mode in
// OrvidaWebServicesRequests.cpp, sessions in OrvidaWebServicesSessions.cpp,
// log-in and log-off in OrvidaWebServicesLogin.cpp, system messages in
// OrvidaWebServicesMessages.cpp, the records in OrvidaWebServicesSettings.cpp.
#include "webservices/service/OrvidaWebServices.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXGUID.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKFileHistory.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "webservices/caches/RKWSCategoryCache.h"
#include "webservices/caches/RKWSEventDelegate.h"
#include "webservices/caches/RKWSFolderCache.h"
#include "webservices/caches/RKWSGroupCache.h"
#include "webservices/caches/RKWSKeywordCache.h"
#include "webservices/caches/RKWSRelationCache.h"
#include "webservices/config/RKWSConfig.h"
#include "webservices/imagecache/RKWSImageCache.h"
#include "webservices/monitor/RKWSProcessMonitor.h"
#include "webservices/service/RKWSClientPaths.h"
#include "webservices/service/RKWSDBiagDelegate.h"
#include "webservices/service/RKWSUpdateCheck.h"
#include "webservices/sessions/RKWSSessionDelegate.h"
#include "win32/MessageDigest.h"
#include "win32/Paths.h"
#include "win32/Shell.h"

namespace {

constexpr const char16_t* kServiceProductVersion = u"17,1,6";
// How much of the catalogue file the request threads' handles read through
// a memory map: after each request a handle gives its cache pages back, and
// read through the map the next request finds them without a copy.
constexpr ULONGLONG kServiceMappedReadBytes = 1ull << 30;
constexpr const char16_t* kServiceAppDataSubfolder = u"Quelltar\\Velmora\\RKWS\\";
constexpr const char16_t* kServiceSettingsTable = u"settings";
constexpr const char16_t* kServiceServerTable = u"RKWS";
// The server instance id when the system gives no GUID: of the same form,
// so that tokens mixed from it look as always.
constexpr const char16_t* kServiceFallbackInstanceId = u"6F1D2C3B-4A59-4E87-9D6C-5B4A39281706";

}  // namespace

COrvidaWebServices::SDiagnosis::SDiagnosis() {
  StartTime.SetStatus(COleDateTime::invalid);
  EndTime.SetStatus(COleDateTime::invalid);
}

COrvidaWebServices::COrvidaWebServices(CTZLLogfile* log, CRKEngine5* engine, EEnvironment environment)
    : m_log(log), m_engine(engine), m_environment(environment) {
  m_settingsStore = std::make_unique<VXSettingsStore>();
  m_settingsStore->SetLogFile(log);
  m_serverStore = std::make_unique<VXSettingsStore>();
  m_serverStore->SetLogFile(log);
  m_updateChecker = std::make_unique<CRKWSUpdateCheck>(this);
  m_eventMonitor = std::make_unique<CRKWSEventDelegate>(this);
  m_sessionMonitor = std::make_unique<CRKWSSessionDelegate>(this);
  m_processMonitor = std::make_unique<CRKWSProcessMonitor>(this);
  m_dbDiag = std::make_unique<CRKWSDBiagDelegate>(this);
  m_caches[eCacheImage] = std::make_unique<CRKWSImageCache>(this);
  m_caches[eCacheFolder] = std::make_unique<CRKWSFolderCache>(this);
  m_caches[eCacheCategory] = std::make_unique<CRKWSCategoryCache>(this);
  m_caches[eCacheRelation] = std::make_unique<CRKWSRelationCache>(this);
  m_caches[eCacheKeyword] = std::make_unique<CRKWSKeywordCache>(this);
  m_caches[eCacheGroup] = std::make_unique<CRKWSGroupCache>(this);
  for (const auto& cache : m_caches)
    if (cache && (cache->Flags & CRKWSCacheBase::eWantsEngineEvents)) m_cachesWantEvents = true;
}

COrvidaWebServices::~COrvidaWebServices() {
  // A worker still running would go on with a destroyed object. The process
  // monitor goes first, since it starts update checks; the update check's
  // fetch ends within its time-outs, so it is waited for to the end.
  StopDiagnosis();
  m_processMonitor->KillAndWait(INFINITE);
  m_sessionMonitor->KillAndWait(INFINITE);
  m_eventMonitor->KillAndWait(INFINITE);
  m_updateChecker->KillAndWait(INFINITE);
  m_updateChecker->WaitForThreadEnd(INFINITE);
  m_updateChecker.reset();
  // One cache or store failing to go must not keep the others alive.
  for (auto& cache : m_caches) {
    try {
      cache.reset();
    } catch (...) {
    }
  }
  for (auto* store : {&m_serverStore, &m_settingsStore}) {
    try {
      store->reset();
    } catch (...) {
    }
  }
}

CString COrvidaWebServices::AppDataFolder() {
  CString folder;
  if (!VXFileSystem::GetSpecialFolder(nullptr, CSIDL_COMMON_APPDATA, folder)) return CString();
  VXFileSystem::AppendBackslash(folder);
  return folder + kServiceAppDataSubfolder;
}

DWORD COrvidaWebServices::GetProductVersion() const {
  DWORD version = 0;
  for (const char16_t* c = kServiceProductVersion; *c; ++c)
    if (*c != u',') version = version * 10 + static_cast<DWORD>(*c - u'0');
  return version;
}

const char16_t* COrvidaWebServices::ProductVersionText() { return kServiceProductVersion; }

void COrvidaWebServices::WaitOutputDelay(DWORD milliseconds) {
  std::unique_lock<std::mutex> lock(m_outputDelayMutex);
  const ULONG ends = m_outputDelayEnds;
  m_outputDelayEnded.wait_for(lock, std::chrono::milliseconds(milliseconds),
                              [&] { return m_outputDelayEnds != ends; });
}

void COrvidaWebServices::EndOutputDelaysForTesting() {
  {
    std::lock_guard<std::mutex> lock(m_outputDelayMutex);
    ++m_outputDelayEnds;
  }
  m_outputDelayEnded.notify_all();
}

bool COrvidaWebServices::ReadOnly() const {
  return m_settings.DBReadOnly || (m_engine && m_engine->IsReadOnly());
}

bool COrvidaWebServices::GetUpdateInfo(bool& available, CString& info) {
  available = false;
  CRKWSUpdateCheck::SUpdateInfo answer;
  if (!m_updateChecker || !m_updateChecker->GetInfo(answer)) return false;
  available = answer.UpdateAvailable;
  info = answer.Version;
  if (!available) return true;
  VXCriticalSectionLock lock(&m_csMessages);
  if (m_updateReported) return true;
  m_updateReported = true;
  m_messages.emplace_back(u"software.update-found", u"A software update has been found.", SSystemMessage::eAdminOnly);
  return true;
}

bool COrvidaWebServices::LogAt(int level) const { return m_log && m_settings.LogLevel >= level; }

bool COrvidaWebServices::Start(const SSettings& settings) {
  CTZLogfileMethodTracker tracker(m_log, 2, u"COrvidaWebServices::Start", __LINE__, RK_SOURCE_FILE);
  Stop();
  m_settings = settings;
  {
    VXCriticalSectionLock lock(&m_csStats);
    m_stats.Reset();
  }
  m_maintenance.store(false, std::memory_order_release);
  if (!OpenAppDataFolder() || !FindSchemaFile() || !OpenStores()) return false;
  if (m_engine) m_engine->DB().SetMappedReadBytes(kServiceMappedReadBytes);
  MakeServerInstanceId();
  if (!MakeTokenKey()) return false;
  FillAllFiles();
  KeepHistories();
  ClearSchemaCache();
  SetRootFolder();
  LoadMDSearchTags();
  // The other workers come with their owners; the caches that exist start
  // in table order.
  const bool cachesStarted = StartCaches();
  if (cachesStarted) StartWorkers();
  AddDefaultUser();
  MakeDummyPasswordHash();
  m_running.store(true, std::memory_order_release);
  if (cachesStarted) StartSortWarming();
  return cachesStarted;
}

bool COrvidaWebServices::OpenAppDataFolder() {
  m_appDataFolder = AppDataFolder();
  if (!m_appDataFolder.IsEmpty() &&
      (VXFileSystem::DirectoryExistsStatic(m_appDataFolder) || VXFileSystem::CreateDirectoryW(m_appDataFolder)))
    return true;
  if (m_log) m_log->AddError(CString(u"  Failed to access/create folder: ") + m_appDataFolder, __LINE__, RK_SOURCE_FILE);
  return false;
}

bool COrvidaWebServices::FindSchemaFile() {
  const CString schema = m_appDataFolder + kSchemaFile;
  if (VXFileSystem::FileExistsStatic(schema)) return true;
  if (m_log) m_log->AddError(CString(u"  Failed to accessfile: ") + schema, __LINE__, RK_SOURCE_FILE);
  return false;
}

bool COrvidaWebServices::OpenStores() {
  const CString& file = m_settings.StorageDBFileName;
  if (LogAt(5)) m_log->AddFormat(u"Opening settings database '%s'.", 5, __LINE__, RK_SOURCE_FILE, file);
  // A folder that cannot be made shows as the store's failure below.
  if (!file.IsEmpty()) VXFileSystem::CreateDirectoryW(VXFileSystem::GetPathFromFileName(file));
  if (!m_settingsStore->Open(file, true, kServiceSettingsTable, true)) {
    if (m_log)
      m_log->AddError(u"Failed to open/create the storage database. Check folder and file system permissions.",
                      __LINE__, RK_SOURCE_FILE);
    AddStorageFailureMessage();
    return false;
  }
  VXCriticalSectionLock lock(&m_csServerStore);
  if (!m_serverStore->Open(file, true, kServiceServerTable, true)) {
    if (m_log)
      m_log->AddError(
          u"Failed to open/create the RKWS storage database. Check folder and file system permissions.", __LINE__,
          RK_SOURCE_FILE);
    AddStorageFailureMessage();
    return false;
  }
  return true;
}

void COrvidaWebServices::AddStorageFailureMessage() {
  CString text;
  text.Format(u"Unable to create the storage database '%s'. Make sre that the user under which Orvida WebServices is "
              u"running has write access to that folder.",
              rkws::ClientPath(m_settings.StorageDBFileName.view()).GetString());
  AddSystemMessage(SSystemMessage(u"system.storage-db", text, SSystemMessage::eAdminOnly | SSystemMessage::eCritical),
                   false);
}

void COrvidaWebServices::MakeServerInstanceId() {
  if (!VXGUID::GenerateGUID(m_serverInstanceId, false, false)) m_serverInstanceId = kServiceFallbackInstanceId;
}

bool COrvidaWebServices::MakeTokenKey() {
  // Tokens of an earlier run never name a session of this one, and none can
  // be computed from what a client knows.
  if (plat::FillRandomBytes(m_tokenKey.data(), m_tokenKey.size()) == 0) return true;
  if (m_log) m_log->AddError(u"Failed to draw the key of the session tokens.", __LINE__, RK_SOURCE_FILE);
  return false;
}

void COrvidaWebServices::MakeDummyPasswordHash() {
  // As dear as the dearest stored password, so that an unknown id takes no
  // less time to refuse than a wrong password.
  unsigned int iterations = 0;
  for (const SSettings::SUser& user : m_settings.Users)
    iterations = std::max(iterations, CRKWSConfig::PasswordIterations(user.PasswordHash));
  if (iterations == 0) iterations = CRKWSConfig::kPasswordIterations;
  m_dummyPasswordHash = CRKWSConfig::UnmatchablePasswordHash(iterations);
}

void COrvidaWebServices::FillAllFiles() {
  if (!ReadOnly() || !m_engine) return;
  m_engine->GetFiles(m_allFiles);
  if (LogAt(2)) m_log->AddFormat(u"Engine total files: %lu", 2, __LINE__, RK_SOURCE_FILE, m_allFiles.Count());
}

void COrvidaWebServices::KeepHistories() {
  if (!ReadOnly() || !m_engine || !m_engine->FileHistory()) return;
  const bool kept = m_engine->FileHistory()->KeepStored();
  if (LogAt(2)) m_log->AddFormat(u"Histories kept in memory: %s", 2, __LINE__, RK_SOURCE_FILE, kept ? u"yes" : u"no");
}

void COrvidaWebServices::ClearSchemaCache() {
  VXCriticalSectionLock lock(&m_csSchema);
  m_schema.clear();
  m_schemaTime = 0;
}

void COrvidaWebServices::SetRootFolder() {
  std::vector<char16_t> current(::GetCurrentDirectoryW(0, nullptr) + 1);
  ::GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data());
  m_rootFolder = MakeRootFolder(m_settings.DocumentRoot, current.data());
}

CString COrvidaWebServices::MakeRootFolder(const CString& documentRoot, const CString& currentFolder) {
  CString root;
  if (documentRoot.Find(u'\\') >= 0 || documentRoot.Find(u':') >= 0) {
    root = documentRoot;
  } else {
    CString relative = documentRoot;
    relative.Replace(u"./", u"");
    relative.Replace(u".\\", u"");
    if (relative.Left(1) == u".") relative = relative.Mid(1);
    root = currentFolder;
    VXFileSystem::AppendBackslash(root);
    root += relative;
  }
  VXFileSystem::AppendBackslash(root);
  return root;
}

bool COrvidaWebServices::StartCaches() {
  for (auto& cache : m_caches)
    if (cache && !cache->Start()) return false;
  return true;
}

void COrvidaWebServices::StartWorkers() {
  if (m_cachesWantEvents) {
    if (LogAt(5)) m_log->AddInformal(u"Starting event monitor...", 5, __LINE__, RK_SOURCE_FILE);
    m_eventMonitor->BeginInvoke(THREAD_PRIORITY_IDLE, false);
  }
  if (LogAt(5)) m_log->AddInformal(u"Starting session monitor...", 5, __LINE__, RK_SOURCE_FILE);
  m_sessionMonitor->BeginInvoke(THREAD_PRIORITY_IDLE, false);
  if (LogAt(5)) m_log->AddInformal(u"Starting process monitor...", 5, __LINE__, RK_SOURCE_FILE);
  m_processMonitor->BeginInvoke(THREAD_PRIORITY_IDLE, false);
}

void COrvidaWebServices::StopDiagnosis() {
  {
    VXCriticalSectionLock lock(&m_csDiagnosis);
    m_diagnosis.Canceled = true;
  }
  // Canceled, the diagnosis stops at its next progress step; it is waited
  // for to the end, since it works on the engine the host closes after Stop.
  m_dbDiag->KillAndWait(INFINITE);
  m_dbDiag->WaitForThreadEnd(INFINITE);
}

void COrvidaWebServices::AddDefaultUser() {
  if (m_settings.RequiresAuthentication()) return;
  // Without authentication every client logs in as this administrator with an empty password.
  SSettings::SUser user(m_settings.DefaultUser, CRKWSConfig::HashPassword(m_settings.DefaultUser, CString()),
                        CString());
  user.Role = SSettings::SUser::RoleAdmin;
  m_settings.Users.push_back(user);
}

bool COrvidaWebServices::Stop() {
  CTZLogfileMethodTracker tracker(m_log, 2, u"COrvidaWebServices::Stop", __LINE__, RK_SOURCE_FILE);
  StopDiagnosis();
  {
    VXCriticalSectionLock lock(&m_csSessions);
    m_sessions.clear();
  }
  {
    VXCriticalSectionLock lock(&m_csIDLists);
    m_idLists.clear();
  }
  ClearSchemaCache();
  m_allFiles.Reset();
  if (m_engine && m_engine->FileHistory()) m_engine->FileHistory()->DropStored();
  {
    VXCriticalSectionLock lock(&m_csAllFileList);
    m_allFileList.reset();
  }
  m_sortCache.Clear();
  m_folderPaths.Clear();
  {
    VXCriticalSectionLock lock(&m_csMessages);
    m_messages.clear();
    m_updateReported = false;
  }
  {
    std::lock_guard lock(m_loginMutex);
    m_loginFailures.clear();
  }
  for (auto& cache : m_caches)
    if (cache) cache->Stop();
  if (LogAt(5)) m_log->AddInformal(u"Stopping event monitor...", 5, __LINE__, RK_SOURCE_FILE);
  m_eventMonitor->KillAndWait(INFINITE);
  if (LogAt(5)) m_log->AddInformal(u"Stopped.", 5, __LINE__, RK_SOURCE_FILE);
  if (LogAt(5)) m_log->AddInformal(u"Stopping session monitor...", 5, __LINE__, RK_SOURCE_FILE);
  m_sessionMonitor->KillAndWait(INFINITE);
  if (LogAt(5)) m_log->AddInformal(u"Stopped.", 5, __LINE__, RK_SOURCE_FILE);
  if (LogAt(5)) m_log->AddInformal(u"Stopping process monitor...", 5, __LINE__, RK_SOURCE_FILE);
  m_processMonitor->KillAndWait(INFINITE);
  if (LogAt(5)) m_log->AddInformal(u"Stopped.", 5, __LINE__, RK_SOURCE_FILE);
  if (m_settingsStore) {
    if (LogAt(5)) m_log->AddInformal(u"Closing storage database...", 5, __LINE__, RK_SOURCE_FILE);
    m_settingsStore->Close();
  }
  VXCriticalSectionLock lock(&m_csServerStore);
  if (m_serverStore) {
    if (LogAt(5)) m_log->AddInformal(u"Closing RKWS storage database...", 5, __LINE__, RK_SOURCE_FILE);
    m_serverStore->Close();
  }
  m_maintenance.store(false, std::memory_order_release);
  m_running.store(false, std::memory_order_release);
  return true;
}
