#pragma once
// CRKControlPanelCamDashboard: the camera dashboard section of the metadata
// panel: the focused file's exposure program, metering, white balance,
// flash, exposure values and lens, drawn by the dashboard renderer over the
// whole body; the ISO from which the ISO text warns comes from the
// section's layout record.
//
// User-interface thread only. Error rule: nothing here fails; a missing
// layout record keeps the threshold set last.
#include <memory>

#include "src/app/mdpanel/RKControlPanel.h"

class CDashboardRendererImage;

class CRKControlPanelCamDashboard : public CRKControlPanel {
 public:
  CRKControlPanelCamDashboard(CRKControlContainerWnd* pContainer, const CString& strName, const CString& strCaption);
  ~CRKControlPanelCamDashboard() override;

  CDashboardRendererImage* GetRenderer() const { return m_pRenderer.get(); }
  void RecalcLayout() override;
  CSize GetIdealSize() override;
  bool CanFocus() override { return false; }
  void LoadValues(bool bKeepEditStates) override;
  bool IsSearchable() override { return false; }
  void Draw(CDC* pDC) override;

 protected:
  void OnLButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  std::unique_ptr<CDashboardRendererImage> m_pRenderer;
};
