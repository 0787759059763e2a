#pragma once
// CRKViewerWnd: the viewer window of the database view, first slice. It
// keeps the files it was given (distinct, in their order) with the current
// one, its display mode and its stored placement, and shows the current
// file in one image window (RKViewerImageWnd.h) over its whole client. Its
// option record holds the defaults of every viewer option; storing the
// record, the grid of several image windows, the strip and the side panes
// are still to come.
//
// Display modes: 0 a window at its stored placement, 1 full screen over the
// monitor that shows most of it, 2 in the viewer pane, 3 in place of the
// clients. The database view sets the parent, owner and styles first; the
// viewer only places itself. Placements of modes 0 and 1 are stored in the
// settings store under the live workspace's "viewer.wp.0.<mode>"; going
// full screen keeps the window's placement, and mode 0 gets it back.
//
// The viewer tells its owner (else its parent) through the registered
// message "CRKViewerWndMsg": code 1 once WM_CLOSE has been handled, code 3
// when its current file changed.
//
// GUI thread only. Error rule: a mode switch that fails is logged under the
// source name "RKViewerWnd" and the window is still shown; a stored
// placement that is not 44 bytes is ignored. Nothing here throws.
#include <memory>
#include <vector>

#include "base/VXPropertyHandler.h"
#include "ui/AfxWin.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"

struct SAppEvent;
class CRKViewerImageWnd;

class CRKViewerWnd : public CWnd {
 public:
  // The viewer's options: container 0 the same in every display mode,
  // container 1 those of one display mode. Made with the defaults.
  class CProperties : public VXPropertyHandler {
   public:
    enum EContainer : int { eGlobal = 0, eMode = 1 };
    enum EId : int {
      eBackground = 100,
      eStripBase = 500,
      eGridColor = 510,
      eStripAccent = 520,
      eDeleteAction = 6000,
      eDeleteActionCtrl = 6010,
      eDeleteActionShift = 6020,
      eDeleteActionCtrlShift = 6030,
      eGridLayout = 200,
      eMaximizeOnHold = 300,
      eGreyscale = 1200,
      eZoom = 2000,
      eModeIndex = 2100,
      eGridMode = 3000,
      eAnnotations = 3010,
      eVisualProxy = 3050,
      eLinkWindows = 3055,
      eHistogramGadget = 3100,
      eCollectionsGadget = 3200,
      eTextGadget = 3300,
      eTextGadgetSize = 3310,
      eDashboardGadget = 3400,
      eFileNameGadget = 3500,
      eStripPane = 3600,
      eStripSizeHorizontal = 3610,
      eStripSizeVertical = 3620,
      eCategoryPane = 3800,
      eCategoryPaneSize = 3810,
      eFavouritesPane = 3850,
      eFavouritesPaneSize = 3860,
      eAnnotationPane = 3870,
      eAnnotationPaneSize = 3880,
      eStatusBar = 3900,
      eStayOnTop = 4000,
      eGridOnly = 5000,
    };
    // Bit 0 of a gadget's or pane's flags hides it.
    static constexpr __int64 kHidden = 1;
    CProperties();
  };

  enum EDisplayMode : int { eModeNormal = 0, eModeFullScreen = 1, eModePanel = 2, eModeWorkspace = 3 };
  enum EOwnerCode : WPARAM { eMsgClosed = 0, eMsgWindowClosed = 1, eMsgModeCommand = 2, eMsgCurrentFile = 3 };

  // "CRKViewerWndMsg".
  static UINT OwnerMessage();

  CRKViewerWnd();
  ~CRKViewerWnd() override;

  // A child of the parent with the id and an empty rectangle.
  BOOL Create(CWnd* pParent, UINT nID);
  void SetDisplayMode(int nMode, bool bNoShow);
  int GetDisplayMode() const { return m_nDisplayMode; }
  // Modes 0 and 1 only.
  void SaveWindowPlacement();
  // The distinct files in their order; the focus file (else the first)
  // becomes current. The sort context is kept for the display to come.
  void LoadFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId, const int* pSortContext);
  const std::vector<UINT>& GetFiles() const { return m_files; }
  // 0 without files.
  UINT GetCurrentFileId() const;
  // 0-based; -1 without files.
  int GetCurrentIndex() const { return m_nCurrent; }
  // The file becomes current (when it is one of the viewer's) and the owner
  // hears code 3.
  void SetCurrentFile(UINT nFileId);
  // The viewer's settings read again.
  void ReloadSettings();
  // Handed on to every image window.
  virtual void OnAppEvent(const SAppEvent& event);

  CProperties& GetProperties() { return m_properties; }
  // The image windows in grid order (one while the grid is not there).
  const std::vector<CRKViewerImageWnd*>& GetImageWnds() const { return m_imageWnds; }
  // An image window asks to fill the viewer while the user works in it
  // (on) and to give the place back (off). One image window already fills
  // the client.
  virtual void MaximizeImageWnd(CRKViewerImageWnd* pWnd, bool bOn);

  // The undo command's update and action, shared with the database view.
  static void UpdateEditUndo(CCmdUI* pCmdUI);
  static void EditUndo();

  int GetReloadCountForTesting() const { return m_nReloads; }

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  // The keys and the wheel go to the picture.
  void OnSetFocus(CWnd* pOldWnd);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnClose();
  // Commands go to the image window with the focus, else the first.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  void OnUpdateEditUndo(CCmdUI* pCmdUI) { UpdateEditUndo(pCmdUI); }
  void OnEditUndo() { EditUndo(); }
  DECLARE_MESSAGE_MAP()

 private:
  CString PlacementKey(int nMode) const;
  void LoadWindowPlacement(bool bForceHidden);
  void EnterFullScreen(bool bNoShow);
  // The window's owner, else its parent.
  HWND OwnerHandle() const;
  void TellOwner(WPARAM code);
  // The current file into the image window.
  void ShowCurrentFile();

  int m_nDisplayMode = eModeNormal;
  std::vector<UINT> m_files;
  int m_nCurrent = -1;
  int m_sortContext[2] = {0, 0};
  bool m_bHasSortContext = false;
  // The placement before full screen; length 0 while there is none.
  WINDOWPLACEMENT m_savedPlacement{};
  int m_nReloads = 0;
  CProperties m_properties;
  std::vector<std::unique_ptr<CRKViewerImageWnd>> m_ownedImageWnds;
  std::vector<CRKViewerImageWnd*> m_imageWnds;
  bool m_bRoutingCommand = false;
};
