// CRKSlideShowWnd: keys, wheel, clicks, the pointer, the position bar and
// the timers.
#include <algorithm>
#include <cstdlib>

#include "gui/RKPaintManager.h"
#include "gui/VXGUIKeyboard.h"
#include "imaging/VXPIP.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/viewer/RKSlideShowRibbon.h"
#include "src/app/viewer/RKSlideShowWnd.h"
#include "src/app/viewer/RKSlideShowWndHandler.h"
#include "ui/Keyboard.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/WindowPartsTesting.h"
#include "win32/Sync.h"

namespace {

// While more input of the same kind is queued, showing the slide is put off by this long, and each
// new step restarts the wait.
constexpr UINT kSlideShowInputCoalesceMs = 100;
constexpr UINT kSlideShowInputPositionBarFirst = 1000;
constexpr UINT kSlideShowInputPositionBarStep = 100;
constexpr int kSlideShowInputBarHeight = 12;
constexpr int kSlideShowInputThumbWidth = 10;
constexpr DWORD kSlideShowInputRibbonSlide = 200;

}  // namespace

// ---- stepping

int CRKSlideShowWnd::StepTarget(int from, int delta) const {
  const int count = GetSlideCount();
  const bool wrap = m_settings.m_options.Has(CRKSlideShow::eFlagWrap);
  const int target = from + delta;
  if (target >= 0 && target < count) return target;
  if (!wrap || count == 0) {
    ::MessageBeep(MB_OK);
    return -1;
  }
  // Wrapping goes to the far end and does not carry the rest over: among 5 slides, 3 back from
  // index 1 gives 4. Without slides the answer is -1 even when wrapping is on.
  return target < 0 ? count - 1 : 0;
}

bool CRKSlideShowWnd::IsMessageQueued(UINT message) const {
  MSG msg;
  // PM_NOREMOVE leaves the message for the message loop. PeekMessage also delivers messages sent
  // from other threads, so handlers of this window can run inside this call.
  return ::PeekMessageW(&msg, m_hWnd, message, message, PM_NOREMOVE) != FALSE;
}

// ---- the ribbon

void CRKSlideShowWnd::ShowRibbon() {
  if (!m_pRibbon || !m_pRibbon->m_hWnd || m_rcRibbon.IsRectEmpty()) return;
  m_bRibbonShown = true;
  // The buttons are brought up to date before the window slides in, so the animation already shows
  // their present state.
  m_pRibbon->UpdateButtons();
  m_pRibbon->MoveWindow(&m_rcRibbon, FALSE);
  ::AnimateWindow(m_pRibbon->m_hWnd, kSlideShowInputRibbonSlide, AW_SLIDE | AW_VER_NEGATIVE);
  m_pRibbon->BringWindowToTop();
  m_pRibbon->Invalidate(FALSE);
  plat::ui::WindowMapPartsChanged(m_pRibbon->m_hWnd);
}

void CRKSlideShowWnd::HideRibbon() {
  // Called on each step by key, wheel or click, so the usual case, a hidden ribbon, ends here
  // without an animation.
  if (!m_bRibbonShown) return;
  ::KillTimer(m_hWnd, eTimerRibbonHide);
  // Cleared before the animation, which returns only when it is finished, so code that runs
  // meanwhile already sees the ribbon as hidden.
  m_bRibbonShown = false;
  if (!m_pRibbon || !m_pRibbon->m_hWnd) return;
  ::AnimateWindow(m_pRibbon->m_hWnd, kSlideShowInputRibbonSlide, AW_SLIDE | AW_HIDE | AW_VER_POSITIVE);
  plat::ui::WindowMapPartsChanged(m_pRibbon->m_hWnd);
}

void CRKSlideShowWnd::UpdateRibbon() {
  if (!m_bRibbonShown || !m_pRibbon || !m_pRibbon->m_hWnd) return;
  m_pRibbon->UpdateButtons();
  m_pRibbon->Invalidate(FALSE);
}

bool CRKSlideShowWnd::IsPointerInRibbon() const {
  if (!m_pRibbon || !m_pRibbon->m_hWnd) return false;
  CPoint pointer;
  CRect window;
  ::GetCursorPos(&pointer);
  m_pRibbon->GetWindowRect(&window);
  // Both the pointer and the rectangle are in screen coordinates here, unlike m_rcRibbon, which
  // OnMouseMove compares with a client point.
  return window.PtInRect(pointer) != FALSE;
}

void CRKSlideShowWnd::ShowPositionBar() {
  ::KillTimer(m_hWnd, eTimerPositionBar);
  m_bPositionBar = true;
  // 255 also marks the first, long wait for OnPositionBarTimer, so showing the bar again during
  // its fade starts the whole sequence over.
  m_nPositionBarAlpha = 255;
  ::SetTimer(m_hWnd, eTimerPositionBar, kSlideShowInputPositionBarFirst, nullptr);
  Invalidate(FALSE);
}

void CRKSlideShowWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  (void)nRepCnt;
  (void)nFlags;
  ::KillTimer(m_hWnd, eTimerShowTarget);
  HideRibbon();
  const int current = GetCurrentIndex();
  int target = current;
  switch (nChar) {
    case VK_LEFT: target = StepTarget(current, -1); break;
    case VK_RIGHT: target = StepTarget(current, 1); break;
    case VK_HOME: target = 0; break;
    // Without slides this is -1, and the key ends below like a step that found no target.
    case VK_END: target = GetSlideCount() - 1; break;
    default: return;
  }
  if (target < 0) return;
  // Only a key that has a target pauses the show; stepping past the end without wrapping beeps and
  // leaves it playing.
  if (m_nState == eStatePlaying) Pause();
  if (target != current && target < GetSlideCount()) {
    m_nTarget = target;
    // The index moves at once while the slide itself waits for the timer. With the right arrow
    // held at index 3, queued keys step to 4, 5 and 6, and only the last one is loaded and drawn.
    SetCurrentIndex(target);
    ::SetTimer(m_hWnd, eTimerShowTarget, IsMessageQueued(WM_KEYDOWN) ? kSlideShowInputCoalesceMs : 1, nullptr);
  }
  ShowPositionBar();
}

BOOL CRKSlideShowWnd::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
  (void)nFlags;
  (void)pt;
  HideRibbon();
  ::KillTimer(m_hWnd, eTimerShowTarget);
  if (m_nState == eStatePlaying) Pause();
  // Whole notches only: a delta of -240 goes two slides forward, 120 one back, and 60 gives 0
  // steps, which leaves the slide and just shows the position bar.
  const int steps = std::abs(zDelta / WHEEL_DELTA);
  const int current = GetCurrentIndex();
  const int target = StepTarget(current, zDelta < 0 ? steps : -steps);
  if (target < 0) return TRUE;
  if (target != current) {
    m_nTarget = target;
    SetCurrentIndex(target);
    if (IsMessageQueued(WM_MOUSEWHEEL))
      ::SetTimer(m_hWnd, eTimerShowTarget, kSlideShowInputCoalesceMs, nullptr);
    else
      ShowSlide(target, true);
  }
  ShowPositionBar();
  return TRUE;
}

void CRKSlideShowWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  (void)nFlags;
  (void)point;
  HideRibbon();
  ::KillTimer(m_hWnd, eTimerShowTarget);
  if (m_nState == eStatePlaying) Pause();
  const int current = GetCurrentIndex();
  // A click goes forward, with Shift held it goes back.
  const int target = StepTarget(current, VXGUIKeyboard::SHIFTPressed() ? -1 : 1);
  if (target < 0) return;
  if (target != current) {
    m_nTarget = target;
    SetCurrentIndex(target);
    if (IsMessageQueued(WM_MOUSEWHEEL))
      ::SetTimer(m_hWnd, eTimerShowTarget, kSlideShowInputCoalesceMs, nullptr);
    else
      ShowSlide(target, true);
  }
  ShowPositionBar();
}

// ---- the pointer

// A mouse move to the spot of the last one is no input (the toolkit
// repeats them).
void CRKSlideShowWnd::NoteInput(UINT message, LPARAM lParam) {
  const bool mouse = message >= WM_MOUSEMOVE && message <= 0x20E;
  const bool key = message >= WM_KEYDOWN && message <= 0x109;
  if (!mouse && !key) return;
  // Only moves are compared with the last spot; a click or wheel turn at the same place still
  // counts as input.
  const bool sameSpot = message == WM_MOUSEMOVE && lParam == m_lastMousePosition;
  if (message == WM_MOUSEMOVE) m_lastMousePosition = lParam;
  if (!sameSpot) m_nLastInput = ::GetTickCount64();
}

BOOL CRKSlideShowWnd::PreTranslateMessage(MSG* pMsg) {
  // The window's own keys first: a key they take is consumed.
  if (m_pHotKeys && VXRMHotKeyManager::IsMessageOfInterest(pMsg->message) &&
      m_pHotKeys->TranslateAcceleratorW(m_hWnd, pMsg, true, true, m_hWnd))
    return TRUE;
  // Keys taken by the hot keys have returned already, so they do not restart the idle time that
  // hides the pointer.
  NoteInput(pMsg->message, pMsg->lParam);
  return CRKCommandBarsSiteBase::PreTranslateMessage(pMsg);
}

void CRKSlideShowWnd::OnMouseMove(UINT nFlags, CPoint point) {
  (void)nFlags;
  // Moves sent to the window without the pump count as well.
  NoteInput(WM_MOUSEMOVE, MAKELPARAM(point.x, point.y));
  // Acts only when the pointer crosses the edge of the area. Without m_bOverRibbon each move
  // inside it would run the slide-in animation again.
  const bool over = m_rcRibbon.PtInRect(point) != FALSE;
  if (over && !m_bOverRibbon) {
    ShowRibbon();
    m_bOverRibbon = true;
  } else if (!over && m_bOverRibbon) {
    m_bOverRibbon = false;
    // Half a second of grace on leaving; when it ends, OnTimer hides the ribbon only if the
    // pointer is not over the ribbon's window.
    if (m_bRibbonShown) ::SetTimer(m_hWnd, eTimerRibbonHide, 500, nullptr);
  }
}

bool CRKSlideShowWnd::IsPointerHidden() const {
  // The pointer stays visible while a menu or the ribbon is in use, however long it rests.
  if (m_bContextMenu || (m_bRibbonShown && m_bOverRibbon)) return false;
  return ::GetTickCount64() - m_nLastInput >= kPointerIdle;
}

BOOL CRKSlideShowWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  (void)pWnd;
  (void)nHitTest;
  (void)message;
  ::SetCursor(IsPointerHidden() ? nullptr : ::LoadCursorW(nullptr, IDC_ARROW));
  // TRUE ends the handling here, so the default cannot put back the class cursor over a hidden
  // pointer.
  return TRUE;
}

void CRKSlideShowWnd::OnContextMenu(CWnd* pWnd, CPoint point) {
  (void)pWnd;
  // From the keyboard the menu opens at the pointer.
  if (point.x == -1 && point.y == -1) ::GetCursorPos(&point);
  SetFocus();
  // Set for the duration of the menu call so that IsPointerHidden keeps the pointer visible
  // meanwhile.
  m_bContextMenu = true;
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->TrackPopupMenu(LONG(kContextMenu), GetCommandBars(), nullptr, TPM_RIGHTBUTTON, this, 0, point.x, point.y);
  m_bContextMenu = false;
}

void CRKSlideShowWnd::OnSetFocus(CWnd* pOldWnd) {
  CRKCommandBarsSiteBase::OnSetFocus(pOldWnd);
  if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) app->AppContext().SetContext(int(kAppContext));
}

// ---- the position bar

void CRKSlideShowWnd::DrawPositionBar(CDC& dc, const CRect& client) {
  const int width = client.Width();
  if (width <= 2) return;
  const COLORREF background = m_settings.m_options.m_crBackground;
  // The bar is put together opaque in its own picture and then blended once, so gradient and thumb
  // fade with the same alpha.
  VXPIP strip;
  if (!strip.Create(width, kSlideShowInputBarHeight, 24, background)) return;
  if (const HDC hdc = strip.GetPIPDC()) {
    CDC bar;
    bar.Attach(hdc);
    const COLORREF top = CRKPaintManager::LightenColor(background, 16);
    const COLORREF bottom = CRKPaintManager::LightenColor(background, 48);
    for (int y = 0; y < kSlideShowInputBarHeight; ++y) {
      const auto mix = [&](int shift) {
        const int a = (DWORD(top) >> shift) & 0xFF, b = (DWORD(bottom) >> shift) & 0xFF;
        // Dividing by 11 makes row 0 exactly the top colour and row 11 exactly the bottom one. A
        // channel going from 16 to 48 is 16 + 32 * 5 / 11 = 30 in row 5.
        return BYTE(a + (b - a) * y / (kSlideShowInputBarHeight - 1));
      };
      bar.FillSolidRect(0, y, width, 1, RGB(mix(0), mix(8), mix(16)));
    }
    const int inner = width - 2;
    // At least 1, so that a single slide or none does not divide by zero below.
    const int last = std::max(GetSlideCount() - 1, 1);
    // For a width of 202 and 5 slides, index 0 puts the thumb at 2, index 2 at 2 + 190 * 2 / 4 =
    // 97 and index 4 at 192, where its right edge meets the client's.
    const int x = 2 + (inner - kSlideShowInputThumbWidth) * GetCurrentIndex() / last;
    CRect thumb(x, 1, x + kSlideShowInputThumbWidth, kSlideShowInputBarHeight - 1);
    bar.FillSolidRect(&thumb, RGB(180, 0, 0));
    bar.Draw3dRect(&thumb, CRKPaintManager::LightenColor(background, 60), CRKPaintManager::LightenColor(background, 20));
    bar.Detach();
    strip.ReleasePIPDC(hdc);
  }
  strip.AlphaBlend(&dc, 0, client.bottom - kSlideShowInputBarHeight, m_nPositionBarAlpha, false);
}

void CRKSlideShowWnd::OnPositionBarTimer() {
  if (m_nPositionBarAlpha == 255) {
    ::SetTimer(m_hWnd, eTimerPositionBar, kSlideShowInputPositionBarStep, nullptr);
    // The first second is over: the timer, set again under the same id, now fires every 100 ms,
    // and the fade starts one step below 255.
    m_nPositionBarAlpha = 239;
  } else {
    m_nPositionBarAlpha = BYTE(std::max(0, m_nPositionBarAlpha - 16));
    // From 239 in steps of 16 the alpha comes to 31 and then 15, which ends the bar after 14
    // steps, about 2.4 seconds after it was shown.
    if (m_nPositionBarAlpha < 17) {
      ::KillTimer(m_hWnd, eTimerPositionBar);
      m_bPositionBar = false;
    }
  }
  CClientDC dc(this);
  Paint(dc);
}

// ---- timers

void CRKSlideShowWnd::OnShowTargetTimer() {
  ::KillTimer(m_hWnd, eTimerShowTarget);
  WakeLoader();
  // The target is checked against the slide count as it is when the timer fires, not as it was
  // when the key or wheel set it.
  if (m_nTarget >= 0 && m_nTarget < GetSlideCount()) {
    // Current before ShowSlide, because the immediate path paints the current index and not the
    // one it is given.
    SetCurrentIndex(m_nTarget);
    if (m_pHandler) m_pHandler->ShowSlide(m_nTarget, true);
  }
  m_bSlideReady = true;
  UpdateTitle();
  Invalidate(FALSE);
  UpdateRibbon();
}

void CRKSlideShowWnd::OnTimer(UINT_PTR nIDEvent) {
  switch (nIDEvent) {
    case eTimerTick:
      // Ticks that arrive while the show is paused or stopped are ignored; the timer itself is not
      // touched here.
      if (m_nState == eStatePlaying) {
        if (m_pHandler) m_pHandler->Tick(1);
        AdvanceTest();
      }
      break;
    case eTimerRibbonHide:
      ::KillTimer(m_hWnd, eTimerRibbonHide);
      if (m_bRibbonShown && !IsPointerInRibbon()) HideRibbon();
      break;
    case eTimerLayout:
      ::KillTimer(m_hWnd, eTimerLayout);
      // Like the other single-shot cases, this one kills its timer before acting, since a window
      // timer goes on firing until it is killed.
      RecalcLayout(false, true);
      break;
    case eTimerRibbonShow:
      ::KillTimer(m_hWnd, eTimerRibbonShow);
      ShowRibbon();
      break;
    case eTimerShowTarget: OnShowTargetTimer(); break;
    case eTimerPositionBar: OnPositionBarTimer(); break;
    case eTimerPlay:
      ::KillTimer(m_hWnd, eTimerPlay);
      Play();
      break;
    case eTimerKeepAwake: KeepAwake(); break;
    default: CRKCommandBarsSiteBase::OnTimer(nIDEvent); break;
  }
}
