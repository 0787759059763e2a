#pragma once
// CDlgScriptHTML: the script dialog that shows an HTML page (the HTML
// dialog object's window): the browser host window (CRKHTMLWnd, child 1000)
// in the template's black frame, or over the whole client area without
// buttons; OK and Cancel as the script's buttons ask (OK alone takes
// Cancel's place; without Cancel, Escape and the close box beep); the
// script's title, texts, rectangle (all zero: the template's) and frame.
// A text with "://" within its first ten characters is an address the
// browser goes to, anything else the page's HTML.
//
// The page reaches the script's object (or, without one, the browser
// window's own external object) as window.external, and only while it
// shows the dialog's own content: the browser view gives no external
// object to pages of web sites or other origins (ui/AfxHtml.h). A call into
// the page fails after the view's time limit.
//
// The dialog becomes visible only once its page is ready (timer 1 polls
// every 250 ms). GUI thread only. Error rule: as CDlgScriptBase's; a page
// that never completes leaves the dialog hidden.
#include <memory>

#include "com/Dispatch.h"
#include "src/app/atlclasses/DlgScriptBase.h"
#include "ui/AfxCtrls.h"

class CRKHTMLWnd;

class CDlgScriptHTML : public CDlgScriptBase {
 public:
  // The bits of RKHTMLDialogButtons.
  static constexpr int kButtonOK = 1, kButtonCancel = 2;
  static constexpr int kPlaceholderID = 1004;
  static constexpr UINT_PTR kReadyTimer = 1;
  static constexpr UINT kReadyPollMs = 250;

  // The script object is held with one reference.
  CDlgScriptHTML(IDispatch* pScript, const CString& strTitle, const CRect& rcInitial, bool bAllowResize,
                 bool bHideBorder, int nButtons, const CString& strURLOrHTML, const CString& strOKText,
                 const CString& strCancelText);
  ~CDlgScriptHTML() override;

  BOOL OnInitDialog() override;
  void ShowDialog() override;
  // The window's rectangle while it exists, then the one it had last.
  virtual void GetLastWindowRect(CRect& rect);

  CRKHTMLWnd& GetBrowser() const { return *m_browser; }
  // Whether the text is an address: "://" first found at one of its first
  // ten characters.
  static bool IsURL(const CString& strText);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
  void OnDestroy();
  void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  void ApplyStyles();

  CString m_strTitle;
  CRect m_rcInitial;
  CString m_strURLOrHTML;
  CStatic m_wndPlaceholder;
  CButton m_wndCancel;
  CButton m_wndOK;
  int m_nButtons;
  std::unique_ptr<CRKHTMLWnd> m_browser;
  CRect m_rcLastWindow;
  bool m_bAllowResize;
  bool m_bHideBorder;
  IDispatch* m_pScript = nullptr;
};
