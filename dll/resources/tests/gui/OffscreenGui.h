#pragma once
// The GUI on the toolkit's offscreen platform for the resource manager's
// GUI tests, each of which runs in a process of its own.
#include <stdlib.h>

#include "testsupport/OffscreenGui.h"
#include "ui/AfxWin.h"
#include "ui/Gui.h"

namespace resourcetest {

inline bool StartOffscreenGui() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return testsupport::StartTimedGui({"resourcesgui_tests"});
}

// A visible frame window as the application's main window, which the
// manager's boxes and pop-up menus are shown for.
inline bool MakeOffscreenMainWindow(CWnd& owner) {
  const BOOL made =
      owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(100, 100, 800, 600), nullptr, 0);
  AfxSetMainWnd(&owner);
  return made != FALSE;
}

}  // namespace resourcetest
