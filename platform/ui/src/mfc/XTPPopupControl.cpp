// CXTPPopupControl and CXTPPopupItem (ui/XTPPopupControl.h): the popup's
// window, its animation on two timers, its items of markup and the user's
// clicks and moves.
#include "ui/XTPPopupControl.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "gdi/XTPMarkup.h"
#include "ui/Monitors.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

namespace {

constexpr UINT_PTR kPopupControlAnimationTimer = 1;
constexpr UINT_PTR kPopupControlDisplayTimer = 2;
// The animation's frames: about 60 a second.
constexpr UINT kPopupControlFrame = 16;
// A press that moves the pointer less than this is a click, not a move.
constexpr int kPopupControlMoveSlop = 3;

CPoint PopupControlPoint(LPARAM lParam) { return CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); }

}  // namespace

// ---- the items

CXTPPopupItem::CXTPPopupItem(LPCRECT rect, LPCWSTR markup) : m_rect(rect ? *rect : CRect()), m_markup(markup ? markup : u"") {}

CXTPPopupItem::~CXTPPopupItem() { ReleaseElement(); }

void CXTPPopupItem::SetRect(const CRect& rect) { m_rect = rect; }

void CXTPPopupItem::Attach(CXTPPopupControl* control) {
  ReleaseElement();
  m_pControl = control;
  m_pElement = control->GetMarkupContext()->Parse(m_markup.GetString());
}

void CXTPPopupItem::ReleaseElement() {
  if (m_pElement) XTPMarkupReleaseElement(m_pElement);
}

void CXTPPopupItem::FitToContent() {
  if (!m_pElement) return;
  CXTPMarkupDrawingContext measuring;
  const CSize wanted = m_pElement->Measure(&measuring, CSize(m_rect.Width(), INT_MAX));
  m_rect.bottom = m_rect.top + std::max<LONG>(m_rect.Height(), wanted.cy);
}

// ---- the control

void CXTPPopupControl::ContextRelease::operator()(CXTPMarkupContext* context) const {
  XTPMarkupReleaseContext(context);
}

CXTPPopupControl::CXTPPopupControl() : m_context(XTPMarkupCreateContext(nullptr, FALSE)) {}

CXTPPopupControl::~CXTPPopupControl() {
  // Going with its owner's consent: nobody is told.
  m_hWndOwner = nullptr;
  if (m_hWnd) DestroyWindow();
  RemoveAllItems();
}

CXTPPopupItem* CXTPPopupControl::AddItem(CXTPPopupItem* item) {
  if (!item) return nullptr;
  m_items.emplace_back(item);
  item->Attach(this);
  if (m_hWnd) Invalidate(FALSE);
  return item;
}

CXTPPopupItem* CXTPPopupControl::GetItem(int index) const {
  return index >= 0 && index < GetItemCount() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

void CXTPPopupControl::RemoveAllItems() {
  m_items.clear();
  if (m_hWnd) Invalidate(FALSE);
}

void CXTPPopupControl::SetPopupLocation(CPoint location) {
  m_location = location;
  m_locationSet = true;
}

CPoint CXTPPopupControl::GetPopupLocation() const {
  if (m_locationSet) return m_location;
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return CPoint(work.right, work.bottom);
}

CRect CXTPPopupControl::GetPopupRect() const {
  const CPoint end = GetPopupLocation();
  return CRect(end.x - m_size.cx, end.y - m_size.cy, end.x, end.y);
}

BOOL CXTPPopupControl::Show(CWnd* pOwner) {
  if (m_state != xtpPopupStateClosed || m_hWnd) return FALSE;
  m_shown = m_animation == xtpPopupAnimationNone ? 1.0 : 0.0;
  const HWND owner = pOwner ? pOwner->GetSafeHwnd() : nullptr;
  if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_LAYERED, nullptr, u"", WS_POPUP,
                GetPopupRect(), pOwner, 0))
    return FALSE;
  m_hWndOwner = owner;
  PlaceFrame(m_shown);
  ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
  if (m_animation == xtpPopupAnimationNone) {
    SetState(xtpPopupStateShow);
    if (m_hWnd) ::SetTimer(m_hWnd, kPopupControlDisplayTimer, m_showDelay, nullptr);
  } else {
    BeginAnimation(xtpPopupStateExpanding);
  }
  return TRUE;
}

void CXTPPopupControl::Close() {
  // WM_DESTROY turns the state to closed and tells the owner.
  if (m_hWnd) DestroyWindow();
}

void CXTPPopupControl::Notify(WPARAM code, LPARAM object) {
  if (!m_hWndOwner || !::IsWindow(m_hWndOwner)) return;
  if (code == XTP_PCN_STATECHANGED && m_state == xtpPopupStateClosed)
    ::PostMessageW(m_hWndOwner, XTPWM_POPUPCONTROL_NOTIFY, code, object);
  else
    ::SendMessageW(m_hWndOwner, XTPWM_POPUPCONTROL_NOTIFY, code, object);
}

void CXTPPopupControl::SetState(XTPPopupState state) {
  if (m_state == state) return;
  m_state = state;
  Notify(XTP_PCN_STATECHANGED, reinterpret_cast<LPARAM>(this));
}

void CXTPPopupControl::BeginAnimation(XTPPopupState state) {
  ::KillTimer(m_hWnd, kPopupControlDisplayTimer);
  m_animationStart = GetTickCount64();
  m_shownAtStart = m_shown;
  SetState(state);
  if (m_hWnd) ::SetTimer(m_hWnd, kPopupControlAnimationTimer, kPopupControlFrame, nullptr);
}

// Each frame goes by the clock, not by the frames counted: a busy machine
// shows fewer frames, never a longer animation.
void CXTPPopupControl::Animate() {
  const ULONGLONG elapsed = GetTickCount64() - m_animationStart;
  const double done = m_animateDelay ? std::min(1.0, static_cast<double>(elapsed) / m_animateDelay) : 1.0;
  const double target = m_state == xtpPopupStateExpanding ? 1.0 : 0.0;
  PlaceFrame(m_shownAtStart + (target - m_shownAtStart) * done);
  if (done < 1.0) return;
  ::KillTimer(m_hWnd, kPopupControlAnimationTimer);
  if (m_state == xtpPopupStateCollapsing) return Close();
  SetState(xtpPopupStateShow);
  if (m_hWnd) ::SetTimer(m_hWnd, kPopupControlDisplayTimer, m_showDelay, nullptr);
}

void CXTPPopupControl::PlaceFrame(double shown) {
  m_shown = shown;
  CRect frame = GetPopupRect();
  BYTE alpha = m_transparency;
  if (m_animation == xtpPopupAnimationSlide)
    frame.top = frame.bottom - std::max(1, static_cast<int>(std::lround(frame.Height() * shown)));
  else if (m_animation == xtpPopupAnimationFade)
    alpha = static_cast<BYTE>(std::lround(m_transparency * shown));
  ::SetLayeredWindowAttributes(m_hWnd, COLORREF(0), alpha, LWA_ALPHA);
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, frame.left, frame.top, frame.Width(), frame.Height(), SWP_NOACTIVATE);
}

void CXTPPopupControl::OnDisplayTimeOver() {
  ::KillTimer(m_hWnd, kPopupControlDisplayTimer);
  // A popup held by the user stays; letting go starts its time again.
  if (m_pressed) return;
  if (m_animation == xtpPopupAnimationNone) return Close();
  BeginAnimation(xtpPopupStateCollapsing);
}

void CXTPPopupControl::Paint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
  for (const auto& item : m_items) {
    CXTPMarkupUIElement* element = item->GetMarkupElement();
    if (!element) continue;
    CXTPMarkupDrawingContext drawing(dc.GetSafeHdc());
    const CRect rect = item->GetRect();
    element->Measure(&drawing, rect.Size());
    element->Arrange(rect);
    element->Render(&drawing);
  }
}

CXTPPopupItem* CXTPPopupControl::ItemAt(CPoint client) const {
  for (const auto& item : m_items)
    if (item->GetRect().PtInRect(client)) return item.get();
  return nullptr;
}

void CXTPPopupControl::OnButtonDown(CPoint client) {
  m_pressed = true;
  m_moved = false;
  m_pressAt = client;
  ClientToScreen(&m_pressAt);
  GetWindowRect(&m_rectAtPress);
  ::SetCapture(m_hWnd);
  // A popup the user holds is fully in and stays until let go.
  ::KillTimer(m_hWnd, kPopupControlDisplayTimer);
  if (m_state == xtpPopupStateExpanding || m_state == xtpPopupStateCollapsing) {
    ::KillTimer(m_hWnd, kPopupControlAnimationTimer);
    PlaceFrame(1.0);
    m_rectAtPress = GetPopupRect();
    SetState(xtpPopupStateShow);
  }
}

void CXTPPopupControl::OnPointerMove() {
  if (!m_pressed || !m_allowMove) return;
  POINT pointer{};
  ::GetCursorPos(&pointer);
  const int dx = pointer.x - m_pressAt.x, dy = pointer.y - m_pressAt.y;
  if (!m_moved && std::abs(dx) < kPopupControlMoveSlop && std::abs(dy) < kPopupControlMoveSlop) return;
  m_moved = true;
  CRect to = m_rectAtPress;
  to.OffsetRect(dx, dy);
  ::SetWindowPos(m_hWnd, nullptr, to.left, to.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CXTPPopupControl::OnButtonUp(CPoint client) {
  if (!m_pressed) return;
  m_pressed = false;
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  if (m_moved) {
    CRect now;
    GetWindowRect(&now);
    SetPopupLocation(CPoint(now.right, now.bottom));
    Notify(XTP_PCN_POSCHANGED, reinterpret_cast<LPARAM>(this));
  } else if (CXTPPopupItem* item = ItemAt(client)) {
    // The owner may close the popup here.
    Notify(XTP_PCN_ITEMCLICK, reinterpret_cast<LPARAM>(item));
  }
  if (m_hWnd && m_state == xtpPopupStateShow) ::SetTimer(m_hWnd, kPopupControlDisplayTimer, m_showDelay, nullptr);
}

LRESULT CXTPPopupControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: Paint(); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_TIMER:
      if (wParam == kPopupControlAnimationTimer) Animate();
      else if (wParam == kPopupControlDisplayTimer) OnDisplayTimeOver();
      return 0;
    case WM_DESTROY:
      ::KillTimer(m_hWnd, kPopupControlAnimationTimer);
      ::KillTimer(m_hWnd, kPopupControlDisplayTimer);
      m_pressed = false;
      SetState(xtpPopupStateClosed);
      return CWnd::WindowProc(message, wParam, lParam);
    default: break;
  }
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_MOUSEMOVE) {
    // Hyperlinks and handlers in the markup come first.
    const CPoint at = PopupControlPoint(lParam);
    CXTPPopupItem* item = ItemAt(at);
    LRESULT result = 0;
    if (!m_pressed && item && item->GetMarkupElement() &&
        m_context->OnWndMsg(item->GetMarkupElement(), message, wParam, lParam, &result))
      return result;
    if (message == WM_LBUTTONDOWN) OnButtonDown(at);
    else if (message == WM_MOUSEMOVE) OnPointerMove();
    else OnButtonUp(at);
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
