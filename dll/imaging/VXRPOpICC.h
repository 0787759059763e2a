#pragma once
// The render operation for the colour profile.
#include <vector>

#include "imaging/VXPIFExport.h"
#include "imaging/VXRenderPipelineOperation.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"

class CRgn;

class VXPIF_API VXRPOpICC : public VXRenderPipelineOperation {
 public:
  VXRPOpICC();
  ~VXRPOpICC() override;
  int Complexity() const override { return 20; }
  ULONG PhaseType() const override { return ePhasePrepare; }
  // Changes nothing: false.
  bool Apply(VXPIP* image) override;
  bool Store(CRKFile* file) override;
  bool Load(CRKFile* file) override;
  VXRenderPipelineOperation* Clone() override;
  static VXRenderPipelineOperation* CreateInstance() { return new VXRPOpICC; }

  bool m_bProfile;
  CString m_strProfile;

 private:
  // The parameter fields only: Clone copies them, Load resets them.
  void CopyParameters(const VXRPOpICC& other);
};
