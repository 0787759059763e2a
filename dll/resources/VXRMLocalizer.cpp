// The localizer mix-in: translation, lists and selections, control
// bindings and the tool tip of the control under the mouse.
#include "resources/VXRMLocalizer.h"

#include <algorithm>

#include "gdi/WinGdi.h"
#include "resources/VXResManager.h"
#include "ui/AfxCtrls.h"
#include "ui/AfxWin.h"
#include "ui/Mouse.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "ui/XTPToolTip.h"
#include "win32/Crt.h"

namespace {
// What the tip is shown with: the style, its delay and its time on screen.
constexpr DWORD kLocalizerTipStyle = 6;
constexpr UINT kLocalizerTipDelay = 500;
constexpr UINT kLocalizerTipElapse = 5000;
// The widest strip of a text that a tip is narrowed to.
constexpr LONG kLocalizerTipMaxTextWidth = 500;

// The first entry whose item data, cut to the 32 bits the box was given, is the value.
bool LocalizerSelect(HWND hBox, DWORD dwValue, UINT getCount, UINT getData, UINT setSel) {
  if (!hBox) return false;
  const LRESULT count = SendMessageW(hBox, getCount, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const auto data = static_cast<DWORD>(SendMessageW(hBox, getData, static_cast<WPARAM>(i), 0));
    if (data != dwValue) continue;
    SendMessageW(hBox, setSel, static_cast<WPARAM>(i), 0);
    return true;
  }
  return false;
}

CString LocalizerWindowText(HWND hWnd) {
  char16_t buffer[1024] = {};
  SendMessageW(hWnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer));
  return CString(buffer);
}

// Title and body at the first CR LF, else LF, else "<br>"; all body without one.
void LocalizerSplitTip(const CString& strTip, CString& strTitle, CString& strBody) {
  for (const char16_t* separator : {u"\r\n", u"\n", u"<br>"}) {
    const int at = strTip.Find(separator);
    if (at < 0) continue;
    strTitle = strTip.Left(at);
    strBody = strTip.Mid(at + static_cast<int>(std::char_traits<char16_t>::length(separator)));
    return;
  }
  strTitle.Empty();
  strBody = strTip;
}
}  // namespace

VXRMLocalizer::VXRMLocalizer(VXResManager* pResManager, LPCWSTR pszResManagerID)
    : m_pResManager(pResManager), m_strResManagerID(pszResManagerID) {}

bool VXRMLocalizer::TranslateDialog(CWnd* pWnd) {
  return m_pResManager && m_pResManager->DialogTranslate(pWnd, m_strResManagerID, m_ResData);
}

bool VXRMLocalizer::FillCombo(CWnd* pParent, int nCtrlID, const CString& strListKey, const VXRMDialogData* pData) {
  return m_pResManager && m_pResManager->DialogFillCombo(pParent, nCtrlID, pData ? *pData : m_ResData, strListKey);
}

bool VXRMLocalizer::FillListBox(CWnd* pParent, int nCtrlID, const CString& strListKey, const VXRMDialogData* pData) {
  return m_pResManager && m_pResManager->DialogFillListBox(pParent, nCtrlID, pData ? *pData : m_ResData, strListKey);
}

bool VXRMLocalizer::SelectByItemData(CComboBox* pCombo, DWORD dwValue) {
  return pCombo && LocalizerSelect(pCombo->GetSafeHwnd(), dwValue, CB_GETCOUNT, CB_GETITEMDATA, CB_SETCURSEL);
}

bool VXRMLocalizer::SelectByItemData(CListBox* pList, DWORD dwValue) {
  return pList && LocalizerSelect(pList->GetSafeHwnd(), dwValue, LB_GETCOUNT, LB_GETITEMDATA, LB_SETCURSEL);
}

// A binding, as the translation makes them: the record keeps sharing its controls.
bool VXRMLocalizer::SetControl(const CString& strKey, HWND hWnd, LONG nCtrlID) {
  return m_ResData.BindControl(strKey.view(), nCtrlID, hWnd) != nullptr;
}

void VXRMLocalizer::OnPreTranslateMessage(CWnd* pWnd, CXTPTipWindow* pTipWindow, MSG* pMsg) {
  if (!pWnd || !pMsg || pMsg->message != WM_MOUSEMOVE || pMsg->wParam != 0 || !m_pResManager) return;
  const HWND hWnd = pWnd->GetSafeHwnd();
  POINT point = pMsg->pt;
  if (!hWnd || !ScreenToClient(hWnd, &point)) return;
  const HWND child = ChildWindowFromPointEx(hWnd, point, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
  if (!child || !IsWindow(child)) return;
  if (pTipWindow && pTipWindow->GetSafeHwnd() && IsWindowVisible(pTipWindow->GetSafeHwnd())) return;
  const auto nCtrlID = static_cast<LONG>(GetWindowLongPtrW(child, GWLP_ID));
  if (nCtrlID <= 0) return;
  // The text's width in the default font of a fresh context of the child.
  bool measured = false, rightToLeft = false;
  SIZE extent{};
  const CString text = LocalizerWindowText(child);
  if (!text.IsEmpty()) {
    if (const HDC hdc = GetDC(child)) {
      measured = GetTextExtentPoint32W(hdc, text.GetString(), text.GetLength(), &extent) != FALSE;
      const DWORD layout = GetLayout(hdc);
      rightToLeft = layout != GDI_ERROR_LAYOUT && (layout & LAYOUT_RTL);
      ReleaseDC(child, hdc);
    }
  }
  CString tip;
  if (!m_pResManager->DialogGetHelp(m_ResData, nCtrlID, tip)) return;
  RECT bounds{};
  GetWindowRect(child, &bounds);
  CRect rect(bounds);
  pWnd->ScreenToClient(&rect);
  char16_t className[64] = {};
  GetClassNameW(child, className, 64);
  if (measured && (_wcsicmp(className, u"STATIC") == 0 || _wcsicmp(className, u"BUTTON") == 0)) {
    const LONG width = std::min<LONG>(extent.cx, kLocalizerTipMaxTextWidth);
    if (rightToLeft)
      rect.left = std::max<LONG>(rect.right - width, 0);
    else
      rect.right = rect.left + width;
  }
  if (!rect.PtInRect(point) || !pTipWindow) return;
  CString title, body;
  LocalizerSplitTip(tip, title, body);
  pTipWindow->SetTipText(title.GetString(), body.GetString(), FALSE);
  pTipWindow->ShowTipWindow(rect, CPoint(point), kLocalizerTipStyle, kLocalizerTipDelay, kLocalizerTipElapse, FALSE,
                            TRUE);
}
