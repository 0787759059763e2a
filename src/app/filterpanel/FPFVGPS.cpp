// CFPFVGPS and CFCPGPS: the GPS filter form, its named locations, the
// focused file's position and its panel (see FPFVGPS.h).
#include "src/app/filterpanel/FPFVGPS.h"

#include <algorithm>
#include <iterator>

#include "base/VXEvent.h"
#include "base/VXNLSLocale.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/places/RKGeoLocationManager.h"
#include "engine/query/RKQueryGPS.h"
#include "engine/query/RKQueryManager.h"
#include "geo/VXGeoUtil.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/filterpanel/FilterContainerPanel.h"
#include "src/app/filterpanel/FilterFormFilter.h"
#include "src/app/mainframe/MainFrame.h"
#include "ui/AfxDialog.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/XTPResize.h"

namespace {

constexpr const char16_t* kGPSDialogId = u"VXRMDLG_FILTERPANEL_GPS";
constexpr const char16_t* kGPSUnitList = u"IDC_COMBO_UNIT";
// Location mode carries eFlagCoordinate as well, so that flag does not tell the modes apart;
// LoadFromQuery tests eFlagLocations instead.
constexpr UINT kGPSLocationsFlags =
    CRKQueryGPS::eFlagCoordinate | CRKQueryGPS::eFlagLocations | CRKQueryGPS::eFlagLocationRadius;

// Null when the application object is of another class or has no engine; callers check for it.
CRKEngine5* GPSEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

// What the list shows of a location: its title, else its name.
const CString& GPSListText(const CRKGeoLocation& location) {
  // Returns a reference into the location, valid only as long as the location itself. The text is
  // for display: checks and the filter go by Data.name, so a changed title does not lose a pick.
  return location.Data.title.IsEmpty() ? location.Data.name : location.Data.title;
}

}  // namespace

// The typed and clicked controls share OnChanged. The update entries run whenever
// UpdateDialogControls is called, and they alone decide which controls are enabled.
BEGIN_MESSAGE_MAP(CFPFVGPS, CFilterContainerFormView)
ON_CONTROL(CLBN_CHKCHANGE, CFPFVGPS::eLocations, OnLocationChecked)
ON_BN_CLICKED(CFPFVGPS::eCoordinateMode, OnChanged)
ON_BN_CLICKED(CFPFVGPS::eLocationMode, OnChanged)
ON_BN_CLICKED(CFPFVGPS::eCompareAltitude, OnChanged)
ON_EN_CHANGE(CFPFVGPS::eLongitude, OnChanged)
ON_EN_CHANGE(CFPFVGPS::eLatitude, OnChanged)
ON_EN_CHANGE(CFPFVGPS::eAltitude, OnChanged)
ON_EN_CHANGE(CFPFVGPS::eDistance, OnChanged)
ON_EN_CHANGE(CFPFVGPS::eTolerance, OnChanged)
ON_CBN_SELCHANGE(CFPFVGPS::eUnit, OnChanged)
ON_BN_CLICKED(CFPFVGPS::eTakeCurrent, OnTakeCurrent)
ON_UPDATE_COMMAND_UI(CFPFVGPS::eLocations, OnUpdateLocations)
ON_UPDATE_COMMAND_UI(CFPFVGPS::eLongitude, OnUpdateCoordinates)
ON_UPDATE_COMMAND_UI(CFPFVGPS::eLatitude, OnUpdateCoordinates)
ON_UPDATE_COMMAND_UI(CFPFVGPS::eAltitude, OnUpdateCoordinates)
ON_UPDATE_COMMAND_UI(CFPFVGPS::eDistance, OnUpdateDistance)
ON_UPDATE_COMMAND_UI(CFPFVGPS::eDistanceSpin, OnUpdateDistance)
ON_UPDATE_COMMAND_UI(CFPFVGPS::eTolerance, OnUpdateDistance)
ON_UPDATE_COMMAND_UI(CFPFVGPS::eToleranceSpin, OnUpdateDistance)
ON_UPDATE_COMMAND_UI(CFPFVGPS::eUnit, OnUpdateDistance)
ON_UPDATE_COMMAND_UI(CFPFVGPS::eCompareAltitude, OnUpdateDistance)
END_MESSAGE_MAP()

CFPFVGPS::CFPFVGPS(CFilterContainerPanel* panel) : CFilterContainerFormView(kTemplateId, kGPSDialogId, panel) {
  m_bUpdateDialogControls = true;
}

CFPFVGPS::~CFPFVGPS() = default;

// The longitude, latitude and altitude edits have no member here; they are read and written by
// control id.
void CFPFVGPS::DoDataExchange(CDataExchange* pDX) {
  CFilterContainerFormView::DoDataExchange(pDX);
  DDX_Control(pDX, eLocationMode, m_locationMode);
  DDX_Control(pDX, eCoordinateMode, m_coordinateMode);
  DDX_Control(pDX, eCompareAltitude, m_compareAltitude);
  DDX_Control(pDX, eLocations, m_locations);
  DDX_Control(pDX, eDistanceSpin, m_distanceSpin);
  DDX_Control(pDX, eToleranceSpin, m_toleranceSpin);
  DDX_Control(pDX, eUnit, m_unit);
}

BOOL CFPFVGPS::OnInitDialog() {
  const BOOL done = VXRMFormView::OnInitDialog();
  UpdateData(FALSE);
  if (CFilterContainerPanel* panel = GetHostingPanel()) panel->SetCaption(GetResData().Caption());
  // The list takes what the form grows by; what lies below it moves down.
  SetResize(eLocations, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  SetResize(eLocationMode, 0, 0, 1, 0);
  for (int id : {1067, 1364, 1365, 1366, 1070, 1367, 1062, 1063, 1066, 1064, 1065, 1369}) SetResize(id, 0, 1, 0, 1);
  // The four numbers say how much of the form's growth the left, top, right and bottom edges
  // follow: 0, 1, 1, 1 moves a control down and widens it, while 1, 1, 1, 1 only moves it.
  for (int id : {1069, 1068, 1368}) SetResize(id, 0, 1, 1, 1);
  for (int id : {eTakeCurrent, eUnit}) SetResize(id, 1, 1, 1, 1);
  // The units must be in the list before LoadFromQuery picks one by its item data.
  FillCombo(this, eUnit, kGPSUnitList);
  // Pairs of seconds held and step: an arrow counts by 1 at first, by 10 after one second, by 100
  // after two and by 500 after four.
  UDACCEL steps[] = {{0, 1}, {1, 10}, {2, 100}, {4, 500}};
  for (CSpinButtonCtrl* spin : {&m_distanceSpin, &m_toleranceSpin}) {
    spin->SetAccel(static_cast<int>(std::size(steps)), steps);
    // An up-down control clamps a position to its range, so the range has to be set before
    // LoadFromQuery puts a stored distance or tolerance there.
    spin->SetRange32(0, kSpinMax);
  }
  m_locations.Init();
  m_locations.SetCheckStyle(BS_AUTOCHECKBOX);
  // The rows have to exist before LoadFromQuery can check those the filter names.
  FillLocations();
  LoadFromQuery();
  m_loading = false;
  return done;
}

// Reloads the list in three steps: note the names of the checked rows, replace rows and vector,
// then check the rows whose name was noted. Names are used because an index into the old vector
// means nothing in the new one. A location that is gone loses its check.
void CFPFVGPS::FillLocations() {
  if (!m_locations.GetSafeHwnd()) return;
  std::vector<CString> checked;
  for (int i = 0; i < m_locations.GetCount(); ++i) {
    // The item data is the index into m_geoLocations, not the row, since a sorted list may put
    // entry 2 in row 0. A failed GetItemData gives -1, which becomes a huge size_t and fails the
    // bound check.
    const auto index = static_cast<size_t>(m_locations.GetItemData(i));
    if (m_locations.GetCheck(i) == BST_CHECKED && index < m_geoLocations.size())
      checked.push_back(m_geoLocations[index].Data.name);
  }
  m_locations.ResetContent();
  m_geoLocations.clear();
  // Without an engine both the vector and the list stay empty.
  if (CRKEngine5* engine = GPSEngine()) engine->GeoLocationManager().GetLocations(m_geoLocations);
  const CFilterFormLoading filling(m_loading);
  for (size_t i = 0; i < m_geoLocations.size(); ++i) {
    const int item = m_locations.AddString(GPSListText(m_geoLocations[i]));
    // A row that could not be added is left out, but its vector entry stays, so the indexes stored
    // for the other rows remain right.
    if (item < 0) continue;
    m_locations.SetItemData(item, static_cast<DWORD_PTR>(i));
    if (std::find(checked.begin(), checked.end(), m_geoLocations[i].Data.name) != checked.end())
      m_locations.SetCheck(item, BST_CHECKED);
  }
}

// Sets both buttons in one go, so that exactly one of them is checked afterwards.
void CFPFVGPS::SetModeChecks(bool locations) {
  CheckDlgButton(eLocationMode, locations ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(eCoordinateMode, locations ? BST_UNCHECKED : BST_CHECKED);
}

// The controls' change notifications while loading are not the user's: the
// filter would run again for values it already has.
void CFPFVGPS::LoadFromQuery() {
  auto* filter = FilterFormFilterOf<CRKQueryGPS>(GetHostingPanel());
  if (!filter || !GetSafeHwnd()) return;
  const CFilterFormLoading loading(m_loading);
  const CRKQueryGPS::SParams& params = filter->Params();
  SetModeChecks((params.Flags & CRKQueryGPS::eFlagLocations) != 0);
  // One filled coordinate is enough to count as a place. With latitude "35" and no longitude the
  // longitude edit stays empty; only when both are empty do the three samples appear, the
  // altitude's included.
  const bool hasPlace = !params.Longitude.IsEmpty() || !params.Latitude.IsEmpty();
  SetDlgItemTextW(eLongitude, hasPlace ? params.Longitude : CString(kSampleLongitude));
  SetDlgItemTextW(eLatitude, hasPlace ? params.Latitude : CString(kSampleLatitude));
  SetDlgItemTextW(eAltitude, hasPlace ? params.Altitude : CString(kSampleAltitude));
  m_distanceSpin.SetPos32(params.Radius);
  // The whole tolerance: the control's range holds every value the form writes.
  m_toleranceSpin.SetPos32(static_cast<int>(std::clamp(params.AltitudeTolerance, 0.0, double(kSpinMax))));
  CheckDlgButton(eCompareAltitude, (params.Flags & CRKQueryGPS::eFlagAltitude) ? BST_CHECKED : BST_UNCHECKED);
  // A stored unit that the list does not have falls back to the first entry.
  if (!SelectByItemData(&m_unit, static_cast<DWORD>(params.Units))) m_unit.SetCurSel(0);
  for (int i = 0; i < m_locations.GetCount(); ++i) {
    const auto index = static_cast<size_t>(m_locations.GetItemData(i));
    const bool named = index < m_geoLocations.size() &&
                       std::find(params.Locations.begin(), params.Locations.end(), m_geoLocations[index].Data.name) !=
                           params.Locations.end();
    // Sets every row, checked or not, so checks left from an earlier load do not survive.
    m_locations.SetCheck(i, named ? BST_CHECKED : BST_UNCHECKED);
  }
  // CheckDlgButton sends no BN_CLICKED, so OnChanged does not run for the mode just set and the
  // enabled states are refreshed here.
  UpdateDialogControls(this, FALSE);
}

void CFPFVGPS::ApplyToQuery() {
  auto* filter = FilterFormFilterOf<CRKQueryGPS>(GetHostingPanel());
  if (!filter || !GetSafeHwnd()) return;
  // Built from default parameters, not from the stored ones: a field not assigned below goes back
  // to its default.
  CRKQueryGPS::SParams params;
  params.Flags = IsDlgButtonChecked(eLocationMode) == BST_CHECKED ? kGPSLocationsFlags : CRKQueryGPS::eFlagCoordinate;
  GetDlgItemTextW(eLongitude, params.Longitude);
  GetDlgItemTextW(eLatitude, params.Latitude);
  GetDlgItemTextW(eAltitude, params.Altitude);
  params.Radius = m_distanceSpin.GetPos32();
  params.AltitudeTolerance = m_toleranceSpin.GetPos32();
  if (IsDlgButtonChecked(eCompareAltitude) == BST_CHECKED) params.Flags |= CRKQueryGPS::eFlagAltitude;
  const int unit = m_unit.GetCurSel();
  // With no unit selected, the default unit of the fresh parameters stands.
  if (unit >= 0) params.Units = static_cast<int>(m_unit.GetItemData(unit));
  // The checked locations are stored in coordinate mode too, so the picks are still there when the
  // user switches back.
  for (int i = 0; i < m_locations.GetCount(); ++i) {
    const auto index = static_cast<size_t>(m_locations.GetItemData(i));
    if (m_locations.GetCheck(i) == BST_CHECKED && index < m_geoLocations.size())
      params.Locations.push_back(m_geoLocations[index].Data.name);
  }
  filter->SetParams(params);
}

// Handles two kinds of engine event. Changed locations only refill the list. Loaded or changed GPS
// data can alter which files match although the filter's values are the same, so the panel is
// marked and the query's results are reset.
void CFPFVGPS::OnAppEvent(const SAppEvent& event) {
  if (event.m_nType != eAppEventEngine || !event.m_pEvent) return;
  const SEventID& id = event.m_pEvent->ID();
  if (id.Major == CRKGeoLocationManager::kEventGroup && id.Minor == CRKGeoLocationManager::kEventLocationsChanged)
    FillLocations();
  if (id.Major == CRKQueryManager::kEventGroup &&
      (id.Minor == CRKQueryManager::eEventGPSLoaded || id.Minor == CRKQueryManager::eEventGPSChanged)) {
    Modified();
    CFilterContainerPanel* panel = GetHostingPanel();
    CFilterContainerBase* container = panel ? panel->GetContainer() : nullptr;
    if (CRKQuery* query = container ? container->GetActiveQuery() : nullptr) query->ResetResults();
  }
}

void CFPFVGPS::OnTakeCurrent() {
  CWaitCursor wait;
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  VXFileWndContainerBase* container = frame && frame->GetActiveFileWnd() ? frame->GetActiveFileWndContainer() : nullptr;
  // File id 0 stands for no focused file; a missing frame, active window or container leads to it
  // as well.
  const UINT file = container ? container->GetFocusedFileId() : 0;
  CRKEngine5* engine = GPSEngine();
  VXMetabase::CTagValues::SGPSCoords coords;
  // The checks run from left to right, so the metabase is asked only with a file and an engine at
  // hand. All of them come before the first write, which keeps the three edits from being changed
  // in part.
  if (!file || !engine || !engine->Metabase().GetGPSCoordinates(file, coords)) {
    ::MessageBeep(MB_OK);
    return;
  }
  // The mode buttons are left alone: taking a position fills the edits but does not switch to
  // coordinate mode.
  SetDlgItemTextW(eLatitude, VXGeoUtil::ConvertCoordinateToStr(coords.latitude, true, VXGeoUtil::DegMinSec));
  SetDlgItemTextW(eLongitude, VXGeoUtil::ConvertCoordinateToStr(coords.longitude, false, VXGeoUtil::DegMinSec));
  SetDlgItemTextW(eAltitude, VXNLSLocale().Number(coords.altitude));
  Modified();
}

// The one place where the form marks its panel; m_loading stops it for values the form writes
// itself.
void CFPFVGPS::Modified() {
  if (m_loading) return;
  if (CFilterContainerPanel* panel = GetHostingPanel()) panel->SetModified(true);
}

void CFPFVGPS::OnChanged() {
  Modified();
  // Lets the enabled states follow a mode button at once.
  UpdateDialogControls(this, FALSE);
}

void CFPFVGPS::OnLocationChecked() {
  // Comes before Modified, so whoever reads the form in answer to the mark already finds location
  // mode set.
  SetModeChecks(true);
  Modified();
  UpdateDialogControls(this, FALSE);
}

void CFPFVGPS::OnUpdateLocations(CCmdUI* pCmdUI) { pCmdUI->Enable(IsDlgButtonChecked(eLocationMode) == BST_CHECKED); }

void CFPFVGPS::OnUpdateCoordinates(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsDlgButtonChecked(eCoordinateMode) == BST_CHECKED);
}

// Off only when location mode is checked and coordinate mode is not. With neither checked these
// controls stay enabled, whereas OnUpdateCoordinates disables its edits.
void CFPFVGPS::OnUpdateDistance(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsDlgButtonChecked(eCoordinateMode) == BST_CHECKED ||
                 IsDlgButtonChecked(eLocationMode) != BST_CHECKED);
}

CFCPGPS::CFCPGPS(CFilterContainerBase* container) : CFilterContainerFormPanel(kPanelId, kFilterId, container, u"GPS") {}

CFPFVGPS* CFCPGPS::GetGPSForm() const { return dynamic_cast<CFPFVGPS*>(GetForm()); }

void CFCPGPS::OnAppEvent(const SAppEvent& event) {
  // An event that arrives without a form window is dropped. Nothing is lost for the list, as
  // OnInitDialog fetches the locations anew.
  CFPFVGPS* form = GetGPSForm();
  if (form && form->GetSafeHwnd()) form->OnAppEvent(event);
}

CFilterContainerFormView* CFCPGPS::NewForm() { return new CFPFVGPS(this); }
