// Image lists: images of one size cut from bitmaps, kept as 32-bit pixels
// with their masks, and handed out as icons.
#include "imagelist/ImageLists.h"

#include <cstring>

#include "objects/GdiObjects.h"
#include "win32/WinError.h"

using plat::gdi::ImageList;
using plat::gdi::MaskedPixels;
using plat::gdi::ObjectTable;

namespace {

// Keeps lists of equally sized pictures behind handles and converts between them, bitmaps and
// icons. Bitmaps are copied into plain pixel arrays by ReadBitmapPixels; ImageList_Add cuts those
// into images, and ImageList_GetIcon copies an image out as a new icon. Handles are resolved
// through the shared object table, while a list's own lock guards its images. The copy, section
// and stretch helpers are also used by the icon code.
bool ImageListsColourFlagsKnown(UINT flags) {
  if (flags & ~0xFFu) return false;
  switch (flags & ~static_cast<UINT>(ILC_MASK)) {
    case ILC_COLOR:
    case ILC_COLORDDB:
    case ILC_COLOR4:
    case ILC_COLOR8:
    case ILC_COLOR16:
    case ILC_COLOR24:
    case ILC_COLOR32:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<MaskedPixels> plat::gdi::ReadBitmapPixels(HBITMAP h) {
  auto bitmap = ObjectTable::Get().FindBitmap(h);
  if (!bitmap) return std::nullopt;
  MaskedPixels out;
  out.width = bitmap->width;
  out.height = bitmap->height;
  const size_t count = static_cast<size_t>(out.width) * static_cast<size_t>(out.height);
  out.pixels.resize(count);
  // A bitmap carries no mask, so every pixel starts as opaque.
  out.mask.assign(count, 0);
  // The bitmap's lock is held around the whole BeginPixels and EndPixels pair, so the rows are
  // copied as one consistent picture.
  std::lock_guard pixels(bitmap->pixels);
  bitmap->BeginPixels();
  for (int y = 0; y < out.height; ++y) {
    std::memcpy(out.pixels.data() + static_cast<size_t>(y) * out.width, bitmap->Row(y),
                static_cast<size_t>(out.width) * 4);
  }
  // Passes false after merely reading; drawing code that has changed the pixels passes true.
  bitmap->EndPixels(false);
  return out;
}

HBITMAP plat::gdi::MakeSectionOf(int width, int height, const uint32_t* pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height asks for a top-down section, matching the row order of the pixels passed in.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // A new top-down 32-bit section is drawn in place: its rows are these bytes.
  if (section) std::memcpy(bits, pixels, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  return section;
}

// Each target position maps to floor(position * old size / new size). Going from 4 columns to 2
// picks 0 and 2; going from 2 to 3 picks 0, 0 and 1. Pixels and mask use the same mapping, so they
// stay aligned.
plat::gdi::MaskedPixels plat::gdi::StretchMaskedPixels(const plat::gdi::MaskedPixels& in, int cx, int cy) {
  if (in.width == cx && in.height == cy) return in;
  plat::gdi::MaskedPixels out;
  out.width = cx;
  out.height = cy;
  out.pixels.resize(static_cast<size_t>(cx) * cy);
  out.mask.resize(out.pixels.size());
  std::vector<size_t> columns(static_cast<size_t>(cx));
  // Worked out once per column, since every row uses the same source columns.
  for (int x = 0; x < cx; ++x) columns[static_cast<size_t>(x)] = static_cast<size_t>(static_cast<long>(x) * in.width / cx);
  for (int y = 0; y < cy; ++y) {
    const size_t from = static_cast<size_t>(static_cast<long>(y) * in.height / cy) * in.width;
    for (int x = 0; x < cx; ++x) {
      const size_t at = from + columns[static_cast<size_t>(x)];
      out.pixels[static_cast<size_t>(y) * cx + x] = in.pixels[at];
      out.mask[static_cast<size_t>(y) * cx + x] = in.mask[at];
    }
  }
  return out;
}

// The last two arguments, the initial and growth counts, are ignored: the image vector grows as
// needed.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
  if (cx < 1 || cy < 1 || cx > 32767 || cy > 32767 || !ImageListsColourFlagsKnown(flags)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto list = std::make_shared<ImageList>();
  list->cx = cx;
  list->cy = cy;
  list->flags = flags;
  return static_cast<HIMAGELIST>(ObjectTable::Get().Add(std::move(list)));
}

BOOL ImageList_Destroy(HIMAGELIST himl) {
  auto& table = ObjectTable::Get();
  std::lock_guard guard(table.Lock());
  // Checked and removed under one lock, so of two threads destroying the same handle only one
  // succeeds.
  if (!table.ImageListLocked(himl)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  table.RemoveLocked(himl);
  return TRUE;
}

int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask) {
  auto list = ObjectTable::Get().FindImageList(himl);
  if (!list) return -1;
  const auto image = plat::gdi::ReadBitmapPixels(hbmImage);
  if (!image) return -1;
  // The list's size and flags never change; only its images need the lock.
  const bool masked = (list->flags & ILC_MASK) != 0;
  // Without ILC_COLOR32 the top byte is cleared below, so stored pixels carry no alpha.
  const bool keepAlpha = (list->flags & ~static_cast<UINT>(ILC_MASK)) == ILC_COLOR32;
  std::optional<MaskedPixels> mask;
  // A mask is read only for a masked list. If one is given but unreadable, the call fails before
  // anything is added.
  if (masked && hbmMask && !(mask = plat::gdi::ReadBitmapPixels(hbmMask))) return -1;
  const int cx = list->cx, cy = list->cy;
  // Only whole images count: a bitmap 50 wide in a list of 16-wide images gives 3, and its last 2
  // columns are dropped.
  const int count = image->width / cx;
  if (count < 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  // The images are built outside the lock and appended together, so their indices are consecutive
  // even when threads add at once.
  std::vector<MaskedPixels> added(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    MaskedPixels& out = added[static_cast<size_t>(k)];
    out.width = cx;
    out.height = cy;
    out.pixels.assign(static_cast<size_t>(cx) * cy, 0);
    out.mask.assign(static_cast<size_t>(cx) * cy, 0);
    // A bitmap lower than the images leaves the remaining rows 0 and opaque; a taller one loses
    // its lower rows.
    for (int y = 0; y < std::min(cy, image->height); ++y) {
      for (int x = 0; x < cx; ++x) {
        const int sx = k * cx + x;
        const size_t at = static_cast<size_t>(y) * cx + x;
        const uint32_t pixel = image->pixels[static_cast<size_t>(y) * image->width + sx];
        out.pixels[at] = keepAlpha ? pixel : pixel & 0xFFFFFF;
        // Pixels beyond a smaller mask stay opaque.
        if (mask && sx < mask->width && y < mask->height) {
          out.mask[at] = plat::gdi::IsMaskTransparent(mask->pixels[static_cast<size_t>(y) * mask->width + sx]);
        }
      }
    }
  }
  std::lock_guard guard(list->lock);
  const int first = static_cast<int>(list->images.size());
  for (auto& one : added) list->images.push_back(std::move(one));
  return first;
}

int ImageList_GetImageCount(HIMAGELIST himl) {
  auto list = ObjectTable::Get().FindImageList(himl);
  if (!list) return 0;
  std::lock_guard guard(list->lock);
  return static_cast<int>(list->images.size());
}

// ---- the size of the list's images
BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
  auto list = ObjectTable::Get().FindImageList(himl);
  // Neither output is written unless both pointers are given.
  if (!list || !cx || !cy) return FALSE;
  *cx = list->cx;
  *cy = list->cy;
  return TRUE;
}
// ----

BOOL ImageList_RemoveAll(HIMAGELIST himl) {
  auto list = ObjectTable::Get().FindImageList(himl);
  if (!list) return FALSE;
  std::lock_guard guard(list->lock);
  // The list itself remains usable, and the next image added gets index 0.
  list->images.clear();
  return TRUE;
}

HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags) {
  auto list = ObjectTable::Get().FindImageList(himl);
  if (!list) return nullptr;
  // ILD_TRANSPARENT is accepted but changes nothing; any other drawing flag is refused.
  if (flags & ~static_cast<UINT>(ILD_TRANSPARENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto icon = std::make_shared<plat::gdi::Icon>();
  {
    std::lock_guard guard(list->lock);
    if (i < 0 || static_cast<size_t>(i) >= list->images.size()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // Copied under the lock, so later changes to the list do not reach the icon. The masked pixels
    // are blackened in this copy alone.
    icon->picture = list->images[static_cast<size_t>(i)];
  }
  // An icon is black where it shows what lies beneath.
  MaskedPixels& picture = icon->picture;
  for (size_t k = 0; k < picture.pixels.size(); ++k) {
    if (picture.mask[k]) picture.pixels[k] = 0;
  }
  icon->xHotspot = static_cast<DWORD>(picture.width / 2);
  icon->yHotspot = static_cast<DWORD>(picture.height / 2);
  return static_cast<HICON>(ObjectTable::Get().Add(std::move(icon)));
}
