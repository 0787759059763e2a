// CRKControlKWListBase: the markup page, its rebuild and painting, and the
// routing of the window's messages (see RKControlKWListBase.h).
#include "src/app/mdpanel/RKControlKWListBase.h"

#include "base/TZLLogfile.h"
#include "gdi/AfxGdi.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIOffScreenDC.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlKeywordsWnd.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {

void KWListBaseLog(const CString& text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog())
    log->AddError(text.GetString(), line, CRKControlKWListBase::kLogSource);
}

// The viewer belongs to the tree and goes with it, so it is looked up anew on each call and not
// kept. The result is null without a tree, without an element of that name, or when that element
// is of another type.
CXTPMarkupScrollViewer* KWListBaseScroller(CXTPMarkupUIElement* root) {
  return root ? dynamic_cast<CXTPMarkupScrollViewer*>(root->FindName(CRKControlKWListBase::kScrollViewerName))
              : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CRKControlKWListBase, CRKCommandBarsSiteBase)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_SETFOCUS()
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

CRKControlKWListBase::CRKControlKWListBase(CRKControlKeywordsWnd* pOwner) : m_pOwner(pOwner) {}

// The window goes while the tree it shows still exists.
CRKControlKWListBase::~CRKControlKWListBase() {
  // A derived list's destructor has run by now, so messages sent while the window is destroyed
  // reach this class's versions of the virtual methods. OnWndMsg still hands them to the tree,
  // which is why the tree is released afterwards.
  if (m_hWnd) DestroyWindow();
  ReleaseRoot();
}

BOOL CRKControlKWListBase::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateEx(0, nullptr, u"", dwStyle, rect, pParentWnd, nID);
}

BOOL CRKControlKWListBase::PreCreateWindow(CREATESTRUCTW& cs) {
  cs.style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  return CRKCommandBarsSiteBase::PreCreateWindow(cs);
}

CRKControlContainerWnd* CRKControlKWListBase::Host() const { return m_pOwner ? m_pOwner->GetContainer() : nullptr; }

// Rebuild relies on m_pRoot being null after this call, since an empty page gives it no new root.
void CRKControlKWListBase::ReleaseRoot() { XTPMarkupReleaseElement(m_pRoot); }

int CRKControlKWListBase::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKCommandBarsSiteBase::OnCreate(lpCreateStruct) == -1) return -1;
  // The handlers are in place before the first page is parsed. Pointers to virtual members
  // dispatch virtually, so a derived list's overrides are called although the base's methods are
  // named here.
  AddHandler(CXTPMarkupHyperlink::m_pClickEvent,
             CreateMarkupClassDelegate(this, &CRKControlKWListBase::OnHyperlinkClick));
  SetDelegate(kRightButtonUpDelegate, CreateMarkupClassDelegate(this, &CRKControlKWListBase::OnHyperlinkRightButtonUp));
  SetDelegate(kRightButtonDownDelegate,
              CreateMarkupClassDelegate(this, &CRKControlKWListBase::OnHyperlinkRightButtonDown));
  SetContextWindow(m_hWnd);
  // This already calls the derived BuildMarkup, inside window creation: whatever that method reads
  // must be set up before Create.
  Rebuild(false);
  return 0;
}

int CRKControlKWListBase::GetScrollPosition() const {
  const CXTPMarkupScrollViewer* scroller = KWListBaseScroller(m_pRoot);
  return scroller ? scroller->GetVerticalOffset() : -1;
}

void CRKControlKWListBase::Rebuild(bool bKeepScroll) {
  // A handler of the tree's own event may ask for a rebuild: the tree the
  // context is walking stays until the message is through.
  if (m_nDispatching > 0) {
    // m_bStale is left as it is here. OnWndMsg runs the postponed rebuild with the scroll position
    // kept, even if the caller passed false.
    m_bRebuildPending = true;
    return;
  }
  // Cleared before BuildMarkup runs, so a RebuildLater called from there still counts.
  m_bStale = false;
  int position = -1;
  // The position has to be read before the old tree is released. Both -1 (no viewer) and 0 mean
  // below that there is nothing to restore.
  if (bKeepScroll && m_pRoot) position = GetScrollPosition();
  ReleaseRoot();
  BuildMarkup();
  if (!m_strMarkup.IsEmpty()) {
    m_pRoot = Parse(m_strMarkup.GetString());
    if (!m_pRoot) KWListBaseLog(u"The keyword page does not parse: " + GetLastParseError(), __LINE__);
  }
  // A new tree starts at the top: only a position below it needs the layout.
  if (bKeepScroll && m_pRoot && position > 0) {
    if (CXTPMarkupScrollViewer* scroller = KWListBaseScroller(m_pRoot)) {
      // The offset is held to the content once it is laid out at the window's size.
      CRect client;
      if (m_hWnd) GetClientRect(&client);
      // A window without a client area has no size to lay the page out in; the offset is then set
      // without a layout.
      if (!client.IsRectEmpty()) {
        CXTPMarkupDrawingContext measure;
        m_pRoot->Measure(&measure, client.Size());
        m_pRoot->Arrange(client);
      }
      scroller->SetVerticalOffset(position);
    }
  }
  if (m_hWnd) Invalidate(FALSE);
}

void CRKControlKWListBase::RebuildLater() {
  // Further calls before the next paint only set the flag again, and Windows merges the invalid
  // areas into one WM_PAINT. A hidden window gets no paint, so its page stays stale until it is
  // shown or BuildIfStale is called.
  m_bStale = true;
  if (m_hWnd) Invalidate(FALSE);
}

void CRKControlKWListBase::BuildIfStale() {
  if (m_bStale) Rebuild(true);
}

// A font size of 9 on a 120 dpi window gives 9 * 120 / 96 = 11.25. Without a window there is no
// resolution to read and the size comes back unscaled.
double CRKControlKWListBase::FontPointSize() {
  CRKPaintManager& paint = CRKPaintManager::Instance();
  if (!m_hWnd) return paint.GetFontPointSize(CRKPaintManager::FontUser, nullptr);
  CClientDC dc(this);
  return paint.GetFontPointSize(CRKPaintManager::FontUser, &dc) * dc.GetDeviceCaps(LOGPIXELSX) / 96.0;
}

CString CRKControlKWListBase::FontSizeText() {
  CString text;
  text.Format(u"%0.2f", FontPointSize());
  return text;
}

LONG CRKControlKWListBase::HyperlinkTag(CXTPMarkupObject* pSender) {
  const auto* link = dynamic_cast<CXTPMarkupHyperlink*>(pSender);
  if (!link) return 0;
  const CString tag = link->GetTag();
  LONG value = 0;
  for (int i = 0; i < tag.GetLength(); ++i) {
    // The limit is tested before the next digit is added: from 100000000 the largest result is
    // 1000000009, which still fits a LONG. A longer number or any other character makes the whole
    // tag 0, the same answer as for an empty tag.
    if (tag[i] < u'0' || tag[i] > u'9' || value > 100000000) return 0;
    value = value * 10 + (tag[i] - u'0');
  }
  return value;
}

void CRKControlKWListBase::OnHyperlinkClick(CXTPMarkupObject* pSender, CXTPMarkupRoutedEventArgs* pArgs) {
  if (pArgs && dynamic_cast<CXTPMarkupHyperlink*>(pSender)) pArgs->SetHandled();
}

void CRKControlKWListBase::OnHyperlinkRightButtonUp(CXTPMarkupObject* pSender, CXTPMarkupRoutedEventArgs* pArgs) {
  if (pArgs && dynamic_cast<CXTPMarkupHyperlink*>(pSender)) pArgs->SetHandled();
}

void CRKControlKWListBase::OnHyperlinkRightButtonDown(CXTPMarkupObject* pSender, CXTPMarkupRoutedEventArgs* pArgs) {
  // Because the press is marked handled, it ends in OnWndMsg and does not reach OnRButtonDown.
  if (pArgs && dynamic_cast<CXTPMarkupHyperlink*>(pSender)) pArgs->SetHandled();
}

BOOL CRKControlKWListBase::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // The mouse meets the page it sees.
  if (m_bStale && message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) BuildIfStale();
  if (m_pRoot) {
    SetContextWindow(m_hWnd);
    LRESULT result = 0;
    // A counter and not a flag: a handler may send messages or run a menu's loop, which enters
    // here again. Only the outermost call, back at 0, may replace the tree, since the outer ones
    // are still walking it.
    ++m_nDispatching;
    const BOOL handled = CXTPMarkupContext::OnWndMsg(m_pRoot, message, wParam, lParam, &result);
    if (--m_nDispatching == 0 && m_bRebuildPending) {
      m_bRebuildPending = false;
      Rebuild(true);
    }
    if (handled) {
      if (pResult) *pResult = result;
      return TRUE;
    }
  }
  return CRKCommandBarsSiteBase::OnWndMsg(message, wParam, lParam, pResult);
}

BOOL CRKControlKWListBase::PreTranslateMessage(MSG* pMsg) {
  if (VXRMHotKeyManager* keys = HotKeys(); keys && m_hWnd && keys->TranslateAcceleratorW(m_hWnd, pMsg, true, true, m_hWnd))
    return TRUE;
  return CRKCommandBarsSiteBase::PreTranslateMessage(pMsg);
}

void CRKControlKWListBase::OnPaint() {
  // Done before CPaintDC is made: the rebuild invalidates the window, and beginning the paint
  // validates that area too, so no second paint follows.
  BuildIfStale();
  // Made before the test for an empty client area, because a WM_PAINT that is not validated would
  // be sent again and again.
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  const CRKControlContainerWnd* host = Host();
  VXGUIOffScreenDC buffer(&dc, client);
  buffer.DC()->FillSolidRect(&client, host ? host->GetPalette().crControlBackground : RGB(255, 255, 255));
  if (m_pRoot) {
    CXTPMarkupDrawingContext context(buffer.DC()->GetSafeHdc());
    // The layout is made at each paint with the real drawing context, so it fits the present
    // client size whatever Rebuild measured.
    m_pRoot->Measure(&context, client.Size());
    m_pRoot->Arrange(client);
    m_pRoot->Render(&context);
  }
  buffer.BitBlt(&dc, client.left, client.top, 0, 0, 0, 0);
}

void CRKControlKWListBase::OnSize(UINT nType, int cx, int cy) {
  CRKCommandBarsSiteBase::OnSize(nType, cx, cy);
  Rebuild(true);
}

// TRUE tells Windows that the background is done; OnPaint fills the whole client area off screen,
// which avoids flicker.
BOOL CRKControlKWListBase::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKControlKWListBase::OnSetFocus(CWnd* pOldWnd) { CRKCommandBarsSiteBase::OnSetFocus(pOldWnd); }

void CRKControlKWListBase::OnLButtonDown(UINT nFlags, CPoint point) {
  // With the focus here, key messages are addressed to this window and pass through its
  // PreTranslateMessage, where the hot keys are looked up.
  SetFocus();
  CRKCommandBarsSiteBase::OnLButtonDown(nFlags, point);
}

void CRKControlKWListBase::OnRButtonDown(UINT nFlags, CPoint point) {
  SetFocus();
  CRKCommandBarsSiteBase::OnRButtonDown(nFlags, point);
}
