#pragma once
// Pre-made looks built from the picture operations, the vignette and the glamour.
#include <memory>

#include "imaging/VXPIPEffect.h"

class VXPIF_API VXPIPESpecialEffects : public VXPIPEffect {
 public:
  VXPIPESpecialEffects();
  static std::shared_ptr<VXPIPESpecialEffects> CreateInstance();

  EClass ID() const override { return eSpecialEffects; }
  void GetInfo(SInfo& info) override;
  void Apply(VXPIP* image) override;

  // The base's rounded mask of the presets (mask must have the target size).
  static void MaskForTesting(VXPIP& mask, int size, int feather, int roundness);

 private:
  // The layer is the picture seen through a centred soft mask (inverted when
  // asked), blended with itself in the mode and laid over the picture.
  static void ApplyCentre(VXPIP& image, int mode, bool invertMask);
};
