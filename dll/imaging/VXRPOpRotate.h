#pragma once
// The render operation for turns, mirroring and flipping.
#include <vector>

#include "imaging/VXPIFExport.h"
#include "imaging/VXRenderPipelineOperation.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"

class CRgn;

class VXPIF_API VXRPOpRotate : public VXRenderPipelineOperation {
 public:
  // 1..3 rotate +90/+180/+270, 4..6 rotate -90/-180/-270, 7 mirror
  // (left-right), 8 flip (top-bottom), 9 rotate by the free angle.
  struct VXPIF_API SOp {
    int m_nType = 0;
    double m_dAngle = 0.0;  // degrees, type 9 only
  };

  VXRPOpRotate();
  ~VXRPOpRotate() override;
  int Complexity() const override { return 15; }
  ULONG PhaseType() const override { return ePhasePrepare; }
  bool Apply(VXPIP* image) override;
  bool Store(CRKFile* file) override;
  bool Load(CRKFile* file) override;
  VXRenderPipelineOperation* Clone() override;
  static VXRenderPipelineOperation* CreateInstance() { return new VXRPOpRotate; }

  // A step that undoes an existing one removes it (two quarter turns the
  // same way become a half turn); otherwise it is appended.
  void InsertOp(const SOp& op);
  // freeAnglesOnly: only the free-angle steps go; else all of them and the
  // transparent-corners flag.
  void Clear(bool freeAnglesOnly);
  // An odd number of mirror steps.
  bool IsMirrored() const;

  std::vector<SOp> m_Ops;
  bool m_bTransparentCorners;

 private:
  // The parameter fields only: Clone copies them, Load resets them.
  void CopyParameters(const VXRPOpRotate& other);
};
