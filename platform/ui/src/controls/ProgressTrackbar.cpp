// The progress bar ("msctls_progress32") and the trackbar
// ("msctls_trackbar32"): each keeps its range and position as the real
// control does and shows them through its view (ControlViews.h); the
// trackbar takes the scrolling keys and tells its parent WM_HSCROLL or
// WM_VSCROLL with the TB_ codes. The up-down control is in UpDownControl.cpp.
// Error rule: messages answer as Windows does; nothing fails but a dead window.
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "controls/ControlViews.h"
#include "controls/ProgressStep.h"
#include "ui/CommonCtrls.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"

namespace plat::ui::controls {

namespace {

// The address of the key, not its value, picks out the attachment, so the progress bar and the
// trackbar each need an object of their own here.
const char kProgressKey = 0;
const char kTrackbarKey = 0;

// The ends are kept in the order they were given, so low may lie above high; the code that clamps
// pos puts them in order first.
struct ProgressState {
  int low = 0, high = 100, pos = 0, step = 10;
  bool marquee = false;
  COLORREF barColor = CLR_DEFAULT;
  COLORREF bkColor = CLR_DEFAULT;
};

struct TrackbarState {
  int low = 0, high = 100, pos = 0, line = 1, ticFrequency = 1;
  // -1: a fifth of the range, as Windows' default page.
  int page = -1;
  // The marks set one by one (TBM_SETTIC), beside the automatic ones.
  std::vector<int> tics;
  // A page of zero or more is taken as set; a negative one gives a fifth of the range, at least 1.
  // A range of 0 to 100 gives 20, and 0 to 3 gives 3 / 5 = 0, raised to 1 so that the page keys
  // still move.
  int Page() const { return page >= 0 ? page : std::max((high - low) / 5, 1); }
};

// The cast checks no type, so a key must be used with the one State it was attached with:
// kProgressKey with ProgressState, kTrackbarKey with TrackbarState. A null attachment stays null,
// and callers test for it.
template <class State>
std::shared_ptr<State> ProgressTrackbarOf(HWND hwnd, const char* key) {
  return std::static_pointer_cast<State>(plat::ui::GetWindowAttachment(hwnd, key));
}

template <class State>
bool ProgressTrackbarMake(HWND hwnd, const char* key) {
  return plat::ui::SetWindowAttachment(hwnd, key, std::make_shared<State>());
}

// ---- the progress bar
LRESULT ProgressSetRange(HWND hwnd, ProgressState& s, int low, int high) {
  // The answer packs the old ends into 16 bits each, so wider ends lose their upper bits here;
  // PBM_GETRANGE gives them whole.
  const LRESULT before = MAKELPARAM(s.low, s.high);
  s.low = low;
  s.high = high;
  // std::clamp needs its lower bound first, hence the min and max for a range given backwards.
  // Position 80 under a new range of 0 to 50 becomes 50.
  s.pos = std::clamp(s.pos, std::min(low, high), std::max(low, high));
  ControlViewChanged(hwnd);
  return before;
}

// Takes the wide type so that callers can add to a position without overflow; the clamp brings the
// sum back into int range before it is stored. Returns the position before the change.
LRESULT ProgressSetPos(HWND hwnd, ProgressState& s, long long pos) {
  const int before = s.pos;
  s.pos = static_cast<int>(std::clamp<long long>(pos, std::min(s.low, s.high), std::max(s.low, s.high)));
  ControlViewChanged(hwnd);
  return before;
}

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    // The state is attached before any other message needs it, and FALSE makes the window's
    // creation fail, so no progress bar lives on without one.
    if (!ProgressTrackbarMake<ProgressState>(hwnd, &kProgressKey)) return FALSE;
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  auto state = ProgressTrackbarOf<ProgressState>(hwnd, &kProgressKey);
  // Messages that come before WM_NCCREATE find no state yet and get the default handling.
  if (!state) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  ProgressState& s = *state;
  switch (msg) {
    case WM_CREATE:
      ControlViewCreated(hwnd, ControlKind::Progress);
      return 0;
    case PBM_SETRANGE:
      // LOWORD and HIWORD are unsigned, so this message can only set ends from 0 to 65535;
      // negative or larger ones need PBM_SETRANGE32.
      return ProgressSetRange(hwnd, s, LOWORD(lParam), HIWORD(lParam));
    case PBM_SETRANGE32:
      return ProgressSetRange(hwnd, s, static_cast<int>(wParam), static_cast<int>(lParam));
    case PBM_GETRANGE:
      // The structure is optional: with a null lParam only the single end chosen by wParam is
      // answered.
      if (auto* range = reinterpret_cast<PPBRANGE>(lParam)) *range = PBRANGE{s.low, s.high};
      return wParam ? s.low : s.high;
    case PBM_SETPOS:
      return ProgressSetPos(hwnd, s, static_cast<int>(wParam));
    case PBM_DELTAPOS:
      // The inner cast to int restores the sign of a negative delta, and the sum is made in long
      // long: position 5 with a delta of -10 gives -5, clamped to 0 in the default range.
      return ProgressSetPos(hwnd, s, static_cast<long long>(s.pos) + static_cast<int>(wParam));
    case PBM_GETPOS:
      return s.pos;
    case PBM_SETSTEP: {
      const int before = s.step;
      s.step = static_cast<int>(wParam);
      return before;
    }
    case PBM_STEPIT:
      // With the default range and step, position 95 goes to 105 and starts over at 5. A step
      // longer than the range can still land outside after that one turn, and ProgressSetPos then
      // clamps it: 0 plus 250 becomes 150, then 100.
      return ProgressSetPos(hwnd, s, ProgressStepped(s.pos, s.step, s.low, s.high));
    case PBM_SETBARCOLOR: {
      const COLORREF before = s.barColor;
      s.barColor = static_cast<COLORREF>(static_cast<uint32_t>(lParam));
      ControlViewChanged(hwnd);
      // Going through uint32_t keeps the upper half of a 64-bit result zero, so a colour with its
      // top bit set, such as CLR_DEFAULT, is not sign-extended.
      return static_cast<LRESULT>(static_cast<uint32_t>(before));
    }
    case PBM_SETBKCOLOR: {
      const COLORREF before = s.bkColor;
      s.bkColor = static_cast<COLORREF>(static_cast<uint32_t>(lParam));
      ControlViewChanged(hwnd);
      return static_cast<LRESULT>(static_cast<uint32_t>(before));
    }
    case PBM_SETMARQUEE:
      s.marquee = wParam != 0;
      ControlViewChanged(hwnd);
      return TRUE;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// ---- the trackbar
void TrackbarTell(HWND hwnd, UINT code, int pos) {
  HWND parent = ::GetParent(hwnd);
  if (!parent) return;
  const bool vertical = (::GetWindowLongPtrW(hwnd, GWL_STYLE) & TBS_VERT) != 0;
  // Only the two thumb codes carry a position, and MAKEWPARAM keeps just 16 bits of it; for the
  // other codes the parent has to ask with TBM_GETPOS.
  const bool thumb = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
  ::SendMessageW(parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, thumb ? pos : 0),
                 reinterpret_cast<LPARAM>(hwnd));
}

// All changes of position or range end here. Unlike the progress bar, a range whose high lies
// below its low counts as the single point low, which also holds while a program moves the two
// ends one message at a time: from 0 to 100, a new minimum of 200 puts the position at 200, and a
// maximum of 300 leaves it there.
LRESULT TrackbarSetPos(HWND hwnd, TrackbarState& s, long long pos) {
  s.pos = static_cast<int>(std::clamp<long long>(pos, s.low, std::max(s.low, s.high)));
  ControlViewChanged(hwnd);
  return 0;
}

// The marks between the ends, ascending: the automatic ones (TBS_AUTOTICKS,
// every frequency from the minimum) and those set one by one; a position
// marked both ways counts twice, as it does on Windows.
std::vector<int> TrackbarTics(HWND hwnd, const TrackbarState& s) {
  const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
  if (style & TBS_NOTICKS) return {};
  std::vector<int> tics = s.tics;
  // Both ends are left out: 0 to 10 with a frequency of 3 gives 3, 6 and 9. The frequency must be
  // at least 1 or the loop would not end, and the long long counter can step past the largest int.
  if (style & TBS_AUTOTICKS)
    for (long long at = static_cast<long long>(s.low) + s.ticFrequency; at < s.high; at += s.ticFrequency)
      tics.push_back(static_cast<int>(at));
  std::sort(tics.begin(), tics.end());
  return tics;
}

// The code and the new position a key gives, or false.
bool TrackbarKey(const TrackbarState& s, WPARAM key, UINT* code, long long* pos) {
  switch (key) {
    case VK_RIGHT: case VK_DOWN: *code = TB_LINEDOWN; *pos = static_cast<long long>(s.pos) + s.line; return true;
    case VK_LEFT: case VK_UP: *code = TB_LINEUP; *pos = static_cast<long long>(s.pos) - s.line; return true;
    case VK_NEXT: *code = TB_PAGEDOWN; *pos = static_cast<long long>(s.pos) + s.Page(); return true;
    case VK_PRIOR: *code = TB_PAGEUP; *pos = static_cast<long long>(s.pos) - s.Page(); return true;
    case VK_HOME: *code = TB_TOP; *pos = s.low; return true;
    case VK_END: *code = TB_BOTTOM; *pos = s.high; return true;
    default: return false;
  }
}

LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    if (!ProgressTrackbarMake<TrackbarState>(hwnd, &kTrackbarKey)) return FALSE;
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  auto state = ProgressTrackbarOf<TrackbarState>(hwnd, &kTrackbarKey);
  if (!state) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  TrackbarState& s = *state;
  switch (msg) {
    case WM_CREATE:
      ControlViewCreated(hwnd, ControlKind::Trackbar);
      return 0;
    case TBM_GETPOS: return s.pos;
    case TBM_GETRANGEMIN: return s.low;
    case TBM_GETRANGEMAX: return s.high;
    case TBM_SETPOS: return TrackbarSetPos(hwnd, s, static_cast<int>(lParam));
    case TBM_SETRANGE:
      s.low = LOWORD(lParam);
      s.high = HIWORD(lParam);
      return TrackbarSetPos(hwnd, s, s.pos);
    case TBM_SETRANGEMIN:
      s.low = static_cast<int>(lParam);
      return TrackbarSetPos(hwnd, s, s.pos);
    case TBM_SETRANGEMAX:
      s.high = static_cast<int>(lParam);
      return TrackbarSetPos(hwnd, s, s.pos);
    case TBM_SETTICFREQ:
      // Keeps the frequency positive, which the loop in TrackbarTics relies on.
      s.ticFrequency = std::max(static_cast<int>(wParam), 1);
      ControlViewChanged(hwnd);
      return 0;
    case TBM_SETTIC:
      if (lParam < s.low || lParam > s.high) return FALSE;
      s.tics.push_back(static_cast<int>(lParam));
      ControlViewChanged(hwnd);
      return TRUE;
    case TBM_CLEARTICS:
      s.tics.clear();
      ControlViewChanged(hwnd);
      return 0;
    case TBM_GETNUMTICS:
      if (::GetWindowLongPtrW(hwnd, GWL_STYLE) & TBS_NOTICKS) return 0;
      // The two marks at the ends are not in the list, so they are added: three marks between them
      // give 5.
      return static_cast<LRESULT>(TrackbarTics(hwnd, s).size()) + 2;
    case TBM_GETTIC: {
      const std::vector<int> tics = TrackbarTics(hwnd, s);
      // Indexes count the marks between the ends from 0; a negative index arrives as a huge
      // unsigned value and also gets -1.
      return wParam < tics.size() ? tics[wParam] : -1;
    }
    case TBM_SETPAGESIZE: {
      // The size in effect is answered, so an unset page reports the computed fifth; a negative
      // lParam brings that default back.
      const int before = s.Page();
      s.page = static_cast<int>(lParam);
      return before;
    }
    case TBM_GETPAGESIZE: return s.Page();
    case TBM_SETLINESIZE: {
      const int before = s.line;
      s.line = static_cast<int>(lParam);
      return before;
    }
    case TBM_GETLINESIZE: return s.line;
    case WM_KEYDOWN: {
      UINT code = 0;
      long long pos = 0;
      if (!TrackbarKey(s, wParam, &code, &pos)) break;
      // The position is stored before the parent is told, so a handler that sends TBM_GETPOS reads
      // the new one.
      TrackbarSetPos(hwnd, s, pos);
      TrackbarTell(hwnd, code, s.pos);
      return 0;
    }
    case WM_KEYUP: {
      UINT code = 0;
      long long pos = 0;
      // The key is looked up only to learn whether it is a scrolling key; its release ends the
      // movement and changes no position.
      if (!TrackbarKey(s, wParam, &code, &pos)) break;
      TrackbarTell(hwnd, TB_ENDTRACK, s.pos);
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    default: break;
  }
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// One WNDCLASSW serves both registrations, with only the procedure and the name changed in
// between.
void ProgressTrackbarRegister() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ProgressProc;
    wc.lpszClassName = PROGRESS_CLASSW;
    RegisterClassW(&wc);
    wc.lpfnWndProc = TrackbarProc;
    wc.lpszClassName = TRACKBAR_CLASSW;
    RegisterClassW(&wc);
  });
}

// The classes exist once the library is loaded, as the system's do.
const bool kProgressTrackbarRegistered = (ProgressTrackbarRegister(), true);

}  // namespace

// A window of another class has nothing under this key, so the answer is false and the view is
// left untouched.
bool GetProgressView(HWND hwnd, ProgressView* view) {
  auto state = ProgressTrackbarOf<ProgressState>(hwnd, &kProgressKey);
  if (!state || !view) return false;
  view->style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
  view->low = state->low;
  view->high = state->high;
  view->pos = state->pos;
  view->marquee = state->marquee;
  view->barColor = state->barColor;
  view->bkColor = state->bkColor;
  return true;
}

bool GetTrackbarView(HWND hwnd, TrackbarView* view) {
  auto state = ProgressTrackbarOf<TrackbarState>(hwnd, &kTrackbarKey);
  if (!state || !view) return false;
  view->style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
  view->low = state->low;
  view->high = state->high;
  view->pos = state->pos;
  view->page = state->Page();
  view->line = state->line;
  view->ticFrequency = state->ticFrequency;
  // Only the marks set one by one are copied; the automatic ones follow from the style, the range
  // and ticFrequency.
  view->tics = state->tics;
  return true;
}

// The parent hears the clamped position rather than the one passed in: 130 on a range of 0 to 100
// is told as 100. TB_ENDTRACK moves nothing, and TB_THUMBPOSITION is followed by a TB_ENDTRACK of
// its own, so the caller need not send one.
void TrackbarUserMoved(HWND hwnd, UINT code, int pos) {
  auto state = ProgressTrackbarOf<TrackbarState>(hwnd, &kTrackbarKey);
  if (!state) return;
  if (code != TB_ENDTRACK) TrackbarSetPos(hwnd, *state, pos);
  TrackbarTell(hwnd, code, state->pos);
  if (code == TB_THUMBPOSITION) TrackbarTell(hwnd, TB_ENDTRACK, state->pos);
}

}  // namespace plat::ui::controls
