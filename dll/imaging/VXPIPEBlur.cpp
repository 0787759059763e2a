#include "imaging/VXPIPEBlur.h"

#include "base/VXProperty.h"
#include "imaging/VXPIP.h"

namespace {

enum EBlurProperty : int {
  kBlurAmount = 100,
  kBlurBlendMode = 400,
};

}  // namespace

VXPIPEBlur::VXPIPEBlur() {
  m_nFlags = 1;
  SetChoices(kBlurBlendMode, VXPIP::eBlendSoftLight,
             {{u"Normal", 0},
              {u"Soft Light", 70},
              {u"Hard Light", 80},
              {u"Linear Light", 200},
              {u"Vivid Light", 210},
              {u"Multiply", 30}});
  if (VXProperty* amount = VXPGetProperty(kBlurAmount)) {
    VXPropertySchema& schema = *amount->Template();
    schema.Properties().Name = u"imageffects.blur.amount";
    schema.Properties().Options &= ~kOptionPercent;
    schema.SetMinMaxInt(0, 50);
    amount->SetInt(5);
    MakeDefault(*amount);
  }
}

std::shared_ptr<VXPIPEBlur> VXPIPEBlur::CreateInstance() { return std::make_shared<VXPIPEBlur>(); }

void VXPIPEBlur::GetInfo(SInfo& info) { FillInfo(eBlur, info); }

void VXPIPEBlur::Apply(VXPIP* image) {
  if (!image || !image->HasImage()) return;
  const int w = image->Width();
  const int h = image->Height();
  const SMaskGeometry g = MaskGeometry(w, h);
  VXPIP mask;
  MakeMask(mask, w, h, w - 2 * g.sx, h - 2 * g.sy, g);
  VXPIP blurred(*image);
  const int amount = int(IntValue(kBlurAmount));
  if (amount > 0) blurred.GaussianBlur(amount);
  const auto mode = VXPIP::EBlendMode(IntValue(kBlurBlendMode));
  if (mode == VXPIP::eBlendNormal) {
    blurred.SetAlphaMask(mask);
    image->Merge(blurred, CRect(0, 0, w, h), 255, 0);
    return;
  }
  VXPIP layer(*image);
  layer.Blend(blurred, mode, 100);
  layer.SetAlphaMask(mask);
  image->Merge(layer, CRect(0, 0, w, h), 255, 0);
}
