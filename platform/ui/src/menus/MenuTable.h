#pragma once
// Inside the layer: the items of a menu as the toolkit's side reads them to
// build what it shows (the public calls are ui/Menus.h).
#include <string>
#include <vector>

#include "ui/Export.h"
#include "ui/Menus.h"

namespace plat::ui::detail {

struct MenuItemView {
  UINT type = MFT_STRING;
  UINT state = 0;
  UINT id = 0;
  HMENU subMenu = nullptr;
  std::u16string text;
};

// A copy of the menu's items in order; false for no live menu.
UIP_API bool ReadMenuItems(HMENU menu, std::vector<MenuItemView>* items);

// The text of an item as shown: what stands before the tab (with its "&"
// mnemonic) and the shortcut text after it.
struct MenuItemLabel {
  std::u16string text;
  std::u16string shortcut;
};
UIP_API MenuItemLabel SplitMenuItemText(const std::u16string& text);

// A window being destroyed takes its menu bar (SetMenu) and its pop-ups along.
void DestroyWindowMenu(HWND hwnd);

// WM_SYSCOMMAND SC_KEYMENU's default answer: the window's system menu as a
// pop-up at its top left corner, the item chosen sent as WM_SYSCOMMAND.
void ShowSystemMenu(HWND hwnd);

}  // namespace plat::ui::detail
