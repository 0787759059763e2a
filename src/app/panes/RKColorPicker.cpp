// CRKColorPicker and its popup CRKColorPickerPopup (RKColorPicker.h).
#include "src/app/panes/RKColorPicker.h"

#include "src/app/resmanager/RKResManager.h"
#include "ui/WinUser.h"

void CRKColorPicker::ShowPopupWindow() {
  if (m_bPopupActive || !m_hWnd) return;
  m_bPopupActive = TRUE;
  if (::GetFocus() != m_hWnd) SetFocus();
  PostMessage(kMsgOpenPopup);
  Invalidate(FALSE);
}

LRESULT CRKColorPicker::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kMsgOpenPopup) return CXTPColorPicker::WindowProc(message, wParam, lParam);
  OpenPopup();
  return 0;
}

// The popup deletes itself when it closes and then clears the picker's flag.
void CRKColorPicker::OpenPopup() {
  CRect button;
  GetWindowRect(&button);
  auto* popup = new CRKColorPickerPopup(TRUE);
  if (!popup->Create(button, this, m_dwPopup, m_clrSelected, m_clrDefault)) {
    delete popup;
    m_bPopupActive = FALSE;
    Invalidate(FALSE);
    return;
  }
  popup->SetFocus();
}

BOOL CRKColorPickerPopup::Create(const CRect& rcButton, CWnd* pParentWnd, DWORD dwPopup, COLORREF clrColor,
                                 COLORREF clrDefault) {
  if (!CXTPColorPopup::Create(rcButton, pParentWnd, dwPopup, clrColor, clrDefault)) return FALSE;
  CString caption = CRKResManager::Instance()->GetString(u"VXR_COLORPICKER_NOFILL");
  if (caption.GetLength() > kMaxCaption) caption = caption.Left(kMaxCaption);
  SetTopEntryText(caption);
  return TRUE;
}
