// DrawIconEx onto the bitmap a DC draws into. Icons with alpha are blended
// through Cairo's source-over (their straight colours pre-multiplied first),
// the blend AlphaBlend does; copies are our own loops that keep every byte.
#include <cairo.h>

#include <mutex>
#include <vector>

#include "imagelist/ImageLists.h"
#include "objects/GdiObjects.h"
#include "ui/WinUser.h"
#include "win32/WinError.h"

using plat::gdi::Bitmap;
using plat::gdi::MaskedPixels;
using plat::gdi::ObjectTable;

namespace {

// Draws an icon into the bitmap behind a DC, as a whole or only its colours or its mask.
// DrawIconEx settles the size, fills the background if given a brush, maps the rectangle to pixels
// and then picks one of two ways to draw. A full draw of an icon with some non-zero alpha is
// blended through Cairo; the rest is copied pixel by pixel. Both write to the bitmap while its
// pixel lock is held and between BeginPixels and EndPixels.
bool DrawIconHasAlpha(const MaskedPixels& picture) {
  for (uint32_t p : picture.pixels)
    if (p >> 24) return true;
  return false;
}

// The icon's pixel for destination pixel (i, j) of a cx x cy rectangle.
inline size_t DrawIconSourceIndex(const MaskedPixels& picture, int i, int j, int cx, int cy) {
  // Rounds down: stretching 32 pixels to 48, the last column 47 reads 47 * 32 / 48 = 31, so the
  // index stays inside the picture. The product is made in long long because it can exceed an int,
  // and cx and cy must not be zero.
  const int x = static_cast<int>(static_cast<long long>(i) * picture.width / cx);
  const int y = static_cast<int>(static_cast<long long>(j) * picture.height / cy);
  return static_cast<size_t>(y) * picture.width + x;
}

// Source-over of the pre-multiplied icon, stretched smoothly, onto the bitmap.
bool DrawIconBlend(Bitmap& dst, const MaskedPixels& picture, int x, int y, int cx, int cy) {
  std::vector<uint32_t> premultiplied(picture.pixels.size());
  for (size_t k = 0; k < premultiplied.size(); ++k) {
    // A masked pixel becomes fully transparent, whatever alpha it carries.
    const uint32_t p = picture.mask[k] ? 0 : picture.pixels[k];
    const uint32_t a = p >> 24;
    // Adding 127 rounds to the nearest value: colour 200 at alpha 128 gives (25600 + 127) / 255 =
    // 100. Cairo's ARGB32 expects colours already multiplied like this.
    auto mul = [&](int shift) { return ((((p >> shift) & 0xFF) * a + 127) / 255) & 0xFF; };
    premultiplied[k] = (a << 24) | (mul(16) << 16) | (mul(8) << 8) | mul(0);
  }
  // The surface borrows the vector's memory without copying it, so it has to be destroyed before
  // the vector goes away.
  cairo_surface_t* source =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(premultiplied.data()), CAIRO_FORMAT_ARGB32,
                                          picture.width, picture.height, picture.width * 4);
  bool ok = false;
  if (cairo_surface_status(source) == CAIRO_STATUS_SUCCESS) {
    cairo_t* cr = cairo_create(dst.surface);
    // The clip is set in bitmap pixels, before translation and scaling; it confines the paint,
    // which would otherwise run on beyond the icon because of the padding below.
    cairo_rectangle(cr, x, y, cx, cy);
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, static_cast<double>(cx) / picture.width, static_cast<double>(cy) / picture.height);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_surface(cr, source, 0, 0);
    // Unstretched icons land pixel for pixel.
    cairo_pattern_set_filter(cairo_get_source(cr), cx == picture.width && cy == picture.height ? CAIRO_FILTER_NEAREST
                                                                                               : CAIRO_FILTER_GOOD);
    // Repeats the edge pixels outwards, so that smooth scaling does not mix the icon's border with
    // transparency and fade it.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
  }
  cairo_surface_destroy(source);
  return ok;
}

// Nearest-pixel copy: the colours (where the mask is opaque unless all), or the mask.
void DrawIconCopy(Bitmap& dst, const MaskedPixels& picture, int x, int y, int cx, int cy, UINT flags) {
  const bool image = flags & DI_IMAGE;
  // Both bits of DI_NORMAL must be set for the mask to apply; DI_IMAGE alone copies the colours of
  // masked pixels too.
  const bool masked = (flags & DI_NORMAL) == DI_NORMAL;
  for (int j = 0; j < cy; ++j) {
    const int row = y + j;
    // These loops write straight to memory, so parts outside the bitmap have to be skipped here,
    // row by row and column by column.
    if (row < 0 || row >= dst.height) continue;
    auto* to = reinterpret_cast<uint32_t*>(dst.Row(row));
    for (int i = 0; i < cx; ++i) {
      const int col = x + i;
      if (col < 0 || col >= dst.width) continue;
      const size_t k = DrawIconSourceIndex(picture, i, j, cx, cy);
      if (!image) {
        // With DI_MASK alone the mask itself is drawn: white where the icon is transparent, black
        // where it is opaque.
        to[col] = picture.mask[k] ? 0x00FFFFFFu : 0u;
      } else if (!masked || !picture.mask[k]) {
        to[col] = picture.pixels[k];
      }
    }
  }
}

}  // namespace

BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT /*istepIfAniCur*/,
                HBRUSH hbrFlickerFreeDraw, UINT diFlags) {
  auto icon = ObjectTable::Get().FindIcon(hIcon);
  if (!icon) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
  }
  auto target = ObjectTable::Get().TargetOf(hdc);
  if (!target) return FALSE;
  // At least one of the image and mask bits is needed. Zero sizes are allowed and are given a
  // meaning below.
  if (!(diFlags & DI_NORMAL) || cxWidth < 0 || cyWidth < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const MaskedPixels& picture = icon->picture;
  const bool defaultSize = diFlags & DI_DEFAULTSIZE;
  // A zero width means the system's icon width with DI_DEFAULTSIZE, else the picture's own; the
  // height is settled separately in the same way.
  const int cx = cxWidth ? cxWidth : defaultSize ? GetSystemMetrics(SM_CXICON) : picture.width;
  const int cy = cyWidth ? cyWidth : defaultSize ? GetSystemMetrics(SM_CYICON) : picture.height;
  // Filled in logical units, before the mapping is applied, and even for a picture without pixels,
  // as that check follows.
  if (hbrFlickerFreeDraw) {
    const RECT area{xLeft, yTop, xLeft + cx, yTop + cy};
    if (!FillRect(hdc, &area, hbrFlickerFreeDraw)) return FALSE;
  }
  // Leaving here also protects the divisions by these sizes further on.
  if (!cx || !cy || !picture.width || !picture.height) return TRUE;
  // The icon's place and size in logical units, drawn over the pixels they map to.
  plat::gdi::DcMapping map;
  if (!plat::gdi::ReadDcMapping(hdc, map)) return FALSE;
  int x = xLeft, y = yTop, w = cx, h = cy;
  if (!map.Identity()) map.Place(x, y, w, h);
  if (!w || !h) return TRUE;
  Bitmap& dst = *target;
  std::lock_guard guard(dst.pixels);
  dst.BeginPixels();
  bool ok = true;
  if ((diFlags & DI_NORMAL) == DI_NORMAL && DrawIconHasAlpha(picture)) {
    ok = DrawIconBlend(dst, picture, x, y, w, h);
  } else {
    DrawIconCopy(dst, picture, x, y, w, h, diFlags);
  }
  // Runs after a failed blend too, as the result is looked at only afterwards.
  dst.EndPixels(true);
  if (!ok) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return ok ? TRUE : FALSE;
}

BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
  // Zero sizes together with DI_DEFAULTSIZE give the system's icon size, not the picture's.
  return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}
