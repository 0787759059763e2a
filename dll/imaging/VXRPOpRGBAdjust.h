#pragma once
// The render operation for red, green and blue shifts.
#include "imaging/VXPIFExport.h"
#include "imaging/VXRenderPipelineOperation.h"
#include "win32/Gdi.h"

class VXPIF_API VXRPOpRGBAdjust : public VXRenderPipelineOperation {
 public:
  VXRPOpRGBAdjust();
  ~VXRPOpRGBAdjust() override;
  bool Apply(VXPIP* image) override;
  bool Store(CRKFile* file) override;
  bool Load(CRKFile* file) override;
  VXRenderPipelineOperation* Clone() override;
  static VXRenderPipelineOperation* CreateInstance() { return new VXRPOpRGBAdjust; }

  short m_nRed;
  short m_nGreen;
  short m_nBlue;

 private:
  // The parameter fields only: Clone copies them, Load resets them.
  void CopyParameters(const VXRPOpRGBAdjust& other);
};
