// The thumbnail store through the engine: one CRKThumb record per file in
// engine blob store 3, kept in step with the thumbnail cache, the
// visual-query data and the views' events.
#include <algorithm>
#include <vector>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/caches/ThumbCache.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/catalog/RKThumb.h"
#include "engine/query/RKQueryManager.h"
#include "sq/RKBlobStore.h"
#include "sq/RKSQLite.h"

namespace {

constexpr UINT kThumbsInitialSize = 262144;
constexpr UINT kThumbsGrowth = 4096;
constexpr UINT kThumbsBatchPerFile = 4096;
// Relation status bits of a version (by hand or found) whose masters show its thumbnail.
constexpr UINT kThumbsVersionBits = 0x2 | 0x8;

DWORD ThumbsMapped(int result) { return static_cast<DWORD>(CRKSQLite::MapRKERR(result)); }

}  // namespace

DWORD CRKEngine5::AddThumb(UINT fileId, CRKThumb& thumb) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::AddThumb", __LINE__, RK_SOURCE_FILE);
  if (IsReadOnly()) return rk::kEngineReadOnly;
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    if (m_thumbCache) m_thumbCache->Remove(fileId, nullptr, 0);
    thumb.Oid() = fileId;
    CRKMemFile file(false, kThumbsInitialSize, kThumbsGrowth);
    file << thumb;
    const DWORD result = ThumbsMapped(m_blobStores[eBlobThumbs].Set(fileId, file, true));
    // Once more after the write: a paint between the two may have found no record and kept that.
    if (m_thumbCache) m_thumbCache->Remove(fileId, nullptr, 0);
    return result;
  });
}

DWORD CRKEngine5::SetThumb(const CRKThumb& thumb) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::SetThumb", __LINE__, RK_SOURCE_FILE);
  if (IsReadOnly()) return rk::kEngineReadOnly;
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    const UINT fileId = thumb.Oid();
    CRKMemFile file(false, kThumbsInitialSize, kThumbsGrowth);
    file << thumb;
    const DWORD result = ThumbsMapped(m_blobStores[eBlobThumbs].Set(fileId, file, true));
    if (result != rk::kEngineSuccess) return result;
    // The cached sizes are prepared again from the new record.
    if (m_thumbCache) m_thumbCache->Update(fileId, 0);
    EQAdd(kEventGroup, eEventThumbChanged, fileId, 0, nullptr, nullptr, 0);
    std::vector<UINT> masters;
    m_relationManager->GetVerbMasters(fileId, masters, eVerbThumbnail);
    for (UINT master : masters) {
      if (m_thumbCache) m_thumbCache->Update(master, 0);
      EQAdd(kEventGroup, eEventThumbChanged, master, 0, nullptr, nullptr, 0);
    }
    return result;
  });
}

DWORD CRKEngine5::RemoveThumb(UINT fileId) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::RemoveThumb", __LINE__, RK_SOURCE_FILE);
  if (IsReadOnly()) return rk::kEngineReadOnly;
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    UINT status = 0;
    if (m_thumbCache && m_relationManager->GetFileStatus(fileId, status) && (status & kThumbsVersionBits)) {
      std::vector<SRelationLink> masters;
      m_relationManager->GetLinkMasters(fileId, masters, 0, eRelationVersion);
      for (const SRelationLink& link : masters) m_thumbCache->Remove(link.Oid, nullptr, 0);
    }
    if (m_thumbCache) m_thumbCache->Remove(fileId, nullptr, 0);
    const DWORD result = ThumbsMapped(m_blobStores[eBlobThumbs].Delete(fileId));
    if (result == rk::kEngineSuccess) EQAdd(kEventGroup, eEventThumbRemoved, fileId, 0, nullptr, nullptr, 0);
    return result;
  });
}

bool CRKEngine5::HasThumb(UINT fileId) { return m_blobStores[eBlobThumbs].HasOid(fileId); }

DWORD CRKEngine5::GetThumb(UINT fileId, CRKThumb& thumb) {
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    // The record read replaces the buffer: one made for a record to write
    // would only be zeroed (a quarter megabyte for every file without one).
    CRKMemFile file(false, 0, kThumbsGrowth);
    const DWORD result = ThumbsMapped(m_blobStores[eBlobThumbs].Get(fileId, file));
    if (result != rk::kEngineSuccess) return result;
    file.Rewind();
    file >> thumb;
    return result;
  });
}

DWORD CRKEngine5::GetThumbs(const std::vector<UINT>& fileIds, std::vector<CRKThumb>& thumbs) {
  thumbs.clear();
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    const UINT initial = static_cast<UINT>(std::max<size_t>(1, fileIds.size()) * kThumbsBatchPerFile);
    CRKMemFile file(false, initial, kThumbsGrowth);
    std::vector<UINT> found;
    if (ThumbsMapped(m_blobStores[eBlobThumbs].Get(fileIds, file, found)) != rk::kEngineSuccess || found.empty())
      return rk::kEngineFailed;
    file.Rewind();
    thumbs.resize(found.size());
    for (CRKThumb& thumb : thumbs) file >> thumb;
    return rk::kEngineSuccess;
  });
}

DWORD CRKEngine5::CopyThumb(UINT source, UINT target) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::CopyThumb", __LINE__, RK_SOURCE_FILE);
  if (IsReadOnly()) return rk::kEngineReadOnly;
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    // A scope only where something is written: most sources of a copy have
    // no thumbnail and most targets are new.
    CSQLiteTransaction transaction(&m_db, false, u"DWORD CRKEngine5::CopyThumb(UINT, UINT)", __LINE__);
    if (HasThumb(source)) {
      if (!transaction.BeginTrans(false, false)) return rk::kEngineFailed;
      CRKThumb thumb;
      DWORD result = GetThumb(source, thumb);
      if (result != rk::kEngineSuccess) return result;
      thumb.Oid() = target;
      result = SetThumb(thumb);
      if (result != rk::kEngineSuccess) return result;
      if (m_queryManager) result = m_queryManager->VisualQueryDataCopy(source, target);
      if (result != rk::kEngineSuccess) return result;
      transaction.Commit();
    } else if (HasThumb(target)) {
      if (!transaction.BeginTrans(false, false)) return rk::kEngineFailed;
      const DWORD removed = RemoveThumb(target);
      if (removed != rk::kEngineSuccess) return removed;
      transaction.Commit();
    }
    if (m_thumbCache) m_thumbCache->Update(target, 0);
    EQAdd(kEventGroup, eEventThumbChanged, target, 0, nullptr, nullptr, 0);
    return rk::kEngineSuccess;
  });
}
