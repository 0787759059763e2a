// The status bar's activity panes and their workers (StatusBarPanes.h).
#include "src/app/mainframe/StatusBarPanes.h"

#include <algorithm>
#include <atomic>

#include "base/VXNLSLocale.h"
#include "engine/core/RKEngine5.h"
#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "gdi/WindowPaint.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/printing/VXPrintQueue.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

namespace {

// The picture of each step, by kind.
constexpr UINT kBusyPaneFramesGeneral[] = {0, 1, 2, 3, 4, 5, 6, 7};
// Repeated numbers hold a picture for several steps: picture 0 lasts two steps, 1 to 3 last four
// each and 4 lasts eight, 22 steps in all. With more than 250 ms to a step, one round takes over
// 5.5 seconds.
constexpr UINT kBusyPaneFramesData[] = {0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
constexpr UINT kBusyPaneFramesScript[] = {0, 1};
struct BusyPaneFrames {
  const UINT* frames;
  UINT count;
};
// Indexed by the pane kind, like the strip names below. The counts are written by hand and must
// equal the array lengths, since the step wraps at the count and a larger one would read past the
// array.
constexpr BusyPaneFrames kBusyPaneFrameTable[] = {
    {kBusyPaneFramesGeneral, 8}, {kBusyPaneFramesData, 22}, {kBusyPaneFramesScript, 2}};
constexpr const char16_t* kBusyPaneStrips[] = {u"IDB_BUSY_GENERAL", u"IDB_BUSY_DATA", u"IDB_BUSY_SCRIPT"};

// The first wait paces the worker while it is busy. The second bounds how long an idle worker
// sleeps before it looks at the kill event again, so an idle worker may take up to a second to
// end.
constexpr DWORD kBusyPaneKillWait = 250, kBusyPaneBusyWait = 1000;

// A kind outside 0 to 2 takes the nearest entry, so 7 gives the script frames.
const BusyPaneFrames& BusyPaneFramesOf(int kind) { return kBusyPaneFrameTable[std::clamp(kind, 0, 2)]; }

// The activity table: colour and caption by activity index (0 none).
struct EngineMonitorActivity {
  COLORREF colour;
  const char16_t* caption;
};
// The order must follow EActivity, as m_nActivity is the index. A COLORREF holds blue, green, red
// from the high byte down: 0x2080FF is red 255, green 128, blue 32, an orange.
constexpr EngineMonitorActivity kEngineMonitorActivities[] = {
    {COLORREF(0), nullptr},
    {COLORREF(0xFF8080), u"VXR_ACTIVITYPANEL_ADDUPD_CAP"},
    {COLORREF(0x2080FF), u"VXR_ACTIVITYPANEL_METAREAD_CAP"},
    {COLORREF(0xC0C000), u"VXR_ACTIVITYPANEL_CACHE_CAP"},
    {COLORREF(0xFFC080), u"VXR_ACTIVITYPANEL_METAWRITE_CAP"},
    {COLORREF(0x00C000), u"VXR_ACTIVITYPANEL_FTSUPDATE_CAP"},
};
// Which statistics entry selects which activity, the first busy one wins.
constexpr std::pair<UINT, int> kEngineMonitorChoice[] = {
    {CRKEngineUpdateQueue::eCore, CStatusBarEngineMonitor::eAddUpdate},
    {CRKEngineUpdateQueue::eMeta, CStatusBarEngineMonitor::eMetaRead},
    {CRKEngineUpdateQueue::eMetaWrite, CStatusBarEngineMonitor::eMetaWrite},
};
constexpr COLORREF kEngineMonitorShade = COLORREF(0x1E1E1E), kEngineMonitorText = COLORREF(0xF0F0F0);

// Used on the user-interface thread only; 0 before the first fetch.
ULONGLONG g_engineMonitorLastFetch = 0;
// Kept apart from the tick count because 0 is no usable mark: with the system up for 3000 ms, 3000
// - 0 is below the 5000 ms limit and the first fetch would be put off.
bool g_engineMonitorFetched = false;

void EngineMonitorGradient(CDC* pDC, const CRect& rc, COLORREF top, COLORREF bottom) {
  // A progress bar that rounds down to no width ends here.
  if (rc.IsRectEmpty()) return;
  // The vertices are the upper left and lower right corners. TRIVERTEX channels have 16 bits, so
  // the 8-bit values move up by eight: 0x80 becomes 0x8000.
  TRIVERTEX vertices[2] = {
      {rc.left, rc.top, static_cast<COLOR16>(GetRValue(top) << 8), static_cast<COLOR16>(GetGValue(top) << 8),
       static_cast<COLOR16>(GetBValue(top) << 8), 0xFF00},
      {rc.right, rc.bottom, static_cast<COLOR16>(GetRValue(bottom) << 8), static_cast<COLOR16>(GetGValue(bottom) << 8),
       static_cast<COLOR16>(GetBValue(bottom) << 8), 0xFF00}};
  GRADIENT_RECT mesh{0, 1};
  GradientFill(pDC->GetSafeHdc(), vertices, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
}

}  // namespace

// ---- the busy panes

CStatusBarBusyPane::CStatusBarBusyPane(int nKind)
    : m_nKind(std::clamp(nKind, 0, 2)), m_pStrip(std::make_unique<VXPIP>()) {
  // The pane keeps its own copy of the strip. If the resources or the bitmap are missing, m_pStrip
  // stays an empty VXPIP and not null, so DrawAt needs to ask only HasImage.
  VXPIP* strip = nullptr;
  CRKResManager* resources = CRKResManager::Instance();
  if (resources && resources->GetBitmap(CString(kBusyPaneStrips[m_nKind]), strip) && strip) {
    m_pStrip->Copy(*strip);
    m_pStrip->ItemWidth() = strip->ItemWidth();
  }
}

// Defaulted here because the header only declares VXPIP, and unique_ptr needs the complete type to
// delete it.
CStatusBarBusyPane::~CStatusBarBusyPane() = default;

UINT CStatusBarBusyPane::StepCount() const { return BusyPaneFramesOf(m_nKind).count; }

// The index needs no check, because DrawAt wraps m_nStep at the step count. For the data pane,
// step 9 gives picture 2.
UINT CStatusBarBusyPane::CurrentFrame() const { return BusyPaneFramesOf(m_nKind).frames[m_nStep]; }

void CStatusBarBusyPane::OnDraw(CDC* pDC, CRect rcItem) { DrawAt(pDC, rcItem, ::GetTickCount64()); }

// Draws first and steps afterwards, so the animation moves only when the pane is painted, and by
// one step at most however long the gap was. That is why the worker's repaints are needed to keep
// it turning.
void CStatusBarBusyPane::DrawAt(CDC* pDC, CRect rcItem, ULONGLONG nNow) {
  if (pDC && m_pStrip->HasImage()) {
    // A strip without an item width is taken as a row of square pictures.
    const int itemWidth = m_pStrip->ItemWidth() > 0 ? m_pStrip->ItemWidth() : m_pStrip->Height();
    VXPIP picture;
    if (m_pStrip->GetSlice(static_cast<int>(CurrentFrame()), itemWidth, picture) && picture.HasImage())
      picture.AlphaBlend(pDC, rcItem.left + (rcItem.Width() - picture.Width()) / 2,
                         rcItem.top + (rcItem.Height() - picture.Height()) / 2, 255, true);
  }
  // The comparison is strict: after a step at tick 1000, a draw at 1250 keeps the step and one at
  // 1251 moves it.
  if (nNow - m_nLastStep > kStepMilliseconds) {
    m_nStep = (m_nStep + 1) % StepCount();
    m_nLastStep = nNow;
  }
}

void CStatusBarBusyPane::OnLButtonDown(CPoint point) {
  CXTPStatusBarPane::OnLButtonDown(point);
  if (m_nKind != eKindScript) return;
  if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) frame->StopScript();
}

// ---- the busy panes' worker

CStatusBarBusyPaneDelegate::CStatusBarBusyPaneDelegate(CXTPStatusBarPane* pPane, HWND hWndStatusBar)
    : CStatusBarBusyPaneDelegate(pPane, hWndStatusBar, CString(u"CStatusBarBusyPaneDelegate")) {}

CStatusBarBusyPaneDelegate::CStatusBarBusyPaneDelegate(CXTPStatusBarPane* pPane, HWND hWndStatusBar,
                                                       const CString& strThreadName)
    : VXDelegate(strThreadName), m_pPane(pPane), m_hWndStatusBar(hWndStatusBar) {}

// Setting the event wakes a worker that sits in its busy wait, so the first repaint need not wait
// for the full second.
void CStatusBarBusyPaneDelegate::SetBusy(bool bBusy) {
  if (bBusy)
    m_evBusy.SetEvent();
  else
    m_evBusy.ResetEvent();
}

// The event is manual-reset, so this wait of zero length only looks at it: it does not block, and
// it does not clear the state the worker waits for.
bool CStatusBarBusyPaneDelegate::IsBusy() const { return ::WaitForSingleObject(m_evBusy.m_hObject, 0) == WAIT_OBJECT_0; }

// Runs on the worker thread until the kill event is set. The wait on that event is also the timer:
// while busy, its 250 ms timeout leads to one repaint, and a kill ends it at once.
DWORD CStatusBarBusyPaneDelegate::Invoke() {
  try {
    while (::WaitForSingleObject(KillEvent(), kBusyPaneKillWait) != WAIT_OBJECT_0) {
      // The worker holds a bare window handle, which can outlive its window, so it is tested
      // before each repaint.
      if (::WaitForSingleObject(m_evBusy.m_hObject, kBusyPaneBusyWait) == WAIT_OBJECT_0 && ::IsWindow(m_hWndStatusBar))
        Repaint();
    }
  } catch (...) {
    // A worker that fails ends; the pane only stops moving.
  }
  return 0;
}

// The status bar is invalidated and told, never painted from here: a paint
// "now" would wait on the user-interface thread, which may be the one
// waiting for this worker to end.
void CStatusBarBusyPaneDelegate::Repaint() {
  ::InvalidateRect(m_hWndStatusBar, nullptr, TRUE);
  ::PostMessageW(m_hWndStatusBar, WM_PAINT, 0, 0);
  MSG message;
  ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  // Atomic, because the worker counts here while RepaintCount may be read on another thread.
  ++m_nRepaints;
}

CStatusBarPrintQueuePaneDel::CStatusBarPrintQueuePaneDel(CXTPStatusBarPane* pPane, HWND hWndStatusBar)
    : CStatusBarBusyPaneDelegate(pPane, hWndStatusBar, CString(u"CStatusBarPrintQueuePaneDel")) {}

// ---- the print-queue pane

CStatusBarPrintQueuePane::CStatusBarPrintQueuePane() : m_pStrip(std::make_unique<VXPIP>()) {
  VXPIP* strip = nullptr;
  CRKResManager* resources = CRKResManager::Instance();
  if (resources && resources->GetBitmap(CString(u"IDB_PRINTUI_QUEUE"), strip) && strip) {
    m_pStrip->Copy(*strip);
    m_pStrip->ItemWidth() = strip->ItemWidth();
  }
}

CStatusBarPrintQueuePane::~CStatusBarPrintQueuePane() = default;

// Looked up anew on each call. Null, when there is no application or it has no queue, is drawn as
// the idle state.
VXPrintQueue* CStatusBarPrintQueuePane::Queue() const {
  if (m_pQueueForTesting) return m_pQueueForTesting;
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetPrintQueue() : nullptr;
}

// Fills {0} with the page, {1} with the page count and {2} with the waiting jobs. Page 3 of 12
// with two jobs waiting takes the _JOBS string and the numbers 3, 12 and 2; with none waiting the
// shorter string is used.
CString CStatusBarPrintQueuePane::TextFor(bool bPrinting, UINT nPage, UINT nPages, size_t nWaiting) {
  CRKResManager* resources = CRKResManager::Instance();
  if (!bPrinting) return resources ? resources->GetString(u"VXR_PRINTUI_SB_QUEUE_IDLE") : CString();
  CString text = resources ? resources->GetString(nWaiting == 0 ? u"VXR_PRINTUI_SB_QUEUE_PRINTING_PAGES"
                                                               : u"VXR_PRINTUI_SB_QUEUE_PRINTING_PAGES_JOBS")
                           : CString();
  const VXNLSLocale locale;
  text.Replace(u"{0}", locale.Number(nPage, LOCALE_USER_DEFAULT));
  text.Replace(u"{1}", locale.Number(nPages, LOCALE_USER_DEFAULT));
  text.Replace(u"{2}", locale.Number(static_cast<unsigned __int64>(nWaiting), LOCALE_USER_DEFAULT));
  return text;
}

void CStatusBarPrintQueuePane::OnDraw(CDC* pDC, CRect rcItem) { DrawAt(pDC, rcItem, ::GetTickCount64()); }

void CStatusBarPrintQueuePane::DrawAt(CDC* pDC, CRect rcItem, ULONGLONG nNow) {
  const VXPrintQueue* queue = Queue();
  const bool printing = queue && queue->IsBusy();
  // The pending list is counted under the queue's own lock.
  const CString text = TextFor(printing, queue ? queue->GetCurrentPage() : 0, queue ? queue->GetPageCount() : 0,
                               queue ? queue->GetPendingJobCount() : 0);
  // Zero when there is no strip; the blend below then draws no picture and the text still appears.
  const int icon = m_pStrip->HasImage() ? (m_pStrip->ItemWidth() > 0 ? m_pStrip->ItemWidth() : m_pStrip->Height()) : 0;
  int x = rcItem.left + 8;
  // Moves x on even when nothing was drawn. With the pane at 0 and 16-pixel icons, x goes from 8
  // to 28 after the state icon and to 48 after the turning one.
  const auto blend = [&](UINT slice) {
    VXPIP picture;
    if (pDC && icon > 0 && m_pStrip->GetSlice(static_cast<int>(slice), icon, picture) && picture.HasImage())
      picture.AlphaBlend(pDC, x, rcItem.top + (rcItem.Height() - picture.Height()) / 2, 255, true);
    x += icon + 4;
  };
  blend(printing ? kIconPrinting : kIconIdle);
  if (printing) blend(kFirstStepIcon + m_nStep);
  int textWidth = 0;
  if (pDC) {
    // DT_CALCRECT draws nothing and overwrites its rectangle, so the text is measured in one and
    // drawn in another.
    CRect measured(x, rcItem.top, rcItem.right, rcItem.bottom);
    ::DrawTextW(pDC->GetSafeHdc(), text, text.GetLength(), &measured, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    textWidth = measured.Width();
    CRect rcText(x, rcItem.top, rcItem.right, rcItem.bottom);
    pDC->SetTextColor(kEngineMonitorText);
    ::SetBkMode(pDC->GetSafeHdc(), TRANSPARENT);
    ::DrawTextW(pDC->GetSafeHdc(), text, text.GetLength(), &rcText,
                DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    // Text 100 wide with 16-pixel icons wants 100 + 32 + 32 = 164 while printing and 148 when
    // idle. The pane is resized only outside wanted to wanted + 16, so small changes in the text
    // do not make the status bar jump.
    const int wanted = textWidth + (printing ? 2 : 1) * icon + 32;
    if (GetWidth() < wanted || GetWidth() > wanted + 16) SetWidth(wanted);
  }
  // The step stands still while the queue is idle, and the next job goes on from it.
  if (printing && nNow - m_nLastStep > CStatusBarBusyPane::kStepMilliseconds) {
    m_nStep = (m_nStep + 1) % kSteps;
    m_nLastStep = nNow;
  }
}

void CStatusBarPrintQueuePane::OnLButtonDown(CPoint point) {
  CXTPStatusBarPane::OnLButtonDown(point);
  VXPrintQueue* queue = Queue();
  // With nothing printing and nothing waiting there is nothing to cancel, so no question is asked.
  if (!queue || (!queue->IsBusy() && queue->GetPendingJobCount() == 0)) return;
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources) return;
  if (resources->ShowTaskDialog(u"VXR_MSG_PRINTUI_QUEUE_CANCEL", AfxGetMainWnd(),
                                CRKResManager::kButtonYes | CRKResManager::kButtonNo) != IDYES)
    return;
  // Stopping drops the running job and the waiting ones; the queue then
  // takes new jobs again.
  queue->Stop();
  queue->Start();
}

// ---- the engine monitor

void CStatusBarEngineMonitor::ForgetLastFetchForTesting() { g_engineMonitorFetched = false; }

bool CStatusBarEngineMonitor::Update() {
  const ULONGLONG now = ::GetTickCount64();
  // The time is noted before the engine is looked at, so a closed engine is also tried again only
  // after 5 seconds. In between, Show works on the last statistics.
  if (!g_engineMonitorFetched || now - g_engineMonitorLastFetch >= kFetchMilliseconds) {
    g_engineMonitorFetched = true;
    g_engineMonitorLastFetch = now;
    auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
    CRKEngine5* engine = app ? app->GetEngine() : nullptr;
    if (engine && engine->IsOpen()) engine->UpdateQueue().GetStats(m_stats);
  }
  return Show(m_stats);
}

// Update passes m_stats itself, so stats may be the member being assigned; the resets below must
// leave m_stats alone.
bool CStatusBarEngineMonitor::Show(const CRKEngineUpdateQueue::SStats& stats) {
  m_stats = stats;
  m_dPercent = 0;
  m_nTime = 0;
  m_bDetails = false;
  m_nActivity = eNone;
  const CRKEngineUpdateQueue::STypeStats* chosen = nullptr;
  // The table's order is the priority: when eCore and eMeta are both busy, the add/update activity
  // is shown.
  for (const auto& [entry, activity] : kEngineMonitorChoice)
    if (stats.types[entry].busy) {
      chosen = &stats.types[entry];
      m_nActivity = activity;
      break;
    }
  if (!chosen) {
    SetVisible(FALSE);
    return false;
  }
  m_nTime = chosen->remainingMs;
  // A total of 0 counts as 1 to avoid dividing by zero. 30 of 120 gives 25 percent, and a
  // processed count above the total is held at 100.
  const double total = chosen->total ? chosen->total : 1;
  m_dPercent = std::min(100.0, chosen->processed * 100.0 / total);
  m_bDetails = true;
  SetVisible(TRUE);
  Redraw();
  return true;
}

// Builds the caption, then " (25%)" and the remaining time. A part whose value is 0 is left out,
// and without an activity the text is empty, so the table's null caption is not used.
CString CStatusBarEngineMonitor::Text() const {
  if (m_nActivity == eNone) return CString();
  CRKResManager* resources = CRKResManager::Instance();
  CString text = resources ? resources->GetString(kEngineMonitorActivities[m_nActivity].caption) : CString();
  if (!m_bDetails) return text;
  CString detail;
  if (m_dPercent > 0) {
    detail.Format(u" (%0.0f%%)", m_dPercent);
    text += detail;
  }
  if (m_nTime != 0) text += u" " + VXNLSLocale().Duration(m_nTime);
  return text;
}

void CStatusBarEngineMonitor::OnDraw(CDC* pDC, CRect rcItem) {
  rcItem.DeflateRect(1, 1);
  if (m_nActivity == eNone || !pDC) return;
  const COLORREF base = CRKPaintManager::BlendColors(kEngineMonitorActivities[m_nActivity].colour, kEngineMonitorShade, 0.5);
  const bool percent = m_dPercent > 0;
  // With a percentage the background is darkened more and lightened less, so that the brighter
  // done part stands out on it.
  EngineMonitorGradient(pDC, rcItem, CRKPaintManager::DarkenColor(base, percent ? 64 : 32),
                        CRKPaintManager::LightenColor(base, percent ? 16 : 32));
  // Dark on the top and left, light on the bottom and right: the pane looks sunken.
  pDC->Draw3dRect(&rcItem, CRKPaintManager::DarkenColor(base, 32), CRKPaintManager::LightenColor(base, 50));
  if (percent) {
    CRect done = rcItem;
    // At 25 percent of a 200-pixel pane the done part is 50 wide; the minimum keeps it inside the
    // frame.
    done.right = done.left + std::min(rcItem.Width(), static_cast<int>(rcItem.Width() * m_dPercent / 100));
    EngineMonitorGradient(pDC, done, CRKPaintManager::LightenColor(base, 50), CRKPaintManager::DarkenColor(base, 50));
  }
  const CString text = Text();
  CRect rcText = rcItem;
  rcText.left += 4;
  pDC->SetTextColor(kEngineMonitorText);
  ::SetBkMode(pDC->GetSafeHdc(), TRANSPARENT);
  CRect measured = rcText;
  ::DrawTextW(pDC->GetSafeHdc(), text, text.GetLength(), &measured, DT_SINGLELINE | DT_CALCRECT);
  ::DrawTextW(pDC->GetSafeHdc(), text, text.GetLength(), &rcText,
              DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  // The 16 pixels take in the left margin of 4. The pane keeps its width up to 16 above the wanted
  // one, so a changing percentage does not resize it at each draw.
  const int wanted = measured.Width() + 16;
  if (GetWidth() < wanted || GetWidth() > wanted + 16) SetWidth(wanted);
}
