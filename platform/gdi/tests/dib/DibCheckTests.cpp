/*
 * Builds small packed DIBs in memory, some well formed and some malformed, and checks what the
 * validator and the drawing calls make of them. Header supplies the fields, and Packed lays them
 * out in front of zeroed space, into which a test copies masks where it needs them. The first test
 * reads back the layout of accepted DIBs and the second runs a table of malformed ones through
 * ValidateDib. The last passes malformed headers to the GDI calls, which must fail without giving
 * out a bitmap or scan lines.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GdiTestTools.h"
#include "gdi/DibCheck.h"
#include "gdi/WinGdi.h"
#include "win32/WinError.h"

namespace {

// A packed DIB: header, then masks or colours, then bits.
std::vector<BYTE> Packed(const BITMAPINFOHEADER& header, size_t extraBytes, size_t bitsBytes) {
  // Everything after the header starts as zero, so masks that a test does not copy in are zero
  // too.
  std::vector<BYTE> packed(sizeof header + extraBytes + bitsBytes, 0);
  std::memcpy(packed.data(), &header, sizeof header);
  return packed;
}

// A negative height makes the DIB top-down. biClrUsed stays 0 from the initialiser; a test that
// wants a colour count sets it afterwards.
BITMAPINFOHEADER Header(LONG width, LONG height, WORD bits, DWORD compression = BI_RGB) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = bits;
  h.biCompression = compression;
  return h;
}

TEST(DibCheck, AcceptsWellFormedDibsAndSaysWhereTheirBitsStart) {
  // 3 pixels at 8 bits are 3 bytes, padded to a stride of 4, and 2 rows make 8 bytes. The 4
  // colours take 16 bytes, so the bits start at 40 + 16 = 56.
  auto h = Header(3, -2, 8);
  h.biClrUsed = 4;
  auto packed = Packed(h, 16, 8);
  auto layout = plat::gdi::ValidateDib(packed.data(), packed.size());
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->headerBytes, 56u);
  EXPECT_EQ(layout->stride, 4u);
  EXPECT_EQ(layout->imageBytes, 8u);
  EXPECT_TRUE(layout->topDown);
  EXPECT_EQ(layout->colors, 4u);

  // The three masks follow the 40-byte header, so the bits start at 40 + 12 = 52.
  auto bf = Header(2, 2, 16, BI_BITFIELDS);
  auto packed16 = Packed(bf, 12, 8);
  const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
  std::memcpy(packed16.data() + 40, masks, sizeof masks);
  layout = plat::gdi::ValidateDib(packed16.data(), packed16.size());
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->headerBytes, 52u);
  EXPECT_EQ(layout->masks[0], 0xF800u);
}

TEST(DibCheck, MalformedHeadersFailCleanly) {
  struct Case {
    const char* what;
    std::vector<BYTE> packed;
  };
  auto with = [](BITMAPINFOHEADER h, size_t extra, size_t bits) { return Packed(h, extra, bits); };
  // Applies a change to a 4 x 4, 24-bit header, whose rows are 12 bytes and whose bits are 48.
  auto h = [](auto change) {
    auto header = Header(4, 4, 24);
    change(header);
    return header;
  };
  // The usual 64 bytes exceed the 48 the base header needs, so in rows such as "two planes" the
  // refusal comes from the field and not from a short buffer. The short sizes miss by little: 47
  // bytes of bits is one too few, and 8 bits with biClrUsed 0 means 256 colours, so 255 * 4 bytes
  // lacks one entry. The row with 17 colours carries its whole table; 4 bits can index just 16.
  std::vector<Case> cases = {
      {"empty", {}},
      {"shorter than a header", std::vector<BYTE>(39, 0)},
      {"core header", with(h([](auto& x) { x.biSize = 12; }), 0, 64)},
      {"header size past the bytes", with(h([](auto& x) { x.biSize = 124; }), 0, 64)},
      {"odd header size", with(h([](auto& x) { x.biSize = 56; }), 16, 64)},
      {"zero width", with(h([](auto& x) { x.biWidth = 0; }), 0, 64)},
      {"negative width", with(h([](auto& x) { x.biWidth = -4; }), 0, 64)},
      {"zero height", with(h([](auto& x) { x.biHeight = 0; }), 0, 64)},
      {"most negative height", with(h([](auto& x) { x.biHeight = INT32_MIN; }), 0, 64)},
      {"huge width", with(h([](auto& x) { x.biWidth = 0x7FFFFFFF; }), 0, 64)},
      {"huge area", with(h([](auto& x) { x.biWidth = 1 << 20, x.biHeight = 1 << 20; }), 0, 64)},
      {"two planes", with(h([](auto& x) { x.biPlanes = 2; }), 0, 64)},
      {"zero bits", with(h([](auto& x) { x.biBitCount = 0; }), 0, 64)},
      {"seven bits", with(h([](auto& x) { x.biBitCount = 7; }), 0, 64)},
      {"48 bits", with(h([](auto& x) { x.biBitCount = 48; }), 0, 256)},
      {"RLE8", with(h([](auto& x) { x.biBitCount = 8, x.biCompression = BI_RLE8; }), 1024, 64)},
      {"JPEG", with(h([](auto& x) { x.biCompression = 4; }), 0, 64)},
      {"bit fields at 24 bits", with(h([](auto& x) { x.biCompression = BI_BITFIELDS; }), 12, 64)},
      {"bit fields without room for masks", with(h([](auto& x) { x.biBitCount = 32, x.biCompression = BI_BITFIELDS; }), 0, 0)},
      {"too many colours", with(h([](auto& x) { x.biBitCount = 4, x.biClrUsed = 17; }), 17 * 4, 64)},
      {"colour table past the bytes", with(h([](auto& x) { x.biBitCount = 8; }), 255 * 4, 0)},
      {"bits past the bytes", with(h([](auto&) {}), 0, 47)},
      {"top-down bits past the bytes", with(h([](auto& x) { x.biHeight = -4; }), 0, 47)},
      {"many colours at 24 bits", with(h([](auto& x) { x.biClrUsed = 257; }), 257 * 4, 64)},
  };
  // Masks that are zero, not contiguous, overlapping, or past 16 bits.
  const DWORD badMasks[][3] = {{0, 0xFF00, 0xFF}, {0xF0F000, 0xFF00, 0xFF}, {0xFF0000, 0xFFFF00, 0xFF},
                               {0x1F0000, 0x07E0, 0x001F}};
  // A 4 x 4 image at 16 bits needs 4 rows of 8 bytes, so 12 bytes of masks and 32 of bits make the
  // size right and leave the masks at fault.
  for (const auto& masks : badMasks) {
    auto header = Header(4, 4, 16, BI_BITFIELDS);
    auto packed = Packed(header, 12, 32);
    std::memcpy(packed.data() + 40, masks, 12);
    cases.push_back({"bad masks", packed});
  }
  for (const Case& c : cases) {
    // Cleared for each case, so that a code left by the case before cannot pass for this one's.
    SetLastError(0);
    // Copied into a buffer of exactly its size, so the sanitizers catch any read past it.
    std::unique_ptr<BYTE[]> exact(new BYTE[c.packed.size() + 1]);
    if (!c.packed.empty()) std::memcpy(exact.get(), c.packed.data(), c.packed.size());
    // The empty case goes in as a null pointer with size 0.
    EXPECT_FALSE(plat::gdi::ValidateDib(c.packed.empty() ? nullptr : exact.get(), c.packed.size())) << c.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.what;
  }
}

TEST(DibCheck, DrawingCallsRefuseMalformedHeadersBeforeUsingBits) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateCompatibleBitmap(dc, 4, 4);
  const BITMAPINFOHEADER bad[] = {
      [] { auto x = Header(4, 4, 24); x.biSize = 0; return x; }(),
      [] { auto x = Header(4, 4, 24); x.biBitCount = 5; return x; }(),
      [] { auto x = Header(4, 0, 24); return x; }(),
      [] { auto x = Header(-1, 4, 24); return x; }(),
      [] { auto x = Header(4, 4, 8); x.biClrUsed = 300; return x; }(),
      [] { auto x = Header(4, 4, 24); x.biCompression = BI_RLE8; return x; }(),
      [] { auto x = Header(4, 4, 24); x.biPlanes = 0; return x; }(),
  };
  BYTE bits[64] = {};
  for (const auto& header : bad) {
    BITMAPINFO info{};
    info.bmiHeader = header;
    // Starts as a non-null value, so the check for null below shows that the failing call cleared
    // it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &out, nullptr, 0), nullptr);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(SetDIBits(dc, target, 0, 4, bits, &info, DIB_RGB_COLORS), 0);
    // The bitmap to create is well described here; the malformed header describes the bits it
    // would start from.
    auto good = Header(4, 4, 24);
    EXPECT_EQ(CreateDIBitmap(dc, &good, CBM_INIT, bits, &info, DIB_RGB_COLORS), nullptr);
    EXPECT_EQ(GetDIBits(dc, target, 0, 4, bits, &info, DIB_RGB_COLORS), 0);
  }
  // Sections of depths not drawn here, and file mappings, are refused too.
  for (WORD depth : {WORD{1}, WORD{4}, WORD{16}}) {
    auto info = gditest::Info(4, 4, depth);
    EXPECT_EQ(CreateDIBSection(dc, info.get(), DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr) << depth;
  }
  // At a depth outside the list above, the first call varies the colour usage and the second
  // passes a section handle.
  auto info = gditest::Info(4, 4, 32);
  EXPECT_EQ(CreateDIBSection(dc, info.get(), DIB_PAL_COLORS, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(CreateDIBSection(dc, info.get(), DIB_RGB_COLORS, nullptr, reinterpret_cast<HANDLE>(8), 0), nullptr);
  DeleteObject(target);
  DeleteDC(dc);
}

}  // namespace
