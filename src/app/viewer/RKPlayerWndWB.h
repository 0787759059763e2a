#pragma once
// CRKPlayerWndWB: the player of pages and documents (HTML, XML, web
// archives, PDF in the web engine's own viewer): the browser view (CWBWnd,
// child 100) filling the player. A file from an archive is shown as a
// local preview (CHtmlView::SetLocalPreview): its scripts do not run, it
// fetches nothing from the network and it does not navigate by itself, so
// that opening it tells nobody and runs nothing inside the program.
//
// It lives beside the web engine's view (library orvidahtmlwnd): a program
// that shows pages calls InstallMaker once, and player containers make
// their browser players through it.
//
// GUI thread only. Error rule: a load or unload that throws is logged with
// the source name "RKPlayerWndWB" and answers false.
#include "src/app/viewer/RKPlayerWnd.h"
#include "ui/AfxHtml.h"

class CRKPlayerWndWB : public CRKPlayerWnd {
 public:
  static constexpr UINT kViewID = 100;

  class CWBWnd : public CHtmlView {
   protected:
    // The preview is a picture of the document: no menu of the browser's.
    HRESULT OnShowContextMenu(DWORD dwID, LPPOINT ppt, LPUNKNOWN pcmdtReserved, LPDISPATCH pdispReserved) override;
  };

  explicit CRKPlayerWndWB(CRKPlayerWndContainer* pContainer) : CRKPlayerWnd(pContainer) {}
  ~CRKPlayerWndWB() override;

  // Player containers make their browser players from now on.
  static void InstallMaker();

  bool Load(const CString& strPath, UINT nFileId) override;
  bool Unload() override;
  CWBWnd& GetView() { return m_view; }

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CWBWnd m_view;
};
