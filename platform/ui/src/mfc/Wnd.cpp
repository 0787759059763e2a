// CWnd over the headless window layer: a process-wide map from window
// handles to their CWnd objects, the standard window class whose procedure
// sends every message to its CWnd, and the message-map dispatch.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "ui/AfxCtrls.h"
#include "ui/AfxWin.h"
#include "ui/Mouse.h"
#include "mfc/WndReflect.h"
// ---- tool tips
#include "mfc/WndToolTips.h"
// ----
#include "ui/WinCtrls.h"
#include "user/PreTranslate.h"
#include "win32/Crt.h"

// ---- the handle map and the standard class

struct CWndDispatch {
  // Held only for one map operation at a time, never while a window procedure or handler runs, so
  // a handler may create or destroy windows without deadlock. It guards the map alone: the CWnd
  // that Find returns is not kept alive by it.
  std::mutex lock;
  // The pointers do not own their objects. An entry is made when Proc takes over a new window or
  // by RouteMessagesHere, and goes at WM_NCDESTROY, in Detach or in the CWnd destructor. An object
  // that was merely given a handle by Attach has no entry.
  std::unordered_map<HWND, CWnd*> windows;

  static CWndDispatch& Get() {
    // Never destroyed: windows may go at process exit after static destruction.
    static CWndDispatch* dispatch = new CWndDispatch;
    return *dispatch;
  }
  void Enter(HWND hwnd, CWnd* wnd) {
    std::lock_guard<std::mutex> guard(lock);
    // An existing entry for the handle would be overwritten silently, which is why SubclassWindow
    // turns away handles that are already in the map.
    windows[hwnd] = wnd;
  }
  void Leave(HWND hwnd) {
    std::lock_guard<std::mutex> guard(lock);
    windows.erase(hwnd);
  }
  CWnd* Find(HWND hwnd) {
    std::lock_guard<std::mutex> guard(lock);
    auto it = windows.find(hwnd);
    return it == windows.end() ? nullptr : it->second;
  }

  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
};

namespace {

// The CWnd whose window is being made on this thread, until WM_NCCREATE.
thread_local CWnd* t_wndCreating = nullptr;
// The messages being handled on this thread, innermost last (for Default).
thread_local std::vector<MSG> t_wndCurrent;

const char16_t kWndStandardClass[] = u"AfxWnd";

// Registered once, at the first CreateEx, by the thread-safe initialisation of the static. A
// failure is remembered too: the atom stays 0 and each later CreateEx returns FALSE.
ATOM WndStandardClassAtom() {
  static const ATOM atom = [] {
    WNDCLASSW wc{};
    // MFC's standard class gets double clicks.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &CWndDispatch::Proc;
    wc.lpszClassName = kWndStandardClass;
    return RegisterClassW(&wc);
  }();
  return atom;
}

// The names of the classes AfxRegisterClass made, compared without regard
// to case as class names are.
struct WndFrameworkClasses {
  std::mutex lock;
  // A name is added only after its class registered successfully, and none is taken out again.
  // CreateEx relies on this list to know which classes besides the standard one run
  // CWndDispatch::Proc.
  std::vector<std::u16string> names;
};
WndFrameworkClasses& WndFrameworkClassList() {
  static WndFrameworkClasses* classes = new WndFrameworkClasses;
  return *classes;
}

bool WndIsFrameworkClass(LPCWSTR name) {
  // A class name may be an atom in place of a pointer, with a value of at most 0xFFFF. It must be
  // turned away, as null is, before _wcsicmp reads through it.
  if (reinterpret_cast<ULONG_PTR>(name) <= 0xFFFF) return false;
  WndFrameworkClasses& classes = WndFrameworkClassList();
  std::lock_guard<std::mutex> guard(classes.lock);
  return std::any_of(classes.names.begin(), classes.names.end(),
                     [name](const std::u16string& known) { return _wcsicmp(known.c_str(), name) == 0; });
}

WORD WndLowWord(LPARAM value) { return static_cast<WORD>(static_cast<ULONG_PTR>(value) & 0xFFFF); }
// The value is made unsigned before the shift, so a negative LPARAM brings in no sign bits, and
// the mask drops the upper half of a 64-bit value.
WORD WndHighWord(LPARAM value) { return static_cast<WORD>((static_cast<ULONG_PTR>(value) >> 16) & 0xFFFF); }
// A point of a message: signed, left of or above the window under a capture.
CPoint WndPointOf(LPARAM value) {
  // The casts to short restore the sign: 0x0014FFF6 has the low word 0xFFF6 and the high word
  // 0x0014, and gives the point (-10, 20) where the plain words would give (65526, 20).
  return CPoint(static_cast<short>(WndLowWord(value)), static_cast<short>(WndHighWord(value)));
}
// The control of a scroll message: its own CScrollBar object, else a
// temporary CWnd of FromHandle's read as one (CScrollBar adds no data), as
// MFC hands it; null for a window's own bars.
CScrollBar* WndScrollBarOf(HWND control) {
  if (!control) return nullptr;
  if (auto* bar = dynamic_cast<CScrollBar*>(CWnd::FromHandlePermanent(control))) return bar;
  // A temporary CWnd lives until the thread's idle cleanup runs DeleteTempMap, so a handler must
  // not keep this pointer beyond its message.
  return reinterpret_cast<CScrollBar*>(CWnd::FromHandle(control));
}

}  // namespace

// Runs for each message of a window whose procedure it is. It finds the CWnd, or binds the one
// CreateEx left pending, notes the message for Default and GetCurrentMessage, and calls
// WindowProc. After WM_NCDESTROY it also cuts the object loose from its window. Windows without a
// CWnd get plain default handling.
LRESULT CALLBACK CWndDispatch::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWndDispatch& dispatch = Get();
  CWnd* wnd = dispatch.Find(hwnd);
  // Binding happens at WM_NCCREATE alone, and only for a window not yet in the map. A message that
  // comes before it finds no CWnd and goes to DefWindowProcW.
  if (!wnd && t_wndCreating && message == WM_NCCREATE) {
    wnd = t_wndCreating;
    // Cleared before any handler runs. Otherwise a second window of this class, made directly with
    // CreateWindowExW inside a handler, would be bound to the same object.
    t_wndCreating = nullptr;
    wnd->m_hWnd = hwnd;
    // DefWindowProcW here also marks a window that was not subclassed: Detach and the destructor
    // compare against it and then put no earlier procedure back.
    wnd->m_pfnSuper = DefWindowProcW;
    dispatch.Enter(hwnd, wnd);
  }
  if (!wnd) return DefWindowProcW(hwnd, message, wParam, lParam);
  MSG current{};
  current.hwnd = hwnd;
  current.message = message;
  current.wParam = wParam;
  current.lParam = lParam;
  // Handlers nest when one sends another message. If a WM_CREATE handler causes a WM_SIZE, the
  // stack holds two entries and Default in the inner handler sees WM_SIZE; once that returns,
  // WM_CREATE is on top again.
  t_wndCurrent.push_back(current);
  // Pops on each way out of Proc, an exception included. It touches only the thread's stack and
  // not the CWnd, so it still works when PostNcDestroy has deleted the object.
  struct PopCurrent {
    ~PopCurrent() { t_wndCurrent.pop_back(); }
  } pop;
  const LRESULT result = wnd->WindowProc(message, wParam, lParam);
  // Done after WindowProc, so handlers of WM_NCDESTROY and the window's earlier procedure still
  // find m_hWnd and m_pfnSuper set.
  if (message == WM_NCDESTROY) {
    // The window goes: its DCs and the object's hold on it with it.
    while (!wnd->m_dcs.empty()) wnd->ReleaseDC(wnd->m_dcs.back().get());
    dispatch.Leave(hwnd);
    wnd->m_hWnd = nullptr;
    wnd->m_pfnSuper = nullptr;
    // Must stay the last use of wnd: an override may delete the object here, as MFC classes
    // commonly do. By now the handle is null and the map entry gone, so the destructor has no
    // window left to destroy.
    wnd->PostNcDestroy();
  }
  return result;
}

// ---- CWnd

const CRuntimeClass* CWnd::GetThisClass() {
  static const CRuntimeClass rc{"CWnd", static_cast<int>(sizeof(CWnd)), CCmdTarget::GetThisClass()};
  return &rc;
}
const CRuntimeClass* CWnd::GetRuntimeClass() const { return GetThisClass(); }

const AFX_MSGMAP* CWnd::GetThisMessageMap() {
  // Holds nothing but the end marker, so the scan in OnWndMsg moves straight on to CCmdTarget's
  // map. The On... handlers below are therefore reached through a map only when a derived class's
  // map names them.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr, nullptr}};
  static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, &entries[0]};
  return &map;
}
const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

CWnd::CWnd() = default;

CWnd::~CWnd() {
  while (!m_dcs.empty()) ReleaseDC(m_dcs.back().get());
  // A handle that outlived its window must not be passed to DestroyWindow; for such a handle only
  // the map entry is dropped.
  if (m_hWnd && ::IsWindow(m_hWnd)) {
    // The object is half gone: the window's last messages go to its class.
    CWndDispatch::Get().Leave(m_hWnd);
    // A subclassed window gets its own procedure back before it is destroyed. Otherwise the
    // procedure stays CWndDispatch::Proc, which finds no entry any more and passes the last
    // messages to DefWindowProcW.
    if (m_pfnSuper && m_pfnSuper != DefWindowProcW)
      ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    ::DestroyWindow(m_hWnd);
  } else if (m_hWnd) {
    CWndDispatch::Get().Leave(m_hWnd);
  }
}

// Stores the handle and nothing else: the window's procedure and the map stay as they are, so the
// window's messages do not come to this object. Use SubclassWindow for that. An object that
// already has a handle is refused.
BOOL CWnd::Attach(HWND hWndNew) {
  if (m_hWnd || !::IsWindow(hWndNew)) return FALSE;
  m_hWnd = hWndNew;
  return TRUE;
}

HWND CWnd::Detach() {
  while (!m_dcs.empty()) ReleaseDC(m_dcs.back().get());
  HWND h = m_hWnd;
  // An object that was only attached must leave the window's true CWnd alone. FromHandle may have
  // made a temporary wrapper before another object subclassed the same window; when idle cleanup
  // detaches the wrapper, this test keeps the other object's map entry and procedure in place.
  if (h && CWndDispatch::Get().Find(h) == this) {
    CWndDispatch::Get().Leave(h);
    if (m_pfnSuper && m_pfnSuper != DefWindowProcW)
      ::SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  }
  m_pfnSuper = nullptr;
  m_hWnd = nullptr;
  return h;
}

// Finds only objects that receive their window's messages. Null means either no window or a window
// without such an object; FromHandle makes a temporary CWnd in the second case.
CWnd* CWnd::FromHandlePermanent(HWND hWnd) { return hWnd ? CWndDispatch::Get().Find(hWnd) : nullptr; }

LPCWSTR CWnd::StandardClassName() { return kWndStandardClass; }

BOOL CWnd::Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, void*) {
  // The last parameter of Create is ignored, so CreateEx runs with its default lpParam.
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  if (m_hWnd) return FALSE;
  // Registered whatever class the caller names, since PreCreateWindow may still change the class.
  // If this fails, windows of other classes are not created either.
  const ATOM standard = WndStandardClassAtom();
  if (!standard) return FALSE;
  CREATESTRUCTW cs{};
  cs.dwExStyle = dwExStyle;
  cs.lpszClass = lpszClassName ? lpszClassName : kWndStandardClass;
  cs.lpszName = lpszWindowName;
  cs.style = static_cast<LONG>(dwStyle);
  cs.x = rect.left;
  cs.y = rect.top;
  // The rectangle holds edges while creation wants a size: left 10 and right 110 give a width of
  // 100.
  cs.cx = rect.right - rect.left;
  cs.cy = rect.bottom - rect.top;
  cs.hwndParent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
  // For a child window the menu field carries the control id. For other windows nID is dropped and
  // no menu is set here.
  cs.hMenu = (dwStyle & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)) : nullptr;
  cs.lpCreateParams = lpParam;
  // An override may change any field of cs, or refuse the window. So the class test below and the
  // creation call must read cs and not the parameters.
  if (!PreCreateWindow(cs)) return FALSE;
  // Only a window of the standard class is taken over at WM_NCCREATE: a
  // window another class's procedure makes meanwhile must not take this one.
  const bool standardClass = reinterpret_cast<ULONG_PTR>(cs.lpszClass) <= 0xFFFF
                                 ? reinterpret_cast<ULONG_PTR>(cs.lpszClass) == standard
                                 : _wcsicmp(cs.lpszClass, kWndStandardClass) == 0 || WndIsFrameworkClass(cs.lpszClass);
  // Creations nest when a handler makes another window. The inner call puts the outer call's value
  // back, so one window's pending object is not lost or handed to another.
  CWnd* const outer = t_wndCreating;
  t_wndCreating = standardClass ? this : nullptr;
  HWND hwnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  // Not taken when the class is not the standard one (or creation failed early).
  t_wndCreating = outer;
  if (!hwnd) {
    m_hWnd = nullptr;
    return FALSE;
  }
  // Another class: its procedure answers what the maps leave.
  if (!m_hWnd) RouteMessagesHere(hwnd);
  return TRUE;
}

BOOL AfxRegisterClass(WNDCLASSW* lpWndClass) {
  // Only a string name will do, as the list of framework classes compares text; atoms and null are
  // refused.
  if (!lpWndClass || reinterpret_cast<ULONG_PTR>(lpWndClass->lpszClassName) <= 0xFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The procedure is replaced below, so a class that brings one of its own is refused here instead
  // of losing it silently. Null, DefWindowProcW and CWndDispatch::Proc itself are accepted.
  if (lpWndClass->lpfnWndProc && lpWndClass->lpfnWndProc != &::DefWindowProcW &&
      lpWndClass->lpfnWndProc != &CWndDispatch::Proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A name registered here before counts as success, and the new structure's style, icon and other
  // fields are not looked at: the first registration stays in force.
  if (WndIsFrameworkClass(lpWndClass->lpszClassName)) return TRUE;
  lpWndClass->lpfnWndProc = &CWndDispatch::Proc;
  if (!::RegisterClassW(lpWndClass)) return FALSE;
  WndFrameworkClasses& classes = WndFrameworkClassList();
  std::lock_guard<std::mutex> guard(classes.lock);
  classes.names.emplace_back(lpWndClass->lpszClassName);
  return TRUE;
}

void CWnd::RouteMessagesHere(HWND hwnd) {
  m_hWnd = hwnd;
  // Entered before the procedure is swapped, so the first message that reaches Proc already finds
  // this object. Until m_pfnSuper is set, DefWindowProc falls back to the system's default
  // procedure.
  CWndDispatch::Get().Enter(hwnd, this);
  m_pfnSuper = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWndDispatch::Proc)));
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  // A window already in the map runs CWndDispatch::Proc. Taking it again would store Proc itself
  // as m_pfnSuper, and each unhandled message would go from DefWindowProc back to Proc without
  // end.
  if (m_hWnd || !::IsWindow(hWnd) || FromHandlePermanent(hWnd)) return FALSE;
  RouteMessagesHere(hWnd);
  // Called once messages already arrive here, so an override can use m_hWnd and send to the
  // window. CreateEx does not call it, even when it takes over a window of another class.
  PreSubclassWindow();
  return TRUE;
}

void CWnd::PreSubclassWindow() {}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  HWND child = pParent ? ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID)) : nullptr;
  return child ? SubclassWindow(child) : FALSE;
}

HWND CWnd::UnsubclassWindow() { return Detach(); }

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
  // Goes from the message's own window outwards and ends at the first CWnd that returns TRUE.
  // hWndStop itself is still asked, because it is compared after the call. Windows without a CWnd
  // are stepped over, and a null message gives FALSE.
  for (HWND hwnd = pMsg ? pMsg->hwnd : nullptr; hwnd; hwnd = ::GetParent(hwnd)) {
    CWnd* wnd = FromHandlePermanent(hwnd);
    if (wnd && wnd->PreTranslateMessage(pMsg)) return TRUE;
    if (hwnd == hWndStop) break;
  }
  return FALSE;
}

namespace {
// The message the pump took last on this thread.
thread_local MSG t_wndPumped{};
}  // namespace

// Inside a handler the pointer leads into the thread's message stack, and a nested message may
// move or remove that entry. Copy the MSG if it is needed after anything is sent. Outside handlers
// it is the pumped message, all zero before the first one.
const MSG* CWnd::GetCurrentMessage() {
  if (!t_wndCurrent.empty()) return &t_wndCurrent.back();
  return &t_wndPumped;
}

namespace {
// The pump's pre-translation: the window and its parents up to its
// top-level window.
BOOL WndPreTranslateThroughTree(MSG* msg) {
  // Copied before the test for a window, so that messages posted to the thread itself are recorded
  // as well.
  t_wndPumped = *msg;
  if (!msg->hwnd) return FALSE;
  // ---- the framework's tips see the mouse and keys first
  WndToolTipsFilter(msg);
  // ----
  return CWnd::WalkPreTranslateTree(::GetAncestor(msg->hwnd, GA_ROOT), msg);
}
const bool kWndPreTranslateInstalled =
    (plat::ui::detail::InstallWindowPreTranslate(&WndPreTranslateThroughTree), true);
}  // namespace

BOOL CWnd::PreCreateWindow(CREATESTRUCTW&) { return TRUE; }

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_hWnd ? ::PostMessageW(m_hWnd, message, wParam, lParam) : FALSE;
}

// Passes on the message as it arrived, not the arguments of the handler that calls it: changing a
// handler's parameter before calling the base handler has no effect. Outside any message there is
// nothing to pass on and the result is 0.
LRESULT CWnd::Default() {
  if (t_wndCurrent.empty()) return 0;
  const MSG& m = t_wndCurrent.back();
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A subclassed window keeps its original behaviour this way: what the maps leave unhandled goes
  // to the procedure it had before.
  if (m_pfnSuper) return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // A FALSE from OnWndMsg means nobody handled the message, and whatever it left in result is
  // replaced by the default procedure's answer.
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

namespace {

// Message maps are static, so a message that no entry along a class's
// maps handles stays unhandled there: noted per first map and message, a
// control's many queries (a tree walked item by item) skip the scan.
// Registered messages (0xC000 and up) are left out: their numbers are
// given out while the program runs.
struct WndUnhandledNote {
  const AFX_MSGMAP* map = nullptr;
  UINT message = 0;
};
constexpr size_t kWndUnhandledNotes = 256;
constexpr UINT kWndFirstRegisteredMessage = 0xC000;
// One table per thread, so no lock is needed. Two pairs that share a slot overwrite each other,
// which costs another scan but gives no wrong answer, since OnWndMsg compares both map and
// message.
thread_local std::array<WndUnhandledNote, kWndUnhandledNotes> tWndUnhandledNotes;

WndUnhandledNote* WndUnhandledSlot(const AFX_MSGMAP* map, UINT message) {
  if (message >= kWndFirstRegisteredMessage) return nullptr;
  // The shift drops low address bits that alignment leaves mostly equal. A map at 0x1010 with
  // message 15 gives 257 * 31 + 15 = 7982, and modulo 256 that is slot 46.
  const uintptr_t key = (reinterpret_cast<uintptr_t>(map) >> 4) * 31u + message;
  return &tWndUnhandledNotes[key % kWndUnhandledNotes];
}

}  // namespace

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT result = 0;
  if (message == WM_COMMAND) {
    // WM_COMMAND does not go through the scan below: OnCommand matches it by control id and
    // notification code. When handled, the sender gets 1.
    if (!OnCommand(wParam, lParam)) return FALSE;
    if (pResult) *pResult = 1;
    return TRUE;
  }
  // ---- notifications of controls
  if (message == WM_NOTIFY) return OnNotify(wParam, lParam, pResult);
  // ----
  const AFX_MSGMAP* const firstMap = GetMessageMap();
  WndUnhandledNote* const note = WndUnhandledSlot(firstMap, message);
  // An unused slot has a null map and so cannot match. On a hit the loop below is skipped, but the
  // control's own notification handling at the end still runs.
  const bool knownUnhandled = note && note->map == firstMap && note->message == message;
  for (const AFX_MSGMAP* map = knownUnhandled ? nullptr : firstMap; map;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    // A derived class's map comes before its base's, and the first matching entry wins, so a
    // derived entry hides a base entry for the same message.
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
      // A registered message is known by the variable that holds its number. While that is still 0
      // the entry must not match, or it would catch WM_NULL, whose number is 0.
      const bool matches = e->pRegistered ? (*e->pRegistered != 0 && *e->pRegistered == message)
                                          : (e->nMessage == message && message != WM_COMMAND);
      if (!matches) continue;
      // The signature alone decides how the handler is called, and the casts are not checked: an
      // entry whose nSig differs from the handler's real parameters is undefined behaviour.
      // Handlers that return void leave result at 0.
      switch (e->nSig) {
        case AfxSig_is:
          result = (this->*std::bit_cast<int (CWnd::*)(LPCREATESTRUCTW)>(e->pfn))(
              reinterpret_cast<LPCREATESTRUCTW>(lParam));
          break;
        case AfxSig_vv:
          (this->*std::bit_cast<void (CWnd::*)()>(e->pfn))();
          break;
        // Sizes are read as unsigned words: 0x02580320 is 800 wide and 600 high.
        case AfxSig_vwii:
          (this->*std::bit_cast<void (CWnd::*)(UINT, int, int)>(e->pfn))(
              static_cast<UINT>(wParam), static_cast<int>(WndLowWord(lParam)), static_cast<int>(WndHighWord(lParam)));
          break;
        case AfxSig_vW:
          (this->*std::bit_cast<void (CWnd::*)(CWnd*)>(e->pfn))(
              FromHandlePermanent(reinterpret_cast<HWND>(wParam)));
          break;
        case AfxSig_bD: {
          CDC dc;
          dc.Attach(reinterpret_cast<HDC>(wParam));
          result = (this->*std::bit_cast<BOOL (CWnd::*)(CDC*)>(e->pfn))(&dc);
          // The DC is the sender's.
          dc.Detach();
          break;
        }
        case AfxSig_lwl:
          result = (this->*std::bit_cast<LRESULT (CWnd::*)(WPARAM, LPARAM)>(e->pfn))(wParam, lParam);
          break;
        // The subtraction turns the message into the CTLCOLOR_ code the handler expects:
        // WM_CTLCOLORSTATIC, 0x0138, less 0x0132 is 6, CTLCOLOR_STATIC. The borrowed DC is
        // detached afterwards, as above, so that the CDC does not delete it.
        case AfxSig_hDWw: {
          CDC dc;
          dc.Attach(reinterpret_cast<HDC>(wParam));
          // As MFC: the control's own CWnd, else a temporary one, so a
          // handler can ask any control its id (a dialog's template controls
          // have no CWnd of their own).
          result = reinterpret_cast<LRESULT>((this->*std::bit_cast<HBRUSH (CWnd::*)(CDC*, CWnd*, UINT)>(e->pfn))(
              &dc, FromHandle(reinterpret_cast<HWND>(lParam)), message - WM_CTLCOLORMSGBOX));
          dc.Detach();
          break;
        }
        case AfxSig_bv:
          result = (this->*std::bit_cast<BOOL (CWnd::*)()>(e->pfn))();
          break;
        case AfxSig_vii:
          // Positions are signed: a window left of or above its parent's origin.
          (this->*std::bit_cast<void (CWnd::*)(int, int)>(e->pfn))(static_cast<short>(WndLowWord(lParam)),
                                                                  static_cast<short>(WndHighWord(lParam)));
          break;
        case AfxSig_vbw:
          (this->*std::bit_cast<void (CWnd::*)(BOOL, UINT)>(e->pfn))(static_cast<BOOL>(wParam),
                                                                    static_cast<UINT>(lParam));
          break;
        case AfxSig_vwWb:
          (this->*std::bit_cast<void (CWnd::*)(UINT, CWnd*, BOOL)>(e->pfn))(
              static_cast<UINT>(WndLowWord(static_cast<LPARAM>(wParam))),
              FromHandlePermanent(reinterpret_cast<HWND>(lParam)),
              WndHighWord(static_cast<LPARAM>(wParam)) != 0 ? TRUE : FALSE);
          break;
        case AfxSig_vbh:
          (this->*std::bit_cast<void (CWnd::*)(BOOL, DWORD)>(e->pfn))(static_cast<BOOL>(wParam),
                                                                     static_cast<DWORD>(lParam));
          break;
        case AfxSig_vp:
          (this->*std::bit_cast<void (CWnd::*)(void*)>(e->pfn))(reinterpret_cast<void*>(lParam));
          break;
        case AfxSig_vt:
          (this->*std::bit_cast<void (CWnd::*)(UINT_PTR)>(e->pfn))(static_cast<UINT_PTR>(wParam));
          break;
        case AfxSig_vDw: {
          CDC dc;
          dc.Attach(reinterpret_cast<HDC>(wParam));
          (this->*std::bit_cast<void (CWnd::*)(CDC*, UINT)>(e->pfn))(&dc, static_cast<UINT>(lParam));
          dc.Detach();
          break;
        }
        case AfxSig_vws:
          (this->*std::bit_cast<void (CWnd::*)(UINT, LPCTSTR)>(e->pfn))(static_cast<UINT>(wParam),
                                                                       reinterpret_cast<LPCTSTR>(lParam));
          break;
        case AfxSig_vwl:
          (this->*std::bit_cast<void (CWnd::*)(UINT, LPARAM)>(e->pfn))(static_cast<UINT>(wParam), lParam);
          break;
        case AfxSig_vwww:
          (this->*std::bit_cast<void (CWnd::*)(UINT, UINT, UINT)>(e->pfn))(
              static_cast<UINT>(wParam), WndLowWord(lParam), WndHighWord(lParam));
          break;
        case AfxSig_vwp:
          (this->*std::bit_cast<void (CWnd::*)(UINT, CPoint)>(e->pfn))(static_cast<UINT>(wParam), WndPointOf(lParam));
          break;
        case AfxSig_vwwp:
          (this->*std::bit_cast<void (CWnd::*)(UINT, UINT, CPoint)>(e->pfn))(
              WndLowWord(static_cast<LPARAM>(wParam)), WndHighWord(static_cast<LPARAM>(wParam)), WndPointOf(lParam));
          break;
        // The high word is signed: 0xFF880078 splits into the flags 0x0078 and a distance of -120,
        // a turn towards the user.
        case AfxSig_bwsp:
          result = (this->*std::bit_cast<BOOL (CWnd::*)(UINT, short, CPoint)>(e->pfn))(
              WndLowWord(static_cast<LPARAM>(wParam)), static_cast<short>(WndHighWord(static_cast<LPARAM>(wParam))),
              WndPointOf(lParam));
          break;
        case AfxSig_vwsp:
          (this->*std::bit_cast<void (CWnd::*)(UINT, short, CPoint)>(e->pfn))(
              WndLowWord(static_cast<LPARAM>(wParam)), static_cast<short>(WndHighWord(static_cast<LPARAM>(wParam))),
              WndPointOf(lParam));
          break;
        case AfxSig_bWww:
          result = (this->*std::bit_cast<BOOL (CWnd::*)(CWnd*, UINT, UINT)>(e->pfn))(
              FromHandlePermanent(reinterpret_cast<HWND>(wParam)), WndLowWord(lParam), WndHighWord(lParam));
          break;
        case AfxSig_iWww:
          result = (this->*std::bit_cast<int (CWnd::*)(CWnd*, UINT, UINT)>(e->pfn))(
              FromHandlePermanent(reinterpret_cast<HWND>(wParam)), WndLowWord(lParam), WndHighWord(lParam));
          break;
        case AfxSig_vWp:
          (this->*std::bit_cast<void (CWnd::*)(CWnd*, CPoint)>(e->pfn))(
              FromHandlePermanent(reinterpret_cast<HWND>(wParam)), WndPointOf(lParam));
          break;
        // The other window comes in lParam here, unlike AfxSig_vW, which reads it from wParam.
        case AfxSig_vWl:
          (this->*std::bit_cast<void (CWnd::*)(CWnd*)>(e->pfn))(FromHandlePermanent(reinterpret_cast<HWND>(lParam)));
          break;
        case AfxSig_wv:
          result = (this->*std::bit_cast<UINT (CWnd::*)()>(e->pfn))();
          break;
        case AfxSig_hv:
          result = reinterpret_cast<LRESULT>((this->*std::bit_cast<HCURSOR (CWnd::*)()>(e->pfn))());
          break;
        case AfxSig_vwwS:
          // A window's own bars send a null lParam (a null CScrollBar).
          (this->*std::bit_cast<void (CWnd::*)(UINT, UINT, CScrollBar*)>(e->pfn))(
              WndLowWord(static_cast<LPARAM>(wParam)), WndHighWord(static_cast<LPARAM>(wParam)),
              WndScrollBarOf(reinterpret_cast<HWND>(lParam)));
          break;
        // ---- owner draw
        case AfxSig_vwD:
          (this->*std::bit_cast<void (CWnd::*)(int, void*)>(e->pfn))(static_cast<int>(wParam),
                                                                    reinterpret_cast<void*>(lParam));
          break;
        case AfxSig_iwD:
          result = (this->*std::bit_cast<int (CWnd::*)(int, void*)>(e->pfn))(static_cast<int>(wParam),
                                                                            reinterpret_cast<void*>(lParam));
          break;
        // ----
        default:
          // Continues the loop over the entries, not the switch: an entry of an unknown signature
          // is passed over and a later one may still handle the message.
          continue;
      }
      if (pResult) *pResult = result;
      return TRUE;
    }
  }
  // Reached only when no entry handled the message. The note holds for every object with the same
  // first map, which is right only as long as the maps do not change at run time.
  if (note) *note = WndUnhandledNote{firstMap, message};
  // ---- notifications of controls: without a handler here, the control's own
  return WndReflectUnhandled(m_hWnd, message, wParam, lParam, pResult);
  // ----
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // ---- notifications of controls: the control's CWnd answers first; a
  // menu's or accelerator's command (no control) is CN_COMMAND
  const auto control = reinterpret_cast<HWND>(lParam);
  if (CWnd* child = control ? FromHandlePermanent(control) : nullptr)
    if (child->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr)) return TRUE;
  // For a control, 0x03000065 gives code 0x0300, EN_CHANGE, and id 0x65, 101. Without a control
  // the high word merely tells a menu from an accelerator, so it is replaced by CN_COMMAND and
  // both reach the same handler.
  const int code = control ? static_cast<int>((wParam >> 16) & 0xFFFF) : CN_COMMAND;
  return OnCmdMsg(static_cast<UINT>(wParam & 0xFFFF), code, nullptr, nullptr);
  // ----
}

BOOL CWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CWnd::PostNcDestroy() {}

// This and the handlers below ignore their arguments and let Default resend the current message.
// An override that does not call its base version thereby suppresses the window's standard
// behaviour.
int CWnd::OnCreate(LPCREATESTRUCTW) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT) {
  // The control is asked first, so a control class can choose its own colours; its answer is used
  // as the brush. Without a CWnd or an answer the default procedure picks one.
  if (LRESULT reflected = 0; pWnd && ReflectLastMsg(pWnd->m_hWnd, &reflected)) return reinterpret_cast<HBRUSH>(reflected);
  return reinterpret_cast<HBRUSH>(Default());
}
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnActivateApp(BOOL, DWORD) { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnExitSizeMove() { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnPrintClient(CDC*, UINT) { Default(); }
void CWnd::OnSettingChange(UINT, LPCTSTR) { Default(); }
void CWnd::OnDisplayChange(UINT, int, int) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnXButtonDown(UINT, UINT, CPoint) { Default(); }
void CWnd::OnXButtonUp(UINT, UINT, CPoint) { Default(); }
void CWnd::OnXButtonDblClk(UINT, UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnMouseHWheel(UINT, short, CPoint) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }
void CWnd::OnMouseLeave() { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnCancelMode() { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
// The handle and map entry are cleared by Proc after the handlers return, so this happens even if
// an override does not call the base version.
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }

// ---- state and geometry

BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}
void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
  // A null rectangle does nothing. Edges become a size: {10, 20, 110, 70} moves the window to (10,
  // 20) with 100 by 50.
  if (lpRect)
    MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
}
void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
// Null can mean that no window had the focus or that the one that had it has no CWnd of its own.
// GetParent and SetParent answer in the same way.
CWnd* CWnd::SetFocus() { return FromHandlePermanent(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetParent() const { return FromHandlePermanent(::GetParent(m_hWnd)); }
CWnd* CWnd::SetParent(CWnd* pWndNewParent) {
  return FromHandlePermanent(::SetParent(m_hWnd, pWndNewParent ? pWndNewParent->m_hWnd : nullptr));
}
int CWnd::GetDlgCtrlID() const { return static_cast<int>(::GetWindowLongPtrW(m_hWnd, GWLP_ID)); }

void CWnd::GetClientRect(LPRECT lpRect) const {
  // On failure the caller gets an empty rectangle and not its old contents; GetWindowRect does the
  // same.
  if (lpRect && !::GetClientRect(m_hWnd, lpRect)) *lpRect = RECT{0, 0, 0, 0};
}

void CWnd::GetWindowRect(LPRECT lpRect) const {
  if (lpRect && !::GetWindowRect(m_hWnd, lpRect)) *lpRect = RECT{0, 0, 0, 0};
}

// ---- device contexts

CDC* CWnd::GetDC() {
  // Without the test a null handle would ask for the DC of the whole screen.
  HDC hdc = m_hWnd ? ::GetDC(m_hWnd) : nullptr;
  if (!hdc) return nullptr;
  auto dc = std::make_unique<CDC>();
  dc->Attach(hdc);
  // The CWnd owns the wrapper. Growth of the vector moves only the unique_ptr, so pointers given
  // out earlier stay valid until ReleaseDC, Detach, WM_NCDESTROY or the destructor.
  m_dcs.push_back(std::move(dc));
  return m_dcs.back().get();
}

int CWnd::ReleaseDC(CDC* pDC) {
  // Compares addresses without reading through pDC, so null, a DC from elsewhere or one already
  // released yields 0 and changes nothing.
  auto it = std::find_if(m_dcs.begin(), m_dcs.end(), [&](const std::unique_ptr<CDC>& dc) { return dc.get() == pDC; });
  if (it == m_dcs.end()) return 0;
  // The wrapper must not delete a window's DC: it is released instead.
  const int released = ::ReleaseDC(m_hWnd, (*it)->Detach());
  m_dcs.erase(it);
  return released;
}
