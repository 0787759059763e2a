// CHtmlView (ui/AfxHtml.h): the view's window is a browser's window, whose
// page (the engine's, BrowserEngine.h) does the work; the view adds the
// events and the browser's calls by their MFC names.
#include <algorithm>
#include <vector>

#include "controls/WebBrowserWindow.h"
#include "ui/AfxHtml.h"
#include "web/BrowserEngine.h"
#include "win32/Afx.h"

// The calls here find the window's page through Site() at the moment they run and pass the work to
// it; the view stores no pointer to the page. Create makes the window, whose WM_CREATE makes the
// page, and only then names the view as the page's owner, which the destructor takes back. Without
// a page, commands do nothing and queries answer an empty, false or failing value.
IMPLEMENT_DYNAMIC(CHtmlView, CFormView)

BEGIN_MESSAGE_MAP(CHtmlView, CFormView)
ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()

CHtmlView::CHtmlView() : CFormView(static_cast<LPCWSTR>(nullptr)) {}

// A page that still stands must forget this view, or its next event would go to a deleted object.
CHtmlView::~CHtmlView() {
  if (plat::ui::web::BrowserPage* site = Site()) site->SetOwner(nullptr);
}

// The table behind BrowserPageOf owns the page and drops it at WM_NCDESTROY, so the pointer must
// not be kept across anything that can destroy the window.
plat::ui::web::BrowserPage* CHtmlView::Site() const {
  return m_hWnd ? plat::ui::web::BrowserPageOf(m_hWnd) : nullptr;
}

// The class name and the creation context given are ignored: only the browser's window class makes
// a page as its window is created.
BOOL CHtmlView::Create(LPCWSTR, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                       void*) {
  if (!CWnd::Create(plat::ui::controls::kWebBrowserWindowClass, lpszWindowName, dwStyle, rect, pParentWnd, nID))
    return FALSE;
  // WM_CREATE has run inside CWnd::Create, so the page is there already if the engine could make
  // one. If not, the view is still created, without a page.
  if (plat::ui::web::BrowserPage* site = Site()) site->SetOwner(this);
  // The host's flags are asked for once, as the browser's site would; none
  // of them changes the page here.
  DOCHOSTUIINFO info;
  // Any answer but S_OK leaves m_dwHostFlags as it was.
  if (OnGetHostInfo(&info) == S_OK) m_dwHostFlags = info.dwFlags;
  return TRUE;
}

// Only the address is used; flags, frame name, headers and post data are dropped, and the page's
// verdict on the address is not passed on.
void CHtmlView::Navigate(LPCWSTR URL, DWORD, LPCWSTR, LPCWSTR, LPVOID, DWORD) {
  if (plat::ui::web::BrowserPage* site = Site(); site && URL) site->Navigate(CString(URL));
}

void CHtmlView::Navigate2(LPCWSTR lpszURL, DWORD dwFlags, LPCWSTR lpszTargetFrameName, LPCWSTR lpszHeaders,
                          LPVOID lpvPostData, DWORD dwPostDataLen) {
  Navigate(lpszURL, dwFlags, lpszTargetFrameName, lpszHeaders, lpvPostData, dwPostDataLen);
}

BOOL CHtmlView::LoadFromResource(LPCWSTR lpszResource) {
  plat::ui::web::BrowserPage* site = Site();
  if (!site || !lpszResource) return FALSE;
  CString name;
  // A numeric id travels as a small number in the pointer, so this test must come before the
  // pointer is read as text. Id 101 becomes the name "#101".
  if (IS_INTRESOURCE(lpszResource))
    name.Format(u"#%u", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(lpszResource)));
  else
    name = lpszResource;
  return site->NavigateToResource(AfxGetResourceHandle(), name);
}

BOOL CHtmlView::LoadFromResource(UINT nRes) { return LoadFromResource(MAKEINTRESOURCEW(nRes)); }

void CHtmlView::Stop() {
  if (plat::ui::web::BrowserPage* site = Site()) site->Stop();
}
void CHtmlView::Refresh() {
  if (plat::ui::web::BrowserPage* site = Site()) site->Refresh();
}
void CHtmlView::GoBack() {
  if (plat::ui::web::BrowserPage* site = Site()) site->GoBack();
}
void CHtmlView::GoForward() {
  if (plat::ui::web::BrowserPage* site = Site()) site->GoForward();
}

CString CHtmlView::GetLocationURL() const {
  plat::ui::web::BrowserPage* site = Site();
  return site ? site->Location() : CString();
}

CString CHtmlView::GetLocationName() const {
  plat::ui::web::BrowserPage* site = Site();
  return site ? site->Title() : CString();
}

BOOL CHtmlView::GetBusy() const {
  plat::ui::web::BrowserPage* site = Site();
  return site && site->Busy();
}

READYSTATE CHtmlView::GetReadyState() const {
  plat::ui::web::BrowserPage* site = Site();
  return site ? site->ReadyState() : READYSTATE_UNINITIALIZED;
}

HRESULT CHtmlView::ExecWB(OLECMDID cmdID, OLECMDEXECOPT, VARIANT* pvaIn, VARIANT* pvaOut) {
  plat::ui::web::BrowserPage* site = Site();
  if (!site) return E_FAIL;
  if (cmdID == OLECMDID_PRINT) return E_NOTIMPL;
  if (cmdID != OLECMDID_OPTICAL_ZOOM) return E_INVALIDARG;
  // An empty or absent input only asks for the zoom. A new one must be a VT_I4 from 10 to 1000:
  // 150 is set, while 5, or 150 as a VT_R8, is refused with the zoom and pvaOut untouched.
  if (pvaIn && pvaIn->vt != VT_EMPTY) {
    if (pvaIn->vt != VT_I4 || pvaIn->lVal < 10 || pvaIn->lVal > 1000) return E_INVALIDARG;
    site->SetZoomPercent(static_cast<int>(pvaIn->lVal));
  }
  // Read after the set, so a call that does both gets the zoom now in force.
  if (pvaOut) *pvaOut = VARIANT(static_cast<LONG>(site->ZoomPercent()));
  return S_OK;
}

LPDISPATCH CHtmlView::GetHtmlDocument() const {
  plat::ui::web::BrowserPage* site = Site();
  return site ? site->Document() : nullptr;
}

void CHtmlView::OnBeforeNavigate2(LPCWSTR, DWORD, LPCWSTR, std::vector<BYTE>&, LPCWSTR, BOOL*) {}
void CHtmlView::OnNavigateComplete2(LPCWSTR) {}
void CHtmlView::OnDocumentComplete(LPCWSTR) {}
void CHtmlView::OnNewWindow2(LPDISPATCH*, BOOL*) {}
void CHtmlView::OnTitleChange(LPCWSTR) {}

// S_FALSE with null means no external object. CallExternal takes an object only with S_OK and then
// attaches it, so an override must hand over a reference of its own.
HRESULT CHtmlView::OnGetExternal(LPDISPATCH* lppDispatch) {
  if (lppDispatch) *lppDispatch = nullptr;
  return S_FALSE;
}

HRESULT CHtmlView::OnGetHostInfo(DOCHOSTUIINFO*) { return S_OK; }

HRESULT CHtmlView::OnShowContextMenu(DWORD, LPPOINT, LPUNKNOWN, LPDISPATCH) { return S_FALSE; }

// Properties live in the page, so one put before Create is lost, and all go with the window.
void CHtmlView::PutProperty(LPCWSTR lpszProperty, const VARIANT& vtValue) {
  if (plat::ui::web::BrowserPage* site = Site(); site && lpszProperty) site->Properties()[lpszProperty] = vtValue;
}

void CHtmlView::SetLocalPreview() {
  if (plat::ui::web::BrowserPage* site = Site()) site->SetLocalPreview();
}

VARIANT CHtmlView::GetProperty(LPCWSTR lpszProperty) const {
  plat::ui::web::BrowserPage* site = Site();
  if (!site || !lpszProperty) return VARIANT();
  const auto& properties = site->Properties();
  // Looked up with find, since operator[] would add an entry for each unknown name asked for.
  const auto it = properties.find(lpszProperty);
  return it == properties.end() ? VARIANT() : it->second;
}

// Keys reach the page when their message reaches the browser's window, after
// the frames' accelerators and hot keys have passed on them.
BOOL CHtmlView::PreTranslateMessage(MSG*) { return FALSE; }

void CHtmlView::OnDraw(CDC*) {}

// The window procedure's answer is returned as it is, without the base class's handler.
int CHtmlView::OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }
