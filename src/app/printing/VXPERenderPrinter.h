#pragma once
// VXPERenderPrinter: the back-end of the printer target. It draws pages as
// the device-context back-end does for its printer target (the paper
// cleared, the page clipped to it, placed by Position and scaled); the
// spooled document and its pages come with the printer output.
//
// Rules and errors as VXPERenderBase.h.
#include "src/app/printing/VXPERenderDC.h"

class VXPERenderPrinter : public VXPERenderDC {
 public:
  using VXPERenderDC::VXPERenderDC;
};
