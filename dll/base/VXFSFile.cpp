#include "base/VXFSFile.h"

#include <cstring>
#include <utility>

#include "base/VXFileSystem.h"
#include "win32/TimeZone.h"

VXFSFile::VXFSFile() { std::memset(&m_FindData, 0, sizeof(m_FindData)); }

VXFSFile::VXFSFile(const CString& strFolder, const WIN32_FIND_DATAW& data) : m_strFolder(strFolder), m_FindData(data) {
  if (m_strFolder.IsEmpty() || m_strFolder[m_strFolder.GetLength() - 1] != u'\\') m_strFolder += u'\\';
}

VXFSFile::VXFSFile(const VXFSFile& other) : CObject(), m_strFolder(other.m_strFolder), m_FindData(other.m_FindData) {}

VXFSFile& VXFSFile::operator=(const VXFSFile& other) {
  m_strFolder = other.m_strFolder;
  m_FindData = other.m_FindData;
  return *this;
}

VXFSFile::VXFSFile(VXFSFile&& other) noexcept
    : CObject(), m_strFolder(std::move(other.m_strFolder)), m_FindData(other.m_FindData) {}

VXFSFile& VXFSFile::operator=(VXFSFile&& other) noexcept {
  m_strFolder = std::move(other.m_strFolder);
  m_FindData = other.m_FindData;
  return *this;
}

VXFSFile::~VXFSFile() = default;

bool VXFSFile::Load(const CString& strPath) {
  CString drive, dir;
  VXFileSystem::FileSplit(strPath, &drive, &dir, nullptr, nullptr);
  m_strFolder = drive + dir;
  VXFileSystem::AppendBackslash(m_strFolder);
  // A path in folder form names no entry.
  if (!strPath.IsEmpty() && (strPath[strPath.GetLength() - 1] == u'\\' || strPath[strPath.GetLength() - 1] == u'/'))
    return false;
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileW(strPath.GetString(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  ::FindClose(find);
  m_FindData = data;
  return true;
}

CString VXFSFile::NameNoExt() const {
  const CString name = Name();
  const int dot = name.ReverseFind(u'.');
  return dot < 0 ? name : name.Left(dot);
}

CString VXFSFile::Extension() const { return VXFileSystem::GetExtFromFileName(Name()); }

int VXFSFile::CompareFileTime(const VXFSFile& other) const {
  return static_cast<int>(::CompareFileTime(&m_FindData.ftLastWriteTime, &other.m_FindData.ftLastWriteTime));
}

bool VXFSFile::operator==(const VXFSFile& other) const { return FullName().Compare(other.FullName().GetString()) == 0; }

bool VXFSFile::operator<(const VXFSFile& other) const { return FullName().Compare(other.FullName().GetString()) < 0; }

SYSTEMTIME VXFSFile::ToSystemTime(const FILETIME& ft) {
  SYSTEMTIME st{};
  ::FileTimeToSystemTime(&ft, &st);
  return st;
}

COleDateTime VXFSFile::ToLocal(const FILETIME& ft) {
  FILETIME local;
  SYSTEMTIME st;
  COleDateTime out;
  if (!::FileTimeToLocalFileTime(&ft, &local) || !::FileTimeToSystemTime(&local, &st)) {
    out.SetStatus(COleDateTime::invalid);
    return out;
  }
  st.wMilliseconds = 0;
  return COleDateTime(st);
}

COleDateTime VXFSFile::ToUTC(const FILETIME& ft) {
  SYSTEMTIME st;
  COleDateTime out;
  if (!::FileTimeToSystemTime(&ft, &st)) {
    out.SetStatus(COleDateTime::invalid);
    return out;
  }
  st.wMilliseconds = 0;
  return COleDateTime(st);
}
