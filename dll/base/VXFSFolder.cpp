#include "base/VXFSFolder.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "base/VXFileSystem.h"
#include "base/VXRegExp.h"
#include "win32/FileApi.h"
#include "win32/Handle.h"
#include "win32/Volume.h"

// The folders from the top of the walk down to the parent of the one
// loading, each by volume and file index, so that a link back up is seen.
struct VXFSFolder::FolderChain {
  const FolderChain* parent = nullptr;
  DWORD volume = 0;
  ULONGLONG index = 0;

  bool Contains(DWORD v, ULONGLONG i) const {
    for (const FolderChain* at = this; at; at = at->parent)
      if (at->volume == v && at->index == i) return true;
    return false;
  }
};

namespace {

bool FolderIdentity(const CString& uri, DWORD& volume, ULONGLONG& index) {
  HANDLE folder = ::CreateFileW(uri.GetString(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = ::GetFileInformationByHandle(folder, &info) != FALSE;
  ::CloseHandle(folder);
  if (!ok) return false;
  volume = info.dwVolumeSerialNumber;
  index = (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

}  // namespace

VXFSFolder::VXFSFolder() = default;

VXFSFolder::VXFSFolder(const VXFSFolder& other)
    : CObject(),
      m_pFileSystem(other.m_pFileSystem),
      m_dtLastUpdate(other.m_dtLastUpdate),
      m_strURI(other.m_strURI),
      m_strMediaID(other.m_strMediaID),
      m_strMediaSerial(other.m_strMediaSerial),
      m_dwMediaSerial(other.m_dwMediaSerial),
      m_nDriveType(other.m_nDriveType),
      m_dwAttributes(other.m_dwAttributes),
      m_Files(other.m_Files),
      m_Subfolders(other.m_Subfolders),
      m_OtherEntries(other.m_OtherEntries),
      m_bEntriesRead(other.m_bEntriesRead),
      m_pfnCallback(other.m_pfnCallback),
      m_pUserData(other.m_pUserData),
      m_bAborted(other.m_bAborted) {}

VXFSFolder& VXFSFolder::operator=(const VXFSFolder& other) {
  if (this == &other) return *this;
  VXFSFolder copy(other);
  std::swap(m_pFileSystem, copy.m_pFileSystem);
  std::swap(m_dtLastUpdate, copy.m_dtLastUpdate);
  std::swap(m_strURI, copy.m_strURI);
  std::swap(m_strMediaID, copy.m_strMediaID);
  std::swap(m_strMediaSerial, copy.m_strMediaSerial);
  std::swap(m_dwMediaSerial, copy.m_dwMediaSerial);
  std::swap(m_nDriveType, copy.m_nDriveType);
  std::swap(m_dwAttributes, copy.m_dwAttributes);
  std::swap(m_Files, copy.m_Files);
  std::swap(m_Subfolders, copy.m_Subfolders);
  std::swap(m_OtherEntries, copy.m_OtherEntries);
  std::swap(m_bEntriesRead, copy.m_bEntriesRead);
  std::swap(m_pfnCallback, copy.m_pfnCallback);
  std::swap(m_pUserData, copy.m_pUserData);
  std::swap(m_bAborted, copy.m_bAborted);
  return *this;
}

VXFSFolder::VXFSFolder(VXFSFolder&& other) noexcept
    : CObject(),
      m_pFileSystem(other.m_pFileSystem),
      m_dtLastUpdate(other.m_dtLastUpdate),
      m_strURI(std::move(other.m_strURI)),
      m_strMediaID(std::move(other.m_strMediaID)),
      m_strMediaSerial(std::move(other.m_strMediaSerial)),
      m_dwMediaSerial(other.m_dwMediaSerial),
      m_nDriveType(other.m_nDriveType),
      m_dwAttributes(other.m_dwAttributes),
      m_Files(std::move(other.m_Files)),
      m_Subfolders(std::move(other.m_Subfolders)),
      m_OtherEntries(std::move(other.m_OtherEntries)),
      m_bEntriesRead(other.m_bEntriesRead),
      m_pfnCallback(other.m_pfnCallback),
      m_pUserData(other.m_pUserData),
      m_bAborted(other.m_bAborted) {}

VXFSFolder& VXFSFolder::operator=(VXFSFolder&& other) noexcept {
  if (this == &other) return *this;
  m_pFileSystem = other.m_pFileSystem;
  m_dtLastUpdate = other.m_dtLastUpdate;
  m_strURI = std::move(other.m_strURI);
  m_strMediaID = std::move(other.m_strMediaID);
  m_strMediaSerial = std::move(other.m_strMediaSerial);
  m_dwMediaSerial = other.m_dwMediaSerial;
  m_nDriveType = other.m_nDriveType;
  m_dwAttributes = other.m_dwAttributes;
  m_Files = std::move(other.m_Files);
  m_Subfolders = std::move(other.m_Subfolders);
  m_OtherEntries = std::move(other.m_OtherEntries);
  m_bEntriesRead = other.m_bEntriesRead;
  m_pfnCallback = other.m_pfnCallback;
  m_pUserData = other.m_pUserData;
  m_bAborted = other.m_bAborted;
  return *this;
}

VXFSFolder::~VXFSFolder() {
  m_pfnCallback = nullptr;
  m_pUserData = nullptr;
}

void VXFSFolder::ReadOwnValues() {
  m_nDriveType = 0;
  m_strMediaID.Empty();
  m_strMediaSerial.Empty();
  m_dwMediaSerial = 0;
  if (m_pFileSystem) {
    m_nDriveType = m_pFileSystem->GetDriveTypeW(m_strURI);
    VXFileSystem::SVolumeInfo volume;
    if (m_pFileSystem->GetVolumeInfo(m_strURI, volume)) {
      m_strMediaID = volume.m_strVolumeName;
      m_dwMediaSerial = volume.m_dwSerialNumber;
      m_strMediaSerial = VXFileSystem::FormatVolumeSerialNumber(volume.m_dwSerialNumber);
    }
  }
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (::GetFileAttributesExW(m_strURI.GetString(), GetFileExInfoStandard, &data)) {
    m_dtLastUpdate = COleDateTime(data.ftLastWriteTime);
    m_dwAttributes = data.dwFileAttributes;
  } else {
    m_dtLastUpdate = COleDateTime::GetCurrentTime();
    m_dwAttributes = 0;
  }
}

bool VXFSFolder::Send(ECallbackMsg nMsg, const CObject* pObject, LPCWSTR pszText) {
  return !m_pfnCallback || m_pfnCallback(nMsg, pObject, pszText, m_pUserData);
}

bool VXFSFolder::Load(VXFileSystem* pFileSystem, const CString& strPath) {
  m_pFileSystem = pFileSystem;
  m_pfnCallback = nullptr;
  m_pUserData = nullptr;
  m_bAborted = false;
  m_Files.clear();
  m_Subfolders.clear();
  m_OtherEntries.clear();
  m_bEntriesRead = false;
  m_strURI = strPath;
  VXFileSystem::AppendBackslash(m_strURI);
  ReadOwnValues();
  return true;
}

bool VXFSFolder::Load(VXFileSystem* pFileSystem, const CString& strPath, DWORD dwFlags,
                      const std::vector<CString>& patterns, bool bRegExp, int nMaxDepth, Callback pfnCallback,
                      void* pUserData) {
  m_pfnCallback = pfnCallback;
  m_pUserData = pUserData;
  m_bAborted = false;
  m_Files.clear();
  m_Subfolders.clear();
  m_OtherEntries.clear();
  m_bEntriesRead = false;
  m_pFileSystem = pFileSystem;
  if (m_pfnCallback) m_pfnCallback(LoadStart, nullptr, nullptr, m_pUserData);
  const bool result =
      LoadInternal(pFileSystem, strPath, dwFlags, patterns, bRegExp, nMaxDepth, 0, pfnCallback, pUserData, nullptr);
  if (m_pfnCallback && m_pfnCallback(LoadEnd, nullptr, nullptr, m_pUserData)) m_bAborted = false;
  return result;
}

bool VXFSFolder::LoadInternal(VXFileSystem* pFileSystem, const CString& strPath, DWORD dwFlags,
                              const std::vector<CString>& patterns, bool bRegExp, int nMaxDepth, int nDepth,
                              Callback pfnCallback, void* pUserData, const FolderChain* pChain) {
  try {
    m_pFileSystem = pFileSystem;
    m_pfnCallback = pfnCallback;
    m_pUserData = pUserData;
    m_strURI = strPath;
    VXFileSystem::AppendBackslash(m_strURI);
    if (m_bAborted || (nMaxDepth > 0 && nDepth > nMaxDepth)) return false;
    // A folder already on the path (reached again through a link) is not
    // walked a second time.
    FolderChain self;
    self.parent = pChain;
    const bool known = FolderIdentity(m_strURI, self.volume, self.index);
    if (known && pChain && pChain->Contains(self.volume, self.index)) return false;
    ReadOwnValues();
    if (!Send(FolderLoaded, this, m_strURI.GetString())) {
      m_bAborted = true;
      return false;
    }
    if (!LoadFiles(dwFlags, patterns, bRegExp, nMaxDepth, nDepth, known ? &self : pChain)) {
      m_bAborted = true;
      return false;
    }
    return !m_bAborted;
  } catch (...) {
    return false;
  }
}

bool VXFSFolder::LoadFiles(DWORD dwFlags, const std::vector<CString>& patternsIn, bool bRegExp, int nMaxDepth,
                           int nDepth, const FolderChain* pChain) {
  if (m_bAborted) return false;
  std::vector<CString> patterns = patternsIn;
  if (!bRegExp)
    for (CString& p : patterns) p.MakeUpper();
  WIN32_FIND_DATAW data;
  HANDLE find =
      ::FindFirstFileExW((m_strURI + u"*.*").GetString(), FindExInfoStandard, &data,
                         patterns.empty() ? FindExSearchLimitToDirectories : FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return true;  // missing or unreadable: a folder without entries
  try {
    do {
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (!patterns.empty()) {
          const CString entry(data.cFileName);
          if (entry != u"." && entry != u"..") m_OtherEntries.push_back(entry);
        }
        const DWORD a = data.dwFileAttributes;
        if ((a & FILE_ATTRIBUTE_HIDDEN) && (dwFlags & SkipHidden)) continue;
        if ((a & FILE_ATTRIBUTE_READONLY) && (dwFlags & SkipReadOnly)) continue;
        if ((a & FILE_ATTRIBUTE_SYSTEM) && (dwFlags & SkipSystem)) continue;
        if (!(dwFlags & LoadRecursive)) continue;
        const CString name(data.cFileName);
        if (name == u"." || name == u"..") continue;
        VXFSFolder sub;
        if (sub.LoadInternal(m_pFileSystem, m_strURI + name, dwFlags, patterns, bRegExp, nMaxDepth, nDepth + 1,
                             m_pfnCallback, m_pUserData, pChain) &&
            !sub.m_bAborted)
          m_Subfolders.push_back(std::move(sub));
      } else if (!patterns.empty()) {
        m_Files.emplace_back(m_strURI, data);
      }
    } while (!m_bAborted && ::FindNextFileW(find, &data));
  } catch (...) {
    ::FindClose(find);
    throw;
  }
  ::FindClose(find);
  if (m_bAborted) return false;
  if (patterns.empty()) return true;

  m_bEntriesRead = true;
  if (!bRegExp && patterns.size() == 1 && patterns[0] == u"*.*") {
    for (const VXFSFile& file : m_Files) {
      if (!Send(FileIncluded, &file, file.FullName().GetString())) {
        m_bAborted = true;
        break;
      }
    }
    return !m_bAborted;
  }
  std::vector<VXRegExp> expressions;
  if (bRegExp) {
    for (const CString& p : patterns) {
      VXRegExp re;
      if (re.SetPattern(p.GetString(), false) == VXRegExp::RePatternSet) expressions.push_back(std::move(re));
    }
  }
  std::vector<VXFSFile> kept;
  for (VXFSFile& file : m_Files) {
    bool match = false;
    if (bRegExp) {
      const CString name = file.Name();
      for (const VXRegExp& re : expressions)
        if (re.Match(name.GetString()) == VXRegExp::ReMatch) {
          match = true;
          break;
        }
    } else {
      CString name = file.Name();
      name.MakeUpper();
      for (const CString& p : patterns)
        if (MatchPattern(name.GetString(), p.GetString())) {
          match = true;
          break;
        }
    }
    // Told before it moves: the callback sees the entry as read.
    const bool goOn = Send(match ? FileIncluded : FileExcluded, &file, file.FullName().GetString());
    if (match)
      kept.push_back(std::move(file));
    else
      m_OtherEntries.push_back(file.Name());
    if (!goOn) {
      m_bAborted = true;
      break;
    }
  }
  m_Files = std::move(kept);
  if (m_bAborted) m_bEntriesRead = false;  // the names after the stop were not taken
  return !m_bAborted;
}

bool VXFSFolder::MatchPattern(const char16_t* t, const char16_t* p) {
  while (*t) {
    if (*p == u'*') {
      if (MatchPattern(t, p + 1)) return true;
      ++t;  // the star takes this character
      continue;
    }
    if (*p == 0 || (*p != u'?' && *p != *t)) return false;
    ++t;
    ++p;
  }
  return *p == 0 || (p[0] == u'*' && p[1] == 0);
}

void VXFSFolder::RecurseAddFiles(std::vector<VXFSFile>& files) const {
  files.insert(files.end(), m_Files.begin(), m_Files.end());
  for (const VXFSFolder& sub : m_Subfolders) sub.RecurseAddFiles(files);
}

bool VXFSFolder::Files(std::vector<VXFSFile>& files, bool bRecursive, bool bSorted) const {
  if (bRecursive) {
    files.clear();
    RecurseAddFiles(files);
  } else {
    files = m_Files;
  }
  if (bSorted) std::sort(files.begin(), files.end());
  return true;
}

bool VXFSFolder::Subfolders(std::vector<VXFSFolder>& folders) const {
  for (const VXFSFolder& sub : m_Subfolders) {
    folders.push_back(sub);
    sub.Subfolders(folders);
  }
  return true;
}

void VXFSFolder::GetFileCount(UINT& nCount, bool bRecursive) const {
  nCount = static_cast<UINT>(m_Files.size());
  if (bRecursive)
    for (const VXFSFolder& sub : m_Subfolders) {
      UINT n = 0;
      sub.GetFileCount(n, true);
      nCount += n;
    }
}

void VXFSFolder::GetTotalSize(ULONGLONG& nSize, bool bRecursive) const {
  nSize = 0;
  for (const VXFSFile& f : m_Files) nSize += f.Size();
  if (bRecursive)
    for (const VXFSFolder& sub : m_Subfolders) {
      ULONGLONG n = 0;
      sub.GetTotalSize(n, true);
      nSize += n;
    }
}

CString VXFSFolder::Name() const {
  CString uri = m_strURI;
  VXFileSystem::RemoveBackslash(uri);
  const int last = uri.ReverseFind(u'\\');
  if (last < 2) return CString();
  return uri.Mid(last + 1);
}

CString VXFSFolder::ParentURI() const {
  CString uri = m_strURI;
  VXFileSystem::RemoveBackslash(uri);
  const int last = uri.ReverseFind(u'\\');
  if (last < 2) return CString();
  return uri.Left(last) + u"\\";
}
