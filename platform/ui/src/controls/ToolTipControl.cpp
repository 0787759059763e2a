// The tool-tip control ("tooltips_class32", ui/ToolTips.h): its tools, the
// delays driven by the relayed mouse messages and its own timers, and the
// tip window painted through the drawing layer. Its members are in
// ToolTipMembers.cpp; what the toolkit's tip windows share with it in
// TipWindows.h.
// Error rule: messages answer as Windows does; nothing fails but a dead window.
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "controls/TipWindows.h"
#include "mouse/MouseInput.h"
#include "user/GuiHost.h"
#include "gdi/WindowPaint.h"
#include "ui/Monitors.h"
#include "ui/Mouse.h"
#include "ui/ToolTips.h"
#include "win32/Afx.h"
#include "win32/Resource.h"
#include "win32/Sync.h"

#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031

namespace plat::ui::controls {

namespace {

// The address of this constant is the key of the state among the window's attachments.
const char kToolTipKey = 0;

// The tip's timers: the wait before it shows, the time it stays, and the
// look whether the pointer still rests on the tool (the owner relays only
// the moves inside its own windows).
constexpr UINT_PTR kToolTipShowTimer = 1;
constexpr UINT_PTR kToolTipPopTimer = 2;
constexpr UINT_PTR kToolTipLeaveTimer = 3;
// Milliseconds between two runs of ToolTipCheckPointer while a tool is hot.
constexpr UINT kToolTipLeaveCheck = 100;
// The frame and the space between it and the text.
constexpr int kToolTipFrame = 1;
constexpr int kToolTipPadding = 2;

// One registered tool, identified by hwnd and id together. Its text has one source at a time,
// chosen by ToolTipTakeText: the callback, a string resource or its own copy. With TTF_IDISHWND
// the id is itself the window that the tool covers, and hwnd is the window that gets the
// notifications.
struct ToolTipTool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE hinst = nullptr;
  bool callback = false;
  UINT resourceId = 0;
  std::u16string text;
  LPARAM lParam = 0;
};

// What one tip window remembers. A tool becomes hot on a relayed move, waits for the show timer,
// is shown, and stops being hot when the pointer leaves, the tool is deleted or the control is
// deactivated. Hiding alone leaves it hot.
struct ToolTipState {
  std::vector<ToolTipTool> tools;
  bool active = true;
  // Negative means that lines are not wrapped; otherwise this is the width of the whole tip, frame
  // and margins included.
  int maxWidth = -1;
  TipDelays delays;
  COLORREF background = GetSysColor(COLOR_INFOBK);
  COLORREF textColor = GetSysColor(COLOR_INFOTEXT);
  RECT margin{};
  HFONT font = nullptr;
  // The tool the pointer rests on (waiting or shown), by its identity.
  bool hot = false;
  // Kept as an identity and not as a pointer, because adding or deleting a tool can move the
  // elements of tools.
  HWND hotWindow = nullptr;
  UINT_PTR hotId = 0;
  // A button or TTM_POP hid the hot tool's tip: it waits until the pointer leaves.
  bool hotDismissed = false;
  bool shown = false;
  std::u16string shownText;
  // When a tip last hid: a tool reached within the reshow delay shows sooner.
  DWORD hiddenAt = 0;
  // Tells a real hiddenAt from its initial 0, which would look recent shortly after the tick count
  // starts.
  bool everHidden = false;
  // Where the last relayed move was on the screen (the tip shows below it),
  // and where the pointer was then.
  POINT relayedAt{};
  // ToolTipCheckPointer compares the cursor with this to notice moves that were not relayed.
  POINT lastPointer{};
};

std::shared_ptr<ToolTipState> ToolTipOf(HWND hwnd) {
  return std::static_pointer_cast<ToolTipState>(plat::ui::GetWindowAttachment(hwnd, &kToolTipKey));
}

bool ToolTipSame(const ToolTipTool& tool, HWND hwnd, UINT_PTR id) { return tool.hwnd == hwnd && tool.id == id; }

// The pointer is good only until a tool is added or deleted, so it must not be kept across a
// message sent to another window.
ToolTipTool* ToolTipFind(ToolTipState& s, HWND hwnd, UINT_PTR id) {
  auto it = std::find_if(s.tools.begin(), s.tools.end(), [&](const ToolTipTool& t) { return ToolTipSame(t, hwnd, id); });
  return it == s.tools.end() ? nullptr : &*it;
}

// Null also when the hot tool's entry no longer exists.
ToolTipTool* ToolTipHot(ToolTipState& s) { return s.hot ? ToolTipFind(s, s.hotWindow, s.hotId) : nullptr; }

void ToolTipTakeText(ToolTipTool& tool, HINSTANCE hinst, LPWSTR text) {
  // The marker is tested first because it is not the address of a string and must not be read as
  // one. A null text leaves all three sources empty, and such a tool shows no tip.
  tool.callback = text == LPSTR_TEXTCALLBACKW;
  tool.resourceId = 0;
  tool.text.clear();
  tool.hinst = hinst;
  if (tool.callback) return;
  // Small pointer values are resource numbers: MAKEINTRESOURCEW(120) is stored as resourceId 120
  // and loaded only when the tip is shown.
  if (text && IS_INTRESOURCE(text))
    tool.resourceId = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text));
  else if (text)
    tool.text = text;
}

std::u16string ToolTipResourceText(HINSTANCE hinst, UINT id) {
  LPCWSTR text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource itself in text and
  // returns its length. That string need not end in a zero, so the copy goes by the length.
  const int length = LoadStringW(hinst, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text ? std::u16string(text, static_cast<size_t>(length)) : std::u16string();
}

// The text the tool shows now: its own, its string resource, or what its
// window answers TTN_GETDISPINFOW.
std::u16string ToolTipTextOf(HWND tip, const ToolTipTool& tool) {
  if (!tool.callback) return tool.resourceId ? ToolTipResourceText(tool.hinst, tool.resourceId) : tool.text;
  NMTTDISPINFOW info{};
  info.hdr.hwndFrom = tip;
  info.hdr.idFrom = tool.id;
  info.hdr.code = TTN_GETDISPINFOW;
  info.uFlags = tool.flags;
  info.lParam = tool.lParam;
  ::SendMessageW(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&info));
  if (info.lpszText && IS_INTRESOURCE(info.lpszText))
    return ToolTipResourceText(info.hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(info.lpszText)));
  // The pointer is followed only if it leads to a string of the window's own. Null, the callback
  // marker and szText itself all lead to the buffer below, which is empty when the window wrote
  // nothing.
  if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKW && info.lpszText != info.szText) return info.lpszText;
  // The window may have filled the buffer to its last element; the zero bounds the copy.
  info.szText[std::size(info.szText) - 1] = 0;
  return info.szText;
}

// Measuring and painting both use this format, so the lines break in the same places and the text
// fits the size that was computed.
UINT ToolTipTextFormat(HWND tip, const ToolTipState& s) {
  UINT format = DT_LEFT | DT_NOCLIP;
  if (::GetWindowLongPtrW(tip, GWL_STYLE) & TTS_NOPREFIX) format |= DT_NOPREFIX;
  if (s.maxWidth >= 0) format |= DT_WORDBREAK;
  return format;
}

int ToolTipInset(const ToolTipState& s, bool horizontal) {
  const int margins = horizontal ? s.margin.left + s.margin.right : s.margin.top + s.margin.bottom;
  // Counts both sides: 2 * (1 + 2) = 6 pixels, so margins of 4 and 4 make 14.
  return 2 * (kToolTipFrame + kToolTipPadding) + margins;
}

SIZE ToolTipSize(HWND tip, const ToolTipState& s) {
  SIZE taken{};
  // An object that took the window over can answer here. Otherwise the message ends in
  // DefWindowProcW, whose 0 leads to the measuring below.
  if (::SendMessageW(tip, kTipMeasureMessage, 0, reinterpret_cast<LPARAM>(&taken))) return taken;
  // The inset comes off the tip's width: 200 without margins leaves 194 for the text. At least 1
  // remains, since a negative width would tell TipTextExtent not to wrap.
  const int wrap = s.maxWidth >= 0 ? std::max(s.maxWidth - ToolTipInset(s, true), 1) : -1;
  const SIZE text = TipTextExtent(s.font, s.shownText, ToolTipTextFormat(tip, s), wrap);
  return SIZE{text.cx + ToolTipInset(s, true), text.cy + ToolTipInset(s, false)};
}

// Also cancels a tip that is still waiting. The leave timer keeps running, because the tool stays
// hot until the pointer is off it.
void ToolTipHide(HWND tip, ToolTipState& s) {
  ::KillTimer(tip, kToolTipShowTimer);
  ::KillTimer(tip, kToolTipPopTimer);
  // Only a tip that was really visible sets hiddenAt; a cancelled wait must not make the next tool
  // show sooner.
  if (!s.shown) return;
  s.shown = false;
  s.hiddenAt = GetTickCount();
  s.everHidden = true;
  ::ShowWindow(tip, SW_HIDE);
}

// The pointer left every tool.
void ToolTipLeave(HWND tip, ToolTipState& s) {
  ToolTipHide(tip, s);
  ::KillTimer(tip, kToolTipLeaveTimer);
  s.hot = false;
  // The next entry into the same tool may show its tip again.
  s.hotDismissed = false;
}

// Timers repeat until they are killed, so the show timer is stopped first. Nothing appears if the
// hot tool is gone, the control is inactive or the tip was dismissed.
void ToolTipShow(HWND tip, ToolTipState& s) {
  ::KillTimer(tip, kToolTipShowTimer);
  ToolTipTool* tool = ToolTipHot(s);
  if (!tool || !s.active || s.hotDismissed) return;
  // A callback tool sends WM_NOTIFY here, and its window may change the tool list while answering.
  // From here on tool may point nowhere, so it is looked up again and not used.
  s.shownText = ToolTipTextOf(tip, *tool);
  // The tool's window may have removed the tool while it answered.
  if (s.shownText.empty() || !ToolTipHot(s)) return;
  ::SetWindowTextW(tip, s.shownText.c_str());
  // Shown from here on: a window that measures the tip itself asks which tool it is.
  s.shown = true;
  // A last move at (300, 400) puts the tip's corner at (300, 420), before it is fitted to the
  // monitor.
  const POINT at{s.relayedAt.x, s.relayedAt.y + kTipBelowPointer};
  TipShowAt(tip, TipRectOnMonitor(at, ToolTipSize(tip, s)));
  ::SetTimer(tip, kToolTipPopTimer, s.delays.autopop, nullptr);
}

// The shown tip measures its text again (a new text, width or margin).
void ToolTipRefresh(HWND tip, ToolTipState& s) {
  if (!s.shown) return;
  ToolTipTool* tool = ToolTipHot(s);
  // A tip whose tool has gone or whose text has become empty is hidden, so no outdated text stays
  // up.
  if (!tool) return ToolTipHide(tip, s);
  s.shownText = ToolTipTextOf(tip, *tool);
  if (s.shownText.empty()) return ToolTipHide(tip, s);
  ::SetWindowTextW(tip, s.shownText.c_str());
  RECT now{};
  ::GetWindowRect(tip, &now);
  // The tip keeps its top left corner and only its size follows the text, unless the new size has
  // to be moved back into the work area. The autopop time is not started again.
  TipShowAt(tip, TipRectOnMonitor(POINT{now.left, now.top}, ToolTipSize(tip, s)));
}

// Whether the point of the window's client area lies on the tool.
bool ToolTipHits(const ToolTipTool& tool, HWND hwnd, POINT at) {
  // Such a tool covers its whole window, so its rectangle plays no part.
  if (tool.flags & TTF_IDISHWND) return reinterpret_cast<HWND>(tool.id) == hwnd;
  // The right and bottom edges are outside: a rectangle from 0 to 10 is hit at 9 but not at 10.
  return tool.hwnd == hwnd && at.x >= tool.rect.left && at.x < tool.rect.right && at.y >= tool.rect.top &&
         at.y < tool.rect.bottom;
}

ToolTipTool* ToolTipAt(ToolTipState& s, HWND hwnd, POINT at) {
  // Tools are tried in the order they were added, so the first one wins where two overlap.
  for (ToolTipTool& tool : s.tools)
    if (ToolTipHits(tool, hwnd, at)) return &tool;
  return nullptr;
}

void ToolTipMouseMove(HWND tip, ToolTipState& s, HWND hwnd, POINT at) {
  ::GetCursorPos(&s.lastPointer);
  // Stored before the early return below, so a waiting tip appears under the latest position and
  // not where the pointer entered the tool.
  s.relayedAt = at;
  ::ClientToScreen(hwnd, &s.relayedAt);
  ToolTipTool* tool = ToolTipAt(s, hwnd, at);
  // Moving within the hot tool neither restarts the wait nor moves a shown tip, and a dismissed
  // tip stays away.
  if (tool && s.hot && ToolTipSame(*tool, s.hotWindow, s.hotId)) return;
  // Read before ToolTipLeave, which clears shown.
  const bool wasShown = s.shown;
  ToolTipLeave(tip, s);
  if (!tool) return;
  s.hot = true;
  s.hotWindow = tool->hwnd;
  s.hotId = tool->id;
  // The unsigned difference survives the tick count's wrap: hidden at 0xFFFFFFF0 and now 0x10
  // gives 32 ms. wasShown is needed for a reshow delay of 0, where the comparison can never hold.
  const bool recent = wasShown || (s.everHidden && GetTickCount() - s.hiddenAt < s.delays.reshow);
  ::SetTimer(tip, kToolTipShowTimer, recent ? s.delays.reshow : s.delays.initial, nullptr);
  ::SetTimer(tip, kToolTipLeaveTimer, kToolTipLeaveCheck, nullptr);
}

// The pointer moved without a relayed move: where it is now decides.
void ToolTipCheckPointer(HWND tip, ToolTipState& s) {
  // Tested before the position, because the cursor may still be reported where it last was, and
  // the comparison below would then take it as resting.
  if (TipPointerLeftEveryWindow()) return ToolTipLeave(tip, s);
  POINT pointer{};
  ::GetCursorPos(&pointer);
  // No move since the last relayed one, so the tool stays hot whatever lies under the pointer now.
  if (pointer.x == s.lastPointer.x && pointer.y == s.lastPointer.y) return;
  ToolTipTool* tool = ToolTipHot(s);
  HWND under = ::WindowFromPoint(pointer);
  bool still = false;
  if (tool && under) {
    HWND window = (tool->flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool->id) : tool->hwnd;
    // WindowFromPoint may give a child inside the tool's window; the pointer still counts as being
    // over the tool then.
    if (under == window || ::IsChild(window, under)) {
      POINT at = pointer;
      ::ScreenToClient(window, &at);
      // Over a whole-window tool that is enough; the others need the point inside their rectangle,
      // in the window's own coordinates.
      still = (tool->flags & TTF_IDISHWND) || ToolTipHits(*tool, tool->hwnd, at);
    }
  }
  if (!still) ToolTipLeave(tip, s);
}

void ToolTipRelay(HWND tip, ToolTipState& s, const MSG* msg) {
  // An inactive control follows no moves. Deactivating cleared the hot tool, so the first move
  // after activation begins a new wait.
  if (!msg || !s.active) return;
  switch (msg->message) {
    case WM_MOUSEMOVE:
      // These macros keep the sign, which matters when a window holding the mouse capture gets
      // positions left of or above itself.
      ToolTipMouseMove(tip, s, msg->hwnd, POINT{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)});
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      ToolTipHide(tip, s);
      // Set only if a tool is hot. A show timer message that was already queued then finds the
      // flag and shows nothing.
      s.hotDismissed = s.hot;
      return;
    default:
      return;
  }
}

LRESULT ToolTipAddTool(HWND tip, ToolTipState& s, const TOOLINFOW* info) {
  if (!info) return FALSE;
  // Adding a tool with a known hwnd and uId overwrites its entry in place, so the count and the
  // order stay the same.
  ToolTipTool* tool = ToolTipFind(s, info->hwnd, info->uId);
  if (!tool) tool = &s.tools.emplace_back();
  tool->flags = info->uFlags;
  tool->hwnd = info->hwnd;
  tool->id = info->uId;
  tool->rect = info->rect;
  tool->lParam = info->lParam;
  ToolTipTakeText(*tool, info->hinst, info->lpszText);
  if (s.hot && ToolTipSame(*tool, s.hotWindow, s.hotId)) ToolTipRefresh(tip, s);
  return TRUE;
}

void ToolTipDelTool(HWND tip, ToolTipState& s, const TOOLINFOW* info) {
  if (!info) return;
  const bool wasHot = s.hot && s.hotWindow == info->hwnd && s.hotId == info->uId;
  std::erase_if(s.tools, [&](const ToolTipTool& t) { return ToolTipSame(t, info->hwnd, info->uId); });
  // The hot identity is dropped and not just the tip hidden; otherwise a tool added later with the
  // same hwnd and id would count as hot at once.
  if (wasHot) ToolTipLeave(tip, s);
}

void ToolTipPaint(HWND tip, const ToolTipState& s) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(tip, &ps);
  if (!dc) return;
  RECT r{};
  ::GetClientRect(tip, &r);
  HBRUSH frame = CreateSolidBrush(s.textColor);
  HBRUSH fill = CreateSolidBrush(s.background);
  // The whole area takes the text colour and the inside is filled over it, which leaves a frame of
  // one pixel.
  FillRect(dc, &r, frame);
  RECT inside{r.left + kToolTipFrame, r.top + kToolTipFrame, r.right - kToolTipFrame, r.bottom - kToolTipFrame};
  FillRect(dc, &inside, fill);
  DeleteObject(frame);
  DeleteObject(fill);
  HGDIOBJ oldFont = SelectObject(dc, s.font ? static_cast<HGDIOBJ>(s.font) : GetStockObject(DEFAULT_GUI_FONT));
  SetTextColor(dc, s.textColor);
  SetBkMode(dc, TRANSPARENT);
  // Takes off on each side what ToolTipInset added, so the rectangle matches the text extent that
  // ToolTipSize measured.
  const int edge = kToolTipFrame + kToolTipPadding;
  RECT text{r.left + edge + s.margin.left, r.top + edge + s.margin.top, r.right - edge - s.margin.right,
            r.bottom - edge - s.margin.bottom};
  DrawTextW(dc, s.shownText.c_str(), static_cast<int>(s.shownText.size()), &text, ToolTipTextFormat(tip, s));
  SelectObject(dc, oldFont);
  EndPaint(tip, &ps);
}

LRESULT ToolTipMessage(HWND hwnd, ToolTipState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Cast once for all cases, but info may be used only by the messages whose lParam is a
  // TOOLINFOW.
  auto* info = reinterpret_cast<TOOLINFOW*>(lParam);
  switch (msg) {
    case TTM_ACTIVATE:
      s.active = wParam != 0;
      if (!s.active) ToolTipLeave(hwnd, s);
      return 0;
    case TTM_RELAYEVENT: ToolTipRelay(hwnd, s, reinterpret_cast<const MSG*>(lParam)); return 0;
    case TTM_WINDOWFROMPOINT:
      return lParam ? reinterpret_cast<LRESULT>(::WindowFromPoint(*reinterpret_cast<const POINT*>(lParam))) : 0;
    case TTM_POP:
      ToolTipHide(hwnd, s);
      s.hotDismissed = s.hot;
      return 0;
    case TTM_UPDATE: ToolTipRefresh(hwnd, s); return 0;
    case TTM_ADDTOOLW: return ToolTipAddTool(hwnd, s, info);
    case TTM_DELTOOLW: ToolTipDelTool(hwnd, s, info); return 0;
    case TTM_NEWTOOLRECTW:
      // The new rectangle counts from the next relayed move or pointer check; a shown tip is not
      // moved.
      if (ToolTipTool* tool = info ? ToolTipFind(s, info->hwnd, info->uId) : nullptr) tool->rect = info->rect;
      return 0;
    case TTM_UPDATETIPTEXTW:
      if (ToolTipTool* tool = info ? ToolTipFind(s, info->hwnd, info->uId) : nullptr) {
        ToolTipTakeText(*tool, info->hinst, info->lpszText);
        if (s.hot && ToolTipSame(*tool, s.hotWindow, s.hotId)) ToolTipRefresh(hwnd, s);
      }
      return 0;
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(s.tools.size());
    case TTM_GETCURRENTTOOLW: {
      // A tool that is still waiting is not current. ToolTipShow sets shown before it measures, so
      // a window answering kTipMeasureMessage can ask for the tool here. The text pointer in info
      // is left alone.
      ToolTipTool* tool = s.shown ? ToolTipHot(s) : nullptr;
      if (tool && info) {
        info->uFlags = tool->flags;
        info->hwnd = tool->hwnd;
        info->uId = tool->id;
        info->rect = tool->rect;
        info->hinst = tool->hinst;
        info->lParam = tool->lParam;
      }
      return tool ? TRUE : FALSE;
    }
    // The low word is read as a signed 16-bit number: 0xFFFF is -1 and restores the default, and
    // the longest time that can be set is 32767 ms.
    case TTM_SETDELAYTIME: s.delays.Set(wParam, static_cast<short>(LOWORD(lParam))); return 0;
    case TTM_GETDELAYTIME: return s.delays.Get(wParam);
    case TTM_SETMAXTIPWIDTH: {
      const int before = s.maxWidth;
      s.maxWidth = static_cast<int>(lParam);
      // A shown tip is measured again at once, as margins and font also change its size. Colours
      // do not, so they only repaint.
      ToolTipRefresh(hwnd, s);
      return before;
    }
    case TTM_GETMAXTIPWIDTH: return s.maxWidth;
    case TTM_SETTIPBKCOLOR: s.background = static_cast<COLORREF>(wParam); ::InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case TTM_SETTIPTEXTCOLOR: s.textColor = static_cast<COLORREF>(wParam); ::InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case TTM_GETTIPBKCOLOR: return static_cast<LRESULT>(s.background);
    case TTM_GETTIPTEXTCOLOR: return static_cast<LRESULT>(s.textColor);
    case TTM_SETMARGIN:
      if (lParam) s.margin = *reinterpret_cast<const RECT*>(lParam);
      ToolTipRefresh(hwnd, s);
      return 0;
    case TTM_GETMARGIN:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = s.margin;
      return 0;
    case WM_SETFONT: s.font = reinterpret_cast<HFONT>(wParam); ToolTipRefresh(hwnd, s); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font);
    case WM_TIMER:
      if (wParam == kToolTipShowTimer) ToolTipShow(hwnd, s);
      else if (wParam == kToolTipPopTimer) ToolTipHide(hwnd, s);
      else if (wParam == kToolTipLeaveTimer) ToolTipCheckPointer(hwnd, s);
      return 0;
    case WM_PAINT: ToolTipPaint(hwnd, s); return 0;
    // ToolTipPaint covers the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    default: return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

LRESULT CALLBACK ToolTipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    // A tip is a top-level window that is never activated and that the
    // pointer passes through, whatever style it was made with.
    ::SetWindowLongPtrW(hwnd, GWL_STYLE, (::GetWindowLongPtrW(hwnd, GWL_STYLE) & ~WS_CHILD) | WS_POPUP);
    ::SetWindowLongPtrW(hwnd, GWL_EXSTYLE,
                        ::GetWindowLongPtrW(hwnd, GWL_EXSTYLE) | WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT |
                            WS_EX_NOACTIVATE);
    // Without its state the window could answer nothing, so a failure here stops its creation.
    if (!plat::ui::SetWindowAttachment(hwnd, &kToolTipKey, std::make_shared<ToolTipState>())) return FALSE;
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  // Held for the whole call: a handler may send messages that destroy the window while it still
  // uses the state.
  auto state = ToolTipOf(hwnd);
  if (!state) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  return ToolTipMessage(hwnd, *state, msg, wParam, lParam);
}

void ToolTipRegister() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ToolTipProc;
    wc.lpszClassName = TOOLTIPS_CLASSW;
    RegisterClassW(&wc);
  });
}

// The class exists once the library is loaded, as the system's does.
const bool kToolTipRegistered = (ToolTipRegister(), true);

}  // namespace

void TipDelays::Set(WPARAM which, int time) {
  const bool byDefault = time < 0;
  const UINT given = byDefault ? 0 : static_cast<UINT>(time);
  switch (which) {
    case TTDT_INITIAL: initial = byDefault ? TTDT_DEFAULT_INITIAL : given; break;
    case TTDT_AUTOPOP: autopop = byDefault ? TTDT_DEFAULT_AUTOPOP : given; break;
    case TTDT_RESHOW: reshow = byDefault ? TTDT_DEFAULT_RESHOW : given; break;
    case TTDT_AUTOMATIC:
      // A time of 500 gives 500 for the initial delay, 5000 for autopop and 100 for reshow.
      initial = byDefault ? TTDT_DEFAULT_INITIAL : given;
      autopop = byDefault ? TTDT_DEFAULT_AUTOPOP : given * 10;
      reshow = byDefault ? TTDT_DEFAULT_RESHOW : given / 5;
      break;
    default: break;
  }
}

UINT TipDelays::Get(WPARAM which) const {
  switch (which) {
    case TTDT_INITIAL:
    case TTDT_AUTOMATIC: return initial;
    case TTDT_AUTOPOP: return autopop;
    case TTDT_RESHOW: return reshow;
    default: return 0;
  }
}

RECT TipRectOnMonitor(POINT topLeft, SIZE size) {
  RECT r{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy};
  MONITORINFO info{};
  info.cbSize = sizeof info;
  // Without monitor data the rectangle is returned unmoved.
  if (!GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &info)) return r;
  const RECT& work = info.rcWork;
  // The min moves the tip left by what passes the right edge, and the max stops it at the left
  // edge, so a tip wider than the work area keeps its beginning visible. In a work area from 0 to
  // 1920, a tip from 1900 to 2000 moves by -80 to 1820.
  const int dx = std::max<LONG>(std::min<LONG>(0, work.right - r.right), work.left - r.left);
  const int dy = std::max<LONG>(std::min<LONG>(0, work.bottom - r.bottom), work.top - r.top);
  OffsetRect(&r, dx, dy);
  return r;
}

SIZE TipTextExtent(HFONT font, const std::u16string& text, UINT format, int maxWidth) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return SIZE{0, 0};
  HGDIOBJ oldFont = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  RECT r{0, 0, maxWidth >= 0 ? maxWidth : 0, 0};
  // DrawTextW would otherwise wrap at the rectangle's width, which is 0 here.
  if (maxWidth < 0) format &= ~static_cast<UINT>(DT_WORDBREAK);
  // DT_CALCRECT draws nothing and only adjusts r, from which the size is taken.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT);
  SelectObject(dc, oldFont);
  DeleteDC(dc);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

bool TipPointerLeftEveryWindow() {
  // Without a GUI host this is false, and ToolTipCheckPointer goes by the cursor's position alone.
  return plat::ui::detail::GuiThreadHost() && !plat::ui::detail::MouseWindowUnderPointer();
}

void TipShowAt(HWND tip, const RECT& rect) {
  // A top-level window's place is the screen's, whoever owns it.
  ::SetWindowPos(tip, HWND_TOPMOST, rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  ::InvalidateRect(tip, nullptr, TRUE);
}

}  // namespace plat::ui::controls
