// VXPrintPreviewWnd: the window, its engine, the grid of pages and its
// navigation, layout, scrolling, soft proofing and the refresh of pages whose
// pictures arrive late; painting is VXPrintPreviewWndPaint.cpp (see
// VXPrintPreviewWnd.h).
#include "src/app/printing/VXPrintPreviewWnd.h"

#include <algorithm>
#include <cmath>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/printing/PrintUnits.h"
#include "src/app/printing/VXPERenderContext.h"
#include "src/app/printing/VXPrintPage.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "ui/Dialogs.h"
#include "ui/WinUser.h"

namespace {

// Posted by a loader's report when the refresh list was empty: the window
// starts its refresh timer on its own thread.
constexpr UINT kPreviewWndRefreshPosted = WM_APP + 0x242;

}  // namespace

BEGIN_MESSAGE_MAP(VXPrintPreviewWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_TIMER()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_MOUSEWHEEL()
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

UINT VXPrintPreviewWnd::NotifyMessage() {
  // Asked for once and then kept. A registered message gets its number at run time, so an owner
  // has to compare with this method's result and can't use it as a case label.
  static const UINT message = OrvidaRegisteredMessage(EOrvidaMessage::eVXPrintPreviewWndMsg);
  return message;
}

// ---- the engine

VXPrintPreviewWnd::VXPrintWndEngine::VXPrintWndEngine(CTZLLogfile* log, VXPrintPreviewWnd* window)
    : VXPrintEngine(log, nullptr), m_window(window) {}

VXPrintPreviewWnd::VXPrintWndEngine::~VXPrintWndEngine() {
  // A report under way would reach a window on its way out.
  StopLoaders();
}

void VXPrintPreviewWnd::VXPrintWndEngine::OnRenderBegin(VXPERenderContext* context) {
  // PageTo 0 stands for the last page of the layout. Both ends are widened to LPARAM before the
  // subtraction, because a UINT difference would wrap if PageFrom were the larger.
  const UINT to = context->PageTo ? context->PageTo : static_cast<UINT>(GetPages().size());
  m_window->Notify(eNotifyRenderBegin, static_cast<LPARAM>(to) - static_cast<LPARAM>(context->PageFrom));
}

void VXPrintPreviewWnd::VXPrintWndEngine::OnRenderPage(VXPERenderContext* context) {
  m_window->Notify(eNotifyRenderPage, context->PagesRendered + 1);
}

void VXPrintPreviewWnd::VXPrintWndEngine::OnRenderEnd(VXPERenderContext* context) {
  (void)context;
  m_window->Notify(eNotifyRenderEnd, 0);
}

void VXPrintPreviewWnd::VXPrintWndEngine::OnImageLoaded(UINT fileId, const CString& file, UINT cookie) {
  (void)fileId;
  (void)file;
  // The cookie is the 1-based number of the page that waits for the picture; RefreshOnePage turns
  // it back into a slot.
  m_window->QueuePageRefresh(cookie);
}

// ---- construction and the window

VXPrintPreviewWnd::VXPrintPreviewWnd(IOwner* owner, bool layoutAll) : m_owner(owner), m_layoutAll(layoutAll) {}

VXPrintPreviewWnd::~VXPrintPreviewWnd() {
  // No loader may report into the slots or the list while they go.
  if (m_engine) m_engine->StopLoaders();
  // The window has to go while the engine still exists, as OnDestroy runs inside this call and
  // uses it. It can't be left to the base destructor either, where this class's handlers no longer
  // apply.
  if (m_hWnd) DestroyWindow();
  m_slots.clear();
  ClearRefreshList();
  m_paintBuffer.reset();
  m_engine.reset();
  m_context.reset();
}

BOOL VXPrintPreviewWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  cs.style |= WS_VSCROLL | WS_HSCROLL | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  return CWnd::PreCreateWindow(cs);
}

int VXPrintPreviewWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  CreateRenderContext();
  CreateEngine();
  if (m_context) m_context->Resolution = CSize(ScreenDpi(LOGPIXELSX), ScreenDpi(LOGPIXELSY));
  // SetGrid already runs RecalcLayout and GoToPage. With no slots yet, that gives first page 0 and
  // the smallest layout size, 1 by 1.
  SetGrid(1, 1);
  m_firstPage = 0;
  RecalcLayout(false);
  return 0;
}

void VXPrintPreviewWnd::OnDestroy() {
  ::KillTimer(m_hWnd, eTimerRefresh);
  ::KillTimer(m_hWnd, eTimerRelayout);
  // The handle goes now; nothing may post to it after.
  if (m_engine) m_engine->StopLoaders();
  CWnd::OnDestroy();
}

int VXPrintPreviewWnd::ScreenDpi(int index) const {
  int dpi = 96;
  // Without a window the handle is null and GetDC gives the screen's context, so this also works
  // before creation. 96 remains for a missing context or a useless answer.
  if (HDC dc = ::GetDC(m_hWnd)) {
    dpi = ::GetDeviceCaps(dc, index);
    ::ReleaseDC(m_hWnd, dc);
  }
  return dpi > 0 ? dpi : 96;
}

void VXPrintPreviewWnd::CreateEngine() {
  m_engine = std::make_unique<VXPrintWndEngine>(COrvidaApp::CurrentLog(), this);
}

void VXPrintPreviewWnd::CreateRenderContext() {
  m_context = std::make_unique<VXPERenderContext>(COrvidaApp::CurrentLog());
  m_context->Target = VXPERenderContext::eTargetScreen;
}

void VXPrintPreviewWnd::Notify(WPARAM code, LPARAM value) {
  // An owner window that was set wins over the parent; with neither, the notice is dropped.
  // SendMessageW waits for the answer, so the owner can call back into this window before the
  // caller goes on. Leave the state consistent before notifying.
  HWND owner = m_ownerWindow ? m_ownerWindow : (m_hWnd ? ::GetParent(m_hWnd) : nullptr);
  if (owner) ::SendMessageW(owner, NotifyMessage(), code, value);
}

// ---- templates, grid and navigation

void VXPrintPreviewWnd::LoadTemplate(const std::shared_ptr<VXPrintTemplateDocument>& document) {
  m_firstPage = 0;
  // Slots and waiting refreshes belong to the old layout and go first, so that a late page number
  // isn't applied to a page of the new one.
  m_slots.clear();
  if (m_hWnd) ::KillTimer(m_hWnd, eTimerRefresh);
  ClearRefreshList();
  if (m_engine) {
    m_engine->LoadTemplate(document);
    m_engine->CreateLayout(m_owner ? m_owner->GetFileSource() : VXPrintEngine::SFileSource{}, m_layoutAll);
    float width = 0.0f, height = 0.0f;
    if (document) document->Props.GetPageSize(width, height);
    // One slot for each laid-out page, so m_slots.size() serves as the page count in navigation.
    // All slots get the document's page size in its own unit; RecalcLayout converts it to pixels.
    // Without a document the size is 0 by 0.
    m_slots.resize(m_engine->GetPages().size());
    for (SPreviewPage& slot : m_slots) {
      slot.PageWidth = width;
      slot.PageHeight = height;
    }
  }
  RecalcLayout(false);
  if (m_hWnd) Invalidate(FALSE);
}

void VXPrintPreviewWnd::SetGrid(int rows, int columns) {
  // Kept because the first page is reset for the new grid and then placed again by GoToPage. With
  // 10 pages and first page 8, a change to 2 rows of 3 gives 4, the last start that fills all six
  // places.
  const int first = m_firstPage;
  m_columns = std::max(1, columns);
  m_rows = std::max(1, rows);
  m_firstPage = 0;
  RecalcLayout(false);
  GoToPage(first);
  if (m_hWnd) Invalidate(FALSE);
}

int VXPrintPreviewWnd::GetPagesPerScreen() const {
  return std::min(static_cast<int>(m_slots.size()), m_rows * m_columns);
}

// Gives the wished page without a full check: eNavNextRow can run past the end, and Navigate
// refuses it there. Going forward by a screen stops at the last page, and BoundFirstPage then
// pulls it back. With 10 pages in a 2 by 2 grid and first page 4, the target is 8 and the view
// starts at 6.
int VXPrintPreviewWnd::NavigateTarget(int command) const {
  const int a = m_firstPage, n = static_cast<int>(m_slots.size()), perScreen = GetPagesPerScreen();
  switch (command) {
    case eNavFirst: return 0;
    case eNavLast: return n > 1 ? n - 1 : a;
    case eNavPrevious: return a > 0 ? a - 1 : a;
    case eNavNext: return a + 1 < n ? a + 1 : a;
    case eNavPreviousRow: return std::max(0, a - m_columns);
    case eNavNextRow: return a + m_columns;
    case eNavPreviousScreen: return a - perScreen >= 0 ? a - perScreen : 0;
    case eNavNextScreen: return std::min(a + perScreen, n - 1);
    default: return a;
  }
}

int VXPrintPreviewWnd::BoundFirstPage(int index) const {
  const int n = static_cast<int>(m_slots.size());
  index = std::min(index, n - 1);
  // The last screen stays full.
  while (index > 0 && index + m_rows * m_columns > n) --index;
  // With fewer pages than places the loop runs down to 0, and with no pages the index is -1 before
  // this line; both end at 0.
  return std::max(0, index);
}

bool VXPrintPreviewWnd::Navigate(int command, bool queryOnly) {
  const int n = static_cast<int>(m_slots.size());
  if (n == 0) return false;
  const int target = NavigateTarget(command);
  if (target < 0 || target >= n) return false;
  // Compared as GoToPage will place it: a move the full last screen swallows
  // leaves the view where it is and is no move.
  if (BoundFirstPage(target) == m_firstPage) return false;
  if (!queryOnly) GoToPage(target);
  return true;
}

bool VXPrintPreviewWnd::FindLayoutPage(const std::shared_ptr<VXPrintTemplatePage>& page, int& index) const {
  // Without an engine the reference keeps an empty temporary vector alive, so the loop doesn't run
  // and index becomes 0.
  const auto& pages = m_engine ? m_engine->GetPages() : std::vector<std::shared_ptr<VXPrintPage>>();
  for (size_t i = 0; i < pages.size(); ++i) {
    // Compares identity, not content, and takes the first match. The null test matters: a null
    // page would otherwise match a laid-out page that has no template page.
    if (page && pages[i] && pages[i]->TemplatePage == page) {
      index = static_cast<int>(i);
      return true;
    }
  }
  index = static_cast<int>(pages.size());
  return false;
}

void VXPrintPreviewWnd::GoToTemplatePage(const std::shared_ptr<VXPrintTemplatePage>& page) {
  int index = 0;
  if (FindLayoutPage(page, index)) m_firstPage = index;
  if (m_hWnd) ::SetTimer(m_hWnd, eTimerRelayout, kMoveDelay, nullptr);
}

void VXPrintPreviewWnd::GoToPage(int index) {
  // The first page changes at once, but the layout and its notice to the owner follow when the
  // timer fires. Setting the same timer again restarts it, so quick moves end in a single layout.
  m_firstPage = BoundFirstPage(index);
  if (m_hWnd) ::SetTimer(m_hWnd, eTimerRelayout, kMoveDelay, nullptr);
}

// ---- layout and scroll bars

void VXPrintPreviewWnd::ClearRefreshList() {
  // Loader reports add to this list under the same lock, so even clearing needs it.
  VXCriticalSectionLock lock(&m_refreshLock);
  m_refreshList.clear();
}

void VXPrintPreviewWnd::RecalcLayout(bool keepScrollPositions) {
  m_drawingAborted = false;
  if (m_hWnd) ::KillTimer(m_hWnd, eTimerRefresh);
  ClearRefreshList();
  if (!m_slots.empty() && m_engine && m_engine->GetTemplate()) {
    const int dpiX = ScreenDpi(LOGPIXELSX), dpiY = ScreenDpi(LOGPIXELSY);
    const int unit = m_engine->GetTemplate()->Props.Unit;
    m_layoutWidth = m_layoutHeight = 0;
    const int count = GetPagesPerScreen();
    int x = m_spacing.left, y = m_spacing.top, tallest = 0;
    // Slots stand for places on the screen, not for fixed pages: slot i shows page m_firstPage +
    // i. That is why the bitmaps are dropped below on each layout, since another page may now be
    // in the same place.
    for (int i = 0; i < count; ++i) {
      SPreviewPage& slot = m_slots[static_cast<size_t>(i)];
      // Rounded up so that no part of a pixel is cut off: 21 cm at 96 dpi is 793.7 and becomes
      // 794. Rectangles are kept at 100 percent; the zoom comes in with the scroll range.
      const int w = static_cast<int>(std::ceil(VXPrintConvertUnit(slot.PageWidth, unit, dpiX, ePrintUnitPixel, dpiX)));
      const int h = static_cast<int>(std::ceil(VXPrintConvertUnit(slot.PageHeight, unit, dpiY, ePrintUnitPixel, dpiY)));
      slot.Index = i;
      slot.Rect = CRect(x, y, x + w, y + h);
      slot.Bitmap.reset();
      slot.Placeholder = false;
      x += w + m_spacing.right;
      tallest = std::max(tallest, h);
      // A row ends after m_columns pages or at the last page. With 3 pages in 2 columns that is
      // after i = 1 and i = 2, so a short last row still adds to the height. Each row is as high
      // as its tallest page.
      if ((i + 1) % m_columns == 0 || i + 1 == count) {
        m_layoutWidth = std::max(m_layoutWidth, x);
        y += tallest + m_spacing.bottom;
        x = m_spacing.left;
        tallest = 0;
      }
    }
    m_layoutHeight = y;
    // Slots past the screen keep no picture of an earlier layout.
    for (size_t i = static_cast<size_t>(count); i < m_slots.size(); ++i) {
      m_slots[i].Bitmap.reset();
      m_slots[i].Placeholder = false;
    }
  }
  m_layoutWidth = std::max(1, m_layoutWidth);
  m_layoutHeight = std::max(1, m_layoutHeight);
  if (!m_hWnd) return;
  UpdateScrollBars(keepScrollPositions);
  Invalidate(FALSE);
  // The owner gets the 1-based number of the first visible page, while m_firstPage counts from 0.
  Notify(eNotifyLayout, m_firstPage + 1);
}

void VXPrintPreviewWnd::UpdateScrollBars(bool keepPositions) {
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  const int bars[2] = {SB_HORZ, SB_VERT};
  for (int bar : bars) {
    // SIF_DISABLENOSCROLL greys a bar that isn't needed instead of hiding it. Hiding would change
    // the client size and so cause another OnSize and layout. When fitting to the window, the
    // range stays at 0.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, 0, 0, 0, 0};
    const bool horizontal = bar == SB_HORZ;
    if (!m_fitToWindow) {
      const int extent = (horizontal ? m_layoutWidth : m_layoutHeight) * m_zoom / 100;
      // The range includes its last value, hence the 1: a layout 1000 wide at zoom 150 has an
      // extent of 1500 and nMax 1499.
      info.nMax = std::max(0, extent - 1);
      info.nPage = static_cast<UINT>(horizontal ? client.Width() : client.Height());
    }
    info.nPos = keepPositions ? (horizontal ? m_scrollX : m_scrollY) : 0;
    ::SetScrollInfo(m_hWnd, bar, &info, TRUE);
    // Windows limits the position to what range and page size allow, so the value actually set is
    // read back. A kept position can otherwise lie beyond the end after the layout has shrunk.
    SCROLLINFO now{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    ::GetScrollInfo(m_hWnd, bar, &now);
    (horizontal ? m_scrollX : m_scrollY) = now.nPos;
  }
}

void VXPrintPreviewWnd::Scroll(int bar, UINT code) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  if (!::GetScrollInfo(m_hWnd, bar, &info)) return;
  int& p = bar == SB_HORZ ? m_scrollX : m_scrollY;
  const int page = static_cast<int>(info.nPage);
  switch (code) {
    case SB_LINEUP: if (p > info.nMin) --p; break;
    case SB_LINEDOWN: if (p < info.nMax) ++p; break;
    case SB_PAGEUP: p = std::max(info.nMin, p - page); break;
    case SB_PAGEDOWN: p = std::min(info.nMax, p + page); break;
    case SB_TOP: p = info.nMin; break;
    case SB_BOTTOM: p = info.nMax; break;
    case SB_THUMBPOSITION:
    // Taken from the scroll info because the position sent with the message has only 16 bits.
    case SB_THUMBTRACK: p = info.nTrackPos; break;
    default: return;
  }
  CRect client;
  GetClientRect(&client);
  const int extent = bar == SB_HORZ ? client.Width() : client.Height();
  // The order of the two limits matters. If the content is smaller than the window, say nMax 399
  // and extent 600, this gives -201, and the next line brings it back to nMin.
  p = std::min(info.nMax - extent, std::max(info.nMin, p));
  p = std::max(info.nMin, p);
  SCROLLINFO pos{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, p, 0};
  ::SetScrollInfo(m_hWnd, bar, &pos, TRUE);
  Invalidate(FALSE);
}

void VXPrintPreviewWnd::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  (void)nPos;
  (void)pScrollBar;
  Scroll(SB_HORZ, nSBCode);
}

void VXPrintPreviewWnd::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  (void)nPos;
  (void)pScrollBar;
  Scroll(SB_VERT, nSBCode);
}

BOOL VXPrintPreviewWnd::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
  (void)nFlags;
  (void)pt;
  const int n = static_cast<int>(m_slots.size()), step = std::min(n, m_rows * m_columns);
  // Towards the user (a negative delta) is forward.
  const int target = zDelta < 0 ? m_firstPage + step : std::max(0, m_firstPage - step);
  // The forward target may lie past the end, as GoToPage bounds it. The wheel turns whole screens
  // by the sign of the delta alone and doesn't scroll within a page.
  if (target != m_firstPage) GoToPage(target);
  return TRUE;
}

void VXPrintPreviewWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  (void)nFlags;
  (void)point;
  SetFocus();
}

void VXPrintPreviewWnd::OnRButtonDown(UINT nFlags, CPoint point) {
  (void)nFlags;
  (void)point;
  SetFocus();
}

// Inside a dialog, arrow keys, Tab and Enter would otherwise go to the dialog's own navigation and
// not to this window.
UINT VXPrintPreviewWnd::OnGetDlgCode() { return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS; }

void VXPrintPreviewWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  ::SetTimer(m_hWnd, eTimerRelayout, kSizeDelay, nullptr);
}

void VXPrintPreviewWnd::OnSetFocus(CWnd* pOldWnd) {
  CWnd::OnSetFocus(pOldWnd);
  if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) app->AppContext().SetContext(kContextId);
}

// ---- soft proofing and document events

void VXPrintPreviewWnd::ProofSettingsChanged() {
  // Cleared before the layout drops the slot bitmaps, so that neither store keeps pictures from
  // the former proof settings. The view stays where it was scrolled.
  if (m_engine) m_engine->ImageCacheClear();
  RecalcLayout(true);
  if (m_hWnd) Invalidate(FALSE);
}

void VXPrintPreviewWnd::SetSoftProofProfile(const CString& path) {
  // Remembered even while proofing is off; EnableSoftProof hands it to the context when it is
  // turned on.
  m_proofProfile = path;
  if (m_context) {
    if (m_softProof) {
      m_context->Flags |= VXPERenderContext::eFlagSoftProof;
      m_context->ProofProfile = path;
    } else {
      m_context->Flags &= ~static_cast<DWORD>(VXPERenderContext::eFlagSoftProof);
    }
  }
  ProofSettingsChanged();
}

void VXPrintPreviewWnd::EnableSoftProof(bool on) {
  m_softProof = on;
  if (m_context) {
    if (on) {
      m_context->ProofProfile = m_proofProfile;
      m_context->Flags |= VXPERenderContext::eFlagSoftProof;
    } else {
      m_context->Flags &= ~static_cast<DWORD>(VXPERenderContext::eFlagSoftProof);
    }
  }
  ProofSettingsChanged();
}

void VXPrintPreviewWnd::OnTemplateEvent(int kind) {
  switch (kind) {
    case 4:
    case 6:
      if (m_engine) m_engine->RefreshVariables();
      break;
    case 10:
    case 14:
    case 15:
      // Delayed on the shared relayout timer, so a burst of events leads to one layout.
      if (m_hWnd) ::SetTimer(m_hWnd, eTimerRelayout, kSizeDelay, nullptr);
      break;
    default: break;
  }
}

void VXPrintPreviewWnd::GetResolution(int& x, int& y) const {
  if (!m_context) {
    x = y = 72;
    return;
  }
  x = m_context->Resolution.cx;
  y = m_context->Resolution.cy;
}

// ---- the pages whose pictures arrive late

void VXPrintPreviewWnd::QueuePageRefresh(UINT page) {
  bool wasEmpty = false;
  {
    VXCriticalSectionLock lock(&m_refreshLock);
    // A page with several late pictures waits only once. The lock is released on this early return
    // too, by its destructor.
    if (std::find(m_refreshList.begin(), m_refreshList.end(), page) != m_refreshList.end()) return;
    wasEmpty = m_refreshList.empty();
    m_refreshList.push_back(page);
  }
  // Only the report that fills an empty list posts; later ones rely on the timer already being
  // started. The post happens outside the lock.
  if (wasEmpty && m_hWnd) ::PostMessageW(m_hWnd, kPreviewWndRefreshPosted, 0, 0);
}

void VXPrintPreviewWnd::RefreshOnePage() {
  UINT page = 0;
  {
    VXCriticalSectionLock lock(&m_refreshLock);
    // The timer stops itself here. The next report finds the list empty and posts again to restart
    // it.
    if (m_refreshList.empty()) {
      ::KillTimer(m_hWnd, eTimerRefresh);
      return;
    }
    // One page is taken on each tick, the latest first, which spreads the redrawing over time.
    page = m_refreshList.back();
    m_refreshList.pop_back();
  }
  // Page numbers count from 1: with m_firstPage 4, page 5 is position 0. The signed type makes an
  // earlier page negative instead of a huge number. Pages off the screen are dropped, since a
  // later move lays out again without the old bitmaps.
  const long long position = static_cast<long long>(page) - (m_firstPage + 1);
  if (position < 0 || position >= GetPagesPerScreen()) return;
  SPreviewPage& slot = m_slots[static_cast<size_t>(position)];
  if (!slot.Bitmap) return;
  try {
    slot.Bitmap.reset();
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  // The slot is now empty for the next paint. The repaint timer restarts with each page, so pages
  // arriving close together share one repaint.
  slot.Placeholder = false;
  ::SetTimer(m_hWnd, eTimerRepaint, kRepaintDelay, nullptr);
}

LRESULT VXPrintPreviewWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Handled here because the message map has no entry for this private message. Posting brings the
  // work to the window's thread, where the timer belongs.
  if (message == kPreviewWndRefreshPosted) {
    ::SetTimer(m_hWnd, eTimerRefresh, kRefreshInterval, nullptr);
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void VXPrintPreviewWnd::OnTimer(UINT_PTR nIDEvent) {
  switch (nIDEvent) {
    // Windows timers repeat until killed, so the relayout and repaint timers are stopped first to
    // act once. The refresh timer is left running until its list is empty.
    case eTimerRelayout:
      ::KillTimer(m_hWnd, eTimerRelayout);
      RecalcLayout(false);
      UpdateWindow();
      break;
    case eTimerRepaint:
      ::KillTimer(m_hWnd, eTimerRepaint);
      Invalidate(FALSE);
      break;
    case eTimerRefresh: RefreshOnePage(); break;
    default: CWnd::OnTimer(nIDEvent); break;
  }
}
