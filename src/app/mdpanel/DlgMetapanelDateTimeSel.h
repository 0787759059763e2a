#pragma once
// CDlgMetapanelDateTimeSel: the modal date and time chooser the metadata
// panel opens for a tag row's date command. The caller sets m_value before
// DoModal; the dialog shows its date in the calendar and its time of day
// in the time picker, and after IDOK m_value holds the chosen date with
// the chosen time (seconds whole; status invalid when the two do not make
// a date-time). A value that is not valid as the dialog opens starts it at
// the current time.
//
// Mode flags: bit 0 lets the user change the date, bit 1 the time of day
// (the picker and its presets); a part that is off keeps the value's own.
// The presets are the dialog's list "IDC_COMBO_TIME": entry 0 says
// nothing, 1 sets the picker to now, 2 to noon, 3 to midnight.
//
// GUI thread only. Error rule: nothing throws; a template that cannot be
// made ends DoModal with -1, as every dialog does.
#include "src/app/controls/RKDialogBase.h"
#include "ui/AfxCtrls.h"
#include "ui/XTPDateTime.h"
#include "win32/OleDateTime.h"

class CDlgMetapanelDateTimeSel : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 153;
  static constexpr UINT kIDCalendar = 1133, kIDTime = 1134, kIDPresets = 1136;
  enum : unsigned { eModeDate = 0x1, eModeTime = 0x2 };

  CDlgMetapanelDateTimeSel(unsigned nModeFlags, CWnd* pParent);
  ~CDlgMetapanelDateTimeSel() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  COleDateTime m_value;

 protected:
  void OnPresetChosen();
  DECLARE_MESSAGE_MAP()

 private:
  unsigned m_nModeFlags;
  CXTMonthCalCtrl m_wndCalendar;
  CXTDateTimeCtrl m_wndTime;
  CComboBox m_wndPresets;
};
