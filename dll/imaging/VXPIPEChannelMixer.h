#pragma once
// Mixes the red, green and blue channels into a new picture, optionally monochrome
// and tinted; 24-bit rows (other depths are brought to 24 bits first, the
// alpha mask kept apart).
#include <memory>

#include "imaging/VXPIPEffect.h"

class VXPIF_API VXPIPEChannelMixer : public VXPIPEffect {
 public:
  VXPIPEChannelMixer();
  static std::shared_ptr<VXPIPEChannelMixer> CreateInstance();

  EClass ID() const override { return eChannelMixer; }
  void GetInfo(SInfo& info) override;
  void Apply(VXPIP* image) override;
  // The tint colour and saturation follow the tint switch.
  bool Enabled(VXProperty* property) override;
  using VXPIPEffect::Enabled;

 protected:
  void Process(VXPIP* image);
};
