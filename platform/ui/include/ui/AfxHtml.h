#pragma once
// MFC's HTML view over the toolkit's web engine (library orvuiweb, which
// loads the engine's module on the first browser window: web/BrowserEngine.h):
// a view whose window shows one browser page. Pages come from addresses (Windows paths, file:,
// http(s):, "about:blank"), from the program's RT_HTML resources and from
// text in memory (the document's IPersistStreamInit); the program calls the
// page's functions through the document's script object, and the page calls
// the program through window.external, which reaches the view's
// OnGetExternal object.
//
// Threads: every member is called on the GUI thread (StartGui), where the
// view's window lives; without a running GUI the window is made but shows
// nothing and navigates nowhere (its location is the last one asked for).
//
// Documents the view loaded itself (a file it was sent to, a text from
// memory, a resource) are served under a scheme of the program's own, and
// only they and their frames of the same origin get the external object: a
// page of another site that the user reached through a link sees the
// browser's own window.external, and a call from it to the program's scheme
// is refused. Pages loaded from http(s) addresses get no external object.
//
// Error rule: members that mirror the browser's calls answer its HRESULT or
// nothing; the events are the view's virtual members, called on the GUI
// thread as the page goes.
#include <cstdint>
#include <vector>

#include "com/Dispatch.h"
#include "com/Stream.h"
#include "ui/AfxView.h"
#include "win32/WinString.h"

#define UIWEB_API __attribute__((visibility("default")))

// The document and its script (MSHTML's names).
class UIWEB_API IHTMLDocument2 : public IDispatch {
 public:
  // The document's script object: the page's global functions by name
  // (GetIDsOfNames), called with DISPATCH_METHOD.
  virtual HRESULT get_Script(IDispatch** p) = 0;
  // The character set a text loaded next is read in ("utf-8" only).
  virtual HRESULT put_charset(const CString& v) = 0;
};

class UIWEB_API IPersistStreamInit : public virtual IUnknown {
 public:
  virtual HRESULT InitNew() = 0;
  // The stream's text becomes the document, with the location the view
  // shows now as its base (about:blank: none).
  virtual HRESULT Load(LPSTREAM pStm) = 0;
};

// What the host tells the page's site (DOCHOSTUIINFO): the flags are kept,
// none has a meaning here.
struct DOCHOSTUIINFO {
  ULONG cbSize = sizeof(DOCHOSTUIINFO);
  DWORD dwFlags = 0;
  DWORD dwDoubleClick = 0;
};
#define DOCHOSTUIFLAG_NO3DBORDER 0x00000004
#define DOCHOSTUIFLAG_SCROLL_NO 0x00000008
#define DOCHOSTUIFLAG_DPI_AWARE 0x40000000

enum READYSTATE {
  READYSTATE_UNINITIALIZED = 0,
  READYSTATE_LOADING = 1,
  READYSTATE_LOADED = 2,
  READYSTATE_INTERACTIVE = 3,
  READYSTATE_COMPLETE = 4,
};

// What lies under the mouse where the page asks for its context menu
// (OnShowContextMenu): an edit control or editable text, selected text, an
// image, a link, anything else.
#define CONTEXT_MENU_DEFAULT 0
#define CONTEXT_MENU_IMAGE 1
#define CONTEXT_MENU_CONTROL 2
#define CONTEXT_MENU_TEXTSELECT 4
#define CONTEXT_MENU_ANCHOR 5

enum OLECMDID {
  OLECMDID_PRINT = 6,
  OLECMDID_OPTICAL_ZOOM = 63,
};
enum OLECMDEXECOPT {
  OLECMDEXECOPT_DODEFAULT = 0,
  OLECMDEXECOPT_PROMPTUSER = 1,
  OLECMDEXECOPT_DONTPROMPTUSER = 2,
  OLECMDEXECOPT_SHOWHELP = 3,
};

namespace plat::ui::web {
class BrowserPage;
}

class UIWEB_API CHtmlView : public CFormView {
  DECLARE_DYNAMIC(CHtmlView)

 public:
  CHtmlView();
  ~CHtmlView() override;

  // The view's window as a child of the parent (the class name is the
  // browser's own; lpszClassName is not used). It shows "about:blank" until
  // sent elsewhere.
  BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID, void* pContext = nullptr) override;

  // ---- navigation. A Windows path ("C:\pages\a.html") or a file: address
  // is a document of the program's; http(s): and "about:blank" load as they
  // are. The other arguments are accepted and not used.
  void Navigate(LPCWSTR URL, DWORD dwFlags = 0, LPCWSTR lpszTargetFrameName = nullptr, LPCWSTR lpszHeaders = nullptr,
                LPVOID lpvPostData = nullptr, DWORD dwPostDataLen = 0);
  void Navigate2(LPCWSTR lpszURL, DWORD dwFlags = 0, LPCWSTR lpszTargetFrameName = nullptr,
                 LPCWSTR lpszHeaders = nullptr, LPVOID lpvPostData = nullptr, DWORD dwPostDataLen = 0);
  // The RT_HTML resource of the resource module (AfxGetResourceHandle, the
  // main module unless set): by name ("#12" or a text) or by id. FALSE when
  // it is missing.
  BOOL LoadFromResource(LPCWSTR lpszResource);
  BOOL LoadFromResource(UINT nRes);
  void Stop();
  void Refresh();
  void GoBack();
  void GoForward();
  // The document's location: the address of a page, the file: address of a
  // file, the base of a text from memory ("about:blank" without one).
  CString GetLocationURL() const;
  CString GetLocationName() const;
  BOOL GetBusy() const;
  READYSTATE GetReadyState() const;
  // OLECMDID_OPTICAL_ZOOM: pvaIn's 32-bit number is the zoom in percent
  // (10 to 1000), pvaOut (may be null) takes the zoom now; OLECMDID_PRINT:
  // E_NOTIMPL (there are no printers); others: E_INVALIDARG.
  HRESULT ExecWB(OLECMDID cmdID, OLECMDEXECOPT cmdexecopt, VARIANT* pvaIn, VARIANT* pvaOut);
  // The document (an IHTMLDocument2 and IPersistStreamInit), with a
  // reference for the caller; null without a window.
  LPDISPATCH GetHtmlDocument() const;
  // The browser's named properties: a value put is kept with the window
  // and read back; an unknown name reads as VT_EMPTY. This browser has no
  // keyboard shortcuts of its own beyond the page's editing keys, so
  // "WebBrowserShortcutsEnabled" is kept and changes nothing.
  void PutProperty(LPCWSTR lpszProperty, const VARIANT& vtValue);
  VARIANT GetProperty(LPCWSTR lpszProperty) const;
  // For a document the user merely looks at (a page from an archive): from
  // now on, until the window goes, its scripts do not run, it requests
  // nothing but the program's own documents (the file and what lies beside
  // it: no request leaves the machine, so its author never learns it was
  // opened), it neither navigates nor opens windows by itself (a link
  // clicked stays where it is), and PDF files show in the engine's own
  // viewer. Call it after Create, before Navigate.
  void SetLocalPreview();

  // How long a call into the page waits for its answer before it fails
  // with E_FAIL (logged); the queue keeps moving meanwhile.
  DWORD m_dwScriptCallLimit = 10000;
  // How many objects one document may hold of those the program hands to
  // it (held until the next document starts): a page that asks for them
  // in a loop is stopped there instead of holding them without end.
  size_t m_nPageObjectLimit = 65536;
  // The flags OnGetHostInfo answered when the view was made.
  DWORD m_dwHostFlags = 0;

  // ---- events
  // Before the page or a frame goes to the address; *pbCancel = TRUE keeps it.
  virtual void OnBeforeNavigate2(LPCWSTR lpszURL, DWORD nFlags, LPCWSTR lpszTargetFrameName,
                                 std::vector<BYTE>& baPostedData, LPCWSTR lpszHeaders, BOOL* pbCancel);
  virtual void OnNavigateComplete2(LPCWSTR strURL);
  virtual void OnDocumentComplete(LPCWSTR lpszURL);
  // The page opens a window: unless cancelled, the address goes to the
  // desktop's browser (*ppDisp is not used).
  virtual void OnNewWindow2(LPDISPATCH* ppDisp, BOOL* Cancel);
  virtual void OnTitleChange(LPCWSTR lpszText);
  // The page's external object, with a reference for the caller; the
  // default answers none (S_FALSE), and the page's calls then fail.
  virtual HRESULT OnGetExternal(LPDISPATCH* lppDispatch);
  virtual HRESULT OnGetHostInfo(DOCHOSTUIINFO* pInfo);
  // The page asks for its context menu at the screen point (ppt), over
  // what dwID names (CONTEXT_MENU_...): S_OK when the view has dealt with
  // it (the browser shows nothing), S_FALSE for the browser's own menu (the
  // default). The two other arguments are null.
  virtual HRESULT OnShowContextMenu(DWORD dwID, LPPOINT ppt, LPUNKNOWN pcmdtReserved, LPDISPATCH pdispReserved);
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void OnDraw(CDC* pDC) override;
  // The view never becomes the frame's active view by a click.
  int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  DECLARE_MESSAGE_MAP()

 private:
  plat::ui::web::BrowserPage* Site() const;
};
