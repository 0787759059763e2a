// CRKInfoPopup: the info popup's markup, placement, fading and closing
// (see RKInfoPopup.h).
#include "src/app/panes/RKInfoPopup.h"

#include <algorithm>
#include <climits>
#include <map>

#include "base/VXProperty.h"
#include "base/VXXML.h"
#include "gui/RKPaintManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/Monitors.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {

constexpr const char16_t* kInfoPopupClass = u"CRKInfoPopup";
constexpr DWORD kInfoPopupStyle = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
// WS_EX_NOACTIVATE, SWP_NOACTIVATE in OnCreatePopup and the MA_NOACTIVATE answer in WindowProc
// belong together: they keep the popup from taking the focus from the window the user works in.
constexpr DWORD kInfoPopupExStyle = WS_EX_TOPMOST | WS_EX_NOACTIVATE;
#ifndef CS_SAVEBITS
constexpr UINT kInfoPopupSaveBits = 0x0800;
#else
constexpr UINT kInfoPopupSaveBits = CS_SAVEBITS;
#endif
constexpr DWORD kInfoPopupFadeIn = 500;
// The slow fade serves the display timer and the click, the quick one the mouse leaving or coming
// back.
constexpr DWORD kInfoPopupFadeSlow = 1000;
constexpr DWORD kInfoPopupFadeQuick = 200;
// In pixels at 96 dpi. The width is where the text wraps; the height counts only when there is no
// element to measure.
constexpr int kInfoPopupWidth = 300, kInfoPopupHeight = 100, kInfoPopupPadding = 8;
constexpr __int64 kInfoPopupMinPoints = 4, kInfoPopupMaxPoints = 100;
// Must equal the Name in kInfoPopupCheck: OverCheckBox finds the box by it, and without a match a
// click on the box would count as one outside it.
constexpr const char16_t* kInfoPopupCheckName = u"checkHide";

// {text} goes in as markup, so a text with a broken tag makes the whole page fail to parse.
constexpr const char16_t* kInfoPopupTemplate =
    u"<Page xmlns='http://schemas.microsoft.com/winfx/2006/xaml/presentation' "
    u"xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml'>"
    u"<Border Padding='4,4,4,4' Background='{background}'><StackPanel><TextBlock HorizontalAlignment='Center' "
    u"VerticalAlignment='Center' TextWrapping='Wrap' FontSize='{fs}' Foreground='{foreground}'>{text}</TextBlock>"
    u"{check}{translator}</StackPanel></Border></Page>";
constexpr const char16_t* kInfoPopupCheck =
    u"<Border Margin='0,16,0,0' Height='1' Background='{background_hi}' /><CheckBox Name='checkHide' "
    u"Click='OnCheckHideClick' Margin='4,8,4,0' Foreground='{foreground_low}' >{checktext}</CheckBox>";
constexpr const char16_t* kInfoPopupTranslator =
    u"<Border Margin='0,32,0,0' Height='5' Background='{background_hi}' /><TextBlock HorizontalAlignment='Center' "
    u"TextWrapping='Wrap' Foreground='{foreground}'><Bold>For translators</Bold><LineBreak/>resid: {resid}"
    u"<LineBreak/><Run FontSize='7pt'>'{key}'</Run></TextBlock>";
// Leaves the text out and takes only escaped values, so the markup that failed cannot break this
// block as well.
constexpr const char16_t* kInfoPopupInvalid =
    u"<StackPanel Background='#ffff00'><TextBlock HorizontalAlignment='Center' TextWrapping='Wrap' "
    u"Foreground='#ff0000'><Bold>Invalid Markup!</Bold><LineBreak/>Check the syntax.</TextBlock>"
    u"<TextBlock HorizontalAlignment='Center' TextWrapping='Wrap' Foreground='#ff0000'>resid: {resid}<LineBreak/>"
    u"<Run FontSize='7pt'>'{key}'</Run></TextBlock></StackPanel>";

// Each "{name}" of the template once, from left to right: a value that
// holds a placeholder's name stays as it is.
CString InfoPopupFill(const CString& strTemplate, const std::map<CString, CString>& values) {
  CString result;
  int at = 0;
  while (at < strTemplate.GetLength()) {
    const int open = strTemplate.Find(u'{', at);
    const int close = open < 0 ? -1 : strTemplate.Find(u'}', open);
    if (open < 0 || close < 0) break;
    const auto value = values.find(strTemplate.Mid(open + 1, close - open - 1));
    // Copies up to the brace for a known name, or through the closing brace for an unknown one.
    // With "x{fs}y", open is 1 and close is 4: a known fs adds "x" and then its value, an unknown
    // one adds "x{fs}" unchanged. BuildMarkup's first pass relies on this to keep the placeholders
    // of the second.
    result += strTemplate.Mid(at, (value == values.end() ? close + 1 : open) - at);
    if (value != values.end()) result += value->second;
    at = close + 1;
  }
  return result + strTemplate.Mid(at);
}

// Null while there is no application or no settings; BuildMarkup then takes its own default.
const VXProperty* InfoPopupSetting(int id) {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  return settings ? settings->VXPGetProperty(id) : nullptr;
}

}  // namespace

UINT CRKInfoPopup::Message() { return OrvidaRegisteredMessage(EOrvidaMessage::eCRKInfoPopupMsg); }

UINT CRKInfoPopup::FontPoints(__int64 nSetting) {
  // Clamped while still 64 bits wide and signed, so -5 gives 4 and 500 gives 100; a cast first
  // would turn -5 into a huge size.
  return static_cast<UINT>(std::clamp(nSetting, kInfoPopupMinPoints, kInfoPopupMaxPoints));
}

// The popup belongs to its window, not to the caller, who gets just the handle. WM_CREATE runs
// inside CreateEx and fades the popup in there, so the call returns after the fade.
HWND CRKInfoPopup::Show(CWnd* pListener, const CString& strKey, const CString& strResID, CPoint ptAnchor,
                        const CString& strText, UINT nDisplayTime, bool bCheckBox) {
  WNDCLASSW wc{};
  wc.style = CS_DROPSHADOW | kInfoPopupSaveBits;
  wc.lpfnWndProc = ::DefWindowProcW;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kInfoPopupClass;
  AfxRegisterClass(&wc);
  auto* popup = new CRKInfoPopup(pListener, strKey, strResID, ptAnchor, strText, nDisplayTime, bCheckBox);
  if (!popup->CreateEx(kInfoPopupExStyle, kInfoPopupClass, u"", kInfoPopupStyle, CRect(0, 0, 0, 0), nullptr, 0)) {
    // A window that never came has no PostNcDestroy to free its object.
    if (!popup->m_hWnd) delete popup;
    return nullptr;
  }
  return popup->m_hWnd;
}

CRKInfoPopup::CRKInfoPopup(CWnd* pListener, const CString& strKey, const CString& strResID, CPoint ptAnchor,
                           const CString& strText, UINT nDisplayTime, bool bCheckBox)
    : m_strResID(strResID),
      m_strKey(strKey),
      m_ptAnchor(ptAnchor),
      m_nDisplayTime(nDisplayTime),
      m_bCheckBox(bCheckBox),
      m_pListener(pListener),
      m_hListener(pListener ? pListener->GetSafeHwnd() : nullptr) {
  // Registered before BuildMarkup, whose markup names this handler in the check box's Click.
  SetDelegate(u"OnCheckHideClick", CreateMarkupClassDelegate(this, &CRKInfoPopup::OnCheckHideClick));
  BuildMarkup(strText);
}

CRKInfoPopup::~CRKInfoPopup() {
  if (m_pElement) {
    // The context is told while the tree still exists, so this comes before Release.
    OnTreeReleased(m_pElement);
    m_pElement->Release();
    m_pElement = nullptr;
  }
}

// Makes the element tree in two filling passes and a parse. Settings that are missing or null give
// 9 points, black on pale yellow.
void CRKInfoPopup::BuildMarkup(const CString& strText) {
  CRKResManager* resources = CRKResManager::Instance();
  const bool translator = resources && resources->GetTranslatorMode();
  const VXProperty* back = InfoPopupSetting(CAppSettings::ePrefInfoPopupBackground);
  const VXProperty* fore = InfoPopupSetting(CAppSettings::ePrefInfoPopupText);
  const VXProperty* size = InfoPopupSetting(CAppSettings::ePrefInfoPopupFontSize);
  const COLORREF background = back && !back->IsNull() ? static_cast<COLORREF>(back->GetColor()) : RGB(255, 255, 225);
  const COLORREF foreground = fore && !fore->IsNull() ? static_cast<COLORREF>(fore->GetColor()) : RGB(0, 0, 0);
  CString points;
  points.Format(u"%lupt", FontPoints(size && !size->IsNull() ? size->GetInt() : 9));
  const CString resid = VXXML::EscapeString(m_strResID), key = VXXML::EscapeString(m_strKey);
  // The parts first, so that their own placeholders are filled with the rest.
  CString page = InfoPopupFill(kInfoPopupTemplate, {{u"check", m_bCheckBox ? CString(kInfoPopupCheck) : CString()},
                                                     {u"translator", translator ? CString(kInfoPopupTranslator) : CString()}});
  // The text is put in by this last pass and not scanned again, so a "{key}" inside it stays
  // literal. It is the one value from outside that is not escaped, since it may carry markup.
  m_strMarkup = InfoPopupFill(
      page, {{u"fs", points},
             {u"text", strText},
             {u"checktext",
              VXXML::EscapeString(resources ? resources->GetString(u"VXR_INFOPOPUP_DONTSHOWAGAIN") : CString())},
             {u"background", CRKPaintManager::HTMLColor(background)},
             {u"background_hi", CRKPaintManager::HTMLColor(CRKPaintManager::LightenColor(background, 32))},
             {u"foreground", CRKPaintManager::HTMLColor(foreground)},
             {u"foreground_low", CRKPaintManager::HTMLColor(CRKPaintManager::DarkenColor(foreground, 32))},
             {u"resid", resid},
             {u"key", key}});
  m_pElement = Parse(m_strMarkup);
  m_bMarkupValid = m_pElement != nullptr;
  // m_strMarkup keeps the markup that failed; only the element is replaced.
  if (!m_pElement) m_pElement = Parse(InfoPopupFill(kInfoPopupInvalid, {{u"resid", resid}, {u"key", key}}));
}

// With a work area 1920 wide from 0, an anchor at x 1900 and a width of 200, the popup spans 1800
// to 2000 and moves left by 84 to end at 1916. The right and bottom edges are checked last, so
// they win when the popup is larger than the work area.
CRect CRKInfoPopup::PlacedRect(CSize size) const {
  CRect rect(CPoint(m_ptAnchor.x - size.cx / 2, m_ptAnchor.y - size.cy / 2), size);
  HMONITOR monitor = ::MonitorFromPoint(m_ptAnchor, MONITOR_DEFAULTTONULL);
  // An anchor that lies on no monitor falls back to the one nearest the window.
  if (!monitor) monitor = ::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!monitor || !::GetMonitorInfoW(monitor, &info)) return rect;
  const CRect work(info.rcWork);
  if (rect.left < work.left) rect.OffsetRect(work.left - rect.left, 0);
  if (rect.top < work.top) rect.OffsetRect(0, work.top - rect.top);
  if (rect.right > work.right - kEdgeGap) rect.OffsetRect(work.right - kEdgeGap - rect.right, 0);
  if (rect.bottom > work.bottom - kEdgeGap) rect.OffsetRect(0, work.bottom - kEdgeGap - rect.bottom);
  return rect;
}

void CRKInfoPopup::OnCreatePopup() {
  HDC screen = ::GetDC(nullptr);
  const int dpiX = screen ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96, dpiY = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ::ReleaseDC(nullptr, screen);
  // At 120 dpi the width is 300 * 120 / 96 = 375.
  CSize size(kInfoPopupWidth * std::max(dpiX, 1) / 96, kInfoPopupHeight * std::max(dpiY, 1) / 96);
  if (m_pElement) {
    const CSize desired = XTPMarkupMeasureElement(m_pElement, size.cx, INT_MAX);
    size = CSize(desired.cx + kInfoPopupPadding, desired.cy + kInfoPopupPadding);
  }
  const CRect rect = PlacedRect(size);
  ::SetWindowPos(m_hWnd, nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  ::SetTimer(m_hWnd, kTimerDisplay, m_nDisplayTime, nullptr);
  ::AnimateWindow(m_hWnd, kInfoPopupFadeIn, AW_BLEND);
  // The layered style comes after the blend, and Close removes it before its own.
  // SetLayeredWindowAttributes needs it; kAlpha is 229 of 255, about 90 percent opaque.
  ModifyStyleEx(0, WS_EX_LAYERED);
  ::SetLayeredWindowAttributes(m_hWnd, COLORREF(0), kAlpha, LWA_ALPHA);
  Invalidate();
  ::SetTimer(m_hWnd, kTimerFadeIn, kInfoPopupFadeIn, nullptr);
}

// Serves WM_PAINT and WM_PRINTCLIENT alike. Arrange also sets the final rectangle that
// OverCheckBox tests clicks against.
void CRKInfoPopup::Paint(HDC hdc) {
  if (!m_pElement) return;
  CRect client;
  GetClientRect(&client);
  CXTPMarkupDrawingContext dc(hdc);
  m_pElement->Measure(&dc, client.Size());
  m_pElement->Arrange(client);
  m_pElement->Render(&dc);
}

// DestroyWindow leads to PostNcDestroy, which deletes the object, so a caller must return without
// touching a member.
void CRKInfoPopup::Close(DWORD dwFadeTime) {
  if (m_bClosing || !m_hWnd) return;
  // Set before the fade, because messages that arrive during AnimateWindow or DestroyWindow could
  // otherwise start a second close.
  m_bClosing = true;
  ::KillTimer(m_hWnd, kTimerDisplay);
  ModifyStyleEx(WS_EX_LAYERED, 0);
  ::AnimateWindow(m_hWnd, dwFadeTime, AW_BLEND | AW_HIDE);
  DestroyWindow();
}

void CRKInfoPopup::OnMouseMovePopup() {
  if (m_bMouseLeft) return Close(kInfoPopupFadeQuick);
  if (!m_bMouseInside) {
    // Not reset when the mouse leaves, so the timer stays off and leave tracking, which Windows
    // grants for one leave per request, is asked for once.
    m_bMouseInside = true;
    // From now on the popup no longer closes by time.
    ::KillTimer(m_hWnd, kTimerDisplay);
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&track);
  }
  ::SetLayeredWindowAttributes(m_hWnd, COLORREF(0), 255, LWA_ALPHA);
}

// A popup with a check box stays for the click the mouse came for.
void CRKInfoPopup::OnMouseLeavePopup() {
  // Set even when the popup stays open: the next move over it then closes it.
  m_bMouseLeft = true;
  if (m_bCheckBox && m_bMouseInside) return;
  Close(kInfoPopupFadeQuick);
}

bool CRKInfoPopup::OverCheckBox(LPARAM lParam) const {
  CXTPMarkupUIElement* check = m_pElement ? m_pElement->FindName(kInfoPopupCheckName) : nullptr;
  // The coordinates are signed client coordinates. Without a check box the answer is false, so a
  // click anywhere closes the popup.
  return check && check->GetFinalRect().PtInRect(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
}

void CRKInfoPopup::OnCheckHideClick(CXTPMarkupObject* pSender, CXTPMarkupRoutedEventArgs* pArgs) {
  auto* check = dynamic_cast<CXTPMarkupCheckBox*>(pSender);
  if (!check && m_pElement) check = dynamic_cast<CXTPMarkupCheckBox*>(m_pElement->FindName(kInfoPopupCheckName));
  if (!check) return;
  if (pArgs) pArgs->SetHandled();
  // The popup stays open after the click; the listener learns the new state at once.
  Notify(1, check->GetChecked() != FALSE);
}

void CRKInfoPopup::Notify(WPARAM wParam, bool bChecked) {
  // The handle was taken at construction and is tested here, so m_pListener is not dereferenced
  // after its window may have gone.
  if (!m_hListener || !::IsWindow(m_hListener)) return;
  // Lives on the stack for the length of the synchronous send: a listener must copy what it wants
  // to keep.
  SNotify notify{m_strKey, this, bChecked};
  ::SendMessageW(m_hListener, Message(), wParam, reinterpret_cast<LPARAM>(&notify));
}

LRESULT CRKInfoPopup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // The markup sees messages first, and what it handles ends here. Creation and destruction bypass
  // it, since placement, the closing notice and the object's deletion depend on them.
  if (m_pElement && m_hWnd && message != WM_CREATE && message != WM_DESTROY && message != WM_NCDESTROY &&
      CXTPMarkupContext::OnWndMsg(m_pElement, message, wParam, lParam, &result))
    return result;
  switch (message) {
    case WM_CREATE: {
      result = CWnd::WindowProc(message, wParam, lParam);
      if (result != -1) OnCreatePopup();
      return result;
    }
    case WM_PAINT: {
      CPaintDC dc(this);
      Paint(dc.m_hDC);
      return 0;
    }
    case WM_PRINTCLIENT: Paint(reinterpret_cast<HDC>(wParam)); return 0;
    // Reported as erased, since the markup's Border fills the background; erasing first would
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_TIMER:
      // KillTimer does not remove a WM_TIMER already queued, so the flag is tested as well.
      if (wParam == kTimerDisplay && !m_bMouseInside) Close(kInfoPopupFadeSlow);
      else if (wParam == kTimerFadeIn) ::KillTimer(m_hWnd, kTimerFadeIn);
      return 0;
    case WM_LBUTTONDOWN:
      if (!OverCheckBox(lParam)) Close(kInfoPopupFadeSlow);
      return 0;
    case WM_MOUSEMOVE: OnMouseMovePopup(); return 0;
    case WM_MOUSELEAVE: OnMouseLeavePopup(); return 0;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_DESTROY:
      ::KillTimer(m_hWnd, kTimerFadeIn);
      ::KillTimer(m_hWnd, kTimerDisplay);
      // Sent from here rather than from Close, so the listener also hears of a window destroyed in
      // another way.
      Notify(0, false);
      return CWnd::WindowProc(message, wParam, lParam);
    default: return CWnd::WindowProc(message, wParam, lParam);
  }
}

void CRKInfoPopup::PostNcDestroy() {
  CWnd::PostNcDestroy();
  // Only valid for an object made with new, as Show does; nothing may use it afterwards.
  delete this;
}
