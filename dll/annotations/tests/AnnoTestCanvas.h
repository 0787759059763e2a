#pragma once
// A bitmap the annotation drawing tests draw on, filled with one colour, with
// a Graphics on it, its pixels read back and its picture written as a PNG
// file for a look (see testsupport/Scenes.h).
#include <memory>
#include <string>

#include "gdi/GdiPlus.h"
#include "testsupport/Scenes.h"
#include "testsupport/TestFolder.h"

struct AnnoTestCanvas {
  AnnoTestCanvas(int w, int h, Gdiplus::ARGB background = 0x00000000)
      : bitmap(std::make_unique<Gdiplus::Bitmap>(w, h)), g(std::make_unique<Gdiplus::Graphics>(bitmap.get())) {
    Gdiplus::SolidBrush brush{Gdiplus::Color(background)};
    g->FillRectangle(&brush, -1, -1, w + 2.0f, h + 2.0f);
  }
  Gdiplus::Color At(int x, int y) const {
    Gdiplus::Color c;
    bitmap->GetPixel(x, y, &c);
    return c;
  }
  void Write(const testsupport::TestFolder& folder, const std::u16string& name) const {
    Gdiplus::SaveAsPngForTesting(*bitmap, testsupport::SceneFile(folder, name + u".png"));
  }

  std::unique_ptr<Gdiplus::Bitmap> bitmap;
  std::unique_ptr<Gdiplus::Graphics> g;
};
