// The toolkit's resizable dialog and form view: the resize layer started
// when the window is made, fed its size messages, let go at the end.
#include "ui/XTPDialog.h"

#include <algorithm>

// ---- CXTPResizeDialog

IMPLEMENT_DYNAMIC(CXTPResizeDialog, CDialog)

BEGIN_MESSAGE_MAP(CXTPResizeDialog, CDialog)
  ON_WM_SIZE()
  ON_WM_GETMINMAXINFO()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CXTPResizeDialog::CXTPResizeDialog() : CXTPResize(this) {}

CXTPResizeDialog::CXTPResizeDialog(UINT nIDTemplate, CWnd* pParentWnd, UINT nFlags)
    : CDialog(nIDTemplate, pParentWnd), CXTPResize(this, nFlags) {}

CXTPResizeDialog::CXTPResizeDialog(LPCWSTR lpszTemplateName, CWnd* pParentWnd, UINT nFlags)
    : CDialog(lpszTemplateName, pParentWnd), CXTPResize(this, nFlags) {}

BOOL CXTPResizeDialog::OnInitDialog() {
  const BOOL result = CDialog::OnInitDialog();
  // The window layer keeps a top-level window within its bounds only when
  // it is resizable.
  if (!(GetStyle() & WS_CHILD)) ModifyStyle(0, WS_THICKFRAME);
  Init();
  return result;
}

void CXTPResizeDialog::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  Size();
}

void CXTPResizeDialog::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  CDialog::OnGetMinMaxInfo(lpMMI);
  GetMinMaxInfo(lpMMI);
}

void CXTPResizeDialog::OnDestroy() {
  Reset();
  CDialog::OnDestroy();
}

// ---- CXTPResizeFormView

IMPLEMENT_DYNAMIC(CXTPResizeFormView, CFormView)

BEGIN_MESSAGE_MAP(CXTPResizeFormView, CFormView)
  ON_WM_SIZE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CXTPResizeFormView::CXTPResizeFormView(UINT nID, UINT nFlags)
    : CFormView(nID), CXTPResize(this, nFlags | xtpResizeNoSizeIcon) {}

CXTPResizeFormView::CXTPResizeFormView(LPCWSTR lpszTemplateName, UINT nFlags)
    : CFormView(lpszTemplateName), CXTPResize(this, nFlags | xtpResizeNoSizeIcon) {}

BOOL CXTPResizeFormView::OnInitDialog() {
  const BOOL result = CFormView::OnInitDialog();
  Init();
  return result;
}

CRect CXTPResizeFormView::LayoutArea() const {
  CRect client;
  GetClientRect(&client);
  // While the view is being made its window is the template's size and it
  // scrolls nothing yet.
  const CSize total = GetTotalSize();
  const CPoint scrolled = GetScrollPosition();
  return CRect(CPoint(-scrolled.x, -scrolled.y),
               CSize(std::max<LONG>(client.Width(), total.cx), std::max<LONG>(client.Height(), total.cy)));
}

void CXTPResizeFormView::OnSize(UINT nType, int cx, int cy) {
  CFormView::OnSize(nType, cx, cy);
  Size();
}

void CXTPResizeFormView::OnDestroy() {
  Reset();
  CFormView::OnDestroy();
}
