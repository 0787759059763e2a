#pragma once
// Test hooks of the progress bar's, trackbar's and up-down control's
// widgets (CommonWidgets.cpp).
#include <cstdint>
#include <string>
#include <vector>

#include "qt/GuiTesting.h"

namespace plat::ui {

struct CommonWidgetForTesting {
  bool exists = false;
  // "QProgressBar", "QSlider", or "QWidget" (the up-down's and the tabs').
  std::string className;
  bool vertical = false;
  // An empty range: Qt's busy bar (the marquee).
  bool busy = false;
  int minimum = 0, maximum = 0, value = 0, pageStep = 0, singleStep = 0;
  // QSlider::TickPosition as a number (0 none, 1 above, 2 below, 3 both).
  int tickPosition = 0;
  int tickInterval = 0;
  // The slider's marks set one by one, as it draws them.
  std::vector<int> marks;
  // The progress bar's colour (0xRRGGBB).
  uint32_t barColor = 0;
  // The groove's colour (0xRRGGBB).
  uint32_t baseColor = 0;
  // On the screen: the slider's handle, the up-down's arrows.
  RECT handle{}, up{}, down{};
  // The tab bar's tabs (text, whether an icon shows, where on the screen),
  // its current tab, and the page frame under it on the screen.
  std::vector<std::u16string> tabs;
  std::vector<bool> tabIcons;
  std::vector<RECT> tabRects;
  // A tab's close button on the screen; empty where it has none.
  std::vector<RECT> tabCloseButtons;
  // The size the tab bar shows its icons at.
  int tabIconWidth = 0, tabIconHeight = 0;
  int current = -1;
  RECT page{};
};
UIQT_API CommonWidgetForTesting CommonWidgetOfWindowForTesting(HWND hwnd);
// Clicks the close button of the tab control's tab as the user does (the
// button's own click); false when that tab shows none.
UIQT_API bool ClickTabCloseButtonForTesting(HWND hwnd, int index);

}  // namespace plat::ui
