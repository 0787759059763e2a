#pragma once
// The render operation for exposure in stops.
#include "imaging/VXPIFExport.h"
#include "imaging/VXRenderPipelineOperation.h"
#include "win32/Gdi.h"

class VXPIF_API VXRPOpExposure : public VXRenderPipelineOperation {
 public:
  VXRPOpExposure();
  ~VXRPOpExposure() override;
  bool Apply(VXPIP* image) override;
  bool Store(CRKFile* file) override;
  bool Load(CRKFile* file) override;
  VXRenderPipelineOperation* Clone() override;
  static VXRenderPipelineOperation* CreateInstance() { return new VXRPOpExposure; }

  double m_dExposure;  // stops

 private:
  // The parameter fields only: Clone copies them, Load resets them.
  void CopyParameters(const VXRPOpExposure& other);
};
