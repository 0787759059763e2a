#pragma once
// The base window of plug-in viewers: the child window in which a plug-in
// shows a file that is not drawn as a plain image. It keeps the display
// settings the host hands it, talks to its host through the registered
// message "VXPIStageWindow", and keeps one window DC as its drawing surface.
// A viewer is created by its plug-in (GetStageWindow) and destroyed with its
// host; on destroy it lets go of the DC and unloads its file.
#include "plugincore/VXPICoreExport.h"
#include "ui/AfxWin.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXSettingsStore;
struct HDC__;
typedef HDC__* HDC;

// The settings are stored and handed back; no viewer of the system gives
// their values a meaning beyond these names.
enum EVXPISWDisplayQuality : int { SWDQLow = 0, SWDQNormal = 1, SWDQHigh = 2 };
enum EVXPISWDisplayMode : int { SWDMNone = 0, SWDMFit = 1, SWDMNormal = 2 };
enum EVXPISWMouseFunction : int { SWMFNone = 0, SWMFDefault = 1 };

class VXPICORE_API VXPIStageWindow : public CWnd {
  DECLARE_DYNAMIC(VXPIStageWindow)

 public:
  // The message's WPARAM: codes of the viewer's own.
  enum EMsg : UINT { SWMsgNone = 0 };
  // What a viewer sends with SendMessageW.
  struct SMsgParams {
    LPARAM Param1 = 0;
    LPARAM Param2 = 0;
  };

  // The id of the registered message "VXPIStageWindow".
  static const UINT m_StageWindowMsg;

  VXPIStageWindow();
  // Destroys the window while the object is whole, so that its destroy
  // handler (and an override's UnloadFile) still runs.
  ~VXPIStageWindow() override;

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;

  // With a notifier window: sends m_StageWindowMsg to it (WPARAM the code,
  // LPARAM the parameters' address) and returns its answer; without: 1.
  virtual LRESULT SendMessageW(EMsg code, SMsgParams& params);
  // Posts m_StageWindowMsg with the code and the (pointer-sized) value to
  // the notifier window; 1 without one.
  virtual LRESULT PostMessageW(EMsg code, LPARAM value);
  virtual void SetNotifierWindow(CWnd* window);
  virtual CWnd* GetNotifierWindow();
  virtual bool RelayLinkedWindowMessage(EMsg code, SMsgParams* params);
  // A child of the standard class with an empty rectangle.
  virtual bool VXPICreate(const CString& windowName, DWORD style, CWnd* parent, UINT controlId);
  // The first call takes the window's DC and keeps it; later calls give the kept one.
  virtual HDC GetDrawingSurfaceDC();
  virtual void ReleaseDrawingSurfaceDC();
  virtual DWORD GetCapabilities();
  virtual void SetQuality(EVXPISWDisplayQuality quality);
  virtual EVXPISWDisplayQuality GetQuality();
  virtual void SetDisplayMode(EVXPISWDisplayMode mode);
  virtual EVXPISWDisplayMode GetDisplayMode();
  virtual void SetMouseFunction(EVXPISWMouseFunction function);
  virtual EVXPISWMouseFunction GetMouseFunction();
  // These two repaint the whole window.
  virtual void SetScaleMode(DWORD mode);
  virtual DWORD GetScaleMode();
  virtual void SetScale(double scale);
  virtual double GetScale();
  virtual void SetForegroundColor(COLORREF color);
  virtual COLORREF GetForegroundColor();
  virtual void SetBackgroundColor(COLORREF color);
  virtual COLORREF GetBackgroundColor();
  virtual bool LoadConfiguration(const CString& key, VXSettingsStore* settings);
  virtual bool SaveConfiguration(const CString& key, VXSettingsStore* settings);
  virtual void Configure(CWnd* parent);
  virtual bool LoadFile(const CString& file, int page);
  virtual void UnloadFile();

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

  EVXPISWDisplayQuality m_eQuality = SWDQHigh;
  EVXPISWDisplayMode m_eDisplayMode = SWDMNormal;
  DWORD m_dwScaleMode = 0x1B;
  double m_dScale = 1.0;
  EVXPISWMouseFunction m_eMouseFunction = SWMFNone;
  COLORREF m_crForeground;
  COLORREF m_crBackground;
  CWnd* m_pNotifierWindow = nullptr;
  HDC m_hDrawingSurfaceDC = nullptr;
};
