#pragma once
// Which modifier keys are down at the time of the current message, and the
// display names of keys from the keyboard layout's key names.
#include "gui/RKGuiExport.h"
#include "win32/Afx.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class RKGUI_API VXGUIKeyboard {
 public:
  static bool CTRLPressed();
  static bool SHIFTPressed();
  static bool ALTPressed();
  // The layout's name of the virtual key with its first character kept and
  // the rest in lower case ("Ctrl", "Page up", "Num -"); a key without a
  // name is the character of its code ("+" for 43). The navigation keys
  // (page up to help) are named as the extended keys they are; bExtended
  // changes nothing.
  static CString GetKeyName(UINT nVirtKey, bool bExtended);
};
