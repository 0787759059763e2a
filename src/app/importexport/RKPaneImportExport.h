#pragma once
// CRKPaneImportExport: the import/export pane of the database view (docking
// pane 0x0F10000B, also its application context, titled
// "VXR_PANEL_IMPORTEXPORT"), whose only child is the module window
// (CRKIEUIModuleWnd, child 1000, filling the client area). The module
// window's options live per user under "impexp.modwnd.config": read when
// the pane is made, written when it goes; its scroll position is stored
// with the workspace.
//
// GUI thread only. Error rule: a module window that cannot be made leaves
// the pane empty; options that cannot be read keep their defaults; nothing
// throws.
#include <memory>

#include "base/VXPropertyHandler.h"
#include "src/app/panes/RKPaneBase.h"

class CRKIEUIModuleWnd;

class CRKPaneImportExport : public CRKPaneBase, public VXPropertyHandler {
 public:
  static constexpr int kPaneID = 0x0F10000B;
  static constexpr UINT kModuleWndID = 1000;

  // The module window over the application's import/export manager.
  CRKPaneImportExport();
  ~CRKPaneImportExport() override;

  CRKIEUIModuleWnd& GetModuleWnd() const { return *m_pModuleWnd; }

  int OnAppEvent(const SAppEvent& event) override;
  void StoreWorkspaceData() override { StoreLayout(); }
  void StoreLayout();
  void RecalcLayout();
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  DECLARE_MESSAGE_MAP()

 private:
  void LoadOptions();
  void StoreOptions();

  std::unique_ptr<CRKIEUIModuleWnd> m_pModuleWnd;
};
