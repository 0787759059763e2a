#pragma once
// The render operation for unsharp masking.
#include "imaging/VXPIFExport.h"
#include "imaging/VXRenderPipelineOperation.h"
#include "win32/Gdi.h"

class VXPIF_API VXRPOpUSM : public VXRenderPipelineOperation {
 public:
  // 0 all channels, 1 lightness only
  VXRPOpUSM();
  ~VXRPOpUSM() override;
  int Complexity() const override { return 20; }
  bool Apply(VXPIP* image) override;
  bool Store(CRKFile* file) override;
  bool Load(CRKFile* file) override;
  VXRenderPipelineOperation* Clone() override;
  static VXRenderPipelineOperation* CreateInstance() { return new VXRPOpUSM; }

  int m_nMode;
  double m_dRadius;
  BYTE m_nAmount;
  BYTE m_nThreshold;

 private:
  // The parameter fields only: Clone copies them, Load resets them.
  void CopyParameters(const VXRPOpUSM& other);
};
