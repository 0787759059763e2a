#pragma once
// Enhanced metafiles spelled out record by record for the tests: a header
// whose frame is the picture's size in pixels (at 10 pixels a millimetre),
// the records the test adds, and the end record; the header's size, record
// count and handle count filled in by Finish. Offsets of the records are
// kept, so that a test can cut the file at each of them.
#include <cstdint>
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
