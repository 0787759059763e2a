#include "gui/VXGUIWndHelper.h"

#include "gui/DlgMetrics.h"
#include "ui/AfxWin.h"

namespace {
struct WndHelperFocusSearch {
  HWND focus;
  bool found = false;
};

BOOL CALLBACK WndHelperFindFocus(HWND hwnd, LPARAM lParam) {
  auto* search = reinterpret_cast<WndHelperFocusSearch*>(lParam);
  search->found = hwnd == search->focus;
  return search->found ? FALSE : TRUE;
}
}  // namespace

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
  if (!hParent) return false;
  // EnumChildWindows walks every descendant, not the children alone.
  WndHelperFocusSearch search{hFocus};
  EnumChildWindows(hParent, WndHelperFindFocus, reinterpret_cast<LPARAM>(&search));
  return search.found;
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
