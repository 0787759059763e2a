// CWnd's helpers of dialogs: the temporary CWnds of FromHandle, the items
// by control id, messages to descendants, centring, owners, styles,
// coordinates and the layout of control bars. The rest of CWnd is in
// Wnd.cpp.
#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ui/AfxWin.h"
#include "ui/ChildWindows.h"
#include "ui/Monitors.h"
#include "ui/Mouse.h"
#include "win32/WinThread.h"

// ---- the temporary CWnds

namespace {

// Per thread, as Windows' handles are used on their own thread: a wrapper
// handed out on one thread is freed at that thread's idle.
struct WndTempMap {
  std::unordered_map<HWND, std::unique_ptr<CWnd>> wrappers;
  ~WndTempMap() { Clear(); }
  void Clear() {
    // A wrapper's window is not its own: it must outlive the wrapper.
    for (auto& [hwnd, wnd] : wrappers) wnd->Detach();
    wrappers.clear();
  }
};

WndTempMap& WndTempMapOfThread() {
  thread_local WndTempMap map;
  return map;
}

const bool kWndTempMapIdleInstalled = (plat::InstallIdleCleanup(&CWnd::DeleteTempMap), true);

}  // namespace

CWnd* CWnd::FromHandle(HWND hWnd) {
  if (!hWnd || !::IsWindow(hWnd)) return nullptr;
  if (CWnd* permanent = FromHandlePermanent(hWnd)) return permanent;
  auto& wrappers = WndTempMapOfThread().wrappers;
  auto it = wrappers.find(hWnd);
  if (it != wrappers.end()) return it->second.get();
  auto wrapper = std::make_unique<CWnd>();
  wrapper->Attach(hWnd);
  return wrappers.emplace(hWnd, std::move(wrapper)).first->second.get();
}

void CWnd::DeleteTempMap() { WndTempMapOfThread().Clear(); }

size_t CWnd::TempMapSizeForTesting() { return WndTempMapOfThread().wrappers.size(); }

// ---- the items by control id

CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }

int CWnd::GetDlgItemTextW(int nID, CString& rString) const {
  rString.Empty();
  HWND item = ::GetDlgItem(m_hWnd, nID);
  if (!item) return 0;
  const LRESULT length = ::SendMessageW(item, WM_GETTEXTLENGTH, 0, 0);
  std::u16string buffer(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, u'\0');
  const UINT got = ::GetDlgItemTextW(m_hWnd, nID, buffer.data(), static_cast<int>(buffer.size()));
  buffer.resize(got);
  rString = buffer.c_str();
  return static_cast<int>(got);
}

int CWnd::GetDlgItemTextW(int nID, LPWSTR lpStr, int nMaxCount) const {
  return static_cast<int>(::GetDlgItemTextW(m_hWnd, nID, lpStr, nMaxCount));
}

void CWnd::SetDlgItemTextW(int nID, LPCWSTR lpszString) { ::SetDlgItemTextW(m_hWnd, nID, lpszString); }

UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
  return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) { ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }

UINT CWnd::IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }

void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
}

LRESULT CWnd::SendDlgItemMessageW(int nID, UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendDlgItemMessageW(m_hWnd, nID, message, wParam, lParam);
}

// ---- descendants, owners and styles

namespace {

void WndDialogHelpersSendDown(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, BOOL deep, BOOL onlyPerm) {
  // The children as they are now (a handler may make or destroy windows),
  // at one look of the registry: the bars' idle update goes down every
  // window after each input, and a child's next sibling is searched for in
  // its parent's whole stack.
  std::vector<HWND> children;
  plat::ui::GetChildWindows(parent, &children);
  for (HWND child : children) {
    if (!::IsWindow(child)) continue;
    if (!onlyPerm || CWnd::FromHandlePermanent(child)) ::SendMessageW(child, message, wParam, lParam);
    if (deep && ::IsWindow(child)) WndDialogHelpersSendDown(child, message, wParam, lParam, deep, onlyPerm);
  }
}

// The parent of a child, the owner of a top-level window.
HWND WndDialogHelpersParentOrOwner(HWND hwnd) {
  return (::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) ? ::GetParent(hwnd) : ::GetWindow(hwnd, GW_OWNER);
}

BOOL WndDialogHelpersModify(HWND hwnd, int index, DWORD remove, DWORD add, UINT flags) {
  if (!hwnd) return FALSE;
  const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(hwnd, index));
  const DWORD changed = (style & ~remove) | add;
  if (style == changed) return FALSE;
  ::SetWindowLongPtrW(hwnd, index, static_cast<LONG_PTR>(changed));
  if (flags) ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}

}  // namespace

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
  if (m_hWnd) WndDialogHelpersSendDown(m_hWnd, message, wParam, lParam, bDeep, bOnlyPerm);
}

CWnd* CWnd::GetTopLevelParent() const {
  if (!m_hWnd) return nullptr;
  HWND top = m_hWnd;
  for (HWND up = WndDialogHelpersParentOrOwner(top); up; up = WndDialogHelpersParentOrOwner(up)) top = up;
  return FromHandle(top);
}

CWnd* CWnd::GetOwner() const { return m_hWndOwner ? FromHandle(m_hWndOwner) : FromHandle(::GetParent(m_hWnd)); }

void CWnd::SetOwner(CWnd* pOwnerWnd) { m_hWndOwner = pOwnerWnd ? pOwnerWnd->m_hWnd : nullptr; }

DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }

DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)); }

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return WndDialogHelpersModify(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return WndDialogHelpersModify(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

// ---- coordinates and centring

void CWnd::ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }

void CWnd::ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }

void CWnd::ScreenToClient(LPRECT lpRect) const {
  if (!lpRect) return;
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}

void CWnd::ClientToScreen(LPRECT lpRect) const {
  if (!lpRect) return;
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}

namespace {

// Where the window is centred (area) and what it must stay inside (bounds),
// on the screen.
void WndDialogHelpersCentreArea(HWND hwnd, HWND alternate, RECT* area, RECT* bounds) {
  if (::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) {
    // Windows have no frame: the parent's window is its client area.
    ::GetWindowRect(::GetParent(hwnd), area);
    *bounds = *area;
    return;
  }
  const HWND over = alternate ? alternate : ::GetWindow(hwnd, GW_OWNER);
  const bool overShown = over && ::IsWindowVisible(over) && !::IsIconic(over);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  ::GetMonitorInfoW(::MonitorFromWindow(overShown ? over : hwnd, MONITOR_DEFAULTTONEAREST), &info);
  *bounds = info.rcWork;
  if (overShown)
    ::GetWindowRect(over, area);
  else
    *area = info.rcWork;
}

int WndDialogHelpersCentre(int areaFrom, int areaTo, int size, int boundFrom, int boundTo) {
  int at = areaFrom + (areaTo - areaFrom - size) / 2;
  if (at + size > boundTo) at = boundTo - size;
  return std::max(at, boundFrom);
}

}  // namespace

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  if (!m_hWnd) return;
  RECT area{}, bounds{}, self{};
  WndDialogHelpersCentreArea(m_hWnd, pAlternateOwner ? pAlternateOwner->m_hWnd : nullptr, &area, &bounds);
  ::GetWindowRect(m_hWnd, &self);
  const int width = self.right - self.left, height = self.bottom - self.top;
  const int x = WndDialogHelpersCentre(area.left, area.right, width, bounds.left, bounds.right);
  const int y = WndDialogHelpersCentre(area.top, area.bottom, height, bounds.top, bounds.bottom);
  // A child's position counts from its parent's client area; a top-level
  // window's (owned or not) is the screen's.
  RECT origin{};
  if (HWND parent = ::GetParent(m_hWnd); parent && (::GetWindowLongPtrW(m_hWnd, GWL_STYLE) & WS_CHILD))
    ::GetWindowRect(parent, &origin);
  ::SetWindowPos(m_hWnd, nullptr, x - origin.left, y - origin.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- the layout of control bars

void AfxRepositionWindow(AFX_SIZEPARENTPARAMS* lpLayout, HWND hWnd, LPCRECT lpRect) {
  if (!hWnd || !lpRect || (lpLayout && lpLayout->bQuery)) return;
  RECT now{};
  ::GetWindowRect(hWnd, &now);
  if (HWND parent = ::GetParent(hWnd)) {
    ::ScreenToClient(parent, reinterpret_cast<LPPOINT>(&now.left));
    ::ScreenToClient(parent, reinterpret_cast<LPPOINT>(&now.right));
  }
  // A bar already in place hears no move: layouts run at every size change.
  if (::EqualRect(&now, lpRect)) return;
  ::MoveWindow(hWnd, lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, TRUE);
}

void CWnd::RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlags, LPRECT lpRectParam,
                          LPCRECT lpRectClient, BOOL bStretch) {
  if (!m_hWnd) return;
  AFX_SIZEPARENTPARAMS layout{};
  layout.bStretch = bStretch;
  layout.bQuery = nFlags == reposQuery;
  if (lpRectClient)
    layout.rect = *lpRectClient;
  else
    ::GetClientRect(m_hWnd, &layout.rect);
  HWND leftOver = nullptr;
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    const UINT id = static_cast<UINT>(::GetWindowLongPtrW(child, GWLP_ID));
    if (id == nIDLeftOver)
      leftOver = child;
    else if (id >= nIDFirst && id <= nIDLast && FromHandlePermanent(child))
      ::SendMessageW(child, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
  }
  if (nFlags == reposQuery) {
    if (lpRectParam) *lpRectParam = layout.rect;
    return;
  }
  if (nFlags == reposExtra && lpRectParam) {
    layout.rect.left += lpRectParam->left;
    layout.rect.top += lpRectParam->top;
    layout.rect.right -= lpRectParam->right;
    layout.rect.bottom -= lpRectParam->bottom;
  }
  if (nIDLeftOver != 0 && leftOver) AfxRepositionWindow(&layout, leftOver, &layout.rect);
}

// ---- frames

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)

CFrameWnd* CWnd::GetParentFrame() const {
  if (!m_hWnd) return nullptr;
  for (HWND up = ::GetParent(m_hWnd); up; up = ::GetParent(up)) {
    CWnd* wnd = FromHandlePermanent(up);
    if (wnd && wnd->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(wnd);
  }
  return nullptr;
}
