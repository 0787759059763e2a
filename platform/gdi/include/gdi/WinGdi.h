#pragma once
// The GDI calls the system draws through: device contexts, bitmaps (device-
// dependent ones and DIB sections), copies, stretches and alpha blends,
// brushes, pens, filled shapes and regions.
//
// Handles live in one locked table of typed entries: a handle that was
// deleted, never existed or names an object of another kind makes a call
// fail (0, NULL or FALSE with ERROR_INVALID_HANDLE) and never touches memory.
// Handle values are not reused within a process.
//
// Every device here is a 32-bit raster device at 96 DPI. The screen is
// virtual and always present, also without a display: 1920 x 1080 pixels,
// one surface shared by every screen DC. Device-dependent bitmaps are 32 bits
// a pixel (bytes blue, green, red, alpha); copies keep all four bytes.
//
// A DIB section of 32 bits with top-down rows is drawn in place. Other
// layouts (bottom-up rows, 8 or 24 bits) are drawn through a 32-bit copy that
// is written back to their bits by GdiFlush, GetDIBits, GetObjectW and
// SetDIBits; as on Windows, call GdiFlush after drawing and before touching
// a section's bits directly.
#include "gdi/GdiExport.h"
#include "ui/WinUser.h"
#include "win32/Gdi.h"
#include "win32/WinTypes.h"

struct HDC__;
typedef HDC__* HDC;
struct HBITMAP__;
typedef HBITMAP__* HBITMAP;
typedef void* HGDIOBJ;

// GetObjectW's records, in their 64-bit Windows layouts.
typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagDIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
} DIBSECTION, *LPDIBSECTION, *PDIBSECTION;

static_assert(sizeof(BITMAP) == 32 && sizeof(DIBSECTION) == 104);

typedef struct _BLENDFUNCTION {
  BYTE BlendOp;
  BYTE BlendFlags;
  BYTE SourceConstantAlpha;
  BYTE AlphaFormat;
} BLENDFUNCTION, *PBLENDFUNCTION;

#define AC_SRC_OVER 0x00
#define AC_SRC_ALPHA 0x01

// Raster operations: only SRCCOPY is drawn.
#define SRCCOPY 0x00CC0020

// CreateDIBitmap.
#define CBM_INIT 0x04L

// GetDeviceCaps.
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define RASTERCAPS 38
#define SHADEBLENDCAPS 45
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define RC_BITBLT 0x0001
#define RC_DI_BITMAP 0x0080
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define SB_CONST_ALPHA 0x00000001
#define SB_PIXEL_ALPHA 0x00000002

// The virtual screen.
#define ORV_SCREEN_WIDTH 1920
#define ORV_SCREEN_HEIGHT 1080

// Device contexts. A memory DC starts with the 1x1 stock bitmap selected and
// draws into whatever bitmap is selected into it. A bitmap is selected into
// at most one DC at a time (the stock bitmap excepted).
GDIP_API HDC CreateCompatibleDC(HDC hdc);
// The L"DISPLAY" driver gives a DC of the virtual screen. A device
// name ("\\.\DISPLAY2", ui/Monitors.h) makes the DC of that monitor (for
// its colour profile, gdi/Icm.h); one of no monitor fails with
// ERROR_INVALID_PARAMETER. Any other driver makes the DC of the printer the
// device names, with the settings of pdm (a DEVMODEW, gdi/WinSpool.h; null:
// the printer's own): ERROR_INVALID_PRINTER_NAME for a printer that does
// not exist, ERROR_INVALID_PARAMETER for a DEVMODE that claims more bytes
// than its block holds. Its pages are the printable area of the paper at
// the DEVMODE's resolution (PHYSICALWIDTH and the other caps tell the paper).
GDIP_API HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const void* pdm);
GDIP_API BOOL DeleteDC(HDC hdc);
// A null window gives a DC of the virtual screen. A window's DC draws on the
// window's own backing surface of its client size (there is no display to
// show it), kept from one DC to the next until the window is destroyed; a
// DC taken before the window was resized keeps drawing on the surface of the
// old size. NULL with ERROR_INVALID_WINDOW_HANDLE for a dead window.
GDIP_API HDC GetDC(HWND hWnd);
// 1 when released; 0 for a DC that is no display DC or, for a window's DC,
// when hWnd is not its window.
GDIP_API int ReleaseDC(HWND hWnd, HDC hDC);
// Selects a bitmap into a memory DC, or a brush or pen into any DC, and
// returns the object of that kind selected before (NULL on failure: a
// bitmap into a screen DC, a bitmap selected elsewhere, a region: clipping
// is not offered).
GDIP_API HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
// FALSE for a bitmap, brush or pen that is still selected into a DC; TRUE,
// doing nothing, for the stock bitmap and the stock objects.
GDIP_API BOOL DeleteObject(HGDIOBJ ho);
// ---- the DC's state kept and brought back: its pen, brush and font, text
// and background colours, background mode, raster operation, colour
// management, stretch mode and mapping (the selected bitmap stays). SaveDC answers the state's number
// (1 for the first), 0 for an invalid DC. RestoreDC takes a number, or a
// negative one counting back from the last (-1: the last); that state and
// those saved after it are gone after it. An object deleted since is not
// selected again. FALSE with ERROR_INVALID_PARAMETER for no such state.
GDIP_API int SaveDC(HDC hdc);
GDIP_API BOOL RestoreDC(HDC hdc, int nSavedDC);
// ----
// ---- how StretchBlt into the DC scales: BLACKONWHITE (a DC's first mode),
// WHITEONBLACK and COLORONCOLOR pick the nearest pixel; HALFTONE filters
// (Cairo's good filter) when the copy is scaled and not mirrored. The answer
// is the mode before; 0 with ERROR_INVALID_PARAMETER for another mode or
// ERROR_INVALID_HANDLE for an invalid DC.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
GDIP_API int SetStretchBltMode(HDC hdc, int mode);
GDIP_API int GetStretchBltMode(HDC hdc);
// ----
// ---- mapping modes: where logical units land on the device. Every call
// here that draws takes its coordinates, sizes, pen widths and font heights
// in logical units: device = (logical - window origin) x viewport extent /
// window extent + viewport origin, rounded to the nearest pixel. MM_TEXT
// (a DC's first mode) maps one unit to one pixel and moves only by the
// origins; the extents stay 1 and setting them is ignored (TRUE).
// MM_ANISOTROPIC maps the window extent onto the viewport extent on each
// axis; MM_ISOTROPIC does too but keeps the units square: the viewport
// extent is shrunk on the axis that would stretch more, each axis keeping
// its sign, so set the window extent before the viewport extent. Other modes
// are not offered (0 with ERROR_INVALID_PARAMETER), nor are extents of 0
// (FALSE, ERROR_INVALID_PARAMETER). SetMapMode answers the mode before,
// GetMapMode the mode (0 with ERROR_INVALID_HANDLE for an invalid DC); the
// Ex calls give the value before through their last argument when it is
// not null. Regions keep device pixels; FillRgn maps them as logical
// rectangles. Copies map each rectangle through its own DC (units of other
// sizes on the two make BitBlt a stretch, by the destination's stretch
// mode); SetDIBitsToDevice maps only its origin, the DIB's pixels stay
// pixels. DT_CALCRECT, DrawTextW's answer and GetTextExtentPoint32W are in
// logical units; a pen of width 0 and the dots of DrawFocusRect stay one
// pixel, FrameRect's border is a logical unit but never below a pixel.
// AlphaBlend never mirrors: under a mapping that turns an axis over it
// blends into the box of pixels its rectangle covers.
#define MM_TEXT 1
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8
GDIP_API int SetMapMode(HDC hdc, int iMode);
GDIP_API int GetMapMode(HDC hdc);
GDIP_API BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
GDIP_API BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
GDIP_API BOOL GetWindowExtEx(HDC hdc, LPSIZE lpsize);
GDIP_API BOOL GetViewportExtEx(HDC hdc, LPSIZE lpsize);
GDIP_API BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
GDIP_API BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
GDIP_API BOOL OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
GDIP_API BOOL GetWindowOrgEx(HDC hdc, LPPOINT lppoint);
GDIP_API BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppoint);
// The points mapped in place, logical to device and back.
GDIP_API BOOL LPtoDP(HDC hdc, LPPOINT lppt, int c);
GDIP_API BOOL DPtoLP(HDC hdc, LPPOINT lppt, int c);
// ----
GDIP_API int GetDeviceCaps(HDC hdc, int index);
// BITMAP for any bitmap; DIBSECTION for a DIB section when cbBuffer holds
// one; LOGPEN for a pen, LOGBRUSH for a brush, LOGFONTW for a font. A null
// buffer asks for the size. 0 when the buffer is too small (a font gives as
// much of its record as the buffer holds).
GDIP_API int GetObjectW(HANDLE h, int c, LPVOID pv);
// Writes what was drawn into DIB sections of other layouts back to their bits.
GDIP_API BOOL GdiFlush();

// ---- Fonts ----
//
// A font handle keeps the LOGFONTW it was made from (GetObjectW gives it
// back); DeleteObject frees it. A font selected into a DC gives its metrics
// (GetTextMetricsW below); no call here draws text on a DC: text is drawn
// through the vector-drawing layer (gdi/GdiPlus.h).
struct HFONT__;
typedef HFONT__* HFONT;
GDIP_API HFONT CreateFontIndirectW(const LOGFONTW* lplf);
// ---- stock fonts, selected fonts and text metrics
// GetStockObject's fonts: SYSTEM_FONT (what a DC starts with, bold, 16
// pixels high), DEFAULT_GUI_FONT (8 points) and ANSI_FIXED_FONT (fixed
// pitch, 10 points), on the installed DejaVu families.
#define ANSI_FIXED_FONT 11
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17
// tmPitchAndFamily: set for a variable-pitch font (as Windows names it).
#define TMPF_FIXED_PITCH 0x01
typedef struct tagTEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICW, *PTEXTMETRICW, *LPTEXTMETRICW;
static_assert(sizeof(TEXTMETRICW) == 60);
// The metrics of the font selected into the DC, laid out by Pango at the
// DC's resolution: a negative lfHeight is the em in pixels, a positive one
// the cell height (ascent and descent). tmAveCharWidth is the width of "x".
GDIP_API BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm);
// The colours text would be drawn in and behind (CLR_INVALID for a bad DC);
// the Set forms return the colour before.
#define CLR_INVALID (static_cast<COLORREF>(0xFFFFFFFF))
GDIP_API COLORREF SetTextColor(HDC hdc, COLORREF color);
GDIP_API COLORREF GetTextColor(HDC hdc);
GDIP_API COLORREF SetBkColor(HDC hdc, COLORREF color);
GDIP_API COLORREF GetBkColor(HDC hdc);
// ---- drawing text, font families and gradients
// The background behind drawn text: OPAQUE (what a DC starts with) fills
// the text's rectangle with the background colour first, TRANSPARENT not.
#define TRANSPARENT 1
#define OPAQUE 2
GDIP_API int SetBkMode(HDC hdc, int mode);
GDIP_API int GetBkMode(HDC hdc);
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_HIDEPREFIX 0x00100000
// Text in the selected font and the text colour, laid out by Pango into the
// rectangle: lines broken at line feeds (not with DT_SINGLELINE), words
// wrapped at its width with DT_WORDBREAK, a line too long ended with "..."
// with DT_END_ELLIPSIS, or shortened in its middle with DT_PATH_ELLIPSIS
// (the end of a path, its file or folder name, stays); aligned left, centred or right, and with
// DT_SINGLELINE at the top, centred or at the bottom; clipped to the
// rectangle unless DT_NOCLIP. Without DT_NOPREFIX "&x" shows as "x"
// underlined (the mnemonic; plain with DT_HIDEPREFIX) and "&&" as "&"; an
// underscore is never special. cchText -1: up to the
// terminator. Returns the height of the text (0 on failure); with
// DT_CALCRECT draws nothing and sets the rectangle's right and bottom to
// the text's extent.
GDIP_API int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format);
// ---- text extents and the DC's layout
// The width and height of the text on one line in the selected font, as
// DrawTextW lays it out (no prefix marks); FALSE without a DC or text.
GDIP_API BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl);
#define LAYOUT_RTL 0x00000001
#define GDI_ERROR_LAYOUT 0xFFFFFFFF
// LAYOUT_RTL for the DC of a window made with WS_EX_LAYOUTRTL, else the
// layout SetLayout gave (0 by default); GDI_ERROR_LAYOUT without a DC.
// Drawing is not mirrored: the layout is only answered.
GDIP_API DWORD GetLayout(HDC hdc);
GDIP_API DWORD SetLayout(HDC hdc, DWORD l);
// ----

// EnumFontFamiliesExW: each installed family once (lfFaceName empty), or
// the family of that name (case ignored), with DEFAULT_CHARSET; the
// callback's answer 0 stops the enumeration, which returns the last answer.
#define DEFAULT_CHARSET 1
typedef int(CALLBACK* FONTENUMPROCW)(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM);
GDIP_API int EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam, DWORD dwFlags);

// GradientFill: rectangles only (GRADIENT_FILL_RECT_H from the left vertex's
// colour to the right one's, _V from the top to the bottom), each channel a
// 16-bit value of which the high byte counts; the first and last pixel row
// or column take the two colours exactly. Pixels outside the bitmap are not
// drawn.
typedef USHORT COLOR16;
typedef struct _TRIVERTEX {
  LONG x;
  LONG y;
  COLOR16 Red;
  COLOR16 Green;
  COLOR16 Blue;
  COLOR16 Alpha;
} TRIVERTEX, *PTRIVERTEX, *LPTRIVERTEX;
typedef struct _GRADIENT_RECT {
  ULONG UpperLeft;
  ULONG LowerRight;
} GRADIENT_RECT, *PGRADIENT_RECT;
#define GRADIENT_FILL_RECT_H 0x00000000
#define GRADIENT_FILL_RECT_V 0x00000001
GDIP_API BOOL GradientFill(HDC hdc, PTRIVERTEX pVertex, ULONG nVertex, void* pMesh, ULONG nMesh, ULONG ulMode);
// ----
// A DC that answers LOGPIXELSX and LOGPIXELSY with another resolution (a
// printer's, say) than the screen's 96.
GDIP_API BOOL SetDcResolutionForTesting(HDC hdc, int dpi);
// A memory DC that answers HORZRES and VERTRES (and the sizes in
// millimetres) with a page of its own, as a printer's page, in place of the
// screen's.
GDIP_API BOOL SetDcPageSizeForTesting(HDC hdc, int cx, int cy);

// Bitmaps. Width or height 0 gives the stock bitmap, as on Windows.
GDIP_API HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);
// A device-dependent bitmap of pbmih's size, with CBM_INIT set from the DIB
// pjBits and pbmi describe. Both headers are checked before use.
GDIP_API HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                                const BITMAPINFO* pbmi, UINT iUsage);
// 8, 24 or 32 bits, BI_RGB (BI_BITFIELDS for 32 bits with the standard
// masks), DIB_RGB_COLORS, no file mapping (hSection NULL). The bits start
// zeroed and live until the bitmap is deleted.
GDIP_API HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                                  DWORD offset);
// With lpvBits NULL and biBitCount 0: fills the header with the bitmap's own
// format (bottom-up, BI_RGB). Else writes scan lines start .. start + cLines
// (counted from the bottom row for a bottom-up request) as 24 or 32 bits, or
// as 8 bits with the colour table from an 8-bit DIB section. The request's
// width and height must be the bitmap's. Returns the lines written.
GDIP_API int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage);
// Sets scan lines start .. start + cLines of the bitmap from a DIB of 1, 4,
// 8, 16, 24 or 32 bits (BI_RGB or BI_BITFIELDS); lpBits holds those lines
// only. Returns the lines set.
GDIP_API int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi,
                       UINT ColorUse);

// ---- Brushes, pens, shapes and regions ----
//
// Brushes are solid (or the stock null brush); pens are solid or null. A DC
// starts with the stock white brush and black pen selected. Every shape is
// drawn without anti-aliasing, covers its left and top edges and leaves out
// its right and bottom ones, and writes 0 into the alpha byte of the pixels
// it paints, as GDI does on 32-bit bitmaps. Pixels outside the bitmap are
// not drawn.
//
// Regions are sets of whole pixels kept as y-x banded rectangles (bands from
// the top, rectangles in a band from the left, bands with the same spans
// merged). Coordinates lie within +-2^27, as GDI's do.
struct HPEN__;
typedef HPEN__* HPEN;
struct HRGN__;
typedef HRGN__* HRGN;

// GetStockObject: the brushes and pens a DC starts with or the callers use.
#define WHITE_BRUSH 0
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8

// Pen styles. The styled ones draw one pixel wide in runs of pixels along
// the figure: dashes 18 on and 6 off, dots 3 and 3, dash-dot 9, 6, 3, 6,
// dash-dot-dot 9, 3, 3, 3, 3, 3.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5

// Brush styles.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
// Hatches: lines one pixel wide every 8 pixels of the DC (from its origin),
// horizontal, vertical, "\", "/", both straight ones, both diagonal ones.
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

// GetObjectW's records of pens and brushes, in their 64-bit Windows layouts.
// Every pen here is a CreatePen pen, so GetObjectW gives a LOGPEN even into
// a buffer that would hold an EXTLOGPEN.
typedef struct tagLOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;  // x: the width given (0: one pixel); y unused
  COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;

typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;

typedef struct tagEXTLOGPEN {
  DWORD elpPenStyle;
  DWORD elpWidth;
  UINT elpBrushStyle;
  COLORREF elpColor;
  ULONG_PTR elpHatch;
  DWORD elpNumEntries;
  DWORD elpStyleEntry[1];
} EXTLOGPEN, *PEXTLOGPEN, *LPEXTLOGPEN;

static_assert(sizeof(LOGPEN) == 16 && sizeof(LOGBRUSH) == 16 && sizeof(EXTLOGPEN) == 32);

// Region types: what CombineRgn, GetRgnBox and the region calls answer.
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR

// CombineRgn.
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

// CreatePolygonRgn.
#define ALTERNATE 1
#define WINDING 2

// Region data: a 32-byte header, then nCount RECTs of 16 bytes. The
// rectangles begin at byte 32 whatever dwSize says; RGNDATA may lie at any
// byte address (it is read and written byte by byte).
#define RDH_RECTANGLES 1
typedef struct _RGNDATAHEADER {
  DWORD dwSize;    // sizeof(RGNDATAHEADER)
  DWORD iType;     // RDH_RECTANGLES
  DWORD nCount;    // rectangles
  DWORD nRgnSize;  // bytes of rectangles: nCount * sizeof(RECT)
  RECT rcBound;
} RGNDATAHEADER, *PRGNDATAHEADER;

typedef struct _RGNDATA {
  RGNDATAHEADER rdh;
  char Buffer[1];
} RGNDATA, *PRGNDATA, *LPRGNDATA;

typedef struct tagXFORM {
  float eM11;
  float eM12;
  float eM21;
  float eM22;
  float eDx;
  float eDy;
} XFORM, *PXFORM, *LPXFORM;

static_assert(sizeof(RGNDATAHEADER) == 32 && sizeof(XFORM) == 24);

// The stock objects above (NULL for any other index). Deleting one does
// nothing and succeeds.
GDIP_API HGDIOBJ GetStockObject(int i);
GDIP_API HBRUSH CreateSolidBrush(COLORREF color);
// A brush of the hatch (HS_HORIZONTAL to HS_DIAGCROSS; another: NULL with
// ERROR_INVALID_PARAMETER) in the colour. Its lines are drawn where fills
// of this layer paint (rectangles, rounded rectangles, polygons, regions;
// polygons put them whatever the raster operation); between them the
// background colour when the background mode is OPAQUE, nothing when it is
// TRANSPARENT.
GDIP_API HBRUSH CreateHatchBrush(int iHatch, COLORREF color);
// PS_SOLID to PS_NULL (other styles: NULL with ERROR_INVALID_PARAMETER). A
// width of 0 or less is 1 pixel; a styled pen wider than that draws solid,
// as GDI's. A pen draws the frame inside the shape's bounds, so a wide pen
// does not reach past them. A styled pen's pattern runs on from segment to
// segment of one figure (from its first point; a rectangle's from its top
// left corner, clockwise) and starts afresh with the next call; its gaps
// take the background colour when the background mode is OPAQUE and are
// left alone when it is TRANSPARENT. Rounded corners frame solid.
GDIP_API HPEN CreatePen(int iStyle, int cWidth, COLORREF color);

// Fills [left, right) x [top, bottom) with the brush; a rectangle whose right
// is not past its left (or bottom past its top) fills nothing. Non-zero on
// success.
GDIP_API int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
// ---- the focus rectangle: every second pixel of the rectangle's edge
// inverted (from its top left corner on), so a second call takes it away
GDIP_API BOOL DrawFocusRect(HDC hDC, const RECT* lprc);
// ----
GDIP_API BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);
// A rectangle with corners rounded by ellipses of width x height (limited to
// the rectangle's), edges normalised: the frame in the selected pen, the
// inside in the selected brush. With the null pen the shape is one pixel
// narrower and lower (right and bottom), as in GDI.
GDIP_API BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
// ---- outlines of rectangles
// The rectangle's edge one pixel wide in the brush, inside [left, right) x
// [top, bottom); a rectangle whose right is not past its left (or bottom
// past its top) draws nothing. Non-zero on success.
GDIP_API int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
// RoundRect without rounded corners.
GDIP_API BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
// ----
// ---- a closed polygon of cpt points (at least 2): the inside filled with
// the selected brush (even-odd, as ALTERNATE: every pixel whose point lies
// on or inside the outline, so outline and inside meet without a gap),
// then every edge drawn with the selected pen, both ends included. A pen
// wider than one pixel draws a square of its width around each pixel of an
// edge.
GDIP_API BOOL Polygon(HDC hdc, const POINT* apt, int cpt);
// The edges between consecutive points drawn with the selected pen, as
// Polygon draws its outline, without closing the figure.
GDIP_API BOOL Polyline(HDC hdc, const POINT* apt, int cpt);
// The raster operation of Polygon and Polyline: R2_COPYPEN puts the colour,
// R2_MERGEPEN ORs it into each pixel. Other modes are refused (0 and
// ERROR_INVALID_PARAMETER); the answer is the mode before.
enum : int { R2_COPYPEN = 13, R2_MERGEPEN = 15 };
GDIP_API int SetROP2(HDC hdc, int rop2);
GDIP_API int GetROP2(HDC hdc);
// ----

// Regions. The creators answer NULL with ERROR_INVALID_PARAMETER for
// coordinates outside the range, and ERROR_NOT_ENOUGH_MEMORY when the region
// would take too much memory.
GDIP_API HRGN CreateRectRgn(int x1, int y1, int x2, int y2);
GDIP_API HRGN CreateRectRgnIndirect(const RECT* lprect);
// The pixels whose centres lie inside the polygon (edges closed from the last
// point back to the first) under the fill mode. At least 2 points.
GDIP_API HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode);
// Sets hrgnDst (which may be either source) to the combination; hrgnSrc2 is
// not used for RGN_COPY. The type of the result, or ERROR.
GDIP_API int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
// The bounding box (all 0 for an empty region) and the region's type.
GDIP_API int GetRgnBox(HRGN hrgn, LPRECT lprc);
// With lpRgnData NULL: the bytes the data takes. Else writes the data when
// nCount bytes hold it and returns nCount; 0 when they do not.
GDIP_API DWORD GetRegionData(HRGN hrgn, DWORD nCount, LPRGNDATA lpRgnData);
// A region from nCount bytes of region data. The data is checked before
// use: at least the header, dwSize 32, iType RDH_RECTANGLES, nCount
// rectangles inside the bytes, each with left <= right and top <= bottom and
// within the coordinate range; failure gives NULL with
// ERROR_INVALID_PARAMETER. Empty rectangles add nothing; the header's
// nRgnSize and rcBound are not relied on. Only a null transformation is
// taken (ERROR_NOT_SUPPORTED otherwise).
GDIP_API HRGN ExtCreateRegion(const XFORM* lpx, DWORD nCount, const RGNDATA* lpData);

// Copies. Each is clipped to the destination bitmap (and BitBlt and
// StretchBlt to the source bitmap: what lies outside it is not drawn).
// Pixels are never anti-aliased; stretching picks the nearest source pixel
// (destination pixel i of n takes source pixel i * m / n), and a negative
// width or height mirrors.
GDIP_API BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
GDIP_API BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                         int wSrc, int hSrc, DWORD rop);
// Copies a rectangle of a packed DIB's rows (BI_RGB or BI_BITFIELDS, any
// depth SetDIBits takes) straight into the bitmap selected into hdc, in one
// pass and without a bitmap of its own. As on Windows, ySrc counts from the
// bottom row of a bottom-up DIB and from the top of a top-down one, and
// lpvBits holds scan lines StartScan .. StartScan + cLines only (counted the
// same way). Pixels are decoded as SetDIBits decodes them (alpha 0 but from
// 32-bit BI_RGB rows); what lies outside the DIB's lines or the destination
// is not drawn. Returns the rectangle's lines the DIB holds (also those the
// destination clips away), 0 on failure.
GDIP_API int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                               UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse);
namespace plat::gdi {
// SetDIBitsToDevice with every pixel drawn opaque (alpha 255), as a copy of
// an opaque picture through a 32-bit bitmap of its own puts it.
GDIP_API int SetOpaqueDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                     UINT StartScan, UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi,
                                     UINT ColorUse);
// Every AlphaBlend through Cairo, as before the unscaled blends were done
// in place (for comparing the two); answers the setting before.
GDIP_API bool UseCairoBlendsForTesting(bool use);
}  // namespace plat::gdi
// Source over destination with pre-multiplied colours: with AC_SRC_ALPHA,
// Dst = Src * SCA + Dst * (1 - SrcAlpha * SCA); without it the source is
// opaque, Dst = Src * SCA + Dst * (1 - SCA) (SCA = SourceConstantAlpha / 255).
// AC_SRC_ALPHA counts for 32-bit sources only. The source rectangle must lie
// inside the source bitmap and no size may be negative (FALSE with
// ERROR_INVALID_PARAMETER); the destination is clipped.
GDIP_API BOOL AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                         int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn);
