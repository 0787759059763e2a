#pragma once
// CXTPStatusBarPaneProtectedFiles: the main frame's status pane 512, which
// shows the protected-files picture while the program hides protected
// files, and nothing while it shows them. The status bar owns it.
//
// On the user-interface thread only. Error rule: without its picture in
// the resource file the pane stays empty; nothing fails.
#include <memory>

#include "ui/XTPStatusBar.h"

class VXPIP;

class CXTPStatusBarPaneProtectedFiles : public CXTPStatusBarPane {
 public:
  // The first picture of the resource strip "VXR_BM_PROTECTED_16x16".
  CXTPStatusBarPaneProtectedFiles();
  ~CXTPStatusBarPaneProtectedFiles() override;

  // The picture centred in the pane, blended by its alpha.
  void OnDraw(CDC* pDC, CRect rcItem) override;

 private:
  std::unique_ptr<VXPIP> m_pIcon;
};
