// CRKChartWnd: the chart panel's window, its calculations and the building
// of the chart (see RKChartWnd.h; commands in RKChartWndCommands.cpp,
// layouts in RKChartWndLayouts.cpp).
#include "src/app/panes/RKChartWnd.h"

#include <algorithm>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "base/VXNLSLocale.h"
#include "base/VXProperty.h"
#include "gui/RKPaintManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/panes/RKChartOverlayWnd.h"
#include "src/app/panes/RKChartWndDelegate.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/XTPToolBar.h"

namespace {

// Turns the selected files into a drawn chart: a timer takes the layout picked in the combo box, a
// worker run counts the files, and the run's finish message builds the chart from the counted
// items. The steps share m_bBusy, the overlay and the chart's visibility, which change together at
// the start and end of a run. Building copies the worker's items into m_buckets, and each drawn
// point carries its index there, so a right click finds its bucket again. The tables in the
// unnamed namespace translate the layout's numeric choices into toolkit settings.
typedef CRKChartWnd::CChartLayout ChartWndBuildLayout;

constexpr const char16_t* kChartWndNoSelID = u"VXR_CHARTPANEL_NOSEL";
// Width in pixels at 96 dpi; CreateToolBar scales it, so 144 dpi gives 144 * 200 / 96 = 300.
constexpr int kChartWndComboWidth = 200;
constexpr DWORD kChartWndFlagBytes = CRKChartWndDelegate::SChartItem::kFlagBytes;

// One series style by the layout's style (5000): the kind, whether a pie
// hides its labels whatever the label style says, and the label position.
struct SChartWndStyle {
  int style;
  bool pie;
  bool rotated;
  bool labelsHidden;
  // Holds a value of one of two toolkit enums, and pie tells which; BuildSeriesStyle casts it back
  // accordingly, so a row must not mix the two.
  int position;
};

// Styles 200 and 210 are 100 and 110 with the diagram rotated. Rows 300 and 400 hide the labels,
// so their position 0 has no visible effect.
constexpr SChartWndStyle kChartWndStyles[] = {
    {100, false, false, false, xtpChartBarLabelCenter}, {110, false, false, false, xtpChartBarLabelTop},
    {200, false, true, false, xtpChartBarLabelCenter},  {210, false, true, false, xtpChartBarLabelTop},
    {300, true, false, true, 0},                        {310, true, false, false, xtpChartPieLabelOutside},
    {320, true, false, false, xtpChartPieLabelInside},  {330, true, false, false, xtpChartPieLabelRadial},
    {340, true, false, false, xtpChartPieLabelTwoColumns}, {400, true, false, true, 0},
    {410, true, false, false, xtpChartPieLabelOutside}, {420, true, false, false, xtpChartPieLabelInside},
    {430, true, false, false, xtpChartPieLabelRadial},  {440, true, false, false, xtpChartPieLabelTwoColumns},
};
constexpr int kChartWndDoughnutHole = 50;

// Ties one value of the layout's colours choice to the two names that BuildLegendAndColors hands
// to LoadAppearance and LoadPalette unchanged.
struct SChartWndColors {
  int colors;
  const char16_t* appearance;
  const char16_t* palette;
};

constexpr SChartWndColors kChartWndColors[] = {
    {100, u"CHART_APPEARANCE_NATURE", u"CHART_PALETTE_BLUE"},
    {110, u"CHART_APPEARANCE_NATURE", u"CHART_PALETTE_RAINBOW"},
    {120, u"CHART_APPEARANCE_NATURE", u"CHART_PALETTE_VIBRANTPASTEL"},
    {130, u"CHART_APPEARANCE_NATURE", u"CHART_PALETTE_POSTMODERN"},
    {140, u"CHART_APPEARANCE_NATURE", u"CHART_PALETTE_PRIMARYCOLORS"},
    {200, u"CHART_APPEARANCE_BLACK", u"CHART_PALETTE_POSTMODERN"},
    {210, u"CHART_APPEARANCE_BLACK", u"CHART_PALETTE_RAINBOW"},
    {220, u"CHART_APPEARANCE_BLACK", u"CHART_PALETTE_VIBRANTPASTEL"},
    {230, u"CHART_APPEARANCE_BLACK", u"CHART_PALETTE_TROPICAL"},
    {240, u"CHART_APPEARANCE_BLACK", u"CHART_PALETTE_PRIMARYCOLORS"},
};

// The layout's font property realised on the DC, as the chart takes it; false for a null font.
bool ChartWndFont(const ChartWndBuildLayout& layout, int id, CDC* pDC, CXTPChartFont& font) {
  // On false the font argument is left untouched, and the callers then skip SetFont, so the chart
  // keeps the font it already has.
  const VXProperty* property = layout.VXPGetProperty(id);
  if (!property || property->IsNull()) return false;
  CFont realised;
  // The detour through a GDI font yields a LOGFONT fitted to this DC. The GDI object is released
  // on return; only the LOGFONT values go on to the chart font.
  if (!property->GetFont().CreateFontW(realised, pDC)) return false;
  LOGFONTW logFont{};
  if (!realised.GetLogFont(&logFont)) return false;
  font.SetLogFont(&logFont);
  return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(CRKChartWnd, CRKCommandBarsSiteBase)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SETCURSOR()
ON_WM_DESTROY()
ON_WM_TIMER()
END_MESSAGE_MAP()

CRKChartWnd::CRKChartWnd(CRKEngine5* pEngine)
    : m_pOverlay(std::make_unique<CRKChartOverlayWnd>(this)), m_pEngine(pEngine) {}

// The order matters: DestroyWindow runs OnDestroy, which calls KillAndWait again and so still
// needs the delegate. Destroying the window here, not in a base destructor, lets this class's
// handlers run while its members exist.
CRKChartWnd::~CRKChartWnd() {
  KillAndWait();
  if (m_hWnd) DestroyWindow();
  m_pDelegate.reset();
}

void CRKChartWnd::KillAndWait() {
  // There is no delegate before OnCreate has made one, so the call does nothing then. Otherwise it
  // blocks the calling thread without a time limit.
  if (m_pDelegate) m_pDelegate->KillAndWait(INFINITE);
}

// Later steps build on earlier ones: the tool bar needs the command bars, the delegate needs the
// window handle, the combo box needs both tool bar and layouts, and RecalcLayout comes last to
// place everything. A result of -1 makes the window's creation fail.
int CRKChartWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  CreateCommandBars();
  // Created with an empty rectangle; RecalcLayout gives it its real size once the tool bar exists.
  if (!m_chart.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kChartID)) return -1;
  m_chart.GetContent()->EnableMarkup(FALSE);
  if (!m_pOverlay->Create(nullptr, u"", WS_CHILD, CRect(0, 0, 0, 0), this, kOverlayID)) return -1;
  CreateToolBar();
  if (!m_pEngine) {
    auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
    m_pEngine = app ? app->GetEngine() : nullptr;
  }
  m_pDelegate = std::make_unique<CRKChartWndDelegate>(m_hWnd, m_pEngine);
  // On first use nothing is stored and loading fails; the built-in charts then fill the list and
  // are stored at once, so the next start can load them.
  if (!LoadLayouts()) {
    CreateDefaultLayouts(m_layouts);
    StoreLayouts();
  }
  FillChartCombo(VXSettingsStore::Instance()->GetStringU(
      CRKWorkspaceManager::MakeSettingsKey(0, kLastSelKey), u""));
  RecalcLayout();
  return 0;
}

void CRKChartWnd::CreateToolBar() {
  CXTPCommandBars* bars = GetCommandBars();
  CXTPToolBar* bar = bars ? bars->Add(u"Toolbar", xtpBarTop) : nullptr;
  if (!bar) return;
  InitToolBar(bar);
  bar->SetBarID(kToolBarID);
  CRKResManager* resources = CRKResManager::Instance();
  if (resources) resources->LoadToolBar(kToolBarMenu, bar);
  bar->EnableDocking(xtpFlagAlignTop | xtpFlagStretched);
  CXTPControls* controls = bar->GetControls();
  CClientDC dc(this);
  const int dpi = dc.GetDeviceCaps(LOGPIXELSY) > 0 ? dc.GetDeviceCaps(LOGPIXELSY) : 96;
  // The menu resource supplies an ordinary control for this command; it is removed first so that
  // the id belongs to the combo box alone, which takes the first place on the bar.
  if (CXTPControl* plain = controls->FindControl(static_cast<int>(eCmdCombo))) controls->Remove(plain);
  if (auto* combo = static_cast<CXTPControlComboBox*>(controls->Add(xtpControlComboBox, eCmdCombo, nullptr, 0))) {
    combo->SetWidth(dpi * kChartWndComboWidth / 96);
    combo->SetFlags(xtpFlagManualUpdate | xtpFlagControlStretched);
  }
  CXTPControl* plainExport = controls->FindControl(static_cast<int>(eCmdExport));
  // Without an export control, or when it is already a split button, nothing is left to convert.
  if (!plainExport || plainExport->GetType() == xtpControlSplitButtonPopup) return;
  // The menu gave a plain button: the same place and texts, now with the export menu.
  const int at = controls->IndexOf(plainExport);
  // Caption, tooltip, group flag and position are read before Remove, because the old control is
  // not touched after it.
  const CString caption = plainExport->GetCaption(), tip = plainExport->GetTooltip();
  const BOOL group = plainExport->GetBeginGroup();
  controls->Remove(plainExport);
  auto* split = static_cast<CXTPControlPopup*>(controls->Add(xtpControlSplitButtonPopup, eCmdExport, nullptr, at));
  if (!split) return;
  split->SetCaption(caption);
  split->SetTooltip(tip);
  split->SetBeginGroup(group);
  CXTPPopupBar* popup = split->GetCommandBar();
  std::vector<LONG> commands;
  // Without resources or menu commands the split button stays on the bar, just with no entries
  // added here.
  if (!resources || !popup || !resources->GetCommandArrayFromMenu(kExportMenu, commands, false)) return;
  for (LONG command : commands) {
    CString text;
    CXTPControl* item = popup->GetControls()->Add(xtpControlButton, static_cast<int>(command));
    if (item && resources->GetCommandDisplayText(command, text, false)) item->SetCaption(text);
  }
  resources->SetControlHelp(popup->GetControls());
}

// Looks the combo box up afresh on each call and gives null while the bar or the control is
// absent, so callers must test the result. The dynamic_cast rejects a control of another kind
// under the same id.
CXTPControlComboBox* CRKChartWnd::GetCombo() const {
  CXTPCommandBars* bars = GetCommandBars();
  CXTPToolBar* bar = bars ? bars->GetToolBar(kToolBarID) : nullptr;
  return bar ? dynamic_cast<CXTPControlComboBox*>(bar->GetControls()->FindControl(static_cast<int>(eCmdCombo)))
             : nullptr;
}

void CRKChartWnd::RecalcLayout() {
  if (!m_hWnd) return;
  CRect rest;
  GetClientRect(&rest);
  // The first call only queries: it computes what the bars leave free without moving anything. The
  // second call moves the bars, and the chart then takes the remaining rectangle.
  RepositionBars(kToolBarID, kToolBarID + 0xFF, 0, reposQuery, &rest);
  RepositionBars(kToolBarID, kToolBarID + 0xFF, 0);
  if (m_chart.GetSafeHwnd()) m_chart.MoveWindow(&rest);
}

void CRKChartWnd::OnSize(UINT nType, int cx, int cy) {
  CRKCommandBarsSiteBase::OnSize(nType, cx, cy);
  // Minimised or empty sizes are skipped, as there is no area to lay out.
  if (nType != SIZE_MINIMIZED && cx > 0 && cy > 0) RecalcLayout();
}

void CRKChartWnd::OnSetFocus(CWnd* pOldWnd) {
  CRKCommandBarsSiteBase::OnSetFocus(pOldWnd);
  // Passes the keyboard focus on to the chart, since the panel itself is just its frame.
  if (m_chart.GetSafeHwnd()) m_chart.SetFocus();
}

// TRUE tells Windows that the background is done; this avoids an erase before OnPaint fills the
// area itself, which would flicker.
BOOL CRKChartWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKChartWnd::OnPaint() {
  // The paint DC must be made even when the next line returns: it validates the update region, and
  // without that Windows would keep sending WM_PAINT.
  CPaintDC dc(this);
  // With two or more files the chart or the overlay covers the panel; with fewer, the text below
  // takes their place.
  if (m_fileIds.size() >= 2) return;
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, RGB(50, 50, 50)));
  CRKResManager* resources = CRKResManager::Instance();
  const CString text = resources ? resources->GetString(kChartWndNoSelID) : CString();
  CRKPaintManager::Instance().DrawTextW(&dc, CRKPaintManager::FontNormal, client, text.GetString(),
                                        CAppSettings::ColorOf(CAppSettings::ePrefPanelTextDark, RGB(220, 220, 220)),
                                        DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

BOOL CRKChartWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  if (!m_bBusy) return CRKCommandBarsSiteBase::OnSetCursor(pWnd, nHitTest, message);
  ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  // TRUE ends the handling, so no later handler replaces the wait cursor.
  return TRUE;
}

void CRKChartWnd::OnDestroy() {
  ::KillTimer(m_hWnd, kTimerCombo);
  ::KillTimer(m_hWnd, kTimerFiles);
  // The timers are stopped before this, so none can start a new run after the wait. The delegate
  // was given this window's handle, so its run has to end before the window goes.
  KillAndWait();
  CRKCommandBarsSiteBase::OnDestroy();
}

LRESULT CRKChartWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The message number comes from a function call, so it is compared here, ahead of the message
  // map.
  if (message == CRKChartWndDelegate::Message()) return OnDelegateFinished(wParam, lParam);
  return CRKCommandBarsSiteBase::WindowProc(message, wParam, lParam);
}

// ---- calculations

void CRKChartWnd::SetFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) {
  m_fileIds = fileIds;
  m_nFocusFileId = nFocusFileId;
  // Setting a timer that is already running restarts its delay. Calls at 0, 400 and 800 ms
  // therefore lead to one calculation at about 1800 ms. Without a window the ids are only stored.
  if (m_hWnd) ::SetTimer(m_hWnd, kTimerFiles, kFilesDelayMs, nullptr);
}

void CRKChartWnd::OnTimer(UINT_PTR nIDEvent) {
  // Both timers serve as one-shots: a Windows timer repeats until killed, so it is killed before
  // the work starts.
  if (nIDEvent != kTimerCombo && nIDEvent != kTimerFiles) return CRKCommandBarsSiteBase::OnTimer(nIDEvent);
  ::KillTimer(m_hWnd, nIDEvent);
  CXTPControlComboBox* combo = GetCombo();
  const int index = combo ? combo->GetCurSel() : -1;
  // The combo box's index is used directly as an index into m_layouts, so the entries must stay in
  // the same order as the layouts. No selection gives -1 and no calculation.
  if (index < 0 || index >= static_cast<int>(m_layouts.size())) return;
  CalculateChart(m_layouts[static_cast<size_t>(index)]);
  Invalidate();
}

void CRKChartWnd::CalculateChart(const CChartLayout& layout) {
  KillAndWait();
  // A distribution needs at least two files. With fewer, chart and overlay are hidden, which
  // uncovers the text drawn by OnPaint.
  if (m_fileIds.size() < 2) {
    m_bBusy = false;
    m_chart.ShowWindow(SW_HIDE);
    m_pOverlay->Show(CRKChartOverlayWnd::eHidden);
    return;
  }
  m_bBusy = true;
  ++m_nCalculations;
  m_pOverlay->Show(CRKChartOverlayWnd::eUpdating);
  m_chart.ShowWindow(SW_HIDE);
  const UINT highest = *std::max_element(m_fileIds.begin(), m_fileIds.end());
  // The vector is sized by the highest id, not by the number of files: ids 3 and 7 need 8 bits, 0
  // to 7. The size check above guarantees that max_element has an element to return.
  CBitVector files(highest + 1);
  for (UINT id : m_fileIds) files.Set(id);
  // A copy is kept because the reference points into m_layouts, which may change before the run
  // reports and BuildChart needs the layout.
  m_calcLayout = layout;
  // Only a run that really started owes a report, so only then does the count go up; a failed
  // start ends the busy state right here.
  if (m_pDelegate->Start(layout, files)) {
    ++m_nPendingReports;
  } else {
    m_bBusy = false;
    m_pOverlay->Show(CRKChartOverlayWnd::eHidden);
  }
}

// Every run reports once, also a stopped one; only the report of the last
// run started is its result (an older one would show a stopped run's
// empty items while the new run counts).
LRESULT CRKChartWnd::OnDelegateFinished(WPARAM, LPARAM) {
  // If run B starts before run A's report is handled, the count is 2. A's report lowers it to 1
  // and is ignored; B's lowers it to 0 and is drawn.
  if (m_nPendingReports > 0 && --m_nPendingReports > 0) return 0;
  m_bBusy = false;
  if (m_pDelegate) BuildChart(m_calcLayout);
  // The selection may have shrunk below two files since the start; the chart then stays hidden.
  if (m_fileIds.size() >= 2) {
    m_chart.EnableWindow(TRUE);
    m_chart.ShowWindow(SW_SHOW);
  }
  m_pOverlay->Show(CRKChartOverlayWnd::eHidden);
  Invalidate();
  return 0;
}

// ---- the chart

void CRKChartWnd::BuildChart(const CChartLayout& layout) {
  CXTPChartContent* content = m_chart.GetContent();
  content->GetTitles()->RemoveAll();
  content->GetSeries()->RemoveAll();
  m_chart.EnableToolTips(TRUE);
  // The clicked item is an index into m_buckets, so it has to be dropped together with the old
  // buckets.
  m_chart.m_nClickedItem = -1;
  m_buckets.clear();
  const CString title = layout.GetString(CChartLayout::ePropTitle);
  CXTPChartTitle* chartTitle = content->GetTitles()->Add(new CXTPChartTitle());
  chartTitle->SetText(title.GetString());
  CClientDC dc(&m_chart);
  CXTPChartFont font;
  if (ChartWndFont(layout, CChartLayout::ePropHeadlineFont, &dc, font)) chartTitle->SetFont(&font);
  CXTPChartSeries* series = content->GetSeries()->Add(new CXTPChartSeries());
  series->SetName(title.GetString());
  bool labelsHidden = false;
  // The style must be set before BuildPoints, which reaches the label through the series' style.
  // labelsHidden carries the table's answer from one to the other.
  BuildSeriesStyle(layout, *series, labelsHidden);
  BuildLegendAndColors(layout);
  BuildPoints(layout, *series, labelsHidden);
  content->OnChartChanged();
  Invalidate();
}

void CRKChartWnd::BuildSeriesStyle(const CChartLayout& layout, CXTPChartSeries& series, bool& bLabelsHidden) {
  const int style = static_cast<int>(layout.GetSelectedStringChoice(CChartLayout::ePropStyle));
  const auto found = std::find_if(std::begin(kChartWndStyles), std::end(kChartWndStyles),
                                  [style](const SChartWndStyle& s) { return s.style == style; });
  if (found == std::end(kChartWndStyles)) return;
  m_chart.GetContent()->GetDiagram()->SetRotated(found->rotated ? TRUE : FALSE);
  bLabelsHidden = found->labelsHidden;
  if (found->pie) {
    auto* pie = new CXTPChartPieSeriesStyle();
    // Doughnuts are pies with a hole: 420 looks like 320, inside labels included, but with half of
    // it cut out.
    if (style >= 400) pie->SetHolePercent(kChartWndDoughnutHole);
    pie->SetLabelPosition(static_cast<XTPChartPieLabelPosition>(found->position));
    series.SetStyle(pie);
  } else {
    auto* bar = new CXTPChartBarSeriesStyle();
    bar->SetLabelPosition(static_cast<XTPChartBarLabelPosition>(found->position));
    series.SetStyle(bar);
  }
}

void CRKChartWnd::BuildLegendAndColors(const CChartLayout& layout) {
  CXTPChartContent* content = m_chart.GetContent();
  CXTPChartLegend* legend = content->GetLegend();
  const int position = static_cast<int>(layout.GetSelectedStringChoice(CChartLayout::ePropLegendPos));
  // Position 0 hides the legend, 10 lays it out in a row and 20 in a column. Another value leaves
  // the legend as the previous chart had it, since the content is reused between builds.
  if (position == 0) {
    legend->SetVisible(FALSE);
  } else if (position == 10 || position == 20) {
    legend->SetVisible(TRUE);
    legend->SetVerticalAlignment(position == 10 ? xtpChartLegendFarOutside : xtpChartLegendNear);
    legend->SetHorizontalAlignment(position == 10 ? xtpChartLegendCenter : xtpChartLegendFarOutside);
    legend->SetDirection(position == 10 ? xtpChartLegendLeftToRight : xtpChartLegendTopToBottom);
    legend->SetColumnCount(static_cast<int>(layout.GetInt(CChartLayout::ePropLegendColumns)));
  }
  CClientDC dc(&m_chart);
  CXTPChartFont font;
  if (ChartWndFont(layout, CChartLayout::ePropLegendFont, &dc, font)) legend->SetFont(&font);
  const int colors = static_cast<int>(layout.GetSelectedStringChoice(CChartLayout::ePropColors));
  // A colours value without a row loads nothing, so the appearance and palette already in use
  // remain.
  for (const SChartWndColors& entry : kChartWndColors) {
    if (entry.colors != colors) continue;
    content->GetAppearance()->LoadAppearance(entry.appearance);
    content->GetAppearance()->LoadPalette(entry.palette);
  }
}

void CRKChartWnd::BuildPoints(const CChartLayout& layout, CXTPChartSeries& series, bool bLabelsHidden) {
  {
    // The lock covers only the copying. The chart is built from m_buckets afterwards, so drawing
    // never holds up a worker that needs the items.
    VXCriticalSectionLock lock(&m_pDelegate->ItemLock());
    for (const CRKChartWndDelegate::SChartItem& item : m_pDelegate->Items()) {
      SChartBucket bucket;
      bucket.Flags = item.Flags;
      bucket.Name = item.Name;
      item.Files.Convert(bucket.Files);
      bucket.Amount = item.Amount();
      m_buckets.push_back(std::move(bucket));
    }
  }
  const int labelStyle = static_cast<int>(layout.GetSelectedStringChoice(CChartLayout::ePropLabelStyle));
  CXTPChartSeriesStyle* style = series.GetStyle();
  // Two conditions have to agree: the layout asks for labels, and the chart style does not
  // suppress them.
  style->GetLabel()->SetVisible(labelStyle != 0 && !bLabelsHidden ? TRUE : FALSE);
  CClientDC dc(&m_chart);
  CXTPChartFont font;
  if (ChartWndFont(layout, CChartLayout::ePropLabelFont, &dc, font)) {
    style->GetLabel()->SetFont(&font);
    // The same font also serves the names along the X axis, which a pie does not have.
    if (!style->IsPie()) m_chart.GetContent()->GetDiagram()->SetAxisXLabelFont(&font);
  }
  double total = 0;
  // The sum has to be complete before the first point is made, as each percentage is a share of
  // it.
  for (const SChartBucket& bucket : m_buckets) total += bucket.Amount;
  const int legendStyle = static_cast<int>(layout.GetSelectedStringChoice(CChartLayout::ePropLegendStyle));
  for (size_t i = 0; i < m_buckets.size(); ++i) {
    const SChartBucket& bucket = m_buckets[i];
    // The last argument is the bucket's index, stored as the point's second value; OnRButtonDown
    // reads it back with GetValue(1). Changing the order of the values would make a right click
    // pick the wrong bucket.
    auto* point = series.GetPoints()->Add(
        new CXTPChartSeriesPoint(bucket.Name.GetString(), bucket.Amount, static_cast<double>(i)));
    const CString value = ValueText(layout, bucket, total);
    const CString both = bucket.Name + u": " + value;
    point->SetValueText(value.GetString());
    // Label styles 10, 20 and 30 mean name, value and both; another value gives an empty text. The
    // tooltip shows both in every case.
    const CString label = labelStyle == 10 ? bucket.Name : labelStyle == 20 ? value : labelStyle == 30 ? both : CString();
    point->SetLabelText(label.GetString());
    point->SetTooltipText(both.GetString());
    if (legendStyle == 10) point->SetLegendText(bucket.Name.GetString());
    if (legendStyle == 20) point->SetLegendText(both.GetString());
  }
}

// The percentages of a chart whose amounts add up to 0 are all "0 %".
CString CRKChartWnd::ValueText(const CChartLayout& layout, const SChartBucket& bucket, double total) const {
  VXNLSLocale locale;
  const int format = static_cast<int>(layout.GetSelectedStringChoice(CChartLayout::ePropNumberFormat));
  if (format == 10) {
    // With no flags set the amount is a plain count and is formatted as a whole number; byte
    // amounts become file sizes, and the rest keep their fraction.
    if (bucket.Flags == 0) return locale.Number(static_cast<__int64>(bucket.Amount), LOCALE_USER_DEFAULT);
    if (bucket.Flags & kChartWndFlagBytes) return locale.FileSize(static_cast<__int64>(bucket.Amount), true);
    return locale.Number(bucket.Amount, LOCALE_USER_DEFAULT);
  }
  if (format != 20 && format != 30) return CString();
  // Returning here also keeps the division below from dividing by zero.
  if (total == 0) return locale.Percentage(static_cast<__int64>(0), LOCALE_USER_DEFAULT);
  const double percent = bucket.Amount * 100 / total;
  if (format == 20) return locale.Percentage(percent, LOCALE_USER_DEFAULT);
  // Format 30 drops the fraction instead of rounding: 2 of 3 is 66.67 under format 20 but 66 here,
  // so the shown shares can add up to less than 100.
  return locale.Percentage(static_cast<__int64>(percent), LOCALE_USER_DEFAULT);
}

// ---- the right click

LRESULT CRKChartWnd::CRKCWChartCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The toolkit handles the message first, and its result is returned whatever the right click
  // does, so the menu opens on top of finished default handling.
  const LRESULT result = CXTPChartControl::WindowProc(message, wParam, lParam);
  if (message == WM_RBUTTONDOWN) OnRButtonDown(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
  return result;
}

void CRKChartWnd::CRKCWChartCtrl::OnRButtonDown(CPoint point) {
  // Cleared before the hit test, so a click beside the points leaves no earlier bucket selected
  // for the commands.
  m_nClickedItem = -1;
  CXTPChartSeriesPoint* hit = GetContent()->HitTestPoint(point);
  if (!hit) {
    ::MessageBeep(0);
    return;
  }
  m_nClickedItem = static_cast<int>(hit->GetValue(1));
  // The index is set before the panel opens its menu, because the menu's commands work on it.
  // Under another kind of parent the click is only noted.
  if (auto* panel = dynamic_cast<CRKChartWnd*>(GetParent())) panel->OnRightClick(point);
}

void CRKChartWnd::OnRightClick(CPoint ptClient) {
  CPoint screen = ptClient;
  // The point is in the chart control's client coordinates, so the chart, not the panel, must
  // convert it.
  m_chart.ClientToScreen(&screen);
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->TrackPopupMenu(kContextMenu, GetCommandBars(), nullptr, TPM_RIGHTBUTTON, this, 0, screen.x, screen.y);
}

bool CRKChartWnd::ValidClickedItem() const {
  const int item = m_chart.m_nClickedItem;
  // Guards the use of the index on m_buckets: -1 means nothing was hit, and with 5 buckets only 0
  // to 4 pass.
  return item >= 0 && item < static_cast<int>(m_buckets.size());
}
