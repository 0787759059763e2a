#pragma once
// The vector-drawing layer the annotations draw and hit-test through:
// graphics over a DC or a 32-bit bitmap, matrices, paths with their point
// types, pens and solid brushes. Coordinates and results answer as the
// GDI+ API defines them; drawing itself goes through Cairo inside the layer.
// Every object keeps the status of its last failed call (GetLastStatus reads
// and clears it); a failed call changes nothing.
#include <memory>
#include <string>
#include <vector>

#include "gdi/GdiExport.h"
#include "win32/GdiPlusTypes.h"
#include "win32/WinTypes.h"

struct HDC__;
typedef HDC__* HDC;

namespace plat::gdi {
class Bitmap;
}

namespace Gdiplus {

enum Status {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
  PropertyNotFound = 19,
  PropertyNotSupported = 20,
};

// ---- start-up -------------------------------------------------------------

struct GdiplusStartupInput {
  UINT GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = FALSE;
  BOOL SuppressExternalCodecs = FALSE;
};

struct GdiplusStartupOutput {
  void* NotificationHook = nullptr;
  void* NotificationUnhook = nullptr;
};

// Versions 1 to 3 are accepted; each start-up gives its own token.
GDIP_API Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
GDIP_API void GdiplusShutdown(ULONG_PTR token);

// ---- enumerations -----------------------------------------------------------

enum MatrixOrder { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };
enum FillMode { FillModeAlternate = 0, FillModeWinding = 1 };

enum SmoothingMode {
  SmoothingModeInvalid = -1,
  SmoothingModeDefault = 0,
  SmoothingModeHighSpeed = 1,
  SmoothingModeHighQuality = 2,
  SmoothingModeNone = 3,
  SmoothingModeAntiAlias = 4,
  SmoothingModeAntiAlias8x8 = 5,
};

enum DashStyle {
  DashStyleSolid = 0,
  DashStyleDash = 1,
  DashStyleDot = 2,
  DashStyleDashDot = 3,
  DashStyleDashDotDot = 4,
  DashStyleCustom = 5,
};

enum LineCap {
  LineCapFlat = 0,
  LineCapSquare = 1,
  LineCapRound = 2,
  LineCapTriangle = 3,
  LineCapNoAnchor = 0x10,
  LineCapSquareAnchor = 0x11,
  LineCapRoundAnchor = 0x12,
  LineCapDiamondAnchor = 0x13,
  LineCapArrowAnchor = 0x14,
  LineCapCustom = 0xff,
  LineCapAnchorMask = 0xf0,
};

enum DashCap { DashCapFlat = 0, DashCapRound = 2, DashCapTriangle = 3 };

enum PathPointType : BYTE {
  PathPointTypeStart = 0,
  PathPointTypeLine = 1,
  PathPointTypeBezier = 3,
  PathPointTypePathTypeMask = 0x07,
  PathPointTypeDashMode = 0x10,
  PathPointTypePathMarker = 0x20,
  PathPointTypeCloseSubpath = 0x80,
  PathPointTypeBezier3 = 3,
};

enum BrushType { BrushTypeSolidColor = 0 };

enum ImageLockMode { ImageLockModeRead = 1, ImageLockModeWrite = 2, ImageLockModeUserInputBuf = 4 };

typedef INT PixelFormat;
constexpr PixelFormat PixelFormat32bppRGB = 0x00022009;
constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;
constexpr PixelFormat PixelFormat32bppPARGB = 0x000E200B;

typedef UINT GraphicsState;

// An integer rectangle, as bitmap locks take it.
class Rect {
 public:
  constexpr Rect() : X(0), Y(0), Width(0), Height(0) {}
  constexpr Rect(INT x, INT y, INT width, INT height) : X(x), Y(y), Width(width), Height(height) {}
  INT X;
  INT Y;
  INT Width;
  INT Height;
};

struct BitmapData {
  UINT Width;
  UINT Height;
  INT Stride;
  Gdiplus::PixelFormat PixelFormat;
  void* Scan0;
  UINT_PTR Reserved;
};

// ---- matrices ---------------------------------------------------------------

// An affine transform of row vectors: (x, y) becomes
// (x m11 + y m21 + dx, x m12 + y m22 + dy). Prepending an operation makes it
// act before the matrix, appending after it. Non-finite arguments fail with
// InvalidParameter; singular matrices are allowed (they do not invert).
class GDIP_API Matrix {
 public:
  Matrix() = default;
  Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);

  Matrix* Clone() const;
  Status GetElements(REAL* m) const;
  Status SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
  REAL OffsetX() const { return m_e[4]; }
  REAL OffsetY() const { return m_e[5]; }
  Status Reset();

  Status Multiply(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
  Status Translate(REAL offsetX, REAL offsetY, MatrixOrder order = MatrixOrderPrepend);
  Status Scale(REAL scaleX, REAL scaleY, MatrixOrder order = MatrixOrderPrepend);
  // Degrees, clockwise on a screen whose y axis points down.
  Status Rotate(REAL angle, MatrixOrder order = MatrixOrderPrepend);
  Status RotateAt(REAL angle, const PointF& center, MatrixOrder order = MatrixOrderPrepend);
  Status Invert();

  Status TransformPoints(PointF* pts, INT count = 1) const;
  Status TransformVectors(PointF* pts, INT count = 1) const;

  BOOL IsIdentity() const;
  BOOL IsInvertible() const;
  BOOL Equals(const Matrix* matrix) const;
  Status GetLastStatus() const;

 private:
  Status Fail(Status status) const;
  Status Combine(const double* t, MatrixOrder order);

  REAL m_e[6] = {1, 0, 0, 1, 0, 0};
  mutable Status m_lastStatus = Ok;
};

// ---- pens and brushes -------------------------------------------------------

class GDIP_API Brush {
 public:
  virtual ~Brush() = default;
  virtual Brush* Clone() const = 0;
  BrushType GetType() const { return m_type; }
  Status GetLastStatus() const;

 protected:
  explicit Brush(BrushType type) : m_type(type) {}
  Status Fail(Status status) const;

 private:
  BrushType m_type;
  mutable Status m_lastStatus = Ok;
};

class GDIP_API SolidBrush : public Brush {
 public:
  explicit SolidBrush(const Color& color) : Brush(BrushTypeSolidColor), m_color(color) {}
  Brush* Clone() const override;
  Status GetColor(Color* color) const;
  Status SetColor(const Color& color);

 private:
  Color m_color;
};

// A pen's width is in world units; a width of 0 or below draws the thinnest
// line the device has, one pixel whatever the transform. Dash lengths and
// the dash offset count in pen widths.
class GDIP_API Pen {
 public:
  explicit Pen(const Color& color, REAL width = 1.0f);

  Pen* Clone() const;
  Status GetColor(Color* color) const;
  Status SetColor(const Color& color);
  REAL GetWidth() const { return m_width; }
  Status SetWidth(REAL width);

  DashStyle GetDashStyle() const { return m_dashStyle; }
  Status SetDashStyle(DashStyle dashStyle);
  REAL GetDashOffset() const { return m_dashOffset; }
  Status SetDashOffset(REAL dashOffset);
  // The pattern of the dash style (or the custom one), in pen widths.
  INT GetDashPatternCount() const { return static_cast<INT>(m_pattern.size()); }
  Status GetDashPattern(REAL* dashArray, INT count) const;
  Status SetDashPattern(const REAL* dashArray, INT count);

  LineCap GetStartCap() const { return m_startCap; }
  LineCap GetEndCap() const { return m_endCap; }
  DashCap GetDashCap() const { return m_dashCap; }
  Status SetStartCap(LineCap cap);
  Status SetEndCap(LineCap cap);
  Status SetDashCap(DashCap cap);
  Status SetLineCap(LineCap startCap, LineCap endCap, DashCap dashCap);

  Status GetLastStatus() const;

 private:
  Status Fail(Status status) const;

  Color m_color;
  REAL m_width;
  DashStyle m_dashStyle = DashStyleSolid;
  REAL m_dashOffset = 0;
  std::vector<REAL> m_pattern;
  LineCap m_startCap = LineCapFlat;
  LineCap m_endCap = LineCapFlat;
  DashCap m_dashCap = DashCapFlat;
  mutable Status m_lastStatus = Ok;
};

// ---- fonts and string formats ----------------------------------------------

enum FontStyle {
  FontStyleRegular = 0,
  FontStyleBold = 1,
  FontStyleItalic = 2,
  FontStyleBoldItalic = 3,
  FontStyleUnderline = 4,
  FontStyleStrikeout = 8,
};

enum Unit {
  UnitWorld = 0,
  UnitDisplay = 1,
  UnitPixel = 2,
  UnitPoint = 3,
  UnitInch = 4,
  UnitDocument = 5,
  UnitMillimeter = 6,
};

enum StringAlignment { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };

// Flags are kept as given; the layout acts on NoWrap (one line per
// paragraph, not wrapped at the rectangle's width).
enum StringFormatFlags {
  StringFormatFlagsDirectionRightToLeft = 0x0001,
  StringFormatFlagsDirectionVertical = 0x0002,
  StringFormatFlagsNoFitBlackBox = 0x0004,
  StringFormatFlagsDisplayFormatControl = 0x0020,
  StringFormatFlagsNoFontFallback = 0x0400,
  StringFormatFlagsMeasureTrailingSpaces = 0x0800,
  StringFormatFlagsNoWrap = 0x1000,
  StringFormatFlagsLineLimit = 0x2000,
  StringFormatFlagsNoClip = 0x4000,
};

typedef WORD LANGID;

class FontFamily;
class Graphics;

// The font families installed on the machine (fontconfig's list).
class GDIP_API FontCollection {
 public:
  virtual ~FontCollection() = default;
  INT GetFamilyCount() const;
  // Up to numSought families, in name order.
  Status GetFamilies(INT numSought, FontFamily* gpfamilies, INT* numFound) const;
  Status GetLastStatus() const;

 protected:
  Status Fail(Status status) const;
  mutable Status m_lastStatus = Ok;
};

class GDIP_API InstalledFontCollection : public FontCollection {};

// A family found among the installed fonts by its exact name (any case), or
// through a small table of Windows faces and the installed fonts that stand
// in for them ("Tahoma" and "Verdana": DejaVu Sans; "Arial": Liberation
// Sans; "Times New Roman": Liberation Serif; "Courier New": Liberation
// Mono). A family found nowhere is not available: its status is
// FontFamilyNotFound and text in it adds nothing to a path. Metrics are in
// design units of the regular face.
class GDIP_API FontFamily {
 public:
  FontFamily() = default;
  explicit FontFamily(const WCHAR* name, const FontCollection* fontCollection = nullptr);

  FontFamily* Clone() const;
  // The name as asked for.
  Status GetFamilyName(WCHAR name[32], LANGID language = 0) const;
  BOOL IsAvailable() const { return !m_resolved.empty(); }
  WORD GetEmHeight(INT style) const;
  WORD GetCellAscent(INT style) const;
  WORD GetCellDescent(INT style) const;
  WORD GetLineSpacing(INT style) const;
  Status GetLastStatus() const;

  // The layer's own access: the installed family's name (UTF-8), empty when
  // not available.
  const std::string& InstalledName() const { return m_resolved; }

 private:
  friend class FontCollection;
  friend class Font;
  Status Fail(Status status) const;
  struct Metrics {
    WORD em = 0, ascent = 0, descent = 0, spacing = 0;
  };
  Metrics MetricsOf(INT style) const;

  std::u16string m_name;
  std::string m_resolved;
  mutable Status m_lastStatus = Ok;
};

class GDIP_API Font {
 public:
  Font(const FontFamily* family, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint);
  Font(const WCHAR* familyName, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint,
       const FontCollection* fontCollection = nullptr);

  Font* Clone() const;
  Status GetFamily(FontFamily* family) const;
  REAL GetSize() const { return m_size; }
  INT GetStyle() const { return m_style; }
  Unit GetUnit() const { return m_unit; }
  BOOL IsAvailable() const { return m_family.IsAvailable(); }
  // The line spacing in pixels at the graphics' vertical resolution (a
  // null graphics: 96 DPI), or at the given resolution.
  REAL GetHeight(const Graphics* graphics) const;
  REAL GetHeight(REAL dpi) const;
  Status GetLastStatus() const;

 private:
  Status Fail(Status status) const;
  void Check();

  FontFamily m_family;
  REAL m_size;
  INT m_style;
  Unit m_unit;
  mutable Status m_lastStatus = Ok;
};

class GDIP_API StringFormat {
 public:
  explicit StringFormat(INT formatFlags = 0, LANGID language = 0) : m_flags(formatFlags), m_language(language) {}
  explicit StringFormat(const StringFormat* format);

  StringFormat* Clone() const;
  INT GetFormatFlags() const { return m_flags; }
  Status SetFormatFlags(INT flags);
  LANGID GetLanguage() const { return m_language; }
  StringAlignment GetAlignment() const { return m_alignment; }
  Status SetAlignment(StringAlignment align);
  StringAlignment GetLineAlignment() const { return m_lineAlignment; }
  Status SetLineAlignment(StringAlignment align);
  Status GetLastStatus() const;

 private:
  Status Fail(Status status) const;

  INT m_flags;
  LANGID m_language;
  StringAlignment m_alignment = StringAlignmentNear;
  StringAlignment m_lineAlignment = StringAlignmentNear;
  mutable Status m_lastStatus = Ok;
};

// ---- paths ------------------------------------------------------------------

class Graphics;

// Figures of lines and cubic Bezier curves kept as GDI+ keeps them: one
// point per vertex or control point with its type byte (start, line,
// Bezier, the close flag on a closed figure's last point). Rectangles,
// ellipses and polygons always begin figures of their own and close them;
// lines and Bezier chains continue an open figure.
class GDIP_API GraphicsPath {
 public:
  explicit GraphicsPath(FillMode fillMode = FillModeAlternate) : m_fillMode(fillMode) {}

  GraphicsPath* Clone() const;
  Status Reset();
  FillMode GetFillMode() const { return m_fillMode; }
  Status SetFillMode(FillMode fillMode);

  Status StartFigure();
  Status CloseFigure();
  Status AddLine(const PointF& pt1, const PointF& pt2);
  Status AddLine(REAL x1, REAL y1, REAL x2, REAL y2);
  Status AddLines(const PointF* points, INT count);
  Status AddBezier(const PointF& pt1, const PointF& pt2, const PointF& pt3, const PointF& pt4);
  // 1 + 3n points: a start point, then two control points and an end point per curve.
  Status AddBeziers(const PointF* points, INT count);
  Status AddRectangle(const RectF& rect);
  // Four Bezier arcs, clockwise from the middle of the right side.
  Status AddEllipse(const RectF& rect);
  Status AddEllipse(REAL x, REAL y, REAL width, REAL height);
  // At least three points.
  Status AddPolygon(const PointF* points, INT count);
  // The outlines of the text (length -1: up to its terminating zero) in the
  // family and style at emSize world units to the em, each glyph contour a
  // closed figure. The lines wrap at words within the rectangle's width
  // (unless the format says NoWrap) and are placed by the format's
  // alignment across and its line alignment down; a rectangle of no width
  // or height places the text about its corner by those alignments.
  Status AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                   const RectF& layoutRect, const StringFormat* format);
  Status AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                   const PointF& origin, const StringFormat* format);

  Status Transform(const Matrix* matrix);
  // The bounds of the points (control points included) after the matrix;
  // with a pen, grown to hold the path as the pen strokes it (joins, ends
  // and anchor caps), which may be more than it needs.
  Status GetBounds(RectF* bounds, const Matrix* matrix = nullptr, const Pen* pen = nullptr) const;
  // Whether the point lies in the filled area (under the path's fill mode).
  BOOL IsVisible(REAL x, REAL y, const Graphics* g = nullptr) const;
  BOOL IsVisible(const PointF& point, const Graphics* g = nullptr) const;
  // Whether the point lies on the outline as the pen would stroke it (width,
  // dashes; a width of 0 or below counts as 1).
  BOOL IsOutlineVisible(REAL x, REAL y, const Pen* pen, const Graphics* g = nullptr) const;
  BOOL IsOutlineVisible(const PointF& point, const Pen* pen, const Graphics* g = nullptr) const;

  INT GetPointCount() const { return static_cast<INT>(m_points.size()); }
  Status GetPathPoints(PointF* points, INT count) const;
  Status GetPathTypes(BYTE* types, INT count) const;
  Status GetLastPoint(PointF* lastPoint) const;
  Status GetLastStatus() const;

  // The layer's own access for drawing.
  const std::vector<PointF>& Points() const { return m_points; }
  const std::vector<BYTE>& Types() const { return m_types; }

 private:
  Status Fail(Status status) const;
  // Appends points, the first as a start or (continuing an open figure) a line.
  void Append(const PointF* points, INT count, BYTE type, bool newFigure, bool close);

  std::vector<PointF> m_points;
  std::vector<BYTE> m_types;
  FillMode m_fillMode;
  bool m_figureOpen = false;  // the last figure takes further lines and curves
  mutable Status m_lastStatus = Ok;
};

// ---- images -----------------------------------------------------------------

// An image read from a file: PNG, JPEG, GIF (its first frame), TIFF (its
// first page) and BMP, checked before any pixel is allocated. A file that
// cannot be read still gives an object: its status says why (FileNotFound,
// UnknownImageFormat for a damaged file or one of another format, metafiles
// included; OutOfMemory), it has no size and draws nothing.
class GDIP_API Image {
 public:
  explicit Image(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
  static Image* FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
  virtual ~Image();
  // The picture's rectangle in pixels.
  Status GetBounds(RectF* srcRect, Unit* srcUnit) const;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  UINT GetWidth() const;
  UINT GetHeight() const;
  PixelFormat GetPixelFormat() const { return m_format; }
  REAL GetHorizontalResolution() const { return 96.0f; }
  REAL GetVerticalResolution() const { return 96.0f; }
  Status GetLastStatus() const;

  // The layer's own access for drawing: null when the image could not be made.
  const std::shared_ptr<plat::gdi::Bitmap>& Surface() const { return m_surface; }

 protected:
  Image() = default;
  Status Fail(Status status) const;

  std::shared_ptr<plat::gdi::Bitmap> m_surface;
  PixelFormat m_format = PixelFormat32bppARGB;
  mutable Status m_lastStatus = Ok;
};

// A bitmap of 32-bit pixels (with alpha, pre-multiplied or without alpha),
// transparent black when made.
class GDIP_API Bitmap : public Image {
 public:
  Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
  ~Bitmap() override;

  Status GetPixel(INT x, INT y, Color* color) const;
  Status SetPixel(INT x, INT y, const Color& color);
  // Copies the rectangle into a buffer of the asked 32-bit format; UnlockBits
  // writes it back when the lock was taken for writing.
  Status LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* lockedBitmapData);
  Status UnlockBits(BitmapData* lockedBitmapData);

 private:
  struct Lock;
  std::unique_ptr<Lock> m_lock;
};

// ---- image attributes -------------------------------------------------------

// A colour transform of row vectors (r, g, b, a, 1) with components in 0..1:
// the fifth row adds offsets.
struct ColorMatrix {
  REAL m[5][5];
};

enum ColorMatrixFlags { ColorMatrixFlagsDefault = 0, ColorMatrixFlagsSkipGrays = 1, ColorMatrixFlagsAltGray = 2 };

enum ColorAdjustType {
  ColorAdjustTypeDefault = 0,
  ColorAdjustTypeBitmap = 1,
  ColorAdjustTypeBrush = 2,
  ColorAdjustTypePen = 3,
  ColorAdjustTypeText = 4,
  ColorAdjustTypeCount = 5,
};

// How DrawImage treats the picture's colours: a colour matrix applied to
// every pixel (without pre-multiplied alpha) before it is drawn. Only the
// default flags and the default and bitmap kinds are drawn with; others
// fail with NotImplemented.
class GDIP_API ImageAttributes {
 public:
  ImageAttributes() = default;
  ImageAttributes* Clone() const;
  Status SetColorMatrix(const ColorMatrix* colorMatrix, ColorMatrixFlags mode = ColorMatrixFlagsDefault,
                        ColorAdjustType type = ColorAdjustTypeDefault);
  Status ClearColorMatrix(ColorAdjustType type = ColorAdjustTypeDefault);
  Status GetLastStatus() const;

  // The layer's own access: null when no matrix is set.
  const ColorMatrix* Matrix() const { return m_hasMatrix ? &m_matrix : nullptr; }

 private:
  Status Fail(Status status) const;

  ColorMatrix m_matrix{};
  bool m_hasMatrix = false;
  mutable Status m_lastStatus = Ok;
};

// ---- graphics ---------------------------------------------------------------

// Draws on the bitmap behind a DC (the DC's selected bitmap, a window's
// surface, the screen) or on a Bitmap. The world transform maps world
// coordinates to device pixels whose centres lie on integer coordinates.
// The default smoothing draws without anti-aliasing; the high-quality and
// anti-alias modes smooth edges. Calls with non-finite coordinates, or
// transforms that would become singular, fail with InvalidParameter and
// leave the graphics as it was.
class GDIP_API Graphics {
 public:
  explicit Graphics(HDC hdc);
  explicit Graphics(Image* image);
  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;
  static Graphics* FromHDC(HDC hdc);
  static Graphics* FromImage(Image* image);

  Status SetTransform(const Matrix* matrix);
  Status GetTransform(Matrix* matrix) const;
  Status ResetTransform();
  Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
  Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
  Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
  Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);

  // Keeps the transform and smoothing mode; Restore returns to a kept state
  // and forgets it and every state kept after it.
  GraphicsState Save();
  Status Restore(GraphicsState state);

  Status SetSmoothingMode(SmoothingMode mode);
  SmoothingMode GetSmoothingMode() const;
  REAL GetDpiX() const;
  REAL GetDpiY() const;

  Status FillPath(const Brush* brush, const GraphicsPath* path);
  Status DrawPath(const Pen* pen, const GraphicsPath* path);
  Status FillRectangle(const Brush* brush, const RectF& rect);
  Status FillRectangle(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
  Status DrawRectangle(const Pen* pen, const RectF& rect);
  Status DrawRectangle(const Pen* pen, REAL x, REAL y, REAL width, REAL height);
  Status FillEllipse(const Brush* brush, const RectF& rect);
  Status FillEllipse(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
  Status DrawEllipse(const Pen* pen, const RectF& rect);
  Status DrawEllipse(const Pen* pen, REAL x, REAL y, REAL width, REAL height);
  Status DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
  Status DrawLine(const Pen* pen, const PointF& pt1, const PointF& pt2);
  // The source rectangle of the image (in pixels: the only unit taken)
  // scaled into the destination under the world transform, its colours
  // through the attributes' matrix. Edges are smoothed under the smoothing
  // mode; an image drawn unscaled at whole coordinates covers whole pixels.
  Status DrawImage(Image* image, const RectF& destRect, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight,
                   Unit srcUnit, const ImageAttributes* imageAttributes = nullptr);
  Status DrawImage(Image* image, const RectF& destRect);
  Status DrawImage(Image* image, REAL x, REAL y, REAL width, REAL height);

  Status GetLastStatus() const;

 private:
  struct Impl;
  Status Fail(Status status) const;
  Status Apply(const Matrix& next);

  std::unique_ptr<Impl> m_impl;
  mutable Status m_lastStatus = Ok;
};

// Pango's own ink extents of the text in the family at emSize, laid out
// from the origin (wrapped at width when above 0), as witness for tests.
GDIP_API RectF TextInkExtentsForTesting(const std::u16string& text, const FontFamily& family, INT style, REAL emSize,
                                        REAL width);

// Writes the bitmap as a PNG file at a Windows path, for tests to look at.
GDIP_API Status SaveAsPngForTesting(const Bitmap& bitmap, const std::u16string& windowsPath);

}  // namespace Gdiplus
