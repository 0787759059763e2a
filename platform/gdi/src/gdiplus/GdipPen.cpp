// Pens, solid brushes and the start-up tokens.
#include <atomic>

#include "gdi/GdiPlus.h"
#include "gdiplus/GdipShared.h"

namespace Gdiplus {

namespace {

// Keeps the state of pens and solid brushes and hands out start-up tokens. Setters check their
// arguments before they store, and a refused call goes through Fail, which records the status in
// the object and returns it. That status stays until GetLastStatus reads and resets it, so a later
// success does not clear it. The dash style and dash pattern are tied together: choosing a style
// rewrites the pattern, and setting a pattern turns the style to custom.
std::atomic<ULONG_PTR> penStartupTokens{0};

// The dash lengths of each style, in pen widths.
std::vector<REAL> PenPatternOf(DashStyle style) {
  switch (style) {
    case DashStyleDash: return {3, 1};
    case DashStyleDot: return {1, 1};
    case DashStyleDashDot: return {3, 1, 1, 1};
    case DashStyleDashDotDot: return {3, 1, 1, 1, 1, 1};
    // Solid has no dashes, so its pattern is empty; SetDashStyle handles custom itself and does
    // not ask here.
    default: return {};
  }
}

bool PenKnownCap(LineCap cap) {
  // Listed one by one because the cap values are not contiguous, so a range check would let
  // undefined values through.
  switch (cap) {
    case LineCapFlat:
    case LineCapSquare:
    case LineCapRound:
    case LineCapTriangle:
    case LineCapNoAnchor:
    case LineCapSquareAnchor:
    case LineCapRoundAnchor:
    case LineCapDiamondAnchor:
    case LineCapArrowAnchor: return true;
    default: return false;
  }
}

}  // namespace

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  (void)output;
  // On failure the token is left unwritten. The counter is raised before it is read, so the first
  // token is 1, not 0.
  if (!token || !input) return InvalidParameter;
  if (input->GdiplusVersion < 1 || input->GdiplusVersion > 3) return UnsupportedGdiplusVersion;
  *token = ++penStartupTokens;
  return Ok;
}

// Nothing is held per start-up: Cairo needs no global state of ours.
void GdiplusShutdown(ULONG_PTR token) { (void)token; }

// ---- brushes ----

Status Brush::GetLastStatus() const { return GdipTakeStatus(m_lastStatus); }
Status Brush::Fail(Status status) const { return m_lastStatus = status; }

Brush* SolidBrush::Clone() const { return new SolidBrush(*this); }

Status SolidBrush::GetColor(Color* color) const {
  if (!color) return Fail(InvalidParameter);
  *color = m_color;
  return Ok;
}

Status SolidBrush::SetColor(const Color& color) {
  m_color = color;
  return Ok;
}

// ---- pens ----

Pen::Pen(const Color& color, REAL width) : m_color(color), m_width(width) {
  // A constructor cannot return a status, so a NaN or infinite width becomes 1 and the failure
  // waits for GetLastStatus.
  if (!GdipFinite({width})) {
    m_width = 1;
    Fail(InvalidParameter);
  }
}

Pen* Pen::Clone() const { return new Pen(*this); }

Status Pen::GetColor(Color* color) const {
  if (!color) return Fail(InvalidParameter);
  *color = m_color;
  return Ok;
}

Status Pen::SetColor(const Color& color) {
  m_color = color;
  return Ok;
}

Status Pen::SetWidth(REAL width) {
  if (!GdipFinite({width})) return Fail(InvalidParameter);
  m_width = width;
  return Ok;
}

Status Pen::SetDashStyle(DashStyle dashStyle) {
  if (dashStyle < DashStyleSolid || dashStyle > DashStyleCustom) return Fail(InvalidParameter);
  // Asking for custom on a pen that is already custom keeps its pattern; coming from DashDot, {3,
  // 1, 1, 1} gives way to {1, 1}.
  if (dashStyle == DashStyleCustom) {
    // Without a pattern of its own a custom pen draws solid lengths of one width.
    if (m_dashStyle != DashStyleCustom) m_pattern = {1, 1};
  } else {
    m_pattern = PenPatternOf(dashStyle);
  }
  m_dashStyle = dashStyle;
  return Ok;
}

Status Pen::SetDashOffset(REAL dashOffset) {
  if (!GdipFinite({dashOffset})) return Fail(InvalidParameter);
  m_dashOffset = dashOffset;
  return Ok;
}

Status Pen::GetDashPattern(REAL* dashArray, INT count) const {
  // The count must match exactly: a DashDot pen takes 4, and neither 3 nor 5.
  if (!dashArray || count != GetDashPatternCount()) return Fail(InvalidParameter);
  for (INT i = 0; i < count; ++i) dashArray[i] = m_pattern[static_cast<size_t>(i)];
  return Ok;
}

Status Pen::SetDashPattern(const REAL* dashArray, INT count) {
  if (!dashArray || count <= 0) return Fail(InvalidParameter);
  // The whole array is checked before the assignment, so one bad entry leaves the old pattern and
  // style in place.
  for (INT i = 0; i < count; ++i) {
    if (!GdipFinite({dashArray[i]}) || dashArray[i] <= 0) return Fail(InvalidParameter);
  }
  m_pattern.assign(dashArray, dashArray + count);
  m_dashStyle = DashStyleCustom;
  return Ok;
}

Status Pen::SetStartCap(LineCap cap) {
  if (!PenKnownCap(cap)) return Fail(InvalidParameter);
  m_startCap = cap;
  return Ok;
}

Status Pen::SetEndCap(LineCap cap) {
  if (!PenKnownCap(cap)) return Fail(InvalidParameter);
  m_endCap = cap;
  return Ok;
}

Status Pen::SetDashCap(DashCap cap) {
  if (cap != DashCapFlat && cap != DashCapRound && cap != DashCapTriangle) return Fail(InvalidParameter);
  m_dashCap = cap;
  return Ok;
}

Status Pen::SetLineCap(LineCap startCap, LineCap endCap, DashCap dashCap) {
  // Both line caps are checked before SetDashCap, which stores at once; a refused call therefore
  // changes none of the three.
  if (!PenKnownCap(startCap) || !PenKnownCap(endCap)) return Fail(InvalidParameter);
  if (Status s = SetDashCap(dashCap); s != Ok) return s;
  m_startCap = startCap;
  m_endCap = endCap;
  return Ok;
}

Status Pen::GetLastStatus() const { return GdipTakeStatus(m_lastStatus); }
Status Pen::Fail(Status status) const { return m_lastStatus = status; }

}  // namespace Gdiplus
