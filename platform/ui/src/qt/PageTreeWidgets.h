#pragma once
// The property sheet's tree of pages on the screen (PageTreeWidgets.cpp).
#include <vector>

#include "ui/WinUser.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace plat::ui::qt {

// The tree widget of the window, and its rows in the window's order of
// nodes; null when the window shows none.
QTreeWidget* PageTreeWidgetOf(HWND hwnd, std::vector<QTreeWidgetItem*>* items);

}  // namespace plat::ui::qt
