// The system's error texts and colour-profile folder for the print designer.
#include "src/app/printing/PrintSystem.h"

#include "base/VXFileSystem.h"
#include "gdi/Icm.h"
#include "win32/Shell.h"
#include "win32/WinError.h"

CString RKFormatSystemMessage(DWORD code) {
  WCHAR buffer[1025] = {};
  // Inserts are left as they stand: a system text is shown, never filled.
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer, 1024, nullptr);
  return length == 0 ? CString() : CString(buffer, static_cast<int>(length));
}

CString RKGetColorProfileFolder() {
  WCHAR buffer[1025] = {};
  DWORD size = sizeof(buffer);
  CString folder;
  if (GetColorDirectoryW(nullptr, buffer, &size)) folder = buffer;
  if (folder.IsEmpty() || !VXFileSystem::DirectoryExistsStatic(folder)) {
    CString data;
    folder.Empty();
    if (VXFileSystem::GetSpecialFolder(nullptr, CSIDL_LOCAL_APPDATA, data)) {
      VXFileSystem::AppendBackslash(data);
      data += u"icc";
      if (VXFileSystem::DirectoryExistsStatic(data)) folder = data;
    }
  }
  if (!folder.IsEmpty()) VXFileSystem::AppendBackslash(folder);
  return folder;
}
