// One file's preview in the cache folder: its name, its removal when the
// file leaves the catalogue, and its copy onto a copied file.
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/core/RKEngine5.h"
#include "base/VXCriticalSection.h"
#include "win32/Afx.h"
#include "win32/FileApi.h"

namespace {

constexpr const char16_t* kCacheManagerFilesSource = u"RKCacheManager";

}  // namespace

CString CRKCacheManager::GetFileName(UINT fileId, bool temporary) const {
  CString name;
  if (temporary) {
    name.Format(u"%s%lu.jpg", m_tempFolder.GetString(), static_cast<ULONG>(fileId));
    return name;
  }
  CString digits;
  digits.Format(u"%lu", static_cast<ULONG>(fileId));
  name.Format(u"%s%s\\%lu.jpg", m_rootFolder.GetString(), digits.Left(2).GetString(), static_cast<ULONG>(fileId));
  return name;
}

CString CRKCacheManager::GetFileFolder(UINT fileId, bool temporary) const {
  return VXFileSystem::GetPathFromFileName(GetFileName(fileId, temporary));
}

DWORD CRKCacheManager::RemoveCacheImage(UINT fileId) {
  CTZLLogfile* log = m_engine ? m_engine->LogFile() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"CRKCacheManager::RemoveCacheImage", __LINE__, kCacheManagerFilesSource);
  if (!IsOpen()) return 10001;
  try {
    CString path = GetFileName(fileId, false);
    if (!VXFileSystem::FileExistsStatic(path)) path = GetFileName(fileId, true);
    if (VXFileSystem::FileExistsStatic(path)) {
      if (::DeleteFileW(path.GetString()))
        m_engine->EQAdd(kEventGroup, eEventRemoved, fileId, 0, nullptr, nullptr, 0);
      else if (log) {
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

void CRKCacheManager::RemoveCacheImage(const std::vector<UINT>& fileIds) {
  if (!IsOpen()) return;
  try {
    for (UINT fileId : fileIds) {
      ::DeleteFileW(GetFileName(fileId, false).GetString());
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
      VXCriticalSectionLock lock(&m_checkerboardLock);
      const CString from = GetFileName(source, false);
      // The source's image stays and can be made again: the copy is not
      // flushed to the disk image by image.
      if (VXFileSystem::FileExistsStatic(from) &&
          ::CopyFileUnflushed(from.GetString(), GetFileName(target, false).GetString(), FALSE)) {
        copied = true;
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
