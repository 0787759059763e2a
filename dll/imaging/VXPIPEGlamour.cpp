/*
 * Blurs one copy of the picture, blends it into a second copy and merges that layer back, through
 * an inverted edge mask when protection is on. The caller's picture is written only by the last
 * merge, so the mask, the blur and the layer all start from the same untouched pixels.
 */
#include "imaging/VXPIPEGlamour.h"

#include "imaging/VXPIP.h"

namespace {

enum EGlamourProperty : int {
  kGlamourAmount = 100,
  kGlamourOpacity = 200,
  kGlamourBlendMode = 300,
  kGlamourProtect = 400,
};

}  // namespace

VXPIPEGlamour::VXPIPEGlamour() {
  m_nFlags = 0;
  AddChoiceProperty(kGlamourBlendMode, u"imageffects.showbiz.blendmode", 0, {{u"Overlay", 0}, {u"Soft Light", 1}});
  AddIntProperty(kGlamourAmount, u"imageffects.showbiz.amount", 30, 0, 100, true);
  AddIntProperty(kGlamourOpacity, u"imageffects.showbiz.opacity", 50, 0, 100, true);
  AddBoolProperty(kGlamourProtect, u"imageffects.showbiz.protect", true);
}

std::shared_ptr<VXPIPEGlamour> VXPIPEGlamour::CreateInstance() { return std::make_shared<VXPIPEGlamour>(); }

void VXPIPEGlamour::GetInfo(SInfo& info) { FillInfo(eGlamour, info); }

void VXPIPEGlamour::Apply(VXPIP* image) {
  if (!image || !image->HasImage()) return;
  const auto mode = IntValue(kGlamourBlendMode) == 1 ? VXPIP::eBlendSoftLight : VXPIP::eBlendOverlay;
  const bool protect = BoolValue(kGlamourProtect);
  VXPIP edges;
  if (protect) {
    edges = *image;
    edges.EdgeDetect();
    edges.AutoLevel(0.005);
    edges.GaussianBlur(1);
    edges.GrayScale();
    edges.Invert();
  }
  VXPIP blurred(*image);
  // The blur follows the mean preview scale: amount 30 gives 30 at scale 1 and 15 at scale 0.5, so
  // a reduced preview resembles the full picture.
  blurred.GaussianBlur((ScaleX() + ScaleY()) * 0.5 * double(IntValue(kGlamourAmount)));
  VXPIP layer(*image);
  layer.Blend(blurred, mode, int(IntValue(kGlamourOpacity)));
  if (protect) layer.SetAlphaMask(edges);
  image->Merge(layer, CRect(0, 0, image->Width(), image->Height()), 255, 0);
}
