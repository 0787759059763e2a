// Measure and arrange by the language's rules: an element's margin is
// outside it, its Width and Height (within Min and Max) replace what its
// content wants, the desired size never passes the space offered, and in
// a larger slot an element stretches or keeps its desired size at its
// alignment. Panels: a border's thickness and padding lie around its one
// child; a stack panel stacks its children along its orientation; a grid
// sizes its pixel, Auto and star tracks in that order. Text blocks are
// MarkupText.cpp.
#include <algorithm>
#include <cmath>

#include "gdi/XTPMarkup.h"
#include "markup/MarkupTree.h"

namespace plat::gdi::markup {

namespace {

int LayoutRound(double v) { return static_cast<int>(std::ceil(v - 1e-6)); }

double LayoutAvail(LONG v) { return v >= INT_MAX / 2 ? kUnbounded : static_cast<double>(v); }

LONG LayoutClampInt(double v) {
  if (!(v < INT_MAX / 2)) return INT_MAX / 2;
  return static_cast<LONG>(std::max(0.0, v));
}

CSize LayoutSizeOf(double w, double h) { return CSize(LayoutClampInt(w), LayoutClampInt(h)); }

// The content's space once the margin, padding and border are gone, with
// the element's own size limits.
struct LayoutLimits {
  double minW, maxW, minH, maxH;
};

LayoutLimits LayoutLimitsOf(const ElementData& e) {
  LayoutLimits l{e.minWidth, e.maxWidth, e.minHeight, e.maxHeight};
  if (!std::isnan(e.width)) l.minW = l.maxW = std::clamp(e.width, e.minWidth, std::max(e.minWidth, e.maxWidth));
  if (!std::isnan(e.height)) l.minH = l.maxH = std::clamp(e.height, e.minHeight, std::max(e.minHeight, e.maxHeight));
  return l;
}

ElementData* LayoutChild(ElementData& e, size_t i = 0) {
  return i < e.children.size() ? &DataOf(e.children[i].get()) : nullptr;
}

Thickness LayoutInset(const ElementData& e) {
  Thickness t = e.padding;
  t.left += e.borderThickness.left, t.top += e.borderThickness.top;
  t.right += e.borderThickness.right, t.bottom += e.borderThickness.bottom;
  return t;
}

CSize LayoutMeasureImage(ElementData& e) {
  const CSize natural = PictureSize(e);
  double w = natural.cx, h = natural.cy;
  if (e.stretchNone || natural.cx <= 0 || natural.cy <= 0) return LayoutSizeOf(w, h);
  // One given side keeps the picture's proportions, and so do the limits.
  if (!std::isnan(e.width) && std::isnan(e.height)) h = natural.cy * e.width / natural.cx;
  if (!std::isnan(e.height) && std::isnan(e.width)) w = natural.cx * e.height / natural.cy;
  const double shrink = std::min({1.0, e.maxWidth / w, e.maxHeight / h});
  return LayoutSizeOf(w * shrink, h * shrink);
}

CSize LayoutMeasureStack(ElementData& e, DrawingState& state, double w, double h) {
  double along = 0, across = 0;
  for (auto& child : e.children) {
    ElementData& c = DataOf(child.get());
    const CSize s = e.horizontalOrientation ? MeasureElement(c, state, LayoutSizeOf(kUnbounded, h))
                                            : MeasureElement(c, state, LayoutSizeOf(w, kUnbounded));
    along += e.horizontalOrientation ? s.cx : s.cy;
    across = std::max<double>(across, e.horizontalOrientation ? s.cy : s.cx);
  }
  return e.horizontalOrientation ? LayoutSizeOf(along, across) : LayoutSizeOf(across, along);
}

// A wrap panel's children in lines as wide as the space: where each goes
// (relative to the panel's content) and the size of all.
CSize LayoutFlow(ElementData& e, double w, std::vector<CRect>* places) {
  int x = 0, y = 0, line = 0, widest = 0;
  for (auto& child : e.children) {
    const CSize s = DataOf(child.get()).desired;
    if (x > 0 && x + s.cx > w) {
      y += line;
      x = line = 0;
    }
    if (places) places->emplace_back(x, y, x + s.cx, y + s.cy);
    x += s.cx;
    line = std::max<int>(line, s.cy);
    widest = std::max(widest, x);
  }
  return CSize(widest, y + line);
}

CSize LayoutMeasureWrap(ElementData& e, DrawingState& state, double w, double h) {
  for (auto& child : e.children) MeasureElement(DataOf(child.get()), state, LayoutSizeOf(w, h));
  return LayoutFlow(e, w, nullptr);
}

// A grid's tracks: pixel tracks as given, Auto tracks as large as their
// largest child of span 1, star tracks sharing what is left by weight
// (as Auto when the space is unbounded).
std::vector<int> LayoutTracks(const std::vector<GridLength>& defs, const std::vector<int>& wanted, double space) {
  std::vector<int> out(defs.size(), 0);
  double used = 0, stars = 0;
  for (size_t i = 0; i < defs.size(); ++i) {
    if (defs[i].unit == GridLength::Unit::Pixel) out[i] = LayoutRound(defs[i].value);
    if (defs[i].unit == GridLength::Unit::Auto || (defs[i].unit == GridLength::Unit::Star && std::isinf(space))) {
      out[i] = wanted[i];
    }
    if (defs[i].unit == GridLength::Unit::Star && !std::isinf(space)) {
      stars += defs[i].value;
    } else {
      used += out[i];
    }
  }
  if (stars > 0) {
    const double left = std::max(0.0, space - used);
    for (size_t i = 0; i < defs.size(); ++i) {
      if (defs[i].unit == GridLength::Unit::Star) out[i] = static_cast<int>(std::floor(left * defs[i].value / stars));
    }
  }
  return out;
}

std::vector<GridLength> LayoutDefinitions(const std::vector<GridLength>& defs) {
  return defs.empty() ? std::vector<GridLength>{GridLength{}} : defs;
}

void LayoutGridWanted(ElementData& e, DrawingState& state, std::vector<int>& colWant, std::vector<int>& rowWant) {
  const auto cols = LayoutDefinitions(e.columns), rows = LayoutDefinitions(e.rows);
  colWant.assign(cols.size(), 0);
  rowWant.assign(rows.size(), 0);
  for (auto& child : e.children) {
    ElementData& c = DataOf(child.get());
    const size_t col = std::min<size_t>(static_cast<size_t>(c.column), cols.size() - 1);
    const size_t row = std::min<size_t>(static_cast<size_t>(c.row), rows.size() - 1);
    // A child in a pixel track gets that width to measure in.
    const double w = cols[col].unit == GridLength::Unit::Pixel && c.columnSpan == 1 ? cols[col].value : kUnbounded;
    const double h = rows[row].unit == GridLength::Unit::Pixel && c.rowSpan == 1 ? rows[row].value : kUnbounded;
    const CSize s = MeasureElement(c, state, LayoutSizeOf(w, h));
    if (c.columnSpan == 1) colWant[col] = std::max<int>(colWant[col], s.cx);
    if (c.rowSpan == 1) rowWant[row] = std::max<int>(rowWant[row], s.cy);
  }
}

CSize LayoutMeasureGrid(ElementData& e, DrawingState& state, double w, double h) {
  std::vector<int> colWant, rowWant;
  LayoutGridWanted(e, state, colWant, rowWant);
  // Measured unbounded, star tracks want what their content wants.
  const auto cols = LayoutTracks(LayoutDefinitions(e.columns), colWant, kUnbounded);
  const auto rows = LayoutTracks(LayoutDefinitions(e.rows), rowWant, kUnbounded);
  (void)w, (void)h;
  double cw = 0, rh = 0;
  for (int v : cols) cw += v;
  for (int v : rows) rh += v;
  e.columnSizes = colWant;
  e.rowSizes = rowWant;
  return LayoutSizeOf(cw, rh);
}

// What the content wants in the space inside the element's own box.
CSize LayoutMeasureContent(ElementData& e, DrawingState& state, double w, double h) {
  switch (e.kind) {
    case Kind::TextBlock: return MeasureText(e, state, w);
    case Kind::Image: return LayoutMeasureImage(e);
    case Kind::Rectangle: return CSize(0, 0);
    case Kind::StackPanel: return LayoutMeasureStack(e, state, w, h);
    case Kind::WrapPanel: return LayoutMeasureWrap(e, state, w, h);
    case Kind::Grid: return LayoutMeasureGrid(e, state, w, h);
    case Kind::CheckBox: {
      // The box, a gap, then the content.
      const int box = 13 + 4;
      ElementData* c = LayoutChild(e);
      const CSize s = c ? MeasureElement(*c, state, LayoutSizeOf(w - box, h)) : CSize(0, 0);
      return CSize(box + s.cx, std::max<LONG>(13, s.cy));
    }
    case Kind::ScrollViewer: {
      ElementData* c = LayoutChild(e);
      if (!c) return CSize(0, 0);
      const CSize s = MeasureElement(*c, state, LayoutSizeOf(w, e.scrollsVertically ? kUnbounded : h));
      return LayoutSizeOf(std::min<double>(s.cx, w), std::min<double>(s.cy, h));
    }
    default: {  // Border, Page: one child inside the border and padding
      ElementData* c = LayoutChild(e);
      return c ? MeasureElement(*c, state, LayoutSizeOf(w, h)) : CSize(0, 0);
    }
  }
}

void LayoutArrangeChildren(ElementData& e, const CRect& inner) {
  switch (e.kind) {
    case Kind::TextBlock: ArrangeText(e); return;
    case Kind::StackPanel: {
      int at = e.horizontalOrientation ? inner.left : inner.top;
      for (auto& child : e.children) {
        ElementData& c = DataOf(child.get());
        if (e.horizontalOrientation) {
          ArrangeElement(c, CRect(at, inner.top, at + c.desired.cx, inner.bottom));
          at += c.desired.cx;
        } else {
          ArrangeElement(c, CRect(inner.left, at, inner.right, at + c.desired.cy));
          at += c.desired.cy;
        }
      }
      return;
    }
    case Kind::WrapPanel: {
      std::vector<CRect> places;
      LayoutFlow(e, inner.Width(), &places);
      for (size_t i = 0; i < places.size(); ++i) {
        CRect r = places[i];
        r.OffsetRect(inner.left, inner.top);
        ArrangeElement(DataOf(e.children[i].get()), r);
      }
      return;
    }
    case Kind::Grid: {
      const auto colDefs = LayoutDefinitions(e.columns), rowDefs = LayoutDefinitions(e.rows);
      const auto cols = LayoutTracks(colDefs, e.columnSizes.size() == colDefs.size() ? e.columnSizes : std::vector<int>(colDefs.size()), inner.Width());
      const auto rows = LayoutTracks(rowDefs, e.rowSizes.size() == rowDefs.size() ? e.rowSizes : std::vector<int>(rowDefs.size()), inner.Height());
      for (auto& child : e.children) {
        ElementData& c = DataOf(child.get());
        const size_t col = std::min<size_t>(static_cast<size_t>(c.column), cols.size() - 1);
        const size_t row = std::min<size_t>(static_cast<size_t>(c.row), rows.size() - 1);
        int x = inner.left, y = inner.top, w = 0, h = 0;
        for (size_t i = 0; i < col; ++i) x += cols[i];
        for (size_t i = 0; i < row; ++i) y += rows[i];
        for (size_t i = col; i < std::min(cols.size(), col + static_cast<size_t>(c.columnSpan)); ++i) w += cols[i];
        for (size_t i = row; i < std::min(rows.size(), row + static_cast<size_t>(c.rowSpan)); ++i) h += rows[i];
        ArrangeElement(c, CRect(x, y, x + w, y + h));
      }
      return;
    }
    case Kind::CheckBox:
      if (ElementData* c = LayoutChild(e)) ArrangeElement(*c, CRect(inner.left + 17, inner.top, inner.right, inner.bottom));
      return;
    case Kind::ScrollViewer:
      if (ElementData* c = LayoutChild(e)) {
        const int height = e.scrollsVertically ? std::max<int>(inner.Height(), c->desired.cy) : inner.Height();
        e.extentHeight = height;
        e.verticalOffset = std::clamp(e.verticalOffset, 0, std::max(0, height - static_cast<int>(inner.Height())));
        ArrangeElement(*c, CRect(inner.left, inner.top - e.verticalOffset, inner.right, inner.top - e.verticalOffset + height));
      }
      return;
    default:
      if (ElementData* c = LayoutChild(e)) ArrangeElement(*c, inner);
  }
}

}  // namespace

CSize MeasureElement(ElementData& e, DrawingState& state, CSize available) {
  if (e.visibility == Visibility::Collapsed) {
    e.desired = CSize(0, 0);
    return e.desired;
  }
  const LayoutLimits l = LayoutLimitsOf(e);
  const double aw = LayoutAvail(available.cx), ah = LayoutAvail(available.cy);
  const Thickness inset = LayoutInset(e);
  // The content's space: the offer less the margin, within the limits, less
  // the border and padding.
  const double boxW = std::clamp(aw - e.margin.Width(), l.minW, std::max(l.minW, l.maxW));
  const double boxH = std::clamp(ah - e.margin.Height(), l.minH, std::max(l.minH, l.maxH));
  const CSize content = LayoutMeasureContent(e, state, std::max(0.0, boxW - inset.Width()), std::max(0.0, boxH - inset.Height()));
  const double w = std::clamp(content.cx + inset.Width(), l.minW, std::max(l.minW, l.maxW));
  const double h = std::clamp(content.cy + inset.Height(), l.minH, std::max(l.minH, l.maxH));
  e.desired = LayoutSizeOf(std::min(aw, LayoutRound(w) + e.margin.Width()), std::min(ah, LayoutRound(h) + e.margin.Height()));
  return e.desired;
}

void ArrangeElement(ElementData& e, const CRect& slot) {
  if (e.visibility == Visibility::Collapsed) {
    e.final = CRect(slot.left, slot.top, slot.left, slot.top);
    return;
  }
  const LayoutLimits l = LayoutLimitsOf(e);
  const int left = slot.left + LayoutRound(e.margin.left), top = slot.top + LayoutRound(e.margin.top);
  const int spaceW = std::max<int>(0, slot.Width() - LayoutRound(e.margin.Width()));
  const int spaceH = std::max<int>(0, slot.Height() - LayoutRound(e.margin.Height()));
  const int wantW = std::max<int>(0, e.desired.cx - LayoutRound(e.margin.Width()));
  const int wantH = std::max<int>(0, e.desired.cy - LayoutRound(e.margin.Height()));
  // Stretch fills the slot unless the element has its own size.
  int w = e.horizontal == Align::Stretch && std::isnan(e.width) ? spaceW : std::min(wantW, spaceW);
  int h = e.vertical == Align::Stretch && std::isnan(e.height) ? spaceH : std::min(wantH, spaceH);
  w = static_cast<int>(std::clamp<double>(w, l.minW, std::max(l.minW, l.maxW)));
  h = static_cast<int>(std::clamp<double>(h, l.minH, std::max(l.minH, l.maxH)));
  auto offset = [](Align a, int space, int size) {
    return a == Align::Center ? (space - size) / 2 : a == Align::End ? space - size : 0;
  };
  const int x = left + offset(e.horizontal, spaceW, w), y = top + offset(e.vertical, spaceH, h);
  e.final = CRect(x, y, x + w, y + h);
  const Thickness inset = LayoutInset(e);
  CRect inner(x + LayoutRound(inset.left), y + LayoutRound(inset.top), x + w - LayoutRound(inset.right),
              y + h - LayoutRound(inset.bottom));
  if (inner.right < inner.left) inner.right = inner.left;
  if (inner.bottom < inner.top) inner.bottom = inner.top;
  LayoutArrangeChildren(e, inner);
}

}  // namespace plat::gdi::markup
