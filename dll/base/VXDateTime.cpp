/*
 * Holds a date or time of which perhaps only some parts are known, and converts, prints, orders
 * and streams it. The setters clear the record and then set the flags that say which fields count;
 * the getters, ToString and KindOf go by those flags, not by whether a field is zero. Full dates
 * and times also carry a double, which operator< compares, while the getters build their result
 * anew from the separate fields. Since a full date's flags include those of the year, century and
 * period, tests on the flags must run from the fullest form to the barest.
 */
#include "base/VXDateTime.h"

#include <compare>
#include <cstdint>
#include <cstring>
#include <tuple>

#include "base/RKFile.h"
#include "base/VXNLS.h"
#include "base/VXNLSLocale.h"
#include "win32/OleDateTime.h"

namespace {

constexpr WORD kDateTimeVersion = 1;
// Bits that say nothing about which parts are known.
constexpr DWORD kMarkBits = VXDateTime::DTApproximate | 0x20000;

bool HasAll(DWORD flags, DWORD bits) { return (flags & bits) == bits; }

// Months 1 to 3 give 1 and 4 to 6 give 2: for April, (4 - 1) / 3 + 1 = 2. Month 0, an unknown
// month, gives 0.
BYTE Quarter(BYTE month) { return static_cast<BYTE>(month == 0 ? 0 : (month - 1) / 3 + 1); }
BYTE Half(BYTE month) { return static_cast<BYTE>(month == 0 ? 0 : (month <= 6 ? 1 : 2)); }
// 1901 to 2000 give 20, and 2001 gives 21. The sum is made in 64 bits because adding 99 to a year
// near LONG_MAX would overflow.
LONG CenturyOf(LONG year) { return static_cast<LONG>((static_cast<int64_t>(year) + 99) / 100); }

// The first year of a century as the value counts it (century 20 is 2000),
// or -1 when that year is out of reach of a date.
int CenturyYear(LONG century) {
  const int64_t year = static_cast<int64_t>(century) * 100;
  // Century 99 gives 9900; century 100 would give 10000 and so returns -1, as negative centuries
  // do.
  return year >= 0 && year <= 9999 ? static_cast<int>(year) : -1;
}

// The English ordinal: 1st, 2nd, 3rd, 4th, 11th, 12th, 13th, 21st, 111th, 122nd.
CString Ordinal(int64_t n) {
  // The suffix goes by the size of the number without its sign, so -1 prints as "-1st". In 64 bits
  // even the lowest LONG can be negated.
  const int64_t m = n < 0 ? -n : n;
  const char16_t* suffix = u"th";
  if (m % 100 < 11 || m % 100 > 13) {
    switch (m % 10) {
      case 1:
        suffix = u"st";
        break;
      case 2:
        suffix = u"nd";
        break;
      case 3:
        suffix = u"rd";
        break;
      default:
        break;
    }
  }
  CString s;
  s.Format(u"%I64d%s", static_cast<__int64>(n), suffix);
  return s;
}

// The kinds in the order in which values sort; a value is of the first kind
// whose parts it has.
enum EKind { kDateTime, kDate, kTime, kMonthYear, kYear, kCentury, kPeriod, kOther };

// The order of the tests matters: a full date and time (0xFBE) also has all the bits of a date
// (0xFB0), of a month and year and of a period, and would be taken for one of those if they were
// tested first. The mark bits are removed, so an approximate value is of the same kind as an exact
// one.
EKind KindOf(DWORD flags) {
  flags &= ~kMarkBits;
  if (flags & VXDateTime::DTEmpty) return kOther;
  if (HasAll(flags, VXDateTime::DTDateTime)) return kDateTime;
  if (HasAll(flags, VXDateTime::DTDate)) return kDate;
  if (HasAll(flags, VXDateTime::DTTime)) return kTime;
  if (HasAll(flags, VXDateTime::DTMonthYear)) return kMonthYear;
  if (flags & VXDateTime::DTYear) return kYear;
  if (flags & VXDateTime::DTCentury) return kCentury;
  if (flags & VXDateTime::DTPeriod) return kPeriod;
  return kOther;
}

// A total order on doubles (NaN included), so that a stray value cannot
// break the ordering.
bool DoubleLess(double a, double b) { return std::strong_order(a, b) < 0; }

CString WithFraction(const CString& text, const VXDateTime::SData& d) {
  // DTFraction is not part of DTDateTime or DTTime: a stored fraction is printed only when this
  // flag is set as well. The number is appended as it is, without padding, so 5 gives ".5".
  if (!(d.flags & VXDateTime::DTFraction)) return text;
  CString s(text);
  s.AppendFormat(u".%u", static_cast<UINT>(d.fraction));
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------

VXDateTime::SData::SData() { Clear(); }

void VXDateTime::SData::Clear() {
  // An empty record is told by this flag, not by its zeros. The setters overwrite the flags with a
  // plain assignment, which also removes it.
  flags = DTEmpty;
  fraction = second = minute = hour = day = month = week = quarter = half = 0;
  year = 0;
  century = 0;
  period.Empty();
  value = 0.0;
}

VXDateTime::VXDateTime() = default;
VXDateTime::~VXDateTime() = default;

void VXDateTime::SetYear(LONG year) {
  m_data.Clear();
  m_data.flags = DTYear;
  m_data.year = year;
}

void VXDateTime::SetMonthYear(BYTE month, LONG year) {
  m_data.Clear();
  // Quarter, half and century are not worked out here, and the double stays 0.0; operator<
  // compares such records by year, then month.
  m_data.flags = DTMonth | DTYear;
  m_data.month = month == 0 ? 1 : (month > 12 ? 12 : month);
  m_data.year = year;
}

void VXDateTime::SetCentury(LONG century) {
  m_data.Clear();
  m_data.flags = DTCentury;
  m_data.century = century;
}

void VXDateTime::SetPeriod(const CString& period) {
  m_data.Clear();
  m_data.flags = DTPeriod;
  m_data.period = period;
}

void VXDateTime::SetDate(LONG year, BYTE month, BYTE day) {
  SetDateTime(year, month, day, 0, 0, 0, 0, false);
  // Replaces the flags for date and time, so that the midnight passed above does not count as a
  // known time.
  m_data.flags = DTDate;
}

void VXDateTime::SetDateTime(LONG year, BYTE month, BYTE day, BYTE hour, BYTE minute, BYTE second, BYTE fraction,
                             bool approximate) {
  m_data.Clear();
  m_data.flags = DTDateTime | (approximate ? static_cast<DWORD>(DTApproximate) : 0u);
  m_data.year = year;
  m_data.month = month == 0 ? 1 : (month > 12 ? 12 : month);
  m_data.day = day == 0 ? 1 : (day > 31 ? 31 : day);
  m_data.quarter = Quarter(m_data.month);
  m_data.half = Half(m_data.month);
  m_data.century = CenturyOf(year);
  m_data.hour = hour;
  m_data.minute = minute;
  m_data.second = second;
  m_data.fraction = fraction;
  // The value comes from the caller's numbers, not the corrected ones: a
  // date that does not exist has no value and no week.
  const COleDateTime dt = VXNLS::MakeDateTime(year, month, day, hour, minute, second);
  // For 30 February 2021 the parts are kept as given, since 30 is within 1 to 31, but the value
  // stays 0.0 and the week 0.
  if (dt.GetStatus() == COleDateTime::valid) {
    m_data.value = dt.m_dt;
    m_data.week = static_cast<BYTE>(VXNLS::GetISO8601Week(dt));
  }
}

void VXDateTime::SetTime(BYTE hour, BYTE minute, BYTE second, BYTE fraction, bool approximate) {
  m_data.Clear();
  m_data.flags = DTTime | (approximate ? static_cast<DWORD>(DTApproximate) : 0u);
  m_data.hour = hour;
  m_data.minute = minute;
  m_data.second = second;
  m_data.fraction = fraction;
  // 1899-12-30 is day zero of a COleDateTime, so the value is just the part of the day: 18:00
  // gives 0.75.
  const COleDateTime dt = VXNLS::MakeDateTime(1899, 12, 30, hour, minute, second);
  if (dt.GetStatus() == COleDateTime::valid) m_data.value = dt.m_dt;
}

bool VXDateTime::SetDateTime(const COleDateTime& dt, bool approximate) {
  // Cleared before the test, so a refused value leaves the record empty rather than with its
  // former content.
  m_data.Clear();
  if (dt.GetStatus() != COleDateTime::valid) return false;
  m_data.flags = DTDateTime | (approximate ? static_cast<DWORD>(DTApproximate) : 0u);
  m_data.fraction = 0;
  m_data.second = static_cast<BYTE>(dt.GetSecond());
  m_data.minute = static_cast<BYTE>(dt.GetMinute());
  m_data.hour = static_cast<BYTE>(dt.GetHour());
  m_data.day = static_cast<BYTE>(dt.GetDay());
  m_data.month = static_cast<BYTE>(dt.GetMonth());
  m_data.year = dt.GetYear();
  m_data.week = static_cast<BYTE>(VXNLS::GetISO8601Week(dt));
  m_data.quarter = Quarter(m_data.month);
  m_data.half = Half(m_data.month);
  m_data.century = CenturyOf(m_data.year);
  m_data.value = dt.m_dt;
  return true;
}

bool VXDateTime::SetDate(const COleDateTime& dt, bool approximate) {
  if (!SetDateTime(dt, approximate)) return false;
  // Taking the three time bits from 0xFBE leaves 0xFB0, exactly DTDate; the approximate mark
  // survives.
  m_data.flags &= ~static_cast<DWORD>(DTHour | DTMinute | DTSecond);
  m_data.fraction = m_data.second = m_data.minute = m_data.hour = 0;
  return true;  // the value keeps its time of day
}

bool VXDateTime::SetTime(const COleDateTime& dt, bool approximate) {
  if (!SetDateTime(dt, approximate)) return false;
  // Leaves 0xE, exactly DTTime, so KindOf and ToString treat the record as a time and do not look
  // at the century left in it.
  m_data.flags &= ~static_cast<DWORD>(DTDate);
  m_data.day = m_data.month = m_data.week = m_data.quarter = m_data.half = 0;
  m_data.year = 0;
  return true;  // the century and the value's date stay
}

bool VXDateTime::GetDate(COleDateTime& dt) const {
  // Marked invalid first, so that a caller who ignores the result does not go on with an old date
  // after an early return.
  dt.SetStatus(COleDateTime::invalid);
  if (m_data.flags & DTEmpty) return false;
  // The year must be tested before the century, because a full date has both bits: 2021 lies in
  // century 21, which alone would give 1 January 2100.
  if (m_data.flags & DTYear)
    dt = VXNLS::MakeDateTime(m_data.year, m_data.month, m_data.day, 0, 0, 0);
  else if (m_data.flags & DTCentury)
    dt = VXNLS::MakeDateTime(CenturyYear(m_data.century), 1, 1, 0, 0, 0);
  else
    return false;
  return dt.GetStatus() == COleDateTime::valid;
}

bool VXDateTime::GetDateTime(COleDateTime& dt) const {
  dt.SetStatus(COleDateTime::invalid);
  if (m_data.flags & DTEmpty) return false;
  // Stand for the parts that are not known: the year 1968 alone gives 1968-01-01 00:00, century 20
  // gives 2000-01-01, and a time alone falls on 1970-01-01.
  int year = 1970, month = 1, day = 1;
  if (m_data.flags & DTYear) {
    year = m_data.year;
    month = m_data.month == 0 ? 1 : m_data.month;
    day = m_data.day == 0 ? 1 : m_data.day;
  } else if (m_data.flags & DTCentury) {
    year = CenturyYear(m_data.century);
  }
  dt = VXNLS::MakeDateTime(year, month, day, m_data.hour, m_data.minute, m_data.second);
  return dt.GetStatus() == COleDateTime::valid;
}

bool VXDateTime::GetTime(COleDateTime& dt) const {
  dt.SetStatus(COleDateTime::invalid);
  if (m_data.flags & DTEmpty) return false;
  dt = VXNLS::MakeDateTime(1899, 12, 30, m_data.hour, m_data.minute, m_data.second);
  return dt.GetStatus() == COleDateTime::valid;
}

bool VXDateTime::IsApproximate() const { return (m_data.flags & DTApproximate) != 0; }

CString VXDateTime::ToString() const {
  try {
    const DWORD f = m_data.flags;
    COleDateTime dt;
    // From here the fullest form comes first, as in KindOf. The approximate mark leaves no trace
    // in the text, and an exception on the way gives an empty string.
    if (HasAll(f, DTDateTime)) {
      if (!GetDateTime(dt)) return CString();
      CString s;
      s.Format(u"%s %s", VXNLSLocale::Date(dt, DATE_SHORTDATE, nullptr, LOCALE_USER_DEFAULT).GetString(),
               VXNLSLocale::Time(dt, 0, nullptr, LOCALE_USER_DEFAULT).GetString());
      return WithFraction(s, m_data);
    }
    if (HasAll(f, DTDate)) {
      if (!GetDate(dt)) return CString();
      return VXNLSLocale::Date(dt, DATE_SHORTDATE, nullptr, LOCALE_USER_DEFAULT);
    }
    if (HasAll(f, DTTime)) {
      if (!GetTime(dt)) return CString();
      return WithFraction(VXNLSLocale::Time(dt, 0, nullptr, LOCALE_USER_DEFAULT), m_data);
    }
    CString s;
    // Years and centuries are signed: a year before Christ prints as -500.
    if (HasAll(f, DTMonth | DTYear)) {
      s.Format(u"%u %d", static_cast<UINT>(m_data.month), m_data.year);
    } else if (HasAll(f, DTWeek | DTYear)) {
      // No setter here produces a week, quarter or half without the full date; such records come
      // from flags set through Data() or read from a stream.
      s.Format(u"CW %u %d", static_cast<UINT>(m_data.week), m_data.year);
    } else if (HasAll(f, DTQuarter | DTYear)) {
      s.Format(u"%s %d", Ordinal(m_data.quarter).GetString(), m_data.year);
    } else if (HasAll(f, DTHalf | DTYear)) {
      s.Format(m_data.half == 1 ? u"1st half of %d" : u"2nd half of %d", m_data.year);
    } else if (f & DTYear) {
      s.Format(u"%d", m_data.year);
    } else if (f & DTCentury) {
      s.Format(u"%s century", Ordinal(m_data.century).GetString());
    } else if (f & DTPeriod) {
      s = m_data.period;
    } else if (HasAll(f, DTHour | DTMinute)) {
      if (!GetTime(dt)) return CString();
      s = WithFraction(VXNLSLocale::Time(dt, 0, nullptr, LOCALE_USER_DEFAULT), m_data);
    } else if (f & DTHour) {
      s.Format(u"%02u", static_cast<UINT>(m_data.hour));
    }
    return s;
  } catch (...) {
    return CString();
  }
}

bool VXDateTime::operator<(const VXDateTime& other) const {
  const SData& a = m_data;
  const SData& b = other.m_data;
  const EKind ka = KindOf(a.flags), kb = KindOf(b.flags);
  // The kind decides before any date does: a full date in 2021 sorts before the bare year 1968.
  if (ka != kb) return ka < kb;
  switch (ka) {
    case kDateTime:
    case kDate:
    case kTime:
      // Compares the doubles, not the fields; a date that does not exist has 0.0 and sorts where
      // 1899-12-30 does.
      return DoubleLess(a.value, b.value);
    case kMonthYear:
      return std::tie(a.year, a.month) < std::tie(b.year, b.month);
    case kYear:
      return a.year < b.year;
    case kCentury:
      return a.century < b.century;
    case kPeriod:
      // Collate follows the locale's sorting rules, whereas the last comparison below is a plain
      // one by character codes.
      return a.period.Collate(b.period) < 0;
    case kOther:
      break;
  }
  // Values of no kind: by every field, so that the order stays total.
  const DWORD fa = a.flags & ~kMarkBits, fb = b.flags & ~kMarkBits;
  // std::tie keeps references, so the masked flags need named variables that outlive the tuples.
  // Two cleared records are alike in every field, and neither is less.
  const auto ta = std::tie(fa, a.year, a.century, a.month, a.day, a.hour, a.minute, a.second, a.fraction, a.week);
  const auto tb = std::tie(fb, b.year, b.century, b.month, b.day, b.hour, b.minute, b.second, b.fraction, b.week);
  if (ta != tb) return ta < tb;
  if (a.value != b.value) return DoubleLess(a.value, b.value);
  return a.period.Compare(b.period) < 0;
}

// ---------------------------------------------------------------------------
// Stream form

CRKFile& operator<<(CRKFile& file, const VXDateTime& value) {
  const VXDateTime::SData& d = value.Data();
  // 2 bytes of version, 4 of flags, 9 single bytes, 4 of year and 4 of century make 23. They are
  // copied one by one, so that no padding of SData gets into the file; the numbers keep the
  // machine's byte order.
  BYTE bytes[23];
  const WORD version = kDateTimeVersion;
  std::memcpy(bytes, &version, 2);
  std::memcpy(bytes + 2, &d.flags, 4);
  const BYTE parts[9] = {d.fraction, d.second, d.minute, d.hour, d.day, d.week, d.month, d.quarter, d.half};
  std::memcpy(bytes + 6, parts, 9);
  std::memcpy(bytes + 15, &d.year, 4);
  std::memcpy(bytes + 19, &d.century, 4);
  file.Write(bytes, sizeof bytes);
  file << d.period;
  return file;
}

CRKFile& operator>>(CRKFile& file, VXDateTime& value) {
  BYTE bytes[23];
  file.ReadExact(bytes, sizeof bytes);  // the version word is not tested: one version so far
  CString period;
  file >> period;
  // Assigned only once the whole record was read; the double value stays.
  VXDateTime::SData& d = value.Data();
  std::memcpy(&d.flags, bytes + 2, 4);
  // Must list the fields in the same order as the array in operator<<, which is not their order in
  // SData.
  BYTE* const parts[9] = {&d.fraction, &d.second, &d.minute, &d.hour, &d.day, &d.week, &d.month, &d.quarter, &d.half};
  for (int i = 0; i < 9; ++i) *parts[i] = bytes[6 + i];
  std::memcpy(&d.year, bytes + 15, 4);
  std::memcpy(&d.century, bytes + 19, 4);
  d.period = period;
  return file;
}
