#pragma once
// The render operation for cropping to a rectangle.
#include <vector>

#include "imaging/VXPIFExport.h"
#include "imaging/VXRenderPipelineOperation.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"

class CRgn;

class VXPIF_API VXRPOpCrop : public VXRenderPipelineOperation {
 public:
  VXRPOpCrop();
  ~VXRPOpCrop() override;
  int Complexity() const override { return 15; }
  ULONG PhaseType() const override { return ePhasePrepare; }
  // The bounding box of the four corners; an empty one changes nothing.
  bool Apply(VXPIP* image) override;
  bool Store(CRKFile* file) override;
  bool Load(CRKFile* file) override;
  VXRenderPipelineOperation* Clone() override;
  static VXRenderPipelineOperation* CreateInstance() { return new VXRPOpCrop; }

  CPoint m_Points[4];
  double m_dFrameAngle;
  int m_nKeepAspect;
  int m_nAspectWidth;
  int m_nAspectHeight;
  int m_nFrameValue;  // kept for the crop window

 private:
  // The parameter fields only: Clone copies them, Load resets them.
  void CopyParameters(const VXRPOpCrop& other);
};
