// One file's preview in the cache folder: its name, its removal when the
// file leaves the catalogue, and its copy onto a copied file.
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/core/RKEngine5.h"
#include "base/VXCriticalSection.h"
#include "win32/Afx.h"
#include "win32/FileApi.h"
#include "win32/ScopeExit.h"

namespace {

// Maps a file id to its preview's path and keeps the answer to "is there a preview" cheap while
// many files are copied. While a CListingScope is alive, HasCacheImage answers from folder
// listings that ListedCacheImage reads on first need; without a scope, or after a listing failed,
// it asks the disk for the one file. Code that adds or removes a permanent preview therefore has
// to call NoteCacheImage, or an open scope keeps giving the old answer. The listing is shared by
// all threads and guarded by m_listingLock.
constexpr const char16_t* kCacheManagerFilesSource = u"RKCacheManager";

// A decimal number as GetFileName writes it ("0" or digits without a leading
// zero), followed by the suffix (compared without regard to case).
std::optional<ULONG> CacheNumberOf(const char16_t* name, std::u16string_view suffix) {
  std::u16string_view text(name);
  // A name that is only the suffix has no number in it. An empty suffix accepts the whole name, as
  // for folders.
  if (text.size() <= suffix.size()) return std::nullopt;
  const std::u16string_view tail = text.substr(text.size() - suffix.size());
  for (size_t i = 0; i < suffix.size(); ++i) {
    // Only the name's letters are lowered, so the suffix must be passed in lower case.
    const char16_t c = tail[i] >= u'A' && tail[i] <= u'Z' ? char16_t(tail[i] - u'A' + u'a') : tail[i];
    if (c != suffix[i]) return std::nullopt;
  }
  text.remove_suffix(suffix.size());
  // With ".jpg", "4711.jpg" gives 4711 but "047.jpg" gives nothing, because GetFileName would look
  // for file 47 under another name. Ten digits are enough for any 32-bit id and can't overflow the
  // 64-bit value; the range check below then refuses 4294967296.
  if (text.size() > 10 || (text.size() > 1 && text.front() == u'0')) return std::nullopt;
  unsigned long long value = 0;
  for (const char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
  }
  if (value > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<ULONG>(value);
}

// Each entry of the folder that is a folder (or not); false when it cannot be listed.
template <typename Each>
bool CacheListFolder(const CString& folder, bool folders, Each each) {
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW((folder + u"*").GetString(), &found);
  // A folder without entries counts as listed and empty; any other error is a failure.
  if (search == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  auto closeSearch = plat::MakeScopeExit([search] { ::FindClose(search); });
  do {
    if (((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folders) each(found.cFileName);
  } while (::FindNextFileW(search, &found));
  // The loop also ends on a read error, and a partial list would make existing previews look
  // absent. The error code is read before the scope exit closes the search, which could change it.
  return ::GetLastError() == ERROR_NO_MORE_FILES;
}

}  // namespace

// Both root folders must end in a separator, since none is added. File 12345 is 12\12345.jpg below
// the cache folder, but 12345.jpg directly in the temporary folder.
CString CRKCacheManager::GetFileName(UINT fileId, bool temporary) const {
  CString name;
  if (temporary) {
    name.Format(u"%s%lu.jpg", m_tempFolder.GetString(), static_cast<ULONG>(fileId));
    return name;
  }
  // Formatted once: the folder's number comes from the id by division.
  name.Format(u"%s%lu\\%lu.jpg", m_rootFolder.GetString(), CacheFolderNumber(fileId), static_cast<ULONG>(fileId));
  return name;
}

// 12345 gives 12 and 7 gives 7, so results run from 0 to 99 and the cache folder needs at most 100
// subfolders. Changing the rule would orphan previews already on disk.
ULONG CRKCacheManager::CacheFolderNumber(UINT fileId) {
  // The id's first two digits.
  ULONG number = static_cast<ULONG>(fileId);
  while (number >= 100) number /= 10;
  return number;
}

CString CRKCacheManager::GetFileFolder(UINT fileId, bool temporary) const {
  return VXFileSystem::GetPathFromFileName(GetFileName(fileId, temporary));
}

// Success is also returned when the cache is closed, when there is no preview, and when the
// deletion fails, which is only logged. Other codes come from exceptions.
DWORD CRKCacheManager::RemoveCacheImage(UINT fileId) {
  CTZLLogfile* log = m_engine ? m_engine->LogFile() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"CRKCacheManager::RemoveCacheImage", __LINE__, kCacheManagerFilesSource);
  if (!IsOpen()) return 10001;
  try {
    CString path = GetFileName(fileId, false);
    // The temporary preview is considered only when the cache folder has none, so one call deletes
    // at most one file.
    if (!VXFileSystem::FileExistsStatic(path)) path = GetFileName(fileId, true);
    if (VXFileSystem::FileExistsStatic(path)) {
      if (::DeleteFileW(path.GetString())) {
        // Either name: a temporary preview is one the cache folder lacks.
        NoteCacheImage(fileId, false);
        m_engine->EQAdd(kEventGroup, eEventRemoved, fileId, 0, nullptr, nullptr, 0);
      } else if (log) {
        CString text;
        text.Format(u"CRKCacheManager::RemoveCacheImage failed for %s", path.GetString());
        log->AddWarning(text.GetString(), 0, __LINE__, kCacheManagerFilesSource);
      }
    }
    m_statsDirty = true;
    return 10001;
  } catch (const CRKException& e) {
    if (log) log->AddError(&e, __LINE__, kCacheManagerFilesSource);
    return e.GetCode();
  } catch (const CException& e) {
    if (log) log->AddError(&e, __LINE__, kCacheManagerFilesSource);
    return 10003;
  } catch (...) {
    if (log) log->AddError(u"...", __LINE__, kCacheManagerFilesSource);
    return 10002;
  }
}

// Handles permanent previews only. The removed event is queued for every id, whether or not a file
// was deleted, unlike in the single-file version.
void CRKCacheManager::RemoveCacheImage(const std::vector<UINT>& fileIds) {
  if (!IsOpen()) return;
  try {
    for (UINT fileId : fileIds) {
      if (::DeleteFileW(GetFileName(fileId, false).GetString())) NoteCacheImage(fileId, false);
      m_engine->EQAdd(kEventGroup, eEventRemoved, fileId, 0, nullptr, nullptr, 0);
    }
    m_statsDirty = true;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, kCacheManagerFilesSource);
  }
}

bool CRKCacheManager::CopyCacheImage(UINT source, UINT target) {
  CTZLLogfile* log = m_engine ? m_engine->LogFile() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"CRKCacheManager::CopyCacheImage", __LINE__, kCacheManagerFilesSource);
  if (!IsOpen()) return false;
  try {
    bool copied = false;
    {
      // The listing lock is taken inside this one by HasCacheImage and NoteCacheImage. Code
      // holding the listing lock must therefore not ask for this lock, or two threads could block
      // each other.
      VXCriticalSectionLock lock(&m_checkerboardLock);
      // The source's image stays and can be made again: the copy is not
      // flushed to the disk image by image.
      if (HasCacheImage(source) && ::CopyFileUnflushed(GetFileName(source, false).GetString(),
                                                       GetFileName(target, false).GetString(), FALSE)) {
        copied = true;
        NoteCacheImage(target, true);
        m_engine->EQAdd(kEventGroup, eEventCreated, 1, target, u"", u"", 0);
      }
    }
    if (copied) CountCreation();
    m_statsDirty = true;
    return copied;
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, kCacheManagerFilesSource);
    return false;
  }
}

// ---- which files have a preview, while an operation copies many files

CRKCacheManager::CListingScope::CListingScope(CRKCacheManager* manager) : m_manager(manager) {
  // Scopes are counted, so they may nest or overlap on several threads. A null manager makes the
  // scope do nothing.
  if (!m_manager) return;
  VXCriticalSectionLock lock(&m_manager->m_listingLock);
  ++m_manager->m_listingScopes;
}

CRKCacheManager::CListingScope::~CListingScope() {
  if (!m_manager) return;
  VXCriticalSectionLock lock(&m_manager->m_listingLock);
  // The last scope to end drops the listing, including a recorded failure, so the next scope reads
  // the folders afresh.
  if (--m_manager->m_listingScopes == 0) m_manager->m_listing = SListing();
}

bool CRKCacheManager::HasCacheImage(UINT fileId) const {
  {
    VXCriticalSectionLock lock(&m_listingLock);
    if (const std::optional<bool> listed = ListedCacheImage(fileId)) return *listed;
  }
  return VXFileSystem::FileExistsStatic(GetFileName(fileId, false));
}

// Expects the caller to hold m_listingLock. No value means "not known, ask the disk", which
// differs from false, a firm "no preview".
std::optional<bool> CRKCacheManager::ListedCacheImage(UINT fileId) const {
  SListing& listing = m_listing;
  // One failed listing switches the shortcut off until the last scope ends, instead of retrying
  // for each file.
  if (m_listingScopes == 0 || listing.failed) return std::nullopt;
  if (!listing.rootListed) {
    listing.rootListed = true;
    listing.failed = !CacheListFolder(m_rootFolder, true, [&](const char16_t* name) {
      if (const std::optional<ULONG> number = CacheNumberOf(name, u"")) listing.folders.insert(*number);
    });
    if (listing.failed) return std::nullopt;
  }
  const ULONG folder = CacheFolderNumber(fileId);
  // For file 12345 a missing folder 12 settles the question without touching the disk again.
  // Otherwise that folder is read once, and later ids beginning with 12 are answered from memory.
  if (!listing.folders.count(folder)) return false;
  auto listed = listing.files.find(folder);
  if (listed == listing.files.end()) {
    CString path;
    path.Format(u"%s%lu\\", m_rootFolder.GetString(), folder);
    std::set<UINT> files;
    listing.failed = !CacheListFolder(path, false, [&](const char16_t* name) {
      if (const std::optional<ULONG> id = CacheNumberOf(name, u".jpg")) files.insert(*id);
    });
    if (listing.failed) return std::nullopt;
    listed = listing.files.emplace(folder, std::move(files)).first;
  }
  return listed->second.count(fileId) != 0;
}

void CRKCacheManager::NoteCacheImage(UINT fileId, bool there) {
  VXCriticalSectionLock lock(&m_listingLock);
  // What is not listed yet is read from the disk when it is.
  if (m_listingScopes == 0 || !m_listing.rootListed) return;
  const ULONG folder = CacheFolderNumber(fileId);
  // The root was already listed and won't be read again, so a folder created since then must be
  // added here. Without this, the first preview in a new folder would be reported as absent.
  if (there) m_listing.folders.insert(folder);
  auto listed = m_listing.files.find(folder);
  // A folder whose files are not listed yet needs no entry: its listing will be read from the disk
  // later.
  if (listed == m_listing.files.end()) return;
  if (there)
    listed->second.insert(fileId);
  else
    listed->second.erase(fileId);
}
