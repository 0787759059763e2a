// Opening the store: the load of the tag tables into memory, the tool
// drivers it creates, the workers, and the rebuilding of the tables from the
// tool's tag list.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/metabase/MBLazyKeywordGroupDel.h"
#include "engine/metabase/MBLoader.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagManager.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

namespace {

// Every group loads; only its English and neutral names are joined.
constexpr const char16_t* kMetabaseLoadGroupQuery =
    u"SELECT g.oid,g.src,g.id,n.lang,n.value,e.id,e.value FROM md_tag_group g "
    u"LEFT JOIN md_tag_group_name n ON n.group_oid = g.oid AND (IFNULL(n.lang,?1) = ?1 OR n.lang = '') "
    u"LEFT JOIN md_tag_group_etg e ON e.group_oid = g.oid "
    u"ORDER BY g.oid,g.src,g.id,n.lang,n.value,e.id,e.value";

// The rows of one tag stay together even when two tags share a key.
constexpr const char16_t* kMetabaseLoadTagQuery =
    u"SELECT t.oid,t.group_oid,t.id,t.tag,t.idx,t.dtype,t.ntype,t.cnt,t.repeat,t.flags,t.class ,n.lang,n.value "
    u",d.lang,d.value ,n2.lang,n2.value FROM md_tag t "
    u"LEFT JOIN md_tag_name n on n.tag_oid = t.oid AND IFNULL(n.lang,'en') = 'en' "
    u"LEFT JOIN md_tag_name n2 on n2.tag_oid = t.oid AND n2.lang = ?1 "
    u"LEFT JOIN md_tag_desc d on d.tag_oid = t.oid ORDER BY t.group_oid,t.id,t.tag,t.idx,t.oid";

constexpr ULONGLONG kMetabaseLoadPeekMs = 2000;
constexpr UINT kMetabaseLoadUnsafeFlag = 0x10000;

// Tools an earlier run left behind are ended at the first Open of this run.
std::atomic<bool> g_metabaseLoadStrayToolsEnded{false};

// A long load looks at its thread's queue now and then without taking
// anything from it, so the thread counts as responsive.
class MetabaseLoadPeeker {
 public:
  void Tick() {
    // Called for each row read, but until two seconds have passed since the last look it only
    // compares clocks.
    if (GetTickCount64() - m_batchStart <= kMetabaseLoadPeekMs) return;
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    m_batchStart = GetTickCount64();
  }

 private:
  ULONGLONG m_batchStart = GetTickCount64();
};

template <typename T>
void MetabaseLoadAddOnce(std::vector<T>& list, const T& item) {
  // The joins in the load queries multiply rows: a group with two names and three tool names comes
  // back as six rows, and each item repeats. Adding once leaves two and three.
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// The UI language the input languages serve: the code itself, else its
// first two characters when an input language begins with them, else "en".
CString MetabaseLoadFitUILanguage(const CString& code, const std::vector<VXMetabase::SInputLanguage>& inputs) {
  // The exact code is tried against all inputs before the prefix is. "de-AT" with only "de-DE"
  // among the inputs gives "de"; "fr-FR" with no French input gives "en".
  if (!code.IsEmpty()) {
    for (const auto& input : inputs)
      if (input.code == code) return code;
    if (code.GetLength() >= 2) {
      const CString two = code.Left(2);
      for (const auto& input : inputs)
        if (input.code.GetLength() >= 2 && input.code.Left(2) == two) return two;
    }
  }
  return u"en";
}

// The code-page option as the tool's name of the character set; empty when it has none.
std::u16string MetabaseLoadCharSet(CRKEngine5* engine, int option) {
  const VXProperty* property = engine ? engine->VXPGetProperty(option) : nullptr;
  if (!property || property->IsNull()) return {};
  LPCWSTR name =
      VXETWrapper::MapCharacterSet(static_cast<VXETWrapper::EMetabaseCodePage>(static_cast<int>(property->GetInt())));
  return name ? std::u16string(name) : std::u16string();
}

}  // namespace

// Resets the state of the previous load and then loads, either on the loader thread or right here.
// With async and held both set, nothing starts until StartLoad or the first IsReady. On the loader
// thread the load runs directly, whatever async says.
bool VXMetabase::Open(CRKSQLite* db, const CString& langID, const CString& uiLangID, bool async, bool held) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMetabase::Open", __LINE__, RK_SOURCE_FILE);
  // The exchange lets a single Open of the process through, even when two stores open at the same
  // time.
  if (!g_metabaseLoadStrayToolsEnded.exchange(true) && m_engine)
    VXETWrapper::KillExifToolProcessess(m_engine->GetTextOption(CRKEngine5::eOptETPath).GetString());
  // The workers must have ended before the database pointer, the languages and the tag sets change
  // under them.
  StopWorkers();
  // Reopened by work waiting for the load, the store stays unready to
  // everyone else until that work is done.
  const bool onLoader = m_loaderThread.load() == GetCurrentThreadId();
  if (!onLoader) {
    // Both are reset so that IsReady cannot answer from the load of the store opened before.
    m_loadSeenComplete.store(false);
    m_loadResult = nullptr;
  }
  m_db = db;
  WatchRollbacks(db);
  m_langID = langID;
  m_uiLangID = uiLangID;
  m_groupNameLangs.clear();
  m_tagNameLangs.clear();
  m_unsafeTags.Clear();
  for (CBitVector& set : m_categorySets) set.Clear();
  ClearWriteBackFileSet();
  m_groupOperation = true;
  OnPropertiesChanged();
  if (async && !onLoader) {
    {
      std::lock_guard<std::mutex> lock(m_lateWorkLock);
      // From here WhenLoaded queues its work again, until RunLateWork has emptied the list after
      // this load.
      m_lateWorkTaken = false;
    }
    {
      std::lock_guard<std::mutex> lock(m_startLock);
      // Marks the load as wanted but not begun. StartLoad clears the mark, and StopWorkers drops
      // it.
      m_loadHeld.store(true);
    }
    if (!held) StartLoad();
    return true;
  }
  InnerLoad();
  return true;
}

// Begins a held load exactly once, however many threads ask. Without a held load it does nothing.
void VXMetabase::StartLoad() {
  if (!m_loadHeld.load()) return;
  {
    std::unique_lock<std::mutex> lock(m_startLock);
    // Asked again under the lock, as another thread may have begun the load since the first look.
    if (!m_loadHeld.load()) return;
    m_loadSeenComplete.store(false);
    m_loadResult = m_loader->BeginInvoke(0, false);
    // Cleared only after the result is stored. IsReady passes StartLoad without the lock once the
    // mark is off, and with no result yet in place it would take the store for ready.
    m_loadHeld.store(false);
    if (m_loadResult) return;
  }
  // A loader that cannot start leaves the load to this thread, outside the
  // lock, which the load may ask for again through IsReady.
  InnerLoad();
  RunLateWork();
}

// With wait set this blocks until the load has ended; without it, false means still loading.
// Asking also begins a held load, so the first use of the store is enough to start it.
bool VXMetabase::IsReady(bool wait) {
  // Asked on every use of the store: once its load was seen complete the
  // answer needs no wait on the load's event.
  if (m_loadSeenComplete.load(std::memory_order_acquire)) return true;
  StartLoad();
  VXAsyncResult* load = m_loadResult.load();
  // No result means that no load is running on the loader thread, as after a synchronous Open.
  if (!load) return true;
  // The load itself uses methods that ask for readiness; waiting here for its own end would never
  // return.
  if (m_loaderThread.load() == GetCurrentThreadId()) return true;
  if (wait)
    load->Wait(INFINITE);
  else if (!load->IsComplete())
    return false;
  // Only for the load still current: a reopening started another.
  if (m_loadResult.load() == load) m_loadSeenComplete.store(true, std::memory_order_release);
  return true;
}

// Runs the work once the load is done: queued while the load is pending, or at once on the calling
// thread when the queue has already been emptied for good.
void VXMetabase::WhenLoaded(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> lock(m_lateWorkLock);
    // The flag is read and the work added under the lock that RunLateWork holds when it finds the
    // list empty, so no work can slip in after the last look and be forgotten.
    if (!m_lateWorkTaken) {
      m_lateWork.push_back(std::move(work));
      return;
    }
  }
  work();
}

// Empties the queue in rounds, because a step may add further work. The queue is closed only when
// a round finds it empty.
void VXMetabase::RunLateWork() {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  for (;;) {
    std::vector<std::function<void()>> work;
    {
      std::lock_guard<std::mutex> lock(m_lateWorkLock);
      if (m_lateWork.empty()) {
        m_lateWorkTaken = true;
        return;
      }
      // Swapped out so that the steps run without the lock; a step may then call WhenLoaded
      // itself.
      work.swap(m_lateWork);
    }
    for (std::function<void()>& step : work)
      rk::GuardedStep(log, __LINE__, [&] {
        step();
        return true;
      });
  }
}

void VXMetabase::StopWorkers() {
  {
    // A load held and never begun is dropped: its store closes or opens anew.
    std::lock_guard<std::mutex> lock(m_startLock);
    m_loadHeld.store(false);
  }
  // Work on the loader thread may reopen the store. That thread cannot wait for its own end, so
  // only the refresher is stopped in that case.
  const bool onLoader = m_loaderThread.load() == GetCurrentThreadId();
  for (VXDelegate* worker : {static_cast<VXDelegate*>(m_loader.get()), static_cast<VXDelegate*>(m_keywordRefresher.get())}) {
    if (!worker || (onLoader && worker == m_loader.get())) continue;
    worker->KillAndWait(INFINITE);
    worker->WaitForThreadEnd(INFINITE);
  }
}

void VXMetabase::SignalKeywordRefresher() {
  if (m_keywordRefresher) m_keywordRefresher->Signal();
}

// The order matters: drivers before the thread that questions them, languages before the tables,
// the configuration before tags are sorted into categories, and the keyword refresher last, when
// the tables it may need are in place.
bool VXMetabase::InnerLoad() {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMetabase::InnerLoad", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(log, __LINE__, [&] {
    if (m_loadHook) m_loadHook();
    const ULONGLONG start = GetTickCount64();
    // The tool starts and answers its lists and version while the tables
    // load: both take about as long, and neither needs the other.
    CreateDrivers();
    // A jthread joins when it goes out of scope, so an exception in the table load still waits for
    // it before leaving.
    std::jthread toolLists([this] { ReadToolLists(); });
    LoadMetaConfigFile(true);
    // Settled before LoadTagTables, which binds this language in its tag query.
    m_uiLangID = MetabaseLoadFitUILanguage(m_uiLangID, m_inputLanguages);
    const std::vector<std::shared_ptr<STag>> replaced = LoadTagTables();
    LoadMetaConfigFile(false);
    {
      // The configuration rebuilds the tag map from the groups; a tag that
      // lost its key to a later one stays reachable by its id.
      CTagTablesWriteLock alone(*this);
      // emplace adds only oids that the map lacks; a tag the configuration has put there is not
      // replaced.
      for (const auto& tag : replaced) m_tags.emplace(tag->oid, tag);
    }
    PrepareStandardTagOids();
    ClassifyLoadedTags();
    PrepareCompositeTagMap();
    // From here on the extension lists and the tool version are no longer being written by the
    // other thread.
    toolLists.join();
    ApplyDriverOptions();
    LoadWriteBackFileCache();
    m_keywordRefresher->BeginInvoke(0, false);
    if (m_engine) {
      CString elapsed;
      elapsed.Format(u"%lums", static_cast<DWORD>(GetTickCount64() - start));
      CRKStats& stats = m_engine->Stats();
      stats.Get(u"metabase.loadtime", true)->second.Unit = elapsed.GetString();
      stats.Dump(log, u"metabase.loadtime", u"#STS#: ");
    }
    if (m_tagManager) m_tagManager->GetARGExcludes();
    return true;
  });
}

// Builds groups and tags in local maps and swaps them in at the end under the write lock, so a
// reader sees the old tables or the new ones, never a mixture. Without a database both come out
// empty. Returned are the tags whose key a later tag took.
std::vector<std::shared_ptr<VXMetabase::STag>> VXMetabase::LoadTagTables() {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  std::vector<std::shared_ptr<STag>> replaced;
  CGroupMap groups;
  CTagDefMap tags;
  GetSystemInfo(m_systemInfo);
  MetabaseLoadPeeker peeker;
  if (m_db) {
    CRKSQLite::CStatement statement(m_db);
    if (statement.Prepare(kMetabaseLoadGroupQuery) == 0) {
      statement.BindString(1, u"en");
      STagGroup current;
      bool open = false;
      auto finish = [&] {
        if (open) groups[current.id] = current;
        open = false;
      };
      for (int r = statement.Execute(); r == 100; r = statement.Step()) {
        const UINT oid = static_cast<UINT>(statement.GetInt(0));
        // The query sorts by oid, so all rows of a group follow each other and a changed oid means
        // that the previous group is complete.
        if (!open || oid != current.oid) {
          finish();
          current = STagGroup();
          current.oid = oid;
          current.src = static_cast<UINT>(statement.GetInt(1));
          current.id = statement.GetString(2);
          open = true;
        }
        // The left joins give null columns to a group without names, and those must not become
        // empty entries.
        if (!statement.IsNull(4))
          MetabaseLoadAddOnce(current.names, VXLangString(statement.GetString(3), statement.GetString(4).GetString()));
        if (!statement.IsNull(6)) MetabaseLoadAddOnce(current.etgNames, statement.GetString(6));
        peeker.Tick();
      }
      // The last group has no following row to close it.
      finish();
    }

    std::map<UINT, STagGroup*> byOid;
    // These pointers lead into groups, which therefore must not change until the tag rows have
    // been read.
    for (auto& [id, group] : groups) byOid[group.oid] = &group;

    CRKSQLite::CStatement rows(m_db);
    if (rows.Prepare(kMetabaseLoadTagQuery) == 0) {
      rows.BindString(1, m_uiLangID.GetString());
      STagGroup* group = nullptr;
      std::shared_ptr<STag> tag;
      bool first = true;
      UINT groupOid = 0;
      // Completes the tag being built and files it under its key and its oid. A tag without any
      // name gets its tag text as English name.
      auto finishTag = [&] {
        if (!tag || !group) return;
        const CString key = tag->Key(group->id);
        tag->groupId = group->id;
        if (tag->names.empty()) tag->names.emplace_back(u"en", tag->tag.GetString());
        const auto earlier = group->tags.find(key);
        if (earlier != group->tags.end()) replaced.push_back(earlier->second);
        if (earlier != group->tags.end() && log) {
          CString text;
          text.Format(u"Duplicate tag '%s' found in the database. Run diagnosis.", key.GetString());
          log->AddWarning(text.GetString(), 1, __LINE__, RK_SOURCE_FILE);
        }
        // The later tag wins the key. If two rows differ only in their oids, 7 and 9, then 9 holds
        // the key and 7 goes to replaced, while tags keeps both by oid.
        group->tags[key] = tag;
        tags[tag->oid] = tag;
        tag.reset();
      };
      for (int r = rows.Execute(); r == 100; r = rows.Step()) {
        const UINT oid = static_cast<UINT>(rows.GetInt(0));
        const UINT rowGroup = static_cast<UINT>(rows.GetInt(1));
        if (first || rowGroup != groupOid) {
          // The open tag is finished before group moves on, since finishTag files it in whichever
          // group is current.
          finishTag();
          first = false;
          groupOid = rowGroup;
          const auto found = byOid.find(rowGroup);
          // Tags of an unknown group are skipped. The error is logged at the change of group, so
          // it appears once and names the first tag.
          group = found == byOid.end() ? nullptr : found->second;
          if (!group && log) {
            CString text;
            text.Format(u"Group %lu for tag %lu not found.", static_cast<DWORD>(rowGroup), static_cast<DWORD>(oid));
            log->AddError(text.GetString(), __LINE__, RK_SOURCE_FILE);
          }
        }
        if (group) {
          if (!tag || tag->oid != oid) {
            finishTag();
            tag = std::make_shared<STag>();
            tag->oid = oid;
            tag->id = rows.GetString(2);
            tag->tag = rows.GetString(3);
            tag->idx = static_cast<int>(rows.GetInt(4));
            tag->dtype = static_cast<UINT>(rows.GetInt(5));
            tag->ntype = rows.GetString(6);
            tag->cnt = static_cast<int>(rows.GetInt(7));
            tag->repeat = static_cast<UINT>(rows.GetInt(8));
            tag->flags = static_cast<UINT>(rows.GetInt(9));
            tag->tclass = static_cast<UINT>(rows.GetInt(10));
          }
          const CString uiName = rows.GetString(16);
          const CString enName = rows.GetString(12);
          // A name in the UI language wins. Otherwise the English one is stored under the UI
          // language: with "de" and no German name, the English text is found when "de" is asked
          // for.
          if (!uiName.IsEmpty())
            MetabaseLoadAddOnce(tag->names, VXLangString(rows.GetString(15), uiName.GetString()));
          else if (!enName.IsEmpty())
            MetabaseLoadAddOnce(tag->names, VXLangString(m_uiLangID, enName.GetString()));
          const CString description = rows.GetString(14);
          if (!description.IsEmpty())
            MetabaseLoadAddOnce(tag->descriptions, VXLangString(rows.GetString(13), description.GetString()));
        }
        peeker.Tick();
      }
      finishTag();
    }
  }
  // Done on the local maps, before the swap makes them visible to readers.
  for (auto& [id, group] : groups) group.MakeTagsUC();
  CTagTablesWriteLock alone(*this);
  m_groups.swap(groups);
  m_tags.swap(tags);
  // Pending tags belong to the tables just replaced and go with them.
  m_pendingTags.clear();
  m_pendingTagCount.store(0);
  return replaced;
}

// Derives the bit sets from the loaded tables: tags flagged unsafe for write-back, the tags of the
// store's own group, and one set per metadata category. It only reads the tables, and the sets are
// cleared first, so it can run again after a reload.
void VXMetabase::ClassifyLoadedTags() {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTagTablesReadLock shared(m_tagLock);
  m_unsafeTags.Clear();
  for (const auto& [oid, tag] : m_tags)
    if (tag->flags & kMetabaseLoadUnsafeFlag) m_unsafeTags.Set(oid, 1024);
  if (log)
    log->AddFormat(u"    Metabase: %lu unsafe tags for write-back loaded.", 2, __LINE__, RK_SOURCE_FILE,
                   static_cast<DWORD>(m_unsafeTags.Count()));
  // The read lock is let go for the two calls below and taken again before the groups are walked.
  // No iterator is kept across the gap.
  shared.unlock();
  Touch();
  OnPropertiesChanged();
  shared.lock();

  m_ownGroupOid = 0;
  m_ownTags.Clear();
  for (CBitVector& set : m_categorySets) set.Clear();
  for (const auto& [id, group] : m_groups) {
    if (id == u"Quelltar::Orvida") {
      m_ownGroupOid = group.oid;
      for (const auto& [key, tag] : group.tags) m_ownTags.Set(tag->oid, 1024);
    }
    CString upper = id;
    upper.MakeUpper();
    // A group falls into one category at most, and the first match decides: an id with both EXIF:
    // and GPS: in it counts as EXIF. Composite is recognised only at the start of the id.
    int set = -1;
    if (upper.Find(u"EXIF:") >= 0)
      set = eCatEXIF;
    else if (upper.Find(u"IPTC:") >= 0)
      set = eCatIPTC;
    else if (upper.Find(u"PDF:") >= 0)
      set = eCatPDF;
    else if (upper.Find(u"XMP:") >= 0)
      set = eCatXMP;
    else if (upper.Find(u"GPS:") >= 0)
      set = eCatGPS;
    else if (upper.Left(9) == u"COMPOSITE")
      set = eCatComposite;
    if (set < 0) continue;
    for (const auto& [key, tag] : group.tags) m_categorySets[set].Set(tag->oid, 1024);
  }
}

// Makes the write-back and import drivers unless they exist, so a reload keeps the ones it has.
// The copy driver is not made here.
void VXMetabase::CreateDrivers() {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  const CString tool = m_engine ? m_engine->GetTextOption(CRKEngine5::eOptETPath) : CString();
  // Points into tool, which must live until both drivers are made. An empty option is passed on as
  // null.
  LPCWSTR executable = tool.IsEmpty() ? nullptr : tool.GetString();
  {
    CSingleLock lock(&m_writeBackDriverLock, TRUE);
    if (!m_writeBackDriver) m_writeBackDriver = std::make_unique<VXETWrapper>(log, executable);
  }
  {
    CSingleLock lock(&m_importDriverLock, TRUE);
    if (!m_importDriver) m_importDriver = std::make_unique<VXETWrapper>(log, executable);
  }
  ApplyDriverOptions();
}

void VXMetabase::ReadToolLists() {
  // Runs as the body of a thread, where an exception that escaped would end the process.
  try {
    // Held for all the questions to the tool, so anyone else needing the import driver waits until
    // they are answered.
    CSingleLock lock(&m_importDriverLock, TRUE);
    if (!m_importDriver) return;
    std::vector<std::u16string> readable, writable;
    m_importDriver->ListExtensions(readable, false);
    m_importDriver->ListExtensions(writable, true);
    m_readableExtensions.assign(readable.begin(), readable.end());
    m_writableExtensions.assign(writable.begin(), writable.end());
    std::u16string version;
    if (m_importDriver->Version(version)) m_etVersion = version.c_str();
  } catch (...) {
    // The driver logs its own failures; the lists stay empty.
  }
}

void VXMetabase::ApplyDriverOptions() {
  struct SSlot {
    VXETWrapper::ECharSetType slot;
    int option;
  };
  // The write-back and copy drivers write; the import driver reads.
  static constexpr SSlot kWriting[] = {{VXETWrapper::eCharSetExifToolRead, 100},
                                       {VXETWrapper::eCharSetIPTCWrite, 130},
                                       {VXETWrapper::eCharSetEXIFWrite, 144}};
  static constexpr SSlot kReading[] = {{VXETWrapper::eCharSetExifToolRead, 100},
                                       {VXETWrapper::eCharSetIPTCRead, 120},
                                       {VXETWrapper::eCharSetEXIFRead, 143}};
  // Sets one driver's character sets and language under that driver's lock. A driver not made yet
  // is skipped, which makes this callable at any time; an option without a mapping is passed as an
  // empty name.
  auto apply = [&](CCriticalSection& lock, std::unique_ptr<VXETWrapper>& driver, const auto& slots) {
    CSingleLock held(&lock, TRUE);
    if (!driver) return;
    for (const SSlot& s : slots) driver->SetCharSet(s.slot, MetabaseLoadCharSet(m_engine, s.option));
    driver->SetLangID(m_langID.GetString());
  };
  apply(m_writeBackDriverLock, m_writeBackDriver, kWriting);
  apply(m_copyDriverLock, m_copyDriver, kWriting);
  apply(m_importDriverLock, m_importDriver, kReading);
}

void VXMetabase::FreeDrivers(bool logged) {
  CTZLLogfile* log = logged && m_engine ? m_engine->Log() : nullptr;
  for (auto [lock, driver] : {std::pair{&m_copyDriverLock, &m_copyDriver},
                              std::pair{&m_writeBackDriverLock, &m_writeBackDriver},
                              std::pair{&m_importDriverLock, &m_importDriver}}) {
    // One try per driver: a failure in freeing the first must not leave the others alive.
    try {
      // Taking the driver's lock waits for whoever is using it to finish before it is destroyed.
      CSingleLock held(lock, TRUE);
      driver->reset();
    } catch (...) {
      if (log) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    }
  }
}

// Takes over the list of files waiting for write-back that was kept in the settings. A read-only
// engine is left out, as taking the list also deletes it from there.
void VXMetabase::LoadWriteBackFileCache() {
  if (!m_engine || m_engine->IsReadOnly() || !m_engine->Settings()) return;
  VXSettingsStore* settings = m_engine->Settings();
  CRKMemFile file(false, 4096, 4096);
  if (!settings->GetFile(u"mb.cache.wbf", &file)) return;
  // Removed as soon as it has been read, so one stored list serves one load and an outdated copy
  // is not picked up later.
  settings->Delete(u"mb.cache.wbf");
  CTZLLogfile* log = m_engine->Log();
  log->AddInformal(u"  Loading write-back file cache:", 2, __LINE__, RK_SOURCE_FILE);
  CSingleLock lock(&m_writeBackFileCacheLock, TRUE);
  // Back to the start, as the stream operator reads from the current position.
  file.Rewind();
  file >> m_writeBackFileCache;
  m_writeBackFileCacheInvalid = false;
  log->AddFormat(u"  %lu files in cache.", 2, __LINE__, RK_SOURCE_FILE,
                 static_cast<DWORD>(m_writeBackFileCache.Count()));
}

bool VXMetabase::WriteBackFileCacheValid() const {
  // The lock has to be changed even in a const method, hence the cast.
  CSingleLock lock(const_cast<CCriticalSection*>(&m_writeBackFileCacheLock), TRUE);
  return !m_writeBackFileCacheInvalid;
}

CBitVector VXMetabase::WriteBackFileCacheForTesting() const {
  CSingleLock lock(const_cast<CCriticalSection*>(&m_writeBackFileCacheLock), TRUE);
  return m_writeBackFileCache;
}

// True only when the installed tool answers with a version other than the recorded one. Without a
// driver or an answer there is nothing to compare, and the result is false.
bool VXMetabase::NeedsUpdate() {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMetabase::NeedsUpdate", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(log, __LINE__, [&] {
    if (m_systemInfo.etFileDate.GetStatus() != COleDateTime::valid) GetSystemInfo(m_systemInfo);
    CSingleLock lock(&m_importDriverLock, TRUE);
    if (!m_importDriver) return false;
    std::u16string version;
    if (!m_importDriver->Version(version) || CString(version.c_str()) == m_systemInfo.etVersion) return false;
    if (log)
      log->AddInformal(u"Metabase: Version installed ExifTool differs from recorded version. Update required.", 0,
                       __LINE__, RK_SOURCE_FILE);
    return true;
  });
}

// Rebuilds the tag tables from the cached tag list if one fits, otherwise from the tool itself,
// and then reopens the store on them. The result tells whether new tables were loaded.
bool VXMetabase::UpdateETTagTable() {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 5, u"VXMetabase::UpdateETTagTable", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(log, __LINE__, [&] {
    // Waits for a running load, which would otherwise read the tables while they are being
    // rewritten.
    IsReady(true);
    bool loaded = false;
    bool begun = false;
    if (m_db) {
      const CString tool = m_engine ? m_engine->GetTextOption(CRKEngine5::eOptETPath) : CString();
      VXETWrapper driver(log, tool.IsEmpty() ? nullptr : tool.GetString());
      // A new catalogue's tables are those of every other catalogue made
      // with the same tool: the cache keeps them after the first.
      const bool cacheFits = TagListCacheFits();
      const STagListCacheEntry cached = cacheFits ? TagListCacheEntry(driver) : STagListCacheEntry();
      // The user's kept file first, then the one the install keeps beside the tool.
      loaded = begun = cacheFits && (LoadTagListFromCache(driver, cached, cached.file) ||
                                     LoadTagListFromCache(driver, cached, cached.shipped));
      if (!loaded) {
        CSQLiteTransaction transaction(m_db, u"VXMetabase::UpdateETTagTable", __LINE__);
        begun = transaction.BeginTrans();
        if (begun) {
          loaded = driver.LoadTagInfo(this);
          if (loaded)
            loaded = transaction.Commit();
          else
            transaction.Rollback();
        }
        if (loaded && cacheFits) SaveTagListCache(cached);
      }
    }
    // Depends on begun, not on loaded: after a rollback the store is opened again too, so that
    // memory matches what the tables now hold. It loads on this thread, so the steps below find
    // the new tags.
    if (begun) Open(m_db, m_langID, m_uiLangID, false);
    m_systemInfo.cfgFileDate = COleDateTime(2000, 1, 1, 0, 0, 0);
    LoadMetaConfigFile(false);
    if (m_engine && m_engine->DataGrouperManager()) m_engine->DataGrouperManager()->SetGroupsPending();
    return loaded;
  });
}
