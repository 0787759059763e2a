// The date and time chooser of the metadata panel (see
// DlgMetapanelDateTimeSel.h).
#include "src/app/mdpanel/DlgMetapanelDateTimeSel.h"

// Splits one date-time over a calendar and a time picker and joins the two again on OK.
// OnInitDialog fills both from m_value, and a preset changes only the picker, so m_value keeps its
// opening value until OnOK writes it.
BEGIN_MESSAGE_MAP(CDlgMetapanelDateTimeSel, CRKDialogBase)
ON_CBN_SELCHANGE(CDlgMetapanelDateTimeSel::kIDPresets, OnPresetChosen)
END_MESSAGE_MAP()

CDlgMetapanelDateTimeSel::CDlgMetapanelDateTimeSel(unsigned nModeFlags, CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_METABASE_DATETIMESELECTOR", pParent), m_nModeFlags(nModeFlags) {}

// The controls' windows are destroyed while their C++ objects still exist.
CDlgMetapanelDateTimeSel::~CDlgMetapanelDateTimeSel() {
  if (m_wndCalendar.GetSafeHwnd()) m_wndCalendar.DestroyWindow();
  if (m_wndTime.GetSafeHwnd()) m_wndTime.DestroyWindow();
  if (m_wndPresets.GetSafeHwnd()) m_wndPresets.DestroyWindow();
}

BOOL CDlgMetapanelDateTimeSel::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  if (m_value.GetStatus() != COleDateTime::valid) m_value = COleDateTime::GetCurrentTime();
  m_wndCalendar.SubclassDlgItem(kIDCalendar, this);
  m_wndTime.SubclassDlgItem(kIDTime, this);
  m_wndCalendar.SetRange(nullptr, nullptr);
  m_wndCalendar.SetCurSel(m_value);
  // A disabled control still holds its part of the value, so OnOK can read both controls whatever
  // the flags.
  m_wndCalendar.EnableWindow((m_nModeFlags & eModeDate) != 0);
  m_wndTime.SetTime(m_value);
  m_wndTime.EnableWindow((m_nModeFlags & eModeTime) != 0);
  // A template without the preset list still gives a working dialog.
  if (m_wndPresets.SubclassDlgItem(kIDPresets, this)) {
    FillCombo(this, kIDPresets, u"IDC_COMBO_TIME");
    m_wndPresets.EnableWindow((m_nModeFlags & eModeTime) != 0);
  }
  return TRUE;
}

void CDlgMetapanelDateTimeSel::OnOK() {
  COleDateTime day, time;
  const bool read = m_wndCalendar.GetCurSel(day) && m_wndTime.GetTime(time) &&
                    day.GetStatus() == COleDateTime::valid && time.GetStatus() == COleDateTime::valid;
  COleDateTime chosen;
  // Only the day is taken from the calendar and only the time from the picker: 5 March 2024 and
  // 14:30:00 become one value.
  if (!read || chosen.SetDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), time.GetHour(), time.GetMinute(),
                                  time.GetSecond()) != COleDateTime::valid)
    chosen.SetStatus(COleDateTime::invalid);
  m_value = chosen;
  CRKDialogBase::OnOK();
}

void CDlgMetapanelDateTimeSel::OnPresetChosen() {
  COleDateTime time = COleDateTime::GetCurrentTime();
  switch (m_wndPresets.GetCurSel()) {
    case 1:
      break;
    case 2:
      // SetTime also moves the date to 30 December 1899, which does not matter because OnOK
      // ignores the picker's date.
      time.SetTime(12, 0, 0);
      break;
    case 3:
      time.SetTime(0, 0, 0);
      break;
    // Covers entry 0 as well as -1, no selection; the picker stays as it is.
    default:
      return;
  }
  m_wndTime.SetTime(time);
}
