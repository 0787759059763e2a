// Files and folders of the catalogue looked up by their paths, and the file
// lists and look-ups of the engine.
#include <vector>

#include "base/BitVector.h"
#include "base/VXFSFile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/core/RKURI.h"
#include "engine/files/RKEngineVolumes.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFolder5.h"
#include "plugincore/VXPlugInManager.h"

UINT CRKEngine5::GetFolderOid(const CString& path, LPCWSTR volume, ULONG serial) const {
  const CRKURI location(path, true);
  CString medium, serialText;
  if (volume && *volume && serial != 0) {
    serialText.Format(u"%lu", static_cast<DWORD>(serial));
    medium = volume;
  } else {
    VXFileSystem::SVolumeInfo info;
    // Once a drive while a scan, copy or move runs on this thread.
    if (CEngineVolumes::Get(path, info)) {
      medium = volume && *volume ? CString(volume) : info.m_strVolumeName;
      serialText.Format(u"%lu", static_cast<DWORD>(serial != 0 ? serial : info.m_dwSerialNumber));
    }
  }
  medium.MakeUpper();
  return m_catalog->LookupFolder(location, medium, serialText);
}

UINT CRKEngine5::GetFile(const CString& fullPath, ULONG serial) const {
  const UINT folder = GetFolderOid(VXFileSystem::GetPathFromFileName(fullPath), nullptr, serial);
  if (folder == 0) return 0;
  return m_catalog->LookupFile(VXFileSystem::GetNameExtFromFileName(fullPath), folder);
}

namespace {

// The path names an entry of exactly that name: on Linux a name that differs
// only in case resolves to another file when this one is missing.
bool EngineFilesOnDiskAs(const CRKFolder5& folder, const CString& name) {
  const CRKURI location(folder.URI().AsString() + name.GetString(), false);
  VXFSFile disk;
  return disk.Load(CString(location.WindowsPath().c_str())) && disk.Name() == name;
}

// Only other cases of the name are catalogued: the disk is asked which of
// them is the file (the first one whose own name is no second file).
UINT EngineFilesAmongCases(CRKCatalog& catalog, UINT folderId, const CString& name) {
  const std::vector<UINT> matches = catalog.LookupFiles(name, folderId);
  if (matches.empty()) return 0;
  CRKFolder5 folder;
  if (catalog.LookupFolder(folderId, folder) != rk::kEngineSuccess || !EngineFilesOnDiskAs(folder, name))
    return matches.front();
  CRKCatFile5 record;
  for (const UINT id : matches)
    if (catalog.LookupFile(id, record) == rk::kEngineSuccess && !EngineFilesOnDiskAs(folder, record.Properties().Name))
      return id;
  return 0;
}

}  // namespace

UINT CRKEngine5::LookupDiskFile(UINT folderId, const CString& name, CRKCatFile5* found) const {
  CRKCatFile5 own;
  CRKCatFile5& record = found ? *found : own;
  // The catalogue's best match comes first in its list of the name's cases
  // as well: the record of exactly that name when there is one. That is the
  // answer of nearly every question, found without the list.
  const UINT best = m_catalog->LookupFile(name, folderId, record);
  if (best == 0) return 0;
  if (record.Properties().Name == name) return best;
  const UINT id = EngineFilesAmongCases(*m_catalog, folderId, name);
  if (found && id != 0 && id != best) m_catalog->LookupFile(id, record);
  return id;
}

// ---- file lists and look-ups, in the engine's guard

DWORD CRKEngine5::GetFiles(std::vector<UINT>& files) const {
  return rk::EngineGuard(&m_log, __LINE__, [&] { return m_catalog->GetFiles(files); });
}

void CRKEngine5::GetFilesForExt(const CString& extension, CBitVector& files) const {
  GetFilesForExt(std::vector<CString>{extension}, files);
}

void CRKEngine5::GetFilesForExt(const std::vector<CString>& extensions, CBitVector& files) const {
  rk::EngineGuard(&m_log, __LINE__, [&] { return m_catalog->GetFilesForExt(extensions, files); });
}

DWORD CRKEngine5::GetFile(UINT fileId, CRKCatFile5* file) const {
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CRKCatFile5 scratch;
    return m_catalog->LookupFile(fileId, file ? *file : scratch);
  });
}

DWORD CRKEngine5::GetFileRecords(const std::vector<UINT>& fileIds, std::vector<CRKCatFile5>& files) const {
  files.clear();
  return rk::EngineGuard(&m_log, __LINE__, [&] { return m_catalog->LookupFiles(fileIds, files); });
}

UINT CRKEngine5::GetFile(const CString& name, SInFolder folder) const {
  UINT found = 0;
  rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    found = m_catalog->LookupFile(name, folder.Id);
    return rk::kEngineSuccess;
  });
  return found;
}

DWORD CRKEngine5::GetFile(DWORD checksum, ULONG serial, std::vector<UINT>& files) const {
  files.clear();
  return rk::EngineGuard(&m_log, __LINE__, [&] { return m_catalog->LookupFile(checksum, serial, files); });
}

UINT CRKEngine5::GetFileFolder(UINT fileId) const {
  UINT folder = 0;
  rk::EngineGuard(&m_log, __LINE__, [&] { return m_catalog->GetFileFolder(fileId, folder); });
  return folder;
}

DWORD CRKEngine5::GetFileURI(UINT fileId, CRKURI& location) const {
  return rk::EngineGuard(&m_log, __LINE__, [&] { return m_catalog->GetFileURI(fileId, location); });
}

DWORD CRKEngine5::GetFileCRC(UINT fileId, DWORD& crc) const {
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CRKCatFile5 file;
    const DWORD found = m_catalog->LookupFile(fileId, file);
    if (found != rk::kEngineSuccess) return found;
    crc = file.Properties().CRC;
    return found;
  });
}

namespace {

// The plug-in manager's format of the file's extension; false for an
// unknown file, no plug-in manager or an extension no format has.
bool EngineFilesFormatOf(const CRKEngine5& engine, CRKCatalog& catalog, UINT fileId, UINT& id, CString& tag,
                         CString& formatClass, DWORD& located) {
  CRKURI location;
  located = catalog.GetFileURI(fileId, location);
  if (located != rk::kEngineSuccess || !engine.PlugInManager()) return false;
  return engine.PlugInManager()->GetFormatTagFromExtension(CString(location.ExtPart().c_str()), id, tag,
                                                           formatClass);
}

}  // namespace

CString CRKEngine5::GetPlugInFileClass(UINT fileId) const {
  CString formatClass;
  rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    UINT id = 0;
    CString tag, found;
    DWORD located = 0;
    if (EngineFilesFormatOf(*this, *m_catalog, fileId, id, tag, found, located)) formatClass = found;
    return rk::kEngineSuccess;
  });
  return formatClass;
}

void CRKEngine5::GetPlugInFormatOf(const CRKURI& location, CString& formatClass, CString& tag) const {
  formatClass.Empty();
  tag.Empty();
  rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    UINT id = 0;
    CString foundTag, foundClass;
    if (PlugInManager() &&
        PlugInManager()->GetFormatTagFromExtension(CString(location.ExtPart().c_str()), id, foundTag, foundClass)) {
      formatClass = foundClass;
      tag = foundTag;
    }
    return rk::kEngineSuccess;
  });
}

CString CRKEngine5::GetPlugInFileTag(UINT fileId) const {
  CString tag;
  rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    UINT id = 0;
    CString found, formatClass;
    DWORD located = 0;
    if (EngineFilesFormatOf(*this, *m_catalog, fileId, id, found, formatClass, located)) tag = found;
    return rk::kEngineSuccess;
  });
  return tag;
}

DWORD CRKEngine5::GetFilePIMFormatID(UINT fileId, UINT& formatId, CString& formatClass) const {
  formatId = 0;
  formatClass.Empty();
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    UINT id = 0;
    CString tag, found;
    DWORD located = 0;
    if (!EngineFilesFormatOf(*this, *m_catalog, fileId, id, tag, found, located))
      return located != rk::kEngineSuccess ? located : rk::kEngineFailed;
    formatId = id;
    formatClass = found;
    return rk::kEngineSuccess;
  });
}
