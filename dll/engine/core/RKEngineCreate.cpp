// Making a new, empty database: the file, the engine's own tables and blob
// stores, every component's storage in a fixed order, the first user, the
// default categories and labels; closed again at the end.
#include <cstring>
#include <utility>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXFileSemaphore.h"
#include "base/VXFileSystem.h"
#include "base/VXGUID.h"
#include "base/VXProperty.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKFileHistory.h"
#include "engine/places/RKGeoLocationManager.h"
#include "engine/core/RKResultGuard.h"
#include "engine/history/RKTimeline.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFavorite.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/metabase/RKAnnoManager.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "engine/query/RKQueryManager.h"
#include "engine/metabase/VXThesaurus.h"
#include "sq/RKBlobStore.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "win32/Afx.h"
#include "win32/Memory.h"

namespace {

constexpr DWORD kCreateResultSuccess = 10001;
constexpr DWORD kCreateResultFailed = 10000;
constexpr DWORD kCreateResultUnexpected = 10002;
constexpr DWORD kCreateResultCannotDelete = 10200;
constexpr int kCreateEventPriority = 100;
constexpr WORD kCreateDBVersion = 22276;
constexpr int kCreateMaxPassword = 255;
constexpr DWORD kCreateFlagPassword = 1;
constexpr UINT kCreateObjectOne = 1;

constexpr int kCreateOptUserName = 35;
constexpr int kCreateOptSyncMode = 40;
constexpr int kCreateOptUnassignedName = 5050;
constexpr int kCreateOptUnassignedDescription = 5051;
constexpr int kCreateOptUncategorizedName = 5052;
constexpr int kCreateOptUncategorizedDescription = 5053;

constexpr const char16_t* kCreateUserTable =
    u"CREATE TABLE IF NOT EXISTS user (name TEXT NOT NULL, password TEXT);\r\n"
    u"CREATE INDEX IF NOT EXISTS idx_user_name ON user (name);";
constexpr const char16_t* kCreateCacheTable =
    u"CREATE TABLE IF NOT EXISTS b4tcache (name TEXT NOT NULL, bdata BLOB);\r\n"
    u"CREATE UNIQUE INDEX IF NOT EXISTS idx_b4tcache_name ON b4tcache (name);";
constexpr const char16_t* kCreateFavoritesTable = u"CREATE TABLE IF NOT EXISTS favorites (name TEXT,bdata BLOB);";
// A stale log or hot journal beside an old file would be replayed into the new one.
constexpr const char16_t* kCreateCompanions[] = {u"-wal", u"-shm", u"-journal"};

// The stores in the order they are attached, with their engine ids.
struct SCreateStore {
  CRKEngine5::EBlobStoreID id;
  const char16_t* table;
};
constexpr SCreateStore kCreateStoresFirst[] = {{CRKEngine5::eBlobHeader, u"b4trkd1"},
                                               {CRKEngine5::eBlobThumbs, u"b4trkt3"},
                                               {CRKEngine5::eBlobThumbLayout, u"b4trkd5"},
                                               {CRKEngine5::eBlobFileTransforms, u"b4trkc11"}};
constexpr SCreateStore kCreateStoresSecond[] = {{CRKEngine5::eBlobSortArray1, u"b4trklt1"},
                                                {CRKEngine5::eBlobSortArray2, u"b4trklt2"},
                                                {CRKEngine5::eBlobSortArray3, u"b4trklt3"},
                                                {CRKEngine5::eBlobSortArray4, u"b4trklt4"},
                                                {CRKEngine5::eBlobSortArray5, u"b4trklt5"},
                                                {CRKEngine5::eBlobD10, u"b4trkd10"},
                                                {CRKEngine5::eBlobVisualQuery, u"b4tset"}};

// Logs the failed step and ends the sequence with its code.
[[noreturn]] void CreateFail(CTZLLogfile& log, DWORD code, const CString& text, int line) {
  log.AddError(code, text.GetString(), line, RK_SOURCE_FILE);
  throw CRKException(code, 1, RK_SOURCE_FILE, line, false);
}

}  // namespace

DWORD CRKEngine5::Create(const CString& fileName, PFNPROGRESS callback, DWORD_PTR userValue,
                         const SCreateInfo& info) {
  CTZLogfileMethodTracker tracker(&m_log, 0, u"CRKEngine5::Create", __LINE__, RK_SOURCE_FILE);
  const DWORD result = rk::GuardedResult(&m_log, __LINE__, [&]() -> DWORD {
    Close(nullptr, 0);
    SetOpener(callback, userValue);
    auto sendGroup = [this](UINT group) {
      VXEvent event(SEventID{group, 0}, 0, 0, nullptr, nullptr, nullptr, kCreateEventPriority, 0);
      SendEvent(&event);
    };
    auto step = [this](UINT code, UINT percent) {
      VXEvent event(SEventID{eEventCreateStep, code}, percent, 0, nullptr, nullptr, nullptr, kCreateEventPriority,
                    0);
      SendEvent(&event);
    };
    sendGroup(eEventCreateStart);
    step(100, 0);

    m_thumbLayout = info.ThumbInfo;
    m_catalog->SetEngine(this);
    m_catalog->Reset();

    if (VXFileSystem::FileExistsStatic(fileName)) {
      // Another engine may have the old file open: deleting it under that
      // engine would leave both working on different files.
      VXFileSemaphore oldSemaphore(&m_log);
      const VXFileSemaphore::EResult locked =
          oldSemaphore.LockFile(fileName, VXFileSemaphore::Exclusive, CString(u".rksema"));
      bool deleted = locked != VXFileSemaphore::AlreadyLocked && VXFileSystem::DeleteFileW(fileName, false);
      for (const char16_t* companion : kCreateCompanions) {
        const CString path = fileName + companion;
        if (deleted && VXFileSystem::FileExistsStatic(path)) deleted = VXFileSystem::DeleteFileW(path, false);
      }
      if (!deleted) {
        CString text;
        text.Format(u"Failed to delete existing database file '%s'", fileName.GetString());
        m_log.AddError(text.GetString(), __LINE__, RK_SOURCE_FILE);
        sendGroup(eEventCreateEnd);
        return kCreateResultCannotDelete;
      }
      m_log.AddFormat(u"Deleting existing database file '%s'", 2, __LINE__, RK_SOURCE_FILE, fileName);
    }

    m_db.SetLogFile(&m_log);
    step(101, 5);

    m_header = SDBHeader();
    m_header.Created = COleDateTime::GetCurrentTime();
    m_header.Version = kCreateDBVersion;
    m_dbLoadVersion = kCreateDBVersion;
    // Made aside: the packed header's GUID is not aligned for a reference.
    GUID id = GUID_NULL;
    if (!VXGUID::GenerateGUID(id))
      CreateFail(m_log, kCreateResultFailed, CString(u"Creating the database id"), __LINE__);
    m_header.UniqueID = id;
    m_uniqueIDString = VXGUID::GUIDToString(id, false, false);
    const int passwordLength = info.Password.GetLength();
    if (passwordLength >= 1 && passwordLength <= kCreateMaxPassword) {
      const CString digest = PasswordDigest(m_uniqueIDString, info.Password);
      for (int i = 0; i < 32; ++i) m_header.PasswordDigest[i] = static_cast<char>(digest[i]);
      m_header.Flags |= kCreateFlagPassword;
    }

    step(102, 10);
    VXFileSystem::CreateDirectoryW(VXFileSystem::GetPathFromFileName(fileName));
    const VXProperty* syncMode = VXPGetProperty(kCreateOptSyncMode);
    int code = m_db.Create(fileName.GetString(), syncMode ? static_cast<int>(syncMode->GetInt()) : 1, true, true, true);
    if (code != 0) CreateFail(m_log, static_cast<DWORD>(CRKSQLite::MapRKERR(code)), m_db.GetLastErrorMsg(), __LINE__);

    step(103, 15);
    CString error;
    if (code = m_db.Execute(kCreateUserTable, false, &error); code != 0)
      CreateFail(m_log, static_cast<DWORD>(CRKSQLite::MapRKERR(code)), error + u" Creating user table", __LINE__);
    if (code = m_db.Execute(kCreateCacheTable, false, &error); code != 0)
      CreateFail(m_log, static_cast<DWORD>(CRKSQLite::MapRKERR(code)), error + u" Creating b4tcache table", __LINE__);

    LoginUser(GetTextOption(kCreateOptUserName), CString(), false);

    auto attach = [this](const SCreateStore& store) {
      const int attached = m_blobStores[store.id].Attach(store.table, true, &m_db);
      const DWORD mapped = static_cast<DWORD>(CRKSQLite::MapRKERR(attached));
      if (mapped != kCreateResultSuccess) CreateFail(m_log, mapped, CString(store.table), __LINE__);
    };
    attach(kCreateStoresFirst[0]);
    if (const DWORD written = WriteHeader(); written != kCreateResultSuccess)
      CreateFail(m_log, written, CString(u"b4trkd1"), __LINE__);
    for (size_t i = 1; i < std::size(kCreateStoresFirst); ++i) attach(kCreateStoresFirst[i]);
    step(103, 20);
    const DWORD layoutWritten = static_cast<DWORD>(CRKSQLite::MapRKERR(m_blobStores[eBlobThumbLayout].Set(
        kCreateObjectOne, reinterpret_cast<const BYTE*>(&m_thumbLayout), static_cast<UINT>(sizeof(m_thumbLayout)))));
    if (layoutWritten != kCreateResultSuccess) CreateFail(m_log, layoutWritten, CString(u"b4trkd5"), __LINE__);
    for (const SCreateStore& store : kCreateStoresSecond) attach(store);

    step(103, 25);
    if (!m_settings->Attach(&m_db, u"dbset"))
      CreateFail(m_log, kCreateResultFailed, CString(u"dbset"), __LINE__);
    step(104, 30);

    m_catalog->Create();
    step(105, 35);

    m_log.AddInformal(u"  Creating File History", 2, __LINE__, RK_SOURCE_FILE);
    if (!m_fileHistory) m_fileHistory = std::make_unique<CRKFileHistory>(this);
    if (const DWORD created = m_fileHistory->Create(); created != kCreateResultSuccess)
      CreateFail(m_log, created, CString(u"Creating history table"), __LINE__);
    step(106, 40);

    m_log.AddInformal(u"  Creating Metabase", 2, __LINE__, RK_SOURCE_FILE);
    if (!m_metabase->Create(&m_db, GetTextOption(eOptLangID), GetTextOption(eOptUILangID)))
      CreateFail(m_log, kCreateResultFailed, CString(u"Creating Metabase"), __LINE__);

    m_log.AddInformal(u"  Creating Query Manager", 2, __LINE__, RK_SOURCE_FILE);
    if (!m_queryManager->Create(this))
      CreateFail(m_log, kCreateResultFailed, CString(u"Creating Query Manager"), __LINE__);
    SetupDefaultLabelDefs();
    StoreLabelDefs();

    m_log.AddInformal(u"  Creating Relation Manager", 2, __LINE__, RK_SOURCE_FILE);
    if (!m_relationManager->Create())
      CreateFail(m_log, kCreateResultUnexpected, CString(u"Creating Relation Manager"), __LINE__);
    m_log.AddInformal(u"  Creating Annotation Manager", 2, __LINE__, RK_SOURCE_FILE);
    if (!m_annoManager->Create())
      CreateFail(m_log, kCreateResultUnexpected, CString(u"Creating Annotation Manager"), __LINE__);
    m_log.AddInformal(u"  Creating DataGroup Manager", 2, __LINE__, RK_SOURCE_FILE);
    if (!m_dataGrouperManager || !m_dataGrouperManager->Create())
      CreateFail(m_log, kCreateResultUnexpected, CString(u"Creating DataGroup Manager"), __LINE__);
    m_log.AddInformal(u"  Creating Geolocation Manager", 2, __LINE__, RK_SOURCE_FILE);
    m_geoLocationManager->Create();
    step(108, 45);

    m_log.AddInformal(u"  Creating Thesaurus", 2, __LINE__, RK_SOURCE_FILE);
    if (!m_thesaurus) m_thesaurus = std::make_unique<VXThesaurus>(this, true);
    m_thesaurus->SetLangID(m_metabase->LangID());
    m_thesaurus->Create();
    step(109, 50);
    m_log.AddInformal(u"  Creating Collection Manager", 2, __LINE__, RK_SOURCE_FILE);
    if (const DWORD created = m_collectionManager->Create(); created != kCreateResultSuccess)
      CreateFail(m_log, created, CString(u"Creating Collection Manager"), __LINE__);
    step(110, 55);

    m_log.AddInformal(u"  Creating Timeline Manager", 2, __LINE__, RK_SOURCE_FILE);
    if (!m_timeline) m_timeline = std::make_unique<CRKTimeline>(this);
    if (const DWORD created = m_timeline->Create(); created != kCreateResultSuccess)
      CreateFail(m_log, created, CString(u"Creating Timeline Manager"), __LINE__);
    m_log.AddInformal(u"  Creating SimpleDB", 2, __LINE__, RK_SOURCE_FILE);
    if (!m_simpleDB->Create()) CreateFail(m_log, kCreateResultFailed, CString(u"Creating SimpleDB"), __LINE__);

    if (const DWORD favorites = CreateFavorites(); favorites != kCreateResultSuccess)
      CreateFail(m_log, favorites, CString(u"Creating favorites table"), __LINE__);

    m_scanOptions.Reset();
    SetScanFolderOptions(m_scanOptions);

    m_log.AddInformal(u"  Creating Cache Manager", 2, __LINE__, RK_SOURCE_FILE);
    step(111, 60);
    InitCacheManager();

    const struct {
      int name, description;
      const char16_t* formula;
    } defaults[] = {{kCreateOptUnassignedName, kCreateOptUnassignedDescription, u"\"@Unassigned\""},
                    {kCreateOptUncategorizedName, kCreateOptUncategorizedDescription, u"\"@Uncategorized\""}};
    CRKGroup5 group(0);
    for (const auto& entry : defaults) {
      group.Name() = GetTextOption(entry.name);
      group.Description() = GetTextOption(entry.description);
      group.SetExpression(*m_catalog, CString(entry.formula));
      group.Flags() |= CRKGroup5::eFlagSealed;
      if (const DWORD added = AddGroup(&group, false); added != kCreateResultSuccess)
        CreateFail(m_log, added, group.Name(), __LINE__);
    }

    // Stored now, while the metadata store is loaded, the first Open need not
    // wait for its load; a store made without the tool's tags leaves it to Open.
    if (m_metabase->GetTagOid(mbslot::kHierarchicalKeywords) != 0) StoreKeywordGroupDefinition();

    step(200, 100);
    sendGroup(eEventCreateEnd);
    m_settings->Set(u"diag.lastrun", COleDateTime::GetCurrentTime());
    if (const DWORD closed = Close(nullptr, 0); closed != kCreateResultSuccess) return closed;
    // The tool's tag list, parsed whole into the new tables, took some
    // hundred megabytes of heap that nothing holds after the close: given
    // back now, not kept resident while the catalogue is used.
    _heapmin();
    return kCreateResultSuccess;
  });
  if (result != kCreateResultSuccess) m_log.AddError(result, u"", __LINE__, RK_SOURCE_FILE);
  return result;
}

DWORD CRKEngine5::CreateFavorites() {
  CString error;
  if (const int code = m_db.Execute(kCreateFavoritesTable, false, &error); code != 0) {
    const DWORD mapped = static_cast<DWORD>(CRKSQLite::MapRKERR(code));
    m_log.AddError(mapped, u"Creating favorites table", __LINE__, RK_SOURCE_FILE);
    return mapped;
  }
  // The user's first set and the two histories, named by the engine's texts.
  const std::pair<int, UINT> sets[] = {
      {7200, 0},
      {7210, CRKFavoriteSet::eFlagSystem | CRKFavoriteSet::eFlagFolderLRU},
      {7220, CRKFavoriteSet::eFlagSystem | CRKFavoriteSet::eFlagGroupLRU},
  };
  for (const auto& [option, flags] : sets) {
    CRKFavoriteSet set;
    set.Name() = GetTextOption(option);
    set.Flags() = flags;
    if (const DWORD added = AddFavoriteSet(&set, kFavoriteEngineSender); added != kCreateResultSuccess) {
      m_log.AddError(added, u"Creating favorites table", __LINE__, RK_SOURCE_FILE);
      return added;
    }
  }
  return kCreateResultSuccess;
}
