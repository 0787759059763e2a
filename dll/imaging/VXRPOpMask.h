#pragma once
// The render operation for a mask from a region.
#include <vector>

#include "imaging/VXPIFExport.h"
#include "imaging/VXRenderPipelineOperation.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"

class CRgn;

class VXPIF_API VXRPOpMask : public VXRenderPipelineOperation {
 public:
  VXRPOpMask();
  ~VXRPOpMask() override;
  int Complexity() const override { return 20; }
  // Without a region false and the picture unchanged.
  bool Apply(VXPIP* image) override;
  bool Store(CRKFile* file) override;
  // The region's bytes must be a valid region record that fits in what is
  // left of the stream.
  bool Load(CRKFile* file) override;
  VXRenderPipelineOperation* Clone() override;
  static VXRenderPipelineOperation* CreateInstance() { return new VXRPOpMask; }

  CRgn* m_pRegion;  // owned
  bool m_bSoft;
  int m_nFeather;
  bool m_bCropToRegion;
};
