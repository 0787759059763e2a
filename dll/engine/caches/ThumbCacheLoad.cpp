// Reading through the thumbnail cache: a hit copies the prepared image, a
// miss loads the stored record (or a quick thumbnail of a pending file) and
// prepares it; preloading, reloading and image strips.
#include <algorithm>
#include <map>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/caches/ThumbCache.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/catalog/RKThumb.h"
#include "imaging/VXPIP.h"
#include "plugincore/VXPlugInManager.h"
#include "sq/RKBlobStore.h"
#include "sq/RKSQLite.h"
#include "win32/Afx.h"

namespace {

// The source name passed with each error that this part of the cache logs.
constexpr const char16_t* kThumbLoadSource = u"ThumbCache";
constexpr DWORD kThumbLoadStoreBusy = 17202;
// The engine's answer for a file without stored record.
constexpr DWORD kThumbLoadNotFound = 10020;
constexpr int kThumbLoadAttempts = 3;
constexpr short kThumbLoadQuickBox = 120;

}  // namespace

// Tries the cheap path for a file still waiting for its record: a stored thumbnail or a file not
// marked pending ends it at once with pending false. From then on pending stays true even when the
// method fails, which tells Get not to remember the file as having no record.
bool CThumbCache::QuickThumb(UINT fileId, const CSize& size, CRKThumb& thumb, bool& pending) {
  pending = false;
  if (m_engine->BlobStore(CRKEngine5::eBlobThumbs).HasOid(fileId)) return false;
  CRKCatFile5 file;
  if (m_engine->Catalog().LookupFile(fileId, file) != 10001 || !file.GetPending()) return false;
  pending = true;
  CRKURI location;
  if (m_engine->Catalog().GetFileURI(fileId, location) != 10001) return false;
  VXPlugInManager* manager = m_engine->PlugInManager();
  if (!manager || !manager->SupportsQuickThumb(CString(location.ExtPart().c_str()))) return false;
  const CString path(location.WindowsPath().c_str());
  ULONGLONG bytes = 0;
  const ULONGLONG limit = m_engine->GetScanFolderOptions().maxChecksumSize;
  // A limit of 0 means no limit, and a file exactly at the limit still passes. When the size
  // cannot be read the test is skipped and the load below decides.
  if (VXFileSystem::GetFileSize(path, bytes) && limit != 0 && bytes > limit) return false;

  VXPIP image(m_engine->LogFile(), true);
  image.EnableNikonThumbnails(false);
  image.Set16BitPrecision(false, false);
  image.SetFastScaleThumbnails(true);
  image.SetJPEGParams(80, 1.0, false, true);
  image.SetCanonCRWParams(false, true, true, 0, 0, 0, 0, true);
  if (!image.LoadThumbnail(path, kThumbLoadQuickBox, kThumbLoadQuickBox, VXPIP::eResampleSmooth)) return false;
  image.Resize(size.cx, size.cy, VXPIP::eResampleFinest, true);
  image.IncreaseBPP(24);
  VXBlob encoded;
  if (!image.SaveToMemory(encoded, VXPIP::eFormatJPG, 0, 75, 0.1, true) || encoded.Size() == 0) return false;
  // The picture already has the requested size, and its JPEG format keeps Add out of the
  // checkerboard branch.
  thumb.Create(static_cast<UINT>(image.Width()), static_cast<UINT>(image.Height()), CRKThumb::eFormatJPEG,
               encoded.Size(), encoded.Buffer());
  return true;
}

// A master shows its version's thumbnail when the relation verb is followed.
// The verb comes from the relations' cache in memory: the status (a query)
// is read only for a file that has one.
UINT CThumbCache::ThumbSource(UINT fileId, DWORD flags, UINT& verbFile) {
  // verbFile is reported even when the file keeps its own thumbnail, because Get compares it with
  // the one stored in an absent entry. If file 7 has verb file 12, the result is 12 when 7 is a
  // master and 7 otherwise, with verbFile 12 both times.
  verbFile = 0;
  if (!(flags & 1)) return fileId;
  CRKRelationManager& relations = m_engine->RelationManager();
  verbFile = relations.GetVerbFile(fileId, eVerbThumbnail);
  UINT status = 0;
  if (verbFile != 0 && relations.GetFileStatus(fileId, status) && (status & CRKRelationManager::eStatusMaster))
    return verbFile;
  return fileId;
}

void CThumbCache::KeepAbsence(const SEntryKey& key, UINT fileId, const CSize& size, UINT source, UINT verbFile,
                              ULONGLONG generation) {
  VXCriticalSectionLock lock(&m_lock, 0);
  // A generation other than the one Get read means that Update ran in between, so the finding may
  // be stale. Dropping it, here or on a lock timeout, only costs another query at the next Get.
  if (!lock.TryEnter(500) || m_generation != generation) return;
  auto entry = std::make_unique<SThumbCacheEntry>();
  entry->fileId = fileId;
  entry->size = size;
  // The mark separates this entry from one whose record could not be decoded: both lack an image,
  // but Get checks an absent one against the relations again.
  entry->absent = true;
  entry->absentSource = source;
  entry->absentVerb = verbFile;
  InsertLocked(key, std::move(entry));
}

bool CThumbCache::Get(UINT fileId, const CSize& size, VXPIP& image, DWORD flags, bool* busy) {
  if (busy) *busy = false;
  // Unloaded first, so that a failing call does not leave the caller with the picture of an
  // earlier one.
  image.Unload();
  const SEntryKey key = EntryKey(fileId, size, flags);
  ULONGLONG generation = 0;
  bool absent = false;
  UINT absentVerb = 0;
  {
    VXCriticalSectionLock lock(&m_lock, 0);
    if (!lock.TryEnter(500)) {
      // Separates a lock timeout, where a later try may succeed, from a file that has no
      // thumbnail.
      if (busy) *busy = true;
      return false;
    }
    // Taken under the same lock as the lookup and before the store is read, so that KeepAbsence
    // can notice an Update that happens during the read.
    generation = m_generation;
    auto it = m_entries.find(key);
    if (it != m_entries.end()) {
      it->second->lastUse = ::GetTickCount64();
      absent = it->second->absent;
      absentVerb = it->second->absentVerb;
      // An entry that is neither absent nor holds an image is a decoding failure and answers false
      // without reading the store again. An absent entry goes on to the relations check below.
      if (!absent) {
        if (!it->second->image) return false;
        image = *it->second->image;
        return image.HasImage();
      }
    }
  }
  if (!m_engine) return false;

  CTZLLogfile* log = m_engine->LogFile();
  try {
    UINT verbFile = 0;
    // The scope above has released the lock, so the reads that follow do not block other users of
    // the cache, except when Update calls with the lock already held.
    const UINT source = ThumbSource(fileId, flags, verbFile);
    // Still no record to read, unless the relations gave the file another source.
    if (absent && verbFile == absentVerb) return false;

    CRKThumb thumb;
    DWORD result = 10000;
    bool pending = false;
    const bool quick = QuickThumb(source, size, thumb, pending);
    if (quick) {
      result = 10001;
    } else {
      // Only the busy answer is tried again, at once and up to three reads in all. A store still
      // busy after the third fails this call, but nothing is cached, so the next call asks again.
      for (int attempt = 0; attempt < kThumbLoadAttempts; ++attempt) {
        result = m_engine->GetThumb(source, thumb);
        if (result != kThumbLoadStoreBusy) break;
      }
    }
    if (result != 10001) {
      // A pending file may get its quick thumbnail or its record any moment: asked again.
      if (result == kThumbLoadNotFound && !pending) KeepAbsence(key, fileId, size, source, verbFile, generation);
      return false;
    }
    // Add builds its key from this id, while source tells it whose transforms to use. When file 7
    // shows the thumbnail of 12, the entry is filed under 7 with the transforms of 12.
    thumb.Oid() = fileId;
    // A quick thumbnail is added without transforms and settings; a stored record gets both.
    if (!Add(thumb, source, size, !quick, flags)) return false;
    if (m_afterAddHook) m_afterAddHook();

    // The entry may have been evicted or removed since: only a copied image counts.
    VXCriticalSectionLock lock(&m_lock, 0);
    // Busy here does not undo the work: the entry was added, and a later call can find it.
    if (!lock.TryEnter(2000)) {
      if (busy) *busy = true;
      return false;
    }
    // Looked up anew, since the lock was released after the first lookup and the map may have
    // changed.
    auto it = m_entries.find(key);
    if (it == m_entries.end() || !it->second->image) return false;
    image = *it->second->image;
    return image.HasImage();
  } catch (const CRKException& e) {
    if (log) log->AddError(&e, __LINE__, kThumbLoadSource);
  } catch (const CException& e) {
    if (log) log->AddError(&e, __LINE__, kThumbLoadSource);
  } catch (...) {
    if (log) log->AddError(u"...", __LINE__, kThumbLoadSource);
  }
  return false;
}

// With a size of 0 x 0 Add skips the fit, so a stored record keeps its own dimensions after the
// transforms.
bool CThumbCache::Get(UINT fileId, VXPIP& image, DWORD flags) { return Get(fileId, CSize(0, 0), image, flags, nullptr); }

// Serves a hit without copying the image and never loads. The callback runs under the cache lock,
// so the reference is good only during the call, and a slow callback can make a Get on another
// thread time out. The stamp is written only on success.
bool CThumbCache::UseCached(UINT fileId, const CSize& size, DWORD flags,
                            const std::function<void(const VXPIP& image, bool opaque)>& use, ULONGLONG* stamp) {
  const SEntryKey key = EntryKey(fileId, size, flags);
  VXCriticalSectionLock lock(&m_lock, 0);
  if (!lock.TryEnter(500)) return false;
  const auto it = m_entries.find(key);
  if (it == m_entries.end() || !it->second->image || !it->second->image->HasImage()) return false;
  it->second->lastUse = ::GetTickCount64();
  if (stamp) *stamp = it->second->stamp;
  use(*it->second->image, it->second->opaque);
  return true;
}

std::vector<UINT> CThumbCache::PrefetchRequestsForTesting() const {
  VXCriticalSectionLock lock(&m_requestsLock);
  return m_prefetchRequests;
}

bool CThumbCache::Prefetch(const std::vector<UINT>& fileIds, const CSize& size, DWORD flags) {
  {
    // The ids are recorded before the engine is tested, duplicates included, under a lock of their
    // own.
    VXCriticalSectionLock lock(&m_requestsLock);
    m_prefetchRequests.insert(m_prefetchRequests.end(), fileIds.begin(), fileIds.end());
  }
  if (!m_engine) return false;
  CTZLLogfile* log = m_engine->LogFile();
  try {
    // The transaction opens before the cache lock is taken, as in Update. Taking the two in
    // opposite orders on two threads could leave each waiting for the other.
    CSQLiteTransaction transaction(&m_engine->DB(), true, u"bool CThumbCache::Prefetch(const vector<UINT>&, const CSize&, DWORD)",
                                   __LINE__);
    if (!transaction.BeginTrans(true, true)) return false;
    VXCriticalSectionLock lock(&m_lock, 0);
    // Held through the whole batch, so a Get on another thread may report busy meanwhile. Add
    // enters the same lock again on this thread.
    if (!lock.TryEnter(1000)) {
      transaction.Commit();
      return false;
    }
    // Entries for absences and failures count as cached too, so they are not read again here.
    std::vector<UINT> missing;
    for (UINT fileId : fileIds)
      if (m_entries.count(EntryKey(fileId, size, flags)) == 0) missing.push_back(fileId);
    if (!missing.empty()) {
      std::vector<CRKThumb> thumbs;
      if (flags & 1) {
        std::vector<UINT> related;
        m_engine->RelationManager().GetVerbFiles(missing, related, eVerbThumbnail);
        // Groups the files by the thumbnail they show, so that a shared one is read once. Missing
        // files 7, 8 and 9 with related files 12, 12 and 15 become 12 for 7 and 8, and 15 for 9.
        std::map<UINT, std::vector<UINT>> requested;
        for (size_t i = 0; i < missing.size() && i < related.size(); ++i) requested[related[i]].push_back(missing[i]);
        std::vector<UINT> sources;
        for (const auto& [source, files] : requested) sources.push_back(source);
        if (m_engine->GetThumbs(sources, thumbs) == 10001) {
          for (CRKThumb& thumb : thumbs) {
            // Kept aside because the loop below overwrites the thumbnail's id with that of each
            // file.
            const UINT source = thumb.Oid();
            auto found = requested.find(source);
            if (found == requested.end()) continue;
            // Two masters may show one version's thumbnail: each gets its entry.
            for (UINT fileId : found->second) {
              thumb.Oid() = fileId;
              Add(thumb, source, size, true, flags);
            }
          }
        }
      } else if (m_engine->GetThumbs(missing, thumbs) == 10001) {
        for (const CRKThumb& thumb : thumbs) Add(thumb, thumb.Oid(), size, true, flags);
      }
    }
    // Released before the commit, so that other threads need not wait for the database to get at
    // the cache.
    lock.Leave();
    transaction.Commit();
    // True says that the batch ran through, not that each file now has an image: results of
    // GetThumbs and Add do not change it.
    return true;
  } catch (const CRKException& e) {
    if (log) log->AddError(&e, __LINE__, kThumbLoadSource);
  } catch (const CException& e) {
    if (log) log->AddError(&e, __LINE__, kThumbLoadSource);
  } catch (...) {
    if (log) log->AddError(u"...", __LINE__, kThumbLoadSource);
  }
  return false;
}

void CThumbCache::Update(UINT fileId, DWORD flags) {
  if (!m_engine) return;
  CTZLLogfile* log = m_engine->LogFile();
  try {
    {
      // An absence being read now is not kept: the record it missed is new.
      VXCriticalSectionLock lock(&m_lock);
      ++m_generation;
    }
    // Most files updated have nothing cached (every copy's new file): no
    // scope for them. Looked up again under the scope, in the usual order.
    if (CachedSizes(fileId).empty()) return;
    CSQLiteTransaction transaction(&m_engine->DB(), true, u"void CThumbCache::Update(UINT, DWORD)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return;
    {
      VXCriticalSectionLock lock(&m_lock);
      // Collected before Remove, which drops the entries that tell the sizes.
      const std::vector<CSize> sizes = CachedSizes(fileId);
      if (!sizes.empty()) {
        Remove(fileId, nullptr, 0);
        // Get is called for the entry it adds; the copied image is thrown away. The lock stays
        // held from the removal to the last reload, so other threads do not see the gap.
        VXPIP scratch(log);
        for (const CSize& size : sizes) Get(fileId, size, scratch, flags, nullptr);
      }
    }
    transaction.Commit();
  } catch (const CRKException& e) {
    if (log) log->AddError(&e, __LINE__, kThumbLoadSource);
  } catch (const CException& e) {
    if (log) log->AddError(&e, __LINE__, kThumbLoadSource);
  } catch (...) {
    if (log) log->AddError(u"...", __LINE__, kThumbLoadSource);
  }
}

bool CThumbCache::GetImageList(const std::vector<UINT>& fileIds, VXPIP* strip, const CSize& cell, DWORD flags) {
  CTZLLogfile* log = m_engine ? m_engine->LogFile() : nullptr;
  CTZLogfileMethodTracker tracker(log, 50, u"CThumbCache::GetImageList", __LINE__, RK_SOURCE_FILE);
  if (!strip) return false;
  try {
    CSize size = cell;
    VXPIP scratch(log);
    // Without a given cell the largest width and the largest height are taken separately:
    // thumbnails of 100 x 80 and 60 x 90 give a cell of 100 x 90.
    if (size.cx == 0 && size.cy == 0) {
      for (UINT fileId : fileIds) {
        if (!Get(fileId, scratch, flags)) continue;
        size.cx = std::max<LONG>(size.cx, scratch.Width());
        size.cy = std::max<LONG>(size.cy, scratch.Height());
      }
    }
    // Multiplied in 64 bits so that the range test sees the true width: 5,000,000 cells of 512
    // make 2,560,000,000, which is refused. An empty list gives 0 and is refused too.
    const LONGLONG width = static_cast<LONGLONG>(size.cx) * static_cast<LONGLONG>(fileIds.size());
    if (width <= 0 || width > 0x7FFFFFFF || size.cy <= 0) return false;
    if (!strip->Create(static_cast<int>(width), size.cy, 24, COLORREF(0))) return false;
    strip->ItemWidth() = size.cx;
    for (size_t i = 0; i < fileIds.size(); ++i) {
      // A file without thumbnail leaves its cell blank instead of moving the rest, so cell i still
      // belongs to fileIds[i].
      if (!Get(fileIds[i], size, scratch, flags, nullptr)) continue;
      CPoint position(static_cast<LONG>(i * size.cx), 0);
      strip->Copy(scratch, position);
    }
    return true;
  } catch (const CRKException& e) {
    if (log) log->AddError(&e, __LINE__, kThumbLoadSource);
  } catch (const CException& e) {
    if (log) log->AddError(&e, __LINE__, kThumbLoadSource);
  } catch (...) {
    if (log) log->AddError(u"...", __LINE__, kThumbLoadSource);
  }
  return false;
}
