/*
 * Copies, resizes, compares and inspects files through Win32 calls that take a path. The functions
 * share no state: each opens what it needs, reports success as a bool and hands results back
 * through reference parameters. File handles are held in internal::Handle so early returns still
 * close them, while search handles are closed by hand with FindClose.
 */
#include <map>
#include <vector>

#include "win32/FileApi.h"
#include "win32/Handle.h"
#include "win32/Volume.h"
#include "win32/WinError.h"
#include "win32util/Win32Util.h"
#include "win32util/Win32UtilInternal.h"

namespace Win32Util {

using internal::Handle;

// An empty source gives an empty target and true without one progress call, as the first read
// already returns 0 bytes.
bool CopyFileWithProgress(const std::u16string& source, const std::u16string& target, CopyProgress progress, void* data,
                          bool failIfExists) {
  Handle in(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!in.ok()) return false;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(in.h, &size)) return false;
  const ULONGLONG total = static_cast<ULONGLONG>(size.QuadPart);
  bool ok = true;
  DWORD error = ERROR_SUCCESS;
  {
    // The inner block closes this handle before the delete below, which on Windows would fail
    // while a handle without delete sharing is open. A failed open returns at once, so a target
    // kept by CREATE_NEW is not deleted.
    Handle out(
        CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, failIfExists ? CREATE_NEW : CREATE_ALWAYS, 0, nullptr));
    if (!out.ok()) return false;
    std::vector<BYTE> buf(64 * 1024);
    ULONGLONG copied = 0;
    bool quiet = !progress;
    for (;;) {
      DWORD got = 0, put = 0;
      if (!ReadFile(in.h, buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr)) {
        ok = false;
        break;
      }
      if (got == 0) break;
      if (!WriteFile(out.h, buf.data(), got, &put, nullptr) || put != got) {
        ok = false;
        break;
      }
      copied += got;
      if (quiet) continue;
      const DWORD answer = progress(total, copied, data);
      if (answer == kProgressQuiet) {
        quiet = true;
      } else if (answer == kProgressCancel || answer == kProgressStop) {
        ok = false;
        SetLastError(ERROR_REQUEST_ABORTED);
        break;
      }
    }
    // Saved here because closing the handle and deleting the file may change the last error.
    if (!ok) error = GetLastError();
  }
  if (!ok) {
    DeleteFileW(target.c_str());  // the partial copy
    SetLastError(error);
  }
  return ok;
}

bool SetFileSize(const std::u16string& path, ULONGLONG size, bool /*compress*/) {
  Handle f(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!f.ok()) return false;
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(size);
  // SetEndOfFile cuts or extends the file at the current pointer, so the pointer has to move
  // first.
  return SetFilePointerEx(f.h, to, nullptr, FILE_BEGIN) && SetEndOfFile(f.h);
}

bool CompareModificationTimes(const std::u16string& first, const std::u16string& second, int& result) {
  WIN32_FILE_ATTRIBUTE_DATA a, b;
  if (!GetFileAttributesExW(first.c_str(), GetFileExInfoStandard, &a) ||
      !GetFileAttributesExW(second.c_str(), GetFileExInfoStandard, &b))
    return false;
  result = static_cast<int>(CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime));
  return true;
}

bool GetCompressedSize(const std::u16string& path, ULONGLONG& size) {
  DWORD high = 0;
  // A low half of 0xFFFFFFFF can be part of a real size, so only an error set after this reset
  // means failure.
  SetLastError(ERROR_SUCCESS);
  const DWORD low = GetCompressedFileSizeW(path.c_str(), &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return false;
  size = (static_cast<ULONGLONG>(high) << 32) | low;
  return true;
}

bool GetFileSizeAndTimes(const std::u16string& path, ULONGLONG& size, FILETIME& creation, FILETIME& lastAccess,
                         FILETIME& lastWrite) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(path.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  size = (static_cast<ULONGLONG>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
  creation = fd.ftCreationTime;
  lastAccess = fd.ftLastAccessTime;
  lastWrite = fd.ftLastWriteTime;
  return true;
}

bool IsWritable(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  // Clearing the read-only flag is a lasting side effect; it is not put back, even if the open
  // below fails.
  if ((attributes & FILE_ATTRIBUTE_READONLY) &&
      !SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)))
    return false;
  Handle f(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  return f.ok();
}

bool GetFolderIdentities(const std::u16string& folder, std::map<std::u16string, std::pair<DWORD, ULONGLONG>>& ids) {
  ids.clear();
  std::u16string base = folder;
  AppendSlash(base);
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW((base + u"*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    // In a do-while, continue goes on to the FindNextFileW test, so skipping a folder still
    // advances the search.
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    Handle f(CreateFileW((base + fd.cFileName).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    // Files that can't be opened or queried are left out and the result stays true. Hard links to
    // one file get the same volume and index pair.
    if (f.ok() && GetFileInformationByHandle(f.h, &info))
      ids[fd.cFileName] = {info.dwVolumeSerialNumber,
                           (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  } while (FindNextFileW(find, &fd));
  FindClose(find);
  return true;
}

}  // namespace Win32Util
