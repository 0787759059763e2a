#pragma once
// VXCoachWnd: the window of the coach dialog that shows one topic of the
// application's coach (VXCoach) in an embedded browser view, child 1000.
// A link topic is the page its address names; a text topic is poured into
// the coach's page frame ("{topic.text}" the topic's markup, "{base}" the
// coach folder) and loaded from memory as UTF-8.
//
// The page reaches the program through window.external: runCommand(id),
// openHelpTopic(id) and activatePanel(id) each send the registered message
// "VXCoachWnd" to the coach window's owner (its parent without one), wParam
// kCoachRunCommand, kCoachOpenHelpTopic or kCoachActivatePanel, lParam the
// command's number or the context id the program's resource manager gives
// the string id. An unknown id sends nothing.
//
// The browser's own context menu shows over edits and selected text only.
//
// Lifetime: the coach is the application's and outlives the window; the
// view lives from the window's creation to its destruction. GUI thread only;
// the page's calls arrive on it and their messages are sent synchronously.
//
// Error rule: nothing is reported to the user. A topic that cannot be shown
// leaves the page shown before; exceptions in the page's calls are logged
// with the source name "VXCoachWnd" and the page gets no error.
#include <memory>

#include "src/app/coach/VXCoach.h"
#include "ui/AfxHtml.h"

class VXCoachWnd : public CWnd {
 public:
  // The view's control id.
  static constexpr UINT kViewID = 1000;
  // The page's requests, wParam of "VXCoachWnd".
  static constexpr WPARAM kCoachRunCommand = 0, kCoachOpenHelpTopic = 1, kCoachActivatePanel = 2;

  class CHTMLWnd : public CHtmlView {
   public:
    explicit CHTMLWnd(VXCoachWnd* pOwner);
    ~CHTMLWnd() override;
    HRESULT OnGetExternal(LPDISPATCH* lppDispatch) override;
    HRESULT OnShowContextMenu(DWORD dwID, LPPOINT ppt, LPUNKNOWN pcmdtReserved, LPDISPATCH pdispReserved) override;
    // A request of the page: the string id looked up and the message sent.
    void PageRequest(WPARAM nKind, const CString& strID);

   private:
    VXCoachWnd* m_pOwner;
    // The page's external object; it forgets the view as the view goes.
    class CExternal;
    CExternal* m_external;
  };

  explicit VXCoachWnd(VXCoach* pCoach);
  ~VXCoachWnd() override;

  virtual void Clear();
  virtual void ShowTopic(const VXCoach::STopic& topic);

  CHTMLWnd* GetView() const { return m_view.get(); }

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  // The text becomes the view's document, declared and read as UTF-8.
  bool LoadPageText(const CString& strText);

  VXCoach* m_pCoach;
  std::unique_ptr<CHTMLWnd> m_view;
};
