#pragma once
// The command bars' shortcut manager: the accelerator table that turns the
// site's key messages into its commands. The manager keeps its own copy of
// the table it is given (the caller may destroy its table at once) and
// destroys that copy with itself or when given another.
//
// The command bars offer every key message of their site to it from their
// pre-translation (CXTPCommandBars::PreTranslateFrameMessage), after the
// menu bar's access keys; a matched key reaches the site as WM_COMMAND with
// 1 in the high word, as an accelerator's command does.
//
// Error rule: SetAccelerators answers FALSE (and keeps the table it had)
// for a handle that is no accelerator table; null clears the table.
#include "ui/Export.h"
#include "ui/Menus.h"
#include "win32/WinTypes.h"

class UIP_API CXTPShortcutManager {
 public:
  CXTPShortcutManager() = default;
  ~CXTPShortcutManager();
  CXTPShortcutManager(const CXTPShortcutManager&) = delete;
  CXTPShortcutManager& operator=(const CXTPShortcutManager&) = delete;

  // A copy of the table becomes the default one.
  BOOL SetAccelerators(HACCEL hAccelTable);
  // The manager's own copy, null when it has none.
  HACCEL GetDefaultAccelerator() const { return m_hAccel; }
  // The key's command sent to the window: TRUE when a key of the table matched.
  BOOL TranslateAccelerator(HWND hWnd, MSG* pMsg) const;

 private:
  HACCEL m_hAccel = nullptr;
};
