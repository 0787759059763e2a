/*
 * Turns a text expression into letters drawn as a graphics path with fill, outline and an optional
 * background box. The expression is resolved into a display text only when marked dirty, and that
 * result is reused until the next change. Drawing and measuring share BuildPath, so a measured
 * size fits what is drawn in the same rectangle. The style can be copied apart from the text, and
 * the stored record carries a version so that shorter, earlier layouts still load.
 */
#include "annotations/VXAnnoText.h"

#include <algorithm>
#include <cmath>

#include "annotations/VXAnnoContainer.h"
#include "base/RKFile.h"

using Gdiplus::Color;
using Gdiplus::RectF;
using Gdiplus::SizeF;

namespace {
// Goes with the version checks in Load: a field added to the record goes at its end, with a higher
// number here and a matching check there.
constexpr WORD TextRecordVersion = 3;
constexpr char16_t TextDefaultFace[] = u"Tahoma";
const Color TextDefaultBackground(0, 255, 255, 255);

// The colour with its alpha byte times the text's alpha, at most 255.
Color TextWithAlpha(const Color& color, float alpha) {
  // Without the limit, 200 times 1.5 would be 300 and not fit a byte; here it becomes 255.
  // Negative products become 0.
  const double a = std::min(255.0, static_cast<double>(color.GetA()) * alpha);
  return Color(static_cast<BYTE>(a > 0 ? a : 0), color.GetR(), color.GetG(), color.GetB());
}

std::unique_ptr<Gdiplus::StringFormat> TextCentredFormat() {
  auto format = std::make_unique<Gdiplus::StringFormat>(0, 0);
  format->SetAlignment(Gdiplus::StringAlignmentCenter);
  format->SetLineAlignment(Gdiplus::StringAlignmentCenter);
  return format;
}

// A stored alignment; a number that names none is taken as centred.
Gdiplus::StringAlignment TextAlignmentOf(int value) {
  return value >= Gdiplus::StringAlignmentNear && value <= Gdiplus::StringAlignmentFar
             ? static_cast<Gdiplus::StringAlignment>(value)
             : Gdiplus::StringAlignmentCenter;
}

// Gives the copy an object of its own, so either text can be destroyed or changed without touching
// the other; null stays null.
template <typename T>
std::unique_ptr<T> TextCloneOf(const std::unique_ptr<T>& object) {
  return object ? std::unique_ptr<T>(object->Clone()) : nullptr;
}
}  // namespace

VXAnnoText::VXAnnoText() : m_stringFormat(TextCentredFormat()) { SetFontFace(TextDefaultFace); }

VXAnnoText::~VXAnnoText() = default;

// Clear drops the format, so the setters come through here to get a centred one back. The const
// getters create nothing and report centred in that case.
Gdiplus::StringFormat& VXAnnoText::Format() {
  if (!m_stringFormat) m_stringFormat = TextCentredFormat();
  return *m_stringFormat;
}

Gdiplus::StringAlignment VXAnnoText::GetHorzAlignment() const {
  return m_stringFormat ? m_stringFormat->GetAlignment() : Gdiplus::StringAlignmentCenter;
}
void VXAnnoText::SetHorzAlignment(Gdiplus::StringAlignment alignment) { Format().SetAlignment(alignment); }
Gdiplus::StringAlignment VXAnnoText::GetVertAlignment() const {
  return m_stringFormat ? m_stringFormat->GetLineAlignment() : Gdiplus::StringAlignmentCenter;
}
void VXAnnoText::SetVertAlignment(Gdiplus::StringAlignment alignment) { Format().SetLineAlignment(alignment); }

void VXAnnoText::SetFontFace(const CString& face) {
  m_fontFace = face;
  m_fontFamily = std::make_unique<Gdiplus::FontFamily>(face.GetString());
}

// Takes a clone, so the caller keeps its own object. Null leaves no family, and BuildPath then
// produces no letters.
void VXAnnoText::SetFontFamily(const Gdiplus::FontFamily* family) {
  m_fontFamily.reset(family ? family->Clone() : nullptr);
}

void VXAnnoText::SetExpression(const CString& expression) {
  m_expression = expression;
  m_textDirty = true;
}

// Without a container the expression itself is shown. Either way the flag is cleared, so later
// calls reuse the result, whichever container they pass, until SetExpression, Clear or Load marks
// it dirty again.
void VXAnnoText::Parse(VXAnnoContainer* container) {
  if (!m_textDirty) return;
  if (container)
    container->ParseText(m_expression, m_displayText, false, false);
  else
    m_displayText = m_expression;
  m_textDirty = false;
}

CString VXAnnoText::GetText(VXAnnoContainer* container) {
  Parse(container);
  return m_displayText;
}

// Font::GetHeight gives the line spacing at the resolution of g, and BuildPath uses that figure as
// the em size. The answer is 0 without a usable font family.
float VXAnnoText::GetFontSizeInPixels(float size, Gdiplus::Graphics* g) const {
  if (!m_fontFamily || !m_fontFamily->IsAvailable()) return 0;
  const Gdiplus::Font font(m_fontFamily.get(), size, m_fontStyle, Gdiplus::UnitPoint);
  return font.GetHeight(g);
}

void VXAnnoText::BuildPath(const CString& text, VXAnnoContainer* container, const RectF& r, Gdiplus::Graphics* g,
                           Gdiplus::GraphicsPath& path) const {
  if (!m_fontFamily || text.IsEmpty()) return;
  const RectF m = m_innerMargin;
  // The margin rectangle holds four insets: X left, Y top, Width right and Height bottom. Margins
  // of 5 all round turn a 200 x 100 box at the origin into (5, 5) with 190 x 90.
  const RectF layout(r.X + m.X, r.Y + m.Y, r.Width - (m.X + m.Width), r.Height - (m.Y + m.Height));
  float em = GetFontSizeInPixels(m_fontSize, g);
  // Zoomed out, the letters keep their size on screen; a zoom that is no
  // zoom at all (0 or below) leaves the size alone.
  if (m_fontAutoScale && container && container->Properties().Zoom > 0)
    em = static_cast<float>(em / std::min(1.0, container->Properties().Zoom));
  const Gdiplus::StringFormat defaults(0, 0);
  path.AddString(text.GetString(), text.GetLength(), m_fontFamily.get(), m_fontStyle, em, layout,
                 m_stringFormat ? m_stringFormat.get() : &defaults);
  Gdiplus::Matrix rotation;
  // Turns about the middle of the full rectangle, not of the part inside the margins. The text's
  // own angle comes on top of any rotation already set on the graphics.
  rotation.RotateAt(m_angle, Gdiplus::PointF(r.X + r.Width / 2, r.Y + r.Height / 2));
  path.Transform(&rotation);
}

// Paints from back to front: background box, letters, then their outline, so the stroke lies over
// the edge of the fill.
void VXAnnoText::InnerDraw(const CString& text, VXAnnoContainer* container, const RectF& rect, Gdiplus::Graphics* g) {
  if (!g) return;
  Gdiplus::GraphicsPath path;
  BuildPath(text, container, rect, g, path);
  // No letters, nothing to put a box behind.
  if (path.GetPointCount() == 0) return;
  if (m_backgroundColor.GetA() != 0) {
    RectF b;
    path.GetBounds(&b);
    // Rounds outward to whole units before padding by 10 at the sides and 2 above and below.
    // Letters from x 10.4 to 60.7 give left 10 and width 51, so the box runs from 0 to 71.
    const float left = std::floor(b.X), top = std::floor(b.Y);
    const float width = std::ceil(b.X + b.Width) - left, height = std::ceil(b.Y + b.Height) - top;
    const Gdiplus::SolidBrush background(m_backgroundColor);
    g->FillRectangle(&background, left - 10, top - 2, width + 20, height + 4);
  }
  const Gdiplus::SolidBrush fill(TextWithAlpha(m_fillColor, m_alpha));
  g->FillPath(&fill, &path);
  // The check is needed because a GDI+ pen of width 0 still draws a thin line.
  if (m_outlineWidth > 0) {
    const Gdiplus::Pen pen(TextWithAlpha(m_outlineColor, m_alpha), m_outlineWidth);
    g->DrawPath(&pen, &path);
  }
}

void VXAnnoText::Draw(VXAnnoContainer* container, const RectF& rect, Gdiplus::Graphics* g) {
  Parse(container);
  InnerDraw(m_displayText, container, rect, g);
}

// Draws the given text with this object's style and leaves the expression and the cached display
// text alone.
void VXAnnoText::Draw(const CString& text, VXAnnoContainer* container, const RectF& rect, Gdiplus::Graphics* g) {
  InnerDraw(text, container, rect, g);
}

// A null text measures the object's own. The pen is passed to GetBounds so that the outline's
// thickness counts, and the size is that of the letters after rotation by m_angle. Text that
// yields no letters measures (0, 0).
SizeF VXAnnoText::CalcTextRect(VXAnnoContainer* container, Gdiplus::Graphics* g, const RectF& rect,
                               const CString* text) {
  if (!text) Parse(container);
  Gdiplus::GraphicsPath path;
  BuildPath(text ? *text : m_displayText, container, rect, g, path);
  if (path.GetPointCount() == 0) return SizeF(0, 0);
  const Gdiplus::Pen pen(m_outlineColor, m_outlineWidth);
  RectF b;
  path.GetBounds(&b, nullptr, &pen);
  return SizeF(b.Width, b.Height);
}

// The expression stays, and the dirty flag makes the next Parse resolve it again. With the font
// family gone, nothing is drawn until one is set.
void VXAnnoText::Clear() {
  m_displayText.Empty();
  m_textDirty = true;
  m_fontFamily.reset();
  m_stringFormat.reset();
}

// Leaves expression, display text and angle as they are. The display text does not depend on
// style, so it need not be marked dirty.
void VXAnnoText::CopyStyle(const VXAnnoText& other) {
  if (this == &other) return;
  m_outlineColor = other.m_outlineColor;
  m_outlineWidth = other.m_outlineWidth;
  m_fillColor = other.m_fillColor;
  m_fontFamily = TextCloneOf(other.m_fontFamily);
  m_stringFormat = TextCloneOf(other.m_stringFormat);
  m_fontStyle = other.m_fontStyle;
  m_fontSize = other.m_fontSize;
  m_fontFace = other.m_fontFace;
  m_innerMargin = other.m_innerMargin;
  m_backgroundColor = other.m_backgroundColor;
  m_fontAutoScale = other.m_fontAutoScale;
}

// Clear leaves the copy marked dirty, so it resolves the expression against its own container at
// the next use, although the display text is copied too.
void VXAnnoText::Clone(const VXAnnoText& other) {
  if (this == &other) return;
  Clear();
  CopyStyle(other);
  m_expression = other.m_expression;
  m_displayText = other.m_displayText;
  m_angle = other.m_angle;
}

// The order must match Load field by field, as nothing in the record names a field. Alignments go
// through the getters, which also answer when there is no format object.
bool VXAnnoText::Store(CRKFile* file) const {
  const RectF& m = m_innerMargin;
  *file << TextRecordVersion << m_expression << m_angle << static_cast<DWORD>(m_outlineColor.GetValue())
        << static_cast<DWORD>(m_fillColor.GetValue()) << m_outlineWidth << m_fontFace << m_fontStyle << m_fontSize
        << static_cast<int>(GetHorzAlignment()) << static_cast<int>(GetVertAlignment()) << m.X << m.Y << m.Width
        << m.Height << static_cast<DWORD>(m_backgroundColor.GetValue()) << m_fontAutoScale;
  return true;
}

bool VXAnnoText::Load(CRKFile* file) {
  WORD version = 0;
  DWORD outline = 0, fill = 0;
  int horz = 0, vert = 0;
  CString face;
  RectF& m = m_innerMargin;
  *file >> version >> m_expression >> m_angle >> outline >> fill >> m_outlineWidth >> face >> m_fontStyle >>
      m_fontSize >> horz >> vert >> m.X >> m.Y >> m.Width >> m.Height;
  m_outlineColor = Color(outline);
  m_fillColor = Color(fill);
  // Defaults for records too short to hold these two values; without them, an object loaded over
  // would keep its earlier background and scaling. Version 1 ends at the margins, 2 adds the
  // background and 3 the automatic scaling.
  m_backgroundColor = TextDefaultBackground;
  m_fontAutoScale = false;
  if (version >= 2) {
    DWORD background = 0;
    *file >> background;
    m_backgroundColor = Color(background);
  }
  if (version >= 3) *file >> m_fontAutoScale;
  // Goes through the setter so that the font family is rebuilt along with the name.
  SetFontFace(face);
  SetHorzAlignment(TextAlignmentOf(horz));
  SetVertAlignment(TextAlignmentOf(vert));
  // Only a stand-by value: the dirty flag makes the next Parse replace it with the resolved text.
  m_displayText = m_expression;
  m_textDirty = true;
  return true;
}
