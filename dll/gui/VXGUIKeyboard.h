#pragma once
// Which modifier keys and mouse buttons are down at the time of the current
// message, and the display names of keys and key combinations from the
// keyboard layout's key names.
#include "gui/RKGuiExport.h"
#include "win32/Afx.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

// The modifier flags of a key combination (GetKeyName).
enum : UINT {
  kGUIKeyShift = 1,
  kGUIKeyCtrl = 2,
  kGUIKeyAlt = 4,
  kGUIKeyExtended = 8,
};

class RKGUI_API VXGUIKeyboard : public CObject {
 public:
  static bool CTRLPressed();
  static bool SHIFTPressed();
  static bool ALTPressed();
  static bool SPACEPressed();
  static bool MouseLBtnDown();
  static bool MouseMBtnDown();
  static bool MouseRBtnDown();
  // A combination's name: Ctrl (flag 2), Shift (1), Alt (4), each followed
  // by the separator, then the key's name (flag 8 its extended argument);
  // empty when both key and flags are 0.
  static CString GetKeyName(UINT nVirtKey, UINT nFlags, const CString& separator);
  // The layout's name of the virtual key with its first character kept and
  // the rest in lower case ("Ctrl", "Page up", "Num -"); a key without a
  // name is the character of its code ("+" for 43). The navigation keys
  // (page up to help) and the keys that are extended only ("Num /",
  // "Application") are named as the extended keys they are; bExtended
  // changes nothing.
  static CString GetKeyName(UINT nVirtKey, bool bExtended);
};
