#pragma once
// VXPrintTemplateContainerRect: a plain rectangle on a template page, drawn
// with the fill, border, overlay and mask of its settings and showing no
// content. Its binary block after the container's is its version word alone.
#include <memory>

#include "src/app/printing/VXPrintTemplateContainer.h"

class VXPrintTemplateContainerRect : public VXPrintTemplateContainer {
 public:
  explicit VXPrintTemplateContainerRect(const std::shared_ptr<VXPrintTemplatePage>& page)
      : VXPrintTemplateContainer(page) {}
  VXPrintTemplateContainerRect(const VXPrintTemplateContainerRect& other) = default;

  int GetObjectType() const override { return eObjectContainerRect; }
  std::shared_ptr<VXPrintTemplateBase> Clone() const override;
  bool Store(CRKFile& file) const override;
  bool Load(CRKFile& file) override;
};
