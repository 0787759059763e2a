#pragma once
// Test hook of the property sheet's tree of pages on the screen
// (PageTreeWidgets.cpp): the rows it shows and the chosen one.
#include <string>
#include <vector>

#include "qt/GuiTesting.h"

namespace plat::ui {

struct PageTreeRowForTesting {
  // 0 for a top node.
  int depth = 0;
  std::u16string text;
  // Where the row is on the screen.
  RECT rect{};
};
struct PageTreeWidgetForTesting {
  bool exists = false;
  std::vector<PageTreeRowForTesting> rows;
  int current = -1;
};
UIQT_API PageTreeWidgetForTesting PageTreeWidgetOfWindowForTesting(HWND hwnd);

}  // namespace plat::ui
