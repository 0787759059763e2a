#pragma once
// What the header control's window procedure (HeaderControl.cpp) keeps
// and shares with its view on the screen (HeaderWidgets.cpp) and with the
// toolkit's header (XTPHeaderCtrl.cpp): the items, their order, the
// divider or item the user is dragging, and the toolkit's frozen items and
// least width.
#include <memory>
#include <string>
#include <vector>

#include "controls/ControlViews.h"
#include "ui/HeaderCtrl.h"

namespace plat::ui::controls {

struct HeaderItem {
  std::u16string text;
  int width = 0;
  int format = HDF_LEFT | HDF_STRING;
  LPARAM data = 0;
  int image = -1;
  HBITMAP bitmap = nullptr;
  // The toolkit's frozen item: neither resized nor moved by the user.
  bool frozen = false;
};

struct HeaderState {
  std::vector<HeaderItem> items;
  // The items' indices left to right.
  std::vector<int> order;
  HFONT font = nullptr;
  HIMAGELIST images = nullptr;
  // The user's press: on a divider (tracking its item's width), on an item
  // (a click, or a drag with HDS_DRAGDROP), and where.
  int tracking = -1;
  int trackWidth = 0;
  int pressed = -1;
  bool dragging = false;
  int dropOrder = -1;
  POINT pressedAt{};
  // The least width the user's drag leaves an item (the toolkit's).
  int minWidth = 0;
};

void RegisterHeaderClass();
UIP_API std::shared_ptr<HeaderState> HeaderOf(HWND hwnd);
// Each item's rectangle in client coordinates, by index (height: the
// client's).
UIP_API RECT HeaderItemRect(HWND hwnd, const HeaderState& s, int index);
// The height HDM_LAYOUT gives the header.
UIP_API int HeaderHeight(const HeaderState& s);
// The toolkit's rules: frozen items and the least width.
UIP_API bool HeaderSetFrozen(HWND hwnd, int index, bool frozen);
UIP_API void HeaderSetMinWidth(HWND hwnd, int width);

}  // namespace plat::ui::controls
