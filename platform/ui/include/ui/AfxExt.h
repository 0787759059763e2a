#pragma once
// The framework's control bars: CControlBar, the tool bar (CToolBar) and
// the status bar (CStatusBar), as far as the system calls them. A bar is a
// child of its frame that takes a strip of the frame's client area in the
// layout (CWnd::RepositionBars, WM_SIZEPARENT): a tool bar at the top
// (CBRS_TOP) or the bottom, a status bar at the bottom. At each idle time
// (WM_IDLEUPDATECMDUI) a visible bar runs the update handlers of its
// buttons or panes through its frame (the owner, else the parent frame):
// a tool bar's button is disabled or checked, a status bar's pane disabled
// (its text hidden) or given its text. Their state is kept here and read
// through the members; they draw nothing of their own yet.
//
// Error rule: members that name a button or pane by index answer FALSE (or
// -1, or nothing) for an index out of range.
#include <vector>

#include "ui/AfxRes.h"
#include "ui/AfxWin.h"
#include "ui/Export.h"

// ---- bar styles (the high word of a bar's style)
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
#define CBRS_TOP (CBRS_ALIGN_TOP | 0x0100L)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | 0x0200L)
#define CBRS_TOOLTIPS 0x0010L
#define CBRS_FLYBY 0x0020L
#define CBRS_SIZE_DYNAMIC 0x0040L
#define TBSTYLE_FLAT 0x0800
// ---- a bar's border line (the toolkit's status bar draws the top one)
#define CBRS_BORDER_TOP 0x0200L
// ----
// ---- tool bar buttons
#define TBBS_BUTTON 0x0000
#define TBBS_SEPARATOR 0x0001
#define TBBS_CHECKBOX 0x0002
#define TBBS_GROUP 0x0004
#define TBBS_CHECKGROUP (TBBS_GROUP | TBBS_CHECKBOX)
#define TBBS_DROPDOWN 0x0008
#define TBBS_CHECKED 0x01000000
#define TBBS_INDETERMINATE 0x02000000
#define TBBS_DISABLED 0x04000000
#define TBBS_PRESSED 0x08000000
// ---- status bar panes
#define SBPS_NORMAL 0x0000
#define SBPS_NOBORDERS 0x0100
#define SBPS_POPOUT 0x0200
#define SBPS_OWNERDRAW 0x1000
#define SBPS_DISABLED 0x04000000
#define SBPS_STRETCH 0x08000000

class UIP_API CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)

 public:
  // The bar's own style (CBRS_...).
  DWORD GetBarStyle() const { return m_dwStyle; }
  void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
  // Runs the update handlers of the bar's items through the target.
  virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) = 0;
  // The strip the bar takes in the layout: its height (or width, for a
  // bar at the left or right).
  virtual int CalcBarExtent() const = 0;

 protected:
  LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
  LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  BOOL CreateBar(DWORD dwExStyle, DWORD dwStyle, CWnd* pParentWnd, UINT nID);
  DECLARE_MESSAGE_MAP()
  DWORD m_dwStyle = 0;
};

class UIP_API CToolBar : public CControlBar {
  DECLARE_DYNAMIC(CToolBar)

 public:
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
  BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect rcBorders = CRect(0, 0, 0, 0),
                UINT nID = AFX_IDW_TOOLBAR);
  // One button per id (ID_SEPARATOR: a separator); image i for the i-th
  // button that is not a separator. A null lpIDArray makes nIDCount
  // empty buttons.
  BOOL SetButtons(const UINT* lpIDArray, int nIDCount);
  // The button's size and its image's; the image must fit the button.
  void SetSizes(SIZE sizeButton, SIZE sizeImage);
  SIZE GetButtonSize() const { return m_sizeButton; }
  void SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage);
  void GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const;
  UINT GetButtonStyle(int nIndex) const;
  void SetButtonStyle(int nIndex, UINT nStyle);
  UINT GetItemID(int nIndex) const;
  int GetCount() const { return static_cast<int>(m_buttons.size()); }
  // The button's index, or -1.
  int CommandToIndex(UINT nIDFind) const;
  // In the bar's client coordinates: buttons side by side, separators 8 wide.
  void GetItemRect(int nIndex, LPRECT lpRect) const;

  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  int CalcBarExtent() const override;

 private:
  struct Button {
    UINT id = 0;
    UINT style = TBBS_BUTTON;
    int image = -1;
  };
  std::vector<Button> m_buttons;
  SIZE m_sizeButton{23, 22};
  SIZE m_sizeImage{16, 15};
  CRect m_rcBorders;
};

class UIP_API CStatusBar : public CControlBar {
  DECLARE_DYNAMIC(CStatusBar)

 public:
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);
  // One pane per id: the first (ID_SEPARATOR) stretches, the others are
  // as wide as the frame's prompt of their id (GetMessageString) in the
  // bar's font, which is also their first text.
  BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
  void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
  void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
  UINT GetPaneStyle(int nIndex) const;
  void SetPaneStyle(int nIndex, UINT nStyle);
  BOOL SetPaneText(int nIndex, LPCWSTR lpszNewText, BOOL bUpdate = TRUE);
  CString GetPaneText(int nIndex) const;
  UINT GetItemID(int nIndex) const;
  int GetCount() const { return static_cast<int>(m_panes.size()); }
  int CommandToIndex(UINT nIDFind) const;
  // In the bar's client coordinates: the stretching pane takes what the
  // others leave of the bar's width.
  void GetItemRect(int nIndex, LPRECT lpRect) const;

  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  int CalcBarExtent() const override;

 protected:
  // The window's text is pane 0's (the frame's message bar sets it).
  LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
  LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
  LRESULT OnGetTextLength(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  struct Pane {
    UINT id = 0;
    UINT style = SBPS_NORMAL;
    int cxText = 0;
    CString text;
  };
  std::vector<Pane> m_panes;
};
