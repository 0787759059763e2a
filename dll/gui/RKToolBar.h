#pragma once
// A tool bar that cleans up behind itself when it moves: the part of its
// parent it leaves is repainted and its own frame drawn again.
#include "gui/RKGuiExport.h"
#include "ui/AfxExt.h"

class RKGUI_API CRKToolBar : public CToolBar {
 public:
  CRKToolBar();
  ~CRKToolBar() override;

 protected:
  void OnWindowPosChanging(WINDOWPOS* lpwndpos);
  DECLARE_MESSAGE_MAP()
};
