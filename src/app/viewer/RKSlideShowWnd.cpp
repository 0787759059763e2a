// CRKSlideShowWnd: the slide show's first slice: its files, its top-most
// switch and its dark client.
#include "src/app/viewer/RKSlideShowWnd.h"

#include "src/app/application/AppEvent.h"
#include "ui/WinUser.h"

namespace {

// Application event 1: the slide show on top of everything (parameter 1) or not.
constexpr int kSlideShowTopMostEvent = 1;

}  // namespace

BEGIN_MESSAGE_MAP(CRKSlideShowWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

UINT CRKSlideShowWnd::OwnerMessage() {
  static const UINT message = ::RegisterWindowMessageW(u"CRKSlideShowWndMsg");
  return message;
}

CRKSlideShowWnd::CRKSlideShowWnd() = default;

CRKSlideShowWnd::~CRKSlideShowWnd() {
  if (m_hWnd) DestroyWindow();
}

BOOL CRKSlideShowWnd::Create(CWnd* pParent, UINT nID) {
  return CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), pParent, nID);
}

bool CRKSlideShowWnd::Start(const std::vector<UINT>& fileIds, UINT nStart, int nOptions) {
  m_files = fileIds;
  m_nStart = nStart;
  m_nOptions = nOptions;
  if (m_hWnd) Invalidate();
  return true;
}

void CRKSlideShowWnd::OnAppEvent(const SAppEvent& event) {
  if (event.m_nType != kSlideShowTopMostEvent) return;
  m_bTopMost = event.m_nParam == 1;
  if (m_hWnd)
    ::SetWindowPos(m_hWnd, m_bTopMost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CRKSlideShowWnd::AskOwnerToClose() {
  CWnd* owner = m_hWnd ? GetOwner() : nullptr;
  if (owner && owner->m_hWnd) ::SendMessageW(owner->m_hWnd, OwnerMessage(), 0, 0);
}

void CRKSlideShowWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, RGB(0, 0, 0));
}

BOOL CRKSlideShowWnd::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  return TRUE;
}
