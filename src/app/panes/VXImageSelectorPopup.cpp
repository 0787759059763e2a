// VXImageSelectorPopup (VXImageSelectorPopup.h).
#include "src/app/panes/VXImageSelectorPopup.h"

#include "ui/AfxCtrls.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {
constexpr char16_t kImageSelectorPopupClass[] = u"VXImageSelectorPopup";
// The pop-up's own client area, covered by the grid.
constexpr COLORREF kImageSelectorPopupFill = static_cast<COLORREF>(128);
}  // namespace

BEGIN_MESSAGE_MAP(VXImageSelectorPopup, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_ACTIVATE()
END_MESSAGE_MAP()

UINT VXImageSelectorPopup::GetRegisteredMessage() {
  static const UINT message = ::RegisterWindowMessageW(u"VXImageSelectorPopupMsg");
  return message;
}

VXImageSelectorPopup::VXImageSelectorPopup() = default;

VXImageSelectorPopup::~VXImageSelectorPopup() = default;

BOOL VXImageSelectorPopup::Create(CWnd* pOwner, VXImageSelectorWnd* pGrid, const CRect& rect) {
  if (!pGrid || m_hWnd) return FALSE;
  m_pOwner = pOwner;
  m_pGrid.reset(pGrid);
  m_bSelfDelete = true;
  m_bResizable = false;
  WNDCLASSW wc{};
  wc.lpfnWndProc = ::DefWindowProcW;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kImageSelectorPopupClass;
  AfxRegisterClass(&wc);
  const DWORD frame = m_bResizable ? WS_THICKFRAME : WS_BORDER;
  if (CreateEx(0, kImageSelectorPopupClass, u"", WS_POPUP | WS_VISIBLE | frame, rect, pOwner, 0)) return TRUE;
  // The caller keeps what it handed in.
  m_pGrid.release();
  m_bSelfDelete = false;
  return FALSE;
}

void VXImageSelectorPopup::AddImage(VXImageSelectorWnd::SImage* pItem, bool bRecalcLayout) {
  if (m_pGrid) m_pGrid->AddImage(pItem, bRecalcLayout);
}

void VXImageSelectorPopup::RecalcLayout(bool bKeepScrollPos) {
  if (m_pGrid) m_pGrid->RecalcLayout(bKeepScrollPos);
}

int VXImageSelectorPopup::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  if (!m_pGrid->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(), this, kGridId)) return -1;
  m_pGrid->SetFocus();
  return 0;
}

void VXImageSelectorPopup::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  if (m_pGrid && m_pGrid->GetSafeHwnd()) m_pGrid->MoveWindow(0, 0, cx, cy);
}

void VXImageSelectorPopup::OnSetFocus(CWnd*) {
  if (m_pGrid && m_pGrid->GetSafeHwnd()) m_pGrid->SetFocus();
}

void VXImageSelectorPopup::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, kImageSelectorPopupFill);
}

BOOL VXImageSelectorPopup::OnEraseBkgnd(CDC*) { return TRUE; }

void VXImageSelectorPopup::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  CWnd::OnActivate(nState, pWndOther, bMinimized);
  if (nState == WA_INACTIVE) PostMessage(WM_CLOSE);
}

LRESULT VXImageSelectorPopup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == VXImageSelectorWnd::GetRegisteredMessage()) {
    OnGridNotify(wParam);
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// Whatever the grid says, the pop-up closes; only a choice is kept.
void VXImageSelectorPopup::OnGridNotify(WPARAM code) {
  if (code == VXImageSelectorWnd::eNotifyChosen && m_pGrid) {
    if (const VXImageSelectorWnd::SImage* item = m_pGrid->GetSelectedItem()) {
      m_chosen = item->CopyWithoutImage();
      m_bChosen = true;
    }
  }
  if (code >= VXImageSelectorWnd::eNotifyChosen && code <= VXImageSelectorWnd::eNotifyCancel) PostMessage(WM_CLOSE);
}

void VXImageSelectorPopup::OnDestroy() {
  if (m_pOwner && m_pOwner->GetSafeHwnd())
    m_pOwner->SendMessage(GetRegisteredMessage(), eNotifyClosing, reinterpret_cast<LPARAM>(this));
  CWnd::OnDestroy();
}

void VXImageSelectorPopup::PostNcDestroy() {
  CWnd::PostNcDestroy();
  if (!m_bSelfDelete) return;
  if (m_pOwner && m_pOwner->GetSafeHwnd()) ::PostMessageW(m_pOwner->GetSafeHwnd(), GetRegisteredMessage(), eNotifyGone, 0);
  delete this;
}
