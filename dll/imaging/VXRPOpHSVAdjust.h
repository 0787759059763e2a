#pragma once
// The render operation for hue, saturation and value shifts.
#include "imaging/VXPIFExport.h"
#include "imaging/VXRenderPipelineOperation.h"
#include "win32/Gdi.h"

class VXPIF_API VXRPOpHSVAdjust : public VXRenderPipelineOperation {
 public:
  VXRPOpHSVAdjust();
  ~VXRPOpHSVAdjust() override;
  bool Apply(VXPIP* image) override;
  bool Store(CRKFile* file) override;
  bool Load(CRKFile* file) override;
  VXRenderPipelineOperation* Clone() override;
  static VXRenderPipelineOperation* CreateInstance() { return new VXRPOpHSVAdjust; }

  short m_nHue;
  short m_nSaturation;
  short m_nValue;

 private:
  // The parameter fields only: Clone copies them, Load resets them.
  void CopyParameters(const VXRPOpHSVAdjust& other);
};
