// CFormView: a scroll view made from a dialog template as a child window,
// with the dialog's navigation. CView and CScrollView are in View.cpp.
#include <vector>

#include "ui/AfxView.h"
#include "ui/DialogTemplate.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"

IMPLEMENT_DYNAMIC(CFormView, CScrollView)

BEGIN_MESSAGE_MAP(CFormView, CScrollView)
  ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()

CFormView::CFormView(UINT nIDTemplate) : m_lpszTemplateName(MAKEINTRESOURCEW(nIDTemplate)) {}

CFormView::CFormView(LPCWSTR lpszTemplateName) {
  if (IS_INTRESOURCE(lpszTemplateName)) {
    m_lpszTemplateName = lpszTemplateName;
  } else if (lpszTemplateName) {
    m_strTemplateName = lpszTemplateName;
    m_lpszTemplateName = m_strTemplateName.GetString();
  }
}

namespace {

// The template as a child window's: whatever made it a window of its own
// goes, WS_CHILD comes, and the view shows itself once it is in place.
bool FormViewChildTemplate(const void* bytes, size_t size, std::vector<BYTE>* out) {
  plat::ui::DialogTemplateContents contents;
  if (!plat::ui::ReadDialogTemplate(bytes, size, &contents)) return false;
  contents.style &= ~static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE | WS_DISABLED);
  contents.style |= WS_CHILD;
  *out = plat::ui::WriteDialogTemplate(contents);
  return true;
}

}  // namespace

BOOL CFormView::Create(LPCWSTR, LPCWSTR, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID, void*) {
  if (m_hWnd || !pParentWnd || !m_lpszTemplateName) return FALSE;
  size_t size = 0;
  HINSTANCE module = nullptr;
  const void* bytes = plat::ui::FindDialogTemplate(nullptr, m_lpszTemplateName, &size, &module);
  std::vector<BYTE> child;
  if (!bytes || !FormViewChildTemplate(bytes, size, &child)) return FALSE;
  HWND made = plat::ui::CreateDialogFromTemplate(module, child.data(), child.size(), pParentWnd->m_hWnd, nullptr, 0,
                                                 [this](HWND view) { SubclassWindow(view); });
  if (!made) return FALSE;
  ::SetWindowLongPtrW(m_hWnd, GWLP_ID, static_cast<LONG_PTR>(nID));
  // The template's size is what the view scrolls when its window is smaller.
  CRect templateRect;
  GetWindowRect(&templateRect);
  SetScrollSizes(MM_TEXT, templateRect.Size());
  ::SetWindowPos(m_hWnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  if (dwStyle & WS_VISIBLE) ShowWindow(SW_SHOWNORMAL);
  return TRUE;
}

BOOL CFormView::PreTranslateMessage(MSG* pMsg) {
  if (CScrollView::PreTranslateMessage(pMsg)) return TRUE;
  // The dialog's keys would take the frames' accelerators: the frames go first.
  for (CFrameWnd* frame = GetParentFrame(); frame; frame = frame->GetParentFrame())
    if (frame->PreTranslateMessage(pMsg)) return TRUE;
  if (!m_hWnd || !::GetWindow(m_hWnd, GW_CHILD)) return FALSE;
  const bool input = (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) ||
                     (pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST);
  if (!input || (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd))) return FALSE;
  return ::IsDialogMessageW(m_hWnd, pMsg);
}

void CFormView::OnInitialUpdate() {
  UpdateData(FALSE);
  CScrollView::OnInitialUpdate();
}

BOOL CFormView::OnInitDialog() { return TRUE; }

void CFormView::OnDraw(CDC*) {}

LRESULT CFormView::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }
