// CObject, CException, CFileException, CFile and string resources.
#include "win32/Afx.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "win32/FileApi.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

// ---- CObject, CException ----

CObject::~CObject() = default;

void CObject::AssertValid() const {}

CException::~CException() = default;

// Leaves an empty string and a zero help context behind even though it returns FALSE, so a caller
// that ignores the result still reads a terminated buffer.
BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  if (lpszError && nMaxError > 0) lpszError[0] = 0;
  if (pnHelpContext) *pnHelpContext = 0;
  return FALSE;
}

// ---- CFileException ----

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName) {}

CFileException::~CFileException() = default;

// Many Win32 numbers share one cause: ERROR_FILE_EXISTS (80) and ERROR_ALREADY_EXISTS (183) both
// become accessDenied. A number not listed, such as ERROR_INVALID_PARAMETER (87), becomes
// genericException. Callers that need the exact reason read m_lOsError, which keeps the number
// itself.
int CFileException::OsErrorToException(LONG lOsError) {
  switch (lOsError) {
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_DIR_NOT_EMPTY: return removeCurrentDir;
    case ERROR_NO_MORE_FILES: return directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    default: return genericException;
  }
}

// Builds the English sentence from m_cause and the file name only; m_lOsError does not appear in
// it. FALSE means there was no buffer to fill. A cause outside the enumeration gets the general
// sentence.
BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  if (pnHelpContext) *pnHelpContext = 0;
  if (!lpszError || nMaxError == 0) return FALSE;
  std::u16string name = m_strFileName.IsEmpty() ? std::u16string(u"an unnamed file") : m_strFileName.str();
  std::u16string text;
  switch (m_cause) {
    case none: text = u"No error occurred."; break;
    case fileNotFound: text = name + u" was not found."; break;
    case badPath: text = name + u" contains an incorrect path."; break;
    case tooManyOpenFiles: text = name + u" could not be opened because there are too many open files."; break;
    case accessDenied: text = u"Access to " + name + u" was denied."; break;
    case invalidFile: text = u"An invalid file handle was used with " + name + u"."; break;
    case removeCurrentDir: text = name + u" could not be removed because it is the current folder or not empty."; break;
    case directoryFull: text = name + u" could not be created because the folder is full."; break;
    case badSeek: text = u"Seeking in " + name + u" failed."; break;
    case hardIO: text = u"A hardware error was reported while accessing " + name + u"."; break;
    case sharingViolation: text = u"A sharing violation occurred while accessing " + name + u"."; break;
    case lockViolation: text = u"A locking violation occurred while accessing " + name + u"."; break;
    case diskFull: text = u"The disk is full while accessing " + name + u"."; break;
    case endOfFile: text = u"An attempt was made to access " + name + u" past its end."; break;
    default: text = u"An unexpected error occurred while accessing " + name + u"."; break;
  }
  // nMaxError is at least 1 here, so the subtraction cannot wrap. With nMaxError 10 at most 9
  // characters are copied and the terminator goes to index 9 at the latest; a longer text is cut
  // without notice.
  size_t n = std::min<size_t>(text.size(), nMaxError - 1);
  text.copy(lpszError, n);
  lpszError[n] = 0;
  return TRUE;
}

// ---- CFile ----

namespace {

// The last error and the exception's m_lOsError carry the same number, so a handler may look at
// either.
[[noreturn]] void ThrowWin32(DWORD error, const CString& name) {
  SetLastError(error);
  throw CFileException(CFileException::OsErrorToException(static_cast<LONG>(error)), static_cast<LONG>(error), name);
}

}  // namespace

CFile::CFile() = default;

// During construction the virtual call resolves to CFile::Open, even for a derived object. A throw
// here skips the destructor, which leaks nothing because Open stores a descriptor only once it has
// succeeded.
CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) {
  CFileException e;
  if (!Open(lpszFileName, nOpenFlags, &e)) throw e;
}

// The result of close is dropped, since a destructor must not throw. Callers that need to hear of
// a failed close call Close first.
CFile::~CFile() {
  if (m_fd >= 0) ::close(m_fd);
}

// The share* flags are accepted but not enforced yet: the sharing layer
// (open-file-description locks) comes with the file functions that need it.
BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  // An open file is given up before the new name is checked, so a failed Open leaves the object
  // closed and without a name, not on its previous file.
  if (m_fd >= 0) Abort();
  m_strFileName.Empty();
  // Each failure path runs through here, which keeps the last error and *pError in step. pError
  // may be null; then the last error is the only account of the reason.
  auto fail = [&](DWORD error) {
    SetLastError(error);
    if (pError) {
      pError->m_cause = CFileException::OsErrorToException(static_cast<LONG>(error));
      pError->m_lOsError = static_cast<LONG>(error);
      pError->m_strFileName = lpszFileName;
    }
    return FALSE;
  };
  if (!lpszFileName) return fail(ERROR_INVALID_PARAMETER);
  int flags;
  // The access mode is a two-bit number, not a set of flags: modeRead is 0 and cannot be tested
  // with &, and the value 3 is refused. For modeCreate | modeWrite (0x1001) the mask gives 1, so
  // O_WRONLY, and the next step adds O_CREAT and O_TRUNC.
  switch (nOpenFlags & 3) {
    case modeRead: flags = O_RDONLY; break;
    case modeWrite: flags = O_WRONLY; break;
    case modeReadWrite: flags = O_RDWR; break;
    default: return fail(ERROR_INVALID_PARAMETER);
  }
  if (nOpenFlags & modeCreate) {
    flags |= O_CREAT;
    // modeNoTruncate counts only together with modeCreate; without modeCreate an existing file is
    // never truncated.
    if (!(nOpenFlags & modeNoTruncate)) flags |= O_TRUNC;
  }
  std::u16string_view name(lpszFileName, plat::StrLen(lpszFileName));
  int fd = plat::OpenPosixFile(name, flags, 0666);
  if (fd < 0) return fail(GetLastError());
  m_fd = fd;
  // As MFC, the file keeps its full path.
  std::u16string full = plat::NormalizeWindowsPath(name);
  m_strFileName = full.empty() ? CString(lpszFileName) : CString(std::move(full));
  return TRUE;
}

void CFile::ThrowOsError(int err) const { ThrowWin32(plat::Win32ErrorFromErrno(err), m_strFileName); }

// Reads until nCount bytes have arrived or the file ends, so a result below nCount means the end
// was reached. A zero count returns before lpBuf is checked and may come with a null buffer. An
// error after some bytes throws: the count is lost, although the file position has already moved.
UINT CFile::Read(void* lpBuf, UINT nCount) {
  if (m_fd < 0) ThrowWin32(ERROR_INVALID_HANDLE, m_strFileName);
  if (nCount == 0) return 0;
  if (!lpBuf) ThrowWin32(ERROR_INVALID_PARAMETER, m_strFileName);
  size_t got = 0;
  while (got < nCount) {
    // read may deliver less than asked. For nCount 100 it may give 60, and the next turn asks for
    // 40 at offset 60; if that gives 0, the result is 60.
    ssize_t n = ::read(m_fd, static_cast<char*>(lpBuf) + got, nCount - got);
    if (n < 0) {
      // A signal arrived before any byte was transferred, so the same request is simply repeated.
      if (errno == EINTR) continue;
      ThrowOsError(errno == EBADF ? EACCES : errno);  // EBADF: not opened for reading
    }
    if (n == 0) break;
    got += size_t(n);
  }
  return static_cast<UINT>(got);
}

// Returns only when all nCount bytes were accepted; a partial write continues at the offset
// reached. When it throws, part of the data may already be in the file.
void CFile::Write(const void* lpBuf, UINT nCount) {
  if (m_fd < 0) ThrowWin32(ERROR_INVALID_HANDLE, m_strFileName);
  if (nCount == 0) return;
  if (!lpBuf) ThrowWin32(ERROR_INVALID_PARAMETER, m_strFileName);
  size_t done = 0;
  while (done < nCount) {
    ssize_t n = ::write(m_fd, static_cast<const char*>(lpBuf) + done, nCount - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowOsError(errno == EBADF ? EACCES : errno);  // EBADF: not opened for writing
    }
    done += size_t(n);
  }
}

// lOff is signed: Seek(-10, end) in a file of 100 bytes returns 90. A position past the end is
// allowed and does not lengthen the file until something is written there.
ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
  if (m_fd < 0) ThrowWin32(ERROR_INVALID_HANDLE, m_strFileName);
  int whence;
  switch (nFrom) {
    case begin: whence = SEEK_SET; break;
    case current: whence = SEEK_CUR; break;
    case end: whence = SEEK_END; break;
    default: ThrowWin32(ERROR_INVALID_PARAMETER, m_strFileName);
  }
  off_t pos = ::lseek(m_fd, static_cast<off_t>(lOff), whence);
  if (pos < 0) {
    // whence is one of three valid values by now, so EINVAL points at the offset, typically a
    // target before the start of the file. OsErrorToException turns this number into badSeek.
    if (errno == EINVAL) ThrowWin32(ERROR_NEGATIVE_SEEK, m_strFileName);
    ThrowOsError(errno);
  }
  return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetPosition() const {
  if (m_fd < 0) ThrowWin32(ERROR_INVALID_HANDLE, m_strFileName);
  off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
  if (pos < 0) ThrowOsError(errno);
  return static_cast<ULONGLONG>(pos);
}

// fstat leaves the file position alone, so the length can be asked for between reads and writes.
ULONGLONG CFile::GetLength() const {
  if (m_fd < 0) ThrowWin32(ERROR_INVALID_HANDLE, m_strFileName);
  struct stat st;
  if (::fstat(m_fd, &st) != 0) ThrowOsError(errno);
  return static_cast<ULONGLONG>(st.st_size);
}

// As MFC, the position moves to the new end.
void CFile::SetLength(ULONGLONG dwNewLen) {
  if (m_fd < 0) ThrowWin32(ERROR_INVALID_HANDLE, m_strFileName);
  // off_t is signed; a larger value would turn negative in the casts below.
  if (dwNewLen > static_cast<ULONGLONG>(INT64_MAX)) ThrowWin32(ERROR_INVALID_PARAMETER, m_strFileName);
  if (::ftruncate(m_fd, static_cast<off_t>(dwNewLen)) != 0) ThrowOsError(errno == EBADF ? EACCES : errno);
  // ftruncate does not move the position, so this takes a step of its own. If it fails, the length
  // has already changed.
  if (::lseek(m_fd, static_cast<off_t>(dwNewLen), SEEK_SET) < 0) ThrowOsError(errno);
}

// CFile keeps no buffer, so this only asks the system to push its cached data to the device. A
// closed file is ignored here, while Read and Write throw for it.
void CFile::Flush() {
  if (m_fd < 0) return;
  if (::fsync(m_fd) != 0 && errno != EINVAL) ThrowOsError(errno);  // EINVAL: a device that cannot sync
}

void CFile::Close() {
  if (m_fd < 0) return;
  int fd = m_fd;
  // Cleared before close is called: if this method throws, the object already counts as closed,
  // and the destructor cannot close a number that another thread may have been given meanwhile.
  m_fd = -1;
  // The name is kept aside for the exception, because the member is emptied first.
  CString name = std::move(m_strFileName);
  m_strFileName.Empty();
  // The descriptor is gone even when close reports an error (EINTR included).
  if (::close(fd) != 0 && errno != EINTR) ThrowWin32(plat::Win32ErrorFromErrno(errno), name);
}

void CFile::Abort() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_strFileName.Empty();
}

// ---- String resources ----

namespace {

// The handle meaning "the main module" (the classic image base; never a real pointer).
HINSTANCE const kMainModule = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x00400000));

// The mutex guards both containers. The key pairs module and id, so two modules may use the same
// id. Each text is held by pointer so that it can pass from strings to retired without its address
// changing.
struct StringTable {
  std::mutex mutex;
  std::map<std::pair<HINSTANCE, UINT>, std::unique_ptr<const std::u16string>> strings;
  // Replaced texts stay alive: LoadStringW may have handed out pointers to them.
  std::vector<std::unique_ptr<const std::u16string>> retired;
};

StringTable& Strings() {
  static StringTable* table = new StringTable;  // never destroyed: read-only pointers outlive exit
  return *table;
}

std::atomic<HINSTANCE> g_resourceHandle{kMainModule};

}  // namespace

HINSTANCE AfxGetResourceHandle() { return g_resourceHandle.load(); }

// Null selects the main module again, so AfxGetResourceHandle never returns null.
void AfxSetResourceHandle(HINSTANCE hInstResource) { g_resourceHandle.store(hInstResource ? hInstResource : kMainModule); }

int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  if (!lpBuffer || cchBufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The same substitution as in RegisterStringResource, so null and the main module's handle find
  // the same strings.
  if (!hInstance) hInstance = kMainModule;
  StringTable& t = Strings();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.strings.find({hInstance, uID});
  if (it == t.strings.end()) {
    // A failed lookup leaves an empty string in a real buffer. With cchBufferMax 0 the caller's
    // pointer stays as it was.
    if (cchBufferMax > 0) lpBuffer[0] = 0;
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  const std::u16string& s = *it->second;
  if (cchBufferMax == 0) {
    // The caller passed the address of a pointer: it receives the text itself.
    LPCWSTR p = s.c_str();
    // lpBuffer is only typed as text here; the bytes of the pointer itself are copied into the
    // caller's variable.
    std::memcpy(static_cast<void*>(lpBuffer), &p, sizeof p);
    return static_cast<int>(s.size());
  }
  // cchBufferMax is at least 1 here. For the text "Hello" and cchBufferMax 4, three characters and
  // the terminator are written and 3 is returned; the cut sets no error.
  size_t n = std::min(s.size(), static_cast<size_t>(cchBufferMax - 1));
  s.copy(lpBuffer, n);
  lpBuffer[n] = 0;
  return static_cast<int>(n);
}

namespace plat {

// An empty text removes the string: Windows has no empty string resources.
void RegisterStringResource(HINSTANCE module, UINT id, std::u16string text) {
  if (!module) module = kMainModule;
  StringTable& t = Strings();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.strings.find({module, id});
  if (it != t.strings.end()) {
    // The old text must be moved out before its entry is erased, or pointers handed out earlier
    // would dangle. The erase in turn must precede the emplace below, which does not replace an
    // existing key.
    t.retired.push_back(std::move(it->second));
    t.strings.erase(it);
  }
  if (!text.empty()) t.strings.emplace(std::make_pair(module, id), std::make_unique<const std::u16string>(std::move(text)));
}

}  // namespace plat
