// VXFileSystem: modules, the shell, version resources and the icon cache.
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "ui/WinUser.h"
#include "win32/FileApi.h"
#include "win32/Shell.h"
#include "win32/Version.h"

namespace {

int BrowseCallback(HWND hwnd, UINT uMsg, LPARAM, LPARAM lpData) {
  if (uMsg == BFFM_INITIALIZED) ::SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, lpData);
  return 0;
}

}  // namespace

CString VXFileSystem::GetModuleFileNameW(HMODULE hModule) {
  if (!hModule) return CString();
  std::vector<char16_t> buffer(1025);
  DWORD n = ::GetModuleFileNameW(hModule, buffer.data(), 1025);
  if (n == 0 || n >= 1025) return CString();
  return CString(buffer.data(), static_cast<int>(n));
}

CString VXFileSystem::GetModuleFileFolder(HMODULE hModule) {
  CString name = GetModuleFileNameW(hModule);
  if (name.IsEmpty()) return CString();
  return GetPathFromFileName(name);
}

bool VXFileSystem::GetSpecialFolder(HWND hOwner, int nCSIDL, CString& strOut) {
  strOut.Empty();
  PIDLIST_ABSOLUTE pidl = nullptr;
  if (FAILED(::SHGetSpecialFolderLocation(hOwner, nCSIDL, &pidl)) || !pidl) return false;
  char16_t path[MAX_PATH] = {};
  if (::SHGetPathFromIDListW(pidl, path)) strOut = path;
  ::CoTaskMemFree(pidl);
  return !strOut.IsEmpty();
}

bool VXFileSystem::SearchPathW(const CString& strFile, CString& strOut, LPCWSTR pszSearchPath) {
  std::vector<char16_t> buffer(1025);
  LPWSTR filePart = nullptr;
  DWORD n = ::SearchPathW(pszSearchPath, strFile, nullptr, 1025, buffer.data(), &filePart);
  if (n == 0 || n >= 1025) return false;
  strOut = GetPathFromFileName(CString(buffer.data(), static_cast<int>(n)));
  return true;
}

bool VXFileSystem::GetShellFileTypeName(const CString& strPath, CString& strOut) {
  SHFILEINFOW info{};
  if (!::SHGetFileInfoW(strPath, 0, &info, sizeof info, SHGFI_TYPENAME)) return false;
  strOut = info.szTypeName;
  return true;
}

bool VXFileSystem::ShowFolderBrowser(HWND hOwner, const CString& strStartFolder, const CString& strTitle,
                                     CString& strOut) {
  char16_t display[MAX_PATH] = {};
  BROWSEINFOW info{};
  info.hwndOwner = hOwner;
  info.pszDisplayName = display;
  info.lpszTitle = strTitle;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
  info.lpfn = BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(strStartFolder.GetString());
  PIDLIST_ABSOLUTE pidl = ::SHBrowseForFolderW(&info);
  if (!pidl) return false;
  char16_t path[MAX_PATH] = {};
  bool ok = ::SHGetPathFromIDListW(pidl, path) != FALSE;
  if (ok) strOut = path;
  ::CoTaskMemFree(pidl);
  return ok;
}

bool VXFileSystem::GetVersionInfo(const CString& strPath, VXFSFileVersionInfo& info) {
  DWORD handle = 0;
  DWORD size = ::GetFileVersionInfoSizeW(strPath, &handle);
  if (size == 0) return false;
  std::vector<BYTE> block(size);
  if (!::GetFileVersionInfoW(strPath, handle, size, block.data())) return false;
  LPVOID value = nullptr;
  UINT length = 0;
  if (::VerQueryValueW(block.data(), u"\\", &value, &length) && value && length >= sizeof(VS_FIXEDFILEINFO))
    info.m_FixedInfo = *static_cast<const VS_FIXEDFILEINFO*>(value);
  struct Field {
    const char16_t* key;
    CString VXFSFileVersionInfo::*member;
  };
  static const Field kFields[] = {
      {u"\\CompanyName", &VXFSFileVersionInfo::m_strCompanyName},
      {u"\\FileDescription", &VXFSFileVersionInfo::m_strFileDescription},
      {u"\\InternalName", &VXFSFileVersionInfo::m_strInternalName},
      {u"\\LegalCopyright", &VXFSFileVersionInfo::m_strLegalCopyright},
      {u"\\OriginalFilename", &VXFSFileVersionInfo::m_strOriginalFilename},
      {u"\\ProductName", &VXFSFileVersionInfo::m_strProductName},
      {u"\\PrivateBuild", &VXFSFileVersionInfo::m_strPrivateBuild},
      {u"\\SpecialBuild", &VXFSFileVersionInfo::m_strSpecialBuild},
  };
  // Without a translation there is no string table to read: the texts are
  // left empty.
  for (const Field& f : kFields) (info.*f.member).Empty();
  if (!::VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length) || !value || length < 4)
    return true;
  const WORD* translation = static_cast<const WORD*>(value);
  CString prefix;
  prefix.Format(u"\\StringFileInfo\\%04x%04x", static_cast<UINT>(translation[0]), static_cast<UINT>(translation[1]));
  for (const Field& f : kFields) {
    CString query = prefix + f.key;
    if (::VerQueryValueW(block.data(), query, &value, &length) && value && length > 0) {
      const char16_t* text = static_cast<const char16_t*>(value);
      UINT n = 0;
      while (n < length && text[n]) ++n;
      info.*f.member = CString(text, static_cast<int>(n));
    }
  }
  return true;
}

HICON VXFileSystem::GetAssociatedIcon(const CString& strName, bool bLarge) {
  VXCriticalSectionLock lock(&m_IconCacheLock);
  auto it = m_IconCache.find(strName);
  if (it != m_IconCache.end()) return it->second;
  SHFILEINFOW info{};
  ::SHGetFileInfoW(strName, 0, &info, sizeof info, SHGFI_ICON | SHGFI_ADDOVERLAYS | (bLarge ? 0 : SHGFI_SMALLICON));
  m_IconCache.emplace(strName, info.hIcon);
  return info.hIcon;
}

void VXFileSystem::ClearIconCache() {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXFileSystem::ClearIconCache", __LINE__, u"" __FILE__);
  VXCriticalSectionLock lock(&m_IconCacheLock);
  for (auto& [name, icon] : m_IconCache)
    if (icon) ::DestroyIcon(icon);
  m_IconCache.clear();
}
