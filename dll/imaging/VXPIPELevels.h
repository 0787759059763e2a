#pragma once
// Shadow, midtone and highlight levels, in percent of the full value.
#include <memory>

#include "imaging/VXPIPEffect.h"

class VXPIF_API VXPIPELevels : public VXPIPEffect {
 public:
  VXPIPELevels();
  static std::shared_ptr<VXPIPELevels> CreateInstance();

  EClass ID() const override { return eLevels; }
  void GetInfo(SInfo& info) override;
  void Apply(VXPIP* image) override;
};
