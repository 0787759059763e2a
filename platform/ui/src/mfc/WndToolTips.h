#pragma once
// The framework's tips (CWnd::EnableToolTips, WndToolTips.cpp): the pump's
// pre-translation hands them every message before the window tree. The
// toolkit's tool-tip context (XTPToolTip.cpp) shares how a hit test's tool
// goes into a tip control.
#include "ui/AfxWin.h"
#include "ui/ToolTips.h"

void WndToolTipsFilter(const MSG* msg);

// The tool a tip control holds from the last hit test.
struct ToolTipHitTool {
  bool has = false;
  HWND owner = nullptr;
  INT_PTR hit = -1;
  TOOLINFOW tool{};
};
// A mouse move over the owner or its children: the tool the owner's
// OnToolHitTest answers at the pointer replaces the held one in the tip
// control (no tool removes it, which hides the tip), and the move is relayed
// to the control as the tool's window hears it.
void ToolTipHitMouseMove(ToolTipHitTool& held, CWnd& tip, CWnd& owner, const MSG& msg);
void ToolTipHitRemove(ToolTipHitTool& held, CWnd* tip);
// The messages that hide a shown tip: the buttons and keys.
bool ToolTipHitCancels(UINT message);
