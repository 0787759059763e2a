#pragma once
// MFC's date and time picker CDateTimeCtrl ("SysDateTimePick32") and month
// calendar CMonthCalCtrl ("SysMonthCal32"). Each member is its control's
// message (ui/DateTimeCtrls.h); on the screen they are Qt's date-time edit
// and calendar. Dates go in and out as SYSTEMTIME or COleDateTime: a valid
// COleDateTime is a date, a null one (GetStatus() == null) is "no date"
// (DTS_SHOWNONE's check box cleared), an invalid one is refused.
// Error rule: BOOL members answer FALSE for a date that is not valid or
// lies outside the range, and leave the control's date as it was.
#include "ui/AfxWin.h"
#include "ui/DateTimeCtrls.h"
#include "win32/OleDateTime.h"

class UIP_API CDateTimeCtrl : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // A null COleDateTime or pointer clears the check box of DTS_SHOWNONE.
  BOOL SetTime(const COleDateTime& timeNew);
  BOOL SetTime(const SYSTEMTIME* pTimeNew = nullptr);
  // TRUE with the date, or with a null value while the picker holds none.
  BOOL GetTime(COleDateTime& timeDest) const;
  // GDT_VALID with the date, GDT_NONE, or GDT_ERROR.
  DWORD GetTime(SYSTEMTIME* pTimeDest) const;
  // Windows' picture letters ("dd'.'MM'.'yyyy HH':'mm"); null: the style's.
  BOOL SetFormat(LPCWSTR pstrFormat);
  // A null pointer (or a value that is not valid) lifts that limit.
  BOOL SetRange(const COleDateTime* pMinRange, const COleDateTime* pMaxRange);
  // GDTR_MIN and GDTR_MAX for the limits that hold; the others' values null.
  DWORD GetRange(COleDateTime* pMinRange, COleDateTime* pMaxRange) const;
};

class UIP_API CMonthCalCtrl : public CWnd {
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // One selected day (not for MCS_MULTISELECT); the time of day is dropped.
  BOOL SetCurSel(const COleDateTime& refDateTime);
  BOOL SetCurSel(const SYSTEMTIME* pDateTime);
  BOOL GetCurSel(COleDateTime& refDateTime) const;
  BOOL GetCurSel(SYSTEMTIME* pDateTime) const;
  // MCS_MULTISELECT: a run of at most GetMaxSelCount() days.
  BOOL SetSelRange(const COleDateTime& pMinRange, const COleDateTime& pMaxRange);
  BOOL GetSelRange(COleDateTime& refMinRange, COleDateTime& refMaxRange) const;
  BOOL SetMaxSelCount(int nMax);
  int GetMaxSelCount() const;
  BOOL SetRange(const COleDateTime* pMinRange, const COleDateTime* pMaxRange);
  DWORD GetRange(COleDateTime* pMinRange, COleDateTime* pMaxRange) const;
};
