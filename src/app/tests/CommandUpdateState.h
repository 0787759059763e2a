#pragma once
// What a command's update handler set, asked as the framework asks it
// (CCmdUI::DoUpdate on the target): enabled and checked, -1 when untouched;
// and a window that notes the commands it hears.
#include <vector>

#include "ui/AfxWin.h"

namespace apptest {

struct CommandUpdateState : CCmdUI {
  int enabled = -1, checked = -1;
  void Enable(BOOL bOn) override {
    m_bEnableChanged = TRUE;
    enabled = bOn ? 1 : 0;
  }
  void SetCheck(int nCheck) override { checked = nCheck; }
  void SetText(LPCWSTR) override {}
};

inline CommandUpdateState UpdateCommand(CCmdTarget& target, UINT id) {
  CommandUpdateState state;
  state.m_nID = id;
  state.DoUpdate(&target, FALSE);
  return state;
}

// Every WM_COMMAND's id, in order.
class CommandRecorder : public CWnd {
 public:
  std::vector<UINT> commands;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

}  // namespace apptest
