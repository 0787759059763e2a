#pragma once
// MFC's window class over the window layer, as far as the system uses it:
// creation through PreCreateWindow, message maps, command routing, the
// window's state and geometry, and its device contexts. It lives in a
// library of its own (orvuiwnd) above the drawing layer, since its DCs are
// the drawing layer's.
//
// A CWnd owns the window attached to it: the destructor destroys a window
// still attached (Detach first to keep it). DCs handed out by GetDC stay
// valid until ReleaseDC or the CWnd's destruction, which releases them.
//
// Messages of a window made by Create or CreateEx go to the CWnd's
// WindowProc, which finds the handler in the message maps of the class and
// its bases (BEGIN_MESSAGE_MAP ... END_MESSAGE_MAP) and lets the window
// class's procedure (Default) answer the rest. The window of the standard
// class (a null class name) is the CWnd's from WM_NCCREATE on; a window of
// another class is attached once it exists, so its creation messages go to
// that class's procedure. A window destroyed by itself or with its parent
// leaves the CWnd without a handle (PostNcDestroy follows).
#include <bit>
#include <memory>
#include <vector>

#include "gdi/AfxGdi.h"
#include "gdi/WindowPaint.h"
#include "ui/Export.h"
#include "ui/Keyboard.h"
#include "ui/Menus.h"
#include "ui/Mouse.h"
// ---- tool tips
#include "ui/ToolTips.h"
// ----
#include "ui/WinUser.h"
#include "win32/Afx.h"
#include "win32/CmdTarget.h"
#include "win32/Geometry.h"
#include "win32/WinThread.h"

class CDC;
class CFont;
class CFrameWnd;
class CMenu;
class CScrollBar;
class CWnd;
class CDataExchange;

#define ON_WM_CREATE() \
  {WM_CREATE, 0, 0, 0, AfxSig_is, AFX_MSG_HANDLER(int (CWnd::*)(LPCREATESTRUCTW), &ThisClass::OnCreate), nullptr},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, AfxSig_vv, AFX_MSG_HANDLER(void (CWnd::*)(), &ThisClass::OnDestroy), nullptr},
#define ON_WM_SIZE() \
  {WM_SIZE, 0, 0, 0, AfxSig_vwii, AFX_MSG_HANDLER(void (CWnd::*)(UINT, int, int), &ThisClass::OnSize), nullptr},
#define ON_WM_SETFOCUS() \
  {WM_SETFOCUS, 0, 0, 0, AfxSig_vW, AFX_MSG_HANDLER(void (CWnd::*)(CWnd*), &ThisClass::OnSetFocus), nullptr},
#define ON_WM_ERASEBKGND() \
  {WM_ERASEBKGND, 0, 0, 0, AfxSig_bD, AFX_MSG_HANDLER(BOOL (CWnd::*)(CDC*), &ThisClass::OnEraseBkgnd), nullptr},
// ---- the messages of windows on the screen
#define AFX_WND_ENTRY(message, sig, type, member) {message, 0, 0, 0, sig, AFX_MSG_HANDLER(type, &ThisClass::member), nullptr},
#define ON_WM_MOVE() AFX_WND_ENTRY(WM_MOVE, AfxSig_vii, void (CWnd::*)(int, int), OnMove)
#define ON_WM_PAINT() AFX_WND_ENTRY(WM_PAINT, AfxSig_vv, void (CWnd::*)(), OnPaint)
#define ON_WM_SHOWWINDOW() AFX_WND_ENTRY(WM_SHOWWINDOW, AfxSig_vbw, void (CWnd::*)(BOOL, UINT), OnShowWindow)
#define ON_WM_ACTIVATE() AFX_WND_ENTRY(WM_ACTIVATE, AfxSig_vwWb, void (CWnd::*)(UINT, CWnd*, BOOL), OnActivate)
#define ON_WM_ACTIVATEAPP() AFX_WND_ENTRY(WM_ACTIVATEAPP, AfxSig_vbh, void (CWnd::*)(BOOL, DWORD), OnActivateApp)
#define ON_WM_CLOSE() AFX_WND_ENTRY(WM_CLOSE, AfxSig_vv, void (CWnd::*)(), OnClose)
#define ON_WM_GETMINMAXINFO() \
  AFX_WND_ENTRY(WM_GETMINMAXINFO, AfxSig_vp, void (CWnd::*)(MINMAXINFO*), OnGetMinMaxInfo)
#define ON_WM_WINDOWPOSCHANGED() \
  AFX_WND_ENTRY(WM_WINDOWPOSCHANGED, AfxSig_vp, void (CWnd::*)(WINDOWPOS*), OnWindowPosChanged)
#define ON_WM_EXITSIZEMOVE() AFX_WND_ENTRY(WM_EXITSIZEMOVE, AfxSig_vv, void (CWnd::*)(), OnExitSizeMove)
#define ON_WM_KILLFOCUS() AFX_WND_ENTRY(WM_KILLFOCUS, AfxSig_vW, void (CWnd::*)(CWnd*), OnKillFocus)
#define ON_WM_TIMER() AFX_WND_ENTRY(WM_TIMER, AfxSig_vt, void (CWnd::*)(UINT_PTR), OnTimer)
#define ON_WM_PRINTCLIENT() AFX_WND_ENTRY(WM_PRINTCLIENT, AfxSig_vDw, void (CWnd::*)(CDC*, UINT), OnPrintClient)
#define ON_WM_SETTINGCHANGE() \
  AFX_WND_ENTRY(WM_SETTINGCHANGE, AfxSig_vws, void (CWnd::*)(UINT, LPCTSTR), OnSettingChange)
#define ON_WM_DISPLAYCHANGE() \
  AFX_WND_ENTRY(WM_DISPLAYCHANGE, AfxSig_vwii, void (CWnd::*)(UINT, int, int), OnDisplayChange)
#define ON_WM_SYSCOMMAND() AFX_WND_ENTRY(WM_SYSCOMMAND, AfxSig_vwl, void (CWnd::*)(UINT, LPARAM), OnSysCommand)
#define ON_WM_NCDESTROY() AFX_WND_ENTRY(WM_NCDESTROY, AfxSig_vv, void (CWnd::*)(), OnNcDestroy)
// ---- the input messages (ui/Keyboard.h, ui/Mouse.h)
#define AFX_WND_KEY_ENTRY(message, member) AFX_WND_ENTRY(message, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), member)
#define ON_WM_KEYDOWN() AFX_WND_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_WND_KEY_ENTRY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() AFX_WND_KEY_ENTRY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() AFX_WND_KEY_ENTRY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSKEYUP() AFX_WND_KEY_ENTRY(WM_SYSKEYUP, OnSysKeyUp)
#define ON_WM_SYSCHAR() AFX_WND_KEY_ENTRY(WM_SYSCHAR, OnSysChar)
#define AFX_WND_MOUSE_ENTRY(message, member) AFX_WND_ENTRY(message, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), member)
#define ON_WM_MOUSEMOVE() AFX_WND_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_WND_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_WND_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_WND_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_WND_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_WND_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_WND_MOUSE_ENTRY(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_WND_MOUSE_ENTRY(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_WND_MOUSE_ENTRY(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_MBUTTONDBLCLK() AFX_WND_MOUSE_ENTRY(WM_MBUTTONDBLCLK, OnMButtonDblClk)
#define AFX_WND_XBUTTON_ENTRY(message, member) \
  AFX_WND_ENTRY(message, AfxSig_vwwp, void (CWnd::*)(UINT, UINT, CPoint), member)
#define ON_WM_XBUTTONDOWN() AFX_WND_XBUTTON_ENTRY(WM_XBUTTONDOWN, OnXButtonDown)
#define ON_WM_XBUTTONUP() AFX_WND_XBUTTON_ENTRY(WM_XBUTTONUP, OnXButtonUp)
#define ON_WM_XBUTTONDBLCLK() AFX_WND_XBUTTON_ENTRY(WM_XBUTTONDBLCLK, OnXButtonDblClk)
#define ON_WM_MOUSEWHEEL() AFX_WND_ENTRY(WM_MOUSEWHEEL, AfxSig_bwsp, BOOL (CWnd::*)(UINT, short, CPoint), OnMouseWheel)
#define ON_WM_MOUSEHWHEEL() \
  AFX_WND_ENTRY(WM_MOUSEHWHEEL, AfxSig_vwsp, void (CWnd::*)(UINT, short, CPoint), OnMouseHWheel)
#define ON_WM_SETCURSOR() AFX_WND_ENTRY(WM_SETCURSOR, AfxSig_bWww, BOOL (CWnd::*)(CWnd*, UINT, UINT), OnSetCursor)
#define ON_WM_MOUSEACTIVATE() \
  AFX_WND_ENTRY(WM_MOUSEACTIVATE, AfxSig_iWww, int (CWnd::*)(CWnd*, UINT, UINT), OnMouseActivate)
#define ON_WM_MOUSELEAVE() AFX_WND_ENTRY(WM_MOUSELEAVE, AfxSig_vv, void (CWnd::*)(), OnMouseLeave)
#define ON_WM_CONTEXTMENU() AFX_WND_ENTRY(WM_CONTEXTMENU, AfxSig_vWp, void (CWnd::*)(CWnd*, CPoint), OnContextMenu)
#define ON_WM_CAPTURECHANGED() AFX_WND_ENTRY(WM_CAPTURECHANGED, AfxSig_vWl, void (CWnd::*)(CWnd*), OnCaptureChanged)
#define ON_WM_CANCELMODE() AFX_WND_ENTRY(WM_CANCELMODE, AfxSig_vv, void (CWnd::*)(), OnCancelMode)
#define ON_WM_GETDLGCODE() AFX_WND_ENTRY(WM_GETDLGCODE, AfxSig_wv, UINT (CWnd::*)(), OnGetDlgCode)
#define ON_WM_QUERYDRAGICON() AFX_WND_ENTRY(WM_QUERYDRAGICON, AfxSig_hv, HCURSOR (CWnd::*)(), OnQueryDragIcon)
// ----
// ---- the scroll bars (a window's own: the CScrollBar is null)
#define ON_WM_HSCROLL() AFX_WND_ENTRY(WM_HSCROLL, AfxSig_vwwS, void (CWnd::*)(UINT, UINT, CScrollBar*), OnHScroll)
#define ON_WM_VSCROLL() AFX_WND_ENTRY(WM_VSCROLL, AfxSig_vwwS, void (CWnd::*)(UINT, UINT, CScrollBar*), OnVScroll)
// ----
// ---- control colours: every WM_CTLCOLOR... message, with its kind (CTLCOLOR_...)
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6
#define AFX_CTLCOLOR_ENTRY(message)                                                                       \
  {message, 0, 0, 0, AfxSig_hDWw, AFX_MSG_HANDLER(HBRUSH (CWnd::*)(CDC*, CWnd*, UINT), &ThisClass::OnCtlColor), \
   nullptr},
#define ON_WM_CTLCOLOR()                                                                             \
  AFX_CTLCOLOR_ENTRY(WM_CTLCOLORMSGBOX) AFX_CTLCOLOR_ENTRY(WM_CTLCOLOREDIT) AFX_CTLCOLOR_ENTRY(WM_CTLCOLORLISTBOX) \
  AFX_CTLCOLOR_ENTRY(WM_CTLCOLORBTN) AFX_CTLCOLOR_ENTRY(WM_CTLCOLORDLG)                                           \
  AFX_CTLCOLOR_ENTRY(WM_CTLCOLORSCROLLBAR) AFX_CTLCOLOR_ENTRY(WM_CTLCOLORSTATIC)
// ----
#define ON_MESSAGE(message, memberFxn) \
  {message, 0, 0, 0, AfxSig_lwl, AFX_MSG_HANDLER(LRESULT (CWnd::*)(WPARAM, LPARAM), &ThisClass::memberFxn), nullptr},
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                          \
  {0xC000, 0, 0, 0, AfxSig_lwl, AFX_MSG_HANDLER(LRESULT (CWnd::*)(WPARAM, LPARAM), &ThisClass::memberFxn), \
   &(nMessageVariable)},
// ---- notifications of controls and their reflection: a parent's default
// for a control's WM_COMMAND, WM_NOTIFY, owner-draw requests and colour
// questions hands the message to the control's own CWnd first
// (OnChildNotify), whose reflected entries answer it
#define WM_REFLECT_BASE 0xBC00
enum AfxSigControl : UINT_PTR {
  AfxSig_vwD = 0x100,  // void (int id, the owner-draw record): WM_DRAWITEM, WM_MEASUREITEM, WM_DELETEITEM
  AfxSig_iwD,          // int (int id, COMPAREITEMSTRUCT*): WM_COMPAREITEM
  AfxSig_hDw,          // HBRUSH (CDC*, UINT kind): a reflected colour question
  AfxSig_vNl,          // void (NMHDR*, LRESULT*): a reflected WM_NOTIFY
};
#define ON_CONTROL(wNotifyCode, id, memberFxn)                                                       \
  {WM_COMMAND, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_vv, \
   AFX_MSG_HANDLER(void (CCmdTarget::*)(), &ThisClass::memberFxn), nullptr},
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn)                                                    \
  {WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(wNotifyCode), 0, 0, AfxSig_vv,                     \
   AFX_MSG_HANDLER(void (CWnd::*)(), &ThisClass::memberFxn), nullptr},
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                                                     \
  {WM_REFLECT_BASE + 0x004E, static_cast<UINT>(wNotifyCode), 0, 0, AfxSig_vNl,                        \
   AFX_MSG_HANDLER(void (CWnd::*)(struct tagNMHDR*, LRESULT*), &ThisClass::memberFxn), nullptr},
#define ON_WM_CTLCOLOR_REFLECT()                                                                      \
  {WM_REFLECT_BASE + 0x0019, 0, 0, 0, AfxSig_hDw,                                                     \
   AFX_MSG_HANDLER(HBRUSH (CWnd::*)(CDC*, UINT), &ThisClass::CtlColor), nullptr},
#define ON_WM_DRAWITEM() \
  AFX_WND_ENTRY(0x002B, AfxSig_vwD, void (CWnd::*)(int, struct tagDRAWITEMSTRUCT*), OnDrawItem)
#define ON_WM_MEASUREITEM() \
  AFX_WND_ENTRY(0x002C, AfxSig_vwD, void (CWnd::*)(int, struct tagMEASUREITEMSTRUCT*), OnMeasureItem)
#define ON_WM_DELETEITEM() \
  AFX_WND_ENTRY(0x002D, AfxSig_vwD, void (CWnd::*)(int, struct tagDELETEITEMSTRUCT*), OnDeleteItem)
#define ON_WM_COMPAREITEM() \
  AFX_WND_ENTRY(0x0039, AfxSig_iwD, int (CWnd::*)(int, struct tagCOMPAREITEMSTRUCT*), OnCompareItem)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(0, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(5, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(0, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(0x0300, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(0x0400, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(0x0200, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(0x0100, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(1, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(2, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(1, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(5, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(9, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(7, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(8, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(4, id, memberFxn)
struct tagNMHDR;
struct tagDRAWITEMSTRUCT;
struct tagMEASUREITEMSTRUCT;
struct tagDELETEITEMSTRUCT;
struct tagCOMPAREITEMSTRUCT;
// ----
class UIP_API CWnd : public CCmdTarget {
  DECLARE_DYNAMIC(CWnd)

 public:
  CWnd();
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;

  operator HWND() const { return m_hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }
  // FALSE when a window is already attached or hWnd is no live window.
  // Attaching does not route the window's messages to this object.
  BOOL Attach(HWND hWndNew);
  HWND Detach();
  // The CWnd whose window it is (made by Create or attached by Attach), or nullptr.
  static CWnd* FromHandlePermanent(HWND hWnd);
  // Routes the messages of a window made elsewhere to this object: its
  // message maps first, the window's own procedure for the rest. FALSE when
  // a window is attached already or the window is another CWnd's or dead.
  BOOL SubclassWindow(HWND hWnd);
  // ---- called by SubclassWindow once the window's messages come here, so
  // a class can set the styles it draws by
  virtual void PreSubclassWindow();
  // ----
  // The parent's child of that id.
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  // Gives the window its own procedure back and lets it go.
  HWND UnsubclassWindow();

  // ---- pre-translation
  // Every message a thread's pump takes goes first to the PreTranslateMessage
  // of its window's CWnd and of each parent's up to the top-level window
  // (WalkPreTranslateTree), then to the thread object's; TRUE from any eats
  // the message (it is neither translated nor dispatched). Here: FALSE.
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // Asks the CWnds of the message's window and its parents up to hWndStop;
  // TRUE when one ate the message.
  static BOOL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);
  // The message the calling thread's window procedure handles now (the
  // innermost); else the message its pump took last (pre-translation's).
  static const MSG* GetCurrentMessage();

  // ---- tool tips
  // The framework's tip of this window: while enabled, each mouse move over
  // the window or its children asks OnToolHitTest for the tool under the
  // pointer, and the calling thread's one tip control (ui/ToolTipCtrl.h)
  // shows that tool's text after its initial delay at the pointer; a move
  // to no tool or to another window, any button and any key hide it.
  BOOL EnableToolTips(BOOL bEnable = TRUE);
  // The tool at the point of the client area: fills the record (its window,
  // tool id, rectangle, flags, and as lpszText LPSTR_TEXTCALLBACK, whose
  // text the record's window answers through TTN_NEEDTEXT, or a text taken
  // with malloc, which the framework frees) and answers the tool's hit code;
  // -1 for no tool. Here: the visible child window at the point, as a whole
  // window tool (TTF_IDISHWND) with its dialog id as the hit code and its
  // text asked of this window.
  virtual INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const;
  // Hides the tip the framework shows on the calling thread.
  static void CancelToolTips(BOOL bKeys = FALSE);
  BOOL m_bToolTipsEnabled = FALSE;
  // ----
  // ---- creation
  // A null class name is the standard class. The rectangle is in the
  // parent's client coordinates. FALSE when PreCreateWindow refuses, the
  // window cannot be made or a window is already attached.
  virtual BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                      CWnd* pParentWnd, UINT nID, void* pContext = nullptr);
  BOOL CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
  // May change the create structure; FALSE stops the creation.
  virtual BOOL PreCreateWindow(CREATESTRUCTW& cs);
  virtual BOOL DestroyWindow();
  // The name of the standard window class.
  static LPCWSTR StandardClassName();

  // ---- messages
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // The window class's own answer to the message being handled.
  LRESULT Default();
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  // ---- state and geometry
  BOOL ShowWindow(int nCmdShow);
  BOOL IsWindowVisible() const;
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsWindowEnabled() const;
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
  void Invalidate(BOOL bErase = TRUE);
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
  CWnd* SetFocus();
  // The CWnd of the parent window; nullptr when the parent has none.
  CWnd* GetParent() const;
  CWnd* SetParent(CWnd* pWndNewParent);
  int GetDlgCtrlID() const;
  void GetClientRect(LPRECT lpRect) const;
  void GetWindowRect(LPRECT lpRect) const;

  // ---- text, font and painting (through the window's messages)
  void SetWindowText(LPCWSTR lpszString);
  void GetWindowText(CString& rString) const;
  int GetWindowTextLength() const;
  void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
  // Paints the window now (WM_PAINT; there is no painting cycle).
  void UpdateWindow();
  // ----

  // ---- its icons (WM_SETICON) and its system menu (ui/Menus.h)
  // The icon kept before; the icons stay the caller's.
  HICON SetIcon(HICON hIcon, BOOL bBigIcon);
  HICON GetIcon(BOOL bBigIcon) const;
  BOOL IsIconic() const;
  // The system menu's object (CMenu::FromHandle); null when there is none.
  CMenu* GetSystemMenu(BOOL bRevert) const;
  // ----

  // ---- its place on top and its flashing, over the calls of the same
  // names (ui/WinUser.h). Timers stay the calls on the handle: code of the
  // window classes calls SetTimer(m_hWnd, ...) as it stands.
  void BringWindowToTop();
  BOOL FlashWindow(BOOL bInvert);
  // ----

  // ---- notifications and their reflection
  // The current message (a control's notification to this parent) handed to
  // the control's CWnd: TRUE when it answered (the answer in *pResult).
  static BOOL ReflectLastMsg(HWND hWndChild, LRESULT* pResult = nullptr);
  // ----

  // ---- device contexts
  // A DC of the window's client area, or nullptr.
  CDC* GetDC();
  // 1 when the DC was one of this window's and is released, else 0.
  int ReleaseDC(CDC* pDC);

  // ---- the helpers of dialogs
  // The CWnd of the window: its own (FromHandlePermanent) or else a
  // temporary one of the calling thread, kept until the thread's loop is
  // idle next (CWinThread::OnIdle; a loop of its own runs
  // plat::RunIdleCleanup) or the thread ends; null for no window.
  // A temporary CWnd must not be kept past the message in hand.
  static CWnd* FromHandle(HWND hWnd);
  // Frees the calling thread's temporary CWnds (their windows stay).
  static void DeleteTempMap();
  // How many temporary CWnds the calling thread holds.
  static size_t TempMapSizeForTesting();
  // The child of the control id (FromHandle), or null.
  CWnd* GetDlgItem(int nID) const;
  // The children's text and check state through their messages (the
  // functions of ui/WinUser.h of the same names).
  int GetDlgItemTextW(int nID, CString& rString) const;
  int GetDlgItemTextW(int nID, LPWSTR lpStr, int nMaxCount) const;
  void SetDlgItemTextW(int nID, LPCWSTR lpszString);
  UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
  void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
  void CheckDlgButton(int nIDButton, UINT nCheck);
  UINT IsDlgButtonChecked(int nIDButton) const;
  void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
  LRESULT SendDlgItemMessageW(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // To every child (with bDeep their children too, each after its parent);
  // with bOnlyPerm only to those whose messages a CWnd takes (their
  // children are still visited).
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE,
                                BOOL bOnlyPerm = FALSE);
  // A child in the middle of its parent's client area; a top-level window
  // over pAlternateOwner, else its owner, when that one is visible and not
  // minimised, else in the middle of its monitor's work area; kept inside
  // the work area either way.
  void CenterWindow(CWnd* pAlternateOwner = nullptr);
  // The window at the end of the parents of children and the owners of
  // top-level windows (FromHandle); the window itself when it has neither.
  CWnd* GetTopLevelParent() const;
  // The owner set by SetOwner (the object's, not the window's), else the
  // parent (FromHandle).
  CWnd* GetOwner() const;
  void SetOwner(CWnd* pOwnerWnd);
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  // Takes dwRemove off and puts dwAdd on; FALSE when nothing changed. With
  // nFlags, SetWindowPos follows with them (SWP_FRAMECHANGED, ...) and
  // neither moves, sizes, restacks nor activates.
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  void ScreenToClient(LPPOINT lpPoint) const;
  void ScreenToClient(LPRECT lpRect) const;
  void ClientToScreen(LPPOINT lpPoint) const;
  void ClientToScreen(LPRECT lpRect) const;
  // Lays out the control bars among the children (ids nIDFirst..nIDLast,
  // each a CWnd's): each in turn gets WM_SIZEPARENT with the rectangle left
  // (lpRectClient, else the client area) and takes its part from it. Then
  // the child nIDLeftOver gets what is left (reposDefault), or the rectangle
  // left is written to lpRectParam and nothing moves (reposQuery), or the
  // left-over child gets it less lpRectParam's margins (reposExtra).
  void RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlags = 0, LPRECT lpRectParam = nullptr,
                      LPCRECT lpRectClient = nullptr, BOOL bStretch = TRUE);
  // The nearest parent that is a frame window (CFrameWnd), or null.
  CFrameWnd* GetParentFrame() const;

  // ---- dialog data exchange (ui/AfxDialog.h)
  // Runs DoDataExchange in that direction (TRUE: from the controls into
  // the members, validating); FALSE when an exchange failed (Fail).
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  // Here: nothing to exchange.
  virtual void DoDataExchange(CDataExchange* pDX);
  // ----
  // ---- update handlers of the children
  // Runs pTarget's update handler of each child's control id, the child
  // being the CCmdUI's m_pOther; with bDisableIfNoHndler a push button
  // (not the automatic check boxes and radio buttons) whose command has no
  // handler in pTarget is disabled.
  void UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
  // ----

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  const AFX_MSGMAP* GetMessageMap() const override;

  // Finds the handler in the message maps; FALSE lets Default answer.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // WM_COMMAND: routes the command id through OnCmdMsg.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // After the window is gone; the object stays.
  virtual void PostNcDestroy();

  // The base handlers: the window class's answer.
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  BOOL OnEraseBkgnd(CDC* pDC);
  // The window class's answer: a brush, or null.
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  // ---- the messages of windows on the screen (each: the class's answer)
  void OnMove(int x, int y);
  void OnPaint();
  void OnShowWindow(BOOL bShow, UINT nStatus);
  void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  void OnActivateApp(BOOL bActive, DWORD dwThreadID);
  // The class's answer destroys the window.
  void OnClose();
  void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  void OnWindowPosChanged(WINDOWPOS* lpwndpos);
  void OnExitSizeMove();
  void OnKillFocus(CWnd* pNewWnd);
  void OnTimer(UINT_PTR nIDEvent);
  void OnPrintClient(CDC* pDC, UINT nFlags);
  void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
  void OnDisplayChange(UINT nImageDepth, int cxScreen, int cyScreen);
  void OnSysCommand(UINT nID, LPARAM lParam);
  HCURSOR OnQueryDragIcon();
  // ---- the input messages (each: the class's answer)
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnSysChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  void OnRButtonDown(UINT nFlags, CPoint point);
  void OnRButtonUp(UINT nFlags, CPoint point);
  void OnRButtonDblClk(UINT nFlags, CPoint point);
  void OnMButtonDown(UINT nFlags, CPoint point);
  void OnMButtonUp(UINT nFlags, CPoint point);
  void OnMButtonDblClk(UINT nFlags, CPoint point);
  void OnXButtonDown(UINT nFlags, UINT nButton, CPoint point);
  void OnXButtonUp(UINT nFlags, UINT nButton, CPoint point);
  void OnXButtonDblClk(UINT nFlags, UINT nButton, CPoint point);
  // The wheel's point is on the screen.
  BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  void OnMouseHWheel(UINT nFlags, short zDelta, CPoint pt);
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  void OnMouseLeave();
  // (-1, -1) from the keyboard.
  void OnContextMenu(CWnd* pWnd, CPoint pos);
  void OnCaptureChanged(CWnd* pWnd);
  void OnCancelMode();
  UINT OnGetDlgCode();
  // After it the object is left without its window (PostNcDestroy follows).
  void OnNcDestroy();
  // ----
  // ---- the scroll bars (each: the class's answer)
  void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  // ----
  // ---- notifications and their reflection
  // WM_NOTIFY: the control's CWnd first (ON_NOTIFY_REFLECT), else FALSE.
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // A notification of this window sent to its parent, handed back here:
  // the reflected entries of the maps answer it (ReflectChildNotify);
  // controls with owner-drawn items take WM_DRAWITEM, WM_MEASUREITEM,
  // WM_COMPAREITEM and WM_DELETEITEM too.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // The base handlers reflect to the control, else the class's answer.
  void OnDrawItem(int nIDCtl, struct tagDRAWITEMSTRUCT* lpDrawItemStruct);
  void OnMeasureItem(int nIDCtl, struct tagMEASUREITEMSTRUCT* lpMeasureItemStruct);
  void OnDeleteItem(int nIDCtl, struct tagDELETEITEMSTRUCT* lpDeleteItemStruct);
  int OnCompareItem(int nIDCtl, struct tagCOMPAREITEMSTRUCT* lpCompareItemStruct);
  // ----

 private:
  friend struct CWndDispatch;
  // The window's messages come to this object from now on.
  void RouteMessagesHere(HWND hwnd);
  std::vector<std::unique_ptr<CDC>> m_dcs;
  // The procedure that answers what the maps leave: the class's own.
  WNDPROC m_pfnSuper = nullptr;
  // SetOwner's window.
  HWND m_hWndOwner = nullptr;
};

// ---- the layout of control bars (CWnd::RepositionBars)
#define WM_SIZEPARENT 0x0361
// RepositionBars' flags.
#define reposDefault 0
#define reposQuery 1
#define reposExtra 2
// The ids of control bars, and of the pane that takes the rest.
#define AFX_IDW_CONTROLBAR_FIRST 0xE800
#define AFX_IDW_CONTROLBAR_LAST 0xE8FF
#define AFX_IDW_PANE_FIRST 0xE900
// WM_SIZEPARENT's lParam: the rectangle still free in the parent's client
// coordinates, which a bar makes smaller by the strip it takes, and the
// total size the bars took. Bars move at once (there is no deferred
// positioning here); bQuery is set when the layout only asks.
struct AFX_SIZEPARENTPARAMS {
  RECT rect;
  SIZE sizeTotal;
  BOOL bStretch;
  BOOL bQuery;
};
// Moves the bar to the rectangle (its parent's client coordinates) unless
// the layout only asks.
UIP_API void AfxRepositionWindow(AFX_SIZEPARENTPARAMS* lpLayout, HWND hWnd, LPCRECT lpRect);

// ---- command routing and update handlers
// The framework's messages of frames and bars.
#define WM_SETMESSAGESTRING 0x0362
#define WM_IDLEUPDATECMDUI 0x0363
#define WM_POPMESSAGESTRING 0x0375
class CView;

// What an update handler sets for one command's item: a menu item (m_pMenu
// with m_nIndex), a control or a bar's button or pane (m_pOther). DoUpdate
// routes CN_UPDATE_COMMAND_UI through the target; a handler that calls
// ContinueRouting lets the next target answer too.
class UIP_API CCmdUI {
 public:
  CCmdUI() = default;
  virtual ~CCmdUI() = default;
  UINT m_nID = 0;
  UINT m_nIndex = 0;
  CMenu* m_pMenu = nullptr;
  CMenu* m_pSubMenu = nullptr;
  CWnd* m_pOther = nullptr;
  UINT m_nIndexMax = 0;
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;

  virtual void Enable(BOOL bOn = TRUE);
  // 0 unchecked, 1 checked, 2 indeterminate.
  virtual void SetCheck(int nCheck = 1);
  virtual void SetRadio(BOOL bOn = TRUE);
  virtual void SetText(LPCWSTR lpszText);
  void ContinueRouting() { m_bContinueRouting = TRUE; }
  // TRUE when a handler took the command; with bDisableIfNoHndler an item
  // whose command has no handler (and that no handler enabled) is disabled.
  BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};
// ----

// ---- frames
// The frame windows' class; views find theirs by it (CView::GetParentFrame).
// A frame routes commands through its active view, then itself, then the
// application (AfxGetApp); a command of a menu or an accelerator runs only
// while its update handler leaves it enabled. Pop-ups it owns have their
// items updated at WM_INITMENUPOPUP (with m_bAutoMenuEnable, items without
// a handler are disabled), and the command under the pointer of a menu is
// told in its message bar (AFX_IDW_STATUS_BAR) through GetMessageString;
// AFX_IDS_IDLEMESSAGE's text once the menu closes, and from the start: the
// frame posts it to itself as it is created.
class UIP_API CFrameWnd : public CWnd {
  DECLARE_DYNAMIC(CFrameWnd)

 public:
  CFrameWnd() = default;
  // A frame window of the title (a top-level one without a parent). The
  // menu name is not loaded: menus are made by code.
  virtual BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                      CWnd* pParentWnd = nullptr, LPCWSTR lpszMenuName = nullptr, DWORD dwExStyle = 0,
                      void* pContext = nullptr);
  // The frame without resources: an empty title and no menu or accelerators.
  virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME,
                         CWnd* pParentWnd = nullptr, void* pContext = nullptr);
  // Lays out the bars and gives the rest to the pane (AFX_IDW_PANE_FIRST).
  virtual void RecalcLayout(BOOL bNotify = TRUE);
  CView* GetActiveView() const;
  // The views hear OnActivateView when bNotify.
  void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
  // Without child frames, the frame itself.
  virtual CFrameWnd* GetActiveFrame();
  // The prompt of the command: here none (rMessage empty); the program's
  // frames give their texts.
  virtual void GetMessageString(UINT nID, CString& rMessage) const;
  void SetMessageText(LPCWSTR lpszText);
  void SetMessageText(UINT nID);
  // The title (m_strTitle) on the window.
  virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  BOOL m_bAutoMenuEnable = TRUE;
  CString m_strTitle;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  LRESULT OnInitMenuPopupMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnMenuSelectMessage(WPARAM wParam, LPARAM lParam);
  // wParam: a command id (0: lParam is the text); the previous id is the answer.
  LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
  LRESULT OnPopMessageString(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  CView* m_pViewActive = nullptr;
  UINT m_nIDTracking = 0;
  UINT m_nIDLastMessage = 0;
};
// ----

// ---- the DCs of a window, each for the object's life
// BeginPaint to EndPaint, for WM_PAINT (m_ps is the paint structure).
class UIP_API CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps{};

 protected:
  HWND m_hWnd = nullptr;
};

// GetDC to ReleaseDC: the client area.
class UIP_API CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* pWnd);
  ~CClientDC() override;

 protected:
  HWND m_hWnd = nullptr;
};

// The whole window; windows have no frame here, so it is the client area's
// DC (a null window: the screen's).
class UIP_API CWindowDC : public CDC {
 public:
  explicit CWindowDC(CWnd* pWnd);
  ~CWindowDC() override;

 protected:
  HWND m_hWnd = nullptr;
};

// ---- the thread's main window
// MFC's main window of the calling thread (its CWinThread's m_pMainWnd, or
// the thread's own for a thread without a thread object):
// null until the thread sets one. Windows that belong to no other window
// (hidden helpers of a library, say) are made its children.
// Registers a window class whose windows a CWnd made by CreateEx takes from
// their first message (WM_NCCREATE), as it takes the standard class's: the
// class's own procedure is the framework's (a DefWindowProcW or null one is
// replaced; other procedures are refused). TRUE when it is registered or
// was registered so already.
UIP_API BOOL AfxRegisterClass(WNDCLASSW* lpWndClass);
UIP_API CWnd* AfxGetMainWnd();
UIP_API void AfxSetMainWnd(CWnd* pWnd);

// ---- menus (ui/Menus.h)
// A menu handle's object. The object owns the menu it holds: the destructor
// destroys it (Detach first to keep it). FromHandle gives the object that
// holds the handle, else a temporary one of the calling thread that stays
// until the menu is gone; it must not be kept past the message in hand.
class UIP_API CMenu : public CObject {
 public:
  CMenu() = default;
  ~CMenu() override;
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  HMENU m_hMenu = nullptr;
  operator HMENU() const { return m_hMenu; }
  HMENU GetSafeHmenu() const { return m_hMenu; }
  // FALSE when a menu is held already or the handle is no live menu.
  BOOL Attach(HMENU hMenu);
  HMENU Detach();
  static CMenu* FromHandle(HMENU hMenu);

  BOOL CreateMenu();
  BOOL CreatePopupMenu();
  BOOL DestroyMenu();
  BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCWSTR lpszNewItem = nullptr);
  BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCWSTR lpszNewItem = nullptr);
  BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCWSTR lpszNewItem = nullptr);
  BOOL RemoveMenu(UINT nPosition, UINT nFlags);
  BOOL DeleteMenu(UINT nPosition, UINT nFlags);
  // The pop-up's object (FromHandle), or null.
  CMenu* GetSubMenu(int nPos) const;
  UINT GetMenuItemCount() const;
  UINT GetMenuItemID(int nPos) const;
  int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
  int GetMenuString(UINT nIDItem, LPWSTR lpString, int nMaxCount, UINT nFlags) const;
  UINT GetMenuState(UINT nID, UINT nFlags) const;
  UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
  UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
  BOOL SetDefaultItem(UINT uItem, BOOL fByPos = FALSE);
  BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);
  BOOL TrackPopupMenuEx(UINT fuFlags, int x, int y, CWnd* pWnd, LPTPMPARAMS lptpm);
};
// ----

// ---- dialogs: CDialog and data exchange
#include "ui/AfxDialog.h"
// ----
