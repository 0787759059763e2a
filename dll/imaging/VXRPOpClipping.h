#pragma once
// The render operation for the clipping display (pixels at black or white marked).
#include "imaging/VXPIFExport.h"
#include "imaging/VXRenderPipelineOperation.h"
#include "win32/Gdi.h"

class VXPIF_API VXRPOpClipping : public VXRenderPipelineOperation {
 public:
  enum { eHighlights = 1, eShadows = 2 };
  VXRPOpClipping();
  ~VXRPOpClipping() override;
  int Complexity() const override { return 20; }
  // Marks the pixels in place: depth, mask, profile and information record
  // stay. Pictures below 24 bits are left as they are.
  bool Apply(VXPIP* image) override;
  // The mode is not stored: a loaded operation shows no clipping.
  bool Store(CRKFile* file) override;
  bool Load(CRKFile* file) override;
  VXRenderPipelineOperation* Clone() override;
  static VXRenderPipelineOperation* CreateInstance() { return new VXRPOpClipping; }

  int m_nMode;
  COLORREF m_Color1;  // kept and stored only
  COLORREF m_HighlightColor;
  COLORREF m_Color3;  // kept and stored only
  COLORREF m_ShadowColor;
  BYTE m_nHighlightThreshold;
  BYTE m_nShadowThreshold;

 private:
  // The parameter fields only: Clone copies them, Load resets them.
  void CopyParameters(const VXRPOpClipping& other);
};
