// VXPERenderDC: pages, containers, fills, borders and visual aids on a
// device context (see VXPERenderDC.h); texts are in VXPERenderDCText.cpp,
// codes, pictures and overlays in VXPERenderDCContent.cpp.
#include "src/app/printing/VXPERenderDC.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "gdi/AfxGdi.h"
#include "gdi/Icm.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/printing/PrintSystem.h"
#include "src/app/printing/VXPERenderContext.h"
#include "src/app/printing/VXPrintEngine.h"
#include "src/app/printing/VXPrintPage.h"
#include "src/app/printing/VXPrintTemplateContainerFile.h"
#include "src/app/printing/VXPrintTemplateContainerGraphic.h"
#include "src/app/printing/VXPrintTemplateContainerQR.h"
#include "src/app/printing/VXPrintTemplateContainerText.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplatePage.h"
#include "src/app/resmanager/RKResManager.h"
#include "win32/Gdi.h"

namespace {

// Draws a template page in two passes. RenderPage first points the context's DC at a 24-bit page
// image, where fills, pictures, overlays, borders and visual aids are composed, then copies that
// image to the device and walks the containers again for the texts that go straight onto the
// device. PrepareDC sets the viewport origin and scale that every conversion from template lengths
// uses, so it has to run before a rectangle is computed. The current file travels from container
// to container in m_currentFile, which AssignFile moves on and RenderContainer hands to the
// engine. While m_pageDC is set, the drawing methods can read back what is already on the page,
// which the fallbacks for devices without blending depend on.
constexpr int kRenderDCPageLevel = 10;
constexpr int kRenderDCContainerLevel = 50;

// Alpha is dropped and the byte order turned round, since a COLORREF keeps red in its lowest byte:
// 0x80FF4020 becomes RGB(255, 64, 32). Callers that need the opacity ask the colour itself.
COLORREF RenderDCColorRef(const SPrintColor& colour) {
  const DWORD argb = colour.ToArgb();
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// A pen selected into a DC for as long as it lives, with the null brush.
class RenderDCPen {
 public:
  RenderDCPen(CDC* dc, int width, COLORREF colour, int style = PS_SOLID) : m_dc(dc), m_pen(style, width, colour) {
    m_oldPen = dc->SelectObject(m_pen.GetSafeHandle());
    m_oldBrush = dc->SelectObject(::GetStockObject(NULL_BRUSH));
  }
  // The old objects go back before the member m_pen is destroyed, which happens after this body; a
  // pen still selected in a DC cannot be deleted. The DC must outlive this object.
  ~RenderDCPen() {
    m_dc->SelectObject(m_oldBrush);
    m_dc->SelectObject(m_oldPen);
  }
  RenderDCPen(const RenderDCPen&) = delete;
  RenderDCPen& operator=(const RenderDCPen&) = delete;
  void Line(int x1, int y1, int x2, int y2) {
    const POINT points[2] = {{x1, y1}, {x2, y2}};
    ::Polyline(m_dc->GetSafeHdc(), points, 2);
  }
  // Rectangle leaves out the right and bottom coordinates: with a pen one pixel wide, a box from
  // 10 to 20 is framed on columns 10 and 19. The null brush keeps the inside as it was.
  void Frame(const CRect& r) { ::Rectangle(m_dc->GetSafeHdc(), r.left, r.top, r.right, r.bottom); }

 private:
  CDC* m_dc;
  CPen m_pen;
  HGDIOBJ m_oldPen = nullptr;
  HGDIOBJ m_oldBrush = nullptr;
};

// The DC's colour management off for as long as it lives (the visual aids
// keep their own colours), then as it was.
class RenderDCColourOff {
 public:
  // SetICMMode answers the previous mode, or 0 when it fails. The initialiser of m_mode reads
  // m_dc, so m_dc has to stay declared before it.
  explicit RenderDCColourOff(CDC* dc) : m_dc(dc->GetSafeHdc()), m_mode(::SetICMMode(m_dc, ICM_OFF)) {}
  ~RenderDCColourOff() {
    if (m_mode) ::SetICMMode(m_dc, m_mode);
  }
  RenderDCColourOff(const RenderDCColourOff&) = delete;
  RenderDCColourOff& operator=(const RenderDCColourOff&) = delete;

 private:
  HDC m_dc;
  int m_mode;
};

// The DC's state saved for as long as it lives, then brought back.
class RenderDCKeptState {
 public:
  explicit RenderDCKeptState(CDC* dc) : m_dc(dc->GetSafeHdc()), m_state(::SaveDC(m_dc)) {}
  ~RenderDCKeptState() {
    // SaveDC answers 0 on failure, and then there is nothing to go back to. Restoring by the saved
    // number also drops states that were saved later and left on the stack.
    if (m_state) ::RestoreDC(m_dc, m_state);
  }
  RenderDCKeptState(const RenderDCKeptState&) = delete;
  RenderDCKeptState& operator=(const RenderDCKeptState&) = delete;

 private:
  HDC m_dc;
  int m_state;
};

// The template page's size in device pixels at the resolution.
void RenderDCPageSize(const VXPrintTemplateDocument* document, int resX, int resY, int& cx, int& cy) {
  float width = 0.0f, height = 0.0f;
  if (document) document->Props.GetPageSize(width, height);
  const int unit = document ? document->Props.Unit : ePrintUnitInch;
  cx = static_cast<int>(VXPrintConvertUnit(width, unit, resX, ePrintUnitPixel, resX));
  cy = static_cast<int>(VXPrintConvertUnit(height, unit, resY, ePrintUnitPixel, resY));
}

// A placement offset in device pixels: a percentage of the scaled page's
// side, another length at the resolution; 0 for what has no length.
int RenderDCOffset(const VXNumber& offset, int side, int resolution) {
  // The percentage refers to the page after scaling: 10 percent of a scaled side of 2000 pixels is
  // an offset of 200.
  if (offset.Unit == VXNumber::eUnitPercent) return static_cast<int>(offset.Value * side / 100.0);
  VXNumber pixels;
  if (!offset.ToPixels(pixels, static_cast<UINT>(resolution))) return 0;
  return static_cast<int>(pixels.Value);
}

// Nine greys from black to white, then six hues in three shades each, 27 in all. RenderVisualsPre
// loops to a literal 27, so the two have to change together.
const COLORREF kRenderDCStrip[27] = {
    RGB(0, 0, 0),       RGB(32, 31, 31),    RGB(64, 64, 64),    RGB(94, 94, 94),    RGB(128, 128, 128),
    RGB(161, 161, 161), RGB(191, 191, 191), RGB(222, 222, 222), RGB(255, 255, 255), RGB(0, 128, 128),
    RGB(0, 255, 255),   RGB(128, 255, 255), RGB(128, 0, 128),   RGB(255, 0, 255),   RGB(255, 128, 255),
    RGB(128, 128, 0),   RGB(255, 255, 0),   RGB(255, 255, 128), RGB(128, 0, 0),     RGB(255, 0, 0),
    RGB(255, 128, 128), RGB(0, 128, 0),     RGB(0, 255, 0),     RGB(128, 255, 128), RGB(0, 0, 128),
    RGB(0, 0, 255),     RGB(128, 128, 255)};

}  // namespace

VXPERenderDC::VXPERenderDC(VXPrintEngine* engine) : VXPERenderBase(engine) {}

VXPERenderDC::~VXPERenderDC() = default;

bool VXPERenderDC::IsPrinter(const VXPERenderContext* context) const {
  return context && context->Target == VXPERenderContext::eTargetPrinter;
}

// The screen gets a profile only while soft-proofing, and then the proof profile; the other
// targets use the output profile. An empty result tells SetDeviceProfile to leave the DC alone.
CString VXPERenderDC::DeviceProfile(const VXPERenderContext* context) const {
  if (context->Target != VXPERenderContext::eTargetScreen) return context->GetOutputProfilePath();
  return context->IsSoftProofing() ? context->ProofProfile : CString();
}

void VXPERenderDC::SetDeviceProfile(VXPERenderContext* context, bool logDefault) {
  const CString profile = DeviceProfile(context);
  if (profile.IsEmpty() || !context->DC) return;
  const HDC dc = context->DC->GetSafeHdc();
  CTZLLogfile* log = m_engine->GetLog();
  // Shared by all back-ends of the process, so the default profile is logged once. The order of
  // the test matters: a call with logDefault false does not use up that one time.
  static std::atomic<bool> s_defaultRead{false};
  if (logDefault && !s_defaultRead.exchange(true)) {
    WCHAR current[1025] = {};
    // One character less than the buffer holds, so the zeroed last element still ends the text.
    DWORD size = 1024;
    if (::GetICMProfileW(dc, &size, current) && log)
      log->AddFormat(u"Default color profile: %s", kRenderDCPageLevel, __LINE__, RK_SOURCE_FILE,
                     ShownPath(CString(current)));
  }
  CString path(profile);
  if (::SetICMProfileW(dc, path.GetBuffer())) return;
  // Read at once, before the logging calls can change it. A profile that cannot be set is only a
  // warning: the page is drawn all the same.
  const DWORD error = ::GetLastError();
  if (log) {
    CString warning;
    warning.Format(u"Failed to load color profile '%s': [%lu] %s", ShownPath(profile).GetString(),
                   static_cast<ULONG>(error), RKFormatSystemMessage(error).GetString());
    log->AddWarning(warning.GetString(), 1, __LINE__, RK_SOURCE_FILE);
  }
}

bool VXPERenderDC::BeginRender(VXPERenderContext* context) {
  CTZLogfileMethodTracker track(m_engine->GetLog(), kRenderDCPageLevel, u"VXPERenderDC::BeginRender", __LINE__,
                                RK_SOURCE_FILE);
  // The base takes the resolution and the page size from the DC, which PrepareDC and RenderPage
  // compute with; when it refuses, neither the DC nor the engine has been given anything here.
  if (!VXPERenderBase::BeginRender(context)) return false;
  if (context->Flags & VXPERenderContext::eFlagColorManaged) {
    ::SetICMMode(context->DC->GetSafeHdc(), ICM_ON);
    SetDeviceProfile(context, true);
  }
  m_currentFile = 0;
  m_currentFileName.Empty();
  m_engine->SetRenderContext(context);
  return true;
}

bool VXPERenderDC::FinishRender(VXPERenderContext* context) {
  CTZLogfileMethodTracker track(m_engine->GetLog(), kRenderDCPageLevel, u"VXPERenderDC::FinishRender", __LINE__,
                                RK_SOURCE_FILE);
  (void)context;
  return true;
}

// Works out the guide colour and the viewport from the context alone, without drawing, so it can
// be called repeatedly. RenderPage does so before sizing the image, before drawing on it and
// before the device pass, because it changes the origin in between.
void VXPERenderDC::PrepareDC(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page) {
  m_guideColor = m_guideBaseColor;
  if (page && page->TemplatePage && page->TemplatePage->Data.Background.Type == SPrintFill::eSolid) {
    const COLORREF background = RenderDCColorRef(ParseColor(page->TemplatePage->Data.Background.Color));
    m_guideColor = CRKPaintManager::LightenColor(background, 30);
    // Lightening white gives white again, and guides in that colour could not be seen on the page;
    // in that case the background is darkened.
    if (m_guideColor == background) m_guideColor = CRKPaintManager::DarkenColor(background, 30);
  }
  // The page's pixels mapped onto the viewport, the same scale both ways so
  // that the page keeps its aspect.
  int pw = 0, ph = 0;
  RenderDCPageSize(m_engine->GetTemplate().get(), m_deviceResX, m_deviceResY, pw, ph);
  double scale = 1.0;
  m_viewportOrigin = CPoint(0, 0);
  // A render rectangle wins over the fit mode. The smaller of the two ratios is taken so that both
  // sides fit: a page of 2550 x 3300 in a rectangle of 850 x 1000 has the ratios 0.333 and 0.303
  // and is shown at 0.303, starting at the rectangle's top left corner.
  if (context && !context->RenderRect.IsRectEmpty()) {
    if (pw > 0 && ph > 0)
      scale = std::min(static_cast<double>(context->RenderRect.Width()) / pw,
                       static_cast<double>(context->RenderRect.Height()) / ph);
    m_viewportOrigin = context->RenderRect.TopLeft();
  } else if (context && context->FitMode == VXPERenderContext::eFitPage) {
    if (pw > 0 && ph > 0)
      scale = std::min(static_cast<double>(m_pageWidth) / pw, static_cast<double>(m_pageHeight) / ph);
  } else if (context) {
    scale = context->Scale;
  }
  // Written as a negation so that a scale that is not a number is caught along with zero and
  // negative ones. UnmapX and UnmapY divide by the scale, so it must never be zero.
  if (!(scale > 0.0)) scale = 1.0;
  m_viewportScaleX = m_viewportScaleY = scale;
}

// Mirroring applies when the template page has the flag and the page's position is odd.
// ContainerPageRect and the grid cells in RenderVisualsPre use the same rule; if one of them
// differed, contents and guides would part on odd pages.
CRect VXPERenderDC::ContainerDeviceRect(const std::shared_ptr<VXPrintPage>& page,
                                        const VXPrintTemplateContainer& container, bool inner) const {
  const auto templatePage = container.Page();
  const bool mirrored = templatePage && (templatePage->Data.Flags & VXPrintTemplatePage::eFlagMirrorMargins) &&
                        page && (page->Position % 2) == 1;
  CRect out;
  DocRectToDevice(container.CalcLayoutRect(mirrored, inner), m_unit, out);
  return out;
}

// The same box before the viewport scale and origin, for content that is made in the page's pixels
// and scaled afterwards.
CRect VXPERenderDC::ContainerPageRect(const std::shared_ptr<VXPrintPage>& page,
                                      const VXPrintTemplateContainer& container, bool inner) const {
  const auto templatePage = container.Page();
  const bool mirrored = templatePage && (templatePage->Data.Flags & VXPrintTemplatePage::eFlagMirrorMargins) &&
                        page && (page->Position % 2) == 1;
  CRect out;
  DocRectToPage(container.CalcLayoutRect(mirrored, inner), m_unit, out);
  return out;
}

CSize VXPERenderDC::PageBoxSize(const std::shared_ptr<VXPrintPage>& page, const VXPrintTemplateContainer& container,
                                const CRect& box) const {
  // For the container's own box the size is taken from the template, because going back from the
  // device loses pixels: a width of 101 at scale 0.3 shows as 30, and 30 / 0.3 gives 100. Other
  // boxes can only be converted back.
  if (box == ContainerDeviceRect(page, container, false)) {
    const CRect own = ContainerPageRect(page, container, false);
    return CSize(own.Width(), own.Height());
  }
  return CSize(UnmapX(box.Width()), UnmapY(box.Height()));
}

// Draws everything but the direct texts on an image in memory, copies it to the device and then
// runs the containers a second time. Answers false for missing input, for an image that cannot be
// made and for an exception, which is logged. An abort ends the container loops early but still
// answers true, with the page as far as it got.
bool VXPERenderDC::RenderPage(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page) {
  CTZLogfileMethodTracker track(m_engine->GetLog(), kRenderDCPageLevel, u"VXPERenderDC::RenderPage", __LINE__,
                                RK_SOURCE_FILE);
  if (!context || !context->DC || !page || !page->TemplatePage) return false;
  CDC* const device = context->DC;
  m_pageDC = nullptr;
  try {
    const auto& document = m_engine->GetTemplate();
    const bool dynamic = document && document->Props.DocumentType == VXPrintTemplateDocument::eDocumentDynamic;
    const size_t cursor = page->FileCursor;
    m_currentFile = dynamic ? page->GetNextFile(nullptr, true) : 0;
    m_currentFileName.Empty();
    m_engine->SetCurrentFile(m_currentFile, static_cast<UINT>(page->FileCursor));

    const bool printer = IsPrinter(context);
    if (printer) device->FillSolidRect(0, 0, m_pageWidth, m_pageHeight, RGB(255, 255, 255));
    // The device as the caller gave it, whatever the page selects on it.
    RenderDCKeptState deviceState(device);

    int pw = 0, ph = 0;
    RenderDCPageSize(document.get(), m_deviceResX, m_deviceResY, pw, ph);
    const bool scaled = context->FitMode == VXPERenderContext::eFitScale;
    // The image holds the page where it lands at its scale as well: a page
    // scaled up, or fitted into a render rectangle away from the corner, is
    // not cut.
    PrepareDC(context, page);
    // On a printer the image starts at the page's own corner, and the placement on the paper is
    // added when it is copied. Elsewhere the origin is part of the image.
    const CPoint lands = printer ? CPoint(0, 0) : m_viewportOrigin;
    // The image is never smaller than the unscaled page: 2550 pixels at scale 1.5 need 3825, while
    // at 0.5 the width stays 2550. When the page is not at a fixed scale, the image spans at least
    // the device page too.
    const int imageWidth = std::max(scaled ? pw : std::max(pw, m_pageWidth), static_cast<int>(lands.x) + MapX(pw));
    const int imageHeight =
        std::max(scaled ? ph : std::max(ph, m_pageHeight), static_cast<int>(lands.y) + MapY(ph));
    VXPIP pageImage(m_engine->GetLog());
    if (imageWidth <= 0 || imageHeight <= 0 || !pageImage.Create(imageWidth, imageHeight, 24, RGB(255, 255, 255)))
      return false;
    VXPIPDC pageDC(&pageImage, printer ? nullptr : device, true);
    m_pageDC = &pageDC;
    // From here on, everything that draws through the context's DC reaches the page image and not
    // the device.
    context->DC = &pageDC;
    // Declared after pageDC and therefore destroyed before it, on a return as well as on an
    // exception, so the context and m_pageDC never point at a DC that is gone.
    struct Restore {
      VXPERenderContext* context;
      CDC* device;
      VXPIPDC*& pageDC;
      ~Restore() {
        context->DC = device;
        pageDC = nullptr;
      }
    } restore{context, device, m_pageDC};

    // Every container's file is settled before the first one is drawn, so the render fields of
    // containers further down the list are already filled in during the pass.
    AssignFiles(context, page);
    PrepareDC(context, page);
    // PrepareDC has just set the origin from the context again; the printer's image needs it at
    // zero, as its size was computed.
    if (printer) m_viewportOrigin = CPoint(0, 0);
    const SPrintFill& background = page->TemplatePage->Data.Background;
    // The background covers the page where it lands, not the whole image:
    // a scaled page leaves the rest of the paper blank.
    if (background.Type == SPrintFill::eSolid)
      pageDC.FillSolidRect(m_viewportOrigin.x, m_viewportOrigin.y, MapX(pw), MapY(ph),
                           RenderDCColorRef(ParseColor(background.Color)));
    // Grid, centre marks, page number and colour strip go under the containers; the outlines and
    // the printable area in RenderVisualsPost go over them.
    RenderVisualsPre(context, page);
    // On paper nothing reaches past the device page.
    const int clipWidth = printer ? std::min(imageWidth, m_pageWidth) : imageWidth;
    const int clipHeight = printer ? std::min(imageHeight, m_pageHeight) : imageHeight;
    // The order of the list is the stacking order: a later container is painted over an earlier
    // one.
    for (const auto& container : page->TemplatePage->Containers) {
      if (context->Aborted) break;
      if (container && m_engine->IsContainerVisible(*container)) RenderContainer(context, page, container, true);
    }
    RenderVisualsPost(context, page);
    // Has to come before the copy below, which reads pageImage and not the DC drawn on.
    pageDC.Update();
    // The second pass draws on the device itself. With m_pageDC null, the methods it calls can no
    // longer read the page back.
    context->DC = device;
    m_pageDC = nullptr;

    // These sizes serve the placement and the crop marks, both of which apply only at a fixed
    // scale.
    int scaledWidth = pw, scaledHeight = ph;
    if (context->Scale != 1.0) {
      scaledWidth = static_cast<int>(pw * context->Scale);
      scaledHeight = static_cast<int>(ph * context->Scale);
    }
    CPoint origin(0, 0);
    if (printer && scaled) {
      if (context->Position == VXPERenderContext::ePositionOffset) {
        origin.x = RenderDCOffset(context->OffsetLeft, scaledWidth, m_deviceResX);
        origin.y = RenderDCOffset(context->OffsetTop, scaledHeight, m_deviceResY);
      } else {
        // Centred when there is room: a page of 2550 on a device width of 4800 starts at (4800 -
        // 2550) / 2 = 1125. A page as large as the paper or larger starts at the corner.
        origin.x = scaledWidth < m_pageWidth ? (m_pageWidth - scaledWidth) / 2 : 0;
        origin.y = scaledHeight < m_pageHeight ? (m_pageHeight - scaledHeight) / 2 : 0;
      }
    }
    // The page image holds the colours it was drawn in: the device's colour
    // management stays out of its copy.
    if (context->Flags & VXPERenderContext::eFlagColorManaged) SetDeviceProfile(context, false);
    {
      // The braces around the copy end this object's life, so colour management is back in its
      // former mode for the texts drawn next.
      RenderDCColourOff copyAsDrawn(device);
      pageImage.BitBlt(device, origin.x, origin.y, clipWidth, clipHeight, 0, 0);
    }

    PrepareDC(context, page);
    // The same shift as the copied image got, so that direct texts meet the boxes in it: with an
    // origin of 1125 and scale 1, page pixel 100 lies at 1225 in both.
    m_viewportOrigin.Offset(origin.x, origin.y);
    // RenderContainer moves the cursor on through AssignFile, so the second walk over the
    // containers needs it back at the start of the page's files.
    page->FileCursor = 0;
    m_currentFile = dynamic ? page->GetNextFile(nullptr, true) : 0;
    m_currentFileName.Empty();
    m_engine->SetCurrentFile(m_currentFile, static_cast<UINT>(page->FileCursor));
    for (const auto& container : page->TemplatePage->Containers) {
      if (context->Aborted) break;
      if (container && m_engine->IsContainerVisible(*container)) RenderContainer(context, page, container, false);
    }
    // Drawn last and straight on the device, since the marks lie outside the page, where the image
    // need not reach.
    if ((context->Flags & VXPERenderContext::eFlagCropMarks) && scaled)
      DrawCropMarks(context, pw, ph, scaledWidth, scaledHeight);
    (void)cursor;
    // Back to one to one, so that conversions outside a page are neither moved nor scaled.
    m_viewportOrigin = CPoint(0, 0);
    m_viewportScaleX = m_viewportScaleY = 1.0;
    return true;
  } catch (...) {
    if (m_engine->GetLog()) m_engine->GetLog()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  // An exception can also come before the guard above exists, so the DC and the viewport are put
  // back here as well; repeating it after the guard does no harm.
  context->DC = device;
  m_pageDC = nullptr;
  m_viewportOrigin = CPoint(0, 0);
  m_viewportScaleX = m_viewportScaleY = 1.0;
  return false;
}

void VXPERenderDC::DrawCropMarks(VXPERenderContext* context, int pageWidth, int pageHeight, int scaledWidth,
                                 int scaledHeight) {
  // Lengths in page pixels, shown at the page's scale, as the page itself.
  auto x = [&](int v) { return m_viewportOrigin.x + MapX(v); };
  auto y = [&](int v) { return m_viewportOrigin.y + MapY(v); };
  // A quarter of a point: at 600 dpi 2.08 is cut to 2 pixels, then scaled. When it comes to 0, the
  // system still draws a pen of one pixel.
  const int penWidth = MapX(static_cast<int>(m_deviceResX * 0.25 / 72.0));
  // Marks are a quarter inch long and start a tenth of an inch off the page: at 600 dpi and scale
  // 1, the left ones run from 60 to 210 pixels outside the edge.
  const int lx = static_cast<int>(m_deviceResX * 0.25), ly = static_cast<int>(m_deviceResY * 0.25);
  const int gx = static_cast<int>(m_deviceResX * 0.1), gy = static_cast<int>(m_deviceResY * 0.1);
  RenderDCPen pen(context->DC, penWidth, RGB(0, 0, 0));
  // The horizontal marks stand left and right of the page and need paper there, so they depend on
  // the width; the vertical ones below depend on the height in the same way.
  if (scaledWidth < m_pageWidth) {
    for (const int line : {0, pageHeight}) {
      pen.Line(x(-gx), y(line), x(-gx - lx), y(line));
      pen.Line(x(pageWidth + gx), y(line), x(pageWidth + gx + lx), y(line));
    }
  }
  if (scaledHeight < m_pageHeight) {
    for (const int line : {0, pageWidth}) {
      pen.Line(x(line), y(-gy), x(line), y(-gy - ly));
      pen.Line(x(line), y(pageHeight + gy), x(line), y(pageHeight + gy + ly));
    }
  }
}

// A trial run of AssignFile over the containers that notes each one's file and name in its data.
// The cursor is put back at the end, so that drawing takes the files in the same order.
void VXPERenderDC::AssignFiles(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page) {
  if (!page || !page->TemplatePage) return;
  // Reset for all containers first, because the loop below may stop early, and those after that
  // point would otherwise keep the file of the page drawn before.
  for (const auto& container : page->TemplatePage->Containers)
    if (container) container->Data.RenderFileId = 0;
  const size_t cursor = page->FileCursor;
  for (const auto& container : page->TemplatePage->Containers) {
    if (!container) continue;
    DWORD file = m_currentFile;
    CString name = m_currentFileName;
    // False means that the files have run out for this container; the ones behind it keep file 0.
    if (!AssignFile(context, page, container, file, name)) break;
    container->Data.RenderFileId = file;
    container->Data.RenderText = name;
  }
  page->FileCursor = cursor;
}

// Finds the file a container shows. In a dynamic document a consuming container takes the page's
// next file and the following ones share it: with files 11 and 12, a consuming picture gets 11, a
// plain text after it 11 as well, and the next consuming picture 12. In other documents the file
// comes from the container or its link, and the page's cursor is not touched.
bool VXPERenderDC::AssignFile(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page,
                              const std::shared_ptr<VXPrintTemplateContainer>& container, DWORD& fileId,
                              CString& name) {
  (void)context;
  fileId = m_currentFile;
  name = m_currentFileName;
  if (!container || !page) return false;
  const auto& document = m_engine->GetTemplate();
  const DWORD flags = container->Data.Flags;
  if (document && document->Props.DocumentType == VXPrintTemplateDocument::eDocumentDynamic) {
    if (flags & VXPrintTemplateContainer::eFlagConsumesFile) {
      m_currentFile = page->GetNextFile(container.get(), false);
      m_currentFileName = container->Data.Name;
      fileId = m_currentFile;
      name = m_currentFileName;
    }
    // With no file left, a container that consumes one or asks to be suppressed is not drawn; one
    // with neither flag is drawn with file 0.
    return !(fileId == 0 &&
             (flags & (VXPrintTemplateContainer::eFlagConsumesFile | VXPrintTemplateContainer::eFlagAutoSuppress)));
  }
  switch (container->GetObjectType()) {
    case VXPrintTemplateBase::eObjectContainerFile:
      fileId = static_cast<const VXPrintTemplateContainerFile&>(*container).FileId;
      name = container->Data.Name;
      break;
    case VXPrintTemplateBase::eObjectContainerText:
    case VXPrintTemplateBase::eObjectContainerQR:
      // A direct link to a file goes before a link to another container, and that one counts only
      // when it is a file container. Without either, the current file stays, so an unlinked text
      // after a picture takes the picture's file.
      if (container->Data.LinkType == VXPrintTemplateContainer::eLinkOid) {
        fileId = container->Data.LinkOid;
        name = container->Data.Name;
      } else if (const auto linked = container->GetLinkedContainer(false);
                 linked && linked->GetObjectType() == VXPrintTemplateBase::eObjectContainerFile) {
        fileId = static_cast<const VXPrintTemplateContainerFile&>(*linked).FileId;
        name = linked->Data.Name;
      }
      break;
    default: break;
  }
  return true;
}

void VXPERenderDC::DrawPrompt(VXPERenderContext* context, const CRect& rect, const char16_t* resourceId) {
  CRKResManager* resources = CRKResManager::Instance();
  const CString text = resources ? resources->GetString(resourceId) : CString();
  RenderMarkup(context, context->DC, rect, text, false);
}

void VXPERenderDC::Hatch(CDC* dc, const CRect& rect, COLORREF colour) {
  // Backward diagonals on what is there.
  const HDC hdc = dc->GetSafeHdc();
  // The saved state brings back the background mode, and it is restored before the brush is
  // deleted. When the brush cannot be made, nothing is painted and the DC is still put back.
  const int state = ::SaveDC(hdc);
  const HBRUSH hatch = ::CreateHatchBrush(HS_BDIAGONAL, colour);
  ::SetBkMode(hdc, TRANSPARENT);
  if (hatch) ::FillRect(hdc, &rect, hatch);
  if (state) ::RestoreDC(hdc, state);
  if (hatch) ::DeleteObject(hatch);
}

// Draws one container for one of the two passes. Fill, pictures, codes, overlay and border belong
// to the content pass; only text containers also act in the second pass, where RenderText is told
// which pass it is in. The steps run from the bottom up: fill, content, overlay, border.
bool VXPERenderDC::RenderContainer(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page,
                                   const std::shared_ptr<VXPrintTemplateContainer>& container, bool contentPass) {
  CTZLogfileMethodTracker track(m_engine->GetLog(), kRenderDCContainerLevel, u"VXPERenderDC::RenderContainer",
                                __LINE__, RK_SOURCE_FILE);
  if (context->Aborted) return false;
  if (!container) return true;
  // The engine learns the container and, below, its file before anything is drawn, as drawing
  // expands variables through the base.
  m_engine->SetCurrentContainer(container, page);
  DWORD file = m_currentFile;
  CString name = m_currentFileName;
  // A suppressed container counts as done and loses its fill and border too, since neither has
  // been drawn yet.
  if (!AssignFile(context, page, container, file, name)) return true;
  m_currentFile = file;
  m_currentFileName = name;
  m_engine->SetCurrentFile(m_currentFile, static_cast<UINT>(page->FileCursor));
  if (contentPass) RenderFill(context, page, container);

  // The drop and empty hints are for working on the screen with the outlines on; image files and
  // prints do not get them from this test.
  const bool prompts = context->Target == VXPERenderContext::eTargetScreen &&
                       (context->Flags & VXPERenderContext::eFlagContainerOutlines);
  const bool images = !(context->Flags & VXPERenderContext::eFlagNoImages);
  const CRect rect = ContainerDeviceRect(page, *container, false);
  const bool hasFill = container->Data.Fill.Type != SPrintFill::eNone;
  const auto& document = m_engine->GetTemplate();
  const bool dynamic = document && document->Props.DocumentType == VXPrintTemplateDocument::eDocumentDynamic;
  switch (container->GetObjectType()) {
    case VXPrintTemplateBase::eObjectContainerText: {
      auto text = std::static_pointer_cast<VXPrintTemplateContainerText>(container);
      // Only the content pass shows the hint; in the second pass an empty text goes to RenderText
      // like any other.
      if (contentPass && prompts && text->TextData.Content.IsEmpty())
        DrawPrompt(context, rect, u"VXR_PRINTUI_TEXTCONTAINER_EMPTY");
      else
        RenderText(context, page, text, contentPass);
      break;
    }
    case VXPrintTemplateBase::eObjectContainerFile:
      if (!contentPass) break;
      // In a dynamic document a missing file is normal on a page that is not full, so only other
      // documents ask for one. The hatch is left out when the container has a fill, which it would
      // cover.
      if (m_currentFile == 0) {
        if (prompts && !dynamic) {
          if (!hasFill) Hatch(context->DC, rect, m_outlineColor);
          DrawPrompt(context, rect, u"VXR_PRINTUI_DROP_FILE_PROMPT");
        }
      } else if (images) {
        RenderFile(context, page, std::static_pointer_cast<VXPrintTemplateContainerFile>(container));
      }
      break;
    case VXPrintTemplateBase::eObjectContainerGraphic: {
      if (!contentPass || !images) break;
      const auto& graphic = static_cast<const VXPrintTemplateContainerGraphic&>(*container);
      if (prompts && graphic.FileName.IsEmpty()) {
        if (!hasFill) Hatch(context->DC, rect, m_outlineColor);
        DrawPrompt(context, rect, u"VXR_PRINTUI_DROP_FILE_PROMPT");
        break;
      }
      RenderGraphic(context, page, std::static_pointer_cast<VXPrintTemplateContainerGraphic>(container));
      // Does not depend on the prompts test: a placeholder graphic carries its hint on every
      // target.
      if (container->Data.Flags & VXPrintTemplateContainer::eFlagPlaceholder)
        DrawPrompt(context, rect, u"VXR_PRINTUI_DROP_FILE_PROMPT");
      break;
    }
    case VXPrintTemplateBase::eObjectContainerQR: {
      if (!contentPass) break;
      const auto& qr = static_cast<const VXPrintTemplateContainerQR&>(*container);
      if (prompts && qr.Content.IsEmpty())
        DrawPrompt(context, rect, u"VXR_PRINTUI_QRCONTAINER_EMPTY");
      else
        RenderQR(context, page, std::static_pointer_cast<VXPrintTemplateContainerQR>(container));
      break;
    }
    default: break;
  }
  // The breaks above leave only the switch, so a container without a picture, or of a type not
  // listed there, still gets its overlay and border.
  if (contentPass) {
    if (container->Data.Overlay.Type != SPrintOverlay::eNone)
      RenderImageOverlay(context, page, rect, container, container->Data.Overlay);
    RenderBorder(context, page, rect, container->Data.Border);
  }
  return true;
}

// For devices that cannot blend: cuts the area out of the page image, lets the callback draw on
// that copy and puts the result on the DC. The callback gets a box starting at (0, 0), not the
// area's place on the page. False without a page image, for an empty area or when the copy cannot
// be made.
template <typename Draw>
bool VXPERenderDC::DrawOverPageCopy(CDC* dc, const CRect& area, Draw&& draw) {
  VXPIP* page = m_pageDC ? m_pageDC->PIP(true) : nullptr;
  if (!page || area.IsRectEmpty()) return false;
  VXPIP canvas;
  if (!canvas.Create(area.Width(), area.Height(), 24, RGB(255, 255, 255))) return false;
  CPoint at(0, 0);
  canvas.Copy(*page, area, at);
  {
    // The inner scope finishes and destroys the DC on the canvas before the canvas is copied out.
    VXPIPDC canvasDC(&canvas, nullptr, true);
    draw(static_cast<CDC*>(&canvasDC), CRect(0, 0, area.Width(), area.Height()));
    canvasDC.Update();
  }
  return canvas.BitBlt(dc, area.left, area.top, area.Width(), area.Height(), 0, 0);
}

void VXPERenderDC::DrawGradient(CDC* dc, const CRect& rect, const SPrintColor& from, const SPrintColor& to,
                                bool horizontal) {
  auto vertex = [](LONG x, LONG y, const SPrintColor& c) {
    const DWORD argb = c.ToArgb();
    TRIVERTEX v{};
    v.x = x;
    v.y = y;
    // GradientFill takes 16 bits a channel, so the 8-bit value moves to the upper byte: 255
    // becomes 0xFF00 and 128 becomes 0x8000.
    v.Red = static_cast<COLOR16>(((argb >> 16) & 0xFF) << 8);
    v.Green = static_cast<COLOR16>(((argb >> 8) & 0xFF) << 8);
    v.Blue = static_cast<COLOR16>((argb & 0xFF) << 8);
    v.Alpha = static_cast<COLOR16>(((argb >> 24) & 0xFF) << 8);
    return v;
  };
  // Two opposite corners are enough: the system takes the colour along the one direction chosen by
  // the mode and keeps it constant across the other.
  TRIVERTEX vertices[2] = {vertex(rect.left, rect.top, from), vertex(rect.right, rect.bottom, to)};
  GRADIENT_RECT mesh{0, 1};
  ::GradientFill(dc->GetSafeHdc(), vertices, 2, &mesh, 1, horizontal ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V);
}

void VXPERenderDC::RenderFill(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page,
                              const std::shared_ptr<VXPrintTemplateContainer>& container) {
  CTZLogfileMethodTracker track(m_engine->GetLog(), kRenderDCContainerLevel, u"VXPERenderDC::RenderFill", __LINE__,
                                RK_SOURCE_FILE);
  CDC* dc = context->DC;
  const SPrintFill& fill = container->Data.Fill;
  const CRect rect = ContainerDeviceRect(page, *container, false);
  if (rect.IsRectEmpty()) return;
  // Without a page image there is nothing to compose over, so the blending path is taken whatever
  // the device reports.
  const bool canBlend = context->CanAlphaBlend() || !m_pageDC;
  switch (fill.Type) {
    case SPrintFill::eSolid: {
      const SPrintColor colour = ParseColor(fill.Color);
      if (colour.Alpha() == 255) {
        dc->FillSolidRect(&rect, RenderDCColorRef(colour));
        break;
      }
      // A translucent fill is a picture of the plain colour laid on with one constant alpha. When
      // the device cannot do that, ComposeOverPage mixes it with a copy of the page and draws the
      // mixture.
      VXPIP tint;
      if (!tint.Create(rect.Width(), rect.Height(), 24, RenderDCColorRef(colour))) break;
      if (canBlend)
        tint.AlphaBlend(dc, rect.left, rect.top, colour.Alpha(), false);
      else
        ComposeOverPage(dc, tint, rect.left, rect.top, rect.Width(), rect.Height(), colour.Alpha());
      break;
    }
    case SPrintFill::eGradientH:
    case SPrintFill::eGradientV: {
      const SPrintColor from = ParseColor(fill.GradientFrom), to = ParseColor(fill.GradientTo);
      const bool horizontal = fill.Type == SPrintFill::eGradientH;
      if ((from.Alpha() == 255 && to.Alpha() == 255) || canBlend) {
        DrawGradient(dc, rect, from, to, horizontal);
      } else {
        DrawOverPageCopy(dc, rect, [&](CDC* canvas, const CRect& box) { DrawGradient(canvas, box, from, to, horizontal); });
      }
      break;
    }
    case SPrintFill::eGraphic: RenderImageOverlay(context, page, rect, container, fill.Graphic); break;
    default: break;
  }
}

// An opaque border is drawn directly with a pen. A translucent one is drawn opaque on a copy of
// the page around the box, and the whole copy is then blended back with the border's alpha.
void VXPERenderDC::RenderBorder(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page,
                                const CRect& rect, const SPrintBorder& border) {
  (void)page;
  if (border.Type != SPrintBorder::eSolid || rect.IsRectEmpty()) return;
  int width = 0, unused = 0;
  // Only the width is wanted; the height passed is zero and its result is dropped. A thin border
  // that comes to 0 is still drawn one pixel wide.
  DocSizeToDevice(border.Width, 0.0f, m_unit, width, unused);
  const SPrintColor colour = ParseColor(border.Color);
  CDC* dc = context->DC;
  if (colour.Alpha() == 255 || !m_pageDC) {
    RenderDCPen pen(dc, width, RenderDCColorRef(colour));
    pen.Frame(rect);
    return;
  }
  // The pen is centred on the edge of the box, so part of its width lies outside. Growing by the
  // full width, at least one pixel, leaves room for it: a pen of 4 reaches about 2 pixels out and
  // has 4.
  const int grow = std::max(1, width);
  CRect outer(rect);
  outer.InflateRect(grow, grow);
  VXPIP* pageImage = m_pageDC->PIP(true);
  VXPIP canvas;
  if (!pageImage || !canvas.Create(outer.Width(), outer.Height(), 24, RGB(255, 255, 255))) return;
  CPoint at(0, 0);
  // The canvas has to start as the page itself: blending equal pixels changes nothing, so only the
  // frame shows. With a blank canvas the inside of the box would be tinted as well.
  canvas.Copy(*pageImage, outer, at);
  {
    VXPIPDC canvasDC(&canvas, nullptr, true);
    RenderDCPen pen(&canvasDC, width, RenderDCColorRef(colour));
    // The box in the canvas's own coordinates: for a box from 100 to 300 and a growth of 4, the
    // canvas begins at 96 and the frame runs from 4 to 204.
    pen.Frame(CRect(grow, grow, rect.Width() + grow, rect.Height() + grow));
    canvasDC.Update();
  }
  if (context->CanAlphaBlend())
    canvas.AlphaBlend(dc, outer.left, outer.top, colour.Alpha(), false);
  else
    ComposeOverPage(dc, canvas, outer.left, outer.top, outer.Width(), outer.Height(), colour.Alpha());
}

void VXPERenderDC::RenderVisualsPre(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page) {
  CTZLogfileMethodTracker track(m_engine->GetLog(), kRenderDCPageLevel, u"VXPERenderDC::RenderVisualsPre", __LINE__,
                                RK_SOURCE_FILE);
  CDC* dc = context->DC;
  // The saved state covers whatever the aids select below. The colour switch is made after it and
  // so is undone first.
  RenderDCKeptState kept(dc);
  RenderDCColourOff aidsKeepTheirColours(dc);
  const DWORD flags = context->Flags;
  const auto& document = m_engine->GetTemplate();
  int pw = 0, ph = 0;
  RenderDCPageSize(document.get(), m_deviceResX, m_deviceResY, pw, ph);
  // From here on pw and ph are lengths as shown on the DC, no longer page pixels; they must not be
  // mapped a second time.
  pw = MapX(pw);
  ph = MapY(ph);
  const CRect whole(m_viewportOrigin.x, m_viewportOrigin.y, m_viewportOrigin.x + pw, m_viewportOrigin.y + ph);
  if (flags & VXPERenderContext::eFlagPageNumber) {
    float width = 0.0f, height = 0.0f;
    if (document) document->Props.GetPageSize(width, height);
    const float inches = VXPrintConvertUnit(height, document ? document->Props.Unit : ePrintUnitInch, 72,
                                            ePrintUnitInch, 72);
    CFont font;
    // CreatePointFont counts in tenths of a point, 720 to the inch, and the figure is half the
    // page high: 11 inches give 5.5 x 720 = 3960, or 396 points, times the viewport scale.
    if (font.CreatePointFont(static_cast<int>(inches * 0.5f * 720.0f * m_viewportScaleY), u"Verdana", dc)) {
      CFont* old = dc->SelectObject(&font);
      const COLORREF oldColour = dc->SetTextColor(m_guideColor);
      const int oldMode = ::SetBkMode(dc->GetSafeHdc(), TRANSPARENT);
      CString number;
      number.Format(u"%lu", static_cast<ULONG>(page->Position));
      CRect box(whole);
      ::DrawTextW(dc->GetSafeHdc(), number.GetString(), number.GetLength(), &box,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      ::SetBkMode(dc->GetSafeHdc(), oldMode);
      dc->SetTextColor(oldColour);
      // The old font is selected again before the local font is destroyed at the end of the block.
      dc->SelectObject(old);
    }
  }
  CRect content;
  GetContentRect(content, *page);
  if (flags & VXPERenderContext::eFlagGridCells) {
    const bool mirrored =
        (page->TemplatePage->Data.Flags & VXPrintTemplatePage::eFlagMirrorMargins) && (page->Position % 2) == 1;
    std::vector<SPrintGridCell> cells;
    page->TemplatePage->GetGridCells(cells, mirrored);
    {
      RenderDCPen pen(dc, 1, m_gridColor);
      for (const SPrintGridCell& cell : cells) {
        CRect r;
        DocRectToDevice({cell.X, cell.Y, cell.Width, cell.Height}, m_unit, r);
        pen.Frame(r);
        CString label, markup;
        // Columns and rows count from 0 in the template and are shown from 1, column first: the
        // cell in column 2, row 0 reads 3,1.
        label.Format(u"%d,%d", cell.Col + 1, cell.Row + 1);
        markup.Format(u"<Border Margin='0,0,0,0'><TextBlock VerticalAlignment='Center' HorizontalAlignment='Center' "
                      u"Foreground='%s' FontFamily='Verdana' FontSize='%dpt'>%s</TextBlock></Border>",
                      CRKPaintManager::HTMLColor(m_gridColor).GetString(), 14, label.GetString());
        RenderMarkup(context, dc, r, markup, false);
      }
    }
    if (flags & VXPERenderContext::eFlagGridSeparators) {
      const SPrintGrid grid = page->TemplatePage->GetGrid();
      RenderDCPen pen(dc, 1, m_spacingColor);
      for (const SPrintGridCell& cell : cells) {
        // The line runs through the middle of the gap before the cell: a cell at 4.0 with a
        // spacing of 0.5 has it at 3.75. The first column and the first row have no gap before
        // them. The rectangle is of no size and only carries the one coordinate through the
        // conversion.
        if (cell.Col > 0) {
          CRect r;
          DocRectToDevice({cell.X - grid.ColSpacing / 2.0f, 0.0f, 0.0f, 0.0f}, m_unit, r);
          pen.Line(r.left, content.top, r.left, content.bottom);
        }
        if (cell.Row > 0) {
          CRect r;
          DocRectToDevice({0.0f, cell.Y - grid.RowSpacing / 2.0f, 0.0f, 0.0f}, m_unit, r);
          pen.Line(content.left, r.top, content.right, r.top);
        }
      }
    }
  }
  if (flags & VXPERenderContext::eFlagCentreMarks) {
    RenderDCPen pen(dc, 1, m_guideColor);
    // A quarter inch at the device's resolution, 75 pixels at 300 dpi, pointing inwards from the
    // middle of each side.
    const int qx = MapX(m_deviceResX / 4), qy = MapY(m_deviceResY / 4);
    const int cx = whole.left + pw / 2, cy = whole.top + ph / 2;
    pen.Line(cx, whole.top, cx, whole.top + qy);
    pen.Line(cx, whole.bottom, cx, whole.bottom - qy);
    pen.Line(whole.left, cy, whole.left + qx, cy);
    pen.Line(whole.right, cy, whole.right - qx, cy);
  }
  if (flags & VXPERenderContext::eFlagPageNumber) {
    static const char16_t* const kSections[] = {u"Front Cover", u"Group Header", u"Group Page", u"Group Footer",
                                                u"Back Cover"};
    // The bound matches the five names in the table; another section type shows the number without
    // a name.
    const char16_t* section = page->SectionType < 5 ? kSections[page->SectionType] : u"";
    CString markup;
    markup.Format(u"<Border Margin='0,0,0,10'><TextBlock VerticalAlignment='Bottom' HorizontalAlignment='Center' "
                  u"Foreground='%s' FontFamily='Verdana' FontSize='%dpt'>%s %lu</TextBlock></Border>",
                  CRKPaintManager::HTMLColor(m_guideColor).GetString(), 18, section,
                  static_cast<ULONG>(page->Position));
    CRect box(content);
    // The box is stretched from the content area down to the page's edge, so the bottom-aligned
    // label stands in the lower margin.
    box.bottom = whole.bottom;
    RenderMarkup(context, dc, box, markup, false);
  }
  if (flags & VXPERenderContext::eFlagColorStrip) {
    // Patches are an eighth of an inch wide, 75 pixels at 600 dpi, in one row from the page's top
    // left corner. The minimum of one pixel keeps the strip from vanishing in a very small view.
    const int side = std::max(1, MapX(m_deviceResX / 8));
    for (int i = 0; i < 27; ++i)
      dc->FillSolidRect(whole.left + i * side, whole.top, side, side, kRenderDCStrip[i]);
  }
}

// Lays the outlines and the frame of the printable area over the finished containers. RenderPage
// calls it while the context still draws on the page image, so the aids are part of the copy, and
// texts of the second pass come on top of them.
void VXPERenderDC::RenderVisualsPost(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page) {
  CTZLogfileMethodTracker track(m_engine->GetLog(), kRenderDCPageLevel, u"VXPERenderDC::RenderVisualsPost",
                                __LINE__, RK_SOURCE_FILE);
  CDC* dc = context->DC;
  RenderDCKeptState kept(dc);
  RenderDCColourOff aidsKeepTheirColours(dc);
  if (context->Flags & VXPERenderContext::eFlagContainerOutlines) {
    for (const auto& container : page->TemplatePage->Containers) {
      if (!container) continue;
      const CRect r = ContainerDeviceRect(page, *container, false);
      const bool copy = (container->Data.Flags & VXPrintTemplateContainer::eFlagGenerated) != 0;
      // A generated copy is told apart only in the designer, by a hatch and a dotted frame;
      // elsewhere it gets the plain outline, though its corner marks stay lighter and shorter.
      if (copy && m_designer) {
        // The copy's dots show the page between them.
        Hatch(dc, r, m_copyColor);
        const int mode = ::SetBkMode(dc->GetSafeHdc(), TRANSPARENT);
        {
          RenderDCPen pen(dc, 1, m_copyColor, PS_DOT);
          pen.Frame(r);
        }
        ::SetBkMode(dc->GetSafeHdc(), mode);
      } else {
        RenderDCPen pen(dc, 1, m_outlineColor);
        pen.Frame(r);
      }
      // The corner marks tell the container's type by colour; black remains for a type without one
      // of its own.
      COLORREF mark = RGB(0, 0, 0);
      switch (container->GetObjectType()) {
        case VXPrintTemplateBase::eObjectContainerFile: mark = RGB(105, 210, 231); break;
        case VXPrintTemplateBase::eObjectContainerText: mark = RGB(254, 191, 151); break;
        case VXPrintTemplateBase::eObjectContainerRect: mark = RGB(199, 235, 192); break;
        case VXPrintTemplateBase::eObjectContainerGraphic: mark = RGB(243, 134, 48); break;
        case VXPrintTemplateBase::eObjectContainerQR: mark = RGB(54, 108, 119); break;
        default: break;
      }
      if (copy) mark = CRKPaintManager::LightenColor(mark, 64);
      const int limit = MapX(static_cast<int>(m_deviceResX * (copy ? 0.1 : 0.25)));
      // A third of the shorter side, so that the two marks on a side never meet, and at most the
      // limit. At 300 dpi and scale 1 the limit is 75: a box of 90 x 300 gets marks of 30, one of
      // 600 x 300 gets 75 and not 100.
      const int length = std::min(static_cast<int>(std::min(r.Width(), r.Height()) / 3), limit);
      // The width is in pixels of the DC and does not follow the page's scale, unlike the length
      // of the marks.
      RenderDCPen pen(dc, 5, mark);
      pen.Line(r.left, r.top, r.left + length, r.top);
      pen.Line(r.left, r.top, r.left, r.top + length);
      pen.Line(r.right, r.top, r.right - length, r.top);
      pen.Line(r.right, r.top, r.right, r.top + length);
      pen.Line(r.left, r.bottom, r.left + length, r.bottom);
      pen.Line(r.left, r.bottom, r.left, r.bottom - length);
      pen.Line(r.right, r.bottom, r.right - length, r.bottom);
      pen.Line(r.right, r.bottom, r.right, r.bottom - length);
    }
  }
  if (context->Flags & VXPERenderContext::eFlagPrintableArea) {
    CRect content;
    // The frame shows the margins as this page has them, traded on an odd page with mirror
    // margins.
    GetContentRect(content, *page);
    RenderDCPen pen(dc, 1, m_areaFrameColor);
    pen.Frame(content);
  }
}
