/*
 * Builds a hidden dialog to find out how large standard controls come out. Measure creates the
 * window, creation runs OnInitDialog, which fills m_metrics through the two item helpers, and
 * Measure then copies the result out and destroys the window.
 */
#include "gui/DlgMetrics.h"

#include <atomic>

#include "gui/GuiModule.h"
#include "ui/Dialogs.h"

namespace {
std::atomic<int> gDlgMetricsCreated{0};
}  // namespace

CDlgMetrics::CDlgMetrics() : CDialog(IDD_GUI_DLGMETRICS) {}

int CDlgMetrics::CreatedForTesting() { return gDlgMetricsCreated.load(); }

bool CDlgMetrics::Measure(VXGUIWndHelper::SDialogMetrics& metrics) {
  size_t size = 0;
  const void* bytes =
      plat::ui::FindDialogTemplate(RKGuiModule(), MAKEINTRESOURCEW(IDD_GUI_DLGMETRICS), &size, nullptr);
  // CreateIndirect runs OnInitDialog before it returns, so m_metrics is complete by the time it is
  // copied below. A failure leaves here with neither the counter nor the caller's values changed.
  if (!bytes || !CreateIndirect(static_cast<LPCDLGTEMPLATEW>(bytes), nullptr)) return false;
  ++gDlgMetricsCreated;
  metrics = m_metrics;
  DestroyWindow();
  return true;
}

int CDlgMetrics::ItemHeight(int nID) const {
  CRect rect;
  const HWND item = ::GetDlgItem(m_hWnd, nID);
  // The rectangle is in screen pixels and includes the control's border; a missing control gives 0
  // instead of an unset rectangle.
  return item && ::GetWindowRect(item, &rect) ? rect.Height() : 0;
}

int CDlgMetrics::ItemWidth(int nID) const {
  CRect rect;
  const HWND item = ::GetDlgItem(m_hWnd, nID);
  return item && ::GetWindowRect(item, &rect) ? rect.Width() : 0;
}

BOOL CDlgMetrics::OnInitDialog() {
  CDialog::OnInitDialog();
  m_metrics.nStaticHeight = ItemHeight(IDC_GUI_DLGMETRICS_STATIC);
  m_metrics.nButtonHeight = ItemHeight(IDC_GUI_DLGMETRICS_BUTTON);
  m_metrics.nEditHeight = ItemHeight(IDC_GUI_DLGMETRICS_EDIT);
  m_metrics.nComboHeight = ItemHeight(IDC_GUI_DLGMETRICS_COMBO);
  m_metrics.nCheckBoxHeight = ItemHeight(IDC_GUI_DLGMETRICS_CHECK);
  m_metrics.nCheckBoxWidth = ItemWidth(IDC_GUI_DLGMETRICS_CHECK);
  m_metrics.nButton2Height = ItemHeight(IDCANCEL);
  m_metrics.nVScrollWidth = ItemWidth(IDC_GUI_DLGMETRICS_VSCROLL);
  m_metrics.nHScrollHeight = ItemHeight(IDC_GUI_DLGMETRICS_HSCROLL);
  m_metrics.nTrackBarHeight = ItemHeight(IDC_GUI_DLGMETRICS_TRACKBAR);
  // Never shown: it must not take the keyboard from the window the user is
  // in, nor leave it to nobody when it goes.
  return FALSE;
}
