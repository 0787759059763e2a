#pragma once
// CViewPaneFileWndChartHosted: the chart side pane's hosted window, which
// holds the chart panel (CRKChartWnd) over its whole client area and hands
// it what the pane asks: the files, the worker's stop, the container whose
// selection the panel's bars change, the last chosen layout. The panel's
// commands reach it through this window.
//
// GUI thread only. Nothing here fails; before the panel exists every call
// does nothing.
#include <memory>
#include <vector>

#include "src/app/filewnd/ViewPaneFileWndHosted.h"

class CRKChartWnd;

class CViewPaneFileWndChartHosted : public CViewPaneFileWndHosted {
 public:
  static constexpr UINT kPanelID = 100;

  CViewPaneFileWndChartHosted();
  ~CViewPaneFileWndChartHosted() override;

  // The window for the chart pane's slot.
  static std::unique_ptr<CViewPaneFileWndHosted> Make();

  void SetFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) override;
  std::vector<UINT> GetFileIds() const override;
  UINT GetFocusFileId() const override;
  void StoreLayout() override;
  void KillAndWait() override;
  void SetFileWndContainer(VXFileWndContainerBase* pContainer) override;

  CRKChartWnd* GetChartWnd() const { return m_pChart.get(); }

 protected:
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  DECLARE_MESSAGE_MAP()

 private:
  std::unique_ptr<CRKChartWnd> m_pChart;
};
