#pragma once
// The render operations that filter a picture: sharpening, noise removal
// and the display of clipped highlights and shadows.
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

class VXPIF_API VXRPOpNoiseRemoval : public VXRenderPipelineOperation {
 public:
  VXRPOpNoiseRemoval();
  ~VXRPOpNoiseRemoval() override;
  int Complexity() const override { return 20; }
  bool Apply(VXPIP* image) override;
  bool Store(CRKFile* file) override;
  bool Load(CRKFile* file) override;
  VXRenderPipelineOperation* Clone() override;
  static VXRenderPipelineOperation* CreateInstance() { return new VXRPOpNoiseRemoval; }

  short m_nStrength;
  short m_nMedianSize;
  double m_dBlurRadius;

 private:
  // The parameter fields only: Clone copies them, Load resets them.
  void CopyParameters(const VXRPOpNoiseRemoval& other);
};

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
