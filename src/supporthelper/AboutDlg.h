#pragma once
// CAboutDlg, the crash-report helper's about box (from the system menu):
// its icon, "VXDebug, Version 1.0" and OK, all from its template.
#include "ui/AfxDialog.h"

class CAboutDlg : public CDialog {
 public:
  enum { IDD = 100 };
  CAboutDlg() : CDialog(IDD) {}
};
