#pragma once
// CFPFVGPS: the GPS filter form (template 140, "VXRMDLG_FILTERPANEL_GPS")
// and CFCPGPS, its panel (panel id 1200, key "GPS"), bound to the GPS
// filter (CRKQueryGPS, filter id 900) of the container's query: either the
// database's named geo locations picked in a check list, or a typed
// coordinate with an optional altitude band; a maximum distance with its
// unit from the list "IDC_COMBO_UNIT". A button takes the position of the
// focused file of the active file window.
//
// The up-down controls hold whole numbers from 0 to 999999, so a stored
// distance or tolerance in that range is written back as it was loaded.
//
// User-interface thread only. Error rule: a query without the filter
// leaves the controls as they are; taking a position that is not there
// beeps and changes nothing; nothing throws.
#include <vector>

#include "engine/places/RKGeoLocation.h"
#include "src/app/filterpanel/FilterContainerFormPanel.h"
#include "src/app/filterpanel/FilterContainerFormView.h"
#include "ui/AfxCmn.h"
#include "ui/AfxWin.h"

class CFPFVGPS : public CFilterContainerFormView {
 public:
  static constexpr UINT kTemplateId = 140;
  static constexpr int kSpinMax = 999999;
  enum EControl : int {
    eLocationMode = 1072,
    eLocations = 1229,
    eCoordinateMode = 1067,
    eLatitude = 1069,
    eLongitude = 1068,
    eAltitude = 1070,
    eTakeCurrent = 1006,
    eDistance = 1062,
    eDistanceSpin = 1063,
    eUnit = 1071,
    eCompareAltitude = 1066,
    eTolerance = 1064,
    eToleranceSpin = 1065,
  };
  // The place the edits show for a filter without a coordinate.
  static constexpr const char16_t* kSampleLatitude = u"35 deg 36' 57.67\"";
  static constexpr const char16_t* kSampleLongitude = u"139 deg 41' 50.34\"";
  static constexpr const char16_t* kSampleAltitude = u"78";

  explicit CFPFVGPS(CFilterContainerPanel* panel);
  ~CFPFVGPS() override;

  void LoadFromQuery() override;
  void ApplyToQuery() override;
  void OnAppEvent(const SAppEvent& event) override;

  // The named locations afresh from the engine, keeping the checks of the
  // names that are still there.
  void FillLocations();
  void OnTakeCurrent();

  CFCFVCheckListBox& LocationList() { return m_locations; }
  CSpinButtonCtrl& DistanceSpin() { return m_distanceSpin; }
  CSpinButtonCtrl& ToleranceSpin() { return m_toleranceSpin; }
  CComboBox& UnitCombo() { return m_unit; }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnLocationChecked();
  void OnChanged();
  void OnUpdateLocations(CCmdUI* pCmdUI);
  void OnUpdateCoordinates(CCmdUI* pCmdUI);
  void OnUpdateDistance(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  void SetModeChecks(bool locations);
  void Modified();

  CFCFVButton m_locationMode;
  CFCFVButton m_coordinateMode;
  CFCFVButton m_compareAltitude;
  CFCFVCheckListBox m_locations;
  CSpinButtonCtrl m_distanceSpin;
  CSpinButtonCtrl m_toleranceSpin;
  CComboBox m_unit;
  std::vector<CRKGeoLocation> m_geoLocations;
  // On until the form is set up (the dialog's spin buttons and the form
  // write their controls then), and while it loads its filter.
  bool m_loading = true;
};

class CFCPGPS : public CFilterContainerFormPanel {
 public:
  static constexpr int kPanelId = 1200;
  static constexpr int kFilterId = 900;

  explicit CFCPGPS(CFilterContainerBase* container);

  CFPFVGPS* GetGPSForm() const;
  // Handed to the form while its window exists.
  void OnAppEvent(const SAppEvent& event) override;

 protected:
  CFilterContainerFormView* NewForm() override;
};
