#pragma once
// Which modifier keys are down at the time of the current message.
#include "gui/RKGuiExport.h"

class RKGUI_API VXGUIKeyboard {
 public:
  static bool CTRLPressed();
  static bool SHIFTPressed();
  static bool ALTPressed();
};
