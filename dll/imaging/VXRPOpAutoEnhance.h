#pragma once
// The render operation for automatic enhancement.
#include "imaging/VXPIFExport.h"
#include "imaging/VXRenderPipelineOperation.h"
#include "win32/Gdi.h"

class VXPIF_API VXRPOpAutoEnhance : public VXRenderPipelineOperation {
 public:
  enum { eAutoLevels = 1, eSaturationBoost = 2 };
  VXRPOpAutoEnhance();
  ~VXRPOpAutoEnhance() override;
  int Complexity() const override { return 20; }
  bool Apply(VXPIP* image) override;
  bool Store(CRKFile* file) override;
  bool Load(CRKFile* file) override;
  VXRenderPipelineOperation* Clone() override;
  static VXRenderPipelineOperation* CreateInstance() { return new VXRPOpAutoEnhance; }

  UINT m_nFlags;
  double m_dClip;
  short m_nSaturation;

 private:
  // The parameter fields only: Clone copies them, Load resets them.
  void CopyParameters(const VXRPOpAutoEnhance& other);
};
