// VXPrintTemplateContainerImageBase: its copy, binary block and fit-mode texts.
#include "src/app/printing/VXPrintTemplateContainerImageBase.h"

#include "base/RKFile.h"

namespace {

// Stores and reads the image settings and translates fit modes to and from their template texts.
// Store and Load run the container's block first and then go through the same fields in the same
// order, with a second version word before the effects. Both translations scan one table from the
// top, so its row order is part of the result.
constexpr WORD kImageBaseVersion = 1;

// A value may have several rows: "fill" reads as 20, but 20 is written as "center-center", its
// first row.
struct ImageBaseFitText {
  int fitMode;
  const char16_t* text;
};
// In the order in which writing takes the first text of a value.
constexpr ImageBaseFitText kImageBaseFitTexts[] = {
    {1, u"fit"},
    {2, u"fit-auto-rotate"},
    {20, u"center-center"},
    {20, u"fill"},
    {21, u"top-left"},
    {22, u"top-center"},
    {23, u"top-right"},
    {24, u"bottom-left"},
    {25, u"bottom-center"},
    {26, u"bottom-right"},
    {27, u"left-center"},
    {28, u"right-center"},
    {30, u"center-center-auto-rotate"},
    {30, u"fill-auto-rotate"},
    {31, u"top-left-auto-rotate"},
    {32, u"top-center-auto-rotate"},
    {33, u"top-right-auto-rotate"},
    {34, u"bottom-left-auto-rotate"},
    {35, u"bottom-center-auto-rotate"},
    {36, u"bottom-right-auto-rotate"},
    {37, u"left-center-auto-rotate"},
    {38, u"right-center-auto-rotate"},
};

}  // namespace

std::shared_ptr<VXPrintTemplateBase> VXPrintTemplateContainerImageBase::Clone() const {
  // A derived class that did not override Clone would come back as this class, without its own
  // fields.
  return std::make_shared<VXPrintTemplateContainerImageBase>(*this);
}

bool VXPrintTemplateContainerImageBase::Store(CRKFile& file) const {
  VXPrintTemplateContainer::Store(file);
  const SImageData& i = ImageData;
  file << kImageBaseVersion << i.Flags << i.Align << i.OffsetLeft << i.OffsetTop << i.FitMode << i.Opacity << i.Scale;
  i.Border.Store(file);
  const SPrintImageEffects& e = i.Effects;
  // The effects are written whatever Mask holds, so Load can read them without looking at it.
  file << kImageBaseVersion << e.Mask << e.SharpenRadius << e.SharpenPercent << e.SharpenThreshold
       << e.SharpenLabMode << e.BlurStrength << e.Hue << e.Saturation << e.Value << e.RotateAngle;
  return true;
}

bool VXPrintTemplateContainerImageBase::Load(CRKFile& file) {
  if (!VXPrintTemplateContainer::Load(file)) return false;
  WORD version = 0;
  SImageData& i = ImageData;
  file >> version >> i.Flags >> i.Align >> i.OffsetLeft >> i.OffsetTop >> i.FitMode >> i.Opacity >> i.Scale;
  i.Border.Load(file);
  SPrintImageEffects& e = i.Effects;
  file >> version >> e.Mask >> e.SharpenRadius >> e.SharpenPercent >> e.SharpenThreshold >> e.SharpenLabMode >>
      e.BlurStrength >> e.Hue >> e.Saturation >> e.Value >> e.RotateAngle;
  return true;
}

CString VXPrintTemplateContainerImageBase::FitModeToText(int fitMode) {
  for (const ImageBaseFitText& entry : kImageBaseFitTexts)
    if (entry.fitMode == fitMode) return entry.text;
  return CString();
}

bool VXPrintTemplateContainerImageBase::FitModeFromText(const CString& text, int& fitMode) {
  for (const ImageBaseFitText& entry : kImageBaseFitTexts)
    if (text == entry.text) {
      // Set only on a match, so an unknown text leaves the caller's value untouched.
      fitMode = entry.fitMode;
      return true;
    }
  return false;
}
