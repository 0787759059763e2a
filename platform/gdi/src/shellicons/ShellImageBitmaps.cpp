// The shell's bitmap makers: thumbnail files and file-type icons as 32-bit
// DIB sections.
#include <memory>

#include "gdi/CommCtrl.h"
#include "gdi/GdiPlus.h"
#include "gdi/ShellIcons.h"
#include "gdi/WinGdi.h"
#include "win32/ScopeExit.h"
#include "win32/ShellImage.h"

namespace {

// A top-down 32-bit DIB section with a memory DC to draw into it; draw()
// returns false to give nothing.
template <typename Draw>
HBITMAP ShellBitmapDrawn(int width, int height, Draw&& draw) {
  // Also turns away an image that reports no size, before any GDI object exists.
  if (width <= 0 || height <= 0) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height puts row 0 at the top.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) {
    DeleteObject(bitmap);
    return nullptr;
  }
  bool drawn = false;
  {
    const HGDIOBJ previous = SelectObject(dc, bitmap);
    // The block ends before the bitmap is returned or deleted, because a bitmap still selected
    // into a DC cannot be deleted.
    const auto release = plat::MakeScopeExit([&] {
      SelectObject(dc, previous);
      DeleteDC(dc);
    });
    drawn = draw(dc);
    // Completes batched drawing, so that the pixels are there for whoever reads the section's
    // memory.
    GdiFlush();
  }
  if (!drawn) {
    DeleteObject(bitmap);
    return nullptr;
  }
  return bitmap;
}

HBITMAP ShellBitmapFromFile(std::u16string_view windowsPath) {
  const std::u16string path(windowsPath);
  Gdiplus::Image image(path.c_str());
  if (image.GetLastStatus() != Gdiplus::Ok) return nullptr;
  const int width = static_cast<int>(image.GetWidth()), height = static_cast<int>(image.GetHeight());
  return ShellBitmapDrawn(width, height, [&](HDC dc) {
    Gdiplus::Graphics graphics(dc);
    // The size is given in pixels because DrawImage without one scales by the image's stored
    // resolution.
    return graphics.DrawImage(&image, 0.0f, 0.0f, static_cast<Gdiplus::REAL>(width),
                              static_cast<Gdiplus::REAL>(height)) == Gdiplus::Ok;
  });
}

HBITMAP ShellBitmapOfIcon(std::u16string_view windowsPath, int size) {
  const std::u16string path(windowsPath);
  SHFILEINFOW file{};
  // The call can succeed without an icon, so the handle is tested too. The icon belongs to the
  // caller and is destroyed below, after the drawing.
  if (!SHGetFileInfoW(path.c_str(), 0, &file, sizeof file, SHGFI_ICON) || !file.hIcon) return nullptr;
  const auto destroy = plat::MakeScopeExit([&] { DestroyIcon(file.hIcon); });
  return ShellBitmapDrawn(size, size, [&](HDC dc) {
    // DrawIconEx stretches the icon to the asked size, whatever size the shell supplied.
    return DrawIconEx(dc, 0, 0, file.hIcon, size, size, 0, nullptr, DI_NORMAL) != FALSE;
  });
}

}  // namespace

void plat::InstallShellImageBitmaps() {
  plat::ShellImageBitmaps makers;
  // Both makers return null on failure, and otherwise a bitmap that they no longer hold.
  makers.fromFile = &ShellBitmapFromFile;
  makers.fileIcon = &ShellBitmapOfIcon;
  plat::SetShellImageBitmaps(makers);
}
