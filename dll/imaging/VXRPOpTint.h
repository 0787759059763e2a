#pragma once
// The render operation for a tint.
#include "imaging/VXPIFExport.h"
#include "imaging/VXRenderPipelineOperation.h"
#include "win32/Gdi.h"

class VXPIF_API VXRPOpTint : public VXRenderPipelineOperation {
 public:
  VXRPOpTint();
  ~VXRPOpTint() override;
  int Complexity() const override { return 20; }
  bool Apply(VXPIP* image) override;
  bool Store(CRKFile* file) override;
  bool Load(CRKFile* file) override;
  VXRenderPipelineOperation* Clone() override;
  static VXRenderPipelineOperation* CreateInstance() { return new VXRPOpTint; }

  COLORREF m_Color;
  short m_nStrength;

 private:
  // The parameter fields only: Clone copies them, Load resets them.
  void CopyParameters(const VXRPOpTint& other);
};
