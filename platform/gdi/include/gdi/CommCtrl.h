#pragma once
// Image lists and icons. An image list holds images of one size (cx x cy)
// as 32-bit pixels, each with a mask when the list was made with ILC_MASK;
// an icon is a 32-bit colour picture with a mask. Both live in the drawing
// layer's handle table: stale, made-up or other kinds of handles make the
// calls fail (ERROR_INVALID_HANDLE; for icons GetIconInfo and DestroyIcon
// give ERROR_INVALID_CURSOR_HANDLE) and are never used.
//
// Masks travel as bitmaps of the same size: white (red, green and blue 255)
// marks a transparent pixel, anything else an opaque one, as a monochrome
// mask reads; masks handed out are white where transparent and black
// elsewhere. DestroyIcon (win32/Shell.h) destroys the icons made here: the
// layer installs itself as the shell's icon destroyer when it is loaded.
#include "gdi/GdiExport.h"
#include "gdi/WinGdi.h"
#include "ui/WinUser.h"

struct _IMAGELIST;
typedef struct _IMAGELIST* HIMAGELIST;

// ImageList_Create. The colour flags are taken; every list keeps 32-bit
// pixels, and only an ILC_COLOR32 list keeps the alpha byte (others store 0).
#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
#define ILC_COLORDDB 0x000000FE
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020

// ImageList_GetIcon: the image and its mask as they are.
#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001

// Image sizes of 1 to 32767 pixels; cInitial and cGrow only tell how memory
// might grow and are not relied on. NULL with ERROR_INVALID_PARAMETER for
// other sizes or flags of neither colour nor mask.
GDIP_API HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
GDIP_API BOOL ImageList_Destroy(HIMAGELIST himl);
// Adds width / cx images cut from the bitmap from the left (its top cy rows;
// rows it lacks are 0), with the mask's pixels at the same places as their
// masks (no mask, or a list without ILC_MASK: every pixel opaque). The index
// of the first image added, or -1 (ERROR_INVALID_PARAMETER when the bitmap
// is narrower than one image).
GDIP_API int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
GDIP_API int ImageList_GetImageCount(HIMAGELIST himl);
// ---- the size of the list's images (FALSE for no list)
GDIP_API BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
// ----
GDIP_API BOOL ImageList_RemoveAll(HIMAGELIST himl);
// A new icon of image i (ILD_NORMAL or ILD_TRANSPARENT): its colour pixels,
// black with alpha 0 where its mask is transparent, and its mask.
GDIP_API HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags);
// Puts the icon's picture and mask in place of image i, or after the last
// image for i -1, stretched to the list's size as StretchBlt's colour-on-
// colour mode does; the icon stays the caller's. The index of the image, or
// -1 (ERROR_INVALID_PARAMETER for an index outside the list).
GDIP_API int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon);

// Icons, in the 64-bit Windows layout.
typedef struct _ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
} ICONINFO, *PICONINFO;

static_assert(sizeof(ICONINFO) == 32);

// An icon (or cursor, fIcon FALSE) of the colour bitmap's size from copies
// of both bitmaps, which stay the caller's. Colour icons only: hbmColor is
// needed, and the mask must be at least as large. An icon's hot spot is its
// centre; a cursor's is the one given.
GDIP_API HICON CreateIconIndirect(PICONINFO piconinfo);
// Fills the record with new bitmaps the caller deletes: the colour pixels
// and the mask, each a 32-bit top-down DIB section.
GDIP_API BOOL GetIconInfo(HICON hIcon, PICONINFO piconinfo);

// ---- Icon files ----
#define LR_DEFAULTCOLOR 0x00000000
#define LR_LOADFROMFILE 0x00000010
#define LR_DEFAULTSIZE 0x00000040
#define LR_COPYFROMRESOURCE 0x00004000

// LoadImageW for icons: IMAGE_ICON (ui/WinCtrls.h) with LR_LOADFROMFILE,
// the name a Windows path (found without regard to case), of an icon file.
// The entry is chosen as Windows chooses it for cx x cy (0: the system's
// icon size with LR_DEFAULTSIZE, else the first entry's own size; see
// ReadIconFile in src/imagelist/IconFile.h) and the icon is made at that
// size; DestroyIcon frees it. LR_COPYFROMRESOURCE changes nothing: a file is
// always read afresh. NULL with ERROR_FILE_NOT_FOUND for a missing file,
// ERROR_INVALID_DATA for one that is no icon file or whose chosen entry is
// unreadable, ERROR_NOT_SUPPORTED for other types. Without LR_LOADFROMFILE
// the icon is the module's RT_GROUP_ICON resource of that name (win32/Resource.h),
// chosen and made the same way; not found: ERROR_RESOURCE_NAME_NOT_FOUND.
GDIP_API HANDLE LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad);

// ---- Drawing icons ----
#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008
#define DI_NOMIRROR 0x0010

// Draws the icon at (xLeft, yTop), stretched to cxWidth x cyWidth (0: the
// system's icon size with DI_DEFAULTSIZE, else the icon's own), onto the
// rectangle first filled with hbrFlickerFreeDraw when one is given.
// DI_NORMAL: an icon with alpha (any alpha byte not 0) is blended with its
// straight alpha (colours and the DC's alpha byte, source over); one
// without is copied where its mask is opaque. DI_IMAGE alone copies the
// colour pixels, DI_MASK alone the mask (white transparent, black opaque).
// istepIfAniCur is not used. FALSE with ERROR_INVALID_PARAMETER for flags
// with neither DI_IMAGE nor DI_MASK or a negative size.
// The icon at the system's icon size (DrawIconEx with DI_NORMAL | DI_DEFAULTSIZE).
GDIP_API BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
GDIP_API BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                         HBRUSH hbrFlickerFreeDraw, UINT diFlags);
