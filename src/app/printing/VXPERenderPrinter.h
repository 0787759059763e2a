#pragma once
// VXPERenderPrinter: the back-end of the printer target. Here it draws each
// page's background, as the device-context back-end does; the spooled
// document and its pages come with the printer output.
//
// Rules and errors as VXPERenderBase.h.
#include "src/app/printing/VXPERenderDC.h"

class VXPERenderPrinter : public VXPERenderDC {
 public:
  using VXPERenderDC::VXPERenderDC;
};
