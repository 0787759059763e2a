/*
 * Declares an effect whose three shifts are held as base-class properties, so the class adds no
 * data members.
 */
#pragma once
// Hue, saturation and value shifts.
#include <memory>

#include "imaging/VXPIPEffect.h"

class VXPIF_API VXPIPEHSVAdjust : public VXPIPEffect {
 public:
  VXPIPEHSVAdjust();
  static std::shared_ptr<VXPIPEHSVAdjust> CreateInstance();

  EClass ID() const override { return eHSVAdjust; }
  void GetInfo(SInfo& info) override;
  void Apply(VXPIP* image) override;
};
