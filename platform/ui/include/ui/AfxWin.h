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

#include "ui/Export.h"
#include "ui/WinUser.h"
#include "win32/Afx.h"
#include "win32/Geometry.h"

class CDC;
class CFont;
class CWnd;

// ---- run-time classes
struct UIP_API CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  const CRuntimeClass* m_pBaseClass;
  BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())
#define DECLARE_DYNAMIC(class_name)            \
 public:                                       \
  static const CRuntimeClass* GetThisClass();  \
  const CRuntimeClass* GetRuntimeClass() const override;
#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                               \
  const CRuntimeClass* class_name::GetThisClass() {                                                 \
    static const CRuntimeClass rc{#class_name, static_cast<int>(sizeof(class_name)),                \
                                  RUNTIME_CLASS(base_class_name)};                                 \
    return &rc;                                                                                     \
  }                                                                                                 \
  const CRuntimeClass* class_name::GetRuntimeClass() const { return class_name::GetThisClass(); }

// ---- message maps
class CCmdTarget;
typedef void (CCmdTarget::*AFX_PMSG)();

// How a handler is called: its signature.
enum AfxSig : UINT_PTR {
  AfxSig_end = 0,
  AfxSig_is,    // int (LPCREATESTRUCT)
  AfxSig_vv,    // void ()
  AfxSig_vwii,  // void (UINT, int, int)
  AfxSig_vW,    // void (CWnd*)
  AfxSig_bD,    // BOOL (CDC*)
  AfxSig_lwl,   // LRESULT (WPARAM, LPARAM)
  AfxSig_bv,    // BOOL ()
  AfxSig_hDWw,  // HBRUSH (CDC*, CWnd*, UINT)
};

// A registered message's entry: nMessage is 0xC000 and nSig the address of
// the variable that holds the message id (read when the message comes).
struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode;
  UINT nID;
  UINT nLastID;
  UINT_PTR nSig;
  AFX_PMSG pfn;
  const UINT* pRegistered;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
  AFX_PMSG pmf;
};

#define CN_COMMAND 0

#define DECLARE_MESSAGE_MAP()                  \
 protected:                                    \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }                 \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                                 \
    typedef theClass ThisClass;                                                                     \
    typedef baseClass TheBaseClass;                                                                 \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                                       \
  {0, 0, 0, 0, AfxSig_end, nullptr, nullptr}                                                   \
  }                                                                                             \
  ;                                                                                             \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                           \
  }

// Every handler is kept in the one generic type and called back in its own.
#define AFX_MSG_HANDLER(type, member) std::bit_cast<AFX_PMSG>(static_cast<type>(member))
#define ON_WM_CREATE() \
  {WM_CREATE, 0, 0, 0, AfxSig_is, AFX_MSG_HANDLER(int (CWnd::*)(LPCREATESTRUCTW), &ThisClass::OnCreate), nullptr},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, AfxSig_vv, AFX_MSG_HANDLER(void (CWnd::*)(), &ThisClass::OnDestroy), nullptr},
#define ON_WM_SIZE() \
  {WM_SIZE, 0, 0, 0, AfxSig_vwii, AFX_MSG_HANDLER(void (CWnd::*)(UINT, int, int), &ThisClass::OnSize), nullptr},
#define ON_WM_SETFOCUS() \
  {WM_SETFOCUS, 0, 0, 0, AfxSig_vW, AFX_MSG_HANDLER(void (CWnd::*)(CWnd*), &ThisClass::OnSetFocus), nullptr},
#define ON_WM_ERASEBKGND() \
  {WM_ERASEBKGND, 0, 0, 0, AfxSig_bD, AFX_MSG_HANDLER(BOOL (CWnd::*)(CDC*), &ThisClass::OnEraseBkgnd), nullptr},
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
#define ON_COMMAND(id, memberFxn) \
  {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_vv, \
   AFX_MSG_HANDLER(void (CCmdTarget::*)(), &ThisClass::memberFxn), nullptr},

// The base of everything that takes commands.
class UIP_API CCmdTarget : public CObject {
 public:
  CCmdTarget();
  ~CCmdTarget() override;

  static const CRuntimeClass* GetThisClass();
  virtual const CRuntimeClass* GetRuntimeClass() const;
  BOOL IsKindOf(const CRuntimeClass* pClass) const;

  // Calls the ON_COMMAND handler of nID in the message maps (nCode
  // CN_COMMAND); with pHandlerInfo only tells which one it would call.
  // TRUE when there is one.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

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

  // ---- device contexts
  // A DC of the window's client area, or nullptr.
  CDC* GetDC();
  // 1 when the DC was one of this window's and is released, else 0.
  int ReleaseDC(CDC* pDC);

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

 private:
  friend struct CWndDispatch;
  std::vector<std::unique_ptr<CDC>> m_dcs;
  // The procedure that answers what the maps leave: the class's own.
  WNDPROC m_pfnSuper = nullptr;
};

// ---- the thread's main window
// MFC's main window of the calling thread (its CWinThread's m_pMainWnd):
// null until the thread sets one. Windows that belong to no other window
// (hidden helpers of a library, say) are made its children.
UIP_API CWnd* AfxGetMainWnd();
UIP_API void AfxSetMainWnd(CWnd* pWnd);
