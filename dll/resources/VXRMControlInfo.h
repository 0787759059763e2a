#pragma once
// The drawing marks of one control of a localised window: drawn bold in the
// paint manager's bold interface font, and in a text colour of its own. The
// window bases keep them by control id; they may be set before the window
// exists and take effect at the control's next colour question.
#include <map>

#include "resources/VXResMgrExport.h"
#include "ui/WinUser.h"
#include "win32/WinTypes.h"

struct VXRESMGR_API VXRMControlInfo {
  VXRMControlInfo() : crText(GetSysColor(COLOR_WINDOWTEXT)) {}
  COLORREF crText;
  // crText is applied.
  bool bColor = false;
  bool bBold = false;
};

// Ordered by control id.
typedef std::map<UINT, VXRMControlInfo> VXRMControlInfoMap;

// Test hook: the translator timer of the window bases ticks at that period
// while the object lives (1000 ms again after it).
class VXRESMGR_API VXRMTranslatorTimerForTesting {
 public:
  explicit VXRMTranslatorTimerForTesting(UINT nPeriod);
  ~VXRMTranslatorTimerForTesting();
  VXRMTranslatorTimerForTesting(const VXRMTranslatorTimerForTesting&) = delete;
  VXRMTranslatorTimerForTesting& operator=(const VXRMTranslatorTimerForTesting&) = delete;
};
