#pragma once
// VXPERenderBase: the base of every render back-end. It owns what all of
// them share: the conversion of template lengths to device pixels, the page
// geometry of the device (its size, offsets and the scale of the template
// page on it), the markup text renderer with its unit conversion, the
// placement of images with their offsets, opacity and masks, and the
// overlap test that decides in which pass a text is drawn. The print engine
// makes one back-end per render and hands it the context of every page.
//
// Rules: a back-end belongs to its engine's thread; the engine outlives it.
// The page image DC is set only while a page is being drawn (by the
// device-context back-end). Masks live in the engine's image cache, a mask
// that does not load as an empty entry, so that it is not loaded again for
// every page.
//
// Error rule: operations answer false for what they cannot draw; markup that
// does not parse is reported in the engine's render messages and does not
// stop the page; nothing throws.
#include <cmath>
#include <memory>

#include "src/app/printing/PrintTemplateRecords.h"
#include "src/app/printing/PrintUnits.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CDC;
class CXTPMarkupContext;
class VXPERenderContext;
class VXPIP;
class VXPIPDC;
class VXPrintEngine;
class VXPrintPage;
class VXPrintTemplateContainer;
class VXPrintTemplateContainerImageBase;

class VXPERenderBase {
 public:
  explicit VXPERenderBase(VXPrintEngine* engine);
  virtual ~VXPERenderBase();
  VXPERenderBase(const VXPERenderBase&) = delete;
  VXPERenderBase& operator=(const VXPERenderBase&) = delete;

  // Takes the device's resolution, the markup's, the page size and offsets
  // of the context's DC and the scale of the template page on it; clears
  // the engine's render messages.
  virtual bool BeginRender(VXPERenderContext* context);
  virtual bool RenderPage(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page) = 0;
  // Whether a container drawn later on its page covers this one there: any
  // container but a text one does; a text one when it has a background or
  // is covered itself. Hidden containers cover nothing.
  virtual bool IsOverlapped(const std::shared_ptr<VXPrintTemplateContainer>& container, UINT pageNumber);
  virtual bool FinishRender(VXPERenderContext* context) = 0;
  virtual void PrepareDC(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page) {
    (void)context;
    (void)page;
  }
  // Draws the markup (its lengths converted first, see ConvertMarkupUnits)
  // into the rectangle of the DC; false when it does not parse: the reason
  // and the markup join the render messages and, on the screen, the
  // rectangle shows the error.
  virtual bool RenderMarkup(VXPERenderContext* context, CDC* dc, const CRect& rect, const CString& markup, bool flag);

  // Template lengths (left, top, width, height in the unit) to device
  // pixels: x with the horizontal resolution, y with the vertical one, each
  // term truncated by itself; then scaled by the viewport scale (rounded)
  // and moved by the viewport origin, as a mapping of the page's pixels
  // onto the DC would.
  void DocRectToDevice(const SPrintRect& rect, int unit, CRect& out) const;
  // The same in the page's own pixels, before the scale and origin.
  void DocRectToPage(const SPrintRect& rect, int unit, CRect& out) const;
  void DocSizeToDevice(float width, float height, int unit, int& cx, int& cy) const;
  // The page's margins inside the device page; with mirror margins an odd
  // page trades left for right and top for bottom.
  void GetContentRect(CRect& out, const VXPrintPage& page) const;
  // The colour text with its variables expanded.
  SPrintColor ParseColor(const CString& text);
  // Places the image in the container's rectangle by its alignment and
  // offsets, with its opacity and the container's mask, cut to the box;
  // covered is what it drew on. The image is in the page's pixels and shows
  // at the page's scale, as every length does; devicePixels: it was made at
  // its size on the DC. False without a DC or a picture.
  bool DrawImage(VXPERenderContext* context, VXPIP& image, const VXPrintTemplateContainerImageBase& container,
                 const SPrintRect& rect, CRect& covered, bool devicePixels = false);
  // The container's mask for the device box from the engine's cache, loaded
  // and cached (an empty entry for one that does not load) on a miss; null
  // without a mask.
  std::shared_ptr<VXPIP> GetCachedMask(VXPERenderContext* context, const CRect& box,
                                       const VXPrintTemplateContainer& container);
  // The mask of an overlay record for the device box, as 8-bit grey.
  bool LoadMask(VXPERenderContext* context, const CRect& box, const SPrintOverlay& mask, VXPIP& out);

  // The markup with its physical lengths made device lengths: a value in
  // points becomes the points that keep its size at the device's
  // resolution, a value list with the suffix "|diu" becomes device pixels.
  // Only attribute values inside tags count: an apostrophe in a text is no
  // quote.
  CString ConvertMarkupUnits(const CString& markup) const;

  CSize GetDeviceResolution() const { return CSize(m_deviceResX, m_deviceResY); }
  CSize GetMarkupResolution() const { return CSize(m_markupResX, m_markupResY); }
  CSize GetPageSize() const { return CSize(m_pageWidth, m_pageHeight); }
  float GetPageScaleX() const { return m_pageScaleX; }
  float GetPageScaleY() const { return m_pageScaleY; }
  bool IsDesigner() const { return m_designer; }
  void SetDesigner(bool designer) { m_designer = designer; }

 protected:
  // Draws the image blended onto a copy of the page image under the area,
  // and that copy back onto the DC: for devices that cannot blend.
  bool ComposeOverPage(CDC* dc, const VXPIP& image, int x, int y, int width, int height, BYTE alpha);

  VXPrintEngine* m_engine;
  int m_deviceResX = 0;
  int m_deviceResY = 0;
  int m_markupResX = 96;
  int m_markupResY = 96;
  bool m_designer = false;
  int m_pageWidth = 0;
  int m_pageHeight = 0;
  int m_physicalOffsetX = 0;
  int m_physicalOffsetY = 0;
  float m_pageScaleX = 1.0f;
  float m_pageScaleY = 1.0f;
  int m_unit = ePrintUnitInch;
  struct SMarkupRelease {
    void operator()(CXTPMarkupContext* context) const;
  };
  std::unique_ptr<CXTPMarkupContext, SMarkupRelease> m_markup;  // made without a window
  VXPIPDC* m_pageDC = nullptr;             // the page image's, while a page is drawn
  // Where the page's (0, 0) lies on the DC being drawn and the scale of its
  // pixels there: the device-context back-end places and fits the page by
  // them (render rectangle, fit, printer placement and scale).
  CPoint m_viewportOrigin{0, 0};
  double m_viewportScaleX = 1.0;
  double m_viewportScaleY = 1.0;
  int MapX(int length) const { return static_cast<int>(std::lround(length * m_viewportScaleX)); }
  int MapY(int length) const { return static_cast<int>(std::lround(length * m_viewportScaleY)); }
  // A length on the DC in the page's pixels.
  int UnmapX(int length) const { return static_cast<int>(std::lround(length / m_viewportScaleX)); }
  int UnmapY(int length) const { return static_cast<int>(std::lround(length / m_viewportScaleY)); }
  // A picture of the page's pixels at the size it shows on the DC (at least
  // a pixel); false, out untouched, when the page is not scaled or the
  // picture cannot be resized.
  bool MapPicture(VXPIP& image, VXPIP& out) const;
};
