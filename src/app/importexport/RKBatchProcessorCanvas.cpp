// CRKBatchProcessor (RKBatchProcessor.h): the canvas, placing the picture on
// it with its shadow, the line or picture border, and the mask stamping the
// transparent canvas needs. The overlays live in RKBatchProcessorOverlays.cpp.
#include <algorithm>
#include <cmath>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "gdi/AfxGdi.h"
#include "gdi/GdiPlus.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/importexport/RKBatchProcessor.h"

namespace {

// Builds the picture's surroundings: a filled canvas, the picture with its shadow placed on it,
// and a line or picture border. PlaceOnCanvas gets its canvas from CreateCanvas, draws the under
// overlays, the shadow and the picture in that order, and hands the picture's place on in an
// SPlacedRect, which DrawBorder later takes as its frame. Colours are mixed in Adobe RGB, so
// pictures carrying a profile are converted to it before they meet the canvas. A fixed-size canvas
// is shared between files through m_canvas. A transparent canvas also needs its mask updated by
// MergeAlphaMask after each drawing, because the mask decides what shows.
constexpr COLORREF kCanvasTransparent = COLORREF(0xFFFFFFFF);
// CanvasFlags and BorderFlags that turn a picture whose orientation differs.
constexpr DWORD kCanvasTurnLeft = 0x4, kCanvasTurnRight = 0x8;
// BorderFlags uses 4 for BorderAroundCanvas, so its turn bits sit one place higher than those of
// CanvasFlags; the two pairs cannot be interchanged.
constexpr DWORD kBorderTurnLeft = 0x8, kBorderTurnRight = 0x10;

void CanvasLogError(const char16_t* text, int line) { CRKBatchProcessor::LogWarning(text, RK_SOURCE_FILE, line); }

// Runs a drawing step: its exceptions become false and a log entry.
template <typename Step>
bool CanvasGuarded(Step step, int line) {
  // The line comes from the caller, so the log entry points at the guarded step and not at this
  // helper.
  return CRKBatchProcessor::Guarded(step, RK_SOURCE_FILE, line);
}

int CanvasTruncate(float v) { return CRKBatchProcessor::WholePixels(v); }

// The picture drawn onto the image at (x, y): blended through its own mask,
// or copied; parts left of or above the image are cut off.
void CanvasDrawPicture(VXPIP& image, const VXPIP& picture, int x, int y, BYTE alpha, bool perPixel) {
  VXPIPDC dc(&image, nullptr, true);
  picture.AlphaBlend(&dc, x, y, alpha, perPixel);
  dc.Flush(false);
}

// A square counts as not landscape: an 800 x 800 canvas differs in orientation from a 1000 x 600
// picture, but not from a 600 x 1000 one.
bool CanvasLandscape(int width, int height) { return width > height; }

// A picture loses its 16-bit precision before it is drawn on.
void CanvasEightBits(VXPIP& image) {
  if (image.BPP() > 32) image.Remove16BitPrecision();
}

void CanvasTurn(VXPIP& picture, DWORD flags, DWORD left, DWORD right) {
  // With both bits set the left turn wins; with neither the picture stays as it is, even when the
  // orientations differ.
  if (flags & left)
    picture.RotateFix(-90);
  else if (flags & right)
    picture.RotateFix(90);
}

}  // namespace

// CreateCanvas hands out the kept canvas without comparing the options it was made with, so it has
// to be dropped before other options are used.
void CRKBatchProcessor::ForgetCanvas() { m_canvas.reset(); }

bool CRKBatchProcessor::HasAlphaMask(const VXPIP& picture) {
  VXBlob mask;
  // Demanding one byte per pixel lets MergeAlphaMask index the mask as rows of the picture's width
  // without reading past its end.
  return picture.HasImage() && picture.GetAlphaMask(mask) &&
         mask.Size() == static_cast<UINT>(picture.Width()) * static_cast<UINT>(picture.Height());
}

int CRKBatchProcessor::WholePixels(float pixels) {
  // NaN and infinities become 0; the clamp below then keeps every other value within the range of
  // an int, so the cast is defined.
  if (!std::isfinite(pixels)) return 0;
  const double v = std::clamp(static_cast<double>(pixels), -1e9, 1e9);
  const double whole = std::round(v);
  // 99.9995 gives 100, 99.5 gives 99 and -1.7 gives -1: away from whole numbers the fraction is
  // cut towards zero, not rounded.
  return static_cast<int>(std::abs(v - whole) < 1e-3 ? whole : std::trunc(v));
}

bool CRKBatchProcessor::MergeAlphaMask(VXPIP& target, const VXPIP& source, int x, int y) {
  if (!target.HasImage() || !source.HasImage()) return false;
  VXBlob mask;
  // The opaque start keeps the parts of the target outside the stamped area visible.
  if (!HasAlphaMask(target)) target.FillAlphaMask(255);
  if (!target.GetAlphaMask(mask)) return false;
  VXBlob own;
  const bool hasOwn = HasAlphaMask(source) && source.GetAlphaMask(own);
  const int tw = target.Width(), th = target.Height(), sw = source.Width(), sh = source.Height();
  BYTE* out = mask.Buffer();
  const BYTE* in = hasOwn ? own.Buffer() : nullptr;
  // Only the overlap is visited. With x = -3 the columns start at 3, which lands in target column
  // 0, so neither index goes negative.
  for (int row = std::max(0, -y); row < sh && y + row < th; ++row)
    for (int col = std::max(0, -x); col < sw && x + col < tw; ++col)
      out[static_cast<size_t>(y + row) * tw + (x + col)] = in ? in[static_cast<size_t>(row) * sw + col] : 255;
  return target.SetAlphaMask(mask);
}

bool CRKBatchProcessor::CreateCanvas(const SData& data, VXPIP& canvas, const VXPIP& picture) {
  return CanvasGuarded(
      [&] {
        // A copy is handed out because the caller draws on its canvas; the kept one must stay
        // empty for the next file.
        if (data.CanvasMode == 1 && m_canvas && m_canvas->HasImage()) return canvas.Copy(*m_canvas);
        int width = 0, height = 0;
        if (data.CanvasMode == 1) {
          float w = data.CanvasWidth, h = data.CanvasHeight;
          ToPixels(data, w, h);
          width = CanvasTruncate(w);
          height = CanvasTruncate(h);
        } else {
          const auto m = [&](int k) { return ToPixels(data, data.CanvasMargins[k]); };
          // An 800 pixel wide picture with left and right margins of 50 gives 900. The sum is
          // truncated once, so fractions of two margins can add up to a pixel.
          width = CanvasTruncate(static_cast<float>(picture.Width()) + m(0) + m(2));
          height = CanvasTruncate(static_cast<float>(picture.Height()) + m(1) + m(3));
        }
        // Sizes of zero or below, from empty options or negative margins, become one pixel.
        width = std::max(width, 1);
        height = std::max(height, 1);
        if (width > kMaxSide || height > kMaxSide) {
          CanvasLogError(u"The export canvas is larger than 10000 pixels", __LINE__);
          return false;
        }
        const bool transparent = data.CanvasColor == kCanvasTransparent;
        if (!canvas.Create(width, height, 24, transparent ? RGB(255, 255, 255) : data.CanvasColor)) return false;
        canvas.SetICCProfile(VXPIP::GetAdobeRGBProfile());
        // Starts fully transparent; whatever is drawn from here on becomes visible only where its
        // mask is stamped in.
        if (transparent) canvas.FillAlphaMask(0);
        // The result is ignored on purpose of the flow: a background picture that is missing or
        // fails to load leaves the plain canvas, and the export goes on.
        if (data.CanvasFlags & SData::CanvasBitmap) DrawCanvasBitmap(data, canvas);
        if (!canvas.HasImage()) return false;
        // Kept only once the background is drawn, so later files skip loading and scaling it.
        if (data.CanvasMode == 1) m_canvas = std::make_unique<VXPIP>(canvas);
        return true;
      },
      __LINE__);
}

bool CRKBatchProcessor::DrawCanvasBitmap(const SData& data, VXPIP& canvas) {
  const CString path = ExpandTemplate(data.CanvasBitmapFile, false);
  VXPIP picture;
  const int cw = canvas.Width(), ch = canvas.Height();
  if (path.IsEmpty() || !LoadTemplatePicture(path, static_cast<unsigned>(std::max(cw, ch)), picture)) return false;
  // The canvas is in Adobe RGB; a picture without a profile is drawn with its numbers unchanged.
  if (picture.ImageInfo().m_bHasICCProfile)
    picture.ApplyICCProfile(VXPIP::GetAdobeRGBProfile(), VXPIP::eProfileIntentPerceptual, true, true);
  if (CanvasLandscape(cw, ch) != CanvasLandscape(picture.Width(), picture.Height()))
    CanvasTurn(picture, data.CanvasFlags, kCanvasTurnLeft, kCanvasTurnRight);
  const bool perPixel = HasAlphaMask(picture);
  const bool transparent = data.CanvasColor == kCanvasTransparent;
  const auto draw = [&](const VXPIP& piece, int x, int y) {
    CanvasDrawPicture(canvas, piece, x, y, 255, perPixel);
    // Drawing brings the colours only, so the piece's mask is stamped at the same place.
    if (transparent) MergeAlphaMask(canvas, piece, x, y);
  };
  switch (data.CanvasBitmapMode) {
    case 0: {
      // A picture larger than the canvas is cut to it about its middle.
      const int pw = picture.Width(), ph = picture.Height();
      if (pw > cw || ph > ch) {
        VXPIP cut;
        // A 1000 x 600 picture on an 800 x 800 canvas gives l = 100 and t = 0: columns 100 to 899
        // are kept at full height, then centred with 100 pixels free above and below.
        const int l = std::max(0, (pw - cw) / 2), t = std::max(0, (ph - ch) / 2);
        if (cut.Copy(picture, CRect(l, t, l + std::min(pw, cw), t + std::min(ph, ch)))) picture.Swap(cut);
      }
      draw(picture, (cw - picture.Width()) / 2, (ch - picture.Height()) / 2);
      break;
    }
    case 2: {
      // The smaller ratio keeps the whole picture inside: 1600 x 900 on 800 x 800 gives 0.5, so
      // 800 x 450 at the top left corner. Smaller pictures are enlarged the same way.
      const double scale =
          std::min(static_cast<double>(cw) / picture.Width(), static_cast<double>(ch) / picture.Height());
      picture.Resize(std::max(1, static_cast<int>(picture.Width() * scale)),
                     std::max(1, static_cast<int>(picture.Height() * scale)), VXPIP::eResampleSmooth, true);
      draw(picture, 0, 0);
      break;
    }
    case 3:
      // Fills the canvas exactly, without keeping the picture's proportions.
      picture.Resize(cw, ch, VXPIP::eResampleSmooth, true);
      draw(picture, 0, 0);
      break;
    default:
      // Other modes tile from the top left corner; the last column and row may run over the
      // canvas's edge.
      for (int y = 0; y < ch; y += picture.Height())
        for (int x = 0; x < cw; x += picture.Width()) draw(picture, x, y);
      break;
  }
  return true;
}

void CRKBatchProcessor::DrawShadow(const SData& data, VXPIP& canvas, VXPIP& picture, int x, int y) {
  VXPIP shadow;
  if (!picture.CreateAlphaSoftShadow(shadow, data.ShadowColor, data.ShadowSoftness) || !shadow.HasImage()) return;
  // The shadow grows by its softness on every side: its shape lands s
  // pixels right of and below the picture's.
  const int s = CanvasTruncate(ToPixels(data, data.ShadowSize));
  // The soft edge's width is taken from the widths and used for both directions. With x = 50, s =
  // 10 and a shadow 10 pixels wider than the picture, grow is 5: drawn at 55, its shape begins at
  // 60.
  const int grow = (shadow.Width() - picture.Width()) / 2;
  // Clamped before the cast, since 300 would otherwise wrap to 44.
  CanvasDrawPicture(canvas, shadow, x + s - grow, y + s - grow, static_cast<BYTE>(std::clamp(data.ShadowAlpha, 0, 255)),
                    true);
}

bool CRKBatchProcessor::PlaceOnCanvas(const SData& data, VXPIP& image, SPlacedRect& placed, bool keepTransparency) {
  return CanvasGuarded(
      [&] {
        VXPIP canvas;
        // Made before the picture is swapped out of image, so a failure here leaves the caller's
        // picture untouched.
        if (!CreateCanvas(data, canvas, image)) return false;
        VXPIP picture;
        picture.Swap(image);
        VXBlob ownProfile;
        // The original profile is saved before the conversion replaces it; the finished canvas is
        // converted back to it below.
        const bool hadProfile = picture.ImageInfo().m_bHasICCProfile && picture.GetICCProfile(ownProfile);
        if (hadProfile)
          picture.ApplyICCProfile(VXPIP::GetAdobeRGBProfile(), VXPIP::eProfileIntentPerceptual, true, true);
        const int cw = canvas.Width(), ch = canvas.Height(), pw = picture.Width(), ph = picture.Height();
        int x = 0, y = 0;
        if (data.CanvasMode == 1) {
          const DWORD h = data.CanvasAlign & eAlignHorizontalMask, v = data.CanvasAlign & eAlignVerticalMask;
          // Absolute placement is tested first, and no matching bit means right or bottom. A
          // picture larger than the canvas gives a negative offset: (800 - 1000) / 2 = -100.
          x = (h & eAlignAbsoluteX) ? CanvasTruncate(ToPixels(data, data.ImageLeft))
              : (h & eAlignLeft)    ? 0
              : (h & eAlignCenter)  ? (cw - pw) / 2
                                    : cw - pw;
          y = (v & eAlignAbsoluteY) ? CanvasTruncate(ToPixels(data, data.ImageTop))
              : (v & eAlignTop)     ? 0
              : (v & eAlignMiddle)  ? (ch - ph) / 2
                                    : ch - ph;
        } else {
          x = CanvasTruncate(ToPixels(data, data.CanvasMargins[0]));
          y = CanvasTruncate(ToPixels(data, data.CanvasMargins[1]));
        }
        // Recorded before any cutting, so the place keeps the picture's full size and may start at
        // a negative position; borders and overlays then refer to the whole picture.
        placed = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(pw), static_cast<float>(ph)};
        DrawImageOverlays(data, canvas, placed, true);
        // Drawn from the uncut picture at its uncut position, so the shadow keeps the full shape;
        // it must precede the picture, which covers it.
        if (data.ShadowOn == 1) DrawShadow(data, canvas, picture, x, y);
        if (x < 0 || y < 0) {
          // The picture's part from the canvas's top left corner inward.
          VXPIP cut;
          // With x = -100 a 1000 pixel wide picture keeps columns 100 to 999 and is drawn at 0. An
          // overhang on the right or bottom is not cut here.
          if (cut.Copy(picture, CRect(std::max(0, -x), std::max(0, -y), pw, ph))) picture.Swap(cut);
          x = std::max(x, 0);
          y = std::max(y, 0);
        }
        CanvasDrawPicture(canvas, picture, x, y, 255, HasAlphaMask(picture) && keepTransparency);
        if (data.CanvasColor == kCanvasTransparent) MergeAlphaMask(canvas, picture, x, y);
        // Without ConvertProfile the result returns to the picture's own profile; if it had none,
        // the canvas's Adobe RGB profile is kept out of the saved file, as the picture's numbers
        // were never converted. With the flag the canvas stays in Adobe RGB.
        if (!(data.Flags & SData::ConvertProfile)) {
          if (hadProfile)
            canvas.ApplyICCProfile(ownProfile, VXPIP::eProfileIntentPerceptual, true, true);
          else
            canvas.EnableICCProfileSave(false);
        }
        image.Swap(canvas);
        return true;
      },
      __LINE__);
}

bool CRKBatchProcessor::DrawBorder(const SData& data, VXPIP& image, const SPlacedRect& rect) {
  return CanvasGuarded(
      [&] {
        CanvasEightBits(image);
        const int w = CanvasTruncate(ToPixels(data, data.BorderWidth));
        CRect frame(0, 0, image.Width(), image.Height());
        // The right and bottom edges are truncated from the sums, not from the sizes, so the frame
        // ends where the placed picture does.
        if (!(data.BorderFlags & SData::BorderAroundCanvas))
          frame = CRect(CanvasTruncate(rect.x), CanvasTruncate(rect.y), CanvasTruncate(rect.x + rect.width),
                        CanvasTruncate(rect.y + rect.height));
        if (data.BorderFlags & SData::BorderLine) {
          // A line border takes precedence over a border picture, even when its width comes to
          // less than one pixel and nothing is drawn.
          if (w < 1) return true;
          if (w == 1) {
            frame.right -= 1;
            frame.bottom -= 1;
          }
          // The pen is centred on its path, so moving in by half keeps the line inside: width 4 on
          // a frame from 0 to 100 runs along 2 and 98 and covers 0 to 4 and 96 to 100.
          frame.DeflateRect(w / 2, w / 2);
          VXPIPDC dc(&image, nullptr, true);
          if (w == 1) {
            // The outline from the top left corner round to it: the pixels
            // of the moved-in frame's edges, both ends included.
            CBrush brush(data.BorderColor);
            // FrameRect leaves out the right and bottom edges, so the pixel taken off above is
            // added again: a frame from 0 to 100 colours columns 0 and 99.
            const CRect outline(frame.left, frame.top, frame.right + 1, frame.bottom + 1);
            ::FrameRect(dc.GetSafeHdc(), &outline, brush);
          } else {
            // The Graphics object ends with this block, before the flush, so its drawing has
            // reached the device context by then.
            Gdiplus::Graphics graphics(dc.GetSafeHdc());
            const COLORREF c = data.BorderColor;
            Gdiplus::Pen pen(Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c)), static_cast<float>(w));
            graphics.DrawRectangle(&pen, static_cast<float>(frame.left), static_cast<float>(frame.top),
                                   static_cast<float>(frame.Width()), static_cast<float>(frame.Height()));
          }
          dc.Flush(false);
          return true;
        }
        if (data.BorderFlags & SData::BorderBitmap) DrawBorderBitmap(data, image, frame);
        return true;
      },
      __LINE__);
}

void CRKBatchProcessor::DrawBorderBitmap(const SData& data, VXPIP& image, const CRect& frame) {
  const CString path = ExpandTemplate(data.BorderBitmapFile, false);
  VXPIP picture;
  // The frame's longer side is the size hint for loading; an empty frame or template draws no
  // border and is not an error.
  if (path.IsEmpty() || frame.Width() < 1 || frame.Height() < 1 ||
      !LoadTemplatePicture(path, static_cast<unsigned>(std::max(frame.Width(), frame.Height())), picture))
    return;
  const bool pictureLandscape = CanvasLandscape(picture.Width(), picture.Height());
  // Around the canvas any difference in orientation turns the picture; around the placed picture
  // only an upright border picture on a landscape frame does.
  const bool turn = (data.BorderFlags & SData::BorderAroundCanvas)
                        ? CanvasLandscape(image.Width(), image.Height()) != pictureLandscape
                        : frame.Width() > frame.Height() && picture.Height() > picture.Width();
  if (data.BorderColor != kCanvasTransparent) picture.Fill(data.BorderColor);
  if (turn) CanvasTurn(picture, data.BorderFlags, kBorderTurnLeft, kBorderTurnRight);
  // The border picture is stretched to the frame without keeping its proportions, after the turn,
  // so width and height are compared as they will be drawn.
  if (picture.Width() != frame.Width() || picture.Height() != frame.Height())
    picture.Resize(frame.Width(), frame.Height(), VXPIP::eResampleSmooth, true);
  CanvasDrawPicture(image, picture, frame.left, frame.top, 255, HasAlphaMask(picture));
}
