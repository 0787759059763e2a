// VXFileSystem: files and folders, attributes, sizes, times and digests.
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/CCITT32.h"
#include "base/RKFile.h"
#include "base/VXFileSystem.h"
#include "base/VXMD5.h"
#include "base/VXSHA1.h"
#include "base/VXStringHelper.h"
#include "win32/FileApi.h"
#include "win32/OleDateTime.h"
#include "win32/Shell.h"
#include "win32/TimeZone.h"
#include "win32/WinError.h"

namespace {

// One item of a shell operation: the path and two terminators in a zeroed
// buffer of 1,026 characters. A longer path is refused, never cut short into
// the name of another file.
constexpr int kShellItemChars = 1024;

bool ShellItem(const CString& path, std::vector<char16_t>& buffer) {
  if (path.IsEmpty() || path.GetLength() > kShellItemChars) return false;
  buffer.assign(kShellItemChars + 2, 0);
  path.str().copy(buffer.data(), path.str().size());
  return true;
}

bool ShellDelete(const CString& path, bool toRecycleBin) {
  std::vector<char16_t> from;
  if (!ShellItem(path, from)) return false;
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.data();
  op.fFlags =
      static_cast<FILEOP_FLAGS>(FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI | (toRecycleBin ? FOF_ALLOWUNDO : 0));
  return SHFileOperationW(&op) == 0;
}

DWORD Attributes(const CString& path) { return ::GetFileAttributesW(path); }
bool Exists(const CString& path) { return !path.IsEmpty() && Attributes(path) != INVALID_FILE_ATTRIBUTES; }

// The same entry, as far as the names tell (the mapping ignores case).
bool SameName(const CString& a, const CString& b) {
  return VXFileSystem::FullPath(a).CompareNoCase(VXFileSystem::FullPath(b)) == 0;
}

// A fresh name beside the target, for a file to be put in its place.
bool SideName(const CString& target, CString& out) {
  CString folder = VXFileSystem::GetPathFromFileName(target);
  return VXFileSystem::GetTempFileNameW(folder, u"RKT", out);
}

// Removes a file of our own (a side copy), read-only or not.
void DiscardSideFile(const CString& path) {
  ::SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
  ::DeleteFileW(path);
}

bool CopyTimes(const CString& source, const CString& target) {
  FILETIME c, a, w;
  return VXFileSystem::GetFileTime(source, c, a, w) && VXFileSystem::SetFileTime(target, c, a, w, true);
}

// Puts a complete file from beside the target in its place; the old target
// goes to the recycle bin first (or is replaced when it cannot go there).
bool ReplaceFromSide(const CString& side, const CString& target) {
  VXFileSystem::DeleteFileW(target, true);
  DWORD flags = Exists(target) ? MOVEFILE_REPLACE_EXISTING : 0;
  return ::MoveFileExW(side, target, flags) != FALSE;
}

}  // namespace

// ---- Files and folders ----

bool VXFileSystem::CreateDirectoryW(const CString& strPath, LPSECURITY_ATTRIBUTES pSecurity) {
  CString full = FullPath(strPath);
  // Most often the folder is there already: one look instead of one for each of its parents.
  if (DirectoryExistsStatic(full)) return true;
  std::vector<CString> parts;
  VXStringHelper::Tokenize(full, parts, u'\\', u'"', false, false);
  if (parts.empty()) VXStringHelper::Tokenize(full, parts, u'/', u'"', false, false);
  if (parts.empty()) return false;
  if (full.Find(u"\\\\") >= 0) parts[0] = CString(u"\\\\") + parts[0];
  CString current = parts[0];
  for (size_t i = 1; i < parts.size(); ++i) {
    AppendBackslash(current);
    current += parts[i];
    if (!DirectoryExistsStatic(current) && !::CreateDirectoryW(current, pSecurity)) return false;
  }
  return true;
}

bool VXFileSystem::DeleteFileW(const CString& strPath, bool bToRecycleBin) {
  // The file-deleting call never takes a folder (and all in it) along.
  DWORD attributes = Attributes(strPath);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  return ShellDelete(strPath, bToRecycleBin);
}

bool VXFileSystem::DeleteFolder(const CString& strPath, bool bToRecycleBin) {
  CString path = strPath;
  RemoveBackslash(path);
  return ShellDelete(path, bToRecycleBin);
}

bool VXFileSystem::CopyFileW(const CString& strSource, const CString& strTarget, bool bFailIfExists, bool bCopyTimes,
                             bool bFlush) {
  const auto copy = bFlush ? &::CopyFileW : &::CopyFileUnflushed;
  bool ok;
  if (bFailIfExists || !Exists(strTarget)) {
    // The times come along in the copy's own step.
    if (bCopyTimes) return ::CopyFileWithTimes(strSource, strTarget, bFailIfExists, bFlush) != FALSE;
    return copy(strSource, strTarget, bFailIfExists) != FALSE;
  }
  // The old target goes to the recycle bin only once its replacement is
  // complete beside it, so a copy that fails leaves it where it was.
  if (SameName(strSource, strTarget) || (Attributes(strTarget) & FILE_ATTRIBUTE_DIRECTORY)) return false;
  CString side;
  if (!SideName(strTarget, side)) return false;
  if (!copy(strSource, side, FALSE)) {
    DiscardSideFile(side);
    return false;
  }
  if (bCopyTimes) CopyTimes(strSource, side);
  ok = ReplaceFromSide(side, strTarget);
  if (!ok) DiscardSideFile(side);
  return ok;
}

bool VXFileSystem::MoveFileW(const CString& strSource, const CString& strTarget, bool bFailIfExists) {
  if (bFailIfExists || !Exists(strTarget) || SameName(strSource, strTarget))
    return ::MoveFileW(strSource, strTarget) != FALSE;
  if (!Exists(strSource)) return false;
  // As for a copy: the source arrives beside the target first; the old
  // target goes only then, and a failure puts the source back.
  CString side;
  if (!SideName(strTarget, side)) return false;
  ::DeleteFileW(side);
  if (!::MoveFileW(strSource, side)) return false;
  if (ReplaceFromSide(side, strTarget)) return true;
  ::MoveFileW(side, strSource);
  return false;
}

bool VXFileSystem::RenameFile(const CString& strOld, const CString& strNew, bool bFailIfExists) {
  // Replacing is one atomic step: a failed rename keeps the old target. A
  // change of case alone never replaces anything.
  if (!bFailIfExists && strOld.CompareNoCase(strNew) != 0)
    return ::MoveFileExW(strOld, strNew, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != FALSE;
  return ::MoveFileW(strOld, strNew) != FALSE;
}

bool VXFileSystem::RenameFolder(const CString& strOld, const CString& strNew, bool bAllowUndo) {
  CString oldPath = strOld, newPath = strNew;
  RemoveBackslash(oldPath);
  RemoveBackslash(newPath);
  std::vector<char16_t> from, to;
  if (!ShellItem(oldPath, from) || !ShellItem(newPath, to)) return false;
  SHFILEOPSTRUCTW op{};
  op.wFunc = oldPath.CompareNoCase(newPath) == 0 ? FO_RENAME : FO_MOVE;
  op.pFrom = from.data();
  op.pTo = to.data();
  op.fFlags =
      static_cast<FILEOP_FLAGS>(FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI | (bAllowUndo ? FOF_ALLOWUNDO : 0));
  return SHFileOperationW(&op) == 0;
}

bool VXFileSystem::GetUniqueFileName(const CString& strPath, CString& strOut) {
  CString drive, dir, name, ext;
  FileSplit(strPath, &drive, &dir, &name, &ext);
  CString folder = drive + dir;
  AppendBackslash(folder);
  for (int n = 1; n <= 1999; ++n) {
    strOut.Format(u"%s%s-%d%s", folder.GetString(), name.GetString(), n, ext.GetString());
    if (!FileExistsStatic(strOut)) return true;
  }
  for (int n = 1; n <= 1999; ++n) {
    strOut.Format(u"%s%s-%d-%d%s", folder.GetString(), name.GetString(), std::rand(), n, ext.GetString());
    if (!FileExistsStatic(strOut)) return true;
  }
  return false;
}

CString VXFileSystem::GetTempPathW() {
  char16_t buffer[1024];
  DWORD n = ::GetTempPathW(1024, buffer);
  if (n == 0 || n >= 1024) return CString();
  CString path(buffer, static_cast<int>(n));
  AppendBackslash(path);
  return path;
}

CString VXFileSystem::GetTempFileNameW() {
  CString out;
  if (!GetTempFileNameW(GetTempPathW(), u"RKT", out)) return CString();
  return out;
}

bool VXFileSystem::GetTempFileNameW(const CString& strFolder, const CString& strPrefix, CString& strOut) {
  char16_t buffer[1025] = {};
  if (::GetTempFileNameW(strFolder, strPrefix, 0, buffer) == 0) return false;
  strOut = buffer;
  return true;
}

// ---- Existence, attributes, sizes and times ----

bool VXFileSystem::FileExistsStatic(const CString& strPath) {
  DWORD attributes = Attributes(strPath);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool VXFileSystem::DirectoryExistsStatic(const CString& strPath) {
  // Asked of the folder itself: making it the current folder for the test
  // would move every other thread's relative paths meanwhile.
  if (strPath.IsEmpty()) return false;
  DWORD attributes = Attributes(FullPath(strPath));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool VXFileSystem::IsHidden(const CString& strPath) const {
  DWORD a = Attributes(strPath);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_HIDDEN);
}

bool VXFileSystem::IsSystem(const CString& strPath) const {
  DWORD a = Attributes(strPath);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_SYSTEM);
}

bool VXFileSystem::IsReadOnly(const CString& strPath) {
  DWORD a = Attributes(strPath);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
}

bool VXFileSystem::SetReadOnly(const CString& strPath, bool bReadOnly) {
  DWORD a = Attributes(strPath);
  if (a == INVALID_FILE_ATTRIBUTES) return false;
  a = bReadOnly ? (a | FILE_ATTRIBUTE_READONLY) : (a & ~DWORD(FILE_ATTRIBUTE_READONLY));
  return ::SetFileAttributesW(strPath, a) != FALSE;
}

bool VXFileSystem::IsLocked(const CString& strPath) const {
  HANDLE h = ::CreateFileW(strPath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return true;
  ::CloseHandle(h);
  return false;
}

bool VXFileSystem::GetFileSize(const CString& strPath, ULONGLONG& nSize) {
  WIN32_FIND_DATAW data;
  HANDLE h = ::FindFirstFileW(strPath, &data);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::FindClose(h);
  nSize = (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
}

bool VXFileSystem::GetCompressedFileSizeW(const CString& strPath, ULONGLONG& nSize) {
  nSize = 0;
  DWORD high = 0;
  DWORD low = ::GetCompressedFileSizeW(strPath, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return false;
  nSize = (ULONGLONG(high) << 32) | low;
  return true;
}

bool VXFileSystem::IsFileCompressed(const CString& strPath, bool& bCompressed, ULONGLONG& nSize) {
  bCompressed = false;
  nSize = 0;
  ULONGLONG size = 0, compressed = 0;
  if (!GetFileSize(strPath, size) || !GetCompressedFileSizeW(strPath, compressed)) {
    nSize = 0;
    return false;
  }
  bCompressed = compressed < size;
  nSize = bCompressed ? compressed : size;
  return true;
}

bool VXFileSystem::GetFileTime(const CString& strPath, FILETIME& creation, FILETIME& lastAccess, FILETIME& lastWrite) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(strPath, GetFileExInfoStandard, &data)) return false;
  creation = data.ftCreationTime;
  lastAccess = data.ftLastAccessTime;
  lastWrite = data.ftLastWriteTime;
  return true;
}

bool VXFileSystem::GetFolderTime(const CString& strPath, FILETIME& creation, FILETIME& lastAccess,
                                 FILETIME& lastWrite) {
  CString path = strPath;
  if (path.GetLength() > 3) RemoveBackslash(path);
  // The entry's own times, read without opening it: a scan asks this of
  // every folder it keeps, and an open folder gives no other times.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(path.GetString(), GetFileExInfoStandard, &data)) return false;
  creation = data.ftCreationTime;
  lastAccess = data.ftLastAccessTime;
  lastWrite = data.ftLastWriteTime;
  return true;
}

bool VXFileSystem::SetFileTime(const CString& strPath, const FILETIME& creation, const FILETIME& lastAccess,
                               const FILETIME& lastWrite, bool bClearReadOnly) {
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  if (bClearReadOnly) {
    attributes = Attributes(strPath);
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (!::SetFileAttributesW(strPath, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY))) return false;
  }
  bool ok = false;
  HANDLE h = ::CreateFileW(strPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    ok = ::SetFileTime(h, &creation, &lastAccess, &lastWrite) != FALSE;
    ::CloseHandle(h);
  }
  if (bClearReadOnly) ::SetFileAttributesW(strPath, attributes);
  return ok;
}

int VXFileSystem::CompareFileTime(const COleDateTime& a, const COleDateTime& b) {
  SYSTEMTIME sa, sb;
  FILETIME fa, fb;
  bool va = a.GetAsSystemTime(sa) && ::SystemTimeToFileTime(&sa, &fa);
  bool vb = b.GetAsSystemTime(sb) && ::SystemTimeToFileTime(&sb, &fb);
  if (!va || !vb) return va == vb ? 0 : (va ? 1 : -1);
  return static_cast<int>(::CompareFileTime(&fa, &fb));
}

// ---- Checksums and digests ----

namespace {

constexpr UINT kDigestBlock = 262144;

// Feeds the whole file to the sink in 256 KiB blocks; false when it cannot
// be opened or read to its end. opened runs once the file is open.
template <class Opened, class Sink>
bool ReadWholeFile(const CString& path, Opened opened, Sink sink) {
  try {
    CRKFile file;
    if (!file.Open(path.str(), true, 0)) return false;
    opened();
    LONGLONG remaining = file.GetFileSize();
    std::unique_ptr<BYTE[]> buffer(new BYTE[kDigestBlock]);
    while (remaining > 0) {
      UINT want = static_cast<UINT>(remaining < kDigestBlock ? remaining : kDigestBlock);
      UINT got = file.Read(buffer.get(), want);
      if (got == 0) break;
      sink(buffer.get(), got);
      remaining -= got;
    }
    file.Close();
    return remaining == 0;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool VXFileSystem::GetFileCRC(const CString& strPath, DWORD& crc) {
  crc = 0;
  DWORD running = 0;
  bool ok = ReadWholeFile(
      strPath, [] {}, [&](const BYTE* p, UINT n) { running = CCCITT32::CalcBlockCRC(p, running, n); });
  crc = running;
  return ok;
}

bool VXFileSystem::GetFileMD5(const CString& strPath, CString& strDigest) {
  VXMD5 md5;
  bool ok = ReadWholeFile(
      strPath, [&] { strDigest.Empty(); }, [&](const BYTE* p, UINT n) { md5.Update(p, n); });
  if (ok) strDigest = md5.Final();
  return ok;
}

bool VXFileSystem::GetFileSHA1(const CString& strPath, CString& strDigest) {
  VXSHA1 sha1;
  sha1.Reset();
  bool ok = ReadWholeFile(
      strPath, [&] { strDigest.Empty(); }, [&](const BYTE* p, UINT n) { sha1.Update(p, n); });
  if (!ok) return false;
  sha1.Final();
  strDigest = sha1.GetHash(VXSHA1::HexPlain);
  return !strDigest.IsEmpty();
}
