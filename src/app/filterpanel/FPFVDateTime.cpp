// CFPFVDateTime, its calendar's paint manager CDTPPM and its panel
// CFCPDateTime (see FPFVDateTime.h).
#include "src/app/filterpanel/FPFVDateTime.h"

#include "gui/RKPaintManager.h"
#include "src/app/filterpanel/FilterContainerPanel.h"
#include "src/app/filterpanel/FilterFormFilter.h"
#include "ui/AfxDialog.h"
#include "ui/WinUser.h"
#include "ui/XTPResize.h"

namespace {

// Edits the date filter: a type, an invert flag and, for two of the types, a set of calendar days
// or a pair of dates. m_params is the form's working copy; LoadFromQuery fills it from the filter,
// and ApplyToQuery refreshes it from the controls and hands it back. The type in m_params decides
// which controls UpdateControls shows and fills. Changes that concern the filter end in Modified,
// which tells the panel unless m_loading is set.
constexpr const char16_t* kDateTimeDialogId = u"VXRMDLG_FILTERPANEL_DATETIME";
constexpr const char16_t* kDateTimeTypeList = u"IDC_COMBO_TYPE";
constexpr LONG kDateTimeNonMonthLighten = 16;

// Today's date at midnight.
COleDateTime DateTimeToday() {
  const COleDateTime now = COleDateTime::GetCurrentTime();
  return COleDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), 0, 0, 0);
}

COleDateTime DateTimeFirstOfYear(int yearsAhead) {
  return COleDateTime(COleDateTime::GetCurrentTime().GetYear() + yearsAhead, 1, 1, 0, 0, 0);
}

// How far before today the hidden calendar looks for a relative type.
LONG DateTimeDaysBack(int type) {
  // The result only scrolls the calendar and never reaches the filter, so fixed lengths such as 30
  // days for a month are enough. Other types give 0, which is today.
  switch (type) {
    case CRKQueryDateTime::eModeDay: return 1;
    case CRKQueryDateTime::eModeMonth: return 30;
    case CRKQueryDateTime::eModeQuarter: return 90;
    case CRKQueryDateTime::eModeYear: return 365;
    default: return 0;
  }
}

}  // namespace

// While the base class is being constructed a virtual call cannot reach this class, and m_form is
// not yet set. The palette colours are therefore applied by this call of its own.
CDTPPM::CDTPPM(CFPFVDateTime* form) : m_form(form) { CDTPPM::RefreshMetrics(); }

// The base class sets its standard colours first and the form's palette then replaces them; in the
// other order the palette would be lost. Without a form the standard colours stay.
void CDTPPM::RefreshMetrics() {
  CXTPDatePickerPaintManager::RefreshMetrics();
  if (!m_form) return;
  const SFilterContainerPalette& palette = m_form->Palette();
  m_clrControlBack = m_clrDayBack = m_clrListControlBack = palette.PanelBack;
  m_clrDayText = m_clrDaysOfWeekText = m_clrWeekNumbersText = m_clrListControlText = palette.Text;
  m_clrNonMonthDayBack = CRKPaintManager::LightenColor(palette.PanelBack, kDateTimeNonMonthLighten);
  m_clrNonMonthDayText = CRKPaintManager::LightenColor(palette.Text, kDateTimeNonMonthLighten);
  m_clrSelectedDayBack = palette.SelectionBack;
  m_clrSelectedDayText = palette.SelectedText;
  m_clrMonthHeaderBack = palette.CaptionBack;
  m_clrMonthHeaderText = palette.CaptionText;
  m_clrHighlightToday = m_clrBorder = palette.Accent;
}

BEGIN_MESSAGE_MAP(CFPFVDateTime, CFilterContainerFormView)
ON_CBN_SELCHANGE(CFPFVDateTime::eType, OnTypeChanged)
ON_BN_CLICKED(CFPFVDateTime::eInvert, OnInvertClicked)
ON_NOTIFY(DTN_DATETIMECHANGE, CFPFVDateTime::eFrom, OnRangeChanged)
ON_NOTIFY(DTN_DATETIMECHANGE, CFPFVDateTime::eTo, OnRangeChanged)
ON_NOTIFY(DTN_DATETIMECHANGE, CFPFVDateTime::eGoto, OnGotoChanged)
ON_NOTIFY(XTP_NC_DATEPICKERSELECTIONCHANGED, CFPFVDateTime::eCalendar, OnCalendarSelection)
ON_WM_SIZE()
END_MESSAGE_MAP()

CFPFVDateTime::CFPFVDateTime(CFilterContainerPanel* panel)
    : CFilterContainerFormView(kTemplateId, kDateTimeDialogId, panel) {}

CFPFVDateTime::~CFPFVDateTime() = default;

void CFPFVDateTime::DoDataExchange(CDataExchange* pDX) {
  CFilterContainerFormView::DoDataExchange(pDX);
  DDX_Control(pDX, eType, m_type);
  DDX_Control(pDX, eInvert, m_invert);
  DDX_Control(pDX, eFrom, m_from);
  DDX_Control(pDX, eTo, m_to);
  DDX_Control(pDX, eGoto, m_goto);
  DDX_Control(pDX, eCalendar, m_calendar);
}

BOOL CFPFVDateTime::OnInitDialog() {
  const BOOL done = VXRMFormView::OnInitDialog();
  UpdateData(FALSE);
  // The calendar takes over the paint manager, so it is not deleted here.
  m_calendar.SetTheme(new CDTPPM(this));
  m_calendar.SetAutoSize(TRUE);
  m_calendar.SetShowNonMonthDays(TRUE);
  m_calendar.SetBorderStyle(xtpDatePickerBorderNone);
  // Lets the user pick separate days, which is why ApplyToQuery reads the selection as several
  // blocks.
  m_calendar.AllowNoncontinuousSelection(TRUE);
  SetResize(eType, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_TOPRIGHT);
  SetResize(eCalendar, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  for (int id : {eGotoLabel, eGoto}) SetResize(id, 0, 1, 0, 1);
  for (int id : {eFrom, eTo}) SetResize(id, 0, 0, 1, 0);
  for (int id : {eFromLabel, eToLabel}) SetResize(id, 0, 0, 0, 0);
  // The list must be filled before LoadFromQuery, which looks for the filter's mode in the item
  // data of its entries.
  FillCombo(this, eType, kDateTimeTypeList);
  if (CFilterContainerPanel* panel = GetHostingPanel()) panel->SetCaption(GetResData().Caption());
  LoadFromQuery();
  // From here on Modified passes changes on to the panel.
  m_loading = false;
  return done;
}

void CFPFVDateTime::ShowControl(int id, bool show, bool enable) {
  if (CWnd* control = GetDlgItem(id)) {
    control->EnableWindow(enable ? TRUE : FALSE);
    control->ShowWindow(show ? SW_SHOW : SW_HIDE);
  }
}

// Called from UpdateControls under its loading guard, so a selection notice raised here does not
// count as a change by the user.
void CFPFVDateTime::ShowStoredDays() {
  m_calendar.ClearSelection();
  for (const COleDateTime& day : m_params.Dates) m_calendar.Select(day);
  if (!m_params.Dates.empty()) m_calendar.EnsureVisible(m_params.Dates.front());
}

void CFPFVDateTime::ShowStoredRange() {
  // This is a reference to m_params.Dates, which OnRangeChanged rewrites from both pickers. The
  // caller's loading guard keeps a notice from m_from from replacing the stored end date before
  // m_to has been set.
  const std::vector<COleDateTime>& dates = m_params.Dates;
  // With no stored dates the range shown runs from 1 January of this year to 1 January of the
  // next; with just one, that date is the start.
  m_from.SetTime(dates.empty() ? DateTimeFirstOfYear(0) : dates[0]);
  m_to.SetTime(dates.size() < 2 ? DateTimeFirstOfYear(1) : dates[1]);
}

void CFPFVDateTime::UpdateControls() {
  if (!GetSafeHwnd()) return;
  const CFilterFormLoading loading(m_loading);
  // Everything that depends on the type is hidden first, and the switch then shows the group the
  // type needs, so nothing of the previous type stays visible. Calendar and pickers are also
  // disabled while hidden; the labels stay enabled.
  for (int id : {eCalendar, eGoto, eGotoLabel, eFromLabel, eToLabel}) ShowControl(id, false, id != eCalendar && id != eGoto);
  for (int id : {eFrom, eTo}) ShowControl(id, false, false);
  switch (m_params.Mode) {
    case CRKQueryDateTime::eModeListed:
      for (int id : {eCalendar, eGoto, eGotoLabel}) ShowControl(id, true, true);
      ShowStoredDays();
      break;
    case CRKQueryDateTime::eModeRange:
      for (int id : {eFrom, eTo, eFromLabel, eToLabel}) ShowControl(id, true, true);
      ShowStoredRange();
      break;
    case CRKQueryDateTime::eModeOriginals: break;
    // The relative types scroll the hidden calendar to the start of their period: on 31 March of a
    // common year, a quarter goes back 90 days to 31 December. ShowStoredDays does not scroll when
    // no days are stored, so the calendar later opens there.
    default: m_calendar.EnsureVisible(DateTimeToday() - COleDateTimeSpan(DateTimeDaysBack(m_params.Mode), 0, 0, 0));
  }
  m_calendar.RedrawControl();
}

void CFPFVDateTime::LoadFromQuery() {
  auto* filter = FilterFormFilterOf<CRKQueryDateTime>(GetHostingPanel());
  if (!filter || !GetSafeHwnd()) return;
  const CFilterFormLoading loading(m_loading);
  m_params = filter->Params();
  // Entries are matched by their item data, not by their position. A mode without an entry leaves
  // the list with no selection.
  int selected = -1;
  for (int i = 0; i < m_type.GetCount() && selected < 0; ++i)
    if (static_cast<int>(m_type.GetItemData(i)) == m_params.Mode) selected = i;
  m_type.SetCurSel(selected);
  // False when the stored mode has no entry; OnTypeChanged then does not take its early return.
  m_typeShown = selected >= 0;
  CheckDlgButton(eInvert, m_params.Invert ? BST_CHECKED : BST_UNCHECKED);
  UpdateControls();
}

void CFPFVDateTime::ApplyToQuery() {
  auto* filter = FilterFormFilterOf<CRKQueryDateTime>(GetHostingPanel());
  if (!filter || !GetSafeHwnd()) return;
  const int selected = m_type.GetCurSel();
  // With nothing selected the mode that was loaded is kept, so one the list does not offer is
  // written back unchanged.
  if (selected >= 0) m_params.Mode = static_cast<int>(m_type.GetItemData(selected));
  // Only the listed and range types fill the dates again; for the other types the filter gets an
  // empty list.
  m_params.Dates.clear();
  if (m_params.Mode == CRKQueryDateTime::eModeListed) {
    const CXTPDatePickerDaysCollection& days = *m_calendar.GetSelectedDays();
    for (int i = 0; i < days.GetSelectedBlocksCount(); ++i) {
      const XTP_DAYPICKER_SELECTEDBLOCK& block = days.GetSelectedBlock(i);
      // Both ends of a block belong to it: a block from day 10 to day 12 adds three dates.
      for (LONG day = block.nDateBegin; day <= block.nDateEnd; ++day)
        m_params.Dates.push_back(CXTPDatePickerDaysCollection::DateOf(day));
    }
  } else if (m_params.Mode == CRKQueryDateTime::eModeRange) {
    COleDateTime from, to;
    m_from.GetTime(from);
    m_to.GetTime(to);
    // The order matters: ShowStoredRange reads entry 0 as the start and entry 1 as the end.
    m_params.Dates = {from, to};
  }
  m_params.Invert = IsDlgButtonChecked(eInvert) == BST_CHECKED;
  filter->SetParams(m_params);
}

void CFPFVDateTime::Modified() {
  if (m_loading) return;
  if (CFilterContainerPanel* panel = GetHostingPanel()) panel->SetModified(true);
}

void CFPFVDateTime::OnTypeChanged() {
  const int selected = m_type.GetCurSel();
  const int mode = selected >= 0 ? static_cast<int>(m_type.GetItemData(selected)) : m_params.Mode;
  // The type the form shows chosen again (a list reports its selection once
  // more as it closes) keeps what its controls hold: a range typed a moment
  // ago is not set back to the year's first days.
  if (mode == m_params.Mode && m_typeShown) return;
  // The new mode must be in m_params before UpdateControls runs, which reads it from there to
  // choose the controls.
  m_params.Mode = mode;
  m_typeShown = true;
  UpdateControls();
  Modified();
}

void CFPFVDateTime::OnInvertClicked() { Modified(); }

void CFPFVDateTime::OnRangeChanged(NMHDR*, LRESULT* pResult) {
  // The form's range follows the pickers at once: a later showing of the
  // controls shows what the user typed.
  if (!m_loading && m_params.Mode == CRKQueryDateTime::eModeRange) {
    COleDateTime from, to;
    m_from.GetTime(from);
    m_to.GetTime(to);
    m_params.Dates = {from, to};
  }
  Modified();
  *pResult = 0;
}

// Unlike a range, the selected days are not copied into m_params here; ApplyToQuery reads them
// from the calendar.
void CFPFVDateTime::OnCalendarSelection(NMHDR*, LRESULT* pResult) {
  Modified();
  *pResult = 0;
}

// Only scrolls the calendar: the filter does not change.
void CFPFVDateTime::OnGotoChanged(NMHDR*, LRESULT* pResult) {
  COleDateTime day;
  // A picker that holds no valid date leaves the calendar where it is.
  if (m_goto.GetTime(day) && day.GetStatus() == COleDateTime::valid) {
    m_calendar.EnsureVisible(day);
    m_calendar.RedrawControl();
  }
  *pResult = 0;
}

void CFPFVDateTime::OnSize(UINT nType, int cx, int cy) {
  CFilterContainerFormView::OnSize(nType, cx, cy);
  // A size message can arrive before DoDataExchange has attached the calendar, hence the test for
  // its window.
  if (m_calendar.GetSafeHwnd()) m_calendar.AdjustLayout();
}

CFCPDateTime::CFCPDateTime(CFilterContainerBase* container)
    : CFilterContainerFormPanel(kPanelId, kFilterId, container, u"DT") {}

// Null while the panel has no form.
CFPFVDateTime* CFCPDateTime::GetDateTimeForm() const { return dynamic_cast<CFPFVDateTime*>(GetForm()); }

CFilterContainerFormView* CFCPDateTime::NewForm() { return new CFPFVDateTime(this); }
