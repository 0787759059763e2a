#pragma once
// The pixel formats the imaging component hands out and takes in, and the
// conversions between them and the straight samples its images keep.
#include "codec/VipsEngine.h"
#include "imgsdk/Wincodec.h"

namespace plat::img::wic {

enum class WicPixelKind { Gray8, Bgr24, Bgr32, Bgra32, Pbgra32 };

struct WicPixelLayout {
  WicPixelKind kind;
  UINT bytes;  // per pixel
};

// Null for a format this component does not know.
const WicPixelLayout* LayoutOf(const WICPixelFormatGUID& format);

// One row of straight samples (bands 1 to 4) written in the layout.
void WritePixelRow(const WicPixelLayout& layout, const BYTE* from, int bands, BYTE* to, int width);

// A straight image (a copy) of pixels in one of the known formats: a
// pre-multiplied source is divided back, an ignored alpha is dropped.
HRESULT ImageFromPixels(UINT width, UINT height, const WICPixelFormatGUID& format, UINT stride, const BYTE* pixels,
                        codec::ImageRef& out);

}  // namespace plat::img::wic
