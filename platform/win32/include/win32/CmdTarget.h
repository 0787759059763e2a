#pragma once
// MFC's run-time classes, message-map types and CCmdTarget, the base of
// everything that takes commands and messages. They need no window, so they
// live here, below the window layer: the thread object (CWinThread) derives
// from CCmdTarget as well as the windows (ui/AfxWin.h, which includes this
// header and adds the window messages' map entries).
#include <bit>

#include "win32/Afx.h"
#include "win32/Export.h"
#include "win32/Message.h"
#include "win32/WinTypes.h"

// ---- run-time classes
struct WIN32P_API CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  const CRuntimeClass* m_pBaseClass;
  // Makes a new object of the class (DECLARE_DYNCREATE); null for a class
  // that cannot be made by name.
  CObject* (*m_pfnCreateObject)() = nullptr;
  BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
  // A new object of the class (the caller owns it), or null.
  CObject* CreateObject() const;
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
#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();
#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                             \
  CObject* class_name::CreateObject() { return new class_name; }                                     \
  const CRuntimeClass* class_name::GetThisClass() {                                                 \
    static const CRuntimeClass rc{#class_name, static_cast<int>(sizeof(class_name)),                \
                                  RUNTIME_CLASS(base_class_name), &class_name::CreateObject};      \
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
  AfxSig_vii,   // void (int, int)
  AfxSig_vbw,   // void (BOOL, UINT)
  AfxSig_vwWb,  // void (UINT, CWnd*, BOOL)
  AfxSig_vbh,   // void (BOOL, DWORD)
  AfxSig_vp,    // void (a structure's pointer from lParam)
  AfxSig_vt,    // void (UINT_PTR)
  AfxSig_vDw,   // void (CDC*, UINT)
  AfxSig_vws,   // void (UINT, LPCTSTR)
  AfxSig_vwl,   // void (UINT, LPARAM)
  // ---- the input messages'
  AfxSig_vwww,  // void (UINT key, UINT repeat count, UINT flags): the keys and characters
  AfxSig_vwp,   // void (UINT flags, CPoint): the mouse
  AfxSig_vwwp,  // void (UINT flags, UINT button, CPoint): the X buttons
  AfxSig_bwsp,  // BOOL (UINT flags, short delta, CPoint): the wheel
  AfxSig_vwsp,  // void (UINT flags, short delta, CPoint): the horizontal wheel
  AfxSig_bWww,  // BOOL (CWnd*, UINT hit test, UINT message): WM_SETCURSOR
  AfxSig_iWww,  // int (CWnd*, UINT hit test, UINT message): WM_MOUSEACTIVATE
  AfxSig_vWp,   // void (CWnd*, CPoint): WM_CONTEXTMENU
  AfxSig_vWl,   // void (CWnd* from lParam): WM_CAPTURECHANGED
  AfxSig_wv,    // UINT (): WM_GETDLGCODE
  AfxSig_hv,    // HCURSOR (): WM_QUERYDRAGICON
  // ---- the scroll bars'
  AfxSig_vwwS,  // void (UINT code, UINT position, CScrollBar*): WM_HSCROLL, WM_VSCROLL
};

// A registered message's entry: nMessage is 0xC000 and pRegistered the
// address of the variable that holds the message id (read when the message
// comes).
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
// ---- command routing: ranges, update handlers and notifications
// OnCmdMsg's nCode: CN_COMMAND or a control's notification code for
// WM_COMMAND entries; MAKELONG(code, WM_NOTIFY) for WM_NOTIFY entries;
// CN_UPDATE_COMMAND_UI asks the update handler, pExtra being the CCmdUI
// (ui/AfxWin.h) whose m_bContinueRouting the handler may set to route on.
#define CN_UPDATE_COMMAND_UI (static_cast<UINT>(-1))
#define CN_UPDATE_COMMAND_UI_CODE (-1)
class CCmdUI;
struct tagNMHDR;
// pExtra of a notification routed through OnCmdMsg.
struct AFX_NOTIFY {
  LRESULT* pResult;
  tagNMHDR* pNMHDR;
};
enum AfxSigCmd : UINT_PTR {
  AfxSigCmd_RANGE = 0x200,  // void (UINT id)
  AfxSigCmdUI,              // void (CCmdUI*)
  AfxSigNotify_v,           // void (NMHDR*, LRESULT*)
  AfxSigNotify_RANGE,       // void (UINT id, NMHDR*, LRESULT*)
};
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                                   \
  {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(idLast), AfxSigCmd_RANGE,                     \
   AFX_MSG_HANDLER(void (CCmdTarget::*)(UINT), &ThisClass::memberFxn), nullptr},
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                                      \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, static_cast<UINT>(id), static_cast<UINT>(id), AfxSigCmdUI,                  \
   AFX_MSG_HANDLER(void (CCmdTarget::*)(CCmdUI*), &ThisClass::memberFxn), nullptr},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                                        \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, static_cast<UINT>(id), static_cast<UINT>(idLast), AfxSigCmdUI,              \
   AFX_MSG_HANDLER(void (CCmdTarget::*)(CCmdUI*), &ThisClass::memberFxn), nullptr},
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                                                    \
  {0x004E, static_cast<WORD>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), AfxSigNotify_v,        \
   AFX_MSG_HANDLER(void (CCmdTarget::*)(tagNMHDR*, LRESULT*), &ThisClass::memberFxn), nullptr},
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                                                      \
  {0x004E, static_cast<WORD>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(idLast), AfxSigNotify_RANGE, \
   AFX_MSG_HANDLER(void (CCmdTarget::*)(UINT, tagNMHDR*, LRESULT*), &ThisClass::memberFxn), nullptr},
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn)                                                     \
  {WM_COMMAND, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(idLast), AfxSigCmd_RANGE, \
   AFX_MSG_HANDLER(void (CCmdTarget::*)(UINT), &ThisClass::memberFxn), nullptr},
// ----

#define DECLARE_MESSAGE_MAP()                  \
 protected:                                    \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }                 \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                                 \
    [[maybe_unused]] typedef theClass ThisClass; /* an empty map names none of its members */        \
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
#define ON_COMMAND(id, memberFxn) \
  {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_vv, \
   AFX_MSG_HANDLER(void (CCmdTarget::*)(), &ThisClass::memberFxn), nullptr},

// The base of everything that takes commands.
class WIN32P_API CCmdTarget : public CObject {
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

  // The hourglass while work runs: Begin shows the wait cursor (nested
  // calls count), End restores the cursor shown before the outermost Begin,
  // Restore shows the wait cursor again (after a dialog changed it). The
  // window layer shows it (plat::InstallWaitCursor); without it nothing.
  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

namespace plat {
// Set once, by the window layer as its library loads: 1 begins a wait, -1
// ends one, 0 shows the wait cursor again.
WIN32P_API void InstallWaitCursor(void (*waitCursor)(int code));
// The installed call, or nothing.
WIN32P_API void ShowWaitCursor(int code);
// ---- update handlers
// Set once, by the window classes' library as it loads: calls an update
// handler with the CCmdUI in pExtra and answers whether it took the
// command (it did not ask to route on). Without it nothing is updated.
WIN32P_API void InstallUpdateHandlerCall(BOOL (*call)(CCmdTarget* target, AFX_PMSG handler, void* cmdUI));
// ----
}  // namespace plat
