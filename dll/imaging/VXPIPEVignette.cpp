/*
 * Lays a grey-blended copy of the picture over the original through a feathered rounded mask.
 * Apply first derives the geometry from the properties, then has MakeMask draw on a canvas larger
 * than the picture and crop its middle, and last blends and merges. Geometry and mask must use the
 * same width and height, since insets, offsets and margin are all in picture pixels.
 */
#include "imaging/VXPIPEVignette.h"

#include <algorithm>

#include "base/VXProperty.h"
#include "imaging/VXPIP.h"

namespace {

enum EVignetteProperty : int {
  kVignetteAmount = 100,
  kVignetteSize = 200,
  kVignetteFeather = 300,
  kVignetteBlendMode = 400,
  kVignetteRoundness = 500,
  kVignetteHorizontal = 600,
  kVignetteVertical = 700,
};

}  // namespace

VXPIPEVignette::VXPIPEVignette() {
  m_nFlags = 1;
  // The numbers are cast straight to VXPIP::EBlendMode in Apply, so they must stay values of that
  // enum.
  AddChoiceProperty(kVignetteBlendMode, u"imageffects.vignetter.blendmode", VXPIP::eBlendSoftLight,
                    {{u"Soft Light", 70},
                     {u"Hard Light", 80},
                     {u"Overlay", 90},
                     {u"Dodge", 120},
                     {u"Burn", 130},
                     {u"Linear Light", 200},
                     {u"Vivid Light", 210}});
  AddIntProperty(kVignetteAmount, u"imageffects.vignetter.amount", 20, 0, 100, true);
  AddIntProperty(kVignetteSize, u"imageffects.vignetter.size", 10, 0, 100, true);
  AddIntProperty(kVignetteHorizontal, u"imageffects.vignetter.horz", 0, -100, 100, true);
  AddIntProperty(kVignetteVertical, u"imageffects.vignetter.vert", 0, -100, 100, true);
  AddIntProperty(kVignetteFeather, u"imageffects.vignetter.feather", 28, 1, 100, true);
  AddIntProperty(kVignetteRoundness, u"imageffects.vignetter.roundness", 10, 0, 100, true);
}

std::shared_ptr<VXPIPEVignette> VXPIPEVignette::CreateInstance() { return std::make_shared<VXPIPEVignette>(); }

void VXPIPEVignette::GetInfo(SInfo& info) { FillInfo(eVignette, info); }

VXPIPEVignette::SMaskGeometry VXPIPEVignette::MaskGeometry(int width, int height) const {
  SMaskGeometry g;
  const int size = int(IntValue(kVignetteSize));
  // Size is a percentage of half the side: width 400 with size 10 gives 400 * 10 / 200 = 20.
  g.sx = width * size / 200;
  g.sy = height * size / 200;
  g.f = int((ScaleX() + ScaleY()) * double(IntValue(kVignetteFeather)) * 0.5);
  g.dx = int(IntValue(kVignetteHorizontal)) * width / 100;
  g.dy = int(IntValue(kVignetteVertical)) * height / 100;
  return g;
}

bool VXPIPEVignette::MakeMask(VXPIP& mask, int width, int height, int rectWidth, int rectHeight,
                              const SMaskGeometry& g) const {
  const int roundness = int(IntValue(kVignetteRoundness));
  const int left = g.f + g.dx + g.sx;
  const int top = g.f + g.dy + g.sy;
  VXPIP work;
  // The margin of g.f on each side gives the feather room beyond the picture. A large size can
  // make the rectangle negative, for instance 400 - (400 + 28) = -28 at size 100, so it is clamped
  // to empty.
  if (!DrawRoundedMask(work, width + 2 * g.f, height + 2 * g.f, left, top, left + std::max(0, rectWidth),
                       top + std::max(0, rectHeight), width * roundness / 100, height * roundness / 100, g.f))
    return false;
  // Width 400 with feather 28 has a canvas of 456, so the crop starts at 28.
  const int x = (work.Width() - width) / 2;
  const int y = (work.Height() - height) / 2;
  if (!mask.Copy(work, CRect(x, y, x + width, y + height))) return false;
  return mask.GrayScale();
}

void VXPIPEVignette::Apply(VXPIP* image) {
  if (!image || !image->HasImage()) return;
  const int w = image->Width();
  const int h = image->Height();
  const SMaskGeometry g = MaskGeometry(w, h);
  VXPIP mask;
  MakeMask(mask, w, h, w - (2 * g.sx + g.f), h - (2 * g.sy + g.f), g);
  // Amount 20 gives grey 51, amount 100 gives white.
  const int level = int(IntValue(kVignetteAmount)) * 255 / 100;
  VXPIP grey;
  grey.Create(w, h, 24, RGB(level, level, level));
  VXPIP layer(*image);
  layer.Blend(grey, VXPIP::EBlendMode(IntValue(kVignetteBlendMode)), 100);
  layer.SetAlphaMask(mask);
  image->Merge(layer, CRect(0, 0, w, h), 255, 0);
}
