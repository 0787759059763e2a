#pragma once
// The render operation for black, middle and white levels per channel.
#include "imaging/VXPIFExport.h"
#include "imaging/VXRenderPipelineOperation.h"
#include "win32/Gdi.h"

class VXPIF_API VXRPOpLevels : public VXRenderPipelineOperation {
 public:
  VXRPOpLevels();
  ~VXRPOpLevels() override;
  int Complexity() const override { return 20; }
  // Percentages on the picture's sample scale: 0..255 at 8 bits a channel,
  // 0..65535 at 16 (the scale AdjustLevels takes at that depth).
  bool Apply(VXPIP* image) override;
  bool Store(CRKFile* file) override;
  bool Load(CRKFile* file) override;
  VXRenderPipelineOperation* Clone() override;
  static VXRenderPipelineOperation* CreateInstance() { return new VXRPOpLevels; }

  // black, midtone, white: [0] the master, then red, green, blue
  short m_nLevels[4][3];

 private:
  // The parameter fields only: Clone copies them, Load resets them.
  void CopyParameters(const VXRPOpLevels& other);
};
