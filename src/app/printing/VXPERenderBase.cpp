// VXPERenderBase: page geometry, unit conversion, markup, image placement,
// masks and the overlap test (see VXPERenderBase.h).
#include "src/app/printing/VXPERenderBase.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/TZLLogfile.h"
#include "gdi/AfxGdi.h"
#include "gdi/XTPMarkup.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "src/app/printing/VXPERenderContext.h"
#include "src/app/printing/VXPrintEngine.h"
#include "src/app/printing/VXPrintPage.h"
#include "src/app/printing/VXPrintTemplateContainerImageBase.h"
#include "src/app/printing/VXPrintTemplateContainerText.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplatePage.h"
#include "ui/AfxWin.h"
#include "win32/TextConv.h"

namespace {

// A template length in device pixels: in single precision through 100000
// times the value, as the layout computes its lengths, then truncated.
int RenderBaseToDevice(float value, int unit, int dpi) {
  // 8.27 inches at 96 dpi is 793.92 and gives 793: the fraction is cut off, not rounded.
  float scaled = value * 100000.0f * static_cast<float>(dpi);
  switch (unit) {
    case ePrintUnitCentimetre: scaled /= 2.54f; break;
    case ePrintUnitMillimetre: scaled /= 25.4f; break;
    case ePrintUnitInch: break;
    // Pixels, and units without a physical size such as percent, are taken as device pixels
    // already; dpi plays no part.
    default: return static_cast<int>(value);
  }
  return static_cast<int>(scaled / 100000.0f);
}

// ---- markup lengths
struct RenderBaseLength {
  double value = 0.0;
  CString unit;  // upper case: PT, CM, MM or IN
};

// A number of '+', '-', '.' and digits, then (trimmed) one of the four units.
bool RenderBaseParseLength(const CString& text, RenderBaseLength& out) {
  CString part(text);
  part.Trim();
  int end = 0;
  while (end < part.GetLength()) {
    const char16_t c = part[end];
    if (!((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.')) break;
    ++end;
  }
  // A text that does not start with a number, such as "auto", is no length.
  if (end == 0) return false;
  CString unit = part.Mid(end);
  unit.Trim();
  unit.MakeUpper();
  if (unit != u"PT" && unit != u"CM" && unit != u"MM" && unit != u"IN") return false;
  const std::string number = plat::ToUtf8(part.Left(end).GetString());
  char* stop = nullptr;
  out.value = std::strtod(number.c_str(), &stop);
  // A run of signs or dots alone, such as "+.", passes the scan above but gives strtod nothing to
  // read.
  if (stop == number.c_str()) return false;
  out.unit = unit;
  return true;
}

// RenderBaseParseLength lets only four units through, so what reaches the last return is inches.
// 36 PT gives 0.5.
double RenderBaseInches(const RenderBaseLength& length) {
  if (length.unit == u"PT") return length.value / 72.0;
  if (length.unit == u"CM") return length.value / 2.54;
  if (length.unit == u"MM") return length.value / 25.4;
  return length.value;
}

// The parts of a value list: commas split it, double quotes protect them.
std::vector<CString> RenderBaseSplitList(const CString& value) {
  // Starting with one empty part means that an empty value gives one empty part, not an empty
  // list. The quotes stay in the parts.
  std::vector<CString> parts(1);
  bool quoted = false;
  for (int i = 0; i < value.GetLength(); ++i) {
    const char16_t c = value[i];
    if (c == u'"') quoted = !quoted;
    if (c == u',' && !quoted)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}
// ----

}  // namespace

void VXPERenderBase::SMarkupRelease::operator()(CXTPMarkupContext* context) const { XTPMarkupReleaseContext(context); }

// The markup context may come out null; ConvertMarkupUnits and RenderMarkup test for that before
// they use it.
VXPERenderBase::VXPERenderBase(VXPrintEngine* engine) : m_engine(engine), m_markup(XTPMarkupCreateContext(nullptr, FALSE)) {}

VXPERenderBase::~VXPERenderBase() = default;

// Must run before the conversions and drawing methods: it sets the resolutions, the unit and the
// page size they read. Without a context or a DC it returns false and leaves the state of the last
// run as it was.
bool VXPERenderBase::BeginRender(VXPERenderContext* context) {
  if (!context || !context->DC) return false;
  m_engine->ClearRenderMessages();
  m_deviceResX = context->Resolution.cx;
  m_deviceResY = context->Resolution.cy;
  const auto& document = m_engine->GetTemplate();
  m_unit = document ? document->Props.Unit : ePrintUnitInch;
  // In a pixel document, markup points are measured at the device's own resolution, so
  // ConvertMarkupUnits scales them by the viewport alone.
  if (m_unit == ePrintUnitPixel) {
    m_markupResX = m_deviceResX;
    m_markupResY = m_deviceResY;
  } else {
    // Points in markup mean what they mean on the screen the text was made on.
    m_markupResX = m_markupResY = 96;
    // Without a main window the null handle asks for the DC of the whole screen; 96 stays only if
    // no DC can be had.
    CWnd* main = AfxGetMainWnd();
    const HWND window = main ? main->GetSafeHwnd() : nullptr;
    if (HDC screen = ::GetDC(window)) {
      m_markupResX = ::GetDeviceCaps(screen, LOGPIXELSX);
      m_markupResY = ::GetDeviceCaps(screen, LOGPIXELSY);
      ::ReleaseDC(window, screen);
    }
  }
  CDC* dc = context->DC;
  m_pageWidth = dc->GetDeviceCaps(HORZRES);
  m_pageHeight = dc->GetDeviceCaps(VERTRES);
  m_physicalOffsetX = dc->GetDeviceCaps(PHYSICALOFFSETX);
  m_physicalOffsetY = dc->GetDeviceCaps(PHYSICALOFFSETY);
  float width = 0.0f, height = 0.0f;
  if (document) document->Props.GetPageSize(width, height);
  int cx = 0, cy = 0;
  // Needs m_deviceResX and m_deviceResY from above. The result is the document's page in device
  // pixels, ready to be compared with the device's own area.
  DocSizeToDevice(width, height, m_unit, cx, cy);
  // A document page of 827 pixels on a device 1654 wide gives 0.5. A device that reports no width
  // gets 1 instead of a division by zero.
  m_pageScaleX = m_pageWidth ? static_cast<float>(cx) / static_cast<float>(m_pageWidth) : 1.0f;
  m_pageScaleY = m_pageHeight ? static_cast<float>(cy) / static_cast<float>(m_pageHeight) : 1.0f;
  // Comes after the scales on purpose: they relate the document to the whole device area, while
  // the layout from here on uses the given rectangle's size.
  if (!context->RenderRect.IsRectEmpty()) {
    m_pageWidth = context->RenderRect.Width();
    m_pageHeight = context->RenderRect.Height();
  }
  return true;
}

// Position and size are truncated separately, so a box has the same pixel size wherever it stands.
// At 100 dpi, X and Width of 0.109 inches give 10 each and a right edge of 20, though 0.218 inches
// alone would give 21.
void VXPERenderBase::DocRectToPage(const SPrintRect& rect, int unit, CRect& out) const {
  const int left = RenderBaseToDevice(rect.X, unit, m_deviceResX);
  const int top = RenderBaseToDevice(rect.Y, unit, m_deviceResY);
  out.SetRect(left, top, left + RenderBaseToDevice(rect.Width, unit, m_deviceResX),
              top + RenderBaseToDevice(rect.Height, unit, m_deviceResY));
}

void VXPERenderBase::DocRectToDevice(const SPrintRect& rect, int unit, CRect& out) const {
  CRect page;
  DocRectToPage(rect, unit, page);
  // Edges are mapped, not sizes, so two boxes that share an edge on the page still share it here.
  // The viewport origin is added after the mapping and therefore counts in output pixels.
  out.SetRect(MapX(page.left), MapY(page.top), MapX(page.right), MapY(page.bottom));
  out.OffsetRect(m_viewportOrigin.x, m_viewportOrigin.y);
}

// For sizes and offsets: mapped like an edge, but without the viewport origin.
void VXPERenderBase::DocSizeToDevice(float width, float height, int unit, int& cx, int& cy) const {
  cx = MapX(RenderBaseToDevice(width, unit, m_deviceResX));
  cy = MapY(RenderBaseToDevice(height, unit, m_deviceResY));
}

void VXPERenderBase::GetContentRect(CRect& out, const VXPrintPage& page) const {
  const VXPrintTemplatePage* templatePage = page.TemplatePage.get();
  SPrintEdges margins;
  // A page without a template keeps zero margins, so its content is the whole page.
  if (templatePage) margins = templatePage->Data.Margins;
  // In the page's pixels first, then placed as every rectangle is.
  const int left = RenderBaseToDevice(margins.Left, m_unit, m_deviceResX);
  const int top = RenderBaseToDevice(margins.Top, m_unit, m_deviceResY);
  const int right = RenderBaseToDevice(margins.Right, m_unit, m_deviceResX);
  const int bottom = RenderBaseToDevice(margins.Bottom, m_unit, m_deviceResY);
  // Pages with an odd Position are mirrored. IsOverlapped applies the same test to its page
  // number, and the two must agree.
  const bool mirrored =
      templatePage && (templatePage->Data.Flags & VXPrintTemplatePage::eFlagMirrorMargins) && (page.Position % 2) == 1;
  // Mirroring exchanges left with right and top with bottom. Margins of 10, 20, 30, 40 on a page
  // of 1000 by 2000 give (10, 20, 970, 1960) plain and (30, 40, 990, 1980) mirrored.
  CRect logical;
  if (mirrored)
    logical.SetRect(right, bottom, m_pageWidth - left, m_pageHeight - top);
  else
    logical.SetRect(left, top, m_pageWidth - right, m_pageHeight - bottom);
  out.SetRect(MapX(logical.left), MapY(logical.top), MapX(logical.right), MapY(logical.bottom));
  out.OffsetRect(m_viewportOrigin.x, m_viewportOrigin.y);
}

SPrintColor VXPERenderBase::ParseColor(const CString& text) {
  CString expanded;
  // If the variables cannot be expanded, the text is parsed as it stands.
  if (!m_engine->ExpandVariables(text, expanded, true, false)) expanded = text;
  return SPrintColor::FromText(expanded);
}

// Tells whether something visible lies over the container. The page's list is in stacking order,
// so only the entries after the container count, and one that is not in its page's list is never
// overlapped.
bool VXPERenderBase::IsOverlapped(const std::shared_ptr<VXPrintTemplateContainer>& container, UINT pageNumber) {
  const auto page = container ? container->Page() : nullptr;
  if (!page) return false;
  const auto& list = page->Containers;
  const auto at = std::find(list.begin(), list.end(), container);
  if (at == list.end()) return false;
  const bool mirrored = (page->Data.Flags & VXPrintTemplatePage::eFlagMirrorMargins) && (pageNumber % 2) == 1;
  const SPrintRect mine = container->CalcLayoutRect(mirrored, false);
  for (auto above = at + 1; above != list.end(); ++above) {
    if (!*above || !m_engine->IsContainerVisible(**above)) continue;
    const SPrintRect r = (*above)->CalcLayoutRect(mirrored, false);
    // The comparisons are strict: boxes that only touch, such as X 0 to 10 beside X 10 to 20, do
    // not overlap.
    const bool overlaps = mine.X < r.X + r.Width && r.X < mine.X + mine.Width && mine.Y < r.Y + r.Height &&
                          r.Y < mine.Y + mine.Height;
    if (!overlaps) continue;
    const auto* text = dynamic_cast<const VXPrintTemplateContainerText*>(above->get());
    // Text without a background lets what is below show through, so it counts only if it is
    // overlapped itself. The recursion looks only at later entries and so comes to an end.
    if (!text || text->HasBackground() || IsOverlapped(*above, pageNumber)) return true;
  }
  return false;
}

// Rewrites lengths inside quoted attribute values of tags for the device's resolution and the
// viewport's scale; text between tags is copied as it is. BeginRender must have set the
// resolutions.
CString VXPERenderBase::ConvertMarkupUnits(const CString& markup) const {
  CString out;
  const int length = markup.GetLength();
  bool inTag = false;
  for (int i = 0; i < length; ++i) {
    const char16_t c = markup[i];
    if (c == u'<') inTag = true;
    if (c == u'>') inTag = false;
    out += c;
    if (!inTag || (c != u'"' && c != u'\'')) continue;
    const int close = markup.Find(c, i + 1);
    // Without a closing quote the rest is copied unchanged, and reporting the error is left to the
    // markup parser.
    if (close < 0) {
      out += markup.Mid(i + 1);
      break;
    }
    const CString attribute = markup.Mid(i + 1, close - i - 1);
    // A value may carry a suffix after a bar, which chooses the conversion below. The bar itself
    // is not written out.
    const int bar = attribute.Find(u'|');
    const CString value = bar < 0 ? attribute : attribute.Left(bar);
    const CString suffix = bar < 0 ? CString() : attribute.Mid(bar + 1);
    // Jumps to the closing quote, so a '<' or '>' inside the value cannot change inTag. That quote
    // is written at the end of the round.
    i = close;
    CString converted;
    CString upper(value);
    upper.MakeUpper();
    // Only a quick filter: "Print" passes it too because of its "in", and the parser then turns it
    // down.
    const bool mayHoldLength =
        upper.Find(u"PT") >= 0 || upper.Find(u"CM") >= 0 || upper.Find(u"MM") >= 0 || upper.Find(u"IN") >= 0;
    if (mayHoldLength && bar < 0) {
      RenderBaseLength points;
      // Applies to a single length in points, and only while the markup context does not scale by
      // itself. 12pt with a device at 300 dpi, markup at 96 and scale 1 is 37.5 and becomes 38pt.
      if (RenderBaseParseLength(value, points) && points.unit == u"PT" && m_markup && !m_markup->IsDpiAware() &&
          m_markupResY > 0)
        converted.Format(u"%ldpt",
                         static_cast<LONG>(std::ceil(points.value * m_deviceResY * m_viewportScaleY / m_markupResY)));
    } else if (mayHoldLength && suffix == u"diu") {
      // With this suffix each length of the list becomes a bare number of pixels: "0.5in,36pt" at
      // 300 dpi and scale 1 gives "150,150". The list is converted whole or not at all.
      bool whole = true;
      for (const CString& part : RenderBaseSplitList(value)) {
        RenderBaseLength l;
        if (!RenderBaseParseLength(part, l)) {
          whole = false;
          break;
        }
        CString pixels;
        pixels.Format(u"%ld", static_cast<LONG>(std::ceil(RenderBaseInches(l) * m_deviceResY * m_viewportScaleY)));
        if (!converted.IsEmpty()) converted += u',';
        converted += pixels;
      }
      // An empty result makes the line below write the original value.
      if (!whole) converted.Empty();
    }
    out += converted.IsEmpty() ? value + suffix : converted;
    out += c;
  }
  return out;
}

bool VXPERenderBase::RenderMarkup(VXPERenderContext* context, CDC* dc, const CRect& rect, const CString& markup,
                                  bool flag) {
  (void)flag;
  if (!dc || !m_markup) return false;
  const CString converted = ConvertMarkupUnits(markup);
  CXTPMarkupUIElement* element = XTPMarkupParseText(m_markup.get(), converted.GetString());
  if (element) {
    XTPMarkupRenderElement(element, dc->GetSafeHdc(), &rect);
    // The parsed element belongs to this method and is released once it is drawn.
    XTPMarkupReleaseElement(element);
    return true;
  }
  const CString error = m_markup->GetLastParseError();
  // The message is recorded for every target, but the red error box is drawn on the screen only,
  // so it never gets onto paper. The result is false in both cases.
  m_engine->AddRenderMessage(error + u"\r\n" + markup);
  if (context && context->Target == VXPERenderContext::eTargetScreen) {
    const COLORREF textColor = dc->SetTextColor(RGB(255, 255, 255));
    const int mode = ::SetBkMode(dc->GetSafeHdc(), TRANSPARENT);
    dc->FillSolidRect(&rect, RGB(128, 0, 0));
    CRect inner(rect);
    inner.DeflateRect(5, 5);
    const CString text = u"MARKUP ERROR: " + error;
    ::DrawTextW(dc->GetSafeHdc(), text.GetString(), text.GetLength(), &inner,
                DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS);
    ::SetBkMode(dc->GetSafeHdc(), mode);
    dc->SetTextColor(textColor);
  }
  return false;
}

// Prepares a grey mask for a box: load, scale, pick the picture or its alpha channel, turn, align.
// The order matters, as each step works on the size the one before left. After false, out may
// still hold a picture and must not be used.
bool VXPERenderBase::LoadMask(VXPERenderContext* context, const CRect& box, const SPrintOverlay& mask, VXPIP& out) {
  out.Unload();
  if (mask.Type == SPrintOverlay::eNone) return false;
  const int boxWidth = box.Width(), boxHeight = box.Height();
  // The box's longer side is passed as a hint only at scale 1; any other scale is applied after
  // loading, 0.5 as 50 percent.
  const ULONG hint = mask.Scale == 1.0f ? static_cast<ULONG>(std::max(boxWidth, boxHeight)) : 0;
  if (!out.Load(mask.FileName, 0, hint)) return false;
  if (mask.Scale != 1.0f) out.Resize(mask.Scale * 100.0, VXPIP::eResampleSmooth, true);
  if (mask.Type == SPrintOverlay::eMask) {
    out.IncreaseBPP(24);
  } else if (mask.Type == SPrintOverlay::eAlpha) {
    VXPIP alpha;
    if (!out.GetAlphaMask(alpha)) return false;
    out.Swap(alpha);
    out.IncreaseBPP(24);
  } else {
    // A graphic of type eOverlay is no mask.
    return false;
  }
  // A square box counts as not tall, and a square mask is never turned by eRotateMatch.
  const bool boxTall = boxHeight > boxWidth;
  const bool maskWide = out.Width() > out.Height(), maskTall = out.Height() > out.Width();
  double degrees = 0.0;
  if (mask.Rotate == SPrintOverlay::eRotateCW) degrees = 90.0;
  if (mask.Rotate == SPrintOverlay::eRotateCCW) degrees = -90.0;
  if (mask.Rotate == SPrintOverlay::eRotateMatch) {
    if (boxTall && maskWide) degrees = -90.0;
    if (!boxTall && maskTall) degrees = 90.0;
  }
  // On the screen a mask to be turned is made small first: turning is dear.
  if (degrees != 0.0 && context && context->Target == VXPERenderContext::eTargetScreen)
    out.Resize(boxHeight, boxWidth, VXPIP::eResampleSmooth, true);
  // The small copy above has width and height exchanged because a quarter turn swaps them back.
  // Turning comes before aligning, so the cases below see the final sides.
  if (degrees != 0.0) out.Rotate(degrees, true);
  switch (mask.Align) {
    case SPrintOverlay::eAlignStretch: out.Resize(boxWidth, boxHeight, VXPIP::eResampleSmooth, false); break;
    case SPrintOverlay::eAlignFit:
      // Fitting only shrinks: a mask that already fits inside the box keeps its size.
      if (out.Width() > boxWidth || out.Height() > boxHeight)
        out.Resize(boxWidth, boxHeight, VXPIP::eResampleSmooth, true);
      break;
    case SPrintOverlay::eAlignCenter: {
      // Half the spare room, negative where the mask sticks out. A mask of 300 by 200 over a box
      // of 200 by 100 gives -50 for both, and (50, 50, 250, 150) is kept.
      const int dx = (boxWidth - out.Width()) / 2, dy = (boxHeight - out.Height()) / 2;
      if (dx >= 0 && dy >= 0) break;
      CRect keep;
      if (dy >= 0)
        keep.SetRect(-dx, dy, out.Width() + dx, out.Height());
      else if (dx >= 0)
        keep.SetRect(dx, -dy, out.Width(), out.Height() + dy);
      else
        keep.SetRect(-dx, -dy, out.Width() + dx, out.Height() + dy);
      VXPIP cut;
      // If the cut fails, the mask stays uncut.
      if (cut.Copy(out, keep)) out.Swap(cut);
      break;
    }
    default: break;  // tiled as it is
  }
  out.GrayScale();
  return true;
}

std::shared_ptr<VXPIP> VXPERenderBase::GetCachedMask(VXPERenderContext* context, const CRect& box,
                                                     const VXPrintTemplateContainer& container) {
  std::shared_ptr<VXPIP> mask;
  const SPrintOverlay& maskRecord = container.Data.Mask;
  if (maskRecord.Type == SPrintOverlay::eNone) return mask;
  // The container's Guid is part of the key, so two containers using one file each get a mask made
  // for their own box.
  const CString key = u"M" + maskRecord.FileName + container.Data.Guid;
  if (!m_engine->ImageCacheGet(key, mask)) {
    auto loaded = std::make_shared<VXPIP>(m_engine->GetLog());
    if (!LoadMask(context, box, maskRecord, *loaded)) loaded.reset();
    // A failed load is stored too, as null, and the caller then draws without a mask.
    m_engine->ImageCacheSet(key, loaded);
    mask = loaded;
  }
  return mask;
}

// Blends for devices that cannot: the page's pixels are copied from m_pageDC, the image is blended
// over them in memory, and the result goes out as an opaque block. Without a page picture it
// returns false.
bool VXPERenderBase::ComposeOverPage(CDC* dc, const VXPIP& image, int x, int y, int width, int height, BYTE alpha) {
  VXPIP* page = m_pageDC ? m_pageDC->PIP(true) : nullptr;
  if (!page || width <= 0 || height <= 0) return false;
  VXPIP canvas;
  if (!canvas.Create(width, height, 24, RGB(255, 255, 255))) return false;
  CPoint at(0, 0);
  canvas.Copy(*page, CRect(x, y, x + width, y + height), at);
  {
    // The inner block ends this drawing context before the canvas is drawn from.
    VXPIPDC canvasDC(&canvas, nullptr, true);
    image.AlphaBlend(&canvasDC, 0, 0, width, height, 0, 0, alpha, true);
    canvasDC.Update();
  }
  return canvas.BitBlt(dc, x, y, width, height, 0, 0);
}

// False also means that no scaling is needed; the caller then draws the original picture.
bool VXPERenderBase::MapPicture(VXPIP& image, VXPIP& out) const {
  if ((m_viewportScaleX == 1.0 && m_viewportScaleY == 1.0) || !image.HasImage()) return false;
  // At least one pixel a side, so a tiny picture does not vanish at a small scale.
  const int width = std::max(1, MapX(image.Width())), height = std::max(1, MapY(image.Height()));
  if (width == image.Width() && height == image.Height()) return false;
  return image.ResizeToNewImage(out, width, height, VXPIP::eResampleSmooth, true);
}

bool VXPERenderBase::DrawImage(VXPERenderContext* context, VXPIP& pageImage,
                               const VXPrintTemplateContainerImageBase& container, const SPrintRect& rect,
                               CRect& covered, bool devicePixels) {
  // Stays empty on the early returns, so the caller sees that nothing was covered.
  covered.SetRectEmpty();
  CDC* dc = context ? context->DC : nullptr;
  if (!dc || !pageImage.HasImage()) return false;
  // The cached picture stays in the page's pixels: one serves every scale
  // the page is drawn at (the designer, its thumbnails, a preview's zoom).
  VXPIP mapped;
  const bool scaled = !devicePixels && MapPicture(pageImage, mapped);
  VXPIP& image = scaled ? mapped : pageImage;
  CRect box;
  DocRectToDevice(rect, m_unit, box);
  const auto& data = container.ImageData;

  // Masks are cached in the page's pixels, as pictures are.
  CRect pageBox;
  DocRectToPage(rect, m_unit, pageBox);
  const std::shared_ptr<VXPIP> mask = GetCachedMask(context, pageBox, container);
  const bool withMask = mask && mask->HasImage();

  int ox = 0, oy = 0;
  if (data.OffsetLeft != 0.0f || data.OffsetTop != 0.0f) DocSizeToDevice(data.OffsetLeft, data.OffsetTop, m_unit, ox, oy);
  const int w = image.Width(), h = image.Height(), bw = box.Width(), bh = box.Height();
  int x = box.left, y = box.top;
  // The offset's sign is dropped, and centring halves it. With a box from 100 to 300, a picture
  // 120 wide and an offset of 20, centred x is 150 and right-aligned x is 200.
  if (data.Align & VXPrintTemplateContainer::eAlignCenter) x = box.left + (std::abs(ox) - w + bw) / 2;
  else if (data.Align & VXPrintTemplateContainer::eAlignRight) x = std::abs(ox) - w + box.right;
  if (data.Align & VXPrintTemplateContainer::eAlignMiddle) y = box.top + (std::abs(oy) - h + bh) / 2;
  else if (data.Align & VXPrintTemplateContainer::eAlignBottom) y = std::abs(oy) - h + box.bottom;
  // 0.5 gives 127. Clamping first keeps an opacity outside 0 to 1 from wrapping round in the byte.
  const BYTE alpha = static_cast<BYTE>(std::clamp(data.Opacity * 255.0f, 0.0f, 255.0f));
  // Without a page picture ComposeOverPage cannot work, so blending is tried directly even on a
  // device that does not announce it.
  const bool canBlend = context->CanAlphaBlend() || !m_pageDC;

  if (w > bw || h > bh) {
    // Only what the box shows is cut out and blended.
    const int left = std::max(0, (x < box.left ? box.left - x : 0) + ox);
    const int top = std::max(0, (y < box.top ? box.top - y : 0) + oy);
    // The cut ends where the picture ends. A picture 300 wide, left-aligned in a box 100 wide,
    // shows 100 columns at offset 40 and 50 at offset 250; from 300 on nothing is left.
    const int cw = std::min(bw, w - left), ch = std::min(bh, h - top);
    if (cw <= 0 || ch <= 0) return false;
    VXPIP part;
    if (!part.Copy(image, CRect(left, top, left + cw, top + ch))) return false;
    if (withMask) {
      // The cached mask is shared, so a copy is resized. It is stretched over the visible cut, not
      // over the whole picture.
      VXPIP fitted(*mask);
      fitted.Resize(cw, ch, VXPIP::eResampleSmooth, false);
      part.SetAlphaMask(fitted);
      part.SetPreMultiplyAlpha(true);
    }
    const bool blended = !part.IsOpaque() || alpha < 255;
    const BYTE used = blended ? alpha : 255;
    const bool drawn = blended && !canBlend ? ComposeOverPage(dc, part, box.left, box.top, cw, ch, used)
                                            : part.AlphaBlend(dc, box.left, box.top, used, true);
    covered.SetRect(box.left, box.top, box.left + cw, box.top + ch);
    return drawn;
  }

  VXPIP masked;
  const VXPIP* source = &image;
  if (withMask) {
    // The picture may be the caller's cached one, so the mask is set on a copy.
    masked = image;
    VXPIP fitted(*mask);
    fitted.Resize(w, h, VXPIP::eResampleSmooth, false);
    masked.SetAlphaMask(fitted);
    masked.SetPreMultiplyAlpha(true);
    source = &masked;
  }
  // An offset can push the picture past the box. In the right-aligned example above, x 200 and
  // width 120 leave 100 pixels to draw.
  const int drawWidth = std::min(w, box.right - x), drawHeight = std::min(h, box.bottom - y);
  const int at_x = std::max(x, static_cast<int>(box.left)), at_y = std::max(y, static_cast<int>(box.top));
  bool drawn = false;
  // An opaque picture at full opacity needs no blending, so a plain copy serves on any device.
  if (source->IsOpaque() && data.Opacity == 1.0f)
    drawn = source->BitBlt(dc, at_x, at_y, drawWidth, drawHeight, 0, 0);
  else if (canBlend)
    drawn = source->AlphaBlend(dc, at_x, at_y, drawWidth, drawHeight, 0, 0, alpha, true);
  else
    drawn = ComposeOverPage(dc, *source, x, y, w, h, alpha);
  covered.SetRect(at_x, at_y, at_x + drawWidth, at_y + drawHeight);
  return drawn;
}
