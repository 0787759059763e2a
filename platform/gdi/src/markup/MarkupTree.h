#pragma once
// What the markup engine keeps of an element: its kind, the properties the
// text set (lengths already scaled to pixels of the context), the elements
// it holds and the state measuring and arranging leave behind. Parsing is
// MarkupParser.cpp, values MarkupValues.cpp, layout MarkupLayout.cpp and
// MarkupText.cpp, drawing MarkupRender.cpp, the mouse MarkupContext.cpp.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gdi/XTPMarkup.h"
#include "objects/GdiObjects.h"

namespace plat::gdi::markup {

enum class Kind {
  TextBlock, Border, StackPanel, WrapPanel, Grid, Page, ScrollViewer, Image, Rectangle, CheckBox, Button,
  Run, Span, Bold, Italic, Underline, Hyperlink, LineBreak,
};

inline bool IsInline(Kind kind) { return kind >= Kind::Run; }

struct Brush {
  enum class Type { Solid, Linear } type = Type::Solid;
  uint32_t argb = 0xFF000000;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 1;  // a linear brush's points, relative to the box
  std::vector<std::pair<double, uint32_t>> stops;  // offset and colour
};

struct Thickness {
  double left = 0, top = 0, right = 0, bottom = 0;
  double Width() const { return left + right; }
  double Height() const { return top + bottom; }
};

struct GridLength {
  enum class Unit { Auto, Star, Pixel } unit = Unit::Star;
  double value = 1;
};

enum class Align { Stretch, Start, Center, End };
// Where an inline's baseline sits against its line's.
enum class Baseline { Base, Subscript, Superscript };
enum class Visibility { Visible, Hidden, Collapsed };

constexpr double kUnset = std::numeric_limits<double>::quiet_NaN();
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

struct TextLayout;
struct TextLayoutFree {
  void operator()(TextLayout* layout) const noexcept;
};
struct KeptArrangement;
struct KeptDrawing;

// What a text sets on an element, by its attributes and styles; a style's
// trigger keeps a second set for while the pointer is over the element.
struct ElementProperties {
  std::optional<Brush> background, foreground, borderBrush, fill;
  Thickness margin, padding, borderThickness;
  double cornerRadius = 0;
  std::optional<double> fontSize;   // pixels
  std::optional<int> fontWeight;    // Pango's weights
  std::optional<bool> italic;
  std::optional<std::string> fontFamily;  // as installed
  std::optional<bool> underline, strikethrough;  // text decorations
  std::optional<Baseline> baseline;               // an inline's, the nearest one around a run wins
  bool wrap = false;
  bool trimming = false;
  PangoAlignment textAlignment = PANGO_ALIGN_LEFT;
  Align horizontal = Align::Stretch, vertical = Align::Stretch;
  bool horizontalOrientation = false;
  double width = kUnset, height = kUnset;
  double minWidth = 0, maxWidth = kUnbounded, minHeight = 0, maxHeight = kUnbounded;
  std::optional<UINT> source;                  // a picture of the image manager
  std::shared_ptr<cairo_surface_t> picture;    // or one read from a file
  bool stretchNone = false;  // Stretch="None": the picture keeps its own size
  CString tag, name, toolTip;
  bool handCursor = false;
  Visibility visibility = Visibility::Visible;
  int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
  std::vector<GridLength> rows, columns;
  std::u16string onLeftDown, onLeftUp, onRightDown, onRightUp, onClick;
  bool checked = false;
  bool scrollsVertically = true;
};

struct ElementData : ElementProperties {
  Kind kind = Kind::Run;
  CXTPMarkupInputElement* self = nullptr;
  CXTPMarkupInputElement* parent = nullptr;
  CXTPMarkupContext* context = nullptr;
  std::vector<std::unique_ptr<CXTPMarkupInputElement>> children;  // panels' elements, texts' inlines
  std::u16string text;                                             // a run's text
  std::unique_ptr<ElementProperties> hover;  // while the pointer is over it (a style's trigger)

  // ---- layout state
  CSize desired;
  CRect final;                  // the element's box, inside its margin
  std::vector<int> rowSizes, columnSizes;  // a grid's arranged tracks
  int verticalOffset = 0;       // a scroll viewer's
  int extentHeight = 0;         // a scroll viewer's content height
  std::unique_ptr<TextLayout, TextLayoutFree> layout;  // a text block's
  // A root's last measure and arrangement by XTPMarkupRenderElement, with
  // what they were made for (MarkupContext.cpp).
  std::shared_ptr<KeptArrangement> kept;
  // A root's last drawings under that arrangement, while the drawing
  // thread's ledger keeps them (MarkupContext.cpp).
  std::vector<std::weak_ptr<KeptDrawing>> drawings;

  CXTPMarkupUIElement* Element() const { return static_cast<CXTPMarkupUIElement*>(self); }
};

inline ElementData& DataOf(CXTPMarkupInputElement* element) { return element->Data(); }

// The properties in force: the hover set while the pointer is over the
// element or anything inside it.
const ElementProperties& PropsOf(const ElementData& e);

// The state of one measuring or drawing: the DC's font (the text's
// default), its resolution, and while drawing the Cairo context over the
// DC's pixels.
struct DrawingState {
  LOGFONTW font{};
  int dpi = 96;
  std::shared_ptr<Bitmap> target;
  cairo_t* cr = nullptr;
  // The DC's colour management when it is on: colours drawn are its
  // output profile's.
  std::shared_ptr<const ColorTransform> managed;
};

// A colour (0xAARRGGBB) as the transform makes it, its alpha kept; as it is
// without one.
inline uint32_t ManagedArgb(const ColorTransform* managed, uint32_t argb) {
  if (!managed) return argb;
  const COLORREF c = TransformColor(*managed, RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF));
  return (argb & 0xFF000000u) | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

// ---- values (MarkupValues.cpp): false for text outside the language
bool ParseColor(std::u16string_view text, uint32_t& argb);
bool ParseLength(std::u16string_view text, double scale, double& value);  // "Auto" gives kUnset
bool ParseFontSize(std::u16string_view text, double scale, double& pixels);
bool ParseThickness(std::u16string_view text, double scale, Thickness& value);
bool ParseGridLength(std::u16string_view text, double scale, GridLength& value);
bool ParsePoint(std::u16string_view text, double& x, double& y);
bool ParseNumber(std::u16string_view text, double& value);
std::u16string_view TrimBlank(std::u16string_view text);
// ASCII letters compared without case (the language's names and keywords).
bool SameNoCase(std::u16string_view a, std::u16string_view b);

// ---- layout (MarkupLayout.cpp)
CSize MeasureElement(ElementData& e, DrawingState& state, CSize available);
void ArrangeElement(ElementData& e, const CRect& slot);
// ---- texts (MarkupText.cpp)
CSize MeasureText(ElementData& block, DrawingState& state, double availableWidth);
void ArrangeText(ElementData& block);
void RenderText(ElementData& block, DrawingState& state);
// The arranged block moved by the offset, as arranging it there would place it.
void MoveText(ElementData& block, int dx, int dy);
// The pixels drawing the arranged block may touch (none for an empty one).
CRect TextFootprint(ElementData& block);
// The inline (or element inside the text) at the point; null when none.
CXTPMarkupInputElement* HitText(ElementData& block, POINT pt);
CString TextOf(const ElementData& block);
// ---- drawing (MarkupRender.cpp)
void RenderElement(ElementData& e, DrawingState& state);
void SetSource(cairo_t* cr, const Brush& brush, const CRect& box, const ColorTransform* managed = nullptr);
// The picture file (a Windows path) read through the image layer's checked
// loaders; null when it cannot be read.
std::shared_ptr<cairo_surface_t> LoadPicture(const std::u16string& path);
// An image's own size: its file's, or its picture's in the image manager.
CSize PictureSize(const ElementData& e);

}  // namespace plat::gdi::markup
