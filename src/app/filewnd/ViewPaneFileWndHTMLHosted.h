#pragma once
// CViewPaneFileWndHTMLHosted: an HTML side pane's hosted window, which holds
// the HTML template panel (CRKHTMLTemplateWnd) of the pane's instance over
// its whole client area and hands it what the pane asks: the files shown
// (the panel displays them), the container and the owning pane, the
// application events, and the layout store (the panel's last template).
// The panel's commands reach it through this window.
//
// The panel shows pages, so this window lives with the browser view's part
// of the program (library orvidahtmlwnd); a process that links it (the
// program, at its start) calls InstallMaker, which puts it into the panes'
// maker for the four HTML pane ids (other ids go to the maker before it).
//
// GUI thread only. Nothing here fails; before the panel exists every call
// does nothing.
#include <memory>
#include <vector>

#include "src/app/filewnd/ViewPaneFileWndHosted.h"

class CRKHTMLTemplateWnd;

class CViewPaneFileWndHTMLHosted : public CViewPaneFileWndHosted {
 public:
  static constexpr UINT kPanelID = 100;

  // nInstance 1 to 4, the panel's number.
  explicit CViewPaneFileWndHTMLHosted(int nInstance);
  ~CViewPaneFileWndHTMLHosted() override;

  // The maker answers this window for the HTML panes' ids and asks the
  // maker it replaces for the others.
  static void InstallMaker();
  static bool IsHTMLPane(UINT nPaneID);

  void SetFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) override;
  std::vector<UINT> GetFileIds() const override;
  UINT GetFocusFileId() const override;
  void StoreLayout() override;
  int OnAppEvent(const SAppEvent& event) override;
  void SetFileWndContainer(VXFileWndContainerBase* pContainer) override;
  void SetOwnerPane(CWnd* pPane) override;

  CRKHTMLTemplateWnd* GetPanel() const { return m_pPanel.get(); }

 protected:
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  DECLARE_MESSAGE_MAP()

 private:
  std::unique_ptr<CRKHTMLTemplateWnd> m_pPanel;
};
