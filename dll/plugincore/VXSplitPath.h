#pragma once
// The extension of a file path, dot included, also for network paths.
#include "plugincore/VXPICoreExport.h"
#include "win32/WinString.h"

// Empty when the file name has no dot or the path names no file (a network
// path whose last part is an existing directory).
VXPICORE_API void VXSplitPath(const CString& path, CString& extension);
