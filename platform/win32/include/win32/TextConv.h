#pragma once
// The one place where text changes encoding: UTF-16 <-> UTF-8 and the ANSI
// code page (Windows-1252 unless the program sets another), through ICU.
// Invalid input converts with replacement characters as Windows does
// (U+FFFD for broken UTF-8 and for lone surrogates written as UTF-8, '?' for
// characters the code page lacks).
#include <string>
#include <string_view>

#include "win32/Export.h"
#include "win32/WinTypes.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_THREAD_ACP 3
#define CP_UTF8 65001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_ERR_INVALID_CHARS 0x00000080

WIN32P_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR mb, int cbMultiByte, LPWSTR wide,
                                   int cchWideChar);
WIN32P_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int cchWideChar, LPSTR mb, int cbMultiByte,
                                   LPCSTR defaultChar, LPBOOL usedDefaultChar);
WIN32P_API UINT GetACP();

namespace plat {
WIN32P_API std::string ToUtf8(std::u16string_view text);
WIN32P_API std::u16string FromUtf8(std::string_view text);
// codePage CP_ACP (or CP_THREAD_ACP) is the program's ANSI code page.
WIN32P_API std::string ToCodePage(std::u16string_view text, UINT codePage = CP_ACP);
WIN32P_API std::u16string FromCodePage(std::string_view text, UINT codePage = CP_ACP);
// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
WIN32P_API bool IsValidUtf8(std::string_view text);
// Sets the ANSI code page of the process (1252 by default); false for a code page ICU lacks.
WIN32P_API bool SetAnsiCodePage(UINT codePage);
// Length of a NUL-terminated UTF-16 text.
inline size_t StrLen(const char16_t* s) {
  size_t n = 0;
  if (s)
    while (s[n]) ++n;
  return n;
}
}  // namespace plat
