// CRKViewerImageWnd: what is drawn with GDI over the image on each frame,
// in this order: the badge of a protected file kept hidden (and nothing
// else), the error icon (and nothing else), the annotations, the mark of a
// file marked for deletion, the grid, the gadgets and the message box.
#include <algorithm>
#include <cmath>

#include "gdi/GdiPlus.h"
#include "gdi/WinGdi.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/viewer/RKViewerAnnoContainer.h"
#include "src/app/viewer/RKViewerGadget.h"
#include "src/app/viewer/RKViewerImageWnd.h"
#include "src/app/viewer/RKViewerWnd.h"

namespace {

// The error icon, and the strip of square icons whose slice 17 marks a file
// for deletion.
constexpr LONG kImageDrawErrorBitmap = 12, kImageDrawIconsBitmap = 115;
constexpr int kImageDrawMarkedSlice = 17;
constexpr BYTE kImageDrawIconAlpha = 128, kImageDrawMessageAlpha = 192;
constexpr COLORREF kImageDrawDefaultGrid{0x008000};
constexpr COLORREF kImageDrawBlack{0x000000}, kImageDrawWhite{0xFFFFFF};
// The ten cells apply across and down alike. The fixed cell is 10 window pixels, so the zoom does
// not change its spacing.
constexpr int kImageDrawGridCells = 10, kImageDrawFixedCell = 10, kImageDrawCrossPen = 3;
constexpr int kImageDrawMessageMinWidth = 200, kImageDrawMessageMinHeight = 24;

// Meant for values of zero or more, since the cast cuts toward zero: 33.3 gives 33 and 2.5 gives
// 3.
int ImageDrawRound(double v) { return int(v + 0.5); }

// Polyline neither reads nor moves the DC's current position, so calls need no order among
// themselves.
void ImageDrawLine(CDC* dc, int x1, int y1, int x2, int y2) {
  const POINT line[] = {{x1, y1}, {x2, y2}};
  dc->Polyline(line, 2);
}

// A pen selected for the object's life.
class ImageDrawPen {
 public:
  // The pen that was selected before is kept, so that the destructor can put it back.
  ImageDrawPen(CDC* dc, int width, COLORREF color) : m_dc(dc), m_pen(CreatePen(PS_SOLID, width, color)) {
    m_old = ::SelectObject(dc->GetSafeHdc(), m_pen);
  }
  ~ImageDrawPen() {
    ::SelectObject(m_dc->GetSafeHdc(), m_old);
    // The pen is deleted only after the old one is back: GDI does not properly delete a pen that
    // is still selected into a DC.
    DeleteObject(m_pen);
  }
  // A copy would delete the same pen a second time, so copying is ruled out.
  ImageDrawPen(const ImageDrawPen&) = delete;
  ImageDrawPen& operator=(const ImageDrawPen&) = delete;

 private:
  CDC* m_dc;
  HPEN m_pen;
  HGDIOBJ m_old;
};

}  // namespace

// Both arguments count from zero. Column 0 and row 0 give "a 1", column 9 and row 9 give "j 10";
// the letters hold for columns 0 to 25.
CString CRKViewerImageWnd::GridLabel(int column, int row) {
  CString label;
  const char16_t letter[] = {char16_t(u'a' + column), 0};
  label.Format(u"%s %d", letter, row + 1);
  return label;
}

void CRKViewerImageWnd::OnDrawGdi(CDC* dc) {
  if (!dc) return;
  if (DrawProtectionBadge(dc)) return;
  if (GetState() == eStateError) {
    DrawCentred(dc, kImageDrawErrorBitmap, 0, kImageDrawIconAlpha);
    return;
  }
  DrawAnnotations(dc);
  if (m_marked) DrawCentred(dc, kImageDrawIconsBitmap, kImageDrawMarkedSlice, kImageDrawIconAlpha);
  if (ViewerInt(CRKViewerWnd::CProperties::eGridMode, eGridNone) != eGridNone) DrawGrid(dc);
  DrawGadgets(dc);
  DrawMessage(dc);
}

void CRKViewerImageWnd::DrawCentred(CDC* dc, LONG bitmap, int slice, BYTE alpha) {
  VXPIP* picture = nullptr;
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources || !resources->GetBitmap(bitmap, picture) || !picture) return;
  // A strip of icons is centred by the width of one slice, a plain picture by its whole width.
  // With a 64 by 64 slice in an 800 by 600 window the corner lies at 368, 268.
  const int width = picture->ItemWidth() > 0 ? picture->ItemWidth() : picture->Width();
  CRect client;
  GetClientRect(&client);
  const CPoint centre = client.CenterPoint();
  picture->AlphaBlendSlice(dc, slice, width, centre.x - width / 2, centre.y - picture->Height() / 2, alpha, true);
}

// In image pixels: scaled by the zoom and moved to where the image lies.
void CRKViewerImageWnd::DrawAnnotations(CDC* dc) {
  if (m_annotations->IsEmpty()) return;
  // A zoom of zero or less counts as 1, because the offsets below are divided by it.
  const float zoom = GetZoom() > 0 ? GetZoom() : 1.0f;
  const CPoint pan = GetPan();
  Gdiplus::Graphics graphics(dc->GetSafeHdc());
  graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  graphics.ScaleTransform(zoom, zoom);
  // GDI+ puts each new transform before the earlier ones, so this move acts on image units ahead
  // of the scaling, hence the division by the zoom. With zoom 2, origin 100 and pan 20 it moves by
  // 40, and image point 10 lands at (10 + 40) * 2 = 100.
  graphics.TranslateTransform(GetOrigin().x / zoom - float(pan.x) / zoom, GetOrigin().y / zoom - float(pan.y) / zoom);
  m_annotations->Properties().Dpi = Gdiplus::PointF(graphics.GetDpiX(), graphics.GetDpiY());
  m_annotations->Draw(&graphics);
}

// The grid moves with the image: it starts at the image's corner less the pan.
void CRKViewerImageWnd::DrawGrid(CDC* dc) {
  const double zoom = GetZoom() > 0 ? GetZoom() : 1.0;
  const double W = GetDrawSize().width, H = GetDrawSize().height;
  const int left = int(GetOrigin().x), top = int(GetOrigin().y);
  // This rectangle leaves the pan out: it bounds the lines and the frame, while the line positions
  // below subtract the pan.
  const CRect image(left, top, left + int(W * zoom), top + int(H * zoom));
  if (image.IsRectEmpty()) return;
  const CPoint pan = GetPan();
  const int mode = int(ViewerInt(CRKViewerWnd::CProperties::eGridMode, eGridNone));
  CSize cell(kImageDrawFixedCell, kImageDrawFixedCell);
  // Cells are measured in window pixels after the zoom: an image 900 wide at zoom 0.5 gives 450 /
  // 3 = 150. A mode that is neither thirds nor tenths keeps the fixed cell.
  if (mode == eGridThirds) cell = CSize(ImageDrawRound(W * zoom / 3), ImageDrawRound(H * zoom / 3));
  if (mode == eGridTenths)
    cell = CSize(ImageDrawRound(W * zoom / kImageDrawGridCells), ImageDrawRound(H * zoom / kImageDrawGridCells));
  // A tiny image can round a cell down to 0, and the loops below, which step by the cell, would
  // then never end.
  cell.cx = std::max<LONG>(1, cell.cx);
  cell.cy = std::max<LONG>(1, cell.cy);
  const COLORREF color = ViewerColor(CRKViewerWnd::CProperties::eGridColor, kImageDrawDefaultGrid);
  {
    const ImageDrawPen pen(dc, 1, color);
    // Lines are counted from the panned corner and skipped until they reach the image. With top 0,
    // pan 25 and cells of 10 the steps are -25, -15, -5 and 5, and 5 is the first one drawn.
    for (int y = image.top - pan.y; y < image.bottom; y += cell.cy)
      if (y >= image.top) ImageDrawLine(dc, image.left, y, image.right, y);
    for (int x = image.left - pan.x; x < image.right; x += cell.cx)
      if (x >= image.left) ImageDrawLine(dc, std::min(x, int(image.right) - 1), image.top, std::min(x, int(image.right) - 1), image.bottom);
  }
  const CPoint centre(ImageDrawRound(W / 2 * zoom) - pan.x + image.left + 1,
                      ImageDrawRound(H / 2 * zoom) - pan.y + image.top + 1);
  // Each arm of the cross is a twentieth of the zoomed image height, sideways as well, so the
  // cross spans a tenth of that height in both directions.
  const int half = ImageDrawRound(H * zoom / 20);
  // Black goes first, one pixel down and right, then white over it, which leaves a dark edge that
  // keeps the cross visible on bright images.
  for (const auto& [offset, crossColor] : {std::pair{1, kImageDrawBlack}, std::pair{0, kImageDrawWhite}}) {
    const ImageDrawPen pen(dc, kImageDrawCrossPen, crossColor);
    ImageDrawLine(dc, centre.x - half + offset, centre.y + offset, centre.x + half + offset, centre.y + offset);
    ImageDrawLine(dc, centre.x + offset, centre.y - half + offset, centre.x + offset, centre.y + half + offset);
  }
  CBrush frame(color);
  dc->FrameRect(&image, &frame);
  // The labels assume ten cells each way, so the other modes go without.
  if (mode == eGridTenths) DrawGridLabels(dc, image, cell, pan, color);
}

void CRKViewerImageWnd::DrawGridLabels(CDC* dc, const CRect& image, CSize cell, CPoint pan, COLORREF color) {
  CRKPaintManager& paint = CRKPaintManager::Instance();
  ::SetBkMode(dc->GetSafeHdc(), TRANSPARENT);
  for (int row = 0; row < kImageDrawGridCells; ++row)
    for (int column = 0; column < kImageDrawGridCells; ++column) {
      // Uses the same start and step as the grid lines, so a label keeps to its cell when the
      // image is panned; the 2 pixels hold it off the line.
      const int x = image.left - pan.x + column * cell.cx + 2, y = image.top - pan.y + row * cell.cy;
      const CRect at(x, y, x + cell.cx, y + cell.cy);
      paint.DrawTextW(dc, CRKPaintManager::FontNormal, at, GridLabel(column, row).GetString(), color,
                      DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    }
}

void CRKViewerImageWnd::DrawGadgets(CDC* dc) {
  if (GetState() != eStateReady || !m_gadgetsShown || m_gadgetOpacity == 0) return;
  for (const auto& gadget : m_gadgets) {
    // The window holds one opacity for its gadgets: the fade timer lowers it and the release of
    // the left button sets it back to 255. Handing it over on each frame brings every gadget up to
    // date, even one not visible now.
    gadget->SetOpacity(m_gadgetOpacity);
    if (gadget->IsVisible()) gadget->Draw(dc);
  }
}

// White text on black, blended at 192 in the middle of the window.
void CRKViewerImageWnd::DrawMessage(CDC* dc) {
  if (m_message.IsEmpty()) return;
  CRKPaintManager& paint = CRKPaintManager::Instance();
  const CSize text = paint.GetTextWidth(m_message.GetString(), CRKPaintManager::Font12, DT_CENTER | DT_SINGLELINE, dc);
  // The box grows with the text and has a floor: text of 300 by 16 gives 332 by 28, text of 50 by
  // 10 gives 200 by 24.
  const int width = std::max<int>(int(text.cx) + 32, kImageDrawMessageMinWidth);
  const int height = std::max<int>(int(text.cy) + 12, kImageDrawMessageMinHeight);
  CDC memory;
  CBitmap bitmap;
  // Nothing is selected yet at this point, so a failure can leave without any clean-up.
  if (!memory.CreateCompatibleDC(dc) || !bitmap.CreateCompatibleBitmap(dc, width, height)) return;
  CBitmap* old = memory.SelectObject(&bitmap);
  memory.FillSolidRect(0, 0, width, height, kImageDrawBlack);
  ::SetBkMode(memory.GetSafeHdc(), TRANSPARENT);
  paint.DrawTextW(&memory, CRKPaintManager::Font12, CRect(0, 0, width, height), m_message.GetString(), kImageDrawWhite,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  CRect client;
  GetClientRect(&client);
  const int x = (client.Width() - width) / 2, y = (client.Height() - height) / 2;
  // With no per-pixel alpha flag, the one value 192 of 255 applies to the whole box, so text and
  // ground are equally see-through.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, kImageDrawMessageAlpha, 0};
  dc->AlphaBlend(x, y, width, height, &memory, 0, 0, width, height, blend);
  // The bitmap is declared after the DC and so destroyed before it; it has to be out of the DC by
  // then.
  memory.SelectObject(old);
}
