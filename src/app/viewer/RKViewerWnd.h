#pragma once
// CRKViewerWnd: the viewer window of the database view, first slice. It
// keeps the files it was given (distinct, in their order) with the current
// one, its display mode and its stored placement, and paints an empty dark
// client; the image display, the gadgets and the side panes are still to
// come.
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
#include <vector>

#include "ui/AfxWin.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"

struct SAppEvent;

class CRKViewerWnd : public CWnd {
 public:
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
  virtual void OnAppEvent(const SAppEvent& event);

  // The undo command's update and action, shared with the database view.
  static void UpdateEditUndo(CCmdUI* pCmdUI);
  static void EditUndo();

  int GetReloadCountForTesting() const { return m_nReloads; }

 protected:
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnClose();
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

  int m_nDisplayMode = eModeNormal;
  std::vector<UINT> m_files;
  int m_nCurrent = -1;
  int m_sortContext[2] = {0, 0};
  bool m_bHasSortContext = false;
  // The placement before full screen; length 0 while there is none.
  WINDOWPLACEMENT m_savedPlacement{};
  int m_nReloads = 0;
};
