// The desktop's menu for one file (see ShellContextMenu.h).
#include "src/app/application/ShellContextMenu.h"

#include <vector>

#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/AfxWin.h"
#include "ui/Menus.h"
#include "ui/WinUser.h"
#include "win32/Shell.h"

namespace {

constexpr const char16_t* kShellMenuSource = u"ShellContextMenu";
constexpr UINT kShellMenuFirstApp = 1;

// The menu shows "&" as a mnemonic: an application's own name keeps it.
CString ShellMenuEscaped(const std::u16string& name) {
  CString text(name.c_str());
  text.Replace(u"&", u"&&");
  return text;
}

CString ShellMenuText(const char16_t* id, const CString& value = CString()) {
  CRKResManager* resources = CRKResManager::Instance();
  CString text = resources ? resources->GetString(id) : CString();
  if (text.IsEmpty()) text = id;
  text.Replace(u"{0}", value);
  return text;
}

void ShellMenuLog(const CString& text, int line) { COrvidaApp::LogToProgram(true, text, line, kShellMenuSource); }

}  // namespace

bool ShowInFileManager(const CString& strPath) {
  const CString parameters = u"/n, /select,\"" + strPath + u"\"";
  return reinterpret_cast<INT_PTR>(
             ::ShellExecuteW(nullptr, u"open", u"explorer.exe", parameters.GetString(), nullptr, SW_SHOWNORMAL)) > 32;
}

bool ShowShellContextMenu(CWnd* pParent, const CString& strPath, POINT pt, bool bFileManager) {
  const std::vector<plat::ShellApplication> apps = plat::ApplicationsForFile(strPath.GetString());
  HMENU menu = ::CreatePopupMenu();
  if (!menu) return false;
  UINT id = kShellMenuFirstApp;
  for (const plat::ShellApplication& app : apps)
    ::AppendMenuW(menu, MF_STRING, id++, ShellMenuText(u"VXR_SHELLMENU_OPENWITH", ShellMenuEscaped(app.name)).GetString());
  if (apps.empty())
    ::AppendMenuW(menu, MF_STRING | MF_GRAYED, id++, ShellMenuText(u"VXR_SHELLMENU_NOAPPLICATION").GetString());
  const UINT fileManager = id;
  if (bFileManager) {
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, fileManager, ShellMenuText(u"VXR_SHELLMENU_SHOWINFILEMANAGER").GetString());
  }
  HWND owner = pParent ? pParent->GetSafeHwnd() : nullptr;
  const UINT chosen = static_cast<UINT>(
      ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, pt.x, pt.y, 0, owner, nullptr));
  ::DestroyMenu(menu);
  if (chosen == 0) return false;
  if (bFileManager && chosen == fileManager) return ShowInFileManager(strPath);
  const size_t index = chosen - kShellMenuFirstApp;
  if (index >= apps.size()) return false;
  if (plat::OpenFileWithApplication(strPath.GetString(), apps[index].id)) return true;
  ShellMenuLog(u"The application chosen for " + strPath + u" did not start: " +
                   COrvidaApp::SystemErrorText(::GetLastError()),
               __LINE__);
  return false;
}
