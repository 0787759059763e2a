#pragma once
// The render operation for grey scale through a channel mix.
#include "imaging/VXPIFExport.h"
#include "imaging/VXRenderPipelineOperation.h"
#include "win32/Gdi.h"

class VXPIF_API VXRPOpGrayscale : public VXRenderPipelineOperation {
 public:
  // 0 the SDK's grey, 1 no saturation, 2 lightness, 3 channel mixer
  VXRPOpGrayscale();
  ~VXRPOpGrayscale() override;
  int Complexity() const override { return 15; }
  bool Apply(VXPIP* image) override;
  bool Store(CRKFile* file) override;
  bool Load(CRKFile* file) override;
  VXRenderPipelineOperation* Clone() override;
  static VXRenderPipelineOperation* CreateInstance() { return new VXRPOpGrayscale; }

  int m_nMode;
  double m_dOpacity;
  short m_nRed;  // percentages
  short m_nGreen;
  short m_nBlue;

 private:
  // The parameter fields only: Clone copies them, Load resets them.
  void CopyParameters(const VXRPOpGrayscale& other);
};
