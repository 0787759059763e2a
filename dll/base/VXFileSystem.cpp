// VXFileSystem: the instance, and the helpers on path texts.
#include "base/VXFileSystem.h"

#include <string>
#include <string_view>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystemMonitor.h"
#include "base/VXStringHelper.h"
#include "win32/Crt.h"
#include "win32/CrtFile.h"
#include "win32/FileApi.h"
#include "win32/Paths.h"
#include "win32/Shell.h"
#include "win32/TextConv.h"

namespace {

bool IsSpace(char16_t c) { return iswspace(c) != 0; }

CString Trimmed(const CString& s) {
  std::u16string_view v = s.view();
  size_t b = 0, e = v.size();
  while (b < e && IsSpace(v[b])) ++b;
  while (e > b && IsSpace(v[e - 1])) --e;
  return CString(v.substr(b, e - b));
}

// Drive, folder (with leading and trailing backslash), name and extension
// (from the last dot) of a local path, as the run time's splitter cuts them.
void SplitLocal(const CString& p, CString* drive, CString* dir, CString* name, CString* ext) {
  const plat::SplitPathParts cut = plat::SplitPathView(p.view());
  if (drive) *drive = CString(cut.drive);
  if (dir) *dir = CString(cut.dir);
  if (name) *name = CString(cut.name);
  if (ext) *ext = CString(cut.ext);
}

void SplitUNC(const CString& p, CString* drive, CString* dir, CString* name, CString* ext) {
  std::u16string_view v = p.view();
  size_t fourth = std::u16string_view::npos;
  for (size_t i = 0, n = 0; i < v.size(); ++i)
    if (v[i] == u'\\' && ++n == 4) {
      fourth = i;
      break;
    }
  std::u16string_view drv = fourth == std::u16string_view::npos ? v : v.substr(0, fourth + 1);
  std::u16string_view rest = fourth == std::u16string_view::npos ? std::u16string_view() : v.substr(fourth + 1);
  std::u16string_view folder, fn, ex;
  if (!rest.empty()) {
    size_t last = rest.rfind(u'\\');
    if (last != std::u16string_view::npos) {
      folder = rest.substr(0, last);
      while (!folder.empty() && folder.front() == u'\\') folder.remove_prefix(1);
      while (!folder.empty() && folder.back() == u'\\') folder.remove_suffix(1);
      rest = rest.substr(last + 1);
    }
    size_t dot = rest.find(u'.');
    if (dot != std::u16string_view::npos) {
      fn = rest.substr(0, dot);
      ex = rest.substr(dot);
    } else {
      fn = rest;
    }
  }
  if (drive) *drive = CString(drv);
  if (dir) *dir = CString(folder);
  if (name) *name = CString(fn);
  if (ext) *ext = CString(ex);
}

std::vector<CString> SplitAtSeparators(const CString& text) {
  std::vector<CString> parts;
  VXStringHelper::Tokenize(text, parts, u'\\', u'"', false, false);
  if (parts.empty()) VXStringHelper::Tokenize(text, parts, u'/', u'"', false, false);
  return parts;
}

}  // namespace

VXFileSystem::VXFileSystem(CTZLLogfile* pLog, VXEventQueue* pEventQueue, UINT nEventID)
    : m_pLog(pLog), m_pEventQueue(pEventQueue), m_nEventID(nEventID) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXFileSystem::VXFileSystem", __LINE__, u"" __FILE__);
  StartCachesAndMonitors();
  m_pMonitor = new VXFileSystemMonitor(this);
  m_pMonitor->Start();
}

VXFileSystem::~VXFileSystem() {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXFileSystem::~VXFileSystem", __LINE__, u"" __FILE__);
  ClearIconCache();
  // The monitor's workers reach the caches: they stop first.
  if (m_pMonitor) {
    m_pMonitor->Stop();
    delete m_pMonitor;
    m_pMonitor = nullptr;
  }
  StopCachesAndMonitors();
}

// ---- Path texts ----

void VXFileSystem::FileSplit(const CString& strPath, CString* pDrive, CString* pDir, CString* pName, CString* pExt) {
  CString full = Trimmed(FullPath(strPath, nullptr));
  if (IsUNCPath(full))
    SplitUNC(full, pDrive, pDir, pName, pExt);
  else
    SplitLocal(full, pDrive, pDir, pName, pExt);
}

CString VXFileSystem::GetPathFromFileName(const CString& strPath) {
  CString drive, dir;
  FileSplit(strPath, &drive, &dir, nullptr, nullptr);
  CString out = drive + dir;
  AppendBackslash(out);
  return out;
}

CString VXFileSystem::GetNameFromFileName(const CString& strPath) {
  // A bare name that the full path leaves as it stands (no folder, drive or
  // NUL; no end the trim or Windows would drop) splits at its last dot; a
  // page of file records asks this of every name, and the full path takes
  // the current folder under a lock.
  const std::u16string_view bare = strPath.view();
  if (!bare.empty() && bare.find_first_of(std::u16string_view(u"\\/:\0", 4)) == std::u16string_view::npos &&
      bare.back() != u'.' && !IsSpace(bare.back()))
    return CString(bare.substr(0, bare.rfind(u'.')));
  CString name;
  FileSplit(strPath, nullptr, nullptr, &name, nullptr);
  return name;
}

CString VXFileSystem::GetNameExtFromFileName(const CString& strPath) {
  CString name, ext;
  FileSplit(strPath, nullptr, nullptr, &name, &ext);
  return name + ext;
}

CString VXFileSystem::GetExtFromFileName(const CString& strPath) {
  return CString(GetExtViewFromFileName(strPath.view()));
}

std::u16string_view VXFileSystem::GetExtViewFromFileName(std::u16string_view v) {
  // Dots and spaces at the end that stand written for a POSIX name (Windows
  // drops them) are no part of the extension: "a.jpg." is a JPEG.
  while (!v.empty() && (v.back() == u'\uF02E' || v.back() == u'\uF020')) v.remove_suffix(1);
  for (size_t i = v.size(); i-- > 0;) {
    if (v[i] == u'.') return v.substr(i);
    if (v[i] == u'\\') break;
  }
  return {};
}

CString VXFileSystem::GetFolderName(const CString& strPath) {
  CString copy = strPath;
  RemoveBackslash(copy);
  int p = copy.ReverseFind(u'\\');
  if (p < 2) return CString();
  return copy.Mid(p + 1);
}

void VXFileSystem::AppendBackslash(CString& strPath) {
  if (strPath.IsEmpty() || strPath[strPath.GetLength() - 1] != u'\\') strPath += u'\\';
}

void VXFileSystem::RemoveBackslash(CString& strPath) {
  if (!strPath.IsEmpty() && strPath[strPath.GetLength() - 1] == u'\\') strPath.Truncate(strPath.GetLength() - 1);
}

void VXFileSystem::AppendExtension(CString& strPath, const CString& strExt) {
  RemoveExtension(strPath);
  strPath += strExt;
}

void VXFileSystem::RemoveExtension(CString& strPath) {
  int dot = strPath.ReverseFind(u'.');
  if (dot >= 0) strPath.Truncate(dot);
}

CString VXFileSystem::GetBuddyName(const CString& strName) {
  int dot = strName.Find(u'.');
  return dot < 0 ? CString() : strName.Left(dot);
}

CString VXFileSystem::GetBuddyExt(const CString& strName) {
  int dot = strName.Find(u'.');
  return dot < 0 ? CString() : strName.Mid(dot);
}

bool VXFileSystem::GetRelativePathName(const CString& strBase, const CString& strPath, CString& strOut) {
  strOut.Empty();
  CString base = strBase, path = strPath;
  base.MakeUpper();
  path.MakeUpper();
  const int n = base.GetLength();
  if (path.GetLength() < n || path.Left(n) != base) return false;
  // A folder contains only what follows one of its own backslashes:
  // C:\PhotosOld\a.jpg does not lie in C:\Photos.
  if (n > 0 && base[n - 1] != u'\\' && path.GetLength() > n && path[n] != u'\\') return false;
  CString rest = strPath.Mid(n);
  int i = 0;
  while (i < rest.GetLength() && rest[i] == u'\\') ++i;
  strOut = rest.Mid(i);
  return true;
}

CString VXFileSystem::FullPath(const CString& strPath, LPCWSTR pszBase) {
  std::u16string base;
  if (pszBase && *pszBase) {
    // Resolved against the base folder without making it the process's
    // current folder, which other threads resolve their paths against.
    std::u16string folder = plat::NormalizeWindowsPath(std::u16string_view(pszBase, plat::StrLen(pszBase)));
    DWORD attributes = folder.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) base = folder;
  }
  std::u16string full = plat::NormalizeWindowsPathFrom(strPath.view(), base);
  if (full.empty()) return strPath;
  return CString(std::move(full));
}

bool VXFileSystem::IsUNCPath(const CString& strPath) {
  return strPath.GetLength() >= 2 && strPath[0] == u'\\' && strPath[1] == u'\\';
}

CString VXFileSystem::GetLongPathNameW(const CString& strPath) {
  std::vector<char16_t> buffer(1025);
  DWORD n = ::GetLongPathNameW(strPath, buffer.data(), 1025);
  if (n == 0 || n >= 1025) return strPath;
  return CString(buffer.data(), static_cast<int>(n));
}

CString VXFileSystem::GetShortPathNameW(const CString& strPath) {
  std::vector<char16_t> buffer(1025);
  DWORD n = ::GetShortPathNameW(strPath, buffer.data(), 1025);
  if (n == 0 || n >= 1025) return strPath;
  return CString(buffer.data(), static_cast<int>(n));
}

void VXFileSystem::Tokenize(const CString& strPath, std::vector<CString>& cumulative, std::vector<CString>& names,
                            CString* pFolder, CString* pFolderNoDrive, CString* pName, CString* pExt,
                            CString* pDigits) {
  cumulative.clear();
  names.clear();
  CString folder, name, ext;
  if (strPath.Find(u'.') >= 0) {
    CString drive, dir;
    FileSplit(strPath, &drive, &dir, &name, &ext);
    folder = drive + dir;
    AppendBackslash(folder);
  } else {
    folder = strPath;
  }
  if (pFolderNoDrive) {
    // A path without a dot is all folder: its chain in folder form.
    CString reduced = folder;
    if (!reduced.IsEmpty()) AppendBackslash(reduced);
    int colon = reduced.Find(u':');
    if (colon >= 0) reduced = reduced.Mid(colon + 1);
    if (IsUNCPath(reduced)) {
      int next = reduced.Find(u'\\', 1);
      reduced = reduced.Mid(next + 1);
    }
    if (!reduced.IsEmpty() && reduced[0] != u'\\') reduced = CString(u"\\") + reduced;
    *pFolderNoDrive = reduced;
  }
  std::vector<CString> parts = SplitAtSeparators(folder);
  if (!(IsUNCPath(folder) && parts.empty())) {
    if (IsUNCPath(folder)) parts[0] = CString(u"\\\\") + parts[0];
    CString chain;
    for (size_t i = 0; i < parts.size(); ++i) {
      names.push_back(parts[i]);
      if (i) chain += u'\\';
      chain += parts[i];
      cumulative.push_back(chain);
    }
  }
  if (folder.GetLength() > 3) RemoveBackslash(folder);
  if (pFolder) *pFolder = folder;
  if (pName) *pName = name;
  if (pExt) *pExt = ext;
  if (pDigits) {
    std::u16string_view v = name.view();
    size_t b = 0;
    while (b < v.size() && !(v[b] >= u'0' && v[b] <= u'9')) ++b;
    size_t e = b;
    while (e < v.size() && v[e] >= u'0' && v[e] <= u'9') ++e;
    *pDigits += CString(v.substr(b, e - b));
  }
}
