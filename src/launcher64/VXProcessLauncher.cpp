// VXProcessLauncher: its set-up and the simulated drop of a file list on a
// shortcut's target. The main program's Launch, which chooses between a
// drop here and the hand-over to RKPL5, is in VXProcessLauncherLaunch.cpp.
#include "src/launcher64/VXProcessLauncher.h"

#include <cstring>

#include "ui/AfxOle.h"
#include "win32/Memory.h"
#include "win32/Module.h"
#include "win32/Shell.h"
#include "win32/ShellLink.h"

namespace {

// Resolve quietly: no user interface, any match, no update, no tracking.
constexpr DWORD kProcessLauncherResolveFlags = SLR_NO_UI | SLR_ANY_MATCH | SLR_NOUPDATE | SLR_NOTRACK;

typedef BOOL (*ProcessLauncherIsWow64Proc)(HANDLE hProcess, BOOL* Wow64Process);

bool ProcessLauncherRunsUnderWow64() {
  HMODULE kernel = GetModuleHandleW(u"kernel32");
  auto isWow64 = kernel ? reinterpret_cast<ProcessLauncherIsWow64Proc>(GetProcAddress(kernel, "IsWow64Process"))
                        : nullptr;
  BOOL wow64 = FALSE;
  return isWow64 && isWow64(GetCurrentProcess(), &wow64) && wow64;
}

// The item-id list of the resolved target of a shortcut's link (for
// CoTaskMemFree), or null when it has none.
PIDLIST_ABSOLUTE ProcessLauncherShortcutTarget(const _com_ptr_t<IShellLinkW>& link) {
  if (!link) return nullptr;
  PIDLIST_ABSOLUTE pidl = nullptr;
  if (link->GetIDList(&pidl) == S_OK && pidl) return pidl;
  WCHAR path[MAX_PATH];
  if (link->GetPath(path, MAX_PATH, nullptr, 0) != S_OK) return nullptr;
  return plat::ItemIdListFromPath(path);
}

}  // namespace

_com_ptr_t<IShellLinkW> VXProcessLauncher::LoadShortcut(LPCWSTR lpszShortcut) {
  IShellLinkW* rawLink = nullptr;
  if (!lpszShortcut || FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                               reinterpret_cast<LPVOID*>(&rawLink))))
    return {};
  _com_ptr_t<IShellLinkW> link;
  link = rawLink;
  rawLink->Release();
  _com_ptr_t<IPersistFile> file(link);
  if (!file || FAILED(file->Load(lpszShortcut, STGM_READ)) || link->Resolve(nullptr, kProcessLauncherResolveFlags) != S_OK)
    return {};
  return link;
}

VXProcessLauncher::VXProcessLauncher() : m_bWow64(ProcessLauncherRunsUnderWow64()) {
  IShellFolder* desktop = nullptr;
  if (SUCCEEDED(SHGetDesktopFolder(&desktop))) {
    m_pDesktopFolder = desktop;
    desktop->Release();
  }
}

VXProcessLauncher::~VXProcessLauncher() = default;

bool VXProcessLauncher::DropFiles(LPCWSTR lpszShortcut, HGLOBAL hFileList) {
  PIDLIST_ABSOLUTE target = m_pDesktopFolder ? ProcessLauncherShortcutTarget(LoadShortcut(lpszShortcut)) : nullptr;
  if (!target) {
    GlobalFree(hFileList);
    return false;
  }
  // The data source owns the block from here on and frees it when it goes.
  COleDataSource source;
  source.CacheGlobalData(CF_HDROP, hFileList);
  auto* data = static_cast<IDataObject*>(source.GetInterface(&IID_IDataObject));
  IDropTarget* dropTarget = nullptr;
  const bool found = data && SUCCEEDED(GetDropTarget(target, &dropTarget)) && dropTarget;
  CoTaskMemFree(target);
  if (!found) return false;
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  const POINTL origin{0, 0};
  if (SUCCEEDED(dropTarget->DragEnter(data, MK_LBUTTON, origin, &effect)) && effect != DROPEFFECT_NONE)
    dropTarget->Drop(data, MK_LBUTTON, origin, &effect);
  else
    dropTarget->DragLeave();
  dropTarget->Release();
  return true;
}

HRESULT VXProcessLauncher::GetDropTarget(PCIDLIST_ABSOLUTE pidl, IDropTarget** ppDropTarget) {
  if (!ppDropTarget) return E_POINTER;
  *ppDropTarget = nullptr;
  if (!m_pDesktopFolder) return E_UNEXPECTED;
  const auto* bytes = reinterpret_cast<const BYTE*>(pidl);
  USHORT first = 0, second = 0;
  if (bytes) std::memcpy(&first, bytes, sizeof first);
  if (first == 0) return E_INVALIDARG;
  // A list of one item lies in the desktop folder itself.
  std::memcpy(&second, bytes + first, sizeof second);
  if (second == 0) return m_pDesktopFolder->GetUIObjectOf(nullptr, 1, &pidl, nullptr, ppDropTarget);
  IShellFolder* parent = nullptr;
  PCUITEMID_CHILD last = nullptr;
  if (HRESULT hr = SHBindToParent(pidl, &parent, &last); FAILED(hr)) return hr;
  const HRESULT hr = parent->GetUIObjectOf(nullptr, 1, &last, nullptr, ppDropTarget);
  parent->Release();
  return hr;
}
