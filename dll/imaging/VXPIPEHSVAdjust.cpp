/*
 * Offers hue, saturation and value as three integer properties and passes them to the picture in
 * one in-place call; all start at 0, and a missing or empty picture is left alone.
 */
#include "imaging/VXPIPEHSVAdjust.h"

#include "imaging/VXPIP.h"

namespace {

enum EHSVAdjustProperty : int {
  kHSVHue = 100,
  kHSVSaturation = 200,
  kHSVValue = 300,
};

}  // namespace

VXPIPEHSVAdjust::VXPIPEHSVAdjust() {
  m_nFlags = 0;
  AddIntProperty(kHSVHue, u"imageffects.hsv.hue", 0, -100, 100, true);
  AddIntProperty(kHSVSaturation, u"imageffects.hsv.sat", 0, -100, 100, true);
  AddIntProperty(kHSVValue, u"imageffects.hsv.value", 0, -100, 100, true);
}

std::shared_ptr<VXPIPEHSVAdjust> VXPIPEHSVAdjust::CreateInstance() { return std::make_shared<VXPIPEHSVAdjust>(); }

void VXPIPEHSVAdjust::GetInfo(SInfo& info) { FillInfo(eHSVAdjust, info); }

void VXPIPEHSVAdjust::Apply(VXPIP* image) {
  if (!image || !image->HasImage()) return;
  // The casts lose nothing, as the properties are declared from -100 to 100.
  image->AdjustHSV(short(IntValue(kHSVHue)), short(IntValue(kHSVSaturation)), short(IntValue(kHSVValue)));
}
