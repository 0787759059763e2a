// Files and folders of the catalogue looked up by their paths.
#include "base/VXFileSystem.h"
#include "engine/RKEngine5.h"
#include "engine/RKURI.h"
#include "engine/catalog/RKCatalog.h"

// Turns paths into catalogue ids in two steps: a folder is found by its location together with the
// upper-cased name and the serial of its medium, and a file is then looked up by name inside that
// folder, so a path whose folder is not catalogued gives 0.
UINT CRKEngine5::GetFolderOid(const CString& path, LPCWSTR volume, ULONG serial) const {
  const CRKURI location(path, true);
  CString medium, serialText;
  if (volume && *volume && serial != 0) {
    serialText.Format(u"%lu", static_cast<DWORD>(serial));
    medium = volume;
  } else {
    VXFileSystem::SVolumeInfo info;
    if (VXFileSystem::GetVolumeInfoStatic(path, info)) {
      // A part the caller gave wins over the volume's own: a name with serial 0 keeps the name and
      // takes only the serial from the volume.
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
