#pragma once
// The date and time picker ("SysDateTimePick32") and the month calendar
// ("SysMonthCal32") with their numbers and records as Windows defines them.
// Their MFC classes are in ui/AfxDtCtl.h, the toolkit's in ui/XTPDateTime.h.
//
// Both keep their dates as SYSTEMTIME values between 1601-01-01 and
// 9999-12-31 (the span of Windows' system times) and inside the range they
// are given: a date outside is refused (the message answers FALSE and the
// control keeps its date), a narrower range moves the date into it. The
// month calendar keeps dates only, its time fields 0. What the program sets
// tells nobody; what the user changes tells the parent through WM_NOTIFY:
// the picker DTN_DATETIMECHANGE (NMDATETIMECHANGE, GDT_NONE when the user
// clears the check box of DTS_SHOWNONE), the calendar MCN_SELCHANGE and then
// MCN_SELECT (NMSELCHANGE).
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/SystemTime.h"

#define DATETIMEPICK_CLASSW u"SysDateTimePick32"
#define MONTHCAL_CLASSW u"SysMonthCal32"

// ---- what DTM_GETSYSTEMTIME answers and DTM_SETSYSTEMTIME takes
#define GDT_ERROR -1
#define GDT_VALID 0
#define GDT_NONE 1
// Which limits DTM_SETRANGE and MCM_SETRANGE set and DTM_GETRANGE answers.
#define GDTR_MIN 0x0001
#define GDTR_MAX 0x0002

// ---- date and time pickers
#define DTS_UPDOWN 0x0001
#define DTS_SHOWNONE 0x0002
#define DTS_SHORTDATEFORMAT 0x0000
#define DTS_LONGDATEFORMAT 0x0004
#define DTS_SHORTDATECENTURYFORMAT 0x000C
#define DTS_TIMEFORMAT 0x0009
#define DTS_APPCANPARSE 0x0010
#define DTS_RIGHTALIGN 0x0020
#define DTM_FIRST 0x1000
#define DTM_GETSYSTEMTIME (DTM_FIRST + 1)
#define DTM_SETSYSTEMTIME (DTM_FIRST + 2)
#define DTM_GETRANGE (DTM_FIRST + 3)
#define DTM_SETRANGE (DTM_FIRST + 4)
#define DTM_GETMONTHCAL (DTM_FIRST + 8)
#define DTM_SETFORMATW (DTM_FIRST + 50)
#define DTN_FIRST2 (0U - 753U)
#define DTN_DATETIMECHANGE (DTN_FIRST2 - 6)
typedef struct tagNMDATETIMECHANGE {
  NMHDR nmhdr;
  DWORD dwFlags;  // GDT_VALID or GDT_NONE
  SYSTEMTIME st;
} NMDATETIMECHANGE, *LPNMDATETIMECHANGE;

// ---- month calendars
#define MCS_DAYSTATE 0x0001
#define MCS_MULTISELECT 0x0002
#define MCS_WEEKNUMBERS 0x0004
#define MCS_NOTODAYCIRCLE 0x0008
#define MCS_NOTODAY 0x0010
#define MCM_FIRST 0x1000
#define MCM_GETCURSEL (MCM_FIRST + 1)
#define MCM_SETCURSEL (MCM_FIRST + 2)
#define MCM_GETMAXSELCOUNT (MCM_FIRST + 3)
#define MCM_SETMAXSELCOUNT (MCM_FIRST + 4)
#define MCM_GETSELRANGE (MCM_FIRST + 5)
#define MCM_SETSELRANGE (MCM_FIRST + 6)
#define MCM_GETMINREQRECT (MCM_FIRST + 9)
#define MCM_SETTODAY (MCM_FIRST + 12)
#define MCM_GETTODAY (MCM_FIRST + 13)
#define MCM_SETFIRSTDAYOFWEEK (MCM_FIRST + 15)
#define MCM_GETFIRSTDAYOFWEEK (MCM_FIRST + 16)
#define MCM_GETRANGE (MCM_FIRST + 17)
#define MCM_SETRANGE (MCM_FIRST + 18)
#define MCN_FIRST (0U - 746U)
#define MCN_SELECT (MCN_FIRST)
#define MCN_SELCHANGE (MCN_FIRST - 3)
typedef struct tagNMSELCHANGE {
  NMHDR nmhdr;
  SYSTEMTIME stSelStart;
  SYSTEMTIME stSelEnd;
} NMSELCHANGE, *LPNMSELCHANGE, NMSELECT, *LPNMSELECT;
