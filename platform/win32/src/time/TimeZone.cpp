// System time, file times and time zones over the C library's zone data.
//
// With no zone given, conversions use the offset the C library's zone (TZ,
// else /etc/localtime) has at that very instant, so a date across a
// daylight-saving change is converted by its own rule. A given
// TIME_ZONE_INFORMATION is applied by its own bias and yearly rules, as
// Windows applies it.
//
// A local time that a change makes ambiguous (the repeated hour in autumn)
// or skips (the missing hour in spring) is taken as daylight time, as
// Windows does: its comparison with the transition dates counts both hours
// as inside the daylight period.
#include "win32/TimeZone.h"

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "time/CivilDate.h"
#include "win32/WinError.h"

namespace {

using namespace plat::detail;

constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kMsPerMinute = 60 * kMsPerSecond;
constexpr int64_t kMsPerDay = 86400 * kMsPerSecond;
constexpr int64_t kTicksPerMs = 10000;
// FILETIME counts 100 ns ticks from 1601-01-01; its largest value.
constexpr uint64_t kMaxFileTime = 0x7FFFFFFFFFFFFFFFull;
constexpr int64_t kFileTimeEpochMs = kFileTimeEpochDays * kMsPerDay;

bool IsValidSystemTime(const SYSTEMTIME& st) {
  return st.wYear >= 1601 && st.wYear <= 30827 && IsValidCivilDate(st.wYear, st.wMonth, st.wDay) && st.wHour < 24 &&
         st.wMinute < 60 && st.wSecond < 60 && st.wMilliseconds < 1000;
}

// Milliseconds since 1970-01-01 of the fields, read as they stand (no zone).
int64_t ToMs(const SYSTEMTIME& st) {
  return DaysFromCivil(st.wYear, st.wMonth, st.wDay) * kMsPerDay +
         ((st.wHour * 60 + st.wMinute) * 60 + st.wSecond) * kMsPerSecond + st.wMilliseconds;
}

SYSTEMTIME FromMs(int64_t ms) {
  const int64_t days = FloorDiv(ms, kMsPerDay);
  int64_t rest = ms - days * kMsPerDay;
  const CivilDate c = CivilFromDays(days);
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(c.year);
  st.wMonth = static_cast<WORD>(c.month);
  st.wDay = static_cast<WORD>(c.day);
  st.wDayOfWeek = static_cast<WORD>(WeekdayFromDays(days));
  st.wHour = static_cast<WORD>(rest / (3600 * kMsPerSecond));
  rest %= 3600 * kMsPerSecond;
  st.wMinute = static_cast<WORD>(rest / kMsPerMinute);
  rest %= kMsPerMinute;
  st.wSecond = static_cast<WORD>(rest / kMsPerSecond);
  st.wMilliseconds = static_cast<WORD>(rest % kMsPerSecond);
  return st;
}

// The years a SYSTEMTIME can hold, in milliseconds since 1970.
bool InSystemTimeRange(int64_t ms) {
  return ms >= DaysFromCivil(1601, 1, 1) * kMsPerDay && ms < DaysFromCivil(30828, 1, 1) * kMsPerDay;
}

struct ZoneAt {
  int64_t offsetSeconds;  // local = UTC + offset
  bool isDst;
  const char* abbreviation;
};

ZoneAt RawZoneAt(int64_t utcSeconds) {
  const time_t t = static_cast<time_t>(utcSeconds);
  struct tm tm {};
  if (!localtime_r(&t, &tm)) return {0, false, "UTC"};
  return {tm.tm_gmtoff, tm.tm_isdst > 0, tm.tm_zone ? tm.tm_zone : ""};
}

bool IsLocalMeanTime(const ZoneAt& z) { return std::strcmp(z.abbreviation, "LMT") == 0; }

// The C library's zone at one instant (seconds since 1970, UTC). Before a
// zone's first standard time the zone data answer the local mean time of
// the city (+00:53:28 in Berlin), which no Windows zone knows; such instants
// take the first standard time of the zone instead.
ZoneAt ZoneAtInstant(int64_t utcSeconds) {
  const ZoneAt z = RawZoneAt(utcSeconds);
  if (!IsLocalMeanTime(z)) return z;
  int64_t lo = utcSeconds, hi = utcSeconds + 86400;
  while (IsLocalMeanTime(RawZoneAt(hi))) {
    lo = hi;
    hi += (hi - utcSeconds) * 2;
    if (hi - utcSeconds > int64_t{3000} * 366 * 86400) return z;  // no standard time in sight
  }
  while (hi - lo > 1) {
    const int64_t mid = lo + (hi - lo) / 2;
    (IsLocalMeanTime(RawZoneAt(mid)) ? lo : hi) = mid;
  }
  return RawZoneAt(hi);
}

int64_t RawOffsetAt(int64_t utcSeconds) { return ZoneAtInstant(utcSeconds).offsetSeconds; }

// The computer's zone: the C library's set-up (tzset) and the offsets it
// gave, kept as spans of seconds over which the offset stays the same, so
// that a conversion costs a look-up in place of the library's, whose own
// search of the zone's transitions and filling of a struct tm were the cost
// of converting a catalogue's worth of file times.
//
// A span is learnt an hour at a time: both ends of the hour read from the
// library and, where they differ, the second the offset changes searched
// out, so a span ends exactly at a transition. This reads an offset that
// changes and changes back within one hour as unchanged; no zone's data has
// such a pair.
class ComputerZone {
 public:
  static ComputerZone& Get() {
    static ComputerZone* const zone = new ComputerZone;  // never destroyed: conversions may come late in the exit
    return *zone;
  }

  void SetUp() {
    std::unique_lock lock(m_mutex);
    SetUpHeld();
  }

  void Reset() {
    std::unique_lock lock(m_mutex);
    SetUpHeld(true);
  }

  // A kept span and a zone set up as the library's is read under the
  // shared lock: a page of file times converted on a hundred threads at
  // once queued for the lock one conversion at a time.
  int64_t OffsetAt(int64_t utcSeconds) {
    {
      std::shared_lock lock(m_mutex);
      if (SetUpAlready())
        if (const std::optional<int64_t> known = Known(utcSeconds)) return *known;
    }
    std::unique_lock lock(m_mutex);
    SetUpHeld();
    if (const std::optional<int64_t> known = Known(utcSeconds)) return *known;
    return Learn(utcSeconds);
  }

  uint64_t Generation() {
    {
      std::shared_lock lock(m_mutex);
      if (SetUpAlready()) return m_generation;
    }
    std::unique_lock lock(m_mutex);
    SetUpHeld();
    return m_generation;
  }

 private:
  static constexpr int64_t kSpanStep = 3600;
  // A catalogue's dates over centuries stay far below this; a walk over
  // more scattered instants starts the table afresh.
  static constexpr size_t kMaxSpans = 1 << 16;

  struct Span {
    int64_t end;  // exclusive
    int64_t offsetSeconds;
  };

  // The environment is read (tzset reads TZ) only at the first use and when
  // the zone is set up again on purpose (ResetComputerZone), never on the
  // way of a conversion: another thread's setenv of a new name moves and
  // frees the array a getenv walks, and a web engine starting in the process
  // sets its variables while the folder monitor stamps its events. A tzset
  // someone else made since, with other names, offset or daylight rule,
  // is taken up from the library's globals, which it sets under its lock.
  void SetUpHeld(bool again = false) {
    if (m_done && !again && SameLibraryZone()) return;
    if (!m_done || again) tzset();
    m_done = true;
    if (again || m_generation == 0 || !SameLibraryZone()) {
      m_spans.clear();
      ++m_generation;
      m_names[0] = tzname[0];
      m_names[1] = tzname[1];
      m_offset = timezone;
      m_daylight = daylight;
    }
  }

  // What SetUpHeld would leave as it is, read under either lock.
  bool SetUpAlready() const { return m_done && SameLibraryZone(); }

  // Another thread's localtime_r rewrites the library's names under the
  // library's own lock, which this reads without: it sets both to null, then
  // to the names of the instant it converts. A null name is such a
  // conversion half done, not another zone. Read as a change, it sent every
  // conversion of that moment to the exclusive lock, and each second's first
  // local time on a hundred threads held the others up for milliseconds.
  bool SameLibraryZone() const {
    const char* const standardName = tzname[0];
    const char* const daylightName = tzname[1];
    if (!standardName || !daylightName) return m_done;
    return m_names[0] == standardName && m_names[1] == daylightName && m_offset == timezone && m_daylight == daylight;
  }

  std::optional<int64_t> Known(int64_t utcSeconds) const {
    auto it = m_spans.upper_bound(utcSeconds);
    if (it == m_spans.begin()) return std::nullopt;
    --it;
    if (utcSeconds >= it->second.end) return std::nullopt;
    return it->second.offsetSeconds;
  }

  // The hour around the instant, read from the library and kept.
  int64_t Learn(int64_t utcSeconds) {
    const int64_t begin = FloorDiv(utcSeconds, kSpanStep) * kSpanStep;
    const int64_t end = begin + kSpanStep;
    const int64_t first = RawOffsetAt(begin);
    const int64_t last = RawOffsetAt(end);
    if (first == last) {
      Add(begin, end, first);
      return first;
    }
    int64_t lo = begin, hi = end;  // the offset at lo is first, at hi another
    while (hi - lo > 1) {
      const int64_t mid = lo + (hi - lo) / 2;
      (RawOffsetAt(mid) == first ? lo : hi) = mid;
    }
    // A third offset inside the hour: the hour is not kept.
    if (RawOffsetAt(hi) != last) return RawOffsetAt(utcSeconds);
    Add(begin, hi, first);
    Add(hi, end, last);
    return utcSeconds < hi ? first : last;
  }

  // A span next to no kept one, joined to its neighbours of the same offset.
  void Add(int64_t begin, int64_t end, int64_t offsetSeconds) {
    if (m_spans.size() >= kMaxSpans) m_spans.clear();
    auto next = m_spans.lower_bound(begin);
    if (next != m_spans.end() && next->first == end && next->second.offsetSeconds == offsetSeconds) {
      end = next->second.end;
      next = m_spans.erase(next);
    }
    if (next != m_spans.begin()) {
      auto previous = std::prev(next);
      if (previous->second.end == begin && previous->second.offsetSeconds == offsetSeconds) {
        previous->second.end = end;
        return;
      }
    }
    m_spans.emplace_hint(next, begin, Span{end, offsetSeconds});
  }

  std::shared_mutex m_mutex;
  bool m_done = false;
  const char* m_names[2] = {nullptr, nullptr};
  long m_offset = 0;
  int m_daylight = 0;
  std::map<int64_t, Span> m_spans;  // by first second
  // Counts the zones set up: a new one whenever the spans go for a change of zone.
  uint64_t m_generation = 0;
};

void ZoneSetUp() { ComputerZone::Get().SetUp(); }

int64_t OffsetAt(int64_t utcSeconds) { return ComputerZone::Get().OffsetAt(utcSeconds); }

int64_t UtcMsToLocalMs(int64_t utcMs) { return utcMs + OffsetAt(FloorDiv(utcMs, kMsPerSecond)) * kMsPerSecond; }

// Local wall time to UTC by the offsets in force around it. Offsets never
// reach a day, so the offsets a day before and after (and at) the wall time
// read as UTC cover every candidate.
int64_t LocalMsToUtcMs(int64_t localMs) {
  const int64_t wall = FloorDiv(localMs, kMsPerSecond);
  const int64_t candidates[3] = {OffsetAt(wall - 86400), OffsetAt(wall), OffsetAt(wall + 86400)};
  std::optional<int64_t> best;     // largest offset that maps back to this wall time
  int64_t largest = candidates[0];  // for a skipped wall time
  for (int64_t off : candidates) {
    largest = std::max(largest, off);
    if (OffsetAt(wall - off) == off && (!best || off > *best)) best = off;
  }
  return localMs - (best ? *best : largest) * kMsPerSecond;
}

// ---- the day-in-month rules of a TIME_ZONE_INFORMATION ----------------------

// The wall time of a transition rule in the given year: wYear 0 is the
// "day-in-month" form (wDay = week 1..5 of wDayOfWeek in wMonth, 5 the last),
// any other wYear an absolute date.
int64_t RuleWallMs(const SYSTEMTIME& rule, int64_t year) {
  int64_t day;
  if (rule.wYear != 0) {
    day = DaysFromCivil(rule.wYear, rule.wMonth, std::clamp<int>(rule.wDay, 1, DaysInMonth(rule.wYear, rule.wMonth)));
  } else {
    const int64_t first = DaysFromCivil(year, rule.wMonth, 1);
    const int firstDow = WeekdayFromDays(first);
    int d = 1 + ((rule.wDayOfWeek % 7) - firstDow + 7) % 7;
    d += (std::clamp<int>(rule.wDay, 1, 5) - 1) * 7;
    while (d > DaysInMonth(year, rule.wMonth)) d -= 7;
    day = first + d - 1;
  }
  return day * kMsPerDay + ((rule.wHour * 60 + rule.wMinute) * 60 + rule.wSecond) * kMsPerSecond + rule.wMilliseconds;
}

bool HasDaylightRule(const TIME_ZONE_INFORMATION& tz) {
  return tz.StandardDate.wMonth >= 1 && tz.StandardDate.wMonth <= 12 && tz.DaylightDate.wMonth >= 1 &&
         tz.DaylightDate.wMonth <= 12;
}

int64_t YearOfMs(int64_t ms) { return CivilFromDays(FloorDiv(ms, kMsPerDay)).year; }

// Daylight time by the rules, for a local wall time (isLocal) or a UTC time.
// DaylightDate is written in local standard time, StandardDate in local
// daylight time.
bool InDaylight(const TIME_ZONE_INFORMATION& tz, int64_t ms, bool isLocal) {
  const int64_t year = YearOfMs(isLocal ? ms : ms - int64_t{tz.Bias} * kMsPerMinute);
  int64_t begin = RuleWallMs(tz.DaylightDate, year);
  int64_t end = RuleWallMs(tz.StandardDate, year);
  if (!isLocal) {
    begin += int64_t{tz.Bias + tz.StandardBias} * kMsPerMinute;
    end += int64_t{tz.Bias + tz.DaylightBias} * kMsPerMinute;
  }
  if (begin < end) return begin <= ms && ms < end;
  return !(end <= ms && ms < begin);  // southern hemisphere: daylight spans the new year
}

LONG BiasMinutes(const TIME_ZONE_INFORMATION& tz, int64_t ms, bool isLocal) {
  if (!HasDaylightRule(tz)) return tz.Bias;
  return tz.Bias + (InDaylight(tz, ms, isLocal) ? tz.DaylightBias : tz.StandardBias);
}

// ---- FILETIME ------------------------------------------------------------------

uint64_t FileTimeValue(const FILETIME& ft) {
  return (uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
}

void SetFileTimeValue(FILETIME& ft, uint64_t v) {
  ft.dwLowDateTime = static_cast<DWORD>(v & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
}

int64_t NowMs() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t{ts.tv_sec} * kMsPerSecond + ts.tv_nsec / 1000000;
}

// ---- GetTimeZoneInformation ---------------------------------------------------

void CopyName(WCHAR (&dst)[32], const char* name) {
  size_t i = 0;
  for (; name && name[i] && i < 31; ++i) dst[i] = static_cast<unsigned char>(name[i]);
  for (; i < 32; ++i) dst[i] = 0;
}

struct Transition {
  int64_t utcSeconds;  // first second of the new offset
  ZoneAt before;
  ZoneAt after;
};

// The offset changes in the year around `year` (UTC), found by a daily scan
// and narrowed to the second.
std::vector<Transition> TransitionsInYear(int64_t year) {
  std::vector<Transition> out;
  const int64_t from = DaysFromCivil(year, 1, 1) * 86400;
  const int64_t to = DaysFromCivil(year + 1, 1, 1) * 86400;
  ZoneAt prev = ZoneAtInstant(from);
  for (int64_t t = from + 86400; t <= to; t += 86400) {
    const ZoneAt cur = ZoneAtInstant(t);
    if (cur.offsetSeconds != prev.offsetSeconds || cur.isDst != prev.isDst) {
      int64_t lo = t - 86400, hi = t;  // zone at lo is prev, at hi is cur
      while (hi - lo > 1) {
        const int64_t mid = lo + (hi - lo) / 2;
        const ZoneAt z = ZoneAtInstant(mid);
        if (z.offsetSeconds == prev.offsetSeconds && z.isDst == prev.isDst)
          lo = mid;
        else
          hi = mid;
      }
      out.push_back({hi, prev, cur});
    }
    prev = cur;
  }
  return out;
}

// A transition as Windows writes it: the day-in-month form of its wall time
// in the offset before it.
SYSTEMTIME RuleOf(const Transition& tr) {
  const SYSTEMTIME wall = FromMs((tr.utcSeconds + tr.before.offsetSeconds) * kMsPerSecond);
  SYSTEMTIME rule{};
  rule.wMonth = wall.wMonth;
  rule.wDayOfWeek = wall.wDayOfWeek;
  rule.wDay = static_cast<WORD>(wall.wDay + 7 > DaysInMonth(wall.wYear, wall.wMonth) ? 5 : (wall.wDay - 1) / 7 + 1);
  rule.wHour = wall.wHour;
  rule.wMinute = wall.wMinute;
  rule.wSecond = wall.wSecond;
  return rule;
}

}  // namespace

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION tzi) {
  if (!tzi) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return TIME_ZONE_ID_INVALID;
  }
  ZoneSetUp();
  const int64_t now = FloorDiv(NowMs(), kMsPerSecond);
  const ZoneAt zoneNow = ZoneAtInstant(now);
  const int64_t year = YearOfMs((now + zoneNow.offsetSeconds) * kMsPerSecond);
  *tzi = TIME_ZONE_INFORMATION{};

  // The daylight period is the one the C library marks as such; a zone whose
  // data marks winter as daylight (negative daylight saving) is read the
  // Windows way round, the larger offset being daylight time.
  const Transition* toDaylight = nullptr;
  const Transition* toStandard = nullptr;
  const std::vector<Transition> transitions = TransitionsInYear(year);
  std::optional<int64_t> stdOff, dstOff;
  for (const Transition& tr : transitions) {
    if (tr.after.isDst != tr.before.isDst) {
      const ZoneAt& dst = tr.after.isDst ? tr.after : tr.before;
      const ZoneAt& std = tr.after.isDst ? tr.before : tr.after;
      stdOff = std.offsetSeconds;
      dstOff = dst.offsetSeconds;
    }
  }
  if (stdOff && dstOff && *stdOff != *dstOff) {
    const bool swapped = *dstOff < *stdOff;
    if (swapped) std::swap(stdOff, dstOff);
    for (const Transition& tr : transitions) {
      if (tr.after.offsetSeconds == *dstOff && tr.before.offsetSeconds == *stdOff && !toDaylight) toDaylight = &tr;
      if (tr.after.offsetSeconds == *stdOff && tr.before.offsetSeconds == *dstOff && !toStandard) toStandard = &tr;
    }
  }
  if (!toDaylight || !toStandard) {
    tzi->Bias = static_cast<LONG>(-zoneNow.offsetSeconds / 60);
    CopyName(tzi->StandardName, zoneNow.abbreviation);
    CopyName(tzi->DaylightName, zoneNow.abbreviation);
    return TIME_ZONE_ID_UNKNOWN;
  }
  tzi->Bias = static_cast<LONG>(-*stdOff / 60);
  tzi->StandardBias = 0;
  tzi->DaylightBias = static_cast<LONG>(-(*dstOff - *stdOff) / 60);
  tzi->StandardDate = RuleOf(*toStandard);
  tzi->DaylightDate = RuleOf(*toDaylight);
  CopyName(tzi->StandardName, toStandard->after.abbreviation);
  CopyName(tzi->DaylightName, toDaylight->after.abbreviation);
  return zoneNow.offsetSeconds == *dstOff ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

ULONGLONG GetComputerZoneGeneration() { return ComputerZone::Get().Generation(); }

void ResetComputerZone() { ComputerZone::Get().Reset(); }

BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* universal,
                                     LPSYSTEMTIME local) {
  if (!universal || !local || !IsValidSystemTime(*universal)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int64_t utc = ToMs(*universal);
  int64_t wall;
  if (zone) {
    wall = utc - int64_t{BiasMinutes(*zone, utc, false)} * kMsPerMinute;
  } else {
    wall = UtcMsToLocalMs(utc);
  }
  if (!InSystemTimeRange(wall)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *local = FromMs(wall);
  return TRUE;
}

BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* local,
                                     LPSYSTEMTIME universal) {
  if (!local || !universal || !IsValidSystemTime(*local)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int64_t wall = ToMs(*local);
  int64_t utc;
  if (zone) {
    utc = wall + int64_t{BiasMinutes(*zone, wall, true)} * kMsPerMinute;
  } else {
    utc = LocalMsToUtcMs(wall);
  }
  if (!InSystemTimeRange(utc)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *universal = FromMs(utc);
  return TRUE;
}

void GetSystemTime(LPSYSTEMTIME st) {
  if (st) *st = FromMs(NowMs());
}

void GetLocalTime(LPSYSTEMTIME st) {
  if (!st) return;
  *st = FromMs(UtcMsToLocalMs(NowMs()));
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
  if (!st || !ft || !IsValidSystemTime(*st)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SetFileTimeValue(*ft, static_cast<uint64_t>(ToMs(*st) - kFileTimeEpochMs) * kTicksPerMs);
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
  if (!ft || !st || FileTimeValue(*ft) > kMaxFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *st = FromMs(static_cast<int64_t>(FileTimeValue(*ft) / kTicksPerMs) + kFileTimeEpochMs);
  return TRUE;
}

void GetSystemTimeAsFileTime(LPFILETIME ft) {
  if (!ft) return;
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  const int64_t ticks = (int64_t{ts.tv_sec} - kFileTimeEpochDays * 86400) * 10000000 + ts.tv_nsec / 100;
  SetFileTimeValue(*ft, static_cast<uint64_t>(ticks));
}

namespace {

// Shifts a file time by the offset in force now, as Windows' conversion
// between UTC and local file times does (not the offset of that date).
BOOL ShiftFileTime(const FILETIME* in, LPFILETIME out, bool toLocal) {
  if (!in || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int64_t offsetTicks = OffsetAt(FloorDiv(NowMs(), kMsPerSecond)) * 10000000;
  const int64_t shift = toLocal ? offsetTicks : -offsetTicks;
  const uint64_t v = FileTimeValue(*in);
  if (v > kMaxFileTime || (shift < 0 && v < static_cast<uint64_t>(-shift)) ||
      (shift > 0 && v > kMaxFileTime - static_cast<uint64_t>(shift))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SetFileTimeValue(*out, v + static_cast<uint64_t>(shift));
  return TRUE;
}

}  // namespace

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
  return ShiftFileTime(fileTime, localFileTime, true);
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) {
  return ShiftFileTime(localFileTime, fileTime, false);
}
