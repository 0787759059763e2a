#pragma once
// The small records that print template objects share: a colour as the
// renderers use it, the frame line, the background fill and the graphic of
// an overlay, a mask or a fill, the layout grid with its computed cells, and
// the rectangles and edges that lengths are kept in (floats in the
// document's template unit, PrintUnits.h).
//
// Colours stay the texts the template holds ("#000000", "rgba(...)");
// SPrintColor parses one where it is used. The binary forms (Store, Load)
// go through CRKFile, each opened by its version word 1 (read and not
// checked); they let the stream's exceptions pass to the caller.
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFile;

// A colour as 0xAARRGGBB; a text that does not parse gives opaque black.
struct SPrintColor {
  static SPrintColor FromText(const CString& text);
  DWORD ToArgb() const { return Argb; }
  BYTE Alpha() const { return static_cast<BYTE>(Argb >> 24); }

  DWORD Argb = 0xFF000000;
};

// Left, top, width and height.
struct SPrintRect {
  float X = 0.0f, Y = 0.0f, Width = 0.0f, Height = 0.0f;
  bool operator==(const SPrintRect&) const = default;
};

// Margins and paddings: left, top, right and bottom.
struct SPrintEdges {
  float Left = 0.0f, Top = 0.0f, Right = 0.0f, Bottom = 0.0f;
  bool operator==(const SPrintEdges&) const = default;
};

struct SPrintBorder {
  enum EType : int { eNone = 0, eSolid = 1 };
  void Store(CRKFile& file) const;  // version word, type, colour, width
  void Load(CRKFile& file);
  bool operator==(const SPrintBorder&) const = default;

  int Type = eNone;
  CString Color = u"#000000";
  float Width = 0.1f;
};

// The graphic of an overlay, a mask or a graphic fill.
struct SPrintOverlay {
  enum EType : int { eNone = 0, eOverlay = 1, eMask = 2, eAlpha = 3 };
  enum EAlign : int { eAlignCenter = 0, eAlignTile = 1, eAlignFit = 2, eAlignStretch = 3 };
  enum ERotate : int { eRotateNone = 0, eRotateCW = 1, eRotateCCW = 2, eRotateMatch = 3 };
  // Version word, type, align, rotate, opacity, scale, file name.
  void Store(CRKFile& file) const;
  void Load(CRKFile& file);
  bool operator==(const SPrintOverlay&) const = default;

  int Type = eNone;
  int Align = eAlignCenter;
  int Rotate = eRotateNone;
  float Opacity = 1.0f;
  float Scale = 1.0f;
  CString FileName;
};

// A container's background and a page's.
struct SPrintFill {
  enum EType : int { eNone = 0, eSolid = 1, eGraphic = 2, eGradientH = 3, eGradientV = 4 };
  void Reset() { *this = SPrintFill(); }
  // Version word, type, colour, the graphic's record, gradient from and to.
  void Store(CRKFile& file) const;
  void Load(CRKFile& file);
  bool operator==(const SPrintFill&) const = default;

  int Type = eNone;
  CString Color = u"rgba(0,255,255,255)";
  SPrintOverlay Graphic;
  CString GradientFrom = u"rgba(255,0,0,0)";
  CString GradientTo = u"rgba(255,255,255,255)";
};

// A layout grid: a page's own or the document's default one.
struct SPrintGrid {
  enum EFlags : DWORD { eFixedCellWidth = 1, eFixedCellHeight = 2 };
  // Version word, Flags, Rows, Columns, the spacings and the fixed cell sizes.
  void Store(CRKFile& file) const;
  void Load(CRKFile& file);
  bool operator==(const SPrintGrid&) const = default;

  DWORD Flags = 0;
  DWORD Rows = 1;
  DWORD Columns = 1;
  float RowSpacing = 0.0f;
  float ColSpacing = 0.0f;
  float CellWidth = 1.0f;   // with eFixedCellWidth
  float CellHeight = 1.0f;  // with eFixedCellHeight
};

// One cell of a computed grid (0-based row and column).
struct SPrintGridCell {
  int Row = 0;
  int Col = 0;
  float X = 0.0f, Y = 0.0f, Width = 0.0f, Height = 0.0f;
};
