#pragma once
// The placement of a program's main dialog between runs, as a blob per user
// and machine in the open settings store (little-endian): version 1 (16
// bits), the dialog template's width and height in pixels when written, 44
// and the 44 bytes of the window placement. A blob written with another
// template size (another screen or font) is ignored, for it would misplace
// the window.
//
// The window's thread. Error rule: nothing throws; without an open store
// nothing happens, and an exception is logged (when a log is given) and
// ignored.
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CTZLLogfile;
class CWnd;

namespace toolframe {

void RestoreWindowPlacement(CWnd& window, LPCWSTR key, SIZE templatePixels, CTZLLogfile* log);
void StoreWindowPlacement(CWnd& window, LPCWSTR key, SIZE templatePixels, CTZLLogfile* log);

// The paint handling of a main dialog: minimised, the program's icon in the
// middle of its client area; otherwise the window's own painting. True when
// the icon was drawn.
bool PaintMinimizedIcon(CWnd& window, HICON icon);

}  // namespace toolframe
