// The engine object's own members: start-up checks, the panic state, the
// state queries asked before files change, and its small services.
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXEventQueue.h"
#include "base/VXFSFile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFaults.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/query/RKQueryManager.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/history/RKFileHistory.h"
#include "engine/core/RKURI.h"
#include "engine/caches/ThumbCache.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFolder5.h"
#include "sq/VXSettingsStore.h"
#include "win32/Afx.h"
#include "win32/FileApi.h"
#include "win32/Sync.h"
#include "win32/TimeZone.h"

namespace {

constexpr const char16_t* kEngineObjectSource = u"RKEngine5";
// The catalogue and the blob stores report success as this non-zero code, so results are compared
// with it and not tested for zero or truth.
constexpr DWORD kEngineObjectSuccess = 10001;
constexpr int kEngineObjectPanicPriority = 99999;
constexpr UINT kEngineObjectPanicDamaged = 1;
// The one minor code that EnginePanic lets through while a panic is already on; Open raises it
// when ProcessMachineConfig fails.
constexpr UINT kEngineObjectPanicAgain = 200;
constexpr int kEngineObjectOptWriteBack = 60;
constexpr int kEngineObjectOptFaceRoot = 251;
constexpr int kEngineObjectOptCacheFolder = 1100;
constexpr int kEngineObjectOptFaceBase = 5500;
constexpr int kEngineObjectCacheContainer = 2;
// The damage mark kept inside the database: EnginePanic writes it, Open looks for it and raises
// the damage panic again, ResetEnginePanic deletes it.
constexpr const char16_t* kEngineObjectLastError = u"db.lasterror";

// Call it only from within a catch block, as it logs the exception being handled. The line is the
// caller's __LINE__, so the log entry points at the catch that took it.
void EngineObjectLogException(CTZLLogfile* log, int line) {
  if (log) log->AddCurrentException(line, kEngineObjectSource);
}

}  // namespace

// ---- start-up

bool CRKEngine5::Startup() {
  CTZLogfileMethodTracker tracker(&m_log, 0, u"CRKEngine5::Startup", __LINE__, kEngineObjectSource);
  try {
    // A failed check clears this and goes on, so one start logs every problem it finds instead of
    // the first alone.
    bool ok = true;
    const CString tool = GetTextOption(eOptETPath);
    if (VXFileSystem::FileExistsStatic(tool)) {
      m_log.AddFormat(u"ET executable at '%s'", 0, __LINE__, kEngineObjectSource, tool);
    } else {
      CString text;
      text.Format(u"ET executable does not exist or is inaccessible: '%s'", tool.GetString());
      m_log.AddError(text.GetString(), __LINE__, kEngineObjectSource);
      ok = false;
    }
    CString folder = GetTextOption(eOptConfigFolder);
    VXFileSystem::AppendBackslash(folder);
    // The option is written back with its closing backslash, so later readers can append a file
    // name directly.
    if (VXProperty* property = VXPGetProperty(eOptConfigFolder)) property->SetString(folder);
    if (VXFileSystem::DirectoryExistsStatic(folder)) {
      m_log.AddFormat(u"Engine config folder at '%s'", 0, __LINE__, kEngineObjectSource, folder);
    } else {
      CString text;
      text.Format(u"Config folder does not exist or is inaccessible: '%s'", folder.GetString());
      m_log.AddError(text.GetString(), __LINE__, kEngineObjectSource);
      ok = false;
    }
    if (GetTextOption(eOptUILangID).IsEmpty()) {
      m_log.AddError(u"UILangID not set", __LINE__, kEngineObjectSource);
      ok = false;
    }
    // Runs even when a check above failed. The root is overwritten from the base option at each
    // start; Open later compares it with the default root before it adds that keyword to the
    // thesaurus.
    if (VXProperty* root = VXPGetProperty(kEngineObjectOptFaceRoot))
      root->SetString(GetTextOption(kEngineObjectOptFaceBase));
    return ok;
  } catch (...) {
    EngineObjectLogException(&m_log, __LINE__);
    return false;
  }
}

// ---- panic

bool CRKEngine5::EQAdd(VXEvent* event) {
  // False means the event was not queued: there is no queue, no event, or the queue's own
  // RaiseEvent said so.
  VXEventQueue* queue = EventQueue();
  if (!queue || !event) return false;
  return queue->RaiseEvent(event);
}

void CRKEngine5::EnginePanic(const VXEvent& event) {
  // The first panic stands: followers are dropped, without event or log line, until
  // ResetEnginePanic clears the state. Minor 200 is exempt.
  if (IsEngineInPanic() && event.Minor() != kEngineObjectPanicAgain) return;
  // The caller's event is const, and the raised priority must not show in it.
  VXEvent copy(event);
  copy.Priority() = kEngineObjectPanicPriority;
  // The callback belongs to the opener thread; everyone else, and a
  // callback that does not take it, leaves the copy on the queue.
  if (SendEvent(&copy) == 0) EQAdd(&copy);
  m_inPanic.store(true, std::memory_order_release);
  CString text;
  text.Format(u"<<ENGINE PANIC>>: major:%lu minor:%lu d1:%lu d2:%lu s1:'%s' s2:'%s'", static_cast<ULONG>(event.Major()),
              static_cast<ULONG>(event.Minor()), static_cast<ULONG>(event.Data1()), static_cast<ULONG>(event.Data2()),
              event.String1().GetString(), event.String2().GetString());
  // Minor 1 alone is treated as damage and leaves a mark in the file. Other minors, such as the 2
  // that Open sends after an unclean end, log a warning and last no longer than the in-memory
  // flag.
  if (event.Minor() == kEngineObjectPanicDamaged) {
    m_log.AddError(text.GetString(), __LINE__, kEngineObjectSource);
    m_log.AddError(u"The database file has been physically damaged. Replace from backup immediately.", __LINE__,
                   kEngineObjectSource);
    if (m_settings) {
      m_settings->Set(kEngineObjectLastError, 1);
      m_dbDamaged.store(true, std::memory_order_release);
    }
  } else {
    m_log.AddWarning(text.GetString(), 1, __LINE__, kEngineObjectSource);
  }
}

void CRKEngine5::ResetEnginePanic() {
  m_inPanic.store(false, std::memory_order_release);
  m_dbDamaged.store(false, std::memory_order_release);
  // The stored mark can go only while both the settings and the database are open. Otherwise just
  // the flags are cleared, and the next Open finds the mark and panics again.
  if (m_settings && m_settings->IsOpen() && m_db.IsOpen()) m_settings->Delete(kEngineObjectLastError);
}

// ---- state queries

bool CRKEngine5::IsFolderOnline(UINT folderId) {
  CRKFolder5 folder;
  if (m_catalog->LookupFolder(folderId, folder) != kEngineObjectSuccess || !m_fileSystem) return false;
  // The medium's serial number goes along with the path, so the answer is about this folder on its
  // own medium and not just about a path that exists.
  return m_fileSystem->DirectoryOnline(CString(folder.URI().WindowsPath().c_str()), folder.MediaSerialDW());
}

// False also covers an unknown folder, one that is offline and one whose time cannot be read, so
// it does not prove that the folder is unchanged.
bool CRKEngine5::IsFolderModified(UINT folderId) {
  if (!IsFolderOnline(folderId)) return false;
  CRKFolder5 folder;
  if (m_catalog->LookupFolder(folderId, folder) != kEngineObjectSuccess) return false;
  FILETIME creation{}, access{}, write{};
  if (!VXFileSystem::GetFolderTime(CString(folder.URI().WindowsPath().c_str()), creation, access, write)) return false;
  SYSTEMTIME utc{};
  if (!::FileTimeToSystemTime(&write, &utc)) return false;
  // The write time is still in UTC here, as nothing converts it to local time. Equal times count
  // as not modified.
  return static_cast<DATE>(COleDateTime(utc)) > folder.LastUpdate();
}

bool CRKEngine5::IsFolderPending(UINT folderId) {
  CRKFolder5 folder;
  if (m_catalog->LookupFolder(folderId, folder) != kEngineObjectSuccess) return false;
  return (folder.Flags() & CRKFolder5::eFlagPending) != 0;
}

bool CRKEngine5::IsFolderInRunningScan(UINT folderId) {
  {
    // A quick way out for the usual case of no scan. The lock is let go before the catalogue
    // lookup, so the two are never held together here; the list may change meanwhile, which the
    // second locking below allows for.
    VXCriticalSectionLock lock(&m_runningScansCS);
    if (m_runningScans.empty()) return false;
  }
  CRKFolder5 folder;
  if (m_catalog->LookupFolder(folderId, folder) != kEngineObjectSuccess) return false;
  CString path(folder.URI().WindowsPath().c_str());
  VXFileSystem::RemoveBackslash(path);
  VXCriticalSectionLock lock(&m_runningScansCS);
  for (const SRunningScan& scan : m_runningScans) {
    CString root = scan.folder;
    VXFileSystem::RemoveBackslash(root);
    const int length = root.GetLength();
    if (path.CompareNoCase(root) == 0) return true;
    // The character after the root must be a backslash, or a sibling with the same beginning would
    // match. With root C:\Pics (length 7), C:\Pics\2020 has the backslash at index 7 and counts as
    // inside; C:\Pics2 has a 2 there and does not.
    if (scan.subFolders && length > 0 && path.GetLength() > length && path[length] == u'\\' &&
        path.Left(length).CompareNoCase(root) == 0)
      return true;
  }
  return false;
}

namespace {
// Zero means switched off, which is why IsFileOnline tests for non-zero first: file id 0 can never
// set off the throw.
std::atomic<UINT> g_engineObjectThrowOnFileOnline{0};
}  // namespace

void RKEngineThrowOnFileOnlineForTesting(UINT fileId) {
  g_engineObjectThrowOnFileOnline.store(fileId, std::memory_order_relaxed);
}

bool CRKEngine5::IsFileOnline(UINT fileId) {
  if (const UINT faulty = g_engineObjectThrowOnFileOnline.load(std::memory_order_relaxed); faulty && faulty == fileId)
    RKTHROW(rk::kEngineUnexpected, 0);
  CRKCatFile5 file;
  if (m_catalog->LookupFile(fileId, file) != kEngineObjectSuccess) return false;
  // The folder is asked first, so a file in an offline folder costs no look at its own path.
  if (!IsFolderOnline(file.Properties().FolderId)) return false;
  CRKURI uri;
  if (m_catalog->GetFileURI(fileId, uri) != kEngineObjectSuccess) return false;
  return VXFileSystem::FileExistsStatic(CString(uri.WindowsPath().c_str()));
}

bool CRKEngine5::IsFileMutable(UINT fileId) {
  // Mutable includes online, so the read-only attribute is asked only of a file that was just
  // found.
  if (!IsFileOnline(fileId)) return false;
  CRKURI uri;
  if (m_catalog->GetFileURI(fileId, uri) != kEngineObjectSuccess) return false;
  return !VXFileSystem::IsReadOnly(CString(uri.WindowsPath().c_str()));
}

// A folder's online answer kept across pages: a hundred workers asking the
// file system's folder cache for each folder of each page queued for its
// lock. An answer stands while the cache would give it (its check's age,
// the cache unchanged since) and only for the location and medium it was
// asked for: a folder moved or renamed in the catalogue is asked anew.
struct SRKFolderOnlineMemo {
  struct SKept {
    std::u16string location;
    DWORD serial = 0;
    bool online = false;
    // A GetTickCount64 time that DirectoryOnline fills in; the answer counts only while the
    // present tick is below it, so the initial 0 is already expired.
    ULONGLONG validUntil = 0;
    ULONGLONG generation = 0;
    // Compared as an address only, so that an answer from one file system object is not used for
    // another.
    const VXFileSystem* fileSystem = nullptr;
  };
  // Taken shared to read the kept answers and exclusively to store new ones; not held while the
  // file system is asked.
  std::shared_mutex lock;
  std::unordered_map<UINT, SKept> folders;
};

// The shared_ptr takes its deleter here, where the struct is complete, so a holder gets by with a
// forward declaration.
std::shared_ptr<SRKFolderOnlineMemo> MakeFolderOnlineMemo() { return std::make_shared<SRKFolderOnlineMemo>(); }

namespace {

// Whether each folder of a page is online, by folder id: a page holds about
// a hundred folders, which a sorted list keeps without an allocation each.
class EngineObjectFolderAnswers {
 public:
  explicit EngineObjectFolderAnswers(size_t expected) { m_answers.reserve(expected); }
  // The pointer leads into the vector and holds only until operator[] adds another folder.
  const bool* Find(UINT folderId) const {
    const auto it = LowerBound(folderId);
    return it != m_answers.end() && it->first == folderId ? &it->second : nullptr;
  }
  // The answer of the folder, added as offline when it has none yet.
  bool& operator[](UINT folderId) {
    auto it = LowerBound(folderId);
    // Inserting at the lower bound keeps the list sorted with one entry per id, which both lookups
    // rely on. The returned reference lasts until the next insertion.
    if (it == m_answers.end() || it->first != folderId) it = m_answers.insert(it, {folderId, false});
    return it->second;
  }

 private:
  std::vector<std::pair<UINT, bool>>::iterator LowerBound(UINT folderId) {
    // Pairs compare by id, then by answer, and false sorts before true. Probing with false
    // therefore lands on the folder's entry whatever it holds: {7, false} finds {7, true}. Probing
    // with true would step past {7, false} and lead to a duplicate.
    return std::lower_bound(m_answers.begin(), m_answers.end(), std::make_pair(folderId, false));
  }
  std::vector<std::pair<UINT, bool>>::const_iterator LowerBound(UINT folderId) const {
    return std::lower_bound(m_answers.begin(), m_answers.end(), std::make_pair(folderId, false));
  }
  std::vector<std::pair<UINT, bool>> m_answers;
};

// Whether each folder of the located files is online, keyed by folder id:
// the kept answers under one shared taking of the lock, the others asked.
void EngineObjectPageFolders(VXFileSystem& fileSystem, SRKFolderOnlineMemo& memo,
                             const std::vector<CRKCatalog::SFileLocation>& locations,
                             EngineObjectFolderAnswers& online) {
  // Read before asking: a change of the cache meanwhile leaves what is
  // kept now stale for the next page.
  const ULONGLONG generation = fileSystem.FolderCacheGeneration();
  const ULONGLONG now = ::GetTickCount64();
  // Pointers into locations, which must not grow or shrink until the answers are stored.
  std::vector<const CRKCatalog::SFileLocation*> asked;
  {
    std::shared_lock<std::shared_mutex> lock(memo.lock);
    for (const CRKCatalog::SFileLocation& found : locations) {
      // Several files of a page often share a folder; the first one settles it and the rest are
      // skipped here.
      if (!found.found || online.Find(found.folderId)) continue;
      const auto kept = memo.folders.find(found.folderId);
      if (kept != memo.folders.end() && kept->second.fileSystem == &fileSystem &&
          kept->second.generation == generation && now < kept->second.validUntil &&
          kept->second.serial == found.folderSerial && kept->second.location == found.folderLocation->AsString()) {
        online[found.folderId] = kept->second.online;
      } else {
        // A placeholder that keeps the page's next file of this folder from asking again; the real
        // answer replaces it below.
        online[found.folderId] = false;
        asked.push_back(&found);
      }
    }
  }
  if (asked.empty()) return;
  std::vector<SRKFolderOnlineMemo::SKept> answers;
  answers.reserve(asked.size());
  // No lock is held in this loop, so a slow drive does not stop other workers from reading the
  // memo. Two workers may ask about the same folder at once; the later one to store simply
  // overwrites.
  for (const CRKCatalog::SFileLocation* found : asked) {
    SRKFolderOnlineMemo::SKept answer;
    answer.online = fileSystem.DirectoryOnline(CString(found->folderLocation->WindowsPath().c_str()), found->folderSerial,
                                               answer.validUntil);
    answer.location = found->folderLocation->AsString();
    answer.serial = found->folderSerial;
    answer.generation = generation;
    answer.fileSystem = &fileSystem;
    online[found->folderId] = answer.online;
    answers.push_back(std::move(answer));
  }
  std::unique_lock<std::shared_mutex> lock(memo.lock);
  // Both lists were filled in the same order, so answer i belongs to asked folder i.
  for (size_t i = 0; i < asked.size(); ++i) memo.folders[asked[i]->folderId] = std::move(answers[i]);
}

// The places of the located files, each folder asked once whether it is online.
void EngineObjectPlaces(VXFileSystem* fileSystem, SRKFolderOnlineMemo& memo,
                        std::vector<CRKCatalog::SFileLocation>& locations, std::vector<CRKEngine5::SFilePlace>& places,
                        bool online, bool writable) {
  // One place per location, in the same order, so callers can match them by index. A file not
  // found keeps the defaults apart from its result code.
  places.assign(locations.size(), CRKEngine5::SFilePlace());
  // The cap limits the memory reserved, not the number of folders: 100 files reserve 100 entries,
  // 50,000 reserve 1024, and the list still grows if needed.
  EngineObjectFolderAnswers folders(std::min<size_t>(locations.size(), 1024));
  // Without a file system the list stays empty, and the loop below leaves each place offline.
  if ((online || writable) && fileSystem) EngineObjectPageFolders(*fileSystem, memo, locations, folders);
  for (size_t i = 0; i < locations.size(); ++i) {
    CRKCatalog::SFileLocation& found = locations[i];
    CRKEngine5::SFilePlace& place = places[i];
    place.located = found.found ? kEngineObjectSuccess : CRKCatalog::eResultNotFound;
    if (!found.found) continue;
    // Hands the location over without copying its text; the entry in locations no longer holds it
    // afterwards.
    place.location.Swap(found.location);
    if (!online && !writable) continue;
    const bool* folder = folders.Find(found.folderId);
    // A file in an offline folder never reaches GetFileAttributesW, which could wait long on a
    // missing drive or share.
    if (!folder || !*folder) continue;
    // IsFileOnline's and IsFileMutable's two questions of the file from one look at it.
    const DWORD attributes = ::GetFileAttributesW(CString(place.location.WindowsPath().c_str()));
    // Filled in even when only writable was asked for, since writable depends on it. Attributes
    // 0x21 (archive and read-only) give online true and writable false; a directory of that name
    // gives false for both.
    place.online = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    place.writable = writable && place.online && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
  }
}

}  // namespace

void CRKEngine5::GetFilePlaces(const std::vector<UINT>& fileIds, std::vector<SFilePlace>& places, bool online,
                               bool writable) {
  std::vector<CRKCatalog::SFileLocation> locations;
  m_catalog->LocateFiles(fileIds, locations);
  EngineObjectPlaces(m_fileSystem, *m_folderOnline, locations, places, online, writable);
}

// On any result but success both lists come back empty, so callers never see a page that is partly
// filled.
DWORD CRKEngine5::GetFilePage(const std::vector<UINT>& fileIds, std::vector<CRKCatFile5>& files,
                              std::vector<SFilePlace>& places, bool online, bool writable) {
  files.clear();
  places.clear();
  std::vector<CRKCatalog::SFileLocation> locations;
  const DWORD read = rk::EngineGuard(&m_log, __LINE__, [&] { return m_catalog->LookupPage(fileIds, files, locations); });
  if (read != kEngineObjectSuccess) {
    // The lookup may have added records before it failed.
    files.clear();
    return read;
  }
  EngineObjectPlaces(m_fileSystem, *m_folderOnline, locations, places, online, writable);
  return read;
}

bool CRKEngine5::IsFilePending(UINT fileId, bool metadata) {
  // Read in place: a copy of the record (its name and texts) cost each painted cell more than its thumbnail's lookup.
  bool pending = false, pendingMetadata = false;
  if (!m_catalog->FilePending(fileId, pending, pendingMetadata)) return false;
  // Pending metadata counts only when the caller asks for it; an unknown file is not pending.
  return pending || (metadata && pendingMetadata);
}

// True only while the file on disk still matches the failure recorded for it. A file replaced or
// repaired since then no longer matches in size or time and may be tried again, and one that is
// gone gives false.
bool CRKEngine5::IsFileKnownUnreadable(UINT fileId) {
  CRKCatFile5 file;
  CRKURI location;
  if (m_catalog->LookupFile(fileId, file) != kEngineObjectSuccess || !file.GetFailed() ||
      m_catalog->GetFileURI(fileId, location) != kEngineObjectSuccess)
    return false;
  VXFSFile disk;
  return VXFileSystem::GetFileInformationStatic(CString(location.WindowsPath().c_str()), disk) &&
         file.FailedAsOnDisk(disk.Size(), static_cast<DATE>(disk.UTCLastModified()));
}

bool CRKEngine5::CanModifySet(DWORD flags, const std::vector<UINT>& files) {
  try {
    const VXProperty* writeBack = VXPGetProperty(kEngineObjectOptWriteBack);
    // Waiting metadata blocks a change only when the caller asks for that test and the write-back
    // option is on.
    const bool metadataCounts = (flags & eModifyNotPendingMetadata) && writeBack && writeBack->GetInt() != 0;
    size_t unchangeable = 0;
    for (const UINT file : files) {
      bool changeable = true;
      if ((flags & eModifyNotPending) && IsFilePending(file, false)) changeable = false;
      if (changeable && metadataCounts) {
        CRKCatFile5 record;
        if (m_catalog->LookupFile(file, record) == kEngineObjectSuccess && record.GetPendingMetadata())
          changeable = false;
      }
      if (changeable && (flags & eModifyOnline) && !IsFileOnline(file)) changeable = false;
      if (changeable && (flags & eModifyMutable) && !IsFileMutable(file)) changeable = false;
      if (changeable) continue;
      ++unchangeable;
      // Without the tolerate flag the first unchangeable file decides, and the rest are not looked
      // at.
      if (!(flags & eModifyTolerate)) return false;
    }
    // Reached with tolerance or when no file was refused: at least one file must be changeable.
    // One refused of three gives true, three of three false. An empty set gives 0 != 0, so false.
    return unchangeable != files.size();
  } catch (...) {
    EngineObjectLogException(&m_log, __LINE__);
    // If a state cannot be determined, the answer is no, so the caller does not change files on a
    // guess.
    return false;
  }
}

bool CRKEngine5::CanModifySet(DWORD flags, const CBitVector& files) {
  std::vector<UINT> ids;
  files.Convert(ids);
  return CanModifySet(flags, ids);
}

// The braces matter: they make a list holding this one id, where parentheses would make fileId
// entries of zero.
bool CRKEngine5::CanModifySet(DWORD flags, UINT fileId) { return CanModifySet(flags, std::vector<UINT>{fileId}); }

// A null or empty name is refused, as is one with a quote, @, backslash or |, the last being the
// separator of keyword hierarchy levels. Blanks are not trimmed, and length is not checked.
bool CRKEngine5::IsValidName(LPCWSTR name) {
  if (!name || !*name) return false;
  for (const char16_t* c = name; *c; ++c)
    if (*c == u'"' || *c == u'@' || *c == u'\\' || *c == u'|') return false;
  return true;
}

bool CRKEngine5::UpdateQueueHasEntries() { return m_updateQueue && m_updateQueue->HasEntries(); }

// ---- services

void CRKEngine5::ReleaseMemory(int level) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::ReleaseMemory", __LINE__, kEngineObjectSource);
  try {
    // The levels add up: below 0 frees nothing, 0 clears the query caches, above 0 the thumbnails
    // as well.
    if (level >= 0 && m_queryManager) m_queryManager->ClearCaches();
    if (level > 0 && m_thumbCache) m_thumbCache->Clear();
  } catch (...) {
    EngineObjectLogException(&m_log, __LINE__);
  }
}

bool CRKEngine5::InitCacheManager() {
  if (VXPropertyContainer* container = VXPGetPropertyContainer(kEngineObjectCacheContainer))
    m_settings->Get(u"config.cachemanager", *container, VXPGetSchemaContainer());
  CString folder = GetTextOption(kEngineObjectOptCacheFolder);
  if (!VXFileSystem::DirectoryExistsStatic(folder)) VXFileSystem::CreateDirectoryW(folder);
  // Asked again instead of trusting the creation's result; whatever the cause, a folder still
  // missing leads to the temporary folder.
  if (!VXFileSystem::DirectoryExistsStatic(folder)) {
    const CString fallback = VXFileSystem::GetTempPathW();
    CString text;
    text.Format(u"Cache folder %s not found. Fall-back to %s", folder.GetString(), fallback.GetString());
    m_log.AddWarning(text.GetString(), 1, __LINE__, kEngineObjectSource);
    folder = fallback;
  }
  VXFileSystem::AppendBackslash(folder);
  // The database's GUID becomes the last part of the path, so databases sharing a cache folder
  // stay apart. Open must have read the header before this runs, as the GUID comes from there.
  folder += m_uniqueIDString;
  m_cacheManager->Open(this, folder);
  // Stored only when it moved: a write at every opening would be the
  // opening's one commit, which syncs the fresh log to disk.
  CString stored;
  // A read-only database stops at the first test and is not written to. Otherwise the path is
  // stored when none is kept yet or it differs.
  if (!IsReadOnly() && (!m_settings->Get(u"deldb.cachefolder", stored, u"") || stored != folder))
    m_settings->Set(u"deldb.cachefolder", folder);
  return true;
}

bool CRKEngine5::InitQueues() {
  // Restarting the queue restarts its workers and keeps its enabled state.
  if (!m_updateQueue) return true;
  // Read before Stop, so that the state put back below is the one from before the restart.
  const bool enabled = m_updateQueue->IsEnableSet();
  m_updateQueue->Stop();
  // With no database open the queue stays stopped, though its enabled state is still put back.
  if (IsOpen()) m_updateQueue->Start();
  m_updateQueue->Enable(enabled);
  return true;
}

// Assigning a fresh object returns each member to its default; Open relies on this when no stored
// layout can be read.
void CRKEngine5::SRKThumbInfoNew::Clear() { *this = SRKThumbInfoNew(); }

bool CRKEngine5::SetThumbSpec(const SRKThumbInfoNew& layout) {
  const SRKThumbInfoNew previous = m_thumbLayout;
  // Set first because the write below takes its bytes from the member; a failed write puts the
  // previous layout back, so memory and database agree.
  m_thumbLayout = layout;
  // The struct is stored as raw bytes under key 1, and Open reads it back with the same sizeof.
  // Its members are thus a file format: changing their order, type or size changes what existing
  // databases yield. Open must have attached this store first.
  const DWORD result = static_cast<DWORD>(CRKSQLite::MapRKERR(m_blobStores[eBlobThumbLayout].Set(
      1, reinterpret_cast<const BYTE*>(&m_thumbLayout), static_cast<UINT>(sizeof(m_thumbLayout)))));
  if (result == kEngineObjectSuccess) return true;
  m_log.AddError(result, u"b4trkd5", __LINE__, kEngineObjectSource);
  m_thumbLayout = previous;
  return false;
}

DWORD CRKEngine5::OpenFileHistoryForTesting() {
  // Open creates the history under the same null test, so it goes on with an object made here.
  if (!m_fileHistory) m_fileHistory = std::make_unique<CRKFileHistory>(this);
  return m_fileHistory->Open();
}

void CRKEngine5::CreateThumbCacheForTesting() {
  // An existing cache is kept, since replacing it would leave pointers to the old one dangling.
  if (!m_thumbCache) m_thumbCache = std::make_unique<CThumbCache>(this);
}
