#pragma once
// The render operations that correct tone and colour: HSV and RGB
// adjustments, brightness, contrast, levels, white balance, automatic
// enhancement, tint, exposure and grey scale.
#include "imaging/VXPIFExport.h"
#include "imaging/VXRenderPipelineOperation.h"
#include "win32/Gdi.h"

class VXPIF_API VXRPOpHSVAdjust : public VXRenderPipelineOperation {
 public:
  VXRPOpHSVAdjust();
  ~VXRPOpHSVAdjust() override;
  bool Apply(VXPIP* image) override;
  bool Store(CRKFile* file) override;
  bool Load(CRKFile* file) override;
  VXRenderPipelineOperation* Clone() override;
  static VXRenderPipelineOperation* CreateInstance() { return new VXRPOpHSVAdjust; }

  short m_nHue;
  short m_nSaturation;
  short m_nValue;

 private:
  // The parameter fields only: Clone copies them, Load resets them.
  void CopyParameters(const VXRPOpHSVAdjust& other);
};

class VXPIF_API VXRPOpRGBAdjust : public VXRenderPipelineOperation {
 public:
  VXRPOpRGBAdjust();
  ~VXRPOpRGBAdjust() override;
  bool Apply(VXPIP* image) override;
  bool Store(CRKFile* file) override;
  bool Load(CRKFile* file) override;
  VXRenderPipelineOperation* Clone() override;
  static VXRenderPipelineOperation* CreateInstance() { return new VXRPOpRGBAdjust; }

  short m_nRed;
  short m_nGreen;
  short m_nBlue;

 private:
  // The parameter fields only: Clone copies them, Load resets them.
  void CopyParameters(const VXRPOpRGBAdjust& other);
};

class VXPIF_API VXRPOpBrightness : public VXRenderPipelineOperation {
 public:
  VXRPOpBrightness();
  ~VXRPOpBrightness() override;
  int Complexity() const override { return 20; }
  bool Apply(VXPIP* image) override;
  bool Store(CRKFile* file) override;
  bool Load(CRKFile* file) override;
  VXRenderPipelineOperation* Clone() override;
  static VXRenderPipelineOperation* CreateInstance() { return new VXRPOpBrightness; }

  short m_nBrightness;

 private:
  // The parameter fields only: Clone copies them, Load resets them.
  void CopyParameters(const VXRPOpBrightness& other);
};

class VXPIF_API VXRPOpContrast : public VXRenderPipelineOperation {
 public:
  VXRPOpContrast();
  ~VXRPOpContrast() override;
  int Complexity() const override { return 20; }
  bool Apply(VXPIP* image) override;
  bool Store(CRKFile* file) override;
  bool Load(CRKFile* file) override;
  VXRenderPipelineOperation* Clone() override;
  static VXRenderPipelineOperation* CreateInstance() { return new VXRPOpContrast; }

  short m_nContrast;

 private:
  // The parameter fields only: Clone copies them, Load resets them.
  void CopyParameters(const VXRPOpContrast& other);
};

class VXPIF_API VXRPOpLevels : public VXRenderPipelineOperation {
 public:
  VXRPOpLevels();
  ~VXRPOpLevels() override;
  int Complexity() const override { return 20; }
  // Percentages on the picture's sample scale: 0..255 at 8 bits a channel,
  // 0..65535 at 16 (the scale AdjustLevels takes at that depth).
  bool Apply(VXPIP* image) override;
  bool Store(CRKFile* file) override;
  bool Load(CRKFile* file) override;
  VXRenderPipelineOperation* Clone() override;
  static VXRenderPipelineOperation* CreateInstance() { return new VXRPOpLevels; }

  // black, midtone, white: [0] the master, then red, green, blue
  short m_nLevels[4][3];

 private:
  // The parameter fields only: Clone copies them, Load resets them.
  void CopyParameters(const VXRPOpLevels& other);
};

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

class VXPIF_API VXRPOpAutoEnhance : public VXRenderPipelineOperation {
 public:
  enum { eAutoLevels = 1, eSaturationBoost = 2 };
  VXRPOpAutoEnhance();
  ~VXRPOpAutoEnhance() override;
  int Complexity() const override { return 20; }
  bool Apply(VXPIP* image) override;
  bool Store(CRKFile* file) override;
  bool Load(CRKFile* file) override;
  VXRenderPipelineOperation* Clone() override;
  static VXRenderPipelineOperation* CreateInstance() { return new VXRPOpAutoEnhance; }

  UINT m_nFlags;
  double m_dClip;
  short m_nSaturation;

 private:
  // The parameter fields only: Clone copies them, Load resets them.
  void CopyParameters(const VXRPOpAutoEnhance& other);
};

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

class VXPIF_API VXRPOpExposure : public VXRenderPipelineOperation {
 public:
  VXRPOpExposure();
  ~VXRPOpExposure() override;
  bool Apply(VXPIP* image) override;
  bool Store(CRKFile* file) override;
  bool Load(CRKFile* file) override;
  VXRenderPipelineOperation* Clone() override;
  static VXRenderPipelineOperation* CreateInstance() { return new VXRPOpExposure; }

  double m_dExposure;  // stops

 private:
  // The parameter fields only: Clone copies them, Load resets them.
  void CopyParameters(const VXRPOpExposure& other);
};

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
