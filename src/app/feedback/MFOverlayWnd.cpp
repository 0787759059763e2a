// CMFOverlayWnd (MFOverlayWnd.h).
#include "src/app/feedback/MFOverlayWnd.h"

#include "gdi/WindowPaint.h"
#include "imaging/VXPIP.h"
#include "ui/WinUser.h"

namespace {
// How much darker the picture is than the client area.
constexpr short kOverlayDarken = -25;
}  // namespace

BEGIN_MESSAGE_MAP(CMFOverlayWnd, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CMFOverlayWnd::CMFOverlayWnd() : m_pSnapshot(std::make_unique<VXPIP>()) {}

CMFOverlayWnd::~CMFOverlayWnd() = default;

// The picture is the main window's pixels as they are now, before the
// overlay paints over them.
int CMFOverlayWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  CWnd* main = AfxGetMainWnd();
  if (!main || !main->GetSafeHwnd()) return 0;
  CRect client;
  main->GetClientRect(&client);
  ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, client.Width(), client.Height(), SWP_SHOWWINDOW);
  if (m_pSnapshot->LoadWindow(main, client)) m_pSnapshot->AdjustHSV(0, 0, kOverlayDarken);
  return 0;
}

void CMFOverlayWnd::OnPaint() {
  CPaintDC dc(this);
  if (m_pSnapshot->HasImage()) m_pSnapshot->BitBlt(&dc, 0, 0, m_pSnapshot->Width(), m_pSnapshot->Height(), 0, 0);
}

// The picture covers the window: nothing is erased under it.
BOOL CMFOverlayWnd::OnEraseBkgnd(CDC*) { return TRUE; }
