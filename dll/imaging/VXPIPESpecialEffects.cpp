/*
 * Turns a picture into one of nine fixed looks, picked by a single choice property. Apply changes
 * the caller's picture in place, so each step of a preset works on the result of the step before,
 * and reordering them alters the look. Three presets go through ApplyCentre and its soft mask; the
 * others chain tints, levels and blends, and some finish with a temporary vignette or glamour
 * effect. The strengths are constants here, not properties.
 */
#include "imaging/VXPIPESpecialEffects.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "base/VXProperty.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPEGlamour.h"
#include "imaging/VXPIPEVignette.h"

namespace {

constexpr int kSpecialEffectsType = 100;

enum ESpecialEffectsPreset : int {
  kPresetDodgeCenter = 100,
  kPresetBurnCenter = 200,
  kPresetBurnEdges = 300,
  kPresetVintage = 400,
  kPresetLomo = 500,
  kPresetPola = 600,
  kPresetCream = 700,
  kPresetDreamyPortrait = 800,
  kPresetHalvo = 900,
};

// A temporary effect at scale 1 with the listed integer properties changed.
void SpecialEffectsApplyWith(VXPIPEffect& effect, std::initializer_list<std::pair<int, __int64>> values,
                             VXPIP& image) {
  // Properties not in the list keep the values from the effect's constructor, and an id the effect
  // does not know is skipped silently.
  for (const auto& [id, value] : values)
    if (VXProperty* property = effect.VXPGetProperty(id)) property->SetInt(value);
  effect.Apply(&image);
}

// Vignette parameter ids: amount, size, feather, roundness.
constexpr int kSpecialVignetteAmount = 100;
// These ids must equal those in the unnamed enum of VXPIPEVignette.cpp, which is not visible here;
// the compiler cannot catch a mismatch.
constexpr int kSpecialVignetteSize = 200;
constexpr int kSpecialVignetteFeather = 300;
constexpr int kSpecialVignetteRoundness = 500;
// Glamour parameter ids: amount, opacity.
constexpr int kSpecialGlamourAmount = 100;
constexpr int kSpecialGlamourOpacity = 200;

}  // namespace

VXPIPESpecialEffects::VXPIPESpecialEffects() {
  m_nFlags = 1;
  // The numbers must match ESpecialEffectsPreset, as Apply switches on the stored value.
  AddChoiceProperty(kSpecialEffectsType, u"imageffects.specialeffects.type", kPresetVintage,
                    {{u"Dodge Center", 100},
                     {u"Burn Center", 200},
                     {u"Burn Edges", 300},
                     {u"Vintage", 400},
                     {u"Lomo", 500},
                     {u"Pola", 600},
                     {u"Cream", 700},
                     {u"Dreamy Portrait", 800},
                     {u"Halvo", 900}});
}

std::shared_ptr<VXPIPESpecialEffects> VXPIPESpecialEffects::CreateInstance() {
  return std::make_shared<VXPIPESpecialEffects>();
}

void VXPIPESpecialEffects::GetInfo(SInfo& info) { FillInfo(eSpecialEffects, info); }

void VXPIPESpecialEffects::MaskForTesting(VXPIP& mask, int size, int feather, int roundness) {
  CreateMaskImage(mask, size, feather, roundness);
}

// The layer is the picture seen through a centred soft mask, blended with
// itself in the mode and laid over the picture.
void VXPIPESpecialEffects::ApplyCentre(VXPIP& image, int mode, bool invertMask) {
  const int w = image.Width();
  const int h = image.Height();
  VXPIP layer(image);
  VXPIP mask;
  if (mask.Create(w, h, 24, RGB(0, 0, 0))) {
    // The feather is a fifth of the longer side, at most 50: 200 x 100 gives 40, 400 x 300 gives
    // 50.
    CreateMaskImage(mask, 10, std::min(50, std::max(w, h) / 5), 10);
    mask.GrayScale();
    layer.SetAlphaMask(mask);
  }
  if (invertMask) layer.InvertAlphaMask();
  // The copy is taken after the mask is set, and gives Blend a source that does not change while
  // layer is written.
  VXPIP self(layer);
  layer.Blend(self, VXPIP::EBlendMode(mode), 50);
  image.Merge(layer, CRect(0, 0, w, h), 255, 0);
}

void VXPIPESpecialEffects::Apply(VXPIP* image) {
  if (!image || !image->HasImage()) return;
  VXPIP& pip = *image;
  const int w = pip.Width();
  const int h = pip.Height();
  switch (int(IntValue(kSpecialEffectsType))) {
    case kPresetDodgeCenter:
      ApplyCentre(pip, VXPIP::eBlendColorDodge, true);
      break;
    case kPresetBurnCenter:
      ApplyCentre(pip, VXPIP::eBlendColorBurn, true);
      break;
    case kPresetBurnEdges:
      ApplyCentre(pip, VXPIP::eBlendColorBurn, false);
      break;
    case kPresetVintage: {
      VXPIP layer(pip);
      layer.AdjustHSV(0, -50, 0);
      // COLORREF is 0x00BBGGRR, so this is red 220, green 170, blue 80, a warm tan.
      layer.Tint(COLORREF(0x0050AADC), 90);
      pip.Blend(layer, VXPIP::eBlendColorDodge, 50);
      VXPIP self(pip);
      pip.Blend(self, VXPIP::eBlendMultiply, 50);
      break;
    }
    case kPresetLomo: {
      pip.AutoLevel(0.005);
      pip.AdjustLevels(0, 160, 240, 0, 160, 255, 50, 128, 255);
      VXPIP layer(pip);
      layer.AdjustHSV(0, -100, 0);
      pip.Blend(layer, VXPIP::eBlendLighten, 20);
      // The grey copy is no longer needed; filling it reuses a layer that already has the
      // picture's size.
      layer.Fill(COLORREF(0x00FF00AA));
      pip.Blend(layer, VXPIP::eBlendHardLight, 20);
      VXPIPEVignette vignette;
      // Amount 45 makes a grey of 45 * 255 / 100 = 114 in the vignette; size, feather and blend
      // mode stay at its defaults.
      SpecialEffectsApplyWith(vignette, {{kSpecialVignetteRoundness, 90}, {kSpecialVignetteAmount, 45}}, pip);
      break;
    }
    case kPresetPola: {
      pip.AdjustLevels(40, 128, 255);
      VXPIP layer;
      layer.Create(w, h, 24, COLORREF(0x00FF2832));
      pip.Blend(layer, VXPIP::eBlendExclusion, 40);
      layer.Fill(COLORREF(0x001496DC));
      pip.Blend(layer, VXPIP::eBlendSoftLight, 45);
      layer.Fill(COLORREF(0x00400000));
      // With the usual exclusion formula, blue 64 at full strength lifts blue 0 to 64 and lowers
      // 255 to about 191, leaving red and green alone.
      pip.Blend(layer, VXPIP::eBlendExclusion, 100);
      break;
    }
    case kPresetCream: {
      pip.Tint(COLORREF(0x00C8D7F0), 100);
      pip.AdjustLevels(0, 100, 255);
      VXPIP blurred(pip);
      blurred.GaussianBlur(10.0);
      pip.Blend(blurred, VXPIP::eBlendSoftLight, 25);
      break;
    }
    case kPresetDreamyPortrait: {
      pip.Tint(COLORREF(0x00C080FF), 30);
      pip.AdjustLevels(20, 80, 255);
      VXPIPEVignette vignette;
      SpecialEffectsApplyWith(
          vignette, {{kSpecialVignetteAmount, 40}, {kSpecialVignetteSize, 12}, {kSpecialVignetteFeather, 40}}, pip);
      VXPIPEGlamour glamour;
      // Both values equal the glamour's present defaults; naming them keeps this look if those
      // defaults change.
      SpecialEffectsApplyWith(glamour, {{kSpecialGlamourAmount, 30}, {kSpecialGlamourOpacity, 50}}, pip);
      break;
    }
    case kPresetHalvo: {
      pip.AutoLevel(0.005);
      pip.Tint(COLORREF(0x003C3C00), 100);
      VXPIPEVignette vignette;
      SpecialEffectsApplyWith(vignette, {{kSpecialVignetteAmount, 45}}, pip);
      break;
    }
    default:
      break;
  }
}
