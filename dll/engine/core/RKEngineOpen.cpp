// Opening a database: the semaphore beside it, the connection and its
// settings, the write probe, the header with its version and password
// checks, then (the first writes) this computer's options, the user and the
// upgrades, the catalogue and the stores, then the managers in order.
#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXFileSemaphore.h"
#include "base/VXFileSystem.h"
#include "base/VXGUID.h"
#include "base/VXProperty.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/fileops/RKEngine5FileOpSteps.h"
#include "engine/scan/RKEngineFolderSweeper.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/history/RKFileHistory.h"
#include "engine/places/RKGeoLocationManager.h"
#include "engine/history/RKTimeline.h"
#include "engine/caches/ThumbCache.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/catalog/VXDataGrouper.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/metabase/RKAnnoManager.h"
#include "engine/metabase/VXMDTemplateManager.h"
#include "engine/metabase/VXETWriteJournal.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "engine/query/RKQueryManager.h"
#include "engine/metabase/VXThesaurus.h"
#include "plugincore/VXPlugInManager.h"
#include "sq/RKBlobStore.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "win32/Afx.h"
#include "win32/Sync.h"

namespace {

constexpr const char16_t* kEngineOpenSource = u"RKEngine5";
constexpr DWORD kEngineOpenSuccess = 10001;
constexpr DWORD kEngineOpenLocked = 10505;
constexpr DWORD kEngineOpenNewer = 10504;
constexpr DWORD kEngineOpenMustUpgrade = 10506;
constexpr DWORD kEngineOpenNoPassword = 10010;
constexpr int kEngineOpenInfo = 2;
constexpr WORD kEngineOpenVersionCacheTable = 21010;
constexpr WORD kEngineOpenVersionCacheStale = 21256;
constexpr int kEngineOpenOptSyncMode = 40;
constexpr int kEngineOpenOptVisualPreload = 300;
constexpr int kEngineOpenOptUserName = 35;
constexpr int kEngineOpenOptCacheFolder = 1100;
constexpr int kEngineOpenOptDefaultCacheFolder = 620;
constexpr int kEngineOpenSettingsContainer = 0;
constexpr int kEngineOpenComputerContainer = 4;
constexpr int kEngineOpenOptNoKeywords = 5022;
// ---- the face-keyword root
constexpr int kEngineOpenOptFaceRoot = 251;
constexpr const char16_t* kEngineOpenDefaultFaceRoot = u"WHO|person";

[[noreturn]] void EngineOpenFail(DWORD code, int line) { throw CRKException(code, 0, kEngineOpenSource, line, false); }

void EngineOpenInfo(CTZLLogfile& log, const char16_t* text, int line) {
  log.AddInformal(text, kEngineOpenInfo, line, kEngineOpenSource);
}

bool EngineOpenFileExists(const CString& path) { return VXFileSystem::FileExistsStatic(path); }
bool EngineOpenLogLeft(const CString& path) {
  ULONGLONG size = 0;
  return EngineOpenFileExists(path) && VXFileSystem::GetFileSize(path, size) && size > 0;
}

}  // namespace

DWORD CRKEngine5::Open(const CString& path, PFNPROGRESS callback, DWORD_PTR userValue, bool readOnly,
                       bool deferBackground, bool skipPassword) {
  CTZLogfileMethodTracker tracker(&m_log, 0, u"CRKEngine5::Open", __LINE__, kEngineOpenSource);
  const ULONGLONG startTick = ::GetTickCount64();
  DWORD result = kEngineOpenSuccess;
  try {
    m_openTime = COleDateTime::GetCurrentTime();
    VXFileSystem::VXFSMonitorDisabler monitorOff(m_fileSystem, false);
    m_shuttingDown.store(false, std::memory_order_release);
    m_evShuttingDown.ResetEvent();
    Close(callback, userValue);
    m_openTick = ::GetTickCount64();
    SetOpener(callback, userValue);
    auto send = [&](UINT group, UINT code, UINT first) {
      VXEvent event(SEventID{group, code}, first, 0, nullptr, nullptr, nullptr, 100, 0);
      return SendEvent(&event);
    };
    auto phase = [&](UINT code, UINT percent) { send(eEventOpenPhase, code, std::min(percent, 100u)); };
    send(eEventOpenStart, 0, 0);
    phase(100, 0);

    // A log left beside the file with something in it means its last use
    // did not end cleanly; the rollback journal of network volumes counts as
    // well. An empty log and the shared-memory index are what a read-only
    // session leaves, since a reader may not remove them.
    const bool uncleanEnd = EngineOpenLogLeft(path + u"-wal") || EngineOpenLogLeft(path + u"-journal");

    m_log.AddFormat(u"Opening semaphore file for %s", kEngineOpenInfo, __LINE__, kEngineOpenSource, path);
    const VXFileSemaphore::EResult locked = m_semaphore->LockFile(
        path, readOnly ? VXFileSemaphore::Shared : VXFileSemaphore::Exclusive, CString(u".rksema"));
    switch (locked) {
      case VXFileSemaphore::Locked:
        EngineOpenInfo(m_log, u"    Semaphore successfully created.", __LINE__);
        break;
      case VXFileSemaphore::CannotCreate:
        EngineOpenInfo(m_log,
                       u"    Cannot create semaphore file. Database on read-only media or current user has insufficient "
                       u"file system privileges.",
                       __LINE__);
        readOnly = true;
        break;
      case VXFileSemaphore::CannotOpen:
        EngineOpenInfo(m_log,
                       u"    Cannot open semaphore file. File is locked or current user has insufficient file system "
                       u"privileges.",
                       __LINE__);
        EngineOpenFail(kEngineOpenLocked, __LINE__);
      case VXFileSemaphore::AlreadyLocked:
        EngineOpenInfo(m_log, u"    Semaphore locked, database open in writable mode.", __LINE__);
        EngineOpenFail(kEngineOpenLocked, __LINE__);
      case VXFileSemaphore::FileNotFound:
        EngineOpenInfo(m_log,
                       u"    Semaphore file does not exsit. This is most likely caused by the service when it tries to "
                       u"open a remote database with insuficcient file system privileges. Run the service under a user "
                       u"account with access to the remote database and the folder containing it.",
                       __LINE__);
        EngineOpenFail(kEngineOpenLocked, __LINE__);
      default:
        m_log.AddFormat(u"    Semaphore error: %ld.", kEngineOpenInfo, __LINE__, kEngineOpenSource,
                        static_cast<LONG>(locked));
        EngineOpenFail(kEngineOpenLocked, __LINE__);
    }

    // Loading the option containers replaces their properties: options are
    // looked up afresh each time.
    auto syncOption = [&] {
      const VXProperty* option = VXPGetProperty(kEngineOpenOptSyncMode);
      return option ? static_cast<int>(option->GetInt()) : 1;
    };
    m_db.SetLogFile(&m_log);
    int opened = m_db.Open(path.GetString(), syncOption(), readOnly, true, true, 15);
    opened = opened == 8 ? static_cast<int>(kEngineOpenLocked) : CRKSQLite::MapRKERR(opened);
    if (opened != static_cast<int>(kEngineOpenSuccess)) {
      m_log.AddError(static_cast<DWORD>(opened), m_db.GetLastErrorMsg().GetString(), __LINE__, kEngineOpenSource);
      EngineOpenFail(static_cast<DWORD>(opened), __LINE__);
    }
    if (!m_db.IsReadOnly() && uncleanEnd) EnginePanic(VXEvent(SEventID{kEventPanic, 2}, 0, 0, nullptr, nullptr, nullptr, 100, 0));

    if (!m_settings->Attach(&m_db, u"dbset")) EngineOpenFail(10000, __LINE__);
    const CString computer = VXSettingsStore::GetMachineName();
    for (const auto& [container, key] : {std::pair<int, const char16_t*>{2, u"config.cachemanager"},
                                         {1, u"config.plugin"}, {0, u"config.settings"}})
      if (VXPropertyContainer* options = VXPGetPropertyContainer(container))
        m_settings->Get(key, *options, VXPGetSchemaContainer());
    if (VXPropertyContainer* options = VXPGetPropertyContainer(kEngineOpenComputerContainer))
      m_settings->Get(u"config.settings.computer", *options, VXPGetSchemaContainer(), computer.GetString());
    const bool storeComputerOptions = GetTextOption(kEngineOpenOptCacheFolder).IsEmpty();
    if (storeComputerOptions)
      if (VXProperty* folder = VXPGetProperty(kEngineOpenOptCacheFolder))
        folder->SetString(GetTextOption(kEngineOpenOptDefaultCacheFolder));

    // Another writer's transaction may still run: wait about ten seconds for it.
    if (!m_db.IsReadOnly()) {
      bool began = false;
      for (int attempt = 0; attempt < 10 && !began; ++attempt) {
        CSQLiteTransaction probe(&m_db, false, u"CRKEngine5::Open", __LINE__);
        began = probe.BeginTrans(true, false);
        if (began) probe.Commit();
        else if (attempt < 9) ::Sleep(1000);
      }
      if (!began) EngineOpenFail(kEngineOpenLocked, __LINE__);
    }
    const int sync = syncOption();
    m_db.Execute(sync == 0 ? u"PRAGMA synchronous=FULL;" : sync == 2 ? u"PRAGMA synchronous=OFF;" : u"PRAGMA synchronous=NORMAL;",
                 true);
    {
      CRKSQLite::CStatement source(&m_db);
      if (source.Prepare(u"SELECT sqlite_source_id()") == 0 && source.Step() == 100)
        m_log.AddFormat(u"DB SOURCE-ID: '%s'", kEngineOpenInfo, __LINE__, kEngineOpenSource, source.GetString(0));
    }

    if (m_plugInManager) {
      m_plugInManager->RemoveUserFormats();
      std::vector<SVXPIConfigFormat> formats;
      if (GetUserFileFormats(formats)) m_plugInManager->AddUserFormats(formats);
      std::vector<unsigned> ids;
      m_plugInManager->EnableFormats({}, true);
      if (GetDisabledFormats(ids) && !ids.empty()) m_plugInManager->EnableFormats(std::vector<UINT>(ids.begin(), ids.end()), false);
      m_plugInManager->EnableAlpha({}, true);
      if (GetDisabledAlphaChannelFormats(ids) && !ids.empty())
        m_plugInManager->EnableAlpha(std::vector<UINT>(ids.begin(), ids.end()), false);
    }

    if (!m_thumbCache) m_thumbCache = std::make_unique<CThumbCache>(this);
    m_thumbCache->Clear();
    phase(101, 10);

    int attached = CRKSQLite::MapRKERR(m_blobStores[eBlobHeader].Attach(u"b4trkd1", false, &m_db));
    if (attached != static_cast<int>(kEngineOpenSuccess)) {
      m_log.AddError(static_cast<DWORD>(attached), u"b4trkd1", __LINE__, kEngineOpenSource);
      EngineOpenFail(static_cast<DWORD>(attached), __LINE__);
    }
    const int headerRead = CRKSQLite::MapRKERR(
        m_blobStores[eBlobHeader].Get(1, reinterpret_cast<BYTE*>(&m_header), static_cast<UINT>(sizeof(m_header))));
    if (headerRead != static_cast<int>(kEngineOpenSuccess)) {
      m_log.AddError(static_cast<DWORD>(headerRead), u"b4trkd1", __LINE__, kEngineOpenSource);
      EngineOpenFail(static_cast<DWORD>(headerRead), __LINE__);
    }
    {
      const GUID guid = m_header.UniqueID;
      m_uniqueIDString = VXGUID::GUIDToString(guid);
    }

    const WORD stored = m_header.Version;
    m_dbLoadVersion = stored;
    // The refusals come before the first write, so a file this program may
    // not open (a newer one, a password not given) stays byte for byte as it
    // was; closed like every other failure, a newer program opens it again at once.
    if (stored > kDBVersion) EngineOpenFail(kEngineOpenNewer, __LINE__);
    if (HasPassword() && !skipPassword) {
      if (!callback) EngineOpenFail(kEngineOpenNoPassword, __LINE__);
      VXEvent ask(SEventID{1, 0}, 0, 0, nullptr, nullptr, nullptr, 100, 0);
      for (;;) {
        if (SendEvent(&ask) == 0) EngineOpenFail(kEngineOpenNoPassword, __LINE__);
        if (CheckPassword(ask.String1())) break;
        ask.Data1() = 1;
      }
    }

    // This computer's options and the user are the file's first writes.
    if (storeComputerOptions && !m_db.IsReadOnly())
      if (const VXPropertyContainer* options = VXPGetPropertyContainer(kEngineOpenComputerContainer))
        m_settings->Set(u"config.settings.computer", *options, computer.GetString());
    CString user = GetTextOption(kEngineOpenOptUserName);
    if (user.IsEmpty()) user = VXSettingsStore::GetWindowsUserName();
    if (LoginUser(user, CString(), true) != eLoginOK) EngineOpenFail(kEngineOpenLocked, __LINE__);

    if (stored < kEngineOpenVersionCacheStale) {
      EngineOpenInfo(m_log, u"Older database detected. Switching synch mode to NORMAL.", __LINE__);
      if (VXProperty* option = VXPGetProperty(kEngineOpenOptSyncMode)) option->SetInt(1);
      if (!m_db.IsReadOnly())
        if (const VXPropertyContainer* options = VXPGetPropertyContainer(kEngineOpenSettingsContainer))
          m_settings->Set(u"config.settings", *options);
      m_db.Execute(u"PRAGMA synchronous=NORMAL;", true);
    }

    // The upgrades a version stands for run first; the version is written
    // only once they succeeded, so a failed one is tried again next time.
    bool upgraded = true;
    if (stored < kEngineOpenVersionCacheTable) {
      if (m_db.IsReadOnly()) EngineOpenFail(kEngineOpenMustUpgrade, __LINE__);
      const int created = CRKSQLite::MapRKERR(m_db.Execute(
          u"CREATE TABLE IF NOT EXISTS b4tcache (name TEXT NOT NULL, bdata BLOB);\r\n"
          u"CREATE UNIQUE INDEX IF NOT EXISTS idx_b4tcache_name ON b4tcache (name);",
          true));
      if (created != static_cast<int>(kEngineOpenSuccess)) {
        m_log.AddError(static_cast<DWORD>(created), u"Creating b4tcache table (5.1.12)", __LINE__, kEngineOpenSource);
        EngineOpenFail(static_cast<DWORD>(created), __LINE__);
      }
    }
    if (stored < kEngineOpenVersionCacheStale) {
      if (m_db.IsReadOnly()) EngineOpenFail(kEngineOpenMustUpgrade, __LINE__);
      const int emptied = CRKSQLite::MapRKERR(m_db.Execute(u"DELETE FROM b4tcache;", true));
      if (emptied != static_cast<int>(kEngineOpenSuccess)) {
        m_log.AddError(static_cast<DWORD>(emptied), u"Clearning b4tcache table (5.2.8)", __LINE__, kEngineOpenSource);
        upgraded = false;
      }
    }
    if (stored < kDBVersion && upgraded) m_header.Version = kDBVersion;
    if (!m_db.IsReadOnly() && m_header.Version != stored) WriteDBHeader();

    EngineOpenInfo(m_log, u"  Loading catalog", __LINE__);
    m_catalog->SetEngine(this);
    m_catalog->Reset();
    m_catalog->Open();
    EngineOpenInfo(m_log, u"  Done.", __LINE__);
    m_log.AddFormat(u"GUID: %s", kEngineOpenInfo, __LINE__, kEngineOpenSource, m_uniqueIDString);

    auto attach = [&](EBlobStoreID id, const char16_t* table) {
      const int code = CRKSQLite::MapRKERR(m_blobStores[id].Attach(table, false, &m_db));
      if (code == static_cast<int>(kEngineOpenSuccess)) return;
      m_log.AddError(static_cast<DWORD>(code), table, __LINE__, kEngineOpenSource);
      EngineOpenFail(static_cast<DWORD>(code), __LINE__);
    };
    phase(101, 30);
    attach(eBlobThumbs, u"b4trkt3");
    phase(101, 35);
    attach(eBlobThumbLayout, u"b4trkd5");
    attach(eBlobFileTransforms, u"b4trkc11");
    phase(101, 37);
    if (CRKSQLite::MapRKERR(m_blobStores[eBlobThumbLayout].Get(1, reinterpret_cast<BYTE*>(&m_thumbLayout),
                                                            static_cast<UINT>(sizeof(m_thumbLayout)))) !=
        static_cast<int>(kEngineOpenSuccess))
      m_thumbLayout.Clear();
    attach(eBlobSortArray1, u"b4trklt1");
    attach(eBlobSortArray2, u"b4trklt2");
    attach(eBlobSortArray3, u"b4trklt3");
    attach(eBlobSortArray4, u"b4trklt4");
    attach(eBlobSortArray5, u"b4trklt5");
    attach(eBlobD10, u"b4trkd10");
    attach(eBlobVisualQuery, u"b4tset");
    m_writable.store(!m_db.IsReadOnly() && m_semaphore->IsLocked() && m_semaphore->Mode() == VXFileSemaphore::Exclusive,
                     std::memory_order_release);

    // File copies and moves a crash cut short are settled before anything
    // reads the disk against the catalogue.
    if (m_writable.load(std::memory_order_acquire)) rk::FileOpRecoverJournal(*this);
    // So are the metadata tool's writes a crash cut short.
    VXETWriteJournal::Settle(&m_log);

    // The phases; each sends its event first, whatever it then does.
    phase(102, 42);
    if (!m_fileHistory) m_fileHistory = std::make_unique<CRKFileHistory>(this);
    m_fileHistory->Open();
    phase(103, 47);
    LoadMDOptions();
    EngineOpenInfo(m_log, u"  Opening Metabase", __LINE__);
    // The store loads on its worker behind the opening, which waits for it
    // nowhere; held until the opening ends (or something asks for the store
    // first), neither the load nor the tool it starts shares the processors
    // with the opening.
    m_metabase->Open(&m_db, GetTextOption(eOptLangID), GetTextOption(eOptUILangID), true, true);
    phase(104, 51);
    EngineOpenInfo(m_log, u"  Opening SimpleDB", __LINE__);
    m_simpleDB->Open();
    phase(104, 52);
    EngineOpenInfo(m_log, u"  Opening Cache Manager", __LINE__);
    InitCacheManager();
    // The store goes on loading behind the opening: what needs it waits
    // where it asks for it (CRKEngine5::Metabase), the thesaurus's keyword
    // entry on the loader after the load.
    EngineOpenInfo(m_log, u"  Waiting for metabase...", __LINE__);
    phase(121, 54);
    if (!ProcessMachineConfig())
      EnginePanic(VXEvent(SEventID{kEventPanic, 200}, 0, 0, nullptr, nullptr, nullptr, 100, 0));
    EngineOpenInfo(m_log, u"  Checking ET version", __LINE__);
    if (m_db.IsReadOnly()) {
      // The pending update is told to the caller here, on this thread.
      m_metabase->IsReady(true);
      if (m_metabase->NeedsUpdate()) {
        m_log.AddError(u"A new ExifTool version was found but the database is read-only and cannot be updated. Please "
                       u"open the database in writable mode at least once to run the update.",
                       __LINE__, kEngineOpenSource);
        send(10, 0, 0);
      } else if (m_metabase->ConfigFileModified()) {
        send(10, 0, 0);
      }
    } else {
      // The check needs the tool's answer: it runs on the loader once the
      // store has loaded, before the work queued after it (the thesaurus's
      // keyword tags); callers of the store wait for it.
      m_metabase->WhenLoaded([this, lang = GetTextOption(eOptLangID), uiLang = GetTextOption(eOptUILangID)] {
        if (m_metabase->NeedsUpdate()) UpdateMetabaseTagTables(lang, uiLang);
      });
    }
    phase(107, 57);
    LoadLabelDefs();
    LoadSortDefs();
    EngineOpenInfo(m_log, u"  Opening Thesaurus", __LINE__);
    if (!m_thesaurus) m_thesaurus = std::make_unique<VXThesaurus>(this, true);
    m_thesaurus->SetLangID(GetTextOption(eOptLangID));
    m_thesaurus->Open();
    phase(105, 62);
    LoadScanFolderOptions();
    phase(108, 63);
    // ---- background threads of an open database: the event-queue monitor
    StartQueueMonitor();
    phase(115, 64);
    m_relationManager->Open();
    EngineOpenInfo(m_log, u"  Relation Manager started", __LINE__);
    m_annoManager->Open();
    EngineOpenInfo(m_log, u"  Annotation Manager started", __LINE__);
    if (m_dataGrouperManager) {
      m_dataGrouperManager->Open();
      EngineOpenInfo(m_log, u"  DataGroup Manager started", __LINE__);
    }
    m_geoLocationManager->Open();
    EngineOpenInfo(m_log, u"  Geolocation Manager started", __LINE__);
    phase(116, 66);
    m_collectionManager->Open();
    phase(106, 71);  // the timeline
    if (!m_timeline) m_timeline = std::make_unique<CRKTimeline>(this);
    // Its stored rows load behind the opening, which needs none of them:
    // what needs the tree waits where it asks for it (CRKEngine5::Timeline).
    m_timeline->Open(1, true);
    phase(117, 73);
    // ---- background threads of an open database: the folder sweeper
    StartFolderSweeper();
    phase(111, 74);
    m_pendingFolders.clear();
    std::vector<UINT> folders;
    m_catalog->GetFolders(folders);
    for (const UINT id : folders) {
      CRKFolder5 folder;
      if (GetFolder(id, &folder) == kEngineOpenSuccess && (folder.Flags() & 1) && IsFolderOnline(id))
        m_pendingFolders.push_back(id);
    }
    phase(118, 75);
    m_queryManager->Open(this);
    EngineOpenInfo(m_log, u"  Query Manager started", __LINE__);
    phase(112, 76);  // the visual-query preload
    if (const VXProperty* preload = VXPGetProperty(kEngineOpenOptVisualPreload)) {
      const __int64 mode = preload->GetInt();
      if (mode == 1 || mode == 2) {
        m_queryManager->VisualQueryDataPreload();
        EngineOpenInfo(m_log, u"  Query Manager preloaded visual query data", __LINE__);
      }
    }
    phase(114, 79);
    m_mdTemplateManager->Open();
    ValidateFavoriteSets(nullptr, 0);
    if (m_dataGrouperManager) {
      // A database made before Create stored the definition gets it here; the
      // tag it names makes this opening wait for the metadata store's load.
      const UINT keywords = m_catalog->GetTagGroup();
      StoreKeywordGroupDefinition();
      // What an update of the tool's tags set pending is refreshed here too.
      if (!deferBackground) m_metabase->IsReady(true);
      if (!deferBackground && m_dataGrouperManager->IsGroupPending(keywords) && !m_db.IsReadOnly()) {
        phase(120, 81);
        m_dataGrouperManager->RefreshGroup(keywords, nullptr, 0, nullptr);
      }
    }
    if (m_fileSystem) {
      const CString folder = [&] {
        CString text = VXFileSystem::GetPathFromFileName(path);
        text.MakeUpper();
        VXFileSystem::RemoveBackslash(text);
        return text;
      }();
      std::vector<CString>& ignored = m_fileSystem->FolderMonitorIgnore();
      if (std::find(ignored.begin(), ignored.end(), folder) == ignored.end()) ignored.push_back(folder);
      IgnoreDatabaseFileChanges(path, true);
    }
    // ---- background threads of an open database: the folder scanner
    if (!m_folderScanner) m_folderScanner = std::make_unique<CRKEngineFolderScanner>(this);
    if (!deferBackground && RestartFolderScanner())
      EngineOpenInfo(m_log, u"  Background folder updates started", __LINE__);
    phase(200, 100);
    phase(110, 85);
    // Deferred, the queue is started but hands out nothing until the
    // program starts the background queues.
    m_updateQueue->Enable(!deferBackground);
    m_updateQueue->Start();
    EngineOpenInfo(m_log, u"  UpdateQueue started", __LINE__);
    send(eEventOpenDone, 0, 0);

    if (m_db.HasError()) {
      if (!m_db.IsDiskFull()) m_dbDamaged.store(true, std::memory_order_release);
      EnginePanic(VXEvent(SEventID{kEventPanic, m_db.IsDiskFull() ? 3u : 1u}, 0, 0, nullptr, nullptr, nullptr, 100, 0));
    } else if (m_settings->Has(u"db.lasterror")) {
      m_dbDamaged.store(true, std::memory_order_release);
      EnginePanic(VXEvent(SEventID{kEventPanic, 1}, 0, 0, nullptr, nullptr, nullptr, 100, 0));
    }
    // The default root of face keywords is known to the thesaurus, as a group.
    if (const CString faceRoot = GetTextOption(kEngineOpenOptFaceRoot);
        m_thesaurus && !IsReadOnly() && faceRoot == kEngineOpenDefaultFaceRoot && Thesaurus()) {
      std::vector<CString> created;
      if (m_thesaurus->AddElemFromPath(CString(VXThesaurus::VIRTUAL_KEYWORDS), faceRoot, nullptr, nullptr, 0,
                                       &created) != 0 &&
          !created.empty())
        m_thesaurus->SetElemFlags(created.front(), VXThesaurus::SElement::eFlagGroup, 0, 0);
    }
    // ---- background threads of an open database: the scanner finds the
    // pending folders at once; housekeeping runs unless deferred
    if (!deferBackground) {
      if (!PendingFolders().empty()) m_evFolderScannerWakeUp.SetEvent();
      RestartIdleDelegate();
    }
    m_metabase->StartLoad();
    m_openTime = COleDateTime::GetCurrentTime();
    m_openedTick.store(GetTickCount64(), std::memory_order_release);
  } catch (const CRKException& e) {
    m_log.AddError(&e, __LINE__, kEngineOpenSource);
    result = e.GetCode();
  } catch (const CException& e) {
    m_log.AddError(&e, __LINE__, kEngineOpenSource);
    result = 10003;
  } catch (...) {
    m_log.AddError(u"...", __LINE__, kEngineOpenSource);
    result = 10002;
  }
  if (result != kEngineOpenSuccess) {
    Close(nullptr, 0);
    m_log.AddError(result, u"", __LINE__, kEngineOpenSource);
  }
  m_log.AddFormat(u"    GUID: %s", kEngineOpenInfo, __LINE__, kEngineOpenSource, m_uniqueIDString);
  CRKStats::Map::iterator loadTime = m_stats.Get(u"engine.loadtime", true);
  CString text;
  text.Format(u"%lums", static_cast<ULONG>(::GetTickCount64() - startTick));
  loadTime->second.Unit = text.GetString();
  m_stats.Dump(&m_log, u"engine.loadtime", u"#STS#: ");
  return result;
}

void CRKEngine5::StoreKeywordGroupDefinition() {
  // The keyword category is data-driven by the hierarchical keywords; a
  // database that has no definition for it yet gets the standard one.
  const UINT keywords = m_catalog->GetTagGroup();
  VXDataGrouper::SData data;
  if (m_dataGrouperManager->GetGroupData(keywords, data) && !data.levels.empty()) return;
  data.flags |= VXDataGrouper::SData::eKeywords | VXDataGrouper::SData::eEmptyObsolete;
  VXDataGrouper::SLevel level;
  level.tag = Metabase().GetTagOid(mbslot::kHierarchicalKeywords);
  level.flags =
      VXDataGrouper::SLevel::eEnabled | VXDataGrouper::SLevel::eProcessHierarchies | VXDataGrouper::SLevel::eTrimBlanks;
  level.datatype = VXDataGrouper::SLevel::eAuto;
  level.hiersep = {CString(u"|")};
  level.autogroupstart = 1;
  level.autogrouplen = 1;
  level.othername = GetTextOption(kEngineOpenOptNoKeywords);
  data.levels = {level};
  // Stored pending, so that the next opening computes it.
  const DWORD pending = VXDataGrouperManager::eFlagPending;
  m_dataGrouperManager->SetGroupData(keywords, data, &pending);
}

void CRKEngine5::StartBackgroundQueues() {
  if (!m_db.IsOpen()) return;
  RestartFolderScanner();
  if (m_updateQueue) m_updateQueue->Enable(true);
  RestartIdleDelegate();
  if (m_updateQueue) m_updateQueue->SignalQueue(CRKEngineUpdateQueue::eMetaWrite);
  if (!PendingFolders().empty()) m_evFolderScannerWakeUp.SetEvent();
}

void CRKEngine5::UpdateMetabaseTagTables(const CString& lang, const CString& uiLang) {
  VXEvent updating(SEventID{eEventOpenPhase, 119}, 54, 0, nullptr, nullptr, nullptr, 100, 0);
  SendEvent(&updating);
  m_metabase->UpdateETTagTable();
  m_metabase->Close();
  m_metabase->Open(&m_db, lang, uiLang, false);
  // A writer that held the lock past the busy wait kept the list out: the
  // store would do without the tool's tags until the next opening.
  const bool missed = m_metabase->NeedsUpdate();
  m_metabaseUpdateMissed.store(missed, std::memory_order_release);
  if (missed)
    m_log.AddWarning(u"The metadata store's tag tables could not be updated now; the next scan or file operation "
                     u"tries again.",
                     1, __LINE__, kEngineOpenSource);
}

void CRKEngine5::AwaitMetabase() {
  m_metabase->IsReady(true);
  if (m_metabaseUpdateMissed.exchange(false, std::memory_order_acq_rel) && !IsReadOnly())
    UpdateMetabaseTagTables(GetTextOption(eOptLangID), GetTextOption(eOptUILangID));
}
