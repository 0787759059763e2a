#pragma once
// Test hooks of the standard controls' widgets (ControlWidgets.h): what a
// control's widget shows, and the pointer's events delivered to it.
#include <cstdint>
#include <string>
#include <vector>

#include "qt/GuiTesting.h"

namespace plat::ui {

// What the widget of a control shows (exists false: the control has none,
// an owner-drawn one paints through its window's surface).
struct ControlWidgetForTesting {
  bool exists = false;
  // The toolkit's class ("QPushButton", "QCheckBox", "QLabel", ...).
  std::string className;
  std::u16string text;
  // 0 unchecked, 1 checked, 2 partly; down: shown pushed.
  int checkState = 0;
  bool down = false;
  bool isDefault = false;
  bool hasImage = false;
  bool readOnly = false;
  bool password = false;
  std::u16string placeholder;
  // An edit's auto-completion list as shown (empty when hidden) and its row.
  std::vector<std::u16string> suggestions;
  int suggestion = -1;
  // Edits: the selection shown (its two ends, the caret last).
  // Lists and drop-downs: the rows shown, the selected ones, the current one,
  // the row at the top; whether the drop-down is open.
  std::vector<std::u16string> items;
  std::vector<int> selected;
  int current = -1;
  int top = -1;
  bool dropped = false;
  // A dropped list's rows' top left corner on the screen (-1: not shown).
  int popupLeft = -1;
  int popupTop = -1;
  // The text's colour and the background's (0xRRGGBB) in its palette.
  uint32_t textColor = 0;
  uint32_t backColor = 0;
  std::string fontFamily;
  int fontPixels = 0;
};
UIQT_API ControlWidgetForTesting ControlWidgetOfWindowForTesting(HWND hwnd);
// A mouse event delivered to the control's widget itself (or to its part
// at the point: a list's viewport, a drop-down's list), as the platform
// delivers it to what is under the pointer. False without a control widget.
UIQT_API bool SendMouseEventToControlForTesting(HWND hwnd, const MouseEventForTesting& mouse);

}  // namespace plat::ui
