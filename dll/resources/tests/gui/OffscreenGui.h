#pragma once
// The GUI on the toolkit's offscreen platform for the resource manager's
// GUI tests, each of which runs in a process of its own.
#include <stdlib.h>

#include "ui/Gui.h"

namespace resourcetest {

inline bool StartOffscreenGui() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return plat::ui::StartGui({"resourcesgui_tests"});
}

}  // namespace resourcetest
