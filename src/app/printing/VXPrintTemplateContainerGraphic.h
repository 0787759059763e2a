#pragma once
// VXPrintTemplateContainerGraphic: a container that shows a graphic file
// (a logo, a frame) named by its path. Binary block after the image base's:
// a version word and FileName. Errors as in VXPrintTemplateContainer.h.
#include <memory>

#include "src/app/printing/VXPrintTemplateContainerImageBase.h"

class VXPrintTemplateContainerGraphic : public VXPrintTemplateContainerImageBase {
 public:
  explicit VXPrintTemplateContainerGraphic(const std::shared_ptr<VXPrintTemplatePage>& page)
      : VXPrintTemplateContainerImageBase(page) {}
  VXPrintTemplateContainerGraphic(const VXPrintTemplateContainerGraphic& other) = default;

  int GetObjectType() const override { return eObjectContainerGraphic; }
  std::shared_ptr<VXPrintTemplateBase> Clone() const override;
  // Image settings to defaults and no file.
  void Reset() override;
  bool Store(CRKFile& file) const override;
  bool Load(CRKFile& file) override;
  CString GetContentText() const override { return FileName; }

  CString FileName;
};
