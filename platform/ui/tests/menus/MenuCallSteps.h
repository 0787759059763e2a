/*
 * Holds an ordered script of menu calls as data: each step carries the call, the answer expected
 * from it and the items the root menu should then show. The steps share one MenuSet and act on
 * whatever the previous steps left, so they have to run once each, from first to last, on three
 * fresh menus. They build the root, query it, change it through both the flag calls and the
 * item-info calls, and then take it apart. The last steps call on a root that is already
 * destroyed, so a runner has no menu left to free after a full pass.
 */
#pragma once
// One sequence of menu calls with Windows' answers, shared by the headless
// test (the menu as its query calls read it) and the GUI test (the menu as
// the toolkit's menu shows it): after each call, its result, the last error
// when it fails, and the top menu's items as "text" plus " g" (grayed or
// disabled), " c" (checked), " d" (default), "-" for a separator and
// "text>[items]" for a pop-up. Texts keep their "&" and tab.
#include <functional>
#include <string>
#include <vector>

#include "ui/Menus.h"

namespace menustest {

// The handles a runner creates before the first step. view is attached to root by an early step,
// removed later, and attached again when a string item is modified into a pop-up; tools stays
// separate until the item-info insert. Destroying a menu does not reset its handle here: the
// closing steps rely on root still holding the old value to get ERROR_INVALID_MENU_HANDLE.
struct MenuSet {
  HMENU root = nullptr;
  HMENU view = nullptr;
  HMENU tools = nullptr;
  // Target of the GetMenuStringW steps, which pass 64, its full size, except the one that passes 4
  // to force a cut. The steps compare returned lengths, not the characters stored here.
  WCHAR buffer[64] = {};
};

// One row of the script. The call takes the MenuSet by reference, so a row holds no handles of its
// own and the table can be built before any menu exists.
struct MenuCallStep {
  const char* what;
  std::function<long long(MenuSet&)> call;
  // Wide enough for BOOL, int, UINT and DWORD results in one column. Signedness survives the
  // widening: an int of -1 stays -1, while an unsigned 0xFFFFFFFF becomes 4294967295, so a failure
  // value must be written in the signedness of the call it belongs to.
  long long expected;
  DWORD error;  // 0: not checked
  // The root's items after the call. nullptr skips the comparison, which suits pure queries and a
  // root that no longer exists; an empty string would instead demand a menu without items.
  const char* shape;
};

// Starts from zeros and sets cbSize, by which Windows recognises the structure's version. The mask
// names the members a call reads or fills, so a member set by a step counts only when its MIIM_
// bit is passed here.
inline MENUITEMINFOW MenuStepInfo(UINT mask) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = mask;
  return info;
}

// Positions and shapes depend on all earlier rows. The separator deleted at position 6, for
// example, is there only because the insert at position 40 was past the end and appended it behind
// items 0 to 5. A row added or moved means checking the positions, shapes and counts of the rows
// after it.
inline std::vector<MenuCallStep> MenuCallSteps() {
  // The failure value of calls returning an unsigned 32-bit number, such as GetMenuItemID and
  // CheckMenuItem. Casting through UINT first gives 4294967295; a plain -1 would not match.
  // EnableMenuItem and GetMenuItemCount return signed values, so their rows use -1.
  const long long kNone = static_cast<long long>(static_cast<UINT>(-1));
  // Text lengths count "&" and the tab: "&New\tCtrl+N" is 4 + 1 + 6 = 11, and a buffer of 4 yields
  // 3 characters plus the terminator. A pop-up's state carries its item count in the high byte,
  // hence 2 << 8 for two items. Rows that add IsMenu to a result test ownership: RemoveMenu gives
  // 1 + 1 = 2 because the pop-up lives on, DeleteMenu 1 + 0 = 1 because it does not.
  return {
      {"append a string", [](MenuSet& m) { return AppendMenuW(m.root, MF_STRING, 101, u"&Open\tCtrl+O"); }, 1, 0,
       "&Open\tCtrl+O"},
      {"append a separator", [](MenuSet& m) { return AppendMenuW(m.root, MF_SEPARATOR, 0, nullptr); }, 1, 0,
       "&Open\tCtrl+O, -"},
      {"append a grayed item", [](MenuSet& m) { return AppendMenuW(m.root, MF_STRING | MF_GRAYED, 102, u"&Save"); }, 1,
       0, "&Open\tCtrl+O, -, &Save g"},
      {"fill the pop-up", [](MenuSet& m) { return AppendMenuW(m.view, MF_STRING | MF_CHECKED, 201, u"&Grid"); }, 1, 0,
       "&Open\tCtrl+O, -, &Save g"},
      {"append the pop-up",
       [](MenuSet& m) { return AppendMenuW(m.root, MF_POPUP, reinterpret_cast<UINT_PTR>(m.view), u"&View"); }, 1, 0,
       "&Open\tCtrl+O, -, &Save g, &View>[&Grid c]"},
      {"insert before a command",
       [](MenuSet& m) { return InsertMenuW(m.root, 102, MF_BYCOMMAND, 103, u"Save &As..."); }, 1, 0,
       "&Open\tCtrl+O, -, Save &As..., &Save g, &View>[&Grid c]"},
      {"insert at the front", [](MenuSet& m) { return InsertMenuW(m.root, 0, MF_BYPOSITION, 100, u"&New\tCtrl+N"); }, 1,
       0, "&New\tCtrl+N, &Open\tCtrl+O, -, Save &As..., &Save g, &View>[&Grid c]"},
      {"insert by a command of the pop-up",
       [](MenuSet& m) { return InsertMenuW(m.root, 201, MF_BYCOMMAND, 202, u"&Rulers"); }, 1, 0,
       "&New\tCtrl+N, &Open\tCtrl+O, -, Save &As..., &Save g, &View>[&Rulers, &Grid c]"},
      {"insert past the end appends",
       [](MenuSet& m) { return InsertMenuW(m.root, 40, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr); }, 1, 0,
       "&New\tCtrl+N, &Open\tCtrl+O, -, Save &As..., &Save g, &View>[&Rulers, &Grid c], -"},
      {"insert before no such command", [](MenuSet& m) { return InsertMenuW(m.root, 999, MF_BYCOMMAND, 105, u"Lost"); },
       0, ERROR_MENU_ITEM_NOT_FOUND,
       "&New\tCtrl+N, &Open\tCtrl+O, -, Save &As..., &Save g, &View>[&Rulers, &Grid c], -"},
      {"delete the last separator", [](MenuSet& m) { return DeleteMenu(m.root, 6, MF_BYPOSITION); }, 1, 0,
       "&New\tCtrl+N, &Open\tCtrl+O, -, Save &As..., &Save g, &View>[&Rulers, &Grid c]"},
      {"count", [](MenuSet& m) { return GetMenuItemCount(m.root); }, 6, 0, nullptr},
      {"id of a pop-up", [](MenuSet& m) { return GetMenuItemID(m.root, 5); }, kNone, 0, nullptr},
      {"id of a separator", [](MenuSet& m) { return GetMenuItemID(m.root, 2); }, 0, 0, nullptr},
      {"id by position", [](MenuSet& m) { return GetMenuItemID(m.root, 3); }, 103, 0, nullptr},
      {"id past the end", [](MenuSet& m) { return GetMenuItemID(m.root, 9); }, kNone, 0, nullptr},
      {"the pop-up by position", [](MenuSet& m) { return static_cast<long long>(GetSubMenu(m.root, 5) == m.view); }, 1,
       0, nullptr},
      {"no pop-up at a string", [](MenuSet& m) { return static_cast<long long>(GetSubMenu(m.root, 1) == nullptr); }, 1,
       0, nullptr},
      {"uncheck in the pop-up by command",
       [](MenuSet& m) { return CheckMenuItem(m.root, 201, MF_BYCOMMAND | MF_UNCHECKED); }, MF_CHECKED, 0,
       "&New\tCtrl+N, &Open\tCtrl+O, -, Save &As..., &Save g, &View>[&Rulers, &Grid]"},
      {"uncheck again", [](MenuSet& m) { return CheckMenuItem(m.root, 201, MF_UNCHECKED); }, MF_UNCHECKED, 0, nullptr},
      {"check no such item", [](MenuSet& m) { return CheckMenuItem(m.root, 999, MF_CHECKED); }, kNone, 0, nullptr},
      {"check by position", [](MenuSet& m) { return CheckMenuItem(m.root, 1, MF_BYPOSITION | MF_CHECKED); },
       MF_UNCHECKED, 0, "&New\tCtrl+N, &Open\tCtrl+O c, -, Save &As..., &Save g, &View>[&Rulers, &Grid]"},
      {"enable the grayed item", [](MenuSet& m) { return EnableMenuItem(m.root, 102, MF_ENABLED); }, MF_GRAYED, 0,
       "&New\tCtrl+N, &Open\tCtrl+O c, -, Save &As..., &Save, &View>[&Rulers, &Grid]"},
      {"disable by position", [](MenuSet& m) { return EnableMenuItem(m.root, 4, MF_BYPOSITION | MF_DISABLED); },
       MF_ENABLED, 0, "&New\tCtrl+N, &Open\tCtrl+O c, -, Save &As..., &Save g, &View>[&Rulers, &Grid]"},
      {"enable no such item", [](MenuSet& m) { return EnableMenuItem(m.root, 999, MF_ENABLED); }, -1, 0, nullptr},
      {"state of the disabled item", [](MenuSet& m) { return GetMenuState(m.root, 4, MF_BYPOSITION); }, MF_DISABLED, 0,
       nullptr},
      {"state of the pop-up", [](MenuSet& m) { return GetMenuState(m.root, 5, MF_BYPOSITION); }, MF_POPUP | (2 << 8), 0,
       nullptr},
      {"modify an item",
       [](MenuSet& m) { return ModifyMenuW(m.root, 103, MF_BYCOMMAND | MF_STRING | MF_CHECKED, 104, u"Save a &Copy"); },
       1, 0, "&New\tCtrl+N, &Open\tCtrl+O c, -, Save a &Copy c, &Save g, &View>[&Rulers, &Grid]"},
      {"the old command is gone", [](MenuSet& m) { return GetMenuStringW(m.root, 103, m.buffer, 64, MF_BYCOMMAND); }, 0,
       ERROR_MENU_ITEM_NOT_FOUND, nullptr},
      {"text by command", [](MenuSet& m) { return GetMenuStringW(m.root, 104, m.buffer, 64, MF_BYCOMMAND); }, 12, 0,
       nullptr},
      {"text cut to the buffer", [](MenuSet& m) { return GetMenuStringW(m.root, 0, m.buffer, 4, MF_BYPOSITION); }, 3, 0,
       nullptr},
      {"text length without a buffer", [](MenuSet& m) { return GetMenuStringW(m.root, 100, nullptr, 0, MF_BYCOMMAND); },
       11, 0, nullptr},
      {"default item", [](MenuSet& m) { return SetMenuDefaultItem(m.root, 101, FALSE); }, 1, 0,
       "&New\tCtrl+N, &Open\tCtrl+O c d, -, Save a &Copy c, &Save g, &View>[&Rulers, &Grid]"},
      {"another default item", [](MenuSet& m) { return SetMenuDefaultItem(m.root, 0, TRUE); }, 1, 0,
       "&New\tCtrl+N d, &Open\tCtrl+O c, -, Save a &Copy c, &Save g, &View>[&Rulers, &Grid]"},
      {"no default item", [](MenuSet& m) { return SetMenuDefaultItem(m.root, static_cast<UINT>(-1), TRUE); }, 1, 0,
       "&New\tCtrl+N, &Open\tCtrl+O c, -, Save a &Copy c, &Save g, &View>[&Rulers, &Grid]"},
      {"set text and state through the item info",
       [](MenuSet& m) {
         // FALSE in the call below makes 100 a command id, not a position. MIIM_ID is left out of
         // the mask, so the item keeps its id while its text and state change together.
         MENUITEMINFOW info = MenuStepInfo(MIIM_STRING | MIIM_STATE);
         info.fState = MFS_GRAYED;
         // The member is not const because GetMenuItemInfoW writes through it; here it only
         // supplies the text.
         info.dwTypeData = const_cast<LPWSTR>(u"&New\tCtrl+Shift+N");
         return SetMenuItemInfoW(m.root, 100, FALSE, &info);
       },
       1, 0, "&New\tCtrl+Shift+N g, &Open\tCtrl+O c, -, Save a &Copy c, &Save g, &View>[&Rulers, &Grid]"},
      {"text length through the item info",
       [](MenuSet& m) {
         // dwTypeData stays null, so the query reports just the length in cch: 4 + 1 + 12 = 17 for
         // "&New\tCtrl+Shift+N". Should the query fail, cch stays 0 and the step's comparison
         // shows it.
         MENUITEMINFOW info = MenuStepInfo(MIIM_STRING);
         GetMenuItemInfoW(m.root, 0, TRUE, &info);
         return static_cast<long long>(info.cch);
       },
       17, 0, nullptr},
      {"id and pop-up through the item info",
       [](MenuSet& m) {
         MENUITEMINFOW info = MenuStepInfo(MIIM_ID | MIIM_SUBMENU | MIIM_STATE);
         // -1 cannot come out of the sum below, so a failed query is told apart from a wrong
         // answer.
         if (!GetMenuItemInfoW(m.root, 5, TRUE, &info)) return -1LL;
         // Packs two checks into one number: 10 means the right pop-up with state 0. The right
         // pop-up grayed would give 10 + 3 = 13, another handle with state 0 would give 0.
         return static_cast<long long>(info.hSubMenu == m.view) * 10 + static_cast<long long>(info.fState);
       },
       10, 0, nullptr},
      {"insert a pop-up through the item info",
       [](MenuSet& m) {
         // Filled before it is attached; the result is not looked at here, but a missing item
         // would show in the shape as "&Tools>[]".
         AppendMenuW(m.tools, MF_STRING, 301, u"&Options...");
         MENUITEMINFOW info = MenuStepInfo(MIIM_STRING | MIIM_SUBMENU | MIIM_ID);
         info.wID = 300;
         // Once inserted, tools belongs to root. That is why the later DeleteMenu of this item
         // destroys it as well.
         info.hSubMenu = m.tools;
         info.dwTypeData = const_cast<LPWSTR>(u"&Tools");
         // TRUE makes 6 a position. The root has items 0 to 5 at this point, so the pop-up lands
         // at the end.
         return InsertMenuItemW(m.root, 6, TRUE, &info);
       },
       1, 0,
       "&New\tCtrl+Shift+N g, &Open\tCtrl+O c, -, Save a &Copy c, &Save g, &View>[&Rulers, &Grid], "
       "&Tools>[&Options...]"},
      {"remove keeps the pop-up", [](MenuSet& m) { return RemoveMenu(m.root, 5, MF_BYPOSITION) + IsMenu(m.view); }, 2,
       0, "&New\tCtrl+Shift+N g, &Open\tCtrl+O c, -, Save a &Copy c, &Save g, &Tools>[&Options...]"},
      {"delete in a pop-up by command", [](MenuSet& m) { return DeleteMenu(m.root, 301, MF_BYCOMMAND); }, 1, 0,
       "&New\tCtrl+Shift+N g, &Open\tCtrl+O c, -, Save a &Copy c, &Save g, &Tools>[]"},
      {"delete destroys the pop-up", [](MenuSet& m) { return DeleteMenu(m.root, 5, MF_BYPOSITION) + IsMenu(m.tools); },
       1, 0, "&New\tCtrl+Shift+N g, &Open\tCtrl+O c, -, Save a &Copy c, &Save g"},
      {"remove no such command", [](MenuSet& m) { return RemoveMenu(m.root, 999, MF_BYCOMMAND); }, 0,
       ERROR_MENU_ITEM_NOT_FOUND, nullptr},
      {"modify a string into a pop-up",
       [](MenuSet& m) {
         // With MF_POPUP the id argument carries the menu handle. view can be attached again
         // because RemoveMenu only took it out of the root; from here on the root owns it, and the
         // final DestroyMenu takes it along.
         return ModifyMenuW(m.root, 102, MF_BYCOMMAND | MF_POPUP, reinterpret_cast<UINT_PTR>(m.view), u"&View");
       },
       1, 0, "&New\tCtrl+Shift+N g, &Open\tCtrl+O c, -, Save a &Copy c, &View>[&Rulers, &Grid]"},
      {"a menu cannot hold itself",
       [](MenuSet& m) { return AppendMenuW(m.root, MF_POPUP, reinterpret_cast<UINT_PTR>(m.root), u"Loop"); }, 0,
       ERROR_INVALID_MENU_HANDLE, "&New\tCtrl+Shift+N g, &Open\tCtrl+O c, -, Save a &Copy c, &View>[&Rulers, &Grid]"},
      {"modify by position",
       [](MenuSet& m) { return ModifyMenuW(m.root, 2, MF_BYPOSITION | MF_STRING, 106, u"&Close"); }, 1, 0,
       "&New\tCtrl+Shift+N g, &Open\tCtrl+O c, &Close, Save a &Copy c, &View>[&Rulers, &Grid]"},
      {"destroy takes the pop-ups along", [](MenuSet& m) { return DestroyMenu(m.root) * 10 + IsMenu(m.view); }, 10, 0,
       nullptr},
      {"destroy again", [](MenuSet& m) { return DestroyMenu(m.root); }, 0, ERROR_INVALID_MENU_HANDLE, nullptr},
      {"count of a destroyed menu", [](MenuSet& m) { return GetMenuItemCount(m.root); }, -1, ERROR_INVALID_MENU_HANDLE,
       nullptr},
  };
}

}  // namespace menustest
