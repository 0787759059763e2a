// The framework's tips: CWnd::EnableToolTips, OnToolHitTest and the filter
// the pump's pre-translation runs on every message (WndToolTips.h). Each
// thread has one tip control; a mouse move over a window with tips enabled
// (or over its children) asks that window's OnToolHitTest, puts the tool it
// answers into the tip control in place of the one before, and relays the
// move, so the control's own delays decide when the tip shows and hides.
#include <cstdlib>
#include <memory>

#include "mfc/WndToolTips.h"
#include "ui/AfxWin.h"
#include "ui/Keyboard.h"
#include "ui/ToolTipCtrl.h"

namespace {

// The calling thread's tip control and the tool the framework put in it.
struct WndToolTipsThread {
  std::unique_ptr<CToolTipCtrl> tip;
  ToolTipHitTool held;
};
thread_local WndToolTipsThread t_wndToolTips;

// The tip control, made again when the window that owned its window is gone.
CToolTipCtrl* WndToolTipsControl(WndToolTipsThread& t, HWND owner) {
  if (t.tip && t.tip->GetSafeHwnd()) return t.tip.get();
  t.held.has = false;
  t.tip = std::make_unique<CToolTipCtrl>();
  CWnd* root = CWnd::FromHandlePermanent(::GetAncestor(owner, GA_ROOT));
  if (!t.tip->Create(root ? root : CWnd::FromHandlePermanent(owner), TTS_ALWAYSTIP)) {
    t.tip.reset();
    return nullptr;
  }
  return t.tip.get();
}

// The window with tips enabled that the message's window is or lies in.
CWnd* WndToolTipsOwner(HWND hwnd) {
  for (HWND up = hwnd; up; up = (::GetWindowLongPtrW(up, GWL_STYLE) & WS_CHILD) ? ::GetParent(up) : nullptr)
    if (CWnd* wnd = CWnd::FromHandlePermanent(up); wnd && wnd->m_bToolTipsEnabled) return wnd;
  return nullptr;
}

// The move as the tool's window hears it: that window and its client point.
void ToolTipHitRelay(CWnd& tip, const TOOLINFOW& tool, const MSG& msg) {
  MSG relayed = msg;
  relayed.hwnd = (tool.uFlags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool.uId) : tool.hwnd;
  POINT at{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
  ::ClientToScreen(msg.hwnd, &at);
  ::ScreenToClient(relayed.hwnd, &at);
  relayed.lParam = MAKELPARAM(at.x, at.y);
  tip.SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

// The text the hit test took with malloc is the framework's to free.
void ToolTipHitFreeText(TOOLINFOW& ti) {
  if (ti.lpszText && ti.lpszText != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(ti.lpszText)) std::free(ti.lpszText);
  ti.lpszText = nullptr;
}

}  // namespace

void ToolTipHitRemove(ToolTipHitTool& held, CWnd* tip) {
  if (!held.has) return;
  held.has = false;
  held.owner = nullptr;
  held.hit = -1;
  if (tip && tip->GetSafeHwnd()) tip->SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&held.tool));
}

void ToolTipHitMouseMove(ToolTipHitTool& held, CWnd& tip, CWnd& owner, const MSG& msg) {
  POINT at{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
  ::ClientToScreen(msg.hwnd, &at);
  owner.ScreenToClient(&at);
  TOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  const INT_PTR hit = owner.OnToolHitTest(CPoint(at.x, at.y), &ti);
  if (hit == -1) {
    ToolTipHitFreeText(ti);
    return ToolTipHitRemove(held, &tip);
  }
  if (!ti.hwnd) ti.hwnd = owner.GetSafeHwnd();
  if (!held.has || held.owner != owner.GetSafeHwnd() || held.hit != hit) {
    ToolTipHitRemove(held, &tip);
    ti.uFlags |= TTF_ALWAYSTIP;
    tip.SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    held.has = true;
    held.owner = owner.GetSafeHwnd();
    held.hit = hit;
    held.tool = ti;
    held.tool.lpszText = nullptr;
  }
  ToolTipHitFreeText(ti);
  ToolTipHitRelay(tip, held.tool, msg);
}

bool ToolTipHitCancels(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: return true;
    default: return false;
  }
}

void WndToolTipsFilter(const MSG* msg) {
  WndToolTipsThread& t = t_wndToolTips;
  if (msg->message == WM_MOUSEMOVE) {
    CWnd* owner = WndToolTipsOwner(msg->hwnd);
    if (!owner) return ToolTipHitRemove(t.held, t.tip.get());
    if (CToolTipCtrl* tip = WndToolTipsControl(t, owner->GetSafeHwnd())) ToolTipHitMouseMove(t.held, *tip, *owner, *msg);
    return;
  }
  // A press hides the tip; the tool stays until the pointer leaves it, so
  // it does not come back under the pointer that just clicked.
  if (ToolTipHitCancels(msg->message) && t.tip && t.tip->GetSafeHwnd()) t.tip->Pop();
}

BOOL CWnd::EnableToolTips(BOOL bEnable) {
  const BOOL before = m_bToolTipsEnabled;
  m_bToolTipsEnabled = bEnable ? TRUE : FALSE;
  WndToolTipsThread& t = t_wndToolTips;
  if (!bEnable && t.held.has && t.held.owner == m_hWnd) ToolTipHitRemove(t.held, t.tip.get());
  return before;
}

INT_PTR CWnd::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  POINT screen = point;
  ::ClientToScreen(m_hWnd, &screen);
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    RECT r{};
    if (!::IsWindowVisible(child) || !::GetWindowRect(child, &r)) continue;
    if (screen.x < r.left || screen.x >= r.right || screen.y < r.top || screen.y >= r.bottom) continue;
    if (pTI) {
      pTI->hwnd = m_hWnd;
      pTI->uId = reinterpret_cast<UINT_PTR>(child);
      pTI->uFlags |= TTF_IDISHWND;
      pTI->lpszText = LPSTR_TEXTCALLBACKW;
    }
    return static_cast<INT_PTR>(::GetWindowLongPtrW(child, GWLP_ID));
  }
  return -1;
}

void CWnd::CancelToolTips(BOOL) {
  WndToolTipsThread& t = t_wndToolTips;
  if (t.tip && t.tip->GetSafeHwnd()) t.tip->Pop();
}
