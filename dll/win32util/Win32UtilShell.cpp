/*
 * Asks the shell for folders, either through the browse dialog or by a folder number, and turns
 * the returned item list into a path. SelectStart is called back by the dialog to preselect the
 * caller's folder.
 */
#include <vector>

#include "ui/WinUser.h"
#include "win32/Shell.h"
#include "win32/WinError.h"
#include "win32util/Win32Util.h"

namespace Win32Util {

namespace {
// Preselects the folder once the dialog is up.
int SelectStart(HWND hwnd, UINT msg, LPARAM, LPARAM data) {
  if (msg == BFFM_INITIALIZED && data) SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, data);
  return 0;
}
}  // namespace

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
  // On cancel or failure folder keeps its starting text.
  if (ok) folder = path.data();
  return ok;
}

std::u16string GetSpecialFolder(int csidl) {
  PIDLIST_ABSOLUTE pidl = nullptr;
  if (SHGetSpecialFolderLocation(nullptr, csidl, &pidl) != S_OK || !pidl) return std::u16string();
  std::vector<char16_t> path(MAX_PATH + 1);
  const bool ok = SHGetPathFromIDListW(pidl, path.data());
  // Freed before the return in both cases, as the shell hands ownership to the caller.
  CoTaskMemFree(pidl);
  // Virtual folders have no path and give an empty string.
  return ok ? std::u16string(path.data()) : std::u16string();
}

bool ShowFileProperties(HWND, const std::u16string&) {
  SetLastError(ERROR_NO_ASSOCIATION);
  return false;
}

}  // namespace Win32Util
