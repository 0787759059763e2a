// CLoadScreenWnd and CDlgLoadScreen: the load screen's window and dialog.
#include "src/app/feedback/LoadScreenWnd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/VXEvent.h"
#include "base/VXNLSLocale.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIOffScreenDC.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/resmanager/RKResManager.h"
#include "win32/Memory.h"
#include "win32/Process.h"

namespace {

constexpr int kLoadScreenMetaType = 4, kLoadScreenIngestType = 3;
constexpr DWORD kLoadScreenEstimateChanged = 5000, kLoadScreenEstimateAnyway = 10000;
constexpr ULONGLONG kLoadScreenPumpEvery = 1000;
constexpr UINT kLoadScreenEngineGroup = 10000, kLoadScreenFileBegins = 200, kLoadScreenFileDone = 201;
constexpr COLORREF kLoadScreenFrameDark = static_cast<COLORREF>(0x252525),
                   kLoadScreenFrameLight = static_cast<COLORREF>(0x505050);
constexpr int kLoadScreenGridStep = 34, kLoadScreenBarWidth = 5;

// One load screen at a time: the file shown last and the last pumping.
UINT g_loadScreenShownFile = 0;
ULONGLONG g_loadScreenLastPump = 0;

CLoadScreenWnd::StatsSource& LoadScreenStatsSource() {
  static CLoadScreenWnd::StatsSource source;
  return source;
}

CLoadScreenWnd::PathSource& LoadScreenPathSource() {
  static CLoadScreenWnd::PathSource source;
  return source;
}

CRKEngine5* LoadScreenEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

bool LoadScreenReadStats(CRKEngineUpdateQueue::SStats& stats) {
  if (LoadScreenStatsSource()) return LoadScreenStatsSource()(stats);
  CRKEngine5* engine = LoadScreenEngine();
  if (!engine || engine->ShuttingDown() || !engine->IsOpen()) return false;
  return engine->UpdateQueue().GetStats(stats);
}

CString LoadScreenPathOf(UINT fileId) {
  if (LoadScreenPathSource()) return LoadScreenPathSource()(fileId);
  CRKEngine5* engine = LoadScreenEngine();
  CRKURI location;
  if (!engine || engine->GetFileURI(fileId, location) != 10001) return CString();
  return CString(location.WindowsPath().c_str());
}

CString LoadScreenText(const VXRMDialogData& data, const char16_t* key) {
  CString text;
  if (CRKResManager* resources = CRKResManager::Instance()) resources->DialogGetText(data, key, text);
  return text;
}

int LoadScreenFontHeight(CRKPaintManager::EFontType kind) {
  const TEXTMETRICW* metrics = CRKPaintManager::Instance().GetFontMetrics(kind);
  return metrics ? metrics->tmHeight : 12;
}

// A one-pixel line of rectangles, from one point to the next (the drawing
// layer draws filled rectangles; the chart's lines are short).
void LoadScreenLine(CDC& dc, CPoint from, CPoint to, COLORREF colour) {
  const int dx = std::abs(to.x - from.x), dy = -std::abs(to.y - from.y);
  const int sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1;
  for (int err = dx + dy;;) {
    dc.FillSolidRect(from.x, from.y, 1, 1, colour);
    if (from == to) break;
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, from.x += sx;
    if (e2 <= dx) err += dx, from.y += sy;
  }
}

// The height of a sample in a chart of that height: 0 when the maximum is 0.
int LoadScreenSampleHeight(__int64 sample, __int64 maximum, int height) {
  if (maximum <= 0) return 0;
  return static_cast<int>((height - 1) * (sample * 100 / maximum) / 100);
}

}  // namespace

BEGIN_MESSAGE_MAP(CLoadScreenWnd, CWnd)
ON_WM_CTLCOLOR()
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_TIMER()
ON_BN_CLICKED(CLoadScreenWnd::kIDDismiss, OnDismiss)
END_MESSAGE_MAP()

UINT CLoadScreenWnd::DismissMessage() { return OrvidaRegisteredMessage(EOrvidaMessage::eDlgLoadScreen); }

CLoadScreenWnd::CLoadScreenWnd(CDlgLoadScreen* pOwner)
    : m_pOwner(pOwner),
      m_clrBack(static_cast<COLORREF>(0x303030)),
      m_clrPanel(static_cast<COLORREF>(0x353535)),
      m_clrAccent(CRKPaintManager::BlendColors(static_cast<COLORREF>(0x0080FF), static_cast<COLORREF>(0x353535), 0.75)),
      m_clrText(static_cast<COLORREF>(0xCCCCCC)) {}

CLoadScreenWnd::~CLoadScreenWnd() = default;

void CLoadScreenWnd::SetStatsSourceForTesting(StatsSource source) { LoadScreenStatsSource() = std::move(source); }
void CLoadScreenWnd::SetPathSourceForTesting(PathSource source) { LoadScreenPathSource() = std::move(source); }

int CLoadScreenWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // The tool-tip context of the settings joins here with the kit's tips;
  // the chart's tip is offered through OnToolHitTest.
  LoadTexts();
  m_brBack.CreateSolidBrush(m_clrBack);
  LayOut();
  m_nAccumulator = 0;
  m_nThroughputMax = 0;
  m_nProcessorMax = m_nPrevProcessor = m_nInputOutputMax = m_nPrevInputOutput = 0;
  m_bFirstTick = true;
  ::SetTimer(m_hWnd, kTimerProgress, 100, nullptr);
  ::SetTimer(m_hWnd, kTimerProcessor, 1000, nullptr);
  ::SetTimer(m_hWnd, kTimerInputOutput, 1000, nullptr);
  return 0;
}

void CLoadScreenWnd::LoadTexts() {
  VXRMDialogData data;
  CRKResManager* resources = CRKResManager::Instance();
  if (resources) resources->DialogLoad(u"VXRMDLG_LOADSCREEN", data);
  m_strChartTip = LoadScreenText(data, u"tip_chart");
  m_strStatsFormat = LoadScreenText(data, u"stats_format");
  m_strRemainFormat = LoadScreenText(data, u"stats_remain_format");
  m_strInfo = LoadScreenText(data, u"info");
  m_items[0].m_nWorkType = kLoadScreenMetaType;
  m_items[0].m_strCaption = LoadScreenText(data, u"progress_meta");
  m_items[1].m_nWorkType = kLoadScreenIngestType;
  m_items[1].m_strCaption = LoadScreenText(data, u"progress_ingest");
  for (SLoadProgressItem& item : m_items) item.m_strText = item.m_strCaption;
  if (!m_btnDismiss.GetSafeHwnd())
    m_btnDismiss.Create(LoadScreenText(data, u"btn_dismiss"), WS_CHILD | WS_VISIBLE | BS_CENTER | BS_VCENTER,
                        CRect(0, 0, 0, 0), this, kIDDismiss);
  if (m_btnDismiss.GetSafeHwnd())
    m_btnDismiss.SetFont(CRKPaintManager::Instance().GetFont(CRKPaintManager::FontNormal));
}

void CLoadScreenWnd::LayOut() {
  CRect client;
  GetClientRect(&client);
  int dpiY = 96;
  {
    CClientDC dc(this);
    dpiY = dc.GetDeviceCaps(LOGPIXELSY);
  }
  const int h0 = LoadScreenFontHeight(CRKPaintManager::FontNormal), h10 = LoadScreenFontHeight(CRKPaintManager::Font12);
  const CRect button(client.right - 20 - 140, client.bottom - 20 - (h0 + 12), client.right - 20, client.bottom - 20);
  if (m_btnDismiss.GetSafeHwnd()) m_btnDismiss.MoveWindow(&button);
  for (SLoadProgressItem& item : m_items) item.m_nTextHeight = h10;
  m_items[0].m_rect = CRect(client.left + 20, client.top + 20, client.right - 20, client.top + 44 + h10);
  m_items[1].m_rect = m_items[0].m_rect;
  m_items[1].m_rect.OffsetRect(0, m_items[0].m_rect.Height() + 15);
  const int chartTop = m_items[1].m_rect.bottom + 20;
  m_rcChart = CRect(client.left + 20, chartTop, client.right - 20, chartTop + 52 * dpiY / 96);
  m_nHistorySize = static_cast<UINT>(std::ceil(m_rcChart.Width() / static_cast<double>(kSampleStep))) + 1;
  m_rcPath = CRect(client.left + 20, m_rcChart.bottom + 10, client.right - 20, m_rcChart.bottom + 10 + h0 + 4);
  m_rcInfo = CRect(client.left + 20, m_rcPath.bottom + 20, client.right - 20, button.top - 10);
}

void CLoadScreenWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  LayOut();
  Invalidate(FALSE);
}

void CLoadScreenWnd::OnSetFocus(CWnd* pOldWnd) { CWnd::OnSetFocus(pOldWnd); }

void CLoadScreenWnd::OnDestroy() {
  ::KillTimer(m_hWnd, kTimerInputOutput);
  ::KillTimer(m_hWnd, kTimerProcessor);
  ::KillTimer(m_hWnd, kTimerProgress);
  CWnd::OnDestroy();
}

BOOL CLoadScreenWnd::OnEraseBkgnd(CDC*) { return TRUE; }

HBRUSH CLoadScreenWnd::OnCtlColor(CDC* pDC, CWnd*, UINT nCtlColor) {
  if (nCtlColor != CTLCOLOR_BTN) pDC->SetTextColor(m_clrText);
  if (nCtlColor == CTLCOLOR_STATIC) ::SetBkMode(pDC->GetSafeHdc(), TRANSPARENT);
  pDC->SetBkColor(m_clrBack);
  return static_cast<HBRUSH>(m_brBack.GetSafeHandle());
}

void CLoadScreenWnd::OnTimer(UINT_PTR nIDEvent) {
  switch (nIDEvent) {
    case kTimerProgress:
      OnProgressTimer();
      break;
    case kTimerProcessor:
      OnProcessorTimer();
      break;
    case kTimerInputOutput:
      OnInputOutputTimer();
      break;
    default:
      CWnd::OnTimer(nIDEvent);
      break;
  }
}

void CLoadScreenWnd::OnProgressTimer() {
  CRKEngineUpdateQueue::SStats stats;
  if (!LoadScreenReadStats(stats)) return;
  const ULONGLONG now = ::GetTickCount64();
  for (SLoadProgressItem& item : m_items) UpdateItem(item, stats.types[item.m_nWorkType], now);
  Invalidate(FALSE);
  if (m_bFirstTick) {
    ::SetTimer(m_hWnd, kTimerProgress, 5000, nullptr);
    m_bFirstTick = false;
  }
  MSG msg;
  ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

void CLoadScreenWnd::UpdateItem(SLoadProgressItem& item, const CRKEngineUpdateQueue::STypeStats& stats, ULONGLONG now) {
  item.m_bActive = stats.busy;
  if (m_bFirstTick) item.m_nPrevDone = stats.processed;
  if (item.m_nPrevDone != stats.processed) {
    const double total = stats.total ? stats.total : 1.0;
    const int p = static_cast<int>(std::min(100.0, stats.processed * 100.0 / total));
    item.m_nPercent = std::max(p, item.m_nShownMax);
  }
  // Once files are ingested, the metadata read ahead of them is complete.
  if (&item == &m_items[1] && item.m_nPercent > 0) m_items[0].m_nPercent = m_items[0].m_nFinalPercent;
  if (item.m_nPrevDone != 0) {
    // A count that falls (the queue restarted its figures) adds nothing.
    if (stats.processed > item.m_nPrevDone) m_nAccumulator += stats.processed - item.m_nPrevDone;
    if (m_nAccumulator != 0) {
      AddSample(m_throughput, m_nAccumulator);
      m_nThroughputMax = *std::max_element(m_throughput.begin(), m_throughput.end());
      m_nAccumulator = 0;
    }
  }
  item.m_nPrevDone = stats.processed;
  const ULONGLONG sinceEstimate = now - item.m_nLastEstimate;
  if ((item.m_nPercent != item.m_nShownMax && sinceEstimate > kLoadScreenEstimateChanged) ||
      sinceEstimate > kLoadScreenEstimateAnyway) {
    item.m_nRemainingMs = stats.remainingMs;
    item.m_nLastEstimate = now;
  }
  item.m_strText = ItemText(item, stats);
  item.m_nLastUpdate = now;
  item.m_nShownMax = std::max(item.m_nShownMax, item.m_nPercent);
}

CString CLoadScreenWnd::ItemText(const SLoadProgressItem& item, const CRKEngineUpdateQueue::STypeStats& stats) const {
  CString text = item.m_strCaption;
  if (!item.m_bActive || stats.total == 0) return text;
  VXNLSLocale locale;
  CString remain;
  if (item.m_nRemainingMs > 0) {
    remain = m_strRemainFormat;
    remain.Replace(u"{0}", locale.Duration(item.m_nRemainingMs));
  }
  CString figures = m_strStatsFormat;
  figures.Replace(u"{0}", locale.Number(static_cast<unsigned int>(stats.processed), LOCALE_USER_DEFAULT));
  figures.Replace(u"{1}", locale.Number(static_cast<unsigned int>(stats.total), LOCALE_USER_DEFAULT));
  figures.Replace(u"{2}", remain);
  return text + figures;
}

template <typename T>
void CLoadScreenWnd::AddSample(std::vector<T>& history, T sample) {
  history.push_back(sample);
  if (history.size() > m_nHistorySize) history.erase(history.begin(), history.end() - m_nHistorySize);
}

void CLoadScreenWnd::OnProcessorTimer() {
  FILETIME creation{}, exit{}, kernel{}, user{};
  bool sampled = false;
  if (::GetProcessTimes(::GetCurrentProcess(), &creation, &exit, &kernel, &user)) {
    const auto units = [](const FILETIME& t) {
      return static_cast<__int64>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    const __int64 total = units(kernel) + units(user);
    if (m_nPrevProcessor != 0) {
      AddSample(m_processor, total - m_nPrevProcessor);
      m_nProcessorMax = *std::max_element(m_processor.begin(), m_processor.end());
      sampled = true;
    }
    m_nPrevProcessor = total;
  }
  if (m_nCurrentFile != 0 && m_nCurrentFile != g_loadScreenShownFile) {
    g_loadScreenShownFile = m_nCurrentFile;
    m_strCurrentPath = ShownPath(LoadScreenPathOf(m_nCurrentFile));
    Invalidate(FALSE);
  } else if (sampled) {
    Invalidate(FALSE);
  }
}

void CLoadScreenWnd::OnInputOutputTimer() {
  IO_COUNTERS counters{};
  if (!::GetProcessIoCounters(::GetCurrentProcess(), &counters)) return;
  const __int64 total = static_cast<__int64>(counters.ReadOperationCount + counters.WriteOperationCount);
  if (m_nPrevInputOutput != 0) {
    AddSample(m_inputOutput, total - m_nPrevInputOutput);
    m_nInputOutputMax = *std::max_element(m_inputOutput.begin(), m_inputOutput.end());
    Invalidate(FALSE);
  }
  m_nPrevInputOutput = total;
}

void CLoadScreenWnd::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  VXGUIOffScreenDC offscreen(&paint, client);
  CDC& dc = offscreen;
  dc.FillSolidRect(&client, m_clrBack);
  for (SLoadProgressItem& item : m_items) PaintItem(dc, item);
  PaintChart(dc);
  CRKPaintManager& paints = CRKPaintManager::Instance();
  paints.DrawTextW(&dc, CRKPaintManager::FontNormal, m_rcPath, m_strCurrentPath, static_cast<COLORREF>(0xCACACA),
                   DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  paints.DrawTextW(&dc, CRKPaintManager::FontNormal, m_rcInfo, m_strInfo, static_cast<COLORREF>(0xAAAAAA),
                   DT_WORDBREAK);
  offscreen.BitBlt(&paint, 0, 0, client.Width(), client.Height(), 0, 0);
}

void CLoadScreenWnd::PaintItem(CDC& dc, SLoadProgressItem& item) {
  // A finished work shows a full bar.
  if (!item.m_bActive && item.m_nPercent > 0) item.m_nPercent = item.m_nFinalPercent;
  CRKPaintManager& paints = CRKPaintManager::Instance();
  const COLORREF text = item.m_bActive ? m_clrText : CRKPaintManager::DarkenColor(m_clrText, 96);
  paints.DrawTextW(&dc, CRKPaintManager::Font12, item.m_rect, item.m_strText, text, DT_SINGLELINE);
  CRect bar(item.m_rect.left, item.m_rect.top + item.m_nTextHeight + 8, item.m_rect.right, item.m_rect.bottom);
  if (item.m_bActive) dc.FillSolidRect(&bar, m_clrPanel);
  CRect done = bar;
  done.DeflateRect(1, 1);
  done.right = done.left + done.Width() * item.m_nPercent / 100;
  if (done.Width() > 0) {
    const LONG lighter = item.m_bActive ? 100 : 50, darker = item.m_bActive ? 50 : 25;
    paints.GradientFill(&dc, &done, CRKPaintManager::LightenColor(m_clrAccent, lighter),
                        CRKPaintManager::DarkenColor(m_clrAccent, darker), FALSE);
  }
  dc.Draw3dRect(&bar, kLoadScreenFrameDark, kLoadScreenFrameLight);
}

// The chart stays inside its rectangle by its own arithmetic: every bar
// and point is placed within it.
void CLoadScreenWnd::PaintChart(CDC& dc) {
  const CRect& c = m_rcChart;
  dc.FillSolidRect(&c, m_clrPanel);
  const COLORREF grid = CRKPaintManager::LightenColor(m_clrPanel, 10);
  for (int x = c.left + kLoadScreenGridStep; x < c.right; x += kLoadScreenGridStep)
    dc.FillSolidRect(x, c.top, 1, c.Height(), grid);
  const COLORREF barColour = CRKPaintManager::BlendColors(static_cast<COLORREF>(0xFFC0C0), m_clrPanel, 0.25);
  int x = c.left;
  for (DWORD sample : m_throughput) {
    if (x >= c.right) break;
    const int h = LoadScreenSampleHeight(sample, m_nThroughputMax, c.Height());
    dc.FillSolidRect(x, c.bottom - h, std::min(kLoadScreenBarWidth, static_cast<int>(c.right - x)), h, barColour);
    x += kSampleStep;
  }
  const auto line = [&](const std::vector<__int64>& history, __int64 maximum, COLORREF colour) {
    CPoint from(c.left, c.bottom - 1);
    int px = c.left;
    for (__int64 sample : history) {
      if (px >= c.right) break;
      const CPoint to(px, c.bottom - 1 - LoadScreenSampleHeight(std::max<__int64>(sample, 0), maximum, c.Height()));
      LoadScreenLine(dc, from, to, colour);
      from = to;
      px += kSampleStep;
    }
  };
  line(m_processor, m_nProcessorMax, CRKPaintManager::BlendColors(m_clrPanel, static_cast<COLORREF>(0x00FF00), 0.6));
  line(m_inputOutput, m_nInputOutputMax,
       CRKPaintManager::BlendColors(m_clrPanel, static_cast<COLORREF>(0x0000FF), 0.6));
  dc.Draw3dRect(&c, kLoadScreenFrameDark, kLoadScreenFrameLight);
}

INT_PTR CLoadScreenWnd::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  if (!m_rcChart.PtInRect(point) || !pTI) return -1;
  pTI->hwnd = m_hWnd;
  pTI->uId = 1;
  pTI->rect = m_rcChart;
  pTI->lpszText = const_cast<LPWSTR>(m_strChartTip.GetString());
  return 1;
}

void CLoadScreenWnd::OnDismiss() {
  if (m_pOwner && m_pOwner->GetParent()) m_pOwner->GetParent()->PostMessage(DismissMessage(), 0, 0);
  if (m_pOwner) m_pOwner->EndDialog(IDOK);
}

int CLoadScreenWnd::OnAppEvent(const SAppEvent& event) {
  if (event.m_nType == eAppEventEngine && event.m_pEvent && event.m_pEvent->Major() == kLoadScreenEngineGroup &&
      (event.m_pEvent->Minor() == kLoadScreenFileBegins || event.m_pEvent->Minor() == kLoadScreenFileDone))
    m_nCurrentFile = event.m_pEvent->Data1();
  const ULONGLONG now = ::GetTickCount64();
  if (!m_hWnd || now - g_loadScreenLastPump < kLoadScreenPumpEvery) return 0;
  g_loadScreenLastPump = now;
  RKDispatchWindowMessages(m_hWnd, WM_PAINT, WM_PAINT);
  MSG msg;
  for (int i = 0; i < 3 && ::PeekMessageW(&msg, m_hWnd, WM_TIMER, WM_TIMER, PM_REMOVE); ++i) ::DispatchMessageW(&msg);
  ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  return 0;
}

void CLoadScreenWnd::Finish() {
  for (SLoadProgressItem& item : m_items) {
    item.m_nPercent = item.m_nFinalPercent;
    item.m_strText = item.m_strCaption;
  }
  if (m_btnDismiss.GetSafeHwnd()) m_btnDismiss.EnableWindow(FALSE);
  if (!m_hWnd) return;
  ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  RKDispatchWindowMessages(m_hWnd, WM_PAINT, WM_PAINT);
}

BEGIN_MESSAGE_MAP(CDlgLoadScreen, CRKDialogBase)
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CDlgLoadScreen::CDlgLoadScreen(CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_LOADSCREEN", pParent), m_pScreen(std::make_unique<CLoadScreenWnd>(this)) {}

CDlgLoadScreen::~CDlgLoadScreen() = default;

BOOL CDlgLoadScreen::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  CRect client;
  GetClientRect(&client);
  if (!m_pScreen->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, client, this, kIDScreen)) return TRUE;
  m_pScreen->SetFocus();
  return FALSE;  // the focus is set
}

void CDlgLoadScreen::OnSetFocus(CWnd* pOldWnd) {
  CRKDialogBase::OnSetFocus(pOldWnd);
  if (m_pScreen && m_pScreen->GetSafeHwnd()) m_pScreen->SetFocus();
}
