#pragma once
// CMFOverlayWnd: the main frame's busy overlay, child 600 of the frame: a
// still picture of the main window's client area, darkened, laid over it
// while long work runs, so the user sees that the views are not to be
// used. The frame makes and deletes it (CMainFrame::ShowBusyOverlay).
//
// On the user-interface thread only. Error rule: a picture that cannot be
// taken leaves the overlay blank; nothing fails.
#include <memory>

#include "ui/AfxWin.h"

class VXPIP;

class CMFOverlayWnd : public CWnd {
 public:
  CMFOverlayWnd();
  ~CMFOverlayWnd() override;
  // The picture taken at creation (empty when it could not be taken).
  const VXPIP& Snapshot() const { return *m_pSnapshot; }

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  std::unique_ptr<VXPIP> m_pSnapshot;
};
