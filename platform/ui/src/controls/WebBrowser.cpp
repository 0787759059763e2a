// The web-browser control's wrapper and the dialog base units.
#include <atomic>

#include "controls/WebBrowserWindow.h"
#include "gdi/WinGdi.h"
#include "ui/AfxCtrls.h"

// ---- CWebBrowser2

CString CWebBrowser2::GetClsid() { return CString(u"{8856F961-340A-11D0-A96B-00C04FD705A2}"); }

// A browser's window where the browser's library is loaded (its class
// exists), else a plain window that keeps the address.
BOOL CWebBrowser2::Create(LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(plat::ui::controls::kWebBrowserWindowClass, lpszWindowName, dwStyle, rect, pParentWnd, nID) ||
         CWnd::Create(nullptr, lpszWindowName, dwStyle, rect, pParentWnd, nID);
}

void CWebBrowser2::Navigate2(VARIANT* URL, VARIANT*, VARIANT*, VARIANT*, VARIANT*) {
  if (!m_hWnd || !URL) return;
  m_location = URL->ToString();
  ::SendMessageW(m_hWnd, plat::ui::controls::WebBrowserNavigateMessage(), 0, reinterpret_cast<LPARAM>(&m_location));
}

CString CWebBrowser2::GetLocationURL() const {
  CString shown;
  if (m_hWnd &&
      ::SendMessageW(m_hWnd, plat::ui::controls::WebBrowserLocationMessage(), 0, reinterpret_cast<LPARAM>(&shown)))
    return shown;
  return m_location;
}

// ---- dialog base units

LONG GetDialogBaseUnits() {
  static const LONG units = [] {
    HDC dc = CreateCompatibleDC(nullptr);
    TEXTMETRICW tm{};
    // The system font is what a DC starts with.
    const bool measured = dc && GetTextMetricsW(dc, &tm);
    if (dc) DeleteDC(dc);
    const LONG width = measured && tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 8;
    const LONG height = measured && tm.tmHeight > 0 ? tm.tmHeight : 16;
    return static_cast<LONG>((width & 0xFFFF) | ((height & 0xFFFF) << 16));
  }();
  return units;
}
