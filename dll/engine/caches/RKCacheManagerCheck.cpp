// Whether a file's preview in the cache folder is there and up to date, for
// the scans and the core worker that decide whether to make it again.
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKRelationManager.h"
#include "plugincore/VXPlugInManager.h"

namespace {

constexpr DWORD kCacheCheckSuccess = 10001;
constexpr int kCacheCheckOptJPEGSelf = 690;

// Option 690 is on and the name's extension is a JPEG one.
bool CacheCheckJPEGName(CRKEngine5& engine, const CString& name) {
  const VXProperty* self = engine.VXPGetProperty(kCacheCheckOptJPEGSelf);
  if (!self || self->GetInt() == 0) return false;
  VXPlugInManager* plugIns = engine.PlugInManager();
  return plugIns && plugIns->IsJPEG(VXFileSystem::GetExtFromFileName(name));
}

}  // namespace

bool CRKCacheManager::IsJPEG(UINT fileId) const {
  if (!m_engine) return false;
  // A location ends in the file's name, which holds no separator: its
  // extension is the name's, read without building the location.
  CString name;
  if (m_engine->Catalog().GetFileName(fileId, name) != kCacheCheckSuccess) return false;
  return CacheCheckJPEGName(*m_engine, name);
}

CRKCacheManager::ECheckCacheImageResult CRKCacheManager::CheckCacheImage(UINT fileId, UINT verb, bool temporary) const {
  if (!m_engine) return eCacheImageMissing;
  const UINT file = FileOrStandIn(fileId, verb);
  if (IsJPEG(file)) return eCacheImageNotNeeded;
  return CheckPreview(file, temporary);
}

CRKCacheManager::ECheckCacheImageResult CRKCacheManager::CheckCacheImage(UINT fileId, const CString& name, UINT verb,
                                                                         bool temporary) const {
  if (!m_engine) return eCacheImageMissing;
  if (const UINT file = FileOrStandIn(fileId, verb); file != fileId) return CheckCacheImage(file, 0, temporary);
  if (CacheCheckJPEGName(*m_engine, name)) return eCacheImageNotNeeded;
  return CheckPreview(fileId, temporary);
}

CRKCacheManager::ECheckCacheImageResult CRKCacheManager::CheckPreview(UINT file, bool temporary) const {
  const CString preview = GetFileName(file, temporary);
  if (!VXFileSystem::FileExistsStatic(preview)) return eCacheImageMissing;
  CRKURI location;
  if (m_engine->Catalog().GetFileURI(file, location) != kCacheCheckSuccess) return eCacheImageCurrent;
  return VXFileSystem::CompareFileTime(preview, CString(location.WindowsPath().c_str())) < 0 ? eCacheImageOlder
                                                                                             : eCacheImageCurrent;
}
