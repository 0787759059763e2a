// VXFileSystem's members that load file and folder snapshots.
#include "base/VXFSFile.h"
#include "base/VXFSFolder.h"
#include "base/VXFileSystem.h"

int VXFileSystem::CompareFileTime(const CString& strPath1, const CString& strPath2) {
  VXFSFile a, b;
  if (!a.Load(strPath1) || !b.Load(strPath2)) return 0;
  return a.CompareFileTime(b);
}

bool VXFileSystem::GetFileInformationStatic(const CString& strPath, VXFSFile& file) { return file.Load(strPath); }

bool VXFileSystem::GetFileInformation(const CString& strPath, VXFSFile& file, CString* pSerial) {
  if (pSerial) pSerial->Empty();
  if (!file.Load(strPath)) return false;
  if (pSerial) {
    DWORD serial = 0;
    if (GetVolumeSerialNumber(strPath, serial)) *pSerial = FormatVolumeSerialNumber(serial);
  }
  return true;
}

bool VXFileSystem::ScanFolder(const CString& strPath, DWORD dwFlags, const std::vector<CString>& patterns, bool bRegExp,
                              VXFSFolder& folder, int nMaxDepth, VXFSFolder::Callback pfnCallback, void* pUserData) {
  return folder.Load(this, strPath, dwFlags, patterns, bRegExp, nMaxDepth, pfnCallback, pUserData);
}
