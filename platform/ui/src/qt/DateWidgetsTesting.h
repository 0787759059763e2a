#pragma once
// Test hooks of the date and time picker's and the month calendar's widgets
// (DateWidgets.cpp).
#include <string>

#include "qt/GuiTesting.h"
#include "win32/SystemTime.h"

namespace plat::ui {

struct DateWidgetForTesting {
  bool exists = false;
  // "QDateTimeEdit" or "QCalendarWidget".
  std::string className;
  // The edit: its date, its limits, the text it shows and its display
  // format; the check box of DTS_SHOWNONE; whether the calendar drops down.
  // The calendar: its selected date and limits, whether week numbers show.
  SYSTEMTIME shown{}, minimum{}, maximum{};
  std::u16string text, format;
  bool checkBoxShown = false, checked = false, editEnabled = false, popup = false, weekNumbers = false;
};
UIQT_API DateWidgetForTesting DateWidgetOfWindowForTesting(HWND hwnd);
// A key of the toolkit (Qt::Key as a number) pressed and let go on the
// widget that has the focus inside the control's view, as the platform
// delivers it: it takes the road of the control's input messages.
// The text is the key's characters (a digit typed); ctrl holds Ctrl down.
UIQT_API bool DateWidgetKeyForTesting(HWND hwnd, int key, const char16_t* text = u"", bool ctrl = false);
// A click on the check box of DTS_SHOWNONE.
UIQT_API bool DateWidgetToggleCheckForTesting(HWND hwnd);

}  // namespace plat::ui
