#include "gui/VXGUIWndHelper.h"

#include "gui/DlgMetrics.h"
#include "ui/AfxWin.h"

bool VXGUIWndHelper::HasFocus(CWnd* pWnd) {
  const HWND focus = ::GetFocus();
  return pWnd && pWnd->m_hWnd && focus && focus == pWnd->m_hWnd;
}

bool VXGUIWndHelper::HasFocusRecurse(CWnd* pWnd) {
  return pWnd && HasFocusRecurse(pWnd->m_hWnd, ::GetFocus());
}

bool VXGUIWndHelper::HasFocusRecurse(HWND hParent, HWND hFocus) {
  if (!hFocus) return false;
  if (hParent == hFocus) return true;
  // Up from the focus through its parents, a few steps, rather than over
  // every descendant of the window: the frames ask this on every message.
  // Pop-ups (floating panes among them) are no children, either way.
  return hParent && ::IsChild(hParent, hFocus);
}

bool VXGUIWndHelper::GetDialogMetrics(SDialogMetrics& metrics) {
  static bool measured = false;
  static SDialogMetrics stored;
  if (!measured) {
    CDlgMetrics dialog;
    dialog.Measure(stored);
    measured = true;
  }
  metrics = stored;
  return true;
}
