// The image window's status bar: its values, its paint in one buffer, its
// clicks and its animation thread. The icon strips it draws are registered
// by VXPIPWndStatusBarStrips.cpp.
#include "gui/VXPIPWndStatusBar.h"

#include <algorithm>

#include "gui/GuiModule.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIOffScreenDC.h"
#include "gui/VXPIPWnd.h"
#include "imaging/VXPIP.h"
#include "ui/CommonCtrls.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "win32/Resource.h"
#include "win32/Sync.h"

namespace {

// Room between the icon cells and around the panels.
constexpr int kStatusBarCellGap = 4;
// The four icon cells start at 4 and are 20 pixels wide each, so they end at 84, where the size
// panel begins.
constexpr int kStatusBarSizeLeft = 84;
constexpr int kStatusBarSizeTextLeft = 90;
constexpr int kStatusBarGradientHeight = 10;

// A strip of the library's resources, its items as wide as it is high.
std::unique_ptr<VXPIP> StatusBarLoadStrip(UINT id) {
  auto strip = std::make_unique<VXPIP>();
  // A failed load gives an empty strip, not a null pointer; PaintCell then draws nothing.
  if (!strip->LoadResource(RKGuiModule(), id, RT_RCDATA)) return strip;
  // Makes the items square: a strip 16 high and 160 wide holds ten.
  strip->ItemWidth() = strip->Height();
  strip->SetPreMultiplyAlpha(true);
  return strip;
}

}  // namespace

const char16_t VXPIPWndStatusBar::kFileOperationText[] = u"File operation in progress...";
const char16_t VXPIPWndStatusBar::kWorkingText[] = u"Working...";

BEGIN_MESSAGE_MAP(VXPIPWndStatusBar, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_PRINTCLIENT()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

VXPIPWndStatusBar::VXPIPWndStatusBar(VXPIPWnd* pWnd)
    : m_pWnd(pWnd),
      m_pIcons(StatusBarLoadStrip(kIconsResource)),
      m_pSpinner(StatusBarLoadStrip(kSpinnerResource)),
      m_pPanelIcons(StatusBarLoadStrip(kIconsResource)) {
  // Started last, when the members the thread reads are set up. Until OnCreate publishes a window
  // handle, each tick does nothing.
  StartThread();
}

VXPIPWndStatusBar::~VXPIPWndStatusBar() {
  // Wakes the thread from its wait at once, so the destructor waits at most for the tick in
  // progress.
  m_StopEvent.SetEvent();
  // Without a limit: the thread reads this object until it has ended.
  if (m_pThread) ::WaitForSingleObject(m_pThread->m_hThread, INFINITE);
  m_pThread.reset();
}

// ---- the animation thread

void VXPIPWndStatusBar::StartThread() {
  m_StopEvent.ResetEvent();
  // Set in advance and reset by the loop itself, so the event does not stay unset when no thread
  // starts.
  m_FinishedEvent.SetEvent();
  m_bThreadRunning = true;
  // Created suspended, because auto-delete must be off before the thread can run and end;
  // otherwise the thread object could delete itself while m_pThread still owns it.
  CWinThread* thread = AfxBeginThread(&VXPIPWndStatusBar::AnimationThread, this, THREAD_PRIORITY_IDLE, 0,
                                      CREATE_SUSPENDED);
  if (!thread) {
    // Without its thread the bar works, only without animation.
    m_bThreadRunning = false;
    return;
  }
  // Kept with its handle, so that destruction can wait for the end.
  thread->m_bAutoDelete = FALSE;
  m_pThread.reset(thread);
  m_pThread->ResumeThread();
}

UINT VXPIPWndStatusBar::AnimationThread(LPVOID self) {
  static_cast<VXPIPWndStatusBar*>(self)->AnimationLoop();
  return 0;
}

// The wait on the stop event is also the frame delay: a timeout means one more tick, a set event
// ends the loop.
void VXPIPWndStatusBar::AnimationLoop() {
  m_FinishedEvent.ResetEvent();
  try {
    while (::WaitForSingleObject(m_StopEvent, kAnimateMs) == WAIT_TIMEOUT) Animate();
  } catch (...) {
    // An exception ends the loop.
  }
  // Cleared before the event is set, so whoever waits for the event finds the flag already false.
  m_bThreadRunning = false;
  m_FinishedEvent.SetEvent();
}

bool VXPIPWndStatusBar::ThreadRunning() const { return m_bThreadRunning.load(); }

// Runs on the animation thread. It advances counters and invalidates cells; the drawing is left to
// the window's own thread in OnPaint.
void VXPIPWndStatusBar::Animate() {
  // Works on one copy of the handle, since OnDestroy may clear the member at any moment.
  HWND hwnd = m_hWndAnimated.load();
  if (!hwnd || !::IsWindow(hwnd)) return;
  if (m_bWorking) {
    m_nSpinnerFrame = (m_nSpinnerFrame + 1) % kSpinnerFrames;
    const CRect cell = GetCellRect(0);
    ::InvalidateRect(hwnd, &cell, FALSE);
  }
  // Ticks count only during a file operation. The test is "greater than", so a limit of 3 would
  // flip the icon on every fourth tick.
  if (m_bFileOperation && ++m_nBlinkTicks > kBlinkTicks) {
    // Switches between 0 and 1, from which PaintIcons takes the icon's brightness.
    m_nFileOpPhase = 1 - m_nFileOpPhase;
    m_nBlinkTicks = 0;
    const CRect cell = GetCellRect(3);
    ::InvalidateRect(hwnd, &cell, FALSE);
  }
}

// Gives the full-height cell of icon n: cell 3 starts at 3 * 20 + 4 = 64. The starts must agree
// with the positions in PaintIcons, or Animate repaints the wrong place.
CRect VXPIPWndStatusBar::GetCellRect(int n) const {
  CRect client;
  if (HWND hwnd = m_hWndAnimated.load()) ::GetClientRect(hwnd, &client);
  const int left = n * (kIconSize + kStatusBarCellGap) + kStatusBarCellGap;
  return CRect(left, client.top, left + kIconSize + kStatusBarCellGap, client.bottom);
}

// ---- values

void VXPIPWndStatusBar::InvalidateBar(const CRect* rect) const {
  if (HWND hwnd = m_hWndAnimated.load()) ::InvalidateRect(hwnd, rect, FALSE);
}

void VXPIPWndStatusBar::SetText(const CString& text, UINT format) {
  m_Text = text;
  m_nTextFormat = format;
  InvalidateBar(nullptr);
}

void VXPIPWndStatusBar::SetWorking(bool bWorking) {
  m_bWorking = bWorking;
  // Each call starts the spinner at its first frame, even if it was already turning.
  m_nSpinnerFrame = 0;
  InvalidateBar(nullptr);
}

void VXPIPWndStatusBar::SetCallerIndicator(bool bSet) {
  m_bCallerFlag = bSet;
  InvalidateBar(nullptr);
}

void VXPIPWndStatusBar::SetReducedIndicator(bool bSet) {
  m_bReduced = bSet;
  InvalidateBar(nullptr);
}

void VXPIPWndStatusBar::SetFileOperation(bool bRunning) {
  m_bFileOperation = bRunning;
  // Phase 0 is the dim one, so the icon brightens at the first flip.
  m_nFileOpPhase = 0;
  InvalidateBar(nullptr);
}

// Every call puts the progress back to 0, also when the bar was already visible, so a percentage
// must be set afterwards.
void VXPIPWndStatusBar::ShowProgress(bool bShow) {
  m_bProgressShown = bShow;
  if (m_Progress.GetSafeHwnd()) {
    m_Progress.ShowWindow(bShow ? SW_SHOW : SW_HIDE);
    m_Progress.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    m_Progress.SendMessage(PBM_SETPOS, 0, 0);
  }
  m_nProgress = 0;
  InvalidateBar(nullptr);
}

void VXPIPWndStatusBar::SetProgress(int percent) {
  // Values outside the range are limited: 150 counts as 100, and repeating it is then no change.
  const int progress = std::clamp(percent, 0, 100);
  // The same percentage again changes nothing on the screen.
  if (progress == m_nProgress) return;
  m_nProgress = progress;
  if (m_bProgressShown && m_Progress.GetSafeHwnd()) m_Progress.SendMessage(PBM_SETPOS, m_nProgress, 0);
  InvalidateBar(nullptr);
}

void VXPIPWndStatusBar::SetRank(int rank) {
  m_nRank = rank;
  InvalidateBar(nullptr);
}

// A label of 0 or less paints no coloured face, whatever the colour.
void VXPIPWndStatusBar::SetLabel(int label, COLORREF color) {
  m_nLabel = label;
  m_LabelColor = color;
  InvalidateBar(nullptr);
}

void VXPIPWndStatusBar::SetBookmark(bool bSet) {
  m_bBookmark = bSet;
  InvalidateBar(nullptr);
}

void VXPIPWndStatusBar::ShowLabelPanel(bool bShow) {
  m_bShowLabelPanel = bShow;
  InvalidateBar(nullptr);
}

void VXPIPWndStatusBar::ShowBookmarkPanel(bool bShow) {
  m_bShowBookmarkPanel = bShow;
  InvalidateBar(nullptr);
}

// Builds the text from its parts: size, crop if there is one, then "Fit" or the zoom, where scale
// 0.5 gives 50.0%. Without a source image it is empty.
CString VXPIPWndStatusBar::SizeText() const {
  const VXPIP* source = m_pWnd ? m_pWnd->Source() : nullptr;
  if (!source || !source->HasImage()) return CString();
  const VXPIP::SImageInfo& info = source->ImageInfo();
  // A nonzero original width goes before the width of the loaded image, so an image loaded at
  // reduced size still shows its full one. The height is chosen separately in the same way.
  const int width = info.m_nOriginalWidth ? static_cast<int>(info.m_nOriginalWidth) : source->Width();
  const int height = info.m_nOriginalHeight ? static_cast<int>(info.m_nOriginalHeight) : source->Height();
  CString text;
  text.Format(u"%s x %s", m_Locale.FormatNumber(width).GetString(), m_Locale.FormatNumber(height).GetString());
  CRect crop;
  if (m_pWnd->GetCropRect(crop)) {
    CString part;
    part.Format(u" | (Crop: %s x %s)", m_Locale.FormatNumber(static_cast<int>(crop.Width())).GetString(),
                m_Locale.FormatNumber(static_cast<int>(crop.Height())).GetString());
    text += part;
  }
  if (m_pWnd->GetFitToWindow()) {
    text += u" | Fit";
  } else {
    CString zoom;
    zoom.Format(u" | %0.1f%%", m_pWnd->GetScale() * 100);
    text += zoom;
  }
  return text;
}

// A file operation hides the working text, and both hide the caller's text, which is kept and
// returns when they end.
CString VXPIPWndStatusBar::FreeText() const {
  if (m_bFileOperation) return CString(kFileOperationText);
  if (m_bWorking) return CString(kWorkingText);
  return m_Text;
}

// ---- the window

BOOL VXPIPWndStatusBar::PreCreateWindow(CREATESTRUCTW& cs) {
  // Clipping the children keeps the bar's own painting off the progress control.
  cs.style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  return CWnd::PreCreateWindow(cs);
}

// Sets the rank, label and panel flags to their defaults, so values given before the window exists
// are lost; set them after creation.
int VXPIPWndStatusBar::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // From here on the animation thread and InvalidateBar have a window to work on.
  m_hWndAnimated = m_hWnd;
  m_Progress.Create(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | PBS_SMOOTH, CRect(0, 0, 0, 0), this, kProgressId);
  if (m_Progress.GetSafeHwnd()) m_Progress.SendMessage(CCM_SETBKCOLOR, 0, static_cast<LPARAM>(0));
  // Visible at 50 % until the window's first loader event changes it.
  ShowProgress(true);
  SetProgress(50);
  // Stays empty until the first paint, so no click can hit the size panel before it is drawn.
  m_SizeRect.SetRectEmpty();
  m_bShowLabelPanel = true;
  m_nRank = 0;
  m_nLabel = 0;
  m_LabelColor = COLORREF(0x0000FF);
  m_nLabelWidth = kLabelWidth;
  m_bShowBookmarkPanel = true;
  m_nBookmarkWidth = kBookmarkWidth;
  m_nIconTop = 1;
  return 0;
}

// The thread itself runs on until the destructor; without the handle its ticks do nothing.
void VXPIPWndStatusBar::OnDestroy() {
  // The thread stops drawing before the handle goes.
  m_hWndAnimated = nullptr;
  CWnd::OnDestroy();
}

// Reports the background as erased: DoPaint covers the whole client area from its buffer, and
// erasing first would flicker.
BOOL VXPIPWndStatusBar::OnEraseBkgnd(CDC*) { return TRUE; }

void VXPIPWndStatusBar::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // Subtracts 88 pixels for the four icons and the gaps: a bar 188 wide leaves 100 for the
  // progress, or kProgressMaxWidth if that is less.
  const int width = std::min(kProgressMaxWidth, cx - 4 * kIconSize - 24);
  // A bar below 88 pixels leaves no room: no progress bar, and the free
  // text keeps the whole rest.
  m_nProgressWidth = std::max(0, width);
  if (m_Progress.GetSafeHwnd()) m_Progress.MoveWindow(cx - width - 4, 4, width, cy - 8);
}

// Tests the click in the bar's coordinates against the rectangles of the last paint, but reports
// it in those of the image window, converted by way of the screen. A click outside the panels goes
// out as an ordinary button press.
void VXPIPWndStatusBar::OnLButtonDown(UINT nFlags, CPoint point) {
  CWnd::OnLButtonDown(nFlags, point);
  CPoint mapped = point;
  ClientToScreen(&mapped);
  if (m_pWnd && m_pWnd->GetSafeHwnd()) m_pWnd->ScreenToClient(&mapped);
  VXPIPWnd::EMsg code = VXPIPWnd::MsgLButtonDown;
  if (m_SizeRect.PtInRect(point))
    code = VXPIPWnd::MsgStatusBarSize;
  else if (m_LabelRect.PtInRect(point))
    code = VXPIPWnd::MsgStatusBarRating;
  else if (m_BookmarkRect.PtInRect(point))
    code = VXPIPWnd::MsgStatusBarBookmark;
  if (!m_pWnd) return;
  VXPIPWnd::SMsgParams params;
  params.x = mapped.x;
  params.y = mapped.y;
  m_pWnd->DoSend(code, params);
}

// ---- painting

void VXPIPWndStatusBar::OnPaint() {
  // Constructing it validates the update region, so even a paint that returns early does not cause
  // endless paint messages.
  CPaintDC dc(this);
  DoPaint(&dc);
}

void VXPIPWndStatusBar::OnPrintClient(CDC* pDC, UINT) { DoPaint(pDC); }

// Draws everything into a buffer and copies it in one go. The panels run from left to right, each
// returning its right edge as the start of the next, so a hidden panel leaves no hole.
void VXPIPWndStatusBar::DoPaint(CDC* pDC) {
  try {
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty()) return;
    VXGUIOffScreenDC buffer(pDC, client);
    CDC* dc = buffer.DC();
    PaintBackground(dc, client);
    // Centres the icons: a height of 24 gives (24 - 16) / 2 = 4. It must be set before the icons
    // and panels are painted, since they read it.
    m_nIconTop = (client.Height() - kIconSize) / 2 + client.top;
    PaintIcons(dc);
    int right = PaintSize(dc, client);
    // A hidden panel takes no clicks.
    m_LabelRect.SetRectEmpty();
    m_BookmarkRect.SetRectEmpty();
    if (m_bShowLabelPanel) right = PaintLabelPanel(dc, client, right + kStatusBarCellGap);
    if (m_bShowBookmarkPanel) right = PaintBookmarkPanel(dc, client, right + kStatusBarCellGap);
    PaintFreeText(dc, client, right + kStatusBarCellGap);
    buffer.BitBlt(pDC, 0, 0, client.Width(), client.Height(), 0, 0);
  } catch (...) {
    // A paint that fails leaves the bar as it was.
  }
}

void VXPIPWndStatusBar::PaintBackground(CDC* dc, const CRect& client) const {
  dc->FillSolidRect(&client, kBackColor);
  CRect top(client.left, client.top, client.right, client.top + kStatusBarGradientHeight);
  CRKPaintManager::Instance().GradientFill(dc, &top, kGradientColor, kBackColor, FALSE);
  dc->FillSolidRect(client.left, client.top, client.Width(), 1, kLineColor);
}

void VXPIPWndStatusBar::PaintCell(CDC* dc, const VXPIP* strip, int cell, int x, int y, int alpha) const {
  // Limits the alpha before the cast to BYTE, which would turn 300 into 44.
  if (strip && strip->HasImage())
    strip->AlphaBlendSlice(dc, cell, kIconSize, x, y, static_cast<BYTE>(std::clamp(alpha, 0, 255)), true);
}

// Draws all four icons at all times, dimmed when their state is off, so nothing shifts as states
// change.
void VXPIPWndStatusBar::PaintIcons(CDC* dc) const {
  PaintCell(dc, m_pSpinner.get(), m_nSpinnerFrame, 4, m_nIconTop, m_bWorking ? 255 : kDimAlpha);
  PaintCell(dc, m_pIcons.get(), IconJar, 24, m_nIconTop, m_bCallerFlag ? 255 : kDimAlpha);
  PaintCell(dc, m_pIcons.get(), IconPicture, 44, m_nIconTop, m_bReduced ? 255 : kDimAlpha);
  PaintCell(dc, m_pIcons.get(), IconFloppy, 64, m_nIconTop,
            m_bFileOperation ? std::min(255, kDimAlpha + 192 * m_nFileOpPhase) : kDimAlpha);
}

// Sets m_SizeRect for the click test and returns its right edge, so the panel's width follows its
// text.
int VXPIPWndStatusBar::PaintSize(CDC* dc, const CRect& client) {
  PaintSeparator(dc, client, kStatusBarSizeLeft);
  const CString text = SizeText();
  int end = kStatusBarSizeTextLeft;
  if (!text.IsEmpty()) {
    CRKPaintManager& paint = CRKPaintManager::Instance();
    const TEXTMETRICW* metrics = paint.GetFontMetrics(CRKPaintManager::FontNormal);
    const int average = metrics ? static_cast<int>(metrics->tmAveCharWidth) : 0;
    // Estimates the width from the average character with one to spare: 20 characters of 6 pixels
    // give 90 + 6 * 21 + 2 = 218. The text is not measured, so wide characters may be cut off.
    end = kStatusBarSizeTextLeft + average * (text.GetLength() + 1) + 2;
    const CRect area(kStatusBarSizeTextLeft, client.top, end, client.bottom);
    paint.DrawTextW(dc, CRKPaintManager::FontNormal, area, text, kTextColor, DT_SINGLELINE | DT_VCENTER);
  }
  PaintSeparator(dc, client, end + 4);
  m_SizeRect = CRect(kStatusBarSizeLeft, client.top, end + 4, client.bottom);
  return m_SizeRect.right;
}

// The coloured face is drawn first, so that the rank icons lie on top of it.
int VXPIPWndStatusBar::PaintLabelPanel(CDC* dc, const CRect& client, int left) {
  m_LabelRect = CRect(left, client.top, left + m_nLabelWidth, client.bottom);
  if (m_nLabel > 0) {
    CRect face(left, client.top + 2, left + m_nLabelWidth, client.bottom - 1);
    CRKPaintManager::Instance().GradientFill(dc, &face, m_LabelColor, 32, FALSE);
    dc->Draw3dRect(&face, CRKPaintManager::LightenColor(m_LabelColor, 64),
                   CRKPaintManager::DarkenColor(m_LabelColor, 64));
  }
  for (int i = 0; i < 5; ++i) {
    // Rank 3 lights the icons 0 to 2; 0 or less lights none and anything above 5 lights all five.
    const bool lit = i < m_nRank;
    PaintCell(dc, m_pPanelIcons.get(), lit ? IconGear : IconPicture, left + kIconSize * i, m_nIconTop,
              lit ? 255 : kRankDimAlpha);
  }
  PaintSeparator(dc, client, left + 5 * kIconSize + 2);
  return m_LabelRect.right;
}

// The whole m_nBookmarkWidth takes clicks, not just the icon. The two icons show whether the
// bookmark is set.
int VXPIPWndStatusBar::PaintBookmarkPanel(CDC* dc, const CRect& client, int left) {
  m_BookmarkRect = CRect(left, client.top, left + m_nBookmarkWidth, client.bottom);
  PaintCell(dc, m_pPanelIcons.get(), m_bBookmark ? IconFloppy : IconDrive, left, m_nIconTop, 255);
  PaintSeparator(dc, client, left + 18);
  return m_BookmarkRect.right;
}

void VXPIPWndStatusBar::PaintFreeText(CDC* dc, const CRect& client, int left) const {
  CRect area(left, client.top, client.right, client.bottom);
  // Keeps room for the progress bar and its margin of 4 pixels on either side.
  if (m_bProgressShown) area.right -= m_nProgressWidth + 8;
  // On a narrow bar the panels may use up the width, and then no text is drawn.
  if (area.right <= area.left) return;
  // The caller's format is kept, but the text is drawn on one line and centred vertically in any
  // case.
  CRKPaintManager::Instance().DrawTextW(dc, CRKPaintManager::FontNormal, area, FreeText(), kTextColor,
                                        m_nTextFormat | DT_SINGLELINE | DT_VCENTER);
}

// Draws a lighter column at x and a darker one at x + 1, which look like a groove, so a separator
// takes two pixels.
void VXPIPWndStatusBar::PaintSeparator(CDC* dc, const CRect& client, int x) {
  dc->FillSolidRect(x, client.top, 1, client.Height(), CRKPaintManager::LightenColor(kGradientColor, 32));
  dc->FillSolidRect(x + 1, client.top, 1, client.Height(), CRKPaintManager::DarkenColor(kGradientColor, 64));
}
