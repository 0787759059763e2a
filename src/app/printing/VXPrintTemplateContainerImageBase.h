#pragma once
// VXPrintTemplateContainerImageBase: the base of the containers that show a
// picture (a file of the print set, a graphic file, a QR code), with the
// image settings they share: how the picture fits and sits in the
// rectangle, its frame and the effects applied to it.
//
// Binary block after the container's (version words 16-bit, value 1):
// version word; Flags, Align (u32); OffsetLeft, OffsetTop (floats); FitMode
// (i32); Opacity, Scale (floats); the border record; then the effects:
// version word, Mask (u32), SharpenRadius (double), SharpenPercent,
// SharpenThreshold (u8), SharpenLabMode (one byte), BlurStrength (double),
// Hue, Saturation, Value (i16), RotateAngle (double). Errors as in
// VXPrintTemplateContainer.h.
#include <memory>

#include "src/app/printing/VXPrintTemplateContainer.h"

struct SPrintImageEffects {
  enum EMask : DWORD { eSharpen = 1, eBlur = 2, eHsvAdjust = 4, eRotate = 8 };
  bool operator==(const SPrintImageEffects&) const = default;

  DWORD Mask = 0;  // the effects that are on
  double SharpenRadius = 1.0;
  BYTE SharpenPercent = 0;
  BYTE SharpenThreshold = 4;
  bool SharpenLabMode = false;
  double BlurStrength = 0.0;
  short Hue = 0;
  short Saturation = 0;
  short Value = 0;
  double RotateAngle = 0.0;
};

class VXPrintTemplateContainerImageBase : public VXPrintTemplateContainer {
 public:
  enum EImageFlags : DWORD {
    eImageDontGrow = 1,  // never enlarged beyond its size
    eImageNoCache = 2,   // the file itself, not the database's cache image of it
  };
  // 20 to 28 place the picture filling the rectangle at a side or corner,
  // 30 to 38 the same turned to the rectangle's orientation.
  enum EFitMode : int {
    eFit = 1,
    eFitAutoRotate = 2,
    eFillCenter = 20,
    eFillTopLeft = 21,
    eFillRightCenter = 28,
    eFillCenterAutoRotate = 30,
    eFillRightCenterAutoRotate = 38,
  };

  struct SImageData {
    bool operator==(const SImageData&) const = default;

    DWORD Flags = 0;
    DWORD Align = eAlignCenter | eAlignMiddle;
    float OffsetLeft = 0.0f;
    float OffsetTop = 0.0f;
    int FitMode = eFit;
    float Opacity = 1.0f;  // 0 transparent to 1 opaque
    float Scale = 1.0f;
    SPrintBorder Border;
    SPrintImageEffects Effects;
  };

  explicit VXPrintTemplateContainerImageBase(const std::shared_ptr<VXPrintTemplatePage>& page)
      : VXPrintTemplateContainer(page) {}
  VXPrintTemplateContainerImageBase(const VXPrintTemplateContainerImageBase& other) = default;

  int GetObjectType() const override { return eObjectContainerImage; }
  std::shared_ptr<VXPrintTemplateBase> Clone() const override;
  // The image settings to their defaults.
  void Reset() override { ImageData = SImageData(); }
  bool Store(CRKFile& file) const override;
  bool Load(CRKFile& file) override;

  // The text form of a fit mode in a template file (the first of its texts);
  // empty for a value that is none.
  static CString FitModeToText(int fitMode);
  // The fit mode of any of its texts; false for another text.
  static bool FitModeFromText(const CString& text, int& fitMode);

  SImageData ImageData;
};
