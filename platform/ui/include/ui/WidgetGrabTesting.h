#pragma once
// Test hook of the GUI library for the tests of the libraries above it: what
// a window's widget shows, as the tests of the window layer grab it. Tests
// include no toolkit header.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/Gui.h"
#include "ui/WinUser.h"

namespace plat::ui {

// What the widget shows now (QWidget::grab), written as a PNG file (a POSIX
// path); its pixels as 0xAARRGGBB values, row by row (empty when it has no
// widget or the file cannot be written).
UIQT_API std::vector<uint32_t> GrabWidgetForTesting(HWND hwnd, const std::string& pngPath, int* width, int* height);

}  // namespace plat::ui
