// Menus: the handle table of menus and their items, the item calls and a
// window's menu bar. Pop-ups on the screen are in PopupMenus.cpp.
#include "ui/Menus.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "menus/MenuTable.h"
#include "ui/Dialogs.h"
#include "user/GuiHost.h"

namespace {

// Sets the last error and gives FALSE, as a failing call does.
BOOL MenusFail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

struct MenusItem {
  UINT type = MFT_STRING;
  UINT state = 0;
  UINT id = 0;
  HMENU subMenu = nullptr;
  ULONG_PTR data = 0;
  std::u16string text;
};

struct MenusMenu {
  std::vector<MenusItem> items;
};

struct MenusTable {
  std::mutex mutex;
  std::unordered_map<uintptr_t, MenusMenu> menus;
  std::unordered_map<HWND, HMENU> bars;
  std::unordered_map<HWND, HMENU> systemMenus;
  // Counting up from well above 0 keeps values from coming back.
  uintptr_t next = 0x20000;
};

MenusTable& Menus() {
  // Never destroyed: menus may be destroyed by destructors that run at exit.
  static MenusTable* table = new MenusTable;
  return *table;
}

MenusMenu* MenusFind(MenusTable& t, HMENU menu) {
  auto it = t.menus.find(reinterpret_cast<uintptr_t>(menu));
  return it == t.menus.end() ? nullptr : &it->second;
}

// Where an item is: its menu and position.
struct MenusPlace {
  MenusMenu* menu = nullptr;
  size_t index = 0;
  MenusItem& Item() const { return menu->items[index]; }
};

// By command the pop-ups are searched too, depth first; a pop-up item
// itself matches after its pop-up's items.
bool MenusFindByCommand(MenusTable& t, MenusMenu* menu, UINT id, MenusPlace* place, int depth) {
  if (depth > 32) return false;
  for (size_t i = 0; i < menu->items.size(); ++i) {
    MenusItem& item = menu->items[i];
    if (item.subMenu)
      if (MenusMenu* sub = MenusFind(t, item.subMenu))
        if (MenusFindByCommand(t, sub, id, place, depth + 1)) return true;
    if (item.id == id) {
      *place = {menu, i};
      return true;
    }
  }
  return false;
}

// The item uItem names; sets the last error and gives false when there is none.
bool MenusLocate(MenusTable& t, HMENU hMenu, UINT uItem, bool byPosition, MenusPlace* place) {
  MenusMenu* menu = MenusFind(t, hMenu);
  if (!menu) return MenusFail(ERROR_INVALID_MENU_HANDLE);
  if (byPosition) {
    if (uItem >= menu->items.size()) return MenusFail(ERROR_MENU_ITEM_NOT_FOUND);
    *place = {menu, uItem};
    return true;
  }
  if (!MenusFindByCommand(t, menu, uItem, place, 0)) return MenusFail(ERROR_MENU_ITEM_NOT_FOUND);
  return true;
}

void MenusDestroyTree(MenusTable& t, HMENU menu, int depth) {
  auto it = t.menus.find(reinterpret_cast<uintptr_t>(menu));
  if (it == t.menus.end() || depth > 32) return;
  std::vector<MenusItem> items = std::move(it->second.items);
  t.menus.erase(it);
  for (const MenusItem& item : items)
    if (item.subMenu) MenusDestroyTree(t, item.subMenu, depth + 1);
}

HMENU MenusCreate() {
  MenusTable& t = Menus();
  std::lock_guard<std::mutex> lock(t.mutex);
  const uintptr_t value = t.next;
  t.next += 4;
  t.menus.emplace(value, MenusMenu{});
  return reinterpret_cast<HMENU>(value);
}

// An item as AppendMenuW, InsertMenuW and ModifyMenuW describe it.
MenusItem MenusItemOfFlags(UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
  MenusItem item;
  item.type = uFlags & (MF_SEPARATOR | MFT_RADIOCHECK | MF_OWNERDRAW | MF_MENUBARBREAK | MF_MENUBREAK);
  item.state = uFlags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT | MF_HILITE);
  if (uFlags & MF_POPUP) {
    item.subMenu = reinterpret_cast<HMENU>(uIDNewItem);
    item.id = static_cast<UINT>(uIDNewItem);
  } else {
    item.id = static_cast<UINT>(uIDNewItem);
  }
  if (!(uFlags & MF_SEPARATOR) && lpNewItem) item.text = lpNewItem;
  return item;
}

// A pop-up must be a live menu that is not the menu itself.
bool MenusPopupValid(MenusTable& t, HMENU hMenu, const MenusItem& item) {
  if (!item.subMenu) return true;
  return item.subMenu != hMenu && MenusFind(t, item.subMenu);
}

BOOL MenusInsert(HMENU hMenu, UINT uPosition, bool byPosition, MenusItem item) {
  MenusTable& t = Menus();
  std::lock_guard<std::mutex> lock(t.mutex);
  MenusMenu* menu = MenusFind(t, hMenu);
  if (!menu) return MenusFail(ERROR_INVALID_MENU_HANDLE);
  if (!MenusPopupValid(t, hMenu, item)) return MenusFail(ERROR_INVALID_MENU_HANDLE);
  if (byPosition) {
    const size_t at = uPosition >= menu->items.size() ? menu->items.size() : uPosition;
    menu->items.insert(menu->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    return TRUE;
  }
  MenusPlace place;
  if (!MenusFindByCommand(t, menu, uPosition, &place, 0)) return MenusFail(ERROR_MENU_ITEM_NOT_FOUND);
  place.menu->items.insert(place.menu->items.begin() + static_cast<std::ptrdiff_t>(place.index), std::move(item));
  return TRUE;
}

// The bar of a window changed: the window on the screen shows it anew.
void MenusBarChanged(HWND hwnd) {
  if (plat::ui::detail::GuiHost* host = plat::ui::detail::RunningGuiHost()) host->WindowChanged(hwnd);
}

int MenusCopyText(const std::u16string& text, LPWSTR buffer, int cchMax) {
  if (!buffer) return static_cast<int>(text.size());
  if (cchMax <= 0) return 0;
  const size_t n = std::min(text.size(), static_cast<size_t>(cchMax - 1));
  text.copy(reinterpret_cast<char16_t*>(buffer), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

}  // namespace

HMENU CreateMenu() { return MenusCreate(); }
HMENU CreatePopupMenu() { return MenusCreate(); }

BOOL DestroyMenu(HMENU hMenu) {
  MenusTable& t = Menus();
  std::lock_guard<std::mutex> lock(t.mutex);
  if (!MenusFind(t, hMenu)) return MenusFail(ERROR_INVALID_MENU_HANDLE);
  MenusDestroyTree(t, hMenu, 0);
  for (auto it = t.bars.begin(); it != t.bars.end();) it = MenusFind(t, it->second) ? std::next(it) : t.bars.erase(it);
  return TRUE;
}

BOOL IsMenu(HMENU hMenu) {
  MenusTable& t = Menus();
  std::lock_guard<std::mutex> lock(t.mutex);
  return MenusFind(t, hMenu) ? TRUE : FALSE;
}

BOOL AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
  return MenusInsert(hMenu, static_cast<UINT>(-1), true, MenusItemOfFlags(uFlags, uIDNewItem, lpNewItem));
}

BOOL InsertMenuW(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
  return MenusInsert(hMenu, uPosition, (uFlags & MF_BYPOSITION) != 0, MenusItemOfFlags(uFlags, uIDNewItem, lpNewItem));
}

BOOL InsertMenuItemW(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFOW lpmi) {
  if (!lpmi || lpmi->cbSize < sizeof(MENUITEMINFOW)) return MenusFail(ERROR_INVALID_PARAMETER);
  MenusItem made;
  if (lpmi->fMask & (MIIM_FTYPE | MIIM_TYPE)) made.type = lpmi->fType;
  if (lpmi->fMask & MIIM_STATE) made.state = lpmi->fState;
  if (lpmi->fMask & MIIM_ID) made.id = lpmi->wID;
  if (lpmi->fMask & MIIM_SUBMENU) made.subMenu = lpmi->hSubMenu;
  if (lpmi->fMask & MIIM_DATA) made.data = lpmi->dwItemData;
  const bool hasText = (lpmi->fMask & MIIM_STRING) || ((lpmi->fMask & MIIM_TYPE) && !(lpmi->fType & MFT_SEPARATOR));
  if (hasText && lpmi->dwTypeData) made.text = lpmi->dwTypeData;
  return MenusInsert(hmenu, item, fByPosition != FALSE, std::move(made));
}

BOOL ModifyMenuW(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
  MenusTable& t = Menus();
  std::lock_guard<std::mutex> lock(t.mutex);
  MenusPlace place;
  if (!MenusLocate(t, hMnu, uPosition, (uFlags & MF_BYPOSITION) != 0, &place)) return FALSE;
  MenusItem item = MenusItemOfFlags(uFlags, uIDNewItem, lpNewItem);
  if (!MenusPopupValid(t, hMnu, item)) return MenusFail(ERROR_INVALID_MENU_HANDLE);
  // The pop-up the item opened goes with it, unless the item keeps it.
  const HMENU old = place.Item().subMenu;
  place.Item() = std::move(item);
  if (old && old != place.Item().subMenu) MenusDestroyTree(t, old, 0);
  return TRUE;
}

static BOOL MenusTakeOut(HMENU hMenu, UINT uPosition, UINT uFlags, bool destroyPopup) {
  MenusTable& t = Menus();
  std::lock_guard<std::mutex> lock(t.mutex);
  MenusPlace place;
  if (!MenusLocate(t, hMenu, uPosition, (uFlags & MF_BYPOSITION) != 0, &place)) return FALSE;
  const HMENU sub = place.Item().subMenu;
  place.menu->items.erase(place.menu->items.begin() + static_cast<std::ptrdiff_t>(place.index));
  if (destroyPopup && sub) MenusDestroyTree(t, sub, 0);
  return TRUE;
}

BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) { return MenusTakeOut(hMenu, uPosition, uFlags, false); }
BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) { return MenusTakeOut(hMenu, uPosition, uFlags, true); }

int GetMenuItemCount(HMENU hMenu) {
  MenusTable& t = Menus();
  std::lock_guard<std::mutex> lock(t.mutex);
  MenusMenu* menu = MenusFind(t, hMenu);
  if (!menu) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return -1;
  }
  return static_cast<int>(menu->items.size());
}

UINT GetMenuItemID(HMENU hMenu, int nPos) {
  MenusTable& t = Menus();
  std::lock_guard<std::mutex> lock(t.mutex);
  MenusPlace place;
  if (nPos < 0 || !MenusLocate(t, hMenu, static_cast<UINT>(nPos), true, &place)) return static_cast<UINT>(-1);
  if (place.Item().subMenu) return static_cast<UINT>(-1);
  return (place.Item().type & MF_SEPARATOR) ? 0 : place.Item().id;
}

HMENU GetSubMenu(HMENU hMenu, int nPos) {
  MenusTable& t = Menus();
  std::lock_guard<std::mutex> lock(t.mutex);
  MenusPlace place;
  if (nPos < 0 || !MenusLocate(t, hMenu, static_cast<UINT>(nPos), true, &place)) return nullptr;
  return place.Item().subMenu;
}

int GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags) {
  MenusTable& t = Menus();
  std::lock_guard<std::mutex> lock(t.mutex);
  MenusPlace place;
  if (!MenusLocate(t, hMenu, uIDItem, (flags & MF_BYPOSITION) != 0, &place)) return 0;
  return MenusCopyText(place.Item().text, lpString, cchMax);
}

UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
  MenusTable& t = Menus();
  std::lock_guard<std::mutex> lock(t.mutex);
  MenusPlace place;
  if (!MenusLocate(t, hMenu, uId, (uFlags & MF_BYPOSITION) != 0, &place)) return static_cast<UINT>(-1);
  const MenusItem& item = place.Item();
  UINT state = item.state | item.type;
  if (item.subMenu)
    if (MenusMenu* sub = MenusFind(t, item.subMenu))
      state = (state & 0xFF) | MF_POPUP | (static_cast<UINT>(sub->items.size()) << 8);
  return state;
}

// The item info's call on the item under the table's lock.
template <typename Call>
BOOL MenusWithItemInfo(HMENU hmenu, UINT item, BOOL byPosition, const MENUITEMINFOW* info, Call call) {
  if (!info || info->cbSize < sizeof(MENUITEMINFOW)) return MenusFail(ERROR_INVALID_PARAMETER);
  MenusTable& t = Menus();
  std::lock_guard<std::mutex> lock(t.mutex);
  MenusPlace place;
  if (!MenusLocate(t, hmenu, item, byPosition != FALSE, &place)) return FALSE;
  return call(t, place.Item());
}

BOOL GetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFOW lpmii) {
  return MenusWithItemInfo(hmenu, item, fByPosition, lpmii, [lpmii](MenusTable&, const MenusItem& found) {
    if (lpmii->fMask & (MIIM_FTYPE | MIIM_TYPE)) lpmii->fType = found.type;
    if (lpmii->fMask & MIIM_STATE) lpmii->fState = found.state;
    if (lpmii->fMask & MIIM_ID) lpmii->wID = found.id;
    if (lpmii->fMask & MIIM_SUBMENU) lpmii->hSubMenu = found.subMenu;
    if (lpmii->fMask & MIIM_DATA) lpmii->dwItemData = found.data;
    if (lpmii->fMask & (MIIM_STRING | MIIM_TYPE)) {
      // cch is the buffer's size coming in and the text's length going out.
      if (!lpmii->dwTypeData || lpmii->cch == 0)
        lpmii->cch = static_cast<UINT>(found.text.size());
      else
        lpmii->cch = static_cast<UINT>(MenusCopyText(found.text, lpmii->dwTypeData, static_cast<int>(lpmii->cch)));
    }
    return TRUE;
  });
}

BOOL SetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFOW lpmii) {
  return MenusWithItemInfo(hmenu, item, fByPositon, lpmii, [hmenu, lpmii](MenusTable& t, MenusItem& found) {
    if (lpmii->fMask & MIIM_SUBMENU) {
      MenusItem probe;
      probe.subMenu = lpmii->hSubMenu;
      if (!MenusPopupValid(t, hmenu, probe)) return MenusFail(ERROR_INVALID_MENU_HANDLE);
      found.subMenu = lpmii->hSubMenu;
    }
    if (lpmii->fMask & (MIIM_FTYPE | MIIM_TYPE)) found.type = lpmii->fType;
    if (lpmii->fMask & MIIM_STATE) found.state = lpmii->fState;
    if (lpmii->fMask & MIIM_ID) found.id = lpmii->wID;
    if (lpmii->fMask & MIIM_DATA) found.data = lpmii->dwItemData;
    const bool hasText =
        (lpmii->fMask & MIIM_STRING) || ((lpmii->fMask & MIIM_TYPE) && !(lpmii->fType & MFT_SEPARATOR));
    if (hasText) found.text = lpmii->dwTypeData ? std::u16string(lpmii->dwTypeData) : std::u16string();
    return TRUE;
  });
}

// Sets the state bits of the mask to those of the value; the previous ones
// of the mask, or -1 for no item.
static DWORD MenusSwapState(HMENU hMenu, UINT uItem, UINT uFlags, UINT mask, UINT value) {
  MenusTable& t = Menus();
  std::lock_guard<std::mutex> lock(t.mutex);
  MenusPlace place;
  if (!MenusLocate(t, hMenu, uItem, (uFlags & MF_BYPOSITION) != 0, &place)) return static_cast<DWORD>(-1);
  const UINT previous = place.Item().state & mask;
  place.Item().state = (place.Item().state & ~mask) | (value & mask);
  return previous;
}

DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
  return MenusSwapState(hMenu, uIDCheckItem, uCheck, MF_CHECKED, uCheck);
}

BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
  return static_cast<BOOL>(MenusSwapState(hMenu, uIDEnableItem, uEnable, MF_GRAYED | MF_DISABLED, uEnable));
}

BOOL CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags) {
  MenusTable& t = Menus();
  std::lock_guard<std::mutex> lock(t.mutex);
  MenusPlace place;
  if (!MenusLocate(t, hmenu, check, (flags & MF_BYPOSITION) != 0, &place)) return FALSE;
  for (size_t i = 0; i < place.menu->items.size(); ++i) {
    MenusItem& item = place.menu->items[i];
    const UINT key = (flags & MF_BYPOSITION) ? static_cast<UINT>(i) : item.id;
    if (key < first || key > last) continue;
    if (i == place.index) {
      item.state |= MF_CHECKED;
      item.type |= MFT_RADIOCHECK;
    } else {
      item.state &= ~MF_CHECKED;
    }
  }
  return TRUE;
}

BOOL SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos) {
  MenusTable& t = Menus();
  std::lock_guard<std::mutex> lock(t.mutex);
  MenusMenu* menu = MenusFind(t, hMenu);
  if (!menu) return MenusFail(ERROR_INVALID_MENU_HANDLE);
  size_t chosen = menu->items.size();
  if (uItem != static_cast<UINT>(-1)) {
    // The default is one of the menu's own items, not of its pop-ups.
    for (size_t i = 0; i < menu->items.size() && chosen == menu->items.size(); ++i)
      if (fByPos ? i == uItem : menu->items[i].id == uItem) chosen = i;
    if (chosen == menu->items.size()) return MenusFail(ERROR_MENU_ITEM_NOT_FOUND);
  }
  for (size_t i = 0; i < menu->items.size(); ++i) {
    if (i == chosen)
      menu->items[i].state |= MF_DEFAULT;
    else
      menu->items[i].state &= ~MF_DEFAULT;
  }
  return TRUE;
}

HMENU GetMenu(HWND hWnd) {
  MenusTable& t = Menus();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.bars.find(hWnd);
  return it == t.bars.end() ? nullptr : it->second;
}

BOOL SetMenu(HWND hWnd, HMENU hMenu) {
  if (!IsWindow(hWnd)) return MenusFail(ERROR_INVALID_WINDOW_HANDLE);
  {
    MenusTable& t = Menus();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (hMenu && !MenusFind(t, hMenu)) return MenusFail(ERROR_INVALID_MENU_HANDLE);
    if (hMenu)
      t.bars[hWnd] = hMenu;
    else
      t.bars.erase(hWnd);
  }
  MenusBarChanged(hWnd);
  return TRUE;
}

BOOL DrawMenuBar(HWND hWnd) {
  if (!IsWindow(hWnd)) return MenusFail(ERROR_INVALID_WINDOW_HANDLE);
  MenusBarChanged(hWnd);
  return TRUE;
}

// ---- the system menu
namespace {

// The items every window's system menu starts with.
struct MenusSystemItem {
  UINT flags;
  UINT id;
  const char16_t* text;
};
constexpr MenusSystemItem kMenusSystemItems[] = {
    {MF_STRING, SC_RESTORE, u"&Restore"},   {MF_STRING, SC_MOVE, u"&Move"},
    {MF_STRING, SC_SIZE, u"&Size"},         {MF_STRING, SC_MINIMIZE, u"Mi&nimize"},
    {MF_STRING, SC_MAXIMIZE, u"Ma&ximize"}, {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, SC_CLOSE, u"&Close\tAlt+F4"},
};

}  // namespace

HMENU GetSystemMenu(HWND hWnd, BOOL bRevert) {
  if (!IsWindow(hWnd)) {
    MenusFail(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  MenusTable& t = Menus();
  {
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.systemMenus.find(hWnd);
    if (bRevert) {
      if (it != t.systemMenus.end()) {
        const HMENU menu = it->second;
        t.systemMenus.erase(it);
        MenusDestroyTree(t, menu, 0);
      }
      return nullptr;
    }
    if (it != t.systemMenus.end()) return it->second;
  }
  if ((GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_SYSMENU) == 0) return nullptr;
  const HMENU menu = MenusCreate();
  for (const MenusSystemItem& item : kMenusSystemItems) AppendMenuW(menu, item.flags, item.id, item.text);
  std::lock_guard<std::mutex> lock(t.mutex);
  // Another thread may have made it meanwhile: the first one stays.
  const auto [kept, made] = t.systemMenus.emplace(hWnd, menu);
  if (!made) MenusDestroyTree(t, menu, 0);
  return kept->second;
}
// ----

namespace plat::ui::detail {

bool ReadMenuItems(HMENU menu, std::vector<MenuItemView>* items) {
  MenusTable& t = Menus();
  std::lock_guard<std::mutex> lock(t.mutex);
  MenusMenu* found = MenusFind(t, menu);
  if (!found) return false;
  items->clear();
  for (const MenusItem& item : found->items)
    items->push_back({item.type, item.state, item.id, item.subMenu, item.text});
  return true;
}

void DestroyWindowMenu(HWND hwnd) {
  MenusTable& t = Menus();
  std::lock_guard<std::mutex> lock(t.mutex);
  for (auto* owned : {&t.bars, &t.systemMenus}) {
    auto it = owned->find(hwnd);
    if (it == owned->end()) continue;
    const HMENU menu = it->second;
    owned->erase(it);
    MenusDestroyTree(t, menu, 0);
  }
}

void ShowSystemMenu(HWND hwnd) {
  const HMENU menu = GetSystemMenu(hwnd, FALSE);
  if (!menu) return;
  RECT rect{};
  GetWindowRect(hwnd, &rect);
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, rect.left, rect.top, 0, hwnd, nullptr));
  if (chosen != 0) SendMessageW(hwnd, WM_SYSCOMMAND, chosen, 0);
}

MenuItemLabel SplitMenuItemText(const std::u16string& text) {
  const size_t tab = text.find(u'\t');
  if (tab == std::u16string::npos) return {text, {}};
  return {text.substr(0, tab), text.substr(tab + 1)};
}

}  // namespace plat::ui::detail
