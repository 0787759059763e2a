// The up-down control ("msctls_updown32"): its range, position, base,
// buddy and acceleration. Each step asks the parent UDN_DELTAPOS first (a
// nonzero answer keeps the position; the parent may change the delta),
// then moves within the range (UDS_WRAP: around it), writes the position
// into the buddy (UDS_SETBUDDYINT) and tells the parent WM_VSCROLL
// (UDS_HORZ: WM_HSCROLL) with SB_THUMBPOSITION; SB_ENDSCROLL follows when
// the arrow is let go. A held arrow steps on a timer, by the increment of
// the last acceleration entry whose seconds have passed.
// Error rule: messages answer as Windows does; nothing fails but a dead window.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "controls/ControlViews.h"
#include "ui/CommonCtrls.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "win32/Nls.h"

namespace plat::ui::controls {

namespace {

// Runs the up-down control: a window procedure over a state that is attached to the window under
// this variable's address, so the variable's value does not matter. The procedure gives each
// message to UpDownMessage first, which answers the UDM_ ones, and handles creation, timer and
// keys itself. Timer ticks, arrow keys and presses that come in through UpDownUserArrow all end in
// UpDownStep, which asks the parent, moves the position, writes the buddy and reports the scroll.
// The state is fetched from the window again after the parent was asked, because the parent's
// handler may have destroyed it.
const char kUpDownKey = 0;
// The timer of a held arrow, and its period.
constexpr UINT_PTR kUpDownRepeatTimer = 0x5544;
// Ten steps a second while an arrow is held; the acceleration table changes the size of a step,
// not this pace.
constexpr UINT kUpDownRepeatMs = 100;

// The range may run either way: lower may be the larger number, as it is by default, so code that
// needs a minimum has to sort the two ends first.
struct UpDownState {
  // Windows makes a new control with the range 100 (lower) to 0 (upper).
  int lower = 100, upper = 0, pos = 0, base = 10;
  HWND buddy = nullptr;
  // Pairs of seconds held and increment: steps of 1 at first, of 5 from two seconds on and of 20
  // from five.
  std::vector<UDACCEL> accel{{0, 1}, {2, 5}, {5, 20}};
  // The arrow held (0: none; +1 up, -1 down) and since when.
  int held = 0;
  std::chrono::steady_clock::time_point heldSince{};
};

// The caller shares ownership, so the state outlives the window for as long as the returned
// pointer is kept. Null means the window has no state attached.
std::shared_ptr<UpDownState> UpDownOf(HWND hwnd) {
  return std::static_pointer_cast<UpDownState>(plat::ui::GetWindowAttachment(hwnd, &kUpDownKey));
}

std::u16string UpDownText(HWND hwnd, const UpDownState& s) {
  if (s.base == 16) {
    char hex[16];
    // Padded to at least four digits: 255 shows as 0x00FF. Hexadecimal text gets no separators.
    std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(s.pos));
    return std::u16string(hex, hex + std::char_traits<char>::length(hex));
  }
  // Widened to long long before the sign is dropped, because the smallest int has no positive
  // counterpart in int.
  const std::string digits = std::to_string(s.pos < 0 ? -static_cast<long long>(s.pos) : s.pos);
  std::u16string grouped;
  char16_t separator[4]{};
  const bool group = !(::GetWindowLongPtrW(hwnd, GWL_STYLE) & UDS_NOTHOUSANDS) &&
                     GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, 4) > 0;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A separator goes in where a multiple of three digits remains. For 1234567 that is before
    // index 1 (six left) and index 4 (three left), giving 1,234,567 where the locale separates
    // with a comma.
    if (group && i > 0 && (digits.size() - i) % 3 == 0) grouped += separator;
    grouped += static_cast<char16_t>(digits[i]);
  }
  return (s.pos < 0 ? u"-" : u"") + grouped;
}

// The buddy's number (its separators skipped), or false.
bool UpDownBuddyNumber(const UpDownState& s, int* value) {
  const std::u16string text = ControlText(s.buddy);
  long long number = 0;
  bool digits = false, negative = false;
  size_t i = 0;
  // The 0x prefix is optional in base 16, and a lone "0x" is not taken as a prefix, so its x makes
  // the reading fail.
  if (s.base == 16 && text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) i = 2;
  if (i < text.size() && text[i] == u'-') negative = true, ++i;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    int digit = -1;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (s.base == 16 && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (s.base == 16 && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    else if (s.base == 10 && (c == u',' || c == u'.' || c == u' ' || c == 0xA0 || c == 0x202F)) continue;
    // One unexpected character rejects the whole text: "12a" in base 10 is no number, not 12.
    if (digit < 0) return false;
    number = number * s.base + digit;
    // Checked after each digit, so the long long cannot overflow however long the text is.
    if (number > 0x7FFFFFFFLL) return false;
    digits = true;
  }
  // Empty text, a lone minus sign or separators alone hold no digit and count as a failure, not as
  // zero.
  if (!digits) return false;
  *value = static_cast<int>(negative ? -number : number);
  return true;
}

void UpDownShowInBuddy(HWND hwnd, const UpDownState& s) {
  if (!s.buddy || !(::GetWindowLongPtrW(hwnd, GWL_STYLE) & UDS_SETBUDDYINT)) return;
  const std::u16string text = UpDownText(hwnd, s);
  ::SendMessageW(s.buddy, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

int UpDownClamp(const UpDownState& s, long long pos, bool wrap) {
  const int low = std::min(s.lower, s.upper), high = std::max(s.lower, s.upper);
  // Wrapping lands on the opposite end and drops the overshoot: in the range 0 to 100, 105 becomes
  // 0 and -3 becomes 100. Without wrap they become 100 and 0.
  if (wrap && pos > high) return low;
  if (wrap && pos < low) return high;
  return static_cast<int>(std::clamp<long long>(pos, low, high));
}

// Only SB_THUMBPOSITION carries the position, and it goes in the high word, so the parent sees its
// low 16 bits there.
void UpDownTellScroll(HWND hwnd, UINT code, int pos) {
  HWND parent = ::GetParent(hwnd);
  if (!parent) return;
  const bool horizontal = (::GetWindowLongPtrW(hwnd, GWL_STYLE) & UDS_HORZ) != 0;
  ::SendMessageW(parent, horizontal ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, code == SB_THUMBPOSITION ? pos : 0),
                 reinterpret_cast<LPARAM>(hwnd));
}

// One step towards the upper end (up) or the lower, by increment.
void UpDownStep(HWND hwnd, bool up, UINT increment) {
  auto state = UpDownOf(hwnd);
  if (!state) return;
  // Up means towards upper, not towards larger numbers. With the default range of 100 to 0, up
  // with increment 1 asks for a delta of -1.
  const int towardsUpper = state->upper >= state->lower ? 1 : -1;
  NMUPDOWN note{};
  note.hdr.hwndFrom = hwnd;
  note.hdr.idFrom = static_cast<UINT_PTR>(::GetWindowLongPtrW(hwnd, GWLP_ID));
  note.hdr.code = UDN_DELTAPOS;
  note.iPos = state->pos;
  note.iDelta = (up ? towardsUpper : -towardsUpper) * static_cast<int>(increment);
  HWND parent = ::GetParent(hwnd);
  // The note is passed by address, so a delta the parent writes into it is the one used below. Any
  // nonzero answer ends the step with no buddy text and no scroll message. With no parent, the
  // step goes ahead unasked.
  if (parent && ::SendMessageW(parent, WM_NOTIFY, note.hdr.idFrom, reinterpret_cast<LPARAM>(&note))) return;
  state = UpDownOf(hwnd);
  if (!state) return;
  const bool wrap = (::GetWindowLongPtrW(hwnd, GWL_STYLE) & UDS_WRAP) != 0;
  // Added as long long so that a large delta cannot overflow before the clamp brings the sum back
  // into the range.
  state->pos = UpDownClamp(*state, static_cast<long long>(state->pos) + note.iDelta, wrap);
  UpDownShowInBuddy(hwnd, *state);
  UpDownTellScroll(hwnd, SB_THUMBPOSITION, state->pos);
}

UINT UpDownIncrement(const UpDownState& s) {
  const auto held = std::chrono::steady_clock::now() - s.heldSince;
  UINT increment = s.accel.empty() ? 1 : s.accel.front().nInc;
  // No break, so the last entry that qualifies wins and the table has to be in ascending seconds.
  // With the default table, three seconds held gives 5. The first entry serves even before its own
  // seconds have passed, and an empty table steps by 1.
  for (const UDACCEL& a : s.accel)
    if (held >= std::chrono::seconds(a.nSec)) increment = a.nInc;
  return increment;
}

// UDS_ALIGNRIGHT and UDS_ALIGNLEFT: the control sits on the buddy's edge
// and the buddy gives up the room.
void UpDownAlign(HWND hwnd, HWND buddy) {
  const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
  if (!buddy || !(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
  RECT self{}, at{};
  ::GetWindowRect(hwnd, &self);
  ::GetWindowRect(buddy, &at);
  // The buddy's screen position is turned into its parent's coordinates, which MoveWindow takes
  // for a child window. Both moves use it, so the control and the buddy need the same parent.
  POINT origin{at.left, at.top};
  ::ScreenToClient(::GetParent(buddy), &origin);
  // The control keeps its width and takes the buddy's height. For a buddy 100 wide at x 10 and a
  // control 16 wide, the buddy shrinks to 84; aligned right, the control goes to 94, aligned left,
  // it takes 10 and the buddy moves to 26. If both styles are set, right wins.
  const int width = self.right - self.left, height = at.bottom - at.top, buddyWidth = at.right - at.left - width;
  const bool right = (style & UDS_ALIGNRIGHT) != 0;
  ::MoveWindow(buddy, origin.x + (right ? 0 : width), origin.y, buddyWidth, height, TRUE);
  ::MoveWindow(hwnd, right ? origin.x + buddyWidth : origin.x, origin.y, width, height, TRUE);
}

LRESULT UpDownSetBuddy(HWND hwnd, UpDownState& s, HWND buddy) {
  HWND before = s.buddy;
  // Stored before the text is written, since UpDownShowInBuddy writes to the buddy in the state. A
  // null buddy skips both the alignment and the text.
  s.buddy = buddy;
  UpDownAlign(hwnd, buddy);
  UpDownShowInBuddy(hwnd, s);
  return reinterpret_cast<LRESULT>(before);
}

// The position, read back from the buddy when it shows it.
int UpDownPosition(HWND hwnd, UpDownState& s, bool* failed) {
  *failed = false;
  if (!s.buddy || !(::GetWindowLongPtrW(hwnd, GWL_STYLE) & UDS_SETBUDDYINT)) return s.pos;
  int value = 0;
  // Unreadable text keeps the last known position and only raises failed, so the caller still gets
  // a usable number.
  if (!UpDownBuddyNumber(s, &value)) {
    *failed = true;
    return s.pos;
  }
  // What the user typed becomes the position, held to the range: 250 in a range of 0 to 100 reads
  // as 100. The buddy's text is not rewritten here.
  s.pos = UpDownClamp(s, value, false);
  return s.pos;
}

LRESULT UpDownMessage(HWND hwnd, UpDownState& s, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  bool failed = false;
  switch (msg) {
    case UDM_SETRANGE:
      // The upper end is in the low word. The casts to short keep negative ends: 0xFFFF is -1, not
      // 65535. A new range leaves the position alone until it is next set, stepped or read from
      // the buddy.
      s.upper = static_cast<short>(LOWORD(lParam));
      s.lower = static_cast<short>(HIWORD(lParam));
      return 0;
    case UDM_GETRANGE: return MAKELPARAM(s.upper, s.lower);
    case UDM_SETRANGE32:
      s.lower = static_cast<int>(wParam);
      s.upper = static_cast<int>(lParam);
      return 0;
    case UDM_GETRANGE32:
      if (wParam) *reinterpret_cast<int*>(wParam) = s.lower;
      if (lParam) *reinterpret_cast<int*>(lParam) = s.upper;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      const int before = s.pos;
      // UDM_SETPOS carries a signed 16-bit value in the low word, UDM_SETPOS32 a full int. Setting
      // never wraps, even with UDS_WRAP.
      s.pos = UpDownClamp(s, msg == UDM_SETPOS ? static_cast<short>(LOWORD(lParam)) : static_cast<int>(lParam), false);
      UpDownShowInBuddy(hwnd, s);
      return before;
    }
    case UDM_GETPOS: {
      const int pos = UpDownPosition(hwnd, s, &failed);
      // The low word holds the position, the high word is 1 when the buddy's text could not be
      // read.
      return MAKELPARAM(pos, failed ? 1 : 0);
    }
    case UDM_GETPOS32: {
      const int pos = UpDownPosition(hwnd, s, &failed);
      if (lParam) *reinterpret_cast<BOOL*>(lParam) = failed ? TRUE : FALSE;
      return pos;
    }
    case UDM_SETBUDDY: return UpDownSetBuddy(hwnd, s, reinterpret_cast<HWND>(wParam));
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(s.buddy);
    case UDM_SETACCEL: {
      const auto* accel = reinterpret_cast<const UDACCEL*>(lParam);
      if (!accel || wParam == 0) return FALSE;
      // The entries are copied, so the caller's array may go away afterwards.
      s.accel.assign(accel, accel + wParam);
      return TRUE;
    }
    case UDM_GETACCEL: {
      auto* out = reinterpret_cast<UDACCEL*>(lParam);
      const size_t n = std::min<size_t>(wParam, s.accel.size());
      if (out) std::copy_n(s.accel.begin(), n, out);
      // Answers with the full number of entries even when fewer were copied, so a caller can learn
      // the size it needs.
      return static_cast<LRESULT>(s.accel.size());
    }
    case UDM_SETBASE: {
      // Zero means refused; it cannot be mistaken for an earlier base, which is 10 or 16.
      if (wParam != 10 && wParam != 16) return 0;
      const int before = s.base;
      s.base = static_cast<int>(wParam);
      UpDownShowInBuddy(hwnd, s);
      return before;
    }
    case UDM_GETBASE: return s.base;
    default:
      *handled = false;
      return 0;
  }
}

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    // The state is attached at the window's first creation message so that WM_CREATE already finds
    // it; FALSE stops the creation when attaching fails.
    if (!plat::ui::SetWindowAttachment(hwnd, &kUpDownKey, std::make_shared<UpDownState>())) return FALSE;
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  auto state = UpDownOf(hwnd);
  // Messages that reach the window while no state is attached get the default handling.
  if (!state) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  bool handled = false;
  const LRESULT answer = UpDownMessage(hwnd, *state, msg, wParam, lParam, &handled);
  if (handled) return answer;
  switch (msg) {
    case WM_CREATE:
      // UDS_AUTOBUDDY: the window before it in the z-order.
      if (::GetWindowLongPtrW(hwnd, GWL_STYLE) & UDS_AUTOBUDDY)
        UpDownSetBuddy(hwnd, *state, ::GetWindow(hwnd, GW_HWNDPREV));
      ControlViewCreated(hwnd, ControlKind::UpDown);
      return 0;
    case WM_TIMER:
      // A tick still in the queue when the arrow is released finds held at 0 and takes no step.
      if (wParam != kUpDownRepeatTimer || !state->held) break;
      UpDownStep(hwnd, state->held > 0, UpDownIncrement(*state));
      return 0;
    case WM_KEYDOWN:
      if (!(::GetWindowLongPtrW(hwnd, GWL_STYLE) & UDS_ARROWKEYS) || (wParam != VK_UP && wParam != VK_DOWN)) break;
      // Keys use the first increment however long they are held, because only an arrow press sets
      // heldSince.
      UpDownStep(hwnd, wParam == VK_UP, state->accel.empty() ? 1 : state->accel.front().nInc);
      return 0;
    case WM_KEYUP:
      if (wParam == VK_UP || wParam == VK_DOWN) UpDownTellScroll(hwnd, SB_ENDSCROLL, state->pos);
      return 0;
    case WM_DESTROY:
      ::KillTimer(hwnd, kUpDownRepeatTimer);
      break;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

void UpDownRegister() {
  // The flag makes a repeated call harmless, so the class is registered once.
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = UpDownProc;
    wc.lpszClassName = UPDOWN_CLASSW;
    RegisterClassW(&wc);
  });
}

// The class exists once the library is loaded, as the system's does.
const bool kUpDownRegistered = (UpDownRegister(), true);

}  // namespace

void UpDownUserArrow(HWND hwnd, bool up, bool press) {
  auto state = UpDownOf(hwnd);
  if (!state) return;
  if (!press) {
    // A release with no arrow held tells nothing, so SB_ENDSCROLL is sent once for each press.
    if (!state->held) return;
    state->held = 0;
    ::KillTimer(hwnd, kUpDownRepeatTimer);
    UpDownTellScroll(hwnd, SB_ENDSCROLL, state->pos);
    return;
  }
  state->held = up ? 1 : -1;
  // Set before the increment is worked out, so the first step of a new press starts at the head of
  // the table, not where the last press left off.
  state->heldSince = std::chrono::steady_clock::now();
  UpDownStep(hwnd, up, UpDownIncrement(*state));
  ::SetTimer(hwnd, kUpDownRepeatTimer, kUpDownRepeatMs, nullptr);
}

}  // namespace plat::ui::controls
