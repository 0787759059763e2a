#pragma once
// The render operation for white balance by colour point or temperature.
#include "imaging/VXPIFExport.h"
#include "imaging/VXRenderPipelineOperation.h"
#include "win32/Gdi.h"

class VXPIF_API VXRPOpWhiteBalance : public VXRenderPipelineOperation {
 public:
  VXRPOpWhiteBalance();
  ~VXRPOpWhiteBalance() override;
  int Complexity() const override { return 20; }
  // Mode -1 nothing, -2 the custom temperature, else the mode is the
  // temperature; one the temperature table does not hold gives false.
  bool Apply(VXPIP* image) override;
  bool Store(CRKFile* file) override;
  bool Load(CRKFile* file) override;
  VXRenderPipelineOperation* Clone() override;
  static VXRenderPipelineOperation* CreateInstance() { return new VXRPOpWhiteBalance; }

  int m_nTemperatureMode;
  int m_nCustomTemperature;
  // kept for the window; Apply does not read them
  UINT m_nColorPoint[3];
  bool m_bColorPointSet[3];

 private:
  // The parameter fields only: Clone copies them, Load resets them.
  void CopyParameters(const VXRPOpWhiteBalance& other);
};
