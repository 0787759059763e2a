#include "imaging/VXPIPEChannelMixer.h"

#include <algorithm>

#include "base/VXBlob.h"
#include "base/VXProperty.h"
#include "imgsdk/ImagingSdk.h"
#include "imaging/VXPIP.h"

namespace {

enum EChannelMixerProperty : int {
  kMixerRed = 100,
  kMixerGreen = 200,
  kMixerBlue = 300,
  kMixerPreserveLuminance = 400,
  kMixerMonochrome = 500,
  kMixerTint = 600,
  kMixerTintColor = 700,
  kMixerTintSaturation = 800,
};

BYTE ChannelMixerScaled(int percent, BYTE value) { return BYTE(std::min(255, (percent + 100) * value / 100)); }

}  // namespace

VXPIPEChannelMixer::VXPIPEChannelMixer() {
  m_nFlags = 0;
  AddIntProperty(kMixerRed, u"imageffects.channelmixer.red", 0, -100, 100, true);
  AddIntProperty(kMixerGreen, u"imageffects.channelmixer.green", 0, -100, 100, true);
  AddIntProperty(kMixerBlue, u"imageffects.channelmixer.blue", 0, -100, 100, true);
  AddBoolProperty(kMixerPreserveLuminance, u"imageffects.channelmixer.preservelumi", true);
  AddBoolProperty(kMixerMonochrome, u"imageffects.channelmixer.monochrome", false);
  AddBoolProperty(kMixerTint, u"imageffects.channelmixer.tint", false);
  AddColorProperty(kMixerTintColor, u"imageffects.channelmixer.tint.color", 0x004080FF);
  AddIntProperty(kMixerTintSaturation, u"imageffects.channelmixer.tint.saturation", 10, 0, 100, true);
}

std::shared_ptr<VXPIPEChannelMixer> VXPIPEChannelMixer::CreateInstance() {
  return std::make_shared<VXPIPEChannelMixer>();
}

void VXPIPEChannelMixer::GetInfo(SInfo& info) { FillInfo(eChannelMixer, info); }

bool VXPIPEChannelMixer::Enabled(VXProperty* property) {
  if (!property || !property->Template()) return true;
  const int id = property->Template()->ID();
  if (id == kMixerTintColor || id == kMixerTintSaturation) return BoolValue(kMixerTint);
  return true;
}

void VXPIPEChannelMixer::Apply(VXPIP* image) { Process(image); }

void VXPIPEChannelMixer::Process(VXPIP* image) {
  try {
    if (!image || !image->HasImage() || image->Width() < 1 || image->Height() < 1) return;
    // The mixing works on 24-bit rows: smaller depths are raised, 48 bits
    // lose their low bytes, and a 32-bit picture gives up its fourth byte
    // for a mask kept apart.
    if (image->BPP() < 24) image->IncreaseBPP(24);
    if (image->BPP() == 48) image->Remove16BitPrecision();
    if (image->BPP() == 32) {
      VXBlob mask;
      const bool hadMask = image->GetAlphaMask(mask);
      if (plat::img::RemoveAlphaMask(image->Session()) != 1) return;
      image->FillImageInfo(false, nullptr, 0, true);
      if (hadMask) image->SetAlphaMask(mask);
    }
    if (image->BPP() != 24) return;
    BYTE* bits = image->GetDIBBitsPtr();
    if (!bits) return;
    const int r = int(IntValue(kMixerRed));
    const int g = int(IntValue(kMixerGreen));
    const int b = int(IntValue(kMixerBlue));
    const bool monochrome = BoolValue(kMixerMonochrome);
    const double t = BoolValue(kMixerPreserveLuminance) ? 300.0 / std::max(1, r + g + b + 300) : 1.0;
    const size_t stride = (size_t(image->Width()) * 3 + 3) & ~size_t(3);
    for (int y = 0; y < image->Height(); ++y) {
      BYTE* pixel = bits + stride * size_t(y);
      for (int x = 0; x < image->Width(); ++x, pixel += 3) {
        // Rows are blue, green, red.
        const BYTE red = ChannelMixerScaled(r, pixel[2]);
        const BYTE green = ChannelMixerScaled(g, pixel[1]);
        const BYTE blue = ChannelMixerScaled(b, pixel[0]);
        if (monochrome) {
          const double grey = (0.2126 * red + 0.7152 * green + 0.0722 * blue) * t;
          pixel[0] = pixel[1] = pixel[2] = BYTE(std::min(255.0, grey));
        } else {
          pixel[0] = blue;
          pixel[1] = green;
          pixel[2] = red;
        }
      }
    }
    if (BoolValue(kMixerTint)) image->Tint(COLORREF(ColorValue(kMixerTintColor)), short(IntValue(kMixerTintSaturation)));
  } catch (...) {
    // Effects report nothing; a failed mix leaves what was done so far.
  }
}
