// CWnd's text, font and painting members: messages to its own window.
#include "gdi/AfxGdi.h"
#include "ui/AfxCtrls.h"
#include "ui/AfxWin.h"

// Leaves text and font to the window's own procedure through synchronous sends, with no copy kept
// in the CWnd. Null text goes out as an empty string and a null font as a null handle.
void CWnd::SetWindowText(LPCWSTR lpszString) {
  ::SendMessageW(m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpszString ? lpszString : u""));
}

int CWnd::GetWindowTextLength() const { return static_cast<int>(::SendMessageW(m_hWnd, WM_GETTEXTLENGTH, 0, 0)); }

void CWnd::GetWindowText(CString& rString) const {
  const int length = GetWindowTextLength();
  // WM_GETTEXT counts the terminator in the size, so 5 characters need a buffer of 6.
  std::u16string buffer(static_cast<size_t>(length) + 1, u'\0');
  const LRESULT got =
      ::SendMessageW(m_hWnd, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  buffer.resize(static_cast<size_t>(got < 0 ? 0 : got));
  rString = buffer.c_str();
}

void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
  ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(pFont ? pFont->m_hObject : nullptr), bRedraw);
}

void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
