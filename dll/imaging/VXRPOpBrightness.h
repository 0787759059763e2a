#pragma once
// The render operation for brightness.
#include "imaging/VXPIFExport.h"
#include "imaging/VXRenderPipelineOperation.h"
#include "win32/Gdi.h"

class VXPIF_API VXRPOpBrightness : public VXRenderPipelineOperation {
 public:
  VXRPOpBrightness();
  ~VXRPOpBrightness() override;
  int Complexity() const override { return 20; }
  bool Apply(VXPIP* image) override;
  bool Store(CRKFile* file) override;
  bool Load(CRKFile* file) override;
  VXRenderPipelineOperation* Clone() override;
  static VXRenderPipelineOperation* CreateInstance() { return new VXRPOpBrightness; }

  short m_nBrightness;

 private:
  // The parameter fields only: Clone copies them, Load resets them.
  void CopyParameters(const VXRPOpBrightness& other);
};
