#pragma once
// Darkens or lightens the picture's edges: a grey layer blended into a copy of
// the picture in the chosen mode, laid over it through a feathered rounded mask.
#include <memory>

#include "imaging/VXPIPEffect.h"

class VXPIF_API VXPIPEVignette : public VXPIPEffect {
 public:
  VXPIPEVignette();
  static std::shared_ptr<VXPIPEVignette> CreateInstance();

  EClass ID() const override { return eVignette; }
  void GetInfo(SInfo& info) override;
  void Apply(VXPIP* image) override;

 protected:
  // The mask's geometry: inset sx, sy (size percent of half the sides),
  // feather f scaled with the preview, offset dx, dy.
  struct SMaskGeometry {
    int sx, sy, f, dx, dy;
  };
  SMaskGeometry MaskGeometry(int width, int height) const;
  // The rounded mask of the picture's size: the rectangle of width x height
  // placed at (f + dx + sx, f + dy + sy) on the feathered canvas, its middle
  // kept and turned grey. False when the mask could not be made.
  bool MakeMask(VXPIP& mask, int width, int height, int rectWidth, int rectHeight, const SMaskGeometry& g) const;
};
