#pragma once
// CFPFVDateTime: the date and time filter form (template 235,
// "VXRMDLG_FILTERPANEL_DATETIME") and CFCPDateTime, its panel (panel id
// 500, key "DT"), bound to the date filter (CRKQueryDateTime, filter id
// 800) of the container's query. The period type comes from the list
// "IDC_COMBO_TYPE"; picked days (type 1000) are chosen in the toolkit's
// calendar, a range (type 3000) in two date pickers; type 2000 compares
// with the container's selected files. CDTPPM paints the calendar in the
// container's palette.
//
// User-interface thread only. Error rule: a query without the filter
// leaves the controls as they are; nothing throws.
#include <vector>

#include "engine/query/RKQueryDateTime.h"
#include "src/app/filterpanel/FilterContainerFormPanel.h"
#include "src/app/filterpanel/FilterContainerFormView.h"
#include "ui/AfxWin.h"
#include "ui/XTPDatePicker.h"
#include "ui/XTPDateTime.h"

class CFPFVDateTime;

// The calendar's colours from the container's palette of the form.
class CDTPPM : public CXTPDatePickerPaintManager {
 public:
  explicit CDTPPM(CFPFVDateTime* form);
  void RefreshMetrics() override;

 private:
  CFPFVDateTime* m_form;
};

class CFPFVDateTime : public CFilterContainerFormView {
 public:
  static constexpr UINT kTemplateId = 235;
  enum EControl : int {
    eType = 1017,
    eInvert = 1043,
    eFromLabel = 1374,
    eFrom = 1047,
    eToLabel = 1357,
    eTo = 1048,
    eCalendar = 1033,
    eGotoLabel = 1373,
    eGoto = 1372,
  };

  explicit CFPFVDateTime(CFilterContainerPanel* panel);
  ~CFPFVDateTime() override;

  void LoadFromQuery() override;
  void ApplyToQuery() override;

  CXTPDatePickerControl& Calendar() { return m_calendar; }
  CXTDateTimeCtrl& FromPicker() { return m_from; }
  CXTDateTimeCtrl& ToPicker() { return m_to; }
  CXTDateTimeCtrl& GotoPicker() { return m_goto; }
  CComboBox& TypeCombo() { return m_type; }
  const CRKQueryDateTime::SParams& WorkingParams() const { return m_params; }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnTypeChanged();
  void OnInvertClicked();
  void OnRangeChanged(NMHDR* pNMHDR, LRESULT* pResult);
  void OnGotoChanged(NMHDR* pNMHDR, LRESULT* pResult);
  void OnCalendarSelection(NMHDR* pNMHDR, LRESULT* pResult);
  void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  void UpdateControls();
  void ShowControl(int id, bool show, bool enable);
  void ShowStoredDays();
  void ShowStoredRange();
  void Modified();

  CComboBox m_type;
  CFCFVButton m_invert;
  CXTDateTimeCtrl m_from;
  CXTDateTimeCtrl m_to;
  CXTDateTimeCtrl m_goto;
  CXTPDatePickerControl m_calendar;
  CRKQueryDateTime::SParams m_params;
  // On until the form is set up (the dialog's spin buttons and the form
  // write their controls then), and while it loads its filter.
  bool m_loading = true;
  // The type box shows the form's type (its controls are up for it).
  bool m_typeShown = false;
};

class CFCPDateTime : public CFilterContainerFormPanel {
 public:
  static constexpr int kPanelId = 500;
  static constexpr int kFilterId = 800;

  explicit CFCPDateTime(CFilterContainerBase* container);

  CFPFVDateTime* GetDateTimeForm() const;

 protected:
  CFilterContainerFormView* NewForm() override;
};
