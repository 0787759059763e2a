// Colour conversions; the Lab planes go through the imaging layer's
// colour-management calls.
#include "imaging/VXColor.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "imaging/ImagingLab.h"
#include "imaging/VXPIP.h"

VXColor::~VXColor() = default;

bool VXColor::ToLAB16(VXPIP* image, VXBlob* L, VXBlob* a, VXBlob* b) {
  if (!image) return false;
  const ULONGLONG bytes = ULONGLONG(std::max(image->Width(), 0)) * ULONGLONG(std::max(image->Height(), 0)) * 2;
  if (bytes > 0xFFFFFFFFull) return false;
  for (VXBlob* plane : {L, a, b}) {
    if (plane) plane->Create(UINT(bytes));
  }
  if (!image->HasImage() || image->BPP() <= 23 || image->Height() < 1) return false;
  // The pixel memory as the store keeps it: 24-bit rows padded to 4 bytes
  // (a 48-bit picture's derived high bytes), or 32-bit rows.
  const BITMAPINFO* info = image->GetDIBBitmapInfo();
  const BYTE* bits = image->GetDIBBitsPtr();
  if (!info || !bits) return false;
  const BITMAPINFOHEADER& header = info->bmiHeader;
  const int bytesPerPixel = header.biBitCount / 8;
  if ((bytesPerPixel != 3 && bytesPerPixel != 4) || header.biWidth != image->Width() ||
      std::abs(header.biHeight) != image->Height())
    return false;
  const int width = image->Width(), height = image->Height();
  const ptrdiff_t stride = (ptrdiff_t(width) * bytesPerPixel + 3) / 4 * 4;
  // Bottom-up rows: the top row is the last one in memory.
  const bool bottomUp = header.biHeight > 0;
  const BYTE* top = bottomUp ? bits + (height - 1) * stride : bits;
  return plat::img::BgrRowsToLab16Planes(top, bottomUp ? -stride : stride, width, height, bytesPerPixel,
                                         L ? L->Buffer() : nullptr, a ? a->Buffer() : nullptr,
                                         b ? b->Buffer() : nullptr);
}

bool VXColor::FromLAB16(VXPIP* image, int width, int height, const VXBlob& L, const VXBlob& a, const VXBlob& b) {
  if (!image || width < 0 || height < 0) return false;
  const ULONGLONG pixels = ULONGLONG(width) * ULONGLONG(height);
  // Nothing may read past a plane.
  for (const VXBlob* plane : {&L, &a, &b}) {
    if (ULONGLONG(plane->Size()) < pixels * 2) return false;
  }
  if (pixels * 3 > 0xFFFFFFFFull) return false;
  VXBlob rgb;
  rgb.Create(UINT(pixels * 3));
  if (pixels > 0 && !plat::img::Lab16PlanesToRgb(L.Buffer(), a.Buffer(), b.Buffer(), size_t(pixels), rgb.Buffer()))
    return false;
  return image->SetImage16(rgb, width, height, 24);
}
