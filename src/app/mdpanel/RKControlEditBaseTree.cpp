// The completion drop-down's tree (see RKControlEditBaseTree.h): clicks,
// keys and the focus as notifications, tips of the items' texts, and the
// count of its fills.
#include "src/app/mdpanel/RKControlEditBaseTree.h"

#include <algorithm>

#include "src/app/mdpanel/RKControlEditBaseTreeWnd.h"
#include "ui/Dialogs.h"
#include "ui/Keyboard.h"
#include "ui/ToolTips.h"
#include "ui/TreeCtrl.h"
#include "ui/WinUser.h"

BEGIN_MESSAGE_MAP(CRKControlEditBaseTree, CXTPTreeCtrl)
ON_WM_CREATE()
ON_WM_LBUTTONDOWN()
ON_WM_KILLFOCUS()
ON_WM_GETDLGCODE()
ON_NOTIFY_REFLECT(TVN_GETINFOTIP, OnGetInfoTip)
END_MESSAGE_MAP()

CRKControlEditBaseTree::CRKControlEditBaseTree(CRKControlEditBaseTreeWnd* pWnd) : m_pWnd(pWnd) {}

CRKControlEditBaseTree::~CRKControlEditBaseTree() = default;

BOOL CRKControlEditBaseTree::PreCreateWindow(CREATESTRUCTW& cs) { return CXTPTreeCtrl::PreCreateWindow(cs); }

LRESULT CRKControlEditBaseTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Items deleted end the fill: a notification made before names items that may be gone.
  if (message == TVM_DELETEITEM) ++m_nFill;
  return CXTPTreeCtrl::WindowProc(message, wParam, lParam);
}

void CRKControlEditBaseTree::Post(WORD nCode, LPARAM lParam) {
  if (m_pWnd && m_pWnd->GetSafeHwnd())
    ::PostMessageW(m_pWnd->GetSafeHwnd(), CRKControlEditBaseTreeWnd::kMsgDropDown,
                   CRKControlEditBaseTreeWnd::MakeCode(nCode, m_nFill), lParam);
}

void CRKControlEditBaseTree::PopTip() {
  if (HWND tips = reinterpret_cast<HWND>(SendMessage(TVM_GETTOOLTIPS))) ::SendMessageW(tips, TTM_POP, 0, 0);
}

int CRKControlEditBaseTree::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CXTPTreeCtrl::OnCreate(lpCreateStruct) == -1) return -1;
  if (HWND tips = reinterpret_cast<HWND>(SendMessage(TVM_GETTOOLTIPS)))
    ::SendMessageW(tips, TTM_SETMAXTIPWIDTH, 0, kMaxTipWidth);
  return 0;
}

void CRKControlEditBaseTree::OnLButtonDown(UINT nFlags, CPoint point) {
  CXTPTreeCtrl::OnLButtonDown(nFlags, point);
  UINT hit = 0;
  HTREEITEM item = HitTest(point, &hit);
  if (!item || !(hit & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON))) return;
  SelectItem(item);
  PopTip();
  Post(CRKControlEditBaseTreeWnd::eCodeChosen, reinterpret_cast<LPARAM>(item));
}

void CRKControlEditBaseTree::OnKillFocus(CWnd* pNewWnd) {
  CXTPTreeCtrl::OnKillFocus(pNewWnd);
  Post(CRKControlEditBaseTreeWnd::eCodeFocusLost, reinterpret_cast<LPARAM>(pNewWnd ? pNewWnd->GetSafeHwnd() : nullptr));
}

UINT CRKControlEditBaseTree::OnGetDlgCode() { return DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS; }

void CRKControlEditBaseTree::OnGetInfoTip(tagNMHDR* pNMHDR, LRESULT* pResult) {
  auto* tip = reinterpret_cast<LPNMTVGETINFOTIPW>(pNMHDR);
  if (HWND tips = reinterpret_cast<HWND>(SendMessage(TVM_GETTOOLTIPS)))
    ::SendMessageW(tips, TTM_SETMAXTIPWIDTH, 0, kMaxTipWidth);
  *pResult = 0;
  if (!tip->pszText || tip->cchTextMax <= 0) return;
  std::fill(tip->pszText, tip->pszText + tip->cchTextMax, u'\0');
  // At most half the buffer, so the text always ends inside it.
  const CString text = GetItemText(tip->hItem);
  const int count = std::min(text.GetLength(), tip->cchTextMax / 2);
  std::copy(text.GetString(), text.GetString() + count, tip->pszText);
}

BOOL CRKControlEditBaseTree::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_TAB || pMsg->wParam == VK_RETURN)) {
    if (HTREEITEM caret = GetSelectedItem()) {
      PopTip();
      Post(CRKControlEditBaseTreeWnd::eCodeChosen, reinterpret_cast<LPARAM>(caret));
    }
    return TRUE;
  }
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
    PopTip();
    Post(CRKControlEditBaseTreeWnd::eCodeCancelled, 0);
    return TRUE;
  }
  return CXTPTreeCtrl::PreTranslateMessage(pMsg);
}
