#pragma once
// The plug-in library's application object.
#include "win32/WinApp.h"

class CvxpimmApp : public CWinApp {
 public:
  CvxpimmApp();
  // The base class's, then true.
  BOOL InitInstance() override;
};
