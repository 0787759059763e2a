#include "imgsdk/QrEncode.h"

#include <gtest/gtest.h>

#include <string>

using namespace plat::img;

namespace {

// Lower-case letters stay in 8-bit mode, whose capacities per version and
// level the QR standard fixes: version 1 holds 17, 14, 11 and 7 bytes at L,
// M, Q and H; version 40 at L holds 2953.
TEST(QrEncode, TheSmallestVersionThatHoldsTheTextAtEachLevel) {
  struct Case {
    size_t bytes;
    int level;
    int width;  // 17 + 4 x version
  };
  for (const Case& c : {Case{11, kQrLevelL, 21}, Case{11, kQrLevelM, 21}, Case{11, kQrLevelQ, 21},
                        Case{11, kQrLevelH, 25}, Case{17, kQrLevelL, 21}, Case{18, kQrLevelL, 25},
                        Case{2953, kQrLevelL, 177}}) {
    const std::optional<QrSymbol> symbol = EncodeQr(std::string(c.bytes, 'q'), c.level);
    ASSERT_TRUE(symbol) << c.bytes << " at " << c.level;
    EXPECT_EQ(symbol->width, c.width) << c.bytes << " at " << c.level;
    ASSERT_EQ(symbol->modules.size(), size_t(c.width) * c.width);
    // The finder pattern's corner is dark, the separator beside it light.
    EXPECT_EQ(symbol->modules[0] & 1, 1);
    EXPECT_EQ(symbol->modules[7] & 1, 0);
    EXPECT_EQ(symbol->modules[size_t(c.width) * 7] & 1, 0);
  }
}

TEST(QrEncode, WhatCannotBeEncodedGivesNone) {
  EXPECT_FALSE(EncodeQr(std::string(2954, 'q'), kQrLevelL));
  EXPECT_FALSE(EncodeQr(std::string(1300, 'q'), kQrLevelH));
  EXPECT_FALSE(EncodeQr("text", -1));
  EXPECT_FALSE(EncodeQr("text", 4));
}

}  // namespace
