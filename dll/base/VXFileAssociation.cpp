#include "base/VXFileAssociation.h"

#include "base/VXFileSystem.h"
#include "base/VXFileSystemLink.h"
#include "win32/FileApi.h"
#include "win32/Handle.h"
#include "win32/Shell.h"

namespace {

// A program name as part of a file name: no folder separators and no
// parent steps, so that the shortcut lands in the folder it is made for.
CString FileNamePart(const CString& name) {
  CString out(name);
  out.Remove(u'\\');
  out.Remove(u'/');
  while (out.Replace(u"..", u"") > 0) {
  }
  out.Trim();
  return out;
}

}  // namespace

bool VXFileAssociation::GetFileAssoc(const CString& strFileType, SInfo& info) const {
  CString e = strFileType;
  // A path: only its extension names the type, and nothing of its folders
  // may reach the name of the probe file.
  if (e.Find(u'/') >= 0 || e.Find(u'\\') >= 0) {
    CString ext;
    VXFileSystem::FileSplit(e, nullptr, nullptr, nullptr, &ext);
    e = ext;
  }
  if (e.Find(u'\\') >= 0 || e.Find(u'/') >= 0 || e.Find(u':') >= 0) return false;
  if (e.Find(u'.') < 0) e = CString(u".") + e;

  info.m_strProgramPath.Empty();
  CString probe;
  probe.Format(u"%s%s%s", VXFileSystem::GetTempPathW().GetString(), u"RKFTMatch", e.GetString());
  HANDLE file = ::CreateFileW(probe, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  char16_t buffer[MAX_PATH + 1] = {};
  const INT_PTR found = reinterpret_cast<INT_PTR>(::FindExecutableW(probe, nullptr, buffer));
  ::DeleteFileW(probe);
  if (found <= 32) return false;
  info.m_strProgramPath = buffer;
  info.m_strProgramPath.Trim();

  info.m_strExtension = e;
  info.m_strExtension.MakeLower();

  SHFILEINFOW shell{};
  if (::SHGetFileInfoW(e, FILE_ATTRIBUTE_NORMAL, &shell, sizeof shell,
                       SHGFI_USEFILEATTRIBUTES | SHGFI_DISPLAYNAME | SHGFI_TYPENAME)) {
    info.m_nValid = 1;
    info.m_strDisplayName = shell.szDisplayName;
    info.m_strDisplayName.Trim();
    info.m_strTypeName = shell.szTypeName;
    info.m_strTypeName.Trim();
  }

  info.m_strProgramName.Empty();
  VXFSFileVersionInfo version;
  if (VXFileSystem::GetVersionInfo(info.m_strProgramPath, version))
    info.m_strProgramName = version.m_strFileDescription;
  if (info.m_strProgramName.IsEmpty())
    info.m_strProgramName = VXFileSystem::GetNameExtFromFileName(info.m_strProgramPath);
  return true;
}

bool VXFileAssociation::CreateShortcut(const CString& strFolder, const SInfo& info, CString& strOutPath) const {
  CString folder = strFolder;
  VXFileSystem::AppendBackslash(folder);
  const CString name = FileNamePart(info.m_strProgramName);
  strOutPath.Format(u"%s%s.lnk", folder.GetString(), name.GetString());
  if (name.IsEmpty()) return false;
  if (VXFileSystem::FileExistsStatic(strOutPath)) return true;

  VXFileSystemLink::SData data;
  data.m_strPath = info.m_strProgramPath;
  data.m_strDescription = info.m_strProgramName;
  data.m_nIconIndex = 0;
  VXFileSystemLink link;
  return link.Create(data) && link.Save(strOutPath);
}
