#pragma once
// What the plug-in's three viewers share: a stage window that shows a file
// in one child control (id 501) filling its client area. Commands go to the
// control first; the focus passes on to it; quality and display mode
// changes repaint the viewer.
#include "plugincore/VXPIStageWindow.h"

class CTZLLogfile;

class VXPIStageWindowHost : public VXPIStageWindow {
 public:
  static constexpr UINT kControlId = 501;

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  DWORD GetCapabilities() override;
  void SetQuality(EVXPISWDisplayQuality quality) override;
  void SetDisplayMode(EVXPISWDisplayMode mode) override;
  void SetMouseFunction(EVXPISWMouseFunction function) override;
  void SetScaleMode(DWORD mode) override;
  void SetScale(double scale) override;

  // The log of the plug-in manager (may be null).
  static CTZLLogfile* ViewerLog();

 protected:
  // The control the viewer shows its file in.
  virtual CWnd& Control() = 0;
  // Method tracking of the derived VXPICreate: the base's creation.
  bool CreateTracked(const char16_t* method, const CString& windowName, DWORD style, CWnd* parent, UINT controlId);
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  DECLARE_MESSAGE_MAP()
};
