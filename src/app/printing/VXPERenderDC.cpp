// VXPERenderDC: page backgrounds on a device context (see VXPERenderDC.h).
#include "src/app/printing/VXPERenderDC.h"

#include "gdi/AfxGdi.h"
#include "src/app/printing/VXPERenderContext.h"
#include "src/app/printing/VXPrintPage.h"
#include "src/app/printing/VXPrintTemplatePage.h"

bool VXPERenderDC::RenderPage(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page) {
  if (!context || !context->DC || !page) return false;
  return RenderPageBackground(context, *page);
}

bool VXPERenderDC::FinishRender(VXPERenderContext* context) { return context != nullptr; }

bool VXPERenderDC::RenderPageBackground(VXPERenderContext* context, const VXPrintPage& page) {
  if (!page.TemplatePage) return false;
  const SPrintFill& fill = page.TemplatePage->Data.Background;
  if (fill.Type != SPrintFill::eSolid) return true;
  const DWORD argb = ParseColor(fill.Color).ToArgb();
  const COLORREF colour = RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
  const CRect area = context->RenderRect.IsRectEmpty() ? CRect(0, 0, m_pageWidth, m_pageHeight) : context->RenderRect;
  context->DC->FillSolidRect(&area, colour);
  return true;
}
