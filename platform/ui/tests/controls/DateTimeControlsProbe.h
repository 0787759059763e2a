#pragma once
// The parent of the date controls' tests: records what its pickers and
// calendars tell it (DTN_DATETIMECHANGE with its flag and date,
// MCN_SELCHANGE and MCN_SELECT with the first and last day, the toolkit's
// calendar's XTP_NC_DATEPICKERSELECTIONCHANGED).
#include <vector>

#include "ui/AfxWin.h"
#include "ui/DateTimeCtrls.h"
#include "ui/XTPDatePicker.h"

namespace controltest {

struct DateHeard {
  UINT code;
  HWND from;
  DWORD flags = 0;
  SYSTEMTIME first{}, last{};
};

class DateControlsParent : public CWnd {
 public:
  std::vector<DateHeard> heard;

  std::vector<UINT> Codes() const {
    std::vector<UINT> codes;
    for (const DateHeard& h : heard) codes.push_back(h.code);
    return codes;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NOTIFY) {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
      if (hdr->code == DTN_DATETIMECHANGE) {
        const auto* note = reinterpret_cast<const NMDATETIMECHANGE*>(lParam);
        heard.push_back({hdr->code, hdr->hwndFrom, note->dwFlags, note->st, note->st});
      } else if (hdr->code == MCN_SELCHANGE || hdr->code == MCN_SELECT) {
        const auto* note = reinterpret_cast<const NMSELCHANGE*>(lParam);
        heard.push_back({hdr->code, hdr->hwndFrom, 0, note->stSelStart, note->stSelEnd});
      } else if (hdr->code == XTP_NC_DATEPICKERSELECTIONCHANGED) {
        heard.push_back({hdr->code, hdr->hwndFrom});
      }
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// y-m-d h:m:s as a SYSTEMTIME, and a SYSTEMTIME's fields in one number
// (yyyymmddhhmmss) for readable comparisons.
inline SYSTEMTIME DateAt(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(y);
  t.wMonth = static_cast<WORD>(m);
  t.wDay = static_cast<WORD>(d);
  t.wHour = static_cast<WORD>(h);
  t.wMinute = static_cast<WORD>(mi);
  t.wSecond = static_cast<WORD>(s);
  return t;
}
inline long long DateNumber(const SYSTEMTIME& t) {
  return ((((t.wYear * 100LL + t.wMonth) * 100 + t.wDay) * 100 + t.wHour) * 100 + t.wMinute) * 100 + t.wSecond;
}

}  // namespace controltest
