#pragma once
// VXPERenderDC: the back-end that draws pages onto a device context: the
// screen (designer, preview, thumbnails) and page image files. Here it
// draws each page's background over the page area; the containers come
// with their own drawing.
//
// Rules and errors as VXPERenderBase.h.
#include "src/app/printing/VXPERenderBase.h"

class VXPERenderDC : public VXPERenderBase {
 public:
  using VXPERenderBase::VXPERenderBase;

  bool RenderPage(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page) override;
  bool FinishRender(VXPERenderContext* context) override;

 protected:
  // The template page's background over the page area (the render
  // rectangle, else the device page); a page without a solid fill stays as
  // the device holds it.
  bool RenderPageBackground(VXPERenderContext* context, const VXPrintPage& page);
};
