/*
 * Checks the system message texts that FormatMessageW gives for Win32 errors and HRESULTs, and the
 * last error it leaves when it fails. Most checks go through one helper that turns the filled
 * buffer into a string.
 */
#include <gtest/gtest.h>

#include "win32/Nls.h"
#include "win32/WinError.h"

namespace {

// Cuts the buffer to the count returned, so a failed call, which returns 0, comes back as an empty
// string. Callers pass a smaller size to provoke ERROR_INSUFFICIENT_BUFFER.
std::u16string FormatMessageOf(DWORD id, DWORD size = 512) {
  std::u16string buffer(size, u'\0');
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, id,
                                 MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer.data(), size, nullptr);
  return buffer.substr(0, n);
}

}  // namespace

TEST(FormatMessage, TextsOfWin32ErrorsAndHResults) {
  EXPECT_EQ(FormatMessageOf(ERROR_FILE_NOT_FOUND), u"The system cannot find the file specified.\r\n");
  // The Win32 facility gives the Win32 error's text.
  EXPECT_EQ(FormatMessageOf(static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_TIMEOUT))),
            u"This operation returned because the timeout period expired.\r\n");
  EXPECT_EQ(FormatMessageOf(static_cast<DWORD>(E_FAIL)), u"Unspecified error\r\n");
  EXPECT_EQ(FormatMessageOf(static_cast<DWORD>(E_NOINTERFACE)), u"No such interface supported\r\n");
}

TEST(FormatMessage, UnknownNumbersSmallBuffersAndFlagsFail) {
  SetLastError(0);
  EXPECT_EQ(FormatMessageOf(0x8FFF1234), u"");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
  // "Unspecified error\r\n" and its terminator need 20 characters.
  EXPECT_EQ(FormatMessageOf(static_cast<DWORD>(E_FAIL), 19), u"");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(FormatMessageOf(static_cast<DWORD>(E_FAIL), 20), u"Unspecified error\r\n");
  char16_t buffer[64];
  // Formatting from a caller's string is not supported: the call returns 0 with
  // ERROR_INVALID_PARAMETER although the buffer is large enough.
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, u"x", 0, 0, buffer, 64, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
