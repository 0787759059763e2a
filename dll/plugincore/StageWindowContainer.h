#pragma once
// A plain host window for plug-in viewers: it keeps one viewer per format
// id, made through the plug-in manager on first need, shows the one that
// fits the file to be shown (hiding and disabling the one before, which is
// kept for the next file of its format), and forwards size, focus,
// commands and display settings to it. A viewer's message reaches the
// container's parent as m_StageWindowMsg with an SStageWndMessage.
#include <map>

#include "plugincore/VXPICoreExport.h"
#include "plugincore/VXPIStageWindow.h"
#include "ui/AfxWin.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXPICORE_API CStageWindowContainer : public CWnd {
  DECLARE_DYNAMIC(CStageWindowContainer)

 public:
  // What the parent gets (LPARAM its address, valid during the send).
  struct SStageWndMessage {
    LPARAM Value;
    CStageWindowContainer* Container;
  };

  CStageWindowContainer();
  // Destroys the window (the viewers' windows with it) and deletes every viewer.
  ~CStageWindowContainer() override;

  // The current viewer first, then the container's own map.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;

  virtual bool RelayLinkedWindowMessage(VXPIStageWindow::EMsg code, VXPIStageWindow::SMsgParams* params);
  virtual void SetScaleMode(DWORD mode);
  virtual DWORD GetScaleMode();
  virtual void SetScale(double scale);
  virtual double GetScale();
  virtual void SetDisplayQuality(EVXPISWDisplayQuality quality);
  virtual EVXPISWDisplayQuality GetDisplayQuality();
  virtual void SetDisplayMode(EVXPISWDisplayMode mode);
  virtual EVXPISWDisplayMode GetDisplayMode();
  virtual void SetMouseFunction(EVXPISWMouseFunction function);
  virtual EVXPISWMouseFunction GetMouseFunction();
  virtual void Unload();
  // Shows the file in the viewer of its format, or the background colour
  // when no format has its extension (value is not used).
  virtual void LoadFile(const CString& file, DWORD value, short page);

  VXPIStageWindow* CurrentStageWindowForTesting() const { return m_pCurrentStageWindow; }

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnSetFocus(CWnd* pOldWnd);
  void OnSize(UINT nType, int cx, int cy);
  LRESULT OnStageWndMessage(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  std::map<UINT, VXPIStageWindow*> m_StageWindows;
  CString m_strFileName;
  VXPIStageWindow* m_pCurrentStageWindow = nullptr;
  COLORREF m_crBackground = static_cast<COLORREF>(0x808080);
  DWORD m_dwScaleMode = 0x1B;
  double m_dScale = 1.0;
  EVXPISWDisplayQuality m_eDisplayQuality = SWDQNormal;
  EVXPISWDisplayMode m_eDisplayMode = SWDMNormal;
  EVXPISWMouseFunction m_eMouseFunction = SWMFDefault;
};
