// CRKPWDlg (RKPWDlg.h).
#include "src/app/application/RKPWDlg.h"

#include "ui/AfxCtrls.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

CRKPWDlg::~CRKPWDlg() { WipeInputBoxText(); }

BOOL CRKPWDlg::CreateInputBox() {
  if (!m_inputBox) return TRUE;
  const RECT& r = m_inputBoxRect;
  m_hInputBox = ::CreateWindowExW(WS_EX_CLIENTEDGE, u"EDIT", m_strInputBoxText,
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, r.left, r.top,
                                  r.right - r.left, r.bottom - r.top, m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPasswordEditID)), nullptr, nullptr);
  if (!m_hInputBox) return FALSE;
  ::SendMessageW(m_hInputBox, WM_SETFONT, SendMessage(WM_GETFONT), TRUE);
  return TRUE;
}

CString CRKPWDlg::TakePassword() {
  CString password = GetInputBoxText();
  WipeInputBoxText();
  return password;
}

// Overwritten before it is let go, so the freed memory holds no password.
void CRKPWDlg::WipeInputBoxText() {
  for (int i = 0; i < m_strInputBoxText.GetLength(); ++i) m_strInputBoxText.SetAt(i, u'\0');
  m_strInputBoxText.Empty();
}
