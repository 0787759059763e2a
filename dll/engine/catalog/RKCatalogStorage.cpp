// The catalogue's tables: creating, opening (with progress events and the
// repair of damaged categories), closing, and storing and loading records;
// with them the category changes and the folder connection the loads need.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCatalogIndex.h"
#include "engine/catalog/RKGroupCache.h"
#include "ui/WinUser.h"
#include "win32/ScopeExit.h"
#include "win32/Sync.h"
#include "win32/WinString.h"

namespace {

constexpr const char16_t* kStorageTables[] = {u"b4trkc1", u"b4trkc2", u"b4trkc3", u"b4trkc4", u"b4trkc10"};
constexpr UINT kStorageHeaderKey = 1;
constexpr UINT kStorageRecordBytes = 4096;
constexpr UINT kStorageFolderBytes = 131072;
constexpr UINT kStorageGrowth = 4096;
constexpr ULONGLONG kStoragePeekPeriodMs = 2000;
constexpr ULONGLONG kStoragePeekStride = 512;
constexpr UINT kStorageFormatGrowth = 32;
constexpr int kStorageWalkEnd = 101;  // SQLite's "done": the walk reached the end of the table
constexpr int kStorageNoMemory = 7;   // SQLite's "out of memory"
// Nodes of the upper half looked ahead of while the load's thread joins
// them, and the bytes of a map node's links (colour and three pointers),
// which lie before its key.
constexpr size_t kJoinAhead = 8;
constexpr ptrdiff_t kJoinLinkBytes = 4 * static_cast<ptrdiff_t>(sizeof(void*));

DWORD StorageMap(int result) { return static_cast<DWORD>(CRKSQLite::MapRKERR(result)); }

// The connection's data version: it moves when another connection commits.
bool StorageDataVersion(CRKSQLite* db, __int64& version) {
  CRKSQLite::CStatement statement(db);
  if (statement.Prepare(u"PRAGMA data_version") != 0 || statement.Execute(true) != 100) return false;
  version = statement.GetInt(0);
  return true;
}

std::atomic<ULONGLONG> g_catalogCountBesideBytes{CRKCatalog::kCountBesideBytes};

}  // namespace

// The record count of one table, for the load's percentages. Counting reads
// every row of the table once more; in a large database the walk counts its
// own rows instead (a second reading would take a processor from the
// halves of the file table's walk), and the count is there once the walk
// has ended; one that ended early counts the table here after all. On a
// handle inside a transaction the count is made first, so that it sees what
// the walk sees.
class CRKCatalog::CLoadCount {
 public:
  CLoadCount(CRKBlobStore& store, CRKSQLite* db) : m_store(store) {
    CRKSQLite::SInstanceData* instance = db ? db->GetInstance() : nullptr;
    m_beside = instance && !instance->IsInTransaction() && db->GetFileSize() >= g_catalogCountBesideBytes.load();
    if (!m_beside) {
      m_code = store.GetCount(m_count);
      m_ready = true;
      return;
    }
    UINT lowest = 0;
    UINT highest = 0;
    if (store.GetOidSpan(lowest, highest) == 0 && highest >= lowest)
      m_span = static_cast<ULONGLONG>(highest - lowest) + 1;
  }
  CLoadCount(const CLoadCount&) = delete;
  CLoadCount& operator=(const CLoadCount&) = delete;

  bool Ready() const { return m_ready; }
  // Counted by the walk: the database is large and no transaction is open.
  bool Beside() const { return m_beside; }
  // The rows of a walk that reached the end of the table.
  void Walked(ULONGLONG rows) {
    if (m_ready) return;
    m_count = static_cast<__int64>(rows);
    m_ready = true;
  }
  // The count's result code, counted now when no walk gave it.
  int Wait() {
    if (!m_ready) {
      m_code = m_store.GetCount(m_count);
      m_ready = true;
    }
    return m_code;
  }
  __int64 Count() const { return m_count; }
  // Ids from the lowest to the highest, for a count not yet known: no table
  // holds more records than that (0: unknown).
  ULONGLONG Span() const { return m_span; }

 private:
  CRKBlobStore& m_store;
  bool m_ready = false;
  bool m_beside = false;
  int m_code = 0;
  __int64 m_count = 0;
  ULONGLONG m_span = 0;
};

// The percentages of one load step and the message-queue look every 2000 ms.
// While the count is not there, the percentages of the records done against
// the id span are raised: never more than the count will give, and, once a
// walk has passed 100 records (so the count gives every percentage from 1 to
// 100), each one the count would raise; the rest follow, in order, as soon
// as it is there.
struct CRKCatalog::SLoadProgress {
  static constexpr ULONGLONG kEveryPercent = 101;

  CRKCatalog& catalog;
  CLoadCount& counter;
  bool known = false;
  int code = 0;  // the count's, once known
  ULONGLONG count = 1;
  ULONGLONG done = 0;
  ULONGLONG walkStart = 0;  // done when the walk in hand began
  UINT last = 0;
  ULONGLONG lastPeek = GetTickCount64();

  SLoadProgress(CRKCatalog& owner, CLoadCount& records) : catalog(owner), counter(records) {}

  // The count's result code; the percentages of the records done so far raised.
  int Learn() {
    if (known) return code;
    code = counter.Wait();
    known = true;
    if (code != 0) return code;
    // A count of 0 is taken as 1 for the percentages.
    const __int64 records = counter.Count();
    count = records > 0 ? static_cast<ULONGLONG>(records) : 1;
    for (ULONGLONG n = 1; n <= done; ++n) Raise(n);
    return code;
  }

  void Raise(ULONGLONG n) { RaiseTo(static_cast<UINT>(std::min<ULONGLONG>(100, n * 100 / count))); }
  void RaiseTo(UINT percent) {
    if (percent > last) {
      last = percent;
      catalog.Notify(eEventProgress, percent, 0, nullptr);
    }
  }

  void Step() {
    ++done;
    if (known) {
      if (code == 0) Raise(done);
    } else if (counter.Span() != 0 && done - walkStart >= kEveryPercent) {
      // The count will give each percentage on the way: none is skipped.
      const UINT below = static_cast<UINT>(std::min<ULONGLONG>(100, (done - walkStart) * 100 / counter.Span()));
      while (last < below) RaiseTo(last + 1);
    }
    // The clock is read once in a stretch of records, not for each of a
    // million: the peek only needs to come about every couple of seconds.
    if (done % kStoragePeekStride != 0) return;
    const ULONGLONG now = GetTickCount64();
    if (now - lastPeek > kStoragePeekPeriodMs) {
      MSG message;
      PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
      lastPeek = now;
    }
  }
};

// The folder table read ahead of its load step by whichever thread of a
// file table's two halves ends its walk first, while the other still walks
// or joins: its records in id order, its unreadable rows, and the look-up
// tables of those records as a rebuild would make them. The folder load
// takes them when no one wrote since the file load began (the data version
// read then); else, or when the read did not reach the table's end, it
// walks the table itself, as without them.
class CRKCatalog::CFoldersAhead {
 public:
  explicit CFoldersAhead(__int64 version) : m_version(version) {}
  CFoldersAhead(const CFoldersAhead&) = delete;
  CFoldersAhead& operator=(const CFoldersAhead&) = delete;

  // True once: for the thread that is to read.
  bool Claim() { return !m_claimed.exchange(true, std::memory_order_acq_rel); }
  // On the claiming thread, with its own handle; a failure only leaves the read not whole.
  void Read(CRKSQLite* db) noexcept {
    try {
      CRKBlobStore store;
      if (store.Attach(kStorageTables[eStoreFolders], false, db) != 0) return;
      CRKSQLite::CStatement statement(db);
      CRKMemFile file(false, kStorageRecordBytes, kStorageGrowth);
      UINT oid = 0;
      const BYTE* data = nullptr;
      UINT bytes = 0;
      for (bool first = true; store.IterateRange(first, statement, 0, CRKBlobStore::kPastLastOid, oid, data, bytes);
           first = false) {
        file.Attach(data, bytes);
        auto it = m_folders.try_emplace(m_folders.end(), oid);
        try {
          file >> it->second;
        } catch (...) {
          m_folders.erase(it);
          m_unreadable.push_back(oid);
        }
      }
      const bool ended = store.GetLastResult() == kStorageWalkEnd;
      statement.Finalize();
      // No folder lists its files by name yet: the file records play no part.
      if (ended) m_index.Rebuild(m_folders, CRKCatalogIndex::FileMap());
      m_whole = ended;
    } catch (...) {
      m_whole = false;
    }
  }
  // Read to the table's end, and no one wrote since the file load began.
  bool Current(CRKSQLite* db) const {
    __int64 now = 0;
    return m_whole && StorageDataVersion(db, now) && now == m_version;
  }
  CRKCatalogIndex::FolderMap& Folders() { return m_folders; }
  const std::vector<UINT>& Unreadable() const { return m_unreadable; }
  CRKCatalogIndex& Index() { return m_index; }

 private:
  const __int64 m_version;
  std::atomic<bool> m_claimed{false};
  bool m_whole = false;
  CRKCatalogIndex::FolderMap m_folders;
  std::vector<UINT> m_unreadable;
  CRKCatalogIndex m_index;
};

void CRKCatalog::SFoldersAheadDrop::operator()(CFoldersAhead* ahead) const { delete ahead; }

// The upper half of a large file table (by id), read and built on a thread
// of its own, with its own handle, while the load's thread walks the lower
// half: building a million records costs about as much as reading their
// rows. Its records are map nodes made one by one (each in a map of its own
// for a moment, so no tree is built twice), handed over in stretches as the
// walk goes, and join the catalogue's map only on the load's thread, in id
// order after the lower half: the load's thread joins the stretches
// already walked while the walk goes on, instead of all of them after it.
// They are stepped through the progress there, once the walk has ended, so
// the map, the events and the log are those of one walk. The halves are of
// one state of the file only when no one wrote between the data versions
// read before and after; else the load walks the table again in one piece.
class CRKCatalog::CUpperFiles {
 public:
  // Records of the walk in id order, and the unreadable rows met among them.
  struct SStretch {
    std::vector<CRKCatalogIndex::FileMap::node_type> files;
    std::vector<UINT> unreadable;
  };

  // ahead: the folder table to read after the walk when this thread ends first (null: none).
  CUpperFiles(CRKSQLite* db, UINT from, CFoldersAhead* ahead) : m_db(db) {
    m_thread = std::jthread([this, from, ahead] {
      try {
        Walk(from);
      } catch (...) {
        m_failure = std::current_exception();
      }
      const bool walked = !m_failure && m_last == kStorageWalkEnd;
      {
        std::lock_guard<std::mutex> lock(m_lock);
        m_ready.push_back(std::move(m_stretch));
        m_ended = true;
      }
      m_handed.notify_one();
      // After the last stretch: the load's thread joins it meanwhile.
      if (walked && ahead && ahead->Claim()) ahead->Read(m_db);
      m_db->RemoveInstance(GetCurrentThreadId());
    });
  }
  CUpperFiles(const CUpperFiles&) = delete;
  CUpperFiles& operator=(const CUpperFiles&) = delete;

  // The next stretch in id order, once the walk has handed it over; false
  // when the walk has ended and every stretch was taken.
  bool Next(SStretch& stretch) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_handed.wait(lock, [this] { return !m_ready.empty() || m_ended; });
    if (m_ready.empty()) return false;
    stretch = std::move(m_ready.front());
    m_ready.pop_front();
    return true;
  }
  // The walk's last SQLite code (the end: 101); what it threw is thrown here.
  int Wait() {
    if (m_thread.joinable()) m_thread.join();
    if (m_failure) std::rethrow_exception(m_failure);
    return m_last;
  }

 private:
  // Records handed over at a time: the load's thread joins a stretch while
  // the next one is walked.
  static constexpr size_t kStretch = 4096;

  void Hand() {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_ready.push_back(std::move(m_stretch));
    }
    m_handed.notify_one();
    m_stretch = SStretch();
    m_stretch.files.reserve(kStretch);
  }

  void Walk(UINT from) {
    CRKRecordPool pool;
    CRKBlobStore store;
    m_last = store.Attach(kStorageTables[eStoreFiles], false, m_db);
    if (m_last != 0) return;
    CRKSQLite::CStatement statement(m_db);
    CRKMemFile file(false, kStorageRecordBytes, kStorageGrowth);
    CRKCatalogIndex::FileMap one;
    UINT oid = 0;
    const BYTE* data = nullptr;
    UINT bytes = 0;
    m_stretch.files.reserve(kStretch);
    for (bool first = true; store.IterateRange(first, statement, from, CRKBlobStore::kPastLastOid, oid, data, bytes);
         first = false) {
      auto it = one.try_emplace(one.end(), oid);
      if (!it->second.ReadStoredBytes(data, bytes)) {
        try {
          file.Attach(data, bytes);
        } catch (const std::bad_alloc&) {
          one.erase(it);
          statement.Finalize();
          m_last = kStorageNoMemory;
          return;
        }
        try {
          file >> it->second;
        } catch (...) {
          one.erase(it);
          m_stretch.unreadable.push_back(oid);
          continue;
        }
      }
      m_stretch.files.push_back(one.extract(it));
      if (m_stretch.files.size() == kStretch) Hand();
    }
    m_last = store.GetLastResult();
    statement.Finalize();
  }

  CRKSQLite* m_db;
  SStretch m_stretch;  // the walk's own, until handed over
  std::mutex m_lock;   // m_ready and m_ended
  std::condition_variable m_handed;
  std::deque<SStretch> m_ready;
  bool m_ended = false;
  int m_last = 0;
  std::exception_ptr m_failure;
  std::jthread m_thread;  // last: it ends before the members it writes go
};

void CRKCatalog::SetCountBesideBytesForTesting(ULONGLONG bytes) { g_catalogCountBesideBytes.store(bytes); }

void CRKCatalog::InvalidateGroupCache() {
  CSingleLock lock(&m_cs, TRUE);
  if (m_groupCache) m_groupCache->Invalidate(0, false);
}

// ---- life

void CRKCatalog::AttachStores(bool create) {
  CRKSQLite* db = Connection();
  for (int slot = eStoreHeader; slot <= eStoreFifth; ++slot) {
    const int result = m_stores[slot].Attach(kStorageTables[slot], create, db);
    if (result != 0) {
      const DWORD code = StorageMap(result);
      if (Log()) Log()->AddError(code, kStorageTables[slot], __LINE__, RK_SOURCE_FILE);
      RKTHROW(code, 0);
    }
  }
}

DWORD CRKCatalog::AddSpecialGroup(UINT oid, int nameSetting, int descriptionSetting, DWORD flags, int sortSequence) {
  CRKGroup5 group(oid);
  group.Name() = nameSetting ? m_engine->GetTextOption(nameSetting) : CString(u"@All");
  group.Description() = m_engine->GetTextOption(descriptionSetting);
  group.Parent() = 0;
  group.Flags() = flags;
  group.SortSequence() = sortSequence;
  const DWORD result = AddGroup(group);
  if (result == eResultSuccess) {
    if (flags & eFlagBuilder) m_builderGroup = oid;
    if (flags & CRKGroup5::eFlagKeywordRoot) m_tagGroup = oid;
  }
  return result;
}

void CRKCatalog::Create() {
  CTZLogfileMethodTracker tracker(Log(), 5, u"CRKCatalog::Create", __LINE__, RK_SOURCE_FILE);
  Close();
  // Outside the catalogue's lock: a rollback notice holds the connection's
  // listener lock while it takes the catalogue's.
  WatchRollbacks(Connection());
  CSingleLock lock(&m_cs, TRUE);
  m_groupCache = new CRKGroupCache(m_engine);
  AttachStores(true);
  const DWORD header = StoreHeader();
  if (header != eResultSuccess) RKTHROW(header, 0);
  const DWORD root = AddSpecialGroup(CRKGroup5::kRootId, 0, CRKEngine5::eOptAllDescription, eFlagsRoot, -1);
  if (root != eResultSuccess) {
    if (Log()) Log()->AddError(root, __LINE__, RK_SOURCE_FILE);
    RKTHROW(root, 0);
  }
  if (Log()) Log()->AddInformal(u"  @All created", 1, __LINE__, RK_SOURCE_FILE);
  AddSpecialGroup(GenerateGroupOID(), CRKEngine5::eOptBuilderName, CRKEngine5::eOptBuilderDescription,
                  eFlagsBuilder, -2);
  AddSpecialGroup(GenerateGroupOID(), CRKEngine5::eOptKeywordsName, CRKEngine5::eOptKeywordsDescription,
                  eFlagsKeywordRoot, -3);
}

void CRKCatalog::Open() {
  CTZLogfileMethodTracker tracker(Log(), 5, u"CRKCatalog::Open", __LINE__, RK_SOURCE_FILE);
  Close();
  // Outside the catalogue's lock: a rollback notice holds the connection's
  // listener lock while it takes the catalogue's.
  WatchRollbacks(Connection());
  CSingleLock lock(&m_cs, TRUE);
  m_groupCache = new CRKGroupCache(m_engine);
  AttachStores(false);
  m_dirty = false;
  m_builderGroup = 0;
  if (LoadHeader() != eResultSuccess && Log())
    Log()->AddError(
        u"BOTH copies of the database header are damage. This is BAD. Check your disk for potential problems. "
        u"Restore a backup copy of your database if possible.",
        __LINE__, RK_SOURCE_FILE);
  const SHeader loaded = m_header;
  struct SStep {
    DWORD (CRKCatalog::*load)();
    const char16_t* text;
  };
  for (const SStep step : {SStep{&CRKCatalog::LoadFiles, u"Loading files"},
                           SStep{&CRKCatalog::LoadFolders, u"Loading folders"},
                           SStep{&CRKCatalog::LoadGroups, u"Loading categories"}}) {
    const DWORD result = (this->*step.load)();
    if (result != eResultSuccess) {
      if (Log()) Log()->AddError(result, step.text, __LINE__, RK_SOURCE_FILE);
      RKTHROW(result, 0);
    }
  }
  // An unreadable header would restart the counters and hand out the ids
  // of catalogued records again; the loaded records tell where they stand.
  RaiseCounters();
  const SHeader now = m_header;
  const bool raised =
      now.LastFile != loaded.LastFile || now.LastFolder != loaded.LastFolder || now.LastGroup != loaded.LastGroup;
  if (raised && !ReadOnly()) {
    const DWORD stored = StoreHeader();
    if (stored != eResultSuccess && Log()) Log()->AddError(stored, __LINE__, RK_SOURCE_FILE);
  }
  if (Log()) {
    Log()->AddInformal(u"  Database Stats", 1, __LINE__, RK_SOURCE_FILE);
    Log()->AddFormat(u"    %lu folders", 1, __LINE__, RK_SOURCE_FILE, static_cast<DWORD>(m_folders.size()));
    Log()->AddFormat(u"    %lu files", 1, __LINE__, RK_SOURCE_FILE, static_cast<DWORD>(m_files.size()));
    Log()->AddFormat(u"    %lu categories", 1, __LINE__, RK_SOURCE_FILE, static_cast<DWORD>(m_groups.size()));
  }
  Notify(eEventLoadDone, 0, 0, nullptr);
}

void CRKCatalog::Close() {
  CTZLogfileMethodTracker tracker(Log(), 5, u"CRKCatalog::Close", __LINE__, RK_SOURCE_FILE);
  CSingleLock lock(&m_cs, TRUE);
  m_ignoreGroupErrors = 0;
  // A load that ended before its folder step leaves what it read ahead.
  m_foldersAhead.reset();
  try {
    if (m_groupCache) {
      CTZLLogfile* log = Log();
      if (log && log->GetLogLevel() > 9) {
        log->AddFormat(u"Group Cache Oid Stats: %lu hits, %lu misses, %lu invalidates.", 10, __LINE__,
                       RK_SOURCE_FILE, static_cast<DWORD>(m_groupCache->OidHits()),
                       static_cast<DWORD>(m_groupCache->OidMisses()),
                       static_cast<DWORD>(m_groupCache->OidInvalidates()));
        log->AddFormat(u"Group Cache Color Stats: %lu hits, %lu misses, %lu invalidates.", 10, __LINE__,
                       RK_SOURCE_FILE, static_cast<DWORD>(m_groupCache->ColorHits()),
                       static_cast<DWORD>(m_groupCache->ColorMisses()),
                       static_cast<DWORD>(m_groupCache->ColorInvalidates()));
      }
      delete m_groupCache;
      m_groupCache = nullptr;
    }
  } catch (const CException& e) {
    if (Log()) Log()->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (...) {
    if (Log()) Log()->AddError(eResultUnexpected, __LINE__, RK_SOURCE_FILE);
  }
  Flush();
  for (CRKBlobStore& store : m_stores) {
    const int result = store.Close();
    if (result != 0 && Log()) Log()->AddError(StorageMap(result), __LINE__, RK_SOURCE_FILE);
  }
  m_builderGroup = 0;
  m_tagGroup = 0;
  // A rollback noticed from now on finds nothing to put back.
  m_journal = SRollbackJournal();
  // Nor does an open slice keep writes for tables that are gone.
  m_sliceWrites.Drop();
  Reset();
  lock.Unlock();
  WatchRollbacks(nullptr);
}

void CRKCatalog::Reset() {
  CSingleLock lock(&m_cs, TRUE);
  ++m_fileChanges;
  m_columns.reset();
  DropFileIds();
  m_files.clear();
  DropFileIndex();
  m_folders.clear();
  m_index->Clear();
  m_groups.clear();
  m_unreadableFiles.clear();
  m_unreadableFolders.clear();
  m_usedFormats.Reset();
  m_dirty = false;
  NewHeader();
}

void CRKCatalog::Flush() {}

// ---- storing

DWORD CRKCatalog::StoreHeader() {
  const int result = m_stores[eStoreHeader].Set(kStorageHeaderKey, reinterpret_cast<const BYTE*>(&m_header),
                                                static_cast<UINT>(kHeaderSize));
  const DWORD code = StorageMap(result);
  if (code != eResultSuccess && Log()) Log()->AddError(code, __LINE__, RK_SOURCE_FILE);
  return code;
}

int CRKCatalog::HeaderBeforeDelete(int slot, UINT oid) {
  CSingleLock lock(&m_cs, TRUE);
  const EIdKind kind = slot == eStoreFolders ? eIdFolder : slot == eStoreFiles ? eIdFile : eIdGroup;
  if ((slot != eStoreFolders && slot != eStoreFiles && slot != eStoreGroups) || !(m_countersAhead & (1u << kind)))
    return 0;
  // The row itself is read, not a note of the last store: a savepoint rolled
  // back since may have taken that store back.
  SHeader stored;
  const int got = m_stores[eStoreHeader].Get(kStorageHeaderKey, reinterpret_cast<BYTE*>(&stored),
                                            static_cast<UINT>(kHeaderSize));
  if (got == 0) {
    const UINT last = kind == eIdFolder ? stored.LastFolder : kind == eIdFile ? stored.LastFile : stored.LastGroup;
    if (oid <= last) return 0;
  }
  const int result = m_stores[eStoreHeader].Set(kStorageHeaderKey, reinterpret_cast<const BYTE*>(&m_header),
                                                static_cast<UINT>(kHeaderSize));
  if (result != 0 && Log()) Log()->AddError(StorageMap(result), __LINE__, RK_SOURCE_FILE);
  return result;
}

namespace {

// The memory file a thread serialises the records it stores into, kept for
// its next store: a new one allocates and zeroes at least 4 KiB, many times
// a file record's row. Records are written from the start, one value after
// another, so what an earlier row left past the end is never read. One grown
// past kStorageScratchKept by a large record is let go; a store made while
// another's file is in use on the thread makes its own.
constexpr UINT kStorageScratchKept = 65536;
thread_local std::unique_ptr<CRKMemFile> t_storageScratch;

class StorageScratch {
 public:
  explicit StorageScratch(UINT initialBytes) : m_file(std::move(t_storageScratch)) {
    if (!m_file) {
      m_file = std::make_unique<CRKMemFile>();
      m_file->Create(u"", false, initialBytes, kStorageGrowth);
      return;
    }
    if (initialBytes > m_file->GetBufferSize()) m_file->GetBuffer(initialBytes);
    m_file->Seek(0, CRKFile::eSeekBegin);
    m_file->SetEndOfFile();
  }
  ~StorageScratch() {
    if (m_file->GetBufferSize() <= kStorageScratchKept) t_storageScratch = std::move(m_file);
  }
  StorageScratch(const StorageScratch&) = delete;
  StorageScratch& operator=(const StorageScratch&) = delete;
  CRKMemFile& File() { return *m_file; }

 private:
  std::unique_ptr<CRKMemFile> m_file;
};

// Serialises the record under the lock, then writes it after letting go.
// The buffer holds at least the size the record asks for, so that a large
// record is written without growing the buffer step by step.
// Written tells what the row holds after the write: the bytes, or nothing known.
template <typename Map, typename InitialBytes, typename Written>
DWORD StorageStoreRecord(CCriticalSection& section, Map& records, UINT oid, InitialBytes initialBytes,
                         CRKBlobStore& store, CTZLLogfile* log, Written written) {
  std::optional<StorageScratch> scratch;
  {
    CSingleLock lock(&section, TRUE);
    auto it = records.find(oid);
    if (it == records.end()) return CRKCatalog::eResultNotFound;
    scratch.emplace(initialBytes(it->second));
    scratch->File() << it->second;
  }
  CRKMemFile& file = scratch->File();
  const DWORD code = StorageMap(store.Set(oid, file));
  if (code != CRKCatalog::eResultSuccess) {
    if (log) log->AddError(code, __LINE__, RK_SOURCE_FILE);
    written(nullptr, 0, false);
  } else {
    written(file.GetBuffer(), static_cast<size_t>(file.GetFileSize()), true);
  }
  return code;
}

// A record's fixed part, and for a folder its id lists besides.
template <typename Record>
UINT StorageRecordBytes(const Record&) {
  return kStorageRecordBytes;
}
// ---- category formulas: a category's formula lists and file set besides,
// so that a long formula is written without growing the buffer step by step
// (an element: type, id, flags, four texts of 8 bytes plus their code units).
size_t StorageExprBytes(const CRKGroup5::SExprList& list) {
  size_t bytes = 16;
  for (const CRKGroup5::SExpr& e : list)
    bytes += 56 + sizeof(char16_t) * static_cast<size_t>(e.Text.GetLength() + e.MediaId.GetLength() +
                                                         e.MediaSerial.GetLength() + e.Arg.GetLength());
  return bytes;
}
UINT StorageGroupBytes(const CRKGroup5& group) {
  const size_t bytes = kStorageRecordBytes + StorageExprBytes(group.StackExpr()) + StorageExprBytes(group.InfixExpr()) +
                       group.Files().BufferSize() + group.Children().size() * sizeof(UINT);
  return static_cast<UINT>(std::min<size_t>(bytes, 0x7FFFFFFF));
}

UINT StorageFolderBytes(const CRKFolder5& folder) {
  const size_t ids = folder.Files().size() + folder.Children().size();
  return static_cast<UINT>(kStorageRecordBytes + ids * sizeof(UINT));
}

// Walks the table in id order, handing each blob to the record step; the
// step may throw the stream's exception. A step that can read a blob's
// bytes in place (InPlace) is offered them first, and only when it declines
// are they copied into the memory file for its stream form. A walk that
// stops on an error is no end of the table: its code is the result.
template <typename Progress, typename OnRecord>
DWORD StorageWalk(CRKBlobStore& store, CRKSQLite* db, Progress& progress, CTZLLogfile* log,
                  OnRecord& onRecord) {
  DWORD result = CRKCatalog::eResultSuccess;
  CRKSQLite::CStatement statement(db);
  CRKMemFile file(false, kStorageRecordBytes, kStorageGrowth);
  UINT oid = 0;
  const BYTE* data = nullptr;
  UINT bytes = 0;
  try {
    bool ended = true;
    __int64 below = CRKBlobStore::kPastLastOid;
    if constexpr (requires { onRecord.Below(); }) below = onRecord.Below();
    for (bool first = true; store.IterateRange(first, statement, 0, below, oid, data, bytes); first = false) {
      bool taken = false;
      if constexpr (requires { onRecord.InPlace(oid, data, bytes); }) taken = onRecord.InPlace(oid, data, bytes);
      if (!taken) {
        try {
          file.Attach(data, bytes);
        } catch (const std::bad_alloc&) {
          ended = false;
          break;
        }
        onRecord(oid, file);
      }
      progress.Step();
    }
    if (!ended)
      result = StorageMap(kStorageNoMemory);
    else if (store.GetLastResult() != kStorageWalkEnd)
      result = StorageMap(store.GetLastResult());
  } catch (const CRKException& e) {
    if (log) log->AddError(&e, __LINE__, RK_SOURCE_FILE);
    result = e.GetCode();
  }
  statement.Finalize();
  return result;
}

template <typename Record>
DWORD StorageLoadRecord(CRKBlobStore& store, UINT oid, UINT initialBytes, Record& record, CTZLLogfile* log) {
  CRKMemFile file(false, initialBytes, kStorageGrowth);
  DWORD code = StorageMap(store.Get(oid, file));
  if (code == CRKCatalog::eResultSuccess) {
    try {
      file >> record;
    } catch (const CRKException& e) {
      code = e.GetCode();
    }
  }
  if (code != CRKCatalog::eResultSuccess && log) log->AddError(code, __LINE__, RK_SOURCE_FILE);
  return code;
}

}  // namespace

DWORD CRKCatalog::StoreFile(UINT oid) {
  // A record stored is one that changed.
  MarkFile(oid);
  const SJournalOf of = JournalBefore(eStoreFiles, oid);
  return StorageStoreRecord(
      m_cs, m_files, oid, StorageRecordBytes<CRKCatFile5>, m_stores[eStoreFiles], Log(),
      [&](const BYTE* bytes, size_t size, bool stored) { JournalWritten(of, eStoreFiles, oid, stored, bytes, size); });
}

DWORD CRKCatalog::StoreFolder(UINT oid) {
  MarkFolder(oid);
  const SJournalOf of = JournalBefore(eStoreFolders, oid);
  const DWORD stored = StorageStoreRecord(
      m_cs, m_folders, oid, StorageFolderBytes, m_stores[eStoreFolders], Log(),
      [&](const BYTE* bytes, size_t size, bool done) { JournalWritten(of, eStoreFolders, oid, done, bytes, size); });
  // A folder the open slice keeps is stored as memory holds it now.
  if (stored == eResultSuccess) ShadowKeptFolder(oid);
  return stored;
}

DWORD CRKCatalog::StoreGroup(UINT oid) {
  {
    CSingleLock lock(&m_cs, TRUE);
    ++m_groupWrites;
  }
  const SJournalOf of = JournalBefore(eStoreGroups, oid);
  return StorageStoreRecord(
      m_cs, m_groups, oid, StorageGroupBytes, m_stores[eStoreGroups], Log(),
      [&](const BYTE* bytes, size_t size, bool stored) { JournalWritten(of, eStoreGroups, oid, stored, bytes, size); });
}

// ---- loading

DWORD CRKCatalog::LoadHeader() {
  CSingleLock lock(&m_cs, TRUE);
  NewHeader();
  SHeader stored;
  const DWORD code = StorageMap(m_stores[eStoreHeader].Get(kStorageHeaderKey, reinterpret_cast<BYTE*>(&stored),
                                                          static_cast<UINT>(kHeaderSize)));
  if (code == eResultSuccess)
    m_header = stored;
  else if (Log())
    Log()->AddError(code, __LINE__, RK_SOURCE_FILE);
  return code;
}

DWORD CRKCatalog::LoadFile(UINT oid, CRKCatFile5& file) {
  return StorageLoadRecord(m_stores[eStoreFiles], oid, kStorageRecordBytes, file, Log());
}

DWORD CRKCatalog::LoadFolder(UINT oid, CRKFolder5& folder) {
  const DWORD code = StorageLoadRecord(m_stores[eStoreFolders], oid, kStorageFolderBytes, folder, Log());
  ConnectChildren(oid);
  return code;
}

DWORD CRKCatalog::LoadGroup(UINT oid, CRKGroup5& group) {
  return StorageLoadRecord(m_stores[eStoreGroups], oid, kStorageRecordBytes, group, Log());
}

// The frame of every table load: start events, the count, the walk, the end events.
template <typename Begin, typename OnRecord, typename Finish>
DWORD CRKCatalog::LoadTable(int slot, UINT startEvent, Begin begin, OnRecord onRecord, Finish finish) {
  Notify(startEvent, 0, 0, nullptr);
  Notify(eEventProgress, 0, 0, nullptr);
  begin();
  CLoadCount counted(m_stores[slot], Connection());
  SLoadProgress progress(*this, counted);
  // A table that cannot be counted loads nothing.
  DWORD result = eResultSuccess;
  if (!counted.Ready() || progress.Learn() == 0) {
    std::set<UINT>* unreadable = slot == eStoreFiles     ? &m_unreadableFiles
                                 : slot == eStoreFolders ? &m_unreadableFolders
                                                         : nullptr;
    const std::set<UINT> before = unreadable ? *unreadable : std::set<UINT>();
    if constexpr (requires { onRecord.Split(counted); }) onRecord.Split(counted);
    progress.walkStart = progress.done;
    bool readAhead = false;
    if constexpr (requires { onRecord.Ahead(progress); }) readAhead = onRecord.Ahead(progress);
    if (!readAhead) result = StorageWalk(m_stores[slot], Connection(), progress, Log(), onRecord);
    if constexpr (requires { onRecord.Join(result, progress); }) {
      if (!onRecord.Join(result, progress)) {
        // The halves may be of two states of the file: one walk, from the start.
        begin();
        if (unreadable) *unreadable = before;
        progress.walkStart = progress.done;
        result = StorageWalk(m_stores[slot], Connection(), progress, Log(), onRecord);
      }
    }
    // A walk to the end of the table has counted its records.
    if (result == eResultSuccess) counted.Walked(progress.done - progress.walkStart);
    if (progress.Learn() != 0) {
      // Counted after a walk that ended early, and the count failed: as if not walked.
      begin();
      if (unreadable) *unreadable = before;
    }
  }
  if (progress.code != 0) result = StorageMap(progress.code);
  finish();
  Notify(eEventProgress, 100, 0, nullptr);
  Notify(eEventLoadDone, 0, 0, nullptr);
  if (result != eResultSuccess && Log()) Log()->AddError(result, __LINE__, RK_SOURCE_FILE);
  return result;
}

DWORD CRKCatalog::LoadFiles() {
  CTZLogfileMethodTracker tracker(Log(), 10, u"CRKCatalog::LoadFiles", __LINE__, RK_SOURCE_FILE);
  CSingleLock lock(&m_cs, TRUE);
  // Each record is read in place into its map entry: a million records are
  // not copied once more each. The plain stored form is decoded straight
  // from the row's bytes; any other goes through the stream. A table large
  // enough to be counted beside the walk has its upper half read beside it.
  struct SFileStep {
    CRKCatalog& catalog;
    std::unique_ptr<CUpperFiles> upper;
    UINT split = 0;  // the first id of the upper half; 0: one walk
    __int64 version = 0;

    void Split(const CLoadCount& counted) {
      UINT lowest = 0;
      UINT highest = 0;
      CRKSQLite* db = catalog.Connection();
      if (!counted.Beside() || catalog.m_stores[eStoreFiles].GetOidSpan(lowest, highest) != 0 || highest <= lowest)
        return;
      if (!StorageDataVersion(db, version)) return;
      split = lowest + (highest - lowest) / 2 + 1;
      catalog.m_foldersAhead.reset(new CFoldersAhead(version));
      upper = std::make_unique<CUpperFiles>(db, split, catalog.m_foldersAhead.get());
    }
    __int64 Below() const { return split != 0 ? split : CRKBlobStore::kPastLastOid; }

    // The upper half joined to the lower; false when the table must be walked again in one piece.
    bool Join(DWORD& result, SLoadProgress& progress) {
      if (!upper) return true;
      std::unique_ptr<CUpperFiles> part = std::move(upper);
      split = 0;
      CUpperFiles::SStretch stretch;
      // The lower half ended early: one walk would not have gone on either.
      if (result != eResultSuccess) {
        while (part->Next(stretch)) {
        }
        part->Wait();
        return true;
      }
      // This half ended first: the folder table is read here while the other walks on.
      if (catalog.m_foldersAhead && catalog.m_foldersAhead->Claim()) catalog.m_foldersAhead->Read(catalog.Connection());
      // Joined as the stretches come; each unreadable row is kept with the
      // number of records before it, for the steps and notes afterwards.
      std::vector<std::pair<UINT, ULONGLONG>> unreadable;
      ULONGLONG joined = 0;
      while (part->Next(stretch)) {
        auto bad = stretch.unreadable.begin();
        std::vector<CRKCatalogIndex::FileMap::node_type>& files = stretch.files;
        for (size_t i = 0; i < files.size(); ++i) {
          // The nodes were made on the other thread: the next ones are
          // brought into this one's cache while this one is linked.
          if (i + kJoinAhead < files.size()) {
            const CRKCatFile5& ahead = files[i + kJoinAhead].mapped();
            __builtin_prefetch(reinterpret_cast<const char*>(&files[i + kJoinAhead].key()) - kJoinLinkBytes, 1);
            __builtin_prefetch(&ahead.Properties().Format, 0);
          }
          for (; bad != stretch.unreadable.end() && *bad < files[i].key(); ++bad) unreadable.emplace_back(*bad, joined);
          catalog.m_usedFormats.Set(files[i].mapped().Properties().Format, kStorageFormatGrowth);
          catalog.m_files.insert(catalog.m_files.end(), std::move(files[i]));
          ++joined;
        }
        for (; bad != stretch.unreadable.end(); ++bad) unreadable.emplace_back(*bad, joined);
      }
      const int last = part->Wait();
      __int64 now = 0;
      if (!StorageDataVersion(catalog.Connection(), now) || now != version) return false;
      // In id order, as one walk would have met them: records and unreadable rows.
      ULONGLONG stepped = 0;
      for (const auto& [oid, before] : unreadable) {
        for (; stepped < before; ++stepped) progress.Step();
        catalog.NoteUnreadable(catalog.m_unreadableFiles, oid, kStorageTables[eStoreFiles]);
        progress.Step();
      }
      for (; stepped < joined; ++stepped) progress.Step();
      // Where the upper walk stopped, one walk would have stopped as well.
      if (last != kStorageWalkEnd) result = StorageMap(last);
      return true;
    }

    bool InPlace(UINT oid, const BYTE* data, UINT bytes) {
      auto it = catalog.m_files.try_emplace(catalog.m_files.end(), oid);
      if (!it->second.ReadStoredBytes(data, bytes)) {
        catalog.m_files.erase(it);
        catalog.DropFileIndex();
        return false;
      }
      catalog.m_usedFormats.Set(it->second.Properties().Format, kStorageFormatGrowth);
      return true;
    }
    void operator()(UINT oid, CRKMemFile& file) {
      auto it = catalog.m_files.try_emplace(catalog.m_files.end(), oid);
      try {
        file >> it->second;
      } catch (...) {
        catalog.m_files.erase(it);
        catalog.DropFileIndex();
        catalog.NoteUnreadable(catalog.m_unreadableFiles, oid, kStorageTables[eStoreFiles]);
        return;
      }
      catalog.m_usedFormats.Set(it->second.Properties().Format, kStorageFormatGrowth);
    }
  };
  // The records of a table come and go together: their nodes are taken from a pool.
  CRKRecordPool pool;
  m_foldersAhead.reset();
  // The records loaded are new ones, also to the file columns, whenever the load is read.
  auto loaded = plat::MakeScopeExit([this] {
    CSingleLock lock(&m_cs, TRUE);
    ++m_fileChanges;
    DropFileIds();
  });
  return LoadTable(eStoreFiles, eEventLoadFiles, [this] {
    CSingleLock lock(&m_cs, TRUE);
    ++m_fileChanges;
    DropFileIds();
    m_files.clear();
    DropFileIndex();
  }, SFileStep{*this, nullptr}, [] {});
}

DWORD CRKCatalog::LoadFolders() {
  CTZLogfileMethodTracker tracker(Log(), 10, u"CRKCatalog::LoadFolders", __LINE__, RK_SOURCE_FILE);
  CSingleLock lock(&m_cs, TRUE);
  // The records the file load's two halves read ahead, in place of a walk
  // when they are those of the table now; taken: the read they came from,
  // whose look-up tables then replace the rebuild.
  struct SFolderStep {
    CRKCatalog& catalog;
    std::unique_ptr<CFoldersAhead, SFoldersAheadDrop> ahead;
    std::unique_ptr<CFoldersAhead, SFoldersAheadDrop>* taken;

    bool Ahead(SLoadProgress& progress) {
      std::unique_ptr<CFoldersAhead, SFoldersAheadDrop> read = std::move(ahead);
      if (!read || !read->Current(catalog.Connection())) return false;
      // In id order, as the walk meets them: records and unreadable rows.
      const std::vector<UINT>& unreadable = read->Unreadable();
      auto bad = unreadable.begin();
      auto note = [&](UINT upTo) {
        for (; bad != unreadable.end() && *bad < upTo; ++bad) {
          catalog.NoteUnreadable(catalog.m_unreadableFolders, *bad, kStorageTables[eStoreFolders]);
          progress.Step();
        }
      };
      CRKCatalogIndex::FolderMap& folders = read->Folders();
      while (!folders.empty()) {
        auto node = folders.extract(folders.begin());
        note(node.key());
        catalog.m_folders.insert(catalog.m_folders.end(), std::move(node));
        progress.Step();
      }
      note(~0u);
      *taken = std::move(read);
      return true;
    }
    void operator()(UINT oid, CRKMemFile& file) {
      auto it = catalog.m_folders.try_emplace(catalog.m_folders.end(), oid);
      try {
        file >> it->second;
      } catch (...) {
        catalog.m_folders.erase(it);
        catalog.NoteUnreadable(catalog.m_unreadableFolders, oid, kStorageTables[eStoreFolders]);
      }
    }
  };
  std::unique_ptr<CFoldersAhead, SFoldersAheadDrop> taken;
  return LoadTable(
      eStoreFolders, eEventLoadFolders,
      [this, &taken] {
        m_folders.clear();
        taken.reset();
      },
      SFolderStep{*this, std::move(m_foldersAhead), &taken},
      [this, &taken] {
        if (taken)
          *m_index = std::move(taken->Index());
        else
          m_index->Rebuild(m_folders, m_files);
        ConnectChildren(0);
      });
}

// One damaged record must not keep the whole catalogue from opening: it is
// left out, its row kept as it is, so that the diagnosis can report and
// remove it.
void CRKCatalog::NoteUnreadable(std::set<UINT>& ids, UINT oid, const char16_t* table) {
  ids.insert(oid);
  if (Log())
    Log()->AddFormat(u"Failed to load the record %lu of table %s: left out, its row kept", 0, __LINE__, RK_SOURCE_FILE,
                     static_cast<DWORD>(oid), table);
}

DWORD CRKCatalog::ReadGroupRecord(CRKMemFile& file, CRKGroup5& group, UINT key) {
  try {
    file >> group;
    return eResultSuccess;
  } catch (const CException& e) {
    if (Log()) Log()->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (...) {
    if (Log())
      Log()->AddFormat(u"Failed to load category with OID %lu. Most likely category name is %s", 0, __LINE__,
                       RK_SOURCE_FILE, static_cast<DWORD>(key), group.Name());
  }
  return eResultUnexpected;
}

DWORD CRKCatalog::LoadGroups() {
  CTZLogfileMethodTracker tracker(Log(), 10, u"CRKCatalog::LoadGroups", __LINE__, RK_SOURCE_FILE);
  CSingleLock lock(&m_cs, TRUE);
  std::vector<UINT> failed;
  DWORD result = LoadTable(
      eStoreGroups, eEventLoadGroups, [this] { m_groups.clear(); },
      [this, &failed](UINT oid, CRKMemFile& file) {
        CRKGroup5 record;
        if (ReadGroupRecord(file, record, oid) != eResultSuccess) {
          failed.push_back(oid);
          return;
        }
        if (record.Flags() & eFlagBuilder)
          m_builderGroup = oid;
        else if (record.IsKeywordRoot())
          m_tagGroup = oid;
        m_groups.insert_or_assign(m_groups.end(), oid, std::move(record));
      },
      [] {});
  if (result != eResultSuccess) return result;

  if (!ReadOnly() && !failed.empty()) {
    if (Log())
      Log()->AddFormat(u"Removing %ld invalid categories", 0, __LINE__, RK_SOURCE_FILE,
                       static_cast<LONG>(failed.size()));
    for (UINT key : failed) DeleteRecord(eStoreGroups, key);
  }
  // A parent may still list a category that did not load: its id is not given out again.
  if (!failed.empty()) {
    const UINT last = m_header.LastGroup;
    m_header.LastGroup = std::max(last, *std::max_element(failed.begin(), failed.end()));
  }
  // The repairs below take new ids: they must lie past every loaded one.
  RaiseCounters();
  if (!GroupExists(CRKGroup5::kRootId)) {
    result = AddSpecialGroup(CRKGroup5::kRootId, 0, CRKEngine5::eOptAllDescription, eFlagsRoot, -1);
    if (result == eResultSuccess && Log()) Log()->AddInformal(u"  @All created", 1, __LINE__, RK_SOURCE_FILE);
  }
  if (m_builderGroup != 0) {
    CRKGroup5 builder;
    LoadGroup(m_builderGroup, builder);
    // The builder gathers files by hand: a formula has no place in it.
    const bool hasFormula = !builder.InfixExpr().empty() || !builder.StackExpr().empty();
    if (hasFormula || !builder.IsSystem() || !builder.IsSealed()) {
      builder.InfixExpr().clear();
      builder.StackExpr().clear();
      builder.Flags() = eFlagsBuilder;
      UpdateGroup(builder);
    }
  } else {
    AddSpecialGroup(GenerateGroupOID(), CRKEngine5::eOptBuilderName, CRKEngine5::eOptBuilderDescription,
                    eFlagsBuilder, -2);
  }
  if (m_tagGroup == 0)
    AddSpecialGroup(GenerateGroupOID(), CRKEngine5::eOptKeywordsName, CRKEngine5::eOptKeywordsDescription,
                    eFlagsKeywordRoot, -3);

  if (Log() && Log()->GetLogLevel() > 9) {
    ULONGLONG bytes = 0;
    for (const auto& entry : m_groups)
      bytes += 4 * entry.second.Children().size() + CBitVector::BufferSizeFor(entry.second.Files().Size()) + 246;
    Log()->AddFormat(u"# Category memory usage: %lu MB", 10, __LINE__, RK_SOURCE_FILE,
                     static_cast<DWORD>(bytes / 1048576));
  }
  return result;
}

// ---- changes the loads need

DWORD CRKCatalog::AddGroup(const CRKGroup5& group) {
  CTZLogfileMethodTracker tracker(Log(), 10, u"CRKCatalog::AddGroup", __LINE__, RK_SOURCE_FILE);
  InvalidateGroupCache();
  CRKSQLite* db = Connection();
  if (!db) return eResultUnexpected;
  CSQLiteTransaction transaction(db, true, u"CRKCatalog::AddGroup", __LINE__);
  // A change that cannot begin its transaction has changed nothing and says so.
  if (!transaction.BeginTrans(false, false)) return rk::GuardedResult(Log(), __LINE__, [] { return eResultUnexpected; });
  CSingleLock lock(&m_cs, TRUE);
  return rk::GuardedResult(Log(), __LINE__, [&]() -> DWORD {
    if (group.Oid() == 0) return eResultNotFound;
    CRKGroup5 copy(group);
    if (copy.Parent() == CRKGroup5::kRootId) copy.Parent() = 0;
    const UINT oid = copy.Oid();
    const CRKGroup5* parent = nullptr;
    if (oid != CRKGroup5::kRootId) {
      parent = GetGroup(copy.Parent() == 0 ? CRKGroup5::kRootId : copy.Parent());
      if (!parent) return eResultNotFound;
      for (UINT child : parent->Children()) {
        const CRKGroup5* sibling = GetGroup(child);
        if (sibling && sibling->Name() == copy.Name()) return eResultNameTaken;
      }
    }
    if (GroupExists(oid)) return eResultAlreadyPresent;
    if (copy.Parent() != 0 && parent && (parent->IsKeywordRoot() || parent->IsKeywordChild()))
      copy.Flags() |= CRKGroup5::eFlagKeywordChild | CRKGroup5::eFlagDDChild | CRKGroup5::eFlagSystem;
    m_groups.insert_or_assign(oid, copy);
    DWORD result = StoreGroup(oid);
    if (result != eResultSuccess) {
      m_groups.erase(oid);
      return result;
    }
    RaiseCounter(eIdGroup, oid);
    if (copy.Parent() != 0) {
      CRKGroup5 updated(*GetGroup(copy.Parent()));
      result = updated.AddChild(oid);
      if (result == eResultSuccess) result = UpdateGroup(updated);
      if (result != eResultSuccess) {
        // The new record has no children yet: taking it out is all there is to undo.
        m_groups.erase(oid);
        DeleteRecord(eStoreGroups, oid);
        return result;
      }
    }
    return eResultSuccess;
  });
}

DWORD CRKCatalog::UpdateGroup(const CRKGroup5& group) {
  CTZLogfileMethodTracker tracker(Log(), 50, u"CRKCatalog::UpdateGroup", __LINE__, RK_SOURCE_FILE);
  if (Log()) Log()->AddFormat(u"  %s", 50, __LINE__, RK_SOURCE_FILE, group.Name().Left(100));
  bool keywordsChanged = false;
  DWORD result = eResultSuccess;
  {
    CRKSQLite* db = Connection();
    if (!db) return eResultUnexpected;
    CSQLiteTransaction transaction(db, true, u"CRKCatalog::UpdateGroup", __LINE__);
    if (!ReadOnly()) {
      if (!transaction.BeginTrans(false, false))
        return rk::GuardedResult(Log(), __LINE__, [] { return eResultUnexpected; });
      CSingleLock lock(&m_cs, TRUE);
      result = rk::GuardedResult(Log(), __LINE__, [&]() -> DWORD {
        CRKGroup5* stored = GetGroup(group.Oid());
        if (!stored) return eResultNotFound;
        // Below the keywords root every category is a keyword, its own children too.
        if (stored->IsKeywordChild() || stored->IsKeywordRoot())
          keywordsChanged = stored->Name() != group.Name() || stored->Parent() != group.Parent() ||
                            stored->Children() != group.Children();
        // A record that could not be stored is not kept: memory stays what the database holds.
        const CRKGroup5 before = *stored;
        *stored = group;
        if (stored->Parent() == CRKGroup5::kRootId) stored->Parent() = 0;
        const DWORD code = StoreGroup(group.Oid());
        if (code != eResultSuccess) {
          *GetGroup(group.Oid()) = before;
          keywordsChanged = false;
        }
        return code;
      });
    }
  }
  if (m_groupCache) {
    CSingleLock lock(&m_cs, TRUE);
    if (keywordsChanged && m_groupCache) m_groupCache->InvalidateKWCache(false);
    if (m_groupCache) m_groupCache->Invalidate(0, false);
  }
  return result;
}

// Only a parentless folder whose location lies directly inside the given
// folder's can be connected to it.
std::vector<UINT> CRKCatalog::ConnectCandidates(UINT folderId) {
  CSingleLock lock(&m_cs, TRUE);
  SyncIndex();
  std::vector<UINT> candidates;
  if (folderId == 0) {
    candidates.assign(m_index->Parentless().begin(), m_index->Parentless().end());
  } else if (auto given = m_folders.find(folderId); given != m_folders.end()) {
    if (const std::set<UINT>* below = m_index->ParentlessBelow(CRKCatalogIndex::Key(given->second.URI().AsString())))
      candidates.assign(below->begin(), below->end());
  }
  return candidates;
}

DWORD CRKCatalog::ConnectChildren(UINT folderId) {
  CTZLogfileMethodTracker tracker(Log(), 10, u"CRKCatalog::ConnectChildren", __LINE__, RK_SOURCE_FILE);
  CRKSQLite* db = Connection();
  if (!db) return eResultUnexpected;
  // Inside a transaction already, a savepoint around nothing to connect
  // would write nothing: it is left out (adding a folder meets this case
  // every time).
  const CRKSQLite::SInstanceData* instance = db->GetInstance();
  if (instance && instance->TransactionId() != 0 && ConnectCandidates(folderId).empty()) return eResultSuccess;
  CSQLiteTransaction transaction(db, true, u"CRKCatalog::ConnectChildren", __LINE__);
  if (!transaction.BeginTrans(false, false)) return rk::GuardedResult(Log(), __LINE__, [] { return eResultUnexpected; });
  CSingleLock lock(&m_cs, TRUE);
  BeginIndexFrame();
  auto indexed = plat::MakeScopeExit([this] { EndIndexFrame(); });
  const std::vector<UINT> candidates = ConnectCandidates(folderId);
  DWORD last = eResultSuccess;
  // Connected to the given folder, the children change its list alone: it is
  // stored once after them, not once a child (its growing row written again
  // for each), and a refused store takes them all back.
  std::optional<CRKFolder5> given;
  std::vector<UINT> connected;
  for (UINT id : candidates) {
    CRKFolder5* found = GetFolder(id);
    if (!found || found->ParentFolder() != 0) continue;
    CRKFolder5& folder = *found;
    const UINT parentId = FindParentFolder(folder.URI(), folder.MediaID(), folder.MediaSerial(), folderId);
    CRKFolder5* parent = parentId != 0 && parentId != id ? GetFolder(parentId) : nullptr;
    if (!parent) continue;
    if (Log())
      Log()->AddFormat(u"Connecting folder %lu(%s) to parent %lu(%s)", 4, __LINE__, RK_SOURCE_FILE,
                       static_cast<DWORD>(id), folder.URI().AsString(), static_cast<DWORD>(parentId),
                       parent->URI().AsString());
    folder.ParentFolder() = parentId;
    if (StoreFolder(id) != eResultSuccess) {
      folder.ParentFolder() = 0;
      if (Log()) Log()->AddError(u"Failed to store the connected folder", __LINE__, RK_SOURCE_FILE);
      continue;
    }
    if (folderId != 0) {
      if (!given) given = *parent;
      parent->AddChild(id);
      connected.push_back(id);
      continue;
    }
    // Taking the child out again would leave the stamp of adding it: the record goes back whole.
    const CRKFolder5 before = *parent;
    parent->AddChild(id);
    last = StoreFolder(parentId);
    if (last != eResultSuccess) {
      *parent = before;
      folder.ParentFolder() = 0;
      StoreFolder(id);
      if (Log()) Log()->AddError(last, __LINE__, RK_SOURCE_FILE);
    }
  }
  if (given) {
    last = StoreFolder(folderId);
    if (last != eResultSuccess) {
      *GetFolder(folderId) = *given;
      for (UINT id : connected) {
        GetFolder(id)->ParentFolder() = 0;
        StoreFolder(id);
      }
    }
  }
  if (last != eResultSuccess && Log()) Log()->AddError(last, __LINE__, RK_SOURCE_FILE);
  return last;
}
