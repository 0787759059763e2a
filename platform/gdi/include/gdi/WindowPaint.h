#pragma once
// Painting a window: BeginPaint and EndPaint over the window's update
// region (ui/WinUser.h), the calls that take a region, and the window's
// surface as the GUI library shows it: the widget shows the surface's own
// memory (Cairo's ARGB32 has the layout of Qt's 32-bit formats), so nothing
// is copied.
#include <functional>

#include "gdi/GdiExport.h"
#include "gdi/WinGdi.h"
#include "ui/WinUser.h"

typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

// A DC of the window's surface; rcPaint is the update region's rectangle,
// which is taken out of it. When erasing was asked, WM_ERASEBKGND goes to
// the window first with the DC (fErase: the window did not erase). Null for
// a dead window or a null structure.
GDIP_API HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
GDIP_API BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);

namespace plat::gdi {
// Fills the area the DC erases with the brush (a brush, or a system
// colour's index plus one): BeginPaint's update rectangle while its
// WM_ERASEBKGND is out, else the whole client area. DefWindowProcW's and
// the dialogs' default erasing; false for a dead window or DC.
GDIP_API bool EraseBackground(HWND hWnd, HDC hdc, HBRUSH brush);
}  // namespace plat::gdi
// InvalidateRect with the region's bounding rectangle (null: the client area).
GDIP_API BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);

#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800
// RDW_INVALIDATE (RDW_ERASE asks erasing, RDW_NOERASE does not),
// RDW_VALIDATE, RDW_ALLCHILDREN (the same for every descendant) and
// RDW_UPDATENOW (UpdateWindow, children after their parent). The rectangle
// (or region's bounding rectangle) is in the window's client coordinates; a
// child is invalidated whole. There is no frame: RDW_FRAME changes nothing.
GDIP_API BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags);

#define SW_SCROLLCHILDREN 0x0001
#define SW_INVALIDATE 0x0002
#define SW_ERASE 0x0004
#define SW_SMOOTHSCROLL 0x0010
// Moves the pixels of the window's surface in prcScroll (null: the client
// area) by (dx, dy), written only inside prcClip (null: the client area);
// the strip they uncover is the update area: given back in hrgnUpdate and
// prcUpdate (its bounding rectangle), and invalidated with SW_INVALIDATE
// (SW_ERASE: to be erased). SW_SCROLLCHILDREN moves every child too; a
// window on the screen shows the moved pixels at once. SIMPLEREGION,
// COMPLEXREGION (an L-shaped strip), NULLREGION, or ERROR for a dead window.
GDIP_API int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* prcScroll, const RECT* prcClip, HRGN hrgnUpdate,
                            LPRECT prcUpdate, UINT flags);

namespace plat::gdi {

// Calls show with the window's surface (renewed to the client size when it
// changed), flushed, while no drawing runs on it: the pixels' address, the
// size and the bytes per row. A window on which nothing was drawn yet has no
// surface: bits is null and the client size is given, to be shown as a new
// surface's zeroed pixels (black). False for a dead window.
GDIP_API bool ShowWindowPixels(HWND hWnd, const std::function<void(const BYTE* bits, int width, int height,
                                                                   int stride)>& show);
// The screen's DC (GetDC(nullptr)) draws on the virtual screen's surface;
// what is drawn there (every pixel but black) shows over each top-level
// window it covers until that window next paints, as drawing on the Windows
// screen does. The GUI library installs the hook that is called whenever a
// screen DC is released, and shows and clears the screen's pixels.
GDIP_API void SetScreenDrawnHook(void (*hook)());
GDIP_API bool ShowScreenPixels(const std::function<void(const BYTE* bits, int width, int height, int stride)>& show);
// Clears the screen's pixels in the rectangle (screen coordinates).
GDIP_API void ClearScreenPixels(const RECT& rect);

// The screen's resolution in pixels an inch, which every DC made from now
// on answers as LOGPIXELSX and LOGPIXELSY (the GUI library sets the
// screen's; 0: 96 again, the headless screen's).
GDIP_API void SetScreenResolution(int dpi);
// The bits a pixel of the screen, which every DC answers as BITSPIXEL (the
// GUI library sets the screen's pixel format: 32 on a true-colour screen of
// depth 24 or 32, 16 or 8 on those screens; 0: 32 again, the headless
// screen's).
GDIP_API void SetScreenColorDepth(int bits);

// The primary screen's size in pixels, which every DC answers as HORZRES
// and VERTRES (and in millimetres at 96 pixels an inch as HORZSIZE and
// VERTSIZE); the GUI library sets the screen's. 0 by 0: the headless virtual
// screen's 1920 by 1080 again. The surface drawn on by the screen's DC keeps
// the virtual screen's size.
GDIP_API void SetScreenSize(int width, int height);

// The address of the window's surface pixels now (null for none).
GDIP_API const void* SurfaceBitsForTesting(HWND hWnd);

}  // namespace plat::gdi
