// CDateTimeCtrl and CMonthCalCtrl: their members over the controls'
// messages (src/controls/DateTimeControls.cpp).
#include "ui/AfxDtCtl.h"

namespace {

// A valid COleDateTime as a SYSTEMTIME, or false.
bool DateTimeCtrlSystemTime(const COleDateTime* date, SYSTEMTIME* out) {
  // The tests run in this order so that a null pointer is never followed and only a valid date is
  // converted.
  return date && date->GetStatus() == COleDateTime::valid && date->GetAsSystemTime(*out);
}

// The two limits of DTM_SETRANGE and MCM_SETRANGE from their COleDateTime pointers.
BOOL DateTimeCtrlSetRange(HWND hwnd, UINT message, const COleDateTime* min, const COleDateTime* max) {
  // Both entries start at zero, so a limit that is not given goes out as an empty SYSTEMTIME
  // without its flag.
  SYSTEMTIME limits[2] = {};
  WPARAM flags = 0;
  // A null pointer and a date that is null or invalid count alike as no limit. A valid min with a
  // null max sends GDTR_MIN alone.
  if (DateTimeCtrlSystemTime(min, &limits[0])) flags |= GDTR_MIN;
  if (DateTimeCtrlSystemTime(max, &limits[1])) flags |= GDTR_MAX;
  return static_cast<BOOL>(::SendMessageW(hwnd, message, flags, reinterpret_cast<LPARAM>(limits)));
}

DWORD DateTimeCtrlGetRange(HWND hwnd, UINT message, COleDateTime* min, COleDateTime* max) {
  SYSTEMTIME limits[2] = {};
  // The reply's flags say which of the two entries the control filled in.
  const auto flags = static_cast<DWORD>(::SendMessageW(hwnd, message, 0, reinterpret_cast<LPARAM>(limits)));
  COleDateTime* dates[2] = {min, max};
  for (int i = 0; i < 2; ++i) {
    // A caller may pass null for a limit it does not want; the flags returned still tell of both.
    if (!dates[i]) continue;
    *dates[i] = COleDateTime(limits[i]);
    // The status is set after the assignment, which would otherwise overwrite it. A limit the
    // control does not have thus comes back as null and not as a date made from zeros.
    if (!(flags & (i == 0 ? GDTR_MIN : GDTR_MAX))) dates[i]->SetStatus(COleDateTime::null);
  }
  return flags;
}

}  // namespace

BOOL CDateTimeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(DATETIMEPICK_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
}
BOOL CDateTimeCtrl::SetTime(const COleDateTime& timeNew) {
  // A null date means no date and is sent on as such. The cast picks the SYSTEMTIME overload,
  // which turns the null pointer into GDT_NONE.
  if (timeNew.GetStatus() == COleDateTime::null) return SetTime(static_cast<const SYSTEMTIME*>(nullptr));
  SYSTEMTIME time{};
  // An invalid date stops here with FALSE, and the control hears nothing.
  return DateTimeCtrlSystemTime(&timeNew, &time) && SetTime(&time);
}
BOOL CDateTimeCtrl::SetTime(const SYSTEMTIME* pTimeNew) {
  return static_cast<BOOL>(::SendMessageW(m_hWnd, DTM_SETSYSTEMTIME, pTimeNew ? GDT_VALID : GDT_NONE,
                                          reinterpret_cast<LPARAM>(pTimeNew)));
}
BOOL CDateTimeCtrl::GetTime(COleDateTime& timeDest) const {
  SYSTEMTIME time{};
  // The DWORD is turned back into an int because GDT_ERROR is -1; that value takes the default
  // branch.
  switch (static_cast<int>(GetTime(&time))) {
    case GDT_VALID: timeDest = COleDateTime(time); return TRUE;
    // Having no date is a successful answer, so callers must look at the status of timeDest as
    // well as at the result.
    case GDT_NONE: timeDest.SetStatus(COleDateTime::null); return TRUE;
    default: timeDest.SetStatus(COleDateTime::invalid); return FALSE;
  }
}
// Gives the control's raw answer; pTimeDest holds a date only when that is GDT_VALID.
DWORD CDateTimeCtrl::GetTime(SYSTEMTIME* pTimeDest) const {
  return static_cast<DWORD>(::SendMessageW(m_hWnd, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(pTimeDest)));
}
BOOL CDateTimeCtrl::SetFormat(LPCWSTR pstrFormat) {
  return static_cast<BOOL>(::SendMessageW(m_hWnd, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(pstrFormat)));
}
// Shares its helper with CMonthCalCtrl::SetRange, as both messages take the same flags and pair of
// limits.
BOOL CDateTimeCtrl::SetRange(const COleDateTime* pMinRange, const COleDateTime* pMaxRange) {
  return DateTimeCtrlSetRange(m_hWnd, DTM_SETRANGE, pMinRange, pMaxRange);
}
DWORD CDateTimeCtrl::GetRange(COleDateTime* pMinRange, COleDateTime* pMaxRange) const {
  return DateTimeCtrlGetRange(m_hWnd, DTM_GETRANGE, pMinRange, pMaxRange);
}

BOOL CMonthCalCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(MONTHCAL_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
}
BOOL CMonthCalCtrl::SetCurSel(const COleDateTime& refDateTime) {
  SYSTEMTIME day{};
  // Unlike CDateTimeCtrl::SetTime, a null date is refused here just as an invalid one is: FALSE,
  // with no message sent.
  return DateTimeCtrlSystemTime(&refDateTime, &day) && SetCurSel(&day);
}
BOOL CMonthCalCtrl::SetCurSel(const SYSTEMTIME* pDateTime) {
  return static_cast<BOOL>(::SendMessageW(m_hWnd, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(pDateTime)));
}
BOOL CMonthCalCtrl::GetCurSel(COleDateTime& refDateTime) const {
  SYSTEMTIME day{};
  // On failure refDateTime keeps its old value, whereas CDateTimeCtrl::GetTime marks its result
  // invalid.
  if (!GetCurSel(&day)) return FALSE;
  refDateTime = COleDateTime(day);
  return TRUE;
}
BOOL CMonthCalCtrl::GetCurSel(SYSTEMTIME* pDateTime) const {
  return static_cast<BOOL>(::SendMessageW(m_hWnd, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(pDateTime)));
}
BOOL CMonthCalCtrl::SetSelRange(const COleDateTime& pMinRange, const COleDateTime& pMaxRange) {
  SYSTEMTIME days[2] = {};
  // A selection needs both ends, so one date that is not valid refuses the whole call; SetRange
  // lets either limit be missing. The first day goes in entry 0 and the last in entry 1, and
  // nothing here puts them in order.
  if (!DateTimeCtrlSystemTime(&pMinRange, &days[0]) || !DateTimeCtrlSystemTime(&pMaxRange, &days[1])) return FALSE;
  return static_cast<BOOL>(::SendMessageW(m_hWnd, MCM_SETSELRANGE, 0, reinterpret_cast<LPARAM>(days)));
}
BOOL CMonthCalCtrl::GetSelRange(COleDateTime& refMinRange, COleDateTime& refMaxRange) const {
  SYSTEMTIME days[2] = {};
  // Both results stay untouched when the control reports failure.
  if (!::SendMessageW(m_hWnd, MCM_GETSELRANGE, 0, reinterpret_cast<LPARAM>(days))) return FALSE;
  refMinRange = COleDateTime(days[0]);
  refMaxRange = COleDateTime(days[1]);
  return TRUE;
}
BOOL CMonthCalCtrl::SetMaxSelCount(int nMax) {
  return static_cast<BOOL>(::SendMessageW(m_hWnd, MCM_SETMAXSELCOUNT, static_cast<WPARAM>(nMax), 0));
}
int CMonthCalCtrl::GetMaxSelCount() const { return static_cast<int>(::SendMessageW(m_hWnd, MCM_GETMAXSELCOUNT, 0, 0)); }
BOOL CMonthCalCtrl::SetRange(const COleDateTime* pMinRange, const COleDateTime* pMaxRange) {
  return DateTimeCtrlSetRange(m_hWnd, MCM_SETRANGE, pMinRange, pMaxRange);
}
// The flags returned tell which limits exist; a limit without its flag comes back with the null
// status.
DWORD CMonthCalCtrl::GetRange(COleDateTime* pMinRange, COleDateTime* pMaxRange) const {
  return DateTimeCtrlGetRange(m_hWnd, MCM_GETRANGE, pMinRange, pMaxRange);
}
