// A file's list of image transforms in engine blob store 5. Storing a list
// keeps the metadata's crop marker in step where the format asks for it,
// drops the file's cached thumbnails and tells the views.
#include <vector>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/core/RKResultGuard.h"
#include "engine/core/RKURI.h"
#include "engine/caches/ThumbCache.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFileTransform5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "plugincore/VXPIMetadataInfo.h"
#include "sq/RKBlobStore.h"
#include "sq/RKSQLite.h"

namespace {

constexpr UINT kTransformsStoreSize = 4096;
constexpr UINT kTransformsLoadSize = 8192;
constexpr UINT kTransformsGrowth = 4096;
// A crop that the metadata mirrors (flag bit 0x2 of the crop step).
constexpr DWORD kTransformsCropInMetadata = 0x2;
// SetValue keeps each value's own flags; SetFileValues leaves keywords unpromoted.
constexpr UINT kTransformsKeepFlags = 8192;
constexpr UINT kTransformsNoPromotion = 8;

// Turns the blob store's own codes into engine codes, so that they can be compared with
// kEngineSuccess and returned to callers.
DWORD TransformsMapped(int result) { return static_cast<DWORD>(CRKSQLite::MapRKERR(result)); }

}  // namespace

// With a null pointer this only tests whether the file has a list. kEngineNotFound covers both a
// file without a list and a stored list that can't be loaded.
DWORD CRKEngine5::GetFileTransforms(UINT fileId, CRKFileTransform5* transforms) {
  CRKBlobStore& store = m_blobStores[eBlobFileTransforms];
  if (!store.HasOid(fileId)) {
    // Clears what the caller's object held before, so that it can't be mistaken for this file's
    // list.
    if (transforms) transforms->Transforms().clear();
    return rk::kEngineNotFound;
  }
  const DWORD result = rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    if (!transforms) return rk::kEngineSuccess;
    CRKMemFile file(false, kTransformsLoadSize, kTransformsGrowth);
    DWORD code = TransformsMapped(store.Get(fileId, file));
    if (code == rk::kEngineSuccess) {
      // Load has to read from the beginning of what Get has just written into the memory file.
      file.Rewind();
      if (!transforms->Load(file)) code = rk::kEngineNotFound;
    }
    return code;
  });
  // A file without a list has returned earlier and logs nothing; the warning is for lists that
  // exist but couldn't be read.
  if (result != rk::kEngineSuccess) m_log.AddWarning(result, 1, __LINE__, RK_SOURCE_FILE);
  return result;
}

bool CRKEngine5::HasEnabledFileTransforms(UINT fileId) {
  return rk::GuardedStep(&m_log, __LINE__, [&] {
    CRKFileTransform5 transforms;
    // The returned code isn't needed: a file without a list is judged by an empty one.
    GetFileTransforms(fileId, &transforms);
    return transforms.HasEnabled();
  });
}

// A null or empty list deletes the stored entry, so this method never stores an empty list and
// HasOid can stand for having transforms.
DWORD CRKEngine5::SetFileTransforms(UINT fileId, const CRKFileTransform5* transforms, bool syncMetadata) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::SetFileTransforms", __LINE__, RK_SOURCE_FILE);
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CSQLiteTransaction transaction(
        &m_db, false, u"DWORD CRKEngine5::SetFileTransforms(UINT, const CRKFileTransform5*, bool)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return rk::kEngineFailed;
    CRKBlobStore& store = m_blobStores[eBlobFileTransforms];
    DWORD result = rk::kEngineSuccess;
    if (transforms && !transforms->Transforms().empty()) {
      CRKMemFile file(false, kTransformsStoreSize, kTransformsGrowth);
      if (!transforms->Store(file)) return rk::kEngineUnexpected;
      result = TransformsMapped(store.Set(fileId, file, false));
    } else {
      result = TransformsMapped(store.Delete(fileId));
    }
    if (result != rk::kEngineSuccess) return result;
    // Cached thumbnails were drawn with the previous transforms, so they are dropped once the new
    // list is stored.
    if (m_thumbCache) m_thumbCache->Remove(fileId, nullptr, 0);
    CRKURI location;
    SVXPIMetadataInfo::SOptions options;
    if (m_catalog->GetFileURI(fileId, location) == rk::kEngineSuccess)
      GetMDOptions(CString(location.ExtPart().c_str()), options);
    // A null list skips this whole block, including the new cache update time. An empty list that
    // isn't null gets in if the format applies the crop.
    if (transforms && syncMetadata && (options.User & SVXPIMetadataInfo::UFApplyXMPCrop)) {
      CRKFileTransform5::TransformList::const_iterator crop;
      // A crop without the 0x2 flag is kept out of the metadata, and the marker stays as it was.
      if (transforms->GetCrop(crop) && (crop->m_nFlags & kTransformsCropInMetadata)) {
        // Only a single marker value is brought in step; none or several stay as they are.
        const UINT marker = Metabase().GetTagOid(mbslot::kHasCrop);
        VXMetabase::CTagValues values(m_metabase.get());
        std::vector<VXMetabase::STagValue> list;
        if (marker != 0 && Metabase().GetFileValues(fileId, values, nullptr, nullptr, false) &&
            values.GetValue(marker, list) && list.size() == 1) {
          // An enabled crop writes "1". A crop that is in the list but switched off writes "0".
          list.front().value.Value() = crop->IsEnabled() ? u"1" : u"0";
          // The update flag marks the value as changed. It reaches the metabase because SetValue
          // is told below to keep each value's own flags.
          list.front().flags |= VXMetabase::eValueUpdate;
          values.SetValue(marker, list, kTransformsKeepFlags, false, true);
          Metabase().SetFileValues(fileId, values, kTransformsNoPromotion, 0);
        }
      }
      // The cache image shows the crop: it is outdated either way.
      UpdateFileLastCacheUpdate(fileId);
    }
    transaction.Commit();
    // Reached only after a successful store and commit, so views that reload on the event read the
    // new list.
    EQAdd(kEventGroup, kEventFileTransforms, fileId, 0, nullptr, nullptr, 0);
    return result;
  });
}

DWORD CRKEngine5::CopyFileTransforms(UINT source, UINT target) { return CopyFileTransforms(source, target, nullptr); }

// Makes the target's list equal to the source's, which includes having none. The steps after the
// guard run whatever its result was, and the result is returned only at the end.
DWORD CRKEngine5::CopyFileTransforms(UINT source, UINT target, SCopyStamp* stamp) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::CopyFileTransforms", __LINE__, RK_SOURCE_FILE);
  const DWORD result = rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CRKBlobStore& store = m_blobStores[eBlobFileTransforms];
    if (store.HasOid(source)) {
      CRKFileTransform5 transforms;
      const DWORD loaded = GetFileTransforms(source, &transforms);
      // A source list that can't be read leaves the target's stored list untouched.
      if (loaded != rk::kEngineSuccess) return loaded;
      return SetFileTransforms(target, &transforms, true);
    }
    // Without this a replaced target would keep transforms that its source doesn't have.
    return TransformsMapped(store.Delete(target));
  });
  if (m_thumbCache) m_thumbCache->Remove(target, nullptr, 0);
  // With a stamp, the caller learns whether the announcement already put the target into the
  // timeline; CopyFileData then leaves out its own OnFileAdd. Without one, the time is just
  // updated.
  if (stamp)
    stamp->timelineHolds = AnnounceLastCacheUpdate(target);
  else
    UpdateFileLastCacheUpdate(target);
  EQAdd(kEventGroup, kEventFileTransforms, target, 0, nullptr, nullptr, 0);
  return result;
}
