#pragma once
// Enhanced metafiles as print overlays hold them: the file read and checked
// whole (every record's size and every count against the bytes, the
// header's size and record count against the file, the end record last),
// then played into a rectangle of a DC with the drawing calls of this layer.
// A file that fails a check does not open; a record of a kind not played
// here is passed over.
//
// Played: pens (solid, styled and null, simple and extended), solid and
// null brushes, fonts, stock objects, selection and deletion, polygons,
// polylines and Bezier curves (32- and 16-bit points, from the current
// position too; several polygons filled together), moves and lines,
// rectangles, rounded ones and ellipses, text colour and
// background colour and mode, wide-character text at its reference point
// by the text alignment (left, right or centre; top, bottom or baseline),
// paths (figures filled even-odd or by winding, stroked, or both), world
// transforms (set, modified, reset), mapping modes with their window and
// viewport origins and extents (set and scaled), clipping to rectangles and regions
// (intersected, excluded, selected; exact to their pixels), device-
// independent bitmaps copied or stretched into a rectangle (SRCCOPY; without
// a bitmap, the brush, black or white filling it), and saving and
// restoring of selection, transforms and clip. The picture's frame is mapped
// onto the rectangle. Under a turning transform rectangles and ellipses
// turn, while texts and bitmaps keep upright at their turned corner points.
// Clipping to a path, arcs, chords and pies, other raster operations,
// pattern and hatched brushes of the picture and palettes are passed over.
#include "gdi/GdiExport.h"
#include "gdi/WinGdi.h"

typedef struct _RECTL {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECTL;
typedef struct tagSIZEL {
  LONG cx;
  LONG cy;
} SIZEL;

struct HENHMETAFILE__;
typedef HENHMETAFILE__* HENHMETAFILE;

typedef struct tagENHMETAHEADER {
  DWORD iType;
  DWORD nSize;
  RECTL rclBounds;
  RECTL rclFrame;
  DWORD dSignature;
  DWORD nVersion;
  DWORD nBytes;
  DWORD nRecords;
  WORD nHandles;
  WORD sReserved;
  DWORD nDescription;
  DWORD offDescription;
  DWORD nPalEntries;
  SIZEL szlDevice;
  SIZEL szlMillimeters;
} ENHMETAHEADER;

#define EMR_HEADER 1
#define EMR_POLYBEZIER 2
#define EMR_POLYGON 3
#define EMR_POLYLINE 4
#define EMR_POLYBEZIERTO 5
#define EMR_POLYLINETO 6
#define EMR_POLYPOLYLINE 7
#define EMR_POLYPOLYGON 8
#define EMR_SETWINDOWEXTEX 9
#define EMR_SETWINDOWORGEX 10
#define EMR_SETVIEWPORTEXTEX 11
#define EMR_SETVIEWPORTORGEX 12
#define EMR_EOF 14
#define EMR_SETMAPMODE 17
#define EMR_SETBKMODE 18
#define EMR_SETPOLYFILLMODE 19
#define EMR_SETTEXTALIGN 22
#define EMR_SETTEXTCOLOR 24
#define EMR_SETBKCOLOR 25
#define EMR_MOVETOEX 27
#define EMR_EXCLUDECLIPRECT 29
#define EMR_INTERSECTCLIPRECT 30
#define EMR_SCALEVIEWPORTEXTEX 31
#define EMR_SCALEWINDOWEXTEX 32
#define EMR_SAVEDC 33
#define EMR_RESTOREDC 34
#define EMR_SETWORLDTRANSFORM 35
#define EMR_MODIFYWORLDTRANSFORM 36
#define EMR_SELECTOBJECT 37
#define EMR_CREATEPEN 38
#define EMR_CREATEBRUSHINDIRECT 39
#define EMR_DELETEOBJECT 40
#define EMR_ELLIPSE 42
#define EMR_RECTANGLE 43
#define EMR_ROUNDRECT 44
#define EMR_LINETO 54
#define EMR_BEGINPATH 59
#define EMR_ENDPATH 60
#define EMR_CLOSEFIGURE 61
#define EMR_FILLPATH 62
#define EMR_STROKEANDFILLPATH 63
#define EMR_STROKEPATH 64
#define EMR_ABORTPATH 68
#define EMR_EXTSELECTCLIPRGN 75
#define EMR_BITBLT 76
#define EMR_STRETCHBLT 77
#define EMR_STRETCHDIBITS 81
#define EMR_EXTCREATEFONTINDIRECTW 82
#define EMR_EXTTEXTOUTW 84
#define EMR_POLYBEZIER16 85
#define EMR_POLYGON16 86
#define EMR_POLYLINE16 87
#define EMR_POLYBEZIERTO16 88
#define EMR_POLYLINETO16 89
#define EMR_POLYPOLYLINE16 90
#define EMR_POLYPOLYGON16 91
#define EMR_EXTCREATEPEN 95
// Mapping modes of the picture's page: its units as the reference device's
// pixels, tenths and hundredths of millimetres, hundredths and thousandths
// of inches, twips (y upward in these), or a window mapped onto a viewport
// keeping its aspect or not.
#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8
// Where a text's reference point lies: left, right or centre, and top,
// bottom or baseline.
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
// How EMR_MODIFYWORLDTRANSFORM combines its transform with the current one.
#define MWT_IDENTITY 1
#define MWT_LEFTMULTIPLY 2
#define MWT_RIGHTMULTIPLY 3
#define MWT_SET 4
#define ENHMETA_SIGNATURE 0x464D4520

// The file's metafile, or NULL (ERROR_INVALID_DATA for one that fails a
// check, ERROR_FILE_NOT_FOUND for a file that does not read).
GDIP_API HENHMETAFILE GetEnhMetaFileW(LPCWSTR lpName);
// The same from bytes in memory (copied).
GDIP_API HENHMETAFILE SetEnhMetaFileBits(UINT nSize, const BYTE* pb);
// With lpEnhMetaHeader NULL the size of the header; else copies up to nSize
// bytes of it. 0 for a handle that is not an open metafile.
GDIP_API UINT GetEnhMetaFileHeader(HENHMETAFILE hemf, UINT nSize, ENHMETAHEADER* lpEnhMetaHeader);
// Plays the records with the picture's frame mapped onto the rectangle; the
// DC's selection, text colour and background mode are as before after it.
GDIP_API BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE hmf, const RECT* lprect);
GDIP_API BOOL DeleteEnhMetaFile(HENHMETAFILE hmf);
