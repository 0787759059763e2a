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

}  // namespace

bool CRKCacheManager::IsJPEG(UINT fileId) const {
  if (!m_engine) return false;
  const VXProperty* self = m_engine->VXPGetProperty(kCacheCheckOptJPEGSelf);
  if (!self || self->GetInt() == 0) return false;
  // A location ends in the file's name, which holds no separator: its
  // extension is the name's, read without building the location.
  CString name;
  if (m_engine->Catalog().GetFileName(fileId, name) != kCacheCheckSuccess) return false;
  VXPlugInManager* plugIns = m_engine->PlugInManager();
  return plugIns && plugIns->IsJPEG(VXFileSystem::GetExtFromFileName(name));
}

CRKCacheManager::ECheckCacheImageResult CRKCacheManager::CheckCacheImage(UINT fileId, UINT verb, bool temporary) const {
  if (!m_engine) return eCacheImageMissing;
  UINT file = fileId;
  if (verb != 0)
    if (const UINT standIn = m_engine->RelationManager().GetVerbFile(fileId, static_cast<EVerb>(verb))) file = standIn;
  if (IsJPEG(file)) return eCacheImageNotNeeded;
  const CString preview = GetFileName(file, temporary);
  if (!VXFileSystem::FileExistsStatic(preview)) return eCacheImageMissing;
  CRKURI location;
  if (m_engine->Catalog().GetFileURI(file, location) != kCacheCheckSuccess) return eCacheImageCurrent;
  return VXFileSystem::CompareFileTime(preview, CString(location.WindowsPath().c_str())) < 0 ? eCacheImageOlder
                                                                                             : eCacheImageCurrent;
}
