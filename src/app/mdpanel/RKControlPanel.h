#pragma once
// CRKControlPanel: one collapsible section of the metadata container that
// lays out, draws and hit-tests its tag controls, which are no windows of
// their own. This file holds the part the controls reach: the container
// the panel belongs to (its palette, label column and protection). The
// sections' caption, layout, input and find are the panel's further parts.
//
// User-interface thread only. The container outlives its panels.
#include "ui/AfxWin.h"

class CRKControlContainerWnd;

class CRKControlPanel : public CWnd {
 public:
  explicit CRKControlPanel(CRKControlContainerWnd* pContainer);
  ~CRKControlPanel() override;
  CRKControlContainerWnd* GetContainer() const { return m_pContainer; }

 private:
  CRKControlContainerWnd* m_pContainer;
};
