#pragma once
// The canvas the vector-drawing tests draw on: a bitmap filled with one
// colour, a Graphics on it, its pixels read back and its scene written as a
// PNG file for a look (see testsupport/Scenes.h).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gdi/GdiPlus.h"
#include "testsupport/Scenes.h"
#include "testsupport/TestFolder.h"

namespace gdiplustest {

class CanvasTest : public ::testing::Test {
 protected:
  // A w x h bitmap filled with the colour, and a Graphics on it.
  void Canvas(int w, int h, Gdiplus::ARGB background) {
    bitmap = std::make_unique<Gdiplus::Bitmap>(w, h);
    g = std::make_unique<Gdiplus::Graphics>(bitmap.get());
    Gdiplus::SolidBrush brush{Gdiplus::Color(background)};
    ASSERT_EQ(g->FillRectangle(&brush, -1, -1, w + 2.0f, h + 2.0f), Gdiplus::Ok);
  }
  Gdiplus::ARGB At(int x, int y) const {
    Gdiplus::Color c;
    EXPECT_EQ(bitmap->GetPixel(x, y, &c), Gdiplus::Ok);
    return c.GetValue();
  }
  void Write(const std::u16string& name) {
    EXPECT_EQ(Gdiplus::SaveAsPngForTesting(*bitmap, testsupport::SceneFile(folder, name + u".png")), Gdiplus::Ok);
  }

  testsupport::TestFolder folder;
  std::unique_ptr<Gdiplus::Bitmap> bitmap;
  std::unique_ptr<Gdiplus::Graphics> g;
};

}  // namespace gdiplustest
