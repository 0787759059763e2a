// VXPIPWnd's mouse tools and keys: panning, the zoom rectangle, the colour
// picker and the crop tool with their cursors, the wheel, space-bar panning,
// the timers and the hint. The rest of the window lives in VXPIPWnd.cpp,
// VXPIPWndNavigation.cpp and VXPIPWndServices.cpp.
#include <algorithm>
#include <chrono>
#include <thread>

#include "gui/GuiModule.h"
#include "gui/VXGUIKeyboard.h"
#include "gui/VXPIPWnd.h"
#include "gui/VXPIPWndCrop.h"
#include "gui/VXPIPWndGadget.h"
#include "imaging/VXPIP.h"
#include "imaging/VXRPOpCrop.h"
#include "imaging/VXRenderPipeline.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {

// Mouse, wheel, key and timer messages are turned here into scroll positions, scales, cursors and
// notifications to the owner. A button press stores the drag's start and sets m_nMouseState (1
// left, 2 right, 0 none); moves and timer ticks then work from that stored start, and the release
// ends the drag and starts the work that waited for it. m_RenderOrigin is kept in image pixels, so
// multiplying it by m_Scale gives the scaled position that ScrollPos is called with. The space bar
// swaps the tool in m_Config for panning and keeps the real one in m_nSpacePanTool until the key
// comes up.
constexpr UINT_PTR kToolsTimerAutoScroll = 1;
constexpr UINT_PTR kToolsTimerRender = 2;
constexpr UINT_PTR kToolsTimerHint = 3;
// The zoom rectangle follows the cursor on this tick and not in OnMouseMove, so it also grows and
// scrolls while the mouse rests.
constexpr UINT kToolsAutoScrollMs = 100;
// The library's cursors: pan, zoom, zoom with Alt.
constexpr UINT kToolsCursorPan = 3000;
constexpr UINT kToolsCursorZoom = 3006;
constexpr UINT kToolsCursorZoomOut = 3007;
// A zoom rectangle must be longer than this many image pixels.
constexpr double kToolsZoomRectMin = 10.0;
// Limits the factor of one zoom, not the scale itself: from scale 2 a single rectangle reaches 20
// at most.
constexpr int kToolsZoomInMax = 10;
// The hint fades in steps of this opacity, one frame every kToolsHintFrameMs.
constexpr int kToolsHintStep = 32;
// From 255 the wide step takes 4 frames (191, 127, 63, 0), the normal one 8.
constexpr int kToolsHintWideStep = 64;
constexpr int kToolsHintWideRender = 1000;
constexpr int kToolsHintFrameMs = 20;

}  // namespace

// ---- cursors

HCURSOR VXPIPWnd::ToolCursor(UINT id) const { return ::LoadCursorW(RKGuiModule(), MAKEINTRESOURCEW(id)); }

// Works from the position of the last message taken from the queue, not from where the cursor is
// now. The result tells whether that point lies on the image; outside it the arrow is set and the
// result is false.
bool VXPIPWnd::SetCursorForTool() {
  const DWORD pos = ::GetMessagePos();
  CPoint point(GET_X_LPARAM(pos), GET_Y_LPARAM(pos));
  ScreenToClient(&point);
  if (!GetImageRect().PtInRect(point)) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    return false;
  }
  // With SHIFT held a drag under the pan tool scrolls instead (see OnMouseMove), so the tool's
  // cursor stays visible.
  if (m_Config.showLoupe && VXGUIKeyboard::MouseLBtnDown() && !VXGUIKeyboard::SHIFTPressed()) {
    // The loupe shows the spot: no cursor over it.
    ::SetCursor(m_nSpacePanTool ? ToolCursor(kToolsCursorPan) : nullptr);
    return true;
  }
  // m_nSpacePanTool holds the tool to come back to, not the one in use; any value but 0 means that
  // the space bar is panning.
  const int tool = m_nSpacePanTool ? ToolPan : m_Config.tool;
  switch (tool) {
    case ToolPan:
      ::SetCursor(ToolCursor(kToolsCursorPan));
      break;
    case ToolZoom:
      ::SetCursor(ToolCursor(VXGUIKeyboard::ALTPressed() ? kToolsCursorZoomOut : kToolsCursorZoom));
      break;
    case ToolCrop:
      // The crop window chooses a cursor for the part under the mouse; the arrow covers both a
      // missing crop window and a miss.
      if (!m_pCropWnd || !m_pCropWnd->SetCursorForHit()) ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
      break;
    case ToolColorPicker:
      ::SetCursor(::LoadCursorW(nullptr, IDC_CROSS));
      break;
    default:
      ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
      break;
  }
  return true;
}

// TRUE ends the handling of WM_SETCURSOR, so the cursor just set is not replaced by the default
// one. With no drag, no space bar and another tool than zoom, the base class decides.
BOOL VXPIPWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  // A visible gadget's own cursor is asked first here once the gadgets are
  // part of the library.
  if (m_nMouseState != 0 || m_nSpacePanTool != 0 || m_Config.tool == ToolZoom) {
    SetCursorForTool();
    return TRUE;
  }
  return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

// Sent rather than posted: the cursor has changed when this returns. Callers must therefore update
// m_nMouseState, m_nSpacePanTool and the tool first, as OnSetCursor reads them.
void VXPIPWnd::SendSetCursor(UINT message) {
  SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(m_hWnd), MAKELPARAM(HTCLIENT, message));
}

void VXPIPWnd::NotifyPoint(EMsg code, CPoint point) {
  SMsgParams params;
  params.x = point.x;
  params.y = point.y;
  DoSend(code, params);
}

// ---- capture and the cursor clip

void VXPIPWnd::ClipCursorToRender() {
  // A copy, because ClientToScreen converts in place and m_RenderRect must stay in client
  // coordinates, while ClipCursor takes screen coordinates.
  CRect screen = m_RenderRect;
  ClientToScreen(&screen);
  ::ClipCursor(&screen);
  m_bCursorClipped = true;
}

// The clip holds for the whole desktop, so it is lifted only if ClipCursorToRender has set it; a
// second call does nothing.
void VXPIPWnd::ReleaseCursorClip() {
  if (!m_bCursorClipped) return;
  ::ClipCursor(nullptr);
  m_bCursorClipped = false;
}

// Asks the system as well as the flag, so that a capture held by this window without m_bCaptured
// is also given up.
void VXPIPWnd::ReleaseMouse() {
  if (m_bCaptured || ::GetCapture() == m_hWnd) ::ReleaseCapture();
  m_bCaptured = false;
}

// A cancelled drag may never get its button-up, which would otherwise free the cursor.
void VXPIPWnd::OnCancelMode() {
  CWnd::OnCancelMode();
  ReleaseCursorClip();
}

// ---- tools

void VXPIPWnd::SetTool(int tool) {
  // Capture and clip belong to the tool being left, so they go before the new tool may take its
  // own capture below.
  ReleaseMouse();
  ReleaseCursorClip();
  SMsgParams params;
  // Sent while m_Config.tool still names the picker; the owner hears of the end before any start
  // of the next tool.
  if (m_Config.tool == ToolColorPicker) DoSend(MsgColorPickerEnded, params);
  m_nPrevTool = m_Config.tool;
  m_Config.tool = tool;
  if (tool == ToolCrop) {
    // The whole picture is shown while cropping.
    VXRenderPipelineOperation* crop = m_pPipeline->GetOperation(OpCrop);
    // Only a crop that is enabled costs a new render. Its points are kept; EndCrop writes new ones
    // and enables it again.
    if (crop && crop->Enabled()) {
      crop->Enabled() = false;
      crop->Touch();
      UpdateRenderPipeline(false);
    }
  }
  if (tool == ToolColorPicker) {
    // The picker keeps the capture across clicks, which is why both button-up handlers leave it
    // alone for this tool.
    DoSend(MsgColorPickerStarted, params);
    if (GetSafeHwnd()) {
      ::SetCapture(m_hWnd);
      m_bCaptured = true;
    }
  }
  // Before the window exists only the stored tool and the pipeline change.
  if (!GetSafeHwnd()) return;
  Invalidate(FALSE);
  SetCursorForTool();
}

// Goes back one step only. SetTool overwrites m_nPrevTool with the tool being left, so the value
// is read first and cleared afterwards. After pan and then picker, the first call returns to pan
// with true; a second one finds 0, selects pan and returns false.
bool VXPIPWnd::SetLastTool() {
  const int previous = m_nPrevTool;
  SetTool(previous ? previous : ToolPan);
  m_nPrevTool = 0;
  return previous != 0;
}

// Without bApply nothing happens at all: the tool stays and no message is sent.
void VXPIPWnd::EndCrop(bool bApply) {
  if (!bApply || !m_pCropWnd) return;
  auto* crop = static_cast<VXRPOpCrop*>(m_pPipeline->GetOperation(OpCrop));
  if (!crop) return;
  {
    // Points and enabled state change together under the lock. The block ends before the tool
    // change, the render and the notification, so none of them runs with this lock held.
    CSingleLock lock(&m_Lock, TRUE);
    int count = 0;
    const CPoint* points = m_pCropWnd->GetPoints(count);
    for (int i = 0; i < 4 && i < count; ++i) crop->m_Points[i] = points[i];
    crop->Enabled() = true;
    crop->Touch();
  }
  // The tool changes before the render. SetTool switches the operation off only when entering the
  // crop tool, so the crop enabled above survives.
  SetTool(ToolPan);
  UpdateRenderPipeline(false);
  SMsgParams params;
  DoSend(MsgCropApplied, params);
}

// The corners run around the rectangle: left and top come from point 0, right from point 1, bottom
// from point 2. Points (10,20), (110,20), (110,80) give 10, 20, 110, 80. On false the caller's
// rect is untouched.
bool VXPIPWnd::GetCropRect(CRect& rect) const {
  auto* crop = static_cast<VXRPOpCrop*>(m_pPipeline->GetOperation(OpCrop));
  if (!crop || !crop->Enabled()) return false;
  rect.SetRect(crop->m_Points[0].x, crop->m_Points[0].y, crop->m_Points[1].x, crop->m_Points[2].y);
  return true;
}

// Resets the crop window's frame only; a crop already applied in the pipeline stays as it is.
void VXPIPWnd::ResetCrop() {
  if (m_pCropWnd) m_pCropWnd->Reset();
  if (GetSafeHwnd()) Invalidate(FALSE);
}

BOOL VXPIPWnd::PreTranslateMessage(MSG* pMsg) {
  if (CWnd::PreTranslateMessage(pMsg)) return TRUE;
  // Space-bar panning keeps the crop window out, so that the drag reaches the image and not the
  // crop frame.
  if (m_Config.tool == ToolCrop && m_nSpacePanTool == 0 && m_pCropWnd && m_pCropWnd->RelayEvent(pMsg)) return TRUE;
  // While no drag runs every gadget sees the message; the first that takes
  // it keeps it from the image.
  if (m_nMouseState != 0 && pMsg->message != WM_CANCELMODE) return FALSE;
  // Gadgets see only messages addressed to this window, not those of its children.
  if (pMsg->hwnd != m_hWnd) return FALSE;
  for (const auto& gadget : m_Gadgets)
    if (gadget->RelayEvent(pMsg)) return TRUE;
  return FALSE;
}

// ---- the mouse

void VXPIPWnd::OnLButtonDown(UINT, CPoint point) {
  SetFocus();
  HideHint();
  ClipCursorToRender();
  SMsgParams params;
  if (m_Config.tool == ToolColorPicker) {
    // The conversion works on a copy and only tests that the click hit the image; GetPixelColor
    // needs the client point.
    CPoint image = point;
    COLORREF color = COLORREF(0);
    if (MouseCoordsToImageCoord(image) && GetPixelColor(point, color)) {
      params.x = 1;
      params.color = color;
      DoSend(MsgColorPicked, params);
    } else {
      // Returning to the previous tool tells the owner the picking ended.
      SetLastTool();
    }
  } else if (m_nMouseState != 1) {
    // A second press during a left drag does not get here, so the drag keeps its first start point
    // and origin.
    m_DragStart = point;
    m_DragOrigin = m_RenderOrigin;
    m_nMouseState = 1;
    ::SetCapture(m_hWnd);
    m_bCaptured = true;
    // The corner is kept in scaled image coordinates, so it stays on its spot of the picture while
    // the view scrolls: origin 100 at scale 2 and a click at 50 give 250.
    const CPoint at(static_cast<int>(m_RenderOrigin.x * m_Scale + point.x),
                    static_cast<int>(m_RenderOrigin.y * m_Scale + point.y));
    m_ZoomRect = CRect(at, at);
    if (m_Config.tool == ToolZoom) ::SetTimer(m_hWnd, kToolsTimerAutoScroll, kToolsAutoScrollMs, nullptr);
  }
  SetCursorForTool();
  NotifyPoint(MsgLButtonDown, point);
  Invalidate(FALSE);
}

void VXPIPWnd::OnLButtonUp(UINT, CPoint point) {
  ReleaseCursorClip();
  ::KillTimer(m_hWnd, kToolsTimerAutoScroll);
  if (m_Config.tool != ToolColorPicker) ReleaseMouse();
  if (m_nMouseState == 1) {
    // Cleared before the cursor message, so that OnSetCursor no longer sees a drag.
    m_nMouseState = 0;
    SendSetCursor(WM_LBUTTONUP);
    ::SetTimer(m_hWnd, kToolsTimerRender, 0, nullptr);
    if (m_Config.tool == ToolZoom) ZoomToRect();
  }
  SetCursorForTool();
  NotifyPoint(MsgLButtonUp, point);
  Invalidate(FALSE);
}

void VXPIPWnd::ZoomToRect() {
  CRect rect = m_ZoomRect;
  rect.NormalizeRect();
  const double old = m_Scale > 0 ? m_Scale : 1.0;
  // The rectangle is in scaled pixels, and dividing by the scale gives image pixels. At scale 2 a
  // side of 20 is 10 image pixels and is ignored, 22 is enough; a plain click thus never zooms.
  if (std::max(rect.Width(), rect.Height()) / old <= kToolsZoomRectMin) return;
  const CRect area = GetImageRect();
  // A rectangle drawn as a line has one side of 0; 1 avoids dividing by it.
  const int w = std::max(1, static_cast<int>(rect.Width())), h = std::max(1, static_cast<int>(rect.Height()));
  // The whole factor at which both sides still fit: an area of 1000 x 800 and a rectangle of 300 x
  // 200 give min(3, 4) = 3.
  const int f = std::min(static_cast<int>(area.Width()) / w, static_cast<int>(area.Height()) / h);
  SMsgParams params;
  if (!VXGUIKeyboard::ALTPressed()) {
    SetScaleMode(m_nScaleMode & ~static_cast<ULONG>(FitToWindow));
    // A rectangle larger than the area keeps the scale and shows its corner.
    const double scale = std::clamp(f, 1, kToolsZoomInMax) * old;
    m_Scale = scale;
    // The corner goes back to image pixels and on to the new scale: left 600 at scale 2 is image
    // column 300, and 1800 at scale 6.
    ScrollPos(static_cast<int>(rect.left / old * scale), static_cast<int>(rect.top / old * scale), true, true);
    LayoutGadgets(true);
    CalcScrollBars(false);
    Invalidate(FALSE);
  } else {
    // A factor of 3 leaves 3/4 of the scale and 1 leaves half, so a larger rectangle zooms out
    // further. The lower bound keeps 1 / g finite when the rectangle exceeds the area and f is 0.
    const double g = std::max(0.0001, static_cast<double>(f));
    SetScale(old / (1 / g + 1), false, true);
  }
  // Read back from m_Scale, so both branches report the scale that is really in force.
  params.value = m_Scale;
  DoSend(MsgScaleChanged, params);
}

void VXPIPWnd::OnMouseMove(UINT, CPoint point) {
  MSG later;
  // A newer move is already waiting, so this one is dropped; slow painting then cannot build up a
  // backlog of old positions.
  if (::PeekMessageW(&later, m_hWnd, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE)) return;
  const bool panning = m_Config.tool == ToolPan && m_nMouseState == 1 &&
                       (!m_Config.showLoupe || VXGUIKeyboard::SHIFTPressed() || m_nSpacePanTool != 0) &&
                       GetImageRect().PtInRect(point);
  if (panning) {
    // Computed from the drag's start each time, so rounding does not add up over many moves.
    // Origin 100 at scale 2 dragged 30 to the left gives 230; positions before the picture's edge
    // become 0.
    ScrollPos(std::max(0, static_cast<int>(m_DragOrigin.x * m_Scale + (m_DragStart.x - point.x) + 0.5)),
              std::max(0, static_cast<int>(m_DragOrigin.y * m_Scale + (m_DragStart.y - point.y) + 0.5)), true, true);
    SetCursorForTool();
  }
  // While the loupe follows the button the window is repainted and the owner gets no move
  // notification.
  if (m_Config.showLoupe && VXGUIKeyboard::MouseLBtnDown()) {
    Invalidate(FALSE);
    return;
  }
  NotifyPoint(MsgMouseMove, point);
}

void VXPIPWnd::OnRButtonDown(UINT, CPoint point) {
  HideHint();
  m_DragStart = point;
  m_DragOrigin = m_RenderOrigin;
  // State 2 never pans, since OnMouseMove asks for 1, but it keeps the gadgets out of the drag.
  m_nMouseState = 2;
  ::SetCapture(m_hWnd);
  m_bCaptured = true;
  SetCursorForTool();
  NotifyPoint(MsgRButtonDown, point);
  Invalidate(FALSE);
}

void VXPIPWnd::OnRButtonUp(UINT, CPoint point) {
  if (m_Config.tool != ToolColorPicker) ReleaseMouse();
  m_nMouseState = 0;
  SendSetCursor(WM_RBUTTONUP);
  SetCursorForTool();
  NotifyPoint(MsgRButtonUp, point);
  Invalidate(FALSE);
}

BOOL VXPIPWnd::OnMouseWheel(UINT, short zDelta, CPoint) {
  const int H = m_pDisplay->HasImage() ? m_pDisplay->Height() : 0;
  // One notch (WHEEL_DELTA) is a twentieth of the height: 40 for 800. Multiplying first keeps the
  // partial notches of fine wheels; without an image the step is 0.
  const int step = zDelta * (H / 20) / WHEEL_DELTA;
  if (VXGUIKeyboard::SHIFTPressed()) {
    if (step < 0)
      ZoomIn();
    else
      ZoomOut();
  } else if (!VXGUIKeyboard::ALTPressed()) {
    // The origin moves through ScrollPos, so that the scroll's delta
    // reaches the linked windows.
    const int y = std::max(0, static_cast<int>(m_RenderOrigin.y) - step);
    ScrollPos(-1, static_cast<int>(m_Scale * y + 0.5), true, true);
  }
  Invalidate(FALSE);
  return TRUE;
}

// ---- keys and focus

void VXPIPWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  SMsgParams params;
  if (nChar == VK_ESCAPE) {
    if (m_Config.tool == ToolColorPicker)
      SetLastTool();  // tells the owner the picking ended
    else
      DoSend(MsgEscape, params);
  } else if (nChar == VK_SPACE && m_nSpacePanTool == 0) {
    // The test for 0 above stops the key's auto-repeat, which would store ToolPan as the tool to
    // restore. The tool is set directly, because SetTool would send picker messages and release
    // the capture.
    m_nSpacePanTool = m_Config.tool;
    m_Config.tool = ToolPan;
    const DWORD pos = ::GetMessagePos();
    CPoint point(GET_X_LPARAM(pos), GET_Y_LPARAM(pos));
    ScreenToClient(&point);
    // A drag already running goes on from here as a pan, without a jump from its old start point.
    m_DragStart = point;
    m_DragOrigin = m_RenderOrigin;
    SendSetCursor(WM_KEYDOWN);
  }
  CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

void VXPIPWnd::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_SPACE && m_nSpacePanTool != 0) {
    // The tool is restored before the cursor message, so the cursor is chosen for it.
    m_Config.tool = m_nSpacePanTool;
    m_nSpacePanTool = 0;
    SendSetCursor(WM_KEYUP);
    Invalidate(FALSE);
  }
  CWnd::OnKeyUp(nChar, nRepCnt, nFlags);
}

void VXPIPWnd::OnSetFocus(CWnd* pOldWnd) {
  CWnd::OnSetFocus(pOldWnd);
  SMsgParams params;
  DoSend(MsgFocusGained, params);
}

void VXPIPWnd::OnKillFocus(CWnd* pNewWnd) {
  CWnd::OnKillFocus(pNewWnd);
  SMsgParams params;
  DoSend(MsgFocusLost, params);
}

// ---- timers and the hint

void VXPIPWnd::OnTimer(UINT_PTR nIDEvent) {
  switch (nIDEvent) {
    case kToolsTimerAutoScroll: {
      if (m_Config.tool != ToolZoom || m_nMouseState != 1) return;
      // This must come before m_ZoomRect changes, as only the same rectangle erases itself.
      DrawZoomRect(nullptr);  // drawn again inverted: erased
      SetCursorForTool();
      CPoint cursor;
      ::GetCursorPos(&cursor);
      ScreenToClient(&cursor);
      // Only this corner follows the cursor, so the rectangle may be inverted until ZoomToRect
      // normalizes it.
      m_ZoomRect.right = static_cast<int>(m_RenderOrigin.x * m_Scale + cursor.x);
      m_ZoomRect.bottom = static_cast<int>(m_RenderOrigin.y * m_Scale + cursor.y);
      const CRect area = GetImageRect();
      // The scroll per tick is the distance beyond the area: in a width of 1000, a cursor at 1050
      // gives 50, one at -20 gives -20, one inside 0.
      const int ox = cursor.x > area.Width() ? cursor.x - area.Width() : (cursor.x < 0 ? cursor.x : 0);
      const int oy = cursor.y > area.Height() ? cursor.y - area.Height() : (cursor.y < 0 ? cursor.y : 0);
      if (ox || oy) {
        ScrollPos(static_cast<int>(m_RenderOrigin.x * m_Scale + ox), static_cast<int>(m_RenderOrigin.y * m_Scale + oy),
                  true, true);
        Invalidate(FALSE);
      }
      DrawZoomRect(nullptr);
      return;
    }
    // OnLButtonUp starts this timer so that the render runs from the message loop, after the
    // release has been handled. Timers repeat, so it is stopped at once.
    case kToolsTimerRender:
      ::KillTimer(m_hWnd, kToolsTimerRender);
      UpdateRenderPipeline(false);
      return;
    case kToolsTimerHint: {
      ::KillTimer(m_hWnd, kToolsTimerHint);
      Invalidate(FALSE);
      const int step = m_RenderRect.Width() > kToolsHintWideRender ? kToolsHintWideStep : kToolsHintStep;
      // The fade holds the window's thread until it ends. No WM_PAINT is dispatched meanwhile, so
      // UpdateWindow has to paint each step directly.
      while (m_nHintAlpha > 0) {
        // Limited before the cast: 31 - 32 would otherwise wrap to 255 and the fade would never
        // end.
        m_nHintAlpha = static_cast<BYTE>(std::max(0, m_nHintAlpha - step));
        Invalidate(FALSE);
        UpdateWindow();
        // The fade's pace on screen, one frame at a time.
        std::this_thread::sleep_for(std::chrono::milliseconds(kToolsHintFrameMs));
      }
      return;
    }
    default:
      CWnd::OnTimer(nIDEvent);
  }
}

// A call while a hint is showing replaces it and restarts its time, as the timer has the same id.
void VXPIPWnd::ShowHint(const CString& text, EShowHintPosition position, DWORD elapse) {
  m_HintText = text;
  m_nHintPosition = position;
  m_nHintElapse = elapse;
  m_nHintAlpha = 255;
  if (!GetSafeHwnd()) return;
  ::SetTimer(m_hWnd, kToolsTimerHint, elapse, nullptr);
  Invalidate(FALSE);
}

// Removes the hint at once, without the fade; stopping the timer keeps a later tick from starting
// one.
void VXPIPWnd::HideHint() {
  m_nHintAlpha = 0;
  if (!GetSafeHwnd()) return;
  ::KillTimer(m_hWnd, kToolsTimerHint);
  Invalidate(FALSE);
}
