// CObject, CException, CFileException, CFile and string resources.
#include "win32/Afx.h"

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
#include "kernel/MainModule.h"

using plat::detail::MainModule;

// ---- CObject, CException ----

CObject::~CObject() = default;

void CObject::AssertValid() const {}

CException::~CException() = default;

// The base class has no text to offer: it leaves an empty string and a zero help context, so a
// caller that ignores FALSE still finds terminated text.
BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  if (lpszError && nMaxError > 0) lpszError[0] = 0;
  if (pnHelpContext) *pnHelpContext = 0;
  return FALSE;
}

// ---- CFileException ----

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName) {}

CFileException::~CFileException() = default;

// Several system codes share one cause, so the mapping can't be reversed; ERROR_FILE_EXISTS, for
// one, becomes accessDenied. Exceptions therefore carry the original code in m_lOsError as well. A
// code not listed, ERROR_SUCCESS included, gives genericException.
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

// Builds the text from m_cause and the file name, not from m_lOsError. FALSE means only that there
// was no buffer to fill; the help context is zeroed even then.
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
  // nMaxError includes the terminator: a size of 10 leaves room for 9 characters. The subtraction
  // can't wrap, as 0 was turned away above.
  size_t n = std::min<size_t>(text.size(), nMaxError - 1);
  text.copy(lpszError, n);
  lpszError[n] = 0;
  return TRUE;
}

// ---- CFile ----

namespace {

// Sets the last error too, so code that catches the exception can still ask GetLastError for the
// same code.
[[noreturn]] void ThrowWin32(DWORD error, const CString& name) {
  SetLastError(error);
  throw CFileException(CFileException::OsErrorToException(static_cast<LONG>(error)), static_cast<LONG>(error), name);
}

}  // namespace

CFile::CFile() = default;

CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) {
  CFileException e;
  if (!Open(lpszFileName, nOpenFlags, &e)) throw e;
}

// An error from closing is dropped here; a caller that needs to hear of it has to call Close
// first.
CFile::~CFile() {
  if (m_hFile != INVALID_HANDLE_VALUE) ::CloseHandle(m_hFile);
}

// Reports failure by FALSE, the last error and, if given, pError, rather than by throwing
// CFileException. A file already open is given up first, so the object ends up closed even when
// the new open fails.
BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  if (m_hFile != INVALID_HANDLE_VALUE) Abort();
  m_strFileName.Empty();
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
  DWORD access;
  // The two low bits hold one access mode, not a set of flags, so the combination that matches
  // none of the three is refused.
  switch (nOpenFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default: return fail(ERROR_INVALID_PARAMETER);
  }
  DWORD share;
  switch (nOpenFlags & 0x70) {
    case shareCompat:
    case shareExclusive: share = 0; break;
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: return fail(ERROR_INVALID_PARAMETER);
  }
  DWORD disposition = OPEN_EXISTING;
  // modeNoTruncate counts only together with modeCreate: the pair opens an existing file with its
  // content or makes a new one, while modeCreate alone empties an existing file. Without
  // modeCreate the file must exist.
  if (nOpenFlags & modeCreate) disposition = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
  HANDLE h = ::CreateFileW(lpszFileName, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(GetLastError());
  // The handle is stored only after success, so each failing return above leaves the object
  // closed.
  m_hFile = h;
  // As MFC, the file keeps its full path.
  std::u16string_view name(lpszFileName, plat::StrLen(lpszFileName));
  std::u16string full = plat::NormalizeWindowsPath(name);
  m_strFileName = full.empty() ? CString(lpszFileName) : CString(std::move(full));
  return TRUE;
}

// Has to follow the failed call directly, since any call in between could replace the last error
// it reads.
void CFile::ThrowLastError() const { ThrowWin32(GetLastError(), m_strFileName); }

// Fewer bytes than asked for is no error: at the end of the file the result is short or 0, and the
// caller must check it. A count of 0 needs no buffer but still needs an open file.
UINT CFile::Read(void* lpBuf, UINT nCount) {
  if (m_hFile == INVALID_HANDLE_VALUE) ThrowWin32(ERROR_INVALID_HANDLE, m_strFileName);
  if (nCount == 0) return 0;
  if (!lpBuf) ThrowWin32(ERROR_INVALID_PARAMETER, m_strFileName);
  DWORD got = 0;
  if (!::ReadFile(m_hFile, lpBuf, nCount, &got, nullptr)) ThrowLastError();
  return got;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
  if (m_hFile == INVALID_HANDLE_VALUE) ThrowWin32(ERROR_INVALID_HANDLE, m_strFileName);
  if (nCount == 0) return;
  if (!lpBuf) ThrowWin32(ERROR_INVALID_PARAMETER, m_strFileName);
  DWORD done = 0;
  if (!::WriteFile(m_hFile, lpBuf, nCount, &done, nullptr)) ThrowLastError();
  // As MFC: a short write is a full disk.
  if (done != nCount) ThrowWin32(ERROR_DISK_FULL, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
  if (m_hFile == INVALID_HANDLE_VALUE) ThrowWin32(ERROR_INVALID_HANDLE, m_strFileName);
  // nFrom is handed on unchanged as the move method, so these three constants must keep the values
  // of FILE_BEGIN, FILE_CURRENT and FILE_END.
  if (nFrom != begin && nFrom != current && nFrom != end) ThrowWin32(ERROR_INVALID_PARAMETER, m_strFileName);
  LARGE_INTEGER distance, pos;
  distance.QuadPart = lOff;
  if (!::SetFilePointerEx(m_hFile, distance, &pos, nFrom)) ThrowLastError();
  return static_cast<ULONGLONG>(pos.QuadPart);
}

ULONGLONG CFile::GetPosition() const {
  if (m_hFile == INVALID_HANDLE_VALUE) ThrowWin32(ERROR_INVALID_HANDLE, m_strFileName);
  LARGE_INTEGER zero, pos;
  zero.QuadPart = 0;
  // Moving by 0 from the current place changes nothing and reports the position.
  if (!::SetFilePointerEx(m_hFile, zero, &pos, FILE_CURRENT)) ThrowLastError();
  return static_cast<ULONGLONG>(pos.QuadPart);
}

ULONGLONG CFile::GetLength() const {
  if (m_hFile == INVALID_HANDLE_VALUE) ThrowWin32(ERROR_INVALID_HANDLE, m_strFileName);
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(m_hFile, &size)) ThrowLastError();
  return static_cast<ULONGLONG>(size.QuadPart);
}

// As MFC, the position moves to the new end.
void CFile::SetLength(ULONGLONG dwNewLen) {
  if (m_hFile == INVALID_HANDLE_VALUE) ThrowWin32(ERROR_INVALID_HANDLE, m_strFileName);
  // Seek takes a signed offset, and a larger length would turn negative in the cast.
  if (dwNewLen > static_cast<ULONGLONG>(INT64_MAX)) ThrowWin32(ERROR_INVALID_PARAMETER, m_strFileName);
  // SetEndOfFile cuts or extends the file at the current position, so the seek must come first. If
  // setting the end then fails, the position has already moved.
  Seek(static_cast<LONGLONG>(dwNewLen), begin);
  if (!::SetEndOfFile(m_hFile)) ThrowLastError();
}

// As MFC, flushing a file opened for reading only fails (ERROR_ACCESS_DENIED).
void CFile::Flush() {
  // Flushing a closed file does nothing, unlike reading or writing one, which throws.
  if (m_hFile == INVALID_HANDLE_VALUE) return;
  if (!::FlushFileBuffers(m_hFile)) ThrowLastError();
}

void CFile::Close() {
  if (m_hFile == INVALID_HANDLE_VALUE) return;
  HANDLE h = m_hFile;
  // Cleared before CloseHandle, so that if the close fails and throws, the object already counts
  // as closed and the destructor won't close the same handle again.
  m_hFile = INVALID_HANDLE_VALUE;
  // Kept aside for the exception, as the member is emptied before the close.
  CString name = std::move(m_strFileName);
  m_strFileName.Empty();
  // The handle is gone even when closing it reports an error.
  if (!::CloseHandle(h)) ThrowWin32(GetLastError(), name);
}

// The variant of Close that doesn't report a failed close; Open uses it to drop a previous file.
// On a closed object it only clears the name.
void CFile::Abort() {
  if (m_hFile != INVALID_HANDLE_VALUE) ::CloseHandle(m_hFile);
  m_hFile = INVALID_HANDLE_VALUE;
  m_strFileName.Empty();
}

// ---- String resources ----

namespace {

// Texts by module and string id. The mutex guards both containers; each text is const and owned
// through a pointer, so its address stays the same while the map changes around it.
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

std::atomic<HINSTANCE> g_resourceHandle{MainModule()};

}  // namespace

HINSTANCE AfxGetResourceHandle() { return g_resourceHandle.load(); }

void AfxSetResourceHandle(HINSTANCE hInstResource) {
  // Null goes back to the main module, which is also the initial value.
  g_resourceHandle.store(hInstResource ? hInstResource : MainModule());
}

int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  if (!lpBuffer || cchBufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // RegisterStringResource replaces null in the same way, so both sides arrive at the same key.
  if (!hInstance) hInstance = MainModule();
  StringTable& t = Strings();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.strings.find({hInstance, uID});
  if (it == t.strings.end()) {
    // A missing string leaves an empty text behind, unless the size is 0, when lpBuffer stands for
    // a pointer and isn't touched.
    if (cchBufferMax > 0) lpBuffer[0] = 0;
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  const std::u16string& s = *it->second;
  if (cchBufferMax == 0) {
    // The caller passed the address of a pointer: it receives the text itself.
    LPCWSTR p = s.c_str();
    std::memcpy(static_cast<void*>(lpBuffer), &p, sizeof p);
    return static_cast<int>(s.size());
  }
  // The size includes the terminator: with room for 4, "Hello" is stored as "Hel" and the result
  // is 3. Truncation isn't reported as an error.
  size_t n = std::min(s.size(), static_cast<size_t>(cchBufferMax - 1));
  s.copy(lpBuffer, n);
  lpBuffer[n] = 0;
  return static_cast<int>(n);
}

namespace plat {

// An empty text removes the string: Windows has no empty string resources.
void RegisterStringResource(HINSTANCE module, UINT id, std::u16string text) {
  if (!module) module = MainModule();
  StringTable& t = Strings();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.strings.find({module, id});
  if (it != t.strings.end()) {
    // The text is moved out before its entry is erased; erasing it directly would free characters
    // that a caller may still be reading.
    t.retired.push_back(std::move(it->second));
    t.strings.erase(it);
  }
  if (!text.empty())
    t.strings.emplace(std::make_pair(module, id), std::make_unique<const std::u16string>(std::move(text)));
}

}  // namespace plat
