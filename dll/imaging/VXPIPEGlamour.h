#pragma once
// A soft glow: a blurred copy blended over the picture, the edges protected
// by an edge mask when asked.
#include <memory>

#include "imaging/VXPIPEffect.h"

class VXPIF_API VXPIPEGlamour : public VXPIPEffect {
 public:
  VXPIPEGlamour();
  static std::shared_ptr<VXPIPEGlamour> CreateInstance();

  EClass ID() const override { return eGlamour; }
  void GetInfo(SInfo& info) override;
  void Apply(VXPIP* image) override;
};
