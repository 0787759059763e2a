// Icons made from bitmaps, their bitmaps handed back, and the shell's icon
// destroyer for them, installed when the library loads.
#include <atomic>
#include <vector>

#include "imagelist/ImageLists.h"
#include "objects/GdiObjects.h"
#include "win32/Shell.h"
#include "win32/WinError.h"

using plat::gdi::MaskedPixels;
using plat::gdi::ObjectTable;

namespace {

// The destroyer installed before ours, for icons that are not ours.
std::atomic<BOOL (*)(HICON)> g_iconsEarlierDestroyer{nullptr};

// Looks the handle up and removes it under one hold of the table lock, so no other thread can
// remove it in between. The inner scope drops the lock before the earlier destroyer is called.
BOOL IconsDestroy(HICON icon) {
  auto& table = ObjectTable::Get();
  {
    std::lock_guard guard(table.Lock());
    if (table.IconLocked(icon)) {
      table.RemoveLocked(icon);
      return TRUE;
    }
  }
  if (auto earlier = g_iconsEarlierDestroyer.load()) return earlier(icon);
  SetLastError(ERROR_INVALID_CURSOR_HANDLE);
  return FALSE;
}

[[maybe_unused]] const bool kIconsDestroyerInstalled = [] {
  plat::UpdateShellUiProviders([](plat::ShellUiProviders& providers) {
    // Installing twice would store IconsDestroy as its own predecessor, and an unknown handle
    // would then recurse without end.
    if (providers.destroyIcon == IconsDestroy) return;
    g_iconsEarlierDestroyer.store(providers.destroyIcon);
    providers.destroyIcon = IconsDestroy;
  });
  return true;
}();

}  // namespace

HICON CreateIconIndirect(PICONINFO piconinfo) {
  if (!piconinfo || !piconinfo->hbmColor || !piconinfo->hbmMask) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The pixels are copied, so the icon does not depend on the caller's bitmaps afterwards. The
  // mask is read only if the colours could be.
  auto color = plat::gdi::ReadBitmapPixels(piconinfo->hbmColor);
  const auto mask = color ? plat::gdi::ReadBitmapPixels(piconinfo->hbmMask) : std::nullopt;
  if (!mask) return nullptr;
  // A larger mask is accepted and its excess ignored; a smaller one would be indexed outside its
  // pixels below.
  if (mask->width < color->width || mask->height < color->height) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto icon = std::make_shared<plat::gdi::Icon>();
  icon->picture = std::move(*color);
  MaskedPixels& picture = icon->picture;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      // Each picture has its own row length. With 16-wide colours and a 32-wide mask, pixel (3, 2)
      // is index 35 in the picture and 67 in the mask.
      picture.mask[static_cast<size_t>(y) * picture.width + x] =
          plat::gdi::IsMaskTransparent(mask->pixels[static_cast<size_t>(y) * mask->width + x]);
    }
  }
  icon->isIcon = piconinfo->fIcon != FALSE;
  // The caller's hotspot counts only for cursors; an icon gets its centre.
  icon->xHotspot = icon->isIcon ? static_cast<DWORD>(picture.width / 2) : piconinfo->xHotspot;
  icon->yHotspot = icon->isIcon ? static_cast<DWORD>(picture.height / 2) : piconinfo->yHotspot;
  return static_cast<HICON>(ObjectTable::Get().Add(std::move(icon)));
}

BOOL GetIconInfo(HICON hIcon, PICONINFO piconinfo) {
  auto icon = ObjectTable::Get().FindIcon(hIcon);
  if (!icon) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
  }
  if (!piconinfo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const MaskedPixels& picture = icon->picture;
  std::vector<uint32_t> mask(picture.mask.size());
  // White marks transparency, so CreateIconIndirect reads the same mask back from this bitmap.
  for (size_t k = 0; k < mask.size(); ++k) mask[k] = picture.mask[k] ? 0x00FFFFFFu : 0u;
  HBITMAP color = plat::gdi::MakeSectionOf(picture.width, picture.height, picture.pixels.data());
  HBITMAP maskBitmap = color ? plat::gdi::MakeSectionOf(picture.width, picture.height, mask.data()) : nullptr;
  if (!maskBitmap) {
    // The caller's structure is filled only once both bitmaps exist, so a failure must free the
    // first here. On success the caller owns both and must delete them.
    if (color) DeleteObject(color);
    return FALSE;
  }
  piconinfo->fIcon = icon->isIcon ? TRUE : FALSE;
  piconinfo->xHotspot = icon->xHotspot;
  piconinfo->yHotspot = icon->yHotspot;
  piconinfo->hbmMask = maskBitmap;
  piconinfo->hbmColor = color;
  return TRUE;
}
