#pragma once
// The render operation for noise removal.
#include "imaging/VXPIFExport.h"
#include "imaging/VXRenderPipelineOperation.h"
#include "win32/Gdi.h"

class VXPIF_API VXRPOpNoiseRemoval : public VXRenderPipelineOperation {
 public:
  VXRPOpNoiseRemoval();
  ~VXRPOpNoiseRemoval() override;
  int Complexity() const override { return 20; }
  bool Apply(VXPIP* image) override;
  bool Store(CRKFile* file) override;
  bool Load(CRKFile* file) override;
  VXRenderPipelineOperation* Clone() override;
  static VXRenderPipelineOperation* CreateInstance() { return new VXRPOpNoiseRemoval; }

  short m_nStrength;
  short m_nMedianSize;
  double m_dBlurRadius;

 private:
  // The parameter fields only: Clone copies them, Load resets them.
  void CopyParameters(const VXRPOpNoiseRemoval& other);
};
