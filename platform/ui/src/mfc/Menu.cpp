// CMenu: the menu calls (ui/Menus.h) through the object that holds the
// handle, and the objects of handles (FromHandle).
#include <memory>
#include <mutex>
#include <unordered_map>

#include "ui/AfxWin.h"

namespace {

// The objects that hold handles (Attach), for FromHandle.
struct MenuObjects {
  std::mutex mutex;
  // Entries are added by Attach and removed by Detach, under the mutex since menus may be held on
  // different threads. The pointers are not owned.
  std::unordered_map<HMENU, CMenu*> held;
};

MenuObjects& MenuHeld() {
  // Allocated once and left in place, so that a static CMenu destroyed at program exit can still
  // lock the mutex and detach.
  static MenuObjects* objects = new MenuObjects;
  return *objects;
}

// The calling thread's temporary objects. One per handle; those of menus
// that are gone are dropped as new ones come, so the map stays as small as
// the menus alive.
struct MenuTemporaries {
  std::unordered_map<HMENU, std::unique_ptr<CMenu>> objects;
  ~MenuTemporaries() {
    // CMenu's destructor destroys the menu it holds. Detaching first lets the wrapper go while the
    // menu, which belongs to others, lives on.
    for (auto& entry : objects) entry.second->Detach();
  }
};
thread_local MenuTemporaries t_menuTemporaries;

void MenuDropDeadTemporaries() {
  auto& objects = t_menuTemporaries.objects;
  for (auto it = objects.begin(); it != objects.end();) {
    if (IsMenu(it->first)) {
      ++it;
      continue;
    }
    it->second->Detach();
    it = objects.erase(it);
  }
}

}  // namespace

CMenu::~CMenu() { DestroyMenu(); }

BOOL CMenu::Attach(HMENU hMenu) {
  // A null handle from a failed CreateMenu or CreatePopupMenu ends here too, as IsMenu rejects it.
  if (m_hMenu || !IsMenu(hMenu)) return FALSE;
  m_hMenu = hMenu;
  std::lock_guard<std::mutex> lock(MenuHeld().mutex);
  MenuHeld().held[hMenu] = this;
  return TRUE;
}

HMENU CMenu::Detach() {
  const HMENU hMenu = m_hMenu;
  m_hMenu = nullptr;
  if (hMenu) {
    std::lock_guard<std::mutex> lock(MenuHeld().mutex);
    auto it = MenuHeld().held.find(hMenu);
    // The entry may name another object that attached the same handle later, and a temporary has
    // no entry of its own; neither case may erase someone else's.
    if (it != MenuHeld().held.end() && it->second == this) MenuHeld().held.erase(it);
  }
  return hMenu;
}

// Looks for a holder on any thread first, then for this thread's temporary. A temporary belongs to
// the map: callers must not delete it or use it after its menu is gone, since a later call may
// drop it.
CMenu* CMenu::FromHandle(HMENU hMenu) {
  if (!hMenu) return nullptr;
  {
    std::lock_guard<std::mutex> lock(MenuHeld().mutex);
    auto it = MenuHeld().held.find(hMenu);
    if (it != MenuHeld().held.end()) return it->second;
  }
  if (!IsMenu(hMenu)) return nullptr;
  auto& objects = t_menuTemporaries.objects;
  if (auto it = objects.find(hMenu); it != objects.end()) return it->second.get();
  MenuDropDeadTemporaries();
  auto made = std::make_unique<CMenu>();
  // A temporary object is no holder: it does not take the handle's place.
  made->m_hMenu = hMenu;
  CMenu* object = made.get();
  objects.emplace(hMenu, std::move(made));
  return object;
}

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  // Detach runs before the destruction, so the shared map does not name a dead handle and a second
  // call finds m_hMenu null.
  return ::DestroyMenu(Detach());
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCWSTR lpszNewItem) {
  return ::AppendMenuW(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCWSTR lpszNewItem) {
  return ::InsertMenuW(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCWSTR lpszNewItem) {
  return ::ModifyMenuW(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(m_hMenu, nPosition, nFlags); }
BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) { return ::DeleteMenu(m_hMenu, nPosition, nFlags); }
CMenu* CMenu::GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }
UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
  // The first call asks for the length without the terminator, and the second copies: the text
  // Open gives 4, so the buffer holds 5 characters.
  const int length = ::GetMenuStringW(m_hMenu, nIDItem, nullptr, 0, nFlags);
  rString.Empty();
  if (length <= 0) return 0;
  const int copied = ::GetMenuStringW(m_hMenu, nIDItem, rString.GetBuffer(length + 1), length + 1, nFlags);
  rString.ReleaseBuffer(copied);
  return copied;
}
int CMenu::GetMenuString(UINT nIDItem, LPWSTR lpString, int nMaxCount, UINT nFlags) const {
  return ::GetMenuStringW(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
}
UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }
UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) {
  return static_cast<UINT>(::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck));
}
UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
  return static_cast<UINT>(::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable));
}
BOOL CMenu::SetDefaultItem(UINT uItem, BOOL fByPos) { return ::SetMenuDefaultItem(m_hMenu, uItem, fByPos); }
BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
  // With TPM_RETURNCMD in nFlags the result is the chosen command's ID, or 0 if nothing was
  // chosen, and not a plain success flag.
  return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd ? pWnd->GetSafeHwnd() : nullptr, lpRect);
}
BOOL CMenu::TrackPopupMenuEx(UINT fuFlags, int x, int y, CWnd* pWnd, LPTPMPARAMS lptpm) {
  return ::TrackPopupMenuEx(m_hMenu, fuFlags, x, y, pWnd ? pWnd->GetSafeHwnd() : nullptr, lptpm);
}
