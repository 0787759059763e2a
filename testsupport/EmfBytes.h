#pragma once
// Enhanced metafiles spelled out record by record for the tests: a header
// whose frame is the picture's size in pixels (at 10 pixels a millimetre),
// the records the test adds, and the end record; the header's size, record
// count and handle count filled in by Finish. Offsets of the records are
// kept, so that a test can cut the file at each of them.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

class EmfBytes {
 public:
  EmfBytes(int width, int height) {
    Begin(1);
    Rect(0, 0, width - 1, height - 1);       // bounds
    Rect(0, 0, width * 10, height * 10);     // frame in hundredths of millimetres
    U32(0x464D4520).U32(0x10000).U32(0).U32(0);  // signature, version, bytes, records
    U32(0);                                   // handles (and the reserved word)
    U32(0).U32(0).U32(0);                     // description, its offset, palette entries
    U32(1000).U32(1000).U32(100).U32(100);    // device pixels and millimetres
    End();
  }
  EmfBytes& Brush(uint32_t index, uint32_t colour) {
    Begin(39).U32(index).U32(0).U32(colour).U32(0);
    return End(index);
  }
  EmfBytes& Select(uint32_t index) {
    Begin(37).U32(index);
    return End();
  }
  EmfBytes& TextColour(uint32_t colour) {
    Begin(24).U32(colour);
    return End();
  }
  // 0 left and top, 2 right, 6 centre; 8 bottom, 24 baseline.
  EmfBytes& TextAlign(uint32_t align) { return Op(22, {align}); }
  EmfBytes& BackColour(uint32_t colour) { return Op(25, {colour}); }
  EmfBytes& Transparent() {
    Begin(18).U32(1);
    return End();
  }
  EmfBytes& Polygon16(const std::vector<std::pair<int16_t, int16_t>>& points) {
    Begin(86).Rect(0, 0, 0, 0).U32(static_cast<uint32_t>(points.size()));
    for (const auto& [x, y] : points) U16(static_cast<uint16_t>(x)).U16(static_cast<uint16_t>(y));
    return End();
  }
  // A font of the height (pixels, as an em) and face.
  EmfBytes& Font(uint32_t index, int32_t height, const std::u16string& face) {
    Begin(82).U32(index).U32(static_cast<uint32_t>(height));
    for (int i = 0; i < 4; ++i) U32(i == 3 ? 400 : 0);  // width, escapement, orientation, weight
    U32(0).U32(0);                                       // the eight byte fields
    for (size_t i = 0; i < 32; ++i) U16(i < face.size() ? face[i] : 0);
    return End(index);
  }
  EmfBytes& Text(int32_t x, int32_t y, const std::u16string& text) {
    Begin(84).Rect(0, 0, 0, 0).U32(1).U32(0).U32(0);  // bounds, graphics mode, scales
    U32(static_cast<uint32_t>(x)).U32(static_cast<uint32_t>(y)).U32(static_cast<uint32_t>(text.size())).U32(76);
    U32(0).Rect(0, 0, 0, 0).U32(0);  // options, rectangle, no spacing
    for (char16_t c : text) U16(c);
    if (text.size() % 2) U16(0);
    return End();
  }
  EmfBytes& Pen(uint32_t index, uint32_t style, int32_t width, uint32_t colour) {
    Begin(38).U32(index).U32(style).U32(static_cast<uint32_t>(width)).U32(0).U32(colour);
    return End(index);
  }
  // An extended pen without a bitmap or style entries.
  EmfBytes& ExtPen(uint32_t index, uint32_t style, uint32_t width, uint32_t colour) {
    Begin(95).U32(index).U32(0).U32(0).U32(0).U32(0);  // no bitmap
    U32(style).U32(width).U32(0).U32(colour).U32(0).U32(0);  // solid brush style, no hatch, no entries
    return End(index);
  }
  EmfBytes& MoveTo(int32_t x, int32_t y) { return Op(27, {static_cast<uint32_t>(x), static_cast<uint32_t>(y)}); }
  EmfBytes& LineTo(int32_t x, int32_t y) { return Op(54, {static_cast<uint32_t>(x), static_cast<uint32_t>(y)}); }
  EmfBytes& Rectangle(int32_t l, int32_t t, int32_t r, int32_t b) {
    Begin(43).Rect(l, t, r, b);
    return End();
  }
  // Cubic curves on from the current position, three points each.
  EmfBytes& PolyBezierTo16(const std::vector<std::pair<int16_t, int16_t>>& points) {
    Begin(88).Rect(0, 0, 0, 0).U32(static_cast<uint32_t>(points.size()));
    for (const auto& [x, y] : points) U16(static_cast<uint16_t>(x)).U16(static_cast<uint16_t>(y));
    return End();
  }
  EmfBytes& Polyline16(const std::vector<std::pair<int16_t, int16_t>>& points) {
    Begin(87).Rect(0, 0, 0, 0).U32(static_cast<uint32_t>(points.size()));
    for (const auto& [x, y] : points) U16(static_cast<uint16_t>(x)).U16(static_cast<uint16_t>(y));
    return End();
  }
  // The page's mapping mode (1 pixels ... 7 isotropic, 8 anisotropic), its
  // window and viewport.
  EmfBytes& MapMode(uint32_t mode) { return Op(17, {mode}); }
  EmfBytes& WindowExt(int32_t w, int32_t h) { return Op(9, {static_cast<uint32_t>(w), static_cast<uint32_t>(h)}); }
  EmfBytes& WindowOrg(int32_t x, int32_t y) { return Op(10, {static_cast<uint32_t>(x), static_cast<uint32_t>(y)}); }
  EmfBytes& ViewportExt(int32_t w, int32_t h) { return Op(11, {static_cast<uint32_t>(w), static_cast<uint32_t>(h)}); }
  EmfBytes& ViewportOrg(int32_t x, int32_t y) { return Op(12, {static_cast<uint32_t>(x), static_cast<uint32_t>(y)}); }
  EmfBytes& ScaleViewportExt(int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom) {
    return Op(31, {static_cast<uint32_t>(xNum), static_cast<uint32_t>(xDenom), static_cast<uint32_t>(yNum),
                   static_cast<uint32_t>(yDenom)});
  }
  // Several 16-bit polygons in one record.
  EmfBytes& PolyPolygon16(const std::vector<std::vector<std::pair<int16_t, int16_t>>>& polygons) {
    uint32_t points = 0;
    for (const auto& p : polygons) points += static_cast<uint32_t>(p.size());
    Begin(91).Rect(0, 0, 0, 0).U32(static_cast<uint32_t>(polygons.size())).U32(points);
    for (const auto& p : polygons) U32(static_cast<uint32_t>(p.size()));
    for (const auto& p : polygons)
      for (const auto& [x, y] : p) U16(static_cast<uint16_t>(x)).U16(static_cast<uint16_t>(y));
    return End();
  }
  EmfBytes& RoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t w, int32_t h) {
    Begin(44).Rect(l, t, r, b).U32(static_cast<uint32_t>(w)).U32(static_cast<uint32_t>(h));
    return End();
  }
  EmfBytes& BeginPath() { return Op(59, {}); }
  EmfBytes& EndPath() { return Op(60, {}); }
  EmfBytes& CloseFigure() { return Op(61, {}); }
  EmfBytes& FillPath() { return Op(62, {0, 0, 0, 0}); }
  EmfBytes& StrokeAndFillPath() { return Op(63, {0, 0, 0, 0}); }
  EmfBytes& StrokePath() { return Op(64, {0, 0, 0, 0}); }
  EmfBytes& SaveDC() { return Op(33, {}); }
  EmfBytes& RestoreDC() { return Op(34, {0xFFFFFFFFu}); }
  // x' = x m11 + y m21 + dx, y' = x m12 + y m22 + dy.
  EmfBytes& Transform(float m11, float m12, float m21, float m22, float dx, float dy) {
    Begin(35);
    return Floats({m11, m12, m21, m22, dx, dy}).End();
  }
  // With 1 identity, 2 the transform first, 3 the transform after, 4 set.
  EmfBytes& ModifyTransform(float m11, float m12, float m21, float m22, float dx, float dy, uint32_t mode) {
    Begin(36);
    return Floats({m11, m12, m21, m22, dx, dy}).U32(mode).End();
  }
  EmfBytes& IntersectClip(int32_t l, int32_t t, int32_t r, int32_t b) {
    Begin(30).Rect(l, t, r, b);
    return End();
  }
  EmfBytes& ExcludeClip(int32_t l, int32_t t, int32_t r, int32_t b) {
    Begin(29).Rect(l, t, r, b);
    return End();
  }
  // A region of rectangles (in the reference device's pixels) combined with
  // the clip by the mode (5 copy, 1 and ...); no rectangles and copy: no clip.
  EmfBytes& SelectClip(const std::vector<std::array<int32_t, 4>>& rects, uint32_t mode) {
    Begin(75).U32(rects.empty() ? 0 : static_cast<uint32_t>(32 + 16 * rects.size())).U32(mode);
    if (!rects.empty()) {
      U32(32).U32(1).U32(static_cast<uint32_t>(rects.size())).U32(static_cast<uint32_t>(16 * rects.size()));
      Rect(0, 0, 0, 0);
      for (const auto& r : rects) Rect(r[0], r[1], r[2], r[3]);
    }
    return End();
  }
  // A 32-bit bottom-up picture (rows given top first, 0x00RRGGBB) stretched
  // whole into the rectangle.
  EmfBytes& StretchDib(int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t width,
                       const std::vector<uint32_t>& topFirst) {
    const int32_t height = static_cast<int32_t>(topFirst.size() / static_cast<size_t>(width));
    Begin(81).Rect(0, 0, 0, 0);
    U32(static_cast<uint32_t>(x)).U32(static_cast<uint32_t>(y)).U32(0).U32(0);
    U32(static_cast<uint32_t>(width)).U32(static_cast<uint32_t>(height));
    U32(80).U32(40).U32(120).U32(static_cast<uint32_t>(topFirst.size() * 4));  // header and bits
    U32(0).U32(0x00CC0020).U32(static_cast<uint32_t>(cx)).U32(static_cast<uint32_t>(cy));  // RGB colours, SRCCOPY
    U32(40).U32(static_cast<uint32_t>(width)).U32(static_cast<uint32_t>(height)).U16(1).U16(32);
    U32(0).U32(static_cast<uint32_t>(topFirst.size() * 4)).U32(0).U32(0).U32(0).U32(0);
    for (int32_t row = height - 1; row >= 0; --row)
      for (int32_t col = 0; col < width; ++col) U32(topFirst[static_cast<size_t>(row * width + col)]);
    return End();
  }
  // A copy stretched from the source rectangle of a 32-bit bottom-up picture
  // (rows given top first; the source counted from the top) into the
  // rectangle.
  EmfBytes& StretchBlt(int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t sx, int32_t sy, int32_t scx, int32_t scy,
                       int32_t width, const std::vector<uint32_t>& topFirst) {
    const int32_t height = static_cast<int32_t>(topFirst.size() / static_cast<size_t>(width));
    Begin(77).Rect(0, 0, 0, 0);
    U32(static_cast<uint32_t>(x)).U32(static_cast<uint32_t>(y)).U32(static_cast<uint32_t>(cx)).U32(static_cast<uint32_t>(cy));
    U32(0x00CC0020).U32(static_cast<uint32_t>(sx)).U32(static_cast<uint32_t>(sy));  // SRCCOPY, source corner
    Floats({1, 0, 0, 1, 0, 0}).U32(0).U32(0);                                         // its transform, colour, RGB
    U32(108).U32(40).U32(148).U32(static_cast<uint32_t>(topFirst.size() * 4));
    U32(static_cast<uint32_t>(scx)).U32(static_cast<uint32_t>(scy));
    U32(40).U32(static_cast<uint32_t>(width)).U32(static_cast<uint32_t>(height)).U16(1).U16(32);
    U32(0).U32(static_cast<uint32_t>(topFirst.size() * 4)).U32(0).U32(0).U32(0).U32(0);
    for (int32_t row = height - 1; row >= 0; --row)
      for (int32_t col = 0; col < width; ++col) U32(topFirst[static_cast<size_t>(row * width + col)]);
    return End();
  }
  // A copy without a bitmap: the raster operation alone (PATCOPY 0x00F00021,
  // BLACKNESS 0x42, WHITENESS 0x00FF0062) over the rectangle.
  EmfBytes& PatBlt(int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t rop) {
    Begin(76).Rect(0, 0, 0, 0);
    U32(static_cast<uint32_t>(x)).U32(static_cast<uint32_t>(y)).U32(static_cast<uint32_t>(cx)).U32(static_cast<uint32_t>(cy));
    U32(rop).U32(0).U32(0);
    Floats({1, 0, 0, 1, 0, 0}).U32(0).U32(0);
    return U32(0).U32(0).U32(0).U32(0).End();
  }
  // A record of the type holding the words as they are.
  EmfBytes& Words(uint32_t type, const std::vector<uint32_t>& words) {
    Begin(type);
    for (uint32_t w : words) U32(w);
    return End();
  }
  // Where the first record of the type begins (0 when there is none).
  size_t StartOf(uint32_t type) const {
    for (size_t at : starts)
      if (bytes[at] == (type & 0xFF) && bytes[at + 1] == ((type >> 8) & 0xFF)) return at;
    return 0;
  }
  // The end record, and the header's counts. The bytes of the whole file.
  const std::vector<uint8_t>& Finish() {
    Begin(14).U32(0).U32(16).U32(20);
    End();
    Patch(48, static_cast<uint32_t>(bytes.size()));
    Patch(52, static_cast<uint32_t>(starts.size()));
    Patch(56, m_handles + 1);
    return bytes;
  }
  void Patch(size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }

  std::vector<uint8_t> bytes;
  std::vector<size_t> starts;  // where each record begins

 private:
  EmfBytes& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  EmfBytes& U16(uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
  }
  EmfBytes& Rect(int32_t l, int32_t t, int32_t r, int32_t b) {
    return U32(static_cast<uint32_t>(l)).U32(static_cast<uint32_t>(t)).U32(static_cast<uint32_t>(r)).U32(
        static_cast<uint32_t>(b));
  }
  EmfBytes& Floats(std::initializer_list<float> values) {
    for (float f : values) {
      uint32_t u = 0;
      std::memcpy(&u, &f, 4);
      U32(u);
    }
    return *this;
  }
  EmfBytes& Op(uint32_t type, std::initializer_list<uint32_t> values) {
    Begin(type);
    for (uint32_t v : values) U32(v);
    return End();
  }
  EmfBytes& Begin(uint32_t type) {
    starts.push_back(bytes.size());
    return U32(type).U32(0);
  }
  EmfBytes& End(uint32_t handle = 0) {
    Patch(starts.back() + 4, static_cast<uint32_t>(bytes.size() - starts.back()));
    if (handle > m_handles) m_handles = handle;
    return *this;
  }
  uint32_t m_handles = 0;
};

}  // namespace testsupport
