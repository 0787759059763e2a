// CWnd's part in controls' notifications: a parent hands a control's
// WM_COMMAND, WM_NOTIFY, owner-draw requests and WM_CTLCOLOR... questions to
// the control's own CWnd first, whose reflected map entries
// (ON_CONTROL_REFLECT, ON_NOTIFY_REFLECT, ON_WM_CTLCOLOR_REFLECT) or
// OnChildNotify override answer them. The rest of CWnd is in Wnd.cpp.
#include "mfc/WndReflect.h"

#include <bit>

#include "gdi/AfxGdi.h"
#include "ui/WinCtrls.h"

namespace {

// Finds the control that a parent's message concerns and lets that control's CWnd answer before
// the parent's default does. WndReflectUnhandled and the item handlers at the end both reach
// ReflectLastMsg, which hands the thread's current message to OnChildNotify; OnNotify calls
// OnChildNotify directly with its own arguments. Unless overridden, that ends in
// ReflectChildNotify's search of the message maps. TRUE means the control answered, FALSE leaves
// the answer to the parent.
bool WndReflectIsCtlColor(UINT message) { return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC; }

// The control an owner-draw request or colour question is about.
HWND WndReflectControlOf(HWND parent, UINT message, WPARAM, LPARAM lParam) {
  if (WndReflectIsCtlColor(message)) return reinterpret_cast<HWND>(lParam);
  // The owner-draw cases below read through lParam as a pointer, so null must leave here.
  if (!lParam) return nullptr;
  switch (message) {
    case WM_DRAWITEM: return reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem;
    case WM_MEASUREITEM:
      // MEASUREITEMSTRUCT carries no window handle, only the control's id, so the parent's child
      // is looked up by it.
      return ::GetDlgItem(parent, static_cast<int>(reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam)->CtlID));
    case WM_COMPAREITEM: return reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam)->hwndItem;
    case WM_DELETEITEM: return reinterpret_cast<const DELETEITEMSTRUCT*>(lParam)->hwndItem;
    default: return nullptr;
  }
}

}  // namespace

BOOL WndReflectUnhandled(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  HWND control = WndReflectControlOf(parent, message, wParam, lParam);
  return control ? CWnd::ReflectLastMsg(control, pResult) : FALSE;
}

// Passes on the message the thread is handling now, not the caller's arguments, so it must run
// inside that message's handler. Only a control with a CWnd attached can answer; a plain window
// gives FALSE.
BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
  CWnd* child = FromHandlePermanent(hWndChild);
  const MSG* current = GetCurrentMessage();
  if (!child || !current) return FALSE;
  return child->OnChildNotify(current->message, current->wParam, current->lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Only commands, notifications and colour questions have reflected map entries. Owner-draw
// requests end in the FALSE below, so a control answers those by overriding OnChildNotify.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  UINT reflected = 0, code = 0;
  if (message == WM_COMMAND) {
    reflected = WM_REFLECT_BASE + WM_COMMAND;
    // The notification code is the high word: wParam 0x00010064 is code 1 from control 100.
    code = static_cast<UINT>((wParam >> 16) & 0xFFFF);
  } else if (message == WM_NOTIFY && lParam) {
    reflected = WM_REFLECT_BASE + WM_NOTIFY;
    code = reinterpret_cast<const NMHDR*>(lParam)->code;
  } else if (WndReflectIsCtlColor(message)) {
    reflected = WM_REFLECT_BASE + 0x0019;
  } else {
    return FALSE;
  }
  // Runs from the object's own class towards its bases, so a derived entry wins over a base one.
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
      if (e->nMessage != reflected || e->pRegistered || (reflected != WM_REFLECT_BASE + 0x0019 && e->nCode != code))
        continue;
      // The signature tells which member type pfn really has; the cast must match it, or the call
      // is undefined.
      switch (e->nSig) {
        case AfxSig_vv:
          (this->*std::bit_cast<void (CWnd::*)()>(e->pfn))();
          if (pResult) *pResult = 0;
          return TRUE;
        case AfxSig_vNl:
          (this->*std::bit_cast<void (CWnd::*)(NMHDR*, LRESULT*)>(e->pfn))(reinterpret_cast<NMHDR*>(lParam), pResult);
          return TRUE;
        case AfxSig_hDw: {
          CDC dc;
          dc.Attach(reinterpret_cast<HDC>(wParam));
          HBRUSH brush = (this->*std::bit_cast<HBRUSH (CWnd::*)(CDC*, UINT)>(e->pfn))(&dc, message - WM_CTLCOLORMSGBOX);
          // The DC belongs to the sender. Still attached, it would be deleted by the CDC's
          // destructor.
          dc.Detach();
          // A null brush lets the parent answer after all.
          if (!brush) return FALSE;
          if (pResult) *pResult = reinterpret_cast<LRESULT>(brush);
          return TRUE;
        }
        default:
          break;
      }
    }
  }
  return FALSE;
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  CWnd* child = header ? FromHandlePermanent(header->hwndFrom) : nullptr;
  return child && child->OnChildNotify(WM_NOTIFY, wParam, lParam, pResult);
}

namespace {
// A base handler's answer: the control's, else the class's.
LRESULT WndReflectOrDefault(CWnd& parent, UINT message, WPARAM wParam, LPARAM lParam) {
  // Starts at 0, which is the answer when the control handles the message but sets no result.
  LRESULT result = 0;
  if (HWND control = WndReflectControlOf(parent.m_hWnd, message, wParam, lParam))
    if (CWnd::ReflectLastMsg(control, &result)) return result;
  return parent.Default();
}
}  // namespace

void CWnd::OnDrawItem(int nIDCtl, DRAWITEMSTRUCT* lpDrawItemStruct) {
  // The rebuilt arguments serve only to find the control, which then hears the current message
  // itself.
  WndReflectOrDefault(*this, WM_DRAWITEM, static_cast<WPARAM>(nIDCtl), reinterpret_cast<LPARAM>(lpDrawItemStruct));
}
void CWnd::OnMeasureItem(int nIDCtl, MEASUREITEMSTRUCT* lpMeasureItemStruct) {
  WndReflectOrDefault(*this, WM_MEASUREITEM, static_cast<WPARAM>(nIDCtl),
                      reinterpret_cast<LPARAM>(lpMeasureItemStruct));
}
void CWnd::OnDeleteItem(int nIDCtl, DELETEITEMSTRUCT* lpDeleteItemStruct) {
  WndReflectOrDefault(*this, WM_DELETEITEM, static_cast<WPARAM>(nIDCtl), reinterpret_cast<LPARAM>(lpDeleteItemStruct));
}
int CWnd::OnCompareItem(int nIDCtl, COMPAREITEMSTRUCT* lpCompareItemStruct) {
  // The item handler whose result matters: the control's sort order goes back to the sender.
  return static_cast<int>(WndReflectOrDefault(*this, WM_COMPAREITEM, static_cast<WPARAM>(nIDCtl),
                                              reinterpret_cast<LPARAM>(lpCompareItemStruct)));
}
