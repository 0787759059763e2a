#pragma once
// The system's message for a Windows error, without the line end Windows
// ends it with: the text a package keeps and logs beside a failed open.
#include "win32/WinError.h"
#include "win32/WinString.h"

inline CString VXPackageSystemText(DWORD error) {
  char16_t text[1024] = {};
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                1024, nullptr);
  while (length > 0 && (text[length - 1] == u'\r' || text[length - 1] == u'\n')) --length;
  return CString(text, static_cast<int>(length));
}
