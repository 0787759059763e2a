// The date and time picker ("SysDateTimePick32") and the month calendar
// ("SysMonthCal32"): each keeps its date, its range and its style's choices
// as the real control does and shows them through its view
// (ControlViews.h); what the user changes on the view comes back through
// DateTimeUserChanged and MonthCalUserSelected, which tell the parent.
// Error rule: messages answer as Windows does (FALSE or GDT_ERROR for a
// date that is not valid or lies outside the range); nothing else fails.
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

#include "controls/ControlViews.h"
#include "ui/DateTimeCtrls.h"
#include "ui/Dialogs.h"
#include "win32/Nls.h"
#include "win32/OleDateTime.h"
#include "win32/TimeZone.h"

namespace plat::ui::controls {

namespace {

const char kDateTimeKey = 0;
const char kMonthCalKey = 0;

// ---- what both controls share: dates, their order and the range
// A valid date with its day of the week set, or false.
bool DateTimeControlsCheck(const SYSTEMTIME& in, SYSTEMTIME* out) {
  // Windows' system times begin in 1601.
  if (in.wYear < 1601) return false;
  const COleDateTime date(in);
  if (date.GetStatus() != COleDateTime::valid) return false;
  SYSTEMTIME checked{};
  if (!date.GetAsSystemTime(checked)) return false;
  checked.wMilliseconds = in.wMilliseconds < 1000 ? in.wMilliseconds : 0;
  *out = checked;
  return true;
}

long long DateTimeControlsOrder(const SYSTEMTIME& t) {
  long long key = t.wYear;
  for (const WORD part : {t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond}) key = key * 100 + part;
  return key * 1000 + t.wMilliseconds;
}

SYSTEMTIME DateTimeControlsDayOf(SYSTEMTIME t) {
  t.wHour = t.wMinute = t.wSecond = t.wMilliseconds = 0;
  return t;
}

struct DateTimeControlsRange {
  DWORD limits = 0;
  SYSTEMTIME min{}, max{};

  bool Holds(const SYSTEMTIME& t) const {
    if ((limits & GDTR_MIN) && DateTimeControlsOrder(t) < DateTimeControlsOrder(min)) return false;
    if ((limits & GDTR_MAX) && DateTimeControlsOrder(t) > DateTimeControlsOrder(max)) return false;
    return true;
  }
  SYSTEMTIME Clamp(const SYSTEMTIME& t) const {
    if ((limits & GDTR_MIN) && DateTimeControlsOrder(t) < DateTimeControlsOrder(min)) return min;
    if ((limits & GDTR_MAX) && DateTimeControlsOrder(t) > DateTimeControlsOrder(max)) return max;
    return t;
  }
  // DTM_SETRANGE and MCM_SETRANGE: the limits the flags name (a limit not
  // named is lifted); a limit that is not a valid date refuses the whole.
  bool Set(WPARAM flags, const SYSTEMTIME* given, bool daysOnly) {
    DateTimeControlsRange next;
    for (int i = 0; i < 2; ++i) {
      const DWORD flag = i == 0 ? GDTR_MIN : GDTR_MAX;
      if (!(flags & flag)) continue;
      SYSTEMTIME& limit = i == 0 ? next.min : next.max;
      if (!given || !DateTimeControlsCheck(given[i], &limit)) return false;
      if (daysOnly) limit = DateTimeControlsDayOf(limit);
      next.limits |= flag;
    }
    *this = next;
    return true;
  }
  LRESULT Get(SYSTEMTIME* out) const {
    if (out) {
      out[0] = (limits & GDTR_MIN) ? min : SYSTEMTIME{};
      out[1] = (limits & GDTR_MAX) ? max : SYSTEMTIME{};
    }
    return limits;
  }
};

SYSTEMTIME DateTimeControlsNow() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  now.wMilliseconds = 0;
  return now;
}

LRESULT DateTimeControlsNotify(HWND hwnd, NMHDR* note, UINT code) {
  HWND parent = ::GetParent(hwnd);
  if (!parent) return 0;
  *note = NMHDR{hwnd, static_cast<UINT_PTR>(::GetWindowLongPtrW(hwnd, GWLP_ID)), code};
  return ::SendMessageW(parent, WM_NOTIFY, note->idFrom, reinterpret_cast<LPARAM>(note));
}

template <class State>
std::shared_ptr<State> DateTimeControlsOf(HWND hwnd, const char* key) {
  return std::static_pointer_cast<State>(plat::ui::GetWindowAttachment(hwnd, key));
}

// ---- the date and time picker
struct DateTimeState {
  SYSTEMTIME time = DateTimeControlsNow();
  bool none = false;
  DateTimeControlsRange range;
  // Empty: the locale's picture for the style.
  std::u16string format;
};

std::u16string DateTimeLocalePicture(LCTYPE type) {
  char16_t buffer[128] = {};
  if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 128) <= 0) return {};
  return buffer;
}

// The picture a style shows when no format is set, as Windows takes it
// from the user's locale.
std::u16string DateTimeStylePicture(LONG_PTR style) {
  if ((style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) return DateTimeLocalePicture(LOCALE_STIMEFORMAT);
  if ((style & DTS_SHORTDATECENTURYFORMAT) == DTS_SHORTDATECENTURYFORMAT) {
    std::u16string picture = DateTimeLocalePicture(LOCALE_SSHORTDATE);
    if (picture.find(u"yyyy") == std::u16string::npos) {
      const size_t at = picture.find(u"yy");
      if (at != std::u16string::npos) picture.replace(at, 2, u"yyyy");
    }
    return picture;
  }
  if (style & DTS_LONGDATEFORMAT) return DateTimeLocalePicture(LOCALE_SLONGDATE);
  return DateTimeLocalePicture(LOCALE_SSHORTDATE);
}

void DateTimeTell(HWND hwnd, const DateTimeState& s) {
  NMDATETIMECHANGE note{};
  note.dwFlags = s.none ? GDT_NONE : GDT_VALID;
  if (!s.none) note.st = s.time;
  DateTimeControlsNotify(hwnd, &note.nmhdr, DTN_DATETIMECHANGE);
}

LRESULT DateTimeSetTime(HWND hwnd, DateTimeState& s, WPARAM flag, const SYSTEMTIME* given) {
  if (flag == GDT_NONE) {
    // Only a picker with the check box can hold no date.
    if (!(::GetWindowLongPtrW(hwnd, GWL_STYLE) & DTS_SHOWNONE)) return FALSE;
    s.none = true;
    ControlViewChanged(hwnd);
    return TRUE;
  }
  SYSTEMTIME checked{};
  if (flag != GDT_VALID || !given || !DateTimeControlsCheck(*given, &checked) || !s.range.Holds(checked)) return FALSE;
  s.time = checked;
  s.none = false;
  ControlViewChanged(hwnd);
  return TRUE;
}

LRESULT CALLBACK DateTimeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    if (!plat::ui::SetWindowAttachment(hwnd, &kDateTimeKey, std::make_shared<DateTimeState>())) return FALSE;
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  auto state = DateTimeControlsOf<DateTimeState>(hwnd, &kDateTimeKey);
  if (!state) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  DateTimeState& s = *state;
  switch (msg) {
    case WM_CREATE:
      ControlViewCreated(hwnd, ControlKind::DateTime);
      return 0;
    case DTM_GETSYSTEMTIME: {
      auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (!out) return GDT_ERROR;
      // The date the view shows, typed and not yet ended, is the one read.
      ControlViewTakeTyped(hwnd);
      if (s.none) return GDT_NONE;
      *out = s.time;
      return GDT_VALID;
    }
    case DTM_SETSYSTEMTIME:
      return DateTimeSetTime(hwnd, s, wParam, reinterpret_cast<const SYSTEMTIME*>(lParam));
    case DTM_GETRANGE:
      return s.range.Get(reinterpret_cast<SYSTEMTIME*>(lParam));
    case DTM_SETRANGE:
      if (!s.range.Set(wParam, reinterpret_cast<const SYSTEMTIME*>(lParam), false)) return FALSE;
      s.time = s.range.Clamp(s.time);
      ControlViewChanged(hwnd);
      return TRUE;
    case DTM_SETFORMATW: {
      const auto* format = reinterpret_cast<LPCWSTR>(lParam);
      s.format = format ? std::u16string(format) : std::u16string();
      ControlViewChanged(hwnd);
      return TRUE;
    }
    case DTM_GETMONTHCAL:
      // The drop-down calendar is the view's own; none is a window.
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// ---- the month calendar
struct MonthCalState {
  SYSTEMTIME first = DateTimeControlsDayOf(DateTimeControlsNow());
  SYSTEMTIME last = first;
  int maxSelection = 7;
  DateTimeControlsRange range;
};

bool MonthCalMulti(HWND hwnd) { return (::GetWindowLongPtrW(hwnd, GWL_STYLE) & MCS_MULTISELECT) != 0; }

// The days a selection may span: first to last inclusive, in range.
bool MonthCalSelect(HWND hwnd, MonthCalState& s, const SYSTEMTIME& from, const SYSTEMTIME& to) {
  SYSTEMTIME first{}, last{};
  if (!DateTimeControlsCheck(from, &first) || !DateTimeControlsCheck(to, &last)) return false;
  first = DateTimeControlsDayOf(first);
  last = DateTimeControlsDayOf(last);
  if (DateTimeControlsOrder(last) < DateTimeControlsOrder(first)) std::swap(first, last);
  if (!s.range.Holds(first) || !s.range.Holds(last)) return false;
  const double days = static_cast<double>(COleDateTime(last)) - static_cast<double>(COleDateTime(first));
  if (days >= s.maxSelection) return false;
  s.first = first;
  s.last = last;
  ControlViewChanged(hwnd);
  return true;
}

LRESULT CALLBACK MonthCalProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    if (!plat::ui::SetWindowAttachment(hwnd, &kMonthCalKey, std::make_shared<MonthCalState>())) return FALSE;
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  auto state = DateTimeControlsOf<MonthCalState>(hwnd, &kMonthCalKey);
  if (!state) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  MonthCalState& s = *state;
  const auto* given = reinterpret_cast<const SYSTEMTIME*>(lParam);
  auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
  switch (msg) {
    case WM_CREATE:
      ControlViewCreated(hwnd, ControlKind::MonthCal);
      return 0;
    // A calendar of several days answers only through its range of days.
    case MCM_GETCURSEL:
      if (MonthCalMulti(hwnd) || !out) return FALSE;
      *out = s.first;
      return TRUE;
    case MCM_SETCURSEL:
      return !MonthCalMulti(hwnd) && given && MonthCalSelect(hwnd, s, *given, *given);
    case MCM_GETSELRANGE:
      if (!MonthCalMulti(hwnd) || !out) return FALSE;
      out[0] = s.first;
      out[1] = s.last;
      return TRUE;
    case MCM_SETSELRANGE:
      return MonthCalMulti(hwnd) && given && MonthCalSelect(hwnd, s, given[0], given[1]);
    case MCM_GETMAXSELCOUNT:
      return s.maxSelection;
    case MCM_SETMAXSELCOUNT:
      if (!MonthCalMulti(hwnd) || static_cast<int>(wParam) < 1) return FALSE;
      s.maxSelection = static_cast<int>(wParam);
      return TRUE;
    case MCM_GETRANGE:
      return s.range.Get(out);
    case MCM_SETRANGE: {
      if (!s.range.Set(wParam, given, true)) return FALSE;
      // The selection moves into the new range, keeping its length where it can.
      const SYSTEMTIME first = s.range.Clamp(s.first), last = s.range.Clamp(s.last);
      s.first = first;
      s.last = last;
      ControlViewChanged(hwnd);
      return TRUE;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

void DateTimeControlsRegister() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DateTimeProc;
    wc.lpszClassName = DATETIMEPICK_CLASSW;
    RegisterClassW(&wc);
    wc.lpfnWndProc = MonthCalProc;
    wc.lpszClassName = MONTHCAL_CLASSW;
    RegisterClassW(&wc);
  });
}

// The classes exist once the library is loaded, as the system's do.
const bool kDateTimeControlsRegistered = (DateTimeControlsRegister(), true);

}  // namespace

bool GetDateTimeView(HWND hwnd, DateTimeView* view) {
  auto state = DateTimeControlsOf<DateTimeState>(hwnd, &kDateTimeKey);
  if (!state || !view) return false;
  view->style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
  view->time = state->time;
  view->none = state->none;
  view->limits = state->range.limits;
  view->min = state->range.min;
  view->max = state->range.max;
  view->picture = state->format.empty() ? DateTimeStylePicture(view->style) : state->format;
  return true;
}

void DateTimeUserChanged(HWND hwnd, const SYSTEMTIME* time) {
  auto state = DateTimeControlsOf<DateTimeState>(hwnd, &kDateTimeKey);
  if (!state) return;
  DateTimeState& s = *state;
  const DateTimeState before = s;
  if (!time) {
    if (!(::GetWindowLongPtrW(hwnd, GWL_STYLE) & DTS_SHOWNONE)) return;
    s.none = true;
  } else {
    SYSTEMTIME checked{};
    if (!DateTimeControlsCheck(*time, &checked)) return;
    s.time = s.range.Clamp(checked);
    s.none = false;
  }
  ControlViewChanged(hwnd);
  if (s.none != before.none || (!s.none && DateTimeControlsOrder(s.time) != DateTimeControlsOrder(before.time)))
    DateTimeTell(hwnd, s);
}

bool GetMonthCalView(HWND hwnd, MonthCalView* view) {
  auto state = DateTimeControlsOf<MonthCalState>(hwnd, &kMonthCalKey);
  if (!state || !view) return false;
  view->style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
  view->first = state->first;
  view->last = state->last;
  view->limits = state->range.limits;
  view->min = state->range.min;
  view->max = state->range.max;
  return true;
}

void MonthCalUserSelected(HWND hwnd, const SYSTEMTIME& day) {
  auto state = DateTimeControlsOf<MonthCalState>(hwnd, &kMonthCalKey);
  SYSTEMTIME checked{};
  if (!state || !DateTimeControlsCheck(day, &checked)) return;
  MonthCalState& s = *state;
  const long long before = DateTimeControlsOrder(s.first), beforeLast = DateTimeControlsOrder(s.last);
  s.first = s.last = s.range.Clamp(DateTimeControlsDayOf(checked));
  ControlViewChanged(hwnd);
  NMSELCHANGE note{};
  note.stSelStart = s.first;
  note.stSelEnd = s.last;
  if (DateTimeControlsOrder(s.first) != before || DateTimeControlsOrder(s.last) != beforeLast)
    DateTimeControlsNotify(hwnd, &note.nmhdr, MCN_SELCHANGE);
  note.stSelStart = s.first;
  note.stSelEnd = s.last;
  DateTimeControlsNotify(hwnd, &note.nmhdr, MCN_SELECT);
}

}  // namespace plat::ui::controls
