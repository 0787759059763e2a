#pragma once
// The render operations that change a picture's geometry or colour space:
// rotation and mirroring, cropping, masking and the colour profile.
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
