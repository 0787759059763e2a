#pragma once
// The measuring dialog behind VXGUIWndHelper::GetDialogMetrics: made hidden
// from the library's own template IDD_GUI_DLGMETRICS, it reads the window
// rectangles of its standard controls as it initialises and is destroyed
// again.
#include "gui/RKGuiExport.h"
#include "gui/VXGUIWndHelper.h"
#include "ui/AfxDialog.h"

// The template and its controls (GuiDialogs.dlg).
enum : UINT {
  IDD_GUI_DLGMETRICS = 12023,
  IDC_GUI_DLGMETRICS_STATIC = 12003,
  IDC_GUI_DLGMETRICS_BUTTON = 12004,
  IDC_GUI_DLGMETRICS_CHECK = 12005,
  IDC_GUI_DLGMETRICS_RADIO = 12006,
  IDC_GUI_DLGMETRICS_HSCROLL = 12007,
  IDC_GUI_DLGMETRICS_VSCROLL = 12009,
  IDC_GUI_DLGMETRICS_TRACKBAR = 12010,
  IDC_GUI_DLGMETRICS_EDIT = 12013,
  IDC_GUI_DLGMETRICS_COMBO = 12014,
};

class RKGUI_API CDlgMetrics : public CDialog {
 public:
  CDlgMetrics();
  // Makes the dialog from the library's template, lets it measure and
  // destroys it; false (values left as they were) when it cannot be made.
  bool Measure(VXGUIWndHelper::SDialogMetrics& metrics);
  // How many measuring dialogs this process made.
  static int CreatedForTesting();

 protected:
  BOOL OnInitDialog() override;

 private:
  // The height (or width) of a control's window rectangle, 0 without it.
  int ItemHeight(int nID) const;
  int ItemWidth(int nID) const;
  VXGUIWndHelper::SDialogMetrics m_metrics;
};
