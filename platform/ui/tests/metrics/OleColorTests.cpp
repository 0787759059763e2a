// OleTranslateColor: each form of an OLE colour, with and without a
// palette, and the system colours of the fixed scheme.
#include <gtest/gtest.h>

#include "ui/OleCtl.h"
#include "ui/WinUser.h"

TEST(OleColor, EachFormTranslatesOrIsRefused) {
  // Only has to be non-null; no palette was created behind it.
  HPALETTE palette = reinterpret_cast<HPALETTE>(static_cast<intptr_t>(0x40));
  // The top byte picks the form. With 0x80 the rest is a system colour index, accepted at 30 and
  // refused at 31 or with further bits set, as in 0x80010005. 0x01000007 passes unchanged without
  // a palette and is refused with this one.
  const struct {
    OLE_COLOR value;
    HPALETTE palette;
    HRESULT hr;
    DWORD expected;
  } cases[] = {
      {0x00336699u, nullptr, S_OK, 0x00336699u},
      {0x00336699u, palette, S_OK, 0x00336699u},
      {0x80000000u | COLOR_HIGHLIGHT, nullptr, S_OK, 0x00D77800u},  // RGB(0, 120, 215)
      {0x80000000u | COLOR_WINDOW, palette, S_OK, 0x00FFFFFFu},
      {0x80000000u | COLOR_INFOBK, nullptr, S_OK, 0x00E1FFFFu},
      {0x80000000u | 30, nullptr, S_OK, 0},
      {0x80000000u | 31, nullptr, E_INVALIDARG, 0x12345678u},
      {0x80010005u, nullptr, E_INVALIDARG, 0x12345678u},
      {0x01000007u, nullptr, S_OK, 0x01000007u},
      {0x01000007u, palette, E_INVALIDARG, 0x12345678u},
      {0x02336699u, nullptr, S_OK, 0x02336699u},
      {0x03336699u, nullptr, E_INVALIDARG, 0x12345678u},
      {0xFF000000u, nullptr, E_INVALIDARG, 0x12345678u},
  };
  for (const auto& c : cases) {
    // A marker value: the refused rows expect it back, which proves that a failing call leaves the
    // output untouched.
    COLORREF out = static_cast<COLORREF>(0x12345678u);
    EXPECT_EQ(OleTranslateColor(c.value, c.palette, &out), c.hr) << std::hex << c.value;
    EXPECT_EQ(static_cast<DWORD>(out), c.expected) << std::hex << c.value;
  }
}
