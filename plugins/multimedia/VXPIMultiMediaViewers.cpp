// The plug-in's viewer windows.
#include "VXPIMultiMedia.h"

// No viewer is offered yet for any format.
VXPIStageWindow* VXPIMultiMedia::GetStageWindow(const UINT&, DWORD, CWnd*, UINT) { return nullptr; }
