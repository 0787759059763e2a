#pragma once
// The DrawDib calls of Video for Windows that draw a device-independent
// bitmap, stretched, into the bitmap selected into a DC. DDF_HALFTONE
// stretches smoothly (Cairo's good filter, edge pixels repeated outward);
// without it each destination pixel takes the nearest source pixel.
//
// Error rule: FALSE (DrawDibOpen: NULL) with the last error set; a handle
// that is not open fails with ERROR_INVALID_HANDLE and touches nothing.
#include "gdi/GdiExport.h"
#include "gdi/WinGdi.h"
#include "win32/Gdi.h"
#include "win32/WinTypes.h"

struct HDRAWDIB__;
typedef HDRAWDIB__* HDRAWDIB;

#define DDF_HALFTONE 0x1000

GDIP_API HDRAWDIB DrawDibOpen();
GDIP_API BOOL DrawDibClose(HDRAWDIB hdd);
// lpbi: a checked header of 8, 24 or 32 bits and its colour table; lpBits
// null: the bits follow the colour table. The source rectangle counts from
// the picture's top-left pixel whatever the row order; -1 as a source width
// or height takes the picture's, as a destination one the source's. Parts
// of the source rectangle outside the picture are not drawn, the rest keeps
// its place and magnification. The pixels drawn are opaque (alpha 255).
// Negative sizes fail with ERROR_INVALID_PARAMETER.
GDIP_API BOOL DrawDibDraw(HDRAWDIB hdd, HDC hdc, int xDst, int yDst, int dxDst, int dyDst, LPBITMAPINFOHEADER lpbi,
                          LPVOID lpBits, int xSrc, int ySrc, int dxSrc, int dySrc, UINT wFlags);
