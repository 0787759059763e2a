// The system's message texts for the errors the system reports.
#include <cstring>
#include <string>

#include "win32/FolderChain.h"
#include "win32/WinError.h"

namespace {

// One row of a message table. Texts are stored without the line end, which FormatMessageW adds.
struct FormatMessageText {
  DWORD id;
  const char16_t* text;
};

// Win32 errors, as Windows words them.
constexpr FormatMessageText kFormatMessageWin32[] = {
    {ERROR_SUCCESS, u"The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, u"Incorrect function."},
    {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, u"The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, u"The system cannot open the file."},
    {ERROR_ACCESS_DENIED, u"Access is denied."},
    {ERROR_INVALID_HANDLE, u"The handle is invalid."},
    {ERROR_WRITE_PROTECT, u"The media is write protected."},
    {ERROR_NOT_ENOUGH_MEMORY, u"Not enough memory resources are available to process this command."},
    {ERROR_INVALID_DATA, u"The data is invalid."},
    {ERROR_OUTOFMEMORY, u"Not enough memory resources are available to complete this operation."},
    {ERROR_SHARING_VIOLATION,
     u"The process cannot access the file because it is being used by another process."},
    {ERROR_HANDLE_EOF, u"Reached the end of the file."},
    {ERROR_NOT_SUPPORTED, u"The request is not supported."},
    {ERROR_FILE_EXISTS, u"The file exists."},
    {ERROR_INVALID_PARAMETER, u"The parameter is incorrect."},
    {ERROR_DISK_FULL, u"There is not enough space on the disk."},
    {ERROR_INSUFFICIENT_BUFFER, u"The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, u"The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_BAD_EXE_FORMAT, u"%1 is not a valid Win32 application."},
    {ERROR_DIRECTORY, u"The directory name is invalid."},
    {ERROR_STOPPED_ON_SYMLINK, u"The create operation stopped after reaching a symbolic link."},
    {ERROR_OPERATION_ABORTED, u"The I/O operation has been aborted because of either a thread exit or an application request."},
    {ERROR_NO_ASSOCIATION, u"No application is associated with the specified file for this operation."},
    {ERROR_NOT_FOUND, u"Element not found."},
    {ERROR_CANCELLED, u"The operation was canceled by the user."},
    {ERROR_TIMEOUT, u"This operation returned because the timeout period expired."},
};

// HRESULTs of other facilities.
constexpr FormatMessageText kFormatMessageHResult[] = {
    {static_cast<DWORD>(E_NOTIMPL), u"Not implemented"},
    {static_cast<DWORD>(E_NOINTERFACE), u"No such interface supported"},
    {static_cast<DWORD>(E_POINTER), u"Invalid pointer"},
    {static_cast<DWORD>(E_ABORT), u"Operation aborted"},
    {static_cast<DWORD>(E_FAIL), u"Unspecified error"},
    {static_cast<DWORD>(E_UNEXPECTED), u"Catastrophic failure"},
    {0x8000000AUL, u"The data necessary to complete this operation is not yet available."},  // E_PENDING
};

// The array's length is deduced from the argument, so both tables share this linear search. Null
// means the id has no row.
template <size_t N>
const char16_t* FormatMessageFind(const FormatMessageText (&table)[N], DWORD id) {
  for (const auto& entry : table) {
    if (entry.id == id) return entry.text;
  }
  return nullptr;
}

}  // namespace

// Returns the number of characters written, not counting the terminator, or 0 with the last error
// set. On success the last error is left as it was.
DWORD FormatMessageW(DWORD dwFlags, LPCVOID, DWORD dwMessageId, DWORD, LPWSTR lpBuffer, DWORD nSize, void*) {
  constexpr DWORD kOffered = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  // Flags outside these two are refused rather than ignored; a caller asking for an allocated
  // buffer, for instance, would otherwise pass a pointer of another kind in lpBuffer. Inserts are
  // never filled in, with or without the ignore flag: a %1 in a text comes out as it stands.
  if ((dwFlags & ~kOffered) != 0 || !(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) || !lpBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The HRESULT table is searched first with the whole id. Its codes are not of the Win32
  // facility, so the step below could not reduce them to a Win32 error.
  const char16_t* text = FormatMessageFind(kFormatMessageHResult, dwMessageId);
  if (!text) {
    // An HRESULT of the Win32 facility carries its Win32 error.
    const bool win32Facility = (dwMessageId & 0xFFFF0000UL) == 0x80070000UL;
    // 0x80070005 becomes 5 and gives "Access is denied.", the same text as a plain 5. An id of
    // another facility is looked up unchanged and so finds nothing here.
    const DWORD win32 = win32Facility ? (dwMessageId & 0xFFFF) : dwMessageId;
    text = FormatMessageFind(kFormatMessageWin32, win32);
  }
  if (!text) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  std::u16string full(text);
  full += u"\r\n";
  // nSize counts characters, and the terminator must fit too. "Access is denied." has 17, the line
  // end makes 19, so nSize must be at least 20 and the call returns 19. A buffer too small is left
  // untouched, with no cut-off text.
  if (full.size() + 1 > nSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The count is in characters but memcpy takes bytes; the extra one copies the terminator.
  std::memcpy(lpBuffer, full.c_str(), (full.size() + 1) * sizeof(char16_t));
  return static_cast<DWORD>(full.size());
}
