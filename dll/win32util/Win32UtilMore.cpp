/*
 * Wraps Win32 file, path, volume, version and shell calls so that callers pass std::u16string and
 * get a bool or a string back. Failure shows as false or an empty string. Text of unknown length
 * goes through GrowingCall, which retries with a larger buffer, and file handles live in a small
 * scope guard. The functions keep no state of their own, though SetCurrentFolder changes the
 * process's current folder, which relative paths and GetCurrentFolder depend on.
 */
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ui/WinUser.h"

#include "win32/FileApi.h"
#include "win32/Handle.h"
#include "win32/Paths.h"
#include "win32/Shell.h"
#include "win32/Version.h"
#include "win32/Volume.h"
#include "win32/WinError.h"
#include "win32/WinString.h"
#include "win32util/Win32Util.h"

#ifndef ERROR_REQUEST_ABORTED
#define ERROR_REQUEST_ABORTED 1235L
#endif
#ifndef ERROR_NO_ASSOCIATION
#define ERROR_NO_ASSOCIATION 1155L
#endif

namespace Win32Util {

namespace {

struct Handle {
  HANDLE h;
  explicit Handle(HANDLE handle) : h(handle) {}
  ~Handle() {
    if (ok()) CloseHandle(h);
  }
  // CreateFileW reports failure with INVALID_HANDLE_VALUE, other calls with null, so neither
  // counts as open.
  bool ok() const { return h && h != INVALID_HANDLE_VALUE; }
};

std::u16string FromBuffer(const std::vector<char16_t>& b) { return std::u16string(b.data()); }

// Calls a Win32 function that fills a text buffer and answers the length
// needed when the buffer is too small.
template <typename F>
std::u16string GrowingCall(F f) {
  std::vector<char16_t> buf(260);
  // The text can change between calls, so the size is checked again each time, but after eight
  // tries the result is empty.
  for (int i = 0; i < 8; ++i) {
    const DWORD n = f(static_cast<DWORD>(buf.size()), buf.data());
    if (n == 0) return std::u16string();
    // On success n leaves out the terminator, so it is below the size; otherwise it is the size
    // needed. A 300-character text first answers 301, the buffer grows to 302 and the second call
    // answers 300.
    if (n < buf.size()) return FromBuffer(buf);
    buf.assign(n + 1, u'\0');
  }
  return std::u16string();
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace

bool CopyFileWithProgress(const std::u16string& source, const std::u16string& target, CopyProgress progress,
                          void* data, bool failIfExists) {
  Handle in(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!in.ok()) return false;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(in.h, &size)) return false;
  const ULONGLONG total = static_cast<ULONGLONG>(size.QuadPart);
  bool ok = true;
  DWORD error = ERROR_SUCCESS;
  {
    Handle out(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, failIfExists ? CREATE_NEW : CREATE_ALWAYS, 0,
                           nullptr));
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
      // Once quiet, the copy goes on without asking again; a null callback starts that way.
      if (quiet) continue;
      const DWORD answer = progress(total, copied, data);
      if (answer == kProgressQuiet) {
        quiet = true;
      } else if (answer == kProgressCancel || answer == kProgressStop) {
        // Cancel and stop end alike: the target is removed and false returned, even if the last
        // block was already written.
        ok = false;
        SetLastError(ERROR_REQUEST_ABORTED);
        break;
      }
    }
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
  // A size above the signed 64-bit maximum turns negative here and SetFilePointerEx refuses it.
  to.QuadPart = static_cast<LONGLONG>(size);
  return SetFilePointerEx(f.h, to, nullptr, FILE_BEGIN) && SetEndOfFile(f.h);
}

// Swaps the last part of path for name: with C:\a\b.jpg and c.jpg the result is C:\a\c.jpg.
std::u16string ComposePath(const std::u16string& path, const std::u16string& name) {
  std::u16string drive, folder;
  SplitPath(path, &drive, &folder, nullptr, nullptr);
  std::u16string out = drive + folder;
  if (out.empty() || !IsSeparator(out.back())) out += u'\\';
  return out + name;
}

namespace {
// Preselects the folder once the dialog is up.
int SelectStart(HWND hwnd, UINT msg, LPARAM, LPARAM data) {
  // TRUE tells the dialog that data is a path string rather than an item list.
  if (msg == BFFM_INITIALIZED && data) SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, data);
  return 0;
}
}  // namespace

// folder is both start and result: its text is preselected, and it changes only when a file system
// path was chosen. The dialog is modal, so the c_str pointers stay valid while it runs.
bool BrowseForFolder(HWND owner, const std::u16string& title, std::u16string& folder) {
  std::vector<char16_t> display(MAX_PATH + 1);
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.pszDisplayName = display.data();
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = &SelectStart;
  info.lParam = reinterpret_cast<LPARAM>(folder.c_str());
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  if (!chosen) return false;
  std::vector<char16_t> path(MAX_PATH + 1);
  const bool ok = SHGetPathFromIDListW(chosen, path.data());
  CoTaskMemFree(chosen);
  if (ok) folder = path.data();
  return ok;
}

// Creates the last folder only; the parents must exist, and an existing folder counts as failure.
bool CreateFolder(const std::u16string& path) { return CreateDirectoryW(FullPath(path).c_str(), nullptr) != FALSE; }

std::u16string FolderOf(const std::u16string& path) {
  std::u16string drive, folder;
  SplitPath(path, &drive, &folder, nullptr, nullptr);
  std::u16string out = drive + folder;
  AppendSlash(out);
  return out;
}

std::u16string FullPathRT(const std::u16string& path) {
  // A null buffer makes the runtime allocate the result with malloc, so it is freed here once
  // copied.
  char16_t* p = _wfullpath(nullptr, path.c_str(), 0);
  if (!p) return std::u16string();
  std::u16string out(p);
  free(p);
  return out;
}

// Finds folders as well as files, and a pattern with wildcards is true when something matches.
bool ExistsBySearch(const std::u16string& path) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(path.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return true;
}

// result is -1 when first is older, 0 when equal and 1 when newer; it stays untouched on failure.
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
  SetLastError(ERROR_SUCCESS);
  const DWORD low = GetCompressedFileSizeW(path.c_str(), &high);
  // INVALID_FILE_SIZE is also a valid low half: high 1 with low 0xFFFFFFFF is 8589934591 bytes.
  // The last error, cleared beforehand, tells the two apart.
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return false;
  size = (static_cast<ULONGLONG>(high) << 32) | low;
  return true;
}

std::u16string GetCurrentFolder() {
  return GrowingCall([](DWORD n, char16_t* b) { return GetCurrentDirectoryW(n, b); });
}

bool SetCurrentFolder(const std::u16string& path) { return SetCurrentDirectoryW(path.c_str()) != FALSE; }

bool GetVolumeSize(const std::u16string& path, ULONGLONG& totalBytes) {
  ULARGE_INTEGER avail, total, free;
  if (GetDiskFreeSpaceExW(path.c_str(), &avail, &total, &free)) {
    totalBytes = total.QuadPart;
    return true;
  }
  DWORD sectorsPerCluster, bytesPerSector, freeClusters, clusters;
  if (!GetDiskFreeSpaceW(path.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters)) return false;
  // The cast makes the whole product 64-bit: 8 sectors of 512 bytes times 2000000 clusters is
  // 8192000000, too large for 32 bits.
  totalBytes = static_cast<ULONGLONG>(sectorsPerCluster) * bytesPerSector * clusters;
  return true;
}

std::vector<std::u16string> GetDriveList() {
  std::vector<std::u16string> out;
  const DWORD needed = GetLogicalDriveStringsW(0, nullptr);
  std::vector<char16_t> buf(needed + 1);
  const DWORD n = GetLogicalDriveStringsW(static_cast<DWORD>(buf.size()), buf.data());
  for (DWORD i = 0; i < n && buf[i];) {
    std::u16string d(buf.data() + i);
    i += static_cast<DWORD>(d.size()) + 1;
    out.push_back(d);
  }
  return out;
}

UINT GetDriveType(const std::u16string& path) {
  std::u16string drive;
  SplitPath(path, &drive, nullptr, nullptr, nullptr);
  AppendSlash(drive);
  return GetDriveTypeW(drive.c_str());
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

// false means the version data could not be read or has no translation entry. Keys the file lacks
// are left out of texts, and the result is still true.
bool GetFileVersionTexts(const std::u16string& path, std::map<std::u16string, std::u16string>& texts) {
  texts.clear();
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  if (size == 0) return false;
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(path.c_str(), handle, size, block.data())) return false;
  LPVOID value = nullptr;
  UINT len = 0;
  if (!VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &len) || len < 4) return false;
  WORD lang[2];
  std::memcpy(lang, value, 4);
  static const char16_t kHex[] = u"0123456789abcdef";
  std::u16string prefix = u"\\StringFileInfo\\";
  // The language and code page become eight hex digits: 0x0409 and 0x04B0 give 040904b0. Only the
  // first translation is used.
  for (WORD w : {lang[0], lang[1]})
    for (int shift = 12; shift >= 0; shift -= 4) prefix += kHex[(w >> shift) & 0xF];
  prefix += u'\\';
  for (const char16_t* key : {u"CompanyName", u"FileDescription", u"InternalName", u"LegalCopyright",
                              u"OriginalFilename", u"ProductName", u"PrivateBuild", u"SpecialBuild"}) {
    const std::u16string sub = prefix + key;
    if (VerQueryValueW(block.data(), sub.c_str(), &value, &len) && value && len)
      texts[key] = std::u16string(static_cast<const char16_t*>(value));
  }
  return true;
}

std::u16string GetModuleFileName(HMODULE module) {
  return GrowingCall([module](DWORD n, char16_t* b) {
    // GetModuleFileNameW answers the buffer size when it cuts the name, not the size needed, so n
    // + 1 is returned to make GrowingCall try again.
    const DWORD got = GetModuleFileNameW(module, b, n);
    return got == n ? n + 1 : got;  // a cut name fills the buffer
  });
}

std::u16string GetSpecialFolder(int csidl) {
  PIDLIST_ABSOLUTE pidl = nullptr;
  if (SHGetSpecialFolderLocation(nullptr, csidl, &pidl) != S_OK || !pidl) return std::u16string();
  std::vector<char16_t> path(MAX_PATH + 1);
  const bool ok = SHGetPathFromIDListW(pidl, path.data());
  CoTaskMemFree(pidl);
  return ok ? std::u16string(path.data()) : std::u16string();
}

std::u16string GetTempFileName(const std::u16string& folder, const std::u16string& prefix) {
  std::vector<char16_t> name(MAX_PATH + 1);
  // The zero asks for a unique name and makes Windows create the empty file, which is left for the
  // caller to use or delete.
  if (!GetTempFileNameW(folder.c_str(), prefix.c_str(), 0, name.data())) return std::u16string();
  return name.data();
}

std::u16string GetTempPath() {
  return GrowingCall([](DWORD n, char16_t* b) { return GetTempPathW(n, b); });
}

bool GetVolumeOfPath(const std::u16string& path, std::u16string& mountPoint, std::u16string& volumeName) {
  std::vector<char16_t> buf(32768);
  if (!GetVolumePathNameW(path.c_str(), buf.data(), static_cast<DWORD>(buf.size()))) return false;
  mountPoint = buf.data();
  std::vector<char16_t> name(64);
  // The name lookup needs the mount point found above. If it fails, volumeName is empty but the
  // call still succeeds.
  volumeName = GetVolumeNameForVolumeMountPointW(mountPoint.c_str(), name.data(), static_cast<DWORD>(name.size()))
                   ? std::u16string(name.data())
                   : std::u16string();
  return true;
}

// Returns false on both paths with geometry empty; for C the device is \\.\C: here.
bool GetDriveGeometry(char16_t driveLetter, std::vector<BYTE>& geometry) {
  geometry.clear();
  const char16_t device[] = {u'\\', u'\\', u'.', u'\\', driveLetter, u':', u'\0'};
  Handle h(CreateFileW(device, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!h.ok()) return false;
  // A device path never opens here; should it, there is no geometry to ask.
  SetLastError(ERROR_NOT_SUPPORTED);
  return false;
}

bool ShowFileProperties(HWND, const std::u16string&) {
  SetLastError(ERROR_NO_ASSOCIATION);
  return false;
}

std::u16string SearchPath(const std::u16string& name, const std::u16string& extension) {
  return GrowingCall([&](DWORD n, char16_t* b) {
    // A null first argument selects the system search order, and the extension is used only when
    // name has none.
    return SearchPathW(nullptr, name.c_str(), extension.empty() ? nullptr : extension.c_str(), n, b, nullptr);
  });
}

bool IsWritable(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  // Asking changes the file: a read-only flag is removed before the trial open, since it would
  // make that open fail.
  if ((attributes & FILE_ATTRIBUTE_READONLY) &&
      !SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)))
    return false;
  Handle f(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  return f.ok();
}

// Strips folder from the front, ignoring case: C:\Photos\a.jpg without c:\photos is a.jpg. A path
// equal to the folder, or not inside it, comes back unchanged.
std::u16string CutFolder(const std::u16string& path, const std::u16string& folder) {
  if (folder.empty() || path.size() <= folder.size()) return path;
  if (CString(path.substr(0, folder.size()).c_str()).CompareNoCase(folder.c_str()) != 0) return path;
  // Whole components only: C:\Photos is not inside C:\PhotosOld.
  if (!IsSeparator(folder.back()) && !IsSeparator(path[folder.size()])) return path;
  // A run of separators after the folder goes too, so a cut result does not start with one.
  size_t cut = folder.size();
  while (cut < path.size() && IsSeparator(path[cut])) ++cut;
  return path.substr(cut);
}

// C:\a\x\1.jpg and c:/a/y/1.jpg become x\1.jpg and y/1.jpg. Only whole components go, so Photos1
// and Photos2 stay as they are.
void CutCommonFolder(std::u16string& first, std::u16string& second) {
  size_t common = 0;  // just after the last separator both share
  for (size_t i = 0; i < first.size() && i < second.size(); ++i) {
    const char16_t a = first[i], b = second[i];
    if (IsSeparator(a) && IsSeparator(b)) {
      common = i + 1;
      continue;
    }
    if (CString(std::u16string(1, a).c_str()).CompareNoCase(std::u16string(1, b).c_str()) != 0) break;
  }
  first.erase(0, common);
  second.erase(0, common);
}

bool GetFolderIdentities(const std::u16string& folder, std::map<std::u16string, std::pair<DWORD, ULONGLONG>>& ids) {
  ids.clear();
  std::u16string base = folder;
  AppendSlash(base);
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW((base + u"*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    Handle f(CreateFileW((base + fd.cFileName).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (f.ok() && GetFileInformationByHandle(f.h, &info))
      ids[fd.cFileName] = {info.dwVolumeSerialNumber,
                           (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  } while (FindNextFileW(find, &fd));
  FindClose(find);
  return true;
}

}  // namespace Win32Util
