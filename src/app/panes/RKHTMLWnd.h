#pragma once
// CRKHTMLWnd: a child window that shows one HTML page in a browser view
// (child 1000) and joins the page to the program both ways. The program
// loads a file or URL (LoadFile) or a text from memory (LoadHTML), calls the
// page's functions by name (CallScript) and tells the page of a new file
// with "onOrvidaEvent" (SetSelection, while events are enabled); the page
// calls the program through window.external, the view's external object
// (RKHTMLWndExternal.cpp), or the one its host set (m_pExternal).
//
// The pages come from template folders and show metadata of files of any
// origin: every external method but ScriptAccessEnabled is refused while the
// preference "app.ui.sec.apppanel.allow_om" (5000) is off, and the resource
// files a page loads are found in its own folder only
// (RKHTMLWndResources.cpp).
//
// A load disables the window until the browser reports the document
// complete. A text from memory holds the view's document-ready flag clear
// from the moment it is handed over until its document completes (the
// browser builds it after LoadStream returns), so that no call reaches a
// page whose functions are not there yet.
//
// GUI thread only; the page's calls arrive on it. Lifetime: the view lives
// from OnCreate to OnDestroy; the variable context from the page's first
// parseVariables to the window's destruction; the external object, the
// container and the host's dispatch object are the host's and outlive the
// window.
//
// Error rule: loads answer bool, script calls the page's HRESULT; every
// failure inside them or in an external method is logged as an error under
// the source name "RKHTMLWnd" and the page gets an empty result.
#include <memory>
#include <vector>

#include "com/SafeArray.h"
#include "ui/AfxHtml.h"
#include "win32/SystemTime.h"
#include "win32/WinString.h"

class CRKVarContext;
class CResourceFile;
class VXFileWndContainerBase;
struct SAppEvent;

class CRKHTMLWnd : public CWnd {
 public:
  static constexpr UINT kViewID = 1000;
  // The one timer: a reload once the page is ready, tried every second.
  static constexpr UINT_PTR kTimerReload = 1;
  static constexpr UINT kReloadRetryMs = 1000;
  // What SetSelection hands "onOrvidaEvent".
  static constexpr const char16_t* kSelectionEvent = u"{\"event\":\"selchange\"}";

  class CHTMLWnd : public CHtmlView {
   public:
    explicit CHTMLWnd(CRKHTMLWnd* pOwner);
    ~CHTMLWnd() override;

    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnDocumentComplete(LPCWSTR lpszURL) override;
    HRESULT OnGetExternal(LPDISPATCH* lppDispatch) override;
    HRESULT OnGetHostInfo(DOCHOSTUIINFO* pInfo) override;

    bool IsDocumentReady() const { return m_bDocumentReady; }
    void SetDocumentReady(bool bReady) { m_bDocumentReady = bReady; }
    CRKHTMLWnd* GetOwnerWnd() const { return m_pOwner; }

    // ---- the page's resource files (RKHTMLWndResources.cpp)
    // The resource-file object loaded from the file the page names, or the
    // one loaded before when the file, its last write and both languages are
    // the same (an empty language never is: it loads in the program's
    // language every time); null, logged, when the name leaves the page's
    // folder or the file does not load. The object stays the view's.
    CResourceFile* LoadResourceFile(const CString& strName, const CString& strLanguage,
                                    const CString& strFallback);
    // The file of the name in the folder of the page at the location (a
    // Windows path or a file: address): false for an empty name, an
    // absolute one, one that climbs out with "..", one with a drive or a
    // stream (":"), and for a page that is not a file.
    static bool ResolvePageFile(const CString& strPageURL, const CString& strName, CString& strPath);
    // ----

   protected:
    void OnDestroy();
    int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    DECLARE_MESSAGE_MAP()

   private:
    CRKHTMLWnd* m_pOwner;
    bool m_bDocumentReady = true;
    // Held with one reference; made on the first request.
    CResourceFile* m_pResourceFile = nullptr;
    CString m_strResourceFilePath;
    FILETIME m_ftResourceFileTime{};
    // The page's external object (RKHTMLWndExternal.cpp); it forgets the
    // view as the view goes.
    class CExternal;
    CExternal* m_external;
  };

  CRKHTMLWnd();
  ~CRKHTMLWnd() override;

  virtual void Clear();
  virtual void Stop();
  // The settings changed (3): the variable context takes the new templates
  // and the page reloads once it is ready.
  virtual void OnAppEvent(SAppEvent& event);
  virtual bool LoadFile(UINT nFileID, const CString& strLocation);
  // Stores the file; with events enabled and the page allowed the program's
  // objects, tells the page through "onOrvidaEvent".
  virtual void SetSelection(UINT nFileID);
  virtual bool LoadHTML(const CString& strHTML, UINT nFileID, const CString& strBaseLocation);
  // The page's function with the array's values as its arguments in order;
  // S_OK without a call (result untouched) while a text is being loaded.
  virtual HRESULT CallScript(const CString& strFunction, VARIANT& result, const CComSafeArray<VARIANT>& arguments);
  // The same with each text as a string argument.
  virtual HRESULT CallScript(const CString& strFunction, VARIANT& result, const std::vector<CString>& arguments);
  // True without a view, or when its document is ready and it is not busy.
  virtual bool IsReady();

  // The text again, else the file again; nothing before the first load.
  void Reload();
  // The text becomes the view's document, read as UTF-8.
  bool LoadStream(const CString& strHTML);

  CHTMLWnd* GetView() const { return m_view.get(); }
  CRKVarContext* GetVarContext() const { return m_varContext.get(); }
  // The page's variable context, made with the engine's and the
  // application's variables on first use.
  CRKVarContext& VarContext();
  const CString& GetURL() const { return m_strURL; }
  UINT GetFileID() const { return m_nFileID; }

  bool m_bEventsEnabled = false;
  // Not owned; set by the host before the window is made.
  IDispatch* m_pExternal = nullptr;
  VXFileWndContainerBase* m_pContainer = nullptr;
  int m_nInstanceID = 0;

 protected:
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnDestroy();
  void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  // The call both overloads make, with the arguments in call order.
  HRESULT InvokeScript(const CString& strFunction, VARIANT& result, const std::vector<VARIANT>& arguments);
  bool FeedDocument(const CString& strHTML);

  std::unique_ptr<CHTMLWnd> m_view;
  std::unique_ptr<CRKVarContext> m_varContext;
  CString m_strFilePath;
  UINT m_nFileID = 0;
  CString m_strHTML;
  CString m_strURL;
};
