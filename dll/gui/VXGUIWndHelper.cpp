#include "gui/VXGUIWndHelper.h"

namespace {
struct WndHelperFocusSearch {
  HWND focus;
  bool found = false;
};

BOOL CALLBACK WndHelperFindFocus(HWND hwnd, LPARAM lParam) {
  auto* search = reinterpret_cast<WndHelperFocusSearch*>(lParam);
  search->found = hwnd == search->focus;
  return search->found ? FALSE : TRUE;
}
}  // namespace

bool VXGUIWndHelper::HasFocusRecurse(HWND hParent, HWND hFocus) {
  if (!hFocus) return false;
  if (hParent == hFocus) return true;
  if (!hParent) return false;
  // EnumChildWindows walks every descendant, not the children alone.
  WndHelperFocusSearch search{hFocus};
  EnumChildWindows(hParent, WndHelperFindFocus, reinterpret_cast<LPARAM>(&search));
  return search.found;
}
