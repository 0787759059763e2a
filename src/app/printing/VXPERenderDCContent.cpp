// VXPERenderDC: QR codes, graphics, files and overlays (see VXPERenderDC.h).
#include <algorithm>
#include <cmath>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "gdi/AfxGdi.h"
#include "gdi/EnhMetaFile.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "imaging/VXPIPQR.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/printing/VXPERenderContext.h"
#include "src/app/printing/VXPERenderDC.h"
#include "src/app/printing/VXPrintEngine.h"
#include "src/app/printing/VXPrintPage.h"
#include "src/app/printing/VXPrintTemplateContainerFile.h"
#include "src/app/printing/VXPrintTemplateContainerGraphic.h"
#include "src/app/printing/VXPrintTemplateContainerQR.h"
#include "src/app/printing/VXPrintTemplatePage.h"
#include "win32/FileApi.h"
#include "win32/MulDiv.h"

namespace {

// Draws the contents of QR, graphic and file containers and the picture or metafile overlays laid
// on a box. The container methods work out a layout rectangle, get a picture made for it, hand it
// to DrawImage and put the border around the area DrawImage reports as covered. Graphics and files
// take their pictures from the engine's image cache through CachedOrLoaded, which either loads at
// once or queues the load and draws nothing this time. Overlays use the same cache, but do their
// own scaling, turning, masking and blending, and a metafile is played into a copy of the page.
// RenderFile depends on m_currentFile being set for the container beforehand.
constexpr int kRenderDCContentLevel = 50;

bool RenderDCContentIsMetafile(const CString& name) {
  // Right(4) is compared in lower case, so "Logo.EMF" counts as a metafile; a name shorter than
  // the extension cannot.
  if (name.GetLength() < 4) return false;
  CString extension = name.Right(4);
  extension.MakeLower();
  return extension == u".emf";
}

// A name that is a file, not nothing and not a folder.
bool RenderDCContentIsFile(const CString& name) {
  if (name.IsEmpty()) return false;
  const DWORD attributes = ::GetFileAttributesW(name.GetString());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The turn of an overlay picture for the box: as masks are turned.
double RenderDCContentTurn(const SPrintOverlay& overlay, const CRect& box, int width, int height) {
  switch (overlay.Rotate) {
    case SPrintOverlay::eRotateCW: return 90.0;
    case SPrintOverlay::eRotateCCW: return -90.0;
    // Turns only when box and picture clearly lie in different directions: a 300 by 200 picture in
    // a box 100 wide and 200 high gets -90. A square box counts as not tall, and a square picture
    // is never turned.
    case SPrintOverlay::eRotateMatch: {
      const bool boxTall = box.Height() > box.Width();
      if (boxTall && width > height) return -90.0;
      if (!boxTall && height > width) return 90.0;
      return 0.0;
    }
    default: return 0.0;
  }
}

}  // namespace

// Fills only what depends on the container's image settings and its layout; Key, Path and FileId
// identify the picture and are set by the caller.
void VXPERenderDC::FillImageRequest(const VXPrintTemplateContainerImageBase& container, const SPrintRect& layout,
                                    VXPrintEngine::SImageRequest& request) const {
  const auto& data = container.ImageData;
  request.FitMode = static_cast<UINT>(data.FitMode);
  // The box grows by the size of the offset, whichever its sign, so that a shifted picture still
  // reaches the far edge: an offset of -10 on a width of 200 asks for 210.
  request.BoxWidth = std::fabs(data.OffsetLeft) + layout.Width;
  request.BoxHeight = std::fabs(data.OffsetTop) + layout.Height;
  // Made in the page's pixels, and shown at the page's scale when drawn: the
  // cached picture serves the page at every scale.
  request.ResolutionX = std::max(1, m_deviceResX);
  // A resolution of zero or less is raised to 1, so the request never carries a zero resolution.
  request.ResolutionY = std::max(1, m_deviceResY);
  request.Scale = data.Scale;
  request.Effects = data.Effects;
  request.Flags = VXPrintEngine::SImageRequest::eFlagOutputProfile | VXPrintEngine::SImageRequest::eFlagPreCrop;
  if (data.Flags & VXPrintTemplateContainerImageBase::eImageDontGrow)
    request.Flags |= VXPrintEngine::SImageRequest::eFlagDontGrow;
}

// The request's key must be complete before the call, since it is both looked up and stored under.
// A null result means that nothing can be drawn now, either because the load is queued or because
// it failed.
std::shared_ptr<VXPIP> VXPERenderDC::CachedOrLoaded(VXPERenderContext* context,
                                                    const std::shared_ptr<VXPrintPage>& page,
                                                    VXPrintEngine::SImageRequest& request, bool now) {
  (void)context;
  std::shared_ptr<VXPIP> image;
  // A hit may hold a null or empty picture, the mark of an earlier failure: it answers null
  // without trying the load again.
  if (m_engine->ImageCacheGet(request.Key, image)) return image && image->HasImage() ? image : nullptr;
  if (!now) {
    // The result of a queued load is not returned here: the flags ask the engine to cache it, and
    // a later draw finds it under the same key. The page's position goes along with the queued
    // request, 0 when there is no page.
    request.Flags |= VXPrintEngine::SImageRequest::eFlagCache | VXPrintEngine::SImageRequest::eFlagPreview;
    VXPIP unused;
    m_engine->LoadImage(request, unused, true, page ? page->Position : 0);
    return nullptr;
  }
  auto loaded = std::make_shared<VXPIP>(m_engine->GetLog());
  // A failed load is stored as null too, so a file that cannot be read costs one attempt and not
  // one for each page.
  if (!m_engine->LoadImage(request, *loaded, false, 0)) loaded.reset();
  m_engine->ImageCacheSet(request.Key, loaded);
  return loaded;
}

// The code is generated anew on each call and does not go through the image cache, as its size
// follows the box on the DC.
void VXPERenderDC::RenderQR(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page,
                            const std::shared_ptr<VXPrintTemplateContainerQR>& container) {
  CTZLogfileMethodTracker track(m_engine->GetLog(), kRenderDCContentLevel, u"VXPERenderDC::RenderQR", __LINE__,
                                RK_SOURCE_FILE);
  CString text;
  // When the variables cannot be expanded the content is used as typed.
  if (!m_engine->ExpandVariables(container->Content, text, true, false)) text = container->Content;
  if (text.IsEmpty()) return;
  const auto templatePage = container->Page();
  // On a template page with mirrored margins, the layout is mirrored on odd positions: position 3
  // is mirrored, position 2 is not.
  const bool mirrored = templatePage && (templatePage->Data.Flags & VXPrintTemplatePage::eFlagMirrorMargins) &&
                        (page->Position % 2) == 1;
  const SPrintRect layout = container->CalcLayoutRect(mirrored, true);
  CRect box;
  DocRectToDevice(layout, m_unit, box);
  // A code is square, so the shorter side of the box sets its size: a box of 120 by 80 gives a
  // code of 80.
  const int side = std::min(box.Width(), box.Height());
  if (side <= 0) return;
  VXPIP code(m_engine->GetLog());
  if (!VXPIPQR().Generate(text, &code, static_cast<unsigned>(side), 0, 2)) return;
  CRect covered;
  // Made at its size on the DC: a code is not resampled.
  if (DrawImage(context, code, *container, layout, covered, true))
    RenderBorder(context, page, covered, container->ImageData.Border);
}

void VXPERenderDC::RenderGraphic(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page,
                                 const std::shared_ptr<VXPrintTemplateContainerGraphic>& container) {
  CTZLogfileMethodTracker track(m_engine->GetLog(), kRenderDCContentLevel, u"VXPERenderDC::RenderGraphic", __LINE__,
                                RK_SOURCE_FILE);
  CString name;
  if (!m_engine->ExpandVariables(container->FileName, name, true, false)) name = container->FileName;
  if (name.IsEmpty()) return;
  const auto templatePage = container->Page();
  const bool mirrored = templatePage && (templatePage->Data.Flags & VXPrintTemplatePage::eFlagMirrorMargins) &&
                        (page->Position % 2) == 1;
  const SPrintRect layout = container->CalcLayoutRect(mirrored, true);
  VXPrintEngine::SImageRequest request;
  // The key joins the file name and the container's Guid, because the picture is made for this
  // container's box and effects: two containers showing one file need an entry each.
  request.Key = name + container->Data.Guid;
  request.Path = name;
  request.FileId = 0;
  FillImageRequest(*container, layout, request);
  // On the screen the first draw usually only queues the graphic, and then neither picture nor
  // border appears until a redraw finds it in the cache.
  const auto image =
      CachedOrLoaded(context, page, request, context->Target != VXPERenderContext::eTargetScreen);
  if (!image) return;
  CRect covered;
  if (DrawImage(context, *image, *container, layout, covered))
    RenderBorder(context, page, covered, container->ImageData.Border);
}

void VXPERenderDC::RenderFile(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page,
                              const std::shared_ptr<VXPrintTemplateContainerFile>& container) {
  CTZLogfileMethodTracker track(m_engine->GetLog(), kRenderDCContentLevel, u"VXPERenderDC::RenderFile", __LINE__,
                                RK_SOURCE_FILE);
  // Zero stands for no file, and the container then stays empty, without a border.
  if (m_currentFile == 0) return;
  const auto templatePage = container->Page();
  const bool mirrored = templatePage && (templatePage->Data.Flags & VXPrintTemplatePage::eFlagMirrorMargins) &&
                        (page->Position % 2) == 1;
  const SPrintRect layout = container->CalcLayoutRect(mirrored, true);
  VXPrintEngine::SImageRequest request;
  // The file's number comes first and the container's Guid after it, so one container showing a
  // different file on each page gets a separate entry for each.
  request.Key.Format(u"%lu%s", static_cast<ULONG>(m_currentFile), container->Data.Guid.GetString());
  request.FileId = m_currentFile;
  FillImageRequest(*container, layout, request);
  if (container->ImageData.Flags & VXPrintTemplateContainerImageBase::eImageNoCache)
    request.Flags |= VXPrintEngine::SImageRequest::eFlagOriginal;
  std::shared_ptr<VXPIP> cached;
  // Looked up here only to decide on the cross. A failed load counts as known too, so a file that
  // cannot be shown does not keep a cross that suggests it is still coming.
  const bool known = m_engine->ImageCacheGet(request.Key, cached);
  // With memory low the screen loads at once like paper and files do, instead of adding to the
  // queue.
  const bool now = context->Target != VXPERenderContext::eTargetScreen || m_engine->IsMemoryLow();
  if (!known && !now) {
    CRect box;
    DocRectToDevice(layout, m_unit, box);
    CPen pen(PS_SOLID, 1, RGB(128, 128, 128));
    CDC* dc = context->DC;
    const HGDIOBJ old = dc->SelectObject(pen.GetSafeHandle());
    const POINT down[2] = {{box.left, box.top}, {box.right, box.bottom}};
    const POINT up[2] = {{box.left, box.bottom}, {box.right, box.top}};
    dc->Polyline(down, 2);
    dc->Polyline(up, 2);
    // The old pen must be back in the DC before the local pen is destroyed at the end of this
    // block.
    dc->SelectObject(old);
  }
  const auto image = CachedOrLoaded(context, page, request, now);
  if (!image) return;
  CRect covered;
  if (DrawImage(context, *image, *container, layout, covered))
    RenderBorder(context, page, covered, container->ImageData.Border);
}

void VXPERenderDC::RenderImageOverlay(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page,
                                      const CRect& box, const std::shared_ptr<VXPrintTemplateContainer>& container,
                                      const SPrintOverlay& overlay) {
  CTZLogfileMethodTracker track(m_engine->GetLog(), kRenderDCContentLevel, u"VXPERenderDC::RenderImageOverlay",
                                __LINE__, RK_SOURCE_FILE);
  if (overlay.Type == SPrintOverlay::eNone || box.IsRectEmpty()) return;
  CString name;
  if (!m_engine->ExpandVariables(overlay.FileName, name, true, false)) name = overlay.FileName;
  // The expanded name is only ever opened as a picture, never run.
  if (!RenderDCContentIsFile(name)) return;
  // Metafiles leave before the cache lookup below, so the entries under a metafile's key come from
  // RenderMetafileOverlay alone.
  if (RenderDCContentIsMetafile(name)) {
    RenderMetafileOverlay(context, page, box, container, overlay);
    return;
  }
  const CString key = name + container->Data.Guid;
  // Made for the box in the page's pixels and shown at the page's scale:
  // the cached picture (and mask) serves the page at every scale.
  const CSize pageBox = PageBoxSize(page, *container, box);
  const int pw = std::max(1, static_cast<int>(pageBox.cx)), ph = std::max(1, static_cast<int>(pageBox.cy));
  // The mask is made for the box at the origin, in the page's pixels like the picture, and is
  // fitted to the size on the DC only when it is applied.
  const std::shared_ptr<VXPIP> mask = GetCachedMask(context, CRect(0, 0, pw, ph), *container);
  std::shared_ptr<VXPIP> image;
  if (!m_engine->ImageCacheGet(key, image)) {
    auto loaded = std::make_shared<VXPIP>(m_engine->GetLog());
    // The longer side of the box is given as the size hint only at scale 1. With another scale the
    // percentage below is taken from the picture loaded without a hint; 0.5 becomes 50.0.
    const ULONG hint = overlay.Scale == 1.0f ? static_cast<ULONG>(std::max(pw, ph)) : 0;
    if (loaded->Load(name, 0, hint)) {
      if (overlay.Scale != 1.0f) loaded->Resize(overlay.Scale * 100.0, VXPIP::eResampleFinest, true);
      // Turned before it is aligned, because the alignment below measures the turned picture's
      // width and height.
      const double turn = RenderDCContentTurn(overlay, CRect(0, 0, pw, ph), loaded->Width(), loaded->Height());
      if (turn != 0.0) loaded->Rotate(turn, true);
      switch (overlay.Align) {
        case SPrintOverlay::eAlignCenter: {
          const int dx = (pw - loaded->Width()) / 2, dy = (ph - loaded->Height()) / 2;
          // A picture larger than the box is cut to its middle before it is cached. For a picture
          // of 500 by 100 in a box of 300 by 200, dx is -100 and dy is 50, so the part kept starts
          // at 100, 0 and is 300 wide and 100 high.
          if (dx < 0 || dy < 0) {
            const int left = std::max(0, -dx), top = std::max(0, -dy);
            const CRect keep(left, top, left + std::min(pw, loaded->Width()), top + std::min(ph, loaded->Height()));
            VXPIP cut;
            if (cut.Copy(*loaded, keep)) loaded->Swap(cut);
          }
          break;
        }
        case SPrintOverlay::eAlignFit:
          // Fit only shrinks: a picture smaller than the box in both directions keeps its size and
          // is centred when drawn.
          if (loaded->Width() > pw || loaded->Height() > ph) loaded->Resize(pw, ph, VXPIP::eResampleSmooth, true);
          break;
        case SPrintOverlay::eAlignStretch: loaded->Resize(pw, ph, VXPIP::eResampleSmooth, false); break;
        default: break;  // tiled as it is
      }
    } else {
      loaded.reset();
    }
    // What is stored is the finished picture, already scaled, turned and cut, or null after a
    // failed load. Later pages skip straight to the drawing.
    m_engine->ImageCacheSet(key, loaded);
    image = loaded;
  }
  if (!image || !image->HasImage()) return;
  // At the page's scale on the DC; a side as long as the box's fills it.
  VXPIP mapped;
  const VXPIP* shown = image.get();
  {
    // A side equal to the box's takes the box's size on the DC directly, so rounding cannot leave
    // a gap at the edge. Other sides are mapped and kept at 1 or more, as the tile loops step by
    // the shown size.
    const int w = image->Width() == pw ? box.Width() : std::max(1, MapX(image->Width()));
    const int h = image->Height() == ph ? box.Height() : std::max(1, MapY(image->Height()));
    // Resized into a separate image because the cached one is shared and must stay in the page's
    // pixels. If the resize fails, the picture is shown unscaled.
    if ((w != image->Width() || h != image->Height()) &&
        image->ResizeToNewImage(mapped, w, h, VXPIP::eResampleSmooth, true))
      shown = &mapped;
  }

  // Clamped before the cast to a byte, so an opacity of 1.5 gives 255 and a negative one 0; 0.5
  // gives 127.
  const BYTE alpha = static_cast<BYTE>(std::clamp(overlay.Opacity * 255.0f, 0.0f, 255.0f));
  const bool withMask = mask && mask->HasImage();
  CDC* device = context->DC;
  VXPIP canvas(m_engine->GetLog());
  std::unique_ptr<VXPIPDC> canvasDC;
  CDC* dc = device;
  CPoint origin(box.left, box.top);
  // With a mask the picture is first drawn over a copy of the page under the box, and the masked
  // result is then put on the DC. The canvas starts at the box's corner, so the origin moves to 0,
  // 0.
  if (withMask) {
    if (!canvas.Create(box.Width(), box.Height(), 24, RGB(255, 255, 255))) return;
    if (VXPIP* pageImage = m_pageDC ? m_pageDC->PIP(true) : nullptr) {
      CPoint at(0, 0);
      canvas.Copy(*pageImage, box, at);
    }
    canvasDC = std::make_unique<VXPIPDC>(&canvas, nullptr, true);
    dc = canvasDC.get();
    origin = CPoint(0, 0);
  }
  const bool blend = !shown->IsOpaque() || alpha < 255;
  const int iw = shown->Width(), ih = shown->Height(), bw = box.Width(), bh = box.Height();
  // Draws the top left part of the picture, up to the given size; whatever lies beyond it is cut
  // off.
  auto part = [&](int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return;
    if (blend)
      shown->AlphaBlend(dc, x, y, width, height, 0, 0, alpha, true);
    else
      shown->BitBlt(dc, x, y, width, height, 0, 0);
  };
  switch (overlay.Align) {
    case SPrintOverlay::eAlignTile:
      // The last column and row are cut at the box: with a box 250 wide and a picture 100 wide,
      // the tiles start at 0, 100 and 200, and the last is 50 wide.
      for (int y = 0; y < bh; y += ih)
        for (int x = 0; x < bw; x += iw) part(origin.x + x, origin.y + y, std::min(iw, bw - x), std::min(ih, bh - y));
      break;
    case SPrintOverlay::eAlignStretch: part(origin.x, origin.y, std::min(iw, bw), std::min(ih, bh)); break;
    default:  // centre and fit
      part(origin.x + std::max(0, (bw - iw) / 2), origin.y + std::max(0, (bh - ih) / 2), std::min(iw, bw),
           std::min(ih, bh));
      break;
  }
  if (withMask) {
    // The canvas DC is updated and released before the canvas itself is given its mask.
    canvasDC->Update();
    canvasDC.reset();
    // A copy is resized, as the mask comes from a cache and serves other scales too. The blend
    // below uses 255 because the opacity was already applied when the picture was drawn into the
    // canvas.
    VXPIP fitted(*mask);
    fitted.Resize(canvas.Width(), canvas.Height(), VXPIP::eResampleSmooth, false);
    canvas.SetAlphaMask(fitted);
    canvas.SetPreMultiplyAlpha(true);
    canvas.AlphaBlend(device, box.left, box.top, 255, true);
  }
}

void VXPERenderDC::RenderMetafileOverlay(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page,
                                         const CRect& box,
                                         const std::shared_ptr<VXPrintTemplateContainer>& container,
                                         const SPrintOverlay& overlay) {
  CTZLogfileMethodTracker track(m_engine->GetLog(), kRenderDCContentLevel, u"VXPERenderDC::RenderMetafileOverlay",
                                __LINE__, RK_SOURCE_FILE);
  CString name;
  if (!m_engine->ExpandVariables(overlay.FileName, name, true, false)) name = overlay.FileName;
  // A file that did not open is remembered under the key pictures use, so
  // that a long job reads and checks it once.
  const CString key = name + container->Data.Guid;
  std::shared_ptr<VXPIP> failed;
  // An entry under this key means that an earlier attempt failed, since a metafile that opens is
  // never stored.
  if (m_engine->ImageCacheGet(key, failed)) return;
  // From here on the handle is owned by this method: once it is open, every path must run down to
  // the DeleteEnhMetaFile at the end.
  HENHMETAFILE metafile = ::GetEnhMetaFileW(name.GetString());
  if (!metafile) {
    m_engine->ImageCacheSet(key, nullptr);
    if (CTZLLogfile* log = m_engine->GetLog())
      log->AddFormat(u"Print: the metafile overlay %s cannot be read", 5, __LINE__, RK_SOURCE_FILE, ShownPath(name));
    return;
  }
  // Zeroed first, so a header that cannot be read gives a picture of size 0, which is skipped
  // below.
  ENHMETAHEADER header{};
  ::GetEnhMetaFileHeader(metafile, sizeof header, &header);
  int pictureWidth = header.rclBounds.right - header.rclBounds.left;
  int pictureHeight = header.rclBounds.bottom - header.rclBounds.top;
  if (overlay.Scale != 1.0f) {
    pictureWidth = static_cast<int>(pictureWidth * overlay.Scale);
    pictureHeight = static_cast<int>(pictureHeight * overlay.Scale);
  }
  // The bounds measure the page's pixels; on the DC the picture shows at the
  // page's scale.
  pictureWidth = MapX(pictureWidth);
  pictureHeight = MapY(pictureHeight);
  const CSize pageBox = PageBoxSize(page, *container, box);
  const std::shared_ptr<VXPIP> mask = GetCachedMask(context, CRect(0, 0, pageBox.cx, pageBox.cy), *container);
  const bool withMask = mask && mask->HasImage();
  const BYTE alpha = static_cast<BYTE>(std::clamp(overlay.Opacity * 255.0f, 0.0f, 255.0f));
  // A turned picture is placed in the box turned back, and the result turned
  // into the box: it fills the box as an upright one would.
  double turn = 0.0;
  const bool boxTall = box.Height() > box.Width();
  switch (overlay.Rotate) {
    case SPrintOverlay::eRotateCW: turn = 90.0; break;
    case SPrintOverlay::eRotateCCW: turn = -90.0; break;
    case SPrintOverlay::eRotateMatch:
      if (boxTall && pictureWidth > pictureHeight) turn = 90.0;
      if (!boxTall && pictureHeight > pictureWidth) turn = -90.0;
      break;
    default: break;
  }
  const int bw = box.Width(), bh = box.Height();
  // Drawn on a copy of the page under the box: the box clips the picture.
  VXPIP canvas(m_engine->GetLog());
  // Both sizes must be positive, as the tile loops advance by them and would not end with a zero
  // step.
  if (pictureWidth > 0 && pictureHeight > 0 && canvas.Create(bw, bh, 24, RGB(255, 255, 255))) {
    if (VXPIP* pageImage = m_pageDC ? m_pageDC->PIP(true) : nullptr) {
      CPoint at(0, 0);
      canvas.Copy(*pageImage, box, at);
    }
    // For a box of 100 by 200 and a quarter turn, the canvas becomes 200 by 100. The size is read
    // after this, so the alignments below work in the turned space.
    if (turn != 0.0) canvas.Rotate(-turn, false);
    {
      const int cw = canvas.Width(), ch = canvas.Height();
      VXPIPDC canvasDC(&canvas, nullptr, true);
      // Playing scales the whole metafile into the rectangle, so a tile at the edge is played at
      // full size and clipped by the canvas.
      auto play = [&](int x, int y, int w, int h) {
        const RECT r{x, y, x + w, y + h};
        ::PlayEnhMetaFile(canvasDC.GetSafeHdc(), metafile, &r);
      };
      switch (overlay.Align) {
        case SPrintOverlay::eAlignTile:
          for (int y = 0; y < ch; y += pictureHeight)
            for (int x = 0; x < cw; x += pictureWidth) play(x, y, pictureWidth, pictureHeight);
          break;
        case SPrintOverlay::eAlignStretch: play(0, 0, cw, ch); break;
        case SPrintOverlay::eAlignFit: {
          int w = pictureWidth, h = pictureHeight;
          if (w > cw || h > ch) {
            // A picture of 400 by 200 in 200 by 150 would be 100 high at full width, so it becomes
            // 200 by 100. One of 400 by 400 would be 200 high, so the height decides and it
            // becomes 150 by 150. In each branch the new side is computed before the old one is
            // overwritten.
            if (::MulDiv(h, cw, w) < ch) {
              h = ::MulDiv(h, cw, w);
              w = cw;
            } else {
              w = ::MulDiv(w, ch, h);
              h = ch;
            }
          }
          play((cw - w) / 2, (ch - h) / 2, w, h);
          break;
        }
        // For a picture larger than the canvas the offset is negative, so it overhangs equally on
        // both sides: 300 in 200 starts at -50.
        default: play((cw - pictureWidth) / 2, (ch - pictureHeight) / 2, pictureWidth, pictureHeight); break;
      }
      canvasDC.Update();
    }
    if (turn != 0.0) {
      canvas.Rotate(turn, false);
      // The turn back may not give exactly the box's size; any excess is cut so that the drawing
      // stays inside the box.
      if (canvas.Width() != bw || canvas.Height() != bh) {
        VXPIP cut;
        if (cut.Copy(canvas, CRect(0, 0, std::min(bw, canvas.Width()), std::min(bh, canvas.Height()))))
          canvas.Swap(cut);
      }
    }
    CDC* device = context->DC;
    // Unlike in RenderImageOverlay the metafile was played at full strength, so the opacity is
    // applied here, in the final blend.
    if (withMask) {
      VXPIP fitted(*mask);
      fitted.Resize(bw, bh, VXPIP::eResampleSmooth, false);
      canvas.SetAlphaMask(fitted);
      canvas.SetPreMultiplyAlpha(true);
      canvas.AlphaBlend(device, box.left, box.top, alpha, true);
    } else if (alpha < 255) {
      canvas.AlphaBlend(device, box.left, box.top, alpha, false);
    } else {
      canvas.BitBlt(device, box.left, box.top, bw, bh, 0, 0);
    }
  }
  ::DeleteEnhMetaFile(metafile);
}
