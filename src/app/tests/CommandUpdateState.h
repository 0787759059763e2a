#pragma once
// What a command's update handler set, asked as the framework asks it
// (CCmdUI::DoUpdate on the target): enabled and checked, -1 when untouched.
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

}  // namespace apptest
