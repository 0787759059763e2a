#pragma once
// Test hooks of the tree view's widget (TreeWidgets.cpp): the rows Qt's
// tree view shows, top to bottom through every open item, and the row
// shown at the top (-1 without a tree widget).
#include <string>
#include <vector>

#include "ui/Gui.h"
#include "ui/WinUser.h"

namespace plat::ui {

UIQT_API std::vector<std::u16string> TreeRowsShownForTesting(HWND hwnd);
UIQT_API int TreeTopRowForTesting(HWND hwnd);

}  // namespace plat::ui
