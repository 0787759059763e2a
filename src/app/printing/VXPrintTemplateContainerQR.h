#pragma once
// VXPrintTemplateContainerQR: a container that shows its Content (a text
// with {placeholders} for variables) as a QR code. Reset keeps the content:
// it is what the container is for, and the image settings are what a reset
// puts back. Binary block after the image base's: a version word, Reserved
// (u32) and Content. Errors as in VXPrintTemplateContainer.h.
#include <memory>

#include "src/app/printing/VXPrintTemplateContainerImageBase.h"

class VXPrintTemplateContainerQR : public VXPrintTemplateContainerImageBase {
 public:
  explicit VXPrintTemplateContainerQR(const std::shared_ptr<VXPrintTemplatePage>& page)
      : VXPrintTemplateContainerImageBase(page) {}
  VXPrintTemplateContainerQR(const VXPrintTemplateContainerQR& other) = default;

  int GetObjectType() const override { return eObjectContainerQR; }
  std::shared_ptr<VXPrintTemplateBase> Clone() const override;
  // Image settings to defaults and Reserved 0; Content stays.
  void Reset() override;
  bool Store(CRKFile& file) const override;
  bool Load(CRKFile& file) override;
  CString GetContentText() const override { return Content; }

  DWORD Reserved = 0;  // always 0
  CString Content;
};
