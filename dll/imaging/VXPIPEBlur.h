#pragma once
// Blurs the picture's edges through the vignette's feathered rounded mask,
// plainly or blended in a mode.
#include <memory>

#include "imaging/VXPIPEVignette.h"

class VXPIF_API VXPIPEBlur : public VXPIPEVignette {
 public:
  VXPIPEBlur();
  static std::shared_ptr<VXPIPEBlur> CreateInstance();

  EClass ID() const override { return eBlur; }
  void GetInfo(SInfo& info) override;
  void Apply(VXPIP* image) override;
};
