#pragma once
// Enhanced metafiles as print overlays hold them: the file read and checked
// whole (every record's size and every count against the bytes, the
// header's size and record count against the file, the end record last),
// then played into a rectangle of a DC with the drawing calls of this layer.
// A file that fails a check does not open; a record of a kind not played
// here is passed over.
//
// Played: pens, solid and null brushes, fonts, stock objects, selection and
// deletion, polygons and polylines (32- and 16-bit points), rectangles,
// ellipses, text colour and background mode, wide-character text at its
// reference point (top left), saving and restoring of the selection. The
// picture's frame is mapped onto the rectangle; transforms, paths, clipping
// and bitmaps in records are not played.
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
#define EMR_POLYGON 3
#define EMR_POLYLINE 4
#define EMR_EOF 14
#define EMR_SETBKMODE 18
#define EMR_SETTEXTCOLOR 24
#define EMR_SAVEDC 33
#define EMR_RESTOREDC 34
#define EMR_SELECTOBJECT 37
#define EMR_CREATEPEN 38
#define EMR_CREATEBRUSHINDIRECT 39
#define EMR_DELETEOBJECT 40
#define EMR_ELLIPSE 42
#define EMR_RECTANGLE 43
#define EMR_EXTCREATEFONTINDIRECTW 82
#define EMR_EXTTEXTOUTW 84
#define EMR_POLYGON16 86
#define EMR_POLYLINE16 87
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
