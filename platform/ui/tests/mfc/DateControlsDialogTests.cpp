// The date controls in a dialog made from its template, as a filter form
// of dates uses them: a date picker, a month calendar and the toolkit's
// calendar named by their classes in the template, attached to their
// objects by data exchange; the toolkit's calendar laid out from the window
// the dialog made, and the user's changes reaching the dialog's
// notification entries; the picked runs read back day by day.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "controls/ControlViews.h"
#include "controls/DateTimeControlsProbe.h"
#include "ui/AfxDialog.h"
#include "ui/DialogTemplate.h"
#include "ui/Mouse.h"
#include "ui/XTPDatePicker.h"
#include "ui/XTPDateTime.h"
#include "win32/GlobalMemory.h"

namespace {

constexpr UINT kDateFormFrom = 1047, kDateFormDay = 1133, kDateFormDays = 1033;

class DateFormDialog : public CDialog {
 public:
  CXTDateTimeCtrl m_from;
  CXTMonthCalCtrl m_day;
  CXTPDatePickerControl m_days;
  int m_modified = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kDateFormFrom, m_from);
    DDX_Control(pDX, kDateFormDay, m_day);
    DDX_Control(pDX, kDateFormDays, m_days);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    m_days.SetAutoSize();
    m_days.SetShowNonMonthDays();
    m_days.SetBorderStyle(xtpDatePickerBorderNone);
    m_days.AllowNoncontinuousSelection();
    return TRUE;
  }
  void OnChanged(NMHDR*, LRESULT* pResult) {
    ++m_modified;
    *pResult = 0;
  }
  DECLARE_MESSAGE_MAP()
};

}  // namespace

BEGIN_MESSAGE_MAP(DateFormDialog, CDialog)
ON_NOTIFY(DTN_DATETIMECHANGE, kDateFormFrom, OnChanged)
ON_NOTIFY(XTP_NC_DATEPICKERSELECTIONCHANGED, kDateFormDays, OnChanged)
END_MESSAGE_MAP()

namespace {

HGLOBAL DateFormTemplate() {
  plat::ui::DialogTemplate t(WS_POPUP, 0, 0, 300, 200, u"Dates");
  t.Font(8, u"MS Shell Dlg");
  t.Control(plat::ui::DialogName::Text(DATETIMEPICK_CLASSW), plat::ui::DialogName::Text(u""), kDateFormFrom, 4, 4, 80,
            12, WS_CHILD | WS_VISIBLE | WS_TABSTOP | DTS_SHORTDATEFORMAT | DTS_RIGHTALIGN | DTS_APPCANPARSE);
  t.Control(plat::ui::DialogName::Text(MONTHCAL_CLASSW), plat::ui::DialogName::Text(u""), kDateFormDay, 4, 20, 120, 90,
            WS_CHILD | WS_VISIBLE | WS_TABSTOP);
  t.Control(plat::ui::DialogName::Text(XTPDATEPICKERCTRL_CLASSNAME), plat::ui::DialogName::Text(u""), kDateFormDays,
            130, 20, 160, 170, WS_CHILD | WS_VISIBLE | WS_TABSTOP);
  const std::vector<BYTE> bytes = t.Bytes();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::copy(bytes.begin(), bytes.end(), static_cast<BYTE*>(GlobalLock(block)));
  GlobalUnlock(block);
  return block;
}

void DateFormClick(CXTPDatePickerControl& days, int marchDay, UINT flags) {
  RECT cell{};
  ASSERT_TRUE(days.GetDayRect(COleDateTime(2026, 3, marchDay, 0, 0, 0), &cell)) << marchDay;
  const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
  days.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | flags, at);
  days.SendMessage(WM_LBUTTONUP, flags, at);
}

}  // namespace

TEST(DateControlsDialog, ATemplatesDateControlsAreAttachedAndTheirChangesReachTheDialog) {
  HGLOBAL block = DateFormTemplate();
  DateFormDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(block));
  ASSERT_EQ(dialog.m_from.GetSafeHwnd(), ::GetDlgItem(dialog.m_hWnd, kDateFormFrom));
  ASSERT_EQ(dialog.m_day.GetSafeHwnd(), ::GetDlgItem(dialog.m_hWnd, kDateFormDay));
  ASSERT_EQ(dialog.m_days.GetSafeHwnd(), ::GetDlgItem(dialog.m_hWnd, kDateFormDays));
  // The picker and the calendar answer through their objects.
  const COleDateTime jan1(2026, 1, 1, 0, 0, 0);
  EXPECT_TRUE(dialog.m_from.SetTime(jan1));
  EXPECT_TRUE(dialog.m_day.SetRange(nullptr, nullptr));
  EXPECT_TRUE(dialog.m_day.SetCurSel(jan1));
  const SYSTEMTIME typed = controltest::DateAt(2026, 2, 1);
  plat::ui::controls::DateTimeUserChanged(dialog.m_from, &typed);
  EXPECT_EQ(dialog.m_modified, 1);
  // The toolkit's calendar is laid out in the window the dialog made: the
  // runs 3 to 5 and 10 picked by the user are the days 3, 4, 5 and 10.
  dialog.m_days.EnsureVisible(COleDateTime(2026, 3, 1, 0, 0, 0));
  EXPECT_GE(dialog.m_days.GetShownMonthsCount(), 1);
  DateFormClick(dialog.m_days, 3, 0);
  DateFormClick(dialog.m_days, 5, MK_SHIFT);
  DateFormClick(dialog.m_days, 10, MK_CONTROL);
  EXPECT_EQ(dialog.m_modified, 4);
  std::vector<int> stored;
  const CXTPDatePickerDaysCollection& days = *dialog.m_days.GetSelectedDays();
  for (int i = 0; i < days.GetSelectedBlocksCount(); ++i)
    for (LONG d = days.GetSelectedBlock(i).nDateBegin; d <= days.GetSelectedBlock(i).nDateEnd; ++d)
      stored.push_back(CXTPDatePickerDaysCollection::DateOf(d).GetDay());
  EXPECT_EQ(stored, (std::vector<int>{3, 4, 5, 10}));
  dialog.DestroyWindow();
  GlobalFree(block);
}
